// The album started twice on one profile: what one window writes into the
// album files, the other keeps. Each window runs in a child of its own, as
// the album starts once a process; they take turns by words on a socket.
#include "album/shell/AlbumApp.h"
#include "album/shell/FolderPane.h"
#include "album/shell/MainFrame.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "platform/afx/tests/Journey.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A word between the test and a window: one byte. False when the other side is gone.
bool Say(int fd)
{
    const char word = '.';
    return ::write(fd, &word, 1) == 1;
}

bool Hear(int fd)
{
    char word = 0;
    ssize_t n = 0;
    while ((n = ::read(fd, &word, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

// The album in Album mode as its user starts it.
struct Window {
    bool Start()
    {
        m_journey.Hold<shelf::AlbumStartup>();
        m_journey.MakeApp<shelf::CAlbumApp>();
        if (!m_journey.Start())
            return false;
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        return m_frame && m_journey.WaitIdle();
    }
    // The albums' names in the folder pane's tree.
    std::vector<std::string> Albums()
    {
        shelf::CFolderPane& pane = m_frame->m_layout.m_folderPane;
        std::vector<std::string> names;
        for (HTREEITEM root = pane.m_tree.GetRootItem(); root; root = pane.m_tree.GetNextSiblingItem(root))
            names.emplace_back(pane.m_tree.GetItemText(root).GetString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // File > New Album with these names typed in turn, at folder; a name
    // refused is followed by the next.
    void NewAlbum(const std::vector<std::string>& names, const std::string& folder)
    {
        m_journey.OnDialog("New Album", [&](journey::DialogDriver& d) {
            d.Type(1004, folder);
            for (const std::string& name : names) {
                d.Type(1002, name);
                d.Ok();
            }
        });
        m_journey.Menu(32774);
        m_journey.ExpectAllAnswered();
    }

    journey::Journey m_journey;
    shelf::CMainFrame* m_frame = nullptr;
};

// Runs work in a child that talks through the returned socket; its pid in pid.
int InChild(pid_t& pid, const std::function<bool(int socket)>& work)
{
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result.total_part_count();
        bool held = work(pair[1]);
        for (int i = before; i < result.total_part_count(); ++i)
            held = held && !result.GetTestPartResult(i).failed();
        journey::ExitChild(held ? 0 : 1, held ? "the child's work held" : "the child's work failed");
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return -1;
    }
    return pair[0];
}

bool EndedWell(pid_t pid)
{
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Two windows on one profile, both started before either makes an album:
// New Album "AlbumA" in the first, then "AlbumB" in the second, which first
// tries "AlbumA" in one case (refused with a word, as albums cannot be
// renamed); both close. At the next start the pane lists both albums beside
// the one there before.
TEST(ShelfAlbumFilesJourney, ShelfJourneyTwoWindowsEachMakeAnAlbumAndBothStay)
{
    journey::Journey paths; // where the program's files are; it starts nothing
    const std::string home = paths.Home();
    for (const char* folder : {"Holidays", "A", "B"})
        fs::create_directories(home + folder);

    const auto window = [&](const std::vector<std::string>& names, const std::string& folder,
                            const std::string& refused) {
        return [=](int socket) {
            Window w;
            if (!w.Start() || !Say(socket) || !Hear(socket))
                return false;
            if (!refused.empty())
                w.m_journey.OnMessage(IDOK, "There is already an album named " + refused);
            w.NewAlbum(names, folder);
            std::vector<std::string> told;
            if (!refused.empty())
                told.push_back("There is already an album named " + refused + ". Choose another name.");
            EXPECT_EQ(w.m_journey.MessageTexts(), told);
            if (!Say(socket) || !Hear(socket))
                return false;
            w.m_journey.Close();
            return true;
        };
    };
    const struct {
        const char* name;
        std::vector<std::string> typed; // in the second window
        std::string refused;
    } cases[] = {
        {"each its own name", {"AlbumB"}, ""},
        {"the first window's name tried first", {"AlbumA", "AlbumB"}, "AlbumA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(paths.ProgramFolder() + "FolderSet");
        ASSERT_TRUE(shelftest::WriteHolidaysAlbum(paths.ProgramFolder() + "FolderSet/", home + "Holidays/"));
        paths.WriteProfile("[General]\nUserName=Tester\n[Project]\nNumber=1\nShowAllFixedDisk=0\n");
        pid_t a = -1, b = -1;
        const int first = InChild(a, window({"AlbumA"}, home + "A", ""));
        ASSERT_GE(first, 0);
        ASSERT_TRUE(Hear(first)) << "the first window started";
        const int second = InChild(b, window(c.typed, home + "B", c.refused));
        ASSERT_GE(second, 0);
        ASSERT_TRUE(Hear(second)) << "the second window started";
        EXPECT_TRUE(Say(first) && Hear(first)) << "AlbumA made";
        EXPECT_TRUE(Say(second) && Hear(second)) << "AlbumB made";
        EXPECT_TRUE(Say(first) && EndedWell(a)) << "the first window closed";
        EXPECT_TRUE(Say(second) && EndedWell(b)) << "the second window closed";
        ::close(first);
        ::close(second);

        pid_t again = -1;
        const int third = InChild(again, [](int) {
            Window w;
            if (!w.Start())
                return false;
            EXPECT_EQ(w.Albums(), (std::vector<std::string>{"AlbumA", "AlbumB", "Holidays"}));
            w.m_journey.Close();
            return true;
        });
        ASSERT_GE(third, 0);
        EXPECT_TRUE(EndedWell(again)) << "the restart";
        ::close(third);
    }
}
