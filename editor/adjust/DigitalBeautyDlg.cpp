#include "editor/adjust/DigitalBeautyDlg.h"

#include "editor/adjust/NRCleanDlg.h"
#include "editor/adjust/RepairDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/PictureSize.h"
#include "editor/retouch/SkinEffectDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/SkinDrawing.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/Simd.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kTextDigitalBeauty = 37;
constexpr int kTextStep1 = 38;
constexpr int kTextHeader = 39;
constexpr int kTextOriginal = 195;
constexpr int kTextUnexpected = 137;
constexpr const char* kVariantNames[3] = {"More bright", "More pink", "More bright and more pink"};
constexpr UINT kIconWindow = 228;
constexpr COLORREF kPictureColour = RGB(64, 64, 64);
constexpr long long kProgressPixels = 1000;

// Every result is (255 v + w d) / 255 or (255 v - w d) / 255 for a value v,
// a weight w and a difference d looked up by v, all 0..255, so that the
// numerator stays within 0..65025 and fits a 16-bit lane:
// brightening (G[v] h + (255 - h) v) / 255 adds h (G[v] - v), G[v] =
// pow(v / 255, 0.65) * 255 never below v; pinking's Down[v] mix takes away
// m (v - Down[v]) and its Up[v] mix adds m (Up[v] - v).
struct Steps {
    alignas(64) BYTE curve[256];  // G[v] - v
    alignas(64) BYTE up[256];     // Up[v] - v
    alignas(64) BYTE down[256];   // v - Down[v]
    // The curve for AVX2 in sixteen-entry stretches k = v >> 4, each in a
    // byte shuffle's reach (twice, for both halves of a register): from
    // k = 2 on the curve is base[k] + ((slope[k] j + rest[k]) >> 8), j = v & 15,
    // which the search below finds exactly for this curve in steps of 4, so
    // that a line is the high byte of a 16-bit lane; the first two bend too
    // much for a line, and are their own entries XORed as LookUpHalf's.
    alignas(32) BYTE slope[32];   // signed, a multiple of 4
    alignas(32) BYTE rest[32];    // 0..252, a multiple of 4
    alignas(32) BYTE base[32];    // 0 for k < 2
    alignas(32) BYTE first[32];   // entries 0..15 XOR entries 16..31
    alignas(32) BYTE second[32];  // entries 16..31
    Steps()
    {
        for (int i = 0; i < 256; ++i) {
            const int k = 3825 - 15 * i;
            curve[i] = static_cast<BYTE>(static_cast<int>(std::pow(i / 255.0, 0.65) * 255) - i);
            up[i] = static_cast<BYTE>(std::min(255, i + 15 * i / 255) - i);
            down[i] = static_cast<BYTE>(i - std::max(0, i - k / 255));
        }
        auto both = [](BYTE* t, int k, int e) { t[k] = t[16 + k] = static_cast<BYTE>(e); };
        for (int k = 0; k < 16; ++k) {
            both(slope, k, 0);
            both(rest, k, 0);
            both(base, k, 0);
            both(first, k, curve[k] ^ curve[16 + k]);
            both(second, k, curve[16 + k]);
        }
        // The least slope with a rest that fits every entry of the stretch.
        for (int k = 2; k < 16; ++k) {
            const BYTE* e = curve + 16 * k;
            for (int m = -32; m < 32; ++m) {
                int low = 0, high = 64;
                for (int j = 0; j < 16; ++j) {
                    low = std::max(low, 64 * (e[j] - e[0]) - m * j);
                    high = std::min(high, 64 * (e[j] - e[0] + 1) - m * j);
                }
                if (low < high) {
                    both(slope, k, 4 * m);
                    both(rest, k, 4 * low);
                    both(base, k, e[0]);
                    break;
                }
            }
        }
    }
};

const Steps& MixSteps()
{
    static const Steps* steps = new Steps;
    return *steps;
}

BYTE Mix(int v, int w, int d)
{
    return static_cast<BYTE>((255 * v + w * d) / 255);
}

