/*
 * Runs the Search Photo window: a tree picks which of the four criteria lists the grid edits, and
 * Start reads the rows into criteria and folders for the shared search thread. The thread reports
 * back through WM_SEARCH_PHOTO with the path being scanned, each new hit's result index, or the
 * end of the search. Hits fill a thumbnail list whose item data indexes three parallel vectors of
 * thumbnails, paths and result records, and thumbnails are fetched only when first drawn.
 * m_searching switches the OK button between start and stop and gates the grid and Go To. Album
 * actions go out through function callbacks, each checked for emptiness before use.
 */
#include "album/tools/SearchDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/PhotoListModel.h"
#include "album/tools/SearchThread.h"
#include "editor/shell/FolderBrowser.h"
#include "editor/ui/BitmapMenu.h"
#include "platform/afx/Clipboard.h"
#include "platform/afx/MsgMap.h"
#include "platform/win/FileOps.h"
#include "platform/win/GlobalMemory.h"

#include <cstring>

namespace shelf {

namespace {

// OK button captions for the two states that SetSearching switches between.
constexpr char kStart[] = "Start Search";
constexpr char kStop[] = "Stop Search";

// Copies bytes into a new GMEM_FIXED block that the caller owns; returns null when allocation
// fails.
HGLOBAL fixedBlock(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (block)
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    if (block)
        GlobalUnlock(block);
    return block;
}

} // namespace

// WM_SEARCH_PHOTO comes from the search thread and WM_THUMBLIST_NOTIFY from the hit list, while
// the Go To button and the menu's go-to command share OnGoTo.
BEGIN_MESSAGE_MAP(CSearchDlg, CSkinDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_NOTIFY(TVN_SELCHANGED, kTree, OnTreeSelChanged)
    ON_MESSAGE(WM_SEARCH_PHOTO, OnSearchNotice)
    ON_MESSAGE(WM_THUMBLIST_NOTIFY, OnListNotice)
    ON_COMMAND(kGoTo, OnGoTo)
    ON_COMMAND(kGoToFolderCmd, OnGoTo)
    ON_COMMAND(kViewCmd, OnView)
    ON_COMMAND(kCopyCmd, OnCopy)
    ON_COMMAND(kCopyAllCmd, OnCopyAll)
END_MESSAGE_MAP()

CSearchDlg::CSearchDlg(CSearchThread& thread) : CSkinDialog(kTemplate, nullptr), m_thread(thread)
{
    m_wantBackdrop = 0;
}

// Stops a running search before the window goes, and detaches the thread's notices only when they
// still target this window, leaving any other target alone.
CSearchDlg::~CSearchDlg()
{
    if (m_searching)
        m_thread.StopSearch();
    if (m_thread.GetNotifyWindow() == m_hWnd)
        m_thread.SetNotifyWindow(nullptr);
    if (m_hWnd)
        DestroyWindow();
}

// Parented to the desktop rather than to an album window.
BOOL CSearchDlg::CreateHidden() { return Create(kTemplate, CWnd::FromHandle(::GetDesktopWindow())); }

void CSearchDlg::ShowOnTop()
{
    // Shows the window if needed, then makes it topmost so it stays above the album's windows;
    // GoTo explains why it must then step aside.
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Creates the grid and thumbnail list before the template's controls exist; the m_hWnd checks skip
// controls already made, and returning -1 aborts the window's creation.
int CSearchDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CSkinDialog::OnCreate(cs) == -1)
        return -1;
    if (!m_grid.m_hWnd && !m_grid.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, kGrid))
        return -1;
    if (!m_list.m_hWnd &&
        !m_list.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, kList))
        return -1;
    m_list.m_pDialog = this;
    m_list.SetBkColor(RGB(240, 240, 240));
    return 0;
}

BOOL CSearchDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // Makes this window the thread's notice target, which the destructor undoes only while the
    // target still points here.
    m_thread.SetNotifyWindow(m_hWnd);
    if (AfxGetApp() && (m_icon = AfxGetApp()->LoadIcon(kIcon)) != nullptr) {
        SetIcon(m_icon, TRUE);
        SetIcon(m_icon, FALSE);
    }
    m_tree.SubclassDlgItem(kTree, this);
    m_goToButton.SubclassDlgItem(kGoTo, this);
    m_goToButton.SetIcons(kGoToPicture, 0, 32, 32);
    m_goToButton.m_flatFocus = 1; // a Tab stop: the keys' place shows, as on the push buttons
    // Grid and list were made before the template's children: lift them,
    // and the tree before them again, so Tab goes tree, criteria, hits.
    m_list.BringWindowToTop();
    m_grid.BringWindowToTop();
    m_tree.BringWindowToTop();
    // The work area, as a maximised window would take it.
    RECT work{};
    // Keeps the template's size when the work area cannot be read or is empty.
    if (::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left)
        MoveWindow(&work);
    FillTree();
    // Go To stays disabled until a hit is selected (see OnListNotice).
    GetDlgItem(kGoTo)->EnableWindow(FALSE);
    return TRUE;
}

