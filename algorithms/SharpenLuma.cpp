/*
 * Sharpens an image's luma in place: each pixel goes to the codec's YUV form, its Y is pushed away
 * from the mean of its four neighbours by amount/256 of a compressed difference, and it returns to
 * B, G, R with its alpha byte kept. SharpenLuma first fills a plane with the unmodified luma of
 * each band's edge rows, then sharpens bands in parallel, taking each inner row's luma just before
 * the row above it changes. Each row goes through AVX2 when that is the active SIMD level, then
 * SSE2 in groups of four, then a scalar tail, each path starting at the x where the previous one
 * stopped. QuickSharpen is SharpenLuma with amount 150.
 */
#include "algorithms/SharpenLuma.h"

#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "imagecore/Simd.h"
#include "platform/codec/ColorForms.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The luma change of one pixel against the mean of its four neighbours.
inline int SharpenedLuma(int c, int b, int amount)
{
    // c is the pixel's luma and b the neighbour mean. Differences above 32 grow at a quarter rate:
    // c = 200, b = 100 gives d = 100, compressed to 32 + 68 / 4 = 49.
    int d = c > b ? c - b : b - c;
    if (d > 32)
        d = 32 + (d - 32) / 4;
    // The change points away from the mean; when b equals c, d is 0 and the sign does not matter.
    if (b >= c)
        d = -d;
    // With amount 150 and the example above, 150 x 49 = 7350, shifted right by 8 gives 28, so the
    // luma becomes 228.
    const long long v = c + ((static_cast<long long>(amount) * d) >> 8); // any amount without overflow
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

#if defined(__SSE2__)
// The codec's YUV formulas for four pixels in 32-bit lanes, with the products
// that leave 16 bits split so that every multiply-add stays exact:
// 38470 G = 19235 (G + G), 32768 B = 32767 B + B, 32768 R = 32767 R + R.
struct Yuv4 {
    // One value per pixel in each 32-bit lane, not yet clamped to 0..255.
    __m128i y, u, v;
};

// Takes four B, G, R, A pixels, one per 32-bit lane, and returns Y, U and V rounded by adding
// 32768 before the 16-bit shift.
inline Yuv4 ToYuv(__m128i p)
{
    // madd_epi16 on this gives B x low weight + R x high weight in one step.
    const __m128i br = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF)); // B low, R high
    const __m128i ga = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0x00FF00FF));
    const __m128i g = _mm_and_si128(ga, _mm_set1_epi32(0xFF));
    const __m128i b = _mm_and_si128(p, _mm_set1_epi32(0xFF));
    const __m128i r = _mm_srli_epi32(br, 16);
    // G in both 16-bit halves, so one madd yields 19235 G + 19235 G.
    const __m128i gg = _mm_or_si128(g, _mm_slli_epi32(g, 16));
    const __m128i half = _mm_set1_epi32(32768), offset = _mm_set1_epi32((128 << 16) + 32768);
    Yuv4 out;
    out.y = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32((19595 << 16) | 7471)),
                                                       _mm_madd_epi16(gg, _mm_set1_epi32((19235 << 16) | 19235))),
                                         half),
                           16);
    // U adds B once more and 128 << 16 to centre it; the single constant -21709 multiplies only
    // the low half, since G's high half is zero.
    out.u = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32((-11059 << 16) | 32767)),
                                                       _mm_madd_epi16(g, _mm_set1_epi32(-21709))),
                                         _mm_add_epi32(b, offset)),
                           16);
    out.v = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, _mm_set1_epi32((32767 << 16) | (-5329 & 0xFFFF))),
                                                       _mm_madd_epi16(g, _mm_set1_epi32(-27439))),
                                         _mm_add_epi32(r, offset)),
                           16);
    return out;
}

// Clamps each 32-bit lane to 0..255 with 16-bit min and max: a lane in -32768..32767 has a high
// half of 0 or -1, and both clamp to 0, so lanes in that range come out right.
inline __m128i ClampLanes(__m128i v)
{
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi32(255));
}

