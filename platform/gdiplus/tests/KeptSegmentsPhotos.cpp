/*
 * Builds JPEG test photos that carry a wide set of metadata segments, and reads back what a JPEG
 * or exiftool reports of them, so a photo's metadata can be compared before and after it is
 * written. Marks walks the segment headers from the start marker to the scan header. Photo uses
 * that walk to splice an EXIF block, XMP, editor resources, an ICC profile, an APP5 block and a
 * comment in after the picture's own APPn segments, optionally with extra fill bytes or a
 * malformed EXIF block. MetadataSegments uses the same walk to take the APPn and comment segments
 * back out. ExifToolListing runs exiftool on a file and keeps the lines of groups that come from
 * the file's metadata.
 */
#include "platform/gdiplus/tests/KeptSegmentsPhotos.h"

#include <cstdio>
#include <cstring>

namespace keptphotos {

namespace {

// Appends the low `bytes` bytes of v, most significant first.
void Be(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Text(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

Bytes Segment(std::uint8_t marker, const Bytes& data)
{
    Bytes s = {0xFF, marker};
    // The length counts its own two bytes.
    Be(s, static_cast<std::uint32_t>(data.size() + 2), 2);
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// "Exif\0\0" and twelve bytes that are no TIFF header: exiftool calls the
// segment malformed, Exiv2 refuses it.
Bytes MalformedExif()
{
    Bytes data;
    Text(data, std::string("Exif\0\0", 6));
    Text(data, "JUNKJUNKJUNK");
    return Segment(0xE1, data);
}

// A block a camera writes: its make, and an orientation that asks for a
// right turn (which the album's turn makes true).
Bytes CameraExif()
{
    Bytes data;
    // A big-endian TIFF header whose first IFD starts at offset 8.
    Text(data, std::string("Exif\0\0MM\0\x2a\0\0\0\x08", 14));
    Be(data, 2, 2);
    Be(data, 271, 2); // make, by offset
    Be(data, 2, 2);
    Be(data, 4, 4);
    // 38 = 8 header + 2 count + 2 × 12 entries + 4 next-IFD offset, so the make's text sits right
    // after the IFD.
    Be(data, 8 + 2 + 2 * 12 + 4, 4);
    Be(data, 274, 2); // orientation
    Be(data, 3, 2);
    Be(data, 1, 4);
    // A SHORT sits in the first two bytes of the 4-byte field, so the value 6 is shifted 16 bits
    // left.
    Be(data, 6u << 16, 4);
    Be(data, 0, 4);
    Text(data, std::string("Cam\0", 4));
    return Segment(0xE1, data);
}

Bytes Xmp()
{
    std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"";
    const char* const properties[15] = {
        "xmp:Label=\"Red\"",           "xmp:Rating=\"4\"",
        "xmp:CreatorTool=\"Camera\"",  "xmp:Nickname=\"Lake\"",
        "xmp:CreateDate=\"2021-05-01T10:00:00\"", "xmp:ModifyDate=\"2021-05-02T10:00:00\"",
        "xmp:MetadataDate=\"2021-05-03T10:00:00\"", "photoshop:City=\"Lyon\"",
        "photoshop:State=\"Rhone\"",   "photoshop:Country=\"France\"",
        "photoshop:Credit=\"Ann\"",    "photoshop:Source=\"Film\"",
        "photoshop:Headline=\"Dawn\"", "photoshop:Instructions=\"None\"",
        "photoshop:TransmissionReference=\"T1\""};
    for (const char* p : properties)
        packet += std::string(" ") + p;
    packet += "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    Bytes data;
    // The length 29 also copies the literal's terminating zero, which ends the identifier.
    Text(data, std::string("http://ns.adobe.com/xap/1.0/", 29));
    Text(data, packet);
    return Segment(0xE1, data);
}

void Resource(Bytes& b, std::uint16_t id, const Bytes& data)
{
    Text(b, "8BIM");
    Be(b, id, 2);
    Be(b, 0, 2); // an empty name, padded
    Be(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    // Data is padded to even length, so 41 bytes get one zero.
    if (data.size() % 2)
        b.push_back(0);
}

// Twenty resources, some 3 KB: IPTC and its digest, resolution, print
// settings and others a photo editor writes.
Bytes Photoshop()
{
    Bytes iptc = {0x1C, 0x01, 0x5A, 0x00, 0x03, 0x1B, 0x25, 0x47, 0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04};
    const std::string caption = "A lake at dawn";
    Bytes record = {0x1C, 0x02, 0x78};
    // The caption record states its text's length (14) in two bytes after its tag.
    Be(record, static_cast<std::uint32_t>(caption.size()), 2);
    Text(record, caption);
    iptc.insert(iptc.end(), record.begin(), record.end());
    Bytes resolution;
    for (int i = 0; i < 2; ++i) {
        // 300 in 16.16 fixed point and two 2-byte unit fields, once per axis.
        Be(resolution, 300u << 16, 4);
        Be(resolution, 1, 2);
        Be(resolution, 2, 2);
    }
    Bytes printSettings(1800);
    for (std::size_t i = 0; i < printSettings.size(); ++i)
        printSettings[i] = static_cast<std::uint8_t>(i * 7);
    Bytes data;
    // The length 14 includes the zero ending the signature text.
    Text(data, std::string("Photoshop 3.0", 14));
    Resource(data, 0x0404, iptc);
    Resource(data, 0x0425, Bytes(16, 0x5A)); // IPTC digest
    Resource(data, 0x03ED, resolution);
    Resource(data, 0x043A, printSettings); // print information
    const std::uint16_t others[] = {0x03F3, 0x03F5, 0x03F8, 0x0406, 0x0408, 0x040A, 0x040B, 0x040D,
                                    0x0414, 0x0419, 0x041E, 0x0421, 0x0426, 0x0428, 0x043B, 0x2710};
    for (std::uint16_t id : others)
        Resource(data, id, Bytes(40 + id % 13, static_cast<std::uint8_t>(id)));
    return Segment(0xED, data);
}

// A profile of no tags: its header only, stating its size.
Bytes Icc()
{
    Bytes profile;
    // 132 = a 128-byte header plus a 4-byte tag count.
    Be(profile, 132, 4);
    Text(profile, "none");
    Be(profile, 0x02100000, 4);
    Text(profile, "mntrRGB XYZ ");
    // Padding to 36 puts "acsp" at offset 36, where an ICC header holds its signature.
    profile.resize(36, 0);
    Text(profile, "acsp");
    profile.resize(128, 0);
    Be(profile, 0, 4); // no tags
    Bytes data;
    Text(data, std::string("ICC_PROFILE\0", 12));
    // Chunk 1 of 1.
    data.push_back(1);
    data.push_back(1);
    data.insert(data.end(), profile.begin(), profile.end());
    return Segment(0xE2, data);
}

// The segments before a JPEG's scan: where each starts (with the fill bytes
// before it) and its marker; false when they cannot be followed.
struct Mark {
    // at is where the fill bytes begin, marker is the index of the marker code and end is one past
    // the segment.
    std::size_t at, marker, end;
};

bool Marks(const Bytes& f, std::vector<Mark>& marks)
{
    if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8)
        return false;
    for (std::size_t at = 2;;) {
        std::size_t m = at;
        // Skips the whole run of FF bytes; the last one is the marker's prefix.
        while (m < f.size() && f[m] == 0xFF)
            ++m;
        // Fails with no FF at at, or with no room for the marker and its 2-byte length; marks
        // keeps whatever was already pushed.
        if (m == at || m + 3 > f.size())
            return false;
        // The length counts itself and starts after the marker byte: FF FF E1 00 10 at 100 gives m
        // = 102 and end = 102 + 1 + 16 = 119.
        const std::size_t end = m + 1 + (std::size_t(f[m + 1]) << 8 | f[m + 2]);
        if (end > f.size())
            return false;
        marks.push_back({at, m, end});
        // Stops at the scan header, whose end covers only the header; the scan data after it is
        // not walked.
        if (f[m] == 0xDA)
            return true;
        at = end;
    }
}

std::string Output(const std::string& command)
{
    std::string text;
    // Returns empty text if the pipe cannot be opened, and otherwise reads 4 KB blocks until fread
    // returns 0.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    // Only lines ending in '\n' are kept, so trailing text without one is dropped.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

} // namespace

Bytes Photo(const Bytes& picture, Oddity oddity)
{
    std::vector<Mark> marks;
    if (!Marks(picture, marks))
        return {};
    const bool fill = oddity == Oddity::FillBytes;
    Bytes out = {0xFF, 0xD8};
    std::size_t k = 0;
    // The picture's leading APPn segments go first, with their own fill bytes; k is then the first
    // other segment.
    for (; k < marks.size() && picture[marks[k].marker] >= 0xE0 && picture[marks[k].marker] <= 0xEF; ++k)
        out.insert(out.end(), picture.begin() + long(marks[k].at), picture.begin() + long(marks[k].end));
    std::vector<Bytes> added;
    added.push_back(oddity == Oddity::MalformedExif ? MalformedExif() : CameraExif());
    Bytes comment;
    Text(comment, "Taken at dawn");
    Bytes maker;
    Text(maker, std::string("QuilloTest\0", 11));
    maker.resize(300, 0x33);
    added.insert(added.end(), {Xmp(), Photoshop(), Icc(), Segment(0xE5, maker), Segment(0xFE, comment)});
    for (const Bytes& s : added) {
        // With FillBytes, two extra FF bytes go before each added segment, making FF FF FF xx, and
        // three go before the first of the picture's remaining segments.
        if (fill)
            out.insert(out.end(), {0xFF, 0xFF});
        out.insert(out.end(), s.begin(), s.end());
    }
    for (bool first = true; k < marks.size(); ++k, first = false) {
        if (fill && first)
            out.insert(out.end(), {0xFF, 0xFF, 0xFF});
        // The scan header's slice runs to the picture's end, taking the scan data and end marker
        // with it.
        const std::size_t end = picture[marks[k].marker] == 0xDA ? picture.size() : marks[k].end;
        out.insert(out.end(), picture.begin() + long(marks[k].at), picture.begin() + long(end));
    }
    return out;
}

bool IsExif(const Bytes& segment)
{
    // Needs 10 bytes: marker, length, then "Exif\0\0".
    return segment.size() >= 10 && segment[1] == 0xE1 && std::memcmp(&segment[4], "Exif\0\0", 6) == 0;
}

std::vector<Bytes> MetadataSegments(const Bytes& jpeg, bool withExif)
{
    std::vector<Mark> marks;
    if (!Marks(jpeg, marks))
        return {};
    std::vector<Bytes> segments;
    for (const Mark& m : marks) {
        const std::uint8_t marker = jpeg[m.marker];
        // Starting at the FF just before the marker drops any fill bytes, so each segment reads FF
        // xx.
        Bytes segment(jpeg.begin() + long(m.marker - 1), jpeg.begin() + long(m.end));
        // Keeps APPn segments, the JFIF one included, and comments; EXIF blocks are kept only when
        // withExif is set.
        if (((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) && (withExif || !IsExif(segment)))
            segments.push_back(std::move(segment));
    }
    return segments;
}

std::vector<std::string> ExifToolListing(const std::string& path, bool withExif)
{
    std::vector<std::string> kept;
    // -a keeps duplicate tags, -G1 starts each line with its group in brackets, and -n prints
    // numbers; 2>&1 makes warnings lines too.
    for (const std::string& line : Lines(Output("exiftool -a -G1 -n '" + path + "' 2>&1"))) {
        // rfind(prefix, 0) == 0 tests for a prefix. The dropped groups describe the file or are
        // computed by exiftool, and IFD0 and ExifIFD go too when EXIF is left out.
        const bool own = line.rfind("[System]", 0) == 0 || line.rfind("[File]", 0) == 0 ||
                         line.rfind("[Composite]", 0) == 0 || line.rfind("[ExifTool]", 0) == 0 ||
                         (!withExif && (line.rfind("[IFD0]", 0) == 0 || line.rfind("[ExifIFD]", 0) == 0));
        if (!own)
            kept.push_back(line);
    }
    return kept;
}

} // namespace keptphotos
