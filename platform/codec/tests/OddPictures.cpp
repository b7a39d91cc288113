/*
 * Builds small pictures at the edges of what the codec reads, for the load-failure and format
 * tests. Some are hand-assembled JPEG, TGA and PCX bytes returned as strings, and one is a
 * progressive JPEG of many scans made with libjpeg. Others are float, 16-bit and CMYK files
 * written to disk with libtiff and libpng. Sample16 and CmykSample16 give each pixel's expected
 * 16-bit values from its position, and the writers store exactly those values, so a test can check
 * decoded pixels against them. The file writers return false when the file cannot be opened or a
 * row fails.
 */
#include "OddPictures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace oddpictures {
namespace {

void Put16(std::string& s, unsigned v)
{
    // Low byte first, the order the TGA header uses for its 16-bit fields.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

} // namespace

std::string Jpeg12Bit()
{
    std::string j("\xFF\xD8", 2);
    // One quantisation table of 16-bit entries, all 1.
    j += std::string("\xFF\xDB\x00\x83\x10", 5);
    for (int i = 0; i < 64; ++i)
        j += std::string("\x00\x01", 2);
    // Extended DCT frame: 12 bits, 8 x 8, one component.
    j += std::string("\xFF\xC1\x00\x0B\x0C\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    // DC and AC tables of one code each: category 0, end of block.
    for (const char* cls : {"\x00", "\x10"}) {
        // Each table is the class byte, then 16 counts of codes by length (one code of length 1,
        // none longer), then that code's single symbol, 0.
        j += std::string("\xFF\xC4\x00\x14", 4);
        j += std::string(cls, 1);
        j += '\x01';
        j += std::string(15, '\0');
        j += '\0';
    }
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    j += '\x3F'; // bits 0 (DC 0) and 0 (end of block), then padding ones
    j += std::string("\xFF\xD9", 2);
    return j;
}

std::string JpegOfManyScans()
{
    constexpr int kSide = 16;
    constexpr int kBits = 4; // each coefficient sent in kBits + 1 scans
    std::vector<jpeg_scan_info> script;
    // Each entry names one component, the first and last coefficient of the scan, and the bit
    // positions; this first DC scan sends the DC value without its lowest kBits bits.
    script.push_back({1, {0}, 0, 0, 0, kBits});
    // Then each AC coefficient in its own first scan, 63 more.
    for (int k = 1; k < 64; ++k)
        script.push_back({1, {0}, k, k, 0, kBits});
    for (int bit = kBits; bit > 0; --bit) {
        // Each pass then refines one more bit of every coefficient, DC and each AC in a scan of
        // its own, 64 scans per pass until the low bit reaches 0.
        script.push_back({1, {0}, 0, 0, bit, bit - 1});
        for (int k = 1; k < 64; ++k)
            script.push_back({1, {0}, k, k, bit, bit - 1});
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal libjpeg error, so no failure path is
    // handled here.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc and fills in buffer and size when compression
    // finishes, hence std::free below.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    // Set after jpeg_set_defaults, which clears scan_info; libjpeg reads the script in place, so
    // the vector must outlive jpeg_finish_compress.
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&c, TRUE);
    unsigned char row[kSide];
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < kSide; ++x)
            row[x] = static_cast<unsigned char>((x * 37 + static_cast<int>(c.next_scanline) * 11) & 0xFF);
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // Copied out before the malloc'd buffer is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

std::string TgaWithoutMap()
{
    // Type 1, a map of 0 entries of 24 bits, 2 x 2 of 8-bit indices.
    std::string t("\x00\x01\x01\x00\x00\x00\x00\x18\x00\x00\x00\x00", 12);
    Put16(t, 2);
    Put16(t, 2);
    // 8 bits per pixel, then a zero descriptor byte.
    t += std::string("\x08\x00", 2);
    // Four pixel indices, one per pixel, into a map that has no entries.
    t += std::string(4, '\0');
    return t;
}

std::string TgaOfNoSize()
{
    std::string t("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    // Width and height both 0, which the load-failure test expects to be reported as damaged.
    Put16(t, 0);
    Put16(t, 0);
    t += std::string("\x18\x00", 2);
    // Twelve bytes of pixel data, four 24-bit pixels, follow a header that declares no pixels.
    t += std::string(12, '\0');
    return t;
}

std::string PcxOfSide(unsigned side)
{
    // A 128-byte header, zero except for the fields set below, followed by the pixel data.
    std::string p(128, '\0');
    p[0] = 0x0A;
    p[1] = 5;
    p[2] = 1;
    p[3] = 8;
    // The two 16-bit fields at 8 and 10 both hold side - 1, low byte first; for side 65536 each
    // becomes FF FF.
    p[8] = static_cast<char>((side - 1) & 0xFF);
    p[9] = static_cast<char>(((side - 1) >> 8) & 0xFF);
    p[10] = p[8];
    p[11] = p[9];
    p[65] = 3;
    const unsigned line = side > 0xFFFF ? 0xFFFF : side; // all the 16-bit field can say
    p[66] = static_cast<char>(line & 0xFF);
    p[67] = static_cast<char>((line >> 8) & 0xFF);
    // Only two data bytes follow the header, so the file stays tiny whatever side it declares.
    p += std::string("\xC1\x00", 2);
    return p;
}

bool WriteFloatTiff(const std::string& path, int samples)
{
    constexpr uint32_t kSide = 4;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    // samples is 1 or 3 in the load-failure test; 3 is written as RGB and any other count as grey.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
    std::vector<float> row(kSide * static_cast<uint32_t>(samples));
    bool ok = true;
    for (uint32_t y = 0; y < kSide && ok; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<float>(i + y) / 16.0f;
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

unsigned Sample16(int x, int y, int c)
{
    // Alpha (c == 3) sits at or above half scale, and colour channels are ramps; for x = 1, y = 2,
    // c = 0 the value is 1021 + 526 = 1547.
    const unsigned v = c == 3 ? 0x8000u + 251u * static_cast<unsigned>(x + y)
                              : static_cast<unsigned>(x) * 1021u + static_cast<unsigned>(y) * 263u +
                                    static_cast<unsigned>(c) * 9001u;
    return v & 0xFFFFu;
}

bool Write16BitPicture(const std::string& path, int width, int height, bool alpha)
{
    const int samples = alpha ? 4 : 3;
    // Big-endian samples, as both formats store them by default here.
    std::vector<png_byte> rows(static_cast<std::size_t>(width) * height * samples * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c) {
                const unsigned v = Sample16(x, y, c);
                // The byte offset of sample c of pixel (x, y), at two bytes per sample.
                png_byte* at = &rows[((static_cast<std::size_t>(y) * width + x) * samples + c) * 2];
                at[0] = static_cast<png_byte>(v >> 8);
                at[1] = static_cast<png_byte>(v);
            }
    const std::size_t stride = static_cast<std::size_t>(width) * samples * 2;
    // The extension picks the format: a .tif path gets TIFF, any other path PNG.
    if (path.ends_with(".tif")) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        if (!tif)
            return false;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
        if (alpha) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            // The fourth sample is declared unassociated alpha, so colour values are not
            // premultiplied.
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        std::vector<uint16_t> row(static_cast<std::size_t>(width) * samples);
        bool ok = true;
        for (int y = 0; y < height && ok; ++y) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<uint16_t>(rows[y * stride + i * 2] << 8 | rows[y * stride + i * 2 + 1]);
            ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        TIFFClose(tif);
        return ok;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set only on the way that did not jump back.
    volatile bool written = false;
    // libpng reports errors by jumping back to this setjmp with a nonzero result; volatile keeps
    // written's value valid after such a jump.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, &rows[y * stride]);
        png_write_end(png, nullptr);
        written = true;
    }
    // Runs on both paths, whether or not writing finished.
    png_destroy_write_struct(&png, &info);
    // Success needs both the finished write and a clean close.
    return std::fclose(file) == 0 && written;
}

unsigned CmykSample16(int x, int y, int c)
{
    // Each ink its own ramp; black stays below full so colour is left.
    switch (c) {
    case 0: return static_cast<unsigned>(x * 4099 + y * 13) % 65536;
    case 1: return static_cast<unsigned>(y * 4111 + x * 7) % 65536;
    case 2: return static_cast<unsigned>((x + y) * 2053) % 65536;
    // Black, the fourth ink, wraps at 40000, so it never reaches 65535; x = 10, y = 20 gives 42200
    // % 40000 = 2200.
    default: return static_cast<unsigned>(x * y * 211) % 40000;
    }
}

bool WriteCmykTiff(const std::string& path, int width, int height, int bits, bool planar, bool alpha)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const int samples = alpha ? 5 : 4;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    if (alpha) {
        // The fifth sample is declared associated alpha.
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    auto value = [&](int x, int y, int c) {
        // The alpha sample is always full; an 8-bit file keeps each value's top byte.
        const unsigned v = c < 4 ? CmykSample16(x, y, c) : 65535u;
        return bits == 16 ? v : v >> 8;
    };
    // Planar files hold one sample per pixel in each row, one plane at a time; contiguous files
    // interleave all samples in every row.
    const int perRow = planar ? 1 : samples;
    // For example, width 10, contiguous, 4 samples of 16 bits: 10 x 4 x 2 = 80 bytes.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * perRow * bits / 8);
    bool ok = true;
    // Planes are in the outer loop, so every row of one plane is written before the next plane
    // begins, the order libtiff needs for separate planes.
    for (int plane = 0; plane < (planar ? samples : 1) && ok; ++plane)
        for (int y = 0; y < height && ok; ++y) {
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < perRow; ++i) {
                    const unsigned v = value(x, y, planar ? plane : i);
                    const std::size_t at = static_cast<std::size_t>(x) * perRow + i;
                    if (bits == 16)
                        reinterpret_cast<uint16_t*>(row.data())[at] = static_cast<uint16_t>(v);
                    else
                        row[at] = static_cast<unsigned char>(v);
                }
            // The last argument names the plane; a contiguous file always passes 0.
            ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)) == 1;
        }
    TIFFClose(tif);
    return ok;
}

} // namespace oddpictures
