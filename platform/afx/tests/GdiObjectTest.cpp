// GDI objects: what GetObject reports, regions, stock objects, handle
// safety and the MFC wrappers.
#include "platform/afx/DC.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// GetObject fills the logical structure of the object's own kind, LOGPEN for a pen, LOGBRUSH for a
// brush and LOGFONT for a font, and returns the number of bytes it wrote.
TEST(GdiObject, GetObjectDescribesPensBrushesAndFonts)
{
    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    // The pen width is kept in the x of lopnWidth; y is not checked.
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);

    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(9, 8, 7));
    LOGBRUSH lb{};
    GetObject(hatch, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    // lbHatch is pointer-sized, so the hatch style is widened before comparing.
    EXPECT_EQ(lb.lbHatch, static_cast<std::uintptr_t>(HS_DIAGCROSS));
    EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));

    CFont font;
    // CreatePointFont takes tenths of a point: 90 is 9 points.
    ASSERT_TRUE(font.CreatePointFont(90, "Tahoma"));
    LOGFONT lf{};
    font.GetLogFont(&lf);
    // 9 points at 96 pixels per inch is 9 * 96 / 72 = 12 pixels; the minus sign asks for character
    // height rather than cell height, as in GDI.
    EXPECT_EQ(lf.lfHeight, -12) << "9 points at 96 dpi";
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    DeleteObject(pen);
    DeleteObject(hatch);
}

// One image per bit depth, 3 pixels wide and 2 high; with rows padded to 16 bits, 1 bpp gives 2
// bytes a row and 4 in all, 24 bpp gives 9 bytes padded to 10 and 20 in all, and 32 bpp gives 12
// and 24.
struct BitsCase {
    const char* name;
    UINT bpp;
    std::vector<BYTE> bits; // 3 x 2, rows padded to 16 bits
    friend std::ostream& operator<<(std::ostream& os, const BitsCase& c) { return os << c.name; }
};

class GdiBitmapBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(GdiBitmapBits, RoundTripInTheDeviceLayout)
{
    const BitsCase& c = GetParam();
    // The bits must already be in that padded layout, since they are taken as given.
    HBITMAP bm = CreateBitmap(3, 2, 1, c.bpp, c.bits.data());
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, c.bpp);
    // The reported row width times height must match the table, such as 10 * 2 = 20 bytes at 24
    // bpp.
    EXPECT_EQ(static_cast<std::size_t>(info.bmWidthBytes * info.bmHeight), c.bits.size());
    // Filled with 0xEE so any byte GetBitmapBits leaves unwritten shows up as a difference.
    std::vector<BYTE> back(c.bits.size(), 0xEE);
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(back.size()), back.data()), static_cast<LONG>(c.bits.size()));
    EXPECT_EQ(back, c.bits);
    DeleteObject(bm);
}

