// CxImage: the alpha plane and the selection mask.
#include "imagecore/XImage.h"

#include "imagecore/AlphaStrip.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// --- Alpha -----------------------------------------------------------------------

bool CxImage::AlphaCreate()
{
    if (!m_pDib)
        return false;
    // No plane can exist before the pixels do. An existing plane is kept as it is, and a new one
    // comes from calloc, so every alpha value starts at 0.
    if (!m_pAlpha)
        m_pAlpha = static_cast<BYTE*>(std::calloc(PlaneSize(), 1));
    return m_pAlpha != nullptr;
}

void CxImage::AlphaDelete()
{
    // With pGhost set, the plane is not freed here; the pointer is cleared either way, so later
    // calls see no plane.
    if (!m_info.pGhost)
        std::free(m_pAlpha);
    m_pAlpha = nullptr;
}

void CxImage::AlphaClear() { AlphaSet(0); }

void CxImage::AlphaSet(BYTE level)
{
    if (m_pAlpha)
        std::memset(m_pAlpha, level, PlaneSize());
}

void CxImage::AlphaSet(LONG x, LONG y, BYTE level)
{
    // The plane holds GetWidth() bytes per row; a missing plane or a point outside the image makes
    // the call do nothing.
    if (m_pAlpha && IsInside(x, y))
        m_pAlpha[static_cast<std::size_t>(y) * GetWidth() + x] = level;
}

BYTE CxImage::AlphaGet(LONG x, LONG y) const
{
    // 0 comes back both for a point outside the image and when there is no plane, so a caller
    // cannot tell either case from a transparent pixel.
    if (m_pAlpha && IsInside(x, y))
        return m_pAlpha[static_cast<std::size_t>(y) * GetWidth() + x];
    return 0;
}

void CxImage::AlphaInvert()
{
    if (!m_pAlpha)
        return;
    const std::size_t n = PlaneSize();
    // Each byte becomes 255 minus itself, e.g. 200 becomes 55.
    for (std::size_t i = 0; i < n; ++i)
        m_pAlpha[i] = static_cast<BYTE>(255 - m_pAlpha[i]);
}

// Copying from itself or from an image of another size is refused. AlphaCreate makes this image's
// plane when it has none, and nAlphaMax is taken over along with the bytes.
bool CxImage::AlphaCopy(const CxImage& from)
{
    // The height must match too: a shorter source plane would be overrun.
    if (!from.m_pAlpha || &from == this || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight())
        return false;
    if (!AlphaCreate())
        return false;
    std::memcpy(m_pAlpha, from.m_pAlpha, PlaneSize());
    m_info.nAlphaMax = from.m_info.nAlphaMax;
    return true;
}

bool CxImage::AlphaFlip()
{
    if (!m_pAlpha)
        return false;
    const std::size_t w = GetWidth();
    std::vector<BYTE> row(w);
    // Rows y and h - 1 - y are swapped through one row buffer: with h = 5, rows 0 and 4 swap, then
    // 1 and 3, and row 2 stays.
    for (DWORD y = 0, h = GetHeight(); y < h / 2; ++y) {
        BYTE* a = m_pAlpha + y * w;
        BYTE* b = m_pAlpha + (h - 1 - y) * w;
        std::memcpy(row.data(), a, w);
        std::memcpy(a, b, w);
        std::memcpy(b, row.data(), w);
    }
    return true;
}

bool CxImage::AlphaMirror()
{
    if (!m_pAlpha)
        return false;
    const std::size_t w = GetWidth();
    for (DWORD y = 0; y < GetHeight(); ++y)
        std::reverse(m_pAlpha + y * w, m_pAlpha + (y + 1) * w);
    return true;
}

bool CxImage::AlphaSplit(CxImage* dest) const
{
    if (!m_pAlpha || !dest || dest == this)
        return false;
    // The grey image is built in tmp and handed to dest by Transfer only after Create has
    // succeeded, so dest is untouched on failure.
    CxImage tmp;
    if (!tmp.Create(GetWidth(), GetHeight(), 8, m_info.dwType))
        return false;
    tmp.SetGrayPalette();
    // Copied row by row, because the plane is packed at width bytes per row while the target's
    // rows are reached through RowPtr.
    for (DWORD y = 0; y < GetHeight(); ++y)
        std::memcpy(tmp.RowPtr(static_cast<LONG>(y)), m_pAlpha + static_cast<std::size_t>(y) * GetWidth(), GetWidth());
    dest->Transfer(tmp);
    return true;
}

void CxImage::AlphaPaletteClear()
{
    RGBQUAD* pal = GetPalette();
    for (DWORD i = 0; pal && i < m_head.biClrUsed; ++i)
        pal[i].rgbReserved = 0;
}

