# Multi-shot merging: the works that merge several shots into the open photo
# and their dialogs. The merge itself needs no window, so its tests and the
# benchmark open none.
# Qt's targets are imported per folder.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
add_library(multishot STATIC
    AntiShakeStepDlg.cpp
    HDRDetailDlg.cpp
    MultiPhotoSelectDlg.cpp
    MultiProgressDlg.cpp
    MultiShootDlg.cpp
    MultiWork.cpp
    MultiWorkRun.cpp)
target_link_libraries(multishot PUBLIC algorithms editorui editorshell_core qlcodec)
# The templates register themselves from a static object.
add_library(multishot_tables OBJECT res/MultiShotResources.cpp)
target_link_libraries(multishot_tables PRIVATE qlafx)
target_link_libraries(multishot INTERFACE $<TARGET_OBJECTS:multishot_tables>)

# The frame's command table runs the works.
if(TARGET editorshell_frame)
    target_link_libraries(editorshell_frame PUBLIC multishot)
endif()
