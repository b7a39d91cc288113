/*
 * Sets up and runs the program's single window. It points the profile at the program folder's
 * profile and clears leftovers of installs and downloads killed half-way. It then fills the update
 * list dialog with its folders and the Server setting and runs it modally.
 */
#include "beacon/UpdateApp.h"

#include "beacon/Install.h"
#include "beacon/UpdateListDlg.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"
#include "platform/win/ProgramFolder.h"

#include <cstdlib>
#include <cstring>

namespace beacon {

CUpdateApp::CUpdateApp() : CWinApp("QuilloBeacon") {}

BOOL CUpdateApp::InitInstance()
{
    // The profile name is replaced by a strdup copy, so whatever is put here must come from the C
    // allocator.
    std::free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = strdup(qlafx::DefaultProfilePath(qlwin::ProgramFolder().c_str()).GetString());
    RemoveStaleParts(qlwin::ProgramFolder());
    CUpdateListDlg dlg;
    dlg.m_automatic = m_automatic;
    dlg.m_profile = m_pszProfileName;
    dlg.m_programFolder = qlwin::ProgramFolder();
    char temp[4096] = "";
    ::GetTempPath(sizeof temp, temp);
    // Runs before the dialog exists, so no download folder of this run can be taken for a stale
    // one.
    RemoveStaleDownloads(temp);
    dlg.m_tempFolder = temp;
    char server[512];
    GetPrivateProfileString(kSection, "Server", kDefaultServer, server, sizeof server, m_pszProfileName);
    dlg.m_server = ParseServer(server);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // FALSE ends the application once the dialog has closed, without entering a message loop.
    return FALSE;
}

} // namespace beacon
