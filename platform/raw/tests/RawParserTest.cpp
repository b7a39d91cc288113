/*
 * Google tests drive CRawParser through its call order on small DNGs that WriteRawTestDng writes
 * into a temporary directory for each test. They check return codes, the filled members, progress
 * reports, the library-wide state, refusal of bad files, thumbnail codes and white-balance ratios.
 * They also check UniformRawImage and ScaleWords arithmetic and the EXIF that lands in a tiny
 * JPEG, read back by the exiv2 command-line program. The tests that need the exiv2 program or a
 * camera file from the corpus skip when it is absent.
 */
#include "platform/raw/RawDevelop.h"
#include "platform/raw/RawParser.h"
#include "RawTestFiles.h"

#include "imagecore/16BitBitmap.h"
#include "imagecore/QLImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RawParserTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and different tests out of each
        // other's directories; TearDown removes the directory whatever the result.
        dir_ = fs::temp_directory_path() / ("qlraw-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Dng(const char* name, const RawTestDng& dng)
    {
        const std::string path = (dir_ / name).string();
        // EXPECT rather than ASSERT because the helper returns a value; a failed write is still
        // reported, and the later load then fails.
        EXPECT_TRUE(WriteRawTestDng(path, dng));
        return path;
    }

    fs::path dir_;
};

// A tiny JPEG with no EXIF, for the developed photo's EXIF to go into.
const unsigned char kJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    0xFF,
    0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
    0x00, 0xFF, 0xD9};

std::string TinyJpeg(const fs::path& path)
{
    // The stream is closed when the function returns, so the file is complete before the caller
    // hands the path on.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
    return path.string();
}

