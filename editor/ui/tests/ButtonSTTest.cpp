/*
 * Tests the skinned push button. The fixture builds a 4 x 6 skin picture of three solid two-row
 * bands, publishes it through g_skinButtonImage and subclasses a plain push button created in a
 * test parent window. Each test sets the button's state fields or sends it mouse messages, then
 * paints it with Paint and reads pixels of the window surface. The checks cover the band drawn for
 * each state, the frame colours of a flat button, the fill used without a skin, and hover tracking
 * through mouse capture.
 */
#include "SkinTestSupport.h"

#include "editor/ui/AppSettings.h"
#include "editor/ui/ButtonST.h"

using skintest::Bgr;
using skintest::BgrAt;
using skintest::BgrOf;

namespace {

// Pure colours, one per band: rows 0-1, 2-3 and 4-5 of the skin, top to bottom.
constexpr Bgr kBand0{0, 0, 255};    // disabled
constexpr Bgr kBand1{0, 255, 0};    // hovered
constexpr Bgr kBand2{255, 0, 0};    // normal

// A skin picture of three 2-row bands and a push button skinned by it.
class ButtonST : public skintest::SkinTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_skin.Create(4, 6), 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) {
                const Bgr c = y < 2 ? kBand0 : (y < 4 ? kBand1 : kBand2);
                // The bytes go in blue, green, red, alpha order, matching the Bgr fields.
                m_skin.PutPixel(x, y, CPixel{static_cast<BYTE>(c.b), static_cast<BYTE>(c.g),
                                             static_cast<BYTE>(c.r), 255});
            }
        g_skinButtonImage = &m_skin;
        ASSERT_TRUE(m_parent.CreateParent());
        qlafx::RegisterDialogClasses();
        // The button is 60 x 24, so the tests read client pixels from 0..59 and 0..23.
        HWND hwnd = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 24,
                                   m_parent.m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        ASSERT_TRUE(m_button.SubclassWindow(hwnd));
    }
    void TearDown() override
    {
        m_button.DestroyWindow();
        m_parent.DestroyWindow();
        skintest::SkinTest::TearDown();
    }
    QImage Paint()
    {
        // Invalidating first makes the grabbed surface show a fresh paint with the current state
        // fields.
        m_button.Invalidate();
        return skintest::SurfaceOf(m_button.m_hWnd);
    }

    CQLImage m_skin;
    skintest::CParentWnd m_parent;
    CButtonST m_button;
};

TEST_F(ButtonST, SubclassingMakesItOwnerDrawn)
{
    EXPECT_EQ(m_button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(ButtonST, TheFaceIsTheSkinBandOfTheState)
{
    const struct {
        const char* name;
        bool enabled;
        int hover;
        Bgr face;
    } cases[] = {
        {"normal", true, 0, kBand2},
        {"hovered", true, 1, kBand1},
        {"disabled", false, 0, kBand0},
        {"disabled and hovered", false, 1, kBand0},
    };
    for (const auto& c : cases) {
        m_button.EnableWindow(c.enabled);
        m_button.m_hover = c.hover;
        const QImage surface = Paint();
        // The point (30,12) is the centre of the face, and (2,12) lies just inside the frame.
        EXPECT_EQ(BgrAt(surface, 30, 12), c.face) << c.name;
        EXPECT_EQ(BgrAt(surface, 2, 12), c.face) << c.name << ", inside the frame";
    }
}

TEST_F(ButtonST, BordersOfAFlatButton)
{
    const Bgr light = BgrOf(::GetSysColor(COLOR_BTNHIGHLIGHT)), shadow = BgrOf(::GetSysColor(COLOR_BTNSHADOW));
    const struct {
        const char* name;
        int hover;
        int border;
        Bgr top, bottom;
    } cases[] = {
        {"idle", 0, 1, {220, 180, 180}, {220, 180, 180}},
        {"hovered", 1, 1, light, shadow},
        {"hovered without the border flag", 1, 0, {220, 180, 180}, {220, 180, 180}},
    };
    for (const auto& c : cases) {
        m_button.m_hover = c.hover;
        m_button.m_border = c.border;
        const QImage surface = Paint();
        // The top and left edges take the light colour; the bottom and right edges take the
        // shadow.
        EXPECT_EQ(BgrAt(surface, 30, 0), c.top) << c.name;
        EXPECT_EQ(BgrAt(surface, 0, 12), c.top) << c.name;
        EXPECT_EQ(BgrAt(surface, 30, 23), c.bottom) << c.name;
        EXPECT_EQ(BgrAt(surface, 59, 12), c.bottom) << c.name;
    }
}

// The corners the frame's lines leave out show the face colour, so an idle
// button is not ringed with black dots.
TEST_F(ButtonST, TheCornersOfAFlatButtonAreNotBlack)
{
    const QImage surface = Paint();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{59, 0}, std::pair{0, 23}, std::pair{59, 23}})
        EXPECT_EQ(BgrAt(surface, x, y), BgrOf(::GetSysColor(COLOR_BTNFACE))) << x << "," << y;
}

TEST_F(ButtonST, WithoutSkinTheBackgroundColourFills)
{
    // Passing TRUE drops the skin as well, so the face falls back to the button face colour.
    m_button.ResetNormalBkColor(TRUE);
    EXPECT_EQ(m_button.m_skin, nullptr);
    EXPECT_EQ(BgrAt(Paint(), 30, 12), BgrOf(::GetSysColor(COLOR_BTNFACE)));
}

TEST_F(ButtonST, HoverFollowsTheMouseOnlyOnFlatButtons)
{
    // The first move inside sets hover and captures the mouse, so the later move outside still
    // reaches the button.
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_button.m_hover, 1);
    EXPECT_EQ(CWnd::GetCapture(), &m_button);
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_button.m_hover, 1) << "still inside";
    // The point (100,5) lies right of the 60-pixel width, so hover is cleared and the capture
    // released.
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(m_button.m_hover, 0);
    EXPECT_NE(CWnd::GetCapture(), &m_button);

    m_button.SetFlatStyle(FALSE);
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_button.m_hover, 0) << "a button that is not flat never hovers";
}

}  // namespace
