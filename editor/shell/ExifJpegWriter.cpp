/*
 * Builds a small little-endian TIFF block from an ExifFields record and puts it into a JPEG as an
 * APP1 segment right after the start marker. A leading APP0 is kept and a leading APP1 is dropped;
 * everything from the quantisation table marker on is copied as it stands. PutApp1 does the layout
 * checks and the splice on a byte vector, and BuildTiff lays out IFD0 and the Exif IFD. The Apply
 * overloads choose between this path and ExifInfo's own writers: a record read from a file goes
 * through WriteToFile or WriteToMemory, which carry the photo's whole metadata.
 */
#include "editor/shell/ExifJpegWriter.h"

#include "editor/shell/ExifEncoding.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using exifenc::IfdEntry;

// TIFF field types, as each entry stores them in its type field.
constexpr WORD kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10;
// Read cap handed to ReadFile: the largest JPEG this writer takes is 2^30 bytes.
constexpr std::size_t kMaxJpeg = std::size_t{1} << 30;

void AddText(std::vector<IfdEntry>& ifd, WORD tag, const char* text)
{
    // An empty text adds no entry, so an unset field leaves no tag.
    if (text[0] == '\0')
        return;
    std::vector<BYTE> data = exifenc::BytesText(text);
    ifd.push_back({tag, kAscii, DWORD(data.size()), std::move(data)});
}

// Software and artist texts of 1 to 3 characters get three blanks.
void AddPaddedText(std::vector<IfdEntry>& ifd, WORD tag, const char* text)
{
    std::string s = text;
    // "ab" becomes "ab   ", five characters; an empty text stays empty and AddText then drops it.
    if (!s.empty() && s.size() <= 3)
        s += "   ";
    AddText(ifd, tag, s.c_str());
}

void AddRational(std::vector<IfdEntry>& ifd, WORD tag, double x)
{
    const exifenc::URational r = exifenc::Unsigned(x, 1000000, true);
    // A single value, little-endian, to match the "II" header that BuildTiff writes.
    ifd.push_back({tag, kRational, 1, exifenc::BytesRational(r.num, r.den, false)});
}

void AddSRational(std::vector<IfdEntry>& ifd, WORD tag, double x)
{
    const exifenc::SRational r = exifenc::Signed(x, 1000000, true);
    // The signed parts are cast to DWORD so the byte writer stores their two's complement bits; a
    // bias of -0.5 EV keeps its sign.
    ifd.push_back({tag, kSRational, 1, exifenc::BytesRational(DWORD(r.num), DWORD(r.den), false)});
}

void AddShort(std::vector<IfdEntry>& ifd, WORD tag, short value)
{
    // -1 (0xFFFF as a WORD) marks an unknown field and writes no tag; any other value, other
    // negative ones too, is stored as its 16 bits.
    if (WORD(value) != 0xFFFF)
        ifd.push_back({tag, kShort, 1, exifenc::Bytes16(WORD(value), false)});
}

// The TIFF part of the segment: header, IFD0, Exif IFD, little-endian.
std::vector<BYTE> BuildTiff(const ExifFields& f)
{
    std::vector<IfdEntry> ifd0;
    AddText(ifd0, 306, f.dateTime);
    AddPaddedText(ifd0, 305, f.software);
    AddPaddedText(ifd0, 315, f.artist);
    // Camera maker, model and copyright are IFD0 tags, where readers look.
    AddText(ifd0, 33432, f.copyright);
    AddText(ifd0, 271, f.make);
    AddText(ifd0, 272, f.model);
    if (f.xResolution > 0)
        AddRational(ifd0, 282, f.xResolution);
    if (f.yResolution > 0)
        AddRational(ifd0, 283, f.yResolution);
    ifd0.push_back({256, kLong, 1, exifenc::Bytes32(f.width, false)});
    ifd0.push_back({257, kLong, 1, exifenc::Bytes32(f.height, false)});
    // The Exif IFD pointer goes in last with 0 for now, because its offset is set later through
    // ifd0.back(); nothing may be pushed after it.
    ifd0.push_back({34665, kLong, 1, exifenc::Bytes32(0, false)});

    std::vector<IfdEntry> exif;
    if (f.exposureTime > 0)
        AddRational(exif, 33434, f.exposureTime);
    if (f.exposureBias != 0)
        AddSRational(exif, 37380, f.exposureBias);
    if (f.subjectDistance > 0)
        AddRational(exif, 37382, f.subjectDistance);
    if (f.focalLength != 65535)
        AddRational(exif, 37386, f.focalLength);
    if (f.fNumber > 0)
        AddRational(exif, 33437, f.fNumber);
    AddShort(exif, 37383, f.meteringMode);
    AddShort(exif, 37385, f.flash);
    AddShort(exif, 34850, f.exposureProgram);
    // ISO is unsigned: 65535 is a speed, not the "unknown" of the others.
    exif.push_back({34855, kShort, 1, exifenc::Bytes16(WORD(f.isoSpeed), false)});
    AddText(exif, 36867, f.dateTime);

    // The Exif IFD is appended directly after IFD0, so its offset is the 8-byte header plus IFD0's
    // size: an IFD0 of 150 bytes puts it at 158. The pointer must be set before LayoutIfd turns
    // IFD0 into bytes.
    const DWORD exifAt = DWORD(8 + exifenc::IfdSize(ifd0));
    ifd0.back().data = exifenc::Bytes32(exifAt, false);
    // Header: "II" for little-endian, 42, then IFD0 at offset 8.
    std::vector<BYTE> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::vector<BYTE> a = exifenc::LayoutIfd(ifd0, 8, false);
    const std::vector<BYTE> b = exifenc::LayoutIfd(exif, exifAt, false);
    tiff.insert(tiff.end(), a.begin(), a.end());
    tiff.insert(tiff.end(), b.begin(), b.end());
    return tiff;
}

