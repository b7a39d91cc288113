// The editor as its user drives it: every step shown at once, nothing that
// races a running edit, the keyboard read as it stands, and files that
// cannot be opened saying why.
#include "editor/retouch/GaussBlurDlg.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using editorjourney::kCameraPhoto;

class EditorJourneySteps : public ::testing::Test {
protected:
    // The editor started on this command line (none: empty).
    bool StartEditor(const std::vector<std::string>& args)
    {
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    HWND View() const { return m_frame->m_view.m_imageView.m_hWnd; }
    HWND Navigator() const { return m_frame->m_view.m_navigator.m_hWnd; }
    POINT HistoryRow(int k) const { return editorjourney::HistoryRow(*m_frame, k); }
    // A copy of the corpus photo under the journey's folder with this name.
    std::string CopyOfPhoto(const std::string& name)
    {
        const std::string copy = m_journey.Folder() + name;
        fs::copy_file(m_photo, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    // A file of the first bytes of the photo: a JPEG cut inside its header.
    std::string CutPhoto(const std::string& name)
    {
        std::ifstream in(m_photo, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string path = m_journey.Folder() + name;
        std::ofstream(path, std::ios::binary) << bytes.substr(0, 2000);
        return path;
    }

    journey::Journey m_journey;
    std::string m_photo = journey::CorpusFile(kCameraPhoto);
    CMainFrame* m_frame = nullptr;
};

// Rotate Right runs on the worker; a click on the history bar meanwhile
// must not lose the turn or file the turned picture under another step.
TEST_F(EditorJourneySteps, HistoryClickWaitsForARunningEdit)
{
    if (m_photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    ASSERT_TRUE(StartEditor({m_photo}));
    const UINT width = editorjourney::PhotoWidth(), height = editorjourney::PhotoHeight();
    ASSERT_TRUE(m_frame->StartEdit(editorjourney::kRotateRight));  // as the menu starts it, without waiting
    m_journey.Click(m_frame->m_view.m_historyBar.m_hWnd, HistoryRow(0));
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 2);
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Right");
    EXPECT_EQ(editorjourney::PhotoWidth(), height) << "the photo is the turned one";
    EXPECT_EQ(editorjourney::PhotoWidth(), static_cast<UINT>(m_frame->m_view.m_imageView.GetImageWidth()));

    // Now the same click goes back, and the view shows the photo as opened.
    const QImage turned = m_journey.Pixels(View());
    m_journey.Click(m_frame->m_view.m_historyBar.m_hWnd, HistoryRow(0));
    EXPECT_EQ(thePhotoDocument.m_history.GetCurrent(), 1);
    EXPECT_EQ(editorjourney::PhotoWidth(), width);
    EXPECT_NE(m_journey.Pixels(View()), turned) << "the view shows the step clicked";
    m_journey.Close();
}

// Alt went down for a menu whose Esc and Alt release the menu took: Ctrl+O
// still opens the photo dialog, and a typed path with "-" and "f" in it
// opens that photo.
TEST_F(EditorJourneySteps, KeysAfterAMenuAndATypedPath)
{
    if (m_photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    const std::string typed = CopyOfPhoto("fine-e950.jpg");
    ASSERT_TRUE(StartEditor({}));
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(qlafx::WidgetOf(m_frame->m_hWnd), &alt);
    std::string shown;
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        d.Type(IDC_OPEN_NAME, typed);
        shown = d.Text(IDC_OPEN_NAME);
        d.Ok();
    });
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(shown, typed) << "every character typed arrived";
    EXPECT_EQ(std::string(thePhotoDocument.m_path), typed);
    EXPECT_TRUE(thePhotoDocument.IsLoaded());
    m_journey.Close();
}

// The radius moved by the keyboard blurs the photo as the mouse would.
TEST_F(EditorJourneySteps, BlurSliderFollowsTheKeys)
{
    if (m_photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    ASSERT_TRUE(StartEditor({m_photo}));
    const double before = editorjourney::Detail(m_journey.Pixels(View()));
    int radius = 0;
    m_journey.OnDialog("Blur", [&](journey::DialogDriver& d) {
        ::SetFocus(d.Item(IDC_GAUSS_RADIUS));
        for (int i = 0; i < 20; ++i)
            d.journey().Key(Qt::Key_Right);
        radius = static_cast<int>(::SendMessage(d.Item(IDC_GAUSS_RADIUS), TBM_GETPOS, 0, 0));
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kBlurCommand));
    EXPECT_GE(radius, 20);
    EXPECT_LT(editorjourney::Detail(m_journey.Pixels(View())), before * 0.8) << "the photo on screen is blurred";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// A broken file given on the command line says so; a failed File > Open
// says why and leaves the open photo on screen.
TEST_F(EditorJourneySteps, FilesThatCannotOpenSayWhy)
{
    if (m_photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    const std::string cut = CutPhoto("cut.jpg");
    m_journey.OnMessage(IDOK, "damaged");
    ASSERT_TRUE(StartEditor({cut}));
    m_journey.ExpectAllAnswered();
    EXPECT_FALSE(thePhotoDocument.IsLoaded());

    const std::string good = CopyOfPhoto("good.jpg");
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        d.Type(IDC_OPEN_NAME, good);
        d.Ok();
    });
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(std::string(thePhotoDocument.m_path), good);
    const QImage view = m_journey.Pixels(View());

    const std::string text = m_journey.Folder() + "notes.jpg";
    std::ofstream(text) << "not a photo";
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        d.Type(IDC_OPEN_NAME, text);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "This file format is not supported");
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), good);
    EXPECT_EQ(m_journey.Pixels(View()), view) << "the open photo stays on screen";
    m_journey.Close();
}

// A portrait photo stored on its side comes up upright from the command
// line, as from File > Open.
TEST_F(EditorJourneySteps, CommandLinePhotoTurnsUpright)
{
    const std::string portrait = journey::CorpusFile("exif-samples/jpg/orientation/portrait_6.jpg");
    if (portrait.empty())
        GTEST_SKIP() << "the corpus is absent";
    ASSERT_TRUE(StartEditor({portrait}));
    EXPECT_LT(editorjourney::PhotoWidth(), editorjourney::PhotoHeight());
    EXPECT_EQ(thePhotoDocument.m_exif.GetOrientation(), 1);
    const QImage view = m_journey.Pixels(View());
    m_journey.OnMessage(IDNO);
    m_journey.Close();
    EXPECT_FALSE(view.isNull());
}

}  // namespace
