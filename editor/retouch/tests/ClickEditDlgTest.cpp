// The click-edit dialog and "Erase Spot": the brush patch's weights, the
// stroke area at the corners, undo with its redo tail, the spot search and
// blend, the dialog's clicks, Ctrl+Z, wizard mode, OK, and a grab.
#include "../../adjust/tests/AdjustTestSupport.h"

#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/SelectBrushDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/QtBridge.h"

#include <QWidget>

#include <random>
#include <string>

namespace {

using adjusttest::PumpUntil;
using adjusttest::SamePixels;
using adjusttest::SizeOf;

// Checks the patch's alpha at offsets from the centre, for both shapes and two pressures, and
// checks that its colour is the work image's pixel at the same place. Because the image stores x
// in blue and y in green, any misplaced read shows up as a wrong coordinate.
TEST(ClickEditBrush, PatchWeightsRoundAndRectangle)
{
    CQLImage work;
    shelltest::MakeImage(&work, 41, 41, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x), static_cast<BYTE>(y), 9, 17};
    });
    // size 8, blur 8: solid to 4, fading to 0 at 8.
    struct Case {
        BYTE shape, pressure;
        int dx, dy, alpha;
    };
    // Each case gives shape, pressure, offset and expected alpha. At dx 5 the weight is (8 - 5) *
    // 255 / 4 = 191.25, truncated to 191. The offset (3, 4) has round length 5 but square length
    // 4, so it gives 191 against 255. At pressure 128 the centre becomes 128, and dx 5 gives 95,
    // the truncation of 191 * 128 / 255 = 95.87.
    const Case cases[] = {
        {0, 255, 0, 0, 255}, {0, 255, 3, 0, 255}, {0, 255, 4, 0, 255},  // (8 - 4) * 255 / 4
        {0, 255, 5, 0, 191}, {0, 255, 7, 0, 63},  {0, 255, 8, 0, 0},    {0, 255, 3, 4, 191},
        {0, 255, 5, 5, 63},                                               // trunc(7.07)
        {1, 255, 3, 4, 255}, {1, 255, 5, 5, 191}, {1, 255, 8, 1, 0},     // max(|dx|, |dy|)
        {0, 128, 0, 0, 128}, {0, 128, 5, 0, 95},
    };
    const POINT centre{20, 20};
    const RECT area{10, 10, 31, 31};
    for (const Case& c : cases) {
        // The brush bytes are, in order, shape, size, blur and pressure; the StrokeArea cases
        // below vary the same positions.
        const BYTE brush[4] = {c.shape, 8, 8, c.pressure};
        CQLImage patch;
        ASSERT_TRUE(clickedit::MakeBrushPatch(work, brush, area, centre, &patch));
        ASSERT_EQ(SizeOf(patch).cx, 21);
        // The area runs 10..31 half-open, so the patch is 21 pixels wide. Its coordinates start at
        // the area's top-left, which makes the centre (20, 20) patch pixel (10, 10).
        const CPixel p = patch.GetPixel2(centre.x + c.dx - area.left, centre.y + c.dy - area.top);
        EXPECT_EQ(p.a, c.alpha) << int(c.shape) << " " << c.dx << "," << c.dy << " p" << int(c.pressure);
        EXPECT_EQ(p.b, centre.x + c.dx);  // the colour is the work image's
        EXPECT_EQ(p.g, centre.y + c.dy);
    }
}

