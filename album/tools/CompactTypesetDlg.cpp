/*
 * A modal dialog turns one photo into a compact typeset sheet. OnInitDialog checks the file's
 * header and starts a loader thread, which decodes the photo into m_photo, makes the small copy
 * m_small and posts WM_TYPESET_LOADED. OnLoaded joins it, enables OK and builds the preview cells
 * that OnPaint draws. OK starts a worker that builds the cell and sheet, saves the JPEG and posts
 * WM_TYPESET_DONE; OnDone joins it and closes or reports failure. The threads get the window
 * handle, not the CWnd, and the UI thread reads their images only after joining.
 */
#include "album/tools/CompactTypesetDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "album/tools/FailureText.h"
#include "editor/shell/FolderBrowser.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/PaintDC.h"
#include "editor/shell/ExifUpright.h"
#include "platform/codec/QLImageCodec.h"

#include <ctime>

namespace shelf {

namespace {
// The longest edge of the photo's copy the preview's cells are made from.
constexpr int kPreviewSide = 512;
} // namespace

// The mode list and both ratio radios rebuild the preview the same way.
BEGIN_MESSAGE_MAP(CCompactTypesetDlg, CSkinDialog)
    ON_CBN_SELCHANGE(1147, OnModeChange)
    ON_BN_CLICKED(1154, OnModeChange)
    ON_BN_CLICKED(1155, OnModeChange)
    ON_BN_CLICKED(1005, OnBrowse)
    ON_WM_PAINT()
    ON_MESSAGE(WM_TYPESET_DONE, OnDone)
    ON_MESSAGE(WM_TYPESET_LOADED, OnLoaded)
END_MESSAGE_MAP()

CCompactTypesetDlg::CCompactTypesetDlg(const char* photoPath, const char* folder, CWnd* parent)
    : CSkinDialog(kTemplate, parent), m_photoPath(photoPath ? photoPath : ""), m_folder(folder ? folder : ""),
      m_decode([](const char* path, CQLImage* image) { return LoadUpright(path, *image); })
{
}

CCompactTypesetDlg::~CCompactTypesetDlg()
{
    // A read still running when the dialog was closed ends here; its message
    // to the gone window is dropped.
    if (m_loader.joinable())
        m_loader.join();
    // Closing during a save waits here for the worker to end.
    if (m_worker.joinable())
        m_worker.join();
}

BOOL CCompactTypesetDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The header tells a missing or foreign file at once; the whole photo
    // takes long and is read on a worker.
    if (m_photoPath.empty()) {
        // Without a path the dialog closes at once, with no message.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (const std::string why = PhotoProbeFailure(m_photoPath); !why.empty()) {
        TellUnreadable(why);
        return TRUE;
    }
    for (int mode = 0; mode < kTypesetModes; ++mode)
        SendDlgItemMessage(1147, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TypesetModeOf(mode).text));
    // Every opening starts on "Crop", whatever m_ratio held.
    m_ratio = 1;
    UpdateData(FALSE);
    // OK stays off until OnLoaded, so nothing is typeset from a half-read photo.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    // The thread posts to the raw handle rather than calling into the dialog object.
    const HWND window = m_hWnd;
    m_loader = std::thread([this, window] {
        const bool read = m_decode(m_photoPath.c_str(), &m_photo) != 0;
        // The preview's copy: its cells are made again at every change.
        if (read)
            ShrinkTypesetPhoto(m_photo, kPreviewSide, m_small);
        ::PostMessage(window, WM_TYPESET_LOADED, read ? 1 : 0, 0);
    });
    Invalidate();
    return TRUE;
}

LRESULT CCompactTypesetDlg::OnLoaded(WPARAM wParam, LPARAM)
{
    // The thread posts as its last step, so this join is brief; afterwards IsLoading is false and
    // OnOK accepts.
    if (m_loader.joinable())
        m_loader.join();
    if (!wParam) {
        TellUnreadable(ReadFailureText(m_photoPath));
        return 0;
    }
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    MakePreviewCells();
    Invalidate();
    return 0;
}

void CCompactTypesetDlg::TellUnreadable(const std::string& why)
{
    CString caption;
    GetWindowText(caption);
    MessageBox(("The photo can not be read, nothing is typeset:\n" + m_photoPath + ": " + why).c_str(),
               caption.GetString(), MB_OK | MB_ICONSTOP);
    EndDialog(IDCANCEL);
}

void CCompactTypesetDlg::MakePreviewCells()
{
    // Cleared first so that any failure leaves both cells empty, and OnPaint then draws grey
    // boxes.
    m_previewCell.Free();
    m_previewTurned.Free();
    // A duplicate is used because MakeTypesetCell frees its photo, and m_small must last for later
    // mode changes.
    CQLImage photo;
    if (m_small.GetAreaByteSize() == 0 || !photo.DuplicateFrom(&m_small) ||
        !MakeTypesetCell(photo, m_mode, m_ratio == 1, m_previewCell, m_previewTurned)) {
        m_previewCell.Free();
        m_previewTurned.Free();
    }
}

void CCompactTypesetDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, 1147, m_mode);
    DDX_Radio(pDX, 1154, m_ratio);
    DDX_Text(pDX, 1004, m_folder);
}

