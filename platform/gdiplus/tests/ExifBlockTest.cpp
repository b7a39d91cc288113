// The EXIF block patched where it lies: hand-made blocks in both byte orders
// whose every byte but the changed ones must stay where it was.
#include "platform/gdiplus/ExifBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qlexif::Bytes;

struct Field {
    std::uint16_t tag, type;
    std::uint32_t count;
    Bytes value; // in the block's order; more than 4 bytes go after the table
};

// A TIFF part laid out as cameras write it: header, IFD0, its values, then
// the Exif IFD (with a maker note whose inner offset counts from the header)
// and its values, then IFD1 and a thumbnail as the tail.
class Block {
public:
    explicit Block(bool be) : m_be(be) {}

    void Put16(Bytes& b, std::size_t at, std::uint32_t v) const
    {
        b[at + (m_be ? 0 : 1)] = std::uint8_t(v >> 8);
        b[at + (m_be ? 1 : 0)] = std::uint8_t(v);
    }
    void Put32(Bytes& b, std::size_t at, std::uint32_t v) const
    {
        for (int i = 0; i < 4; ++i)
            b[at + (m_be ? 3 - i : i)] = std::uint8_t(v >> (8 * i));
    }
    std::uint32_t Get32(const Bytes& b, std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(b[at + (m_be ? 3 - i : i)]) << (8 * i);
        return v;
    }
    Bytes Short(std::uint32_t v) const
    {
        Bytes b(2);
        Put16(b, 0, v);
        return b;
    }
    Bytes Long(std::uint32_t v) const
    {
        Bytes b(4);
        Put32(b, 0, v);
        return b;
    }

    // Writes a directory at the block's end; pointer fields are patched by the caller.
    std::size_t Dir(Bytes& t, const std::vector<Field>& fields, std::uint32_t next = 0) const
    {
        const std::size_t at = t.size();
        t.resize(at + 2 + 12 * fields.size() + 4);
        Put16(t, at, std::uint32_t(fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::size_t e = at + 2 + 12 * i;
            Put16(t, e, fields[i].tag);
            Put16(t, e + 2, fields[i].type);
            Put32(t, e + 4, fields[i].count);
            if (fields[i].value.size() <= 4) {
                std::memcpy(&t[e + 8], fields[i].value.data(), fields[i].value.size());
            } else {
                Put32(t, e + 8, std::uint32_t(t.size()));
                t.insert(t.end(), fields[i].value.begin(), fields[i].value.end());
            }
        }
        Put32(t, at + 2 + 12 * fields.size(), next);
        return at;
    }

    // Offsets of what the tests look at.
    std::size_t exifPointer = 0, makerNote = 0, thumbnailTail = 0, artist = 0;

    Bytes Make()
    {
        Bytes t = {std::uint8_t(m_be ? 'M' : 'I'), std::uint8_t(m_be ? 'M' : 'I'), 0, 0, 0, 0, 0, 0};
        Put16(t, 2, 42);
        Put32(t, 4, 8);
        const Bytes artistText = {'A', 'n', 'n', ' ', 'A', 'r', 't', 0};
        const std::size_t ifd0 = Dir(t, {{271, 2, 6, {'C', 'a', 'n', 'o', 'n', 0}},
                                         {315, 2, 8, artistText},
                                         {34665, 4, 1, Long(0)}});
        artist = Get32(t, ifd0 + 2 + 12 + 8);
        exifPointer = ifd0 + 2 + 24 + 8;
        // A maker note: a little directory whose value offset counts from the header.
        Bytes note(32, 0);
        const std::size_t noteAt = t.size() + 2 + 12 * 2 + 4 + 8; // after the table and the rational
        Put16(note, 0, 1);
        Put16(note, 2, 1);
        Put16(note, 4, 2);
        Put32(note, 6, 8);
        Put32(note, 10, std::uint32_t(noteAt + 20));
        std::memcpy(&note[20], "inner offset", 12);
        const std::size_t exif = Dir(t, {{33434, 5, 1, [&] {
                                              Bytes r = Long(1);
                                              const Bytes d = Long(250);
                                              r.insert(r.end(), d.begin(), d.end());
                                              return r;
                                          }()},
                                         {37500, 7, 32, note}});
        makerNote = Get32(t, exif + 2 + 12 + 8);
        Put32(t, exifPointer, std::uint32_t(exif));
        thumbnailTail = t.size();
        const Bytes thumbnail(100, 0xAB);
        const std::size_t ifd1 = Dir(t, {{513, 4, 1, Long(0)}, {514, 4, 1, Long(100)}});
        Put32(t, ifd1 + 2 + 8, std::uint32_t(t.size()));
        t.insert(t.end(), thumbnail.begin(), thumbnail.end());
        Put32(t, ifd0 + 2 + 12 * 3, std::uint32_t(ifd1));
        return t;
    }

    bool m_be;
};

qlexif::ItemEdit Text(std::uint16_t tag, const std::string& text, int directory = qlexif::kIfd0)
{
    qlexif::ItemEdit e;
    e.tag = tag;
    e.directory = directory;
    e.type = 2;
    e.value.assign(text.begin(), text.end());
    e.value.push_back(0);
    return e;
}

// Reads an ASCII item of IFD0 the simple way, for the checks.
std::string Ifd0Text(const Block& b, const Bytes& t, std::uint16_t tag)
{
    const std::size_t ifd0 = b.Get32(t, 4);
    const std::size_t count = b.m_be ? t[ifd0] << 8 | t[ifd0 + 1] : t[ifd0 + 1] << 8 | t[ifd0];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = ifd0 + 2 + 12 * i;
        const std::uint16_t have = std::uint16_t(b.m_be ? t[e] << 8 | t[e + 1] : t[e + 1] << 8 | t[e]);
        if (have != tag)
            continue;
        const std::uint32_t n = b.Get32(t, e + 4);
        const std::size_t at = n <= 4 ? e + 8 : b.Get32(t, e + 8);
        return std::string(reinterpret_cast<const char*>(&t[at]), n - 1);
    }
    return "<none>";
}

