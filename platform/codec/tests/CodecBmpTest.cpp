// Run-length BMPs (RLE8, RLE4) through LoadFile, GetFileShape and
// CreateThumbnail: hand-built streams with their expected pixels, and bad
// streams that must fail cleanly.
#include "imagecore/tests/BmpTestWriter.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/CodecTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace codectest;
using bmptest::BmpFile;

namespace {

// Entry i is 0x00RRGGBB = i * 0x100804 + 0x0A0000: every entry differs in every byte.
std::vector<DWORD> Palette(std::size_t n)
{
    // Each entry is i * 0x100804 + 0x0A0000 in 0x00RRGGBB order: entry 1 is 0x1A0804 and entry 2
    // is 0x2A1008. For the small indices these cases use, neighbouring entries differ in red,
    // green and blue, so a wrong index shows as a wrong colour.
    std::vector<DWORD> pal;
    for (DWORD i = 0; i < n; ++i)
        pal.push_back(i * 0x100804u + 0x0A0000u);
    return pal;
}

// Wraps a run-length stream in a file. 8 bits get compression 1 (RLE8) and a 256-entry palette;
// any other bit count gets compression 2 (RLE4) and 16 entries. The stream becomes the pixel data,
// which the reader fills bottom row first.
BmpFile Rle(int bits, LONG w, LONG h, std::vector<BYTE> stream)
{
    BmpFile f;
    f.width = w;
    f.height = h;
    f.bitCount = static_cast<WORD>(bits);
    f.compression = bits == 8 ? 1 : 2;
    f.palette = Palette(bits == 8 ? 256 : 16);
    f.rows = std::move(stream);
    return f;
}

// Expected pixels as palette indices, rows top to bottom as in memory.
void ExpectIndices(const CQLImage& image, const std::vector<DWORD>& pal, LONG w, LONG h,
                   const std::vector<std::vector<int>>& rows)
{
    // Sizes are checked with ASSERT first, so the pixel loop never indexes rows or columns the
    // image lacks. rows must hold h rows of w indices each.
    ASSERT_EQ(W(image), static_cast<UINT>(w));
    ASSERT_EQ(H(image), static_cast<UINT>(h));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(h));
    for (LONG y = 0; y < h; ++y) {
        ASSERT_EQ(rows[static_cast<std::size_t>(y)].size(), static_cast<std::size_t>(w));
        for (LONG x = 0; x < w; ++x) {
            const CPixel p = image.GetPixel2(x, y);
            const DWORD want = pal[static_cast<std::size_t>(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])];
            // Packs the pixel back into 0x00RRGGBB so it can be compared with the palette entry
            // directly. Alpha 255 is required at every pixel, including pixels the stream never
            // reached.
            EXPECT_EQ(DWORD{p.r} << 16 | DWORD{p.g} << 8 | p.b, want) << "pixel " << x << "," << y;
            EXPECT_EQ(p.a, 255) << "pixel " << x << "," << y;
        }
    }
}

// One decodable file and its expected palette indices. The stream fills rows bottom-up, while want
// lists them top row first, so the stream's first row is want's last.
struct GoodCase {
    const char* name;
    BmpFile file;
    std::vector<std::vector<int>> want; // top row first
};

