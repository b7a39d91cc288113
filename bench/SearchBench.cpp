// The album's photo search over 5,000 small camera JPEGs, with and without
// the album's property files: files per second for a name search, a tone
// search and an EXIF search, against exiv2 reading the models and
// vipsthumbnail making the thumbnails (one process per core) of the same files.
#include "BenchSupport.h"
#include "PhotoTree.h"
#include "album/tools/PhotoSearch.h"
#include "imagecore/QLImage.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kFiles = 5000;

double ProcessCpuSeconds(int who)
{
    rusage use{};
    getrusage(who, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

const std::string& Tree(bool propertyFiles)
{
    PhotoTreeShape shape;
    shape.files = kFiles;
    shape.propertyFiles = propertyFiles;
    return PhotoTree(shape);
}

// The dialog's side, on its own thread: takes each noticed hit's path and
// name, and after each batch of notices "paints": the thumbnails of the
// newest hits in view (a screenful) that were not taken yet, as the dialog
// takes a thumbnail when its cell is first drawn.
class HitReader {
public:
    static constexpr int kInView = 18;

    explicit HitReader(const shelf::PhotoSearch& search) : m_search(search), m_thread([this] { Run(); }) {}
    ~HitReader() { Finish(); }
    // Waits until every hit noticed so far has been read.
    void Finish()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Notice(int index)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(index);
        }
        m_wake.notify_one();
    }
    int ThumbsTaken() const { return m_thumbsTaken; }

private:
    void Run()
    {
        std::vector<int> hits;
        std::size_t painted = 0; // hits before this one have had their chance in view
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_done || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::deque<int> batch;
            batch.swap(m_queue);
            lock.unlock();
            for (const int index : batch) {
                std::string path, name;
                if (m_search.GetResult(index, &path, &name, nullptr))
                    hits.push_back(index);
            }
            const std::size_t first = std::max(painted, hits.size() > kInView ? hits.size() - kInView : 0);
            for (std::size_t i = first; i < hits.size(); ++i) {
                CQLImage thumb;
                m_search.GetResult(hits[i], nullptr, nullptr, &thumb);
                m_thumbsTaken += thumb.GetAreaByteSize() != 0;
            }
            painted = hits.size();
            lock.lock();
        }
    }

    const shelf::PhotoSearch& m_search;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_queue;
    bool m_done = false;
    int m_thumbsTaken = 0;
    std::thread m_thread;
};

// Runs one whole search per iteration, until the search's end notice and the
// reading of every hit; reports files a second and the longest single step
// (how long the worker can keep a stop, a preview or a posted message waiting).
void RunSearch(benchmark::State& state, bool propertyFiles, const std::function<void(shelf::SearchCriteria&)>& set)
{
    const std::string& root = Tree(propertyFiles);
    shelf::PhotoSearch search;
    double longest = 0;
    int hits = 0, thumbs = 0;
    const double cpu0 = ProcessCpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        shelf::SearchCriteria c;
        c.stopCount = 512;
        set(c);
        search.Start(std::move(c), {root});
        HitReader reader(search);
        const auto notify = [&reader](WPARAM w, LPARAM l) {
            if (w == 1)
                reader.Notice(static_cast<int>(l));
        };
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool more = search.Step(notify);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (!more)
                break;
        }
        reader.Finish();
        hits = search.GetResultCount();
        thumbs = reader.ThumbsTaken();
    }
    state.counters["files/s"] = benchmark::Counter(double(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hits"] = hits;
    state.counters["thumbs_shown"] = thumbs;
    state.counters["longest_step_ms"] = longest;
    state.counters["cpu_ms"] = (ProcessCpuSeconds(RUSAGE_SELF) - cpu0) * 1000 / double(state.iterations());
}

// A peer's run, with the CPU time of its processes.
void RunTimedPeer(benchmark::State& state, const std::string& command)
{
    const double cpu0 = ProcessCpuSeconds(RUSAGE_CHILDREN);
    RunPeer(state, command);
    state.counters["files/s"] = benchmark::Counter(double(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (ProcessCpuSeconds(RUSAGE_CHILDREN) - cpu0) * 1000 / double(state.iterations());
}

void nameSearch(shelf::SearchCriteria& c) { c.nameKeywords = {"p0"}; }
void toneSearch(shelf::SearchCriteria& c) { c.tone = 2; }
void exifSearch(shelf::SearchCriteria& c)
{
    c.modelKeywords = {"canon"};
    c.apertureTest = 3;
    c.fNumber = 2.8f;
}

std::string Jpegs(bool propertyFiles) { return Tree(propertyFiles) + "d*/*.jpg"; }

void BM_NameSearch_ours(benchmark::State& s) { RunSearch(s, false, nameSearch); }
void BM_NameSearchPrp_ours(benchmark::State& s) { RunSearch(s, true, nameSearch); }
void BM_ToneSearch_ours(benchmark::State& s) { RunSearch(s, false, toneSearch); }
void BM_ToneSearchPrp_ours(benchmark::State& s) { RunSearch(s, true, toneSearch); }
void BM_ToneSearch_peer(benchmark::State& s)
{
    const std::string out = BenchFolder() + "/vipsthumbs";
    std::system(("mkdir -p " + out).c_str());
    RunTimedPeer(s, "vipsthumbnail --version >/dev/null && ls " + Jpegs(false) + " | xargs -P " +
                        std::to_string(Cores()) +
                        " -n 100 vipsthumbnail --size 100 -o " + out + "/%s.jpg");
}
void BM_ExifSearch_ours(benchmark::State& s) { RunSearch(s, false, exifSearch); }
void BM_ExifSearchPrp_ours(benchmark::State& s) { RunSearch(s, true, exifSearch); }
void BM_ExifSearch_peer(benchmark::State& s)
{
    RunTimedPeer(s, "exiv2 -q -g Exif.Image.Model -Pv " + Jpegs(false) + " >/dev/null");
}

} // namespace

BENCHMARK(BM_NameSearch_ours)->Name("NameSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearchPrp_ours)->Name("NameSearchPrp/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToneSearch_ours)->Name("ToneSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToneSearchPrp_ours)->Name("ToneSearchPrp/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToneSearch_peer)->Name("ToneSearch/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExifSearch_ours)->Name("ExifSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExifSearchPrp_ours)->Name("ExifSearchPrp/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExifSearch_peer)->Name("ExifSearch/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
