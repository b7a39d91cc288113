#include "algorithms/AreaShrinkAlgorithm.h"

#include "algorithms/ResampleRows.h"
#include "imagecore/PixelMemory.h"
#include "imagecore/Simd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Named, not anonymous: a fed reduction keeps them between calls.
namespace areashrink {

// Box weights of one axis: 10 phases of 2n + 1 taps, each row normalised to
// about 256.
struct BoxWeights {
    int n = 0;
    std::vector<int> w; // phase p, tap j at w[p * (2n + 1) + j]

    int Taps() const { return 2 * n + 1; }
    const int* Row(int phase) const { return w.data() + static_cast<std::size_t>(phase) * Taps(); }
};

// The taps of one output sample along an axis: the first source index, how
// many, and their weights (already shifted to the first tap actually used).
struct Span {
    int first;
    int count;
    const int* weights;
    int sum;
};

// Four target pixels x .. x + 3 that the wide path takes at once: the byte
// offsets of their first taps, their groups of four taps and where their
// weights start in the laid-out ones.
struct Group {
    int x;
    int quads;
    int at;
    int offset[4];
};

// The columns of a horizontal pass: each target pixel's span and the
// reciprocal of its weight sum; and, for the wide path, the groups of four
// target pixels left to right with their weights and reciprocals laid out as
// the 256-bit loop takes them (see LayGroup).
struct Columns {
    std::vector<Span> spans;
    std::vector<std::uint32_t> recip;
    std::vector<Group> groups;
    std::vector<std::int32_t> laid;
};

} // namespace areashrink

namespace {

using areashrink::BoxWeights;
using areashrink::Span;
using areashrink::Columns;
using areashrink::Group;

// Offsets of the disc kernel's taps from the sample's pixel, in weight order.
constexpr int kTapX[AreaShrinkAlgorithm::kTaps] = {0, 1, -1, 0, 1, 2, -1, 0, 1, 2, 0, 1};
constexpr int kTapY[AreaShrinkAlgorithm::kTaps] = {-1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2};

BoxWeights MakeBoxWeights(int side, int newSide, double factor)
{
    BoxWeights bw;
    const double s = (side * factor / newSide) * 0.5;
    bw.n = s >= 15.0 ? 16 : static_cast<int>(s) + 1;
    const int taps = bw.Taps();
    bw.w.assign(static_cast<std::size_t>(10) * taps, 0);
    for (int p = 0; p < 10; ++p) {
        const double e = bw.n + p * 0.1;
        const double lo = e - s, hi = e + s;
        int* row = bw.w.data() + static_cast<std::size_t>(p) * taps;
        int sum = 0;
        for (int j = 0; j < taps; ++j) {
            int v;
            if (lo >= j && lo < j + 1)
                v = static_cast<int>((j + 1 - lo) * 255);
            else if (hi >= j && hi < j + 1)
                v = static_cast<int>((hi - j) * 255);
            else
                v = (j >= lo && j + 1 <= hi) ? 255 : 0;
            row[j] = v;
            sum += v;
        }
        for (int j = 0; j < taps; ++j)
            row[j] = sum == 0 ? 0 : row[j] * 256 / sum;
    }
    return bw;
}

Span MakeSpan(const BoxWeights& bw, double c, int side)
{
    const int d = static_cast<int>(c);
    const int phase = std::min(9, static_cast<int>((c - d) * 10));
    const int first = std::max(d - bw.n, 0);
    const int last = std::min(d + bw.n + 1, side) - 1;
    Span sp;
    sp.first = first;
    sp.count = std::max(0, last - first + 1);
    // Tap j of the row belongs to source index d - n + j; at the left border
    // the cut taps take their own weights, not the first ones of the row.
    sp.weights = bw.Row(phase) + (first - (d - bw.n));
    sp.sum = 0;
    for (int k = 0; k < sp.count; ++k)
        sp.sum += sp.weights[k];
    return sp;
}

// n / d for n <= 255 d, d in 1..256, as (n M) >> 31 (exact over that range).
inline std::uint32_t Reciprocal(int d)
{
    return d > 0 ? static_cast<std::uint32_t>((std::uint64_t{1} << 31) / static_cast<unsigned>(d) + 1) : 0;
}

// Weighted mean of B, G, R over count pixels step bytes apart; alpha from the
// first pixel.
inline DWORD BoxPixel(const BYTE* p, std::size_t step, const Span& sp)
{
    DWORD out;
    std::memcpy(&out, p, 4);
    if (sp.sum == 0)
        return out;
    unsigned b = 0, g = 0, r = 0;
    for (int k = 0; k < sp.count; ++k, p += step) {
        const unsigned wt = static_cast<unsigned>(sp.weights[k]);
        b += wt * p[0];
        g += wt * p[1];
        r += wt * p[2];
    }
    const unsigned sum = static_cast<unsigned>(sp.sum);
    return (out & 0xFF000000u) | ((r / sum) << 16) | ((g / sum) << 8) | (b / sum);
}

#if defined(__SSE2__)
// Lanes n0..n3 divided by the divisor whose reciprocal is m.
inline __m128i DivideLanes(__m128i n, __m128i m)
{
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, m), 31);
    const __m128i odd = _mm_slli_epi64(_mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), 31), 32);
    return _mm_or_si128(even, odd);
}

