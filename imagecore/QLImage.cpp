/*
 * Implements CQLImage's buffer handling and its per-pixel passes over the B, G, R, A bytes.
 * Create, Free and DuplicateFrom manage the AlignedBuffer, whose size field is the byte count the
 * passes walk. The passes split rows across cores with ParallelFor and write byte 3.
 * ComputeLaplasToAlpha first calls BuildGrayChannel to put grey into alpha, then copies that plane
 * into a CQLChannel and reads the copy while it overwrites alpha.
 */
#include "imagecore/QLImage.h"

#include "imagecore/ParallelFor.h"
#include "imagecore/QLChannel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

using imagecore::ParallelFor;

CQLImage::~CQLImage() = default; // the buffer frees itself

CQLImage* CQLImage::CreateNewInstance()
{
    // Returns null instead of throwing when the allocation fails.
    return new (std::nothrow) CQLImage;
}

LONG CQLImage::Create(UINT width, UINT height)
{
    // If a buffer of the same size already exists, this returns 0 and leaves the pixels alone;
    // otherwise Allocate replaces the buffer and E_FAIL reports its failure.
    if (m_buf.bits && width == m_buf.width && height == m_buf.height)
        return 0;
    return m_buf.Allocate(width, height, 4) ? 0 : E_FAIL;
}

void CQLImage::Free()
{
    m_buf.Free();
    // The own-alpha mark is cleared here and not by Create, so an image that is only recreated
    // keeps its mark.
    m_buf.ownAlpha = false;
}

int CQLImage::DuplicateFrom(const CQLImage* source)
{
    if (!source || !source->m_buf.bits)
        return 0;
    // Duplicating onto itself would copy the buffer over itself, so this reports success at once.
    if (source == this)
        return 1;
    // Example: a 100×100 image (40000 bytes) duplicating a 50×50 one (10000 bytes) keeps its
    // allocation and takes the smaller geometry and size.
    if (m_buf.bits && m_buf.size >= source->m_buf.size) {
        // The larger buffer stays; only the geometry changes.
        m_buf.width = source->m_buf.width;
        m_buf.height = source->m_buf.height;
        m_buf.size = source->m_buf.size;
    } else if (Create(source->m_buf.width, source->m_buf.height) != 0) {
        return 0;
    }
    std::memcpy(m_buf.bits, source->m_buf.bits, source->m_buf.size);
    m_buf.ownAlpha = source->m_buf.ownAlpha;
    return 1;
}

bool CQLImage::CopyAlphaFrom(const CQLImage& source)
{
    if (!m_buf.bits || !source.m_buf.bits || source.m_buf.width != m_buf.width ||
        source.m_buf.height != m_buf.height)
        return false;
    const BYTE* src = source.m_buf.bits + 3;
    BYTE* dst = m_buf.bits + 3;
    for (UINT i = 0; i < m_buf.size; i += 4)
        dst[i] = src[i];
    return true;
}

CPixel CQLImage::GetSafePixel(int x, int y) const
{
    if (!m_buf.bits)
        return CPixel{};
    return reinterpret_cast<const CPixel*>(m_buf.bits)[m_buf.SafeIndex(x, y)];
}

ULONGLONG CQLImage::BuildGrayChannel()
{
    if (!m_buf.bits)
        return 0;
    std::atomic<ULONGLONG> total{0};
    const std::size_t rowBytes = std::size_t{m_buf.width} * 4;
    // Each chunk sums its rows locally and adds to the atomic once, so threads meet on it only
    // once per chunk. The grey formula is CPixel::GetGray2's.
    ParallelFor(0, static_cast<int>(m_buf.height), m_buf.width, [&](int y0, int y1) {
        BYTE* p = m_buf.bits + rowBytes * static_cast<std::size_t>(y0);
        BYTE* const end = m_buf.bits + rowBytes * static_cast<std::size_t>(y1);
        ULONGLONG sum = 0;
        for (; p != end; p += 4) {
            const UINT gray = (6u * p[1] + 3u * p[2] + p[0]) / 10u;
            p[3] = static_cast<BYTE>(gray);
            sum += gray;
        }
        total += sum;
    });
    return total;
}