// Each routine's pixels from x on; the vector paths leave the last few here.
void BrightenScalar(const BYTE* s, BYTE* d, int x, int n, const Steps& t)
{
    for (s += 4 * x, d += 4 * x; x < n; ++x, s += 4, d += 4) {
        const int m = d[3];
        if (m <= 1)
            continue;
        const int h = m / 2;
        d[0] = Mix(s[0], h, t.curve[s[0]]);
        d[1] = Mix(s[1], h, t.curve[s[1]]);
        d[2] = Mix(s[2], h, t.curve[s[2]]);
        d[3] = s[3];
    }
}

void PinkScalar(BYTE* d, int x, int n, const Steps& t)
{
    for (d += 4 * x; x < n; ++x, d += 4) {
        const int m = d[3];
        d[0] = Mix(d[0], m, t.up[d[0]]);
        d[1] = Mix(d[1], -m, t.down[d[1]]);
        d[2] = Mix(d[2], -m, t.down[d[2]]);
    }
}

#if defined(__x86_64__)

// Words of the unpacked pixels (B, G, R, A twice a lane) where green and red
// take the difference away.
constexpr int kMinusWords = 0x66;
// floor(x / 255) == (x * 0x8081) >> 23 for every 16-bit x.
constexpr short kDiv255 = static_cast<short>(0x8081);

// Bytes of the target (and of the photo where it is needed) asked for ahead
// of use: left to the processor, a row of one core waits on memory.
constexpr int kReadAhead = 4096;
// Byte shuffles that put each pixel's alpha into all four of its bytes.
constexpr int kSpread0 = 0x03030303, kSpread1 = 0x07070707, kSpread2 = 0x0B0B0B0B, kSpread3 = 0x0F0F0F0F;

__attribute__((target("avx2"))) __m256i MixHalfAvx2(__m256i v, __m256i w, __m256i d, bool minus)
{
    const __m256i base = _mm256_sub_epi16(_mm256_slli_epi16(v, 8), v);
    const __m256i product = _mm256_mullo_epi16(w, d);
    __m256i x = _mm256_add_epi16(base, product);
    if (minus)
        x = _mm256_blend_epi16(x, _mm256_sub_epi16(base, product), kMinusWords);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(kDiv255)), 7);
}

// Mix of every byte; with minus, green and red take the difference away.
__attribute__((target("avx2"))) __m256i MixAvx2(__m256i v, __m256i w, __m256i d, bool minus)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = MixHalfAvx2(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(w, zero),
                                    _mm256_unpacklo_epi8(d, zero), minus);
    const __m256i high = MixHalfAvx2(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(w, zero),
                                     _mm256_unpackhi_epi8(d, zero), minus);
    return _mm256_packus_epi16(low, high);
}

__attribute__((target("avx2"))) __m256i PinkDiffAvx2(__m256i px)
{
    // v for blue, 255 - v for green and red; the other side of each min is 255 - x.
    const __m256i x = _mm256_xor_si256(px, _mm256_set1_epi32(0x00FFFF00));
    // floor(y / 17) == (y * 3856) >> 16 for every byte y.
    const __m256i by17 = _mm256_set1_epi16(3856), high = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i even = _mm256_mulhi_epu16(_mm256_andnot_si256(high, x), by17);
    const __m256i odd = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(x, high), by17), high);
    const __m256i q = _mm256_or_si256(even, odd);
    return _mm256_and_si256(_mm256_min_epu8(q, _mm256_xor_si256(x, _mm256_set1_epi8(-1))),
                            _mm256_set1_epi32(0x00FFFFFF));
}

__attribute__((target("avx2"), always_inline)) inline __m256i LoadTable(const BYTE* t)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t));
}

