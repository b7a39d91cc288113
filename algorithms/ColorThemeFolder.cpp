/*
 * Builds a tree of theme folders from a directory on disk. Scan clears the damaged list and starts
 * a new set of (device, inode) pairs, then ScanOnce lists one folder in case-blind name order,
 * recurses into each sub-folder and loads each ".cth" file. The seen set and the damaged list are
 * shared by the whole walk, so a folder reached a second time by any route is not entered again,
 * and bad files from every level land in one list.
 */
#include "algorithms/ColorThemeFolder.h"

#include "platform/win/FileFind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool EndsWithCth(const char* name)
{
    const std::size_t n = std::strlen(name);
    // The n >= 4 test keeps name + n - 4 inside the string: for "a.c" (n = 3) it would point
    // before it.
    return n >= 4 && strcasecmp(name + n - 4, ".cth") == 0;
}

// Every name in folder, case-blind sorted, with its attributes.
std::vector<WIN32_FIND_DATA> List(const std::string& folder)
{
    std::vector<WIN32_FIND_DATA> found;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    // FindFirstFile has already filled data with the first entry, so the loop stores before it
    // asks for the next.
    do
        found.push_back(data);
    while (FindNextFile(find, &data));
    FindClose(find);
    std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
        return strcasecmp(a.cFileName, b.cFileName) < 0;
    });
    return found;
}

} // namespace

void ColorThemeFolder::Scan(const std::string& folder)
{
    std::vector<std::pair<unsigned long, unsigned long>> seen;
    damaged.clear();
    ScanOnce(folder, seen, damaged);
}

bool ColorThemeFolder::ScanOnce(const std::string& folder, std::vector<std::pair<unsigned long, unsigned long>>& seen,
                                std::vector<std::string>& damagedFiles)
{
    // Clearing first makes a rescan replace the node's contents rather than add to them; path is
    // set even when the folder then turns out to be missing.
    themes.clear();
    children.clear();
    path = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    const std::pair<unsigned long, unsigned long> id{static_cast<unsigned long>(st.st_dev),
                                                     static_cast<unsigned long>(st.st_ino)};
    // Device and inode identify the folder itself, so two paths to one folder compare equal here.
    if (std::find(seen.begin(), seen.end(), id) != seen.end())
        return false;
    seen.push_back(id);
    for (const WIN32_FIND_DATA& entry : List(folder)) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // This skips "." and "..", and with them any folder whose name starts with a full
            // stop.
            if (entry.cFileName[0] == '.')
                continue;
            auto child = std::make_unique<ColorThemeFolder>();
            child->name = entry.cFileName;
            child->parent = this;
            // The child's path gets a trailing slash for its own listing; a child that returns
            // false (missing or already seen) is dropped, leaving no node.
            if (child->ScanOnce(folder + entry.cFileName + "/", seen, damagedFiles))
                children.push_back(std::move(child));
        } else if (EndsWithCth(entry.cFileName)) {
            // A theme without a whole step (cut inside its header or first
            // step, or empty) would be applied as a step that changes
            // nothing; a FIFO would hold the reader for ever.
            const std::string file = folder + entry.cFileName;
            ColorTheme theme;
            if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && theme.Load(file, true) &&
                !theme.steps.empty())
                themes.push_back(std::move(theme));
            else
                damagedFiles.push_back(file);
        }
    }
    return true;
}
