/*
 * Provides the base of the effect dialogs, the blend-mode and opacity dialog it opens, and the
 * strip of view-mode cells above its previews. A change goes through UpdatePreview, which reads
 * the controls and calls the derived RunAlgorithm, which starts a job with RunJob writing into the
 * work image. The job's notices come back to the window: wParam 0 carries a percent, 1 the end,
 * when OnAlgorithmNotify swaps work into result, blends it and restores the photo's alpha before
 * OnAlgorithmDone redraws and starts any queued re-run. The jobsStarted and jobsDone counters
 * decide whether a job is pending, and every closing path stops the job and waits before the
 * window or members go away.
 */
#include "editor/ui/FilterDlg.h"

#include "algorithms/EffectAlgorithm.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/HintWnd.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr UINT kIconEffectDialogs = 227;
constexpr UINT kIconMaskSet = 343;
constexpr UINT kBitmapViewModes = 350;
constexpr int kHandCursor = 131;
constexpr int kTextApplyToSelection = 152;
constexpr int kTextModifySelection = 153;
constexpr int kTextLayer = 238;
// Indexed by view mode: the UI text shown as the hint of each cell.
constexpr int kModeHints[CViewModeBar::kModes] = {28, 140, 155, 156, 161};
// Client widths at or below this get the smaller select and layer buttons.
constexpr int kNarrowLayoutWidth = 360;
// Pixel height taken from the bottom of the preview area for the two histogram panels in mode 4.
constexpr int kHistogramHeight = 70;

// The layer setup dialog in dialog units; IDD_LAYER_SETUP names it for CLayerSetupDlg's
// constructor.
const qlafx::DialogTemplate kLayerSetupTemplate[] = {
    {IDD_LAYER_SETUP, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, 0, 0, 186, 78,
     "Layer setup", "MS Shell Dlg", 8,
     {
         {"Static", "Mode:", 0xFFFF, 7, 9, 40, 8, WS_VISIBLE | SS_LEFT},
         {"ComboBox", "", IDC_LAYER_MODE, 50, 7, 129, 14, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
         {"Static", "Opacity:", 0xFFFF, 7, 30, 40, 8, WS_VISIBLE | SS_LEFT},
         {"msctls_trackbar32", "", IDC_LAYER_OPACITY, 50, 26, 129, 16, WS_VISIBLE | WS_TABSTOP},
         {"Button", "OK", IDOK, 75, 57, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
         {"Button", "Cancel", IDCANCEL, 129, 57, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
     }},
};
const qlafx::ResourceTable kTable{.dialogs = kLayerSetupTemplate};
// Built with kTable during static initialization, before any dialog is created.
qlafx::ResourceRegistrar kRegister(kTable);

// With no application object the default comes back unchanged, so callers need no check of their
// own.
int ProfileInt(const char* section, const char* key, int def)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(section, key, def)) : def;
}

// With no application object nothing is written.
void WriteProfile(const char* section, const char* key, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(section, key, value);
}

// The view mode every effect dialog of the process last laid out; -1 until
// the first dialog reads it from the profile.
int g_previousMode = -1;

// The image reports unsigned sizes; they are cast to LONG for SIZE.
SIZE SizeOf(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

bool SameSize(const CQLImage& a, const CQLImage& b)
{
    const SIZE sa = SizeOf(a), sb = SizeOf(b);
    return sa.cx == sb.cx && sa.cy == sb.cy;
}

HICON LoadResourceIcon(UINT id)
{
    return ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
}

}  // namespace

// ---------------------------------------------------------------------------
// CLayerSetupDlg

const char* const CLayerSetupDlg::kModeNames[kBlendModeCount] = {
    "Normal", "Multiply", "Screen", "Lighten", "Darken", "Overlap", "Hard Light", "Soft Light", "Difference"};

CLayerSetupDlg::CLayerSetupDlg(CWnd* parent) : CSkinDialog(IDD_LAYER_SETUP, parent) {}

BOOL CLayerSetupDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // Names go in kModeNames order, so the list index is the blend mode number DDX_CBIndex reads
    // and writes.
    for (const char* name : kModeNames)
        SendDlgItemMessage(IDC_LAYER_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    m_slider.SubclassDlgItem(IDC_LAYER_OPACITY, this);
    // Opacity can be 1 to 255, never 0; 255 together with mode 0 makes IsActive false.
    m_slider.SetRange(1, 255);
    m_slider.SetPos(255);
    // Writes the stored blendMode and opacity into the controls, over the 255 set just above, so a
    // reopened dialog shows the last settings.
    UpdateData(FALSE);
    return TRUE;
}

void CLayerSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_LAYER_MODE, blendMode);
    DDX_Slider(pDX, IDC_LAYER_OPACITY, opacity);
}

void CLayerSetupDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // An index outside the list, such as -1 when nothing is selected, is pulled into
    // 0..kBlendModeCount-1.
    blendMode = std::clamp(blendMode, 0, kBlendModeCount - 1);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// CViewModeBar

BEGIN_MESSAGE_MAP(CViewModeBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CViewModeBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CViewModeBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    images.Create(kBitmapViewModes, kCell, kModes, RGB(0, 255, 0));
    // A profile value out of range is clamped so mode always names one of the cells.
    mode = std::clamp(ProfileInt("Interface", "FilterViewMode", 1), 0, kModes - 1);
    return 0;
}

// Unlike a click, this leaves the profile alone.
void CViewModeBar::SetViewMode(int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    Invalidate(FALSE);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_VIEWMODE_CHANGED, static_cast<WPARAM>(mode), 0);
}

// OnPaint fills every cell itself, so the background is never erased separately.
BOOL CViewModeBar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CViewModeBar::OnPaint()
{
    CPaintDC dc(this);
    const RECT all{0, 0, kCell * kModes, kCell};
    dc.FillRect(&all, &theAppSettings.m_skinBrush);
    const RECT current{mode * kCell, 0, mode * kCell + kCell, kCell};
    dc.FillSolidRect(&current, RGB(192, 200, 220));
    CBrush frame(RGB(128, 128, 192));
    dc.FrameRect(&current, &frame);
    // Draws at most as many images as the list holds.
    for (int i = 0; i < kModes && i < images.GetImageCount(); ++i)
        images.Draw(&dc, i, POINT{i * kCell, 0}, ILD_TRANSPARENT);
    // The current mode already has its frame; a hovered other cell gets one too.
    if (hover >= 0 && hover != mode) {
        const RECT cell{hover * kCell, 0, hover * kCell + kCell, kCell};
        dc.FrameRect(&cell, &frame);
    }
}

void CViewModeBar::SetHover(int cell)
{
    if (cell == hover)
        return;
    hover = cell;
    Invalidate(FALSE);
    ::SetCursor(::LoadCursor(hover >= 0 && hover != mode ? AfxGetInstanceHandle() : nullptr,
                             hover >= 0 && hover != mode ? MAKEINTRESOURCE(kHandCursor) : IDC_ARROW));
    // Each change of hover restarts the 400 ms hint timer, so a hint appears only once the pointer
    // rests on one cell.
    SetTimer(kHintTimer, 400, nullptr);
}

void CViewModeBar::OnMouseMove(UINT, CPoint point)
{
    if (!tracking) {
        tracking = 1;
        SetTimer(kHintTimer, 400, nullptr);
    }
    // The cell is x / kCell: x = 45 gives cell 2; a point outside the strip gives -1.
    SetHover(point.x >= 0 && point.x < kCell * kModes && point.y >= 0 && point.y < kCell ? point.x / kCell : -1);
}

void CViewModeBar::OnMouseLeave()
{
    tracking = 0;
    KillTimer(kHintTimer);
    if (g_hintWnd && g_hintWnd->m_hWnd && g_hintWnd->IsWindowVisible())
        CHintWnd::HideWnd(g_hintWnd);
    SetHover(-1);
    // SetHover(-1) above starts the hint timer again; this stops it so no hint shows after the
    // pointer has left.
    KillTimer(kHintTimer);
}

