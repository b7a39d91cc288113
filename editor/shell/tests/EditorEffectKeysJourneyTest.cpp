// Effect dialogs by the keyboard on a real screen, where the window manager
// activates the dialog and its focus is what the keys reach.
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>
#include <QImage>

namespace {

// Enter in an effect dialog applies the effect (OK is its default button,
// whatever "Apply to Selection" or a skinned check box offers); Esc leaves
// the photo as it was.
TEST(EditorJourneyEffectKeys, EnterInAnEffectDialogAppliesIt)
{
    journey::Journey j;
    const std::string photo = j.Folder() + "noisy.png";
    QImage picture(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, 90));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    const struct {
        int key;
        const char* caption;
    } dialogs[] = {{Qt::Key_N, "Noise Reduction"}, {Qt::Key_B, "Advanced Skin Clean"}};
    int steps = thePhotoDocument.m_history.GetCount();
    auto press = [&](int key) {
        return [&j, key](journey::DialogDriver& d) {
            // The keys are the dialog's once the window manager made it active.
            j.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(d.Hwnd()); }, "the dialog active");
            j.Key(key);
        };
    };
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

}  // namespace
