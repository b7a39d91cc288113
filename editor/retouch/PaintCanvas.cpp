/*
 * Shows and edits the paint mode's photo in a child window, keeping image, view and reference
 * state in the shared thePaintState rather than in the window. Zoom, scroll and layout go through
 * paintview helpers and RecalcLayout, which also sizes the two scroll bars. Drawing stretches the
 * 32-bit image with StretchDIBits and lets the current plugin tool draw its cursor. The mouse
 * drives the built-in zoom, move and pick tools or the panel's plugin record. A stroke runs from
 * button down to button up, growing a dirty rectangle that the undo store records and that
 * m_ownAlpha uses to restore the photo's alpha, and CommitPaint turns recorded strokes into one
 * history step.
 */
#include "editor/retouch/PaintCanvas.h"

#include "editor/retouch/PaintHost.h"
#include "editor/retouch/PaintPictureIds.h"
#include "editor/retouch/PaintState.h"
#include "editor/retouch/PaintToolPanel.h"
#include "editor/retouch/PaintViewMath.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/QtBridge.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CPaintCanvas, CWnd)

BEGIN_MESSAGE_MAP(CPaintCanvas, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

// UI text number of the name given to a painting history step.
constexpr int kTextPainting = 94;
// Scroll offset change for one arrow click.
constexpr int kLineStep = 4;
constexpr COLORREF kBackground = RGB(64, 64, 64);
constexpr COLORREF kCorner = RGB(192, 192, 192);
// The zoom menu's fixed scales, 0x9000 to 0x9006.
constexpr double kMenuScales[] = {4.0, 3.0, 2.0, 1.5, 1.0, 0.5, 0.25};

using paintview::Height;
using paintview::Width;

// A null image reads as 0 by 0.
void ImageSize(const CQLImage* image, int* w, int* h)
{
    UINT uw = 0, uh = 0;
    if (image)
        image->GetSize(&uw, &uh);
    *w = static_cast<int>(uw);
    *h = static_cast<int>(uh);
}

}  // namespace

CPaintCanvas::CPaintCanvas()
{
    // The shared state points at the newest canvas; the destructor unhooks it only if it still
    // points at this one.
    thePaintState.canvas = this;
}

CPaintCanvas::~CPaintCanvas()
{
    if (thePaintState.canvas == this)
        thePaintState.canvas = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

BOOL CPaintCanvas::HasImage() const
{
    // No image, or an image with no pixel bytes, means nothing to draw or paint.
    return thePaintState.image && thePaintState.image->GetAreaByteSize() != 0;
}

POINT CPaintCanvas::ViewToImage(int x, int y) const
{
    return paintview::ViewToImage(thePaintState.view, x, y);
}

POINT CPaintCanvas::ImageToView(int x, int y) const
{
    return paintview::ImageToView(thePaintState.view, x, y);
}

int CPaintCanvas::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    // Both bars start hidden with zero size; SetBar moves and shows them only when the layout
    // needs them.
    if (!m_hBar.Create(WS_CHILD | SBS_HORZ, none, this, kHBarId) ||
        !m_vBar.Create(WS_CHILD | SBS_VERT, none, this, kVBarId))
        return -1;
    return 0;
}

