// The batch benchmark's chain done by libvips, in a process of its own as
// batch_driver is: full decode, resize to a long side of 1600 (Lanczos),
// auto level (each band stretched from its minimum to its maximum), unsharp
// mask (Gaussian sigma 2, amount 0.7), JPEG 90 with 4:2:0 and the EXIF kept.
// Its threads come from VIPS_CONCURRENCY.
//
//   vips_batch_driver <output folder> <photo>...
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

bool Process(const std::string& path, const std::string& out)
{
    VipsObject* scope = VIPS_OBJECT(vips_image_new());
    VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(scope, 10));
    bool ok = (t[0] = vips_image_new_from_file(path.c_str(), nullptr)) != nullptr;
    if (ok) {
        const double scale = 1600.0 / std::max(t[0]->Xsize, t[0]->Ysize);
        ok = vips_resize(t[0], &t[1], scale, nullptr) == 0 && (t[2] = vips_image_copy_memory(t[1])) != nullptr &&
             vips_stats(t[2], &t[3], nullptr) == 0;
    }
    if (ok) {
        std::vector<double> a, b;
        for (int band = 0; band < t[2]->Bands; ++band) {
            const double low = *VIPS_MATRIX(t[3], 0, band + 1), high = *VIPS_MATRIX(t[3], 1, band + 1);
            const double gain = high > low ? 255.0 / (high - low) : 1.0;
            a.push_back(gain);
            b.push_back(-low * gain);
        }
        ok = vips_linear(t[2], &t[4], a.data(), b.data(), t[2]->Bands, "uchar", TRUE, nullptr) == 0 &&
             vips_gaussblur(t[4], &t[5], 2.0, nullptr) == 0 && vips_subtract(t[4], t[5], &t[6], nullptr) == 0 &&
             vips_linear1(t[6], &t[7], 0.7, 0.0, nullptr) == 0 && vips_add(t[4], t[7], &t[8], nullptr) == 0 &&
             vips_cast_uchar(t[8], &t[9], nullptr) == 0 &&
             vips_jpegsave(t[9], out.c_str(), "Q", 90, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON, nullptr) == 0;
    }
    g_object_unref(scope);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <photo>...\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0]))
        return 1;
    const auto t0 = std::chrono::steady_clock::now();
    std::string folder = argv[1];
    if (folder.back() != '/')
        folder += '/';
    int done = 0;
    for (int i = 2; i < argc; ++i) {
        std::string name = argv[i];
        name = name.substr(name.rfind('/') + 1);
        if (!Process(argv[i], folder + name.substr(0, name.rfind('.')) + ".jpg")) {
            std::fprintf(stderr, "%s: %s\n", argv[i], vips_error_buffer());
            return 1;
        }
        ++done;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("photos %d wall %.3f cpu %.3f peak_rss_kb %ld\n", done, wall,
                Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
    vips_shutdown();
    return 0;
}