// The horizontal box sum of one target pixel: taps in pairs, each pair's
// channels interleaved so that one multiply-add weighs both.
inline DWORD BoxPixelAcross(const BYTE* p, const Span& sp, __m128i m)
{
    DWORD first;
    std::memcpy(&first, p, 4);
    if (sp.sum == 0)
        return first;
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    int k = 0;
    for (; k + 2 <= sp.count; k += 2) {
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k));
        const __m128i pair = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
        const __m128i w = _mm_set1_epi32((sp.weights[k] & 0xFFFF) | (sp.weights[k + 1] << 16));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, w));
    }
    if (k < sp.count) {
        DWORD last;
        std::memcpy(&last, p + 4 * k, 4);
        const __m128i one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(last)), zero), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(one, _mm_set1_epi32(sp.weights[k])));
    }
    const __m128i q = DivideLanes(acc, m);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, zero), zero);
    return (static_cast<DWORD>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | (first & 0xFF000000u);
}

// Four target pixels of a vertical box sum; tap rows in pairs.
inline void BoxPixelsDown(const BYTE* p, std::size_t stride, const Span& sp, __m128i m, BYTE* out)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    int k = 0;
    for (; k + 2 <= sp.count; k += 2) {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * stride));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (k + 1) * stride));
        const __m128i w = _mm_set1_epi32((sp.weights[k] & 0xFFFF) | (sp.weights[k + 1] << 16));
        const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
        a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
        a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    if (k < sp.count) {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * stride));
        const __m128i w = _mm_set1_epi32(sp.weights[k]);
        const __m128i lo = _mm_unpacklo_epi8(r0, zero), hi = _mm_unpackhi_epi8(r0, zero);
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), w));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), w));
        a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), w));
        a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), w));
    }
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i v = first;
    if (sp.sum != 0) {
        const __m128i q = _mm_packus_epi16(_mm_packs_epi32(DivideLanes(a0, m), DivideLanes(a1, m)),
                                           _mm_packs_epi32(DivideLanes(a2, m), DivideLanes(a3, m)));
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        v = _mm_or_si128(_mm_andnot_si128(alpha, q), _mm_and_si128(alpha, first));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}
#endif

// n / d as (n M) >> 24 in 32 bits, for n <= 255 d and d in 1..256: with
// M = ceil(2^24 / d) = 2^24 / d + e, e < 1, n M / 2^24 = n / d + n e / 2^24,
// and n e / 2^24 < 255 d / 2^24 < 1 / d, so the floor is that of n / d; and
// n M <= 255 * 2^24 + 255 d < 2^32. Reciprocal's (n M) >> 31 is that floor too.
inline std::uint32_t Reciprocal24(int d)
{
    const auto u = static_cast<std::uint32_t>(d);
    return ((std::uint32_t{1} << 24) + u - 1) / u;
}

