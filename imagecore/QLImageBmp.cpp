// BMP reading and writing of CQLImage, without the codec library.
// Every header field is read byte by byte (little-endian) and checked before
// anything the size of the image is allocated.

#include "imagecore/AlphaStrip.h"
#include "imagecore/BmpHeader.h"
#include "imagecore/ImageLimits.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using imagecore::ParallelFor;

namespace {

// The same codes CQLImage::LoadFromFile reports; ReadBmpRows and SaveToFile return them unchanged.
constexpr LONG kCannotOpen = 2;
constexpr LONG kNoMemory = 8;
constexpr LONG kBadFile = 9;

// ParseBmpHeaders refuses larger sides only after it has stored them in the layout.
constexpr ULONGLONG kMaxSide = 65535;
// Rows are read and written in blocks of about this size and converted in parallel.
constexpr std::size_t kBlockBytes = 4 * 1024 * 1024;


// Assembles the value byte by byte, so the host's byte order and the pointer's alignment do not
// matter.
DWORD Le16(const BYTE* p)
{
    return DWORD{p[0]} | (DWORD{p[1]} << 8);
}

DWORD Le32(const BYTE* p)
{
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24);
}

void Put16(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// Low half first, then the high half: 0x12345678 is written as 78 56 34 12.
void Put32(BYTE* p, DWORD v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

using imagecore::BmpLayout;
using imagecore::BmpMaskChannel;

// Contiguous masks only; a zero mask gives the constant fill.
bool MakeMaskChannel(DWORD mask, BYTE fill, BmpMaskChannel& ch)
{
    // The table is filled first, so with a zero mask every pixel reads the fill value: 0 for
    // colours, 255 for alpha.
    std::fill(std::begin(ch.lut), std::end(ch.lut), fill);
    ch.mask = mask;
    ch.shift = 0;
    if (mask == 0)
        return true;
    const int low = std::countr_zero(mask);
    const ULONGLONG run = ULONGLONG{mask} >> low;
    // A mask is contiguous when, shifted down, it is all ones. Example: 0x03E0 gives low = 5 and
    // run = 0x1F, and 0x1F & 0x20 is 0, so it is accepted. 0x0500 gives run = 5, and 5 & 6 is 4,
    // so it is refused. Working in 64 bits keeps run + 1 from wrapping for 0xFFFFFFFF.
    if ((run & (run + 1)) != 0)
        return false;
    const int bits = std::popcount(mask);
    const int used = std::min(bits, 8); // wider masks keep their top 8 bits
    // Example: the 10-bit mask 0x3FF00000 gives low = 20, used = 8 and shift = 22, so the table is
    // indexed by its top 8 bits. Any shifted value then stays within 0..255.
    ch.shift = low + (bits - used);
    const int max = (1 << used) - 1;
    for (int v = 0; v <= max; ++v)
        ch.lut[v] = static_cast<BYTE>((v * 255 + max / 2) / max);
    return true;
}

// 64: OS/2 2.x, whose first 40 bytes are laid out as the 40-byte header's.
constexpr DWORD kOs2HeaderSize = 64;

bool IsKnownHeaderSize(DWORD size)
{
    // Every other header size is refused by ParseBmpHeaders.
    return size == 12 || size == 40 || size == 52 || size == 56 || size == kOs2HeaderSize || size == 108 ||
           size == 124;
}

bool SetUpMasks(BmpLayout& bmp, DWORD compression, DWORD r, DWORD g, DWORD b, DWORD a)
{
    // Uncompressed direct files ignore any masks the file carries: 16 bits read as 5-5-5 and 32
    // bits as 8-8-8, with no alpha.
    if (compression == imagecore::kBmpRgb) {
        if (bmp.bitCount == 16) {
            r = 0x7C00;
            g = 0x03E0;
            b = 0x001F;
        } else {
            r = 0x00FF0000;
            g = 0x0000FF00;
            b = 0x000000FF;
        }
        a = 0;
    }
    if (bmp.bitCount == 16) {
        a = 0; // 16-bit pixels carry no alpha here
        // A mask above the low 16 bits could never match a 2-byte pixel.
        if ((r | g | b) > 0xFFFF)
            return false;
    }
    if (!MakeMaskChannel(r, 0, bmp.red) || !MakeMaskChannel(g, 0, bmp.green)
        || !MakeMaskChannel(b, 0, bmp.blue) || !MakeMaskChannel(a, 255, bmp.alpha))
        return false;
    // A plain layout lets ConvertRow copy bytes straight across instead of looking each pixel up
    // through the mask tables.
    bmp.plainBgra = bmp.bitCount == 32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF
        && (a == 0 || a == 0xFF000000);
    return true;
}

// Packed pixels are read from the most significant bit first. In 1-bit rows, x = 5 is bit 2 of
// byte 0; in 4-bit rows, even x takes the high nibble. Every index stays within the 256-entry
// palette.
void ConvertIndexed(const BmpLayout& bmp, const BYTE* src, CPixel* dst)
{
    const CPixel* pal = bmp.palette;
    const int w = bmp.width;
    switch (bmp.bitCount) {
    case 1:
        for (int x = 0; x < w; ++x)
            dst[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            dst[x] = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
    default:
        for (int x = 0; x < w; ++x)
            dst[x] = pal[src[x]];
        break;
    }
}

inline CPixel FromMasks(const BmpLayout& bmp, DWORD v)
{
    return CPixel{bmp.blue.lut[(v & bmp.blue.mask) >> bmp.blue.shift],
                  bmp.green.lut[(v & bmp.green.mask) >> bmp.green.shift],
                  bmp.red.lut[(v & bmp.red.mask) >> bmp.red.shift],
                  bmp.alpha.lut[(v & bmp.alpha.mask) >> bmp.alpha.shift]};
}

void ConvertRow(const BmpLayout& bmp, const BYTE* src, CPixel* dst)
{
    const int w = bmp.width;
    switch (bmp.bitCount) {
    case 24:
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = CPixel{src[0], src[1], src[2], 255};
        break;
    case 32:
        // With an alpha mask, byte 3 is copied as the pixel's alpha; without one, pixels are
        // opaque.
        if (bmp.plainBgra && bmp.alpha.mask != 0) {
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = CPixel{src[0], src[1], src[2], src[3]};
        } else if (bmp.plainBgra) {
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = CPixel{src[0], src[1], src[2], 255};
        } else {
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = FromMasks(bmp, Le32(src));
        }
        break;
    case 16:
        for (int x = 0; x < w; ++x, src += 2)
            dst[x] = FromMasks(bmp, Le16(src));
        break;
    default:
        ConvertIndexed(bmp, src, dst);
        break;
    }
}

std::size_t BlockRows(ULONGLONG rowBytes, int rows)
{
    // Rows that fit in kBlockBytes, but at least one and no more than the picture has. Example:
    // 12000-byte rows give 4194304 / 12000 = 349 rows per block.
    const ULONGLONG fit = std::max<ULONGLONG>(1, kBlockBytes / rowBytes);
    return static_cast<std::size_t>(std::min<ULONGLONG>(fit, static_cast<ULONGLONG>(rows)));
}

} // namespace

bool imagecore::ParseBmpHeaders(const BYTE* data, std::size_t size, BmpLayout& bmp)
{
    // 18 bytes cover the 14-byte file header and the 4-byte size of the info header. Only the
    // first signature byte is checked.
    if (!data || size < 18 || data[0] != 'B')
        return false;
    const DWORD dataOffset = Le32(data + 10);
    const DWORD headerSize = Le32(data + 14);
    // Since size is at least 18, size - 14 cannot wrap.
    if (!IsKnownHeaderSize(headerSize) || size - 14 < headerSize)
        return false;
    const BYTE* info = data + 14;
    std::size_t pos = 14 + std::size_t{headerSize};

    const bool core = headerSize == 12;
    LONGLONG width = 0;
    LONGLONG height = 0;
    DWORD compression = kBmpRgb;
    DWORD colorsUsed = 0;
    if (core) {
        // The 12-byte core header holds 16-bit unsigned sides and no compression or colour count.
        width = Le16(info + 4);
        height = Le16(info + 6);
        bmp.bitCount = static_cast<int>(Le16(info + 10));
    } else {
        // Read as signed 32-bit values, so a negative height marks a top-down file.
        width = static_cast<LONG>(Le32(info + 4));
        height = static_cast<LONG>(Le32(info + 8));
        bmp.bitCount = static_cast<int>(Le16(info + 14));
        compression = Le32(info + 16);
        colorsUsed = Le32(info + 32);
    }
    bmp.topDown = height < 0;
    if (height < 0)
        height = -height;
    // A height of −2147483648 negates to 2147483648 and is refused here.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    bmp.width = static_cast<int>(width);
    bmp.height = static_cast<int>(height);
    if (static_cast<ULONGLONG>(width) > kMaxSide || static_cast<ULONGLONG>(height) > kMaxSide)
        return false;

    const int bits = bmp.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const bool direct = bits == 16 || bits == 32;
    // Run-length rows only run bottom-up.
    const bool rle = (compression == kBmpRle8 && bits == 8) || (compression == kBmpRle4 && bits == 4);
    if (rle && bmp.topDown)
        return false;
    // OS/2 2.x has no bit fields: its 3 is Huffman coding (and 4 runs of 24 bits).
    const bool bitFields = compression == kBmpBitFields && direct && headerSize != kOs2HeaderSize;
    // Any other compression, or one paired with the wrong bit depth, is refused.
    if (compression != kBmpRgb && !rle && !bitFields)
        return false;
    bmp.compression = compression;

    if (direct) {
        DWORD masks[4] = {0, 0, 0, 0};
        // Headers of 52 bytes or more carry the colour masks at offset 40, and those of 56 or more
        // add alpha at 52. With a 40-byte header, the three masks follow it as 12 more bytes.
        if (compression == kBmpBitFields && headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(info + 40 + 4 * i);
            if (headerSize >= 56)
                masks[3] = Le32(info + 52);
        } else if (compression == kBmpBitFields) {
            if (size - pos < 12)
                return false;
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(data + pos + 4 * static_cast<std::size_t>(i));
            pos += 12;
        }
        if (!SetUpMasks(bmp, compression, masks[0], masks[1], masks[2], masks[3]))
            return false;
    } else if (bits <= 8) {
        const DWORD maxEntries = DWORD{1} << bits;
        // A core header always lists the full palette in 3-byte entries. Otherwise the colour
        // count is capped: an 8-bit file claiming 300 colours reads 256.
        const DWORD entries = (colorsUsed == 0 || core) ? maxEntries : std::min(colorsUsed, maxEntries);
        const std::size_t entrySize = core ? 3 : 4;
        // Dividing instead of multiplying keeps this check from overflowing.
        if ((size - pos) / entrySize < entries)
            return false;
        for (DWORD i = 0; i < entries; ++i) {
            const BYTE* e = data + pos + i * entrySize;
            bmp.palette[i] = CPixel{e[0], e[1], e[2], 255};
        }
        pos += entries * entrySize;
        // Indices past the palette read as its first entry.
        std::fill(bmp.palette + entries, bmp.palette + 256, bmp.palette[0]);
    }

    // File rows are padded to 4 bytes. Example: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
    // bytes.
    bmp.rowBytes = rle ? 0 : (ULONGLONG(bmp.width) * bits + 31) / 32 * 4;
    // A data offset that points into the headers or palette is moved to their end.
    bmp.dataStart = dataOffset >= pos ? dataOffset : pos;
    return true;
}

std::size_t imagecore::BmpBlockRows(const BmpLayout& layout)
{
    // At most kBlockBytes of file rows and of picture rows alike, so a
    // reader that stages the converted rows holds no more than that.
    return BlockRows(std::max<ULONGLONG>(layout.rowBytes, ULONGLONG(layout.width) * 4), layout.height);
}

LONG imagecore::ReadBmpRows(const char* path, const std::function<LONG(const BmpLayout&)>& start,
                            const std::function<CPixel*(int y)>& dest,
                            const std::function<void(int y0, int n)>& blockDone)
{
    // O_NONBLOCK: a FIFO under the file's name must not wait for a writer.
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0)
        return kCannotOpen;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Only regular files are read, so a device or FIFO never reaches the reads below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kBadFile;

    // The headers are read whole and checked before anything the size of the image is allocated.
    BYTE head[imagecore::kBmpMaxHeaderBytes];
    // A file shorter than the buffer yields fewer bytes, and parsing then fails if the headers do
    // not fit in them.
    const ssize_t headBytes = ::pread(fd, head, sizeof head, 0);
    BmpLayout layout;
    // Run-length files are left to the codec library.
    if (headBytes <= 0 || !imagecore::ParseBmpHeaders(head, static_cast<std::size_t>(headBytes), layout)
        || layout.compression == imagecore::kBmpRle8 || layout.compression == imagecore::kBmpRle4)
        return kBadFile;
    // Requires the whole pixel data to be present before start runs, so the image is allocated
    // only for a file long enough to fill it.
    if (static_cast<ULONGLONG>(st.st_size) < layout.dataStart + layout.rowBytes * ULONGLONG(layout.height))
        return kBadFile;
    if (const LONG err = start(layout); err != 0)
        return err;

    const std::size_t rowBytes = static_cast<std::size_t>(layout.rowBytes);
    const std::size_t blockRows = imagecore::BmpBlockRows(layout);
    // Holds one block of file rows and is reused for every block.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockRows * rowBytes]);
    if (!block)
        return kNoMemory;

    const int h = layout.height;
    for (int y0 = 0; y0 < h;) {
        const int n = static_cast<int>(std::min<std::size_t>(blockRows, static_cast<std::size_t>(h - y0)));
        // File rows of picture rows y0 .. y0 + n - 1; bottom-up files store them in reverse.
        const int firstFileRow = layout.topDown ? y0 : h - y0 - n;
        const std::size_t want = rowBytes * static_cast<std::size_t>(n);
        std::size_t got = 0;
        // Reads until the block is full, retrying after EINTR. End of file or an error before that
        // gives kBadFile.
        while (got < want) {
            const ssize_t k = ::pread(fd, block.get() + got, want - got,
                                      static_cast<off_t>(layout.dataStart + ULONGLONG(firstFileRow) * rowBytes + got));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                return kBadFile;
            got += static_cast<std::size_t>(k);
        }
        // Rows are converted in parallel, so dest is called from several threads at once and must
        // return separate rows.
        ParallelFor(0, n, static_cast<std::size_t>(layout.width), [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                const int y = y0 + i;
                // In a bottom-up file, picture row y0 + i is the block's row n − 1 − i.
                const int inBlock = layout.topDown ? i : n - 1 - i;
                ConvertRow(layout, block.get() + static_cast<std::size_t>(inBlock) * rowBytes, dest(y));
            }
        });
        // Runs only after every row of the block has been converted.
        blockDone(y0, n);
        y0 += n;
    }
    return 0;
}

