// The smudge's blend of a run of stamp pixels with the image pixels under
// them: each colour byte becomes (s·a + d·(255 − a)) / 255 truncated, a
// being the stamp pixel's alpha, and is written to both (the stamp picks up
// what it just laid). Alpha bytes are kept. One kernel per instruction set,
// byte for byte the same.
#pragma once

#include "imagecore/Simd.h"
#include "platform/win/WinTypes.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace painttool {

using BlendStampFunction = void (*)(BYTE* __restrict stamp, BYTE* __restrict image, int pixels);

inline void BlendStampScalar(BYTE* __restrict s, BYTE* __restrict d, int n)
{
    for (int k = 0; k < n * 4; k += 4) {
        const unsigned a = s[k + 3];
        for (int c = 0; c < 3; ++c) {
            const BYTE v = static_cast<BYTE>((s[k + c] * a + d[k + c] * (255 - a)) / 255);
            d[k + c] = v;
            s[k + c] = v;
        }
    }
}

#ifdef __x86_64__

// x / 255 for x up to 65535 is (x · 0x8081) >> 23 exactly; x is at most
// 255 · 255, so the sum of the two products fits the 16-bit lanes.
inline void BlendStampSse2(BYTE* __restrict s, BYTE* __restrict d, int n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(full, a)));
        return _mm_srli_epi16(_mm_mulhi_epu16(x, magic), 7);
    };
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k * 4));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k * 4));
        const __m128i v = _mm_and_si128(colour, _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                                                 half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + k * 4), _mm_or_si128(v, _mm_andnot_si128(colour, sv)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * 4), _mm_or_si128(v, _mm_andnot_si128(colour, dv)));
    }
    BlendStampScalar(s + k * 4, d + k * 4, n - k);
}

__attribute__((target("avx2"))) inline void BlendStampAvx2(BYTE* __restrict s, BYTE* __restrict d, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    auto half = [&](__m256i s16, __m256i d16) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m256i x =
            _mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, _mm256_sub_epi16(full, a)));
        return _mm256_srli_epi16(_mm256_mulhi_epu16(x, magic), 7);
    };
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k * 4));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + k * 4));
        const __m256i v = _mm256_packus_epi16(half(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero)),
                                              half(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + k * 4), _mm256_blendv_epi8(sv, v, colour));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k * 4), _mm256_blendv_epi8(dv, v, colour));
    }
    BlendStampSse2(s + k * 4, d + k * 4, n - k);
}

// Sixteen pixels a step; the last, shorter step goes through byte masks, and
// the stores' masks leave the alpha bytes alone.
__attribute__((target("avx512f,avx512bw"))) inline void BlendStampAvx512(BYTE* __restrict s, BYTE* __restrict d,
                                                                          int n)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i magic = _mm512_set1_epi16(static_cast<short>(0x8081));
    const __mmask64 colour = 0x7777777777777777ull;
    auto half = [&](__m512i s16, __m512i d16) __attribute__((target("avx512f,avx512bw"))) {
        const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m512i x =
            _mm512_add_epi16(_mm512_mullo_epi16(s16, a), _mm512_mullo_epi16(d16, _mm512_sub_epi16(full, a)));
        return _mm512_srli_epi16(_mm512_mulhi_epu16(x, magic), 7);
    };
    auto blend = [&](BYTE* ps, BYTE* pd, __m512i sv, __m512i dv, __mmask64 keep)
                     __attribute__((target("avx512f,avx512bw"))) {
        const __m512i v = _mm512_packus_epi16(half(_mm512_unpacklo_epi8(sv, zero), _mm512_unpacklo_epi8(dv, zero)),
                                              half(_mm512_unpackhi_epi8(sv, zero), _mm512_unpackhi_epi8(dv, zero)));
        _mm512_mask_storeu_epi8(ps, keep, v);
        _mm512_mask_storeu_epi8(pd, keep, v);
    };
    int k = 0;
    for (; k + 16 <= n; k += 16)
        blend(s + k * 4, d + k * 4, _mm512_loadu_si512(s + k * 4), _mm512_loadu_si512(d + k * 4), colour);
    if (k < n) {
        const __mmask64 tail = (1ull << ((n - k) * 4)) - 1;
        blend(s + k * 4, d + k * 4, _mm512_maskz_loadu_epi8(tail, s + k * 4), _mm512_maskz_loadu_epi8(tail, d + k * 4),
              tail & colour);
    }
}

#endif

// The best kernel the processor runs.
inline BlendStampFunction ChooseBlendStamp()
{
#ifdef __x86_64__
    if (imagecore::ActiveAvx512())
        return BlendStampAvx512;
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2)
        return BlendStampAvx2;
    return BlendStampSse2;
#else
    return BlendStampScalar;
#endif
}

} // namespace painttool
