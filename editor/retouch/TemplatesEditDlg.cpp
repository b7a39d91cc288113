/*
 * Runs the frame template library manager, a dialog that lists one FrameCategory at a time and
 * creates, edits, renames, moves and deletes templates and sub-folders in it. The category shown
 * is held in a file-wide pointer. RunEditFrameTemplates points it at a freshly scanned root on its
 * own stack for the length of DoModal, and every command reaches it through Current(). Each list
 * box entry keeps an index into items, and Refill rebuilds both after each change. Rescan also
 * rereads the category from disk. Library failures are shown with the errno they left, which is
 * cleared just before each call.
 */
#include "editor/retouch/TemplatesEditDlg.h"

#include "editor/retouch/FreeFrameTemplateDlg.h"
#include "editor/retouch/TemplateEditDlg.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/Menu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Points into a root owned by RunEditFrameTemplates, so it is valid only while that call runs;
// opening a folder moves it to that folder.
FrameCategory* g_current = nullptr;

void ShowFrameMessage(const char* text)
{
    AfxMessageBox(text);
}

// What could not be done to the frame library, with the system's reason (none
// given: a template file that cannot be followed).
void ShowFailure(CWnd* owner, const std::string& what, int error)
{
    const std::string text = what + ":\n" + (error ? std::strerror(error) : "the file is damaged");
    owner->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONERROR);
}

} // namespace

FrameCategory* GetCurrentFrameCategory()
{
    return g_current;
}

void SetCurrentFrameCategory(FrameCategory* category)
{
    g_current = category;
}

void InstallFrameMessages()
{
    SetFrameMessageHandler(&ShowFrameMessage);
}

