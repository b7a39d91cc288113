/*
 * Checks that EXIF records written by ExifInfo, ExifJpegWriter and ExifTiffPatcher come back when
 * read, leave pixels and untouched items alone, and refuse broken input without changing the file.
 * Most tests save a codec photo into a TempFolder, fill an ExifFields record (often CameraRecord),
 * write it, then read it back with a fresh ExifInfo and compare fields or raw property items found
 * by FindItem. The writer-level tests parse the written bytes themselves through the Tiff helper,
 * with offsets counted from the TIFF header, to check entry order, alignment and how values are
 * encoded. FilesIn after a write shows that no temporary file was left beside the photo.
 */
#include "editor/shell/ExifInfo.h"
#include "editor/shell/ExifJpegWriter.h"
#include "editor/shell/ExifTiffPatcher.h"

#include "ExifTestSupport.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

namespace {

using namespace exiftest;

// A full camera record whose exposure values have exact rational forms to check: 0.004 s and a
// bias of -0.7, which the writer tests below look for as 1/250, -700/1000, 4000/1000000 and
// -700000/1000000.
ExifFields CameraRecord()
{
    ExifFields f{};
    f.hasExif = 1;
    f.xResolution = f.yResolution = 300;
    std::strcpy(f.description, "Lake");
    std::strcpy(f.dateTime, "2004:12:31 23:59:59");
    std::strcpy(f.artist, "Ann");
    std::strcpy(f.copyright, "(c) Ann");
    std::strcpy(f.make, "Maker");
    std::strcpy(f.model, "Model X");
    f.exposureTime = 0.004;
    f.shutterSpeed = 0.004;
    f.aperture = 2.8;
    f.fNumber = 2.8;
    f.exposureBias = -0.7;
    f.subjectDistance = 3.5;
    f.focalLength = 50;
    f.isoSpeed = 200;
    f.flash = 1;
    f.meteringMode = f.lightSource = f.exposureProgram = f.colorSpace = -1;
    return f;
}

// Linear search over the array GetItems returns; gives a pointer into that array, or null when no
// item has the tag.
const PropertyItem* FindItem(const ExifInfo& exif, PROPID id)
{
    for (UINT i = 0; i < exif.GetItemCount(); ++i)
        if (exif.GetItems()[i].id == id)
            return &exif.GetItems()[i];
    return nullptr;
}

// Counts every directory entry; the write tests expect 1 afterwards, so a temporary copy left
// beside the photo would fail them.
int FilesIn(const std::string& dir)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

// Each format, with an everyday ISO and the highest one Edit EXIF takes.
class ExifWriteRoundTrip : public ::testing::TestWithParam<std::tuple<const char*, WORD>> {};

// The record goes into each format with ISO 200 and 65535. The ISO travels in the record's short
// field and is compared after a cast back to WORD, so 65535 becomes -1 in the short and 65535
// again at the check. Software must start with the editor's prefix, and the processing text and
// the two private tags must be present.
TEST_P(ExifWriteRoundTrip, RecordComesBackAndPixelsStay)
{
    const std::string format = std::get<0>(GetParam());
    const WORD iso = std::get<1>(GetParam());
    TempFolder dir;
    const std::string path = SavePhoto(dir.File("photo" + format));
    CQLImageCodec codec;
    CQLImage before;
    ASSERT_NE(codec.LoadFile(path.c_str(), &before), 0);

    ExifInfo exif;
    ExifFields record = CameraRecord();
    record.isoSpeed = static_cast<short>(iso);
    exif.SetFields(record);
    std::strcpy(exif.GetProcessingText(), "Crop,Sharpen,");
    ASSERT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 1);
    EXPECT_TRUE(SamePixels(before, path));
    EXPECT_EQ(FilesIn(dir.Path()), 1);

    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
    const ExifFields& f = back.GetFields();
    EXPECT_EQ(f.hasExif, 1u);
    EXPECT_STREQ(f.description, "Lake");
    EXPECT_STREQ(f.dateTime, "2004:12:31 23:59:59");
    EXPECT_STREQ(f.artist, "Ann");
    EXPECT_STREQ(f.copyright, "(c) Ann");
    EXPECT_STREQ(f.make, "Maker");
    EXPECT_STREQ(f.model, "Model X");
    EXPECT_EQ(std::strncmp(f.software, "Quillo, ", 8), 0);
    // A TIFF's resolution belongs to its image directory, which the pixels'
    // writer owns; the other formats take the record's.
    EXPECT_DOUBLE_EQ(f.xResolution, format == ".tif" ? 72 : 300);
    EXPECT_DOUBLE_EQ(f.exposureTime, 0.004);
    EXPECT_NEAR(f.shutterSpeed, 0.004, 1e-12);
    EXPECT_NEAR(f.aperture, 2.8, 1e-12);
    EXPECT_DOUBLE_EQ(f.fNumber, 2.8);
    EXPECT_DOUBLE_EQ(f.exposureBias, -0.7);
    EXPECT_DOUBLE_EQ(f.subjectDistance, 3.5);
    EXPECT_DOUBLE_EQ(f.focalLength, 50);
    EXPECT_EQ(static_cast<WORD>(f.isoSpeed), iso);
    EXPECT_EQ(f.flash, 1);
    // The private tags.
    EXPECT_TRUE(back.GetEditedMark());
    EXPECT_STREQ(back.GetProcessingText(), "Crop,Sharpen,");
    EXPECT_NE(FindItem(back, 53088), nullptr);
    EXPECT_NE(FindItem(back, 53090), nullptr);
}

