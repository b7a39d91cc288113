/*
 * Applies a frame template to the photo in source and writes the result to target. Apply chooses
 * one of two paths from the template's m_imageBased flag. The drawn path runs Canvas, Border,
 * Rectangles, Signature, Logo and then Signature again. Canvas must run first, because it creates
 * target and sets m_photo, and every later step places its drawing relative to m_photo. The
 * image-based path reads the frame picture and finds its key-coloured window. It scales the
 * picture so the window matches the photo, turns the key colour into transparency, lays the photo
 * under the picture and adds the signature. m_photo and m_signatureReady are reset on each Apply;
 * m_signatureText is built once per Apply and reused by the second Signature call.
 */
#include "editor/retouch/FrameRenderer.h"

#include "algorithms/ResampleAlgorithm.h"
#include "algorithms/SeparableResizeAlgorithm.h"
#include "imagecore/ParallelFor.h"
#include "platform/afx/WinGdi.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Largest width or height of any image made here: the target canvas, the enlarged signature text,
// the scaled logo and the resampled frame picture.
constexpr int kMaxSide = 32767;

// Brightness on 0..255 with weights of 6, 3 and 1 tenths for green, red and blue; white gives 2550
// / 10 = 255. Logo modes 0 and 1 compare pixels with it, and it reads a logo mask's strength.
int Grey(CPixel p)
{
    return (p.g * 6 + p.r * 3 + p.b) / 10;
}

// Moves base toward colour by a/255: a = 0 keeps base and a = 255 gives colour. For example, base
// 0, colour 200 and a = 128 give 200 * 128 / 255 = 100.
BYTE Mix255(int base, int colour, int a)
{
    return static_cast<BYTE>(std::min(255, (base * (255 - a) + colour * a) / 255));
}

