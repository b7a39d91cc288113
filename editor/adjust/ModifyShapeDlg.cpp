/*
 * Lets the user warp a region of the photo in two steps. In the first step the whole photo is
 * shown and the user drags a rectangle. Next turns it into image coordinates, zooms the preview
 * onto it, sizes the brush and allocates a displacement grid with an undo copy of the same shape.
 * In the second step, each brush stroke adds Gaussian-weighted displacement to nearby grid nodes
 * and bumps m_gridVersion. Render then runs the warp on the shared algorithm thread, from the
 * document image into m_renderImage, which is swapped into workImage when the notice arrives. OK
 * makes sure the latest grid version has been rendered, then moves workImage into the document and
 * records it in history.
 */
#include "editor/adjust/ModifyShapeDlg.h"

#include "editor/shell/BackgroundWork.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr int kTextUnexpectedError = 137;
constexpr int kTextModifyShape = 141;
constexpr int kRenderTag = 337;
// Range drags smaller than this on either side fall back to a default range.
constexpr int kMinRange = 8;  // a smaller drag counts as none

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

SIZE ImageSize(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

}  // namespace

namespace modifyshape {

std::vector<int> FalloffTable(int radius)
{
    // Entry i is 256*e^(-i²/(2σ²)) with σ = 0.4r, and the table has 2r entries. For r = 10, σ is
    // 4: entry 0 is 256, entry 4 is about 155, and entry 19 rounds to 0. A radius of 0 or less
    // gives an empty table.
    const double sigma = 0.4 * radius;
    std::vector<int> table(static_cast<size_t>(2 * std::max(radius, 0)));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<int>(std::pow(2.7188282, -static_cast<double>(i * i) / (2 * sigma * sigma)) * 256);
    return table;
}

int CellSize(int radius)
{
    // Grid spacing is a quarter of the radius, with a minimum of 4, so that Deposit never divides
    // by zero. For example, r = 10 gives 4 and r = 40 gives 10.
    return std::max(radius / 4, 4);
}

bool WarpGrid::Allocate(int imageWidth, int imageHeight, int cell)
{
    cellSize = cell;
    // Columns and rows are rounded up to cover the whole image. For example, a width of 1001 with
    // a cell of 10 gives 101 columns. Each node holds two floats, an x and a y displacement.
    columns = (imageWidth + cell - 1) / cell;
    rows = (imageHeight + cell - 1) / cell;
    try {
        pairs.assign(static_cast<size_t>(columns) * rows * 2, 0.0f);
    } catch (const std::bad_alloc&) {
        // If allocation fails, the grid is left empty and the caller is told.
        pairs.clear();
        return false;
    }
    return true;
}

void Deposit(WarpGrid& grid, const std::vector<int>& falloff, int radius, int x, int y, double dx, double dy)
{
    // Node (j, i) sits at image pixel (j*cell, i*cell).
    const int reach = 2 * radius, cell = grid.cellSize;
    // Only nodes inside the 4r box can be nearer than 2r.
    const int j0 = std::max(0, (x - reach) / cell), j1 = std::min(grid.columns - 1, (x + reach) / cell + 1);
    const int i0 = std::max(0, (y - reach) / cell), i1 = std::min(grid.rows - 1, (y + reach) / cell + 1);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double ry = i * cell - y, rx = j * cell - x;
            const int l = static_cast<int>(std::lround(std::sqrt(ry * ry + rx * rx)));
            // Nodes 2r or more away are skipped. The size check keeps the distance inside the
            // table.
            if (l >= reach || l >= static_cast<int>(falloff.size()))
                continue;
            // The weight is half the fall-off. For example, at distance 4 with r = 10, w is 77, so
            // a drag of 2 pixels changes the node by about 0.60.
            const int w = falloff[static_cast<size_t>(l)] / 2;
            if (w == 0)
                continue;
            float* node = grid.Node(j, i);
            node[0] -= static_cast<float>(dx * w / 256);
            node[1] -= static_cast<float>(dy * w / 256);
        }
}

