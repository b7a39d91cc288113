/*
 * Runs a two-pane dialog for sorting effect plug-ins into subfolders under the plug-in root. Each
 * pane keeps a folder path relative to that root and a vector of entries, and FillPane rebuilds
 * both the vector and the pane's list box from a directory scan. Opening a folder or "[..]"
 * changes a pane's folder and refills it. Moving, deleting and creating folders act on disk
 * through FolderPath and then refill both panes. A list line reaches its entry only through item
 * data, so entries and list must be rebuilt together, and a move or new folder sets m_changed,
 * which RunPluginManager turns into a restart notice once the dialog closes.
 */
#include "editor/shell/PluginManagerDlg.h"

#include "editor/shell/PluginHost.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/PromptForText.h"
#include "platform/win/FileFind.h"
#include "platform/win/FileOps.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Entry in the interface text table that is shown after the dialog closes when m_changed is set.
constexpr UINT kRestartText = 124;
// Longest folder name the prompt accepts; CreateFolder's buffer has one more char for the
// terminator.
constexpr int kFolderNameMax = 32;

// A folder name that stays one level below the right pane's folder.
bool IsPlainFolderName(const char* name)
{
    // Refuses an empty name, "." and "..", and any name holding a slash or backslash, so "a/b" or
    // "..\x" cannot reach outside the folder or below one level.
    return name[0] != '\0' && std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0 &&
           !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// What failed, where, and the system's reason: a folder that cannot be
// written (an installed suite's) is said to be one.
std::string RefusalText(const char* what, const std::string& folder, int error)
{
    // EACCES, EPERM and EROFS add the line about an unwritable folder; any other error, such as
    // ENOSPC, gives only what failed, the folder and the system's text.
    const bool unwritable = error == EACCES || error == EPERM || error == EROFS;
    return std::string(what) + (unwritable ? "\nThe plug-in folder cannot be written:\n" : "\n") + folder + "\n" +
           std::strerror(error);
}

} // namespace

BEGIN_MESSAGE_MAP(CPluginManagerDlg, CDialog)
ON_LBN_DBLCLK(CPluginManagerDlg::kLeftList, OnOpenLeft)
ON_LBN_DBLCLK(CPluginManagerDlg::kRightList, OnOpenRight)
ON_LBN_SELCHANGE(CPluginManagerDlg::kLeftList, OnSelChange)
ON_LBN_SELCHANGE(CPluginManagerDlg::kRightList, OnSelChange)
ON_BN_CLICKED(CPluginManagerDlg::kOpenLeft, OnOpenLeft)
ON_BN_CLICKED(CPluginManagerDlg::kOpenRight, OnOpenRight)
ON_BN_CLICKED(CPluginManagerDlg::kMoveRight, OnMoveRight)
ON_BN_CLICKED(CPluginManagerDlg::kMoveLeft, OnMoveLeft)
ON_BN_CLICKED(CPluginManagerDlg::kDelete, OnDelete)
ON_BN_CLICKED(CPluginManagerDlg::kCreateFolder, OnCreateFolder)
END_MESSAGE_MAP()

CPluginManagerDlg::CPluginManagerDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CPluginManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // GetDlgItem then gives these objects, so the list calls are typed.
    m_left.box.SubclassDlgItem(m_left.list, this);
    m_right.box.SubclassDlgItem(m_right.list, this);
    // Filled only after both boxes are subclassed, since FillPane casts GetDlgItem's result to
    // CListBox.
    FillPanes();
    return TRUE;
}

std::string CPluginManagerDlg::FolderPath(const std::string& folder)
{
    // An empty folder means the root itself; otherwise the relative path gets a trailing slash so
    // a file name can be appended directly, e.g. "fx/blur" gives the root followed by "fx/blur/".
    return PluginRootPath() + (folder.empty() ? "" : folder + "/");
}

