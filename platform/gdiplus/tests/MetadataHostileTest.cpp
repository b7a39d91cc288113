// Huge metadata blocks, made here once: a JPEG whose ICC profile fills 200
// segments, and a 60 MB XMP packet in a TIFF's item, a PNG's text chunk and a
// JPEG's extended XMP. Each photo opens in a process of its own, its pixels
// and its items read as the editor reads them, within a bound of peak memory;
// the profile's segments are joined without the memory of the whole profile
// touched again for each one.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/HugeBlocks.h"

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

namespace {

using namespace hugeblocks;

constexpr long kBoundKb = 300 * 1024;

std::string g_folder;

std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}


// Whether the photo's segments that a save carries are all there.
bool ProfileSegmentsRead(GpImage* photo)
{
    return qlgdiplus::CarriedSegmentBytes(photo) == IccSegmentBytes();
}

bool ExtendedXmpSegmentsRead(GpImage* photo)
{
    return qlgdiplus::CarriedSegmentBytes(photo) == ExtendedXmpSegmentBytes();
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
    bool (*write)(const std::string& path);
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
    ASSERT_TRUE(GetParam().write(path));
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
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(o.peakKb, kBoundKb);
    // The block's memory is touched a few times over, not once for each of
    // its segments or entries (a profile joined anew for each chunk).
    EXPECT_LT(o.touchedPages, 6 * filePages + 4096);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MetadataHostile,
    ::testing::Values(Case{"IccProfileIn200Segments", WriteIccJpeg, ".jpg", ProfileSegmentsRead},
                      Case{"XmpPacketOf60MbInATiff", WriteXmpTiff, ".tif", nullptr},
                      Case{"XmpPacketOf60MbInAPng", WriteXmpPng, ".png", nullptr},
                      Case{"ExtendedXmpOf60MbInAJpeg", WriteExtendedXmpJpeg, ".jpg", ExtendedXmpSegmentsRead}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