std::vector<GoodCase> GoodCases()
{
    // The stream is a run of 2 at index 200, then one pixel at index 3. With only 4 palette
    // entries (colorsUsed 4), index 200 has no entry, and the case expects it to read as entry 0,
    // giving {0, 0, 3}.
    BmpFile shortPalette = Rle(8, 3, 1, {2, 200, 1, 3, 0, 1});
    shortPalette.palette = Palette(4);
    shortPalette.colorsUsed = 4;
    // Pixels 4 and 5 sit behind a 6-byte gap. The case passes only if the reader takes the pixels
    // from where the data offset points.
    BmpFile gapBeforeData = Rle(8, 2, 1, {1, 4, 1, 5, 0, 1});
    gapBeforeData.gap = 6;
    // First case traced: 2 x 1, 2 x 2 and end of line fill the bottom row {1, 1, 2, 2}; 4 x 3
    // fills the top row; 0, 1 ends the bitmap. In the delta case, pixel 1 lands at the bottom
    // left. The delta 0, 2, 2, 1 then moves 2 right and 1 up, to x = 3 of the middle row, where
    // pixel 2 goes.
    return {
        {"RLE8 runs, end of line, end of bitmap", Rle(8, 4, 2, {2, 1, 2, 2, 0, 0, 4, 3, 0, 1}),
         {{3, 3, 3, 3}, {1, 1, 2, 2}}},
        {"RLE8 absolute run of odd length with its padding byte", Rle(8, 5, 1, {0, 3, 5, 6, 7, 0, 2, 8, 0, 1}),
         {{5, 6, 7, 8, 8}}},
        {"RLE8 absolute run of even length", Rle(8, 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}), {{1, 2, 3, 4}}},
        {"RLE4 run alternates high and low nibble", Rle(4, 5, 1, {5, 0x12, 0, 1}), {{1, 2, 1, 2, 1}}},
        {"RLE4 each run starts on the high nibble", Rle(4, 4, 1, {1, 0x34, 3, 0x56, 0, 1}), {{3, 5, 6, 5}}},
        {"RLE4 absolute run of 3 takes two bytes", Rle(4, 5, 1, {0, 3, 0x34, 0x50, 2, 0x66, 0, 1}),
         {{3, 4, 5, 6, 6}}},
        {"RLE4 absolute run of 5 takes three bytes and a pad", Rle(4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}),
         {{1, 2, 3, 4, 5}}},
        {"delta skips right and up; skipped pixels are entry 0",
         Rle(8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}),
         {{0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 0}}},
        {"early end of bitmap leaves the rest entry 0", Rle(8, 3, 2, {3, 5, 0, 1}), {{0, 0, 0}, {5, 5, 5}}},
        {"end of line mid-row leaves the rest of the row", Rle(4, 3, 2, {1, 0x70, 0, 0, 3, 0x77, 0, 1}),
         {{7, 7, 7}, {7, 0, 0}}},
        {"run past the row end is clipped, not wrapped", Rle(8, 3, 2, {5, 7, 0, 0, 1, 4, 0, 1}),
         {{4, 0, 0}, {7, 7, 7}}},
        {"absolute run past the row end is clipped", Rle(8, 3, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}),
         {{1, 2, 3}}},
        {"RLE4 absolute run past the row end is clipped", Rle(4, 3, 1, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}),
         {{1, 2, 3}}},
        {"delta past the row end drops what follows on that row",
         Rle(8, 2, 2, {0, 2, 200, 0, 1, 6, 0, 0, 1, 6, 0, 1}), {{6, 0}, {0, 0}}},
        {"delta past the last row ends the picture", Rle(8, 2, 2, {1, 1, 0, 2, 0, 5, 9}),
         {{0, 0}, {1, 0}}},
        {"every row reached without an end of bitmap", Rle(8, 2, 1, {2, 3, 0, 0}), {{3, 3}}},
        {"indices past a short palette read as entry 0", shortPalette, {{0, 0, 3}}},
        {"pixel data after a gap at the data offset", gapBeforeData, {{4, 5}}},
    };
}

// Each good file must load to its indices and report its header size through GetFileShape. With
// either flag, it must also give a thumbnail equal to the loaded image, since no case exceeds 100
// on a side.
TEST(CodecBmpRle, StreamsDecodeToTheirPixels)
{
    TempDir dir;
    CQLImageCodec codec;
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("rle.bmp");
        bmptest::WriteFile(path, bmptest::Build(c.file));
        CQLImage image;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &image), 1);
        ExpectIndices(image, c.file.palette, c.file.width, c.file.height, c.want);

        int w = 0, h = 0;
        EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 1);
        EXPECT_EQ(w, c.file.width);
        EXPECT_EQ(h, c.file.height);
        // Small pictures are never enlarged: the thumbnail is the picture.
        for (int flag : {0, 1}) {
            CQLImage thumb;
            w = h = 0;
            ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 100, &w, &h, flag), 1);
            EXPECT_EQ(w, c.file.width);
            EXPECT_EQ(h, c.file.height);
            EXPECT_EQ(MaxDiff(thumb, image), 0);
        }
    }
}

// shapeReadable says whether GetFileShape should still answer. It is true when only the pixel
// stream is broken and false when the headers themselves are refused.
struct BadCase {
    const char* name;
    std::vector<BYTE> bytes;
    bool shapeReadable; // the headers are fine, only the pixel stream is bad
};

