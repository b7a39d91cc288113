/*
 * Runs the album's main window. It creates the layout pane, hint, menu and search thread, and
 * keeps the open folder in step with the disk. Commands reach OnCmdMsg, which offers them to the
 * layout first and then enables each shelf command through IsCommandEnabled and calls the member
 * that FindRunner returns. Disk changes are checked on activation and applied through posted
 * messages, so rescans run from the message loop. A jthread follows the disk in the date albums
 * and posts back when done. Scanner pages arrive as DIBs, are converted to 32-bit images and saved
 * as JPEG files in the folder that was open when acquisition began.
 */
#include "album/shell/MainFrame.h"

#include "album/shell/MakeScreenSaverDlg.h"

#include "album/shell/AboutDlg.h"
#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/LosslessTurns.h"
#include "album/shell/NewAlbumDlg.h"
#include "album/shell/NewFolderDlg.h"
#include "album/shell/SettingsDlg.h"
#include "album/shell/WelcomeWizard.h"
#include "album/tools/BatchEditDlg.h"
#include "album/tools/DateAlbum.h"
#include "album/tools/SearchThread.h"
#include "platform/afx/OpenLink.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Process.h"

#include "imagecore/ImageLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUILLO_SHELF_MAIL
#define QUILLO_SHELF_MAIL "support@quillo.example.org"
#endif

namespace shelf {

// Posted by the date albums' follower when it is done.
constexpr UINT WM_DATE_ALBUMS_FOLLOWED = WM_USER + 2458;
// Posted when the open folder's names changed on disk: it is scanned again.
constexpr UINT WM_FOLDER_CHANGED_ON_DISK = WM_USER + 2459;

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_GETMINMAXINFO()
    ON_WM_MENUCHAR()
    ON_MESSAGE(WM_SELECT_FOLDER, OnSelectFolder)
    ON_MESSAGE(WM_ALBUM_ANALYSE, OnFolderReady)
    ON_MESSAGE(WM_DATE_ALBUMS_FOLLOWED, OnDateAlbumsFollowed)
    ON_MESSAGE(WM_FOLDER_CHANGED_ON_DISK, OnFolderChangedOnDisk)
END_MESSAGE_MAP()

namespace {

struct RunnerEntry {
    UINT id;
    // A member with no arguments, called on this frame by OnCmdMsg once the command is enabled.
    void (CMainFrame::*run)();
};

// The photos that turns left unturned, and those they had to encode again.
struct TurnReport {
    // Each reason once, with the photos it stopped, in the order met.
    std::vector<std::pair<std::string, std::vector<std::string>>> failed;
    // Names of re-encoded photos, one per line, in the order they were turned.
    std::string reEncoded;

