# The theme family: colour theme files and their player, and the film look
# that themes replay.
target_sources(algorithms PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ColorTheme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColorThemeAlgorithm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilmAspectAdjustAlgorithm.cpp
)
# Saving themes and the folder tree of the theme library.
target_sources(algorithms PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ColorThemeFolder.cpp)
