/*
 * Runs a property sheet that lays one object over a copy of the document's photo in a zoomable
 * preview, and merges the two on the shared algorithm thread whenever the selection, layer
 * settings or effects change. Requests enter through StartRender and RenderText. While a merge or
 * text drawing runs, newer requests only set m_rerun or m_textWanted. OnAlgorithmNotify receives
 * the thread's completion message, swaps in or places the result, and calls ContinueAfterJob to
 * start whatever is waiting. StopAndWait sets m_closing so no new job starts, and after OK,
 * DoModal moves resultImage into the document as one history step.
 */
#include "editor/retouch/OverlaySheet.h"

#include "editor/retouch/OverlayLayout.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/SkinDialog.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Fixed size of OK and Cancel; Layout places both buttons by these numbers.
constexpr int kButtonWidth = 100, kButtonHeight = 25;
// Job tags on the algorithm thread.
constexpr int kBlendTag = 0, kTextTag = 1;

// An image counts as present only when its pixel area has bytes, so an empty image reads as no
// object or no result.
bool HasPixels(const CQLImage& image)
{
    return image.GetAreaByteSize() != 0;
}

}  // namespace

// ---- COverlayPreview ----

IMPLEMENT_DYNAMIC(COverlayPreview, COverlayView)

BEGIN_MESSAGE_MAP(COverlayPreview, COverlayView)
    ON_WM_LBUTTONUP()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

void COverlayPreview::OnLButtonUp(UINT flags, CPoint point)
{
    // The base class finishes the drag first, so the selection compared below is the final one.
    ZoomView::OnLButtonUp(flags, point);
    NotifyIfMoved();
}

void COverlayPreview::OnKeyUp(UINT, UINT, UINT)
{
    // Every key release checks, so arrow-key nudges of the selection are reported like mouse
    // drags.
    NotifyIfMoved();
}

// Reports only real changes: a click or key that left the rectangle as it was sends no notice and
// starts no render. m_lastSelection starts all zero, so the first non-empty selection differs from
// it and is reported.
void COverlayPreview::NotifyIfMoved()
{
    RECT now{};
    GetSelection(&now);
    if (EqualRect(&now, &m_lastSelection))
        return;
    m_lastSelection = now;
    // COverlaySheet::OnPreviewNotify answers this notice with StartRender.
    Notify(kZoomNoticeOverlayChanged, nullptr);
}

// ---- COverlaySheet ----

