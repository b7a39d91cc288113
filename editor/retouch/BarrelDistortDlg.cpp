/*
 * Applies a barrel or pincushion correction, set by a slider, to the document image on the shared
 * algorithm thread. OnCreate makes a small copy of the image; each slider release runs the
 * algorithm from that copy into m_previewJob, and a successful run is swapped into m_preview and
 * painted. m_runningTag records which job is running (-1 none, 0 preview, 1 final); a release
 * during a preview only sets m_previewAgain, so exactly one more preview follows. OK stops any
 * preview and runs the final job on the full image into m_result. Finish then optionally crops the
 * black border, replaces the document image and records an undo step.
 */
#include "editor/retouch/BarrelDistortDlg.h"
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
#include <cstring>
#include <utility>

namespace {

constexpr int kTextBarrel = 110;
constexpr int kTextUnexpectedError = 137;
constexpr int kPreviewTag = 0;
constexpr int kFinalTag = 1;
// A crop narrower or shorter than this is refused and the whole image is kept.
constexpr int kMinCropSide = 10;

// Uses the (6G + 3R + B) / 10 luminance of a B, G, R, A pixel with integer division, so near-black
// counts too: B = 9 alone gives 9 / 10 = 0.
bool IsBlack(const CQLImage& image, LONG x, LONG y)
{
    const BYTE* p = image.GetBuffer(static_cast<UINT>(x), static_cast<UINT>(y));
    return (6 * p[1] + 3 * p[2] + p[0]) / 10 == 0;
}

// The first and one past the last non-black of n samples; (n, 0) when all are black.
template <typename Black>
std::pair<LONG, LONG> NonBlackSpan(LONG n, Black black)
{
    LONG first = 0;
    // For n = 5 with samples 0, 1 and 4 black this gives first = 2 and end = 4.
    while (first < n && black(first))
        ++first;
    LONG end = n;
    while (end > 0 && black(end - 1))
        --end;
    return {first, end};
}

// Copies rectangle r, which must lie inside image, row by row at 4 bytes per pixel. The result is
// built in a local image and moved into target only at the end, so target may be image itself, as
// in CropBlackBorder. Returns FALSE when the new image cannot be created.
BOOL CopyRect(const CQLImage& image, RECT r, CQLImage* target)
{
    CQLImage out;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (out.Create(static_cast<UINT>(w), static_cast<UINT>(h)) != 0)
        return FALSE;
    out.SetOwnAlpha(image.HasOwnAlpha());
    for (LONG y = 0; y < h; ++y)
        std::memcpy(out.GetBuffer(0, static_cast<UINT>(y)),
                    image.GetBuffer(static_cast<UINT>(r.left), static_cast<UINT>(r.top + y)), static_cast<size_t>(w) * 4);
    *target = std::move(out);
    return TRUE;
}

}  // namespace

namespace barrel {

// Finds black edges only along the middle row (left and right) and the middle column (top and
// bottom), then insets one pixel on each side. For a width of 100 with columns 0 to 4 and 95 to 99
// black, left = 6 and right = 94. An all-black line gives the span (n, 0), whose width is
// negative, so the whole image is returned; an empty image also returns the whole.
RECT BlackBorderCrop(const CQLImage& image)
{
    const SIZE s = PictureSize(image);
    const RECT whole{0, 0, s.cx, s.cy};
    if (s.cx == 0 || s.cy == 0)
        return whole;
    const auto [left, right] = NonBlackSpan(s.cx, [&](LONG x) { return IsBlack(image, x, s.cy / 2); });
    const auto [top, bottom] = NonBlackSpan(s.cy, [&](LONG y) { return IsBlack(image, s.cx / 2, y); });
    const RECT r{left + 1, top + 1, right - 1, bottom - 1};
    if (r.right - r.left < kMinCropSide || r.bottom - r.top < kMinCropSide)
        return whole;
    return r;
}

BOOL CropBlackBorder(const CQLImage& image, CQLImage* target)
{
    return CopyRect(image, BlackBorderCrop(image), target);
}

}  // namespace barrel

// NM_RELEASEDCAPTURE fires when the slider thumb is released, so previews run only after a drag
// ends, not during it.
BEGIN_MESSAGE_MAP(CBarrelDistortDlg, CSkinDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_BARREL_AMOUNT, OnAmountReleased)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

CBarrelDistortDlg::CBarrelDistortDlg(CWnd* parent) : CSkinDialog(IDD_BARREL_DISTORT, parent) {}

CBarrelDistortDlg::~CBarrelDistortDlg()
{
    // The job reads and writes this object's images.
    StopAndWait();
}

// Scales the image so its longer side is barrel::kPreviewSide and keeps the aspect ratio, with at
// least 1 pixel per side; a 4000×3000 image gets a height of 0.75 × kPreviewSide. Returning -1
// aborts creation when there is no image or a copy fails.
int CBarrelDistortDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CSkinDialog::OnCreate(cs) == -1)
        return -1;
    const SIZE s = PictureSize(thePhotoDocument.m_image);
    if (s.cx == 0 || s.cy == 0)
        return -1;
    const double scale = static_cast<double>(barrel::kPreviewSide) / std::max(s.cx, s.cy);
    const int w = std::max(1, static_cast<int>(s.cx * scale)), h = std::max(1, static_cast<int>(s.cy * scale));
    CQLImageCodec codec;
    // m_preview starts as a plain copy, so something is painted before the first run finishes.
    if (!codec.Resample(&thePhotoDocument.m_image, &m_previewSource, w, h, 1) ||
        !CopyRect(m_previewSource, RECT{0, 0, w, h}, &m_preview))
        return -1;
    return 0;
}