// StrokeArea reaches size / 2 + blur / 2 to either side of the point, clamped to the image. With
// size 8 and blur 8 that is 4 + 4 = 8, so (25, 20) gives 17..33 by 12..28. By default the far
// sides clamp to the last index, 49 and 39, so (49, 39) gets 41..49. Size 1 with blur 0 reaches 0
// + 0 and gives an empty rectangle.
TEST(ClickEditBrush, StrokeAreaClampsAtCorners)
{
    const SIZE image{50, 40};
    struct Case {
        BYTE size, blur;
        POINT p;
        RECT area;
    };
    const Case cases[] = {
        {8, 8, {0, 0}, {0, 0, 8, 8}},
        {8, 8, {49, 39}, {41, 31, 49, 39}},
        {8, 8, {49, 0}, {41, 0, 49, 8}},
        {8, 8, {25, 20}, {17, 12, 33, 28}},
        {9, 5, {25, 20}, {19, 14, 31, 26}},  // 9 / 2 + 5 / 2
        {1, 0, {5, 5}, {5, 5, 5, 5}},        // nothing to edit
    };
    for (const Case& c : cases) {
        const BYTE brush[4] = {0, c.size, c.blur, 255};
        const RECT r = clickedit::StrokeArea(image, c.p, brush);
        EXPECT_EQ(r.left, c.area.left) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.top, c.area.top) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.right, c.area.right) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.bottom, c.area.bottom) << c.p.x << "," << c.p.y;
    }
    // To the edge: the last column and row are reached too.
    const BYTE brush[4] = {0, 8, 8, 255};
    // With the last argument true, the far sides clamp to the width and height, 50 and 40, so the
    // last column and row fall inside the half-open area.
    const RECT r = clickedit::StrokeArea(image, POINT{49, 39}, brush, true);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(clickedit::StrokeArea(image, POINT{25, 20}, brush, true).right, 33) << "inside as before";
}

class ClickEditStrokes : public shelltest::ShellWindowsTest {};

// Paints the stroke's area a flat colour, as an edit would.
void Paint(CQLImage* image, RECT area, BYTE v)
{
    // The loops are half-open over the area, the same extent PushPatch returned, so Undo can
    // restore every pixel painted here.
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            image->PutPixel(x, y, CPixel{v, v, v, 255});
}

TEST_F(ClickEditStrokes, UndoRestoresStrokeByStrokeAndANewStrokeDropsTheRedoTail)
{
    CClickEditDlg dlg(nullptr);
    shelltest::MakeImage(&dlg.m_work, 60, 40, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 6), 50, static_cast<BYTE>(x + y)};
    });
    dlg.m_brush[brush::kSize] = 6;
    dlg.m_brush[brush::kBlur] = 4;
    CQLImage states[4];
    // The areas for (10, 10) and (14, 12) overlap, so undoing newest first is what brings the
    // overlap back correctly. The click at (58, 38) is clamped at the bottom-right corner.
    const POINT clicks[3] = {{10, 10}, {14, 12}, {58, 38}};  // overlapping, then a corner
    for (int i = 0; i < 3; ++i) {
        states[i].DuplicateFrom(&dlg.m_work);
        // This must be called before the area changes, because Undo restores what the area held at
        // this call; states[i] is the image as it was just before stroke i. Size 6 with blur 4
        // gives a half-extent of 3 + 2 = 5.
        const RECT area = dlg.PushPatch(clicks[i].x, clicks[i].y);
        ASSERT_GT(area.right, area.left);
        Paint(&dlg.m_work, area, static_cast<BYTE>(200 + i));
    }
    states[3].DuplicateFrom(&dlg.m_work);
    EXPECT_EQ(dlg.m_count, 3u);
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(dlg.Undo());
        EXPECT_TRUE(SamePixels(dlg.m_work, states[i])) << i;
    }
    EXPECT_FALSE(dlg.Undo());  // nothing left
    EXPECT_TRUE(SamePixels(dlg.m_work, states[0]));

    // Three strokes, two undone, then a new one: it takes the second's place.
    for (int i = 0; i < 3; ++i)
        Paint(&dlg.m_work, dlg.PushPatch(clicks[i].x, clicks[i].y), static_cast<BYTE>(200 + i));
    dlg.Undo();
    dlg.Undo();
    CQLImage afterFirst;
    afterFirst.DuplicateFrom(&dlg.m_work);
    // After two undos m_count is 1. The new stroke takes slot 1 and m_count becomes 2, so the old
    // third stroke can no longer be redone, even though m_strokes still holds three entries. It is
    // m_count, not the vector's size, that marks where the live strokes end.
    Paint(&dlg.m_work, dlg.PushPatch(30, 20), 90);
    EXPECT_EQ(dlg.m_count, 2u);
    EXPECT_EQ(dlg.m_strokes.size(), 3u);
    EXPECT_EQ(dlg.m_strokes[1].left, 30 - 5);
    ASSERT_TRUE(dlg.Undo());
    EXPECT_TRUE(SamePixels(dlg.m_work, afterFirst));
    ASSERT_TRUE(dlg.Undo());
    EXPECT_TRUE(SamePixels(dlg.m_work, states[0]));
    EXPECT_FALSE(dlg.Undo());
}