// A mask of 0 or 1 leaves a brightened pixel as it is, and a mask of 0 a
// pinked one: steps without such a pixel are neither computed nor stored,
// which spares the memory traffic outside the skin.
// Brightening adds floor(h d / 255) to v, as the AVX-512 path, in 16-bit
// lanes on the even and the odd bytes without unpacking; the quotient is
// the high word of d (257 h + 1), exact for d <= 40 and h <= 127.
__attribute__((target("avx2"))) int BrightenAvx2(const BYTE* s, BYTE* d, int n, const Steps& t)
{
    const __m256i slope = LoadTable(t.slope), rest = LoadTable(t.rest), base = LoadTable(t.base);
    const __m256i first = LoadTable(t.first), second = LoadTable(t.second);
    // Byte 0 of each pixel into all four of its bytes.
    const __m256i spread = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808,
                                             0x0C0C0C0C);
    // Alpha's stretch is 0 and its special lookups miss, so its difference is 0
    // and the sum keeps the photo's alpha.
    __m256i nibble = _mm256_set1_epi32(0x000F0F0F), working = _mm256_set1_epi32(static_cast<int>(0xFE000000u));
    __m256i lowByte = _mm256_set1_epi16(0x00FF), evenNibble = _mm256_set1_epi16(0x000F),
            oddNibble = _mm256_set1_epi16(0x0F00);
    __m256i toSecond = _mm256_set1_epi32(static_cast<int>(0xFF606060u));
    __m256i toFirst = _mm256_set1_epi32(static_cast<int>(0xFF707070u));
    __m256i one = _mm256_set1_epi16(1);
    // Read from the stack where the registers run out, rather than rebuilt
    // from immediates every step.
    asm("" : "+x"(nibble), "+x"(working), "+x"(lowByte), "+x"(evenNibble), "+x"(oddNibble));
    asm("" : "+x"(toSecond), "+x"(toFirst), "+x"(one));
    const __m256i zero = _mm256_setzero_si256();
    auto step = [&](int x) __attribute__((target("avx2"), always_inline)) {
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * x));
        // A mask of 0 or 1 in every pixel: nothing to do.
        if (_mm256_testz_si256(dp, working))
            return;
        _mm_prefetch(reinterpret_cast<const char*>(s + 4 * x + kReadAhead), _MM_HINT_T0);
        // h = mask / 2 in every byte of its pixel: 0 where the mask is 0 or 1.
        const __m256i h = _mm256_shuffle_epi8(_mm256_srli_epi32(dp, 25), spread);
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
        const __m256i k = _mm256_and_si256(_mm256_srli_epi16(sp, 4), nibble);
        const __m256i m = _mm256_shuffle_epi8(slope, k), r = _mm256_shuffle_epi8(rest, k);
        // Bytes below 32 reach the second stretch, below 16 the first too;
        // skin seldom has any.
        __m256i b = _mm256_shuffle_epi8(base, k);
        const __m256i inSecond = _mm256_adds_epu8(sp, toSecond);
        if (_mm256_movemask_epi8(inSecond) != -1)
            b = _mm256_xor_si256(b, _mm256_xor_si256(_mm256_shuffle_epi8(second, inSecond),
                                                     _mm256_shuffle_epi8(first, _mm256_adds_epu8(sp, toFirst))));
        // Each line in the high byte of its lane, the difference and the
        // quotient in their own byte, so that no lane is shifted back.
        const __m256i lineEven =
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_and_si256(sp, evenNibble), m), _mm256_and_si256(r, lowByte));
        const __m256i lineOdd =
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_and_si256(sp, oddNibble), m), _mm256_srli_epi16(r, 8));
        const __m256i even = _mm256_and_si256(_mm256_add_epi8(_mm256_srli_epi16(lineEven, 8), b), lowByte);
        const __m256i odd = _mm256_andnot_si256(lowByte, _mm256_add_epi8(lineOdd, b));
        const __m256i factor = _mm256_add_epi16(h, one);
        const __m256i q = _mm256_or_si256(_mm256_mulhi_epu16(even, factor),
                                          _mm256_andnot_si256(lowByte, _mm256_mulhi_epu16(odd, factor)));
        const __m256i mixed = _mm256_add_epi8(sp, q);
        // Inside the skin every pixel's mask works and the blend is spared.
        const __m256i idle = _mm256_cmpeq_epi8(h, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x),
                            _mm256_movemask_epi8(idle) == 0 ? mixed : _mm256_blendv_epi8(mixed, dp, idle));
    };
    // Two steps a cache line of the target, which is asked for once.
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(d + 4 * x + kReadAhead), _MM_HINT_T0);
        step(x);
        step(x + 8);
    }
    if (x + 8 <= n) {
        step(x);
        x += 8;
    }
    return x;
}

