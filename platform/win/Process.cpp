/*
 * Starts child programs with posix_spawn behind the Windows-style calls _spawnv, _spawnl, WinExec
 * and ShellExecute. Each call builds an argument vector, by stripping outer quotes or by splitting
 * a command line with SplitCommandLine, maps a ".exe" name through ProgramPath, and passes it to
 * start. Children nobody waits for go to reapLater, which waits on a detached thread. ShellExecute
 * and ShellOpen first defer to the hook set by SetShellExecuteHook; without one, documents, URLs
 * and files that cannot be run go to xdg-open.
 */
#include "platform/win/Process.h"

#include <cerrno>
#include <cstdarg>
#include <strings.h>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to every spawn, so each child inherits this process's environment.
extern char** environ;

namespace {

bool isFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A whole argument in double quotes is what a Windows command line needed
// for blanks; the child gets the text inside.
std::string plainArgument(const char* arg)
{
    // A null argument becomes empty; "\"a b\"" becomes a b, while a lone quote is kept as it is.
    std::string a = arg ? arg : "";
    if (a.size() >= 2 && a.front() == '"' && a.back() == '"')
        return a.substr(1, a.size() - 2);
    return a;
}

// A child that nobody waits for is reaped in the background.
// ended, when given, gets the child's exit code (128 + signal).
void reapLater(pid_t pid, std::function<void(int code)> ended = {})
{
    // Only EINTR is retried; if waitpid fails otherwise, status stays 0 and ended is told 0.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (ended)
            ended(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }).detach();
}