// The click-edit brush's default size and blur both follow the document image's width. The cases
// fit width / 200 + 1: 4000 gives 21, and 60000 gives 301, which wraps to 45 in a byte. The Erase
// Spot dialog keeps 8 and 8 with a limit of 16, whatever the width.
TEST_F(ClickEditStrokes, DefaultBrushFollowsTheImageWidth)
{
    struct Case {
        int width, side;
    };
    for (const Case& c : {Case{100, 1}, Case{1000, 6}, Case{4000, 21}, Case{60000, 301 % 256}}) {
        // The dialogs read the width from the document's image when they are constructed, so the
        // image is created before each dialog.
        thePhotoDocument.m_image.Create(static_cast<UINT>(c.width), 2);
        CClickEditDlg dlg(nullptr);
        EXPECT_EQ(dlg.m_brush[brush::kSize], c.side) << c.width;
        EXPECT_EQ(dlg.m_brush[brush::kBlur], c.side) << c.width;
        EXPECT_EQ(dlg.m_brush[brush::kPressure], 255);
        EXPECT_EQ(dlg.m_brush[brush::kShape], 0);
        CEraseSpotsDlg erase(nullptr);
        EXPECT_EQ(erase.m_brush[brush::kSize], 8);
        EXPECT_EQ(erase.m_brush[brush::kBlur], 8);
        EXPECT_EQ(erase.m_maxSize, 16);
    }
    thePhotoDocument.m_image.Free();
}

// Vertical stripes of period 6 with a varying alpha, and a dark dot of
// radius 3 at (40, 30).
void StripesWithDot(CQLImage* image, bool dot)
{
    // Columns 0..2 of every six are 120 and columns 3..5 are 170, so a shift by any multiple of 6
    // columns reproduces the texture exactly. Alpha y * 4 reaches 236 at y 59, which still fits in
    // a byte, and lets the tests check alpha row by row.
    shelltest::MakeImage(image, 80, 60, [dot](int x, int y) {
        const int dx = x - 40, dy = y - 30;
        if (dot && dx * dx + dy * dy <= 9)
            return CPixel{10, 10, 10, static_cast<BYTE>(y * 4)};
        const BYTE v = (x / 3) % 2 ? 170 : 120;
        return CPixel{v, static_cast<BYTE>(v + 10), static_cast<BYTE>(v + 20), static_cast<BYTE>(y * 4)};
    });
}

// With size 8 and blur 8, the area around (40, 30) is 32..48 by 22..38, 16 pixels square. The dot
// exists only inside that area, so a source a whole number of stripe periods away matches at cost
// 0. EraseSpot copies the match into the core, blends the soft edge, and keeps each row's alpha of
// y * 4.
TEST(EraseSpots, DarkDotOnATextureIsErasedAndAlphaKept)
{
    CQLImage image, clean;
    StripesWithDot(&image, true);
    StripesWithDot(&clean, false);
    const BYTE brush[4] = {0, 8, 8, 255};
    const RECT area = clickedit::StrokeArea(SizeOf(image), POINT{40, 30}, brush);
    CQLImage patch;
    ASSERT_TRUE(clickedit::MakeBrushPatch(image, brush, area, POINT{40, 30}, &patch));
    const erasespots::Match m = erasespots::FindPatch(image, patch, area);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.cost, 0);  // the stripes repeat every 6 columns
    EXPECT_EQ((m.x - area.left) % 6, 0);
    ASSERT_TRUE(erasespots::EraseSpot(&image, brush, area, POINT{40, 30}));
    // The core takes the match; the soft edge blends with a shift by 8, so
    // even a perfect match there comes out at most one lower.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const CPixel got = image.GetPixel2(x, y), want = clean.GetPixel2(x, y);
            const int d = brush::Distance(0, x - 40, y - 30);
            if (d < 4) {
                EXPECT_EQ(got.b, want.b) << x << "," << y;
                EXPECT_EQ(got.r, want.r) << x << "," << y;
            } else {
                EXPECT_NEAR(got.b, want.b, 1) << x << "," << y;
            }
            EXPECT_EQ(got.a, y * 4) << x << "," << y;
        }
    // Outside the area nothing moved.
    EXPECT_EQ(image.GetPixel2(area.right, 30).g, clean.GetPixel2(area.right, 30).g);
}

