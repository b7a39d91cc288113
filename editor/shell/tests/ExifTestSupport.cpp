/*
 * Helpers for the EXIF tests: builders for single IFD entries, a JPEG writer that splices a
 * little-endian EXIF segment in after the codec's APP0, byte-level file access, and wrappers
 * around the exiv2 and exiftool programs. Entries made by Text, Short and the rest go into AddExif
 * or JpegWithExif, and ExifInfo then reads the file. For writes, DumpMetadata or ExifToolReports
 * captures a photo's metadata before and after. ChangedKeys or ExifToolDifferences then lists the
 * keys that differ outside a caller's allowed set, and JpegPixelSegments isolates the compressed
 * picture for comparison. TempFolder holds the files and removes its folder when it goes.
 */
#include "ExifTestSupport.h"

#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace exiftest {

namespace {

// Low byte first, as the 'II' header that AddExif writes requires.
void Put16(std::vector<BYTE>& v, WORD x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, DWORD x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(BYTE(x >> (8 * i)));
}

} // namespace

// Type 2 text; the count includes the added NUL, so "Maker" has count 6 and, being over 4 bytes,
// is stored after the entries.
Entry Text(WORD tag, const std::string& text)
{
    std::vector<BYTE> d(text.begin(), text.end());
    d.push_back(0);
    return {tag, 2, DWORD(d.size()), d};
}
// Type 3, one value in 2 bytes; AddExif pads it to 4 inside the entry.
Entry Short(WORD tag, WORD value)
{
    std::vector<BYTE> d;
    Put16(d, value);
    return {tag, 3, 1, d};
}
// Type 4, one 4-byte value, which fits inside the entry.
Entry Long(WORD tag, DWORD value)
{
    std::vector<BYTE> d;
    Put32(d, value);
    return {tag, 4, 1, d};
}
// Type 5: numerator then denominator, 8 bytes, so it is always stored after the entries.
Entry Rational(WORD tag, DWORD num, DWORD den)
{
    std::vector<BYTE> d;
    Put32(d, num);
    Put32(d, den);
    return {tag, 5, 1, d};
}
// Type 10: the signed parts keep their two's-complement bits through the DWORD cast, so -7 is
// stored as 0xFFFFFFF9.
Entry SRational(WORD tag, LONG num, LONG den)
{
    std::vector<BYTE> d;
    Put32(d, DWORD(num));
    Put32(d, DWORD(den));
    return {tag, 10, 1, d};
}
// Type 7, with one count per byte.
Entry Undefined(WORD tag, const std::vector<BYTE>& bytes)
{
    return {tag, 7, DWORD(bytes.size()), bytes};
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place and creates the folder.
    char pattern[] = "/tmp/qlexif-XXXXXX";
    // On failure m_path stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    if (!m_path.empty())
        std::filesystem::remove_all(m_path);
}

void MakePhoto(CQLImage& image)
{
    // A 24 by 16 gradient; the largest channel values are 23*10 = 230, 15*15 = 225 and (23+15)*5 =
    // 190, so none wraps past 255.
    image.Create(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 10), BYTE(y * 15), BYTE((x + y) * 5), 255});
}

std::string SavePhoto(const std::string& path)
{
    CQLImage image;
    MakePhoto(image);
    CQLImageCodec codec;
    // A failed save is recorded as a test failure, but the path is still returned.
    EXPECT_NE(codec.SaveFile(path.c_str(), &image), 0);
    return path;
}

std::string JpegWithExif(const std::string& path, const std::vector<Entry>& entries)
{
    SavePhoto(path);
    return AddExif(path, entries);
}

