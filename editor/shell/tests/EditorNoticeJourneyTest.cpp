// The paint-mode notice on a real screen, where the window manager gives the
// notice the keyboard as it comes up.
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "platform/afx/QtBridge.h"
#include "platform/win/Profile.h"

#include <QApplication>

namespace {

// Entering paint mode shows the notice; Enter closes it as OK does, which
// is kept in the profile, and the painting canvas is what shows.
TEST(EditorJourneyNotice, EnterClosesThePaintModeNotice)
{
    const std::string photo = journey::CorpusFile(editorjourney::kCameraPhoto);
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    CMainFrame* frame = editorjourney::StartEditor(j, {photo});
    ASSERT_NE(frame, nullptr);
    j.OnDialog("Important", [&](journey::DialogDriver& d) {
        // The keyboard is the notice's once the window manager made it active.
        j.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(d.Hwnd()); }, "the notice active");
        j.Key(Qt::Key_Return);
    });
    ASSERT_TRUE(j.Menu(editorjourney::kPaintModeCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(j.FindTopLevel("Important"), nullptr);
    CMainView& view = frame->m_view;
    EXPECT_TRUE(view.m_paintMode);
    EXPECT_TRUE(view.m_paintContainer.IsWindowVisible());
    EXPECT_FALSE(view.m_imageView.IsWindowVisible());
    char kept[8] = {};
    ::GetPrivateProfileString("TipOnce", "PaintMode", "", kept, sizeof kept, (j.ProgramFolder() + "Quillo.ini").c_str());
    EXPECT_STREQ(kept, "1") << "closed as OK closes it";
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
}

}  // namespace
