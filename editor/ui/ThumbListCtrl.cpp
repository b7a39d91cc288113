/*
 * Implements a grid of thumbnail cells painted by hand. Items live in m_items in order; item i
 * sits at column i % m_columns and row i / m_columns, shifted up by m_scrollPos, and GetItemRect,
 * HitTest, EnsureVisible and the erase code all work from that mapping. Layout sets the list area
 * and column count from the client size, and UpdateScrollBar derives m_contentHeight and keeps the
 * child scroll bar in step. Cells are drawn in OnPaint or at once through RefreshItem. Mouse, key
 * and character messages go through SelectItem, which redraws changed cells and tells the parent
 * through WM_THUMBLIST_NOTIFY.
 */
#include "editor/ui/ThumbListCtrl.h"

#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/SkinDrawing.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CThumbListCtrl, CWnd)

BEGIN_MESSAGE_MAP(CThumbListCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

// Pixels scrolled per scroll-bar arrow click.
constexpr int kLineStep = 5;
// Side of the icon drawn in a cell that has no thumbnail.
constexpr int kIconSize = 32;
// Vertical step between wrapped caption lines.
constexpr int kLineHeight = 14;

bool IsInside(const RECT& r, POINT p)
{
    // Half-open test: the right and bottom edges lie outside.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Bytes of the character that starts at text (a multi-byte character counts
// as one).
int CharLength(const char* text)
{
    const auto lead = static_cast<unsigned char>(*text);
    // Lead byte below 0x80 gives one byte, from 0xC0 two, from 0xE0 three, from 0xF0 four; a
    // continuation byte (0x80 to 0xBF) met on its own counts as one.
    int n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Stops at a terminator inside the sequence, so a cut character never walks past the string's
    // end; lead 0xE3 followed by '\0' gives 1.
    for (int i = 1; i < n; ++i)
        if (text[i] == '\0')
            return i;
    return n;
}

}  // namespace

CThumbListCtrl::CThumbListCtrl() = default;

CThumbListCtrl::~CThumbListCtrl()
{
    DestroyWindow();
}

const ThumbListItem* CThumbListCtrl::GetItem(int index) const
{
    // Null for any index outside 0 to count - 1, so callers use it as their bounds check.
    return index >= 0 && index < GetItemCount() ? &m_items[static_cast<size_t>(index)] : nullptr;
}

int CThumbListCtrl::AddItem(const char* text, CQLImage* thumbnail)
{
    ThumbListItem item;
    item.thumbnail = thumbnail;
    // Null text leaves the caption empty; longer text is cut to 127 bytes, and the zeroed array
    // keeps it terminated.
    if (text)
        std::strncpy(item.text, text, sizeof item.text - 1);
    m_items.push_back(item);
    // Each new row raises the content height, so the scroll bar is refreshed on every add.
    UpdateScrollBar();
    return GetItemCount() - 1;
}

void CThumbListCtrl::DeleteAllItems()
{
    m_items.clear();
    // Scroll position, hover and the deferred selection all refer to the old items, so they reset.
    m_scrollPos = 0;
    m_hover = -1;
    m_selectOnUp = FALSE;
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate();
    // The notice is sent even when the list was already empty.
    NotifySelChange();
}

void CThumbListCtrl::SetItemData(int index, DWORD value)
{
    if (GetItem(index))
        m_items[static_cast<size_t>(index)].data = value;
}

void CThumbListCtrl::SetItemThumbnail(int index, CQLImage* thumbnail)
{
    if (GetItem(index))
        m_items[static_cast<size_t>(index)].thumbnail = thumbnail;
}

DWORD CThumbListCtrl::GetItemData(int index) const
{
    const ThumbListItem* item = GetItem(index);
    return item ? item->data : 0;
}

int CThumbListCtrl::GetCurSel() const
{
    // Selection is a flag per item; the lowest selected index counts as current.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[static_cast<size_t>(i)].selected)
            return i;
    return -1;
}

int CThumbListCtrl::GetLastSelected() const
{
    // Scans from the end; the highest selected index is where Right and Down move from.
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (m_items[static_cast<size_t>(i)].selected)
            return i;
    return -1;
}

// ---- geometry -------------------------------------------------------------

RECT CThumbListCtrl::GetItemRect(int index) const
{
    if (!GetItem(index))
        return RECT{};
    // With 3 columns, item 7 sits at column 1, row 2: x 120, y 300 minus the scroll.
    const int x = kCellWidth * (index % m_columns);
    const int y = kCellHeight * (index / m_columns) - m_scrollPos;
    const int areaHeight = m_listArea.bottom - m_listArea.top;
    // Cells wholly above or below the list area give an empty rectangle, which DrawCell skips.
    if (y + kCellHeight < 0 || y > areaHeight)
        return RECT{};
    // The rectangle stops one pixel short on the right and bottom; DrawCell grows it by one for
    // the fill.
    return RECT{x, y, x + kCellWidth - 1, y + kCellHeight - 1};
}

int CThumbListCtrl::HitTest(int x, int y) const
{
    // Points left of the grid or above the first row miss.
    if (x < 0 || y + m_scrollPos < 0)
        return -1;
    const int column = x / kCellWidth;
    if (column >= m_columns)
        return -1;
    // 4 columns, scroll 100, point (250, 80): column 250 / 120 = 2, row (80 + 100) / 150 = 1,
    // index 6.
    const int index = column + m_columns * ((y + m_scrollPos) / kCellHeight);
    // Also misses the empty end of a part row and everything below the last row.
    return index < GetItemCount() ? index : -1;
}

int CThumbListCtrl::MaxScroll() const
{
    // Zero when the content fits the list area.
    return std::max(0, m_contentHeight - (m_listArea.bottom - m_listArea.top));
}

void CThumbListCtrl::Layout(int cx, int cy)
{
    // A one-pixel border on three sides; the right side leaves room for the scroll bar plus the
    // border.
    m_listArea = RECT{1, 1, cx - (kScrollBarWidth + 1), cy - 1};
    // At least one column, even when the window is narrower than a cell.
    m_columns = std::max(1, (m_listArea.right - m_listArea.left) / kCellWidth);
}

void CThumbListCtrl::UpdateScrollBar()
{
    // Counts (count / columns + 1) rows: 7 items in 4 columns give 2 rows (300), 8 give 3 rows
    // (450), and an empty list still gives one.
    m_contentHeight = (GetItemCount() / m_columns + 1) * kCellHeight;
    // Before OnCreate makes the bar, only the height is kept.
    if (!m_scrollBar.m_hWnd)
        return;
    const int areaHeight = m_listArea.bottom - m_listArea.top;
    // The bar stays visible while scrolled, even if the content now fits, so the view can still
    // scroll back.
    if (m_scrollPos > 0 || m_contentHeight > areaHeight) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // nMax is the content height and nPage the visible height, so the thumb's size shows the
        // visible share.
        si.nMax = m_contentHeight;
        si.nPage = static_cast<UINT>(std::max(0, areaHeight));
        si.nPos = m_scrollPos;
        m_scrollBar.SetScrollInfo(&si);
        m_scrollBar.ShowWindow(SW_SHOW);
    } else {
        m_scrollBar.ShowWindow(SW_HIDE);
    }
}

