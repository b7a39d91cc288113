/*
 * Lets the user drag four corners over the photo to mark a skewed area, then maps that area to a
 * rectangle in the background and makes the result the photo. OnPaint fits the shown picture into
 * the panel and records where it landed in perspectiveImageRect. It places default corners when
 * none are set, keeps them apart and inside the picture, and draws them. The corners are stored
 * relative to that rectangle's top-left corner. OnSetCursor picks the corner under the mouse,
 * button-down captures the mouse, and each move stores the new spot and repaints. OnOK scales the
 * corners to image pixels and runs PerspectiveAlgorithm; checking the sample box shows a bundled
 * picture instead and disables OK.
 */
#include "editor/adjust/PerspectiveDlg.h"

#include "editor/shell/BackgroundWork.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Indexes into theUITextTable, used for the history label and the failure message.
constexpr int kTextPerspectiveCrop = 116;
constexpr int kTextUnexpectedError = 137;
constexpr int kInset = 10;     // corners placed this far inside
constexpr int kGap = 10;       // between opposite corners
constexpr int kMargin = 5;     // corners kept this far inside
constexpr COLORREF kMarginColour = RGB(192, 192, 192);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

namespace perspective {

// Sets each corner kInset pixels inside a w by h picture; for example w=400 and h=300 gives
// (10,10), (390,10), (10,290) and (390,290).
void PlaceCorners(POINT c[4], int w, int h)
{
    c[kTopLeft] = POINT{kInset, kInset};
    c[kTopRight] = POINT{w - kInset, kInset};
    c[kBottomLeft] = POINT{kInset, h - kInset};
    c[kBottomRight] = POINT{w - kInset, h - kInset};
}

// For every left/right pair and every top/bottom pair that comes closer than kGap, one corner
// gives way: the corner named by moved if it is that pair's right or bottom one, otherwise the
// left or top one. For example, left x=200, right x=195 and moved being that right corner gives
// right x=210. The margin clamp runs last, and std::max keeps its upper bound from falling below
// kMargin in a picture narrower than two margins.
void ConstrainCorners(POINT c[4], int moved, int w, int h)
{
    for (int l : {kTopLeft, kBottomLeft})
        for (int r : {kTopRight, kBottomRight})
            if (c[l].x > c[r].x - kGap) {
                if (moved == r)
                    c[r].x = c[l].x + kGap;
                else
                    c[l].x = c[r].x - kGap;
            }
    for (int t : {kTopLeft, kTopRight})
        for (int b : {kBottomLeft, kBottomRight})
            if (c[t].y > c[b].y - kGap) {
                if (moved == b)
                    c[b].y = c[t].y + kGap;
                else
                    c[t].y = c[b].y - kGap;
            }
    for (int i = 0; i < 4; ++i) {
        c[i].x = std::clamp<LONG>(c[i].x, kMargin, std::max(kMargin, w - kMargin));
        c[i].y = std::clamp<LONG>(c[i].y, kMargin, std::max(kMargin, h - kMargin));
    }
}

// Returns the first corner within 3 pixels of p on both axes, or -1; p must already be relative to
// the picture, as ToCornerSpace makes it.
int CornerAt(const POINT c[4], POINT p)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(c[i].x - p.x) < 4 && std::abs(c[i].y - p.y) < 4)
            return i;
    return -1;
}

// Scales each corner from the shown size to the photo size, multiplying in 64 bits before
// dividing; for example x=200 on a 400-pixel display of a 3000-pixel photo gives 1500. std::max(1,
// …) avoids dividing by zero when nothing was shown.
PerspectiveParams ToImage(const POINT c[4], int shownW, int shownH, int imageW, int imageH)
{
    auto map = [&](POINT p) {
        return POINT{static_cast<LONG>(static_cast<long long>(p.x) * imageW / std::max(1, shownW)),
                     static_cast<LONG>(static_cast<long long>(p.y) * imageH / std::max(1, shownH))};
    };
    return PerspectiveParams{map(c[kTopLeft]), map(c[kTopRight]), map(c[kBottomLeft]), map(c[kBottomRight])};
}

// Writes 255 into the fourth byte of every 4-byte pixel, row by row.
void MakeOpaque(CQLImage* image)
{
    UINT w = 0, h = 0;
    image->GetSize(&w, &h);
    for (UINT y = 0; y < h; ++y) {
        BYTE* row = image->GetBuffer(0, static_cast<int>(y));
        for (UINT x = 0; x < w; ++x)
            row[x * 4 + 3] = 255;
    }
}

}  // namespace perspective

