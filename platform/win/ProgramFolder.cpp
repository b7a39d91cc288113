#include "platform/win/ProgramFolder.h"

#include "platform/win/Folders.h"
#include "platform/win/HomeFolders.h"

#include <cerrno>
#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace qlwin {
namespace {

std::string& Folder()
{
    static std::string folder = [] {
        char path[4096] = {};
        const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
        std::string p(path, n < sizeof path ? n : 0);
        return p.substr(0, p.rfind('/') + 1);
    }();
    return folder;
}

// Root may write into any folder: one whose mode grants no one writing counts
// as read-only all the same.
bool WritableFolder(const std::string& folder)
{
    struct stat st {};
    return ::access(folder.c_str(), W_OK) == 0 && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// The reason the first folder of path that could not be made gave; 0 when
// all are there.
int MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
        if ((i == path.size() || path[i] == '/') && ::mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

// Settings folders that could not be made, and why: a write into one later
// fails for its missing folder, and this is the reason to give.
std::mutex g_unmadeLock;
std::map<std::string, int>& Unmade()
{
    static auto* instance = new std::map<std::string, int>;
    return *instance;
}

} // namespace

const std::string& ProgramFolder() { return Folder(); }

void SetProgramFolder(const std::string& folder)
{
    Folder() = folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

std::string SettingsFolder(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // An installed suite is shared and removed as a whole: what its users
    // write lives with them, even where they own the prefix.
    if (!folder.empty() && WritableFolder(folder) && ::access((folder + kInstalledMark).c_str(), F_OK) != 0)
        return folder;
    // Without a config folder the profile stays in the program folder, where
    // a write that fails is told.
    const std::string home = ConfigHome();
    if (home.empty())
        return folder;
    const std::string config = home + "/quillo/";
    const int error = MakeFolders(config);
    const std::lock_guard lock(g_unmadeLock);
    if (error)
        Unmade()[config] = error;
    else
        Unmade().erase(config);
    return config;
}

int SettingsFolderFailure(const std::string& file)
{
    const std::lock_guard lock(g_unmadeLock);
    const auto it = Unmade().find(file.substr(0, file.rfind('/') + 1));
    return it == Unmade().end() ? 0 : it->second;
}

} // namespace qlwin
