#include "imagecore/PixelMemory.h"

#include "imagecore/ParallelFor.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <mutex>

namespace imagecore {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

thread_local int lazyScopes = 0;

void SetMapThresholds(std::size_t map, std::size_t trim)
{
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(map));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trim));
#endif
}

// Pixel buffers come and go at the rate of photos. The C library raises its
// mapping threshold each time such a buffer is unmapped, after which buffers
// of that size are cut from its heaps, where freed ones stay resident and
// the footprint of a batch creeps up with its length. A fixed threshold
// keeps every large buffer mapped on its own and handed back when freed.
// Fixing it also leaves the trim threshold at its 128 KB default: every free
// that leaves more at a heap's top (zlib's state, a decoder's rows) hands the
// pages back, flushing the TLB of every core the process runs on, and the
// next allocation faults them in again. Twice the largest block the heaps
// serve, as the library itself would set it.
[[maybe_unused]] const bool kFixedMapThreshold = (SetMapThresholds(kLargePixelBytes, 2 * kLargePixelBytes), true);

// The largest threshold the C library takes: half its heaps' size on 64-bit.
constexpr std::size_t kKeptPixelBytes = std::size_t{32} << 20;

std::mutex keepLock;
int keepScopes = 0; // under keepLock

} // namespace

void* AllocatePixels(std::size_t bytes)
{
    if (bytes < kLargePixelBytes)
        return std::malloc(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    auto* memory = static_cast<unsigned char*>(std::aligned_alloc(kHugePage, rounded));
    if (!memory)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(memory, rounded, MADV_HUGEPAGE); // advice only: refused, it changes nothing
#endif
    if (lazyScopes > 0)
        return memory;
    // One write a page, spread over the cores: the faults (and the kernel's
    // zeroing of every page) run in parallel instead of in the first writer.
    const std::size_t pages = (bytes + kPage - 1) / kPage;
    ParallelFor(0, static_cast<int>(pages), kPage / 8, [&](int p0, int p1) {
        for (int p = p0; p < p1; ++p)
            memory[static_cast<std::size_t>(p) * kPage] = 0;
    });
    return memory;
}

KeepFreedPixels::KeepFreedPixels()
{
    std::lock_guard<std::mutex> hold(keepLock);
    if (keepScopes++ == 0)
        SetMapThresholds(kKeptPixelBytes, 2 * kKeptPixelBytes);
}

KeepFreedPixels::~KeepFreedPixels()
{
    std::lock_guard<std::mutex> hold(keepLock);
    if (--keepScopes != 0)
        return;
    SetMapThresholds(kLargePixelBytes, 2 * kLargePixelBytes);
    malloc_trim(0);
}

LazyPixelScope::LazyPixelScope()
{
    ++lazyScopes;
}

LazyPixelScope::~LazyPixelScope()
{
    --lazyScopes;
}

} // namespace imagecore