void CPluginManagerDlg::FillPane(Pane& pane)
{
    // Entries are cleared before anything else, so no stale index survives even when the list
    // control is missing and the pane stays empty.
    pane.entries.clear();
    auto* list = static_cast<CListBox*>(GetDlgItem(pane.list));
    if (!list)
        return;
    list->ResetContent();
    SetDlgItemText(pane.text, pane.folder.c_str());
    const std::string path = FolderPath(pane.folder);
    std::vector<PluginListEntry> folders, plugins;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((path + "*.*").c_str(), &data);
    // The loop runs only when FindFirstFile succeeded, and the first failing FindNextFile ends it.
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFile(find, &data)) {
        PluginListEntry entry{};
        // A name cut short would name another file or folder: such are left out.
        if (std::strlen(data.cFileName) >= sizeof entry.fileName)
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Skips ".", ".." and any folder whose name starts with a dot.
            if (data.cFileName[0] == '.')
                continue;
            qlafx::CopyWindowText(data.cFileName, sizeof entry.displayName, reinterpret_cast<LPARAM>(entry.displayName));
            std::snprintf(entry.fileName, sizeof entry.fileName, "%s", data.cFileName);
            entry.isFolder = 1;
            folders.push_back(entry);
        } else if (IsPluginFileName(data.cFileName)) {
            // A file with a plug-in name is listed only if it loads, and it shows the name from
            // its record rather than its file name.
            auto plugin = LoadEffectPlugin((path + data.cFileName).c_str());
            if (!plugin)
                continue;
            qlafx::CopyWindowText(plugin->record->name, sizeof entry.displayName, reinterpret_cast<LPARAM>(entry.displayName));
            std::snprintf(entry.fileName, sizeof entry.fileName, "%s", data.cFileName);
            plugins.push_back(entry);
        }
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    // Only a subfolder gets the "[..]" line, tagged -1 so OpenSelected goes up and SelectedPlugin
    // ignores it.
    if (!pane.folder.empty())
        list->SetItemData(list->AddString("[..]"), static_cast<DWORD_PTR>(-1));
    // Folders precede plug-ins in entries; each line's item data holds its index there, so the
    // handlers read the entry from the data and not from the line's position.
    pane.entries = std::move(folders);
    pane.entries.insert(pane.entries.end(), plugins.begin(), plugins.end());
    for (size_t i = 0; i < pane.entries.size(); ++i) {
        const PluginListEntry& entry = pane.entries[i];
        char text[80];
        // Folders are bracketed like "[..]"; a name longer than the buffer is cut only on screen.
        std::snprintf(text, sizeof text, entry.isFolder ? "[%s]" : "%s", entry.displayName);
        list->SetItemData(list->AddString(text), i);
    }
    // Refilling changes the selections, so the move buttons are evaluated again.
    UpdateButtons();
}

void CPluginManagerDlg::FillPanes()
{
    FillPane(m_left);
    FillPane(m_right);
}

void CPluginManagerDlg::UpdateButtons()
{
    // A move needs two different folders and a selection in the source pane; the Delete and Create
    // buttons are not touched here.
    const bool differ = m_left.folder != m_right.folder;
    auto hasSelection = [this](UINT id) {
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        return list && list->GetCurSel() != LB_ERR;
    };
    if (CWnd* button = GetDlgItem(kMoveRight))
        button->EnableWindow(differ && hasSelection(kLeftList));
    if (CWnd* button = GetDlgItem(kMoveLeft))
        button->EnableWindow(differ && hasSelection(kRightList));
}

void CPluginManagerDlg::OpenSelected(Pane& pane)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(pane.list));
    const int line = list ? list->GetCurSel() : LB_ERR;
    if (line == LB_ERR)
        return;
    const auto data = static_cast<intptr_t>(list->GetItemData(line));
    if (data == -1) {
        // Going up drops the last path part: "fx/blur" becomes "fx", and "fx", having no slash,
        // becomes the root.
        const size_t slash = pane.folder.rfind('/');
        pane.folder.erase(slash == std::string::npos ? 0 : slash);
    } else if (data >= 0 && static_cast<size_t>(data) < pane.entries.size() && pane.entries[data].isFolder) {
        if (!pane.folder.empty())
            pane.folder += '/';
        pane.folder += pane.entries[data].fileName;
    } else {
        return;
    }
    FillPane(pane);
}

