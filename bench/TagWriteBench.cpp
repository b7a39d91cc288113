// Writing a tag into 1,000 camera JPEGs of the corpus's makers, as the
// album's tag editing does it, against exiv2 setting a user comment in the
// same files. Both sides write the same number of files at once (the album's
// writers against as many exiv2 processes), both rewrite every file's EXIF
// block. Ours writes each photo to a new file and syncs it before it replaces
// the photo (on a thread of each writer's that waits on the disk, 16 photos
// behind the writer, while the writer goes on; a second such thread closes
// the photos replaced, whose freed space waits on the disk), then syncs the
// folder;
// the plain peer rewrites each file in place and syncs nothing, the durable
// peer syncs every file and the folder once per process after exiv2's writes.
#include "BenchSupport.h"

#include "album/shell/TagSet.h"
#include "album/tools/TagEditing.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 1000;

struct TagFiles {
    std::vector<std::string> paths;
    std::string list; // the paths, NUL-separated, for the peer
};

// Copies of the corpus's camera photos, one maker after another.
const TagFiles& Files()
{
    static const TagFiles files = [] {
        TagFiles t;
        const fs::path corpus = fs::path(QUILLO_CORPUS_DIR) / "exif-samples" / "jpg";
        std::vector<fs::path> cameras;
        if (fs::is_directory(corpus))
            for (const auto& entry : fs::directory_iterator(corpus))
                if (entry.is_regular_file() && entry.path().extension() == ".jpg" &&
                    entry.path().filename() != "corrupted.jpg")
                    cameras.push_back(entry.path());
        std::sort(cameras.begin(), cameras.end());
        if (cameras.empty())
            return t;
        const std::string folder = BenchFolder() + "/tag-write/";
        fs::create_directories(folder);
        t.list = BenchFolder() + "/tag-write.list";
        std::ofstream list(t.list, std::ios::binary);
        for (int i = 0; i < kPhotos; ++i) {
            const std::string path = folder + "photo" + std::to_string(i) + ".jpg";
            fs::copy_file(cameras[std::size_t(i) % cameras.size()], path, fs::copy_options::overwrite_existing);
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
            t.paths.push_back(path);
            list << path << '\0';
        }
        std::printf("tag write: %d photos; ours: %d writers, each photo read, its EXIF written to a new file "
                    "whose write to the disk starts at once, each synced (fsync) and renamed over its photo by a "
                    "thread of that writer's that mostly waits on the disk, 16 photos behind the writer, the "
                    "photos replaced closed (their space freed) by a second thread of that writer's, then "
                    "the folder synced, freed memory kept as the album keeps it; "
                    "exiv2: %d processes of exiv2 -M, each file rewritten in place, no sync; exiv2 durable: the same, then "
                    "sync (fsync) of every file and the folder once per process\n",
                    kPhotos, shelf::TagWriters(kPhotos), shelf::TagWriters(kPhotos));
        return t;
    }();
    return files;
}

// The peer's command: the files in as many processes as the album has writers.
std::string PeerCommand(const TagFiles& files, const std::string& perProcess)
{
    const int writers = shelf::TagWriters(kPhotos);
    return "xargs -0 -a " + files.list + " -P " + std::to_string(writers) + " -n " +
           std::to_string((kPhotos + writers - 1) / writers) + " sh -c '" + perProcess + "' sh";
}

const char* const kExiv2 = "exiv2 -q -M\"set Exif.Photo.UserComment charset=Ascii holiday\" \"$@\"";

void BM_AlbumTagWrite(benchmark::State& state)
{
    const TagFiles& files = Files();
    if (files.paths.empty()) {
        state.SkipWithError("corpus absent");
        return;
    }
    CQLImageCodec::Start();
    shelf::KeepFreedMemoryForWriters(); // as the album's start-up does
    shelf::CTagSet working, opening;
    working.Add("holiday");
    for (auto _ : state) {
        const shelf::TagWriteReport report = shelf::ApplyTags(files.paths, working, opening, nullptr);
        if (!report.failed.empty()) {
            state.SkipWithError("a tag write failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_AlbumTagWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerExiv2TagWrite(benchmark::State& state)
{
    const TagFiles& files = Files();
    if (files.paths.empty()) {
        state.SkipWithError("corpus absent");
        return;
    }
    RunPeer(state, PeerCommand(files, kExiv2));
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_PeerExiv2TagWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerExiv2TagWriteDurable(benchmark::State& state)
{
    const TagFiles& files = Files();
    if (files.paths.empty()) {
        state.SkipWithError("corpus absent");
        return;
    }
    const std::string folder = fs::path(files.paths.front()).parent_path().string();
    RunPeer(state, PeerCommand(files, std::string(kExiv2).append(" && sync \"$@\" ").append(folder)));
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_PeerExiv2TagWriteDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
