/*
 * Opens camera raw files with LibRaw, checks their size against fixed and memory-based limits,
 * develops them into a linear 16-bit bitmap and extracts embedded thumbnails. Each public entry
 * point works on a per-thread LibRaw object through Recycled, which empties it afterwards even
 * when an exception leaves the work. OpenChecked reads the EXIF flash bit while opening and
 * refuses files that are not regular or whose picture is too large. After developing, pictures
 * from a colour-filter mosaic are stretched so their brightest percent reaches full scale, and
 * ScaleWords does that scaling with SSE2 where available.
 */
#include "platform/raw/RawDevelop.h"

#include "imagecore/16BitBitmap.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "platform/raw/RawInternal.h"
#include "platform/raw/RawTone.h"

#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace rawlib {

namespace {

constexpr unsigned kMaxSide = 65535;
constexpr unsigned long long kMaxPixels = 500000000ULL;

// Holds the flash bit read during opening; it stays 0 when the file has no Flash tag.
struct FlashReader {
    int value = 0;
};

// EXIF tag 0x9209 (Flash): bit 0 tells whether it fired.
void ReadFlash(void* context, int tag, int type, int len, unsigned int order, void* ifp, INT64)
{
    // Called for every EXIF tag while LibRaw opens the file; only a SHORT (type 3) Flash tag is
    // read. Order 0x4949 means little-endian bytes: {0x01, 0x00} gives 1, so the flash fired.
    if ((tag & 0xFFFF) != 0x9209 || type != 3 || len < 1 || !ifp)
        return;
    unsigned char b[2] = {};
    if (static_cast<LibRaw_abstract_datastream*>(ifp)->read(b, 1, 2) != 2)
        return;
    const int v = order == 0x4949 ? b[0] | b[1] << 8 : b[0] << 8 | b[1];
    static_cast<FlashReader*>(context)->value = (v & 1) ? 1 : 0;
}

// Returns 0 when sysconf cannot tell, and callers take 0 as unknown: 16 GiB of memory gives 8 GiB.
unsigned long long HalfPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? (unsigned long long)pages * pageSize / 2 : 0;
}

// Half the memory in MiB, at most 2048: 2 GiB of memory gives 1024, 8 GiB gives 2048, and an
// unknown amount also gives 2048.
unsigned MaxRawMemoryMb()
{
    const unsigned long long mb = HalfPhysicalMemory() >> 20;
    return mb > 0 && mb < 2048 ? static_cast<unsigned>(mb) : 2048;
}

// Whether the file recorded a white balance: multipliers, or the grey-card
// sums some formats carry, or the library's mark for the camera's automatic
// setting.
bool HasCameraBalance(const LibRaw& raw)
{
    const libraw_colordata_t& c = raw.imgdata.color;
    if (c.cam_mul[0] == -1 || (c.cam_mul[0] > 0 && c.cam_mul[1] > 0 && c.cam_mul[2] > 0))
        return true;
    for (const auto& row : c.white)
        for (const unsigned short v : row)
            if (v != 0)
                return true;
    return false;
}

// LibRaw's four-word image, our 16-bit bitmap and an 8-bit result at once.
constexpr unsigned long long kBytesPerPixel = 8 + 6 + 4;

// open_file, whatever the picture's size.
bool OpenRegular(LibRaw& raw, const char* path)
{
    // An empty or null path is refused before anything is opened.
    if (!path || !*path)
        return false;
    // LibRaw's own open would wait for ever on a FIFO and read a device
    // without end: only regular files go to it.
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // LibRaw's own memory ceiling is set before every open.
    raw.imgdata.params.max_raw_memory_mb = MaxRawMemoryMb();
    return raw.open_file(path) == LIBRAW_SUCCESS;
}

} // namespace

