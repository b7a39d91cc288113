// "Blur": the type-4 step's bytes, the diffuse radius, the enhance sliders
// shown below opacity 100, OK's undo step, and a grab.
#include "../../adjust/tests/RepairTestSupport.h"

#include "editor/retouch/GaussBlurDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include <vector>

namespace {

// MakeStep packs the four settings into payload bytes 0 .. 3 of a type-4 step and leaves byte 4
// zero. The expected radii match the larger side over 50, held between 4 and 255: 1000 / 50 = 20,
// 4000 / 50 = 80, 20000 / 50 = 400 capped to 255, and 199 / 50 = 3 or an empty 0 x 0 raised to 4.
TEST(GaussBlurRules, StepBytesAndDiffuseRadius)
{
    const ColorThemeStep step = gaussblur::MakeStep({12, 50, 40, 20});
    EXPECT_EQ(step.type, 4);
    const BYTE expected[5] = {12, 50, 40, 20, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(step.payload[i], expected[i]) << i;
    struct Case {
        int w, h, radius;
    };
    const Case cases[] = {{150, 199, 4}, {1000, 400, 20}, {3000, 4000, 80}, {20000, 100, 255}, {0, 0, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(gaussblur::DiffuseRadius(c.w, c.h), c.radius) << c.w << "x" << c.h;
}

using GaussBlurDlgTest = repairtest::RepairDialogTest;

TEST_F(GaussBlurDlgTest, EnhanceSlidersFollowOpacityAndDiffuseSetsThePreset)
{
    // Enhance controls start hidden at the default opacity and appear once opacity is moved to 60;
    // Diffuse then sets radius 4 for the 160 x 120 photo, along with opacity and highlight 50 and
    // shadow 20. WaitForJobs lets the preview jobs finish before OK, which leaves 'Gauss Blur' as
    // the last step.
    OpenPhoto(160, 120);
    const int result = Run<CGaussBlurDlg>([](CGaussBlurDlg* dlg) {
        EXPECT_FALSE(dlg->GetDlgItem(IDC_GAUSS_HIGHLIGHT)->IsWindowVisible());
        MoveSlider(dlg, IDC_GAUSS_OPACITY, 60);
        EXPECT_TRUE(dlg->GetDlgItem(IDC_GAUSS_HIGHLIGHT)->IsWindowVisible());
        EXPECT_TRUE(dlg->GetDlgItem(IDC_GAUSS_SHADOW_LABEL)->IsWindowVisible());
        Click(dlg, IDC_GAUSS_DIFFUSE);
        EXPECT_EQ(dlg->settings.radius, 4);
        EXPECT_EQ(static_cast<int>(dlg->SendDlgItemMessage(IDC_GAUSS_OPACITY, TBM_GETPOS)), 50);
        EXPECT_EQ(static_cast<int>(dlg->SendDlgItemMessage(IDC_GAUSS_HIGHLIGHT, TBM_GETPOS)), 50);
        EXPECT_EQ(static_cast<int>(dlg->SendDlgItemMessage(IDC_GAUSS_SHADOW, TBM_GETPOS)), 20);
        EXPECT_TRUE(WaitForJobs(dlg));
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(LastStep(), "Gauss Blur");
}

// The radius moved by the keys blurs the preview and the photo as the same
// radius set by the mouse does.
TEST_F(GaussBlurDlgTest, KeysMoveTheRadiusForThePreviewAndTheResult)
{
    std::vector<BYTE> byMouse, byKeys;
    int radius = 0;
    // The keys run comes first and leaves in radius the value the keys reached, which the mouse
    // run then sets, so both photos are blurred with the same radius.
    for (const bool keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "mouse");
        OpenPhoto(160, 120);
        const int result = Run<CGaussBlurDlg>([&](CGaussBlurDlg* dlg) {
            EXPECT_TRUE(WaitForJobs(dlg));
            CWnd* slider = dlg->GetDlgItem(IDC_GAUSS_RADIUS);
            if (!keys) {
                MoveSlider(dlg, IDC_GAUSS_RADIUS, radius);
            } else {
                const int from = static_cast<int>(slider->SendMessage(TBM_GETPOS));
                slider->SetFocus();
                QWidget* widget = qlafx::WidgetOf(slider->m_hWnd);
                // Six presses and one release move the slider by six, and the dialog must hear the
                // change, as settings.radius shows.
                for (int i = 0; i < 6; ++i) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                    QApplication::sendEvent(widget, &press);
                }
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                QApplication::sendEvent(widget, &release);
                radius = static_cast<int>(slider->SendMessage(TBM_GETPOS));
                EXPECT_EQ(radius, from + 6);
                EXPECT_EQ(dlg->settings.radius, radius) << "the dialog heard of the move";
            }
            EXPECT_TRUE(WaitForJobs(dlg));
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
            return qlafx::kModalRun;
        });
        EXPECT_EQ(result, IDOK);
        // After OK, each run keeps the blurred photo's bytes so the two runs can be compared.
        const CQLImage& photo = thePhotoDocument.m_image;
        (keys ? byKeys : byMouse).assign(photo.GetBuffer(0, 0), photo.GetBuffer(0, 0) + photo.GetAreaByteSize());
    }
    ASSERT_FALSE(byKeys.empty());
    EXPECT_TRUE(byKeys == byMouse);
}

TEST_F(GaussBlurDlgTest, Grab)
{
    // Skips when the corpus photo is absent; the dialog returns IDCANCEL once the grab is taken.
    if (!OpenForGrab("hdr/canon_hdr_NO.jpg"))
        GTEST_SKIP() << "corpus photo absent";
    std::string grab;
    Run<CGaussBlurDlg>([&](CGaussBlurDlg* dlg) {
        MoveSlider(dlg, IDC_GAUSS_RADIUS, 12);
        MoveSlider(dlg, IDC_GAUSS_OPACITY, 50);
        EXPECT_TRUE(WaitForJobs(dlg));
        grab = Grab(dlg, "gauss-blur");
        return IDCANCEL;
    });
    EXPECT_FALSE(grab.empty());
}

}  // namespace
