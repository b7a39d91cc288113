/*
 * Runs the bar of command buttons above the thumbnail list and the operations those buttons start.
 * OnCreate makes the list and the buttons; OnSize lays the buttons out in as many rows as the
 * width needs and gives the list the rest of the height. Each selection change, and each command,
 * builds a State snapshot from the folder model and the list, and the pure ButtonRules turns it
 * into the enable set, so a button's look and its action follow the same rules. Renaming,
 * importing, the slideshow and the wallpaper change or read photo files directly. The entries they
 * read or rename are shared with the analyse thread, so they take that thread's mutex. Programs
 * and the wallpaper work run off the window's thread and report back by posted messages.
 */
#include "album/shell/CommandBar.h"

#include "album/shell/ExifBar.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FileFailure.h"
#include "album/shell/FolderPane.h"
#include "album/shell/ImportClashDlg.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/MainFrame.h"
#include "album/shell/LayoutWnd.h"
#include "album/shell/RenameDlg.h"
#include "album/shell/SlideShowDlg.h"
#include "album/tools/DateAlbum.h"
#include "album/tools/FailureText.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Folders.h"
#include "platform/win/Process.h"
#include "platform/win/Wallpaper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {

// Selection changes in the list, refused wallpapers and the end of the RAW converter all reach the
// bar as posted messages routed here.
BEGIN_MESSAGE_MAP(CCommandBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_THUMBLIST_NOTIFY, OnThumbListNotify)
    ON_MESSAGE(WM_WALLPAPER_REFUSED, OnWallpaperRefused)
    ON_MESSAGE(WM_DEVELOP_ENDED, OnDevelopEnded)
END_MESSAGE_MAP()

namespace {

// Pairs of description and pattern separated by '|', with the whole list ended by "||", as the
// file dialog expects.
constexpr const char* kImportFilter =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|Jpeg "
    "Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|Compuserve "
    "GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|Truevision "
    "Targa(*.tga)|*.tga||";

// An empty path counts as no program, so a missing program folder disables the button rather than
// probing "".
bool IsProgram(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Both are regular files of the same bytes.
bool SameBytes(const std::string& a, const std::string& b)
{
    // Sizes are compared before any byte is read, so files of different length never get as far as
    // opening.
    struct stat sa{}, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    // Both files are read in 64 KiB blocks. A short last read sets eof and ends the loop, after
    // the equal gcounts and bytes of that last block have been checked.
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
    }
    // This is true only when both streams ran to their ends together; a read error on either
    // leaves eof unset.
    return fa.eof() && fb.eof();
}

// A copy of from beside target under the first free "name (2).ext",
// "name (3).ext"..., as the shell names a clash; "" (errno set) when none
// could be made.
std::string CopyToFreeName(const std::string& from, const std::string& target)
{
    // When there is no '/', rfind gives npos, and adding 1 wraps that to 0. For "/a/b.jpg" the
    // stem is "/a/b" and the ext is ".jpg", so the first try is "/a/b (2).jpg".
    const std::size_t slash = target.rfind('/') + 1;
    const std::size_t dot = target.rfind('.');
    // A dot must lie after the start of the name to count as an extension. "/a/.x" has its dot
    // right at the name's start, so it gets "/a/.x (2)".
    const bool hasExt = dot != std::string::npos && dot > slash;
    const std::string stem = hasExt ? target.substr(0, dot) : target;
    const std::string ext = hasExt ? target.substr(dot) : std::string();
    for (int k = 2; k < 10000; ++k) {
        const std::string to = stem + " (" + std::to_string(k) + ")" + ext;
        if (::access(to.c_str(), F_OK) == 0)
            continue;
        // Never over a file that came meanwhile: then the next name.
        if (CopyFile(from.c_str(), to.c_str(), TRUE))
            return to;
        // Only a name taken between the check and the copy moves on to the next number; any other
        // copy error ends the search with errno as the copy left it.
        if (errno != EEXIST)
            return {};
    }
    // All 9998 names are taken, which is reported like a clash.
    errno = EEXIST;
    return {};
}

// A double-NUL list of paths for the shell's file operation.
std::string PathList(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& p : paths) {
        list += p;
        list += '\0';
    }
    // Each path ends with its own NUL, and the extra NUL ends the list: {"/a/x.jpg"} becomes
    // "/a/x.jpg\0\0".
    list += '\0';
    return list;
}