void CSearchDlg::FillTree()
{
    // The root's data 0 gives an empty grid when it is selected, and the groups get 1..4, the
    // numbers List expects.
    const HTREEITEM root = m_tree.InsertItem("Search Settings");
    m_tree.SetItemData(root, 0);
    const char* groups[] = {"General", "Image Shape", "Histograms and statistics", "Advance"};
    HTREEITEM first = nullptr;
    for (int i = 0; i < 4; ++i) {
        const HTREEITEM item = m_tree.InsertItem(groups[i], root);
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(i + 1));
        if (!first)
            first = item;
    }
    m_tree.Expand(root, TVE_EXPAND);
    // Selecting may already load a list through OnTreeSelChanged; the explicit call makes sure the
    // grid starts on General.
    m_tree.SelectItem(first);
    m_grid.SetParamList(m_rows.List(1));
}

void CSearchDlg::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    // Commits the grid's pending edit into the rows of the list being left, before the grid is
    // pointed at another list.
    m_grid.Commit();
    const HTREEITEM item = m_tree.GetSelectedItem();
    m_grid.SetParamList(m_rows.List(item ? static_cast<int>(m_tree.GetItemData(item)) : 0));
    m_grid.Invalidate();
    if (result)
        *result = 0;
}

// Lays out the window around the tree's template position: a settings group below the tree down to
// 40 px above the bottom, the hit list to its right, and a button row 35 px from the bottom.
// Returns early while the children do not exist yet.
void CSearchDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    CWnd* tree = GetDlgItem(kTree);
    if (!tree || !m_grid.m_hWnd || !m_list.m_hWnd)
        return;
    CRect t;
    tree->GetWindowRect(&t);
    ScreenToClient(&t);
    const CRect group(t.left, t.bottom + 10, t.right, cy - 40);
    if (CWnd* box = GetDlgItem(kSettings))
        box->MoveWindow(&group);
    // The grid is inset 8 px at the sides, 25 px at the top and 8 px at the bottom; for example,
    // with t.bottom 200 and cy 700 the group spans 210..660 and the grid 235..652.
    m_grid.MoveWindow(group.left + 8, group.top + 25, group.Width() - 16, group.Height() - 33);
    m_grid.SetLabelWidth(t.Width() - 140);
    // The list starts 5 px right of the tree, ends 5 px from the right edge, and shares the
    // group's bottom.
    m_list.MoveWindow(t.right + 5, t.top, cx - 5 - (t.right + 5), cy - 40 - t.top);
    // The path box runs from 5 px right of the 80 px Go To button to 5 px left of the Close button
    // at cx - 310.
    if (CWnd* path = GetDlgItem(kPathBox))
        path->MoveWindow(t.left + 85, cy - 35, cx - t.left - 400, 30);
    if (CWnd* go = GetDlgItem(kGoTo))
        go->MoveWindow(t.left, cy - 35, 80, 30);
    if (CWnd* close = GetDlgItem(IDCANCEL))
        close->MoveWindow(cx - 310, cy - 35, 150, 30);
    if (CWnd* start = GetDlgItem(IDOK))
        start->MoveWindow(cx - 150, cy - 35, 140, 30);
    Invalidate();
}

// Disables the grid during a search so the criteria cannot change under it. Go To is switched off
// on start but not back on at stop; the next selection change re-enables it.
void CSearchDlg::SetSearching(bool on)
{
    m_searching = on;
    SetDlgItemText(IDOK, on ? kStop : kStart);
    m_grid.EnableWindow(on ? FALSE : TRUE);
    if (on)
        GetDlgItem(kGoTo)->EnableWindow(FALSE);
}

void CSearchDlg::StopSearching()
{
    m_thread.StopSearch();
    SetSearching(false);
}

