// EXIF reading: a photo file through ExifInfo (the GDI+ layer on Exiv2), the
// same bytes as a stored ExifFields record, and through the patcher that
// writes EXIF blocks where they lie: an item changed and one added, the
// photo's segments carried into a new JPEG and into a new TIFF, its trailers
// found and moved; the items written back into the file's bytes.
#include "editor/shell/ExifInfo.h"
#include "fuzz/FuzzFile.h"
#include "platform/gdiplus/ExifBlock.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteFuzzFile(data, size);
    ExifInfo exif;
    const int read = exif.ReadFromFile(path.c_str());
    const ExifFields& f = exif.GetFields();
    // Every text stays terminated inside its field.
    for (const char* text : {f.description, f.dateTime, f.software, f.artist, f.copyright, f.model, f.make})
        if (std::memchr(text, 0, 256) == nullptr)
            std::abort();
    if (!read && f.hasExif)
        std::abort();
    exif.GetExifByteSize(TRUE);
    // The items written back into the same bytes, as a save writes them
    // (a PNG's EXIF chunk patched where it lies). Exiv2 may write a TIFF's
    // items into the bytes it is given, as into a save's scratch copy.
    std::vector<BYTE> scratch(data, data + size), written;
    exif.WriteToMemory(TRUE, scratch.data(), scratch.size(), written, TRUE);

    ExifFields record;
    if (record.Load(data, size) != (size >= ExifFields::kFileSize))
        std::abort();

    qlexif::BlockEdits edits;
    qlexif::ItemEdit artist;
    artist.tag = 315;
    artist.type = 2;
    artist.value = {'A', 'n', 'n', ' ', 'A', 'r', 't', 0};
    edits.items.push_back(artist);
    qlexif::ItemEdit flash;
    flash.tag = 37385;
    flash.directory = qlexif::kExifIfd;
    flash.type = 3;
    flash.value = {9, 0};
    edits.items.push_back(flash);
    edits.wantExifIfd = true;
    qlexif::Bytes out;
    qlexif::PatchJpeg(data, size, nullptr, edits, out);
    std::vector<qlexif::Bytes> segments;
    if (qlexif::MetadataSegments(data, size, segments)) {
        static const std::uint8_t encoded[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 2, 1, 1, 0x11, 0,
                                               0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9};
        qlexif::PatchJpeg(encoded, sizeof encoded, &segments, edits, out);
        qlexif::CarrySegments(encoded, sizeof encoded, segments, edits, segments.empty() ? qlexif::Bytes{} : segments[0],
                              out);
        // A TIFF of 2 x 2 with one strip of 12 bytes.
        static const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0,
                                            0, 1, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                            1, 1, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                            0x11, 1, 4, 0, 1, 0, 0, 0, 62, 0, 0, 0,
                                            0x17, 1, 4, 0, 1, 0, 0, 0, 12, 0, 0, 0,
                                            0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        qlexif::CarryIntoTiff(tiff, sizeof tiff, segments, edits, out);
    }
    // The trailers after a picture, found in the whole file and from its
    // tail as a photo is opened, and moved as a save moves them.
    std::size_t need = 0;
    const std::size_t trailer = qlexif::TrailerSize(data, size, 0, need);
    if (trailer > size)
        std::abort();
    if (trailer) {
        qlexif::Bytes moved(data + size - trailer, data + size);
        qlexif::MoveTrailer(moved.data(), trailer, size - trailer, 12345);
    }
    if (size > 64)
        qlexif::TrailerSize(data + 64, size - 64, 64, need);
    return 0;
}
