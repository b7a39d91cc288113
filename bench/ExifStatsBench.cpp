// EXIF Statistics: the scan of a tree of 5,000 small camera JPEGs against
// exiv2 printing the same eight values of the same files in one process;
// and the compact typeset of a phone photo in mode 2 (decode, cell, sheet,
// save), as the dialog's worker does it.
#include "BenchSupport.h"
#include "PhotoTree.h"

#include "album/tools/CompactTypeset.h"
#include "album/tools/ExifStats.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kTreePhotos = 5000;
constexpr int kTreeFolders = 50;

// The album benchmarks' tree of camera JPEGs, and its photos' paths one a
// line, NUL-separated, for the peer.
struct ExifTreeFiles {
    std::string root;
    std::string list;
};

const ExifTreeFiles& ExifTree()
{
    static const ExifTreeFiles tree = [] {
        PhotoTreeShape shape;
        shape.files = kTreePhotos;
        shape.folders = kTreeFolders;
        ExifTreeFiles t{PhotoTree(shape), BenchFolder() + "/exif-tree.list"};
        std::ofstream list(t.list, std::ios::binary);
        for (int i = 0; i < kTreePhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "d%02d/p%05d.jpg", i % kTreeFolders, i);
            list << t.root << name << '\0';
        }
        return t;
    }();
    return tree;
}

void BM_ExifStatsScan(benchmark::State& state)
{
    const ExifTreeFiles& tree = ExifTree();
    CQLImageCodec::Start();
    const std::atomic<bool> cancel{false};
    // Arg 1: on one thread, to show what the cores add.
    std::optional<imagecore::ScopedSingleThread> single;
    if (state.range(0) == 1)
        single.emplace();
    for (auto _ : state) {
        shelf::ExifStatsTable table;
        shelf::ExifScanCounts counts;
        shelf::ScanExifFolder(tree.root, "", table, counts, nullptr, cancel);
        table.Sort();
        if (counts.found != kTreePhotos || counts.counted != kTreePhotos) {
            state.SkipWithError("the scan missed photos");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTreePhotos);
}
BENCHMARK(BM_ExifStatsScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerExiv2Print(benchmark::State& state)
{
    const ExifTreeFiles& tree = ExifTree();
    if (std::system("command -v exiv2 >/dev/null 2>&1") != 0) {
        state.SkipWithError("exiv2 is not installed (bench/run installs the peers)");
        return;
    }
    RunPeer(state, "xargs -0 -a " + tree.list +
                       " exiv2 -q -Pv -K Exif.Image.Model -K Exif.Photo.FNumber -K Exif.Photo.ExposureTime"
                       " -K Exif.Photo.ISOSpeedRatings -K Exif.Photo.FocalLength -K Exif.Photo.SubjectDistance"
                       " -K Exif.Photo.DateTimeOriginal -K Exif.Image.Software >/dev/null");
    state.SetItemsProcessed(state.iterations() * kTreePhotos);
}
BENCHMARK(BM_PeerExiv2Print)->Unit(benchmark::kMillisecond)->UseRealTime();

// The compact typeset's worker in mode 2 with Crop: read the photo, make the
// cell, compose the sheet and save it at 195 and 300 dpi.
const std::string& JollaPhoto()
{
    static const std::string path = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/mobile/jolla.jpg";
    return path;
}

void BM_CompactTypesetMode2(benchmark::State& state)
{
    const std::string& photoPath = JollaPhoto();
    if (!fs::exists(photoPath)) {
        state.SkipWithError("corpus photo absent");
        return;
    }
    CQLImageCodec::Start();
    const std::string sheetPath = BenchFolder() + "/typeset.jpg";
    for (auto _ : state) {
        CQLImageCodec codec;
        CQLImage photo, cell, turned, sheet;
        if (!codec.LoadFile(photoPath.c_str(), &photo) || !shelf::MakeTypesetCell(photo, 2, true, cell, turned) ||
            !shelf::ComposeTypesetSheet(2, cell, turned, sheet) ||
            !codec.SaveJpegFile(sheetPath.c_str(), &sheet, 195, 300)) {
            state.SkipWithError("typeset failed");
            return;
        }
    }
}
BENCHMARK(BM_CompactTypesetMode2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work by ImageMagick: decode, cover-resize and crop to 413 x 295,
// sixteen cells in a white 4 x 4 grid of about 1800 x 1200, saved at 95.
void BM_PeerConvertTypeset(benchmark::State& state)
{
    if (!fs::exists(JollaPhoto())) {
        state.SkipWithError("corpus photo absent");
        return;
    }
    RunPeer(state, "convert " + JollaPhoto() +
                       " -resize 413x295^ -gravity center -extent 413x295 -bordercolor white -border 18x2"
                       " -duplicate 3 +append -duplicate 3 -append -density 300 -quality 95 " +
                       BenchFolder() + "/typeset-peer.jpg");
}
BENCHMARK(BM_PeerConvertTypeset)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