// Around the dot is random grey, so no other place matches it. The best candidate's cost, spread
// over the 16 by 16 area, exceeds kMaxCostPerPixel, and EraseSpot declines, leaving every pixel as
// it was. The fixed seed makes the noise the same on each run.
TEST(EraseSpots, SpotOnNoiseIsKept)
{
    std::mt19937 random(7);
    CQLImage image;
    shelltest::MakeImage(&image, 80, 60, [&](int x, int y) {
        const int dx = x - 40, dy = y - 30;
        const BYTE v = dx * dx + dy * dy <= 9 ? 0 : static_cast<BYTE>(random() & 255);
        return CPixel{v, v, v, 255};
    });
    CQLImage before;
    before.DuplicateFrom(&image);
    const BYTE brush[4] = {0, 8, 8, 255};
    const RECT area = clickedit::StrokeArea(SizeOf(image), POINT{40, 30}, brush);
    CQLImage patch;
    ASSERT_TRUE(clickedit::MakeBrushPatch(image, brush, area, POINT{40, 30}, &patch));
    const erasespots::Match m = erasespots::FindPatch(image, patch, area);
    ASSERT_TRUE(m.found);
    EXPECT_GT(m.cost / (16 * 16), erasespots::kMaxCostPerPixel);
    EXPECT_FALSE(erasespots::EraseSpot(&image, brush, area, POINT{40, 30}));
    EXPECT_TRUE(SamePixels(image, before));
}

// In a 20 by 20 image the area around (10, 10) is 2..18 both ways. Any other 16-wide placement
// either overlaps it or crosses the image edge, so there is no candidate, and EraseSpot reports
// failure without touching the image.
TEST(EraseSpots, CandidatesNeverOverlapTheSpotOrTheEdge)
{
    // Too small an image for any candidate to fit beside the area.
    CQLImage image;
    shelltest::MakeImage(&image, 20, 20, [](int x, int) { return CPixel{static_cast<BYTE>(x), 0, 0, 255}; });
    const BYTE brush[4] = {0, 8, 8, 255};
    const RECT area = clickedit::StrokeArea(SizeOf(image), POINT{10, 10}, brush);
    CQLImage patch;
    ASSERT_TRUE(clickedit::MakeBrushPatch(image, brush, area, POINT{10, 10}, &patch));
    EXPECT_FALSE(erasespots::FindPatch(image, patch, area).found);
    CQLImage before;
    before.DuplicateFrom(&image);
    EXPECT_FALSE(erasespots::EraseSpot(&image, brush, area, POINT{10, 10}));
    EXPECT_TRUE(SamePixels(image, before));
}

class EraseSpotsDlgTest : public adjusttest::AdjustDialogTest {
protected:
    // Runs the Erase Spot dialog modally from the test frame; each test acts inside it through the
    // base fixture's m_work hook. Any window that is not the Erase Spot dialog gets IDCANCEL.
    int Run(std::function<int(CEraseSpotsDlg*)> work)
    {
        m_work = [work](CWnd* dialog) {
            auto* dlg = dynamic_cast<CEraseSpotsDlg*>(dialog);
            return dlg ? work(dlg) : IDCANCEL;
        };
        return RunEraseSpotsDlg(m_frame);
    }
    // Sends the zoom view's button-down notice as a real click would, with the point in image
    // pixels.
    static void ClickAt(CEraseSpotsDlg* dlg, int x, int y)
    {
        POINT p{x, y};
        ZoomViewNotice notice{&dlg->m_view, &p};
        dlg->SendMessage(WM_ZOOMVIEW_NOTIFY, kZoomNoticeButtonDown, reinterpret_cast<LPARAM>(&notice));
    }
    void OpenStripes()
    {
        OpenPhoto(80, 60);
        StripesWithDot(&thePhotoDocument.m_image, true);
    }
};