bool CxImage::HasAlphaPalette() const
{
    const RGBQUAD* pal = GetPalette();
    for (DWORD i = 0; pal && i < m_head.biClrUsed; ++i)
        if (pal[i].rgbReserved)
            return true;
    return false;
}

bool CxImage::AlphaStrip()
{
    // Palette alpha counts only with a palette, bAlphaPaletteEnabled set, and at least one entry
    // whose rgbReserved is non-zero.
    const bool paletteAlpha = GetPalette() && m_info.bAlphaPaletteEnabled && HasAlphaPalette();
    // With neither a plane nor palette alpha there is nothing to lay onto the background, so false
    // comes back and the image is left unchanged.
    if (!m_pDib || (!m_pAlpha && !paletteAlpha))
        return false;
    const RGBQUAD bg = m_info.nStripColor;
    const LONG w = m_head.biWidth;
    const LONG h = m_head.biHeight;
    const int amax = m_info.nAlphaMax;
    auto blend = [](BYTE back, BYTE c, int a) { return imagecore::BlendOnto(back, c, static_cast<unsigned>(a)); };
    CxImage tmp;
    if (!MakeTarget(tmp, GetWidth(), GetHeight(), 24))
        return false;
    for (LONG y = 0; y < h; ++y) {
        BYTE* out = tmp.RowPtr(y);
        const BYTE* alpha = m_pAlpha ? m_pAlpha + static_cast<std::size_t>(y) * w : nullptr;
        for (LONG x = 0; x < w; ++x) {
            const RGBQUAD c = GetPixelColorUnchecked(x, y);
            // Without a plane, every pixel counts as 255 before scaling. Example: plane value 128
            // with nAlphaMax 255 gives 128, and a palette entry with rgbReserved 128 then gives
            // 128 * 128 / 255 = 64.
            int a = (alpha ? alpha[x] : 255) * amax / 255;
            if (paletteAlpha)
                a = a * c.rgbReserved / 255;
            out[3 * x] = blend(bg.rgbBlue, c.rgbBlue, a);
            out[3 * x + 1] = blend(bg.rgbGreen, c.rgbGreen, a);
            out[3 * x + 2] = blend(bg.rgbRed, c.rgbRed, a);
        }
    }
    // tmp's own alpha plane is deleted after CopyPlanesTo, so the image that Transfer leaves here
    // has no alpha plane.
    CopyPlanesTo(tmp);
    tmp.AlphaDelete();
    Transfer(tmp);
    return true;
}

// --- Selection ----------------------------------------------------------------------

void CxImage::ResetSelectionBox()
{
    // An empty box, with left at the width, right at 0, bottom at the height and top at 0, so the
    // first GrowBox min and max take the new values outright.
    m_info.rSelectionBox = RECT{m_head.biWidth, 0, 0, m_head.biHeight};
}

bool CxImage::SelectionCreate()
{
    if (!m_pDib)
        return false;
    // An existing mask is cleared, not kept, and the box is reset even when calloc fails.
    if (m_pSelection)
        std::memset(m_pSelection, 0, PlaneSize());
    else
        m_pSelection = static_cast<BYTE*>(std::calloc(PlaneSize(), 1));
    ResetSelectionBox();
    return m_pSelection != nullptr;
}

void CxImage::SelectionDelete()
{
    if (!m_info.pGhost)
        std::free(m_pSelection);
    m_pSelection = nullptr;
    ResetSelectionBox();
}

void CxImage::SelectionClear()
{
    if (m_pSelection)
        std::memset(m_pSelection, 0, PlaneSize());
    ResetSelectionBox();
}

void CxImage::SelectionInvert()
{
    if (!m_pSelection)
        return;
    const std::size_t n = PlaneSize();
    for (std::size_t i = 0; i < n; ++i)
        m_pSelection[i] = static_cast<BYTE>(255 - m_pSelection[i]);
    // The inverted mask may reach anywhere.
    m_info.rSelectionBox = RECT{0, m_head.biHeight, m_head.biWidth, 0};
}

bool CxImage::SelectionCopy(const CxImage& from)
{
    if (!from.m_pSelection || &from == this || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight())
        return false;
    // The mask is made here when this image has none yet; SelectionCreate resets the box, and the
    // copy then overwrites it with the source's.
    if (!m_pSelection && !SelectionCreate())
        return false;
    std::memcpy(m_pSelection, from.m_pSelection, PlaneSize());
    m_info.rSelectionBox = from.m_info.rSelectionBox;
    return true;
}

bool CxImage::IsInsideSelection(LONG x, LONG y) const
{
    if (!IsInside(x, y))
        return false;
    // No mask means the whole image is selected. With a mask, only bytes of exactly 255 count, so
    // a partial value such as 128 is outside.
    return !m_pSelection || m_pSelection[static_cast<std::size_t>(y) * GetWidth() + x] == 255;
}