// The record's APP1 in place of the JPEG's own; false, file as it was, when
// the file is not laid out as the writer needs.
bool PutApp1(std::vector<BYTE>& file, const ExifFields& fields)
{
    // Only FF D8 followed directly by an APP0 (E0) or APP1 (E1) marker is accepted.
    if (file.size() < 6 || file[0] != 0xFF || file[1] != 0xD8 || file[2] != 0xFF || (file[3] != 0xE0 && file[3] != 0xE1))
        return false;
    // The big-endian segment length counts its own two bytes, so the next marker sits at 4 +
    // length; a length of 16 puts it at 20.
    const std::size_t segment = std::size_t(file[4]) << 8 | file[5];
    const std::size_t next = 4 + segment;
    // That next marker must be a quantisation table (FF DB), so a file with a second APP segment,
    // for instance, is refused.
    if (segment < 2 || next + 2 > file.size() || file[next] != 0xFF || file[next + 1] != 0xDB)
        return false;

    const std::vector<BYTE> tiff = BuildTiff(fields);
    const std::size_t app1 = 2 + 6 + tiff.size();
    // The length field counts 2 for itself, 6 for "Exif\0\0" and then the TIFF: a TIFF of 200
    // bytes gives 208 (00 D0). A record over 65535 bytes cannot fit in one segment.
    if (app1 > 0xFFFF)
        return false;
    std::vector<BYTE> out = {0xFF, 0xD8};
    // An APP0 is copied ahead of the new APP1; an old APP1 is skipped, because copying resumes at
    // next.
    if (file[3] == 0xE0)
        out.insert(out.end(), file.begin() + 2, file.begin() + long(next));
    const BYTE head[] = {0xFF, 0xE1, BYTE(app1 >> 8), BYTE(app1), 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), file.begin() + long(next), file.end());
    // The file changes only here; every refusal returns earlier with file untouched.
    file.swap(out);
    return true;
}

} // namespace

int ExifJpegWriter::Apply(const char* path, const ExifFields& fields)
{
    // A record without EXIF writes nothing, yet counts as success.
    if (!fields.hasExif)
        return 1;
    std::vector<BYTE> file;
    if (!exifenc::ReadFile(path, file, kMaxJpeg) || !PutApp1(file, fields))
        return 0;
    return exifenc::ReplaceFile(path, file) ? 1 : 0;
}

int ExifJpegWriter::Apply(const char* path, ExifInfo& exif)
{
    // A record not read from a file has no metadata of its own to carry, so only the record goes
    // in; otherwise ExifInfo writes all of it, maker note included.
    if (!exif.HasSource())
        return Apply(path, exif.GetFields());
    return exif.WriteToFile(TRUE, path, FALSE);
}

int ExifJpegWriter::Apply(std::vector<BYTE>& file, ExifInfo& exif, GpStatus* status)
{
    // Status starts as Ok, so the caller also sees Ok when nothing needs writing.
    if (status)
        *status = Ok;
    if (!exif.HasSource()) {
        const ExifFields& fields = exif.GetFields();
        if (fields.hasExif && !PutApp1(file, fields)) {
            if (status)
                *status = NotImplemented;
            return 0;
        }
        return 1;
    }
    std::vector<BYTE> out;
    // With onePicture the copy holds only the shown picture; an empty out means there is nothing
    // to add, and the file stays as it is.
    if (!exif.WriteToMemory(TRUE, file.data(), file.size(), out, FALSE, status, true))
        return 0;
    if (!out.empty())
        file.swap(out);
    return 1;
}
