/*
 * Runs the album window's left pane. A tab strip switches between user albums, fixed drives and a
 * month timeline, and back/forward buttons walk the history. A tree control shows the FolderNode
 * branches and a list shows the timeline. Each tree item carries its node pointer as item data and
 * each node records its item in m_hItem, so the two are rebuilt together with ClearTreeItems and
 * InsertItems. Selecting an item opens its folder in the scanner; m_quiet is raised around changes
 * made by code so that those do not open folders. Deleting, renaming, expanding and dropping all
 * keep the scanner's open folder valid when nodes are freed.
 */
#include "album/shell/FolderPane.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/CommandBar.h"
#include "album/shell/FileFailure.h"
#include "album/shell/LayoutWnd.h"
#include "album/shell/RenameDlg.h"
#include "album/shell/TimelineMonths.h"
#include "editor/ui/BitmapMenu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/win/Drives.h"
#include "platform/win/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace shelf {

BEGIN_MESSAGE_MAP(CFolderTree, CTreeCtrl)
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

void CFolderTree::OnDropFiles(HDROP drop)
{
    // Without a pane, the drop handle is still finished so that it is released.
    if (m_pPane)
        m_pPane->DropFiles(drop);
    else
        ::DragFinish(drop);
}

// Posted to the pane itself: select the open folder's item once an
// expansion that replaced it has finished.
static constexpr UINT kReselectMessage = WM_USER + 2471;
// Told after the tree's notification has ended, not inside it.
static constexpr UINT kFolderGoneMessage = WM_USER + 2472;

BEGIN_MESSAGE_MAP(CFolderPane, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_TABSTRIP_CHANGED, OnTabChanged)
    ON_MESSAGE(kReselectMessage, OnReselect)
    ON_MESSAGE(kFolderGoneMessage, OnFolderGone)
    ON_NOTIFY(TVN_SELCHANGED, kTree, OnSelChanged)
    ON_NOTIFY(TVN_ITEMEXPANDING, kTree, OnItemExpanding)
    ON_NOTIFY(TVN_ENDLABELEDIT, kTree, OnEndLabelEdit)
    ON_NOTIFY(TVN_KEYDOWN, kTree, OnTreeKeyDown)
    ON_NOTIFY(LVN_ITEMCHANGED, kTimeline, OnTimelineChanged)
END_MESSAGE_MAP()

namespace {

const char kNoAlbum[] = "You have not create any album.So you can not switch to album mode.";

// This is the scanner model's open folder, which can be a node of any project, or null.
FolderNode* CurrentFolder() { return theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr; }

bool Holds(const FolderNode& node, const FolderNode* folder)
{
    // The walk goes up from folder, so the result is true when node is folder itself or one of its
    // ancestors; for example, node "/a/" holds "/a/b/c/".
    for (const FolderNode* n = folder; n; n = n->m_pParent)
        if (n == &node)
            return true;
    return false;
}

} // namespace

// ---- creation and drawing --------------------------------------------------

int CFolderPane::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    for (int i = 0; i < 3; ++i)
        m_tabs.AddTab(&m_tabPages[i], theAlbumTexts.GetText(86 + i), i);
    if (!m_tabs.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), this, kTabStrip))
        return -1;
    // Without an album, the bare file name is used instead of a skin path.
    auto skin = [](const char* face) { return theAlbum ? theAlbum->GetSkinPath(face) : std::string(face); };
    const std::string texture = skin("3dface.bmp");
    if (!m_back.Create("", CRect(5, 24, 29, 48), this, kBack, skin("folder_back.bmp").c_str(), nullptr, 1) ||
        !m_forward.Create("", CRect(30, 24, 54, 48), this, kForward, skin("folder_forward.bmp").c_str(), nullptr, 1))
        return -1;
    m_back.SetTexture(texture.c_str());
    m_forward.SetTexture(texture.c_str());
    m_images.Create(kImages, 16, 4, RGB(0, 255, 0));
    // The pane is set before Create, so drops arriving once the tree exists reach it.
    m_tree.m_pPane = this;
    if (!m_tree.Create(kTreeStyle, CRect(0, 0, 100, 100), this, kTree))
        return -1;
    m_tree.SetBkColor(kBackground);
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_tree.DragAcceptFiles(TRUE);
    if (!m_timeline.Create(kListStyle, CRect(0, 0, 100, 100), this, kTimeline))
        return -1;
    m_timeline.SetBkColor(kBackground);
    m_timeline.SetTextBkColor(kBackground);
    m_timeline.SetImageList(&m_images, LVSIL_SMALL);
    m_timeline.InsertColumn(0, "", LVCFMT_LEFT, 200);
    // The saved mode defaults to fixed disk. LoadProjects may still change it before BuildTree
    // shows it.
    m_mode = static_cast<int>(AfxGetApp()->GetProfileInt("Project", "ShowAllFixedDisk", kModeFixedDisk));
    LoadProjects();
    BuildTree();
    return 0;
}

