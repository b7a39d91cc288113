/*
 * Runs the print wizard's last page, where the user picks how the copies go on paper; the fourth
 * mode button is enabled only when printing to files. Finish builds a PrintArrangement and hands
 * its rendering to a worker thread. The run's callbacks post heap payloads to the page's window as
 * WM_PRINT_RUN messages, and OnRunEvent does the printer's StartPage, PutCell and EndPage on the
 * window thread. The worker's last act is to post kDone, whose handler joins it, ends the document
 * and closes the sheet. While the worker is joinable, Back, Finish and Cancel are all refused.
 */
#include "album/tools/PrintPage3.h"

#include "album/shell/AlbumGlobals.h"
#include "editor/shell/FolderBrowser.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/Controls.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/codec/QLImageCodec.h"

#include <cstdio>
#include <ctime>

namespace shelf {

namespace {

// Carries one cell from the worker to the window thread; the kCell handler takes the heap copy and
// frees it after use.
struct CellEvent {
    RECT cell;
    std::unique_ptr<CQLImage> image;
};

// The album's current folder, used as the first place for page files; empty when there is no album
// or no folder is current.
std::string CurrentAlbumFolder()
{
    const FolderNode* folder = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    return folder ? folder->GetPath() : std::string();
}

} // namespace

// All four arrangement buttons share one handler, which reads back which of them is checked.
BEGIN_MESSAGE_MAP(CPrintPage3, CSkinPropertyPage)
    ON_BN_CLICKED(1051, OnModeChanged)
    ON_BN_CLICKED(1029, OnModeChanged)
    ON_BN_CLICKED(1030, OnModeChanged)
    ON_BN_CLICKED(1139, OnModeChanged)
    ON_BN_CLICKED(1138, OnBrowse)
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRINT_RUN, OnRunEvent)
END_MESSAGE_MAP()

CPrintPage3::~CPrintPage3()
{
    // A run still going is waited for, since the worker uses this page's members.
    if (m_worker.joinable())
        m_worker.join();
}

BOOL CPrintPage3::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    // Kept as a plain handle so that Post can be called from the worker thread.
    m_window = m_hWnd;
    // The bar counts percent, matching what onProgress posts.
    SendDlgItemMessage(1086, PBM_SETRANGE32, 0, 100);
    // A missing sample leaves its picture empty; the page still works.
    for (int i = 0; i < 3; ++i) {
        // One sample picture per mode that OnPaint can draw; a file that fails to load leaves its
        // image with zero size.
        char name[32];
        std::snprintf(name, sizeof name, "paper%d.bmp", i);
        CQLImageCodec codec;
        if (theAlbum)
            codec.LoadFile(theAlbum->GetSkinPath(name).c_str(), &m_samples[i]);
    }
    m_folder = CurrentAlbumFolder().c_str();
    // Without a printer DC the run can only write page files, so file output is forced on; with no
    // printer at all it stays off.
    m_printToFile = m_printer && !m_printer->GetPrinterDC();
    // Selects the first mode button; OnWizardFinish reads the choice back through OnModeChanged.
    CheckRadioButton(1051, 1051, 1051);
    // The folder edit and its browse button only matter for file output.
    for (UINT id : {1004u, 1138u})
        GetDlgItem(id)->EnableWindow(m_printToFile);
    if (m_printToFile) {
        // The fourth mode, 1139, is offered only when printing to files.
        GetDlgItem(1139)->EnableWindow(TRUE);
        for (UINT id : {1004u, 1138u, 1137u})
            GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CPrintPage3::DoDataExchange(CDataExchange* pDX)
{
    CSkinPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, 1004, m_folder);
    DDX_Check(pDX, 1151, m_highQuality);
    DDX_Check(pDX, 1136, m_printToFile);
    DDX_Text(pDX, 1011, m_status);
}

BOOL CPrintPage3::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CSkinPropertyPage::OnSetActive();
}

LRESULT CPrintPage3::OnWizardBack()
{
    if (IsRunning())
        return -1;
    // Goes to page 178 when the manual flag is set, otherwise to the size page 185; the -1 above
    // keeps the page while a run goes.
    return m_manual && *m_manual ? 178 : 185;
}

void CPrintPage3::OnModeChanged()
{
    const UINT ids[] = {1051, 1029, 1030, 1139};
    // m_mode becomes the index of the checked button; with none checked it keeps its last value.
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(ids[i]))
            m_mode = i;
    // Repaints so the sample for the new mode shows.
    Invalidate();
}

