/*
 * Encodes the pieces of a TIFF/EXIF directory: doubles become unsigned or signed rationals that
 * fit 32 bits, and integers are written in either byte order into byte vectors that serve as entry
 * values. IfdSize and LayoutIfd build one directory. Entries are sorted by tag, and each 12-byte
 * record holds its value inline when it has at most 4 bytes; otherwise the record holds an offset
 * into a value area after the next-directory field, padded to even lengths. ReadFile loads a
 * regular file whole up to a limit, and ReplaceFile writes bytes over a path through
 * qlwin::WriteReplacing.
 */
#include "editor/shell/ExifEncoding.h"
#include "platform/win/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace exifenc {

// Scales |x| by den and cuts den tenfold until the numerator fits 32 bits; the sign is dropped and
// a non-finite x gives 0/1. Example: x=5000000, den=1000 gives 5e9, too large, so den becomes 100
// and the result is 500000000/100. Once den is 1 the numerator saturates at 0xFFFFFFFF.
URational Unsigned(double x, DWORD den, bool round)
{
    const double a = std::fabs(x);
    if (!std::isfinite(a))
        return {0, 1};
    for (;;) {
        const double n = round ? std::floor(a * den + 0.5) : std::floor(a * den);
        if (n <= 4294967295.0)
            return {static_cast<DWORD>(n), den};
        if (den == 1)
            return {0xFFFFFFFFu, 1};
        den /= 10;
    }
}

// Keeps the sign, truncating toward zero unless round, with the numerator held within ±2147483647;
// it uses the same tenfold shrinking as Unsigned. Example: -2.5 with den 1000 gives -2500/1000.
SRational Signed(double x, LONG den, bool round)
{
    if (!std::isfinite(x))
        return {0, 1};
    for (;;) {
        const double n = round ? std::floor(x * den + 0.5) : std::trunc(x * den);
        if (n >= -2147483647.0 && n <= 2147483647.0)
            return {static_cast<LONG>(n), den};
        if (den == 1)
            return {x < 0 ? -2147483647 : 2147483647, 1};
        den /= 10;
    }
}

void Put16(BYTE* p, WORD v, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = BYTE(v >> 8);
    p[bigEndian ? 1 : 0] = BYTE(v);
}

// Example: 0x01020304 big-endian gives bytes 01 02 03 04, little-endian 04 03 02 01; Get32
// reverses either layout.
void Put32(BYTE* p, DWORD v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        p[bigEndian ? 3 - i : i] = BYTE(v >> (8 * i));
}

WORD Get16(const BYTE* p, bool bigEndian)
{
    return bigEndian ? WORD(p[0] << 8 | p[1]) : WORD(p[1] << 8 | p[0]);
}

DWORD Get32(const BYTE* p, bool bigEndian)
{
    DWORD v = 0;
    for (int i = 0; i < 4; ++i)
        v |= DWORD(p[bigEndian ? 3 - i : i]) << (8 * i);
    return v;
}

std::vector<BYTE> Bytes16(WORD v, bool bigEndian)
{
    std::vector<BYTE> b(2);
    Put16(b.data(), v, bigEndian);
    return b;
}

std::vector<BYTE> Bytes32(DWORD v, bool bigEndian)
{
    std::vector<BYTE> b(4);
    Put32(b.data(), v, bigEndian);
    return b;
}

// Numerator, then denominator, each 32 bits in the given order.
std::vector<BYTE> BytesRational(DWORD num, DWORD den, bool bigEndian)
{
    std::vector<BYTE> b(8);
    Put32(b.data(), num, bigEndian);
    Put32(b.data() + 4, den, bigEndian);
    return b;
}

// The terminating NUL is part of the value, so a text entry's count includes it; text must not be
// null.
std::vector<BYTE> BytesText(const char* text)
{
    const std::size_t n = std::strlen(text);
    return std::vector<BYTE>(text, text + n + 1);
}

std::size_t IfdSize(const std::vector<IfdEntry>& entries)
{
    // Fixed part: a 2-byte count, 12 bytes per entry and a 4-byte next-directory offset. Example:
    // three entries with 2, 10 and 5 data bytes give 2+36+4+10+6 = 58.
    std::size_t size = 2 + 12 * entries.size() + 4;
    for (const IfdEntry& e : entries)
        if (e.data.size() > 4)
            size += (e.data.size() + 1) & ~std::size_t{1};
    return size;
}

// at is where this directory will sit in the file, so each stored offset is absolute. Entries are
// taken by value, so the caller's order is kept, and the stable sort keeps equal tags in the order
// given.
std::vector<BYTE> LayoutIfd(std::vector<IfdEntry> entries, DWORD at, bool bigEndian)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IfdEntry& a, const IfdEntry& b) { return a.tag < b.tag; });
    std::vector<BYTE> out(IfdSize(entries), 0);
    Put16(out.data(), WORD(entries.size()), bigEndian);
    std::size_t valuePos = 2 + 12 * entries.size() + 4;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IfdEntry& e = entries[i];
        BYTE* p = out.data() + 2 + 12 * i;
        Put16(p, e.tag, bigEndian);
        Put16(p + 2, e.type, bigEndian);
        Put32(p + 4, e.count, bigEndian);
        // Up to four bytes sit left-justified in the value field; the rest stay zero from the
        // buffer's initial fill, as does the next-directory offset.
        if (e.data.size() <= 4) {
            std::copy(e.data.begin(), e.data.end(), p + 8);
        } else {
            Put32(p + 8, DWORD(at + valuePos), bigEndian);
            std::copy(e.data.begin(), e.data.end(), out.begin() + valuePos);
            // Same even rounding as IfdSize, so the value area never runs past the buffer.
            valuePos += (e.data.size() + 1) & ~std::size_t{1};
        }
    }
    return out;
}

// Gives false on an open or stat failure, on a non-regular file, on a read error, or once the
// content would pass maxBytes; bytes is untouched on the early failures but may hold a partial
// read after the later ones.
bool ReadFile(const char* path, std::vector<BYTE>& bytes, std::size_t maxBytes)
{
    // O_NONBLOCK and a regular file only: a FIFO in the photo's place must
    // not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // On success fdopen owns fd and fclose closes it, so only this failure path closes it by hand.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    BYTE chunk[65536];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    return ok;
}

// A null path gives false without touching anything; the callback writes the whole buffer to the
// descriptor WriteReplacing hands it.
bool ReplaceFile(const char* path, const std::vector<BYTE>& bytes)
{
    return path && qlwin::WriteReplacing(
                       path, [&](int fd, const std::string&) { return qlwin::WriteAllTo(fd, bytes.data(), bytes.size()); });
}

} // namespace exifenc
