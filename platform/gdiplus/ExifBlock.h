// A JPEG's EXIF block changed where it lies. A value that fits is written
// over the old one; a new or larger value goes after the block's data, and a
// directory that gains an entry is written anew there. Every other byte stays
// where it was, so maker notes, sub-directories and the offsets inside them
// stay true; a maker note's preview stored past the block (after a JPEG's
// picture) is stated where the block's growth moves it. Every other segment
// of the photo is carried byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qlexif {

enum Directory : int { kIfd0 = 0, kExifIfd = 1, kGpsIfd = 2 };

struct ItemEdit {
    std::uint16_t tag = 0;
    bool remove = false;     // the item goes from IFD0 and the Exif and GPS IFDs
    int directory = kIfd0;   // where a set item goes (it goes from the others)
    std::uint16_t type = 0;  // TIFF field type
    std::vector<std::uint8_t> value; // little-endian
};

struct BlockEdits {
    std::vector<ItemEdit> items; // applied in order
    bool wantExifIfd = false;    // an Exif IFD (with its version) where there is none
    // New pixels: what shows the old ones goes. IFD1 unlinked, the maker
    // note's previews stored past the block (after the picture) unlinked,
    // and a JPEG's multi-picture index, whose pictures followed the old one.
    bool dropPreviews = false;
    long width = 0, height = 0;  // above 0: the size items there are state these
};

using Bytes = std::vector<std::uint8_t>;

// Patches the TIFF part of an EXIF block (what follows "Exif\0\0"). after
// is how many bytes follow the block in its file (a maker note's preview
// stated among them moves with the block's end). False, tiff as it was, when
// its directories cannot be followed.
bool PatchTiff(Bytes& tiff, const BlockEdits& edits, std::size_t maxSize, std::uint64_t after = 0);

// Whether an EXIF segment (marker, length, "Exif\0\0", block) holds a block
// whose directories can be followed, which PatchJpeg can patch.
bool ReadableExifSegment(const std::uint8_t* segment, std::size_t size);

// The APPn and comment segments of a JPEG before its scan, each whole
// (marker, length, data). False when the file's markers cannot be followed.
bool MetadataSegments(const std::uint8_t* jpeg, std::size_t size, std::vector<Bytes>& segments);

// jpeg with its EXIF block patched, into out. With carried (the segments of
// the photo whose pixels were encoded anew into jpeg), those segments take
// the place of jpeg's own (less a multi-picture index, whose pictures are not
// in the new file, and the Adobe segment, which tells how pixels are coded:
// jpeg's own stays) and the block is made true for the new pixels: the size
// items restated and the previews dropped. Without an EXIF block one is made
// when an item is set. A block that cannot be followed stays as it is when
// no item is set (nothing else of it can be made true). False when the
// file cannot be followed, an item is set in a block that cannot be, or the
// block would outgrow its segment.
bool PatchJpeg(const std::uint8_t* jpeg, std::size_t size, const std::vector<Bytes>* carried, BlockEdits edits,
               Bytes& out);

// The same new file when its EXIF segment was written elsewhere: jpeg with
// carried's segments laid as PatchJpeg lays them, byte for byte, and exif (a
// whole EXIF segment; empty for none) in their block's place. False when
// jpeg's markers cannot be followed.
bool CarrySegments(const std::uint8_t* jpeg, std::size_t size, const std::vector<Bytes>& carried,
                   const BlockEdits& edits, const Bytes& exif, Bytes& out);

// A TIFF just written from a JPEG photo's pixels (tiff) with that photo's
// metadata: its EXIF block, whole, at the file's start (so that every offset
// in it, its maker note's among them, stays true), its profile, XMP packet
// and Photoshop resources as TIFF items, the TIFF's strips and layout items
// after it (the photo's resolution and orientation standing), the size items
// restated. False when the TIFF's first directory cannot be followed or its
// pixels are in tiles.
bool CarryIntoTiff(const std::uint8_t* tiff, std::size_t size, const std::vector<Bytes>& carried, BlockEdits edits,
                   Bytes& out);

// The trailers that follow a JPEG's end-of-image marker and hold metadata in
// their own formats (AFCP, FotoStation, PhotoMechanic, CanonVRD, MIE,
// Samsung), each found from the end of the file back to that marker and the
// zero bytes that may pad it (which go with them). tail
// holds the file's last n bytes, which start at file offset at. Gives the
// bytes the trailers take at the end; 0 when there are none, or when they
// reach before tail: need then says how many last bytes would hold them.
std::size_t TrailerSize(const std::uint8_t* tail, std::size_t n, std::uint64_t at, std::size_t& need);

// Trailers (all of trailer, as TrailerSize found them) moved in a file from
// offset from to offset to: the file offsets they state (AFCP's, Samsung's
// audio) made true there, also those that were stale where they stood.
void MoveTrailer(std::uint8_t* trailer, std::size_t n, std::uint64_t from, std::uint64_t to);

// A file of several pictures (a stereo pair, a panorama's frames, a
// preview of the first): the index in its first picture's APP2 segment.
struct MpPicture {
    std::uint32_t attributes = 0;
    std::uint64_t at = 0, size = 0; // its bytes in the file
    // A large thumbnail: a preview of the first picture's old pixels. Every
    // other picture is the user's.
    bool Preview() const;
};
struct MpIndex {
    Bytes segment;                   // the index's segment, whole
    std::vector<MpPicture> pictures; // the first is the file's first picture
};

// Whether segment is an index that names pictures besides the first that
// are no previews.
bool HoldsOtherPictures(const Bytes& segment);

// False when the file's first picture has no index, or one that states a
// picture outside the file.
bool ReadMpIndex(const std::uint8_t* jpeg, std::size_t size, MpIndex& index);

// A picture's own multi-picture segment, whole; empty when it has none.
Bytes MpSegment(const std::uint8_t* jpeg, std::size_t size);

// jpeg with segment put back where such a segment stands (after the APP0
// and APP1 segments), into out.
bool PutMpSegment(const Bytes& jpeg, const Bytes& segment, Bytes& out);

// One file of pictures: first (without an index) with index's segment put
// back, then others, the pictures of index that are no previews after the
// first, in its order. The previews' entries go; every other entry states
// its picture's size and place in the new file.
bool JoinPictures(const Bytes& first, const MpIndex& index, const std::vector<Bytes>& others, Bytes& out);

// The frame's size of a JPEG; false when it has none.
bool JpegFrameSize(const std::uint8_t* jpeg, std::size_t size, long& width, long& height);

} // namespace qlexif
