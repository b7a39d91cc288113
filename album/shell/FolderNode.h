// The album's folder tree: projects and drives, each a tree of folders.
// Paths use '/' and folder paths end in one.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct QlTreeItem; // the navigation tree's item handle (HTREEITEM)

namespace shelf {

class FolderNode {
public:
    FolderNode() = default;
    FolderNode(FolderNode* parent, const std::string& name) : m_pParent(parent), m_name(name), m_label(name) {}
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;

    // The parent's path followed by the name, with a trailing '/'.
    std::string GetPath() const;
    // First child whose label equals the text, case-blind; null when none.
    FolderNode* FindChild(const char* label) const;
    // Adds a child for every directory of path (not "." and ".."), depth
    // levels deep; a root takes path as its name first. 0 when a deeper
    // level fails; 1 otherwise, also when path cannot be listed.
    int ScanSubfolders(const std::string& path, int depth);
    // The children again from disk, two levels deep, sorted by label.
    int RefreshChildren();
    // A child for an existing directory found after the last refresh, in
    // label order, with its own subfolders; no other node is freed.
    FolderNode* AddChild(const std::string& name);
    // Makes the directory and appends its child (unsorted); null on failure.
    FolderNode* CreateSubfolder(const char* name);
    // Deletes the folder with everything in it; symbolic links are removed
    // themselves, never followed (a node that is a link: the link only).
    // 1 on success; else failure, when given, names what stayed and the
    // system's reason.
    int DeleteFolder(std::string* failure = nullptr);
    // Where the node's folder points when it is a symbolic link; empty else.
    std::string LinkTarget() const;
    // The node's path is shorter than path and a prefix of it (case counts:
    // these are file identities).
    int IsAncestorOf(const std::string& path) const;
    // fn on this node, then depth first on every descendant; 0 at the first
    // call that returns 0, else 1.
    int ForEach(void* arg, int (*fn)(FolderNode* node, void* arg));
    // Out of the parent's children; the node's own children are deleted.
    // The caller owns the node afterwards.
    std::unique_ptr<FolderNode> Detach();
    void ClearTreeItems();
    void DeleteChildren() { m_children.clear(); }

    FolderNode* m_pParent = nullptr;
    std::string m_name;   // a root: the full folder path with '/'; else the directory's name
    std::string m_label;  // the tree's text: the name, or a project's name for its root
    std::vector<std::unique_ptr<FolderNode>> m_children;
    QlTreeItem* m_hItem = nullptr;
    int m_nListPos = 0;   // the photo list's first visible item when last left
};

// One album project: its root folder and whether it is the user's (only
// those are saved). The file "Project%d.set" holds the root path (512
// bytes) and the name (128 bytes), zero-padded.
class Project {
public:
    static constexpr int kFileSize = 640;
    static constexpr int kPathField = 512;
    static constexpr int kNameField = 128;
    static constexpr int kMaxNameLength = 32;

    virtual ~Project() = default;

    void Create(const std::string& rootPath, const std::string& name);
    // 0 when the file cannot be opened or is short (nothing changed then),
    // or holds no root path; else the scan's result.
    int Load(const std::string& fileName);
    // 0 when the root path is empty or longer than its field, or the file
    // cannot be written.
    int Save(const std::string& fileName) const;

    FolderNode m_root;
    int m_bLoaded = 0;
};

using ProjectList = std::vector<std::unique_ptr<Project>>;

// Files "Project0.set" .. "Project<number-1>.set" of the folder; those that
// load are appended. Returns how many.
int LoadProjectList(const std::string& folderSet, int number, ProjectList& projects);
// The loaded projects as files 0, 1, ... in list order; returns their count
// (the value to store as "Number").
int SaveProjectList(const std::string& folderSet, const ProjectList& projects);

// Whether two album names are one as the project files keep them (cut to
// the file's name field).
bool SameAlbumName(const std::string& a, const std::string& b);

// An album as its project file holds it.
struct AlbumFile {
    std::string root, name;
    // The same album: the same root and the same name as a file gives it back.
    bool Same(const AlbumFile& other) const;
};
AlbumFile AlbumFileOf(const Project& project);
// Files 0 .. number-1 as they are now; those that cannot be read are left out.
std::vector<AlbumFile> ReadAlbumFiles(const std::string& folderSet, int number);

// Held while a window reads or writes the project files and their count:
// another window of the album (another process) waits for it. Nothing is
// held when the folder cannot be opened.
class AlbumFilesLock {
public:
    explicit AlbumFilesLock(const std::string& folderSet);
    ~AlbumFilesLock();
    AlbumFilesLock(const AlbumFilesLock&) = delete;
    AlbumFilesLock& operator=(const AlbumFilesLock&) = delete;

private:
    int m_fd;
};

// SaveProjectList that keeps what other windows wrote: known holds the
// albums this window read or wrote, onDisk the files as they are now. An
// album of the disk this window does not know is kept, after the list; one
// it knew that is gone from the disk was deleted elsewhere and stays out.
// known then holds the projects written.
int SaveProjectList(const std::string& folderSet, const ProjectList& projects, const std::vector<AlbumFile>& onDisk,
                    std::vector<AlbumFile>& known);

// Where the folder or file at path points when it is a symbolic link;
// empty else.
std::string LinkTargetOf(const std::string& path);

} // namespace shelf