// Half-open test: right and bottom are outside, as in RECT.
bool Inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Positive amounts move each edge outward and negative amounts move it inward.
RECT Grow(const RECT& r, int left, int top, int right, int bottom)
{
    return {r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

// Hue on a circle of 256 steps, as the key colour pass measures it.
int KeyHue(int b, int g, int r)
{
    // Equal channels are grey and get hue 0. The three per-channel terms split the circle into
    // sixths of about 42.5 steps. The base offsets of 0, 85 and -86 for a red, green or blue
    // maximum put pure red at 0 and pure green at 85. Pure blue comes out as 43 - 43 - 86 = -86,
    // which the mask wraps to 170.
    const int mx = std::max({b, g, r}), mn = std::min({b, g, r});
    if (mx == mn)
        return 0;
    const int d = mx - mn;
    const int hr = ((mx - r) * 255 / 3 + d) / (2 * d);
    const int hg = ((mx - g) * 255 / 3 + d) / (2 * d);
    const int hb = ((mx - b) * 255 / 3 + d) / (2 * d);
    int hue;
    if (r == mx)
        hue = hb - hg;
    else if (g == mx)
        hue = hr - hb + 85;
    else
        hue = hg - hr - 86;
    return hue & 0xFF;
}

// Shortest way round the 256-step circle; hues 10 and 250 are min(240, 16) = 16 apart.
int HueDistance(int a, int b)
{
    const int d = std::abs(a - b);
    return std::min(d, 256 - d);
}

enum ColourClass { kNone, kRed, kGreen, kBlue };

// A pixel belongs to a class only when that channel exceeds both others by more than 16. Greys and
// mixed colours are kNone; for example, r = 200, g = 190, b = 0 is kNone, because neither red nor
// green leads the other by more than 16.
ColourClass Classify(CPixel p)
{
    if (p.r > p.g + 16 && p.r > p.b + 16)
        return kRed;
    if (p.g > p.b + 16 && p.g > p.r + 16)
        return kGreen;
    if (p.b > p.g + 16 && p.b > p.r + 16)
        return kBlue;
    return kNone;
}

// A time of half a second or more prints in seconds with one decimal. A shorter one prints as a
// rounded reciprocal, so 0.004 gives "1/250".
const char* FormatShutter(double t, char* buffer, std::size_t size)
{
    if (t >= 0.5)
        std::snprintf(buffer, size, "%.1f", t);
    else
        std::snprintf(buffer, size, "1/%d", static_cast<int>(1 / t + 0.5));
    return buffer;
}

}  // namespace

// The colour's alpha sets the mix for every channel, and the base's alpha is returned as it was,
// so drawing never changes the target's transparency.
CPixel FrameRenderer::BlendPixelOver(CPixel base, CPixel colour)
{
    return {Mix255(base.b, colour.b, colour.a), Mix255(base.g, colour.g, colour.a), Mix255(base.r, colour.r, colour.a),
            base.a};
}

// Opacity in percent for a soft rectangle whose edge fades over 2r pixels. h and v are the
// distances to the nearest vertical and horizontal edges. dx and dy are how far each falls short
// of 2r. The opacity drops linearly with the length of (dx, dy), which rounds the corners. For
// example, r = 5 and a point 3 pixels in from the left edge, far from the others, give dx = 7, d =
// 7 and (10 - 7) * 100 / 10 = 30.
int FrameRenderer::GetCornerOpacity(int x, int y, int r, const RECT& rect)
{
    if (r == 0)
        return 100;
    const int c = 2 * r;
    // The 100000 cap only bounds the value; any distance of c or more already gives no fade on
    // that axis.
    const int h = std::min({x - static_cast<int>(rect.left), static_cast<int>(rect.right) - x, 100000});
    const int v = std::min({y - static_cast<int>(rect.top), static_cast<int>(rect.bottom) - y, 100000});
    const int dx = h < c ? c - h : 0;
    const int dy = v < c ? c - v : 0;
    if (dx == 0 && dy == 0)
        return 100;
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (d > c)
        return 0;
    return static_cast<int>((c - d) * 100 / c);
}

// m_template must be set before the base Apply runs, and a nonzero result from the base counts as
// failure. Progress reaches 100 only on full success.
HRESULT FrameRenderer::Apply(const void* params)
{
    m_template = static_cast<const FrameTemplate*>(params);
    if (!m_template || EffectAlgorithm::Apply(params) != 0)
        return E_FAIL;
    UINT w = 0, h = 0;
    source->GetSize(&w, &h);
    m_photoWidth = static_cast<int>(w);
    m_photoHeight = static_cast<int>(h);
    // Cleared so that the signature is rendered again for this template and this photo.
    m_signatureReady = false;
    const HRESULT result = m_template->m_imageBased ? ApplyImageBased() : ApplyDrawn();
    if (result == 0)
        Progress(100);
    return result;
}

// Border and rectangles go under the signature and the logo.
HRESULT FrameRenderer::ApplyDrawn()
{
    if (!Canvas())
        return E_FAIL;
    Border();
    Rectangles();
    if (!Signature())
        return E_FAIL;
    // The canvas, border, rectangles and first signature are already in target when this code is
    // returned.
    if (!Logo())
        return kLogoFailed;
    // Drawn once more, over the logo.
    return Signature() ? 0 : E_FAIL;
}

// Left and right margins are resolved against the photo's width, and top and bottom against its
// height. A photo of 1000×800 with margins of 50 gives a 1100×900 target with m_photo = {50, 50,
// 1050, 850}.
bool FrameRenderer::Canvas()
{
    const CanvasSettings& c = m_template->m_canvas;
    const int left = c.left.Resolve(m_photoWidth), right = c.right.Resolve(m_photoWidth);
    const int top = c.top.Resolve(m_photoHeight), bottom = c.bottom.Resolve(m_photoHeight);
    // 64-bit sums, so large margins cannot wrap before the size check.
    const std::int64_t tw = std::int64_t{m_photoWidth} + left + right;
    const std::int64_t th = std::int64_t{m_photoHeight} + top + bottom;
    if (tw < 1 || th < 1 || tw > kMaxSide || th > kMaxSide ||
        target->Create(static_cast<UINT>(tw), static_cast<UINT>(th)) != 0)
        return false;
    // A negative margin puts that edge of m_photo outside target, so the photo is cut on that
    // side; inside m_photo, pixels are read from source shifted by the margins.
    m_photo = {left, top, static_cast<LONG>(tw - right), static_cast<LONG>(th - bottom)};
    // Progress runs from 0 to 20 over the rows.
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x)
            target->PutPixel(x, y, Inside(m_photo, x, y) ? source->GetPixel2(x - left, y - top) : c.colour);
        if (y % 20 == 0)
            Progress(static_cast<int>(y * 20 / th));
    }
    return true;
}

