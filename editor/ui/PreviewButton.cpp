/*
 * An owner-drawn button that shows a picture in a child zoom view, with a panel, a drop shadow, a
 * selection mark and a hover frame. OnSetCursor sets the hover state, and a 100 ms timer clears it
 * once the cursor has left the window. The view's notices go up to the parent, which can pass them
 * to SyncRow to give a row of buttons one scroll and zoom.
 */
#include "editor/ui/PreviewButton.h"

#include "platform/afx/DC.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/Resources.h"

namespace {

constexpr UINT kHandCursorId = 131;
constexpr UINT kSelectedIconId = 175;
constexpr UINT_PTR kHoverTimer = 123;
constexpr UINT kViewId = 1;
constexpr int kShadow = 5;
constexpr int kMarkSize = 20;
constexpr COLORREF kPanel = RGB(240, 240, 240);
constexpr COLORREF kShadowColour = RGB(32, 32, 32);
constexpr COLORREF kHoverFrame = RGB(160, 160, 160);
constexpr COLORREF kMarkFrame = RGB(192, 192, 192);

// Two nested 3-D frames of one colour.
void DoubleFrame(CDC* dc, CRect rect, COLORREF colour)
{
    dc->Draw3dRect(&rect, colour, colour);
    rect.DeflateRect(1, 1);
    dc->Draw3dRect(&rect, colour, colour);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPreviewButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_MESSAGE(WM_ZOOMVIEW_NOTIFY, OnViewNotice)
END_MESSAGE_MAP()

BOOL CPreviewButton::Create(LPCSTR caption, const RECT& rect, CWnd* parent, UINT id, CQLImage* image)
{
    // A Tab stop: Space or Return chooses the picture, as a click does.
    if (!CButton::Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rect, parent, id))
        return FALSE;
    if (!m_view.Create("", CRect(0, 0, 10, 10), this, kViewId))
        return FALSE;
    m_view.SetImage(image, FALSE);
    // m_created lets OnSize, which can run before the view exists, skip moving it. The explicit
    // call below does the first placement.
    m_created = TRUE;
    SetTimer(kHoverTimer, 100);
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

bool CPreviewButton::ViewHasPixels()
{
    return m_view.GetImage() && m_view.GetBits() && m_view.GetImageWidth() > 0 && m_view.GetImageHeight() > 0;
}

void CPreviewButton::OnSize(UINT type, int cx, int cy)
{
    CButton::OnSize(type, cx, cy);
    // The view's rectangle is kept even before creation. For a 200 × 100 button it is (40, 5, 190,
    // 85), the same place the view window is moved to.
    m_viewRect.SetRect(40, 5, cx - 10, cy - 15);
    if (!m_created)
        return;
    m_view.MoveWindow(40, 5, cx - 50, cy - 20, FALSE);
    m_view.ZoomToFit(FALSE);
}

void CPreviewButton::SetSelected(BOOL selected)
{
    // Compares truth, not values, so any non-zero flag counts as the same selection and causes no
    // repaint.
    if (!selected == !m_selected)
        return;
    m_selected = selected;
    Invalidate(FALSE);
}

void CPreviewButton::FitAndRedraw()
{
    m_view.ZoomToFit(FALSE);
    Invalidate(FALSE);
}

void CPreviewButton::SyncViewFrom(CPreviewButton* other)
{
    // Copying from itself or from null does nothing, so SyncRow can pass every button.
    if (!other || other == this)
        return;
    int pos[2];
    double zoom;
    other->m_view.GetScrollZoom(pos, &zoom);
    m_view.SetScrollZoom(pos[0], pos[1], zoom);
}

void CPreviewButton::SyncRow(CPreviewButton* row, int count, WPARAM code, LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const ZoomViewNotice*>(lParam);
    if (code != kZoomNoticeChanged || !notice)
        return;
    for (int i = 0; i < count; ++i) {
        // Finds the button whose view sent the notice and copies its scroll and zoom to every
        // button of the row. Notices of other kinds, or from views outside the row, are ignored.
        if (&row[i].m_view != notice->view)
            continue;
        for (int j = 0; j < count; ++j)
            row[j].SyncViewFrom(&row[i]);
        return;
    }
}

LRESULT CPreviewButton::OnViewNotice(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_ZOOMVIEW_NOTIFY, wParam, lParam) : 0;
}

void CPreviewButton::EraseOutsideView(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int saved = dc->SaveDC();
    // The picture's area is left alone, so the panel never paints over the view. Shadow strips 5
    // pixels wide run along the bottom and right, starting 5 pixels in from the left and top.
    dc->ExcludeClipRect(&m_viewRect);
    dc->FillSolidRect(&client, kPanel);
    dc->FillSolidRect(client.left + kShadow, client.bottom - kShadow, client.Width() - kShadow, kShadow,
                      kShadowColour);
    dc->FillSolidRect(client.right - kShadow, client.top + kShadow, kShadow, client.Height() - kShadow,
                      kShadowColour);
    dc->RestoreDC(saved);
}

BOOL CPreviewButton::OnEraseBkgnd(CDC* dc)
{
    EraseOutsideView(dc);
    return TRUE;
}

void CPreviewButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    EraseOutsideView(dc);
    CRect client;
    GetClientRect(&client);
    if (m_hovering) {
        CRect frame = client;
        frame.right -= kShadow;
        frame.bottom -= kShadow;
        DoubleFrame(dc, frame, kHoverFrame);
    }
    // Without an image and its pixels the view is hidden, and an empty black-framed panel stands
    // in its place.
    if (ViewHasPixels()) {
        m_view.ShowWindow(SW_SHOW);
    } else {
        m_view.ShowWindow(SW_HIDE);
        dc->FillSolidRect(&m_viewRect, kPanel);
        dc->Draw3dRect(&m_viewRect, RGB(0, 0, 0), RGB(0, 0, 0));
    }
    // A 20-pixel square 10 pixels in from the left, centred on the height above the shadow: a
    // height of 100 puts it from y 37 to 57.
    const CRect mark(client.left + 10, (client.Height() - kShadow) / 2 - 10, client.left + 10 + kMarkSize,
                     (client.Height() - kShadow) / 2 - 10 + kMarkSize);
    if (m_selected) {
        if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kSelectedIconId)))
            dc->DrawIcon(mark.left - 4, mark.top - 8, icon);
    } else {
        DoubleFrame(dc, mark, kMarkFrame);
    }
    // The keyboard's place, in the panel round the picture; the panel is
    // drawn afresh each time, so the dotted frame never inverts itself away.
    if (dis->itemState & ODS_FOCUS) {
        CRect focus(client.left + 3, client.top + 3, client.right - kShadow - 3, client.bottom - kShadow - 3);
        dc->DrawFocusRect(&focus);
    }
}

BOOL CPreviewButton::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (!m_hovering) {
        m_hovering = TRUE;
        Invalidate(FALSE);
    }
    // Over the view, the view's own cursor applies; elsewhere on the button the hand cursor is
    // shown.
    if (wnd == &m_view || (wnd && wnd->m_hWnd == m_view.m_hWnd))
        return CButton::OnSetCursor(wnd, hitTest, message);
    ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursorId)));
    return TRUE;
}

void CPreviewButton::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        CButton::OnTimer(id);
        return;
    }
    if (!m_hovering)
        return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    // Hover ends only when this poll finds the cursor outside the button's window, since nothing
    // else clears it.
    if (!window.PtInRect(cursor)) {
        m_hovering = FALSE;
        Invalidate(FALSE);
    }
}
