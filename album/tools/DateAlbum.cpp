#include "album/tools/DateAlbum.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"
#include "platform/win/Folders.h"

#include "album/shell/PhotoEntry.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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

void step(FollowStep what)
{
    if (g_followStep)
        g_followStep(what);
}

// The folders the date albums follow, one a line, and the start of the last
// follow that ended (seconds since 1970) on a line of digits; in the virtual
// root.
constexpr char kFollowedName[] = "TimeFolders.lst";
// The album's notes of shown folders and the follower's rewrites of the list.
std::mutex followedMutex;

struct Followed {
    long long since = 0; // 0: no follow has ended
    std::set<std::string> folders;
};

Followed readFollowed(const std::string& path)
{
    Followed followed;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        long long since = 0;
        if (line.size() > 1 && line.front() == '/' && line.back() == '/')
            followed.folders.insert(line);
        else if (std::from_chars(line.data(), line.data() + line.size(), since).ptr == line.data() + line.size() &&
                 since > 0)
            followed.since = since;
    }
    return followed;
}

// Writes the list whole and synced; the folders the album noted meanwhile
// (in the file, not in read) are kept. False when it cannot be written.
bool writeFollowed(const std::string& path, long long since, std::set<std::string> folders, const Followed& read)
{
    std::lock_guard lock(followedMutex);
    for (const std::string& noted : readFollowed(path).folders)
        if (!read.folders.count(noted))
            folders.insert(noted);
    std::string text = std::to_string(since) + "\n";
    for (const std::string& folder : folders)
        text += folder + "\n";
    return qlwin::ReplaceFileContents(path, text);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The subfolders of folder on its own file system, not reached through a
// link: those a walk may enter. Hidden ones stay out, as in the album's lists.
std::vector<std::pair<std::string, struct stat>> subfolders(const std::string& folder)
{
    std::vector<std::pair<std::string, struct stat>> found;
    struct stat own {};
    if (::stat(folder.c_str(), &own) != 0)
        return found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = folder + name + "/";
        struct stat info {};
        if (name.front() != '.' && name.find('\n') == std::string::npos && ::lstat(it->path().c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) && info.st_dev == own.st_dev)
            found.emplace_back(path, info);
    }
    return found;
}

// The subfolders of the folders visited that were made or moved there since
// the last follow's start, and every folder below them: all new to the date
// albums.
std::set<std::string> newSubfolders(const std::set<std::string>& visited, long long since,
                                    const std::string& virtualRoot)
{
    std::set<std::string> found;
    if (since == 0)
        return found;
    std::vector<std::string> todo;
    for (const std::string& folder : visited)
        for (auto& [sub, info] : subfolders(folder))
            // File system clocks tick coarsely: a second's margin.
            if (!visited.count(sub) && info.st_ctime >= since - 1)
                todo.push_back(std::move(sub));
    while (!todo.empty()) {
        std::string folder = std::move(todo.back());
        todo.pop_back();
        if (folder.starts_with(virtualRoot) || !found.insert(folder).second)
            continue;
        for (auto& [sub, info] : subfolders(folder))
            todo.push_back(std::move(sub));
    }
    return found;
}

struct Month {
    fs::path path;
    bool kept = false; // a link or another file stays in it
};

// What the date albums hold: the links whose photo is gone from its
// folder, the photos still linked (and those of them written since), and
// the folders of all.
struct Survey {
    std::vector<Month> months;
    std::vector<std::string> gone;
    std::set<std::string> linked;
    std::set<std::string> folders;
    std::set<std::string> changed;
};

// Whether the photo was written, or renamed or moved onto its name, since
// the link was made: its change time moves with both, and a rename keeps
// the last-write time. Ties count: a link made in the clock's tick of the
// change may not have seen it.
bool changedSince(const struct stat& photo, const struct stat& link)
{
    return photo.st_ctim.tv_sec != link.st_mtim.tv_sec ? photo.st_ctim.tv_sec > link.st_mtim.tv_sec
                                                       : photo.st_ctim.tv_nsec >= link.st_mtim.tv_nsec;
}

