// Previews stored after a JPEG's picture (a multi-picture index's, a maker
// note's by offset), a maker note's values beside the thumbnail, and what
// follows the picture, through a turn and every write of new pixels: what
// exiftool reads of the file afterwards is whole, or not named at all.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/ExifBlock.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace previewphotos;

// Widens each byte to one char16_t, with no code-page conversion.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// A failed load records a test failure and returns null, which every caller checks before use.
GpImage* Load(const std::string& path)
{
    GpImage* image = nullptr;
    const std::u16string w = Wide(path);
    EXPECT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
    return image;
}

// Saves with the CLSID of the first encoder GDI+ lists.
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
    // The GDI+ image of the original is loaded before the codec overwrites the file with new
    // pixels, and CopyMetadata later takes its items from that image. The chain stops at the first
    // failure, and both images are disposed either way.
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
    // The codec allocates the encoded bytes; they are copied into encoded and freed with delete[],
    // so only the copy is used afterwards.
    const Bytes encoded(bytes, bytes + length);
    delete[] bytes;
    GpImage* copy = nullptr;
    Bytes out;
    ok = ok && qlgdiplus::LoadImageFromMemory(encoded.data(), encoded.size(), &copy) == Ok &&
         qlgdiplus::CopyMetadata(photo, copy) == Ok &&
         qlgdiplus::SaveImageToMemory(copy, encoded.data(), encoded.size(), out) == Ok;
    GdipDisposeImage(photo);
    GdipDisposeImage(copy);
    // The file is rewritten only when every step succeeded, so a failure leaves it as made.
    if (ok)
        WriteBytes(path, out);
    return ok;
}

// An item set in the file's own block, which grows where it lies.
bool WriteArtist(const std::string& path)
{
    GpImage* photo = Load(path);
    const std::string artist = "Someone with a name long enough to move what follows";
    // The const_cast only fits the string to PropertyItem's non-const value pointer; the size
    // counts the terminator.
    PropertyItem item{315, ULONG(artist.size() + 1), PropertyTagTypeASCII, const_cast<char*>(artist.c_str())};
    const bool ok = photo && GdipSetPropertyItem(photo, &item) == Ok && SaveJpeg(photo, path) == Ok;
    GdipDisposeImage(photo);
    return ok;
}

struct Write {
    const char* name;
    bool (*write)(const std::string& path);
};

// The last test takes the first entry as the turn and finds WriteArtist by its pointer, so the
// order and that entry must stay.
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

// Only the shape that puts PrintIM into the thumbnail's directory passes true as the last
// argument.
const Shape kShapes[] = {
    {"multi-picture preview", MpfPhoto},
    {"maker note preview",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Minolta, false); }},
    {"maker note preview as an item's value",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::MinoltaValue, false); }},
    {"preview of a note of fixed fields",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Stmn, false); }},
    {"PrintIM into the thumbnail's directory",
     [](const Bytes& picture, const Bytes& preview) { return NotePreviewPhoto(picture, preview, Note::Minolta, true); }},
};


TEST(JpegPreview, APreviewAfterThePictureIsReadWholeOrNotNamedAfterEveryWrite)
{
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    TestDir dir;
    const Bytes picture = Picture(64, 48);
    const Bytes preview = Picture(32, 16);
    // Each photo as made, then as each write left it.
    std::vector<std::string> paths, names;
    // Files come in groups of five: the photo as made at the group's first index, then one file
    // per write. Each is named by a running number, so all of them can be read in one exiftool
    // run.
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
        // made is the group's first reading: for i = 7, with groups of 5, that is reading 5, and
        // file 7 is the second shape after the second write.
        const Reading& made = readings[i - i % each];
        const Reading& r = readings[i];
        // Only the file as made must name the preview and give its exact bytes. After a write the
        // preview may be gone, but then it must not be named.
        if (i % each == 0) {
            ASSERT_TRUE(r.previewNamed);
            ASSERT_EQ(r.preview, std::string(preview.begin(), preview.end()));
        }
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        if (r.previewNamed) {
            EXPECT_TRUE(WholeJpeg(r.preview)) << r.preview.size() << " bytes";
            // A stated offset must hold the preview's bytes. min keeps an offset past the end
            // within the file, which gives an empty string to compare.
            if (r.statedAt >= 0) {
                const Bytes file = FileBytes(paths[i]);
                EXPECT_EQ(std::string(file.begin() + std::min<long long>(r.statedAt, file.size()), file.end())
                              .substr(0, r.preview.size()), r.preview) << "stated at " << r.statedAt;
            }
        } else
            EXPECT_EQ(r.preview, "");
        // The printIm reading must match the photo as made after every write.
        EXPECT_EQ(r.printIm, made.printIm);
    }
}

