#include "platform/win/HomeFolders.h"

#include <cstdlib>

namespace qlwin {

namespace {

// A relative value names no folder: it would depend on where a program runs.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string UnderHome(const char* xdgName, const char* fallback)
{
    if (std::string xdg = AbsoluteEnv(xdgName); !xdg.empty())
        return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + fallback;
}

} // namespace

std::string HomeFolder() { return AbsoluteEnv("HOME"); }

std::string ConfigHome() { return UnderHome("XDG_CONFIG_HOME", "/.config"); }

std::string DataHome() { return UnderHome("XDG_DATA_HOME", "/.local/share"); }

} // namespace qlwin
