// The program itself: driven through its steps from outside, as the editor
// leaves it to the person.
#include "DevelopProcessFixture.h"
#include "RawTestFiles.h"
#include "editor/shell/ExifInfo.h"

namespace {

TEST_F(DevelopProcessTest, InputToOutputThroughThreeNexts)
{
    RawTestDng dng;
    dng.previewWidth = 32;
    fs::create_directories(dir_ / "My Photos");
    struct Case {
        const char* raw;
        const char* out;
        bool written;
    };
    // A path with blanks is one argument all the way through.
    for (const Case& c : {Case{"shot.dng", "out.jpg", true}, Case{"shot.dng", "out.tif", false},
                          Case{"My Photos/raw 1.dng", "My Photos/raw 1.jpg", true}}) {
        SCOPED_TRACE(c.out);
        const std::string raw = (dir_ / c.raw).string();
        ASSERT_TRUE(fs::exists(raw) || WriteRawTestDng(raw, dng));
        const std::string out = (dir_ / c.out).string();
        const pid_t pid = Start(kProgram, "-i", raw.c_str(), "-o", out.c_str());
        ASSERT_GT(pid, 0);
        const int status = Wait(pid, true);
        ASSERT_NE(status, -1);
        EXPECT_EQ(status == 0, c.written);
        EXPECT_EQ(fs::exists(out), c.written);
        if (c.written) {
            ExifInfo exif;
            ASSERT_EQ(exif.ReadFromFile(out.c_str()), 1);
            EXPECT_STREQ(exif.GetFields().make, "Quillotest");
            EXPECT_STREQ(exif.GetFields().model, "Sensor One");
        }
    }
}

TEST_F(DevelopProcessTest, WithoutItsSkinTheProgramEndsWithAnError)
{
    const std::string copy = (dir_ / "QuilloDevelop").string();
    fs::copy_file(kProgram, copy);
    fs::permissions(copy, fs::perms::owner_all);
    const pid_t pid = Start(copy);
    ASSERT_GT(pid, 0);
    const int status = Wait(pid, false, 30000);
    EXPECT_NE(status, -1);
    EXPECT_NE(status, 0);
}

TEST_F(DevelopProcessTest, ASecondPlainStartEndsAtOnce)
{
    const pid_t first = Start(kProgram);
    ASSERT_GT(first, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    HWND wnd = nullptr;
    while (!(wnd = qlafx::FindWindowOfOtherProcess(nullptr, kTitle)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(wnd);
    const pid_t second = Start(kProgram);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Wait(second, false, 30000), 0);
    // The first is still there; its close button ends it.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
    qlafx::PostToOtherProcess(wnd, kNotify, (1u << 16) + 8197, 0);
    EXPECT_EQ(Wait(first, false, 30000), 0);
}

// -f: the add-files dialog comes at once; left without files, Cancel on the
// batch page ends the program and nothing is written.
TEST_F(DevelopProcessTest, FolderStartAsksForFilesAndCancelEnds)
{
    fs::create_directories(dir_ / "out");
    const pid_t pid = Start(kProgram, "-f", (dir_ / "out").c_str());
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    HWND files = nullptr;
    while (!(files = qlafx::FindWindowOfOtherProcess(nullptr, "Open")) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(files) << "the add-files dialog";
    qlafx::PostToOtherProcess(files, WM_CLOSE, 0, 0);
    HWND wnd = nullptr;
    while (!(wnd = qlafx::FindWindowOfOtherProcess(nullptr, kTitle)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(wnd);
    qlafx::PostToOtherProcess(wnd, kNotify, (1u << 16) + 8198, 0);
    EXPECT_EQ(Wait(pid, false, 30000), 0);
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// -f with the add-files dialog answered by two DNGs: both are converted into
// the folder and the program ends by itself.
TEST_F(DevelopProcessTest, FolderStartConvertsTheChosenFilesAndEnds)
{
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    std::string answers;
    for (const char* name : {"a.dng", "b.dng"}) {
        const std::string path = (dir_ / "in" / name).string();
        ASSERT_TRUE(WriteRawTestDng(path, RawTestDng{}));
        answers += path + "\n";
    }
    const fs::path answerFile = dir_ / "answers.txt";
    std::ofstream(answerFile) << answers;
    setenv("QUILLO_TEST_FILE_DIALOG", answerFile.c_str(), 1);
    const pid_t pid = Start(kProgram, "-f", (dir_ / "out").c_str());
    unsetenv("QUILLO_TEST_FILE_DIALOG");
    ASSERT_GT(pid, 0);
    // Go! is the page's Next.
    EXPECT_EQ(Wait(pid, true, 120000), 0);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const std::string out = (dir_ / "out" / name).string();
        ExifInfo exif;
        ASSERT_EQ(exif.ReadFromFile(out.c_str()), 1) << name;
        EXPECT_STREQ(exif.GetFields().model, "Sensor One");
    }
}

} // namespace
