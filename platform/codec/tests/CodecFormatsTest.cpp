// Round trips through every format, thumbnails and shapes of every format,
// and saving through a temporary file.
#include "imagecore/AlphaStrip.h"
#include "platform/codec/CodecInternal.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/CodecTestSupport.h"
#include "platform/codec/tests/OddPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace codectest;

namespace {

// Describes one format in a round trip. keepsAlpha says whether alpha is compared directly, or the
// original is first laid onto white. type is what GetFileType must report for the saved file.
struct Format {
    const char* ext;
    bool keepsAlpha;
    DWORD type;
};

const Format kLossless[] = {
    {".bmp", false, QL_FILE_BMP}, {".png", true, QL_FILE_PNG}, {".tif", true, QL_FILE_TIFF},
    {".pcx", false, QL_FILE_PCX}, {".tga", true, QL_FILE_TGA},
};

// Colours are compared through MaxDiff. Alpha is checked here, at every fourth byte from offset 3,
// and must be fully opaque.
void ExpectOpaqueCopy(const CQLImage& original, const CQLImage& loaded)
{
    ASSERT_TRUE(SameSize(original, loaded));
    EXPECT_EQ(MaxDiff(original, loaded, false), 0);
    const BYTE* p = loaded.GetBuffer(0, 0);
    for (std::size_t i = 3; i < loaded.GetAreaByteSize(); i += 4)
        ASSERT_EQ(p[i], 255) << "alpha must be 255 where the format has none";
}

// Each lossless format is saved and reloaded twice, once with an opaque picture and once with
// alpha. The file type and the shape read back from the file are checked too.
TEST(CodecFormats, LosslessRoundTrips)
{
    TempDir dir;
    CQLImageCodec codec;
    for (const Format& f : kLossless) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(std::string(f.ext) + (alpha ? " with alpha" : " opaque"));
            CQLImage original, loaded;
            MakePicture(original, 37, 23, alpha, 5);
            const std::string path = dir.File(std::string("pic") + (alpha ? "a" : "o") + f.ext);
            ASSERT_EQ(codec.SaveFile(path.c_str(), &original), 1);
            EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), f.type);
            ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
            if (alpha && f.keepsAlpha) {
                EXPECT_EQ(MaxDiff(original, loaded, true), 0);
            } else if (alpha) {
                // A format without alpha has the picture laid onto white.
                ASSERT_TRUE(imagecore::AlphaStrip(original, RGB(255, 255, 255)));
                // The original has been composited onto white, so the loaded copy must equal that
                // composite and be opaque.
                ExpectOpaqueCopy(original, loaded);
            } else {
                ExpectOpaqueCopy(original, loaded);
            }
            int w = 0, h = 0;
            EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 1);
            EXPECT_EQ(w, 37);
            EXPECT_EQ(h, 23);
        }
    }
}

TEST(CodecFormats, GifRoundTrips)
{
    TempDir dir;
    CQLImageCodec codec;
    // Few colours: exact.
    CQLImage few, loaded;
    MakeFewColours(few, 40, 30, 200);
    const std::string path = dir.File("few.gif");
    ASSERT_EQ(codec.SaveFile(path.c_str(), &few), 1);
    EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_GIF);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
    ExpectOpaqueCopy(few, loaded);

    // Transparency: alpha below 128 becomes alpha 0, the rest 255 and exact.
    CQLImage holes;
    MakeFewColours(holes, 16, 9, 50);
    // Row 4 is made fully transparent; every other pixel keeps its alpha.
    for (int x = 0; x < 16; ++x)
        holes.GetBuffer(x, 4)[3] = 0;
    holes.SetOwnAlpha(true);
    const std::string tpath = dir.File("holes.gif");
    ASSERT_EQ(codec.SaveFile(tpath.c_str(), &holes), 1);
    ASSERT_EQ(codec.LoadFile(tpath.c_str(), &loaded), 1);
    ASSERT_TRUE(SameSize(holes, loaded));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            // Only opaque pixels must keep their exact colour; the colour of transparent pixels is
            // not compared.
            EXPECT_EQ(loaded.GetBuffer(x, y)[3], y == 4 ? 0 : 255);
            if (y != 4) {
                EXPECT_TRUE(loaded.GetPixel2(x, y) == holes.GetPixel2(x, y));
            }
        }

    // Many colours: quantised, close.
    CQLImage photo;
    MakePicture(photo, 64, 48);
    const std::string ppath = dir.File("many.gif");
    ASSERT_EQ(codec.SaveFile(ppath.c_str(), &photo), 1);
    ASSERT_EQ(codec.LoadFile(ppath.c_str(), &loaded), 1);
    ASSERT_TRUE(SameSize(photo, loaded));
    EXPECT_GT(Psnr(photo, loaded), 26.0); // giflib median cut, no dithering
}

