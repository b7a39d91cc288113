#include "develop/BatchConverter.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/OutputFile.h"
#include "imagecore/PixelMemory.h"
#include "platform/raw/RawDevelop.h"
#include "platform/raw/RawParser.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace develop {

namespace {

std::string Stem(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// A development keeps the library's raw data and image, its copy, the 16-bit
// and 8-bit pictures and the encoded file: about this much a pixel.
constexpr std::size_t kBytesPerPixelInHand = 32;

} // namespace

BatchConverter::BatchConverter(BatchSettings settings, BatchReport& report, const std::atomic<int>& cancel)
    : m_settings(std::move(settings)), m_report(report), m_cancel(cancel),
      m_memoryBudget(imagecore::BatchSchedule::DefaultBudget())
{
}

int BatchConverter::BatchPercent(int step, int row, int count)
{
    if (count <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(row) * 100 + step) * 100 / (100LL * count));
}

std::string BatchConverter::FreeOutputPath(const std::string& folder, const std::string& stem, const std::string& ext)
{
    std::string path = folder + stem + ext;
    for (int n = 2; Exists(path); ++n)
        path = folder + stem + "_" + std::to_string(n) + ext;
    return path;
}

namespace {

// The process id of an unnamed batch photo ".ql-batch<pid>-<row>.jpg" (or
// .tif), else 0.
pid_t BatchPhotoOwner(std::string_view name)
{
    constexpr std::string_view prefix = ".ql-batch";
    if (!name.starts_with(prefix) || !(name.ends_with(".jpg") || name.ends_with(".tif")))
        return 0;
    name.remove_prefix(prefix.size());
    name.remove_suffix(4);
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size() ||
        name.find_first_not_of("0123456789") != dash ||
        name.find_first_not_of("0123456789", dash + 1) != std::string_view::npos)
        return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash))
        pid = pid * 10 + (c - '0');
    return pid;
}

} // namespace

void BatchConverter::RemoveKilledRunLeftovers(const std::string& folder)
{
    // A process that still runs may be converting into this folder now.
    qlwin::RemoveLeftoversOfGoneProcesses(folder, BatchPhotoOwner);
}

void BatchConverter::Stage(int row, const BatchEntry& entry, int batchStep, const char* key, int percent)
{
    if (row != m_front)
        return;
    std::lock_guard<std::mutex> hold(m_reportLock);
    if (m_selected != row) {
        m_selected = row;
        m_report.SelectRow(row);
    }
    m_report.BatchPercent(BatchPercent(batchStep, row, static_cast<int>(m_settings.order.size())));
    if (key)
        m_report.FileStage(entry.name + ":" + Texts().GetText(key), percent);
    else
        m_report.FileStage(std::string(), percent);
}

BatchConverter::RowResult BatchConverter::Result(bool ok, const char* key, const std::string& detail)
{
    RowResult result;
    result.ok = ok;
    result.text = key ? Texts().GetText(key) : "";
    if (!detail.empty())
        result.text += result.text.empty() ? detail : ": " + detail;
    return result;
}

// What one converting thread keeps between its files of one size.
struct BatchConverter::Worker {
    C16BitBitmap image;
    CQLImage image8;
    std::string stream; // the file being saved
};

const BatchEntry* BatchConverter::EntryOf(int row) const
{
    const int index = m_settings.order[row];
    if (index < 0 || index >= static_cast<int>(m_settings.entries.size()))
        return nullptr;
    return &m_settings.entries[index];
}

std::string BatchConverter::TempPath(int row) const
{
    return m_settings.folder + ".ql-batch" + std::to_string(::getpid()) + "-" + std::to_string(row) +
           (m_settings.jpeg ? ".jpg" : ".tif");
}