IMPLEMENT_DYNAMIC(COverlaySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(COverlaySheet, CPropertySheet)
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
    ON_MESSAGE(WM_ZOOMVIEW_NOTIFY, OnPreviewNotify)
END_MESSAGE_MAP()

COverlaySheet::COverlaySheet(int captionTextId, CWnd* parent, UINT selectPage)
    : CPropertySheet(theUITextTable.GetText(captionTextId), parent, selectPage)
{
    // Without an Apply button, the merge reaches the document only through DoModal after OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    EnableStackedTabs(TRUE);
    // Every effect change asks for a new merge; StartRender itself ignores calls made before
    // OnInitDialog or while the sheet is closing.
    effectPage.onChanged = [this] { StartRender(); };
    // The navigation page works on the same preview that Layout sizes.
    navigationPage.view = &preview;
}

COverlaySheet::~COverlaySheet()
{
    // The thread may still point into this object's images and job, so it must be idle before any
    // member is destroyed.
    StopAndWait();
    // The preview goes before the page whose navigator follows it.
    navigationPage.navigator.SetView(nullptr);
    // The window goes while the pages and preview members still exist.
    if (m_hWnd)
        DestroyWindow();
    // The sheet deletes the button wrappers that SkinPushButtons collected.
    for (CWnd* button : m_skinnedButtons)
        delete button;
}

// The caller adds its own first page before these three.
void COverlaySheet::AddFixedPages()
{
    AddPage(&layerPage);
    AddPage(&effectPage);
    AddPage(&navigationPage);
}

int COverlaySheet::DoModal()
{
    // Cleared so that a sheet shown a second time can render again after StopAndWait set it.
    m_closing = FALSE;
    const int result = CPropertySheet::DoModal();
    // A job left over when the dialog closed is stopped before resultImage is read.
    StopAndWait();
    // Stays false until the next OnInitDialog, so calls between shows place and render nothing.
    m_initialised = FALSE;
    // Cancel, no object or no merged photo leaves the document untouched, and result is still
    // returned.
    if (result != IDOK || !HasPixels(objectImage) || !HasPixels(resultImage))
        return result;
    // The document takes the merged pixels, and resultImage is left moved-from.
    thePhotoDocument.m_image = std::move(resultImage);
    // The blend made the alpha of what the object covers.
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(undoTextId),
                                    thePhotoDocument.m_ownAlpha ? kAlphaMade : false);
    thePhotoDocument.m_history.SetRefreshFlag();
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

BOOL COverlaySheet::OnInitDialog()
{
    // The preview works on a copy; the document's own image stays the blend's source until OK.
    if (!resultImage.DuplicateFrom(&thePhotoDocument.m_image)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // The preview comes first: the first page places its object while it
    // is being made.
    const RECT small{0, 0, 100, 100};
    // Both controls start at 100 by 100; Layout gives them their real size once the sheet is
    // sized.
    if (!preview.Create("", small, this, IDC_OVERLAY_PREVIEW) ||
        !progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, small, this, IDC_OVERLAY_PROGRESS)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    progress.SetRange(0, 100);
    preview.SetSmoothScaling(TRUE);
    preview.SetImage(&resultImage, FALSE);
    // Must be set before the base OnInitDialog, because the pages' own setup may call PlaceObject
    // or StartRender, and both return early while this is false.
    m_initialised = TRUE;

    const BOOL result = CPropertySheet::OnInitDialog();
    // Holds the client size the pages produced before the sheet grows; Layout and FitToWorkArea
    // treat its right edge as the end of the page column.
    GetClientRect(&m_pageRect);
    if (CWnd* tab = GetTabControl())
        tabControl.SubclassWindow(tab->m_hWnd);
    SkinPushButtons();
    // Fits now and arms OnMove to fit once more if the window frame added later pushes the sheet
    // off the work area.
    m_fitPending = TRUE;
    FitToWorkArea();
    Layout();
    preview.ZoomToFit(FALSE);
    // An object set before DoModal is placed as soon as the preview has its size.
    if (HasPixels(objectImage))  // a pasted picture
        PlaceObject(FALSE, nullptr);
    return result;
}

void COverlaySheet::FitToWorkArea()
{
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Width is the maximised width less 8, capped by the work area, but never less than the page
    // column plus 200 for the preview. With pages 400 wide, a 1920 work area and a maximised width
    // of 1936, the result is max(min(1928, 1920), 600) = 1920.
    const int w = std::max(std::min(::GetSystemMetrics(SM_CXMAXIMIZED) - 8, static_cast<int>(work.right - work.left)),
                           static_cast<int>(m_pageRect.right) + 200);
    const int h = std::max(std::min(::GetSystemMetrics(SM_CYMAXIMIZED) - 8, static_cast<int>(work.bottom - work.top)),
                           static_cast<int>(m_pageRect.bottom) + 60);
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
}

void COverlaySheet::OnMove(int x, int y)
{
    CPropertySheet::OnMove(x, y);
    // A window manager frames the sheet only once it shows, and the frame
    // may push OK and Cancel off the screen: fit once more when it is known.
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // Framed when the window is larger than its client area in either direction.
    const bool framed = window.bottom - window.top > client.bottom || window.right - window.left > client.right;
    // Only the first framed move after OnInitDialog refits.
    if (!m_fitPending || !framed)
        return;
    m_fitPending = FALSE;
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT inside{};
    // The intersection equals the window only when the whole window lies inside the work area; any
    // other case refits.
    if (!::IntersectRect(&inside, &window, &work) || !::EqualRect(&inside, &window))
        FitToWorkArea();
}

void COverlaySheet::SkinPushButtons()
{
    // The check prevents subclassing a button twice when this runs again.
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id)))
            if (!skin::IsSkinnedOrOwned(m_skinnedButtons, button->m_hWnd))
                skin::SubclassPushButton(m_skinnedButtons, button->m_hWnd);
}