// Only types 0 to 3 are drawn. Type 0 is a plain band, 1 adds a drop shadow, 2 splits the band
// into two colours along a diagonal, and 3 is a two-colour pattern. Every band pixel is blended by
// its colour's alpha. Progress runs from 20 to 40.
void FrameRenderer::Border()
{
    const BorderSettings& b = m_template->m_border;
    if (!b.enabled || b.type > 3)
        return;
    // The left margin's sign alone chooses whether the band lies outside the photo (positive) or
    // over its edge (negative); all four widths are then used as absolute values.
    const int leftSigned = b.left.Resolve(m_photoWidth);
    const int left = std::abs(leftSigned), right = std::abs(b.right.Resolve(m_photoWidth));
    const int top = std::abs(b.top.Resolve(m_photoHeight)), bottom = std::abs(b.bottom.Resolve(m_photoHeight));
    const bool over = leftSigned < 0; // a border over the photo's edge
    const RECT outer = over ? m_photo : Grow(m_photo, left, top, right, bottom);
    const RECT inner = over ? Grow(m_photo, -left, -top, -right, -bottom) : m_photo;
    const RECT& slope = over ? inner : outer; // the two-colour diagonal

    const int blur = b.shadowBlur.Resolve(m_photoWidth);
    const int sx = b.shadowX.Resolve(m_photoWidth), sy = b.shadowY.Resolve(m_photoHeight);
    // The shadow rectangle is the outer rectangle grown by the blur radius and shifted by the
    // offsets. Only the part outside the outer rectangle is drawn, and it fades over its edges
    // through GetCornerOpacity.
    RECT shadow = Grow(outer, blur, blur, blur, blur);
    shadow = {shadow.left + sx, shadow.top + sy, shadow.right + sx, shadow.bottom + sy};

    UINT tw = 0, th = 0;
    target->GetSize(&tw, &th);
    for (int y = 0; y < static_cast<int>(th); ++y) {
        for (int x = 0; x < static_cast<int>(tw); ++x) {
            const CPixel t = target->GetPixel2(x, y);
            const bool band = Inside(outer, x, y) && !Inside(inner, x, y);
            if (!band) {
                if (b.type == 1 && !Inside(outer, x, y) && Inside(shadow, x, y)) {
                    CPixel c = b.shadowColour;
                    c.a = static_cast<BYTE>(c.a * GetCornerOpacity(x, y, blur, shadow) / 100);
                    target->PutPixel(x, y, BlendPixelOver(t, c));
                }
                continue;
            }
            CPixel colour = b.colour;
            if (b.type == 2) {
                const double l = slope.left, tp = slope.top, r = slope.right, bt = slope.bottom;
                // The line runs from the slope rectangle's bottom-left corner to its top-right
                // corner. Pixels on it or to its right and below get rightBottomColour. A
                // zero-width slope keeps the single colour and avoids a division by zero.
                if (r != l && (bt - tp) / (r - l) * (x - l) >= bt - y - 1)
                    colour = b.rightBottomColour;
            } else if (b.type == 3) {
                // Pattern 0 gives row stripes, 1 column stripes, 2 a pixel that is odd when either
                // coordinate is odd, and anything else a diagonal checkerboard. Odd pixels take
                // colour and even pixels take secondColour.
                const bool odd = b.pattern == 0   ? (y & 1)
                                 : b.pattern == 1 ? (x & 1)
                                 : b.pattern == 2 ? ((x | y) & 1)
                                                  : ((x + y) & 1);
                colour = odd ? b.colour : b.secondColour;
            }
            target->PutPixel(x, y, BlendPixelOver(t, colour));
        }
        if (y % 20 == 0)
            Progress(20 + static_cast<int>(y * 20 / static_cast<int>(th)));
    }
}

