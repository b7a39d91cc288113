/*
 * Runs the save-for-web JPEG dialog. An untouched copy of the photo is kept, and the document's
 * image is resized to the size rule on the algorithm thread. Every option change previews the JPEG
 * slimming result (size, quality score), going through ValuesChanged, then ApplySizeRule, then
 * UpdatePreview, with the numbers landing in OnAlgorithmDone. Saving runs the slimming job into a
 * scratch file, which FinishSave places at the chosen path; OK then makes the document that file,
 * and Cancel swaps the untouched copy back. m_showing, m_started, m_preparing and m_saveTag keep
 * control updates, the start-up, blocking worker runs and a running save from restarting the
 * preview.
 */
#include "editor/shell/JpegOptimizeDlg.h"

#include "algorithms/ResampleAlgorithm.h"
#include "algorithms/SeparableResizeAlgorithm.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/OpenFailure.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveActions.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/FileDialog.h"
#include "editor/ui/HintWnd.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Ids of texts fetched from theUITextTable.
constexpr int kTextSaveForWeb = 9;
constexpr int kTextCannotSave = 18;
constexpr int kTextPreparing = 180;
constexpr int kTextOriginalPhoto = 181;
constexpr int kTextOriginalFile = 182;
constexpr int kTextOutputSize = 183;
constexpr int kTextOutputQuality = 184;
constexpr int kTextLimitedQuality = 185;
constexpr int kTextCustomize = 186;
constexpr int kTextNumberRange = 187;
constexpr int kTextHqColorHelp = 190;
constexpr int kTextAdaptiveHelp = 191;
constexpr int kTextOptimizeMoreHelp = 192;
// A limit the file cannot meet, said before it is saved over the limit.
const char kLimitUnmetWithExif[] = "Less than %dKB cannot be met with the EXIF kept";
const char kLimitUnmet[] = "Less than %dKB cannot be met";

// The range of the pixel and KB boxes; ReadNumber refuses values outside it and SelectScheme
// clamps scheme values into it.
constexpr int kMinNumber = 1, kMaxNumber = 10000;
// Posted by OnInitDialog, so OnStart runs once the dialog is showing.
constexpr UINT kMsgStart = WM_USER + 700;
// One-shot timer that delays a typed number until typing pauses.
constexpr UINT_PTR kNumberTimer = 1;
constexpr UINT kNumberDelayMs = 500;
constexpr int kSaveCopyWidth = 80;

// The list position is the m_sizeMode value that SlimmedSize reads: 0 keeps the size, 1 width, 2
// height, 3 long side.
const char* const kSizeModes[] = {"Do not change", "Width less than", "Height less than", "Long side less than"};
// Position 0 (no limit) disables the KB box in UpdateEnabling.
const char* const kTradeOffs[] = {"No limit", "Shrink image size for smaller file",
                                  "Decrease JPG quality for smaller file"};
const char kJpegFilter[] = "Jpeg File Format(*.jpg)|*.jpg||";

// Null until SetSaveWithSizeRunner sets it; while null, Adjust by size stays disabled and does
// nothing.
SaveWithSizeRunner g_saveWithSize = nullptr;

SIZE SizeOf(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

bool SameSize(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

std::string FolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // Keeps the trailing slash: "a/b/c.jpg" gives "a/b/"; a path without '/' gives an empty
    // folder.
    return slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : std::string();
}

// The colour test of "Auto set", run on the worker.
struct ColourTest {
    const CQLImage* image;
    int answer;
};

// Runs on the worker through a FilterHost, which passes it the ColourTest set as the host's
// parameter.
int RunColourTest(void* param, FilterHost*)
{
    auto* test = static_cast<ColourTest*>(param);
    test->answer = JpegSlimmingAlgorithm::HasStrongEdges(test->image);
    return 0;
}

} // namespace

void SetSaveWithSizeRunner(SaveWithSizeRunner run)
{
    g_saveWithSize = run;
}

// Only shrinks. Mode 3 becomes mode 1 for a wide photo and mode 2 otherwise; the other side is
// scaled with 64-bit integer division and kept at least 1. Example: 4000×3000 with mode 3 and 1024
// becomes mode 1, giving 1024 × 3000·1024/4000 = 768. Mode 0, or a length not below the side,
// returns the size unchanged.
SIZE SlimmedSize(int w, int h, int sizeMode, int pixels)
{
    if (sizeMode == 3)
        sizeMode = h < w ? 1 : 2;
    const long long n = pixels;
    if (sizeMode == 1 && n < w)
        return SIZE{static_cast<LONG>(n), static_cast<LONG>(std::max(1LL, h * n / w))};
    if (sizeMode == 2 && n < h)
        return SIZE{static_cast<LONG>(std::max(1LL, w * n / h)), static_cast<LONG>(n)};
    return SIZE{w, h};
}

int ResizeSharpenAmount(double scale)
{
    // Stronger sharpening for stronger shrinking: scale 0.75 gives 17 (17.5 truncated), scale 1
    // gives 5, and anything below 0.5 gives 30.
    return scale < 0.5 ? 30 : static_cast<int>((1.0 - scale) * 50.0 + 5.0);
}

