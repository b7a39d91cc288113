/*
 * Checks the two command-line readers. ParseCommandLine splits one string into the values of -i,
 * -o, -b and -f, and ParseArguments takes an argv array. Both give a CommandLineValues struct
 * whose fields are compared one by one.
 */
#include "develop/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* name;
    std::string line;
    // Field order is input, output, batch, folder: -i fills the first, -o the second, -b the third
    // and -f the fourth.
    develop::CommandLineValues expected;
};

// Eight characters of prefix plus 592 make a 600-character path; the case checks that it comes
// back uncut.
const std::string kLongPath = "/photos/" + std::string(592, 'a');

// Rules these cases fix: an unclosed quote drops the values after it but keeps those before; an
// uppercase option is skipped along with its value; an option takes the next token even when it
// starts with '-'; and a tab does not separate tokens.
const LineCase kLineCases[] = {
    {"QuotedPathsWithBlanks", R"(-i "/my photos/IMG 1.CR2" -o "/tmp/out put.jpg")",
     {"/my photos/IMG 1.CR2", "/tmp/out put.jpg", "", ""}},
    {"LeadingAndRepeatedBlanks", "   -f    /albums/raw   ", {"", "", "", "/albums/raw"}},
    {"UpperCaseOptionIgnoredWithItsValue", "-I a.nef -o b.jpg", {"", "b.jpg", "", ""}},
    {"ValueBeforeAnyOptionIgnored", "stray -b 7", {"", "", "7", ""}},
    {"UnclosedQuoteStoresNothing", R"(-o out.jpg -i "/no/close)", {"", "out.jpg", "", ""}},
    {"UnclosedQuoteEndsParsing", R"(-i "open -o x.jpg)", {}},
    {"OptionTakesAnOptionAsItsValue", "-o -i in.cr2", {"", "-i", "", ""}},
    {"OptionAtTheEndStoresNothing", "-i a.cr2 -o", {"a.cr2", "", "", ""}},
    {"LastValueWins", "-i first.cr2 -i second.cr2", {"second.cr2", "", "", ""}},
    {"QuotedTokenNeedsNoBlankAfterIt", R"(-i "a b"-o c.jpg)", {"a b", "c.jpg", "", ""}},
    {"EmptyQuotedValue", R"(-o "" -i x.cr2)", {"x.cr2", "", "", ""}},
    {"TabIsNoBlank", "-i\ta.cr2", {}},
    {"LongPathKeptWhole", "-i \"" + kLongPath + "\"", {kLongPath, "", "", ""}},
    {"Empty", "", {}},
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const LineCase& c = GetParam();
    const develop::CommandLineValues v = develop::ParseCommandLine(c.line.c_str());
    EXPECT_EQ(v.input, c.expected.input);
    EXPECT_EQ(v.output, c.expected.output);
    EXPECT_EQ(v.batch, c.expected.batch);
    EXPECT_EQ(v.folder, c.expected.folder);
}

// Each instance is named after its case, so a failure names the line that broke.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Arguments as a starter passes them: a path with blanks is one argument.
TEST(CommandLine, ArgumentsKeepBlanksInsideValues)
{
    const struct {
        std::vector<const char*> argv;
        develop::CommandLineValues expected;
    } cases[] = {
        {{"QuilloDevelop", "-i", "/home/a/My Photos/raw 1.dng", "-o", "/tmp/q/raw 1.jpg"},
         {"/home/a/My Photos/raw 1.dng", "/tmp/q/raw 1.jpg", "", ""}},
        {{"QuilloDevelop", "-f", " lead and trail "}, {"", "", "", " lead and trail "}},
        {{"QuilloDevelop", "\"-i\"", "x.cr2", "-o"}, {}},
        {{"QuilloDevelop"}, {}},
    };
    for (const auto& c : cases) {
        const develop::CommandLineValues v = develop::ParseArguments(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(v.input, c.expected.input);
        EXPECT_EQ(v.output, c.expected.output);
        EXPECT_EQ(v.folder, c.expected.folder);
    }
}

// A null pointer is accepted and gives four empty values, not a crash.
TEST(CommandLine, NullLineGivesNoValues)
{
    const develop::CommandLineValues v = develop::ParseCommandLine(nullptr);
    EXPECT_TRUE(v.input.empty() && v.output.empty() && v.batch.empty() && v.folder.empty());
}

} // namespace
