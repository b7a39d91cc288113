// The quick viewer on a 24-megapixel JPEG: a "next" step to its notice (the
// neighbour decoded ahead) and the window's copy of it, against djpeg
// decoding that photo; a best-fit repaint into 1920 x 1080; one drag step at
// 100 %. And the viewer's peak memory opening a 16000 x 16000 picture of each
// kind (JPEG, PNG, TIFF in 128-row strips and in tiles, BMP), each in a
// child process of its own: the bar is one decoded picture and a little.
#include "bench/BenchSupport.h"
#include "bench/HugePicture.h"
#include "glance/GlanceView.h"
#include "glance/PhotoFolder.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// Three copies of the photo in their own folder.
const std::string& PhotoFolderPath()
{
    // Built once per process: a.jpg is encoded from the synthetic photo, then b.jpg and c.jpg are
    // byte copies of it, so the folder has neighbours for Next to step to.
    static const std::string folder = [] {
        const std::string dir = BenchFolder() + "/glance/";
        std::filesystem::create_directories(dir);
        CQLImageCodec codec;
        // Aborts on failure because every benchmark here that uses the folder needs a.jpg.
        if (!codec.SaveJpegFile((dir + "a.jpg").c_str(), &SyntheticPhoto(), 90, 72))
            std::abort();
        std::filesystem::copy_file(dir + "a.jpg", dir + "b.jpg");
        std::filesystem::copy_file(dir + "a.jpg", dir + "c.jpg");
        return dir;
    }();
    return folder;
}

void BM_NextToNotice(benchmark::State& state)
{
    // The codec is started before the folder opens anything.
    CQLImageCodec::Start();
    glance::PhotoFolder folder;
    folder.Open(PhotoFolderPath() + "a.jpg", [] {});
    glance::PhotoFolder::Photo shown;
    // The benchmark's argument is 0 or 1 (Arg(0), Arg(1)): 1 adds copying the current photo inside
    // the callback, so that copy counts in the time.
    const bool withTake = state.range(0) != 0; // as the window takes the photo it shows
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // noticed starts equal to start, so if the callback has not run by the time Next returns,
        // the iteration records zero.
        auto noticed = start;
        folder.Next([&] {
            if (withTake)
                shown = folder.Current();
            noticed = std::chrono::steady_clock::now();
        });
        // With UseManualTime, only this start-to-notice span is reported, not the whole loop body.
        state.SetIterationTime(std::chrono::duration<double>(noticed - start).count());
    }
}
BENCHMARK(BM_NextToNotice)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_Peer_DjpegDecode(benchmark::State& state)
{
    // RunPeer runs the command line; djpeg decodes the same a.jpg to PPM and discards it to
    // /dev/null.
    RunPeer(state, "djpeg -ppm -outfile /dev/null " + PhotoFolderPath() + "a.jpg");
}
BENCHMARK(BM_Peer_DjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1920 x 1080 view on an offscreen window showing the photo.
struct ViewFixture {
    ViewFixture()
    {
        // argc, the name and argv are static, like the QApplication, so they stay valid for the
        // application's whole life; a second fixture reuses the same application.
        static int argc = 1;
        static char name[] = "bench_glance";
        static char* argv[] = {name, nullptr};
        // Set before the QApplication is constructed, so the offscreen platform is the one it
        // picks.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
        // The parent is two pixels wider and taller than the view, which sits at (1,1) to
        // (1921,1081): a one-pixel border around exactly 1920 x 1080.
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1922, 1082, nullptr, nullptr);
        view.Create(CRect(1, 1, 1921, 1081), &parent);
        view.SetPhoto(&SyntheticPhoto());
    }
    ~ViewFixture() { parent.DestroyWindow(); }
    CWnd parent;
    glance::GlanceView view;
};