void BatchConverter::Run()
{
    m_failures.clear();
    m_front = 0;
    m_selected = -1;
    RemoveKilledRunLeftovers(m_settings.folder);
    const int rows = static_cast<int>(m_settings.order.size());
    m_settled = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(rows));
    std::vector<std::size_t> costs(rows, 0);
    m_shapes.assign(rows, Shape{});
    for (int row = 0; row < rows; ++row)
        if (const BatchEntry* entry = EntryOf(row)) {
            int w = 0, h = 0;
            // Only a file that can be read is opened: a FIFO would hold the run.
            costs[row] = ReadProblem(entry->path).empty() && RawFileShape(entry->path.c_str(), w, h)
                             ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kBytesPerPixelInHand
                             : imagecore::BatchSchedule::kUnknownCost;
            m_shapes[row] = {w, h};
        }
    imagecore::BatchSchedule schedule(std::move(costs), m_memoryBudget);
    std::vector<RowResult> results(rows);
    const std::size_t count = schedule.Threads();
    std::vector<Worker> workers(count);
    // Each file's blocks serve the next one's on the same thread; the heaps
    // are trimmed when this ends, after the run has let go of everything.
    imagecore::KeepFreedPixels keep;
    imagecore::BatchSchedule::RunThreads(count, [&](std::size_t k) {
        // Files side by side take the cores: the library's threads would only wait.
        const int libraryThreads = count > 1 ? SetRawLibraryThreads(1) : 0;
        RunWorker(workers[k], schedule, results);
        if (libraryThreads)
            SetRawLibraryThreads(libraryThreads);
    });
    m_peakInHand = schedule.PeakInHand();
    // The rows the cancel left without a word say so.
    if (Cancelled())
        for (int row = 0; row < rows; ++row)
            if (const BatchEntry* entry = EntryOf(row); entry && results[row].text.empty()) {
                std::lock_guard<std::mutex> hold(m_reportLock);
                m_report.Status(m_settings.order[row], entry->name + " - Not converted (cancelled)");
            }
    // Nothing of the last file stays in the library or here.
    CRawParser parser;
    parser.Close();
    workers.clear();
}

void BatchConverter::RunWorker(Worker& worker, imagecore::BatchSchedule& schedule, std::vector<RowResult>& results)
{
    const auto whole = [](const RowResult& r) { return r.ok && r.text.empty(); };
    for (int row; (row = schedule.Start([this] { return Cancelled(); })) >= 0;) {
        if (const BatchEntry* entry = EntryOf(row)) {
            results[row] = ConvertRow(worker, row, *entry);
            // A whole photo takes its name at once, so that a killed run
            // leaves it named; one named alike with an earlier row waits
            // for that row, so that alike names go in row order.
            if (whole(results[row]) && !EarlierAlikeUnnamed(row))
                results[row] = Name(*entry, TempPath(row));
        }
        if (!whole(results[row]))
            m_settled[row] = true;
        // No trim between files: the next file reuses these blocks, which a
        // trim would make it fault in anew.
        // Rows are told in row order, by whichever thread gets there, so
        // that no thread waits for another's file; a photo that waited for
        // its name takes it then, all rows before it being done.
        schedule.Finish(row, [this, &results, &whole](int k) {
            const BatchEntry* done = EntryOf(k);
            if (done && whole(results[k])) {
                results[k] = Name(*done, TempPath(k));
                m_settled[k] = true;
            }
            Done(k, results[k]);
        });
    }
}

void BatchConverter::Done(int row, const RowResult& result)
{
    m_front = row + 1;
    const BatchEntry* entry = EntryOf(row);
    if (!entry || result.text.empty())
        return;
    {
        std::lock_guard<std::mutex> hold(m_reportLock);
        m_report.Status(m_settings.order[row], entry->name + " - " + result.text);
    }
    if (!result.ok)
        m_failures.push_back({entry->path, result.text});
}

