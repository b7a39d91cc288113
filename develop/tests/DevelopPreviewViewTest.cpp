// The preview view's zoom ladder, fitting, clamping, wheel and rendering.
#include "develop/DevelopPreviewView.h"
#include "develop/DevelopSkin.h"
#include "develop/ResampleRect.h"

#include "DevelopUiTestSupport.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/RawTone.h"
#include "platform/win/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every test gets a visible 500x400 popup parent, and Make builds the view and its 16-bit image
// inside it. TearDown destroys both windows.
class DevelopPreviewViewTest : public testing::Test {
protected:
    // Codec start, program folder and application object are set once for the suite. The CWinApp
    // is a function-local static, so it is built on the first call and lives until the process
    // ends.
    static void SetUpTestSuite()
    {
        CQLImageCodec::Start();
        qlwin::SetProgramFolder(QUILLO_PROGRAM_DIR);
        static CWinApp app("QuilloDevelop");
    }
    void SetUp() override
    {
        // ASSERT here stops the test before any view is made if the parent cannot be created.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
    }
    void TearDown() override
    {
        // The child view is destroyed before its parent.
        view.DestroyWindow();
        parent.DestroyWindow();
    }
    // Each pixel is filled in field order with x*16, y*16 and (x+y)*8, so pixel (3,2) gets 48, 32
    // and 40. The largest image here, 4000x3000, stays within WORD range: 3999*16 = 63984 and
    // (3999+2999)*8 = 55984.
    void Make(int cx, int cy, int iw, int ih)
    {
        ASSERT_TRUE(view.Create(9000, CRect(0, 0, cx, cy), &parent));
        image.Create(iw, ih);
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x)
                *image.GetBuffer(x, y) = C16BitPixel{static_cast<WORD>(x * 16), static_cast<WORD>(y * 16),
                                                     static_cast<WORD>((x + y) * 8)};
        // The view gets a pointer to the fixture's bitmap, which lives as long as the view does.
        view.SetImage16(&image);
    }

    CWnd parent;
    develop::DevelopPreviewView view;
    C16BitBitmap image;
};

// Each case gives a starting zoom and the zoom expected one ladder step up and one step down. At 8
// the step up stays at 8. Zooms off the ladder snap to a neighbour: 0.05 goes to 0.1 either way,
// and 0.75 goes up to 1 and down to 0.6666.
TEST(DevelopPreviewLadder, StepsUpAndDown)
{
    struct Case {
        double from, up, down;
    };
    const Case cases[] = {{0.1, 0.2, 0.1}, {8, 8, 6}, {0.5, 0.6666, 0.3333}, {1, 2, 0.6666}, {0.05, 0.1, 0.1},
                          {0.75, 1, 0.6666}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(develop::DevelopPreviewView::NextZoomUp(c.from), c.up) << c.from;
        EXPECT_DOUBLE_EQ(develop::DevelopPreviewView::NextZoomDown(c.from), c.down) << c.from;
    }
}

TEST_F(DevelopPreviewViewTest, FitShowsTheWholeImageWithoutPanning)
{
    // 4000x3000 into a 400x300 view fits at exactly 0.1. The image fills the view, the region is
    // the whole image, and nothing is left to pan.
    Make(400, 300, 4000, 3000);
    view.FitToWindow();
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.1);
    EXPECT_EQ(view.VisibleRegion(), CRect(0, 0, 4000, 3000));
    EXPECT_EQ(view.ImageRect(), CRect(0, 0, 400, 300));
    EXPECT_FALSE(view.CanPan());
    // A press in the image starts no drag: the offsets stay.
    view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(200, 150));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(view.Offset(), CPoint(0, 0));
}

