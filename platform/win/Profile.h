// Private profile (.ini) files with Windows' semantics: sections and keys
// without regard to ASCII case, defaults for whatever is missing, and writes
// that keep every other line of the file as it was.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// section NULL lists the section names, key NULL the keys of the section:
// each NUL-terminated, with a final extra NUL.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
// value NULL deletes the key, key NULL deletes the whole section. FALSE with
// errno set when the file cannot be read or replaced (it stays as it was).
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

namespace qlwin {
// The whole file at path; false (errno kept) when it is there but cannot be
// read. A missing file reads as empty.
bool ReadWholeFile(const std::string& path, std::string& data);

// Told when WritePrivateProfileString could not read or replace a profile
// (the file as it was): its path and the system's reason (errno), on the
// writing thread. The window layer shows it to the user.
using ProfileWriteFailed = void (*)(const char* file, int error);
void SetProfileWriteFailed(ProfileWriteFailed handler);
} // namespace qlwin