bool Stroke(WarpGrid& grid, const std::vector<int>& falloff, int radius, POINT a, POINT b, const PreviewMap& map)
{
    // f is the segment length in screen pixels. A zero length or a non-positive scale returns
    // false, so no render is started.
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double f = std::sqrt(ex * ex + ey * ey);
    if (f == 0 || map.scale <= 0)
        return false;
    for (int k = 0; k < f; ++k) {
        // One deposit is made per screen pixel along the segment. Each point is mapped through the
        // preview map into image coordinates.
        const double px = std::round(a.x + k * ex / f), py = std::round(a.y + k * ey / f);
        const int x = static_cast<int>((px - map.active.left) / map.scale + map.visible.left);
        const int y = static_cast<int>((py - map.active.top) / map.scale + map.visible.top);
        // Every step carries 1/f of the segment, except the last, which carries the fractional
        // remainder, so the parts add up to the whole drag. For example, a stroke from (0,0) to
        // (3,4) at scale 2 gives five deposits of (0.3, 0.4), about (1.5, 2) image pixels in
        // total.
        const double part = (std::min(f, k + 1.0) - k) / f / map.scale;
        Deposit(grid, falloff, radius, x, y, ex * part, ey * part);
    }
    return true;
}

RECT RangeToImage(POINT from, POINT to, BOOL dragged, const RECT& drawn, int imageWidth, int imageHeight)
{
    // The two corners are put in order first, so a drag in any direction gives a proper rectangle.
    RECT r{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
    // When there was no drag, or the drag is under 8 pixels on either side, the middle half of the
    // drawn image is used instead.
    if (!dragged || Width(r) < kMinRange || Height(r) < kMinRange)
        r = RECT{drawn.left + Width(drawn) / 4, drawn.top + Height(drawn) / 4, drawn.right - Width(drawn) / 4,
                 drawn.bottom - Height(drawn) / 4};
    const int dw = std::max(1, Width(drawn)), dh = std::max(1, Height(drawn));
    // Screen positions are scaled into the image using 64-bit arithmetic and clamped to the image.
    // For example, x = 100 on a 400-pixel-wide drawing of a 2000-pixel image maps to 500.
    auto x = [&](LONG v) { return std::clamp<LONG>(static_cast<LONG>((v - drawn.left) * static_cast<long long>(imageWidth) / dw), 0, imageWidth); };
    auto y = [&](LONG v) { return std::clamp<LONG>(static_cast<LONG>((v - drawn.top) * static_cast<long long>(imageHeight) / dh), 0, imageHeight); };
    RECT image{x(r.left), y(r.top), x(r.right), y(r.bottom)};
    // At least one pixel, so that the zoom stays finite.
    image.right = std::max(image.right, std::min<LONG>(image.left + 1, imageWidth));
    image.bottom = std::max(image.bottom, std::min<LONG>(image.top + 1, imageHeight));
    return image;
}

void ZoomOnto(const RECT& range, int previewW, int previewH, int imageWidth, int imageHeight, double* scale,
              RECT* visible)
{
    const int rw = std::max(1, Width(range)), rh = std::max(1, Height(range));
    *scale = rw >= rh ? previewW / (2.0 * rw) : previewH / (2.0 * rh);
    // The visible area is centred on the range and clamped to the image. For example, with scale 2
    // and the range centred at (300, 200), the visible area is x 100..500 and y 50..350.
    const double cx = (range.left + range.right) / 2.0, cy = (range.top + range.bottom) / 2.0;
    const double hw = previewW / *scale / 2, hh = previewH / *scale / 2;
    *visible = RECT{std::clamp<LONG>(static_cast<LONG>(cx - hw), 0, imageWidth),
                    std::clamp<LONG>(static_cast<LONG>(cy - hh), 0, imageHeight),
                    std::clamp<LONG>(static_cast<LONG>(cx + hw), 0, imageWidth),
                    std::clamp<LONG>(static_cast<LONG>(cy + hh), 0, imageHeight)};
}

}  // namespace modifyshape