TEST(CodecFormats, JpegRoundTripPsnr)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo, loaded;
    MakePicture(photo, 160, 120);
    struct { const char* name; int quality; double minPsnr; } cases[] = {
        {"q95.jpg", 95, 38.0}, {"q75.jpg", 75, 33.0}, {"q195.jpg", 195, 40.0}};
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, c.quality, 72), 1);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        const double psnr = Psnr(photo, loaded);
        std::printf("JPEG quality %d: PSNR %.2f dB\n", c.quality, psnr);
        EXPECT_GT(psnr, c.minPsnr) << c.name;
        const BYTE* p = loaded.GetBuffer(0, 0);
        for (std::size_t i = 3; i < loaded.GetAreaByteSize(); i += 4)
            ASSERT_EQ(p[i], 255);
    }
    // SaveFile picks JPEG by the name.
    const std::string path = dir.File("byname.JPEG");
    // The upper-case ".JPEG" extension must still select the JPEG writer.
    ASSERT_EQ(codec.SaveFile(path.c_str(), &photo), 1);
    EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_JPEG);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
    EXPECT_GT(Psnr(photo, loaded), 38.0);
}

// A 300x120 picture is saved in every format. A thumbnail of size 100 scales the longer side to
// 100, so the height becomes 120*100/300 = 40. This holds for both flag values, while w and h
// report the source size.
TEST(CodecFormats, ThumbnailsOfEveryFormat)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo;
    MakePicture(photo, 300, 120);
    for (const char* ext : {".jpg", ".bmp", ".png", ".tif", ".gif", ".pcx", ".tga"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.File(std::string("t") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &photo), 1);
        for (int flag : {0, 1}) {
            CQLImage thumb;
            int w = 0, h = 0;
            ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 100, &w, &h, flag), 1);
            EXPECT_EQ(w, 300);
            EXPECT_EQ(h, 120);
            EXPECT_EQ(W(thumb), 100u);
            EXPECT_EQ(H(thumb), 40u);
            // The thumbnail looks like the picture made small.
            CQLImage expected;
            // The reference is the picture resampled directly to 100x40; the thumbnail only has to
            // be close to it, not identical.
            ASSERT_EQ(codec.Resample(&photo, &expected, 100, 40, 1), 1);
            EXPECT_GT(Psnr(expected, thumb), 24.0);
        }
        // A picture smaller than the size is not enlarged.
        CQLImage big;
        int w = 0, h = 0;
        // A size of 512 exceeds both sides, so the thumbnail keeps 300x120.
        ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &big, 512, &w, &h, 1), 1);
        EXPECT_EQ(W(big), 300u);
        EXPECT_EQ(H(big), 120u);
        int sw = 0, sh = 0;
        EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &sw, &sh), 1);
        EXPECT_EQ(sw, 300);
        EXPECT_EQ(sh, 120);
    }
    CQLImage thumb;
    int w = 7, h = 7;
    // A missing file returns 0, resets w from 7 to 0 and leaves the thumbnail empty.
    EXPECT_EQ(codec.CreateThumbnail(dir.File("missing.jpg").c_str(), &thumb, 100, &w, &h, 0), 0);
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(Empty(thumb));
}

TEST(CodecFormats, PortraitThumbnail)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo, thumb;
    // 90x1000 at size 100: the height is the longer side, so it becomes 100, and the width becomes
    // 90*100/1000 = 9.
    MakePicture(photo, 90, 1000);
    const std::string path = dir.File("tall.jpg");
    ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, 90, 72), 1);
    int w = 0, h = 0;
    ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 100, &w, &h, 0), 1);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(H(thumb), 100u);
    EXPECT_EQ(W(thumb), 9u);
}