// Three formats times two ISO values: six runs.
INSTANTIATE_TEST_SUITE_P(Formats, ExifWriteRoundTrip,
                         ::testing::Combine(::testing::Values(".jpg", ".png", ".tif"),
                                            ::testing::Values(WORD(200), WORD(65535))));

// Reads the raw items rather than the record: the bias -0.7 must be stored as the signed rational
// -700/1000 with type SRational, and the exposure 0.004 s as 1/250.
TEST(ExifWrite, ExposureBiasIsASignedThousandth)
{
    TempFolder dir;
    const std::string path = SavePhoto(dir.File("bias.jpg"));
    ExifInfo exif;
    exif.SetFields(CameraRecord());
    ASSERT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 1);
    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
    const PropertyItem* bias = FindItem(back, 37380);
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(bias->type, PropertyTagTypeSRational);
    LONG v[2];
    std::memcpy(v, bias->value, 8);
    EXPECT_EQ(v[0], -700);
    EXPECT_EQ(v[1], 1000);
    const PropertyItem* exposure = FindItem(back, 33434);
    ASSERT_NE(exposure, nullptr);
    DWORD e[2];
    std::memcpy(e, exposure->value, 8);
    EXPECT_EQ(e[0], 1u); // 0.004 s below 0.34: 1/250
    EXPECT_EQ(e[1], 250u);
}

// Each case checks the Software item (tag 305) and the edited mark after writing. The first text
// with the option on gives no Software item but an edited mark; another text with the option off
// gives neither; with the option on it gives both.
TEST(ExifWrite, SoftwareItemFollowsTheOption)
{
    TempFolder dir;
    struct Case {
        const char* software;
        BOOL writeSoftware;
        bool hasSoftware;
        bool edited;
    } const cases[] = {
        {"Quillo 2.0", TRUE, false, true},
        {"Other", FALSE, false, false},
        {"Other", TRUE, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.software);
        const std::string path = SavePhoto(dir.File("s" + std::to_string(n++) + ".jpg"));
        ExifInfo exif;
        ExifFields f = CameraRecord();
        std::strcpy(f.software, c.software);
        exif.SetFields(f);
        exif.SetWriteSoftware(c.writeSoftware);
        ASSERT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 1);
        ExifInfo back;
        ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
        EXPECT_EQ(FindItem(back, 305) != nullptr, c.hasSoftware);
        EXPECT_EQ(back.GetEditedMark() != 0, c.edited);
    }
}

