/*
 * Builds JPEG test photos in memory whose extra pictures or previews follow the main picture's
 * end, and runs exiftool on written files to report what it reads of them. Small big-endian
 * helpers (PutBe, SetBe32, Entry, Segment) lay out TIFF directories and JPEG segments. The
 * builders first lay out a block with offsets still unknown, then measure where its parts land in
 * the final file and patch those offsets in place with SetBe32. Each exiftool reader runs exiftool
 * twice: once to list tags with stderr merged in, and once to write binary previews or pictures
 * beside each file, which are read back and deleted.
 */
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include "platform/codec/QLImageCodec.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace previewphotos {

// Appends the low `bytes` bytes of v, most significant first. PutBe(b, 0x0102, 2) pushes 0x01 then
// 0x02, and with bytes 2 any higher bits of v are dropped.
void PutBe(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

namespace {

// Overwrites rather than inserts, so sizes and offsets measured before the patch stay valid; at +
// 4 must not exceed b.size().
void SetBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

} // namespace

void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// A file that cannot be opened reads as an empty vector, which is what a preview exiftool did not
// write turns into.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // The ofstream is a temporary, so it is closed and flushed at the end of this statement,
    // before any reader of path runs.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

Bytes Picture(int width, int height)
{
    CQLImage image;
    Bytes jpeg;
    // A nonzero result from Create is a failure here, and the caller gets an empty vector.
    if (image.Create(width, height) != 0)
        return jpeg;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 5), BYTE(y * 7), 90, 255});
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (CQLImageCodec().SaveToJpegMem(&bytes, &length, &image, 90))
        jpeg.assign(bytes, bytes + length);
    // The buffer is freed whether or not the save succeeded; deleting a null pointer does nothing.
    delete[] bytes;
    return jpeg;
}

