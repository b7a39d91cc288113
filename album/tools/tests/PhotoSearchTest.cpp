// The photo search: tone and colour rules at their thresholds, EXIF values
// and exposure classes, dates, the walk over fixture folders with and
// without property files, stopping, and the folder sheet.
#include "album/tools/PhotoSearch.h"

#include "album/shell/tests/ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

struct Rgb {
    BYTE r, g, b;
};
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGrey{128, 128, 128}, kGreen{0, 160, 0},
    kSky{60, 120, 200}, kSkin{200, 150, 120}, kRed{220, 0, 0}, kBlue{0, 0, 220};

// A 10 x 10 thumbnail: count pixels of one colour, the rest of another.
CQLImage Thumb(Rgb some, int count, Rgb rest)
{
    // Pixels are filled in row order, so a count of 15 covers the first row and half of the
    // second. Each pixel is written as blue, green, red, then an opaque alpha.
    CQLImage image;
    image.Create(10, 10);
    for (int i = 0; i < 100; ++i) {
        const Rgb c = i < count ? some : rest;
        BYTE* p = image.GetBuffer(i % 10, i / 10);
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    }
    return image;
}

// Runs the real measuring step on the thumbnail, then checks the criteria against the measured
// stats alone.
bool Matches(const shelf::SearchCriteria& c, const CQLImage& thumb)
{
    CQLImageCodec codec;
    shelf::ToneStats stats;
    shelf::MeasureTone(thumb, codec, stats);
    return shelf::ToneMatches(c, stats);
}

// Starts from default criteria, where no rule is set, and applies the one change passed in.
shelf::SearchCriteria With(std::function<void(shelf::SearchCriteria&)> set)
{
    shelf::SearchCriteria c;
    set(c);
    return c;
}

} // namespace

// Each rule is tried at the exact count out of 100 pixels where it starts to pass. That is 50
// black among grey for low tone, 15 green or sky, 8 skin, and 70 red against blue for warm.
TEST(PhotoSearchTone, RulesAtTheirThresholds)
{
    const struct {
        const char* rule;
        shelf::SearchCriteria criteria;
        Rgb some, rest;
        int atThreshold; // passes with this many pixels of "some", fails with one fewer
    } cases[] = {
        {"low", With([](auto& c) { c.tone = 1; }), kBlack, kGrey, 50},
        {"high", With([](auto& c) { c.tone = 2; }), kWhite, kGrey, 50},
        {"green yes", With([](auto& c) { c.green = 1; }), kGreen, kGrey, 15},
        {"sky yes", With([](auto& c) { c.sky = 1; }), kSky, kGrey, 15},
        {"skin yes", With([](auto& c) { c.skin = 1; }), kSkin, kGrey, 8},
        {"warm", With([](auto& c) { c.temperature = 1; }), kRed, kBlue, 70},
        {"cold", With([](auto& c) { c.temperature = 2; }), kBlue, kRed, 70},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.rule);
        EXPECT_TRUE(Matches(t.criteria, Thumb(t.some, t.atThreshold, t.rest)));
        EXPECT_FALSE(Matches(t.criteria, Thumb(t.some, t.atThreshold - 1, t.rest)));
    }
    // "No" sides: at most 15 %, so 15 passes and 16 fails.
    for (auto [colour, c] : {std::pair{kGreen, With([](auto& c) { c.green = 2; })},
                             std::pair{kSky, With([](auto& c) { c.sky = 2; })}}) {
        EXPECT_TRUE(Matches(c, Thumb(colour, 15, kGrey)));
        EXPECT_FALSE(Matches(c, Thumb(colour, 16, kGrey)));
    }
    // Skin at most 80 %.
    const shelf::SearchCriteria skin = With([](auto& c) { c.skin = 1; });
    EXPECT_TRUE(Matches(skin, Thumb(kSkin, 80, kGrey)));
    EXPECT_FALSE(Matches(skin, Thumb(kSkin, 81, kGrey)));
}