std::string ProposedJpegName(const char* title, int sizeMode, int width, int height, double outputKB)
{
    // Example: "beach", a resize to 1024×768 and 152.34 KB give "beach.1024x768.152.3K.jpg";
    // without a resize the size part is left out.
    std::string name = title && *title ? title : "untittle";
    char part[64];
    if (sizeMode != 0) {
        std::snprintf(part, sizeof part, ".%dx%d", width, height);
        name += part;
    }
    std::snprintf(part, sizeof part, ".%.1fK", outputKB);
    return name + part + ".jpg";
}

BEGIN_MESSAGE_MAP(CJpegOptimizeDlg, CFilterDlg)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnWorkerNotify)
    ON_MESSAGE(kMsgStart, OnStart)
    ON_CBN_SELCHANGE(IDC_JPEG_SCHEME, OnSchemeSelected)
    ON_BN_CLICKED(IDC_JPEG_SCHEME_SAVE, OnSaveScheme)
    ON_BN_CLICKED(IDC_JPEG_SCHEME_DELETE, OnDeleteScheme)
    ON_BN_CLICKED(IDC_JPEG_HQ_COLOR, OnOptionClicked)
    ON_BN_CLICKED(IDC_JPEG_INCLUDE_EXIF, OnOptionClicked)
    ON_BN_CLICKED(IDC_JPEG_ADAPTIVE, OnOptionClicked)
    ON_BN_CLICKED(IDC_JPEG_OPTIMIZE_MORE, OnOptionClicked)
    ON_CBN_SELCHANGE(IDC_JPEG_SIZE_MODE, OnSizeModeChanged)
    ON_CBN_SELCHANGE(IDC_JPEG_TRADE_OFF, OnTradeOffChanged)
    ON_EN_CHANGE(IDC_JPEG_PIXELS, OnNumberChanged)
    ON_EN_CHANGE(IDC_JPEG_LIMIT, OnNumberChanged)
    ON_EN_KILLFOCUS(IDC_JPEG_PIXELS, OnNumberLeft)
    ON_EN_KILLFOCUS(IDC_JPEG_LIMIT, OnNumberLeft)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_JPEG_QUALITY, OnSliderReleased)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_JPEG_BLUR, OnSliderReleased)
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_JPEG_AUTO_SET, OnAutoSet)
    ON_BN_CLICKED(IDC_JPEG_ADJUST_BY_SIZE, OnAdjustBySize)
    ON_BN_CLICKED(IDC_JPEG_SAVE_COPY, OnSaveCopy)
    ON_BN_CLICKED(IDC_JPEG_HQ_COLOR_HELP, OnHelpHqColor)
    ON_BN_CLICKED(IDC_JPEG_ADAPTIVE_HELP, OnHelpAdaptive)
    ON_BN_CLICKED(IDC_JPEG_OPTIMIZE_MORE_HELP, OnHelpOptimizeMore)
END_MESSAGE_MAP()

CJpegOptimizeDlg::CJpegOptimizeDlg(CWnd* parent, CMainFrame* frame)
    : CFilterDlg(IDD_JPEG_OPTIMIZE, parent), m_frame(frame)
{
    dialogKey = "JpegOptimizeDlg";
    // Measured once; 0 disables the include-EXIF box and keeps ExifBytesIncluded at 0.
    m_exifBytes = JpegMetadataBytes(thePhotoDocument.m_exif);
}

CJpegOptimizeDlg::~CJpegOptimizeDlg()
{
    // A job still running would otherwise write into images this dialog owns.
    StopJobAndWait();
}

// ---- values and controls ---------------------------------------------------

void CJpegOptimizeDlg::DoDataExchange(CDataExchange* pDX)
{
    CFilterDlg::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_JPEG_SCHEME, m_scheme);
    DDX_Slider(pDX, IDC_JPEG_QUALITY, m_quality);
    DDX_Check(pDX, IDC_JPEG_HQ_COLOR, m_hqColor);
    DDX_Check(pDX, IDC_JPEG_INCLUDE_EXIF, m_includeExif);
    DDX_Check(pDX, IDC_JPEG_ADAPTIVE, m_adaptive);
    DDX_Check(pDX, IDC_JPEG_OPTIMIZE_MORE, m_optimizeMore);
    DDX_Slider(pDX, IDC_JPEG_BLUR, m_blur);
    DDX_CBIndex(pDX, IDC_JPEG_SIZE_MODE, m_sizeMode);
    DDX_CBIndex(pDX, IDC_JPEG_TRADE_OFF, m_tradeOff);
    // Out-of-range or half-typed numbers leave the kept value in place.
    if (pDX->m_bSaveAndValidate) {
        // A number being typed counts once it is in range.
        m_pixels = ReadNumber(IDC_JPEG_PIXELS, m_pixels);
        m_limitKB = ReadNumber(IDC_JPEG_LIMIT, m_limitKB);
    } else {
        SetDlgItemInt(IDC_JPEG_PIXELS, static_cast<UINT>(m_pixels), FALSE);
        SetDlgItemInt(IDC_JPEG_LIMIT, static_cast<UINT>(m_limitKB), FALSE);
    }
}