// On a file system that ignores case (a FAT card) a name that differs from
// the photo's only in case finds the photo itself: same file, or no entry
// of exactly that name in the folder.
bool IsThePhotoItself(const std::string& from, const std::string& to)
{
    const std::size_t slash = from.find_last_of('/') + 1;
    // The folders must match exactly and the names only without regard to case. Otherwise the
    // clash is with some other file.
    if (from.compare(0, slash, to, 0, slash) != 0 || strcasecmp(from.c_str() + slash, to.c_str() + slash) != 0)
        return false;
    struct stat a {}, b {};
    if (::stat(from.c_str(), &a) != 0 || ::stat(to.c_str(), &b) != 0)
        return false;
    // The same device and inode mean the new name already resolves to the photo.
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    std::error_code ec;
    // A different inode can still be the photo through a case-blind lookup. An entry of exactly
    // the new name is a real other file; a listing error counts as not the photo.
    for (std::filesystem::directory_iterator it(from.substr(0, slash), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == to.substr(slash))
            return false;
    return !ec;
}

// Renames a photo, a change of case through a free temporary name, as the
// system would take the new name for the old; the photo keeps its name
// when the second step fails. The first failure's error stays.
bool RenamePhoto(const std::string& from, const std::string& to)
{
    // A plain rename is tried first. Only a refused rename whose target turns out to be the photo
    // itself takes the two-step path.
    if (::MoveFile(from.c_str(), to.c_str()))
        return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS || !IsThePhotoItself(from, to))
        return false;
    // The first step's errno is kept, so that a failed move to the temporary name reports the
    // original clash.
    const int error = errno;
    std::string temporary;
    // The loop tries "<from>.renaming0", "<from>.renaming1"... until it finds a name nothing
    // occupies.
    for (int n = 0; temporary.empty() || ::access(temporary.c_str(), F_OK) == 0; ++n)
        temporary = from + ".renaming" + std::to_string(n);
    if (!::MoveFile(from.c_str(), temporary.c_str())) {
        errno = error;
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    // If this second step fails, the photo is moved back under its old name, and the second step's
    // errno and error code are put back after that move.
    if (::MoveFile(temporary.c_str(), to.c_str()))
        return true;
    const int failed = errno;
    const DWORD code = ::GetLastError();
    ::MoveFile(temporary.c_str(), from.c_str());
    errno = failed;
    ::SetLastError(code);
    return false;
}

} // namespace

// The caption is centred in the part of the button right of kCaptionLeft. It shifts one pixel
// right and down while pressed so that it seems to sink.
void CImportButton::DrawCaption(CDC* dc, BOOL pressed)
{
    char text[257] = {};
    GetWindowText(text, sizeof text);
    // An empty caption or no device context draws nothing, and the font is never selected.
    if (!text[0] || !dc)
        return;
    CRect client;
    GetClientRect(&client);
    CFont* old = dc->SelectObject(&m_font);
    const SIZE ext = dc->GetTextExtent(text);
    const int x = kCaptionLeft + (client.Width() - kCaptionLeft - ext.cx) / 2 + (pressed ? 1 : 0);
    const int y = (client.Height() - ext.cy) / 2 + (pressed ? 1 : 0);
    dc->SetTextColor(m_captionColor);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, y, text);
    dc->SelectObject(old);
}

// ---- rules ------------------------------------------------------------------

CCommandBar::Enables CCommandBar::ButtonRules(const State& s)
{
    Enables e{};
    // View and delete need a selection whose first item is a photo; selected folders after it do
    // not matter here.
    const bool onePhoto = s.folderOpen && s.selected && !s.firstIsFolder;
    e.view = onePhoto;
    // Two or more photos go to batch editing.
    e.edit = onePhoto && (s.selectedCount >= 2 || s.editorPresent);
    e.del = onePhoto;
    // There is no parent step in the Timeline, whose nodes are not folders on disk.
    e.parent = s.folderOpen && s.folderHasParent && !s.timeline;
    // Import needs at least one project and a real folder as its target.
    e.import = s.projects && s.folderOpen && !s.timeline;
    e.sort = s.folderHasPhotos;
    e.importRaw = s.developPresent;
    e.viewMode = true;
    e.batch = s.folderOpen;
    // Folders among the selection are left out of printing.
    e.print = s.folderOpen && s.selectedPhoto;
    e.search = true;
    e.slideShow = s.folderHasPhotos;
    return e;
}

// Only the name part is taken from what was typed. For the old path "/p/a.jpg" and the typed
// "sub/b.png", the result is "/p/b.jpg": the folder and ".jpg" stay.
std::string CCommandBar::RenamedPath(const std::string& oldPath, const std::string& typed)
{
    char drive[MAX_PATH] = {}, dir[MAX_PATH] = {}, name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    _splitpath(oldPath.c_str(), drive, dir, name, ext);
    char newDrive[MAX_PATH] = {}, newDir[MAX_PATH] = {}, newName[MAX_PATH] = {}, newExt[MAX_PATH] = {};
    _splitpath(typed.c_str(), newDrive, newDir, newName, newExt);
    return std::string(drive) + dir + newName + ext;
}

// ---- creation and layout ---------------------------------------------------

int CCommandBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The list must exist before the viewer and the callbacks below are tied to it; without it
    // creation fails.
    if (!m_list.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, kListId))
        return -1;
    m_list.SetBkColor(RGB(240, 240, 240));
    m_viewPhoto = std::make_unique<CViewPhotoDlg>();
    // When the hidden viewer cannot be made, m_openPhoto is never set, so the list has no way to
    // open a photo in it.
    if (m_viewPhoto->CreateHidden()) {
        m_viewPhoto->m_pList = &m_list;
        m_list.m_openPhoto = [this](std::vector<std::string> paths, int index) {
            m_viewPhoto->Open(std::move(paths), index);
        };
    }
    m_list.m_refreshFolder = [this] { Refresh(); };
    // The Properties pane follows the shown photo's entry as it is updated.
    m_list.m_entryRepainted = [this](const PhotoEntry* entry) {
        if (entry && entry == m_pShown)
            ShowInExifBar();
    };
    // The scanner reports entry changes straight to this list.
    if (theAlbum)
        theAlbum->m_scanner.SetNotifyList(&m_list);
    // OnCreate goes on even when this returns FALSE; PlaceButtons and SetButton skip any button
    // without a window.
    CreateButtons();
    return 0;
}

BOOL CCommandBar::CreateButtons()
{
    struct Face {
        CImgButton* button;
        RECT rect;
        UINT id;
        const char* face;
        int tip;
    };
    const Face faces[] = {
        {&m_parent, {0, 0, 30, 30}, kParentFolder, "upfolder.bmp", 22},
        {&m_import, {220, 0, 300, 30}, kImport, "import.bmp", 25},
        {&m_importRaw, {300, 0, 330, 30}, kImportRaw, "importraw.bmp", 85},
        {&m_view, {40, 0, 70, 30}, kView, "view.bmp", 19},
        {&m_edit, {70, 0, 100, 30}, kEdit, "edit.bmp", 10},
        {&m_batch, {100, 0, 130, 30}, kBatch, "bat.bmp", 24},
        {&m_print, {130, 0, 160, 30}, kPrint, "print.bmp", 20},
        {&m_delete, {160, 0, 190, 30}, kDelete, "delete.bmp", 21},
        {&m_slideShow, {190, 0, 220, 30}, kSlideShow, "slider.bmp", 29},
    };
    auto skin = [](const char* face) { return theAlbum ? theAlbum->GetSkinPath(face) : std::string(face); };
    for (const Face& f : faces) {
        // Only the Import button carries a text caption, and only it gets white text.
        const char* caption = f.button == &m_import ? theAlbumTexts.GetText(25) : "";
        if (!f.button->Create(caption, f.rect, this, f.id, skin(f.face).c_str(), theAlbumTexts.GetText(f.tip), 1))
            return FALSE;
        f.button->SetBkColor(kBackground);
    }
    m_import.SetTextColor(RGB(255, 255, 255));
    struct MenuFace {
        CMenuButton* button;
        RECT rect;
        UINT id;
        const char* face;
        UINT menu;
        int tip;
    };
    const MenuFace menus[] = {
        {&m_sort, {221, 1, 249, 29}, kSort, "sort.bmp", 194, 64},
        {&m_viewMode, {251, 1, 279, 29}, kViewMode, "listmode.bmp", 196, 65},
    };
    for (const MenuFace& m : menus)
        if (!m.button->Create(m.rect, this, m.id, skin(m.face).c_str(), m.menu, theAlbumTexts.GetText(m.tip)))
            return FALSE;
    // The search button is made last, and its result is the result of the whole function.
    return m_search.Create("", RECT{281, 1, 309, 29}, this, kSearch, skin("search.bmp").c_str(),
                           theAlbumTexts.GetText(73), 1) != 0;
}

int CCommandBar::PlaceButtons(int cx)
{
    // Each button's slot along the bar: its width, and the button's inset
    // and size in it.
    struct Slot {
        CWnd* button;
        int width, inset, size;
    };
    // The slot widths add up to 40 + 9 × 30 = 310.
    const Slot places[] = {
        {&m_parent, 40, 0, 30},  {&m_view, 30, 0, 30},     {&m_edit, 30, 0, 30},   {&m_batch, 30, 0, 30},
        {&m_print, 30, 0, 30},   {&m_delete, 30, 0, 30},   {&m_slideShow, 30, 0, 30}, {&m_sort, 30, 1, 28},
        {&m_viewMode, 30, 1, 28}, {&m_search, 30, 1, 28},
    };
    constexpr int kImportGroup = 160; // Import photos and the RAW button, at the right end
    // A bar too narrow for a row of them goes on in a second row, so no
    // button lies past its end or on another.
    int x = 0, top = 0;
    for (const Slot& s : places) {
        // A row's first slot is placed even when it alone is wider than cx, so the loop always
        // moves on.
        if (x > 0 && x + s.width > cx) {
            x = 0;
            top += kBarHeight;
        }
        if (s.button->m_hWnd)
            s.button->MoveWindow(x + s.inset, top + s.inset, s.size, s.size);
        x += s.width;
    }
    // With cx = 200, the slideshow button wraps at 190 + 30 > 200, and the second row ends at x =
    // 120. Since 120 + 160 > 200, Import goes to a third row and the bar is 3 × kBarHeight tall.
    // With cx = 400 all ten fit, but 310 + 160 > 400 gives two rows.
    if (x + kImportGroup > cx)
        top += kBarHeight;
    // The group is kept on screen when the bar is narrower than the group itself.
    const int right = std::max(cx, kImportGroup);
    if (m_import.m_hWnd)
        m_import.MoveWindow(right - 160, top, 125, 30);
    if (m_importRaw.m_hWnd)
        m_importRaw.MoveWindow(right - 35, top, 30, 30);
    return top + kBarHeight;
}

void CCommandBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The list starts below however many rows the buttons took, and its height is clamped at 0.
    const int barHeight = PlaceButtons(cx);
    if (m_list.m_hWnd)
        m_list.MoveWindow(0, barHeight, cx, std::max(cy - barHeight, 0));
}

BOOL CCommandBar::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kBackground);
    return TRUE;
}

LRESULT CCommandBar::OnThumbListNotify(WPARAM wParam, LPARAM)
{
    // Other notifications from the list are ignored here.
    if (wParam == kThumbSelChanged)
        OnSelectionChanged();
    return 0;
}

// ---- the list ----------------------------------------------------------------

void CCommandBar::FillList()
{
    if (!theAlbum)
        return;
    // The list is rebuilt from the scanner's model in the bar's current sort order.
    m_list.Fill(theAlbum->m_scanner.m_model, m_sortMode);
    m_list.RedrawWindow();
}

void CCommandBar::ReloadListing(int keepSelection)
{
    // The count, scroll offset and selected indices are taken before the refill, which replaces
    // every item.
    const int count = m_list.GetItemCount();
    const int offset = m_list.GetScrollOffset();
    std::vector<int> selected;
    if (keepSelection)
        for (int i = m_list.GetCurSel(); i >= 0; i = m_list.GetNextSelected(i))
            selected.push_back(i);
    FillList();
    if (keepSelection) {
        // Indices are only valid again if the item count stayed the same; otherwise the selection
        // is dropped rather than landing on other photos.
        if (m_list.GetItemCount() == count)
            for (int i : selected)
                m_list.SetSelected(i);
        // An offset past the new content's end is left alone rather than scrolled to.
        if (offset < m_list.GetContentHeight())
            m_list.SetScrollOffset(offset);
    } else if (const FolderNode* node = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
               node && node->m_nListPos != -1) {
        // Without a kept selection, the list scrolls to the current folder's own row when it has
        // one.
        m_list.SetScrollOffset(m_list.GetRowTop(node->m_nListPos));
    }
    m_list.RedrawWindow();
    // The shown entry may have been freed by the refill, so it is cleared before the Exif bar
    // reads it.
    m_pShown = nullptr;
    ShowInExifBar();
    UpdateButtons();
}

void CCommandBar::ShowInExifBar()
{
    if (!m_pExifBar || !m_pExifBar->m_hWnd)
        return;
    const FolderNode* folder = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    // The folder is set before ShowPhoto, which may use it to find the photo's file.
    m_pExifBar->m_folder = folder ? folder->GetPath() : std::string();
    m_pExifBar->ShowPhoto(m_pShown);
}

void CCommandBar::OnSelectionChanged()
{
    // m_pShown follows the first selected item; it is null when nothing is selected or the item
    // has no entry.
    m_pShown = EntryOf(m_list.GetItem(m_list.GetCurSel()));
    ShowInExifBar();
    UpdateButtons();
}

void CCommandBar::SetSortMode(int mode)
{
    // Choosing the current order again does not rebuild the list.
    if (mode == m_sortMode)
        return;
    m_sortMode = mode;
    FillList();
}

// ---- buttons -----------------------------------------------------------------

std::string CCommandBar::EditorProgram() const
{
    // A configured path wins; otherwise the program is looked for in the album's program folder.
    if (!m_editorProgram.empty())
        return m_editorProgram;
    return theAlbum ? theAlbum->m_programFolder + "QuilloEditor" : std::string();
}

std::string CCommandBar::DevelopProgram() const
{
    if (!m_developProgram.empty())
        return m_developProgram;
    return theAlbum ? theAlbum->m_programFolder + "QuilloDevelop" : std::string();
}

