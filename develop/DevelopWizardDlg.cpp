/*
 * Runs the RAW development wizard as one dialog that paints its own caption and size grip, moves
 * and resizes itself through mouse capture, and shows one of five pages at a time. Buttons and
 * page controls report through WM_DEVELOP_NOTIFY, with the kind in the high word and the control
 * id in the low word. RunCommand and RunOption hand each report to the page that m_current names.
 * The worker thread reports through WM_DEVELOP_JOB, and its handler switches pages and finishes a
 * pending close. Next disables itself before a page's OnNext runs.
 */
#include "develop/DevelopWizardDlg.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/ProcessThread.h"
#include "editor/ui/FontCache.h"
#include "platform/afx/Menu.h"
#include "platform/afx/OpenLink.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/WinApp.h"
#include "platform/raw/RawParser.h"

#include <algorithm>
#include <strings.h>

namespace develop {

namespace {
// Height of the painted caption band; painting, the icon press test and the divider's middle are
// all measured from it.
constexpr int kCaptionHeight = 32;
// System-menu id of the About item; OnSysCommand treats the whole range 16 to 31 as About.
constexpr UINT kAboutCommand = 16;
} // namespace

// Only kinds 1 to 4 are accepted. For example, 0x20005 gives kind 2 and id 5, while 0x50001, or a
// bare id below 0x10000, returns false and leaves kind and id untouched.
bool DecodeNotification(WPARAM code, UINT& kind, UINT& id)
{
    if (code < 0x10000 || code > 0x4FFFF)
        return false;
    kind = static_cast<UINT>(code >> 16);
    id = static_cast<UINT>(code & 0xFFFF);
    return true;
}

// Works from the rectangle and screen point saved at the press, not from the last move, so each
// move stands on its own. Mode 1 shifts the whole rectangle. Mode 2 moves only the right and
// bottom edges, and never below the same 600 × 450 floor as OnGetMinMaxInfo: a 700-wide window
// dragged 200 to the left ends 600 wide. Any other mode returns atPress unchanged.
CRect DragRect(int mode, const CRect& atPress, CPoint press, CPoint cursor)
{
    const int dx = cursor.x - press.x, dy = cursor.y - press.y;
    CRect r = atPress;
    if (mode == 1) {
        r.OffsetRect(dx, dy);
    } else if (mode == 2) {
        r.right = std::max(atPress.right + dx, atPress.left + 600);
        r.bottom = std::max(atPress.bottom + dy, atPress.top + 450);
    }
    return r;
}

BEGIN_MESSAGE_MAP(DevelopWizardDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_GETMINMAXINFO()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOMMAND()
    ON_WM_DROPFILES()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DEVELOP_NOTIFY, OnNotify4102)
    ON_MESSAGE(WM_DEVELOP_JOB, OnJob)
END_MESSAGE_MAP()

DevelopWizardDlg::DevelopWizardDlg() : CDialog(102u, nullptr)
{
    // Pages form a ring: open, interpolation, adjust, save, then back to open; the batch page also
    // returns to open. Besides its m_next, the open page holds both the interpolation and the
    // adjust page.
    m_openPage.m_next = &m_interpolatePage;
    m_openPage.m_interpolatePage = &m_interpolatePage;
    m_openPage.m_adjustPage = &m_adjustPage;
    m_interpolatePage.m_next = &m_adjustPage;
    m_adjustPage.m_next = &m_savePage;
    m_savePage.m_next = &m_openPage;
    m_batchPage.m_next = &m_openPage;
}

DevelopWizardDlg::~DevelopWizardDlg() = default;

int DevelopWizardDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Creation fails when the skin cannot be loaded, and the path of button.bmp is printed on
    // stderr.
    if (!Skin().Load()) {
        std::fprintf(stderr, "QuilloDevelop: cannot read %s\n", Skin().Path("button.bmp").c_str());
        return -1;
    }
    const CRect first(0, 0, 100, 100);
    // The order of these ids fixes the m_buttons indexes used below: 0 minimise, 1 maximise, 2
    // close, 3 Next, 4 Cancel. Every button starts at the same placeholder rectangle until OnSize
    // places it.
    const UINT ids[5] = {kMinimiseButton, kMaximiseButton, kCloseButton, kNextButton, kCancelButton};
    for (int i = 0; i < 5; ++i) {
        const char* caption = ids[i] == kNextButton ? Texts().GetText("next")
                              : ids[i] == kCancelButton ? Texts().GetText("cancel")
                                                        : "";
        if (!m_buttons[i].Create(ids[i], first, this, caption))
            return -1;
    }
    m_buttons[0].SetIcon(131);
    m_buttons[1].SetIcon(132);
    m_buttons[2].SetIcon(133);
    // Next starts disabled; OnInitDialog enables it when a RAW path is already set.
    m_buttons[3].EnableWindow(FALSE);
    DevelopPage* pages[5] = {&m_openPage, &m_interpolatePage, &m_adjustPage, &m_savePage, &m_batchPage};
    for (DevelopPage* page : pages)
        if (!page->Create(this)) {
            std::fprintf(stderr, "QuilloDevelop: a page could not be made\n");
            return -1;
        }
    CProcessThread& worker = ProcessThread();
    // A worker thread that already exists is reused rather than created again.
    if (!worker.m_hThread && !worker.CreateThread())
        return -1;
    // Set last, so any OnSize that arrives during creation skips the layout of controls that may
    // not all exist yet.
    m_created = true;
    return 0;
}

