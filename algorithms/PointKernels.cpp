#include "algorithms/PointKernels.h"

#include "algorithms/HsbTables.h"
#include "platform/codec/ColorForms.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace pointkernels {

namespace {

using imagecore::SimdLevel;

constexpr std::uint32_t kAlpha = 0xFF000000u;

std::uint32_t Load(const BYTE* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store(BYTE* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

std::uint32_t MapPixel(std::uint32_t p, const ChannelTables& t, std::uint32_t alphaKeep, std::uint32_t alphaSet)
{
    return t.word[0][p & 255] | t.word[1][(p >> 8) & 255] | t.word[2][(p >> 16) & 255] | (p & alphaKeep) | alphaSet;
}

// (6G + 3R + B) / 10.
unsigned GreyOf(std::uint32_t p)
{
    return (6 * ((p >> 8) & 255) + 3 * ((p >> 16) & 255) + (p & 255)) / 10;
}

void MapChannelsScalar(const BYTE* s, BYTE* d, std::size_t i, std::size_t n, const ChannelTables& t, bool opaque)
{
    const std::uint32_t keep = opaque ? 0 : kAlpha, set = opaque ? kAlpha : 0;
    for (; i < n; ++i)
        Store(d + 4 * i, MapPixel(Load(s + 4 * i), t, keep, set));
}

void MapGreyScalar(const BYTE* s, BYTE* d, std::size_t i, std::size_t n, const GreyTable& t)
{
    for (; i < n; ++i)
        Store(d + 4 * i, t.word[GreyOf(Load(s + 4 * i))]);
}

void AdjustHsbScalar(const BYTE* s, BYTE* d, std::size_t i, std::size_t n, const HsbAdjust& a)
{
    const HsbTables& hsb = HsbTables::Get();
    for (; i < n; ++i) {
        BYTE p[4];
        std::memcpy(p, s + 4 * i, 4);
        hsb.ToHsb(p);
        p[2] = static_cast<BYTE>(p[2] + a.hueTurn);
        p[1] = a.satTable[p[1]];
        qlcodec::HsbToRgbPixel(p);
        if (a.light)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>((p[c] * a.lightWeight + a.lightLift) >> 8);
        std::memcpy(d + 4 * i, p, 4);
    }
}

#if defined(__x86_64__)

// The grey sum B + 6G + 3R of each pixel word, then floor(sum / 10) as
// (sum * 6554) >> 16, exact for sums below 16384.
__attribute__((target("sse4.1"))) __m128i GreySse4(__m128i px)
{
    const __m128i sums = _mm_madd_epi16(_mm_maddubs_epi16(px, _mm_set1_epi32(0x00030601)), _mm_set1_epi16(1));
    return _mm_mulhi_epu16(sums, _mm_set1_epi32(6554));
}

__attribute__((target("avx2"))) __m256i GreyAvx2(__m256i px)
{
    const __m256i sums =
        _mm256_madd_epi16(_mm256_maddubs_epi16(px, _mm256_set1_epi32(0x00030601)), _mm256_set1_epi16(1));
    return _mm256_mulhi_epu16(sums, _mm256_set1_epi32(6554));
}

__attribute__((target("sse4.1"))) std::size_t MapChannelsSse4(const BYTE* s, BYTE* d, std::size_t n,
                                                              const ChannelTables& t, bool opaque)
{
    const __m128i low = _mm_set1_epi32(255);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(opaque ? 0 : kAlpha));
    const __m128i set = _mm_set1_epi32(static_cast<int>(opaque ? kAlpha : 0));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i b = _mm_and_si128(px, low);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(px, 8), low);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(px, 16), low);
        auto at = [&](const __m128i& v, int lane, int c) __attribute__((target("sse4.1"))) {
            switch (lane) {
            case 0: return t.word[c][_mm_extract_epi32(v, 0)];
            case 1: return t.word[c][_mm_extract_epi32(v, 1)];
            case 2: return t.word[c][_mm_extract_epi32(v, 2)];
            default: return t.word[c][_mm_extract_epi32(v, 3)];
            }
        };
        __m128i out = _mm_setr_epi32(static_cast<int>(at(b, 0, 0) | at(g, 0, 1) | at(r, 0, 2)),
                                     static_cast<int>(at(b, 1, 0) | at(g, 1, 1) | at(r, 1, 2)),
                                     static_cast<int>(at(b, 2, 0) | at(g, 2, 1) | at(r, 2, 2)),
                                     static_cast<int>(at(b, 3, 0) | at(g, 3, 1) | at(r, 3, 2)));
        out = _mm_or_si128(out, _mm_or_si128(_mm_and_si128(px, keep), set));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
    }
    return i;
}

// One channel's 256-byte table in four registers.
struct ByteTable {
    __m512i q0, q1, q2, q3;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ByteTable LoadByteTable(const BYTE* t)
{
    return {_mm512_load_si512(t), _mm512_load_si512(t + 64), _mm512_load_si512(t + 128), _mm512_load_si512(t + 192)};
}

// 64 bytes looked up at once: one byte permute on each half of the table,
// bit 7 of the byte (upper) picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i
LookUp(const ByteTable& t, __m512i index, __mmask64 upper)
{
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(t.q0, index, t.q1),
                                  _mm512_permutex2var_epi8(t.q2, index, t.q3));
}

// Stores map(i) (sixteen pixels from pixel i of s) for every whole step of
// 16 of n pixels into d, s read ahead, and returns the pixels done. With stream, stores from
// the first 64-byte boundary of d (pixels before it by one(i)) bypass the
// cache: a large target is not read again soon, and a cached store would
// first read the line it overwrites.
template <class Map, class One>
__attribute__((target("avx512f"))) std::size_t StoreSteps(const BYTE* s, BYTE* d, std::size_t n, bool stream,
                                                          Map&& map, One&& one)
{
    std::size_t i = 0;
    if (stream && reinterpret_cast<std::uintptr_t>(d) % 4 == 0) {
        for (; i + 16 <= n && reinterpret_cast<std::uintptr_t>(d + 4 * i) % 64 != 0; ++i)
            one(i);
        for (; i + 16 <= n; i += 16) {
            FetchAhead(s + 4 * i);
            _mm512_stream_si512(reinterpret_cast<__m512i*>(d + 4 * i), map(i));
        }
        _mm_sfence(); // the streamed stores are seen before the rows are handed on
        return i;
    }
    for (; i + 16 <= n; i += 16) {
        FetchAhead(s + 4 * i);
        _mm512_storeu_si512(d + 4 * i, map(i));
    }
    return i;
}