BOOL CViewModeBar::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hover >= 0 && hover != mode) {
        ::SetCursor(::LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(kHandCursor)));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CViewModeBar::OnLButtonDown(UINT, CPoint)
{
    // A click on the current mode or outside the cells does nothing.
    if (hover < 0 || hover == mode)
        return;
    mode = hover;
    // Only a click stores the mode in the profile, where the next strip reads it at creation.
    WriteProfile("Interface", "FilterViewMode", mode);
    Invalidate(FALSE);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_VIEWMODE_CHANGED, static_cast<WPARAM>(mode), 0);
}

void CViewModeBar::OnTimer(UINT_PTR id)
{
    if (id != kHintTimer)
        return;
    // The timer is one-shot: it is killed before anything else.
    KillTimer(kHintTimer);
    if (!g_hintWnd || !g_hintWnd->m_hWnd)
        return;
    if (g_hintWnd->IsWindowVisible())
        CHintWnd::HideWnd(g_hintWnd);
    if (hover < 0 || hover >= kModes)
        return;
    RECT strip;
    GetWindowRect(&strip);
    // The hint sits at the lower right corner of the hovered cell in screen coordinates: hover 2
    // gives left + 60, top + 20.
    g_hintWnd->ShowAt(strip.left + hover * kCell + kCell, strip.top + kCell, theUITextTable.GetText(kModeHints[hover]),
                      GetParent());
}

// ---------------------------------------------------------------------------
// CFilterDlg

IMPLEMENT_DYNAMIC(CFilterDlg, CSkinDialog)

BEGIN_MESSAGE_MAP(CFilterDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_CREATE()
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_ZOOMVIEW_NOTIFY, OnSyncPreview)
    ON_WM_ERASEBKGND()
    ON_COMMAND(IDC_FILTER_LAYER, OnLayerSetup)
    ON_COMMAND(IDC_FILTER_SELECT, OnSelectArea)
    ON_MESSAGE(WM_VIEWMODE_CHANGED, OnViewModeChanged)
END_MESSAGE_MAP()

namespace {
// Null until SetSelectAreaRunner; OnCreate reads it, so it must be set before a dialog is created
// to enable its select button.
SelectAreaRunner g_selectAreaRunner = nullptr;
}  // namespace

void SetSelectAreaRunner(SelectAreaRunner runner)
{
    g_selectAreaRunner = runner;
}

std::unique_ptr<CQLChannel> KeepSelection(const CQLChannel* mask)
{
    // A mask with no bytes counts as no selection.
    if (!mask || mask->GetAreaByteSize() == 0)
        return nullptr;
    auto copy = std::make_unique<CQLChannel>();
    // A failed copy also gives null, so the dialog goes on without a mask.
    return copy->DuplicateFrom(mask) ? std::move(copy) : nullptr;
}

CFilterDlg::CFilterDlg(UINT templateId, CWnd* parent) : CSkinDialog(templateId, parent) {}

CFilterDlg::~CFilterDlg()
{
    // The job must end before the window goes, as its notices are sent to that window.
    StopJobAndWait();
    if (m_hWnd)
        DestroyWindow();
}

CQLImage* CFilterDlg::CurrentImage()
{
    return &thePhotoDocument.m_image;
}

int CFilterDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CSkinDialog::OnCreate(cs) == -1)
        return -1;
    // Placeholder size only; RecalcLayout places every child once layoutReady is set.
    const RECT none{0, 0, 10, 10};
    // Any control that fails to create makes creation fail with -1.
    if (!resultView.Create("", none, this, IDC_FILTER_RESULT_VIEW) || !sourceView.Create("", none, this, IDC_FILTER_SOURCE_VIEW)
        || !modeBar.Create(RECT{0, 0, CViewModeBar::kCell * CViewModeBar::kModes, CViewModeBar::kCell}, this,
                           IDC_FILTER_MODE_BAR)
        || !percentBar.Create(nullptr, "", WS_CHILD | WS_VISIBLE, none, this, IDC_FILTER_PERCENT))
        return -1;
    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    if (!selectButton.Create(theUITextTable.GetText(kTextApplyToSelection), buttonStyle, none, this, IDC_FILTER_SELECT)
        || !layerButton.Create(theUITextTable.GetText(kTextLayer), buttonStyle, none, this, IDC_FILTER_LAYER))
        return -1;
    for (CButtonST* b : {&selectButton, &layerButton}) {
        b->m_flatFocus = 1;
        b->SetSkinBackground(&theAppSettings.m_skinBrush);
        b->SetHoverCursor(kHandCursor);
    }
    selectButton.EnableWindow(g_selectAreaRunner != nullptr);
    return 0;
}