BOOL DevelopWizardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRawParser::Start();
    // The About item is added only when string 101 exists and is not empty. Its command id comes
    // back through OnSysCommand.
    if (const char* about = qlafx::FindString(101); about && *about)
        if (CMenu* sys = GetSystemMenu(FALSE)) {
            sys->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
            sys->AppendMenu(MF_STRING, kAboutCommand, about);
        }
    HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(128u) : nullptr;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    SetWindowText(Texts().GetText("tittle"));
    CRect client;
    GetClientRect(&client);
    // Calls OnSize directly so the buttons and the page are placed for the initial client size.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    const std::string& folder = State().commandLine.folder;
    // A folder given on the command line (-f) starts straight on the batch page, with its files
    // and output folder set, and clears what a killed earlier run left in that folder.
    if (!folder.empty()) {
        GoToBatchPage();
        m_batchPage.AddFiles();
        m_batchPage.SetOutputFolder(folder.c_str());
        BatchConverter::RemoveKilledRunLeftovers(m_batchPage.m_folder);
    } else {
        m_current->OnEnter();
        // A path known at start lets the user go on without choosing a file.
        if (!State().rawPath.empty())
            m_current->EnableNext(true);
    }
    m_current->Show(true);
    DragAcceptFiles(TRUE);
    return TRUE;
}

void DevelopWizardDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_created)
        return;
    // Caption buttons are 20 pixels square, 21 apart, counted from the right edge. Cancel and Next
    // sit 35 pixels above the bottom, with Cancel on the left. The current page then lays out its
    // own controls.
    m_buttons[0].MoveWindow(cx - 75, 6, 20, 20);
    m_buttons[1].MoveWindow(cx - 54, 6, 20, 20);
    m_buttons[2].MoveWindow(cx - 33, 6, 20, 20);
    m_buttons[4].MoveWindow(10, cy - 35, 100, 20);
    m_buttons[3].MoveWindow(120, cy - 35, 100, 20);
    m_current->Layout(cx, cy);
    Invalidate();
}

void DevelopWizardDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CDialog::OnGetMinMaxInfo(lpMMI);
    // Keeps the same 600 × 450 floor as DragRect, and makes a maximised window 12 pixels shorter
    // than the system's maximised height.
    lpMMI->ptMinTrackSize = {600, 450};
    lpMMI->ptMaxSize.y = ::GetSystemMetrics(SM_CYMAXIMIZED) - 12;
}

