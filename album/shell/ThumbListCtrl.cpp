/*
 * Shows a custom-drawn list of captioned items, either as thumbnail cells or as detail lines, with
 * its own vertical scroll bar child. The layout state in m_geo (item area, scroll offset, columns
 * and content height) is kept by the shared list helpers such as LayoutList, ListContentHeight and
 * ListClampScroll, and every drawing and scrolling path reads it. Selection changes pass through
 * ApplySelection and then repaint only the items that changed, or the whole control. Each
 * selection change ends in OnSelChanged, which by default sends WM_THUMBLIST_NOTIFY to the parent
 * synchronously. Selected-cell gradients are cached in two memory DCs, one for the focused look
 * and one for the unfocused look, and each is rebuilt only when the cell size changes.
 */
#include "album/shell/ThumbListCtrl.h"

#include "album/shell/FillGradient.h"
#include "editor/ui/SkinDrawing.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace shelf {

IMPLEMENT_DYNAMIC(CThumbListCtrl, CWnd)

BEGIN_MESSAGE_MAP(CThumbListCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

constexpr int kCaptionLine = 12;

// The whole source image is stretched into the target with the given stretch mode, and the
// previous mode is restored afterwards. Images with no size, and empty targets, are skipped.
void StretchImage(CDC* dc, const CQLImage& image, const RECT& to, int mode)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    if (w == 0 || h == 0 || to.right <= to.left || to.bottom <= to.top)
        return;
    const int old = dc->SetStretchBltMode(mode);
    const BITMAPINFO info = DibHeaderOf(image, static_cast<int>(h));
    ::StretchDIBits(dc->GetSafeHdc(), to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0,
                    static_cast<int>(w), static_cast<int>(h), image.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(old);
}

} // namespace

CThumbListCtrl::~CThumbListCtrl()
{
    // Each cached bitmap is selected back out of its memory DC before the DC and bitmap members
    // are destroyed. This is done only for faces whose DC was created.
    for (SelectedFace& face : m_selected)
        if (face.dc.GetSafeHdc())
            face.dc.SelectObject(face.old);
    DestroyWindow();
}

int CThumbListCtrl::AddItem(const char* text, CQLImage* image)
{
    ThumbListItem item;
    CopyCaption(item.text, text);
    item.image = image;
    m_items.push_back(item);
    // Content height is recomputed on every add, so the scroll range follows the list. The result
    // is the new item's index.
    UpdateScrollBar();
    return GetItemCount() - 1;
}

void CThumbListCtrl::DeleteAllItems()
{
    m_items.clear();
    // Scroll, hover and pending-click state are reset so none of them refers to a removed item.
    // The parent is still told that the selection changed.
    m_geo.scroll = 0;
    m_hover = -1;
    m_pendingClick = FALSE;
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate();
    OnSelChanged();
}

ThumbListItem CThumbListCtrl::GetItem(int index) const
{
    // An out-of-range index gives a default-constructed item, so GetItemData then returns that
    // item's default data.
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)] : ThumbListItem{};
}

void CThumbListCtrl::SetItem(int index, const ThumbListItem& item)
{
    if (index >= 0 && index < GetItemCount())
        m_items[static_cast<std::size_t>(index)] = item;
}

void CThumbListCtrl::SetItemData(int index, DWORD_PTR data)
{
    if (index >= 0 && index < GetItemCount())
        m_items[static_cast<std::size_t>(index)].data = data;
}

DWORD_PTR CThumbListCtrl::GetItemData(int index) const { return GetItem(index).data; }

int CThumbListCtrl::GetNextSelected(int index) const
{
    // The search starts after index, so passing -1 starts at item 0. With items 2 and 5 selected,
    // GetNextSelected(2) gives 5 and GetNextSelected(5) gives -1.
    for (int i = std::max(0, index + 1); i < GetItemCount(); ++i)
        if (m_items[static_cast<std::size_t>(i)].selected)
            return i;
    return -1;
}

int CThumbListCtrl::GetSelectedCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i.selected; }));
}

