/*
 * Runs a chain of actions over a list of photos and writes each result. Start checks the options
 * and the destination and fixes every photo's output name up front. Run then either moves files in
 * place through Reshuffle for a rename-only batch, or loads each photo into a Lane and runs its
 * chain there, on several threads when no output can be another photo's source. The Schedule holds
 * each photo's result until the photos before it are through, so writes, reports and the progress
 * count keep list order, and one failed action stops the run.
 */
#include "album/tools/BatchRunner.h"

#include "album/tools/FailureText.h"
#include "algorithms/EffectAlgorithm.h"
#include "algorithms/SeparableResizeAlgorithm.h"
#include "editor/retouch/FrameCategory.h"
#include "editor/shell/ExifJpegWriter.h"
#include "imagecore/BatchSchedule.h"
#include "imagecore/ParallelFor.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"
#include "platform/win/Timing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {

// When set, called just before each move of a rename-only run, each attempt to step a photo aside
// included.
void (*g_renameStep)() = nullptr;

namespace {

// The run and the photo whose chain executes on this thread: effects report
// through a plain function.
thread_local BatchRunner* t_runner = nullptr;
// Set per lane thread in RunLane; RunnerCallback gets only its two arguments and finds the photo
// here.
thread_local int t_photo = 0;

int RunnerCallback(int code, int value)
{
    // Only code 1 carries progress; every call returns 0.
    if (code == 1 && t_runner)
        t_runner->ReportPhotoProgress(t_photo, value);
    return 0;
}

// A chain keeps the decoded photo, its target and an effect's work copies,
// and the result while it is encoded: about this many photo-size buffers.
constexpr std::size_t kCopiesPerPhoto = 4;


bool IsResize(int id)
{
    // These four actions can take a photo while it is still being decoded, so LoadReduced checks
    // the first action against them.
    return id == kResizeByPixels || id == kResizeByWidth || id == kResizeByLongSide || id == kResizeBySize;
}

void SetResampleOptions(ResampleAlgorithm& resample, const BatchAction& a)
{
    // "Enlarge: Keep Edge" at choice 0 turns the first option on; the two scale-down numbers pass
    // as set.
    resample.SetOptions(a.Index("Enlarge: Keep Edge") == 0 ? 1 : 0, a.Int("Scale down: Details"),
                        a.Int("Scale down: Sharpen"));
}

std::string FileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

// The user's part of a name is a name: no folder of its own, and not "." or "..".
bool IsNameText(const std::string& text)
{
    // "" and "a.b" pass; "..." and "x/y" fail.
    return text.find('/') == std::string::npos &&
           (text.empty() || text.find_first_not_of('.') != std::string::npos);
}

// suffix before the extension of path.
std::string BeforeExtension(const std::string& path, const std::string& suffix)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "dir.v/file" gets the suffix at its end,
    // while "dir/file.jpg" with "_2" gives "dir/file_2.jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

// "_k" before the extension of path.
std::string Numbered(const std::string& path, int k)
{
    // k = 3 on "out/a.jpg" gives "out/a_3.jpg".
    return BeforeExtension(path, "_" + std::to_string(k));
}

// One spelling for each path, so that names compare.
std::string NormalPath(const std::string& path)
{
    // Purely textual: "a/./b//c" becomes "a/b/c", but links are not followed and the disk is not
    // read.
    return std::filesystem::path(path).lexically_normal().string();
}

} // namespace

struct BatchRunner::Loaded {
    bool ok = false;
    std::string reason; // why it could not be read
    DWORD type = QL_FILE_UNKNOWN;
    std::unique_ptr<ExifInfo> exif; // null when none could be read
    bool exifUnreadable = false;    // of a kind that has EXIF, and its metadata could not be read
};

struct BatchRunner::Written {
    bool saved = true;
    bool exifWritten = true;
    std::string reason; // of the failure, when there was one
};

// What one thread needs to run a photo's chain: its work images and the
// effects, which keep buffers from one photo to the next.
struct BatchRunner::Lane {
    Lane()
    {
        // The one-step theme of "Blur & Diffuse": its glow bytes are set per run.
        std::snprintf(blurTheme.name, sizeof blurTheme.name, "blur");
        blurTheme.stepCount = 1;
        blurTheme.steps.resize(1);
        blurTheme.steps[0].type = ColorThemeStep::Glow;
    }

    int index = 0; // the photo in hand
    // The chain alternates between these two images: current holds the latest result, and each
    // effect writes into the other.
    CQLImage work[2];
    int current = 0;
    // Filled from the photo's EXIF in RunPhoto; the frame effect reads it through a pointer.
    ExifFields exif{};

    RotateFlipAlgorithm rotate;
    ResampleAlgorithm resample;
    AutoLevelsAlgorithm levels;
    DefogAlgorithm defog;
    HueSaturationAlgorithm hue;
    FilterHost grey;
    AdaptiveDenoiseAlgorithm denoise;
    AdvancedSkinCleanAlgorithm skin;
    UnsharpMaskAlgorithm sharpen;
    FrameRenderer frame;
    ColorThemeAlgorithm theme;
    JpegSlimmingAlgorithm web;
    ColorTheme blurTheme;
};

// The outcome of each photo of a run, kept until the photos before it are
// done, so that counting and reporting keep list order.
struct BatchRunner::Schedule {
    struct Photo {
        std::string loadFailure; // why it could not be read, when it could not
        std::string taken;       // its target, when another file holds that name
        int failedAction = 0;    // list position + 1 of the action that failed
        bool save = false;       // its chain ended in the save
        // Its result and what was read with it, held from the end of its
        // chain to its write.
        CQLImage result;
        Loaded loaded;
        bool saved = false;
        Written written;
    };

    // One Photo slot per cost, so photos and the schedule's order share their indexes.
    Schedule(std::vector<std::size_t> costs, std::size_t budget)
        : photos(costs.size()), order(std::move(costs), budget)
    {
    }

    // Images of written photos, for the lanes to work in again.
    CQLImage TakeSpare()
    {
        // Lanes and writers call this from different threads, hence the lock; with none spare, a
        // new empty image is returned.
        std::lock_guard<std::mutex> hold(spareLock);
        if (spare.empty())
            return CQLImage();
        CQLImage image = std::move(spare.back());
        spare.pop_back();
        return image;
    }
    void GiveSpare(CQLImage image)
    {
        std::lock_guard<std::mutex> hold(spareLock);
        spare.push_back(std::move(image));
    }

