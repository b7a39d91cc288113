# Tone dialogs: "Professional Histograms", "HSB Curve" and "Color Theme",
# with "Save as color theme". The curve maths is headless; the dialogs join
# the frame's library through their own, and their templates are linked as
# objects like the frame's tables.
find_package(Qt6 REQUIRED COMPONENTS Core)

add_library(adjust_curves STATIC HistogramCurve.cpp HsbCurve.cpp)
target_link_libraries(adjust_curves PUBLIC algorithms)

list(APPEND adjust_core_test_sources tests/HistogramCurveTest.cpp tests/HsbCurveTest.cpp)

add_library(adjust_tone STATIC
    ColourPick.cpp ProfHistogramDlg.cpp HSBCurveDlg.cpp SaveColorTheme.cpp ColorThemeDlg.cpp)
target_link_libraries(adjust_tone PUBLIC adjust_curves editorui editorshell_core)
add_library(adjust_tone_tables OBJECT
    res/ProfHistogramResources.cpp res/HSBCurveResources.cpp res/ColorThemeResources.cpp)
target_link_libraries(adjust_tone_tables PRIVATE qlafx)
target_link_libraries(adjust_tone INTERFACE $<TARGET_OBJECTS:adjust_tone_tables>)
block()
    set(res_dir ${CMAKE_BINARY_DIR}/assets/res)
    set(res_files ${res_dir}/icon/201.png ${res_dir}/icon/202.png ${res_dir}/icon/203.png
        ${res_dir}/cursor/204.png ${res_dir}/icon/205.png ${res_dir}/icon/257.png)
    set_source_files_properties(${res_files} PROPERTIES GENERATED TRUE)
    qt_add_resources(adjust_tone adjust_tone_pictures PREFIX "/res" BASE ${res_dir} FILES ${res_files})
    add_dependencies(adjust_tone quillo_skin)
endblock()
# The frame's command table runs the dialog.
target_link_libraries(editorshell_frame PUBLIC adjust_tone)

list(APPEND adjust_test_sources
    tests/ProfHistogramDlgTest.cpp
    tests/HSBCurveDlgTest.cpp
    tests/ColorThemeDlgTest.cpp)
