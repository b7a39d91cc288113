/*
 * Tests for where the user's folders are found. They cover parsing the XDG user-dirs config text,
 * SHGetSpecialFolderPath and SHGetFolderPath built on it, and the settings and data folders
 * derived from HOME, XDG_CONFIG_HOME and XDG_DATA_HOME. The fixture points HOME and
 * XDG_CONFIG_HOME into a TestDir and creates both folders, so each test writes its own
 * user-dirs.dirs file and home layout.
 */
#include "platform/win/ShellFolders.h"
#include "platform/win/HomeFolders.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Wallpaper.h"
#include "platform/win/tests/ChildSupport.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(UserDirs, ValuesOfTheConfigFile)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A value must be double-quoted and either absolute or start with $HOME followed by '/' or
    // nothing. A relative path, "$HOMEx" and an unquoted value give "". A backslash escapes a
    // blank or quote, the key must match the whole name, and a later line wins.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/Bilder\"\n", "/data/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/My\\ \\\"Pics\\\"\"", "/home/u/My \"Pics\""},
        {"XDG_PICTURES_DIR=\"$HOME\"", "/home/u"},
        {"XDG_PICTURES_DIR=\"relative/path\"", ""},
        {"XDG_PICTURES_DIR=\"$HOMEx/a\"", ""},
        {"XDG_PICTURES_DIR=$HOME/unquoted", ""},
        {"XDG_PICTURES_DIRX=\"/x\"", ""},
        {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"", "/second"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlwin::UserDirFromConfig(c.text, "XDG_PICTURES_DIR", "/home/u"), c.expected) << c.text;
}

class ShellFolders : public ::testing::Test {
protected:
    TestDir dir;
    EnvScope home{"HOME", (dir / "home")};
    EnvScope config{"XDG_CONFIG_HOME", (dir / "config")};
    void SetUp() override
    {
        std::filesystem::create_directories(dir.path() / "home");
        std::filesystem::create_directories(dir.path() / "config");
    }
};

TEST_F(ShellFolders, FoldersFromTheUserDirsFile)
{
    dir.write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    std::filesystem::create_directories(dir.path() / "home/Bilder");
    char out[MAX_PATH];
    // With creation off, an existing pictures folder is returned but the missing documents folder
    // fails; CSIDL_FLAG_CREATE then makes it and returns S_OK.
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, out, CSIDL_MYPICTURES, FALSE));
    EXPECT_EQ(std::string(out), dir / "home/Bilder");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, out, CSIDL_PERSONAL, FALSE)) << "not there yet";
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, out), S_OK);
    EXPECT_EQ(std::string(out), dir / "home/Dokumente");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "home/Dokumente"));
}

// Where the user's settings and data go, by what the environment names:
// every caller takes the one answer, and without a home there is none, so
// the profile stays in the program folder and nothing goes to /tmp.
TEST(HomeFolders, OneAnswerForTheProfileAndTheDataFolder)
{
    TestDir dir;
    const std::string home = dir / "home", config = dir / "config", data = dir / "data";
    const std::string program = dir / "program/";
    std::filesystem::create_directories(program);
    // The program folder is left readable but not writable, and it is still the answer when there
    // is no config home.
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const struct {
        const char* what;
        const char *home, *config, *data;
        std::string configHome, dataHome;
    } cases[] = {
        {"home only", home.c_str(), nullptr, nullptr, home + "/.config", home + "/.local/share"},
        {"XDG folders", home.c_str(), config.c_str(), data.c_str(), config, data},
        {"XDG folders without a home", nullptr, config.c_str(), data.c_str(), config, data},
        {"relative XDG folders", home.c_str(), "config", "data", home + "/.config", home + "/.local/share"},
        {"no home", nullptr, nullptr, nullptr, "", ""},
        {"a home that is empty", "", nullptr, nullptr, "", ""},
        {"a relative home", "home", nullptr, nullptr, "", ""},
    };
    // Put back afterwards.
    EnvScope keepHome{"HOME", ""}, keepConfig{"XDG_CONFIG_HOME", ""}, keepData{"XDG_DATA_HOME", ""};
    // A null value unsets the variable, since an unset variable and an empty one are separate
    // cases.
    const auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("HOME", c.home);
        put("XDG_CONFIG_HOME", c.config);
        put("XDG_DATA_HOME", c.data);
        EXPECT_EQ(qlwin::ConfigHome(), c.configHome);
        EXPECT_EQ(qlwin::DataHome(), c.dataHome);
        // Without a config home the settings folder is the program folder exactly as given,
        // trailing slash included; otherwise it is config home plus "/quillo/". The data folder is
        // empty without a data home.
        EXPECT_EQ(qlwin::SettingsFolder(program), c.configHome.empty() ? program : c.configHome + "/quillo/");
        EXPECT_EQ(qlwin::UserDataFolder(), c.dataHome.empty() ? "" : c.dataHome + "/quillo/");
    }
    // Gives the owner full rights back after the read-only step.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

TEST_F(ShellFolders, DefaultsWithoutTheFile)
{
    char out[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, out, CSIDL_MYPICTURES, FALSE));
    // Without a user-dirs.dirs file, pictures resolve to the home folder itself and the desktop to
    // home/Desktop.
    EXPECT_EQ(std::string(out), dir / "home");
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, out, CSIDL_DESKTOPDIRECTORY, TRUE));
    EXPECT_EQ(std::string(out), dir / "home/Desktop");
    // An unknown folder id fails even when creation is asked for.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, out, 0x1234, TRUE)) << "a folder we do not know";
}

} // namespace