namespace {

// Grows the box (left, bottom inclusive; right, top exclusive) to take in
// the pixels l <= x < r, b <= y < t.
void GrowBox(RECT& box, LONG l, LONG b, LONG r, LONG t)
{
    box.left = std::min(box.left, l);
    box.right = std::max(box.right, r);
    box.bottom = std::min(box.bottom, b);
    box.top = std::max(box.top, t);
}

} // namespace

bool CxImage::SelectionAddRect(RECT r)
{
    if (!m_pDib || (!m_pSelection && !SelectionCreate()))
        return false;
    // The corners may come in either order and are sorted first. Example: RECT{-5, 2, 3, 10} gives
    // l = -5, rr = 3, b = 2, t = 10; the box grows to x = -5 unclipped, while the fill covers only
    // columns 0 to 2 of rows 2 to 9.
    const LONG l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const LONG b = std::min(r.top, r.bottom), t = std::max(r.top, r.bottom);
    GrowBox(m_info.rSelectionBox, l, b, rr, t);
    const LONG x0 = std::max<LONG>(l, 0), x1 = std::min<LONG>(rr, m_head.biWidth);
    const LONG y0 = std::max<LONG>(b, 0), y1 = std::min<LONG>(t, m_head.biHeight);
    for (LONG y = y0; y < y1; ++y)
        if (x1 > x0)
            std::memset(m_pSelection + static_cast<std::size_t>(y) * GetWidth() + x0, 255, x1 - x0);
    return true;
}

bool CxImage::SelectionAddEllipse(RECT r)
{
    if (!m_pDib)
        return false;
    const LONG l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const LONG b = std::min(r.top, r.bottom), t = std::max(r.top, r.bottom);
    // Wide arithmetic: corners anywhere in the LONG range must not overflow.
    const long long rx = (static_cast<long long>(rr) - l) / 2;
    const long long ry = (static_cast<long long>(t) - b) / 2;
    // A rectangle 1 pixel wide or high has a half-axis of 0 after integer division and is refused
    // before any mask is made.
    if (rx == 0 || ry == 0)
        return false;
    if (!m_pSelection && !SelectionCreate())
        return false;
    // Example: RECT{0, 0, 10, 6} gives rx = 5, ry = 3 and the centre (5, 3).
    const long long xc = (static_cast<long long>(l) + rr) / 2;
    const long long yc = (static_cast<long long>(b) + t) / 2;
    // The box takes in every pixel the ellipse may set: x and y within the half-axes of the centre.
    auto fit = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    GrowBox(m_info.rSelectionBox, fit(xc - rx), fit(yc - ry), fit(xc + rx + 1), fit(yc + ry + 1));
    const LONG x0 = static_cast<LONG>(std::max<long long>(xc - rx, 0));
    const LONG x1 = static_cast<LONG>(std::min<long long>(xc + rx, m_head.biWidth - 1));
    for (LONG x = x0; x <= x1; ++x) {
        const double d = (static_cast<double>(x) - xc) / rx;
        // A hair more, so that rounding cannot drop a row the formula reaches exactly.
        const double half = ry * std::sqrt(std::max(0.0, 1.0 - d * d)) + 1e-9;
        // In that example, the centre column x = 5 has half-height 3, so rows 0 to 6 are set; at x
        // = 0 and x = 10 the half-height is about 0, so only row 3 is set. Rows are clipped to the
        // image.
        const LONG ylo = static_cast<LONG>(std::max<double>(std::ceil(yc - half), 0));
        const LONG yhi = static_cast<LONG>(std::min<double>(std::floor(yc + half), m_head.biHeight - 1));
        for (LONG y = ylo; y <= yhi; ++y)
            m_pSelection[static_cast<std::size_t>(y) * GetWidth() + x] = 255;
    }
    return true;
}

namespace {

enum : BYTE { kOpen = 0, kOutline = 1, kReached = 2 };

// One byte per image pixel: kOutline for drawn edges, kReached for cells the fill got to, and
// kOpen for the rest. Plot drops any point outside w by h.
struct WorkMask {
    std::vector<BYTE> bits;
    LONG w, h;
    void Plot(LONG x, LONG y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[static_cast<std::size_t>(y) * w + x] = kOutline;
    }
    // Twice, stepping along x and along y, so that flat and steep edges
    // are both closed.
    void Segment(POINT a, POINT b)
    {
        const long long dx = static_cast<long long>(b.x) - a.x;
        const long long dy = static_cast<long long>(b.y) - a.y;
        Plot(a.x, a.y);
        Plot(b.x, b.y);
        if (dx != 0) {
            // The loop runs at most from one column before the left edge to one past the right, so
            // a segment reaching far off the image costs about w + 2 steps, not its full length.
            const LONG from = std::max<LONG>(std::min(a.x, b.x), -1), to = std::min<LONG>(std::max(a.x, b.x), w);
            for (LONG x = from; x <= to; ++x)
                Plot(x, static_cast<LONG>(std::lround(a.y + (static_cast<double>(x) - a.x) * dy / dx)));
        }
        if (dy != 0) {
            const LONG from = std::max<LONG>(std::min(a.y, b.y), -1), to = std::min<LONG>(std::max(a.y, b.y), h);
            for (LONG y = from; y <= to; ++y)
                Plot(static_cast<LONG>(std::lround(a.x + (static_cast<double>(y) - a.y) * dx / dy)), y);
        }
    }
};

} // namespace