TEST(CodecFormats, SavingReplacesThroughATemporaryFile)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage a, b, loaded;
    MakePicture(a, 20, 10, false, 1);
    MakePicture(b, 30, 15, false, 2);
    for (const char* ext : {".jpg", ".bmp", ".png", ".tif", ".gif", ".pcx", ".tga"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.File(std::string("over") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &a), 1);
        // Mode 0640 differs from what a new file would get, so the check after the second save
        // shows the replacement took the old file's permissions.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &b), 1);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        EXPECT_EQ(W(loaded), 30u);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing photo keeps its permissions";
        // A failed save (empty image) leaves the old file as it was.
        CQLImage empty;
        // The bytes are captured first, so the failed save below can be shown to leave the file
        // unchanged.
        const auto before = ReadAll(path);
        EXPECT_EQ(codec.SaveFile(path.c_str(), &empty), 0);
        EXPECT_EQ(ReadAll(path), before);
    }
    // Nothing but the photos is left behind.
    for (const std::string& name : FilesIn(dir.Path()))
        EXPECT_EQ(name.rfind("over", 0), 0u) << name;
    // Unknown extensions, missing folders and folders as targets fail.
    EXPECT_EQ(codec.SaveFile(dir.File("x.txt").c_str(), &a), 0);
    // Covers, in order: a missing parent folder, a folder as the target (through both save calls),
    // a null path and a null image.
    EXPECT_EQ(codec.SaveFile(dir.File("no/such/x.png").c_str(), &a), 0);
    EXPECT_EQ(codec.SaveFile(dir.Path().c_str(), &a), 0);
    EXPECT_EQ(codec.SaveJpegFile(dir.Path().c_str(), &a, 90, 72), 0);
    EXPECT_EQ(codec.SaveFile(nullptr, &a), 0);
    EXPECT_EQ(codec.SaveFile(dir.File("y.png").c_str(), nullptr), 0);
}

TEST(CodecFormats, SavingOverAReadOnlyPhotoIsRefusedForEveryFormat)
{
    // A photo the user marked read-only is not replaced, not even by the
    // superuser, whom the permission itself would not stop.
    TempDir dir;
    CQLImageCodec codec;
    CQLImage a, b;
    MakePicture(a, 8, 6, false, 1);
    MakePicture(b, 12, 5, false, 2);
    for (const char* ext : {".jpg", ".bmp", ".png", ".tif", ".gif", ".pcx", ".tga"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.File(std::string("ro") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &a), 1);
        // Mode 0444 marks the photo read-only; the second save must fail and leave its bytes and
        // mode unchanged.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const auto before = ReadAll(path);
        EXPECT_EQ(codec.SaveFile(path.c_str(), &b), 0);
        EXPECT_EQ(ReadAll(path), before);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
    // Exactly seven files remain, one per extension, so no temporary file was left after the
    // refusals.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 7u) << "no temporary file is left";
}

TEST(CodecFormats, AWriterThatThrowsLeavesNoTemporaryFile)
{
    // An encoder's std::bad_alloc must not leave the temporary file (or its
    // descriptor) behind, nor escape through the plug-in interface.
    TempDir dir;
    const std::string path = dir.File("photo.png");
    WriteAllBytes(path, {1, 2, 3});
    int tempFd = -1;
    // The callback gets the temporary file's descriptor and a string it ignores. It writes 7 bytes
    // and then throws, and WriteReplacing must turn that into false instead of letting the
    // exception escape.
    const bool ok = qlcodec::WriteReplacing(path.c_str(), [&](int fd, const std::string&) -> bool {
        tempFd = fd;
        EXPECT_TRUE(qlcodec::WriteAll(fd, reinterpret_cast<const BYTE*>("partial"), 7));
        throw std::bad_alloc();
    });
    EXPECT_FALSE(ok);
    // The target keeps its original three bytes, and the folder holds nothing but it.
    EXPECT_EQ(ReadAll(path), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"photo.png"});
    ASSERT_GE(tempFd, 0);
    // F_GETFD returns -1 on a descriptor that is not open, which shows the temporary file was
    // closed.
    EXPECT_EQ(fcntl(tempFd, F_GETFD), -1) << "the temporary file's descriptor is closed";
}

TEST(CodecFormats, PcxOfTheWidestPictureKeepsItsLineLength)
{
    // 65535 pixels: an even line length would not fit the 16-bit field.
    TempDir dir;
    CQLImageCodec codec;
    CQLImage wide, loaded;
    MakePicture(wide, 65535, 2);
    const std::string path = dir.File("wide.pcx");
    ASSERT_EQ(codec.SaveFile(path.c_str(), &wide), 1);
    const auto bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 128u);
    // Offsets 66 and 67 hold the PCX header's little-endian bytes-per-line field. It must state
    // the odd width 65535 as it is.
    EXPECT_EQ(bytes[66] | bytes[67] << 8, 65535);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
    EXPECT_EQ(MaxDiff(wide, loaded, false), 0);
}

