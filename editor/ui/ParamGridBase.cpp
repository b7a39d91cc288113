/*
 * Lays out, paints, scrolls and edits the rows that a derived grid describes through its virtual
 * methods. Geometry flows from m_top and m_visibleRows through RowRect into LabelRect and
 * ValueRect, which both painting and PlaceEditor use. The selection and its editor move together:
 * SelectRow commits the open editor before moving, and stays put when that commit fails.
 */
#include "editor/ui/ParamGridBase.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/DC.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"

#include <algorithm>

namespace {

constexpr int kTextIndent = 5;
// A combo box's window height includes its drop-down list, so its cell is extended by this many
// pixels to leave room for the list.
constexpr int kDropDownExtra = 150;
constexpr int kButtonWidth = 20;
constexpr COLORREF kSelectedLabel = 0x800000;
constexpr COLORREF kDisabledText = RGB(100, 100, 100);
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

}  // namespace

BEGIN_MESSAGE_MAP(CParamGridBase, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

int CParamGridBase::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The children start hidden and tiny; UpdateScrollBar and PlaceEditor size them later. Any
    // failure makes the grid's window creation fail.
    const CRect none(0, 0, 10, 10);
    if (!m_scrollBar.Create(WS_CHILD | SBS_VERT, none, this, kScrollId) ||
        !m_edit.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, none, this, m_editId) ||
        !m_combo.Create(WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kComboId) ||
        !m_button.Create("...", WS_CHILD | BS_CENTER | BS_PUSHLIKE | BS_NOTIFY, none, this, m_buttonId))
        return -1;
    return 0;
}

CFont* CParamGridBase::ParentFont() const
{
    CWnd* parent = GetParent();
    return parent ? parent->GetFont() : nullptr;
}

CRect CParamGridBase::RowRect(int row) const
{
    CRect client;
    GetClientRect(&client);
    // Example: a client 300 wide with the scroll bar shown gives right = 300 - 1 - 21 = 278. With
    // m_top 2, row 5 starts at y = 3 * 20 + 1 = 61.
    const int right = client.Width() - 1 - (ScrollBarShown() ? kScrollWidth : 0);
    const int top = (row - m_top) * kRowHeight + 1;
    return CRect(1, top, right, top + kRowHeight);
}

CRect CParamGridBase::LabelRect(int row) const
{
    CRect r = RowRect(row);
    // Clamped so that, when the grid is narrower than the label width, the label takes the whole
    // row and the value cell is empty.
    r.right = std::min(r.right, r.left + m_labelWidth);
    return r;
}

CRect CParamGridBase::ValueRect(int row) const
{
    CRect r = RowRect(row);
    r.left = std::min(r.right, r.left + m_labelWidth);
    return r;
}

void CParamGridBase::ShowFromTop()
{
    m_top = 0;
    m_selected = -1;
    UpdateScrollBar();
    Invalidate(FALSE);
    // A Tab stop only while it has a value to edit: an empty grid would
    // take the keys and show nothing.
    if (m_hWnd) {
        const bool editable = NextEditableRow(-1, false) >= 0;
        ModifyStyle(editable ? 0 : WS_TABSTOP, editable ? WS_TABSTOP : 0);
    }
}

void CParamGridBase::UpdateScrollBar()
{
    if (!m_scrollBar.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    m_scrollBar.MoveWindow(client.Width() - kScrollWidth, 1, kScrollWidth - 1, client.Height() - 2);
    if (!ScrollBarShown()) {
        m_scrollBar.ShowWindow(SW_HIDE);
        return;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Range 0..RowCount with a page of the visible rows. The bar is shown only when the rows do
    // not all fit.
    si.nMax = RowCount();
    si.nPage = static_cast<UINT>(m_visibleRows);
    si.nPos = m_top;
    m_scrollBar.SetScrollInfo(&si);
    m_scrollBar.ShowWindow(SW_SHOW);
}

BOOL CParamGridBase::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so skipping the erase avoids a flash.
    return TRUE;
}

void CParamGridBase::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_gridColor);
    dc.Draw3dRect(&client, RGB(128, 128, 128), RGB(255, 255, 255));
    CFont* font = ParentFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    const int last = std::min(RowCount(), m_top + m_visibleRows);
    for (int row = m_top; row < last; ++row)
        PaintRow(&dc, row);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CParamGridBase::PaintCells(CDC* dc, int row)
{
    const CRect label = LabelRect(row);
    const CRect value = ValueRect(row);
    dc->Draw3dRect(&label, m_gridColor, RGB(255, 255, 255));
    dc->Draw3dRect(&value, m_gridColor, RGB(255, 255, 255));
}

void CParamGridBase::PaintCaption(CDC* dc, int row, const char* text, bool framed)
{
    CRect bar = RowRect(row);
    bar.DeflateRect(1, 1, 2, 1);
    dc->FillSolidRect(&bar, RGB(0, 0, 0));
    if (framed)
        dc->Draw3dRect(&bar, 0x808080, RGB(0, 0, 0));
    dc->SetTextColor(RGB(255, 255, 255));
    bar.left += kTextIndent;
    dc->DrawText(text, &bar, kTextFormat);
}