// make(dark, bright) puts dark black pixels first, then bright white ones, and grey for the rest.
// 30 + 29 fails where 30 + 30 passes, and 56 + 4 fails although it sums to 60 like 55 + 5, so the
// count at each end matters, not only the sum.
TEST(PhotoSearchTone, HighContrastNeedsBothEnds)
{
    CQLImage image;
    const auto contrast = With([](auto& c) { c.tone = 3; });
    const auto make = [](int dark, int bright) {
        CQLImage t = Thumb(kBlack, dark, kGrey);
        for (int i = dark; i < dark + bright; ++i) {
            BYTE* p = t.GetBuffer(i % 10, i / 10);
            // Only the colour bytes are overwritten; alpha stays 255 from Thumb.
            p[0] = p[1] = p[2] = 255;
        }
        return t;
    };
    EXPECT_TRUE(Matches(contrast, make(30, 30)));
    EXPECT_FALSE(Matches(contrast, make(30, 29)));
    EXPECT_TRUE(Matches(contrast, make(55, 5)));
    EXPECT_FALSE(Matches(contrast, make(56, 4)));
}

TEST(PhotoSearchTone, MeanSaturationRules)
{
    // The stats are filled in by hand, so these cases test ToneMatches alone, without any
    // measuring.
    shelf::ToneStats s;
    s.pixels = 100;
    // Mono by saturation alone: the hues are spread all over.
    for (int h = 0; h < 100; ++h)
        s.hueCount[h * 2] = 1;
    const auto mono = With([](auto& c) { c.tone = 4; });
    // For mono, a mean saturation of 12 passes and 13 fails, even though the 100 pixels lie in 100
    // different even hue bins.
    s.meanSaturation = 12;
    EXPECT_TRUE(shelf::ToneMatches(mono, s));
    s.meanSaturation = 13;
    EXPECT_FALSE(shelf::ToneMatches(mono, s));
    // Above 12, 90 % of the pixels within the 32 bins round the mean hue (wrapping).
    shelf::ToneStats h;
    h.pixels = 100;
    h.meanSaturation = 100;
    h.meanHue = 5;
    h.hueCount[250] = 90; // mean - 11, modulo 256
    h.hueCount[128] = 10;
    // 90 of the 100 pixels sit in bin 250, which lies within the 32 bins around hue 5 across the
    // wrap. Bin 128 is far outside them.
    EXPECT_TRUE(shelf::ToneMatches(mono, h));
    h.hueCount[250] = 89;
    h.hueCount[128] = 11;
    // Moving one pixel out leaves 89 %, below the 90 % that is needed.
    EXPECT_FALSE(shelf::ToneMatches(mono, h));

    const auto colourful = With([](auto& c) { c.tone = 5; });
    // Colourful reuses s, and the line between pass and fail is a mean saturation of 64.
    s.meanSaturation = 64;
    EXPECT_TRUE(shelf::ToneMatches(colourful, s));
    s.meanSaturation = 63;
    EXPECT_FALSE(shelf::ToneMatches(colourful, s));

    // Temperature: a mean saturation below 16 fails; contrast of both needs 80 % and 10 % each.
    shelf::ToneStats t;
    // Weights out of 100 are 10 warm, 70 cold and 20 elsewhere; at saturation 16 this passes the
    // rule for both.
    t.pixels = 100;
    t.totalWeight = 100;
    t.hueWeight[10] = 10;   // warm
    t.hueWeight[150] = 70;  // cold
    t.hueWeight[60] = 20;
    const auto both = With([](auto& c) { c.temperature = 3; });
    t.meanSaturation = 16;
    EXPECT_TRUE(shelf::ToneMatches(both, t));
    t.meanSaturation = 15;
    EXPECT_FALSE(shelf::ToneMatches(both, t));
    t.meanSaturation = 16;
    // Dropping the warm weight to 9 fails the rule for both, even at saturation 16.
    t.hueWeight[10] = 9;
    t.hueWeight[60] = 21;
    EXPECT_FALSE(shelf::ToneMatches(both, t));
}