TEST(CodecFormats, LoadFailureLeavesTheImageEmpty)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage image;
    // The image starts out non-empty so the test can show that a failed load clears it.
    MakePicture(image, 5, 5);
    EXPECT_EQ(codec.LoadFile(dir.File("missing.png").c_str(), &image), 0);
    EXPECT_TRUE(Empty(image));
    // A null path, a null image and a folder must each fail.
    EXPECT_EQ(codec.LoadFile(nullptr, &image), 0);
    EXPECT_EQ(codec.LoadFile(dir.File("x").c_str(), nullptr), 0);
    EXPECT_EQ(codec.LoadFile(dir.Path().c_str(), &image), 0);
}

// The nearest 8-bit value of a 16-bit sample.
int Rounded(unsigned v)
{
    // Rounds a 16-bit value to the nearest 8-bit level. For example, 128 gives 0.498, so 0, while
    // 129 gives 0.502, so 1.
    return static_cast<int>(std::lround(v * 255.0 / 65535.0));
}

// Every 16-bit value once, row by row.
std::vector<uint16_t> GreyRampRow(unsigned y)
{
    // Row y holds y*256 through y*256+255, so 256 rows cover 0 through 65535 exactly once.
    std::vector<uint16_t> row(256);
    for (unsigned x = 0; x < 256; ++x)
        row[x] = static_cast<uint16_t>(y * 256 + x);
    return row;
}

// The ramp as a 256 x 256 grey PNG of 16 bits a sample.
bool WriteGreyRampPng(const std::string& path)
{
    // On a libpng error, longjmp returns here with setjmp non-zero and written stays false.
    // written is volatile so its value is still reliable after the jump.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, 256, 256, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_swap(png); // the rows are in this machine's order
        for (unsigned y = 0; y < 256; ++y) {
            std::vector<uint16_t> row = GreyRampRow(y);
            png_write_row(png, reinterpret_cast<png_bytep>(row.data()));
        }
        png_write_end(png, nullptr);
        written = true;
    }
    // Runs on both the success and the error path. The file is closed after it, and the result is
    // true only if both the write and the close succeeded.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