// Starts program with args (argv[0] first); searchPath looks the program up in
// PATH. Returns the child's id, or -1 with errno set.
pid_t start(const std::string& program, const std::vector<std::string>& args, bool searchPath,
            const char* dir = nullptr)
{
    // argv points into the strings of args, which must outlive the spawn call below.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child starts with no signals blocked and default handlers.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Without the flags set below, spawn ignores both settings. Resetting every signal to default
    // also drops any SIG_IGN the parent set, which a child would otherwise inherit.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // A null or empty dir leaves the child in the parent's working folder.
    if (dir && *dir)
        posix_spawn_file_actions_addchdir_np(&actions, dir);

    pid_t pid = -1;
    // posix_spawn reports failure in its return value, not in errno, so errno is set from rc
    // below.
    const int rc = searchPath ? ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                              : ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

std::intptr_t spawn(int mode, const char* path, const std::vector<std::string>& args)
{
    // Any mode other than these two is rejected before anything is looked up.
    if (!path || (mode != _P_WAIT && mode != _P_NOWAIT)) {
        errno = EINVAL;
        return -1;
    }
    const std::string program = qlwin::ProgramPath(path);
    if (!isFile(program)) {
        errno = ENOENT;
        return -1;
    }
    // args go through as given: argv[0] is whatever the caller passed, and the resolved path is
    // not inserted.
    const pid_t pid = start(program, args, false);
    if (pid < 0)
        return -1;
    if (mode == _P_NOWAIT) {
        reapLater(pid);
        return pid;
    }
    int status = 0;
    // Unlike reapLater, any waitpid failure other than EINTR makes the call return -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // For example, a child killed by SIGKILL (9) yields 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

} // namespace

namespace qlwin {

std::string ProgramPath(const std::string& path)
{
    // "/bin/ls.EXE" that does not exist gives "/bin/ls"; the result is not checked for existence.
    if (isFile(path) || !endsWithNoCase(path, ".exe"))
        return path;
    return path.substr(0, path.size() - 4);
}

// The runtime's rules: blanks separate words outside quotes; 2n backslashes
// before a quote give n and the quote toggles, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && isBlankChar(line[i]))
            ++i;
        if (i >= line.size())
            return words;
        std::string word;
        bool quoted = false;
        // The loop ends the word at a blank outside quotes. A word may end up empty: "" followed
        // by a blank gives an empty word.
        while (i < line.size() && (quoted || !isBlankChar(line[i]))) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            // Trace of "a b"\" c: the quotes toggle around a b, the single backslash before the
            // next quote yields a literal quote, giving the words a b" and c.
            if (i < line.size() && line[i] == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2)
                    word += '"';
                else
                    quoted = !quoted;
                ++i;
            } else {
                word.append(slashes, '\\');
                if (i < line.size() && (quoted || !isBlankChar(line[i])))
                    word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

std::string QuoteArgument(const std::string& arg)
{
    std::string quoted = "\"";
    size_t slashes = 0;
    // a\"b becomes "a\\\"b": one backslash before a quote becomes three, followed by the quote.
    for (const char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        quoted += c;
        slashes = 0;
    }
    return quoted.append(slashes * 2, '\\') + '"';
}

} // namespace qlwin

std::intptr_t _spawnv(int mode, const char* path, const char* const* argv)
{
    std::vector<std::string> args;
    // A null argv means no arguments at all.
    for (; argv && *argv; ++argv)
        args.push_back(plainArgument(*argv));
    return spawn(mode, path, args);
}

std::intptr_t _spawnl(int mode, const char* path, const char* arg0, ...)
{
    std::vector<std::string> args;
    va_list ap;
    va_start(ap, arg0);
    // The list must end with a null pointer; a null arg0 means no arguments.
    for (const char* a = arg0; a; a = va_arg(ap, const char*))
        args.push_back(plainArgument(a));
    va_end(ap);
    return spawn(mode, path, args);
}

UINT WinExec(LPCSTR cmdLine, UINT)
{
    const std::string line = cmdLine ? cmdLine : "";
    std::string program;
    std::string rest;
    // An unclosed quote makes the rest of the line the program, with no parameters.
    if (!line.empty() && line.front() == '"') {
        const size_t close = line.find('"', 1);
        program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        rest = close == std::string::npos ? "" : line.substr(close + 1);
    } else {
        // "/opt/My Apps/x -a": "/opt/My" first, then "/opt/My Apps/x", as Windows tries them.
        size_t end = 0;
        // The candidate grows one blank at a time until it names an existing program. If none
        // does, the whole line is the program and rest is empty. An empty line yields
        // ERROR_FILE_NOT_FOUND.
        do {
            end = line.find_first_of(" \t", end + 1);
            program = line.substr(0, end);
            rest = end == std::string::npos ? "" : line.substr(end);
        } while (end != std::string::npos && !isFile(qlwin::ProgramPath(program)));
    }
    program = qlwin::ProgramPath(program);
    if (!isFile(program))
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> args = qlwin::SplitCommandLine(rest);
    // The resolved path becomes argv[0].
    args.insert(args.begin(), program);
    const pid_t pid = start(program, args, false);
    if (pid < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_BAD_FORMAT;
    reapLater(pid);
    // Any value above 31 means success to callers.
    return 33;
}

namespace {
qlwin::ShellExecuteHook& ShellHook()
{
    // Empty until SetShellExecuteHook stores one.
    static qlwin::ShellExecuteHook hook;
    return hook;
}
} // namespace

void qlwin::SetShellExecuteHook(ShellExecuteHook hook) { ShellHook() = std::move(hook); }

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int)
{
    // The hook sees only verb, file and params; dir is not passed on.
    if (ShellHook())
        return ShellHook()(verb, file, params);
    const auto result = [](std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    // A null verb counts as "open".
    if (verb && ::strcasecmp(verb, "open") != 0)
        return result(SE_ERR_NOASSOC);
    const std::string target = file ? file : "";
    const bool url = target.find("://") != std::string::npos || ::strncasecmp(target.c_str(), "mailto:", 7) == 0;
    const std::string program = qlwin::ProgramPath(target);
    // Missing files and files that cannot be run go to ShellOpen, which itself reports a missing
    // target as ERROR_FILE_NOT_FOUND.
    if (url || !isFile(program) || ::access(program.c_str(), X_OK) != 0)
        return qlwin::ShellOpen(target, {}, dir);
    std::vector<std::string> args = qlwin::SplitCommandLine(params ? params : "");
    args.insert(args.begin(), program);
    const pid_t pid = start(program, args, false, dir);
    // Any spawn failure is reported as access denied.
    if (pid < 0)
        return result(SE_ERR_ACCESSDENIED);
    reapLater(pid);
    // Any value above 32 means success.
    return result(42);
}

HINSTANCE qlwin::ShellOpen(const std::string& target, std::function<void(int code)> ended, LPCSTR dir)
{
    // With a hook set, ended is never called.
    if (ShellHook())
        return ShellHook()("open", target.c_str(), nullptr);
    const auto result = [](std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    const bool url = target.find("://") != std::string::npos || ::strncasecmp(target.c_str(), "mailto:", 7) == 0;
    struct stat st {};
    // stat accepts folders and other non-regular files as well.
    if (!url && ::stat(target.c_str(), &st) != 0)
        return result(ERROR_FILE_NOT_FOUND);
    // xdg-open is looked up in PATH; failing to start it, including not finding it, gives
    // SE_ERR_NOASSOC.
    const pid_t pid = start("xdg-open", {"xdg-open", target}, true, dir);
    if (pid < 0)
        return result(SE_ERR_NOASSOC);
    // ended runs on the reaper thread, not on the caller's thread.
    reapLater(pid, std::move(ended));
    return result(42);
}
