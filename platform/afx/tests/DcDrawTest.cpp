// Lines, shapes, fills, raster operations, clipping and DC state on a
// window surface, checked pixel by pixel.
#include "platform/afx/tests/GdiTestSupport.h"

#include <ostream>

#include <QRegion>

namespace {

using gditest::SurfaceTest;

using gditest::kWhite;
using gditest::kBlack;
using gditest::kRed;
using gditest::kBlue;

class DcDraw : public SurfaceTest {
protected:
    // A background that is not flat, so that restoring it proves something.
    void Gradient()
    {
        // The gradient is written straight into the surface. On 64 x 48, red reaches 252 and green
        // 235, so no channel wraps.
        for (int y = 0; y < m_surface.height(); ++y)
            for (int x = 0; x < m_surface.width(); ++x)
                m_surface.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    }
    // The previous object is dropped, so each test selects stock objects back itself before
    // deleting its own.
    void Select(HGDIOBJ obj) { SelectObject(m_hdc, obj); }
};

// --- Raster operations that undo themselves -------------------------------

struct UndoCase {
    const char* name;
    int rop;
    int style;
    int width;
    int bkMode;
    friend std::ostream& operator<<(std::ostream& os, const UndoCase& c) { return os << c.name; }
};

class DcDrawTwice : public DcDraw, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(DcDrawTwice, RestoresTheSurfaceExactly)
{
    const UndoCase& c = GetParam();
    // XOR, NOT-XOR and NOT are each their own inverse, so drawing the same lines twice returns
    // every pixel to its value before. The first-pass check keeps a draw-nothing result from
    // passing.
    Gradient();
    const QImage before = m_surface.copy();
    HPEN pen = CreatePen(c.style, c.width, RGB(200, 100, 50));
    Select(pen);
    SetROP2(m_hdc, c.rop);
    SetBkMode(m_hdc, c.bkMode);
    const POINT poly[] = {{3, 40}, {20, 5}, {60, 30}, {10, 44}};
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(m_hdc, 2, 2, nullptr);
        LineTo(m_hdc, 61, 45);
        Polyline(m_hdc, poly, 4);
        if (pass == 0) {
            EXPECT_NE(m_surface, before) << "the first pass must change something";
        }
    }
    EXPECT_EQ(m_surface, before);
    Select(GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

INSTANTIATE_TEST_SUITE_P(Rops, DcDrawTwice,
                         ::testing::Values(UndoCase{"XorSolid", R2_XORPEN, PS_SOLID, 1, OPAQUE},
                                           UndoCase{"NotXorSolid", R2_NOTXORPEN, PS_SOLID, 1, OPAQUE},
                                           UndoCase{"NotSolid", R2_NOT, PS_SOLID, 1, OPAQUE},
                                           UndoCase{"XorDotTransparent", R2_XORPEN, PS_DOT, 1, TRANSPARENT},
                                           UndoCase{"XorDashOpaque", R2_XORPEN, PS_DASH, 1, OPAQUE},
                                           UndoCase{"XorWide", R2_XORPEN, PS_SOLID, 3, OPAQUE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DcDraw, NopDrawsNothing)
{
    Gradient();
    const QImage before = m_surface.copy();
    // R2_NOP leaves the destination untouched for the pen and for a shape's fill.
    SetROP2(m_hdc, R2_NOP);
    MoveToEx(m_hdc, 0, 0, nullptr);
    LineTo(m_hdc, 40, 40);
    Rectangle(m_hdc, 5, 5, 30, 30);
    Ellipse(m_hdc, 5, 5, 30, 30);
    EXPECT_EQ(m_surface, before);
}

TEST_F(DcDraw, FocusRectTwiceRestoresAndDrawsEveryOtherPixel)
{
    Gradient();
    const QImage before = m_surface.copy();
    const RECT rc{4, 6, 30, 20};
    // DrawFocusRect inverts every other pixel of the one-pixel frame. So each changed pixel must
    // be the RGB complement of the pixel before and lie on an edge: x 4 or 29, y 6 or 19.
    DrawFocusRect(m_hdc, &rc);
    int changed = 0;
    for (int y = 0; y < m_surface.height(); ++y)
        for (int x = 0; x < m_surface.width(); ++x)
            if (m_surface.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_EQ(m_surface.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
                EXPECT_TRUE(x == 4 || x == 29 || y == 6 || y == 19) << x << "," << y;
            }
    // Half of the 26 x 14 frame's 76 pixels.
    EXPECT_EQ(changed, 38);
    // A second call inverts the same pixels back.
    DrawFocusRect(m_hdc, &rc);
    EXPECT_EQ(m_surface, before);
}

// --- Pixel coverage ---------------------------------------------------------

TEST_F(DcDraw, FillRectExcludesRightAndBottom)
{
    HBRUSH brush = CreateSolidBrush(kRed);
    // FillRect covers x 2 to 5 and y 3 to 6, a 4 x 4 block.
    const RECT rc{2, 3, 6, 7};
    FillRect(m_hdc, &rc, brush);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(2, 3, 4, 4)));
    EXPECT_EQ(Px(2, 3), kRed);
    DeleteObject(brush);
}

struct LineCase {
    const char* name;
    POINT from, to;
    // The expected set includes the start and excludes the end, and the Empty case draws nothing.
    // The current position must end at the endpoint either way.
    std::vector<POINT> pixels; // exactly these
    friend std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }
};

class DcLine : public DcDraw, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DcLine, CoversFromStartUpToButNotIncludingTheEnd)
{
    const LineCase& c = GetParam();
    MoveToEx(m_hdc, c.from.x, c.from.y, nullptr);
    LineTo(m_hdc, c.to.x, c.to.y);
    QRegion expected;
    for (const POINT& p : c.pixels)
        expected += QRect(p.x, p.y, 1, 1);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), expected));
    POINT pos{};
    GetCurrentPositionEx(m_hdc, &pos);
    EXPECT_EQ(pos.x, c.to.x);
    EXPECT_EQ(pos.y, c.to.y);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DcLine,
    ::testing::Values(LineCase{"Right", {1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
                      LineCase{"Left", {5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
                      LineCase{"Down", {3, 2}, {3, 5}, {{3, 2}, {3, 3}, {3, 4}}},
                      LineCase{"Diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      LineCase{"Empty", {7, 7}, {7, 7}, {}},
                      LineCase{"Shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DcDraw, RectangleFramesWithPenAndFillsInside)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    Select(pen);
    Select(brush);
    // With a one-pixel pen, the 6 x 6 box from (2, 3) to (8, 9), exclusive, is framed in red on
    // all four edges and filled in blue inside.
    Rectangle(m_hdc, 2, 3, 8, 9);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(2, 3, 6, 6)));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Px(2 + i, 3), kRed);
        EXPECT_EQ(Px(2 + i, 8), kRed);
        EXPECT_EQ(Px(2, 3 + i), kRed);
        EXPECT_EQ(Px(7, 3 + i), kRed);
    }
    EXPECT_EQ(Px(3, 4), kBlue);
    EXPECT_EQ(Px(6, 7), kBlue);
    Select(GetStockObject(BLACK_PEN));
    Select(GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(DcDraw, RectangleWithoutPenIsOnePixelSmaller)
{
    HBRUSH brush = CreateSolidBrush(kBlue);
    Select(GetStockObject(NULL_PEN));
    Select(brush);
    // With no pen, only the brush draws, and it covers x 2 to 6 and y 3 to 7.
    Rectangle(m_hdc, 2, 3, 8, 9);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(2, 3, 5, 5)));
    Select(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST_F(DcDraw, RectangleWithNullBrushLeavesInside)
{
    Select(GetStockObject(NULL_BRUSH));
    // With the null brush, only the default black pen ring of the 6 x 6 box is drawn, and the 4 x
    // 4 inside stays white.
    Rectangle(m_hdc, 2, 3, 8, 9);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(2, 3, 6, 6) - QRegion(3, 4, 4, 4)));
}

TEST_F(DcDraw, EllipseStaysInsideItsRectangle)
{
    HBRUSH brush = CreateSolidBrush(kBlue);
    Select(brush);
    Ellipse(m_hdc, 4, 6, 24, 20);
    // The ink fills the 20 x 14 bounding rectangle exactly, touching all four sides.
    EXPECT_EQ(Ink(), QRect(4, 6, 20, 14));
    EXPECT_EQ(Px(14, 13), kBlue);                         // centre: brush
    EXPECT_EQ(Px(4, 6), kWhite);                          // corner: outside
    EXPECT_EQ(Px(4, 13), kBlack);                         // leftmost: pen
    Select(GetStockObject(NULL_PEN));
    // Reset gives a clean 64 x 48 white surface. The brush and the null pen are selected after it.
    Reset(64, 48);
    Select(brush);
    Select(GetStockObject(NULL_PEN));
    Ellipse(m_hdc, 4, 6, 24, 20);
    // Without a pen the shape loses its right and bottom pixel.
    const QRect ink = Ink();
    EXPECT_TRUE(QRect(4, 6, 19, 13).contains(ink));
    EXPECT_EQ(ink.left(), 4);
    EXPECT_EQ(ink.right(), 22);
    Select(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST_F(DcDraw, FrameRectDrawsTheOnePixelRing)
{
    HBRUSH brush = CreateSolidBrush(kRed);
    const RECT rc{1, 2, 9, 7};
    // FrameRect draws the one-pixel ring of the 8 x 5 rectangle and leaves the 6 x 3 inside
    // untouched.
    FrameRect(m_hdc, &rc, brush);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(1, 2, 8, 5) - QRegion(2, 3, 6, 3)));
    DeleteObject(brush);
}

TEST_F(DcDraw, Draw3dRectSplitsCornersLikeWindows)
{
    CDC* dc = CDC::FromHandle(m_hdc);
    // Draw3dRect at (2, 2), 5 x 4, covers x 2 to 6 and y 2 to 5. The top edge and the left edge
    // take the first colour, and the right column and the bottom row take the second.
    dc->Draw3dRect(2, 2, 5, 4, kRed, kBlue);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(2, 2, 5, 4) - QRegion(3, 3, 3, 2)));
    EXPECT_EQ(Px(2, 2), kRed);
    EXPECT_EQ(Px(5, 2), kRed);  // top row up to right - 2
    EXPECT_EQ(Px(6, 2), kBlue); // top-right corner belongs to the right side
    EXPECT_EQ(Px(2, 4), kRed);
    EXPECT_EQ(Px(2, 5), kBlue); // bottom-left corner belongs to the bottom
    EXPECT_EQ(Px(6, 5), kBlue);
    // FillSolidRect leaves the background colour set.
    EXPECT_EQ(GetBkColor(m_hdc), kBlue);
}

