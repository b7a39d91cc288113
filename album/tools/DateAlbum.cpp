#include "album/tools/DateAlbum.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"
#include "platform/win/Folders.h"

#include "album/shell/PhotoEntry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {
namespace {

bool ensureFolder(const std::string& path)
{
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES || CreateDirectory(path.c_str(), nullptr);
}

std::string programFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    if (char* slash = std::strrchr(path, '/'))
        slash[1] = '\0';
    return path;
}

namespace fs = std::filesystem;

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Drops the links of month whose photo is gone, and the month when no link
// is left in it; the photos still linked are added to linked, the folders
// of all to folders.
void followMonth(const fs::path& month, std::set<std::string>& linked, std::set<std::string>& folders)
{
    std::error_code ec;
    bool kept = false;
    for (fs::directory_iterator it(month, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->path().extension() != CQLLinkFile::kExtension) {
            kept = kept || it->path().filename() != kPropertyFileName;
            continue;
        }
        CQLLinkFile link;
        struct stat info {};
        if (!link.Read(path.c_str())) {
            kept = true;
            continue;
        }
        folders.insert(withSlash(fs::path(link.GetOrgFile()).parent_path().string()));
        if (::lstat(link.GetOrgFile(), &info) != 0 && errno == ENOENT &&
            ::stat(fs::path(link.GetOrgFile()).parent_path().c_str(), &info) == 0) {
            ::unlink(path.c_str());
        } else {
            linked.insert(link.GetOrgFile());
            kept = true;
        }
    }
    // rmdir keeps a month that the thumbnail thread has just filed into.
    if (!ec && !kept) {
        ::unlink((month / kPropertyFileName).c_str());
        ::rmdir(month.c_str());
    }
}

// The photos of folder that neither a link nor the folder's property file
// knows: renamed or moved there while the album was closed.
void fileNewPhotos(const std::string& programFolder, const std::string& folder, const std::set<std::string>& linked)
{
    PhotoEntries records;
    LoadPropertyRecords(folder + kPropertyFileName, records);
    std::set<std::string> known;
    for (const auto& record : records)
        known.insert(record->m_info.szFileName);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        const std::string path = folder + name;
        if (!it->is_regular_file(typeError) || known.count(name) || linked.count(path))
            continue;
        const DWORD type = CQLImageCodec::GetFileType(name.c_str());
        if (type != QL_FILE_JPEG && type != QL_FILE_TIFF)
            continue;
        ExifInfo exif;
        if (exif.ReadFromFile(path.c_str()))
            AddToVirtualDateAlbum(programFolder, path.c_str(), &exif.GetFields());
    }
}

} // namespace

void FollowDiskInDateAlbums(const std::string& programFolder, const std::vector<std::string>& folders,
                            std::stop_token stop)
{
    const fs::path time = programFolder + "FolderSet/Virtual/Time/";
    std::set<std::string> linked, visit;
    std::error_code ec;
    for (fs::directory_iterator it(time, ec), end; !ec && it != end && !stop.stop_requested(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            followMonth(it->path(), linked, visit);
    }
    for (const std::string& folder : folders)
        visit.insert(withSlash(folder));
    for (const std::string& folder : visit) {
        if (stop.stop_requested())
            return;
        fileNewPhotos(programFolder, folder, linked);
    }
}

void AddToVirtualDateAlbum(const char* photoPath, const ExifFields* fields)
{
    AddToVirtualDateAlbum(programFolder(), photoPath, fields);
}

void AddToVirtualDateAlbum(const std::string& programFolder, const char* photoPath, const ExifFields* fields)
{
    if (!photoPath || !fields)
        return;
    const std::string virtualRoot = programFolder + "FolderSet/Virtual/";
    if (!ensureFolder(virtualRoot))
        return;
    if (!fields->dateTime[0])
        return;
    const SYSTEMTIME date = ParseExifDateTime(fields->dateTime);
    char month[32];
    std::snprintf(month, sizeof month, "Y%d-M%02d/", date.wYear, date.wMonth);
    const std::string timeFolder = virtualRoot + "Time/";
    if (!ensureFolder(timeFolder) || !ensureFolder(timeFolder + month))
        return;
    // One spelling of a path, so that a photo reached as "a//b.jpg" or
    // "a/./b.jpg" keeps its one link in the month.
    const std::string photo = std::filesystem::path(photoPath).lexically_normal().string();
    CQLLinkFile link;
    link.Create(photo.c_str(), (timeFolder + month).c_str());
}

} // namespace shelf
