// The editor's one open photo: the current image, its path and size, its
// EXIF record, its undo history and the list of photos in its folder.
#pragma once

#include "editor/shell/AsyncSaveThread.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/FolderPhotoList.h"
#include "editor/shell/UndoHistory.h"
#include "imagecore/QLImage.h"

#include <climits>
#include <string>

#include <sys/stat.h>

class CBitmapMenu;
class CComplexImageUtils;

// The undo history whose snapshots the writer thread puts into the file.
class AsyncUndoHistory : public UndoHistory {
public:
    AsyncUndoHistory() = default;
    // The writer finishes first; the base then removes the file.
    ~AsyncUndoHistory() override = default;

    // Queues the block at the write position; 0 once a write has failed.
    int WriteBlock(std::unique_ptr<BYTE[]> data, DWORD length, LONGLONG* offset) override;
    CAsyncSaveThread& GetWriter() { return m_writer; }

protected:
    void WaitForWrites() override { m_writer.WaitUntilIdle(); }

private:
    CAsyncSaveThread m_writer;
};

// The effect plug-ins' pop-up menus: one for the function bar's plug-in
// button, one for the frame's image menu. Built by the function bar; both
// live as long as the program, like the menus they are inserted into.
class PluginMenu {
public:
    // Creates both pop-ups from the plug-in table once; 1 from then on.
    int Build();

    int m_built = 0;
    CBitmapMenu* m_popup = nullptr;
    // Held by pointer: the headless core is built without the menus.
    CBitmapMenu* m_embedded = nullptr;
};

// What a photo's file was on disk when the editor read it or last wrote it:
// enough to tell cheaply that another program has since written, replaced
// or removed it.
struct FileIdentity {
    std::string path; // as it was named; empty when none is known
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // The regular file at path as it is now; none when there is none.
    static FileIdentity Of(const char* path);
    bool Known() const { return !path.empty(); }
    // The same file, unchanged: same place, size and modification time.
    bool Same(const FileIdentity& other) const;
    // path names this file: its path, or another name of the same file.
    bool NamedBy(const char* path) const;
};

class CPhotoDocument {
public:
    CPhotoDocument();
    virtual ~CPhotoDocument();
    CPhotoDocument(const CPhotoDocument&) = delete;
    CPhotoDocument& operator=(const CPhotoDocument&) = delete;

    // Forgets the photo: state 0, history reset, image freed, path and size
    // emptied, so nothing can later be saved over an unrelated file; the kit
    // object is deleted.
    void Clear();
    // The photo's file name up to its first full stop into out (empty when
    // the name begins with one); returns the place of that full stop in
    // m_path, or of its end.
    const char* GetFileTitle(char* out) const;
    // Pixels loaded, as the command-enabling handlers test.
    BOOL IsLoaded() const { return m_image.GetAreaByteSize() != 0; }
    // Differs from the photo's file, or has no file at all.
    BOOL IsModified() const { return m_history.IsModified() || (IsLoaded() && m_path[0] == '\0'); }
    // A new photo in m_image: whether its alpha is its own transparency (a
    // file with alpha was opened) holds for the rest of its editing, through
    // every edit and undo step.
    void TakeOwnAlpha();
    // m_image as the saves write it: with alpha only when the photo's own.
    const CQLImage& ImageToSave();
    // m_exif as the saves write it: the pictures the photo's file holds
    // after the first turned as the photo was.
    ExifInfo& ExifToSave();

    // The photo's file is as it is now on disk: after it was opened, and
    // after the editor's own save onto it.
    void RememberFile() { m_file = FileIdentity::Of(m_path); }
    // path names the file the photo was opened from (by another name too).
    BOOL IsOwnFile(const char* path) const;
    // path names the camera RAW file the photo was developed from (by
    // another name too): no save may write there.
    BOOL IsDevelopedFrom(const char* path) const { return m_developedFrom.NamedBy(path); }
    // What became of the photo's own file since it was remembered.
    enum FileChange { kFileAsRemembered, kFileChanged, kFileGone };
    FileChange GetFileChange() const;

    CQLImage m_image;
    BOOL m_ownAlpha = FALSE;
    int m_state = 0;
    ExifInfo m_exif;
    char m_path[PATH_MAX] = {}; // as long as the file system allows, with its end
    int m_fileSize = 0;
    // The file at m_path as the photo was read from it; none for a photo
    // without a file of its own.
    FileIdentity m_file;
    // The camera RAW file the photo was developed from, as it was then; none
    // for any other photo.
    FileIdentity m_developedFrom;
    AsyncUndoHistory m_history;
    PluginMenu m_pluginMenu;
    CComplexImageUtils* m_kit = nullptr; // the -i mode's QuilloKit object
    // A frame edit job works on the photo: until its done notice nothing
    // else may change the photo or its history.
    BOOL m_editing = FALSE;
    FolderPhotoList m_folderList;
};

// The editor's document, made before the application starts.
extern CPhotoDocument thePhotoDocument;