TEST_F(DcDraw, DrawEdgeUsesSystemColoursAndAdjusts)
{
    RECT rc{0, 0, 10, 8};
    // EDGE_SUNKEN draws an outer ring (shadow top-left, highlight bottom-right) and an inner ring
    // (dark shadow, light). BF_MIDDLE fills the face. BF_ADJUST shrinks rc by two pixels per side:
    // 10 x 8 becomes {2, 2, 8, 6}.
    DrawEdge(m_hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(Px(0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Px(9, 7), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Px(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Px(8, 6), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Px(4, 4), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(rc.left, 2);
    EXPECT_EQ(rc.top, 2);
    EXPECT_EQ(rc.right, 8);
    EXPECT_EQ(rc.bottom, 6);
}

TEST_F(DcDraw, PolygonFillsAndOutlines)
{
    HBRUSH brush = CreateSolidBrush(kBlue);
    Select(brush);
    const POINT tri[] = {{2, 2}, {20, 2}, {2, 20}};
    Polygon(m_hdc, tri, 3);
    EXPECT_EQ(Px(2, 2), kBlack);
    EXPECT_EQ(Px(10, 2), kBlack);
    EXPECT_EQ(Px(5, 5), kBlue);
    // (18, 18) lies beyond the hypotenuse from (20, 2) to (2, 20), so it stays white.
    EXPECT_EQ(Px(18, 18), kWhite);
    Select(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// --- Pens and brushes ----------------------------------------------------------

TEST_F(DcDraw, DottedPenFillsGapsOnlyWhenOpaque)
{
    HPEN pen = CreatePen(PS_DOT, 1, kRed);
    Select(pen);
    SetBkColor(m_hdc, kBlue);
    MoveToEx(m_hdc, 0, 1, nullptr);
    LineTo(m_hdc, 12, 1);
    SetBkMode(m_hdc, TRANSPARENT);
    MoveToEx(m_hdc, 0, 3, nullptr);
    LineTo(m_hdc, 12, 3);
    for (int x = 0; x < 12; ++x) {
        // The dot pattern alternates 3 pixels on and 3 off. OPAQUE fills the gaps with the
        // background colour (blue), and TRANSPARENT leaves them white.
        const bool on = (x / 3) % 2 == 0;
        EXPECT_EQ(Px(x, 1), on ? kRed : kBlue) << x;
        EXPECT_EQ(Px(x, 3), on ? kRed : kWhite) << x;
    }
    Select(GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(DcDraw, HatchBrushShowsLinesOverBackground)
{
    HBRUSH brush = CreateHatchBrush(HS_CROSS, kRed);
    SetBkColor(m_hdc, kBlue);
    const RECT rc{0, 0, 16, 16};
    FillRect(m_hdc, &rc, brush);
    const int red = gditest::CountColor(m_surface, kRed);
    const int blue = gditest::CountColor(m_surface, kBlue);
    // Every pixel is either the hatch colour or the background, so the two counts make all 256 of
    // the 16 x 16 rectangle.
    EXPECT_EQ(red + blue, 256);
    EXPECT_EQ(red, 4 * 15); // per 8 x 8 cell: one row and one column
    DeleteObject(brush);
}

TEST_F(DcDraw, PatternBrushIsAlignedToTheDevice)
{
    const DWORD checker[4] = {0x00FF0000, 0x000000FF, 0x000000FF, 0x00FF0000}; // red blue / blue red
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, checker);
    HBRUSH brush = CreatePatternBrush(bm);
    DeleteObject(bm); // the brush keeps its own copy
    const RECT rc{3, 3, 9, 9};
    FillRect(m_hdc, &rc, brush);
    // The pattern is aligned to device pixel (0, 0), not to the rectangle. At (3, 3), x + y is 6,
    // so it is red.
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 9; ++x)
            EXPECT_EQ(Px(x, y), ((x + y) % 2 == 0) ? kRed : kBlue) << x << "," << y;
    DeleteObject(brush);
}

TEST_F(DcDraw, DeletingASelectedPenWaitsUntilItIsDeselected)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    Select(pen);
    // Deleting a selected pen succeeds and invalidates the handle at once, while the DC keeps
    // drawing with the pen until it is deselected.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u) << "the handle is gone";
    MoveToEx(m_hdc, 0, 0, nullptr);
    LineTo(m_hdc, 5, 0);
    EXPECT_EQ(Px(2, 0), kRed) << "but the DC still draws with it";
    Select(GetStockObject(BLACK_PEN));
    // After deselection, the handle is already gone, so a second delete fails.
    EXPECT_FALSE(DeleteObject(pen));
}

// --- State ------------------------------------------------------------------------

TEST_F(DcDraw, SetAndGetPixelThroughTheOrigin)
{
    SetViewportOrgEx(m_hdc, 10, 5, nullptr);
    // With viewport origin (10, 5), logical (1, 2) lands on device (11, 7). A device point off the
    // surface reads CLR_INVALID.
    EXPECT_EQ(SetPixel(m_hdc, 1, 2, kRed), kRed);
    EXPECT_EQ(Px(11, 7), kRed);
    EXPECT_EQ(GetPixel(m_hdc, 1, 2), kRed);
    EXPECT_EQ(GetPixel(m_hdc, -20, 0), CLR_INVALID);
    SetWindowOrgEx(m_hdc, 1, 2, nullptr);
    // Device is logical minus window origin plus viewport origin: (2, 4) maps to (2 - 1 + 10, 4 -
    // 2 + 5) = (11, 7). By the same rule, logical (0, 0) maps to (9, 3).
    EXPECT_EQ(GetPixel(m_hdc, 2, 4), kRed);
    POINT p{0, 0};
    LPtoDP(m_hdc, &p, 1);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 3);
}

TEST_F(DcDraw, ClipRectanglesStopDrawing)
{
    IntersectClipRect(m_hdc, 10, 10, 30, 30);
    ExcludeClipRect(m_hdc, 15, 15, 20, 20);
    RECT box{};
    // The intersect followed by the exclude leaves a rectangle with a hole, so the clip is
    // COMPLEXREGION with box 10 to 30.
    EXPECT_EQ(GetClipBox(m_hdc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 30);
    HBRUSH brush = CreateSolidBrush(kRed);
    const RECT all{0, 0, 64, 48};
    FillRect(m_hdc, &all, brush);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(10, 10, 20, 20) - QRegion(15, 15, 5, 5)));
    SelectClipRgn(m_hdc, nullptr);
    EXPECT_EQ(GetClipBox(m_hdc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 64);
    DeleteObject(brush);
}

TEST_F(DcDraw, ClipRegionIsInDeviceCoordinates)
{
    HRGN rgn = CreateEllipticRgn(0, 0, 20, 20);
    SelectClipRgn(m_hdc, rgn);
    // After DeleteObject, the region passed in no longer exists, and the DC still clips to the
    // ellipse.
    DeleteObject(rgn); // the DC keeps a copy
    SetViewportOrgEx(m_hdc, 100, 100, nullptr);
    SetBkColor(m_hdc, kRed);
    const RECT all{-100, -100, 0, 0};
    // The fill rectangle is in logical units and maps to device (0, 0)-(100, 100), but the clip
    // stays on the device ellipse inside (0, 0)-(20, 20). So the centre turns red, while the
    // corner and (25, 10) stay white.
    ExtTextOut(m_hdc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    EXPECT_EQ(Px(10, 10), kRed);
    EXPECT_EQ(Px(0, 0), kWhite);
    EXPECT_EQ(Px(25, 10), kWhite);
}

TEST_F(DcDraw, PaintRegionLimitsEveryDrawing)
{
    qlafx::SetSurfaceDCClip(m_hdc, QRegion(0, 0, 8, 8));
    // The clip rectangle intersects with the surface clip, leaving (4, 4) to (8, 8).
    IntersectClipRect(m_hdc, 4, 4, 64, 48);
    HBRUSH brush = CreateSolidBrush(kRed);
    const RECT all{0, 0, 64, 48};
    FillRect(m_hdc, &all, brush);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(4, 4, 4, 4)));
    SelectClipRgn(m_hdc, nullptr); // the paint region stays
    FillRect(m_hdc, &all, brush);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(0, 0, 8, 8)));
    DeleteObject(brush);
}

TEST_F(DcDraw, RestoreDCBringsBackObjectsColoursClipAndOrigin)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    const int level = SaveDC(m_hdc);
    EXPECT_EQ(level, 1);
    Select(pen);
    // The pen is deleted while selected, so it lives on only as long as the DC state holds it.
    DeleteObject(pen); // held by the DC state only
    SetTextColor(m_hdc, kBlue);
    SetROP2(m_hdc, R2_XORPEN);
    SetViewportOrgEx(m_hdc, 5, 5, nullptr);
    IntersectClipRect(m_hdc, 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(m_hdc), 2);
    SetTextColor(m_hdc, kRed);
    // RestoreDC(-1) pops the latest save, bringing back the blue text colour from level 1.
    EXPECT_TRUE(RestoreDC(m_hdc, -1));
    EXPECT_EQ(GetTextColor(m_hdc), kBlue);
    // Restoring to level 1 returns the state before the first save: black text, R2_COPYPEN, the
    // stock pen, origin 0 and no clip. The line landing at device x 9 proves that both the origin
    // and the clip were reset.
    EXPECT_TRUE(RestoreDC(m_hdc, level));
    EXPECT_EQ(GetTextColor(m_hdc), kBlack);
    EXPECT_EQ(GetROP2(m_hdc), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(m_hdc, OBJ_PEN), GetStockObject(BLACK_PEN));
    MoveToEx(m_hdc, 0, 0, nullptr);
    LineTo(m_hdc, 10, 0);
    EXPECT_EQ(Px(9, 0), kBlack);
    // Restoring to level 1 empties the saved stack, so a second restore to level 1 fails.
    EXPECT_FALSE(RestoreDC(m_hdc, 1)) << "nothing saved any more";
}

