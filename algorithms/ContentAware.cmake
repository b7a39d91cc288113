# The content-aware family: seam-carving resize and inpainting.
target_sources(algorithms PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ContentAwareResizeAlgorithm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InpaintAlgorithm.cpp
)