// Each rectangle is drawn as a stack of 1-pixel outlines, one per pixel of line width, each one
// pixel inside the previous. The offsets are measured outward from the photo's edges. The first
// outline starts half the width outside the requested line. Progress runs from 40 to 60.
void FrameRenderer::Rectangles()
{
    UINT tw = 0, th = 0;
    target->GetSize(&tw, &th);
    const RECT bounds{0, 0, static_cast<LONG>(tw), static_cast<LONG>(th)};
    const auto blend = [&](int x, int y, CPixel colour) {
        if (Inside(bounds, x, y))
            target->PutPixel(x, y, BlendPixelOver(target->GetPixel2(x, y), colour));
    };
    const auto& rects = m_template->m_rectangles;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const FrameRectangle& r = rects[i];
        // Widths are limited to 0 to 5; 0 draws nothing.
        const int width = std::clamp(static_cast<int>(r.lineWidth), 0, 5);
        const int half = width / 2;
        // With m_photo = {50, 50, 1050, 850}, offsets of 10 and width 3, half = 1. The outlines
        // then span x from 39 to 1061 (exclusive), then 40 to 1060, then 41 to 1059.
        int x0 = m_photo.left - half - r.left.Resolve(m_photoWidth);
        int x1 = m_photo.right + r.right.Resolve(m_photoWidth) + half;
        int y0 = m_photo.top - half - r.top.Resolve(m_photoHeight);
        int y1 = m_photo.bottom + r.bottom.Resolve(m_photoHeight) + half;
        // x1 and y1 are exclusive, so the far lines are at x1 - 1 and y1 - 1. The side lines skip
        // the top and bottom rows so that corners are not blended twice.
        for (int n = 0; n < width; ++n, ++x0, ++y0, --x1, --y1) {
            // Only the part of each line inside the target is walked.
            const int xa = std::max(x0, 0), xb = std::min(x1, static_cast<int>(tw));
            for (int x = xa; x < xb; ++x) {
                blend(x, y0, r.colour);
                // An outline one pixel tall, or one pixel wide for the sides, would otherwise
                // blend the same line twice.
                if (y1 - 1 != y0)
                    blend(x, y1 - 1, r.colour);
            }
            const int ya = std::max(y0 + 1, 0), yb = std::min(y1 - 1, static_cast<int>(th));
            for (int y = ya; y < yb; ++y) {
                blend(x0, y, r.colour);
                if (x1 - 1 != x0)
                    blend(x1 - 1, y, r.colour);
            }
        }
        Progress(40 + static_cast<int>(i * 20 / rects.size()));
    }
}

// The text image is black on white, so its red channel is the inverse of the text's coverage.
// White (255) is skipped, and k = 255 - o mixes the signature colour in; o = 64 gives k = 191,
// about three quarters colour. The target's alpha is kept.
bool FrameRenderer::Signature()
{
    const SignatureSettings& s = m_template->m_signature;
    if (!s.enabled)
        return true;
    std::string text;
    FormatCaption(s.text, text);
    const int height = s.height.Resolve(m_photoHeight);
    // An empty caption or a height below one pixel draws nothing and still counts as success.
    if (text.empty() || height < 1)
        return true; // nothing to draw
    // The scaled text is made by the first call of this Apply only; the second call in ApplyDrawn
    // reuses it.
    if (!m_signatureReady && !RenderSignature(s, text, height))
        return false;
    m_signatureReady = true;
    Progress(70);
    UINT sw = 0, sh = 0;
    m_signatureText.GetSize(&sw, &sh);
    const int w = static_cast<int>(sw), h = static_cast<int>(sh);
    if (w < 1 || h < 1)
        return true;
    const CQLImage& small = m_signatureText;

    int x = m_photo.left + s.x.Resolve(m_photoWidth);
    const int y = m_photo.top + s.y.Resolve(m_photoHeight);
    // x is the anchor: align 1 puts the text's right end there, 2 centres it, and any other value
    // starts the text there.
    if (s.align == 1)
        x -= w;
    else if (s.align == 2)
        x -= w / 2;
    UINT tw = 0, th = 0;
    target->GetSize(&tw, &th);
    for (int j = 0; j < h; ++j) {
        const int ty = y + j;
        if (ty < 0 || ty >= static_cast<int>(th))
            continue;
        for (int i = 0; i < w; ++i) {
            const int tx = x + i;
            const BYTE o = small.GetPixel2(i, j).r;
            if (o == 255 || tx < 0 || tx >= static_cast<int>(tw))
                continue;
            const int k = 255 - o;
            const CPixel t = target->GetPixel2(tx, ty);
            target->PutPixel(tx, ty, {Mix255(t.b, s.colour.b, k), Mix255(t.g, s.colour.g, k),
                                      Mix255(t.r, s.colour.r, k), t.a});
        }
    }
    Progress(80);
    return true;
}

// Drawn at six times the size and scaled down for smooth edges; a text too
// wide for that is drawn at the largest smaller factor that fits.
bool FrameRenderer::RenderSignature(const SignatureSettings& s, const std::string& text, int height)
{
    // Each try renders the text again at height times the factor. The first size with both sides
    // within kMaxSide is kept; if even factor 1 is too large, the result is false. Height 30 at
    // factor 6 draws the text 180 pixels tall; a 1200×180 image then scales to 200×30.
    CQLImage big;
    int factor = 6;
    for (; factor >= 1; --factor) {
        if (!RenderTextToImage(s.face, height * factor, text.c_str(), &big))
            return false;
        UINT bw = 0, bh = 0;
        big.GetSize(&bw, &bh);
        if (bw <= kMaxSide && bh <= kMaxSide)
            break;
    }
    if (factor < 1)
        return false;
    UINT bw = 0, bh = 0;
    big.GetSize(&bw, &bh);
    // Integer division by the factor; a result of zero frees m_signatureText, so Signature finds
    // nothing to draw.
    const int w = static_cast<int>(bw) / factor, h = static_cast<int>(bh) / factor;
    if (w < 1 || h < 1) {
        m_signatureText.Free();
        return true;
    }
    // This codec's Resample reports success as nonzero.
    return CQLImageCodec().Resample(&big, &m_signatureText, w, h, 1) != 0;
}