TEST_F(DcDraw, SelectObjectReturnsThePreviousObject)
{
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_EQ(SelectObject(m_hdc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(m_hdc, GetStockObject(WHITE_BRUSH)), brush);
    CDC* dc = CDC::FromHandle(m_hdc);
    ASSERT_NE(dc, nullptr);
    // The same HDC yields the same CDC wrapper on each lookup.
    EXPECT_EQ(CDC::FromHandle(m_hdc), dc);
    CPen pen(PS_SOLID, 1, kRed);
    CPen* old = dc->SelectObject(&pen);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc->SelectObject(old), &pen) << "the permanent wrapper comes back";
    DeleteObject(brush);
}

TEST_F(DcDraw, InvertRectAndPatBlt)
{
    const RECT rc{0, 0, 4, 4};
    // InvertRect turns the white 4 x 4 block black.
    InvertRect(m_hdc, &rc);
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(0, 0, 4, 4)));
    EXPECT_EQ(Px(0, 0), kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    Select(brush);
    // PATCOPY 3 x 2 at (10, 10) covers x 10 to 12, so x 13 stays white.
    PatBlt(m_hdc, 10, 10, 3, 2, PATCOPY);
    EXPECT_EQ(Px(12, 11), kRed);
    EXPECT_EQ(Px(13, 11), kWhite);
    // DSTINVERT turns the red pixels into the complement, (0, 255, 255).
    PatBlt(m_hdc, 10, 10, 3, 2, DSTINVERT);
    EXPECT_EQ(Px(12, 11), RGB(0, 255, 255));
    PatBlt(m_hdc, 20, 20, 1, 1, BLACKNESS);
    EXPECT_EQ(Px(20, 20), kBlack);
    Select(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(DcDevice, ScreenCapsAreFixed)
{
    HDC dc = qlafx::CreateDisplayDC();
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB);
    // The first delete succeeds. The handle is then stale, so the second delete returns false.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc)) << "a stale handle fails cleanly";
}

} // namespace