// OK serves as both Start and Stop, depending on m_searching.
void CSearchDlg::OnOK()
{
    if (m_searching) {
        StopSearching();
    } else {
        // Commits a pending grid edit so that Read sees it.
        m_grid.Commit();
        SearchCriteria criteria;
        std::vector<std::string> folders;
        // An empty scope callback gives an empty scope, which Read rejects with 66 unless the
        // scope row is set to all albums.
        const int error = m_rows.Read(m_scope ? m_scope() : SearchScope{}, criteria, folders);
        if (error) {
            std::string text = theAlbumTexts.GetText(error);
            // Date errors add the expected form, and when a list from the last search is kept, the
            // message says so.
            if (error == 68 || error == 69)
                text.append("\n").append(SearchCriteriaRows::kDateForm);
            if (m_list.GetItemCount() > 0)
                text += "\nThe search did not start: the photos listed are those of the last search.";
            MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        } else {
            // Old hits are cleared before the thread starts, so the new search's hits never mix
            // with them.
            ClearHits();
            m_thread.StartSearch(std::move(criteria), std::move(folders));
            SetSearching(true);
            m_list.RedrawWindow();
        }
    }
    // The path box is cleared on every path through OK: start, stop or error.
    SetDlgItemText(kPathBox, "");
}

// Close stops any search, clears the hits and hides the window rather than destroying it.
void CSearchDlg::OnCancel()
{
    if (m_searching)
        StopSearching();
    SetDlgItemText(kPathBox, "");
    ClearHits();
    ShowWindow(SW_HIDE);
}

// Clears the list and the three parallel vectors together, since item data indexes into all of
// them.
void CSearchDlg::ClearHits()
{
    m_list.DeleteAllItems();
    m_thumbs.clear();
    m_paths.clear();
    m_hits.clear();
    GetDlgItem(kGoTo)->EnableWindow(FALSE);
}

// wParam 0 is the path being scanned, shown only while searching. wParam 1 carries a new hit's
// result index in lParam, taken only while the window is visible. wParam 2 ends the search through
// OnOK's stop branch. Progress and end notices arriving once m_searching is false are dropped.
LRESULT CSearchDlg::OnSearchNotice(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_searching)
        SetDlgItemText(kPathBox, m_thread.Search().LatestPath().c_str());
    else if (wParam == 1 && IsWindowVisible())
        AddHit(static_cast<int>(lParam));
    else if (wParam == 2 && m_searching)
        OnOK();
    return 0;
}

void CSearchDlg::AddHit(int index)
{
    std::string path, name;
    if (!m_thread.Search().GetResult(index, &path, &name, nullptr))
        return;
    // The thumbnail is taken when its cell is first drawn: hits scrolled past
    // during a fast search are never unpacked.
    auto thumb = std::make_unique<CQLImage>();
    // The list keeps the raw thumbnail pointer, which stays valid because m_thumbs owns the image
    // through a unique_ptr that can move without moving the image.
    const int item = m_list.AddItem(name.c_str(), thumb.get());
    // Item data is the new hit's position in the parallel vectors, taken before they grow; for
    // example, with three hits stored, the fourth item gets 3.
    m_list.SetItemData(item, static_cast<DWORD_PTR>(m_paths.size()));
    m_thumbs.push_back(std::move(thumb));
    m_paths.push_back(path);
    // Keeps the search's own result index for the later thumbnail fetch, with thumbTaken starting
    // false.
    m_hits.push_back({index, false});
    m_list.EnsureVisible(item);
    m_list.Invalidate();
}

// Fetches a hit's thumbnail, at most once, into the image the list already holds. The flag is set
// before the call, so a failed fetch is not retried.
void CSearchDlg::TakeHitThumb(int item)
{
    if (item < 0 || item >= m_list.GetItemCount())
        return;
    const auto at = static_cast<std::size_t>(m_list.GetItemData(item));
    if (at >= m_hits.size() || m_hits[at].thumbTaken)
        return;
    m_hits[at].thumbTaken = true;
    m_thread.Search().GetResult(m_hits[at].index, nullptr, nullptr, m_thumbs[at].get());
}

// Returns the path of a list row through its item data, or an empty string when the row or the
// data is out of range.
std::string CSearchDlg::HitPath(int index) const
{
    if (index < 0 || index >= m_list.GetItemCount())
        return {};
    const auto at = static_cast<std::size_t>(m_list.GetItemData(index));
    return at < m_paths.size() ? m_paths[at] : std::string();
}

std::vector<std::string> CSearchDlg::SelectedHitPaths() const
{
    std::vector<std::string> paths;
    // Walks the selection from the first selected row until GetNextSelected returns a negative
    // value.
    for (int i = m_list.GetCurSel(); i >= 0; i = m_list.GetNextSelected(i))
        paths.push_back(HitPath(i));
    return paths;
}

// Only selection changes matter: the selected hit's path goes to the path box, which OnGoTo reads,
// and Go To is enabled only while no search runs.
LRESULT CSearchDlg::OnListNotice(WPARAM wParam, LPARAM)
{
    if (wParam != kThumbSelChanged)
        return 0;
    const int selected = m_list.GetCurSel();
    if (selected >= 0) {
        SetDlgItemText(kPathBox, HitPath(selected).c_str());
        GetDlgItem(kGoTo)->EnableWindow(m_searching ? FALSE : TRUE);
    } else {
        GetDlgItem(kGoTo)->EnableWindow(FALSE);
    }
    return 0;
}

