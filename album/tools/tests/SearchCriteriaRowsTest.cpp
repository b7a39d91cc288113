// Reading the Search Photo criteria: scope, dates and their refusals,
// swapped bounds, the ISO and focus rows, keywords and tags.
#include "album/tools/SearchCriteriaRows.h"

#include <gtest/gtest.h>

namespace {

void SetIndex(shelf::SearchCriteriaRows& rows, const char* name, int index)
{
    // A null pointer means the row is missing or holds a different kind of parameter, so one
    // assertion catches both a misspelt name and a wrong type. ASSERT_NE only leaves this helper,
    // so the caller goes on after the failure.
    auto* p = dynamic_cast<shelf::EnumParam*>(rows.Find(name));
    ASSERT_NE(p, nullptr) << name;
    p->index = index;
}
void SetText(shelf::SearchCriteriaRows& rows, const char* name, const char* text)
{
    auto* p = dynamic_cast<shelf::StringParam*>(rows.Find(name));
    ASSERT_NE(p, nullptr) << name;
    p->text = text;
}
void SetNumber(shelf::SearchCriteriaRows& rows, const char* name, int number)
{
    auto* p = dynamic_cast<shelf::IntParam*>(rows.Find(name));
    ASSERT_NE(p, nullptr) << name;
    p->number = number;
}

// Each "Search Scope" index picks one part of this value: index 0 the first folder, index 1 the
// second, and index 2 the whole album list, as ScopeAndDefaults checks.
const shelf::SearchScope kScope{"/photos/trip/day1/", "/photos/trip/", {"/photos/trip/", "/photos/home/"}};

} // namespace

// List(n) returns the rows of group n in their display order. Groups 1 to 4 hold 17, 10, 5 and 17
// rows, and group 0 holds none.
TEST(SearchCriteriaRows, ListsInOrder)
{
    shelf::SearchCriteriaRows rows;
    EXPECT_EQ(rows.List(1).size(), 17u);
    EXPECT_EQ(rows.List(2).size(), 10u);
    EXPECT_EQ(rows.List(3).size(), 5u);
    EXPECT_EQ(rows.List(4).size(), 17u);
    EXPECT_TRUE(rows.List(0).empty());
    EXPECT_EQ(rows.List(4).back()->name, "Keywords");
    // "Stop after reach" is the slider row; the sizes are wide integers.
    EXPECT_EQ(rows.Find("Stop after reach")->kind, 4);
    EXPECT_EQ(rows.Find("To Kbytes")->kind, 0);
    // "To" applies only under During.
    const shelf::EffectParam* to = rows.Find("To mm/dd/yyyy");
    // Applies() is worked out from the current "Time range" index each time it is called. The same
    // pointer therefore changes answer once the index becomes 3.
    EXPECT_FALSE(to->Applies());
    SetIndex(rows, "Time range", 3);
    EXPECT_TRUE(to->Applies());
}

// Fresh rows must read without error and give the defaults: the current folder only, a stop count
// of 100, and ISO from 0 with no upper limit.
TEST(SearchCriteriaRows, ScopeAndDefaults)
{
    shelf::SearchCriteriaRows rows;
    shelf::SearchCriteria c;
    std::vector<std::string> folders;
    ASSERT_EQ(rows.Read(kScope, c, folders), 0);
    EXPECT_EQ(folders, std::vector<std::string>{"/photos/trip/day1/"});
    EXPECT_EQ(c.stopCount, 100);
    EXPECT_EQ(c.isoFrom, 0);
    EXPECT_EQ(c.isoTo, shelf::SearchCriteria::kNoIsoLimit);
    SetIndex(rows, "Search Scope", 1);
    ASSERT_EQ(rows.Read(kScope, c, folders), 0);
    EXPECT_EQ(folders, std::vector<std::string>{"/photos/trip/"});
    SetIndex(rows, "Search Scope", 2);
    ASSERT_EQ(rows.Read(kScope, c, folders), 0);
    EXPECT_EQ(folders, kScope.albums);
    // Without a current folder only "All albums" can start.
    const shelf::SearchScope none{"", "", kScope.albums};
    // This Read succeeds only because "Search Scope" is still 2 from the step above, so the empty
    // folders are never needed.
    EXPECT_EQ(rows.Read(none, c, folders), 0);
    for (int scope : {0, 1}) {
        SetIndex(rows, "Search Scope", scope);
        // An empty folder under scope 0 or 1 gives code 66, which the dialog shows as album text
        // 66.
        EXPECT_EQ(rows.Read(none, c, folders), 66);
    }
}

