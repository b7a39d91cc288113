/*
 * Property page of an overlay sheet where the user types text and picks its font, size, style,
 * alignment, colour and speech-balloon shape, tail and colour. Nearly every change re-reads the
 * controls and asks the sheet to render the text again. Typing in the text box is only flagged,
 * and the text is rendered on the next timer tick. m_writing is set while the page writes its own
 * controls, so the resulting notifications do not trigger rendering. Settings are saved to and
 * loaded from .tset files; a default file is loaded when the page opens and saved on OK.
 */
#include "editor/retouch/InsTextPage.h"

#include "editor/retouch/OverlaySheet.h"
#include "editor/retouch/SelectMonthDlg.h"
#include "editor/shell/OpenFailure.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "editor/ui/SelectColorDlg.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// File-dialog filter: description and pattern separated by |, ended by ||.
constexpr char kSettingsFilter[] = "Text settings and effects|*.tset||";
constexpr UINT kHandCursorId = 131;
// The combo lists these in this order, so a combo index is the value kept in alignment.
const char* const kAlignments[] = {"Left", "Center", "Right"};

// EnumFontFamiliesEx callback that adds each enumerated face to the combo and keeps its character
// set as item data, which CurrentStyle reads back. With DEFAULT_CHARSET a face can be enumerated
// once per character set, so it may be listed more than once. Returning 1 continues the
// enumeration.
int AddFont(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM lParam)
{
    auto* combo = reinterpret_cast<CWnd*>(lParam);
    const LRESULT at = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    // A negative result means the string was not added, so no item data is set.
    if (at >= 0)
        combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), font->lfCharSet);
    return 1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CInsTextPage, CSkinPropertyPage)

BEGIN_MESSAGE_MAP(CInsTextPage, CSkinPropertyPage)
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CInsTextPage::CInsTextPage() : CSkinPropertyPage(IDD_TEXT_PAGE)
{
    // Beside the profile: the program folder, or the user's folder where that cannot be written.
    const std::string profile = static_cast<const char*>(qlafx::DefaultProfilePath(theAppSettings.m_programFolder));
    // Keeps everything up to and including the last '/'. With no '/', rfind gives npos, npos + 1
    // wraps to 0 and the path is just default.tset.
    defaultPath = profile.substr(0, profile.rfind('/') + 1) + "default.tset";
}

BOOL CInsTextPage::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    FillFontList();
    for (const char* a : kAlignments)
        SendDlgItemMessage(IDC_TEXT_ALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
    // Limits are in characters. The size box takes three digits, although ReadControls accepts
    // only 1 to 200.
    SendDlgItemMessage(IDC_TEXT_EDIT, EM_LIMITTEXT, kMaxText);
    SendDlgItemMessage(IDC_TEXT_SIZE, EM_LIMITTEXT, 3);
    // Our own icons on the balloon buttons and the place button.
    for (int i = 0; i < 10; ++i) {
        // The first nine buttons are consecutive ids from IDC_BALLOON_NONE; the tenth is the place
        // button.
        const UINT id = i < 9 ? IDC_BALLOON_NONE + static_cast<UINT>(i) : static_cast<UINT>(IDC_TEXT_PLACE);
        // A control that cannot be subclassed is skipped and keeps its default look.
        if (m_iconButtons[i].SubclassDlgItem(id, this)) {
            m_iconButtons[i].m_flatFocus = 1;  // each is a Tab stop: the focus shows on it
            m_iconButtons[i].SetSkinBackground(&theAppSettings.m_skinBrush);
            m_iconButtons[i].SetHoverCursor(static_cast<int>(kHandCursorId));
            m_iconButtons[i].SetIcons(id, 0, 16, 16);
        }
    }
    // Pre-filled with the current values. If the default file cannot be loaded, the face already
    // held is selected in the list instead.
    TextSettings saved = CurrentSettings();
    if (LoadTextSettings(defaultPath.c_str(), &saved))
        ApplySettings(saved);
    else
        SelectFace(faceName.c_str());
    ShowValues();
    // This timer drives the deferred rendering of typed text; see OnTimer.
    SetTimer(kTimer, kTimerMs, nullptr);
    RenderAndPlace(FALSE);
    return TRUE;
}

