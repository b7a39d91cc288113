/*
 * Draws a row of caption tabs across the top of the window and keeps one child page per tab in the
 * area below. Tab rectangles are computed only while painting (LayoutTabs) and are then read by
 * click hit testing, so a tab's rect stays zero, and cannot be clicked, until the strip has been
 * painted once. Choosing a tab, by click or by Space/Return, goes through Choose: SetCurrent hides
 * the old page and repaints, the parent gets a posted WM_TABSTRIP_CHANGED, and the new page is
 * made visible at the end of OnPaint. m_focusTab is the keyboard's tab and is separate from
 * m_current until it is chosen.
 */
#include "album/shell/TabStrip.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/FillGradient.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/QtBridge.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace shelf {

IMPLEMENT_DYNAMIC(CTabStrip, CWnd)

BEGIN_MESSAGE_MAP(CTabStrip, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
constexpr int kTabRow = 20;
} // namespace

void CTabStrip::AddTab(CWnd* page, const char* caption, int value)
{
    Tab tab;
    tab.page = page;
    // snprintf cuts the caption to 31 characters plus the terminator, and a null caption becomes
    // an empty one.
    std::snprintf(tab.caption, sizeof tab.caption, "%s", caption ? caption : "");
    tab.value = value;
    m_tabs.push_back(tab);
}

void CTabStrip::SetCurrent(int index)
{
    // Only the old page is hidden here. The new one is shown by OnPaint once it finds the page
    // invisible, and RDW_UPDATENOW makes that paint run at once.
    if (CWnd* page = GetCurrentPage(); page && page->m_hWnd)
        page->ShowWindow(SW_HIDE);
    m_current = index;
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

CWnd* CTabStrip::GetCurrentPage() const
{
    // Any index outside the list, including -1 or an empty list, gives null, so callers skip the
    // page.
    if (m_current < 0 || m_current >= static_cast<int>(m_tabs.size()))
        return nullptr;
    return m_tabs[static_cast<std::size_t>(m_current)].page;
}

int CTabStrip::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (!CreatePixelFont(&m_font, "Arial", 14, FALSE))
        return 0;
    // Every tab must have a non-null page by now. Pages get child ids 1000, 1001, … and are
    // created hidden at a placeholder size, because OnSize gives them their real place.
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (!m_tabs[i].page->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 100, 100), this,
                                    static_cast<UINT>(1000 + i)))
            return -1;
    // Tab reaches the strip as it reaches a tab control.
    if (QWidget* widget = qlafx::WidgetOf(m_hWnd))
        widget->setFocusPolicy(Qt::StrongFocus);
    return 0;
}

void CTabStrip::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // Each page fills the client area below the tab row with a 5 px margin. For example, cx=300
    // and cy=200 gives x 5, y 20, width 290 and height 175, without repainting.
    for (const Tab& tab : m_tabs)
        if (tab.page && tab.page->m_hWnd)
            tab.page->MoveWindow(5, kTabRow, cx - 10, cy - 5 - kTabRow, FALSE);
}

void CTabStrip::Choose(int index)
{
    SetCurrent(index);
    // Posted rather than sent, so the parent handles the change after this message returns. wParam
    // carries the new index.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_TABSTRIP_CHANGED, static_cast<WPARAM>(index), 0);
    InvalidateTabRow();
}

void CTabStrip::InvalidateTabRow()
{
    CRect row;
    GetClientRect(&row);
    // The tab row is the top 20 px of the client area. Only that band is repainted.
    row.bottom = kTabRow;
    InvalidateRect(&row);
}

void CTabStrip::OnLButtonDown(UINT nFlags, CPoint point)
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        // A click on the current tab, or outside every laid-out rect, does nothing.
        if (static_cast<int>(i) == m_current || !PtInRect(&m_tabs[i].rect, point))
            continue;
        // The keyboard tab follows the clicked tab, so a later Space or Return does not choose a
        // different one.
        m_focusTab = static_cast<int>(i);
        Choose(static_cast<int>(i));
        break;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

// The arrows move the keyboard's tab, Space and Return choose it, as on
// the desktop's tab bars whose tabs are buttons.
void CTabStrip::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const int last = static_cast<int>(m_tabs.size()) - 1;
    // Arrows stop at the ends instead of wrapping: Left on tab 0 stays at 0. They only move the
    // focus mark, not the current tab.
    if ((nChar == VK_LEFT || nChar == VK_RIGHT) && last >= 0) {
        m_focusTab = std::clamp(m_focusTab + (nChar == VK_LEFT ? -1 : 1), 0, last);
        InvalidateTabRow();
    } else if ((nChar == VK_SPACE || nChar == VK_RETURN) && m_focusTab != m_current && m_focusTab <= last) {
        Choose(m_focusTab);
    } else {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    }
}

void CTabStrip::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    // Each time the strip gains focus, the keyboard starts on the current tab.
    m_focusTab = m_current;
    InvalidateTabRow();
}