// The outline of each ring is drawn into a work mask, and the area outside it is flood-filled from
// the border of its box. Every cell the fill could not reach becomes 255 in the selection.
bool CxImage::SelectionAddPolygon(const POINT* points, LONG npoints)
{
    if (!m_pDib || !points || npoints < 3)
        return false;
    const LONG w = m_head.biWidth, h = m_head.biHeight;
    WorkMask mask{std::vector<BYTE>(PlaneSize(), kOpen), w, h};

    // Outline, ring by ring, and the box of all points.
    LONG bl = 0x7FFFFFFF, bb = 0x7FFFFFFF, br = -0x7FFFFFFF, bt = -0x7FFFFFFF;
    LONG start = 0;
    for (LONG i = 0; i <= npoints; ++i) {
        // A point with x == -1 ends the current ring, as does the end of the array; a ring of two
        // or more points is closed back to its first point.
        if (i == npoints || points[i].x == -1) {
            if (i - 1 > start)
                mask.Segment(points[i - 1], points[start]);
            start = i + 1;
            continue;
        }
        if (i > start)
            mask.Segment(points[i - 1], points[i]);
        bl = std::min(bl, points[i].x);
        br = std::max(br, points[i].x);
        bb = std::min(bb, points[i].y);
        bt = std::max(bt, points[i].y);
    }
    if (bl > br)
        return false;

    // The box grown by one pixel and clipped; everything the fill from its
    // border cannot reach is the outline or inside it.
    const LONG x0 = static_cast<LONG>(std::max<long long>(bl - 1LL, 0));
    const LONG x1 = static_cast<LONG>(std::min<long long>(br + 1LL, w - 1));
    const LONG y0 = static_cast<LONG>(std::max<long long>(bb - 1LL, 0));
    const LONG y1 = static_cast<LONG>(std::min<long long>(bt + 1LL, h - 1));
    if (x0 > x1 || y0 > y1)
        return false;
    if (!m_pSelection && !SelectionCreate())
        return false;

    auto at = [&](LONG x, LONG y) -> BYTE& { return mask.bits[static_cast<std::size_t>(y) * w + x]; };
    std::vector<POINT> seeds; // grows as needed: no seed is ever dropped
    for (LONG x = x0; x <= x1; ++x) {
        seeds.push_back(POINT{x, y0});
        seeds.push_back(POINT{x, y1});
    }
    for (LONG y = y0; y <= y1; ++y) {
        seeds.push_back(POINT{x0, y});
        seeds.push_back(POINT{x1, y});
    }
    // Scanline fill: each seed is widened left and right over open cells and the run is marked
    // reached. One seed is then pushed for each open run in the rows above and below.
    while (!seeds.empty()) {
        const POINT p = seeds.back();
        seeds.pop_back();
        if (at(p.x, p.y) != kOpen)
            continue;
        LONG l = p.x, r = p.x;
        while (l > x0 && at(l - 1, p.y) == kOpen)
            --l;
        while (r < x1 && at(r + 1, p.y) == kOpen)
            ++r;
        for (LONG x = l; x <= r; ++x)
            at(x, p.y) = kReached;
        for (LONG ny : {p.y - 1, p.y + 1}) {
            if (ny < y0 || ny > y1)
                continue;
            for (LONG x = l; x <= r; ++x)
                if (at(x, ny) == kOpen && (x == l || at(x - 1, ny) != kOpen))
                    seeds.push_back(POINT{x, ny});
        }
    }
    // The outline and the inside both stay unreached. Bytes already set elsewhere in the mask are
    // kept, so polygons add to the selection.
    for (LONG y = y0; y <= y1; ++y)
        for (LONG x = x0; x <= x1; ++x)
            if (at(x, y) != kReached)
                m_pSelection[static_cast<std::size_t>(y) * w + x] = 255;
    // The box takes the vertices' extent clipped to the image, with right and top one past the
    // last column and row.
    GrowBox(m_info.rSelectionBox, std::max<LONG>(bl, 0), std::max<LONG>(bb, 0),
            static_cast<LONG>(std::min<long long>(br + 1LL, w)), static_cast<LONG>(std::min<long long>(bt + 1LL, h)));
    return true;
}
