/*
 * Checks a typed name and runs the Rename dialog. DoDataExchange carries edit 1007's text into
 * m_name, and OnOK keeps the dialog open while NameRefusal gives a reason.
 */
#include "album/shell/RenameDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "platform/afx/DataExchange.h"

namespace shelf {

std::string NameRefusal(const std::string& name)
{
    if (name.find_first_not_of(" \t") == std::string::npos)
        return "The name is empty.";
    if (name.find('/') != std::string::npos)
        return "A name cannot hold \"/\": the file would go to another folder or lose its name.";
    // This runs after the '/' check, so it catches names made only of dots and blanks, such as
    // ".." or " . ".
    if (name.find_first_not_of(" \t.") == std::string::npos)
        return "A name of only dots names no file of its own.";
    return {};
}

BOOL CRenameDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(m_caption.c_str());
    return TRUE;
}

void CRenameDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1007, m_name);
}

void CRenameDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // A refused name shows text 12 and the reason, puts the focus back in the edit, and does not
    // close the dialog.
    if (const std::string why = NameRefusal(m_name.GetString()); !why.empty()) {
        AfxMessageBox((std::string(theAlbumTexts.GetText(12)) + "\n\n" + why).c_str(), MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* edit = GetDlgItem(1007))
            edit->SetFocus();
        return;
    }
    EndDialog(IDOK);
}

} // namespace shelf
