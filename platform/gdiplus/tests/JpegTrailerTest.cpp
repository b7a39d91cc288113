// What follows a JPEG's picture (metadata in the trailers' own formats) and
// the segments before it, however large, go along with every write.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/ExifBlock.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qlexif::Bytes;

// Appends the low `bytes` bytes of v, most significant first, and drops higher bits: PutBe(b,
// 0x0102, 2) adds 01 02, and PutBe(b, 0x10000, 2) adds 00 00.
void PutBe(Bytes& b, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// The same as PutBe but least significant byte first, four bytes by default, so PutLe(b, 101) adds
// 65 00 00 00.
void PutLe(Bytes& b, std::uint64_t v, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// Reads four bytes at `at` as one big-endian value, so at + 3 must lie inside b; GetLe32 reads
// them in the opposite order.
std::uint32_t GetBe32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::uint32_t GetLe32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 | b[at];
}

// An AFCP trailer with one IPTC entry, its offsets stating start.
Bytes Afcp(std::uint64_t start, bool be = true)
{
    // The explicit length of 12 keeps the zero byte inside the record: five bytes of tag and
    // length 7, then seven letters.
    const std::string iptc("\x1C\x02\x78\x00\x07" "Harbour", 12);
    // Every number goes through this, so one flag switches the byte order of the whole trailer
    // together with its signature.
    auto put = [&](Bytes& b, std::uint64_t v, int n) { be ? PutBe(b, v, n) : PutLe(b, v, n); };
    Bytes t;
    Append(t, be ? "AXS!" : "AXS*");
    // The header is the signature, two 2-byte fields and a zero 4-byte field, 12 bytes in all; one
    // 12-byte directory entry follows, giving IPTC's size and file offset.
    put(t, 1, 2);
    put(t, 1, 2);
    put(t, 0, 4);
    Append(t, "IPTC");
    put(t, iptc.size(), 4);
    // The data follows 24 bytes of header and entry, so with start 300 the entry states 324.
    put(t, start + 24, 4);
    Append(t, iptc);
    // The closing 12 bytes repeat the signature and state where the header starts, which the tests
    // read at size - 8; the trailer is 48 bytes.
    Append(t, be ? "AXS!" : "AXS*");
    put(t, start, 4);
    put(t, 0, 4);
    return t;
}

Bytes FotoStation()
{
    Bytes t;
    // Record 1 is 150 fill bytes of 1, and record 2 is 300 fill bytes of 2; each is followed by
    // its tag, a 4-byte length and a closing 4-byte value.
    for (int tag : {1, 2}) {
        const std::size_t from = t.size();
        t.resize(t.size() + 150 * tag, std::uint8_t(tag));
        PutBe(t, tag, 2);
        // The length counts the whole record: the fill and tag measured so far, plus 8 for the
        // length and the closing value. That gives 160 for tag 1 and 310 for tag 2, 470 bytes in
        // all.
        PutBe(t, t.size() - from + 8, 4);
        PutBe(t, 0xA1B2C3D4u, 4);
    }
    return t;
}

Bytes PhotoMechanic()
{
    // A 9-byte IPTC-style record, then its length (9) stated big-endian and an 8-byte closing
    // word, 21 bytes in all.
    Bytes t = {0x1C, 0x02, 0xD1, 0x00, 0x04, 0, 0, 3, 0xE8};
    PutBe(t, t.size(), 4);
    Append(t, "cbipcbbl");
    return t;
}

Bytes CanonVrd()
{
    // The explicit 20 keeps the terminating zero, in both places the identifier appears.
    const std::string id("CANON OPTIONAL DATA\0", 20);
    Bytes t;
    Append(t, id);
    PutBe(t, 0x00010000, 4);
    PutBe(t, 6, 4);
    Append(t, "recipe");
    // A closing copy of the identifier restates the 6-byte data length. After 38 zero bytes, the
    // trailer ends in FF D9, the same pair as a JPEG end marker; it is 98 bytes long.
    Append(t, id);
    PutBe(t, 6, 4);
    t.resize(t.size() + 38, 0);
    t.push_back(0xFF);
    t.push_back(0xD9);
    return t;
}

// A MIE group whose end states its length in width bytes.
Bytes Mie(int width, bool be)
{
    Bytes t = {'~', 0x10, 4, 0};
    Append(t, "0MIE");
    t.resize(t.size() + 10, 0x33);
    // The signature element's last byte gives the length of what follows it: the size field of
    // width bytes plus the two closing bytes.
    const Bytes signature = {0x7E, 0, 4, 0, 'z', 'm', 'i', 'e', 0x7E, 0, 0, std::uint8_t(2 + width)};
    t.insert(t.end(), signature.begin(), signature.end());
    // The stated size counts the whole group, including its own field and the final two bytes: 30
    // + 4 + 2 = 36 for width 4, and 40 for width 8.
    const std::uint64_t size = t.size() + width + 2;
    be ? PutBe(t, size, width) : PutLe(t, size, width);
    // The byte before last differs with the size's byte order, and the last repeats the width.
    t.push_back(be ? 0x10 : 0x18);
    t.push_back(std::uint8_t(width));
    return t;
}

// A memo block, the directory, and a block stating the memo's file offsets.
Bytes SamsungAudio(std::uint64_t start)
{
    // The memo block is 4 + 4 + 4 + 20 = 32 bytes, so block is 32.
    Bytes t = {0, 0, 0, 1};
    PutLe(t, 4);
    Append(t, "Memo");
    t.resize(t.size() + 20, 0x44);
    const std::uint32_t block = std::uint32_t(t.size());
    // The 24-byte directory states block (32) twice whatever start is, while the QDIO block below
    // adds start to its offsets.
    Bytes dir;
    Append(dir, "SEFH");
    PutLe(dir, 101);
    PutLe(dir, 1);
    dir.insert(dir.end(), {0, 0, 0, 1});
    PutLe(dir, block);
    PutLe(dir, block);
    t.insert(t.end(), dir.begin(), dir.end());
    PutLe(t, dir.size());
    Append(t, "SEFT");
    // The QDIO block is 28 bytes and states start + 16, start + 32 and 20, then its name again;
    // only "BS" follows it. The trailer is 94 bytes.
    Append(t, "QDIO");
    PutLe(t, 101);
    PutLe(t, 1);
    PutLe(t, start + 16);
    PutLe(t, start + block);
    PutLe(t, 20);
    Append(t, "QDIO");
    Append(t, "BS");
    return t;
}

// A picture's last bytes: its end marker after some scan data.
Bytes Picture()
{
    // A start marker and a scan header with a 2-byte length, filler up to 300 bytes, then FF D9:
    // 302 bytes, the offset every Kinds() trailer is built for.
    Bytes p = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
    p.resize(300, 0x5A);
    p.push_back(0xFF);
    p.push_back(0xD9);
    return p;
}

// One case: a label for SCOPED_TRACE, and the bytes appended after Picture().
struct Kind {
    const char* name;
    Bytes trailer; // for a picture of Picture()'s size
};

std::vector<Kind> Kinds()
{
    const std::size_t at = Picture().size();
    // In the chained case, the AFCP follows the 21 PhotoMechanic bytes, so it states its start as
    // 302 + 21 = 323.
    Bytes chain = PhotoMechanic();
    const Bytes afcp = Afcp(at + chain.size());
    chain.insert(chain.end(), afcp.begin(), afcp.end());
    return {{"AFCP", Afcp(at)},
            {"AFCP, little-endian", Afcp(at, false)},
            {"FotoStation, two records", FotoStation()},
            {"PhotoMechanic", PhotoMechanic()},
            {"CanonVRD", CanonVrd()},
            {"MIE, four-byte length", Mie(4, true)},
            {"MIE, eight-byte length", Mie(8, false)},
            {"Samsung, with its audio's offsets", SamsungAudio(at)},
            {"PhotoMechanic then AFCP", chain}};
}

TEST(JpegTrailer, EachKindIsFoundWholeBehindThePicture)
{
    // Right after the end marker, or after zero bytes that pad it (which go with it).
    for (const std::size_t pad : {0, 1, 3})
        for (const Kind& kind : Kinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", padding " + std::to_string(pad));
            Bytes file = Picture();
            file.resize(file.size() + pad, 0);
            file.insert(file.end(), kind.trailer.begin(), kind.trailer.end());
            std::size_t need = 0;
            // Over the whole file, with base offset 0, the size counts the zero padding as part of
            // the trailer.
            EXPECT_EQ(qlexif::TrailerSize(file.data(), file.size(), 0, need), pad + kind.trailer.size());
            // From the file's last bytes, as a photo is opened: as many as it says.
            std::size_t n = 64;
            std::size_t found = 0;
            // Each round reads the last n bytes, at least the 64 first asked for and at least
            // need, and never more than the file. It passes the window's file offset so stated
            // offsets can be checked. A miss with need <= n means more bytes would not help, so
            // the loop stops; ten rounds cap it.
            for (int reads = 0; reads < 10 && !found; ++reads) {
                n = std::min(file.size(), std::max(n, need));
                found = qlexif::TrailerSize(file.data() + file.size() - n, n, file.size() - n, need);
                if (!found && need <= n)
                    break;
            }
            EXPECT_EQ(found, pad + kind.trailer.size());
        }
}