    std::vector<Photo> photos;
    imagecore::BatchSchedule order;
    BatchReport report;
    std::mutex spareLock;
    std::vector<CQLImage> spare;
};

std::pair<int, int> ResizeTarget(const BatchAction& a, int w, int h)
{
    // Starts from the photo's own size, which is kept for an id that is not a resize.
    long long tw = w, th = h;
    switch (a.id) {
    case kResizeByPixels: {
        // Both sides scale by one factor so the pixel count comes near the target: 1,200,000
        // pixels on a 4000x3000 photo gives a factor of about 0.316 and 1264x948.
        const double s = std::sqrt(static_cast<double>(a.Int("Pixel number")) / (static_cast<double>(w) * h));
        tw = static_cast<long long>(s * w);
        th = static_cast<long long>(s * h);
        break;
    }
    case kResizeByWidth:
        tw = a.Int("Width");
        // The height keeps the aspect ratio with integer division: a width of 800 on 4000x3000
        // gives 600.
        th = static_cast<long long>(h) * tw / w;
        break;
    case kResizeByLongSide: {
        const long long side = a.Int("Long side");
        // The wider side takes the value; a square photo goes to the second branch, where its
        // height takes it.
        if (h < w) {
            tw = side;
            th = static_cast<long long>(h) * side / w;
        } else {
            tw = static_cast<long long>(w) * side / h;
            th = side;
        }
        break;
    }
    case kResizeBySize:
        tw = a.Int("Width");
        th = a.Int("Height");
        break;
    default:
        break;
    }
    // A thin photo must not shrink to nothing along its short side.
    return {static_cast<int>(std::max<long long>(1, tw)), static_cast<int>(std::max<long long>(1, th))};
}

std::pair<int, int> ActionRange(int position, int n)
{
    // Splits 0 to 100 into n + 1 equal parts and gives position p the part after p + 1 of them:
    // for n = 3, position 0 gets 25 to 50 and position 2 gets 75 to 100, so 0 to 25 goes to no
    // action.
    return {(100 * position + 100) / (n + 1), (100 * position + 200) / (n + 1)};
}

std::string FormatDateText(int year, int month, int day, int style, int order)
{
    // With no year there is nothing to stamp, and StampDate leaves its plain copy as the result.
    if (year == 0)
        return {};
    // Style 0 uses '-', 1 '/', anything else a space; order 0 is year-month-day, 1 month-day-year,
    // 2 day-month-year, 3 year-month and any other month-year, with month and day always two
    // digits.
    const char sep = style == 0 ? '-' : style == 1 ? '/' : ' ';
    char text[64];
    switch (order) {
    case 0: std::snprintf(text, sizeof text, "%d%c%02d%c%02d", year, sep, month, sep, day); break;
    case 1: std::snprintf(text, sizeof text, "%02d%c%02d%c%d", month, sep, day, sep, year); break;
    case 2: std::snprintf(text, sizeof text, "%02d%c%02d%c%d", day, sep, month, sep, year); break;
    case 3: std::snprintf(text, sizeof text, "%d%c%02d", year, sep, month); break;
    default: std::snprintf(text, sizeof text, "%02d%c%d", month, sep, year); break;
    }
    return text;
}

void CompositeDateText(CQLImage& target, const CQLImage& text, int horizontal, int vertical, int colour)
{
    UINT tw = 0, th = 0, n = 0, m = 0;
    target.GetSize(&tw, &th);
    text.GetSize(&n, &m);
    const int W = static_cast<int>(tw), H = static_cast<int>(th);
    // Horizontal 0 is left, 1 centred and anything else right, with margins of a fiftieth of the
    // photo's width; vertical works the same way with its height.
    const int left = horizontal == 0 ? W / 50 : horizontal == 1 ? (W - static_cast<int>(n)) / 2 : W - W / 50 - static_cast<int>(n);
    const int top = vertical == 0 ? H / 50 : vertical == 1 ? (H - static_cast<int>(m)) / 2 : H - H / 50 - static_cast<int>(m);
    const int cols = static_cast<int>(n), rows = static_cast<int>(m);
    // Only the text image's red byte is read: the closer it is to 255, the less the pixel below
    // changes.
    auto red = [&](int x, int y) { return static_cast<int>(text.GetPixel2(x, y).r); };
    // The text's rows are split across threads, and each row writes only its own target row.
    imagecore::ParallelFor(0, rows, static_cast<std::size_t>(cols), [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const int ty = top + y;
            if (ty <= 0 || ty >= H)
                continue;
            for (int x = 0; x < cols; ++x) {
                const int tx = left + x;
                if (tx <= 0 || tx >= W)
                    continue;
                const int d = red(x, y);
                const bool inner = x > 0 && y > 0 && x < cols - 1 && y < rows - 1;
                // An outline pixel is a nearly white one, 240 or more, next to a darker one, away
                // from the text image's border.
                const bool outline = inner && d >= 240 &&
                                     (red(x - 1, y) < 240 || red(x + 1, y) < 240 || red(x, y - 1) < 240 ||
                                      red(x, y + 1) < 240);
                CPixel p = target.GetPixel2(tx, ty);
                // Colour 2 tints: blue and green scale by d/256 while red moves toward 255, so d =
                // 0 gives blue 0, green 0, red 254, and no outline is drawn.
                if (colour == 2) {
                    if (d == 255)
                        continue;
                    p.b = static_cast<BYTE>(p.b * d >> 8);
                    p.g = static_cast<BYTE>(p.g * d >> 8);
                    p.r = static_cast<BYTE>((p.r * d + 65025 - 255 * d) >> 8);
                } else if (outline) {
                    // Outlines take the opposite tone: white around the dark text of colour 0,
                    // black around the light text of colour 1.
                    const BYTE v = colour == 0 ? 255 : 0;
                    p = CPixel{v, v, v, 255};
                } else if (d != 255) {
                    // Colour 0 darkens toward black and colour 1 lightens toward white by the same
                    // weight: a channel of 200 under d = 128 becomes 100 or 226.
                    auto mix = [&](BYTE c) {
                        return static_cast<BYTE>(colour == 0 ? (c * d) >> 8 : (c * d + 65025 - 255 * d) >> 8);
                    };
                    p.b = mix(p.b);
                    p.g = mix(p.g);
                    p.r = mix(p.r);
                } else {
                    continue;
                }
                target.PutPixel(tx, ty, p);
            }
        }
    });
}

