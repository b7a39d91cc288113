// Why a file could not be changed, in the system's own words, for the
// album's failure reports.
#pragma once

#include <cstring>
#include <string>

namespace shelf {

// The system's text for an errno value.
inline std::string SystemErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// Why the file at path cannot be rewritten in place: the file and its folder
// are asked again, so that a read-only file system says so; when both may
// be written, the write's own error (errno) when there was one.
std::string UnwritableReason(const std::string& path, int error = 0);

} // namespace shelf