__attribute__((target("avx2"))) int PinkAvx2(BYTE* d, int n)
{
    const __m256i spread = _mm256_setr_epi32(kSpread0, kSpread1, kSpread2, kSpread3, kSpread0, kSpread1, kSpread2,
                                             kSpread3);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * x));
        if (_mm256_testz_si256(dp, alpha))
            continue;
        const __m256i m = _mm256_shuffle_epi8(dp, spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x),
                            MixAvx2(dp, m, PinkDiffAvx2(dp), true));
    }
    return x;
}

// A 256-byte table in four registers.
struct ByteTable {
    __m512i q0, q1, q2, q3;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ByteTable LoadByteTable(const BYTE* t)
{
    return {_mm512_load_si512(t), _mm512_load_si512(t + 64), _mm512_load_si512(t + 128), _mm512_load_si512(t + 192)};
}

// 64 bytes looked up at once: a byte permute on each half of the table, the
// byte's bit 7 picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i LookUp(const ByteTable& t,
                                                                                            __m512i index)
{
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), _mm512_permutex2var_epi8(t.q0, index, t.q1),
                                  _mm512_permutex2var_epi8(t.q2, index, t.q3));
}

// The AVX-512 paths add floor(w d / 255) to v, or take ceil(w d / 255)
// away, the same as the mixes because 255 v is a multiple of 255, and work
// on the even and the odd bytes in 16-bit lanes without unpacking: both
// bytes of a lane belong to one pixel and so share its weight.

// Each pixel's alpha as a 16-bit word in both of its words.
constexpr int kWordSpread0 = static_cast<int>(0x80038003u), kWordSpread1 = static_cast<int>(0x80078007u),
              kWordSpread2 = static_cast<int>(0x800B800Bu), kWordSpread3 = static_cast<int>(0x800F800Fu);
constexpr __mmask64 kBlueBytes = 0x1111111111111111ull;
constexpr __mmask64 kGreenRedBytes = 0x6666666666666666ull;
constexpr __mmask32 kBlueGreenWords = 0x55555555u;
constexpr __mmask32 kRedAlphaWords = 0xAAAAAAAAu;

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i Div255Avx512(__m512i x)
{
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(kDiv255)), 7);
}

// floor((even + round) / 255) into the even bytes and floor((odd + round)
// / 255) into the odd ones; every quotient is below 256.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i Quotients(__m512i even, __m512i odd)
{
    return _mm512_or_si512(Div255Avx512(even), _mm512_slli_epi16(Div255Avx512(odd), 8));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int BrightenVbmi(const BYTE* s, BYTE* d, int n,
                                                                         const Steps& t)
{
    const ByteTable curve = LoadByteTable(t.curve);
    const __m512i spread = _mm512_setr4_epi32(kWordSpread0, kWordSpread1, kWordSpread2, kWordSpread3);
    const __m512i low = _mm512_set1_epi16(0xFF), one = _mm512_set1_epi16(1);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(d + 4 * x + kReadAhead), _MM_HINT_T0);
        const __m512i dp = _mm512_loadu_si512(d + 4 * x);
        const __m512i m = _mm512_shuffle_epi8(dp, spread);
        const __mmask32 works = _mm512_cmpgt_epu16_mask(m, one);
        if (!works)
            continue;
        _mm_prefetch(reinterpret_cast<const char*>(s + 4 * x + kReadAhead), _MM_HINT_T0);
        const __m512i sp = _mm512_loadu_si512(s + 4 * x);
        const __m512i h = _mm512_srli_epi16(m, 1);
        const __m512i diff = LookUp(curve, sp);
        // Alpha gains nothing, so that it is the source's.
        const __m512i even = _mm512_mullo_epi16(h, _mm512_and_si512(diff, low));
        const __m512i odd = _mm512_maskz_mullo_epi16(kBlueGreenWords, h, _mm512_srli_epi16(diff, 8));
        _mm512_storeu_si512(d + 4 * x, _mm512_mask_blend_epi16(works, dp, _mm512_add_epi8(sp, Quotients(even, odd))));
    }
    return x;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int PinkVbmi(BYTE* d, int n, const Steps& t)
{
    const ByteTable up = LoadByteTable(t.up), down = LoadByteTable(t.down);
    const __m512i spread = _mm512_setr4_epi32(kWordSpread0, kWordSpread1, kWordSpread2, kWordSpread3);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i low = _mm512_set1_epi16(0xFF), ceiling = _mm512_set1_epi16(254);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(d + 4 * x + kReadAhead), _MM_HINT_T0);
        const __m512i dp = _mm512_loadu_si512(d + 4 * x);
        if (!_mm512_test_epi8_mask(dp, alpha))
            continue;
        const __m512i m = _mm512_shuffle_epi8(dp, spread);
        const __m512i diff = _mm512_mask_blend_epi8(kBlueBytes, LookUp(down, dp), LookUp(up, dp));
        // Blue rounds down, green and red up; alpha stays.
        __m512i even = _mm512_mullo_epi16(m, _mm512_and_si512(diff, low));
        even = _mm512_mask_add_epi16(even, kRedAlphaWords, even, ceiling);
        const __m512i odd = _mm512_add_epi16(_mm512_maskz_mullo_epi16(kBlueGreenWords, m, _mm512_srli_epi16(diff, 8)),
                                             ceiling);
        const __m512i q = Quotients(even, odd);
        _mm512_storeu_si512(d + 4 * x, _mm512_mask_sub_epi8(_mm512_add_epi8(dp, q), kGreenRedBytes, dp, q));
    }
    return x;
}