// The caption is set at run time, replacing the template's. The first click restores the clean
// stripes at the dot, and Ctrl+Z and the Undo button each take back one stroke. OK then records a
// single Erase Spot step and keeps the alpha at 30 * 4.
TEST_F(EraseSpotsDlgTest, ClicksCtrlZAndOkRecordTheStep)
{
    OpenStripes();
    CQLImage clean;
    StripesWithDot(&clean, false);
    const int result = Run([&](CEraseSpotsDlg* dlg) {
        char caption[64] = {};
        dlg->GetWindowText(caption, sizeof caption);
        EXPECT_STREQ(caption, "Erase Spot");
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_CLICK_NEXT)->IsWindowVisible());
        ClickAt(dlg, 40, 30);
        EXPECT_EQ(dlg->m_work.GetPixel2(40, 30).r, clean.GetPixel2(40, 30).r);
        ClickAt(dlg, 200, 30);  // outside the image: nothing
        EXPECT_EQ(dlg->m_count, 1u);
        ClickAt(dlg, 10, 10);
        EXPECT_EQ(dlg->m_count, 2u);
        // Ctrl+Z through the dialog's message loop.
        dlg->m_view.PostMessage(WM_CHAR, 26, 0);
        EXPECT_TRUE(PumpUntil([&] { return dlg->m_count == 1; }, 5000));
        dlg->SendDlgItemMessage(IDC_CLICK_UNDO, BM_CLICK, 0, 0);
        EXPECT_EQ(dlg->m_count, 0u);
        // With both strokes undone, the dot's dark value of 10 is back.
        EXPECT_EQ(dlg->m_work.GetPixel2(40, 30).r, 10);
        ClickAt(dlg, 40, 30);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(40, 30).r, clean.GetPixel2(40, 30).r);
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(40, 30).a, 30 * 4);
    char names[256];
    EXPECT_STREQ(thePhotoDocument.m_history.GetActionText(sizeof names, names), "Open,Erase Spot,");
}

TEST_F(EraseSpotsDlgTest, CancelKeepsThePhoto)
{
    OpenStripes();
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    const int result = Run([&](CEraseSpotsDlg* dlg) {
        ClickAt(dlg, 40, 30);
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(SamePixels(thePhotoDocument.m_image, before));
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
}

// In wizard mode only Next is shown. Pressing it ends the modal loop with IDOK and sets
// m_nextPressed; the edit reaches the photo, yet the history still holds only the Open step.
TEST_F(EraseSpotsDlgTest, WizardModeShowsOnlyNextAndRecordsNoStep)
{
    OpenStripes();
    CEraseSpotsDlg dialog(m_frame);
    dialog.SetTexts("Digital Beauty", "Step 1 : Click the spots(blemishes) on skin to erase it");
    dialog.SetWizardButtons(TRUE, FALSE, TRUE, FALSE);
    m_work = [](CWnd* wnd) {
        auto* dlg = dynamic_cast<CEraseSpotsDlg*>(wnd);
        if (!dlg)
            return IDCANCEL;
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_CLICK_PREV)->IsWindowVisible());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_CLICK_FINISH)->IsWindowVisible());
        EXPECT_TRUE(dlg->GetDlgItem(IDC_CLICK_NEXT)->IsWindowVisible());
        ClickAt(dlg, 40, 30);
        dlg->SendDlgItemMessage(IDC_CLICK_NEXT, BM_CLICK, 0, 0);
        return qlafx::kModalRun;
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.m_nextPressed);
    CQLImage clean;
    StripesWithDot(&clean, false);
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(40, 30).r, clean.GetPixel2(40, 30).r);
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
}

