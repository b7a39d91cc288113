// An HTML gallery of camera-size JPEGs (thumbnails at 128, small images at
// 640, a page per photo) against the peers making the same two images, each
// run as a user would on this machine: ours in-process on all cores (its own
// threads), vipsthumbnail and mogrify as one single-threaded process a core
// (xargs -P), once for each size. Ours and each peer run in alternating
// pairs; the medians and their ratio are printed.
#include "BenchSupport.h"
#include "CameraJpegs.h"

#include "album/tools/WebExportThread.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Each benchmark first checks that its peer is on the path, then hands AlternatePairs two
// functions that each make one gallery and return its seconds. Ours writes resource stubs, fills
// the export settings and runs the scan and the export inside its clock. The peer functions join
// one shell line per size, built by OnEveryCore, and time them with TimeShell. Output folders are
// emptied by Fresh before every run. The input photos come from CameraJpegs, and the input folder
// is derived from the first photo's path.
constexpr int kGalleryPhotos = 50;
// Passed to AlternatePairs as the number of rounds for each comparison.
constexpr int kRounds = 5;

const std::vector<std::string>& Photos() { return CameraJpegs("web-in", kGalleryPhotos); }

const std::string& InputFolder()
{
    // Keeps the first photo's path up to and including its last slash, so ".../web-in/photo0.jpg"
    // gives ".../web-in/". It is computed once and needs Photos() to hold at least one path.
    static const std::string folder = Photos().front().substr(0, Photos().front().rfind('/') + 1);
    return folder;
}

// The output of an earlier round is removed, so no run sees its files. The trailing slash lets
// callers append names or patterns directly.
std::string Fresh(const std::string& name)
{
    const std::string out = BenchFolder() + "/" + name + "/";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out;
}

bool Installed(const std::string& program)
{
    // The shell's command -v exits with 0 only when it finds the program; its output is discarded.
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

double Ours()
{
    const std::string resources = BenchFolder() + "/webexport/";
    std::filesystem::create_directories(resources);
    // Each resource file holds only the text "GIF89a".
    for (const char* name : {"folder.gif", "prev.gif", "next.gif"})
        std::ofstream(resources + name) << "GIF89a";
    const std::string templates = QUILLO_SOURCE_DIR "/assets/webexport/";
    shelf::WebExportSettings settings;
    settings.destination = Fresh("web-out");
    settings.sourceRoot = InputFolder();
    settings.resourceFolder = resources;
    settings.indexTemplate = templates + "thumbindex.htm";
    settings.pageTemplate = templates + "image.htm";
    settings.threads = 0; // all cores
    // The clock starts before the folder scan, so the scan counts in ours.
    const auto t0 = std::chrono::steady_clock::now();
    settings.root = shelf::ScanWebExportTree(InputFolder(), &settings.photosFound);
    shelf::WebExportThread(settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Gives -1 instead of a time when the export left any message.
    return settings.TakeMessages().empty() ? seconds : -1;
}

// command over every photo, one process a core, each with its share.
std::string OnEveryCore(const std::string& command)
{
    // Rounds up: with 50 photos and 8 cores the share is (50 + 7) / 8 = 7, so xargs runs up to 8
    // processes, seven with 7 files and the last with 1.
    const int share = (kGalleryPhotos + Cores() - 1) / Cores();
    return "ls -1 '" + InputFolder() + "'*.jpg | xargs -d '\\n' -P " + std::to_string(Cores()) + " -n " +
           std::to_string(share) + " " + command;
}

double Vipsthumbnail()
{
    const std::string thumbs = Fresh("web-vips-thumb"), small = Fresh("web-vips-small");
    // The two sizes are joined by && and timed as one shell line, so the 640 pass runs only after
    // the 128 pass succeeds.
    return TimeShell(OnEveryCore("env VIPS_CONCURRENCY=1 vipsthumbnail --size 128x128 -o '" + thumbs +
                                 "%s_thumb.jpg[Q=85]'") +
                     " && " + OnEveryCore("env VIPS_CONCURRENCY=1 vipsthumbnail --size 640x640 -o '" + small +
                                          "%s_small.jpg[Q=75]'"));
}

double Mogrify()
{
    const std::string thumbs = Fresh("web-mogrify-thumb"), small = Fresh("web-mogrify-small");
    return TimeShell(OnEveryCore("env MAGICK_THREAD_LIMIT=1 mogrify -path '" + thumbs +
                                 "' -thumbnail 128x128 -quality 85") +
                     " && " + OnEveryCore("env MAGICK_THREAD_LIMIT=1 mogrify -path '" + small +
                                          "' -resize 640x640 -quality 75"));
}

void BM_GalleryVsVipsthumbnail(benchmark::State& state)
{
    if (!Installed("vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail is not installed (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "Gallery ours / vipsthumbnail", kRounds, Ours, Vipsthumbnail);
}

void BM_GalleryVsMogrify(benchmark::State& state)
{
    if (!Installed("mogrify")) {
        state.SkipWithError("mogrify is not installed (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "Gallery ours / mogrify", kRounds, Ours, Mogrify);
}

// Printed once during static initialisation, before any benchmark runs.
const bool g_said = [] {
    std::printf("gallery of %d photos %ux%u, %d cores: ours = in-process on all cores: decode, resample to 128 and "
                "640, sharpen, JPEG 85 and 75 4:2:0, a page per photo and the index; peers = one single-threaded "
                "process a core (xargs -P %d), one pass a size: vipsthumbnail = shrink-on-load decode, resize to 128 "
                "and to 640, Q85 and Q75 4:2:0; mogrify = -thumbnail 128x128 -quality 85, then -resize 640x640 "
                "-quality 75\n",
                kGalleryPhotos, kCameraJpegWidth, kCameraJpegHeight, Cores(), Cores());
    return true;
}();

} // namespace

// One iteration each, with manual time, so the reported time is the one the benchmark sets rather
// than the wall time around it.
BENCHMARK(BM_GalleryVsVipsthumbnail)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_GalleryVsMogrify)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