// An ExifInfo with no record, written with FALSE as the last argument, still reports success and
// leaves the JPEG byte for byte; a BMP likewise stays unchanged even with a full record.
TEST(ExifWrite, NothingToWriteLeavesFilesAlone)
{
    TempFolder dir;
    const std::string jpeg = SavePhoto(dir.File("none.jpg"));
    const std::vector<BYTE> jpegBytes = FileBytes(jpeg);
    ExifInfo empty;
    EXPECT_EQ(empty.WriteToFile(TRUE, jpeg.c_str(), FALSE), 1);
    EXPECT_EQ(FileBytes(jpeg), jpegBytes);
    // BMP holds no EXIF.
    const std::string bmp = SavePhoto(dir.File("photo.bmp"));
    const std::vector<BYTE> bmpBytes = FileBytes(bmp);
    ExifInfo exif;
    exif.SetFields(CameraRecord());
    EXPECT_EQ(exif.WriteToFile(TRUE, bmp.c_str(), TRUE), 1);
    EXPECT_EQ(FileBytes(bmp), bmpBytes);
}

// Writing into freshly encoded bytes gives the very file that writing into
// the codec's saved file gives: same items kept, changed and removed.
TEST(ExifWrite, WriteToMemoryGivesTheBytesOfWriteToFile)
{
    // Photos: a hand-made EXIF JPEG, a bare codec JPEG, and two corpus photos when the corpus is
    // present. Each is decoded and re-encoded once at quality 90, so both write paths start from
    // the same encoded bytes.
    TempFolder dir;
    std::vector<std::string> photos = {
        JpegWithExif(dir.File("made.jpg"), {Text(271, "Maker"), Text(272, "Model X"), Short(274, 6),
                                            Text(305, "Other"), Rational(33434, 1, 250), Short(41495, 2)}),
        SavePhoto(dir.File("bare.jpg"))};
    for (const std::string& photo : CameraPhotos())
        if (photo.find("Canon_40D.jpg") != std::string::npos || photo.find("DSCN0010.jpg") != std::string::npos)
            photos.push_back(photo);
    struct Case {
        const char* name;
        BOOL keepMakerNote;
        BOOL writeSoftware;
        void (*edit)(ExifFields&);
    } const cases[] = {
        {"as read", TRUE, TRUE, [](ExifFields&) {}},
        {"maker note removed", FALSE, TRUE, [](ExifFields&) {}},
        {"edited, no software", TRUE, FALSE,
         [](ExifFields& f) {
             std::strcpy(f.description, "Lake");
             f.artist[0] = '\0';
             f.flash = -1;
             f.isoSpeed = 400;
             f.exposureTime = 0.01;
         }},
    };
    CQLImageCodec codec;
    for (const std::string& photo : photos) {
        CQLImage image;
        ASSERT_TRUE(codec.LoadFile(photo.c_str(), &image)) << photo;
        BYTE* encoded = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(codec.SaveToJpegMem(&encoded, &length, &image, 90));
        const std::vector<BYTE> bytes(encoded, encoded + length);
        // The codec's buffer is released with delete[] once it has been copied into bytes.
        delete[] encoded;
        for (const Case& c : cases) {
            SCOPED_TRACE(photo + ": " + c.name);
            // Both objects read the same photo and get the same edit, so any difference in output
            // can only come from the write path.
            ExifInfo toFile, toMemory;
            ASSERT_EQ(toFile.ReadFromFile(photo.c_str()), 1);
            ASSERT_EQ(toMemory.ReadFromFile(photo.c_str()), 1);
            for (ExifInfo* exif : {&toFile, &toMemory}) {
                c.edit(exif->GetFields());
                exif->SetWriteSoftware(c.writeSoftware);
            }
            // The same file name is refilled with the encoded bytes for every case, so each
            // WriteToFile starts from identical input.
            const std::string path = dir.File("written.jpg");
            WriteBytes(path, bytes);
            ASSERT_EQ(toFile.WriteToFile(c.keepMakerNote, path.c_str(), FALSE), 1);
            // Seeded non-empty so the test sees WriteToMemory clear it: only the bare photo, with
            // nothing to write, must come back empty.
            std::vector<BYTE> out = {1};
            ASSERT_EQ(toMemory.WriteToMemory(c.keepMakerNote, bytes.data(), bytes.size(), out), 1);
            // Empty: nothing to write, the encoded file stands.
            EXPECT_TRUE((out.empty() ? bytes : out) == FileBytes(path));
            EXPECT_EQ(out.empty(), photo.find("bare.jpg") != std::string::npos);
        }
    }
}

