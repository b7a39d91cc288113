/*
 * Shows the open photo in a before view and balances its colours on the shared algorithm thread. A
 * click on a photo pixel, or the auto button, stores a reference colour and starts a job that
 * reads the document image and writes into pending. When the thread posts its notice, pending is
 * swapped into work, and the after view appears beside the before view, each following the other's
 * zoom. OK copies work back into the document and pushes a history step; OK and Cancel both wait
 * for a running job first. jobRunning blocks a second job and switches the cursor to wait.
 */
#include "editor/adjust/WhiteBalanceDlg.h"

#include "editor/adjust/FrameTitle.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kTextBefore = 28;
constexpr int kTextAfter = 140;
constexpr int kTextUnexpectedError = 137;

}  // namespace

BEGIN_MESSAGE_MAP(CWhiteBalanceDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_GETMINMAXINFO()
    ON_WM_SETCURSOR()
    ON_BN_CLICKED(IDC_BALANCE_AUTO, OnTryAuto)
    ON_MESSAGE(WM_ZOOMVIEW_NOTIFY, OnViewNotify)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnJobNotify)
END_MESSAGE_MAP()

CWhiteBalanceDlg::CWhiteBalanceDlg(CWnd* parent) : CSkinDialog(IDD_WHITE_BALANCE, parent) {}

// The running job holds pointers to balance, reference and pending, which are members of this
// object, so the thread is stopped and polled until idle before they are destroyed.
CWhiteBalanceDlg::~CWhiteBalanceDlg()
{
    if (jobRunning) {
        theAlgorithmThread.StopAlgorithm();
        while (theAlgorithmThread.IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BOOL CWhiteBalanceDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(theUITextTable.GetText(captionText));
    // work starts as a copy of the document image, so OK before any job writes back an unchanged
    // copy. If the copy or the font fails, the dialog ends with IDCANCEL.
    if (!work.DuplicateFrom(&thePhotoDocument.m_image)
        || !font.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, "Arial")) {
        AfxMessageBox(theUITextTable.GetText(kTextUnexpectedError));
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The views start with a placeholder rectangle; RecalcLayout gives them their real place once
    // ready is set.
    const RECT none{0, 0, 10, 10};
    if (!beforeView.Create(theUITextTable.GetText(kTextBefore), none, this, IDC_BALANCE_BEFORE)
        || !afterView.Create(theUITextTable.GetText(kTextAfter), none, this, IDC_BALANCE_AFTER)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    beforeView.SetImage(&thePhotoDocument.m_image, FALSE);
    afterView.SetImage(&work, FALSE);
    beforeView.SetNotifyMode(TRUE);
    afterView.SetNotifyMode(TRUE);
    if (!beforeCursor)
        beforeCursor = ::LoadCursor(nullptr, IDC_CROSS);
    // ready is set only after both views exist, because RecalcLayout and OnPaint return early
    // until then, and the maximize below sends a size message that runs RecalcLayout.
    ready = true;
    ShowWindow(SW_MAXIMIZE);
    RecalcLayout();
    beforeView.ZoomToFit(TRUE);
    // Enter applies the balance: OK is the default and has the focus once
    // the dialog runs, not "Try Auto Process", the first push button.
    SetDefID(IDOK);
    if (CWnd* ok = GetDlgItem(IDOK))
        PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok->m_hWnd), TRUE);
    return TRUE;
}

// Example: a 1000 x 700 client area puts the frame at 5,5 with size 990 x 650 and the buttons at y
// 660. The views are 988 x 619; with a result, each half is 494 wide and the after view starts at
// x 500. An odd width such as 989 splits into 494 and 495.
void CWhiteBalanceDlg::RecalcLayout()
{
    if (!ready)
        return;
    RECT c;
    GetClientRect(&c);
    const int w = c.right, h = c.bottom;
    if (CWnd* frame = GetDlgItem(IDC_BALANCE_FRAME))
        frame->MoveWindow(5, 5, w - 10, h - 50);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->MoveWindow(w - 110, h - 40, 100, 30);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->MoveWindow(w - 215, h - 40, 100, 30);
    if (CWnd* autoButton = GetDlgItem(IDC_BALANCE_AUTO))
        autoButton->MoveWindow(w - 400, h - 40, 180, 30);
    const int viewWidth = w - 12;
    // Kept at 10 or more so a very short client area never gives the views a zero or negative
    // height.
    const int viewHeight = std::max(10, h - 81);
    if (hasResult) {
        beforeView.MoveWindow(6, 35, viewWidth / 2, viewHeight);
        afterView.MoveWindow(6 + viewWidth / 2, 35, viewWidth - viewWidth / 2, viewHeight);
    } else {
        beforeView.MoveWindow(6, 35, viewWidth, viewHeight);
    }
    afterView.ShowWindow(hasResult ? SW_SHOW : SW_HIDE);
    Invalidate(FALSE);
}

void CWhiteBalanceDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    RecalcLayout();
}

void CWhiteBalanceDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Sets a 500 x 400 minimum so the auto button, placed at w - 400, stays inside the window.
    info->ptMinTrackSize = POINT{500, 400};
}

void CWhiteBalanceDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!ready)
        return;
    RECT c;
    GetClientRect(&c);
    // The frame: a dark band with the hint in white above a black line.
    DrawFrameTitle(dc, RECT{5, 5, c.right - 5, 34}, font, POINT{10, 5}, theUITextTable.GetText(hintText));
    dc.FillSolidRect(5, 34, c.right - 10, 1, RGB(0, 0, 0));
}

BOOL CWhiteBalanceDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // While a job runs, the wait cursor covers the whole dialog, not only the views.
    if (jobRunning) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CSkinDialog::OnSetCursor(wnd, hitTest, message);
}

LRESULT CWhiteBalanceDlg::OnViewNotify(WPARAM code, LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const ZoomViewNotice*>(lParam);
    if (!notice)
        return 0;
    // The before view shows beforeCursor, a cross, for picking a pixel; the after view shows an
    // arrow.
    if (code == kZoomNoticeSetCursor) {
        ::SetCursor(jobRunning ? ::LoadCursor(nullptr, IDC_WAIT)
                               : notice->view == &beforeView ? beforeCursor : ::LoadCursor(nullptr, IDC_ARROW));
        return 0;
    }
    // The views take every key once the mouse is over them: Enter and Esc
    // still end the dialog as from its buttons.
    if (code == kZoomNoticeKeyDown) {
        // The key code is taken from the low byte of the notice's data.
        const UINT key = static_cast<UINT>(reinterpret_cast<uintptr_t>(notice->data) & 0xFF);
        if (key == VK_RETURN)
            OnOK();
        else if (key == VK_ESCAPE)
            OnCancel();
        return 0;
    }
    // The views are kept in step only once the after view is shown.
    if (code == kZoomNoticeChanged && hasResult) {
        ZoomView* other = notice->view == &beforeView ? &afterView : &beforeView;
        other->CopyViewFrom(notice->view);
        return 0;
    }
    // A colour is picked only on a button-down over the before view that carries a point, and only
    // while no job runs.
    if (code != kZoomNoticeButtonDown || notice->view != &beforeView || !notice->data || jobRunning)
        return 0;
    // Clicks on the margins around the photo are not on a pixel.
    POINT p = *static_cast<const POINT*>(notice->data);
    if (!beforeView.ClientToImage(&p))
        return 0;
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    // ClientToImage can give a point beyond the photo, so the point is checked against the
    // document image's size before any pixel is read.
    if (p.x < 0 || p.y < 0 || p.x >= static_cast<LONG>(w) || p.y >= static_cast<LONG>(h))
        return 0;
    StartClickJob(p);
    return 0;
}