TEST(JpegTrailer, BytesThatOnlyLookLikeATrailerAreNone)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // Not after the picture's end marker, nor after padding.
        Bytes file = Picture();
        // A nonzero byte between the end marker and the trailer is not padding, so nothing counts
        // as a trailer.
        file.push_back(0x5A);
        file.insert(file.end(), kind.trailer.begin(), kind.trailer.end());
        std::size_t need = 0;
        EXPECT_EQ(qlexif::TrailerSize(file.data(), file.size(), 0, need), 0u);
    }
    const Bytes plain = Picture();
    std::size_t need = 0;
    // With nothing after the end marker, the size is 0 and need stays 0.
    EXPECT_EQ(qlexif::TrailerSize(plain.data(), plain.size(), 0, need), 0u);
    EXPECT_EQ(need, 0u);
}

TEST(JpegTrailer, AMovedTrailerStatesItsNewPlace)
{
    // Stated true, and stale by 10 bytes as other writers leave it.
    for (std::uint64_t stated : {300u, 290u}) {
        SCOPED_TRACE(stated);
        Bytes afcp = Afcp(stated);
        // Even when 290 is stated, the result is 1000 and 1024, not 290 + 700 = 990. The offsets
        // are set from the new place rather than shifted by the stated one.
        qlexif::MoveTrailer(afcp.data(), afcp.size(), 300, 1000);
        EXPECT_EQ(GetBe32(afcp, afcp.size() - 8), 1000u);
        EXPECT_EQ(GetBe32(afcp, 12 + 8), 1024u);
        EXPECT_EQ(std::string(afcp.begin() + 24, afcp.begin() + 29), std::string("\x1C\x02\x78\x00\x07", 5));
    }
    Bytes samsung = SamsungAudio(302);
    // The QDIO block is the 28 bytes before the closing "BS"; its value at +12 is start + 16, here
    // 318.
    const std::size_t qdio = samsung.size() - 2 - 28;
    const std::uint32_t memo = GetLe32(samsung, qdio + 12);
    qlexif::MoveTrailer(samsung.data(), samsung.size(), 302, 402);
    // A move of 100 bytes makes it 418.
    EXPECT_EQ(GetLe32(samsung, qdio + 12), memo + 100);
}