int GreyFunction(void*, FilterHost* host)
{
    CQLImage* source = host->GetSource();
    CQLImage* target = host->GetTarget();
    // DuplicateFrom gives the target the source's size and pixels, which are then greyed in place.
    if (!source || !target || !target->DuplicateFrom(source))
        return E_FAIL;
    UINT w = 0, h = 0;
    target->GetSize(&w, &h);
    imagecore::ParallelFor(0, static_cast<int>(h), w, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            BYTE* p = target->GetBuffer(0, y);
            for (UINT x = 0; x < w; ++x, p += 4) {
                // Bytes 1, 2 and 0 are weighted 6:3:1: bytes 10, 100, 200 give (600 + 600 + 10) /
                // 10 = 121, and the fourth byte is left alone.
                const BYTE grey = static_cast<BYTE>((6 * p[1] + 3 * p[2] + p[0]) / 10);
                p[0] = p[1] = p[2] = grey;
            }
        }
    });
    host->Progress(100);
    return 0;
}

std::string BatchReportText(const BatchReport& report)
{
    std::string text;
    // A failed action heads the text; each list below then adds its section through NamedList.
    if (report.algorithmFailed)
        text = "The batch stopped: \"" + report.failedAction + "\" failed on " + report.failedPhoto + ".\n";
    const std::pair<const char*, const std::vector<BatchFailure>*> lists[] = {
        {"Could not be read:", &report.loadFailures},
        {"Could not be saved:", &report.saveFailures},
        {"EXIF could not be written:", &report.exifFailures},
        {"Could not be moved:", &report.moveFailures},
        {"Skipped:", &report.skipped},
        {"Saved under a free name, as theirs was taken:", &report.renamed},
        {"Not processed:", &report.notProcessed},
    };
    for (const auto& [title, files] : lists) {
        std::vector<std::string> lines;
        for (const BatchFailure& file : *files)
            lines.push_back(file.path + ": " + file.reason);
        text += NamedList(title, lines);
    }
    return text;
}

BatchRunner::BatchRunner(ActionTable& table, BatchResources& resources)
    : m_table(table), m_resources(resources), m_memoryBudget(imagecore::BatchSchedule::DefaultBudget())
{
}

BatchRunner::~BatchRunner() = default;

const BatchAction& BatchRunner::Save() const
{
    // With no save action in the table, its settings are asked of an empty action instead.
    static const BatchAction none;
    const BatchAction* save = FindAction(m_table, kSave);
    return save ? *save : none;
}

bool BatchRunner::RenameOnly() const
{
    return Save().Index("Rename only") == 1;
}

bool BatchRunner::HasAction(int id) const
{
    // Chain entries outside the table are passed over rather than read.
    for (int i : m_chain)
        if (i >= 0 && i < static_cast<int>(m_table.size()) && m_table[i].id == id)
            return true;
    return false;
}

std::string BatchRunner::MakeOutputName(int fileIndex, int filesDone) const
{
    const std::string& source = m_files[fileIndex];
    // Overwriting writes the result back onto the photo itself.
    if (m_output.overwrite)
        return source;
    const std::string file = FileName(source);
    const auto dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext;
    const int format = Save().Index("Format");
    // Rename-only keeps the photo's own extension; otherwise the save's Format picks it: 0 jpg, 2
    // bmp, anything else tif.
    if (RenameOnly())
        ext = dot == std::string::npos ? "" : file.substr(dot + 1);
    else
        ext = format == 0 ? "jpg" : format == 2 ? "bmp" : "tif";
    std::string name;
    // With text "web_", the original name and numbering on, "pics/IMG.png" with filesDone 4 and
    // Format 0 gives the folder plus "web_IMG_0005.jpg"; with the text as suffix it is
    // "IMG_0005web_.jpg".
    if (m_output.asPrefix)
        name += m_output.text;
    if (m_output.originalName)
        name += stem;
    if (m_output.number) {
        char number[16];
        std::snprintf(number, sizeof number, "_%04d", filesDone + 1);
        name += number;
    }
    if (!m_output.asPrefix)
        name += m_output.text;
    std::string folder = m_output.folder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + name + "." + ext;
}

std::string BatchRunner::WebPath(const std::string& output) const
{
    const BatchAction* web = FindAction(m_table, kSaveForWeb);
    const int preset = web ? web->Index("Jpeg scheme") : 0;
    const std::string name =
        preset >= 0 && preset < static_cast<int>(m_resources.presetNames.size()) ? m_resources.presetNames[preset] : "";
    // The last three characters give way to the preset's name: "out/IMG.jpg" with preset "small"
    // becomes "out/IMG.small.jpg"; a preset out of range adds no name.
    return output.substr(0, output.size() >= 3 ? output.size() - 3 : 0) + name + ".jpg";
}

BatchCheck BatchRunner::Prepare()
{
    // An empty folder or a single character such as "/" counts as none; TestDestination relies on
    // the folder not being empty here.
    if (m_output.folder.size() <= 1 && !m_output.overwrite)
        return BatchCheck::NoFolder;
    if (!m_output.overwrite && !IsNameText(m_output.text))
        return BatchCheck::BadName;
    if (m_chain.empty())
        return BatchCheck::NoAction;
    if (!HasAction(kSave) && !HasAction(kSaveForWeb))
        return BatchCheck::NoSave;
    // A name needs at least one of the two, so the photo's own name is switched on when neither
    // is.
    if (!m_output.originalName && !m_output.number)
        m_output.originalName = true;
    if (m_files.empty())
        return BatchCheck::NoFiles;
    m_sourceIds.clear();
    // Sources are kept by device and inode, so a path spelled another way or a hard link still
    // counts as the same photo; a file that cannot be stat'ed is left out.
    for (const std::string& file : m_files)
        if (struct stat info{}; ::stat(file.c_str(), &info) == 0)
            m_sourceIds.insert({info.st_dev, info.st_ino});
    m_outputs.clear();
    std::set<std::string> taken;
    // A save never replaces a photo of the batch unless asked to overwrite;
    // a rename moves the photo holding the name on first.
    const bool keepSources = !m_output.overwrite && !RenameOnly();
    for (int i = 0; i < static_cast<int>(m_files.size()); ++i) {
        const std::string wanted = MakeOutputName(i, i);
        std::string path = wanted;
        // Repeats add _2, _3 and so on before the extension until the name differs from every
        // earlier output and, when sources are kept, its target is no photo of the batch: two
        // photos named "a.jpg" become "a.jpg" and "a_2.jpg".
        if (!m_output.overwrite)
            for (int k = 2; taken.count(NormalPath(path)) || (keepSources && IsSource(TargetOf(path))); ++k)
                path = Numbered(wanted, k);
        taken.insert(NormalPath(path));
        m_outputs.push_back(path);
    }
    return BatchCheck::Ok;
}

