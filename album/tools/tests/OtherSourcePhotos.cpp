#include "album/tools/tests/OtherSourcePhotos.h"

#include "editor/shell/tests/ExifTestSupport.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace othersource {

namespace {

void PutBe(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(BYTE(v >> (8 * i)));
}

void PutLe(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

Bytes Segment(BYTE marker, const Bytes& data)
{
    Bytes s = {0xFF, marker};
    PutBe(s, std::uint32_t(data.size() + 2), 2);
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// One IPTC record.
Bytes Iptc(BYTE record, BYTE tag, const Bytes& data)
{
    Bytes r = {0x1C, record, tag};
    PutBe(r, std::uint32_t(data.size()), 2);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An agency's caption and keyword.
Bytes CaptionRecords()
{
    Bytes b = Iptc(2, 0, {0, 4});
    for (const Bytes& r : {Iptc(2, 120, TextBytes("Harbour at dawn, from the agency")), Iptc(2, 25, TextBytes("harbour"))})
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

// A printer's profile of size bytes: a header, a copyright, the rest its tables.
Bytes LargeProfile(std::size_t size)
{
    Bytes icc;
    PutBe(icc, std::uint32_t(size), 4);
    icc.resize(8);
    PutBe(icc, 0x02100000, 4);
    Append(icc, "prtrRGB Lab ");
    icc.resize(36);
    Append(icc, "acsp");
    icc.resize(128);
    const std::string copyright("text\0\0\0\0Quillo test printer\0", 28);
    PutBe(icc, 1, 4);
    Append(icc, "cprt");
    PutBe(icc, 144, 4);
    PutBe(icc, std::uint32_t(copyright.size()), 4);
    Append(icc, copyright);
    icc.resize(size, 0x5A);
    return icc;
}

// The photo at path given segments after its own APPn ones and bytes after its end.
std::string AddToPhoto(const std::string& path, const std::vector<Bytes>& segments, const Bytes& trailer)
{
    Bytes file = exiftest::FileBytes(path);
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && ((file[at + 1] & 0xF0) == 0xE0 || file[at + 1] == 0xFE))
        at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
    for (const Bytes& s : segments) {
        file.insert(file.begin() + long(at), s.begin(), s.end());
        at += s.size();
    }
    file.insert(file.end(), trailer.begin(), trailer.end());
    exiftest::WriteBytes(path, file);
    return path;
}

// A plain photo whose edges are no whole number of blocks: a turn encodes
// its pixels again.
std::string OddSizedPhoto(const std::string& path)
{
    CQLImage image;
    image.Create(27, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 27; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 9), BYTE(y * 13), BYTE((x + y) * 5), 255});
    CQLImageCodec().SaveFile(path.c_str(), &image);
    return path;
}

// A photo with a few IFD0 items, segments after its own APPn ones and bytes after its end.
std::string MadePhoto(const std::string& path, const std::vector<Bytes>& segments, const Bytes& trailer)
{
    exiftest::JpegWithExif(path, {exiftest::Text(271, "Maker"), exiftest::Text(272, "Model 7"),
                                  exiftest::Text(315, "Photographer"),
                                  exiftest::Text(306, "2024:05:01 10:00:00")});
    return AddToPhoto(path, segments, trailer);
}

// An AFCP trailer holding IPTC, for a file of size bytes before it.
Bytes Afcp(std::size_t at)
{
    const Bytes iptc = CaptionRecords();
    Bytes t;
    Append(t, "AXS!");
    PutBe(t, 1, 2);
    PutBe(t, 1, 2);
    PutBe(t, 0, 4);
    Append(t, "IPTC");
    PutBe(t, std::uint32_t(iptc.size()), 4);
    PutBe(t, std::uint32_t(at + 24), 4);
    t.insert(t.end(), iptc.begin(), iptc.end());
    Append(t, "AXS!");
    PutBe(t, std::uint32_t(at), 4);
    PutBe(t, 0, 4);
    return t;
}

// Crop, rotation and colour class as a photo browser keeps them.
Bytes PhotoMechanic()
{
    Bytes t;
    for (const auto& [tag, value] : {std::pair{209, 1000}, std::pair{216, 1}, std::pair{222, 3}}) {
        Bytes v;
        PutBe(v, std::uint32_t(value), 4);
        const Bytes r = Iptc(2, BYTE(tag), v);
        t.insert(t.end(), r.begin(), r.end());
    }
    PutBe(t, std::uint32_t(t.size()), 4);
    Append(t, "cbipcbbl");
    return t;
}

Bytes FotoStation()
{
    Bytes t = CaptionRecords();
    PutBe(t, 1, 2);
    PutBe(t, std::uint32_t(t.size() + 8), 4);
    PutBe(t, 0xA1B2C3D4u, 4);
    return t;
}

// A phone's voice memo: its block, then the directory saying where it starts.
Bytes SamsungAudio()
{
    Bytes t = {0, 0, 0, 1};
    PutLe(t, 13);
    Append(t, "SoundShot_000");
    Append(t, "RIFF");
    t.resize(t.size() + 60, 0x11);
    const std::uint32_t block = std::uint32_t(t.size());
    Bytes dir;
    Append(dir, "SEFH");
    PutLe(dir, 101);
    PutLe(dir, 1);
    dir.insert(dir.end(), {0, 0, 0, 1});
    PutLe(dir, block);
    PutLe(dir, block);
    t.insert(t.end(), dir.begin(), dir.end());
    PutLe(t, std::uint32_t(dir.size()));
    Append(t, "SEFT");
    return t;
}

// --- EXIF blocks laid out in full ------------------------------------------

void PutLe16(Bytes& b, std::uint32_t v)
{
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}

void SetLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}

// One directory entry, little-endian. With stated, the entry's offset is
// that number and its value is nowhere in the block; with apart, its value
// lies apart from its directory's.
struct Field {
    WORD tag, type;
    DWORD count;
    Bytes value;
    std::uint32_t stated = 0;
    bool apart = false;
};

Field Apart(Field f)
{
    f.apart = true;
    return f;
}

Field Ascii(WORD tag, const std::string& text)
{
    Bytes v(text.begin(), text.end());
    v.push_back(0);
    return {tag, 2, DWORD(v.size()), v};
}

Field Shorts(WORD tag, std::initializer_list<std::uint32_t> values)
{
    Bytes v;
    for (std::uint32_t x : values)
        PutLe16(v, x);
    return {tag, 3, DWORD(values.size()), v};
}

Field Longs(WORD tag, std::initializer_list<std::uint32_t> values)
{
    Bytes v;
    for (std::uint32_t x : values)
        PutLe(v, x);
    return {tag, 4, DWORD(values.size()), v};
}

Field Ratio(WORD tag, std::uint32_t num, std::uint32_t den, WORD type = 5)
{
    Bytes v;
    PutLe(v, num);
    PutLe(v, den);
    return {tag, type, 1, v};
}

Field Opaque(WORD tag, const Bytes& bytes)
{
    return {tag, 7, DWORD(bytes.size()), bytes};
}

// A directory at the end of t; offsets count from t's start. The values
// that do not fit their entries follow it, those apart go into elsewhere with
// their offsets counted from elsewhere's start (to be placed later: Rebase). Gives
// where each entry's last four bytes are, for the pointers set later; link
// says where the link to the next directory is.
std::vector<std::size_t> PutDirectory(Bytes& t, const std::vector<Field>& fields, std::size_t& link,
                                      Bytes* elsewhere = nullptr)
{
    const std::size_t table = t.size();
    PutLe16(t, std::uint32_t(fields.size()));
    std::vector<std::size_t> at;
    t.resize(table + 2 + 12 * fields.size() + 4, 0);
    link = t.size() - 4;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const std::size_t e = table + 2 + 12 * i;
        t[e] = BYTE(f.tag), t[e + 1] = BYTE(f.tag >> 8), t[e + 2] = BYTE(f.type), t[e + 3] = BYTE(f.type >> 8);
        SetLe32(t, e + 4, f.count);
        at.push_back(e + 8);
        if (f.stated) {
            SetLe32(t, e + 8, f.stated);
        } else if (f.value.size() <= 4) {
            std::copy(f.value.begin(), f.value.end(), t.begin() + long(e + 8));
        } else {
            Bytes& values = f.apart && elsewhere ? *elsewhere : t;
            if (values.size() % 2)
                values.push_back(0);
            SetLe32(t, e + 8, std::uint32_t(values.size()));
            values.insert(values.end(), f.value.begin(), f.value.end());
        }
    }
    return at;
}

