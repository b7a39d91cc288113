# The editor shell's windows: the main view with its image view, the history
# bar and the histogram panel. Window code on the layer, beside the headless
# core.
# Qt's targets are imported per folder, and this one comes before the layer.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
add_library(editorshell_windows STATIC
    BackdropWnd.cpp
    FunctionBar.cpp
    HistogramPanel.cpp
    HistoryBar.cpp
    MainImageView.cpp
    MainView.cpp)
target_link_libraries(editorshell_windows PUBLIC editorui editorshell_core)
# The paint window; its library joins from editor/retouch.
target_sources(editorshell_windows PRIVATE ViewContainer.cpp)

# The editor program: application, main frame, splash and their resources.
set(QUILLO_WEB_BASE "https://quillo.example.org/" CACHE STRING "Base of the web pages the editor's Help items open")
add_library(editorshell_frame STATIC
    DialogRunners.cpp
    EditorApp.cpp
    FrameCommands.cpp
    MainFrame.cpp
    SplashDlg.cpp)
target_link_libraries(editorshell_frame PUBLIC editorshell_windows)
target_compile_definitions(editorshell_frame PRIVATE QUILLO_WEB_BASE="${QUILLO_WEB_BASE}")
# The tables register themselves from a static object, so they are linked
# as an object file into everything that links the frame.
add_library(editorshell_frame_tables OBJECT res/EditorFrameResources.cpp)
target_link_libraries(editorshell_frame_tables PRIVATE qlafx)
target_link_libraries(editorshell_frame INTERFACE $<TARGET_OBJECTS:editorshell_frame_tables>)
# assets/ comes later in the tree; its pictures are generated before use.
block()
    set(frame_res_dir ${CMAKE_BINARY_DIR}/assets/res)
    set(frame_res_files)
    foreach(f bitmap/140 bitmap/143 bitmap/144 bitmap/145 icon/128)
        list(APPEND frame_res_files ${frame_res_dir}/${f}.png)
    endforeach()
    set_source_files_properties(${frame_res_files} PROPERTIES GENERATED TRUE)
    qt_add_resources(editorshell_frame editor_frame_pictures PREFIX "/res" BASE ${frame_res_dir} FILES ${frame_res_files})
    add_dependencies(editorshell_frame quillo_skin)
endblock()

# The shell's small dialogs: the notice serves every window; the tip of the
# day, settings and the overwrite warning belong to the program.
block()
    target_sources(editorshell_windows PRIVATE NoticeDlg.cpp)
    target_sources(editorshell_frame PRIVATE OverwriteDlg.cpp SettingsDlg.cpp TipDlg.cpp)
    add_library(editorshell_dialog_tables OBJECT res/ShellDialogResources.cpp)
    target_link_libraries(editorshell_dialog_tables PRIVATE qlafx)
    target_link_libraries(editorshell_windows INTERFACE $<TARGET_OBJECTS:editorshell_dialog_tables>)
    set(QUILLO_VERSION_TEXT "1.0" CACHE STRING "The editor's version, as its what's-new page is asked for it")
    target_compile_definitions(editorshell_frame PRIVATE QUILLO_VERSION_TEXT="${QUILLO_VERSION_TEXT}")
endblock()

add_executable(QuilloEditor EditorMain.cpp)
target_link_libraries(QuilloEditor PRIVATE editorshell_frame)
set_target_properties(QuilloEditor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# JPEG save schemes and "Jpeg Slimming", part of the frame's library (the
# dialog updates the frame's title); its template is linked as an object.
target_sources(editorshell_frame PRIVATE SaveSchemes.cpp JpegOptimizeDlg.cpp)
target_sources(editorshell_frame_tables PRIVATE res/JpegOptimizeResources.cpp)

# Saving: the save-mode dialog, its modes and their small dialogs, in the
# frame's library beside "Jpeg Slimming" that Save for web runs.
target_sources(editorshell_frame PRIVATE
    BackgroundWork.cpp
    JpegQualityDlg.cpp
    JpegTestEncoder.cpp
    SaveActions.cpp
    SaveForPrintDlg.cpp
    SaveModeDlg.cpp
    SaveWithSizeDlg.cpp)
target_sources(editorshell_frame_tables PRIVATE res/SaveResources.cpp)

# The photo's property and EXIF dialogs, the function choice and the
# preview open dialog, with their templates and pictures.
target_sources(editorshell_frame PRIVATE
    EditExifDlg.cpp
    ImagePropertyDlg.cpp
    PicViewFileDlg.cpp
    SelectFunctionDlg.cpp)
target_sources(editorshell_frame_tables PRIVATE res/PropertyDialogResources.cpp)
block()
    set(icon_file ${CMAKE_BINARY_DIR}/assets/res/icon/147.png)
    set_source_files_properties(${icon_file} PROPERTIES GENERATED TRUE)
    qt_add_resources(editorshell_frame shell_dialog_pictures PREFIX "/res" BASE ${CMAKE_BINARY_DIR}/assets/res
        FILES ${icon_file})
endblock()

# Printing: the image printer the album shares, and the print dialog.
include(Print.cmake)

# Photos in and out: opening, browsing, QuilloKit, the sibling programs and
# the editing commands.
include(Photos.cmake)

# Camera RAW files developed in the editor.
find_package(TIFF REQUIRED)
target_sources(editorshell_frame PRIVATE RawOpen.cpp)
target_link_libraries(editorshell_frame PUBLIC qlraw)
# Plug-ins: host, menus, manager and the frame's plug-in commands.
include(Plugins.cmake)
# The editor's own open dialog.
include(OpenDialog.cmake)