void CPaintCanvas::SetImage(CQLImage* image, BOOL redraw)
{
    thePaintState.image = image;
    PaintView& view = thePaintState.view;
    // A new image starts at the top-left corner, shown at 100 % for the window's device ratio.
    view.scrollX = view.scrollY = 0;
    TakeDeviceRatio();
    paintview::SetShownZoom(view, 1.0);
    RecalcLayout();
    if (redraw) {
        Redraw();
        if (m_panel && m_panel->m_hWnd)
            m_panel->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Undo data for the previous image is dropped once there is any.
    if (m_undo.CanUndo() || m_undo.WriteOffset() != 0)
        ClearUndo();
}

void CPaintCanvas::InitUndoStore()
{
    // Unlike ClearUndo, this also passes the current image to the store's Init.
    m_undo.Init(thePaintState.image, &thePaintState.reference);
    m_ownAlpha.Forget();
    m_unrecordedPaint = false;
}

void CPaintCanvas::ClearUndo()
{
    m_undo.Clear(thePaintState.image, &thePaintState.reference);
    m_ownAlpha.Forget();
    m_unrecordedPaint = false;
}

void CPaintCanvas::CommitPaint()
{
    // Commit returns how many strokes it recorded; paint that Record refused is flagged by
    // m_unrecordedPaint, so it still makes a history step.
    const size_t strokes = m_undo.Commit();
    m_ownAlpha.Forget();
    const bool painted = strokes != 0 || m_unrecordedPaint;
    m_unrecordedPaint = false;
    // The strokes made the photo's own alpha what it is now.
    if (painted && HasImage())
        thePhotoDocument.m_history.Push(thePaintState.image, theUITextTable.GetText(kTextPainting),
                                        thePhotoDocument.m_ownAlpha ? kAlphaMade : false);
}

void CPaintCanvas::Undo()
{
    // When the store changed something, the kept alpha is undone too; when it did nothing and no
    // undo remains, the kept alpha is dropped. Only Restored redraws the photo.
    const CPaintUndoStore::UndoResult result = m_undo.Undo(thePaintState.image, &thePaintState.reference);
    if (result != CPaintUndoStore::UndoResult::Nothing)
        m_ownAlpha.Undo(*thePaintState.image);
    else if (!m_undo.CanUndo())
        m_ownAlpha.Forget();
    if (result == CPaintUndoStore::UndoResult::Restored)
        DrawImageNow();
}

void CPaintCanvas::RecordStroke(int left, int top, int right, int bottom)
{
    if (!HasImage())
        return;
    // Painting marks the photo at once, so nothing asks it away unsaved.
    thePhotoDocument.m_history.SetModified(TRUE);
    // A recorded stroke is noted by the alpha keeper. A refused one is still counted as paint, and
    // the kept alpha is dropped when no undo is left to pair it with.
    if (m_undo.Record(thePaintState.image, &thePaintState.reference, RECT{left, top, right, bottom})) {
        m_ownAlpha.Recorded();
        return;
    }
    m_unrecordedPaint = true;
    if (!m_undo.CanUndo())
        m_ownAlpha.Forget();
}

// Range runs from 0 to the image size, the page is the visible span in image pixels and the
// position is the scroll offset.
void CPaintCanvas::SetBar(CScrollBar& bar, bool needed, int x, int y, int w, int h, int range, int page, int pos)
{
    if (!bar.m_hWnd)
        return;
    if (!needed) {
        bar.ShowWindow(SW_HIDE);
        return;
    }
    bar.MoveWindow(x, y, w, h);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = range;
    info.nPage = static_cast<UINT>(page);
    info.nPos = pos;
    bar.SetScrollInfo(&info, TRUE);
    bar.ShowWindow(SW_SHOW);
}

void CPaintCanvas::RecalcLayout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    int w = 0, h = 0;
    if (HasImage())
        ImageSize(thePaintState.image, &w, &h);
    PaintView& view = thePaintState.view;
    TakeDeviceRatio();
    paintview::Layout(view, client.right, client.bottom, w, h);
    const int bar = paintview::kBarThickness;
    // The horizontal bar stops short of the right edge, leaving the corner for the vertical one.
    // Its page is the view width times scale: a 500-pixel view at scale 2 shows 1000 image pixels.
    SetBar(m_hBar, view.hBar, 0, client.bottom - bar, client.right - bar, bar, w,
           static_cast<int>(Width(view.viewRect) * view.scale), view.scrollX);
    SetBar(m_vBar, view.vBar, client.right - bar, 0, bar, client.bottom - bar, h,
           static_cast<int>(Height(view.viewRect) * view.scale), view.scrollY);
    if (m_panel)
        m_panel->RedrawReadout();
}

void CPaintCanvas::TakeDeviceRatio()
{
    // Without a window the ratio is 1.0.
    thePaintState.view.deviceRatio = m_hWnd ? qlafx::DevicePixelRatioOfWindow(m_hWnd) : 1.0;
}