void COverlaySheet::Layout()
{
    // Before OnInitDialog creates the preview there is nothing to place.
    if (!m_initialised || !preview.m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // Fallback tab area taken from the page rectangle, used when no tab control exists.
    RECT tab{10, 10, m_pageRect.right - 10, m_pageRect.bottom - 45};
    if (CWnd* t = GetTabControl()) {
        t->GetWindowRect(&tab);
        ScreenToClient(&tab);
    }
    // OK sits 310 and Cancel 200 left of the page column's right edge, with Cancel at least one
    // button plus 10 to the right of OK. With m_pageRect.right = 300, okX = max(10, -10) = 10 and
    // cancelX = max(120, 100) = 120.
    const int okX = std::max(10, static_cast<int>(m_pageRect.right) - 310);
    const int cancelX = std::max(okX + kButtonWidth + 10, static_cast<int>(m_pageRect.right) - 200);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->MoveWindow(okX, h - 35, kButtonWidth, kButtonHeight);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->MoveWindow(cancelX, h - 35, kButtonWidth, kButtonHeight);
    // A 10-pixel-high progress bar runs under the tab, as wide as the tab.
    progress.MoveWindow(tab.left, tab.bottom + 8, tab.right - tab.left, 10);
    // The pages keep the width the layer gave them; the preview starts
    // beside them.
    const int left = std::max(static_cast<int>(m_pageRect.right) - 85, static_cast<int>(tab.right) + 10);
    // With m_pageRect.right = 600 and the tab ending at 560, left = max(515, 570) = 570. Sizes are
    // clamped to zero when the client area is too small.
    preview.MoveWindow(left, 5, std::max(0, w - 10 - left), std::max(0, h - 10 - 5));
}

void COverlaySheet::OnSize(UINT type, int cx, int cy)
{
    CPropertySheet::OnSize(type, cx, cy);
    Layout();
}

BOOL COverlaySheet::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    // Grey fill, a one-pixel raised edge, then the skin brush inside it; returning TRUE stops the
    // default erase from painting over it.
    dc->FillSolidRect(&client, RGB(192, 192, 192));
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    dc->Draw3dRect(&inner, RGB(240, 240, 240), RGB(140, 140, 140));
    InflateRect(&inner, -1, -1);
    dc->FillRect(&inner, &theAppSettings.m_skinBrush);
    return TRUE;
}

HBRUSH COverlaySheet::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Only static controls take the skin's text colour and brush.
    if (ctlColor != CTLCOLOR_STATIC)
        return CPropertySheet::OnCtlColor(dc, wnd, ctlColor);
    dc->SetTextColor(RGB(100, 100, 128));
    return skin::SkinBrushFor(dc);
}

OverlayEffects COverlaySheet::CurrentEffects() const
{
    // Unsigned page values become int32; each colour is copied as 4 bytes. The emboss direction is
    // carried across but not written back by SetEffects.
    const CEffecPage& p = effectPage;
    OverlayEffects e;
    e.shadowOn = p.shadowOn;
    e.shadowX = p.shadowX;
    e.shadowY = p.shadowY;
    e.shadowBlur = static_cast<int32_t>(p.shadowBlur);
    std::memcpy(e.shadowColour, p.shadowColour, 4);
    e.embossOn = p.embossOn;
    e.embossDepth = static_cast<int32_t>(p.embossDepth);
    e.embossBlur = static_cast<int32_t>(p.embossBlur);
    e.embossOpacity = static_cast<int32_t>(p.embossOpacity);
    e.embossDirection = p.embossDirection;
    e.emissionOn = p.emissionOn;
    e.emissionDepth = static_cast<int32_t>(p.emissionDepth);
    e.emissionBlur = static_cast<int32_t>(p.emissionBlur);
    std::memcpy(e.emissionColour, p.emissionColour, 4);
    return e;
}