// Back to B, G, R with the given alpha bytes (already in place).
inline __m128i ToRgb(__m128i y, __m128i u, __m128i v, __m128i alpha)
{
    // U and V are centred on 0 before the weights are applied, so u = v = 128 gives back B = G = R
    // = Y; for example Y 100 gives 100 in each channel, because (0 + 512) >> 10 is 0.
    const __m128i uu = _mm_sub_epi32(u, _mm_set1_epi32(128)), vv = _mm_sub_epi32(v, _mm_set1_epi32(128));
    const __m128i one = _mm_set1_epi32(1 << 16);
    // (u', 1) . (1814, 512) and the like: 16-bit pairs of small values.
    const __m128i u1 = _mm_or_si128(_mm_and_si128(uu, _mm_set1_epi32(0xFFFF)), one);
    const __m128i v1 = _mm_or_si128(_mm_and_si128(vv, _mm_set1_epi32(0xFFFF)), one);
    const __m128i uv = _mm_or_si128(_mm_and_si128(uu, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(vv, 16));
    // R = Y + (1436 v' + 512) >> 10, and B = Y + (1814 u' + 512) >> 10, the 512 coming from the
    // pair's high weight times 1.
    const __m128i r = _mm_add_epi32(y, _mm_srai_epi32(_mm_madd_epi16(v1, _mm_set1_epi32((512 << 16) | 1436)), 10));
    const __m128i b = _mm_add_epi32(y, _mm_srai_epi32(_mm_madd_epi16(u1, _mm_set1_epi32((512 << 16) | 1814)), 10));
    // G takes both chroma terms from one pair, -352 u' - 714 v', and adds 512 separately before
    // the shift.
    const __m128i g = _mm_add_epi32(
        y, _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uv, _mm_set1_epi32((-714 << 16) | (-352 & 0xFFFF))),
                                        _mm_set1_epi32(512)),
                          10));
    // Each channel is clamped, then moved to its byte, so alpha has the top byte alone.
    const __m128i rgb = _mm_or_si128(_mm_or_si128(ClampLanes(b), _mm_slli_epi32(ClampLanes(g), 8)),
                                     _mm_slli_epi32(ClampLanes(r), 16));
    return _mm_or_si128(rgb, alpha);
}

// Four luma bytes, zero-extended to four 32-bit lanes; memcpy allows any alignment.
inline __m128i Load4(const BYTE* p)
{
    int v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}
#endif

#if defined(__x86_64__)
// The same formulas eight pixels at a time.
struct Yuv8 {
    __m256i y, u, v;
};

// Same weights as ToYuv, with 256-bit madd across eight lanes.
__attribute__((target("avx2"))) inline Yuv8 ToYuv8(__m256i p)
{
    const __m256i br = _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xFF));
    const __m256i b = _mm256_and_si256(p, _mm256_set1_epi32(0xFF));
    const __m256i r = _mm256_srli_epi32(br, 16);
    const __m256i gg = _mm256_or_si256(g, _mm256_slli_epi32(g, 16));
    const __m256i half = _mm256_set1_epi32(32768), offset = _mm256_set1_epi32((128 << 16) + 32768);
    Yuv8 out;
    out.y = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, _mm256_set1_epi32((19595 << 16) | 7471)),
                                          _mm256_madd_epi16(gg, _mm256_set1_epi32((19235 << 16) | 19235))),
                         half),
        16);
    out.u = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, _mm256_set1_epi32((-11059 << 16) | 32767)),
                                          _mm256_madd_epi16(g, _mm256_set1_epi32(-21709))),
                         _mm256_add_epi32(b, offset)),
        16);
    out.v = _mm256_srai_epi32(
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(br, _mm256_set1_epi32((32767 << 16) | (-5329 & 0xFFFF))),
                             _mm256_madd_epi16(g, _mm256_set1_epi32(-27439))),
            _mm256_add_epi32(r, offset)),
        16);
    return out;
}

// Unlike ClampLanes, uses 32-bit min and max, so any lane value clamps correctly.
__attribute__((target("avx2"))) inline __m256i ClampLanes8(__m256i v)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

