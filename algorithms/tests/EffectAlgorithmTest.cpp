/*
 * Tests the machinery every effect inherits from EffectAlgorithm, plus FilterHost.
 * Progress(percent) is mapped into the SetRange span and sent to the callback only when it differs
 * from a last-reported value that is kept per thread, not per object. That is why each test first
 * calls ForgetLastProgress and clears its own thread_local log. The cancel flag is one-shot:
 * TestCancel returns it and clears it, and Apply drops a cancel left pending from before.
 */
#include "algorithms/EffectAlgorithm.h"
#include "algorithms/tests/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using effecttest::ForgetLastProgress;

// thread_local so a run on a spawned thread logs into that thread's own vector; the lambda copies
// it out before the thread ends.
thread_local std::vector<int> g_progressReports;

int RecordProgress(int code, int value)
{
    EXPECT_EQ(code, 1);
    g_progressReports.push_back(value);
    return 0;
}

// Exposes the protected pieces a test needs.
struct Probe : EffectAlgorithm {
    using EffectAlgorithm::Progress;
};

TEST(EffectAlgorithmTest, ProgressMapsIntoTheRangeTruncating)
{
    struct Case {
        int low, high, percent, expected;
    };
    // The mapped value is low + (high - low) * percent / 100 with the fraction dropped: 0..33 at
    // 50% gives 16.5, so 16, and 33..66 at 50% gives 49. A reversed range 90..10 at 50% gives 90 -
    // 40 = 50, and a negative low works too.
    const Case cases[] = {
        {0, 33, 50, 16}, {0, 33, 100, 33}, {33, 66, 0, 33}, {33, 66, 50, 49}, {90, 10, 50, 50}, {-10, 10, 25, -5},
    };
    for (const Case& c : cases) {
        ForgetLastProgress();
        g_progressReports.clear();
        Probe fx;
        fx.SetCallback(RecordProgress);
        fx.SetRange(c.low, c.high);
        fx.Progress(c.percent);
        ASSERT_EQ(g_progressReports.size(), 1u);
        EXPECT_EQ(g_progressReports[0], c.expected) << c.low << ".." << c.high << " at " << c.percent;
        EXPECT_EQ(EffectAlgorithm::LastReportedProgress(), c.expected);
    }
}

TEST(EffectAlgorithmTest, RepeatedValueIsReportedOnceAndNoCallbackKeepsTheLastValue)
{
    ForgetLastProgress();
    g_progressReports.clear();
    Probe fx;
    fx.SetRange(0, 10);
    fx.Progress(50); // no callback: nothing, and the last value stays
    // This is the value ForgetLastProgress leaves; a report made without a callback does not
    // overwrite it.
    EXPECT_EQ(EffectAlgorithm::LastReportedProgress(), -12345);
    fx.SetCallback(RecordProgress);
    fx.Progress(50);
    // 55% of 0..10 truncates to 5, the same as the last report, so only 5 and 6 reach the log.
    fx.Progress(55); // maps to 5 again
    fx.Progress(60);
    EXPECT_EQ(g_progressReports, (std::vector<int>{5, 6}));
    EXPECT_EQ(fx.GetCallback(), &RecordProgress);
}

TEST(EffectAlgorithmTest, LastReportedValueIsKeptPerThreadAcrossObjects)
{
    // A fresh thread starts at 0, so a first Progress(0) in 0..100 is not sent.
    std::vector<int> seen;
    // A fresh thread gives a clean thread_local log and last value; seen is copied inside the
    // thread so the main thread can check it after join.
    std::thread([&] {
        Probe a;
        a.SetCallback(RecordProgress);
        a.SetRange(0, 100);
        a.Progress(0);
        a.Progress(100);
        Probe b; // a job after one that ended at 100 reports its first 0
        b.SetCallback(RecordProgress);
        b.SetRange(0, 100);
        b.Progress(0);
        seen = g_progressReports;
    }).join();
    EXPECT_EQ(seen, (std::vector<int>{100, 0}));

    // Another thread's reports do not suppress this thread's.
    ForgetLastProgress();
    g_progressReports.clear();
    // The other thread reports 42. If the last value were shared between threads, the main
    // thread's own 42 below would be dropped.
    std::thread([] {
        Probe other;
        other.SetCallback([](int, int) { return 0; });
        other.SetRange(0, 100);
        other.Progress(42);
    }).join();
    Probe fx;
    fx.SetCallback(RecordProgress);
    fx.SetRange(0, 100);
    fx.Progress(42);
    EXPECT_EQ(g_progressReports, (std::vector<int>{42}));
}