void BM_BestFitRepaint(benchmark::State& state)
{
    ViewFixture f;
    for (auto _ : state)
        f.view.BestFit();
}
BENCHMARK(BM_BestFitRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragStepAt100(benchmark::State& state)
{
    ViewFixture f;
    // Puts the view at 100 % before dragging.
    f.view.ActualSize();
    int step = 12;
    for (auto _ : state) {
        f.view.DragBy(step, step);
        // The sign flips each step (+12, -12, +12, ...), so the view moves back and forth around
        // one place and never drifts to an edge.
        step = -step;
    }
}
BENCHMARK(BM_DragStepAt100)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- peak memory of one huge picture ----

constexpr unsigned kHuge = 16000;

// RGB, LZW; strips of 128 rows, or tiles of 256 x 256.
void WriteHugeTiff(const std::string& path, bool tiled)
{
    // Mode "w8" writes BigTIFF; the raw pixels alone are 16000 x 16000 x 3 = 768,000,000 bytes.
    TIFF* tif = TIFFOpen(path.c_str(), "w8");
    if (!tif)
        std::abort();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kHuge);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHuge);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    std::vector<unsigned char> row(kHuge * 3);
    if (!tiled) {
        // 16000 / 128 gives 125 strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 128);
        for (unsigned y = 0; y < kHuge; ++y) {
            HugeRow(kHuge, y, row);
            if (TIFFWriteScanline(tif, row.data(), y, 0) != 1)
                std::abort();
        }
    } else {
        constexpr unsigned kTile = 256;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        // band holds 256 full rows (16000 x 3 x 256 = 12,288,000 bytes), and tile holds one 256 x
        // 256 RGB tile.
        std::vector<unsigned char> band(std::size_t(kHuge) * 3 * kTile), tile(kTile * kTile * 3);
        for (unsigned ty = 0; ty < kHuge; ty += kTile) {
            // 16000 is not a multiple of 256: the last band starts at 15872 and has 128 rows.
            const unsigned rows = std::min(kTile, kHuge - ty);
            for (unsigned y = 0; y < rows; ++y) {
                HugeRow(kHuge, ty + y, row);
                std::memcpy(&band[std::size_t(y) * kHuge * 3], row.data(), row.size());
            }
            for (unsigned tx = 0; tx < kHuge; tx += kTile) {
                // Zeroed for every tile so the parts of edge tiles past the picture (the last 128
                // columns or rows) are written as zero, not as the previous tile's data.
                std::fill(tile.begin(), tile.end(), 0);
                for (unsigned y = 0; y < rows; ++y)
                    std::memcpy(&tile[y * kTile * 3], &band[std::size_t(y) * kHuge * 3 + tx * 3],
                                std::min(kTile, kHuge - tx) * 3);
                // TIFFWriteTile returns -1 on error.
                if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) < 0)
                    std::abort();
            }
        }
    }
    TIFFClose(tif);
}

void WriteHugeBmp(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    // 48000 bytes per row, so BMP's 4-byte row padding adds nothing.
    const unsigned rowBytes = kHuge * 3; // a multiple of 4
    // 54 bytes: the 14-byte file header followed by the 40-byte info header.
    unsigned char head[54] = {'B', 'M'};
    const auto put = [&](int at, unsigned v) { std::memcpy(head + at, &v, 4); };
    // File size: 54 + 48000 x 16000 = 768,000,054, which fits in 32 bits.
    put(2, 54 + rowBytes * kHuge);
    put(10, 54);
    put(14, 40);
    put(18, kHuge);
    // A positive height marks the rows as stored bottom-up, which is why the loop below writes row
    // kHuge - 1 first.
    put(22, kHuge);
    head[26] = 1;
    // One plane, 24 bits per pixel, and compression left at zero.
    head[28] = 24;
    put(34, rowBytes * kHuge);
    std::fwrite(head, 1, sizeof head, f);
    std::vector<unsigned char> row(rowBytes), bgr(rowBytes);
    for (unsigned y = 0; y < kHuge; ++y) {
        HugeRow(kHuge, kHuge - 1 - y, row);
        for (unsigned x = 0; x < kHuge; ++x) {
            // BMP stores each pixel as blue, green, red, so the RGB row is reversed per pixel.
            bgr[x * 3] = row[x * 3 + 2];
            bgr[x * 3 + 1] = row[x * 3 + 1];
            bgr[x * 3 + 2] = row[x * 3];
        }
        std::fwrite(bgr.data(), 1, rowBytes, f);
    }
    std::fclose(f);
}