// Acts on the path box text, so the button and the menu's go-to command both use the last selected
// hit's path.
void CSearchDlg::OnGoTo()
{
    CString path;
    GetDlgItemText(kPathBox, path);
    GoTo(path.GetString());
}

void CSearchDlg::GoTo(const std::string& path)
{
    if (path.empty() || !m_goTo)
        return;
    // This window stays above the album's, which cannot come forward over
    // it: it steps aside, its hits kept, until Search Photo shows it again.
    // A search still running stops first, as on Close: hits that came
    // while hidden would be lost.
    if (m_searching)
        StopSearching();
    ShowWindow(SW_HIDE);
    m_goTo(path);
}

// Defers the go-to by 500 ms through kOpenTimer. A second call before it fires replaces m_openPath
// and restarts the timer, since SetTimer with the same id resets it.
void CSearchDlg::OpenHit(int index)
{
    m_openPath = HitPath(index);
    if (m_openPath.empty())
        return;
    ::SetCursorPos(0, 0);
    // The album goes there after a pause, without holding up this window.
    SetTimer(kOpenTimer, 500, nullptr);
}

void CSearchDlg::OnTimer(UINT_PTR id)
{
    if (id != kOpenTimer)
        return;
    // Killed first so that the timer fires only once.
    KillTimer(kOpenTimer);
    const std::string path = std::move(m_openPath);
    // Cleared after the move, since a moved-from string's content is unspecified.
    m_openPath.clear();
    GoTo(path);
}

// Go To, View and Copy are greyed out when nothing is selected, while Copy All keeps the menu
// resource's state. The popup's commands reach this dialog's message map because this window is
// passed as the owner.
void CSearchDlg::ShowHitMenu(CPoint screen)
{
    CBitmapMenu menu;
    if (!menu.LoadMenu(kMenu))
        return;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        const UINT state = m_list.GetCurSel() >= 0 ? MF_ENABLED : MF_GRAYED;
        for (UINT id : {kGoToFolderCmd, kViewCmd, kCopyCmd})
            popup->EnableMenuItem(id, MF_BYCOMMAND | state);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    }
    menu.DestroyMenu();
}

// Passes every hit path in list order together with the selected row, not just the selection.
void CSearchDlg::OnView()
{
    const int selected = m_list.GetCurSel();
    if (selected < 0 || !m_view)
        return;
    std::vector<std::string> paths;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        paths.push_back(HitPath(i));
    m_view(std::move(paths), selected);
}

// Puts the selected hits on the clipboard as CF_HDROP. Returns false when nothing is selected,
// when allocation fails, or when the clipboard cannot be opened or does not take the data.
bool CSearchDlg::CopySelected()
{
    const std::vector<std::string> paths = SelectedHitPaths();
    if (paths.empty())
        return false;
    HGLOBAL block = fixedBlock(MakeDropBlock(paths));
    if (!block)
        return false;
    if (!OpenClipboard()) {
        GlobalFree(block);
        MessageBox("Cannot open the Clipboard", nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    ::EmptyClipboard();
    // On success the clipboard owns the block, so it is freed here only when SetClipboardData
    // fails.
    const bool placed = ::SetClipboardData(CF_HDROP, block) != nullptr;
    if (!placed)
        GlobalFree(block);
    ::CloseClipboard();
    // A later paste in the album copies these rather than moving them.
    if (placed && m_clearCutMark)
        m_clearCutMark();
    return placed;
}

void CSearchDlg::OnCopy() { CopySelected(); }

// Copies every hit into the folder through the shell, which shows its own progress and prompts
// because fFlags is 0. Returns SHFileOperationA's result, or 0 when there are no hits.
int CSearchDlg::CopyAllTo(const std::string& folder)
{
    if (m_paths.empty())
        return 0;
    std::string from;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        from += HitPath(i) + '\0';
    from += '\0';
    const std::string to = folder + '\0';
    const std::string title = theAlbumTexts.GetText(72);
    SHFILEOPSTRUCT op{};
    op.hwnd = m_hWnd;
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = 0;
    op.lpszProgressTitle = title.c_str();
    return SHFileOperationA(&op);
}

void CSearchDlg::OnCopyAll()
{
    char folder[MAX_PATH] = {};
    // Copies only when a folder was picked and its path is non-empty.
    if (BrowseForFolder(folder, theAlbumTexts.GetText(72), this, nullptr, nullptr) && folder[0])
        CopyAllTo(folder);
}

} // namespace shelf
