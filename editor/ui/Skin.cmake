# The skin: settings and skin pictures, skinned dialog bases and controls,
# the hint window, and a demo dialog that shows them together.
target_sources(editorui_controls PRIVATE
    AppSettings.cpp
    ButtonST.cpp
    HintWnd.cpp
    ImgButton.cpp
    ImgSliderCtrl.cpp
    SkinDialog.cpp
    SkinDrawing.cpp
    SkinPropertyPage.cpp
    SkinTabCtrl.cpp
    TwoStatusCheck.cpp)

list(APPEND editorui_test_sources
    tests/SkinDrawingTest.cpp
    tests/AppSettingsTest.cpp
    tests/SkinDialogTest.cpp
    tests/ButtonSTTest.cpp
    tests/ImgButtonTest.cpp
    tests/HintWndTest.cpp
    tests/ImgSliderCtrlTest.cpp)


add_subdirectory(demo)
