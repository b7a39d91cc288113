#include "album/tools/TagEditing.h"

#include "album/shell/FileFailure.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileReplace.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace shelf {
namespace {

constexpr int kMaxTagText = 255;

bool IsJpeg(const std::string& path) { return CQLImageCodec::GetFileType(path.c_str()) == QL_FILE_JPEG; }

// The name says JPEG, whatever the content is.
bool NamedJpeg(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const std::string ext = path.substr(dot + 1);
    return strcasecmp(ext.c_str(), "jpg") == 0 || strcasecmp(ext.c_str(), "jpeg") == 0 ||
           strcasecmp(ext.c_str(), "jpe") == 0;
}

// Why a file named as a JPEG was not one: gone or unreadable, else its content.
std::string NotJpegReason(const std::string& path)
{
    if (::access(path.c_str(), R_OK) != 0)
        return errno == ENOENT ? "the photo is no longer there" : SystemErrorText(errno);
    return "the file is not a JPEG photo";
}

// The whole tag text as a set; false when a word is too long to be a tag.
bool ParseWhole(const char* text, CTagSet& set)
{
    if (!set.Parse(text))
        return false;
    return true;
}

} // namespace

void CommonTags(const std::vector<std::string>& paths, CTagSet& common)
{
    common.RemoveAll();
    bool first = true;
    for (const std::string& path : paths) {
        if (!IsJpeg(path))
            continue;
        ExifInfo exif;
        CTagSet tags;
        if (!exif.ReadFromFile(path.c_str()) || !exif.GetPrivateText()[0]) {
            common.RemoveAll();
            first = false;
            continue;
        }
        tags.Parse(exif.GetPrivateText());
        if (first) {
            for (int i = 0; i < tags.GetCount(); ++i)
                common.Add(tags.GetAt(i));
            first = false;
            continue;
        }
        for (int i = common.GetCount() - 1; i >= 0; --i)
            if (tags.Find(common.GetAt(i)) < 0)
                common.Remove(common.GetAt(i));
    }
}

int AddWorkingTag(CTagSet& working, const char* tag)
{
    // The blank before the new tag counts: the joined tags must fit the
    // photo's 255 characters.
    const int length = tag ? static_cast<int>(std::strlen(tag)) : 0;
    const int blank = working.GetCount() > 0 ? 1 : 0;
    if (working.Find(tag ? tag : "") < 0 && working.GetTextLength() + blank + length > kMaxTagText)
        return 79;
    if (!CTagSet::IsValidTag(tag))
        return 78;
    working.Add(tag);
    return 0;
}

namespace {

enum class TagOutcome : char { Done, Skipped, NotJpeg, Failed };

// error: the system's error of a failed write.
TagOutcome TagOnePhoto(const std::string& path, const CTagSet& working, const CTagSet& opening, int& error)
{
    // A photo gone since it was listed is typed by its name alone: said gone.
    if (::access(path.c_str(), F_OK) != 0)
        return TagOutcome::NotJpeg;
    // Other photos keep no tags: passed over, unless the name promised a JPEG.
    if (!IsJpeg(path))
        return NamedJpeg(path) ? TagOutcome::NotJpeg : TagOutcome::Done;
    ExifInfo exif;
    CTagSet tags;
    // A photo whose EXIF or tag text cannot be read whole keeps it.
    if (!exif.ReadFromFile(path.c_str()) || !ParseWhole(exif.GetPrivateText(), tags))
        return TagOutcome::Skipped;
    for (int k = 0; k < working.GetCount(); ++k)
        tags.Add(working.GetAt(k));
    for (int k = 0; k < opening.GetCount(); ++k)
        if (working.Find(opening.GetAt(k)) < 0)
            tags.Remove(opening.GetAt(k));
    if (tags.GetTextLength() > kMaxTagText)
        return TagOutcome::Skipped;
    char text[kMaxTagText + 1];
    tags.GetText(text, sizeof text);
    std::snprintf(exif.GetPrivateText(), 256, "%s", text);
    errno = 0;
    if (exif.WriteToFile(TRUE, path.c_str(), TRUE))
        return TagOutcome::Done;
    error = errno;
    return TagOutcome::Failed;
}

} // namespace

void KeepFreedMemoryForWriters()
{
    // A photo's buffers are well under this; freed memory above it still goes back.
    ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

int TagWriters(int photos)
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min({kMaxTagWriters, cores, photos}));
}

TagWriteReport ApplyTags(const std::vector<std::string>& paths, const CTagSet& working, const CTagSet& opening,
                         const std::function<void(int)>& progress, const std::atomic<bool>* cancel)
{
    const int n = static_cast<int>(paths.size());
    std::vector<TagOutcome> outcomes(paths.size(), TagOutcome::Done);
    std::vector<int> errors(paths.size(), 0);
    std::atomic<int> next{0};
    std::mutex progressMutex;
    int done = 0;
    auto write = [&] {
        // Each writer's photos are synced and renamed over theirs by a thread
        // of its own, behind the writer, so the disk works on many at once; a
        // photo counts as written only once that is done.
        qlwin::ReplaceBatch batch;
        std::vector<int> mine;
        for (int i; (i = next++) < n;) {
            if (cancel && cancel->load())
                break;
            outcomes[static_cast<size_t>(i)] =
                TagOnePhoto(paths[static_cast<size_t>(i)], working, opening, errors[static_cast<size_t>(i)]);
            mine.push_back(i);
            if (progress) {
                std::lock_guard lock(progressMutex);
                progress(done++ * 100 / n);
            }
        }
        std::vector<int> failedErrors;
        const std::vector<std::string> failed = batch.Commit(&failedErrors);
        for (int i : mine)
            if (const auto at = std::find(failed.begin(), failed.end(), paths[static_cast<size_t>(i)]);
                at != failed.end()) {
                outcomes[static_cast<size_t>(i)] = TagOutcome::Failed;
                errors[static_cast<size_t>(i)] = failedErrors[static_cast<size_t>(at - failed.begin())];
            }
    };
    // Photos are written several at once: most of a write is waiting for the disk.
    std::vector<std::thread> writers;
    for (int t = 1; t < TagWriters(n); ++t)
        writers.emplace_back(write);
    write();
    for (std::thread& writer : writers)
        writer.join();

    TagWriteReport report;
    for (int i = 0; i < n; ++i) {
        const TagOutcome outcome = outcomes[static_cast<size_t>(i)];
        if (outcome == TagOutcome::Skipped || outcome == TagOutcome::NotJpeg) {
            report.skipped.push_back(paths[static_cast<size_t>(i)]);
            report.skippedWhy.push_back(outcome == TagOutcome::NotJpeg ? NotJpegReason(paths[static_cast<size_t>(i)])
                                                                       : "");
        } else if (outcome == TagOutcome::Failed) {
            report.failed.push_back(paths[static_cast<size_t>(i)]);
            report.failedErrors.push_back(errors[static_cast<size_t>(i)]);
        }
    }
    return report;
}

} // namespace shelf
