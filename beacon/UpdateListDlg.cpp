/*
 * The main window: the list of updates, the status line, the Check menu and the action for the
 * selected item. OnInitDialog starts the download thread, asks the schedule whether to go on and
 * sets up the list; an automatic start queries at once and closes when nothing is found.
 * QueryUpdates runs FetchReply on a worker thread while pumping messages, then parses the reply
 * into m_items and the list rows through ListSink. m_answered and m_keepTimes record how the last
 * query ended: the first decides whether Check stays enabled, the second whether closing writes
 * the success time. Every command returns early while m_querying is set, so only Cancel acts
 * during a query.
 */
#include "beacon/UpdateListDlg.h"

#include "beacon/DownloadDlg.h"
#include "beacon/RunModeDlg.h"
#include "platform/afx/Menu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/OpenLink.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace beacon {

namespace {

constexpr const char kCaption[] = "Quillo - Check for new updates";

// Rows go into the window's list, each pointing at its record.
class ListSink : public UpdateListSink {
public:
    ListSink(CListCtrl& list, std::vector<UpdateItem>& items) : m_list(list), m_items(items) {}
    void DeleteAllRows() override { m_list.DeleteAllItems(); }
    void AddRow(int index, const UpdateRow& row) override
    {
        // Each row's data is a pointer into m_items; ParseUpdateList adds rows only after all
        // records are pushed, so no later push_back can move what a row points at.
        const int at = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, index, row.contents.c_str(), 0, 0,
                                         row.image, reinterpret_cast<LPARAM>(&m_items[index]));
        m_list.SetItemText(at, 1, row.type.c_str());
        // MakeUpdateRow fills size and time only for downloadable types, so link and plain rows
        // leave those columns blank.
        if (!row.size.empty() || !row.time.empty()) {
            m_list.SetItemText(at, 2, row.size.c_str());
            m_list.SetItemText(at, 3, row.time.c_str());
        }
    }

private:
    CListCtrl& m_list;
    std::vector<UpdateItem>& m_items;
};

} // namespace

BEGIN_MESSAGE_MAP(CUpdateListDlg, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(1001, OnSettings)
    ON_BN_CLICKED(1014, DoItemAction)
    ON_COMMAND_RANGE(32771, 32775, OnSpan)
    ON_NOTIFY(LVN_ITEMCHANGED, 1004, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, 1004, OnDoubleClick)
END_MESSAGE_MAP()

CUpdateListDlg::CUpdateListDlg(CWnd* parent) : CDialog(102, parent) {}

// The shared DownloadThread() slot is cleared only when it still holds this window's thread, so it
// never points at the deleted object.
CUpdateListDlg::~CUpdateListDlg()
{
    if (m_downloadThread) {
        m_downloadThread->Stop();
        if (DownloadThread() == m_downloadThread)
            DownloadThread() = nullptr;
        delete m_downloadThread;
    }
    if (m_icon)
        ::DestroyIcon(m_icon);
}

void CUpdateListDlg::SetStatus(const std::string& text)
{
    // UpdateWindow repaints the status at once, so the text shows before the caller returns to the
    // message loop.
    SetDlgItemText(1003, text.c_str());
    if (CWnd* status = GetDlgItem(1003))
        status->UpdateWindow();
}

std::string CUpdateListDlg::StatusText()
{
    CString text;
    GetDlgItemText(1003, text);
    return text.GetString();
}

BOOL CUpdateListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The thread is created before the schedule check, so the destructor stops it even when the
    // window ends at once.
    m_downloadThread = new CDownloadThread;
    m_downloadThread->CreateThread();
    m_list.SubclassDlgItem(1004, this);
    if (!CheckSchedule()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // One byte past kReplyCapacity holds the terminator; FetchReply refuses longer bodies, so the
    // copy in QueryUpdates always fits.
    m_reply.reset(new (std::nothrow) char[kReplyCapacity + 1]);
    if (!m_reply) {
        // Nothing was answered, so m_keepTimes is still true and closing writes no time.
        OnCancel();
        return TRUE;
    }
    m_reply[0] = '\0';
    m_images.Create(134, 16, 8, RGB(0, 255, 0));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "Contents", LVCFMT_LEFT, 360);
    m_list.InsertColumn(1, "Type", LVCFMT_LEFT, 60);
    m_list.InsertColumn(2, "Size", LVCFMT_LEFT, 80);
    m_list.InsertColumn(3, "Time", LVCFMT_LEFT, 100);
    if (m_automatic) {
        // An automatic start asks from the last success (SucRun); an empty list closes the window,
        // and OnCancel then writes the success time only when that query got a whole list.
        QueryUpdates(m_sinceTime);
        if (m_list.GetItemCount() == 0) {
            OnCancel();
            return TRUE;
        }
        if (CWnd* check = GetDlgItem(IDOK))
            check->EnableWindow(FALSE);
        BringWindowToTop();
    }
    m_icon = AfxGetApp() ? AfxGetApp()->LoadIcon(128) : nullptr;
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    return TRUE;
}