// The offsets of a directory's values put elsewhere, once elsewhere is at base.
void Rebase(Bytes& t, const std::vector<Field>& fields, const std::vector<std::size_t>& at, std::uint32_t base)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].apart && !fields[i].stated && fields[i].value.size() > 4)
            SetLe32(t, at[i], std::uint32_t(t[at[i]] | t[at[i] + 1] << 8 | t[at[i] + 2] << 16 |
                                            std::uint32_t(t[at[i] + 3]) << 24) + base);
}

Bytes ExifSegment(const Bytes& tiff)
{
    Bytes data;
    Append(data, std::string("Exif\0\0", 6));
    data.insert(data.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, data);
}

// An image editor's resource block (APP13): each resource with its id.
Bytes ResourceSegment(const std::vector<std::pair<unsigned, Bytes>>& resources)
{
    Bytes data;
    Append(data, std::string("Photoshop 3.0\0", 14));
    for (const auto& [id, value] : resources) {
        Append(data, "8BIM");
        PutBe(data, id, 2);
        PutBe(data, 0, 2); // no name
        PutBe(data, std::uint32_t(value.size()), 4);
        data.insert(data.end(), value.begin(), value.end());
        if (value.size() % 2)
            data.push_back(0);
    }
    return Segment(0xED, data);
}