// Sixteen pixels a step, the tables held in registers; every byte takes its
// own channel's result.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
MapChannelsVbmi(const BYTE* s, BYTE* d, std::size_t n, const ChannelTables& t, bool opaque, bool stream)
{
    const ByteTable tb = LoadByteTable(t.level[0]), tg = LoadByteTable(t.level[1]), tr = LoadByteTable(t.level[2]);
    const __mmask64 alpha = opaque ? 0x8888888888888888ull : 0;
    const __m512i opaqueAlpha = _mm512_set1_epi8(-1);
    auto map = [&](std::size_t i) __attribute__((target("avx512f,avx512bw,avx512vbmi"))) {
        const __m512i px = _mm512_loadu_si512(s + 4 * i);
        const __mmask64 upper = _mm512_movepi8_mask(px);
        __m512i out = _mm512_mask_blend_epi8(0x1111111111111111ull, px, LookUp(tb, px, upper));
        out = _mm512_mask_blend_epi8(0x2222222222222222ull, out, LookUp(tg, px, upper));
        out = _mm512_mask_blend_epi8(0x4444444444444444ull, out, LookUp(tr, px, upper));
        return _mm512_mask_blend_epi8(alpha, out, opaqueAlpha);
    };
    const std::uint32_t keep = opaque ? 0 : kAlpha, set = opaque ? kAlpha : 0;
    return StoreSteps(s, d, n, stream, map,
                      [&](std::size_t i) { Store(d + 4 * i, MapPixel(Load(s + 4 * i), t, keep, set)); });
}

// The same for the grey level: computed as in GreyAvx2, looked up, and
// spread over B, G and R under an alpha of 255.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t MapGreyVbmi(const BYTE* s, BYTE* d, std::size_t n,
                                                                                 const GreyTable& t, bool stream)
{
    const ByteTable levels = LoadByteTable(t.level);
    // Byte 0 of each pixel to bytes 0, 1 and 2; byte 3 zero.
    const __m512i spread = _mm512_setr4_epi32(static_cast<int>(0xFF000000u), static_cast<int>(0xFF040404u),
                                              static_cast<int>(0xFF080808u), static_cast<int>(0xFF0C0C0Cu));
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(kAlpha));
    auto map = [&](std::size_t i) __attribute__((target("avx512f,avx512bw,avx512vbmi"))) {
        const __m512i px = _mm512_loadu_si512(s + 4 * i);
        const __m512i sums =
            _mm512_madd_epi16(_mm512_maddubs_epi16(px, _mm512_set1_epi32(0x00030601)), _mm512_set1_epi16(1));
        const __m512i grey = _mm512_mulhi_epu16(sums, _mm512_set1_epi32(6554));
        return _mm512_or_si512(_mm512_shuffle_epi8(LookUp(levels, grey, _mm512_movepi8_mask(grey)), spread), alpha);
    };
    return StoreSteps(s, d, n, stream, map, [&](std::size_t i) { Store(d + 4 * i, t.word[GreyOf(Load(s + 4 * i))]); });
}

// Bytes 0, 4, 8, 12, then 1, 5, 9, 13 and so on of each 128-bit half: four
// pixels' B, then their G, R and A. Its own inverse.
__attribute__((target("avx2"))) __m256i GroupChannels(__m256i v)
{
    return _mm256_shuffle_epi8(
        v, _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)));
}

// Thirty-two pixels (four registers) as one register per channel, the pixels
// in an order of their own that Interleave undoes.
struct Planes {
    __m256i b, g, r, a;
};

__attribute__((target("avx2"), always_inline)) inline Planes Deinterleave(__m256i v0, __m256i v1, __m256i v2,
                                                                          __m256i v3)
{
    const __m256i s0 = GroupChannels(v0), s1 = GroupChannels(v1), s2 = GroupChannels(v2), s3 = GroupChannels(v3);
    const __m256i t0 = _mm256_unpacklo_epi32(s0, s1), t1 = _mm256_unpackhi_epi32(s0, s1);
    const __m256i t2 = _mm256_unpacklo_epi32(s2, s3), t3 = _mm256_unpackhi_epi32(s2, s3);
    return {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2), _mm256_unpacklo_epi64(t1, t3),
            _mm256_unpackhi_epi64(t1, t3)};
}

__attribute__((target("avx2"), always_inline)) inline void Interleave(const Planes& p, __m256i out[4])
{
    const __m256i u0 = _mm256_unpacklo_epi32(p.b, p.g), u1 = _mm256_unpacklo_epi32(p.r, p.a);
    const __m256i u2 = _mm256_unpackhi_epi32(p.b, p.g), u3 = _mm256_unpackhi_epi32(p.r, p.a);
    out[0] = GroupChannels(_mm256_unpacklo_epi64(u0, u1));
    out[1] = GroupChannels(_mm256_unpackhi_epi64(u0, u1));
    out[2] = GroupChannels(_mm256_unpacklo_epi64(u2, u3));
    out[3] = GroupChannels(_mm256_unpackhi_epi64(u2, u3));
}

// Stores map(i, out) (thirty-two pixels from pixel i of s into four
// registers) for every whole step of 32 of n pixels into d, s read ahead, and
// returns the pixels done;
// with stream, from the first 32-byte boundary of d (pixels before it by
// one(i)) past the cache, as StoreSteps.
template <class Map, class One>
__attribute__((target("avx2"))) std::size_t StoreSteps32(const BYTE* s, BYTE* d, std::size_t n, bool stream, Map&& map,
                                                         One&& one)
{
    std::size_t i = 0;
    // The stores are written out one by one: as loops, GCC copies out
    // through the stack.
    __m256i out[4];
    if (stream && reinterpret_cast<std::uintptr_t>(d) % 4 == 0) {
        for (; i + 32 <= n && reinterpret_cast<std::uintptr_t>(d + 4 * i) % 32 != 0; ++i)
            one(i);
        for (; i + 32 <= n; i += 32) {
            FetchAhead(s + 4 * i);
            FetchAhead(s + 4 * i + 64);
            map(i, out);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 4 * i), out[0]);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), out[1]);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 4 * i + 64), out[2]);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 4 * i + 96), out[3]);
        }
        _mm_sfence();
        return i;
    }
    for (; i + 32 <= n; i += 32) {
        FetchAhead(s + 4 * i);
        FetchAhead(s + 4 * i + 64);
        map(i, out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), out[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), out[1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 64), out[2]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 96), out[3]);
    }
    return i;
}