BEGIN_MESSAGE_MAP(CModifyShapeDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_SHAPE_NEXT, OnNext)
    ON_BN_CLICKED(IDC_SHAPE_RESET, OnReset)
    ON_BN_CLICKED(IDC_SHAPE_UNDO, OnUndoRedo)
    ON_BN_CLICKED(IDC_SHOW_ORIGINAL, OnShowOriginal)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnWorkerNotify)
END_MESSAGE_MAP()

CModifyShapeDlg::CModifyShapeDlg(CWnd* parent) : CSkinDialog(IDD_MODIFY_SHAPE, parent) {}

CModifyShapeDlg::~CModifyShapeDlg()
{
    WaitForRender();
}

BOOL CModifyShapeDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The dialog works on its own copy of the photo. If the copy fails, it closes with an error
    // before anything is shown.
    if (!workImage.DuplicateFrom(&thePhotoDocument.m_image)) {
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    EnableForStep();
    // After maximizing, the layout is set once from the new client size.
    ShowWindow(SW_MAXIMIZE);
    RECT client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, Width(client), Height(client));
    return TRUE;
}

void CModifyShapeDlg::EnableForStep()
{
    // OK, Reset and Undo work only in the second step, and Next works only in the first.
    const BOOL two = InStepTwo();
    for (UINT id : {static_cast<UINT>(IDOK), IDC_SHAPE_RESET, IDC_SHAPE_UNDO})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(two);
    if (CWnd* next = GetDlgItem(IDC_SHAPE_NEXT))
        next->EnableWindow(!two);
}