BEGIN_MESSAGE_MAP(CPerspectiveDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_BN_CLICKED(IDC_SHOW_SAMPLE, OnShowSample)
END_MESSAGE_MAP()

CPerspectiveDlg::CPerspectiveDlg(CWnd* parent) : CSkinDialog(IDD_PERSPECTIVE, parent) {}

// Without the sample bitmap the dialog closes at once with IDCANCEL. OnSize is called with the
// maximized client size so the controls are laid out before the first paint.
BOOL CPerspectiveDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    char path[600];
    std::snprintf(path, sizeof path, "%sskin/%s", theAppSettings.m_programFolder, "perspectsample.bmp");
    if (sampleImage.LoadFromFile(path) != 0 || sampleImage.GetAreaByteSize() == 0) {
        MessageBox("File not found!", "", MB_OK);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    shownImage = &thePhotoDocument.m_image;
    ShowWindow(SW_MAXIMIZE);
    RECT client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, Width(client), Height(client));
    return TRUE;
}

// Moves every control without repainting it, then invalidates the whole dialog once. The panel
// keeps 35 pixels free below it for the OK and Cancel row.
void CPerspectiveDlg::OnSize(UINT nType, int cx, int cy)
{
    CSkinDialog::OnSize(nType, cx, cy);
    auto place = [this](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(id))
            c->MoveWindow(x, y, w, h, FALSE);
    };
    place(IDC_PERSPECTIVE_HELP, 10, 10, cx - 20, 80);
    place(IDC_PERSPECTIVE_HINT, 35, 25, cx - 50, 40);
    place(IDC_SHOW_SAMPLE, 35, 60, cx - 50, 20);
    place(IDC_PERSPECTIVE_PANEL, 10, 100, cx - 20, cy - 135);
    place(IDCANCEL, cx - 220, cy - 30, 100, 20);
    place(IDOK, cx - 110, cy - 30, 100, 20);
    cropCorners[0].x = -1;  // placed anew at the next paint
    Invalidate();
}

// The panel is only a place: the dialog paints the picture there itself, so
// that the mouse and the XOR drawing share one surface.
void CPerspectiveDlg::OnPaint()
{
    CPaintDC dc(this);
    CWnd* panel = GetDlgItem(IDC_PERSPECTIVE_PANEL);
    UINT w = 0, h = 0;
    if (shownImage)
        shownImage->GetSize(&w, &h);
    if (!panel || w == 0 || h == 0)
        return;
    RECT area;
    panel->GetWindowRect(&area);
    ScreenToClient(&area);
    // Keeps the picture 4 pixels clear of the panel's border.
    InflateRect(&area, -4, -4);
    if (Width(area) <= 0 || Height(area) <= 0)
        return;
    // This rectangle, in client coordinates, is the origin for the corners and the area that mouse
    // hit tests use.
    perspectiveImageRect = FitRectToAspect(area, static_cast<int>(w), static_cast<int>(h));
    DrawImageFitted(&dc, area.left, area.top, area.right, area.bottom, shownImage, kMarginColour, TRUE);
    if (!CornersSet())
        perspective::PlaceCorners(cropCorners, Width(perspectiveImageRect), Height(perspectiveImageRect));
    // Corners appear only over the photo, never over the sample.
    if (shownImage == &thePhotoDocument.m_image) {
        // While a drag is on, the dragged corner is the one that gives way, so it stops at its
        // neighbours; otherwise -1 lets the left and top corners give way.
        perspective::ConstrainCorners(cropCorners, cornerDragging ? hotCorner : -1, Width(perspectiveImageRect),
                                      Height(perspectiveImageRect));
        DrawCorners(&dc);
    }
}

