/*
 * Checks that the codec treats camera RAW files as RAW by their content. It reports their shape,
 * loads them and makes thumbnails, refuses a noise file that only has a RAW name, and still reads
 * TIFF photos that look like camera files as TIFF. Test DNGs come from the RAW test helpers and
 * TIFFs from WriteCameraTiff here. All are written into a TempDir that is removed when the test
 * ends. The RAW library's own reading of a file's shape, from RawFileShape, is the reference the
 * codec's answers must match.
 */
#include "CodecTestSupport.h"

#include "platform/raw/RawDevelop.h"
#include "platform/raw/tests/RawTestFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>
#include <vector>

namespace {

using namespace codectest;

TEST(CodecRaw, LoadsThumbnailsAndShapesTypeSeven)
{
    TempDir dir;
    // Both a mosaic and a linear DNG must pass the same checks.
    for (const bool mosaic : {true, false}) {
        RawTestDng dng;
        dng.width = 300;
        dng.height = 200;
        dng.mosaic = mosaic;
        const std::string path = dir.File(mosaic ? "mosaic.dng" : "linear.dng");
        ASSERT_TRUE(WriteRawTestDng(path, dng));
        EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_RAW);

        int w = 0, h = 0;
        ASSERT_NE(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 0);
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);

        CQLImageCodec codec;
        CQLImage image;
        ASSERT_NE(codec.LoadFile(path.c_str(), &image), 0);
        EXPECT_EQ(W(image), 300u);
        EXPECT_EQ(H(image), 200u);
        // The alpha byte of a loaded RAW pixel is fully opaque.
        EXPECT_EQ(image.GetBuffer(10, 10)[3], 255);
        // Red grows to the right in the scene.
        EXPECT_LT(image.GetBuffer(20, 100)[2], image.GetBuffer(280, 100)[2]);

        CQLImage thumb;
        // Asked for a 60-pixel thumbnail, the 300 x 200 picture gives 60 x 40, keeping its 3:2
        // shape, while w and h report the full size of the file.
        ASSERT_NE(codec.CreateThumbnail(path.c_str(), &thumb, 60, &w, &h, 0), 0);
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        EXPECT_EQ(W(thumb), 60u);
        EXPECT_EQ(H(thumb), 40u);
    }
}

TEST(CodecRaw, RefusesANoiseFileNamedAsRaw)
{
    TempDir dir;
    const std::string path = dir.File("noise.nef");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 20000; ++i)
            std::fputc((i * 7919) & 0xFF, f);
        std::fclose(f);
    }
    CQLImageCodec codec;
    CQLImage image;
    EXPECT_EQ(codec.LoadFile(path.c_str(), &image), 0);
    // A failed load leaves the image with no buffer and no area.
    EXPECT_TRUE(Empty(image));
    int w = 1, h = 1;
    EXPECT_EQ(codec.CreateThumbnail(path.c_str(), &image, 60, &w, &h, 0), 0);
    EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 0);
}

// A 64 x 48 TIFF of samples x bits with a camera's make in its first page
// when one is given; with a 16 x 12 reduced page before it when asked.
bool WriteCameraTiff(const std::string& path, uint16_t photometric, uint16_t samples, uint16_t bits,
                     const char* make, bool reducedFirst)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    bool ok = true;
    // Page 0, the 16 x 12 reduced one, is written only when reducedFirst is set; otherwise the
    // file holds just the 64 x 48 page.
    for (int page = reducedFirst ? 0 : 1; page < 2 && ok; ++page) {
        const uint32_t w = page == 0 ? 16 : 64, h = page == 0 ? 12 : 48;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, page == 0 ? FILETYPE_REDUCEDIMAGE : 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Each page is written as a single strip of h rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        if (make) {
            TIFFSetField(tif, TIFFTAG_MAKE, make);
            TIFFSetField(tif, TIFFTAG_MODEL, "Model 1");
        }
        // Bytes in one row; for the 64-wide grey 16-bit page, 64 x 1 x 16 / 8 = 128.
        std::vector<unsigned char> row(std::size_t{w} * samples * bits / 8);
        for (uint32_t y = 0; y < h && ok; ++y) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>(i * 7 + y);
            ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
        }
        // Writing the directory ends the page, so the fields set on the next pass describe a new
        // page.
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    // Closing runs on failure too, so the handle is not left open.
    TIFFClose(tif);
    return ok;
}

// A camera RAW is known by what it holds under any name, so that the
// reduced copy a TIFF-bodied one leads with is never taken for the photo;
// TIFF photos that the RAW library alone would take for sensor data (deep
// grey or CMYK with a camera's make), or that lead with a reduced page, stay
// TIFF photos.
TEST(CodecRaw, KnownByContentUnderAnyName)
{
    TempDir dir;
    RawTestDng dng;
    dng.width = 300;
    dng.height = 200;
    dng.previewWidth = 60;
    const std::string written = dir.File("written.dng");
    ASSERT_TRUE(WriteRawTestDng(written, dng));
    std::vector<std::string> raws;
    for (const char* name : {"camera.tif", "camera", "camera.kdc"}) {
        std::filesystem::copy_file(written, dir.File(name));
        raws.push_back(dir.File(name));
    }
    // The corpus file is optional: without a corpus folder, or without this file in it, only the
    // copies of the written DNG are checked.
    const std::string corpus = CorpusDir().empty() ? "" : CorpusDir() + "/raw/kodak_dc50.kdc";
    if (!corpus.empty() && Exists(corpus)) {
        raws.push_back(corpus);
        std::filesystem::copy_file(corpus, dir.File("kodak.tif"));
        raws.push_back(dir.File("kodak.tif"));
    }
    for (const std::string& path : raws) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_RAW);
        int w = 0, h = 0, rawW = 0, rawH = 0;
        // The shape the RAW library itself reads is what the codec's answer is held to.
        ASSERT_TRUE(RawFileShape(path.c_str(), rawW, rawH));
        ASSERT_NE(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 0);
        EXPECT_EQ(w, rawW);
        EXPECT_EQ(h, rawH);
        CQLImage image;
        ASSERT_NE(CQLImageCodec().LoadFile(path.c_str(), &image), 0);
        EXPECT_EQ(W(image), static_cast<UINT>(rawW));
    }

    const struct {
        const char* name;
        uint16_t photometric, samples, bits;
        const char* make;
        bool reducedFirst;
    } photos[] = {
        {"grey16.tif", PHOTOMETRIC_MINISBLACK, 1, 16, "Canon", false},
        {"cmyk16.tif", PHOTOMETRIC_SEPARATED, 4, 16, "NIKON CORPORATION", false},
        {"grey8.tif", PHOTOMETRIC_MINISBLACK, 1, 8, "Eastman Kodak Company", false},
        {"pages.tif", PHOTOMETRIC_RGB, 3, 8, nullptr, true},
        {"pages-kodak.tif", PHOTOMETRIC_RGB, 3, 8, "Eastman Kodak Company", true},
    };
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const std::string path = dir.File(photo.name);
        ASSERT_TRUE(WriteCameraTiff(path, photo.photometric, photo.samples, photo.bits, photo.make, photo.reducedFirst));
        EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_TIFF);
        CQLImage image;
        ASSERT_NE(CQLImageCodec().LoadFile(path.c_str(), &image), 0);
        // A TIFF that leads with its reduced page loads that page, 16 wide, unlike a RAW, whose
        // reduced copy is never taken for the photo; a Kodak make does not change this.
        EXPECT_EQ(W(image), photo.reducedFirst ? 16u : 64u) << "the first page, as ever";
    }
}

} // namespace