int CJpegOptimizeDlg::ReadNumber(UINT id, int fallback) const
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(static_cast<int>(id), &ok, FALSE);
    // GetDlgItemInt fails on empty or non-numeric text; that, or a value outside 1 to 10000,
    // returns fallback.
    return ok && value >= kMinNumber && value <= kMaxNumber ? static_cast<int>(value) : fallback;
}

void CJpegOptimizeDlg::ShowValues()
{
    // Raised while values are written into the controls, so that the change notices they raise are
    // ignored; being a counter, it allows nested calls.
    ++m_showing;
    UpdateData(FALSE);
    --m_showing;
}

JpegSlimSettings CJpegOptimizeDlg::CollectSettings(BYTE jobMode, const char* path) const
{
    JpegSlimSettings s;
    s.valid = 1;
    s.quality = m_quality;
    s.chromaOption = static_cast<BYTE>(m_hqColor != 0);
    s.includeExif = static_cast<BYTE>(m_includeExif != 0);
    s.adaptive = static_cast<BYTE>(m_adaptive != 0);
    s.dctDenoise = static_cast<BYTE>(m_optimizeMore != 0);
    s.smoothPercent = m_blur;
    s.resizeMode = static_cast<BYTE>(m_sizeMode);
    s.resizeLength = m_pixels;
    s.sizeMode = static_cast<BYTE>(m_tradeOff);
    // The EXIF bytes that will be added to the file are taken out of the KB limit handed to the
    // job.
    s.targetKB = BudgetLessExif(m_limitKB, ExifBytesIncluded());
    s.flags = jobMode;
    s.SetPath(path);
    return s;
}

int CJpegOptimizeDlg::ExifBytesIncluded() const
{
    // Zero unless the EXIF is included and the photo has any.
    return m_includeExif && m_exifBytes > 0 ? m_exifBytes : 0;
}

double CJpegOptimizeDlg::OutputKB() const
{
    // The slimmed JPEG plus any EXIF: 150000 + 10000 bytes give 156.25 KB.
    return (static_cast<double>(m_outputBytes) + ExifBytesIncluded()) / 1024.0;
}

void CJpegOptimizeDlg::UpdateEnabling()
{
    auto enable = [this](UINT id, bool on) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->EnableWindow(on ? TRUE : FALSE);
    };
    enable(IDC_JPEG_PIXELS, m_sizeMode != 0);
    enable(IDC_JPEG_LIMIT, m_tradeOff != 0);
    enable(IDC_JPEG_INCLUDE_EXIF, m_exifBytes > 0);
    enable(IDC_JPEG_ADJUST_BY_SIZE, g_saveWithSize && !m_saveTag);
    enable(IDC_JPEG_SCHEME_DELETE, SendDlgItemMessage(IDC_JPEG_SCHEME, CB_GETCURSEL) > 0);
}

void CJpegOptimizeDlg::EnableSaveButtons(BOOL on)
{
    // While a save runs, closing and a second save are blocked; FinishSave turns them back on.
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), IDC_JPEG_SAVE_COPY})
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->EnableWindow(on);
    // A new layer set-up would restart the preview and stop the save.
    if (!on) {
        // The layer button's state is remembered so that it is re-enabled only if it had been
        // enabled.
        m_layerWasEnabled = layerButton.IsWindowEnabled();
        layerButton.EnableWindow(FALSE);
    } else if (m_layerWasEnabled) {
        layerButton.EnableWindow(TRUE);
    }
    UpdateEnabling();
}

// ---- opening and layout ------------------------------------------------------

HBRUSH CJpegOptimizeDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT type)
{
    // A disabled number box asks as a static would; it keeps the edit's
    // own face rather than the dialog's pattern.
    if (wnd && (wnd->GetDlgCtrlID() == static_cast<int>(IDC_JPEG_PIXELS)
                || wnd->GetDlgCtrlID() == static_cast<int>(IDC_JPEG_LIMIT)))
        return CDialog::OnCtlColor(dc, wnd, type);
    return CFilterDlg::OnCtlColor(dc, wnd, type);
}

