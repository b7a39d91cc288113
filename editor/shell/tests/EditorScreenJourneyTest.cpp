// The editor's windows on a real screen with a window manager: what a
// person must reach lies on the screen.
#include "EditorJourneySupport.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using editorjourney::kCameraPhoto;

// "Add text into photo" on the whole-screen sheet: its OK and Cancel lie
// wholly inside the screen's work area.
TEST(EditorJourneyScreen, InsertTextButtonsAreOnTheScreen)
{
    const std::string photo = journey::CorpusFile(kCameraPhoto);
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    j.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        j.WaitIdle();
        RECT sheet{};
        ::GetWindowRect(d.Hwnd(), &sheet);
        for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
            RECT r{};
            ::GetWindowRect(d.Item(id), &r);
            EXPECT_TRUE(screen.contains(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))))
                << "button " << id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom
                << " sheet " << sheet.left << "," << sheet.top << "-" << sheet.right << "," << sheet.bottom
                << " screen " << screen.x() << "," << screen.y() << " " << screen.width() << "x" << screen.height();
        }
        d.Cancel();
    });
    j.Command(editorjourney::kInsertTextCommand);
    j.ExpectAllAnswered();
    j.Close();
}

}  // namespace