std::string BatchRunner::TargetOf(const std::string& out) const
{
    if (RenameOnly())
        return out;
    // The first of the two saves in chain order decides: a web save before the plain save means
    // the web file is the one written.
    for (int i : m_chain) {
        const int id = i >= 0 && i < static_cast<int>(m_table.size()) ? m_table[i].id : -1;
        if (id == kSaveForWeb)
            return WebPath(out);
        if (id == kSave)
            break;
    }
    return out;
}

bool BatchRunner::IsSource(const std::string& path) const
{
    struct stat info{};
    // Compared by device and inode, like the ids gathered in Prepare.
    return ::stat(path.c_str(), &info) == 0 && m_sourceIds.count({info.st_dev, info.st_ino});
}

bool BatchRunner::Taken(const std::string& path) const
{
    // When overwriting, for a name nobody holds, or for one held by a photo of the batch, the name
    // is free; a folder of that name does not count either.
    if (m_output.overwrite || !Exists(path) || IsSource(path))
        return false;
    std::error_code ec;
    return !std::filesystem::is_directory(path, ec);
}

BatchFailure BatchRunner::Skip(int index, const std::string& target) const
{
    return {m_files[static_cast<std::size_t>(index)], "a file of that name is already there (" + FileName(target) + ")"};
}

bool BatchRunner::OutputsExist() const
{
    return m_output.overwrite && !RenameOnly();
}

std::string BatchRunner::ReplacedText() const
{
    if (!OutputsExist())
        return {};
    // Only when overwriting with real saves: a rename-only run moves files, so no photo's content
    // is replaced.
    return NamedList("Each of these photos is replaced by its own result:", m_outputs);
}

