/*
 * Tests tag editing over a selection of photos. CommonTags fills a CTagSet with the tags that
 * every JPEG in a list shares. AddWorkingTag checks a tag before adding it and returns 0 on
 * success. ApplyTags writes a working set into each photo, measured against the opening set, and
 * returns a report that lists the skipped and failed paths. The usual order is CommonTags for both
 * the opening and the working set, then edits to the working set, then ApplyTags. Test photos are
 * built in temporary folders through the exiftest helpers and read back with tagtest::TagsOf.
 */
#include "album/tools/TagEditing.h"

#include "album/tools/tests/TagTestSupport.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/tests/ExifTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty tags string leaves the tag item out entirely, so the JPEG counts as untagged rather
// than as holding an empty tag text.
std::string Tagged(const exiftest::TempFolder& folder, const char* name, const std::string& tags)
{
    const std::string path = folder.File(name);
    if (tags.empty())
        return exiftest::JpegWithExif(path, {exiftest::Text(272, "Cam")});
    return exiftest::JpegWithExif(path, {exiftest::Text(272, "Cam"), exiftest::Text(53089, tags)});
}

std::string TagText(const shelf::CTagSet& set)
{
    // At 300 bytes the buffer is longer than the 255 characters the joined tags may reach.
    char text[300];
    return set.GetText(text, sizeof text);
}

} // namespace

TEST(TagEditing, CommonTagsOfASelection)
{
    exiftest::TempFolder folder;
    const std::string ab = Tagged(folder, "ab.jpg", "a b"), bc = Tagged(folder, "bc.jpg", "b c");
    const std::string none = Tagged(folder, "none.jpg", "");
    const std::string png = exiftest::SavePhoto(folder.File("p.png"));
    // Each case pairs a selection with its expected shared tags. The PNG is ignored: {png, ab}
    // still gives "a b", and {png} alone gives nothing. An untagged JPEG empties the result
    // whichever side it is on.
    const struct {
        std::vector<std::string> paths;
        const char* common;
    } cases[] = {
        {{ab, bc}, "b"}, {{ab, png, bc}, "b"}, {{png, ab}, "a b"}, {{ab, none}, ""}, {{none, ab}, ""}, {{png}, ""},
    };
    for (const auto& c : cases) {
        shelf::CTagSet common;
        shelf::CommonTags(c.paths, common);
        EXPECT_EQ(TagText(common), c.common) << c.paths.size();
    }
}

TEST(TagEditing, AddingRules)
{
    shelf::CTagSet working;
    EXPECT_EQ(shelf::AddWorkingTag(working, "a"), 0);
    EXPECT_EQ(shelf::AddWorkingTag(working, "A"), 0);
    EXPECT_EQ(working.GetCount(), 1) << "equal without regard to case";
    // These are all refused with 78: empty, a blank, a carriage return, a line feed, and a
    // 32-character tag. The limit is 31 characters, which is accepted further down.
    for (const char* bad : {"", "a b", "a\r", "a\n", "12345678901234567890123456789012"})
        EXPECT_EQ(shelf::AddWorkingTag(working, bad), 78) << bad;
    // This adds eight tags of 30 characters each ('x' times 29 plus one letter) next to "a". Each
    // costs 31 with its separating blank, so the text is 1 + 8 * 31 = 249.
    for (char c = 'b'; working.GetCount() < 9; ++c)
        ASSERT_EQ(shelf::AddWorkingTag(working, (std::string(29, 'x') + c).c_str()), 0);
    ASSERT_EQ(working.GetTextLength(), 1 + 8 * 31);
    // The joined tags stay within the photo's 255 characters, blanks counted.
    EXPECT_EQ(shelf::AddWorkingTag(working, "yyyyyy"), 79);
    // This tag also holds blanks, which on its own gives 78, so getting 79 shows the length check
    // comes first.
    EXPECT_EQ(shelf::AddWorkingTag(working, "a b c d e f"), 79) << "the length is looked at first";
    // A tag already in the set, compared without regard to case, is accepted even when the text is
    // full.
    EXPECT_EQ(shelf::AddWorkingTag(working, "A"), 0) << "a tag already there";
    // Adding "yyyyy" brings 249 + 6 to exactly 255, the largest allowed length.
    EXPECT_EQ(shelf::AddWorkingTag(working, "yyyyy"), 0);
    EXPECT_EQ(working.GetTextLength(), 255);
    EXPECT_EQ(shelf::AddWorkingTag(working, "q"), 79);
}