BOOL DevelopWizardDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect c;
    GetClientRect(&c);
    // Besides painting, this records m_captionRect and m_gripRect, which the mouse and cursor
    // handlers hit-test. Those tests therefore follow the size last painted.
    m_captionRect = CRect(c.left, c.top, c.right, c.top + kCaptionHeight);
    FillGradientRect(pDC, m_captionRect, CPoint(c.left, c.top + kCaptionHeight), CPoint(c.left, c.top), 1, 0x808080,
                     0x404040);
    pDC->FillSolidRect(c.left, c.top + kCaptionHeight, c.Width(), c.Height() - kCaptionHeight, kDevelopBack);
    m_gripRect = CRect(c.right - 20, c.bottom - 20, c.right, c.bottom);
    FillGradientRect(pDC, CRect(c.left, c.bottom - 10, c.right, c.bottom), CPoint(c.left, c.bottom - 10),
                     CPoint(c.left, c.bottom), 1, kDevelopBack, 0);
    pDC->Draw3dRect(c.left, c.top + kCaptionHeight, c.Width(), 2, 0x5A5A5A, 0x808080);
    pDC->Draw3dRect(&c, 0x808080, 0);
    if (CWinApp* app = AfxGetApp()) {
        if (HICON icon = app->LoadIcon(128u))
            ::DrawIconEx(pDC->GetSafeHdc(), 4, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
        if (HICON grip = app->LoadIcon(129u))
            ::DrawIconEx(pDC->GetSafeHdc(), c.right - 33, c.bottom - 33, grip, 32, 32, 0, nullptr, DI_NORMAL);
    }
    CFontCache& fonts = CFontCache::Instance();
    fonts.SelectFont("Arial Black", 20);
    fonts.PaintText(pDC, 40, 1, 0xFFFFFF, Texts().GetText("tittle"), TRUE);
    fonts.SelectFont("Arial", 14);
    fonts.PaintText(pDC, 40, 18, 0xC0C0C0, Texts().GetText("sub-tittle"), FALSE);
    // The vertical divider at x = 300 fades from light grey at the body's middle toward the
    // background colour at y = 100.
    const int middle = (c.top + kCaptionHeight + c.bottom) / 2;
    FillGradientRect(pDC, CRect(300, 40, 301, c.bottom - 40), CPoint(300, middle), CPoint(300, 100), 0, 0xC0C0C0,
                     kDevelopBack);
    return TRUE;
}

void DevelopWizardDlg::OnLButtonDown(UINT, CPoint point)
{
    // The icon opens the window menu.
    if (point.x >= 4 && point.x < 36 && point.y < kCaptionHeight) {
        ShowSystemMenu(point);
        return;
    }
    // A press on the caption starts a move (mode 1), a press on the grip starts a resize (mode 2),
    // and any other press is ignored.
    if (m_captionRect.PtInRect(point))
        m_dragMode = 1;
    else if (m_gripRect.PtInRect(point))
        m_dragMode = 2;
    else
        return;
    // Capture keeps mouse moves coming when the cursor leaves the window during a drag. The press
    // point and the window rectangle are kept in screen coordinates because the window itself
    // moves.
    SetCapture();
    m_pressPoint = point;
    ClientToScreen(&m_pressPoint);
    GetWindowRect(&m_pressRect);
}

void DevelopWizardDlg::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragMode)
        return;
    ClientToScreen(&point);
    const CRect r = DragRect(m_dragMode, m_pressRect, m_pressPoint, point);
    CRect now;
    GetWindowRect(&now);
    // Moves only when the computed rectangle differs, then repaints the frame and all child
    // controls.
    if (r != now) {
        MoveWindow(&r);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

void DevelopWizardDlg::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragMode)
        return;
    // The drag ends first; capture is released only if this window still holds it.
    m_dragMode = 0;
    if (GetCapture() == this)
        ReleaseCapture();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void DevelopWizardDlg::OnLButtonDblClk(UINT, CPoint point)
{
    // A double click on the caption is posted as a click on the maximise button, encoded the way
    // DecodeNotification expects, so it toggles exactly as the button does.
    if (m_captionRect.PtInRect(point))
        PostMessage(WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(kNotifyClick) << 16) + kMaximiseButton, 0);
}

