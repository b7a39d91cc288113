/*
 * Collects the settings for placing a logo on the photo: the logo file, an overlay mode, an
 * optional mask file, an x and y position, and a size. A preview panel shows a grey photo area and
 * a red box for the logo, both laid out by the repair helpers from the current fields. Clicking in
 * the panel moves the logo to that spot, and the spin buttons step the fields within their own
 * limits. Values reach the fields through DDX with range checks. The mask controls are enabled
 * only in the third overlay mode.
 */
#include "editor/adjust/LogoSettingsDlg.h"

#include "editor/adjust/RepairRules.h"
#include "editor/ui/FileDialog.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"

namespace {

// Each filter is a description followed by its patterns, separated by '|', and the list ends with
// '||'.
const char kImageFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|Jpeg "
    "Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|Compuserve "
    "GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|Truevision "
    "Targa(*.tga)|*.tga||";

} // namespace

// The range macro routes every spin notice from IDC_LOGO_X_SPIN to IDC_LOGO_SIZE_SPIN to OnSpin,
// which treats any id that is neither the size nor the x spin as the y spin.
BEGIN_MESSAGE_MAP(CLogoSettingsDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_LOGO_X_SPIN, IDC_LOGO_SIZE_SPIN, OnSpin)
    ON_BN_CLICKED(IDC_LOGO_BROWSE, OnBrowseLogo)
    ON_BN_CLICKED(IDC_LOGO_MASK_BROWSE, OnBrowseMask)
    ON_CBN_SELCHANGE(IDC_LOGO_MODE, OnModeChange)
END_MESSAGE_MAP()

CLogoSettingsDlg::CLogoSettingsDlg(CWnd* parent) : CDialog(IDD_LOGO_SETTINGS, parent) {}

void CLogoSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LOGO_FILE, logoFile);
    DDX_CBIndex(pDX, IDC_LOGO_MODE, overlayMode);
    DDX_Text(pDX, IDC_LOGO_MASK, maskFile);
    DDX_Text(pDX, IDC_LOGO_X, logoX);
    // Typed x and y must lie between -100 and 200, and the typed size between 1 and 100. Otherwise
    // the exchange fails.
    DDV_MinMaxInt(pDX, logoX, -100, 200);
    DDX_Text(pDX, IDC_LOGO_Y, logoY);
    DDV_MinMaxInt(pDX, logoY, -100, 200);
    DDX_Text(pDX, IDC_LOGO_SIZE, logoSize);
    DDV_MinMaxUInt(pDX, logoSize, 1, 100);
}

BOOL CLogoSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // This font is used only for the "Photo" label in the preview.
    font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    // Item order sets the overlayMode indices. Index 2, "Using Mask", is the only one that enables
    // the mask controls.
    for (const char* name : {"Light only", "Dark only", "Using Mask", "Using Mask in GIF or PNG files"})
        SendDlgItemMessage(IDC_LOGO_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // This runs after the items are added, so overlayMode selects an item that exists.
    UpdateData(FALSE);
    EnableMask();
    return TRUE;
}

RECT CLogoSettingsDlg::PhotoRect() const
{
    RECT panel{};
    if (CWnd* item = GetDlgItem(IDC_LOGO_PREVIEW)) {
        item->GetWindowRect(&panel);
        ScreenToClient(&panel);
    }
    // The panel is in client coordinates, or empty if the control is missing, and the repair
    // helper derives the photo area from it.
    return repair::LogoPhotoRect(panel);
}

void CLogoSettingsDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT panel{};
    GetDlgItem(IDC_LOGO_PREVIEW)->GetWindowRect(&panel);
    ScreenToClient(&panel);
    // Clipping to the panel keeps the logo box from drawing outside it when it extends past the
    // photo.
    dc.IntersectClipRect(&panel);
    dc.FillSolidRect(&panel, RGB(255, 255, 255));
    const RECT photo = PhotoRect();
    dc.FillSolidRect(&photo, RGB(192, 192, 192));
    CBrush black(RGB(0, 0, 0));
    dc.FrameRect(&photo, &black);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(photo.left + 8, photo.top, "Photo");
    dc.SelectObject(oldFont);
    // The box comes from the current fields, so clicks and spins show up after they invalidate the
    // panel.
    const RECT box = repair::LogoBox(photo, logoX, logoY, static_cast<int>(logoSize));
    CBrush red(RGB(255, 0, 0));
    dc.FrameRect(&box, &red);
}