void CThumbListCtrl::ScrollTo(int pos)
{
    // Clamped to 0 to MaxScroll; an unchanged position skips the redraw.
    pos = std::clamp(pos, 0, MaxScroll());
    if (pos == m_scrollPos)
        return;
    m_scrollPos = pos;
    UpdateScrollBar();
    Invalidate();
}

void CThumbListCtrl::EnsureVisible(int index)
{
    if (!GetItem(index))
        return;
    const int row = index / m_columns;
    const int top = kCellHeight * row - m_scrollPos;
    // A row whose top and bottom both lie within the list area stays put.
    if (top >= m_listArea.top && top + kCellHeight - 1 <= m_listArea.bottom)
        return;
    // Otherwise the row is brought to the top, clamped so the view never scrolls past the
    // content's end; row 5 asks for 750.
    m_scrollPos = std::clamp(row * kCellHeight, 0, MaxScroll());
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate();
}

// ---- notices --------------------------------------------------------------

void CThumbListCtrl::Notify(int code, LPARAM lParam)
{
    // Before creation there is no parent to tell.
    if (!m_hWnd)
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_THUMBLIST_NOTIFY, static_cast<WPARAM>(code), lParam);
}

void CThumbListCtrl::NotifyDelete() { Notify(ThumbListDelete, reinterpret_cast<LPARAM>(this)); }
void CThumbListCtrl::NotifyCode2() { Notify(ThumbListCode2, reinterpret_cast<LPARAM>(this)); }
void CThumbListCtrl::NotifyCode3() { Notify(ThumbListCode3, reinterpret_cast<LPARAM>(this)); }
// The base class has no icons; a derived class can supply one for items without a thumbnail.
HICON CThumbListCtrl::GetItemIcon(int) { return nullptr; }
// Activate passes the item index as lParam, not the control.
void CThumbListCtrl::NotifyActivate(int index) { Notify(ThumbListActivate, index); }
void CThumbListCtrl::NotifySelChange() { Notify(ThumbListSelChange, reinterpret_cast<LPARAM>(this)); }