// Taps of a span as the wide path reads them: whole groups of four.
inline int Quads(const Span& sp)
{
    return (sp.count + 3) / 4;
}

// The weights of target pixels x .. x + 3 (equal tap counts) for the wide
// path, which keeps the sums of a channel pair in 16-bit words: a weight is
// at most 256 and a row of them sums to at most 256, so no sum passes
// 255 x 256. Per group of four taps: for the lane pairs (x, x + 2) and
// (x + 1, x + 3), 8 ints of blue/red weights (w | w << 16) and 8 of
// green/alpha ones, whose alpha weight is the span's sum on its first tap
// and 0 after, so that the division gives the first pixel's alpha back.
// Then the reciprocals: 8 for x and x + 2, 8 for x + 1 and x + 3.
void LayGroup(const Span* sp, const std::uint32_t* recip24, std::vector<std::int32_t>& laid)
{
    const int lanes[2][2] = {{0, 2}, {1, 3}};
    for (int q = 0; q < Quads(sp[0]); ++q) {
        for (const auto& pair : lanes) {
            for (const bool greenAlpha : {false, true}) {
                for (const int i : pair) {
                    for (int k = 4 * q; k < 4 * q + 4; ++k) {
                        const int w = k < sp[i].count ? sp[i].weights[k] : 0;
                        const int high = greenAlpha ? (k == 0 ? sp[i].sum : 0) : w;
                        laid.push_back(w | (high << 16));
                    }
                }
            }
        }
    }
    for (const auto& pair : lanes)
        for (const int i : pair)
            laid.insert(laid.end(), 4, static_cast<std::int32_t>(recip24[i]));
}

// The columns of a horizontal pass to newWidth: centres with the half-pixel
// offset.
void MakeColumns(const BoxWeights& bx, int w, int newWidth, Columns& c)
{
    c.spans.resize(static_cast<std::size_t>(newWidth));
    c.recip.resize(static_cast<std::size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x) {
        c.spans[x] = MakeSpan(bx, (x + 0.5) * w / newWidth, w);
        c.recip[x] = Reciprocal(c.spans[x].sum);
    }
    // Four at a time where all four spans are whole and alike: their taps
    // are read in fours, those past the count weighing 0, so the pixels
    // after each span up to a multiple of four must lie in the row.
    auto whole = [&](int x) {
        const Span& sp = c.spans[x];
        return sp.sum != 0 && sp.first + 4 * Quads(sp) <= w;
    };
    c.groups.clear();
    c.laid.clear();
    for (int x = 0; x < newWidth;) {
        bool group = x + 4 <= newWidth;
        for (int i = 0; group && i < 4; ++i)
            group = whole(x + i) && c.spans[x + i].count == c.spans[x].count;
        if (!group) {
            ++x;
            continue;
        }
        std::uint32_t recip24[4];
        Group g{x, Quads(c.spans[x]), static_cast<int>(c.laid.size()), {}};
        for (int i = 0; i < 4; ++i) {
            recip24[i] = Reciprocal24(c.spans[x + i].sum);
            g.offset[i] = 4 * c.spans[x + i].first;
        }
        c.groups.push_back(g);
        LayGroup(&c.spans[x], recip24, c.laid);
        x += 4;
    }
}

#if defined(__x86_64__)
// Four taps of the spans of two target pixels, one in each half: blue and
// red, green and alpha in 16-bit words, weighed and summed.
__attribute__((target("avx2"))) inline void AddQuad(const BYTE* pa, const BYTE* pb, const std::int32_t* laid,
                                                    __m256i& br, __m256i& ga)
{
    const __m256i px = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)), 1);
    const __m256i wbr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laid));
    const __m256i wga = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laid + 8));
    br = _mm256_add_epi16(br, _mm256_mullo_epi16(_mm256_and_si256(px, _mm256_set1_epi16(0xFF)), wbr));
    ga = _mm256_add_epi16(ga, _mm256_mullo_epi16(_mm256_srli_epi16(px, 8), wga));
}