// The ramp as a grey TIFF; white is 0 when minisWhite.
bool WriteGreyRamp(const std::string& path, bool minisWhite)
{
    // Writes the same ramp as 16-bit grey in strips of 16 rows. With minisWhite, the file's 0
    // means white.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 256u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 256u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, minisWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16u);
    bool ok = true;
    for (unsigned y = 0; y < 256 && ok; ++y) {
        std::vector<uint16_t> row = GreyRampRow(y);
        // TIFFWriteScanline returns 1 on success; the loop stops at the first failure.
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Samples of 16 bits are read as the nearest 8-bit value, not their high
// byte: the error is at most half a step (128 of 65535), never nearly one.
TEST(CodecFormats, SixteenBitSamplesAreRounded)
{
    TempDir dir;
    CQLImageCodec codec;
    const struct {
        const char* name;
        bool alpha;
    } colour[] = {{"rgb16.png", false}, {"rgba16.png", true}, {"rgb16.tif", false}, {"rgba16.tif", true}};
    for (const auto& file : colour) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.File(file.name);
        ASSERT_TRUE(oddpictures::Write16BitPicture(path, 256, 256, file.alpha));
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), 256u);
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const BYTE* p = loaded.GetBuffer(x, y);
                // The buffer holds B, G, R, A, so byte 0 is compared with Sample16 channel 2.
                // Without alpha, byte 3 must be 255.
                const int expected[4] = {Rounded(oddpictures::Sample16(x, y, 2)), Rounded(oddpictures::Sample16(x, y, 1)),
                                         Rounded(oddpictures::Sample16(x, y, 0)),
                                         file.alpha ? Rounded(oddpictures::Sample16(x, y, 3)) : 255};
                for (int k = 0; k < 4; ++k)
                    wrong += p[k] != expected[k];
            }
        EXPECT_EQ(wrong, 0);
    }
    const struct {
        const char* name;
        bool minisWhite;
    } grey[] = {{"grey16.png", false}, {"black16.tif", false}, {"white16.tif", true}};
    for (const auto& [name, minisWhite] : grey) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        // The writer is chosen by extension: the PNG writer for ".png", the TIFF writer otherwise.
        ASSERT_TRUE(std::string(name).ends_with(".png") ? WriteGreyRampPng(path) : WriteGreyRamp(path, minisWhite));
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), 256u);
        int wrong = 0;
        for (unsigned v = 0; v < 65536; ++v) {
            // Pixel (v%256, v/256) holds the value v, matching the layout of GreyRampRow.
            const BYTE* p = loaded.GetBuffer(static_cast<int>(v % 256), static_cast<int>(v / 256));
            // minisWhite inverts the levels, so a stored 0 must show as 255.
            const int level = minisWhite ? 255 - Rounded(v) : Rounded(v);
            wrong += p[0] != level || p[1] != level || p[2] != level || p[3] != 255;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// CMYK of either depth, its inks contiguous or in planes, opens as the
// light its inks leave, (1 - ink) x (1 - black), less than a step off;
// 16-bit CMYK with an alpha the reader does not take is named as a kind it
// does not read, not as a damaged file.
TEST(CodecFormats, CmykTiffOfEitherDepthOpens)
{
    TempDir dir;
    const struct {
        const char* name;
        int bits;
        bool planar;
    } files[] = {{"cmyk8.tif", 8, false}, {"cmyk8planes.tif", 8, true}, {"cmyk16.tif", 16, false},
                 {"cmyk16planes.tif", 16, true}};
    constexpr int kWidth = 40, kHeight = 30;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.File(file.name);
        // Each file is written at 40x30 with 8- or 16-bit inks, either contiguous or in planes.
        ASSERT_TRUE(oddpictures::WriteCmykTiff(path, kWidth, kHeight, file.bits, file.planar));
        CQLImage loaded;
        ASSERT_EQ(CQLImageCodec().LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), static_cast<UINT>(kWidth));
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const BYTE* p = loaded.GetBuffer(x, y);
                auto ink = [&](int c) {
                    const unsigned v = oddpictures::CmykSample16(x, y, c);
                    // At 8 bits, the test takes the ink as the high byte of the 16-bit sample,
                    // scaled by 255.
                    return file.bits == 16 ? v / 65535.0 : (v >> 8) / 255.0;
                };
                for (int c = 0; c < 3; ++c) {
                    // For example, cyan 0.5 with black 0.5 gives 255*0.5*0.5 = 63.75, so either 63
                    // or 64 is accepted. p[2-c] maps ink 0 to byte 2, the red byte of B, G, R, A.
                    const double light = 255 * (1 - ink(c)) * (1 - ink(3));
                    wrong += std::abs(p[2 - c] - light) >= 1;
                }
                wrong += p[3] != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
    const std::string withAlpha = dir.File("cmyk16alpha.tif");
    // The extra true argument requests an alpha sample; this 16-bit CMYK variant must be refused.
    ASSERT_TRUE(oddpictures::WriteCmykTiff(withAlpha, kWidth, kHeight, 16, false, true));
    CQLImage image;
    EXPECT_EQ(CQLImageCodec().LoadFile(withAlpha.c_str(), &image), 0);
    // The nullptr second argument is accepted. The failure must be reported as
    // QL_LOAD_UNSUPPORTED_KIND, the code that marks a kind the reader does not take rather than
    // damage.
    EXPECT_EQ(CQLImageCodec::GetLoadFailure(withAlpha.c_str(), nullptr), QL_LOAD_UNSUPPORTED_KIND);
}


namespace cielab {

// The sRGB colours of the ramps: grey, red, green and blue at every level.
constexpr int kRamps = 4;

// Ramp 0 sets all three channels to the level; ramp r from 1 to 3 sets only channel r-1. For
// example, ramp 2 at level 10 gives (0, 10, 0).
void RampColour(int ramp, int level, int rgb[3])
{
    for (int c = 0; c < 3; ++c)
        rgb[c] = ramp == 0 || ramp == c + 1 ? level : 0;
}

// Decodes an sRGB level to linear light, using the linear segment below 0.04045 and the 2.4 power
// curve above it.
double Linear(int level)
{
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The CIE f function: a cube root above (6/29)^3, about 0.008856, and a straight line below it.
double F(double t)
{
    constexpr double kDelta = 6.0 / 29;
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29;
}

// sRGB to CIE L*a*b* (D65 white) by the exact formulas.
void ToLab(const int rgb[3], double lab[3])
{
    const double r = Linear(rgb[0]), g = Linear(rgb[1]), b = Linear(rgb[2]);
    // X and Z are divided by the D65 white point, so sRGB white gives x = y = z = 1, which makes
    // L* 100 and a*, b* 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    lab[0] = 116 * F(y) - 16;
    lab[1] = 500 * (F(x) - F(y));
    lab[2] = 200 * (F(y) - F(z));
}

double FInverse(double t)
{
    constexpr double kDelta = 6.0 / 29;
    // The inverse of F: a cube above 6/29, the line's inverse below it.
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29);
}

int Encoded(double linear)
{
    // Out-of-gamut linear values are clamped to 0..1 before encoding, so the result always lies in
    // 0..255.
    const double c = std::clamp(linear, 0.0, 1.0);
    return int(std::lround(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055)));
}

