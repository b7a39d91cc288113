// Batch conversion of RAW files into one output folder, without windows: the
// batch page, the tests and the benchmark drive it. Every report goes through
// BatchReport; the worker never touches a control. Files convert side by
// side, one a core, within a memory budget; each photo takes its name as
// soon as it is whole (files named alike in row order); statuses and
// failures keep row order.
#pragma once

#include "imagecore/16BitBitmap.h"
#include "imagecore/QLImage.h"

#include "imagecore/BatchSchedule.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRawParser;
struct RawShootingData;

namespace develop {

struct BatchEntry {
    std::string name; // file name with extension
    std::string path; // full path
};

// What a run tells its page; called from the converting threads, one call at
// a time. Rows are selected and staged for the first row not yet done.
class BatchReport {
public:
    virtual ~BatchReport() = default;
    // The row being converted, alone selected.
    virtual void SelectRow(int row) = 0;
    virtual void BatchPercent(int percent) = 0;
    // The current file's bar: "name:stage" and its percent.
    virtual void FileStage(const std::string& text, int percent) = 0;
    // The row of entry gets "name - result".
    virtual void Status(int entry, const std::string& text) = 0;
};

// A file the run could not convert and why, in the page's words.
struct BatchFailure {
    std::string path;
    std::string reason;
};

struct BatchSettings {
    std::vector<BatchEntry> entries;
    std::vector<int> order;  // the entry of each row, in display order
    std::string folder;      // the output folder, ending in '/'
    int autoBalance = 0;     // 1 automatic, 0 the camera's white balance
    bool jpeg = true;        // else TIFF
    int sharpen = 50;        // 0..100
};

class BatchConverter {
public:
    BatchConverter(BatchSettings settings, BatchReport& report, const std::atomic<int>& cancel);
    BatchConverter(const BatchConverter&) = delete;
    BatchConverter& operator=(const BatchConverter&) = delete;

    // Converts every row until done or cancelled, the files of the rows in
    // hand finishing; the work images are freed at the end.
    void Run();
    // Files in hand at once are limited so that their developed sizes stay
    // within this many bytes; a larger file converts alone. By default as
    // the album's batch.
    void SetMemoryBudget(std::size_t bytes) { m_memoryBudget = bytes; }
    // The most files the last run had in hand at once.
    int PeakFilesInHand() const { return m_peakInHand; }

    // The whole batch's percent at step (0..100) of row of count.
    static int BatchPercent(int step, int row, int count);
    // folder + stem + ext, or with "_2", "_3"... before ext while that name
    // is taken.
    static std::string FreeOutputPath(const std::string& folder, const std::string& stem, const std::string& ext);
    // Removes from folder (ending in '/') the unnamed photos that runs of
    // processes no longer running left there when they were killed.
    static void RemoveKilledRunLeftovers(const std::string& folder);

    // The files of the last run that were not converted, in row order.
    const std::vector<BatchFailure>& Failures() const { return m_failures; }
    // The files of the last run written under another name than their own.
    int Renamed() const { return m_renamed.load(); }

private:
    // The row's result text; empty when cancelled before it had one.
    struct RowResult {
        bool ok = false;
        std::string text;
    };
    struct Worker;
    static RowResult Result(bool ok, const char* key, const std::string& detail = {});
    void RunWorker(Worker& worker, imagecore::BatchSchedule& schedule, std::vector<RowResult>& results);
    RowResult ConvertRow(Worker& worker, int row, const BatchEntry& entry);
    RowResult Encode(Worker& worker, const BatchEntry& entry, int row, const RawShootingData& shot);
    RowResult Name(const BatchEntry& entry, const std::string& temp);
    // An earlier row whose output has the same name has not taken one yet.
    bool EarlierAlikeUnnamed(int row) const;
    std::string TempPath(int row) const;
    const BatchEntry* EntryOf(int row) const;
    bool Cancelled() const { return m_cancel.load() != 0; }
    void Stage(int row, const BatchEntry& entry, int batchStep, const char* key, int percent);
    void Done(int row, const RowResult& result);

    BatchSettings m_settings;
    BatchReport& m_report;
    const std::atomic<int>& m_cancel;
    std::size_t m_memoryBudget;
    int m_peakInHand = 0;
    std::mutex m_reportLock;
    std::atomic<int> m_front{0}; // the first row not yet done
    int m_selected = -1;         // the row last selected, under m_reportLock
    std::vector<BatchFailure> m_failures;
    std::atomic<int> m_renamed{0};
    // Each row's developed size, 0 x 0 when unknown.
    struct Shape {
        int width = 0;
        int height = 0;
    };
    std::vector<Shape> m_shapes;
    // Each row's output has its final name or none will come (failed,
    // cancelled); a whole photo waits unnamed only for an earlier one alike.
    std::unique_ptr<std::atomic<bool>[]> m_settled;
};

} // namespace develop