void surveyMonth(const fs::path& path, long long start, Survey& survey)
{
    Month month{path};
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != CQLLinkFile::kExtension) {
            month.kept = month.kept || it->path().filename() != kPropertyFileName;
            continue;
        }
        CQLLinkFile link;
        struct stat info {};
        if (!link.Read(it->path().c_str())) {
            // Empty from before this start: a link whose write a kill cut
            // short, for a photo the start files again under another name.
            if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
                info.st_mtime < start)
                survey.gone.push_back(it->path().string());
            else
                month.kept = true;
            continue;
        }
        const fs::path photo = link.GetOrgFile();
        survey.folders.insert(withSlash(photo.parent_path().string()));
        const bool found = ::lstat(photo.c_str(), &info) == 0;
        if (!found && errno == ENOENT && ::stat(photo.parent_path().c_str(), &info) == 0) {
            survey.gone.push_back(it->path().string());
        } else {
            survey.linked.insert(photo.string());
            month.kept = true;
            // Another program may have changed its date meanwhile, or
            // another photo taken its name.
            struct stat own {};
            if (found && ::lstat(it->path().c_str(), &own) == 0 && changedSince(info, own))
                survey.changed.insert(photo.string());
        }
    }
    // A month that cannot be listed is left as it is.
    month.kept = month.kept || ec;
    survey.months.push_back(std::move(month));
}

// The photos of folder that no link knows: new there, or renamed or moved
// there, or back, while the album was closed. What the folder's property
// file knows is no sign of a link: a rename back finds records of the
// photos' earlier names.
void fileUnlinkedPhotos(const std::string& programFolder, const std::string& folder,
                        const std::set<std::string>& linked, std::stop_token stop)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !stop.stop_requested(); it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        const std::string path = folder + name;
        if (!it->is_regular_file(typeError) || linked.count(path))
            continue;
        const DWORD type = CQLImageCodec::GetFileType(name.c_str());
        ExifInfo exif;
        if ((type != QL_FILE_JPEG && type != QL_FILE_TIFF) || !exif.ReadItemsFromFile(path.c_str()))
            continue;
        step(FollowStep::File);
        AddToVirtualDateAlbum(programFolder, path.c_str(), &exif.GetFields());
    }
}

// The album's thumbnail worker and its follower may file one photo at once:
// a link the other has made but not yet written reads as another photo's,
// and each would then drop the other's link, leaving the photo in no month.
std::mutex filingMutex;

// Files the photo under the month of its date; the link's path, or empty
// when it could not be filed.
std::string fileInMonth(const std::string& programFolder, const char* photoPath, const ExifFields* fields)
{
    if (!photoPath || !fields)
        return {};
    const std::string virtualRoot = programFolder + "FolderSet/Virtual/";
    if (!ensureFolder(virtualRoot))
        return {};
    // No date text (none, or only the GPS receiver's) files the photo as
    // one whose date cannot be read: under Y0-M00.
    const SYSTEMTIME date = ParseExifDateTime(fields->dateTime);
    char month[32];
    std::snprintf(month, sizeof month, "Y%d-M%02d/", date.wYear, date.wMonth);
    const std::string timeFolder = virtualRoot + "Time/";
    // One spelling of a path, so that a photo reached as "a//b.jpg" or
    // "a/./b.jpg" keeps its one link in the month.
    const std::string photo = fs::path(photoPath).lexically_normal().string();
    // A second try: the start-up's follow removes a month it found empty,
    // and may do so just after it was made here.
    for (int tries = 0; tries < 2; ++tries) {
        if (!ensureFolder(timeFolder) || !ensureFolder(timeFolder + month))
            return {};
        CQLLinkFile link;
        if (link.Create(photo.c_str(), (timeFolder + month).c_str()))
            return link.GetLinkPath();
        if (isFolder(timeFolder + month))
            return {};
    }
    return {};
}