// CIE L*a*b* (D65 white) to sRGB by the exact formulas.
void FromLab(const double lab[3], int rgb[3])
{
    const double fy = (lab[0] + 16) / 116;
    const double x = 0.95047 * FInverse(fy + lab[1] / 500), y = FInverse(fy), z = 1.08883 * FInverse(fy - lab[2] / 200);
    rgb[0] = Encoded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    rgb[1] = Encoded(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    rgb[2] = Encoded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
}

// The Lab a file of the depth stores for a colour.
void Stored(const double lab[3], int bits, long stored[3])
{
    // At 8 bits, L* maps 0..100 onto 0..255, and a*, b* are whole units clamped to -128..127. At
    // 16 bits, L* maps onto 0..65535, and a*, b* are in 1/256 units clamped to -32768..32767. For
    // example, L* 50 at 8 bits gives 127.5, which rounds to 128.
    const double most = bits == 8 ? 255 : 65535, step = bits == 8 ? 1 : 256, limit = bits == 8 ? 127 : 32767;
    stored[0] = std::lround(lab[0] * most / 100);
    for (int c = 1; c < 3; ++c)
        stored[c] = std::clamp(std::lround(lab[c] * step), -long(limit) - 1, long(limit));
}

// What the file stores for a ramp's colour shows, converted back exactly:
// at 16 bits the colour itself; at 8 bits whole steps of a* and b* may move
// a saturated colour's other channels a few levels up the curve's steep toe.
void Expected(int ramp, int level, int bits, int rgb[3])
{
    // Runs the colour through the same quantisation the file applies and converts back, so the
    // expectation includes the storage error.
    int source[3];
    double lab[3];
    long stored[3];
    RampColour(ramp, level, source);
    ToLab(source, lab);
    Stored(lab, bits, stored);
    const double step = bits == 8 ? 1 : 256;
    // Undoes the scaling in Stored: L* back to 0..100, and a*, b* divided by their step.
    const double back[3] = {stored[0] * 100.0 / (bits == 8 ? 255 : 65535), stored[1] / step, stored[2] / step};
    FromLab(back, rgb);
}

// The ramps as a CIELab TIFF of 8 or 16 bits, a row a ramp: L* over the
// depth's range, a* and b* signed (in 1/256 steps at 16 bits).
bool WriteLabTiff(const std::string& path, int bits)
{
    // Writes 256 pixels per row and one strip per row, with one ramp per row.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 256);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRamps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    bool ok = true;
    for (int ramp = 0; ramp < kRamps && ok; ++ramp) {
        std::vector<uint8_t> row8;
        std::vector<uint16_t> row16;
        for (int level = 0; level < 256; ++level) {
            int rgb[3];
            double lab[3];
            long stored[3];
            RampColour(ramp, level, rgb);
            ToLab(rgb, lab);
            Stored(lab, bits, stored);
            // Negative a* and b* are cast to unsigned types, which stores their two's-complement
            // bit pattern. For example, -1 becomes 255 at 8 bits and 65535 at 16.
            for (long v : stored) {
                if (bits == 8)
                    row8.push_back(static_cast<uint8_t>(v));
                else
                    row16.push_back(static_cast<uint16_t>(v));
            }
        }
        // Only the vector that matches the depth was filled, so only that one is passed to
        // libtiff.
        void* row = bits == 8 ? static_cast<void*>(row8.data()) : static_cast<void*>(row16.data());
        ok = TIFFWriteScanline(tif, row, static_cast<uint32_t>(ramp), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace cielab

// Lab TIFFs of the grey, red, green and blue ramps, in 8 and 16 bits, open
// as the sRGB colours they hold (at 16 bits, those they were made from),
// deep shadows included.
TEST(CodecFormats, LabTiffOpensAsItsSrgbColoursDeepShadowsIncluded)
{
    TempDir dir;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const std::string path = dir.File("lab" + std::to_string(bits) + ".tif");
        ASSERT_TRUE(cielab::WriteLabTiff(path, bits));
        CQLImage loaded;
        ASSERT_EQ(CQLImageCodec().LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), 256u);
        ASSERT_EQ(H(loaded), UINT(cielab::kRamps));
        int wrong = 0;
        for (int ramp = 0; ramp < cielab::kRamps; ++ramp)
            for (int level = 0; level < 256; ++level) {
                int rgb[3], source[3];
                cielab::Expected(ramp, level, bits, rgb);
                cielab::RampColour(ramp, level, source);
                // At 16 bits the quantisation must be fine enough that the round-tripped colour
                // equals the source exactly. This asserts the helper itself, before the decoder is
                // checked.
                if (bits == 16) {
                    ASSERT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(source, source + 3)) << level;
                }
                const BYTE* p = loaded.GetBuffer(level, ramp);
                const int shown[3] = {p[2], p[1], p[0]};
                bool near = true;
                // Each channel may be up to 2 levels off the expected colour.
                for (int c = 0; c < 3; ++c)
                    near = near && std::abs(shown[c] - rgb[c]) <= 2;
                // Only the first 8 misses are reported one by one; wrong still counts them all.
                if (!near && ++wrong <= 8)
                    ADD_FAILURE() << "ramp " << ramp << " level " << level << ": " << shown[0] << ", " << shown[1]
                                  << ", " << shown[2];
            }
        EXPECT_EQ(wrong, 0);
    }
}

namespace alphalayouts {

// A TIFF layout with an alpha sample: colours stored premultiplied by it
// (associated) or as they are (unassociated).
struct Layout {
    const char* name;
    int bits;
    bool grey;
    bool associated;
    bool planar;
    // When both tile fields are 0, the file is written in strips of 8 rows.
    uint32_t tileWidth, tileHeight; // 0: strips
    bool padded = false; // uncompressed tiles, each stored with bytes to spare, as other tools write them
};

// 53x37 is not a multiple of any tile size used, so every tiled layout has partly filled edge
// tiles.
constexpr uint32_t kW = 53, kH = 37;

// The straight colour sample c (of the grey or RGB samples) and alpha of a
// pixel, at full scale of the depth: every level of alpha down to 0.
unsigned StraightSample(uint32_t x, uint32_t y, int c, unsigned most)
{
    // A multiplicative hash taken modulo most+1, which spreads the samples across the depth's full
    // range.
    return static_cast<unsigned>((x * 37u + y * 11u + unsigned(c) * 97u) * 2654435761u % (most + 1));
}
unsigned AlphaSample(uint32_t x, uint32_t y, unsigned most)
{
    // Pixel index times 40503, modulo most+1. Pixel (0,0) always gets alpha 0.
    return static_cast<unsigned>((x + y * kW) * 40503u % (most + 1));
}

// The sample as the file holds it: premultiplied when associated.
unsigned StoredSample(const Layout& l, uint32_t x, uint32_t y, int c)
{
    // Sample index colours, which is 1 for grey and 3 for RGB, is the alpha. Lower indices are
    // colours, premultiplied when associated. For example, v 200 with a 128 at 8 bits gives
    // 200*128/255 = 100.39, so 100.
    const unsigned most = l.bits == 16 ? 65535u : 255u;
    const int colours = l.grey ? 1 : 3;
    const unsigned a = AlphaSample(x, y, most);
    if (c == colours)
        return a;
    const unsigned v = StraightSample(x, y, c, most);
    return l.associated ? static_cast<unsigned>(std::lround(double(v) * a / most)) : v;
}

bool WriteLayout(const std::string& path, const Layout& l)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    // Grey plus alpha gives 2 samples per pixel, RGB plus alpha gives 4; the extra-samples tag
    // marks the last one as associated or unassociated alpha.
    const int spp = l.grey ? 2 : 4;
    const uint16_t kind = l.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    // Padded layouts write raw tiles, so they are stored uncompressed.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.padded ? COMPRESSION_NONE : COMPRESSION_LZW);
    const int bytes = l.bits / 8;
    // Samples of a region, in the file's layout, in this machine's order.
    auto fill = [&](std::vector<BYTE>& buf, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, int plane) {
        const int per = l.planar ? 1 : spp;
        buf.assign(std::size_t{w} * h * per * bytes, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int s = 0; s < per; ++s) {
                    const uint32_t px = x0 + x, py = y0 + y;
                    const unsigned v = px < kW && py < kH ? StoredSample(l, px, py, l.planar ? plane : s) : 0;
                    const std::size_t at = ((std::size_t{y} * w + x) * per + s) * bytes;
                    if (bytes == 2) {
                        const uint16_t v16 = static_cast<uint16_t>(v);
                        std::memcpy(&buf[at], &v16, 2);
                    } else {
                        buf[at] = static_cast<BYTE>(v);
                    }
                }
    };
    bool ok = true;
    std::vector<BYTE> buf;
    // Planar layouts write every tile or row of plane 0 first, then each following plane.
    const int planes = l.planar ? spp : 1;
    if (l.tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tileHeight);
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < kH; y += l.tileHeight)
                for (uint32_t x = 0; x < kW && ok; x += l.tileWidth) {
                    fill(buf, x, y, l.tileWidth, l.tileHeight, p);
                    if (l.padded) {
                        // Appends 256 extra bytes. The raw write stores the buffer as given, so
                        // each tile's stored size exceeds what its pixels need.
                        buf.resize(buf.size() + 256);
                        const uint32_t tile = TIFFComputeTile(tif, x, y, 0, static_cast<uint16_t>(p));
                        ok = TIFFWriteRawTile(tif, tile, buf.data(), tmsize_t(buf.size())) > 0;
                    } else {
                        ok = TIFFWriteTile(tif, buf.data(), x, y, 0, static_cast<uint16_t>(p)) > 0;
                    }
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8u);
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < kH && ok; ++y) {
                fill(buf, 0, y, kW, 1, p);
                // In strips, each row is written separately for each plane, at its row index.
                ok = TIFFWriteScanline(tif, buf.data(), y, static_cast<uint16_t>(p)) == 1;
            }
    }
    TIFFClose(tif);
    return ok;
}

} // namespace alphalayouts