std::string AddExif(const std::string& path, const std::vector<Entry>& entries)
{
    std::vector<BYTE> file = FileBytes(path);
    // TIFF header, IFD0, then the values that do not fit in an entry.
    std::vector<BYTE> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Put16(tiff, WORD(entries.size()));
    // Out-of-line values start after the header (8), the entry count (2), 12 bytes per entry and
    // the 4-byte next-IFD pointer: with 2 entries that is offset 38.
    DWORD valueAt = DWORD(8 + 2 + 12 * entries.size() + 4);
    std::vector<BYTE> values;
    for (const Entry& e : entries) {
        Put16(tiff, e.tag);
        Put16(tiff, e.type);
        Put32(tiff, e.count);
        // Up to 4 bytes sit in the entry itself, zero-padded to 4.
        if (e.data.size() <= 4) {
            std::vector<BYTE> inline4 = e.data;
            inline4.resize(4, 0);
            tiff.insert(tiff.end(), inline4.begin(), inline4.end());
        } else {
            Put32(tiff, valueAt + DWORD(values.size()));
            values.insert(values.end(), e.data.begin(), e.data.end());
            // Each out-of-line value starts on an even offset.
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    // A next-IFD pointer of 0 makes IFD0 the only directory, so the file has no thumbnail IFD.
    Put32(tiff, 0);
    tiff.insert(tiff.end(), values.begin(), values.end());
    // The segment length counts its own 2 bytes and the 6-byte Exif header, and is written
    // big-endian as JPEG lengths are.
    const std::size_t length = 2 + 6 + tiff.size();
    std::vector<BYTE> app1 = {0xFF, 0xE1, BYTE(length >> 8), BYTE(length), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // After the codec's APP0.
    EXPECT_EQ(file[3], 0xE0);
    // The APP0 length at bytes 4 and 5 counts itself, so adding 4 for SOI and the APP0 marker
    // gives the offset just past APP0: a length of 16 puts APP1 at 20.
    const std::size_t after = 4 + (std::size_t(file[4]) << 8 | file[5]);
    file.insert(file.begin() + long(after), app1.begin(), app1.end());
    WriteBytes(path, file);
    return path;
}

std::string JpegWithUnreadableExif(const std::string& path)
{
    JpegWithExif(path, {Text(271, "Make"), Text(272, "Model")});
    std::vector<BYTE> bytes = FileBytes(path);
    const BYTE head[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(head), std::end(head));
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end()) {
        // at[8] is the 42 right after "Exif\0\0II"; making it 43 spoils the TIFF header while
        // every other byte stays the same.
        at[8] = 43;
        WriteBytes(path, bytes);
    }
    return path;
}

std::vector<BYTE> FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A missing file gives an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

bool SamePixels(const CQLImage& a, const std::string& path)
{
    CQLImageCodec codec;
    CQLImage b;
    if (!codec.LoadFile(path.c_str(), &b))
        return false;
    UINT w1, h1, w2, h2;
    a.GetSize(&w1, &h1);
    b.GetSize(&w2, &h2);
    // Sizes must match before memcmp compares GetAreaByteSize bytes of a's buffer with b's.
    return w1 == w2 && h1 == h2 && std::memcmp(a.GetBuffer(0, 0), b.GetBuffer(0, 0), a.GetAreaByteSize()) == 0;
}

bool HasExiv2Program()
{
    return std::system("exiv2 --version >/dev/null 2>&1") == 0;
}

MetadataDump DumpMetadata(const std::string& path)
{
    return DumpMetadata(std::vector<std::string>{path}).front();
}

std::vector<MetadataDump> DumpMetadata(const std::vector<std::string>& paths)
{
    std::vector<MetadataDump> dumps(paths.size());
    if (paths.empty())
        return dumps;
    // With more than one file, each line begins with the file's name.
    const bool named = paths.size() > 1;
    // -P with E, I, X, k and t prints one line per Exif, IPTC and XMP item, giving its key and its
    // translated value.
    std::string command = "exiv2 -q -PEIXkt";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return dumps;
    std::size_t current = 0;
    std::string line;
    char chunk[4096];
    // A line longer than the 4096-byte chunk arrives in pieces, joined until a newline or the end
    // of the output.
    while (std::fgets(chunk, sizeof chunk, pipe)) {
        line += chunk;
        if (line.back() != '\n' && !std::feof(pipe))
            continue;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::size_t start = 0;
        if (named) {
            // Moves current forward to the first path whose name plus a space starts the line;
            // this depends on exiv2 printing the files in the given order, and a file that prints
            // nothing keeps an empty dump. If no later path matches, reading stops.
            while (current < paths.size() && line.compare(0, paths[current].size() + 1, paths[current] + ' ') != 0)
                ++current;
            if (current == paths.size())
                break;
            // Skips the spaces between the file name and the key.
            start = line.find_first_not_of(' ', paths[current].size());
        }
        // The key is the first word; the value is the rest after the spaces that follow it, or
        // empty when there is none.
        const std::size_t space = line.find(' ', start);
        const std::string key = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        const std::size_t value = space == std::string::npos ? line.size() : line.find_first_not_of(' ', space);
        if (!key.empty() && start != std::string::npos)
            dumps[current][key].push_back(value == std::string::npos ? "" : line.substr(value));
        line.clear();
    }
    pclose(pipe);
    return dumps;
}

std::vector<std::string> ChangedKeys(const MetadataDump& before, const MetadataDump& after,
                                     const std::function<bool(const std::string&)>& mayChange)
{
    std::vector<std::string> changed;
    // Keys the caller allows are never reported; any other key missing on one side or with
    // different values is.
    auto check = [&](const std::string& key) {
        if (mayChange(key))
            return;
        const auto a = before.find(key);
        const auto b = after.find(key);
        if (a == before.end() || b == after.end() || a->second != b->second)
            changed.push_back(key);
    };
    for (const auto& [key, values] : before)
        check(key);
    // Keys only in after are checked too, so added items count, and each key is checked once.
    for (const auto& [key, values] : after)
        if (!before.count(key))
            check(key);
    return changed;
}

std::vector<std::string> CameraPhotos()
{
    namespace fs = std::filesystem;
    const fs::path jpegs = fs::path(QUILLO_CORPUS_DIR) / "exif-samples" / "jpg";
    std::vector<std::string> files;
    // Without the corpus folder the list is empty, which the corpus write test treats as a reason
    // to skip.
    if (!fs::is_directory(jpegs))
        return files;
    // The empty name lists the jpg folder itself; each folder is read one level deep.
    for (const char* folder : {"", "exif-org", "gps", "orientation", "xmp", "mobile", "hdr"})
        for (const auto& entry : fs::directory_iterator(jpegs / folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && entry.path().extension() == ".jpg" && name != "corrupted.jpg")
                files.push_back(entry.path().string());
        }
    // Sorted, so photo indexes, and the folders named after them, stay the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool MayChangeOnEveryWrite(const std::string& key)
{
    // Keys ignored on every write path, on top of each path's own list.
    static const std::set<std::string> keys = {
        "Exif.Image.ExifTag",
        "Exif.Image.GPSTag",
        "Exif.Photo.InteroperabilityTag",
        "Exif.MakerNote.Offset",
        "Exif.MakerNote.ByteOrder",
        "Exif.Photo.MakerNote",
        "Exif.Nikon3.Preview",
        "Exif.Minolta.ThumbnailOffset",
        "Exif.Thumbnail.StripOffsets",
        "Exif.Image.Software",
        "Exif.Image.0xcf60",
        "Exif.Image.0xcf61",
        "Exif.Image.0xcf62",
        "Exif.Photo.SensingMethod",
        "Exif.Thumbnail.JPEGInterchangeFormat",
        "Exif.Photo.ExifVersion",
        // A TIFF pixel-layout item in a JPEG: Exiv2 drops it on any write,
        // the exiv2 program's own included.
        "Exif.Image.PhotometricInterpretation",
    };
    return keys.count(key) != 0;
}

std::vector<BYTE> JpegPixelSegments(const std::string& path)
{
    const std::vector<BYTE> file = FileBytes(path);
    std::vector<BYTE> kept;
    // Anything that does not start with SOI gives an empty result.
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return kept;
    std::size_t at = 2;
    // Walks the marker segments, stopping at a byte that is not 0xFF or when fewer than 4 bytes
    // remain.
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const BYTE marker = file[at + 1];
        // At the start of scan the rest of the file, entropy data and end marker included, is kept
        // whole.
        if (marker == 0xDA) {
            kept.insert(kept.end(), file.begin() + long(at), file.end());
            break;
        }
        // The length counts its own two bytes; the end is clamped to the file size.
        const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
        const std::size_t end = std::min(file.size(), at + 2 + length);
        // APP0 to APP15 and comments are left out, so metadata moving between them does not count;
        // tables and frame headers are kept.
        if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE)
            kept.insert(kept.end(), file.begin() + long(at), file.begin() + long(end));
        at = end;
    }
    return kept;
}

bool HasExifTool()
{
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

// The files' reports from one run of exiftool, in the order given.
std::vector<ExifToolReport> ExifToolReports(const std::vector<std::string>& paths)
{
    std::vector<ExifToolReport> reports(paths.size());
    if (paths.empty())
        return reports;
    namespace fs = std::filesystem;
    // The path list goes in a file named by the process id and is passed with -@, so the paths
    // need no shell quoting.
    const fs::path list = fs::temp_directory_path() / ("exiftool-args-" + std::to_string(::getpid()));
    {
        std::FILE* f = std::fopen(list.c_str(), "w");
        for (const std::string& p : paths)
            std::fprintf(f, "%s\n", p.c_str());
        std::fclose(f);
    }
    // -j asks for JSON, -a keeps duplicate tags, -G1 prefixes each key with its group, -n prints
    // values unformatted and -e leaves out composite tags.
    const std::string command = "exiftool -q -j -a -G1 -n -e -charset filename=utf8 -@ '" + list.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[65536];
    // All output is read before parsing; a failed popen leaves the text empty and every report
    // empty.
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    if (pipe)
        ::pclose(pipe);
    fs::remove(list);

    // exiftool's JSON: an array of flat objects; a value is kept as its text.
    std::size_t at = 0;
    auto skipBlank = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    // Starts on the opening quote and ends past the closing one; an escape keeps both the
    // backslash and the next character, so the text is not unescaped.
    auto readString = [&] {
        std::string s;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\')
                s += text[at++];
            s += text[at];
        }
        ++at;
        return s;
    };
    // Returns a value's raw text up to the comma or closing bracket at its own level; arrays and
    // objects nest by depth, and strings are skipped with readString so brackets inside them do
    // not count.
    auto readValue = [&] {
        const std::size_t start = at;
        int depth = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                readString();
                // readString leaves at just past the quote; stepping back lets the loop's ++at
                // land there.
                --at;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        return text.substr(start, at - start);
    };
    // Reports are matched to paths by SourceFile, so exiftool's output order does not matter.
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < paths.size(); ++i)
        index[paths[i]] = i;
    skipBlank();
    if (at < text.size() && text[at] == '[')
        ++at;
    for (;;) {
        skipBlank();
        if (at >= text.size() || text[at] != '{')
            break;
        ++at;
        ExifToolReport report;
        std::string source;
        for (;;) {
            skipBlank();
            if (at >= text.size() || text[at] == '}')
                break;
            const std::string key = readString();
            skipBlank();
            ++at; // ':'
            skipBlank();
            std::string value = readValue();
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
                value.pop_back();
            if (key == "SourceFile")
                source = value.size() >= 2 ? value.substr(1, value.size() - 2) : value;
            else
                report[key].push_back(value);
            skipBlank();
            if (at < text.size() && text[at] == ',')
                ++at;
        }
        // Steps past the object's closing brace.
        ++at;
        skipBlank();
        if (at < text.size() && text[at] == ',')
            ++at;
        // A report whose source matches no path is dropped; a path with no report keeps an empty
        // one.
        if (const auto it = index.find(source); it != index.end())
            reports[it->second] = std::move(report);
    }
    return reports;
}