__attribute__((target("avx2"), always_inline)) inline __m256i LoadAvx2(const BYTE* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Thirty-two pixels a step: each channel's bytes in a register of their
// own, looked up by byte shuffles.
__attribute__((target("avx2"))) std::size_t MapChannelsAvx2(const BYTE* s, BYTE* d, std::size_t n,
                                                            const ChannelTables& t, bool opaque, bool stream)
{
    const __m256i opaqueAlpha = _mm256_set1_epi8(-1);
    const __m256i setAlpha = _mm256_set1_epi32(static_cast<int>(opaque ? kAlpha : 0));
    auto map = [&](std::size_t i, __m256i out[4]) __attribute__((target("avx2"), always_inline)) {
        const BYTE* p = s + 4 * i;
        const __m256i v0 = LoadAvx2(p), v1 = LoadAvx2(p + 32), v2 = LoadAvx2(p + 64), v3 = LoadAvx2(p + 96);
        if (t.shiftedRuns) {
            const __m256i start = LoadAvx2(t.runStart), last = LoadAvx2(t.runLast);
            auto outside = [&](__m256i x) __attribute__((target("avx2"), always_inline)) {
                return _mm256_subs_epu8(_mm256_sub_epi8(x, start), last);
            };
            const __m256i any =
                _mm256_or_si256(_mm256_or_si256(outside(v0), outside(v1)), _mm256_or_si256(outside(v2), outside(v3)));
            if (_mm256_testz_si256(any, any)) {
                const __m256i offset = LoadAvx2(t.runOffset);
                out[0] = _mm256_or_si256(_mm256_add_epi8(v0, offset), setAlpha);
                out[1] = _mm256_or_si256(_mm256_add_epi8(v1, offset), setAlpha);
                out[2] = _mm256_or_si256(_mm256_add_epi8(v2, offset), setAlpha);
                out[3] = _mm256_or_si256(_mm256_add_epi8(v3, offset), setAlpha);
                return;
            }
        }
        Planes planes = Deinterleave(v0, v1, v2, v3);
        if (t.sparseLookups) {
            // A channel whose bytes all lie in its run is shifted alone.
            auto lookUp = [&](int c, __m256i plane) __attribute__((target("avx2"), always_inline)) {
                if (t.shiftedRuns) {
                    const __m256i outside =
                        _mm256_subs_epu8(_mm256_sub_epi8(plane, _mm256_set1_epi8(static_cast<char>(t.runStart[c]))),
                                         _mm256_set1_epi8(static_cast<char>(t.runLast[c])));
                    if (_mm256_testz_si256(outside, outside))
                        return _mm256_add_epi8(plane, _mm256_set1_epi8(static_cast<char>(t.runOffset[c])));
                }
                return LookUpSparse(t.sparse[c], plane);
            };
            planes.b = lookUp(0, planes.b);
            planes.g = lookUp(1, planes.g);
            planes.r = lookUp(2, planes.r);
        } else {
            planes.b = LookUpAvx2(t.segments[0], planes.b);
            planes.g = LookUpAvx2(t.segments[1], planes.g);
            planes.r = LookUpAvx2(t.segments[2], planes.r);
        }
        if (opaque)
            planes.a = opaqueAlpha;
        Interleave(planes, out);
    };
    const std::uint32_t keep = opaque ? 0 : kAlpha, set = opaque ? kAlpha : 0;
    return StoreSteps32(s, d, n, stream, map,
                        [&](std::size_t i) { Store(d + 4 * i, MapPixel(Load(s + 4 * i), t, keep, set)); });
}

// The same for the grey level: four registers of levels (GreyAvx2) packed
// into one, looked up, and each byte spread over its pixel's B, G and R
// under an alpha of 255.
__attribute__((target("avx2"))) std::size_t MapGreyAvx2(const BYTE* s, BYTE* d, std::size_t n, const GreyTable& t,
                                                        bool stream)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
    // The packs put register j's four levels of each half at bytes 4j..4j+3
    // of that half.
    __m256i spread[4];
    for (int j = 0; j < 4; ++j) {
        const int b = 4 * j;
        spread[j] = _mm256_broadcastsi128_si256(_mm_setr_epi8(
            static_cast<char>(b), static_cast<char>(b), static_cast<char>(b), -1, static_cast<char>(b + 1),
            static_cast<char>(b + 1), static_cast<char>(b + 1), -1, static_cast<char>(b + 2), static_cast<char>(b + 2),
            static_cast<char>(b + 2), -1, static_cast<char>(b + 3), static_cast<char>(b + 3), static_cast<char>(b + 3),
            -1));
    }
    const __m256i low = _mm256_set1_epi16(static_cast<short>(t.rampLow));
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(t.rampFactor));
    const __m128i shift = _mm_cvtsi32_si128(t.rampShift);
    const __m256i c255 = _mm256_set1_epi16(255);
    // Above the span the quotient only grows (255 * 255 still fits 16 bits),
    // and the pack to bytes clamps it to 255.
    auto onRamp = [&](__m256i grey) __attribute__((target("avx2"), always_inline)) {
        const __m256i u = _mm256_subs_epu16(grey, low);
        return _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(u, c255), factor), shift);
    };
    auto map = [&](std::size_t i, __m256i out[4]) __attribute__((target("avx2"), always_inline)) {
        const BYTE* p = s + 4 * i;
        const __m256i words0 = _mm256_packus_epi32(GreyAvx2(LoadAvx2(p)), GreyAvx2(LoadAvx2(p + 32)));
        const __m256i words1 = _mm256_packus_epi32(GreyAvx2(LoadAvx2(p + 64)), GreyAvx2(LoadAvx2(p + 96)));
        const __m256i levels = t.ramp ? _mm256_packus_epi16(onRamp(words0), onRamp(words1))
                                      : LookUpAvx2(t.segments, _mm256_packus_epi16(words0, words1));
        for (int j = 0; j < 4; ++j)
            out[j] = _mm256_or_si256(_mm256_shuffle_epi8(levels, spread[j]), alpha);
    };
    return StoreSteps32(s, d, n, stream, map, [&](std::size_t i) { Store(d + 4 * i, t.word[GreyOf(Load(s + 4 * i))]); });
}

__attribute__((target("sse4.1"))) std::size_t MapGreySse4(const BYTE* s, BYTE* d, std::size_t n, const GreyTable& t)
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i grey = GreySse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)));
        const __m128i out = _mm_setr_epi32(
            static_cast<int>(t.word[_mm_extract_epi32(grey, 0)]), static_cast<int>(t.word[_mm_extract_epi32(grey, 1)]),
            static_cast<int>(t.word[_mm_extract_epi32(grey, 2)]), static_cast<int>(t.word[_mm_extract_epi32(grey, 3)]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
    }
    return i;
}

// Each hue sector's B, G, R as offsets into v | p << 8 (0, 1) and x (64),
// after the codec's HSB2RGB cases (x is q in the odd sectors and t in the
// even ones, which use only one of the two), for a two-register byte
// permute; sixteen entries for a dword permute.
constexpr int V = 0, P = 1, X = 2;
constexpr std::uint32_t SectorBytes(int b, int g, int r)
{
    constexpr int at[3] = {0, 1, 64};
    return std::uint32_t(at[b]) | std::uint32_t(at[g]) << 8 | std::uint32_t(at[r]) << 16;
}
alignas(64) constexpr std::uint32_t kSectorBytes[16] = {
    SectorBytes(P, X, V), SectorBytes(P, V, X), SectorBytes(X, V, P), SectorBytes(V, X, P),
    SectorBytes(V, P, X), SectorBytes(X, P, V)};