// A compact camera's block of the early 2000s: its maker note a directory
// after an eight-byte signature, whose offsets count from the block's start,
// three of its entries pointing past the block (written so by an earlier
// program); a thumbnail after it all.
Bytes StrayEntryMakerNoteBlock()
{
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::size_t link = 0;
    const auto ifd0 = PutDirectory(
        t,
        {Ascii(271, "Compact Camera Co."), Ascii(272, "Compact 410D"), Shorts(274, {1}), Ratio(282, 72, 1),
         Ratio(283, 72, 1), Shorts(296, {2}), Ascii(305, "Version 1.0"), Ascii(306, "2004:07:14 09:12:33"),
         Shorts(531, {2}), Longs(34665, {0})},
        link);
    const std::size_t ifd0Link = link;
    SetLe32(t, ifd0.back(), std::uint32_t(t.size()));
    Bytes components = {1, 2, 3, 0};
    const auto exif = PutDirectory(
        t,
        {Ratio(33434, 10, 400), Ratio(33437, 56, 10), Shorts(34850, {2}), Shorts(34855, {64}),
         Opaque(36864, TextBytes("0221")), Ascii(36867, "2004:07:14 09:12:33"), Ascii(36868, "2004:07:14 09:12:33"),
         Opaque(37121, components), Ratio(37380, 0, 10, 10), Ratio(37381, 31, 10), Shorts(37383, {5}),
         Shorts(37384, {0}), Shorts(37385, {16}), Ratio(37386, 58, 10), Opaque(37500, {}),
         Opaque(40960, TextBytes("0100")), Shorts(40961, {1}), Longs(40962, {2272}), Longs(40963, {1704}),
         Longs(40965, {0}), Shorts(41986, {0}), Shorts(41990, {0})},
        link);
    // The maker note, its offsets from the block's start; its count covers
    // its directory and first values, the others lie after the thumbnail's
    // directory.
    const std::size_t note = t.size();
    Append(t, std::string("OLYMP\0\x01\x00", 8));
    Bytes id(32, 0);
    std::copy_n("COMPACT-CAMERA-ID", 17, id.begin());
    Bytes dump(512);
    for (std::size_t i = 0; i < dump.size(); ++i)
        dump[i] = BYTE(i * 7);
    const std::uint32_t past = 0x9000; // well past the block's end
    const std::vector<Field> noteFields = {
        Longs(0x0200, {0, 0, 0}), Shorts(0x0201, {2}), Shorts(0x0202, {0}), Shorts(0x0203, {0}),
        Ratio(0x0204, 100, 100), Shorts(0x0206, {0}), Ascii(0x0207, "SX756"), Opaque(0x0209, id),
        Field{0x020B, 4, 4, {}, past}, Field{0x020C, 3, 8, {}, past + 64}, Apart(Opaque(0x0F00, dump)),
        Apart(Ratio(0x1001, 10, 400, 10)), Apart(Ratio(0x1002, 56, 10, 10)), Apart(Ratio(0x1003, 2, 10, 10)),
        Apart(Ratio(0x1004, 0, 10, 10)), Apart(Ratio(0x1005, 31, 10, 10)), Apart(Longs(0x1006, {1, 2})),
        Shorts(0x100F, {0}), Apart(Longs(0x1010, {20, 30})),
        Apart(Shorts(0x1011, {256, 0, 0, 0, 256, 0, 0, 0, 256})), Field{0x1012, 3, 4, {}, past + 128},
        Apart(Longs(0x1013, {0, 0})), Apart(Ratio(0x1015, 1, 1))};
    Bytes noteValues;
    const auto noteAt = PutDirectory(t, noteFields, link, &noteValues);
    SetLe32(t, exif[14] - 4, std::uint32_t(t.size() - note));
    SetLe32(t, exif[14], std::uint32_t(note));
    SetLe32(t, exif[19], std::uint32_t(t.size()));
    PutDirectory(t, {Ascii(1, "R98"), Opaque(2, TextBytes("0100"))}, link);
    // The thumbnail's directory, the maker note's values, the thumbnail.
    SetLe32(t, ifd0Link, std::uint32_t(t.size()));
    Bytes thumb = {0xFF, 0xD8, 0xFF, 0xDB};
    thumb.resize(3000, 0x42);
    thumb.push_back(0xFF);
    thumb.push_back(0xD9);
    const auto ifd1 = PutDirectory(t,
                                   {Shorts(259, {6}), Ratio(282, 72, 1), Ratio(283, 72, 1), Shorts(296, {2}),
                                    Longs(513, {0}), Longs(514, {std::uint32_t(thumb.size())})},
                                   link);
    Rebase(t, noteFields, noteAt, std::uint32_t(t.size()));
    t.insert(t.end(), noteValues.begin(), noteValues.end());
    SetLe32(t, ifd1[4], std::uint32_t(t.size()));
    t.insert(t.end(), thumb.begin(), thumb.end());
    return t;
}