void CInsTextPage::OnDestroy()
{
    // Stops the render timer set in OnInitDialog before the base class tears the window down.
    KillTimer(kTimer);
    CSkinPropertyPage::OnDestroy();
}

void CInsTextPage::FillFontList()
{
    CWnd* combo = GetDlgItem(IDC_TEXT_FONT);
    if (!combo)
        return;
    LOGFONT filter{};
    filter.lfCharSet = DEFAULT_CHARSET;
    CClientDC dc(this);
    EnumFontFamiliesEx(dc.GetSafeHdc(), &filter, AddFont, reinterpret_cast<LPARAM>(combo), 0);
}

BOOL CInsTextPage::SelectFace(const char* face)
{
    // CB_FINDSTRINGEXACT searches the whole list, ignoring case. If the face is not listed, the
    // selection and faceName stay as they were and FALSE is returned.
    const LRESULT at = SendDlgItemMessage(IDC_TEXT_FONT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(face));
    if (at < 0)
        return FALSE;
    SendDlgItemMessage(IDC_TEXT_FONT, CB_SETCURSEL, static_cast<WPARAM>(at));
    faceName = face;
    return TRUE;
}

void CInsTextPage::ShowValues()
{
    // Can be called before the page window exists, as from ApplySettings; the values are then
    // shown by OnInitDialog.
    if (!m_hWnd)
        return;
    // While this is set, OnCommand hands the change notifications to the base class instead of
    // rendering or flagging text.
    m_writing = true;
    SetDlgItemInt(IDC_TEXT_SIZE, static_cast<UINT>(size), FALSE);
    SetDlgItemText(IDC_TEXT_EDIT, text.c_str());
    CheckDlgButton(IDC_TEXT_BOLD, bold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TEXT_ITALIC, italic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TEXT_UNDERLINE, underline ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TEXT_VERTICAL, vertical ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(IDC_TEXT_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(alignment));
    SelectFace(faceName.c_str());
    m_writing = false;
    RepaintSwatches();
}

void CInsTextPage::ReadControls()
{
    // Whole: a character the user sees may take many bytes.
    CString typed;
    GetDlgItemText(IDC_TEXT_EDIT, typed);
    text = typed.GetString();
    char number[16] = {};
    GetDlgItemText(IDC_TEXT_SIZE, number, sizeof number);
    char* end = nullptr;
    const long v = std::strtol(number, &end, 10);
    // The whole field must be a number from 1 to 200, otherwise the previous size stays. "12a"
    // leaves end at 'a' and "250" is out of range.
    if (end != number && *end == '\0' && v >= 1 && v <= 200)
        size = static_cast<int>(v);
    bold = IsDlgButtonChecked(IDC_TEXT_BOLD) == BST_CHECKED;
    italic = IsDlgButtonChecked(IDC_TEXT_ITALIC) == BST_CHECKED;
    underline = IsDlgButtonChecked(IDC_TEXT_UNDERLINE) == BST_CHECKED;
    vertical = IsDlgButtonChecked(IDC_TEXT_VERTICAL) == BST_CHECKED;
    const int align = static_cast<int>(SendDlgItemMessage(IDC_TEXT_ALIGN, CB_GETCURSEL));
    // A negative index means nothing is selected, so the old alignment is kept.
    if (align >= 0)
        alignment = align;
    const int font = static_cast<int>(SendDlgItemMessage(IDC_TEXT_FONT, CB_GETCURSEL));
    if (font >= 0) {
        char face[256] = {};
        // Names of 255 or more characters would not fit the buffer with their terminator, so they
        // are ignored.
        if (SendDlgItemMessage(IDC_TEXT_FONT, CB_GETLBTEXTLEN, static_cast<WPARAM>(font)) < 255) {
            SendDlgItemMessage(IDC_TEXT_FONT, CB_GETLBTEXT, static_cast<WPARAM>(font), reinterpret_cast<LPARAM>(face));
            faceName = face;
        }
    }
}

TextStyle CInsTextPage::CurrentStyle() const
{
    TextStyle style;
    style.face = faceName;
    const LRESULT at = m_hWnd ? SendDlgItemMessage(IDC_TEXT_FONT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(faceName.c_str()))
                              : -1;
    // Uses the character set of the first list entry with this face, or 0 when the window does not
    // exist yet or the face is not listed.
    style.charSet = at >= 0 ? static_cast<BYTE>(SendDlgItemMessage(IDC_TEXT_FONT, CB_GETITEMDATA,
                                                                   static_cast<WPARAM>(at)))
                            : 0;
    style.size = size;
    style.bold = bold != 0;
    style.italic = italic != 0;
    style.underline = underline != 0;
    style.vertical = vertical != 0;
    style.alignment = alignment;
    // The four bytes are blue, green, red, alpha, the order OnDrawItem reads them in.
    std::memcpy(style.colour, textColour, 4);
    style.balloonShape = balloonShape;
    style.balloonTail = balloonTail;
    style.balloonColour = balloonColour;
    return style;
}

void CInsTextPage::RenderAndPlace(BOOL showNavigator)
{
    // Does nothing unless the page sits in an overlay sheet.
    auto* sheet = dynamic_cast<COverlaySheet*>(GetSheet());
    if (!sheet)
        return;
    // Controls are read first so the rendered style matches what the page shows. showNavigator is
    // TRUE only from the place button.
    ReadControls();
    sheet->RenderText(CurrentStyle(), text, showNavigator);
}

void CInsTextPage::SetText(const std::string& value)
{
    // Truncated to kMaxText bytes, the limit also set on the edit control.
    text = value.substr(0, kMaxText);
    // m_writing suppresses the EN_CHANGE this causes. textChanged is then cleared, so the timer
    // does not render again after the immediate render below.
    m_writing = true;
    SetDlgItemText(IDC_TEXT_EDIT, text.c_str());
    m_writing = false;
    textChanged = false;
    RenderAndPlace(FALSE);
}

TextSettings CInsTextPage::CurrentSettings() const
{
    TextSettings s;
    // Layer mode, opacity and effects come from the sheet when there is one; otherwise the
    // TextSettings defaults stay. Balloon shape, tail and colour are not part of the settings.
    if (auto* sheet = dynamic_cast<COverlaySheet*>(GetSheet())) {
        s.layerMode = sheet->layerPage.mode;
        s.layerOpacity = sheet->layerPage.opacity;
        s.effects = sheet->CurrentEffects();
    }
    // snprintf cuts a long face to the fixed buffer and always ends it with a terminator.
    std::snprintf(s.faceName, sizeof s.faceName, "%s", faceName.c_str());
    s.italic = italic;
    s.underline = underline;
    s.bold = bold;
    std::memcpy(s.textColour, textColour, 4);
    s.vertical = vertical;
    s.alignment = alignment;
    s.size = size;
    return s;
}

void CInsTextPage::ApplySettings(const TextSettings& s)
{
    if (auto* sheet = dynamic_cast<COverlaySheet*>(GetSheet())) {
        sheet->layerPage.mode = s.layerMode;
        sheet->layerPage.opacity = s.layerOpacity;
        sheet->layerPage.ShowValues();
        sheet->SetEffects(s.effects);
    }
    faceName = s.faceName;
    italic = s.italic;
    underline = s.underline;
    bold = s.bold;
    std::memcpy(textColour, s.textColour, 4);
    vertical = s.vertical;
    alignment = s.alignment;
    size = s.size;
    // Nothing is rendered here; callers render after applying.
    ShowValues();
}

BOOL CInsTextPage::SaveSettings(const char* path)
{
    // Controls are read first so the file holds what is on screen, not the last rendered values.
    ReadControls();
    if (SaveTextSettings(path, CurrentSettings()))
        return TRUE;
    MessageBox(SaveFailureText(path).c_str(), nullptr, MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL CInsTextPage::LoadSettings(const char* path)
{
    ReadControls();
    TextSettings s = CurrentSettings();
    if (!LoadTextSettings(path, &s)) {
        // The message gives a reason found by checking the file against the expected settings
        // size.
        const std::string text = OpenFailureText(path, StoredFileReason(path, kTextSettingsFileSize));
        MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    ApplySettings(s);
    RenderAndPlace(FALSE);
    return TRUE;
}

void CInsTextPage::OnOK()
{
    ReadControls();
    // Only a convenience for the next time: the text goes in all the same.
    if (!SaveTextSettings(defaultPath.c_str(), CurrentSettings()))
        MessageBox(("The text settings could not be saved to\n" + defaultPath).c_str(), nullptr,
                   MB_OK | MB_ICONWARNING);
    CSkinPropertyPage::OnOK();
}

BOOL CInsTextPage::PreTranslateMessage(MSG* msg)
{
    // Enter in the text makes a new line instead of pressing OK.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        CWnd* edit = GetDlgItem(IDC_TEXT_EDIT);
        if (edit && msg->hwnd == edit->m_hWnd) {
            // Replaces the selection, or inserts at the caret, with CR LF; TRUE lets the user undo
            // it. Returning TRUE keeps the key from reaching the dialog manager, which would press
            // the default button.
            edit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\n"));
            return TRUE;
        }
    }
    return CSkinPropertyPage::PreTranslateMessage(msg);
}

BOOL CInsTextPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    // Notifications caused by the page's own writes pass straight to the base class.
    if (m_writing)
        return CSkinPropertyPage::OnCommand(wParam, lParam);
    if (code == EN_CHANGE && id == IDC_TEXT_EDIT) {
        // Typing is only flagged, so OnTimer renders at most once per tick however many keys
        // arrive.
        textChanged = true;
        return TRUE;
    }
    if ((code == EN_CHANGE && id == IDC_TEXT_SIZE) ||
        (code == CBN_SELCHANGE && (id == IDC_TEXT_ALIGN || id == IDC_TEXT_FONT))) {
        RenderAndPlace(FALSE);
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CSkinPropertyPage::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_TEXT_BOLD:
    case IDC_TEXT_ITALIC:
    case IDC_TEXT_UNDERLINE:
    case IDC_TEXT_VERTICAL: RenderAndPlace(FALSE); return TRUE;
    case IDC_TEXT_COLOR: OnTextColour(); return TRUE;
    case IDC_BALLOON_SWATCH: OnBalloonColour(); return TRUE;
    case IDC_TEXT_PLACE: RenderAndPlace(TRUE); return TRUE;
    case IDC_TEXT_CALENDAR: OnCalendar(); return TRUE;
    case IDC_TEXT_SAVE: OnSave(); return TRUE;
    case IDC_TEXT_LOAD: OnLoad(); return TRUE;
    default: break;
    }
    // This is checked after the switch, so ids named there take precedence. The shape is the
    // offset from IDC_BALLOON_NONE minus 1: IDC_BALLOON_NONE gives -1, no balloon, the next id
    // gives 0, and so on.
    if (id >= IDC_BALLOON_NONE && id < IDC_BALLOON_TAIL0) {
        balloonShape = static_cast<int>(id - IDC_BALLOON_NONE) - 1;
        RenderAndPlace(FALSE);
        return TRUE;
    }
    // The four tail ids map to tails 0 to 3. The tail is stored even without a balloon, but the
    // text is only rendered again when a shape is chosen.
    if (id >= IDC_BALLOON_TAIL0 && id <= IDC_BALLOON_TAIL0 + 3) {
        balloonTail = static_cast<int>(id - IDC_BALLOON_TAIL0);
        if (balloonShape >= 0)
            RenderAndPlace(FALSE);
        return TRUE;
    }
    return CSkinPropertyPage::OnCommand(wParam, lParam);
}

BOOL CInsTextPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr || hdr->idFrom != IDC_TEXT_SIZE_SPIN || hdr->code != UDN_DELTAPOS)
        return CSkinPropertyPage::OnNotify(wParam, lParam, pResult);
    // Reads the box first, so a size typed but not yet rendered is the starting point.
    ReadControls();
    // Past either end the size starts again at 1.
    size -= reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
    // iDelta is subtracted. From 200 with delta -1 the size becomes 201 and goes to 1; from 1 with
    // delta 1 it becomes 0 and also goes to 1.
    if (size > 200 || size <= 0)
        size = 1;
    m_writing = true;
    SetDlgItemInt(IDC_TEXT_SIZE, static_cast<UINT>(size), FALSE);
    m_writing = false;
    RenderAndPlace(FALSE);
    // A zero result lets the up-down control carry out the change.
    if (pResult)
        *pResult = 0;
    return TRUE;
}

