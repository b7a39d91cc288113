/*
 * Shows one photo entry on one of two pages. On Properties, the list gets a line for each known
 * value, taken from the entry's record and from the file's own EXIF items; the items are read
 * again only when the file's version changes. On Preview, the list is hidden and the bar paints a
 * picture that the search thread fills into m_preview. ShowPhoto runs on each selection and on
 * each tab change, and it copies what it shows, so the entry pointer serves only as an identity.
 * The shared m_current id and the thread's preview lock guard m_preview, which the thread writes
 * and painting reads. OnPaint draws the preview or thumbnail and, on both pages, the tone
 * histogram along the bottom.
 */
#include "album/shell/ExifBar.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FillGradient.h"
#include "album/shell/ShownExif.h"
#include "album/tools/SearchThread.h"
#include "editor/shell/ExifInfo.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace shelf {

namespace {

constexpr COLORREF kListBack = RGB(240, 240, 240);

// Formats with printf rules into a 300-byte buffer; snprintf cuts longer text to 299 characters.
std::string format(const char* pattern, auto... values)
{
    char text[300];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The negative height makes the bitmap top-down, so row 0 of the image buffer lands at the top; 32
// bits a pixel, uncompressed, no palette.
BITMAPINFO topDownInfo(int w, int h)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Stretches the whole image into the bw by bh box at x, y with halftone smoothing, puts the
// previous stretch mode back, then draws a black frame one pixel outside the box.
void drawImage(CDC* dc, const CQLImage& image, int x, int y, int bw, int bh)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    const BITMAPINFO info = topDownInfo(static_cast<int>(w), static_cast<int>(h));
    const int saved = dc->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(dc->GetSafeHdc(), x, y, bw, bh, 0, 0, static_cast<int>(w), static_cast<int>(h),
                    image.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(saved);
    const RECT frame{x - 1, y - 1, x + bw + 1, y + bh + 1};
    dc->Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
}

} // namespace

BEGIN_MESSAGE_MAP(CExifBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_MESSAGE(WM_TABSTRIP_CHANGED, OnTabChanged)
    ON_MESSAGE(WM_SEARCH_PHOTO, OnPreviewDone)
END_MESSAGE_MAP()

std::string CExifBar::ExposureText(float seconds)
{
    const double t = seconds;
    if (t <= 0.5) {
        // Takes the nearest whole denominator. 1/60 = 0.01667 gives n = 60 and an exact match,
        // "1/60 s". 0.3 gives n = 3, but 1/3 is 0.033 away, more than 5 % of 0.3, so it falls
        // through to "0.3 s".
        const int n = static_cast<int>(1.0 / t + 0.5);
        if (n > 0 && std::fabs(t - 1.0 / n) <= 0.05 * t)
            return format("1/%d s", n);
    }
    // Times over half a second, and short ones that no fraction fits, use %g: 0.8 gives "0.8 s".
    return format("%g s", t);
}

CExifBar::ReadItems CExifBar::ReadItemsOf(const std::string& path, const SYSTEMTIME& written)
{
    ReadItems items;
    items.path = path;
    items.written = written;
    ExifInfo exif;
    // When the items cannot be read, read stays false and the rest stays empty, so ShowPhoto adds
    // nothing. The path and time are still kept, so the same unreadable file is not tried again.
    if (exif.ReadItemsFromFile(path.c_str())) {
        items.read = true;
        items.jpeg = CQLImageCodec::GetFileType(path.c_str()) == QL_FILE_JPEG;
        if (items.jpeg)
            items.tags = exif.GetPrivateText();
        items.shown = ShownExifOf(exif);
    }
    return items;
}

std::vector<CExifBar::Line> CExifBar::Lines(const PhotoFileInfo& info, const std::string& tags)
{
    // Each line carries its icon index in the bar's image list. The date and size lines are always
    // present, and the date is written month-day-year without zero padding.
    std::vector<Line> lines;
    if (info.nWidth != 0)
        lines.push_back({format("%d x %d", info.nWidth, info.nHeight), 0});
    const SYSTEMTIME& d = info.stDateTaken;
    lines.push_back({format("%d-%d-%d %d:%d:%d", d.wMonth, d.wDay, d.wYear, d.wHour, d.wMinute, d.wSecond), 1});
    lines.push_back({format("%.1f Kbytes", info.nFileSize / 1024.0), 11});
    if (info.szModel[0])
        lines.push_back({info.szModel, 2});
    if (info.fExposureTime > 0)
        lines.push_back({ExposureText(info.fExposureTime), 3});
    if (info.fFNumber > 0)
        lines.push_back({format("F%g", info.fFNumber), 4});
    if (info.fSubjectDistance > 0)
        lines.push_back({format("%g m", info.fSubjectDistance), 5});
    if (info.fFocalLength > 0)
        lines.push_back({format("%g mm", info.fFocalLength), 6});
    // Flash shows "Yes" for any nonzero value; 0xFFFF leaves the line out.
    if (info.wFlash != 0xFFFF)
        lines.push_back({info.wFlash != 0 ? "Yes" : "No", 7});
    if (info.fExposureBias != 0)
        lines.push_back({format("%g Ev", info.fExposureBias), 8});
    if (info.wISO > 20 && info.fFNumber > 0)
        lines.push_back({format("ISO %d", info.wISO), 9});
    if (!tags.empty())
        lines.push_back({tags, 10});
    return lines;
}

std::vector<CExifBar::Column> CExifBar::HistogramColumns(const BYTE histogram[256], const RECT& plot)
{
    std::vector<Column> columns;
    // Bin 0 is never drawn. Bin i covers the columns after the end of bin i - 1, up to plot.left +
    // width * i / 256. With width 512 each bin gets two columns; with width 128 the odd bins get
    // none and are skipped.
    const int width = plot.right - plot.left, height = plot.bottom - plot.top;
    if (width <= 0 || height <= 0)
        return columns;
    int previous = plot.left;
    for (int i = 0; i < 256; ++i) {
        const int end = plot.left + width * i / 256;
        if (i > 0) {
            // Scales counts 0..255 to the plot height: a count of 128 in a 60-pixel plot gives 30.
            // A nonzero count is raised to at least 1 pixel so that it stays visible.
            int bar = histogram[i] * height / 256;
            if (histogram[i] != 0)
                bar = std::max(bar, 1);
            bar = std::min(bar, height);
            for (int x = previous + 1; x <= end; ++x)
                columns.push_back({x, bar});
        }
        previous = end;
    }
    return columns;
}

// When no thread is given, the application's shared search thread is used.
CExifBar::CExifBar(CSearchThread* thread) : m_pThread(thread ? thread : &SearchThread()) {}

CExifBar::~CExifBar()
{
    // A window still here gets its WM_DESTROY while this is a bar; the id is
    // withdrawn in any case, so that the thread never fills a freed preview.
    if (m_hWnd)
        DestroyWindow();
    m_current->store(0);
    FreePreview();
}

int CExifBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                             LVS_SHOWSELALWAYS;
    // The 100 by 100 rectangle is replaced at the first OnSize.
    if (!m_list.Create(kStyle, CRect(0, 0, 100, 100), this, kList))
        return -1;
    m_list.SetBkColor(kListBack);
    m_list.SetTextBkColor(kListBack);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 200);
    // Green is the image list's transparent color; if the image list cannot be made, the list
    // works without icons.
    if (m_images.Create(kIcons, 16, 12, RGB(0, 255, 0)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_tabs.AddTab(&m_tabPages[0], theAlbumTexts.GetText(89), 0);
    m_tabs.AddTab(&m_tabPages[1], theAlbumTexts.GetText(90), 1);
    if (!m_tabs.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), this, kTabs))
        return -1;
    // Only a stored 1 selects Preview; any other value, or no application object, starts on
    // Properties.
    m_mode = AfxGetApp() ? (AfxGetApp()->GetProfileInt("Interface", "qlaExifBarShowMode", 0) == 1 ? 1 : 0) : 0;
    m_tabs.SetCurrent(m_mode);
    // Preview hides the list, the same as OnTabChanged does.
    if (m_mode == 1)
        m_list.ShowWindow(SW_HIDE);
    return 0;
}