BOOL CJpegOptimizeDlg::OnInitDialog()
{
    CFilterDlg::OnInitDialog();
    // Without the untouched copy nothing could be restored on Cancel, so the dialog closes at
    // once.
    if (!m_untouched.DuplicateFrom(CurrentImage())) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_qualitySlider.SubclassDlgItem(IDC_JPEG_QUALITY, this);
    // These ranges match the clamps SelectScheme applies to scheme values.
    m_qualitySlider.SetRange(1, 100);
    m_blurSlider.SubclassDlgItem(IDC_JPEG_BLUR, this);
    m_blurSlider.SetRange(0, 100);
    for (const char* text : kSizeModes)
        SendDlgItemMessage(IDC_JPEG_SIZE_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : kTradeOffs)
        SendDlgItemMessage(IDC_JPEG_TRADE_OFF, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Five digits fit the largest allowed value, 10000.
    SendDlgItemMessage(IDC_JPEG_PIXELS, EM_LIMITTEXT, 5);
    SendDlgItemMessage(IDC_JPEG_LIMIT, EM_LIMITTEXT, 5);
    LoadSchemeList();
    ShowValues();
    UpdateEnabling();
    // The first resize shows its hint over the dialog, so it waits until
    // the dialog is up.
    PostMessage(kMsgStart);
    return TRUE;
}

LRESULT CJpegOptimizeDlg::OnStart(WPARAM, LPARAM)
{
    // The size rule is the first resize; if it fails, the dialog cancels.
    if (!ApplySizeRule()) {
        // The photo was left as it was.
        CFilterDlg::OnCancel();
        return 0;
    }
    // Set before OnAutoSet, because ValuesChanged ignores everything until m_started is up;
    // OnAutoSet's ValuesChanged starts the first preview.
    m_started = 1;
    UpdateEnabling();
    OnAutoSet();
    TellDamagedSchemes();
    return 0;
}

void CJpegOptimizeDlg::RecalcLayout()
{
    CFilterDlg::RecalcLayout();
    if (!layoutReady)
        return;
    // Positions come from the template width; the Save copy button sits on the bottom row, 35
    // pixels above the client bottom.
    const int w = templateRect.right - templateRect.left;
    RECT c;
    GetClientRect(&c);
    const int bottomRow = c.bottom - 35;
    if (CWnd* copy = GetDlgItem(IDC_JPEG_SAVE_COPY))
        copy->MoveWindow(w - 270, bottomRow, kSaveCopyWidth, 25);
    // The information list takes the height the taller dialog gives.
    if (CWnd* info = GetDlgItem(IDC_JPEG_INFO)) {
        RECT r;
        info->GetWindowRect(&r);
        ScreenToClient(&r);
        // At least 40 pixels high, reaching to 10 pixels above the bottom row.
        info->MoveWindow(r.left, r.top, r.right - r.left, std::max(40, static_cast<int>(bottomRow - 10 - r.top)));
    }
}

// ---- the size rule -----------------------------------------------------------

BOOL CJpegOptimizeDlg::ApplySizeRule()
{
    // The target size comes from the untouched copy, so repeated changes never resize an already
    // resized image.
    const SIZE original = SizeOf(m_untouched);
    const SIZE wanted = SlimmedSize(original.cx, original.cy, m_sizeMode, m_pixels);
    if (SameSize(wanted, m_appliedSize))
        return TRUE;
    StopPreview();
    CQLImage* current = CurrentImage();
    // Going back to the original size copies the untouched image instead of resampling it.
    if (SameSize(wanted, original)) {
        if (!current->DuplicateFrom(&m_untouched))
            return FALSE;
    } else {
        CQLImage resized;
        ResampleAlgorithm resample;
        // The sharpening follows the width ratio: 1024 from 4000 is 0.256, giving 30.
        resample.SetOptions(0, 90, ResizeSharpenAmount(static_cast<double>(wanted.cx) / original.cx));
        resample.SetImages(&m_untouched, &resized);
        ResizeParams size{wanted.cx, wanted.cy};
        if (RunOnWorker(&resample, &size, true) != 0)
            return FALSE;
        // The swap puts the resampled pixels into the document image without copying them.
        std::swap(*current, resized);
    }
    // Set only on success; a failed run returns FALSE with the current image unchanged.
    m_appliedSize = wanted;
    sourceView.SetImage(current, FALSE);
    RecalcLayout();
    return TRUE;
}

void CJpegOptimizeDlg::StopPreview()
{
    // Cleared before and after the wait, so that a re-run queued while the job stops does not
    // start.
    rerunPending = 0;
    if (!JobPending())
        return;
    theAlgorithmThread.StopAlgorithm();
    WaitUntilIdle();
    rerunPending = 0;
}

// Runs one job and blocks until it ends, while still pumping messages. The dialog is disabled and
// m_preparing shuts out handlers, and the focus is restored afterwards because disabling the
// dialog takes it away. Returns E_FAIL when the thread does not take the job.
int CJpegOptimizeDlg::RunOnWorker(EffectAlgorithm* alg, void* argument, bool showHint)
{
    CWnd* focused = CWnd::GetFocus();
    const HWND focus = focused ? focused->m_hWnd : nullptr;
    m_preparing = 1;
    EnableWindow(FALSE);
    StopPreview();
    CWinApp* app = AfxGetApp();
    if (app)
        app->DoWaitCursor(1);
    if (showHint && g_hintWnd && g_hintWnd->m_hWnd) {
        RECT r;
        GetWindowRect(&r);
        g_hintWnd->ShowAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, theUITextTable.GetText(kTextPreparing), this);
    }
    int result = E_FAIL;
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    m_workerJob = 1;
    if (theAlgorithmThread.RunAlgorithm(alg, argument, kTagPrepare, 0, 90)) {
        // Until its notice came, so that no later job takes it for its own.
        while (m_workerJob && m_hWnd) {
            qlafx::ProcessPendingEvents();
            Sleep(2);
        }
        result = theAlgorithmThread.GetResult();
    }
    m_workerJob = 0;
    percentBar.SetStateAndRedraw(0);
    // The hint is handed back to the main window whenever it was shown, even if the job failed.
    if (showHint && g_hintWnd && g_hintWnd->m_hWnd) {
        CHintWnd::HideWnd(g_hintWnd);
        // The hint belongs to the main window; this dialog goes away.
        if (CWnd* main = AfxGetMainWnd(); main && main != this) {
            g_hintWnd->SetParent(main);
            g_hintWnd->m_owner = main;
        }
    }
    if (app)
        app->DoWaitCursor(-1);
    m_preparing = 0;
    EnableWindow(TRUE);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    return result;
}