void CFolderPane::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // OnSize can arrive before the tree exists, and then nothing is moved. The tree and the
    // timeline share one rectangle, and ShowMode shows only one of them.
    if (!m_tree.m_hWnd)
        return;
    m_tabs.MoveWindow(1, 0, cx - 3, 24);
    m_back.MoveWindow(5, 24, 24, 24);
    m_forward.MoveWindow(30, 24, 24, 24);
    m_tree.MoveWindow(1, 50, cx - 7, cy - 53);
    m_timeline.MoveWindow(1, 50, cx - 7, cy - 53);
    // The column never gets narrower than 50 pixels, even in a very narrow pane.
    m_timeline.SetColumnWidth(0, std::max(cx - 30, 50));
}

BOOL CFolderPane::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    if (theAlbum && theAlbum->m_patternBrush.GetSafeHandle())
        pDC->FillRect(&client, &theAlbum->m_patternBrush);
    else
        pDC->FillSolidRect(&client, RGB(192, 192, 192));
    pDC->FillSolidRect(client.right - 5, 0, 5, client.Height(), RGB(128, 128, 128));
    pDC->Draw3dRect(&client, RGB(192, 192, 192), RGB(0, 0, 0));
    // This frame is drawn around the area where the tree and the timeline sit, below the buttons.
    CRect tree(0, 49, client.right - 5, client.bottom - 2);
    pDC->Draw3dRect(&tree, RGB(128, 128, 128), RGB(255, 255, 255));
    return TRUE;
}

BOOL CFolderPane::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (pWnd == &m_back || pWnd == &m_forward) {
        ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursor)));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---- projects ------------------------------------------------------------------

bool CFolderPane::HasUserProjects() const
{
    // The loaded flag marks the user's albums; drive projects have it at 0.
    return theAlbum && std::any_of(theAlbum->m_projects.begin(), theAlbum->m_projects.end(),
                                   [](const auto& p) { return p->m_bLoaded != 0; });
}

void CFolderPane::ForgetProjects(bool drivesOnly)
{
    // The scanner must not keep a pointer into nodes that are about to be freed. So when the open
    // folder lies in a project being dropped (every project, or the drive projects only), the
    // folder is closed and the list emptied.
    FolderNode* current = CurrentFolder();
    if (!current)
        return;
    for (const auto& project : theAlbum->m_projects)
        if ((!drivesOnly || !project->m_bLoaded) && Holds(project->m_root, current)) {
            theAlbum->m_scanner.CloseFolder();
            ReloadList();
            return;
        }
}

void CFolderPane::LoadProjects()
{
    if (!theAlbum)
        return;
    // This must run before the projects are cleared, because clearing frees their nodes.
    ForgetProjects(false);
    // Deleting the selected item can send a selection change, and m_quiet keeps that change from
    // opening a folder.
    ++m_quiet;
    if (m_tree.m_hWnd)
        m_tree.DeleteAllItems();
    --m_quiet;
    theAlbum->m_projects.clear();
    {
        // Not while another window of the album writes them.
        AlbumFilesLock lock(theAlbum->m_folderSet);
        // The count and the files are read under one lock, so they match. m_knownAlbums records
        // what was on disk for the merge in SaveProjects.
        const int number = static_cast<int>(AfxGetApp()->GetProfileInt("Project", "Number", 0));
        m_knownAlbums = ReadAlbumFiles(theAlbum->m_folderSet, number);
        LoadProjectList(theAlbum->m_folderSet, number, theAlbum->m_projects);
    }
    // Album mode with no albums would show nothing, so the pane falls back to fixed disk; drives
    // follow the albums in both other modes.
    if (theAlbum->m_projects.empty() && m_mode == kModeAlbum)
        m_mode = kModeFixedDisk;
    if (m_mode != kModeAlbum)
        AddFixedDrives();
}

