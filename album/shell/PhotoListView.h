// The main window's list of the open folder's photos and subfolders: the
// detail columns, the overlay marks, the tick box, opening, the context
// menu, the clipboard, dragging out, dropping in, deleting and the orders.
#pragma once

#include "album/shell/AnalyseThread.h"
#include "album/shell/PhotoListModel.h"
#include "album/shell/ShownExif.h"
#include "album/shell/ThumbListCtrl.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace shelf {

// To the main window: enter a folder (wParam its tree item, lParam its node).
inline constexpr UINT WM_SELECT_FOLDER = WM_USER + 2457;
// Posted to the list itself: wParam the entry, lParam its generation.
inline constexpr UINT WM_LIST_REPAINT_ENTRY = WM_USER + 2463;

// One line of a report of files that could not be changed: the file's name
// and why, from the failed call's error code and the system's errno value
// the call left (0 when there is none).
std::string FileFailureLine(const std::string& path, DWORD error, int systemError = 0);
// The same for a rename of from to to: a name in the way or too long is the
// new one's, anything else the old one's.
std::string RenameFailureLine(const std::string& from, const std::string& to, DWORD error, int systemError);
// "<name>: why", for a photo that could not be read.
std::string UnreadableText(const std::string& path);

class CPhotoListView : public CThumbListCtrl, public IAnalyseNotify {
    DECLARE_DYNAMIC(CPhotoListView)
public:
    static constexpr UINT kMenu = 148;
    static constexpr int kDragSquare = 10;

    CPhotoListView() = default;
    ~CPhotoListView() override;

    // The fill: the present entries of the model in its order (sorted by
    // sortMode when every entry is complete). Takes the entries' lock
    // itself while it reads them.
    void Fill(const FolderEntries& model, int sortMode);
    void SortItems() override;
    void SortByTime();
    void OnCopyRequest() override;
    void OnPasteRequest() override;
    BOOL CanPaste();
    void OnDeleteKey() override;
    // The question Delete asks over these paths.
    static std::string DeleteQuestion(const std::vector<std::string>& paths);
    void OpenItem(int index) override;
    HICON GetItemIcon(int index) override;
    void DrawThumbnailCell(int index, CDC* dc) override;
    void DrawDetailLine(int index, CDC* dc) override;

    // The current folder followed by the first selected entry's name; empty
    // without a selection.
    std::string GetSelectedPath() const;
    int GetSelectedFiles(std::vector<std::string>& files) const;
    BOOL SelectItemByText(const char* text);
    int FindItemByPath(const char* path) const;
    int GetContentHeight() const { return m_geo.content; }
    int GetScrollOffset() const { return m_geo.scroll; }
    void SetScrollOffset(int offset)
    {
        ScrollTo(offset);
        UpdateScrollBar();
    }
    int GetFirstVisibleItem() const;
    int GetRowTop(int index) const { return index / m_geo.columns * m_geo.cellHeight; }
    // The path of an item, from its entry's name (never the shortened caption).
    std::string ItemPath(int index) const;
    const std::string& GetFolder() const { return m_folder; }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // Fills the list again from the album's model, selecting keep's entries.
    void Reload(const std::vector<const PhotoEntry*>& keep = {});
    std::vector<const PhotoEntry*> SelectedEntries() const;
    // After files came or went: the folder read again from disk.
    void RefreshFolder();
    // The main window's cut flag; the owner points it at its own.
    int* m_pCutFlag = nullptr;
    // Photos open in the View Photo dialog, which lives a library above the
    // list: its owner hands the list the routine (paths in list order, index).
    std::function<void(std::vector<std::string>, int)> m_openPhoto;
    // After files came or went: the tree branch and the list from disk
    // (the layout window's refresh); without it the model rescans alone.
    std::function<void()> m_refreshFolder;
    // An entry the thumbnail thread has just brought up to date.
    std::function<void(const PhotoEntry*)> m_entryRepainted;
    // The present photos' paths in list order; *selected becomes the first
    // selected one's place among them (0 when none).
    std::vector<std::string> PhotoPaths(int* selected) const;

    // The thumbnail thread's side.
    void RepaintEntry(PhotoEntry* entry, std::uint64_t generation) override;
    void DropItems() override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg LRESULT OnRepaintEntry(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool InCorner(int index, CPoint point) const;
    std::vector<std::string> SelectedPaths(bool filesOnly) const;
    void StartDrag(UINT flags, CPoint point);
    // The list's menu (148) at the point on the screen, for the selection.
    void ShowMenu(CPoint screen);
    void RebuildIndex();
    std::unique_lock<std::mutex> LockEntries() const;
    // The photo's own shutter and flash, read once each time it is written.
    const ShownExif& ShownFor(int index, const PhotoEntry& entry);

    std::string m_folder; // ends in '/'
    std::uint64_t m_generation = 0;
    bool m_generationKnown = false;
    int m_sortMode = 0;
    std::unordered_map<const PhotoEntry*, int> m_indexOf;
    struct Shown {
        SYSTEMTIME written;
        ShownExif shown;
    };
    std::unordered_map<const PhotoEntry*, Shown> m_shown; // emptied with the list: entries come and go
    BOOL m_dragging = FALSE;
    // A press on a selected photo: a drag once the pointer leaves the square.
    BOOL m_dragArmed = FALSE;
};

} // namespace shelf