// Mode 0 keeps a logo pixel only where it is brighter than the target, and mode 1 only where it is
// darker. Modes 2 and 3 mix the logo in by a mask's grey; other modes draw nothing. A file that
// cannot be loaded or a size that cannot be scaled returns false, which ApplyDrawn reports as
// kLogoFailed.
bool FrameRenderer::Logo()
{
    const LogoSettings& l = m_template->m_logo;
    if (!l.enabled)
        return true;
    CQLImageCodec codec;
    CQLImage logo, mask;
    if (!codec.LoadFile(l.path, &logo))
        return false;
    if (l.mode == 2 && !codec.LoadFile(l.maskPath, &mask))
        return false;
    // Mode 3 builds the mask from the logo's own alpha, written to all four channels so that Grey
    // reads it back unchanged.
    if (l.mode == 3) {
        if (!mask.DuplicateFrom(&logo))
            return false;
        UINT mw = 0, mh = 0;
        mask.GetSize(&mw, &mh);
        for (UINT y = 0; y < mh; ++y)
            for (UINT x = 0; x < mw; ++x) {
                const BYTE a = mask.GetPixel2(x, y).a;
                mask.PutPixel(x, y, {a, a, a, a});
            }
    }
    UINT lw = 0, lh = 0;
    logo.GetSize(&lw, &lh);
    // The width is resolved against the photo's height.
    const int w = l.width.Resolve(m_photoHeight);
    // The height keeps the logo's aspect ratio: a 400×100 logo at w = 60 gets h = 60 * 100 / 400 =
    // 15. The 64-bit product keeps large sizes from overflowing.
    const int h = lw ? static_cast<int>(std::int64_t{w} * lh / lw) : 0;
    const int left = m_photo.left + l.x.Resolve(m_photoWidth);
    const int top = m_photo.top + l.y.Resolve(m_photoHeight);
    Progress(85);
    const bool masked = l.mode == 2 || l.mode == 3;
    // The logo and its mask are scaled in place to the same w×h, so that one index reads both.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || !codec.Resample(&logo, &logo, w, h, 1) ||
        (masked && !codec.Resample(&mask, &mask, w, h, 1)))
        return false;
    Progress(90);
    UINT tw = 0, th = 0;
    target->GetSize(&tw, &th);
    for (int j = 0; j < h; ++j) {
        const int ty = top + j;
        if (ty < 0 || ty >= static_cast<int>(th))
            continue;
        for (int i = 0; i < w; ++i) {
            const int tx = left + i;
            if (tx < 0 || tx >= static_cast<int>(tw))
                continue;
            const CPixel L = logo.GetPixel2(i, j), T = target->GetPixel2(tx, ty);
            if (l.mode == 0) {
                if (Grey(T) < Grey(L))
                    target->PutPixel(tx, ty, L);
            } else if (l.mode == 1) {
                if (Grey(L) < Grey(T))
                    target->PutPixel(tx, ty, L);
            } else if (masked) {
                // A mask grey of 0 leaves the target as it is; 255 takes the logo pixel's colour.
                const int m = Grey(mask.GetPixel2(i, j));
                if (m != 0)
                    target->PutPixel(tx, ty, {Mix255(T.b, L.b, m), Mix255(T.g, L.g, m), Mix255(T.r, L.r, m), T.a});
            }
        }
    }
    Progress(100);
    return true;
}

