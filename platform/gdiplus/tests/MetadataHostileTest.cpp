// Huge metadata blocks, made here once: a JPEG whose ICC profile fills 200
// segments, and a 60 MB XMP packet in a TIFF's item, a PNG's text chunk and a
// JPEG's extended XMP. Each photo opens in a process of its own, its pixels
// and its items read as the editor reads them, within a bound of peak memory;
// the profile's segments are joined without the memory of the whole profile
// touched again for each one.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using previewphotos::Bytes;
using previewphotos::PutBe;

namespace {

constexpr int kSide = 64;
constexpr std::size_t kIccChunk = 60000, kIccChunks = 200;
constexpr long kBoundKb = 300 * 1024;

std::string g_folder;
std::size_t g_standardXmpSegment = 0; // its bytes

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
    for (int i = 0; i < 1400000; ++i) {
        items.append(item, std::size_t(std::snprintf(item, sizeof item, "<rdf:li>keyword %08d of the bag</rdf:li>\n", i)));
        if (items.size() > (1u << 20)) {
            add(items);
            items.clear();
        }
    }
    add(items);
    add(tail);
    return size;
}

std::uint64_t PacketSize()
{
    static const std::uint64_t size = Packet([](const char*, std::size_t) {});
    return size;
}

std::uint32_t PacketCrc()
{
    static const std::uint32_t crc = [] {
        uLong c = crc32(0, nullptr, 0);
        Packet([&](const char* p, std::size_t n) { c = crc32(c, reinterpret_cast<const Bytef*>(p), uInt(n)); });
        return std::uint32_t(c);
    }();
    return crc;
}

void Put(std::ofstream& out, const Bytes& b)
{
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes Segment(BYTE marker, const std::string& id, std::size_t dataSize)
{
    Bytes s = {0xFF, marker};
    PutBe(s, std::uint32_t(2 + id.size() + dataSize), 2);
    s.insert(s.end(), id.begin(), id.end());
    return s;
}

// The JPEG's bytes before and after the segments put in after its first one.
void SplitJpeg(Bytes& head, Bytes& rest)
{
    const Bytes jpeg = previewphotos::Picture(kSide, kSide);
    ASSERT_GT(jpeg.size(), 6u);
    const std::size_t at = jpeg[3] == 0xE0 ? 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]) : 2;
    head.assign(jpeg.begin(), jpeg.begin() + long(at));
    rest.assign(jpeg.begin() + long(at), jpeg.end());
}

// The profile's byte i: its size first, as a profile states it.
BYTE IccAt(std::size_t i)
{
    constexpr std::size_t total = kIccChunk * kIccChunks;
    return i < 4 ? BYTE(total >> (24 - 8 * i)) : BYTE(i * 131 + (i >> 9));
}

void WriteIccJpeg(const std::string& path)
{
    Bytes head, rest;
    SplitJpeg(head, rest);
    std::ofstream out(path, std::ios::binary);
    Put(out, head);
    Bytes data(kIccChunk);
    for (std::size_t k = 0; k < kIccChunks; ++k) {
        std::string id("ICC_PROFILE\0", 12);
        id += char(k + 1);
        id += char(kIccChunks);
        Put(out, Segment(0xE2, id, kIccChunk));
        for (std::size_t i = 0; i < kIccChunk; ++i)
            data[i] = IccAt(k * kIccChunk + i);
        Put(out, data);
    }
    Put(out, rest);
}

// The packet whole beside the standard one, in chunks of 65000 bytes.
void WriteExtendedXmpJpeg(const std::string& path)
{
    Bytes head, rest;
    SplitJpeg(head, rest);
    std::ofstream out(path, std::ios::binary);
    Put(out, head);
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::string standard = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                 "rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" "
                                 "xmpNote:HasExtendedXMP=\"" + guid + "\"/></rdf:RDF></x:xmpmeta>";
    const Bytes segment = Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + standard, 0);
    g_standardXmpSegment = segment.size();
    Put(out, segment);
    const std::uint64_t size = PacketSize();
    std::string chunk;
    std::uint64_t at = 0;
    auto flush = [&] {
        Bytes id(guid.begin(), guid.end());
        PutBe(id, std::uint32_t(size), 4);
        PutBe(id, std::uint32_t(at), 4);
        Put(out, Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35) +
                                   std::string(id.begin(), id.end()) + chunk, 0));
        at += chunk.size();
        chunk.clear();
    };
    Packet([&](const char* p, std::size_t n) {
        while (n) {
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
}

Bytes Pixels()
{
    Bytes rgb;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rgb.insert(rgb.end(), {BYTE(x * 4), BYTE(y * 4), 90});
    return rgb;
}

// Little-endian TIFF of uncompressed RGB, the packet (item 700) last.
void WriteXmpTiff(const std::string& path)
{
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            t.push_back(BYTE(v >> (8 * i)));
    };
    const Bytes rgb = Pixels();
    const std::uint32_t entries = 11, bitsAt = 8 + 2 + 12 * entries + 4, pixelsAt = bitsAt + 6,
                        packetAt = pixelsAt + std::uint32_t(rgb.size());
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        le(tag, 2);
        le(type, 2);
        le(count, 4);
        le(value, 4);
    };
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
    le(0, 4);
    for (int i = 0; i < 3; ++i)
        le(8, 2);
    t.insert(t.end(), rgb.begin(), rgb.end());
    std::ofstream out(path, std::ios::binary);
    Put(out, t);
    Packet([&](const char* p, std::size_t n) { out.write(p, std::streamsize(n)); });
}

