/*
 * Runs the "Download And Install" dialog for one item. OnInitDialog makes a locked private temp
 * folder, works out the temp file path and hands the job to the shared download thread, naming
 * this window as the one to notify. The thread posts WM_BEACON_DOWNLOAD messages that
 * OnDownloadMessage turns into progress updates or, once the download is done, into
 * InstallDownload, which checks the file and acts on it by m_type. Cancel and the manual-download
 * button both go through CancelAndClose. m_closing makes the dialog ignore messages that arrive
 * after it has started to close. The folder lock descriptor is held until the destructor closes
 * it.
 */
#include "beacon/DownloadDlg.h"

#include "beacon/DownloadThread.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/OpenLink.h"
#include "platform/win/Process.h"

#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <unistd.h>

namespace beacon {

BEGIN_MESSAGE_MAP(CDownloadDlg, CDialog)
    ON_MESSAGE(WM_BEACON_DOWNLOAD, OnDownloadMessage)
    ON_BN_CLICKED(1017, OnDownloadDirectly)
END_MESSAGE_MAP()

CDownloadDlg::CDownloadDlg(CWnd* parent) : CDialog(135, parent) {}

CDownloadDlg::~CDownloadDlg()
{
    // Closing the descriptor releases the flock taken in MakeDownloadFolder, after which
    // RemoveStaleDownloads in another process may clear the folder.
    if (m_folderLock >= 0)
        ::close(m_folderLock);
}

void CDownloadDlg::SetStatus(const std::string& text)
{
    SetDlgItemText(1003, text.c_str());
    // Repaints the status control at once instead of waiting for the next paint message.
    if (CWnd* status = GetDlgItem(1003))
        status->UpdateWindow();
}

std::string CDownloadDlg::StatusText()
{
    CString text;
    GetDlgItemText(1003, text);
    return text.GetString();
}

void CDownloadDlg::SetHelpText()
{
    const std::string text =
        "If download failed, you can download it manually and copy/extract into\r\n" + Destination() + "\r\n";
    SetDlgItemText(1016, text.c_str());
}

BOOL CDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SubclassDlgItem(1015, this);
    m_progress.SetRange(0, 100);
    m_startTime = m_clock();
    SetHelpText();
    const std::string folder = MakeDownloadFolder(m_tempFolder, &m_folderLock);
    // errno is copied straight away, because building the message strings below can overwrite it.
    const int error = errno;
    // When no folder could be made, the dialog stays open showing the reason, and no download is
    // started.
    if (folder.empty()) {
        const std::string text = "Can not write the downloaded file:\r\n" + m_tempFolder + "\r\n" + SystemReason(error);
        SetStatus(text);
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }
    m_tempPath = DownloadTempPath(folder, DownloadName{m_fileName, m_fileExt});
    if (CDownloadThread* thread = DownloadThread()) {
        thread->m_notifyWindow = m_hWnd;
        thread->StartDownload(m_pageUrl, m_tempPath, m_sizeKB);
    }
    SetStatus("Connecting...");
    return TRUE;
}

