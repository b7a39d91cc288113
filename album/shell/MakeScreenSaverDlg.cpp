/*
 * Collects the screen saver's settings (photo folder, random order, transition effect, delay) in a
 * modal dialog, checks them on OK, then stores them and has the shell install the saver program.
 * MakeScreenSaver seeds the folder, runs the dialog and, only on IDOK, writes Settings() beside
 * the profiles before starting the install. The folder can be typed or picked with the browse
 * button, and the delay can be typed or stepped with the spin control. Both paths first read the
 * fields with UpdateData(TRUE) and then write them back, so what is shown and the members stay in
 * step.
 */
#include "album/shell/MakeScreenSaverDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/SlideTransitions.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/win/Process.h"
#include "platform/win/ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace shelf {

namespace {

// On BFFM_INITIALIZED the browser preselects the path that data points to, which is the dialog's
// own folder text. A zero data leaves the browser's default, and every other message is ignored.
int BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data)
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
    return 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CMakeScreenSaverDlg, CSkinDialog)
    ON_NOTIFY(UDN_DELTAPOS, kDelaySpin, OnDelaySpin)
END_MESSAGE_MAP()

CMakeScreenSaverDlg::CMakeScreenSaverDlg(CWnd* parent) : CSkinDialog(kTemplate, parent) {}

BOOL CMakeScreenSaverDlg::OnInitDialog()
{
    // The names are added in table order, so the index that DDX_CBIndex keeps in m_effect is a
    // position in kEffectNames.
    for (const char* name : SlideTransitions::kEffectNames)
        SendDlgItemMessage(kEffect, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Gives the spin control the same bounds that DDV_MinMaxUInt enforces below.
    SendDlgItemMessage(kDelaySpin, UDM_SETRANGE32, ScreenSaverSettings::kMinDelay, ScreenSaverSettings::kMaxDelay);
    return CSkinDialog::OnInitDialog();
}

void CMakeScreenSaverDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kFolder, m_folder);
    DDX_Check(pDX, kRandom, m_randomShow);
    DDX_CBIndex(pDX, kEffect, m_effect);
    DDX_Text(pDX, kDelay, m_delay);
    // When saving, an out-of-range delay makes UpdateData(TRUE) fail, which is what keeps OnOK
    // from closing.
    DDV_MinMaxUInt(pDX, m_delay, ScreenSaverSettings::kMinDelay, ScreenSaverSettings::kMaxDelay);
}

// Copies the members as they were last exchanged, so callers read the fields first. OnOK and
// MakeScreenSaver call it only after a successful UpdateData(TRUE).
ScreenSaverSettings CMakeScreenSaverDlg::Settings() const
{
    ScreenSaverSettings s;
    s.folder = m_folder.GetString();
    s.randomShow = m_randomShow;
    s.effect = m_effect;
    s.delay = static_cast<std::int32_t>(m_delay);
    return s;
}

void CMakeScreenSaverDlg::OnBrowseFolder()
{
    UpdateData(TRUE);
    char display[MAX_PATH] = {};
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = theAlbumTexts.GetText(49);
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    bi.lpfn = BrowseCallback;
    // Points into m_folder's own buffer, which stays unchanged until SHBrowseForFolder returns.
    bi.lParam = reinterpret_cast<LPARAM>(m_folder.GetString());
    if (LPITEMIDLIST chosen = SHBrowseForFolder(&bi)) {
        char path[MAX_PATH] = {};
        // An item with no file-system path, or an empty one, leaves the old folder in place.
        if (SHGetPathFromIDList(chosen, path) && path[0]) {
            m_folder = path;
            UpdateData(FALSE);
        }
        // The chosen item list is freed whether or not it gave a path.
        ILFree(chosen);
    }
}

void CMakeScreenSaverDlg::OnDelaySpin(NMHDR* nmhdr, LRESULT* result)
{
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(nmhdr);
    // A typed value out of range is left for OK's range message.
    UpdateData(TRUE);
    // The typed value is read first, so the step starts from what the field shows and not from the
    // last stored delay.
    m_delay = static_cast<UINT>(ScreenSaverSettings::StepDelay(static_cast<int>(m_delay), updown->iDelta));
    UpdateData(FALSE);
    *result = 0;
}

BOOL CMakeScreenSaverDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The browse button is handled here rather than through the message map.
    if (LOWORD(wParam) == kBrowse) {
        OnBrowseFolder();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CMakeScreenSaverDlg::OnOK()
{
    // A failed exchange has already shown its message, so the dialog simply stays open.
    if (!UpdateData(TRUE))
        return;
    // The file's folder field holds 511 bytes and the terminator.
    if (!Settings().FolderFits()) {
        AfxMessageBox(theAlbumTexts.GetText(35));
        return;
    }
    // The saver would show nothing: say so while the folder can be changed.
    const std::string folder = m_folder.GetString();
    // errno is read right after stat. ENOENT or ENOTDIR gives "does not exist", a file gives "this
    // is not a folder", and any other error shows its strerror text.
    struct stat info {};
    const bool found = ::stat(folder.c_str(), &info) == 0;
    if (!found || !S_ISDIR(info.st_mode)) {
        const bool missing = !found && (errno == ENOENT || errno == ENOTDIR);
        AfxMessageBox((folder + (missing  ? ": the folder does not exist."
                                 : found  ? ": this is not a folder."
                                          : ": " + std::string(std::strerror(errno)) + ".")).c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        // Focus goes to the folder field so the path can be corrected straight away.
        if (CWnd* edit = GetDlgItem(kFolder))
            GotoDlgCtrl(edit);
        return;
    }
    // EndDialog is called directly because the fields were already exchanged and checked above.
    EndDialog(IDOK);
}

void MakeScreenSaver(CWnd* owner, const std::string& folder, const std::string& programFolder)
{
    CMakeScreenSaverDlg dlg(owner);
    dlg.m_folder = folder.c_str();
    if (dlg.DoModal() != IDOK)
        return;
    // Kept with the profiles: an installed or read-only program folder is not written.
    if (!dlg.Settings().Write(qlwin::SettingsFolder(programFolder) + ScreenSaverSettings::kFileName)) {
        AfxMessageBox(theAlbumTexts.GetText(35));
        return;
    }
    // The screen-saver program lies outside the suite; the shell reports its own errors.
    ::ShellExecute(owner ? owner->m_hWnd : nullptr, "install",
                   (programFolder + ScreenSaverSettings::kSaverName).c_str(), nullptr, nullptr, SW_SHOW);
}

} // namespace shelf
