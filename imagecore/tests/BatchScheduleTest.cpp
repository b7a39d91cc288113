/*
 * Tests BatchSchedule::Pass, which takes the index of a photo that has passed and returns the
 * half-open range of photos now due for writing. That range is the run of passed photos starting
 * at the first one not yet handed out, or an empty range at that point while an earlier photo is
 * still missing. One test traces fixed orders of passes. The other checks, from eight threads,
 * that the ranges handed out tile 0 to 2000 with no gap and no overlap.
 */
#include "imagecore/BatchSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using imagecore::BatchSchedule;
using Range = std::pair<int, int>;

// Each photo is handed out for its write once, by the pass that completes
// the photos before it, with the photos after it that passed meanwhile.
TEST(BatchSchedule, PassHandsOutEachPhotoOnceWhenThoseBeforeItHavePassed)
{
    struct Case {
        std::vector<int> passes;
        std::vector<Range> handed;
    };
    const Case cases[] = {
        {{0, 1, 2}, {{0, 1}, {1, 2}, {2, 3}}},
        {{2, 1, 0}, {{0, 0}, {0, 0}, {0, 3}}},
        {{1, 0, 3, 2}, {{0, 0}, {0, 2}, {2, 2}, {2, 4}}},
        {{0, 3, 2, 1}, {{0, 1}, {1, 1}, {1, 1}, {1, 4}}},
    };
    for (const Case& c : cases) {
        BatchSchedule schedule(std::vector<std::size_t>(c.passes.size(), 1), 100);
        std::vector<Range> handed;
        for (int index : c.passes)
            handed.push_back(schedule.Pass(index));
        EXPECT_EQ(handed, c.handed);
    }
}

TEST(BatchSchedule, PassesFromManyThreadsHandOutEveryPhotoOnceInOrder)
{
    constexpr int kPhotos = 2000, kThreads = 8;
    BatchSchedule schedule(std::vector<std::size_t>(kPhotos, 1), kPhotos);
    std::atomic<int> next{0};
    std::vector<std::vector<Range>> handed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread takes indices from one shared atomic counter, so every index is passed
            // exactly once; only non-empty ranges are kept.
            for (int i; (i = next.fetch_add(1)) < kPhotos;)
                if (const Range r = schedule.Pass(i); r.first < r.second)
                    handed[t].push_back(r);
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<Range> all;
    for (const auto& h : handed)
        all.insert(all.end(), h.begin(), h.end());
    // Once sorted, each range must start where the previous one ended and the last must end at
    // kPhotos, so no photo is handed out twice or skipped.
    std::sort(all.begin(), all.end());
    int expected = 0;
    for (const Range& r : all) {
        EXPECT_EQ(r.first, expected);
        expected = r.second;
    }
    EXPECT_EQ(expected, kPhotos);
}

} // namespace
