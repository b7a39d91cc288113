/*
 * A dialog that turns a landscape and a portrait picture into an image-based frame template, saved
 * as "<name>.frm" in the category's folder. When both picture paths are already set as it opens,
 * it edits an existing template: the browse buttons then open each picture in a second editor
 * instead of a file dialog. The Advanced and Setup buttons edit the template's info and signature
 * blocks directly in m_template. OnOK checks the name, asks before overwriting, then checks both
 * pictures (load, shape, key-colour share). Only when all of that passes does it set the key
 * colour and write the template.
 */
#include "editor/retouch/FreeFrameTemplateDlg.h"

#include "editor/retouch/TemplateSettingsDlgs.h"
#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Process.h"

#include <QUrl>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Indices into theUITextTable; kTextInvalid serves both an empty name and a picture that cannot be
// loaded.
constexpr int kTextInvalid = 97;
constexpr int kTextExists = 98;
constexpr int kTextLandscapeShape = 99;
constexpr int kTextPortraitShape = 100;
constexpr int kTextNoKey = 101;
constexpr UINT kIconEditPicture = 319;
// A percentage, compared with KeyShare's rounded-down result: 1,999 key pixels out of 20,000 give
// 9, so that picture is warned about.
constexpr int kLeastKeyShare = 10;

constexpr char kImageFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|Jpeg "
    "Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|Compuserve "
    "GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|Truevision "
    "Targa(*.tga)|*.tga||";

} // namespace

// CheckPicture counts the pixels matching the entry at m_key, and OnOK stores that entry as the
// template's key colour.
const CPixel CFreeFrameTemplateDlg::kKeyColours[kKeyCount] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};

BEGIN_MESSAGE_MAP(CFreeFrameTemplateDlg, CSkinDialog)
    ON_BN_CLICKED(IDC_FREE_ADVANCE, OnAdvance)
    ON_BN_CLICKED(IDC_FREE_SIGNATURE, OnSignatureBox)
    ON_BN_CLICKED(IDC_FREE_SETUP, OnSetup)
    ON_BN_CLICKED(IDC_FREE_HELP, OnHelp)
    ON_BN_CLICKED(IDC_FREE_LANDSCAPE_BROWSE, OnBrowseLandscape)
    ON_BN_CLICKED(IDC_FREE_PORTRAIT_BROWSE, OnBrowsePortrait)
END_MESSAGE_MAP()

CFreeFrameTemplateDlg::CFreeFrameTemplateDlg(FrameCategory& category, CWnd* parent)
    : CSkinDialog(IDD_FREE_FRAME_TEMPLATE, parent), m_category(category)
{
    InstallFrameMessages();
}

BOOL CFreeFrameTemplateDlg::OnInitDialog()
{
    // Both paths filled before the dialog opens means an existing template is edited; the path
    // fields are then disabled.
    m_editMode = !m_landscapePath.IsEmpty() && !m_portraitPath.IsEmpty();
    // Subclassed before the skin meets them, so they stay icon buttons.
    m_landscapeButton.SubclassDlgItem(IDC_FREE_LANDSCAPE_BROWSE, this);
    m_portraitButton.SubclassDlgItem(IDC_FREE_PORTRAIT_BROWSE, this);
    CSkinDialog::OnInitDialog();
    for (const char* key : {"Blue(R=0, G=0, B=255)", "Red(R=255, G=0, B=0)", "Green(R=0, G=255, B=0)"})
        SendDlgItemMessage(IDC_FREE_KEY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
    // The comparison covers all four channels, alpha included, and is made only in edit mode;
    // otherwise m_key keeps the value it had before the dialog opened.
    for (int i = 0; i < kKeyCount; ++i)
        if (std::memcmp(&m_template.m_freeShape.keyColour, &kKeyColours[i], sizeof(CPixel)) == 0 && m_editMode)
            m_key = i;
    UpdateData(FALSE);
    // The Setup button follows the signature box from the start, as OnSignatureBox keeps it later.
    GetDlgItem(IDC_FREE_SETUP)->EnableWindow(m_signature != 0);
    for (CButtonST* button : {&m_landscapeButton, &m_portraitButton}) {
        button->SetSkinBackground(&theAppSettings.m_skinBrush);
        if (m_editMode) {
            button->SetWindowText("");
            button->SetIcons(kIconEditPicture, 0, 32, 32);
        }
    }
    if (m_editMode) {
        GetDlgItem(IDC_FREE_LANDSCAPE)->EnableWindow(FALSE);
        GetDlgItem(IDC_FREE_PORTRAIT)->EnableWindow(FALSE);
    }
    return TRUE;
}

void CFreeFrameTemplateDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FREE_NAME, m_name);
    // Matches the 32-byte name field, whose last byte is left for the terminator.
    DDV_MaxChars(pDX, m_name, 31);
    DDX_Text(pDX, IDC_FREE_LANDSCAPE, m_landscapePath);
    DDX_Text(pDX, IDC_FREE_PORTRAIT, m_portraitPath);
    // Gives -1 when no entry is chosen; OnOK clamps it before it is used as an index.
    DDX_CBIndex(pDX, IDC_FREE_KEY, m_key);
    DDX_Check(pDX, IDC_FREE_SIGNATURE, m_signature);
}

void CFreeFrameTemplateDlg::OnAdvance()
{
    EditTemplateInfo(m_template.m_info, this);
}

void CFreeFrameTemplateDlg::OnSignatureBox()
{
    // Reads only the checkbox, so the other controls are neither validated nor read back.
    m_signature = IsDlgButtonChecked(IDC_FREE_SIGNATURE) ? 1 : 0;
    GetDlgItem(IDC_FREE_SETUP)->EnableWindow(m_signature != 0);
}