// Walks the months below timeFolder: a link named after one of the photo
// names goes when drop(month folder, link, its photo) says so, and a month
// left without a link goes with it. Only links named after the photos are
// read; the names are looked at as the system lists them, for months of
// thousands of links.
void dropLinksNamed(const std::string& timeFolder, const std::vector<std::string>& names,
                    const std::function<bool(const std::string&, const std::string&, const std::string&)>& drop)
{
    const auto named = [&](const char* file) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::strncmp(file, name.c_str(), name.size()) == 0 && CQLLinkFile::PhotoNameOf(file) == name;
        });
    };
    std::error_code ec;
    for (fs::directory_iterator month(timeFolder, ec), end; !ec && month != end; month.increment(ec)) {
        std::error_code typeError;
        DIR* dir = month->is_directory(typeError) ? ::opendir(month->path().c_str()) : nullptr;
        if (!dir)
            continue;
        const std::string folder = month->path().string() + "/";
        bool dropped = false, stays = false;
        while (const dirent* item = ::readdir(dir)) {
            const char* file = item->d_name;
            if (std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0)
                continue;
            CQLLinkFile link;
            if (named(file) && link.Read((folder + file).c_str()) && drop(folder, folder + file, link.GetOrgFile()) &&
                ::unlink((folder + file).c_str()) == 0)
                dropped = true;
            else
                stays = stays || std::strcmp(file, kPropertyFileName) != 0;
        }
        ::closedir(dir);
        if (dropped && !stays) {
            ::unlink((folder + kPropertyFileName).c_str());
            ::rmdir(folder.c_str());
        }
    }
}

// Every link to kept's photo but kept goes, and a month left without a link
// with it.
void dropOtherLinks(const std::string& timeFolder, const std::string& kept)
{
    CQLLinkFile keptLink;
    if (!keptLink.Read(kept.c_str()))
        return;
    const std::string photo = keptLink.GetOrgFile();
    dropLinksNamed(timeFolder, {fs::path(photo).filename().string()},
                   [&](const std::string&, const std::string& link, const std::string& target) {
                       return link != kept && target == photo;
                   });
}

// Newer than the photo: a start takes it as filed since the photo was
// written or renamed.
void touch(const std::string& link) { ::utimensat(AT_FDCWD, link.c_str(), nullptr, 0); }

} // namespace

void (*g_followStep)(FollowStep) = nullptr;

void FollowDiskInDateAlbums(const std::string& programFolder, const std::vector<std::string>& folders,
                            std::stop_token stop)
{
    const long long start = static_cast<long long>(std::time(nullptr));
    const std::string virtualRoot = programFolder + "FolderSet/Virtual/", list = virtualRoot + kFollowedName;
    Followed read;
    {
        std::lock_guard lock(followedMutex);
        read = readFollowed(list);
    }
    Survey survey;
    std::error_code ec;
    for (fs::directory_iterator it(virtualRoot + "Time/", ec), end; !ec && it != end; it.increment(ec)) {
        if (stop.stop_requested())
            return;
        std::error_code typeError;
        if (it->is_directory(typeError))
            surveyMonth(it->path(), start, survey);
    }
    std::set<std::string> followed = read.folders;
    followed.insert(survey.folders.begin(), survey.folders.end());
    // The folders whose links go are on disk first: a follow cut short
    // from here on is finished by the next.
    step(FollowStep::Record);
    if (writeFollowed(list, read.since, followed, read)) {
        for (const std::string& link : survey.gone) {
            step(FollowStep::Unlink);
            ::unlink(link.c_str());
        }
        // rmdir keeps a month that the thumbnail thread has just filed into.
        for (const Month& month : survey.months)
            if (!month.kept) {
                ::unlink((month.path / kPropertyFileName).c_str());
                ::rmdir(month.path.c_str());
            }
    }
    std::erase_if(followed, [](const std::string& folder) { return !isFolder(folder); });
    std::set<std::string> visit = followed;
    for (const std::string& folder : folders)
        visit.insert(withSlash(fs::path(folder).lexically_normal().string()));
    // Not recorded: their photos' links name them from now on, and an empty
    // one is found again once something is moved into it.
    const std::set<std::string> found = newSubfolders(visit, read.since, virtualRoot);
    visit.insert(found.begin(), found.end());
    for (const std::string& folder : visit) {
        if (stop.stop_requested())
            return;
        fileUnlinkedPhotos(programFolder, folder, survey.linked, stop);
    }
    for (const std::string& photo : survey.changed) {
        ExifInfo exif;
        if (stop.stop_requested())
            return;
        if (!exif.ReadItemsFromFile(photo.c_str()))
            continue;
        step(FollowStep::File);
        RefileInDateAlbums(programFolder, photo.c_str(), &exif.GetFields());
    }
    if (stop.stop_requested())
        return;
    step(FollowStep::Record);
    writeFollowed(list, start, followed, read);
}