// ---- selection ------------------------------------------------------------

int CThumbListCtrl::FocusItem() const
{
    if (m_items.empty())
        return -1;
    return std::max(0, GetCurSel());
}

void CThumbListCtrl::RefreshFocusMove(int before)
{
    const int now = FocusItem();
    if (now != before) {
        // RefreshItem does nothing for -1, so moving from or to an empty list needs no special
        // case.
        RefreshItem(before);
        RefreshItem(now);
    }
}

void CThumbListCtrl::SelectItem(UINT flags, int index)
{
    const int count = GetItemCount();
    // Taken before the change so the old focus cell can be redrawn afterwards.
    const int focusBefore = FocusItem();
    // -1 clears every selection, redrawing only the cells that change.
    if (index == -1) {
        for (int i = 0; i < count; ++i) {
            if (m_items[static_cast<size_t>(i)].selected) {
                m_items[static_cast<size_t>(i)].selected = 0;
                RefreshItem(i);
            }
        }
        RefreshFocusMove(focusBefore);
        NotifySelChange();
        return;
    }
    // -2 selects all; this path repaints the whole window and sends no notice.
    if (m_multiSelect && index == -2) {
        for (ThumbListItem& item : m_items)
            item.selected = 1;
        if (m_hWnd)
            Invalidate();
        return;
    }
    // Other out-of-range indices, and -2 without multi-select, do nothing.
    if (index < 0 || index >= count)
        return;
    // Ctrl toggles one item and leaves the rest as they are.
    if (m_multiSelect && (flags & MK_CONTROL)) {
        ThumbListItem& item = m_items[static_cast<size_t>(index)];
        item.selected = !item.selected;
        RefreshItem(index);
        RefreshFocusMove(focusBefore);
        NotifySelChange();
        return;
    }
    if (m_multiSelect && (flags & MK_SHIFT)) {
        // Shift marks from the first selected item (item 0 when none) to index; selection at 2 and
        // Shift on 5 marks 2 to 5. Selections outside the range stay, and no notice is sent.
        const int anchor = std::max(0, GetCurSel());
        for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
            m_items[static_cast<size_t>(i)].selected = 1;
        if (m_hWnd)
            Invalidate();
        return;
    }
    // Plain select: only index stays selected, and only cells whose flag changes are redrawn.
    for (int i = 0; i < count; ++i) {
        const int want = i == index ? 1 : 0;
        if (m_items[static_cast<size_t>(i)].selected != want) {
            m_items[static_cast<size_t>(i)].selected = want;
            RefreshItem(i);
        }
    }
    RefreshFocusMove(focusBefore);
    NotifySelChange();
}

bool CThumbListCtrl::Matches(int index, UINT key) const
{
    const auto first = static_cast<unsigned char>(m_items[static_cast<size_t>(index)].text[0]);
    // Compares the caption's first byte with the key code; a lower-case first letter also matches
    // its upper-case key code, so 'a' (97) matches key 65.
    return first == key || (first >= 'a' && first <= 'z' && first == key + 32);
}