CCommandBar::State CCommandBar::CurrentState() const
{
    State s;
    const FolderNode* current = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    s.folderOpen = current != nullptr;
    s.folderHasParent = current && current->m_pParent;
    s.timeline = m_pFolderPane && m_pFolderPane->m_mode == CFolderPane::kModeTimeline;
    s.projects = theAlbum && !theAlbum->m_projects.empty();
    // Before the list has a window, the state is that of an empty selection.
    const int first = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    s.selected = first >= 0;
    s.selectedCount = m_list.m_hWnd ? m_list.GetSelectedCount() : 0;
    if (const PhotoEntry* entry = s.selected ? EntryOf(m_list.GetItem(first)) : nullptr)
        s.firstIsFolder = entry->m_bFolder != 0;
    // The selection is walked only until its first photo, since the print rule needs no more than
    // one.
    for (int i = first; i >= 0 && !s.selectedPhoto; i = m_list.GetNextSelected(i)) {
        const PhotoEntry* entry = EntryOf(m_list.GetItem(i));
        s.selectedPhoto = entry && !entry->m_bFolder;
    }
    // Every item may be visited, until one photo is found.
    for (int i = 0; m_list.m_hWnd && i < m_list.GetItemCount() && !s.folderHasPhotos; ++i) {
        const PhotoEntry* entry = EntryOf(m_list.GetItem(i));
        s.folderHasPhotos = entry && !entry->m_bFolder;
    }
    // Both programs are checked on disk each time the state is built, so a program installed or
    // removed meanwhile shows at the next selection change.
    s.editorPresent = IsProgram(EditorProgram());
    s.developPresent = IsProgram(DevelopProgram());
    return s;
}

void CCommandBar::SetButton(CWnd& button, bool enabled)
{
    // A button already in the wanted state is neither changed nor redrawn, which keeps selection
    // changes from flickering the bar.
    if (!button.m_hWnd || (button.IsWindowEnabled() != FALSE) == enabled)
        return;
    button.EnableWindow(enabled);
    button.RedrawWindow();
}

void CCommandBar::UpdateButtons()
{
    // UpdateButtons and OnCommand use the same ButtonRules.
    const Enables e = ButtonRules(CurrentState());
    SetButton(m_view, e.view);
    SetButton(m_edit, e.edit);
    SetButton(m_print, e.print);
    SetButton(m_delete, e.del);
    SetButton(m_parent, e.parent);
    SetButton(m_slideShow, e.slideShow);
    SetButton(m_sort, e.sort);
    SetButton(m_import, e.import);
    SetButton(m_batch, e.batch);
    SetButton(m_importRaw, e.importRaw);
    SetButton(m_viewMode, e.viewMode);
    SetButton(m_search, e.search);
}

