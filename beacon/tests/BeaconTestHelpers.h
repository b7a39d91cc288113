// Small helpers the notifier's tests share: a time from its UTC fields, a
// file's whole content and a frame template's.
#pragma once

#include "editor/retouch/FrameTemplate.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace beacontest {

inline std::time_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

// Empty when the file cannot be read.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a frame template named name, as the editor writes it: made
// at path, which is removed again. Empty when it can not be written.
inline std::string FrameFile(const std::string& path, const char* name)
{
    FrameTemplate frame;
    std::snprintf(frame.m_info.name, sizeof frame.m_info.name, "%s", name);
    const std::string bytes = frame.Write(path.c_str()) ? ReadAll(path) : std::string();
    std::remove(path.c_str());
    return bytes;
}

} // namespace beacontest