std::vector<BadCase> BadCases()
{
    // with copies the file, applies one change and builds it, so each such case differs from
    // twoRows in a single field.
    auto build = [](BmpFile f) { return bmptest::Build(f); };
    auto with = [](BmpFile f, auto change) {
        change(f);
        return bmptest::Build(f);
    };
    // twoRows is a valid 4 x 2 RLE8 file. The cut streams run out mid-command or before every row
    // is reached; for example, {2, 1, 0, 0} fills only the bottom row of two.
    const BmpFile twoRows = Rle(8, 4, 2, {2, 1, 0, 0, 4, 3, 0, 1});
    return {
        {"stream cut inside a run pair", build(Rle(8, 4, 2, {2, 1, 0})), true},
        {"stream cut inside absolute data", build(Rle(8, 4, 1, {0, 5, 1, 2})), true},
        {"absolute run missing its padding byte", build(Rle(8, 4, 2, {0, 3, 1, 2, 3})), true},
        {"RLE4 absolute data cut", build(Rle(4, 8, 1, {0, 7, 0x12, 0x34})), true},
        {"delta cut", build(Rle(8, 4, 2, {0, 2, 1})), true},
        {"stream ends with rows still to come", build(Rle(8, 2, 2, {2, 1, 0, 0})), true},
        {"no pixel data at all", build(Rle(8, 2, 2, {})), true},
        {"data offset past the end of the file", with(twoRows, [](BmpFile& f) { f.dataOffset = 0xFFFFFFF0u; }), true},
        {"top-down run-length rows", with(twoRows, [](BmpFile& f) { f.height = -2; }), false},
        {"RLE8 on 4 bits", with(twoRows, [](BmpFile& f) { f.bitCount = 4; f.palette = Palette(16); }), false},
        {"RLE4 on 8 bits", with(twoRows, [](BmpFile& f) { f.compression = 2; }), false},
        {"RLE8 on 24 bits", with(twoRows, [](BmpFile& f) { f.bitCount = 24; f.palette.clear(); }), false},
        {"palette cut off", [&] {
             // 54 bytes is the 14-byte file header plus a 40-byte info header. The 100 bytes kept
             // after it hold 25 of the 256 four-byte palette entries, so the file ends inside the
             // palette.
             std::vector<BYTE> b = build(twoRows);
             b.resize(54 + 100);
             return b;
         }(), false},
    };
}

TEST(CodecBmpRle, BadStreamsFailAndLeaveTheImageEmpty)
{
    TempDir dir;
    CQLImageCodec codec;
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("bad.bmp");
        WriteAllBytes(path, c.bytes);
        // Both targets start as 3 x 3 pictures, so Empty proves that a failed read cleared them.
        CQLImage image, thumb;
        MakePicture(image, 3, 3);
        MakePicture(thumb, 3, 3);
        EXPECT_EQ(codec.LoadFile(path.c_str(), &image), 0);
        EXPECT_TRUE(Empty(image));
        // w and h start at -1. GetFileShape is checked last, because a bad pixel stream alone must
        // not stop it reporting the shape.
        int w = -1, h = -1;
        EXPECT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 16, &w, &h, 1), 0);
        EXPECT_TRUE(Empty(thumb));
        EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), c.shapeReadable ? 1 : 0);
    }
}

// A small encoder, independent of the reader: literal stretches as absolute
// runs (short ones as encoded runs of one), repeats as encoded runs, an end of
// line per row and an end of bitmap.
std::vector<BYTE> Encode(const std::vector<std::vector<int>>& bottomUpRows, int bits)
{
    // Trace for the 8-bit row {1, 2, 3, 3}: the literal stretch 1, 2, 3 stops where 3 repeats,
    // giving 0, 3, 1, 2, 3 and a pad 0. The lone last 3 gives 1, 3, and 0, 0 ends the row.
    std::vector<BYTE> out;
    auto pack = [&](const std::vector<int>& v) {
        for (std::size_t i = 0; i < v.size(); i += (bits == 4 ? 2 : 1))
            out.push_back(bits == 4 ? static_cast<BYTE>(v[i] << 4 | (i + 1 < v.size() ? v[i + 1] : 0))
                                    : static_cast<BYTE>(v[i]));
    };
    for (const std::vector<int>& row : bottomUpRows) {
        std::size_t i = 0;
        while (i < row.size()) {
            std::size_t run = 1;
            // Runs stop at 255 because the count is one byte; a longer repeat continues as a
            // further run.
            while (i + run < row.size() && run < 255 && row[i + run] == row[i])
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<BYTE>(run));
                // For 4 bits the index goes into both nibbles, so the reader's alternation of high
                // and low nibble repeats the same index.
                out.push_back(static_cast<BYTE>(bits == 4 ? row[i] << 4 | row[i] : row[i]));
                i += run;
                continue;
            }
            std::size_t lit = 1;
            while (i + lit < row.size() && lit < 255 && row[i + lit] != row[i + lit - 1])
                ++lit;
            // After a 0 byte, counts 0, 1 and 2 mean end of line, end of bitmap and delta.
            // Absolute runs therefore need at least 3 pixels, and stretches of one or two are
            // written one pixel at a time.
            if (lit < 3) {
                out.push_back(1);
                out.push_back(static_cast<BYTE>(bits == 4 ? row[i] << 4 : row[i]));
                ++i;
                continue;
            }
            out.push_back(0);
            out.push_back(static_cast<BYTE>(lit));
            const std::size_t start = out.size();
            pack(std::vector<int>(row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + lit)));
            // Absolute data must end on an even byte. With 4 bits, 3 pixels pack into 2 bytes and
            // need no pad, while 5 pack into 3 and take one.
            if ((out.size() - start) & 1)
                out.push_back(0);
            i += lit;
        }
        // Every row, the last included, ends with 0, 0, and the whole stream ends with 0, 1.
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

