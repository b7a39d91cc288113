/*
 * Implements a toolbar window class on a Qt layer widget, plus the CControlBar and CToolBar
 * classes that drive it. Each window's ToolbarState lives inside its ToolbarWidget and is found
 * from the HWND by StateOf. ToolbarProc hands every message to ToolbarMessage, which paints,
 * tracks the mouse and keyboard, and answers the TB_* messages that add, query and change buttons.
 * ItemRect computes layout on demand from the button list, the origin and ButtonSize, and hit
 * testing, painting and tooltips all reuse it. CToolBar talks to the control only through
 * SendMessage, translating its TBBS style word to and from the control's style and state bytes,
 * and it registers the class in CreateEx before creating the window.
 */
#include "platform/afx/ToolBar.h"

#include "platform/afx/DC.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/WinThread.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace qlafx {
namespace {

// The default sizes of the control.
constexpr int kSeparatorWidth = 8;
// Pixels of this colour in a bitmap given to TB_ADDBITMAP are masked out by ImageList_AddMasked,
// so they draw as transparent.
constexpr COLORREF kBitmapMask = RGB(192, 192, 192);

// One button of the control. For separators the image field holds the width, and ItemRect uses
// kSeparatorWidth for any value that is not above 0, negative ones included.
struct TbButton {
    int image = 0;  // separators: the width, 0 for the default
    int command = 0;
    // state and style are TBSTATE_* and TBSTYLE_* bit sets; a new button starts enabled.
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    DWORD_PTR data = 0;
    // The label drawn under the image. Empty means no label, and any non-empty label on a
    // non-separator grows every button through ButtonSize.
    std::string text;
};

// All per-window data of the control. It is a member of ToolbarWidget, so it lives and dies with
// that widget.
struct ToolbarState {
    std::vector<TbButton> buttons;
    // Set by TB_SETBUTTONSIZE. ButtonSize may enlarge it for labels, but the enlarged size is
    // never stored back.
    SIZE buttonSize{24, 22};
    SIZE bitmapSize{16, 15};
    // PaintButton picks a list per button: disabledImages for a disabled button, hotImages for the
    // hot one, otherwise images, falling back to ownImages. Only ownImages is destroyed here; the
    // other three handles are only swapped in and out.
    HIMAGELIST images = nullptr;
    HIMAGELIST disabledImages = nullptr;
    HIMAGELIST hotImages = nullptr;
    HIMAGELIST ownImages = nullptr;  // TB_ADDBITMAP's bitmaps
    // The pool filled by TB_ADDSTRING. FromButton copies a label out of it when a button is added,
    // so later additions to the pool do not change existing buttons.
    std::vector<std::string> strings;
    // Top-left of the first button, set from the control bar's borders through SetOrigin.
    POINT origin{0, 0};
    // Index of the highlighted button or -1. Mouse hovering and keyboard focus share it.
    int hot = -1;
    // pressed is the button armed by a button-down; tracking stays true from then until button-up
    // or until capture is lost.
    int pressed = -1;
    bool tracking = false;
};

// The Qt widget behind each toolbar window. It holds the state and shows tooltips itself.
class ToolbarWidget : public LayerWidget {
public:
    using LayerWidget::LayerWidget;
    // Destroys only ownImages, the one list the control created.
    ~ToolbarWidget() override
    {
        if (state.ownImages)
            ImageList_Destroy(state.ownImages);
    }
    ToolbarState state;

protected:
    bool event(QEvent* e) override;
};

// Returns null when the window's widget is not a ToolbarWidget; ToolbarProc then falls back to
// DefWindowProc.
ToolbarState* StateOf(HWND hwnd)
{
    auto* w = dynamic_cast<ToolbarWidget*>(WidgetOf(hwnd));
    return w ? &w->state : nullptr;
}

// Linear search, so the first of duplicate commands wins and -1 means none. Separators keep
// command 0 by default, so a lookup of 0 can land on a separator.
int IndexOfCommand(const ToolbarState& st, WPARAM id)
{
    for (size_t i = 0; i < st.buttons.size(); ++i)
        if (st.buttons[i].command == static_cast<int>(id))
            return static_cast<int>(i);
    return -1;
}

// Measures with DefaultGuiFont, the same font PaintButton uses for labels, so sizes match what is
// drawn. The old font is reselected before the DC is released.
int TextHeight(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, DefaultGuiFont());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

// Width in pixels of text in the label font, found the same way as TextHeight.
int TextWidth(HWND hwnd, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, DefaultGuiFont());
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// Every button has the size of the largest: the set size, grown to hold a
// label under the image when any button has one.
SIZE ButtonSize(HWND hwnd, const ToolbarState& st)
{
    // Example: buttonSize 24x22, bitmap 16x15, widest label 40 px, text height 13 gives cx =
    // max(24, 46) = 46 and cy = max(22, 15+7+13) = 35.
    SIZE size = st.buttonSize;
    bool labels = false;
    int textWidth = 0;
    for (const TbButton& b : st.buttons)
        if (!(b.style & TBSTYLE_SEP) && !b.text.empty()) {
            labels = true;
            textWidth = std::max(textWidth, TextWidth(hwnd, b.text));
        }
    if (labels) {
        size.cx = std::max<LONG>(size.cx, textWidth + 6);
        size.cy = std::max<LONG>(size.cy, st.bitmapSize.cy + 7 + TextHeight(hwnd));
    }
    return size;
}

// Buttons sit in a single row from origin. The x of a button is the sum of the widths of all
// buttons before it, so the cost grows with the index, and ButtonSize is measured again on each
// call. Hidden buttons are 0 wide. Example: origin (6,2), size 24x22 and buttons [button,
// separator with image 0, button] give index 2 the rect 38..62 by 2..24. An index past the end
// returns false.
bool ItemRect(HWND hwnd, const ToolbarState& st, size_t index, RECT& out)
{
    if (index >= st.buttons.size())
        return false;
    const SIZE size = ButtonSize(hwnd, st);
    int x = st.origin.x;
    for (size_t i = 0; i <= index; ++i) {
        const TbButton& b = st.buttons[i];
        const int w = (b.state & TBSTATE_HIDDEN) ? 0
                      : (b.style & TBSTYLE_SEP) ? (b.image > 0 ? b.image : kSeparatorWidth)
                                                : size.cx;
        if (i == index) {
            out = RECT{x, st.origin.y, x + w, st.origin.y + size.cy};
            return true;
        }
        x += w;
    }
    return false;
}

// Separators never hit, and hidden buttons have empty rects that PtInRect rejects. The first match
// wins; -1 means no button.
int HitTest(HWND hwnd, const ToolbarState& st, POINT pt)
{
    for (size_t i = 0; i < st.buttons.size(); ++i) {
        RECT rc;
        if (ItemRect(hwnd, st, i, rc) && !(st.buttons[i].style & TBSTYLE_SEP) && PtInRect(&rc, pt))
            return static_cast<int>(i);
    }
    return -1;
}

// The tip of a button: TTN_NEEDTEXT to the parent, which answers with
// lpszText (a string, or a string resource id) or szText.
std::string TipText(HWND hwnd, int command)
{
    // info starts zeroed, so a parent that does not answer yields an empty string through szText.
    // The command goes out both as idFrom and as wParam. A resource id is loaded from info.hinst
    // into a 256-char buffer, and szText is terminated at its last byte before it is read.
    NMTTDISPINFO info{};
    info.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(command), TTN_NEEDTEXT};
    SendMessage(GetParent(hwnd), WM_NOTIFY, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
        char text[256] = "";
        LoadString(info.hinst, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(info.lpszText)), text, sizeof text);
        return text;
    }
    if (info.lpszText)
        return info.lpszText;
    info.szText[sizeof info.szText - 1] = 0;
    return info.szText;
}

