// Runs a chain of batch actions over a list of photos without any window:
// output names, the checks before a run, and the run itself. Photos run side
// by side, one a core, each through its whole chain and save on one thread,
// as many at once as the memory budget allows, so memory does not grow with
// the number of photos. Results count, report and are written in list order.
#pragma once

#include "album/tools/BatchAction.h"
#include "algorithms/AdaptiveDenoiseAlgorithm.h"
#include "algorithms/AdvancedSkinCleanAlgorithm.h"
#include "algorithms/AutoLevelsAlgorithm.h"
#include "algorithms/ColorThemeAlgorithm.h"
#include "algorithms/DefogAlgorithm.h"
#include "algorithms/EffectAlgorithm.h"
#include "algorithms/HueSaturationAlgorithm.h"
#include "algorithms/JpegSlimmingAlgorithm.h"
#include "algorithms/ResampleAlgorithm.h"
#include "algorithms/RotateFlipAlgorithm.h"
#include "algorithms/UnsharpMaskAlgorithm.h"
#include "editor/retouch/FrameRenderer.h"
#include "editor/shell/ExifInfo.h"
#include "imagecore/QLImage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace shelf {

struct BatchOutput {
    bool overwrite = false; // the result replaces its source
    std::string folder;     // destination
    bool originalName = true;
    bool number = false;
    std::string text;       // the user's part of the name
    bool asPrefix = false;
};

enum class BatchCheck {
    Ok,
    NoFolder,
    BadName, // the name text holds "/" or is only dots
    NoAction,
    NoSave,
    NoFiles,
    CannotCreateFolder,
    CannotWriteFolder,
    Declined
};

// A photo that failed and why, in the system's words.
struct BatchFailure {
    std::string path;
    std::string reason;
    bool operator==(const BatchFailure&) const = default;
};

// What a run did besides the files it wrote.
struct BatchReport {
    int filesDone = 0;
    bool cancelled = false;
    bool algorithmFailed = false;
    std::string failedPhoto;
    std::string failedAction;
    std::vector<BatchFailure> loadFailures;
    std::vector<BatchFailure> saveFailures;
    std::vector<BatchFailure> exifFailures;
    std::vector<BatchFailure> moveFailures;
    // Photos not written, as their name was taken by a file outside the batch.
    std::vector<BatchFailure> skipped;
    // Photos written under a free name, as theirs was taken: the photo, then
    // the name its result went to.
    std::vector<BatchFailure> renamed;
    // Photos a cancel kept from starting.
    std::vector<BatchFailure> notProcessed;

    bool Clean() const
    {
        return !algorithmFailed && loadFailures.empty() && saveFailures.empty() && exifFailures.empty() &&
               moveFailures.empty() && skipped.empty();
    }
};

// The failures of a run and the photos saved under a free name, a heading
// per kind and a line per file; empty for a clean run under the names asked.
std::string BatchReportText(const BatchReport& report);

// Tests: called before each rename of a "Rename only" run.
extern void (*g_renameStep)();

// Pure helpers of the chain, public for their tests.
std::pair<int, int> ResizeTarget(const BatchAction& action, int width, int height);
// The progress range of list position of n actions.
std::pair<int, int> ActionRange(int position, int n);
// The stamped text; empty when year is 0.
std::string FormatDateText(int year, int month, int day, int style, int order);
// Lays the black-on-white text image onto target by the position and colour
// indexes of "Add date".
void CompositeDateText(CQLImage& target, const CQLImage& text, int horizontal, int vertical, int colour);
// The grey function of "Grayscale" for a FilterHost: 0, or E_FAIL.
int GreyFunction(void* param, FilterHost* host);

class BatchRunner {
public:
    using ProgressHook = std::function<void(int photoPercent, int totalPercent)>;

    BatchRunner(ActionTable& table, BatchResources& resources);
    ~BatchRunner();

    void SetFiles(std::vector<std::string> files) { m_files = std::move(files); }
    const std::vector<std::string>& Files() const { return m_files; }
    void SetOutput(const BatchOutput& output) { m_output = output; }
    const BatchOutput& Output() const { return m_output; }
    // Table indexes in the order of the "Selected processing" list.
    void SetChain(std::vector<int> tableIndexes) { m_chain = std::move(tableIndexes); }
    void SetUserName(std::string name) { m_userName = std::move(name); }
    void SetProgressHook(ProgressHook hook) { m_progress = std::move(hook); }

    // The output path of a file when filesDone photos came before it.
    std::string MakeOutputName(int fileIndex, int filesDone) const;

    // Checks the settings and computes every output path: a path another
    // photo of the run takes first, or a photo of the batch holds (unless it
    // is overwritten or renamed), gets "_2", "_3"... before the extension.
    BatchCheck Prepare();
    const std::vector<std::string>& Outputs() const { return m_outputs; }
    // Where "Save for Web" writes the copy of the photo whose output is output.
    std::string WebPath(const std::string& output) const;
    // Whether a run would write over one of the batch's own photos: only in
    // overwrite mode, each over itself. Other files are never replaced.
    bool OutputsExist() const;
    // The photos a run replaces, a line each (at most 20 named).
    std::string ReplacedText() const;
    // Creates the destination and checks it can be written with a private
    // probe file, removed at once.
    BatchCheck TestDestination();
    // The folder TestDestination refused and the system's reason.
    const BatchFailure& DestinationFailure() const { return m_destinationFailure; }
    // Every check before a run in order; ask answers the overwrite question
    // (false: Declined, nothing touched).
    BatchCheck Start(const std::function<bool()>& ask);