void COverlaySheet::SetEffects(const OverlayEffects& e)
{
    CEffecPage& p = effectPage;
    const auto setMembers = [&] {
        p.shadowOn = e.shadowOn;
        p.shadowX = e.shadowX;
        p.shadowY = e.shadowY;
        p.shadowBlur = static_cast<uint32_t>(e.shadowBlur);
        std::memcpy(p.shadowColour, e.shadowColour, 4);
        p.embossOn = e.embossOn;
        p.embossDepth = static_cast<uint32_t>(e.embossDepth);
        p.embossBlur = static_cast<uint32_t>(e.embossBlur);
        p.embossOpacity = static_cast<uint32_t>(e.embossOpacity);
        p.emissionOn = e.emissionOn;
        p.emissionDepth = static_cast<uint32_t>(e.emissionDepth);
        p.emissionBlur = static_cast<uint32_t>(e.emissionBlur);
        std::memcpy(p.emissionColour, e.emissionColour, 4);
    };
    // Writing the members first lets a page that has no window yet show them when it is created.
    setMembers();
    if (!p.m_hWnd)
        return;  // the page shows the members when it is made
    // Each written edit makes the page read all of them: write every one
    // from the new values, then set the members once more.
    const struct {
        UINT id;
        int value;
    } edits[] = {{IDC_SHADOW_X, e.shadowX},           {IDC_SHADOW_Y, e.shadowY},
                 {IDC_SHADOW_BLUR, e.shadowBlur},     {IDC_EMBOSS_DEPTH, e.embossDepth},
                 {IDC_EMBOSS_BLUR, e.embossBlur},     {IDC_EFFECTS_OPACITY, e.embossOpacity},
                 {IDC_EMISSION_DEPTH, e.emissionDepth}, {IDC_EMISSION_BLUR, e.emissionBlur}};
    // Signed writes, so negative shadow offsets keep their sign in the edits.
    for (const auto& edit : edits)
        p.SetDlgItemInt(static_cast<int>(edit.id), static_cast<UINT>(edit.value), TRUE);
    p.CheckDlgButton(IDC_SHADOW_ON, e.shadowOn ? BST_CHECKED : BST_UNCHECKED);
    p.CheckDlgButton(IDC_EMBOSS_ON, e.embossOn ? BST_CHECKED : BST_UNCHECKED);
    p.CheckDlgButton(IDC_EMISSION_ON, e.emissionOn ? BST_CHECKED : BST_UNCHECKED);
    // Members read back from edits that were written one at a time are replaced by the intended
    // values.
    setMembers();
    p.EnableGroups();
    p.Invalidate();
}

OverlayBlendParams COverlaySheet::CurrentJob() const
{
    RECT selection{};
    // The job is built from the preview's selection together with layer mode, opacity, object kind
    // and effects; StartRender compares it byte for byte with the last job.
    preview.GetSelection(&selection);
    return MakeOverlayJob(selection, layerPage.mode, layerPage.opacity, objectKind, CurrentEffects());
}

void COverlaySheet::PlaceObject(BOOL showNavigator, const RECT* rect)
{
    // Needs the preview created and a non-empty object.
    if (!m_initialised || !HasPixels(objectImage))
        return;
    UINT ow = 0, oh = 0, pw = 0, ph = 0;
    objectImage.GetSize(&ow, &oh);
    resultImage.GetSize(&pw, &ph);
    RECT place{};
    if (rect)
        place = *rect;
    // A given rectangle is kept if ShiftRectIntoPhoto can move it inside the photo; otherwise, or
    // without one, FitObjectRect sizes the object from its own and the photo's dimensions.
    if (!rect || !ShiftRectIntoPhoto(&place, static_cast<int>(pw), static_cast<int>(ph)))
        place = FitObjectRect(static_cast<int>(ow), static_cast<int>(oh), static_cast<int>(pw), static_cast<int>(ph));
    preview.SetSelection(place.left, place.top, place.right, place.bottom, TRUE);
    // Resizing keeps the object's width to height ratio.
    preview.SetAspectLock(TRUE, static_cast<float>(ow) / static_cast<float>(oh));
    ++m_objectVersion;  // the next render may not be skipped
    StartRender();
    preview.RepaintNow();
    if (showNavigator)
        SetActivePage(&navigationPage);
}

void COverlaySheet::EnableCloseButtons(BOOL enable)
{
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(enable);
}

