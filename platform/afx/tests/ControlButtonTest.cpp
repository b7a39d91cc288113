/*
 * Exercises the emulated Win32 button control through messages and synthesised Qt mouse and key
 * events, then checks what its parent sees. The fixture's parent records each WM_CTLCOLOR ask,
 * each WM_DRAWITEM and each notification. The tests read these records after SurfaceAfterPaint
 * renders a control, or after a click or key. Parameterised suites cover the colour ask for each
 * button kind and the click cycle of each check box kind. Small CButton subclasses cover a handler
 * that skips the default, a parent that restyles during WM_CTLCOLOR, and reflected DrawItem. The
 * last tests compare rendered pixels for style-drawn states and for a bitmap beside a caption.
 */
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

using ctltest::ControlTest;
using ctltest::PixelOf;

namespace {

// One row of the colour suite: a display name, the button style, the CTLCOLOR kind the parent must
// be asked with, and a pixel where only background shows.
struct CtlColorCase {
    const char* name;
    DWORD style;
    UINT kind;
    int probeX, probeY;  // a background pixel of the control
};

class ButtonCtlColor : public ControlTest, public ::testing::WithParamInterface<CtlColorCase> {};

TEST_P(ButtonCtlColor, AsksParentWithKindAndPaintsItsBrush)
{
    const CtlColorCase& c = GetParam();
    HWND button = ctltest::MakeControl(m_parent, "Button", "Text", c.style, 7, {10, 10, 130, 50});
    ASSERT_NE(button, nullptr);
    const QImage img = ctltest::SurfaceAfterPaint(button);
    ASSERT_FALSE(img.isNull());
    bool asked = false;
    // The parent may be asked for several controls and kinds, so any recorded call that matches
    // both this button and the expected kind passes.
    for (const auto& call : m_parent.m_ctlColors)
        asked |= call.control == button && call.kind == c.kind;
    EXPECT_TRUE(asked) << c.name;
    // The probe must show the parent's brush colour. Push buttons fill their face from it at 0,0.
    // For the check, radio and group box rows the probe sits away from the indicator and caption,
    // for example 118,3 near the right edge of the 120-pixel-wide control.
    EXPECT_EQ(PixelOf(img, c.probeX, c.probeY), m_parent.m_brushColor) << c.name;
}

// Push and default push buttons ask with CTLCOLOR_BTN, while check, three-state, radio and group
// box buttons ask with CTLCOLOR_STATIC. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Kinds, ButtonCtlColor,
                         ::testing::Values(CtlColorCase{"push", BS_PUSHBUTTON, CTLCOLOR_BTN, 0, 0},
                                           CtlColorCase{"defpush", BS_DEFPUSHBUTTON, CTLCOLOR_BTN, 0, 0},
                                           CtlColorCase{"check", BS_AUTOCHECKBOX, CTLCOLOR_STATIC, 118, 3},
                                           CtlColorCase{"3state", BS_3STATE, CTLCOLOR_STATIC, 118, 3},
                                           CtlColorCase{"radio", BS_AUTORADIOBUTTON, CTLCOLOR_STATIC, 118, 3},
                                           CtlColorCase{"groupbox", BS_GROUPBOX, CTLCOLOR_STATIC, 60, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

using OwnerDraw = ControlTest;

TEST_F(OwnerDraw, ItemStateFollowsPressFocusAndEnable)
{
    HWND button = ctltest::MakeControl(m_parent, "Button", "", BS_OWNERDRAW | WS_TABSTOP, 9);
    ctltest::SurfaceAfterPaint(button);
    ASSERT_FALSE(m_parent.m_drawItems.empty());
    // The latest record comes from the first paint. It must be a full draw with none of the
    // selected, focus or disabled bits set, and its rectangle must run from the origin to 100 by
    // 30.
    const DRAWITEMSTRUCT first = m_parent.m_drawItems.back();
    EXPECT_EQ(first.CtlType, ODT_BUTTON);
    EXPECT_EQ(first.CtlID, 9u);
    EXPECT_EQ(first.hwndItem, button);
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.itemState & (ODS_SELECTED | ODS_FOCUS | ODS_DISABLED), 0u);
    EXPECT_EQ(first.rcItem.right, 100);
    EXPECT_EQ(first.rcItem.bottom, 30);

    // Each state change must redraw at once through WM_DRAWITEM, without a paint. Setting the
    // pushed state gives an ODA_SELECT record carrying ODS_SELECTED, and clearing it drops the
    // bit.
    SendMessage(button, BM_SETSTATE, TRUE, 0);
    ASSERT_FALSE(m_parent.m_drawItems.empty());
    EXPECT_EQ(m_parent.m_drawItems.back().itemAction, ODA_SELECT);
    EXPECT_TRUE(m_parent.m_drawItems.back().itemState & ODS_SELECTED);
    SendMessage(button, BM_SETSTATE, FALSE, 0);
    EXPECT_FALSE(m_parent.m_drawItems.back().itemState & ODS_SELECTED);

    // Focus arrives and leaves through direct messages. Each gives a record whose ODS_FOCUS bit
    // follows it, and the gain is tagged ODA_FOCUS.
    SendMessage(button, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(m_parent.m_drawItems.back().itemAction, ODA_FOCUS);
    EXPECT_TRUE(m_parent.m_drawItems.back().itemState & ODS_FOCUS);
    SendMessage(button, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(m_parent.m_drawItems.back().itemState & ODS_FOCUS);

    // The disabled bit is read after a fresh paint, so the record checked is one produced with the
    // window already disabled.
    EnableWindow(button, FALSE);
    ctltest::SurfaceAfterPaint(button);
    EXPECT_TRUE(m_parent.m_drawItems.back().itemState & ODS_DISABLED);
}

TEST_F(OwnerDraw, MousePressDrawsSelectedAndReleaseClicks)
{
    HWND button = ctltest::MakeControl(m_parent, "Button", "", BS_OWNERDRAW, 9);
    ctltest::SurfaceAfterPaint(button);
    QWidget* w = qlafx::WidgetOf(button);
    // A press at 5,5 must draw the button selected without notifying. BN_CLICKED comes only with
    // the release inside the control, which also clears ODS_SELECTED.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_TRUE(m_parent.m_drawItems.back().itemState & ODS_SELECTED);
    EXPECT_EQ(m_parent.Count(9, BN_CLICKED), 0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    EXPECT_FALSE(m_parent.m_drawItems.back().itemState & ODS_SELECTED);
    EXPECT_EQ(m_parent.Count(9, BN_CLICKED), 1);
}

// A skinned dialog turns push buttons owner-drawn while answering
// WM_CTLCOLORBTN; that same paint must already go to WM_DRAWITEM.
class CRestyler : public ctltest::CRecorder {
protected:
    // Before the recorder answers, switches the asking button to BS_OWNERDRAW with the redraw flag
    // FALSE, so the style change itself asks for no redraw. Forwarding afterwards still records
    // the call and returns the parent's brush.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        if (nCtlColor == CTLCOLOR_BTN)
            pWnd->SendMessage(BM_SETSTYLE, BS_OWNERDRAW, FALSE);
        return CRecorder::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRestyler, ctltest::CRecorder)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(ButtonRestyle, ParentMakingButtonOwnerDrawnInCtlColorGetsDrawItem)
{
    // This test has no fixture, so it creates and destroys its own parent.
    CRestyler parent;
    ASSERT_TRUE(parent.CreateParent());
    HWND button = ctltest::MakeControl(parent, "Button", "OK", BS_PUSHBUTTON, 1);
    ctltest::SurfaceAfterPaint(button);
    // The type bits now read BS_OWNERDRAW, and the first WM_DRAWITEM ever recorded belongs to this
    // button. So the same paint that asked for the colour already drew the button owner-drawn.
    EXPECT_EQ(GetWindowLong(button, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_OWNERDRAW));
    ASSERT_FALSE(parent.m_drawItems.empty());
    EXPECT_EQ(parent.m_drawItems.front().hwndItem, button);
    parent.DestroyWindow();
}

// A subclass that takes WM_LBUTTONDOWN without the default.
class CSwallowButton : public CButton {
public:
    // Set per test before subclassing. When false the base handler never runs, so the button
    // itself never sees the press.
    bool m_callDefault = false;
    // Counts presses that reached this handler, whether or not the default then ran.
    int m_downs = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point)
    {
        ++m_downs;
        if (m_callDefault)
            CButton::OnLButtonDown(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSwallowButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class ButtonSubclass : public ControlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ButtonSubclass, LeftButtonDownWithoutDefaultSwallowsTheClick)
{
    const bool callDefault = GetParam();
    HWND button = ctltest::MakeControl(m_parent, "Button", "Go", BS_PUSHBUTTON, 5);
    CSwallowButton sub;
    sub.m_callDefault = callDefault;
    // Attaches sub to the child with ID 5, the button just created, so its message map receives
    // the button's mouse messages.
    ASSERT_TRUE(sub.SubclassDlgItem(5, &m_parent));
    ctltest::MouseClick(button, QPoint(10, 10));
    EXPECT_EQ(sub.m_downs, 1);
    // The handler runs once either way, but BN_CLICKED follows only when the default press
    // handling ran. With that handling skipped, the release alone does not click.
    EXPECT_EQ(m_parent.Count(5, BN_CLICKED), callDefault ? 1 : 0);
    // Detaches before sub leaves scope, returning the button to its previous window procedure.
    sub.UnsubclassWindow();
}

// Runs the test once with the default called and once without.
INSTANTIATE_TEST_SUITE_P(Default, ButtonSubclass, ::testing::Bool());

class CReflectedButton : public CButton {
public:
    // Item actions in the order DrawItem received them.
    std::vector<UINT> m_actions;
    // Fills the whole item rectangle red, using a brush made and deleted on each call, so a pixel
    // check can tell this drawing apart.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        m_actions.push_back(dis->itemAction);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(dis->hDC, &dis->rcItem, red);
        DeleteObject(red);
    }
};

TEST(ButtonReflection, DrawItemOfTheControlPaintsItsSurface)
{
    // A plain CWnd parent does no drawing of its own, so WM_DRAWITEM must reach the button's
    // DrawItem by reflection.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr));
    CReflectedButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 5, 65, 35), &parent, 3));
    const QImage img = ctltest::SurfaceAfterPaint(button.m_hWnd);
    ASSERT_FALSE(button.m_actions.empty());
    EXPECT_EQ(button.m_actions.front(), ODA_DRAWENTIRE);
    // 30,15 lies inside the 60 by 30 client area, so the control's own surface must show the red
    // fill.
    EXPECT_EQ(PixelOf(img, 30, 15), RGB(255, 0, 0));
    button.DestroyWindow();
    parent.DestroyWindow();
}

using RadioGroup = ControlTest;

TEST_F(RadioGroup, AutoRadioUnchecksOnlyItsOwnGroup)
{
    // r1 and r4 carry WS_GROUP, which splits the five buttons into the groups r1 to r3 and r4 to
    // r5. Each group starts with one checked button.
    HWND r1 = ctltest::MakeControl(m_parent, "Button", "1", BS_AUTORADIOBUTTON | WS_GROUP, 11, {0, 0, 50, 20});
    HWND r2 = ctltest::MakeControl(m_parent, "Button", "2", BS_AUTORADIOBUTTON, 12, {0, 20, 50, 40});
    HWND r3 = ctltest::MakeControl(m_parent, "Button", "3", BS_AUTORADIOBUTTON, 13, {0, 40, 50, 60});
    HWND r4 = ctltest::MakeControl(m_parent, "Button", "4", BS_AUTORADIOBUTTON | WS_GROUP, 14, {0, 60, 50, 80});
    HWND r5 = ctltest::MakeControl(m_parent, "Button", "5", BS_AUTORADIOBUTTON, 15, {0, 80, 50, 100});
    SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(r4, BM_SETCHECK, BST_CHECKED, 0);

    // Clicking r2 must uncheck r1 and leave r4, in the other group, checked.
    ctltest::MouseClick(r2, QPoint(5, 5));
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r4, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(r5, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(m_parent.Count(12, BN_CLICKED), 1);

    // BM_CLICK on r5 acts like a click: it moves the check from r4 to r5 without touching r2 in
    // the first group.
    SendMessage(r5, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(r4, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r5, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(RadioGroup, PlainRadioButtonDoesNotCheckItself)
{
    // BS_RADIOBUTTON leaves checking to the parent, so a click notifies but the state stays
    // unchecked.
    HWND r = ctltest::MakeControl(m_parent, "Button", "r", BS_RADIOBUTTON | WS_GROUP, 21);
    SendMessage(r, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(r, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(m_parent.Count(21, BN_CLICKED), 1);
}

// A check box kind and the BM_GETCHECK value expected after each of three clicks.
struct ToggleCase {
    const char* name;
    DWORD style;
    UINT after[3];
};

class CheckToggle : public ControlTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(CheckToggle, ClicksStepTheCheckStateAndNotify)
{
    const ToggleCase& c = GetParam();
    HWND box = ctltest::MakeControl(m_parent, "Button", "box", c.style, 31);
    // The check state is read after every click, so the array traces the cycle step by step.
    for (int i = 0; i < 3; ++i) {
        ctltest::MouseClick(box, QPoint(3, 3));
        EXPECT_EQ(static_cast<UINT>(SendMessage(box, BM_GETCHECK, 0, 0)), c.after[i]) << c.name << " click " << i;
    }
    EXPECT_EQ(m_parent.Count(31, BN_CLICKED), 3);
}

// The manual kinds stay at 0 for every click, and BS_AUTOCHECKBOX toggles 1, 0, 1. BS_AUTO3STATE
// cycles from unchecked to checked (1), then indeterminate (2), then back to 0. Every kind
// notifies on each click, three times in all.
INSTANTIATE_TEST_SUITE_P(Kinds, CheckToggle,
                         ::testing::Values(ToggleCase{"checkbox", BS_CHECKBOX, {0, 0, 0}},
                                           ToggleCase{"autocheckbox", BS_AUTOCHECKBOX, {1, 0, 1}},
                                           ToggleCase{"threestate", BS_3STATE, {0, 0, 0}},
                                           ToggleCase{"autothreestate", BS_AUTO3STATE, {1, 2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

using ButtonKeys = ControlTest;

TEST_F(ButtonKeys, SpaceClicksOnRelease)
{
    HWND button = ctltest::MakeControl(m_parent, "Button", "Go", BS_PUSHBUTTON | WS_TABSTOP, 41);
    QWidget* w = qlafx::WidgetOf(button);
    // Pressing space only pushes the button, shown by BST_PUSHED, and sends nothing. The release
    // clears the pushed state and sends the single BN_CLICKED.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &press);
    EXPECT_TRUE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(m_parent.Count(41, BN_CLICKED), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &release);
    EXPECT_FALSE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(m_parent.Count(41, BN_CLICKED), 1);
}

TEST_F(ButtonKeys, SetCheckOnPushButtonIsIgnored)
{
    HWND button = ctltest::MakeControl(m_parent, "Button", "Go", BS_PUSHBUTTON, 42);
    CButton wrap;
    // Attach wraps the existing handle without creating a window, and Detach at the end releases
    // it so the wrapper's destruction leaves the button alone.
    wrap.Attach(button);
    // A push button has no check state, so the set is dropped and the style type stays
    // BS_PUSHBUTTON.
    wrap.SetCheck(BST_CHECKED);
    EXPECT_EQ(wrap.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(wrap.GetButtonStyle() & BS_TYPEMASK, BS_PUSHBUTTON);
    // Changing the type to default push must also show in WM_GETDLGCODE, which dialogs read to
    // find their default button.
    wrap.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_EQ(wrap.GetButtonStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    wrap.Detach();
}

}  // namespace

namespace {

// Push faces, check and radio indicators come from the application's style:
// each state looks different, and an empty indicator shows the palette's
// base colour as Qt's own check boxes do.
TEST_F(ControlTest, StandardButtonsShowTheirStatesThroughTheStyle)
{
    // Each row names a button kind, the message sent with wParam TRUE to change its state, and the
    // rectangle where the change must show. The push area 3,3,114,24 is the 120 by 30 control
    // inset 3 pixels on every side. The area 0,8,13,13 is a 13-pixel square whose top, 8, is (30 −
    // 13) / 2 rounded down.
    const struct {
        const char* name;
        DWORD style;
        UINT message;  // the state change
        QRect area;    // where it shows
    } cases[] = {{"push pressed", BS_PUSHBUTTON, BM_SETSTATE, QRect(3, 3, 114, 24)},
                 {"check checked", BS_AUTOCHECKBOX, BM_SETCHECK, QRect(0, 8, 13, 13)},
                 {"radio checked", BS_AUTORADIOBUTTON, BM_SETCHECK, QRect(0, 8, 13, 13)}};
    for (const auto& c : cases) {
        HWND button = ctltest::MakeControl(m_parent, "Button", "", c.style, 9, {0, 0, 120, 30});
        // Only the area is compared, so a change elsewhere in the control cannot make the before
        // and after images differ.
        const QImage before = ctltest::SurfaceAfterPaint(button).copy(c.area);
        SendMessage(button, c.message, TRUE, 0);
        const QImage after = ctltest::SurfaceAfterPaint(button).copy(c.area);
        EXPECT_NE(before, after) << c.name;
        // For the indicators, 6,6 is the middle of the unchecked square, which must show
        // COLOR_WINDOW.
        if (c.style != BS_PUSHBUTTON) {
            EXPECT_EQ(ctltest::PixelOf(before, 6, 6), GetSysColor(COLOR_WINDOW)) << c.name << ": the empty indicator";
        }
        // The button is destroyed on each turn so the next row can reuse ID 9.
        DestroyWindow(button);
    }
}

}  // namespace

namespace {

constexpr COLORREF kPictureColour = RGB(20, 160, 40);

// Returns a w by h screen-compatible bitmap filled with kPictureColour, so Scan can find its
// pixels by exact match. The caller owns the bitmap and deletes it.
HBITMAP SolidBitmap(int w, int h)
{
    HDC screen = ::GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(kPictureColour);
    FillRect(mem, &all, brush);
    // The old object is selected back before DeleteDC so the bitmap is not left selected in a
    // deleted DC.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(brush);
    return bmp;
}

// Columns holding the picture's colour and the caption's (the parent's
// text colour, anti-aliased) in the control's surface.
struct Found {
    // INT_MAX and -1 mean nothing was found, so a right edge of 0 or more shows that the colour
    // occurs.
    int pictureLeft = INT_MAX, pictureRight = -1, pictureTop = INT_MAX;
    int textLeft = INT_MAX, textRight = -1;
};

// Walks every pixel. An exact match of kPictureColour widens the picture's columns and its topmost
// row. A pixel high in red and blue but low in green counts as caption. kPictureColour has red 20,
// so it can never also pass the caption test.
Found Scan(const QImage& img)
{
    Found f;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (RGB(qRed(p), qGreen(p), qBlue(p)) == kPictureColour) {
                f.pictureLeft = std::min(f.pictureLeft, x);
                f.pictureRight = std::max(f.pictureRight, x);
                f.pictureTop = std::min(f.pictureTop, y);
            } else if (qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) > 180) {
                f.textLeft = std::min(f.textLeft, x);
                f.textRight = std::max(f.textRight, x);
            }
        }
    return f;
}

// A push button with a picture set by BM_SETIMAGE and a caption shows both,
// picture first, the pair centred; BS_BITMAP keeps the picture alone; a
// picture taller than the face stays inside the bevel.
TEST_F(ControlTest, PushButtonShowsItsPictureBesideTheCaption)
{
    const struct {
        const char* name;
        DWORD style;
        const char* caption;
        int pictureHeight;
        bool picture, text;
        const char* place;  // where the block sits: "centre", "left"
    } cases[] = {
        {"picture and caption", BS_PUSHBUTTON, "Delete", 16, true, true, "centre"},
        {"default button", BS_DEFPUSHBUTTON, "Delete", 16, true, true, "centre"},
        {"left aligned", BS_PUSHBUTTON | BS_LEFT, "Delete", 16, true, true, "left"},
        {"picture only by style", BS_PUSHBUTTON | BS_BITMAP, "Delete", 16, true, false, "centre"},
        {"no caption", BS_PUSHBUTTON, "", 16, true, false, "centre"},
        {"tall picture", BS_PUSHBUTTON, "Delete", 40, true, true, "centre"},
    };
    for (const auto& c : cases) {
        HWND button = ctltest::MakeControl(m_parent, "Button", c.caption, c.style, 11, {0, 0, 148, 30});
        ASSERT_NE(button, nullptr) << c.name;
        HBITMAP bmp = SolidBitmap(16, c.pictureHeight);
        // The picture is set after creation. BM_SETIMAGE does not take ownership, so the bitmap is
        // deleted below, after the button is gone.
        SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
        const Found f = Scan(ctltest::SurfaceAfterPaint(button));
        EXPECT_EQ(f.pictureRight >= 0, c.picture) << c.name;
        EXPECT_EQ(f.textRight >= 0, c.text) << c.name;
        if (c.picture && c.text) {
            // The picture must sit left of the caption, with at least 2 columns between them.
            EXPECT_LT(f.pictureRight, f.textLeft) << c.name << ": the picture comes first";
            EXPECT_GE(f.textLeft - f.pictureRight, 2) << c.name;
        }
        // The block runs from the picture's left edge to the caption's right edge, or to the
        // picture's own right edge when no caption shows.
        const int blockRight = c.text ? f.textRight : f.pictureRight;
        if (std::string(c.place) == "centre") {
            // Centred means the block's midpoint lies within 4 of 74, half the 148-pixel width.
            // For example, a block from 40 to 108 has midpoint 74.
            EXPECT_NEAR((f.pictureLeft + blockRight) / 2, 74, 4) << c.name;
        } else {
            EXPECT_LE(f.pictureLeft, 8) << c.name;
        }
        // In the tall row a 40-pixel picture sits in a 30-pixel face. It must not paint above row
        // 3, so the top bevel rows keep their colour.
        EXPECT_GE(f.pictureTop, 3) << c.name << ": the bevel stays whole";
        DestroyWindow(button);
        DeleteObject(bmp);
    }
}

TEST_F(ControlTest, PushButtonWithoutPictureDrawsItsCaptionCentred)
{
    HWND button = ctltest::MakeControl(m_parent, "Button", "Delete", BS_PUSHBUTTON, 12, {0, 0, 148, 30});
    const Found f = Scan(ctltest::SurfaceAfterPaint(button));
    EXPECT_EQ(f.pictureRight, -1);
    ASSERT_GE(f.textRight, 0);
    // With no picture, the caption's own midpoint must lie within 3 of 74, half the width.
    EXPECT_NEAR((f.textLeft + f.textRight) / 2, 74, 3);
    DestroyWindow(button);
}

}  // namespace
