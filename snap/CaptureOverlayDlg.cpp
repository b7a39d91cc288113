/*
 * Freezes the desktop into m_snapshot, covers the screen with that copy and builds the area to
 * keep according to m_mode. OnInitDialog grabs at once for modes 0 to 2 and starts a 100 ms timer;
 * the timer asks for confirmation in mode 0, counts down and grabs in mode 3, and in mode 4
 * registers F10 and shows a prompt, after which OnHotKey grabs. The mouse handlers fill
 * m_selection, from windows picked under the cursor in mode 1 or a dragged band in mode 2. Confirm
 * or Enter reach Accept, which crops m_snapshot to m_selection and ends with IDOK; Escape or No
 * end with IDCANCEL.
 */
#include "snap/CaptureOverlayDlg.h"

#include "platform/afx/DC.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/Resources.h"
#include "platform/win/Timing.h"
#include "snap/SnapFrames.h"
#include "snap/SnapTexts.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace snap {

namespace {

constexpr UINT kTip = 1005;

// The negative height makes rows run top to bottom, so the same header fits m_snapshot's buffer
// for both GetDIBits and StretchDIBits.
BITMAPINFO TopDownHeader(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// Gives 0 when there is no window, no widget or the widget is not created yet; ScreenWindows skips
// its filters on 0.
std::uint64_t XWindowOf(CWnd* wnd)
{
    if (!wnd || !wnd->m_hWnd)
        return 0;
    QWidget* w = qlafx::WidgetOf(wnd->m_hWnd);
    return w && w->testAttribute(Qt::WA_WState_Created) ? static_cast<std::uint64_t>(w->winId()) : 0;
}

// Strict comparisons: a point on a window's edge counts as outside it.
bool Inside(const qlcapture::ScreenWindow& w, int x, int y)
{
    return w.left < x && x < w.right && w.top < y && y < w.bottom;
}

} // namespace

BEGIN_MESSAGE_MAP(CCaptureOverlayDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_HOTKEY()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCaptureOverlayDlg::CCaptureOverlayDlg(int mode, CWnd* parent) : CDialog(135, parent), m_mode(mode)
{
    // Every mode starts with this text; mode 3 and mode 4 replace it, and PlaceTip hides the tip
    // outside mode 1 unless a countdown or the F10 prompt needs it.
    m_tipText = Texts().GetText("mode1tip");
}

CCaptureOverlayDlg::~CCaptureOverlayDlg() = default;

RECT CCaptureOverlayDlg::DesktopRect()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void CCaptureOverlayDlg::TakeSnapshot()
{
    // Freeing first lets a repeated grab replace the earlier copy.
    m_snapshot.Free();
    const RECT desk = DesktopRect();
    const int w = desk.right - desk.left, h = desk.bottom - desk.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::BitBlt(mem, 0, 0, w, h, screen, desk.left, desk.top, SRCCOPY);
    ::SelectObject(mem, old);
    // Create returning 0 means success; otherwise the snapshot stays empty and DrawSnapshot draws
    // no image. The GDI objects are released on both paths.
    if (m_snapshot.Create(static_cast<UINT>(w), static_cast<UINT>(h)) == 0) {
        BITMAPINFO bi = TopDownHeader(w, h);
        ::GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), m_snapshot.GetBuffer(0, 0), &bi, DIB_RGB_COLORS);
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
}

void CCaptureOverlayDlg::GoFullScreen()
{
    // The grab comes before the window is stretched over the desktop, so the overlay is not in its
    // own copy; FALSE skips the repaint, which callers request afterwards.
    TakeSnapshot();
    const RECT desk = DesktopRect();
    MoveWindow(desk.left, desk.top, desk.right - desk.left, desk.bottom - desk.top, FALSE);
    // Several paths create the tip brush only if it is missing, so it is made once.
    if (!m_tipBrush.m_hObject)
        m_tipBrush.CreateSolidBrush(RGB(255, 255, 0));
    PlaceTip();
}

BOOL CCaptureOverlayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kTip, m_tipText);
    // Modes 3 and 4 wait for the timer before grabbing.
    if (m_mode <= 2)
        GoFullScreen();
    SetTimer(kOverlayTimer, 100, nullptr);
    if (m_mode == 2) {
        AfxMessageBox(Texts().GetText("mode2tip"), MB_OK);
    } else if (m_mode == 3) {
        if (!m_tipBrush.m_hObject)
            m_tipBrush.CreateSolidBrush(RGB(255, 255, 0));
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else if (m_mode == 4) {
        // Mode 4 shows no overlay yet: PlaceTip hides the tip and nothing is invalidated.
        PlaceTip();
        return TRUE;
    }
    Invalidate();
    return TRUE;
}