TEST(ExifWrite, UnreadablePhotoIsLeftAsItWas)
{
    TempFolder dir;
    // A JPEG by its first bytes whose segments cannot be parsed.
    const std::string path = dir.File("broken.jpg");
    const std::vector<BYTE> bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0, 1, 2, 3};
    WriteBytes(path, bytes);
    ExifInfo exif;
    exif.SetFields(CameraRecord());
    EXPECT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 0);
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(ExifWrite, FailureLeavesThePhotoAndNoCopies)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempFolder dir;
    const std::string path = SavePhoto(dir.File("locked.jpg"));
    const std::vector<BYTE> bytes = FileBytes(path);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
    ExifInfo exif;
    exif.SetFields(CameraRecord());
    EXPECT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 0);
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// The items of a photo whose record reads them lossily: a flash value that
// is not 1, a text longer than 255 characters, a blank artist, the
// orientation, a width that the pixels will contradict.
std::string LossyItemsPhoto(const std::string& path)
{
    return JpegWithExif(path, {Text(270, std::string(300, 'd')), Short(256, 999), Short(274, 6),
                               Text(315, "   "), Text(33432, "Rights"), Short(37385, 0x19)});
}

std::string ItemText(const ExifInfo& exif, PROPID id)
{
    const PropertyItem* item = FindItem(exif, id);
    return item ? std::string(static_cast<const char*>(item->value), item->length) : "<none>";
}

// Reads the first two bytes in host order; 0 when the item is missing or shorter than two bytes.
WORD ItemShort(const ExifInfo& exif, PROPID id)
{
    const PropertyItem* item = FindItem(exif, id);
    WORD v = 0;
    if (item && item->length >= 2)
        std::memcpy(&v, item->value, 2);
    return v;
}

// Written in place and saved as a new file, with nothing changed and with
// the artist changed: every other item keeps the file's own value.
TEST(ExifWrite, ItemsTheEditDidNotChangeKeepTheFilesValues)
{
    // Four runs: in place, or into a freshly saved 40 by 8 JPEG, each with and without an artist
    // edit. The record reads flash 0x19 as 0 and cuts the description to 255 characters, yet the
    // written file must keep the 300 characters and 0x19 because those fields were not edited. The
    // blank artist stays unless one was set; width 999 stays in place but becomes 40 in a new
    // file.
    struct Case {
        const char* name;
        bool newFile;
        const char* artist; // set in the record, or null
    } const cases[] = {
        {"in place", false, nullptr},
        {"in place, artist edited", false, "Ann"},
        {"new file", true, nullptr},
        {"new file, artist edited", true, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string photo = LossyItemsPhoto(dir.File("photo.jpg"));
        ExifInfo exif;
        ASSERT_EQ(exif.ReadFromFile(photo.c_str()), 1);
        EXPECT_EQ(exif.GetFields().flash, 0);
        EXPECT_EQ(std::strlen(exif.GetFields().description), 255u);
        if (c.artist)
            std::strcpy(exif.GetFields().artist, c.artist);
        std::string path = photo;
        if (c.newFile) {
            // Saved as the editor does: the codec writes the pixels, turned
            // wider here, then the record goes in.
            path = dir.File("saved.jpg");
            CQLImage image;
            ASSERT_EQ(image.Create(40, 8), 0);
            ASSERT_NE(CQLImageCodec().SaveJpegFile(path.c_str(), &image, 90, 72), 0);
        }
        ASSERT_EQ(exif.WriteToFile(TRUE, path.c_str(), TRUE), 1);

        ExifInfo back;
        ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
        EXPECT_EQ(ItemText(back, 270), std::string(300, 'd') + '\0');
        EXPECT_EQ(ItemShort(back, 274), 6);
        EXPECT_EQ(ItemShort(back, 37385), 0x19);
        EXPECT_EQ(ItemText(back, 315), c.artist ? std::string(c.artist) + '\0' : std::string("   ") + '\0');
        EXPECT_EQ(ItemText(back, 33432), std::string("Rights") + '\0');
        // A new file's width states its pixels; in place the file's own stays.
        EXPECT_EQ(ItemShort(back, 256), c.newFile ? 40 : 999);
        // The editor's own items.
        EXPECT_EQ(std::strncmp(back.GetFields().software, "Quillo, ", 8), 0);
        EXPECT_TRUE(back.GetEditedMark());
    }
}

// A photo with no camera fields (only its orientation) still carries its
// metadata into a new file when the caller asks only for what there is.
TEST(ExifWrite, ANewFileGetsThePhotosItemsWithoutCameraFields)
{
    TempFolder dir;
    // Only an orientation item, so hasExif stays 0; WriteToFile with FALSE still copies
    // orientation 6 into out.jpg, and after SetOrientation(1) a second write to the same file
    // replaces it with 1.
    const std::string photo = JpegWithExif(dir.File("photo.jpg"), {Short(274, 6)});
    ExifInfo exif;
    ASSERT_EQ(exif.ReadFromFile(photo.c_str()), 1);
    ASSERT_EQ(exif.GetFields().hasExif, 0u);
    const std::string out = SavePhoto(dir.File("out.jpg"));
    ASSERT_EQ(exif.WriteToFile(TRUE, out.c_str(), FALSE), 1);
    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(out.c_str()), 1);
    EXPECT_EQ(back.GetOrientation(), 6);
    // Turned upright: the orientation says so.
    exif.SetOrientation(1);
    ASSERT_EQ(exif.WriteToFile(TRUE, out.c_str(), FALSE), 1);
    ASSERT_EQ(back.ReadFromFile(out.c_str()), 1);
    EXPECT_EQ(back.GetOrientation(), 1);
}