// Every pixel of the key colour's class widens a bounding box. Rows are split into bands, each
// band builds its own box, and the boxes are merged under the mutex.
bool FrameRenderer::FindPhotoWindow(const CQLImage& picture, CPixel key, RECT* window)
{
    const ColourClass want = Classify(key);
    UINT pw = 0, ph = 0;
    picture.GetSize(&pw, &ph);
    // Bounding box of the key's class, per band of rows, then merged.
    struct Box {
        // The starting values are an empty box: a band with no match leaves the merged box
        // unchanged under min and max. cr < 0 afterwards means no pixel matched.
        int cl = INT32_MAX, cr = -1, rt = INT32_MAX, rb = -1;
    };
    std::mutex lock;
    Box all;
    imagecore::ParallelFor(0, static_cast<int>(ph), pw, [&](int from, int to) {
        Box box;
        for (int y = from; y < to; ++y) {
            const auto* row = reinterpret_cast<const CPixel*>(picture.GetBuffer(0, y));
            for (int x = 0; x < static_cast<int>(pw); ++x)
                if (Classify(row[x]) == want) {
                    box.cl = std::min(box.cl, x);
                    box.cr = std::max(box.cr, x);
                    box.rt = std::min(box.rt, y);
                    box.rb = std::max(box.rb, y);
                }
        }
        const std::lock_guard<std::mutex> hold(lock);
        all = {std::min(all.cl, box.cl), std::max(all.cr, box.cr), std::min(all.rt, box.rt), std::max(all.rb, box.rb)};
    });
    const int cl = all.cl, cr = all.cr, rt = all.rt, rb = all.rb;
    if (cr < 0)
        return false;
    // The window starts one pixel left of and above the box when there is room, and sizes count
    // both ends. Matches in x 100..399 and y 50..249 give wl = 99, wt = 49, ww = 301, wh = 201, so
    // the window is {99, 49, 400, 250}.
    const int wl = cl > 0 ? cl - 1 : 0, wt = rt > 0 ? rt - 1 : 0;
    const int ww = cr - wl + 1, wh = rb - wt + 1;
    if (ww <= 64 || wh <= 64)
        return false;
    *window = {wl, wt, wl + ww, wt + wh};
    return true;
}

// The first pass sets each pixel's alpha from how near its hue is to the key's hue and how
// strongly coloured it is. Key-hued, saturated pixels go transparent, while greys and other hues
// stay opaque. The second pass stretches those alphas and removes the key colour's tint from the
// pixels that remain.
void FrameRenderer::ApplyKeyColour(CQLImage& picture, CPixel key)
{
    CPixel hsb = key;
    CQLImageCodec().RGB2HSB(&hsb, 1);
    const int keyHue = hsb.r; // byte 2: hue
    UINT pw = 0, ph = 0;
    picture.GetSize(&pw, &ph);
    const std::size_t count = std::size_t{pw} * ph;
    auto* pixels = reinterpret_cast<CPixel*>(picture.GetBuffer(0, 0));

    std::size_t histogram[256] = {};
    for (std::size_t i = 0; i < count; ++i) {
        CPixel& p = pixels[i];
        const int d = HueDistance(KeyHue(p.b, p.g, p.r), keyHue);
        // The hue weight f is 255 within 32 steps of the key, fades linearly to 0 at 48, and is 0
        // beyond.
        const int f = d < 32 ? 255 : d < 48 ? (48 - d) * 255 / 16 : 0;
        const int mx = std::max({p.b, p.g, p.r}), mn = std::min({p.b, p.g, p.r});
        const int l = (mx + mn) / 2;
        const double s = std::sqrt(double(p.b - l) * (p.b - l) + double(p.g - l) * (p.g - l) + double(p.r - l) * (p.r - l));
        // s is the pixel's distance from its own grey. Pure blue against a blue key gives l = 127,
        // s ≈ 220, f = 255 and alpha 255 - 220 = 35.
        p.a = static_cast<BYTE>(std::max(0, 255 - static_cast<int>(s * f / 255)));
        ++histogram[p.a];
    }
    int t = 0;
    // t is the number of histogram bins needed to cover the lowest 5% of alphas, capped at 250.
    // Fewer than 20 pixels leave t at 0.
    if (count >= 20) {
        std::size_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += histogram[i];
            ++t;
            if (sum >= count / 20)
                break;
        }
        if (t >= 251)
            t = 250;
    }
    for (std::size_t i = 0; i < count; ++i) {
        CPixel& p = pixels[i];
        // Alphas below t become fully transparent, 253 and above become opaque, and the rest
        // stretch linearly. With t = 10, an alpha of 131 becomes 121 * 255 / 242 = 127.
        const int a = p.a < t ? 0 : p.a >= 253 ? 255 : (p.a - t) * 255 / (252 - t);
        p.a = static_cast<BYTE>(a);
        if (a == 0)
            continue;
        // Take the key colour's share out, then grey what stays near its hue.
        const auto unmix = [a](int c, int k) { return std::clamp((c * 255 + (a - 255) * k) / a, 0, 255); };
        const int b = unmix(p.b, key.b), g = unmix(p.g, key.g), r = unmix(p.r, key.r);
        const int k = HueDistance(KeyHue(b, g, r), keyHue);
        // q is 0 within 24 steps of the key, 255 from 64 on, and (k - 24) * 255 / 40 between, so k
        // = 44 gives 127. The pixel is pulled toward its grey by the complement of q scaled by
        // alpha, so key-hued and half-transparent edges lose their tint.
        const int q = k < 24 ? 0 : k >= 64 ? 255 : (k * 255 - 6120) / 40;
        const int n = q * a / 255;
        const int l = (std::max({b, g, r}) + std::min({b, g, r})) / 2;
        p.b = static_cast<BYTE>((b * n + l * (255 - n)) / 255);
        p.g = static_cast<BYTE>((g * n + l * (255 - n)) / 255);
        p.r = static_cast<BYTE>((r * n + l * (255 - n)) / 255);
    }
}