void CCompactTypesetDlg::OnModeChange()
{
    UpdateData(TRUE);
    MakePreviewCells();
    Invalidate();
}

void CCompactTypesetDlg::OnBrowse()
{
    // Reads the controls first, so the UpdateData(FALSE) below keeps the other fields' edits.
    UpdateData(TRUE);
    char folder[1024] = {};
    // An empty or cancelled choice leaves the folder as it was.
    if (BrowseForFolder(folder, "", this, nullptr, m_folder.GetString()) && folder[0]) {
        m_folder = folder;
        UpdateData(FALSE);
    }
}

void CCompactTypesetDlg::OnPaint()
{
    CPaintDC dc(this);
    CWnd* preview = GetDlgItem(1077);
    if (!preview)
        return;
    CRect area;
    preview->GetWindowRect(&area);
    // The preview control is only a frame; the dialog paints over its area in its own client
    // coordinates.
    ScreenToClient(&area);
    dc.FillSolidRect(&area, RGB(0x80, 0x80, 0x80));
    const RECT sheet = TypesetPreviewSheet(m_mode, area.Width(), area.Height());
    CRect paper(sheet);
    paper.OffsetRect(area.left, area.top);
    CRect shadow = paper;
    shadow.OffsetRect(2, 2);
    dc.FillSolidRect(&shadow, RGB(0x40, 0x40, 0x40));
    dc.FillSolidRect(&paper, RGB(255, 255, 255));
    // Grey boxes until the photo is read, then the photo as each cell will hold it.
    const std::vector<RECT> boxes = TypesetPreviewBoxes(m_mode, paper);
    // boxes and places come from the same layout, so their indexes match.
    const std::vector<TypesetBox>& places = TypesetLayoutOf(m_mode).boxes;
    UINT cw = 0, ch = 0;
    m_previewCell.GetSize(&cw, &ch);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const RECT& box = boxes[i];
        const CQLImage& landscape = ch < cw ? m_previewCell : m_previewTurned;
        const CQLImage& portrait = ch < cw ? m_previewTurned : m_previewCell;
        const CQLImage& cell = i < places.size() && places[i].portrait ? portrait : landscape;
        UINT w = 0, h = 0;
        cell.GetSize(&w, &h);
        if (w == 0 || h == 0) {
            dc.FillSolidRect(&box, RGB(200, 200, 200));
            continue;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(w);
        // A negative height makes the DIB top-down, so GetBuffer(0,0) is the top row.
        info.bmiHeader.biHeight = -static_cast<LONG>(h);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // HALFTONE smooths the cells, which are full cell size, as they shrink into the small
        // boxes.
        dc.SetStretchBltMode(HALFTONE);
        ::StretchDIBits(dc.GetSafeHdc(), box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0,
                        static_cast<int>(w), static_cast<int>(h), cell.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    }
}

void CCompactTypesetDlg::OnOK()
{
    // Refuses while the photo is loading, a save is running, or the fields fail validation.
    if (m_loader.joinable() || m_worker.joinable() || !UpdateData(TRUE))
        return;
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), 1005u, 1147u})
        GetDlgItem(id)->EnableWindow(FALSE);
    const HWND window = m_hWnd;
    // Copied now so that the worker never reads the controls or members the UI may change.
    const int mode = m_mode;
    const bool crop = m_ratio == 1;
    const std::string folder = m_folder.GetString();
    // The cell frees the photo; a second try reads it again.
    m_worker = std::thread([this, window, mode, crop, folder] {
        CQLImageCodec codec;
        CQLImage sheet;
        // Reuses the photo if it is still held; after a failed try, or a cell that freed it, it is
        // decoded again.
        const bool loaded = m_photo.GetAreaByteSize() != 0 || m_decode(m_photoPath.c_str(), &m_photo) != 0;
        bool saved = loaded && MakeTypesetCell(m_photo, mode, crop, m_cell, m_turned) &&
                     ComposeTypesetSheet(mode, m_cell, m_turned, sheet);
        if (saved) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            m_savedPath = TypesetSheetName(folder, local, mode);
            saved = codec.SaveJpegFile(m_savedPath.c_str(), &sheet, 195, 300) != 0;
        }
        ::PostMessage(window, WM_TYPESET_DONE, saved ? 1 : 0, 0);
    });
}

void CCompactTypesetDlg::OnCancel()
{
    // Cancel is ignored while a save runs, so the dialog is not ended under the worker.
    if (!m_worker.joinable())
        CSkinDialog::OnCancel();
}

LRESULT CCompactTypesetDlg::OnDone(WPARAM wParam, LPARAM)
{
    if (m_worker.joinable())
        m_worker.join();
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), 1005u, 1147u})
        GetDlgItem(id)->EnableWindow(TRUE);
    // On failure the dialog stays open with its controls re-enabled, so OK can be tried again.
    if (!wParam) {
        m_savedPath.clear();
        AfxMessageBox(theAlbumTexts.GetText(84), MB_OK);
        return 0;
    }
    // The rescan hook is optional; it runs only after a successful save.
    if (m_rescan)
        m_rescan();
    EndDialog(IDOK);
    return 0;
}

} // namespace shelf