void CExifBar::OnDestroy()
{
    // Stores the page shown for the next start. The id is cleared before the preview is freed, so
    // the thread stops filling it.
    if (AfxGetApp())
        AfxGetApp()->WriteProfileInt("Interface", "qlaExifBarShowMode", m_mode);
    m_current->store(0);
    FreePreview();
    CWnd::OnDestroy();
}

void CExifBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // OnSize can arrive before OnCreate has made the children; both moves are skipped then.
    if (!m_list.m_hWnd)
        return;
    m_tabs.MoveWindow(1, 0, cx - 3, 24);
    // Uses the same geometry as ListRect, which painting uses; the two must change together.
    m_list.MoveWindow(1, 25, std::max(cx - 6, 0), std::max(cy - kListMargin, 0));
}

CRect CExifBar::ListRect() const
{
    CRect client;
    GetClientRect(&client);
    return CRect(1, 25, 1 + std::max(client.Width() - 6, 0), 25 + std::max(client.Height() - kListMargin, 0));
}

int CExifBar::HeightShowingAllLines()
{
    if (!m_list.m_hWnd)
        return 0;
    // A row is measured on a line of the list; an empty list gets one for the while.
    const bool probe = m_list.GetItemCount() == 0;
    if (probe)
        m_list.InsertItem(0, "0", 0);
    CRect row;
    const BOOL measured = m_list.GetItemRect(0, &row, LVIR_BOUNDS);
    if (probe)
        m_list.DeleteItem(0);
    if (!measured || row.Height() <= 0)
        return 0;
    CRect window, client;
    m_list.GetWindowRect(&window);
    m_list.GetClientRect(&client);
    // Adds the margin, twelve rows and the list's border: with 17-pixel rows and 4 pixels of
    // border, 100 + 204 + 4 = 308.
    return kListMargin + kMaxLines * row.Height() + window.Height() - client.Height();
}

