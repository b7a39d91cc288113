// Why a picture file could not be opened, in the words Open uses: every
// place that reads a user's picture tells the same.
#pragma once

#include <string>

// "Can not open file "<path>":" and the reason the file system or the
// file's headers give.
std::string OpenFailureText(const char* path);
// The same, for a file whose reason the caller knows:
// Can not open file "<path>":\n<reason>
std::string OpenFailureText(const std::string& path, const std::string& reason);
