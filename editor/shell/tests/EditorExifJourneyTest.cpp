// A camera photo saved as a new JPEG from the editor keeps its metadata:
// what exiv2 prints for the new file is the photo's own, less the thumbnail
// of the old pixels and plus what the editor always writes.
#include "editor/shell/JpegOptimizeDlg.h"
#include "editor/shell/JpegQualityDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveForPrintDlg.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/tests/Journey.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <tiffio.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(EditorJourneyExif, SaveAsJpegKeepsThePhotosExifAndMakerNote)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/Canon_DIGITAL_IXUS_400.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    if (!exiftest::HasExiv2Program())
        GTEST_SKIP() << "the exiv2 program is not installed";
    journey::Journey j;
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);

    // File > Save, "Save as..." with a new name, the quality as offered.
    const std::string saved = j.Home() + "saved.jpg";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
    j.OnFileDialog({saved});
    j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_TRUE(std::filesystem::exists(saved));

    const exiftest::MetadataDump before = exiftest::DumpMetadata(photo);
    const exiftest::MetadataDump after = exiftest::DumpMetadata(saved);
    ASSERT_FALSE(before.empty());
    // The maker note's entries are among those compared: Canon's macro,
    // flash and easy modes read as they did.
    ASSERT_TRUE(before.count("Exif.CanonCs.Macro"));
    const std::vector<std::string> changed =
        exiftest::ChangedKeys(before, after, [](const std::string& key) {
            return exiftest::MayChangeOnEveryWrite(key) || key.rfind("Exif.Thumbnail.", 0) == 0;
        });
    EXPECT_EQ(changed, std::vector<std::string>{});
    j.Close();
}

// "Save for web" with "Include EXIF" ticked: the copy carries the photo's
// metadata as every save does (GPS, the maker note, the flash as it was),
// less what its new pixels make untrue, as exiftool reads it.
TEST(EditorJourneyExif, SaveForWebCarriesThePhotosMetadata)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/gps/DSCN0010.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);

    // File > Save, "Save for web", its preview made, "Save" with a new name.
    const std::string copy = j.Home() + "web.jpg";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_WEB); });
    j.OnDialog("Jpeg Slimming", [](journey::DialogDriver& d) {
        ASSERT_TRUE(d.journey().WaitIdle());
        ASSERT_EQ(d.Text(IDC_JPEG_INCLUDE_EXIF), "Include EXIF");
        d.Check(IDC_JPEG_INCLUDE_EXIF, true);
        ASSERT_TRUE(d.journey().WaitIdle());
        d.Ok();
    });
    j.OnFileDialog({copy});
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_TRUE(std::filesystem::exists(copy));

    const std::vector<exiftest::ExifToolReport> reports = exiftest::ExifToolReports({photo, copy});
    ASSERT_TRUE(reports[0].count("GPS:GPSLatitude"));
    ASSERT_TRUE(reports[0].count("Nikon:ColorMode"));
    const std::vector<std::string> changed =
        exiftest::ExifToolDifferences(reports[0], reports[1], [](const std::string& key) {
            static const std::set<std::string> mayChange = {
                // What the record always writes.
                "IFD0:Software", "ExifIFD:SensingMethod",
                // The new pixels: their size, coding and no old thumbnail.
                "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "File:ImageWidth", "File:ImageHeight",
                "File:EncodingProcess", "File:YCbCrSubSampling"};
            return mayChange.count(key) != 0 || key.rfind("IFD1:", 0) == 0;
        });
    EXPECT_EQ(changed, std::vector<std::string>{});
    j.Close();
}

// "Save for web" with "Include EXIF" (as it starts) and "Decrease JPG
// quality for smaller file" below limitKB, saved as web.jpg: the rows of
// its information list when it was saved, the bytes written (0: none).
std::uintmax_t SaveForWebBelow(journey::Journey& j, const std::string& limitKB, std::string* rows)
{
    const std::string copy = j.Home() + "web.jpg";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_WEB); });
    j.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& d) {
        ASSERT_TRUE(d.journey().WaitIdle());
        ASSERT_EQ(::SendMessage(d.Item(IDC_JPEG_INCLUDE_EXIF), BM_GETCHECK, 0, 0), BST_CHECKED);
        d.Choose(IDC_JPEG_TRADE_OFF, 2);
        ASSERT_TRUE(d.journey().WaitIdle());
        d.Type(IDC_JPEG_LIMIT, limitKB);
        // The number counts once the user leaves the field.
        d.journey().Key(Qt::Key_Tab);
        ASSERT_TRUE(d.journey().WaitIdle());
        const HWND list = d.Item(IDC_JPEG_INFO);
        for (LRESULT i = 0, n = ::SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
            char row[512] = {};
            ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
            *rows += std::string(row) + "\n";
        }
        d.Ok();
    });
    j.OnFileDialog({copy});
    EXPECT_TRUE(j.Menu(editorjourney::kSaveCommand));
    EXPECT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    // The metadata went in.
    const exiftest::ExifToolReport report = exiftest::ExifToolReports({copy})[0];
    EXPECT_TRUE(report.count("IFD0:Make")) << "the EXIF was left out";
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(copy, error);
    return error ? 0 : bytes;
}