HRESULT FrameRenderer::ApplyImageBased()
{
    CQLImage picture;
    // A square photo takes the portrait picture.
    const bool portrait = !(m_photoHeight < m_photoWidth);
    if (!m_template->ReadPicture(portrait, &picture))
        return E_FAIL;
    RECT window{};
    if (!FindPhotoWindow(picture, m_template->m_freeShape.keyColour, &window))
        return E_FAIL;
    UINT pw = 0, ph = 0;
    picture.GetSize(&pw, &ph);
    // Scaling the whole picture by sx and sy makes the window exactly the photo's size. A 1000×800
    // picture with window {100, 100, 600, 500} and a 1000×800 photo gives sx = sy = 2, a 2000×1600
    // frame and the photo at (200, 200).
    const double sx = double(m_photoWidth) / (window.right - window.left);
    const double sy = double(m_photoHeight) / (window.bottom - window.top);
    const std::int64_t frameW = static_cast<std::int64_t>(pw * sx), frameH = static_cast<std::int64_t>(ph * sy);
    const int offX = static_cast<int>(window.left * sx), offY = static_cast<int>(window.top * sy);
    // The target is enlarged if needed so that the photo fits at its offset.
    const std::int64_t tw = std::max<std::int64_t>(frameW, std::int64_t{offX} + m_photoWidth);
    const std::int64_t th = std::max<std::int64_t>(frameH, std::int64_t{offY} + m_photoHeight);
    if (tw > kMaxSide || th > kMaxSide)
        return E_FAIL;
    m_photo = {offX, offY, offX + m_photoWidth, offY + m_photoHeight};

    ResampleAlgorithm resample;
    resample.SetImages(&picture, target);
    resample.SetCallback(GetCallback());
    resample.SetRange(RangeAt(0), RangeAt(70));
    const ResizeParams size{static_cast<INT>(tw), static_cast<INT>(th)};
    if (resample.Apply(&size) != 0)
        return E_FAIL;
    Progress(70);
    // Run after resampling, so that the alpha follows the scaled picture's smooth edges.
    ApplyKeyColour(*target, m_template->m_freeShape.keyColour);

    // Shrunk round a photo of a few pixels, the window is lost in the frame
    // and so would the photo be.
    bool shows = false;
    // A photo's own transparency shows through the window as its colours do.
    const bool ownAlpha = source->HasOwnAlpha();
    for (int j = 0; j < m_photoHeight; ++j)
        for (int i = 0; i < m_photoWidth; ++i) {
            const CPixel p = source->GetPixel2(i, j);
            const CPixel t = target->GetPixel2(offX + i, offY + j);
            // The frame's alpha decides how much of the photo shows: the photo takes 255 - a and
            // the frame takes a.
            const int a = t.a;
            shows = shows || a < 128;
            // With the photo's own alpha, the result is the frame's alpha plus the photo's alpha
            // over the frame's transparent share, rounded. Otherwise the frame's alpha stays.
            const BYTE alpha = ownAlpha ? static_cast<BYTE>(a + (p.a * (255 - a) + 127) / 255) : t.a;
            target->PutPixel(offX + i, offY + j,
                             {static_cast<BYTE>((p.b * (255 - a) + t.b * a) >> 8),
                              static_cast<BYTE>((p.g * (255 - a) + t.g * a) >> 8),
                              static_cast<BYTE>((p.r * (255 - a) + t.r * a) >> 8), alpha});
        }
    // The photo counts as shown only if some pixel over it is less than half opaque.
    if (!shows)
        return kPhotoTooSmall;
    return Signature() ? 0 : E_FAIL;
}

