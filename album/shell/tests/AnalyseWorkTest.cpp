/*
 * Tests the per-photo steps the scanner runs: the tone histogram, thumbnails with a placeholder
 * for files that cannot be decoded, reading photo info and applying it to a record, the file
 * stamp, and link files. ApplyPhotoInfo's result says whether the record needs a second pass. The
 * corpus test compares the applied fields with what ExifInfo reads from sample photos, and skips
 * when no corpus folder is found.
 */
#include "album/shell/AnalyseWork.h"

#include "ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/tests/RawTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using shelftest::ScratchFolder;
namespace fs = std::filesystem;

namespace {

std::string cameraJpeg(const std::string& path)
{
    using namespace exiftest;
    // The tags carry the values the first ApplyPhotoInfo test expects back: Cam 7, 1/250 = 0.004,
    // 56/10 = 5.6, ISO 400 and the date 2005-07-14.
    return JpegWithExif(path, {Text(0x0110, "Cam 7"), Rational(0x829A, 1, 250), Rational(0x829D, 56, 10),
                               Short(0x8827, 400), Text(0x9003, "2005:07:14 10:20:30")});
}

} // namespace

TEST(AnalyseWork, ToneHistogramScalesAgainstTheFullestBin)
{
    CQLImage black;
    black.Create(4, 4);
    std::memset(black.GetBuffer(0, 0), 0, black.GetAreaByteSize());
    BYTE bins[256];
    // Every pixel falls in bin 0, which is then the fullest and scales to 255. Every other bin
    // reads 1, whereas the grey image below leaves its empty bins at 0.
    shelf::ComputeToneHistogram(black, bins);
    EXPECT_EQ(bins[0], 255);
    EXPECT_EQ(bins[1], 255);
    for (int i = 2; i < 256; ++i)
        ASSERT_EQ(bins[i], 1) << i;

    // 64 x 64 of tone 100 but one pixel of tone 200: the cap is 128 pixels.
    CQLImage grey;
    grey.Create(64, 64);
    std::memset(grey.GetBuffer(0, 0), 100, grey.GetAreaByteSize());
    // Four bytes make one pixel, so only the first pixel gets tone 200. The other 4095 are tone
    // 100, far over the 128 cap, so their bins read 255.
    std::memset(grey.GetBuffer(0, 0), 200, 4);
    shelf::ComputeToneHistogram(grey, bins);
    EXPECT_EQ(bins[100], 255);
    EXPECT_EQ(bins[99], 255);
    EXPECT_EQ(bins[200], 2); // 1 * 256 / 128
    EXPECT_EQ(bins[201], 2);
    EXPECT_EQ(bins[50], 0);  // bin 0 is empty: zeros stay
}

TEST(AnalyseWork, ThumbnailsAndPlaceholders)
{
    ScratchFolder folder;
    CQLImage photo;
    photo.Create(300, 200);
    std::memset(photo.GetBuffer(0, 0), 90, photo.GetAreaByteSize());
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile((folder.Path() + "p.jpg").c_str(), &photo), 0);
    // An undecodable file with a .jpg name.
    shelftest::WriteBytes(folder.Path() + "broken.jpg", "\xFF\xD8\xFF junk");

    shelf::ThumbnailResult made;
    shelf::MakeThumbnail(codec, (folder.Path() + "p.jpg").c_str(), 0, made);
    EXPECT_TRUE(made.made);
    EXPECT_EQ(made.width, 300);
    EXPECT_EQ(made.height, 200);
    // A 300 x 200 photo gives a thumbnail 100 pixels wide, while width and height report the
    // photo's own size.
    EXPECT_EQ(shelftest::WidthOf(made.thumb), 100u);
    // The uniform tone 90 makes bin 90 the fullest, hence 255.
    EXPECT_EQ(made.histogram[90], 255);

    // A camera RAW file: its own picture, not the placeholder.
    RawTestDng dng;
    dng.width = 120;
    dng.height = 80;
    ASSERT_TRUE(WriteRawTestDng(folder.Path() + "r.dng", dng));
    shelf::ThumbnailResult raw;
    shelf::MakeThumbnail(codec, (folder.Path() + "r.dng").c_str(), 0, raw);
    EXPECT_TRUE(raw.made);
    EXPECT_EQ(raw.width, 120);
    EXPECT_EQ(raw.height, 80);
    UINT rw = 0, rh = 0;
    raw.thumb.GetSize(&rw, &rh);
    // 120 x 80 is 3:2, so a thumbnail of the same shape keeps rw * 2 == rh * 3.
    EXPECT_EQ(rw * 2, rh * 3) << rw << " x " << rh << ": the photo's shape, not the square placeholder";
    shelftest::WriteBytes(folder.Path() + "broken.nef", "II*\0 junk");

    // Undecodable, missing and broken RAW files all give the placeholder with made false, even in
    // mode 1.
    for (const std::string name : {"broken.jpg", "missing.jpg", "broken.nef"}) {
        shelf::ThumbnailResult placeholder;
        shelf::MakeThumbnail(codec, (folder.Path() + name).c_str(), 1, placeholder);
        EXPECT_FALSE(placeholder.made) << name;
        ASSERT_EQ(shelftest::WidthOf(placeholder.thumb), 100u) << name;
        const BYTE* p = placeholder.thumb.GetBuffer(99, 99);
        // The pixel at (99, 99), read as four bytes in little-endian order, must equal the
        // placeholder's fixed value, which also shows the placeholder is at least 100 x 100.
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24, 0xFF808080u) << name;
    }
}