BOOL CWhiteBalanceDlg::StartClickJob(POINT p)
{
    const BYTE* px = thePhotoDocument.m_image.GetBuffer(p.x, p.y);
    // The three bytes at the pixel are packed as byte0 | byte1 << 8 | byte2 << 16; bytes 10, 20
    // and 30 give 0x1E140A. The auto button passes 0 instead.
    return StartBalance(static_cast<DWORD>(px[0]) | static_cast<DWORD>(px[1]) << 8 | static_cast<DWORD>(px[2]) << 16);
}

void CWhiteBalanceDlg::OnTryAuto()
{
    if (!jobRunning)
        StartBalance(0);
}

BOOL CWhiteBalanceDlg::StartBalance(DWORD colour)
{
    // reference is a member because its address goes to the thread and must stay valid after this
    // call returns. Each job reads the document image, not work, so clicks do not build on one
    // another.
    reference = colour;
    balance.SetImages(&thePhotoDocument.m_image, &pending);
    return StartJob(&balance, &reference);
}

BOOL CWhiteBalanceDlg::StartJob(EffectAlgorithm* algorithm, void* argument)
{
    // Refuses when this dialog's job or any other job is using the thread, and leaves jobRunning
    // unchanged.
    if (jobRunning || theAlgorithmThread.IsBusy())
        return FALSE;
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    if (!theAlgorithmThread.RunAlgorithm(algorithm, argument, 0, 0, 100))
        return FALSE;
    jobRunning = true;
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    return TRUE;
}

LRESULT CWhiteBalanceDlg::OnJobNotify(WPARAM wParam, LPARAM)
{
    // Only a notice with wParam 1 while a job runs counts as the job's end; any other notice is
    // ignored.
    if (wParam != 1 || !jobRunning)
        return 0;
    jobRunning = false;
    const int result = theAlgorithmThread.GetResult();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // 1: the click needed no change.
    if (result == 1)
        return 0;
    // A failed job, or a result whose size differs from work, shows the error and leaves work and
    // the after view unchanged.
    if (result != 0 || pending.GetAreaByteSize() != work.GetAreaByteSize()) {
        AfxMessageBox(theUITextTable.GetText(kTextUnexpectedError));
        return 0;
    }
    // The swap puts the new result in work; the previous result becomes pending and is written
    // over by the next job.
    std::swap(work, pending);
    afterView.SetImage(&work, FALSE);
    if (!hasResult) {
        hasResult = true;
        RecalcLayout();
    }
    // The after view takes the before view's zoom and position, so both show the same part of the
    // photo.
    afterView.CopyViewFrom(&beforeView);
    afterView.Invalidate(FALSE);
    return 0;
}

void CWhiteBalanceDlg::WaitForJob()
{
    while (jobRunning && m_hWnd)
        ::WaitMessage();
}

void CWhiteBalanceDlg::OnOK()
{
    WaitForJob();
    // If the dialog never got ready or the copy fails, the error is shown and the dialog stays
    // open.
    if (!ready || !thePhotoDocument.m_image.DuplicateFrom(&work)) {
        AfxMessageBox(theUITextTable.GetText(kTextUnexpectedError));
        return;
    }
    // The history step is pushed only after the document image holds the result, under the
    // dialog's undo text.
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(undoText));
    font.DeleteObject();
    CSkinDialog::OnOK();
}

void CWhiteBalanceDlg::OnCancel()
{
    WaitForJob();
    font.DeleteObject();
    CSkinDialog::OnCancel();
}

int RunWhiteBalanceDlg(CWnd* parent)
{
    // Without a loaded photo the dialog is not shown and IDCANCEL is returned.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CWhiteBalanceDlg dialog(parent);
    const int result = static_cast<int>(dialog.DoModal());
    // Only on IDOK is the main window redrawn at once, so it shows the changed photo.
    if (result == IDOK && AfxGetMainWnd())
        AfxGetMainWnd()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}
