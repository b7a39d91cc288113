// JPEG specifics: chroma resolution and dpi in the file header, adaptive
// tables, memory encode and decode, lossless turns and their markers.
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/CodecTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace codectest;

namespace {

using Bytes = std::vector<unsigned char>;

// The payload of the first marker `code` before the scan, or empty.
Bytes Segment(const Bytes& jpeg, unsigned char code)
{
    // Scanning starts after the two-byte SOI. Each segment is FF, a marker byte, and then a
    // big-endian length that counts its own two bytes but not the marker, so the next marker sits
    // at i + 2 + len. The loop stops at the first byte that is not FF, or when fewer than four
    // bytes remain.
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const unsigned char m = jpeg[i + 1];
        const std::size_t len = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (m == code)
            return Bytes(jpeg.begin() + long(i + 4), jpeg.begin() + long(std::min(jpeg.size(), i + 2 + len)));
        // Entropy-coded data follows the start of scan. A marker that first appears after it is
        // therefore reported as missing.
        if (m == 0xDA)
            break;
        i += 2 + len;
    }
    return {};
}

// Sampling factors (h << 4 | v) of the components in SOF0.
std::vector<int> Sampling(const Bytes& jpeg)
{
    const Bytes sof = Segment(jpeg, 0xC0);
    std::vector<int> s;
    if (sof.size() < 6)
        return s;
    // In the SOF payload, byte 5 is the component count and each component takes three bytes from
    // byte 6 on; the middle byte holds the sampling factors. The loop stops early if the segment
    // is shorter than its count claims.
    const int n = sof[5];
    for (int c = 0; c < n && 6 + 3 * c + 2 < int(sof.size()); ++c)
        s.push_back(sof[std::size_t(6 + 3 * c + 1)]);
    return s;
}

// Table 0 of the first DQT (8-bit entries, zigzag order as stored).
std::vector<int> LumaTable(const Bytes& jpeg)
{
    const Bytes dqt = Segment(jpeg, 0xDB);
    std::vector<int> t;
    // Byte 0 packs precision and table id. Only 0, an 8-bit table 0, is accepted, so any other
    // first table returns empty and the comparisons that use it fail.
    if (dqt.size() < 65 || dqt[0] != 0)
        return t;
    for (int k = 0; k < 64; ++k)
        t.push_back(dqt[std::size_t(1 + k)]);
    return t;
}

TEST(CodecJpeg, FullChromaAtQualityPlus100AndDpi)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo;
    MakePicture(photo, 64, 48);
    const std::string normal = dir.File("n.jpg"), full = dir.File("f.jpg");
    // Quality 90 is expected to give 4:2:0, with luma sampled 2 x 2 (0x22). Quality 190, which is
    // 90 plus 100, gives 1 x 1 for all three components at the same luma table. The last argument
    // lands in the JFIF density.
    ASSERT_EQ(codec.SaveJpegFile(normal.c_str(), &photo, 90, 72), 1);
    ASSERT_EQ(codec.SaveJpegFile(full.c_str(), &photo, 190, 300), 1);
    EXPECT_EQ(Sampling(ReadAll(normal)), (std::vector<int>{0x22, 0x11, 0x11}));
    EXPECT_EQ(Sampling(ReadAll(full)), (std::vector<int>{0x11, 0x11, 0x11}));
    // Same quality: the same luminance table.
    EXPECT_EQ(LumaTable(ReadAll(normal)), LumaTable(ReadAll(full)));
    for (const auto& [path, dpi] : {std::pair{normal, 72}, std::pair{full, 300}}) {
        // In the JFIF payload, byte 7 holds the units, and the X and Y densities sit big-endian at
        // bytes 8–9 and 10–11.
        const Bytes jfif = Segment(ReadAll(path), 0xE0);
        ASSERT_GE(jfif.size(), 12u);
        EXPECT_EQ(std::memcmp(jfif.data(), "JFIF\0", 5), 0);
        EXPECT_EQ(jfif[7], 1) << "density in dots per inch";
        EXPECT_EQ(jfif[8] << 8 | jfif[9], dpi);
        EXPECT_EQ(jfif[10] << 8 | jfif[11], dpi);
    }
}