void CFreeFrameTemplateDlg::OnSetup()
{
    CSignatureSettingsDlg dialog(this);
    dialog.Load(m_template.m_signature);
    if (dialog.DoModal() != IDOK)
        return;
    dialog.Store(m_template.m_signature);
    // This marks the signature on; OnOK clears it again if the box is unchecked when OK is
    // pressed.
    m_template.m_signature.enabled = 1;
}

void CFreeFrameTemplateDlg::OnHelp()
{
    // The help page's own section on these templates.
    QUrl help = QUrl::fromLocalFile(QString::fromUtf8(theAppSettings.m_programFolder) + "QuilloEditor.html");
    help.setFragment("free-shape-templates");
    // The URL is fully encoded, so a program folder holding spaces still gives a valid link.
    ShellExecute(m_hWnd, "open", help.toString(QUrl::FullyEncoded).toUtf8().constData(), nullptr, nullptr, SW_SHOW);
}

void CFreeFrameTemplateDlg::Browse(CString& path, UINT field)
{
    // Reads the controls first, so what the user typed in the other fields is kept in the members.
    UpdateData(TRUE);
    if (m_editMode) {
        // The user repaints the picture in a second editor and saves it
        // before OK; nothing waits for it.
        const std::string editor = std::string(theAppSettings.m_programFolder) + "QuilloEditor";
        ShellExecute(m_hWnd, "open", editor.c_str(), static_cast<const char*>(path), nullptr, SW_SHOW);
        return;
    }
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter, this);
    if (RunFileDialog(dialog) != IDOK)
        return;
    path = dialog.GetPathName();
    // The edit control is updated at once; otherwise the next UpdateData(TRUE) would read its old
    // text back over path.
    SetDlgItemText(field, path);
}

void CFreeFrameTemplateDlg::OnBrowseLandscape()
{
    Browse(m_landscapePath, IDC_FREE_LANDSCAPE);
}

void CFreeFrameTemplateDlg::OnBrowsePortrait()
{
    Browse(m_portraitPath, IDC_FREE_PORTRAIT);
}

// Returns the percentage, rounded down, of pixels whose red, green and blue equal the key; alpha
// is ignored and an empty picture gives 0. The 64-bit count keeps count * 100 from overflowing on
// large pictures.
int CFreeFrameTemplateDlg::KeyShare(const CQLImage& picture, CPixel key)
{
    UINT w = 0, h = 0;
    picture.GetSize(&w, &h);
    const std::uint64_t pixels = std::uint64_t{w} * h;
    if (pixels == 0)
        return 0;
    std::uint64_t count = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const CPixel p = picture.GetPixel2(static_cast<int>(x), static_cast<int>(y));
            count += p.b == key.b && p.g == key.g && p.r == key.r;
        }
    return static_cast<int>(count * 100 / pixels);
}

bool CFreeFrameTemplateDlg::CheckPicture(const char* path, bool portrait, CQLImage* picture)
{
    CQLImageCodec codec;
    // An empty path is refused without trying the codec.
    if (!path[0] || !codec.LoadFile(path, picture)) {
        AfxMessageBox(theUITextTable.GetText(kTextInvalid));
        return false;
    }
    UINT w = 0, h = 0;
    picture->GetSize(&w, &h);
    // A square picture passes both checks; an 800x600 picture offered as the portrait has h < w,
    // so the user is asked.
    if (portrait ? h < w : w < h) {
        const char* question = theUITextTable.GetText(portrait ? kTextPortraitShape : kTextLandscapeShape);
        if (MessageBox(question, "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    }
    // Only a warning: the picture is still accepted.
    if (KeyShare(*picture, kKeyColours[m_key]) < kLeastKeyShare)
        AfxMessageBox(theUITextTable.GetText(kTextNoKey));
    // Only the sides are recorded here, and only for a picture that was accepted.
    FramePicture& stored = portrait ? m_template.m_freeShape.portrait : m_template.m_freeShape.landscape;
    stored.width = static_cast<std::int32_t>(w);
    stored.height = static_cast<std::int32_t>(h);
    return true;
}

std::string CFreeFrameTemplateDlg::TemplatePath() const
{
    return m_category.Folder() + m_template.m_info.name + ".frm";
}

void CFreeFrameTemplateDlg::OnOK()
{
    // Fails when the name is longer than 31 characters.
    if (!UpdateData(TRUE))
        return;
    if (m_name.IsEmpty()) {
        AfxMessageBox(theUITextTable.GetText(kTextInvalid));
        return;
    }
    // Keeps m_key a valid index into kKeyColours even when the combo had no selection.
    m_key = std::clamp(m_key, 0, kKeyCount - 1);
    // The path and the existence check below use the sanitized name, so "a/b" is checked and
    // written as "a_b.frm".
    SanitizeName(m_template.m_info.name, m_name);
    const std::string path = TemplatePath();
    if (std::filesystem::exists(path) &&
        AfxMessageBox(theUITextTable.GetText(kTextExists), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Both pictures pass before anything is written, so a refused check
    // never touches a template already there.
    CQLImage landscape, portrait;
    if (!CheckPicture(m_landscapePath, false, &landscape) || !CheckPicture(m_portraitPath, true, &portrait))
        return;
    // The key colour is set only after both pictures passed.
    m_template.m_freeShape.keyColour = kKeyColours[m_key];
    if (!m_signature)
        m_template.m_signature.enabled = 0;
    // Written whole under a temporary name and renamed over the target;
    // a failure has been reported and the dialog stays open.
    if (!m_template.WriteImageBased(path.c_str(), landscape, portrait))
        return;
    // The dialog closes only after a successful write.
    CSkinDialog::OnOK();
}