LRESULT CJpegOptimizeDlg::OnWorkerNotify(WPARAM wParam, LPARAM lParam)
{
    // Only a notice with wParam 1 and the prepare tag ends RunOnWorker's wait; every other notice
    // goes to the filter dialog's handling.
    if (wParam == 1 && m_workerJob && lParam == kTagPrepare) {
        m_workerJob = 0;
        return 0;
    }
    return OnAlgorithmNotify(wParam, lParam);
}

// ---- preview -----------------------------------------------------------------

void CJpegOptimizeDlg::RunAlgorithm()
{
    if (!m_started || m_preparing)
        return;
    // A preview only measures and writes no file. m_settings is a member because the job keeps the
    // pointer after RunJob returns.
    m_settings = CollectSettings(JpegSlimSettings::kMeasure | JpegSlimSettings::kNoWrite, "");
    m_slim.SetImages(CurrentImage(), GetWorkImage());
    RunJob(&m_slim, &m_settings, kTagPreview, 0, 100);
}

void CJpegOptimizeDlg::OnAlgorithmDone(int tag, int result)
{
    // The numbers are taken before a queued re-run starts the next job.
    if (result == 0 && (tag == kTagPreview || tag == kTagSave || tag == kTagSaveCopy)) {
        m_outputBytes = m_slim.jpegSize;
        m_outputSize = SizeOf(this->result);
        m_qualityScore = m_slim.GetQualityScore();
        m_limitedQuality = m_slim.chosenQuality;
        FillInformation();
    }
    if (tag == kTagSave || tag == kTagSaveCopy) {
        FinishSave(tag, result);
        // FinishSave has already closed the dialog through CFilterDlg::OnOK, so the base handling
        // is skipped.
        if (tag == kTagSave && result == 0)
            return; // closing
    }
    CFilterDlg::OnAlgorithmDone(tag, result);
}

