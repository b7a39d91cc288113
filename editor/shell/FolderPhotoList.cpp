/*
 * Keeps a sorted list of the image files in one folder, with a position in it. SetCurrent splits a
 * path into folder and name, calls Rescan only when the folder differs from the one held, and then
 * looks up the name. Next and Prev move the position, and CurrentPath joins folder and entry. An
 * empty m_folder marks the list as not valid, and every navigation call then fails.
 */
#include "editor/shell/FolderPhotoList.h"

#include "platform/win/FileFind.h"
#include "platform/win/Folders.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsListedExtension(const char* ext)
{
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".tiff", ".tif", ".bmp", ".tga"};
    for (const char* e : kExtensions)
        if (strcasecmp(ext, e) == 0)
            return true;
    return false;
}

} // namespace

void FolderPhotoList::Rescan(const char* folder)
{
    m_entries.clear();
    m_index = -1;
    // The folder is expected to end with '/', as SetCurrent passes it.
    const std::string pattern = std::string(folder) + "*.*";
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        char ext[_MAX_EXT];
        _splitpath(data.cFileName, nullptr, nullptr, nullptr, ext);
        // Names over 255 bytes are skipped so that each fits its 256-byte entry; the zeroed array
        // supplies the ending NUL.
        if (!IsListedExtension(ext) || std::strlen(data.cFileName) > 255)
            continue;
        std::array<char, 256> entry{};
        std::memcpy(entry.data(), data.cFileName, std::strlen(data.cFileName));
        m_entries.push_back(entry);
    } while (FindNextFile(find, &data));
    FindClose(find);
    // Names equal but for case keep a fixed order too.
    std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
        const int c = strcasecmp(a.data(), b.data());
        return c != 0 ? c < 0 : std::strcmp(a.data(), b.data()) < 0;
    });
}

void FolderPhotoList::SetCurrent(const char* path)
{
    // Whole, however long: a folder cut short would be another folder.
    const std::string whole = path ? path : "";
    const std::size_t slash = whole.rfind('/');
    // The folder keeps its trailing '/'. A path with no '/' gives an empty folder, which leaves
    // the list not valid even when the name is found.
    const std::string dir = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
    const std::string file = whole.substr(dir.size());
    // Folder names differ by case on this file system: compare them exactly.
    if (dir != m_folder)
        Rescan(dir.c_str());
    m_index = -1;
    // An exact match wins; only when there is none is the name looked up without regard to case.
    for (int i = 0; i < GetCount() && m_index < 0; ++i)
        if (std::strcmp(m_entries[i].data(), file.c_str()) == 0)
            m_index = i;
    for (int i = 0; i < GetCount() && m_index < 0; ++i)
        if (strcasecmp(m_entries[i].data(), file.c_str()) == 0)
            m_index = i;
    // Not found: the next call scans again.
    m_folder = m_index >= 0 ? dir : "";
}

BOOL FolderPhotoList::HasNext() const
{
    // With 5 entries, indices 0 to 3 have a next one.
    return !m_folder.empty() && m_index >= 0 && m_index <= GetCount() - 2;
}

BOOL FolderPhotoList::HasPrev() const
{
    return !m_folder.empty() && m_index > 0 && m_index <= GetCount() - 1;
}

int FolderPhotoList::Next()
{
    if (!HasNext())
        return 0;
    ++m_index;
    return 1;
}

int FolderPhotoList::Prev()
{
    if (!HasPrev())
        return 0;
    --m_index;
    return 1;
}

const char* FolderPhotoList::CurrentPath()
{
    // The path is kept in m_current, so the returned pointer stays valid until the next call.
    if (m_folder.empty() || m_index < 0 || m_index >= GetCount())
        m_current.clear();
    else
        m_current = m_folder + m_entries[m_index].data();
    return m_current.c_str();
}