// A photo an image editor saved: its block's GPS and interoperability
// pointers lead far past the block, its maker note has a TIFF header of its own
// (its offsets count from there); a thumbnail last.
Bytes DamagedPointerBlock()
{
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::size_t link = 0;
    const auto ifd0 = PutDirectory(
        t,
        {Ascii(271, "Camera Maker"), Ascii(272, "Reflex 70"), Shorts(274, {1}), Ratio(282, 300, 1),
         Ratio(283, 300, 1), Shorts(296, {2}), Ascii(305, "Image Editor 7.0"), Ascii(306, "2005:03:02 16:40:12"),
         Longs(34665, {0}), Longs(34853, {0})},
        link);
    const std::size_t ifd0Link = link;
    SetLe32(t, ifd0[8], std::uint32_t(t.size()));
    const auto exif = PutDirectory(
        t,
        {Ratio(33434, 10, 1250), Ratio(33437, 80, 10), Opaque(36864, TextBytes("0221")),
         Ascii(36867, "2005:03:01 11:02:03"), Opaque(37500, {}), Shorts(40961, {1}), Longs(40962, {3008}),
         Longs(40963, {2000}), Longs(40965, {0})},
        link);
    // The maker note: a signature, then its own TIFF header and directory.
    Bytes inner = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::size_t innerLink = 0;
    Bytes version = {'0', '2', '1', '0'};
    PutDirectory(inner,
                 {Opaque(0x0001, version), Shorts(0x0002, {0, 200}), Ascii(0x0004, "FINE  "),
                  Ascii(0x0005, "AUTO        "), Ascii(0x0006, "AUTO  "), Ascii(0x0007, "AF-S  "),
                  Ascii(0x0008, "NORMAL      "), Ascii(0x0009, "           "), Shorts(0x000B, {0}),
                  Ascii(0x0080, "AUTO        "), Ascii(0x0081, "NORMAL      "),
                  Ratio(0x0085, 0, 1)},
                 innerLink);
    Bytes note;
    Append(note, std::string("Nikon\0\x02\x10\0\0", 10));
    note.insert(note.end(), inner.begin(), inner.end());
    if (t.size() % 2)
        t.push_back(0);
    SetLe32(t, exif[4] - 4, std::uint32_t(note.size()));
    SetLe32(t, exif[4], std::uint32_t(t.size()));
    t.insert(t.end(), note.begin(), note.end());
    // The thumbnail's directory and picture last; the pointers the editor
    // left lead past the block.
    SetLe32(t, ifd0Link, std::uint32_t(t.size()));
    Bytes thumb = {0xFF, 0xD8, 0xFF, 0xDB};
    thumb.resize(1200, 0x24);
    thumb.push_back(0xFF);
    thumb.push_back(0xD9);
    const auto ifd1 = PutDirectory(t,
                                   {Shorts(259, {6}), Ratio(282, 72, 1), Ratio(283, 72, 1), Shorts(296, {2}),
                                    Longs(513, {0}), Longs(514, {std::uint32_t(thumb.size())})},
                                   link);
    SetLe32(t, ifd1[4], std::uint32_t(t.size()));
    t.insert(t.end(), thumb.begin(), thumb.end());
    SetLe32(t, ifd0[9], 0x00A10000);
    SetLe32(t, exif[8], 0x00B20000);
    return t;
}

