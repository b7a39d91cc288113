/*
 * Tests for the Windows process calls as this layer provides them: _spawnl in wait and no-wait
 * modes, splitting and quoting of command lines, WinExec, ShellExecute and named mutexes. Each
 * case runs the helper program kChild with a mode word as its first argument, such as "exit",
 * "kill", "args" or "mutex", and learns what happened from the child's exit code or from a file
 * the child writes. Before reading such a file, the test waits for it with WaitForFile. Each test
 * works in its own TestDir, and environment changes go through EnvScope objects.
 */
#include "platform/win/Process.h"
#include "platform/win/Threads.h"
#include "platform/win/tests/ChildSupport.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// One exit case: code is the argument text handed to the child, and expected is what _spawnl in
// _P_WAIT mode must return.
struct ExitCase {
    const char* code;
    std::intptr_t expected;
};

TEST(Spawn, WaitReturnsTheChildsExitCode)
{
    // These codes cover both ends of the 0 to 255 range an exit status can carry.
    const ExitCase cases[] = {{"0", 0}, {"1", 1}, {"42", 42}, {"255", 255}};
    for (const ExitCase& c : cases)
        EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "qlwin_child.exe", "exit", c.code, nullptr), c.expected)
            << "exit " << c.code;
    // A child ended by a signal comes back as 128 plus the signal number, here 128 + 9 = 137, the
    // form a shell uses.
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "qlwin_child.exe", "kill", nullptr), 128 + 9) << "ended by SIGKILL";
}

TEST(Spawn, ExeNameMeansTheProgramWithoutExtension)
{
    // The child exists on disk without an extension, so a trailing ".exe" in either letter case
    // must be dropped to find it.
    EXPECT_EQ(_spawnl(_P_WAIT, (kChild + ".exe").c_str(), "x.exe", "exit", "7", nullptr), 7);
    EXPECT_EQ(_spawnl(_P_WAIT, (kChild + ".EXE").c_str(), "x.exe", "exit", "8", nullptr), 8);
}

TEST(Spawn, MissingProgramOrBadModeFails)
{
    TestDir dir;
    EXPECT_EQ(_spawnl(_P_WAIT, (dir / "nothing.exe").c_str(), "nothing.exe", nullptr), -1);
    EXPECT_EQ(_spawnl(_P_WAIT, dir.path().c_str(), "folder", nullptr), -1) << "a folder is no program";
    // 7 is no spawn mode, so the call fails with -1 like a missing program.
    EXPECT_EQ(_spawnl(7, kChild.c_str(), "x", "exit", "0", nullptr), -1);
}

// Ends every line with a newline, matching the child's output of one argument per line.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

TEST(Spawn, ArgumentsArrivePlainWithoutWindowsQuotes)
{
    TestDir dir;
    const std::string out = dir / "args.txt";
    // Quotes that wrap a whole argument are removed and "\"\"" becomes an empty argument, while a
    // quote inside a word or standing alone arrives as written.
    ASSERT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "qlwin_child.exe", "args", out.c_str(), "-i", "\"/tmp/a b.raw\"", "\"\"",
                      "x\"y", "\"", nullptr),
              0);
    EXPECT_EQ(dir.read("args.txt"), Lines({"-i", "/tmp/a b.raw", "", "x\"y", "\""}));
}

