// The owner of the open folder's entries: it opens folders, hands their
// photos to the thumbnail thread and tells the main frame when a folder's
// thumbnails are all ready (WM_USER+2440).
#pragma once

#include "album/shell/AnalyseThread.h"
#include "album/shell/FolderEntries.h"

#include <atomic>
#include <string>
#include <thread>

namespace shelf {

class AlbumScanner {
public:
    // Starts the thumbnail thread.
    AlbumScanner();
    // Shutdown.
    ~AlbumScanner();
    AlbumScanner(const AlbumScanner&) = delete;
    AlbumScanner& operator=(const AlbumScanner&) = delete;

    // Saves the open folder's finished entries, frees them, then stops and
    // joins the thumbnail thread; the scanner does nothing afterwards.
    void Shutdown();
    int OpenFolder(FolderNode* node);
    // No folder; the old folder's jobs are dropped before it returns.
    void CloseFolder();
    // The open folder again from disk; queued jobs are dropped and made
    // again. 0 when no folder is open.
    int Rescan();
    // Queues the entry's thumbnail to be made again (exact mode) on the
    // thumbnail thread; with reread its information is read again too.
    void RebuildThumbnail(PhotoEntry* entry, bool reread = false);
    // Queues again the thumbnails of the open folder's photos whose files
    // were written since they were made (another program saved them); how many.
    int RebuildChangedThumbnails();
    // Whether the open folder's names changed on disk since it was last
    // scanned (FolderEntries::ListingChanged).
    bool ListingChanged();
    int IsAllComplete();
    // Not while holding the thread's mutex; the old list is no longer
    // called once it returns.
    void SetNotifyList(IAnalyseNotify* list);
    // A folder that became ready before there was a window is announced now.
    void SetNotifyWindow(HWND hwnd);
    // The thumbnail thread, holding the mutex, at the end of a pass. It
    // frees no entry: the list may hold them, and only its own thread may
    // tell it to let go.
    void OnPassComplete();

    CAnalyseThread* GetThread() const { return m_pThread; }

    FolderEntries m_model;          // guarded by the thread's mutex
    std::uint64_t m_serial = 0;     // counts folder openings and rescans; guarded too
    // Where the date albums go: the folder of the album's profile (the
    // program folder unless that is read-only), or empty for the running
    // program's own folder; set before the first folder is opened.
    std::string m_programFolder;

private:
    void BeforeFree();
    // Waits for the write of the folder left last (all of it, or only when
    // it is path's).
    void FinishLeftWrite(const std::string* path = nullptr);

    CAnalyseThread* m_pThread = nullptr;
    HWND m_hNotify = nullptr; // guarded by the mutex
    bool m_bReadyPending = false;
    // The folder being left is written here, off the caller's path (the
    // write is synced to disk and can take long on a busy one).
    std::thread m_leftWrite;
    std::string m_leftPath;
};

} // namespace shelf