// The image editor's resources beside the IPTC record: resolution, slices,
// URLs, its thumbnail, version, JPEG quality and others of its own.
std::vector<std::pair<unsigned, Bytes>> EditorResources()
{
    Bytes resolution;
    for (std::uint32_t v : {300u << 16, 1u, 2u, 300u << 16, 1u, 2u})
        PutBe(resolution, v, v > 2 ? 4 : 2);
    Bytes quality;
    for (std::uint32_t v : {10u, 0u, 3u})
        PutBe(quality, v, 2);
    Bytes version;
    PutBe(version, 1, 4);
    version.push_back(1);
    const auto unicode = [](Bytes& b, const std::string& text) {
        PutBe(b, std::uint32_t(text.size()), 4);
        for (char c : text)
            PutBe(b, BYTE(c), 2);
    };
    unicode(version, "Image Editor");
    unicode(version, "Image Editor 7.0");
    PutBe(version, 1, 4);
    Bytes urls;
    PutBe(urls, 0, 4); // no address
    Bytes slices;
    PutBe(slices, 6, 4);
    for (std::uint32_t v : {0u, 0u, 2000u, 3008u})
        PutBe(slices, v, 4);
    unicode(slices, "harbour");
    PutBe(slices, 0, 4);
    Bytes thumbnail;
    for (std::uint32_t v : {1u, 16u, 16u, 48u, 768u, 600u, 24u, 1u})
        PutBe(thumbnail, v, v == 24 || v == 1 ? 2 : 4);
    thumbnail.resize(28 + 600, 0x33);
    Bytes flags = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    Bytes aspect;
    PutBe(aspect, 2, 4);
    for (int i = 0; i < 8; ++i)
        aspect.push_back(i == 0 ? 0x3F : i == 1 ? 0xF0 : 0);
    Bytes base;
    PutBe(base, 3, 4);
    Bytes copyright = {0};
    Bytes grid;
    for (std::uint32_t v : {1u, 576u, 576u, 0u})
        PutBe(grid, v, 4);
    return {{0x03ED, resolution}, {0x0404, CaptionRecords()}, {0x0406, quality},   {0x0421, version},
            {0x041E, urls},       {0x041A, slices},           {0x040C, thumbnail}, {0x03F3, flags},
            {0x0428, aspect},     {0x0414, base},             {0x040A, copyright}, {0x0408, grid}};
}

} // namespace