void CPaintCanvas::OnSize(UINT, int, int)
{
    RecalcLayout();
}

void CPaintCanvas::Draw(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kBackground);
    const PaintView& view = thePaintState.view;
    // The square where the two bars would meet is filled when either bar shows.
    if (view.hBar || view.vBar) {
        const int bar = paintview::kBarThickness;
        dc->FillSolidRect(client.right - bar, client.bottom - bar, bar, bar, kCorner);
    }
    if (!HasImage())
        return;
    int w = 0, h = 0;
    ImageSize(thePaintState.image, &w, &h);
    const RECT src = paintview::SourceRegion(view, w, h);  // left, top, width, height
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const RECT& dst = view.imageRect;
    // Nearest-colour stretching is used at a shown zoom of 1 or less and halftone above it. For
    // the source's y, an image 1000 high showing rows 100 to 400 gives 1000 - 100 - 300 = 600.
    const int oldMode = dc->SetStretchBltMode(paintview::ShownZoom(view) <= 1 ? COLORONCOLOR : HALFTONE);
    // A top-down source still counts its rows from the bottom.
    ::StretchDIBits(dc->GetSafeHdc(), dst.left, dst.top, Width(dst), Height(dst), src.left, h - src.top - src.bottom,
                    src.right, src.bottom, thePaintState.image->GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
}

void CPaintCanvas::DrawToolCursor(CDC* dc)
{
    // Only plugin tools draw a cursor, and only while the mouse is inside and Shift, which means
    // the move tool, is up.
    if (!m_panel || !m_mouseInside || (m_mouseKeys & MK_SHIFT) || !HasImage())
        return;
    const int id = m_panel->GetCurrentToolId();
    PaintToolRecord* record = id >= CPaintToolPanel::kFirstPluginId ? m_panel->FindToolRecord(id) : nullptr;
    const RECT& r = thePaintState.view.imageRect;
    if (!record || !record->OnDrawCursor || !::PtInRect(&r, m_mouse))
        return;
    // The outline is clipped one pixel inside the image rectangle, and the clip is cleared
    // afterwards so later drawing on this DC is not cut.
    dc->IntersectClipRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    const POINT at = ViewToImage(m_mouse.x, m_mouse.y);
    record->OnDrawCursor(dc->GetSafeHdc(), at.x, at.y);
    dc->SelectClipRgn(nullptr);
}

void CPaintCanvas::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
    DrawToolCursor(&dc);
}

BOOL CPaintCanvas::OnEraseBkgnd(CDC*)
{
    // Returning TRUE skips the erase, since Draw fills the whole client area and a separate erase
    // would flicker.
    return TRUE;  // the paint covers the client area
}

// Paints at once through a client DC without waiting for WM_PAINT, which keeps strokes, scrolling
// and panning responsive.
void CPaintCanvas::DrawImageNow()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    Draw(&dc);
    DrawToolCursor(&dc);
}