void CFolderPane::SaveProjects()
{
    if (!theAlbum)
        return;
    // Another window of the album may have added or deleted albums since
    // this one read them: what it wrote is read first, and kept.
    AlbumFilesLock lock(theAlbum->m_folderSet);
    CWinApp* app = AfxGetApp();
    // The count and the files are read again under the lock, merged with this window's albums, and
    // the count written is the number of files that now exist.
    const int number = static_cast<int>(app->GetProfileInt("Project", "Number", 0));
    const int count = SaveProjectList(theAlbum->m_folderSet, theAlbum->m_projects,
                                      ReadAlbumFiles(theAlbum->m_folderSet, number), m_knownAlbums);
    app->WriteProfileInt("Project", "Number", count);
}

// When set, this source replaces the system's list of fixed drives.
std::function<std::vector<qlwin::FixedDrive>()> CFolderPane::s_driveSource;

void CFolderPane::AddFixedDrives()
{
    for (const qlwin::FixedDrive& drive : s_driveSource ? s_driveSource() : qlwin::GetFixedDrives()) {
        auto project = std::make_unique<Project>();
        // Drive projects stay unloaded, so they are never saved, and album mode removes them.
        project->Create(drive.root, qlwin::DriveLabel(drive));
        theAlbum->m_projects.push_back(std::move(project));
    }
}

// ---- the tree --------------------------------------------------------------------

void CFolderPane::InsertItems(FolderNode* node, HTREEITEM parent, HTREEITEM after)
{
    // Only a node without an item gets one, so calling this again on a branch adds just the nodes
    // that are new. The item data is the node pointer, which NodeOf reads back.
    if (!node->m_hItem)
        node->m_hItem = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                          node->m_label.c_str(), 0, 1, 0, 0, reinterpret_cast<LPARAM>(node), parent,
                                          after);
    // When the insert fails, the children are skipped, since they would have no parent item.
    if (!node->m_hItem)
        return;
    // A child added later goes in behind its node's previous sibling.
    HTREEITEM previous = TVI_FIRST;
    for (const auto& child : node->m_children) {
        InsertItems(child.get(), node->m_hItem, previous);
        if (child->m_hItem)
            previous = child->m_hItem;
    }
}

void CFolderPane::BuildTree()
{
    if (!theAlbum)
        return;
    ++m_quiet;
    m_tree.DeleteAllItems();
    // DeleteAllItems made every stored handle stale; if they were not cleared, InsertItems would
    // skip every node.
    for (const auto& project : theAlbum->m_projects)
        project->m_root.ClearTreeItems();
    for (const auto& project : theAlbum->m_projects)
        InsertItems(&project->m_root, TVI_ROOT);
    --m_quiet;
    // This runs after m_quiet is back to 0, so selecting the first root also opens it through
    // OnSelChanged.
    if (!theAlbum->m_projects.empty() && theAlbum->m_projects.front()->m_root.m_hItem)
        m_tree.SelectItem(theAlbum->m_projects.front()->m_root.m_hItem);
    ShowMode();
}

FolderNode* CFolderPane::NodeOf(HTREEITEM item) const
{
    return item ? reinterpret_cast<FolderNode*>(m_tree.GetItemData(item)) : nullptr;
}

FolderNode* CFolderPane::GetSelectedNode() const { return NodeOf(m_tree.GetSelectedItem()); }

