/*
 * Tests the EXIF record helpers: parsing shutter texts into seconds, turning a record into
 * editable values and back, naming the export file, and saving and loading the fixed-size record
 * file. ValuesFromRecord picks fallbacks when the record's primary fields are empty.
 * ValuesIntoRecord writes each value into every record field that can hold it. LoadExifRecord
 * accepts a file only when its size is exactly the size SaveExifRecord writes.
 */
#include "album/tools/ExifRecordFile.h"

#include "editor/shell/tests/ExifTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

TEST(ExifRecordFile, ShutterTexts)
{
    // Fractions and decimals, even with spaces around them, give seconds; a zero denominator, a
    // negative value, trailing characters, an empty text and a plain 0 all give 0.
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"1/250", 0.004}, {"0.5", 0.5}, {" 2 ", 2}, {"0/250", 0}, {"1/0", 0}, {"abc", 0},
        {"", 0},          {"-1/250", 0}, {"1/250x", 0}, {"0", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseShutterText(c.text), c.seconds) << c.text;
}

TEST(ExifRecordFile, FillingTakesTheFallbacks)
{
    exiftest::TempFolder folder;
    const std::string photo = exiftest::SavePhoto(folder.File("a.jpg"));
    ExifFields f{};
    f.aperture = 4.0; // F-number 0: the second aperture
    f.shutterSpeed = 0.008;
    f.isoSpeed = static_cast<short>(40000); // read as unsigned 16 bits
    f.flash = 1;
    shelf::ExifEditValues v = shelf::ValuesFromRecord(f, photo.c_str(), "Ann");
    EXPECT_DOUBLE_EQ(v.aperture, 4.0);
    EXPECT_EQ(v.shutter, "0.008000");
    EXPECT_EQ(v.iso, 40000);
    EXPECT_EQ(v.copyright, "Copyright Ann, All right reserved.");
    EXPECT_EQ(v.time, FileTimeText(photo.c_str())) << "the file's creation time";
    // 19 characters, the length of a text such as 2020:01:02 03:04:05.
    EXPECT_EQ(v.time.size(), 19u);

    f.fNumber = 2.8;
    f.exposureTime = 0.004;
    std::strcpy(f.copyright, "Mine");
    std::strcpy(f.dateTime, "2020:01:02 03:04:05");
    // Once the record holds its own fields they are used, so the time of a file that does not
    // exist is never needed.
    v = shelf::ValuesFromRecord(f, "/no/such/file.jpg", "Ann");
    EXPECT_DOUBLE_EQ(v.aperture, 2.8);
    EXPECT_EQ(v.shutter, "0.004000");
    EXPECT_EQ(v.copyright, "Mine");
    EXPECT_EQ(v.time, "2020:01:02 03:04:05");
}

TEST(ExifRecordFile, ValuesGoIntoBothApertureAndExposureFields)
{
    shelf::ExifEditValues v;
    v.aperture = 5.6;
    v.flash = 0;
    v.iso = 32767;
    v.model = "Cam";
    ExifFields f{};
    // The shutter is passed on its own and lands in both exposureTime and shutterSpeed; the
    // aperture fills both aperture fields, and the record is marked as having EXIF.
    shelf::ValuesIntoRecord(v, 0.004, f);
    EXPECT_DOUBLE_EQ(f.fNumber, 5.6);
    EXPECT_DOUBLE_EQ(f.aperture, 5.6);
    EXPECT_DOUBLE_EQ(f.exposureTime, 0.004);
    EXPECT_DOUBLE_EQ(f.shutterSpeed, 0.004);
    EXPECT_EQ(f.isoSpeed, 32767);
    EXPECT_EQ(f.hasExif, 1u);
    EXPECT_STREQ(f.model, "Cam");
}

TEST(ExifRecordFile, ExportNameAndRoundTrip)
{
    // Only the last path part's extension is replaced, so the dot in the folder name stays; a name
    // without an extension gets one added.
    EXPECT_EQ(shelf::ExifExportName("/p/q.r/photo.jpg"), "/p/q.r/photo.exif");
    EXPECT_EQ(shelf::ExifExportName("/p/q.r/photo"), "/p/q.r/photo.exif");
    exiftest::TempFolder folder;
    ExifFields f{};
    f.hasExif = 1;
    std::strcpy(f.model, "Round");
    f.fNumber = 8;
    const std::string path = folder.File("x.EXIF");
    ASSERT_EQ(shelf::SaveExifRecord(path, f), shelf::ExifFileResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The saved file is exactly 1904 bytes, the size loading demands below.
    EXPECT_EQ(st.st_size, 1904);
    EXPECT_NE(::stat((path + ".part").c_str(), &st), 0) << "no temporary left";
    ExifFields back{};
    shelf::ExifFileResult result{};
    ASSERT_TRUE(shelf::ReadRecordFrom(path, back, &result));
    EXPECT_STREQ(back.model, "Round");
    EXPECT_DOUBLE_EQ(back.fNumber, 8);
    // A folder that does not exist makes saving fail with CannotOpen.
    EXPECT_EQ(shelf::SaveExifRecord(folder.File("none/x.exif"), f), shelf::ExifFileResult::CannotOpen);
}

TEST(ExifRecordFile, OnlyTheExactSizeIsRead)
{
    exiftest::TempFolder folder;
    // One byte short, one byte over and an empty file are each refused as WrongSize.
    for (size_t size : {1903u, 1905u, 0u}) {
        const std::string path = folder.File("s.exif");
        exiftest::WriteBytes(path, std::vector<BYTE>(size, 'A'));
        ExifFields f{};
        EXPECT_EQ(shelf::LoadExifRecord(path, f), shelf::ExifFileResult::WrongSize) << size;
    }
    std::vector<BYTE> bytes(1904, 'A'); // texts without their NUL
    exiftest::WriteBytes(folder.File("t.exif"), bytes);
    ExifFields f{};
    ASSERT_EQ(shelf::LoadExifRecord(folder.File("t.exif"), f), shelf::ExifFileResult::Ok);
    // The model comes back 255 characters long, so loading ends a text that filled its whole
    // field.
    EXPECT_EQ(std::strlen(f.model), 255u);
}