void CPaintCanvas::Redraw()
{
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CPaintCanvas::ZoomStep(int x, int y, UINT keys)
{
    PaintView& view = thePaintState.view;
    // Ctrl zooms out. The exact key sets kZoomInKeys and kZoomOutKeys zoom around the view's
    // centre instead of the cursor.
    bool out = (keys & MK_CONTROL) != 0;
    if (keys == kZoomInKeys || keys == kZoomOutKeys) {
        out = keys == kZoomOutKeys;
        x = (view.viewRect.left + view.viewRect.right) / 2;
        y = (view.viewRect.top + view.viewRect.bottom) / 2;
    }
    const POINT at = ViewToImage(x, y);
    TakeDeviceRatio();
    const double shown = paintview::ShownZoom(view);
    paintview::SetShownZoom(view, out ? paintview::ZoomOut(shown) : paintview::ZoomIn(shown));
    // The image point that was under the cursor becomes the view's centre: at.x = 800 in a
    // 400-wide view at scale 0.5 gives scrollX = 800 - 100 = 700.
    view.scrollX = at.x - static_cast<int>(Width(view.viewRect) / 2.0 * view.scale);
    view.scrollY = at.y - static_cast<int>(Height(view.viewRect) / 2.0 * view.scale);
    RecalcLayout();
    Redraw();
}

int CPaintCanvas::BestFit()
{
    if (!HasImage() || !m_hWnd)
        return 0;
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // Fewer than 2 pixels would make the w - 1 or h - 1 divisor zero.
    if (w < 2 || h < 2)
        return 0;
    int iw = 0, ih = 0;
    ImageSize(thePaintState.image, &iw, &ih);
    PaintView& view = thePaintState.view;
    // Compares aspect ratios by 64-bit cross products. A 2000 by 1000 image in an 801 by 601
    // client gives 801000 < 1202000, so the width limits the fit and scale = 2000 / 800 = 2.5
    // image pixels per view pixel.
    if (static_cast<int64_t>(ih) * w < static_cast<int64_t>(h) * iw)
        view.scale = static_cast<double>(iw) / (w - 1);
    else
        view.scale = static_cast<double>(ih) / (h - 1);
    RecalcLayout();
    Redraw();
    return 1;
}

int CPaintCanvas::ActualSize()
{
    if (!HasImage())
        return 0;
    PaintView& view = thePaintState.view;
    TakeDeviceRatio();
    paintview::SetShownZoom(view, 1.0);
    view.scrollX = view.scrollY = 0;
    RecalcLayout();
    Redraw();
    return 1;
}

BOOL CPaintCanvas::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Only ids from kZoom25Cmd to kLastZoomCmd are zoom commands; everything else goes to the base
    // class.
    if (id < kZoom25Cmd || id > kLastZoomCmd)
        return CWnd::OnCommand(wParam, lParam);
    if (id == kBestFitCmd) {
        BestFit();
        return TRUE;
    }
    // Unsigned, so an id beyond the table only refreshes the layout. Index 0 gives a shown zoom of
    // 1 / 4.0 = 0.25.
    if (id - kZoom25Cmd < std::size(kMenuScales)) {
        TakeDeviceRatio();
        paintview::SetShownZoom(thePaintState.view, 1.0 / kMenuScales[id - kZoom25Cmd]);
    }
    RecalcLayout();
    Redraw();
    return TRUE;
}

BOOL CPaintCanvas::PreTranslateMessage(MSG* msg)
{
    // The wheel message is swallowed before it is dispatched anywhere.
    if (msg->message == WM_MOUSEWHEEL)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

BOOL CPaintCanvas::OnMouseWheel(UINT, short, CPoint)
{
    return TRUE;  // the wheel does nothing in paint mode
}

void CPaintCanvas::Scroll(int& offset, UINT code, UINT pos, int visible)
{
    // A page is half the visible span in image pixels: 600 view pixels at scale 1.5 move 450.
    // Codes not listed change nothing and skip the redraw.
    const int page = static_cast<int>(visible * thePaintState.view.scale) / 2;
    switch (code) {
    case SB_LINELEFT: offset -= kLineStep; break;
    case SB_LINERIGHT: offset += kLineStep; break;
    case SB_PAGELEFT: offset -= page; break;
    case SB_PAGERIGHT: offset += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: offset = static_cast<int>(pos); break;
    default: return;
    }
    RecalcLayout();
    DrawImageNow();
}

void CPaintCanvas::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    PaintView& view = thePaintState.view;
    Scroll(view.scrollX, code, pos, Width(view.viewRect));
}

void CPaintCanvas::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    PaintView& view = thePaintState.view;
    Scroll(view.scrollY, code, pos, Height(view.viewRect));
}

int CPaintCanvas::CurrentToolId(UINT flags) const
{
    // Holding Shift always means the move tool; with no panel, the zoom tool is used.
    if (flags & MK_SHIFT)
        return CPaintToolPanel::kMoveTool;
    return m_panel ? m_panel->GetCurrentToolId() : CPaintToolPanel::kZoomTool;
}

PaintToolRecord* CPaintCanvas::PluginRecord(int id) const
{
    return m_panel && id >= CPaintToolPanel::kFirstPluginId ? m_panel->FindToolRecord(id) : nullptr;
}