    void Add(const std::string& path, TurnResult result, const std::string& why)
    {
        // The name is what follows the last slash; with no slash, npos + 1 wraps to 0 and the
        // whole path is kept.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (!why.empty()) {
            // A linear search keeps the first-met order: reasons A, B, A give two groups, with A
            // holding two names.
            auto group = std::find_if(failed.begin(), failed.end(), [&](const auto& g) { return g.first == why; });
            if (group == failed.end())
                group = failed.insert(failed.end(), {why, {}});
            group->second.push_back(name);
        }
        // A photo can land in both parts: a turn whose tag could not be set still reports
        // kTurnReEncoded or kTurnLossless along with a reason.
        if (result == kTurnReEncoded)
            reEncoded += name + "\n";
    }
    std::string FailedText() const
    {
        std::string text;
        for (const auto& [why, names] : failed) {
            // A lone photo takes one line, such as "a.jpg: reason."; two or more share the reason
            // as a heading with their names indented below.
            if (names.size() == 1) {
                text += names.front() + ": " + why + ".\n";
                continue;
            }
            text += why + ":\n";
            for (const std::string& name : names)
                text += "    " + name + "\n";
        }
        return text;
    }
    // One box for the person who asked for the turns; none when all went as asked.
    void Show() const
    {
        std::string text;
        if (!failed.empty())
            text = "These photos could not be turned:\n\n" + FailedText();
        // A blank line separates the two parts when both are present. With only re-encodes, the
        // box shows the information icon; any failure gives the exclamation icon.
        if (!reEncoded.empty())
            text += std::string(text.empty() ? "" : "\n") +
                    "These photos could not be turned losslessly, as their width or height is not a whole "
                    "number of blocks. They were turned and saved again at their own quality, with all their "
                    "rows and columns:\n\n" +
                    reEncoded;
        if (!text.empty())
            AfxMessageBox(text.c_str(), MB_OK | (failed.empty() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    }
};

// The entry of a photo just turned on disk: its shape and size as they are
// now, shown at once (not after F5), and its thumbnail made again.
void TakeTurn(PhotoEntry* entry, const std::string& path)
{
    // Without a scanner thread there is no mutex to take, and the entry is left as it was.
    if (!entry || !theAlbum->m_scanner.GetThread())
        return;
    struct stat st {};
    {
        // The scanner thread reads entries as well, so the size fields change under its mutex. The
        // thumbnail rebuild below runs after the lock is released.
        std::lock_guard lock(theAlbum->m_scanner.GetThread()->m_mutex);
        // A quarter turn swaps the dimensions: 4000 x 3000 becomes 3000 x 4000.
        std::swap(entry->m_info.nWidth, entry->m_info.nHeight);
        if (::stat(path.c_str(), &st) == 0)
            entry->m_info.nFileSize = static_cast<std::int32_t>(st.st_size);
    }
    theAlbum->m_scanner.RebuildThumbnail(entry);
}

} // namespace

// The commands whose work has landed; every other one stays disabled.
CMainFrame::Runner CMainFrame::FindRunner(UINT id)
{
    // Built once, on the first call. A command whose ID is missing here has no runner, so
    // IsCommandEnabled reports it disabled.
    static const RunnerEntry kRunners[] = {
        {57665, &CMainFrame::OnExit},      {57664, &CMainFrame::OnAbout},        {57666, &CMainFrame::OnHelpTopic},
        {32797, &CMainFrame::OnSendMail}, {32820, &CMainFrame::OnCheckUpdates},
        {57634, &CMainFrame::OnCopy},      {57635, &CMainFrame::OnCut},          {57637, &CMainFrame::OnPaste},
        {32783, &CMainFrame::OnDeleteFiles}, {32817, &CMainFrame::OnRotateLeft}, {32818, &CMainFrame::OnRotateRight},
        {32823, &CMainFrame::OnAutoRotate}, {32814, &CMainFrame::OnRefreshThumbnail},
        {32801, &CMainFrame::OnThumbnailView}, {59410, &CMainFrame::OnDetailView},
        {32773, &CMainFrame::OnNewFolder},  {32774, &CMainFrame::OnNewAlbum},   {32778, &CMainFrame::OnRenameFolder},
        {32777, &CMainFrame::OnDeleteFolder}, {32779, &CMainFrame::OnImport},  {32780, &CMainFrame::OnEdit},
        {32782, &CMainFrame::OnRenameFile}, {32771, &CMainFrame::OnFolderTree}, {32772, &CMainFrame::OnImageProperty}, {32775, &CMainFrame::OnRefresh},
        {32799, &CMainFrame::OnSortByName}, {32800, &CMainFrame::OnSortByTime}, {32815, &CMainFrame::OnBack},
        {32816, &CMainFrame::OnForward},    {32793, &CMainFrame::OnWallpaper},  {32795, &CMainFrame::OnSettings},
        {32796, &CMainFrame::OnDeleteAlbum}, {32785, &CMainFrame::OnBatchProcessing},
        {32781, &CMainFrame::OnViewPhoto}, {32794, &CMainFrame::OnSlideShow}, {32791, &CMainFrame::OnMakeScreenSaver},
        {32810, &CMainFrame::OnEditExif}, {32811, &CMainFrame::OnExportExif}, {32812, &CMainFrame::OnEditTags},
        {32819, &CMainFrame::OnExifStatistics}, {32822, &CMainFrame::OnCompactTypeset},
        {32809, &CMainFrame::OnExportWeb},
        {57607, &CMainFrame::OnPrint},     {32813, &CMainFrame::OnTypesetBeforePrint},
        {32802, &CMainFrame::OnSearchPhoto},
    };
    for (const auto& entry : kRunners)
        if (entry.id == id)
            return entry.run;
    return nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The sunken edge is dropped on the frame because the layout child adds its own.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    m_backdrop.Create(this);
    // Creation fails with -1 when there is no album object, no skin area or no hint window; the
    // frame is then not created.
    if (!theAlbum || theAlbum->m_skin.GetAreaByteSize() == 0 || !m_hint.Create("", this))
        return -1;
    theAlbum->m_pHint = &m_hint;
    if (theAlbum->m_patternBitmap.LoadBitmap(kPatternBitmap))
        theAlbum->m_patternBrush.CreatePatternBrush(&theAlbum->m_patternBitmap);
    // The pane reads the interface keys of the profile itself.
    if (!m_layout.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                         CLayoutWnd::kId))
        return -1;
    // The callbacks capture this. The pane lives in m_layout, a member, so it cannot outlive the
    // frame.
    m_layout.m_folderPane.m_locate = [this](const std::string& path) { LocatePhoto(path); };
    StartSearchThread();
    // The pane's mode is cached on the frame and kept current through the callback; LastVisitText,
    // GetCommandState and OnClose read the cache.
    m_layout.m_folderPane.m_modeChanged = [this](int mode) { m_paneMode = mode; };
    m_paneMode = m_layout.m_folderPane.m_mode;
    // Links the list to the clipboard cut flag and makes it the scanner's notify list.
    SetPhotoList(&m_layout.m_commandBar.m_list);
    RecalcLayout();
    // Without SANE there is no source manager and no acquisition is offered.
    Init(m_hWnd);
    ShowWindow(SW_SHOW);
    m_layout.m_commandBar.UpdateButtons();
    CWinApp* app = AfxGetApp();
    theAlbum->m_userName = app->GetProfileString("General", "UserName", "").GetString();
    // An empty user name marks a first run. If the wizard added projects they are saved, reloaded
    // and the tree rebuilt; otherwise a notice is shown.
    if (theAlbum->m_userName.empty()) {
        RunWelcomeWizard(this);
        if (!theAlbum->m_projects.empty()) {
            CFolderPane& pane = m_layout.m_folderPane;
            pane.SaveProjects();
            pane.LoadProjects();
            pane.BuildTree();
        } else {
            MessageBox(theAlbumTexts.GetText(48), "Cancel Wizard", MB_OK | MB_ICONINFORMATION);
        }
    }
    if (HICON icon = app->LoadIcon(128))
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ShowWindow(SW_MAXIMIZE);
    // The menu is loaded after the window is shown maximised; failing to load it still aborts
    // creation.
    if (!m_menu.LoadMenu(128))
        return -1;
    m_menu.LoadToolbarImages(128);
    m_menu.m_embossDisabled = 1;
    CBitmapMenu::s_flatStyleSameColours = 1;
    CBitmapMenu::s_flatStyleOtherColours = 1;
    SetMenu(&m_menu);
    // The scanner is given this window for its notifications; OnDestroy clears it again.
    theAlbum->m_scanner.SetNotifyWindow(m_hWnd);
    FollowDiskInDateAlbums();
    if (m_paneMode == kModeFixedDisk) {
        const std::string lastVisit = app->GetProfileString("Project", "LastVisit", "").GetString();
        // Only in fixed-disk mode. Values of two characters or fewer are ignored; LastVisitText
        // always saves a path ending in a slash, or nothing.
        if (lastVisit.size() > 2)
            LocatePhoto(lastVisit);
    }
    m_exifBarVisible = static_cast<int>(app->GetProfileInt("Interface", "qlaEXIF", 1));
    m_folderPaneVisible = static_cast<int>(app->GetProfileInt("Interface", "qlaTREE", 1));
    theAlbum->m_bFullScreen = static_cast<int>(app->GetProfileInt("Interface", "qlaFullScr", 0));
    theAlbum->m_bAnimateView = static_cast<int>(app->GetProfileInt("Interface", "qlaAnimateView", 1));
    theAlbum->m_bPopBlur = static_cast<int>(app->GetProfileInt("General", "PopBlur", 1));
    // When present, the suffix is appended to the existing title after one space.
    theAlbum->m_titleSuffix = app->GetProfileString("Custom", "Tittle", "").GetString();
    if (!theAlbum->m_titleSuffix.empty()) {
        CString title;
        GetWindowText(title);
        SetWindowText((std::string(title.GetString()) + " " + theAlbum->m_titleSuffix).c_str());
    }
    return 0;
}

std::string CMainFrame::LastVisitText() const
{
    const FolderNode* folder = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    // Empty in timeline mode or with no folder open; otherwise the folder's path with a trailing
    // slash, which the next start hands to LocatePhoto.
    if (m_paneMode == kModeTimeline || !folder)
        return {};
    return folder->GetPath() + "/";
}

void CMainFrame::FollowDiskInDateAlbums()
{
    std::vector<std::string> folders;
    // Goes through std::function so the lambda can call itself. It collects every folder of every
    // loaded project, each parent before its children.
    const std::function<void(const FolderNode&)> add = [&](const FolderNode& node) {
        folders.push_back(node.GetPath());
        for (const auto& child : node.m_children)
            add(*child);
    };
    for (const auto& project : theAlbum->m_projects)
        if (project->m_bLoaded)
            add(project->m_root);
    const HWND frame = m_hWnd;
    // Assigning a new jthread first requests stop on the old one and joins it, so at most one
    // follower runs.
    m_dateAlbumsFollower =
        std::jthread([frame, program = m_layout.m_folderPane.ProgramFolder(), folders](std::stop_token stop) {
            shelf::FollowDiskInDateAlbums(program, folders, stop);
            // A stopped run posts nothing, so a frame that reset the thread gets no late message.
            if (!stop.stop_requested())
                ::PostMessage(frame, WM_DATE_ALBUMS_FOLLOWED, 0, 0);
        });
}

LRESULT CMainFrame::OnDateAlbumsFollowed(WPARAM, LPARAM)
{
    // Only the timeline view shows the date albums, so only that view is refilled.
    if (HasLayout() && m_layout.m_folderPane.m_mode == kModeTimeline)
        m_layout.m_folderPane.FillTimeline();
    return 0;
}

void CMainFrame::OnClose()
{
    // Stops and joins the follower before the scanner is shut down below.
    m_dateAlbumsFollower = {};
    CWinApp* app = AfxGetApp();
    app->WriteProfileString("Project", "LastVisit", LastVisitText().c_str());
    Release();
    BeginWaitCursor();
    // Saves the open folder's finished entries, then stops and joins the
    // thumbnail thread and its decoders.
    theAlbum->m_scanner.Shutdown();
    EndWaitCursor();
    CQLImageCodec::Stop();
    // The layout's live state wins over what OnCreate read, since the panes may have been toggled
    // since then.
    if (HasLayout())
        m_folderPaneVisible = (m_layout.m_folderPane.GetStyle() & WS_VISIBLE) != 0;
    if (HasLayout())
        m_exifBarVisible = m_layout.m_exifBarVisible;
    app->WriteProfileInt("Interface", "qlaEXIF", m_exifBarVisible);
    app->WriteProfileInt("Interface", "qlaTREE", m_folderPaneVisible);
    app->WriteProfileInt("Project", "ShowAllFixedDisk", m_paneMode);
    app->WriteProfileInt("Interface", "qlaFullScr", theAlbum->m_bFullScreen);
    app->WriteProfileInt("Interface", "qlaAnimateView", theAlbum->m_bAnimateView);
    CFrameWnd::OnClose();
}

// However the window goes (its close sequence or a plain destroy), the
// scanner outlives it: its thread must be done with the photo list and the
// window before they are freed.
void CMainFrame::OnDestroy()
{
    m_dateAlbumsFollower = {};
    if (theAlbum) {
        // The scanner stops notifying both the list and this window, and the global hint pointer
        // is cleared only while it still points at this frame's hint.
        theAlbum->m_scanner.SetNotifyList(nullptr);
        theAlbum->m_scanner.SetNotifyWindow(nullptr);
        if (theAlbum->m_pHint == &m_hint)
            theAlbum->m_pHint = nullptr;
    }
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The work area is preset to the minimum size, so a failed query leaves the limits as they
    // are.
    CFrameWnd::OnGetMinMaxInfo(info);
    // Never more than the screen holds: a scaled screen has fewer units.
    RECT work{0, 0, kMinWidth, kMinHeight};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // A work area narrower than kMinWidth makes its own width the minimum tracking width, and the
    // same goes for the height.
    info->ptMinTrackSize.x = std::min<LONG>(kMinWidth, work.right - work.left);
    info->ptMinTrackSize.y = std::min<LONG>(kMinHeight, work.bottom - work.top);
}

LRESULT CMainFrame::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    // Owned bitmap submenus resolve their mnemonics themselves; other menus go to the default
    // handling.
    if (pMenu && CBitmapMenu::IsOwnedSubMenu(pMenu->m_hMenu))
        return CBitmapMenu::FindAccelChar(nChar, nFlags, pMenu);
    return CFrameWnd::OnMenuChar(nChar, nFlags, pMenu);
}

