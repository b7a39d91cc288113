// The suite as cmake --install lays it out, started as a person starts it:
// the program folder <prefix>/lib/quillo/ read-only, the launchers in
// <prefix>/bin/. run-installed-test.sh installs the build into a temporary
// DESTDIR (QUILLO_INSTALLED_TREE is <DESTDIR><prefix>), runs each case alone
// in a fresh private tree, and afterwards finds nothing written into the
// installed tree. The editor's first two cases run the installed editor's
// folder in this process (QUILLO_JOURNEY_EXE names its executable) to drive
// it; the others start the installed programs through their launchers.
#include "assets/EditorFramePictures.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "editor/shell/SplashDlg.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/Ipc.h"
#include "platform/afx/Menu.h"
#include "platform/afx/tests/Journey.h"
#include "platform/win/Profile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr UINT kRotateRight = 32785;
constexpr UINT kSaveCommand = 57603;
constexpr UINT kAbout = 57664;
constexpr char kAskName[] = "Input User Name";

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// <DESTDIR><prefix>/, empty when the test runs outside its script.
std::string Installed()
{
    const std::string tree = Env("QUILLO_INSTALLED_TREE");
    return tree.empty() ? tree : tree + "/";
}

// The prefix the suite was installed to, as the desktop entries name it.
std::string Prefix()
{
    std::string prefix = Env("QUILLO_INSTALLED_PREFIX");
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    return prefix;
}

std::string ConfigProfile()
{
    return Env("XDG_CONFIG_HOME") + "/quillo/Quillo.ini";
}

std::string ProfileText(const std::string& profile, const char* section, const char* key)
{
    char buf[512] = {};
    GetPrivateProfileString(section, key, "", buf, sizeof buf, profile.c_str());
    return buf;
}

// The installed sample photo, copied where the user keeps photos.
std::string UserPhoto()
{
    const std::string photo = Env("HOME") + "/lake.jpg";
    fs::copy_file(Installed() + "lib/quillo/Samples/sample.jpg", photo, fs::copy_options::overwrite_existing);
    // The copy took the installed file's read-only mode: the user's own is theirs.
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
    return photo;
}

template <class Done>
bool WaitFor(Done done, int ms = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

// A program started through its launcher in <prefix>/bin/, as the desktop
// entry starts it. Leaks are the programs' own tests' business: here only
// where they look and write counts.
class Launched {
public:
    Launched(const std::string& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{Installed() + "bin/" + program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
#if defined(__SANITIZE_ADDRESS__)
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
        if (posix_spawn(&m_pid, argp[0], nullptr, nullptr, argp.data(), environ) != 0)
            m_pid = -1;
    }
    ~Launched()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    bool Started() const { return m_pid > 0; }
    // The program's own window of that title, NULL when it never came.
    HWND Window(const std::string& title)
    {
        HWND found = nullptr;
        WaitFor([&] {
            found = qlafx::FindWindowOfOtherProcess(nullptr, title.c_str());
            return found || Ended();
        });
        return found;
    }
    // Closes the window as its close box does; the exit code, -1 when the
    // program did not end in time.
    int Close(HWND window)
    {
        qlafx::PostToOtherProcess(window, WM_CLOSE, 0, 0);
        return Wait();
    }
    // The exit code of a program that ends by itself, -1 when it did not.
    int Wait()
    {
        return WaitFor([this] { return Ended(); }) ? m_code : -1;
    }

private:
    bool Ended()
    {
        if (m_reaped)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_reaped = true;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_code = -1;
};

// What a menu shows: its items and their pop-ups' items (its own title
// shows only where a menu bar holds it).
void AddMenuTexts(const QMenu* menu, std::vector<std::string>& texts)
{
    for (const QAction* action : menu->actions()) {
        texts.push_back(action->text().toStdString());
        if (action->menu())
            AddMenuTexts(action->menu(), texts);
    }
}

// The texts of the visible windows: titles, labels, buttons, tips and the
// menu bars with their menus.
std::vector<std::string> ShownTexts()
{
    std::vector<std::string> texts;
    for (const QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        texts.push_back(w->windowTitle().toStdString());
        texts.push_back(w->toolTip().toStdString());
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts.push_back(label->text().toStdString());
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts.push_back(button->text().toStdString());
        if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
            for (const QAction* action : bar->actions()) {
                texts.push_back(action->text().toStdString());
                if (action->menu())
                    AddMenuTexts(action->menu(), texts);
            }
        }
    }
    return texts;
}

// A marker of the text tables, such as "_IMAGE_" or "_LIST_ITEM_".
bool HasMarker(const std::string& text)
{
    static const std::regex marker("_[A-Z]+(_[A-Z]+)*_");
    return std::regex_search(text, marker);
}

// Pixels that differ by more than rounding.
int Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                 std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    return n;
}

// A key's value as desktop entries escape strings: \s, \n, \t, \r, \\.
std::string UnescapeEntryString(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The program and arguments of an Exec value, read as the desktop entry
// rules say: arguments apart by blanks, in double quotes where they hold a
// reserved character (a backslash escaping '"', '`', '$' and '\\' there),
// "%%" a percent sign, other field codes dropped. Empty when the value
// breaks the rules.
std::vector<std::string> ExecArguments(const std::string& value)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    const std::string exec = UnescapeEntryString(value);
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
        } else if (c == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos)
                    ++i;
                else if (std::string("\"`$\\").find(exec[i]) != std::string::npos)
                    return {};
                arg += exec[i];
            }
            if (i == exec.size())
                return {};
            inArg = true;
        } else if (reserved.find(c) != std::string::npos) {
            return {};
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(arg);
    std::vector<std::string> expanded;
    for (const std::string& a : args) {
        if (a.size() == 2 && a[0] == '%' && a[1] != '%')
            continue;
        std::string e;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%' && (i + 1 == a.size() || a[++i] != '%'))
                return {};
            e += a[i];
        }
        expanded.push_back(e);
    }
    return expanded;
}

