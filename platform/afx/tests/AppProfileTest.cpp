/*
 * Tests for the application object and its profile file. A CWinApp made with a name is what
 * AfxGetApp returns, and qlafx::DefaultProfilePath chooses the folder that holds Quillo.ini. The
 * profile calls then write and read that file. The fixture gives each test a fresh temporary
 * folder and removes it afterwards. The fallback tests point XDG_CONFIG_HOME into that folder and
 * put the old value back at the end, so later tests see the environment as it was.
 */
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class AppProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps the folders of runs in parallel processes apart. create_directories
        // raises no error when a folder of that name was left over.
        m_folder = fs::temp_directory_path() / ("qlafx-app-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    // Tests that change a folder's mode give the owner all rights back before they end, so the
    // removal can reach everything inside.
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// Reads the whole file through its stream buffer. A file that cannot be opened yields an empty
// string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(AppProfile, ProfileFunctionsWriteQuilloIniInTheProgramFolder)
{
    CWinApp app("Quillo");
    EXPECT_EQ(AfxGetApp(), &app);
    // The trailing slash matters: the expected path is this string with the file name appended
    // directly.
    const std::string folder = m_folder.string() + "/";
    const CString path = qlafx::DefaultProfilePath(folder.c_str());
    EXPECT_EQ(path, CString((folder + "Quillo.ini").c_str()));
    // The profile name becomes a heap copy of the chosen path, so the profile calls below use the
    // file in the temporary folder.
    app.m_pszProfileName = strdup(path);
    EXPECT_TRUE(app.WriteProfileInt("General", "Zoom", -25));
    EXPECT_TRUE(app.WriteProfileString("Interface", "Skin", "Dark"));
    // GetProfileInt returns an unsigned value, so -25 is compared after the cast back to int.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("general", "ZOOM", 0)), -25) << "sections and keys ignore case";
    EXPECT_EQ(app.GetProfileString("Interface", "Skin"), "Dark");
    // A key absent from the file gives back the default that was passed in, for strings and
    // numbers alike.
    EXPECT_EQ(app.GetProfileString("Interface", "Missing", "fallback"), "fallback");
    EXPECT_EQ(app.GetProfileInt("Interface", "Missing", 7), 7u);
    // The file's text is checked too, so the values must really be written to Quillo.ini under the
    // section as it was spelt.
    const std::string text = ReadAll(m_folder / "Quillo.ini");
    EXPECT_NE(text.find("[General]"), std::string::npos);
    EXPECT_NE(text.find("Zoom=-25"), std::string::npos);
    EXPECT_NE(text.find("Skin=Dark"), std::string::npos);
}

TEST_F(AppProfile, UnwritableProgramFolderFallsBackToTheConfigFolder)
{
    // The old value is copied into a std::string because the pointer from getenv may not stay
    // valid once setenv changes the variable.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    // A folder that does not exist cannot hold the profile, so the path goes under
    // XDG_CONFIG_HOME, in a quillo subfolder.
    const CString path = qlafx::DefaultProfilePath((m_folder / "no-such-folder/").c_str());
    EXPECT_EQ(path, CString((m_folder / "config/quillo/Quillo.ini").c_str()));
    // Nothing in the test creates this folder, so DefaultProfilePath must have made it.
    EXPECT_TRUE(fs::is_directory(m_folder / "config/quillo"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// An installed program folder made read-only: even root, who may write
// anywhere, keeps the profile in the config folder.
TEST_F(AppProfile, ReadOnlyProgramFolderFallsBackToTheConfigFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    fs::create_directories(m_folder / "program");
    // Read and execute for everyone, write for no one.
    fs::permissions(m_folder / "program", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const CString path = qlafx::DefaultProfilePath((m_folder / "program/").c_str());
    EXPECT_EQ(path, CString((m_folder / "config/quillo/Quillo.ini").c_str()));
    // Owner rights come back before TearDown removes the folder.
    fs::permissions(m_folder / "program", fs::perms::owner_all);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Where the profile goes: beside a build tree's programs, in the config
// folder for an installed suite (the install's mark in its folder, even a
// folder its user owns) and for a folder whose mode grants no writing.
TEST_F(AppProfile, AnInstalledOrReadOnlyProgramFolderKeepsTheProfileInTheConfigFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    const std::string config = (m_folder / "config/quillo/").string();
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    struct Case {
        const char* what;
        bool installed;
        fs::perms mode;
        // Whether the profile is expected in the program folder itself rather than in the config
        // folder.
        bool beside;
    } const cases[] = {
        {"build tree", false, fs::perms::owner_all, true},
        {"installed, owned by its user", true, fs::perms::owner_all, false},
        {"read-only by its mode", false, fs::perms::owner_read | fs::perms::owner_exec, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pre-increment names the cases' folders program1, program2 and program3.
        const fs::path program = m_folder / ("program" + std::to_string(++n));
        fs::create_directories(program);
        if (c.installed)
            std::ofstream(program / "installed") << "laid out by cmake --install\n";
        fs::permissions(program, c.mode);
        const std::string folder = program.string() + "/";
        const CString path = qlafx::DefaultProfilePath(folder.c_str());
        // For the build tree, folder is .../program1/ and the path is .../program1/Quillo.ini. The
        // other two cases expect .../config/quillo/Quillo.ini.
        EXPECT_EQ(path, CString(((c.beside ? folder : config) + "Quillo.ini").c_str()));
        fs::permissions(program, fs::perms::owner_all);
    }
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// An application object made with no name sets the globals for as long as it lives, and AfxGetApp
// is null again once it is gone.
TEST(App, GlobalsFollowTheApplicationObject)
{
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetThread(), &app);
        EXPECT_NE(AfxGetInstanceHandle(), nullptr);
        EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
        CWnd main;
        // A 5 x 5 popup of a class registered with no special settings is enough to act as the
        // main window.
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
        app.m_pMainWnd = &main;
        EXPECT_EQ(AfxGetMainWnd(), &main);
        main.DestroyWindow();
        EXPECT_EQ(app.m_pMainWnd, nullptr) << "the main window forgets itself when destroyed";
        MSG msg;
        // After the destruction, the queue is either empty or has WM_QUIT as its first message.
        EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) == FALSE || msg.message == WM_QUIT);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}
