/*
 * Blends a reference shot with at most one brighter and one darker shot into an HDR-style preview,
 * steered by four sliders. OnInitDialog makes 512-pixel thumbnails, sorts the other shots by total
 * luminance against the reference and sets the starting slider positions. Each slider release
 * rebalances the three shares, rebuilds the two per-luminance weight tables and recomputes the
 * preview, which OnDrawItem paints beside the source thumbnails. OnOK writes the same tables into
 * the photos' weights, so the merge follows the rule the preview showed.
 */
#include "editor/retouch/HDRDetailDlg.h"

#include "editor/retouch/MultiWork.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/DC.h"

#include <algorithm>
#include <cmath>

namespace {

// m_sliders[i] is bound to kSliderIds[i], so index 0 is highlight, 1 midtone, 2 shadow and 3
// enhance everywhere in this file.
constexpr UINT kSliderIds[4] = {IDC_HDR_HIGHLIGHT, IDC_HDR_MIDTONE, IDC_HDR_SHADOW, IDC_HDR_ENHANCE};

// Sums MergeLuminance over every pixel. The result is only compared with the reference's sum, so
// its scale does not matter.
ULONGLONG LuminanceSum(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    ULONGLONG sum = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const CPixel p = image.GetPixel2(x, y);
            sum += MergeLuminance(p.b, p.g, p.r);
        }
    return sum;
}

// Shares a and b of rest in their previous ratio.
void Split(int rest, int& a, int& b)
{
    // With both shares zero there is no ratio to keep, so they stay zero. Integer division rounds
    // down: a rest of 67 shared by 33 and 33 gives 33 and 33, so the three shares may total less
    // than 100.
    const int total = a + b;
    if (total == 0)
        return;
    a = rest * a / total;
    b = rest * b / total;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHDRDetailDlg, CSkinDialog)
    ON_WM_DRAWITEM()
    ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_HDR_HIGHLIGHT, IDC_HDR_MIDTONE, OnSliderReleased)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_HDR_ENHANCE, OnEnhanceReleased)
END_MESSAGE_MAP()

CHDRDetailDlg::CHDRDetailDlg(CMultiWork* work, CWnd* parent) : CSkinDialog(IDD_HDR_DETAIL, parent), m_work(work)
{
}

// Builds the per-luminance weights for the brighter and darker shot. The shadow share is the
// brighter shot's base and the highlight share the darker shot's; enhance tilts both by luminance.
// With shadow 33, highlight 33 and enhance 50: at k 255, a is 127*50/200 = 31, so bright is 2 and
// dark 64; at k 0, a is -32, so bright is 65 and dark 1. Each entry is clamped to 0..100.
void CHDRDetailDlg::BuildTables(int shadow, int highlight, int enhance, BYTE bright[256], BYTE dark[256])
{
    for (int k = 0; k < 256; ++k) {
        const int a = (k - 128) * enhance / 200;
        bright[k] = static_cast<BYTE>(std::clamp(shadow - a, 0, 100));
        dark[k] = static_cast<BYTE>(std::clamp(highlight + a, 0, 100));
    }
}

// The moved slider keeps its value and the other two share what is left in their old ratio. For
// example, moving highlight to 40 with shadow 33 and midtone 33 gives shadow 30 and midtone 30.
// Any other id only applies the midtone floor.
HDRShares CHDRDetailDlg::Rebalance(HDRShares s, UINT moved)
{
    if (moved == IDC_HDR_HIGHLIGHT)
        Split(100 - s.highlight, s.shadow, s.midtone);
    else if (moved == IDC_HDR_MIDTONE)
        Split(100 - s.midtone, s.highlight, s.shadow);
    else if (moved == IDC_HDR_SHADOW)
        Split(100 - s.shadow, s.highlight, s.midtone);
    // Midtone never drops below 1, even if the shares then total more than 100.
    s.midtone = std::max(1, s.midtone);
    return s;
}

HDRShares CHDRDetailDlg::Shares() const
{
    // The aggregate follows slider indexes 0 to 2: highlight, midtone, shadow.
    return {m_sliders[0].GetPos(), m_sliders[1].GetPos(), m_sliders[2].GetPos()};
}