void CPaintCanvas::OnLButtonDown(UINT flags, CPoint point)
{
    m_mouse = point;
    m_mouseKeys = flags;
    if (!HasImage())
        return;
    const int id = CurrentToolId(flags);
    const POINT at = ViewToImage(point.x, point.y);
    PaintView& view = thePaintState.view;
    switch (id) {
    case CPaintToolPanel::kZoomTool: ZoomStep(point.x, point.y, flags); return;
    case CPaintToolPanel::kMoveTool:
        SetCapture();
        m_panning = true;
        m_panStart = point;
        m_scrollStart = POINT{view.scrollX, view.scrollY};
        return;
    case CPaintToolPanel::kPickTool: {
        int w = 0, h = 0;
        ImageSize(thePaintState.image, &w, &h);
        // Picks only inside the image, and only when a panel can take the colour.
        if (at.x >= 0 && at.y >= 0 && at.x < w && at.y < h && m_panel)
            m_panel->SetForegroundColour(static_cast<int>(thePaintState.image->GetPixel(at.x, at.y)));
        return;
    }
    default: break;
    }
    PaintToolRecord* record = PluginRecord(id);
    if (!record || !record->OnLButtonDown)
        return;
    // An empty reference makes the undo store start over before the stroke begins.
    if (thePaintState.reference.GetAreaByteSize() == 0)
        ClearUndo();
    SetCapture();
    m_stroking = true;
    // Reset so that the tool's report of what it stamps covers only this stroke.
    thePaintState.stamped = RECT{0, 0, 0, 0};
    // The photo's alpha is kept before the tool writes stroke coverage into the alpha bytes.
    if (thePhotoDocument.m_ownAlpha)
        m_ownAlpha.Keep(*thePaintState.image);
    record->OnLButtonDown(static_cast<int>(flags), at.x, at.y);
    int size = m_panel->GetBrush().size;
    // The dirty area starts as the brush square at the press point, joined with whatever the tool
    // stamped.
    PaintHost::SegmentRect(&m_dirtyRect, &size, at.x, at.y, at.x, at.y);
    ::UnionRect(&m_dirtyRect, &m_dirtyRect, &thePaintState.stamped);
    DrawImageNow();
}

