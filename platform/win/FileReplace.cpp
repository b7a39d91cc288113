#include "platform/win/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qlwin {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id of a temporary file's name ".<name>.ql<pid>-<n>.tmp", or 0.
pid_t temporaryOwner(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    const std::size_t dash = name.find_last_of('-');
    if (dash == std::string_view::npos || dash + 1 == name.size() ||
        name.find_first_not_of("0123456789", dash + 1) != std::string_view::npos)
        return 0;
    const std::size_t ql = name.rfind(".ql", dash);
    if (ql == std::string_view::npos || ql + 3 == dash || ql == 0)
        return 0;
    const std::string_view digits = name.substr(ql + 3, dash - ql - 3);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    long pid = 0;
    for (char c : digits)
        pid = pid * 10 + (c - '0');
    return static_cast<pid_t>(pid);
}

// A killed process whose parent has not yet waited for it is a zombie: it
// still answers to its id, but will never come back to its files.
bool processGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char line[256];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    line[n] = '\0';
    // "<pid> (<name>) <state> ...": the name may hold anything but ends at the last ')'.
    const char* end = std::strrchr(line, ')');
    return end && end[1] == ' ' && end[2] == 'Z';
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

thread_local ReplaceBatch* t_batch = nullptr;

// A folder's leftovers are looked for once per process: the scan reads the
// whole folder, which a write of many photos in one folder must not repeat.
void RemoveStaleTemporariesOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        std::lock_guard lock(mutex);
        if (!cleaned.insert(folder).second)
            return;
    }
    RemoveStaleTemporaries(folder);
}

std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(target);
    // Short enough that the whole name stays within NAME_MAX.
    const std::string base = nameOf(target).substr(0, 180);
    return folder + (folder == "/" ? "" : "/") + "." + base + ".ql" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Unnamed files are linked by their /proc name, which needs /proc.
bool canLinkUnnamed()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Opens a new temporary file beside target: an unnamed one where the file
// system allows it (no folder entry is written until it is complete, and a
// sync of it need not sync the folder), else a named one. fd -1 when none can
// be made.
ReplaceBatch::Queued createTemporary(const std::string& target, unsigned mode)
{
    ReplaceBatch::Queued file{-1, {}, {}, target, false};
    if (canLinkUnnamed()) {
        file.fd = ::open(folderOf(target).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
        if (file.fd >= 0) {
            file.temp = procName(file.fd);
            return file;
        }
        // File systems (and kernels) without unnamed files say so thus.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS)
            return file;
    }
    file.named = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temp = temporaryName(target);
        file.fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file.fd >= 0 || errno != EEXIST)
            return file;
    }
    return file;
}

