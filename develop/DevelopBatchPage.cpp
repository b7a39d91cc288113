/*
 * Runs the batch step of the wizard. The user adds RAW files and picks the white balance,
 * sharpening, output folder and JPEG or TIFF; Next then hands a BatchConverter to the process
 * thread. The converter's reports arrive through PostedReport: Push queues each one under m_lock
 * and posts a kBatchReports message, and TakeReports drains the queue on the window thread into
 * the list and the two bars. When the job's done message arrives, OnJobMessage drains what is left
 * and collects failures and renames. It then either moves to the next step or leaves the page
 * ready for another run. m_entries holds the files, and each list item's data is the index of its
 * entry.
 */
#include "develop/DevelopBatchPage.h"

#include "develop/DevelopTexts.h"
#include "develop/ProcessThread.h"
#include "editor/shell/FolderBrowser.h"
#include "editor/ui/FontCache.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>

namespace develop {

namespace {

// A prefix of text that ends on a character boundary.
std::size_t NextCharacterEnd(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    ++at;
    // UTF-8 continuation bytes have the top bits 10, so the end of a whole character is returned:
    // for "é" (bytes C3 A9) starting at 0 the result is 2.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

// The file-name buffer of the add-files dialog: room for tens of thousands
// of names.
constexpr std::size_t kNamesBuffer = 4 << 20;

} // namespace

// A folder shorter than 32 bytes is shown whole. Otherwise the first prefix of at least 32
// characters whose measured width reaches width is cut there and gets "...". If no prefix gets
// that wide, the whole folder is returned.
std::string FolderCaption(const std::string& folder, int width, const std::function<int(const std::string&)>& measure)
{
    if (folder.size() < 32)
        return folder;
    std::size_t end = 0;
    // This advances 32 characters, not bytes, so the first prefix measured never splits a
    // multibyte character.
    for (int i = 0; i < 32; ++i)
        end = NextCharacterEnd(folder, end);
    for (; end < folder.size(); end = NextCharacterEnd(folder, end))
        if (measure(folder.substr(0, end)) >= width)
            return folder.substr(0, end) + "...";
    return folder;
}

// The worker's reports, queued for the window thread.
class DevelopBatchPage::PostedReport : public BatchReport {
public:
    // Every call only queues; it runs on converter threads and touches no control.
    explicit PostedReport(DevelopBatchPage& page) : m_page(page) {}
    void SelectRow(int row) override { m_page.Push({Report::kSelect, row, {}}); }
    void BatchPercent(int percent) override { m_page.Push({Report::kBatch, percent, {}}); }
    void FileStage(const std::string& text, int percent) override { m_page.Push({Report::kFile, percent, text}); }
    void Status(int entry, const std::string& text) override { m_page.Push({Report::kStatus, entry, text}); }

private:
    DevelopBatchPage& m_page;
};

// The page owns the report, and each converter gets it by reference.
DevelopBatchPage::DevelopBatchPage() : m_report(std::make_unique<PostedReport>(*this)) {}

DevelopBatchPage::~DevelopBatchPage() = default;

BOOL DevelopBatchPage::Create(CWnd* parent)
{
    DevelopPage::Create(parent);
    const CUITextMap& t = Texts();
    const char* font = t.GetText("defaultfont");
    // Creation stops with FALSE at the first control that fails.
    if (!m_title.Create(kTitle, CRect(10, 45, 300, 80), parent) ||
        !m_hint.Create(kHint, CRect(310, 80, 630, 100), parent) ||
        !m_balanceCaption.Create(kBalanceCaption, CRect(10, 80, 300, 100), parent) ||
        !m_camera.Create(kCameraOption, CRect(30, 110, 300, 130), parent, t.GetText("orgwb"), 0) ||
        !m_auto.Create(kAutoOption, CRect(30, 130, 300, 150), parent, t.GetText("autowb"), 0) ||
        !m_sharpen.Create(kSharpen, CRect(10, 160, 280, 220), parent, t.GetText("sharpenonly")) ||
        !m_notice.Create(kNotice, CRect(30, 220, 300, 290), parent) ||
        !m_folderCaption.Create(kFolderCaption, CRect(10, 290, 250, 330), parent) ||
        !m_browse.Create(kBrowseButton, CRect(30, 330, 130, 350), parent, t.GetText("browse")) ||
        !m_jpegBox.Create(kJpegOption, CRect(30, 360, 300, 380), parent, t.GetText("jpg"), 0) ||
        !m_tiffBox.Create(kTiffOption, CRect(30, 380, 300, 400), parent, t.GetText("tif"), 0) ||
        !m_list.Create(kList, CRect(310, 100, 600, 340), parent) ||
        !m_add.Create(kAddButton, CRect(0, 0, 32, 32), parent, "") ||
        !m_remove.Create(kRemoveButton, CRect(0, 0, 32, 32), parent, "") ||
        !m_fileBar.Create(kFileBar, CRect(310, 340, 600, 370), parent, "") ||
        !m_batchBar.Create(kBatchBar, CRect(310, 370, 600, 400), parent, ""))
        return FALSE;
    m_title.AddItem(t.GetText("batchtittle"), font, 18, 0xFFFFFF, nullptr);
    m_hint.AddItem(t.GetText("batchfile"), font, 14, 0xC0C0C0, nullptr);
    m_balanceCaption.AddItem(t.GetText("wb"), font, 14, 0xFFFFFF, nullptr);
    m_sharpen.SetRange(0, 100);
    m_sharpen.SetPos(50);
    m_sharpen.SetScale(1);
    for (const char* key : {"othertip", "othertip2", "othertip3"})
        m_notice.AddItem(t.GetText(key), font, 14, 0x808080, nullptr);
    m_folderCaption.AddItem(t.GetText("outfolder"), font, 14, 0xFFFFFF, nullptr);
    m_folderCaption.AddItem(t.GetText("nofolder"), font, 12, 0xC0C0C0, nullptr);
    m_folderCaption.SetItemStyle(1, 6, 0x404040, 0x808080, 0x808080);
    m_add.SetIcon(146);
    m_remove.SetIcon(147);
    m_camera.SetCheck(1);
    m_jpegBox.SetCheck(1);
    m_controls = {&m_title,  &m_hint,  &m_balanceCaption, &m_camera,  &m_auto,    &m_sharpen,
                  &m_notice, &m_folderCaption, &m_browse,  &m_jpegBox, &m_tiffBox, &m_list,
                  &m_add,    &m_remove, &m_fileBar,       &m_batchBar};
    Show(false);
    return TRUE;
}

void DevelopBatchPage::SetNextCaption(const char* key)
{
    // Does nothing while the parent has no window or no Next button.
    if (m_parent && m_parent->m_hWnd)
        if (CWnd* next = m_parent->GetDlgItem(kNextButton)) {
            next->SetWindowText(Texts().GetText(key));
            next->Invalidate();
        }
}

void DevelopBatchPage::EnableButtons(bool enable)
{
    // Buttons not yet created are skipped.
    for (CWnd* button : {static_cast<CWnd*>(&m_add), static_cast<CWnd*>(&m_remove), static_cast<CWnd*>(&m_browse)})
        if (button->m_hWnd) {
            button->EnableWindow(enable ? TRUE : FALSE);
            button->Invalidate();
        }
}

void DevelopBatchPage::OnEnter()
{
    SetNextCaption("go");
    LayoutToParent();
    EnableButtons(true);
    m_fileBar.SetWindowText("");
    m_fileBar.SetPercent(0);
    m_batchBar.SetPercent(0);
    // The cancel flag is cleared on entry, so a cancel from an earlier visit does not stop the
    // next run.
    m_cancel = 0;
    Refresh(true);
}

void DevelopBatchPage::Layout(int cx, int cy)
{
    const int w = cx - 320;
    m_list.MoveWindow(310, 100, w, cy - 200);
    m_fileBar.MoveWindow(310, cy - 85, w, 30);
    m_batchBar.MoveWindow(310, cy - 55, w, 30);
    m_add.MoveWindow(cx - 50, 78, 20, 20);
    m_remove.MoveWindow(cx - 30, 78, 20, 20);
}

void DevelopBatchPage::Refresh(bool toScreen)
{
    if (!toScreen) {
        m_autoBalance = m_auto.GetCheck() ? 1 : 0;
        m_jpeg = m_jpegBox.GetCheck() ? 1 : 0;
        return;
    }
    m_camera.SetCheck(m_autoBalance == 0);
    m_auto.SetCheck(m_autoBalance);
    m_jpegBox.SetCheck(m_jpeg);
    m_tiffBox.SetCheck(!m_jpeg);
    // Next is enabled only when no run is going, a folder is set and at least one file is listed.
    EnableNext(!Running() && !m_folder.empty() && !m_entries.empty());
}

void DevelopBatchPage::AddFiles()
{
    CFileDialog dialog(TRUE, "", "", OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       Texts().GetText("fileformat"), m_parent);
    // The dialog writes the chosen names into this 4 MiB buffer (4 << 20 = 4,194,304 bytes).
    std::vector<char> names(kNamesBuffer, '\0');
    dialog.m_ofn.lpstrFile = names.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
    if (dialog.DoModal() != IDOK)
        return;
    // Each chosen path goes through AddFile. The list is rebuilt once afterwards, and refused
    // files are reported together.
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        AddFile(dialog.GetNextPathName(pos).GetString());
    RefreshList();
    SayRefused();
}

namespace {

// Pictures the codec knows by their first bytes and no RAW file is: a JPEG,
// PNG, GIF, BMP, PCX, TGA or link. TIFF and unknown kinds are left to the
// RAW library, since most RAW files are TIFF inside.
bool IsOtherPicture(const char* path)
{
    switch (CQLImageCodec::GetFileType(path)) {
    case QL_FILE_JPEG:
    case QL_FILE_PNG:
    case QL_FILE_GIF:
    case QL_FILE_BMP:
    case QL_FILE_PCX:
    case QL_FILE_TGA:
    case QL_FILE_LINK: return true;
    default: return false;
    }
}

} // namespace

void DevelopBatchPage::SayRefused()
{
    if (m_refused.empty())
        return;
    std::string names;
    for (const std::string& path : m_refused)
        names += (names.empty() ? "" : "\n") + path;
    // The list is cleared before the message is shown, so the next add reports only its own
    // refusals.
    m_refused.clear();
    ShowProblem(m_parent, "notsupport", names);
}

void DevelopBatchPage::AddFile(const char* path)
{
    if (!path || !*path)
        return;
    const std::string full = path;
    // One file is one path, letter case and all.
    for (const BatchEntry& e : m_entries)
        if (e.path == full)
            return;
    if (IsOtherPicture(path)) {
        m_refused.push_back(full);
        return;
    }
    // The name is the part after the last '/', and the first file added sets the output folder to
    // its own folder. For "/photos/a.cr2" that gives the name "a.cr2" and the folder "/photos/"; a
    // path with no slash gives "./".
    const std::string::size_type slash = full.rfind('/');
    BatchEntry entry;
    entry.path = full;
    entry.name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (m_folder.empty())
        SetOutputFolder(slash == std::string::npos ? "./" : full.substr(0, slash + 1).c_str());
    m_entries.push_back(std::move(entry));
}

void DevelopBatchPage::RefreshList()
{
    // Item data is the entry index. Sort then reorders the rows, so a row number and its index can
    // differ, and every later lookup goes through GetItemData or FindByData.
    m_list.Clear();
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        m_list.AddItem(m_entries[i].path.c_str(), i);
    m_list.Sort();
    if (m_list.m_hWnd)
        m_list.Invalidate(FALSE);
    Refresh(true);
}

void DevelopBatchPage::RemoveSelected()
{
    // Entries of unselected rows are kept in display order, so m_entries follows the sorted order
    // afterwards. Item data outside m_entries is skipped.
    std::vector<BatchEntry> kept;
    for (int row = 0; row < m_list.GetCount(); ++row) {
        const int index = m_list.GetItemData(row);
        if (!m_list.IsSelected(row) && index >= 0 && index < static_cast<int>(m_entries.size()))
            kept.push_back(m_entries[index]);
    }
    m_entries = std::move(kept);
    RefreshList();
}

void DevelopBatchPage::SetOutputFolder(const char* path)
{
    m_folder = path ? path : "";
    // A trailing '/' is added so the converter can join the folder and a name directly: "/out"
    // becomes "/out/".
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder.push_back('/');
    std::string shown = Texts().GetText("nofolder");
    if (!m_folder.empty() && m_folderCaption.m_hWnd) {
        CRect client;
        m_folderCaption.GetClientRect(&client);
        CClientDC dc(&m_folderCaption);
        CFontCache& fonts = CFontCache::Instance();
        fonts.SelectFont(Texts().GetText("defaultfont"), 12);
        // The caption's width minus 32 pixels is the space allowed, measured in the 12-point
        // default font selected just above.
        shown = FolderCaption(m_folder, client.Width() - 32,
                              [&](const std::string& s) { return static_cast<int>(fonts.MeasureText(&dc, s.c_str()).cx); });
    } else if (!m_folder.empty()) {
        shown = m_folder;
    }
    m_folderCaption.SetItemText(1, shown.c_str());
    Refresh(true);
    if (m_folderCaption.m_hWnd)
        m_folderCaption.RedrawWindow();
}

void DevelopBatchPage::BrowseOutputFolder()
{
    char chosen[MAX_PATH] = {};
    if (BrowseForFolder(chosen, Texts().GetText("selectfolder"), m_parent, nullptr, m_folder.c_str()))
        SetOutputFolder(chosen);
}

void DevelopBatchPage::OnNext()
{
    if (Running())
        return;
    // Everything the run needs is read here, on the window thread.
    Refresh(false);
    BatchSettings settings;
    settings.entries = m_entries;
    // order holds each display row's entry index, so the files convert in the list's sorted order.
    for (int row = 0; row < m_list.GetCount(); ++row)
        settings.order.push_back(m_list.GetItemData(row));
    settings.folder = m_folder;
    settings.autoBalance = m_autoBalance;
    settings.jpeg = m_jpeg != 0;
    settings.sharpen = m_sharpen.GetPos();
    SetNextCaption("next");
    EnableNext(false);
    EnableButtons(false);
    // The converter reads m_cancel by reference, so a cancel set on the window thread reaches the
    // running batch.
    m_converter = std::make_unique<BatchConverter>(std::move(settings), *m_report, m_cancel);
    AfxBeginWaitCursor();
    // If the job cannot be posted, everything set above is undone: the cursor, the converter, the
    // caption and the buttons.
    if (!ProcessThread().PostJob(&DevelopBatchPage::ConvertFiles, this, m_parent ? m_parent->m_hWnd : nullptr)) {
        AfxEndWaitCursor();
        m_converter.reset();
        SetNextCaption("go");
        EnableButtons(true);
        Refresh(true);
    }
}

UINT DevelopBatchPage::ConvertFiles(LPVOID argument)
{
    // Runs on the process thread; Run returns once every row is done or cancelled.
    static_cast<DevelopBatchPage*>(argument)->m_converter->Run();
    return 0;
}

void DevelopBatchPage::Push(Report report)
{
    {
        // Push runs on converter threads. The lock covers only the queue, and the message is
        // posted after it is released.
        std::lock_guard lock(m_lock);
        m_reports.push_back(std::move(report));
    }
    if (m_parent && m_parent->m_hWnd)
        ::PostMessage(m_parent->m_hWnd, WM_DEVELOP_JOB, kBatchReports, 0);
}

void DevelopBatchPage::TakeReports()
{
    std::deque<Report> reports;
    {
        std::lock_guard lock(m_lock);
        // One swap takes the whole queue. The controls are updated after the lock is released, so
        // drawing never holds up a converter thread, and a later message may find the queue empty.
        reports.swap(m_reports);
    }
    for (const Report& r : reports) {
        switch (r.kind) {
        case Report::kSelect: m_list.SelectRow(r.value, 0); break;
        case Report::kBatch: m_batchBar.SetPercent(r.value); break;
        case Report::kFile:
            m_fileBar.SetWindowText(r.text.c_str());
            m_fileBar.SetPercent(r.value);
            m_fileBar.Invalidate();
            break;
        // Statuses come by entry index, so the row is found by its item data, not by its position.
        case Report::kStatus: m_list.SetItemText(m_list.FindByData(r.value), r.text.c_str()); break;
        }
    }
}

int DevelopBatchPage::OnJobMessage(WPARAM type, LPARAM value)
{
    if (type == kBatchReports) {
        TakeReports();
    } else if (type == kJobDone && Running() &&
               value == reinterpret_cast<LPARAM>(&DevelopBatchPage::ConvertFiles)) {
        // Reports queued before the end are shown before the converter goes away.
        TakeReports();
        // Failures are copied out before reset destroys the converter that holds them.
        const std::vector<BatchFailure> failures = m_converter->Failures();
        const bool renamed = m_converter->Renamed() > 0;
        const bool cancelled = m_cancel != 0;
        m_converter.reset();
        AfxEndWaitCursor();
        // Every row has its last word, cancelled or not: the bars say the
        // run is over.
        m_fileBar.SetWindowText("");
        m_fileBar.SetPercent(100);
        m_batchBar.SetPercent(100);
        // A run with no failures, renames or cancel moves on by posting the next-step message.
        if (failures.empty() && !renamed && !cancelled) {
            if (m_parent && m_parent->m_hWnd)
                m_parent->PostMessage(WM_DEVELOP_JOB, kGoToNextStep, 0);
            return 0;
        }
        // The page stays with its rows saying what failed, what went under
        // another name, or which were done before the cancel, ready for
        // another go; the next Cancel leaves it.
        for (const BatchFailure& f : failures)
            std::fprintf(stderr, "QuilloDevelop: %s: %s\n", f.path.c_str(), f.reason.c_str());
        // The count adds up over runs; DevelopApp exits with 1 when it is above zero.
        m_failedFiles += static_cast<int>(failures.size());
        // The cancel is cleared so that another run can start from this page.
        m_cancel = 0;
        SetNextCaption("go");
        EnableButtons(true);
        Refresh(true);
    }
    return 0;
}

} // namespace develop