TEST(PhotoSearchExif, ValueTests)
{
    shelf::ExposureFacts f;
    f.fNumber = 2.8f;
    f.exposureTime = 1.0f / 60;
    f.flash = 0;
    f.iso = 12800;
    f.distance = 1.25f;
    f.model = "Canon EOS 40D";
    // Against f 2.8, 2.84 is within 0.05 and passes, 4.2 still counts as near, and at least 4.0
    // fails. Against 1/60 s, 1/30 is near but 1/15 is not, and at most 1/100 fails. Focus bounds
    // are in tenths, so 5 and 20 bracket the distance of 1.25. ISO 12800 passes isoFrom 800
    // because an isoTo that is left unset gives no upper bound. Model keywords match regardless of
    // case, and every one must appear. Without EXIF a photo passes every test unless noExifRule is
    // 1, which drops it.
    const struct {
        const char* what;
        std::function<void(shelf::SearchCriteria&)> set;
        bool hasExif;
        bool match;
    } cases[] = {
        {"any", [](auto&) {}, true, true},
        {"aperture equal within 0.05", [](auto& c) { c.apertureTest = 3, c.fNumber = 2.84f; }, true, true},
        {"aperture equal off", [](auto& c) { c.apertureTest = 3, c.fNumber = 3.2f; }, true, false},
        {"aperture near", [](auto& c) { c.apertureTest = 5, c.fNumber = 4.2f; }, true, true},
        {"aperture at least", [](auto& c) { c.apertureTest = 6, c.fNumber = 4.0f; }, true, false},
        {"shutter equal", [](auto& c) { c.shutterTest = 3, c.exposureTime = 1.0f / 60; }, true, true},
        {"shutter near", [](auto& c) { c.shutterTest = 5, c.exposureTime = 1.0f / 30; }, true, true},
        {"shutter near off", [](auto& c) { c.shutterTest = 5, c.exposureTime = 1.0f / 15; }, true, false},
        {"shutter at most", [](auto& c) { c.shutterTest = 7, c.exposureTime = 1.0f / 100; }, true, false},
        {"flash fired", [](auto& c) { c.flashTest = 1; }, true, false},
        {"flash not fired", [](auto& c) { c.flashTest = 2; }, true, true},
        {"iso over 800, no upper bound", [](auto& c) { c.isoFrom = 800; }, true, true},
        {"iso [400,800]", [](auto& c) { c.isoFrom = 400, c.isoTo = 800; }, true, false},
        {"focus [0.5,2]", [](auto& c) { c.focusFrom = 5, c.focusTo = 20; }, true, true},
        {"focus [2,10]", [](auto& c) { c.focusFrom = 20, c.focusTo = 100; }, true, false},
        {"model keywords", [](auto& c) { c.modelKeywords = {"canon", "40d"}; }, true, true},
        {"model keyword missing", [](auto& c) { c.modelKeywords = {"canon", "nikon"}; }, true, false},
        {"no EXIF included", [](auto& c) { c.apertureTest = 3, c.fNumber = 8; }, false, true},
        {"no EXIF skipped", [](auto& c) { c.noExifRule = 1; }, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        shelf::SearchCriteria c;
        t.set(c);
        EXPECT_EQ(shelf::ExifValuesMatch(c, t.hasExif, f), t.match);
    }
    // Under the skip rule a missing value fails its test.
    shelf::ExposureFacts missing;
    // Only the ISO is set, and the f-number keeps its default. Under noExifRule 1 that fails the
    // aperture test; under 0 the test is passed over.
    missing.iso = 100;
    shelf::SearchCriteria skip;
    skip.noExifRule = 1;
    skip.apertureTest = 7;
    skip.fNumber = 8;
    EXPECT_FALSE(shelf::ExifValuesMatch(skip, true, missing));
    skip.noExifRule = 0;
    EXPECT_TRUE(shelf::ExifValuesMatch(skip, true, missing));
}

TEST(PhotoSearchExif, ExposureClasses)
{
    // In the table, 0.05 is day only, 50 is night only, 2.0 is other only, and 3.0 is both night
    // and other, so the classes can overlap. The flash case turns 0.25 into 0.75.
    const struct {
        float f, t;
        WORD iso;
        int flash;
        float q;
        bool day, night, other;
    } cases[] = {
        {8.0f, 1.0f / 125, 100, 0, 0.05f, true, false, false},  // 100 / 125 / 16
        {2.0f, 1.0f, 0, 0, 50.0f, false, true, false},          // ISO 0 counts as 100
        {4.0f, 0.01f, 100, 1, 0.75f, true, false, true},        // the flash triples it
        {2.0f, 0.04f, 100, 0, 2.0f, false, false, true},
        {2.0f, 0.06f, 100, 0, 3.0f, false, true, true},
    };
    for (const auto& t : cases) {
        shelf::ExposureFacts f;
        f.fNumber = t.f, f.exposureTime = t.t, f.iso = t.iso, f.flash = t.flash;
        EXPECT_NEAR(shelf::ExposureQuantity(f), t.q, 1e-4) << t.f << " " << t.t;
        EXPECT_EQ(shelf::ExposureClassMatches(1, f), t.day);
        EXPECT_EQ(shelf::ExposureClassMatches(2, f), t.night);
        EXPECT_EQ(shelf::ExposureClassMatches(3, f), t.other);
    }
}

TEST(PhotoSearchTime, InclusiveEndsAndSwappedDuring)
{
    shelf::SearchCriteria c;
    c.fromDate = {2004, 1, 13};
    c.toDate = {2004, 2, 1};
    const shelf::SearchDate from{2004, 1, 13}, inside{2004, 1, 31}, to{2004, 2, 1}, after{2004, 2, 2};
    // timeTest 1 passes only the from date itself, 2 passes it and any later date, and 4 passes
    // the inclusive range from fromDate to toDate.
    c.timeTest = 1;
    EXPECT_TRUE(shelf::TimeMatches(c, from));
    EXPECT_FALSE(shelf::TimeMatches(c, inside));
    c.timeTest = 2;
    EXPECT_TRUE(shelf::TimeMatches(c, from));
    EXPECT_TRUE(shelf::TimeMatches(c, after));
    c.timeTest = 4;
    for (const auto& d : {from, inside, to})
        EXPECT_TRUE(shelf::TimeMatches(c, d));
    EXPECT_FALSE(shelf::TimeMatches(c, after));
    // With the ends swapped the range is not reordered, and no date passes.
    std::swap(c.fromDate, c.toDate);
    for (const auto& d : {from, inside, to, after})
        EXPECT_FALSE(shelf::TimeMatches(c, d));
}

namespace {

using shelftest::Notice;

// Runs the walk to its end (or maxSteps) and keeps the notices.
std::vector<Notice> Walk(shelf::PhotoSearch& search, int maxSteps = 1000)
{
    // Step returns false once the walk has ended. Each notice keeps the two values passed to
    // notify, so the tests can check their order.
    std::vector<Notice> notices;
    const auto notify = [&](WPARAM w, LPARAM l) { notices.emplace_back(w, l); };
    for (int i = 0; i < maxSteps && search.Step(notify); ++i) {
    }
    return notices;
}

std::vector<std::string> Names(const shelf::PhotoSearch& search)
{
    // Names are sorted so that a test does not depend on the order in which hits were found.
    std::vector<std::string> names;
    for (int i = 0; i < search.GetResultCount(); ++i) {
        std::string name;
        search.GetResult(i, nullptr, &name, nullptr);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PhotoSearchWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace exiftest;
        // The root holds two JPEGs with EXIF, a JPEG and a PNG made by SavePhoto, a text file, and
        // a sub folder with one more JPEG.
        const std::string& d = m_root.Path();
        // canon_a.jpg carries the model string and three more values. An aperture of 2.8, the
        // 28/10 given here, finds only this photo.
        JpegWithExif(d + "canon_a.jpg", {Text(0x0110, "Canon EOS 40D"), Rational(0x829D, 28, 10),
                                         Rational(0x829A, 1, 60), Short(0x8827, 400)});
        JpegWithExif(d + "nikon_b.jpg", {Text(0x0110, "NIKON D70"), Rational(0x829D, 80, 10)});
        SavePhoto(d + "plain.jpg");
        SavePhoto(d + "drawing.png");
        // This file is not a picture, so no walk lists it.
        shelftest::WriteBytes(d + "notes.txt", "not a picture");
        shelftest::MakeFolder(d + "sub");
        SavePhoto(d + "sub/canon_sub.jpg");
    }
    // A property file for the root, as the folder cache writes it, with
    // one entry that names the model differently from the file; read from
    // the file of that inode number (0: not known).
    void WriteEntries(std::uint64_t fileId = 0)
    {
        shelf::PhotoEntries entries;
        auto e = std::make_unique<shelf::PhotoEntry>();
        std::strcpy(e->m_info.szFileName, "plain.jpg");
        std::strcpy(e->m_info.szModel, "Canon PowerShot");
        e->m_info.fFNumber = 4.0f;
        e->m_info.wISO = 100;
        // 64 x 48 and the 100 x 75 thumbnail both have the 4:3 ratio that the aspect case looks
        // for.
        e->m_info.nWidth = 64;
        e->m_info.nHeight = 48;
        e->m_info.nFileSize = 5000;
        // This is 13 January 2004 at 10:00; the third SYSTEMTIME field is the weekday, left at 0.
        e->m_info.stDateTaken = {2004, 1, 0, 13, 10, 0, 0, 0};
        e->m_thumb.Create(100, 75);
        e->m_info.nThumbState = shelf::kThumbDone;
        e->m_info.nFileId = fileId;
        entries.push_back(std::move(e));
        ASSERT_TRUE(shelf::SavePropertyRecords(m_root.Path() + shelf::kPropertyFileName, entries));
    }
    std::vector<std::string> Run(std::function<void(shelf::SearchCriteria&)> set)
    {
        shelf::SearchCriteria c;
        set(c);
        // Each run starts a new search over the root alone, so the hits of the previous run do not
        // carry over.
        m_search.Start(std::move(c), {m_root.Path()});
        m_notices = Walk(m_search);
        return Names(m_search);
    }

    shelftest::ScratchFolder m_root;
    shelf::PhotoSearch m_search;
    std::vector<Notice> m_notices;
};

using Names_ = std::vector<std::string>;

} // namespace

TEST_F(PhotoSearchWalk, WithoutPropertyFileEveryPictureIsReadItself)
{
    // notes.txt is left out, and every walk ends with the notice (2, 0).
    EXPECT_EQ(Run([](auto&) {}), (Names_{"canon_a.jpg", "canon_sub.jpg", "drawing.png", "nikon_b.jpg", "plain.jpg"}));
    EXPECT_EQ(m_notices.back(), Notice(2, 0));
    // Name keywords match regardless of case.
    EXPECT_EQ(Run([](auto& c) { c.nameKeywords = {"CANON"}; }), (Names_{"canon_a.jpg", "canon_sub.jpg"}));
    // Without the skip rule, the pictures that have no EXIF pass the model test too; noExifRule 1
    // leaves only the photo whose own model matches.
    EXPECT_EQ(Run([](auto& c) { c.modelKeywords = {"canon"}; }), (Names_{"canon_a.jpg", "canon_sub.jpg", "drawing.png", "plain.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.modelKeywords = {"canon"}, c.noExifRule = 1; }), (Names_{"canon_a.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.apertureTest = 3, c.fNumber = 2.8f, c.noExifRule = 1; }), (Names_{"canon_a.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.fileFormat = 5; }), (Names_{"drawing.png"}));
    // visitedTest 8 finds nothing here, because no property file has been written yet.
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), Names_{});
    // A from date later than the to date matches nothing.
    EXPECT_EQ(Run([](auto& c) {
                  c.timeTest = 4;
                  c.fromDate = {2200, 1, 1};
                  c.toDate = {1901, 1, 1};
              }),
              Names_{});
}

TEST_F(PhotoSearchWalk, EntriesOfThePropertyFileAreUsed)
{
    WriteEntries();
    // Now plain.jpg has an entry, and it is the only hit.
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), (Names_{"plain.jpg"}));
    // The entry's model and date, not the file's (which has none).
    EXPECT_EQ(Run([](auto& c) { c.modelKeywords = {"powershot"}, c.noExifRule = 1; }), (Names_{"plain.jpg"}));
    EXPECT_EQ(Run([](auto& c) {
                  c.timeTest = 4, c.fromDate = {2004, 1, 13}, c.toDate = {2004, 1, 13}, c.visitedTest = 8;
              }),
              (Names_{"plain.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.widthTest = 4, c.widthFrom = 60, c.widthTo = 70, c.visitedTest = 8; }),
              (Names_{"plain.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.aspect = 4.0f / 3, c.visitedTest = 8; }), (Names_{"plain.jpg"}));
    EXPECT_EQ(Run([](auto& c) { c.aspect = -1, c.visitedTest = 8; }), Names_{});
    // The entry's file size of 5000 passes a size range of 4 to 4.
    EXPECT_EQ(Run([](auto& c) { c.sizeTest = 4, c.sizeFrom = 4, c.sizeTo = 4, c.visitedTest = 8; }),
              (Names_{"plain.jpg"}));
    // The hit takes the entry's thumbnail.
    CQLImage thumb;
    // Index 0 is the only hit of the last run.
    ASSERT_TRUE(m_search.GetResult(0, nullptr, nullptr, &thumb));
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 75u);
}

TEST_F(PhotoSearchWalk, EntryNamesCompareExactly)
{
    shelf::PhotoEntries entries;
    auto e = std::make_unique<shelf::PhotoEntry>();
    std::strcpy(e->m_info.szFileName, "PLAIN.JPG");
    entries.push_back(std::move(e));
    ASSERT_TRUE(shelf::SavePropertyRecords(m_root.Path() + shelf::kPropertyFileName, entries));
    // The entry's name differs from plain.jpg only in case, yet it is not taken for that file, so
    // nothing counts as visited.
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), Names_{});
}

// The record of a photo renamed away, now held by another file, is none of
// that file's: the search reads the file itself.
TEST_F(PhotoSearchWalk, AnEntryReadFromAnotherFileIsNotUsed)
{
    const auto powershot = [](auto& c) { c.modelKeywords = {"powershot"}, c.noExifRule = 1; };
    // With plain.jpg's own inode number the entry is used. With nikon_b.jpg's number it is
    // ignored, and plain.jpg, read by itself, has no model.
    WriteEntries(shelf::FileIdOf((m_root.Path() + "plain.jpg").c_str()));
    EXPECT_EQ(Run(powershot), (Names_{"plain.jpg"}));
    WriteEntries(shelf::FileIdOf((m_root.Path() + "nikon_b.jpg").c_str()));
    EXPECT_EQ(Run(powershot), Names_{});
    // The ignored entry does not count as a visit either.
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), Names_{});
}