#endif

// One row of n pixels from s into d (the same row for pinking), on the
// best path the processor and the ceiling allow.
using RowFn = void (*)(const BYTE* s, BYTE* d, int n, const Steps& t);

RowFn BrightenRow()
{
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2) {
        if (imagecore::ActiveAvx512())
            return [](const BYTE* s, BYTE* d, int n, const Steps& t) {
                BrightenScalar(s, d, BrightenVbmi(s, d, n, t), n, t);
            };
        return [](const BYTE* s, BYTE* d, int n, const Steps& t) {
            BrightenScalar(s, d, BrightenAvx2(s, d, n, t), n, t);
        };
    }
#endif
    return [](const BYTE* s, BYTE* d, int n, const Steps& t) { BrightenScalar(s, d, 0, n, t); };
}

RowFn PinkRow()
{
#if defined(__x86_64__)
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2) {
        if (imagecore::ActiveAvx512())
            return [](const BYTE*, BYTE* d, int n, const Steps& t) { PinkScalar(d, PinkVbmi(d, n, t), n, t); };
        return [](const BYTE*, BYTE* d, int n, const Steps& t) { PinkScalar(d, PinkAvx2(d, n), n, t); };
    }
#endif
    return [](const BYTE*, BYTE* d, int n, const Steps& t) { PinkScalar(d, 0, n, t); };
}

// Rows a thread takes at a time: about half a megabyte of each image.
constexpr long long kBatchPixels = 128 * 1024;

// Runs row on every row of the host's images on all cores. The mask leaves
// some rows nearly free, and skin gathers in bands, so each thread takes
// every n-th batch of rows across the whole picture rather than one block.
// Only the calling thread may report progress (the algorithm thread's
// callback is its own): it reports the rows every thread has done, at least
// 1000 pixels apart.
int ForEachRow(FilterHost* host, RowFn row)
{
    const CQLImage* source = host->GetSource();
    CQLImage* target = host->GetTarget();
    if (!source || !target)
        return E_FAIL;
    const SIZE s = PictureSize(*source), t = PictureSize(*target);
    if (s.cx != t.cx || s.cy != t.cy || s.cx <= 0 || s.cy <= 0)
        return E_FAIL;
    const int w = static_cast<int>(s.cx), h = static_cast<int>(s.cy);
    // Small pictures still give every thread a batch.
    const int threads = static_cast<int>(imagecore::ThreadCount());
    const int batchRows = static_cast<int>(std::max(1LL, std::min<long long>(kBatchPixels / w, h / threads)));
    const int batches = (h + batchRows - 1) / batchRows;
    const int lanes = std::min(threads, batches);
    const Steps& steps = MixSteps();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> rowsDone{0};
    int reportedRows = 0, reportedPercent = 0;
    auto report = [&](int done) {
        if (static_cast<long long>(done - reportedRows) * w < kProgressPixels)
            return;
        const int percent = static_cast<int>(static_cast<long long>(done) * 100 / h);
        if (percent > reportedPercent) {
            reportedRows = done;
            reportedPercent = percent;
            host->Progress(percent);
        }
    };
    const std::size_t laneWork = static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h / lanes);
    imagecore::ParallelFor(0, lanes, laneWork, [&](int l0, int l1) {
        const bool reports = std::this_thread::get_id() == caller;
        for (int l = l0; l < l1; ++l)
            for (int b = l; b < batches; b += lanes)
                for (int r = b * batchRows; r < std::min(h, (b + 1) * batchRows); ++r) {
                    row(source->GetBuffer(0, r), target->GetBuffer(0, r), w, steps);
                    const int done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
                    if (reports)
                        report(done);
                }
    });
    host->Progress(100);
    return 0;
}

}  // namespace