// The project whose root path is a prefix of path is chosen, and the rest is walked segment by
// segment using the exact m_name. For example, "/a/b/c/" under root "/a/" matches "b", then "c". A
// node without a tree item sends the search on to the next project.
FolderNode* CFolderPane::FindNode(const std::string& path) const
{
    if (!theAlbum)
        return nullptr;
    for (const auto& project : theAlbum->m_projects) {
        FolderNode* node = &project->m_root;
        const std::string rootPath = node->GetPath();
        if (path.compare(0, rootPath.size(), rootPath) != 0)
            continue;
        std::string rest = path.substr(rootPath.size());
        while (node && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            FolderNode* next = nullptr;
            for (const auto& child : node->m_children)
                if (child->m_name == name)
                    next = child.get();
            node = next;
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        if (node && node->m_hItem)
            return node;
    }
    return nullptr;
}

void CFolderPane::SelectFolder(const std::string& path)
{
    // Expanding an item runs RefreshNode, which can replace nodes, so the path is looked up again
    // in each round. The topmost collapsed ancestor is expanded per round, and there are at most
    // 64 rounds.
    for (int round = 0; round < 64; ++round) {
        FolderNode* node = FindNode(path);
        if (!node)
            return;
        HTREEITEM collapsed = nullptr;
        for (const FolderNode* up = node->m_pParent; up; up = up->m_pParent)
            if (up->m_hItem && !(m_tree.GetItemState(up->m_hItem, TVIS_EXPANDED) & TVIS_EXPANDED))
                collapsed = up->m_hItem; // the topmost one
        if (!collapsed) {
            m_tree.SelectItem(node->m_hItem);
            return;
        }
        m_tree.Expand(collapsed, TVE_EXPAND);
    }
}

LRESULT CFolderPane::OnReselect(WPARAM, LPARAM)
{
    FolderNode* current = CurrentFolder();
    // This is posted by RefreshNode. It does nothing when the open folder's item is already
    // selected or has no item.
    if (!current || !current->m_hItem || m_tree.GetSelectedItem() == current->m_hItem)
        return 0;
    // The folder is already open, so m_quiet keeps the selection from reopening it.
    ++m_quiet;
    SelectFolder(current->GetPath());
    --m_quiet;
    return 0;
}

// ---- modes -------------------------------------------------------------------------

void CFolderPane::ShowMode()
{
    if (m_mode == kModeTimeline) {
        // A timeline without months falls back to fixed disk and drops the folder to return to.
        FillTimeline();
        if (m_timeline.GetItemCount() == 0) {
            m_mode = kModeFixedDisk;
            m_timelineReturn.clear();
        }
    }
    m_tabs.SetCurrent(m_mode);
    const bool timeline = m_mode == kModeTimeline;
    m_tree.ShowWindow(timeline ? SW_HIDE : SW_SHOW);
    m_timeline.ShowWindow(timeline ? SW_SHOW : SW_HIDE);
    UpdateHistoryButtons();
    if (m_pCommandBar && m_pCommandBar->m_hWnd)
        m_pCommandBar->UpdateButtons();
    if (m_modeChanged)
        m_modeChanged(m_mode);
}

void CFolderPane::SwitchMode(int mode)
{
    // This is worked out before any change: whether drive projects already exist, so they are not
    // added twice.
    const bool hasDrives = theAlbum && std::any_of(theAlbum->m_projects.begin(), theAlbum->m_projects.end(),
                                                   [](const auto& p) { return !p->m_bLoaded; });
    switch (mode) {
    case kModeAlbum:
        // Without user albums a message box is shown, and fixed disk is switched to instead.
        if (!HasUserProjects()) {
            AfxMessageBox(kNoAlbum);
            SwitchMode(kModeFixedDisk);
            return;
        }
        m_mode = kModeAlbum;
        // The open folder is closed before the drive projects are erased, while their nodes are
        // still alive.
        ForgetProjects(true);
        std::erase_if(theAlbum->m_projects, [](const auto& p) { return !p->m_bLoaded; });
        BuildTree();
        m_history.Clear();
        ShowMode();
        return;
    case kModeFixedDisk:
        m_mode = kModeFixedDisk;
        m_history.Clear();
        if (!hasDrives) {
            AddFixedDrives();
            BuildTree();
        }
        ShowMode();
        // The path is copied and cleared before Locate, so the timeline's return happens once.
        if (!m_timelineReturn.empty()) {
            const std::string path = m_timelineReturn;
            m_timelineReturn.clear();
            Locate(path);
        }
        return;
    case kModeTimeline:
        if (const FolderNode* current = CurrentFolder())
            m_timelineReturn = current->GetPath() + "/";
        m_mode = kModeTimeline;
        m_history.Clear();
        // The months are reached through the drives, as in the Fixed Disk view.
        if (!hasDrives) {
            AddFixedDrives();
            BuildTree();
        }
        ShowMode();
        return;
    default:
        return;
    }
}

LRESULT CFolderPane::OnTabChanged(WPARAM wParam, LPARAM)
{
    SwitchMode(static_cast<int>(wParam));
    return 0;
}

std::string CFolderPane::ProgramFolder() const
{
    if (!theAlbum)
        return {};
    // The scanner's program folder, when set, takes the place of the album's.
    return theAlbum->m_scanner.m_programFolder.empty() ? theAlbum->m_programFolder : theAlbum->m_scanner.m_programFolder;
}

std::string CFolderPane::TimelineFolder() const
{
    return theAlbum ? ProgramFolder() + "FolderSet/Virtual/Time/" : std::string();
}

void CFolderPane::FillTimeline()
{
    // Filled again after F5: the month chosen stays chosen, and is not gone
    // to again.
    const int chosen = m_timeline.GetNextItem(-1, LVNI_SELECTED);
    const std::string shown = chosen >= 0 ? m_timeline.GetItemText(chosen, 0).GetString() : "";
    m_timeline.DeleteAllItems();
    // This is reset, and then set again only for the month that stays chosen, so OnTimelineChanged
    // does not navigate to that month again.
    m_lastTimelineItem = -1;
    int index = 0;
    for (const TimelineMonth& month : ListTimelineMonths(TimelineFolder())) {
        const std::string label = TimelineLabel(month.name);
        m_timeline.InsertItem(index, label.c_str(), month.image);
        if (label == shown) {
            m_lastTimelineItem = index;
            m_timeline.SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
        }
        ++index;
    }
}

void CFolderPane::OnTimelineChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Only a change into the selected state counts; deselection and other state changes are
    // ignored.
    if (!(nm->uChanged & LVIF_STATE) || !(nm->uNewState & LVIS_SELECTED) || (nm->uOldState & LVIS_SELECTED))
        return;
    if (nm->iItem < 0 || nm->iItem == m_lastTimelineItem)
        return;
    m_lastTimelineItem = nm->iItem;
    Locate(TimelineFolder() + TimelineFolderName(m_timeline.GetItemText(nm->iItem, 0).GetString()) + "//");
}

