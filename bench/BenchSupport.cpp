/*
 * Builds the benchmarks' shared inputs and timing helpers. The synthetic images and their PPM
 * copies live in function-local statics and are made on first use. The images are written into one
 * per-process scratch folder, which creates itself and registers its own removal at exit. RunPeer
 * times a shell command per benchmark iteration. AlternatePairs interleaves two wall-time
 * callbacks, such as ones built on TimeShell, and reports both medians on the benchmark state.
 */
#include "bench/BenchSupport.h"

#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

void MakeSyntheticPhoto(CQLImage& image, unsigned width, unsigned height)
{
    // A nonzero result from Create is taken as failure; no benchmark can run without its input, so
    // the process stops.
    if (image.Create(width, height) != 0)
        std::abort();
    // The seed is fixed and reset on every call, so the photo and the preview get the same noise
    // sequence on every run.
    std::uint32_t noise = 12345;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* p = reinterpret_cast<BYTE*>(image.GetBuffer(0, y));
        for (unsigned x = 0; x < width; ++x, p += 4) {
            noise = noise * 1664525u + 1013904223u;
            // The top bits of the generator, masked to 0..15: a faint texture over the gradients.
            const unsigned n = (noise >> 24) & 15;
            // Channel 0 ramps with x. At width 6000 and x 3000 it is 127 + n. Its largest ramp
            // value is 254, so n can push it past 255: 254 + 15 = 269, which the mask wraps to 13.
            p[0] = static_cast<BYTE>((x * 255 / width + n) & 255);
            p[1] = static_cast<BYTE>((y * 255 / height + n) & 255);
            // (x + y) * 127 / (width + height) is 0..126; with 64 added it is 64..190, and 205 at
            // most with n, so this channel never wraps.
            p[2] = static_cast<BYTE>(((x + y) * 127 / (width + height) + 64 + n) & 255);
            p[3] = 255;
        }
    }
}

const CQLImage& SyntheticPhoto()
{
    static CQLImage photo;
    // An empty area marks the image as not yet made, so the 24-megapixel build happens on the
    // first call only.
    if (photo.GetAreaByteSize() == 0)
        MakeSyntheticPhoto(photo, kPhotoWidth, kPhotoHeight);
    return photo;
}

const CQLImage& SyntheticPreview()
{
    static CQLImage preview;
    if (preview.GetAreaByteSize() == 0)
        MakeSyntheticPhoto(preview, kPreviewWidth, kPreviewHeight);
    return preview;
}

std::string WritePpm(const CQLImage& image, const std::string& name)
{
    // The file is opened with "wb", so an image saved earlier under the same name is overwritten.
    const std::string path = BenchFolder() + "/" + name;
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    // One row buffer of three bytes a pixel is reused for every row; std::size_t keeps w * 3 from
    // overflowing unsigned int.
    std::vector<unsigned char> row(std::size_t{w} * 3);
    for (UINT y = 0; y < h; ++y) {
        const BYTE* s = image.GetBuffer(0, static_cast<int>(y));
        for (UINT x = 0; x < w; ++x, s += 4) {
            // PPM stores R, G, B; the buffer keeps them as bytes 2, 1, 0, so they are swapped
            // here, and byte 3 (alpha) is dropped.
            row[x * 3] = s[2];
            row[x * 3 + 1] = s[1];
            row[x * 3 + 2] = s[0];
        }
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size())
            std::abort();
    }
    std::fclose(f);
    return path;
}

const std::string& PeerInputPpm(bool preview)
{
    // Each file is written at most once per process, and the preview's only when a caller first
    // asks for it.
    static const std::string photoPath = WritePpm(SyntheticPhoto(), "photo.ppm");
    if (!preview)
        return photoPath;
    static const std::string previewPath = WritePpm(SyntheticPreview(), "preview.ppm");
    return previewPath;
}

int Cores() { return static_cast<int>(imagecore::ThreadCount()); }

const std::string& BenchFolder()
{
    // Never destroyed: the removal at exit runs after the statics made
    // later than its registration are gone, and it needs the name.
    static const std::string& folder = *new std::string([] {
        // The process id in the name keeps benchmark processes that run at once from sharing, or
        // removing, each other's folder.
        std::string path = (std::filesystem::temp_directory_path() / ("quillo-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
        // Registered inside the one-time initializer, so the removal is queued once. Its call to
        // BenchFolder() returns the string already built.
        std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
        return path;
    }());
    return folder;
}

void RunPeer(benchmark::State& state, const std::string& command)
{
    // The text before the first space; the whole command when it has no space, since find returns
    // npos.
    const std::string program = command.substr(0, command.find(' '));
    // Run through sh; a nonzero status means the program is not on the PATH.
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError((program + " is not installed (bench/run installs the peers)").c_str());
        return;
    }
    for (auto _ : state) {
        // Any nonzero exit status ends the benchmark with an error instead of timing a failed run.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("peer failed: " + command).c_str());
            return;
        }
    }
}

double TimeShell(const std::string& command)
{
    const auto t0 = std::chrono::steady_clock::now();
    // Only stdout is discarded; stderr still shows. The time includes starting the shell.
    if (std::system((command + " >/dev/null").c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

namespace {

double Median(std::vector<double> v)
{
    // v is a copy, so sorting leaves the caller's vector as it was. For example, {3, 1, 2} gives 2
    // and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

void AlternatePairs(benchmark::State& state, const std::string& name, int rounds, const std::function<double()>& ours,
                    const std::function<double()>& peer)
{
    for (auto _ : state) {
        std::vector<double> o, p;
        for (int r = 0; r < rounds; ++r) {
            // Ours goes first in even rounds and the peer in odd ones; with 5 rounds, ours leads 3
            // times.
            const bool peerFirst = r % 2 == 1;
            const double a = peerFirst ? peer() : ours();
            const double b = peerFirst ? ours() : peer();
            // Maps the first and second results back to ours and the peer, whatever the order was.
            const double os = peerFirst ? b : a, ps = peerFirst ? a : b;
            if (os < 0 || ps < 0) {
                state.SkipWithError((name + ": " + (os < 0 ? "ours" : "the peer") + " failed").c_str());
                return;
            }
            o.push_back(os);
            p.push_back(ps);
        }
        const double om = Median(o), pm = Median(p);
        // Sets the reported time to ours' median, which takes effect only under UseManualTime().
        state.SetIterationTime(om);
        state.counters["ours_s"] = om;
        state.counters["peer_s"] = pm;
        // A ratio below 1 means ours was faster.
        state.counters["ratio"] = om / pm;
        std::printf("%s: ours %.3f s, peer %.3f s, ours/peer %.2f (medians of %d alternating pairs)\n", name.c_str(), om,
                    pm, om / pm, rounds);
        // Flushed so the line appears next to the benchmark library's own output.
        std::fflush(stdout);
    }
}
