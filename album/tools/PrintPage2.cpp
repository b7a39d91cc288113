/*
 * Lets the user pick a print size and a number of copies, and shows a preview of the page; the
 * size is a row of kPrintSizes or, on row 0, a custom width and height. On creation, a worker
 * thread decodes a small upright picture and a left-turned picture of each photo, then posts
 * WM_PREVIEW_LOADED. Painting reads those pictures only after that message has joined the thread.
 * Each paint draws the page, the first page as PrintArrangement would lay it out from a job list
 * lent to the printer, and a frame for every slot ComputeSlots finds. Next checks the fields and
 * fills the printer's job list.
 */
#include "album/tools/PrintPage2.h"

#include "album/tools/PrintArrangement.h"
#include "album/tools/PrintSizes.h"
#include "editor/shell/ExifUpright.h"
#include "imagecore/AlphaStrip.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/Controls.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/DataExchange.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace shelf {

namespace {

// Long side of the pictures the preview is drawn from: the whole preview
// is smaller than that.
constexpr int kPreviewSide = 400;

} // namespace

// 1083 is the size list, 1080 and 1081 the custom width and height, and 1027 the copies edit,
// which 1028 spins. Every change repaints the preview.
BEGIN_MESSAGE_MAP(CPrintPage2, CSkinPropertyPage)
    ON_CBN_SELCHANGE(1083, OnSizeChanged)
    ON_EN_CHANGE(1080, OnEditChanged)
    ON_EN_CHANGE(1081, OnEditChanged)
    ON_NOTIFY(UDN_DELTAPOS, 1028, OnCopiesSpin)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PREVIEW_LOADED, OnPreviewLoaded)
END_MESSAGE_MAP()

CPrintPage2::~CPrintPage2() { StopLoading(); }

// The rows go in before the base initialisation runs. The custom edits are then enabled to match
// the selection, and the preview photos start loading.
BOOL CPrintPage2::OnInitDialog()
{
    for (const PrintSizeRow& row : kPrintSizes)
        SendDlgItemMessage(1083, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.pageName));
    CSkinPropertyPage::OnInitDialog();
    EnableCustomEdits();
    LoadPreviewPhotos();
    return TRUE;
}

void CPrintPage2::OnDestroy()
{
    StopLoading();
    CSkinPropertyPage::OnDestroy();
}

// The worker checks m_stop only between photos, so the join waits for the photo being decoded. It
// is called from both OnDestroy and the destructor; the second call finds nothing to join.
void CPrintPage2::StopLoading()
{
    m_stop = true;
    if (m_loader.joinable())
        m_loader.join();
}

void CPrintPage2::LoadPreviewPhotos()
{
    // Only one load runs at a time: a worker that is running, or finished but not yet joined,
    // keeps a second from starting.
    if (m_loader.joinable())
        return;
    const HWND window = m_hWnd;
    m_stop = false;
    // Photos are decoded off the window thread; the page repaints when they are in.
    m_loader = std::thread([this, window, paths = m_paths] {
        std::vector<std::unique_ptr<PreviewPhoto>> photos;
        for (const std::string& path : paths) {
            // A stopped worker returns without setting m_photos or posting.
            if (m_stop)
                return;
            auto photo = std::make_unique<PreviewPhoto>();
            CQLImage& upright = photo->upright.m_photo;
            int width = 0, height = 0;
            CQLImageCodec codec;
            // Upright as it prints; one that cannot be read keeps an empty picture,
            // as the run leaves it out.
            if (!codec.CreateThumbnail(path.c_str(), &upright, kPreviewSide, &width, &height, 1) ||
                !SetUpright(upright, ExifOrientation(path.c_str())) ||
                // On the paper's white, as it prints.
                (imagecore::HasAlphaToBlend(upright) && !imagecore::AlphaStrip(upright, RGB(255, 255, 255))) ||
                !codec.Rotate(&upright, &photo->turned, -90.0f))
                photo = std::make_unique<PreviewPhoto>();
            // m_photos thus has one entry per path, in order, and DrawFirstPage checks that the
            // counts match.
            photos.push_back(std::move(photo));
        }
        // Set before posting, so the list is complete by the time the message is handled.
        m_photos = std::move(photos);
        ::PostMessage(window, WM_PREVIEW_LOADED, 0, 0);
    });
}

