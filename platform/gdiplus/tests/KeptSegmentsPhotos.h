// Photos made in code whose metadata a write must keep though its EXIF
// segment cannot be read, or though fill bytes stand before its markers;
// and what a file's metadata segments and exiftool's listing of it are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keptphotos {

using Bytes = std::vector<std::uint8_t>;

enum class Oddity {
    MalformedExif, // an APP1 "Exif" segment whose TIFF header is no TIFF header
    FillBytes,     // 0xFF fill bytes before metadata and coding markers, and a
                   // camera's EXIF block (its make, orientation 6)
};

// picture (a JPEG of the codec's, SOI and its own APPn first) with, after its
// own APPn: the oddity's EXIF segment, an XMP packet of
// 15 properties, a Photoshop segment of 20 resources (IPTC, its digest,
// resolution, print settings; some 3 KB), an ICC profile, a maker's APP5
// segment and a comment.
Bytes Photo(const Bytes& picture, Oddity oddity);

// The APPn and comment segments before a JPEG's scan, each whole (marker,
// length, data) without the fill bytes before it; empty when its markers
// cannot be followed. withExif false leaves out the EXIF segments.
std::vector<Bytes> MetadataSegments(const Bytes& jpeg, bool withExif = true);

// The exiftool listing (-a -G1 -n) of a file's metadata: the groups of the
// file itself (System, File, Composite) and exiftool's own lines (its
// version, its warnings) left out; withExif false leaves out the items of
// the EXIF block's IFD0 and Exif IFD too.
std::vector<std::string> ExifToolListing(const std::string& path, bool withExif = true);

} // namespace keptphotos
