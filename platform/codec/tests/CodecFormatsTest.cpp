// Round trips through every format, thumbnails and shapes of every format,
// and saving through a temporary file.
#include "platform/codec/CodecInternal.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/CodecTestSupport.h"
#include "platform/codec/tests/OddPictures.h"

#include <gtest/gtest.h>

#include <cmath>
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

struct Format {
    const char* ext;
    bool keepsAlpha;
    DWORD type;
};

const Format kLossless[] = {
    {".bmp", false, QL_FILE_BMP}, {".png", true, QL_FILE_PNG}, {".tif", true, QL_FILE_TIFF},
    {".pcx", false, QL_FILE_PCX}, {".tga", true, QL_FILE_TGA},
};

void ExpectOpaqueCopy(const CQLImage& original, const CQLImage& loaded)
{
    ASSERT_TRUE(SameSize(original, loaded));
    EXPECT_EQ(MaxDiff(original, loaded, false), 0);
    const BYTE* p = loaded.GetBuffer(0, 0);
    for (std::size_t i = 3; i < loaded.GetAreaByteSize(); i += 4)
        ASSERT_EQ(p[i], 255) << "alpha must be 255 where the format has none";
}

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
    for (int x = 0; x < 16; ++x)
        holes.GetBuffer(x, 4)[3] = 0;
    holes.SetOwnAlpha(true);
    const std::string tpath = dir.File("holes.gif");
    ASSERT_EQ(codec.SaveFile(tpath.c_str(), &holes), 1);
    ASSERT_EQ(codec.LoadFile(tpath.c_str(), &loaded), 1);
    ASSERT_TRUE(SameSize(holes, loaded));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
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
    ASSERT_EQ(codec.SaveFile(path.c_str(), &photo), 1);
    EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_JPEG);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
    EXPECT_GT(Psnr(photo, loaded), 38.0);
}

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
            ASSERT_EQ(codec.Resample(&photo, &expected, 100, 40, 1), 1);
            EXPECT_GT(Psnr(expected, thumb), 24.0);
        }
        // A picture smaller than the size is not enlarged.
        CQLImage big;
        int w = 0, h = 0;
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
    EXPECT_EQ(codec.CreateThumbnail(dir.File("missing.jpg").c_str(), &thumb, 100, &w, &h, 0), 0);
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(Empty(thumb));
}

TEST(CodecFormats, PortraitThumbnail)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo, thumb;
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
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &b), 1);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        EXPECT_EQ(W(loaded), 30u);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing photo keeps its permissions";
        // A failed save (empty image) leaves the old file as it was.
        CQLImage empty;
        const auto before = ReadAll(path);
        EXPECT_EQ(codec.SaveFile(path.c_str(), &empty), 0);
        EXPECT_EQ(ReadAll(path), before);
    }
    // Nothing but the photos is left behind.
    for (const std::string& name : FilesIn(dir.Path()))
        EXPECT_EQ(name.rfind("over", 0), 0u) << name;
    // Unknown extensions, missing folders and folders as targets fail.
    EXPECT_EQ(codec.SaveFile(dir.File("x.txt").c_str(), &a), 0);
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
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const auto before = ReadAll(path);
        EXPECT_EQ(codec.SaveFile(path.c_str(), &b), 0);
        EXPECT_EQ(ReadAll(path), before);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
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
    const bool ok = qlcodec::WriteReplacing(path.c_str(), [&](int fd, const std::string&) -> bool {
        tempFd = fd;
        EXPECT_TRUE(qlcodec::WriteAll(fd, reinterpret_cast<const BYTE*>("partial"), 7));
        throw std::bad_alloc();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadAll(path), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"photo.png"});
    ASSERT_GE(tempFd, 0);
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
    EXPECT_EQ(bytes[66] | bytes[67] << 8, 65535);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
    EXPECT_EQ(MaxDiff(wide, loaded, false), 0);
}

TEST(CodecFormats, LoadFailureLeavesTheImageEmpty)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage image;
    MakePicture(image, 5, 5);
    EXPECT_EQ(codec.LoadFile(dir.File("missing.png").c_str(), &image), 0);
    EXPECT_TRUE(Empty(image));
    EXPECT_EQ(codec.LoadFile(nullptr, &image), 0);
    EXPECT_EQ(codec.LoadFile(dir.File("x").c_str(), nullptr), 0);
    EXPECT_EQ(codec.LoadFile(dir.Path().c_str(), &image), 0);
}

// The nearest 8-bit value of a 16-bit sample.
int Rounded(unsigned v)
{
    return static_cast<int>(std::lround(v * 255.0 / 65535.0));
}

// Every 16-bit value once, row by row.
std::vector<uint16_t> GreyRampRow(unsigned y)
{
    std::vector<uint16_t> row(256);
    for (unsigned x = 0; x < 256; ++x)
        row[x] = static_cast<uint16_t>(y * 256 + x);
    return row;
}

// The ramp as a 256 x 256 grey PNG of 16 bits a sample.
bool WriteGreyRampPng(const std::string& path)
{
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
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

// The ramp as a grey TIFF; white is 0 when minisWhite.
bool WriteGreyRamp(const std::string& path, bool minisWhite)
{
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
        ASSERT_TRUE(std::string(name).ends_with(".png") ? WriteGreyRampPng(path) : WriteGreyRamp(path, minisWhite));
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        ASSERT_EQ(W(loaded), 256u);
        int wrong = 0;
        for (unsigned v = 0; v < 65536; ++v) {
            const BYTE* p = loaded.GetBuffer(static_cast<int>(v % 256), static_cast<int>(v / 256));
            const int level = minisWhite ? 255 - Rounded(v) : Rounded(v);
            wrong += p[0] != level || p[1] != level || p[2] != level || p[3] != 255;
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
