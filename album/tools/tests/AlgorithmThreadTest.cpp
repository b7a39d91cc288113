// The album worker's protocol: done notices with the tag, progress mapped
// into the job's range, the last result, and a job without a notify window
// dropped.
#include "album/tools/AlgorithmThread.h"

#include "album/shell/tests/ShelfTestSupport.h"
#include "algorithms/EffectAlgorithm.h"
#include "platform/afx/tests/WndTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using shelftest::Notice;

// Records every WM_ALGORITHM_NOTIFY in arrival order, so a test can compare the worker's whole
// sequence of notices with an expected list.
class CAlgorithmNoticeWnd : public CWnd {
public:
    std::vector<Notice> got;

protected:
    LRESULT OnNotice(WPARAM w, LPARAM l)
    {
        // Each notice is kept as its (wParam, lParam) pair. The cases below expect {0, progress}
        // while a job runs and {1, tag} when it is done.
        got.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAlgorithmNoticeWnd, CWnd)
    ON_MESSAGE(shelf::WM_ALGORITHM_NOTIFY, OnNotice)
END_MESSAGE_MAP()

class CTestAlgorithm : public EffectAlgorithm {
public:
    HRESULT answer = 0;
    int applied = 0;
    std::atomic<bool> released{true}; // false holds the job until the test has looked
    HRESULT Apply(const void*) override
    {
        // Runs on the worker thread and spins until the test thread sets released; the flag is
        // atomic because two threads touch it.
        while (!released)
            std::this_thread::yield();
        ++applied;
        // Reports 50, half the work, and the worker maps it into the job's low..high range. With
        // 20..60 the notice carries 20 + 50% of 40 = 40; with 60..80 it carries 70.
        Progress(50);
        return answer;
    }
};

class ShelfAlgorithmThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The notify window has to exist before a job can name it.
        ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        ASSERT_TRUE(worker.CreateThread(0));
    }
    void TearDown() override
    {
        // WM_QUIT ends the worker's message loop. The thread handle is then awaited for up to 20
        // seconds, so the worker is known to have stopped before the window is destroyed.
        worker.PostThreadMessage(WM_QUIT, 0, 0);
        EXPECT_EQ(WaitForSingleObject(worker.m_hThread, 20000), WAIT_OBJECT_0);
        wnd.DestroyWindow();
    }
    CAlgorithmNoticeWnd wnd;
    shelf::CAlgorithmThread worker;
};

// low and high are the progress range given to RunAlgorithm, and notices is the exact sequence the
// window must receive.
struct JobCase {
    const char* name;
    HRESULT answer;
    int low, high;
    std::vector<Notice> notices;
};

class ShelfAlgorithmJobTest : public ShelfAlgorithmThreadTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(ShelfAlgorithmJobTest, ReportsProgressInRangeAndDone)
{
    const JobCase& c = GetParam();
    CTestAlgorithm alg;
    alg.answer = c.answer;
    worker.SetNotifyWindow(wnd.m_hWnd);
    // Holding the job keeps it running, so IsBusy can be checked while it is certainly in
    // progress.
    alg.released = false;
    // 7 is the tag the worker echoes back in the done notice {1, 7}.
    ASSERT_TRUE(worker.RunAlgorithm(&alg, nullptr, 7, c.low, c.high));
    EXPECT_TRUE(worker.IsBusy());
    alg.released = true;
    // Notices arrive as window messages, so the test thread pumps messages until the expected
    // count is in.
    ASSERT_TRUE(PumpUntil([&] { return wnd.got.size() == c.notices.size(); }));
    EXPECT_EQ(wnd.got, c.notices);
    EXPECT_FALSE(worker.IsBusy());
    // GetResult gives back what Apply returned, including E_FAIL.
    EXPECT_EQ(worker.GetResult(), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ShelfAlgorithmJobTest,
                         ::testing::Values(JobCase{"Succeeds", 0, 20, 60, {{0, 40}, {1, 7}}},
                                           JobCase{"FailureStillReportsDone", E_FAIL, 0, 100, {{0, 50}, {1, 7}}},
                                           // The third action of four: lo 60, hi 80.
                                           JobCase{"SubRangeOfAChain", 0, 60, 80, {{0, 70}, {1, 7}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// No SetNotifyWindow comes before the first job, so the worker drops it and Apply never runs.
TEST_F(ShelfAlgorithmThreadTest, JobWithoutNotifyWindowIsDropped)
{
    CTestAlgorithm alg;
    // RunAlgorithm still accepts the job; the job is dropped only once the worker reaches it.
    ASSERT_TRUE(worker.RunAlgorithm(&alg, nullptr, 3, 0, 100));
    ASSERT_TRUE(PumpUntil([&] { return !worker.IsBusy(); }));
    // A later job with a window still runs: the dropped one left nothing behind.
    CTestAlgorithm second;
    worker.SetNotifyWindow(wnd.m_hWnd);
    ASSERT_TRUE(worker.RunAlgorithm(&second, nullptr, 4, 0, 100));
    // Waits for a done notice (first == 1) rather than for any progress notice.
    ASSERT_TRUE(PumpUntil([&] { return !wnd.got.empty() && wnd.got.back().first == 1; }));
    EXPECT_EQ(alg.applied, 0);
    EXPECT_EQ(second.applied, 1);
    // The last notice carries tag 4, the second job's, so nothing from the dropped job with tag 3
    // reached the window.
    EXPECT_EQ(wnd.got.back(), (Notice{1, 4}));
}

} // namespace