void CParamGridBase::PaintTexts(CDC* dc, int row, const char* label, const char* value, bool enabled, UINT cut)
{
    const bool selected = row == m_selected && IsWindowEnabled();
    CRect cell = LabelRect(row);
    if (selected) {
        CRect fill = cell;
        fill.DeflateRect(1, 1);
        dc->FillSolidRect(&fill, kSelectedLabel);
    }
    const COLORREF ink = enabled ? RGB(0, 0, 0) : kDisabledText;
    // The label turns white only on the selected, enabled row; the value keeps the plain or grey
    // ink.
    dc->SetTextColor(selected && enabled ? RGB(255, 255, 255) : ink);
    cell.left += kTextIndent;
    dc->DrawText(label, &cell, kTextFormat | cut);
    dc->SetTextColor(ink);
    cell = ValueRect(row);
    cell.left += kTextIndent;
    dc->DrawText(value, &cell, kTextFormat | cut);
}

void CParamGridBase::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // Whole rows only: a height of 205 gives 10. The editor is committed and hidden because its
    // place is stale. m_selected stays, which EditRow takes into account.
    m_visibleRows = cy / kRowHeight;
    m_top = 0;
    UpdateScrollBar();
    CommitEditor();
    CloseEditor();
}

void CParamGridBase::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd::OnLButtonDown(flags, point);
    SelectRow(point.y / kRowHeight + m_top);
}

void CParamGridBase::SelectRow(int row)
{
    // Nothing happens for a row outside the list, a disabled grid, the row already selected or a
    // caption.
    if (row < 0 || row >= RowCount() || !IsWindowEnabled() || row == m_selected || IsCaptionRow(row))
        return;
    // A refused commit keeps the selection and the editor on the current row.
    if (!CommitEditor())
        return;
    m_selected = row;
    if (RowEditable(row))
        OpenEditor(row);
    else
        CloseEditor();
    Invalidate(FALSE);
}

int CParamGridBase::NextEditableRow(int row, bool back) const
{
    // Captions and rows that take no editor are skipped; starting at -1 going forward finds the
    // first editable row.
    for (int r = back ? row - 1 : row + 1; r >= 0 && r < RowCount(); r += back ? -1 : 1)
        if (!IsCaptionRow(r) && RowEditable(r))
            return r;
    return -1;
}

void CParamGridBase::EditRow(int row)
{
    int top = m_top;
    if (row < top)
        top = row;
    else if (row >= top + m_visibleRows)
        top = row - std::max(m_visibleRows, 1) + 1;
    if (top != m_top)
        SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, top), 0);
    // The row may be selected with its editor closed (after a resize).
    if (row == m_selected && !m_editor)
        m_selected = -1;
    SelectRow(row);
    // Typing replaces the value, as in a dialog's field reached by Tab.
    if (m_editor == &m_edit)
        m_edit.SetSel(0, -1);
}

void CParamGridBase::OpenEditor(int row)
{
    CloseEditor();
    // The result is used without a null check, so LoadEditor must return a control.
    m_editor = LoadEditor(row);
    if (CFont* font = ParentFont())
        m_editor->SetFont(font, FALSE);
    PlaceEditor();
    m_editor->ShowWindow(SW_SHOW);
    m_editor->SetFocus();
}

void CParamGridBase::PlaceEditor()
{
    if (!m_editor || m_selected < 0)
        return;
    CRect cell = ValueRect(m_selected);
    cell.DeflateRect(1, 1);
    if (m_editor == &m_button)
        cell.left = std::max(cell.left, cell.right - kButtonWidth);
    else if (m_editor == &m_combo)
        cell.bottom += kDropDownExtra;
    m_editor->MoveWindow(&cell);
}

bool CParamGridBase::CommitEditor()
{
    if (m_selected < 0 || !m_editor || m_selected >= RowCount())
        return true;
    return StoreEditor(m_selected);
}

void CParamGridBase::CloseEditor()
{
    if (m_editor)
        m_editor->ShowWindow(SW_HIDE);
    m_editor = nullptr;
}

void CParamGridBase::OnMoreClicked()
{
    if (m_selected < 0 || m_selected >= RowCount())
        return;
    OpenMore(m_selected);
    Invalidate(FALSE);
}

void CParamGridBase::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    int top = m_top;
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= m_visibleRows; break;
    case SB_PAGEDOWN: top += m_visibleRows; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = static_cast<int>(pos); break;
    default: return;
    }
    // Clamped to 0..RowCount - visible: 30 rows and 10 visible allow tops 0 to 20. With fewer rows
    // than fit, the top stays 0.
    m_top = std::max(0, std::min(top, RowCount() - m_visibleRows));
    UpdateScrollBar();
    Invalidate(FALSE);
    PlaceEditor();
}
