/*
 * Writes test photos whose metadata blocks are too large to build in memory: a JPEG with a
 * 200-segment ICC profile, and one XMP packet of just over 63,000,000 bytes placed in a TIFF item,
 * a PNG iTXt chunk and a JPEG's extended XMP segments. Packet produces the same packet on every
 * run and hands it out in pieces of about 1 MiB. The writers stream those pieces straight to the
 * file, and PacketSize and PacketCrc compute the packet's length and CRC-32 the same way without
 * storing it. The JPEG writers split a picture from previewphotos after its first segment and
 * insert their segments there. IccSegmentBytes and ExtendedXmpSegmentBytes compute the bytes those
 * segments take.
 */
#include "platform/gdiplus/tests/HugeBlocks.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace hugeblocks {

using previewphotos::Bytes;
using previewphotos::PutBe;

namespace {

// The packet in pieces, each handed to put: a bag of 1.4 million keywords.
std::uint64_t Packet(const std::function<void(const char*, std::size_t)>& put)
{
    const std::string head = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                             "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                             "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>\n";
    const std::string tail = "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    std::uint64_t size = 0;
    auto add = [&](const std::string& s) {
        put(s.data(), s.size());
        size += s.size();
    };
    add(head);
    std::string items;
    char item[64];
    // Each item is 45 bytes, because %08d gives eight digits for every i below 1,400,000, so the
    // items take 63,000,000 bytes and the packet is that plus head and tail.
    for (int i = 0; i < 1400000; ++i) {
        items.append(item, std::size_t(std::snprintf(item, sizeof item, "<rdf:li>keyword %08d of the bag</rdf:li>\n", i)));
        // Items are handed on once they pass 1 MiB (1,048,576 bytes), so no piece held is much
        // larger than that; the remainder goes out at the end.
        if (items.size() > (1u << 20)) {
            add(items);
            items.clear();
        }
    }
    add(items);
    add(tail);
    return size;
}

} // namespace

std::uint64_t PacketSize()
{
    // The callback drops the bytes, so this only sums sizes; the static runs Packet once, on the
    // first call, and later calls return the stored value.
    static const std::uint64_t size = Packet([](const char*, std::size_t) {});
    return size;
}

std::uint32_t PacketCrc()
{
    static const std::uint32_t crc = [] {
        // crc32(0, nullptr, 0) gives zlib's starting value, and each piece continues the running
        // CRC, which ends equal to a CRC over the whole packet at once.
        uLong c = crc32(0, nullptr, 0);
        Packet([&](const char* p, std::size_t n) { c = crc32(c, reinterpret_cast<const Bytef*>(p), uInt(n)); });
        return std::uint32_t(c);
    }();
    return crc;
}

namespace {

void Put(std::ofstream& out, const Bytes& b)
{
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Returns only the marker, the two-byte big-endian length and the id, and the caller writes
// dataSize bytes next. The length counts its own two bytes, the id and that data: for an ICC
// chunk, 2 + 14 + 60,000 = 60,016.
Bytes Segment(BYTE marker, const std::string& id, std::size_t dataSize)
{
    Bytes s = {0xFF, marker};
    PutBe(s, std::uint32_t(2 + id.size() + dataSize), 2);
    s.insert(s.end(), id.begin(), id.end());
    return s;
}

// The JPEG's bytes before and after the segments put in after its first one.
bool SplitJpeg(Bytes& head, Bytes& rest)
{
    const Bytes jpeg = previewphotos::Picture(kSide, kSide);
    if (jpeg.size() < 6)
        return false;
    // When byte 3 is E0 the split falls after that first segment, whose length in bytes 4 and 5
    // counts itself: a length of 16 puts at at 20. Otherwise the split comes right after the
    // two-byte SOI.
    const std::size_t at = jpeg[3] == 0xE0 ? 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]) : 2;
    if (jpeg.size() < at + 2)
        return false;
    head.assign(jpeg.begin(), jpeg.begin() + long(at));
    rest.assign(jpeg.begin() + long(at), jpeg.end());
    return true;
}

const std::string kGuid = "0123456789ABCDEF0123456789ABCDEF";

