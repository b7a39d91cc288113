// A camera photo taken through the editor as its user takes it: a tone
// dialog, a plug-in effect and a turn from the menus, each shown at once in
// the view and the navigator; undo and redo by keys and by the history bar;
// Save As JPEG; and a close that asks before it loses a change.
#include "editor/adjust/BrightnessContrastDlg.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/tests/Journey.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using editorjourney::kCameraPhoto;
constexpr UINT kBrightnessContrast = 32812;

double MeanGreen(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            sum += qGreen(row[x]);
    }
    return img.isNull() ? 0 : sum / (static_cast<double>(img.width()) * img.height());
}

// The mean difference of two pictures of one size, per channel value.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            sum += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) +
                   std::abs(qBlue(p[c]) - qBlue(q[c]));
    }
    return sum / (3.0 * x.width() * x.height());
}

class EditorJourneyStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photo = journey::CorpusFile(kCameraPhoto);
        if (m_photo.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_frame = editorjourney::StartEditor(m_journey, {m_photo});
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(thePhotoDocument.IsLoaded());
    }

    HWND View() const { return m_frame->m_view.m_imageView.m_hWnd; }
    HWND Navigator() const { return m_frame->m_view.m_navigator.m_hWnd; }

    // What the view and the navigator show now, and that it is what they
    // draw afresh for the photo they hold: nothing stale is left on screen.
    struct Screen {
        QImage view, navigator;
    };
    Screen Shown()
    {
        Screen now{m_journey.Pixels(View()), m_journey.Pixels(Navigator())};
        for (HWND hwnd : {View(), Navigator()})
            ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(now.view, m_journey.Pixels(View())) << "the view shows the photo it holds";
        EXPECT_EQ(now.navigator, m_journey.Pixels(Navigator())) << "the navigator shows it too";
        return now;
    }
    // After a step: the screen shows it, and it differs from before.
    Screen ExpectShownAfter(const Screen& before)
    {
        const Screen now = Shown();
        EXPECT_NE(now.view, before.view) << "the view changed with the photo";
        EXPECT_NE(now.navigator, before.navigator) << "the navigator changed with the photo";
        return now;
    }
    POINT HistoryRow(int k) const { return editorjourney::HistoryRow(*m_frame, k); }

    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// Brightness and Contrast, the Sci-fi plug-in and Rotate Right from the
// menus; then back and forth by keys and by the history bar, each state
// on screen as soon as it is reached.
TEST_F(EditorJourneyStory, StepsShowAtOnceAndGoBackAndForth)
{
    std::vector<QImage> states{editorjourney::DocumentPicture()};
    Screen screen = Shown();

    m_journey.OnDialog("Brightness and Contrast", [](journey::DialogDriver& d) {
        EXPECT_GT(d.Slide(IDC_BC_BRIGHTNESS, 60), 30);
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(kBrightnessContrast));
    m_journey.ExpectAllAnswered();
    EXPECT_GT(MeanGreen(editorjourney::DocumentPicture()), MeanGreen(states[0]) + 10) << "the photo is brighter";
    screen = ExpectShownAfter(screen);
    states.push_back(editorjourney::DocumentPicture());

    const UINT sciFi = editorjourney::PluginCommand("Sci-fi");
    if (sciFi) {
        m_journey.OnDialog("Sci-fi", [](journey::DialogDriver& d) { d.Ok(); });
        ASSERT_TRUE(m_journey.Menu(sciFi));
        m_journey.ExpectAllAnswered();
        EXPECT_GT(MeanDifference(editorjourney::DocumentPicture(), states.back()), 1.0) << "the effect changed the photo";
        screen = ExpectShownAfter(screen);
        states.push_back(editorjourney::DocumentPicture());
    } else {
        ADD_FAILURE() << "the Sci-fi plug-in is not on the menu";
    }

    ASSERT_TRUE(m_journey.Menu(editorjourney::kRotateRight));
    EXPECT_EQ(editorjourney::DocumentPicture().width(), states[0].height());
    screen = ExpectShownAfter(screen);
    states.push_back(editorjourney::DocumentPicture());
    const int last = static_cast<int>(states.size()) - 1;
    ASSERT_EQ(thePhotoDocument.m_history.GetCount(), last + 1) << editorjourney::StepNames();

    // Ctrl+Z twice, Ctrl+Y once: each time the photo of that step.
    m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editorjourney::DocumentPicture(), states[last - 1]);
    screen = ExpectShownAfter(screen);
    m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editorjourney::DocumentPicture(), states[last - 2]);
    screen = ExpectShownAfter(screen);
    m_journey.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editorjourney::DocumentPicture(), states[last - 1]);
    screen = ExpectShownAfter(screen);

    // The history bar: "Open File", then the last step.
    const HWND bar = m_frame->m_view.m_historyBar.m_hWnd;
    m_journey.Click(bar, HistoryRow(0));
    EXPECT_EQ(editorjourney::DocumentPicture(), states[0]);
    screen = ExpectShownAfter(screen);
    m_journey.Click(bar, HistoryRow(last));
    EXPECT_EQ(editorjourney::DocumentPicture(), states[last]);
    ExpectShownAfter(screen);

    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// Save As JPEG: the new file decodes to the photo on screen and keeps the
// camera's EXIF. A later change is not lost to a close: it asks, and
// Cancel keeps the photo open as it was.
TEST_F(EditorJourneyStory, SaveAsThenCloseAsksAndCancelKeepsThePhoto)
{
    ASSERT_TRUE(m_journey.Menu(editorjourney::kRotateRight));
    const std::string saved = m_journey.Home() + "turned.jpg";
    m_journey.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
    m_journey.OnFileDialog({saved});
    m_journey.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kSaveCommand));
    m_journey.ExpectAllAnswered();
    const QImage decoded(QString::fromStdString(saved));
    ASSERT_FALSE(decoded.isNull()) << "the file is a JPEG";
    EXPECT_LT(MeanDifference(decoded, editorjourney::DocumentPicture()), 3.0) << "the file holds the turned photo";
    if (exiftest::HasExiv2Program()) {
        const exiftest::MetadataDump before = exiftest::DumpMetadata(m_photo);
        const exiftest::MetadataDump after = exiftest::DumpMetadata(saved);
        ASSERT_TRUE(before.count("Exif.Image.Model"));
        EXPECT_EQ(after.count("Exif.Image.Model") ? after.at("Exif.Image.Model") : std::vector<std::string>{},
                  before.at("Exif.Image.Model"));
        EXPECT_EQ(after.count("Exif.Photo.DateTimeOriginal"), 1u);
    }

    ASSERT_TRUE(m_journey.Menu(editorjourney::kRotateRight));
    const QImage changed = editorjourney::DocumentPicture();
    const Screen screen = Shown();
    m_journey.OnMessage(IDCANCEL);
    ::PostMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    ASSERT_TRUE(m_journey.Running()) << "Cancel keeps the editor open";
    EXPECT_EQ(editorjourney::DocumentPicture(), changed) << "and the photo as it was";
    EXPECT_EQ(Shown().view, screen.view);

    m_journey.OnMessage(IDNO);
    m_journey.Close();
    std::filesystem::remove(saved);
}

}  // namespace
