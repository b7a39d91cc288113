#include "album/tools/tests/OtherSourcePhotos.h"

#include "editor/shell/tests/ExifTestSupport.h"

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

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An agency's caption and keyword.
Bytes CaptionRecords()
{
    Bytes b = Iptc(2, 0, {0, 4});
    for (const Bytes& r : {Iptc(2, 120, Text("Harbour at dawn, from the agency")), Iptc(2, 25, Text("harbour"))})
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

// A photo with segments after its own APPn ones and bytes after its end.
std::string MadePhoto(const std::string& path, const std::vector<Bytes>& segments, const Bytes& trailer)
{
    exiftest::JpegWithExif(path, {exiftest::Text(271, "Maker"), exiftest::Text(272, "Model 7"),
                                  exiftest::Text(315, "Photographer"),
                                  exiftest::Text(306, "2024:05:01 10:00:00")});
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

} // namespace

// Photos of other makers, agencies and programs, made in folder: a printer
// profile of 1.6 MB in 25 segments, XMP with a property stated twice, and
// the trailers that hold metadata after a JPEG's end.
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
    return photos;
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