// Handles only ToolTip events, and shows a tip only when the window has TBSTYLE_TOOLTIPS and the
// pointer is over a button whose parent supplies text.
bool ToolbarWidget::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return LayerWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const HWND hwnd = WindowOf(this);
    const int hit = hwnd && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & TBSTYLE_TOOLTIPS)
                        ? HitTest(hwnd, state, POINT{help->pos().x(), help->pos().y()})
                        : -1;
    const std::string text = hit >= 0 ? TipText(hwnd, state.buttons[static_cast<size_t>(hit)].command) : std::string();
    // IsWindow is checked after TipText because the parent's notification handler runs in between.
    if (text.empty() || !IsWindow(hwnd)) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    RECT rc{};
    ItemRect(hwnd, state, static_cast<size_t>(hit), rc);
    // The button's rect is passed as the tip's area, so Qt hides the tip once the pointer leaves
    // that button.
    QToolTip::showText(help->globalPos(), QString::fromUtf8(text.c_str()), this,
                       QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    return true;
}

// A separator is drawn as an etched line down its middle. For a button, a checked state fills the
// inside with the highlight colour. Pressed or checked draws a sunken edge. The flat style draws a
// raised edge only while the button is hot. Image and label move 1 px down and right while the
// button is down.
void PaintButton(HWND hwnd, HDC dc, const ToolbarState& st, size_t i, const RECT& rcItem)
{
    const TbButton& b = st.buttons[i];
    RECT rc = rcItem;
    if (b.style & TBSTYLE_SEP) {
        RECT line{rc.left + (rc.right - rc.left) / 2 - 1, rc.top + 2, rc.left + (rc.right - rc.left) / 2 + 1,
                  rc.bottom - 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    const bool flat = (GetWindowLongPtr(hwnd, GWL_STYLE) & TBSTYLE_FLAT) != 0;
    const bool enabled = (b.state & TBSTATE_ENABLED) != 0;
    const bool down = (b.state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    const bool hot = enabled && static_cast<int>(i) == st.hot;
    if (b.state & TBSTATE_CHECKED) {
        RECT inner = rc;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    if (down)
        DrawEdge(dc, &rc, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!flat || hot)
        DrawEdge(dc, &rc, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);

    // An image index below 0 draws nothing; a missing list also draws nothing.
    HIMAGELIST list = st.images ? st.images : st.ownImages;
    if (!enabled && st.disabledImages)
        list = st.disabledImages;
    else if (hot && st.hotImages)
        list = st.hotImages;
    const int shift = down ? 1 : 0;
    const bool label = !b.text.empty();
    // Example: a 24-wide rect and a 16-wide bitmap put the image at left+4, or left+5 while down.
    // With a label the image sits 3 px from the top instead of centred.
    const int imageX = rc.left + (rc.right - rc.left - st.bitmapSize.cx) / 2 + shift;
    const int imageY = (label ? rc.top + 3 : rc.top + (rc.bottom - rc.top - st.bitmapSize.cy) / 2) + shift;
    if (list && b.image >= 0)
        ImageList_Draw(list, b.image, dc, imageX, imageY, ILD_TRANSPARENT);
    if (label) {
        // The label box starts one pixel under the image and is centred on a single line.
        RECT text{rc.left + 1 + shift, imageY + st.bitmapSize.cy + 1, rc.right - 1 + shift, rc.bottom - 1 + shift};
        HGDIOBJ old = SelectObject(dc, DefaultGuiFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawText(dc, b.text.c_str(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    // The focus rect shows only when the control has the keyboard focus, marking the button that
    // Space or Return would press.
    if (hot && GetFocus() == hwnd) {
        RECT focus = rc;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

// Fills the whole client area first; WM_ERASEBKGND returns 1 so that this is the only background
// painting. Hidden buttons are skipped.
void Paint(HWND hwnd, HDC dc, const ToolbarState& st)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (size_t i = 0; i < st.buttons.size(); ++i) {
        RECT rc;
        if (ItemRect(hwnd, st, i, rc) && !(st.buttons[i].state & TBSTATE_HIDDEN))
            PaintButton(hwnd, dc, st, i, rc);
    }
}

// iString is always -1 because labels are kept per button, not as pool indices, so TB_GETBUTTON
// never reports text.
void ToButton(const TbButton& b, TBBUTTON* out)
{
    *out = TBBUTTON{};
    out->iBitmap = b.image;
    out->idCommand = b.command;
    out->fsState = b.state;
    out->fsStyle = b.style;
    out->dwData = b.data;
    out->iString = -1;
}

// The label is taken from the string pool only when iString is a valid index into it; any other
// value leaves it empty.
TbButton FromButton(const ToolbarState& st, const TBBUTTON& in)
{
    TbButton b;
    b.image = in.iBitmap;
    b.command = in.idCommand;
    b.state = in.fsState;
    b.style = in.fsStyle;
    b.data = in.dwData;
    if (in.iString >= 0 && static_cast<size_t>(in.iString) < st.strings.size())
        b.text = st.strings[static_cast<size_t>(in.iString)];
    return b;
}

// A button the keyboard may stop on: shown, enabled, not a separator.
bool IsUsable(const TbButton& b)
{
    return !(b.style & TBSTYLE_SEP) && !(b.state & TBSTATE_HIDDEN) && (b.state & TBSTATE_ENABLED);
}

// The usable button step (1 or -1) from index, going round; -1 when none.
int NextUsable(const ToolbarState& st, int index, int step)
{
    // Visits at most n positions, ending on index itself, so a bar whose only usable button is
    // index returns index. The double modulo keeps negatives in range: n=5, index 0, step -1 gives
    // ((-1 % 5) + 5) % 5 = 4. An empty bar never enters the loop, which also avoids a modulo by
    // zero.
    const int n = static_cast<int>(st.buttons.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((index + step * k) % n + n) % n;
        if (IsUsable(st.buttons[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// Repaints only when the hot index actually changes.
void SetHot(HWND hwnd, ToolbarState& st, int index)
{
    if (st.hot != index) {
        st.hot = index;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// Clicks go to the parent as WM_COMMAND with the button's command.
void Click(HWND hwnd, ToolbarState& st, int index)
{
    // A check button toggles its state. A group button is checked and every other button in its
    // run is cleared, so clicking a checked group button leaves it checked. The parent then gets
    // WM_COMMAND with BN_CLICKED in the high word and the toolbar as lParam.
    TbButton& b = st.buttons[static_cast<size_t>(index)];
    if (b.style & TBSTYLE_CHECK) {
        if ((b.style & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
            // The group is the run of check-group buttons around this one.
            auto inGroup = [&](size_t i) { return (st.buttons[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
            // Example: buttons 2 to 4 carry TBSTYLE_CHECKGROUP; clicking 3 walks first down to 2
            // and last up to 4, clears all three and then checks 3.
            size_t first = static_cast<size_t>(index), last = first;
            while (first > 0 && inGroup(first - 1))
                --first;
            while (last + 1 < st.buttons.size() && inGroup(last + 1))
                ++last;
            for (size_t i = first; i <= last; ++i)
                st.buttons[i].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
            b.state |= TBSTATE_CHECKED;
        } else {
            b.state ^= TBSTATE_CHECKED;
        }
    }
    // The command is read into a local before the parent is told, so nothing touches b after the
    // parent's handler may have changed the button list.
    const int command = b.command;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                    reinterpret_cast<LPARAM>(hwnd));
}

// With the focus the hot button is the keyboard's: the arrows move it
// along the bar, Home and End to its ends, Space and Return press it.
bool KeyDown(HWND hwnd, ToolbarState& st, WPARAM key)
{
    // Left and Up both go backward because the bar is one row, and moves wrap around. With no hot
    // button, Left starts from 0 and so lands on the last usable button, while Right starts from
    // n-1 and lands on the first. Every handled key returns true, even when nothing changes, so it
    // never reaches DefWindowProc.
    const int n = static_cast<int>(st.buttons.size());
    switch (key) {
    case VK_LEFT:
    case VK_UP:
        SetHot(hwnd, st, NextUsable(st, st.hot < 0 ? 0 : st.hot, -1));
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        SetHot(hwnd, st, NextUsable(st, st.hot < 0 ? n - 1 : st.hot, 1));
        return true;
    case VK_HOME:
        // Home starts from n-1 with step 1, so it wraps to index 0 first and finds the first
        // usable button; End is the mirror case and finds the last.
        SetHot(hwnd, st, NextUsable(st, n - 1, 1));
        return true;
    case VK_END:
        SetHot(hwnd, st, NextUsable(st, 0, -1));
        return true;
    case VK_SPACE:
    case VK_RETURN:
        // hot can hold any value set by TB_SETHOTITEM, so the range is checked before indexing.
        if (st.hot >= 0 && st.hot < n && IsUsable(st.buttons[static_cast<size_t>(st.hot)]))
            Click(hwnd, st, st.hot);
        return true;
    default:
        return false;
    }
}

// By command id; the state change repaints.
LRESULT SetStateBit(HWND hwnd, ToolbarState& st, WPARAM id, BYTE bit, bool on)
{
    // Returns TRUE whenever the command exists, even when the bit already had that value; FALSE
    // when it does not exist.
    const int i = IndexOfCommand(st, id);
    if (i < 0)
        return FALSE;
    BYTE& state = st.buttons[static_cast<size_t>(i)].state;
    const BYTE old = state;
    state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
    if (state != old)
        InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

// An unknown command reads as 0, the same as a clear bit.
LRESULT StateBit(const ToolbarState& st, WPARAM id, BYTE bit)
{
    const int i = IndexOfCommand(st, id);
    return i < 0 ? 0 : (st.buttons[static_cast<size_t>(i)].state & bit) != 0;
}

// Targets a button by index when TBIF_BYINDEX is set, otherwise by command. A failure returns
// FALSE when setting and -1 when getting. A successful get returns the button's index, and a set
// always repaints.
LRESULT ButtonInfo(HWND hwnd, ToolbarState& st, WPARAM idOrIndex, TBBUTTONINFO* info, bool set)
{
    if (!info)
        return set ? FALSE : -1;
    const int i = (info->dwMask & TBIF_BYINDEX)
                      ? (idOrIndex < st.buttons.size() ? static_cast<int>(idOrIndex) : -1)
                      : IndexOfCommand(st, idOrIndex);
    if (i < 0)
        return set ? FALSE : -1;
    TbButton& b = st.buttons[static_cast<size_t>(i)];
    if (set) {
        if (info->dwMask & TBIF_COMMAND)
            b.command = info->idCommand;
        if (info->dwMask & TBIF_IMAGE)
            b.image = info->iImage;
        if (info->dwMask & TBIF_STATE)
            b.state = info->fsState;
        if (info->dwMask & TBIF_STYLE)
            b.style = info->fsStyle;
        if (info->dwMask & TBIF_LPARAM)
            b.data = info->lParam;
        if (info->dwMask & TBIF_TEXT)
            b.text = info->pszText ? info->pszText : "";
        // TBIF_SIZE is applied only to separators, whose image field holds their width.
        if ((info->dwMask & TBIF_SIZE) && (b.style & TBSTYLE_SEP))
            b.image = info->cx;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = b.command;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = b.image;
    if (info->dwMask & TBIF_STATE)
        info->fsState = b.state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = b.style;
    if (info->dwMask & TBIF_LPARAM)
        info->lParam = b.data;
    // The text is copied through CopyWindowText, limited by cchText, and only when a buffer is
    // given.
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0)
        CopyWindowText(b.text, static_cast<WPARAM>(info->cchText), reinterpret_cast<LPARAM>(info->pszText));
    // The size reported is the laid-out width, so a hidden button reports 0.
    if (info->dwMask & TBIF_SIZE) {
        RECT rc{};
        ItemRect(hwnd, st, static_cast<size_t>(i), rc);
        info->cx = static_cast<WORD>(rc.right - rc.left);
    }
    return i;
}

// Accepts only a bitmap handle in nID with hInst null; the resource form returns -1. The list is
// created on first use at the current bitmapSize, with count only as its initial capacity, so the
// bitmap size must be set before the first add. Returns the index of the first new image.
LRESULT AddBitmap(ToolbarState& st, WPARAM count, const TBADDBITMAP* add)
{
    if (!add || add->hInst)
        return -1;
    auto bitmap = reinterpret_cast<HBITMAP>(add->nID);
    if (!st.ownImages)
        st.ownImages = ImageList_Create(st.bitmapSize.cx, st.bitmapSize.cy, ILC_COLOR24 | ILC_MASK,
                                        static_cast<int>(count), 4);
    const int first = ImageList_GetImageCount(st.ownImages);
    return ImageList_AddMasked(st.ownImages, bitmap, kBitmapMask) < 0 ? -1 : first;
}

// Accepts only an in-memory list (instance 0). Example: "Open\0Save\0\0" on an empty pool adds two
// strings and returns 0; a list that begins with NUL adds nothing and returns the current size.
LRESULT AddStrings(ToolbarState& st, WPARAM instance, LPARAM lParam)
{
    if (instance || !lParam)
        return -1;
    const LRESULT first = static_cast<LRESULT>(st.strings.size());
    // NUL-separated, ending in an empty string.
    for (const char* p = reinterpret_cast<const char*>(lParam); *p; p += std::strlen(p) + 1)
        st.strings.emplace_back(p);
    return first;
}

// Returns the previous handle; neither the old nor the new list is destroyed here.
HIMAGELIST SwapList(HWND hwnd, HIMAGELIST& slot, LPARAM lParam)
{
    HIMAGELIST old = slot;
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

// One switch for all toolbar messages. Anything not listed goes to DefWindowProc.
LRESULT ToolbarMessage(HWND hwnd, ToolbarState& st, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // EndPaint runs even when BeginPaint gives no DC, so the paint cycle is always closed.
        if (HDC dc = BeginPaint(hwnd, &ps))
            Paint(hwnd, dc, st);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE: {
        // While tracking, the pressed look follows whether the pointer is over the armed button,
        // and WM_LBUTTONUP reads that look to decide whether to click. A leave notification is
        // requested whenever the hot button changes, so WM_MOUSELEAVE can clear it.
        const int hit = HitTest(hwnd, st, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (st.tracking && st.pressed >= 0) {
            TbButton& b = st.buttons[static_cast<size_t>(st.pressed)];
            const BYTE old = b.state;
            b.state = hit == st.pressed ? static_cast<BYTE>(b.state | TBSTATE_PRESSED)
                                        : static_cast<BYTE>(b.state & ~TBSTATE_PRESSED);
            if (b.state != old)
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        if (hit != st.hot) {
            st.hot = hit;
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&tme);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_SETFOCUS:
        // On focus the hot index moves to the first usable button, reached by wrapping from n-1,
        // unless it already points at a usable one.
        if (st.hot < 0 || st.hot >= static_cast<int>(st.buttons.size()) ||
            !IsUsable(st.buttons[static_cast<size_t>(st.hot)]))
            st.hot = NextUsable(st, static_cast<int>(st.buttons.size()) - 1, 1);
        InvalidateRect(hwnd, nullptr, FALSE);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KILLFOCUS:
        SetHot(hwnd, st, -1);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        return KeyDown(hwnd, st, wParam) ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        // Asks dialog navigation to leave the arrow keys to KeyDown.
        return DLGC_WANTARROWS;
    case WM_MOUSELEAVE:
        if (GetFocus() == hwnd)
            return 0;  // the hot button stays the keyboard's
        SetHot(hwnd, st, -1);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Presses on separators, empty space or disabled buttons are ignored. A double-click
        // arrives here too (the class has CS_DBLCLKS) and counts as another press. Capture makes
        // sure the matching button-up reaches this window.
        const int hit = HitTest(hwnd, st, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (hit < 0 || !(st.buttons[static_cast<size_t>(hit)].state & TBSTATE_ENABLED))
            return 0;
        st.pressed = hit;
        st.tracking = true;
        st.buttons[static_cast<size_t>(hit)].state |= TBSTATE_PRESSED;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!st.tracking)
            return 0;
        st.tracking = false;
        const int pressed = st.pressed;
        st.pressed = -1;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        // The armed index is checked against the button count before it is used.
        if (pressed < 0 || static_cast<size_t>(pressed) >= st.buttons.size())
            return 0;
        TbButton& b = st.buttons[static_cast<size_t>(pressed)];
        // The button is clicked only if the last mouse move left it pressed, meaning the pointer
        // was released over it.
        const bool inside = (b.state & TBSTATE_PRESSED) != 0;
        b.state &= static_cast<BYTE>(~TBSTATE_PRESSED);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (inside && (b.state & TBSTATE_ENABLED))
            Click(hwnd, st, pressed);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing capture to another window cancels the press without a click.
        if (st.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            st.tracking = false;
            if (st.pressed >= 0 && static_cast<size_t>(st.pressed) < st.buttons.size())
                st.buttons[static_cast<size_t>(st.pressed)].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
            st.pressed = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;

    // Accepted and ignored; layout is always worked out on demand.
    case TB_BUTTONSTRUCTSIZE:
    case TB_AUTOSIZE:
        return 0;
    case TB_ADDBUTTONS:
    case TB_INSERTBUTTON: {
        // TB_ADDBUTTONS appends wParam buttons from an array; TB_INSERTBUTTON inserts one at
        // wParam, clamped to the end. Labels are resolved from the string pool at this moment.
        const auto* in = reinterpret_cast<LPCTBBUTTON>(lParam);
        if (!in)
            return FALSE;
        if (msg == TB_ADDBUTTONS) {
            for (WPARAM i = 0; i < wParam; ++i)
                st.buttons.push_back(FromButton(st, in[i]));
        } else {
            const size_t at = std::min<size_t>(wParam, st.buttons.size());
            st.buttons.insert(st.buttons.begin() + static_cast<std::ptrdiff_t>(at), FromButton(st, *in));
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        if (wParam >= st.buttons.size())
            return FALSE;
        st.buttons.erase(st.buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Indices shift after an erase, so hover and press tracking are reset.
        st.hot = st.pressed = -1;
        st.tracking = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case TB_GETBUTTON:
        if (wParam >= st.buttons.size() || !lParam)
            return FALSE;
        ToButton(st.buttons[wParam], reinterpret_cast<TBBUTTON*>(lParam));
        return TRUE;
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(st.buttons.size());
    case TB_COMMANDTOINDEX:
        return IndexOfCommand(st, wParam);
    // Addresses the button by index, not by command.
    case TB_SETCMDID:
        if (wParam >= st.buttons.size())
            return FALSE;
        st.buttons[wParam].command = static_cast<int>(lParam);
        return TRUE;
    case TB_ENABLEBUTTON:
        // The LOWORD of lParam is the on or off flag; the button is found by command.
        return SetStateBit(hwnd, st, wParam, TBSTATE_ENABLED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_CHECKBUTTON:
        return SetStateBit(hwnd, st, wParam, TBSTATE_CHECKED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_PRESSBUTTON:
        return SetStateBit(hwnd, st, wParam, TBSTATE_PRESSED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_HIDEBUTTON:
        return SetStateBit(hwnd, st, wParam, TBSTATE_HIDDEN, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_INDETERMINATE:
        return SetStateBit(hwnd, st, wParam, TBSTATE_INDETERMINATE, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_ISBUTTONENABLED:
        return StateBit(st, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
        return StateBit(st, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
        return StateBit(st, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
        return StateBit(st, wParam, TBSTATE_HIDDEN);
    case TB_SETSTATE: {
        const int i = IndexOfCommand(st, wParam);
        if (i < 0)
            return FALSE;
        // Replaces the whole state byte with the LOWORD of lParam.
        st.buttons[static_cast<size_t>(i)].state = static_cast<BYTE>(LOWORD(static_cast<DWORD>(lParam)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case TB_GETSTATE: {
        const int i = IndexOfCommand(st, wParam);
        // -1 marks an unknown command; a valid state is a byte, so it is never -1.
        return i < 0 ? -1 : st.buttons[static_cast<size_t>(i)].state;
    }
    case TB_ADDBITMAP:
        return AddBitmap(st, wParam, reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDSTRING:
        return AddStrings(st, wParam, lParam);
    // TB_GETITEMRECT takes an index; TB_GETRECT below takes a command.
    case TB_GETITEMRECT: {
        RECT rc;
        if (!lParam || !ItemRect(hwnd, st, wParam, rc))
            return FALSE;
        *reinterpret_cast<LPRECT>(lParam) = rc;
        return TRUE;
    }
    case TB_GETRECT: {
        const int i = IndexOfCommand(st, wParam);
        RECT rc;
        if (i < 0 || !lParam || !ItemRect(hwnd, st, static_cast<size_t>(i), rc))
            return FALSE;
        *reinterpret_cast<LPRECT>(lParam) = rc;
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        // Stored as given; ButtonSize may still grow it for labels, and TB_GETBUTTONSIZE reports
        // the grown size.
        st.buttonSize = SIZE{LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam))};
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case TB_GETBUTTONSIZE: {
        const SIZE size = ButtonSize(hwnd, st);
        return MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy));
    }
    case TB_SETBITMAPSIZE:
        // An ownImages list that already exists keeps the size it was created with.
        st.bitmapSize = SIZE{LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam))};
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case TB_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(SwapList(hwnd, st.images, lParam));
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(st.images);
    case TB_SETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(SwapList(hwnd, st.disabledImages, lParam));
    case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(st.disabledImages);
    case TB_SETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(SwapList(hwnd, st.hotImages, lParam));
    case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(st.hotImages);
    case TB_SETSTYLE: {
        // Only the low 16 bits, the control's own styles, are replaced; the window style bits
        // above them are kept.
        const DWORD keep = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & 0xFFFF0000u;
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(keep | (static_cast<DWORD>(lParam) & 0xFFFFu)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case TB_GETSTYLE:
        return static_cast<LRESULT>(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & 0xFFFFu);
    case TB_GETBUTTONINFO:
        return ButtonInfo(hwnd, st, wParam, reinterpret_cast<TBBUTTONINFO*>(lParam), false);
    case TB_SETBUTTONINFO:
        return ButtonInfo(hwnd, st, wParam, reinterpret_cast<TBBUTTONINFO*>(lParam), true);
    case TB_GETBUTTONTEXT: {
        const int i = IndexOfCommand(st, wParam);
        if (i < 0)
            return -1;
        const std::string& text = st.buttons[static_cast<size_t>(i)].text;
        // Returns the length without the NUL; with a null lParam only the length is reported.
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case TB_HITTEST: {
        if (!lParam)
            return -1;
        // Returns a button index, or -1 for separators and empty space.
        const int hit = HitTest(hwnd, st, *reinterpret_cast<const POINT*>(lParam));
        return hit;
    }
    case TB_GETHOTITEM:
        return st.hot;
    case TB_SETHOTITEM: {
        const LRESULT old = st.hot;
        // Stored without a range check. An out-of-range value matches no button when painting, and
        // KeyDown checks the range before clicking.
        st.hot = static_cast<int>(static_cast<std::intptr_t>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Windows of this class whose widget is not a ToolbarWidget get plain default handling.
    ToolbarState* st = StateOf(hwnd);
    if (!st)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return ToolbarMessage(hwnd, *st, msg, wParam, lParam);
}

}  // namespace

// A static flag keeps the class from being registered twice. layerDrawn and CS_DBLCLKS are set,
// the latter so double-clicks come as WM_LBUTTONDBLCLK, which is handled as a press.
void RegisterToolbarClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    BuiltinClass cls;
    cls.layerDrawn = true;
    cls.classStyle = CS_DBLCLKS;
    cls.defProc = &ToolbarProc;
    cls.createWidget = [](HWND, const CREATESTRUCT&, QWidget* parent) -> QWidget* {
        auto* w = new ToolbarWidget(parent);
        // Tab reaches the bar, as the desktop's tool bars; a click leaves
        // the focus where it was.
        w->setFocusPolicy(Qt::TabFocus);
        return w;
    };
    RegisterBuiltinClass(TOOLBARCLASSNAME, std::move(cls));
}

// CToolBar's borders are inside the control here: buttons start there.
static void SetOrigin(HWND hwnd, int x, int y)
{
    // Does nothing when the window is not a toolbar.
    if (ToolbarState* st = StateOf(hwnd)) {
        st->origin = POINT{x, y};
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

}  // namespace qlafx

// ---- CControlBar ----
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

// Left and top become the button origin once the window exists; right and bottom matter only to
// CalcFixedLayout.
void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom)
{
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
    if (m_hWnd)
        qlafx::SetOrigin(m_hWnd, cxLeft, cyTop);
}

// Horizontal: the height is the top and bottom borders plus 2 px for each of CBRS_BORDER_TOP and
// CBRS_BORDER_BOTTOM, for example 2+2+2+2 = 8. Vertical: the width is the left and right borders.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    CSize size(0, 0);
    const int edges = ((m_dwStyle & CBRS_BORDER_TOP) ? 2 : 0) + ((m_dwStyle & CBRS_BORDER_BOTTOM) ? 2 : 0);
    if (bHorz)
        size.cy = m_cyTopBorder + m_cyBottomBorder + edges;
    else
        size.cx = m_cxLeftBorder + m_cxRightBorder;
    return size;
}

// Self-deletes after the window is gone only when m_bAutoDelete is set.
void CControlBar::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

// Hidden bars are skipped. The target is the dock site, or else the nearest CFrameWnd among the
// owner and its parents. wParam is passed on as the disable-if-no-handler flag.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    CFrameWnd* target = m_pDockSite;
    for (CWnd* w = GetOwner(); !target && w; w = w->GetParent())
        target = DYNAMIC_DOWNCAST(CFrameWnd, w);
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

// ---- CToolBar ----
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
END_MESSAGE_MAP()

namespace {

// Update handlers set a button's state through its style bits.
class CToolCmdUI : public CCmdUI {
public:
    // Must be set before DoUpdate, since every override goes through it.
    CToolBar* m_pToolBar = nullptr;

    // Disabling also clears the pressed bit, so a disabled button never stays drawn down.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        UINT style = m_pToolBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!bOn)
            style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
        m_pToolBar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    // 0 clears, 1 checks, 2 marks indeterminate. TBBS_CHECKBOX is always added, so an updated
    // button behaves as a check button.
    void SetCheck(int nCheck) override
    {
        UINT style = m_pToolBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            style |= TBBS_CHECKED;
        else if (nCheck == 2)
            style |= TBBS_INDETERMINATE;
        m_pToolBar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }
    // Labels are not changed by update handlers.
    void SetText(LPCSTR) override {}
};

}  // namespace

// Default borders: 6 px at the sides and 2 px at the top and bottom.
CToolBar::CToolBar()
{
    m_cxLeftBorder = m_cxRightBorder = 6;
    m_cyTopBorder = m_cyBottomBorder = 2;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The borders travel to CreateEx packed in a CRect as left, top, right, bottom.
    return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder),
                    nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    qlafx::RegisterToolbarClass();
    // CBRS_* bits stay in m_dwStyle and are taken out of the window style. Only the low 16 bits of
    // dwCtrlStyle become control styles. CBRS_TOOLTIPS maps to TBSTYLE_TOOLTIPS, which
    // ToolbarWidget::event tests before showing a tip.
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD windowStyle = (dwStyle & ~CBRS_ALL) | (dwCtrlStyle & 0xFFFFu);
    if (dwStyle & CBRS_TOOLTIPS)
        windowStyle |= TBSTYLE_TOOLTIPS;
    if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // The new control starts with its own defaults, so the borders and the stored sizes are pushed
    // into it right after creation.
    SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }

BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName)
{
    // Only numeric ids can be looked up in the toolbar table.
    if (!IS_INTRESOURCE(lpszResourceName))
        return FALSE;
    const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpszResourceName));
    const qlafx::ToolbarTable* table = qlafx::FindToolbar(id);
    if (!table)
        return FALSE;
    if (!SetButtons(table->commands.data(), static_cast<int>(table->commands.size())))
        return FALSE;
    // The table gives the image size, as a toolbar resource does; buttons
    // are 7 pixels larger each way.
    const CSize image(table->buttonWidth, table->buttonHeight);
    // Sizes are set before LoadBitmap because AddBitmap creates its list at the bitmap size, and
    // LoadBitmap divides by m_sizeImage.cx. Example: 16x15 images give 23x22 buttons.
    SetSizes(CSize(image.cx + 7, image.cy + 7), image);
    return LoadBitmap(lpszResourceName);
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName)
{
    // count is the bitmap width over the image width, for example 160 / 16 = 10, and serves only
    // as the list's initial capacity. The bitmap is deleted after the add, and the result is TRUE
    // when TB_ADDBITMAP returns 0 or more.
    HBITMAP bitmap = ::LoadBitmap(AfxGetResourceHandle(), lpszResourceName);
    if (!bitmap)
        return FALSE;
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    const int count = m_sizeImage.cx > 0 ? info.bmWidth / m_sizeImage.cx : 0;
    // The control keeps its own copy of the images.
    const bool added = SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&add)) >= 0;
    DeleteObject(bitmap);
    return added;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    // Clears all buttons, then adds one at a time. Separators take no image, so ids {A,
    // ID_SEPARATOR, B} give A image 0 and B image 1. A null array makes nIDCount buttons with
    // command 0. The first failed add returns FALSE and keeps the buttons added so far.
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON button{};
        button.fsState = TBSTATE_ENABLED;
        button.iString = -1;
        const UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (lpIDArray && id == ID_SEPARATOR) {
            button.fsStyle = TBSTYLE_SEP;
        } else {
            button.idCommand = static_cast<int>(id);
            button.iBitmap = image++;
        }
        if (!SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button)))
            return FALSE;
    }
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    // Stored in members for later CreateEx and LoadBitmap calls. The bitmap size is sent before
    // the button size.
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(static_cast<WORD>(sizeImage.cx), static_cast<WORD>(sizeImage.cy)));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(static_cast<WORD>(sizeButton.cx), static_cast<WORD>(sizeButton.cy)));
    Invalidate();
}

void CToolBar::SetHeight(int cyHeight)
{
    // Any value of 0 or more overrides the button-based depth in CalcFixedLayout; a dock site
    // relays out at once.
    m_nHeight = cyHeight;
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
}

int CToolBar::CommandToIndex(UINT nIDFind) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind)); }

// Separators report ID_SEPARATOR and bad indices report 0.
UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button{};
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return (button.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    // A failed lookup leaves a zero rect instead of stale contents.
    if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)) && lpRect)
        *lpRect = RECT{0, 0, 0, 0};
}

// The low word is the style byte. The high word is the state with the enabled bit flipped, so
// enabled plus checked reads as just the checked bit, and a disabled button shows the
// TBSTATE_ENABLED bit set. A bad index gives 0.
UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON button{};
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return MAKELONG(button.fsStyle, static_cast<BYTE>(button.fsState ^ TBSTATE_ENABLED));
}

// Reverses the packing of GetButtonStyle. A bad index makes TB_GETBUTTONINFO return -1 and ends
// the call.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX;
    if (SendMessage(TB_GETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info)) < 0)
        return;
    const BYTE style = static_cast<BYTE>(LOWORD(nStyle));
    const BYTE state = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    if (info.fsStyle == style && info.fsState == state)
        return;  // no repaint for a state that stays
    info.fsStyle = style;
    info.fsState = state;
    SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON button{};
    // The result of TB_GETBUTTON is not checked; the outputs use the same packing as
    // GetButtonStyle.
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button));
    nID = static_cast<UINT>(button.idCommand);
    nStyle = MAKELONG(button.fsStyle, static_cast<BYTE>(button.fsState ^ TBSTATE_ENABLED));
    iImage = button.iBitmap;
}

// Replaces command, image, style and state together, with the state unpacked as in SetButtonStyle.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_COMMAND | TBIF_IMAGE | TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX;
    info.idCommand = static_cast<int>(nID);
    info.iImage = iImage;
    info.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    info.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

BOOL CToolBar::SetButtonText(int nIndex, LPCSTR lpszText)
{
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    // A null text clears the label. Any non-empty label grows every button through ButtonSize.
    info.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return static_cast<BOOL>(
        SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info)));
}

CString CToolBar::GetButtonText(int nIndex) const
{
    // Labels longer than 255 chars are cut to fit the buffer; a failed lookup leaves it zeroed and
    // returns an empty string.
    char text[256] = {};
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = text;
    info.cchText = sizeof text;
    SendMessage(TB_GETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
    return CString(text);
}

int CToolBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Horizontal width is the right edge of the last button plus the right border, and stretching
    // gives 32767. Example: borders 6/6/2/2, three 23x22 buttons and no border styles: the last
    // right edge is 6+69 = 75, so cx = 81 and cy = 4 + 22 = 26. Any m_nHeight of 0 or more
    // replaces the height.
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    const int count = GetCount();
    RECT last{0, 0, 0, 0};
    if (count > 0)
        GetItemRect(count - 1, &last);
    const DWORD buttonSize = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    const int depth = m_nHeight >= 0 ? m_nHeight : (bHorz ? HIWORD(buttonSize) : LOWORD(buttonSize));
    if (bHorz) {
        size.cy = m_nHeight >= 0 ? m_nHeight : size.cy + depth;
        size.cx = bStretch ? 32767 : last.right + m_cxRightBorder;
    } else {
        size.cx += depth;
        size.cy = bStretch ? 32767 : last.bottom + m_cyBottomBorder;
    }
    return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One CToolCmdUI is reused for every button, and the button count is fixed before the loop.
    // Separators get no update.
    CToolCmdUI state;
    state.m_pToolBar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT i = 0; i < state.m_nIndexMax; ++i) {
        UINT id = 0, style = 0;
        int image = 0;
        GetButtonInfo(static_cast<int>(i), id, style, image);
        if (LOWORD(style) & TBSTYLE_SEP)
            continue;
        state.m_nIndex = i;
        state.m_nID = id;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