TEST_F(PhotoSearchWalk, StopCountIsPostedBeforeTheHitThatReachesIt)
{
    // With stopCount 2 the stop notice (2, 0) comes between hit 0 and hit 1, and hits are still
    // collected after it.
    Run([](auto& c) { c.stopCount = 2; });
    std::vector<Notice> order;
    for (const Notice& n : m_notices)
        if (n.first != 0)
            order.push_back(n);
    // Notices whose first value is 0 are left out of the order checked.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], Notice(1, 0));
    EXPECT_EQ(order[1], Notice(2, 0));
    EXPECT_EQ(order[2], Notice(1, 1));
    // The search goes on until it is stopped; the end is noticed again.
    EXPECT_EQ(m_notices.back(), Notice(2, 0));
    // All five pictures end up as hits despite the stop count.
    EXPECT_EQ(m_search.GetResultCount(), 5);
}

TEST_F(PhotoSearchWalk, StopInTheMiddleOfAFolder)
{
    shelf::SearchCriteria c;
    m_search.Start(std::move(c), {m_root.Path()});
    std::vector<Notice> notices;
    const auto notify = [&](WPARAM w, LPARAM l) { notices.emplace_back(w, l); };
    ASSERT_TRUE(m_search.Step(notify)); // lists the root
    ASSERT_TRUE(m_search.Step(notify)); // one file
    // Files that are listed but not yet tested are waiting in the queue.
    EXPECT_GT(m_search.QueuedFiles(), 0u);
    // Stop empties the queue and ends the run, so Step then returns false.
    m_search.Stop();
    EXPECT_FALSE(m_search.IsRunning());
    EXPECT_FALSE(m_search.Step(notify));
    EXPECT_EQ(m_search.QueuedFiles(), 0u);
    // At most the one file already tested can have become a hit.
    EXPECT_LE(m_search.GetResultCount(), 1);
    // A new search starts from scratch.
    m_search.Start(shelf::SearchCriteria{}, {m_root.Path()});
    Walk(m_search);
    EXPECT_EQ(m_search.GetResultCount(), 5);
}