BOOL CFilterDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CQLImage* current = CurrentImage();
    // Edits replace the image with pictures of their own: the mark is the document's.
    current->SetOwnAlpha(thePhotoDocument.m_ownAlpha != FALSE);
    ownAlpha.emplace(current);
    // The source histogram is computed once; the photo does not change while the dialog runs.
    ComputeHistogram(current, sourceHistogram);
    // Until the first job ends the result is the photo itself.
    if (!result.DuplicateFrom(current))
        result.Free();
    ComputeHistogram(&result, resultHistogram);
    resultView.SetImage(&result, FALSE);
    sourceView.SetImage(current, FALSE);
    if (theAppSettings.m_layeredMode)
        resultView.EnableMergedDisplay(TRUE);
    if (HICON icon = LoadResourceIcon(kIconEffectDialogs)) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    selectButton.SetFont(GetFont());
    layerButton.SetFont(GetFont());
    // Sizes the window before maximizing, so templateRect is measured at the template's size.
    FitToMainWindow();
    if (dialogKey && ProfileInt("FilterInitMax", dialogKey, 0))
        ShowWindow(SW_MAXIMIZE);
    // Lays out and binds the views for the mode the strip read from the profile.
    SetViewMode(modeBar.GetViewMode());
    // Enter applies the effect: OK is the default and has the focus once the
    // dialog runs, whatever the derived dialog's first control (a skinned
    // check box takes Enter as a push button does).
    SetDefID(IDOK);
    if (CWnd* ok = GetDlgItem(IDOK))
        PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok->m_hWnd), TRUE);
    return TRUE;
}