// Alpha in every layout reads as straight alpha: associated alpha's colours
// divided by it, unassociated ones as stored, at 8 and 16 bits, in strips,
// planes and tiles (tiles of any size TIFF allows, multiples of 16).
TEST(CodecFormats, AlphaOfEveryLayoutReadsStraight)
{
    using namespace alphalayouts;
    // Covers both alpha kinds at 8 and 16 bits, in strips, planes and tiles of several sizes, plus
    // grey with alpha and two padded tile layouts.
    const Layout layouts[] = {
        {"assoc8.tif", 8, false, true, false, 0, 0},         {"assoc16.tif", 16, false, true, false, 0, 0},
        {"assoc8planar.tif", 8, false, true, true, 0, 0},    {"assoc16planar.tif", 16, false, true, true, 0, 0},
        {"assoc8tiled.tif", 8, false, true, false, 16, 16},  {"assoc16tiled.tif", 16, false, true, false, 48, 80},
        {"assoc8tplanar.tif", 8, false, true, true, 32, 16}, {"unassoc8planar.tif", 8, false, false, true, 0, 0},
        {"unassoc16planar.tif", 16, false, false, true, 0, 0}, {"unassoc8tiled.tif", 8, false, false, false, 48, 80},
        {"unassoc16tiled.tif", 16, false, false, false, 16, 32}, {"greyalpha16.tif", 16, true, false, false, 0, 0},
        {"greyassoc8.tif", 8, true, true, false, 0, 0},      {"greyalpha8tiled.tif", 8, true, false, false, 16, 16},
        {"padded48x80.tif", 8, false, false, false, 48, 80, true}, {"padded16.tif", 16, false, true, false, 48, 80, true},
    };
    TempDir dir;
    CQLImageCodec codec;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = dir.File(l.name);
        ASSERT_TRUE(WriteLayout(path, l));
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), kW);
        const unsigned most = l.bits == 16 ? 65535u : 255u;
        int wrong = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                // Index 1 for grey and 3 for RGB is the alpha sample.
                const unsigned a = StoredSample(l, x, y, l.grey ? 1 : 3);
                auto colour = [&](int c) {
                    const unsigned v = StoredSample(l, x, y, l.grey ? 0 : c);
                    if (!l.associated)
                        return static_cast<int>(std::lround(double(v) * 255 / most));
                    // Unassociated colours scale to 8 bits as stored. Associated colours are
                    // divided by alpha, with v*255/a capped at 255, and alpha 0 gives colour 0.
                    // For example, v 100 with a 128 gives 199.2, so 199.
                    return a == 0 ? 0 : static_cast<int>(std::lround(std::min(255.0, double(v) * 255 / a)));
                };
                // The buffer holds B, G, R, A, so the colour order is reversed and alpha is scaled
                // to 8 bits last.
                const int expected[4] = {colour(2), colour(1), colour(0),
                                         static_cast<int>(std::lround(double(a) * 255 / most))};
                const BYTE* p = loaded.GetBuffer(static_cast<int>(x), static_cast<int>(y));
                for (int k = 0; k < 4; ++k)
                    wrong += p[k] != expected[k];
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