// The four taps' sums of each half as B, G, R, A words: taps 0 + 2 in the
// low 64 bits, 1 + 3 in the high.
__attribute__((target("avx2"))) inline __m256i FoldTaps(__m256i br, __m256i ga)
{
    return _mm256_add_epi16(_mm256_unpacklo_epi16(br, ga), _mm256_unpackhi_epi16(br, ga));
}

// Each 16-bit word n divided by its lane's d, given ceil(2^24 / d) for the
// low four words of each half in mLow and for the high four in mHigh (see
// Reciprocal24): the quotients in the words' places.
__attribute__((target("avx2"))) inline __m256i DivideWords(__m256i n, __m256i mLow, __m256i mHigh)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_unpacklo_epi16(n, zero), mLow), 24);
    const __m256i high = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_unpackhi_epi16(n, zero), mHigh), 24);
    return _mm256_packus_epi32(low, high);
}

// Target pixels x .. x + 3 of a group laid out by LayGroup; its quads fixed
// at compile time for the usual supports (the loop then unrolls), or 0.
template <int Fixed>
__attribute__((target("avx2"))) inline void BoxPixelsAcross4(const BYTE* in, const Group& g, const std::int32_t* laid,
                                                             BYTE* out)
{
    const BYTE* p0 = in + g.offset[0];
    const BYTE* p1 = in + g.offset[1];
    const BYTE* p2 = in + g.offset[2];
    const BYTE* p3 = in + g.offset[3];
    const __m256i zero = _mm256_setzero_si256();
    __m256i br02 = zero, ga02 = zero, br13 = zero, ga13 = zero;
    const int quads = Fixed > 0 ? Fixed : g.quads;
#pragma GCC unroll 4
    for (int q = 0; q < quads; ++q, laid += 32) {
        AddQuad(p0 + 16 * q, p2 + 16 * q, laid, br02, ga02);
        AddQuad(p1 + 16 * q, p3 + 16 * q, laid + 16, br13, ga13);
    }
    const __m256i s02 = FoldTaps(br02, ga02), s13 = FoldTaps(br13, ga13);
    // Low half: x, x + 1; high half: x + 2, x + 3.
    const __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(s02, s13), _mm256_unpackhi_epi64(s02, s13));
    const __m256i words = DivideWords(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laid)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laid + 8)));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// The across pass four target pixels at a time where the columns say so;
// the rest one at a time. The most time of a reduction goes here.
__attribute__((target("avx2"))) void ShrinkAcrossAvx2(const BYTE* in, BYTE* out, int newWidth, const Columns& c)
{
    auto single = [&](int x) {
        const DWORD v = BoxPixelAcross(in + std::size_t{4} * c.spans[x].first, c.spans[x],
                                       _mm_set1_epi32(static_cast<int>(c.recip[x])));
        std::memcpy(out + std::size_t{4} * x, &v, 4);
    };
    int x = 0;
    for (const Group& g : c.groups) {
        for (; x < g.x; ++x)
            single(x);
        const std::int32_t* laid = c.laid.data() + g.at;
        BYTE* o = out + std::size_t{4} * g.x;
        switch (g.quads) {
        case 1: BoxPixelsAcross4<1>(in, g, laid, o); break;
        case 2: BoxPixelsAcross4<2>(in, g, laid, o); break;
        case 3: BoxPixelsAcross4<3>(in, g, laid, o); break;
        default: BoxPixelsAcross4<0>(in, g, laid, o); break;
        }
        x = g.x + 4;
    }
    for (; x < newWidth; ++x)
        single(x);
}

