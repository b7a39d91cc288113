// QuilloDevelop as its callers and a person meet it when something goes
// wrong: the exit code, what it says on standard error, the boxes it shows
// and the files it leaves.
#include "DevelopProcessFixture.h"
#include "RawTestFiles.h"

namespace {

using DevelopFailureJourney = DevelopProcessTest;

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// -f: files that fail keep the batch page open with their reasons; the
// program says which and why on standard error, and Cancel ends it with a
// failure status. What did convert is there, the inputs are untouched.
TEST_F(DevelopFailureJourney, FolderBatchWithFailuresSaysWhichAndWhy)
{
    struct Case {
        const char* name;
        std::vector<const char*> inputs; // "gone" ones are not written
        bool folderIsAFile;
        std::vector<std::string> said;   // "<input>: <reason>", the input's path below dir
        std::vector<const char*> outputs;
    };
    const Case cases[] = {
        {"unwritable", {"a.dng"}, true, {"in/a.dng: Can not Save: "}, {}},
        {"missing", {"gone.dng", "b.dng"}, false, {"in/gone.dng: The file does not exist"}, {"b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir_ / c.name / "in";
        const fs::path out = dir_ / c.name / "out";
        fs::create_directories(in);
        std::string answers;
        std::vector<std::string> before;
        for (const char* name : c.inputs) {
            if (std::string(name) != "gone.dng") {
                ASSERT_TRUE(WriteRawTestDng((in / name).string(), RawTestDng{}));
            }
            before.push_back(Content(in / name));
            answers += (in / name).string() + "\n";
        }
        if (c.folderIsAFile)
            std::ofstream(out) << "mine";
        else
            fs::create_directories(out);
        const fs::path answerFile = dir_ / c.name / "answers.txt";
        std::ofstream(answerFile) << answers;
        setenv("QUILLO_TEST_FILE_DIALOG", answerFile.c_str(), 1);
        const pid_t pid = Start(kProgram, "-f", out.c_str());
        unsetenv("QUILLO_TEST_FILE_DIALOG");
        ASSERT_GT(pid, 0);
        const std::string first = (dir_ / c.name).string() + "/" + c.said.front();
        EXPECT_EQ(RunUntilSaid(pid, true, first, 8198), 1) << Said();
        const std::string said = Said();
        for (const std::string& s : c.said)
            EXPECT_NE(said.find("QuilloDevelop: " + (dir_ / c.name).string() + "/" + s), std::string::npos) << said;
        if (c.folderIsAFile) {
            EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;
            EXPECT_EQ(Content(out), "mine");
        } else {
            std::vector<std::string> written;
            for (const auto& e : fs::directory_iterator(out))
                written.push_back(e.path().filename().string());
            EXPECT_EQ(written, std::vector<std::string>(c.outputs.begin(), c.outputs.end()));
        }
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ(Content(in / c.inputs[i]), before[i]) << c.inputs[i];
    }
}

// -i and -o as the editor starts it: a missing input is said to be missing
// (not "Not a supported RAW format"); an output that cannot be written says
// why. Either way the program ends with a failure status and no output.
TEST_F(DevelopFailureJourney, CommandLineOutputFailuresSayWhatAndExitNonZero)
{
    RawTestDng dng;
    dng.previewWidth = 32;
    const std::string raw = (dir_ / "shot.dng").string();
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    std::ofstream(dir_ / "plain") << "mine";
    struct Case {
        std::string input, output, said;
        bool drive;
    };
    const Case cases[] = {
        {(dir_ / "missing.dng").string(), (dir_ / "a.jpg").string(),
         (dir_ / "missing.dng").string() + ": The file does not exist", false},
        {raw, (dir_ / "plain/b.jpg").string(), (dir_ / "plain/b.jpg").string() + " was not written: Not a directory",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const pid_t pid = Start(kProgram, "-i", c.input.c_str(), "-o", c.output.c_str());
        ASSERT_GT(pid, 0);
        // The close box once it has said so, as a person would.
        EXPECT_EQ(RunUntilSaid(pid, c.drive, c.said, 8197), 1) << Said();
        EXPECT_EQ(Said().find("Not a supported RAW format"), std::string::npos) << Said();
        EXPECT_FALSE(fs::exists(c.output));
    }
    EXPECT_EQ(Content(dir_ / "plain"), "mine");
}

} // namespace