__attribute__((target("avx2"))) inline __m256i ToRgb8(__m256i y, __m256i u, __m256i v, __m256i alpha)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i uu = _mm256_sub_epi32(u, _mm256_set1_epi32(128)), vv = _mm256_sub_epi32(v, _mm256_set1_epi32(128));
    const __m256i one = _mm256_set1_epi32(1 << 16);
    const __m256i u1 = _mm256_or_si256(_mm256_and_si256(uu, low), one);
    const __m256i v1 = _mm256_or_si256(_mm256_and_si256(vv, low), one);
    const __m256i uv = _mm256_or_si256(_mm256_and_si256(uu, low), _mm256_slli_epi32(vv, 16));
    const __m256i r =
        _mm256_add_epi32(y, _mm256_srai_epi32(_mm256_madd_epi16(v1, _mm256_set1_epi32((512 << 16) | 1436)), 10));
    const __m256i b =
        _mm256_add_epi32(y, _mm256_srai_epi32(_mm256_madd_epi16(u1, _mm256_set1_epi32((512 << 16) | 1814)), 10));
    const __m256i g = _mm256_add_epi32(
        y, _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32((-714 << 16) | (-352 & 0xFFFF))),
                                              _mm256_set1_epi32(512)),
                             10));
    const __m256i rgb = _mm256_or_si256(_mm256_or_si256(ClampLanes8(b), _mm256_slli_epi32(ClampLanes8(g), 8)),
                                        _mm256_slli_epi32(ClampLanes8(r), 16));
    return _mm256_or_si256(rgb, alpha);
}

// Eight luma bytes, zero-extended to eight 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i LoadLuma8(const BYTE* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// LumaRow's vector part; returns where it stopped.
__attribute__((target("avx2"))) int LumaRowAvx2(const BYTE* p, BYTE* luma, int w)
{
    // Only whole groups of eight; the caller's later loops finish the row.
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i y = ClampLanes8(ToYuv8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * x))).y);
        const __m256i words = _mm256_packs_epi32(y, y);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        // The packs work per 128-bit half, so the four lumas of each half sit in that half's first
        // four bytes; interleaving the first dwords of both halves puts all eight in order.
        const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + x), eight);
    }
    return x;
}

// SharpenRow's vector part, for amounts that the 128-bit path takes too;
// returns where it stopped.
__attribute__((target("avx2"))) int SharpenRowAvx2(BYTE* p, const BYTE* l, int w, bool inner, int amount)
{
    // Outside the 16-bit range this returns 0, and SharpenRow's SSE2 loop skips such amounts too,
    // so the scalar loop handles the whole row.
    if (amount < -32768 || amount > 32767)
        return 0;
    const __m256i factor = _mm256_set1_epi32(amount);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * x));
        const Yuv8 yuv = ToYuv8(px);
        __m256i y = ClampLanes8(yuv.y);
        if (inner) {
            const __m256i c = LoadLuma8(l + x);
            // The mean of left, right, upper and lower luma; the rows above and below are w bytes
            // away in the plane.
            const __m256i b = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_add_epi32(LoadLuma8(l + x - 1), LoadLuma8(l + x + 1)),
                                 _mm256_add_epi32(LoadLuma8(l + x - w), LoadLuma8(l + x + w))),
                2);
            const __m256i diff = _mm256_sub_epi32(c, b);
            __m256i d = _mm256_abs_epi32(diff);
            const __m256i over = _mm256_cmpgt_epi32(d, _mm256_set1_epi32(32));
            const __m256i past = _mm256_srli_epi32(_mm256_sub_epi32(d, _mm256_set1_epi32(32)), 2);
            d = _mm256_blendv_epi8(d, _mm256_add_epi32(_mm256_set1_epi32(32), past), over);
            const __m256i neg = _mm256_cmpgt_epi32(_mm256_add_epi32(b, _mm256_set1_epi32(1)), c); // b >= c
            // XOR with the all-ones mask, then subtracting it, negates d where b >= c and leaves
            // it unchanged elsewhere.
            d = _mm256_sub_epi32(_mm256_xor_si256(d, neg), neg);
            __m256i sharp = _mm256_add_epi32(c, _mm256_srai_epi32(_mm256_mullo_epi32(d, factor), 8));
            sharp = ClampLanes8(sharp);
            // A group needs the frame blend only when it holds column 0 or column w - 1; with w =
            // 16, the group at x = 8 covers 8..15 and 16 > 15 selects it.
            if (x == 0 || x + 8 > w - 1) {
                // Frame columns keep their luma.
                const __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
                const __m256i frame = _mm256_or_si256(_mm256_cmpeq_epi32(lane, _mm256_setzero_si256()),
                                                      _mm256_cmpeq_epi32(lane, _mm256_set1_epi32(w - 1)));
                y = _mm256_blendv_epi8(sharp, y, frame);
            } else {
                y = sharp;
            }
        }
        // The alpha byte is copied from the input pixel unchanged.
        const __m256i alpha = _mm256_and_si256(px, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4 * x),
                            ToRgb8(y, ClampLanes8(yuv.u), ClampLanes8(yuv.v), alpha));
    }
    return x;
}
#endif