// Whether the file system of fd frees a replaced file's space at once, so that
// holding it across the rename moves that wait out of the rename. A network
// file system would instead keep a replaced file that is still open under a
// hidden name until its close.
bool freesAtRename(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Syncs a written temporary file and renames it over its target; on failure
// the target stays as it was and no temporary is left. errno set on failure.
// With held, the replaced file is handed over still open (-1 for none), for
// the caller to close.
bool complete(ReplaceBatch::Queued& file, int* held = nullptr)
{
    bool ok = ::fsync(file.fd) == 0;
    int error = errno;
    const bool hold = ok && freesAtRename(file.fd);
    if (ok && !file.named) {
        const std::string name = temporaryName(file.target);
        ok = ::linkat(AT_FDCWD, procName(file.fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        error = errno;
        if (ok) {
            file.temp = name;
            file.named = true;
        }
    }
    if (::close(file.fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    file.fd = -1;
    // The replaced file is held across the rename so that its blocks are freed
    // at its close rather than inside the rename, with the folder locked:
    // freeing can wait on the disk (discards), and every link and rename in
    // the folder would wait with it.
    const int replaced = ok && hold ? ::open(file.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (ok && ::rename(file.temp.c_str(), file.target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (held)
        *held = replaced;
    else if (replaced >= 0)
        ::close(replaced);
    if (!ok) {
        if (file.named)
            ::unlink(file.temp.c_str());
        errno = error;
    }
    return ok;
}

// The old file's owner and group where this user may set them, then its mode
// (after the owner: a change of owner clears the set-id bits).
void keepOwnerAndMode(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

} // namespace

ReplaceBatch::ReplaceBatch() : m_outer(t_batch) { t_batch = this; }

ReplaceBatch::~ReplaceBatch()
{
    Commit();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work.notify_one();
    m_release.notify_one();
    if (m_completer.joinable())
        m_completer.join();
    if (m_releaser.joinable())
        m_releaser.join();
    t_batch = m_outer;
}

namespace {

// Files queued behind the one being completed: their writes to the disk,
// started when each was queued, are done by the time their sync comes.
constexpr std::size_t kLag = 16;
// Few enough open at once to stay far from the limit of open files.
constexpr std::size_t kMaxQueued = 64;
// Replaced files held open for the releaser; past these the completer closes
// them itself.
constexpr std::size_t kMaxReleased = 16;

} // namespace

void ReplaceBatch::Complete(Queued& file)
{
    int replaced = -1;
    const bool ok = complete(file, &replaced);
    const int error = ok ? 0 : errno;
    std::unique_lock lock(m_mutex);
    if (replaced >= 0) {
        // Freeing the replaced file's blocks waits on the disk: the releaser
        // does it while this thread syncs the next file.
        if (m_releaser.joinable() && m_released.size() < kMaxReleased) {
            m_released.push_back(replaced);
            m_release.notify_one();
        } else {
            lock.unlock();
            ::close(replaced);
            lock.lock();
        }
    }
    if (!ok) {
        m_failed.push_back(file.path);
        m_failedErrors.push_back(error);
        return;
    }
    const std::string folder = folderOf(file.target);
    if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end())
        m_folders.push_back(folder);
}

void ReplaceBatch::CompleteOldestHere(std::unique_lock<std::mutex>& lock, std::size_t keep)
{
    while (m_queued.size() > keep) {
        Queued oldest = std::move(m_queued.front());
        m_queued.pop_front();
        lock.unlock();
        Complete(oldest);
        lock.lock();
    }
}

void ReplaceBatch::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] {
            return m_queued.size() > kLag || (m_draining && !m_queued.empty()) || (m_ending && m_queued.empty());
        });
        if (m_queued.empty())
            return;
        Queued file = std::move(m_queued.front());
        m_queued.pop_front();
        ++m_completing;
        lock.unlock();
        // A sync waits on the disk, not on the writer, which goes on meanwhile.
        Complete(file);
        lock.lock();
        --m_completing;
        m_room.notify_all();
    }
}

void ReplaceBatch::Release()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_release.wait(lock, [this] { return !m_released.empty() || m_ending; });
        if (m_released.empty())
            return;
        const int fd = m_released.front();
        m_released.pop_front();
        ++m_releasing;
        lock.unlock();
        ::close(fd);
        lock.lock();
        --m_releasing;
        m_room.notify_all();
    }
}

void ReplaceBatch::Queue(Queued file)
{
    // Its write-back starts now, while the next files are made.
    (void)::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    std::unique_lock lock(m_mutex);
    m_queued.push_back(std::move(file));
    if (!m_completer.joinable()) {
        try {
            m_completer = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the oldest are completed here.
            CompleteOldestHere(lock, kLag);
            return;
        }
        try {
            m_releaser = std::thread([this] { Release(); });
        } catch (const std::system_error&) {
            // The completer closes the replaced files itself.
        }
    }
    if (m_queued.size() > kLag)
        m_work.notify_one();
    m_room.wait(lock, [this] { return m_queued.size() < kMaxQueued; });
}

std::vector<std::string> ReplaceBatch::Commit(std::vector<int>* errors)
{
    std::unique_lock lock(m_mutex);
    if (m_completer.joinable()) {
        m_draining = true;
        m_work.notify_one();
        m_room.wait(lock, [this] { return m_queued.empty() && m_completing == 0; });
        m_draining = false;
    }
    CompleteOldestHere(lock, 0);
    m_room.wait(lock, [this] { return m_released.empty() && m_releasing == 0; });
    const std::vector<std::string> folders = std::exchange(m_folders, {});
    std::vector<std::string> failed = std::exchange(m_failed, {});
    std::vector<int> failedErrors = std::exchange(m_failedErrors, {});
    lock.unlock();
    for (const std::string& folder : folders)
        syncFolder(folder);
    if (errors)
        *errors = std::move(failedErrors);
    return failed;
}

bool WriteAllTo(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SaveTarget(const std::string& path, std::string& target)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = path;
        return true;
    }
    // realpath fails with ENOENT for a dangling link and ELOOP for a loop.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    target = real;
    std::free(real);
    return true;
}

void RemoveLeftoversOfGoneProcesses(const std::string& folder, const std::function<pid_t(std::string_view)>& ownerOf)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = ownerOf(entry->d_name);
        if (pid <= 0 || pid == ::getpid() || !processGone(pid))
            continue;
        // Only our own leftovers: regular files of this user.
        struct stat st {};
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            (void)::unlinkat(dfd, entry->d_name, 0);
    }
    ::closedir(dir);
}

void RemoveStaleTemporaries(const std::string& folder)
{
    RemoveLeftoversOfGoneProcesses(folder, temporaryOwner);
}

bool WriteReplacing(const std::string& path, const std::function<bool(int fd, const std::string& tempPath)>& writer,
                    unsigned newMode)
{
    std::string target;
    if (path.empty() || !SaveTarget(path, target))
        return false;
    if (nameOf(target).empty()) {
        errno = EISDIR;
        return false;
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        if (!S_ISREG(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // Marked read-only, or not ours to write: left alone, as a write in
        // place would be refused, for the system's reason (a read-only file
        // system is no missing permission).
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            errno = EACCES;
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0)
            return false;
    }

    const std::string folder = folderOf(target);
    RemoveStaleTemporariesOnce(folder);
    // Private while written; writers may reopen it by name, so writable.
    ReplaceBatch::Queued file = createTemporary(target, replacing ? 0600 : newMode);
    if (file.fd < 0)
        return false;
    file.path = path;
    bool ok = false;
    try {
        ok = writer(file.fd, file.temp);
    } catch (...) {
        // An encoder's allocation failed: clean up below and report failure.
        ok = false;
    }
    if (!ok) {
        const int error = errno;
        ::close(file.fd);
        if (file.named)
            ::unlink(file.temp.c_str());
        errno = error;
        return false;
    }
    if (replacing)
        keepOwnerAndMode(file.fd, old);
    if (t_batch) {
        t_batch->Queue(std::move(file));
        return true;
    }
    if (!complete(file))
        return false;
    syncFolder(folder);
    return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view content, unsigned newMode)
{
    return WriteReplacing(
        path, [&](int fd, const std::string&) { return WriteAllTo(fd, content.data(), content.size()); }, newMode);
}

} // namespace qlwin