BatchCheck BatchRunner::TestDestination()
{
    if (m_output.overwrite)
        return BatchCheck::Ok;
    std::string folder = m_output.folder;
    // Prepare has already refused an empty folder, so back() has a character to read.
    if (folder.back() != '/')
        folder += '/';
    std::error_code ec;
    // create_directories returns false with no error when the folder already exists; only a set
    // error code means failure.
    if (!std::filesystem::create_directories(folder, ec) && ec) {
        m_destinationFailure = {folder, SystemErrorText(ec.value())};
        return BatchCheck::CannotCreateFolder;
    }
    // Creating a file of its own, exclusively, and removing it again tests that the folder takes
    // new files before any photo is processed.
    const std::string probe = folder + ".quillo-batch-probe-" + std::to_string(getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        m_destinationFailure = {folder, SystemErrorText(errno)};
        return BatchCheck::CannotWriteFolder;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return BatchCheck::Ok;
}

BatchCheck BatchRunner::Start(const std::function<bool()>& ask)
{
    const BatchCheck check = Prepare();
    if (check != BatchCheck::Ok)
        return check;
    // Replacing photos needs a yes from ask; with no ask given, the run is declined.
    if (OutputsExist() && !(ask && ask()))
        return BatchCheck::Declined;
    return TestDestination();
}

void BatchRunner::ReportPhotoProgress(int index, int percent)
{
    const int done = m_filesDone.load();
    // Only the earliest unfinished photo moves the bar, so lanes on later photos do not make it
    // jump back and forth.
    if (index == done)
        Progress(percent, done);
}

void BatchRunner::Progress(int photoPercent, int filesDone)
{
    if (!m_progress)
        return;
    const int n = std::max<int>(1, static_cast<int>(m_files.size()));
    std::lock_guard<std::mutex> hold(m_progressLock);
    // Finished photos count 100 each: 4 photos, 1 done and the current one at 50 give (50 + 100) /
    // 4 = 37. The lock keeps calls from several lanes from overlapping.
    m_progress(photoPercent, (photoPercent + 100 * filesDone) / n);
}

std::size_t BatchRunner::PhotoCost(int index) const
{
    int w = 0, h = 0;
    // A photo whose size cannot be read from its file gets the schedule's unknown cost.
    if (!CQLImageCodec::GetFileShape(m_files[index].c_str(), &w, &h) || w <= 0 || h <= 0)
        return imagecore::BatchSchedule::kUnknownCost;
    // Four bytes per pixel times the copies a chain holds: 4000x3000 gives 192,000,000 bytes.
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 * kCopiesPerPhoto;
}

void BatchRunner::Describe(const char* path, Loaded& photo)
{
    // On failure only the reason is filled in; type and EXIF are read only for a photo that
    // loaded.
    if (!photo.ok) {
        photo.reason = ReadFailureText(path);
        return;
    }
    photo.type = CQLImageCodec::GetFileType(path);
    auto exif = std::make_unique<ExifInfo>();
    // A damaged EXIF block gives no items, yet the photo's other metadata
    // was read and goes along with it.
    if (exif->ReadFromFile(path) || exif->HasSource())
        photo.exif = std::move(exif);
    else
        photo.exifUnreadable = photo.type == QL_FILE_JPEG || photo.type == QL_FILE_TIFF;
}

BatchRunner::Loaded BatchRunner::Load(int index, CQLImage& image) const
{
    Loaded photo;
    const char* path = m_files[index].c_str();
    CQLImageCodec codec;
    photo.ok = codec.LoadFile(path, &image) != 0;
    Describe(path, photo);
    return photo;
}

bool BatchRunner::LoadReduced(Lane& lane, int index, Loaded& photo, bool& failed) const
{
    failed = false;
    const BatchAction& a = m_table[m_chain[0]];
    // Only a resize in first place can work on rows as they are decoded; any other chain takes the
    // full load.
    if (!IsResize(a.id))
        return false;
    // Reduce feeds the decoded rows straight to the resampler, so the full-size photo is never
    // held; the result lands in work[1].
    struct Reduce final : CQLRowReceiver {
        Reduce(ResampleAlgorithm& r, CQLImage& t, const BatchAction& a, std::pair<int, int> range)
            : resample(r), target(t), action(a), range(range)
        {
        }
        bool Begin(UINT w, UINT h) override
        {
            // The target size is worked out from the real dimensions, known only once decoding
            // begins.
            const auto [tw, th] = ResizeTarget(action, static_cast<int>(w), static_cast<int>(h));
            const ResizeParams size{tw, th};
            if (!ResampleAlgorithm::Feedable(w, h, size))
                return false;
            SetResampleOptions(resample, action);
            resample.SetImages(nullptr, &target);
            resample.SetRange(range.first, range.second);
            resample.SetCallback(&RunnerCallback);
            failed = resample.BeginFeed(w, h, size) != 0;
            return true;
        }
        void Take(UINT first, UINT count, BYTE* const* rows) override
        {
            // After the first failure, later rows are dropped.
            if (!failed)
                failed = resample.Feed(first, count, rows) != 0;
        }
        ResampleAlgorithm& resample;
        CQLImage& target;
        const BatchAction& action;
        std::pair<int, int> range;
        bool failed = false;
    } reduce(lane.resample, lane.work[1], a, ActionRange(0, static_cast<int>(m_chain.size())));
    const char* path = m_files[index].c_str();
    const int streamed = CQLImageCodec::StreamJpegFile(path, reduce);
    // A negative result means the file was not streamed, and the caller falls back to a full Load.
    if (streamed < 0)
        return false;
    photo.ok = streamed == 1;
    // EndFeed runs only when the whole photo was decoded; a failure here is reported as the first
    // action failing.
    if (photo.ok)
        failed = reduce.failed || lane.resample.EndFeed() != 0;
    Describe(path, photo);
    return true;
}

HRESULT BatchRunner::StampDate(Lane& lane, const BatchAction& a, const Loaded& photo)
{
    CQLImage& source = lane.work[lane.current];
    CQLImage& target = lane.work[1 - lane.current];
    SYSTEMTIME date{};
    // The EXIF date comes first; the file's creation time is used only when "If No Exif" is 1, and
    // otherwise the date stays zero and nothing is stamped.
    if (photo.exif && photo.exif->GetFields().dateTime[0]) {
        date = ParseExifDateTime(photo.exif->GetFields().dateTime);
    } else if (a.Index("If No Exif") == 1) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (GetFileAttributesEx(m_files[lane.index].c_str(), GetFileExInfoStandard, &info))
            FileTimeToSystemTime(&info.ftCreationTime, &date);
    }
    // The copy is made before any text, so a photo with no date still has its plain copy as the
    // result.
    if (!target.DuplicateFrom(&source))
        return E_FAIL;
    const std::string text = FormatDateText(date.wYear, date.wMonth, date.wDay, a.Index("Style"), a.Index("Order"));
    if (!text.empty()) {
        UINT w = 0, h = 0;
        target.GetSize(&w, &h);
        // The text height is Size percent of the diagonal, rendered three times larger and then
        // scaled to a third: 4000x3000 at Size 2 gives 100 * 3 = 300, shrunk back to about 100.
        const int height =
            static_cast<int>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) * a.Int("Size") * 0.01) * 3;
        CQLImage big, small;
        UINT bw = 0, bh = 0;
        if (FrameRenderer::RenderTextToImage("Arial", height, text.c_str(), &big)) {
            big.GetSize(&bw, &bh);
            CQLImageCodec codec;
            // A rendering smaller than 3 pixels either way is left off.
            if (bw >= 3 && bh >= 3 && codec.Resample(&big, &small, bw / 3, bh / 3, 1))
                CompositeDateText(target, small, a.Index("Horizontal"), a.Index("Vertical"), a.Index("Color"));
        }
    }
    return 0;
}

