// The editor as its user drives it: a camera photo opened from the command
// line, effects chosen from the menus, the result looked at on screen.
#include "editor/retouch/GaussBlurDlg.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/tests/Journey.h"

#include <QImage>

#include <cstdlib>

namespace {

constexpr UINT kBlurCommand = 32802;
const char* const kCameraPhoto = "exif-samples/jpg/Canon_PowerShot_S40.jpg";

// How much neighbouring pixels differ inside the window's middle half: a
// blurred photo shows less of it. Mostly-flat pictures give near 0.
double Detail(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const int x0 = img.width() / 4, x1 = img.width() * 3 / 4;
    const int y0 = img.height() / 4, y1 = img.height() * 3 / 4;
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = x0; x + 1 < x1; ++x, ++n)
            sum += std::abs(qGreen(row[x]) - qGreen(row[x + 1]));
    }
    return n ? sum / static_cast<double>(n) : 0;
}

QImage DocumentPicture()
{
    return journey::PictureOf(thePhotoDocument.m_image);
}

class EditorJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photo = journey::CorpusFile(kCameraPhoto);
        if (m_photo.empty())
            GTEST_SKIP() << "the corpus is absent";
        // A user who has started the editor before: no name asked for.
        m_journey.WriteProfile("[General]\nUserName=Tester\n");
        m_journey.MakeApp<CEditorApp>();
        ASSERT_TRUE(m_journey.Start({m_photo}));
        ASSERT_TRUE(m_journey.WaitIdle());
        m_frame = dynamic_cast<CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
    }

    HWND View() const { return m_frame->m_view.m_imageView.m_hWnd; }
    HWND Navigator() const { return m_frame->m_view.m_navigator.m_hWnd; }

    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// Image > Enhancement > Blur, the radius slider dragged, OK.
void ApplyBlur(journey::Journey& j)
{
    j.OnDialog("Blur", [](journey::DialogDriver& dialog) {
        EXPECT_GE(dialog.Slide(IDC_GAUSS_RADIUS, 30), 20);
        dialog.Ok();
    });
    ASSERT_TRUE(j.Menu(kBlurCommand));
}

TEST_F(EditorJourney, BlurFromTheMenuChangesThePhotoAndCloseAsksFirst)
{
    const double photoBefore = Detail(DocumentPicture());
    ApplyBlur(m_journey);
    EXPECT_LT(Detail(DocumentPicture()), photoBefore * 0.7) << "the photo was blurred";

    // The changed photo is not lost without a question; "No" lets it go.
    m_journey.OnMessage(IDNO);
    m_journey.Close();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
}

TEST_F(EditorJourney, BlurFromTheMenuShowsInTheViewAndTheNavigator)
{
    const QImage viewBefore = m_journey.Pixels(View());
    const double navBefore = Detail(m_journey.Pixels(Navigator()));
    ApplyBlur(m_journey);
    const QImage viewAfter = m_journey.Pixels(View());
    EXPECT_NE(viewAfter, viewBefore) << "the view shows the new photo";
    EXPECT_LT(Detail(viewAfter), Detail(viewBefore) * 0.8) << "the view shows the blurred photo";
    EXPECT_LT(Detail(m_journey.Pixels(Navigator())), navBefore * 0.8) << "the navigator shows it too";
}

}  // namespace