TEST(AnalyseWork, PhotoInfoFromExifAndASecondPassWhenChanged)
{
    ScratchFolder folder;
    const std::string path = cameraJpeg(folder.Path() + "cam.jpg");
    shelf::PhotoInfoResult info;
    shelf::ReadPhotoInfo(path.c_str(), info);
    ASSERT_TRUE(info.haveExif);
    shelf::PhotoFileInfo entry;
    EXPECT_TRUE(shelf::ApplyPhotoInfo(info, entry)); // a new record: its time differs
    EXPECT_STREQ(entry.szModel, "Cam 7");
    EXPECT_FLOAT_EQ(entry.fExposureTime, 0.004f);
    EXPECT_FLOAT_EQ(entry.fFNumber, 5.6f);
    EXPECT_EQ(entry.wISO, 400);
    EXPECT_EQ(entry.stDateTaken.wYear, 2005);
    EXPECT_EQ(entry.stDateTaken.wMonth, 7);
    EXPECT_EQ(entry.stDateTaken.wDay, 14);
    EXPECT_FALSE(shelf::ApplyPhotoInfo(info, entry)); // unchanged since
    // Another program made the date unreadable: the file's own, not 2005.
    std::strcpy(info.fields.dateTime, "0000:00:00 00:00:00");
    shelf::ApplyPhotoInfo(info, entry);
    EXPECT_NE(entry.stDateTaken.wYear, 2005);
    // The fallback is info.created, compared byte for byte.
    EXPECT_EQ(std::memcmp(&entry.stDateTaken, &info.created, sizeof info.created), 0);

    // Without EXIF: the time alone, no second pass.
    CQLImage photo;
    photo.Create(8, 8);
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile((folder.Path() + "plain.jpg").c_str(), &photo), 0);
    shelf::ReadPhotoInfo((folder.Path() + "plain.jpg").c_str(), info);
    shelf::PhotoFileInfo plain;
    // With no EXIF there is no second pass. The write time is still filled in, and wFlash is left
    // at 0xFFFF.
    EXPECT_FALSE(shelf::ApplyPhotoInfo(info, plain));
    EXPECT_NE(plain.stLastWrite.wYear, 0);
    EXPECT_EQ(plain.wFlash, 0xFFFF);
}