// The lambda names each case after BitsCase::name, which gtest adds to the test's name.
INSTANTIATE_TEST_SUITE_P(
    Depths, GdiBitmapBits,
    ::testing::Values(BitsCase{"Mono", 1, {0xA0, 0x00, 0x60, 0x00}},
                      BitsCase{"Rgb24", 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
                      BitsCase{"Rgb32", 32, {1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF,
                                             9, 8, 7, 0xFF, 6, 5, 4, 0xFF, 3, 2, 1, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Regions ------------------------------------------------------------------

struct CombineCase {
    // mode is the RGN_ operation, result the complexity CombineRgn must return and box the
    // bounding box of the result.
    const char* name;
    int mode;
    int result;
    RECT box;
    bool in[4]; // (5,5) only in a, (15,15) in both, (25,25) only in b, (5,25) in neither
    friend std::ostream& operator<<(std::ostream& os, const CombineCase& c) { return os << c.name; }
};

class GdiCombineRgn : public ::testing::TestWithParam<CombineCase> {};

TEST_P(GdiCombineRgn, CombinesTwoOverlappingRectangles)
{
    const CombineCase& c = GetParam();
    CRgn a, b, d;
    // a and b are 20 by 20 squares that share the square from (10,10) to (20,20).
    a.CreateRectRgn(0, 0, 20, 20);
    b.CreateRectRgn(10, 10, 30, 30);
    // An empty destination, which CombineRgn replaces with the result.
    d.CreateRectRgn(0, 0, 0, 0);
    // CombineRgn returns the result's complexity: SIMPLEREGION for a single rectangle,
    // COMPLEXREGION for anything else.
    EXPECT_EQ(d.CombineRgn(&a, &b, c.mode), c.result);
    RECT box{};
    d.GetRgnBox(&box);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    // One probe for each membership listed in the in field.
    const POINT probes[4] = {{5, 5}, {15, 15}, {25, 25}, {5, 25}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.PtInRegion(probes[i]) != 0, c.in[i]) << i;
}

// Only And and Copy leave one rectangle; Xor keeps the 0..30 box though the shared square is cut
// out, and Diff leaves an L shape inside a's box.
INSTANTIATE_TEST_SUITE_P(
    Modes, GdiCombineRgn,
    ::testing::Values(CombineCase{"And", RGN_AND, SIMPLEREGION, {10, 10, 20, 20}, {false, true, false, false}},
                      CombineCase{"Or", RGN_OR, COMPLEXREGION, {0, 0, 30, 30}, {true, true, true, false}},
                      CombineCase{"Xor", RGN_XOR, COMPLEXREGION, {0, 0, 30, 30}, {true, false, true, false}},
                      CombineCase{"Diff", RGN_DIFF, COMPLEXREGION, {0, 0, 20, 20}, {true, false, false, false}},
                      CombineCase{"Copy", RGN_COPY, SIMPLEREGION, {0, 0, 20, 20}, {true, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiRegion, ShapesOffsetAndEmptiness)
{
    CRgn ellipse;
    ellipse.CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(ellipse.PtInRegion(10, 5));
    // The corner of the bounding rectangle lies outside the ellipse.
    EXPECT_FALSE(ellipse.PtInRegion(0, 0));
    RECT box{};
    ellipse.GetRgnBox(&box);
    // Only the bounds are checked, since the ellipse's box may be smaller than the rectangle it
    // was made from.
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 20);
    // The ellipse is no rectangle, so OffsetRgn reports it complex; its centre (10,5) moves to
    // (110,55).
    EXPECT_EQ(ellipse.OffsetRgn(100, 50), COMPLEXREGION);
    EXPECT_TRUE(ellipse.PtInRegion(110, 55));

    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    CRgn poly;
    // The triangle's long side runs from (10,0) to (0,10), so points with x + y below 10 are
    // inside: (2,2) gives 4, (8,8) gives 16.
    poly.CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(poly.PtInRegion(2, 2));
    EXPECT_FALSE(poly.PtInRegion(8, 8));

    CRgn round;
    // With 10 by 10 corner ellipses the middle of the top edge stays in and the corner point is
    // cut off.
    round.CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_TRUE(round.PtInRegion(10, 0));
    EXPECT_FALSE(round.PtInRegion(0, 0));

    CRgn empty;
    // A zero width, left and right both 5, makes the region empty.
    empty.CreateRectRgn(5, 5, 5, 9);
    EXPECT_EQ(empty.GetRgnBox(&box), NULLREGION);
}

// --- Stock objects and handles -------------------------------------------------

TEST(GdiStock, StockObjectsAreFixedAndSurviveDeletion)
{
    // Expected colour of each grey stock brush.
    struct {
        int id;
        COLORREF color;
    } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {BLACK_BRUSH, 0},
                   {LTGRAY_BRUSH, RGB(192, 192, 192)}, {GRAY_BRUSH, RGB(128, 128, 128)},
                   {DKGRAY_BRUSH, RGB(64, 64, 64)}};
    for (const auto& b : brushes) {
        LOGBRUSH lb{};
        ASSERT_GT(GetObject(GetStockObject(b.id), sizeof lb, &lb), 0) << b.id;
        EXPECT_EQ(lb.lbColor, b.color) << b.id;
    }
    LOGBRUSH lb{};
    GetObject(GetStockObject(NULL_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, BS_NULL);
    // Both ids name the same stock object.
    EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
    // Deleting a stock object reports success, yet the object stays valid, as the next check
    // shows.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_PEN)), OBJ_PEN);
    for (int id : {DEFAULT_GUI_FONT, SYSTEM_FONT, ANSI_VAR_FONT})
        EXPECT_EQ(GetObjectType(GetStockObject(id)), OBJ_FONT) << id;
    // DefaultGuiFont hands out the stock handle itself.
    EXPECT_EQ(qlafx::DefaultGuiFont(), GetStockObject(DEFAULT_GUI_FONT));
}

// Drops alpha and packs red, green and blue for comparison with GetSysColor.
COLORREF RefOf(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// System colours are the application palette's roles, and follow it when it
// changes; their brushes carry the same colour.
TEST(GdiStock, SystemColoursComeFromTheApplicationPalette)
{
    // Restored at the end, so later tests see the palette they started with.
    const QPalette saved = QGuiApplication::palette();
    // COLOR_GRAYTEXT is the one index taken from the Disabled group.
    const struct {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    } cases[] = {{COLOR_BTNFACE, QPalette::Active, QPalette::Button},
                 {COLOR_WINDOW, QPalette::Active, QPalette::Base},
                 {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
                 {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
                 {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
                 {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
                 {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
                 {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
                 {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase}};
    // Changes two roles, so a GetSysColor that did not follow the palette would fail for the
    // second pass.
    QPalette odd = saved;
    odd.setColor(QPalette::Button, QColor(10, 120, 30));
    odd.setColor(QPalette::Highlight, QColor(200, 20, 90));
    for (const QPalette& pal : {saved, odd}) {
        QGuiApplication::setPalette(pal);
        for (const auto& c : cases) {
            EXPECT_EQ(GetSysColor(c.index), RefOf(pal.color(c.group, c.role))) << c.index;
            LOGBRUSH lb{};
            GetObject(GetSysColorBrush(c.index), sizeof lb, &lb);
            EXPECT_EQ(lb.lbColor, GetSysColor(c.index)) << c.index;
        }
    }
    QGuiApplication::setPalette(saved);
    // The two indices share one brush.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_3DFACE));
    // An index with no colour gives 0 and a null brush.
    EXPECT_EQ(GetSysColor(99), 0u);
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST(GdiHandle, StaleHandlesFailCleanly)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    EXPECT_TRUE(DeleteObject(brush));
    // The second delete fails instead of acting on the freed object.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    // Selecting a stale handle fails with null, as a failed SelectObject does.
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    DeleteDC(dc);
}

TEST(GdiWrapper, OwnsItsObjectAndFindsItFromTheHandle)
{
    HPEN handle = nullptr;
    {
        CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
        // The wrapper converts to its handle.
        handle = pen;
        EXPECT_EQ(CPen::FromHandle(handle), &pen);
        // The base class's lookup finds the same wrapper.
        EXPECT_EQ(CGdiObject::FromHandle(handle), &pen);
    }
    // GetObjectType returns 0 for a handle that names no object.
    EXPECT_EQ(GetObjectType(handle), 0u) << "deleted with the wrapper";

    HBRUSH raw = CreateSolidBrush(RGB(4, 5, 6));
    // A handle without a wrapper gets a temporary one, reused by later lookups.
    CBrush* temp = CBrush::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CBrush::FromHandle(raw), temp) << "one temporary wrapper per object";
    EXPECT_EQ(temp->m_hObject, raw);
    CBrush owner;
    owner.Attach(raw);
    // Once attached, the owning wrapper is found instead of the temporary one.
    EXPECT_EQ(CBrush::FromHandle(raw), &owner);
    // Detach hands the object back without deleting it, so it is deleted by hand below.
    EXPECT_EQ(owner.Detach(), raw);
    EXPECT_TRUE(DeleteObject(raw));

    // Deleting through the API leaves the wrapper empty, not dangling.
    CBrush brush(RGB(1, 1, 1));
    ::DeleteObject(brush.m_hObject);
    // The API delete clears the wrapper's handle.
    EXPECT_EQ(brush.m_hObject, nullptr);
}

TEST(GdiWrapper, CDCOwnsItsDCAndFromHandleFindsIt)
{
    HDC hdc = nullptr;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        hdc = dc;
        EXPECT_EQ(CDC::FromHandle(hdc), &dc);
        CBitmap bm;
        bm.CreateBitmap(4, 4, 1, 32, nullptr);
        // SelectObject returns the bitmap selected before; putting it back at the end takes bm out
        // of the DC before bm is destroyed.
        CBitmap* old = dc.SelectObject(&bm);
        ASSERT_NE(old, nullptr);
        dc.FillSolidRect(0, 0, 4, 4, RGB(9, 9, 9));
        // (3,3) is the last pixel of the filled 4 by 4 area.
        EXPECT_EQ(dc.GetPixel(3, 3), RGB(9, 9, 9));
        dc.SelectObject(old);
    }
    // The CDC destructor deleted the DC, so the handle no longer maps to any wrapper.
    EXPECT_EQ(CDC::FromHandle(hdc), nullptr);
}

TEST(GdiWrapper, CDCAttachedAgainLetsGoOfItsFirstDC)
{
    auto* dc = new CDC;
    ASSERT_TRUE(dc->CreateCompatibleDC(nullptr));
    HDC first = *dc;
    // A second DC for the same wrapper; the first is let go, not deleted.
    ASSERT_TRUE(dc->CreateCompatibleDC(nullptr));
    delete dc;
    // The first DC outlives the wrapper; its CDC must not be the freed one.
    CDC* wrapper = CDC::FromHandle(first);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetSafeHdc(), first);
    // The first DC now belongs to nobody and is deleted here.
    EXPECT_TRUE(DeleteDC(first));
}

} // namespace

namespace {

// Reads at most LF_FACESIZE characters, so a face name that fills the array without a terminator
// still gives a bounded string.
std::string Face(const LOGFONT& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)); }

// Restores the application font a test changed.
struct AppFontGuard {
    // Taken when the guard is made, at the start of the test.
    QFont saved = QGuiApplication::font();
    ~AppFontGuard() { QGuiApplication::setFont(saved); }
};

} // namespace

// The GUI font is the application's font: it follows it when it changes,
// and text drawn in the GUI font is drawn in that font.
TEST(GdiStock, GuiFontFollowsTheApplicationFont)
{
    AppFontGuard guard;
    const struct {
        const char* family;
        int pixels;
        bool bold;
    } fonts[] = {{"Liberation Serif", 17, false}, {"DejaVu Sans", 12, true}};
    for (const auto& f : fonts) {
        QFont app(QString::fromLatin1(f.family));
        app.setPixelSize(f.pixels);
        app.setBold(f.bold);
        QGuiApplication::setFont(app);

        LOGFONT gui{};
        ASSERT_GT(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), 0);
        EXPECT_EQ(Face(gui), f.family);
        // A pixel size becomes a negative height: 17 pixels give -17.
        EXPECT_EQ(gui.lfHeight, -f.pixels);
        // Bold is checked as any weight from FW_BOLD up rather than one exact value.
        EXPECT_EQ(gui.lfWeight >= FW_BOLD, f.bold);
        EXPECT_EQ(qlafx::DefaultGuiFont(), GetStockObject(DEFAULT_GUI_FONT)) << "still the one stock object";
        // FontOf gives the QFont that drawing with the handle uses.
        const QFont drawn = qlafx::FontOf(qlafx::DefaultGuiFont());
        EXPECT_EQ(drawn.families().value(0), QString::fromLatin1(f.family));
        EXPECT_EQ(drawn.pixelSize(), f.pixels);

    }
}
