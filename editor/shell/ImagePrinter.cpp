/*
 * Wraps one chosen printer for printing photos. SetupPrinter runs the print dialog and keeps the
 * DC together with its page size, resolution and sheet offsets. StartDoc, StartPage, EndPage and
 * EndDoc wrap the GDI spooler calls and succeed without a DC, so a page with no printer can run
 * through the same sequence. DrawImage turns a CQLImage into a 32-bit bottom-up DIB and stretches
 * it onto the page. EndDoc deletes the DC, so a new print needs a new SetupPrinter.
 */
#include "editor/shell/ImagePrinter.h"

#include "imagecore/AlphaStrip.h"

#include "platform/afx/Afx.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr double kInchesPerCentimetre = 0.39370079331436747;
constexpr double kInchesPerCentimetreVirtual = 0.39370078;

}  // namespace

// Swaps row top with row bottom through a one-row buffer, moving inward until the two meet. With
// height 5, rows 0/4 and 1/3 are swapped and row 2 stays. Rows are taken as 4 bytes per pixel.
void FlipImageRows(CQLImage* image)
{
    UINT width = 0, height = 0;
    image->GetSize(&width, &height);
    if (width == 0 || height < 2)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<BYTE> row(rowBytes);
    for (UINT top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        BYTE* a = image->GetBuffer(0, static_cast<int>(top));
        BYTE* b = image->GetBuffer(0, static_cast<int>(bottom));
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

CImagePrinter::~CImagePrinter()
{
    DeleteDC();
}

void CImagePrinter::DeleteDC()
{
    if (m_printerDC)
        ::DeleteDC(m_printerDC);
    // Reset to null so that a second call (EndDoc, then the destructor) does nothing.
    m_printerDC = nullptr;
}

BOOL CImagePrinter::SetupPrinter()
{
    // A DC kept from an earlier choice is released before the dialog runs, so a cancelled dialog
    // leaves no DC.
    DeleteDC();
    CPrintDialog dialog(TRUE, PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE |
                                  PD_RETURNDC);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    HDC dc = dialog.GetPrinterDC();
    if (!dc)
        return FALSE;
    // A printer that cannot stretch DIBs is refused; its DC is deleted here because nothing keeps
    // it.
    if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB)) {
        ::DeleteDC(dc);
        AfxMessageBox("Printer does not support StretchDIBits.");
        return FALSE;
    }
    TakeDeviceValues(dc, dialog.GetDevMode());
    return TRUE;
}

void CImagePrinter::TakeDeviceValues(HDC dc, const DEVMODE* devMode)
{
    m_printerDC = dc;
    // Without a device mode the previous m_devMode stays.
    if (devMode)
        std::memcpy(&m_devMode, devMode, sizeof m_devMode);
    // HORZSIZE and VERTSIZE are in millimetres; ×10 gives tenths, so 210 mm becomes 2100.
    m_pageWidth = GetDeviceCaps(dc, HORZSIZE) * 10;
    m_pageHeight = GetDeviceCaps(dc, VERTSIZE) * 10;
    m_dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    m_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    m_physicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    m_physicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    m_physicalOffsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    m_physicalOffsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
}

void CImagePrinter::GetPageSizeInches(double* width, double* height) const
{
    *width = LengthToInches(m_pageWidth);
    *height = LengthToInches(m_pageHeight);
}

double CImagePrinter::LengthToInches(int length) const
{
    if (m_printerDC)
        return length * 0.01 * kInchesPerCentimetre;
    // A page without a printer counts in dots; dmScale holds dots per centimetre.
    return m_devMode.dmScale > 0 ? length / static_cast<double>(m_devMode.dmScale) * kInchesPerCentimetreVirtual : 0;
}

BOOL CImagePrinter::StartDoc()
{
    if (!m_printerDC)
        return TRUE;
    DOCINFO info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Quillo Image File";
    // StartDoc returns a job id above zero when it succeeds.
    return ::StartDocA(m_printerDC, &info) > 0;
}

void CImagePrinter::EndDoc()
{
    if (!m_printerDC)
        return;
    ::EndDoc(m_printerDC);
    DeleteDC();
}

BOOL CImagePrinter::StartPage()
{
    return !m_printerDC || ::StartPage(m_printerDC) > 0;
}

BOOL CImagePrinter::EndPage()
{
    return !m_printerDC || ::EndPage(m_printerDC) > 0;
}

int CImagePrinter::PagesPerPrint() const
{
    // A DC without a printer's name prints into a file.
    const bool toFile = m_printerDC && m_devMode.dmDeviceName[0] == 0;
    if (!toFile || !(m_devMode.dmFields & DM_COPIES))
        return 1;
    // At least one page, even when the device mode asks for 0 copies.
    return std::max<int>(1, m_devMode.dmCopies);
}

const BITMAPV5HEADER* CImagePrinter::MakeBitmapHeader(int width, int height)
{
    // The header is rebuilt on every call; a positive height marks the rows as bottom-up, with no
    // colour table for 32 bits.
    m_header = BITMAPV5HEADER{};
    m_header.bV5Size = sizeof(BITMAPV5HEADER);
    m_header.bV5Width = width;
    m_header.bV5Height = height;
    m_header.bV5Planes = 1;
    m_header.bV5BitCount = 32;
    m_header.bV5Compression = BI_RGB;
    m_header.bV5CSType = LCS_WINDOWS_COLOR_SPACE;
    return &m_header;
}

// Changes the caller's image in place: after the call it is flipped, and alpha-stripped when it
// had transparency. The whole image is the source rectangle. An empty image returns FALSE.
BOOL CImagePrinter::DrawImage(CQLImage* image, int left, int top, int right, int bottom)
{
    if (!m_printerDC)
        return TRUE;
    UINT width = 0, height = 0;
    image->GetSize(&width, &height);
    if (width == 0 || height == 0)
        return FALSE;
    if (imagecore::HasAlphaToBlend(*image))
        imagecore::AlphaStrip(*image, RGB(255, 255, 255));
    // The header says bottom-up rows; the image holds them top-down.
    FlipImageRows(image);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(MakeBitmapHeader(static_cast<int>(width), static_cast<int>(height)));
    const int drawn = StretchDIBits(m_printerDC, left, top, right - left, bottom - top, 0, 0, static_cast<int>(width),
                                    static_cast<int>(height), image->GetBuffer(0, 0), info, DIB_RGB_COLORS, SRCCOPY);
    // StretchDIBits returns the number of scan lines drawn; 0 means failure.
    return drawn > 0;
}
