// Saving colour themes into the theme folder (new, append, overwrite,
// declined, refused) and scanning the folder tree.
#include "algorithms/ColorTheme.h"
#include "algorithms/ColorThemeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty vector.
std::vector<char> FileChars(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies at most sizeof name - 1 characters. Each step is a Curves step with payload[0] = mark +
// i, so appended steps can be told apart from the originals.
ColorTheme Theme(const char* name, int steps, BYTE mark = 1)
{
    ColorTheme t;
    std::strncpy(t.name, name, sizeof t.name - 1);
    for (int i = 0; i < steps; ++i) {
        ColorThemeStep s;
        s.type = ColorThemeStep::Curves;
        s.payload[0] = static_cast<BYTE>(mark + i);
        t.steps.push_back(s);
    }
    return t;
}

class ThemeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillo-themes-XXXXXX";
        // The pattern ends in a slash, so paths are built on root by plain concatenation.
        root = std::string(::mkdtemp(pattern)) + "/";
        // Theme saves go beneath root, as the folder-blocking test shows by placing a file named
        // ColorTheme there.
        ColorTheme::SetProgramFolder(root);
        // Records every question, then answers with the front of answers and removes it; an empty
        // list answers No.
        ColorTheme::SetAskHook([this](const char* q) {
            asked.emplace_back(q);
            const bool a = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        });
    }
    void TearDown() override
    {
        // Clears the hook so that no later test sees a lambda holding this fixture.
        ColorTheme::SetAskHook({});
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    // Joins by concatenation, so Folder() must end in a separator.
    std::string Path(const char* file) const { return ColorTheme::Folder() + file; }

    std::string root;
    std::vector<bool> answers;
    std::vector<std::string> asked;
};

// The exact question texts the hook must receive, in the order in which they are asked.
const char kAppend[] = "Theme exist.\nAppend this step to it?";
const char kOverwrite[] = "Overwrite the old file?";

} // namespace

TEST_F(ThemeLibraryTest, FileNamesKeepTheTypedNameInTheHeader)
{
    struct Case {
        std::string typed, file;
    };
    const Case cases[] = {
        {"a/b:c", "a_b_c"},
        {"\"*?\\~x", "_____x"},
        {"Warm sepia", "Warm sepia"},
        {std::string(300, 'n'), std::string(251, 'n')},
        // 2-byte characters: cut before a half character.
        {std::string(1, 'x') + [] { std::string s; for (int i = 0; i < 150; ++i) s += "\xC3\xA9"; return s; }(),
         std::string(1, 'x') + [] { std::string s; for (int i = 0; i < 125; ++i) s += "\xC3\xA9"; return s; }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorTheme::FileNameFor(c.typed), c.file) << c.typed;

    ColorTheme t = Theme("a/b:c", 2);
    // The file name is the cleaned one, while the header keeps the typed "a/b:c"; a new file asks
    // no question.
    ASSERT_EQ(t.Save(ColorTheme::FileNameFor("a/b:c"), true), ColorTheme::SaveResult::Written);
    EXPECT_EQ(FileChars(Path("a_b_c.cth")).size(), 1281u + 2 * 3076u);
    ColorTheme back;
    ASSERT_TRUE(back.Load("a_b_c.cth", false));
    EXPECT_EQ(back.Name(), "a/b:c");
    EXPECT_EQ(back.stepCount, 2);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ThemeLibraryTest, ExistingThemeAnswers)
{
    struct Case {
        const char* what;
        std::vector<bool> answers;
        ColorTheme::SaveResult result;
        std::size_t steps;
        const char* name;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"append keeps the first header", {true}, ColorTheme::SaveResult::Written, 3, "first", {kAppend}},
        {"overwrite", {false, true}, ColorTheme::SaveResult::Written, 1, "second", {kAppend, kOverwrite}},
        {"No, No keeps the file", {false, false}, ColorTheme::SaveResult::Declined, 2, "first", {kAppend, kOverwrite}},
    };
    for (const Case& c : cases) {
        // Rewrites the same two-step "first" theme before each case, so every case starts from one
        // file.
        ASSERT_EQ(Theme("first", 2).Save("t", false), ColorTheme::SaveResult::Written);
        const std::vector<char> before = FileChars(Path("t.cth"));
        answers = c.answers;
        asked.clear();
        EXPECT_EQ(Theme("second", 1, 9).Save("t", true), c.result) << c.what;
        ColorTheme back;
        ASSERT_TRUE(back.Load(Path("t.cth"), true));
        EXPECT_EQ(back.steps.size(), c.steps) << c.what;
        EXPECT_EQ(back.Name(), c.name) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        if (c.result == ColorTheme::SaveResult::Declined) {
            EXPECT_EQ(FileChars(Path("t.cth")), before);
        }
        if (c.steps == 3) {
            // The appended step is the second theme's single step, whose mark is 9.
            EXPECT_EQ(back.steps[2].payload[0], 9);
        }
    }
}

TEST_F(ThemeLibraryTest, AppendBeyond255StepsIsRefusedAndTheFileKept)
{
    // 255 steps fill the count byte, so appending one more cannot be recorded. Save fails and the
    // file stays byte-identical.
    ASSERT_EQ(Theme("full", 255).Save("full", false), ColorTheme::SaveResult::Written);
    const std::vector<char> before = FileChars(Path("full.cth"));
    answers = {true};
    EXPECT_EQ(Theme("one", 1).Save("full", true), ColorTheme::SaveResult::Failed);
    EXPECT_EQ(FileChars(Path("full.cth")), before);
}

