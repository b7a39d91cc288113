// The small programs' folder: where the running executable lies, ending in
// '/'; tests point it elsewhere.
#pragma once

#include <string>

namespace qlwin {

const std::string& ProgramFolder();
// A folder without a trailing '/' gets one.
void SetProgramFolder(const std::string& folder);

// The file cmake --install lays out in the program folder it makes.
inline constexpr char kInstalledMark[] = "installed";

// Where the programs keep what they write for the user (the profiles and the
// files beside them), ending in '/': the program folder of a build tree when
// it is writable (and its mode grants writing, so that root too leaves a
// read-only folder alone); for an installed suite, whoever owns its folder,
// and for a read-only one, $XDG_CONFIG_HOME/quillo/ (~/.config/quillo/),
// made when missing; the program folder when the user has no config folder.
std::string SettingsFolder(const std::string& programFolder);
// Why SettingsFolder could not make the folder of file (an errno value); 0
// when it made it or had no need to.
int SettingsFolderFailure(const std::string& file);

} // namespace qlwin
