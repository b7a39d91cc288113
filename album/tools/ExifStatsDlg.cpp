/*
 * Gathers EXIF statistics for a folder on a worker thread and draws them as a chart. OnOK disables
 * the controls and starts ScanExifFolder, which fills m_table and m_counts and posts
 * WM_STATS_SCAN: wParam 0 for a new status, held under m_statusMutex, and 2 when the scan has
 * returned. OnScan shows the counts and the status; at the end ScanDone joins the thread, sorts
 * the table and opens the dialog to full size. Painting holds the table's mutex and draws bars, or
 * monthly columns for shot time. Close and the destructor set m_cancel and join the worker.
 */
#include "album/tools/ExifStatsDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "editor/shell/FolderBrowser.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/PaintDC.h"

#include <algorithm>
#include <cstdio>

namespace shelf {

BEGIN_MESSAGE_MAP(CExifStatsDlg, CSkinDialog)
    ON_BN_CLICKED(1138, OnBrowseFolder)
    ON_BN_CLICKED(1145, OnChooseCamera)
    ON_CBN_SELCHANGE(1147, OnKindChange)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_MESSAGE(WM_STATS_SCAN, OnScan)
END_MESSAGE_MAP()

namespace {
const char* const kKinds[] = {"by Camera",       "by Aperture",       "by Shutter speed", "by ISO",
                              "by Focal length", "by Focus distance", "by Shot time",     "by Software"};
// The colour of the shadow drawn under each bar.
constexpr COLORREF kShade = RGB(200, 200, 200);
// Where a label too long for its column starts, as the rows' "..." mark.
constexpr int kLabelIndent = 5;
} // namespace

CExifStatsDlg::CExifStatsDlg(const char* folder, CWnd* parent) : CSkinDialog(kTemplate, parent), m_folder(folder) {}

// Joining here ends the worker's use of this object before its members go.
CExifStatsDlg::~CExifStatsDlg() { StopScan(); }

void CExifStatsDlg::StopScan()
{
    // The flag is set before joining, so the scan sees it and returns.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

BOOL CExifStatsDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetDlgItemText(1004, m_folder);
    // Items are added in kKinds order, and the selected index is used as m_kind.
    for (const char* kind : kKinds)
        SendDlgItemMessage(1147, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    SendDlgItemMessage(1147, CB_SETCURSEL, 0);
    // 14 pixels high: the month labels fit their 22-pixel columns.
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    // The full size is kept for after a scan; until then the window is cut just below the
    // separator's top, which hides the chart.
    GetWindowRect(&m_fullRect);
    CRect separator;
    GetDlgItem(1146)->GetWindowRect(&separator);
    m_collapsedRect = m_fullRect;
    m_collapsedRect.bottom = separator.top + 1;
    MoveWindow(&m_collapsedRect);
    return TRUE;
}

void CExifStatsDlg::OnBrowseFolder()
{
    char folder[1024] = {};
    CString current;
    GetDlgItemText(1004, current);
    if (BrowseForFolder(folder, "", this, nullptr, current.GetString()))
        SetDlgItemText(1004, folder);
}

void CExifStatsDlg::OnChooseCamera()
{
    CString start;
    GetDlgItemText(1004, start);
    std::string name = start.GetString();
    // The file dialog opens on the chosen folder with "*.jpg" as its name pattern.
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += "*.jpg";
    CFileDialog dialog(TRUE, ".jpg", name.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    ExifInfo exif;
    // A photo without a camera model is refused with text 82.
    if (exif.ReadFromFile(dialog.GetPathName().GetString()) && exif.GetFields().model[0]) {
        m_camera = exif.GetFields().model;
        SetDlgItemText(1144, m_camera);
    } else {
        AfxMessageBox(theAlbumTexts.GetText(82), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CExifStatsDlg::OnKindChange()
{
    // CB_GETCURSEL gives -1 when nothing is selected; max turns that into 0.
    m_kind = std::max(0, static_cast<int>(SendDlgItemMessage(1147, CB_GETCURSEL)));
    Invalidate();
}

void CExifStatsDlg::OnOK()
{
    // Ignored while a worker exists, whether it is running or finished but not yet joined.
    if (m_worker.joinable())
        return;
    GetDlgItemText(1004, m_folder);
    GetDlgItemText(1144, m_camera);
    // OK, Close and the folder box are disabled; Close is enabled again below.
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), 1004u})
        GetDlgItem(id)->EnableWindow(FALSE);
    m_counts.found = 0;
    m_counts.counted = 0;
    // The window handle and strings are copied for the thread; it still reaches m_table, m_counts
    // and m_cancel through this.
    const HWND window = m_hWnd;
    const std::string folder = m_folder.GetString(), camera = m_camera.GetString();
    m_worker = std::thread([this, window, folder, camera] {
        ScanExifFolder(
            folder, camera, m_table, m_counts,
            [this, window](const std::string& status) {
                {
                    // The message only signals; OnScan reads the latest status under the same
                    // lock, so statuses posted close together may show as one.
                    std::lock_guard lock(m_statusMutex);
                    m_status = status;
                }
                ::PostMessage(window, WM_STATS_SCAN, 0, 0);
            },
            m_cancel);
        ::PostMessage(window, WM_STATS_SCAN, 2, 0);
    });
    // Close stays usable during the scan: it stops it.
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
}

void CExifStatsDlg::OnCancel()
{
    StopScan();
    CSkinDialog::OnCancel();
}

LRESULT CExifStatsDlg::OnScan(WPARAM wParam, LPARAM)
{
    char counts[96];
    std::snprintf(counts, sizeof counts, "Find %d photos, %d of them have EXIF", m_counts.found.load(),
                  m_counts.counted.load());
    SetDlgItemText(1149, counts);
    // 0 is progress; any other value ends the scan.
    if (wParam == 0) {
        std::lock_guard lock(m_statusMutex);
        SetDlgItemText(1096, m_status.c_str());
        return 0;
    }
    ScanDone();
    return 0;
}

void CExifStatsDlg::ScanDone()
{
    // The thread posted its last message just before ending, so this join returns soon.
    if (m_worker.joinable())
        m_worker.join();
    SetDlgItemText(1096, "");
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    m_table.Sort();
    // m_expanded is set before MoveWindow so that OnGetMinMaxInfo allows the full size.
    m_expanded = 1;
    MoveWindow(&m_fullRect);
    CenterWindow();
    Invalidate();
}

void CExifStatsDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Until OnInitDialog stores the rectangles, no limits are set.
    if (m_collapsedRect.IsRectEmpty())
        return;
    const POINT collapsed{m_collapsedRect.Width(), m_collapsedRect.Height()};
    // Collapsed, the window is held at one size; expanded, the full size is the smallest allowed
    // and there is no largest.
    if (!m_expanded) {
        info->ptMaxSize = collapsed;
        info->ptMinTrackSize = collapsed;
        info->ptMaxTrackSize = collapsed;
    } else {
        info->ptMinTrackSize = POINT{m_fullRect.Width(), m_fullRect.Height()};
    }
}

void CExifStatsDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    CWnd* separator = GetDlgItem(1146);
    CWnd* chart = GetDlgItem(1148);
    if (!separator || !chart)
        return;
    CRect line;
    separator->GetWindowRect(&line);
    ScreenToClient(&line);
    // The separator spans the width with 5-pixel margins; the chart starts 35 pixels below it and
    // ends 5 pixels above the bottom edge.
    separator->MoveWindow(5, line.top, cx - 10, line.Height());
    chart->MoveWindow(5, line.bottom + 35, cx - 10, cy - line.bottom - 40);
    Invalidate();
}

void CExifStatsDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_expanded)
        return;
    CRect rect;
    GetDlgItem(1148)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Filled white 1 pixel inside the chart's frame and clipped there, so bars and labels stay
    // inside.
    rect.DeflateRect(1, 1);
    dc.FillSolidRect(&rect, RGB(255, 255, 255));
    dc.IntersectClipRect(&rect);
    DrawChart(&dc, rect);
}