void COverlaySheet::StartRender()
{
    if (!m_initialised || m_closing || !m_hWnd || !HasPixels(objectImage))
        return;
    // OK and Cancel stay disabled until ContinueAfterJob finds nothing waiting, so OK cannot take
    // a merge that is out of date.
    EnableCloseButtons(FALSE);
    if (m_textRendering) {
        m_rerun = TRUE;  // after the drawing is placed
        return;
    }
    if (m_rendering) {
        // The run under way is out of date: stop it and run once more after.
        m_rerun = TRUE;
        theAlgorithmThread.StopAlgorithm();
        return;
    }
    const OverlayBlendParams job = CurrentJob();
    // An empty selection, or the same job for the same object version, needs no merge; the buttons
    // come back at once.
    if (job.width <= 0 || job.height <= 0 ||
        (m_renderedVersion == m_objectVersion && std::memcmp(&job, &m_job, sizeof job) == 0)) {
        EnableCloseButtons(TRUE);
        return;
    }
    // Recorded before the run starts, so a request during the run compares against the job under
    // way.
    m_job = job;
    m_renderedVersion = m_objectVersion;
    // The thread reads its own copy: the page may render a new object meanwhile.
    m_blend.ClearImages();
    m_jobObject.DuplicateFrom(&objectImage);
    // The source is always the document's photo, never resultImage, so one merge's effects never
    // stack on the last; the thread writes into m_work.
    m_blend.SetImages(&thePhotoDocument.m_image, &m_work);
    m_blend.AddImage(&m_jobObject);
    m_blend.SetCoverAlpha(thePhotoDocument.m_ownAlpha != FALSE);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    // If the run cannot start, the version is forgotten so that the same job is not skipped next
    // time.
    if (!theAlgorithmThread.RunAlgorithm(&m_blend, &m_job, kBlendTag, 0, 100)) {
        m_renderedVersion = -1;
        EnableCloseButtons(TRUE);
        return;
    }
    m_rendering = TRUE;
    ++m_rendersStarted;
}

void COverlaySheet::RenderText(const TextStyle& style, const std::string& text, BOOL showNavigator)
{
    // The last values are always kept, so several requests during one drawing collapse into one
    // drawing with the newest text.
    m_wantedStyle = style;
    m_wantedText = text;
    m_textWanted = TRUE;
    // A navigator request sticks until a drawing is placed.
    m_textShowNavigator = m_textShowNavigator || showNavigator;
    if (!m_initialised || m_closing || !m_hWnd)
        return;
    EnableCloseButtons(FALSE);
    if (m_textRendering)
        return;  // drawn again with these values when the drawing ends
    if (m_rendering) {
        // The stopped merge's completion reaches ContinueAfterJob, which sees m_textWanted and
        // starts the drawing.
        theAlgorithmThread.StopAlgorithm();  // its merge is out of date
        return;
    }
    StartTextJob();
}

// Runs on the algorithm thread; it returns 0 on success and E_FAIL as an int otherwise, which
// OnAlgorithmNotify reads through GetResult.
int COverlaySheet::RenderTextJob(void* param, FilterHost*)
{
    auto* job = static_cast<TextJob*>(param);
    return RenderTextObject(job->style, job->text, &job->object, &job->kind, &job->canvases) ? 0
                                                                                              : static_cast<int>(E_FAIL);
}

void COverlaySheet::StartTextJob()
{
    // Cleared before the values are copied, so a request that arrives during this drawing sets it
    // again and is drawn next.
    m_textWanted = FALSE;
    m_textJob.style = m_wantedStyle;
    m_textJob.text = m_wantedText;
    m_textHost.SetParam(&m_textJob);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    auto function = &COverlaySheet::RenderTextJob;
    // The static function travels as the run's parameter pointer, and m_textHost carries the
    // TextJob.
    if (!theAlgorithmThread.RunAlgorithm(&m_textHost, reinterpret_cast<void*>(function), kTextTag, 0, 100)) {
        EnableCloseButtons(TRUE);
        return;
    }
    m_textRendering = TRUE;
}

