/*
 * Shows the photo document's undo history as a scrolling list of rows, with undo and redo image
 * buttons and a vertical scroll bar. Create builds the child windows, passes the history its
 * window calls and makes this window the history's owner. Only then does it set m_ready, which
 * OnSize and OnPaint wait for. Each paint calls Refresh, which rebuilds m_rows and m_current from
 * the history before the page starting at m_top is drawn, so an Invalidate is enough to bring the
 * list up to date. Clicks either fold or unfold a group, or jump to a step; while
 * thePhotoDocument.m_editing is set, step changes are refused with a beep.
 */
#include "editor/shell/HistoryBar.h"

#include "editor/shell/HistogramPanel.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CHistoryBar, CWnd)

BEGIN_MESSAGE_MAP(CHistoryBar, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(CHistoryBar::kUndoId, OnUndo)
    ON_COMMAND(CHistoryBar::kRedoId, OnRedo)
    ON_MESSAGE(WM_HISTORY_REFRESH, OnHistoryRefresh)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kRowFrame = RGB(100, 100, 100);
// Undone steps (numbered after m_current) get the light fill and black text, the current step gets
// the dark fill and white text, and earlier steps keep the panel's gradient with white text.
constexpr COLORREF kUndoneFill = RGB(240, 240, 240);
constexpr COLORREF kCurrentFill = RGB(64, 64, 64);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The expander box's column, from the list's left edge.
constexpr int kExpanderFrom = 31;
constexpr int kExpanderTo = 39;
// Output and clipping precision of the bar's font (stroke precision).
constexpr BYTE kOutStrokePrecis = 3;
constexpr BYTE kClipStrokePrecis = 2;

// Right margins of the row text, by row kind.
int TextMargin(int kind)
{
    switch (kind) {
    case kHistoryCollapsed: return 32;
    case kHistoryGroupStep: return 22;
    default: return 8;
    }
}

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

}  // namespace

// Clears the history's owner only while it is still this window, so an owner registered later is
// left alone; the child windows are destroyed before the bar itself.
CHistoryBar::~CHistoryBar()
{
    if (thePhotoDocument.m_history.GetOwner() == m_hWnd && m_hWnd)
        thePhotoDocument.m_history.SetOwner(nullptr);
    for (CImgButton* b : {&m_undoButton, &m_redoButton})
        if (b->m_hWnd)
            b->DestroyWindow();
    if (m_scrollBar.m_hWnd)
        m_scrollBar.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

// The bar's own window must exist first, because every child is created with this as its parent. A
// failure returns FALSE with the children made so far left to the destructor.
BOOL CHistoryBar::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         CCreateContext* context)
{
    if (!CWnd::Create(className, windowName, style, rect, parent, id, context))
        return FALSE;
    // The starting rectangle is only a placeholder; OnSize places the scroll bar.
    if (!m_scrollBar.Create(SBS_VERT | WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 100}, this, kScrollBarId))
        return FALSE;
    if (!m_font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, kOutStrokePrecis, kClipStrokePrecis,
                           DRAFT_QUALITY, VARIABLE_PITCH, "Tahoma"))
        return FALSE;
    const std::string skin = std::string(theAppSettings.m_programFolder) + "skin/";
    const RECT button{0, 0, 20, 20};
    if (!m_undoButton.Create("", button, this, kUndoId, (skin + "undo.bmp").c_str(), "Undo", 0) ||
        !m_redoButton.Create("", button, this, kRedoId, (skin + "redo.bmp").c_str(), "Redo", 0))
        return FALSE;
    m_undoButton.SetBkColor(RGB(128, 128, 128));
    m_redoButton.SetBkColor(RGB(128, 128, 128));

    // The history reaches its owner window through these.
    HistoryWindowCalls calls;
    calls.sendMessage = &::SendMessage;
    calls.redrawWindow = &::RedrawWindow;
    calls.messageBox = &::MessageBox;
    // The call table is set on UndoHistory as a whole, not on the one history; the owner set next
    // is this bar's window.
    UndoHistory::SetWindowCalls(calls);
    thePhotoDocument.m_history.SetOwner(m_hWnd);
    // m_ready goes up only after every child exists, because OnSize and OnPaint would otherwise
    // use controls not yet created; the direct OnSize call then lays them out once.
    m_ready = 1;
    RECT client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    return TRUE;
}

void CHistoryBar::OnSize(UINT, int cx, int cy)
{
    if (!m_ready)
        return;
    // Example: a 200×300 client gives the list {10,16,176,295} and a scroll bar at x 175, 20 wide
    // and 279 high. The rows start at the list's left plus 40, leaving a gutter for the buttons
    // and expander boxes.
    m_list = RECT{10, 16, cx - 24, cy - 5};
    // The max keeps the height at zero when the bar is shorter than 21 pixels.
    m_scrollBar.MoveWindow(cx - 25, 16, 20, std::max(cy - 5 - 16, 0));
    // Integer division, so a partial row at the bottom does not count.
    m_rowsPerPage = (cy - 5 + 3) / kRowHeight;
    m_undoButton.MoveWindow(12, 18, 20, 20);
    m_redoButton.MoveWindow(12, 38, 20, 20);
}