void CExifStatsDlg::DrawChart(CDC* dc, const CRect& rect)
{
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    // The table's mutex is held while its groups are read.
    std::lock_guard lock(m_table.m_mutex);
    if (m_table.Group(m_kind).entries.empty())
        dc->TextOut(rect.left + 10, rect.top + 10, "No Data");
    else if (m_kind == kByShotTime)
        DrawMonths(dc, rect);
    else
        DrawBars(dc, rect);
    dc->SelectObject(old);
}

namespace {

void Bar(CDC* dc, const CRect& bar, int n)
{
    // The shadow fills the bar's rectangle; the face, 2 pixels up and left, takes one of 8 colours
    // by row and gets a black frame.
    dc->FillSolidRect(&bar, kShade);
    CRect top = bar;
    top.OffsetRect(-2, -2);
    dc->FillSolidRect(&top, CExifStatsDlg::kBarColours[n % 8]);
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&top, &black);
}

// The mark of rows or columns left over: a black frame with "..." in it.
void Dots(CDC* dc, int frameX, int frameY, int width, int textDx, int textDy)
{
    CBrush black(RGB(0, 0, 0));
    const CRect frame(frameX, frameY, frameX + width, frameY + 16);
    dc->FrameRect(&frame, &black);
    dc->TextOut(frameX + textDx, frameY + textDy, "...");
}

} // namespace