TEST_F(PhotoSearchWalk, EntryThumbnailIsUnpackedForToneAndHit)
{
    shelf::PhotoEntries entries;
    auto e = std::make_unique<shelf::PhotoEntry>();
    std::strcpy(e->m_info.szFileName, "plain.jpg");
    // The entry's thumbnail is 10 x 10 and all black.
    e->m_thumb = Thumb(kBlack, 100, kBlack);
    entries.push_back(std::move(e));
    ASSERT_TRUE(shelf::SavePropertyRecords(m_root.Path() + shelf::kPropertyFileName, entries));
    // The stored picture decides the tone, not the file's.
    EXPECT_EQ(Run([](auto& c) { c.tone = 2, c.visitedTest = 8; }), Names_{});
    EXPECT_EQ(Run([](auto& c) { c.tone = 1, c.visitedTest = 8; }), (Names_{"plain.jpg"}));
    // Without a tone test the hit keeps its record packed until it is read.
    for (int tone : {1, 0}) {
        // Whether or not a tone test unpacked the record during the walk, GetResult hands back the
        // same 10 x 10 black picture with opaque alpha.
        Run([tone](auto& c) { c.tone = BYTE(tone), c.visitedTest = 8; });
        CQLImage thumb;
        ASSERT_TRUE(m_search.GetResult(0, nullptr, nullptr, &thumb));
        UINT w = 0, h = 0;
        thumb.GetSize(&w, &h);
        ASSERT_EQ(w, 10u) << tone;
        EXPECT_EQ(thumb.GetBuffer(5, 5)[1], 0) << tone;
        EXPECT_EQ(thumb.GetBuffer(5, 5)[3], 255) << tone;
    }
}