// ---- history ------------------------------------------------------------------------

void CFolderPane::Locate(const std::string& path)
{
    // Without a locate callback, nothing happens.
    if (m_locate)
        m_locate(path);
}

void CFolderPane::UpdateHistoryButtons()
{
    // A button is enabled or disabled and redrawn only when its state differs from what the
    // history allows.
    if (m_back.m_hWnd && (m_back.IsWindowEnabled() != FALSE) != m_history.CanGoBack()) {
        m_back.EnableWindow(m_history.CanGoBack());
        m_back.RedrawWindow();
    }
    if (m_forward.m_hWnd && (m_forward.IsWindowEnabled() != FALSE) != m_history.CanGoForward()) {
        m_forward.EnableWindow(m_history.CanGoForward());
        m_forward.RedrawWindow();
    }
}

void CFolderPane::GoBack()
{
    // At the newest end, the open folder is recorded and one step is taken back over it, so the
    // next Back leaves it and Forward can return to it.
    if (!m_history.CanGoForward())
        if (const FolderNode* current = CurrentFolder()) {
            m_history.Add(current->GetPath());
            m_history.Back();
        }
    const std::string path = m_history.Back();
    if (!path.empty())
        Locate(path);
    UpdateHistoryButtons();
}

void CFolderPane::GoForward()
{
    const std::string path = m_history.Forward();
    if (!path.empty())
        Locate(path);
    UpdateHistoryButtons();
}

BOOL CFolderPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kBack:
        GoBack();
        return TRUE;
    case kForward:
        GoForward();
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

// ---- opening --------------------------------------------------------------------------