// The vertical box sums of a target row eight pixels at a time, as the
// across pass sums: blue and red, green and alpha in 16-bit words; the alpha
// weight is the span's sum on the first row, so that the first row's alpha
// comes out. Returns how many pixels it made (none for a span of no weight).
__attribute__((target("avx2"))) int ShrinkDownAvx2(const BYTE* in, BYTE* out, int newWidth, const Span& sp)
{
    if (sp.sum == 0)
        return 0;
    const std::size_t stride = std::size_t{4} * newWidth;
    const __m256i m = _mm256_set1_epi32(static_cast<int>(Reciprocal24(sp.sum)));
    const __m256i low = _mm256_set1_epi16(0xFF);
    int x = 0;
    for (; x + 8 <= newWidth; x += 8) {
        const BYTE* p = in + std::size_t{4} * x;
        __m256i br = _mm256_setzero_si256(), ga = br;
        for (int k = 0; k < sp.count; ++k, p += stride) {
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const int w = sp.weights[k];
            br = _mm256_add_epi16(br, _mm256_mullo_epi16(_mm256_and_si256(px, low), _mm256_set1_epi32(w | (w << 16))));
            const int a = k == 0 ? sp.sum : 0;
            ga = _mm256_add_epi16(ga, _mm256_mullo_epi16(_mm256_srli_epi16(px, 8), _mm256_set1_epi32(w | (a << 16))));
        }
        const __m256i v = _mm256_or_si256(DivideWords(br, m, m), _mm256_slli_epi16(DivideWords(ga, m, m), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t{4} * x), v);
    }
    return x;
}
#endif

// One source row shrunk across to newWidth pixels.
void ShrinkAcross(const BYTE* in, BYTE* out, int newWidth, const Columns& c)
{
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2) {
        ShrinkAcrossAvx2(in, out, newWidth, c);
        return;
    }
#endif
    for (int x = 0; x < newWidth; ++x) {
#if defined(__SSE2__)
        const DWORD v = BoxPixelAcross(in + std::size_t{4} * c.spans[x].first, c.spans[x],
                                       _mm_set1_epi32(static_cast<int>(c.recip[x])));
#else
        const DWORD v = BoxPixel(in + std::size_t{4} * c.spans[x].first, 4, c.spans[x]);
#endif
        std::memcpy(out + std::size_t{4} * x, &v, 4);
    }
}

// One target row from the shrunk rows of its span, in its first row on.
void ShrinkDown(const BYTE* in, BYTE* out, int newWidth, const Span& sp)
{
    const std::size_t stride = std::size_t{4} * newWidth;
    int x = 0;
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2)
        x = ShrinkDownAvx2(in, out, newWidth, sp);
#endif
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(Reciprocal(sp.sum)));
    for (; x + 4 <= newWidth; x += 4)
        BoxPixelsDown(in + std::size_t{4} * x, stride, sp, m, out + std::size_t{4} * x);
#endif
    for (; x < newWidth; ++x) {
        const DWORD v = BoxPixel(in + std::size_t{4} * x, stride, sp);
        std::memcpy(out + std::size_t{4} * x, &v, 4);
    }
}

// F(c): overlap area of two discs of radius 0.8 whose centres are 2c apart.
double DiscOverlap(double c)
{
    constexpr double R = 0.8;
    if (c > R)
        return 0.0;
    return 2 * R * R * std::acos(c / R) - 2 * c * std::sqrt(R * R - c * c);
}

} // namespace

AreaShrinkAlgorithm::AreaShrinkAlgorithm()
{
    double f[128];
    for (int i = 0; i < 128; ++i)
        f[i] = DiscOverlap(i / 128.0);

    discWeights.resize(static_cast<std::size_t>(kPhases) * kPhases * kTaps * 4);
    for (int py = 0; py < kPhases; ++py) {
        for (int px = 0; px < kPhases; ++px) {
            const double fx = px / 64.0, fy = py / 64.0;
            double a[kTaps];
            double sum = 0;
            for (int t = 0; t < kTaps; ++t) {
                const double dx = kTapX[t] - fx, dy = kTapY[t] - fy;
                const int i = static_cast<int>(64 * std::sqrt(dx * dx + dy * dy));
                a[t] = i < 128 ? f[i] : 0.0;
                sum += a[t];
            }
            WORD* w = discWeights.data() + (static_cast<std::size_t>(py) * kPhases + px) * kTaps * 4;
            for (int t = 0; t < kTaps; ++t) {
                const WORD v = static_cast<WORD>(static_cast<int>(256 * a[t] / sum + 0.5));
                for (int c = 0; c < 4; ++c)
                    w[t * 4 + c] = v;
            }
        }
    }
}

