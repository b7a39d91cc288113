/*
 * Runs the tag editing dialog. At start, both the working and the opening sets take the tags that
 * every selected JPEG shares. The left list shows the saved tag set and the right list shows the
 * working tags. Adding a tag goes through AddWorkingTag's rules, and deleting removes it from the
 * working set only. OK disables the buttons and hands ApplyTags to a worker thread, which posts
 * WM_TAGS_PROGRESS percents and then a done notice. Finish then joins the worker, folds the
 * working tags into the tag set, saves that set and reports skipped and failed files.
 */
#include "album/tools/TagsDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/FileFailure.h"
#include "album/tools/FailureText.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/MessageBox.h"

#include <cerrno>

namespace shelf {

BEGIN_MESSAGE_MAP(CTagsDlg, CSkinDialog)
    ON_BN_CLICKED(1127, OnAddNew)
    ON_BN_CLICKED(1123, OnAddSelected)
    ON_LBN_DBLCLK(1124, OnAddSelected)
    ON_BN_CLICKED(1128, OnDelete)
    ON_MESSAGE(WM_TAGS_PROGRESS, OnProgress)
END_MESSAGE_MAP()

CTagsDlg::CTagsDlg(std::vector<std::string> paths, CTagSet& tagSet, CWnd* parent)
    : CSkinDialog(kTemplate, parent), m_paths(std::move(paths)), m_tagSet(tagSet)
{
}

CTagsDlg::~CTagsDlg()
{
    // Cancel is raised before the join, so a write still running stops taking new photos instead
    // of finishing the whole batch.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

BOOL CTagsDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // m_opening keeps the shared tags as they were, so ApplyTags can remove from each photo those
    // dropped from m_working.
    CommonTags(m_paths, m_working);
    CommonTags(m_paths, m_opening);
    // Longer tags would end every later parse of the photo's text.
    SendDlgItemMessage(1126, EM_LIMITTEXT, CTagSet::kMaxTagLength);
    SendDlgItemMessage(1129, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    FillList(1124, m_tagSet);
    FillList(1125, m_working);
    return TRUE;
}

void CTagsDlg::FillList(UINT id, const CTagSet& tags)
{
    SendDlgItemMessage(id, LB_RESETCONTENT);
    for (int i = 0; i < tags.GetCount(); ++i)
        SendDlgItemMessage(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tags.GetAt(i)));
}

void CTagsDlg::AddTag(const char* tag)
{
    if (const int text = AddWorkingTag(m_working, tag); text != 0) {
        AfxMessageBox(theAlbumTexts.GetText(text), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FillList(1125, m_working);
}

void CTagsDlg::OnAddNew()
{
    CString text;
    GetDlgItemText(1126, text);
    AddTag(text.GetString());
}

void CTagsDlg::OnAddSelected()
{
    const int index = static_cast<int>(SendDlgItemMessage(1124, LB_GETCURSEL));
    if (index < 0)
        return;
    // A text of 256 or more characters is not copied; the zeroed buffer then passes an empty tag
    // on.
    char tag[256] = {};
    if (SendDlgItemMessage(1124, LB_GETTEXTLEN, index) < static_cast<LRESULT>(sizeof tag))
        SendDlgItemMessage(1124, LB_GETTEXT, index, reinterpret_cast<LPARAM>(tag));
    AddTag(tag);
}

void CTagsDlg::OnDelete()
{
    const int index = static_cast<int>(SendDlgItemMessage(1125, LB_GETCURSEL));
    if (index < 0)
        return;
    char tag[256] = {};
    if (SendDlgItemMessage(1125, LB_GETTEXTLEN, index) < static_cast<LRESULT>(sizeof tag))
        SendDlgItemMessage(1125, LB_GETTEXT, index, reinterpret_cast<LPARAM>(tag));
    m_working.Remove(tag);
    FillList(1125, m_working);
}

void CTagsDlg::OnOK()
{
    // A second OK while the worker runs is ignored.
    if (m_worker.joinable())
        return;
    for (UINT id : {1123u, 1127u, 1128u, static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(FALSE);
    // The worker posts to the window handle, since it runs on another thread.
    const HWND window = m_hWnd;
    m_worker = std::thread([this, window] {
        m_report = ApplyTags(m_paths, m_working, m_opening,
                             [window](int percent) { ::PostMessage(window, WM_TAGS_PROGRESS, 0, percent); },
                             &m_cancel);
        ::PostMessage(window, WM_TAGS_PROGRESS, 1, 0);
    });
}

void CTagsDlg::OnCancel()
{
    // While the worker runs, Cancel and Escape are ignored, so the dialog cannot end while a write
    // still uses its members.
    if (!m_worker.joinable())
        CSkinDialog::OnCancel();
}

LRESULT CTagsDlg::OnProgress(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        SendDlgItemMessage(1129, PBM_SETPOS, static_cast<WPARAM>(lParam));
        return 0;
    }
    Finish();
    return 0;
}

void CTagsDlg::Finish()
{
    // The done notice is posted after m_report is set, so this join returns at once and makes the
    // report safe to read.
    if (m_worker.joinable())
        m_worker.join();
    // The tag set learns the tags only when a photo took them: a write
    // refused everywhere leaves it as it was.
    if (m_report.failed.size() + m_report.skipped.size() < m_paths.size()) {
        // With three photos, one skipped and one failed, 2 < 3 holds and the tags join the set;
        // with all three failed they do not.
        for (int i = 0; i < m_working.GetCount(); ++i)
            m_tagSet.Add(m_working.GetAt(i));
        const std::string path = m_tagSetPath.empty() ? CTagSet::Path() : m_tagSetPath;
        errno = 0;
        if (!m_tagSet.SaveTo(path))
            AfxMessageBox(("Can not save the list of tags to " + path + ":\n" +
                           WriteFailureText(errno, "the file could not be written"))
                              .c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
    }
    if (!m_report.skipped.empty() || !m_report.failed.empty()) {
        std::string message;
        std::string unreadable, other;
        for (std::size_t i = 0; i < m_report.skipped.size(); ++i) {
            // skippedWhy runs beside skipped: an empty reason means the tags could not be read or
            // fit, and any other text says why the file was not a JPEG.
            const std::string& why = i < m_report.skippedWhy.size() ? m_report.skippedWhy[i] : std::string();
            (why.empty() ? unreadable : other) += m_report.skipped[i] + (why.empty() ? "" : ": " + why) + "\n";
        }
        if (!unreadable.empty())
            message += "These photos keep their tags, which can not be read or would not fit:\n" + unreadable;
        if (!other.empty())
            message += "These files were left as they were:\n" + other;
        if (!m_report.failed.empty()) {
            message += std::string(theAlbumTexts.GetText(75)) + ":\n";
            for (std::size_t i = 0; i < m_report.failed.size(); ++i)
                message += m_report.failed[i] + ": " +
                           UnwritableReason(m_report.failed[i], m_report.failedErrors[i]) + "\n";
        }
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    // The dialog ends with IDOK even when some photos failed, so its caller still refreshes the
    // layout.
    EndDialog(IDOK);
}

} // namespace shelf