BOOL CBarrelDistortDlg::OnInitDialog()
{
    m_slider.SubclassDlgItem(IDC_BARREL_AMOUNT, this);
    // Centred at 0, which OnOK treats as no correction.
    m_slider.SetRange(-50, 50);
    m_slider.SetPos(0);
    CSkinDialog::OnInitDialog();
    SendDlgItemMessage(IDC_BARREL_PROGRESS, PBM_SETRANGE32, 0, 100);
    return TRUE;
}

void CBarrelDistortDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Slider(pDX, IDC_BARREL_AMOUNT, m_amount);
    DDX_Check(pDX, IDC_BARREL_AUTO_CROP, m_autoCrop);
}

// Maps the slider's -50..50 to the algorithm's 0..100 (-20 gives 30). m_param is a member because
// the job keeps a pointer to it. m_runningTag is set only when the launch succeeds.
BOOL CBarrelDistortDlg::Start(CQLImage* source, CQLImage* target, int tag)
{
    UpdateData(TRUE);
    m_param = m_amount + 50;
    m_algorithm.SetImages(source, target);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    if (!theAlgorithmThread.RunAlgorithm(&m_algorithm, &m_param, tag, 0, 100))
        return FALSE;
    m_runningTag = tag;
    return TRUE;
}

// Does nothing when no job was started, and busy-waits otherwise.
void CBarrelDistortDlg::StopAndWait()
{
    if (m_runningTag < 0)
        return;
    theAlgorithmThread.StopAlgorithm();
    while (theAlgorithmThread.IsBusy())
        Sleep(10);
    m_runningTag = -1;
}

void CBarrelDistortDlg::OnAmountReleased(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    // A final run owns the thread, so releases are ignored until it ends.
    if (m_runningTag == kFinalTag)
        return;
    // One run at a time: the newer position follows the running preview.
    if (m_runningTag == kPreviewTag) {
        m_previewAgain = TRUE;
        return;
    }
    Start(&m_previewSource, &m_previewJob, kPreviewTag);
}

void CBarrelDistortDlg::OnOK()
{
    if (m_runningTag == kFinalTag)
        return;
    // Frees the thread for the final run and discards any pending preview.
    StopAndWait();
    m_previewAgain = FALSE;
    UpdateData(TRUE);
    // The correction is the identity at 0; the algorithm would still blacken
    // the outermost pixels it cannot interpolate.
    if (m_amount == 0) {
        if (m_result.DuplicateFrom(&thePhotoDocument.m_image))
            Finish();
        else
            MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    // OK stays disabled until the final job succeeds or fails.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    if (!Start(&thePhotoDocument.m_image, &m_result, kFinalTag)) {
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
    }
}

void CBarrelDistortDlg::OnCancel()
{
    StopAndWait();
    CSkinDialog::OnCancel();
}

// A completion is ignored unless its tag matches m_runningTag. A preview stopped by StopAndWait,
// which sets -1, can therefore never be mistaken for the final job.
LRESULT CBarrelDistortDlg::OnAlgorithmNotify(WPARAM kind, LPARAM value)
{
    if (kind == 0) {
        SendDlgItemMessage(IDC_BARREL_PROGRESS, PBM_SETPOS, value == 100 ? 0 : static_cast<WPARAM>(value));
        return 0;
    }
    if (kind != 1 || value != m_runningTag)
        return 0;
    m_runningTag = -1;
    SendDlgItemMessage(IDC_BARREL_PROGRESS, PBM_SETPOS, 0);
    const BOOL succeeded = theAlgorithmThread.GetResult() == 0;
    if (value == kFinalTag) {
        if (succeeded) {
            Finish();
            return 0;
        }
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (succeeded)
        std::swap(m_preview, m_previewJob);
    Invalidate(FALSE);
    if (m_previewAgain) {
        m_previewAgain = FALSE;
        Start(&m_previewSource, &m_previewJob, kPreviewTag);
    }
    return 0;
}

// Crops m_result in place. If the crop fails, OK is enabled again and the dialog stays open. The
// document then takes over m_result, and the change is recorded with kPixelsMoved.
void CBarrelDistortDlg::Finish()
{
    if (m_autoCrop && !barrel::CropBlackBorder(m_result, &m_result)) {
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        MessageBox(theUITextTable.GetText(kTextUnexpectedError), nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    thePhotoDocument.m_image = std::move(m_result);
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(kTextBarrel), kPixelsMoved);
    thePhotoDocument.m_history.SetRefreshFlag();
    EndDialog(IDOK);
}

// Draws a sunken frame just inside the picture control and fits the preview inside it on black.
void CBarrelDistortDlg::OnPaint()
{
    CPaintDC dc(this);
    CWnd* frame = GetDlgItem(IDC_BARREL_PICTURE);
    if (!frame)
        return;
    CRect r;
    frame->GetWindowRect(&r);
    ScreenToClient(&r);
    r.DeflateRect(1, 1);
    dc.Draw3dRect(&r, RGB(128, 128, 128), RGB(240, 240, 240));
    r.DeflateRect(1, 1);
    DrawImageFitted(&dc, r.left, r.top, r.right, r.bottom, &m_preview, RGB(0, 0, 0), FALSE);
}

// Returns IDCANCEL without opening the dialog when no image is loaded.
int RunBarrelDistortDlg(CMainFrame* frame)
{
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CBarrelDistortDlg dialog(frame);
    return static_cast<int>(dialog.DoModal());
}