void CTabStrip::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    // OnPaint draws the focus rectangle only while this window has the focus, so repainting the
    // row after losing focus removes it.
    InvalidateTabRow();
}

BOOL CTabStrip::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // Only the area below the tab row is erased, with a horizontal dark-to-mid grey gradient. The
    // row itself is left to OnPaint.
    client.top = kTabRow;
    if (!client.IsRectEmpty())
        FillGradient(dc, client, CPoint(client.left, 0), CPoint(client.right, 0), TRUE, RGB(64, 64, 64),
                     RGB(128, 128, 128), nullptr, 0);
    return TRUE;
}

void CTabStrip::LayoutTabs(CDC* dc)
{
    CFont* old = dc->SelectObject(&m_font);
    // Tabs are placed left to right from m_firstX, each caption width plus 10 px wide, with no
    // gaps. Captions 40 px and 60 px wide with m_firstX 0 give x ranges [0,50) and [50,120), each
    // running from y 2 to y 20.
    int x = m_firstX;
    for (Tab& tab : m_tabs) {
        const int w = dc->GetTextExtent(tab.caption).cx;
        tab.rect = RECT{x, 2, x + w + 10, kTabRow};
        x += w + 10;
    }
    dc->SelectObject(old);
}

void CTabStrip::OnPaint()
{
    CPaintDC dc(this);
    // When the current index is out of range, nothing is drawn and no page is shown.
    if (m_current < 0 || m_current >= static_cast<int>(m_tabs.size()))
        return;
    CRect client;
    GetClientRect(&client);
    LayoutTabs(&dc);
    const int saved = dc.SaveDC();
    // The clip keeps the grey tabs inside the row and 5 px short of the right edge, so tabs past
    // that point are cut off.
    dc.IntersectClipRect(client.left, client.top, client.right - 5, client.top + kTabRow);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    for (const Tab& tab : m_tabs) {
        CRect r = tab.rect;
        dc.FillSolidRect(&r, RGB(100, 100, 100));
        CRect frame = r;
        ++frame.left;
        dc.Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
        const int textHeight = dc.GetTextExtent(tab.caption).cy;
        dc.SetTextColor(RGB(255, 255, 255));
        // Captions are centred in the 18 px below y 2. A 14 px high text lands at y 4.
        dc.TextOut(r.left + 5, (18 - textHeight) / 2 + 2, tab.caption);
    }
    CRect current = m_tabs[static_cast<std::size_t>(m_current)].rect;
    // The album's pattern brush, when one exists, covers the current tab's grey fill. theAlbum may
    // be null.
    if (theAlbum && theAlbum->m_patternBrush.GetSafeHandle())
        dc.FillRect(&current, &theAlbum->m_patternBrush);
    // Widened by 1 px left, top and bottom so the white outline below runs just outside the tab.
    current.InflateRect(1, 1, 0, 1);
    // Restoring the saved state drops the clip, so the outline lines can reach the client edges.
    dc.RestoreDC(saved);
    dc.SelectObject(&m_font); // the restore took the caption font back out
    // The current tab opens into the page below it.
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&white);
    dc.FillSolidRect(current.left, client.top, current.Width(), 4, RGB(255, 255, 255));
    dc.FillSolidRect(current.left, client.top + 4, current.Width(), 1, RGB(192, 192, 192));
    dc.MoveTo(current.left, current.top);
    dc.LineTo(current.left, current.bottom - 2);
    // The bottom line runs from the tab's left edge to the client's left edge and, below, from its
    // right edge to 3 px short of the client's right edge, leaving a gap under the current tab.
    dc.LineTo(client.left, current.bottom - 2);
    dc.MoveTo(current.right, current.bottom - 2);
    dc.LineTo(client.right - 3, current.bottom - 2);
    dc.SelectObject(oldPen);
    const char* caption = m_tabs[static_cast<std::size_t>(m_current)].caption;
    dc.SetTextColor(RGB(0, 0, 0));
    // The current caption is drawn black, 1 px further right to match the widened rect, and
    // centred in the full 20 px row.
    dc.TextOut(current.left + 1 + 5, (kTabRow - dc.GetTextExtent(caption).cy) / 2, caption);
    // The focus mark is drawn only while the strip itself has the focus and m_focusTab is a valid
    // tab. It is inset 3 px on the left and top and 2 px on the right and bottom.
    if (::GetFocus() == m_hWnd && m_focusTab >= 0 && m_focusTab < static_cast<int>(m_tabs.size())) {
        CRect mark = m_tabs[static_cast<std::size_t>(m_focusTab)].rect;
        mark.DeflateRect(3, 3, 2, 2);
        dc.DrawFocusRect(&mark);
    }
    dc.SelectObject(old);
    // A page made current by SetCurrent becomes visible here, after its tab has been drawn.
    if (CWnd* page = GetCurrentPage(); page && page->m_hWnd && !page->IsWindowVisible())
        page->ShowWindow(SW_SHOW);
}

} // namespace shelf
