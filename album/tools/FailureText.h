// Why a file could not be read or written, in the system's words, for the
// tools' failure reports.
#pragma once

#include "album/shell/FileFailure.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace shelf {

// Why a photo the codec refused could not be read: the file's own error
// when it cannot even be opened, else its content.
inline std::string ReadFailureText(const std::string& path)
{
    if (::access(path.c_str(), R_OK) != 0)
        return SystemErrorText(errno);
    return "not a photo this program can read, or damaged";
}

// Why a write failed: errno when the system gave one (clear it first).
inline std::string WriteFailureText(int error, const char* otherwise)
{
    return error ? SystemErrorText(error) : otherwise;
}

} // namespace shelf
