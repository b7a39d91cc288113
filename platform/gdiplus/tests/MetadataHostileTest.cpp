// Huge metadata blocks, each photo made here and removed after: a JPEG whose
// ICC profile fills 200 segments, and a 60 MB XMP packet in a TIFF's item, a
// PNG's text chunk and a JPEG's extended XMP. Each photo opens in a process
// of its own, its pixels and its items read as the editor reads them, within
// a bound of peak memory; the block's memory is touched a few times over,
// not again for each of its segments.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/HugeBlocks.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
    long touchedPages = 0; // pages first touched while the items were read
};

struct Case {
    const char* name;
    bool (*write)(const std::string& path);
    const char* ext;
    bool (*check)(GpImage* photo);
};

// Whether the items read are whole, a TIFF's packet among them.
bool ItemsRead(GpImage* photo)
{
    UINT size = 0, count = 0;
    if (GdipGetPropertySize(photo, &size, &count) != Ok)
        return false;
    if (count == 0)
        return true;
    std::vector<BYTE> buffer(size);
    auto* items = reinterpret_cast<PropertyItem*>(buffer.data());
    if (GdipGetAllPropertyItems(photo, size, count, items) != Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (items[i].id == 700 && (items[i].length != PacketSize() ||
                                   crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(items[i].value),
                                         uInt(items[i].length)) != PacketCrc()))
            return false;
    return true;
}

// The photo opened as the editor opens it: its pixels, then its items.
Opened Open(const std::string& path, bool (*check)(GpImage*))
{
    Opened o;
    CQLImage image;
    UINT w = 0, h = 0;
    o.pixels = CQLImageCodec().LoadFile(path.c_str(), &image) == 1 && (image.GetSize(&w, &h), w == kSide) && h == kSide;
    image.Free();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    GpBitmap* bitmap = nullptr;
    const std::u16string wide = Wide(path);
    if (GdipCreateBitmapFromFile(wide.c_str(), &bitmap) != Ok)
        return o;
    GpImage* photo = reinterpret_cast<GpImage*>(bitmap);
    o.items = ItemsRead(photo);
    o.metadata = qlgdiplus::HasMetadata(photo);
    ::getrusage(RUSAGE_SELF, &after);
    o.touchedPages = after.ru_minflt - before.ru_minflt;
    o.checked = !check || check(photo);
    GdipDisposeImage(photo);
    return o;
}

// The photo opened in a child process, with that process's peak memory.
Opened OpenInChild(const std::string& path, bool (*check)(GpImage*))
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const Opened o = Open(path, check);
        ::_exit(::write(channel[1], &o, sizeof o) == ssize_t(sizeof o) ? 0 : 1);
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
        std::string folder = (std::filesystem::temp_directory_path() / "quillo-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        g_folder = folder;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(g_folder); }
};

TEST_P(MetadataHostile, OpensWithinBoundedMemory)
{
    const std::string path = g_folder + "/" + GetParam().name + GetParam().ext;
    ASSERT_TRUE(GetParam().write(path));
    [[maybe_unused]] const long filePages = long(std::filesystem::file_size(path) / 4096);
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