LRESULT CMainFrame::OnSelectFolder(WPARAM wParam, LPARAM lParam)
{
    if (!HasLayout())
        return 0;
    CTreeCtrl& tree = m_layout.m_folderPane.m_tree;
    auto* item = reinterpret_cast<HTREEITEM>(wParam);
    const auto* node = reinterpret_cast<const FolderNode*>(lParam);
    CFolderPane& pane = m_layout.m_folderPane;
    // lParam 0 means a plain select of the tree item in wParam, as LocatePhoto posts. Otherwise
    // lParam names a child of the open folder to enter.
    if (!node) {
        if (const FolderNode* target = pane.NodeOf(item))
            pane.SelectFolder(target->GetPath());
        // Nothing changed when the item was selected already.
        m_layout.m_folderPane.m_skipHistory = 0;
        // After the item's folder opens, the file LocatePhoto left pending is selected and the
        // list focused.
        SelectPendingFile();
        return 0;
    }
    // A refresh since the message was posted may have freed the node: it is
    // read only while the open folder still holds it. Making the item
    // visible lists the branch again, so the label is looked up afterwards.
    FolderNode* current = theAlbum->m_scanner.m_model.m_pCurrent;
    if (!current || std::none_of(current->m_children.begin(), current->m_children.end(),
                                 [node](const auto& child) { return child.get() == node; }))
        return 0;
    const std::string label = node->m_label;
    if (current->m_hItem)
        tree.Expand(current->m_hItem, TVE_EXPAND);
    // The current folder is read again because expanding may have rebuilt the model, so the old
    // pointer is not used past this point.
    current = theAlbum->m_scanner.m_model.m_pCurrent;
    FolderNode* target = current ? current->FindChild(label.c_str()) : nullptr;
    // If the label is no longer among the children, the open folder's parent is opened instead.
    if (!target)
        target = current ? current->m_pParent : nullptr;
    if (target)
        pane.SelectFolder(target->GetPath());
    return 0;
}