namespace {

// One directory entry, big-endian, its value in the field or at offset.
void Entry(Bytes& b, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    // Each entry takes 12 bytes, and its last 4-byte field holds either the value itself or an
    // offset from the TIFF header.
    PutBe(b, tag, 2);
    PutBe(b, type, 2);
    PutBe(b, count, 4);
    PutBe(b, value, 4);
}

// PrintIM's block: its version and two entries.
Bytes PrintIm()
{
    Bytes p;
    // The 14-byte header is followed by a 2-byte count and two 6-byte entries, 28 bytes in all;
    // ExifBlock relies on that size for PrintIM's place and for the overlap.
    Append(p, std::string("PrintIM\0" "0250\0\0", 14));
    PutBe(p, 2, 2);
    for (std::uint32_t tag : {1u, 2u}) {
        PutBe(p, tag, 2);
        PutBe(p, 0x00160016u * tag, 4);
    }
    return p;
}

// An EXIF block (big-endian): IFD0 with the maker, the Exif IFD with a maker
// note, the maker note's PrintIM after it, then IFD1 with its thumbnail.
// The note states a preview at previewAt (from the block's start). With
// overlap, IFD1 starts 4 bytes before PrintIM's end, as one camera writes it.
struct Block {
    // Every offset stored inside tiff counts from its first byte, the "MM" header.
    Bytes tiff;
    std::size_t start = 0; // where the note states the preview's start
};

Block ExifBlock(Note note, std::uint32_t previewAt, std::uint32_t previewSize, const Bytes& thumbnail, bool overlap)
{
    const bool minolta = note != Note::Stmn;
    const std::string make = minolta ? std::string("Minolta Co., Ltd.\0", 18) : std::string("SAMSUNG\0", 8);
    // Worked offsets: makeAt = 8 header + 2 count + 24 for two entries + 4 next pointer = 38. That
    // gives exifAt 56 with the 18-byte Minolta make or 46 with the 8-byte one, and noteAt, after a
    // one-entry IFD of 18 bytes, 74 or 64.
    const std::uint32_t makeAt = 8 + 2 + 24 + 4, exifAt = makeAt + std::uint32_t(make.size());
    const std::uint32_t noteAt = exifAt + 2 + 12 + 4;
    // These sizes match what each branch below writes: three entries make 42, two make 30, and the
    // fixed-field note is padded to 48.
    const std::uint32_t noteSize = note == Note::Minolta ? 2 + 36 + 4 : note == Note::MinoltaValue ? 2 + 24 + 4 : 48;
    const Bytes printIm = PrintIm();
    const std::uint32_t printImAt = noteAt + noteSize;
    // Minolta example: printImAt = 74 + 42 = 116, so ifd1At = 144, or 140 with overlap; the next
    // line rounds an odd offset up to even.
    std::uint32_t ifd1At = printImAt + std::uint32_t(printIm.size()) - (overlap ? 4 : 0);
    ifd1At += ifd1At % 2;
    const std::uint32_t thumbnailAt = ifd1At + 2 + 24 + 4;

    Block block;
    Bytes& t = block.tiff;
    Append(t, std::string("MM\0*", 4));
    PutBe(t, 8, 4);
    PutBe(t, 2, 2);
    Entry(t, 271, 2, std::uint32_t(make.size()), makeAt);
    Entry(t, 34665, 4, 1, exifAt);
    // IFD1's offset is written before IFD1 exists, so every append below must land exactly at the
    // offsets computed above.
    PutBe(t, ifd1At, 4);
    Append(t, make);
    PutBe(t, 1, 2);
    Entry(t, 37500, 7, noteSize, noteAt);
    PutBe(t, 0, 4);
    if (note == Note::Minolta) {
        PutBe(t, 3, 2);
        // A value field sits 8 bytes into its entry (after tag, type and count); NotePreviewPhoto
        // later patches the preview's start there.
        block.start = t.size() + 8;
        Entry(t, 0x0088, 4, 1, previewAt);
        Entry(t, 0x0089, 4, 1, previewSize);
        Entry(t, 0x0E00, 7, std::uint32_t(printIm.size()), printImAt);
        PutBe(t, 0, 4);
    } else if (note == Note::MinoltaValue) {
        PutBe(t, 2, 2);
        block.start = t.size() + 8;
        Entry(t, 0x0081, 7, previewSize, previewAt);
        Entry(t, 0x0E00, 7, std::uint32_t(printIm.size()), printImAt);
        PutBe(t, 0, 4);
    } else {
        Append(t, std::string("STMN100\0", 8));
        // The preview's start is the first field after the 8-byte name, and its length is the
        // next; the resize pads the rest of the 48 bytes with zeros.
        block.start = t.size();
        PutBe(t, previewAt, 4);
        PutBe(t, previewSize, 4);
        t.resize(noteAt + noteSize, 0);
    }
    Append(t, printIm);
    // Without overlap this pads up to ifd1At. With overlap in the Minolta case it drops PrintIM's
    // last 4 bytes, so the 28 bytes PrintIM's entry states end inside IFD1's count and first tag.
    t.resize(ifd1At, 0);
    PutBe(t, 2, 2);
    Entry(t, 513, 4, 1, thumbnailAt);
    Entry(t, 514, 4, 1, std::uint32_t(thumbnail.size()));
    PutBe(t, 0, 4);
    // This lands at thumbnailAt = ifd1At + 30, the offset entry 513 already states.
    Append(t, thumbnail);
    return block;
}

Bytes Segment(std::uint8_t marker, const Bytes& data)
{
    Bytes s = {0xFF, marker};
    // The length counts itself but not the marker: 10 data bytes give 12. Data above 65533 bytes
    // does not fit the two-byte field.
    PutBe(s, std::uint32_t(data.size() + 2), 2);
    Append(s, data);
    return s;
}

Bytes ExifSegment(const Bytes& tiff)
{
    Bytes data;
    // The 6-byte prefix puts the TIFF header 10 bytes after the marker, which NotePreviewPhoto's
    // blockAt of 12 counts from the file's start.
    Append(data, std::string("Exif\0\0", 6));
    Append(data, tiff);
    return Segment(0xE1, data);
}

} // namespace

