// The album's batch over camera-size JPEGs against its peers, each run as a
// user would on this machine: ours is one process on all cores (its own
// threads), every peer one single-threaded process a core (xargs -P) over a
// share of the files. Ours and each peer run in alternating pairs; the
// medians and their ratio are printed.
//   BatchChain: resize by long side 1600, auto level, sharpen 70/2, JPEG Q90
//     4:2:0 with EXIF; against libvips (vips_batch_driver, the same steps)
//     and mogrify.
//   BatchResize: resize by long side 1600 and JPEG Q90 4:2:0 with EXIF;
//     against vipsthumbnail (which decodes shrunk, less work than ours) and
//     mogrify.
//   BatchMemory: ours alone on 10 and on 100 photos, for peak resident
//     memory, which must not grow with the length of the run.
#include "BenchSupport.h"
#include "CameraJpegs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kPairPhotos = 50;
constexpr int kRounds = 5;

const std::vector<std::string>& Inputs() { return CameraJpegs("batch-in"); }

std::vector<std::string> FirstInputs(int n)
{
    const auto& files = Inputs();
    return {files.begin(), files.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(files.size()))};
}

std::string DriverPath(const char* name = "batch_driver")
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An empty output folder of that name.
std::string Fresh(const std::string& name)
{
    const std::string out = BenchFolder() + "/" + name + "/";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out;
}

// The first photos, as one shell word each.
std::string Words(int photos)
{
    std::string words;
    for (const std::string& f : FirstInputs(photos))
        words += " '" + f + "'";
    return words;
}

// command over the first photos, one process a core, each with its share.
std::string OnEveryCore(const std::string& command, int photos)
{
    const std::string list = BenchFolder() + "/list" + std::to_string(photos) + ".txt";
    {
        std::ofstream out(list);
        for (const std::string& f : FirstInputs(photos))
            out << f << '\n';
    }
    const int share = (photos + Cores() - 1) / Cores();
    return "xargs -a '" + list + "' -d '\\n' -P " + std::to_string(Cores()) + " -n " + std::to_string(share) + " " +
           command;
}

double Ours(const std::string& mode, int photos)
{
    return TimeShell(DriverPath() + mode + " '" + Fresh("out-ours") + "'" + Words(photos));
}

double VipsChain(int photos)
{
    return TimeShell(OnEveryCore("env VIPS_CONCURRENCY=1 '" + DriverPath("vips_batch_driver") + "' '" +
                                     Fresh("out-vips") + "'",
                                 photos));
}

double VipsThumbnail(int photos)
{
    return TimeShell(OnEveryCore("env VIPS_CONCURRENCY=1 vipsthumbnail --size 1600x1600 -o '" + Fresh("out-vips") +
                                     "%s.jpg[Q=90,subsample-mode=on]'",
                                 photos));
}

double Mogrify(const std::string& steps, int photos)
{
    return TimeShell(OnEveryCore("env MAGICK_THREAD_LIMIT=1 mogrify -path '" + Fresh("out-mogrify") + "' " + steps +
                                     " -quality 90 -sampling-factor 2x2",
                                 photos));
}

const std::string kChainSteps = "-resize 1600x1600 -auto-level -unsharp 0x2+0.7";

const bool g_said = [] {
    std::printf("batch of %d photos %ux%u, %d cores: ours = one process, its own threads on all cores: decode, "
                "[chain: resample to long side 1600, auto level per channel, unsharp 70%% radius 2 | resize: "
                "resample to long side 1600], JPEG Q90 4:2:0 with EXIF; peers = one single-threaded process a core "
                "(xargs -P %d): vips_batch_driver = full decode, resize (Lanczos 3), each band stretched min..max, "
                "unsharp sigma 2 x 0.7, jpegsave Q90 4:2:0 with EXIF; vipsthumbnail = shrink-on-load decode, "
                "resize to 1600x1200, Q90 4:2:0 with EXIF; mogrify = [-resize 1600x1600 -auto-level -unsharp "
                "0x2+0.7 | -resize 1600x1600] -quality 90 -sampling-factor 2x2\n",
                kPairPhotos, kCameraJpegWidth, kCameraJpegHeight, Cores(), Cores());
    return true;
}();

void BM_BatchChainVsVips(benchmark::State& state)
{
    if (!std::filesystem::exists(DriverPath("vips_batch_driver"))) {
        state.SkipWithError("vips_batch_driver was not built: libvips-dev is missing (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "BatchChain ours / vips_batch_driver", kRounds, [] { return Ours("", kPairPhotos); },
                   [] { return VipsChain(kPairPhotos); });
}

void BM_BatchChainVsMogrify(benchmark::State& state)
{
    if (!Installed("mogrify")) {
        state.SkipWithError("mogrify is not installed (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "BatchChain ours / mogrify", kRounds, [] { return Ours("", kPairPhotos); },
                   [] { return Mogrify(kChainSteps, kPairPhotos); });
}

void BM_BatchResizeVsVipsthumbnail(benchmark::State& state)
{
    if (!Installed("vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail is not installed (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "BatchResize ours / vipsthumbnail", kRounds,
                   [] { return Ours(" --resize-only", kPairPhotos); }, [] { return VipsThumbnail(kPairPhotos); });
}

void BM_BatchResizeVsMogrify(benchmark::State& state)
{
    if (!Installed("mogrify")) {
        state.SkipWithError("mogrify is not installed (bench/run installs the peers)");
        return;
    }
    AlternatePairs(state, "BatchResize ours / mogrify", kRounds, [] { return Ours(" --resize-only", kPairPhotos); },
                   [] { return Mogrify("-resize 1600x1600", kPairPhotos); });
}

// ---- Peak memory of ours over the length of the run

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

long g_tenPhotosKb = 0;

void BM_BatchMemory(benchmark::State& state)
{
    const int photos = static_cast<int>(state.range(0));
    std::vector<std::string> args = {DriverPath(), Fresh("out-memory")};
    for (const std::string& f : FirstInputs(photos))
        args.push_back(f);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("batch_driver failed");
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        state.counters["cpu_over_wall"] = (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) / wall;
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        if (photos == 10)
            g_tenPhotosKb = usage.ru_maxrss;
        else if (g_tenPhotosKb > 0)
            state.counters["rss_over_10_photos"] = static_cast<double>(usage.ru_maxrss) / g_tenPhotosKb;
    }
}

} // namespace

BENCHMARK(BM_BatchChainVsVips)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BatchChainVsMogrify)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BatchResizeVsVipsthumbnail)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BatchResizeVsMogrify)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BatchMemory)->Arg(10)->Arg(kCameraJpegCount)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