// The open folder is complete: its list is sorted as the bar says.
LRESULT CMainFrame::OnFolderReady(WPARAM, LPARAM)
{
    if (!m_pList)
        return 0;
    // Passing the selected entries back keeps the selection across the reload.
    m_pList->Reload(m_pList->SelectedEntries());
    if (HasLayout())
        m_layout.m_commandBar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

void CMainFrame::RefreshBranch(FolderNode* node)
{
    if (node && node->m_hItem)
        m_layout.m_folderPane.RefreshNode(node->m_hItem);
}

void CMainFrame::LocatePhoto(const std::string& path)
{
    if (!HasLayout() || !theAlbum)
        return;
    const std::size_t slash = path.find_last_of('/');
    // Without a slash the whole path is taken as the file name.
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    FolderNode* node = nullptr;
    for (const auto& project : theAlbum->m_projects)
        if (project->m_root.m_hItem && project->m_root.IsAncestorOf(path)) {
            node = &project->m_root;
            break;
        }
    if (!node)
        return;
    CTreeCtrl& tree = m_layout.m_folderPane.m_tree;
    auto holder = [&](FolderNode* parent) -> FolderNode* {
        for (const auto& child : parent->m_children)
            if (child->IsAncestorOf(path))
                return child.get();
        return nullptr;
    };
    tree.Expand(node->m_hItem, TVE_EXPAND);
    // Walks one level down per pass: list the branch if needed, expand it, then step to the child
    // that holds the path. The loop stops at the deepest folder the tree has.
    for (;;) {
        // A branch never listed, or listed without items, is listed now.
        if (node->m_children.empty() ||
            std::any_of(node->m_children.begin(), node->m_children.end(), [](const auto& c) { return !c->m_hItem; }))
            RefreshBranch(node);
        if (!holder(node))
            break;
        // Expanding lists the branch again, so the child is looked up after.
        tree.Expand(node->m_hItem, TVE_EXPAND);
        FolderNode* next = holder(node);
        if (!next)
            break;
        node = next;
    }
    // Kept until the folder is open; SelectPendingFile selects it there and clears it.
    m_pendingFile = fileName;
    if (node == theAlbum->m_scanner.m_model.m_pCurrent) {
        SelectPendingFile();
        return;
    }
    m_layout.m_folderPane.m_skipHistory = 1;
    // Posted rather than called, so the selection runs after the expansions. lParam 0 takes
    // OnSelectFolder's plain-select branch, which resets m_skipHistory.
    PostMessage(WM_SELECT_FOLDER, reinterpret_cast<WPARAM>(node->m_hItem), 0);
}

// After the folder opened: the located file is selected and the list focused.
void CMainFrame::SelectPendingFile()
{
    if (m_pendingFile.empty() || !m_pList)
        return;
    m_pList->SelectItemByText(m_pendingFile.c_str());
    m_pList->SetFocus();
    // Cleared so that a later folder change does not select it again.
    m_pendingFile.clear();
}

void CMainFrame::SetPhotoList(CPhotoListView* list)
{
    m_pList = list;
    // The list reaches the frame's cut flag through this pointer; OnCopy and OnCut set the flag.
    if (list)
        list->m_pCutFlag = &m_clipboardCut;
    if (theAlbum)
        theAlbum->m_scanner.SetNotifyList(list);
}

const PhotoEntry* CMainFrame::FirstSelectedEntry() const
{
    return m_pList ? EntryOf(m_pList->GetItem(m_pList->GetCurSel())) : nullptr;
}

CommandState CMainFrame::GetCommandState() const
{
    CommandState state;
    state.timeline = m_paneMode == kModeTimeline;
    if (HasLayout()) {
        state.canGoBack = m_layout.m_folderPane.m_history.CanGoBack();
        state.canGoForward = m_layout.m_folderPane.m_history.CanGoForward();
    }
    if (theAlbum && theAlbum->m_scanner.m_model.m_pCurrent) {
        state.folderOpen = true;
        state.folderHasParent = theAlbum->m_scanner.m_model.m_pCurrent->m_pParent != nullptr;
        state.allComplete = theAlbum->m_scanner.IsAllComplete() != 0;
    }
    if (m_pList) {
        state.selected = m_pList->GetCurSel() >= 0;
        state.clipboardFiles = const_cast<CPhotoListView*>(m_pList)->CanPaste() != FALSE;
        // Until the EXIF bar lands, the photo it would show is the one the
        // command bar keeps (without the bar, the first selected file).
        const PhotoEntry* shown = HasLayout() ? m_layout.m_commandBar.m_pShown : FirstSelectedEntry();
        if (shown && !shown->m_bFolder) {
            state.photoShown = true;
            state.shownIsJpeg = CQLImageCodec::GetFileType(shown->m_info.szFileName) == QL_FILE_JPEG;
            state.shownHasExif = HasShootingValues(*shown);
        }
        // Stops at the first selected item that is not a folder; a selection of folders only
        // leaves selectedPhoto false.
        for (int i = m_pList->GetCurSel(); i >= 0 && !state.selectedPhoto; i = m_pList->GetNextSelected(i)) {
            const PhotoEntry* entry = EntryOf(m_pList->GetItem(i));
            state.selectedPhoto = entry && !entry->m_bFolder;
        }
        // Stops at the first photo found in the list.
        for (int i = 0; i < m_pList->GetItemCount() && !state.folderHasPhotos; ++i) {
            const PhotoEntry* entry = EntryOf(m_pList->GetItem(i));
            state.folderHasPhotos = entry && !entry->m_bFolder;
        }
    }
    return state;
}

BOOL CMainFrame::IsCommandEnabled(UINT id) const
{
    static const UINT kListCommands[] = {57634, 57635, 57637, 32783, 32817, 32818, 32823, 32814, 32801, 59410};
    // List commands are off without a list, before any rule is checked, since their runners use
    // m_pList without a test.
    if (!m_pList && std::find(std::begin(kListCommands), std::end(kListCommands), id) != std::end(kListCommands))
        return FALSE;
    const ShelfCommand* command = FindShelfCommand(id);
    // Three gates must pass: a known shelf command, a runner in the table, and the command's rule
    // for the current state.
    if (!command || !FindRunner(id) || !IsEnabled(command->rule, GetCommandState()))
        return FALSE;
    static const UINT kPaneCommands[] = {32773, 32774, 32778, 32777, 32779, 32780, 32782, 32771, 32772, 32775,
                                         32799, 32800, 32815, 32816, 32793, 32796};
    if (!HasLayout() && std::find(std::begin(kPaneCommands), std::end(kPaneCommands), id) != std::end(kPaneCommands))
        return FALSE;
    // One photo goes to the editor, while it is there; more go to batch
    // editing.
    if (id == 32780 && !CCommandBar::ButtonRules(m_layout.m_commandBar.CurrentState()).edit)
        return FALSE;
    // The update check is offered only while the updater file exists and can be executed.
    return id != 32820 || ::access(UpdaterPath().c_str(), X_OK) == 0;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The layout window's own commands (Folder Tree, Refresh) go there first.
    if (HasLayout() && m_layout.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (!FindShelfCommand(nID))
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        ui->Enable(IsCommandEnabled(nID));
        // View mode 1 is the detail view and 0 the thumbnails, so the item that matches the list's
        // mode is checked.
        if ((nID == 32801 || nID == 59410) && m_pList)
            ui->SetCheck(m_pList->GetViewMode() == (nID == 59410 ? 1 : 0));
        if ((nID == 32799 || nID == 32800) && HasLayout())
            ui->SetCheck(m_layout.m_commandBar.m_sortMode == (nID == 32800 ? 1 : 0));
        if (nID == 32771 && HasLayout())
            ui->SetCheck((m_layout.m_folderPane.GetStyle() & WS_VISIBLE) != 0);
        if (nID == 32772 && HasLayout())
            ui->SetCheck((m_layout.m_exifBar.GetStyle() & WS_VISIBLE) != 0);
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        // A handler query is answered yes only for enabled commands.
        return IsCommandEnabled(nID);
    }
    // The command is checked again when it runs, so one that went stale in the menu or through an
    // accelerator does nothing.
    if (IsCommandEnabled(nID))
        (this->*FindRunner(nID))();
    return TRUE;
}

// Posted, so the close sequence runs after the command handler has returned.
void CMainFrame::OnExit() { PostMessage(WM_CLOSE); }

void CMainFrame::OnCopy()
{
    m_pList->OnCopyRequest();
    // 0 marks a copy and 1 a cut. The list sees the flag through m_pCutFlag.
    m_clipboardCut = 0;
}

void CMainFrame::OnCut()
{
    m_pList->OnCopyRequest();
    m_clipboardCut = 1;
}

void CMainFrame::OnPaste() { m_pList->OnPasteRequest(); }

// The list asks the one question itself.
void CMainFrame::OnDeleteFiles() { m_pList->OnDeleteKey(); }

// Rebuilding a thumbnail may free and refill the list's items: the work is
// listed first and the list reloaded after. Folders among the selection
// (Ctrl+A takes them too) are passed over.
void CMainFrame::TurnSelected(int transform)
{
    // The selection is taken before any turn, since thumbnail rebuilds may free items, and Reload
    // restores it at the end.
    const std::vector<const PhotoEntry*> selected = m_pList->SelectedEntries();
    std::vector<std::pair<std::string, PhotoEntry*>> work;
    // An item without an entry is still tried; only folders are dropped.
    for (int i = m_pList->GetCurSel(); i >= 0; i = m_pList->GetNextSelected(i))
        if (PhotoEntry* entry = EntryOf(m_pList->GetItem(i)); !entry || !entry->m_bFolder)
            work.emplace_back(m_pList->ItemPath(i), entry);
    // Only JPEG files remain: two PNGs and one JPEG selected give a single turn, and none gives
    // the message below.
    std::erase_if(work, [](const auto& item) { return CQLImageCodec::GetFileType(item.first.c_str()) != QL_FILE_JPEG; });
    if (work.empty()) {
        AfxMessageBox("Nothing was turned: only JPEG photos are turned losslessly, and none is selected.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    TurnReport report;
    for (const auto& [path, entry] : work) {
        std::string why;
        const TurnResult result = TurnJpeg(path, transform, &why);
        // The in-memory entry is updated only when the file was actually turned. The report takes
        // every photo, failed or not.
        if (result != kTurnFailed)
            TakeTurn(entry, path);
        report.Add(path, result, why);
    }
    m_pList->Reload(selected);
    report.Show();
}

void CMainFrame::OnRotateLeft() { TurnSelected(kTurnLeft); }
void CMainFrame::OnRotateRight() { TurnSelected(kTurnRight); }

void CMainFrame::OnAutoRotate()
{
    BeginWaitCursor();
    const std::vector<const PhotoEntry*> selected = m_pList->SelectedEntries();
    std::vector<std::pair<std::string, PhotoEntry*>> work;
    {
        // The list is scanned under the scanner's mutex. The turns themselves run after it is
        // released.
        std::lock_guard lock(theAlbum->m_scanner.GetThread()->m_mutex);
        // Only photos stored wider than high are candidates; AutoTurnJpeg checks their EXIF
        // orientation.
        for (int i = 0; i < m_pList->GetItemCount(); ++i)
            if (PhotoEntry* entry = EntryOf(m_pList->GetItem(i)); entry && !entry->m_bFolder &&
                                                                 entry->m_info.nHeight < entry->m_info.nWidth)
                work.emplace_back(m_pList->ItemPath(i), entry);
    }
    TurnReport report;
    for (const auto& [path, entry] : work) {
        const AutoTurn turn = AutoTurnJpeg(path, entry->m_info.nWidth, entry->m_info.nHeight);
        // No turn was asked for, so the photo is neither reported nor touched.
        if (turn.transform == 0)
            continue;
        report.Add(path, turn.result, turn.why);
        if (turn.result == kTurnFailed)
            continue;
        TakeTurn(entry, path);
    }
    EndWaitCursor();
    m_pList->Reload(selected);
    report.Show();
}

// Back from another program (the editor the Edit command started, another
// album, the shell): photos it saved show as they are now, and photos it
// made, renamed or deleted come and go.
void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CFrameWnd::OnActivate(state, other, minimized);
    // Runs on activation only, not when the frame is deactivated.
    if (state != WA_INACTIVE)
        FollowDiskChanges();
}

// Also when another of the album's windows (the View Photo dialog) is the
// one activated.
void CMainFrame::OnActivateApp(BOOL active, DWORD threadId)
{
    CFrameWnd::OnActivateApp(active, threadId);
    if (active)
        FollowDiskChanges();
}

void CMainFrame::FollowDiskChanges()
{
    // Needs the album and a list; otherwise there is nothing to compare with the disk.
    if (!theAlbum || !m_pList)
        return;
    // Scanned again where no caller can hold one of the entries it frees.
    if (theAlbum->m_scanner.ListingChanged())
        PostMessage(WM_FOLDER_CHANGED_ON_DISK);
    else if (theAlbum->m_scanner.RebuildChangedThumbnails() > 0)
        m_pList->Invalidate();
}

LRESULT CMainFrame::OnFolderChangedOnDisk(WPARAM, LPARAM)
{
    // Under one of the album's own dialogs the code that opened it may hold
    // entries: the scan waits for the activation that follows its end.
    if (!HasLayout() || !IsWindowEnabled() || qlafx::ActiveModalDialog() || !theAlbum->m_scanner.ListingChanged())
        return 0;
    // Reached only when the listing still differs from the disk and no modal dialog is up;
    // otherwise the next activation posts again.
    m_layout.Refresh();
    return 0;
}

void CMainFrame::OnRefreshThumbnail()
{
    const std::vector<const PhotoEntry*> selected = m_pList->SelectedEntries();
    // Only the item at the current selection is rebuilt, even when more are selected.
    theAlbum->m_scanner.RebuildThumbnail(EntryOf(m_pList->GetItem(m_pList->GetCurSel())));
    m_pList->Reload(selected);
}

void CMainFrame::SetListView(int mode)
{
    m_pList->SetViewMode(mode);
    // Saved so the list opens in this mode next time.
    AfxGetApp()->WriteProfileInt("Interface", "qlaListView", mode);
}

void CMainFrame::OnThumbnailView() { SetListView(0); }
void CMainFrame::OnDetailView() { SetListView(1); }

void CMainFrame::OnNewFolder()
{
    FolderNode* current = m_layout.m_folderPane.GetSelectedNode();
    if (!current)
        return;
    CNewFolderDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // Null means the folder could not be made; a message is shown and the tree is left alone.
    FolderNode* made = current->CreateSubfolder(dlg.m_name.GetString());
    if (!made) {
        AfxMessageBox(theAlbumTexts.GetText(17));
        return;
    }
    if (current->m_hItem)
        m_layout.m_folderPane.InsertItems(made, current->m_hItem);
    m_layout.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    if (current->m_hItem)
        m_layout.m_folderPane.m_tree.Expand(current->m_hItem, TVE_EXPAND);
    // The projects are saved and the view refreshed so the new folder appears in the list as well.
    m_layout.m_folderPane.SaveProjects();
    m_layout.Refresh();
}

void CMainFrame::OnNewAlbum()
{
    CNewAlbumDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    std::string root = dlg.m_result;
    // The root always ends with a slash: "a/b" becomes "a/b/", and an empty result becomes "/".
    if (root.empty() || root.back() != '/')
        root += '/';
    auto project = std::make_unique<Project>();
    project->m_bLoaded = 1;
    project->m_root.m_name = root;
    project->m_root.m_label = dlg.m_name.GetString();
    // When the subfolder scan fails, the project is freed on return and nothing is saved.
    if (!project->m_root.ScanSubfolders(root, 1))
        return;
    theAlbum->m_projects.push_back(std::move(project));
    CFolderPane& pane = m_layout.m_folderPane;
    pane.SaveProjects();
    pane.LoadProjects();
    pane.BuildTree();
}

void CMainFrame::OnRenameFolder() { m_layout.m_folderPane.StartRename(); }
void CMainFrame::OnDeleteFolder() { m_layout.m_folderPane.DeleteSelectedFolder(); }
void CMainFrame::OnImport() { m_layout.m_commandBar.Import(); }
void CMainFrame::OnEdit()
{
    // Two or more selected files go straight to batch editing without the selection step; one or
    // none go to the command bar's editor.
    if (m_pList && m_pList->GetSelectedCount() >= 2)
        OpenBatchEdit(false);
    else
        m_layout.m_commandBar.Edit();
}

void CMainFrame::OnBatchProcessing() { OpenBatchEdit(true); }

// The selection is the file list, the current folder the destination; with
// selectFirst the file selection comes first and Batch Edit only after
// "&Next >". The view is refreshed after.
void CMainFrame::OpenBatchEdit(bool selectFirst)
{
    std::vector<std::string> selected;
    if (m_pList)
        m_pList->GetSelectedFiles(selected);
    if (selectFirst) {
        CBatchFileSelectDlg select(this);
        select.m_files = selected;
        if (select.DoModal() != IDOK)
            return;
        selected = select.m_files;
    }
    CBatchEditDlg dlg(this);
    dlg.m_files = selected;
    const FolderNode* current = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    dlg.m_folder = current ? current->GetPath() : std::string();
    dlg.m_userName = theAlbum ? theAlbum->m_userName : std::string();
    // The dialog can ask for the album's selection later; the lambda reads the list when it is
    // called, not now.
    dlg.m_albumSelection = [this] {
        std::vector<std::string> files;
        if (m_pList)
            m_pList->GetSelectedFiles(files);
        return files;
    };
    dlg.DoModal();
    if (HasLayout())
        m_layout.Refresh();
}
void CMainFrame::OnRenameFile() { m_layout.m_commandBar.Rename(); }
void CMainFrame::OnFolderTree() { m_layout.ToggleFolderPane(); }

void CMainFrame::OnImageProperty()
{
    m_layout.ToggleExifBar();
    // The frame mirrors the layout's flag so OnClose can write it.
    m_exifBarVisible = m_layout.m_exifBarVisible;
}
void CMainFrame::OnRefresh() { m_layout.Refresh(); }
void CMainFrame::OnSortByName() { m_layout.m_commandBar.SetSortMode(0); }
void CMainFrame::OnSortByTime() { m_layout.m_commandBar.SetSortMode(1); }
void CMainFrame::OnBack() { m_layout.m_folderPane.GoBack(); }
void CMainFrame::OnForward() { m_layout.m_folderPane.GoForward(); }
void CMainFrame::OnWallpaper() { m_layout.m_commandBar.SetWallpaper(); }

void CMainFrame::OnViewPhoto()
{
    CPhotoListView& list = m_layout.m_commandBar.m_list;
    if (list.GetCurSel() >= 0)
        list.OpenItem(list.GetCurSel());
}

void CMainFrame::OnSlideShow() { m_layout.m_commandBar.SlideShow(); }

void CMainFrame::OnMakeScreenSaver()
{
    const FolderNode* current = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    MakeScreenSaver(this, current ? current->GetPath() : std::string(),
                    theAlbum ? theAlbum->m_programFolder : std::string());
}

void CMainFrame::OnSettings()
{
    CSettingsDlg dlg(this);
    dlg.DoModal();
}

// The project goes from the list; the program then closes as Exit does, so
// the message loop ends with 0.
void CMainFrame::OnDeleteAlbum()
{
    const FolderNode* top = theAlbum->m_scanner.m_model.m_pCurrent;
    if (!top)
        return;
    // Climbs to the tree's top node, which is compared with each project's root below.
    while (top->m_pParent)
        top = top->m_pParent;
    auto& projects = theAlbum->m_projects;
    const auto it = std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return &p->m_root == top; });
    if (it == projects.end())
        return;
    if (::MessageBox(m_hWnd, theAlbumTexts.GetText(62), "Warning", MB_YESNO) != IDYES)
        return;
    // The folder is closed and the list emptied before the project is erased, so no list item
    // refers into the erased tree.
    theAlbum->m_scanner.CloseFolder();
    m_pList->Reload();
    projects.erase(it);
    m_layout.m_folderPane.SaveProjects();
    PostMessage(WM_CLOSE);
}