// Runs the comparison once for 4 bits and once for 8.
class CodecBmpRleBits : public ::testing::TestWithParam<int> {};

TEST_P(CodecBmpRleBits, MatchesTheSameIndicesStoredUncompressed)
{
    const int bits = GetParam();
    const LONG w = 37, h = 23; // odd sides: partial bytes and padded rows
    std::vector<std::vector<int>> rows; // bottom-up, as stored
    unsigned seed = 5;
    for (LONG y = 0; y < h; ++y) {
        std::vector<int> row;
        for (LONG x = 0; x < w; ++x) {
            // (x / 6 + y) & 1 alternates stretches of 6 pixels. In row 0, x 0 to 5 take y % 7 = 0
            // and x 6 to 11 take noise; the next row swaps them. Noise is kept below 16 or 256, so
            // every value is a valid index.
            seed = seed * 1103515245u + 12345u;
            // Stretches of repeats and of noise.
            row.push_back(((x / 6 + y) & 1) ? static_cast<int>((seed >> 16) % (bits == 4 ? 16 : 256))
                                            : static_cast<int>(y % 7));
        }
        rows.push_back(row);
    }
    BmpFile plain;
    plain.width = w;
    plain.height = h;
    plain.bitCount = static_cast<WORD>(bits);
    plain.palette = Palette(bits == 8 ? 256 : 16);
    // Packs each row as plain bytes, two indices per byte with the high nibble first for 4 bits.
    // 37 pixels make 19 bytes, and the last byte has a zero low nibble.
    std::vector<std::vector<BYTE>> packed;
    for (const std::vector<int>& row : rows) {
        std::vector<BYTE> b;
        for (std::size_t i = 0; i < row.size(); i += (bits == 4 ? 2 : 1))
            b.push_back(bits == 4 ? static_cast<BYTE>(row[i] << 4 | (i + 1 < row.size() ? row[i + 1] : 0))
                                  : static_cast<BYTE>(row[i]));
        packed.push_back(b);
    }
    plain.rows = bmptest::PadRows(packed, w, bits);

    TempDir dir;
    const std::string plainPath = dir.File("plain.bmp"), rlePath = dir.File("rle.bmp");
    // The same indices are stored plainly and run-length encoded. They must decode to identical
    // pixels, so any RLE error shows as a difference against the uncompressed reader.
    bmptest::WriteFile(plainPath, bmptest::Build(plain));
    bmptest::WriteFile(rlePath, bmptest::Build(Rle(bits, w, h, Encode(rows, bits))));
    CQLImageCodec codec;
    CQLImage a, b;
    ASSERT_EQ(codec.LoadFile(plainPath.c_str(), &a), 1);
    ASSERT_EQ(codec.LoadFile(rlePath.c_str(), &b), 1);
    ASSERT_TRUE(SameSize(a, b));
    EXPECT_EQ(MaxDiff(a, b), 0);

    // The thumbnail is made from the decoded picture.
    CQLImage thumb;
    int tw = 0, th = 0;
    // tw and th report the file's full 37 x 23, while the thumbnail's longer side comes down to
    // the 10 asked for.
    ASSERT_EQ(codec.CreateThumbnail(rlePath.c_str(), &thumb, 10, &tw, &th, 0), 1);
    EXPECT_EQ(tw, w);
    EXPECT_EQ(th, h);
    EXPECT_EQ(std::max(W(thumb), H(thumb)), 10u);
}

INSTANTIATE_TEST_SUITE_P(Bits, CodecBmpRleBits, ::testing::Values(4, 8));