TEST(Spawn, NoWaitReturnsAtOnceAndTheChildRuns)
{
    TestDir dir;
    const std::string out = dir / "done.txt";
    // In _P_NOWAIT mode the return is the child's process id, so it must be positive; the child
    // may still be running, hence the wait for its file.
    const std::intptr_t pid = _spawnl(_P_NOWAIT, kChild.c_str(), "qlwin_child.exe", "args", out.c_str(), "ok", nullptr);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(dir.read("done.txt"), "ok\n");
}

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(CommandLine, SplitsAsTheWindowsRuntimeDoes)
{
    // Blanks and tabs separate words, and a quote toggles quoting without ending the word ("a\"b
    // c\"d" gives "ab cd"). Two backslashes before a quote give one backslash, and the quote still
    // toggles; one backslash before a quote gives a literal quote. Other backslashes stay, and an
    // unclosed quote runs to the end.
    const SplitCase cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\b", {"a\\b"}},
        {"\"open", {"open"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(qlwin::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLine, QuotedArgumentSplitsBackWhole)
{
    // Each argument is quoted and split back into exactly one word; the set holds empty text,
    // blanks, a trailing backslash, backslashes before quotes, a tab and non-ASCII bytes.
    for (const std::string arg : {"", "a b", "/p/a b \"dq\"/it's \"x\" 2.jpg", "\"", "a\\", "a\\\"b\\\\", "%20 \t\xc3\xa9"}) {
        const std::vector<std::string> words = qlwin::SplitCommandLine(qlwin::QuoteArgument(arg));
        EXPECT_EQ(words, std::vector<std::string>{arg}) << qlwin::QuoteArgument(arg);
    }
}

// A folder with a blank in its name holding a link to the child program.
struct BlankFolder {
    TestDir dir;
    std::string program;
    BlankFolder()
    {
        std::filesystem::create_directory(dir.path() / "my tools");
        program = dir / "my tools/child";
        // The link has no ".exe", so the WinExec tests also rely on that extension being dropped.
        std::filesystem::create_symlink(kChild, program);
    }
};

TEST(WinExec, FindsAProgramWhosePathHasBlanks)
{
    BlankFolder f;
    const std::string out = f.dir / "winexec.txt";
    // A WinExec result above 31 means success; the command is unquoted, so the blank in "my tools"
    // must not end the program path.
    EXPECT_GT(WinExec((f.program + ".exe args " + out + " \"one two\" three").c_str(), 0), 31u);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(f.dir.read("winexec.txt"), Lines({"one two", "three"}));

    EXPECT_EQ(WinExec((f.dir / "my tools/none.exe").c_str(), 0), ERROR_FILE_NOT_FOUND);
    // Both a missing program and an empty command give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(WinExec("", 0), ERROR_FILE_NOT_FOUND);
}

TEST(WinExec, QuotedProgram)
{
    BlankFolder f;
    const std::string out = f.dir / "quoted.txt";
    // Here the program path is quoted, so the first word ends at the closing quote.
    EXPECT_GT(WinExec(("\"" + f.program + "\" args " + out + " z").c_str(), 0), 31u);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(f.dir.read("quoted.txt"), "z\n");
}

// xdg-open replaced by a script that records what it was asked to open.
struct FakeOpener {
    TestDir dir;
    std::string record = dir / "opened.txt";
    std::unique_ptr<EnvScope> path;
    FakeOpener()
    {
        std::filesystem::create_directory(dir.path() / "bin");
        const std::string script = dir / "bin/xdg-open";
        // The script writes its arguments to a ".part" file and then renames it, so the record
        // file appears only when complete and is never read half written.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part'\nmv '" << record
                              << ".part' '" << record << "'\n";
        ::chmod(script.c_str(), 0755);
        const char* old = std::getenv("PATH");
        // The fake bin folder comes first in PATH so it is found before any other xdg-open; an
        // unset PATH is replaced by a fixed default.
        path = std::make_unique<EnvScope>("PATH", (dir / "bin") + ":" + (old ? old : "/usr/bin:/bin"));
    }
};

// ShellExecute returns an HINSTANCE; this turns it into an integer for comparison with the success
// threshold of 32 and with error codes.
auto Code(HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h); }

TEST(ShellExecute, UrlsAndDocumentsGoToXdgOpen)
{
    {
        FakeOpener opener;
        EXPECT_GT(Code(ShellExecute(nullptr, "open", "https://example.org/qlnew.aspx?Ver=1&Lang=0", nullptr, nullptr, 5)),
                  32u);
        ASSERT_TRUE(WaitForFile(opener.record));
        EXPECT_EQ(opener.dir.read("opened.txt"), "https://example.org/qlnew.aspx?Ver=1&Lang=0\n");
    }
    {
        FakeOpener opener;
        opener.dir.write("help file.chm", "x");
        EXPECT_GT(Code(ShellExecute(nullptr, nullptr, (opener.dir / "help file.chm").c_str(), nullptr, nullptr, 5)),
                  32u);
        ASSERT_TRUE(WaitForFile(opener.record));
        EXPECT_EQ(opener.dir.read("opened.txt"), (opener.dir / "help file.chm") + "\n");
    }
}

TEST(ShellExecute, ProgramsStartDirectlyWithTheirParameters)
{
    FakeOpener opener;
    const std::string out = opener.dir / "started.txt";
    // The verb is given in capitals and the file is a program, so the child starts directly with
    // the parameters split as a command line, and xdg-open is not run.
    EXPECT_GT(Code(ShellExecute(nullptr, "OPEN", (kChild + ".exe").c_str(),
                                ("args " + out + " \"/photos/a b.jpg\"").c_str(), nullptr, 5)),
              32u);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(opener.dir.read("started.txt"), "/photos/a b.jpg\n");
    EXPECT_FALSE(std::filesystem::exists(opener.record)) << "not handed to xdg-open";
}

TEST(ShellExecute, UnknownVerbsAndMissingFilesFail)
{
    FakeOpener opener;
    opener.dir.write("SlideSaver.scr", "x");
    // An unknown verb gives SE_ERR_NOASSOC even for an existing file, while a known verb on a
    // missing file gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Code(ShellExecute(nullptr, "install", (opener.dir / "SlideSaver.scr").c_str(), nullptr, nullptr, 5)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", (opener.dir / "none.chm").c_str(), nullptr, nullptr, 5)),
              ERROR_FILE_NOT_FOUND);
}

// ---- named mutexes across processes ----

TEST(NamedMutex, SecondMakerLearnsItExistsInThisAndOtherProcesses)
{
    TestDir dir;
    // Points the runtime folder at the test folder, so any files the named mutex makes land there
    // and not in a shared place.
    EnvScope runtime("XDG_RUNTIME_DIR", dir.path().string());
    const char* name = "QuilloViewer";
    // The child's "mutex" mode exits 0 when the name is free and 3 when it is already taken, as
    // the expectations below show.
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "c", "mutex", name, nullptr), 0) << "nobody holds it yet";

    HANDLE first = CreateMutex(nullptr, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A second creation of the same name in this process still returns a handle, but sets
    // ERROR_ALREADY_EXISTS.
    HANDLE again = CreateMutex(nullptr, FALSE, name);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "c", "mutex", name, nullptr), 3);
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "c", "mutex", "OtherName", nullptr), 0);

    // The name stays taken until the last of the two handles is closed.
    CloseHandle(again);
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "c", "mutex", name, nullptr), 3) << "one handle still open";
    CloseHandle(first);
    EXPECT_EQ(_spawnl(_P_WAIT, kChild.c_str(), "c", "mutex", name, nullptr), 0) << "gone with the last handle";
}

TEST(NamedMutex, UnnamedMutexesStayPrivate)
{
    TestDir dir;
    EnvScope runtime("XDG_RUNTIME_DIR", dir.path().string());
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // An unnamed mutex leaves nothing in the runtime folder.
    EXPECT_EQ(dir.count(), 0u) << "no lock file";
    ReleaseMutex(m);
    CloseHandle(m);
}

} // namespace