class ExifBlockTest : public ::testing::TestWithParam<bool> {};

TEST_P(ExifBlockTest, AValueThatFitsIsWrittenOverTheOldOneAndNothingMoves)
{
    Block b(GetParam());
    const Bytes before = b.Make();
    Bytes t = before;
    qlexif::BlockEdits edits;
    edits.items.push_back(Text(315, "Bo Bob"));
    ASSERT_TRUE(qlexif::PatchTiff(t, edits, 65527));
    ASSERT_EQ(t.size(), before.size());
    EXPECT_EQ(Ifd0Text(b, t, 315), "Bo Bob");
    // Only the count and the value's own bytes changed.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool value = i >= b.artist && i < b.artist + 8;
        const bool count = i >= 8 + 2 + 12 + 4 && i < 8 + 2 + 12 + 8;
        if (!value && !count) {
            EXPECT_EQ(t[i], before[i]) << i;
        }
    }
}

TEST_P(ExifBlockTest, ANewItemGoesAfterTheDataWithItsDirectoryAndTheMakerNoteStays)
{
    Block b(GetParam());
    const Bytes before = b.Make();
    Bytes t = before;
    qlexif::BlockEdits edits;
    edits.items.push_back(Text(305, "A longer software name than fits anywhere"));
    ASSERT_TRUE(qlexif::PatchTiff(t, edits, 65527));
    ASSERT_GT(t.size(), before.size());
    // Everything that was there is where it was, but the header's IFD0 offset.
    EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), t.begin() + 8));
    EXPECT_GE(b.Get32(t, 4), before.size());
    EXPECT_EQ(Ifd0Text(b, t, 305), "A longer software name than fits anywhere");
    EXPECT_EQ(Ifd0Text(b, t, 315), "Ann Art");
    EXPECT_EQ(Ifd0Text(b, t, 271), "Canon");
    EXPECT_EQ(std::memcmp(&t[b.makerNote + 20], "inner offset", 12), 0);
}

TEST_P(ExifBlockTest, ARemovedItemLeavesItsDirectoryInPlaceOneShorter)
{
    Block b(GetParam());
    const Bytes before = b.Make();
    Bytes t = before;
    qlexif::ItemEdit gone;
    gone.tag = 271;
    gone.remove = true;
    qlexif::BlockEdits edits;
    edits.items.push_back(gone);
    ASSERT_TRUE(qlexif::PatchTiff(t, edits, 65527));
    EXPECT_EQ(t.size(), before.size());
    EXPECT_EQ(b.Get32(t, 4), 8u);
    EXPECT_EQ(Ifd0Text(b, t, 271), "<none>");
    EXPECT_EQ(Ifd0Text(b, t, 315), "Ann Art");
}