// What the exiv2 program reads from a file: key -> {type, raw value}.
std::map<std::string, std::pair<std::string, std::string>> Exiv2Items(const std::string& path)
{
    std::map<std::string, std::pair<std::string, std::string>> items;
    // -PEkyv prints, for each Exif tag, the key, type and raw value on one line; -q and the
    // redirect keep warnings out of the parse.
    FILE* pipe = popen(("exiv2 -q -PEkyv '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return items;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string key, type, value;
        in >> key >> type;
        // The value is the rest of the line after the key and type, so values containing spaces
        // stay whole.
        std::getline(in >> std::ws, value);
        while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        // emplace keeps the first of any duplicate keys.
        items.emplace(key, std::pair{type, value});
    }
    pclose(pipe);
    return items;
}

double RationalValue(const std::string& text)
{
    double num = 0, den = 1;
    // Anything other than "n/d" with a non-zero d gives -1: "28/5" gives 5.6, while a plain "35"
    // matches once and gives -1.
    if (std::sscanf(text.c_str(), "%lf/%lf", &num, &den) != 2 || den == 0)
        return -1;
    return num / den;
}

// A global, because the callback is a plain function pointer with no room for context.
std::vector<UINT> g_progress;
UINT RecordProgress(UINT code, UINT value)
{
    // Only code 1 (progress) is recorded, matching what Interpolate sends.
    if (code == 1)
        g_progress.push_back(value);
    return 0;
}

TEST_F(RawParserTest, MosaicDngDevelopsWithProgressAndMembers)
{
    const std::string path = Dng("mosaic.dng", {});
    CRawParser parser;
    parser.SetAutoBalance(0);
    // The default test DNG is a mosaic, so the load answers 1 and m_nThreeColor is set.
    ASSERT_EQ(parser.LoadCCDDataOnly(path.c_str(), nullptr), 1);
    EXPECT_NE(parser.m_nThreeColor, 0);
    EXPECT_STREQ(parser.m_szMake, "Quillotest");
    EXPECT_STREQ(parser.m_szModel, "Sensor One");
    EXPECT_STREQ(parser.m_szDateTime, "2021:06:15 10:20:30");

    g_progress.clear();
    parser.SetCallback(RecordProgress);
    ASSERT_EQ(parser.Interpolate(3), 1);
    parser.SetCallback(nullptr);
    ASSERT_FALSE(g_progress.empty());
    // The final 100 comes from Interpolate itself; LibRaw's stages reach at most 99.
    EXPECT_EQ(g_progress.back(), 100u);
    // The stages arrive in order, so the percentages never fall.
    for (std::size_t i = 1; i < g_progress.size(); ++i)
        EXPECT_LE(g_progress[i - 1], g_progress[i]);

    // Returns 1 without developing again, because Interpolate already did.
    EXPECT_EQ(parser.FinalConvert(), 1);
    C16BitBitmap bitmap;
    ASSERT_EQ(parser.ImageToBitmap(&bitmap), 1);
    EXPECT_EQ(bitmap.GetWidth(), 64);
    EXPECT_EQ(bitmap.GetHeight(), 48);
    parser.UniformImage(&bitmap);
    // Close comes before the pixel checks: the bitmap holds its own copy, which survives the
    // recycle.
    parser.Close();
    // Red grows to the right, green downwards: the scene survives development.
    EXPECT_LT(bitmap.GetPixel(4, 24).r, bitmap.GetPixel(60, 24).r);
    EXPECT_LT(bitmap.GetPixel(32, 4).g, bitmap.GetPixel(32, 44).g);
}

TEST_F(RawParserTest, LinearDngNeedsNoInterpolation)
{
    RawTestDng dng;
    dng.mosaic = false;
    const std::string path = Dng("linear.dng", dng);
    CRawParser parser;
    // Data without a mosaic answer 2; FinalConvert alone develops them, at quality 3.
    ASSERT_EQ(parser.LoadCCDDataOnly(path.c_str(), nullptr), 2);
    EXPECT_EQ(parser.m_nThreeColor, 0);
    ASSERT_EQ(parser.FinalConvert(), 1);
    C16BitBitmap bitmap;
    ASSERT_EQ(parser.ImageToBitmap(&bitmap), 1);
    EXPECT_EQ(bitmap.GetWidth(), 64);
    parser.Close();
    // Loaded data belong to the library: after Close nothing is left to convert.
    CRawParser later;
    // Close cleared the shared processed flag, so a new object finds nothing to copy.
    EXPECT_EQ(later.ImageToBitmap(&bitmap), 0);
}

TEST_F(RawParserTest, LoadedDataBelongToTheLibrary)
{
    const std::string path = Dng("shared.dng", {});
    {
        // The loader is destroyed at the end of this scope, yet its data remain in the library for
        // developer.
        CRawParser loader;
        ASSERT_EQ(loader.LoadCCDDataOnly(path.c_str(), nullptr), 1);
    }
    CRawParser developer;
    ASSERT_EQ(developer.Interpolate(1), 1);
    C16BitBitmap bitmap;
    EXPECT_EQ(developer.ImageToBitmap(&bitmap), 1);
    developer.Close();
    // Stop and Start twice each: the second of each pair must do nothing harmful.
    CRawParser::Stop();
    CRawParser::Stop();
    CRawParser::Start();
    CRawParser::Start();
}

TEST_F(RawParserTest, BadFilesAreRefused)
{
    const std::string good = Dng("whole.dng", {});
    const std::string truncated = (dir_ / "truncated.dng").string();
    fs::copy_file(good, truncated);
    // Half the file: the headers may still read, but unpacking the data must fail.
    fs::resize_file(truncated, fs::file_size(good) / 2);
    const std::string noise = (dir_ / "noise.nef").string();
    {
        // A fixed seed makes the 50000 bytes of noise the same on every run.
        std::mt19937 random(7);
        std::ofstream out(noise, std::ios::binary);
        for (int i = 0; i < 50000; ++i)
            out.put(static_cast<char>(random()));
    }
    for (const std::string& path : {truncated, noise, (dir_ / "missing.cr2").string()}) {
        CRawParser parser;
        EXPECT_EQ(parser.LoadCCDDataOnly(path.c_str(), nullptr), 0) << path;
        EXPECT_EQ(parser.Interpolate(3), 0);
        C16BitBitmap bitmap;
        EXPECT_EQ(parser.ImageToBitmap(&bitmap), 0);
        CQLImage thumb;
        // All three are refused as not RAW (1), whether damaged, noise or missing.
        EXPECT_EQ(parser.LoadThumbnail(path.c_str(), &thumb), 1) << path;
        C16BitBitmap developed;
        EXPECT_FALSE(DevelopRawFile(path.c_str(), false, developed));
        // w and h start at 1; only the false result is checked, not what happens to them.
        int w = 1, h = 1;
        EXPECT_FALSE(RawFileShape(path.c_str(), w, h));
    }
}

TEST_F(RawParserTest, ThumbnailOfADngWithoutPreview)
{
    const std::string path = Dng("plain.dng", {});
    CRawParser parser;
    CQLImage thumb;
    // 2: a RAW file LibRaw reads that has no embedded thumbnail.
    EXPECT_EQ(parser.LoadThumbnail(path.c_str(), &thumb), 2);
}

TEST_F(RawParserTest, ThumbnailOfAJpegIsNotRaw)
{
    const std::string path = (dir_ / "photo.jpg").string();
    {
        // SOI, APP0 "JFIF", EOI: a JPEG to LibRaw's eyes is no RAW.
        const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
                                       0xFF, 0xD9};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    CRawParser parser;
    CQLImage thumb;
    EXPECT_EQ(parser.LoadThumbnail(path.c_str(), &thumb), 1);
}

// Red and blue against green at the middle of the scene (24000, 24000, 14000
// before any balance), developed through the loaded library state.
struct Balance {
    double redToGreen;
    double blueToGreen;
};

// Develops through the shared state as callers do: Interpolate only for a mosaic, then
// FinalConvert, which returns at once when Interpolate has already developed.
Balance DevelopedBalance(const std::string& path, int autoBalance)
{
    CRawParser parser;
    parser.SetAutoBalance(autoBalance);
    C16BitBitmap bitmap;
    const int loaded = parser.LoadCCDDataOnly(path.c_str(), nullptr);
    if (loaded == 1)
        parser.Interpolate(3);
    parser.FinalConvert();
    const bool ok = loaded != 0 && parser.ImageToBitmap(&bitmap) == 1;
    parser.Close();
    // {0, 0} on failure, so the tolerance checks fail visibly rather than pass on stale numbers.
    if (!ok)
        return {0, 0};
    // (32, 24) is the centre of the 64 by 48 test picture.
    const C16BitPixel p = bitmap.GetPixel(32, 24);
    return {double(p.r) / p.g, double(p.b) / p.g};
}

TEST_F(RawParserTest, WhiteBalanceChoiceOnFilesWithAndWithoutARecordedOne)
{
    // Without a recorded balance the camera's choice keeps the colours as the
    // matrix gives them (the scene's own 1 and 14 / 24); a recorded neutral of
    // (0.55, 1, 0.8) scales red by 1 / 0.55 and blue by 1 / 0.8; automatic
    // balance pulls the scene's average towards grey, lifting blue.
    const struct {
        bool mosaic;
        bool recorded;
        int autoBalance;
        // With a recorded neutral, red expects 1 / 0.55 ≈ 1.818 and blue 14 / 24 / 0.8 ≈ 0.729.
        // Automatic balance expects grey (1, 1) with the looser tolerance of 0.2.
        Balance expected;
        double tolerance;
    } cases[] = {
        {true, false, 0, {1.0, 14.0 / 24}, 0.03},
        {false, false, 0, {1.0, 14.0 / 24}, 0.03},
        {true, true, 0, {1 / 0.55, 14.0 / 24 / 0.8}, 0.03},
        {false, true, 0, {1 / 0.55, 14.0 / 24 / 0.8}, 0.03},
        {true, false, 1, {1.0, 1.0}, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mosaic " << c.mosaic << " recorded " << c.recorded << " auto " << c.autoBalance);
        RawTestDng dng;
        dng.mosaic = c.mosaic;
        dng.cameraWhiteBalance = c.recorded;
        // The same file name is rewritten for each case; the parser is closed between cases.
        const Balance got = DevelopedBalance(Dng("balance.dng", dng), c.autoBalance);
        EXPECT_NEAR(got.redToGreen, c.expected.redToGreen, c.tolerance);
        EXPECT_NEAR(got.blueToGreen, c.expected.blueToGreen, c.tolerance);
    }
    // The stateless development takes the camera's choice the same way.
    RawTestDng dng;
    C16BitBitmap bitmap;
    ASSERT_TRUE(DevelopRawFile(Dng("stateless.dng", dng).c_str(), false, bitmap));
    const C16BitPixel p = bitmap.GetPixel(32, 24);
    // The default DNG has no recorded balance, so blue stays at the scene's 14 / 24 ≈ 0.583 of
    // green.
    EXPECT_NEAR(double(p.b) / p.g, 14.0 / 24, 0.03);
}

TEST(UniformRawImage, OnePercentReachesFullScaleNeverDarker)
{
    C16BitBitmap bitmap;
    ASSERT_EQ(bitmap.Create(10, 10), 1);
    for (int i = 0; i < 100; ++i)
        *bitmap.GetBuffer(i % 10, i / 10) = C16BitPixel{WORD(i * 100), WORD(i * 50), WORD(i * 10)};
    CRawParser parser;
    parser.UniformImage(&bitmap);
    // The brightest pixel (b 9900) is the top 1 %: it reaches 65535 and the
    // others scale by 65535 / 9900.
    EXPECT_EQ(bitmap.GetPixel(9, 9).b, 65535);
    // 5000 * 65535 / 9900 ≈ 33098; a tolerance of 2 allows for the fixed-point scale and the
    // floor.
    EXPECT_NEAR(bitmap.GetPixel(0, 5).b, 5000.0 * 65535 / 9900, 2);
    EXPECT_NEAR(bitmap.GetPixel(0, 5).g, 2500.0 * 65535 / 9900, 2);

    // Already at full scale: left alone.
    C16BitBitmap bright;
    ASSERT_EQ(bright.Create(2, 1), 1);
    *bright.GetBuffer(0, 0) = C16BitPixel{65535, 10, 10};
    *bright.GetBuffer(1, 0) = C16BitPixel{1000, 2000, 3000};
    parser.UniformImage(&bright);
    // The third field, 3000, is unchanged, because a channel already at 65535 leaves a scale of 1.
    EXPECT_EQ(bright.GetPixel(1, 0).r, 3000);
}

// Every word at the scales of the brightest levels there are, through the
// vector steps and the rest alike.
TEST(UniformRawImage, ScaledWordsAreTheExactFloorClampedAtFullScale)
{
    // 65536 + 5 words: a whole vector step's worth plus a leftover tail, and the word values wrap
    // so that the tail holds 0 to 4.
    std::vector<WORD> words(65536 + 5);
    for (int level : {1, 2, 3, 255, 256, 9900, 32767, 32768, 65534}) {
        // The scale is ceil(65535 * 2^16 / level); at level 2 it is 2147450880, so word 2 maps to
        // exactly 65535 and word 3 clamps.
        const unsigned scale = static_cast<unsigned>(((65535ULL << 16) + level - 1) / level);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<WORD>(i);
        ScaleWords(words.data(), words.size(), scale);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // The reference is computed in 64 bits: at level 1, 65535 times a scale of 4294901760
            // overflows 32 bits.
            const unsigned long long want = std::min<unsigned long long>(65535, (static_cast<WORD>(i) * 1ULL * scale) >> 16);
            ASSERT_EQ(words[i], want) << "level " << level << " word " << static_cast<WORD>(i);
        }
    }
}

// The camera's exposure, F-number and focal length go into the developed
// JPEG as unsigned rationals, as EXIF defines them.
TEST_F(RawParserTest, JpegOutputCarriesShootingDataAsUnsignedRationals)
{
    RawTestDng dng;
    // 1/250 comes out as "1/250" by the 1/n rule; 5.6 is 1 or more and stays "28/5"; 35 becomes
    // "35/1".
    dng.exposureTime = 1.0 / 250;
    dng.fNumber = 5.6;
    dng.focalLength = 35;
    const std::string path = Dng("shot.dng", dng);
    CRawParser parser;
    ASSERT_EQ(parser.LoadCCDDataOnly(path.c_str(), nullptr), 1);
    const std::string out = TinyJpeg(dir_ / "out.jpg");
    // The shooting data come from the last successful load, so they are written before Close here,
    // though they would outlast it.
    ASSERT_EQ(parser.AddExifToJpeg(out.c_str()), 1);
    parser.Close();

    struct Want {
        const char* key;
        const char* value;
    } const wants[] = {{"Exif.Photo.ExposureTime", "1/250"},
                       {"Exif.Photo.FNumber", "28/5"},
                       {"Exif.Photo.FocalLength", "35/1"}};
    const std::string command = "exiv2 -q -Pkyv '" + out + "' 2>/dev/null";
    // The exiv2 program is checked only for reading back; the write above has already been tested.
    if (std::system("exiv2 --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the exiv2 program is not installed";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        printed += line;
    pclose(pipe);
    for (const Want& want : wants) {
        SCOPED_TRACE(want.key);
        // The line is found by its key, then key, type and value are read as the first three words
        // from there.
        const std::size_t at = printed.find(want.key);
        ASSERT_NE(at, std::string::npos) << printed;
        std::istringstream in(printed.substr(at));
        std::string key, type, value;
        in >> key >> type >> value;
        EXPECT_EQ(type, "Rational");
        EXPECT_EQ(value, want.value);
    }
}

// A real camera's file developed to JPEG: the shooting data the camera
// stored reaches the JPEG with its values, the numbers as unsigned rationals.
TEST_F(RawParserTest, CameraFileDevelopedToJpegCarriesItsShootingData)
{
    const std::string raw = std::string(QUILLO_CORPUS_DIR) + "/raw/kodak_dc50.kdc";
    if (!fs::exists(raw))
        GTEST_SKIP() << "corpus absent";
    if (std::system("exiv2 --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the exiv2 program is not installed";
    CRawParser parser;
    // Any non-zero answer will do: the camera file may be a mosaic or not.
    ASSERT_NE(parser.LoadCCDDataOnly(raw.c_str(), nullptr), 0);
    const std::string out = TinyJpeg(dir_ / "out.jpg");
    ASSERT_EQ(parser.AddExifToJpeg(out.c_str()), 1);
    parser.Close();

    // The camera's file keeps these values under Exif.Image keys; the developed JPEG gets them
    // under the keys UnsignedRational and FillExif use.
    const auto camera = Exiv2Items(raw);
    const auto written = Exiv2Items(out);
    const struct {
        const char* from;
        const char* to;
        bool rational;
    } carried[] = {
        {"Exif.Image.ExposureTime", "Exif.Photo.ExposureTime", true},
        {"Exif.Image.FNumber", "Exif.Photo.FNumber", true},
        {"Exif.Image.FocalLength", "Exif.Photo.FocalLength", true},
        {"Exif.Image.DateTime", "Exif.Image.DateTime", false},
        {"Exif.Image.DateTime", "Exif.Photo.DateTimeOriginal", false},
    };
    for (const auto& c : carried) {
        SCOPED_TRACE(c.to);
        const auto from = camera.find(c.from);
        ASSERT_NE(from, camera.end()) << "the camera's file lacks it";
        const auto to = written.find(c.to);
        ASSERT_NE(to, written.end());
        if (c.rational) {
            EXPECT_EQ(to->second.first, "Rational");
            const double want = RationalValue(from->second.second);
            // The relative tolerance of 1e-4 is the one UnsignedRational allows when it snaps a
            // value to 1/n.
            EXPECT_NEAR(RationalValue(to->second.second), want, want * 1e-4) << to->second.second;
        } else {
            // Dates are compared as exact text, since they are copied through as "YYYY:MM:DD
            // hh:mm:ss".
            EXPECT_EQ(to->second.second, from->second.second);
        }
    }
}

TEST(RawCorpus, RealCameraFile)
{
    const std::string path = std::string(QUILLO_CORPUS_DIR) + "/raw/kodak_dc50.kdc";
    if (!fs::exists(path))
        GTEST_SKIP() << "corpus absent";
    int w = 0, h = 0;
    // RawFileShape reads only headers; the developed size must match it, with the orientation
    // applied.
    ASSERT_TRUE(RawFileShape(path.c_str(), w, h));
    C16BitBitmap bitmap;
    ASSERT_TRUE(DevelopRawFile(path.c_str(), false, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), w);
    EXPECT_EQ(bitmap.GetHeight(), h);
}

} // namespace
