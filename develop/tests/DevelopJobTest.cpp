/*
 * Checks DevelopJob's progress reports, its stop request and its copy of the source image into the
 * target. ReportProgress maps a percent onto the range given by SetRange, clamps the result to
 * 0..100 and calls the callback with type 1 only when that value differs from the last one
 * reported. The last value starts at 0 and outlives Run. Each test clears g_developReports before
 * it reports.
 */
#include "develop/DevelopJob.h"

#include "imagecore/16BitBitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every value the callback received, in order; RecordDevelop fails the test on any type but 1.
std::vector<UINT> g_developReports;
UINT RecordDevelop(UINT type, UINT value)
{
    EXPECT_EQ(type, 1u);
    g_developReports.push_back(value);
    return 0;
}

struct JobCase {
    const char* name;
    int lo, hi;
    std::vector<int> percents;
    std::vector<UINT> expected;
};

// Traced: SubRange maps 50 to 20 + 50% of 40 = 40; TruncatesTowardZero maps 10, 11 and 13 to 3,
// 3.3 and 3.9, all 3, so 3 is reported once; ClampedToHundred maps 100 and 80 to 150 and 130, both
// clamped to 100; ClampedToZero maps everything to 0 or below, and 0 equals the starting value.
const JobCase kJobCases[] = {
    {"FullRangeEachOnce", 0, 100, {40, 50, 60, 80, 100}, {40, 50, 60, 80, 100}},
    {"SubRange", 20, 60, {50}, {40}},
    {"RepeatReportedOnce", 0, 100, {30, 30, 30}, {30}},
    {"ZeroAtTheFirstRunIsSilent", 0, 100, {0}, {}},
    {"ClampedToHundred", 50, 150, {100, 80}, {100}},
    {"ClampedToZero", -40, 0, {0, 50, 100}, {}},
    {"TruncatesTowardZero", 0, 30, {10, 11, 13}, {3}},
    {"BackToAnEarlierValue", 0, 100, {60, 40, 60}, {60, 40, 60}},
};

class ReportProgressTest : public testing::TestWithParam<JobCase> {};

TEST_P(ReportProgressTest, ReportsChangedValuesInRange)
{
    const JobCase& c = GetParam();
    develop::DevelopJob job;
    job.SetCallback(RecordDevelop);
    job.SetRange(c.lo, c.hi);
    g_developReports.clear();
    for (int p : c.percents)
        job.ReportProgress(p);
    EXPECT_EQ(g_developReports, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportProgressTest, testing::ValuesIn(kJobCases),
                         [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

TEST(DevelopJob, WithoutCallbackNothingIsReported)
{
    develop::DevelopJob job;
    g_developReports.clear();
    job.ReportProgress(50);
    EXPECT_TRUE(g_developReports.empty());
}

// After 100 and a Run, a second 100 is silent and 0 is reported, so Run does not reset the last
// value.
TEST(DevelopJob, LastValueCarriesOverToTheNextRun)
{
    develop::DevelopJob job;
    job.SetCallback(RecordDevelop);
    g_developReports.clear();
    job.ReportProgress(100);
    job.Run(nullptr);
    job.ReportProgress(100);
    job.ReportProgress(0);
    EXPECT_EQ(g_developReports, (std::vector<UINT>{100, 0}));
}

// TakeStopRequest returns the request and clears it, and Run(nullptr) returns 0 and drops a
// request made before it.
TEST(DevelopJob, StopRequestIsTakenOnceAndClearedByRun)
{
    develop::DevelopJob job;
    EXPECT_FALSE(job.TakeStopRequest());
    job.RequestStop();
    EXPECT_TRUE(job.TakeStopRequest());
    EXPECT_FALSE(job.TakeStopRequest());
    job.RequestStop();
    EXPECT_EQ(job.Run(nullptr), 0);
    EXPECT_FALSE(job.TakeStopRequest()) << "a request before a run is lost";
}

TEST(DevelopJob, CopySourceToTarget)
{
    develop::DevelopJob job;
    C16BitBitmap source, target;
    EXPECT_FALSE(job.CopySourceToTarget()) << "no images set";
    ASSERT_EQ(source.Create(3, 2), 1);
    // Pixel i goes to (i % 3, i / 3), filling both rows of the 3x2 source with distinct values.
    for (int i = 0; i < 6; ++i)
        *source.GetBuffer(i % 3, i / 3) = C16BitPixel{WORD(i), WORD(i * 2), WORD(i * 3)};
    job.SetImages(&source, &target);
    ASSERT_TRUE(job.CopySourceToTarget());
    ASSERT_EQ(target.GetWidth(), 3);
    ASSERT_EQ(target.GetHeight(), 2);
    EXPECT_TRUE(target.GetPixel(2, 1) == source.GetPixel(2, 1));
}

} // namespace