TEST(EffectAlgorithmTest, CancelIsTestedAndClearedOnceAndDroppedAtTheNextRun)
{
    Probe fx;
    EXPECT_EQ(fx.TestCancel(), 0);
    fx.Cancel();
    EXPECT_EQ(fx.TestCancel(), 1);
    EXPECT_EQ(fx.TestCancel(), 0);

    // A cancel from another thread is seen.
    std::thread([&] { fx.Cancel(); }).join();
    EXPECT_EQ(fx.TestCancel(), 1);

    // A cancel left over from before a run does not reach into it.
    CQLImage src, dst;
    effecttest::MakeFlat(src, 2, 2, 7);
    fx.SetImages(&src, &dst);
    fx.Cancel();
    // Base Apply with valid images returns 0 and leaves the flag clear, so a cancel set before
    // Apply never reaches the run.
    EXPECT_EQ(fx.Apply(nullptr), 0);
    EXPECT_EQ(fx.TestCancel(), 0);
}

TEST(EffectAlgorithmTest, InputCheckFailsWithoutImagesOrPixels)
{
    CQLImage src, dst, empty;
    effecttest::MakeFlat(src, 3, 2, 9);
    Probe fx;
    EXPECT_EQ(fx.Apply(nullptr), E_FAIL);
    fx.SetImages(&src, nullptr);
    EXPECT_EQ(fx.Apply(nullptr), E_FAIL);
    fx.SetImages(nullptr, &dst);
    EXPECT_EQ(fx.Apply(nullptr), E_FAIL);
    fx.SetImages(&empty, &dst);
    EXPECT_EQ(fx.Apply(nullptr), E_FAIL);
    fx.SetImages(&src, &dst);
    EXPECT_EQ(fx.Apply(nullptr), 0);
    EXPECT_EQ(fx.GetSource(), &src);
    EXPECT_EQ(fx.GetTarget(), &dst);
}

TEST(EffectAlgorithmTest, ImagesKeepTheirOrderAndClearingKeepsThemAlive)
{
    CQLImage a, b;
    Probe fx;
    fx.AddImage(&a);
    fx.AddImage(&b);
    EXPECT_EQ(fx.GetImages(), (std::vector<CQLImage*>{&a, &b}));
    fx.ClearImages();
    EXPECT_TRUE(fx.GetImages().empty());
}

TEST(EffectAlgorithmTest, CopySourceToTargetCopiesSizeAndPixels)
{
    CQLImage src, dst;
    effecttest::MakePattern(src, 5, 3);
    Probe fx;
    fx.SetImages(&src, &dst);
    EXPECT_EQ(fx.CopySourceToTarget(), 1);
    EXPECT_EQ(effecttest::Bytes(dst), effecttest::Bytes(src));
    fx.SetImages(&src, &src); // the same object stays as it is
    EXPECT_EQ(fx.CopySourceToTarget(), 1);
    EXPECT_EQ(effecttest::Bytes(src), effecttest::Bytes(dst));
}

struct HostCall {
    void* param = nullptr;
    FilterHost* host = nullptr;
};
// Only captureless lambdas convert to FilterHost::Function, so the function reports through this
// thread_local instead of captures.
thread_local HostCall g_hostCall;

TEST(FilterHostTest, RunsTheFunctionWithParamAndHostAndReturnsItsResult)
{
    FilterHost host;
    int payload = 0;
    host.SetParam(&payload);
    FilterHost::Function fn = [](void* param, FilterHost* h) {
        g_hostCall = {param, h};
        return 1234;
    };
    // Apply gets the function as an untyped pointer and calls it with the param given to SetParam
    // and with the host itself; a null function gives E_FAIL.
    EXPECT_EQ(host.Apply(reinterpret_cast<const void*>(fn)), 1234);
    EXPECT_EQ(g_hostCall.param, &payload);
    EXPECT_EQ(g_hostCall.host, &host);
    EXPECT_EQ(host.Apply(nullptr), E_FAIL);

    // The function sees a cancel made during the run, not one made before it.
    host.Cancel();
    FilterHost::Function cancelled = [](void*, FilterHost* h) {
        const int before = h->TestCancel();
        h->Cancel();
        return before * 10 + h->TestCancel();
    };
    // before is 0 because the cancel made before Apply is dropped. The in-run cancel makes the
    // second TestCancel return 1, so the result is 0 * 10 + 1 = 1.
    EXPECT_EQ(host.Apply(reinterpret_cast<const void*>(cancelled)), 1);
}

} // namespace