std::string CExifBar::EntryPath() const
{
    // m_folder ends in a separator, so the name is appended directly; with no entry the path is
    // empty.
    return m_pEntry ? m_folder + m_info.szFileName : std::string();
}

void CExifBar::FreePreview()
{
    // The thread writes m_preview under this lock, so freeing it takes the lock too.
    m_pThread->LockPreview();
    m_preview.Free();
    m_pThread->UnlockPreview();
    m_previewReady = false;
}

void CExifBar::ShowPhoto(const PhotoEntry* entry)
{
    // For a new entry, its id replaces the one the thread checks, so a preview still coming for
    // the old entry is not stored; the old preview and tags are dropped.
    if (entry != m_pEntry) {
        m_pEntry = entry;
        m_current->store(reinterpret_cast<LPARAM>(entry));
        FreePreview();
        m_tags.clear();
    }
    // Copied every time, also for the same entry, since its record may have changed since the last
    // call.
    m_info = entry ? entry->m_info : PhotoFileInfo{};
    m_isFolder = entry && entry->m_bFolder;
    m_thumb.Free();
    if (entry && entry->m_thumb.GetAreaByteSize())
        m_thumb.DuplicateFrom(&entry->m_thumb);
    // The Preview page asks for a new picture; the list is not refilled there.
    if (entry && m_mode == 1) {
        RequestPreview();
    } else if (entry) {
        if (m_isFolder) {
            m_list.DeleteAllItems();
        } else {
            const std::string path = EntryPath();
            // Reads the file's items again only when the path or the file's last-write time
            // differs from the last read, so a repaint of the same photo reuses them.
            if (path != m_read.path || std::memcmp(&m_read.written, &m_info.stLastWrite, sizeof m_read.written) != 0)
                m_read = ReadItemsOf(path, m_info.stLastWrite);
            if (m_read.read) {
                if (m_read.jpeg)
                    m_tags = m_read.tags;
                TakeShown(m_read.shown, m_info);
            }
            FillList();
        }
    } else {
        FillList();
    }
    if (m_hWnd)
        Invalidate();
}

void CExifBar::RequestPreview()
{
    if (!m_pEntry)
        return;
    PreviewRequest request;
    request.id = reinterpret_cast<LPARAM>(m_pEntry);
    // A folder's path gets a trailing '/' and a different kind value than a photo's. The request's
    // id is the entry's address, the same value stored in m_current.
    request.path = m_isFolder ? EntryPath() + "/" : EntryPath();
    request.wnd = m_hWnd;
    request.target = &m_preview;
    request.current = m_current;
    m_pThread->RequestPreview(request, m_isFolder ? 3 : 2);
}

void CExifBar::FillList()
{
    m_list.DeleteAllItems();
    if (!m_pEntry)
        return;
    int row = 0;
    for (const Line& line : Lines(m_info, m_tags))
        m_list.InsertItem(row++, line.text.c_str(), line.icon);
}

LRESULT CExifBar::OnTabChanged(WPARAM wParam, LPARAM)
{
    // Any tab index other than 1 means Properties; choosing the page already shown does nothing.
    const int mode = wParam == 1 ? 1 : 0;
    if (mode == m_mode)
        return 0;
    m_mode = mode;
    m_tabs.SetCurrent(mode);
    m_list.ShowWindow(mode == 0 ? SW_SHOW : SW_HIDE);
    // What the new page needs of the photo shown.
    ShowPhoto(m_pEntry);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
}

LRESULT CExifBar::OnPreviewDone(WPARAM wParam, LPARAM lParam)
{
    // Replies with wParam other than 2 are ignored; RequestPreview sends 2 for a photo.
    if (wParam != 2)
        return 0;
    // lParam is the id the request carried, and a reply for an entry no longer shown frees the
    // preview. Ready is set on either page, but only Preview needs the repaint.
    if (m_pEntry && lParam == reinterpret_cast<LPARAM>(m_pEntry)) {
        m_previewReady = true;
        if (m_mode == 1)
            Invalidate();
    } else {
        FreePreview();
    }
    return 0;
}

