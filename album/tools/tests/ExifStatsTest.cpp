/*
 * Tests the EXIF statistics table: records are classified into groups by shutter, distance, focal
 * length, ISO, aperture, camera, software and shot month, and each group's rows are checked after
 * sorting. The folder scan is tested for its found and counted totals under a model filter, its
 * status calls and a cancel flag. A last test checks that a scan spread over all cores builds the
 * same table as one made on a single thread. The Rows helper sorts the table before reading a
 * group, so every expectation is written in sorted order.
 */
#include "album/tools/ExifStats.h"

#include "album/shell/tests/ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "imagecore/ParallelFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// The labels and counts of a group after sorting.
std::vector<std::pair<std::string, int>> Rows(shelf::ExifStatsTable& table, int kind)
{
    // Sorting must come first; the expected row lists below are in sorted order.
    table.Sort();
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& e : table.Group(kind).entries)
        rows.emplace_back(shelf::StatsRowLabel(kind, e), e.count);
    return rows;
}

using RowList = std::vector<std::pair<std::string, int>>;

} // namespace

TEST(ExifStats, ValueClassesAndLabels)
{
    // Each value goes into one record of its own. The boundaries work out as follows: exposure 1
    // falls in 0.1-1.0 and 0.001 in <1/1000, focal length 10 in 1-10mm, and distance 0.2 in
    // 20-100cm while 30 goes to >30m. ISO 6400 and 7000 make no row, and aperture 2.82 joins F2.8.
    const struct {
        int kind;
        std::vector<double> values; // the record field of the group
        RowList rows;
    } cases[] = {
        {shelf::kByShutter, {0.001, 0.002, 1, 1.5, 0.05}, {{"<1/1000(s)", 1}, {"1/1000-1/100(s)", 1}, {"1/100-1/10(s)", 1},
                                                    {"0.1-1.0(s)", 1}, {">1(s)", 1}}},
        {shelf::kByDistance, {0.2, 30, 0.1, 0.99, 4, 9.9}, {{"<20cm", 1}, {"20-100cm", 2}, {"1-5m", 1}, {"5-10m", 1},
                                                    {">30m", 1}}},
        {shelf::kByFocal, {10, 10.5, 50, 5}, {{"1-10mm", 2}, {"10-20mm", 1}, {"40-50mm", 1}}},
        {shelf::kByIso, {6400, 100, 200, 100, 7000}, {{"ISO100", 2}, {"ISO200", 1}}},
        {shelf::kByAperture, {2.8, 2.82, 2.9}, {{"F2.8", 2}, {"F2.9", 1}}},
    };
    for (const auto& c : cases) {
        shelf::ExifStatsTable table;
        for (double v : c.values) {
            ExifFields f{};
            switch (c.kind) {
            case shelf::kByShutter: f.exposureTime = v; break;
            case shelf::kByDistance: f.subjectDistance = v; break;
            case shelf::kByFocal: f.focalLength = v; break;
            case shelf::kByIso: f.isoSpeed = static_cast<short>(v); break;
            default: f.fNumber = v; break;
            }
            table.Classify(f);
        }
        EXPECT_EQ(Rows(table, c.kind), c.rows) << table.Group(c.kind).name;
    }
}

TEST(ExifStats, TextGroups)
{
    shelf::ExifStatsTable table;
    const struct {
        const char* model;
        const char* software;
        const char* date;
    } photos[] = {
        {"B", "Quillo 3.1", "2005:07:14 10:00:00"}, {"A", "my quillo app", "2005:13:01 10:00:00"},
        {"b", "Quillo Shelf", "2004/12/31"},       {"A", "Other", "1900:01:01"},
        {"A", "", "2005-07-01"},
    };
    for (const auto& p : photos) {
        ExifFields f{};
        std::strcpy(f.model, p.model);
        std::strcpy(f.software, p.software);
        std::strcpy(f.dateTime, p.date);
        table.Classify(f);
    }
    // Camera models are grouped without regard to case: B and b make one row labelled B.
    EXPECT_EQ(Rows(table, shelf::kByCamera), (RowList{{"A", 3}, {"B", 2}}));
    // Quillo 3.1 and Quillo Shelf both become Quillo, while my quillo app keeps its own text; the
    // empty software text makes no row.
    EXPECT_EQ(Rows(table, shelf::kBySoftware), (RowList{{"Quillo", 2}, {"my quillo app", 1}, {"Other", 1}}));
    // Month 13 and the year 1900 make no row, and the slash and dash separators are read like
    // colons.
    EXPECT_EQ(Rows(table, shelf::kByShotTime), (RowList{{"2004-12", 1}, {"2005-07", 2}}));
    EXPECT_EQ(shelf::ExifStatsTable::MonthOf("2005:07:14 10:00:00"), "2005-07");
    // A text without its day part gives an empty month.
    EXPECT_EQ(shelf::ExifStatsTable::MonthOf("2005:07"), "");
}