// templateRect keeps the template's size: its width is the left column the derived dialog's
// controls sit in, and the preview goes to its right.
void CFilterDlg::FitToMainWindow()
{
    RECT window;
    GetWindowRect(&window);
    templateRect = RECT{0, 0, window.right - window.left, window.bottom - window.top};
    // A 300 x 200 template gives 500 x 200, then a main client of 1200 x 800 gives max(500, 1120)
    // = 1120 by max(200, 720) = 720.
    int width = templateRect.right + templateRect.bottom;  // room for a square preview
    int height = templateRect.bottom;
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->m_hWnd) {
        RECT client;
        main->GetClientRect(&client);
        width = std::max(width, static_cast<int>(client.right - client.left) - 80);
        height = std::max(height, static_cast<int>(client.bottom - client.top) - 80);
    }
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    // Set before RecalcLayout, which does nothing until then; earlier OnSize calls lay out
    // nothing.
    layoutReady = 1;
    RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CFilterDlg::RecalcLayout()
{
    if (!layoutReady)
        return;
    // w is the template width, not the client width: the column left of it keeps its controls
    // where the template put them.
    const int w = templateRect.right - templateRect.left;
    RECT c;
    GetClientRect(&c);
    const int ch = c.bottom - c.top;
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->MoveWindow(w - 90, ch - 35, 80, 25);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->MoveWindow(w - 180, ch - 35, 80, 25);

    // The preview area: right of the separator at w, below the mode strip, above the percent bar.
    // With w = 300 and a 1100 x 680 client it is {305, 30, 1090, 645}, midX 697.
    const RECT p{w + 5, 30, c.right - 10, c.bottom - 35};
    const int midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
    const int mode = modeBar.GetViewMode();
    // Cleared so only mode 4 leaves histogram panels to draw.
    sourceHistRect = resultHistRect = RECT{};
    switch (mode) {
    case 2:
        sourceView.MoveWindow(p.left, p.top, midX - p.left, p.bottom - p.top);
        resultView.MoveWindow(midX, p.top, p.right - midX, p.bottom - p.top);
        break;
    case 3:
        sourceView.MoveWindow(p.left, p.top, p.right - p.left, midY - p.top);
        resultView.MoveWindow(p.left, midY, p.right - p.left, p.bottom - midY);
        break;
    case 4: {
        const int viewBottom = p.bottom - kHistogramHeight;
        sourceView.MoveWindow(p.left, p.top, midX - p.left, viewBottom - p.top);
        resultView.MoveWindow(midX, p.top, p.right - midX, viewBottom - p.top);
        sourceHistRect = RECT{p.left, viewBottom, midX, p.bottom};
        resultHistRect = RECT{midX, viewBottom, p.right, p.bottom};
        break;
    }
    // Modes 0 and 1, and any other value, use the result view alone over the whole area.
    default:
        resultView.MoveWindow(p.left, p.top, p.right - p.left, p.bottom - p.top);
        break;
    }
    sourceView.ShowWindow(mode >= 2 && mode <= 4 ? SW_SHOW : SW_HIDE);
    // The result view fits the picture and the source view takes its zoom and scroll, so both show
    // the same part.
    resultView.ZoomToFit(FALSE);
    sourceView.CopyViewFrom(&resultView);

    modeBar.MoveWindow(w + 5, 5, CViewModeBar::kCell * CViewModeBar::kModes, CViewModeBar::kCell);
    if (c.right - c.left <= kNarrowLayoutWidth) {
        selectButton.MoveWindow(c.right - 155, 5, 118, 20);
        layerButton.MoveWindow(c.right - 37, 5, 32, 20);
    } else {
        selectButton.MoveWindow(c.right - 235, 5, 160, 20);
        layerButton.MoveWindow(c.right - 70, 5, 60, 20);
    }
    // The percent bar spans the preview column, 5 pixels in from each side.
    percentBar.MoveWindow(w + 5, c.bottom - 25, (c.right - c.left) - w - 10, 15);
}

void CFilterDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Kept to be stored per dialogKey on close; minimizing leaves the flag as it was.
    if (type == SIZE_MAXIMIZED)
        maximized = 1;
    else if (type == SIZE_RESTORED)
        maximized = 0;
    RecalcLayout();
    // Before FitToMainWindow nothing is laid out, so there is nothing to redraw.
    if (layoutReady)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Passed to the blend; (0, 0) puts the result at the photo's corner.
POINT CFilterDlg::GetResultOffset()
{
    return POINT{0, 0};
}

void CFilterDlg::OnProgress(int) {}

void CFilterDlg::RunAlgorithm() {}

BOOL CFilterDlg::RunJob(EffectAlgorithm* alg, void* argument, int tag, int low, int high)
{
    // The notify window is set for every job, as the thread serves every dialog.
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    if (!theAlgorithmThread.RunAlgorithm(alg, argument, tag, low, high))
        return FALSE;
    // Counted only when the job was queued, so a refused job never leaves JobPending true.
    ++jobsStarted;
    return TRUE;
}

void CFilterDlg::UpdatePreview()
{
    // Controls are read into members first, as RunAlgorithm takes its values from them.
    UpdateData(TRUE);
    if (closing)
        return;
    // A job counts until its notice is handled: its picture is swapped in
    // then, so no second job may write the work image before.
    if (JobPending() || theAlgorithmThread.IsBusy()) {
        // Many changes during one job give one re-run, started by OnAlgorithmDone with the values
        // of the last change.
        rerunPending = 1;
        theAlgorithmThread.StopAlgorithm();
        return;
    }
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    RunAlgorithm();
}