void TellDamagedTemplates(CWnd* owner, const FrameCategory& category)
{
    // A template left out of the list without a word would seem lost.
    const std::string text = DamagedFilesText(DamagedTemplates(category), 0);
    if (!text.empty())
        owner->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

bool TemplateNameFits(CWnd* owner, const char* name)
{
    const size_t bytes = std::strlen(name);
    // strlen leaves out the terminating zero that the field must also hold, so a name fits only
    // when it is shorter than the field: with the 32-byte field the message implies, 31 bytes pass
    // and 32 are refused.
    if (bytes < sizeof TemplateInfo{}.name)
        return true;
    // A cut name would be another name than the one typed.
    const std::string text = "The name \"" + std::string(name) + "\" is too long: a frame template's name holds " +
                             std::to_string(sizeof TemplateInfo{}.name - 1) +
                             " bytes (31 Latin letters, 10 Chinese characters), and this one takes " +
                             std::to_string(bytes) + ".";
    owner->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

BEGIN_MESSAGE_MAP(CTemplatesEditDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_TEMPLATES_LIST, OnSelChange)
    ON_LBN_DBLCLK(IDC_TEMPLATES_LIST, OnDblClk)
    ON_BN_CLICKED(IDC_TEMPLATES_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_TEMPLATES_NEW_SIMPLE, CreateSimple)
    ON_BN_CLICKED(IDC_TEMPLATES_NEW_FREE, CreateFreeShape)
    ON_BN_CLICKED(IDC_TEMPLATES_DELETE, DeleteSelectedTemplate)
    ON_BN_CLICKED(IDC_TEMPLATES_RENAME, RenameSelected)
    ON_BN_CLICKED(IDC_TEMPLATES_MOVE, OnMoveTo)
    ON_BN_CLICKED(IDC_FOLDER_CREATE, CreateFolder)
    ON_BN_CLICKED(IDC_FOLDER_DELETE, DeleteSelectedFolder)
END_MESSAGE_MAP()

CTemplatesEditDlg::CTemplatesEditDlg(CWnd* parent) : CDialog(IDD_TEMPLATES_EDIT, parent)
{
    InstallFrameMessages();
}

BOOL CTemplatesEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Every command would dereference a null category through Current(), so the dialog ends before
    // the list is even subclassed.
    if (!GetCurrentFrameCategory()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    list.SubclassDlgItem(IDC_TEMPLATES_LIST, this);
    Refill();
    return TRUE;
}

void CTemplatesEditDlg::Refill()
{
    list.ResetContent();
    items = ListCategory(Current());
    for (size_t i = 0; i < items.size(); ++i) {
        const int at = list.AddString(ListText(items[i]).c_str());
        // The link is the position AddString returns, not i, so it holds whatever order the list
        // box keeps the strings in.
        list.SetItemData(at, i);
    }
    UpdateButtons();
}

void CTemplatesEditDlg::Rescan()
{
    // Clearing before Scan keeps templates already held from being listed a second time next to
    // their rescanned files.
    Current().Clear();
    Current().Scan();
    Refill();
}

const FrameListItem* CTemplatesEditDlg::ItemAt(int index) const
{
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    const DWORD_PTR item = list.GetItemData(index);
    // Item data that falls outside items gives null instead of reading past the vector.
    return item < items.size() ? &items[item] : nullptr;
}

const FrameListItem* CTemplatesEditDlg::Selected() const
{
    return ItemAt(list.GetCurSel());
}

void CTemplatesEditDlg::UpdateButtons()
{
    const TemplateListButtons on = ButtonsFor(Selected(), Current());
    const std::pair<UINT, bool> states[] = {{IDC_TEMPLATES_EDIT, on.edit},
                                            {IDC_TEMPLATES_RENAME, on.rename},
                                            {IDC_TEMPLATES_DELETE, on.deleteTemplate},
                                            {IDC_TEMPLATES_MOVE, on.moveTo},
                                            {IDC_FOLDER_DELETE, on.deleteFolder}};
    for (const auto& [id, enabled] : states)
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(enabled);
}

void CTemplatesEditDlg::OnSelChange()
{
    UpdateButtons();
}

void CTemplatesEditDlg::OpenSelected()
{
    const FrameListItem* item = Selected();
    if (!item)
        return;
    if (item->kind == FrameItemKind::Template) {
        EditTemplate(item->frame);
        return;
    }
    // An Up entry goes to the parent and anything else to its own category; when the target is
    // null the current category stays as it is.
    FrameCategory* next = item->kind == FrameItemKind::Up ? Current().m_parent : item->category;
    if (!next)
        return;
    SetCurrentFrameCategory(next);
    Refill();
}

void CTemplatesEditDlg::OnDblClk()
{
    OpenSelected();
}

void CTemplatesEditDlg::OnEdit()
{
    const FrameListItem* item = Selected();
    // With nothing selected, Edit makes a new simple template; a selected folder or Up entry does
    // nothing here, whereas a double-click opens it.
    if (!item)
        CreateSimple();
    else if (item->kind == FrameItemKind::Template)
        EditTemplate(item->frame);
}

void CTemplatesEditDlg::EditTemplate(FrameTemplate* frame)
{
    // Image-based templates go to the free-shape dialog; the others are edited as a copy in
    // CTemplateEditDlg.
    if (frame->m_imageBased) {
        EditFreeShapeTemplate(frame);
        return;
    }
    CTemplateEditDlg dialog(this);
    dialog.m_template.CopyFrom(*frame);
    // The lambda holds this and frame by reference and runs only inside DoModal, while both are
    // still alive; a nonzero ChangeTemplate result lets OK close the dialog.
    dialog.m_store = [&](const FrameTemplate& edited) { return ChangeTemplate(Current(), *frame, edited) != 0; };
    dialog.DoModal();
}

void CTemplatesEditDlg::EditFreeShapeTemplate(FrameTemplate* frame)
{
    CFreeFrameTemplateDlg dialog(Current(), this);
    dialog.m_template.CopyFrom(*frame);
    dialog.m_name = frame->m_info.name;
    const std::string temp = theAppSettings.m_tempFolder;
    const std::string landscape = temp + "h.bmp", portrait = temp + "v.bmp";
    // The template's two images are written to the temp folder for the dialog to load; when that
    // fails no dialog is shown and there is nothing to remove.
    if (!frame->ExtractImages(landscape.c_str(), portrait.c_str()))
        return;
    dialog.m_landscapePath = landscape.c_str();
    dialog.m_portraitPath = portrait.c_str();
    dialog.m_signature = frame->m_signature.enabled ? 1 : 0;
    dialog.DoModal();
    std::error_code ec;
    // The error_code overloads keep a missing or locked temp file from throwing, and both files go
    // whatever DoModal returned.
    std::filesystem::remove(landscape, ec);
    std::filesystem::remove(portrait, ec);
    Rescan();
}

void CTemplatesEditDlg::CreateSimple()
{
    CTemplateEditDlg dialog(this);
    dialog.m_template.ResetToDefaults();
    bool overwrote = false;
    // The template is written while the window is open: a save that does
    // not happen leaves the user in it, with the design.
    dialog.m_store = [&](const FrameTemplate& made) {
        // Folder() is joined straight to the name, so a template named Gold is stored as Gold.frm
        // inside the current category's folder.
        const std::string path = Current().Folder() + made.m_info.name + ".frm";
        // This is set again on each OK press, so after DoModal it describes the press that closed
        // the dialog.
        overwrote = std::filesystem::exists(path);
        if (overwrote && !MayReplaceFile(path, &dialog))
            return false;
        // A heap copy is handed to AddTemplate because the dialog's own template is destroyed
        // together with the dialog.
        auto* frame = new FrameTemplate;
        frame->CopyFrom(made);
        return AddTemplate(Current(), frame) != 0;
    };
    if (dialog.DoModal() != IDOK)
        return;
    // An overwritten file is listed once.
    if (overwrote)
        Rescan();
    else
        Refill();
}

void CTemplatesEditDlg::CreateFreeShape()
{
    CFreeFrameTemplateDlg dialog(Current(), this);
    if (dialog.DoModal() == IDOK)
        Rescan();
}

void CTemplatesEditDlg::DeleteSelectedTemplate()
{
    const FrameListItem* item = Selected();
    if (!item || item->kind != FrameItemKind::Template)
        return;
    // The path is copied before the call, since the message is built after DeleteTemplate has
    // dealt with the template it came from.
    const std::string path = item->frame->m_path;
    // With errno cleared, a failure that sets none reaches ShowFailure as 0 and is reported as a
    // damaged file, not as a stale error.
    errno = 0;
    if (!DeleteTemplate(Current(), item->frame)) {
        ShowFailure(this, "Can not delete frame template file \"" + path + "\"", errno);
        return;
    }
    Refill();
}

void CTemplatesEditDlg::RenameSelected()
{
    const FrameListItem* item = Selected();
    if (!item || item->kind != FrameItemKind::Template)
        return;
    FrameTemplate* frame = item->frame;
    // Room for more than a name holds, so a longer one is told, not cut.
    char typed[129];
    // The prompt starts from the current name; snprintf also keeps the buffer terminated.
    std::snprintf(typed, sizeof typed, "%s", frame->m_info.name);
    if (!PromptForText(typed, static_cast<int>(sizeof typed) - 1, "Rename", "Please input a new name:", TRUE, TRUE) ||
        !TemplateNameFits(this, typed))
        return;
    // Onto another design's name: asked as a new design of that name is,
    // so the list never holds two of one name.
    char name[sizeof TemplateInfo{}.name];
    // The clash check compares the sanitized name, which is the one the renamed template gets.
    SanitizeName(name, typed);
    for (FrameTemplate* other : Current().m_templates) {
        // The template being renamed is skipped, so keeping its own name is not taken for a clash.
        if (other == frame || std::strcmp(other->m_info.name, name) != 0)
            continue;
        // Declining the replacement cancels the whole rename.
        if (!MayReplaceFile(other->m_path, this))
            return;
        const std::string path = other->m_path;
        errno = 0;
        if (!DeleteTemplate(Current(), other)) {
            ShowFailure(this, "Can not delete frame template file \"" + path + "\"", errno);
            Refill();
            return;
        }
        // The loop stops here because the delete changed m_templates while it was being walked.
        break;
    }
    errno = 0;
    if (!RenameTemplate(*frame, name))
        ShowFailure(this, "Can not rename frame template file \"" + frame->m_path + "\"", errno);
    Refill();
    // The renamed template is found again by pointer, since its position in the list may have
    // moved.
    for (int i = 0; i < list.GetCount(); ++i)
        if (const FrameListItem* listed = ItemAt(i); listed && listed->frame == frame)
            list.SetCurSel(i);
    UpdateButtons();
}

void CTemplatesEditDlg::OnMoveTo()
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    const std::vector<std::string> targets = MoveTargets(Current());
    for (size_t i = 0; i < targets.size(); ++i)
        menu.AppendMenu(MF_STRING, ID_MOVE_TO_FIRST + i, targets[i].c_str());
    RECT r{};
    if (CWnd* button = GetDlgItem(IDC_TEMPLATES_MOVE))
        button->GetWindowRect(&r);
    // The menu opens at the button's top-right corner; when the button is missing, r stays zero
    // and the menu opens at the screen origin.
    menu.TrackPopupMenu(TPM_LEFTALIGN, r.right, r.top, this);
}

BOOL CTemplatesEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // An lParam of 0 marks a menu command rather than a control notification; the range uses
    // m_children.size(), so each target must match a child at the same index.
    if (lParam == 0 && id >= ID_MOVE_TO_FIRST && id < ID_MOVE_TO_FIRST + Current().m_children.size()) {
        MoveSelectedTo(id - ID_MOVE_TO_FIRST);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CTemplatesEditDlg::MoveSelectedTo(size_t child)
{
    const FrameListItem* item = Selected();
    // child is checked again because this method is public and can be reached without OnCommand's
    // range check.
    if (!item || item->kind != FrameItemKind::Template || child >= Current().m_children.size())
        return;
    // Both strings are copied before the move so the message can still name them once MoveTemplate
    // has changed the template.
    const std::string path = item->frame->m_path, folder = Current().m_children[child]->Folder();
    errno = 0;
    if (MoveTemplate(Current(), item->frame, *Current().m_children[child]))
        Refill();
    else
        ShowFailure(this, "Can not move frame template file \"" + path + "\" to \"" + folder + "\"", errno);
}

void CTemplatesEditDlg::CreateFolder()
{
    // 128 is one less than the buffer, which leaves room for the terminator.
    char typed[129] = {};
    if (!PromptForText(typed, 128, "Name", "Create sub folder", TRUE, FALSE))
        return;
    char name[32];
    // Example: a 31-byte name fits the 32-byte buffer with its terminator, but a 32-byte name is
    // refused.
    if (std::strlen(typed) >= sizeof name) {
        // A cut name would make another folder than the one asked for.
        MessageBox("The folder name is too long: at most 31 characters.", nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    SanitizeName(name, typed);
    // An empty name, "." or ".." would name the current or parent folder rather than a new
    // sub-folder.
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return;
    errno = 0;
    if (NewSubFolder(Current(), name))
        Refill();
    else
        ShowFailure(this, "Can not create folder \"" + Current().Folder() + name + "\"", errno);
}

void CTemplatesEditDlg::DeleteSelectedFolder()
{
    const FrameListItem* item = Selected();
    if (!item || item->kind != FrameItemKind::Folder)
        return;
    // A failed folder delete leaves the list as it is and shows no message.
    if (DeleteSubFolder(Current(), item->category))
        Refill();
}

int RunEditFrameTemplates(CMainFrame* frame)
{
    // root lives on this stack frame; the current pointer refers to it only for the dialog's life
    // and is reset to null before root goes.
    FrameCategory root(theAppSettings.m_programFolder);
    root.Scan();
    TellDamagedTemplates(frame, root);
    SetCurrentFrameCategory(&root);
    CTemplatesEditDlg dialog(frame);
    const int result = static_cast<int>(dialog.DoModal());
    SetCurrentFrameCategory(nullptr);
    return result;
}
