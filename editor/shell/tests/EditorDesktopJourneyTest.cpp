// The editor on a real desktop, worked by the keyboard: file dialogs that
// take a typed name where the photo lies, Enter on the overwrite warning,
// White Balance and Free Rotate over the whole screen, and a message box's whole caption.
#include "editor/adjust/WhiteBalanceDlg.h"
#include "editor/retouch/FreeRotateDlg.h"
#include "editor/retouch/MultiPhotoSelectDlg.h"
#include "editor/retouch/MultiShootDlg.h"
#include "editor/shell/EditExifDlg.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/QtBridge.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using editorjourney::kCameraPhoto;
constexpr int kDialogWaitMs = 5000;

// Keys as the keyboard gives them: to the widget that has the focus.
void KeyToFocus(int key, const QString& text = {})
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard";
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void TypeToFocus(const std::string& text)
{
    for (char c : text)
        KeyToFocus(QChar(c).toUpper().unicode(), QString(QChar(c)));
}

bool Gone(HWND hwnd) { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); }

class EditorJourneyDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_camera = journey::CorpusFile(kCameraPhoto);
        if (m_camera.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_photos = m_journey.Folder() + "photos/";
        fs::create_directories(m_photos);
    }
    std::string Copy(const std::string& from, const char* name)
    {
        fs::copy_file(from, m_photos + name, fs::copy_options::overwrite_existing);
        return m_photos + name;
    }
    // Until the window manager gave the dialog the keyboard.
    void WaitActive(journey::DialogDriver& d)
    {
        m_journey.WaitUntil([&] { return QApplication::activeWindow() == qlafx::WidgetOf(d.Hwnd()); },
                            "the dialog active");
        m_journey.WaitIdle();
    }
    // Where a file dialog looks and what has the keyboard in it: the name
    // box with its whole name selected, else a failure.
    QLineEdit* NameBox(journey::DialogDriver& d, const std::string& folder)
    {
        WaitActive(d);
        auto* files = qlafx::WidgetOf(d.Hwnd())->findChild<QFileDialog*>();
        if (!files) {
            ADD_FAILURE() << "no file widget";
            return nullptr;
        }
        EXPECT_EQ(files->directory().absolutePath().toStdString() + "/", folder) << "the folder it opens in";
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!name || files->directory().absolutePath().toStdString() + "/" != folder) {
            QWidget* focus = QApplication::focusWidget();
            ADD_FAILURE() << "the keyboard is not in the name box but in "
                          << (focus ? focus->metaObject()->className() : "nothing") << " "
                          << (focus ? focus->objectName().toStdString() : "");
            return nullptr;
        }
        EXPECT_EQ(name->selectedText(), name->text()) << "the proposed name is selected";
        return name;
    }
    // A dialog still open ended as its Cancel ends it.
    static void CancelFiles(journey::DialogDriver& d)
    {
        if (auto* dialog = dynamic_cast<CDialog*>(d.Dialog()); dialog && !Gone(d.Hwnd()))
            dialog->EndDialog(IDCANCEL);
    }

    journey::Journey m_journey;
    std::string m_camera, m_photos;
};

// Custom saving by the keyboard: the name typed replaces the one proposed,
// Enter saves it, in the open photo's folder.
TEST_F(EditorJourneyDesktop, CustomSavingTakesTheTypedNameBesideThePhoto)
{
    const std::string photo = Copy(m_camera, "holiday.jpg");
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    std::string proposed;
    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& mode) {
        m_journey.OnDialog("Save As", [&](journey::DialogDriver& d) {
            QLineEdit* name = NameBox(d, m_photos);
            if (!name)
                return CancelFiles(d);
            proposed = name->text().toStdString();
            TypeToFocus("mine");
            KeyToFocus(Qt::Key_Return, "\r");
            m_journey.WaitUntil([&] { return Gone(d.Hwnd()); }, "the dialog closed", kDialogWaitMs);
            CancelFiles(d);
        });
        m_journey.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
        mode.Click(ID_SAVE_CUSTOM);
        if (!Gone(mode.Hwnd()))
            mode.Cancel();
    });
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(proposed, "holiday");
    EXPECT_TRUE(fs::exists(m_photos + "mine.jpg")) << "saved under the typed name beside the photo";
    EXPECT_EQ(m_journey.Messages().size(), 0u);
    m_journey.Close();
}

// The HDR merge's "Add": the dialog opens in the photo's folder with the
// keyboard in the name box; a typed name and Enter add that shot.
TEST_F(EditorJourneyDesktop, HdrAddTakesATypedNameFromThePhotosFolder)
{
    const std::string first = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    const std::string second = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_YES.jpg");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "the corpus is absent";
    const std::string photo = Copy(first, "dark.jpg");
    Copy(second, "bright.jpg");
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    std::string count;
    m_journey.OnDialog("Multi Shoot Tools", [&](journey::DialogDriver& tools) {
        m_journey.OnDialog("Step 1", [&](journey::DialogDriver& step) {
            m_journey.OnDialog("Open", [&](journey::DialogDriver& d) {
                if (!NameBox(d, m_photos))
                    return CancelFiles(d);
                TypeToFocus("bright.jpg");
                KeyToFocus(Qt::Key_Return, "\r");
                m_journey.WaitUntil([&] { return Gone(d.Hwnd()); }, "the dialog closed", kDialogWaitMs);
                CancelFiles(d);
            });
            step.Click(IDC_MULTI_ADD);
            count = step.Text(IDC_MULTI_COUNT);
            step.Cancel();
        });
        tools.Click(IDC_MULTI_HDR);
    });
    m_journey.Command(editorjourney::kMultiShootCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(count, "Need 2-3 photos, Now have 2:");
    m_journey.OnMessage(IDNO);  // the photo was turned upright
    m_journey.Close();
}

// PgDown's overwrite warning: Enter goes on as OK does.
TEST_F(EditorJourneyDesktop, EnterOnTheOverwriteWarningIsOk)
{
    const std::string a = Copy(m_camera, "a.jpg");
    const std::string b = Copy(m_camera, "b.jpg");
    ASSERT_NE(editorjourney::StartEditor(m_journey, {a}), nullptr);
    m_journey.OnDialog("Warning", [&](journey::DialogDriver& d) {
        WaitActive(d);
        m_journey.Key(Qt::Key_Return);
        m_journey.WaitUntil([&] { return Gone(d.Hwnd()); }, "the warning closed", kDialogWaitMs);
        CancelFiles(d);
    });
    m_journey.Key(Qt::Key_PageDown);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), b);
    m_journey.Close();
}