// Photos of other makers, agencies and programs, made in folder: a printer
// profile of 1.6 MB in 25 segments, XMP with a property stated twice, the
// trailers that hold metadata after a JPEG's end, a maker note with entries
// pointing past its block, and an image editor's resources beside a block
// whose GPS and interoperability pointers lead nowhere.
std::vector<Bytes> ProfileSegments()
{
    const Bytes profile = LargeProfile(1600000);
    std::vector<Bytes> segments;
    constexpr std::size_t kChunk = 65535 - 2 - 14;
    const std::size_t count = (profile.size() + kChunk - 1) / kChunk;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes data;
        Append(data, std::string("ICC_PROFILE\0", 12));
        data.push_back(BYTE(i + 1));
        data.push_back(BYTE(count));
        data.insert(data.end(), profile.begin() + long(i * kChunk),
                    profile.begin() + long(std::min(profile.size(), (i + 1) * kChunk)));
        segments.push_back(Segment(0xE2, data));
    }
    return segments;
}

std::vector<std::string> MadePhotos(const std::string& folder)
{
    std::vector<std::string> photos;
    photos.push_back(MadePhoto(folder + "/printer-profile.jpg", ProfileSegments(), {}));

    Bytes xmp;
    Append(xmp, std::string("http://ns.adobe.com/xap/1.0/\0", 29));
    Append(xmp, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"><xmp:Rating>4</xmp:Rating>"
                "<xmp:Label>Select</xmp:Label></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
    photos.push_back(MadePhoto(folder + "/rating-twice.jpg", {Segment(0xE1, xmp)}, {}));

    const std::string afcp = MadePhoto(folder + "/agency-afcp.jpg", {}, {});
    exiftest::WriteBytes(afcp, [&] {
        Bytes file = exiftest::FileBytes(afcp);
        const Bytes t = Afcp(file.size());
        file.insert(file.end(), t.begin(), t.end());
        return file;
    }());
    photos.push_back(afcp);
    photos.push_back(MadePhoto(folder + "/fotostation.jpg", {}, FotoStation()));
    photos.push_back(PaddedTrailerPhoto(folder + "/fotostation-padded.jpg"));
    // One trailer after another: AFCP last, its offsets counted from the file's start.
    const std::string chain = MadePhoto(folder + "/photomechanic-afcp.jpg", {}, PhotoMechanic());
    exiftest::WriteBytes(chain, [&] {
        Bytes file = exiftest::FileBytes(chain);
        const Bytes t = Afcp(file.size());
        file.insert(file.end(), t.begin(), t.end());
        return file;
    }());
    photos.push_back(chain);
    photos.push_back(MadePhoto(folder + "/voice-memo.jpg", {}, SamsungAudio()));
    photos.push_back(StrayMakerEntriesPhoto(folder + "/stray-maker-entries.jpg"));
    photos.push_back(EditorResourcesPhoto(folder + "/editor-resources.jpg"));
    return photos;
}

std::string StrayMakerEntriesPhoto(const std::string& path)
{
    return AddToPhoto(exiftest::SavePhoto(path),
                      {ExifSegment(StrayEntryMakerNoteBlock()), ResourceSegment({{0x0404, CaptionRecords()}})}, {});
}

std::string EditorResourcesPhoto(const std::string& path)
{
    return AddToPhoto(OddSizedPhoto(path), {ExifSegment(DamagedPointerBlock()), ResourceSegment(EditorResources())},
                      {});
}

std::string PaddedTrailerPhoto(const std::string& path)
{
    Bytes padded = {0}; // one byte of padding after the picture's end
    const Bytes t = FotoStation();
    padded.insert(padded.end(), t.begin(), t.end());
    return MadePhoto(path, {}, padded);
}

std::string AgencyPhoto(const std::string& path)
{
    MadePhoto(path, ProfileSegments(), PhotoMechanic());
    Bytes file = exiftest::FileBytes(path);
    const Bytes t = Afcp(file.size());
    file.insert(file.end(), t.begin(), t.end());
    exiftest::WriteBytes(path, file);
    return path;
}

} // namespace othersource
