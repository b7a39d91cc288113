// Batch RAW conversion: 1,000 names (hard links to 10 distinct mosaic DNGs of
// 1 to 3 megapixels) converted to JPEG by BatchConverter in a fresh process,
// and the first 100 names the same way: the peak resident memory of the two
// runs (it must not grow with the number of files) and the time per file.
// The first 100 names against dcraw_emu -q 3 piped into cjpeg -quality 99
// -sample 1x1, run as a user would on this machine: one single-threaded
// conversion a core (xargs -P), while ours converts on all cores itself; in
// alternating pairs, medians and their ratio printed.
#include "BenchSupport.h"

#include "develop/BatchConverter.h"
#include "platform/raw/tests/RawTestFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Each name i links source i % kDistinct, so every distinct DNG has 100 names.
constexpr int kDistinct = 10;
constexpr int kNames = 1000;

std::string NameOf(int i)
{
    char name[32];
    // Zero-padded to four digits, so that PeerRun's ls -1 | head lists f0000 onwards in the same
    // order as the names ChildMain converts.
    std::snprintf(name, sizeof name, "f%04d.dng", i);
    return name;
}

// The distinct files and their 1,000 names, made once.
const std::string& NamesFolder()
{
    static const std::string folder = [] {
        const std::string root = BenchFolder() + "/batch";
        fs::create_directories(root + "/src");
        fs::create_directories(root + "/names");
        std::vector<std::string> sources;
        for (int i = 0; i < kDistinct; ++i) {
            RawTestDng dng;
            // Since & binds after * and /, the height is the 3:4 height rounded down to even. For
            // i 0 that gives 1152 x 864; for i 9, 1944 x 1458.
            dng.width = 1152 + i * 88; // 1.0 to 2.8 megapixels
            dng.height = dng.width * 3 / 4 & ~1;
            const std::string path = root + "/src/s" + std::to_string(i) + ".dng";
            if (!WriteRawTestDng(path, dng))
                std::abort();
            sources.push_back(path);
        }
        for (int i = 0; i < kNames; ++i)
            fs::create_hard_link(sources[i % kDistinct], root + "/names/" + NameOf(i));
        return root + "/names/";
    }();
    return folder;
}

double CpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long peakKb = 0;
};

// This program again, converting the first count names into out.
ChildRun ConvertInFreshProcess(int count, const std::string& out)
{
    fs::remove_all(out);
    fs::create_directories(out);
    // This same binary is started again with --batch-child, which main sends to ChildMain.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string n = std::to_string(count);
    const std::string folder = NamesFolder();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--batch-child"), const_cast<char*>(n.c_str()),
                    const_cast<char*>(folder.c_str()), const_cast<char*>(out.c_str()), nullptr};
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // The child gets this process's environment; if the spawn fails, run.ok stays false.
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 gives the child's own usage, so peakKb and the CPU time measure the conversion alone,
    // apart from the benchmark process.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds = CpuSeconds(usage);
    // Counts as success only on a normal exit with status 0; a child killed by a signal fails.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Ignores progress and counts failures: every Status text that does not end in " - OK" counts as
// one.
class CountingReport : public develop::BatchReport {
public:
    void SelectRow(int) override {}
    void BatchPercent(int) override {}
    void FileStage(const std::string&, int) override {}
    void Status(int, const std::string& text) override
    {
        // A text shorter than the suffix cannot end with it, so it counts as a failure.
        if (text.size() < 5 || text.compare(text.size() - 5, 5, " - OK") != 0)
            ++failed;
    }
    int failed = 0;
};

int ChildMain(int count, const std::string& folder, const std::string& out)
{
    develop::BatchSettings settings;
    for (int i = 0; i < count; ++i) {
        settings.entries.push_back({NameOf(i), folder + NameOf(i)});
        settings.order.push_back(i);
    }
    // The output folder is given with a trailing slash.
    settings.folder = out + "/";
    CountingReport report;
    // Stays 0 for the whole run, so the batch is never cancelled.
    std::atomic<int> cancel{0};
    develop::BatchConverter(std::move(settings), report, cancel).Run();
    // Any file not reported OK makes the exit status 1, which the parent reads as a failed run.
    return report.failed == 0 ? 0 : 1;
}

