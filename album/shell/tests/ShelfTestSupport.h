// Scratch folders and small file helpers for the album's tests.
#pragma once

#include "album/shell/FolderNode.h"

#include <filesystem>
#include <memory>
#include <string>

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
