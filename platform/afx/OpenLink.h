// Web pages, mail addresses and documents opened through the desktop's
// opener. With no program for them nothing would come up, so the user is
// told, with the address, which can then be used some other way.
#pragma once

#include <string>

namespace qlafx {

// Opens target; when no program takes it (none was found, or the one found
// failed), shows "No program to <what> was found:" and target, on the
// window thread.
void OpenLink(const std::string& target, const std::string& what);

} // namespace qlafx