void CFolderPane::ReloadList()
{
    if (m_pCommandBar && m_pCommandBar->m_hWnd)
        m_pCommandBar->ReloadListing(0);
}

void CFolderPane::OnSelChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // m_quiet is nonzero while code, not the user, changes the selection.
    if (!m_quiet)
        OpenSelected();
}

void CFolderPane::OpenSelected()
{
    FolderNode* current = CurrentFolder();
    // The folder being left goes into history unless m_skipHistory is set; the flag lasts for one
    // call.
    if (current && !m_skipHistory) {
        m_history.Add(current->GetPath());
        UpdateHistoryButtons();
    } else {
        m_skipHistory = 0;
    }
    FolderNode* node = GetSelectedNode();
    if (!node || !theAlbum)
        return;
    // The list's scroll position is saved in the node being left.
    if (current && m_pCommandBar)
        current->m_nListPos = m_pCommandBar->m_list.GetFirstVisibleItem();
    theAlbum->m_scanner.OpenFolder(node);
    // Subfolders made since the branch was listed got nodes: show them.
    if (CurrentFolder() == node)
        InsertItems(node, nullptr);
    ReloadList();
    // A missing folder is reported by a posted message, so the box opens after the tree's
    // notification has returned.
    if (!FolderMissingReason(node->GetPath()).empty())
        PostMessage(kFolderGoneMessage);
}

std::string CFolderPane::FolderMissingReason(const std::string& path)
{
    struct stat info{};
    // stat follows links, so a link whose target is gone also counts as missing. ENOENT gets its
    // own wording, and any other error the system's text.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "the folder is no longer there." : SystemErrorText(errno) + ".";
    return S_ISDIR(info.st_mode) ? std::string() : SystemErrorText(ENOTDIR) + ".";
}