void CJpegOptimizeDlg::FillInformation()
{
    const SIZE photo = SizeOf(*CurrentImage());
    // The size of the pixels as 24-bit RGB, used for the original and output sizes and for the
    // compression ratio.
    const double pixelBytes = static_cast<double>(photo.cx) * photo.cy * 3;
    const double outputPixelBytes = static_cast<double>(m_outputSize.cx) * m_outputSize.cy * 3;
    std::vector<std::string> lines;
    char line[512];
    std::snprintf(line, sizeof line, theUITextTable.GetText(kTextOutputSize), OutputKB(),
                  m_outputBytes ? outputPixelBytes / m_outputBytes : 0.0);
    lines.emplace_back(line);
    std::snprintf(line, sizeof line, theUITextTable.GetText(kTextOutputQuality), m_qualityScore);
    lines.emplace_back(line);
    if (m_limitedQuality > 0) {
        std::snprintf(line, sizeof line, theUITextTable.GetText(kTextLimitedQuality), m_limitedQuality);
        lines.emplace_back(line);
    }
    // The limit line appears only with a trade-off chosen and output above the limit.
    if (m_tradeOff != 0 && OutputKB() * 1024 > m_limitKB * 1024.0) {
        std::snprintf(line, sizeof line, ExifBytesIncluded() ? kLimitUnmetWithExif : kLimitUnmet, m_limitKB);
        lines.emplace_back(line);
    }
    std::snprintf(line, sizeof line, theUITextTable.GetText(kTextOriginalPhoto), static_cast<int>(photo.cx),
                  static_cast<int>(photo.cy), pixelBytes / 1024.0);
    lines.emplace_back(line);
    // The original file line needs a document that came from a file.
    if (thePhotoDocument.m_path[0]) {
        std::snprintf(line, sizeof line, theUITextTable.GetText(kTextOriginalFile), thePhotoDocument.m_fileSize / 1024.0);
        lines.emplace_back(line);
    }
    SendDlgItemMessage(IDC_JPEG_INFO, LB_RESETCONTENT);
    for (const std::string& text : lines)
        SendDlgItemMessage(IDC_JPEG_INFO, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---- changes ------------------------------------------------------------------

void CJpegOptimizeDlg::ValuesChanged(bool sizeRule)
{
    if (m_showing || !m_started || m_preparing)
        return;
    UpdateData(TRUE);
    m_custom = 1;
    m_scheme = 0;
    SendDlgItemMessage(IDC_JPEG_SCHEME, CB_SETCURSEL, 0);
    UpdateEnabling();
    if (m_saveTag) {
        // The save under way keeps its values; the preview follows these
        // when it ends.
        m_changedWhileSaving = 1;
        return;
    }
    // The size rule runs only when the mode or the pixel count changed, since resizing costs a
    // blocking worker run.
    if (sizeRule)
        ApplySizeRule();
    UpdatePreview();
}

void CJpegOptimizeDlg::OnOptionClicked()
{
    ValuesChanged(false);
}

void CJpegOptimizeDlg::OnSizeModeChanged()
{
    ValuesChanged(true);
}

void CJpegOptimizeDlg::OnTradeOffChanged()
{
    ValuesChanged(false);
}

void CJpegOptimizeDlg::OnSliderReleased(NMHDR*, LRESULT* result)
{
    *result = 0;
    ValuesChanged(false);
}

void CJpegOptimizeDlg::OnNumberChanged()
{
    if (m_showing || !m_started)
        return;
    // Typing "1024" resizes once, not four times.
    SetTimer(kNumberTimer, kNumberDelayMs, nullptr);
}

void CJpegOptimizeDlg::OnTimer(UINT_PTR id)
{
    if (id != kNumberTimer) {
        CFilterDlg::OnTimer(id);
        return;
    }
    KillTimer(kNumberTimer);
    ApplyNumbers();
}

void CJpegOptimizeDlg::ApplyNumbers()
{
    const int pixels = ReadNumber(IDC_JPEG_PIXELS, m_pixels);
    const int limit = ReadNumber(IDC_JPEG_LIMIT, m_limitKB);
    // Nothing happens unless an in-range value differs from the kept one; only a new pixel count
    // reapplies the size rule.
    if (pixels != m_pixels || limit != m_limitKB)
        ValuesChanged(pixels != m_pixels);
}

void CJpegOptimizeDlg::OnNumberLeft()
{
    if (m_showing || !m_started || m_preparing)
        return;
    KillTimer(kNumberTimer);
    ApplyNumbers();
    for (UINT id : {IDC_JPEG_PIXELS, IDC_JPEG_LIMIT}) {
        const int kept = id == IDC_JPEG_PIXELS ? m_pixels : m_limitKB;
        // ReadNumber answers -1 for empty or out-of-range text, which never equals a kept value.
        if (ReadNumber(id, -1) == kept)
            continue;
        char text[128];
        std::snprintf(text, sizeof text, theUITextTable.GetText(kTextNumberRange), kMinNumber, kMaxNumber);
        // The boxes get the kept values back before the range message; only one message is shown.
        ShowValues();
        AfxMessageBox(text);
        return;
    }
}

// ---- schemes ------------------------------------------------------------------

void CJpegOptimizeDlg::LoadSchemeList()
{
    m_damagedSchemes.clear();
    m_schemes = LoadSaveSchemes(SaveSchemeFolder(), &m_damagedSchemes);
    SendDlgItemMessage(IDC_JPEG_SCHEME, CB_RESETCONTENT);
    SendDlgItemMessage(IDC_JPEG_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(theUITextTable.GetText(kTextCustomize)));
    // Item data -1 marks Customize; every other line carries its index into m_schemes, because the
    // position CB_ADDSTRING returns can differ from the load order.
    SendDlgItemMessage(IDC_JPEG_SCHEME, CB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
    for (std::size_t i = 0; i < m_schemes.size(); ++i) {
        const LRESULT line = SendDlgItemMessage(IDC_JPEG_SCHEME, CB_ADDSTRING, 0,
                                                reinterpret_cast<LPARAM>(m_schemes[i].name.c_str()));
        SendDlgItemMessage(IDC_JPEG_SCHEME, CB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(i));
    }
    m_scheme = 0;
    SendDlgItemMessage(IDC_JPEG_SCHEME, CB_SETCURSEL, 0);
}

void CJpegOptimizeDlg::TellDamagedSchemes()
{
    // A scheme left out of the list without a word would seem lost.
    const std::string text = DamagedFilesText(m_damagedSchemes, JpegSlimSettings::kFileSize);
    // Nothing is shown when no scheme file was damaged. OnStart calls this once, after the dialog
    // is up.
    if (!text.empty())
        MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CJpegOptimizeDlg::OnSchemeSelected()
{
    SelectScheme(static_cast<int>(SendDlgItemMessage(IDC_JPEG_SCHEME, CB_GETCURSEL)));
}

void CJpegOptimizeDlg::SelectScheme(int line)
{
    const LRESULT data = line < 0 ? -1 : SendDlgItemMessage(IDC_JPEG_SCHEME, CB_GETITEMDATA, static_cast<WPARAM>(line));
    // Customize, or any line without a valid scheme, only switches to custom values.
    if (data < 0 || static_cast<std::size_t>(data) >= m_schemes.size()) {
        m_custom = 1;
        UpdateEnabling();
        return;
    }
    const JpegSlimSettings& s = m_schemes[static_cast<std::size_t>(data)].settings;
    // Scheme values are clamped to the control ranges; the size mode and trade-off are taken as
    // they are.
    m_quality = std::clamp(static_cast<int>(s.quality), 1, 100);
    m_hqColor = s.chromaOption != 0;
    m_includeExif = s.includeExif != 0;
    m_adaptive = s.adaptive != 0;
    m_optimizeMore = s.dctDenoise != 0;
    m_blur = std::clamp(static_cast<int>(s.smoothPercent), 0, 100);
    m_sizeMode = s.resizeMode;
    m_pixels = std::clamp(static_cast<int>(s.resizeLength), kMinNumber, kMaxNumber);
    m_tradeOff = s.sizeMode;
    m_limitKB = std::clamp(static_cast<int>(s.targetKB), kMinNumber, kMaxNumber);
    m_scheme = line;
    m_custom = 0;
    ShowValues();
    UpdateEnabling();
    // During a save the preview waits; FinishSave of a copy catches up on it.
    if (m_saveTag)
        m_changedWhileSaving = 1;
    if (!m_started || m_saveTag)
        return;
    ApplySizeRule();
    UpdatePreview();
}

void CJpegOptimizeDlg::OnSaveScheme()
{
    UpdateData(TRUE);
    // The scheme keeps the controls' current values.
    PromptAndSaveScheme(CollectSettings(JpegSlimSettings::kMeasure | JpegSlimSettings::kNoWrite, ""));
}

void CJpegOptimizeDlg::OnDeleteScheme()
{
    const int line = static_cast<int>(SendDlgItemMessage(IDC_JPEG_SCHEME, CB_GETCURSEL));
    if (line <= 0)
        return;
    const LRESULT data = SendDlgItemMessage(IDC_JPEG_SCHEME, CB_GETITEMDATA, static_cast<WPARAM>(line));
    if (data >= 0 && static_cast<std::size_t>(data) < m_schemes.size())
        DeleteSaveScheme(SaveSchemeFolder(), m_schemes[static_cast<std::size_t>(data)].name.c_str());
    // Reloading puts the selection back on Customize.
    LoadSchemeList();
    m_custom = 1;
    UpdateEnabling();
}

// ---- buttons --------------------------------------------------------------------

void CJpegOptimizeDlg::OnAutoSet()
{
    if (m_preparing || m_saveTag)
        return;
    // The answer starts as the current option, so a failed run leaves it unchanged.
    ColourTest test{CurrentImage(), m_hqColor};
    FilterHost host;
    host.SetImages(CurrentImage(), CurrentImage());
    host.SetParam(&test);
    // The FilterHost runs the plain function passed as its argument, with test as its parameter.
    if (RunOnWorker(&host, reinterpret_cast<void*>(&RunColourTest), false) == 0) {
        m_hqColor = test.answer;
        ShowValues();
    }
    // Runs even when the test failed, so the first preview from OnStart always starts.
    ValuesChanged(false);
}

void CJpegOptimizeDlg::OnAdjustBySize()
{
    if (!g_saveWithSize || m_preparing || m_saveTag)
        return;
    UpdateData(TRUE);
    // The photo as the slimming prepares it, before any JPEG.
    JpegSlimSettings prepare = CollectSettings(0, "");
    CQLImage prepared;
    m_slim.SetImages(CurrentImage(), &prepared);
    if (RunOnWorker(&m_slim, &prepare, true) != 0)
        return;
    int quality = m_quality;
    // The runner receives the prepared photo, the colour and adaptive options and the EXIF bytes,
    // and returns the quality through quality; anything other than IDOK changes nothing.
    if (g_saveWithSize(this, &prepared, m_hqColor, ExifBytesIncluded(), m_adaptive ? m_slim.GetAdaptiveTable() : nullptr,
                       &quality)
        != IDOK)
        return;
    m_quality = std::clamp(quality, 1, 100);
    ShowValues();
    ValuesChanged(false);
}

void CJpegOptimizeDlg::OnHelpHqColor()
{
    AfxMessageBox(theUITextTable.GetText(kTextHqColorHelp), MB_OK | MB_ICONINFORMATION);
}

void CJpegOptimizeDlg::OnHelpAdaptive()
{
    AfxMessageBox(theUITextTable.GetText(kTextAdaptiveHelp), MB_OK | MB_ICONINFORMATION);
}

void CJpegOptimizeDlg::OnHelpOptimizeMore()
{
    AfxMessageBox(theUITextTable.GetText(kTextOptimizeMoreHelp), MB_OK | MB_ICONINFORMATION);
}

// ---- saving ---------------------------------------------------------------------

void CJpegOptimizeDlg::OnSaveCopy()
{
    SaveJpeg(kTagSaveCopy);
}

void CJpegOptimizeDlg::OnOK()
{
    SaveJpeg(kTagSave);
}

void CJpegOptimizeDlg::SaveJpeg(int tag)
{
    if (m_saveTag || m_preparing || !m_started)
        return;
    // The name tells the size of the preview made with these values.
    if (WaitForFinalResult() != 0) {
        AfxMessageBox(theUITextTable.GetText(kTextCannotSave));
        return;
    }
    char title[512];
    thePhotoDocument.GetFileTitle(title);
    const std::string name = ProposedJpegName(title, m_sizeMode, m_outputSize.cx, m_outputSize.cy, OutputKB());
    const std::string folder = FolderOf(thePhotoDocument.m_path);
    CLongPathFileDialog dialog(FALSE, "jpg", name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kJpegFilter, this);
    if (!folder.empty())
        dialog.m_ofn.lpstrInitialDir = folder.c_str();
    // An empty path means the dialog was cancelled.
    const std::string path = ChooseSavePath(dialog, QL_FILE_JPEG, this);
    if (path.empty())
        return;
    // kMeasure without kNoWrite makes the job write the JPEG, at the scratch path set next.
    JpegSlimSettings settings = CollectSettings(JpegSlimSettings::kMeasure, "");
    // Written aside first, so that the copy with its metadata is put in place at once.
    const std::string scratch = SlimmedJpegScratch();
    if (scratch.empty() || !settings.SetPath(scratch.c_str())) {
        AfxMessageBox(SaveFailureText(path).c_str());
        return;
    }
    m_settings = settings;
    // Kept for FinishSave, which runs when the job's notice arrives.
    m_savePath = path;
    m_saveTag = tag;
    m_changedWhileSaving = 0;
    EnableSaveButtons(FALSE);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    m_slim.SetImages(CurrentImage(), GetWorkImage());
    // If the job does not start, the buttons come back at once.
    if (!RunJob(&m_slim, &m_settings, tag, 0, 100)) {
        m_saveTag = 0;
        EnableSaveButtons(TRUE);
        AfxMessageBox(theUITextTable.GetText(kTextCannotSave));
    }
}

void CJpegOptimizeDlg::FinishSave(int tag, int jobResult)
{
    // Whatever the outcome, the save is over and the buttons come back.
    m_saveTag = 0;
    EnableSaveButtons(TRUE);
    const std::string scratch = SlimmedJpegScratch();
    if (jobResult != 0) {
        std::remove(scratch.c_str());
        AfxMessageBox(SaveFailureText(m_savePath).c_str());
        return;
    }
    const bool withExif = ExifBytesIncluded() > 0;
    const PhotoWrite written =
        WriteOnto(this, m_savePath, [&] { return PlaceSlimmedJpeg(scratch, m_savePath, withExif); });
    // An overwrite that was declined leaves only the scratch file to remove.
    if (written.declined) {
        std::remove(scratch.c_str());
        return;
    }
    if (!written.saved) {
        AfxMessageBox(SaveFailureText(m_savePath, written.failure).c_str());
        return;
    }
    if (tag == kTagSave) {
        BecomeSavedFile();
        CFilterDlg::OnOK();
        return;
    }
    // Values changed during a save copy are previewed now.
    if (m_changedWhileSaving) {
        m_changedWhileSaving = 0;
        ApplySizeRule();
        UpdatePreview();
    }
}

void CJpegOptimizeDlg::BecomeSavedFile()
{
    // The photo is now the picture the file holds, one undo step away from
    // what it was, and it is that file: a later save back writes there, not
    // over the original.
    CPhotoDocument& doc = thePhotoDocument;
    // After the swap, the document holds the saved result and the dialog's result holds the image
    // as it was.
    std::swap(doc.m_image, result);
    doc.m_history.Push(&doc.m_image, theUITextTable.GetText(kTextSaveForWeb));
    std::snprintf(doc.m_path, sizeof doc.m_path, "%s", m_savePath.c_str());
    doc.m_fileSize = GetFileSize(doc.m_path);
    doc.RememberFile();
    doc.m_exif.ReadFromFile(doc.m_path);
    doc.m_folderList.SetCurrent(doc.m_path);
    // Cleared after the push, since the document now matches the file on disk.
    doc.m_history.SetModified(FALSE);
    if (m_frame && m_frame->m_hWnd)
        m_frame->SetPhotoTitle(doc.m_path);
}

void CJpegOptimizeDlg::OnCancel()
{
    // Cancel is refused while a save or a blocking worker run is under way.
    if (m_saveTag || m_preparing)
        return;
    KillTimer(kNumberTimer);
    StopJobAndWait();
    // Swaps the untouched copy back into the document image when a copy was made.
    if (m_untouched.GetAreaByteSize() != 0)
        std::swap(*CurrentImage(), m_untouched);
    CFilterDlg::OnCancel();
}

int RunJpegOptimizeDlg(CMainFrame* frame)
{
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CJpegOptimizeDlg dialog(frame, frame);
    const int answer = static_cast<int>(dialog.DoModal());
    if (frame && frame->m_hWnd) {
        // The dialog may have swapped the document image, so the main view is pointed at it again.
        frame->m_view.m_imageView.SetImage(&thePhotoDocument.m_image, TRUE);
        frame->SwitchMenu();
    }
    return answer;
}
