// Row kernels of the per-pixel effects: table lookups per channel and on the
// grey level, with AVX2 or SSE4.1 where the processor has them (chosen at run
// time) and a scalar loop otherwise. Every path gives the same bytes.
#pragma once

#include "imagecore/Simd.h"
#include "platform/win/WinTypes.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pointkernels {

// A byte table as v + offset (modulo 256) plus a rest that is 0 over most
// of the range, as in a tone curve that bends only near its ends: only the
// segments of the rest (cut as by SegmentTable) that are not 0 are looked
// up, from the low end for bytes below 128 and from the high end, on
// 255 - v, for the others. See LookUpSparse.
struct SparseTable {
    explicit SparseTable(const BYTE* table);
    BYTE offset = 0; // the commonest table[v] - v
    int low = 0, high = 0; // segments kept from each end, in segments[0..low) and [low..low + high)
    alignas(32) BYTE segments[16][32] = {};
    alignas(32) BYTE reach[16][32] = {}; // the saturating add that brings a byte to its segment's shuffle
};

// Three byte tables for B, G and R as words already shifted to their byte of
// the pixel, so a lookup yields the output bits directly.
struct ChannelTables {
    ChannelTables(const BYTE* b, const BYTE* g, const BYTE* r);
    std::uint32_t word[3][256];
    alignas(64) BYTE level[3][256]; // the tables as given, for in-register lookups
    alignas(32) BYTE segments[3][16][32]; // for AVX2 lookups: see SegmentTable
    SparseTable sparse[3];
    // The AVX2 loop takes the sparse tables when they need clearly fewer
    // shuffles than the 48 of the whole ones.
    bool sparseLookups = false;
    // Where each table is a plain shift, v + offset over a run of at least
    // half the levels, the AVX2 loop adds the offsets to the interleaved
    // pixels of a step whose bytes all lie in those runs, or to one channel
    // of it whose bytes do: a tone curve's middle, where most of a photo's
    // pixels are. Per byte of a pixel (B, G, R, A: alpha always in the run
    // and shifted by 0): a byte v is in its run when (v - runStart) modulo
    // 256 <= runLast.
    bool shiftedRuns = false;
    alignas(32) BYTE runStart[32] = {};
    alignas(32) BYTE runLast[32] = {};
    alignas(32) BYTE runOffset[32] = {};
};

// A table on the grey level (6G + 3R + B) / 10, as whole output pixels:
// the level in B, G and R, alpha 255.
struct GreyTable {
    explicit GreyTable(const BYTE* levels);
    std::uint32_t word[256];
    alignas(64) BYTE level[256]; // the levels as given, for in-register lookups
    alignas(32) BYTE segments[16][32]; // for AVX2 lookups: see SegmentTable
    // A table that is a ramp, 255 u / span with u = min(max(v - low, 0),
    // span) (the threshold's), is computed by the AVX2 loop instead of looked
    // up, a few multiplies in place of sixteen shuffles: the quotient as
    // (255 u * factor) >> (16 + shift), which the constructor has checked for
    // every u up to span.
    bool ramp = false;
    std::uint16_t rampLow = 0, rampFactor = 0, rampShift = 0;
};

// A byte table cut for lookups sixteen entries at a time (a byte shuffle's
// reach): segment k holds entries 16k..16k+15 XOR those of segment k + 1
// (the last of each half as they stand), twice over for the two halves of
// a 256-bit register, so that the shuffles of the segments at and above a
// byte's own, XORed, leave its entry.
void SegmentTable(const BYTE* table, BYTE (*segments)[32]);

#if defined(__x86_64__)
// Entries 0..127 (or 128..255 of the upper segments) of the bytes of v
// below 128, 0 for the others: segment k counts for a byte below 16 (k + 1),
// which a saturating add of 0x70 - 16k leaves with bit 7 clear and its low
// four bits. The adds are chained, 16 at a time, on one constant, and the
// loop is unrolled: rolled, it remade the constant every step. The empty asm
// keeps the XORs in order: regrouped, they hold every shuffle's result at
// once, which spills in a loop of three lookups.
__attribute__((target("avx2"), always_inline)) inline __m256i LookUpHalf(const BYTE (*segments)[32], __m256i v)
{
    auto segment = [&](int k) __attribute__((target("avx2"), always_inline)) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(segments[k]));
    };
    const __m256i sixteen = _mm256_set1_epi8(16);
    __m256i r = _mm256_shuffle_epi8(segment(7), v);
    __m256i index = v;
#pragma GCC unroll 7
    for (int k = 6; k >= 0; --k) {
        index = _mm256_adds_epu8(index, sixteen);
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(segment(k), index));
        asm("" : "+x"(r));
    }
    return r;
}

