/*
 * Holds the helpers behind the download dialog and thread: mapping an item type to its folder and
 * extension, naming the temp file, making a locked private folder per download, fetching over HTTP
 * with a size cap, checking size and SHA-256, installing through a locked ".part" file and an
 * atomic rename, and cleaning up at start-up. flock locks carry state between processes. A
 * download holds its qlupdate- folder's lock and an install holds its part file's lock, and the
 * Remove functions delete only what they can lock without waiting. KeepDownload renames a folder
 * to qlkept- so that cleanup, which matches only qlupdate-, leaves it alone.
 */
#include "beacon/Install.h"

#include "editor/retouch/FrameTemplate.h"
#include "platform/inet/Internet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace fs = std::filesystem;

namespace beacon {

std::string DestinationFolder(const std::string& programFolder, int type)
{
    // Example: programFolder "/opt/app/" with type 3 gives "/opt/app/plugins/". Types 5 and any
    // unlisted type fall back to the program folder itself.
    switch (type) {
    case 2:
        return programFolder + "Frame/";
    case 3:
        return programFolder + "plugins/";
    case 4:
        return programFolder + "ColorTheme/";
    default:
        return programFolder;
    }
}

const char* ExpectedExtension(int type)
{
    switch (type) {
    case 2:
        return ".frm";
    case 3:
        return ".qli";
    case 4:
        return ".cth";
    case 5:
        return ".exe";
    default:
        return "";
    }
}

bool SplitDownloadName(const std::string& url, DownloadName* out)
{
    const std::size_t cut = url.find_last_of("/\\");
    const std::string file = cut == std::string::npos ? url : url.substr(cut + 1);
    // Empty names and "." or ".." are rejected, as are names containing control characters, so the
    // result can be used as a single path component.
    if (file.empty() || file == "." || file == "..")
        return false;
    for (unsigned char c : file)
        if (c < 0x20 || c == 0x7F)
            return false;
    const std::size_t dot = file.rfind('.');
    // A leading dot is not an extension: ".cfg" gives name ".cfg" and an empty ext.
    if (dot == std::string::npos || dot == 0) {
        out->name = file;
        out->ext.clear();
    } else {
        out->name = file.substr(0, dot);
        out->ext = file.substr(dot);
    }
    return true;
}

bool IsPackageName(const DownloadName& name)
{
    return !strcasecmp(name.ext.c_str(), ".zip") || !strcasecmp(name.ext.c_str(), ".rar");
}

std::string DownloadTempPath(const std::string& tempFolder, const DownloadName& name)
{
    // Packages keep their own name. Every other download is written as "qlupdate.dat".
    return tempFolder + (IsPackageName(name) ? name.name + name.ext : std::string("qlupdate.dat"));
}

std::string MakeDownloadFolder(const std::string& tempFolder, int* lock)
{
    // Another program starting may remove the folder before it is locked:
    // then a new one is made.
    for (int tries = 0; tries < 8; ++tries) {
        std::string folder = tempFolder + "qlupdate-XXXXXX";
        // mkdtemp replaces the six X's in place and returns null on failure, leaving errno set for
        // the caller.
        if (!::mkdtemp(folder.data()))
            return {};
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // ENOENT means the new folder vanished before it could be opened, so the loop tries again.
        // Any other open error removes the folder and returns with errno restored.
        if (fd < 0 && errno != ENOENT) {
            const int error = errno;
            ::rmdir(folder.c_str());
            errno = error;
            return {};
        }
        struct stat held{}, named{};
        // The same device and inode on the locked descriptor and on the name prove that the folder
        // now holding the lock is the one just made and has not been replaced. The caller owns
        // *lock and must close it.
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            *lock = fd;
            return folder + "/";
        }
        if (fd >= 0)
            ::close(fd);
    }
    // After 8 failed tries the caller sees EAGAIN.
    errno = EAGAIN;
    return {};
}

