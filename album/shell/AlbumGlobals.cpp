/*
 * Sets the album's global pointer and derives every path from the program folder: the profile, the
 * data folder holding it, the folder set and the skin strip. InitPaths returns 0 only when the
 * strip loaded and holds pixel bytes.
 */
#include "album/shell/AlbumGlobals.h"

#include "platform/afx/WinApp.h"
#include "platform/win/FileOps.h"

namespace shelf {

AlbumGlobals* theAlbum = nullptr;

int AlbumGlobals::InitPaths(const std::string& programFolder)
{
    m_programFolder = programFolder;
    m_profilePath = qlafx::DefaultProfilePath(programFolder.c_str()).GetString();
    // With no '/' in the profile path, rfind gives npos and npos + 1 wraps to 0, so the data
    // folder is empty.
    const std::string dataFolder = m_profilePath.substr(0, m_profilePath.rfind('/') + 1);
    m_folderSet = dataFolder + "FolderSet/";
    m_frameFolder = programFolder;
    CreateDirectory(m_folderSet.c_str(), nullptr); // an existing folder is fine
    m_scanner.m_programFolder = dataFolder;
    m_skin.Free();
    const LONG loaded = m_skin.LoadFromFile(GetSkinPath("btnsta.bmp").c_str());
    // A strip that loads but has no pixel bytes counts as a failure (1) too.
    return loaded == 0 && m_skin.GetAreaByteSize() != 0 ? 0 : 1;
}

std::string AlbumGlobals::GetSkinPath(const std::string& name) const
{
    return m_programFolder + "skin/" + name;
}

} // namespace shelf