// The stamp the first pass reads tells the file it decoded from any later
// state: a new time, or new bytes of another length at the same time.
TEST(AnalyseWork, StampTellsAChangedFileFromTheOneRead)
{
    ScratchFolder folder;
    const std::string path = cameraJpeg(folder.Path() + "cam.jpg");
    shelf::PhotoInfoResult info;
    shelf::ReadPhotoInfo(path.c_str(), info);
    EXPECT_EQ(shelf::StampOf(path.c_str()), info.stamp);
    EXPECT_NE(info.stamp.size, 0u);

    const auto written = fs::last_write_time(path);
    // One millisecond later is already a different stamp.
    fs::last_write_time(path, written + std::chrono::milliseconds(1));
    EXPECT_NE(shelf::StampOf(path.c_str()), info.stamp) << "a new time";
    fs::resize_file(path, fs::file_size(path) + 1);
    // Now the size has grown by a byte while the time is set back, so only the length differs.
    fs::last_write_time(path, written);
    EXPECT_NE(shelf::StampOf(path.c_str()), info.stamp) << "another length";
    // A missing file gives the default-constructed stamp.
    EXPECT_EQ(shelf::StampOf((folder.Path() + "gone.jpg").c_str()), shelf::FileStamp{});
}

TEST(AnalyseWork, LinksTakeTheirTargetsExifButStoreNoTimeForOtherTypes)
{
    ScratchFolder folder;
    const std::string jpeg = cameraJpeg(folder.Path() + "cam.jpg");
    CQLImage photo;
    photo.Create(4, 4);
    ASSERT_EQ(photo.SaveToFile((folder.Path() + "pic.bmp").c_str()), 0);
    CQLLinkFile toJpeg, toBmp;
    ASSERT_NE(toJpeg.Create(jpeg.c_str(), (folder.Path()).c_str()), 0);
    ASSERT_NE(toBmp.Create((folder.Path() + "pic.bmp").c_str(), folder.Path().c_str()), 0);

    shelf::PhotoInfoResult info;
    shelf::ReadPhotoInfo(toJpeg.GetLinkPath(), info);
    EXPECT_TRUE(info.isLink);
    shelf::PhotoFileInfo linked;
    shelf::ApplyPhotoInfo(info, linked);
    EXPECT_STREQ(linked.szModel, "Cam 7");

    shelf::ReadPhotoInfo(toBmp.GetLinkPath(), info);
    shelf::PhotoFileInfo bmp;
    // A link to a BMP asks for no second pass and leaves stLastWrite at year 0.
    EXPECT_FALSE(shelf::ApplyPhotoInfo(info, bmp));
    EXPECT_EQ(bmp.stLastWrite.wYear, 0);
}

TEST(AnalyseWork, CameraPhotosOfTheCorpus)
{
    const fs::path folder = fs::path(QUILLO_CORPUS_DIR) / "exif-samples" / "jpg";
    // QUILLO_CORPUS_DIR names the sample folder; without it the test is skipped rather than
    // failed.
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    CQLImageCodec codec;
    int photos = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        const std::string path = item.path().string();
        shelf::ThumbnailResult thumb;
        shelf::MakeThumbnail(codec, path.c_str(), 0, thumb);
        // Every file must get a thumbnail of some width, whether the picture itself or the
        // placeholder.
        EXPECT_GT(shelftest::WidthOf(thumb.thumb), 0u) << path;
        shelf::PhotoInfoResult info;
        shelf::ReadPhotoInfo(path.c_str(), info);
        shelf::PhotoFileInfo entry;
        shelf::ApplyPhotoInfo(info, entry);
        ExifInfo exif;
        // Files that ExifInfo cannot read are neither compared nor counted.
        if (!exif.ReadFromFile(path.c_str()))
            continue;
        const ExifFields& f = exif.GetFields();
        // The record keeps at most 63 characters of the model, so ExifInfo's string is cut to 63
        // before comparing.
        EXPECT_EQ(std::string(entry.szModel), std::string(f.model).substr(0, 63)) << path;
        EXPECT_EQ(entry.wISO, static_cast<WORD>(f.isoSpeed)) << path;
        // The f-number is compared only when the file has a positive one.
        if (f.fNumber > 0) {
            EXPECT_FLOAT_EQ(entry.fFNumber, static_cast<float>(f.fNumber)) << path;
        }
        // The exposure time is compared only when the file has a positive one and no positive
        // shutter speed.
        if (f.shutterSpeed <= 0 && f.exposureTime > 0) {
            EXPECT_FLOAT_EQ(entry.fExposureTime, static_cast<float>(f.exposureTime)) << path;
        }
        ++photos;
    }
    // At least one readable sample photo must have been compared.
    EXPECT_GT(photos, 0);
}
