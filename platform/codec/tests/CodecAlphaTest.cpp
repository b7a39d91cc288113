// Which pictures the writers store with an alpha channel: only those whose
// fourth byte is their own transparency, as other programs will read them.
#include "platform/codec/tests/CodecTestSupport.h"

#include "imagecore/tests/AlphaDisc.h"

#include <png.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace codectest;

namespace {

// The file's pixels as libpng or libtiff gives them, R, G, B, A; which
// reader by the name's ending. Empty when the reader refuses the file.
std::vector<BYTE> ReadRgbaElsewhere(const std::string& path, bool* hasAlphaChannel)
{
    std::vector<BYTE> rgba;
    if (path.ends_with(".png")) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return {};
        *hasAlphaChannel = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
            return {};
        return rgba;
    }
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    uint32_t w = 0, h = 0;
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    *hasAlphaChannel = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds) == 1 && extra > 0;
    std::vector<uint32_t> raster(std::size_t{w} * h);
    const bool ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tif);
    if (!ok)
        return {};
    for (uint32_t v : raster) {
        rgba.push_back(static_cast<BYTE>(TIFFGetR(v)));
        rgba.push_back(static_cast<BYTE>(TIFFGetG(v)));
        rgba.push_back(static_cast<BYTE>(TIFFGetB(v)));
        rgba.push_back(static_cast<BYTE>(TIFFGetA(v)));
    }
    return rgba;
}

// An effect's leftovers in byte 3: zeros and scratch values, no transparency.
void ScribbleAlpha(CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            image.GetBuffer(static_cast<int>(x), static_cast<int>(y))[3] = static_cast<BYTE>((x * 7 + y) % 3 ? 0 : x);
}

} // namespace

TEST(CodecAlpha, ScratchInTheFourthByteIsNeverWrittenAsTransparency)
{
    TempDir dir;
    CQLImageCodec codec;
    for (const char* ext : {".png", ".tif", ".tga"}) {
        SCOPED_TRACE(ext);
        CQLImage photo;
        MakePicture(photo, 21, 13);
        ScribbleAlpha(photo);
        const std::string path = dir.File(std::string("scratch") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &photo), 1);
        if (std::string(ext) == ".tga") {
            // 24 bits a pixel and no attribute bits: nothing another program
            // could take for alpha.
            const std::vector<unsigned char> bytes = ReadAll(path);
            ASSERT_GT(bytes.size(), 18u);
            EXPECT_EQ(bytes[16], 24);
            EXPECT_EQ(bytes[17] & 0x0F, 0);
        } else {
            bool alphaChannel = true;
            const std::vector<BYTE> rgba = ReadRgbaElsewhere(path, &alphaChannel);
            ASSERT_EQ(rgba.size(), 21u * 13 * 4);
            EXPECT_FALSE(alphaChannel);
            for (std::size_t i = 3; i < rgba.size(); i += 4)
                ASSERT_EQ(rgba[i], 255) << "pixel " << i / 4;
        }
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        EXPECT_FALSE(loaded.HasOwnAlpha());
        EXPECT_EQ(MaxDiff(photo, loaded, false), 0);
    }
}

TEST(CodecAlpha, OwnTransparencyIsWrittenAndKnownAgainOnLoading)
{
    TempDir dir;
    CQLImageCodec codec;
    for (const char* ext : {".png", ".tif", ".tga"}) {
        SCOPED_TRACE(ext);
        CQLImage photo;
        MakePicture(photo, 21, 13, true);
        const std::string path = dir.File(std::string("own") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &photo), 1);
        if (std::string(ext) != ".tga") {
            bool alphaChannel = false;
            const std::vector<BYTE> rgba = ReadRgbaElsewhere(path, &alphaChannel);
            ASSERT_EQ(rgba.size(), 21u * 13 * 4);
            EXPECT_TRUE(alphaChannel);
            for (UINT i = 0; i < 21u * 13; ++i)
                ASSERT_EQ(rgba[i * 4 + 3], photo.GetBuffer(static_cast<int>(i % 21), static_cast<int>(i / 21))[3]);
        }
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        EXPECT_TRUE(loaded.HasOwnAlpha());
        EXPECT_EQ(MaxDiff(photo, loaded), 0);
        // Turned and scaled, it stays a picture with transparency.
        CQLImage turned, scaled;
        ASSERT_EQ(codec.Rotate(&loaded, &turned, 90), 1);
        ASSERT_EQ(codec.Resample(&loaded, &scaled, 10, 6, 1), 1);
        EXPECT_TRUE(turned.HasOwnAlpha());
        EXPECT_TRUE(scaled.HasOwnAlpha());
        // A JPEG decoded into the same image is opaque again.
        const std::string jpeg = dir.File("then.jpg");
        ASSERT_EQ(codec.SaveFile(jpeg.c_str(), &photo), 1);
        ASSERT_EQ(codec.LoadFile(jpeg.c_str(), &loaded), 1);
        EXPECT_FALSE(loaded.HasOwnAlpha());
    }
}