// The flash handler is installed only for the open and removed right after, since it points at a
// local reader. The sizes then pass only within the side and pixel limits: 6000 x 4000 is 24
// million pixels and passes, and any side over 65535 fails. At 18 bytes a pixel, that picture
// needs 432 MB, which must fit in half the memory when that is known. flash is written only on
// success.
bool OpenChecked(LibRaw& raw, const char* path, int* flash)
{
    FlashReader reader;
    raw.set_exifparser_handler(ReadFlash, &reader);
    const bool opened = OpenRegular(raw, path);
    raw.set_exifparser_handler(nullptr, nullptr);
    if (!opened)
        return false;
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    const unsigned long long w = s.width, h = s.height;
    if (w == 0 || h == 0 || s.raw_width > kMaxSide || s.raw_height > kMaxSide || w > kMaxSide || h > kMaxSide ||
        w * h > kMaxPixels || (unsigned long long)s.raw_width * s.raw_height > kMaxPixels)
        return false;
    const unsigned long long half = HalfPhysicalMemory();
    if (half && w * h * kBytesPerPixel > half)
        return false;
    if (flash)
        *flash = reader.value;
    return true;
}

// Asks for 16-bit linear output (both gamma values 1) without automatic brightening. quality 1 or
// less maps to user_qual 0, 2 to 2, and 3 or more to 3.
void SetDevelopParams(LibRaw& raw, int quality, bool autoBalance, bool half)
{
    libraw_output_params_t& p = raw.imgdata.params;
    p.output_bps = 16;
    p.gamm[0] = 1.0;
    p.gamm[1] = 1.0;
    p.no_auto_bright = 1;
    p.output_color = 1;
    // Asked for the camera's balance on a file that recorded none, LibRaw
    // would balance on the picture's average and turn a scene of one colour
    // grey; the colour matrix's daylight balance is what the camera meant.
    p.use_camera_wb = !autoBalance && HasCameraBalance(raw) ? 1 : 0;
    p.use_auto_wb = autoBalance ? 1 : 0;
    p.half_size = half ? 1 : 0;
    // User_qual picks the library's interpolation.
    p.user_qual = quality <= 1 ? 0 : quality == 2 ? 2 : 3;
}

// A nonzero filters pattern means a colour-filter mosaic that needs interpolating.
bool IsMosaic(const LibRaw& raw)
{
    return raw.imgdata.idata.filters != 0;
}

bool CopyDeveloped(LibRaw& raw, C16BitBitmap& out)
{
    // Three 16-bit channels are our own pixel's layout, blue first: the
    // library writes them straight into the bitmap, sparing a picture-sized
    // buffer and a second pass over it.
    int fw = 0, fh = 0, fc = 0, fb = 0;
    raw.get_mem_image_format(&fw, &fh, &fc, &fb);
    static_assert(sizeof(C16BitPixel) == 6);
    // Fallback path: any other format goes through dcraw_make_mem_image, whose result the
    // unique_ptr frees on every return.
    if (fc == 3 && fb == 16 && fw > 0 && fh > 0) {
        if (!out.Fit(fw, fh))
            return false;
        return raw.copy_mem_image(out.GetBuffer(0, 0), fw * static_cast<int>(sizeof(C16BitPixel)), 1) == LIBRAW_SUCCESS;
    }
    int err = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&err);
    const std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        image, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    if (!image || err != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 ||
        (image->colors != 3 && image->colors != 1) || !out.Fit(image->width, image->height))
        return false;
    const int w = image->width, colors = image->colors;
    const auto* data = reinterpret_cast<const unsigned short*>(image->data);
    imagecore::ParallelFor(0, image->height, static_cast<std::size_t>(w) * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const unsigned short* in = data + static_cast<std::size_t>(y) * w * colors;
            C16BitPixel* px = out.GetBuffer(0, y);
            for (int x = 0; x < w; ++x, in += colors) {
                px[x].r = in[0];
                // A single-channel picture has its one value copied into all three channels.
                px[x].g = in[colors == 3 ? 1 : 0];
                px[x].b = in[colors == 3 ? 2 : 0];
            }
        }
    });
    return true;
}

} // namespace rawlib

namespace {

// Making a LibRaw object clears over a megabyte, more than identifying most
// files costs: each thread keeps one, emptied after every file.
LibRaw& ThreadRaw()
{
    // Created on the first use in each thread and kept until the thread ends.
    thread_local const std::unique_ptr<LibRaw> raw = std::make_unique<LibRaw>();
    return *raw;
}

// Runs work on the thread's LibRaw object and leaves it empty for the next
// file, whatever happened.
template <class Work>
auto Recycled(Work work)
{
    // The guard's destructor runs after work returns or throws, so the next file always starts
    // from an emptied object; the result type is whatever work returns.
    LibRaw& raw = ThreadRaw();
    struct Recycle {
        LibRaw& raw;
        ~Recycle() { raw.recycle(); }
    } recycle{raw};
    return work(raw);
}

} // namespace

