/*
 * Runs the alignment step for a set of shots by matching each photo against one reference photo on
 * the shared algorithm thread. OnOK reads the dialog's settings into m_params, picks the reference
 * with ChooseReference and loads it, then calls AnalyseNext. AnalyseNext loads one photo and
 * starts one job. The job's completion notice stores that photo's result and calls AnalyseNext
 * again, so photos are handled one after another. After the last photo the aligned count decides
 * whether the dialog cancels, asks, prunes or accepts. Close stops and waits for the thread before
 * it frees the images the job reads.
 */
#include "editor/retouch/AntiShakeStepDlg.h"

#include "editor/retouch/MultiWork.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "platform/afx/CommCtrl.h"
#include "platform/win/FileFind.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <thread>

namespace {

// Indices into theUITextTable.
constexpr int kTextCannotOpen = 5;
constexpr int kTextAnalyse = 134;
constexpr int kTextTooFewAligned = 138;
constexpr int kTextAskContinue = 139;

// Polls every 10 ms, blocking the calling thread until the algorithm thread is idle.
void WaitWhileBusy()
{
    while (theAlgorithmThread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Joins the two 32-bit halves so file times compare as plain integers.
ULONGLONG Ticks(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Birth time, else modification time; now when the file is gone.
FILETIME CreationTime(const char* path)
{
    WIN32_FIND_DATA data{};
    if (qlwin::DescribeFile(path, &data))
        return data.ftCreationTime;
    // 100-ns steps since 1601, as file times count.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(std::time(nullptr)) + 11644473600ULL) * 10000000ULL;
    // FILETIME lists the low half first, then the high half.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Averages MergeLuminance over every thumbnail pixel, and gives 0 for an empty thumbnail; four
// pixels of 10, 20, 30 and 40 give 100 / 4 = 25.
ULONGLONG MeanLuminance(const CQLImage& thumb)
{
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    if (w == 0 || h == 0)
        return 0;
    ULONGLONG sum = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const CPixel p = thumb.GetPixel2(x, y);
            sum += MergeLuminance(p.b, p.g, p.r);
        }
    return sum / (static_cast<ULONGLONG>(w) * h);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAntiShakeStepDlg, CSkinDialog)
    ON_BN_CLICKED(IDC_SHAKE_ENABLE, OnEnableToggled)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

CAntiShakeStepDlg::CAntiShakeStepDlg(CMultiWork* work, CWnd* parent)
    : CSkinDialog(IDD_ANTI_SHAKE_STEP, parent), m_work(work)
{
}

// The combo positions picked here become the range and search-size indices that OnOK copies into
// m_params; the defaults are Large range (2) and Normal accuracy (1).
BOOL CAntiShakeStepDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    for (const char* text : {"Small", "Normal", "Large"})
        SendDlgItemMessage(IDC_SHAKE_RANGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : {"Fast, may wrong", "Normal", "Slow, accurately"})
        SendDlgItemMessage(IDC_SHAKE_ACCURACY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(IDC_SHAKE_RANGE, CB_SETCURSEL, 2);
    SendDlgItemMessage(IDC_SHAKE_ACCURACY, CB_SETCURSEL, 1);
    CheckDlgButton(IDC_SHAKE_ENABLE, BST_CHECKED);
    SendDlgItemMessage(IDC_SHAKE_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    return TRUE;
}

// Returns the first index with exactly n / 2 strictly larger ranks, which is a median. For {30,
// 10, 20}, n / 2 = 1 and index 2 (value 20) has one larger rank. For an even count such as {1, 2,
// 3, 4} it gives index 1, the lower median. When ties leave no match, as in {5, 5, 5}, it falls
// back to n / 2 = 1. An empty list gives 0.
int CAntiShakeStepDlg::ChooseByRank(const std::vector<ULONGLONG>& ranks)
{
    const int n = static_cast<int>(ranks.size());
    for (int i = 0; i < n; ++i) {
        int higher = 0;
        for (int j = 0; j < n; ++j)
            higher += j != i && ranks[j] > ranks[i];
        if (higher == n / 2)
            return i;
    }
    return n / 2;
}

// In hdrMode the ranks are thumbnail brightness, so the reference is the middle exposure;
// otherwise they are file times, so it is the middle shot in time.
int CAntiShakeStepDlg::ChooseReference() const
{
    std::vector<ULONGLONG> ranks;
    for (MergePhoto* photo : m_work->photos) {
        if (hdrMode) {
            ranks.push_back(MeanLuminance(photo->thumb));
        } else {
            // Also caches each photo's time on the photo itself, even though the method is const.
            photo->created = CreationTime(photo->path);
            ranks.push_back(Ticks(photo->created));
        }
    }
    return ChooseByRank(ranks);
}

// The range and accuracy choices only apply while alignment is on.
void CAntiShakeStepDlg::OnEnableToggled()
{
    const BOOL on = IsDlgButtonChecked(IDC_SHAKE_ENABLE) == BST_CHECKED;
    GetDlgItem(IDC_SHAKE_RANGE)->EnableWindow(on);
    GetDlgItem(IDC_SHAKE_ACCURACY)->EnableWindow(on);
}

void CAntiShakeStepDlg::OnOK()
{
    m_params.enabled = IsDlgButtonChecked(IDC_SHAKE_ENABLE) == BST_CHECKED;
    // The range travels in the field the algorithm does not read.
    m_params.reserved = static_cast<INT>(SendDlgItemMessage(IDC_SHAKE_RANGE, CB_GETCURSEL));
    // The accuracy combo index (0 fast, 1 normal, 2 slow) is passed as searchSize.
    m_params.searchSize = static_cast<INT>(SendDlgItemMessage(IDC_SHAKE_ACCURACY, CB_GETCURSEL));
    // Must be set before AnalyseNext, which skips this index.
    m_work->referenceIndex = ChooseReference();
    if (!CMultiWork::LoadShot(*m_work->photos[m_work->referenceIndex], m_referenceImage)) {
        MessageBox(theUITextTable.GetText(kTextCannotOpen), nullptr, MB_OK);
        Close(IDCANCEL);
        return;
    }
    // The dialog stays open while photos are processed; disabling OK keeps a second press from
    // restarting the chain.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_current = 0;
    AnalyseNext();
}

void CAntiShakeStepDlg::AnalyseNext()
{
    // m_photoImage and m_algorithm are reused for each photo, so the previous job must be finished
    // first.
    WaitWhileBusy();
    const int n = m_work->PhotoCount();
    // There is one reference, so a single skip is enough.
    if (m_current == m_work->referenceIndex)
        ++m_current;
    if (m_current < n) {
        char text[128];
        std::snprintf(text, sizeof text, theUITextTable.GetText(kTextAnalyse), m_current + 1);
        SetDlgItemText(IDC_SHAKE_STATUS, text);
        // Each photo owns a slice of the bar: with n = 4 and m_current = 1 the slice is 25 to 50.
        int lo = m_current * 100 / n;
        const int hi = (m_current * 100 + 100) / n;
        if (!CMultiWork::LoadShot(*m_work->photos[m_current], m_photoImage)) {
            MessageBox(theUITextTable.GetText(kTextCannotOpen), nullptr, MB_OK);
            Close(IDCANCEL);
            return;
        }
        // Loading counts as a twentieth of the slice: (50 - 25) / 20 = 1 moves lo to 26.
        lo += (hi - lo) / 20;
        SendDlgItemMessage(IDC_SHAKE_BAR, PBM_SETPOS, lo);
        m_algorithm.SetImages(&m_referenceImage, &m_photoImage);
        if (hdrMode)
            m_algorithm.SetBlurredMatchMode();
        theAlgorithmThread.SetNotifyWnd(m_hWnd);
        // The photo index travels as the job's tag, and the job reports progress inside lo..hi.
        if (!theAlgorithmThread.RunAlgorithm(&m_algorithm, &m_params, m_current, lo, hi)) {
            MessageBox(theUITextTable.GetText(kTextCannotOpen), nullptr, MB_OK);
            Close(IDCANCEL);
        }
        // The next step runs from OnAlgorithmNotify when this job finishes.
        return;
    }
    int aligned = 0;
    for (const MergePhoto* photo : m_work->photos)
        aligned += photo->aligned != 0;
    // Too few aligned photos cancels outright; some unaligned photos asks whether to drop them.
    if (aligned < m_work->minPhotos) {
        MessageBox(theUITextTable.GetText(kTextTooFewAligned), nullptr, MB_OK);
        Close(IDCANCEL);
    } else if (aligned < n) {
        if (MessageBox(theUITextTable.GetText(kTextAskContinue), nullptr, MB_YESNO) != IDYES) {
            Close(IDCANCEL);
            return;
        }
        PruneUnaligned();
        Close(IDOK);
    } else {
        Close(IDOK);
    }
}

// Keeps the aligned photos and the reference, deletes the rest, and moves referenceIndex to the
// reference's new slot. [A, B, R, C] with R at 2 and B unaligned becomes [A, R, C] with R at 1.
void CAntiShakeStepDlg::PruneUnaligned()
{
    const MergePhoto* reference = m_work->photos[m_work->referenceIndex];
    std::vector<MergePhoto*> kept;
    for (MergePhoto* photo : m_work->photos) {
        if (photo->aligned || photo == reference) {
            if (photo == reference)
                m_work->referenceIndex = static_cast<int>(kept.size());
            kept.push_back(photo);
        } else {
            delete photo;
        }
    }
    m_work->photos = std::move(kept);
}

// Kind 0 is progress; 100 resets the bar to 0. Kind 1 is a finished job for photo m_current.
LRESULT CAntiShakeStepDlg::OnAlgorithmNotify(WPARAM kind, LPARAM value)
{
    if (kind == 0) {
        SendDlgItemMessage(IDC_SHAKE_BAR, PBM_SETPOS, value == 100 ? 0 : value);
    } else if (kind == 1 && m_current < m_work->PhotoCount()) {
        MergePhoto* photo = m_work->photos[m_current];
        // A run that failed (too small, cancelled) found no transform.
        photo->aligned = theAlgorithmThread.GetResult() == 0 && m_algorithm.IsTransformValid();
        const ShakeMapping& m = m_algorithm.GetMapping();
        // The six coefficients are stored as the x row and then the y row.
        const double t[6] = {m.xFromX, m.xFromY, m.xOffset, m.yFromX, m.yFromY, m.yOffset};
        std::copy(std::begin(t), std::end(t), photo->transform);
        ++m_current;
        // Chains to the next photo.
        AnalyseNext();
    }
    return 0;
}

// Images held by a running job must outlive it.
void CAntiShakeStepDlg::Close(int answer)
{
    theAlgorithmThread.StopAlgorithm();
    WaitWhileBusy();
    m_referenceImage.Free();
    m_photoImage.Free();
    EndDialog(answer);
}

// Cancel during a run also goes through Close, so the running job is stopped first.
void CAntiShakeStepDlg::OnCancel()
{
    Close(IDCANCEL);
}