// Ranges 1, 2 and 3 give timeTest 1, 2 and 4. Dates are month first, with '/', '-', ':' or a space
// between the parts. Code 68 refuses a bad or empty From date and 69 a bad or missing To date
// under range 3. Range 0 ignores both texts.
TEST(SearchCriteriaRows, Dates)
{
    const struct {
        int range;
        const char* from;
        const char* to;
        int error;
        BYTE test;
    } cases[] = {
        {1, "01/13/2004", "", 0, 1},
        {2, "1-13-2004", "", 0, 2},
        {3, "1:13:2004", "12 31 2005", 0, 4},
        {1, "13/01/2004", "", 68, 0},
        {1, "", "", 68, 0},
        {1, "2/30/1600", "", 68, 0},
        {1, "01/01/1900", "", 0, 1},
        {3, "01/13/2004", "", 69, 0},
        {3, "01/13/2004", "1/32/2004", 69, 0},
        {0, "nonsense", "nonsense", 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.from);
        // New rows for each case, so no index or text is left over from the case before.
        shelf::SearchCriteriaRows rows;
        SetIndex(rows, "Time range", t.range);
        SetText(rows, "From (At) mm/dd/yyyy", t.from);
        SetText(rows, "To mm/dd/yyyy", t.to);
        shelf::SearchCriteria c;
        std::vector<std::string> folders;
        EXPECT_EQ(rows.Read(kScope, c, folders), t.error);
        // A refused case checks only the error code, not the criteria.
        if (!t.error) {
            EXPECT_EQ(c.timeTest, t.test);
        }
    }
    shelf::SearchDate d;
    ASSERT_TRUE(shelf::SearchCriteriaRows::ParseDate("01/13/2004", d));
    EXPECT_EQ(d.year, 2004);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 13);
}

// Each reversed pair is put in order rather than refused: 900/100 becomes 100..900, 4000/10
// becomes 10..4000 and 30/20 becomes 20..30, and Read still returns 0.
TEST(SearchCriteriaRows, BoundsAreSwappedNotRefused)
{
    shelf::SearchCriteriaRows rows;
    SetIndex(rows, "Size range", 1);
    SetNumber(rows, "From (At) Kbytes", 900);
    SetNumber(rows, "To Kbytes", 100);
    SetIndex(rows, "Width range", 1);
    SetNumber(rows, "Width from", 4000);
    SetNumber(rows, "Width to", 10);
    SetIndex(rows, "Height range", 1);
    SetNumber(rows, "Height from", 30);
    SetNumber(rows, "Height to", 20);
    SetIndex(rows, "Visited?", 1);
    SetIndex(rows, "Aspect setting", 7);
    shelf::SearchCriteria c;
    std::vector<std::string> folders;
    ASSERT_EQ(rows.Read(kScope, c, folders), 0);
    // With index 1 on each range row, the size test comes out as 4, and "Visited?" index 1 gives
    // 8. "Aspect setting" index 7 gives 16/9.
    EXPECT_EQ(c.sizeTest, 4);
    EXPECT_EQ(c.sizeFrom, 100u);
    EXPECT_EQ(c.sizeTo, 900u);
    EXPECT_EQ(c.widthFrom, 10u);
    EXPECT_EQ(c.widthTo, 4000u);
    EXPECT_EQ(c.heightFrom, 20u);
    EXPECT_EQ(c.heightTo, 30u);
    EXPECT_EQ(c.visitedTest, 8);
    EXPECT_FLOAT_EQ(c.aspect, 16.0f / 9);
}

