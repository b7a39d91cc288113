/*
 * Shows one photo, scaled by m_zoom and shifted by m_origin (in photo pixels), on a dark
 * background, with drag and wheel zoom. The dialog passes in a photo pointer that this view only
 * borrows. Each change of zoom or origin goes through Refresh: it clamps the origin, recomputes
 * m_imageRect (the client area the photo covers), posts a notice to the parent and repaints at
 * once. Erasing fills only around m_imageRect and painting stretches the visible part into it, so
 * both must use the same rect.
 */
#include "glance/GlanceView.h"

#include "editor/ui/SkinDrawing.h"
#include "glance/GlanceButton.h"
#include "glance/GlanceTexts.h"
#include "imagecore/AlphaStrip.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

namespace glance {

namespace {

// Around the photo, and under its transparent pixels.
constexpr COLORREF kBackground = RGB(64, 64, 64);

} // namespace

BEGIN_MESSAGE_MAP(GlanceView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL GlanceView::Create(const RECT& rect, CWnd* parent)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, kViewId);
}

// Every path that reads the photo checks this first. A null pointer or a zero-sized image (an
// unreadable photo) shows the background and any message instead.
bool GlanceView::HasPixels() const { return m_photo && WidthOf(*m_photo) > 0 && HeightOf(*m_photo) > 0; }

void GlanceView::SetPhoto(const CQLImage* photo)
{
    // Only the first photo sets m_mode; ChangePhoto leaves it as it is.
    m_mode = 2;
    m_photo = photo;
    BestFit();
}

void GlanceView::ChangePhoto(const CQLImage* photo)
{
    m_photo = photo;
    BestFit();
}

void GlanceView::SetMessage(const std::string& text)
{
    // Equal text causes no repaint. This matters because every photo change sets the message,
    // usually to "".
    if (text == m_message)
        return;
    m_message = text;
    Invalidate();
}

void GlanceView::BestFit()
{
    // With no pixels there is nothing to fit, so the view only repaints, showing a message set
    // just before.
    if (!HasPixels()) {
        Invalidate();
        return;
    }
    CRect client;
    GetClientRect(&client);
    m_zoom = BestFitZoom(client.Width(), client.Height(), WidthOf(*m_photo), HeightOf(*m_photo));
    m_origin = {0, 0};
    Refresh();
}

void GlanceView::ActualSize()
{
    m_zoom = 1;
    m_origin = {0, 0};
    Refresh();
}

void GlanceView::ZoomIn(POINT centre) { SetZoomAt(NextZoomIn(m_zoom), centre); }

void GlanceView::ZoomOut(POINT centre) { SetZoomAt(NextZoomOut(m_zoom), centre); }

void GlanceView::SetZoomAt(double zoom, POINT centre)
{
    m_zoom = zoom;
    // A centre with x 0 keeps the origin. Otherwise the given photo pixel is put mid-rect: a
    // 400-wide rect at zoom 2 with centre x 500 gives 500 - 200/2 = 400.
    if (centre.x != 0 && HasPixels()) {
        CRect client;
        GetClientRect(&client);
        const RECT r = glance::ImageRect(client.Width(), client.Height(), WidthOf(*m_photo), HeightOf(*m_photo), zoom);
        m_origin.x = static_cast<int>(centre.x - ((r.right - r.left) / 2) / zoom);
        m_origin.y = static_cast<int>(centre.y - ((r.bottom - r.top) / 2) / zoom);
    }
    Refresh();
}

void GlanceView::UpdateImageRect()
{
    CRect client;
    GetClientRect(&client);
    if (!HasPixels()) {
        m_imageRect = client;
        return;
    }
    const int w = WidthOf(*m_photo), h = HeightOf(*m_photo);
    // The clamp comes before the rect is worked out. DragBy relies on it: a drag past an edge
    // leaves the origin unchanged and so causes no repaint.
    m_origin.x = ClampOrigin(m_origin.x, client.Width(), m_zoom, w);
    m_origin.y = ClampOrigin(m_origin.y, client.Height(), m_zoom, h);
    m_imageRect = glance::ImageRect(client.Width(), client.Height(), w, h, m_zoom);
}

void GlanceView::Refresh()
{
    UpdateImageRect();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_GLANCE_NOTIFY, (5u << 16) + kViewId, 0);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool GlanceView::CanDrag() const
{
    if (!HasPixels())
        return false;
    CRect client;
    GetClientRect(&client);
    const int w = WidthOf(*m_photo), h = HeightOf(*m_photo);
    const RECT v = VisiblePart(m_origin.x, m_origin.y, client.Width(), client.Height(), w, h, m_zoom);
    // Dragging is offered only while part of the photo is hidden, i.e. the visible area in photo
    // pixels is smaller than the whole. The 64-bit products keep large photos from overflowing.
    return static_cast<long long>(v.right - v.left) * (v.bottom - v.top) < static_cast<long long>(w) * h;
}