void CModifyShapeDlg::OnSize(UINT nType, int cx, int cy)
{
    CSkinDialog::OnSize(nType, cx, cy);
    CWnd* line = GetDlgItem(IDC_SHAPE_SEPARATOR);
    // Layout is skipped until the separator control exists.
    if (!line)
        return;
    RECT r;
    line->GetWindowRect(&r);
    ScreenToClient(&r);
    // Everything to the right of the separator plus 5 pixels is the preview area. The OK and
    // Cancel buttons stay anchored near the bottom.
    const int panel = r.right + 5;
    line->MoveWindow(r.left, 0, Width(r), cy, FALSE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->MoveWindow(panel - 85, cy - 35, 80, 25, FALSE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->MoveWindow(panel - 180, cy - 35, 80, 25, FALSE);
    m_previewRect = RECT{panel + 5, 10, cx - 10, cy - 10};
    Invalidate();
}

void CModifyShapeDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The window cannot be resized below 640 by 400 pixels.
    info->ptMinTrackSize.x = 640;
    info->ptMinTrackSize.y = 400;
}

// ---- painting -----------------------------------------------------------------

void CModifyShapeDlg::OnPaint()
{
    CPaintDC dc(this);
    // A repaint wipes out the XOR brush circle. Forgetting its points stops the next EraseBrush
    // from XOR-ing a stray circle back onto the screen.
    m_brushOutline.clear();
    const CQLImage& source = showOriginal ? thePhotoDocument.m_image : workImage;
    const SIZE size = ImageSize(source);
    if (size.cx == 0 || Width(m_previewRect) <= 2 || Height(m_previewRect) <= 2)
        return;
    // The first step shows the whole image, and the second step shows only the zoomed visible
    // rectangle.
    const RECT shown = InStepTwo() ? visibleRect : RECT{0, 0, size.cx, size.cy};
    if (Width(shown) <= 0 || Height(shown) <= 0)
        return;
    RECT inside = m_previewRect;
    InflateRect(&inside, -1, -1);
    m_drawnRect = FitRectToAspect(inside, Width(shown), Height(shown));
    dc.FillSolidRect(&inside, RGB(128, 128, 128));
    const int oldMode = dc.SetStretchBltMode(HALFTONE);
    // The header covers only the shown rows, and the blit starts at the buffer row shown.top.
    const BITMAPINFO info = DibHeaderOf(source, Height(shown));
    ::StretchDIBits(dc.GetSafeHdc(), m_drawnRect.left, m_drawnRect.top, Width(m_drawnRect), Height(m_drawnRect),
                    shown.left, 0, Width(shown), Height(shown), source.GetBuffer(0, shown.top), &info, DIB_RGB_COLORS,
                    SRCCOPY);
    dc.SetStretchBltMode(oldMode);
    dc.FrameRect(&m_previewRect, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
    // The area one pixel inside the drawn image limits the first-step drag, clips the brush
    // outline and decides when the brush is visible.
    activeRect = m_drawnRect;
    InflateRect(&activeRect, -1, -1);
    if (InStepTwo()) {
        // This is screen pixels per image pixel. For example, 400 drawn pixels showing 200 image
        // pixels gives 2.
        scale = static_cast<double>(Width(m_drawnRect)) / Width(visibleRect);
        return;
    }
    if (m_rangeDragged) {
        // The range is drawn with XOR so it stays visible over any part of the photo.
        const int oldRop = dc.SetROP2(R2_XORPEN);
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
        dc.Rectangle(std::min(m_dragStart.x, m_dragEnd.x), std::min(m_dragStart.y, m_dragEnd.y),
                     std::max(m_dragStart.x, m_dragEnd.x), std::max(m_dragStart.y, m_dragEnd.y));
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        dc.SetROP2(oldRop);
    }
}

void CModifyShapeDlg::XorOutline(CDC* dc)
{
    // Drawing with XOR twice restores the original pixels. SaveDC and RestoreDC undo the clipping,
    // the drawing mode and the pen change.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&activeRect);
    dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    dc->SelectObject(&pen);
    dc->Polyline(m_brushOutline.data(), static_cast<int>(m_brushOutline.size()));
    dc->RestoreDC(saved);
}

void CModifyShapeDlg::EraseBrush(CDC* dc)
{
    if (m_brushOutline.empty())
        return;
    XorOutline(dc);
    m_brushOutline.clear();
}

void CModifyShapeDlg::DrawBrush(CDC* dc, POINT centre)
{
    EraseBrush(dc);
    // The brush radius is in image pixels and is scaled to screen pixels; 33 points close the
    // circle. For example, a radius of 20 at scale 1.5 draws a circle of 30.
    const int radius = std::max(1, static_cast<int>(brushRadius * scale));
    for (int i = 0; i <= 32; ++i) {
        const double a = i * 2 * 3.14159265358979 / 32;
        m_brushOutline.push_back(POINT{centre.x + static_cast<LONG>(std::lround(radius * std::cos(a))),
                                       centre.y + static_cast<LONG>(std::lround(radius * std::sin(a)))});
    }
    XorOutline(dc);
}

// ---- mouse ----------------------------------------------------------------------

BOOL CModifyShapeDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    // Shows a crosshair over the preview, but only in the first step.
    if (wnd == this && !InStepTwo() && PtInRect(&m_previewRect, p)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        return TRUE;
    }
    return CSkinDialog::OnSetCursor(wnd, hitTest, message);
}

void CModifyShapeDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (!PtInRect(&m_previewRect, point)) {
        CSkinDialog::OnLButtonDown(flags, point);
        return;
    }
    if (!InStepTwo()) {
        m_dragStart = m_dragEnd = point;
        m_rangeDragged = TRUE;
    } else {
        // The grid is saved before each stroke, so Undo can go back to the state before the last
        // stroke.
        undoGrid = grid;
        m_lastPoint = point;
    }
    m_dragging = TRUE;
    SetCapture();
}

void CModifyShapeDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!InStepTwo()) {
        if (m_dragging) {
            // The end of the range drag is kept inside the drawn image.
            m_dragEnd = POINT{std::clamp(point.x, activeRect.left, activeRect.right - 1),
                              std::clamp(point.y, activeRect.top, activeRect.bottom - 1)};
            Invalidate(FALSE);
        }
        CSkinDialog::OnMouseMove(flags, point);
        return;
    }
    CClientDC dc(this);
    if (PtInRect(&activeRect, point))
        DrawBrush(&dc, point);
    else
        EraseBrush(&dc);
    if (m_dragging) {
        // Each mouse move applies the segment since the last point, so a fast drag is still
        // continuous.
        ApplyStroke(m_lastPoint, point);
        m_lastPoint = point;
    }
}

void CModifyShapeDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_dragging) {
        CSkinDialog::OnLButtonUp(flags, point);
        return;
    }
    m_dragging = FALSE;
    ReleaseCapture();
    // The last segment up to the release point is applied. In the first step, the released range
    // is kept for Next.
    if (InStepTwo())
        ApplyStroke(m_lastPoint, point);
}

void CModifyShapeDlg::ApplyStroke(POINT a, POINT b)
{
    // No strokes are applied while the original is shown or during the first step.
    if (showOriginal || !InStepTwo())
        return;
    if (modifyshape::Stroke(grid, falloff, brushRadius, a, b, Map())) {
        ++m_gridVersion;
        Render();
    }
}

// ---- steps and buttons --------------------------------------------------------------

void CModifyShapeDlg::OnNext()
{
    const SIZE size = ImageSize(workImage);
    rangeRect = modifyshape::RangeToImage(m_dragStart, m_dragEnd, m_rangeDragged, m_drawnRect, size.cx, size.cy);
    modifyshape::ZoomOnto(rangeRect, Width(m_previewRect), Height(m_previewRect), size.cx, size.cy, &scale,
                          &visibleRect);
    const int longest = std::max(Width(rangeRect), Height(rangeRect));
    // The brush can be at most half the range's longer side, and starts at two thirds of that. For
    // example, a 300x120 range gives a limit of 150, a brush of 100, a 200-entry fall-off and a
    // cell of 25.
    const int limit = std::max(1, longest / 2);
    SendDlgItemMessage(IDC_BRUSH_SIZE, TBM_SETRANGE, TRUE, MAKELPARAM(1, limit));
    brushRadius = std::max(1, 2 * limit / 3);
    SendDlgItemMessage(IDC_BRUSH_SIZE, TBM_SETPOS, TRUE, brushRadius);
    falloff = modifyshape::FalloffTable(brushRadius);
    const int cell = modifyshape::CellSize(brushRadius);
    // Both grids get the same shape so that Undo's swap keeps them matching. Running out of memory
    // closes the dialog.
    if (!grid.Allocate(size.cx, size.cy, cell) || !undoGrid.Allocate(size.cx, size.cy, cell)) {
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return;
    }
    // Clearing this stops OnPaint from drawing the range rectangle in the second step.
    m_rangeDragged = FALSE;
    EnableForStep();
    Invalidate();
}

// The fall-off follows the brush when the trackbar is let go.
void CModifyShapeDlg::OnHScroll(UINT code, UINT, CScrollBar*)
{
    // The fall-off is rebuilt only when the slider is released, not on every move. The grid
    // spacing stays as set by Next.
    if (code != TB_ENDTRACK && code != TB_THUMBPOSITION)
        return;
    brushRadius = std::max(1, static_cast<int>(SendDlgItemMessage(IDC_BRUSH_SIZE, TBM_GETPOS)));
    falloff = modifyshape::FalloffTable(brushRadius);
}

void CModifyShapeDlg::OnReset()
{
    // All displacement is set to zero; the undo grid is kept, so Undo can bring the strokes back.
    std::fill(grid.pairs.begin(), grid.pairs.end(), 0.0f);
    ++m_gridVersion;
    Render();
}

void CModifyShapeDlg::OnUndoRedo()
{
    // Swapping means a second press restores what the first press undid.
    std::swap(grid, undoGrid);
    ++m_gridVersion;
    Render();
}

void CModifyShapeDlg::OnShowOriginal()
{
    showOriginal = IsDlgButtonChecked(IDC_SHOW_ORIGINAL) == BST_CHECKED;
    Invalidate();
}

// ---- rendering ------------------------------------------------------------------------