HRESULT BatchRunner::RunEffect(Lane& lane, const BatchAction& a, int position, const Loaded& photo)
{
    // Each effect reads the current image and writes the other; RunChain swaps current after a
    // success.
    CQLImage* source = &lane.work[lane.current];
    CQLImage* target = &lane.work[1 - lane.current];
    UINT w = 0, h = 0;
    source->GetSize(&w, &h);
    EffectAlgorithm* alg = nullptr;
    const void* param = nullptr;
    DWORD mode = 0;
    INT linked = 0;
    ResizeParams size{};
    DefogParams defog{};
    HueSaturationParams hue{};
    AdaptiveDenoiseParams denoise{};
    AdvancedSkinCleanParams skin{};
    UnsharpMaskParams sharpen{};
    JpegSlimSettings web;
    switch (a.id) {
    case kRotateLeft: case kRotateRight: case kFlipHorizontally: case kFlipVertically: {
        static const DWORD modes[] = {2, 1, 3, 4};
        mode = modes[a.id];
        alg = &lane.rotate;
        param = &mode;
        break;
    }
    case kResizeByPixels: case kResizeByWidth: case kResizeByLongSide: case kResizeBySize: {
        // A photo with no pixels fails here, as ResizeTarget divides by its sides.
        if (w == 0 || h == 0)
            return E_FAIL;
        const auto [tw, th] = ResizeTarget(a, static_cast<int>(w), static_cast<int>(h));
        size = {tw, th};
        SetResampleOptions(lane.resample, a);
        alg = &lane.resample;
        param = &size;
        break;
    }
    case kAutoLevel: case kAutoContrast:
        // Auto level passes 0 and auto contrast 1 to the same algorithm.
        linked = a.id == kAutoLevel ? 0 : 1;
        alg = &lane.levels;
        param = &linked;
        break;
    case kDefog:
        defog.strength = a.Int("Amount");
        alg = &lane.defog;
        param = &defog;
        break;
    case kSaturation:
        hue = {0, a.Int("Saturation"), 0};
        alg = &lane.hue;
        param = &hue;
        break;
    case kGrayscale:
        alg = &lane.grey;
        // Greyscale runs through a FilterHost with GreyFunction as its parameter.
        param = reinterpret_cast<const void*>(&GreyFunction);
        break;
    case kNoiseReduction:
        denoise.reduceColorSpots = a.Index("Erase color noise");
        alg = &lane.denoise;
        param = &denoise;
        break;
    case kDigitalBeauty:
        skin = {a.Int("Skin Level"), 50, a.Int("More Pink"), a.Int("Clean Radius"), 1, a.Index("Fake Texture"),
                a.Int("Clean Amount"), 0};
        alg = &lane.skin;
        param = &skin;
        break;
    case kSharpen:
        sharpen = {a.Int("Radius"), a.Int("Amount"), 0};
        lane.sharpen.ClearImages();
        alg = &lane.sharpen;
        param = &sharpen;
        break;
    case kAddFrame: {
        const int t = a.Index("Frame templates");
        const auto& templates = m_resources.frames->m_templates;
        if (t < 0 || t >= static_cast<int>(templates.size()))
            return E_FAIL;
        lane.frame.SetUserText(m_userName.c_str());
        // The frame reads the EXIF fields the lane took from this photo in RunPhoto.
        lane.frame.SetExif(&lane.exif);
        alg = &lane.frame;
        param = templates[t];
        break;
    }
    case kColorTheme: {
        const int t = a.Index("Color Theme");
        if (t < 0 || t >= static_cast<int>(m_resources.themes.size()))
            return E_FAIL;
        lane.theme.SetAmount(a.Int("Amount"));
        alg = &lane.theme;
        param = &m_resources.themes[t];
        break;
    }
    case kBlurDiffuse: {
        BYTE* glow = lane.blurTheme.steps[0].payload;
        glow[0] = static_cast<BYTE>(a.Int("Radius"));
        glow[1] = static_cast<BYTE>(a.Int("Opacity"));
        glow[2] = 50;
        glow[3] = 20;
        lane.theme.SetAmount(100);
        alg = &lane.theme;
        param = &lane.blurTheme;
        break;
    }
    case kSaveForWeb: {
        const int p = a.Index("Jpeg scheme");
        if (p < 0 || p >= static_cast<int>(m_resources.presets.size()))
            return E_FAIL;
        web = m_resources.presets[p];
        web.adaptive = 2;
        web.flags = 2;
        // The effect writes the web copy itself, to the WebPath of this photo's output.
        if (!web.SetPath(WebPath(m_outputs[lane.index]).c_str()))
            return E_FAIL;
        alg = &lane.web;
        param = &web;
        break;
    }
    case kAddDate:
        return StampDate(lane, a, photo);
    default:
        // No work of its own: the target is left as it was made.
        return target->DuplicateFrom(source) ? 0 : E_FAIL;
    }
    // A photo's own transparency is no recolouring effect's business (many
    // leave scratch in the fourth byte); turns, resizes and frames carry or
    // make the alpha themselves.
    std::optional<KeptAlpha> alpha;
    if (alg != &lane.rotate && alg != &lane.resample && alg != &lane.frame)
        alpha.emplace(source);
    const auto [lo, hi] = ActionRange(position, static_cast<int>(m_chain.size()));
    alg->SetImages(source, target);
    alg->SetRange(lo, hi);
    alg->SetCallback(&RunnerCallback);
    // The alpha is put back only after a success.
    const HRESULT hr = alg->Apply(param);
    if (hr == 0 && alpha)
        alpha->Restore(target);
    return hr;
}

int BatchRunner::RunChain(Lane& lane, Loaded& photo, bool& save, int first)
{
    save = false;
    // Starts at first, which is 1 when LoadReduced already ran the resize; the result is 0 or the
    // failed position + 1, so 0 never names an action.
    for (int pos = first; pos < static_cast<int>(m_chain.size()); ++pos) {
        const BatchAction& a = m_table[m_chain[pos]];
        // A plain save ends the chain here; the image is written later, in list order, by
        // WriteInTurn.
        if (a.id == kSave) {
            save = true;
            return 0;
        }
        if (RunEffect(lane, a, pos, photo) != 0)
            return pos + 1;
        // current now holds this effect's result.
        lane.current = 1 - lane.current;
        // A web save also ends the chain, with save left false, so actions after it never run and
        // no plain file is written.
        if (a.id == kSaveForWeb) {
            // The copy carries the photo's metadata, as a save does, when its scheme says so.
            const int p = a.Index("Jpeg scheme");
            // RunEffect has already checked this preset index, or the chain would have failed
            // above.
            if (photo.exif && m_resources.presets[static_cast<std::size_t>(p)].includeExif)
                ExifJpegWriter::Apply(WebPath(m_outputs[lane.index]).c_str(), *photo.exif);
            return 0;
        }
    }
    return 0;
}

BatchRunner::Written BatchRunner::Write(const CQLImage& image, int index, const Loaded& photo) const
{
    Written result;
    const BatchAction& s = Save();
    const std::string& source = m_files[index];
    const std::string& out = m_outputs[index];
    CQLImageCodec codec;
    // Overwriting keeps the photo's own format, JPEG or not; otherwise Format 0 means JPEG.
    const bool jpeg = m_output.overwrite ? CQLImageCodec::GetFileType(source.c_str()) == QL_FILE_JPEG
                                         : s.Index("Format") == 0;
    if (jpeg) {
        // 100 is added to the quality when "High Quality Color(Large Size)" is 1, and the sum goes
        // on to the encoder.
        const int quality = s.Int("Quality if JPEG") + (s.Index("High Quality Color(Large Size)") == 1 ? 100 : 0);
        const bool keep = s.Index("Keep EXIF info") == 1;
        // With "Keep EXIF info" off, neither the metadata nor an unreadable-metadata failure goes
        // along.
        return WriteJpeg(image, out, quality, keep ? photo.exif.get() : nullptr, keep && photo.exifUnreadable);
    }
    errno = 0;
    result.saved = codec.SaveFile(out.c_str(), &image) != 0;
    if (!result.saved)
        result.reason = WriteFailureText(errno, "the picture could not be encoded");
    return result;
}