// Two registers of sixteen words, every operation applied to each in turn:
// the loop below runs two groups of pixels in lockstep, because one group's
// long chain of dependent steps leaves the processor waiting on latency with
// its window full. With each step's second half overlapping the next step's
// first, two groups took less time per pixel than three or four, which
// spill more. A single register broadcasts to both.
constexpr int kGroups = 2;
struct Words {
    __m256i v[kGroups];
    Words() = default;
    __attribute__((target("avx2"), always_inline)) Words(__m256i c)
    {
        for (__m256i& x : v)
            x = c;
    }
};

template <class F, class... A>
__attribute__((target("avx2"), always_inline)) inline Words Each(F f, const A&... a)
{
    Words r;
#pragma GCC unroll 2
    for (int k = 0; k < kGroups; ++k)
        r.v[k] = f(a.v[k]...);
    return r;
}

#define QL_AVX2 __attribute__((target("avx2"), always_inline))
#define QL_WORDS_BINARY(name, intrinsic)                                                                      \
    QL_AVX2 inline Words name(const Words& a, const Words& b)                                                 \
    {                                                                                                         \
        return Each([&](__m256i x, __m256i y) QL_AVX2 { return intrinsic(x, y); }, a, b);                     \
    }
QL_WORDS_BINARY(Add, _mm256_add_epi16)
QL_WORDS_BINARY(Sub, _mm256_sub_epi16)
QL_WORDS_BINARY(Max, _mm256_max_epi16)
QL_WORDS_BINARY(Min, _mm256_min_epi16)
QL_WORDS_BINARY(MulLo, _mm256_mullo_epi16)
QL_WORDS_BINARY(And, _mm256_and_si256)
QL_WORDS_BINARY(Or, _mm256_or_si256)
QL_WORDS_BINARY(AndNot, _mm256_andnot_si256)
QL_WORDS_BINARY(CmpEq, _mm256_cmpeq_epi16)
QL_WORDS_BINARY(CmpGt, _mm256_cmpgt_epi16)
#undef QL_WORDS_BINARY

template <int k>
QL_AVX2 inline Words ShiftRight(const Words& a)
{
    return Each([&](__m256i x) QL_AVX2 { return _mm256_srli_epi16(x, k); }, a);
}

template <int k>
QL_AVX2 inline Words ShiftLeft(const Words& a)
{
    return Each([&](__m256i x) QL_AVX2 { return _mm256_slli_epi16(x, k); }, a);
}

// a where m is 0, b where it is all ones. Written out: from the intrinsic
// the compiler remakes each mask from its sign bits first, a compare per
// blend.
QL_AVX2 inline Words Select(const Words& m, const Words& a, const Words& b)
{
    return Each(
        [&](__m256i m, __m256i a, __m256i b) QL_AVX2 {
            __m256i r;
            asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b), "x"(m));
            return r;
        },
        m, a, b);
}

QL_AVX2 inline Words Abs(const Words& a)
{
    return Each([&](__m256i x) QL_AVX2 { return _mm256_abs_epi16(x); }, a);
}

// floor((x - 1) / 255) for x 1..65535: x = 255 k + r + 1, r < 255, times 257
// is 65536 k + 257 (r + 1) - k. Without a shift, and the 1 is folded into
// the callers' own additions.
QL_AVX2 inline Words Div255Less1(const Words& x)
{
    return Each([&](__m256i x) QL_AVX2 { return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257)); }, x);
}

// f(x, y, z, scale) of the words as floats, truncated back to words: each
// dword's low word with scale 1, then its high word with scale 65536, which
// f folds into its constants, so that the truncated quotient lands in the
// high word (65536 floor(q) + the rest). No lane crosses a shuffle. f's
// arguments are whole; where f gives NaN, a low word comes back as 0 and a
// high word as 0x8000.
template <class F>
QL_AVX2 inline Words InFloats(F f, const Words& x, const Words& y, const Words& z)
{
    const __m256i lowWords = _mm256_set1_epi32(0xFFFF);
    auto low = [&](__m256i w) QL_AVX2 { return _mm256_cvtepi32_ps(_mm256_and_si256(w, lowWords)); };
    auto high = [&](__m256i w) QL_AVX2 { return _mm256_cvtepi32_ps(_mm256_srli_epi32(w, 16)); };
    return Each(
        [&](__m256i x, __m256i y, __m256i z) QL_AVX2 {
            const __m256i l = _mm256_cvttps_epi32(f(low(x), low(y), low(z), 1.0f));
            const __m256i h = _mm256_cvttps_epi32(f(high(x), high(y), high(z), 65536.0f));
            return _mm256_blend_epi16(l, h, 0xAA);
        },
        x, y, z);
}

// Each sector's B, G, R, A as bytes of p | x << 8 | v << 16 | A << 24
// (x is q in the odd sectors and t in the even ones); the hue 255 comes as
// sector 6 and is read as sector 5.
constexpr std::uint32_t SectorOrder(int b, int g, int r)
{
    return std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16 | 3u << 24;
}
alignas(32) constexpr std::uint32_t kSectorOrder[8] = {
    SectorOrder(0, 1, 2), SectorOrder(0, 2, 1), SectorOrder(1, 2, 0), SectorOrder(2, 1, 0),
    SectorOrder(2, 0, 1), SectorOrder(1, 0, 2), SectorOrder(1, 0, 2), 0};