namespace {

// Further than 3 pixels from the disc's edge: clear of what JPEG's blocks
// smear across it.
bool ClearOfTheEdge(int x, int y)
{
    const double dx = x + 0.5 - alphadisc::kSide / 2.0, dy = y + 0.5 - alphadisc::kSide / 2.0;
    return std::abs(std::sqrt(dx * dx + dy * dy) - alphadisc::kRadius) > 3;
}

} // namespace

// JPEG, BMP and PCX keep no alpha: the disc's own transparency is laid onto
// white, so the red kept under its transparent pixels is never written. A
// picture whose fourth byte is not its own (the same bytes, unmarked) keeps
// its colours: it is not turned white.
TEST(CodecAlpha, FormatsWithoutAlphaLayOwnTransparencyOntoWhite)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage disc, unmarked;
    alphadisc::Make(disc);
    alphadisc::Make(unmarked);
    unmarked.SetOwnAlpha(false);
    for (const char* ext : {".jpg", ".bmp", ".pcx"}) {
        SCOPED_TRACE(ext);
        const int tolerance = std::string(ext) == ".jpg" ? 16 : 0;
        const std::string path = dir.File(std::string("disc") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &disc), 1);
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        int red = 0, white = 0;
        for (int y = 0; y < alphadisc::kSide; ++y)
            for (int x = 0; x < alphadisc::kSide; ++x) {
                const CPixel p = loaded.GetPixel2(x, y);
                if (!ClearOfTheEdge(x, y))
                    continue;
                if (alphadisc::InDisc(x, y))
                    red += p.r >= 255 - tolerance && p.g <= tolerance && p.b <= tolerance;
                else
                    white += p.r >= 255 - tolerance && p.g >= 255 - tolerance && p.b >= 255 - tolerance;
            }
        int inside = 0, outside = 0;
        for (int y = 0; y < alphadisc::kSide; ++y)
            for (int x = 0; x < alphadisc::kSide; ++x)
                if (ClearOfTheEdge(x, y))
                    ++(alphadisc::InDisc(x, y) ? inside : outside);
        EXPECT_EQ(red, inside) << "the disc stays red";
        EXPECT_EQ(white, outside) << "around it white, not the red kept under it";

        const std::string plain = dir.File(std::string("unmarked") + ext);
        ASSERT_EQ(codec.SaveFile(plain.c_str(), &unmarked), 1);
        ASSERT_EQ(codec.LoadFile(plain.c_str(), &loaded), 1);
        for (int y = 0; y < alphadisc::kSide; ++y)
            for (int x = 0; x < alphadisc::kSide; ++x) {
                const CPixel p = loaded.GetPixel2(x, y);
                ASSERT_TRUE(alphadisc::Reddish(p.r, p.g, p.b)) << "unmarked pixel " << x << "," << y;
            }
    }
    // The JPEG in memory too.
    BYTE* bytes = nullptr;
    DWORD length = 0;
    ASSERT_EQ(codec.SaveToJpegMem(&bytes, &length, &disc, 95), 1);
    CQLImage decoded;
    const int decodedOk = CQLImageCodec::DecodeJpegMem(bytes, length, &decoded);
    delete[] bytes;
    ASSERT_EQ(decodedOk, 1);
    const CPixel corner = decoded.GetPixel2(2, 2);
    EXPECT_FALSE(alphadisc::Reddish(corner.r, corner.g, corner.b));
    EXPECT_GE(std::min({corner.r, corner.g, corner.b}), 247);
}

// PNG and TIFF keep the disc's alpha, and the colours under it, as stored;
// its thumbnail is known to have alpha of its own, a JPEG's is not.
TEST(CodecAlpha, PngAndTiffKeepTheDiscsAlpha)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage disc;
    alphadisc::Make(disc);
    for (const char* ext : {".png", ".tif"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.File(std::string("disc") + ext);
        ASSERT_EQ(codec.SaveFile(path.c_str(), &disc), 1);
        bool alphaChannel = false;
        const std::vector<BYTE> rgba = ReadRgbaElsewhere(path, &alphaChannel);
        ASSERT_EQ(rgba.size(), std::size_t{alphadisc::kSide} * alphadisc::kSide * 4);
        EXPECT_TRUE(alphaChannel);
        for (int i = 0; i < alphadisc::kSide * alphadisc::kSide; ++i)
            ASSERT_EQ(rgba[static_cast<std::size_t>(i) * 4 + 3],
                      alphadisc::InDisc(i % alphadisc::kSide, i / alphadisc::kSide) ? 255 : 0) << i;
        CQLImage loaded;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        EXPECT_TRUE(loaded.HasOwnAlpha());
        EXPECT_EQ(MaxDiff(disc, loaded), 0);
        CQLImage thumb;
        int w = 0, h = 0;
        ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 50, &w, &h, 1), 1);
        EXPECT_TRUE(thumb.HasOwnAlpha());
    }
    const std::string jpeg = dir.File("disc.jpg");
    ASSERT_EQ(codec.SaveFile(jpeg.c_str(), &disc), 1);
    CQLImage thumb;
    int w = 0, h = 0;
    ASSERT_EQ(codec.CreateThumbnail(jpeg.c_str(), &thumb, 50, &w, &h, 1), 1);
    EXPECT_FALSE(thumb.HasOwnAlpha());
}