// Joining first ensures the worker's write of m_photos is finished before m_previewReady lets
// painting read it.
LRESULT CPrintPage2::OnPreviewLoaded(WPARAM, LPARAM)
{
    if (m_loader.joinable())
        m_loader.join();
    m_previewReady = true;
    Invalidate();
    return 0;
}

BOOL CPrintPage2::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Back from the arrangement page, whose mode may have changed.
    Invalidate();
    return CSkinPropertyPage::OnSetActive();
}

// Out-of-range values make UpdateData fail, which keeps OnWizardNext on this page: sizes must be
// 0.5 to 20 and copies 1 to 100.
void CPrintPage2::DoDataExchange(CDataExchange* pDX)
{
    CSkinPropertyPage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, 1083, m_sizeRow);
    DDX_Text(pDX, 1080, m_customWidth);
    DDV_MinMaxFloat(pDX, m_customWidth, 0.5f, 20.0f);
    DDX_Text(pDX, 1081, m_customHeight);
    DDV_MinMaxFloat(pDX, m_customHeight, 0.5f, 20.0f);
    DDX_Text(pDX, 1027, m_copies);
    DDV_MinMaxUInt(pDX, m_copies, 1, 100);
}

// Row 0 is the custom size, and the edits are enabled only for it. They are also disabled when the
// list has no selection, where CB_GETCURSEL gives -1.
void CPrintPage2::EnableCustomEdits()
{
    const int row = static_cast<int>(SendDlgItemMessage(1083, CB_GETCURSEL, 0, 0));
    for (int id : {1080, 1081})
        if (CWnd* edit = GetDlgItem(id))
            edit->EnableWindow(row == 0);
}

void CPrintPage2::OnSizeChanged()
{
    m_sizeRow = static_cast<int>(SendDlgItemMessage(1083, CB_GETCURSEL, 0, 0));
    EnableCustomEdits();
    Invalidate();
}

void CPrintPage2::OnEditChanged() { Invalidate(); }

// Starts from the typed number when it reads as one, so spinning after typing continues from the
// text; the result is clamped to 1..100. Setting *result to 1 stops the spin control's own change,
// leaving the edit as written here.
void CPrintPage2::OnCopiesSpin(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(header);
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(1027, &ok, FALSE));
    const int copies = std::clamp((ok ? typed : static_cast<int>(m_copies)) - nm->iDelta, 1, 100);
    m_copies = static_cast<UINT>(copies);
    SetDlgItemInt(1027, m_copies, FALSE);
    *result = 1;
}

// Table rows hold hundredths, so a stored 400 gives 4.0. Row 0 and any index outside the table use
// the custom fields as last exchanged.
void CPrintPage2::SizeInches(float* width, float* height) const
{
    if (m_sizeRow > 0 && m_sizeRow < kPrintSizeRows) {
        *width = kPrintSizes[m_sizeRow].width * 0.01f;
        *height = kPrintSizes[m_sizeRow].height * 0.01f;
    } else {
        *width = m_customWidth;
        *height = m_customHeight;
    }
}

// Replaces the printer's job list with one job per photo. Each job has m_copies copies of one
// size, in the printer's current units, each with an empty crop so that CropToCell fits the whole
// photo.
void CPrintPage2::FillJobs()
{
    m_printer->m_jobs.clear();
    float width = 0, height = 0;
    SizeInches(&width, &height);
    const PrintJob::Size size{m_printer->InchesToUnits(width), m_printer->InchesToUnits(height)};
    for (const std::string& path : m_paths) {
        PrintJob job;
        std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
        job.copySizes.assign(m_copies, size);
        job.copyCrops.assign(m_copies, RECT{});
        m_printer->m_jobs.push_back(std::move(job));
    }
}

// A failed check returns -1, which keeps the wizard on this page.
LRESULT CPrintPage2::OnWizardNext()
{
    if (!UpdateData(TRUE))
        return -1;
    FillJobs();
    return 187;
}