BOOL CExifBar::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // Uses the album's pattern brush when it exists, else plain gray.
    if (theAlbum && theAlbum->m_patternBrush.GetSafeHandle())
        dc->FillRect(&client, &theAlbum->m_patternBrush);
    else
        dc->FillSolidRect(&client, RGB(192, 192, 192));
    // Draws a 5-pixel dark strip down the right edge; the list and the histogram stop short of it.
    dc->FillSolidRect(client.right - 5, 0, 5, client.Height(), RGB(128, 128, 128));
    dc->Draw3dRect(&client, RGB(192, 192, 192), RGB(0, 0, 0));
    CRect list = ListRect();
    // The list's frame is drawn one pixel outside the rectangle the list takes.
    list.InflateRect(1, 1);
    dc->Draw3dRect(&list, RGB(128, 128, 128), RGB(128, 128, 128));
    return TRUE;
}

void CExifBar::OnPaint()
{
    CPaintDC dc(this);
    // The histogram is painted on both pages; the preview only on Preview with an entry.
    if (m_mode == 1 && m_pEntry)
        PaintPreview(&dc);
    PaintHistogram(&dc);
}

void CExifBar::PaintPreview(CDC* dc)
{
    CRect box = ListRect();
    dc->FillSolidRect(&box, kListBack);
    box.DeflateRect(2, 2);
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    // The lock stays held while m_preview is sized and drawn, since the thread may replace it;
    // each path releases it before leaving.
    m_pThread->LockPreview();
    UINT w = 0, h = 0;
    m_preview.GetSize(&w, &h);
    if (m_previewReady && w && h) {
        // Fitted with its aspect kept, bars above and below or at the sides.
        int bw = box.Width(), bh = static_cast<int>(static_cast<double>(box.Width()) * h / w);
        if (bh > box.Height()) {
            bh = box.Height();
            bw = std::max(1, static_cast<int>(static_cast<double>(box.Height()) * w / h));
        }
        bh = std::max(bh, 1);
        drawImage(dc, m_preview, box.left + (box.Width() - bw) / 2, box.top + (box.Height() - bh) / 2, bw, bh);
        m_pThread->UnlockPreview();
        return;
    }
    m_pThread->UnlockPreview();
    // With no ready preview, the copied thumbnail is drawn at its own size, centred.
    m_thumb.GetSize(&w, &h);
    if (w && h)
        drawImage(dc, m_thumb, box.left + (box.Width() - static_cast<int>(w)) / 2,
                  box.top + (box.Height() - static_cast<int>(h)) / 2, static_cast<int>(w), static_cast<int>(h));
}

void CExifBar::PaintHistogram(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // The strip is kHistogramHeight high along the bottom and ends 5 pixels short of the right
    // edge, like the list.
    const CRect strip(client.left + 1, client.bottom - 1 - kHistogramHeight, client.right - 5, client.bottom - 1);
    if (strip.Width() <= 0 || strip.Height() <= 0)
        return;
    FillGradient(dc, strip, CPoint(strip.left, strip.top), CPoint(strip.left, strip.bottom), TRUE,
                 RGB(192, 192, 192), RGB(240, 240, 240), nullptr, 0);
    // The gradient is drawn even with nothing shown; the axes and columns need an entry with a
    // thumbnail.
    if (!m_pEntry || !m_thumb.GetAreaByteSize())
        return;
    CPen* old = static_cast<CPen*>(dc->SelectStockObject(BLACK_PEN));
    // Draws a baseline 10 pixels above the bottom and two uprights 10 pixels in from each side;
    // the plot lies just inside them.
    dc->MoveTo(strip.left + 5, strip.bottom - 10);
    dc->LineTo(strip.right - 5, strip.bottom - 10);
    dc->MoveTo(strip.left + 10, strip.top + 5);
    dc->LineTo(strip.left + 10, strip.bottom - 5);
    dc->MoveTo(strip.right - 10, strip.top + 5);
    dc->LineTo(strip.right - 10, strip.bottom - 5);
    const CRect plot(strip.left + 11, strip.top + 10, strip.right - 11, strip.bottom - 12);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(90, 90, 90));
    dc->SelectObject(&pen);
    for (const Column& c : HistogramColumns(m_info.histogram, plot)) {
        if (c.height <= 0)
            continue;
        dc->MoveTo(c.x, plot.bottom);
        dc->LineTo(c.x, plot.bottom - c.height);
    }
    // The old pen is selected back before pen is destroyed at the end of scope, so the device
    // context never holds a deleted pen.
    dc->SelectObject(old);
}

} // namespace shelf