std::string KeepDownload(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    // start is the slash before the file's folder. Example: "/tmp/qlupdate-ab12cd/x.zip" gives
    // folder "/tmp/qlupdate-ab12cd", and start + 10 skips the slash and "qlupdate-", so kept is
    // "/tmp/qlkept-ab12cd".
    const std::size_t start = cut == std::string::npos || cut == 0 ? std::string::npos : path.rfind('/', cut - 1);
    if (start == std::string::npos || path.compare(start + 1, 9, "qlupdate-") != 0)
        return path;
    // Out of the download folders a starting program clears.
    const std::string folder = path.substr(0, cut);
    const std::string kept = path.substr(0, start + 1) + "qlkept-" + folder.substr(start + 10);
    // RENAME_NOREPLACE makes the rename fail instead of overwriting an existing qlkept- folder. On
    // any failure the original path is returned.
    if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0)
        return path;
    return kept + path.substr(cut);
}

void RemoveDownload(const std::string& path)
{
    if (path.empty())
        return;
    std::remove(path.c_str());
    const std::size_t cut = path.rfind('/');
    // rmdir succeeds only on an empty folder, so a folder that still holds other files is left in
    // place.
    if (cut != std::string::npos)
        ::rmdir(path.substr(0, cut).c_str());
}

std::string SystemReason(int error)
{
    char buffer[256];
    // This form of strerror_r returns a char* that may point into buffer; the std::string copies
    // it before buffer goes out of scope.
    return strerror_r(error, buffer, sizeof buffer);
}

DownloadProgress ComputeProgress(std::int64_t bytes, double sizeKB, std::int64_t elapsedSeconds)
{
    DownloadProgress p;
    // Example: sizeKB 1000, bytes 512000, 10 s gives expected 1024000, 50 percent, a speed of
    // 409600 bits/s, kbps 400 and 10 s remaining. A size under one byte leaves percent at its
    // default.
    const std::int64_t expected = sizeKB * 1024.0 >= 1 ? static_cast<std::int64_t>(sizeKB * 1024.0) : 0;
    if (expected > 0 && bytes > 0)
        p.percent = static_cast<int>(std::min<std::int64_t>(100, bytes * 100 / expected));
    // Elapsed time is floored at 1 s so the division never uses zero.
    const std::int64_t elapsed = std::max<std::int64_t>(1, elapsedSeconds);
    const double speed = static_cast<double>(bytes) * 8.0 / static_cast<double>(elapsed);
    p.kbps = speed / 1024.0;
    if (speed > 0 && expected > bytes)
        p.remaining = static_cast<std::int64_t>(static_cast<double>(expected - bytes) * 8.0 / speed);
    return p;
}

std::string ProgressText(const DownloadProgress& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "Receiveing data. Speed:%.2fKbps, Remain Time: %lld:%lld", p.kbps,
                  static_cast<long long>(p.remaining / 60), static_cast<long long>(p.remaining % 60));
    return text;
}

namespace {

// What the list's kilobytes, rounded to a tenth, may be off by.
constexpr double kSizeRounding = 52.0;

// The most bytes a download announced at sizeKB may have.
std::int64_t MostDownloadBytes(double sizeKB)
{
    // A negative size counts as 0, so the cap never drops below 52 bytes.
    return static_cast<std::int64_t>(std::max(0.0, sizeKB * 1024.0) + kSizeRounding);
}

}  // namespace

std::string CheckDownload(const std::string& path, double sizeKB, const std::string& sha256)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return "The downloaded file can not be read.";
    const double expected = sizeKB * 1024.0;
    // Example: sizeKB 12.3 means 12595.2 bytes expected, so sizes from 12544 to 12647 pass.
    if (std::fabs(static_cast<double>(size) - expected) > kSizeRounding) {
        char text[200];
        std::snprintf(text, sizeof text, "The download has %llu bytes, but %.0f were announced.",
                      static_cast<unsigned long long>(size), expected);
        return text;
    }
    // An empty sha256 skips the checksum test.
    if (!sha256.empty() && qlinet::Sha256OfFile(path) != sha256)
        return "The downloaded file is not the announced one (its checksum differs).";
    return {};
}

std::string FrameProblem(const std::string& path)
{
    FrameTemplate frame;
    std::string why;
    return frame.Read(path.c_str(), &why) ? std::string() : why;
}