TEST_F(PhotoSearchWalk, ReadingStopsAtADamagedRecord)
{
    shelf::PhotoEntries entries;
    for (const char* name : {"plain.jpg", "canon_a.jpg", "nikon_b.jpg"}) {
        auto e = std::make_unique<shelf::PhotoEntry>();
        std::strcpy(e->m_info.szFileName, name);
        entries.push_back(std::move(e));
    }
    const std::string path = m_root.Path() + shelf::kPropertyFileName;
    std::string bytes = entries[0]->EncodeRecord();
    std::string second = entries[1]->EncodeRecord();
    second[2 + 648] = 0; // its marker
    bytes += second + entries[2]->EncodeRecord();
    shelftest::WriteBytes(path, bytes);
    // The damaged second record ends the reading. The intact record after it is not used either,
    // so only plain.jpg counts as visited.
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), (Names_{"plain.jpg"}));
    // A record cut short ends the file too.
    bytes = entries[0]->EncodeRecord() + entries[1]->EncodeRecord();
    // Cutting three bytes from the end leaves the second record short, and only the first record
    // is read.
    shelftest::WriteBytes(path, bytes.substr(0, bytes.size() - 3));
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), (Names_{"plain.jpg"}));
}

TEST_F(PhotoSearchWalk, ListingTypesNamesAndTheTestReadsContent)
{
    // photo.dat is a real JPEG under a name the listing does not take, and fake.jpg has a
    // picture's name but text inside. Neither becomes a hit, although both names contain the
    // keyword.
    std::filesystem::copy_file(m_root.Path() + "plain.jpg", m_root.Path() + "photo.dat");
    shelftest::WriteBytes(m_root.Path() + "fake.jpg", "not a picture");
    EXPECT_EQ(Run([](auto& c) { c.nameKeywords = {"a"}; }),
              (Names_{"canon_a.jpg", "canon_sub.jpg", "drawing.png", "plain.jpg"}));
}

