/*
 * A thumbnail list control that shows one folder's photo entries, keeps in step with the
 * background scanner thread, and handles opening, dragging, the clipboard, dropped files and
 * deletion. Fill copies the present entries from the scanner's model while holding the scanner
 * thread's mutex. It adds one item per entry, with the PhotoEntry pointer as item data, sorts once
 * the model is complete, and rebuilds m_indexOf, which maps entries to item indices. The scanner
 * side calls RepaintEntry, which posts a message tagged with a generation; OnRepaintEntry ignores
 * any message whose generation differs from the one Fill recorded. Drawing takes the same mutex.
 * File operations go through SHFileOperation one path at a time, and their failure lines are
 * collected for a single message box.
 */
#include "album/shell/PhotoListView.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FileFailure.h"
#include "album/shell/FolderNode.h"
#include "editor/ui/BitmapMenu.h"
#include "platform/afx/Clipboard.h"
#include "platform/afx/OleDrag.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {

IMPLEMENT_DYNAMIC(CPhotoListView, CThumbListCtrl)

BEGIN_MESSAGE_MAP(CPhotoListView, CThumbListCtrl)
    ON_WM_RBUTTONDOWN()
    ON_WM_CONTEXTMENU()
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_LIST_REPAINT_ENTRY, OnRepaintEntry)
END_MESSAGE_MAP()

