// Photo files with hand-made EXIF for the EXIF tests.
#pragma once

#include "platform/win/WinTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CQLImage;

namespace exiftest {

// One IFD0 entry; values little-endian.
struct Entry {
    WORD tag;
    WORD type;
    DWORD count;
    std::vector<BYTE> data;
};

Entry Text(WORD tag, const std::string& text);
Entry Short(WORD tag, WORD value);
Entry Long(WORD tag, DWORD value);
Entry Rational(WORD tag, DWORD num, DWORD den);
Entry SRational(WORD tag, LONG num, LONG den);
Entry Undefined(WORD tag, const std::vector<BYTE>& bytes);

// A fresh folder under /tmp, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A small photo written by the codec (type by extension).
void MakePhoto(CQLImage& image);
std::string SavePhoto(const std::string& path);
// A JPEG written by the codec with an APP1 holding IFD0 = entries, in the
// order given, inserted after its APP0.
std::string JpegWithExif(const std::string& path, const std::vector<Entry>& entries);
// The same APP1 put into a JPEG the codec wrote at path.
std::string AddExif(const std::string& path, const std::vector<Entry>& entries);
// The same with a camera's few entries and the wrong magic number in the
// TIFF header: its metadata cannot be read, its picture can.
std::string JpegWithUnreadableExif(const std::string& path);

std::vector<BYTE> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes);
// The photo's pixels as the codec loads them.
bool SamePixels(const CQLImage& a, const std::string& path);

// What the exiv2 program prints for a file (`exiv2 -PEIXkt`): each key with
// its values in file order. Empty when it prints nothing.
using MetadataDump = std::map<std::string, std::vector<std::string>>;
bool HasExiv2Program();
MetadataDump DumpMetadata(const std::string& path);
// The same for many files in one run of the program, in the order given.
std::vector<MetadataDump> DumpMetadata(const std::vector<std::string>& paths);
// The keys whose values differ between two dumps, leaving out those for
// which mayChange is true.
std::vector<std::string> ChangedKeys(const MetadataDump& before, const MetadataDump& after,
                                     const std::function<bool(const std::string&)>& mayChange);
// The corpus's camera JPEGs: every maker, GPS, orientation, XMP, a long
// description; empty when the corpus is absent.
std::vector<std::string> CameraPhotos();
// Keys that any write may change: directory, thumbnail and maker-note
// offsets and the maker note's byte order (its entries are compared one by
// one), a TIFF layout item Exiv2 keeps out of JPEGs, and what the editor always
// writes: its Software text, its edited mark and texts, item 41495 (sensing
// method) removed,
// an Exif version where there was none.
bool MayChangeOnEveryWrite(const std::string& key);

// A JPEG's segments other than APPn and comments, with the scan: its
// compressed pixels. Empty when it is not a JPEG.
std::vector<BYTE> JpegPixelSegments(const std::string& path);

// What exiftool (`exiftool -j -a -G1 -n -e`) reports for a file: each
// "Group:Tag" with its values as printed, several where a group holds a tag
// more than once. exiftool decodes every maker's notes and checks the offsets
// inside them.
using ExifToolReport = std::map<std::string, std::vector<std::string>>;
bool HasExifTool();
// The files' reports from one run of exiftool, in the order given; a file it
// cannot read has an empty report.
std::vector<ExifToolReport> ExifToolReports(const std::vector<std::string>& paths);
// The items that differ, less the file's own state (its name, dates) and
// those for which mayChange is true, and every warning after that was not
// there before. An EXIF block may appear where there was none.
std::vector<std::string> ExifToolDifferences(const ExifToolReport& before, const ExifToolReport& after,
                                             const std::function<bool(const std::string&)>& mayChange);

} // namespace exiftest