TEST(CodecJpeg, AdaptiveTableIsPerObjectZigzagScaledAndClamped)
{
    TempDir dir;
    CQLImage photo;
    MakePicture(photo, 32, 32);
    unsigned int table[64];
    for (int k = 0; k < 64; ++k)
        table[k] = unsigned(k + 2); // by zigzag number
    CQLImageCodec adaptive, standard;
    adaptive.SetJpegAdaptiveQTable(table);
    const std::string a50 = dir.File("a50.jpg"), s50 = dir.File("s50.jpg"), a90 = dir.File("a90.jpg");
    ASSERT_EQ(adaptive.SaveJpegFile(a50.c_str(), &photo, 50, 72), 1);
    ASSERT_EQ(standard.SaveJpegFile(s50.c_str(), &photo, 50, 72), 1);
    ASSERT_EQ(adaptive.SaveJpegFile(a90.c_str(), &photo, 90, 72), 1);
    const std::vector<int> t50 = LumaTable(ReadAll(a50));
    ASSERT_EQ(t50.size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(t50[std::size_t(k)], k + 2) << "quality 50 uses the table as given, zigzag entry " << k;
    const std::vector<int> t90 = LumaTable(ReadAll(a90));
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(t90[std::size_t(k)], std::max(1, ((k + 2) * 20 + 50) / 100)) << k;
    // Another object keeps the standard table (ITU-T T.81 K.1 starts 16, 11, 12).
    const std::vector<int> st = LumaTable(ReadAll(s50));
    ASSERT_EQ(st.size(), 64u);
    EXPECT_EQ(st[0], 16);
    EXPECT_EQ(st[1], 11);
    EXPECT_EQ(st[2], 12);

    // Zeros and huge values are clamped, never a division by zero.
    unsigned int extreme[64];
    for (int k = 0; k < 64; ++k)
        extreme[k] = k % 2 ? 0u : 100000u;
    adaptive.SetJpegAdaptiveQTable(extreme);
    BYTE* bytes = nullptr;
    DWORD length = 0;
    // SaveToJpegMem allocates the output and hands ownership to the caller, which frees it with
    // delete[].
    ASSERT_EQ(adaptive.SaveToJpegMem(&bytes, &length, &photo, 50), 1);
    const Bytes mem(bytes, bytes + length);
    delete[] bytes;
    const std::vector<int> te = LumaTable(mem);
    ASSERT_EQ(te.size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(te[std::size_t(k)], k % 2 ? 1 : 255);
    CQLImage decoded;
    // Decoding proves that a table made only of 1s and 255s still yields a readable file.
    EXPECT_EQ(CQLImageCodec::DecodeJpegMem(mem.data(), DWORD(mem.size()), &decoded), 1);

    // A null table goes back to the standard one.
    adaptive.SetJpegAdaptiveQTable(nullptr);
    ASSERT_EQ(adaptive.SaveToJpegMem(&bytes, &length, &photo, 50), 1);
    // The result is compared with st, the table the untouched object wrote at the same quality 50.
    EXPECT_EQ(LumaTable(Bytes(bytes, bytes + length)), st);
    delete[] bytes;
}

TEST(CodecJpeg, MemoryRoundTrip)
{
    CQLImageCodec codec;
    CQLImage photo, decoded;
    // A 123 x 45 picture leaves partial blocks at the right and bottom edges, which the round trip
    // must still handle.
    MakePicture(photo, 123, 45);
    BYTE* bytes = nullptr;
    DWORD length = 0;
    ASSERT_EQ(codec.SaveToJpegMem(&bytes, &length, &photo, 92), 1);
    ASSERT_NE(bytes, nullptr);
    EXPECT_GT(length, 100u);
    ASSERT_EQ(CQLImageCodec::DecodeJpegMem(bytes, length, &decoded), 1);
    EXPECT_TRUE(SameSize(photo, decoded));
    EXPECT_GT(Psnr(photo, decoded), 36.0);
    // Cut short: refused, image empty.
    EXPECT_EQ(CQLImageCodec::DecodeJpegMem(bytes, length / 2, &decoded), 0);
    EXPECT_TRUE(Empty(decoded));
    delete[] bytes; // allocated with new BYTE[]

    CQLImage empty;
    // bytes is preset to a non-null value, so the next check proves a failed save writes null back
    // rather than leaving the pointer alone.
    bytes = reinterpret_cast<BYTE*>(&photo);
    EXPECT_EQ(codec.SaveToJpegMem(&bytes, &length, &empty, 90), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(CQLImageCodec::DecodeJpegMem(nullptr, 10, &decoded), 0);
}

// Inserts an APP1 EXIF segment after SOI.
Bytes WithExif(const Bytes& jpeg, const Bytes& exifPayload)
{
    // The SOI is kept, then the new APP1 is added, then everything from byte 2 of the original
    // follows. The original APP0 therefore comes after the EXIF segment. len counts the two length
    // bytes and is written high byte first.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t len = exifPayload.size() + 2;
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<unsigned char>(len >> 8));
    out.push_back(static_cast<unsigned char>(len));
    out.insert(out.end(), exifPayload.begin(), exifPayload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes SmallExif()
{
    // "Exif\0\0", little-endian TIFF, IFD0 with one entry: Orientation = 6.
    Bytes e = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
               0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    return e;
}

TEST(CodecJpeg, LosslessQuarterTurns)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo, before, after, turned;
    MakePicture(photo, 16, 8);
    const std::string path = dir.File("turn.jpg");
    // A 16 x 8 picture at 4:4:4 is exactly two by one 8 x 8 blocks, so both quarter turns are
    // block-exact.
    ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, 195, 72), 1); // 4:4:4, 8 x 8 MCUs
    WriteAllBytes(path, WithExif(ReadAll(path), SmallExif()));
    ASSERT_EQ(codec.LoadFile(path.c_str(), &before), 1);

    // Operation 1 is checked against Rotate by 90 degrees, and width and height swap. The EXIF
    // payload must come through byte for byte.
    ASSERT_EQ(CQLImageCodec::LosslessJPGTransform(path.c_str(), 1), 1);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &after), 1);
    EXPECT_EQ(W(after), 8u);
    EXPECT_EQ(H(after), 16u);
    ASSERT_EQ(codec.Rotate(&before, &turned, 90.0f), 1);
    EXPECT_LE(MaxDiff(turned, after), 2) << "matches the turned decode";
    EXPECT_EQ(Segment(ReadAll(path), 0xE1), SmallExif()) << "EXIF survives";

    // Operation 3 undoes operation 1, so the file is compared directly with the decode from before
    // any turn.
    ASSERT_EQ(CQLImageCodec::LosslessJPGTransform(path.c_str(), 3), 1);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &after), 1);
    EXPECT_EQ(W(after), 16u);
    EXPECT_EQ(H(after), 8u);
    EXPECT_LE(MaxDiff(before, after), 2);
    EXPECT_EQ(Segment(ReadAll(path), 0xE1), SmallExif());

    // A further operation 3 from the starting orientation must match Rotate by -90 degrees.
    ASSERT_EQ(CQLImageCodec::LosslessJPGTransform(path.c_str(), 3), 1);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &after), 1);
    ASSERT_EQ(codec.Rotate(&before, &turned, -90.0f), 1);
    EXPECT_LE(MaxDiff(turned, after), 2);

    // Only JPEG files, only operations 1 and 3; nothing is left behind.
    const auto kept = ReadAll(path);
    // Operation 2 is refused with 0 and leaves the file unchanged byte for byte.
    EXPECT_EQ(CQLImageCodec::LosslessJPGTransform(path.c_str(), 2), 0);
    EXPECT_EQ(ReadAll(path), kept);
    const std::string png = dir.File("p.png");
    ASSERT_EQ(codec.SaveFile(png.c_str(), &photo), 1);
    EXPECT_EQ(CQLImageCodec::LosslessJPGTransform(png.c_str(), 1), 0);
    EXPECT_EQ(CQLImageCodec::LosslessJPGTransform(dir.File("missing.jpg").c_str(), 1), 0);
    // Only the two files made here remain, so neither the successful nor the failed transforms
    // left temporary files.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"p.png", "turn.jpg"}));
}