HRESULT AreaShrinkAlgorithm::Apply(const void* params)
{
    if (EffectAlgorithm::Apply(params) != 0 || !params || target == source)
        return E_FAIL;
    const auto* p = static_cast<const ResizeParams*>(params);
    if (p->width < 1 || p->height < 1 || !(supportFactor > 0) || !std::isfinite(supportFactor))
        return E_FAIL;

    UINT w = 0, h = 0;
    source->GetSize(&w, &h);
    if (static_cast<UINT>(p->width) == w && static_cast<UINT>(p->height) == h) {
        if (!target->DuplicateFrom(source))
            return E_FAIL;
        Progress(100);
        return 0;
    }
    if (static_cast<UINT>(p->width) < w && static_cast<UINT>(p->height) < h)
        return Shrink(p->width, p->height);
    return Enlarge(p->width, p->height);
}

HRESULT AreaShrinkAlgorithm::Shrink(int newWidth, int newHeight)
{
    UINT uw = 0, uh = 0;
    source->GetSize(&uw, &uh);
    const int w = static_cast<int>(uw), h = static_cast<int>(uh);

    // Horizontal pass to newWidth, then vertical: centres without the
    // half-pixel offset.
    const BoxWeights bx = MakeBoxWeights(w, newWidth, supportFactor);
    Columns cols;
    MakeColumns(bx, w, newWidth, cols);
    const BoxWeights by = MakeBoxWeights(h, newHeight, supportFactor);
    if (target->Create(static_cast<UINT>(newWidth), static_cast<UINT>(newHeight)) != 0)
        return E_FAIL;
    Progress(10);

    const std::size_t stride = std::size_t{4} * newWidth;
    auto across = [&](int y, BYTE* out) { ShrinkAcross(source->GetBuffer(0, y), out, newWidth, cols); };
    // Each thread keeps the horizontally shrunk rows its target rows need in
    // a band that stays in cache, not a whole newWidth x h image: the spans
    // of consecutive target rows only move down. The bands are kept from one
    // photo to the next.
    const int bandRows = std::min(h, by.Taps() + 64);
    const std::size_t bandBytes = static_cast<std::size_t>(bandRows) * stride;
    const std::size_t threads = imagecore::ThreadCount();
    if (!ReserveBands(threads * bandBytes))
        return E_FAIL;
    struct Band {
        BYTE* rows;
        int first = 0; // the source row in the band's first row
        int count = 0;
    };
    std::atomic<std::size_t> nextBand{0};
    const std::size_t workPerRow = static_cast<std::size_t>(newWidth) * (by.Taps() + bx.Taps() * (h / newHeight + 1));
    const bool done = resample::ParallelRows(
        *this, newHeight, workPerRow, 10, 10, 90, [&] { return Band{bandMemory.get() + nextBand++ * bandBytes}; },
        [&](int y, Band& band) {
            const Span sp = MakeSpan(by, static_cast<double>(y) * h / newHeight, h);
            const int last = sp.first + std::max(sp.count, 1);
            if (sp.first < band.first || sp.first > band.first + band.count) {
                band.first = sp.first; // the first row of a chunk
                band.count = 0;
            }
            if (last - band.first > bandRows) {
                const int keep = band.first + band.count - sp.first;
                std::memmove(band.rows, band.rows + (sp.first - band.first) * stride, keep * stride);
                band.first = sp.first;
                band.count = keep;
            }
            for (; band.first + band.count < last; ++band.count)
                across(band.first + band.count, band.rows + band.count * stride);
            ShrinkDown(band.rows + (sp.first - band.first) * stride, target->GetBuffer(0, y), newWidth, sp);
        });
    if (!done)
        return E_FAIL;
    Progress(100);
    return 0;
}

