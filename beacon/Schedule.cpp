/*
 * Keeps the checker's schedule in the profile's section and decides whether a start goes on.
 * Integers go through the private-profile calls, and each time is stored as six separate keys in
 * local time. EvaluateSchedule reads RunMode, FirstWeek and the LastRun and SucRun times. It
 * writes first-run defaults when RunMode is absent, ends automatic starts that come too early, and
 * sends a first non-ended run to the introduction.
 */
#include "beacon/Schedule.h"

#include "platform/win/Profile.h"

#include <string>

namespace beacon {

int ReadProfileInt(const std::string& profile, const char* key, int def)
{
    return static_cast<int>(GetPrivateProfileInt(kSection, key, def, profile.c_str()));
}

void WriteProfileInt(const std::string& profile, const char* key, int value)
{
    WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), profile.c_str());
}

// Missing keys give 1 January 2005, 00:00:00; tm_isdst -1 lets mktime decide whether daylight time
// applies.
std::time_t ReadProfileTime(const std::string& profile, const char* prefix)
{
    const std::string p = prefix;
    std::tm tm{};
    tm.tm_year = ReadProfileInt(profile, (p + "Year").c_str(), 2005) - 1900;
    tm.tm_mon = ReadProfileInt(profile, (p + "Month").c_str(), 1) - 1;
    tm.tm_mday = ReadProfileInt(profile, (p + "Day").c_str(), 1);
    tm.tm_hour = ReadProfileInt(profile, (p + "Hour").c_str(), 0);
    tm.tm_min = ReadProfileInt(profile, (p + "Minute").c_str(), 0);
    tm.tm_sec = ReadProfileInt(profile, (p + "Second").c_str(), 0);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void WriteProfileTime(const std::string& profile, const char* prefix, std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::string p = prefix;
    WriteProfileInt(profile, (p + "Year").c_str(), tm.tm_year + 1900);
    WriteProfileInt(profile, (p + "Month").c_str(), tm.tm_mon + 1);
    WriteProfileInt(profile, (p + "Day").c_str(), tm.tm_mday);
    WriteProfileInt(profile, (p + "Hour").c_str(), tm.tm_hour);
    WriteProfileInt(profile, (p + "Minute").c_str(), tm.tm_min);
    WriteProfileInt(profile, (p + "Second").c_str(), tm.tm_sec);
}

ScheduleStep EvaluateSchedule(const std::string& profile, std::time_t now, bool automatic, ScheduleTimes* times)
{
    const int runMode = ReadProfileInt(profile, "RunMode", -1);
    const int firstWeek = ReadProfileInt(profile, "FirstWeek", 1);
    times->lastRun = ReadProfileTime(profile, "LastRun");
    times->sinceTime = ReadProfileTime(profile, "SucRun");
    // -1 only comes back when the RunMode key is absent, so this branch runs once per profile; it
    // makes lastRun now, so days below is 0.
    if (runMode == -1) {
        times->lastRun = now;
        WriteProfileInt(profile, "RunMode", 0);
        WriteLastRun(profile, now);
        // There is no installer to make this first run: a user who asked for
        // a check goes on to the introduction and the window.
        if (automatic)
            return ScheduleStep::kEnd;
    }
    // Whole days, rounded down: a last run 6 days 23 hours ago gives 6, so mode 0 still ends an
    // automatic start.
    const long long days = (static_cast<long long>(now) - static_cast<long long>(times->lastRun)) / 86400;
    if (automatic) {
        // Mode 2 ends every automatic start, whatever the gap; a start the user asked for is never
        // ended here.
        if ((runMode == 0 && days < 7) || (runMode == 1 && days < 30) || runMode == 2)
            return ScheduleStep::kEnd;
    }
    // FirstWeek defaults to 1 and is cleared on its first use, so the introduction is shown on one
    // start only.
    if (firstWeek) {
        WriteProfileInt(profile, "FirstWeek", 0);
        return ScheduleStep::kIntroduce;
    }
    return ScheduleStep::kOpen;
}

bool IsAutomaticStart(int argc, const char* const* argv)
{
    // Any argument not starting with '/' or '-' makes the start automatic; null entries are
    // skipped.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a && a[0] != '/' && a[0] != '-')
            return true;
    }
    return false;
}

} // namespace beacon