void NoteShownFolder(const std::string& programFolder, const std::string& folder)
{
    // As the links spell their folders.
    const std::string shown = withSlash(fs::path(folder).lexically_normal().string());
    if (folder.empty() || folder.front() != '/' || shown.find('\n') != std::string::npos ||
        shown.find("/FolderSet/Virtual/") != std::string::npos)
        return;
    const std::string virtualRoot =
        (programFolder.empty() ? ::shelf::programFolder() : programFolder) + "FolderSet/Virtual/";
    if (!ensureFolder(virtualRoot))
        return;
    std::lock_guard lock(followedMutex);
    const int fd = ::open((virtualRoot + kFollowedName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    const std::string line = shown + "\n";
    // Lost in a crash at worst: the folder is then noted when next shown.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void AddToVirtualDateAlbum(const char* photoPath, const ExifFields* fields)
{
    AddToVirtualDateAlbum(programFolder(), photoPath, fields);
}

void AddToVirtualDateAlbum(const std::string& programFolder, const char* photoPath, const ExifFields* fields)
{
    std::lock_guard lock(filingMutex);
    fileInMonth(programFolder, photoPath, fields);
}

void RefileInDateAlbums(const std::string& programFolder, const char* photoPath, const ExifFields* fields)
{
    const std::string program = programFolder.empty() ? ::shelf::programFolder() : programFolder;
    std::lock_guard lock(filingMutex);
    const std::string link = fileInMonth(program, photoPath, fields);
    // Not filed anew: the old link stays rather than none.
    if (link.empty())
        return;
    dropOtherLinks(program + "FolderSet/Virtual/Time/", link);
    touch(link);
}

void RenameInDateAlbums(const std::string& programFolder, const std::string& from, const std::string& to)
{
    const std::string program = programFolder.empty() ? ::shelf::programFolder() : programFolder;
    // As the links spell their photos.
    const fs::path oldPhoto = fs::path(from).lexically_normal(), newPhoto = fs::path(to).lexically_normal();
    std::set<std::string> made;
    std::lock_guard lock(filingMutex);
    dropLinksNamed(program + "FolderSet/Virtual/Time/",
                   {oldPhoto.filename().string(), newPhoto.filename().string()},
                   [&](const std::string& month, const std::string& link, const std::string& photo) {
                       if (photo == newPhoto.string())
                           return made.count(link) == 0;
                       if (photo != oldPhoto.string())
                           return false;
                       // Not filed anew in the month: the old link stays rather than none.
                       CQLLinkFile renamed;
                       if (!renamed.Create(newPhoto.c_str(), month.c_str()))
                           return false;
                       made.insert(renamed.GetLinkPath());
                       touch(renamed.GetLinkPath());
                       return true;
                   });
}

} // namespace shelf
