/*
 * Lets the user pick an image file and hands it to the overlay sheet as the object to place. On
 * init the page posts itself a click on its load button, so the file dialog opens straight away.
 * OnLoad runs the dialog and passes a chosen file to LoadPicture, which decodes it, keeps its path
 * in path and gives the picture to the sheet. While path is still empty, closing the dialog
 * cancels the whole sheet.
 */
#include "editor/retouch/InsertImageDlg.h"

#include "editor/retouch/OverlaySheet.h"
#include "editor/shell/OpenFailure.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/FileDialog.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MsgMap.h"
#include "platform/codec/QLImageCodec.h"

#include <cstdio>

// Filter pairs of description and pattern separated by '|', ended by "||" as CFileDialog expects.
const char kInsertImageFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|Jpeg "
    "Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|Compuserve "
    "GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|Truevision "
    "Targa(*.tga)|*.tga||";

IMPLEMENT_DYNAMIC(CInsertImageDlg, CSkinPropertyPage)

BEGIN_MESSAGE_MAP(CInsertImageDlg, CSkinPropertyPage)
    ON_BN_CLICKED(IDC_INSERT_LOAD, OnLoad)
END_MESSAGE_MAP()

CInsertImageDlg::CInsertImageDlg() : CSkinPropertyPage(IDD_INSERT_IMAGE) {}

BOOL CInsertImageDlg::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    // The file dialog opens once the sheet stands.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_INSERT_LOAD, BN_CLICKED), 0);
    return TRUE;
}

void CInsertImageDlg::OnLoad()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kInsertImageFilter, this);
    const bool chosen = RunFileDialog(dialog) == IDOK;
    // A failed load leaves path as it was, so the test below still sees it.
    if (chosen)
        LoadPicture(dialog.GetPathName().GetString());
    // Nothing chosen yet: the whole sheet goes.
    if (path[0] == '\0')
        if (CWnd* sheet = GetParent())
            sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

BOOL CInsertImageDlg::LoadPicture(const char* file)
{
    auto* sheet = dynamic_cast<COverlaySheet*>(GetSheet());
    // Only a COverlaySheet can take the picture; without one nothing is loaded.
    if (!sheet || !file)
        return FALSE;
    CQLImage picture;
    BeginWaitCursor();
    CQLImageCodec codec;
    // A file that decodes to no pixels counts as a failure too.
    const bool loaded = codec.LoadFile(file, &picture) && picture.GetAreaByteSize() != 0;
    EndWaitCursor();
    if (!loaded) {
        MessageBox(OpenFailureText(file).c_str(), nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    std::snprintf(path, sizeof path, "%s", file);
    SetDlgItemText(IDC_INSERT_PATH, path);
    // The sheet takes the pixels over as an image object (kind 0, not text) and places it at once.
    sheet->objectImage = std::move(picture);
    sheet->objectKind = 0;
    sheet->preview.m_objectIsText = FALSE;
    sheet->PlaceObject(TRUE, nullptr);
    return TRUE;
}
