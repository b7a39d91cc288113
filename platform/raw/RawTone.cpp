#include "platform/raw/RawTone.h"

#include "imagecore/16BitBitmap.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "imagecore/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::array<WORD, 65536> MakeToneTable()
{
    std::array<WORD, 65536> table{};
    for (int i = 0; i < 65536; ++i) {
        const double x = i / 65536.0;
        const double y = x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
        table[i] = static_cast<WORD>(std::clamp(static_cast<int>(256.0 * y), 0, 255));
    }
    return table;
}

// The sharpened words begin..end-1 of a row into v; rows[k] is the row
// k - 2 away, and a pixel is 3 words wide.
void SharpenWordsScalar(const WORD* const rows[5], std::size_t begin, std::size_t end, int amount, WORD* v)
{
    const WORD* r0 = rows[0];
    const WORD* r1 = rows[1];
    const WORD* r2 = rows[2];
    const WORD* r3 = rows[3];
    const WORD* r4 = rows[4];
    for (std::size_t w = begin; w < end; ++w) {
        const int sum = 4 * (r2[w] + r2[w - 3] + r2[w + 3] + r1[w] + r3[w]) +
                        2 * (r1[w - 3] + r1[w + 3] + r3[w - 3] + r3[w + 3]) + r2[w - 6] + r2[w + 6] + r0[w] + r4[w];
        const int c = r2[w];
        v[w] = static_cast<WORD>(std::clamp(c + amount * (c - (sum >> 5)) / 50, 0, 65535));
    }
}

#if defined(__x86_64__)
// Eight words of row from w on, in 32-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i At(const WORD* row, std::size_t w)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w)));
}

// The same, eight words at a time in 32-bit lanes; returns where it stopped.
// The division by 50 truncates toward zero as C++ does: the high half of
// the product with ceil(2^36 / 50), shifted, plus one for a negative.
__attribute__((target("avx2"))) std::size_t SharpenWordsAvx2(const WORD* const rows[5], std::size_t begin,
                                                              std::size_t end, int amount, WORD* v)
{
    const __m256i factor = _mm256_set1_epi32(amount), magic = _mm256_set1_epi32(0x51EB851F);
    const __m256i top = _mm256_set1_epi32(65535), zero = _mm256_setzero_si256();
    std::size_t w = begin;
    for (; w + 8 <= end; w += 8) {
        const __m256i c = At(rows[2], w);
        const __m256i four = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(c, At(rows[2], w - 3)),
                                                               _mm256_add_epi32(At(rows[2], w + 3), At(rows[1], w))),
                                              At(rows[3], w));
        const __m256i two = _mm256_add_epi32(_mm256_add_epi32(At(rows[1], w - 3), At(rows[1], w + 3)),
                                             _mm256_add_epi32(At(rows[3], w - 3), At(rows[3], w + 3)));
        const __m256i one = _mm256_add_epi32(_mm256_add_epi32(At(rows[2], w - 6), At(rows[2], w + 6)),
                                             _mm256_add_epi32(At(rows[0], w), At(rows[4], w)));
        const __m256i sum =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(four, 2), _mm256_slli_epi32(two, 1)), one);
        const __m256i a = _mm256_mullo_epi32(factor, _mm256_sub_epi32(c, _mm256_srli_epi32(sum, 5)));
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, magic), 32);
        const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), magic);
        const __m256i high = _mm256_blend_epi32(even, odd, 0xAA);
        const __m256i q = _mm256_sub_epi32(_mm256_srai_epi32(high, 4), _mm256_srai_epi32(a, 31));
        const __m256i out = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(c, q), zero), top);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + w), words);
    }
    return w;
}

// Eight more words a step where the processor has AVX-512: the same sums and
// the same division. GCC 12's AVX-512 header fills unused lanes from a
// deliberately uninitialised value, which it would warn of here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i At16(const WORD* row, std::size_t w)
{
    return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + w)));
}