// A quarter turn keeps every row and column: block by block where the edge
// that moves is whole blocks, else encoded again with the photo's own
// tables (turned with the blocks) and sampling; the EXIF goes along.
TEST(CodecJpeg, QuarterTurnsKeepEveryRowAndColumn)
{
    // The cases mix whole and partial blocks. For example, 48 x 20 at 4:2:0 is three whole
    // 16-pixel blocks wide but not high, and op 3 is expected lossless while op 1 is encoded
    // again. Which edge counts therefore depends on the direction.
    struct Case {
        unsigned width, height;
        int quality; // above 100: 4:4:4 (8 x 8 blocks), else 4:2:0 (16 x 16)
        int op;
        int result; // 1 lossless, 2 encoded again
    } const cases[] = {
        {16, 8, 190, 1, 1},  {16, 8, 190, 3, 1},  {20, 12, 190, 1, 2}, {20, 12, 190, 3, 2},
        {32, 16, 90, 1, 1},  {32, 16, 90, 3, 1},  {48, 20, 90, 1, 2},  {48, 20, 90, 3, 1},
        {16, 8, 90, 1, 2},   {600, 450, 90, 1, 2}, {600, 450, 90, 3, 2},
    };
    TempDir dir;
    CQLImageCodec codec;
    for (const Case& c : cases) {
        // The trace labels each failure with its case, since all cases share one loop.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " q" << c.quality << " op " << c.op);
        CQLImage photo, before, after, turned;
        MakePicture(photo, c.width, c.height);
        // Every case reuses one file name and overwrites it, which is why only turn.jpg is
        // expected at the end.
        const std::string path = dir.File("turn.jpg");
        ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, c.quality, 72), 1);
        WriteAllBytes(path, WithExif(ReadAll(path), SmallExif()));
        // The bytes are kept after the EXIF insertion so that the headers can be compared after
        // the turn.
        const Bytes original = ReadAll(path);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &before), 1);

        // Both 1 and 2 count as success. The expected value tells which path the transform took.
        ASSERT_EQ(CQLImageCodec::LosslessJPGTransform(path.c_str(), c.op), c.result);
        const Bytes now = ReadAll(path);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &after), 1);
        EXPECT_EQ(W(after), c.height);
        EXPECT_EQ(H(after), c.width);
        ASSERT_EQ(codec.Rotate(&before, &turned, c.op == 1 ? 90.0f : -90.0f), 1);
        // Turned blocks decode as the turned picture up to rounding (and
        // chroma upsampling at 4:2:0); encoded again, up to the photo's own loss.
        EXPECT_LE(MaxDiff(turned, after), c.result == 2 ? 12 : c.quality > 100 ? 2 : 4);
        EXPECT_EQ(Segment(now, 0xE1), SmallExif()) << "EXIF survives";
        EXPECT_EQ(Segment(now, 0xE0), Segment(original, 0xE0)) << "so does the JFIF header";
        // Sampling turns with the picture: 4:2:0 and 4:4:4 stay what they were.
        EXPECT_EQ(Sampling(now), Sampling(original));
        // The luminance table, turned with the blocks: the photo's own quality.
        const std::vector<int> was = LumaTable(original), is = LumaTable(now);
        ASSERT_EQ(is.size(), 64u);
        ASSERT_EQ(was.size(), 64u);
        std::vector<int> naturalWas(64), naturalIs(64);
        static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
        // kZigzag[k] gives the row-major position of stored entry k, which puts both tables in
        // natural order.
        for (int k = 0; k < 64; ++k) {
            naturalWas[std::size_t(kZigzag[k])] = was[std::size_t(k)];
            naturalIs[std::size_t(kZigzag[k])] = is[std::size_t(k)];
        }
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(naturalIs[std::size_t(k)], naturalWas[std::size_t((k % 8) * 8 + k / 8)]) << k;
    }
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"turn.jpg"}));
}