// The codec's PNG with the packet in an iTXt chunk after its header.
void WriteXmpPng(const std::string& path)
{
    CQLImage image;
    ASSERT_EQ(image.Create(kSide, kSide), 0);
    const std::string small = path + ".small.png";
    ASSERT_EQ(CQLImageCodec().SaveFile(small.c_str(), &image), 1);
    const Bytes png = previewphotos::FileBytes(small);
    std::remove(small.c_str());
    ASSERT_GT(png.size(), 33u);
    const std::string id("iTXtXML:com.adobe.xmp\0\0\0\0\0", 26);
    Bytes chunk;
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
}

std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}


// Whether the photo's segments that a save carries are all there.
bool ProfileSegmentsRead(GpImage* photo)
{
    return qlgdiplus::CarriedSegmentBytes(photo) == kIccChunks * (4 + 14 + kIccChunk);
}

bool ExtendedXmpSegmentsRead(GpImage* photo)
{
    const std::uint64_t chunks = (PacketSize() + 64999) / 65000;
    return qlgdiplus::CarriedSegmentBytes(photo) == g_standardXmpSegment + chunks * (4 + 35 + 40) + PacketSize();
}

// What a fresh process reads of a photo, as the editor opens it.
struct Opened {
    bool pixels = false;   // its picture, whole
    bool items = false;    // its items, with the packet's where a TIFF keeps it
    bool metadata = false; // the packet or profile a save carries
    bool checked = false;  // the case's own check
    long peakKb = 0;
    long touchedPages = 0; // pages first touched by the items' read
};

struct Case {
    const char* name;
    void (*write)(const std::string& path);
    const char* ext;
    bool (*check)(GpImage* photo);
};

// The photo read in a child process: what it read, in its exit status, and
// its peak memory.
Opened OpenInChild(const std::string& path, bool (*check)(GpImage*))
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Opened o;
        CQLImage image;
        UINT w = 0, h = 0;
        o.pixels = CQLImageCodec().LoadFile(path.c_str(), &image) == 1 && (image.GetSize(&w, &h), w == kSide) &&
                   h == kSide;
        image.Free();
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        GpBitmap* bitmap = nullptr;
        const std::u16string wide = Wide(path);
        if (GdipCreateBitmapFromFile(wide.c_str(), &bitmap) == Ok) {
            GpImage* photo = reinterpret_cast<GpImage*>(bitmap);
            UINT size = 0, count = 0;
            std::vector<BYTE> buffer;
            if (GdipGetPropertySize(photo, &size, &count) == Ok) {
                buffer.resize(std::max<UINT>(size, 1));
                auto* items = reinterpret_cast<PropertyItem*>(buffer.data());
                o.items = count == 0 || GdipGetAllPropertyItems(photo, size, count, items) == Ok;
                for (UINT i = 0; o.items && i < count; ++i)
                    if (items[i].id == 700)
                        o.items = items[i].length == PacketSize() &&
                                  crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(items[i].value),
                                        uInt(items[i].length)) == PacketCrc();
            }
            o.metadata = qlgdiplus::HasMetadata(photo);
            ::getrusage(RUSAGE_SELF, &after);
            o.checked = !check || check(photo);
            GdipDisposeImage(photo);
        }
        o.touchedPages = after.ru_minflt - before.ru_minflt;
        const bool ok = ::write(channel[1], &o, sizeof o) == ssize_t(sizeof o);
        ::_exit(ok ? 0 : 1);
    }
    ::close(channel[1]);
    Opened o;
    const bool read = child > 0 && ::read(channel[0], &o, sizeof o) == ssize_t(sizeof o);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (child > 0)
        ::wait4(child, &status, 0, &usage);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    o.peakKb = usage.ru_maxrss;
    return o;
}

class MetadataHostile : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/quillo-hostile-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        g_folder = folder;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(g_folder); }
};

TEST_P(MetadataHostile, OpensWithinBoundedMemory)
{
    const std::string path = g_folder + "/" + GetParam().name + GetParam().ext;
    GetParam().write(path);
    ASSERT_FALSE(HasFailure());
    const long filePages = long(std::filesystem::file_size(path) / 4096);
    const Opened o = OpenInChild(path, GetParam().check);
    std::filesystem::remove(path);
    RecordProperty("peak_kb", std::to_string(o.peakKb));
    RecordProperty("touched_pages", std::to_string(o.touchedPages));
    EXPECT_TRUE(o.pixels);
    EXPECT_TRUE(o.items);
    EXPECT_TRUE(o.metadata) << "what a save carries was read";
    EXPECT_TRUE(o.checked);
    EXPECT_GT(o.peakKb, 0);
    EXPECT_LT(o.peakKb, kBoundKb);
    // The block's memory is touched a few times over, not once for each of
    // its segments or entries (a profile joined anew for each chunk).
    EXPECT_LT(o.touchedPages, 6 * filePages + 4096);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MetadataHostile,
    ::testing::Values(Case{"IccProfileIn200Segments", WriteIccJpeg, ".jpg", ProfileSegmentsRead},
                      Case{"XmpPacketOf60MbInATiff", WriteXmpTiff, ".tif", nullptr},
                      Case{"XmpPacketOf60MbInAPng", WriteXmpPng, ".png", nullptr},
                      Case{"ExtendedXmpOf60MbInAJpeg", WriteExtendedXmpJpeg, ".jpg", ExtendedXmpSegmentsRead}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