// A maker note's preview after the picture: the note states its start from
// the block's start, as the file lays it.
Bytes NotePreviewPhoto(const Bytes& picture, const Bytes& preview, Note note, bool overlap)
{
    const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    // The block is built with offset 0 only to measure it; patching the offset later does not
    // change the segment's size.
    Block block = ExifBlock(note, 0, std::uint32_t(preview.size()), thumbnail, overlap);
    const std::size_t blockAt = 2 + 10; // SOI, marker, length, "Exif\0\0"
    // The picture's own SOI is dropped and the file's 2-byte SOI comes first. With a 300-byte EXIF
    // segment and a 5000-byte picture, the preview starts at 5300 and the note states 5288.
    const std::size_t previewAt = 2 + ExifSegment(block.tiff).size() + picture.size() - 2;
    SetBe32(block.tiff, block.start, std::uint32_t(previewAt - blockAt));
    Bytes file = {0xFF, 0xD8};
    Append(file, ExifSegment(block.tiff));
    file.insert(file.end(), picture.begin() + 2, picture.end());
    Append(file, preview);
    return file;
}

// A multi-picture index in APP2 whose second picture, a preview, follows the
// first's end marker.
Bytes MpfPhoto(const Bytes& picture, const Bytes& preview)
{
    Bytes index;
    Append(index, std::string("MPF\0", 4));
    // The TIFF header starts 4 bytes into the data, after "MPF\0", so the B002 offset 8 + 2 + 36 +
    // 4 = 50 equals entries - header.
    const std::size_t header = index.size();
    Append(index, std::string("MM\0*", 4));
    PutBe(index, 8, 4);
    PutBe(index, 3, 2);
    Entry(index, 0xB000, 7, 4, 0x30313030); // "0100"
    Entry(index, 0xB001, 4, 1, 2);
    Entry(index, 0xB002, 7, 32, 8 + 2 + 36 + 4);
    PutBe(index, 0, 4);
    const std::size_t entries = index.size();
    // The 32 bytes are two 16-byte entries, zeroed here and filled in below once their offsets in
    // the file are known.
    index.resize(entries + 32, 0);
    const Bytes app2 = Segment(0xE2, index);
    // Everything before the preview counts: the file's SOI, APP2, and the picture without its own
    // SOI.
    const std::size_t firstSize = 2 + app2.size() + picture.size() - 2;
    // headerAt is 10: SOI, marker and length, then "MPF\0". A picture's offset is stated relative
    // to this point.
    const std::size_t headerAt = 2 + 4 + header;
    Bytes file = {0xFF, 0xD8};
    Append(file, app2);
    // Each entry keeps its attribute at +0, its size at +4 and its offset at +8, and the second
    // entry starts at +16; the primary picture's offset stays 0.
    const std::size_t e = 2 + 4 + entries;
    SetBe32(file, e, 0x20030000);             // the primary picture
    SetBe32(file, e + 4, std::uint32_t(firstSize));
    SetBe32(file, e + 16, 0x00010002);        // a large preview
    SetBe32(file, e + 20, std::uint32_t(preview.size()));
    SetBe32(file, e + 24, std::uint32_t(firstSize - headerAt));
    file.insert(file.end(), picture.begin() + 2, picture.end());
    Append(file, preview);
    return file;
}

