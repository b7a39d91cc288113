#include "album/tools/DateAlbum.h"

#include "album/shell/PhotoEntry.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

using shelftest::ScratchFolder;
using shelftest::WriteBytes;
namespace fs = std::filesystem;

namespace {
ExifFields withDate(const char* text)
{
    ExifFields fields{};
    std::strcpy(fields.dateTime, text);
    return fields;
}

int linksIn(const fs::path& folder)
{
    int count = 0;
    if (fs::is_directory(folder))
        for (const auto& item : fs::directory_iterator(folder))
            count += item.path().extension() == CQLLinkFile::kExtension;
    return count;
}
} // namespace

TEST(DateAlbum, PhotosAreFiledByMonth)
{
    ScratchFolder program;
    const std::string photo = program.Path() + "photo.jpg";
    WriteBytes(photo, "x");
    const std::string time = program.Path() + "FolderSet/Virtual/Time/";
    const struct {
        const char* date;
        const char* month;
    } cases[] = {
        {"2005:07:14 10:20:30", "Y2005-M07"},
        {"1900:01:01 00:00:00", "Y1900-M01"},
        {"0000:00:00 00:00:00", "Y0-M00"}, // rejected by the EXIF date parser
        {"2005:13:01 00:00:00", "Y0-M00"},
        {"", "Y0-M00"}, // no date: none, or only the GPS receiver's
    };
    for (const auto& c : cases) {
        fs::remove_all(program.Path() + "FolderSet");
        fs::create_directory(program.Path() + "FolderSet");
        const ExifFields fields = withDate(c.date);
        shelf::AddToVirtualDateAlbum(program.Path(), photo.c_str(), &fields);
        EXPECT_TRUE(fs::is_directory(program.Path() + "FolderSet/Virtual")) << c.date;
        ASSERT_EQ(linksIn(time + c.month), 1) << c.date;
        CQLLinkFile link;
        ASSERT_NE(link.Read(fs::directory_iterator(time + c.month)->path().c_str()), 0);
        EXPECT_STREQ(link.GetOrgFile(), photo.c_str());
    }
    // Without the FolderSet folder nothing is made.
    fs::remove_all(program.Path() + "FolderSet");
    const ExifFields dated = withDate("2005:07:14 10:20:30");
    shelf::AddToVirtualDateAlbum(program.Path(), photo.c_str(), &dated);
    EXPECT_FALSE(fs::exists(program.Path() + "FolderSet"));
    fs::create_directory(program.Path() + "FolderSet");
    // Filed twice, also by other spellings of its path: the one link to the
    // photo is kept.
    const ExifFields fields = withDate("2005:07:14 10:20:30");
    const std::string folder = program.Path().substr(0, program.Path().size() - 1);
    for (const std::string& spelling : {photo, photo, folder + "//photo.jpg", folder + "/./photo.jpg"})
        shelf::AddToVirtualDateAlbum(program.Path(), spelling.c_str(), &fields);
    EXPECT_EQ(linksIn(time + "Y2005-M07"), 1);
}

// Following the disk: a link whose photo is gone from its folder goes, and
// its month with it; a link whose whole folder is gone (a card taken out)
// stays.
TEST(DateAlbum, FollowingTheDiskKeepsTheLinksOfAFolderThatIsAway)
{
    ScratchFolder program;
    const std::string time = program.Path() + "FolderSet/Virtual/Time/";
    const std::string here = program.Path() + "here/", card = program.Path() + "card/";
    fs::create_directories(here);
    fs::create_directories(card);
    const ExifFields may = withDate("2005:05:14 10:20:30"), june = withDate("2005:06:14 10:20:30");
    fs::create_directory(program.Path() + "FolderSet");
    WriteBytes(here + "gone.jpg", "x");
    WriteBytes(card + "away.jpg", "x");
    shelf::AddToVirtualDateAlbum(program.Path(), (here + "gone.jpg").c_str(), &may);
    shelf::AddToVirtualDateAlbum(program.Path(), (card + "away.jpg").c_str(), &june);
    fs::remove(here + "gone.jpg");
    fs::remove_all(card);
    shelf::FollowDiskInDateAlbums(program.Path(), {});
    EXPECT_FALSE(fs::exists(time + "Y2005-M05")) << "the month of the gone photo";
    EXPECT_EQ(linksIn(time + "Y2005-M06"), 1) << "the link into the card";
}