void CInsTextPage::OnTimer(UINT_PTR id)
{
    if (id != kTimer) {
        CSkinPropertyPage::OnTimer(id);
        return;
    }
    // Renders only if the text changed since the last render; the flag is cleared before
    // rendering.
    if (!textChanged)
        return;
    textChanged = false;
    RenderAndPlace(FALSE);
}

void CInsTextPage::OnTextColour()
{
    // SelectColor gets the colour array itself. On a false return nothing is repainted or
    // rendered.
    if (!SelectColor(textColour, nullptr))
        return;
    RepaintSwatches();
    RenderAndPlace(FALSE);
}

void CInsTextPage::OnBalloonColour()
{
    // The dialog opens fully expanded, starting from the current balloon colour.
    CColorDialog dialog(balloonColour, CC_FULLOPEN | CC_RGBINIT, this);
    if (dialog.DoModal() != IDOK)
        return;
    balloonColour = dialog.GetColor();
    RepaintSwatches();
    // Rendering is needed only when a balloon is shown.
    if (balloonShape >= 0)
        RenderAndPlace(FALSE);
}

void CInsTextPage::OnCalendar()
{
    CSelectMonthDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // Switches to Terminal only if the font list has it. SetText then renders with the list's
    // current selection.
    SelectFace("Terminal");
    SetText(dialog.calendarText);
}