// Width and height are zeroed first, so any failure leaves both at 0. Flip bit 4 means the picture
// turns a quarter, swapping them: 6000 x 4000 with flip 6 is reported as 4000 x 6000. Any
// exception from LibRaw becomes false.
bool RawFileShape(const char* path, int& width, int& height)
{
    width = height = 0;
    try {
        return Recycled([&](LibRaw& raw) {
            if (!rawlib::OpenChecked(raw, path))
                return false;
            const libraw_image_sizes_t& s = raw.imgdata.sizes;
            const bool turned = (s.flip & 4) != 0;
            width = turned ? s.height : s.width;
            height = turned ? s.width : s.height;
            return true;
        });
    } catch (...) {
        width = height = 0;
        return false;
    }
}

// Only opens the file: no size or memory checks, just whether LibRaw recognises a regular file.
bool IsRawFile(const char* path)
{
    try {
        return Recycled([&](LibRaw& raw) { return rawlib::OpenRegular(raw, path); });
    } catch (...) {
        return false;
    }
}

// Develops at quality 3 with the camera's balance. Whether the picture is a mosaic is noted before
// processing, and only mosaics are stretched. On an exception, out is freed.
bool DevelopRawFile(const char* path, bool half, C16BitBitmap& out, bool* mosaic)
{
    try {
        return Recycled([&](LibRaw& raw) {
            if (!rawlib::OpenChecked(raw, path) || raw.unpack() != LIBRAW_SUCCESS)
                return false;
            const bool isMosaic = rawlib::IsMosaic(raw);
            rawlib::SetDevelopParams(raw, 3, false, half);
            if (raw.dcraw_process() != LIBRAW_SUCCESS || !rawlib::CopyDeveloped(raw, out))
                return false;
            if (isMosaic)
                UniformRawImage(out);
            if (mosaic)
                *mosaic = isMosaic;
            return true;
        });
    } catch (...) {
        out.Free();
        return false;
    }
}

bool LoadRawAs8Bit(const char* path, bool half, CQLImage& image)
{
    C16BitBitmap developed;
    bool mosaic = false;
    // Sharpening is asked for only when the picture came from a mosaic.
    return DevelopRawFile(path, half, developed, &mosaic) && ConvertRawTo8Bit(developed, image, mosaic ? kRawOpenSharpening : 0);
}

namespace {

// The header must pass the same side and pixel limits as raw pictures before any buffer is made.
// image is replaced only on success, and the fourth byte of each pixel is set to 255 afterwards.
bool DecodeJpegThumb(const unsigned char* data, unsigned long size, CQLImage& image)
{
    tjhandle tj = tjInitDecompress();
    if (!tj)
        return false;
    int w = 0, h = 0, sub = 0, space = 0;
    bool ok = tjDecompressHeader3(tj, data, size, &w, &h, &sub, &space) == 0 && w > 0 && h > 0 &&
              w <= 65535 && h <= 65535 && (unsigned long long)w * h <= 500000000ULL;
    CQLImage result;
    ok = ok && result.Create(static_cast<UINT>(w), static_cast<UINT>(h)) == 0 &&
         tjDecompress2(tj, data, size, result.GetBuffer(0, 0), w, w * 4, h, TJPF_BGRX, 0) == 0;
    tjDestroy(tj);
    if (!ok)
        return false;
    for (int y = 0; y < h; ++y) {
        BYTE* p = result.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
            p[x * 4 + 3] = 255;
    }
    image = std::move(result);
    return true;
}

// tlength must cover three bytes a pixel: a 160 x 120 thumbnail needs 57600. The RGB triplets are
// written in reverse order, with 255 added as the fourth byte.
bool CopyBitmapThumb(const libraw_thumbnail_t& t, CQLImage& image)
{
    const unsigned long long need = (unsigned long long)t.twidth * t.theight * 3;
    if (t.tcolors != 3 || t.twidth == 0 || t.theight == 0 || !t.thumb || t.tlength < need)
        return false;
    CQLImage result;
    if (result.Create(t.twidth, t.theight) != 0)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(t.thumb);
    for (int y = 0; y < t.theight; ++y) {
        BYTE* p = result.GetBuffer(0, y);
        for (int x = 0; x < t.twidth; ++x, in += 3, p += 4) {
            p[0] = in[2];
            p[1] = in[1];
            p[2] = in[0];
            p[3] = 255;
        }
    }
    image = std::move(result);
    return true;
}

} // namespace