// TIFF entry reading for the checks below.
struct Tiff {
    // Reads TIFF integers in the byte order be selects. Entry and Sorted take IFD offsets relative
    // to the TIFF header, to which base is added; each IFD is a 2-byte count followed by 12-byte
    // entries.
    std::vector<BYTE> b;
    bool be;
    DWORD base; // where the TIFF header starts
    WORD U16(std::size_t at) const { return be ? WORD(b[at] << 8 | b[at + 1]) : WORD(b[at + 1] << 8 | b[at]); }
    DWORD U32(std::size_t at) const
    {
        return be ? DWORD(b[at]) << 24 | DWORD(b[at + 1]) << 16 | DWORD(b[at + 2]) << 8 | b[at + 3]
                  : DWORD(b[at + 3]) << 24 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 1]) << 8 | b[at];
    }
    // File position of the entry with tag in the IFD at offset, or 0.
    std::size_t Entry(DWORD ifd, WORD tag) const
    {
        // Entry i sits at base + ifd + 2 + 12 * i; returning 0 for not found works because no
        // entry can start at file position 0.
        const WORD count = U16(base + ifd);
        for (WORD i = 0; i < count; ++i)
            if (U16(base + ifd + 2 + 12 * i) == tag)
                return base + ifd + 2 + 12 * i;
        return 0;
    }
    bool Sorted(DWORD ifd) const
    {
        // True only when tags rise strictly, so a repeated tag fails too; zero or one entry counts
        // as sorted.
        const WORD count = U16(base + ifd);
        for (WORD i = 1; i < count; ++i)
            if (U16(base + ifd + 2 + 12 * i) <= U16(base + ifd + 2 + 12 * (i - 1)))
                return false;
        return true;
    }
};

