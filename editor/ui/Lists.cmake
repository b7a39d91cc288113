# The thumbnail list, the tab strip and the hyperlink list.
target_sources(editorui_controls PRIVATE
    HyperlinkListCtrl.cpp
    TabStrip.cpp
    ThumbListCtrl.cpp)

list(APPEND editorui_test_sources
    tests/ThumbListCtrlTest.cpp
    tests/TabStripTest.cpp
    tests/HyperlinkListCtrlTest.cpp)