// Returns 0 on success, 1 when the file cannot be opened or is too large, 2 when it has no
// thumbnail, 3 for a format that is not handled, and 4 for any other failure, exceptions included.
int LoadRawThumbnail(const char* path, CQLImage& image)
{
    try {
        return Recycled([&](LibRaw& raw) {
            if (!rawlib::OpenChecked(raw, path))
                return 1;
            const int err = raw.unpack_thumb();
            if (err == LIBRAW_NO_THUMBNAIL || (err == LIBRAW_SUCCESS && !raw.imgdata.thumbnail.thumb))
                return 2;
            if (err == LIBRAW_UNSUPPORTED_THUMBNAIL)
                return 3;
            if (err != LIBRAW_SUCCESS)
                return 4;
            const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
            if (t.tformat == LIBRAW_THUMBNAIL_JPEG)
                return DecodeJpegThumb(reinterpret_cast<const unsigned char*>(t.thumb), t.tlength, image) ? 0 : 4;
            if (t.tformat == LIBRAW_THUMBNAIL_BITMAP)
                return CopyBitmapThumb(t, image) ? 0 : 4;
            return 3;
        });
    } catch (...) {
        return 4;
    }
}

// Builds a histogram of each pixel's largest channel, then walks down from 65535 until at least 1%
// of the pixels (and at least 1) lie at or above the level. With 1000 x 1000 pixels and the 10000
// brightest at or above 40000, level is 40000 and scale is 107373, so 40000 maps to 65535. A level
// of 0 or 65535 leaves the picture as it is.
void UniformRawImage(C16BitBitmap& bitmap)
{
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    // 65536 counters, one for each 16-bit value.
    std::vector<unsigned> counts(65536, 0);
    for (int y = 0; y < h; ++y) {
        const C16BitPixel* p = bitmap.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
            ++counts[std::max({p[x].r, p[x].g, p[x].b})];
    }
    const unsigned long long want = std::max<unsigned long long>(1, (unsigned long long)w * h / 100);
    unsigned long long seen = 0;
    int level = 65535;
    while (level > 0 && (seen += counts[level]) < want)
        --level;
    if (level <= 0 || level >= 65535)
        return;
    // 16.16 fixed point, rounded up so that the level itself reaches 65535.
    const unsigned scale = static_cast<unsigned>(((65535ULL << 16) + level - 1) / level);
    imagecore::ParallelFor(0, h, static_cast<std::size_t>(w) * 3, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            ScaleWords(reinterpret_cast<WORD*>(bitmap.GetBuffer(0, y)), static_cast<std::size_t>(w) * 3, scale);
    });
}

// Multiplies each word by scale / 65536, rounding down and capping at 65535; the SSE2 loop takes
// eight words at a time and the scalar loop finishes the rest.
void ScaleWords(WORD* v, std::size_t n, unsigned scale)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // v scale >> 16 as v high + (v low >> 16), with scale = 65536 high + low:
    // the same floor, in 16-bit lanes. Where v high passes 16 bits the
    // result is past 65535 anyway; else the sum saturates at 65535.
    const __m128i high = _mm_set1_epi16(static_cast<short>(scale >> 16));
    const __m128i low = _mm_set1_epi16(static_cast<short>(scale & 0xFFFF));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        // For scale 107373, high is 1 and low 41837: v 40000 gives 40000 + 25535, which is 65535.
        const __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(x, high), _mm_mulhi_epu16(x, low));
        // mullo keeps only the low 16 bits of v times high, so lanes where the high half is
        // nonzero would wrap; OR-ing all ones forces them to 65535 instead.
        const __m128i over = _mm_xor_si128(_mm_cmpeq_epi16(_mm_mulhi_epu16(x, high), zero), _mm_set1_epi16(-1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm_or_si128(sum, over));
    }
#endif
    for (; i < n; ++i)
        v[i] = static_cast<WORD>(std::min<unsigned long long>(65535, (static_cast<unsigned long long>(v[i]) * scale) >> 16));
}