__attribute__((target("avx512f,avx512bw"))) std::size_t SharpenWordsAvx512(const WORD* const rows[5], std::size_t begin,
                                                                         std::size_t end, int amount, WORD* v)
{
    const __m512i factor = _mm512_set1_epi32(amount), magic = _mm512_set1_epi32(0x51EB851F);
    const __m512i top = _mm512_set1_epi32(65535), zero = _mm512_setzero_si512();
    std::size_t w = begin;
    for (; w + 16 <= end; w += 16) {
        const __m512i c = At16(rows[2], w);
        const __m512i four = _mm512_add_epi32(_mm512_add_epi32(_mm512_add_epi32(c, At16(rows[2], w - 3)),
                                                               _mm512_add_epi32(At16(rows[2], w + 3), At16(rows[1], w))),
                                              At16(rows[3], w));
        const __m512i two = _mm512_add_epi32(_mm512_add_epi32(At16(rows[1], w - 3), At16(rows[1], w + 3)),
                                             _mm512_add_epi32(At16(rows[3], w - 3), At16(rows[3], w + 3)));
        const __m512i one = _mm512_add_epi32(_mm512_add_epi32(At16(rows[2], w - 6), At16(rows[2], w + 6)),
                                             _mm512_add_epi32(At16(rows[0], w), At16(rows[4], w)));
        const __m512i sum =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(four, 2), _mm512_slli_epi32(two, 1)), one);
        const __m512i a = _mm512_mullo_epi32(factor, _mm512_sub_epi32(c, _mm512_srli_epi32(sum, 5)));
        const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(a, magic), 32);
        const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(a, 32), magic);
        const __m512i high = _mm512_mask_blend_epi32(0xAAAA, even, odd);
        const __m512i q = _mm512_sub_epi32(_mm512_srai_epi32(high, 4), _mm512_srai_epi32(a, 31));
        const __m512i out = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(c, q), zero), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + w), _mm512_cvtepi32_epi16(out));
    }
    return w;
}
#pragma GCC diagnostic pop
#endif

void SharpenWords(const WORD* const rows[5], std::size_t begin, std::size_t end, int amount, WORD* v)
{
#if defined(__x86_64__)
    if (imagecore::ActiveAvx512())
        begin = SharpenWordsAvx512(rows, begin, end, amount, v);
    if (imagecore::ActiveSimdLevel() == imagecore::SimdLevel::Avx2)
        begin = SharpenWordsAvx2(rows, begin, end, amount, v);
#endif
    SharpenWordsScalar(rows, begin, end, amount, v);
}

} // namespace

const WORD* RawToneTable()
{
    static const std::array<WORD, 65536> table = MakeToneTable();
    return table.data();
}

int ConvertRawTo8Bit(const C16BitBitmap& bitmap, CQLImage& image, int amount)
{
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return 0;
    // An image of the size already (a batch's from its last photo) is
    // written over: a new one would be mapped and its pages faulted in again.
    UINT iw = 0, ih = 0;
    image.GetSize(&iw, &ih);
    CQLImage fresh;
    const bool reuse = iw == static_cast<UINT>(w) && ih == static_cast<UINT>(h);
    if (!reuse && fresh.Create(static_cast<UINT>(w), static_cast<UINT>(h)) != 0)
        return 0;
    CQLImage& result = reuse ? image : fresh;
    const WORD* tone = RawToneTable();
    imagecore::ParallelFor(0, h, static_cast<std::size_t>(w) * 8, [&](int y0, int y1) {
        // A row's words, sharpened where they are two pixels from each border.
        std::vector<WORD> sharpened(static_cast<std::size_t>(w) * 3);
        const WORD* const table = tone;
        const int width = w;
        for (int y = y0; y < y1; ++y) {
            const WORD* in = reinterpret_cast<const WORD*>(bitmap.GetBuffer(0, y));
            if (amount != 0 && y >= 2 && y < h - 2 && w > 4) {
                const WORD* rows[5];
                for (int k = 0; k < 5; ++k)
                    rows[k] = reinterpret_cast<const WORD*>(bitmap.GetBuffer(0, y + k - 2));
                std::copy(in, in + 6, sharpened.begin());
                std::copy(in + 3 * (w - 2), in + 3 * w, sharpened.begin() + 3 * (w - 2));
                SharpenWords(rows, 6, static_cast<std::size_t>(w - 2) * 3, amount, sharpened.data());
                in = sharpened.data();
            }
            // One word a pixel, from locals: byte stores could alias the
            // captures, which would be loaded again for every pixel.
            auto* out = reinterpret_cast<std::uint32_t*>(result.GetBuffer(0, y));
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = table[in[0]] | table[in[1]] << 8 | table[in[2]] << 16 | 0xFF000000u;
        }
    });
    if (!reuse)
        image = std::move(fresh);
    return 1;
}
