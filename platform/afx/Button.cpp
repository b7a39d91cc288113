// "Button": push buttons, check boxes, radio buttons and group boxes drawn by
// the layer into the window's surface, so that parents can colour them
// (WM_CTLCOLOR*), owner-draw them (WM_DRAWITEM) or subclass them.
#include "platform/afx/Controls.h"
#include "platform/afx/DC.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/Resources.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>

namespace qlafx {
namespace {

// Per-button state that the window style does not carry. It lives in the button's widget and is
// reached through StateOf.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed
    bool tracking = false;  // left button went down on it
    bool spaceDown = false;
    bool focus = false;
    bool quietRestyle = false;  // BM_SETSTYLE without redraw
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
};

// The widget holds the state, so each Button window made by createWidget below has its own.
class ButtonWidget : public LayerWidget {
public:
    using LayerWidget::LayerWidget;
    ButtonState state;
};

// Null when the window has no widget or its widget is not a ButtonWidget; ButtonProc then falls
// back to DefWindowProc.
ButtonState* StateOf(HWND hwnd)
{
    auto* w = dynamic_cast<ButtonWidget*>(WidgetOf(hwnd));
    return w ? &w->state : nullptr;
}

// The low style bits name the kind. BS_PUSHLIKE, BS_FLAT, BS_NOTIFY and the alignment bits lie
// outside BS_TYPEMASK and are tested on their own.
DWORD TypeOf(DWORD style) { return style & BS_TYPEMASK; }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool IsCheckType(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsPushType(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

// Only a parent of the dialog class #32770 is asked for a default id. DM_GETDEFID answers with
// DC_HASDEFID in the high word and the id in the low word.
bool IsDefaultOfDialog(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    char cls[16] = {};
    if (!parent || GetClassName(parent, cls, sizeof cls) <= 0 || std::string(cls) != "#32770")
        return false;
    const DWORD def = static_cast<DWORD>(SendMessage(parent, DM_GETDEFID, 0, 0));
    return HIWORD(def) == DC_HASDEFID && LOWORD(def) == GetDlgCtrlID(hwnd);
}

// ---- drawing ----

UINT TextFormat(DWORD style, bool pushLike)
{
    UINT fmt = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    switch (style & BS_CENTER) {
    case BS_LEFT: fmt |= DT_LEFT; break;
    case BS_RIGHT: fmt |= DT_RIGHT; break;
    case BS_CENTER: fmt |= DT_CENTER; break;
    default: fmt |= pushLike ? DT_CENTER : DT_LEFT; break;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP: break;
    case BS_BOTTOM: fmt |= DT_BOTTOM; break;
    default: fmt |= DT_VCENTER; break;
    }
    return fmt;
}

// The picture set by BM_SETIMAGE: the bitmap, else the icon.
struct Picture {
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    int width = 0, height = 0;
};

// A bitmap wins when both kinds are allowed and both are set. An icon whose image cannot be read
// is taken as 32 x 32.
Picture PictureOf(const ButtonState& st, bool bitmap, bool icon)
{
    Picture pic;
    if (bitmap && st.bitmap) {
        BITMAP bm{};
        GetObject(st.bitmap, sizeof bm, &bm);
        pic.bitmap = st.bitmap;
        pic.width = bm.bmWidth;
        pic.height = bm.bmHeight;
    } else if (icon && st.icon) {
        POINT hot{};
        const QImage img = IconImage(st.icon, &hot);
        pic.icon = st.icon;
        pic.width = img.isNull() ? 32 : img.width();
        pic.height = img.isNull() ? 32 : img.height();
    }
    return pic;
}

// An icon is drawn at the picture size. A bitmap is blitted through a memory DC, and the DC's old
// object goes back before the DC is deleted.
void DrawPicture(HDC dc, const Picture& pic, int x, int y)
{
    if (pic.icon) {
        DrawIconEx(dc, x, y, pic.icon, pic.width, pic.height, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, pic.bitmap);
    BitBlt(dc, x, y, pic.width, pic.height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The text colour stays as ControlColor and the parent left it on this DC unless the window is
// disabled. The transparent mode lets the background already filled show through.
void DrawCaption(HWND hwnd, HDC dc, const std::string& text, RECT rc, UINT format)
{
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    SelectObject(dc, oldFont);
}

// A push button given a picture without BS_BITMAP / BS_ICON shows the
// picture and then its caption side by side, placed as one block and kept
// inside the face so the bevel stays whole.
void DrawPictureAndCaption(HWND hwnd, HDC dc, const Picture& pic, RECT rc, RECT face, DWORD style)
{
    // For example, rc 0..100 with a 16-pixel picture and 40-pixel text gives a block of 16 + 4 +
    // 40 = 60, centred at left 20, with the caption from 40. A block wider than rc is pinned to
    // rc.left.
    constexpr int kGap = 4;
    const std::string text = WindowTextOf(hwnd);
    SIZE ext{};
    if (!text.empty()) {
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &ext);
        SelectObject(dc, oldFont);
    }
    const int textWidth = text.empty() ? 0 : kGap + static_cast<int>(ext.cx);
    const int block = pic.width + textWidth;
    int left = (rc.left + rc.right - block) / 2;
    if ((style & BS_CENTER) == BS_LEFT)
        left = rc.left;
    else if ((style & BS_CENTER) == BS_RIGHT)
        left = rc.right - block;
    left = std::max(left, static_cast<int>(rc.left));

    const int saved = SaveDC(dc);
    // The clip keeps an oversized picture off the bevel, and RestoreDC drops it before the caption
    // is drawn.
    IntersectClipRect(dc, face.left, face.top, face.right, face.bottom);
    DrawPicture(dc, pic, left, (rc.top + rc.bottom - pic.height) / 2);
    RestoreDC(dc, saved);
    if (text.empty())
        return;
    RECT caption = rc;
    caption.left = std::min(left + pic.width + kGap, static_cast<int>(rc.right));
    // Alignment was already applied to the block, so the caption is drawn left from its own start
    // and ends in an ellipsis if it runs out of room.
    UINT format = TextFormat(style, true) & ~(DT_CENTER | DT_RIGHT);
    DrawCaption(hwnd, dc, text, caption, format | DT_LEFT | DT_END_ELLIPSIS);
}

// The label: a bitmap or icon with BS_BITMAP / BS_ICON, else the text.
void DrawLabel(HWND hwnd, HDC dc, const ButtonState& st, RECT rc, DWORD style, bool pushLike)
{
    // BS_BITMAP and BS_ICON make the picture the whole label, centred in rc. Check boxes and radio
    // buttons given a picture without those styles show only their text.
    const Picture only = PictureOf(st, (style & BS_BITMAP) != 0, (style & BS_ICON) != 0);
    if (only.bitmap || only.icon) {
        DrawPicture(dc, only, (rc.left + rc.right - only.width) / 2, (rc.top + rc.bottom - only.height) / 2);
        return;
    }
    DrawCaption(hwnd, dc, WindowTextOf(hwnd), rc, TextFormat(style, pushLike));
}

// A style option for the control's widget: its palette and direction, the
// enabled state; focus and hover are the layer's to draw.
template <class Option>
Option StyleOption(HWND hwnd, const RECT& rc)
{
    Option opt;
    if (QWidget* w = WidgetOf(hwnd))
        opt.initFrom(w);
    // Focus and hover are cleared because the layer draws its own focus rectangle. The enabled
    // state comes from the window, not from the widget.
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (IsWindowEnabled(hwnd))
        opt.state |= QStyle::State_Enabled;
    else
        opt.state &= ~QStyle::State_Enabled;
    opt.rect = QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    return opt;
}

void DrawPushFace(HWND hwnd, HDC dc, const ButtonState& st, DWORD style, HBRUSH background, bool sunken)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    // The fill covers every pixel of the client area, which WM_ERASEBKGND returning 1 relies on.
    FillRect(dc, &client, background);
    // The parent's brush shows in a one-pixel margin around the face.
    RECT face = client;
    InflateRect(&face, -1, -1);
    const bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
    RECT inner = face;
    // The bevel is the application style's, as on Qt's own buttons.
    auto opt = StyleOption<QStyleOptionButton>(hwnd, face);
    opt.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
    if (isDefault)
        opt.features |= QStyleOptionButton::DefaultButton;
    if (style & BS_FLAT)
        opt.features |= QStyleOptionButton::Flat;
    QWidget* widget = WidgetOf(hwnd);
    PaintWithQt(dc, [&](QPainter& p) { QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, widget); });
    // The label area is the face less 2 pixels for the bevel, then less 2 across and 1 down. A
    // sunken face shifts it one pixel right and down.
    InflateRect(&inner, -2, -2);
    RECT label = inner;
    InflateRect(&label, -2, -1);
    if (sunken)
        OffsetRect(&label, 1, 1);
    // A picture goes beside the caption only when neither BS_BITMAP nor BS_ICON is set. With
    // either style, DrawLabel shows the picture alone.
    const Picture beside = (style & (BS_BITMAP | BS_ICON)) ? Picture{} : PictureOf(st, true, true);
    if (beside.bitmap || beside.icon)
        DrawPictureAndCaption(hwnd, dc, beside, label, inner, style);
    else
        DrawLabel(hwnd, dc, st, label, style, true);
    if (st.focus) {
        RECT focus = inner;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckOrRadio(HWND hwnd, HDC dc, const ButtonState& st, DWORD style, HBRUSH background)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, background);
    const bool radio = IsRadioType(TypeOf(style));
    // The indicator box is 13 pixels and centred vertically. It sits at the right edge with
    // BS_LEFTTEXT and at the left edge otherwise, and the label keeps a 4-pixel gap from it.
    const int size = 13;
    const bool right = (style & BS_LEFTTEXT) != 0;
    RECT box{};
    box.left = right ? client.right - size : client.left;
    box.top = (client.top + client.bottom - size) / 2;
    box.right = box.left + size;
    box.bottom = box.top + size;

    // The indicator is the application style's, as on Qt's own check boxes.
    auto opt = StyleOption<QStyleOptionButton>(hwnd, box);
    // BST_INDETERMINATE draws the style's no-change look.
    opt.state |= st.check == BST_CHECKED         ? QStyle::State_On
                 : st.check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                 : QStyle::State_Off;
    if (st.pushed)
        opt.state |= QStyle::State_Sunken;
    QWidget* widget = WidgetOf(hwnd);
    PaintWithQt(dc, [&](QPainter& p) {
        QApplication::style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                             &opt, &p, widget);
    });

    RECT label = client;
    if (right)
        label.right = box.left - 4;
    else
        label.left = box.right + 4;
    DrawLabel(hwnd, dc, st, label, style, false);
    if (st.focus) {
        const std::string text = WindowTextOf(hwnd);
        RECT calc = label;
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
        // DT_CALCRECT measures the text with vertical alignment removed, and the result is then
        // centred in the label by hand. For example, a label of 0..20 and text 14 high give 3..17,
        // inflated to 2..18.
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc,
                 (TextFormat(style, false) & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
        SelectObject(dc, oldFont);
        const int h = calc.bottom - calc.top;
        calc.top = (label.top + label.bottom - h) / 2;
        calc.bottom = calc.top + h;
        InflateRect(&calc, 1, 1);
        DrawFocusRect(dc, &calc);
    }
}

void DrawGroupBox(HWND hwnd, HDC dc, DWORD style, HBRUSH background)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, background);
    const std::string text = WindowTextOf(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT frame = client;
    // The frame starts half a text line down, so its top edge passes through the caption.
    frame.top += tm.tmHeight / 2;
    if (style & BS_FLAT) {
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    } else {
        // The style's plain frame: the parent's brush stays inside, as the
        // parent may colour it.
        auto opt = StyleOption<QStyleOptionFrame>(hwnd, frame);
        opt.lineWidth = 1;
        opt.frameShape = QFrame::StyledPanel;
        QWidget* widget = WidgetOf(hwnd);
        PaintWithQt(dc, [&](QPainter& p) { QApplication::style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, widget); });
    }
    if (!text.empty()) {
        SIZE ext{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &ext);
        // The caption's cell starts 8 pixels in and is 4 pixels wider than the text. It is filled
        // with the background to cut the frame line, and the text starts 2 pixels into the cell.
        RECT label{client.left + 8, client.top, client.left + 8 + ext.cx + 4, client.top + tm.tmHeight};
        FillRect(dc, &label, background);
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(hwnd))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        TextOut(dc, label.left + 2, label.top, text.c_str(), static_cast<int>(text.size()));
    }
    SelectObject(dc, oldFont);
}

