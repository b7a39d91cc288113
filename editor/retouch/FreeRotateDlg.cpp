/*
 * A dialog for turning the document's photo by a free angle. A scaled-down copy (m_previewSource)
 * is rotated into m_preview on the UI thread whenever m_angle changes: by the turn buttons, or
 * when a drag that started away from both guides is released. A drag that starts on a guide line
 * moves that guide instead. OK runs the same m_algorithm on the full image on theAlgorithmThread.
 * It reports back through WM_ALGORITHM_NOTIFY: kind 0 carries progress, and kind 1 finishes the
 * run and hands the result to the document and its history. While m_running is set, mouse turning,
 * the buttons and OK are blocked, because the running job shares m_algorithm and m_angle;
 * cancelling and destroying the dialog stop the run and wait for it.
 */
#include "editor/retouch/FreeRotateDlg.h"
#include "editor/retouch/PictureSize.h"

#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MsgMap.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kTextFreeRotate = 77;
constexpr int kTextUnexpectedError = 137;
constexpr UINT kRotateCursor = 252;
constexpr UINT kVerticalGuideIcon = 293;
constexpr UINT kHorizontalGuideIcon = 294;
// The same grey fills the picture area, backs the rotated preview's uncovered corners and backs
// DrawImageFitted, so the three blend.
constexpr COLORREF kPreviewBackground = RGB(220, 220, 220);
// A guide can be grabbed within 2 pixels on either side, a band 5 pixels wide.
constexpr int kGuideGrip = 2;

}  // namespace

namespace freerotate {

// Radians from atan2. Client y grows downward, so a positive angle turns clockwise on screen: (0,
// 10) gives pi/2.
double Angle(int dx, int dy)
{
    return std::atan2(static_cast<double>(dy), static_cast<double>(dx));
}

// Points inside the picture but within kCentreDead of its centre on both axes are refused; there a
// tiny mouse move would swing the angle wildly.
bool HitTest(POINT p, RECT picture)
{
    if (!CRect(picture).PtInRect(p))
        return false;
    const int cx = (picture.left + picture.right) / 2, cy = (picture.top + picture.bottom) / 2;
    return std::abs(p.x - cx) > kCentreDead || std::abs(p.y - cy) > kCentreDead;
}

// When low exceeds high (a picture narrower than twice the margin), low wins.
int ClampGuide(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

}  // namespace freerotate

BEGIN_MESSAGE_MAP(CFreeRotateDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_BN_CLICKED(IDC_ROTATE_CW, OnRotateCW)
    ON_BN_CLICKED(IDC_ROTATE_CCW, OnRotateCCW)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

CFreeRotateDlg::CFreeRotateDlg(CWnd* parent) : CSkinDialog(IDD_FREE_ROTATE, parent) {}

CFreeRotateDlg::~CFreeRotateDlg()
{
    // The final run writes this object's result.
    StopAndWait();
}

BOOL CFreeRotateDlg::OnInitDialog()
{
    // The guides start at client coordinate 100 on each axis, not at the picture's centre.
    m_angle = 0.0;
    m_guideX = m_guideY = 100;
    CSkinDialog::OnInitDialog();
    const SIZE s = PictureSize(thePhotoDocument.m_image);
    if (s.cx == 0 || s.cy == 0)
        return FALSE;
    // The longer side becomes kPreviewSide and the shorter keeps the ratio; std::max(1, ...) keeps
    // a very thin strip at least one pixel wide.
    const double scale = static_cast<double>(freerotate::kPreviewSide) / std::max(s.cx, s.cy);
    CQLImageCodec codec;
    if (!codec.Resample(&thePhotoDocument.m_image, &m_previewSource, std::max(1, static_cast<int>(s.cx * scale)),
                        std::max(1, static_cast<int>(s.cy * scale)), 1) ||
        !m_preview.DuplicateFrom(&m_previewSource))
        return FALSE;
    SendDlgItemMessage(IDC_ROTATE_PROGRESS, PBM_SETRANGE32, 0, 100);
    UpdateData(FALSE);
    ShowWindow(SW_MAXIMIZE);
    CRect client;
    GetClientRect(&client);
    // Lays out the controls for the maximized client area.
    Layout(client.Width(), client.Height());
    return TRUE;
}

void CFreeRotateDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_ROTATE_AUTO_CROP, m_autoCrop);
}

void CFreeRotateDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    Layout(cx, cy);
}

void CFreeRotateDlg::Layout(int w, int h)
{
    // OnSize can arrive before the controls exist; without this check they would be looked up too
    // early.
    if (!GetDlgItem(IDOK))
        return;
    struct Place {
        UINT id;
        int x, y, w, h;
    };
    // The picture fills the width less 10 and the height less 65: 30 above for the label and 35
    // below for the button row, which is anchored to the bottom, with OK and Cancel on the right.
    const Place places[] = {
        {IDC_ROTATE_LABEL, 5, 8, 300, 18},       {IDC_ROTATE_PICTURE, 5, 30, w - 10, h - 65},
        {IDC_ROTATE_PROGRESS, 5, h - 25, 100, 15}, {IDC_ROTATE_AUTO_CROP, 110, h - 28, 80, 20},
        {IDC_ROTATE_CCW, 200, h - 28, 80, 20},   {IDC_ROTATE_CW, 290, h - 28, 80, 20},
        {IDCANCEL, w - 220, h - 28, 100, 20},    {IDOK, w - 110, h - 28, 100, 20},
    };
    for (const Place& p : places)
        if (CWnd* item = GetDlgItem(p.id))
            item->MoveWindow(p.x, p.y, std::max(p.w, 1), std::max(p.h, 1));
    Invalidate();
}

RECT CFreeRotateDlg::PictureRect() const
{
    // Client coordinates, used by hit-testing, dragging and painting; an empty RECT makes OnPaint
    // draw nothing.
    CWnd* item = GetDlgItem(IDC_ROTATE_PICTURE);
    if (!item)
        return RECT{};
    CRect r;
    item->GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
}

void CFreeRotateDlg::UpdatePreview()
{
    BeginWaitCursor();
    m_algorithm.SetImages(&m_previewSource, &m_preview);
    m_algorithm.background = kPreviewBackground;
    // Auto-crop is off for the preview, so the whole turned picture stays visible.
    m_algorithm.SetAlgorithmInput(0);
    // On failure the preview falls back to the unturned source, while m_angle keeps its new value.
    if (m_algorithm.Apply(&m_angle) != 0)
        m_preview.DuplicateFrom(&m_previewSource);
    EndWaitCursor();
    Invalidate(FALSE);
}

void CFreeRotateDlg::Nudge(double step)
{
    // Turning is blocked while the full-size run reads m_angle and uses m_algorithm.
    if (m_running)
        return;
    m_angle += step;
    UpdatePreview();
}

void CFreeRotateDlg::OnRotateCW()
{
    Nudge(freerotate::kStep);
}

void CFreeRotateDlg::OnRotateCCW()
{
    Nudge(-freerotate::kStep);
}

int CFreeRotateDlg::GuideAt(CPoint point) const
{
    // The vertical guide is tested first, so where the two guides cross it wins: 1 means the
    // vertical (x) guide, 2 the horizontal one.
    if (std::abs(point.x - m_guideX) <= kGuideGrip)
        return 1;
    if (std::abs(point.y - m_guideY) <= kGuideGrip)
        return 2;
    return 0;
}

BOOL CFreeRotateDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CPoint p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    // Outside the picture, at its centre or during a run, the default cursor is used.
    if (!m_running && freerotate::HitTest(p, PictureRect())) {
        const int guide = GuideAt(p);
        ::SetCursor(guide == 1   ? LoadCursor(nullptr, IDC_SIZEWE)
                    : guide == 2 ? LoadCursor(nullptr, IDC_SIZENS)
                                 : ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kRotateCursor)));
        return TRUE;
    }
    return CSkinDialog::OnSetCursor(wnd, hitTest, message);
}

void CFreeRotateDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CSkinDialog::OnLButtonDown(flags, point);
    if (m_running || !freerotate::HitTest(point, PictureRect()))
        return;
    SetCapture();
    m_dragging = TRUE;
    m_dragStart = point;
    // The kind of drag is fixed at press time: 0 turns, 1 or 2 moves a guide.
    m_dragMode = GuideAt(point);
}

void CFreeRotateDlg::OnMouseMove(UINT flags, CPoint point)
{
    CSkinDialog::OnMouseMove(flags, point);
    if (!m_dragging)
        return;
    const RECT r = PictureRect();
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The delta is the change in angle about the centre since the press. Going from (50, 0) to (0,
    // 50) gives pi/2, clockwise. Crossing the left side jumps by 2*pi, which is the same turn.
    if (m_dragMode == 0)
        m_dragDelta = freerotate::Angle(point.x - cx, point.y - cy) -
                      freerotate::Angle(m_dragStart.x - cx, m_dragStart.y - cy);
    else if (m_dragMode == 1)
        m_guideX = freerotate::ClampGuide(point.x, r.left + freerotate::kGuideMargin, r.right - freerotate::kGuideMargin);
    else
        m_guideY = freerotate::ClampGuide(point.y, r.top + freerotate::kGuideMargin, r.bottom - freerotate::kGuideMargin);
    // Only the picture area is repainted, without erasing.
    InvalidateRect(&r, FALSE);
}

void CFreeRotateDlg::OnLButtonUp(UINT flags, CPoint point)
{
    CSkinDialog::OnLButtonUp(flags, point);
    if (!m_dragging)
        return;
    ReleaseCapture();
    // The drag's angle is committed on release, so the preview is rotated once rather than on
    // every move.
    m_angle += m_dragDelta;
    m_dragDelta = 0.0;
    m_dragging = FALSE;
    UpdatePreview();
}

// A double-click applies the rotation, the same as OK.
void CFreeRotateDlg::OnLButtonDblClk(UINT, CPoint)
{
    OnOK();
}

void CFreeRotateDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect picture(PictureRect());
    if (picture.IsRectEmpty())
        return;
    CRect inner = picture;
    inner.DeflateRect(1, 1);
    dc.FillSolidRect(&inner, kPreviewBackground);
    // The preview's scale keeps the unturned picture inside at any angle.
    CRect area = picture;
    area.DeflateRect(10, 10);
    const SIZE source = PictureSize(m_previewSource), shown = PictureSize(m_preview);
    const double diagonal = std::hypot(static_cast<double>(source.cx), static_cast<double>(source.cy));
    // The unturned picture's diagonal is fitted into the area so that every angle fits. A 300x400
    // source has a 500 diagonal, and a 480x600 area gives a scale of 0.96.
    const double scale = diagonal > 0 ? std::min(area.Width(), area.Height()) / diagonal : 0;
    const double cx = area.left + area.Width() / 2.0, cy = area.top + area.Height() / 2.0;
    // The rotated preview is drawn at its own canvas size under that same scale, so it does not
    // shrink as the angle grows.
    if (!m_dragging || m_dragMode != 0) {
        const int w = static_cast<int>(shown.cx * scale), h = static_cast<int>(shown.cy * scale);
        const int x = static_cast<int>(cx - w / 2.0), y = static_cast<int>(cy - h / 2.0);
        DrawImageFitted(&dc, x, y, x + w, y + h, &m_preview, kPreviewBackground, FALSE);
    } else {
        // The turned outline of the picture while it is dragged.
        const double a = m_angle + m_dragDelta, hw = source.cx * scale / 2, hh = source.cy * scale / 2;
        const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        POINT points[5];
        for (int i = 0; i < 4; ++i)
            points[i] = POINT{static_cast<LONG>(cx + corners[i][0] * std::cos(a) - corners[i][1] * std::sin(a)),
                              static_cast<LONG>(cy + corners[i][0] * std::sin(a) + corners[i][1] * std::cos(a))};
        points[4] = points[0];
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = dc.SelectObject(&white);
        // The outline is drawn in XOR, so it stays visible on the grey background and on the
        // picture.
        const int rop = dc.SetROP2(R2_XORPEN);
        dc.Polyline(points, 5);
        dc.SetROP2(rop);
        dc.SelectObject(old);
    }
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&blue);
    dc.MoveTo(m_guideX, picture.top + 4);
    dc.LineTo(m_guideX, picture.bottom - 4);
    dc.MoveTo(picture.left + 4, m_guideY);
    dc.LineTo(picture.right - 4, m_guideY);
    dc.SelectObject(old);
    dc.DrawIcon(m_guideX - 4, picture.top + 10, ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kVerticalGuideIcon)));
    dc.DrawIcon(picture.left + 10, m_guideY - 4,
                ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kHorizontalGuideIcon)));
}