TEST(SearchCriteriaRows, IsoAndFocusRows)
{
    // ISO index 0 has no limit. Indexes 1 to 6 step through the bands from 0–50 up to 800 and
    // above, and 7 to 9 are upper bounds from 0.
    const std::pair<WORD, WORD> iso[] = {{0, shelf::SearchCriteria::kNoIsoLimit}, {0, 50}, {50, 100}, {100, 200},
                                         {200, 400}, {400, 800}, {800, shelf::SearchCriteria::kNoIsoLimit},
                                         {0, 100}, {0, 200}, {0, 400}};
    const std::pair<float, float> focus[] = {{0, shelf::SearchCriteria::kNoFocusLimit}, {0, 5}, {5, 20}, {20, 100},
                                             {100, shelf::SearchCriteria::kNoFocusLimit}, {0, 20}, {0, 100}};
    for (int i = 0; i < 10; ++i) {
        shelf::SearchCriteriaRows rows;
        SetIndex(rows, "ISO number", i);
        // The focus row has only 7 choices, so indexes 7 to 9 use 0 and are left unchecked.
        SetIndex(rows, "Focus distance (m)", i < 7 ? i : 0);
        shelf::SearchCriteria c;
        std::vector<std::string> folders;
        ASSERT_EQ(rows.Read(kScope, c, folders), 0);
        EXPECT_EQ(c.isoFrom, iso[i].first) << i;
        EXPECT_EQ(c.isoTo, iso[i].second) << i;
        if (i < 7) {
            EXPECT_EQ(c.focusFrom, focus[i].first) << i;
            EXPECT_EQ(c.focusTo, focus[i].second) << i;
        }
    }
}

TEST(SearchCriteriaRows, ExposureRowsKeywordsAndTags)
{
    shelf::SearchCriteriaRows rows;
    SetIndex(rows, "Aperture range", 1);
    // Aperture range 1 gives apertureTest 3, and shutter range 4 gives shutterTest 5.
    SetIndex(rows, "F number", 5); // 2.8
    SetIndex(rows, "Shutter speed range", 4);
    SetIndex(rows, "Speed (s)", 12); // /30
    SetIndex(rows, "Flush on?", 2);
    SetIndex(rows, "If photo has no EXIF", 1);
    // ';', '|', ',' and spaces all split file name keywords. Model keywords are trimmed, and empty
    // pieces between commas are dropped.
    SetText(rows, "File name keywords", "a;b|c, d");
    SetText(rows, "Keywords", " canon ,,EOS");
    // The 33-character token stops the tag list, so "later" after it is lost and only two tags
    // remain.
    SetText(rows, "Tag keywords(JPG only)", "family trip abcdefghijklmnopqrstuvwxyz0123456 later");
    shelf::SearchCriteria c;
    std::vector<std::string> folders;
    ASSERT_EQ(rows.Read(kScope, c, folders), 0);
    EXPECT_EQ(c.apertureTest, 3);
    EXPECT_FLOAT_EQ(c.fNumber, 2.8f);
    EXPECT_EQ(c.shutterTest, 5);
    EXPECT_FLOAT_EQ(c.exposureTime, 1.0f / 30);
    EXPECT_EQ(c.flashTest, 2);
    EXPECT_EQ(c.noExifRule, 1);
    EXPECT_EQ(c.nameKeywords, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(c.modelKeywords, (std::vector<std::string>{"canon", "EOS"}));
    // A tag over 31 characters ends the list.
    ASSERT_EQ(c.tagKeywords.GetCount(), 2);
    EXPECT_STREQ(c.tagKeywords.GetAt(1), "trip");
    // A plain decimal string is read directly as seconds.
    EXPECT_FLOAT_EQ(shelf::SearchCriteriaRows::SpeedSeconds("0.66"), 0.66f);
    EXPECT_FLOAT_EQ(shelf::SearchCriteriaRows::SpeedSeconds("8"), 8.0f);
}