void FrameRenderer::FormatCaption(const char* text, std::string& out) const
{
    static const ExifFields kEmpty{};
    const ExifFields& f = m_exif ? *m_exif : kEmpty;
    const bool exif = f.hasExif != 0;
    out.clear();
    char buffer[64];
    // Without EXIF (no fields set, or hasExif zero), every code but %U expands to nothing. An
    // unknown code, including "%%", is dropped together with its '%'. Expansion stops once 255
    // bytes are reached, and a final expansion that runs past that is trimmed.
    for (const char* p = text; *p && out.size() < 255; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // A '%' at the end of the text ends the caption.
        const char code = *++p;
        if (!code)
            break;
        switch (code) {
        case 'A':
        case 'a': {
            const double fn = f.fNumber != 0 ? f.fNumber : f.aperture;
            if (exif && fn != 0) {
                std::snprintf(buffer, sizeof buffer, "F%.1f", fn);
                out += buffer;
            }
            break;
        }
        case 'C':
        case 'c':
            if (exif)
                out += f.model;
            break;
        case 'I':
        case 'i':
            if (exif && f.isoSpeed != 0) {
                // The ISO value is read as 16 bits.
                std::snprintf(buffer, sizeof buffer, "ISO%d", static_cast<int>(static_cast<WORD>(f.isoSpeed)));
                out += buffer;
            }
            break;
        case 'S':
        case 's': {
            // The exposure time is exact; the record keeps the shutter speed
            // value only to the millisecond, which turns 1/60 into 1/59.
            const double t = f.exposureTime != 0 ? f.exposureTime : f.shutterSpeed;
            if (exif && t > 0)
                out += FormatShutter(t, buffer, sizeof buffer);
            break;
        }
        case 'T':
            if (exif)
                out += f.dateTime;
            break;
        case 't':
            if (exif) {
                // The part before the first space, with colons and hyphens turned to slashes.
                std::string date = f.dateTime;
                date = date.substr(0, date.find(' '));
                std::replace(date.begin(), date.end(), ':', '/');
                std::replace(date.begin(), date.end(), '-', '/');
                out += date;
            }
            break;
        case 'U':
        case 'u':
            if (m_userText)
                out += m_userText;
            break;
        default:
            break;
        }
    }
    if (out.size() > 255)
        out.resize(255);
}

// The text is measured with the font, a 32-bit bitmap of exactly that size is drawn white with
// black text, and its pixels are copied into image. The result is 0 when the font, the DC, the
// image or the bitmap cannot be made, and also for text of zero extent, such as an empty string.
int FrameRenderer::RenderTextToImage(const char* face, int height, const char* text, CQLImage* image)
{
    const auto first = static_cast<unsigned char>(face[0]);
    // An empty face name, or one whose first byte is 128 or above, asks for the GB2312 character
    // set; any other name asks for ANSI. Weight 400 is the normal weight.
    const BYTE charset = first == 0 || first >= 128 ? GB2312_CHARSET : ANSI_CHARSET;
    HFONT font = CreateFont(height, 0, 0, 0, 400, FALSE, FALSE, FALSE, charset, 0, 0, 0, 0, face);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!font || !dc) {
        if (font)
            DeleteObject(font);
        if (dc)
            DeleteDC(dc);
        return 0;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int length = static_cast<int>(std::strlen(text));
    SIZE extent{};
    int ok = GetTextExtentPoint32(dc, text, length, &extent) && extent.cx > 0 && extent.cy > 0 &&
             image->Create(static_cast<UINT>(extent.cx), static_cast<UINT>(extent.cy)) == 0;
    if (ok) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = extent.cx;
        // The bitmap and the image share the same size and 32-bit pixels, so its bits are copied
        // directly as the image's area.
        info.bmiHeader.biHeight = -extent.cy; // top-down rows, as the image
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ok = bitmap && bits;
        if (ok) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            PatBlt(dc, 0, 0, extent.cx, extent.cy, WHITENESS);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            TextOut(dc, 0, 0, text, length);
            // Finishes any drawing still queued before the bits are read.
            GdiFlush();
            std::memcpy(image->GetBuffer(0, 0), bits, std::size_t{image->GetAreaByteSize()});
            SelectObject(dc, oldBitmap);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    // The original objects are selected back before the font and DC are deleted.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    return ok ? 1 : 0;
}