BatchRunner::Written BatchRunner::WriteJpeg(const CQLImage& image, const std::string& out, int quality,
                                            ExifInfo* exif, bool exifUnreadable) const
{
    Written result;
    CQLImageCodec codec;
    BYTE* encoded = nullptr;
    DWORD length = 0;
    errno = 0;
    if (!codec.SaveToJpegMem(&encoded, &length, &image, quality)) {
        result.saved = false;
        result.reason = WriteFailureText(errno, "the picture could not be encoded");
        return result;
    }
    // The encoder's buffer is owned from here, so every return below releases it.
    const std::unique_ptr<BYTE[]> owned(encoded);
    // The metadata goes into the bytes before the one write, so the file is
    // never on disk without it.
    std::vector<BYTE> withExif;
    const char* exifFailure = nullptr;
    if (exifUnreadable)
        exifFailure = "the EXIF data could not be read";
    else if (exif && !exif->WriteToMemory(TRUE, encoded, length, withExif))
        exifFailure = "the EXIF data could not be written";
    if (exifFailure) {
        result.exifWritten = false;
        result.reason = exifFailure;
        // A source photo is not replaced by a copy without its metadata.
        if (m_output.overwrite)
            return result;
    }
    // withExif stays empty when no metadata was added, and the encoder's bytes are written as they
    // are.
    const BYTE* data = withExif.empty() ? encoded : withExif.data();
    const std::size_t size = withExif.empty() ? length : withExif.size();
    errno = 0;
    if (!qlwin::ReplaceFileContents(out, {reinterpret_cast<const char*>(data), size})) {
        result.saved = false;
        result.reason = WriteFailureText(errno, "the picture could not be encoded");
    }
    return result;
}


void BatchRunner::Finish(Schedule& s, int index)
{
    // Called by the schedule in list order, after the photo's write.
    const Schedule::Photo& p = s.photos[index];
    if (s.report.algorithmFailed)
        return; // the run ended before this photo
    // The first photo with a failed action is named with its action, and no photo after it is
    // counted.
    if (p.failedAction) {
        s.report.algorithmFailed = true;
        s.report.failedPhoto = m_files[index];
        s.report.failedAction = m_table[m_chain[p.failedAction - 1]].name;
        return;
    }
    // One section per photo, by precedence: skipped, unreadable, unsaved, then EXIF failures.
    if (!p.taken.empty())
        s.report.skipped.push_back(Skip(index, p.taken));
    else if (!p.loadFailure.empty())
        s.report.loadFailures.push_back({m_files[index], p.loadFailure});
    else if (p.saved && !p.written.saved)
        s.report.saveFailures.push_back({m_outputs[index], p.written.reason});
    else if (p.saved && !p.written.exifWritten)
        s.report.exifFailures.push_back({m_outputs[index], p.written.reason});
    if (p.saved && p.written.saved && FreeNamed(index))
        s.report.renamed.push_back({m_files[index], FileName(m_outputs[index])});
    // Every photo that reaches here counts, whatever its outcome.
    Progress(0, ++m_filesDone);
}

void BatchRunner::RunLane(Lane& lane, Schedule& s)
{
    t_runner = this;
    // Start hands out the next photo, or a negative number once all have started or the cancel
    // check says stop.
    for (int i; (i = s.order.Start([this] { return m_cancel.load(); })) >= 0;) {
        t_photo = lane.index = i;
        ReportPhotoProgress(i, 0);
        // A photo whose name another file holds is not even read.
        if (const std::string target = Target(i); Taken(target))
            s.photos[i].taken = target;
        else
            RunPhoto(lane, s, i);
        // Pass gives the photos now ready to be written, which this lane writes before taking
        // another.
        const auto [from, to] = s.order.Pass(i);
        for (int k = from; k < to; ++k)
            WriteInTurn(s, k);
    }
    t_runner = nullptr;
}

void BatchRunner::RunPhoto(Lane& lane, Schedule& s, int i)
{
    Schedule::Photo& p = s.photos[i];
    Loaded photo;
    bool reduceFailed = false;
    // A streamed resize leaves its result in work[1] and the chain goes on from position 1;
    // otherwise the full photo loads into work[0].
    const bool reduced = LoadReduced(lane, i, photo, reduceFailed);
    // Into the lane's own buffer: photos of one size reuse its memory.
    if (!reduced)
        photo = Load(i, lane.work[0]);
    if (photo.ok) {
        lane.current = reduced ? 1 : 0;
        // Frames read these fields; a photo of another type starts from empty ones.
        if (photo.exif && (photo.type == QL_FILE_JPEG || photo.type == QL_FILE_TIFF))
            lane.exif = photo.exif->GetFields();
        else
            lane.exif = ExifFields{};
        // A failed streamed resize counts as the first action failing.
        p.failedAction = reduceFailed ? 1 : RunChain(lane, photo, p.save, reduced ? 1 : 0);
        if (p.failedAction)
            s.order.Stop();
    } else {
        p.loadFailure = photo.reason;
    }
    // The result waits with the photo, not in the lane, which goes on
    // with the next one meanwhile.
    if (p.save) {
        // The lane gets a spare image in exchange, so the next photo can reuse a written photo's
        // buffer when one is available.
        p.result = std::exchange(lane.work[lane.current], s.TakeSpare());
        p.loaded = std::move(photo);
    }
}

void BatchRunner::WriteInTurn(Schedule& s, int index)
{
    // Only once every photo before it is through its chain, and never after
    // one whose effect failed: the run ends there.
    Schedule::Photo& p = s.photos[index];
    // Any photo before this one with a failed action keeps this one from being written.
    p.saved = p.save;
    for (int k = 0; p.saved && k < index; ++k)
        p.saved = !s.photos[k].failedAction;
    if (p.saved)
        p.written = Write(p.result, index, p.loaded);
    // The result goes to the spare pile whether it was written or not.
    if (p.save)
        s.GiveSpare(std::move(p.result));
    // The metadata is freed once the photo is through.
    p.loaded.exif.reset();
    s.order.Finish(index, [this, &s](int k) { Finish(s, k); });
}

