// Why a file could not be read or written, in the system's words, for the
// tools' failure reports.
#pragma once

#include "album/shell/FileFailure.h"
#include "platform/codec/QLImageCodec.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shelf {

// Why a photo the codec refused could not be read: the file's own error
// when it cannot even be opened, else its content.
inline std::string ReadFailureText(const std::string& path)
{
    if (::access(path.c_str(), R_OK) != 0)
        return SystemErrorText(errno);
    return "not a photo this program can read, or damaged";
}

// Why the photo at path will not load, found from its head without decoding
// it (a FIFO or a device is never opened); empty when it looks readable.
inline std::string PhotoProbeFailure(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return SystemErrorText(errno);
    if (S_ISDIR(info.st_mode))
        return SystemErrorText(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return SystemErrorText(errno);
    if (info.st_size == 0)
        return "the file is empty";
    int width = 0, height = 0;
    if (!CQLImageCodec::GetFileShape(path.c_str(), &width, &height))
        return "not a photo this program can read, or damaged";
    if (!CQLImageCodec::LoadSizeAllowed(width, height))
        return "the photo is too big to load";
    return {};
}

// Why a write failed: errno when the system gave one (clear it first).
inline std::string WriteFailureText(int error, const char* otherwise)
{
    return error ? SystemErrorText(error) : otherwise;
}

// A heading and its lines under it, indented, at most 20 of them and then
// how many more; "" for no lines.
inline std::string NamedList(const std::string& heading, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {};
    constexpr std::size_t kShown = 20;
    std::string text = heading + "\n";
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
        text += "  " + lines[i] + "\n";
    if (lines.size() > kShown)
        text += "  ... and " + std::to_string(lines.size() - kShown) + " more\n";
    return text;
}

} // namespace shelf
