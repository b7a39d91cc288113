/*
 * Builds the name-clash question and turns the user's choice into fields the caller reads after
 * DoModal. The template table is registered at namespace scope. The constructor writes the message
 * from the photo's name and folder, and OnInitDialog puts it into the static text and focuses Keep
 * both. OnCommand maps the three buttons, with Enter counted as Keep both, to an Answer and reads
 * the checkbox into m_forAll. Skip ends the dialog with IDCANCEL, the other two with IDOK.
 */
#include "album/shell/ImportClashDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "platform/afx/ResourceTables.h"

namespace shelf {
namespace {

constexpr DWORD kStyle = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The text has room for a folder's path of about three lines.
const qlafx::DialogTemplate kTemplates[] = {
    {CImportClashDlg::kTemplate, kStyle, 0, 0, 0, 260, 104, "Import photos", "Tahoma", 8,
     {
         {"Static", "", CImportClashDlg::kText, 10, 10, 240, 52, WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL},
         {"Button", "&Do the same for the other names that are taken", CImportClashDlg::kForAll, 10, 66, 240, 10,
          WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
         {"Button", "&Keep both", CImportClashDlg::kKeepBoth, 88, 84, 52, 14, WS_GROUP | kPush | BS_DEFPUSHBUTTON},
         {"Button", "&Replace", CImportClashDlg::kReplace, 144, 84, 52, 14, kPush},
         {"Button", "&Skip", IDCANCEL, 200, 84, 50, 14, kPush},
     }},
};
const qlafx::ResourceTable kTable{.dialogs = kTemplates};
qlafx::ResourceRegistrar kRegister(kTable);

} // namespace

CImportClashDlg::CImportClashDlg(const std::string& name, const std::string& folder, CWnd* parent)
    : CSkinDialog(kTemplate, parent),
      m_text("'" + name + "' is already in " + folder + ".\nKeep both (the new photo under a free name), replace the one there, or skip it?")
{
}

BOOL CImportClashDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(theAlbumTexts.GetText(25));
    SetDlgItemText(kText, m_text.c_str());
    GotoDlgCtrl(GetDlgItem(kKeepBoth));
    // FALSE because the focus was already set by hand; TRUE would let the dialog manager move it
    // to the first tab stop instead.
    return FALSE;
}

BOOL CImportClashDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(static_cast<DWORD>(wParam));
    if (id == IDOK)
        id = kKeepBoth; // Enter takes the default
    // Other commands, such as clicks on the checkbox, go to the base class and leave m_answer and
    // m_forAll untouched.
    if (id != kKeepBoth && id != kReplace && id != IDCANCEL)
        return CSkinDialog::OnCommand(wParam, lParam);
    m_answer = id == kKeepBoth ? kAnswerKeepBoth : id == kReplace ? kAnswerReplace : kAnswerSkip;
    m_forAll = IsDlgButtonChecked(kForAll) != 0;
    EndDialog(id == IDCANCEL ? IDCANCEL : IDOK);
    return TRUE;
}

} // namespace shelf
