// QuilloDevelop run as a child process: started with its standard error in
// a file, driven through its windows from outside, waited for with a limit.
#pragma once

#include "platform/afx/Ipc.h"
#include "platform/afx/WinUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(QUILLO_PROGRAM_DIR) + "/QuilloDevelop";
constexpr const char* kTitle = "ORVANTA QuilloDevelop";
constexpr UINT kNotify = WM_USER + 4102;

class DevelopProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qldevelop-proc-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override
    {
        for (pid_t pid : started_)
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        fs::remove_all(dir_);
        // The later tests' lock files go where they went before, not into
        // the temporary folder in place of the one removed.
        if (oldRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    pid_t Start(const std::string& program, const char* a1 = nullptr, const char* a2 = nullptr,
                const char* a3 = nullptr, const char* a4 = nullptr)
    {
        // Our own child, so that its status is ours to read.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const char* a : {a1, a2, a3, a4})
            if (a)
                argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        // Its standard error goes to a file of its own, read by Said.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, StderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
            return -1;
        started_.push_back(pid);
        return pid;
    }
    // The exit status, or -1 when it did not end in time. While waiting, Next
    // is pressed now and then when drive is set.
    int Wait(pid_t pid, bool drive, int ms = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            if (drive) {
                if (HWND wnd = qlafx::FindWindowOfOtherProcess(nullptr, kTitle))
                    qlafx::PostToOtherProcess(wnd, kNotify, (1u << 16) + 8196, 0);
                // A message box says what went wrong: answered like a person.
                if (HWND box = qlafx::FindWindowOfOtherProcess(nullptr, "QuilloDevelop"))
                    qlafx::PostToOtherProcess(box, WM_CLOSE, 0, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return -1;
    }

    std::string StderrPath() const { return (dir_ / "stderr.txt").string(); }
    // What the last started program wrote to its standard error.
    std::string Said() const
    {
        std::ifstream in(StderrPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Runs pid like a person: Next (when drive) and OK on every box, until
    // its standard error holds said; then the button id until it ends. The
    // exit status, or -1 when that did not happen in time.
    int RunUntilSaid(pid_t pid, bool drive, const std::string& said, UINT id, int ms = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            const bool heard = Said().find(said) != std::string::npos;
            if (HWND wnd = qlafx::FindWindowOfOtherProcess(nullptr, kTitle))
                if (heard || drive)
                    qlafx::PostToOtherProcess(wnd, kNotify, (1u << 16) + (heard ? id : 8196), 0);
            if (HWND box = qlafx::FindWindowOfOtherProcess(nullptr, "QuilloDevelop"))
                qlafx::PostToOtherProcess(box, WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return -1;
    }

    fs::path dir_;
    std::optional<std::string> oldRuntime_;
    std::vector<pid_t> started_;
};

} // namespace
