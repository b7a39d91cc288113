#include "imagecore/PixelMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

// A freed photo-sized buffer goes back to the system every time, so that a
// run over many photos holds no more than a run over a few: the next buffer
// of that size is mapped afresh, not cut from a heap that keeps it resident.
// Whether a buffer is mapped also depends on what the heap already holds:
// free chunks that earlier tests left behind serve a request of any size. So
// the check runs in a fresh process, on a heap with no history.
bool LargeBuffersAreMapped()
{
    // A larger buffer first: freeing it is what used to move the smaller
    // ones into the heap.
    const std::size_t mb = std::size_t{1} << 20;
    for (const std::size_t bytes : {24 * mb, 8 * mb, 5 * mb, 8 * mb}) {
        const std::size_t before = mallinfo2().hblkhd;
        void* pixels = imagecore::AllocatePixels(bytes);
        if (!pixels || mallinfo2().hblkhd < before + bytes) {
            std::fprintf(stderr, "%zu bytes not mapped\n", bytes);
            return false;
        }
        std::free(pixels);
        if (mallinfo2().hblkhd != before) {
            std::fprintf(stderr, "%zu bytes not handed back\n", bytes);
            return false;
        }
    }
    return true;
}

TEST(PixelMemory, LargeBuffersAreMappedAndHandedBackEveryTime)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep their own books";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(LargeBuffersAreMapped() ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}

// Below that size the heap keeps what is freed at its top: handing it back
// and faulting it in again, block after block, cost more than the work.
// What is at the top depends on what earlier tests left live there (a
// worker pool's state), so this too runs in a fresh process.
bool SmallerBlocksStay()
{
    const std::size_t bytes = std::size_t{2} << 20;
    void* block = imagecore::AllocatePixels(bytes);
    if (!block)
        return false;
    static_cast<volatile unsigned char*>(block)[bytes - 1] = 1;
    std::free(block);
    if (mallinfo2().keepcost < bytes) {
        std::fprintf(stderr, "%zu bytes kept, %zu freed\n", mallinfo2().keepcost, bytes);
        return false;
    }
    return true;
}

TEST(PixelMemory, SmallerBlocksStayInTheHeap)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep their own books";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(SmallerBlocksStay() ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