// Rebuilds m_rows and m_current from the history, then fits the scroll position and the button
// states to the new row count.
void CHistoryBar::Refresh()
{
    thePhotoDocument.m_history.BuildList(m_rows, &m_current);
    const int count = static_cast<int>(m_rows.size());
    // Clamps m_top to the last row. With no rows, min gives -1 and max brings it back to 0.
    m_top = std::max(std::min(m_top, count - 1), 0);
    // When every row fits, the scroll bar is hidden and the list starts at its first row.
    if (count < m_rowsPerPage) {
        m_top = 0;
        m_scrollBar.ShowWindow(SW_HIDE);
    } else {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // With nMax = count and a page of m_rowsPerPage, the highest position is count -
        // m_rowsPerPage + 1 (30 rows, 10 per page: 21), the same limit OnVScroll clamps to.
        info.nMax = count;
        info.nPage = static_cast<UINT>(m_rowsPerPage);
        info.nPos = m_top;
        m_scrollBar.SetScrollInfo(&info, TRUE);
        m_scrollBar.ShowWindow(SW_SHOW);
    }
    // An empty list disables both buttons whatever CanUndo and CanRedo would answer.
    if (count > 0) {
        m_undoButton.EnableWindow(thePhotoDocument.m_history.CanUndo());
        m_redoButton.EnableWindow(thePhotoDocument.m_history.CanRedo());
    } else {
        m_undoButton.EnableWindow(FALSE);
        m_redoButton.EnableWindow(FALSE);
    }
}

// Returns the text as is when it is narrower than maxWidth. Otherwise it drops characters from the
// end and appends "..." until the result fits, or returns "..." alone when no prefix fits. For
// example, "Levels" that is too wide tries "Level...", then "Leve...", and so on.
std::string CHistoryBar::Shorten(CDC* dc, const char* text, int maxWidth)
{
    std::string shown = text;
    if (dc->GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx < maxWidth)
        return shown;
    std::string base = shown;
    while (!base.empty()) {
        base.pop_back();
        // Never cut a multi-byte character in two.
        while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80)
            base.pop_back();
        // After the continuation bytes (10xxxxxx), the lead byte (11xxxxxx) goes too, so the kept
        // prefix ends on a whole UTF-8 character.
        if (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0xC0)
            base.pop_back();
        shown = base + "...";
        if (dc->GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx < maxWidth)
            return shown;
    }
    return "...";
}

std::string CHistoryBar::RowText(CDC* dc, const HistoryListEntry& row) const
{
    // The width the row has from its x (list left + 40) to the list's right edge.
    const int width = m_list.right - (m_list.left + 40);
    std::string text = Shorten(dc, row.step->name, width - TextMargin(row.kind));
    if (row.kind == kHistoryCollapsed) {
        char counted[300];
        // The 300-byte buffer truncates a longer result through snprintf.
        std::snprintf(counted, sizeof counted, "%s (%d)", text.c_str(), static_cast<int>(row.group->steps.size()));
        text = counted;
    }
    return text;
}

// Fills and frames one row of kRowHeight at (x, y). Group heads and collapsed groups also get an
// expander box to the left of x: a minus sign, with a vertical stroke that turns it into a plus
// when the group is collapsed.
void CHistoryBar::DrawRow(CDC* dc, const HistoryListEntry& row, int x, int y)
{
    const RECT box{x, y, m_list.right, y + kRowHeight};
    const int number = row.step->number;
    COLORREF ink = kWhite;
    if (number > m_current) {
        dc->FillSolidRect(&box, kUndoneFill);
        ink = kBlack;
    } else if (number == m_current) {
        dc->FillSolidRect(&box, kCurrentFill);
    }
    CBrush frame;
    frame.CreateSolidBrush(kRowFrame);
    dc->FrameRect(&box, &frame);

    if (row.kind == kHistoryGroupHead || row.kind == kHistoryCollapsed) {
        const RECT expander{x - 10, y + 5, x - 1, y + 14};
        dc->FillSolidRect(&expander, kWhite);
        CBrush edge;
        edge.CreateSolidBrush(RGB(64, 64, 64));
        dc->FrameRect(&expander, &edge);
        CPen sign;
        sign.CreatePen(PS_SOLID, 1, kBlack);
        CPen* old = dc->SelectObject(&sign);
        Line(dc, x - 8, y + 9, x - 3, y + 9);
        if (row.kind == kHistoryCollapsed)
            Line(dc, x - 6, y + 7, x - 6, y + 12);
        // The old pen goes back before sign is destroyed at the end of the block.
        dc->SelectObject(old);
    }

    const std::string text = RowText(dc, row);
    dc->SetTextColor(ink);
    // Steps inside an expanded group are indented by 20 instead of 5.
    dc->TextOut(row.kind == kHistoryGroupStep ? x + 20 : x + 5, y + 2, text.c_str(), static_cast<int>(text.size()));
}