namespace {

std::string GroupOf(const std::string& key)
{
    // With -G1 a key looks like "System:FileSize"; the group is the part before the colon, or the
    // whole key when there is none.
    return key.substr(0, key.find(':'));
}

// What says where and when the file is, not what it holds.
bool IsFileState(const std::string& key)
{
    return GroupOf(key) == "System" || key == "ExifTool:ExifToolVersion" || key == "ExifTool:Warning";
}

} // namespace

std::vector<std::string> ExifToolDifferences(const ExifToolReport& before, const ExifToolReport& after,
                                     const std::function<bool(const std::string&)>& mayChange)
{
    std::vector<std::string> changed;
    std::set<std::string> keys;
    for (const auto& [key, values] : before)
        keys.insert(key);
    for (const auto& [key, values] : after)
        keys.insert(key);
    // Every key from either side is checked once, in sorted order.
    for (const std::string& key : keys) {
        if (IsFileState(key) || mayChange(key))
            continue;
        // A photo without an EXIF block that gets an item gets a block.
        if (key == "File:ExifByteOrder" && !before.count(key))
            continue;
        const auto a = before.find(key);
        const auto b = after.find(key);
        if (a == before.end() || b == after.end() || a->second != b->second)
            changed.push_back(key);
    }
    // No warning that the photo did not have: a damaged maker note, an offset
    // that leads nowhere.
    const auto warned = before.find("ExifTool:Warning");
    // Warnings are left out of the key comparison by IsFileState and checked here instead: each
    // warning text after the write that was not among the texts before is reported as "warning "
    // plus the text.
    if (const auto now = after.find("ExifTool:Warning"); now != after.end())
        for (const std::string& w : now->second)
            if (warned == before.end() ||
                std::find(warned->second.begin(), warned->second.end(), w) == warned->second.end())
                changed.push_back("warning " + w);
    return changed;
}

} // namespace exiftest