// Two photos of one name in two folders, a/p.jpg and b/p.jpg, and a
// program folder whose date albums file them.
class DateAlbumTwoNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(a);
        fs::create_directories(b);
        fs::create_directory(program.Path() + "FolderSet");
        WriteBytes(a + "p.jpg", "x");
        WriteBytes(b + "p.jpg", "x");
    }
    void File(const std::string& photo, const ExifFields& fields)
    {
        shelf::AddToVirtualDateAlbum(program.Path(), photo.c_str(), &fields);
    }
    // The photo a link names; "" when it cannot be read.
    static std::string Target(const std::string& link)
    {
        CQLLinkFile read;
        return read.Read(link.c_str()) ? std::string(read.GetOrgFile()) : std::string();
    }

    ScratchFolder program;
    const std::string time = program.Path() + "FolderSet/Virtual/Time/";
    const std::string a = program.Path() + "a/", b = program.Path() + "b/";
    const ExifFields may = withDate("2008:05:30 15:56:01"), july = withDate("2019:07:04 10:20:30");
};

// A photo filed again after its file changed keeps one link, under the month
// of its date now: its links elsewhere go, an old month left empty with them
// (its property file too), and the links of another photo of its name stay.
TEST_F(DateAlbumTwoNames, RefilingKeepsOneLinkUnderTheNewMonth)
{
    const ExifFields none = withDate("0000:00:00 00:00:00");
    File(b + "p.jpg", may);
    File(a + "p.jpg", may);
    File(a + "p.jpg", july); // left by an earlier run
    WriteBytes(time + "Y2019-M07/" + shelf::kPropertyFileName, "");

    shelf::RefileInDateAlbums(program.Path(), (a + "p.jpg").c_str(), &none);
    EXPECT_FALSE(fs::exists(time + "Y2019-M07")) << "the month it alone kept";
    ASSERT_EQ(linksIn(time + "Y2008-M05"), 1);
    EXPECT_EQ(Target(time + "Y2008-M05/p.jpg.qlk"), b + "p.jpg");
    ASSERT_EQ(linksIn(time + "Y0-M00"), 1);
    EXPECT_EQ(Target(time + "Y0-M00/p.jpg.qlk"), a + "p.jpg");

    shelf::RefileInDateAlbums(program.Path(), (a + "p.jpg").c_str(), &may);
    EXPECT_FALSE(fs::exists(time + "Y0-M00"));
    ASSERT_EQ(linksIn(time + "Y2008-M05"), 2);
    EXPECT_EQ(Target(time + "Y2008-M05/p.jpg (2).qlk"), a + "p.jpg");
}

// A photo renamed by the album: its link in its month names it by its new
// path; a link left to the new path goes, and the month it alone kept; the
// links of another photo of its old name stay.
TEST_F(DateAlbumTwoNames, RenamingMovesThePhotosLinksToItsNewName)
{
    File(a + "p.jpg", may);
    File(b + "p.jpg", may);
    File(a + "q.jpg", july); // a photo moved away unseen
    fs::rename(a + "p.jpg", a + "q.jpg");
    shelf::RenameInDateAlbums(program.Path(), a + "p.jpg", a + "q.jpg");
    EXPECT_FALSE(fs::exists(time + "Y2019-M07")) << "the month of the stale link";
    ASSERT_EQ(linksIn(time + "Y2008-M05"), 2);
    EXPECT_EQ(Target(time + "Y2008-M05/q.jpg.qlk"), a + "q.jpg");
    EXPECT_EQ(Target(time + "Y2008-M05/p.jpg (2).qlk"), b + "p.jpg");
}

namespace {
int s_filings = 0;
void countFiling(shelf::FollowStep step) { s_filings += step == shelf::FollowStep::File; }
} // namespace

// A photo another program wrote since it was filed, its date changed (and
// filed under it too by a run a kill cut short): the next follow files it
// under the date it carries, once; the follow after finds it filed since and
// reads nothing.
TEST(DateAlbum, FollowingTheDiskRefilesAPhotoWrittenSinceItWasFiled)
{
    ScratchFolder program;
    const std::string time = program.Path() + "FolderSet/Virtual/Time/", photo = program.Path() + "p.jpg";
    fs::create_directory(program.Path() + "FolderSet");
    const ExifFields may = withDate("2008:05:30 15:56:01"), july = withDate("2019:07:04 10:20:30");
    exiftest::JpegWithExif(photo, {exiftest::Text(306, july.dateTime)});
    for (const ExifFields* fields : {&may, &july})
        shelf::AddToVirtualDateAlbum(program.Path(), photo.c_str(), fields);
    // Filed a second before it was written, as the file system's clock may
    // tick coarsely.
    for (const char* link : {"Y2008-M05/p.jpg.qlk", "Y2019-M07/p.jpg.qlk"})
        fs::last_write_time(time + link, fs::last_write_time(photo) - std::chrono::seconds(1));
    shelf::g_followStep = countFiling;
    for (const int filings : {1, 0}) {
        s_filings = 0;
        shelf::FollowDiskInDateAlbums(program.Path(), {});
        EXPECT_EQ(s_filings, filings);
        EXPECT_FALSE(fs::exists(time + "Y2008-M05"));
        EXPECT_EQ(linksIn(time + "Y2019-M07"), 1);
    }
    shelf::g_followStep = nullptr;
}