void BM_BatchConverter(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string out = BenchFolder() + "/batch/out" + std::to_string(count);
    ChildRun run;
    // A single iteration; run is kept past the loop for the counters.
    for (auto _ : state) {
        run = ConvertInFreshProcess(count, out);
        if (!run.ok) {
            state.SkipWithError("the batch failed");
            return;
        }
    }
    // The output is removed so the next argument starts from an empty folder and the disk does not
    // fill.
    fs::remove_all(out);
    state.counters["peak_rss_kb"] = static_cast<double>(run.peakKb);
    // The per-file figures divide the child's whole run, start-up included, by the number of
    // files.
    state.counters["ms_per_file"] = run.seconds * 1000.0 / count;
    state.counters["cpu_ms_per_file"] = run.cpuSeconds * 1000.0 / count;
    std::printf("BatchConverter, %d files: peak resident %ld kB, %.1f ms a file (CPU %.1f ms)\n", count, run.peakKb,
                run.seconds * 1000.0 / count, run.cpuSeconds * 1000.0 / count);
}
BENCHMARK(BM_BatchConverter)->Arg(100)->Arg(kNames)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr int kPairFiles = 100;

void SayWhatEachSideDoes()
{
    std::printf("RAW batch of %d DNGs (1 to 3 MP), %d cores: ours = BatchConverter in a fresh process on all cores: "
                "AHD, camera white balance, brightened, sharpen 50, JPEG Q99 4:4:4 with EXIF; peer = one "
                "single-threaded process pair a core (xargs -P %d, OMP_NUM_THREADS=1): dcraw_emu -q 3 (AHD, camera "
                "white balance) | cjpeg -quality 99 -sample 1x1\n",
                kPairFiles, Cores(), Cores());
}

double PeerRun(int count)
{
    const std::string out = BenchFolder() + "/batch/peer";
    fs::remove_all(out);
    fs::create_directories(out);
    // Lists the names, takes the first count and runs up to Cores() shells at once. Each shell
    // gets a name as $1 and the output folder as $2, and pipes dcraw_emu's stdout (-Z -) into
    // cjpeg. OMP_NUM_THREADS=1 is inherited by every child.
    std::string command = "cd '" + NamesFolder() + "' && ls -1 | head -n " + std::to_string(count) +
                          " | OMP_NUM_THREADS=1 xargs -P " + std::to_string(Cores()) +
                          " -I{} sh -c 'dcraw_emu -q 3 -Z - \"$1\" | cjpeg -quality 99 -sample 1x1 > \"$2/$1.jpg\"' _ {} '" +
                          out + "'";
    return TimeShell(command);
}

void BM_BatchConverterVsDcrawEmuCjpeg(benchmark::State& state)
{
    // Both peer programs are checked here, since RunPeer is not used and only checks the first
    // word of a command.
    if (std::system("command -v dcraw_emu >/dev/null 2>&1 && command -v cjpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("dcraw_emu or cjpeg is not installed (bench/run installs the peers)");
        return;
    }
    const std::string out = BenchFolder() + "/batch/ours";
    AlternatePairs(state, "RawBatch ours / dcraw_emu|cjpeg", 5,
                   [&] {
                       // Each call empties and refills the same output folder.
                       const ChildRun run = ConvertInFreshProcess(kPairFiles, out);
                       // Returns -1 on failure, which AlternatePairs turns into a skip.
                       return run.ok ? run.seconds : -1;
                   },
                   [] { return PeerRun(kPairFiles); });
}
// Iterations(1) and UseManualTime(), as AlternatePairs requires.
BENCHMARK(BM_BatchConverterVsDcrawEmuCjpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Exactly four arguments after the program name, the first being the flag, selects child mode
    // and bypasses the benchmark library.
    if (argc == 5 && std::string(argv[1]) == "--batch-child")
        return ChildMain(std::atoi(argv[2]), argv[3], argv[4]);
    SayWhatEachSideDoes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
