/*
 * Sets the desktop wallpaper by running gsettings, or by a replacement function installed with
 * SetWallpaperHook, and makes the per-user data folder. SetDesktopWallpaper checks the path,
 * clears this thread's failure text, copies the hook under its mutex and calls either the hook or
 * SetWithGsettings. That path finds gsettings on PATH and runs it through RunCapturing to set the
 * picture URI. It then reads the key back to confirm it and sets the dark key without checking the
 * result. Any reason for a refusal is left in the thread-local text that WallpaperFailure returns.
 */
#include "platform/win/Wallpaper.h"

#include "platform/win/HomeFolders.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

// The process environment, passed unchanged to each spawned program.
extern char** environ;

namespace qlwin {
namespace {

std::mutex g_hookMutex;
WallpaperHook g_hook;
// Kept per thread, so a failure on one thread is not overwritten by a call on another before
// WallpaperFailure reads it.
thread_local std::string t_failure;

std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    // Without PATH only these two folders are searched.
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        std::error_code ec;
        // Empty entries, as in "a::b" or a trailing ':', are skipped rather than read as the
        // current folder; with PATH "/usr/bin:" the loop tries "/usr/bin/gsettings", then finds
        // the empty tail at start 9 and ends.
        if (end > start && std::filesystem::is_regular_file(candidate, ec))
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs the program with its output and errors in output; its exit code, or
// -1 when it could not be started.
int RunCapturing(const std::string& program, const std::vector<std::string>& args, std::string* output)
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 actions give it stdout and stderr
    // copies, which do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char buffer[512];
    // Draining before waitpid keeps a child with much output from blocking on a full pipe; reads
    // interrupted by EINTR are retried.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal reports 128 plus its number, e.g. 143 for signal 15, so it is
    // never taken as success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

BOOL Refused(const std::string& why)
{
    t_failure = why;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL SetWithGsettings(const char* path)
{
    const std::string gsettings = FindOnPath("gsettings");
    if (gsettings.empty()) {
        t_failure = "gsettings, the desktop's settings tool, is not installed";
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string uri = "file://" + std::string(path);
    const std::string schema = "org.gnome.desktop.background";
    std::string said;
    if (RunCapturing(gsettings, {"gsettings", "set", schema, "picture-uri", uri}, &said) != 0)
        return Refused(Trimmed(said).empty() ? "gsettings failed" : Trimmed(said));
    // gsettings may say it could not store the setting and still end well:
    // only the setting read back tells whether it was taken.
    std::string now;
    // gsettings prints the value in single quotes with a trailing newline, so the trimmed output
    // is compared with the quoted URI.
    if (RunCapturing(gsettings, {"gsettings", "get", schema, "picture-uri"}, &now) != 0 ||
        Trimmed(now) != "'" + uri + "'")
        return Refused(Trimmed(said).empty() ? "the desktop did not keep the setting" : Trimmed(said));
    // Older desktops have no dark key; the plain one is what counts.
    std::string ignored;
    RunCapturing(gsettings, {"gsettings", "set", schema, "picture-uri-dark", uri}, &ignored);
    return TRUE;
}

} // namespace

std::string UserDataFolder()
{
    const std::string base = DataHome();
    if (base.empty())
        return base;
    std::string folder = base + "/quillo/";
    std::error_code ec;
    // With an error code a failed creation does not throw, and an existing folder is no error.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

BOOL SetDesktopWallpaper(const char* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_failure.clear();
    WallpaperHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        // Copied so the hook runs without the lock held; a hook that itself calls SetWallpaperHook
        // does not deadlock.
        hook = g_hook;
    }
    return hook ? hook(path) : SetWithGsettings(path);
}

std::string WallpaperFailure() { return t_failure; }

void SetWallpaperHook(WallpaperHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace qlwin