void CFreeRotateDlg::OnOK()
{
    if (m_running)
        return;
    UpdateData(TRUE);
    m_algorithm.SetImages(&thePhotoDocument.m_image, &m_result);
    // The real result gets background 0, where the preview uses grey.
    m_algorithm.background = 0;
    m_algorithm.SetAlgorithmInput(m_autoCrop);
    // Progress and completion messages come back to this dialog.
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    if (!theAlgorithmThread.RunAlgorithm(&m_algorithm, &m_angle, 0, 0, 100)) {
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    // m_running is set only after the run started, so a failure to start leaves the dialog fully
    // usable.
    m_running = TRUE;
    EnableCommands(FALSE);
}

void CFreeRotateDlg::EnableCommands(BOOL enable)
{
    for (UINT id : {UINT{IDOK}, IDC_ROTATE_CW, IDC_ROTATE_CCW})
        GetDlgItem(id)->EnableWindow(enable);
}

void CFreeRotateDlg::StopAndWait()
{
    if (!m_running)
        return;
    theAlgorithmThread.StopAlgorithm();
    // Polls on the UI thread until the job has stopped, so m_result and m_algorithm are no longer
    // in use afterwards.
    while (theAlgorithmThread.IsBusy())
        Sleep(10);
    m_running = FALSE;
}

void CFreeRotateDlg::OnCancel()
{
    StopAndWait();
    CSkinDialog::OnCancel();
}

LRESULT CFreeRotateDlg::OnAlgorithmNotify(WPARAM kind, LPARAM value)
{
    // Notifications arriving after a stop or after the finish are ignored.
    if (!m_running)
        return 0;
    if (kind == 0) {
        SendDlgItemMessage(IDC_ROTATE_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(value));
        return 0;
    }
    if (kind != 1)
        return 0;
    m_running = FALSE;
    SendDlgItemMessage(IDC_ROTATE_PROGRESS, PBM_SETPOS, 0);
    // A failing result code or an empty image re-enables the commands, so the user can try again.
    if (theAlgorithmThread.GetResult() != 0 || m_result.GetAreaByteSize() == 0) {
        EnableCommands(TRUE);
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        return 0;
    }
    // The result is moved into the document and then recorded in the history with kPixelsMoved.
    thePhotoDocument.m_image = std::move(m_result);
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(kTextFreeRotate), kPixelsMoved);
    thePhotoDocument.m_history.SetRefreshFlag();
    EndDialog(IDOK);
    return 0;
}

int RunFreeRotateDlg(CWnd* parent)
{
    // Without a loaded photo the dialog is not shown, and IDCANCEL is returned.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CFreeRotateDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}