// Writes the unmodified luma of one row into the plane. The scalar tail takes byte 2 of the
// converted pixel, the same slot SharpenRow sharpens.
void LumaRow(const BYTE* p, BYTE* luma, int w)
{
    int x = 0;
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2)
        x = LumaRowAvx2(p, luma, w);
#endif
#if defined(__SSE2__)
    for (; x + 4 <= w; x += 4) {
        const __m128i y = ClampLanes(ToYuv(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x))).y);
        // Two saturating packs put the four lumas in the low four bytes.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(y, y), y);
        const int v = _mm_cvtsi128_si32(packed);
        std::memcpy(luma + x, &v, 4);
    }
#endif
    for (; x < w; ++x) {
        BYTE yuv[4] = {p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]};
        qlcodec::RgbToYuvPixel(yuv);
        luma[x] = yuv[2];
    }
}

// One row in place: to YUV, luma sharpened unless on the frame, back.
void SharpenRow(BYTE* p, const BYTE* l, int w, bool inner, int amount)
{
    // p is the row of pixels, l the same row in the luma plane, and inner is false on the image's
    // top and bottom rows, which are converted to YUV and back without sharpening.
    int x = 0;
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2)
        x = SharpenRowAvx2(p, l, w, inner, amount);
#endif
#if defined(__SSE2__)
    if (amount >= -32768 && amount <= 32767) {
        // The multiply below works on 16-bit halves, which is why the amount must fit in 16 bits.
        const __m128i amount16 = _mm_set1_epi16(static_cast<short>(amount));
        for (; x + 4 <= w; x += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
            const Yuv4 yuv = ToYuv(px);
            __m128i y = ClampLanes(yuv.y);
            if (inner) {
                const __m128i c = Load4(l + x);
                // On an inner row the neighbours of the frame columns lie in the
                // plane's rows above and below: read, then not used.
                const __m128i b = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(Load4(l + x - 1), Load4(l + x + 1)),
                                                               _mm_add_epi32(Load4(l + x - w), Load4(l + x + w))),
                                                 2);
                const __m128i diff = _mm_sub_epi32(c, b);
                __m128i d = _mm_max_epi16(diff, _mm_sub_epi32(_mm_setzero_si128(), diff)); // |c - b| <= 255
                const __m128i over = _mm_cmpgt_epi32(d, _mm_set1_epi32(32));
                d = _mm_or_si128(_mm_andnot_si128(over, d),
                                 _mm_and_si128(over, _mm_add_epi32(_mm_set1_epi32(32),
                                                                   _mm_srli_epi32(_mm_sub_epi32(d, _mm_set1_epi32(32)), 2))));
                const __m128i neg = _mm_cmpgt_epi32(_mm_add_epi32(b, _mm_set1_epi32(1)), c); // b >= c
                d = _mm_sub_epi32(_mm_xor_si128(d, neg), neg);
                // amount x d in 32 bits from the 16-bit halves, then >> 8
                const __m128i d16 = _mm_packs_epi32(d, d);
                const __m128i prod = _mm_unpacklo_epi16(_mm_mullo_epi16(d16, amount16), _mm_mulhi_epi16(d16, amount16));
                __m128i sharp = _mm_add_epi32(c, _mm_srai_epi32(prod, 8));
                sharp = ClampLanes(sharp);
                if (x == 0 || x + 4 > w - 1) {
                    // Frame columns keep their luma.
                    const __m128i lane = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
                    const __m128i frame = _mm_or_si128(_mm_cmpeq_epi32(lane, _mm_setzero_si128()),
                                                       _mm_cmpeq_epi32(lane, _mm_set1_epi32(w - 1)));
                    // Frame lanes take the unsharpened Y, the others the sharpened one.
                    y = _mm_or_si128(_mm_and_si128(frame, y), _mm_andnot_si128(frame, sharp));
                } else {
                    y = sharp;
                }
            }
            const __m128i alpha = _mm_and_si128(px, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * x),
                             ToRgb(y, ClampLanes(yuv.u), ClampLanes(yuv.v), alpha));
        }
    }
