// A photo with a long tail after its picture: the input's middle repeated up
// to 64 KB (zero padding, trailer records) between its head (a picture) and
// its end (a trailer), a file longer than the input. The reading is meant
// to take time that grows with the tail's length: a scan that grows with
// its square shows over 64 KB as it would over megabytes, and each input
// still runs in milliseconds under the sanitizers, so fuzzing tries many. Read as a photo is opened (its trailers from the file's end) and as a
// save reads it (whole), its trailers moved as a save moves them.
//
// Input: the bytes to repeat the unit up to, 2 to the power of the first
// byte modulo 17; the unit's length
// (1 byte); the head's length (2 bytes, little-endian); then head, unit, end.
#include "editor/shell/ExifInfo.h"
#include "fuzz/FuzzFile.h"
#include "platform/gdiplus/ExifBlock.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::uint8_t> Expand(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return {data, data + size};
    const std::size_t repeated = std::size_t{1} << (data[0] % 17), unit = data[1];
    const std::size_t head = std::size_t(data[2]) | std::size_t(data[3]) << 8;
    data += 4;
    size -= 4;
    const std::size_t headEnd = std::min(head, size), unitEnd = std::min(headEnd + unit, size);
    std::vector<std::uint8_t> file(data, data + headEnd);
    if (unitEnd > headEnd) {
        const std::size_t times = repeated / (unitEnd - headEnd);
        file.reserve(headEnd + times * (unitEnd - headEnd) + (size - unitEnd));
        for (std::size_t i = 0; i < times; ++i)
            file.insert(file.end(), data + headEnd, data + unitEnd);
    }
    file.insert(file.end(), data + unitEnd, data + size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> file = Expand(data, size);
    ExifInfo exif;
    exif.ReadFromFile(WriteFuzzFile(file.data(), file.size()).c_str());
    std::size_t need = 0;
    const std::size_t trailer = qlexif::TrailerSize(file.data(), file.size(), 0, need);
    if (trailer > file.size())
        std::abort();
    if (trailer) {
        std::vector<std::uint8_t> moved(file.end() - long(trailer), file.end());
        qlexif::MoveTrailer(moved.data(), trailer, file.size() - trailer, 12345);
    }
    return 0;
}