void COverlaySheet::PlaceText(CQLImage&& object, int kind, BOOL showNavigator)
{
    UINT oldW = 0, oldH = 0, newW = 0, newH = 0;
    objectImage.GetSize(&oldW, &oldH);
    object.GetSize(&newW, &newH);
    RECT placed{};
    preview.GetSelection(&placed);
    objectImage = std::move(object);
    objectKind = kind;
    preview.m_objectIsText = TRUE;
    // With no earlier object or no selection, the new object is fitted fresh.
    if (oldW == 0 || oldH == 0 || IsRectEmpty(&placed)) {
        PlaceObject(showNavigator, nullptr);
        return;
    }
    // The old rectangle scaled by new size / old size on each axis.
    const long long w = static_cast<long long>(placed.right - placed.left) * newW / oldW;
    const long long h = static_cast<long long>(placed.bottom - placed.top) * newH / oldH;
    const RECT kept{placed.left, placed.top, static_cast<LONG>(placed.left + std::max(1LL, w)),
                    static_cast<LONG>(placed.top + std::max(1LL, h))};
    PlaceObject(showNavigator, &kept);
}

void COverlaySheet::ContinueAfterJob()
{
    if (m_closing)
        return;
    // A waiting text drawing goes first; its placement starts a new merge, which covers any
    // re-run.
    if (m_textWanted) {
        StartTextJob();
        return;
    }
    if (m_rerun) {
        m_rerun = FALSE;
        StartRender();
        return;
    }
    EnableCloseButtons(TRUE);
}

LRESULT COverlaySheet::OnAlgorithmNotify(WPARAM wParam, LPARAM lParam)
{
    // wParam 0 carries a progress percent; 1 means finished, with the job's tag in lParam.
    if (wParam == 0) {
        const int percent = static_cast<int>(lParam);
        // At 100 or more the bar resets to empty.
        progress.SetPos(percent >= 100 ? 0 : percent);
        return 0;
    }
    if (wParam != 1)
        return 0;
    const bool succeeded = theAlgorithmThread.GetResult() == 0;
    if (lParam == kTextTag) {
        // A completion after StopAndWait cleared the flag is ignored.
        if (!m_textRendering)
            return 0;
        m_textRendering = FALSE;
        // A newer text waits: this drawing is out of date.
        if (succeeded && !m_textWanted && !m_closing) {
            const BOOL show = m_textShowNavigator;
            m_textShowNavigator = FALSE;
            m_rerun = FALSE;  // placing merges anew
            PlaceText(std::move(m_textJob.object), m_textJob.kind, show);
        }
        // While a merge still runs, its own completion continues the chain.
        if (!m_rendering)
            ContinueAfterJob();
        return 0;
    }
    // A stale blend completion, which finds m_rendering already cleared, is ignored.
    if (!m_rendering)
        return 0;
    m_rendering = FALSE;
    progress.SetPos(0);
    if (succeeded) {
        // Swapping leaves the old buffer in m_work for the next run to overwrite.
        std::swap(resultImage, m_work);
        preview.RepaintNow();
    } else {
        m_renderedVersion = -1;  // not shown: the same job must run again
    }
    ContinueAfterJob();
    return 0;
}

LRESULT COverlaySheet::OnPreviewNotify(WPARAM wParam, LPARAM)
{
    // kZoomNoticeConfirm presses OK only when no work is pending, the same rule OnOK keeps.
    if (wParam == kZoomNoticeOverlayChanged)
        StartRender();
    else if (wParam == kZoomNoticeConfirm && !IsRendering() && !m_rerun && !m_textWanted)
        PressButton(PSBTN_OK);
    return 0;
}

void COverlaySheet::OnOK()
{
    // The merged photo must be the one the pages show.
    if (IsRendering() || m_rerun || m_textWanted)
        return;
    CPropertySheet::OnOK();
}

void COverlaySheet::OnCancel()
{
    // The thread must be idle before the base class ends the dialog.
    StopAndWait();
    CPropertySheet::OnCancel();
}

void COverlaySheet::StopAndWait()
{
    // Stays TRUE so that late completions and requests start nothing; DoModal clears it for the
    // next show.
    m_closing = TRUE;
    m_rerun = FALSE;
    m_textWanted = FALSE;
    if (!IsRendering())
        return;
    theAlgorithmThread.StopAlgorithm();
    // Polls every 5 ms on the UI thread until the stopped job returns.
    while (theAlgorithmThread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Cleared by hand, so the completion message that may still arrive finds both flags false and
    // is ignored.
    m_rendering = FALSE;
    m_textRendering = FALSE;
}
