# Photo frames in the editor: "Frame and Signature" with its loader thread,
# the template list, the template editor and its settings dialogs, and the
# free-shape template maker. The loader and the list it works on need no
# dialog, so their tests (also run under ThreadSanitizer) open none.
find_package(Qt6 REQUIRED COMPONENTS Core)

add_library(frameloader STATIC FrameList.cpp FrameLoadThread.cpp)
target_link_libraries(frameloader PUBLIC framerenderer qlafx)

add_library(framedialogs STATIC
    AddFrameDlg.cpp
    FreeFrameTemplateDlg.cpp
    TemplateEditDlg.cpp
    TemplateSettingsDlgs.cpp
    TemplatesEditDlg.cpp)
# The logo button runs the repair dialogs' logo settings.
target_link_libraries(framedialogs PUBLIC frameloader editorui editorshell_core qlcodec adjust_repair)
add_library(framedialogs_tables OBJECT res/FrameDialogResources.cpp)
target_link_libraries(framedialogs_tables PRIVATE qlafx)
target_link_libraries(framedialogs INTERFACE $<TARGET_OBJECTS:framedialogs_tables>)
block()
    set(res_dir ${CMAKE_BINARY_DIR}/assets/res)
    set(res_files ${res_dir}/icon/288.png ${res_dir}/icon/289.png ${res_dir}/icon/315.png
        ${res_dir}/icon/319.png ${res_dir}/bitmap/292.png)
    set_source_files_properties(${res_files} PROPERTIES GENERATED TRUE)
    qt_add_resources(framedialogs framedialogs_pictures PREFIX "/res" BASE ${res_dir} FILES ${res_files})
    add_dependencies(framedialogs quillo_skin)
endblock()
# The frame's command table runs the dialogs.
target_link_libraries(editorshell_frame PUBLIC framedialogs)