bool InstallFile(const std::string& from, const std::string& folder, const std::string& fileName)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string target = folder + fileName;
    std::string part = target + ".XXXXXX.part";
    // The suffix length 5 keeps ".part" fixed while mkstemps replaces the X's, so each install
    // gets its own part file next to the target.
    const int fd = ::mkstemps(part.data(), 5);
    if (fd < 0)
        return false;
    // Held until the rename, so that a starting program leaves it alone.
    ::flock(fd, LOCK_EX);
    std::FILE* out = ::fdopen(fd, "wb");
    std::FILE* in = out ? std::fopen(from.c_str(), "rb") : nullptr;
    bool ok = in != nullptr;
    char buf[65536];
    while (ok) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in);
        if (!n)
            break;
        ok = std::fwrite(buf, 1, n, out) == n;
    }
    // The read error is checked once the loop ends, because fread returning 0 does not by itself
    // tell end of file from failure.
    ok = ok && !std::ferror(in);
    if (in)
        std::fclose(in);
    // The data is flushed and synced to disk before the rename, so the target name only ever
    // points to a complete file.
    ok = out && std::fflush(out) == 0 && ok;
    ok = ok && ::fsync(fd) == 0;
    // Plain data, never marked executable, whatever the item says.
    ok = ok && ::fchmod(fd, 0644) == 0;
    // rename replaces any existing target in one step. On failure only the part file is removed.
    ok = ok && std::rename(part.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(part.c_str());
    // fclose on the fdopen stream also closes fd, so fd is closed directly only when fdopen
    // failed.
    if (out)
        std::fclose(out);
    else
        ::close(fd);
    return ok;
}

namespace {

// "name.ext.part" (of older installs) or "name.ext.XXXXXX.part" with ext the
// folder's own extension.
bool IsInstallPart(std::string name, const char* ext)
{
    const std::size_t extLen = std::strlen(ext);
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0)
        return false;
    name.resize(name.size() - 5);
    auto endsWithExt = [&](const std::string& n) {
        // The extension must have at least one character before it and is matched
        // case-insensitively.
        return n.size() > extLen && !strcasecmp(n.c_str() + n.size() - extLen, ext);
    };
    if (endsWithExt(name))
        return true;
    // Example with ext ".frm": "a.frm.Ab3xYz.part" becomes "a.frm.Ab3xYz", the character 7 from
    // the end is '.', and "a.frm" ends in ".frm", so it matches.
    return name.size() > 7 && name[name.size() - 7] == '.' && endsWithExt(name.substr(0, name.size() - 7));
}

} // namespace

void RemoveStaleParts(const std::string& programFolder)
{
    // Goes through the folders of types 2 to 5. Each listing stops at its first error.
    for (int type = 2; type <= 5; ++type) {
        std::error_code ec;
        for (fs::directory_iterator it(DestinationFolder(programFolder, type), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->is_symlink(ec) ||
                !IsInstallPart(it->path().filename().string(), ExpectedExtension(type)))
                continue;
            const std::string path = it->path().string();
            // O_NONBLOCK keeps the open from blocking on a special file that has appeared under
            // that name since the check above.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            // An install that still runs holds its lock.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.c_str());
            ::close(fd);
        }
    }
}

void RemoveStaleDownloads(const std::string& tempFolder)
{
    if (tempFolder.empty())
        return;
    const int temp = ::open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0)
        return;
    // fdopendir takes over the descriptor it is given, so a copy is passed and temp stays open for
    // openat.
    DIR* list = ::fdopendir(::dup(temp));
    while (const dirent* entry = list ? ::readdir(list) : nullptr) {
        if (std::strncmp(entry->d_name, "qlupdate-", 9) != 0)
            continue;
        // Never through a link, and only a folder of this user's.
        const int fd = ::openat(temp, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        // A running download holds its folder's lock.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            DIR* files = ::fdopendir(::dup(fd));
            while (const dirent* file = files ? ::readdir(files) : nullptr) {
                struct stat fileStat{};
                if (::fstatat(fd, file->d_name, &fileStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fileStat.st_mode))
                    ::unlinkat(fd, file->d_name, 0);
            }
            if (files)
                ::closedir(files);
            ::unlinkat(temp, entry->d_name, AT_REMOVEDIR);
        }
        ::close(fd);
    }
    if (list)
        ::closedir(list);
    ::close(temp);
}