TEST(ExifJpegWriterTest, KeepsApp0AndPutsTheRecordBehindIt)
{
    TempFolder dir;
    const std::string path = SavePhoto(dir.File("w.jpg"));
    const std::vector<BYTE> before = FileBytes(path);
    // Where the codec's APP0 ends: 4 bytes of SOI and marker plus its length field, which counts
    // its own two bytes; the next segment must be DQT.
    const std::size_t dqt = 4 + (std::size_t(before[4]) << 8 | before[5]);
    ASSERT_EQ(before[dqt + 1], 0xDB);

    ExifFields f = CameraRecord();
    std::strcpy(f.artist, "ab");
    std::strcpy(f.make, "LG");
    f.width = 24;
    f.height = 16;
    // After Apply the bytes up to dqt must match, an APP1 must start there with the Exif header
    // and an II TIFF, and the old rest must follow unchanged after the APP1's 2 + length bytes.
    ASSERT_EQ(ExifJpegWriter::Apply(path.c_str(), f), 1);
    const std::vector<BYTE> after = FileBytes(path);
    ASSERT_TRUE(std::equal(before.begin(), before.begin() + long(dqt), after.begin()));
    ASSERT_EQ(after[dqt], 0xFF);
    ASSERT_EQ(after[dqt + 1], 0xE1);
    const std::size_t app1 = std::size_t(after[dqt + 2]) << 8 | after[dqt + 3];
    EXPECT_EQ(std::memcmp(&after[dqt + 4], "Exif\0\0II", 8), 0);
    EXPECT_TRUE(std::equal(before.begin() + long(dqt), before.end(), after.begin() + long(dqt + 2 + app1), after.end()));

    // The TIFF header starts 10 bytes into the APP1, after marker, length and the six-byte Exif
    // signature; IFD0 must sit at offset 8.
    Tiff t{after, false, DWORD(dqt + 10)};
    ASSERT_EQ(t.U32(t.base + 4), 8u);
    EXPECT_TRUE(t.Sorted(8));
    // A two-letter artist gets three blanks: five characters and the NUL.
    const std::size_t artist = t.Entry(8, 315);
    ASSERT_NE(artist, 0u);
    EXPECT_EQ(t.U32(artist + 4), 6u);
    EXPECT_EQ(std::memcmp(&after[t.base + t.U32(artist + 8)], "ab   ", 6), 0);
    // "LG" and its NUL fit in the entry itself.
    const std::size_t make = t.Entry(8, 271);
    ASSERT_NE(make, 0u);
    EXPECT_EQ(t.U32(make + 4), 3u);
    EXPECT_EQ(std::memcmp(&after[make + 8], "LG", 3), 0);
    // The Exif IFD pointer's value: the offset must be even and its entries sorted.
    const DWORD exifIfd = t.U32(t.Entry(8, 34665) + 8);
    EXPECT_EQ(exifIfd % 2, 0u);
    EXPECT_TRUE(t.Sorted(exifIfd));
    const std::size_t exposure = t.Entry(exifIfd, 33434);
    ASSERT_NE(exposure, 0u);
    const DWORD at = t.base + t.U32(exposure + 8);
    EXPECT_EQ(t.U32(at), 4000u); // 0.004 over 1,000,000
    EXPECT_EQ(t.U32(at + 4), 1000000u);

    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
    EXPECT_STREQ(back.GetFields().artist, "ab");
    EXPECT_STREQ(back.GetFields().make, "LG");
    EXPECT_STREQ(back.GetFields().dateTime, "2004:12:31 23:59:59");
    EXPECT_DOUBLE_EQ(back.GetFields().exposureBias, -0.7);
    EXPECT_EQ(back.GetFields().isoSpeed, 200);
}

TEST(ExifJpegWriterTest, ReplacesAnOldApp1)
{
    TempFolder dir;
    // The rebuilt file is SOI, the source's APP1, then the codec file from its DQT on. The slice
    // starts two bytes before the APP1 marker so those two bytes can be overwritten with FF D8.
    // Apply must replace the old make and model and leave an APP1 directly after SOI that the
    // codec still decodes.
    const std::string path = SavePhoto(dir.File("old.jpg"));
    std::vector<BYTE> bytes = FileBytes(path);
    const std::size_t dqt = 4 + (std::size_t(bytes[4]) << 8 | bytes[5]);
    // FF D8, an old APP1 in place of the APP0, the rest.
    const std::string tmp = JpegWithExif(dir.File("src.jpg"), {Text(271, "Old"), Text(272, "Camera")});
    const std::vector<BYTE> src = FileBytes(tmp);
    const std::size_t app0 = 4 + (std::size_t(src[4]) << 8 | src[5]);
    const std::size_t app1 = std::size_t(src[app0 + 2]) << 8 | src[app0 + 3];
    std::vector<BYTE> file(src.begin() + long(app0) - 2, src.begin() + long(app0 + 2 + app1));
    file[0] = 0xFF;
    file[1] = 0xD8;
    file.insert(file.end(), bytes.begin() + long(dqt), bytes.end());
    WriteBytes(path, file);

    ExifFields f = CameraRecord();
    ASSERT_EQ(ExifJpegWriter::Apply(path.c_str(), f), 1);
    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
    EXPECT_STREQ(back.GetFields().make, "Maker");
    EXPECT_STREQ(back.GetFields().model, "Model X");
    const std::vector<BYTE> after = FileBytes(path);
    EXPECT_EQ(after[3], 0xE1);
    CQLImage decoded;
    CQLImageCodec codec;
    EXPECT_NE(codec.LoadFile(path.c_str(), &decoded), 0);
}