TEST(CodecBmpRle, RunLengthFilesStayRefusedByTheImageClass)
{
    // CQLImage::LoadFromFile keeps its own codes: 9 for what it does not read.
    TempDir dir;
    const std::string path = dir.File("rle.bmp");
    bmptest::WriteFile(path, bmptest::Build(Rle(8, 2, 1, {2, 3, 0, 1})));
    CQLImage image;
    EXPECT_EQ(image.LoadFromFile(path.c_str()), 9);
    // GetFileType still reports BMP for the same file that LoadFromFile refuses.
    EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), static_cast<DWORD>(QL_FILE_BMP));
}

} // namespace

namespace {

// A file with the 64-byte header of OS/2 2.x: the fields of the 40-byte
// header, then 24 bytes of its own (left zero), and four-byte palette entries.
BmpFile Os2(int bits, DWORD compression, LONG w, LONG h, std::vector<BYTE> rows)
{
    // Builds a BMP whose info header claims 64 bytes. Pictures of up to 8 bits get a full palette
    // of 1 << bits entries; deeper ones get none.
    BmpFile f;
    f.headerSize = 64;
    f.width = w;
    f.height = h;
    f.bitCount = static_cast<WORD>(bits);
    f.compression = compression;
    if (bits <= 8)
        f.palette = Palette(std::size_t{1} << bits);
    f.rows = std::move(rows);
    return f;
}

} // namespace

TEST(CodecBmpOs2, SixtyFourByteHeadersOpenWithTheirPalette)
{
    // 5 x 3, 4 bits, 16 colours: rows bottom-up in the file, padded to 4 bytes.
    const std::vector<std::vector<int>> top = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 15}};
    std::vector<std::vector<BYTE>> stored;
    // Walks the top-first rows in reverse, since the file stores the bottom row first. Each
    // 5-pixel row packs into 3 bytes, with a zero last low nibble.
    for (auto row = top.rbegin(); row != top.rend(); ++row) {
        std::vector<BYTE> b;
        for (std::size_t i = 0; i < row->size(); i += 2)
            b.push_back(static_cast<BYTE>((*row)[i] << 4 | (i + 1 < row->size() ? (*row)[i + 1] : 0)));
        stored.push_back(b);
    }
    // Run-length case traced: 3 x 7 and end of line fill the bottom row {7, 7, 7}. Then 2 x 9 and
    // 1 x 4 fill the top row {9, 9, 4}, and 0, 1 ends the bitmap.
    const std::vector<GoodCase> cases = {
        {"4 bits uncompressed", Os2(4, 0, 5, 3, bmptest::PadRows(stored, 5, 4)), top},
        {"8 bits run-length", Os2(8, 1, 3, 2, {3, 7, 0, 0, 2, 9, 1, 4, 0, 1}), {{9, 9, 4}, {7, 7, 7}}},
    };
    TempDir dir;
    CQLImageCodec codec;
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("os2.bmp");
        bmptest::WriteFile(path, bmptest::Build(c.file));
        // The 64-byte header must pass every entry point: type, load, shape and thumbnail. The
        // thumbnail at 100 equals the image because neither side exceeds 100.
        EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), static_cast<DWORD>(QL_FILE_BMP));
        CQLImage image;
        ASSERT_EQ(codec.LoadFile(path.c_str(), &image), 1);
        ExpectIndices(image, c.file.palette, c.file.width, c.file.height, c.want);
        int w = 0, h = 0;
        EXPECT_EQ(CQLImageCodec::GetFileShape(path.c_str(), &w, &h), 1);
        EXPECT_EQ(w, c.file.width);
        EXPECT_EQ(h, c.file.height);
        CQLImage thumb;
        ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 100, &w, &h, 0), 1);
        EXPECT_EQ(MaxDiff(thumb, image), 0);
    }
}

// Compression 3 and 4 of this header are Huffman and 24-bit runs, not bit
// fields: refused, never read as something else.
TEST(CodecBmpOs2, HuffmanAndTwentyFourBitRunsAreRefused)
{
    TempDir dir;
    CQLImageCodec codec;
    // The three files are 1 bit with compression 3, 24 bits with compression 4, and 16 bits with
    // compression 3. Each must fail to load and leave width 0.
    for (const BmpFile& f : {Os2(1, 3, 8, 1, {0xAA, 0, 0, 0}), Os2(24, 4, 1, 1, {1, 1, 2, 3, 0, 1}),
                             Os2(16, 3, 1, 1, {0xFF, 0x7F, 0, 0})}) {
        // The trace names each file by its bit count, which differs across the three.
        SCOPED_TRACE(f.bitCount);
        const std::string path = dir.File("os2.bmp");
        bmptest::WriteFile(path, bmptest::Build(f));
        CQLImage image;
        EXPECT_EQ(codec.LoadFile(path.c_str(), &image), 0);
        EXPECT_EQ(W(image), 0u);
    }
}