void CPrintPage2::OnPaint()
{
    CPaintDC dc(this);
    DrawPreview(&dc);
}

// Draws the page scaled to fit the preview control less 10 pixels a side, with a shadow 5 pixels
// down and right and a 1-pixel black border. It then draws the first page's photos and, last, a
// frame for the cell in every slot.
void CPrintPage2::DrawPreview(CDC* dc)
{
    CWnd* preview = GetDlgItem(1085);
    if (!preview || !m_printer)
        return;
    CRect area;
    preview->GetWindowRect(&area);
    ScreenToClient(&area);
    dc->FillSolidRect(&area, RGB(0xDC, 0xDC, 0xDC));
    const int pageWidth = m_printer->GetPageWidth(), pageHeight = m_printer->GetPageHeight();
    if (pageWidth <= 0 || pageHeight <= 0)
        return;
    CRect inner = area;
    inner.DeflateRect(10, 10);
    // The page's aspect, centred.
    double scale = std::min(static_cast<double>(inner.Width()) / pageWidth,
                            static_cast<double>(inner.Height()) / pageHeight);
    const int w = static_cast<int>(pageWidth * scale), h = static_cast<int>(pageHeight * scale);
    CRect page(inner.left + (inner.Width() - w) / 2, inner.top + (inner.Height() - h) / 2, 0, 0);
    page.right = page.left + w;
    page.bottom = page.top + h;
    CRect shadow = page;
    shadow.OffsetRect(5, 5);
    dc->FillSolidRect(&shadow, RGB(0x80, 0x80, 0x80));
    dc->FillSolidRect(&page, RGB(0, 0, 0));
    CRect paper = page;
    paper.DeflateRect(1, 1);
    dc->FillSolidRect(&paper, RGB(255, 255, 255));

    // The edits as typed, without the range checks of Next.
    float width = 0, height = 0;
    SizeInches(&width, &height);
    // A custom text that reads as 0 makes ComputeSlots halve the region down to a side of 0 and
    // return 0, so only the blank page is drawn.
    if (m_sizeRow == 0) {
        char text[64] = {};
        GetDlgItemText(1080, text, sizeof text);
        width = static_cast<float>(std::atof(text));
        GetDlgItemText(1081, text, sizeof text);
        height = static_cast<float>(std::atof(text));
    }
    int slot[2] = {};
    RECT cell{};
    if (m_printer->ComputeSlots(width, height, slot, &cell) <= 0 || cell.right <= cell.left ||
        cell.bottom <= cell.top || slot[0] <= 0 || slot[1] <= 0)
        return;
    DrawFirstPage(dc, page, scale, width, height);
    CBrush black(RGB(0, 0, 0));
    // The +2 admits a slot that halving rounded short: a 2401-wide page with 1200-wide slots gets
    // columns at 0 and 1200, since 1200 <= 1203.
    for (int y = 0; y < pageHeight - slot[1] + 2; y += slot[1])
        for (int x = 0; x <= pageWidth - slot[0] + 2; x += slot[0]) {
            const RECT r{page.left + static_cast<int>((cell.left + x) * scale),
                         page.top + static_cast<int>((cell.top + y) * scale),
                         page.left + static_cast<int>((cell.right + x) * scale),
                         page.top + static_cast<int>((cell.bottom + y) * scale)};
            dc->FrameRect(&r, &black);
        }
}

