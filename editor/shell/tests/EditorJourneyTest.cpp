// The editor as its user drives it: a camera photo opened from the command
// line, effects chosen from the menus, the result looked at on screen.
#include "editor/retouch/GaussBlurDlg.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "platform/afx/tests/Journey.h"

#include <QImage>

#include <cstdlib>

namespace {

using editorjourney::kCameraPhoto;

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
    ASSERT_TRUE(j.Menu(editorjourney::kBlurCommand));
}

TEST_F(EditorJourney, BlurFromTheMenuChangesThePhotoAndCloseAsksFirst)
{
    const double photoBefore = editorjourney::Detail(editorjourney::DocumentPicture());
    ApplyBlur(m_journey);
    EXPECT_LT(editorjourney::Detail(editorjourney::DocumentPicture()), photoBefore * 0.7) << "the photo was blurred";

    // The changed photo is not lost without a question; "No" lets it go.
    m_journey.OnMessage(IDNO);
    m_journey.Close();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
}

TEST_F(EditorJourney, BlurFromTheMenuShowsInTheViewAndTheNavigator)
{
    const QImage viewBefore = m_journey.Pixels(View());
    const double navBefore = editorjourney::Detail(m_journey.Pixels(Navigator()));
    ApplyBlur(m_journey);
    const QImage viewAfter = m_journey.Pixels(View());
    EXPECT_NE(viewAfter, viewBefore) << "the view shows the new photo";
    EXPECT_LT(editorjourney::Detail(viewAfter), editorjourney::Detail(viewBefore) * 0.8) << "the view shows the blurred photo";
    EXPECT_LT(editorjourney::Detail(m_journey.Pixels(Navigator())), navBefore * 0.8) << "the navigator shows it too";
}

}  // namespace