void DevelopWizardDlg::OnRButtonUp(UINT, CPoint point)
{
    if (m_captionRect.PtInRect(point))
        ShowSystemMenu(point);
}

void DevelopWizardDlg::ShowSystemMenu(CPoint client)
{
    ClientToScreen(&client);
    qlafx::TrackSystemMenu(m_hWnd, client.x, client.y);
}

BOOL DevelopWizardDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The grip is only painted, so the frame's hit-test code cannot report it. The live cursor
    // position is tested against m_gripRect instead, and over the grip the cursor becomes the
    // diagonal resize arrow.
    if (pWnd == this) {
        CPoint p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        if (m_gripRect.PtInRect(p)) {
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZENWSE));
            return TRUE;
        }
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void DevelopWizardDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // This range covers kAboutCommand; every other command goes to the default handling.
    if (nID >= 16 && nID <= 31) {
        CDialog about(100u, this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

LRESULT DevelopWizardDlg::OnNotify4102(WPARAM wParam, LPARAM lParam)
{
    OnNotify(wParam, lParam);
    return 0;
}

void DevelopWizardDlg::OnNotify(WPARAM code, LPARAM lParam)
{
    UINT kind = 0, id = 0;
    if (!DecodeNotification(code, kind, id))
        return;
    switch (kind) {
    case kNotifyClick: RunCommand(id); break;
    case kNotifyLink: {
        const char* link = reinterpret_cast<const char*>(lParam);
        // Links starting with "cmd:" are not opened, and mailto links are given their own wording
        // for the open action.
        if (link && *link && strncasecmp(link, "cmd:", 4) != 0)
            qlafx::OpenLink(link, strncasecmp(link, "mailto:", 7) == 0 ? "write the mail" : "show the web page");
        break;
    }
    case kNotifyOption: RunOption(id); break;
    case kNotifySlider:
        // A slider move restarts the preview only while the adjust page is shown.
        if (m_current == &m_adjustPage)
            m_adjustPage.StartPreviewJob();
        break;
    default: break;
    }
}

void DevelopWizardDlg::RunCommand(UINT id)
{
    switch (id) {
    case kMinimiseButton: ShowWindow(SW_MINIMIZE); break;
    case kMaximiseButton:
        // The maximise button's icon follows the state just set: 132 for restored, 134 for
        // maximised.
        if (IsZoomed()) {
            ShowWindow(SW_RESTORE);
            m_buttons[1].SetIcon(132);
        } else {
            ShowWindow(SW_MAXIMIZE);
            m_buttons[1].SetIcon(134);
        }
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        break;
    case kNextButton:
        // Next acts only while it is enabled, and it disables itself before the page's OnNext, so
        // a double click or Enter during the step does nothing.
        if (!m_buttons[3].IsWindowEnabled())
            break;
        m_buttons[3].EnableWindow(FALSE);
        m_current->OnNext();
        break;
    case kCloseButton:
    case kCancelButton: Cancel(); break;
    case DevelopOpenPage::kOpenButton:
        // Each page button acts only while its page is current, so a notification from a hidden
        // page is dropped.
        if (m_current == &m_openPage && m_openPage.ChooseFile())
            m_openPage.Refresh(true);
        break;
    case DevelopAdjustPage::kZoomIn:
    case DevelopAdjustPage::kZoomOut:
    case DevelopAdjustPage::kActualSize:
    case DevelopAdjustPage::kFit:
        if (m_current == &m_adjustPage)
            m_adjustPage.OnCommand(id);
        break;
    case DevelopSavePage::kJpegButton:
        if (m_current == &m_savePage)
            m_savePage.SaveJpeg();
        break;
    case DevelopSavePage::kTiffButton:
        if (m_current == &m_savePage)
            m_savePage.SaveTiff();
        break;
    case DevelopOpenPage::kBatchButton:
        if (m_current == &m_openPage)
            GoToBatchPage();
        break;
    case DevelopBatchPage::kAddButton:
    case DevelopBatchPage::kRemoveButton:
    case DevelopBatchPage::kBrowseButton:
        // The batch list and output folder cannot change while a batch runs.
        if (m_current != &m_batchPage || m_batchPage.Running())
            break;
        if (id == DevelopBatchPage::kAddButton)
            m_batchPage.AddFiles();
        else if (id == DevelopBatchPage::kRemoveButton)
            m_batchPage.RemoveSelected();
        else
            m_batchPage.BrowseOutputFolder();
        break;
    default: break;
    }
}

void DevelopWizardDlg::RunOption(UINT id)
{
    // The white-balance choice counts only once a file is chosen, and the open page is refreshed
    // only when the choice changes.
    if (m_current == &m_openPage && !State().rawPath.empty() &&
        (id == DevelopOpenPage::kAutoOption || id == DevelopOpenPage::kCameraOption)) {
        const int flag = id == DevelopOpenPage::kAutoOption ? 1 : 0;
        if (flag != m_openPage.m_autoBalance) {
            m_openPage.m_autoBalance = flag;
            m_openPage.Refresh(true);
        }
    } else if (m_current == &m_adjustPage && id == DevelopAdjustPage::kPreviewCheck) {
        m_adjustPage.TogglePreview();
    } else if (m_current == &m_interpolatePage && id >= DevelopInterpolatePage::kBasic &&
               id <= DevelopInterpolatePage::kBest) {
        // Maps the consecutive ids kBasic to kBest to methods 1, 2 and 3, the numbering
        // InterpolateRequest uses; for example, kBasic + 2 gives method 3, best.
        m_interpolatePage.SetMethod(static_cast<int>(id - DevelopInterpolatePage::kBasic) + 1);
    } else if (m_current == &m_batchPage) {
        // An id the batch page does not know returns before the refresh.
        if (id == DevelopBatchPage::kCameraOption || id == DevelopBatchPage::kAutoOption)
            m_batchPage.m_autoBalance = id == DevelopBatchPage::kAutoOption ? 1 : 0;
        else if (id == DevelopBatchPage::kJpegOption || id == DevelopBatchPage::kTiffOption)
            m_batchPage.m_jpeg = id == DevelopBatchPage::kJpegOption ? 1 : 0;
        else
            return;
        m_batchPage.Refresh(true);
    }
}

void DevelopWizardDlg::GoToNextPage()
{
    m_current->Show(false);
    DevelopPage* next = m_current->m_next;
    if (!next) {
        OnOK();
        return;
    }
    m_current = next;
    // Next is enabled before OnEnter runs, so the entered page may disable it again.
    m_current->EnableNext(true);
    m_current->OnEnter();
    m_current->Show(true);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT DevelopWizardDlg::OnJob(WPARAM wParam, LPARAM lParam)
{
    // The kind sits above the low 16 bits. h compares kinds only, while the pages receive the full
    // wParam.
    const WPARAM h = wParam & ~static_cast<WPARAM>(0xFFFF);
    // The end of a batch started with -f ends the program.
    if (h == kGoToNextStep && m_current == &m_batchPage && !State().commandLine.folder.empty()) {
        EndDialog(IDOK);
        return 0;
    }
    // The batch job's reports reach its page wherever the wizard is.
    if (m_current != &m_batchPage && (wParam == kBatchReports || wParam == kJobDone))
        m_batchPage.OnJobMessage(wParam, lParam);
    // Navigation happens first, so the message then goes to whichever page is current after the
    // switch.
    if (h == kGoToNextStep)
        GoToNextPage();
    else if (h == kCloseWizard)
        Cancel();
    m_current->OnJobMessage(wParam, lParam);
    // Each job message is a chance to recheck a pending close, which ends the dialog once the
    // worker is idle.
    if (m_closing)
        EndWhenIdle();
    return 0;
}

void DevelopWizardDlg::Cancel()
{
    // On the batch page, Cancel stops or leaves the batch instead of closing the wizard.
    if (m_current == &m_batchPage) {
        CancelBatch();
        return;
    }
    // The worker is waited for by its messages: the window never sleeps.
    m_closing = true;
    // The adjust job is asked to stop so the worker goes idle sooner. EndWhenIdle ends the dialog
    // at once if nothing runs; otherwise a later OnJob ends it.
    if (m_current == &m_adjustPage)
        m_adjustPage.m_job->RequestStop();
    EndWhenIdle();
}

void DevelopWizardDlg::EndWhenIdle()
{
    // Does nothing while the worker is busy or after the window handle is gone.
    if (ProcessThread().IsBusy() || !m_hWnd)
        return;
    EndDialog(IDCANCEL);
}

void DevelopWizardDlg::OnOK()
{
    // Enter is Next only while Next is enabled.
    RunCommand(kNextButton);
}

void DevelopWizardDlg::OnCancel() { Cancel(); }

void DevelopWizardDlg::OnDropFiles(HDROP hDropInfo)
{
    // Passing 0xFFFFFFFF asks for the number of dropped files. The drop handle is released in both
    // branches below.
    const UINT count = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    if (m_current != &m_openPage) {
        ShowMessage(this, "dropinfirstpage");
    } else {
        std::vector<std::string> paths;
        for (UINT i = 0; i < count; ++i) {
            char path[4096] = {};
            // An entry whose query returns 0 is skipped.
            if (::DragQueryFile(hDropInfo, i, path, sizeof path))
                paths.emplace_back(path);
        }
        DropFiles(paths);
    }
    ::DragFinish(hDropInfo);
}

void DevelopWizardDlg::DropFiles(const std::vector<std::string>& paths)
{
    if (m_current != &m_openPage) {
        ShowMessage(this, "dropinfirstpage");
        return;
    }
    // A single file opens in Step 1. Several files, or none, go to the batch page, which then
    // reports the files it refused.
    if (paths.size() == 1) {
        m_openPage.OpenFile(paths.front().c_str());
        return;
    }
    for (const std::string& path : paths)
        m_batchPage.AddFile(path.c_str());
    m_batchPage.RefreshList();
    GoToBatchPage();
    m_batchPage.SayRefused();
}

void DevelopWizardDlg::GoToBatchPage()
{
    // Unlike GoToNextPage, this leaves Next's enabled state to the batch page.
    m_current->Show(false);
    m_current = &m_batchPage;
    m_batchPage.OnEnter();
    m_batchPage.Show(true);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A running batch stops at its next check and then leaves the page itself;
// an idle one goes back to Step 1, or ends a -f start.
void DevelopWizardDlg::CancelBatch()
{
    // The flag is set even while the worker runs, so the batch sees it at its next check.
    m_batchPage.m_cancel = 1;
    if (ProcessThread().IsBusy())
        return;
    // Next's caption is set back to the "next" text before leaving the batch page.
    m_buttons[3].SetWindowText(Texts().GetText("next"));
    m_buttons[3].Invalidate();
    m_batchPage.Show(false);
    // A batch started with -f ends the program instead of returning to Step 1.
    if (!State().commandLine.folder.empty()) {
        EndDialog(IDCANCEL);
        return;
    }
    m_current = &m_openPage;
    m_openPage.OnEnter();
    m_openPage.Show(true);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void DevelopWizardDlg::OnDestroy()
{
    // Page controls are destroyed while the dialog window still exists.
    DevelopPage* pages[5] = {&m_openPage, &m_interpolatePage, &m_adjustPage, &m_savePage, &m_batchPage};
    for (DevelopPage* page : pages)
        page->DestroyControls();
    CDialog::OnDestroy();
}

} // namespace develop
