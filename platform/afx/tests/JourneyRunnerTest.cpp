// The journey runner's word on a case's process that ends without a word of
// its own: killed by a signal, or ended by a helper's _exit.
#include "platform/afx/tests/Journey.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The journey main, as every journey program has it, runs these cases too.
extern const char* const QuilloJourneyProgram = "QuilloGlance";

namespace {

namespace fs = std::filesystem;

constexpr const char* kRunBelow = "QUILLO_JOURNEY_RUNNER_CASE";

// The cases the runner runs below; skipped when the tests run them directly.
bool RunByTheRunner() { return std::getenv(kRunBelow) != nullptr; }

TEST(JourneyRunnerChild, EndsBySignal)
{
    if (!RunByTheRunner())
        GTEST_SKIP() << "run by the runner's own test";
    journey::Step("the photo is about to be opened");
    std::raise(SIGKILL);
}

TEST(JourneyRunnerChild, EndsByExit)
{
    if (!RunByTheRunner())
        GTEST_SKIP() << "run by the runner's own test";
    journey::Step("the batch is about to start");
    journey::ExitChild(3, "the batch never reached its photo");
}

// What the runner writes to its error output when it runs the named case.
std::string RunnerSays(const std::string& filter)
{
    const fs::path folder = fs::temp_directory_path() / ("journey-runner-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string said = (folder / "said").string();
    const pid_t runner = ::fork();
    if (runner == 0) {
        const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDERR_FILENO);
        ::dup2(out, STDOUT_FILENO);
        // The case alone, whatever shard this process is; its tree under our folder.
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::setenv(kRunBelow, "1", 1);
        ::unsetenv("QUILLO_JOURNEY_ROOT");
        std::string filterArg = "--gtest_filter=" + filter;
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filterArg.data(), nullptr};
        ::_exit(journey::RunInPrivateTree(QuilloJourneyProgram, 2, argv));
    }
    int status = 0;
    ::waitpid(runner, &status, 0);
    std::ifstream in(said);
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return text.str();
}

TEST(JourneyRunner, SaysHowTheCasesEndedAndTheLastStepTheyReached)
{
    const struct {
        const char* filter;
        const char* ended;
        const char* step;
    } cases[] = {
        {"JourneyRunnerChild.EndsBySignal", "was ended by signal SIGKILL (Killed)", "the photo is about to be opened"},
        {"JourneyRunnerChild.EndsByExit", "ended with exit code 3", "exit 3: the batch never reached its photo"},
    };
    for (const auto& c : cases) {
        const std::string said = RunnerSays(c.filter);
        EXPECT_NE(said.find(c.ended), std::string::npos) << c.filter << " said:\n" << said;
        EXPECT_NE(said.find(std::string("the last step it reached: [")), std::string::npos) << said;
        EXPECT_NE(said.find(std::string("] ") + c.step + "\n"), std::string::npos) << c.filter << " said:\n" << said;
        EXPECT_NE(said.find(std::string("[ RUN      ] ") + c.filter), std::string::npos)
            << "the case's own lines are not lost:\n" << said;
    }
}

}  // namespace