// A key of an entry's [Desktop Entry] group, "" when missing.
std::string EntryKey(const std::string& entry, const std::string& key)
{
    std::ifstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

class Installation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Installed().empty())
            GTEST_SKIP() << "run by run-installed-test.sh on an installed tree";
        ASSERT_FALSE(fs::exists(ConfigProfile())) << "each case starts without a profile";
    }
    // A user who has started the program before, with a title of their own.
    void WriteReturningUser()
    {
        fs::create_directories(Env("XDG_CONFIG_HOME") + "/quillo");
        std::ofstream(ConfigProfile()) << "[General]\nUserName=Tester\n[Custom]\nTittle=Installed\n";
    }
};

// Each desktop entry starts its program's launcher under the prefix, however
// the prefix is spelt (blanks, quotes, a percent sign): the entry's Exec read
// as the desktop entry rules read it.
TEST_F(Installation, DesktopEntriesNameTheirLaunchersUnderThePrefix)
{
    ASSERT_FALSE(Prefix().empty());
    int entries = 0;
    for (const auto& e : fs::directory_iterator(Installed() + "share/applications")) {
        const std::string entry = e.path().string();
        if (e.path().filename().string().rfind("quillo-", 0) != 0)
            continue;
        ++entries;
        const std::string program = EntryKey(entry, "Name");
        const std::vector<std::string> args = ExecArguments(EntryKey(entry, "Exec"));
        ASSERT_FALSE(args.empty()) << entry << ": " << EntryKey(entry, "Exec");
        EXPECT_EQ(args[0], Prefix() + "/bin/" + program) << entry;
        EXPECT_EQ(::access((Installed() + "bin/" + program).c_str(), X_OK), 0) << program;
    }
    EXPECT_EQ(entries, 4);
}

// The first start of the installed editor: it asks the user's name, the
// photo is turned and saved back over its file, and the profile with the
// name lands in the config folder.
TEST_F(Installation, QuilloEditorSavesAPhotoAndKeepsItsProfileInTheConfigFolder)
{
    ASSERT_EQ(Env("QUILLO_JOURNEY_EXE"), Installed() + "lib/quillo/QuilloEditor");
    const std::string photo = UserPhoto();
    const QImage before(QString::fromStdString(photo));
    ASSERT_FALSE(before.isNull());
    ASSERT_GT(before.width(), before.height());

    journey::Journey j;
    j.MakeApp<CEditorApp>();
    j.OnDialog(kAskName, [](journey::DialogDriver& d) {
        d.Type(IDC_PROMPT_EDIT, "Cleo");
        d.Ok();
    });
    ASSERT_TRUE(j.Start({photo}));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_TRUE(thePhotoDocument.IsLoaded()) << "the photo opened";

    ASSERT_TRUE(j.Menu(kRotateRight));
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_BACK); });
    j.OnMessage(IDYES);
    ASSERT_TRUE(j.Menu(kSaveCommand));
    j.ExpectAllAnswered();
    const QImage after(QString::fromStdString(photo));
    EXPECT_EQ(after.size(), before.size().transposed()) << "the turned photo was saved over the file";
    EXPECT_EQ(j.Close(), 0);

    EXPECT_EQ(ProfileText(ConfigProfile(), "General", "UserName"), "Cleo");
    EXPECT_FALSE(fs::exists(Installed() + "lib/quillo/Quillo.ini"));
}

