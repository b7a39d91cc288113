# Colour controls: the Select Color dialog with its swatch, the hue range
# bar with the preview button, and the parameter grid of the effect
# parameter dialog.
target_sources(editorui_controls PRIVATE
    SelectColorDlg.cpp
    HueRangeCtrl.cpp
    EffectParam.cpp
    ParamSliderBase.cpp
    ParamSliderDlg.cpp
    ParamGridBase.cpp
    ParamGridCtrl.cpp)

list(APPEND editorui_test_sources
    tests/SelectColorDlgTest.cpp
    tests/HueRangeCtrlTest.cpp
    tests/ParamGridCtrlTest.cpp)

# The preview button embeds the zoom view.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/ZoomView.cmake)
    target_sources(editorui_controls PRIVATE PreviewButton.cpp)
    list(APPEND editorui_test_sources tests/PreviewButtonTest.cpp)
endif()