LRESULT CFilterDlg::OnAlgorithmNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        const int percent = static_cast<int>(lParam);
        // 100 clears the bar rather than leaving it full.
        percentBar.SetStateAndRedraw(percent == 100 ? 0 : percent);
        OnProgress(percent);
        return 0;
    }
    // Ends with no pending job are dropped, such as one arriving after StopJobAndWait has set
    // jobsDone to jobsStarted.
    if (wParam != 1 || !JobPending())
        return 0;
    ++jobsDone;
    lastResult = theAlgorithmThread.GetResult();
    // A job that ends without reporting 100 (failed, cancelled) must not
    // leave its last percent standing.
    percentBar.SetStateAndRedraw(0);
    // Only a result of 0 is taken; a failed or stopped job leaves the last good result shown.
    if (lastResult == 0) {
        const bool sizeChanged = !SameSize(result, work);
        // After the swap work holds the previous result, which the next job writes over.
        std::swap(result, work);
        if (sizeChanged) {
            // The views are bound again only when the size changed, as they still point at result.
            resultView.SetImage(&result, FALSE);
            sourceView.CopyViewFrom(&resultView);
        }
        if (!SameSize(result, *CurrentImage()))
            layerButton.EnableWindow(FALSE);
        if (selectionMask || layerSetup.IsActive())
            BlendResult();
        if (ownAlpha)
            ownAlpha->Restore(&result);
    }
    // Called on failure too, so a queued re-run still starts.
    OnAlgorithmDone(static_cast<int>(lParam), lastResult);
    return 0;
}