namespace digitalbeauty {

int Brighten(void*, FilterHost* host)
{
    return ForEachRow(host, BrightenRow());
}

int Pink(void*, FilterHost* host)
{
    // In place: the source is the target.
    return ForEachRow(host, PinkRow());
}

}  // namespace digitalbeauty

BEGIN_MESSAGE_MAP(CDigitalBeautyDlg, CSkinDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_CONTROL_RANGE(BN_CLICKED, IDC_BEAUTY_VIEW_FIRST, IDC_BEAUTY_VIEW_FIRST + 3, OnView)
    ON_MESSAGE(WM_ZOOMVIEW_NOTIFY, OnViewNotice)
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

CDigitalBeautyDlg::CDigitalBeautyDlg(CWnd* parent) : CSkinDialog(IDD_DIGITAL_BEAUTY, parent) {}

CDigitalBeautyDlg::~CDigitalBeautyDlg()
{
    // The jobs read and write this object's images.
    m_closing = TRUE;
    if (m_runningTag >= 0)
        theAlgorithmThread.StopAlgorithm();
    while (theAlgorithmThread.IsBusy() && m_runningTag >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int CDigitalBeautyDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CSkinDialog::OnCreate(cs) == -1)
        return -1;
    const RECT none{0, 0, 100, 100};
    for (int i = 0; i <= kVariants; ++i) {
        CQLImage* image = i == 0 ? &thePhotoDocument.m_image : &m_variants[i - 1];
        const char* name = i == 0 ? theUITextTable.GetText(kTextOriginal) : kVariantNames[i - 1];
        if (!m_views[i].Create(name, none, this, IDC_BEAUTY_VIEW_FIRST + i, image))
            return -1;
    }
    return 0;
}

BOOL CDigitalBeautyDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (!CreatePixelFont(&m_headerFont, "Arial", 22, FALSE))
        return FALSE;
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconWindow))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    SendDlgItemMessage(IDC_BEAUTY_PROGRESS, PBM_SETRANGE32, 0, 100);
    m_laidOut = true;
    ShowWindow(SW_RESTORE);
    ShowWindow(SW_MAXIMIZE);
    CRect client;
    GetClientRect(&client);
    RecalcLayout(client.Width(), client.Height());
    for (int i = 1; i <= kVariants; ++i)
        m_views[i].EnableWindow(FALSE);
    Choose(0);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    // The mask is found on a copy: the photo's own alpha stays.
    CQLImage& mask = m_variants[0];
    if (!mask.DuplicateFrom(&thePhotoDocument.m_image)) {
        Failed();
        return TRUE;
    }
    m_maskJob->SetImages(&mask, &mask);
    if (!Run(m_maskJob, nullptr, kMaskTag, 0, 20))
        Failed();
    return TRUE;
}