// Thirty-two bytes through a segmented table.
__attribute__((target("avx2"), always_inline)) inline __m256i LookUpAvx2(const BYTE (*segments)[32], __m256i v)
{
    return _mm256_or_si256(LookUpHalf(segments, v),
                           LookUpHalf(segments + 8, _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)))));
}

// Segments first..first + n - 1 of a sparse table, at most eight, looked up
// on v and XORed onto r: straight-line code entered at its n-th last step,
// which takes a third less time than a loop's branch per segment.
__attribute__((target("avx2"), always_inline)) inline __m256i SparseChain(const SparseTable& t, int first, int n,
                                                                         __m256i v, __m256i r)
{
    auto step = [&](int k) __attribute__((target("avx2"), always_inline)) {
        const __m256i segment = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.segments[first + k]));
        const __m256i reach = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.reach[first + k]));
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(segment, _mm256_adds_epu8(v, reach)));
    };
    switch (n) {
    case 8: step(7); [[fallthrough]];
    case 7: step(6); [[fallthrough]];
    case 6: step(5); [[fallthrough]];
    case 5: step(4); [[fallthrough]];
    case 4: step(3); [[fallthrough]];
    case 3: step(2); [[fallthrough]];
    case 2: step(1); [[fallthrough]];
    case 1: step(0); [[fallthrough]];
    default: break;
    }
    return r;
}

// Thirty-two bytes through a sparse table: the kept segments of each end as
// in LookUpHalf, each reached by its own saturating add, XORed onto
// v + offset.
__attribute__((target("avx2"), always_inline)) inline __m256i LookUpSparse(const SparseTable& t, __m256i v)
{
    __m256i rest = SparseChain(t, 0, t.low, v, _mm256_setzero_si256());
    rest = SparseChain(t, t.low, t.high, _mm256_xor_si256(v, _mm256_set1_epi8(-1)), rest);
    return _mm256_add_epi8(_mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(t.offset))), rest);
}
#endif

// B, G, R of n pixels at s through their tables into d (d may be s); alpha
// is kept, or 255 with opaque. At the AVX2 level the tables are held in
// registers (AVX-512 byte permutes with imagecore::ActiveAvx512() unless
// ChannelTables::shiftedRuns, else byte shuffles of their segments), and
// with stream the stores bypass the cache (for a target far larger than the
// cache: see Streams).
void MapChannels(const BYTE* s, BYTE* d, std::size_t n, const ChannelTables& t, bool opaque,
                 imagecore::SimdLevel level = imagecore::ActiveSimdLevel(), bool stream = false);

// Whether a target of this many bytes is better written past the cache: far
// larger than any last-level cache, so its lines would be gone before they
// are read again.
constexpr bool Streams(std::size_t bytes)
{
    return bytes >= (std::size_t{64} << 20);
}

// How far ahead of a row loop its source is fetched. The processor's own
// prefetcher stops at every 4 KB page, and a loop with as much arithmetic as
// reading then waits on each page's first misses in turn: measured on all
// cores, that took a third to a half more time than a copy.
constexpr std::size_t kReadAhead = 2048;

inline void FetchAhead(const void* p)
{
    __builtin_prefetch(static_cast<const char*>(p) + kReadAhead, 0, 3);
}

// Each of n pixels becomes its grey level's table entry (d may be s); the
// table in registers and stream as in MapChannels.
void MapGrey(const BYTE* s, BYTE* d, std::size_t n, const GreyTable& t,
             imagecore::SimdLevel level = imagecore::ActiveSimdLevel(), bool stream = false);

// The hue turn, saturation scale and lightness blend of the colour
// corrections, through the codec's HSB form.
struct HsbAdjust {
    HsbAdjust(int hue, int saturation, int lightness); // saturation and lightness -128..128
    int hueTurn;   // added to the hue byte, modulo 256
    int satFactor; // saturation becomes min(255, saturation * satFactor / 128)
    int lightWeight;
    int lightLift; // each channel becomes (v * lightWeight + lightLift) >> 8 unless lightness is 0
    bool light;
    alignas(64) BYTE satTable[256];
    // By the hue before its wrap plus 42 (0..255): the sector (0..5) and the
    // fraction the back-conversion weighs s by (f in odd sectors, 255 - f in
    // even ones), after the turn.
    alignas(64) BYTE hueSector[256];
    alignas(64) BYTE hueFraction[256];
};

// n pixels at s, converted to HSB, adjusted and converted back, into d (d
// may be s); alpha is kept. At the AVX2 level thirty-two pixels a step.
// The stores stay cached even for a large target: the conversion is slow
// enough that stores past the cache stall it more than they save.
void AdjustHsb(const BYTE* s, BYTE* d, std::size_t n, const HsbAdjust& a,
               imagecore::SimdLevel level = imagecore::ActiveSimdLevel());

} // namespace pointkernels