namespace {

// The index (or, without pictures, a picture's own attributes: its number)
// as an APP2 segment's data, big-endian; the entries' table at entriesAt.
Bytes MpData(std::size_t count, std::uint32_t number, std::size_t& entriesAt)
{
    Bytes d;
    Append(d, std::string("MPF\0", 4));
    Append(d, std::string("MM\0*", 4));
    PutBe(d, 8, 4);
    // With no pictures there is no table: the data has two entries, and entriesAt ends up at the
    // data's end.
    const std::uint32_t entries = count ? 3 : 2;
    PutBe(d, entries, 2);
    Entry(d, 0xB000, 7, 4, 0x30313030); // "0100"
    if (count) {
        Entry(d, 0xB001, 4, 1, std::uint32_t(count));
        // For count 3 this offset is 8 + 2 + 36 + 4 = 50, just past the next-IFD pointer.
        Entry(d, 0xB002, 7, std::uint32_t(16 * count), 8 + 2 + 12 * entries + 4);
    } else {
        Entry(d, 0xB101, 4, 1, number);
    }
    PutBe(d, 0, 4);
    // entriesAt counts from the data's start, "MPF\0" included, so in a file the table is at the
    // segment's offset + 4 + entriesAt.
    entriesAt = d.size();
    d.resize(d.size() + 16 * count, 0);
    return d;
}

} // namespace

namespace {

// segment put into jpeg where a picture's multi-picture data stands: after
// its APP0 and APP1 segments; gives where it went.
std::size_t PutAfterApp1(Bytes& jpeg, const Bytes& segment)
{
    std::size_t at = 2;
    // Steps over each APP0 or APP1 segment by its length field, stopping at the first other marker
    // or when fewer than 4 bytes remain. An APP0 of length 16 moves at from 2 to 20.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && (jpeg[at + 1] == 0xE0 || jpeg[at + 1] == 0xE1))
        at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    // Inserting shifts every later byte, so offsets into jpeg taken before this call are stale.
    jpeg.insert(jpeg.begin() + long(at), segment.begin(), segment.end());
    return at;
}

} // namespace

Bytes MultiPictureFile(const std::vector<Bytes>& pictures, const std::vector<std::uint32_t>& types)
{
    std::size_t entriesAt = 0;
    // pictures must hold at least one picture, and types one type for each picture.
    Bytes file = pictures[0];
    const std::size_t at = PutAfterApp1(file, Segment(0xE2, MpData(pictures.size(), 1, entriesAt)));
    // headerAt skips the 4 bytes of marker and length and the 4 of "MPF\0" to reach the TIFF
    // header.
    const std::size_t headerAt = at + 4 + 4, table = at + 4 + entriesAt;
    const bool dependent = pictures.size() > 1;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const std::size_t e = table + 16 * k;
        Bytes picture = pictures[k];
        if (k > 0) {
            std::size_t unused = 0;
            // Each later picture gets its attribute segment before its size is taken, so the
            // stated size includes that segment.
            PutAfterApp1(picture, Segment(0xE2, MpData(0, std::uint32_t(k + 1), unused)));
        }
        // The first is the representative picture; previews depend on it.
        const std::uint32_t flags = k == 0 ? 0x20000000u | (dependent ? 0x80000000u : 0) : 0;
        SetBe32(file, e, flags | types[k]);
        // At k == 0 the size is file.size(): the first picture plus its index segment, taken
        // before any later picture is appended.
        SetBe32(file, e + 4, std::uint32_t(k == 0 ? file.size() : picture.size()));
        // A later picture's offset is where it is about to be appended, counted from the index's
        // TIFF header.
        SetBe32(file, e + 8, std::uint32_t(k == 0 ? 0 : file.size() - headerAt));
        if (k > 0)
            Append(file, picture);
    }
    return file;
}