// Thirty-two pixels a step, two groups of sixteen in 16-bit lanes: in
// each, word 2j from pixel j and word 2j + 1 from pixel j + 8, so that the
// pixels split into words and back with shifts and word blends, not
// shuffles. The codec's arithmetic with the hue before its wrap plus 42 as
// base + floor(85 u / (2 d)), u = num + d; the turn, the wrap, the sector
// and the fraction from h; the sector's order of v, p and x by a byte
// shuffle. The two divisions are in floats, rounded correctly: a quotient
// that is not whole lies at least 1 / 510 from the next integer, far more
// than half a step of a float below 2^16.
__attribute__((target("avx2"))) std::size_t AdjustHsbAvx2(const BYTE* s, BYTE* d, std::size_t n, const HsbAdjust& a)
{
    const Words lowByte = _mm256_set1_epi16(0xFF), highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const Words c85 = _mm256_set1_epi16(85), c127 = _mm256_set1_epi16(127);
    __m256i c255 = _mm256_set1_epi16(255), c6 = _mm256_set1_epi16(6);
    // Kept as multiplies: the compiler's shifts and adds take more slots.
    asm("" : "+x"(c255), "+x"(c6));
    const Words turn = _mm256_set1_epi16(static_cast<short>(a.hueTurn - 43));
    const Words satFactor = _mm256_set1_epi16(static_cast<short>(a.satFactor));
    const Words weight = _mm256_set1_epi16(static_cast<short>(a.lightWeight));
    const Words lift = _mm256_set1_epi16(static_cast<short>(a.lightLift));
    auto light = [&](const Words& c) QL_AVX2 { return ShiftRight<8>(Add(MulLo(c, weight), lift)); };
    // A step's pixels at from, through their divisions and the turned hue:
    // what the second half of the step takes.
    struct Half {
        Words v, sat, h, ra;
    };
    auto front = [&](const BYTE* from, Half& half) QL_AVX2 {
        Words px0, px1;
        for (int k = 0; k < kGroups; ++k) {
            px0.v[k] = LoadAvx2(from + 64 * k);
            px1.v[k] = LoadAvx2(from + 64 * k + 32);
        }
        // B | G << 8 and R | A << 8 of each pixel.
        const Words bg = Each(
            [&](__m256i p0, __m256i p1) QL_AVX2 { return _mm256_blend_epi16(p0, _mm256_slli_epi32(p1, 16), 0xAA); },
            px0, px1);
        const Words ra = Each(
            [&](__m256i p0, __m256i p1) QL_AVX2 { return _mm256_blend_epi16(_mm256_srli_epi32(p0, 16), p1, 0xAA); },
            px0, px1);
        const Words b = And(bg, lowByte), g = ShiftRight<8>(bg), r = And(ra, lowByte);

        const Words v = Max(Max(r, g), b);
        const Words diff = Sub(v, Min(Min(r, g), b));
        // The hue before its wrap plus 42, 0..255: the codec's
        // floor((510 num + 6 d) / (12 d)) + 42 is floor(85 (num + d) / (2 d)).
        const Words isR = CmpEq(v, r), isG = CmpEq(v, g);
        const Words num = Select(isR, Select(isG, Sub(r, g), Sub(b, r)), Sub(g, b));
        const Words base = AndNot(isR, Sub(_mm256_set1_epi16(170), And(isG, c85)));
        // round(255 diff / v) as floor(255 diff / v + 1/2), the same for odd
        // and even v, and the hue's floor(42.5 u / d). Scaling by 65536 is
        // exact and commutes with the rounding. Black gives any saturation
        // (0 / 0) and greys any hue; their w is 0 whatever they are.
        const Words sat0 = InFloats(
            [&](__m256 v, __m256 d, __m256, float scale) QL_AVX2 {
                return _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(d, _mm256_set1_ps(255.0f * scale)), v),
                                     _mm256_set1_ps(0.5f * scale));
            },
            v, diff, diff);
        const Words hue42 = Add(base, InFloats(
                                          [&](__m256, __m256 d, __m256 u, float scale) QL_AVX2 {
                                              return _mm256_div_ps(_mm256_mul_ps(u, _mm256_set1_ps(42.5f * scale)), d);
                                          },
                                          v, diff, Add(num, diff)));
        const Words sat = Min(ShiftRight<7>(MulLo(sat0, satFactor)), c255);
        // Unwrapped (255 is -1 modulo 256) and turned. The codec reads 255
        // as 0; left as it is, it falls in sector 5 with a fraction of 255,
        // where x is p, which gives sector 0's v, p, p as well.
        half.h = And(Sub(Add(hue42, turn), CmpGt(hue42, _mm256_set1_epi16(41))), c255);
        half.v = v;
        half.sat = sat;
        half.ra = ra;
    };
    // The rest of a step into out: pixels 16k..16k+7 in out[0].v[k],
    // 16k+8..16k+15 in out[1].v[k].
    auto back = [&](const Half& half, Words out[2]) QL_AVX2 {
        const Words &v = half.v, &sat = half.sat, &h = half.h, &ra = half.ra;
        // The sector, floor(6 h / 255), and the fraction the back-conversion
        // weighs s by, |6 (h mod 85) - 255| = |6 h - 255 (sector | 1)|. 255
        // falls in sector 6 with a fraction of 255: the order table reads
        // that as sector 5, where x is p, which gives sector 0's v, p, p.
        const Words sector =
            Each([&](__m256i h) QL_AVX2 { return _mm256_mulhi_epu16(h, _mm256_set1_epi16(1544)); }, h);
        const Words fx = Abs(Sub(MulLo(h, c6), MulLo(Or(sector, _mm256_set1_epi16(1)), c255)));

        // p = v - floor((w + 127) / 255) and x = v - floor((w fx + 32512) / 65025)
        // with w = v s, in 16 bits through w = 255 wHigh + wLow.
        const Words w = MulLo(v, sat);
        const Words wHigh = Div255Less1(Add(w, _mm256_set1_epi16(1))), wLow = Sub(w, MulLo(wHigh, c255));
        Words pv = Add(Sub(v, wHigh), CmpGt(wLow, c127));
        const Words c128 = _mm256_set1_epi16(128);
        const Words y = Add(Add(MulLo(wHigh, fx), c128), Div255Less1(Add(MulLo(wLow, fx), c128))); // y + 1
        Words xv = Sub(v, Div255Less1(y));
        Words vv = v;
        if (a.light) {
            vv = light(vv);
            pv = light(pv);
            xv = light(xv);
        }
        // p | x << 8 | v << 16 | alpha << 24 in each pixel's dword, ordered
        // for its sector by one byte shuffle.
        const Words pxOut = Or(pv, ShiftLeft<8>(xv));
        const Words vaOut = Or(vv, And(ra, highByte));
        const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSectorOrder));
        const __m256i pixelAt = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404,
                                                  0x08080808, 0x0C0C0C0C);
        auto arrange = [&](__m256i px, __m256i sectors) QL_AVX2 {
            const __m256i at = _mm256_or_si256(_mm256_permutevar8x32_epi32(order, sectors), pixelAt);
            return _mm256_shuffle_epi8(px, at);
        };
        out[0] = Each(
            [&](__m256i px, __m256i va, __m256i sectors) QL_AVX2 {
                return arrange(_mm256_blend_epi16(px, _mm256_slli_epi32(va, 16), 0xAA), sectors);
            },
            pxOut, vaOut, sector);
        out[1] = Each(
            [&](__m256i px, __m256i va, __m256i sectors) QL_AVX2 {
                return arrange(_mm256_blend_epi16(_mm256_srli_epi32(px, 16), va, 0xAA),
                               _mm256_srli_epi32(sectors, 16));
            },
            pxOut, vaOut, sector);
    };
    constexpr std::size_t kStep = 16 * kGroups;
    // Both rows fetched ahead, as in AdjustHsbAvx512.
    constexpr std::size_t kAhead = 2048;
    std::size_t i = 0;
    // Each step finishes the one before while it starts the next, so that
    // the two chains of dependent operations overlap in the processor's
    // window. The next step's pixels are read before this one's are
    // written, which keeps d == s right.
    if (n >= kStep) {
        auto finish = [&](const Half& half) QL_AVX2 {
            Words out[2];
            back(half, out);
#pragma GCC unroll 2
            for (int k = 0; k < kGroups; ++k) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 64 * k), out[0].v[k]);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 64 * k + 32), out[1].v[k]);
            }
        };
        Half half;
        front(s + 4 * i, half);
        for (; i + 2 * kStep <= n; i += kStep) {
#pragma GCC unroll 2
            for (std::size_t line = 0; line < 4 * kStep; line += 64) {
                __builtin_prefetch(s + 4 * i + kAhead + line, 0, 3);
                __builtin_prefetch(d + 4 * i + kAhead + line, 1, 3);
            }
            Half next;
            front(s + 4 * (i + kStep), next);
            finish(half);
            half = next;
        }
        finish(half);
        i += kStep;
    }
    // The rest through a copy, so that a row's end takes the vector path too
    // (d may be s, so the step cannot overlap the last one).
    if (i < n) {
        alignas(32) BYTE pixels[4 * kStep] = {};
        std::memcpy(pixels, s + 4 * i, 4 * (n - i));
        Half half;
        front(pixels, half);
        Words out[2];
        back(half, out);
        for (int k = 0; k < kGroups; ++k) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(pixels + 64 * k), out[0].v[k]);
            _mm256_store_si256(reinterpret_cast<__m256i*>(pixels + 64 * k + 32), out[1].v[k]);
        }
        std::memcpy(d + 4 * i, pixels, 4 * (n - i));
    }
    return n;
}
#undef QL_AVX2

