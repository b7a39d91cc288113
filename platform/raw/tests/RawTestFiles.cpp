/*
 * Writes small uncompressed DNG files for tests from a synthetic colour ramp. RawTestScene gives
 * each pixel's 16-bit RGB, and WriteRawTestDng puts the full-size image, mosaic or three samples,
 * in the first directory. When asked, it appends an 8-bit preview directory through WritePreview
 * and, after libtiff has closed the file, reopens it with Exiv2 to add the ISO speed. The preview
 * and ISO steps run only when the earlier steps succeeded.
 */
#include "RawTestFiles.h"

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

void RawTestScene(int x, int y, int width, int height, unsigned short rgb[3])
{
    // Each channel is an offset linear ramp: red follows x, green follows y, and blue follows x +
    // y at half the span. At x = 32 of width 64, red is 4000 + 40000 * 32 / 64 = 24000. With x
    // below width the value stays under 44000 and fits in 16 bits, and the 64-bit constant keeps
    // the product from overflowing int on large images.
    rgb[0] = static_cast<unsigned short>(4000 + 40000LL * x / width);
    rgb[1] = static_cast<unsigned short>(4000 + 40000LL * y / height);
    rgb[2] = static_cast<unsigned short>(4000 + 20000LL * (x + y) / (width + height));
}

namespace {

// The scene at 8 bits, as a reduced-resolution image of the file.
bool WritePreview(TIFF* tif, const RawTestDng& dng)
{
    const int width = dng.previewWidth;
    // The preview keeps the full image's aspect ratio, with at least one row: a 64 x 48 image with
    // previewWidth 16 gives 48 * 16 / 64 = 12 rows.
    const int height = std::max(1, dng.height * width / dng.width);
    // Marks this directory as a reduced-resolution copy of the main image.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned short rgb[3];
            // The scene is evaluated at preview coordinates, so its ramps span the preview just as
            // they span the full image.
            RawTestScene(x, y, width, height, rgb);
            // Keeping the high byte maps 16 bits to 8: 24000 >> 8 gives 93.
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<unsigned char>(rgb[c] >> 8);
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return false;
    }
    return true;
}

// Cameras keep the ISO speed in the Exif directory, where the RAW library
// looks for it.
bool AddIsoSpeed(const std::string& path, int iso)
{
    try {
        // Opening and writing go through Exiv2, which reports failure by throwing; any
        // std::exception becomes false.
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(path);
        file->readMetadata();
        // Works on a copy of the Exif data already in the file, so the tags libtiff wrote are
        // kept, then writes it back whole.
        Exiv2::ExifData exif = file->exifData();
        exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(iso);
        file->setExifData(exif);
        file->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool WriteRawTestDng(const std::string& path, const RawTestDng& dng)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    // A mosaic holds one sample per pixel, the linear image three.
    const int samples = dng.mosaic ? 1 : 3;
    static const unsigned char version[4] = {1, 4, 0, 0};
    static const unsigned short dims[2] = {2, 2};
    static const unsigned char pattern[4] = {0, 1, 1, 2};
    // XYZ to linear sRGB: the camera sees sRGB primaries.
    static const float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
    // Shooting data as cameras put it in a DNG's IFD0.
    static const TIFFFieldInfo kShooting[] = {
        {33434, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("ExposureTime")},
        {33437, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("FNumber")},
        {37386, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("FocalLength")},
    };
    // The shooting tags are registered with libtiff first, so that TIFFSetField knows their types.
    TIFFMergeFieldInfo(tif, kShooting, 3);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    const double shooting[3] = {dng.exposureTime, dng.fNumber, dng.focalLength};
    // Each shooting value is written only when above 0; the loop relies on shooting and kShooting
    // being in the same order.
    for (int i = 0; i < 3; ++i)
        if (shooting[i] > 0)
            TIFFSetField(tif, kShooting[i].field_tag, shooting[i]);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, dng.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dng.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The photometric value is chosen together with samples: one sample for the mosaic, three for
    // linear data.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, dng.mosaic ? 32803 : 34892);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, dng.height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_MAKE, dng.make);
    TIFFSetField(tif, TIFFTAG_MODEL, dng.model);
    TIFFSetField(tif, TIFFTAG_DATETIME, dng.dateTime);
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, dng.model);
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
    if (dng.cameraWhiteBalance) {
        static const float neutral[3] = {0.55f, 1.0f, 0.8f};
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }
    if (dng.mosaic) {
        // The repeat pattern is 2 x 2 with four entries in row order, matching the layout the row
        // loop builds.
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    }
    std::vector<unsigned short> row(static_cast<std::size_t>(dng.width) * samples);
    bool ok = true;
    for (int y = 0; y < dng.height && ok; ++y) {
        for (int x = 0; x < dng.width; ++x) {
            unsigned short rgb[3];
            RawTestScene(x, y, dng.width, dng.height, rgb);
            // The index (y & 1) + (x & 1) picks red (0) where row and column are even, green (1)
            // where exactly one is odd, and blue (2) where both are odd.
            if (dng.mosaic)
                row[x] = rgb[(y & 1) + (x & 1)]; // R G / G B
            else
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = rgb[c];
        }
        // A failed scanline stops the row loop through ok, and the file is still closed below.
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    if (ok && dng.previewWidth > 0)
        ok = TIFFWriteDirectory(tif) && WritePreview(tif, dng);
    TIFFClose(tif);
    // The ISO speed is added only after TIFFClose, because Exiv2 rewrites the finished file; a
    // failed earlier write skips this step.
    return ok && (dng.isoSpeed <= 0 || AddIsoSpeed(path, dng.isoSpeed));
}