void CFilterDlg::OnAlgorithmDone(int, int)
{
    // The re-run starts before the histogram and redraw, so the next job runs meanwhile.
    if (rerunPending && !closing) {
        rerunPending = 0;
        UpdatePreview();
    }
    // Computed even after a failure, from the result still held.
    ComputeHistogram(&result, resultHistogram);
    if (theAppSettings.m_layeredMode)
        resultView.EnableMergedDisplay(TRUE);
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CFilterDlg::WaitUntilIdle()
{
    // A notice that ends a job may start the queued re-run: wait for it too.
    while (JobPending() && m_hWnd)
        ::WaitMessage();
}

int CFilterDlg::WaitForFinalResult()
{
    waitingForResult = true;
    CWnd* ok = GetDlgItem(IDOK);
    if (ok)
        ok->EnableWindow(FALSE);
    // Read before the wait, which runs and clears the queued re-run.
    const bool rerunQueued = rerunPending != 0;
    WaitUntilIdle();
    // The queued re-run already was the one more run with the last values.
    if (lastResult != 0 && !rerunQueued) {
        UpdatePreview();
        WaitUntilIdle();
    }
    if (ok && m_hWnd)
        ok->EnableWindow(TRUE);
    waitingForResult = false;
    if (lastResult == 0)
        return 0;
    // 0 is success; kNoResult, no job ended at all, becomes E_FAIL; any other code is returned as
    // the job gave it.
    return lastResult == kNoResult ? static_cast<int>(E_FAIL) : lastResult;
}

void CFilterDlg::StopJobAndWait()
{
    // Set first so neither UpdatePreview nor OnAlgorithmDone starts a job from here on.
    closing = true;
    rerunPending = 0;
    if (!JobPending() && !theAlgorithmThread.IsBusy())
        return;
    theAlgorithmThread.StopAlgorithm();
    // The notice may never come once the window is gone: watch the thread.
    while (theAlgorithmThread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Marks every started job as handled, so a late end notice finds nothing pending and is
    // dropped.
    jobsDone = jobsStarted;
}

void CFilterDlg::BlendResult()
{
    CQLImage* source = CurrentImage();
    if (!SameSize(result, *source))
        layerButton.EnableWindow(FALSE);
    // The layer setup's mode and opacity, active only when one differs from Normal at 255.
    const LayerBlend layer{layerSetup.blendMode, layerSetup.opacity, layerSetup.IsActive() != FALSE};
    ::BlendResult(*source, &result, layer, selectionMask.get(), GetResultOffset());
}

void CFilterDlg::ComputeHistogram(CQLImage* image, HistogramTable table)
{
    ::ComputeHistogram(image, table);
}

void CFilterDlg::SetSelectionMask(const CQLChannel* mask)
{
    // The runner's mask is copied, so the dialog never keeps the runner's pointer.
    selectionMask = KeepSelection(mask);
    UpdatePreview();
    // The label says "modify" once a mask is kept, "apply" when none is.
    selectButton.SetWindowText(theUITextTable.GetText(selectionMask ? kTextModifySelection : kTextApplyToSelection));
    // OnEraseBkgnd draws the mask icon, so the background must be painted again.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CFilterDlg::OnSelectArea()
{
    const CQLChannel* mask = nullptr;
    // IDOK with an empty mask clears the selection, as KeepSelection returns none.
    if (g_selectAreaRunner && g_selectAreaRunner(this, &mask) == IDOK)
        SetSelectionMask(mask);
}

void CFilterDlg::OnLayerSetup()
{
    // Set on each opening so the modal dialog is owned by this one; its mode and opacity carry
    // over between openings.
    layerSetup.m_pParentWnd = this;
    if (layerSetup.DoModal() == IDOK)
        UpdatePreview();
}

LRESULT CFilterDlg::OnViewModeChanged(WPARAM wParam, LPARAM)
{
    SetViewMode(static_cast<int>(wParam));
    return 0;
}

void CFilterDlg::SetViewMode(int mode)
{
    // Read once per process; later dialogs start from the mode the last one showed.
    if (g_previousMode < 0)
        g_previousMode = ProfileInt("Interface", "FilterViewMode", 1);
    // Modes 0 and 1 show the photo or the result in the one view at the
    // same zoom and scroll.
    auto show = [this](CQLImage* image) {
        // The zoom and scroll are kept around the image change.
        resultView.SaveZoomState();
        resultView.SetImage(image, FALSE);
        resultView.RestoreZoomState();
    };
    if (mode == 0 || mode == 1) {
        show(mode == 0 ? CurrentImage() : &result);
        // Between 0 and 1 the layout is the same, so only the image in the view changes and no
        // relayout follows.
        if (g_previousMode == 1 - mode) {
            g_previousMode = mode;
            return;
        }
    } else if (mode == 2 || mode == 3) {
        // The result view may still show the photo from mode 0, so it gets result back.
        show(&result);
    }
    RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    g_previousMode = mode;
}

LRESULT CFilterDlg::OnSyncPreview(WPARAM wParam, LPARAM lParam)
{
    // Ignored before layout and for any notice other than a zoom change.
    if (!layoutReady || wParam != kZoomNoticeChanged || !lParam)
        return 0;
    const auto* notice = reinterpret_cast<const ZoomViewNotice*>(lParam);
    // Whichever view moved is copied into the other, so both show the same part.
    if (notice->view == &resultView)
        sourceView.CopyViewFrom(&resultView);
    else if (notice->view == &sourceView)
        resultView.CopyViewFrom(&sourceView);
    return 0;
}

BOOL CFilterDlg::OnEraseBkgnd(CDC* dc)
{
    CSkinDialog::OnEraseBkgnd(dc);
    const int w = templateRect.right - templateRect.left;
    RECT c;
    GetClientRect(&c);
    // A sunken separator at x = w, a grey then a white column, from 10 below the top to 40 above
    // the bottom.
    const int top = templateRect.top + 10;
    const int length = (c.bottom - c.top) - 50;
    if (layoutReady && length > 0) {
        dc->FillSolidRect(w, top, 1, length, RGB(128, 128, 128));
        dc->FillSolidRect(w + 1, top, 1, length, RGB(255, 255, 255));
    }
    if (selectionMask && selectButton.m_hWnd) {
        RECT b;
        selectButton.GetWindowRect(&b);
        ScreenToClient(&b);
        if (HICON icon = LoadResourceIcon(kIconMaskSet))
            ::DrawIconEx(dc->GetSafeHdc(), b.left - 18, b.top + 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
    }
    if (modeBar.GetViewMode() == 4)
        DrawHistograms(dc);
    return TRUE;
}

void CFilterDlg::DrawHistograms(CDC* dc)
{
    // The greatest count over every source channel scales both panels, so result bars compare with
    // the source; a taller result bar is cut at the panel top.
    uint32_t scale = 1;  // an empty table must not divide by zero
    for (const auto& bin : sourceHistogram)
        for (uint32_t count : bin)
            scale = std::max(scale, count);
    const std::pair<RECT, const HistogramTable*> panels[] = {{sourceHistRect, &sourceHistogram},
                                                             {resultHistRect, &resultHistogram}};
    std::vector<BYTE> pixels;
    for (const auto& [outer, table] : panels) {
        RECT r = outer;
        InflateRect(&r, -1, -1);
        if (r.right - r.left <= 2 || r.bottom - r.top <= 2)
            continue;
        dc->FillSolidRect(&r, RGB(64, 64, 64));
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(&r, &black);
        InflateRect(&r, -1, -1);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const HistogramTable& t = *table;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        for (int x = 0; x < w; ++x) {
            // The column's place in 1/256 of a bin: w = 512, x = 3 gives 384, bin 1 at 128, the
            // mean of bins 1 and 2.
            const int64_t p = static_cast<int64_t>(x) * 256 * 256 / w;  // in 1/256 of a bin
            const int bin = static_cast<int>(p >> 8), frac = static_cast<int>(p & 255);
            int bars[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int64_t count = bin < 255
                    ? (static_cast<int64_t>(t[bin][ch]) * (256 - frac) + static_cast<int64_t>(t[bin + 1][ch]) * frac) / 256
                    : t[255][ch];
                bars[ch] = static_cast<int>(count * h / scale);
            }
            for (int i = 0; i < h; ++i) {
                // Rows fill from the bottom, as the bitmap below is top-down with its negative
                // height.
                BYTE* px = &pixels[(static_cast<size_t>(h - 1 - i) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                // Bytes are blue, green, red: each channel lights its own color where its bar
                // reaches, and white where all three do.
                px[2] = bars[kHistR] > i ? 255 : 64;
                px[1] = bars[kHistG] > i ? 255 : 64;
                px[0] = bars[kHistB] > i ? 255 : 64;
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        ::StretchDIBits(dc->GetSafeHdc(), r.left, r.top, w, h, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);

        std::vector<POINT> line;
        // The luminance line takes the mean of each pair of bins, 128 points at most.
        for (int i = 0; i < 256; i += 2) {
            const int x = w * i / 256;
            // Points that would not move right of the last one are skipped, as on panels under 128
            // pixels wide.
            if (!line.empty() && x <= line.back().x - r.left)
                continue;
            const int64_t lum = (static_cast<int64_t>(t[i][kHistLuminance]) + t[i + 1][kHistLuminance]) / 2;
            const int y = std::max<int64_t>(0, h - h * lum / scale);
            line.push_back(POINT{r.left + x, r.top + y});
        }
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* oldPen = dc->SelectObject(&pen);
        // An XOR pen keeps the line visible over any color of the bars.
        const int oldRop = dc->SetROP2(R2_XORPEN);
        dc->Polyline(line.data(), static_cast<int>(line.size()));
        dc->SetROP2(oldRop);
        dc->SelectObject(oldPen);
    }
}

void CFilterDlg::OnOK()
{
    // The job must end before the base closes the dialog, and its alpha scratch is undone next.
    StopJobAndWait();
    KeepOwnAlpha();
    if (dialogKey)
        WriteProfile("FilterInitMax", dialogKey, maximized);
    CSkinDialog::OnOK();
}

void CFilterDlg::OnCancel()
{
    StopJobAndWait();
    KeepOwnAlpha();
    if (dialogKey)
        WriteProfile("FilterInitMax", dialogKey, maximized);
    CSkinDialog::OnCancel();
}

// Called on OK and Cancel alike, so the photo keeps the transparency it had when the dialog
// opened.
void CFilterDlg::KeepOwnAlpha()
{
    // A job stopped before its end may have left scratch in the photo's alpha.
    if (ownAlpha)
        ownAlpha->Restore(CurrentImage());
}

void CFilterDlg::OnClose()
{
    // Default dialog handling turns WM_CLOSE into a Cancel command, so closing goes through
    // OnCancel.
    Default();
}

void CFilterDlg::OnDestroy()
{
    // For a window destroyed without OK or Cancel, the job is stopped here.
    StopJobAndWait();
    CSkinDialog::OnDestroy();
}