TEST(ExifJpegWriterTest, RefusesWhatItCannotPlace)
{
    // A comment segment after APP0 makes Apply return 0 and leave the file as it was; so does a
    // file cut to 10 bytes, whose APP0 length runs past the end. A record with hasExif 0 returns 1
    // and writes nothing, and a missing file returns 0.
    TempFolder dir;
    const std::string path = SavePhoto(dir.File("c.jpg"));
    std::vector<BYTE> bytes = FileBytes(path);
    const std::size_t dqt = 4 + (std::size_t(bytes[4]) << 8 | bytes[5]);
    const BYTE comment[] = {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
    bytes.insert(bytes.begin() + long(dqt), comment, comment + sizeof comment);
    WriteBytes(path, bytes);
    EXPECT_EQ(ExifJpegWriter::Apply(path.c_str(), CameraRecord()), 0);
    EXPECT_EQ(FileBytes(path), bytes);
    // A segment length running past the end.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 10);
    WriteBytes(path, cut);
    EXPECT_EQ(ExifJpegWriter::Apply(path.c_str(), CameraRecord()), 0);
    EXPECT_EQ(FileBytes(path), cut);
    // No EXIF: nothing to do.
    ExifFields none{};
    EXPECT_EQ(ExifJpegWriter::Apply(path.c_str(), none), 1);
    EXPECT_EQ(FileBytes(path), cut);
    EXPECT_EQ(ExifJpegWriter::Apply(dir.File("missing.jpg").c_str(), CameraRecord()), 0);
}

// A TIFF made by hand: header, IFD0 with the given tags (each a LONG 0),
// then padding to the given size.
std::vector<BYTE> HandTiff(bool be, const std::vector<WORD>& tags, std::size_t size)
{
    // At least header, count, entries and next-IFD link: for three tags 8 + 2 + 36 + 4 = 50 bytes,
    // so a requested 61 gives 61. Each entry is type 4 with count 1 and value 0, and the next-IFD
    // link stays 0.
    std::vector<BYTE> b(std::max<std::size_t>(size, 8 + 2 + 12 * tags.size() + 4), 0);
    Tiff t{{}, be, 0};
    auto put16 = [&](std::size_t at, WORD v) {
        b[at + (be ? 0 : 1)] = BYTE(v >> 8);
        b[at + (be ? 1 : 0)] = BYTE(v);
    };
    auto put32 = [&](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + (be ? 3 - i : i)] = BYTE(v >> (8 * i));
    };
    b[0] = b[1] = be ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, WORD(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        put16(10 + 12 * i, tags[i]);
        put16(12 + 12 * i, 4);
        put32(14 + 12 * i, 1);
    }
    (void)t;
    return b;
}

TEST(ExifTiffPatcherTest, AppendsAWordAlignedIfdAndPointsAtIt)
{
    // The hand TIFF is 61 bytes, so the new Exif IFD goes to 62, the next even offset, and the
    // existing 34665 entry is pointed there. Nine entries are expected; the bias has type 10 and
    // is stored as -700000/1000000 at an even offset.
    TempFolder dir;
    const std::string path = dir.File("be.tif");
    WriteBytes(path, HandTiff(true, {256, 257, 34665}, 61));
    ASSERT_EQ(ExifTiffPatcher::Apply(path.c_str(), CameraRecord()), 1);
    const Tiff t{FileBytes(path), true, 0};
    const std::size_t pointer = t.Entry(8, 34665);
    ASSERT_NE(pointer, 0u);
    const DWORD ifd = t.U32(pointer + 8);
    EXPECT_EQ(ifd, 62u); // 61 rounded up to a word
    EXPECT_TRUE(t.Sorted(ifd));
    // Exposure time, F-number, ISO, shutter, aperture, bias, distance, flash, focal length.
    EXPECT_EQ(t.U16(ifd), 9);
    const std::size_t iso = t.Entry(ifd, 34855);
    ASSERT_NE(iso, 0u);
    EXPECT_EQ(t.U16(iso + 8), 200);
    const std::size_t bias = t.Entry(ifd, 37380);
    ASSERT_NE(bias, 0u);
    EXPECT_EQ(t.U16(bias + 2), 10);
    const DWORD at = t.U32(bias + 8);
    EXPECT_EQ(LONG(t.U32(at)), -700000);
    EXPECT_EQ(t.U32(at + 4), 1000000u);
    EXPECT_EQ(at % 2, 0u);
}