void WriteHugeJpeg(const std::string& path)
{
    CQLImage image;
    if (image.Create(kHuge, kHuge) != 0)
        std::abort();
    std::vector<unsigned char> row(kHuge * 3);
    for (unsigned y = 0; y < kHuge; ++y) {
        HugeRow(kHuge, y, row);
        for (unsigned x = 0; x < kHuge; ++x) {
            // The existing pixel is read first so its other fields are kept and only r, g and b
            // are replaced.
            CPixel p = image.GetPixel2(static_cast<int>(x), static_cast<int>(y));
            p.r = row[x * 3];
            p.g = row[x * 3 + 1];
            p.b = row[x * 3 + 2];
            image.PutPixel(static_cast<int>(x), static_cast<int>(y), p);
        }
    }
    CQLImageCodec codec;
    if (!codec.SaveJpegFile(path.c_str(), &image, 85, 72))
        std::abort();
}

// The huge picture of a kind, alone in its folder (so no neighbour is read
// ahead), written once.
std::string HugePicture(int kind)
{
    // kind indexes this table, 0 to 4 as DenseRange gives; kind 4 falls to the default case (BMP).
    static const char* const kNames[] = {"h.jpg", "h.png", "h.strips.tif", "h.tiles.tif", "h.bmp"};
    const std::string folder = BenchFolder() + "/glance-huge-" + std::to_string(kind) + "/";
    const std::string path = folder + kNames[kind];
    // An existing file is reused, so the slow write happens only on the first run in a bench
    // folder.
    if (std::filesystem::exists(path))
        return path;
    std::filesystem::create_directories(folder);
    CQLImageCodec::Start();
    switch (kind) {
    case 0: WriteHugeJpeg(path); break;
    case 1: WriteHugePng(path, kHuge); break;
    case 2: WriteHugeTiff(path, false); break;
    case 3: WriteHugeTiff(path, true); break;
    default: WriteHugeBmp(path); break;
    }
    return path;
}

// The viewer's loading code opens the picture in a child; its peak resident
// memory in MB, and in decoded pictures (16000 x 16000 x 4 bytes).
void BM_HugePicturePeak(benchmark::State& state)
{
    const std::string path = HugePicture(static_cast<int>(state.range(0)));
    double peakMb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The load runs in a forked child, and its peak resident size comes back through wait4's
        // rusage, apart from the parent's.
        const pid_t pid = fork();
        if (pid == 0) {
            CQLImageCodec::Start();
            glance::PhotoFolder folder;
            folder.Open(path, [] {});
            const bool shown = folder.Current() && folder.Current()->GetAreaByteSize() > 0;
            // _exit leaves at once without running destructors or exit handlers; status 3 means
            // nothing was shown.
            _exit(shown ? 0 : 3);
        }
        int status = 0;
        rusage usage{};
        // A failed fork, a failed wait, a crash or a nonzero exit status all end the benchmark as
        // an error.
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the picture did not open");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB.
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_MB"] = peakMb;
    // One decoded picture is 16000 x 16000 x 4 = 1,024,000,000 bytes; a peak of 1100 MB gives 1100
    // x 1,048,576 / 1,024,000,000 ≈ 1.13 pictures.
    state.counters["pictures"] = peakMb * 1024.0 * 1024.0 / (double(kHuge) * kHuge * 4);
}
// Runs once for each of the five kinds.
BENCHMARK(BM_HugePicturePeak)
    ->ArgName("jpg0_png1_strips2_tiles3_bmp4")
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