void CPrintPage3::OnBrowse()
{
    // Reads the edit first, so that the dialog opens at the folder as typed.
    UpdateData(TRUE);
    char folder[1024] = {};
    // A cancelled dialog or an empty choice leaves the folder as it was.
    if (BrowseForFolder(folder, "Select Folder", this, nullptr, m_folder.GetString()) && folder[0]) {
        m_folder = folder;
        UpdateData(FALSE);
    }
}

void CPrintPage3::OnPaint()
{
    CPaintDC dc(this);
    CWnd* sample = GetDlgItem(1085);
    // Only the first three modes have a sample picture; the fourth draws nothing.
    if (!sample || m_mode > 2)
        return;
    const CQLImage& picture = m_samples[m_mode];
    UINT w = 0, h = 0;
    picture.GetSize(&w, &h);
    // A sample that failed to load has zero size and is skipped.
    if (!w || !h)
        return;
    CRect area;
    sample->GetWindowRect(&area);
    ScreenToClient(&area);
    // The sample is stretched over the placeholder control's whole rectangle.
    const BITMAPINFO info = DibHeaderOf(picture, static_cast<int>(h));
    dc.SetStretchBltMode(HALFTONE);
    ::StretchDIBits(dc.GetSafeHdc(), area.left, area.top, area.Width(), area.Height(), 0, 0, static_cast<int>(w),
                    static_cast<int>(h), picture.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
}

// Cancel is refused while the worker runs.
BOOL CPrintPage3::OnQueryCancel() { return !IsRunning(); }

BOOL CPrintPage3::OnWizardFinish()
{
    // Returns FALSE on every path: the sheet is closed later by Finished or by EndDialog, never by
    // this return value.
    if (IsRunning() || !m_printer || !UpdateData(TRUE))
        return FALSE;
    // Page files need a folder to go to.
    if (m_printToFile && m_folder.IsEmpty()) {
        GotoDlgCtrl(GetDlgItem(1004));
        return FALSE;
    }
    // Refreshes m_mode from the buttons before the run takes it.
    OnModeChanged();
    m_run = std::make_unique<PrintArrangement>(m_printer);
    // If the user declines, or nothing readable is left, the whole wizard closes as cancelled.
    if (!LeaveOutUnreadablePhotos()) {
        GetSheet()->EndDialog(IDCANCEL);
        return FALSE;
    }
    // Back, Finish and Cancel are disabled for the run; the branch below gives them back when the
    // page image cannot be prepared.
    GetSheet()->SetWizardButtons(0);
    if (CWnd* cancel = GetSheet()->GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
    m_run->m_mode = m_mode;
    m_run->m_printToFile = m_printToFile;
    m_run->m_folder = m_folder.GetString();
    // Combined modes written to file need a page image prepared first; separate files do not.
    if (m_printToFile && m_mode != PrintArrangement::SeparateFiles && !m_run->PreparePageImage()) {
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        if (CWnd* cancel = GetSheet()->GetDlgItem(IDCANCEL))
            cancel->EnableWindow(TRUE);
        return FALSE;
    }
    StartRun();
    // The sheet closes when the worker is done.
    return FALSE;
}

bool CPrintPage3::LeaveOutUnreadablePhotos()
{
    // An empty list means every photo could be read.
    const std::string unreadable = m_run->DropUnreadablePhotos();
    if (unreadable.empty())
        return true;
    if (!m_run->AnyCopyLeft()) {
        MessageBox(("None of the photos can be read, nothing is printed:\n" + unreadable).c_str(), "Print",
                   MB_OK | MB_ICONSTOP);
        return false;
    }
    const std::string text =
        "These photos can not be read and are left out:\n" + unreadable + "\n\nPrint the other photos?";
    return MessageBox(text.c_str(), "Print", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// PostMessage lets the worker hand events over without waiting on the window thread.
void CPrintPage3::Post(RunEvent kind, LPARAM data) { ::PostMessage(m_window, WM_PRINT_RUN, kind, data); }

void CPrintPage3::StartRun()
{
    // The stamp is built from local time down to the minute; seconds stay zero.
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    SYSTEMTIME now{};
    now.wYear = static_cast<WORD>(local.tm_year + 1900);
    now.wMonth = static_cast<WORD>(local.tm_mon + 1);
    now.wDay = static_cast<WORD>(local.tm_mday);
    now.wHour = static_cast<WORD>(local.tm_hour);
    now.wMinute = static_cast<WORD>(local.tm_min);
    m_run->m_stamp = PrintArrangement::MakeStamp(now);
    m_printer->m_highQuality = m_highQuality;
    PrintArrangement& run = *m_run;
    // Arrange below runs on this thread, so an out-of-paper message can be shown directly.
    run.onOutOfPaper = [](const std::string& text) { AfxMessageBox(text.c_str(), MB_OK); };
    if (m_printToFile || run.m_mode == PrintArrangement::SeparateFiles)
        run.ChooseFreeStamp();
    m_docStarted = 0;
    if (run.m_mode != PrintArrangement::SeparateFiles) {
        // The arrangement and its messages stay on the window thread.
        run.Arrange();
        // StartDoc's result decides below whether pages are rendered at all.
        m_docStarted = m_printer->StartDoc();
    }
    // From here on everything the run tells goes through the page's queue.
    run.onOutOfPaper = [this](const std::string& text) { Post(kError, reinterpret_cast<LPARAM>(new std::string(text))); };
    // From here each string goes on the heap, and OnRunEvent takes it back into a unique_ptr,
    // which frees it.
    run.onError = run.onOutOfPaper;
    run.onStatus = [this](const std::string& text) { Post(kStatus, reinterpret_cast<LPARAM>(new std::string(text))); };
    run.onProgress = [this](int percent) { Post(kProgress, percent); };
    // Page and cell events are posted only for the printer, whose device context is used on the
    // window thread.
    if (!m_printToFile) {
        run.onPageStart = [this](int page) { Post(kPageStart, page); };
        run.onPageEnd = [this](int page) { Post(kPageEnd, page); };
        run.onCell = [this](const RECT& cell, std::unique_ptr<CQLImage> image) {
            Post(kCell, reinterpret_cast<LPARAM>(new CellEvent{cell, std::move(image)}));
        };
    }
    const bool started = m_docStarted != 0;
    // A document that did not start is reported now; through onError that report is already posted
    // to the queue.
    if (!started && run.m_mode != PrintArrangement::SeparateFiles)
        run.ReportNothingPrinted();
    // started is captured by value; the worker posts kDone on every path, even when it rendered
    // nothing, so Finished always runs.
    m_worker = std::thread([this, started] {
        if (m_run->m_mode == PrintArrangement::SeparateFiles)
            m_run->SaveSeparateFiles();
        else if (started)
            m_run->RenderPages();
        Post(kDone);
    });
}

LRESULT CPrintPage3::OnRunEvent(WPARAM kind, LPARAM data)
{
    // Runs on the window thread, in the order the worker posted.
    switch (static_cast<RunEvent>(kind)) {
    case kProgress:
        SendDlgItemMessage(1086, PBM_SETPOS, static_cast<WPARAM>(data), 0);
        break;
    case kStatus: {
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(data));
        m_status = text->c_str();
        SetDlgItemText(1011, text->c_str());
        break;
    }
    case kError: {
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(data));
        // Messages beginning with "Print file " go to the application's box, all others to a stop
        // box over the page.
        if (text->compare(0, 11, "Print file ") == 0)
            AfxMessageBox(text->c_str(), MB_OK);
        else
            MessageBox(text->c_str(), "Print", MB_OK | MB_ICONSTOP);
        break;
    }
    case kPageStart:
        m_printer->StartPage();
        break;
    case kCell: {
        // Holding the pointer in a unique_ptr frees the cell and its image once PutCell returns.
        std::unique_ptr<CellEvent> cell(reinterpret_cast<CellEvent*>(data));
        m_printer->PutCell(cell->image.get(), cell->cell.left, cell->cell.top, cell->cell.right, cell->cell.bottom,
                           nullptr);
        break;
    }
    case kPageEnd:
        // m_pageDone sees the page before EndPage is called.
        if (m_pageDone)
            m_pageDone(static_cast<int>(data));
        m_printer->EndPage();
        break;
    case kDone:
        Finished();
        break;
    }
    return 0;
}

void CPrintPage3::Finished()
{
    // The worker posted kDone as its last act, so this join only waits for the thread to return.
    if (m_worker.joinable())
        m_worker.join();
    // A document the printer refused has been told and is not finished as printed.
    const bool refused = m_mode != PrintArrangement::SeparateFiles && !m_docStarted;
    // EndDoc is called for every printer run, started or not; separate files never started a
    // document.
    if (m_mode != PrintArrangement::SeparateFiles)
        m_printer->EndDoc();
    // A refused run leaves the bar where it stood.
    if (!refused)
        SendDlgItemMessage(1086, PBM_SETPOS, 100, 0);
    m_done = 1;
    // A refused run closes the wizard as cancelled, any other as finished.
    GetSheet()->EndDialog(refused ? IDCANCEL : ID_WIZFINISH);
}

} // namespace shelf