// Both writers of the codec's own files keep the highest ISO Edit EXIF takes;
// an unknown one (0) the JPEG writer states as 0, the TIFF patcher leaves out.
TEST(ExifWriters, IsoKeepsEverySpeed)
{
    // The ISO goes through the record's short. In the JPEG case the TIFF header is looked for 10
    // bytes after the end of the codec's APP0, where ExifJpegWriter inserts its APP1.
    const struct {
        const char* name;
        bool tiff;
        WORD iso;
        bool written;
    } cases[] = {
        {"JPEG 65535", false, 65535, true},
        {"JPEG unknown", false, 0, true},
        {"TIFF 65535", true, 65535, true},
        {"TIFF unknown", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ExifFields f = CameraRecord();
        f.isoSpeed = static_cast<short>(c.iso);
        std::vector<BYTE> bytes;
        bool bigEndian = false;
        DWORD base = 0;
        if (c.tiff) {
            const std::string path = dir.File("be.tif");
            WriteBytes(path, HandTiff(true, {256, 257, 34665}, 61));
            ASSERT_EQ(ExifTiffPatcher::Apply(path.c_str(), f), 1);
            bytes = FileBytes(path);
            bigEndian = true;
        } else {
            const std::string path = SavePhoto(dir.File("w.jpg"));
            const std::vector<BYTE> before = FileBytes(path);
            ASSERT_EQ(ExifJpegWriter::Apply(path.c_str(), f), 1);
            bytes = FileBytes(path);
            base = DWORD(4 + (std::size_t(before[4]) << 8 | before[5]) + 10); // behind the APP0
        }
        const Tiff t{bytes, bigEndian, base};
        const DWORD exifIfd = t.U32(t.Entry(8, 34665) + 8);
        const std::size_t iso = t.Entry(exifIfd, 34855);
        if (!c.written) {
            EXPECT_EQ(iso, 0u);
        } else {
            ASSERT_NE(iso, 0u);
            EXPECT_EQ(t.U16(iso + 8), c.iso);
        }
    }
}

TEST(ExifTiffPatcherTest, RefusesFilesItCannotPatch)
{
    // Each bad file must give 0 and stay byte for byte the same: 513 entries with the Exif pointer
    // last, an IFD0 without a 34665 entry, a header that is not TIFF, and an IFD0 offset of 0xF0
    // in a 26-byte file.
    TempFolder dir;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"513 entries", {}},
        {"no Exif IFD entry", HandTiff(false, {256, 257}, 0)},
        {"not a TIFF", std::vector<BYTE>{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}},
        {"IFD past the end", [] {
             std::vector<BYTE> b = HandTiff(false, {34665}, 0);
             b[4] = 0xF0;
             return b;
         }()},
    };
    std::vector<WORD> many(513);
    for (WORD i = 0; i < 513; ++i)
        many[i] = WORD(256 + i);
    many.back() = 34665;
    cases[0].bytes = HandTiff(false, many, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("t.tif");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ExifTiffPatcher::Apply(path.c_str(), CameraRecord()), 0);
        EXPECT_EQ(FileBytes(path), c.bytes);
    }
    // A record with hasExif 0 returns 1 even on the bad file the last case left at this path.
    ExifFields none{};
    EXPECT_EQ(ExifTiffPatcher::Apply(dir.File("t.tif").c_str(), none), 1);
}

} // namespace
