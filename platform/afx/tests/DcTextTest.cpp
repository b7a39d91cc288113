// Text: placement by DrawText's flags, prefixes, ellipses, metrics, fonts
// and drawing on worker threads.
#include "platform/afx/tests/GdiTestSupport.h"

#include <ostream>

#include <QFontInfo>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using gditest::SurfaceTest;

using gditest::kWhite;
using gditest::kBlack;
using gditest::kRed;

// Each test gets a 200 by 100 surface with m_font selected and a transparent background. Measuring
// and drawing therefore use the same font in every test.
class DcText : public SurfaceTest {
protected:
    void SetUp() override
    {
        Reset(200, 100);
        // A negative height asks for a 16-pixel character height rather than a cell height;
        // MetricsFollowTheLogicalHeight checks this through tmInternalLeading.
        m_font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        SelectObject(m_hdc, m_font);
        // In transparent mode only glyph pixels change, which is what lets each test read the
        // drawn text from the ink on a white surface.
        SetBkMode(m_hdc, TRANSPARENT);
    }
    void TearDown() override
    {
        // The stock font is selected first so m_font is no longer selected in m_hdc when it is
        // deleted.
        SelectObject(m_hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(m_font);
        SurfaceTest::TearDown();
    }
    // Repaints the whole surface white so a following Ink() sees only the next drawing.
    void Clear() { m_surface.fill(Qt::white); }
    SIZE Extent(const char* s)
    {
        SIZE sz{};
        // The length comes from strlen, so s must be a non-null, null-terminated string.
        GetTextExtentPoint32(m_hdc, s, static_cast<int>(std::strlen(s)), &sz);
        return sz;
    }
    // Takes rc by value, so any rectangle DrawText writes back never reaches the caller. The -1
    // length lets DrawText find the end of s, and the surface is cleared first so the returned ink
    // belongs to this call alone.
    QRect DrawInk(const char* s, RECT rc, UINT flags)
    {
        Clear();
        DrawText(m_hdc, s, -1, &rc, flags);
        return Ink();
    }

    HFONT m_font = nullptr;
};

// One named combination of placement flags. operator<< prints the name so a failing parameter
// shows up readably in test output.
struct Placement {
    const char* name;
    UINT flags;
    friend std::ostream& operator<<(std::ostream& os, const Placement& c) { return os << c.name; }
};

class DcTextPlacement : public DcText, public ::testing::WithParamInterface<Placement> {};

// The ink's offset inside the text cell is the same wherever the cell goes,
// so each placement is checked against the top-left one.
TEST_P(DcTextPlacement, PutsTheTextCellWhereTheFlagsSay)
{
    // The drawing rectangle is 160 by 80 and starts at (20,10), so both axes leave room to move
    // the text cell.
    const RECT rc{20, 10, 180, 90};
    const char* text = "Hxg";
    // The top-left drawing is the reference. The assertion stops the test if nothing is inked,
    // because the translated comparison below would then prove nothing.
    const QRect ref = DrawInk(text, rc, DT_SINGLELINE | DT_LEFT | DT_TOP);
    ASSERT_FALSE(ref.isEmpty());
    const SIZE ext = Extent(text);
    const UINT flags = GetParam().flags;
    // The expected cell origin is worked out from the extent. For a 30-pixel-wide, 18-pixel-high
    // cell, Center gives x = 20 + (160 - 30) / 2 = 85 and VCenter gives y = 10 + (80 - 18) / 2 =
    // 41, so the reference ink moves by (65, 31).
    int x = rc.left;
    if (flags & DT_CENTER)
        x = rc.left + (rc.right - rc.left - ext.cx) / 2;
    else if (flags & DT_RIGHT)
        x = rc.right - ext.cx;
    int y = rc.top;
    if (flags & DT_VCENTER)
        y = rc.top + (rc.bottom - rc.top - ext.cy) / 2;
    else if (flags & DT_BOTTOM)
        y = rc.bottom - ext.cy;
    // DT_SINGLELINE is part of both draws, so the placement flags are the only difference from the
    // reference.
    const QRect ink = DrawInk(text, rc, DT_SINGLELINE | flags);
    EXPECT_EQ(ink, ref.translated(x - rc.left, y - rc.top));
    // The placed ink must also stay inside the rectangle it was laid out in.
    EXPECT_TRUE(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top).contains(ink));
}