void BatchRunner::Reshuffle(BatchReport& report)
{
    const int n = static_cast<int>(m_files.size());
    // The photo of the batch under each name before the run.
    std::map<std::string, int> holder;
    // Keyed by normal path; emplace keeps the first photo for a name listed twice.
    for (int i = 0; i < n; ++i)
        holder.emplace(NormalPath(m_files[i]), i);
    std::vector<char> done(n, 0);
    std::vector<int> onWalk(n, -1);
    for (int i = 0; i < n && !m_cancel.load(); ++i) {
        if (done[i])
            continue;
        // From photo i along the photos holding each next new name, to one
        // whose new name is free, or round a ring back to a photo passed.
        std::vector<int> walk{i};
        onWalk[i] = 0;
        int ring = -1;
        for (;;) {
            const int j = walk.back();
            const auto held = holder.find(NormalPath(m_outputs[j]));
            // The walk ends at a free name, at a photo keeping its own name, or at a name whose
            // photo has already been handled.
            if (held == holder.end() || held->second == j || done[held->second])
                break;
            const int k = held->second;
            if (onWalk[k] >= 0) {
                ring = onWalk[k];
                break;
            }
            onWalk[k] = static_cast<int>(walk.size());
            walk.push_back(k);
        }
        // The ring's first photo steps aside, freeing its name for the last.
        const std::string parked = ring >= 0 ? Park(walk[ring], report) : std::string();
        // From the end, each photo onto the name the one after it freed.
        for (int t = static_cast<int>(walk.size()) - 1; t >= 0; --t) {
            const int j = walk[t];
            // Only the ring's first photo moves from its parked name; the others move from their
            // own.
            RenameOne(j, t == ring && !parked.empty() ? parked : m_files[j], report);
            done[j] = 1;
            onWalk[j] = -1;
            // Each photo of the walk counts as done, moved or not.
            Progress(0, ++m_filesDone);
        }
    }
    // Photos left when a cancel stopped the outer loop are listed as not processed.
    for (int i = 0; i < n; ++i)
        if (!done[i])
            NotProcessed(i, report);
}

void BatchRunner::NotProcessed(int index, BatchReport& report) const
{
    report.notProcessed.push_back({m_files[static_cast<std::size_t>(index)], "the batch was cancelled"});
}

void BatchRunner::RenameOne(int index, const std::string& from, BatchReport& report) const
{
    const std::string& out = m_outputs[index];
    // A photo already under its new name needs no move.
    if (NormalPath(from) == NormalPath(out))
        return;
    if (g_renameStep)
        g_renameStep();
    // Never over another file: one that holds the name stays, and so does
    // the photo.
    if (!MoveFileEx(from.c_str(), out.c_str(), 0)) {
        const int error = errno;
        // EEXIST means another file holds the name, so the photo is skipped; any other error is a
        // move failure with its system text.
        if (error == EEXIST)
            report.skipped.push_back(Skip(index, out));
        else
            report.moveFailures.push_back({m_files[index], SystemErrorText(error)});
        // A photo stepped aside goes back to its own name.
        if (from != m_files[index])
            MoveFileEx(from.c_str(), m_files[index].c_str(), 0);
        return;
    }
    if (FreeNamed(index))
        report.renamed.push_back({m_files[index], FileName(out)});
}

std::string BatchRunner::Park(int index, BatchReport& report) const
{
    const std::string& from = m_files[index];
    int error = EEXIST;
    // " (renaming)" first, then " (renaming 2)" and on up to 99, tried only while the name is
    // held: "IMG.jpg" becomes "IMG (renaming).jpg"; any other error stops at once.
    for (int k = 1; k < 100 && error == EEXIST; ++k) {
        const std::string aside = BeforeExtension(from, k == 1 ? " (renaming)" : " (renaming " + std::to_string(k) + ")");
        if (g_renameStep)
            g_renameStep();
        if (MoveFileEx(from.c_str(), aside.c_str(), 0))
            return aside;
        error = errno;
    }
    report.moveFailures.push_back({from, SystemErrorText(error)});
    // An empty name tells Reshuffle that the photo did not step aside.
    return {};
}

BatchReport BatchRunner::Run()
{
    m_filesDone = 0;
    m_peakInHand = 0;
    const int n = static_cast<int>(m_files.size());
    // Outputs are filled only by a successful Prepare; without them, nothing runs and the report
    // is empty.
    if (m_outputs.size() != m_files.size()) {
        m_lastReport = BatchReport{};
        return m_lastReport;
    }

    if (RenameOnly()) {
        BatchReport report;
        Reshuffle(report);
        report.filesDone = m_filesDone;
        // Cancelled only when a cancel left photos unmoved.
        report.cancelled = m_cancel.load() && m_filesDone < n;
        m_lastReport = report;
        return report;
    }

    // Photos side by side are safe only while no photo's output is another's
    // source.
    bool sideBySide = !m_output.overwrite;
    {
        // Outputs are compared with sources as given text, not as normal paths.
        const std::set<std::string> sources(m_files.begin(), m_files.end());
        for (int i = 0; i < n && sideBySide; ++i)
            if (sources.count(m_outputs[i]) || sources.count(WebPath(m_outputs[i])))
                sideBySide = false;
    }
    std::vector<std::size_t> costs(n);
    for (int i = 0; i < n; ++i)
        costs[i] = PhotoCost(i);
    Schedule schedule(std::move(costs), m_memoryBudget);
    // Otherwise one lane, so photos run strictly one after another.
    const std::size_t lanes = sideBySide ? schedule.order.Threads() : 1;
    std::vector<Lane> lane(lanes);
    imagecore::BatchSchedule::RunThreads(lanes, [&](std::size_t k) { RunLane(lane[k], schedule); });
    m_peakInHand = schedule.order.PeakInHand();
    BatchReport& report = schedule.report;
    // A cancel starts no more photos; those are named too. (A failed action
    // ends the run, and the report says where.)
    if (!report.algorithmFailed)
        for (int i = schedule.order.Started(); i < n; ++i)
            NotProcessed(i, report);
    report.filesDone = m_filesDone;
    // A failed action is reported as such, never as a cancel.
    report.cancelled = !report.algorithmFailed && m_cancel.load() && m_filesDone < n;
    m_lastReport = report;
    return report;
}

} // namespace shelf
