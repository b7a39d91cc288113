// Reading huge metadata blocks: a JPEG whose 12 MB ICC profile fills 200
// segments, and a 60 MB XMP packet in a TIFF's item, a PNG's iTXt chunk and
// a JPEG's extended XMP. Ours opens the photo's items as the editor, the
// album and the collage do (the profile and packet read whole, kept for a
// save); the peer, exiftool, hands out the same file's EXIF, IPTC, ICC profile
// and XMP blocks whole. Each side runs in a process of its own, in
// alternating pairs; the counters give both sides' peak memory too.
#include "BenchSupport.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/HugeBlocks.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Photo {
    const char* name;
    bool (*write)(const std::string& path);
    const char* ext;
};

const std::string& PathOf(const Photo& photo)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(photo.name);
    if (it == made.end()) {
        const std::string path = BenchFolder() + "/" + photo.name + photo.ext;
        it = made.emplace(photo.name, photo.write(path) ? path : std::string()).first;
    }
    return it->second;
}

// The photo's items, as the editor's EXIF record reads them.
bool ReadItems(const std::string& path)
{
    const std::u16string wide(path.begin(), path.end());
    GpImage* image = nullptr;
    if (GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(wide.c_str()), &image) != Ok)
        return false;
    UINT size = 0, count = 0;
    bool ok = GdipGetPropertySize(image, &size, &count) == Ok;
    if (ok && count) {
        std::vector<BYTE> items(size);
        ok = GdipGetAllPropertyItems(image, size, count, reinterpret_cast<PropertyItem*>(items.data())) == Ok;
    }
    GdipDisposeImage(image);
    return ok;
}

// Runs child (which returns its exit status) in a process of its own: its
// wall seconds (negative when it failed) and its peak memory.
double InChild(const std::function<int()>& child, long& peakKb)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child());
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    peakKb = std::max(peakKb, usage.ru_maxrss);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Exiftool(const std::string& path)
{
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execlp("exiftool", "exiftool", "-q", "-q", "-b", "-EXIF", "-IPTC", "-ICC_Profile", "-XMP", path.c_str(),
             static_cast<char*>(nullptr));
    return 127;
}

void Compare(benchmark::State& state, const Photo& photo)
{
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) {
        state.SkipWithError("exiftool is not installed (bench/run installs the peers)");
        return;
    }
    const std::string& path = PathOf(photo);
    if (path.empty()) {
        state.SkipWithError("the photo could not be written");
        return;
    }
    long oursKb = 0, peerKb = 0;
    AlternatePairs(
        state, photo.name, 5, [&] { return InChild([&] { return ReadItems(path) ? 0 : 1; }, oursKb); },
        [&] { return InChild([&] { return Exiftool(path); }, peerKb); });
    state.counters["ours_peak_mb"] = double(oursKb) / 1024;
    state.counters["peer_peak_mb"] = double(peerKb) / 1024;
}

const int kRegistered = [] {
    static const Photo photos[] = {
        {"IccProfileIn200Segments", hugeblocks::WriteIccJpeg, ".jpg"},
        {"XmpPacketOf60MbInATiff", hugeblocks::WriteXmpTiff, ".tif"},
        {"XmpPacketOf60MbInAPng", hugeblocks::WriteXmpPng, ".png"},
        {"ExtendedXmpOf60MbInAJpeg", hugeblocks::WriteExtendedXmpJpeg, ".jpg"},
    };
    for (const Photo& photo : photos)
        benchmark::RegisterBenchmark(photo.name, Compare, photo)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    return 0;
}();

} // namespace
