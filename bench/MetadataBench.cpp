// Reading huge metadata blocks: a JPEG whose 12 MB ICC profile fills 200
// segments, and a 60 MB XMP packet in a TIFF's item, a PNG's iTXt chunk and
// a JPEG's extended XMP. Ours opens the photo's items as the editor, the
// album and the collage do (the profile and packet read whole, kept for a
// save); the peer, exiftool, hands out the same file's EXIF, IPTC, ICC profile
// and XMP blocks whole. Each side runs in a process of its own, in
// alternating pairs; the counters give both sides' peak memory too.
//
// WholeOpen: each program started on the same four files as its user starts
// it (offscreen, a private home and program folder), until its photo shows:
// the editor, the quick viewer and the collage given the photo, the album
// opening the photo's folder at it (thumbnail and panes). A program has
// shown its photo when it has used no CPU for a second; its time is up to
// its last use, its CPU and peak memory its whole process's. Each is timed
// beside its start on a plain photo of the same size and exiftool reading
// the same file (-a -G1 -n, every block), in alternating rounds, medians
// printed as a table. The developer opens camera RAW files alone, none of
// these.
#include "BenchSupport.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/HugeBlocks.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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

// Whether exiftool is there and the photo was written; else the benchmark
// is skipped with the reason.
bool ReadyToCompare(benchmark::State& state, const std::string& path)
{
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) {
        state.SkipWithError("exiftool is not installed (bench/run installs the peers)");
        return false;
    }
    if (path.empty()) {
        state.SkipWithError("the photo could not be written");
        return false;
    }
    return true;
}

void Compare(benchmark::State& state, const Photo& photo)
{
    const std::string& path = PathOf(photo);
    if (!ReadyToCompare(state, path))
        return;
    long oursKb = 0, peerKb = 0;
    AlternatePairs(
        state, photo.name, 5, [&] { return InChild([&] { return ReadItems(path) ? 0 : 1; }, oursKb); },
        [&] { return InChild([&] { return Exiftool(path); }, peerKb); });
    state.counters["ours_peak_mb"] = double(oursKb) / 1024;
    state.counters["peer_peak_mb"] = double(peerKb) / 1024;
}

// ---- the programs' whole open ----

namespace fs = std::filesystem;

// One process's run: wall seconds (negative when it failed), CPU seconds of
// all its threads, peak memory.
struct Run {
    double wall = -1, cpu = 0;
    long peakKb = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Runs {
    std::vector<double> wall, cpu;
    long peakKb = 0;
    void Add(const Run& r)
    {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        peakKb = std::max(peakKb, r.peakKb);
    }
};

// end: when it showed its photo; unset, when it ended.
Run Finished(pid_t pid, std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point end)
{
    int status = 0;
    rusage usage{};
    Run run;
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    const bool ended = end == std::chrono::steady_clock::time_point{};
    if (ended && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        return run;
    run.wall = std::chrono::duration<double>((ended ? std::chrono::steady_clock::now() : end) - t0).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKb = usage.ru_maxrss;
    return run;
}

// The process's CPU ticks so far, its threads' that ended included; -1 once it is gone.
long Ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(at + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 3 && field == "Z")
            return -1;
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// args[0] started with env added, its output discarded, until it has used no
// CPU for a second (then killed; its time is up to its last use), or until
// it ends by itself when untilIdle is false.
Run Start(const std::vector<std::string>& args, const std::vector<std::string>& env, bool untilIdle)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return {};
    if (!untilIdle)
        return Finished(pid, t0, {});
    auto last = t0;
    long seen = 0;
    bool ok = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        const long ticks = Ticks(pid);
        if (ticks < 0)
            break; // it ended: no photo shown
        if (ticks != seen) {
            seen = ticks;
            last = now;
        }
        if (now - last > std::chrono::seconds(1)) {
            ok = seen > 0;
            break;
        }
        if (now - t0 > std::chrono::seconds(120))
            break;
    }
    ::kill(pid, SIGKILL);
    Run run = Finished(pid, t0, last);
    if (!ok)
        run.wall = -1;
    return run;
}

struct Program {
    const char* name;
    bool album; // opens the photo's folder at it, from its profile
};

const Program kPrograms[] = {
    {"QuilloEditor", false},
    {"QuilloGlance", false},
    {"QuilloCollage", false},
    {"QuilloShelf", true},
};

// A fresh private tree for one start: home, settings and a program folder
// of links to the build's (its own copy of the program, whose folder holds
// its profile), and the photo linked into a folder of its own. The
// environment to start it with.
std::vector<std::string> FreshTree(const Program& program, const std::string& photo, std::string& exe,
                                   std::string& shown)
{
    static int count = 0;
    const std::string root = BenchFolder() + "/open" + std::to_string(++count) + "/";
    static const std::string programs = [] {
        // Copied once into this file system, then linked into each tree.
        const std::string folder = BenchFolder() + "/programs/";
        fs::create_directories(folder);
        for (const Program& p : kPrograms)
            fs::copy_file(fs::path(QUILLO_PROGRAM_DIR) / p.name, fs::path(folder) / p.name);
        return folder;
    }();
    for (const char* sub : {"home", "config", "cache", "data", "runtime", "tmp", "bin", "photo"})
        fs::create_directories(root + sub);
    fs::permissions(root + "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(QUILLO_PROGRAM_DIR, ec)) {
        const std::string name = entry.path().filename().string();
        const bool program = name.starts_with("Quillo") && name.find('.') == std::string::npos;
        if (!program && !name.ends_with(".ini") && name != "FolderSet")
            fs::create_symlink(entry.path(), root + "bin/" + name, ec);
    }
    exe = root + "bin/" + program.name;
    fs::create_hard_link(programs + program.name, exe);
    std::string profile = "[General]\nUserName=Bench\n[Tip]\nStartUp=1\n[Open]\nTip=0\n";
    shown.clear();
    if (!photo.empty()) {
        shown = root + "photo/" + fs::path(photo).filename().string();
        fs::create_hard_link(photo, shown);
        if (program.album)
            profile += "[Project]\nLastVisit=" + shown + "\n";
    }
    std::ofstream(root + "bin/Quillo.ini") << profile;
    return {"HOME=" + root + "home", "XDG_CONFIG_HOME=" + root + "config", "XDG_CACHE_HOME=" + root + "cache",
            "XDG_DATA_HOME=" + root + "data", "XDG_RUNTIME_DIR=" + root + "runtime", "TMPDIR=" + root + "tmp",
            "QT_QPA_PLATFORM=offscreen"};
}