// --- through the layer's saves -----------------------------------------------

std::u16string Wide(const std::string& s)
{
    // One UTF-16 unit per byte plus the terminator is room enough. With length -1, n counts the
    // terminator, hence n - 1. A failed call returns 0 and leaves the string empty.
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

GpImage* Load(const std::string& path)
{
    GpImage* image = nullptr;
    const std::u16string w = Wide(path);
    // EXPECT records a failed load but still returns nullptr, so callers ASSERT on the result.
    EXPECT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
    return image;
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, before anything
    // reads the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

CLSID Encoder(const char* mime)
{
    UINT count = 0, size = 0;
    // The first call sizes the buffer, and the second fills it with the encoder array and the
    // strings it points to, so buffer must outlive encoders.
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    EXPECT_EQ(GdipGetImageEncoders(count, size, encoders), Ok);
    for (UINT i = 0; i < count; ++i) {
        // Each UTF-16 unit is narrowed to a char and compared exactly.
        std::u16string m(encoders[i].MimeType);
        if (std::string(m.begin(), m.end()) == mime)
            return encoders[i].Clsid;
    }
    // An unknown MIME type records a failure and returns a zero CLSID.
    ADD_FAILURE() << mime;
    return {};
}

GpStatus Save(GpImage* image, const std::string& path, const char* mime)
{
    const CLSID clsid = Encoder(mime);
    const std::u16string w = Wide(path);
    return GdipSaveImageToFile(image, reinterpret_cast<const WCHAR*>(w.c_str()), &clsid, nullptr);
}

void Photo(const std::string& path, int width, int height)
{
    CQLImage image;
    // An ASSERT here returns from Photo only; the caller carries on.
    ASSERT_EQ(image.Create(width, height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 7), BYTE(y * 13), 90, 255});
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile(path.c_str(), &image), 0);
}