int CHDRDetailDlg::Enhance() const
{
    return m_sliders[3].GetPos();
}

void CHDRDetailDlg::ReadTables()
{
    const HDRShares s = Shares();
    BuildTables(s.shadow, s.highlight, Enhance(), brightTable, darkTable);
}

BOOL CHDRDetailDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    for (int i = 0; i < 4; ++i) {
        m_sliders[i].SubclassDlgItem(kSliderIds[i], this);
        m_sliders[i].SetRange(0, 100);
    }
    // reference gets a 512-pixel thumbnail of the reference shot and result starts as a copy of
    // it. Any failure here or in the loop closes the dialog with IDCANCEL.
    referencePhoto = m_work->photos[m_work->referenceIndex];
    bool ok = CMultiWork::ThumbnailOfShot(*referencePhoto, &reference, 512) && result.DuplicateFrom(&reference);
    // The comparison uses each photo's stored thumb, not the new 512-pixel thumbnails.
    const ULONGLONG referenceSum = LuminanceSum(referencePhoto->thumb);
    for (int i = 0; ok && i < m_work->PhotoCount(); ++i) {
        if (i == m_work->referenceIndex)
            continue;
        MergePhoto* photo = m_work->photos[i];
        // A shot whose sum ties the reference's counts as darker. When several shots fall on one
        // side, each later one replaces the earlier pointer and thumbnail.
        const bool isBrighter = LuminanceSum(photo->thumb) > referenceSum;
        (isBrighter ? brighterPhoto : darkerPhoto) = photo;
        ok = CMultiWork::ThumbnailOfShot(*photo, isBrighter ? &brighter : &darker, 512);
    }
    if (!ok) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // With only a brighter shot, the highlight share, which feeds the darker table, is zeroed.
    // With no brighter shot, including when there are no other shots, the shadow share is zeroed.
    // Enhance starts at 50.
    HDRShares s{33, 33, 33};
    if (brighterPhoto && !darkerPhoto)
        s = {0, 50, 50};
    else if (!brighterPhoto)
        s = {50, 50, 0};
    m_sliders[0].SetPos(s.highlight);
    m_sliders[1].SetPos(s.midtone);
    m_sliders[2].SetPos(s.shadow);
    m_sliders[3].SetPos(50);
    ComputePreview();
    return TRUE;
}

void CHDRDetailDlg::ComputePreview()
{
    ReadTables();
    UINT w = 0, h = 0;
    reference.GetSize(&w, &h);
    // Stops when Create returns non-zero or the reference is empty, which also keeps w from being
    // zero in the scale below.
    if (result.Create(w, h) != 0 || w == 0)
        return;
    // This is the ratio of full-image width to thumbnail width. The translation t[2], t[5] is
    // divided by s, while the linear part applies to thumbnail coordinates directly. Rounded
    // results are clamped to the thumbnail edges.
    const double s = static_cast<double>(m_work->width) / w;
    auto sampleOf = [&](const CQLImage& thumb, const MergePhoto* photo, int x, int y) {
        UINT tw = 0, th = 0;
        thumb.GetSize(&tw, &th);
        const double* t = photo->transform;
        const int u = static_cast<int>(t[0] * x + t[1] * y + t[2] / s + 0.5);
        const int v = static_cast<int>(t[3] * x + t[4] * y + t[5] / s + 0.5);
        return thumb.GetPixel2(std::clamp(u, 0, static_cast<int>(tw) - 1), std::clamp(v, 0, static_cast<int>(th) - 1));
    };
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const CPixel r = reference.GetPixel2(x, y);
            const int l = MergeLuminance(r.b, r.g, r.r);
            const int b = brightTable[l], d = darkTable[l];
            // The reference takes whatever the other two leave, at least 1, so total is never
            // zero. With bright 2 and dark 64 the reference weight is 34 and the three weights
            // total 100. A missing shot's weight is simply left out of total.
            const int m = std::max(1, 100 - b - d);
            int sum[3] = {r.b * m, r.g * m, r.r * m};
            int total = m;
            auto add = [&](const CPixel& p, int weight) {
                sum[0] += p.b * weight, sum[1] += p.g * weight, sum[2] += p.r * weight;
                total += weight;
            };
            if (brighterPhoto)
                add(sampleOf(brighter, brighterPhoto, x, y), b);
            if (darkerPhoto)
                add(sampleOf(darker, darkerPhoto, x, y), d);
            result.PutPixel(x, y, CPixel{static_cast<BYTE>(sum[0] / total), static_cast<BYTE>(sum[1] / total),
                                         static_cast<BYTE>(sum[2] / total), 255});
        }
    CMultiWork::AutoContrastStretch(result);
}

