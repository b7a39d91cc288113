// Scratch folders and small file helpers for the album's tests.
#pragma once

#include "album/shell/FolderNode.h"
#include "imagecore/QLImage.h"
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shelftest {

// A fresh empty folder for one test, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // With a trailing '/'.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void MakeFolder(const std::string& path);

// The names of the files in folder, sorted.
inline std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A notice a window was posted: its wParam and lParam.
using Notice = std::pair<WPARAM, LPARAM>;

inline UINT WidthOf(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return w;
}

// Files the album "Holidays" at folder as the only project in folderSet,
// where the album keeps its projects; false when it cannot be written.
inline bool WriteHolidaysAlbum(const std::string& folderSet, const std::string& folder)
{
    shelf::ProjectList projects;
    projects.push_back(std::make_unique<shelf::Project>());
    projects.back()->m_root.m_name = folder;
    projects.back()->m_root.m_label = "Holidays";
    projects.back()->m_bLoaded = 1;
    std::filesystem::create_directories(folderSet);
    return shelf::SaveProjectList(folderSet, projects) == 1;
}

} // namespace shelftest