    // The whole run: on the calling thread and, for a run of several photos,
    // one more thread a core, each photo's effects on its own thread then.
    BatchReport Run();
    // Photos in hand at once are limited so that their decoded sizes, times
    // the four copies a chain keeps, stay within this many bytes; a photo
    // larger than the budget, or of a size its header does not tell, runs
    // alone. By default the smaller of 2 GiB and a quarter of the physical
    // memory.
    void SetMemoryBudget(std::size_t bytes) { m_memoryBudget = bytes; }
    // The most photos the last run had in hand at once.
    int PeakPhotosInHand() const { return m_peakInHand; }
    // Safe from any thread: the run starts no new photo, finishing those in
    // hand.
    void Cancel() { m_cancel.store(true); }
    // Photos finished so far; read from any thread.
    int FilesDone() const { return m_filesDone.load(); }
    // What the last Run returned; read after it ended.
    const BatchReport& LastReport() const { return m_lastReport; }

    // Where the chain of a photo stands; for the progress callback. Shown for
    // the first photo not yet done only.
    void ReportPhotoProgress(int index, int percent);

private:
    struct Loaded;
    struct Written;
    struct Lane;
    struct Schedule;
    const BatchAction& Save() const;
    bool RenameOnly() const;
    bool HasAction(int id) const;
    // The file photo index ends in: its output, or its web copy when the
    // chain ends with "Save for Web".
    std::string Target(int index) const { return TargetOf(m_outputs[static_cast<std::size_t>(index)]); }
    std::string TargetOf(const std::string& output) const;
    bool IsSource(const std::string& path) const;
    // Something other than a folder or one of the batch's photos is at path.
    bool Taken(const std::string& path) const;
    BatchFailure Skip(int index, const std::string& target) const;
    // "Rename only": every photo to its output, no file replaced.
    void Reshuffle(BatchReport& report);
    // Photo index was not started, as the run was cancelled.
    void NotProcessed(int index, BatchReport& report) const;
    // Photo index renamed from path from to its output.
    void RenameOne(int index, const std::string& from, BatchReport& report) const;
    // Photo index moved aside to a free temporary name beside it; "" when
    // it could not be.
    std::string Park(int index, BatchReport& report) const;
    // The output took a free name instead of the one asked for.
    bool FreeNamed(int index) const { return m_outputs[index] != MakeOutputName(index, index); }
    // Why a photo was not read, or the type and EXIF of one that was.
    static void Describe(const char* path, Loaded& photo);
    Loaded Load(int index, CQLImage& image) const;
    // Decodes a JPEG straight into the chain's first action when that is a
    // reduction, so the full-size picture is never held; false, with nothing
    // done, when it is not one. failed: that action failed.
    bool LoadReduced(Lane& lane, int index, Loaded& photo, bool& failed) const;
    // From list position first on: 0 ok, else the failing action's list
    // position + 1.
    int RunChain(Lane& lane, Loaded& photo, bool& save, int first);
    HRESULT RunEffect(Lane& lane, const BatchAction& action, int position, const Loaded& photo);
    HRESULT StampDate(Lane& lane, const BatchAction& action, const Loaded& photo);
    Written Write(const CQLImage& image, int index, const Loaded& photo) const;
    // Encoded, given exif's metadata when there is one, and written in one
    // replace of the file; metadata that could not be read or written is
    // told, and a source photo is then left as it is.
    Written WriteJpeg(const CQLImage& image, const std::string& out, int quality, ExifInfo* exif,
                      bool exifUnreadable) const;
    void RunLane(Lane& lane, Schedule& schedule);
    // Reads photo index and runs its chain; its result waits in schedule.
    void RunPhoto(Lane& lane, Schedule& schedule, int index);
    // Writes a photo whose turn has come, on whichever thread gave it its turn.
    void WriteInTurn(Schedule& schedule, int index);
    void Finish(Schedule& schedule, int index);
    void Progress(int photoPercent, int filesDone);
    std::size_t PhotoCost(int index) const;

    ActionTable& m_table;
    BatchResources& m_resources;
    std::vector<std::string> m_files;
    std::vector<std::string> m_outputs;
    std::set<std::pair<unsigned long long, unsigned long long>> m_sourceIds; // device and inode
    BatchFailure m_destinationFailure;
    std::vector<int> m_chain;
    BatchOutput m_output;
    std::string m_userName;
    ProgressHook m_progress;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_filesDone{0};
    BatchReport m_lastReport;
    std::size_t m_memoryBudget;
    int m_peakInHand = 0;
    std::mutex m_progressLock; // the hook is called from one thread at a time
};

} // namespace shelf