BOOL CCommandBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The rules are checked again when a command arrives, so a command from a button whose enabled
    // state is stale does nothing. TRUE is still returned, so the click is not passed on.
    const Enables e = ButtonRules(CurrentState());
    switch (id) {
    case kParentFolder:
        if (e.parent) {
            const FolderNode* current = theAlbum->m_scanner.m_model.m_pCurrent;
            // The parent is selected through its tree item, by a message to the main frame; a
            // parent without a tree item is not stepped to.
            if (current && current->m_pParent && current->m_pParent->m_hItem)
                if (CWnd* main = GetTopLevelParent())
                    main->PostMessage(WM_SELECT_FOLDER, reinterpret_cast<WPARAM>(current->m_pParent->m_hItem), 0);
        }
        return TRUE;
    case kView:
        if (e.view)
            m_list.OpenItem(m_list.GetCurSel());
        return TRUE;
    case kEdit:
        // Two or more photos are handed to the main frame's command rather than opened in the
        // editor.
        if (e.edit && m_list.GetSelectedCount() >= 2) {
            if (CWnd* main = GetTopLevelParent())
                main->PostMessage(WM_COMMAND, 32780);
        } else if (e.edit) {
            Edit();
        }
        return TRUE;
    case kBatch:
        if (e.batch)
            if (CWnd* main = GetTopLevelParent())
                main->PostMessage(WM_COMMAND, 32785);
        return TRUE;
    case kPrint:
        // The same wizard as the main frame's Print command.
        if (e.print)
            if (CWnd* main = GetTopLevelParent())
                main->PostMessage(WM_COMMAND, 57607);
        return TRUE;
    case kDelete:
        if (e.del)
            DeleteSelected();
        return TRUE;
    case kImport:
        if (e.import)
            Import();
        return TRUE;
    case kImportRaw:
        if (e.importRaw)
            StartDevelop();
        return TRUE;
    case kSlideShow:
        if (e.slideShow)
            SlideShow();
        return TRUE;
    case kSearch:
        if (e.search)
            if (CWnd* main = GetTopLevelParent())
                main->PostMessage(WM_COMMAND, 32802);
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

std::string CCommandBar::SelectedPath() const { return m_list.GetSelectedPath(); }

// The path goes as one argument, blanks and all.
void CCommandBar::Edit()
{
    // This holds even when Edit is reached by some path other than the Edit button.
    if (m_list.GetSelectedCount() >= 2)
        return; // batch editing comes with its own dialog
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    const std::string program = EditorProgram();
    // The call does not wait for the editor. argv[0] is the bare program name, and argv[1] is the
    // path.
    _spawnl(_P_NOWAIT, program.c_str(), "QuilloEditor", path.c_str(), nullptr);
}

// The converter runs beside the album; when it ends the folder shows what
// it wrote.
void CCommandBar::StartDevelop()
{
    // The converter works on a folder, so without a current folder it is not started.
    const FolderNode* current = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    if (!current)
        return;
    const std::string folder = current->GetPath();
    const std::string program = DevelopProgram();
    // The thread gets copies of the paths and the window handle only, never this object.
    const HWND notify = m_hWnd;
    std::thread([program, folder, notify] {
        // The thread blocks until the converter exits; only then is the end posted, and the
        // window's own thread refreshes.
        _spawnl(_P_WAIT, program.c_str(), "QuilloDevelop", "-f", folder.c_str(), nullptr);
        ::PostMessage(notify, WM_DEVELOP_ENDED, 0, 0);
    }).detach();
}

LRESULT CCommandBar::OnDevelopEnded(WPARAM, LPARAM)
{
    // The refresh shows the files the converter wrote.
    Refresh();
    return 0;
}

void CCommandBar::Refresh()
{
    if (m_pLayout)
        m_pLayout->Refresh();
}

// Only the name is taken from what was typed; the extension stays. An
// existing file of the new name is never replaced.
void CCommandBar::Rename()
{
    // The photo renamed is the first selected item.
    const int index = m_list.GetCurSel();
    PhotoEntry* entry = EntryOf(m_list.GetItem(index));
    if (!entry)
        return;
    const std::string oldPath = m_list.ItemPath(index);
    CRenameDlg dlg("New Name", entry->m_info.szFileName, this);
    if (dlg.DoModal() != IDOK)
        return;
    const std::string newPath = RenamedPath(oldPath, dlg.m_name.GetString());
    const std::string newName = newPath.substr(newPath.find_last_of('/') + 1);
    // The new name must leave room for the NUL in the entry's fixed name buffer, and an empty name
    // is refused.
    if (newName.empty() || newName.size() >= sizeof entry->m_info.szFileName) {
        AfxMessageBox((std::string(theAlbumTexts.GetText(12)) + "\n\nThe name is too long: a file's name holds at most " +
                       std::to_string(sizeof entry->m_info.szFileName - 1) + " bytes.")
                          .c_str());
        return;
    }
    // If nothing would change, nothing is moved; this also keeps an unchanged name off the file
    // system.
    if (newPath == oldPath)
        return; // its own name: nothing to do
    // errno is cleared so that RenameFailureLine receives 0 when the rename failed without setting
    // it.
    errno = 0;
    if (!RenamePhoto(oldPath, newPath)) {
        const int systemError = errno;
        const std::string why = RenameFailureLine(oldPath, newPath, ::GetLastError(), systemError);
        AfxMessageBox((std::string(theAlbumTexts.GetText(12)) + "\n\n" + why).c_str());
        return;
    }
    {
        // The analyse thread reads entries under this mutex, so the name and the model's record
        // change together.
        std::lock_guard lock(theAlbum->m_scanner.GetThread()->m_mutex);
        std::snprintf(entry->m_info.szFileName, sizeof entry->m_info.szFileName, "%s", newName.c_str());
        theAlbum->m_scanner.m_model.m_bDirty = 1;
        theAlbum->m_scanner.m_model.NoteRenamed(oldPath.substr(oldPath.find_last_of('/') + 1), newName);
    }
    // The Timeline follows at once: the photo's months link it by its new name.
    RenameInDateAlbums(theAlbum->m_scanner.m_programFolder, oldPath, newPath);
    // The list item is changed in place instead of reloading the listing, so the selection and
    // scroll position stay.
    ThumbListItem item = m_list.GetItem(index);
    std::snprintf(item.text, sizeof item.text, "%s", newName.c_str());
    m_list.SetItem(index, item);
    m_list.RepaintItem(index);
}

void CCommandBar::DeleteSelected() { m_list.OnDeleteKey(); }

void CCommandBar::Import()
{
    // Scanning is offered only when the main frame reports itself loaded.
    auto* frame = dynamic_cast<CMainFrame*>(GetTopLevelParent());
    CImportPhotosDlg dlg(this);
    dlg.m_canAcquire = frame && frame->IsLoaded();
    if (dlg.DoModal() != IDOK)
        return;
    // A scanner or camera import is left to the main frame; the folder is refreshed whatever it
    // did.
    if (dlg.m_source == CImportPhotosDlg::kSourceCamera) {
        if (frame)
            frame->AcquireFromScanner();
        Refresh();
        return;
    }
    if (dlg.m_source != CImportPhotosDlg::kSourceDisk)
        return;
    CFileDialog files(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kImportFilter, this);
    if (files.DoModal() != IDOK)
        return;
    std::vector<std::string> paths;
    for (POSITION pos = files.GetStartPosition(); pos;)
        paths.push_back(files.GetNextPathName(pos).GetString());
    const FolderNode* current = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    // With no current folder there is no target, so the chosen files are dropped.
    if (paths.empty() || !current)
        return;
    const std::string folder = current->GetPath();
    bool failed = false;
    const std::string told = ImportInto(folder, paths, &failed);
    if (!told.empty())
        MessageBox(told.c_str(), theAlbumTexts.GetText(25), MB_OK | (failed ? MB_ICONSTOP : MB_ICONINFORMATION));
    Refresh();
}

std::string CCommandBar::ImportInto(const std::string& folder, const std::vector<std::string>& paths, bool* failed)
{
    std::string failures;
    const auto fail = [&](const std::string& path, const std::string& why) {
        failures += (failures.empty() ? "" : "\n") + path + ": " + why;
    };
    std::vector<std::string> renamed, replaced, same, skipped;
    int imported = 0;
    bool forAll = false;
    // The first answer chosen with "for all" is reused for every later clash without asking.
    CImportClashDlg::Answer answer = CImportClashDlg::kAnswerKeepBoth;
    // A folder that is gone is not made again by the copy (a single file
    // would even take its name).
    struct stat info{};
    // The folder is checked once. gone holds stat's errno, or ENOTDIR for something that is not a
    // folder, or 0 for a folder. Every file then fails with that same reason.
    const int gone = ::stat(folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    // One file at a time, so that each failure is told with its own reason;
    // a failed copy leaves no part of itself behind.
    for (const std::string& path : paths) {
        if (gone) {
            fail(path, "the folder " + folder + ": " + SystemErrorText(gone));
            continue;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string target = (folder.back() == '/' ? folder : folder + '/') + name;
        if (::access(target.c_str(), F_OK) == 0) {
            // A file that is already there byte for byte is skipped without a question.
            if (SameBytes(path, target)) {
                same.push_back(name);
                continue;
            }
            if (!forAll) {
                CImportClashDlg question(name, folder, this);
                // What the dialog returns is not checked; m_answer decides, whatever it holds when
                // the dialog closes.
                question.DoModal();
                answer = question.m_answer;
                forAll = question.m_forAll;
            }
            if (answer == CImportClashDlg::kAnswerSkip) {
                skipped.push_back(name);
                continue;
            }
            // Replace copies over the target; keep-both takes a free numbered name next to it.
            const std::string to = answer == CImportClashDlg::kAnswerReplace ? target : CopyToFreeName(path, target);
            errno = 0;
            // CopyFile with FALSE may overwrite; with no errno set, the failure is told as EIO.
            if (to.empty() || (answer == CImportClashDlg::kAnswerReplace && !CopyFile(path.c_str(), to.c_str(), FALSE))) {
                fail(path, SystemErrorText(errno ? errno : EIO));
                continue;
            }
            ++imported;
            if (answer == CImportClashDlg::kAnswerReplace)
                replaced.push_back(name);
            else
                renamed.push_back(name + " as " + std::filesystem::path(to).filename().string());
            continue;
        }
        // A file without a clash is copied by the shell into the folder, keeping its name.
        const std::string from = PathList({path});
        const std::string to = PathList({folder});
        SHFILEOPSTRUCT op{};
        op.hwnd = m_hWnd;
        op.wFunc = FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        errno = 0;
        const int result = SHFileOperation(&op);
        // A copy the user cancelled counts as neither imported nor failed.
        if (result != 0 && !op.fAnyOperationsAborted)
            fail(path, errno ? SystemErrorText(errno) : "the copy failed (error " + std::to_string(result) + ")");
        else if (result == 0 && !op.fAnyOperationsAborted)
            ++imported;
    }
    *failed = !failures.empty();
    std::string told;
    // The counts and lists are shown only when some clash came up. For 3 files with one identical,
    // the text starts "2 of 3 photos imported into /f." and then the "Skipped, the same photo is
    // already there:" list.
    if (!renamed.empty() || !replaced.empty() || !same.empty() || !skipped.empty()) {
        told = std::to_string(imported) + " of " + std::to_string(paths.size()) + " photos imported into " + folder + ".\n";
        told += NamedList("Kept both, the new photos under free names:", renamed);
        told += NamedList("Replaced:", replaced);
        told += NamedList("Skipped, the same photo is already there:", same);
        told += NamedList("Skipped:", skipped);
    }
    // Failures are added in any case, so a message appears whenever something went wrong.
    if (!failures.empty())
        told += "These files were not imported into " + folder + ":\n" + failures;
    return told;
}

std::vector<std::string> CCommandBar::SlidePaths(int* start) const
{
    std::vector<std::string> paths;
    *start = 0;
    // With no album the list is empty and start stays 0.
    if (!theAlbum)
        return paths;
    const std::string selected = SelectedPath();
    const FolderEntries& model = theAlbum->m_scanner.m_model;
    const std::string& folder = m_list.GetFolder();
    {
        // The lock is taken only when an analyse thread exists; otherwise the model is read
        // without one.
        std::unique_lock<std::mutex> hold;
        if (CAnalyseThread* thread = theAlbum->m_scanner.GetThread())
            hold = std::unique_lock<std::mutex>(thread->m_mutex);
        // Only present photos are shown, in the model's own order, not the list's sort order.
        for (const auto& entry : model.m_entries)
            if (entry && entry->m_bPresent && !entry->m_bFolder)
                paths.push_back(folder + entry->m_info.szFileName);
    }
    // The start is the selected photo's own place in this list.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == selected) {
            *start = static_cast<int>(i);
            break;
        }
    return paths;
}

void CCommandBar::SlideShow()
{
    int start = 0;
    std::vector<std::string> paths = SlidePaths(&start);
    // A folder without photos opens no dialog.
    if (paths.empty())
        return;
    CSlideShowDlg dlg(GetTopLevelParent());
    dlg.m_paths = std::move(paths);
    dlg.m_index = start;
    dlg.DoModal();
    // The dialog reports when it found no readable photo at all; that is told after it closes.
    if (dlg.m_nothingReadable)
        MessageBox("None of the photos of this folder can be read: the slideshow has nothing to show.",
                   theAlbumTexts.GetText(29), MB_OK | MB_ICONSTOP);
}

// An empty selection gives an empty path, which sets nothing.
void CCommandBar::SetWallpaper() { SetPhotoAsWallpaper(SelectedPath(), this); }

LRESULT CCommandBar::OnWallpaperRefused(WPARAM, LPARAM reason)
{
    // The handler takes ownership of the reason string posted with the message.
    SayWallpaperRefused(reason);
    return 0;
}

namespace {

// One wallpaper is made at a time; the program waits for it at exit.
struct WallpaperWorker {
    // The function-local static holding this is destroyed at exit, and its destructor joins the
    // thread.
    std::thread thread;
    ~WallpaperWorker()
    {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

// The photo scaled to the desktop, written to target and handed to the
// desktop; why not, when it was not.
static std::string MakeWallpaper(const std::string& photo, const std::string& target, int width, int height)
{
    // The result is empty on success, or else a line naming the file that failed and why.
    CQLImageCodec codec;
    CQLImage image, scaled;
    if (!codec.LoadFile(photo.c_str(), &image)) {
        const std::string why = PhotoProbeFailure(photo);
        // A reason from probing the file's format is preferred; the generic read failure text is
        // only the fallback.
        return photo + ": " + (why.empty() ? ReadFailureText(photo) : why);
    }
    if (!codec.Resample(&image, &scaled, width, height, 1))
        return photo + ": the photo could not be scaled to the desktop";
    // The full-size photo is freed before writing, so only the scaled copy stays in memory.
    image.Free();
    // errno is cleared so that WriteFailureText sees only what SaveFile sets.
    errno = 0;
    if (!codec.SaveFile(target.c_str(), &scaled))
        return target + ": " + WriteFailureText(errno, "the picture could not be written");
    scaled.Free();
    if (::SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(target.c_str()),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return {};
    // A reason from the system is used when there is one; otherwise a plain refusal is reported.
    const std::string why = qlwin::WallpaperFailure();
    return why.empty() ? "the desktop refused it" : why;
}

void SetPhotoAsWallpaper(const std::string& photo, CWnd* owner)
{
    if (photo.empty())
        return;
    // The desktop's size.
    const CRect desktop(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // Without a data folder there is nowhere to write the picture, so the user is told at once.
    const std::string folder = qlwin::UserDataFolder();
    if (folder.empty()) {
        AfxMessageBox("Can not set desktop wallpaper!\nNo folder for the user's data: neither XDG_DATA_HOME nor HOME "
                      "is set");
        return;
    }
    // The same file is written each time, so each new wallpaper replaces the last.
    const std::string target = folder + "Quillo Wallpaper.bmp";
    const HWND notify = owner ? owner->m_hWnd : nullptr;
    static WallpaperWorker worker;
    // A wallpaper still being made is waited for on the window's thread before the next one
    // starts, so two never write the target at once.
    if (worker.thread.joinable())
        worker.thread.join();
    // Reading and scaling a whole photo, and the desktop's own tool, run off
    // the window's thread; a photo that cannot be read sets nothing.
    worker.thread = std::thread([photo, target, desktop, notify] {
        const std::string why = MakeWallpaper(photo, target, desktop.Width(), desktop.Height());
        if (why.empty() || !notify)
            return;
        // The reason is handed over on the heap, and the receiver deletes it. If posting fails, it
        // is deleted here instead.
        auto* reason = new std::string(why);
        if (!::PostMessage(notify, WM_WALLPAPER_REFUSED, 0, reinterpret_cast<LPARAM>(reason)))
            delete reason;
    });
}

void SayWallpaperRefused(LPARAM reason)
{
    // The unique_ptr frees the string whatever happens, and a null reason shows only the first
    // line.
    const std::unique_ptr<std::string> why(reinterpret_cast<std::string*>(reason));
    AfxMessageBox(("Can not set desktop wallpaper!\n" + (why ? *why : std::string())).c_str());
}

} // namespace shelf