// Draws the outline top-left, top-right, bottom-right, bottom-left and back with a white XOR pen,
// so it stays visible on any colour. It then restores the old pen and mode before framing each
// corner. Each corner gets a 7 by 7 white box around a 5 by 5 black box, drawn normally.
void CPerspectiveDlg::DrawCorners(CDC* dc)
{
    using namespace perspective;
    const POINT origin{perspectiveImageRect.left, perspectiveImageRect.top};
    auto at = [&](int i) { return POINT{origin.x + cropCorners[i].x, origin.y + cropCorners[i].y}; };
    const int oldRop = dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    const int order[5] = {kTopLeft, kTopRight, kBottomRight, kBottomLeft, kTopLeft};
    dc->MoveTo(at(order[0]));
    for (int i = 1; i < 5; ++i)
        dc->LineTo(at(order[i]));
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
    for (int i = 0; i < 4; ++i) {
        const POINT p = at(i);
        RECT outer{p.x - 3, p.y - 3, p.x + 4, p.y + 4};
        dc->FrameRect(&outer, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
        RECT inner{p.x - 2, p.y - 2, p.x + 3, p.y + 3};
        dc->FrameRect(&inner, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
    }
}

POINT CPerspectiveDlg::ToCornerSpace(POINT client) const
{
    return POINT{client.x - perspectiveImageRect.left, client.y - perspectiveImageRect.top};
}

// Reads the cursor position itself and hit-tests only when corners exist, the photo is shown and
// the point lies inside the picture. hotCorner is frozen during a drag, so the corner keeps
// following the mouse after the pointer leaves its small box.
BOOL CPerspectiveDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const int corner = CornersSet() && shownImage == &thePhotoDocument.m_image && PtInRect(&perspectiveImageRect, p)
                           ? perspective::CornerAt(cropCorners, ToCornerSpace(p))
                           : -1;
    if (!cornerDragging)
        hotCorner = corner;
    if (corner >= 0 || cornerDragging) {
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
        return TRUE;
    }
    return CSkinDialog::OnSetCursor(wnd, hitTest, message);
}

// A drag starts only on a corner that OnSetCursor marked as hot. Capturing the mouse keeps the
// moves and the release coming while the pointer is outside the dialog.
void CPerspectiveDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (hotCorner < 0) {
        CSkinDialog::OnLButtonDown(flags, point);
        return;
    }
    cornerDragging = TRUE;
    SetCapture();
}

void CPerspectiveDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!cornerDragging || hotCorner < 0) {
        CSkinDialog::OnMouseMove(flags, point);
        return;
    }
    // The raw point may lie outside the picture; the paint that follows clamps it through
    // ConstrainCorners. UpdateWindow paints at once, so the corner tracks the mouse without
    // waiting for idle time.
    cropCorners[hotCorner] = ToCornerSpace(point);
    Invalidate(FALSE);
    UpdateWindow();
}

// Ends a drag; a release that did not end a drag goes to the base dialog.
void CPerspectiveDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!cornerDragging) {
        CSkinDialog::OnLButtonUp(flags, point);
        return;
    }
    cornerDragging = FALSE;
    ReleaseCapture();
}

// The corners belong to the photo's picture: no crop from the sample.
void CPerspectiveDlg::OnShowSample()
{
    // OK is disabled while the sample is shown, since the corners belong to the photo.
    showSample = IsDlgButtonChecked(IDC_SHOW_SAMPLE) == BST_CHECKED;
    shownImage = showSample ? &sampleImage : &thePhotoDocument.m_image;
    if (CWnd* crop = GetDlgItem(IDOK))
        crop->EnableWindow(!showSample);
    Invalidate();
}

// Does nothing while the sample is shown or before any corners have been placed.
void CPerspectiveDlg::OnOK()
{
    if (showSample || !CornersSet())
        return;
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    PerspectiveParams params = perspective::ToImage(cropCorners, Width(perspectiveImageRect),
                                                    Height(perspectiveImageRect), static_cast<int>(w),
                                                    static_cast<int>(h));
    // The work returns 0 when Apply fails or yields an empty picture, and 1 otherwise.
    const int ok = RunInBackground(this, [&] {
        PerspectiveAlgorithm mapping;
        mapping.SetImages(&thePhotoDocument.m_image, &perspectiveResult);
        if (mapping.Apply(&params) != 0 || perspectiveResult.GetAreaByteSize() == 0)
            return 0;
        // A photo's own transparency came through the mapping.
        if (!perspectiveResult.HasOwnAlpha())
            perspective::MakeOpaque(&perspectiveResult);
        return 1;
    });
    // On failure the photo is left as it was, and the dialog closes after the error message.
    if (!ok) {
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return;
    }
    // The result is moved into the photo before the history push, so the history records the
    // cropped picture.
    thePhotoDocument.m_image = std::move(perspectiveResult);
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(kTextPerspectiveCrop),
                                    kPixelsMoved);
    EndDialog(IDOK);
}

// Returns IDCANCEL without opening the dialog when no photo is loaded.
int RunPerspectiveDlg(CWnd* parent)
{
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CPerspectiveDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}

int RunPerspectiveCommand(CMainFrame* frame)
{
    return RunPerspectiveDlg(frame);
}