int CUpdateListDlg::CheckSchedule()
{
    ScheduleTimes times;
    // The times read by the schedule are kept for the Check menu's first span and for the
    // automatic query.
    const ScheduleStep step = EvaluateSchedule(m_profile, m_clock(), m_automatic, &times);
    m_lastRun = times.lastRun;
    m_sinceTime = times.sinceTime;
    if (step == ScheduleStep::kEnd)
        return 0;
    if (step == ScheduleStep::kIntroduce) {
        ::MessageBox(m_hWnd,
                     "This program can help you find new version and resources of Quillo.\r\nThis is the first time "
                     "you run this program, you need to setup the run mode",
                     kCaption, MB_OK | MB_ICONINFORMATION);
        CRunModeDlg dlg(this);
        dlg.m_runMode = ReadProfileInt(m_profile, "RunMode", 0);
        if (dlg.DoModal() == IDOK) {
            WriteProfileInt(m_profile, "RunMode", dlg.m_runMode);
        } else {
            // Cancelling the introduction chooses mode 2, which EvaluateSchedule ends on every
            // automatic start.
            WriteProfileInt(m_profile, "RunMode", 2);
            ::MessageBox(m_hWnd,
                         "Select cancel, this programe will run in 'manually mode'.\r\nWhen you need it, you can "
                         "select 'Check updates' from 'Help' menu of Quillo.",
                         kCaption, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return 1;
}

int CUpdateListDlg::QueryUpdates(std::time_t since)
{
    // The first status is overwritten at once, before any exchange starts.
    SetStatus("Connecting...");
    SetStatus("Check for new updates...");
    const std::string last = LastText(since);
    const std::string path = QueryPath(m_serial, last);
    // The exchange runs beside the window, which stays usable: "Close"
    // reads "Cancel" and stops the query; nothing else starts meanwhile.
    std::atomic<bool> done{false};
    ReplyFetch fetch;
    // The worker gets its own copy of the server address; fetch, done and path live on this stack
    // and stay valid because join follows the pump.
    const ServerAddress server = m_server;
    m_querying = true;
    m_cancelQuery = false;
    SetDlgItemText(IDCANCEL, "Cancel");
    std::thread worker([&] {
        // FetchReply polls this flag; OnCancel sets it while m_querying is true.
        fetch = FetchReply(server, path, [this] { return m_cancelQuery.load(); });
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    worker.join();
    m_querying = false;
    SetDlgItemText(IDCANCEL, "Close");
    m_answered = false;
    // Until a whole list is read no time moves, so the next check asks for
    // the same items again.
    m_keepTimes = true;
    // Every failure returns with m_answered false and m_keepTimes true, so Check is enabled again
    // and closing writes no time.
    switch (fetch.result) {
    case ReplyFetch::kInternetFailure:
        AfxMessageBox(fetch.failureText.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 1;
    case ReplyFetch::kTooLarge:
    case ReplyFetch::kNotAList:
        SetStatus(fetch.failureText);
        return 1;
    case ReplyFetch::kCancelled:
        SetStatus("The check for new updates was cancelled.");
        return 1;
    case ReplyFetch::kReply:
        break;
    }
    m_answered = true;
    // The body is at most kReplyCapacity bytes, so the copy and its terminator fit the buffer from
    // OnInitDialog.
    std::memcpy(m_reply.get(), fetch.body.data(), fetch.body.size());
    m_reply[fetch.body.size()] = '\0';
    ListSink sink(m_list, m_items);
    const ParseOutcome outcome = ParseUpdateList(m_reply.get(), m_items, sink);
    if (!outcome.accepted) {
        SetStatus(outcome.status);
        // A web page is as a failed check: no time moves, and it may be tried again.
        m_keepTimes = outcome.webPage;
        // m_answered stays false for a web page, so OnSpan enables Check again for another try.
        if (outcome.webPage)
            m_answered = false;
        ShowSelection();
        return 1;
    }
    char text[200];
    std::snprintf(text, sizeof text, "Found %d update(s) since %s", m_list.GetItemCount(), last.c_str());
    // A cut list may lack items: the times stay, so the next check asks again.
    m_keepTimes = fetch.cut;
    // A cut list keeps Check usable and leaves LastRun as it was; a whole one records this moment
    // as the last run.
    if (fetch.cut) {
        m_answered = false;
        SetStatus(std::string(text) + ". The list is incomplete: the reply was cut off.");
    } else {
        SetStatus(text);
        WriteLastRun(m_profile, m_clock());
    }
    ShowSelection();
    return 1;
}

std::time_t CUpdateListDlg::SpanTime(UINT id) const
{
    const std::time_t now = m_clock();
    switch (id) {
    case 32771:
        return m_sinceTime;
    case 32772:
        // 604800 seconds is 7 days, 2592000 is 30 days and 31536000 is 365 days, all counted back
        // from now.
        return now - 604800;
    case 32773:
        return now - 2592000;
    case 32774:
        return now - 31536000;
    default:
        // Any other id in the command range asks for all updates.
        return AllUpdatesTime();
    }
}

void CUpdateListDlg::OnCheck()
{
    CWnd* check = GetDlgItem(IDOK);
    // Ignored during a query and once Check is disabled, which happens after an answered query or
    // on an automatic start.
    if (m_querying || !check || !check->IsWindowEnabled())
        return;
    CMenu menu;
    if (!menu.LoadMenu(133))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    RECT rc;
    check->GetWindowRect(&rc);
    if (popup)
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rc.right, rc.top, this);
}

void CUpdateListDlg::OnSpan(UINT id)
{
    if (m_querying)
        return;
    if (CWnd* check = GetDlgItem(IDOK))
        check->EnableWindow(FALSE);
    QueryUpdates(SpanTime(id));
    // One answered query a window; one that failed or was cancelled may be
    // tried again.
    if (CWnd* check = GetDlgItem(IDOK))
        check->EnableWindow(m_answered ? FALSE : TRUE);
}

const UpdateItem* CUpdateListDlg::SelectedItem()
{
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    if (!pos)
        return nullptr;
    const int row = m_list.GetNextSelectedItem(pos);
    // Only the first selected row counts; its data is the record pointer set by ListSink.
    return reinterpret_cast<const UpdateItem*>(m_list.GetItemData(row));
}

void CUpdateListDlg::ShowSelection()
{
    CWnd* action = GetDlgItem(1014);
    const UpdateItem* item = SelectedItem();
    if (!item) {
        // With nothing selected the description field keeps its last text; only the action button
        // is reset.
        SetDlgItemText(1014, "Do Nothing");
        if (action)
            action->EnableWindow(FALSE);
        return;
    }
    SetDlgItemText(1013, item->description);
    // Type 0 has no action, type 1 opens a page, and every other type is downloaded.
    SetDlgItemText(1014, item->type == 0 ? "Do Nothing" : item->type == 1 ? "Know More ..." : "Download and Install ...");
    if (action)
        action->EnableWindow(item->type != 0);
}

void CUpdateListDlg::OnItemChanged(NMHDR*, LRESULT* result)
{
    ShowSelection();
    *result = 0;
}

void CUpdateListDlg::OnDoubleClick(NMHDR*, LRESULT* result)
{
    DoItemAction();
    *result = 0;
}

void CUpdateListDlg::DoItemAction()
{
    if (m_querying)
        return;
    const UpdateItem* item = SelectedItem();
    // Refreshes the button's text, so a double-click on a row just selected acts on that row's
    // type.
    ShowSelection();
    if (!item || item->type == 0)
        return;
    if (item->type == 1) {
        qlafx::OpenLink(item->url, "show the web page");
        return;
    }
    DownloadName name;
    if (!SplitDownloadName(item->url, &name)) {
        const std::string text = std::string("This item's file name can not be used:\r\n") + item->url;
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // This window's thread is published through the shared slot before the download dialog opens.
    DownloadThread() = m_downloadThread;
    CDownloadDlg dlg(this);
    dlg.m_pageUrl = DownloadPageUrl(m_server, item->itemId, m_serial);
    dlg.m_fileName = name.name;
    dlg.m_fileExt = name.ext;
    dlg.m_sizeKB = item->sizeKB;
    dlg.m_type = item->type;
    dlg.m_sha256 = item->sha256;
    dlg.m_programFolder = m_programFolder;
    dlg.m_tempFolder = m_tempFolder;
    dlg.m_clock = m_clock;
    dlg.DoModal();
    ShowSelection();
}

void CUpdateListDlg::OnSettings()
{
    if (m_querying)
        return;
    // Unlike the introduction, cancelling here leaves the stored mode unchanged.
    CRunModeDlg dlg(this);
    dlg.m_runMode = ReadProfileInt(m_profile, "RunMode", 0);
    if (dlg.DoModal() == IDOK)
        WriteProfileInt(m_profile, "RunMode", dlg.m_runMode);
}

void CUpdateListDlg::WriteLastSuccess()
{
    // The reply buffer is freed before closing; the success time is written only when some check
    // of this window got a whole list.
    m_reply.reset();
    if (!m_keepTimes)
        beacon::WriteLastSuccess(m_profile, m_clock());
}

void CUpdateListDlg::OnCancel()
{
    if (m_querying) {
        // During a query Close reads Cancel: it only raises the flag, and the window stays open
        // until FetchReply returns.
        m_cancelQuery = true;
        return;
    }
    WriteLastSuccess();
    EndDialog(IDCANCEL);
}

void CUpdateListDlg::OnDestroy()
{
    // The thread is stopped before the window's controls go away.
    if (m_downloadThread)
        m_downloadThread->Stop();
    m_list.UnsubclassWindow();
    CDialog::OnDestroy();
}

} // namespace beacon