// A camera photo with 21 KB of metadata, its maker note among them: the
// file written, metadata and all, is not larger than the limit.
TEST(EditorJourneyExif, SaveForWebToASizeCountsTheMetadata)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    std::string rows;
    const std::uintmax_t bytes = SaveForWebBelow(j, "100", &rows);
    EXPECT_GT(bytes, 90u * 1024) << rows;
    EXPECT_LE(bytes, 100u * 1024) << rows;
    EXPECT_EQ(rows.find("cannot be met"), std::string::npos) << rows;
    j.Close();
}

// A small photo whose metadata alone is larger than the limit: the list
// says the limit cannot be met with the EXIF kept, before the user saves.
TEST(EditorJourneyExif, SaveForWebSaysWhenTheMetadataLeavesNoRoom)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = exiftest::JpegWithExif(
        j.Home() + "small.jpg", {exiftest::Text(270, std::string(3200, 'd')), exiftest::Text(271, "Maker")});
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    std::string rows;
    const std::uintmax_t bytes = SaveForWebBelow(j, "3", &rows);
    EXPECT_GT(bytes, 3u * 1024);
    EXPECT_NE(rows.find("Less than 3KB cannot be met with the EXIF kept"), std::string::npos) << rows;
    j.Close();
}

// "Save for print" as "6 inches photo" at 300 dpi of a 72 dpi photo: the
// copy is 1800 x 1200 pixels and states 300 dpi in JFIF and in EXIF, so
// that every program prints it at 6 x 4 inches; the photo's other
// metadata is carried, and the open photo's record keeps its own 72 dpi.
TEST(EditorJourneyExif, SaveForPrintStatesTheChosenResolution)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = exiftest::JpegWithExif(
        j.Home() + "photo.jpg", {exiftest::Text(271, "Maker"), exiftest::Rational(282, 72, 1),
                                 exiftest::Rational(283, 72, 1), exiftest::Short(296, 2)});
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);

    const std::string copy = j.Home() + "print.jpg";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_PRINT); });
    j.OnDialog("Save for print", [](journey::DialogDriver& d) {
        d.Choose(IDC_PRINT_SIZE, 7); // "6 inches photo"
        d.Type(IDC_PRINT_DPI, "300");
        d.Ok();
    });
    j.OnFileDialog({copy});
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_TRUE(std::filesystem::exists(copy));

    const exiftest::ExifToolReport before = exiftest::ExifToolReports({photo})[0];
    ASSERT_EQ(before.at("JFIF:XResolution"), std::vector<std::string>{"72"}) << "the photo states 72 dpi";
    const exiftest::ExifToolReport report = exiftest::ExifToolReports({copy})[0];
    const std::pair<const char*, const char*> expected[] = {
        {"File:ImageWidth", "1800"},    {"File:ImageHeight", "1200"},  {"JFIF:ResolutionUnit", "1"},
        {"JFIF:XResolution", "300"},    {"JFIF:YResolution", "300"},   {"IFD0:XResolution", "300"},
        {"IFD0:YResolution", "300"},    {"IFD0:ResolutionUnit", "2"},  {"IFD0:Make", "\"Maker\""}};
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(report.count(key)) << key;
        EXPECT_EQ(report.at(key), std::vector<std::string>{value}) << key;
    }
    EXPECT_EQ(thePhotoDocument.m_exif.GetFields().xResolution, 72.0);
    EXPECT_EQ(thePhotoDocument.m_exif.GetFields().yResolution, 72.0);
    j.Close();
}