void CThumbListCtrl::SetSelected(int index)
{
    // Only the flag is set: there is no repaint and no notification.
    if (index >= 0 && index < GetItemCount())
        m_items[static_cast<std::size_t>(index)].selected = 1;
}

void CThumbListCtrl::SelectItem(UINT flags, int index)
{
    // The focus item is recorded before the change so that both its old and new positions can be
    // repainted.
    const int oldFocus = FocusItem();
    const SelectionChange change = ApplySelection(m_items, flags, index, m_multiSelect != FALSE);
    // ApplySelection reports either that everything changed, which redraws the whole window now,
    // or which items changed.
    if (change.all) {
        if (m_hWnd)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
        for (int i : change.items)
            RepaintItem(i);
        // The focus mark moves with the first selected item.
        if (const int newFocus = FocusItem(); newFocus != oldFocus) {
            RepaintItem(oldFocus);
            RepaintItem(newFocus);
        }
    }
    OnSelChanged();
}

int CThumbListCtrl::FocusItem() const
{
    const int first = GetCurSel();
    // This is GetCurSel's result, but when that is negative in a non-empty list the mark sits on
    // item 0. An empty list gives -1.
    return first >= 0 || m_items.empty() ? first : 0;
}

int CThumbListCtrl::FindItemByText(const char* text) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (strcasecmp(m_items[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
    return -1;
}

void CThumbListCtrl::RepaintItemByData(DWORD_PTR data)
{
    // Only the first item carrying the data is repainted.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[static_cast<std::size_t>(i)].data == data) {
            RepaintItem(i);
            return;
        }
}

void CThumbListCtrl::RepaintItem(int index)
{
    // Nothing is drawn without a window, or when GetItemRect gives an empty rect for the index.
    if (!m_hWnd || IsRectEmpty(GetItemRect(index)))
        return;
    CClientDC dc(this);
    // Clipping to the item area keeps a cell that is partly scrolled out from drawing over the
    // frame or the scroll bar.
    dc.IntersectClipRect(&m_geo.area);
    DrawItem(index, &dc);
}

void CThumbListCtrl::EnsureVisible(int index)
{
    if (index < 0)
        return;
    const int offset = ListEnsureVisible(m_geo, index, GetItemCount());
    // If the offset is unchanged and the item has a non-empty rect, it is already in view and
    // nothing is redrawn.
    if (offset == m_geo.scroll && !IsRectEmpty(GetItemRect(index)))
        return;
    m_geo.scroll = offset;
    UpdateScrollBar();
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CThumbListCtrl::SetViewMode(int mode)
{
    m_viewMode = mode;
    RecalcLayout(true);
    UpdateScrollBar();
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CThumbListCtrl::RecalcLayout(bool reset)
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // Before the window exists the client size is 0×0.
    LayoutList(m_geo, client.right, client.bottom, m_viewMode, reset);
}

void CThumbListCtrl::UpdateScrollBar()
{
    m_geo.content = ListContentHeight(m_geo, GetItemCount());
    if (!m_scrollBar.m_hWnd)
        return;
    // The bar shows while the content is taller than the area, and also while the list is scrolled
    // down, so a list that shrank can still scroll back to 0. Its range is 0 to the content
    // height, with the visible height as the page.
    if (m_geo.scroll > 0 || m_geo.AreaHeight() < m_geo.content) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = m_geo.content;
        info.nPage = static_cast<UINT>(std::max(0, m_geo.AreaHeight()));
        info.nPos = m_geo.scroll;
        m_scrollBar.SetScrollInfo(&info);
        m_scrollBar.ShowWindow(SW_SHOW);
    } else {
        m_scrollBar.ShowWindow(SW_HIDE);
    }
}

void CThumbListCtrl::ScrollTo(int offset)
{
    // The offset is clamped first, so scrolling past either end lands on the end, and an offset
    // that is already current does nothing.
    offset = ListClampScroll(m_geo, offset);
    if (offset == m_geo.scroll)
        return;
    m_geo.scroll = offset;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    UpdateScrollBar();
}

void CThumbListCtrl::Notify(int code)
{
    // Without a window the parent is not told. lParam carries this control, and SendMessage
    // returns only after the parent has handled the message.
    if (CWnd* parent = m_hWnd ? GetParent() : nullptr)
        parent->SendMessage(WM_THUMBLIST_NOTIFY, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(this));
}

// ---- the virtual operations' base behaviour ----------------------------

void CThumbListCtrl::SortItems() { SortThumbItems(m_items, ThumbItemLess); }
void CThumbListCtrl::OnDeleteKey() { Notify(kThumbDeleteKey); }
void CThumbListCtrl::OnPasteRequest() { Notify(kThumbPaste); }
void CThumbListCtrl::OnCopyRequest() { Notify(kThumbCopy); }
void CThumbListCtrl::OpenItem(int) {}
void CThumbListCtrl::OnSelChanged() { Notify(kThumbSelChanged); }

HICON CThumbListCtrl::GetItemIcon(int)
{
    // Setting m_iconOverlay makes DrawThumbnailCell use its 64 px layout with icon 188 drawn over
    // this icon.
    m_iconOverlay = TRUE;
    return AfxGetApp() ? AfxGetApp()->LoadIcon(133) : ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(133));
}

