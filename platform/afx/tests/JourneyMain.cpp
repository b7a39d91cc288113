// GoogleTest main of the journeys, compiled once for all journey programs;
// each names the program it drives in QuilloJourneyProgram (a line that
// cmake/Quillo.cmake writes for it). The cases run in a child inside a
// private tree (see Journey.h); the program under test makes its own
// QApplication when a case starts it.
#include "platform/afx/tests/Journey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

extern const char* const QuilloJourneyProgram;

// The program's executable as the window layer reports it, asked before main
// too (static objects ask for the program folder).
extern "C" const char* QuilloTestExecutablePath()
{
    return std::getenv("QUILLO_JOURNEY_EXE");
}

#if defined(__SANITIZE_ADDRESS__)
// As for the window tests: Qt's print plug-in pulls in and drops libraries
// with dynamic TLS, whose stale entries crash LeakSanitizer's thread scan.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

// Each case's start and failures go to the steps at once: a process that a
// signal ends loses what GoogleTest had not yet written out.
class StepListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override
    {
        journey::Step(std::string("case ") + info.test_suite_name() + "." + info.name());
    }
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        // Its first line says enough to find it; the log has the rest.
        const std::string summary = result.summary();
        journey::Step(std::string("failure at ") + (result.file_name() ? result.file_name() : "?") + ":" +
                      std::to_string(result.line_number()) + ": " + summary.substr(0, summary.find('\n')));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QUILLO_JOURNEY_ROOT"))
        if (const int code = journey::RunInPrivateTree(QuilloJourneyProgram, argc, argv); code >= 0)
            return code;
    // Offscreen unless the case runs under X (cmake/run-x11-test.sh).
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Lines reach the log as they are written, also when a signal ends us.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new StepListener);
    return RUN_ALL_TESTS();
}
