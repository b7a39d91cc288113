// Previews stored after a JPEG's picture (a multi-picture index's, a maker
// note's by offset), a maker note's values beside the thumbnail, and what
// follows the picture, through a turn and every write of new pixels: what
// exiftool reads of the file afterwards is whole, or not named at all.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/ExifBlock.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qlexif::Bytes;

void PutBe(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void SetBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A JPEG of the codec's: whole blocks, so that it turns losslessly.
Bytes Picture(const std::string& path, int width, int height)
{
    CQLImage image;
    EXPECT_EQ(image.Create(width, height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 5), BYTE(y * 7), 90, 255});
    EXPECT_NE(CQLImageCodec().SaveJpegFile(path.c_str(), &image, 90, 72), 0);
    return FileBytes(path);
}

// One directory entry, big-endian, its value in the field or at offset.
void Entry(Bytes& b, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    PutBe(b, tag, 2);
    PutBe(b, type, 2);
    PutBe(b, count, 4);
    PutBe(b, value, 4);
}

// PrintIM's block: its version and two entries.
Bytes PrintIm()
{
    Bytes p;
    Append(p, std::string("PrintIM\0" "0250\0\0", 14));
    PutBe(p, 2, 2);
    for (std::uint32_t tag : {1u, 2u}) {
        PutBe(p, tag, 2);
        PutBe(p, 0x00160016u * tag, 4);
    }
    return p;
}

enum class Note { Minolta, Stmn };

// An EXIF block (big-endian): IFD0 with the maker, the Exif IFD with a maker
// note, the maker note's PrintIM after it, then IFD1 with its thumbnail.
// The note states a preview at previewAt (from the block's start). With
// overlap, IFD1 starts 4 bytes before PrintIM's end, as one camera writes it.
struct Block {
    Bytes tiff;
    std::size_t start = 0; // where the note states the preview's start
};

Block ExifBlock(Note note, std::uint32_t previewAt, std::uint32_t previewSize, const Bytes& thumbnail, bool overlap)
{
    const std::string make = note == Note::Minolta ? std::string("Minolta Co., Ltd.\0", 18) : std::string("SAMSUNG\0", 8);
    const std::uint32_t makeAt = 8 + 2 + 24 + 4, exifAt = makeAt + std::uint32_t(make.size());
    const std::uint32_t noteAt = exifAt + 2 + 12 + 4;
    const std::uint32_t noteSize = note == Note::Minolta ? 2 + 36 + 4 : 48;
    const Bytes printIm = PrintIm();
    const std::uint32_t printImAt = noteAt + noteSize;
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
    PutBe(t, ifd1At, 4);
    Append(t, make);
    PutBe(t, 1, 2);
    Entry(t, 37500, 7, noteSize, noteAt);
    PutBe(t, 0, 4);
    if (note == Note::Minolta) {
        PutBe(t, 3, 2);
        block.start = t.size() + 8;
        Entry(t, 0x0088, 4, 1, previewAt);
        Entry(t, 0x0089, 4, 1, previewSize);
        Entry(t, 0x0E00, 7, std::uint32_t(printIm.size()), printImAt);
        PutBe(t, 0, 4);
    } else {
        Append(t, std::string("STMN100\0", 8));
        block.start = t.size();
        PutBe(t, previewAt, 4);
        PutBe(t, previewSize, 4);
        t.resize(noteAt + noteSize, 0);
    }
    Append(t, printIm);
    t.resize(ifd1At, 0);
    PutBe(t, 2, 2);
    Entry(t, 513, 4, 1, thumbnailAt);
    Entry(t, 514, 4, 1, std::uint32_t(thumbnail.size()));
    PutBe(t, 0, 4);
    Append(t, thumbnail);
    return block;
}

Bytes Segment(std::uint8_t marker, const Bytes& data)
{
    Bytes s = {0xFF, marker};
    PutBe(s, std::uint32_t(data.size() + 2), 2);
    Append(s, data);
    return s;
}

Bytes ExifSegment(const Bytes& tiff)
{
    Bytes data;
    Append(data, std::string("Exif\0\0", 6));
    Append(data, tiff);
    return Segment(0xE1, data);
}

