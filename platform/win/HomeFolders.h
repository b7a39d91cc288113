// The user's home and the base folders under it where the programs keep
// settings and data. One answer for every program: without HOME (and
// without the XDG variable) there is no such folder, never a shared one
// such as /tmp.
#pragma once

#include <string>

namespace qlwin {

// Each without a trailing '/', "" when there is none; a variable counts only
// when it holds an absolute path.
// $HOME.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else HomeFolder() + "/.config".
std::string ConfigHome();
// $XDG_DATA_HOME, else HomeFolder() + "/.local/share".
std::string DataHome();

} // namespace qlwin