void CInsTextPage::OnSave()
{
    // Save dialog with default extension tset; it asks before overwriting.
    CFileDialog dialog(FALSE, "tset", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSettingsFilter, this);
    if (RunFileDialog(dialog) == IDOK)
        SaveSettings(dialog.GetPathName().GetString());
}

void CInsTextPage::OnLoad()
{
    // The open dialog accepts only an existing file.
    CFileDialog dialog(TRUE, "tset", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kSettingsFilter, this);
    if (RunFileDialog(dialog) == IDOK)
        LoadSettings(dialog.GetPathName().GetString());
}

void CInsTextPage::OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    // The text swatch is drawn with its alpha, the balloon swatch always opaque.
    if (id == static_cast<int>(IDC_TEXT_SWATCH))
        DrawAlphaSwatch(dc, dis->rcItem, textColour[2], textColour[1], textColour[0], textColour[3]);
    else if (id == static_cast<int>(IDC_BALLOON_SWATCH))
        DrawAlphaSwatch(dc, dis->rcItem, GetRValue(balloonColour), GetGValue(balloonColour), GetBValue(balloonColour),
                        255);
    else
        CSkinPropertyPage::OnDrawItem(id, dis);
}

void CInsTextPage::RepaintSwatches()
{
    // Invalidating makes both swatches redraw through OnDrawItem with the current colours.
    for (UINT id : {static_cast<UINT>(IDC_TEXT_SWATCH), static_cast<UINT>(IDC_BALLOON_SWATCH)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->Invalidate();
}

BOOL CInsTextPage::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CWnd* swatch = GetDlgItem(IDC_BALLOON_SWATCH);
    if (wnd && swatch && wnd->m_hWnd == swatch->m_hWnd) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        // Returning TRUE keeps the default handling from replacing the hand cursor.
        return TRUE;
    }
    return CSkinPropertyPage::OnSetCursor(wnd, hitTest, message);
}