// A maker note's preview after the picture: the note states its start from
// the block's start, as the file lays it.
Bytes NotePreviewPhoto(const Bytes& picture, const Bytes& preview, Note note, bool overlap)
{
    const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    Block block = ExifBlock(note, 0, std::uint32_t(preview.size()), thumbnail, overlap);
    const std::size_t blockAt = 2 + 10; // SOI, marker, length, "Exif\0\0"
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
    const std::size_t header = index.size();
    Append(index, std::string("MM\0*", 4));
    PutBe(index, 8, 4);
    PutBe(index, 3, 2);
    Entry(index, 0xB000, 7, 4, 0x30313030); // "0100"
    Entry(index, 0xB001, 4, 1, 2);
    Entry(index, 0xB002, 7, 32, 8 + 2 + 36 + 4);
    PutBe(index, 0, 4);
    const std::size_t entries = index.size();
    index.resize(entries + 32, 0);
    const Bytes app2 = Segment(0xE2, index);
    const std::size_t firstSize = 2 + app2.size() + picture.size() - 2;
    const std::size_t headerAt = 2 + 4 + header;
    Bytes file = {0xFF, 0xD8};
    Append(file, app2);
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

// What a shell command prints.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

bool HasExifTool()
{
    return Output("command -v exiftool").find("exiftool") != std::string::npos;
}

// What exiftool reads of a file: whether it names a preview, the preview's
// bytes and where the file states it (-1: not in the file's offsets), its
// warnings, and whether it finds PrintIM's version.
struct Reading {
    bool previewNamed = false;
    std::string preview;
    long long statedAt = -1;
    std::vector<std::string> warnings;
    bool printIm = false;
};

// The files read in two runs of exiftool, one for the tags, one writing each
// file's preview beside it.
std::vector<Reading> ReadWithExifTool(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths)
        names += " '" + path + "'";
    const std::string all = Output("exiftool -a -G1 -n -s" + names + " 2>&1");
    Output("exiftool -q -q -b -PreviewImage -w! %d%f.preview" + names);
    std::vector<Reading> readings(paths.size());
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
        r.previewNamed = r.previewNamed || line.find(" PreviewImage ") != std::string::npos;
        for (const char* start : {"[Minolta]       PreviewImageStart", "[MPImage2]      MPImageStart"})
            if (line.rfind(start, 0) == 0)
                r.statedAt = std::atoll(line.c_str() + line.find(": ") + 2);
        r.printIm = r.printIm || line.find("[PrintIM]       PrintIMVersion                  : 0250") == 0;
        if (line.find("Warning") != std::string::npos || line.find("Error") != std::string::npos)
            r.warnings.push_back(line);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string preview = paths[i].substr(0, paths[i].size() - 4) + ".preview";
        const Bytes bytes = FileBytes(preview);
        readings[i].preview.assign(bytes.begin(), bytes.end());
        std::remove(preview.c_str());
    }
    return readings;
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

GpImage* Load(const std::string& path)
{
    GpImage* image = nullptr;
    const std::u16string w = Wide(path);
    EXPECT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
    return image;
}

GpStatus SaveJpeg(GpImage* image, const std::string& path)
{
    UINT count = 0, size = 0;
    GdipGetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GdipGetImageEncoders(count, size, encoders);
    const std::u16string w = Wide(path);
    return GdipSaveImageToFile(image, reinterpret_cast<const WCHAR*>(w.c_str()), &encoders[0].Clsid, nullptr);
}

// The photo's pixels encoded anew over it, then its metadata written into
// them, as a save of the editor or the batch does.
bool SaveNewPixels(const std::string& path)
{
    GpImage* photo = Load(path);
    CQLImage pixels;
    CQLImageCodec codec;
    bool ok = photo && codec.LoadFile(path.c_str(), &pixels) && codec.SaveJpegFile(path.c_str(), &pixels, 90, 72);
    GpImage* saved = ok ? Load(path) : nullptr;
    ok = saved && qlgdiplus::CopyMetadata(photo, saved) == Ok && SaveJpeg(saved, path) == Ok;
    GdipDisposeImage(photo);
    GdipDisposeImage(saved);
    return ok;
}

// The same in memory, as the JPEG optimiser writes its copy.
bool SaveNewPixelsInMemory(const std::string& path)
{
    GpImage* photo = Load(path);
    CQLImage pixels;
    CQLImageCodec codec;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    bool ok = photo && codec.LoadFile(path.c_str(), &pixels) && codec.SaveToJpegMem(&bytes, &length, &pixels, 90);
    const Bytes encoded(bytes, bytes + length);
    delete[] bytes;
    GpImage* copy = nullptr;
    Bytes out;
    ok = ok && qlgdiplus::LoadImageFromMemory(encoded.data(), encoded.size(), &copy) == Ok &&
         qlgdiplus::CopyMetadata(photo, copy) == Ok &&
         qlgdiplus::SaveImageToMemory(copy, encoded.data(), encoded.size(), out) == Ok;
    GdipDisposeImage(photo);
    GdipDisposeImage(copy);
    if (ok)
        WriteBytes(path, out);
    return ok;
}

// An item set in the file's own block, which grows where it lies.
bool WriteArtist(const std::string& path)
{
    GpImage* photo = Load(path);
    const std::string artist = "Someone with a name long enough to move what follows";
    PropertyItem item{315, ULONG(artist.size() + 1), PropertyTagTypeASCII, const_cast<char*>(artist.c_str())};
    const bool ok = photo && GdipSetPropertyItem(photo, &item) == Ok && SaveJpeg(photo, path) == Ok;
    GdipDisposeImage(photo);
    return ok;
}

