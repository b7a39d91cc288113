/*
 * Lets the user size and align the photo on the printer's sheet, then prints it on the algorithm
 * thread. Width and height in inches live in m_width and m_height and keep the image's aspect.
 * Every edit, spin or alignment change goes through ApplyWidth or ApplyHeight; ShowSize then
 * writes the edits back, and SizeChanged turns the size into m_placement, a rectangle in the
 * sheet's device pixels that both the preview and the print use. OnOK fixes the resampled size,
 * disables the inputs and starts PrintOnWorker through PrintJobFunction, and the thread's notice
 * calls FinishPrinting, which ends the dialog. While m_printing is set, Cancel and a second OK are
 * ignored and the destructor waits for the job.
 */
#include "editor/shell/PrintImageDlg.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/MsgMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Passed to RunAlgorithm and matched again in OnAlgorithmNotify, so only this job's notice ends
// the print.
constexpr int kPrintJobTag = 235;
// The order gives the combo indexes 0, 1 and 2 that AlignIn reads as start, centre and end.
const char* const kAlignH[] = {"Left", "Center", "Right"};
const char* const kAlignV[] = {"Top", "Center", "Bottom"};
// Disabled together while a print runs; the preview is left out and keeps drawing.
constexpr UINT kInputs[] = {IDC_PRINT_WIDTH,   IDC_PRINT_WIDTH_SPIN, IDC_PRINT_HEIGHT, IDC_PRINT_HEIGHT_SPIN,
                            IDC_PRINT_ALIGN_H, IDC_PRINT_ALIGN_V,    IDOK,             IDCANCEL};