void CLogoSettingsDlg::OnLButtonDown(UINT flags, CPoint point)
{
    RECT panel{};
    GetDlgItem(IDC_LOGO_PREVIEW)->GetWindowRect(&panel);
    ScreenToClient(&panel);
    // Clicks outside the preview panel go to the default handling.
    if (!::PtInRect(&panel, point)) {
        CDialog::OnLButtonDown(flags, point);
        return;
    }
    // The click is converted to a logo position relative to the photo area, and the edits are
    // updated so the next exchange reads the same values.
    const POINT p = repair::LogoClickPercent(point, PhotoRect());
    logoX = p.x;
    logoY = p.y;
    // Signed output, so negative positions show with a minus sign.
    SetDlgItemInt(IDC_LOGO_X, static_cast<UINT>(logoX), TRUE);
    SetDlgItemInt(IDC_LOGO_Y, static_cast<UINT>(logoY), TRUE);
    InvalidateRect(&panel, FALSE);
}

void CLogoSettingsDlg::OnSpin(UINT id, NMHDR* nm, LRESULT* answer)
{
    const int delta = reinterpret_cast<NMUPDOWN*>(nm)->iDelta;
    // The value in the edit as typed, or the field when it does not read.
    auto read = [this](UINT edit, int fallback) {
        // Returns the typed value when the edit holds a number, or the fallback when it does not.
        BOOL ok = FALSE;
        const int v = static_cast<int>(GetDlgItemInt(edit, &ok, TRUE));
        return ok ? v : fallback;
    };
    if (id == IDC_LOGO_SIZE_SPIN) {
        // The size spin steps within 1..40, and the x and y spins within -100..200.
        logoSize = static_cast<UINT>(repair::SpinValue(read(IDC_LOGO_SIZE, static_cast<int>(logoSize)), delta, 1, 40));
        SetDlgItemInt(IDC_LOGO_SIZE, logoSize, FALSE);
    } else if (id == IDC_LOGO_X_SPIN) {
        logoX = repair::SpinValue(read(IDC_LOGO_X, logoX), delta, -100, 200);
        SetDlgItemInt(IDC_LOGO_X, static_cast<UINT>(logoX), TRUE);
    } else {
        logoY = repair::SpinValue(read(IDC_LOGO_Y, logoY), delta, -100, 200);
        SetDlgItemInt(IDC_LOGO_Y, static_cast<UINT>(logoY), TRUE);
    }
    Invalidate(FALSE);
    // The dialog moved the value itself.
    *answer = 1;
}

bool CLogoSettingsDlg::Browse(CString* path)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter, this);
    // On cancel the path is left unchanged and false is returned.
    if (RunFileDialog(dialog) != IDOK)
        return false;
    *path = dialog.GetPathName();
    return true;
}

void CLogoSettingsDlg::OnBrowseLogo()
{
    // The edit is updated only when a file was actually chosen.
    if (Browse(&logoFile))
        SetDlgItemText(IDC_LOGO_FILE, logoFile);
}

void CLogoSettingsDlg::OnBrowseMask()
{
    if (Browse(&maskFile))
        SetDlgItemText(IDC_LOGO_MASK, maskFile);
}

void CLogoSettingsDlg::OnModeChange()
{
    // Only the combo's selection is read, so the other fields are not exchanged or validated here.
    // A value of CB_ERR (-1) disables the mask controls.
    overlayMode = static_cast<int>(SendDlgItemMessage(IDC_LOGO_MODE, CB_GETCURSEL));
    EnableMask();
}

void CLogoSettingsDlg::EnableMask()
{
    // Enables the mask edit and its browse button only when overlayMode is 2.
    for (UINT id : {IDC_LOGO_MASK, IDC_LOGO_MASK_BROWSE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(overlayMode == 2);
}
