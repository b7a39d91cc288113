/*
 * Turns either a joined argument line or an argument vector into the four option values. Both
 * paths build one list of tokens and hand it to TakeOptions: ParseCommandLine splits the line with
 * NextToken, while ParseArguments takes each argv entry after the program name as one token.
 */
#include "develop/CommandLine.h"

#include <cstring>
#include <vector>

namespace develop {

namespace {

// The next token from p; false at the end or at a quote that is never closed.
bool NextToken(const char*& p, std::string& token)
{
    while (*p == ' ')
        ++p;
    if (!*p)
        return false;
    if (*p == '"') {
        // The search starts after the opening quote, so an empty pair "" gives an empty token.
        const char* close = std::strchr(p + 1, '"');
        if (!close)
            return false;
        token.assign(p + 1, close);
        // No blank is needed after the closing quote: for "a"b the next call starts at b and
        // returns it as its own token.
        p = close + 1;
        return true;
    }
    const char* end = p;
    while (*end && *end != ' ')
        ++end;
    token.assign(p, end);
    p = end;
    return true;
}

std::string* OptionSlot(CommandLineValues& values, const std::string& token)
{
    if (token == "-i")
        return &values.input;
    if (token == "-o")
        return &values.output;
    if (token == "-b")
        return &values.batch;
    if (token == "-f")
        return &values.folder;
    return nullptr;
}

CommandLineValues TakeOptions(const std::vector<std::string>& tokens)
{
    CommandLineValues values;
    // pending is the field of the option just read. Tokens that are neither options nor values are
    // skipped, and an option at the very end leaves its field unchanged. For "-i a -i b", input
    // ends as "b".
    std::string* pending = nullptr;
    for (const std::string& token : tokens) {
        if (pending) {
            *pending = token;
            pending = nullptr;
        } else {
            pending = OptionSlot(values, token);
        }
    }
    return values;
}

} // namespace

CommandLineValues ParseCommandLine(const char* line)
{
    std::vector<std::string> tokens;
    const char* p = line ? line : "";
    std::string token;
    while (NextToken(p, token))
        tokens.push_back(token);
    return TakeOptions(tokens);
}

CommandLineValues ParseArguments(int argc, const char* const* argv)
{
    std::vector<std::string> tokens;
    // The loop starts at 1 to skip the program name; a null argv ends it, and null entries are
    // skipped.
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i])
            tokens.emplace_back(argv[i]);
    return TakeOptions(tokens);
}

} // namespace develop