// The standard packet's segment, which names the extended one.
Bytes StandardXmpSegment()
{
    const std::string standard = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                 "rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" "
                                 "xmpNote:HasExtendedXMP=\"" + kGuid + "\"/></rdf:RDF></x:xmpmeta>";
    // The namespace is built with an explicit length of 29 so its terminating null is part of the
    // id; building it from the plain C string would stop before the null.
    return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + standard, 0);
}

// The profile's byte i: its size first, as a profile states it.
std::uint8_t IccAt(std::size_t i)
{
    constexpr std::size_t total = kIccChunk * kIccChunks;
    // Bytes 0 to 3 hold the total of 12,000,000 big-endian (byte 0 is total >> 24). The rest
    // follow a fixed pattern cut to a byte, so any byte can be recomputed to check a copy.
    return std::uint8_t(i < 4 ? total >> (24 - 8 * i) : i * 131 + (i >> 9));
}

Bytes Pixels()
{
    Bytes rgb;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rgb.insert(rgb.end(), {BYTE(x * 4), BYTE(y * 4), 90});
    return rgb;
}

} // namespace

std::uint64_t IccSegmentBytes()
{
    // Each segment takes 4 bytes of marker and length, 14 of id and 60,000 of data: 200 x 60,018 =
    // 12,003,600.
    return kIccChunks * (4 + 14 + kIccChunk);
}

std::uint64_t ExtendedXmpSegmentBytes()
{
    // Chunks of 65,000 bytes, rounded up: a packet of just over 63,000,000 bytes needs 970. Each
    // chunk takes 4 bytes of marker and length, 35 of namespace with its null, and 40 of GUID,
    // full size and offset.
    const std::uint64_t chunks = (PacketSize() + 64999) / 65000;
    return StandardXmpSegment().size() + chunks * (4 + 35 + 40) + PacketSize();
}

bool WriteIccJpeg(const std::string& path)
{
    Bytes head, rest;
    if (!SplitJpeg(head, rest))
        return false;
    std::ofstream out(path, std::ios::binary);
    Put(out, head);
    // One 60,000-byte buffer is refilled for each segment, so the profile is never held whole; its
    // bytes run on across segments, at k * 60,000 + i.
    Bytes data(kIccChunk);
    for (std::size_t k = 0; k < kIccChunks; ++k) {
        // Twelve bytes with the null, then the 1-based sequence number and the count: 14 bytes, as
        // IccSegmentBytes assumes.
        std::string id("ICC_PROFILE\0", 12);
        id += char(k + 1);
        id += char(kIccChunks);
        Put(out, Segment(0xE2, id, kIccChunk));
        for (std::size_t i = 0; i < kIccChunk; ++i)
            data[i] = IccAt(k * kIccChunk + i);
        Put(out, data);
    }
    Put(out, rest);
    // The flushed stream's state reflects every earlier write, so a failed open or write makes
    // this return false.
    return bool(out.flush());
}

// The packet whole beside the standard one, in chunks of 65000 bytes.
bool WriteExtendedXmpJpeg(const std::string& path)
{
    Bytes head, rest;
    if (!SplitJpeg(head, rest))
        return false;
    std::ofstream out(path, std::ios::binary);
    Put(out, head);
    Put(out, StandardXmpSegment());
    const std::uint64_t size = PacketSize();
    std::string chunk;
    std::uint64_t at = 0;
    auto flush = [&] {
        Bytes id(kGuid.begin(), kGuid.end());
        // Each segment states the packet's full size and this chunk's offset in it as 32-bit
        // big-endian values. at advances only after the segment is written, so the offsets run 0,
        // 65,000, 130,000 and so on.
        PutBe(id, std::uint32_t(size), 4);
        PutBe(id, std::uint32_t(at), 4);
        Put(out, Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35) +
                                   std::string(id.begin(), id.end()) + chunk, 0));
        at += chunk.size();
        chunk.clear();
    };
    Packet([&](const char* p, std::size_t n) {
        while (n) {
            // A piece can finish one chunk and start the next, so every chunk is exactly 65,000
            // bytes whatever the piece sizes; only the final one, written after the loop, can be
            // shorter.
            const std::size_t k = std::min(n, 65000 - chunk.size());
            chunk.append(p, k);
            p += k;
            n -= k;
            if (chunk.size() == 65000)
                flush();
        }
    });
    if (!chunk.empty())
        flush();
    Put(out, rest);
    return bool(out.flush());
}