LONG CQLImage::LoadFromFile(const char* path)
{
    // Set only once the size check passes, so a refused file leaves the current image untouched,
    // while any failure from Create onward frees it.
    bool created = false;
    const LONG err = imagecore::ReadBmpRows(
        path,
        [&](const BmpLayout& layout) -> LONG {
            if (!imagecore::DecodeSizeAllowed(ULONGLONG(layout.width), ULONGLONG(layout.height)))
                return E_FAIL; // too big a picture: refused before allocating it
            created = true;
            return Create(static_cast<UINT>(layout.width), static_cast<UINT>(layout.height));
        },
        [&](int y) { return PixelAt(0, y); }, [](int, int) {});
    if (err != 0 && created)
        Free(); // a half-read picture is not kept
    return err;
}

LONG CQLImage::SaveToFile(const char* path) const
{
    if (!m_buf.bits)
        return E_FAIL;
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return kCannotOpen;
    // Only a regular file we just wrote may be removed; never a device such as /dev/full.
    struct stat st {};
    // Checked once, before anything is written, so fail knows whether removing the path is
    // allowed.
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    // fail closes the file only if it is still open and removes it only when it is a regular file.
    auto fail = [&](LONG err) {
        if (f)
            std::fclose(f);
        if (regular)
            std::remove(path);
        return err;
    };

    // 24-bit rows padded to 4 bytes: width 5 gives 15 + 3 = 18, masked down to 16.
    const std::size_t rowBytes = (std::size_t{m_buf.width} * 3 + 3) & ~std::size_t{3};
    const DWORD imageBytes = static_cast<DWORD>(rowBytes * m_buf.height);
    BYTE header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, 54 + imageBytes);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, m_buf.width);
    // A positive height makes the file bottom-up, which is why the rows below are written from the
    // last one up.
    Put32(header + 22, m_buf.height);
    // One plane and 24 bits per pixel; the compression field stays 0 (uncompressed) from the
    // zeroed header.
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, imageBytes);
    Put32(header + 38, 4730);
    if (std::fwrite(header, 1, sizeof header, f) != sizeof header)
        return fail(kCannotOpen);

    const int h = static_cast<int>(m_buf.height);
    // These rows keep no alpha: a picture's own transparency is laid onto
    // white, so the colour kept under it is never written.
    const bool blend = imagecore::HasAlphaToBlend(*this);
    // Each block holds up to kBlockBytes of file rows.
    const std::size_t blockRows = BlockRows(rowBytes, h);
    // Zeroed once: the padding at the end of each row stays 0.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockRows * rowBytes]());
    if (!block)
        return fail(kNoMemory);
    for (int row = 0; row < h;) {
        const int n = static_cast<int>(std::min<std::size_t>(blockRows, static_cast<std::size_t>(h - row)));
        ParallelFor(0, n, m_buf.width, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                // Block row i is picture row h − 1 − (row + i), so the blocks go into the file in
                // order.
                const CPixel* src = PixelAt(0, h - 1 - (row + i)); // bottom row first
                BYTE* dst = block.get() + static_cast<std::size_t>(i) * rowBytes;
                if (blend) {
                    for (UINT x = 0; x < m_buf.width; ++x, dst += 3) {
                        dst[0] = imagecore::BlendOnto(255, src[x].b, src[x].a);
                        dst[1] = imagecore::BlendOnto(255, src[x].g, src[x].a);
                        dst[2] = imagecore::BlendOnto(255, src[x].r, src[x].a);
                    }
                    continue;
                }
                for (UINT x = 0; x < m_buf.width; ++x, dst += 3) {
                    dst[0] = src[x].b;
                    dst[1] = src[x].g;
                    dst[2] = src[x].r;
                }
            }
        });
        // Counts whole rows written; a short count is reported as kCannotOpen, and the partial
        // file is removed.
        if (std::fwrite(block.get(), rowBytes, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n))
            return fail(kCannotOpen);
        row += n;
    }
    // fclose is checked because buffered data may only fail to write when it is flushed. f is
    // cleared first so fail does not close it again.
    const int closed = std::fclose(f);
    f = nullptr;
    if (closed != 0)
        return fail(kCannotOpen);
    return 0;
}