Run StartProgram(const Program& program, const std::string& photo)
{
    std::string exe, shown;
    const std::vector<std::string> env = FreshTree(program, photo, exe, shown);
    std::vector<std::string> args = {exe};
    if (!shown.empty() && !program.album)
        args.push_back(shown);
    return Start(args, env, true);
}

// Each program's start on a plain photo of the same size, without metadata:
// what its start and open cost before any huge block.
const std::map<std::string, Runs>& PlainStarts()
{
    static const std::map<std::string, Runs> starts = [] {
        const std::string plain = BenchFolder() + "/plain.jpg";
        const previewphotos::Bytes jpeg = previewphotos::Picture(hugeblocks::kSide, hugeblocks::kSide);
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        std::map<std::string, Runs> s;
        for (int round = 0; round < 3; ++round)
            for (const Program& p : kPrograms)
                s[p.name].Add(StartProgram(p, plain));
        return s;
    }();
    return starts;
}

// A row of the table: when the photo showed, the CPU of the whole start and
// what it took beyond the plain photo's, peak memory, and both CPU times
// over exiftool's. The CPU is the measure: a program's wall time to its last
// use counts its timers' waits too.
void PrintRow(const std::string& photo, const std::string& who, const Runs& r, double plainCpu, double peerCpu)
{
    const double cpu = Median(r.cpu), more = cpu - plainCpu;
    std::printf("%-26s %-14s %9.0f %9.0f %9.0f %8.0f", photo.c_str(), who.c_str(), Median(r.wall) * 1e3, cpu * 1e3,
                more * 1e3, double(r.peakKb) / 1024);
    if (peerCpu > 0)
        std::printf(" %9.2f %9.2f", cpu / peerCpu, more / peerCpu);
    std::printf("\n");
}

void WholeOpen(benchmark::State& state, const Photo& photo)
{
    const std::string& path = PathOf(photo);
    if (!ReadyToCompare(state, path))
        return;
    for (const Program& p : kPrograms)
        if (!fs::exists(fs::path(QUILLO_PROGRAM_DIR) / p.name)) {
            state.SkipWithError((std::string(p.name) + " is not built").c_str());
            return;
        }
    const std::map<std::string, Runs>& starts = PlainStarts();
    for (auto _ : state) {
        std::map<std::string, Runs> ours;
        Runs peer;
        for (int round = 0; round < 3; ++round) {
            const bool peerFirst = round % 2 == 1;
            if (peerFirst)
                peer.Add(Start({"exiftool", "-a", "-G1", "-n", path}, {}, false));
            for (const Program& p : kPrograms)
                ours[p.name].Add(StartProgram(p, path));
            if (!peerFirst)
                peer.Add(Start({"exiftool", "-a", "-G1", "-n", path}, {}, false));
        }
        auto failed = [](const Runs& runs) { return std::count(runs.wall.begin(), runs.wall.end(), -1.0) != 0; };
        if (failed(peer)) {
            state.SkipWithError("exiftool failed");
            return;
        }
        for (const auto& [name, runs] : ours)
            if (failed(runs)) {
                state.SkipWithError((name + " did not show the photo").c_str());
                return;
            }
        const double peerCpu = Median(peer.cpu);
        static bool headed = false;
        if (!headed) {
            headed = true;
            std::printf("\n%-26s %-14s %9s %9s %9s %8s %9s %9s\n", "photo", "program", "shown ms", "cpu ms",
                        "beyond ms", "peak MB", "cpu/et", "beyond/et");
            for (const auto& [name, runs] : starts)
                PrintRow("plain 64x64 JPEG", name, runs, Median(runs.cpu), 0);
        }
        double slowest = 0;
        for (const Program& p : kPrograms) {
            const Runs& r = ours[p.name];
            slowest = std::max(slowest, Median(r.cpu));
            PrintRow(photo.name, p.name, r, Median(starts.at(p.name).cpu), peerCpu);
            state.counters[std::string(p.name) + "_cpu_ms"] = Median(r.cpu) * 1e3;
            state.counters[std::string(p.name) + "_mb"] = double(r.peakKb) / 1024;
        }
        PrintRow(photo.name, "exiftool", peer, 0, peerCpu);
        std::fflush(stdout);
        state.counters["exiftool_cpu_ms"] = peerCpu * 1e3;
        // The benchmark's time: the CPU of the slowest program's open.
        state.SetIterationTime(slowest);
    }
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
    for (const Photo& photo : photos)
        benchmark::RegisterBenchmark((std::string("WholeOpen/") + photo.name).c_str(), WholeOpen, photo)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    return 0;
}();

} // namespace
