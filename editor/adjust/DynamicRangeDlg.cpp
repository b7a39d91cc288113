/*
 * Runs the dynamic range effect as a background job from a tone-slider dialog, and fills the
 * result preview row by row while the job is still running. RunAlgorithm packs the two slider
 * positions into params, clears the per-row flags that the effect sets, and starts the job through
 * the host with the static Run as its entry point. OnProgress limits how often the preview
 * refreshes. ShowRowsDone copies the colours of every row flagged 1 from the work image into the
 * result and marks that row 2. Run applies the effect to a copy of the photo, then puts the
 * photo's alpha back into the target.
 */
#include "editor/adjust/DynamicRangeDlg.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AppSettings.h"

#include <new>

namespace {

constexpr int kTextDynamicRange = 93;

}  // namespace

CDynamicRangeDlg::CDynamicRangeDlg(CWnd* parent)
    : CToneSliderDlg(IDD_DYNAMIC_RANGE, parent, "Danamic range", kTextDynamicRange, true)
{
}

CDynamicRangeDlg::~CDynamicRangeDlg()
{
    // The job reads params, algorithm, sourceCopy and rowsDone through the dialog pointer, so it
    // must end before these members are destroyed.
    StopJobAndWait();
}

BOOL CDynamicRangeDlg::OnInitDialog()
{
    CToneSliderDlg::OnInitDialog();
    // If the base did not set ready, the sliders are never set up and no preview starts.
    if (!ready)
        return TRUE;
    SetSlider(IDC_DYNAMIC_SHADOW, 0, 100, 50);
    SetSlider(IDC_DYNAMIC_HIGHLIGHT, 0, 100, 0);
    UpdatePreview();
    return TRUE;
}

void CDynamicRangeDlg::RunAlgorithm()
{
    // The four bytes {128, shadow, 128, highlight}; the levels stretch that
    // follows them keeps the effect's own default.
    params = DynamicRangeParams{};
    params.reserved = 128;
    // Slider positions run from 0 to 100, so they fit in a byte without wrapping.
    params.shadowAmount = static_cast<BYTE>(SliderPos(IDC_DYNAMIC_SHADOW));
    params.highlightAmount = 128;
    params.highlightOn = static_cast<BYTE>(SliderPos(IDC_DYNAMIC_HIGHLIGHT));
    // No job runs now: the flags are the UI thread's until it starts.
    UINT w = 0, h = 0;
    CurrentImage()->GetSize(&w, &h);
    // The array is reallocated only when the height changes. If allocation fails, rowCount becomes
    // 0, the clearing loop does nothing, and ShowRowsDone returns early because, for example, h
    // 600 is not equal to 0.
    if (rowCount != h) {
        rowsDone.reset(new (std::nothrow) std::atomic<unsigned char>[h]);
        rowCount = rowsDone ? h : 0;
    }
    for (UINT y = 0; y < rowCount; ++y)
        rowsDone[y].store(0, std::memory_order_relaxed);
    // Resetting lastRefresh means the first progress report above 10 refreshes the preview, and a
    // report of exactly 10 does not.
    lastRefresh = 0;
    algorithm.SetRowsDone(rowsDone.get());
    host.SetImages(CurrentImage(), GetWorkImage());
    host.SetParam(this);
    RunJob(&host, reinterpret_cast<void*>(&CDynamicRangeDlg::Run), 0, 0, 100);
}

void CDynamicRangeDlg::OnProgress(int percent)
{
    // A blended or masked preview is shown only whole, once the run ends.
    if (percent - lastRefresh <= 10 || !JobPending() || modeBar.GetViewMode() == 0 || selectionMask ||
        layerSetup.IsActive())
        return;
    lastRefresh = percent;
    ShowRowsDone();
}

void CDynamicRangeDlg::ShowRowsDone()
{
    CQLImage* photo = CurrentImage();
    UINT w = 0, h = 0;
    photo->GetSize(&w, &h);
    if (h != rowCount)
        return;
    UINT rw = 0, rh = 0;
    result.GetSize(&rw, &rh);
    if (rw != w || rh != h) {
        // Duplicating the photo means that rows the job has not reached yet show the unchanged
        // photo.
        if (!result.DuplicateFrom(photo))
            return;
        resultView.SetImage(&result, FALSE);
        sourceView.CopyViewFrom(&resultView);
    }
    // Only the colours: the job still writes the alpha of the rows it has done.
    for (UINT y = 0; y < h; ++y) {
        if (rowsDone[y].load(std::memory_order_acquire) != 1)
            continue;
        // Setting the flag to 2 means each row is copied only once per run.
        rowsDone[y].store(2, std::memory_order_relaxed);
        const BYTE* s = work.GetBuffer(0, y);
        BYTE* d = result.GetBuffer(0, y);
        for (UINT x = 0; x < w; ++x, s += 4, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    if (theAppSettings.m_layeredMode)
        resultView.EnableMergedDisplay(TRUE);
    resultView.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

int CDynamicRangeDlg::Run(void* dialog, FilterHost* host)
{
    auto* self = static_cast<CDynamicRangeDlg*>(dialog);
    const CQLImage* photo = host->GetSource();
    CQLImage* target = host->GetTarget();
    if (!self->sourceCopy.DuplicateFrom(photo))
        return E_FAIL;
    self->algorithm.SetImages(&self->sourceCopy, target);
    self->algorithm.SetCallback(host->GetCallback());
    self->algorithm.SetRange(0, 100);
    const HRESULT hr = self->algorithm.Apply(&self->params);
    // Both images must be the same size before the loop below walks the target by the photo's byte
    // count.
    if (hr != 0 || target->GetAreaByteSize() != photo->GetAreaByteSize())
        return E_FAIL;
    const BYTE* s = photo->GetBuffer(0, 0);
    BYTE* t = target->GetBuffer(0, 0);
    // Pixels are 4 bytes each, and byte 3 is alpha. Only alpha is copied back, which undoes the
    // grey levels the effect wrote there.
    for (UINT i = 0; i < photo->GetAreaByteSize(); i += 4)
        t[i + 3] = s[i + 3];
    return 0;
}

int RunDynamicRangeDlg(CWnd* parent)
{
    // When no photo is loaded, the dialog is not created and IDCANCEL is returned.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CDynamicRangeDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}