void CThumbListCtrl::DrawThumbnailCell(int index, CDC* dc)
{
    const RECT r = GetItemRect(index);
    if (IsRectEmpty(r))
        return;
    const ThumbListItem& item = m_items[static_cast<std::size_t>(index)];
    const int width = r.right - r.left;
    // A light one-pixel frame is drawn just outside the cell.
    const RECT outer{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    CBrush edge(RGB(220, 220, 220));
    dc->FrameRect(&outer, &edge);
    COLORREF caption;
    if (item.selected) {
        // The selected fill differs while the control holds the focus.
        FillSelected(dc, r, m_hWnd && ::GetFocus() == m_hWnd);
        caption = RGB(255, 255, 255);
    } else {
        dc->FillSolidRect(&r, RGB(240, 240, 240));
        caption = RGB(64, 64, 64);
    }
    if (index == m_hover) {
        const RECT hover{r.left, r.top + 1, r.right, r.bottom};
        CBrush frame(item.selected ? RGB(255, 255, 255) : RGB(100, 100, 100));
        dc->FrameRect(&hover, &frame);
    }
    if (item.image && item.image->GetAreaByteSize()) {
        UINT iw = 0, ih = 0;
        item.image->GetSize(&iw, &ih);
        // The image box is inset 9 px at each side, 5 px at the top and 44 px at the bottom for
        // the caption. A wide image keeps the box width and is centred vertically: a 100×80 box
        // with a 200×100 image gives a scaled height of 50 and a pad of 15 at the top and bottom.
        RECT box{r.left + 9, r.top + 5, r.right - 9, r.bottom - 44};
        const int bw = box.right - box.left, bh = box.bottom - box.top;
        if (ih < iw) {
            // long long keeps ih*bw from overflowing int for large images.
            const int pad = (bh - static_cast<int>(static_cast<long long>(ih) * bw / iw)) / 2;
            box.top += pad;
            box.bottom -= pad;
        } else if (ih > 0) {
            const int pad = (bw - static_cast<int>(static_cast<long long>(iw) * bh / ih)) / 2;
            box.left += pad;
            box.right -= pad;
        }
        const RECT framed{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
        // The grey fill is shifted one pixel right and down, so it shows as a one-pixel band just
        // past the black frame's right and bottom edges, while the image covers the rest.
        dc->FillSolidRect(framed.left + 1, framed.top + 1, framed.right - framed.left, framed.bottom - framed.top,
                          RGB(162, 162, 162));
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(&framed, &black);
        StretchImage(dc, *item.image, box, m_halftone ? HALFTONE : COLORONCOLOR);
    } else if (HICON icon = GetItemIcon(index)) {
        if (m_iconOverlay) {
            // The icon is centred in a 64 px square, 16 px in from its left, with the overlay 32
            // px below it. A 96 px wide cell gives pad 16, the icon at left+32 and top+16, and the
            // overlay at top+48.
            const int pad = (width - 64) / 2;
            dc->DrawIcon(r.left + pad + 16, r.top + pad, icon);
            if (HICON overlay = AfxGetApp() ? AfxGetApp()->LoadIcon(188) : nullptr)
                dc->DrawIcon(r.left + pad + 16, r.top + pad + 32, overlay);
        } else {
            // The same pad is used for x and y, so the 32 px icon sits as far down from the top as
            // it is in from the side.
            const int pad = (width - 32) / 2;
            dc->DrawIcon(r.left + pad, r.top + pad, icon);
        }
    }
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(caption);
    // WrapCaption gets a measurer that uses this DC's selected font, plus two widths taken from
    // the cell width.
    const auto lines = WrapCaption(
        item.text, [dc](const std::string& s) { return static_cast<int>(dc->GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx); },
        width - 5, width - 16);
    // Captions start 38 px above the cell's bottom. A single line is centred, while several lines
    // are left-aligned 5 px in and stacked 12 px apart.
    int y = r.bottom - 38;
    if (lines.size() == 1) {
        const int cx = dc->GetTextExtent(lines[0].c_str(), static_cast<int>(lines[0].size())).cx;
        dc->TextOut(r.left + (width - cx) / 2, y, lines[0].c_str(), static_cast<int>(lines[0].size()));
    } else {
        for (const auto& line : lines) {
            dc->TextOut(r.left + 5, y, line.c_str(), static_cast<int>(line.size()));
            y += kCaptionLine;
        }
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CThumbListCtrl::FillSelected(CDC* dc, const RECT& r, bool focused)
{
    // Index 1 holds the focused face and index 0 the unfocused one. All cells of the same size
    // share one gradient bitmap, which is rebuilt only when the size differs.
    SelectedFace& face = m_selected[focused ? 1 : 0];
    const SIZE size{r.right - r.left, r.bottom - r.top};
    if (face.size.cx != size.cx || face.size.cy != size.cy) {
        if (face.dc.GetSafeHdc()) {
            face.dc.SelectObject(face.old);
            face.dc.DeleteDC();
            face.bitmap.DeleteObject();
        }
        // The size is cleared before creation, so a failed creation leaves the face marked empty
        // and it is tried again on the next call.
        face.size = SIZE{};
        if (!face.dc.CreateCompatibleDC(dc) || !face.bitmap.CreateCompatibleBitmap(dc, size.cx, size.cy))
            return;
        face.old = face.dc.SelectObject(&face.bitmap);
        const RECT all{0, 0, size.cx, size.cy};
        FillGradient(&face.dc, all, POINT{0, 0}, POINT{0, size.cy}, TRUE, focused ? RGB(64, 64, 64) : RGB(200, 200, 200),
                     focused ? RGB(192, 192, 192) : RGB(220, 220, 220), nullptr, 0);
        face.size = size;
    }
    dc->BitBlt(r.left, r.top, size.cx, size.cy, &face.dc, 0, 0, SRCCOPY);
}

void CThumbListCtrl::DrawDetailLine(int index, CDC* dc)
{
    const RECT r = GetItemRect(index);
    if (IsRectEmpty(r))
        return;
    const ThumbListItem& item = m_items[static_cast<std::size_t>(index)];
    const RECT outer{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    // The frame round each line is drawn in the background colour.
    CBrush edge(m_bkColor);
    dc->FrameRect(&outer, &edge);
    dc->FillSolidRect(&r, item.selected ? RGB(64, 64, 64) : RGB(240, 240, 240));
    if (item.image && item.image->GetAreaByteSize()) {
        // The thumbnail is a square as high as the line less 2 px, at the line's left end.
        const int side = r.bottom - r.top - 2;
        StretchImage(dc, *item.image, RECT{r.left + 1, r.top + 1, r.left + 1 + side, r.top + 1 + side}, HALFTONE);
    }
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(item.selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // The short name starts 26 px in, past the thumbnail, and the extension goes in a second
    // column 202 px in.
    dc->TextOut(r.left + 26, r.top + 4, MakeShortName(item.text).c_str());
    const std::string ext = ExtensionText(item.text);
    if (!ext.empty())
        dc->TextOut(r.left + 202, r.top + 4, ext.c_str());
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CThumbListCtrl::DrawItem(int index, CDC* dc)
{
    if (m_viewMode == kThumbModeDetails)
        DrawDetailLine(index, dc);
    else
        DrawThumbnailCell(index, dc);
    // Drawn over the whole item each time, so it never inverts itself back.
    if (index == FocusItem() && m_hWnd && ::GetFocus() == m_hWnd) {
        RECT mark = GetItemRect(index);
        // Inside the area's clip on a line, inside the hover frame in a cell.
        const int inset = m_viewMode == kThumbModeDetails ? 1 : 2;
        ::InflateRect(&mark, -inset, -inset);
        if (!IsRectEmpty(mark))
            dc->DrawFocusRect(&mark);
    }
}

void CThumbListCtrl::DrawItems(CDC* dc)
{
    // Every item is drawn, and the draw functions return at once for items whose rect is empty.
    dc->IntersectClipRect(&m_geo.area);
    for (int i = 0; i < GetItemCount(); ++i)
        DrawItem(i, dc);
}

// ---- messages ------------------------------------------------------------

int CThumbListCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The bar is created hidden with child id 1. UpdateScrollBar shows it only when scrolling is
    // possible.
    if (!m_scrollBar.Create(WS_CHILD | SBS_VERT, RECT{0, 0, 100, 100}, this, 1))
        return -1;
    CreatePixelFont(&m_font, "Arial", 12, FALSE);
    RecalcLayout(true);
    // Focus by Tab as well as by a click, as any list control takes it.
    if (QWidget* widget = qlafx::WidgetOf(m_hWnd))
        widget->setFocusPolicy(Qt::StrongFocus);
    return 0;
}

void CThumbListCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The bar runs the full height of the right edge.
    if (m_scrollBar.m_hWnd)
        m_scrollBar.MoveWindow(cx - ThumbListGeometry::kScrollBarWidth, 0, ThumbListGeometry::kScrollBarWidth, cy);
    // The layout is reset to the new size, and the content height and scroll bar follow.
    LayoutList(m_geo, cx, cy, m_viewMode, true);
    UpdateScrollBar();
}

BOOL CThumbListCtrl::OnEraseBkgnd(CDC* dc)
{
    // The background is filled everywhere except the block ListEraseBlock reports for the cells,
    // which keeps cells from flickering. The scroll bar's width is left out while it is visible.
    RECT c;
    GetClientRect(&c);
    if (m_scrollBar.m_hWnd && m_scrollBar.IsWindowVisible())
        c.right -= ThumbListGeometry::kScrollBarWidth;
    CRgn rest;
    rest.CreateRectRgnIndirect(&c);
    const RECT block = ListEraseBlock(m_geo, GetItemCount(), c);
    if (!IsRectEmpty(block)) {
        CRgn cells;
        cells.CreateRectRgnIndirect(&block);
        ::CombineRgn(rest, rest, cells, RGN_DIFF);
    }
    CBrush background(m_bkColor);
    dc->FillRgn(&rest, &background);
    // Starting the frame one pixel left of the client area puts its left line outside the window,
    // so only the top, right and bottom edges show.
    const RECT frame{c.left - 1, c.top, c.right, c.bottom};
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&frame, &black);
    return TRUE;
}

void CThumbListCtrl::OnPaint()
{
    CPaintDC dc(this);
    DrawItems(&dc);
    // An empty list shows the focus round its area.
    if (m_items.empty() && ::GetFocus() == m_hWnd) {
        RECT mark = m_geo.area;
        ::InflateRect(&mark, -1, -1);
        dc.DrawFocusRect(&mark);
    }
}

// The selected items' colours and the focus mark follow the focus; erased,
// as an empty list's mark lies on the background.
void CThumbListCtrl::OnSetFocus(CWnd* oldWnd)
{
    CWnd::OnSetFocus(oldWnd);
    Invalidate();
}

void CThumbListCtrl::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    Invalidate();
}

void CThumbListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    m_downPoint = point;
    m_buttonDown = TRUE;
    SetFocus();
    m_pendingClick = FALSE;
    // A press on empty space passes -1 to the selection, and a press on an unselected item selects
    // it at once. A press on an already-selected item waits for button-up, so pressing alone does
    // not collapse a multiple selection.
    const int hit = HitTest(point.x, point.y);
    if (hit < 0)
        SelectItem(flags, -1);
    else if (!m_items[static_cast<std::size_t>(hit)].selected)
        SelectItem(flags, hit);
    else
        m_pendingClick = TRUE;
    Default();
}

void CThumbListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_pendingClick) {
        m_pendingClick = FALSE;
        // The deferred selection uses the item under the release point, which may differ from the
        // pressed item.
        SelectItem(flags, HitTest(point.x, point.y));
    }
    m_buttonDown = FALSE;
    Default();
}

void CThumbListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // Hover tracking pauses while the left button is held. Otherwise both the old and the new
    // hover item are repainted.
    if (!(flags & MK_LBUTTON)) {
        const int hit = HitTest(point.x, point.y);
        if (hit != m_hover) {
            const int old = m_hover;
            m_hover = hit;
            RepaintItem(old);
            RepaintItem(hit);
        }
    }
    Default();
}

void CThumbListCtrl::OnLButtonDblClk(UINT, CPoint) { Default(); }

void CThumbListCtrl::OnKeyDown(UINT key, UINT, UINT flags)
{
    // Tab and Shift+Tab move on to the next pane, as in any window.
    if (key == VK_TAB) {
        Default();
        return;
    }
    const bool shift = ::GetAsyncKeyState(VK_SHIFT) != 0;
    // KeyDownAction turns the key into a selection move, paging, delete or find action, using the
    // current column count for vertical moves.
    const KeyAction action = KeyDownAction(m_items, m_geo.columns, key, flags, shift);
    switch (action.kind) {
    case KeyAction::SelectFirst:
    case KeyAction::Select:
        SelectItem(action.flags, action.index);
        EnsureVisible(action.index);
        break;
    case KeyAction::PageUp: OnVScroll(SB_PAGEUP, 0, nullptr); break;
    case KeyAction::PageDown: OnVScroll(SB_PAGEDOWN, 0, nullptr); break;
    case KeyAction::Delete: OnDeleteKey(); break;
    case KeyAction::Find:
        // A typed character selects the next item that FindNextByChar finds and scrolls it into
        // view. Nothing changes when none is found.
        if (const int found = FindNextByChar(m_items, action.code); found >= 0) {
            SelectItem(0, found);
            EnsureVisible(found);
        }
        break;
    case KeyAction::None: break;
    }
}

void CThumbListCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Character 1, which Ctrl+A produces, passes index -2 to the selection. CR and LF open the
    // item GetCurSel returns.
    if (ch == 1)
        SelectItem(0, -2);
    else if (ch == 13 || ch == 10)
        OpenItem(GetCurSel());
    else
        CWnd::OnChar(ch, repeat, flags);
}

LRESULT CThumbListCtrl::OnGetDlgCode(WPARAM key, LPARAM)
{
    // Arrows and characters always reach the control. For Return the whole message is claimed, so
    // a dialog does not take Enter for its default button.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (key == static_cast<WPARAM>(VK_RETURN) ? DLGC_WANTMESSAGE : 0);
}

void CThumbListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    // Keyboard paging calls this with a null bar, so only the list scrolls. ListScrollFor turns
    // the scroll code and thumb position into an offset.
    ScrollTo(ListScrollFor(m_geo, m_viewMode, code, static_cast<int>(pos)));
    if (bar)
        CWnd::OnVScroll(code, pos, bar);
}

BOOL CThumbListCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // The wheel is always reported as handled, even when the clamped offset does not move.
    ScrollTo(ListWheelScroll(m_geo, m_viewMode, delta));
    return TRUE;
}

} // namespace shelf