TEST(TagEditing, ApplyAddsAndRemoves)
{
    exiftest::TempFolder folder;
    const std::string ab = Tagged(folder, "ab.jpg", "a b"), bc = Tagged(folder, "bc.jpg", "b c");
    const std::string png = exiftest::SavePhoto(folder.File("p.png"));
    const auto pngBytes = exiftest::FileBytes(png);
    // Opening and working both start as the shared tags {b}. Only working then gets "d", so "d" is
    // added and the photos' own a and c stay.
    shelf::CTagSet opening;
    shelf::CommonTags({ab, bc}, opening);
    shelf::CTagSet working;
    shelf::CommonTags({ab, bc}, working);
    ASSERT_EQ(shelf::AddWorkingTag(working, "d"), 0);
    std::vector<int> progress;
    const shelf::TagWriteReport report =
        shelf::ApplyTags({ab, png, bc}, working, opening, [&](int p) { progress.push_back(p); });
    EXPECT_TRUE(report.skipped.empty() && report.failed.empty());
    EXPECT_EQ(tagtest::TagsOf(ab), "a b d");
    EXPECT_EQ(tagtest::TagsOf(bc), "b c d");
    EXPECT_EQ(exiftest::FileBytes(png), pngBytes) << "a non-JPEG stays untouched";
    // Each of the three paths gets a progress call, the PNG included, with 0, 33 and 66.
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));

    // Deleting b from the common tags takes it out of both.
    shelf::CommonTags({ab, bc}, opening);
    working.RemoveAll();
    shelf::CommonTags({ab, bc}, working);
    working.Remove("b");
    shelf::ApplyTags({ab, bc}, working, opening, {});
    EXPECT_EQ(tagtest::TagsOf(ab), "a d");
    EXPECT_EQ(tagtest::TagsOf(bc), "c d");
}

TEST(TagEditing, UntaggedAndExiflessPhotosGetTheNewTag)
{
    exiftest::TempFolder folder;
    const std::string ab = Tagged(folder, "ab.jpg", "a b"), none = Tagged(folder, "none.jpg", "");
    const std::string bare = exiftest::SavePhoto(folder.File("bare.jpg"));
    shelf::CTagSet opening, working;
    shelf::CommonTags({ab, none, bare}, opening);
    // The untagged and bare photos share no tags, so opening is empty and nothing is removed.
    EXPECT_EQ(opening.GetCount(), 0);
    ASSERT_EQ(shelf::AddWorkingTag(working, "new"), 0);
    const shelf::TagWriteReport report = shelf::ApplyTags({ab, none, bare}, working, opening, {});
    EXPECT_TRUE(report.skipped.empty() && report.failed.empty());
    EXPECT_EQ(tagtest::TagsOf(ab), "a b new");
    EXPECT_EQ(tagtest::TagsOf(none), "new");
    EXPECT_EQ(tagtest::TagsOf(bare), "new");
}

TEST(TagEditing, PhotosThatCannotTakeTheTagsStayUnchanged)
{
    exiftest::TempFolder folder;
    // The 40-character tag is already longer than 31, so this photo is skipped.
    const std::string longWord = Tagged(folder, "long.jpg", "a " + std::string(40, 'w') + " z");
    // Eight 30-character tags plus seven blanks make 247. Adding the 31-character tag and a blank
    // would reach 279, over 255, so this photo is skipped too.
    const std::string full = Tagged(folder, "full.jpg", std::string(30, 'q') + " " + std::string(30, 'r') + " " +
                                                            std::string(30, 's') + " " + std::string(30, 't') + " " +
                                                            std::string(30, 'u') + " " + std::string(30, 'v') + " " +
                                                            std::string(30, 'w') + " " + std::string(30, 'x'));
    const std::string readOnly = Tagged(folder, "ro.jpg", "a");
    ::chmod(folder.Path().c_str(), 0755);
    ::chmod(readOnly.c_str(), 0444);
    // The bytes are taken before writing so that the skipped files can be shown to be untouched.
    const auto longBytes = exiftest::FileBytes(longWord), fullBytes = exiftest::FileBytes(full);
    shelf::CTagSet opening, working;
    ASSERT_EQ(shelf::AddWorkingTag(working, std::string(31, 'n').c_str()), 0);
    const shelf::TagWriteReport report = shelf::ApplyTags({longWord, full, readOnly}, working, opening, {});
    EXPECT_EQ(report.skipped, (std::vector<std::string>{longWord, full}));
    EXPECT_EQ(exiftest::FileBytes(longWord), longBytes);
    EXPECT_EQ(exiftest::FileBytes(full), fullBytes);
    // Root ignores the file's read-only mode, so the failure is checked only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(report.failed, (std::vector<std::string>{readOnly}));
    }
}