Bytes Segment(std::uint8_t marker, const Bytes& data)
{
    Bytes s = {0xFF, marker};
    // The length counts its own two bytes, so data may hold at most 65533 bytes.
    PutBe(s, data.size() + 2, 2);
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// A printer's profile of 1.6 MB in 25 segments.
std::vector<Bytes> LargeProfile()
{
    Bytes icc;
    PutBe(icc, 1600000, 4);
    icc.resize(1600000, 0x5A);
    std::vector<Bytes> segments;
    // The 65535 length limit, less 2 length bytes and 14 for the 12-byte identifier, sequence
    // number and count, leaves 65519 profile bytes per segment.
    constexpr std::size_t kChunk = 65535 - 2 - 14;
    // Rounds up: 1,600,000 bytes make 25 segments, 24 full ones and a last one of 27,544.
    const std::size_t count = (icc.size() + kChunk - 1) / kChunk;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes data;
        Append(data, std::string("ICC_PROFILE\0", 12));
        data.push_back(std::uint8_t(i + 1));
        data.push_back(std::uint8_t(count));
        data.insert(data.end(), icc.begin() + long(i * kChunk), icc.begin() + long(std::min(icc.size(), (i + 1) * kChunk)));
        segments.push_back(Segment(0xE2, data));
    }
    return segments;
}

// XMP that the usual toolkit will not parse: a property stated twice.
Bytes XmpRatedTwice()
{
    Bytes data;
    Append(data, std::string("http://ns.adobe.com/xap/1.0/\0", 29));
    Append(data, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"><xmp:Rating>4</xmp:Rating>"
                 "</rdf:Description></rdf:RDF></x:xmpmeta>");
    return Segment(0xE1, data);
}

// A photo of the codec's with segments after its own and a trailer.
Bytes SourcePhoto(const std::string& path, const std::vector<Bytes>& segments, bool trailer)
{
    Photo(path, 24, 16);
    Bytes file = FileBytes(path);
    // The codec's file starts with FF D8 and then its first segment, whose length at bytes 4 and 5
    // counts itself. So 2 + 2 + length is past that segment, and the inserted segments follow it
    // in order.
    std::size_t at = 2 + 2 + (std::size_t(file[4]) << 8 | file[5]); // past the JFIF segment
    for (const Bytes& s : segments) {
        file.insert(file.begin() + long(at), s.begin(), s.end());
        at += s.size();
    }
    if (trailer) {
        const Bytes pm = PhotoMechanic();
        file.insert(file.end(), pm.begin(), pm.end());
        // Taken after PhotoMechanic is appended, file.size() is the AFCP's true offset.
        const Bytes afcp = Afcp(file.size());
        file.insert(file.end(), afcp.begin(), afcp.end());
    }
    WriteBytes(path, file);
    return file;
}

// The APPn segments of a JPEG, less the JFIF one, and what follows its picture.
struct Carried {
    std::vector<Bytes> segments;
    Bytes trailer;
    std::uint64_t trailerAt = 0;
};

Carried CarriedOf(const Bytes& file)
{
    Carried c;
    EXPECT_TRUE(qlexif::MetadataSegments(file.data(), file.size(), c.segments));
    c.segments.erase(std::remove_if(c.segments.begin(), c.segments.end(),
                                    [](const Bytes& s) { return s[1] == 0xE0; }),
                     c.segments.end());
    std::size_t need = 0;
    // With no trailer the size is 0: trailer stays empty and trailerAt is the file's size.
    const std::size_t size = qlexif::TrailerSize(file.data(), file.size(), 0, need);
    c.trailer.assign(file.end() - long(size), file.end());
    c.trailerAt = file.size() - size;
    return c;
}