struct Write {
    const char* name;
    bool (*write)(const std::string& path);
};

const Write kWrites[] = {
    {"a quarter turn", [](const std::string& path) { return CQLImageCodec::LosslessJPGTransform(path.c_str(), 1) == 1; }},
    {"new pixels saved", SaveNewPixels},
    {"new pixels saved in memory", SaveNewPixelsInMemory},
    {"an item written in place", WriteArtist},
};

struct Shape {
    const char* name;
    Bytes (*make)(const Bytes& picture, const Bytes& preview);
};

const Shape kShapes[] = {
    {"multi-picture preview", MpfPhoto},
    {"maker note preview",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Minolta, false); }},
    {"preview of a note of fixed fields",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Stmn, false); }},
    {"PrintIM into the thumbnail's directory",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Minolta, true); }},
};

bool WholeJpeg(const std::string& bytes)
{
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

TEST(JpegPreview, APreviewAfterThePictureIsReadWholeOrNotNamedAfterEveryWrite)
{
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    TestDir dir;
    const Bytes picture = Picture(dir / "picture.jpg", 64, 48);
    const Bytes preview = Picture(dir / "preview.jpg", 32, 16);
    // Each photo as made, then as each write left it.
    std::vector<std::string> paths, names;
    for (const Shape& shape : kShapes) {
        const Bytes photo = shape.make(picture, preview);
        const std::string source = dir / (std::to_string(paths.size()) + ".jpg");
        WriteBytes(source, photo);
        paths.push_back(source);
        names.push_back(shape.name);
        for (const Write& write : kWrites) {
            const std::string path = dir / (std::to_string(paths.size()) + ".jpg");
            WriteBytes(path, photo);
            EXPECT_TRUE(write.write(path)) << shape.name << ", " << write.name;
            paths.push_back(path);
            names.push_back(std::string(shape.name) + ", " + write.name);
        }
    }
    const std::vector<Reading> readings = ReadWithExifTool(paths);
    const std::size_t each = 1 + std::size(kWrites);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const Reading& made = readings[i - i % each];
        const Reading& r = readings[i];
        if (i % each == 0) {
            ASSERT_TRUE(r.previewNamed);
            ASSERT_EQ(r.preview, std::string(preview.begin(), preview.end()));
        }
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        if (r.previewNamed) {
            EXPECT_TRUE(WholeJpeg(r.preview)) << r.preview.size() << " bytes";
            if (r.statedAt >= 0) {
                const Bytes file = FileBytes(paths[i]);
                EXPECT_EQ(std::string(file.begin() + std::min<long long>(r.statedAt, file.size()), file.end())
                              .substr(0, r.preview.size()), r.preview) << "stated at " << r.statedAt;
            }
        } else
            EXPECT_EQ(r.preview, "");
        EXPECT_EQ(r.printIm, made.printIm);
    }
}

// Zeros of several lengths before a small trailer, and a long chain of
// trailer records, after the picture.
Bytes PhotoMechanic()
{
    Bytes t = {0x1C, 0x02, 0x0A, 0x00, 0x01, '5'};
    t.resize(40, 0);
    PutBe(t, std::uint32_t(t.size()), 4);
    Append(t, std::string("cbipcbbl"));
    return t;
}

Bytes FotoStationChain(std::size_t records)
{
    Bytes t;
    for (std::size_t i = 0; i < records; ++i) {
        PutBe(t, 1, 2);
        PutBe(t, 10, 4);
        PutBe(t, 0xA1B2C3D4u, 4);
    }
    return t;
}

TEST(JpegPreview, WhatFollowsThePictureGoesAlongWithEveryWrite)
{
    TestDir dir;
    const Bytes picture = Picture(dir / "picture.jpg", 64, 48);
    const struct {
        const char* name;
        Bytes tail;
    } tails[] = {
        {"a kilobyte of zeros", [] { Bytes t(1024, 0); Append(t, PhotoMechanic()); return t; }()},
        {"a megabyte of zeros", [] { Bytes t(std::size_t{1} << 20, 0); Append(t, PhotoMechanic()); return t; }()},
        {"100,000 records", FotoStationChain(100000)},
    };
    for (const auto& tail : tails)
        for (const Write& write : kWrites) {
            SCOPED_TRACE(std::string(tail.name) + ", " + write.name);
            Bytes photo = picture;
            Append(photo, tail.tail);
            const std::string path = dir / "written.jpg";
            WriteBytes(path, photo);
            ASSERT_TRUE(write.write(path));
            const Bytes written = FileBytes(path);
            ASSERT_GT(written.size(), tail.tail.size() + 2);
            const auto end = written.end() - long(tail.tail.size());
            EXPECT_TRUE(std::equal(end, written.end(), tail.tail.begin()));
            EXPECT_EQ(end[-2], 0xFF);
            EXPECT_EQ(end[-1], 0xD9) << "right after the picture";
        }
}

} // namespace