// GCC 12's AVX-512 header fills unused lanes from a deliberately
// uninitialised value, which the warnings below would report in every caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// floor(x / 255) of 16-bit lanes, exact for every x.
__attribute__((target("avx512f,avx512bw"))) __m512i Div255Words(__m512i x)
{
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(0x8081))), 7);
}

// floor(65536 / d) (65535 for 1, 0 for 0), as its low and high bytes:
// multiplied by a 16-bit x, the high word is floor(x / d) or one less.
struct Reciprocals {
    alignas(64) BYTE low[256];
    alignas(64) BYTE high[256];
};
constexpr Reciprocals MakeReciprocals()
{
    Reciprocals r{};
    for (int d = 1; d < 256; ++d) {
        const int q = d == 1 ? 65535 : 65536 / d;
        r.low[d] = static_cast<BYTE>(q & 255);
        r.high[d] = static_cast<BYTE>(q >> 8);
    }
    return r;
}
constexpr Reciprocals kReciprocals = MakeReciprocals();

// floor(x / den) of 16-bit lanes, den 1..255 (any result for 0): the
// reciprocal's estimate, raised by one where the remainder is still den or
// more. Both bytes of the reciprocal are looked up on den's low byte; the
// tables' entry 0 fills the high byte of the first with 0.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i
DivWords(__m512i x, __m512i den, const ByteTable& low, const ByteTable& high)
{
    const __mmask64 upper = _mm512_movepi8_mask(den);
    const __m512i reciprocal =
        _mm512_or_si512(LookUp(low, den, upper), _mm512_slli_epi16(LookUp(high, den, upper), 8));
    const __m512i q = _mm512_mulhi_epu16(x, reciprocal);
    const __m512i rest = _mm512_sub_epi16(x, _mm512_mullo_epi16(q, den));
    return _mm512_mask_add_epi16(q, _mm512_cmpge_epu16_mask(rest, den), q, _mm512_set1_epi16(1));
}

