// The editor by the keyboard on a real screen, where the window manager
// activates the windows and their focus is what the keys reach.
#include "editor/adjust/WhiteBalanceDlg.h"
#include "editor/shell/FunctionBar.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>
#include <QImage>

#include <cstring>

namespace {

std::string NoisyPhoto(journey::Journey& j)
{
    const std::string photo = j.Folder() + "noisy.png";
    QImage picture(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, 90));
    return picture.save(QString::fromStdString(photo)) ? photo : std::string();
}

// Once the window manager made the dialog active, the key goes to it.
journey::DialogWork PressWhenActive(journey::Journey& j, int key)
{
    return [&j, key](journey::DialogDriver& d) {
        j.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(d.Hwnd()); }, "the dialog active");
        j.Key(key);
    };
}

// Enter in an effect dialog applies the effect (OK is its default button,
// whatever "Apply to Selection" or a skinned check box offers); Esc leaves
// the photo as it was.
TEST(EditorJourneyEffectKeys, EnterInAnEffectDialogAppliesIt)
{
    journey::Journey j;
    const std::string photo = NoisyPhoto(j);
    ASSERT_FALSE(photo.empty());
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    const struct {
        int key;
        const char* caption;
    } dialogs[] = {{Qt::Key_N, "Noise Reduction"}, {Qt::Key_B, "Advanced Skin Clean"}};
    int steps = thePhotoDocument.m_history.GetCount();
    auto press = [&](int key) { return PressWhenActive(j, key); };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.caption);
        j.OnDialog(dialog.caption, press(Qt::Key_Escape));
        j.Key(dialog.key, Qt::ControlModifier);
        j.ExpectAllAnswered();
        EXPECT_EQ(thePhotoDocument.m_history.GetCount(), steps) << "Esc cancels";

        j.OnDialog(dialog.caption, press(Qt::Key_Return));
        j.Key(dialog.key, Qt::ControlModifier);
        j.ExpectAllAnswered();
        EXPECT_EQ(thePhotoDocument.m_history.GetCount(), ++steps) << "Enter applies";
    }
    EXPECT_EQ(editorjourney::StepNames().rfind("Open File,Noise Reduction,", 0), 0u) << editorjourney::StepNames();
    j.OnMessage(IDNO);
    j.Close();
}

// Enter in White Balance applies it, as it opens and after a click on the
// photo has made the corrected one; Esc leaves the photo as it was.
TEST(EditorJourneyEffectKeys, EnterInWhiteBalanceAppliesIt)
{
    journey::Journey j;
    const std::string photo = NoisyPhoto(j);
    ASSERT_FALSE(photo.empty());
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    j.OnDialog("White Balance", PressWhenActive(j, Qt::Key_Escape));
    ASSERT_TRUE(j.Menu(editorjourney::kWhiteBalanceCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File") << "Esc cancels";

    j.OnDialog("White Balance", PressWhenActive(j, Qt::Key_Return));
    ASSERT_TRUE(j.Menu(editorjourney::kWhiteBalanceCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,White Balance") << "Enter applies";

    // The photo clicked, which gives the keys to the view; then the key.
    auto clickThenPress = [&j](int key) {
        return [&j, key](journey::DialogDriver& d) {
            auto* balance = dynamic_cast<CWhiteBalanceDlg*>(d.Dialog());
            ASSERT_NE(balance, nullptr);
            j.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(d.Hwnd()); }, "the dialog active");
            POINT at{20, 20};
            balance->beforeView.ImageToClient(&at);
            j.Click(balance->beforeView.m_hWnd, at);
            j.WaitUntil([balance] { return balance->hasResult && !balance->Busy(); }, "the corrected photo");
            j.Key(key);
        };
    };
    CQLImage before;
    ASSERT_TRUE(before.DuplicateFrom(&thePhotoDocument.m_image));
    j.OnDialog("White Balance", clickThenPress(Qt::Key_Escape));
    ASSERT_TRUE(j.Menu(editorjourney::kWhiteBalanceCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,White Balance") << "Esc cancels the correction";

    j.OnDialog("White Balance", clickThenPress(Qt::Key_Return));
    ASSERT_TRUE(j.Menu(editorjourney::kWhiteBalanceCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,White Balance,White Balance") << "Enter applies the correction";
    EXPECT_NE(std::memcmp(before.GetBuffer(0, 0), thePhotoDocument.m_image.GetBuffer(0, 0), before.GetAreaByteSize()), 0)
        << "the photo is the corrected one";
    j.OnMessage(IDNO);
    j.Close();
}

// Started on a photo, the editor's keys go round its panes at once: F6
// reaches the tool bar, Esc gives the keys back to the photo (so Right no
// longer moves the bar's mark), Shift+F6 reaches the function bar and Esc
// leaves that too.
TEST(EditorJourneyEffectKeys, F6AndEscWorkFromTheStart)
{
    journey::Journey j;
    const std::string photo = NoisyPhoto(j);
    ASSERT_FALSE(photo.empty());
    CMainFrame* frame = editorjourney::StartEditor(j, {photo});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(j.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(frame->m_hWnd); },
                            "the editor active"));
    const HWND view = frame->m_view.m_hWnd;
    EXPECT_EQ(::GetFocus(), view) << "the photo has the keys";
    CToolBar& bar = frame->m_toolBar;
    j.Key(Qt::Key_F6);
    ASSERT_EQ(::GetFocus(), bar.m_hWnd) << "the first F6 reached the tool bar";
    const LRESULT hot = bar.SendMessage(TB_GETHOTITEM);
    j.Key(Qt::Key_Escape);
    EXPECT_EQ(::GetFocus(), view) << "Esc gave the keys back to the photo";
    j.Key(Qt::Key_Right);
    EXPECT_NE(::GetFocus(), bar.m_hWnd);
    j.Key(Qt::Key_F6);
    ASSERT_EQ(::GetFocus(), bar.m_hWnd);
    EXPECT_EQ(bar.SendMessage(TB_GETHOTITEM), hot) << "Right after Esc did not move the mark";

    j.Key(Qt::Key_Escape);
    j.Key(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(::GetParent(::GetFocus()), frame->m_view.m_funcBar.m_hWnd) << "Shift+F6 reached the function bar";
    j.Key(Qt::Key_Escape);
    EXPECT_EQ(::GetFocus(), view) << "Esc left the function bar";
    j.Close();
}

}  // namespace