// An album whose folder is gone lists nothing: the user is told why and
// where it was, as for a photo found gone.
LRESULT CFolderPane::OnFolderGone(WPARAM, LPARAM)
{
    const FolderNode* current = CurrentFolder();
    // This is checked again when the message arrives, since the open folder may have changed or
    // come back meanwhile.
    const std::string why = current ? FolderMissingReason(current->GetPath()) : std::string();
    if (!why.empty())
        AfxMessageBox((current->GetPath() + ": " + why).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void CFolderPane::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    // Only expansion rescans; collapsing keeps the nodes.
    if (nm->action & TVE_EXPAND)
        RefreshNode(nm->itemNew.hItem);
}

// The open folder's node may be replaced; the model finds it again by path
// (or closes it), and the tree selects its new item without reopening it.
void CFolderPane::RefreshNode(HTREEITEM item)
{
    FolderNode* node = NodeOf(item);
    if (!node || !theAlbum)
        return;
    // This is worked out before the refresh, which frees the child nodes.
    const bool heldCurrent = CurrentFolder() && Holds(*node, CurrentFolder());
    ++m_quiet;
    // The children's items are deleted and their handles cleared, because the refresh replaces
    // those nodes and new items are inserted for them.
    for (HTREEITEM child = m_tree.GetChildItem(item); child;) {
        const HTREEITEM next = m_tree.GetNextSiblingItem(child);
        m_tree.DeleteItem(child);
        child = next;
    }
    for (const auto& child : node->m_children)
        child->ClearTreeItems();
    int refreshed = 0;
    {
        // The model's refresh touches the scanner's entries, so it runs under the scanner thread's
        // mutex.
        std::lock_guard lock(theAlbum->m_scanner.GetThread()->m_mutex);
        refreshed = theAlbum->m_scanner.m_model.RefreshChildren(node);
    }
    if (refreshed) {
        for (const auto& child : node->m_children)
            InsertItems(child.get(), item);
    } else if (node->m_pParent) {
        if (heldCurrent) {
            theAlbum->m_scanner.CloseFolder();
            ReloadList();
        }
        m_tree.DeleteItem(item);
        node->Detach();
    }
    FolderNode* current = CurrentFolder();
    --m_quiet;
    // The item being expanded is still collapsed here.
    if (current && current->m_hItem && m_tree.GetSelectedItem() != current->m_hItem)
        PostMessage(kReselectMessage);
    // If the model closed the open folder, the list is reloaded empty; otherwise it is only
    // redrawn, as its subfolder entries now point at the new nodes.
    if (heldCurrent && !current)
        ReloadList();
    else if (heldCurrent && m_pCommandBar)
        m_pCommandBar->m_list.RedrawWindow();
}

// ---- rename and delete --------------------------------------------------------------------

void CFolderPane::StartRename()
{
    if (HTREEITEM item = m_tree.GetSelectedItem()) {
        m_tree.SetFocus();
        m_tree.EditLabel(item);
    }
}

bool CFolderPane::RenameFolder(HTREEITEM item, const char* text)
{
    FolderNode* node = NodeOf(item);
    if (!node || !text)
        return false;
    // A root cannot be renamed here; a message box is shown instead.
    if (!node->m_pParent) {
        AfxMessageBox(theAlbumTexts.GetText(11));
        return false;
    }
    const std::string name = text;
    if (const std::string why = NameRefusal(name); !why.empty()) {
        AfxMessageBox((node->GetPath() + "\n\n" + why).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (name == node->m_name)
        return true; // its own name: nothing to do
    std::string oldPath = node->GetPath();
    // The trailing '/' is removed so that MoveFile gets the folder's own name.
    oldPath.pop_back();
    const std::string newPath = node->m_pParent->GetPath() + name;
    // Never onto an existing file or folder.
    errno = 0;
    if (!::MoveFile(oldPath.c_str(), newPath.c_str())) {
        const int systemError = errno;
        const std::string why = RenameFailureLine(oldPath, newPath, ::GetLastError(), systemError);
        AfxMessageBox((node->GetPath() + "\n\n" + why).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_tree.SetItemText(item, name.c_str());
    // Name and label change together. The descendants' paths follow by themselves, since they are
    // derived from the name.
    node->m_label = name;
    node->m_name = name;
    if (CurrentFolder() && Holds(*node, CurrentFolder()) && m_pCommandBar)
        m_pCommandBar->ReloadListing(1);
    return true;
}

void CFolderPane::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    *pResult = nm->item.pszText && RenameFolder(nm->item.hItem, nm->item.pszText) ? TRUE : FALSE;
}

void CFolderPane::OnTreeKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (reinterpret_cast<NMTVKEYDOWN*>(pNMHDR)->wVKey == VK_DELETE)
        DeleteSelectedFolder();
}

int CFolderPane::Ask(const char* text, const char* caption)
{
    // A set m_ask hook replaces the message box; the caller goes on only on IDYES.
    if (m_ask)
        return m_ask(text, caption);
    return ::MessageBox(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION);
}

void CFolderPane::DeleteSelectedFolder()
{
    FolderNode* node = GetSelectedNode();
    // Roots cannot be deleted.
    if (!node || !node->m_pParent || !theAlbum)
        return;
    // Both questions and the failure name the folder.
    const std::string folder = node->GetPath();
    if (const std::string target = node->LinkTarget(); !target.empty()) {
        // Only the link goes: one question, which says so.
        const std::string question = folder + " is a link to " + target +
                                     ".\n\nDelete the link? The folder it points to and its photos are kept.";
        if (Ask(question.c_str(), "Warning!") != IDYES)
            return;
    } else {
        const std::string first = folder + "\n\n" + theAlbumTexts.GetText(0);
        const std::string second = folder + "\n\n" + theAlbumTexts.GetText(9);
        if (Ask(first.c_str(), "Warning!") != IDYES || Ask(second.c_str(), "Warning!") != IDYES)
            return;
    }
    // The open folder goes first when it is inside.
    const bool heldOpen = CurrentFolder() && Holds(*node, CurrentFolder());
    // The scanner's pointer and any open files in the branch are let go before it is deleted.
    if (heldOpen) {
        theAlbum->m_scanner.CloseFolder();
        ReloadList();
    }
    std::string failure;
    if (!node->DeleteFolder(&failure)) {
        // Part of it may have gone, nodes and all: the branch shows what is
        // left, and the list what is left of the folder that was open.
        RefreshNode(node->m_hItem);
        // The folder that was open was closed, so the new selection is opened without adding to
        // history.
        if (heldOpen && !CurrentFolder() && GetSelectedNode()) {
            m_skipHistory = 1;
            OpenSelected();
        }
        AfxMessageBox((std::string(theAlbumTexts.GetText(1)) + " " + folder + "\n\n" + failure).c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The count is read before reloading. If fewer user albums load than it names, the pane
    // reports an error and closes the main window.
    const int number = static_cast<int>(AfxGetApp()->GetProfileInt("Project", "Number", 0));
    LoadProjects();
    const auto loaded = std::count_if(theAlbum->m_projects.begin(), theAlbum->m_projects.end(),
                                      [](const auto& p) { return p->m_bLoaded != 0; });
    if (loaded < number) {
        AfxMessageBox("Error in refresh directory info.");
        // The close sequence runs and the message loop ends with 0.
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_CLOSE);
        return;
    }
    // LoadProjects emptied the tree and freed the nodes, so the tree is built again.
    BuildTree();
}

// ---- dropped files and the menu ------------------------------------------------------------

void CFolderPane::DropFiles(HDROP drop)
{
    POINT point{};
    ::DragQueryPoint(drop, &point);
    // The drop point is in the tree's client coordinates. In timeline mode, no item is hit.
    const HTREEITEM item = m_mode == kModeTimeline ? nullptr : m_tree.HitTest(CPoint(point));
    FolderNode* node = NodeOf(item);
    if (node) {
        m_tree.SelectDropTarget(item);
        char question[512];
        std::snprintf(question, sizeof question, theAlbumTexts.GetText(34), node->m_label.c_str());
        if (Ask(question, "Move File(s)") == IDYES) {
            std::string from;
            // SHFileOperation takes lists ending in a double zero: each source is zero-terminated,
            // one more zero ends the list, and the target gets two.
            const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                char path[MAX_PATH] = {};
                if (::DragQueryFile(drop, i, path, sizeof path)) {
                    from += path;
                    from += '\0';
                }
            }
            from += '\0';
            std::string to = node->GetPath();
            to += '\0';
            to += '\0';
            SHFILEOPSTRUCT op{};
            op.hwnd = m_hWnd;
            op.wFunc = FO_MOVE;
            op.pFrom = from.c_str();
            op.pTo = to.c_str();
            op.lpszProgressTitle = theAlbumTexts.GetText(15);
            const HTREEITEM selected = m_tree.GetSelectedItem();
            ::SHFileOperation(&op);
            if (m_pLayout)
                m_pLayout->Refresh();
            // The target and the old selection are collapsed, so their next expansion rescans what
            // the move changed.
            m_tree.Expand(item, TVE_COLLAPSE);
            if (selected)
                m_tree.Expand(selected, TVE_COLLAPSE);
        }
    }
    m_tree.SelectDropTarget(nullptr);
    ::DragFinish(drop);
}

void CFolderPane::ShowTreeMenu(CPoint screen)
{
    CBitmapMenu menu;
    if (!menu.LoadMenu(kMenu))
        return;
    CBitmapMenu::s_flatStyleSameColours = 1;
    CBitmapMenu::s_flatStyleOtherColours = 1;
    // The menu's commands go to the main window.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, AfxGetMainWnd());
    menu.DestroyMenu();
}

BOOL CFolderPane::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_RBUTTONDOWN && m_tree.m_hWnd &&
        (pMsg->hwnd == m_tree.m_hWnd || ::IsChild(m_tree.m_hWnd, pMsg->hwnd))) {
        // The click point is mapped from the window that got it, which can be a child of the tree,
        // into the tree's coordinates.
        POINT p{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
        ::MapWindowPoints(pMsg->hwnd, m_tree.m_hWnd, &p, 1);
        if (HTREEITEM item = m_tree.HitTest(CPoint(p))) {
            // The item is selected first, which also opens it, so the menu's commands act on the
            // item clicked. Returning TRUE keeps the click from the tree.
            m_tree.SelectItem(item);
            ::ClientToScreen(m_tree.m_hWnd, &p);
            ShowTreeMenu(CPoint(p));
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

} // namespace shelf