// Maps the state to the flags a WM_DRAWITEM handler reads. ODS_DEFAULT is set only for the default
// button of a dialog parent.
UINT OwnerDrawState(HWND hwnd, const ButtonState& st)
{
    UINT state = 0;
    if (st.pushed)
        state |= ODS_SELECTED;
    if (st.focus)
        state |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd))
        state |= ODS_DISABLED;
    if (IsDefaultOfDialog(hwnd))
        state |= ODS_DEFAULT;
    return state;
}

// The parent draws into the DC given, over the whole client rectangle. itemAction is
// ODA_DRAWENTIRE from WM_PAINT, and ODA_SELECT or ODA_FOCUS from Redraw.
void SendDrawItem(HWND hwnd, HDC dc, const ButtonState& st, UINT action)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = action;
    dis.itemState = OwnerDrawState(hwnd, st);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Push-like kinds ask with WM_CTLCOLORBTN, the others with WM_CTLCOLORSTATIC.
// The parent may subclass and restyle the button while answering (a skinned
// dialog turns push buttons owner-drawn there), so the style is read after.
void Paint(HWND hwnd, HDC dc, UINT ownerDrawAction)
{
    DWORD type = TypeOf(StyleOf(hwnd));
    const bool pushFamily = IsPushType(type) || type == BS_OWNERDRAW || (StyleOf(hwnd) & BS_PUSHLIKE);
    HBRUSH brush = ControlColor(hwnd, dc, pushFamily ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    // The state is looked up and IsWindow is tested only after the parent has answered, because
    // its handler may have destroyed the button.
    ButtonState* st = StateOf(hwnd);
    if (!st || !IsWindow(hwnd))
        return;
    const DWORD style = StyleOf(hwnd);
    type = TypeOf(style);
    if (type == BS_OWNERDRAW) {
        SendDrawItem(hwnd, dc, *st, ownerDrawAction);
        return;
    }
    if (type == BS_GROUPBOX) {
        DrawGroupBox(hwnd, dc, style, brush);
    } else if ((IsCheckType(type) || IsRadioType(type)) && !(style & BS_PUSHLIKE)) {
        DrawCheckOrRadio(hwnd, dc, *st, style, brush);
    } else {
        // A BS_PUSHLIKE check box or radio button also draws sunken while it is checked or
        // indeterminate.
        const bool sunken = st->pushed || ((style & BS_PUSHLIKE) && st->check != BST_UNCHECKED);
        DrawPushFace(hwnd, dc, *st, style, brush, sunken);
    }
}

// A state change: owner-drawn buttons draw at once with the matching action,
// the others repaint.
void Redraw(HWND hwnd, UINT ownerDrawAction)
{
    if (TypeOf(StyleOf(hwnd)) != BS_OWNERDRAW) {
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    HDC dc = GetDC(hwnd);
    if (!dc)
        return;
    Paint(hwnd, dc, ownerDrawAction);
    ReleaseDC(hwnd, dc);
    // update() makes what was drawn through GetDC show in the widget.
    if (QWidget* w = WidgetOf(hwnd))
        w->update();
}

void SetPushed(HWND hwnd, ButtonState& st, bool pushed)
{
    // An unchanged state skips the redraw, so mouse moves inside a held button send no repeated
    // ODA_SELECT.
    if (st.pushed == pushed)
        return;
    st.pushed = pushed;
    Redraw(hwnd, ODA_SELECT);
}

// The auto radio buttons of hwnd's group other than hwnd lose their check.
void UncheckGroup(HWND hwnd)
{
    HWND first = hwnd;
    // Walks back to the nearest earlier sibling with WS_GROUP, or to the first sibling when none
    // has it. The forward walk then stops at the next WS_GROUP.
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev)
            break;
        first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != first && (StyleOf(w) & WS_GROUP))
            break;
        if (w == hwnd)
            continue;
        char cls[8] = {};
        GetClassName(w, cls, sizeof cls);
        // Only auto radio buttons of the Button class are unchecked. Each goes through
        // BM_SETCHECK, so its own handler updates its state and its tab stop.
        if (QString(cls).compare("Button", Qt::CaseInsensitive) == 0 && TypeOf(StyleOf(w)) == BS_AUTORADIOBUTTON)
            SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void SetCheck(HWND hwnd, ButtonState& st, UINT check)
{
    const DWORD style = StyleOf(hwnd);
    const DWORD type = TypeOf(style);
    if (!IsCheckType(type) && !IsRadioType(type))
        return;
    // A check value of 2 is kept only on three-state kinds; on others it becomes BST_CHECKED, as
    // does any value above 2. For example, BM_SETCHECK 5 on a check box checks it.
    if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE)
        check = BST_CHECKED;
    if (check > BST_INDETERMINATE)
        check = BST_CHECKED;
    // An unchanged check neither restyles nor repaints.
    if (st.check == check)
        return;
    st.check = check;
    // A checked radio button is the one Tab stops at in its group.
    if (IsRadioType(type))
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(check ? style | WS_TABSTOP : style & ~WS_TABSTOP));
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A completed click: the auto kinds change their check first, so the
// parent's BN_CLICKED handler reads the new state.
void Clicked(HWND hwnd, ButtonState& st)
{
    switch (TypeOf(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX:
        SetCheck(hwnd, st, st.check ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Cycles from unchecked 0 to checked 1 to indeterminate 2, then back to 0.
        SetCheck(hwnd, st, (st.check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        SetCheck(hwnd, st, BST_CHECKED);
        // The clicked button checks itself before clearing the others; UncheckGroup skips it by
        // its handle.
        UncheckGroup(hwnd);
        break;
    default:
        break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

UINT DialogCode(DWORD style)
{
    switch (TypeOf(style)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    // Group boxes report themselves as static. Every other kind is a button, and the push kinds
    // also say whether they are the default.
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

void ApplyFocusPolicy(HWND hwnd, DWORD style)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    // Group boxes never take focus. Other buttons are reached by Tab only with WS_TABSTOP, and by
    // a click always.
    if (TypeOf(style) == BS_GROUPBOX)
        w->setFocusPolicy(Qt::NoFocus);
    else
        w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

LRESULT ButtonMessage(HWND hwnd, ButtonState& st, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Style and type are read once per message. BM_SETSTYLE takes its high word from this style.
    const DWORD style = StyleOf(hwnd);
    const DWORD type = TypeOf(style);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            Paint(hwnd, dc, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        // BN_DOUBLECLICKED goes out for radio buttons, owner-drawn buttons and any button with
        // BS_NOTIFY. The parent's handler may destroy the button, hence the IsWindow check.
        if (msg == WM_LBUTTONDBLCLK && (IsRadioType(type) || type == BS_OWNERDRAW || (style & BS_NOTIFY)))
            NotifyParent(hwnd, BN_DOUBLECLICKED);
        if (!IsWindow(hwnd))
            return 0;
        // Tracking marks a press in progress; WM_MOUSEMOVE and WM_LBUTTONUP act only while it is
        // set.
        st.tracking = true;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        SetPushed(hwnd, st, true);
        return 0;
    case WM_MOUSEMOVE:
        if (st.tracking) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            // While the mouse button is held, the button shows pushed only when the pointer is
            // inside its client area.
            SetPushed(hwnd, st, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!st.tracking)
            return 0;
        st.tracking = false;
        RECT rc{};
        GetClientRect(hwnd, &rc);
        const bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetPushed(hwnd, st, false);
        // Releasing outside the client area cancels the click.
        if (inside)
            Clicked(hwnd, st);
        return 0;
    }
    case WM_KEYDOWN:
        // Space pushes the button. The click comes on WM_KEYUP, and only if the press was seen
        // here.
        if (wParam == static_cast<WPARAM>(VK_SPACE) && type != BS_GROUPBOX) {
            st.spaceDown = true;
            SetPushed(hwnd, st, true);
            return 0;
        }
        // Return presses a push button that has the focus; in a dialog the
        // dialog manager takes Return before the button sees it.
        if (wParam == static_cast<WPARAM>(VK_RETURN) && (IsPushType(type) || type == BS_OWNERDRAW)) {
            Clicked(hwnd, st);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && st.spaceDown) {
            st.spaceDown = false;
            SetPushed(hwnd, st, false);
            Clicked(hwnd, st);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        st.focus = true;
        Redraw(hwnd, ODA_FOCUS);
        if (style & BS_NOTIFY)
            NotifyParent(hwnd, BN_SETFOCUS);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KILLFOCUS:
        st.focus = false;
        // Losing focus drops a mouse or space press, so the later release clicks nothing. pushed
        // is cleared without SetPushed, and the ODA_FOCUS redraw shows both changes.
        st.tracking = st.spaceDown = false;
        if (st.pushed)
            st.pushed = false;
        Redraw(hwnd, ODA_FOCUS);
        if (style & BS_NOTIFY)
            NotifyParent(hwnd, BN_KILLFOCUS);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
        // The text is stored before the repaint is asked for.
        const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_SETFONT:
        // The font handle is kept as given. A non-zero low word of lParam asks for a repaint.
        st.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st.font);
    case WM_GETDLGCODE:
        return static_cast<LRESULT>(DialogCode(style));
    case WM_STYLECHANGED:
        // However the style changed (ModifyStyle, SetWindowLong), the button
        // takes focus and draws as its new type.
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            ApplyFocusPolicy(hwnd, style);
            // A style set by BM_SETSTYLE without its redraw flag repaints nothing here;
            // BM_SETSTYLE decides that itself.
            if (!st.quietRestyle)
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case BM_GETCHECK:
        return static_cast<LRESULT>(st.check);
    case BM_SETCHECK:
        SetCheck(hwnd, st, static_cast<UINT>(wParam));
        return 0;
    case BM_GETSTATE:
        // The check state sits in the low bits, with BST_PUSHED and BST_FOCUS added. For example,
        // checked, pushed and focused gives 1 | 4 | 8 = 13.
        return static_cast<LRESULT>(st.check | (st.pushed ? BST_PUSHED : 0) | (st.focus ? BST_FOCUS : 0));
    case BM_SETSTATE:
        SetPushed(hwnd, st, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the low 16 bits, the button style, are replaced, and the window styles above them
        // stay. For example, 0x50010001 with wParam 0x000B gives 0x5001000B.
        const DWORD newStyle = (style & 0xFFFF0000u) | static_cast<DWORD>(wParam & 0xFFFF);
        // quietRestyle is set only around SetWindowLong, so only the WM_STYLECHANGED that call
        // causes sees it.
        st.quietRestyle = true;
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(newStyle));
        st.quietRestyle = false;
        ApplyFocusPolicy(hwnd, newStyle);
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case BM_CLICK: {
        // As a click of the mouse, so a subclass sees the button messages.
        if (!IsWindowEnabled(hwnd))
            return 0;
        RECT rc{};
        GetClientRect(hwnd, &rc);
        // The press and release land at the centre of the client area. The release is skipped if
        // handlers of the press destroyed the button.
        const LPARAM pt = MAKELPARAM(static_cast<WORD>(rc.right / 2), static_cast<WORD>(rc.bottom / 2));
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_LBUTTONUP, 0, pt);
        return 0;
    }
    case BM_GETIMAGE:
        // Any type other than IMAGE_BITMAP reads the icon.
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st.bitmap)
                                      : reinterpret_cast<LRESULT>(st.icon);
    case BM_SETIMAGE: {
        LRESULT old = 0;
        if (wParam == IMAGE_BITMAP) {
            old = reinterpret_cast<LRESULT>(st.bitmap);
            st.bitmap = reinterpret_cast<HBITMAP>(lParam);
        } else {
            old = reinterpret_cast<LRESULT>(st.icon);
            st.icon = reinterpret_cast<HICON>(lParam);
        }
        // Returns the previous handle of that type; the new one is stored as given.
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ButtonState* st = StateOf(hwnd);
    if (!st)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return ButtonMessage(hwnd, *st, msg, wParam, lParam);
}

}  // namespace

HBRUSH ControlColor(HWND control, HDC dc, UINT message)
{
    // Edit and list-box controls get window colours, and the others button-face colours. These are
    // set on the DC first, so a parent that answers with only a brush still leaves matching text
    // and background colours.
    const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(edit ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
    HWND parent = GetParent(control);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(control)))
                          : nullptr;
    // A null answer, or a missing parent, gives the system brush of the same colour.
    return brush ? brush : GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_BTNFACE);
}

void NotifyParent(HWND control, UINT code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    // The control id is cut to 16 bits to fit the low word of wParam; the code takes the high
    // word.
    const WORD id = static_cast<WORD>(GetDlgCtrlID(control));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, static_cast<WORD>(code)), reinterpret_cast<LPARAM>(control));
}

HFONT ControlFont(HWND control)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
    // A control without a font from WM_SETFONT draws with DefaultGuiFont.
    return font ? font : DefaultGuiFont();
}

std::string WindowTextOf(HWND hwnd)
{
    // One extra byte is left for the terminating NUL. The string is then cut to the count
    // GetWindowText copied.
    std::string s(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowText(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

void RegisterButtonClass()
{
    BuiltinClass cls;
    cls.layerDrawn = true;
    // CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which ButtonMessage handles.
    cls.classStyle = CS_DBLCLKS | CS_PARENTDC;
    cls.defProc = &ButtonProc;
    cls.createWidget = [](HWND hwnd, const CREATESTRUCT& cs, QWidget* parent) -> QWidget* {
        auto* w = new ButtonWidget(parent);
        (void)hwnd;
        const DWORD style = static_cast<DWORD>(cs.style);
        // The first focus policy follows the same rule as ApplyFocusPolicy, which later style
        // changes go through.
        if (TypeOf(style) == BS_GROUPBOX)
            w->setFocusPolicy(Qt::NoFocus);
        else
            w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        return w;
    };
    RegisterBuiltinClass("Button", std::move(cls));
}

}  // namespace qlafx

// ---- CButton ----

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The classes are registered before the window is created by class name.
    qlafx::RegisterDialogClasses();
    return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

HBITMAP CButton::SetBitmap(HBITMAP hBitmap)
{
    // Returns the bitmap that was replaced, as BM_SETIMAGE answers.
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }

HICON CButton::SetIcon(HICON hIcon)
{
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }

// Does nothing here; a class deriving from CButton draws an owner-drawn button by overriding it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    // A WM_DRAWITEM reflected to the button goes to DrawItem and is reported handled with TRUE.
    // Other messages go to CWnd.
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}