// The installed editor's windows and its photo's context menu show none of
// the markers its menu tables name their context menus by; Help > About
// shows the installed start-up picture with the suite's name and this
// build's version written where a person reads them, and a click closes it.
// One start for both: each start of the editor is the costly part.
TEST_F(Installation, QuilloEditorShowsItsNameAndVersionAndNoTableMarker)
{
    WriteReturningUser();
    std::vector<std::string> context;
    journey::Journey j;
    j.MakeApp<CEditorApp>();
    ASSERT_TRUE(j.Start({UserPhoto()}));
    ASSERT_TRUE(j.WaitIdle());
    std::vector<std::string> shown = ShownTexts();
    ASSERT_FALSE(shown.empty());

    // The context menu as it comes up under the mouse, read and dismissed.
    qlafx::SetPopupMenuHook([&context](HMENU, QMenu* menu) -> UINT {
        AddMenuTexts(menu, context);
        return 0;
    });
    auto* frame = static_cast<CMainFrame*>(j.MainWnd());
    frame->m_view.m_imageView.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    ASSERT_TRUE(j.WaitIdle());
    ASSERT_FALSE(context.empty()) << "the photo's context menu came up";
    shown.insert(shown.end(), context.begin(), context.end());
    for (const std::string& text : shown)
        EXPECT_FALSE(HasMarker(text)) << text;

    const QImage lettered = SplashPicture("Quillo", QUILLO_VERSION);
    ASSERT_GT(Differing(lettered, SplashPicture("", QUILLO_VERSION)), 100) << "the name is written";
    ASSERT_GT(Differing(lettered, SplashPicture("Quillo", "9.9")), 20) << "the version is written";
    ASSERT_FALSE(::IsWindowVisible(theSplashDlg.m_hWnd)) << "a start with a photo shows no splash";
    ASSERT_TRUE(j.Menu(kAbout));
    ASSERT_TRUE(::IsWindowVisible(theSplashDlg.m_hWnd));
    const QImage about = j.Pixels(theSplashDlg.m_hWnd).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(about.size(), lettered.size());
    EXPECT_EQ(Differing(about, lettered), 0);
    j.Click(theSplashDlg.m_hWnd);
    EXPECT_FALSE(::IsWindowVisible(theSplashDlg.m_hWnd)) << "a click closed the About box";
    j.Close();
}

// The launcher runs the editor in its folder: it finds its skin, opens the
// photo named on its command line, and keeps its settings in the config
// folder when closed.
TEST_F(Installation, QuilloEditorStartsThroughItsLauncher)
{
    WriteReturningUser();
    Launched editor("QuilloEditor", {UserPhoto()});
    ASSERT_TRUE(editor.Started());
    HWND frame = editor.Window("Quillo Editor Installed - lake.jpg");
    ASSERT_TRUE(frame) << "the editor's window with the photo came up";
    EXPECT_EQ(editor.Close(frame), 0);
    EXPECT_NE(ProfileText(ConfigProfile(), "Interface", "qleFUNC"), "") << "the settings were kept at close";
}

// The album through its launcher: it finds its button strip (without it it
// ends at once), and keeps its profile and its folder set in the config
// folder.
TEST_F(Installation, QuilloShelfStartsThroughItsLauncher)
{
    WriteReturningUser();
    Launched shelf("QuilloShelf", {});
    ASSERT_TRUE(shelf.Started());
    HWND frame = shelf.Window("QuilloShelf Installed");
    ASSERT_TRUE(frame) << "the album's window came up";
    EXPECT_EQ(shelf.Close(frame), 0);
    EXPECT_NE(ProfileText(ConfigProfile(), "Interface", "qlaTREE"), "") << "the settings were kept at close";
    EXPECT_TRUE(fs::is_directory(Env("XDG_CONFIG_HOME") + "/quillo/FolderSet"));
    EXPECT_FALSE(fs::exists(Installed() + "lib/quillo/Quillo.ini")) << "nothing in the program folder, whoever owns it";
    EXPECT_FALSE(fs::exists(Installed() + "lib/quillo/FolderSet"));
}

// "QuilloGlance /r" from the installed suite makes the viewer the default
// through its installed entry rather than an entry of the user's own.
TEST_F(Installation, QuilloGlanceRegistersItsInstalledEntry)
{
    Launched glance("QuilloGlance", {"/r"});
    ASSERT_TRUE(glance.Started());
    EXPECT_EQ(glance.Wait(), 0);
    EXPECT_FALSE(fs::exists(Env("XDG_DATA_HOME") + "/applications/quillo-glance.desktop"));
    std::ifstream in(Env("XDG_CONFIG_HOME") + "/mimeapps.list");
    const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(list.find("image/jpeg=quillo-glance.desktop"), std::string::npos) << list;
}

}  // namespace
