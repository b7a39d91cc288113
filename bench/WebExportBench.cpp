// An HTML gallery of 200 camera-size JPEGs (thumbnails at 128, small images
// at 640, a page per photo) against ImageMagick making the same two images
// with two mogrify runs, and against libvips making them in-process on as
// many threads as ours.
#include "BenchSupport.h"
#include "CameraJpegs.h"

#include "album/tools/WebExportThread.h"
#include "imagecore/ParallelFor.h"

#ifdef QUILLO_PEER_VIPS
#include <vips/vips.h>
#endif

#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

// The batch benchmark's inputs, in a folder of their own.
constexpr int kGalleryPhotos = 200;

const std::string& InputFolder()
{
    static const std::string folder = [] {
        const std::vector<std::string>& files = CameraJpegs("web-in", kGalleryPhotos);
        return files.front().substr(0, files.front().rfind('/') + 1);
    }();
    return folder;
}

void BM_QuilloWebExport(benchmark::State& state)
{
    const std::string& input = InputFolder();
    const std::string resources = BenchFolder() + "webexport/";
    std::filesystem::create_directories(resources);
    for (const char* name : {"folder.gif", "prev.gif", "next.gif"})
        std::ofstream(resources + name) << "GIF89a";
    const std::string templates = QUILLO_SOURCE_DIR "/assets/webexport/";
    const std::string out = BenchFolder() + "web-out/";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        shelf::WebExportSettings settings;
        settings.destination = out;
        settings.sourceRoot = input;
        settings.resourceFolder = resources;
        settings.indexTemplate = templates + "thumbindex.htm";
        settings.pageTemplate = templates + "image.htm";
        settings.threads = static_cast<int>(state.range(0));
        settings.root = shelf::ScanWebExportTree(input, &settings.photosFound);
        state.ResumeTiming();
        shelf::WebExportThread(settings);
        if (!settings.TakeMessages().empty())
            state.SkipWithError("export reported a message");
    }
    state.counters["threads"] = static_cast<double>(state.range(0));
}

void BM_MogrifyThumbAndSmall(benchmark::State& state)
{
    const std::string& input = InputFolder();
    const std::string thumbs = BenchFolder() + "web-mogrify-thumb/", small = BenchFolder() + "web-mogrify-small/";
    std::filesystem::create_directories(thumbs);
    std::filesystem::create_directories(small);
    RunPeer(state, "mogrify -path " + thumbs + " -thumbnail 128x128 -quality 85 " + input + "*.jpg && mogrify -path " +
                       small + " -resize 640x640 -quality 75 " + input + "*.jpg");
}

#ifdef QUILLO_PEER_VIPS
// Each photo decoded whole, resized (Lanczos 3) to a long side of 128 and of
// 640 and saved at quality 85 and 75: the resampling and encoding of ours
// without the sharpening, the pages and the copies.
void BM_VipsThumbAndSmall(benchmark::State& state)
{
    if (VIPS_INIT("bench_webexport"))
        state.SkipWithError("libvips did not start");
    vips_concurrency_set(static_cast<int>(imagecore::ThreadCount()));
    const std::string out = BenchFolder() + "web-vips/";
    std::filesystem::create_directories(out);
    const std::vector<std::string>& files = CameraJpegs("web-in", kGalleryPhotos);
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            VipsImage* in = vips_image_new_from_file(files[i].c_str(), nullptr);
            if (!in) {
                state.SkipWithError(vips_error_buffer());
                return;
            }
            VipsImage* decoded = vips_image_copy_memory(in);
            g_object_unref(in);
            const double longSide = std::max(decoded->Xsize, decoded->Ysize);
            for (const auto& [side, quality, suffix] : {std::tuple{128, 85, "_thumb.jpg"}, std::tuple{640, 75, "_small.jpg"}}) {
                VipsImage* scaled = nullptr;
                const std::string path = out + std::to_string(i) + suffix;
                if (vips_resize(decoded, &scaled, side / longSide, nullptr) != 0 ||
                    vips_jpegsave(scaled, path.c_str(), "Q", quality, nullptr) != 0)
                    state.SkipWithError(vips_error_buffer());
                if (scaled)
                    g_object_unref(scaled);
            }
            g_object_unref(decoded);
        }
    }
    state.counters["threads"] = static_cast<double>(imagecore::ThreadCount());
}
BENCHMARK(BM_VipsThumbAndSmall)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
#endif

const bool g_said = [] {
    setenv("MAGICK_THREAD_LIMIT", std::to_string(imagecore::ThreadCount()).c_str(), 1);
    std::printf("gallery of %d photos on %zu threads: ours = decode, resample to 128 and 640, sharpen, JPEG 85 and 75, "
                "a page per photo and the index; mogrify = -thumbnail 128x128 -quality 85, then -resize 640x640 "
                "-quality 75; vips = decode, resize to 128 and 640 (Lanczos 3), jpegsave 85 and 75\n",
                kGalleryPhotos, imagecore::ThreadCount());
    return true;
}();

} // namespace

BENCHMARK(BM_QuilloWebExport)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MogrifyThumbAndSmall)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