const PluginListEntry* CPluginManagerDlg::SelectedPlugin(const Pane& pane)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(pane.list));
    const int line = list ? list->GetCurSel() : LB_ERR;
    if (line == LB_ERR)
        return nullptr;
    const auto data = static_cast<intptr_t>(list->GetItemData(line));
    // Null for no selection, the "[..]" line, a folder or an index beyond entries; the pointer
    // lives in pane.entries and holds only until that pane is refilled.
    if (data < 0 || static_cast<size_t>(data) >= pane.entries.size() || pane.entries[data].isFolder)
        return nullptr;
    return &pane.entries[data];
}

void CPluginManagerDlg::MoveSelected(Pane& from, const Pane& to)
{
    const PluginListEntry* entry = SelectedPlugin(from);
    if (!entry)
        return;
    // Both paths end in the same file name, so the file keeps its name in the other pane's folder.
    const std::string source = FolderPath(from.folder) + entry->fileName;
    const std::string target = FolderPath(to.folder) + entry->fileName;
    if (!MoveFileA(source.c_str(), target.c_str())) {
        // A folder the user may not write is not mended by a restart.
        const int error = errno;
        // The source folder is named when it cannot be written, otherwise the target; errno is
        // saved before access runs, so the reported reason is the move's.
        const std::string folder = ::access(FolderPath(from.folder).c_str(), W_OK) != 0 ? FolderPath(from.folder)
                                                                                      : FolderPath(to.folder);
        MessageBox(RefusalText("Can not move this plugin file.", folder, error).c_str(), nullptr,
                   MB_OK | MB_ICONERROR);
        return;
    }
    // Set before the refill; RunPluginManager reads it after the dialog ends.
    m_changed = 1;
    FillPanes();
}

void CPluginManagerDlg::DeleteSelected()
{
    // Deleting always acts on the left pane's selection and needs the user's Yes first.
    const PluginListEntry* entry = SelectedPlugin(m_left);
    if (!entry)
        return;
    if (MessageBox("This plugin will be deleted, are you sure?", "Warning", MB_YESNO) != IDYES)
        return;
    if (!DeleteFileA((FolderPath(m_left.folder) + entry->fileName).c_str())) {
        const int error = errno;
        MessageBox(RefusalText("Can not delete this plugin file.", FolderPath(m_left.folder), error).c_str(), nullptr,
                   MB_OK | MB_ICONERROR);
        return;
    }
    FillPanes();
}

void CPluginManagerDlg::CreateFolder()
{
    // Zeroed, with room for kFolderNameMax characters plus the terminator.
    char name[kFolderNameMax + 1] = {};
    if (!PromptForText(name, kFolderNameMax, "Create Directory", "The name of directory", TRUE, FALSE))
        return;
    // A false prompt result or a name IsPlainFolderName refuses ends here without any message.
    if (!IsPlainFolderName(name))
        return;
    // The new folder goes inside the right pane's folder, with mode 0755.
    if (::mkdir((FolderPath(m_right.folder) + name).c_str(), 0755) != 0) {
        const int error = errno;
        MessageBox(RefusalText("Can not create this directory.", FolderPath(m_right.folder), error).c_str(), nullptr,
                   MB_OK | MB_ICONERROR);
        return;
    }
    // Only a change asks for a restart.
    m_changed = 1;
    FillPanes();
}

int RunPluginManager(CWnd* parent)
{
    CPluginManagerDlg dialog(parent);
    const int result = static_cast<int>(dialog.DoModal());
    // The notice appears once, after the modal loop, however many changes were made.
    if (dialog.m_changed)
        AfxMessageBox(theUITextTable.GetText(kRestartText));
    return result;
}
