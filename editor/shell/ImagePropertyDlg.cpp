/*
 * Shows the loaded photo's size and EXIF fields as item and value rows in a two-column link list.
 * BuildRows turns the image and its ExifInfo into rows, and FillList puts them in the list when
 * the dialog opens. The Edit EXIF button opens the editor on the same ExifInfo and path, then
 * fills the list again so the edits show.
 */
#include "editor/shell/ImagePropertyDlg.h"

#include "editor/shell/EditExifDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/WinApp.h"

#include <cmath>
#include <cstdio>

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // Output longer than 299 characters is cut off by snprintf.
    char text[300];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

const char* ExposureProgramName(int program)
{
    static const char* const kNames[] = {"Manual",          "Normal Program", "Aperture Priority",
                                         "Shutter Priority", "Creative Program", "Action Program",
                                         "Protrait Program", "Landscape mode"};
    // Codes 1 to 8 map in order onto the names; any other code reads "Unknown".
    return program >= 1 && program <= 8 ? kNames[program - 1] : "Unknown";
}

const char* MeteringModeName(int mode)
{
    static const char* const kNames[] = {"Average", "Center Weight Average", "Spot", "MultiSpot", "Pattern",
                                         "Partial"};
    // Codes 1 to 6 map in order onto the names; any other code reads "Unknown".
    return mode >= 1 && mode <= 6 ? kNames[mode - 1] : "Unknown";
}

}  // namespace

BEGIN_MESSAGE_MAP(CImagePropertyDlg, CSkinDialog)
    ON_BN_CLICKED(IDC_EDIT_EXIF, OnEditExif)
END_MESSAGE_MAP()

CImagePropertyDlg::CImagePropertyDlg(CWnd* parent) : CSkinDialog(IDD_IMAGE_PROPERTY, parent) {}

CImagePropertyDlg::~CImagePropertyDlg()
{
    // The icon that OnInitDialog loaded, if it loaded one.
    if (m_icon)
        DestroyIcon(m_icon);
}

// Half a second shows as "0.5s". Below 0.4 s the reciprocal is rounded: 0.008 s gives 1/125s.
// BuildRows calls this only for values above 0.
std::string CImagePropertyDlg::FormatShutter(double seconds)
{
    if (seconds >= 0.4)
        return Format("%.1fs", seconds);
    return Format("1/%ds", static_cast<int>(std::floor(1 / seconds + 0.5)));
}

std::vector<PropertyRow> CImagePropertyDlg::BuildRows(const CQLImage& image, ExifInfo& exif)
{
    const ExifFields& f = exif.GetFields();
    std::vector<PropertyRow> rows;
    // Empty values add no row, so EXIF text fields that are missing simply leave no line.
    auto add = [&rows](const char* item, std::string value) {
        if (!value.empty())
            rows.push_back({item, std::move(value)});
    };
    // A row of single spaces separates the groups; it is added even when the group before it is
    // empty.
    auto blank = [&rows] { rows.push_back({" ", " "}); };
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    add("Image Size", Format("%d by %d", static_cast<int>(w), static_cast<int>(h)));
    // Resolutions are truncated to whole dpi, so a value under 1 leaves no row.
    if (static_cast<int>(f.xResolution) != 0)
        add("X Resolusion", Format("%d dpi", static_cast<int>(f.xResolution)));
    if (static_cast<int>(f.yResolution) != 0)
        add("Y Resolusion", Format("%d dpi", static_cast<int>(f.yResolution)));
    blank();
    add("Tittle   ", f.description);
    add("Date Time", f.dateTime);
    add("Author", f.artist);
    add("Copyright", f.copyright);
    add("Camera", f.model);
    add("Product Company", f.make);
    add("Software", f.software);
    blank();
    if (f.exposureTime != 0)
        add("Exposure Time", Format("%gs", f.exposureTime));
    if (f.shutterSpeed > 0)
        add("Shutter Speed", FormatShutter(f.shutterSpeed));
    if (f.fNumber != 0)
        add("FNumber", Format("F%g", f.fNumber));
    if (f.aperture != 0)
        add("Aperture Value", Format("F%g", f.aperture));
    // The record keeps the tag's unsigned 16 bits in a short.
    if (f.isoSpeed != 0)
        add("ISO Speed", Format("%d", static_cast<int>(static_cast<WORD>(f.isoSpeed))));
    if (f.subjectDistance != 0)
        add("Focus Distance", Format("%gm", f.subjectDistance));
    // Tenths count: a 12.8 mm lens is not a 12 mm one.
    if (f.focalLength != 0)
        add("Focal Length", Format("%gmm", std::round(f.focalLength * 10) / 10));
    // -1 marks each of these fields as absent; any non-zero flash value reads "On".
    if (f.flash != -1)
        add("Flash", f.flash ? "On" : "Off");
    if (f.exposureProgram != -1)
        add("Exposure Program", ExposureProgramName(f.exposureProgram));
    if (f.meteringMode != -1)
        add("Metering Mode", MeteringModeName(f.meteringMode));
    if (f.colorSpace != -1)
        add("Color Space", f.colorSpace == 1 ? std::string("sRGB") : Format("Unknown - %d", f.colorSpace));
    if (f.exposureBias != 0)
        add("Exposure Compensation", Format("%.2f Step", f.exposureBias));
    add("Processings Before", exif.GetProcessingText());
    return rows;
}

BOOL CImagePropertyDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The icon is only set, and later destroyed, when the application loaded it.
    if (CWinApp* app = AfxGetApp(); app && (m_icon = app->LoadIcon(IDI_IMAGE_PROPERTY))) {
        SetIcon(m_icon, TRUE);
        SetIcon(m_icon, FALSE);
    }
    m_list.SubclassDlgItem(IDC_PROPERTY_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "Item", LVCFMT_LEFT, 150);
    m_list.InsertColumn(1, "", LVCFMT_LEFT, 200);
    // The link list is initialised before any row goes in.
    m_list.InitLinks();
    FillList();
    return TRUE;
}

void CImagePropertyDlg::FillList()
{
    m_list.DeleteAllItems();
    // Without a loaded photo the list stays empty.
    if (!thePhotoDocument.IsLoaded())
        return;
    int row = 0;
    for (const PropertyRow& r : BuildRows(thePhotoDocument.m_image, thePhotoDocument.m_exif)) {
        m_list.InsertLinkItem(row, r.item.c_str(), "");
        m_list.SetLinkItemText(row, 1, r.value.c_str(), "");
        ++row;
    }
}

void CImagePropertyDlg::OnEditExif()
{
    CEditExifDlg dlg(thePhotoDocument.m_exif, thePhotoDocument.m_path, this);
    dlg.DoModal();
    FillList();
}
