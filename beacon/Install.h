// Downloads and their installation: where each item type goes, the name a
// download is saved and installed under, the checks a download must pass,
// the progress line, and the transfer itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace beacon {

// programFolder ends in '/'; "Frame/", "plugins/", "ColorTheme/" or nothing.
std::string DestinationFolder(const std::string& programFolder, int type);
// ".frm", ".qli", ".cth", ".exe" for types 2 to 5, else "".
const char* ExpectedExtension(int type);

// The url's last component after '/' or '\\', split at its last dot.
// False for an empty name, ".", "..", or control characters.
struct DownloadName {
    std::string name;
    std::string ext;  // with its dot, or ""
};
bool SplitDownloadName(const std::string& url, DownloadName* out);
// Where the download is written: its own name for ".zip" and ".rar", else
// "qlupdate.dat". tempFolder ends in '/'.
std::string DownloadTempPath(const std::string& tempFolder, const DownloadName& name);
// A folder of one download's own in tempFolder, ending in '/', so that two
// windows never write one file; "" with errno set when it can't be made.
// *lock gets a descriptor holding the folder's lock: closed once the folder
// is removed or left to the user, it tells a starting program the folder
// is in use.
std::string MakeDownloadFolder(const std::string& tempFolder, int* lock);
// A whole download left to the user moved out of the download folders, so
// that no starting program takes it for one killed half-way: its new path
// (path itself when it cannot be moved).
std::string KeepDownload(const std::string& path);
// Removes a download and the folder made for it.
void RemoveDownload(const std::string& path);
// The system's words for an errno value.
std::string SystemReason(int error);
bool IsPackageName(const DownloadName& name);

// The bar, speed and remaining time after bytes of sizeKB in elapsed seconds.
struct DownloadProgress {
    int percent = 0;               // 0..100
    double kbps = 0;               // kilobits a second
    std::int64_t remaining = 0;    // seconds
};
DownloadProgress ComputeProgress(std::int64_t bytes, double sizeKB, std::int64_t elapsedSeconds);
// "Receiveing data. Speed:%.2fKbps, Remain Time: %d:%d"
std::string ProgressText(const DownloadProgress& p);

// Why a finished transfer is not the announced file; "" when it is.
// sha256 empty: not announced (the size is still checked).
std::string CheckDownload(const std::string& path, double sizeKB, const std::string& sha256);
// Why a downloaded frame is no frame template the editor can read; "" when
// it is one.
std::string FrameProblem(const std::string& path);

// Copies from to folder + fileName through a temporary file there and a
// rename; the folder is made when missing. False (nothing replaced) on failure.
// The temporary file ("name.ext.XXXXXX.part") is locked while it is written.
bool InstallFile(const std::string& from, const std::string& folder, const std::string& fileName);
// Removes the temporary files of installs that no running install holds:
// those of a program killed half-way.
void RemoveStaleParts(const std::string& programFolder);
// Removes the download folders (MakeDownloadFolder) that no running download
// holds: those of a program killed half-way.
void RemoveStaleDownloads(const std::string& tempFolder);

// The transfer of one download announced at sizeKB into path. One that
// brings more than that (beyond the list's rounding) is stopped there and
// its file removed.
struct DownloadOutcome {
    bool succeeded = false;
    bool cancelled = false;
    std::string message;  // to show the user; "" for none
};
DownloadOutcome RunDownload(const std::string& url, const std::string& path, double sizeKB,
                            const std::atomic<int>& cancel, const std::function<void(std::int64_t total)>& progress);

// The address of the forum named in a refusal.
inline constexpr const char kForumAddress[] = "https://forum.quillo.invalid/";

} // namespace beacon
