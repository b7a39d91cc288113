/*
 * Maps the shell's desktop, documents and pictures folder IDs onto the user's XDG folders. The
 * path comes from the XDG_*_DIR lines of user-dirs.dirs in the config home, parsed by
 * UserDirFromConfig, and falls back to ~/Desktop for the desktop and the home folder for the
 * others. SHGetSpecialFolderPath copies the result into a MAX_PATH buffer and can make a missing
 * folder, and SHGetFolderPath takes its make-it flag from the ID.
 */
#include "platform/win/ShellFolders.h"

#include "platform/win/HomeFolders.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

std::string readConfig()
{
    const std::string base = qlwin::ConfigHome();
    if (base.empty())
        return {};
    std::ifstream in(base + "/user-dirs.dirs", std::ios::binary);
    // A file that is missing or unreadable yields an empty text, read as "no setting".
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every prefix of path and then path itself; success means path ends up a directory, even
// when it already existed.
bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return isFolder(path);
    }
}

// The folder a CSIDL names; "" for one we do not know.
std::string folderFor(int csidl)
{
    const char* key = nullptr;
    // The create flag is masked off so that flagged IDs name the same folder.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        key = "XDG_DESKTOP_DIR";
        break;
    case CSIDL_PERSONAL:
        key = "XDG_DOCUMENTS_DIR";
        break;
    case CSIDL_MYPICTURES:
        key = "XDG_PICTURES_DIR";
        break;
    default:
        return {};
    }
    const std::string home = qlwin::HomeFolder();
    if (home.empty())
        return {};
    std::string path = qlwin::UserDirFromConfig(readConfig(), key, home);
    // Without a setting the desktop is ~/Desktop and the others the home folder.
    if (path.empty())
        path = std::strcmp(key, "XDG_DESKTOP_DIR") == 0 ? home + "/Desktop" : home;
    // Trailing slashes are trimmed, but a bare "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

namespace qlwin {

std::string UserDirFromConfig(std::string_view text, std::string_view key, std::string_view home)
{
    std::string result;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Only a line that starts, after spaces or tabs, with exactly KEY=" is considered; comment
        // lines and other keys are skipped.
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        if (line.substr(0, 2) != "=\"")
            continue;
        line.remove_prefix(2);
        // A backslash escapes the next character, as the file's writers quote.
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < line.size() && !closed; ++i) {
            if (line[i] == '"')
                closed = true;
            else
                value += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
        }
        // A value without its closing quote is ignored, as if the line were absent.
        if (!closed)
            continue;
        std::string unescaped;
        // Example: XDG_DOCUMENTS_DIR="$HOME/Docs" with home /home/u gives /home/u/Docs; "$HOMEX"
        // or a relative path is ignored.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            unescaped = std::string(home) + value.substr(5);
        else if (!value.empty() && value.front() == '/')
            unescaped = value;
        else
            continue;
        result = unescaped; // the last assignment wins, as in a shell
    }
    return result;
}

} // namespace qlwin

BOOL SHGetSpecialFolderPath(HWND, LPSTR out, int csidl, BOOL create)
{
    if (!out)
        return FALSE;
    // The buffer is emptied first, so on failure the caller sees an empty string.
    out[0] = '\0';
    const std::string path = folderFor(csidl);
    // out is taken to hold MAX_PATH bytes, so a longer path, with its NUL, is refused.
    if (path.empty() || path.size() >= MAX_PATH)
        return FALSE;
    // A missing folder is made only when create is set.
    if (!isFolder(path) && !(create && makeFolders(path)))
        return FALSE;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return TRUE;
}

HRESULT SHGetFolderPath(HWND owner, int csidl, HANDLE, DWORD, LPSTR out)
{
    return SHGetSpecialFolderPath(owner, out, csidl, (csidl & CSIDL_FLAG_CREATE) != 0) ? S_OK : E_FAIL;
}