BatchConverter::RowResult BatchConverter::ConvertRow(Worker& worker, int row, const BatchEntry& entry)
{
    // Pictures of another size go before the library takes its blocks, which
    // can then take their place.
    const Shape shape = m_shapes[row];
    if (worker.image.GetWidth() != shape.width || worker.image.GetHeight() != shape.height) {
        worker.image.Free();
        worker.image8.Free();
    }
    RawFileDevelopment raw;
    Stage(row, entry, 1, "loadccd", 1);
    // A file that is not there is no unsupported format.
    if (const std::string problem = ReadProblem(entry.path); !problem.empty())
        return Result(false, nullptr, problem);
    const int loaded = raw.Open(entry.path.c_str(), m_settings.autoBalance);
    if (Cancelled())
        return {};
    Stage(row, entry, 30, "interpolate", 30);
    if (loaded == 0) {
        // A copy cut short is no unsupported format either.
        const std::string problem = RawLoadProblem(entry.path);
        return problem.empty() ? Result(false, "notsupport") : Result(false, nullptr, problem);
    }
    bool developed;
    if (loaded == 2) {
        const bool processed = raw.Process();
        Stage(row, entry, 55, "convertrgb", 65);
        developed = processed && raw.Copy(worker.image);
    } else {
        bool processed = raw.Process();
        Stage(row, entry, 65, "convertrgb", 65);
        if (!processed)
            processed = raw.Process(); // once more, as the final conversion does
        Stage(row, entry, 75, "convertrgb", 75);
        developed = processed && raw.Copy(worker.image);
    }
    Stage(row, entry, 80, "saving", 80);
    if (Cancelled())
        return {};
    // A failed development must not save the previous file's pixels.
    if (!developed || !ConvertTo8Bit(worker.image, &worker.image8, m_settings.sharpen))
        return Result(false, "exception", "the photo could not be developed");
    return Encode(worker, entry, row, raw.Shot());
}

namespace {

// The whole stream into a new file, synced so that its later name never
// stands for a part of it. false leaves no file, with errno saying why.
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    ::unlink(path.c_str()); // a leftover of a process that had our id
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = qlwin::WriteAllTo(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = error ? error : EIO;
    }
    return ok;
}

} // namespace

BatchConverter::RowResult BatchConverter::Encode(Worker& worker, const BatchEntry& entry, int row,
                                                  const RawShootingData& shot)
{
    // Encoded with its shooting data in memory and written once under a
    // temporary name, so that an output appears only whole; named in turn.
    if (!EncodeDeveloped(worker.image8, m_settings.jpeg, 199, shot, worker.stream))
        return Result(false, "errsave", "the photo could not be encoded");
    Stage(row, entry, 95, "saving", 95);
    errno = 0;
    const bool written = WriteNewFile(TempPath(row), worker.stream);
    const int error = errno;
    worker.stream.clear();
    if (!written)
        return Result(false, "errsave", m_settings.folder + ": " + SystemReason(error ? error : EIO));
    return {true, {}};
}

bool BatchConverter::EarlierAlikeUnnamed(int row) const
{
    const std::string stem = Stem(EntryOf(row)->name);
    for (int k = 0; k < row; ++k)
        if (const BatchEntry* earlier = EntryOf(k); earlier && !m_settled[k] && Stem(earlier->name) == stem)
            return true;
    return false;
}

BatchConverter::RowResult BatchConverter::Name(const BatchEntry& entry, const std::string& temp)
{
    // Never over an existing file: a name taken meanwhile gets the next number.
    const std::string ext = m_settings.jpeg ? ".jpg" : ".tif";
    const std::string stem = Stem(entry.name);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string out = FreeOutputPath(m_settings.folder, stem, ext);
        if (::MoveFile(temp.c_str(), out.c_str())) {
            // Another file had the plain name: the row says where this one went.
            const std::string name = out.substr(m_settings.folder.size());
            if (name == stem + ext)
                return Result(true, "ok");
            ++m_renamed;
            return Result(true, "ok", "written as " + name);
        }
        if (!Exists(out))
            break;
    }
    ::DeleteFile(temp.c_str());
    return Result(false, "errsave", m_settings.folder);
}

} // namespace develop