// Zeros of several lengths before a small trailer, and a long chain of
// trailer records, after the picture.
Bytes PhotoMechanic()
{
    // A 6-byte record padded with zeros to 40 bytes, then that 40 as a 4-byte big-endian length
    // and an 8-byte tag: 52 bytes in all.
    Bytes t = {0x1C, 0x02, 0x0A, 0x00, 0x01, '5'};
    t.resize(40, 0);
    PutBe(t, std::uint32_t(t.size()), 4);
    Append(t, std::string("cbipcbbl"));
    return t;
}

Bytes FotoStationChain(std::size_t records)
{
    // Each record is 10 bytes: the 2-byte value 1, its own length 10 and a fixed 4-byte value.
    // 100,000 records make 1,000,000 bytes.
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
    const Bytes picture = Picture(64, 48);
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
            // Each case starts from fresh bytes at the same path, so no write sees another write's
            // output.
            Bytes photo = picture;
            Append(photo, tail.tail);
            const std::string path = dir / "written.jpg";
            WriteBytes(path, photo);
            ASSERT_TRUE(write.write(path));
            const Bytes written = FileBytes(path);
            // Checks that the file is long enough for the two bytes read before the tail. The tail
            // must end the file unchanged, and the end-of-image marker FF D9 must come right
            // before it.
            ASSERT_GT(written.size(), tail.tail.size() + 2);
            const auto end = written.end() - long(tail.tail.size());
            EXPECT_TRUE(std::equal(end, written.end(), tail.tail.begin()));
            EXPECT_EQ(end[-2], 0xFF);
            EXPECT_EQ(end[-1], 0xD9) << "right after the picture";
        }
}


// A file of several pictures through every write: each picture that is no
// preview stays, byte for byte where its pixels are not new, each turned by a
// turn, and exiftool reads the index stating them.
TEST(JpegPreview, PicturesOfAFileOfSeveralStayWithEveryWrite)
{
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    TestDir dir;
    const Bytes left = Picture(64, 48), right = Picture(64, 48), preview = Picture(32, 16);
    const struct {
        const char* name;
        std::vector<Bytes> pictures;
        std::vector<std::uint32_t> types;
    } files[] = {
        {"stereo pair", {left, right}, {kMpDisparity, kMpDisparity}},
        {"panorama", {left, right, left}, {kMpPanorama, kMpPanorama, kMpPanorama}},
        {"angles with a preview", {left, preview, right}, {kMpMultiAngle, kMpLargeThumbnail, kMpMultiAngle}},
    };
    // Each file as made, then as each write left it.
    std::vector<std::string> paths;
    for (const auto& f : files) {
        const Bytes made = MultiPictureFile(f.pictures, f.types);
        // w of 0 leaves the file as made; w of 1 to 4 applies kWrites[w - 1].
        for (std::size_t w = 0; w <= std::size(kWrites); ++w) {
            paths.push_back(dir / (std::to_string(paths.size()) + ".jpg"));
            WriteBytes(paths.back(), made);
            if (w > 0) {
                EXPECT_TRUE(kWrites[w - 1].write(paths.back())) << f.name << ", " << kWrites[w - 1].name;
            }
        }
    }
    const std::vector<MpReading> readings = ReadIndexesWithExifTool(paths);
    const std::size_t each = 1 + std::size(kWrites);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& f = files[i / each];
        const MpReading& made = readings[i - i % each];
        const MpReading& r = readings[i];
        const std::size_t w = i % each;
        SCOPED_TRACE(std::string(f.name) + (w ? std::string(", ") + kWrites[w - 1].name : ", as made"));
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        // New pixels or a turn: the preview of the old ones goes.
        const bool samePixels = w == 0 || kWrites[w - 1].write == WriteArtist;
        const bool turned = w == 1;
        // own counts the pictures after the first that are not large thumbnails. After new pixels
        // or a turn the count must be 1 + own: for the angles file that is 2, as its preview goes,
        // while the same pixels keep all 3.
        std::size_t own = 0;
        for (std::size_t k = 1; k < f.types.size(); ++k)
            own += f.types[k] != kMpLargeThumbnail;
        EXPECT_EQ(r.count, int(samePixels ? f.types.size() : 1 + own));
        ASSERT_EQ(r.pictures.size(), made.pictures.size());
        for (std::size_t k = 0; k < r.pictures.size(); ++k) {
            // Without a turn, every listed picture must stay byte for byte. After the turn, each
            // is written to a scratch file and must read as 48 wide and 64 high, the 64 x 48
            // pictures turned.
            if (!turned) {
                EXPECT_EQ(r.pictures[k], made.pictures[k]) << "picture " << k + 2;
                continue;
            }
            const std::string picture = dir / "picture.jpg";
            WriteBytes(picture, r.pictures[k]);
            int width = 0, height = 0;
            CQLImageCodec::GetFileShape(picture.c_str(), &width, &height);
            EXPECT_EQ(width, 48);
            EXPECT_EQ(height, 64);
        }
    }
}

} // namespace