// White Balance opens maximised, its photo fitted into the larger window.
TEST_F(EditorJourneyDesktop, WhiteBalanceOpensMaximised)
{
    const std::string large = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    if (large.empty())
        GTEST_SKIP() << "the corpus is absent";
    ASSERT_NE(editorjourney::StartEditor(m_journey, {large}), nullptr);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    m_journey.OnDialog("White Balance", [&](journey::DialogDriver& d) {
        WaitActive(d);
        EXPECT_TRUE(::IsZoomed(d.Hwnd()));
        RECT window{};
        ::GetWindowRect(d.Hwnd(), &window);
        EXPECT_GE(window.right - window.left, work.width() * 9 / 10)
            << "window " << window.left << "," << window.top << "-" << window.right << "," << window.bottom;
        EXPECT_GE(window.bottom - window.top, work.height() * 8 / 10);
        auto* balance = dynamic_cast<CWhiteBalanceDlg*>(d.Dialog());
        ASSERT_NE(balance, nullptr);
        RECT view{};
        balance->beforeView.GetClientRect(&view);
        EXPECT_GE(view.right, work.width() * 8 / 10) << "the preview fills the window";
        EXPECT_LT(balance->beforeView.m_zoom, 1.0) << "the photo is fitted";
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kWhiteBalanceCommand));
    m_journey.ExpectAllAnswered();
    m_journey.OnMessage(IDNO);  // the photo was turned upright
    m_journey.Close();
}

// Free Rotate, maximised as it opens, lays its picture and buttons out over
// the whole screen and keeps the editor behind it from taking clicks.
TEST_F(EditorJourneyDesktop, FreeRotateOpensMaximisedAndModal)
{
    ASSERT_NE(editorjourney::StartEditor(m_journey, {m_camera}), nullptr);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    m_journey.OnDialog("Free Rotate", [&](journey::DialogDriver& d) {
        WaitActive(d);
        EXPECT_TRUE(::IsZoomed(d.Hwnd()));
        EXPECT_EQ(QApplication::activeModalWidget(), qlafx::WidgetOf(d.Hwnd())) << "the dialog is modal";
        RECT window{};
        ::GetWindowRect(d.Hwnd(), &window);
        EXPECT_GE(window.right - window.left, work.width() * 9 / 10)
            << "window " << window.left << "," << window.top << "-" << window.right << "," << window.bottom;
        EXPECT_GE(window.bottom - window.top, work.height() * 8 / 10);
        RECT picture{}, ok{};
        ::GetWindowRect(::GetDlgItem(d.Hwnd(), IDC_ROTATE_PICTURE), &picture);
        ::GetWindowRect(::GetDlgItem(d.Hwnd(), IDOK), &ok);
        EXPECT_GE(picture.right - picture.left, work.width() * 8 / 10) << "the picture fills the window";
        EXPECT_GE(ok.right, window.right - 150) << "OK sits at the window's right edge";
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kFreeRotateCommand));
    m_journey.ExpectAllAnswered();
    m_journey.Close();
}

// A short message: its box is wide enough for its caption, "QuilloEditor",
// beside the title bar's icon and buttons.
TEST_F(EditorJourneyDesktop, MessageBoxIsAsWideAsItsCaption)
{
    ASSERT_NE(editorjourney::StartEditor(m_journey, {m_camera}), nullptr);
    int frameWidth = 0, titleHeight = 0, captionWidth = 0;
    std::string caption;
    m_journey.OnDialog("Edit EXIF", [&](journey::DialogDriver& d) {
        d.Type(IDC_EXIF_SHUTTER, "1/60");
        d.Type(IDC_EXIF_DATE, "someday");
        m_journey.OnMessageBox("Bad time format", [&](journey::DialogDriver& box) {
            QWidget* w = qlafx::WidgetOf(box.Hwnd());
            m_journey.WaitUntil([&] { return w->frameGeometry().height() > w->height(); }, "the box framed");
            caption = w->windowTitle().toStdString();
            frameWidth = w->frameGeometry().width();
            titleHeight = w->frameGeometry().height() - w->height();
            QFont bold = QApplication::font();
            bold.setBold(true);
            captionWidth = QFontMetrics(bold).horizontalAdvance(w->windowTitle());
            box.Ok();
        });
        d.Ok();
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(caption, "QuilloEditor");
    EXPECT_GE(frameWidth, captionWidth + 4 * titleHeight)
        << "caption " << captionWidth << " px, title bar " << titleHeight << " px high";
    m_journey.Close();
}

}  // namespace
