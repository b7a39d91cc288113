// Photos of 64 x 64 pixels with huge metadata blocks, written in pieces (a
// file is never held whole): a JPEG whose ICC profile fills 200 segments, and
// one XMP packet of 60 MB in a TIFF's item 700, a PNG's iTXt chunk and a
// JPEG's extended XMP segments. Each writer returns false when it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hugeblocks {

inline constexpr int kSide = 64;
inline constexpr std::size_t kIccChunk = 60000, kIccChunks = 200;

bool WriteIccJpeg(const std::string& path);
bool WriteXmpTiff(const std::string& path);
bool WriteXmpPng(const std::string& path);
bool WriteExtendedXmpJpeg(const std::string& path);

// The packet's size and CRC-32.
std::uint64_t PacketSize();
std::uint32_t PacketCrc();
// The bytes of the segments that a save of each JPEG carries.
std::uint64_t IccSegmentBytes();
std::uint64_t ExtendedXmpSegmentBytes();

} // namespace hugeblocks
