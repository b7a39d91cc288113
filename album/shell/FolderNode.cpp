/*
 * Keeps the album's folder tree in step with the disk, and keeps the project files that name each
 * album's root. Each FolderNode owns its children through unique_ptr. It derives its path by
 * walking up its parents, so only a root stores a full path. ScanSubfolders, RefreshChildren and
 * AddChild list directories through the FindFirstFile wrapper. DeleteFolder removes a branch from
 * the bottom up and unlinks symbolic links rather than following them. A Project reads and writes
 * one fixed-size record per album, and SaveProjectList merges this window's albums with the files
 * other windows wrote, while the pane holds an AlbumFilesLock around reading the count and the
 * files.
 */
#include "album/shell/FolderNode.h"

#include "album/shell/FileFailure.h"
#include "album/shell/PhotoEntry.h"
#include "platform/win/FileFind.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <strings.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace shelf {
namespace {

// "." and ".." name the folder itself and its parent; a scan that kept them would recurse without
// end.
bool isDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// A lone "/" is kept so that the filesystem root stays a usable path.
std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isSymlink(const std::string& path)
{
    struct stat st {};
    // Trailing slashes are stripped because a path ending in '/' makes lstat resolve a link to its
    // directory, and then S_ISLNK would never be true.
    return ::lstat(withoutSlash(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Every name of folder (without "." and ".."), with what FindFirstFile reports.
std::vector<WIN32_FIND_DATA> listFolder(const std::string& folder, bool* listed = nullptr)
{
    std::vector<WIN32_FIND_DATA> items;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((folder + "*.*").c_str(), &data);
    // When the handle cannot be opened, listed is false, which lets DeleteFolder tell an
    // unreadable folder from an empty one.
    if (listed)
        *listed = find != INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE)
        return items;
    // A do-while is used because FindFirstFile has already filled data with the first item.
    do {
        if (!isDotName(data.cFileName))
            items.push_back(data);
    } while (FindNextFile(find, &data));
    FindClose(find);
    return items;
}

} // namespace

std::string FolderNode::GetPath() const
{
    // Each node appends its name to its parent's path. For example, root "/photos/" with child
    // "2020" gives "/photos/2020/". A root name without a slash gets one, and an empty path
    // becomes "/".
    std::string path = m_pParent ? m_pParent->GetPath() + m_name : m_name;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

FolderNode* FolderNode::FindChild(const char* label) const
{
    if (!label)
        return nullptr;
    for (const auto& child : m_children)
        if (strcasecmp(child->m_label.c_str(), label) == 0)
            return child.get();
    return nullptr;
}

// At depth 0 nothing is listed, which ends the recursion. With depth 2 the node's directories
// become children, and each child, scanned at depth 1, gets its own directories as grandchildren.
int FolderNode::ScanSubfolders(const std::string& path, int depth)
{
    if (depth == 0)
        return 1;
    if (!m_pParent)
        m_name = path;
    for (const auto& item : listFolder(path)) {
        if (!(item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        auto child = std::make_unique<FolderNode>(this, item.cFileName);
        // A child is only kept after its own scan returned; if that scan fails, the unique_ptr
        // frees it here, while siblings already pushed stay.
        if (!child->ScanSubfolders(path + item.cFileName + "/", depth - 1))
            return 0;
        m_children.push_back(std::move(child));
    }
    return 1;
}

int FolderNode::RefreshChildren()
{
    // Every old child is freed here, so any pointer held into the branch dangles afterwards;
    // FolderEntries::RefreshChildren looks the open folder up again for that reason.
    m_children.clear();
    const int result = ScanSubfolders(GetPath(), 2);
    // Only the direct children are sorted; the stable sort keeps listing order among equal labels,
    // and grandchildren stay in listing order.
    std::stable_sort(m_children.begin(), m_children.end(), [](const auto& a, const auto& b) {
        return strcasecmp(a->m_label.c_str(), b->m_label.c_str()) < 0;
    });
    return result;
}

FolderNode* FolderNode::AddChild(const std::string& name)
{
    auto child = std::make_unique<FolderNode>(this, name);
    // A one-level scan gives the new child its own subfolders, so the tree can show it as
    // expandable.
    child->ScanSubfolders(GetPath() + name + "/", 1);
    // upper_bound places the child after any children with an equal label, so the case-blind label
    // order is kept.
    const auto at = std::upper_bound(m_children.begin(), m_children.end(), child, [](const auto& a, const auto& b) {
        return strcasecmp(a->m_label.c_str(), b->m_label.c_str()) < 0;
    });
    return m_children.insert(at, std::move(child))->get();
}

FolderNode* FolderNode::CreateSubfolder(const char* name)
{
    // A name with '/' would create a folder deeper than one level under this node, so such names
    // are refused, as are null and empty names.
    if (!name || !*name || std::strchr(name, '/'))
        return nullptr;
    if (!CreateDirectory((GetPath() + name).c_str(), nullptr))
        return nullptr;
    m_children.push_back(std::make_unique<FolderNode>(this, name));
    return m_children.back().get();
}

namespace {

// "<path>: why", for what a deletion could not remove; error is the errno
// value of the call that failed.
std::string removalFailure(const std::string& path, int error)
{
    struct stat st {};
    // Kept as on Windows, where a read-only file is not deleted.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return path + ": the file is read-only";
    return path + ": " + SystemErrorText(error);
}

} // namespace

// The order is: child nodes, then whatever else the listing shows, then the property file, then
// the directory itself; each step stops at its first failure.
int FolderNode::DeleteFolder(std::string* failure)
{
    const std::string path = GetPath();
    const auto fail = [failure](const std::string& what) {
        // errno is read at once, before any string building in removalFailure can change it, and
        // only the first failure is recorded.
        const int error = errno;
        if (failure && failure->empty())
            *failure = removalFailure(what, error);
        return 0;
    };
    // A linked folder (a card or another disk) goes as rm takes it: the link
    // alone, never what it points to.
    if (isSymlink(path)) {
        if (::unlink(withoutSlash(path).c_str()) != 0)
            return fail(withoutSlash(path));
        m_children.clear();
        return 1;
    }
    // A child is erased only after it was removed from disk, so after a failure the remaining
    // nodes still match what is on disk.
    while (!m_children.empty()) {
        FolderNode* child = m_children.front().get();
        const std::string childPath = child->GetPath();
        if (isSymlink(childPath)) {
            if (::unlink(withoutSlash(childPath).c_str()) != 0)
                return fail(withoutSlash(childPath));
        } else if (!child->DeleteFolder(failure)) {
            return 0;
        }
        m_children.erase(m_children.begin());
    }
    bool listed = false;
    const auto items = listFolder(path, &listed);
    // When the listing fails and access says the path is gone or unreachable, that errno is
    // reported; otherwise the steps go on and RemoveDirectory reports the failure.
    if (!listed && ::access(path.c_str(), F_OK) != 0)
        return fail(path);
    for (const auto& item : items) {
        const std::string itemPath = path + item.cFileName;
        if (isSymlink(itemPath)) {
            if (::unlink(itemPath.c_str()) != 0)
                return fail(itemPath);
        } else if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Deeper than the tree was scanned: no node stands for it yet.
            FolderNode unscanned(this, item.cFileName);
            // The temporary node's path is path + name + '/', so its DeleteFolder lists and
            // deletes that folder's own contents, recursively.
            if (!unscanned.DeleteFolder(failure))
                return 0;
        } else if (!DeleteFile(itemPath.c_str())) {
            return fail(itemPath);
        }
    }
    // The result is ignored; only RemoveDirectory's outcome decides the return value.
    DeleteFile((path + kPropertyFileName).c_str());
    // errno is cleared so that a failure reports RemoveDirectory's error and not one left over
    // from the DeleteFile call above.
    errno = 0;
    return RemoveDirectory(withoutSlash(path).c_str()) ? 1 : fail(path);
}

std::string LinkTargetOf(const std::string& path)
{
    if (!isSymlink(path))
        return {};
    std::string target(4096, '\0');
    // readlink writes no terminating zero and returns the byte count, or -1 on error; the resize
    // keeps exactly those bytes, and none on error.
    const ssize_t n = ::readlink(withoutSlash(path).c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return target;
}

std::string FolderNode::LinkTarget() const { return LinkTargetOf(GetPath()); }

int FolderNode::IsAncestorOf(const std::string& path) const
{
    const std::string own = GetPath();
    // Because own path ends in '/', "/a/b/" is an ancestor of "/a/b/c/" but not of "/a/bc/". Equal
    // paths give 0, so a node is not its own ancestor.
    return own.size() < path.size() && path.compare(0, own.size(), own) == 0 ? 1 : 0;
}

int FolderNode::ForEach(void* arg, int (*fn)(FolderNode* node, void* arg))
{
    // The walk is pre-order: the node comes before its children, and a zero from fn stops the
    // whole walk.
    if (!fn(this, arg))
        return 0;
    for (const auto& child : m_children)
        if (!child->ForEach(arg, fn))
            return 0;
    return 1;
}

std::unique_ptr<FolderNode> FolderNode::Detach()
{
    // The children are freed first. The node's own unique_ptr is then moved out of the parent's
    // list before its slot is erased, so erasing does not destroy this node. A root, or a node its
    // parent does not list, yields null.
    m_children.clear();
    std::unique_ptr<FolderNode> self;
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        if (it != siblings.end()) {
            self = std::move(*it);
            siblings.erase(it);
        }
        m_pParent = nullptr;
    }
    return self;
}

void FolderNode::ClearTreeItems()
{
    m_hItem = nullptr;
    for (const auto& child : m_children)
        child->ClearTreeItems();
}

void Project::Create(const std::string& rootPath, const std::string& name)
{
    // The root takes the path as its name and the display name as its label; m_bLoaded stays 0, so
    // drive projects made this way are never saved.
    m_root.DeleteChildren();
    m_root.m_name = rootPath;
    m_root.m_label = name;
    m_root.ScanSubfolders(rootPath, 1);
}

namespace {

// The root and the name a project file holds; false when it cannot be read
// whole or holds no root (a project without one would scan the working folder).
bool readAlbumFile(const std::string& fileName, AlbumFile& album)
{
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return false;
    // Each buffer is one byte longer than what is read and starts zeroed, so both strings stay
    // terminated. Only the first 32 bytes of the 128-byte name field are read.
    char path[Project::kPathField + 1] = {};
    char name[Project::kMaxNameLength + 1] = {};
    const bool read = std::fread(path, 1, Project::kPathField, file) == Project::kPathField &&
                      std::fread(name, 1, Project::kMaxNameLength, file) == Project::kMaxNameLength;
    std::fclose(file);
    // An empty root is refused, so that an empty path never ends up in a scan.
    if (!read || !path[0])
        return false;
    album = {path, name};
    return true;
}

bool writeAlbumFile(const std::string& fileName, const AlbumFile& album)
{
    // The root must leave at least one zero byte in its 512-byte field. The name is cut to 127
    // bytes, so its field stays terminated too.
    if (album.root.empty() || album.root.size() >= Project::kPathField)
        return false;
    std::string bytes(Project::kFileSize, '\0');
    std::memcpy(bytes.data(), album.root.data(), album.root.size());
    std::memcpy(bytes.data() + Project::kPathField, album.name.data(),
                std::min<std::size_t>(album.name.size(), Project::kNameField - 1));
    return qlwin::ReplaceFileContents(fileName, bytes);
}

std::string projectFileName(const std::string& folderSet, int n)
{
    // For example, folderSet "/x/FolderSet/" and n 3 give "/x/FolderSet/Project3.set".
    return folderSet + "Project" + std::to_string(n) + ".set";
}

} // namespace

int Project::Load(const std::string& fileName)
{
    AlbumFile album;
    // Nothing of the project changes when the file cannot be read; the old children are dropped
    // only after a good read.
    if (!readAlbumFile(fileName, album))
        return 0;
    m_root.DeleteChildren();
    m_root.m_hItem = nullptr;
    m_root.m_label = album.name;
    // A loaded project counts as the user's, and only such projects are saved by SaveProjectList.
    m_bLoaded = 1;
    // The root has no parent, so ScanSubfolders stores album.root as its name.
    return m_root.ScanSubfolders(album.root, 1);
}

int Project::Save(const std::string& fileName) const
{
    return writeAlbumFile(fileName, AlbumFileOf(*this)) ? 1 : 0;
}

bool SameAlbumName(const std::string& a, const std::string& b)
{
    // Only the first 32 characters come back from a file, so two names that differ only after
    // character 32 count as the same album.
    return a.substr(0, Project::kMaxNameLength) == b.substr(0, Project::kMaxNameLength);
}

bool AlbumFile::Same(const AlbumFile& other) const
{
    return root == other.root && SameAlbumName(name, other.name);
}

AlbumFile AlbumFileOf(const Project& project)
{
    return {project.m_root.m_name, project.m_root.m_label};
}

std::vector<AlbumFile> ReadAlbumFiles(const std::string& folderSet, int number)
{
    std::vector<AlbumFile> albums;
    // Unreadable numbers are skipped, so an album's position in the result need not match its file
    // number.
    for (int n = 0; n < number; ++n)
        if (AlbumFile album; readAlbumFile(projectFileName(folderSet, n), album))
            albums.push_back(std::move(album));
    return albums;
}

AlbumFilesLock::AlbumFilesLock(const std::string& folderSet)
    : m_fd(::open(folderSet.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // The call is retried only when a signal interrupted it. Any other flock failure leaves the
    // window unlocked but going on, and closing the descriptor in the destructor releases the
    // lock.
    while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

AlbumFilesLock::~AlbumFilesLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Files numbered at or beyond the saved count would come back as soon as the
// count grew again.
void removeProjectFilesFrom(const std::string& folderSet, int count)
{
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folderSet, error)) {
        const std::string name = item.path().filename().string();
        // "Project" is 7 characters and ".set" is 4, so digits is what lies between them. For
        // example, "Project12.set" gives "12", which is removed when count is 12 or less. Fewer
        // than 9 digits keeps stoi in the int range.
        const std::string digits = name.size() > 11 ? name.substr(7, name.size() - 11) : std::string();
        if (name.rfind("Project", 0) == 0 && name.ends_with(".set") && !digits.empty() && digits.size() < 9 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            std::stoi(digits) >= count)
            std::filesystem::remove(item.path(), error);
    }
}

} // namespace

int LoadProjectList(const std::string& folderSet, int number, ProjectList& projects)
{
    int loaded = 0;
    for (int n = 0; n < number; ++n) {
        auto project = std::make_unique<Project>();
        // A file that fails to load is skipped, so fewer projects than number can be appended;
        // DeleteSelectedFolder compares the two.
        if (project->Load(projectFileName(folderSet, n))) {
            projects.push_back(std::move(project));
            ++loaded;
        }
    }
    return loaded;
}

int SaveProjectList(const std::string& folderSet, const ProjectList& projects)
{
    std::vector<AlbumFile> known;
    // With nothing known and nothing on disk, every loaded project is written.
    return SaveProjectList(folderSet, projects, {}, known);
}

int SaveProjectList(const std::string& folderSet, const ProjectList& projects, const std::vector<AlbumFile>& onDisk,
                    std::vector<AlbumFile>& known)
{
    const auto in = [](const std::vector<AlbumFile>& albums, const AlbumFile& album) {
        return std::any_of(albums.begin(), albums.end(), [&](const AlbumFile& a) { return a.Same(album); });
    };
    // Example: known {A,B}, mine {A,B,C}, onDisk {A,D}. B was known but has left the disk, so it
    // stays out; C is new and A is still there. D is unknown, so it is added. Files 0..2 are A, C,
    // D, and known becomes {A,C,B}.
    std::vector<AlbumFile> mine;
    for (const auto& project : projects)
        if (project->m_bLoaded)
            mine.push_back(AlbumFileOf(*project));
    std::vector<AlbumFile> albums;
    for (const AlbumFile& album : mine)
        if (!in(known, album) || in(onDisk, album))
            albums.push_back(album);
    for (const AlbumFile& album : onDisk)
        if (!in(known, album) && !in(mine, album) && !in(albums, album))
            albums.push_back(album);
    int saved = 0;
    std::vector<AlbumFile> written;
    // saved grows only on a successful write, so the file numbers stay contiguous even when one
    // album cannot be written.
    for (const AlbumFile& album : albums)
        if (writeAlbumFile(projectFileName(folderSet, saved), album)) {
            ++saved;
            if (in(mine, album))
                written.push_back(album);
        }
    // Files numbered from saved onward are stale, and they are removed so the returned count
    // matches the files.
    removeProjectFilesFrom(folderSet, saved);
    // What was deleted elsewhere stays known, so that it stays out.
    for (const AlbumFile& album : mine)
        if (in(known, album) && !in(written, album))
            written.push_back(album);
    known = std::move(written);
    return saved;
}

} // namespace shelf