TEST_F(ThemeLibraryTest, FolderThatCannotBeMadeFails)
{
    // A plain file occupies the place where the theme folder must be created, so the save cannot
    // make the folder.
    std::ofstream(root + "ColorTheme") << "a file where the folder belongs";
    EXPECT_EQ(Theme("x", 1).Save("x", false), ColorTheme::SaveResult::Failed);
}

TEST_F(ThemeLibraryTest, ReadOnlyFolderFailsAndKeepsTheFile)
{
    ASSERT_EQ(Theme("kept", 1).Save("kept", false), ColorTheme::SaveResult::Written);
    const std::vector<char> before = FileChars(Path("kept.cth"));
    // Removes write permission on the folder; if a probe file can still be created there, the
    // check below cannot work and the test is skipped.
    fs::permissions(ColorTheme::Folder(), fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(Path("probe")).good())
        GTEST_SKIP() << "the folder stays writable for this user";
    // No to append, then Yes to overwrite, so the overwrite path is the one that must fail.
    answers = {false, true};
    EXPECT_EQ(Theme("new", 2).Save("kept", true), ColorTheme::SaveResult::Failed);
    EXPECT_EQ(Theme("new", 2).Save("other", false), ColorTheme::SaveResult::Failed);
    EXPECT_EQ(FileChars(Path("kept.cth")), before);
}

TEST_F(ThemeLibraryTest, ScanSkipsDotFoldersFindsAnyCaseAndSurvivesLinkLoops)
{
    const std::string folder = ColorTheme::Folder();
    fs::create_directories(folder + "Sub/.hidden");
    fs::create_directories(folder + ".git");
    ASSERT_EQ(Theme("b", 1).Save("b", false), ColorTheme::SaveResult::Written);
    ASSERT_EQ(Theme("A", 1).Save("A", false), ColorTheme::SaveResult::Written);
    // An upper-case extension must still be found by the scan.
    fs::rename(folder + "A.cth", folder + "A.CTH");
    Theme("in sub", 1).Write(folder + "Sub/c.cth");
    Theme("hidden", 1).Write(folder + "Sub/.hidden/d.cth");
    Theme("dot", 1).Write(folder + ".git/e.cth");
    std::ofstream(folder + "notes.txt") << "x";
    // The link points from inside Sub back to the theme folder, which makes a loop for the scan to
    // survive.
    fs::create_directory_symlink(folder, folder + "Sub/loop");

    ColorThemeFolder root;
    root.Scan(folder);
    ASSERT_EQ(root.themes.size(), 2u);
    EXPECT_EQ(root.themes[0].Name(), "A");  // case-blind order
    EXPECT_EQ(root.themes[1].Name(), "b");
    ASSERT_EQ(root.children.size(), 1u);
    const ColorThemeFolder& sub = *root.children[0];
    EXPECT_EQ(sub.name, "Sub");
    EXPECT_EQ(sub.parent, &root);
    ASSERT_EQ(sub.themes.size(), 1u);
    EXPECT_EQ(sub.themes[0].Name(), "in sub");
    EXPECT_TRUE(sub.children.empty());  // the loop is not entered again

    ColorThemeFolder missing;
    // Scanning a folder that does not exist leaves it empty instead of failing.
    missing.Scan(root.path + "nothing/");
    EXPECT_TRUE(missing.Empty());
}

// Files that hold no whole step (cut inside the header or the first step,
// empty, only a header) or are no file are left out and named; a theme cut
// inside a later step keeps its whole steps.
TEST_F(ThemeLibraryTest, ScanLeavesOutAndNamesThemesWithoutAWholeStep)
{
    const std::string folder = ColorTheme::Folder();
    fs::create_directories(folder + "Sub");
    ASSERT_TRUE(Theme("Sepia", 2).Write(folder + "Sepia.cth"));
    const std::vector<char> whole = FileChars(folder + "Sepia.cth");
    const auto write = [](const std::string& path, const std::vector<char>& bytes, std::size_t count) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(count));
    };
    // 300 bytes ends inside the 1281-byte header, and HeaderSize + 100 ends inside the first step.
    // Later.cth holds one whole step plus 10 bytes of the next.
    write(folder + "Broken.cth", whole, 300);
    write(folder + "Zero.cth", whole, 0);
    write(folder + "Sub/Header.cth", whole, ColorTheme::HeaderSize + 100);
    write(folder + "Later.cth", whole, ColorTheme::HeaderSize + ColorThemeStep::Size + 10);
    // A named pipe with a .cth name, so the scan meets something that is not a regular file.
    ASSERT_EQ(::mkfifo((folder + "Pipe.cth").c_str(), 0600), 0);

    ColorThemeFolder root;
    root.Scan(folder);
    std::vector<std::string> names;
    for (const ColorTheme& t : root.themes)
        names.push_back(t.Name());
    // Both kept themes carry the header name Sepia; the first one comes from Later.cth, which
    // sorts ahead of Sepia.cth.
    EXPECT_EQ(names, (std::vector<std::string>{"Sepia", "Sepia"}));
    ASSERT_EQ(root.themes[0].steps.size(), 1u) << "Later.cth keeps its whole step";
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_TRUE(root.children[0]->themes.empty());
    // One list for the whole tree, holding full paths in path order, so the file in Sub sits
    // between Pipe.cth and Zero.cth.
    EXPECT_EQ(root.damaged, (std::vector<std::string>{folder + "Broken.cth", folder + "Pipe.cth",
                                                      folder + "Sub/Header.cth", folder + "Zero.cth"}));
}