bool AreaShrinkAlgorithm::ReserveBands(std::size_t bytes)
{
    if (bandMemoryBytes >= bytes)
        return true;
    // Never below the size that comes in huge pages, faulted in ahead: page
    // by page the faults cost more than the pass saves.
    bandMemoryBytes = std::max(bytes, imagecore::kLargePixelBytes);
    bandMemory.reset(static_cast<BYTE*>(imagecore::AllocatePixels(bandMemoryBytes)));
    if (!bandMemory)
        bandMemoryBytes = 0;
    return bandMemory != nullptr;
}

// A fed reduction: its spans, one band of shrunk rows and the next target
// row, whose span is complete once its last source row is in.
struct AreaShrinkAlgorithm::Fed {
    int w = 0, h = 0, newWidth = 0, newHeight = 0;
    areashrink::BoxWeights bx, by;
    areashrink::Columns cols;
    int bandRows = 0;
    int first = 0, count = 0; // the source rows in the band
    int next = 0;             // the next target row
    areashrink::Span span{};  // its span
};

AreaShrinkAlgorithm::~AreaShrinkAlgorithm() = default;

HRESULT AreaShrinkAlgorithm::BeginFeed(int width, int height, int newWidth, int newHeight)
{
    cancelRequested.store(0, std::memory_order_relaxed);
    if (!target || newWidth < 1 || newHeight < 1 || newWidth >= width || newHeight >= height || !(supportFactor > 0) ||
        !std::isfinite(supportFactor))
        return E_FAIL;
    if (!fed)
        fed = std::make_unique<Fed>();
    Fed& f = *fed;
    f.w = width;
    f.h = height;
    f.newWidth = newWidth;
    f.newHeight = newHeight;
    f.bx = MakeBoxWeights(width, newWidth, supportFactor);
    MakeColumns(f.bx, width, newWidth, f.cols);
    f.by = MakeBoxWeights(height, newHeight, supportFactor);
    if (target->Create(static_cast<UINT>(newWidth), static_cast<UINT>(newHeight)) != 0)
        return E_FAIL;
    Progress(10);
    f.bandRows = std::min(height, f.by.Taps() + 64);
    if (!ReserveBands(static_cast<std::size_t>(f.bandRows) * 4 * newWidth))
        return E_FAIL;
    f.first = f.count = 0;
    f.next = 0;
    f.span = MakeSpan(f.by, 0.0, height);
    return 0;
}

HRESULT AreaShrinkAlgorithm::Feed(int y, const BYTE* row)
{
    if (!fed || y != fed->first + fed->count || y >= fed->h)
        return E_FAIL;
    Fed& f = *fed;
    const std::size_t stride = std::size_t{4} * f.newWidth;
    BYTE* band = bandMemory.get();
    if (f.count == f.bandRows) {
        // Rows above the next target row's span are needed no more.
        const int drop = std::min(f.count, f.span.first - f.first);
        if (drop <= 0)
            return E_FAIL;
        std::memmove(band, band + drop * stride, (f.count - drop) * stride);
        f.first += drop;
        f.count -= drop;
    }
    ShrinkAcross(row, band + f.count * stride, f.newWidth, f.cols);
    ++f.count;
    const int every = std::max(1, f.newHeight / 8);
    while (f.next < f.newHeight && f.span.first + std::max(f.span.count, 1) <= y + 1) {
        ShrinkDown(band + (f.span.first - f.first) * stride, target->GetBuffer(0, f.next), f.newWidth, f.span);
        if (++f.next < f.newHeight)
            f.span = MakeSpan(f.by, static_cast<double>(f.next) * f.h / f.newHeight, f.h);
        if (f.next % every == 0)
            Progress(10 + 80 * f.next / f.newHeight);
    }
    return 0;
}

