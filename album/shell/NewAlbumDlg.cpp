/*
 * Asks for a new album's name and location, with an option to make a folder named after the album
 * inside that location. OnOK rejects a name already used by a loaded album or listed in the album
 * files, then sets m_result either to the location as typed or to the newly made folder, and
 * closes. Every other failure shows one generic message and keeps the dialog open. The browse
 * button (1005) fills the location field through the shell's folder browser.
 */
#include "album/shell/NewAlbumDlg.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FolderNode.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/win/FileOps.h"

#include <cerrno>
#include <sys/stat.h>

namespace shelf {

BEGIN_MESSAGE_MAP(CNewAlbumDlg, CSkinDialog)
    ON_BN_CLICKED(1005, OnBrowse)
END_MESSAGE_MAP()

namespace {

// Selects the start folder when the browser opens; shows the selection's path.
int BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data)
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
    else if (msg == BFFM_SELCHANGED) {
        // Shows the selected item's path as status text. An item with no file-system path leaves
        // the text unchanged.
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
            ::SendMessage(hwnd, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

// Albums cannot be renamed, and two of one name could not be told apart:
// those of this window and those another window wrote count.
bool albumNameTaken(const std::string& name)
{
    // With no album object, no name counts as taken.
    if (!theAlbum)
        return false;
    for (const auto& project : theAlbum->m_projects)
        if (project->m_bLoaded && SameAlbumName(project->m_root.m_label, name))
            return true;
    // The lock stays held while the album files are read. Their count comes from the profile value
    // Project/Number, which defaults to 0.
    AlbumFilesLock lock(theAlbum->m_folderSet);
    const int number = static_cast<int>(AfxGetApp()->GetProfileInt("Project", "Number", 0));
    for (const AlbumFile& album : ReadAlbumFiles(theAlbum->m_folderSet, number))
        if (SameAlbumName(album.name, name))
            return true;
    return false;
}

} // namespace

// Each of the eight listed characters becomes '_' and the length does not change. For example,
// "Trip: 3/4" becomes "Trip_ 3_4".
std::string CNewAlbumDlg::SafeFolderName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == '"' || c == '\'' || c == '*' || c == '/' || c == ':' || c == '?' || c == '\\' || c == '~')
            c = '_';
    return safe;
}

BOOL CNewAlbumDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // Limits how long a name can be typed.
    SendDlgItemMessage(1002, EM_LIMITTEXT, kMaxName);
    SetDlgItemText(1002, m_name);
    SetDlgItemText(1004, m_location);
    CheckDlgButton(1006, m_newFolder);
    return TRUE;
}

void CNewAlbumDlg::OnBrowse()
{
    // The typed location is read first so the browser opens on it.
    GetDlgItemText(1004, m_location);
    char display[MAX_PATH] = {};
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = theAlbumTexts.GetText(49);
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(m_location.GetString());
    if (LPITEMIDLIST chosen = SHBrowseForFolder(&bi)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDList(chosen, path))
            SetDlgItemText(1004, path);
        ILFree(chosen);
    }
}

void CNewAlbumDlg::OnOK()
{
    GetDlgItemText(1002, m_name);
    GetDlgItemText(1004, m_location);
    m_newFolder = IsDlgButtonChecked(1006) ? 1 : 0;
    std::string location = m_location.GetString();
    const std::string name = m_name.GetString();
    // An empty name skips this check but is then refused below with the generic message.
    if (!name.empty() && albumNameTaken(name)) {
        AfxMessageBox(("There is already an album named " + name + ". Choose another name.").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!name.empty() && !location.empty()) {
        // Without a new folder, the location is used as typed, and its existence is not checked.
        if (!m_newFolder) {
            m_result = location;
            EndDialog(IDOK);
            return;
        }
        // A single trailing '/' is dropped before joining, so "/photos/" plus "Trip" becomes
        // "/photos/Trip".
        if (location.back() == '/')
            location.pop_back();
        const std::string folder = location + "/" + SafeFolderName(name);
        // mkdir also fails when the folder already exists, so such a name is refused.
        if (::mkdir(folder.c_str(), 0777) == 0) {
            m_result = folder;
            EndDialog(IDOK);
            return;
        }
    }
    // Reached on an empty name or location, or when mkdir fails. The dialog stays open.
    AfxMessageBox(theAlbumTexts.GetText(2));
}

} // namespace shelf