void CThumbListCtrl::FindByKey(UINT key)
{
    const int count = GetItemCount();
    if (count == 0)
        return;
    // Starts at the current item, or at item 0 when none is selected.
    int at = std::max(0, GetCurSel());
    int run = 0;
    // Skips the run of matching items that starts at the current one: with "Apple", "Ant", "Bee",
    // "Axe" and item 0 current, key A passes items 0 and 1.
    while (run < count && Matches(at, key)) {
        at = (at + 1) % count;
        ++run;
    }
    // Searches the other count - run items with wrap-around, so the example above selects "Axe";
    // when every item matches, run equals count and nothing changes.
    for (int n = 0; n < count - run; ++n, at = (at + 1) % count) {
        if (Matches(at, key)) {
            SelectItem(0, at);
            EnsureVisible(at);
            return;
        }
    }
}

// ---- painting -------------------------------------------------------------

void CThumbListCtrl::RefreshItem(int index)
{
    // Draws straight to a client DC instead of invalidating, so the cell changes at once.
    if (!m_hWnd || !GetItem(index))
        return;
    CClientDC dc(this);
    // Clipped to the list area so cells never paint over the border or the scroll bar.
    dc.IntersectClipRect(&m_listArea);
    DrawCell(&dc, index);
}

void CThumbListCtrl::OnPaint()
{
    CPaintDC dc(this);
    dc.IntersectClipRect(&m_listArea);
    // Every item is drawn; DrawCell drops those scrolled out of view.
    for (int i = 0; i < GetItemCount(); ++i)
        DrawCell(&dc, i);
    // An empty list shows the focus round its area.
    if (m_items.empty() && ::GetFocus() == m_hWnd) {
        RECT mark = m_listArea;
        ::InflateRect(&mark, -1, -1);
        if (!::IsRectEmpty(&mark))
            dc.DrawFocusRect(&mark);
    }
}

BOOL CThumbListCtrl::OnEraseBkgnd(CDC* dc)
{
    RECT area;
    GetClientRect(&area);
    // Only a visible scroll bar narrows the area to fill.
    if (m_scrollBar.m_hWnd && m_scrollBar.IsWindowVisible())
        area.right -= kScrollBarWidth;
    // What the cells do not cover: right of the block, the empty end of a
    // part row, and below the rows.
    const int count = GetItemCount();
    // Right edge of the block of cells, limited to the window.
    const int blockRight = std::min<int>(area.right, m_columns * kCellWidth);
    // 10 items in 4 columns, scroll 0: full rows end at 300, the part row holds 2 cells, so x 240
    // to blockRight over y 300 to 450 is filled, then everything below 450.
    const int fullBottom = (count / m_columns) * kCellHeight - m_scrollPos;
    const int rest = count % m_columns;
    dc->FillSolidRect(blockRight, area.top, area.right - blockRight, area.bottom - area.top, m_bkColor);
    int below = fullBottom;
    if (rest) {
        dc->FillSolidRect(rest * kCellWidth, fullBottom, blockRight - rest * kCellWidth, kCellHeight, m_bkColor);
        below += kCellHeight;
    }
    // Never starts above the area when scrolled down.
    below = std::max<int>(below, area.top);
    if (below < area.bottom)
        dc->FillSolidRect(area.left, below, blockRight - area.left, area.bottom - below, m_bkColor);
    // The one-pixel black frame fills the border that Layout leaves round the list area.
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&area, &black);
    return TRUE;
}