void CHistoryBar::OnPaint()
{
    // The paint DC is made before the m_ready check so that the invalid area is validated even
    // while the bar is not ready.
    CPaintDC dc(this);
    if (!m_ready)
        return;
    Refresh();
    // The frame reaches 21 pixels past the list's right edge, so it also covers the scroll bar's
    // column.
    const RECT area{m_list.left - 1, m_list.top - 1, m_list.right + 21, m_list.bottom + 1};
    FillGradientRect(&dc, area, POINT{m_list.right, m_list.bottom}, POINT{m_list.left, m_list.top + 100}, TRUE,
                     RGB(160, 160, 160), RGB(128, 128, 128), nullptr, 0);
    dc.Draw3dRect(&area, RGB(64, 64, 64), RGB(240, 240, 240));

    // The clip rectangle keeps long rows inside the list; RestoreDC removes it again.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&m_list);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const int count = static_cast<int>(m_rows.size());
    // Draws at most one page, stopping at the last row.
    for (int k = 0; k < m_rowsPerPage && m_top + k < count; ++k)
        DrawRow(&dc, m_rows[static_cast<size_t>(m_top + k)], m_list.left + 40, m_list.top + kRowHeight * k);
    dc.SelectObject(oldFont);
    dc.RestoreDC(saved);
}

BOOL CHistoryBar::OnEraseBkgnd(CDC* dc)
{
    return FillSkinBackground(this, dc);
}

void CHistoryBar::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    switch (code) {
    case SB_LINEUP: --m_top; break;
    case SB_LINEDOWN: ++m_top; break;
    case SB_PAGEUP: m_top -= m_rowsPerPage; break;
    case SB_PAGEDOWN: m_top += m_rowsPerPage; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: m_top = static_cast<int>(pos); break;
    default: break;
    }
    const int count = static_cast<int>(m_rows.size());
    // Uses the rows from the last Refresh; the upper limit matches the scroll range. With fewer
    // rows than a page it goes negative, and max makes it 0.
    m_top = std::max(std::min(m_top, count - m_rowsPerPage + 1), 0);
    Invalidate();
    CWnd::OnVScroll(code, pos, bar);
}

void CHistoryBar::OnLButtonDown(UINT flags, CPoint point)
{
    if (!PtInRect(&m_list, point)) {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    // Integer division maps the click's y to a row on the current page; a click below the last row
    // is ignored.
    const int row = m_top + (point.y - m_list.top) / kRowHeight;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    BeginWaitCursor();
    const HistoryListEntry& entry = m_rows[static_cast<size_t>(row)];
    const int column = point.x - m_list.left;
    // Columns 31 to 39 from the list's left edge are the expander box that DrawRow puts at x-10 to
    // x-1, where x is the list's left plus 40.
    if (column >= kExpanderFrom && column <= kExpanderTo &&
        (entry.kind == kHistoryGroupHead || entry.kind == kHistoryCollapsed)) {
        // A collapsed row unfolds and a group head folds; only the flag changes here, and the next
        // paint's Refresh rebuilds the rows.
        entry.group->expanded = entry.kind == kHistoryCollapsed ? 1 : 0;
        Invalidate();
    } else if (thePhotoDocument.m_editing) {
        ::MessageBeep(MB_OK);  // the step would be lost under the running edit
    } else if (thePhotoDocument.m_history.GoToStep(&thePhotoDocument.m_image, entry.step->number)) {
        ShowNewStep();
    }
    EndWaitCursor();
}

void CHistoryBar::OnUndo()
{
    if (thePhotoDocument.m_editing)
        ::MessageBeep(MB_OK);
    else if (thePhotoDocument.m_history.Undo(&thePhotoDocument.m_image))
        ShowNewStep();
}

void CHistoryBar::OnRedo()
{
    if (thePhotoDocument.m_editing)
        ::MessageBeep(MB_OK);
    else if (thePhotoDocument.m_history.Redo(&thePhotoDocument.m_image))
        ShowNewStep();
}

// The repaint runs Refresh, which moves the current row's highlight and updates the undo and redo
// buttons.
void CHistoryBar::ShowNewStep()
{
    // The photo's views followed the history; the current row moved.
    Invalidate();
}

LRESULT CHistoryBar::OnHistoryRefresh(WPARAM, LPARAM)
{
    return 0;
}