TEST_F(PhotoSearchWalk, LargeFolderIsReadOverSeveralSteps)
{
    WriteEntries();
    const Names_ whole = Run([](auto& c) { c.visitedTest = 0; });
    // FolderSteps is compared later as a difference from this value, so its count carries on
    // across runs.
    const std::uint64_t wholeSteps = m_search.FolderSteps();
    // With no time for a step, one record or one name a step.
    m_search.SetFolderStepBudget(std::chrono::microseconds(0));
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 0; }), whole);
    // The root's record and its seven names, the sub-folder's one name.
    EXPECT_GE(m_search.FolderSteps() - wholeSteps, 1u + 7u + 1u);
    EXPECT_EQ(Run([](auto& c) { c.visitedTest = 8; }), (Names_{"plain.jpg"}));

    // A stop between two steps of one folder ends the walk there.
    m_search.Start(shelf::SearchCriteria{}, {m_root.Path()});
    std::vector<Notice> notices;
    const auto notify = [&](WPARAM w, LPARAM l) { notices.emplace_back(w, l); };
    ASSERT_TRUE(m_search.Step(notify));
    ASSERT_TRUE(m_search.Step(notify));
    m_search.Stop();
    EXPECT_FALSE(m_search.Step(notify));
    EXPECT_EQ(m_search.QueuedFiles(), 0u);
    EXPECT_EQ(m_search.GetResultCount(), 0);
}