#endif
    // Converts the remaining pixels in place; columns 0 and w - 1 and non-inner rows only
    // round-trip through YUV.
    for (; x < w; ++x) {
        BYTE* q = p + 4 * x;
        qlcodec::RgbToYuvPixel(q);
        if (inner && x > 0 && x < w - 1)
            q[2] = static_cast<BYTE>(SharpenedLuma(l[x], (l[x - 1] + l[x + 1] + l[x - w] + l[x + w]) >> 2, amount));
        qlcodec::YuvToRgbPixel(q);
    }
}

} // namespace

// Returns 0 for a null or empty image or when the plane cannot be allocated, and 1 otherwise.
int SharpenLuma(CQLImage* image, int amount)
{
    if (!image || image->GetAreaByteSize() == 0)
        return 0;
    UINT uw = 0, uh = 0;
    image->GetSize(&uw, &uh);
    const int w = static_cast<int>(uw), h = static_cast<int>(uh);

    // The unmodified luma, read by the neighbours.
    std::unique_ptr<BYTE[]> plane(new (std::nothrow) BYTE[std::size_t{uw} * uh]);
    if (!plane)
        return 0;
    BYTE* const luma = plane.get();
    auto lumaOf = [&](int y) { LumaRow(image->GetBuffer(0, y), luma + static_cast<std::size_t>(y) * w, w); };
    // Bands of rows, each sharpened top down right after the luma of its
    // next row is taken, while that row is still in cache. The first and
    // last row of every band go first: the bands next to it read them while
    // they change their own rows.
    constexpr int kBand = 32;
    // For h = 100 this gives 4 bands, the last covering rows 96 to 99.
    const int bands = (h + kBand - 1) / kBand;
    auto lastOf = [&](int band) { return std::min(h, (band + 1) * kBand) - 1; };
    // Runs before any row changes, so a band's edge rows hold unmodified luma when the band next
    // to it reads them.
    imagecore::ParallelFor(0, bands, std::size_t{uw} * 2, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            lumaOf(b * kBand);
            // Skips the second call when a band has only one row.
            if (lastOf(b) > b * kBand)
                lumaOf(lastOf(b));
        }
    });
    // Row y reads plane rows y - 1, y and y + 1. Row y - 1 was taken before that row changed, and
    // row y + 1 is taken here before y is sharpened.
    imagecore::ParallelFor(0, bands, std::size_t{uw} * 3 * kBand, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int last = lastOf(b);
            for (int y = b * kBand; y <= last; ++y) {
                // The band's last row was already taken in the first pass.
                if (y + 1 < last)
                    lumaOf(y + 1);
                SharpenRow(image->GetBuffer(0, y), luma + static_cast<std::size_t>(y) * w, w, y > 0 && y < h - 1,
                           amount);
            }
        }
    });
    return 1;
}

int QuickSharpen(CQLImage* image)
{
    // A fixed amount of 150: a compressed difference of 49 moves the luma by 28.
    return SharpenLuma(image, 150);
}