TEST_F(DevelopPreviewViewTest, FitConvertsOnlyWhatTheResamplerReadsWithTheSameResult)
{
    Make(400, 300, 1999, 1501);
    view.FitToWindow();
    const CRect rect = view.ImageRect();
    // Fitting converts fewer than a quarter of the 1999x1501 pixels. The comparison below shows
    // the resampled result is still byte-identical.
    EXPECT_LT(view.ConvertedPixels(), 1999LL * 1501 / 4);
    // Against a full conversion resampled the same way.
    CQLImage full;
    full.Create(1999, 1501);
    // The reference converts every pixel: each 16-bit channel goes through the tone table, the
    // bytes are stored as b, g, r, and alpha is 255.
    const WORD* tone = RawToneTable();
    for (int y = 0; y < 1501; ++y)
        for (int x = 0; x < 1999; ++x) {
            const C16BitPixel& p = *image.GetBuffer(x, y);
            BYTE* d = full.GetBuffer(x, y);
            d[0] = static_cast<BYTE>(tone[p.b]);
            d[1] = static_cast<BYTE>(tone[p.g]);
            d[2] = static_cast<BYTE>(tone[p.r]);
            d[3] = 255;
        }
    CQLImage expected, actual;
    // Both buffers are resampled to the fitted rectangle's size with the same arguments, so equal
    // bytes mean the partial conversion kept everything the resampler reads.
    ASSERT_TRUE(develop::ResampleRect(&full, &expected, rect.Width(), rect.Height(), 0, 0, -1, -1));
    ASSERT_TRUE(develop::ResampleRect(&view.DisplayBuffer(), &actual, rect.Width(), rect.Height(), 0, 0, -1, -1));
    EXPECT_EQ(std::memcmp(expected.GetBuffer(0, 0), actual.GetBuffer(0, 0), expected.GetAreaByteSize()), 0);
}

TEST_F(DevelopPreviewViewTest, WheelAtTheRightBorderKeepsThePointAsCentralAsClampingAllows)
{
    // 1600x1200 fits at 0.25. One wheel notch at the right border (x 399) steps up to 0.3333,
    // where the view shows about 1200 image columns. Keeping that point in place would run past
    // the image, so the region is clamped: right edge 1600, left edge above 0.
    Make(400, 300, 1600, 1200);
    view.FitToWindow();
    ASSERT_DOUBLE_EQ(view.Zoom(), 0.25);
    CPoint screen(399, 150);
    view.ClientToScreen(&screen);
    // The wheel message carries screen coordinates, hence ClientToScreen. A delta of 120 is one
    // notch up.
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.3333);
    const CRect region = view.VisibleRegion();
    EXPECT_EQ(region.right, 1600);  // clamped at the image's right edge
    EXPECT_GT(region.left, 0);
    EXPECT_TRUE(view.CanPan());
    // Wheel down takes the ladder's step below, not the fitted zoom.
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y));
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
}

TEST_F(DevelopPreviewViewTest, ActualSizeOfASmallImageHasGreyMargins)
{
    // A 100x60 image at 1:1 is centred in 400x300: (400-100)/2 = 150 and (300-60)/2 = 120, giving
    // 150,120 to 250,180.
    Make(400, 300, 100, 60);
    view.ActualSize();
    EXPECT_EQ(view.ImageRect(), CRect(150, 120, 250, 180));
    // The client DC reads back what the synchronous paint left in the view.
    CClientDC dc(&view);
    view.SendMessage(WM_PAINT);
    EXPECT_EQ(dc.GetPixel(50, 50), develop::kDevelopBack);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));  // the frame
    EXPECT_NE(dc.GetPixel(200, 150), develop::kDevelopBack);
}

TEST_F(DevelopPreviewViewTest, PanningAtActualSizeIsClamped)
{
    // 1000x800 at 1:1 in 400x300. Dragging by (-200,-100) sets the offset to (200,100). The
    // largest offsets are 1000-400 = 600 and 800-300 = 500, so a huge drag clamps to (600,500).
    Make(400, 300, 1000, 800);
    view.ActualSize();
    ASSERT_TRUE(view.CanPan());
    view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(view.Offset(), CPoint(200, 100));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-2000, -2000));
    EXPECT_EQ(view.Offset(), CPoint(600, 500));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    // After release the region is the offset plus the view size: 600..1000 by 500..800.
    EXPECT_EQ(view.VisibleRegion(), CRect(600, 500, 1000, 800));
}

} // namespace