// The AFCP trailer at a trailer's end states where it stands in the file.
void ExpectAfcpTrue(const Carried& c)
{
    ASSERT_GE(c.trailer.size(), 12u);
    const std::uint32_t start = GetBe32(c.trailer, c.trailer.size() - 8);
    ASSERT_GE(start, c.trailerAt);
    // Turns the stated file offset into a place inside the trailer. After 21 PhotoMechanic bytes,
    // header is 21, and the entry offset at 41 must state start + 24.
    const std::size_t header = start - c.trailerAt;
    ASSERT_LT(header + 24, c.trailer.size());
    EXPECT_EQ(std::string(c.trailer.begin() + long(header), c.trailer.begin() + long(header) + 4), "AXS!");
    EXPECT_EQ(GetBe32(c.trailer, header + 20), start + 24);
}

TEST(JpegTrailer, ANewEncodeCarriesEverySegmentAndTrailerOfThePhoto)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    std::vector<Bytes> segments = LargeProfile();
    segments.push_back(XmpRatedTwice());
    const Carried before = CarriedOf(SourcePhoto(photo, segments, true));
    // 25 profile segments and the XMP one.
    ASSERT_EQ(before.segments.size(), 26u);

    // As a save writes new pixels and then the photo's metadata into them.
    const std::string saved = dir / "saved.jpg";
    // The new pixels are saved first at another size; from's metadata is then copied in and saved
    // over the same path.
    Photo(saved, 40, 24);
    GpImage* from = Load(photo);
    GpImage* to = Load(saved);
    ASSERT_TRUE(from && to);
    ASSERT_EQ(qlgdiplus::CopyMetadata(from, to), Ok);
    ASSERT_EQ(Save(to, saved, "image/jpeg"), Ok);
    GdipDisposeImage(from);
    GdipDisposeImage(to);

    const Carried after = CarriedOf(FileBytes(saved));
    EXPECT_TRUE(after.segments == before.segments) << after.segments.size() << " segments";
    ASSERT_EQ(after.trailer.size(), before.trailer.size());
    const std::size_t pm = PhotoMechanic().size();
    // Only the PhotoMechanic bytes must match exactly; the AFCP's offsets follow its new place,
    // which ExpectAfcpTrue checks.
    EXPECT_TRUE(std::equal(before.trailer.begin(), before.trailer.begin() + long(pm), after.trailer.begin()));
    ExpectAfcpTrue(after);
}

// An EXIF block whose Exif IFD pointer leads past its end: the block is
// written again by Exiv2, not patched.
Bytes UnfollowableExif()
{
    Bytes data;
    Append(data, std::string("Exif\0\0II*\0\x08\0\0\0", 14));
    PutLe(data, 2, 2);
    // The make's four ASCII bytes are held in the entry, and the Exif IFD pointer states an offset
    // far beyond this 44-byte block.
    for (const auto& [tag, type, value] : {std::tuple{271, 2, 0x00786F42u}, std::tuple{34665, 4, 0x00F00000u}}) {
        PutLe(data, tag, 2);
        PutLe(data, type, 2);
        PutLe(data, type == 2 ? 4 : 1);
        PutLe(data, value);
    }
    PutLe(data, 0);
    return Segment(0xE1, data);
}

// An image editor's resources: resolution, JPEG quality, the IPTC record.
Bytes EditorResources()
{
    Bytes data;
    Append(data, std::string("Photoshop 3.0\0", 14));
    // Each name is two zero bytes, and every value has even length (16, 12, 6), so no padding
    // follows the data.
    for (const auto& [id, value] : {std::pair{0x03ED, Bytes{0, 0x48, 0, 0, 0, 1, 0, 2, 0, 0x48, 0, 0, 0, 1, 0, 2}},
                                    std::pair{0x0404, Bytes{0x1C, 2, 120, 0, 7, 'H', 'a', 'r', 'b', 'o', 'u', 'r'}},
                                    std::pair{0x0406, Bytes{0, 10, 0, 0, 0, 3}}}) {
        Append(data, "8BIM");
        PutBe(data, id, 2);
        PutBe(data, 0, 2);
        PutBe(data, value.size(), 4);
        data.insert(data.end(), value.begin(), value.end());
    }
    return Segment(0xED, data);
}