void CMainFrame::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CMainFrame::OnHelpTopic()
{
    qlafx::OpenLink(theAlbum->m_programFolder + "QuilloShelf.html", "show the help page");
}

void CMainFrame::OnSendMail()
{
    qlafx::OpenLink("mailto:" QUILLO_SHELF_MAIL, "write the mail");
}

std::string CMainFrame::UpdaterPath() const
{
    // Empty without the album object; the access check in IsCommandEnabled then fails and the
    // command stays off.
    return theAlbum ? theAlbum->m_programFolder + "QuilloBeacon" : std::string();
}

void CMainFrame::OnCheckUpdates() { ::ShellExecute(m_hWnd, "open", UpdaterPath().c_str(), nullptr, nullptr, SW_SHOW); }

// ---- scanning ------------------------------------------------------------------------

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // An open source needs the window's messages first.
    if (ProcessMessage(pMsg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(pMsg);
}

void CMainFrame::AcquireFromScanner()
{
    // Pages need a folder to go to.
    const FolderNode* folder = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    // Needs an open folder, a loaded source manager and a chosen source; if any is missing the
    // method returns quietly.
    if (!folder || !IsLoaded() || !SelectSource())
        return;
    // Kept on the frame because the pages arrive later through OnImage, and the user may open
    // another folder meanwhile.
    m_captureFolder = folder->GetPath();
    Acquire(256);
}

int CMainFrame::ImageFromDib(HGLOBAL dib, CQLImage* image)
{
    const std::size_t size = GlobalSize(dib);
    const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
    if (!block || !image)
        return 0;
    BITMAPINFOHEADER h{};
    if (size >= sizeof h)
        std::memcpy(&h, block, sizeof h);
    // A negative height marks top-down rows; its magnitude is the row count.
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    // Rows are padded to 4 bytes: a width of 3 at 24 bits is 9 bytes, stored as 12.
    const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount / 8) + 3) & ~std::size_t(3);
    // Header, colour table, then the rows: all inside the block.
    const std::size_t offset = static_cast<std::size_t>(h.biSize) + std::size_t(h.biClrUsed) * 4;
    // Accepts only uncompressed, one-plane, 24- or 32-bit DIBs. The colour table is biClrUsed
    // entries of 4 bytes after the header. The block must hold every padded row after the header
    // and that table; anything else returns 0.
    const bool sound = size >= sizeof h && h.biSize >= sizeof h && h.biPlanes == 1 &&
                       (h.biBitCount == 24 || h.biBitCount == 32) && h.biCompression == 0 && h.biWidth > 0 &&
                       height > 0 && h.biClrUsed <= 256 &&
                       imagecore::DecodeSizeAllowed(static_cast<ULONGLONG>(h.biWidth), height) &&
                       offset <= size && (size - offset) / stride >= static_cast<std::size_t>(height);
    if (!sound) {
        GlobalUnlock(dib);
        return 0;
    }
    const int w = h.biWidth, rows = static_cast<int>(height);
    // A failed Create returns -1, which OnImage drops without a message, unlike the 0 for a format
    // it cannot take.
    if (image->Create(static_cast<UINT>(w), static_cast<UINT>(rows)) != 0) {
        GlobalUnlock(dib);
        return -1;
    }
    const BYTE* pixels = block + offset;
    for (int r = 0; r < rows; ++r) {
        // Bottom-up unless the height is negative.
        const BYTE* src = pixels + std::size_t(r) * stride;
        // Bottom-up data puts source row 0 into the image's last row.
        BYTE* dst = image->GetBuffer(0, h.biHeight < 0 ? r : rows - 1 - r);
        if (h.biBitCount == 32) {
            // 32-bit rows are copied as they are, fourth byte included.
            std::memcpy(dst, src, std::size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            dst[x * 4] = src[x * 3];
            dst[x * 4 + 1] = src[x * 3 + 1];
            dst[x * 4 + 2] = src[x * 3 + 2];
            // 24-bit pixels keep their byte order and get an opaque fourth byte.
            dst[x * 4 + 3] = 255;
        }
    }
    GlobalUnlock(dib);
    return 1;
}