int CQLImage::ChannelFrom(const CQLChannel* channel, int index)
{
    if (!channel || !m_buf.bits)
        return 0;
    UINT w = 0;
    UINT h = 0;
    channel->GetSize(&w, &h);
    // The channel is read as one packed array of width × height bytes, in the image's row order.
    if (!channel->GetBuffer(0, 0) || w != m_buf.width || h != m_buf.height)
        return 0;
    // An index out of range is clamped: 7 writes alpha and −1 writes blue.
    const int byte = std::clamp(index, 0, 3);
    const BYTE* src = channel->GetBuffer(0, 0);
    ParallelFor(0, static_cast<int>(m_buf.height), m_buf.width, [&](int y0, int y1) {
        const std::size_t begin = std::size_t{m_buf.width} * static_cast<std::size_t>(y0);
        const std::size_t end = std::size_t{m_buf.width} * static_cast<std::size_t>(y1);
        BYTE* dst = m_buf.bits + byte;
        for (std::size_t i = begin; i < end; ++i)
            dst[i * 4] = src[i];
    });
    return 1;
}

CPixel CQLImage::GetAveragePixel() const
{
    const std::size_t count = std::size_t{m_buf.width} * m_buf.height;
    if (!m_buf.bits || count == 0)
        return CPixel{0, 0, 0, 0};
    ULONGLONG sum[4] = {0, 0, 0, 0};
    const BYTE* p = m_buf.bits;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        sum[3] += p[3];
    }
    return CPixel{static_cast<BYTE>(sum[0] / count), static_cast<BYTE>(sum[1] / count),
                  static_cast<BYTE>(sum[2] / count), static_cast<BYTE>(sum[3] / count)};
}

void CQLImage::ComputeLaplasToAlpha()
{
    if (!m_buf.bits)
        return;
    // Grey goes into alpha first. The copy taken below holds that grey plane, so every Laplacian
    // reads grey values and never edge values this pass has already written.
    BuildGrayChannel();

    const int w = static_cast<int>(m_buf.width);
    const int h = static_cast<int>(m_buf.height);
    CQLChannel copy;
    if (!copy.DuplicateFrom(this, 3))
        return;

    // Laplacian with a 3-pixel step; a band of 3 pixels round the edge gets 0.
    const int x0 = std::min(3, w);
    // Example: w = 10 computes columns 3..6; w = 5 gives x0 = x1 = 3, so every column is zeroed.
    const int x1 = std::max(x0, w - 3);
    ParallelFor(0, h, m_buf.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            BYTE* dst = GetBuffer(0, y) + 3;
            if (y < 3 || y >= h - 3) {
                for (int x = 0; x < w; ++x)
                    dst[x * 4] = 0;
                continue;
            }
            const BYTE* a = copy.GetBuffer(0, y);
            const std::ptrdiff_t up = std::ptrdiff_t{3} * w;
            for (int x = 0; x < x0; ++x)
                dst[x * 4] = 0;
            for (std::ptrdiff_t x = x0; x < x1; ++x) {
                // Four times the centre minus the pixels 3 steps left, right, above and below.
                // Only the low 8 bits of its magnitude are kept, and values under 32 become 0.
                const int e = 4 * a[x] - a[x - up] - a[x + 3] - a[x + up] - a[x - 3];
                const int v = std::abs(e) & 0xFF;
                dst[x * 4] = static_cast<BYTE>(v < 32 ? 0 : v);
            }
            for (int x = x1; x < w; ++x)
                dst[x * 4] = 0;
        }
    });

    // Keep an edge pixel only where at least 5 of its 8 neighbours are edges.
    if (w < 3 || h < 3 || !copy.DuplicateFrom(this, 3))
        return;
    const std::ptrdiff_t stride = w;
    // Only inner rows and columns are thinned; the outer ring keeps its first-pass value.
    ParallelFor(1, h - 1, m_buf.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            BYTE* dst = GetBuffer(0, y) + 3;
            const BYTE* a = copy.GetBuffer(0, y);
            for (std::ptrdiff_t x = 1; x < w - 1; ++x) {
                const int n = (a[x - stride - 1] != 0) + (a[x - stride] != 0) + (a[x - stride + 1] != 0)
                    + (a[x - 1] != 0) + (a[x + 1] != 0)
                    + (a[x + stride - 1] != 0) + (a[x + stride] != 0) + (a[x + stride + 1] != 0);
                if (n < 5)
                    dst[x * 4] = 0;
            }
        }
    });
}