TEST(JpegTrailer, ANewEncodeCarriesEverySegmentBesideABlockWrittenAgain)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    std::vector<Bytes> segments = LargeProfile();
    segments.insert(segments.begin(), UnfollowableExif());
    segments.push_back(EditorResources());
    segments.push_back(XmpRatedTwice());
    const Carried before = CarriedOf(SourcePhoto(photo, segments, true));

    const std::string saved = dir / "saved.jpg";
    Photo(saved, 40, 24);
    GpImage* from = Load(photo);
    GpImage* to = Load(saved);
    ASSERT_TRUE(from && to);
    ASSERT_EQ(qlgdiplus::CopyMetadata(from, to), Ok);
    ASSERT_EQ(Save(to, saved, "image/jpeg"), Ok);
    GdipDisposeImage(from);
    GdipDisposeImage(to);

    // Every segment but the block as it stood; the block Exiv2's, holding the photo's item.
    Carried after = CarriedOf(FileBytes(saved));
    ASSERT_FALSE(after.segments.empty());
    const Bytes block = after.segments.front();
    // The rewritten EXIF block comes first, where the original stood after the APP0 segment.
    EXPECT_EQ(std::string(block.begin() + 4, block.begin() + 10), std::string("Exif\0\0", 6));
    const std::string make = "Box";
    // The make's bytes, sought as "Box", must survive the rewrite.
    EXPECT_NE(std::search(block.begin(), block.end(), make.begin(), make.end()), block.end());
    after.segments.erase(after.segments.begin());
    // Without the first block, the segments before and after must match byte for byte.
    const std::vector<Bytes> rest(before.segments.begin() + 1, before.segments.end());
    EXPECT_TRUE(after.segments == rest) << after.segments.size() << " segments";
    EXPECT_EQ(after.trailer.size(), before.trailer.size());
}

TEST(JpegTrailer, AnItemWrittenInPlaceMovesTheTrailerWithItsOffsets)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    const Carried before = CarriedOf(SourcePhoto(photo, {}, true));
    GpImage* image = Load(photo);
    ASSERT_TRUE(image);
    const std::string artist = "Someone with a long name";
    // The ASCII length counts the terminating zero; const_cast is needed because the item's value
    // is non-const.
    PropertyItem item{315, ULONG(artist.size() + 1), PropertyTagTypeASCII, const_cast<char*>(artist.c_str())};
    ASSERT_EQ(GdipSetPropertyItem(image, &item), Ok);
    ASSERT_EQ(Save(image, photo, "image/jpeg"), Ok);
    GdipDisposeImage(image);

    const Carried after = CarriedOf(FileBytes(photo));
    ASSERT_EQ(after.trailer.size(), before.trailer.size());
    // The longer EXIF block pushes the trailer later, and ExpectAfcpTrue shows the AFCP states its
    // new offsets.
    EXPECT_GT(after.trailerAt, before.trailerAt);
    ExpectAfcpTrue(after);
}

TEST(JpegTrailer, XmpTheToolkitCannotParseGoesIntoANewPngAsItStands)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    SourcePhoto(photo, {XmpRatedTwice()}, false);
    const std::string saved = dir / "saved.png";
    Photo(saved, 24, 16);
    GpImage* from = Load(photo);
    GpImage* to = Load(saved);
    ASSERT_TRUE(from && to);
    ASSERT_EQ(qlgdiplus::CopyMetadata(from, to), Ok);
    EXPECT_EQ(Save(to, saved, "image/png"), Ok);
    GdipDisposeImage(from);
    GdipDisposeImage(to);
    const Bytes png = FileBytes(saved);
    // The packet's doubled rating must appear in the PNG byte for byte.
    const std::string packet = "xmp:Rating=\"3\"><xmp:Rating>4</xmp:Rating>";
    EXPECT_NE(std::search(png.begin(), png.end(), packet.begin(), packet.end()), png.end());
}

} // namespace