namespace {

// What a shell command prints.
std::string Output(const std::string& command)
{
    std::string text;
    // If popen fails, the result is an empty string.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0, at end of output or on error. stderr is captured only when
        // the command redirects it.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

} // namespace

bool HasExifTool()
{
    // command -v prints a path only when the tool is found, so empty output means it is absent.
    return Output("command -v exiftool").find("exiftool") != std::string::npos;
}


// The files read in two runs of exiftool, one for the tags, one writing each
// file's preview beside it.
std::vector<Reading> ReadWithExifTool(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths)
        names += " '" + path + "'";
    // Merging stderr with 2>&1 brings exiftool's warnings into the listing as lines.
    const std::string all = Output("exiftool -a -G1 -n -s" + names + " 2>&1");
    // With -w! an existing .preview file is overwritten; the name joins the file's directory and
    // base name.
    Output("exiftool -q -q -b -PreviewImage -w! %d%f.preview" + names);
    std::vector<Reading> readings(paths.size());
    // With a single file exiftool prints no "======== " header, so lines count for it from the
    // start. With several files, lines before a matching header are skipped.
    std::size_t file = paths.size() == 1 ? 0 : SIZE_MAX;
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = all.substr(at, end - at);
        if (line.rfind("======== ", 0) == 0) {
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (line.substr(9) == paths[i])
                    file = i;
            continue;
        }
        if (file >= paths.size())
            continue;
        Reading& r = readings[file];
        // An item whose value is the preview names one even when empty,
        // which exiftool then reads as a damaged preview.
        r.previewNamed = r.previewNamed || line.find(" PreviewImage ") != std::string::npos;
        // The prefixes include -G1's padded group column, and statedAt is the number after ": ".
        for (const char* start : {"[Minolta]       PreviewImageStart", "[MPImage2]      MPImageStart"})
            if (line.rfind(start, 0) == 0)
                r.statedAt = std::atoll(line.c_str() + line.find(": ") + 2);
        r.printIm = r.printIm || line.find("[PrintIM]       PrintIMVersion                  : 0250") == 0;
        if (line.find("Warning") != std::string::npos || line.find("Error") != std::string::npos)
            r.warnings.push_back(line);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Assumes a 4-character extension, as %f strips. A missing preview reads as empty, and
        // std::remove then just fails.
        const std::string preview = paths[i].substr(0, paths[i].size() - 4) + ".preview";
        const Bytes bytes = FileBytes(preview);
        readings[i].preview.assign(bytes.begin(), bytes.end());
        std::remove(preview.c_str());
    }
    return readings;
}

std::vector<MpReading> ReadIndexesWithExifTool(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths)
        names += " '" + path + "'";
    const std::string all = Output("exiftool -a -G1 -n -s" + names + " 2>&1");
    // -W! writes each tag to its own file named by the tag (%t), such as photo_MPImage2.mp.
    Output("exiftool -q -q -b -MPImage2 -MPImage3 -MPImage4 -MPImage5 -W! %d%f_%t.mp" + names);
    std::vector<MpReading> readings(paths.size());
    std::size_t file = paths.size() == 1 ? 0 : SIZE_MAX;
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = all.substr(at, end - at);
        if (line.rfind("======== ", 0) == 0) {
            // A header naming none of the paths drops that file's lines instead of adding them to
            // the previous file.
            file = SIZE_MAX;
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (line.substr(9) == paths[i])
                    file = i;
            continue;
        }
        if (file >= paths.size())
            continue;
        MpReading& r = readings[file];
        if (line.find("NumberOfImages") != std::string::npos)
            r.count = std::atoi(line.c_str() + line.find(": ") + 2);
        if (line.find("Warning") != std::string::npos || line.find("Error") != std::string::npos)
            r.warnings.push_back(line);
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (int k = 2; k <= 5; ++k) {
            const std::string picture = paths[i].substr(0, paths[i].size() - 4) + "_MPImage" + std::to_string(k) + ".mp";
            if (::access(picture.c_str(), F_OK) != 0)
                continue;
            readings[i].pictures.push_back(FileBytes(picture));
            std::remove(picture.c_str());
        }
    return readings;
}

bool WholeJpeg(const std::string& bytes)
{
    // Needs at least 5 bytes, and only the first two and last two bytes are checked.
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

} // namespace previewphotos