// The name generator turns each parameter's name into the test's suffix, for example
// Flags/DcTextPlacement.PutsTheTextCellWhereTheFlagsSay/RightBottom.
INSTANTIATE_TEST_SUITE_P(Flags, DcTextPlacement,
                         ::testing::Values(Placement{"Center", DT_CENTER}, Placement{"Right", DT_RIGHT},
                                           Placement{"VCenter", DT_VCENTER}, Placement{"Bottom", DT_BOTTOM},
                                           Placement{"CenterVCenter", DT_CENTER | DT_VCENTER},
                                           Placement{"RightBottom", DT_RIGHT | DT_BOTTOM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DcText, CalcRectMeasuresWithoutDrawing)
{
    // The rectangle starts with zero height. DT_CALCRECT must keep left and top, set right and
    // bottom from the extent, and return the height without putting any pixel on the surface.
    RECT rc{5, 7, 300, 7};
    const int h = DrawText(m_hdc, "Hello", -1, &rc, DT_SINGLELINE | DT_CALCRECT);
    const SIZE ext = Extent("Hello");
    EXPECT_EQ(h, ext.cy);
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.top, 7);
    EXPECT_EQ(rc.right, 5 + ext.cx);
    EXPECT_EQ(rc.bottom, 7 + ext.cy);
    EXPECT_TRUE(Ink().isEmpty());
}

TEST_F(DcText, WordBreakWrapsAtBlanksAndCalcRectCountsLines)
{
    // A width two pixels wider than "alpha beta" fits two words per line, so the four-word string
    // must wrap into exactly two lines.
    const SIZE word = Extent("alpha beta");
    RECT rc{0, 0, word.cx + 2, 0};
    const int h = DrawText(m_hdc, "alpha beta alpha beta", -1, &rc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 2 * word.cy);
    // The measured rectangle may shrink to the widest line but must not grow past the width it was
    // given.
    EXPECT_LE(rc.right, word.cx + 2);
    // Drawn: two lines, the second starting at the left again.
    RECT draw{0, 0, word.cx + 2, 100};
    Clear();
    DrawText(m_hdc, "alpha beta alpha beta", -1, &draw, DT_WORDBREAK);
    const QRect ink = Ink();
    // The ink ends in the second line: below the first line's height and above where a third line
    // would start.
    EXPECT_LT(ink.bottom(), 2 * word.cy);
    EXPECT_GE(ink.bottom(), word.cy);
    EXPECT_LE(ink.right(), word.cx + 2);
}

TEST_F(DcText, LinesBreakAtNewlinesWithoutWordBreak)
{
    // A width of 10 is narrower than every line. Without DT_WORDBREAK nothing wraps, so right
    // grows to the widest line, "three". Both "\n" and "\r\n" end a line, giving three line
    // heights.
    RECT rc{0, 0, 10, 0};
    EXPECT_EQ(DrawText(m_hdc, "one\ntwo\r\nthree", -1, &rc, DT_CALCRECT), 3 * Extent("x").cy);
    EXPECT_EQ(rc.right, Extent("three").cx);
}

TEST_F(DcText, PrefixUnderlinesTheNextCharacter)
{
    const RECT rc{10, 10, 190, 60};
    // DT_NOPREFIX draws "Ab" with no underline, giving the image the prefixed drawing is compared
    // against.
    DrawInk("Ab", rc, DT_SINGLELINE | DT_NOPREFIX);
    const QImage plain = m_surface.copy();
    DrawInk("&Ab", rc, DT_SINGLELINE);
    const SIZE a = Extent("A");
    TEXTMETRIC tm{};
    GetTextMetrics(m_hdc, &tm);
    // Every pixel that differs between the two drawings is gathered into one region.
    QRegion diff;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != m_surface.pixel(x, y))
                diff += QRect(x, y, 1, 1);
    // Only one row changes: the underline below the A, in the text colour.
    EXPECT_EQ(diff, QRegion(10, 10 + tm.tmAscent + 1, a.cx, 1));
    // The middle of the underline is checked as well.
    EXPECT_EQ(gditest::PixelOf(m_surface, 10 + a.cx / 2, 10 + tm.tmAscent + 1), kBlack);
}