// The size slider runs from 2 to 16 and starts at 8. TBM_SETPOS sends no notification of its own,
// so the test sends the NM_RELEASEDCAPTURE that the dialog acts on. The single slider sets size
// and blur together.
TEST_F(EraseSpotsDlgTest, SizeSliderSetsSizeAndBlur)
{
    OpenStripes();
    Run([](CEraseSpotsDlg* dlg) {
        EXPECT_EQ(dlg->SendDlgItemMessage(IDC_CLICK_SIZE, TBM_GETRANGEMAX, 0, 0), 16);
        EXPECT_EQ(dlg->SendDlgItemMessage(IDC_CLICK_SIZE, TBM_GETRANGEMIN, 0, 0), 2);
        EXPECT_EQ(dlg->SendDlgItemMessage(IDC_CLICK_SIZE, TBM_GETPOS, 0, 0), 8);
        dlg->SendDlgItemMessage(IDC_CLICK_SIZE, TBM_SETPOS, TRUE, 12);
        NMHDR nm{dlg->GetDlgItem(IDC_CLICK_SIZE)->m_hWnd, IDC_CLICK_SIZE, NM_RELEASEDCAPTURE};
        dlg->SendMessage(WM_NOTIFY, IDC_CLICK_SIZE, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(dlg->m_brush[brush::kSize], 12);
        EXPECT_EQ(dlg->m_brush[brush::kBlur], 12);
        return IDCANCEL;
    });
}

TEST_F(EraseSpotsDlgTest, SetBrushEditsTheBrushWithinSixteen)
{
    OpenStripes();
    struct Case {
        const char* size;
        int answer;
        BYTE expectedSize;
    };
    // 17 is beyond the erase brush's limit: the range message keeps Select Brush open.
    for (const Case& c : {Case{"12", IDOK, 12}, Case{"17", IDOK, 8}, Case{"5", IDCANCEL, 8}}) {
        BYTE size = 0, shape = 0;
        // One hook serves both dialogs. In the Erase Spot dialog it presses Set Brush, which opens
        // Select Brush modally; in Select Brush it types the size, picks shape 1 and answers. An
        // accepted brush changes size and shape, while a refused or cancelled one leaves them at 8
        // and 0.
        m_work = [&](CWnd* wnd) -> int {
            if (auto* brushDlg = dynamic_cast<CSelectBrushDlg*>(wnd)) {
                brushDlg->SetDlgItemText(IDC_BRUSH_SIZE_EDIT, c.size);
                brushDlg->SendDlgItemMessage(IDC_BRUSH_SHAPE, CB_SETCURSEL, 1, 0);
                brushDlg->SendMessage(WM_COMMAND, static_cast<WPARAM>(c.answer), 0);
                // If the window is still visible after the command, the value was refused;
                // cancelling closes it so the test can continue.
                if (::IsWindowVisible(brushDlg->m_hWnd))  // refused: still open
                    brushDlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                return qlafx::kModalRun;
            }
            auto* dlg = dynamic_cast<CEraseSpotsDlg*>(wnd);
            if (!dlg)
                return IDCANCEL;
            dlg->SendDlgItemMessage(IDC_CLICK_SET_BRUSH, BM_CLICK, 0, 0);
            size = dlg->m_brush[brush::kSize];
            shape = dlg->m_brush[brush::kShape];
            return IDCANCEL;
        };
        RunEraseSpotsDlg(m_frame);
        EXPECT_EQ(size, c.expectedSize) << c.size;
        EXPECT_EQ(shape, c.expectedSize == 12 ? 1 : 0) << c.size;
    }
}

// Needs a corpus photo. It makes two strokes on a real picture, then redraws the dialog and saves
// a grab of its widget under "erase-spots"; only a non-empty result is checked.
TEST_F(EraseSpotsDlgTest, Grab)
{
    if (!OpenCorpusPhoto("exif-samples/jpg/hdr/canon_hdr_NO.jpg"))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    std::string grab;
    Run([&](CEraseSpotsDlg* dlg) {
        const SIZE s = SizeOf(dlg->m_work);
        ClickAt(dlg, s.cx / 3, s.cy / 2);
        ClickAt(dlg, s.cx / 2, s.cy / 3);
        EXPECT_EQ(dlg->m_count, 2u);
        dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        qlafx::ProcessPendingEvents();
        grab = shelltest::SaveGrab(dlg->GetWidget()->grab().toImage(), "erase-spots");
        return IDCANCEL;
    });
    EXPECT_FALSE(grab.empty());
}

}  // namespace