// Thirty-two pixels a step in 16-bit lanes: word 2j holds pixel j of the
// first sixteen, word 2j + 1 pixel j of the second, so that a dword's low
// word is one output pixel's. The hue turn, the wrap and the sector and
// fraction of the way back come from byte tables on the hue before its wrap
// (HsbAdjust::hueSector, hueFraction); the two channels other than v are
//   p = v - floor((w + 127) / 255) and x = v - floor((w fx + 32512) / 65025)
// with w = v s, which is the codec's arithmetic rewritten to stay in 16 bits.
__attribute__((target("avx512f,avx512bw,avx512vbmi,prfchw"))) std::size_t
AdjustHsbAvx512(const BYTE* s, BYTE* d, std::size_t n, const HsbAdjust& a)
{
    const __mmask64 lowBytes = 0x5555555555555555ull, alpha = 0x8888888888888888ull;
    // Byte 4j of the channel words from pixel j of each half.
    alignas(64) BYTE take[64];
    for (int j = 0; j < 16; ++j) {
        take[4 * j] = static_cast<BYTE>(4 * j);
        take[4 * j + 2] = static_cast<BYTE>(64 + 4 * j);
        take[4 * j + 1] = take[4 * j + 3] = 0;
    }
    const __m512i takeB = _mm512_load_si512(take);
    const __m512i takeG = _mm512_add_epi8(takeB, _mm512_set1_epi8(1));
    const __m512i takeR = _mm512_add_epi8(takeB, _mm512_set1_epi8(2));
    // Where output pixel j's bytes are found in v | p << 8 (first 64 bytes)
    // and x (next 64): its word, plus the sector's choice.
    const __m512i pixelAt = _mm512_mullo_epi32(
        _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60), _mm512_set1_epi32(0x010101));
    const __m512i pixelAtHigh = _mm512_add_epi32(pixelAt, _mm512_set1_epi32(0x020202));
    const __m512i order = _mm512_load_si512(kSectorBytes);
    const ByteTable sector = LoadByteTable(a.hueSector), fraction = LoadByteTable(a.hueFraction);
    const ByteTable saturation = LoadByteTable(a.satTable);
    const ByteTable reciprocalLow = LoadByteTable(kReciprocals.low);
    const ByteTable reciprocalHigh = LoadByteTable(kReciprocals.high);
    const __m512i words = _mm512_set1_epi16(0xFF);
    const __m512i weight = _mm512_set1_epi16(static_cast<short>(a.lightWeight));
    const __m512i lift = _mm512_set1_epi16(static_cast<short>(a.lightLift));
    const __m512i c127 = _mm512_set1_epi16(127);
    __m512i c255 = _mm512_set1_epi16(255), c85 = _mm512_set1_epi16(85), c87 = _mm512_set1_epi16(87);
    // Kept as multiplies: the compiler's shifts and adds for them take more
    // vector slots than one multiply.
    asm("" : "+v"(c255), "+v"(c85), "+v"(c87));
    auto light = [&](__m512i c) __attribute__((target("avx512f,avx512bw"))) {
        return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(c, weight), lift), 8);
    };
    // Pixels i..i+31 into out0 and out1.
    auto step = [&](const BYTE* from, __m512i& out0, __m512i& out1)
                    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
        const __m512i px0 = _mm512_loadu_si512(from), px1 = _mm512_loadu_si512(from + 64);
        const __m512i b = _mm512_maskz_permutex2var_epi8(lowBytes, px0, takeB, px1);
        const __m512i g = _mm512_maskz_permutex2var_epi8(lowBytes, px0, takeG, px1);
        const __m512i r = _mm512_maskz_permutex2var_epi8(lowBytes, px0, takeR, px1);

        const __m512i v = _mm512_max_epu16(r, _mm512_max_epu16(g, b));
        const __m512i diff = _mm512_sub_epi16(v, _mm512_min_epu16(r, _mm512_min_epu16(g, b)));
        // round(255 diff / v); then the saturation table. Black gives any
        // saturation, but its p and x are 0 whatever it is.
        const __m512i sat0 = DivWords(_mm512_add_epi16(_mm512_mullo_epi16(diff, c255), _mm512_srli_epi16(v, 1)), v,
                                      reciprocalLow, reciprocalHigh);
        const __m512i sat = LookUp(saturation, sat0, _mm512_movepi8_mask(sat0));

        // The hue before its wrap, plus 42: base + floor((85 num + diff) /
        // (2 diff)) + 42 = base - 1 + floor((85 num + 87 diff) / 2 / diff),
        // which is 0..255. Greys give any hue; their saturation is 0.
        const __mmask32 isR = _mm512_cmpeq_epi16_mask(v, r), isG = _mm512_cmpeq_epi16_mask(v, g);
        const __m512i num = _mm512_mask_blend_epi16(
            isR, _mm512_mask_blend_epi16(isG, _mm512_sub_epi16(r, g), _mm512_sub_epi16(b, r)), _mm512_sub_epi16(g, b));
        const __m512i base = _mm512_mask_blend_epi16(
            isR, _mm512_mask_blend_epi16(isG, _mm512_set1_epi16(169), _mm512_set1_epi16(84)), _mm512_set1_epi16(-1));
        const __m512i twice = _mm512_add_epi16(_mm512_mullo_epi16(num, c85), _mm512_mullo_epi16(diff, c87));
        const __m512i hue = _mm512_add_epi16(
            base, DivWords(_mm512_srli_epi16(twice, 1), diff, reciprocalLow, reciprocalHigh));
        const __mmask64 hueUpper = _mm512_movepi8_mask(hue);
        const __m512i fx = _mm512_and_si512(LookUp(fraction, hue, hueUpper), words);
        const __m512i sectors = LookUp(sector, hue, hueUpper);

        const __m512i w = _mm512_mullo_epi16(v, sat); // below 2^16
        const __m512i wHigh = Div255Words(w), wLow = _mm512_sub_epi16(w, _mm512_mullo_epi16(wHigh, c255));
        __m512i pv = _mm512_sub_epi16(v, Div255Words(_mm512_add_epi16(w, c127)));
        // floor((w fx + 32512) / 255) = wHigh fx + 127 + floor((wLow fx + 127) / 255)
        const __m512i y = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(wHigh, fx), c127),
            Div255Words(_mm512_add_epi16(_mm512_mullo_epi16(wLow, fx), c127)));
        __m512i xv = _mm512_sub_epi16(v, Div255Words(y));
        __m512i vv = v;
        if (a.light) {
            vv = light(vv);
            pv = light(pv);
            xv = light(xv);
        }
        const __m512i vp = _mm512_or_si512(vv, _mm512_slli_epi16(pv, 8));
        const __m512i at0 = _mm512_add_epi8(_mm512_permutexvar_epi32(sectors, order), pixelAt);
        const __m512i at1 =
            _mm512_add_epi8(_mm512_permutexvar_epi32(_mm512_srli_epi32(sectors, 16), order), pixelAtHigh);
        out0 = _mm512_mask_blend_epi8(alpha, _mm512_permutex2var_epi8(vp, at0, xv), px0);
        out1 = _mm512_mask_blend_epi8(alpha, _mm512_permutex2var_epi8(vp, at1, xv), px1);
    };
    // Fewer than 32 pixels through a copy, so that a row's end takes the
    // vector path too (d may be s, so the step cannot overlap the last one).
    auto part = [&](std::size_t i, std::size_t count)
                    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
        alignas(64) BYTE pixels[128] = {};
        std::memcpy(pixels, s + 4 * i, 4 * count);
        __m512i out0, out1;
        step(pixels, out0, out1);
        _mm512_store_si512(pixels, out0);
        _mm512_store_si512(pixels + 64, out1);
        std::memcpy(d + 4 * i, pixels, 4 * count);
    };
    // Regular stores: this loop is slow enough that stores past the cache
    // stall it more than the cached ones cost in reads. Both rows are
    // fetched ahead, the target for writing, so that the misses overlap the
    // arithmetic.
    constexpr std::size_t kAhead = 2048; // bytes; 1 to 4 KB do alike
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (std::size_t line = 0; line < 128; line += 64) {
            __builtin_prefetch(s + 4 * i + kAhead + line, 0, 3);
            __builtin_prefetch(d + 4 * i + kAhead + line, 1, 3);
        }
        __m512i out0, out1;
        step(s + 4 * i, out0, out1);
        _mm512_storeu_si512(d + 4 * i, out0);
        _mm512_storeu_si512(d + 4 * i + 64, out1);
    }
    if (i < n)
        part(i, n - i);
    return n;
}
#pragma GCC diagnostic pop
#endif

} // namespace

void SegmentTable(const BYTE* table, BYTE (*segments)[32])
{
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 16; ++j) {
            const bool last = k == 7 || k == 15;
            const BYTE e = static_cast<BYTE>(table[16 * k + j] ^ (last ? 0 : table[16 * (k + 1) + j]));
            segments[k][j] = segments[k][16 + j] = e;
        }
}

SparseTable::SparseTable(const BYTE* table)
{
    // Four counts in turn, then their sums: a curve's differences are mostly
    // one value, and one count would wait on its own last increment each time.
    int counts[4][256] = {};
    for (int v = 0; v < 256; v += 4)
        for (int j = 0; j < 4; ++j)
            ++counts[j][(table[v + j] - v - j) & 255];
    int count[256], most = 0;
    for (int d = 0; d < 256; ++d) {
        count[d] = counts[0][d] + counts[1][d] + counts[2][d] + counts[3][d];
        most = std::max(most, count[d]);
    }
    offset = static_cast<BYTE>(std::find(count, count + 256, most) - count);
    // The rest, and the rest of the high end read from 255 down.
    BYTE rest[256], flipped[256];
    for (int v = 0; v < 256; ++v)
        rest[v] = static_cast<BYTE>(table[v] - v - offset);
    for (int v = 0; v < 256; ++v)
        flipped[v] = rest[255 - v];
    // As LookUpHalf: segment k XOR segment k + 1, the shuffle of segment k
    // reached by bytes below 16 (k + 1); a segment of zeros adds nothing.
    int kept = 0;
    auto keep = [&](const BYTE* from) {
        int n = 0;
        for (int k = 7; k >= 0; --k) {
            BYTE e[16];
            bool zero = true;
            for (int j = 0; j < 16; ++j) {
                e[j] = static_cast<BYTE>(from[16 * k + j] ^ (k == 7 ? 0 : from[16 * (k + 1) + j]));
                zero = zero && e[j] == 0;
            }
            if (zero)
                continue;
            for (int j = 0; j < 16; ++j)
                segments[kept][j] = segments[kept][16 + j] = e[j];
            std::memset(reach[kept], 112 - 16 * k, 32);
            ++kept;
            ++n;
        }
        return n;
    };
    low = keep(rest);
    high = keep(flipped);
}