// More files than other cores test ahead of the walk: the hits keep the
// walk's order (last listed first), and a stop drops what was tested ahead.
TEST_F(PhotoSearchWalk, FilesTestedAheadKeepTheWalksOrder)
{
    const std::string many = m_root.Path() + "many/";
    shelftest::MakeFolder(many);
    std::vector<std::string> canons, nikons;
    // Of the 64 copies, the 22 whose index divides by 3 are nikon_b.jpg and the other 42 are
    // canon_a.jpg. Each name goes to the front of its list, so the expected order runs from the
    // last name listed back to the first.
    for (int i = 0; i < 64; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.jpg", i);
        const bool canon = i % 3 != 0;
        std::filesystem::copy_file(m_root.Path() + (canon ? "canon_a.jpg" : "nikon_b.jpg"), many + name);
        (canon ? canons : nikons).insert((canon ? canons : nikons).begin(), name);
    }
    const auto hits = [this] {
        // Unlike Names, this keeps the hits in the order they were found.
        std::vector<std::string> names;
        for (int i = 0; i < m_search.GetResultCount(); ++i) {
            std::string name;
            m_search.GetResult(i, nullptr, &name, nullptr);
            names.push_back(name);
        }
        return names;
    };
    const auto search = [&](const char* model) {
        shelf::SearchCriteria c;
        c.modelKeywords = {model};
        // The stop count is far above 64, so it is never reached here.
        c.stopCount = 512;
        m_search.Start(std::move(c), {many});
    };
    search("canon");
    Walk(m_search);
    EXPECT_EQ(hits(), canons);

    // Stopped a few files in, then searched again for the others.
    search("canon");
    const auto ignore = [](WPARAM, LPARAM) {};
    // After four steps some canon copies may already have been tested ahead; the nikon search that
    // follows must hold none of them.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_search.Step(ignore));
    m_search.Stop();
    EXPECT_FALSE(m_search.Step(ignore));
    EXPECT_EQ(m_search.QueuedFiles(), 0u);
    search("nikon");
    Walk(m_search);
    EXPECT_EQ(hits(), nikons);
}

TEST_F(PhotoSearchWalk, LinkedFoldersAreNotWalked)
{
    shelftest::ScratchFolder other;
    exiftest::SavePhoto(other.Path() + "elsewhere.jpg");
    std::filesystem::create_directory_symlink(other.Path(), m_root.Path() + "link");
    // elsewhere.jpg can be reached only through the link, and the search does not find it.
    EXPECT_EQ(Run([](auto& c) { c.nameKeywords = {"elsewhere"}; }), Names_{});
}

TEST(PhotoSearchSheet, ThumbnailsInCellsAndADamagedFile)
{
    shelftest::ScratchFolder folder;
    shelf::PhotoEntries entries;
    const auto add = [&](const char* name, int w, int h, BYTE grey) {
        auto e = std::make_unique<shelf::PhotoEntry>();
        std::strcpy(e->m_info.szFileName, name);
        if (w) {
            e->m_thumb.Create(w, h);
            std::memset(e->m_thumb.GetBuffer(0, 0), grey, std::size_t(w) * h * 4);
        }
        entries.push_back(std::move(e));
    };
    // none.jpg has no thumbnail and small.jpg has neither side 100, so only a.jpg and b.jpg get
    // cells, in that order.
    add("a.jpg", 100, 50, 10);
    add("none.jpg", 0, 0, 0);
    add("small.jpg", 60, 40, 20); // neither side 100: no cell
    add("b.jpg", 80, 100, 30);
    const std::string path = folder.Path() + shelf::kPropertyFileName;
    ASSERT_TRUE(shelf::SavePropertyRecords(path, entries));
    // A cut last record, as a damaged file ends.
    std::string bytes = shelftest::ReadBytes(path);
    const std::string record = entries[0]->EncodeRecord();
    // The appended record, cut short by 5 bytes, is skipped and the sheet still builds.
    bytes += record.substr(0, record.size() - 5);
    shelftest::WriteBytes(path, bytes);

    CQLImage sheet;
    ASSERT_TRUE(shelf::BuildFolderSheet(folder.Path(), sheet));
    UINT w = 0, h = 0;
    sheet.GetSize(&w, &h);
    // The sheet is 880 square with a background of 240. Each thumbnail is centred in a cell 110
    // wide that starts at 5, and the next cell starts at 115.
    EXPECT_EQ(w, 880u);
    EXPECT_EQ(h, 880u);
    EXPECT_EQ(sheet.GetBuffer(0, 0)[0], 240);
    // The property file keeps thumbnails lossy: near the grey written.
    EXPECT_NEAR(sheet.GetBuffer(10, 35)[0], 10, 4); // a.jpg: (5 + 5, 5 + 30)
    EXPECT_EQ(sheet.GetBuffer(10, 34)[0], 240);
    EXPECT_NEAR(sheet.GetBuffer(130, 10)[0], 30, 8); // b.jpg in the second cell: (115 + 15, 5 + 5)
    EXPECT_EQ(sheet.GetBuffer(129, 10)[0], 240);
    EXPECT_EQ(sheet.GetBuffer(260, 60)[0], 240); // the third cell stays empty

    shelftest::ScratchFolder empty;
    // A folder without a property file gives no sheet.
    EXPECT_FALSE(shelf::BuildFolderSheet(empty.Path(), sheet));
}