void CHDRDetailDlg::OnSliderReleased(UINT id, NMHDR*, LRESULT* answer)
{
    // Only ids in the message-map range arrive here. Enhance has its own handler because moving it
    // does not rebalance the shares.
    const HDRShares s = Rebalance(Shares(), id);
    m_sliders[0].SetPos(s.highlight);
    m_sliders[1].SetPos(s.midtone);
    m_sliders[2].SetPos(s.shadow);
    ComputePreview();
    // RDW_UPDATENOW repaints at once, so the owner-drawn preview shows the new result before the
    // handler returns.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    *answer = 0;
}

void CHDRDetailDlg::OnEnhanceReleased(NMHDR*, LRESULT* answer)
{
    ComputePreview();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    *answer = 0;
}

// Each picture fitted into its place with its aspect ratio, centred, in a
// 3-D frame (the place's outer pixel).
void CHDRDetailDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // Controls not listed here fall through to the skin dialog's drawing.
    const CQLImage* image = id == IDC_HDR_PREVIEW     ? &result
                            : id == IDC_HDR_BRIGHTER  ? &brighter
                            : id == IDC_HDR_REFERENCE ? &reference
                            : id == IDC_HDR_DARKER    ? &darker
                                                      : nullptr;
    if (!image) {
        CSkinDialog::OnDrawItem(id, item);
        return;
    }
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r(item->rcItem);
    dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
    UINT iw = 0, ih = 0;
    image->GetSize(&iw, &ih);
    // An empty image leaves only the face-coloured background, with no frame.
    if (iw == 0 || ih == 0)
        return;
    // Grey top-left and white bottom-right give a sunken edge. Deflating by one keeps the picture
    // inside it.
    dc->Draw3dRect(&r, RGB(128, 128, 128), RGB(255, 255, 255));
    r.DeflateRect(1, 1);
    const double scale = std::min(static_cast<double>(r.Width()) / iw, static_cast<double>(r.Height()) / ih);
    // The scale is the tighter of the two ratios, so the whole picture fits; each side is at least
    // 1 pixel.
    const int fw = std::max(1, static_cast<int>(iw * scale)), fh = std::max(1, static_cast<int>(ih * scale));
    const int left = r.left + (r.Width() - fw) / 2, top = r.top + (r.Height() - fh) / 2;
    // The old stretch mode is restored afterwards because the DC belongs to the control.
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    const BITMAPINFO info = DibHeaderOf(*image, static_cast<int>(ih));
    ::StretchDIBits(dc->GetSafeHdc(), left, top, fw, fh, 0, 0, static_cast<int>(iw), static_cast<int>(ih),
                    image->GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
}

void CHDRDetailDlg::OnOK()
{
    // The tables are rebuilt from the sliders, so the stored weights match the last preview.
    ReadTables();
    if (brighterPhoto)
        std::copy(std::begin(brightTable), std::end(brightTable), brighterPhoto->weights);
    if (darkerPhoto)
        std::copy(std::begin(darkTable), std::end(darkTable), darkerPhoto->weights);
    // The reference gets the same remainder, with a floor of 1, that the preview gave it.
    for (int k = 0; k < 256; ++k)
        referencePhoto->weights[k] = static_cast<BYTE>(std::max(1, 100 - brightTable[k] - darkTable[k]));
    CSkinDialog::OnOK();
}
