// Two copies of the real program: the second hands its photo to the first.
#include "GlanceTempDir.h"
#include "glance/GlanceApp.h"
#include "glance/GlanceTexts.h"
#include "platform/afx/Ipc.h"
#include "platform/afx/WinUser.h"
#include "platform/afx/tests/ProgramFolderCopy.h"
#include "platform/win/Process.h"
#include "platform/win/Profile.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

// The program runs from a copy of the build's folder: its profile is
// written beside it.
const programfolder::Copy& Folder()
{
    static const programfolder::Copy copy(QUILLO_PROGRAM_DIR, {"QuilloGlance"}, "glance");
    return copy;
}
const std::string& Program()
{
    static const std::string program = Folder().Path() + "QuilloGlance";
    return program;
}
const std::string& Profile()
{
    static const std::string profile = Folder().Path() + "QuilloView.ini";
    return profile;
}

template <class Done>
bool WaitFor(Done done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

std::string Open() { return glance::ReadHandOver("Open"); }

int RunCopy(const std::string& arg)
{
    return static_cast<int>(_spawnl(_P_WAIT, Program().c_str(), Program().c_str(), arg.empty() ? nullptr : arg.c_str(),
                                    nullptr));
}

} // namespace

TEST(GlanceProcess, SecondCopyHandsItsPhotoOverAndEnds)
{
    GlanceTempDir dir;
    GlanceTempDir runtime;
    std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(QString::fromStdString(dir.Path() + "a.jpg")));
    ASSERT_TRUE(photo.save(QString::fromStdString(dir.Path() + "b.jpg")));
    glance::WriteHandOver("Handle", "0");
    WritePrivateProfileString("Config", "Max", "0", Profile().c_str());

    const std::intptr_t first = _spawnl(_P_NOWAIT, Program().c_str(), Program().c_str(), (dir.Path() + "a.jpg").c_str(),
                                        nullptr);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor([] { return std::atoll(glance::ReadHandOver("Handle").c_str()) != 0; }));
    ASSERT_TRUE(WaitFor([] { return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - a.jpg"); }));

    // Without a path: nothing changes.
    EXPECT_EQ(RunCopy(""), 0);
    EXPECT_TRUE(qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - a.jpg"));

    EXPECT_EQ(RunCopy(dir.Path() + "b.jpg"), 0);
    EXPECT_EQ(Open(), "");
    EXPECT_TRUE(WaitFor([] { return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - b.jpg"); }));

    // While the running copy has no window yet (Handle 0) a second one leaves
    // its path and waits; once the handle is written it hands the path over.
    HWND viewer = qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - b.jpg");
    ASSERT_TRUE(viewer);
    glance::WriteHandOver("Handle", "0");
    std::atomic<int> code{-1};
    std::thread waiting([&] { code = RunCopy(dir.Path() + "a.jpg"); });
    EXPECT_TRUE(WaitFor([&] { return Open() == dir.Path() + "a.jpg" || code != -1; }));
    EXPECT_EQ(code, -1) << "it waits";
    qlafx::PostToOtherProcess(viewer, glance::WM_GLANCE_UP, 0, 0); // the viewer writes its handle
    waiting.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Open(), "");
    EXPECT_TRUE(WaitFor([] { return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - a.jpg"); }));
    viewer = qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - a.jpg");
    ASSERT_TRUE(viewer);
    qlafx::PostToOtherProcess(viewer, WM_CLOSE, 0, 0);
    // _spawnl reaps the child itself: it is gone when it cannot be signalled.
    EXPECT_TRUE(WaitFor([&] { return ::kill(static_cast<pid_t>(first), 0) != 0; }));
    EXPECT_EQ(glance::ReadHandOver("Handle"), "0");
    if (::kill(static_cast<pid_t>(first), 0) == 0)
        ::kill(static_cast<pid_t>(first), SIGKILL);
}