// One render at a time; requests meanwhile collapse into one re-run.
void CModifyShapeDlg::Render()
{
    if (m_jobRunning || theAlgorithmThread.IsBusy()) {
        m_rerun = TRUE;
        return;
    }
    StartRender();
}

void CModifyShapeDlg::StartRender()
{
    m_rerun = FALSE;
    // Clearing the rerun flag first means a request made after this point will start another
    // render.
    m_warp.SetWarpGrid(grid.pairs.data(), grid.cellSize, grid.columns, grid.rows);
    m_warp.SetImages(&thePhotoDocument.m_image, &m_renderImage);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    // The grid version is recorded at start, so a finished render can be checked against later
    // strokes.
    m_jobVersion = m_gridVersion;
    m_jobRunning = theAlgorithmThread.RunAlgorithm(&m_warp, nullptr, kRenderTag, 0, 100);
}

LRESULT CModifyShapeDlg::OnWorkerNotify(WPARAM kind, LPARAM value)
{
    // Only completion notices carrying this dialog's tag count, and only while its job is marked
    // as running. A notice that arrives after Cancel is therefore ignored.
    if (kind != 1 || value != kRenderTag || !m_jobRunning)
        return 0;
    m_jobRunning = FALSE;
    if (theAlgorithmThread.GetResult() == 0) {
        // On failure, workImage keeps the previous render and the recorded version is not changed.
        std::swap(workImage, m_renderImage);
        m_renderedVersion = m_jobVersion;
    }
    // Strokes made during the run are rendered now, with the latest grid.
    if (m_rerun)
        StartRender();
    Invalidate(FALSE);
    return 0;
}

void CModifyShapeDlg::WaitForRender()
{
    // Polls every 10 ms while this dialog's job is running and the thread is busy.
    while (m_jobRunning && theAlgorithmThread.IsBusy())
        Sleep(10);
}

void CModifyShapeDlg::OnOK()
{
    if (!InStepTwo())
        return;
    WaitForRender();
    // A job that finished before its notice was handled is taken over here, the same way
    // OnWorkerNotify does it.
    if (m_jobRunning) {
        m_jobRunning = FALSE;
        if (theAlgorithmThread.GetResult() == 0) {
            std::swap(workImage, m_renderImage);
            m_renderedVersion = m_jobVersion;
        }
    }
    // The latest strokes may not have been rendered yet.
    if (m_renderedVersion != m_gridVersion) {
        // Renders the latest grid synchronously; the lambda returns 1 when the warp succeeds.
        const int ok = RunInBackground(this, [this] {
            ModifyShapeAlgorithm warp;
            warp.SetWarpGrid(grid.pairs.data(), grid.cellSize, grid.columns, grid.rows);
            warp.SetImages(&thePhotoDocument.m_image, &m_renderImage);
            return warp.Apply(nullptr) == 0 ? 1 : 0;
        });
        // If it fails, the dialog stays open and the document is not changed.
        if (!ok) {
            MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
            return;
        }
        std::swap(workImage, m_renderImage);
        m_renderedVersion = m_gridVersion;
    }
    m_rerun = FALSE;
    // The rendered image replaces the document's image, the change is recorded in history, and
    // both grids are freed.
    thePhotoDocument.m_image = std::move(workImage);
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(kTextModifyShape), kPixelsMoved);
    grid = {};
    undoGrid = {};
    EndDialog(IDOK);
}

void CModifyShapeDlg::OnCancel()
{
    // The rerun flag is cleared before waiting so that a finished job cannot start another render,
    // and the job flag is cleared so a late notice is ignored.
    m_rerun = FALSE;
    WaitForRender();
    m_jobRunning = FALSE;
    CSkinDialog::OnCancel();
}

int RunModifyShapeDlg(CWnd* parent)
{
    // When no photo is loaded, no dialog is shown and IDCANCEL is returned.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CModifyShapeDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}

int RunModifyShapeCommand(CMainFrame* frame)
{
    return RunModifyShapeDlg(frame);
}