void CCaptureOverlayDlg::Confirm()
{
    if (AfxMessageBox(Texts().GetText("copynow"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        Accept();
    else
        EndDialog(IDCANCEL);
}

void CCaptureOverlayDlg::OnTimer(UINT_PTR id)
{
    if (id != kOverlayTimer)
        return;
    switch (m_mode) {
    case 0:
        KillTimer(kOverlayTimer);
        Confirm();
        break;
    // m_countdown starts at 50, so 50 ticks of 100 ms give five seconds; the text gets seconds and
    // tenths, e.g. 37 gives 3 and 7.
    case 3: {
        if (m_countdown <= 0)
            break;
        --m_countdown;
        char text[256];
        std::snprintf(text, sizeof text, Texts().GetText("mode3tip"), m_countdown / 10, m_countdown % 10);
        m_tipText = text;
        SetDlgItemText(kTip, m_tipText);
        // The overlay hides and waits 300 ms so it is not grabbed; the timer is killed first so no
        // tick arrives while Confirm's box is modal.
        if (m_countdown == 0) {
            ShowWindow(SW_HIDE);
            ::Sleep(300);
            KillTimer(kOverlayTimer);
            GoFullScreen();
            ShowWindow(SW_SHOW);
            Invalidate();
            Confirm();
        }
        break;
    }
    case 4:
        // Killed at once: the modal box below would otherwise let later ticks re-enter this case.
        KillTimer(kOverlayTimer);
        m_hotKeyHeld = ::RegisterHotKey(m_hWnd, kF10HotKey, 0, VK_F10) != FALSE;
        if (!m_hotKeyHeld) {
            // Another program holds F10: this small top-most window keeps the
            // prompt and takes F10 itself.
            m_ownF10 = true;
            m_tipText = Texts().GetText("mode4tip");
            SetDlgItemText(kTip, m_tipText);
            if (CWnd* tip = GetDlgItem(kTip))
                tip->ShowWindow(SW_SHOW);
            ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetFocus();
            break;
        }
        // The flag tells OnHotKey that F10 arrived while the box is modal, so it only closes the
        // box and defers the grab.
        m_promptOpen = true;
        AfxMessageBox(Texts().GetText("mode4tip"), MB_OK);
        m_promptOpen = false;
        // After the prompt the overlay stays hidden until the hot key arrives.
        ShowWindow(SW_HIDE);
        if (m_f10DuringPrompt) {
            m_f10DuringPrompt = false;
            // The prompt and the overlay leave the screen first, and what
            // they covered is drawn again, as before the countdown's grab.
            QGuiApplication::sync();
            ::Sleep(300);
            OnHotKey(kF10HotKey, 0, VK_F10);
        }
        break;
    default:
        break;
    }
}

void CCaptureOverlayDlg::OnHotKey(UINT, UINT, UINT)
{
    // While the prompt is open, F10 closes it and sets the flag; OnTimer then runs the grab once
    // the box has gone.
    if (m_promptOpen) {
        // F10 answers the prompt too; the grab waits until it has gone.
        m_f10DuringPrompt = true;
        CWnd* box = qlafx::ActiveModalDialog();
        // The overlay itself is never ended here, only another modal dialog.
        if (auto* dialog = dynamic_cast<CDialog*>(box); dialog && dialog != this)
            dialog->EndDialog(IDOK);
        return;
    }
    // Releasing first means a later F10 no longer reaches this method through the hot key.
    ReleaseHotKey();
    m_ownF10 = false;
    // The grab is taken while the overlay is still hidden, then the overlay shows the copy full
    // screen.
    TakeSnapshot();
    ShowWindow(SW_SHOW);
    const RECT desk = DesktopRect();
    MoveWindow(desk.left, desk.top, desk.right - desk.left, desk.bottom - desk.top, FALSE);
    if (!m_tipBrush.m_hObject)
        m_tipBrush.CreateSolidBrush(RGB(255, 255, 0));
    PlaceTip();
    Invalidate();
    Confirm();
}

void CCaptureOverlayDlg::ReleaseHotKey()
{
    // Only a key this window registered is unregistered, and only while the window exists.
    if (m_hotKeyHeld && m_hWnd)
        ::UnregisterHotKey(m_hWnd, kF10HotKey);
    m_hotKeyHeld = false;
}

void CCaptureOverlayDlg::OnDestroy()
{
    ReleaseHotKey();
    CDialog::OnDestroy();
}

void CCaptureOverlayDlg::DrawSnapshot(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    UINT w = 0, h = 0;
    m_snapshot.GetSize(&w, &h);
    if (w && h) {
        const BITMAPINFO bi = TopDownHeader(static_cast<int>(w), static_cast<int>(h));
        // HALFTONE smooths scaling when the client differs from the snapshot size.
        const int oldMode = dc->SetStretchBltMode(HALFTONE);
        if (client.right == static_cast<LONG>(w) && client.bottom == static_cast<LONG>(h))
            dc->SetStretchBltMode(COLORONCOLOR);  // 1:1 is a copy either way
        ::StretchDIBits(dc->GetSafeHdc(), 0, 0, client.right, client.bottom, 0, 0, static_cast<int>(w),
                        static_cast<int>(h), m_snapshot.GetBuffer(0, 0), &bi, DIB_RGB_COLORS, SRCCOPY);
        dc->SetStretchBltMode(oldMode);
    }
    // The frame shows only for a selection of positive width: three one-pixel frames inset by 0, 1
    // and 2, light, dark, light green.
    if ((m_mode == 1 || m_mode == 2) && m_selection.right - m_selection.left > 0) {
        const COLORREF colours[3] = {RGB(0, 255, 0), RGB(0, 128, 0), RGB(0, 255, 0)};
        for (int i = 0; i < 3; ++i) {
            CBrush brush(colours[i]);
            RECT r{m_selection.left + i, m_selection.top + i, m_selection.right - i, m_selection.bottom - i};
            dc->FrameRect(&r, &brush);
        }
    }
}

BOOL CCaptureOverlayDlg::OnEraseBkgnd(CDC* pDC)
{
    // Painting the snapshot here and returning TRUE keeps the dialog's own background from ever
    // showing.
    DrawSnapshot(pDC);
    return TRUE;
}

HBRUSH CCaptureOverlayDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The tip gets red text on the yellow brush, but only once that brush exists.
    if (pWnd && pWnd->GetDlgCtrlID() == static_cast<int>(kTip) && m_tipBrush.m_hObject) {
        pDC->SetTextColor(RGB(255, 0, 0));
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(m_tipBrush.m_hObject);
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CCaptureOverlayDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_mode == 2) {
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CCaptureOverlayDlg::PlaceTip()
{
    CWnd* tip = GetDlgItem(kTip);
    if (!tip)
        return;
    // Only mode 1 places the tip; other modes keep it only for a running countdown or the F10
    // prompt.
    if (m_mode != 1) {
        const bool counting = m_mode == 3 && m_countdown > 0;
        if (!counting && !m_ownF10)
            tip->ShowWindow(SW_HIDE);
        return;
    }
    RECT client, cur;
    GetClientRect(&client);
    tip->GetWindowRect(&cur);
    ScreenToClient(&cur);
    const int tw = cur.right - cur.left, th = cur.bottom - cur.top;
    // Centres the tip: a 1920x1080 client and a 300x40 tip give (810,520)-(1110,560).
    RECT want{(client.right - tw) / 2, (client.bottom - th) / 2, 0, 0};
    want.right = want.left + tw;
    want.bottom = want.top + th;
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // The tip moves up 100 pixels while the cursor is over it, so it does not hide the point being
    // picked.
    if (PtInRect(&want, pt))
        OffsetRect(&want, 0, -100);
    // Moving only on a change keeps mouse moves from moving the tip over and over.
    if (!EqualRect(&want, &cur))
        tip->MoveWindow(&want);
    tip->ShowWindow(SW_SHOW);
}

std::vector<qlcapture::ScreenWindow> CCaptureOverlayDlg::ScreenWindows()
{
    std::vector<qlcapture::ScreenWindow> all = qlcapture::TopLevelWindows();
    const std::uint64_t mine = XWindowOf(this);
    const std::uint64_t mainWnd = XWindowOf(AfxGetMainWnd());
    // The overlay, the main window and their frames are removed so a pick finds what lies beneath
    // them.
    std::erase_if(all, [&](const qlcapture::ScreenWindow& w) {
        return (mine && (w.id == mine || qlcapture::FrameOf(mine) == w.id)) ||
               (mainWnd && (w.id == mainWnd || qlcapture::FrameOf(mainWnd) == w.id));
    });
    return all;
}

qlcapture::ScreenWindow CCaptureOverlayDlg::ChildAt(const qlcapture::ScreenWindow& window, int x, int y)
{
    return qlcapture::DeepestChildAt(window, x, y);
}

qlcapture::ScreenWindow CCaptureOverlayDlg::FindWindowBelow(int x, int y)
{
    // The first window in list order that contains the point wins, and its deepest child at the
    // point is returned.
    for (const qlcapture::ScreenWindow& w : ScreenWindows())
        if (Inside(w, x, y))
            return ChildAt(w, x, y);
    // Nothing there: the desktop.
    const RECT desk = DesktopRect();
    // Id 0 stands for the whole desktop.
    return qlcapture::ScreenWindow{0, desk.left, desk.top, desk.right, desk.bottom};
}

void CCaptureOverlayDlg::DrawHighlight(CDC* dc, const RECT& r)
{
    dc->SelectStockObject(NULL_BRUSH);
    dc->SelectStockObject(BLACK_PEN);
    // Black lines at insets 0 and 2 with an XOR white line at inset 1 between them keep the
    // highlight visible on any background.
    dc->Rectangle(&r);
    dc->Rectangle(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    const int old = dc->SetROP2(R2_XORPEN);
    dc->SelectStockObject(WHITE_PEN);
    dc->Rectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    dc->SetROP2(old);
}

void CCaptureOverlayDlg::HighlightWindowAt(CPoint point)
{
    const qlcapture::ScreenWindow w = FindWindowBelow(point.x, point.y);
    // The same window with the same rectangle needs no redraw; otherwise the snapshot is repainted
    // to erase the old highlight.
    if (m_havePicked && w.id == m_picked.id && w.left == m_picked.left && w.top == m_picked.top &&
        w.right == m_picked.right && w.bottom == m_picked.bottom)
        return;
    m_picked = w;
    m_havePicked = true;
    CClientDC dc(this);
    DrawSnapshot(&dc);
    DrawHighlight(&dc, RECT{w.left, w.top, w.right, w.bottom});
}

void CCaptureOverlayDlg::DrawRubberBand()
{
    CClientDC dc(this);
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectStockObject(WHITE_PEN);
    const int old = dc.SetROP2(R2_XORPEN);
    // XOR drawing: drawing the same band twice restores the pixels beneath it.
    dc.Rectangle(&m_band);
    dc.SetROP2(old);
}

void CCaptureOverlayDlg::OnMouseMove(UINT, CPoint point)
{
    if (m_mode == 1) {
        HighlightWindowAt(point);
        if (CWnd* tip = GetDlgItem(kTip))
            tip->Invalidate();
    } else if (m_mode == 2 && m_dragging) {
        // The old band is drawn again to erase it, then the normalised new band is drawn.
        DrawRubberBand();
        m_band = RECT{std::min(m_dragStart.x, point.x), std::min(m_dragStart.y, point.y),
                      std::max(m_dragStart.x, point.x), std::max(m_dragStart.y, point.y)};
        DrawRubberBand();
    }
    PlaceTip();
}

void CCaptureOverlayDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_mode == 1) {
        if (!m_havePicked)
            return;
        const RECT r{m_picked.left, m_picked.top, m_picked.right, m_picked.bottom};
        // Shift extends a selection of nonzero width by the picked window's rectangle; otherwise
        // the pick replaces it.
        if (m_selection.right != m_selection.left && (nFlags & MK_SHIFT))
            UnionRect(&m_selection, &m_selection, &r);
        else
            m_selection = r;
        Invalidate();
    } else if (m_mode == 2 && !m_dragging) {
        // Capture keeps mouse-up coming here when the button is released outside the window.
        SetCapture();
        m_dragStart = point;
        m_band = RECT{point.x, point.y, point.x, point.y};
        m_dragging = true;
        DrawRubberBand();
    }
}

void CCaptureOverlayDlg::OnLButtonUp(UINT, CPoint)
{
    if (m_mode != 2 || !m_dragging)
        return;
    m_dragging = false;
    ReleaseCapture();
    // The band becomes the selection; the repaint draws the snapshot with its frame, which also
    // removes the XOR band.
    m_selection = m_band;
    Invalidate();
}

BOOL CCaptureOverlayDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        switch (pMsg->wParam) {
        // Enter accepts only in modes 1 and 2, but is swallowed in every mode.
        case VK_RETURN:
            if (m_mode == 1 || m_mode == 2)
                Accept();
            return TRUE;
        case VK_ESCAPE:
            EndDialog(IDCANCEL);
            return TRUE;
        case VK_F10:
            // F10 is handled here only when it could not be registered as a hot key.
            if (m_ownF10) {
                OnHotKey(kF10HotKey, 0, VK_F10);
                return TRUE;
            }
            break;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCaptureOverlayDlg::CropResult()
{
    CQLImage result;
    // The cropped image replaces the snapshot, so after Accept m_snapshot holds the result.
    CropSnapshot(m_snapshot, m_selection, &result);
    m_snapshot = std::move(result);
}

void CCaptureOverlayDlg::Accept()
{
    CropResult();
    EndDialog(IDOK);
}

} // namespace snap