void CExifStatsDlg::DrawBars(CDC* dc, const CRect& r)
{
    const auto& entries = m_table.Group(m_kind).entries;
    // total gives each row's percentage; most scales the bars.
    int total = 0, most = 0;
    for (const auto& e : entries) {
        total += e.count;
        most = std::max(most, e.count);
    }
    const StatsColumns columns = StatsColumnsOf(m_kind);
    int y = r.top + 10;
    size_t n = 0;
    // Rows are 25 pixels apart and stop once less than 25 pixels remain above the bottom.
    for (; n < entries.size() && y < r.bottom - 25; ++n, y += 25) {
        const ExifStatsEntry& e = entries[n];
        const std::string label = StatsRowLabel(m_kind, e);
        const SIZE size = dc->GetTextExtent(label.c_str(), static_cast<int>(label.size()));
        // A label that fits is right-aligned to end at labelEnd.
        if (size.cx <= columns.labelEnd - kLabelIndent) {
            dc->TextOut(r.left + columns.labelEnd - size.cx, y + 3, label.c_str());
        } else {
            // Too long for its column: shown from its start, cut at its end.
            CRect cell(r.left + kLabelIndent, y + 3, r.left + columns.labelEnd, y + 3 + size.cy);
            dc->DrawText(label.c_str(), &cell, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        const int x0 = r.left + columns.barStart;
        // The largest count spans r.right - x0 - 100 pixels, which leaves 100 pixels for its text:
        // with most 40, count 10 and 500 pixels, the bar is 125 wide.
        const int x1 = x0 + (r.right - x0 - 100) * e.count / most;
        Bar(dc, CRect(x0, y, x1, y + 20), static_cast<int>(n));
        char text[64];
        std::snprintf(text, sizeof text, "%d (%.2f%%)", e.count, e.count * 100.0 / total);
        dc->TextOut(x1 + 5, y + 5, text);
    }
    // The mark of rows left over goes at the chart's bottom for camera and software, and just
    // below the last row for the other kinds.
    if (n < entries.size()) {
        if (m_kind == kByCamera || m_kind == kBySoftware)
            Dots(dc, r.left + 5, r.bottom - 25, 32, 5, 3);
        else
            Dots(dc, r.left + 5, y, 32, 5, 5);
    }
}

void CExifStatsDlg::DrawMonths(CDC* dc, const CRect& r)
{
    const auto& entries = m_table.Group(kByShotTime).entries;
    int most = 0;
    for (const auto& e : entries)
        most = std::max(most, e.count);
    int x = r.left + 12;
    size_t n = 0;
    for (; n < entries.size() && x < r.right - 25; ++n, x += 25) {
        // Columns are taken from the table's last entry backwards, so the last sorted entry is
        // leftmost.
        const ExifStatsEntry& e = entries[entries.size() - 1 - n];
        // The year is read from the text's start and the month from offset 5: "2021-07" gives 2021
        // and 7, shown as "Y21" and "M07".
        const int year = std::atoi(e.text), month = std::atoi(e.text + 5);
        char text[32];
        std::snprintf(text, sizeof text, "Y%02d", year % 100);
        dc->TextOut(x, r.bottom - 40, text);
        std::snprintf(text, sizeof text, "M%02d", month);
        dc->TextOut(x, r.bottom - 25, text);
        // The largest count rises r.Height() - 150 pixels above the baseline 50 pixels from the
        // bottom, which leaves room for the two label rows below.
        const int top = r.bottom - 50 - (r.Height() - 150) * e.count / most;
        Bar(dc, CRect(x, top, x + 22, r.bottom - 50), static_cast<int>(n));
        std::snprintf(text, sizeof text, "%d", e.count);
        dc->TextOut(x, top - 20, text);
    }
    // The mark of columns left over goes at the chart's top right.
    if (n < entries.size())
        Dots(dc, r.right - 20, r.top + 10, 19, 2, 2);
}

} // namespace shelf