void GlanceView::DragBy(int dx, int dy)
{
    const POINT old = m_origin;
    // Mouse pixels are divided by the zoom to give photo pixels, and a move to the right lowers
    // the origin. The result truncates: at zoom 4, a 3-pixel move shifts nothing.
    m_origin.x -= static_cast<int>(dx / m_zoom);
    m_origin.y -= static_cast<int>(dy / m_zoom);
    UpdateImageRect();
    if (m_origin.x != old.x || m_origin.y != old.y)
        Refresh();
}

void GlanceView::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    UpdateImageRect();
}

BOOL GlanceView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    if (!HasPixels()) {
        pDC->FillSolidRect(&client, kBackground);
        return TRUE;
    }
    const RECT& r = m_imageRect;
    // These four bands surround the photo; its own area is left for OnPaint to cover.
    pDC->FillSolidRect(0, 0, client.Width(), r.top, kBackground);
    pDC->FillSolidRect(0, r.bottom, client.Width(), client.Height() - r.bottom, kBackground);
    pDC->FillSolidRect(0, r.top, r.left, r.bottom - r.top, kBackground);
    pDC->FillSolidRect(r.right, r.top, client.Width() - r.right, r.bottom - r.top, kBackground);
    return TRUE;
}

void GlanceView::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!HasPixels()) {
        dc.FillSolidRect(&client, kBackground);
        if (!m_message.empty()) {
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(RGB(255, 255, 255));
            CRect text = client;
            dc.DrawText(m_message.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    } else {
        const int w = WidthOf(*m_photo), h = HeightOf(*m_photo);
        const RECT v = VisiblePart(m_origin.x, m_origin.y, client.Width(), client.Height(), w, h, m_zoom);
        const int rows = v.bottom - v.top;
        // A photo with transparency of its own is shown on the view's
        // background: its visible part is laid onto it first.
        const CQLImage* shown = m_photo;
        int left = v.left, top = v.top;
        // AlphaStrip writes only the visible part into m_blended, which starts at 0,0, so the
        // source offsets reset. If it fails, the photo's rect is filled with background.
        if (imagecore::HasAlphaToBlend(*m_photo)) {
            shown = imagecore::AlphaStrip(*m_photo, v.left, v.top, v.right - v.left, rows, kBackground, m_blended)
                        ? &m_blended
                        : nullptr;
            left = top = 0;
        }
        if (shown) {
            // GetBuffer(0, top) already points at row top, so the source y is 0 and the header
            // describes just those rows.
            const BITMAPINFO info = DibHeaderOf(*shown, rows);
            const int oldMode = dc.SetStretchBltMode(HALFTONE);
            ::StretchDIBits(dc.GetSafeHdc(), m_imageRect.left, m_imageRect.top,
                            m_imageRect.right - m_imageRect.left, m_imageRect.bottom - m_imageRect.top, left, 0,
                            v.right - v.left, rows, shown->GetBuffer(0, top), &info, DIB_RGB_COLORS, SRCCOPY);
            dc.SetStretchBltMode(oldMode);
        } else {
            dc.FillSolidRect(&m_imageRect, kBackground);
        }
    }
    CBrush black;
    black.CreateSolidBrush(RGB(0, 0, 0));
    dc.FrameRect(&client, &black);
}

void GlanceView::OnLButtonDown(UINT, CPoint point)
{
    if (::PtInRect(&m_imageRect, point) && CanDrag()) {
        SetCapture();
        m_dragging = true;
        m_lastMouse = point;
    }
}

void GlanceView::OnLButtonUp(UINT, CPoint)
{
    if (m_dragging)
        ReleaseCapture();
    m_dragging = false;
}

void GlanceView::OnMouseMove(UINT, CPoint point)
{
    // Taking the focus on hover lets wheel messages, which go to the focus window, reach this
    // view.
    if (!m_dragging) {
        if (GetFocus() != this)
            SetFocus();
        return;
    }
    const int dx = point.x - m_lastMouse.x, dy = point.y - m_lastMouse.y;
    m_lastMouse = point;
    DragBy(dx, dy);
}

BOOL GlanceView::OnMouseWheel(UINT, short zDelta, CPoint pt)
{
    if (!HasPixels())
        return TRUE;
    ScreenToClient(&pt);
    if (!::PtInRect(&m_imageRect, pt))
        return TRUE;
    // The zoom is centred on the photo pixel under the cursor, as SetZoomAt expects.
    const POINT pixel = PhotoPixelAt(pt, m_imageRect, m_origin, m_zoom, WidthOf(*m_photo), HeightOf(*m_photo));
    if (zDelta > 0)
        ZoomIn(pixel);
    else
        ZoomOut(pixel);
    return TRUE;
}

BOOL GlanceView::OnSetCursor(CWnd*, UINT, UINT)
{
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    // The hand cursor appears only where a press would start a drag, using the same test as
    // OnLButtonDown.
    const bool hand = ::PtInRect(&m_imageRect, p) && CanDrag();
    ::SetCursor(hand ? AfxGetApp()->LoadCursor(129) : ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

} // namespace glance