// Little-endian TIFF of uncompressed RGB, the packet (item 700) last.
bool WriteXmpTiff(const std::string& path)
{
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            t.push_back(BYTE(v >> (8 * i)));
    };
    const Bytes rgb = Pixels();
    // The directory is a 2-byte count, 11 entries of 12 bytes and a 4-byte next offset, so it ends
    // at 8 + 138 = 146. The three bits-per-sample values (6 bytes) follow, the pixels start at
    // 152, and their 12,288 bytes put the packet at 12,440.
    const std::uint32_t entries = 11, bitsAt = 8 + 2 + 12 * entries + 4, pixelsAt = bitsAt + 6,
                        packetAt = pixelsAt + std::uint32_t(rgb.size());
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        le(tag, 2);
        le(type, 2);
        le(count, 4);
        le(value, 4);
    };
    // Entries go in ascending tag order, as TIFF requires. They are width, height, bits per
    // sample, compression 1 (none), photometric 2 (RGB), strip offset, samples, rows per strip,
    // strip byte count, planar configuration, and item 700 as BYTE data. Little-endian order puts
    // a SHORT value in the low bytes of the 4-byte field.
    le(entries, 2);
    entry(256, 3, 1, kSide);
    entry(257, 3, 1, kSide);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, pixelsAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, kSide);
    entry(279, 4, 1, std::uint32_t(rgb.size()));
    entry(284, 3, 1, 1);
    entry(700, 1, std::uint32_t(PacketSize()), packetAt);
    // A zero next offset ends the directory list; the three 8s follow because six bytes do not fit
    // in an entry's 4-byte field.
    le(0, 4);
    for (int i = 0; i < 3; ++i)
        le(8, 2);
    t.insert(t.end(), rgb.begin(), rgb.end());
    std::ofstream out(path, std::ios::binary);
    Put(out, t);
    Packet([&](const char* p, std::size_t n) { out.write(p, std::streamsize(n)); });
    return bool(out.flush());
}

// The codec's PNG with the packet in an iTXt chunk after its header.
bool WriteXmpPng(const std::string& path)
{
    CQLImage image;
    const std::string small = path + ".small.png";
    // The codec writes a plain PNG of the right size to a side file, whose bytes are read back
    // before the file is removed.
    if (image.Create(kSide, kSide) != 0 || CQLImageCodec().SaveFile(small.c_str(), &image) != 1)
        return false;
    const Bytes png = previewphotos::FileBytes(small);
    std::remove(small.c_str());
    // The first 33 bytes are the 8-byte signature and the 25-byte header chunk (length, type, 13
    // bytes of data, CRC), so the new chunk comes right after the header.
    if (png.size() < 33)
        return false;
    // The type, then the keyword and its null, the compression flag and method, and the empty
    // language tag and translated keyword with their nulls: 26 bytes.
    const std::string id("iTXtXML:com.adobe.xmp\0\0\0\0\0", 26);
    Bytes chunk;
    // The length leaves out the 4-byte type but counts the rest of id and the packet. A PNG CRC
    // covers type and data, so it starts over id and takes each piece as it is written.
    PutBe(chunk, std::uint32_t(id.size() - 4 + PacketSize()), 4);
    chunk.insert(chunk.end(), id.begin(), id.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(id.data()), uInt(id.size()));
    std::ofstream out(path, std::ios::binary);
    Put(out, Bytes(png.begin(), png.begin() + 33));
    Put(out, chunk);
    Packet([&](const char* p, std::size_t n) {
        out.write(p, std::streamsize(n));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), uInt(n));
    });
    Bytes end;
    PutBe(end, std::uint32_t(crc), 4);
    Put(out, end);
    Put(out, Bytes(png.begin() + 33, png.end()));
    return bool(out.flush());
}

} // namespace hugeblocks