TEST_F(DcText, DoubleAmpersandIsALiteralAmpersand)
{
    const RECT rc{10, 10, 190, 60};
    // With DT_NOPREFIX the single ampersand is drawn literally. Without it, "&&" must give the
    // same image pixel for pixel.
    DrawInk("A&B", rc, DT_SINGLELINE | DT_NOPREFIX);
    const QImage literal = m_surface.copy();
    DrawInk("A&&B", rc, DT_SINGLELINE);
    EXPECT_EQ(m_surface, literal);
}

TEST_F(DcText, EndEllipsisFitsTheRectangle)
{
    const char* text = "A rather long caption that cannot fit";
    const RECT rc{10, 10, 80, 40};
    // DT_NOCLIP lets any overflow show, so the ellipsis itself must keep the text inside. Its
    // right edge must also fall within the width of "..." plus 10 pixels of the rectangle's edge,
    // so the text is not cut far too short.
    const QRect cut = DrawInk(text, rc, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    EXPECT_LT(cut.right(), rc.right);
    EXPECT_GT(cut.right(), rc.right - Extent("...").cx - 10);
    // The same text without the ellipsis runs past the rectangle, which shows the string really is
    // too long.
    const QRect full = DrawInk(text, rc, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(full.right(), rc.right);
    // Clipped to the rectangle when DT_NOCLIP is missing.
    EXPECT_LT(DrawInk(text, rc, DT_SINGLELINE).right(), rc.right);
}

TEST_F(DcText, PathEllipsisKeepsTheFileName)
{
    const char* path = "/home/someone/pictures/holiday/beach/img_0001.jpg";
    const SIZE name = Extent("/img_0001.jpg");
    // The width fits the file name plus "/home...", so directories from the middle of the path
    // have to go.
    const RECT rc{0, 10, name.cx + Extent("/home...").cx, 40};
    const QRect ink = DrawInk(path, rc, DT_SINGLELINE | DT_NOCLIP | DT_PATH_ELLIPSIS);
    EXPECT_LT(ink.right(), rc.right);
    // The tail is drawn as is, ending where the plain file name would.
    const QRect tail = DrawInk("/img_0001.jpg", RECT{0, 10, rc.right, 40}, DT_SINGLELINE | DT_RIGHT);
    // Both drawings are right-aligned in rectangles with the same right edge, so their ink right
    // edges can be compared directly.
    const QRect shown = DrawInk(path, rc, DT_SINGLELINE | DT_NOCLIP | DT_PATH_ELLIPSIS | DT_RIGHT);
    EXPECT_EQ(shown.right(), tail.right());
}

TEST_F(DcText, OpaqueTextOutFillsTheTextCell)
{
    // Background and text are both red, so the opaque cell and the glyphs cannot be told apart. A
    // red count equal to cx * cy means exactly the cell was painted and nothing else.
    SetBkMode(m_hdc, OPAQUE);
    SetBkColor(m_hdc, kRed);
    SetTextColor(m_hdc, kRed);
    TextOut(m_hdc, 7, 9, "Wide", 4);
    const SIZE ext = Extent("Wide");
    EXPECT_TRUE(gditest::SameArea(InkRegion(), QRegion(7, 9, ext.cx, ext.cy)));
    EXPECT_EQ(gditest::CountColor(m_surface, kRed), ext.cx * ext.cy);
}

TEST_F(DcText, ExtTextOutOpaqueAndClipped)
{
    SetBkColor(m_hdc, kRed);
    const RECT rc{5, 5, 25, 15};
    // The text starts at (0,0) but is clipped to rc. ETO_OPAQUE fills rc with red even though
    // SetUp chose TRANSPARENT, so the ink must be exactly rc's 20 by 10 pixels.
    ExtTextOut(m_hdc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rc, "MMMMMMMM", 8, nullptr);
    EXPECT_EQ(Ink(), QRect(5, 5, 20, 10));
    EXPECT_GT(gditest::CountColor(m_surface, kBlack), 0) << "the text shows inside";
}

TEST_F(DcText, MetricsFollowTheLogicalHeight)
{
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(m_hdc, &tm));
    // The cell height is ascent plus descent, and GetTextExtentPoint32 reports that same height.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16) << "-16 asks for a 16-pixel character height";
    EXPECT_EQ(Extent("x").cy, tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);

    // A positive height is the cell height.
    HFONT cell = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(m_hdc, cell);
    GetTextMetrics(m_hdc, &tm);
    // A positive height is matched to within one pixel.
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // m_font is selected back before cell is deleted, so the deleted font is never left selected
    // in m_hdc.
    SelectObject(m_hdc, m_font);
    DeleteObject(cell);
}

// Pairs a requested face name with the family QFontInfo is expected to resolve it to.
struct FaceCase {
    const char* face;
    const char* family;
    friend std::ostream& operator<<(std::ostream& os, const FaceCase& c) { return os << c.face; }
};

// The fixture has no surface, because these tests only create fonts and read them back.
class DcFontFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(DcFontFace, MapsToAnInstalledFreeFont)
{
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, GetParam().face);
    HFONT font = CreateFontIndirect(&lf);
    // QFontInfo reports the family the font actually resolved to, not the family that was asked
    // for.
    EXPECT_EQ(QFontInfo(qlafx::FontOf(font)).family(), QString::fromLatin1(GetParam().family));
    LOGFONT back{};
    // GetObject must fill a whole LOGFONT and return its size in bytes. It reports the requested
    // face name rather than the substitute family.
    EXPECT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_STREQ(back.lfFaceName, GetParam().face) << "the asked-for face is kept";
    DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Faces, DcFontFace,
                         ::testing::Values(FaceCase{"Arial", "Liberation Sans"}, FaceCase{"Tahoma", "Liberation Sans"},
                                           FaceCase{"MS Shell Dlg", "Liberation Sans"},
                                           FaceCase{"Times New Roman", "Liberation Serif"},
                                           FaceCase{"Courier New", "Liberation Mono"},
                                           FaceCase{"Verdana", "DejaVu Sans"}),
                         [](const auto& info) {
                             // Test names allow no spaces, so they are removed; "Times New Roman"
                             // becomes TimesNewRoman.
                             std::string n = info.param.face;
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return n;
                         });