ChannelTables::ChannelTables(const BYTE* b, const BYTE* g, const BYTE* r)
    : sparse{SparseTable(b), SparseTable(g), SparseTable(r)}
{
    int shuffles = 0;
    for (const SparseTable& t : sparse)
        shuffles += t.low + t.high;
    sparseLookups = shuffles <= 36;
    SegmentTable(b, segments[0]);
    SegmentTable(g, segments[1]);
    SegmentTable(r, segments[2]);
    std::memcpy(level[0], b, 256);
    std::memcpy(level[1], g, 256);
    std::memcpy(level[2], r, 256);
    // Each table's longest run of entries v + offset, its sparse offset.
    shiftedRuns = true;
    for (int c = 0; c < 3; ++c) {
        const BYTE* table = level[c];
        const BYTE offset = sparse[c].offset;
        int bestStart = 0, bestLength = 0;
        for (int v = 0; v < 256;) {
            if (static_cast<BYTE>(table[v] - v) != offset) {
                ++v;
                continue;
            }
            const int start = v;
            while (v < 256 && static_cast<BYTE>(table[v] - v) == offset)
                ++v;
            if (v - start > bestLength)
                bestStart = start, bestLength = v - start;
        }
        shiftedRuns = shiftedRuns && bestLength >= 128;
        for (int p = 0; p < 32; p += 4) {
            runStart[p + c] = static_cast<BYTE>(bestStart);
            runLast[p + c] = static_cast<BYTE>(bestLength - 1);
            runOffset[p + c] = offset;
        }
    }
    for (int p = 3; p < 32; p += 4)
        runLast[p] = 255;
    for (int v = 0; v < 256; ++v) {
        word[0][v] = b[v];
        word[1][v] = std::uint32_t{g[v]} << 8;
        word[2][v] = std::uint32_t{r[v]} << 16;
    }
}

GreyTable::GreyTable(const BYTE* levels)
{
    SegmentTable(levels, segments);
    std::memcpy(level, levels, 256);
    for (int v = 0; v < 256; ++v)
        word[v] = levels[v] * 0x010101u | kAlpha;

    // A ramp leaves 0 up to its low end and reaches 255 at its high end.
    int low = 0, high = 0;
    while (low < 255 && levels[low + 1] == 0)
        ++low;
    while (high < 256 && levels[high] != 255)
        ++high;
    const int span = high - low;
    if (levels[0] != 0 || high > 255 || span < 1)
        return;
    auto rampAt = [&](int v) { return 255 * std::clamp(v - low, 0, span) / span; };
    for (int v = 0; v < 256; ++v)
        if (levels[v] != rampAt(v))
            return;
    // A factor of 16 bits that is exact for every u, the largest shift first.
    auto exact = [&](std::uint32_t factor, int shift) {
        for (int u = 0; u <= span; ++u)
            if (((255u * u * factor) >> (16 + shift)) != static_cast<std::uint32_t>(255 * u / span))
                return false;
        return true;
    };
    int shift = 15;
    std::uint32_t factor = 0;
    for (; shift >= 0; --shift) {
        factor = ((std::uint32_t{1} << (16 + shift)) + span - 1) / span;
        if (factor < 65536 && exact(factor, shift))
            break;
    }
    if (shift < 0)
        return;
    ramp = true;
    rampLow = static_cast<std::uint16_t>(low);
    rampFactor = static_cast<std::uint16_t>(factor);
    rampShift = static_cast<std::uint16_t>(shift);
}

HsbAdjust::HsbAdjust(int hue, int saturation, int lightness)
    : hueTurn(hue & 0xFF),
      satFactor(saturation + 128),
      lightWeight(256 - 2 * std::abs(lightness)),
      lightLift(lightness > 0 ? 255 * 2 * lightness : 0),
      light(lightness != 0)
{
    // (1 + s / 128) i is exact in doubles, so the integer form truncates alike.
    for (int i = 0; i < 256; ++i)
        satTable[i] = static_cast<BYTE>(std::min(255, satFactor * i / 128));
    // As qlcodec::HsbToRgbPixel splits the turned hue.
    for (int i = 0; i < 256; ++i) {
        int h = i - 42;
        h += h < 0 ? 255 : (h >= 255 ? -255 : 0);
        h = (h + hueTurn) & 255;
        if (h == 255)
            h = 0;
        const int sector = h * 6 / 255, f = h * 6 - sector * 255;
        hueSector[i] = static_cast<BYTE>(sector);
        hueFraction[i] = static_cast<BYTE>(sector % 2 ? f : 255 - f);
    }
}

void AdjustHsb(const BYTE* s, BYTE* d, std::size_t n, const HsbAdjust& a, SimdLevel level)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (level == SimdLevel::Avx2)
        i = imagecore::ActiveAvx512() ? AdjustHsbAvx512(s, d, n, a) : AdjustHsbAvx2(s, d, n, a);
#endif
    AdjustHsbScalar(s, d, i, n, a);
}

void MapChannels(const BYTE* s, BYTE* d, std::size_t n, const ChannelTables& t, bool opaque, SimdLevel level,
                 bool stream)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (level == SimdLevel::Avx2)
        // Tables that are shifted runs (white balance, most curves) take the
        // AVX2 loop's plain adds: quicker than the permutes, most of all on a
        // preview, where the 512-bit units are still waking up.
        i = imagecore::ActiveAvx512() && !t.shiftedRuns ? MapChannelsVbmi(s, d, n, t, opaque, stream)
                                                        : MapChannelsAvx2(s, d, n, t, opaque, stream);
    else if (level == SimdLevel::Sse4)
        i = MapChannelsSse4(s, d, n, t, opaque);
#endif
    MapChannelsScalar(s, d, i, n, t, opaque);
}

void MapGrey(const BYTE* s, BYTE* d, std::size_t n, const GreyTable& t, SimdLevel level, bool stream)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (level == SimdLevel::Avx2)
        i = imagecore::ActiveAvx512() ? MapGreyVbmi(s, d, n, t, stream) : MapGreyAvx2(s, d, n, t, stream);
    else if (level == SimdLevel::Sse4)
        i = MapGreySse4(s, d, n, t);
#endif
    MapGreyScalar(s, d, i, n, t);
}

} // namespace pointkernels