// Lays out the first page as the run would, from a job list built out of the fields as typed, and
// draws each placed photo into its cell on the preview.
void CPrintPage2::DrawFirstPage(CDC* dc, const CRect& page, double scale, float width, float height)
{
    // The job list is lent to the arrangement while the page is shown; a
    // run, on the last page, has it then.
    if (!m_previewReady || m_photos.size() != m_paths.size() || !GetSheet() || GetSheet()->GetActivePage() != this)
        return;
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(1027, &ok, FALSE));
    // The copies as typed, clamped like the spin control.
    const int copies = std::clamp(ok ? typed : static_cast<int>(m_copies), 1, 100);
    const PrintJob::Size size{m_printer->InchesToUnits(width), m_printer->InchesToUnits(height)};
    std::vector<PrintJob> jobs;
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        PrintJob job;
        std::snprintf(job.path, sizeof job.path, "%s", m_paths[i].c_str());
        // The run leaves out the photos that cannot be read.
        UINT w = 0, h = 0;
        m_photos[i]->turned.GetSize(&w, &h);
        const bool readable = w > 0 && h > 0;
        job.copySizes.assign(static_cast<std::size_t>(copies), readable ? size : PrintJob::Size{0, 0});
        job.copyCrops.assign(static_cast<std::size_t>(copies), RECT{});
        jobs.push_back(std::move(job));
    }
    // PrintArrangement works on the printer's job list, so the temporary list is swapped in for
    // one page and swapped back. Whatever the arrangement does to the list stays with the
    // temporary one.
    jobs.swap(m_printer->m_jobs);
    PrintArrangement arrangement(m_printer);
    // With no mode pointer, the mode is Economical.
    const int mode = m_mode ? *m_mode : PrintArrangement::Economical;
    // Separate files are cut like one copy a page.
    arrangement.m_mode = mode == PrintArrangement::SeparateFiles ? PrintArrangement::OnePerPage : mode;
    arrangement.MakeNextPage();
    jobs.swap(m_printer->m_jobs);
    if (arrangement.Pages().empty())
        return;
    for (const PagePlacement& placed : arrangement.Pages().front()) {
        const CRect shown(page.left + static_cast<int>(placed.cell.left * scale),
                          page.top + static_cast<int>(placed.cell.top * scale),
                          page.left + static_cast<int>(placed.cell.right * scale),
                          page.top + static_cast<int>(placed.cell.bottom * scale));
        DrawPhoto(dc, *m_photos[static_cast<std::size_t>(placed.job)], placed.cell, shown);
    }
}

// Draws the part of the preview picture that the print would put in cell, stretched into shown.
void CPrintPage2::DrawPhoto(CDC* dc, const PreviewPhoto& photo, const RECT& cell, const CRect& shown)
{
    if (shown.IsRectEmpty())
        return;
    UINT w = 0, h = 0;
    photo.upright.m_photo.GetSize(&w, &h);
    // The part of the photo the cell shows and whether it is turned, by
    // the rules the print cuts the cell by.
    RECT part = photo.upright.FitWholePhoto(cell.left, cell.top, cell.right, cell.bottom);
    const bool cellPortrait = cell.bottom - cell.top >= cell.right - cell.left;
    const bool turn = cellPortrait != (part.bottom - part.top >= part.right - part.left);
    const CQLImage* picture = &photo.upright.m_photo;
    if (turn) {
        // The same part in the picture turned to the left.
        part = RECT{part.top, static_cast<LONG>(w) - part.right, part.bottom, static_cast<LONG>(w) - part.left};
        picture = &photo.turned;
        std::swap(w, h);
    }
    if (part.right <= part.left || part.bottom <= part.top)
        return;
    dc->FillSolidRect(&shown, RGB(255, 255, 255));
    // The whole picture stretched so that the part fills the cell; the
    // cell's clip cuts the rest, and a part beyond the photo stays white.
    const double sx = static_cast<double>(shown.Width()) / (part.right - part.left);
    const double sy = static_cast<double>(shown.Height()) / (part.bottom - part.top);
    // The picture's edges are placed so the part's corners land on shown's corners. Negative part
    // coordinates put the picture inside shown, with white around it.
    const int left = shown.left - static_cast<int>(part.left * sx);
    const int top = shown.top - static_cast<int>(part.top * sy);
    const int right = shown.left + static_cast<int>((static_cast<int>(w) - part.left) * sx);
    const int bottom = shown.top + static_cast<int>((static_cast<int>(h) - part.top) * sy);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&shown);
    const BITMAPINFO info = DibHeaderOf(*picture, static_cast<int>(h));
    // HALFTONE averages pixels when shrinking, for a smoother preview.
    dc->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(dc->GetSafeHdc(), left, top, right - left, bottom - top, 0, 0, static_cast<int>(w),
                    static_cast<int>(h), picture->GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    // Restoring the DC removes the clip, so the slot frames drawn afterwards are not cut to this
    // cell.
    dc->RestoreDC(saved);
}

} // namespace shelf