// Text into a memory DC on a worker thread, as the image workers do.
QImage DrawCaption()
{
    // Every DC, bitmap and font is created and deleted inside the call, so concurrent callers
    // share none of them beyond stock objects.
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = qlafx::CreateDisplayDC();
    HBITMAP bm = CreateCompatibleBitmap(screen, 120, 30);
    // The display DC is only needed to choose the bitmap's format and is deleted right away.
    DeleteDC(screen);
    // The bitmap is selected before any drawing, so the fill and the text land in it.
    SelectObject(dc, bm);
    RECT rc{0, 0, 120, 30};
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT font = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, "Worker text", -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // Read back through a surface DC.
    QImage out(120, 30, QImage::Format_RGB32);
    // A surface DC wraps out, and the blit copies the memory bitmap into it. The surface DC is
    // released before out is returned.
    HDC sdc = qlafx::CreateSurfaceDC(&out, nullptr);
    BitBlt(sdc, 0, 0, 120, 30, dc, 0, 0, SRCCOPY);
    qlafx::ReleaseSurfaceDC(sdc);
    // dc is deleted first, so bm and font are no longer selected anywhere when they are deleted.
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(font);
    return out;
}

TEST(DcTextThread, WorkerThreadDrawsTheSameTextAsTheGuiThread)
{
    const QImage here = DrawCaption();
    QImage there;
    // The lambda captures there by reference. join() must finish before there is read.
    std::thread worker([&] { there = DrawCaption(); });
    worker.join();
    // Checking for ink keeps two blank images from passing as equal.
    EXPECT_FALSE(gditest::InkBox(there, kWhite).isEmpty());
    EXPECT_EQ(there, here);
}

TEST(DcTextThread, ManyThreadsAtOnce)
{
    const QImage expected = DrawCaption();
    // The vector is sized before any thread starts and never resized. Each thread writes only its
    // own element, so no two threads touch the same QImage.
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r] {
            // Five draws per thread make the four threads overlap for longer. Only the last result
            // is kept.
            for (int i = 0; i < 5; ++i)
                r = DrawCaption();
        });
    for (auto& t : threads)
        t.join();
    // Every thread's final image must match the one drawn on the test thread.
    for (const QImage& r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