namespace {

// Null when there is no application object; DrawMark and GetItemIcon pass that on.
HICON ShelfIcon(UINT id) { return AfxGetApp() ? AfxGetApp()->LoadIcon(id) : nullptr; }

// The marks keep their own size.
void DrawMark(CDC* dc, int x, int y, UINT id)
{
    // Nothing is drawn when the icon cannot be loaded.
    if (HICON icon = ShelfIcon(id))
        ::DrawIconEx(dc->GetSafeHdc(), x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

bool IsLinkName(const char* name) { return CQLImageCodec::GetFileType(name) == QL_FILE_LINK; }

// The bytes in a new global block; NULL when it cannot be made.
HGLOBAL GlobalBlock(UINT flags, const std::string& bytes)
{
    // The handle belongs to the caller, who passes it to the clipboard or to a data source, or
    // frees it.
    HGLOBAL block = GlobalAlloc(flags, bytes.size());
    void* at = GlobalLock(block);
    if (!at) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// A shell operation over a list of paths (NUL-separated, double-NUL-ended).
int RunFileOperation(HWND owner, UINT func, const std::string& from, const char* to, FILEOP_FLAGS flags,
                     const char* title)
{
    // Zero-initialised, so every field not set below is null or zero.
    SHFILEOPSTRUCT op{};
    op.hwnd = owner;
    op.wFunc = func;
    op.pFrom = from.c_str();
    // The target is a list too: double-NUL-ended.
    const std::string toList = to ? std::string(to) + '\0' : std::string();
    // pTo points into toList, which lives until SHFileOperation returns. A null target leaves pTo
    // null. The nonzero result is what the callers pass to FileFailureLine as the error.
    op.pTo = to ? toList.c_str() : nullptr;
    op.fFlags = flags;
    op.lpszProgressTitle = title;
    return ::SHFileOperation(&op);
}

std::string NameOf(const std::string& path)
{
    // Only forward slashes split the path; a path without one is its own name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string UnreadableText(const std::string& path)
{
    const std::string name = NameOf(path);
    // Existence is checked first, then readability, whose errno gives the text. A readable file is
    // blamed on its content.
    if (::access(path.c_str(), F_OK) != 0)
        return name + ": the file is no longer there.";
    if (::access(path.c_str(), R_OK) != 0)
        return name + ": " + SystemErrorText(errno) + ".";
    return name + ": the file is damaged or is not a photo the album can read.";
}

std::string FileFailureLine(const std::string& path, DWORD error, int systemError)
{
    const std::string name = NameOf(path);
    // Known codes get fixed wording. Any other code prefers errno's text, then a read-only hint
    // for access denied, then the raw number. Every line ends in a newline, so the lines stack
    // into one report.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return name + ": the file is no longer there.\n";
    case ERROR_ALREADY_EXISTS: return name + ": a file of that name is already there.\n";
    case DE_SAMEFILE: return name + ": the source and the destination are the same file.\n";
    case DE_DESTSUBTREE: return name + ": the destination folder is inside the source folder.\n";
    default: break;
    }
    // Checked after the switch, so the four codes above keep their own wording even when errno is
    // set.
    if (systemError != 0)
        return name + ": " + SystemErrorText(systemError) + ".\n";
    if (error == ERROR_ACCESS_DENIED)
        return name + ": access is denied (the folder or the file is read-only).\n";
    return name + ": the operation failed (error " + std::to_string(error) + ").\n";
}

std::string RenameFailureLine(const std::string& from, const std::string& to, DWORD error, int systemError)
{
    struct stat there {};
    // An existing directory at the new name gets its own message.
    if (error == ERROR_ALREADY_EXISTS && ::stat(to.c_str(), &there) == 0 && S_ISDIR(there.st_mode))
        return NameOf(to) + ": a folder of that name is already there.\n";
    // A clash or an overlong name concerns the new name, so that name is reported; every other
    // failure names the old one.
    const bool newName = error == ERROR_ALREADY_EXISTS || systemError == ENAMETOOLONG;
    return FileFailureLine(newName ? to : from, error, systemError);
}

CPhotoListView::~CPhotoListView()
{
    // The scanner is detached only when it still notifies this view, so a scanner pointed at
    // another list is left alone.
    if (theAlbum && theAlbum->m_scanner.GetThread() && theAlbum->m_scanner.GetThread()->m_pNotify.load() == this)
        theAlbum->m_scanner.SetNotifyList(nullptr);
    DestroyWindow();
}

std::unique_lock<std::mutex> CPhotoListView::LockEntries() const
{
    // With no scanner thread, the returned lock owns no mutex and callers go on without locking.
    if (theAlbum && theAlbum->m_scanner.GetThread())
        return std::unique_lock<std::mutex>(theAlbum->m_scanner.GetThread()->m_mutex);
    return {};
}

int CPhotoListView::OnCreate(LPCREATESTRUCT cs)
{
    if (CThumbListCtrl::OnCreate(cs) == -1)
        return -1;
    // The View Photo dialog comes with its own work; until then opening a
    // photo does nothing.
    DragAcceptFiles(TRUE);
    // The saved view mode from the "Interface" profile section, 0 when absent or when there is no
    // application object.
    m_viewMode = static_cast<int>(AfxGetApp() ? AfxGetApp()->GetProfileInt("Interface", "qlaListView", 0) : 0);
    RecalcLayout(true);
    return 0;
}

// ---- filling, orders and the thumbnail thread ----------------------------

void CPhotoListView::Fill(const FolderEntries& model, int sortMode)
{
    // Names and entry pointers are copied under the lock, so the items can be added after it is
    // released.
    struct Item {
        const char* name;
        PhotoEntry* entry;
    };
    std::vector<Item> present;
    bool complete = false;
    {
        std::unique_lock lock = LockEntries();
        m_folder = model.m_pCurrent ? model.m_pCurrent->GetPath() : std::string();
        // Recorded so that later repaint messages from an older fill are ignored.
        m_generation = model.m_generation;
        for (const auto& entry : model.m_entries)
            if (entry->m_bPresent)
                present.push_back({entry->m_info.szFileName, entry.get()});
        // Read under the same lock as the entries, so the flag matches the copied list.
        complete = model.IsAllComplete() != 0;
    }
    m_generationKnown = true;
    m_sortMode = sortMode;
    // Cached EXIF values are keyed by entry pointer and belong to the previous fill.
    m_shown.clear();
    // Outside the lock: the parent hears of the emptied selection and may paint.
    DeleteAllItems();
    for (const Item& item : present) {
        // A date album's link shows as its photo, by the photo's own name.
        const std::string photo = IsLinkName(item.name) ? CQLLinkFile::PhotoNameOf(item.name) : std::string();
        // An unreadable photo gets no image, only its text.
        const int index = AddItem(photo.empty() ? item.name : photo.c_str(),
                                  IsUnreadablePhoto(*item.entry) ? nullptr : &item.entry->m_thumb);
        SetItemData(index, reinterpret_cast<DWORD_PTR>(item.entry));
    }
    // Sorting waits until every entry is complete; until then items keep the model's order. Mode 0
    // sorts by name, mode 1 by time, and any other value keeps the order. The lock is held because
    // the comparators read entry fields.
    if (complete) {
        std::unique_lock lock = LockEntries();
        if (sortMode == 0)
            SortItems();
        else if (sortMode == 1)
            SortByTime();
    }
    // Needed after an unsorted fill as well, since items were only appended.
    RebuildIndex();
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CPhotoListView::RebuildIndex()
{
    // Maps each entry pointer to its item index. It must be rebuilt after any reorder, or repaints
    // and Reload would reach the wrong items. emplace keeps the first index when two items share a
    // pointer, null included.
    m_indexOf.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        m_indexOf.emplace(EntryOf(m_items[static_cast<std::size_t>(i)]), i);
}

void CPhotoListView::SortItems()
{
    SortThumbItems(m_items, NameOrderLess);
    RebuildIndex();
}

void CPhotoListView::SortByTime()
{
    SortThumbItems(m_items, TimeOrderLess);
    RebuildIndex();
}

void CPhotoListView::RepaintEntry(PhotoEntry* entry, std::uint64_t generation)
{
    // Posting moves the work onto the window's own thread; the pointer and the generation travel
    // in wParam and lParam.
    if (m_hWnd)
        PostMessage(WM_LIST_REPAINT_ENTRY, reinterpret_cast<WPARAM>(entry), static_cast<LPARAM>(generation));
}

LRESULT CPhotoListView::OnRepaintEntry(WPARAM wParam, LPARAM lParam)
{
    // Ignores messages from before the last Fill, and all messages after DropItems, because the
    // entry may no longer be in this list.
    if (!m_generationKnown || static_cast<std::uint64_t>(lParam) != m_generation)
        return 0;
    // Looked up by pointer value first; wParam is dereferenced only after it is found in the
    // index.
    if (auto it = m_indexOf.find(reinterpret_cast<const PhotoEntry*>(wParam)); it != m_indexOf.end()) {
        {
            std::unique_lock lock = LockEntries();
            // A photo found unreadable after Fill loses its image now, under the lock the thread
            // writes under.
            if (IsUnreadablePhoto(*reinterpret_cast<const PhotoEntry*>(wParam)))
                m_items[static_cast<std::size_t>(it->second)].image = nullptr;
        }
        RepaintItem(it->second);
        if (m_entryRepainted)
            m_entryRepainted(reinterpret_cast<const PhotoEntry*>(wParam));
    }
    return 0;
}

void CPhotoListView::DropItems()
{
    // Forgetting the generation makes pending repaint messages drop. Hover and the pending click
    // are reset because they refer to item indices.
    m_items.clear();
    m_indexOf.clear();
    m_generationKnown = false;
    m_hover = -1;
    m_pendingClick = FALSE;
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate();
}

void CPhotoListView::RefreshFolder()
{
    // A set callback replaces the built-in rescan and refill.
    if (m_refreshFolder) {
        m_refreshFolder();
        return;
    }
    if (!theAlbum || !theAlbum->m_scanner.GetThread())
        return;
    theAlbum->m_scanner.Rescan();
    Reload();
}

void CPhotoListView::Reload(const std::vector<const PhotoEntry*>& keep)
{
    if (!theAlbum)
        return;
    Fill(theAlbum->m_scanner.m_model, m_sortMode);
    // Entries are reselected by pointer after the refill; any entry no longer listed is skipped.
    // The selection is brought into view and announced only when keep is non-empty.
    for (const PhotoEntry* entry : keep)
        if (auto it = m_indexOf.find(entry); it != m_indexOf.end())
            SetSelected(it->second);
    if (!keep.empty()) {
        EnsureVisible(GetCurSel());
        OnSelChanged();
    }
}

std::vector<const PhotoEntry*> CPhotoListView::SelectedEntries() const
{
    std::vector<const PhotoEntry*> entries;
    // Walks the selection from GetCurSel through GetNextSelected until the result turns negative.
    for (int i = GetCurSel(); i >= 0; i = GetNextSelected(i))
        entries.push_back(EntryOf(m_items[static_cast<std::size_t>(i)]));
    return entries;
}

// ---- paths ---------------------------------------------------------------

std::string CPhotoListView::ItemPath(int index) const
{
    // An index out of range gives an empty path.
    if (index < 0 || index >= GetItemCount())
        return {};
    const ThumbListItem& item = m_items[static_cast<std::size_t>(index)];
    const PhotoEntry* entry = EntryOf(item);
    // The entry's file name, or the item text when there is no entry, appended to m_folder.
    return m_folder + (entry ? entry->m_info.szFileName : item.text);
}

std::vector<std::string> CPhotoListView::SelectedPaths(bool filesOnly) const
{
    std::vector<std::string> paths;
    for (int i = GetCurSel(); i >= 0; i = GetNextSelected(i)) {
        const PhotoEntry* entry = EntryOf(m_items[static_cast<std::size_t>(i)]);
        // filesOnly skips folders and links; items without an entry are kept.
        if (filesOnly && entry && (entry->m_bFolder || IsLinkName(entry->m_info.szFileName)))
            continue;
        paths.push_back(ItemPath(i));
    }
    return paths;
}

std::string CPhotoListView::GetSelectedPath() const { return ItemPath(GetCurSel()); }

int CPhotoListView::GetSelectedFiles(std::vector<std::string>& files) const
{
    files = SelectedPaths(true);
    return static_cast<int>(files.size());
}

BOOL CPhotoListView::SelectItemByText(const char* text)
{
    const int index = FindItemByText(text);
    if (index < 0)
        return FALSE;
    // Flags 0, so the selection is made without modifier keys.
    SelectItem(0, index);
    EnsureVisible(index);
    return TRUE;
}

int CPhotoListView::FindItemByPath(const char* path) const
{
    // Folders are skipped; the first item whose full path matches, ignoring case, wins.
    for (int i = 0; i < GetItemCount(); ++i) {
        const PhotoEntry* entry = EntryOf(m_items[static_cast<std::size_t>(i)]);
        if (entry && entry->m_bFolder)
            continue;
        if (strcasecmp(ItemPath(i).c_str(), path) == 0)
            return i;
    }
    return -1;
}

int CPhotoListView::GetFirstVisibleItem() const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        const RECT r = GetItemRect(i);
        // The first item whose rectangle is non-empty and reaches below the top of the client
        // area; -1 when there is none.
        if (!IsRectEmpty(r) && r.bottom > 0)
            return i;
    }
    return -1;
}

// ---- opening -------------------------------------------------------------

void CPhotoListView::OpenItem(int index)
{
    // An index out of range, or an item without an entry, does nothing.
    const PhotoEntry* entry = index >= 0 && index < GetItemCount() ? EntryOf(m_items[static_cast<std::size_t>(index)]) : nullptr;
    if (!entry)
        return;
    if (!entry->m_bFolder) {
        int selected = 0;
        // The viewer gets every listed photo in list order and the position of the current
        // selection among them; nothing opens without m_openPhoto.
        std::vector<std::string> paths = PhotoPaths(&selected);
        if (m_openPhoto && !paths.empty())
            m_openPhoto(std::move(paths), selected);
        return;
    }
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_SELECT_FOLDER, reinterpret_cast<WPARAM>(entry->m_pNode ? entry->m_pNode->m_hItem : nullptr),
                          reinterpret_cast<LPARAM>(entry->m_pNode));
}

std::vector<std::string> CPhotoListView::PhotoPaths(int* selected) const
{
    std::vector<std::string> paths;
    *selected = 0;
    const int first = GetCurSel();
    for (int i = 0; i < GetItemCount(); ++i) {
        const PhotoEntry* entry = EntryOf(m_items[static_cast<std::size_t>(i)]);
        if (!entry || entry->m_bFolder || !entry->m_bPresent)
            continue;
        if (i == first)
            *selected = static_cast<int>(paths.size());
        paths.push_back(ItemPath(i));
    }
    return paths;
}

void CPhotoListView::OnLButtonDblClk(UINT, CPoint point) { OpenItem(HitTest(point.x, point.y)); }

// ---- drawing -------------------------------------------------------------

HICON CPhotoListView::GetItemIcon(int index)
{
    // Reset first, so an index out of range also returns without an overlay.
    m_iconOverlay = FALSE;
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    const PhotoEntry* entry = EntryOf(m_items[static_cast<std::size_t>(index)]);
    // Folders get one icon without an overlay; every other item gets another icon with the overlay
    // flag set.
    if (entry && entry->m_bFolder)
        return ShelfIcon(157);
    m_iconOverlay = TRUE;
    return ShelfIcon(133);
}

void CPhotoListView::DrawThumbnailCell(int index, CDC* dc)
{
    const RECT r = GetItemRect(index);
    // An empty rectangle draws nothing and never takes the lock.
    if (IsRectEmpty(r))
        return;
    std::unique_lock lock = LockEntries(); // the thread replaces thumbnails under it
    CThumbListCtrl::DrawThumbnailCell(index, dc);
    const ThumbListItem& item = m_items[static_cast<std::size_t>(index)];
    const PhotoEntry* entry = EntryOf(item);
    if (!entry)
        return;
    const int left = r.left + 1, top = r.top;
    // Marks are placed from the cell's top-left corner; the link mark sits 100 pixels down.
    if (IsLinkName(entry->m_info.szFileName))
        DrawMark(dc, left, top + 100, 225);
    if (HasShootingValues(*entry)) {
        DrawMark(dc, left, top + 1, 197);
        // While the thumbnail is in its first pass, a red frame is drawn over the left strip of
        // the mark.
        if (entry->m_info.nThumbState == kThumbFirstPass) {
            const RECT mark{left, top + 1, left + 6, top + 16};
            CBrush red(RGB(255, 0, 0));
            dc->FrameRect(&mark, &red);
        }
    }
    // Files get a corner box in the same bottom-right square that InCorner tests: a white tick
    // when selected, otherwise an 8-by-8 grey frame.
    if (!entry->m_bFolder) {
        if (item.selected) {
            CGdiObject* old = dc->SelectStockObject(WHITE_PEN);
            dc->MoveTo(r.right - 9, r.bottom - 3);
            dc->LineTo(r.right - 7, r.bottom - 1);
            dc->LineTo(r.right - 1, r.bottom - 7);
            dc->SelectObject(old);
        } else {
            const RECT box{r.right - 9, r.bottom - 9, r.right - 1, r.bottom - 1};
            CBrush grey(RGB(160, 160, 160));
            dc->FrameRect(&box, &grey);
        }
    } else if (entry->m_thumb.GetAreaByteSize()) {
        // A folder with thumbnail pixels gets a mark near the cell's centre.
        DrawMark(dc, (r.left + r.right) / 2 - 12, (r.top + r.bottom) / 2 - 28, 195);
    }
}

void CPhotoListView::DrawDetailLine(int index, CDC* dc)
{
    const RECT r = GetItemRect(index);
    if (IsRectEmpty(r))
        return;
    std::unique_lock lock = LockEntries();
    // The base control draws the line; this adds columns at fixed offsets of 240, 305, 400 and 480
    // pixels.
    CThumbListCtrl::DrawDetailLine(index, dc);
    const ThumbListItem& item = m_items[static_cast<std::size_t>(index)];
    const PhotoEntry* entry = EntryOf(item);
    if (!entry)
        return;
    const PhotoFileInfo& info = entry->m_info;
    const int x = r.left, y = r.top;
    if (entry->m_bFolder) {
        const int h = r.bottom - r.top - 1;
        // A folder gets a grey square the height of the row under its mark.
        dc->FillSolidRect(x + 1, y + 1, h, h - 2, RGB(220, 220, 220));
        DrawMark(dc, x, y, 195);
    }
    // Font, background mode and colour are restored below in the reverse order.
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(item.selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    auto text = [&](int at, const std::string& s) { dc->TextOut(x + at, y + 4, s.c_str(), static_cast<int>(s.size())); };
    // Dimensions are shown only when the width is known.
    if (info.nWidth != 0)
        text(240, std::to_string(info.nWidth) + "x" + std::to_string(info.nHeight));
    if (!entry->m_bFolder) {
        text(305, DateText(info.stDateTaken));
        text(400, SizeText(static_cast<std::uint32_t>(info.nFileSize)));
    }
    // A copy, so values read from the file change only what is shown, never the entry.
    PhotoFileInfo shown = info;
    if (!entry->m_bFolder && HasShootingValues(*entry))
        TakeShown(ShownFor(index, *entry), shown);
    text(480, ShootingText(shown));
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

const ShownExif& CPhotoListView::ShownFor(int index, const PhotoEntry& entry)
{
    auto it = m_shown.find(&entry);
    // Cached per entry pointer and read again when stLastWrite differs byte for byte. A failed
    // read caches a default value, so the file is not read again until its write time changes.
    if (it == m_shown.end() ||
        std::memcmp(&it->second.written, &entry.m_info.stLastWrite, sizeof entry.m_info.stLastWrite) != 0) {
        ExifInfo exif;
        ShownExif shown;
        if (exif.ReadItemsFromFile(ItemPath(index).c_str()))
            shown = ShownExifOf(exif);
        it = m_shown.insert_or_assign(&entry, Shown{entry.m_info.stLastWrite, shown}).first;
    }
    return it->second.shown;
}

// ---- mouse ---------------------------------------------------------------

bool CPhotoListView::InCorner(int index, CPoint point) const
{
    const RECT r = GetItemRect(index);
    // True only for a valid index and a point inside the 9-pixel square at the cell's
    // bottom-right.
    return index >= 0 && !IsRectEmpty(r) && point.x > r.right - 9 && point.y > r.bottom - 9;
}

void CPhotoListView::OnLButtonDown(UINT flags, CPoint point)
{
    const int hit = HitTest(point.x, point.y);
    // A press in the corner selects as a Ctrl+click would and skips the base handler, so no drag
    // is armed.
    if (InCorner(hit, point)) {
        SetFocus();
        SelectItem(MK_CONTROL, hit);
        return;
    }
    CThumbListCtrl::OnLButtonDown(flags, point);
    // The drag begins when the pointer leaves the square with the button
    // held, not here: a click never waits inside a drag.
    m_dragArmed = GetCurSel() >= 0;
}

void CPhotoListView::OnLButtonUp(UINT flags, CPoint point)
{
    // Disarmed on every release. A release in the corner is swallowed, matching its press.
    m_dragArmed = FALSE;
    if (InCorner(HitTest(point.x, point.y), point))
        return;
    CThumbListCtrl::OnLButtonUp(flags, point);
}

void CPhotoListView::OnMouseMove(UINT flags, CPoint point)
{
    // The pointer has left the square if it moved more than kDragSquare from the press on either
    // axis.
    const bool left = std::abs(point.x - m_downPoint.x) > kDragSquare || std::abs(point.y - m_downPoint.y) > kDragSquare;
    // m_dragging keeps a second drag from starting while StartDrag is still running.
    if (m_dragArmed && (flags & MK_LBUTTON) && left && !m_dragging) {
        m_dragArmed = FALSE;
        m_dragging = TRUE;
        StartDrag(flags, point);
        m_dragging = FALSE;
        return;
    }
    CThumbListCtrl::OnMouseMove(flags, point);
}

void CPhotoListView::StartDrag(UINT flags, CPoint point)
{
    // Drags every selected item, folders and links included.
    const std::vector<std::string> paths = SelectedPaths(false);
    if (paths.empty())
        return;
    // The block goes to the data source through CacheGlobalData below.
    HGLOBAL data = GlobalBlock(GMEM_MOVEABLE, MakeDropBlock(paths));
    if (!data)
        return;
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, data);
    // Around the press: the pointer is outside already, so its next move drags.
    CPoint at = m_downPoint;
    ClientToScreen(&at);
    const RECT square{at.x - kDragSquare, at.y - kDragSquare, at.x + kDragSquare, at.y + kDragSquare};
    // Only copy and link are offered, never move.
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_LINK, &square);
    // When nothing was dropped, the click is finished as a button release.
    if (effect == DROPEFFECT_NONE)
        OnLButtonUp(flags, point);
}

void CPhotoListView::OnRButtonDown(UINT flags, CPoint point)
{
    const int hit = HitTest(point.x, point.y);
    SetFocus();
    // A right click on an unselected item or on empty space selects anew; a right click inside the
    // selection keeps it.
    if (hit < 0 || !m_items[static_cast<std::size_t>(hit)].selected)
        SelectItem(flags, hit);
    ClientToScreen(&point);
    ShowMenu(point);
}

// Shift+F10 and the Menu key: the menu of the selected photos, at the first
// of them (brought into sight), else at the list's corner. A right click
// has shown its menu already, on the press.
void CPhotoListView::OnContextMenu(CWnd* window, CPoint point)
{
    // Only a keyboard-raised menu arrives with (-1, -1); any other point goes to the base control.
    if (point.x != -1 || point.y != -1) {
        CThumbListCtrl::OnContextMenu(window, point);
        return;
    }
    CPoint at(0, 0);
    if (const int first = GetCurSel(); first >= 0) {
        EnsureVisible(first);
        const RECT cell = GetItemRect(first);
        at = CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    ClientToScreen(&at);
    ShowMenu(at);
}

void CPhotoListView::ShowMenu(CPoint screen)
{
    CBitmapMenu menu;
    // Without the menu resource nothing is shown.
    if (!menu.LoadMenu(kMenu))
        return;
    menu.LoadToolbarImages(128);
    // These are static settings, so they hold for every bitmap menu from now on.
    CBitmapMenu::s_flatStyleSameColours = 1;
    CBitmapMenu::s_flatStyleOtherColours = 1;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // Commands go to the main window when there is one.
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, owner);
}

// ---- files ---------------------------------------------------------------

void CPhotoListView::OnCopyRequest()
{
    const std::vector<std::string> paths = SelectedPaths(false);
    if (paths.empty())
        return;
    // On success the clipboard takes the block; it is freed here when opening the clipboard or
    // setting the data fails.
    HGLOBAL data = GlobalBlock(GMEM_FIXED, MakeDropBlock(paths));
    if (!data)
        return;
    if (!OpenClipboard()) {
        GlobalFree(data);
        AfxMessageBox("Cannot open the Clipboard");
        return;
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_HDROP, data))
        GlobalFree(data);
    ::CloseClipboard();
}

BOOL CPhotoListView::CanPaste()
{
    if (!OpenClipboard())
        return FALSE;
    const BOOL has = ::IsClipboardFormatAvailable(CF_HDROP);
    ::CloseClipboard();
    return has;
}

void CPhotoListView::OnPasteRequest()
{
    if (!OpenClipboard())
        return;
    std::vector<std::string> paths;
    HGLOBAL data = ::GetClipboardData(CF_HDROP);
    // GlobalSize may exceed the bytes written; the parser stops at the double NUL. A null lock
    // result makes the parse fail.
    const bool read = data && ParseDropBlock(GlobalLock(data), GlobalSize(data), paths);
    if (data)
        GlobalUnlock(data);
    ::CloseClipboard();
    if (!read || paths.empty())
        return;
    // The cut flag is cleared after the paste, so pasting the same clipboard again copies instead
    // of moving.
    const bool cut = m_pCutFlag && *m_pCutFlag;
    std::vector<std::string> from;
    for (const auto& path : paths) {
        const auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        // A move into the folder the file is in already moves nothing.
        if (!(cut && strcasecmp(folder.c_str(), m_folder.c_str()) == 0))
            from.push_back(path);
    }
    // File by file, so that one failure stops none of the others and each
    // is told.
    std::string failed;
    for (const std::string& path : from) {
        // Cleared so that FileFailureLine sees only an errno set during this operation.
        errno = 0;
        // Flags 0 leave the shell its own prompts; text 15 is the progress title.
        if (const int rc = RunFileOperation(m_hWnd, cut ? FO_MOVE : FO_COPY, JoinPathList({path}), m_folder.c_str(), 0,
                                            theAlbumTexts.GetText(15)))
            failed += FileFailureLine(path, static_cast<DWORD>(rc), errno);
    }
    if (m_pCutFlag)
        *m_pCutFlag = 0;
    // Refreshed even after failures, so partial results show.
    RefreshFolder();
    if (!failed.empty())
        AfxMessageBox(("These files could not be pasted:\n\n" + failed).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CPhotoListView::OnDropFiles(HDROP drop)
{
    // 0xFFFFFFFF asks DragQueryFile for the number of files.
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length excludes the NUL; the buffer is one longer, then trimmed.
        const UINT length = ::DragQueryFile(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        ::DragQueryFile(drop, i, path.data(), length + 1);
        path.resize(length);
        const auto slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Files of a type the codec does not know are skipped.
        if (CQLImageCodec::GetFileType(name.c_str()) == QL_FILE_UNKNOWN)
            continue;
        const std::string target = m_folder + name;
        // A file already in this folder is not copied onto itself; any other clash gets a new
        // name.
        if (strcasecmp(path.c_str(), target.c_str()) != 0)
            RunFileOperation(m_hWnd, FO_COPY, JoinPathList({path}), m_folder.c_str(), FOF_RENAMEONCOLLISION,
                             theAlbumTexts.GetText(15));
        // The list is refreshed once for each accepted file, copied or not.
        RefreshFolder();
    }
    ::DragFinish(drop);
}

// One question for the whole selection, then one report of the files that
// stayed and why.
// Only a link goes, never what it points to: the question says which of
// the files are links, and where they point.
std::string CPhotoListView::DeleteQuestion(const std::vector<std::string>& paths)
{
    std::string links;
    // An empty target means the path is not a link.
    for (const std::string& path : paths)
        if (const std::string target = LinkTargetOf(path); !target.empty())
            links += path + " is a link to " + target + ".\n";
    if (links.empty())
        return theAlbumTexts.GetText(13);
    return links + "Only the link is deleted; the folder or file it points to is kept.\n\n" + theAlbumTexts.GetText(13);
}

namespace {

// An item of a Timeline month stands for its photo, whose path this is; empty
// for any other item.
std::string DateAlbumPhotoOf(const std::string& path)
{
    CQLLinkFile link;
    // Only a link file under the Timeline folders whose content can be read gives its photo's
    // path.
    if (path.find("/FolderSet/Virtual/Time/") == std::string::npos ||
        CQLImageCodec::GetFileType(path.c_str()) != QL_FILE_LINK || !link.Read(path.c_str()))
        return {};
    return link.GetOrgFile();
}

} // namespace

void CPhotoListView::OnDeleteKey()
{
    const std::vector<std::string> paths = SelectedPaths(false);
    if (paths.empty())
        return;
    // In a Timeline month the photos go, as in their own folders, and their
    // links with them: a link alone would be made again by the next filing.
    std::vector<std::string> files, links;
    std::string photosNamed;
    for (const std::string& path : paths) {
        const std::string photo = DateAlbumPhotoOf(path);
        // files holds what is deleted, and links runs parallel to it, empty for items that are not
        // Timeline links.
        files.push_back(photo.empty() ? path : photo);
        links.push_back(photo.empty() ? std::string() : path);
        if (!photo.empty())
            photosNamed += photo + "\n";
    }
    // The photos behind Timeline items are named above the question.
    const std::string question = (photosNamed.empty() ? "" : photosNamed + "\n") + DeleteQuestion(files);
    if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    std::string failed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        errno = 0;
        // The question was asked once already and failures are reported together, so the shell's
        // own prompts and error boxes are turned off.
        const int rc = RunFileOperation(m_hWnd, FO_DELETE, JoinPathList({path}), "", FOF_NOCONFIRMATION | FOF_NOERRORUI,
                                        "Delete file(s)");
        if (rc != 0)
            failed += FileFailureLine(path, static_cast<DWORD>(rc), errno);
        else if (!links[i].empty())
            ::unlink(links[i].c_str()); // one left is dropped as a link to nothing
    }
    RefreshFolder();
    if (!failed.empty())
        AfxMessageBox(("These files could not be deleted:\n\n" + failed).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace shelf
