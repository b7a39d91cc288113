/*
 * Small window that shows a thumbnail of a zoom view's image with a frame around the part the view
 * shows. SetView links the window and the view both ways through m_navigator, which the destructor
 * unlinks. Every paint, cursor and mouse event first recomputes m_box (the thumbnail area) and
 * m_viewRect (the shown part) from the view's size, scroll and scale. A click outside the frame
 * centres the view there; a press on the frame drags it, recentring the view on each move until
 * the button is released or the capture is lost.
 */
#include "editor/retouch/NavigatorWnd.h"

#include "editor/retouch/OverlayLayout.h"
#include "editor/ui/AppSettings.h"
#include "imagecore/AlphaStrip.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CNavigatorWnd, CWnd)

BEGIN_MESSAGE_MAP(CNavigatorWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CNavigatorWnd::~CNavigatorWnd()
{
    // Unlinks only if the view still points at this window, so another navigator's link stays.
    if (m_view && m_view->m_navigator == this)
        m_view->m_navigator = nullptr;
}

void CNavigatorWnd::SetView(ZoomView* view)
{
    if (m_view && m_view->m_navigator == this)
        m_view->m_navigator = nullptr;
    m_view = view;
    if (m_view)
        m_view->m_navigator = this;
    if (m_hWnd)
        Invalidate(FALSE);
}

bool CNavigatorWnd::ViewHasPixels() const
{
    return m_view && m_view->GetBits() && m_view->GetImageWidth() > 0 && m_view->GetImageHeight() > 0;
}

void CNavigatorWnd::UpdateGeometry()
{
    m_box = RECT{};
    m_viewRect = RECT{};
    // Both rectangles stay empty without pixels or a window, and callers treat an empty box as
    // nothing to draw or hit.
    if (!ViewHasPixels() || !m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    const int w = m_view->GetImageWidth(), h = m_view->GetImageHeight();
    m_box = navigator::Box(client, w, h);
    const double scale = m_view->ViewScale();
    // A zero scale would divide by zero; the box is still drawn but without a view frame.
    if (scale <= 0)
        return;
    // Screen pixels over the scale, rounded up: an 800-pixel area at scale 2 shows 400 image
    // pixels.
    const int shownW = static_cast<int>(std::ceil((m_view->m_imageArea.right - m_view->m_imageArea.left) / scale));
    const int shownH = static_cast<int>(std::ceil((m_view->m_imageArea.bottom - m_view->m_imageArea.top) / scale));
    // A photo smaller than the view is centred there: all of it shows.
    const int x0 = std::max(0, m_view->m_scrollX), y0 = std::max(0, m_view->m_scrollY);
    const int x1 = std::min(w, m_view->m_scrollX + shownW), y1 = std::min(h, m_view->m_scrollY + shownH);
    // The shown part is clipped to the image, so a scroll past its edge never gives a negative
    // size.
    m_viewRect = navigator::ViewRect(m_box, w, h, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void CNavigatorWnd::DrawThumbnail(CDC* dc)
{
    const int bw = m_box.right - m_box.left, bh = m_box.bottom - m_box.top;
    const int tw = 2 * bw, th = 2 * bh;
    // Create returns nonzero on failure; nothing is drawn then.
    if (m_thumb.Create(static_cast<UINT>(tw), static_cast<UINT>(th)) != 0)
        return;
    // Nearest pixel into twice the box; halftone does the rest.
    const int w = m_view->GetImageWidth(), h = m_view->GetImageHeight();
    const BYTE* bits = m_view->GetBits();
    for (int y = 0; y < th; ++y) {
        // Nearest row: with h 1000 and th 200, thumbnail row y reads image row 5y; the long long
        // product cannot overflow.
        const BYTE* row = bits + static_cast<size_t>(static_cast<long long>(y) * h / th) * w * 4;
        auto* out = reinterpret_cast<DWORD*>(m_thumb.GetBuffer(0, y));
        for (int x = 0; x < tw; ++x)
            std::memcpy(out + x, row + static_cast<size_t>(static_cast<long long>(x) * w / tw) * 4, 4);
    }
    // On the view's background, as the view shows it.
    if (m_view->ShowsOwnAlpha())
        imagecore::AlphaStrip(m_thumb, m_view->m_background);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = tw;
    // A negative height makes the bitmap top-down, matching the row order of the buffer.
    info.bmiHeader.biHeight = -th;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(dc->GetSafeHdc(), m_box.left, m_box.top, bw, bh, 0, 0, tw, th, m_thumb.GetBuffer(0, 0), &info,
                    DIB_RGB_COLORS, SRCCOPY);
    // The previous stretch mode is restored for the caller's DC.
    dc->SetStretchBltMode(oldMode);
}

void CNavigatorWnd::Draw(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillRect(&client, &theAppSettings.m_skinBrush);
    UpdateGeometry();
    if (IsRectEmpty(&m_box))
        return;
    // A sunken frame one pixel outside the box.
    const RECT& b = m_box;
    // Dark top and left edges with light bottom and right edges make the frame look sunken.
    dc->FillSolidRect(b.left - 1, b.top - 1, b.right - b.left + 2, 1, RGB(64, 64, 64));
    dc->FillSolidRect(b.left - 1, b.top - 1, 1, b.bottom - b.top + 2, RGB(64, 64, 64));
    dc->FillSolidRect(b.left - 1, b.bottom, b.right - b.left + 2, 1, RGB(255, 255, 255));
    dc->FillSolidRect(b.right, b.top - 1, 1, b.bottom - b.top + 2, RGB(255, 255, 255));
    DrawThumbnail(dc);
    // Only when the view frame can be shown is it drawn: yellow outside, blue one pixel inside.
    if (!navigator::ViewRectShown(m_box, m_viewRect))
        return;
    CBrush yellow, blue;
    yellow.CreateSolidBrush(RGB(255, 255, 0));
    blue.CreateSolidBrush(RGB(0, 0, 255));
    dc->FrameRect(&m_viewRect, &yellow);
    RECT inner = m_viewRect;
    InflateRect(&inner, -1, -1);
    if (!IsRectEmpty(&inner))
        dc->FrameRect(&inner, &blue);
}

void CNavigatorWnd::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

BOOL CNavigatorWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint fills everything
}

BOOL CNavigatorWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    UpdateGeometry();
    // Size-all over the view frame, a cross elsewhere in the thumbnail; outside it the default
    // cursor.
    if (!IsRectEmpty(&m_box) && PtInRect(&m_box, p)) {
        const bool overView = navigator::ViewRectShown(m_box, m_viewRect) && PtInRect(&m_viewRect, p);
        ::SetCursor(::LoadCursor(nullptr, overView ? IDC_SIZEALL : IDC_CROSS));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CNavigatorWnd::CentreViewAt(CPoint point)
{
    const POINT scroll{m_view->m_scrollX, m_view->m_scrollY};
    const POINT to = navigator::ScrollForPoint(m_box, m_viewRect, point, m_view->GetImageWidth(),
                                               m_view->GetImageHeight(), scroll);
    // Only the scroll changes; the view keeps its zoom.
    m_view->SetScrollZoom(to.x, to.y, m_view->m_zoom);
}

void CNavigatorWnd::OnLButtonDown(UINT, CPoint point)
{
    UpdateGeometry();
    if (IsRectEmpty(&m_box) || !PtInRect(&m_box, point))
        return;
    // A press on the frame starts a drag and captures the mouse so moves outside the window still
    // arrive.
    if (navigator::ViewRectShown(m_box, m_viewRect) && PtInRect(&m_viewRect, point)) {
        m_dragging = TRUE;
        SetCapture();
        return;
    }
    // A press elsewhere in the box centres the view on that point at once.
    CentreViewAt(point);
}

void CNavigatorWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging || !ViewHasPixels())
        return;
    UpdateGeometry();
    if (IsRectEmpty(&m_box))
        return;
    // Each move recentres the view under the pointer.
    CentreViewAt(point);
}

void CNavigatorWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    m_dragging = FALSE;
    if (GetCapture() == this)
        ReleaseCapture();
}

void CNavigatorWnd::OnCaptureChanged(CWnd*)
{
    // A capture lost to another window also ends the drag, so later moves no longer scroll the
    // view.
    m_dragging = FALSE;
}