// The start of a length of size inside a span between two margins.
int AlignIn(int span, int margin, int size, int align)
{
    // Example: span 1000, margin 20, size 300 gives 20 for start, 1000-20-300 = 680 for end, and
    // 20 + (1000-40-300)/2 = 350 for centre; any align other than 0 or 2 centres.
    switch (align) {
    case 0: return margin;
    case 2: return span - margin - size;
    default: return margin + (span - 2 * margin - size) / 2;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CPrintImageDlg, CSkinDialog)
    ON_EN_CHANGE(IDC_PRINT_WIDTH, OnWidthChanged)
    ON_EN_CHANGE(IDC_PRINT_HEIGHT, OnHeightChanged)
    ON_NOTIFY(UDN_DELTAPOS, IDC_PRINT_WIDTH_SPIN, OnWidthSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_PRINT_HEIGHT_SPIN, OnHeightSpin)
    ON_CBN_SELCHANGE(IDC_PRINT_ALIGN_H, OnAlignChanged)
    ON_CBN_SELCHANGE(IDC_PRINT_ALIGN_V, OnAlignChanged)
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

CPrintImageDlg::CPrintImageDlg(CImagePrinter* printer, const CQLImage* image, CWnd* parent)
    : CSkinDialog(IDD_PRINT_IMAGE, parent), m_printer(printer), m_image(image)
{
}

// Polls every 5 ms; FinishPrinting clears m_printing, so a dialog closed after its print does not
// wait.
CPrintImageDlg::~CPrintImageDlg()
{
    // The job works on this dialog's members: it must be over first.
    while (m_printing && theAlgorithmThread.IsBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

double CPrintImageDlg::CutToHundredths(double value)
{
    // A little above the value, so that 0.29 (28.999... hundredths) stays 0.29.
    return std::trunc(value * 100 + 1e-6) / 100;
}

void CPrintImageDlg::FitToPage(const Fit& fit, double* width, double* height)
{
    const double w = fit.imageWidth, h = fit.imageHeight;
    // Compares aspects by cross-multiplying: a 3000 x 2000 image on an 8 x 10 inch page gives
    // 30000 > 16000, so it is the wider one: width 8, height 2000*8/3000 = 5.333, cut to 5.33.
    if (w * fit.pageHeight > h * fit.pageWidth) {
        *width = fit.pageWidth;
        *height = h * fit.pageWidth / w;
    } else {
        *height = fit.pageHeight;
        *width = w * fit.pageHeight / h;
    }
    *width = CutToHundredths(*width);
    *height = CutToHundredths(*height);
}

void CPrintImageDlg::ApplyWidth(const Fit& fit, double wanted, double* width, double* height)
{
    const double w = fit.imageWidth, h = fit.imageHeight;
    // The widest width whose matching height still fits the page; with the same page and image
    // that is min(8, 15) = 8, so a wanted 9 becomes 8 x 5.33.
    const double widest = std::min(fit.pageWidth, fit.pageHeight * w / h);
    // Negative input clamps to 0 and kMaxInches caps it; the height is derived from the uncut
    // width, then both are cut.
    const double limited = std::clamp(std::min(wanted, widest), 0.0, kMaxInches);
    *width = CutToHundredths(limited);
    *height = CutToHundredths(h * limited / w);
}

void CPrintImageDlg::ApplyHeight(const Fit& fit, double wanted, double* width, double* height)
{
    const double w = fit.imageWidth, h = fit.imageHeight;
    // Mirror of ApplyWidth: the tallest height whose matching width fits, so an 8 x 10 page and a
    // 2000 x 3000 image allow min(10, 12) = 10.
    const double highest = std::min(fit.pageHeight, fit.pageWidth * h / w);
    const double limited = std::clamp(std::min(wanted, highest), 0.0, kMaxInches);
    *height = CutToHundredths(limited);
    *width = CutToHundredths(w * limited / h);
}

RECT CPrintImageDlg::Placement(double width, double height, int dpiX, int dpiY, int sheetWidth, int sheetHeight,
                               int alignH, int alignV)
{
    // Inches times dots per inch give device pixels; the fraction is dropped.
    const int w = static_cast<int>(dpiX * width);
    const int h = static_cast<int>(dpiY * height);
    // The margin is a fiftieth of the sheet on each side: a 5100-pixel sheet gets 102, and a
    // centred 3198-pixel width starts at 102 + (5100 - 204 - 3198)/2 = 951.
    const int left = AlignIn(sheetWidth, sheetWidth / 50, w, alignH);
    const int top = AlignIn(sheetHeight, sheetHeight / 50, h, alignV);
    return RECT{left, top, left + w, top + h};
}

SIZE CPrintImageDlg::SentSize(const RECT& placement, int dpiX)
{
    SIZE size{placement.right - placement.left, placement.bottom - placement.top};
    // Above kMaxSentDpi both sides shrink by the horizontal ratio, keeping the aspect: at twice
    // that dpi a 3198 x 2132 placement sends 1599 x 1066.
    if (dpiX > kMaxSentDpi) {
        size.cx = static_cast<LONG>(static_cast<double>(size.cx) * kMaxSentDpi / dpiX);
        size.cy = static_cast<LONG>(static_cast<double>(size.cy) * kMaxSentDpi / dpiX);
    }
    return size;
}

CPrintImageDlg::Fit CPrintImageDlg::PageFit() const
{
    Fit fit{};
    m_printer->GetPageSizeInches(&fit.pageWidth, &fit.pageHeight);
    UINT w = 0, h = 0;
    m_image->GetSize(&w, &h);
    // At least 1 each, so the fit and apply functions never divide by zero for an empty image.
    fit.imageWidth = static_cast<int>(std::max(w, 1u));
    fit.imageHeight = static_cast<int>(std::max(h, 1u));
    return fit;
}

BOOL CPrintImageDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    for (const char* name : kAlignH)
        SendDlgItemMessage(IDC_PRINT_ALIGN_H, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    for (const char* name : kAlignV)
        SendDlgItemMessage(IDC_PRINT_ALIGN_V, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessage(IDC_PRINT_ALIGN_H, CB_SETCURSEL, static_cast<WPARAM>(m_alignH));
    SendDlgItemMessage(IDC_PRINT_ALIGN_V, CB_SETCURSEL, static_cast<WPARAM>(m_alignV));
    // Up proposes +1; the value itself lives in the edit, never in the spin.
    const UINT spins[2][2] = {{IDC_PRINT_WIDTH_SPIN, IDC_PRINT_WIDTH}, {IDC_PRINT_HEIGHT_SPIN, IDC_PRINT_HEIGHT}};
    for (const auto& [spin, edit] : spins) {
        // Starting at 500 within 0..1000 leaves room for either arrow to send a delta, which is
        // all the spin handlers use.
        SendDlgItemMessage(spin, UDM_SETRANGE32, 0, 1000);
        SendDlgItemMessage(spin, UDM_SETPOS32, 0, 500);
        SendDlgItemMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(edit)->GetSafeHwnd()));
        SendDlgItemMessage(edit, EM_LIMITTEXT, 6);
    }
    // The first size fills the page; ShowSize with 0 rewrites both edits, and SizeChanged computes
    // the placement for the preview.
    FitToPage(PageFit(), &m_width, &m_height);
    ShowSize(0, 0);
    SizeChanged();
    return TRUE;
}

void CPrintImageDlg::SetEditValue(UINT id, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    // The counter makes OnWidthChanged and OnHeightChanged ignore the change notice that this
    // SetDlgItemText raises.
    ++m_settingText;
    SetDlgItemText(static_cast<int>(id), text);
    --m_settingText;
    // The caret after the text, where typing goes on.
    SendDlgItemMessage(id, EM_SETSEL, 32, 32);
}

void CPrintImageDlg::ShowSize(UINT typing, double typed)
{
    // The edit being typed in is rewritten only when the applied value differs from what was
    // typed, so "5." is left alone while 12 on an 8-inch page becomes 8.00; the other edit is
    // always rewritten.
    if (typing != IDC_PRINT_WIDTH || m_width != typed)
        SetEditValue(IDC_PRINT_WIDTH, m_width);
    if (typing != IDC_PRINT_HEIGHT || m_height != typed)
        SetEditValue(IDC_PRINT_HEIGHT, m_height);
}

bool CPrintImageDlg::ReadEdit(UINT id, double* value) const
{
    char text[32];
    GetDlgItemText(static_cast<int>(id), text, sizeof text);
    char* end = nullptr;
    *value = std::strtod(text, &end);
    // The whole text must parse and be finite: an empty edit, "5x" or an overflowing "1e999"
    // returns false and the change is ignored.
    return end != text && *end == '\0' && std::isfinite(*value);
}

void CPrintImageDlg::OnWidthChanged()
{
    double typed = 0;
    // Text set by the dialog itself and text that does not parse both leave the size as it was.
    if (m_settingText || !ReadEdit(IDC_PRINT_WIDTH, &typed))
        return;
    ApplyWidth(PageFit(), typed, &m_width, &m_height);
    ShowSize(IDC_PRINT_WIDTH, typed);
    SizeChanged();
}

void CPrintImageDlg::OnHeightChanged()
{
    double typed = 0;
    if (m_settingText || !ReadEdit(IDC_PRINT_HEIGHT, &typed))
        return;
    ApplyHeight(PageFit(), typed, &m_width, &m_height);
    ShowSize(IDC_PRINT_HEIGHT, typed);
    SizeChanged();
}

void CPrintImageDlg::OnWidthSpin(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(header);
    // Each arrow step moves kSpinStep inches from the current width, floored at 0 before the page
    // and kMaxInches limits apply; ShowSize(0, 0) rewrites both edits.
    ApplyWidth(PageFit(), std::max(0.0, m_width + nm->iDelta * kSpinStep), &m_width, &m_height);
    ShowSize(0, 0);
    SizeChanged();
    *result = 0;
}

void CPrintImageDlg::OnHeightSpin(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(header);
    ApplyHeight(PageFit(), std::max(0.0, m_height + nm->iDelta * kSpinStep), &m_width, &m_height);
    ShowSize(0, 0);
    SizeChanged();
    *result = 0;
}

void CPrintImageDlg::OnAlignChanged()
{
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; the clamp turns that into 0.
    m_alignH = std::clamp(static_cast<int>(SendDlgItemMessage(IDC_PRINT_ALIGN_H, CB_GETCURSEL)), 0, 2);
    m_alignV = std::clamp(static_cast<int>(SendDlgItemMessage(IDC_PRINT_ALIGN_V, CB_GETCURSEL)), 0, 2);
    SizeChanged();
}

void CPrintImageDlg::SizeChanged()
{
    m_placement = Placement(m_width, m_height, m_printer->m_dpiX, m_printer->m_dpiY, m_printer->m_physicalWidth,
                            m_printer->m_physicalHeight, m_alignH, m_alignV);
    // Invalidated without erasing, since DrawPreview fills the whole frame itself.
    if (CWnd* preview = GetDlgItem(IDC_PRINT_PREVIEW))
        preview->Invalidate(FALSE);
}

void CPrintImageDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (id != static_cast<int>(IDC_PRINT_PREVIEW)) {
        CSkinDialog::OnDrawItem(id, item);
        return;
    }
    DrawPreview(CDC::FromHandle(item->hDC), item->rcItem);
}

void CPrintImageDlg::DrawPreview(CDC* dc, RECT frame)
{
    dc->FillSolidRect(&frame, RGB(128, 128, 128));
    RECT edge = frame;
    dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    const int sheetWidth = m_printer->m_physicalWidth, sheetHeight = m_printer->m_physicalHeight;
    // Insets of 10 and 15 leave room for the page's shadow, which is offset by 5.
    const RECT area{frame.left + 10, frame.top + 10, frame.right - 15, frame.bottom - 15};
    // A printer reporting no sheet size, or a frame too small, leaves only the grey background.
    if (sheetWidth <= 0 || sheetHeight <= 0 || area.right <= area.left || area.bottom <= area.top)
        return;
    const RECT page = FitRectToAspect(area, sheetWidth, sheetHeight);
    RECT shadow = page;
    OffsetRect(&shadow, 5, 5);
    dc->FillSolidRect(&shadow, RGB(64, 64, 64));
    dc->FillSolidRect(&page, RGB(240, 240, 240));
    dc->Draw3dRect(&page, RGB(255, 255, 255), RGB(192, 192, 192));

    // Device pixels to preview pixels, taken from the width alone and applied to both axes.
    const double scale = static_cast<double>(page.right - page.left) / sheetWidth;
    const RECT photo{page.left + static_cast<int>(std::lround(m_placement.left * scale)),
                     page.top + static_cast<int>(std::lround(m_placement.top * scale)),
                     page.left + static_cast<int>(std::lround(m_placement.right * scale)),
                     page.top + static_cast<int>(std::lround(m_placement.bottom * scale))};
    UINT w = 0, h = 0;
    m_image->GetSize(&w, &h);
    if (photo.right <= photo.left || photo.bottom <= photo.top || w == 0 || h == 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);  // the image's rows run top-down
    info.bmiHeader.biPlanes = 1;
    // 32 bits per pixel, read straight from the image's buffer.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // COLORONCOLOR for the stretched preview; the previous mode is put back afterwards.
    const int oldMode = dc->SetStretchBltMode(COLORONCOLOR);
    StretchDIBits(dc->GetSafeHdc(), photo.left, photo.top, photo.right - photo.left, photo.bottom - photo.top, 0, 0,
                  static_cast<int>(w), static_cast<int>(h), m_image->GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
    RECT border = photo;
    InflateRect(&border, 1, 1);
    dc->Draw3dRect(&border, RGB(0, 0, 0), RGB(0, 0, 0));
}

void CPrintImageDlg::EnableControls(BOOL enable)
{
    for (UINT id : kInputs)
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
            control->EnableWindow(enable);
}

void CPrintImageDlg::OnOK()
{
    // A second OK while a print runs is ignored.
    if (m_printing)
        return;
    // The size to send is fixed here, on the interface thread, before the worker reads it.
    m_sentSize = SentSize(m_placement, m_printer->m_dpiX);
    m_printing = 1;
    EnableControls(FALSE);
    BeginWaitCursor();
    m_job.SetParam(this);
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    // When the job cannot start, the document is ended here and FinishPrinting reports the failure
    // and closes the dialog.
    if (!theAlgorithmThread.RunAlgorithm(&m_job, reinterpret_cast<void*>(&PrintJobFunction), kPrintJobTag, 0, 100)) {
        m_printer->EndDoc();
        FinishPrinting(E_FAIL);
    }
}

void CPrintImageDlg::OnCancel()
{
    // The job needs the dialog until it ends.
    if (!m_printing)
        CSkinDialog::OnCancel();
}

int CPrintImageDlg::PrintJobFunction(void* param, FilterHost*)
{
    // Entry point for the algorithm thread: param is the dialog given to m_job.SetParam, and the
    // HRESULT travels as the thread's int result.
    return static_cast<int>(static_cast<CPrintImageDlg*>(param)->PrintOnWorker());
}

HRESULT CPrintImageDlg::PrintOnWorker()
{
    ResizeParams size{m_sentSize.cx, m_sentSize.cy};
    m_resample.SetOptions(1, 80, 50);
    m_resample.SetRange(0, 100);
    m_resample.SetImages(const_cast<CQLImage*>(m_image), &m_sent);
    // A size under 1 pixel, a failed resample into m_sent or a failed StartDoc ends the document
    // and fails the job.
    if (size.width < 1 || size.height < 1 || m_resample.Apply(&size) != S_OK || !m_printer->StartDoc()) {
        m_printer->EndDoc();
        return E_FAIL;
    }
    // The placement is on the sheet; the DC counts from the printable area.
    RECT r = m_placement;
    OffsetRect(&r, -m_printer->m_physicalOffsetX, -m_printer->m_physicalOffsetY);
    bool printed = true;
    // Prints PagesPerPrint copies of one image and stops at the first failing page; EndPage still
    // runs after a failed DrawImage, so the page is closed.
    for (int page = 0, pages = m_printer->PagesPerPrint(); page < pages && printed; ++page) {
        // Drawing turns the rows upside down in place: each copy starts upright.
        if (page > 0)
            FlipImageRows(&m_sent);
        printed = m_printer->StartPage() != FALSE;
        if (printed) {
            printed = m_printer->DrawImage(&m_sent, r.left, r.top, r.right, r.bottom) != FALSE;
            printed = m_printer->EndPage() != FALSE && printed;
        }
    }
    // The document is ended on success and failure alike.
    m_printer->EndDoc();
    return printed ? S_OK : E_FAIL;
}

LRESULT CPrintImageDlg::OnAlgorithmNotify(WPARAM wParam, LPARAM lParam)
{
    // Only the notice carrying this job's tag, arriving while printing, ends it; any other is
    // ignored.
    if (wParam == 1 && lParam == kPrintJobTag && m_printing)
        FinishPrinting(static_cast<HRESULT>(theAlgorithmThread.GetResult()));
    return 0;
}

void CPrintImageDlg::FinishPrinting(HRESULT result)
{
    // m_printing is cleared first so the destructor does not wait; success closes with IDOK, any
    // failure with IDCANCEL after the error box.
    m_printResult = result;
    m_printing = 0;
    EndWaitCursor();
    EnableControls(TRUE);
    if (result != S_OK)
        AfxMessageBox("Error occurs!");
    EndDialog(result == S_OK ? IDOK : IDCANCEL);
}

int PrintImage(CWnd* owner)
{
    // Without a loaded photo or a set-up printer no dialog is shown and IDCANCEL is returned.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    // The printer lives in this frame for the whole modal loop, and so for the print job.
    CImagePrinter printer;
    if (!printer.SetupPrinter())
        return IDCANCEL;
    CPrintImageDlg dialog(&printer, &thePhotoDocument.m_image, owner);
    return static_cast<int>(dialog.DoModal());
}