void CPaintCanvas::OnMouseMove(UINT flags, CPoint point)
{
    m_mouse = point;
    m_mouseKeys = flags;
    if (!m_mouseInside) {
        m_mouseInside = true;
        // Asks for one WM_MOUSELEAVE per entry, so the tool outline can be removed when the mouse
        // leaves.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    PaintView& view = thePaintState.view;
    if (m_panning) {
        // Drag distance is scaled into image pixels: 40 view pixels right at scale 2 moves scrollX
        // back 80.
        view.scrollX = m_scrollStart.x - static_cast<int>((point.x - m_panStart.x) * view.scale);
        view.scrollY = m_scrollStart.y - static_cast<int>((point.y - m_panStart.y) * view.scale);
        int w = 0, h = 0;
        if (HasImage())
            ImageSize(thePaintState.image, &w, &h);
        RECT client;
        GetClientRect(&client);
        // Only the view is laid out while panning; the scroll bars catch up in RecalcLayout on
        // release.
        paintview::Layout(view, client.right, client.bottom, w, h);
        DrawImageNow();
        return;
    }
    if (!HasImage())
        return;
    PaintToolRecord* record = PluginRecord(m_panel ? m_panel->GetCurrentToolId() : 0);
    if (!record)
        return;
    bool painted = false;
    if (m_stroking && record->OnMouseMove) {
        const POINT at = ViewToImage(point.x, point.y);
        record->OnMouseMove(static_cast<int>(flags), at.x, at.y);
        RECT square;
        int size = m_panel->GetBrush().size;
        PaintHost::SegmentRect(&square, &size, at.x, at.y, at.x, at.y);
        ::UnionRect(&m_dirtyRect, &m_dirtyRect, &square);
        ::UnionRect(&m_dirtyRect, &m_dirtyRect, &thePaintState.stamped);
        painted = true;
    }
    // Redraws for a tool that draws a cursor even when nothing was painted, so the outline follows
    // the mouse.
    if (record->OnDrawCursor || painted)
        DrawImageNow();
}

void CPaintCanvas::OnMouseLeave()
{
    m_mouseInside = false;
    DrawImageNow();  // takes the tool's outline away
}

void CPaintCanvas::OnLButtonUp(UINT flags, CPoint point)
{
    m_mouse = point;
    m_mouseKeys = flags;
    if (m_panning) {
        ReleaseCapture();
        m_panning = false;
        RecalcLayout();
        return;
    }
    const bool stroking = m_stroking;
    if (m_stroking) {
        m_stroking = false;
        ReleaseCapture();
    }
    if (!HasImage())
        return;
    PaintToolRecord* record = PluginRecord(m_panel ? m_panel->GetCurrentToolId() : 0);
    // A tool without a release handler still gets the alpha restored over the stroke, but nothing
    // is recorded.
    if (!record || !record->OnLButtonUp) {
        if (stroking)
            m_ownAlpha.Lay(*thePaintState.image, m_dirtyRect);
        return;
    }
    const POINT at = ViewToImage(point.x, point.y);
    const int result = record->OnLButtonUp(static_cast<int>(flags), at.x, at.y);
    // Only a zero result from the tool's release handler adds the release point's square and
    // records the stroke for undo.
    if (result == 0 && stroking) {
        // The tool may paint at the release point too.
        RECT square;
        int size = m_panel->GetBrush().size;
        PaintHost::SegmentRect(&square, &size, at.x, at.y, at.x, at.y);
        ::UnionRect(&m_dirtyRect, &m_dirtyRect, &square);
        ::UnionRect(&m_dirtyRect, &m_dirtyRect, &thePaintState.stamped);
    }
    // The alpha bytes held the stroke's coverage: the photo's own comes back.
    if (stroking)
        m_ownAlpha.Lay(*thePaintState.image, m_dirtyRect);
    if (result == 0 && stroking)
        RecordStroke(m_dirtyRect.left, m_dirtyRect.top, m_dirtyRect.right, m_dirtyRect.bottom);
    DrawImageNow();
}

void CPaintCanvas::OnRButtonDown(UINT flags, CPoint point)
{
    // The handler receives view coordinates, not image ones.
    const int id = m_panel ? m_panel->GetCurrentToolId() : 0;
    PaintToolRecord* record = PluginRecord(id);
    // The record's first reserved handler slot is the right button's.
    if (record && record->reserved1)
        reinterpret_cast<PaintMouseHandler>(record->reserved1)(static_cast<int>(flags), point.x, point.y);
}

BOOL CPaintCanvas::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Any cursor message over the canvas takes the keyboard focus.
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (wnd != this || hitTest != HTCLIENT)
        return CWnd::OnSetCursor(wnd, hitTest, message);
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const int id = shift ? CPaintToolPanel::kMoveTool : (m_panel ? m_panel->GetCurrentToolId() : 0);
    HINSTANCE res = AfxGetResourceHandle();
    switch (id) {
    case CPaintToolPanel::kZoomTool:
        ::SetCursor(::LoadCursor(res, MAKEINTRESOURCE(::GetKeyState(VK_CONTROL) < 0 ? kPaintZoomOutCursor
                                                                                      : kPaintZoomInCursor)));
        return TRUE;
    case CPaintToolPanel::kMoveTool:
        // The hand shows only when there is something to scroll; otherwise the current cursor
        // stays, and TRUE still stops the default.
        if (thePaintState.view.hBar || thePaintState.view.vBar)
            ::SetCursor(::LoadCursor(res, MAKEINTRESOURCE(kPaintHandCursor)));
        return TRUE;
    case CPaintToolPanel::kPickTool: ::SetCursor(::LoadCursor(res, MAKEINTRESOURCE(kPaintPickerCursor))); return TRUE;
    default: break;
    }
    // A plugin returning nonzero from OnSetCursor has set the cursor itself.
    if (PaintToolRecord* record = PluginRecord(id); record && record->OnSetCursor && record->OnSetCursor())
        return TRUE;
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