HRESULT AreaShrinkAlgorithm::EndFeed()
{
    if (!fed || fed->next != fed->newHeight)
        return E_FAIL;
    Progress(100);
    return 0;
}

HRESULT AreaShrinkAlgorithm::Enlarge(int newWidth, int newHeight)
{
    UINT uw = 0, uh = 0;
    source->GetSize(&uw, &uh);
    const long long w = uw, h = uh;
    if (target->Create(static_cast<UINT>(newWidth), static_cast<UINT>(newHeight)) != 0)
        return E_FAIL;

    // Source positions x W / W' as integer part and 1/64 phase, exactly.
    std::vector<int> colX(static_cast<std::size_t>(newWidth)), colP(static_cast<std::size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x) {
        const long long num = x * w;
        colX[x] = static_cast<int>(num / newWidth);
        colP[x] = static_cast<int>((num % newWidth) * 64 / newWidth);
    }
    const int maxX = static_cast<int>(w) - 1, maxY = static_cast<int>(h) - 1;
    // Byte offsets of columns X - 1 .. X + 2 of every target column, clamped.
    std::vector<std::uint32_t> colOff(static_cast<std::size_t>(newWidth) * 4);
    for (int x = 0; x < newWidth; ++x)
        for (int k = 0; k < 4; ++k)
            colOff[std::size_t{4} * x + k] = static_cast<std::uint32_t>(4 * std::clamp(colX[x] - 1 + k, 0, maxX));

    const bool done = resample::ParallelRows(*this, newHeight, static_cast<std::size_t>(newWidth) * kTaps, 10, 0, 100, [&](int y) {
        const long long num = y * h;
        const int sy = static_cast<int>(num / newHeight);
        const int py = static_cast<int>((num % newHeight) * 64 / newHeight);
        const BYTE* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = source->GetBuffer(0, std::clamp(sy - 1 + k, 0, maxY));
        BYTE* out = target->GetBuffer(0, y);
        for (int x = 0; x < newWidth; ++x) {
            const std::uint32_t* off = colOff.data() + std::size_t{4} * x;
            const WORD* wt = discWeights.data() + (static_cast<std::size_t>(py) * kPhases + colP[x]) * kTaps * 4;
            DWORD v;
#if defined(__SSE2__)
            // Two taps a register: 16-bit products (at most 255 x 256) summed
            // with unsigned saturation, as the definition asks.
            const __m128i zero = _mm_setzero_si128();
            __m128i acc = zero;
            for (int t = 0; t < kTaps; t += 2) {
                DWORD a, b;
                std::memcpy(&a, rows[kTapY[t] + 1] + off[kTapX[t] + 1], 4);
                std::memcpy(&b, rows[kTapY[t + 1] + 1] + off[kTapX[t + 1] + 1], 4);
                const __m128i two = _mm_unpacklo_epi8(
                    _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))), zero);
                const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wt + t * 4));
                acc = _mm_adds_epu16(acc, _mm_mullo_epi16(two, weights));
            }
            acc = _mm_srli_epi16(_mm_adds_epu16(acc, _mm_srli_si128(acc, 8)), 8);
            v = static_cast<DWORD>(_mm_cvtsi128_si32(_mm_packus_epi16(acc, zero)));
#else
            unsigned sum[4] = {0, 0, 0, 0};
            for (int t = 0; t < kTaps; ++t) {
                const BYTE* px = rows[kTapY[t] + 1] + off[kTapX[t] + 1];
                for (int c = 0; c < 4; ++c)
                    sum[c] += static_cast<unsigned>(wt[t * 4 + c]) * px[c];
            }
            // The sums saturate at 16 bits before the shift.
            v = 0;
            for (int c = 0; c < 4; ++c)
                v |= static_cast<DWORD>(std::min(sum[c], 65535u) >> 8) << (8 * c);
#endif
            std::memcpy(out + std::size_t{4} * x, &v, 4);
        }
    });
    if (!done)
        return E_FAIL;
    Progress(100);
    return 0;
}