void CDigitalBeautyDlg::RecalcLayout(int w, int h)
{
    if (!m_laidOut)
        return;
    auto place = [this](UINT id, int x, int y, int cx, int cy) {
        if (CWnd* item = GetDlgItem(id))
            item->MoveWindow(x, y, std::max(cx, 1), std::max(cy, 1));
    };
    place(IDCANCEL, w - 100, h - 30, 90, 25);
    place(IDOK, w - 200, h - 30, 90, 25);
    place(IDC_BEAUTY_PROGRESS, 5, h - 30, w - 210, 25);
    place(IDC_BEAUTY_SEPARATOR, 5, h - 40, w - 10, 2);
    // A 2 x 2 grid under the header, 5 pixels apart.
    const RECT grid{5 + 4, 5 + 40, w - 5 - 4, h - 55 - 4};
    const int cw = std::max(2, static_cast<int>(grid.right - grid.left - 5) / 2);
    const int ch = std::max(2, static_cast<int>(grid.bottom - grid.top - 5) / 2);
    for (int i = 0; i <= kVariants; ++i)
        m_views[i].MoveWindow(grid.left + (i % 2) * (cw + 5), grid.top + (i / 2) * (ch + 5), cw, ch);
    Invalidate();
}

void CDigitalBeautyDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    RecalcLayout(cx, cy);
}