// An ICC profile with its header and one description.
std::string DescribedProfile(const std::string& description)
{
    auto be32 = [](std::size_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string desc = "desc" + std::string(4, '\0') + be32(description.size() + 1) + description;
    desc.append(1 + 4 + 4 + 2 + 1 + 67, '\0');
    std::string profile(128, '\0');
    profile += be32(1) + "desc" + be32(144) + be32(desc.size()) + desc;
    profile.resize((profile.size() + 3) / 4 * 4, '\0');
    profile.replace(0, 4, be32(profile.size()));
    profile.replace(8, 4, std::string("\x02\x10\0\0", 4));
    profile.replace(12, 12, "mntrRGB XYZ ");
    profile.replace(36, 4, "acsp");
    return profile;
}

// One IPTC dataset of the application record.
std::string IptcDataset(int number, const std::string& value)
{
    return std::string{0x1C, 0x02, char(number), char(value.size() >> 8), char(value.size())} + value;
}

// A TIFF as another program writes it: its maker, IPTC keywords and a city,
// and a profile, in the TIFF's own items for them.
std::string TiffWithIptc(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return {};
    constexpr uint32_t kWidth = 64, kHeight = 48;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_MAKE, "Maker");
    std::string iptc = IptcDataset(0, std::string("\0\4", 2)) + IptcDataset(25, "harbour") +
                       IptcDataset(25, "dawn") + IptcDataset(90, "Porto");
    iptc.resize((iptc.size() + 3) / 4 * 4, '\0');
    TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(iptc.size()), iptc.data());
    const std::string profile = DescribedProfile("Studio RGB");
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.data());
    std::vector<uint8_t> row(kWidth * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 3 + y * 5);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return path;
}

// The two roads from a TIFF to a new JPEG.
struct JpegRoad {
    const char* name;
    void (*save)(journey::Journey& j, const std::string& path);
    friend std::ostream& operator<<(std::ostream& os, const JpegRoad& road) { return os << road.name; }
};

const JpegRoad kJpegRoads[] = {
    {"CustomSaving",
     [](journey::Journey& j, const std::string& path) {
         j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
         j.OnFileDialog({path});
         j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
     }},
    {"SaveForWeb",
     [](journey::Journey& j, const std::string& path) {
         j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_WEB); });
         j.OnDialog("Jpeg Slimming", [](journey::DialogDriver& d) {
             ASSERT_TRUE(d.journey().WaitIdle());
             d.Check(IDC_JPEG_INCLUDE_EXIF, true);
             ASSERT_TRUE(d.journey().WaitIdle());
             d.Ok();
         });
         j.OnFileDialog({path});
     }},
};

class EditorJourneyTiffToJpeg : public ::testing::TestWithParam<JpegRoad> {};

// A TIFF holding IPTC and a profile saved as a JPEG: the JPEG holds its
// maker, its keywords (in the JPEG's own place for IPTC) and its profile,
// and the user is told of nothing left out.
TEST_P(EditorJourneyTiffToJpeg, TheJpegHoldsTheTiffsExifIptcAndProfile)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = TiffWithIptc(j.Home() + "harbour.tif");
    ASSERT_FALSE(photo.empty());
    const exiftest::ExifToolReport before = exiftest::ExifToolReports({photo})[0];
    ASSERT_EQ(before.count("IPTC:Keywords"), 1u);
    ASSERT_EQ(before.count("ICC_Profile:ProfileDescription"), 1u);
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);

    const std::string copy = j.Home() + "harbour.jpg";
    GetParam().save(j, copy);
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    EXPECT_TRUE(j.Messages().empty()) << j.Messages().back().text;

    const exiftest::ExifToolReport report = exiftest::ExifToolReports({copy})[0];
    for (const char* key : {"IFD0:Make", "IPTC:Keywords", "IPTC:City", "ICC_Profile:ProfileDescription"}) {
        ASSERT_TRUE(report.count(key)) << key;
        EXPECT_EQ(report.at(key), before.at(key)) << key;
    }
    // No TIFF item that held them stands in the JPEG's EXIF.
    for (const char* key : {"IFD0:IPTC-NAA", "IFD0:ICC_Profile"})
        EXPECT_EQ(report.count(key), 0u) << key;
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, EditorJourneyTiffToJpeg, ::testing::ValuesIn(kJpegRoads),
                         [](const ::testing::TestParamInfo<JpegRoad>& info) { return std::string(info.param.name); });

} // namespace