// A photo whose new file cannot take its place when the writer's photos are
// synced and renamed is reported as failed, and keeps what it had.
TEST(TagEditing, APhotoThatCannotBeReplacedAtTheEndIsReportedAndKeptWhole)
{
    exiftest::TempFolder folder;
    ::mkdir(folder.File("sub").c_str(), 0755);
    const std::string photo = Tagged(folder, "sub/a.jpg", "a");
    const auto bytes = exiftest::FileBytes(photo);
    shelf::CTagSet opening, working;
    working.Add("new");
    // Its folder is moved away once the photo's new file is written.
    const shelf::TagWriteReport report = shelf::ApplyTags({photo}, working, opening, [&](int) {
        std::rename(folder.File("sub").c_str(), folder.File("moved").c_str());
    });
    EXPECT_EQ(report.failed, std::vector<std::string>{photo});
    EXPECT_TRUE(exiftest::FileBytes(folder.File("moved/a.jpg")) == bytes);
}

TEST(TagEditing, DeletingThePhotosLastTagEmptiesItsText)
{
    exiftest::TempFolder folder;
    const std::string b = Tagged(folder, "b.jpg", "b");
    shelf::CTagSet opening, working;
    shelf::CommonTags({b}, opening);
    // With an empty working set and opening {b}, b is removed, and the photo's tag text ends up
    // empty.
    shelf::ApplyTags({b}, working, opening, {});
    EXPECT_EQ(tagtest::TagsOf(b), "");
}

// Tags written into the corpus's camera photos: every other item, maker
// notes included, and the compressed pixels stay as they were.
TEST(TagEditing, TagWriteKeepsEveryOtherItemOfCameraPhotos)
{
    const std::vector<std::string> photos = exiftest::CameraPhotos();
    if (photos.empty())
        GTEST_SKIP() << "no corpus";
    if (!exiftest::HasExiv2Program())
        GTEST_SKIP() << "the exiv2 program is not installed";
    exiftest::TempFolder folder;
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::string copy = folder.File("p" + std::to_string(i) + ".jpg");
        const std::vector<BYTE> bytes = exiftest::FileBytes(photos[i]);
        exiftest::WriteBytes(copy, bytes);
        copies.push_back(copy);
    }
    shelf::CTagSet working, opening;
    working.Add("holiday");
    // A null callback is passed here, where the other tests pass an empty function.
    const shelf::TagWriteReport report = shelf::ApplyTags(copies, working, opening, nullptr);
    EXPECT_TRUE(report.failed.empty()) << ::testing::PrintToString(report.failed);
    const std::vector<exiftest::MetadataDump> before = exiftest::DumpMetadata(photos);
    const std::vector<exiftest::MetadataDump> after = exiftest::DumpMetadata(copies);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i]);
        // An empty dump before the write means the original could not be read, so there is nothing
        // to compare.
        if (before[i].empty())
            continue; // metadata that no one can read
        // Only keys outside MayChangeOnEveryWrite count, and none of them may differ.
        EXPECT_EQ(exiftest::ChangedKeys(before[i], after[i], exiftest::MayChangeOnEveryWrite),
                  std::vector<std::string>{});
        EXPECT_TRUE(exiftest::JpegPixelSegments(copies[i]) == exiftest::JpegPixelSegments(photos[i]));
        // Copies reported as skipped were not written, so "holiday" is checked only in the others.
        if (std::find(report.skipped.begin(), report.skipped.end(), copies[i]) == report.skipped.end()) {
            EXPECT_NE(tagtest::TagsOf(copies[i]).find("holiday"), std::string::npos);
        }
    }
}
