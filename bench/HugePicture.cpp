/*
 * Builds a synthetic photo-like RGB picture and writes it as a PNG one row at a time, so only one
 * row is ever in memory. HugeRow computes each row on demand and WriteHugePng streams rows to
 * libpng.
 */
#include "bench/HugePicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <png.h>

// The row must already hold side*3 bytes, since indexing does not grow it.
void HugeRow(unsigned side, unsigned y, std::vector<unsigned char>& row)
{
    for (unsigned x = 0; x < side; ++x) {
        // A 0–15 texture value; for example, x=8, y=0 gives (56 ^ 1) & 15 = 9.
        const unsigned t = ((x * 7u + y * 13u) ^ (x >> 3)) & 15u;
        row[x * 3] = static_cast<unsigned char>((x * 255u / side + t) & 255u);
        row[x * 3 + 1] = static_cast<unsigned char>((y * 255u / side + t) & 255u);
        row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 127u / side + 2 * t) & 255u);
    }
}

void WriteHugePng(const std::string& path, unsigned side)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any later libpng error longjmps back here with a nonzero value and aborts as well.
    if (!f || !png || !info || setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(std::size_t{side} * 3);
    for (unsigned y = 0; y < side; ++y) {
        HugeRow(side, y, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}