TEST(CodecJpeg, ThumbnailScalesAndKeepsFullSize)
{
    TempDir dir;
    CQLImageCodec codec;
    CQLImage photo, full, expected;
    MakePicture(photo, 1600, 1000);
    const std::string path = dir.File("big.jpg");
    ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, 92, 72), 1);
    ASSERT_EQ(codec.LoadFile(path.c_str(), &full), 1);
    // The expected size comes from scaling 1600 x 1000 to width 100, which gives a height of 62.5,
    // expected as 63.
    ASSERT_EQ(codec.Resample(&full, &expected, 100, 63, 1), 1);
    for (int flag : {0, 1}) {
        CQLImage thumb;
        int w = 0, h = 0;
        // Both flag values must report the full source size through w and h and must return the
        // same 100 x 63 size.
        ASSERT_EQ(codec.CreateThumbnail(path.c_str(), &thumb, 100, &w, &h, flag), 1);
        EXPECT_EQ(w, 1600);
        EXPECT_EQ(h, 1000);
        EXPECT_EQ(W(thumb), 100u);
        EXPECT_EQ(H(thumb), 63u);
        EXPECT_GT(Psnr(expected, thumb), 30.0) << "flag " << flag;
    }
}

// Streamed rows are LoadFile's, in order, for every kind of file a photo can
// be; a truncated file fails as LoadFile does and a PNG is left to LoadFile.
TEST(CodecJpeg, StreamedRowsAreLoadFilesRows)
{
    // Begin succeeds when Create returns 0. Take copies each batch into the image at its given
    // rows and records where the next batch should start.
    struct Rows final : CQLRowReceiver {
        bool Begin(UINT w, UINT h) override
        {
            return image.Create(w, h) == 0;
        }
        void Take(UINT first, UINT count, BYTE* const* rows) override
        {
            // Once any batch starts anywhere other than where the previous one ended, inOrder
            // stays false.
            inOrder = inOrder && first == next;
            for (UINT i = 0; i < count; ++i)
                std::memcpy(image.GetBuffer(0, static_cast<int>(first + i)), rows[i], W(image) * 4);
            next = first + count;
        }
        CQLImage image;
        UINT next = 0;
        bool inOrder = true;
    };
    TempDir dir;
    CQLImageCodec codec;
    const struct {
        unsigned w, h;
        int quality; // over 100: full chroma
    } cases[] = {{333, 217, 90}, {40, 9, 190}, {1, 1, 75}, {17, 100, 92}};
    for (const auto& c : cases) {
        CQLImage photo, loaded;
        MakePicture(photo, c.w, c.h);
        const std::string path = dir.File("s.jpg");
        ASSERT_EQ(codec.SaveJpegFile(path.c_str(), &photo, c.quality, 72), 1);
        ASSERT_EQ(codec.LoadFile(path.c_str(), &loaded), 1);
        Rows rows;
        ASSERT_EQ(CQLImageCodec::StreamJpegFile(path.c_str(), rows), 1) << c.w << "x" << c.h;
        EXPECT_TRUE(rows.inOrder);
        // The streamed rows must reach exactly h and must match LoadFile's buffer byte for byte.
        EXPECT_EQ(rows.next, c.h);
        ASSERT_TRUE(SameSize(rows.image, loaded));
        EXPECT_EQ(std::memcmp(rows.image.GetBuffer(0, 0), loaded.GetBuffer(0, 0), loaded.GetAreaByteSize()), 0)
            << c.w << "x" << c.h;

        Bytes bytes = ReadAll(path);
        // Keeping two thirds of the file cuts it inside the scan data, where both LoadFile and
        // streaming must return 0.
        bytes.resize(bytes.size() * 2 / 3);
        WriteAllBytes(dir.File("cut.jpg"), bytes);
        Rows cut;
        EXPECT_EQ(codec.LoadFile(dir.File("cut.jpg").c_str(), &loaded), 0);
        EXPECT_EQ(CQLImageCodec::StreamJpegFile(dir.File("cut.jpg").c_str(), cut), 0);
    }
    CQLImage photo;
    MakePicture(photo, 20, 10);
    ASSERT_EQ(codec.SaveFile(dir.File("p.png").c_str(), &photo), 1);
    Rows none;
    // A PNG gets -1, which is distinct from the 0 of a failed JPEG. next staying 0 shows that no
    // rows were delivered.
    EXPECT_EQ(CQLImageCodec::StreamJpegFile(dir.File("p.png").c_str(), none), -1);
    EXPECT_EQ(none.next, 0u);
}

} // namespace