void CThumbListCtrl::DrawCell(CDC* dc, int index)
{
    const RECT cell = GetItemRect(index);
    // An empty rectangle from GetItemRect means the cell is out of view.
    if (cell.right == cell.left)
        return;
    const ThumbListItem& item = m_items[static_cast<size_t>(index)];
    COLORREF fill = RGB(240, 240, 240), caption = RGB(0, 0, 0);
    if (item.selected) {
        // Selected cells are darker while the control has focus.
        fill = ::GetFocus() == m_hWnd ? RGB(64, 64, 64) : RGB(128, 128, 128);
        caption = RGB(255, 255, 255);
    }
    // The fill reaches one pixel past the cell on every side, closing the gap GetItemRect leaves.
    const RECT grown{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
    dc->FillSolidRect(&grown, fill);

    const RECT hoverZone{cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1};
    // The hover frame shows only while the last mouse position lies inside the cell's inner zone.
    if (index == m_hover && IsInside(hoverZone, m_mouseAt)) {
        CBrush grey(RGB(128, 128, 128));
        dc->FrameRect(&cell, &grey);
    }

    if (item.thumbnail) {
        // The algorithm thread writes thumbnails into the caller's images.
        CSingleLock lock(&theAlgorithmThread.GetThumbnailLock(), TRUE);
        DrawThumbnail(dc, cell, item.thumbnail);
    } else if (HICON icon = GetItemIcon(index)) {
        // Centred across; the same offset is used downward, so the icon sits as far from the top
        // as from the sides: a 119-wide cell gives (119 - 32) / 2 = 43.
        const int offset = (cell.right - cell.left - kIconSize) / 2;
        dc->DrawIcon(cell.left + offset, cell.top + offset, icon);
    }

    // Font, background mode and text colour are put back afterwards, leaving the DC as it was
    // found.
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(caption);
    DrawCaption(dc, cell, item.text);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
    // The keyboard's place, inside the hover frame; the cell is drawn afresh
    // each time, so the mark never inverts itself away.
    if (::GetFocus() == m_hWnd && index == FocusItem()) {
        RECT mark = cell;
        ::InflateRect(&mark, -2, -2);
        dc->DrawFocusRect(&mark);
    }
}

void CThumbListCtrl::DrawThumbnail(CDC* dc, const RECT& cell, CQLImage* image)
{
    UINT iw = 0, ih = 0;
    // An image of zero size draws nothing, not even its frame.
    image->GetSize(&iw, &ih);
    if (iw == 0 || ih == 0)
        return;
    // The picture box leaves 9 pixels at the sides, 5 on top and 44 at the bottom for the caption;
    // a 119 x 149 cell gives a 101 x 100 box.
    const RECT box{cell.left + 9, cell.top + 5, cell.right - 9, cell.bottom - 44};
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    RECT fit = box;
    // Wider images take the box's full width and a scaled height centred vertically; the rest take
    // the full height. A 400 x 200 image gives h = 101 * 200 / 400 = 50, offset (100 - 50) / 2 =
    // 25.
    if (iw > ih) {
        // The product is taken in 64 bits so large image sizes cannot overflow int.
        const int h = static_cast<int>(static_cast<long long>(bw) * ih / iw);
        fit.top = box.top + (bh - h) / 2;
        fit.bottom = fit.top + h;
    } else {
        const int w = static_cast<int>(static_cast<long long>(bh) * iw / ih);
        fit.left = box.left + (bw - w) / 2;
        fit.right = fit.left + w;
    }
    // A grey drop shadow three pixels down and right, its light frame, then a black frame round
    // the picture.
    const RECT shadow{fit.left + 3, fit.top + 3, fit.right + 1, fit.bottom + 1};
    dc->FillSolidRect(&shadow, RGB(122, 122, 122));
    CBrush light(RGB(200, 200, 200)), black(RGB(0, 0, 0));
    const RECT shadowFrame{shadow.left - 1, shadow.top - 1, shadow.right + 1, shadow.bottom + 1};
    dc->FrameRect(&shadowFrame, &light);
    dc->FrameRect(&fit, &black);

    // The image fills the inside of the black frame; a fit too small for that draws only the
    // frame.
    const int fw = fit.right - fit.left - 2, fh = fit.bottom - fit.top - 2;
    if (fw <= 0 || fh <= 0)
        return;
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    const BITMAPINFO info = DibHeaderOf(*image, static_cast<int>(ih));
    ::StretchDIBits(dc->GetSafeHdc(), fit.left + 1, fit.top + 1, fw, fh, 0, 0, static_cast<int>(iw),
                    static_cast<int>(ih), image->GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
}

void CThumbListCtrl::DrawCaption(CDC* dc, const RECT& cell, const char* text)
{
    const int cellWidth = cell.right - cell.left;
    // Captions start 45 pixels above the cell's bottom, in the band the picture box leaves.
    int y = cell.bottom - 45;
    const SIZE whole = dc->GetTextExtent(text);
    // A caption that fits with 5 pixels to spare is drawn once, centred.
    if (whole.cx <= cellWidth - 5) {
        dc->TextOut(cell.left + (cellWidth - whole.cx) / 2, y, text);
        return;
    }
    const char* line = text;
    const char* end = text;
    // Otherwise the text wraps by whole characters: one character at a time is added, and when the
    // line grows wider than cellWidth - 16 it is drawn, including the character that made it too
    // wide, and a new line begins after it.
    while (*end) {
        end += CharLength(end);
        const int bytes = static_cast<int>(end - line);
        if (dc->GetTextExtent(line, bytes).cx > cellWidth - 16) {
            dc->TextOut(cell.left + 5, y, line, bytes);
            y += kLineHeight;
            line = end;
        }
    }
    // Whatever follows the last break is drawn on the next line.
    if (*line)
        dc->TextOut(cell.left + 5, y, line);
}

// ---- messages -------------------------------------------------------------

int CThumbListCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // A vertical bar with child id 1; its real place is set below. If it cannot be made, creation
    // of the control fails.
    if (!m_scrollBar.Create(WS_CHILD | SBS_VERT, RECT{0, 0, 100, 100}, this, 1))
        return -1;
    // Made once here; DrawCell selects it for captions.
    CreatePixelFont(&m_font, "Arial", 12, FALSE);
    RECT client;
    GetClientRect(&client);
    // The client rectangle's right and bottom are its width and height.
    Layout(client.right, client.bottom);
    m_scrollBar.MoveWindow(client.right - kScrollBarWidth, 0, kScrollBarWidth, client.bottom);
    UpdateScrollBar();
    return 0;
}

void CThumbListCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (m_scrollBar.m_hWnd)
        m_scrollBar.MoveWindow(cx - kScrollBarWidth, 0, kScrollBarWidth, cy);
    Layout(cx, cy);
    // Resizing resets the scroll to the top, since the column count, and so every row's place, may
    // change.
    m_scrollPos = 0;
    UpdateScrollBar();
}

void CThumbListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    // A page is the list area's height.
    const int page = m_listArea.bottom - m_listArea.top;
    switch (code) {
    case SB_LINEUP: ScrollTo(m_scrollPos - kLineStep); break;
    case SB_LINEDOWN: ScrollTo(m_scrollPos + kLineStep); break;
    case SB_PAGEUP: ScrollTo(m_scrollPos - page); break;
    case SB_PAGEDOWN: ScrollTo(m_scrollPos + page); break;
    // Both track and position jump to pos from the message.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(static_cast<int>(pos)); break;
    default: CWnd::OnVScroll(code, pos, bar); break;
    }
}

BOOL CThumbListCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // The wheel scrolls only when the content overflows, by delta pixels: one notch of 120 forward
    // scrolls up 120.
    if (m_contentHeight > m_listArea.bottom - m_listArea.top)
        ScrollTo(m_scrollPos - delta);
    return TRUE;
}

void CThumbListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // Takes focus so key messages and the focus mark follow the click.
    SetFocus();
    m_pressAt = point;
    m_buttonHeld = TRUE;
    m_selectOnUp = FALSE;
    const int hit = HitTest(point.x, point.y);
    // A click on empty space clears the selection and one on an unselected item selects it; a
    // press on an already selected item changes nothing yet and is applied on release, where the
    // same flags choose toggle, range or single.
    if (hit < 0)
        SelectItem(flags, -1);
    else if (!m_items[static_cast<size_t>(hit)].selected)
        SelectItem(flags, hit);
    else
        m_selectOnUp = TRUE;
}

void CThumbListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    m_buttonHeld = FALSE;
    // Applies the deferred selection at the release point; a release off every item leaves the
    // selection as it was.
    if (m_selectOnUp) {
        m_selectOnUp = FALSE;
        const int hit = HitTest(point.x, point.y);
        if (hit >= 0)
            SelectItem(flags, hit);
    }
}

void CThumbListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // Hover tracking pauses while the left button is held.
    if (flags & MK_LBUTTON)
        return;
    m_buttonHeld = FALSE;
    m_mouseAt = point;
    const int hit = HitTest(point.x, point.y);
    // Only a change of hovered item redraws, the old cell then the new; -1 means none and
    // RefreshItem skips it.
    if (hit == m_hover)
        return;
    const int old = m_hover;
    m_hover = hit;
    RefreshItem(old);
    RefreshItem(hit);
}

void CThumbListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // A double-click on an item sends ThumbListActivate with its index.
    const int hit = HitTest(point.x, point.y);
    if (hit >= 0)
        NotifyActivate(hit);
}

// The selected cells darken and the focus item takes its mark.
void CThumbListCtrl::OnSetFocus(CWnd* oldWnd)
{
    CWnd::OnSetFocus(oldWnd);
    // An empty list repaints whole so OnPaint can draw its focus rectangle.
    if (m_items.empty())
        Invalidate();
    const int focusItem = FocusItem();
    // Only selected cells and the focus cell look different with focus, so only they are redrawn.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[static_cast<size_t>(i)].selected || i == focusItem)
            RefreshItem(i);
}

void CThumbListCtrl::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    // Losing focus repaints everything so selected cells lighten and the focus mark goes.
    Invalidate();
}

void CThumbListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int count = GetItemCount();
    if (count == 0)
        return;
    // With items but nothing selected, any key first selects item 0 and does nothing else.
    if (GetCurSel() < 0) {
        SelectItem(0, 0);
        EnsureVisible(0);
        return;
    }
    // Bits 0 to 7 of flags hold the scan code.
    const UINT scan = flags & 0xFF;
    const bool extended = (flags & 0x100) != 0;  // the extended-key bit of the high word
    // Keys neither extended nor within scan codes 71 to 81, such as letter keys, go to
    // find-by-first-letter.
    if (!extended && (scan < 71 || scan > 81)) {
        FindByKey(key);
        return;
    }
    // Shift held (a negative key state) turns an arrow into a range selection.
    const UINT range = ::GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0;
    const int first = GetCurSel(), last = GetLastSelected();
    int target = -1;
    switch (key) {
    case VK_PRIOR: OnVScroll(SB_PAGEUP, 0, nullptr); return;
    case VK_NEXT: OnVScroll(SB_PAGEDOWN, 0, nullptr); return;
    case VK_END: SelectItem(0, count - 1); EnsureVisible(count - 1); return;
    case VK_HOME: SelectItem(0, 0); EnsureVisible(0); return;
    // Left and Up move from the first selected item, Right and Down from the last; a step past the
    // grid's edge gives -1 and nothing happens. 4 columns, 12 items, last selected 9: Down needs 9
    // < 8, so it stays.
    case VK_LEFT: target = first > 0 ? first - 1 : -1; break;
    case VK_UP: target = first - m_columns >= 0 ? first - m_columns : -1; break;
    case VK_RIGHT: target = last < count - 1 ? last + 1 : -1; break;
    case VK_DOWN: target = last < count - m_columns ? last + m_columns : -1; break;
    // Delete only notifies the parent; the control removes nothing itself.
    case VK_DELETE: NotifyDelete(); return;
    default: CWnd::OnKeyDown(key, repeat, flags); return;
    }
    if (target >= 0) {
        SelectItem(range, target);
        EnsureVisible(target);
    }
}

void CThumbListCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Character 1 is Ctrl+A, selecting all when multi-select is on.
    if (ch == 1) {
        SelectItem(0, -2);
    } else if (ch == 13 || ch == 10) {
        const int first = GetCurSel();
        if (first >= 0)
            NotifyActivate(first);
    } else {
        CWnd::OnChar(ch, repeat, flags);
    }
}