BOOL CDigitalBeautyDlg::OnEraseBkgnd(CDC* dc)
{
    CSkinDialog::OnEraseBkgnd(dc);
    if (!m_laidOut)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    const CRect area(5, 5, client.right - 5, client.bottom - 55);
    dc->FillSolidRect(&area, kPictureColour);
    dc->Draw3dRect(&area, RGB(0, 0, 0), RGB(200, 200, 200));
    CFont* old = dc->SelectObject(&m_headerFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(area.left + 5, area.top + 5, theUITextTable.GetText(kTextHeader));
    dc->SelectObject(old);
    return TRUE;
}

BOOL CDigitalBeautyDlg::Run(EffectAlgorithm* algorithm, const void* argument, int tag, int low, int high)
{
    if (m_closing || !theAlgorithmThread.RunAlgorithm(algorithm, const_cast<void*>(argument), tag, low, high))
        return FALSE;
    m_runningTag = tag;
    m_jobs.push_back(Job{tag, low, high});
    return TRUE;
}

BOOL CDigitalBeautyDlg::RunHost(FilterHost::Function fn, CQLImage* source, CQLImage* target, int tag, int low,
                                int high)
{
    m_host.SetImages(source, target);
    return Run(&m_host, reinterpret_cast<const void*>(fn), tag, low, high);
}

BOOL CDigitalBeautyDlg::Next(int doneTag)
{
    CQLImage& bright = m_variants[0];
    CQLImage& pink = m_variants[1];
    CQLImage& brightPink = m_variants[2];
    switch (doneTag) {
    case kMaskTag:
        // The smoothed mask goes to the pink picture, then to all three.
        m_smooth.SetAlphaOnly(1);
        m_smooth.SetImages(&bright, &pink);
        return Run(&m_smooth, &m_smoothParams, kSmoothTag, 20, 40);
    case kSmoothTag:
        if (!bright.DuplicateFrom(&pink) || !brightPink.DuplicateFrom(&pink))
            return FALSE;
        return RunHost(&digitalbeauty::Brighten, &thePhotoDocument.m_image, &bright, kBrightTag, 40, 50);
    case kBrightTag:
        VariantDone(1);
        return RunHost(&digitalbeauty::Pink, &pink, &pink, kPinkTag, 50, 75);
    case kPinkTag:
        VariantDone(2);
        return RunHost(&digitalbeauty::Brighten, &pink, &brightPink, kBrightPinkTag, 75, 100);
    case kBrightPinkTag:
        VariantDone(3);
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CDigitalBeautyDlg::OnAlgorithmNotify(WPARAM kind, LPARAM value)
{
    if (kind == 0) {
        SendDlgItemMessage(IDC_BEAUTY_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(value));
        return 0;
    }
    if (kind != 1 || value != m_runningTag)
        return 0;
    m_runningTag = -1;
    if (m_closing)
        return 0;
    if (theAlgorithmThread.GetResult() != 0 || !Next(static_cast<int>(value)))
        Failed();
    return 0;
}

void CDigitalBeautyDlg::VariantDone(int index)
{
    m_ready[index - 1] = TRUE;
    m_views[index].EnableWindow(TRUE);
    m_views[index].FitAndRedraw();
}

void CDigitalBeautyDlg::Failed()
{
    m_runningTag = -1;
    SendDlgItemMessage(IDC_BEAUTY_PROGRESS, PBM_SETPOS, 0);
    if (!m_closing)
        AfxMessageBox(theUITextTable.GetText(kTextUnexpected), MB_OK | MB_ICONERROR);
}

void CDigitalBeautyDlg::Choose(int index)
{
    if (index < 0 || index > kVariants || (index > 0 && !m_ready[index - 1]))
        return;
    m_variantChoice = index;
    for (int i = 0; i <= kVariants; ++i)
        m_views[i].SetSelected(i == index);
}

void CDigitalBeautyDlg::OnView(UINT id)
{
    Choose(static_cast<int>(id - IDC_BEAUTY_VIEW_FIRST));
}

LRESULT CDigitalBeautyDlg::OnViewNotice(WPARAM code, LPARAM data)
{
    CPreviewButton::SyncRow(m_views, static_cast<int>(std::size(m_views)), code, data);
    return 0;
}

void CDigitalBeautyDlg::WaitUntilIdle()
{
    CWinApp* app = AfxGetApp();
    if (app)
        app->DoWaitCursor(1);
    m_closing = TRUE;
    while (m_runningTag >= 0 && theAlgorithmThread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_runningTag = -1;
    if (app)
        app->DoWaitCursor(-1);
}

void CDigitalBeautyDlg::OnOK()
{
    WaitUntilIdle();
    const int choice = m_variantChoice;
    CQLImage& photo = thePhotoDocument.m_image;
    if (choice > 0 && m_ready[choice - 1]) {
        const CQLImage& chosen = m_variants[choice - 1];
        const SIZE s = PictureSize(photo), c = PictureSize(chosen);
        if (s.cx == c.cx && s.cy == c.cy) {
            const int w = static_cast<int>(s.cx);
            imagecore::ParallelFor(0, static_cast<int>(s.cy), static_cast<std::size_t>(w) * 4, [&](int r0, int r1) {
                for (int r = r0; r < r1; ++r) {
                    const BYTE* from = chosen.GetBuffer(0, r);
                    BYTE* to = photo.GetBuffer(0, r);
                    for (int x = 0; x < w; ++x, from += 4, to += 4)
                        std::memcpy(to, from, 3);
                }
            });
        }
    }
    for (CPreviewButton& view : m_views)
        view.m_view.SetImage(nullptr, FALSE);
    m_headerFont.DeleteObject();
    for (CQLImage& v : m_variants)
        v.Free();
    EndDialog(IDOK);
}

void CDigitalBeautyDlg::OnCancel()
{
    WaitUntilIdle();
    m_headerFont.DeleteObject();
    EndDialog(IDCANCEL);
}

int RunDigitalBeautyDlg(CWnd* parent)
{
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CDigitalBeautyDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}

namespace {

// The photo before step 1 goes back after a Cancel.
int CancelDigitalBeauty(CQLImage* before)
{
    thePhotoDocument.m_image = std::move(*before);
    return IDCANCEL;
}

}  // namespace

int RunDigitalBeauty(CWnd* parent)
{
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CQLImage before;
    if (!before.DuplicateFrom(&thePhotoDocument.m_image)) {
        AfxMessageBox(theUITextTable.GetText(kTextUnexpected), MB_OK | MB_ICONERROR);
        return IDCANCEL;
    }
    {
        CEraseSpotsDlg spots(parent);
        spots.SetTexts(theUITextTable.GetText(kTextDigitalBeauty), theUITextTable.GetText(kTextStep1));
        spots.SetWizardButtons(TRUE, FALSE, TRUE, FALSE);
        if (spots.DoModal() != IDOK)
            return CancelDigitalBeauty(&before);
    }
    {
        CDigitalBeautyDlg tone(parent);
        if (tone.DoModal() != IDOK)
            return CancelDigitalBeauty(&before);
    }
    CSkinEffectDlg effects(parent);
    if (effects.DoModal() != IDOK) {
        // "Advanced Digital Beauty..." goes on from steps 1 and 2; the
        // dialog records its own "Digital Beauty" step.
        if (effects.m_advancedChosen && RunRepairDlg<CNRCleanDlg>(parent) == IDOK)
            return IDOK;
        return CancelDigitalBeauty(&before);
    }
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(kTextDigitalBeauty));
    return IDOK;
}
