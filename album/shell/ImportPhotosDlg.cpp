/*
 * Draws the source buttons' captions and runs the import-source question. OnInitDialog sizes the
 * client area to 360 x 210, creates the camera and disk buttons with their skin faces and texture,
 * and puts the focus on the disk button. OnCommand records the chosen source in m_source and ends
 * with IDOK. The camera choice may first show a tip page; a profile value decides whether that tip
 * appears again.
 */
#include "album/shell/ImportPhotosDlg.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/TipsDlg.h"
#include "platform/afx/DC.h"
#include "platform/afx/WinApp.h"

namespace shelf {

void CSourceButton::DrawCaption(CDC* dc, BOOL pressed)
{
    char text[257] = {};
    GetWindowText(text, sizeof text);
    if (!text[0] || !dc)
        return;
    CRect client;
    GetClientRect(&client);
    CFont* old = dc->SelectObject(&m_font);
    const SIZE ext = dc->GetTextExtent(text);
    const int shift = pressed ? 1 : 0;
    dc->SetTextColor(m_captionColor);
    dc->SetBkMode(TRANSPARENT);
    // The caption is centred horizontally and sits 6 pixels above the bottom edge, and pressed
    // shifts it one pixel right and down. For example, a 150-wide button with a 60-wide caption
    // draws at x = (150 - 60) / 2 = 45, or 46 when pressed.
    dc->TextOut((client.Width() - ext.cx) / 2 + shift, client.Height() - ext.cy - 6 + shift, text);
    dc->SelectObject(old);
}

BOOL CImportPhotosDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The frame's border and caption sizes are added to the wanted size, so the client area itself
    // comes to 360 x 210.
    SetWindowPos(nullptr, 0, 0, 360 + window.Width() - client.Width(), 210 + window.Height() - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    const std::string texture = theAlbum ? theAlbum->GetSkinPath("3dface.bmp") : std::string();
    struct Face {
        CSourceButton* button;
        RECT rect;
        UINT id;
        const char* face;
        int text;
    };
    const Face faces[] = {
        {&m_camera, {10, 10, 160, 160}, kFromCamera, "fromcamera.bmp", 26},
        {&m_disk, {180, 10, 340, 160}, kFromDisk, "fromdisk.bmp", 28},
    };
    for (const Face& f : faces) {
        const std::string file = theAlbum ? theAlbum->GetSkinPath(f.face) : std::string();
        // A button that fails to create gets no texture or tab stop; the m_disk.m_hWnd check below
        // covers the disk button's case.
        if (f.button->Create(theAlbumTexts.GetText(f.text), f.rect, this, f.id, file.c_str(), nullptr, 0)) {
            f.button->SetTexture(texture.c_str());
            f.button->ModifyStyle(0, WS_TABSTOP); // the keys go from source to source
        }
    }
    // Without a source manager there is nothing to scan with.
    m_camera.EnableWindow(m_canAcquire);
    // The keys start on From Disk/File, the source taken when none is chosen.
    if (m_disk.m_hWnd) {
        GotoDlgCtrl(&m_disk);
        // FALSE keeps the focus that GotoDlgCtrl just set; without the disk button the default
        // focus handling applies.
        return FALSE;
    }
    return TRUE;
}

BOOL CImportPhotosDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kFromCamera:
        OnFromCamera();
        return TRUE;
    case kFromScanner:
        m_source = kSourceScanner;
        EndDialog(IDOK);
        return TRUE;
    case kFromDisk:
        m_source = kSourceDisk;
        EndDialog(IDOK);
        return TRUE;
    default:
        return CSkinDialog::OnCommand(wParam, lParam);
    }
}

void CImportPhotosDlg::OnFromCamera()
{
    CWinApp* app = AfxGetApp();
    const int show = static_cast<int>(app->GetProfileInt("Open", "Import", 1));
    int keep = 0;
    // m_showTip, when set, is called instead of ShowTip; a zero return means the user does not
    // want the tip again.
    if (show)
        keep = (m_showTip ? m_showTip : ShowTip)("import.htm", theAlbumTexts.GetText(61), 1);
    // The key is written as 0 both when it was already off and when the tip was declined, so once
    // it is cleared this method never shows the tip again.
    if (!show || !keep)
        app->WriteProfileInt("Open", "Import", 0);
    m_source = kSourceCamera;
    EndDialog(IDOK);
}

} // namespace shelf
