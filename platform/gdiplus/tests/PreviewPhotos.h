// Photos made in code whose preview follows their picture (a multi-picture
// index's, a maker note's by offset), and what exiftool reads of files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace previewphotos {

using Bytes = std::vector<std::uint8_t>;

void PutBe(Bytes& b, std::uint32_t v, int bytes);
void Append(Bytes& b, const Bytes& more);
void Append(Bytes& b, const std::string& text);
Bytes FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// A JPEG of the codec's: of whole blocks, so that it turns losslessly.
Bytes Picture(int width, int height);

// The maker notes that state a preview by offset: a directory that the
// camera's maker names (its start and length items, or one item whose value
// is the preview, as older cameras of that maker write it), and a note of
// fixed fields.
enum class Note { Minolta, MinoltaValue, Stmn };

// picture with an EXIF block whose maker note states preview, stored after
// the picture's end; the note's PrintIM follows it, then IFD1 with a
// thumbnail. With overlap, IFD1 starts 4 bytes before PrintIM's end, as one
// camera writes it.
Bytes NotePreviewPhoto(const Bytes& picture, const Bytes& preview, Note note, bool overlap);

// picture with a multi-picture index whose second picture, preview, follows
// the first's end.
Bytes MpfPhoto(const Bytes& picture, const Bytes& preview);

// The pictures' types in a multi-picture index.
enum MpType : std::uint32_t {
    kMpPrimary = 0x030000,
    kMpLargeThumbnail = 0x010001,
    kMpPanorama = 0x020001,
    kMpDisparity = 0x020002,
    kMpMultiAngle = 0x020003,
};

// pictures one after another as one file, the first's APP2 segment holding
// the index of all (of the types given), each other one with a segment of
// its own attributes (its number); each segment after the picture's APP0
// and APP1, as cameras lay them.
Bytes MultiPictureFile(const std::vector<Bytes>& pictures, const std::vector<std::uint32_t>& types);

// What exiftool reads of files' multi-picture indexes (in two runs): the
// number of pictures each states, its pictures after the first that are no
// previews, whole, as the index states them, and its warnings and errors.
struct MpReading {
    int count = 0;
    std::vector<Bytes> pictures;
    std::vector<std::string> warnings;
};
std::vector<MpReading> ReadIndexesWithExifTool(const std::vector<std::string>& paths);

// What exiftool reads of a file: whether it names a preview, the preview's
// bytes and where the file states it (-1: not in the file's offsets), its
// warnings, and whether it finds PrintIM's version.
struct Reading {
    bool previewNamed = false;
    std::string preview;
    long long statedAt = -1;
    std::vector<std::string> warnings;
    bool printIm = false;
};

bool HasExifTool();
// The files read in two runs of exiftool, one for the tags, one writing each
// file's preview beside it.
std::vector<Reading> ReadWithExifTool(const std::vector<std::string>& paths);
// Whether bytes are a JPEG from its start to its end marker.
bool WholeJpeg(const std::string& bytes);

} // namespace previewphotos