TEST_P(ExifBlockTest, NewPixelsUnlinkTheThumbnailAndCutItsTail)
{
    Block b(GetParam());
    Bytes t = b.Make();
    qlexif::BlockEdits edits;
    edits.dropPreviews = true;
    ASSERT_TRUE(qlexif::PatchTiff(t, edits, 65527));
    EXPECT_EQ(t.size(), b.thumbnailTail);
    EXPECT_EQ(b.Get32(t, 8 + 2 + 36), 0u); // IFD0's link
}

// Bytes no directory here names (a maker note's values) between the
// thumbnail's directory and its picture: only the picture goes.
TEST_P(ExifBlockTest, NewPixelsCutOnlyThePictureWhereOtherValuesLieBeforeIt)
{
    Block b(GetParam());
    Bytes t = b.Make();
    const std::size_t picture = t.size() - 100;
    const Bytes values(16, 0x4D);
    t.insert(t.begin() + long(picture), values.begin(), values.end());
    b.Put32(t, b.thumbnailTail + 2 + 8, std::uint32_t(picture + values.size()));
    qlexif::BlockEdits edits;
    edits.dropPreviews = true;
    ASSERT_TRUE(qlexif::PatchTiff(t, edits, 65527));
    ASSERT_EQ(t.size(), picture + values.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), t.begin() + long(picture)));
    EXPECT_EQ(b.Get32(t, 8 + 2 + 36), 0u); // IFD0's link
}

TEST_P(ExifBlockTest, ABlockThatWouldOutgrowItsSegmentIsLeftAsItWas)
{
    Block b(GetParam());
    const Bytes before = b.Make();
    Bytes t = before;
    qlexif::BlockEdits edits;
    edits.items.push_back(Text(270, std::string(70000, 'x')));
    EXPECT_FALSE(qlexif::PatchTiff(t, edits, 65527));
    EXPECT_EQ(t, before);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifBlockTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Motorola" : "Intel"; });

TEST(ExifBlock, DirectoriesThatLeadNowhereAreNotPatched)
{
    Block b(false);
    Bytes t = b.Make();
    b.Put32(t, b.exifPointer, 0xFFFFFF00u); // the Exif IFD past the end
    const Bytes before = t;
    qlexif::BlockEdits edits;
    edits.items.push_back(Text(315, "Bo"));
    EXPECT_FALSE(qlexif::PatchTiff(t, edits, 65527));
    EXPECT_EQ(t, before);
    Bytes cut(t.begin(), t.begin() + 12); // IFD0 cut short
    EXPECT_FALSE(qlexif::PatchTiff(cut, edits, 65527));
}

Bytes Segment(std::uint8_t marker, const std::string& id, const Bytes& data)
{
    const std::size_t length = 2 + id.size() + data.size();
    Bytes s = {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length)};
    s.insert(s.end(), id.begin(), id.end());
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// A minimal JPEG as an encoder writes it: its own JFIF and Adobe segments, a
// frame of 40 x 30, the scan.
Bytes NewJpeg()
{
    Bytes j = {0xFF, 0xD8};
    for (const Bytes& s : {Segment(0xE0, std::string("JFIF\0", 5), Bytes(9, 1)),
                           Segment(0xEE, "Adobe", Bytes(7, 2)),
                           Bytes{0xFF, 0xC0, 0, 11, 8, 0, 30, 0, 40, 1, 1, 0x11, 0},
                           Bytes{0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0}})
        j.insert(j.end(), s.begin(), s.end());
    const Bytes scan = {0x12, 0x34, 0xFF, 0xD9};
    j.insert(j.end(), scan.begin(), scan.end());
    return j;
}

TEST(ExifBlock, ANewEncodeCarriesThePhotosSegmentsLessItsIndexAndCoding)
{
    Block b(true);
    const Bytes tiff = b.Make();
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    const Bytes icc = Segment(0xE2, std::string("ICC_PROFILE\0\1\1", 14), Bytes(20, 7));
    const Bytes comment = Segment(0xFE, "a comment", {});
    const std::vector<Bytes> photo = {Segment(0xE1, "", exif), icc, Segment(0xE2, std::string("MPF\0", 4), Bytes(8, 3)),
                                      Segment(0xEE, "Adobe", Bytes(7, 9)), comment};
    const Bytes encoded = NewJpeg();
    Bytes out;
    ASSERT_TRUE(qlexif::PatchJpeg(encoded.data(), encoded.size(), &photo, {}, out));
    std::vector<Bytes> segments;
    ASSERT_TRUE(qlexif::MetadataSegments(out.data(), out.size(), segments));
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[1], icc);
    EXPECT_EQ(segments[2], comment);
    EXPECT_EQ(segments[3], Segment(0xEE, "Adobe", Bytes(7, 2))); // the encoder's own
    // The block: the old thumbnail gone, the rest as it was.
    const Bytes block(segments[0].begin() + 10, segments[0].end());
    EXPECT_EQ(block.size(), b.thumbnailTail);
    EXPECT_TRUE(std::equal(block.begin() + 8, block.begin() + 8 + 2 + 36, tiff.begin() + 8));
    // The pixels are the new file's.
    const Bytes tail(encoded.end() - 14, encoded.end());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.end() - 14));
    long w = 0, h = 0;
    EXPECT_TRUE(qlexif::JpegFrameSize(out.data(), out.size(), w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

TEST(ExifBlock, APhotoWithoutABlockGetsOneAfterItsJfifOnlyWhenAnItemIsSet)
{
    const Bytes jpeg = NewJpeg();
    Bytes out;
    qlexif::ItemEdit gone;
    gone.tag = 305;
    gone.remove = true;
    qlexif::BlockEdits removeOnly;
    removeOnly.items.push_back(gone);
    ASSERT_TRUE(qlexif::PatchJpeg(jpeg.data(), jpeg.size(), nullptr, removeOnly, out));
    EXPECT_EQ(out, jpeg);
    qlexif::BlockEdits set;
    set.items.push_back(Text(305, "Quillo"));
    ASSERT_TRUE(qlexif::PatchJpeg(jpeg.data(), jpeg.size(), nullptr, set, out));
    std::vector<Bytes> segments;
    ASSERT_TRUE(qlexif::MetadataSegments(out.data(), out.size(), segments));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0][1], 0xE0);
    EXPECT_EQ(segments[1][1], 0xE1);
    EXPECT_EQ(std::memcmp(&segments[1][4], "Exif\0\0II", 8), 0);
}