LRESULT CDownloadDlg::OnDownloadMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_closing)
        return 0;
    if (wParam == kDownloadProgress) {
        // lParam is the number of bytes received so far. Elapsed time comes from m_clock, which
        // can be replaced, so the speed and remaining-time figures can be fed fixed times.
        const DownloadProgress p = ComputeProgress(lParam, m_sizeKB, m_clock() - m_startTime);
        m_progress.SetPos(p.percent);
        SetStatus(ProgressText(p));
    } else if (wParam == kDownloadDone) {
        // lParam is 1 on success. If InstallDownload returns false, the dialog stays open with the
        // problem shown in the status line.
        if (lParam) {
            if (InstallDownload()) {
                m_closing = true;
                EndDialog(IDOK);
            }
        } else {
            // FailureText is empty for a cancelled download, so a cancel shows no message box.
            const std::string why = DownloadThread() ? DownloadThread()->FailureText() : std::string();
            if (!why.empty())
                AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return 0;
}

bool CDownloadDlg::InstallDownload()
{
    // Deletes the temp file, shows the problem in both the status line and a box, and returns
    // false so the dialog is not closed.
    const auto refuse = [this](const std::string& problem) {
        RemoveDownload(m_tempPath);
        SetStatus(problem);
        AfxMessageBox((problem + "\r\nNothing was installed.").c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    const std::string problem = CheckDownload(m_tempPath, m_sizeKB, m_sha256);
    if (!problem.empty())
        return refuse(problem);
    // Types outside 2..5 are only downloaded. KeepDownload renames the qlupdate- folder to
    // qlkept-, which start-up cleanup does not match, so the file survives.
    if (m_type < 2 || m_type > 5) {
        m_tempPath = KeepDownload(m_tempPath);
        return true;  // downloaded only: it stays in the temporary folder
    }
    const std::string folder = Destination();
    // Without a checksum nothing is installed, but the file is kept and true is returned, so the
    // dialog closes after the message.
    if (m_sha256.empty()) {
        m_tempPath = KeepDownload(m_tempPath);
        const std::string text =
            "This download comes without a checksum, so it was not installed. It was kept as:\r\n" + m_tempPath;
        SetStatus("Not installed: the download can not be verified.");
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    // The extension is compared case-insensitively. For example, type 3 with ".QLI" matches ".qli"
    // and goes on to install; type 3 with ".zip" does not match and is handled as a package the
    // user must unpack.
    if (strcasecmp(m_fileExt.c_str(), ExpectedExtension(m_type)) != 0) {
        m_tempPath = KeepDownload(m_tempPath);
        ConfirmOpenPackage(m_tempPath, folder);
        return true;
    }
    if (m_type == 2) {
        // Installed, it would only be left out of the editor's frame list.
        const std::string why = FrameProblem(m_tempPath);
        if (!why.empty())
            return refuse(m_fileName + m_fileExt + " is not a frame template: " + why);
    }
    if (m_type == 5) {
        const std::string text = "This is a execute able file. We simply copy it to the install folder of Quillo:\r\n" +
                                 m_programFolder + ".\r\nYou need to create shortcut yourself.";
        ::MessageBox(m_hWnd, text.c_str(), "Exe File", MB_OK);
    }
    // A failed copy is reported, yet the temp file is still removed and true is returned, so the
    // dialog closes either way.
    if (!InstallFile(m_tempPath, folder, m_fileName + m_fileExt)) {
        const std::string text = "Can not copy the download into:\r\n" + folder + m_fileName + m_fileExt;
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    RemoveDownload(m_tempPath);
    return true;
}

void CDownloadDlg::ConfirmOpenPackage(const std::string& file, const std::string& folder)
{
    const std::string text = "This is a compressed file. To make it work in Quillo, you need to uncompress it into:\r\n" +
                             folder + "\r\nMannually, Do it now?";
    // On Yes, the shell opens the kept file with whatever program is registered for its type.
    if (::MessageBox(m_hWnd, text.c_str(), "Compressed Packet", MB_YESNO | MB_ICONQUESTION) == IDYES)
        ::ShellExecute(m_hWnd, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CDownloadDlg::OnDownloadDirectly()
{
    const std::string text = "To make it work, You need to copy/uncompress the file into:\r\n" + Destination() +
                             "\r\nContinue?";
    if (::MessageBox(m_hWnd, text.c_str(), "Download And Insall Manually", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The page is opened before the cancel, so the running download is dropped and its temp file
    // deleted.
    qlafx::OpenLink(m_pageUrl, "show the download page");
    CancelAndClose();
}

void CDownloadDlg::OnCancel() { CancelAndClose(); }

void CDownloadDlg::CancelAndClose()
{
    // This is set first because CancelAndWait pumps window messages. Progress or done messages
    // delivered during that wait then reach OnDownloadMessage and are ignored.
    m_closing = true;
    if (CDownloadThread* thread = DownloadThread()) {
        thread->CancelAndWait();
        // Cleared only after the thread is idle, so it posts nothing more to this dialog, which is
        // about to end.
        thread->m_notifyWindow = nullptr;
    }
    RemoveDownload(m_tempPath);
    EndDialog(IDCANCEL);
}

} // namespace beacon