void CMainFrame::OnImage(HGLOBAL dib, const TW_IMAGEINFO&)
{
    CQLImage image;
    const int made = ImageFromDib(dib, &image);
    if (made == 0)
        MessageBox("Unknown pixel format");
    if (made != 1)
        return;
    char path[4096];
    // When no free capture name is left in the folder, nothing is saved and an existing file is
    // not overwritten.
    if (!NextCaptureFileName(m_captureFolder.c_str(), path, sizeof path)) {
        // Every name is taken: nothing is overwritten.
        const std::string last = m_captureFolder + "Pic9999.jpg";
        char text[4200];
        std::snprintf(text, sizeof text, theAlbumTexts.GetText(18), last.c_str());
        MessageBox(text);
        return;
    }
    CQLImageCodec codec;
    if (!codec.SaveJpegFile(path, &image, 95, 72)) {
        char text[4200];
        std::snprintf(text, sizeof text, theAlbumTexts.GetText(18), path);
        MessageBox(text);
        return;
    }
    // The folder is rescanned so the new page shows in the list.
    if (HasLayout())
        m_layout.Refresh();
}

void CMainFrame::OnTransferDone()
{
    // Refreshes once more when the transfer ends, so every saved page is listed.
    if (HasLayout())
        m_layout.Refresh();
}

} // namespace shelf