TEST(ExifStats, ScanCountsFoundAndCounted)
{
    shelftest::ScratchFolder root;
    exiftest::JpegWithExif(root.Path() + "a.jpg", {exiftest::Text(272, "CamA"), exiftest::Rational(33437, 28, 10)});
    shelftest::MakeFolder(root.Path() + "sub");
    exiftest::JpegWithExif(root.Path() + "sub/b.jpg", {exiftest::Text(272, "camb")});
    exiftest::SavePhoto(root.Path() + "sub/none.jpg");
    exiftest::SavePhoto(root.Path() + "sub/p.png");
    shelftest::MakeFolder(root.Path() + ".hidden");
    exiftest::JpegWithExif(root.Path() + ".hidden/c.jpg", {exiftest::Text(272, "CamA")});
    std::filesystem::create_directory_symlink(root.Path() + "sub", root.Path() + "link");
    std::filesystem::create_symlink(root.Path() + "a.jpg", root.Path() + "a-link.jpg");
    const struct {
        const char* filter;
        int found, counted;
    } cases[] = {{"", 3, 2}, {"CAMB", 3, 1}, {"none", 3, 0}};
    // The filter CAMB counts the photo whose model is camb, so matching ignores case. The filter
    // none matches no model and counts nothing, yet found stays 3.
    for (const auto& c : cases) {
        shelf::ExifStatsTable table;
        shelf::ExifScanCounts counts;
        std::atomic<bool> cancel{false};
        std::vector<std::string> statuses;
        shelf::ScanExifFolder(root.Path(), c.filter, table, counts, [&](const std::string& s) { statuses.push_back(s); },
                       cancel);
        EXPECT_EQ(counts.found.load(), c.found) << c.filter;
        EXPECT_EQ(counts.counted.load(), c.counted) << c.filter;
        // The status callback is called twice, first with the root path followed by *.*.
        EXPECT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses.front(), root.Path() + "*.*");
    }
    shelf::ExifStatsTable table;
    shelf::ExifScanCounts counts;
    std::atomic<bool> cancel{true};
    // A cancel flag already set before the call leaves every count at zero; no status callback is
    // passed.
    shelf::ScanExifFolder(root.Path(), "", table, counts, {}, cancel);
    EXPECT_EQ(counts.found.load(), 0) << "a cancelled scan stops";
}

// More photos than one batch of the scan: every core reads, and the table is
// the one a single thread makes, row for row, ties and all.
TEST(ExifStats, ScanOnAllCoresMatchesOneThread)
{
    shelftest::ScratchFolder root;
    const char* const models[] = {"CamA", "CamB", "CamC"};
    const char* const software[] = {"Quillo 1", "Other", "Third"};
    // Models cycle every 3 photos, so each has 100. The other items repeat on periods of 2, 7, 4
    // and 5: for example, the short value is 100 shifted left by i%4, giving 100, 200, 400 or 800.
    // This makes many rows tie in count.
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.jpg", i);
        exiftest::JpegWithExif(root.Path() + name,
                               {exiftest::Text(272, models[i % 3]), exiftest::Text(305, software[i % 3 == 0 ? 0 : i % 2 + 1]),
                                exiftest::Rational(33437, static_cast<DWORD>(10 + i % 7 * 8), 10),
                                exiftest::Short(34855, static_cast<WORD>(100 << (i % 4))),
                                exiftest::Rational(37386, static_cast<DWORD>(18 + i % 5 * 17), 1)});
    }
    // One JPEG without EXIF makes found exceed counted by one.
    exiftest::SavePhoto(root.Path() + "none.jpg");
    const auto scan = [&](shelf::ExifScanCounts& counts) {
        shelf::ExifStatsTable table;
        std::atomic<bool> cancel{false};
        shelf::ScanExifFolder(root.Path(), "", table, counts, {}, cancel);
        std::vector<RowList> groups;
        for (int kind = 0; kind < shelf::ExifStatsTable::kGroups; ++kind)
            groups.push_back(Rows(table, kind));
        return groups;
    };
    shelf::ExifScanCounts all, one;
    const std::vector<RowList> onAllCores = scan(all);
    std::vector<RowList> onOneThread;
    {
        // While this guard lives, the scan is made on one thread.
        imagecore::ScopedSingleThread single;
        onOneThread = scan(one);
    }
    EXPECT_EQ(all.found.load(), 301);
    EXPECT_EQ(all.counted.load(), 300);
    EXPECT_EQ(one.counted.load(), 300);
    // Equal vectors mean every group's rows match in label, count and order, ties included.
    EXPECT_EQ(onAllCores, onOneThread);
    EXPECT_EQ(onAllCores[shelf::kByCamera], (RowList{{"CamA", 100}, {"CamB", 100}, {"CamC", 100}}));
}