// A copy made at a resolution of its own (for print) states it in the
// photo's carried JFIF segment too; a copy that keeps the photo's
// resolution carries the segment byte for byte.
TEST(ExifBlock, ACarriedJfifStatesTheResolutionTheBlockIsGiven)
{
    Block b(false);
    const Bytes tiff = b.Make();
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    // Version 1.1, dots per inch, 72 x 72, no thumbnail.
    const Bytes jfif72 = Segment(0xE0, std::string("JFIF\0", 5), Bytes{1, 1, 1, 0, 72, 0, 72, 0, 0});
    const std::vector<Bytes> photo = {jfif72, Segment(0xE1, "", exif)};
    const Bytes encoded = NewJpeg();
    auto resolution = [](std::uint16_t tag, std::uint32_t dots) {
        qlexif::ItemEdit e;
        e.tag = tag;
        e.type = 5;
        e.value = {std::uint8_t(dots), std::uint8_t(dots >> 8), 0, 0, 1, 0, 0, 0};
        return e;
    };
    qlexif::BlockEdits print;
    print.items = {resolution(282, 300), resolution(283, 600)};
    Bytes out;
    ASSERT_TRUE(qlexif::PatchJpeg(encoded.data(), encoded.size(), &photo, print, out));
    std::vector<Bytes> segments;
    ASSERT_TRUE(qlexif::MetadataSegments(out.data(), out.size(), segments));
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[0], Segment(0xE0, std::string("JFIF\0", 5), Bytes{1, 1, 1, 300 >> 8, 300 & 255, 600 >> 8,
                                                                         600 & 255, 0, 0}));
    ASSERT_TRUE(qlexif::PatchJpeg(encoded.data(), encoded.size(), &photo, {}, out));
    ASSERT_TRUE(qlexif::MetadataSegments(out.data(), out.size(), segments));
    EXPECT_EQ(segments[0], jfif72);
}

} // namespace