DownloadOutcome RunDownload(const std::string& url, const std::string& path, double sizeKB,
                            const std::atomic<int>& cancel, const std::function<void(std::int64_t)>& progress)
{
    DownloadOutcome out;
    auto cannotWrite = [&path](int error) {
        return "Can not write the downloaded file:\r\n" + path + "\r\n" + SystemReason(error);
    };
    // The file is opened before any network work, so a folder that cannot be written fails at
    // once.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        out.message = cannotWrite(errno);
        return out;
    }
    CInternetSession session("QuilloBeacon");
    // Connection timeout in milliseconds. The cancel check lets the session stop when cancel is
    // set.
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 5000);
    session.SetCancelCheck([&cancel] { return cancel.load() != 0; });
    const std::int64_t most = MostDownloadBytes(sizeKB);
    std::int64_t total = 0;
    bool first = true;
    bool writeFailed = false;
    bool tooLarge = false;
    int writeError = 0;
    try {
        std::unique_ptr<CHttpFile> file(session.OpenURL(url.c_str(), 1, INTERNET_FLAG_TRANSFER_BINARY));
        if (!file) {
            out.message = "Can not create temp file";
        } else {
            DWORD status = 0;
            file->QueryInfoStatusCode(status);
            if (file->WasCancelled()) {
                out.cancelled = true;
            } else if (status != HTTP_STATUS_OK) {
                out.message = file->StatusLine().empty() ? "HTTP " + std::to_string(status) : file->StatusLine();
            } else {
                char buf[4096];
                while (!cancel.load()) {
                    const UINT n = file->Read(buf, sizeof buf);
                    // A first block that starts with "Error" is taken as the server's error text:
                    // up to 100 of its bytes become the message and nothing is written to the
                    // file.
                    if (first && n >= 5 && !strncasecmp(buf, "Error", 5)) {
                        out.message = std::string(buf, std::min<UINT>(n, 100)) +
                                      "\r\nNot a registered user? Sign up " + kForumAddress +
                                      " and login to download some of them freely.";
                        break;
                    }
                    first = false;
                    if (n == 0) {
                        // A read of zero bytes ends the transfer. Success requires that it was not
                        // cancelled and that the file reports itself complete.
                        out.cancelled = file->WasCancelled();
                        out.succeeded = !out.cancelled && file->IsComplete();
                        if (!out.succeeded && !out.cancelled)
                            out.message = "The transfer ended before the whole file had arrived.";
                        break;
                    }
                    // Not the announced file: the rest would only fill the
                    // temporary folder (memory where that is a tmpfs).
                    if (total + n > most) {
                        char text[200];
                        std::snprintf(text, sizeof text,
                                      "The download is larger than the %.0f bytes announced: it was stopped.\r\n"
                                      "Nothing was installed.",
                                      sizeKB * 1024.0);
                        out.message = text;
                        tooLarge = true;
                        break;
                    }
                    if (std::fwrite(buf, 1, n, f) != n) {
                        writeFailed = true;
                        writeError = errno;
                        break;
                    }
                    total += n;
                    // The callback receives the running total, not the size of this block.
                    progress(total);
                }
                if (cancel.load())
                    out.cancelled = true;
            }
        }
    } catch (const CInternetException& e) {
        out.message = e.Message();
    }
    // A failed fclose counts as a write failure unless an earlier write error was already
    // recorded.
    if (std::fclose(f) != 0 && !writeFailed) {
        writeFailed = true;
        writeError = errno;
    }
    if (writeFailed || tooLarge) {
        // What was written is of no use and may be what fills the folder.
        std::remove(path.c_str());
        out.succeeded = false;
        if (out.message.empty() && !out.cancelled)
            out.message = cannotWrite(writeError);
    }
    // A cancel always overrides success, even if the transfer had finished.
    if (out.cancelled)
        out.succeeded = false;
    return out;
}

} // namespace beacon
