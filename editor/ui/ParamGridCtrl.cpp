/*
 * Binds the shared grid core to a list of effect parameters, one row each, painted with its label
 * and formatted value. Kinds 0 and 1 are edited in a text box, kind 2 in a choice list, and other
 * kinds through the "..." button. Whether a row is enabled comes from a controlling choice
 * parameter and is recomputed on every paint. PreTranslateMessage turns the editor's keys into row
 * moves and commits, while StoreEditor and OpenMore write values back into the parameters.
 */
#include "editor/ui/ParamGridCtrl.h"

#include "editor/ui/FileDialog.h"
#include "editor/ui/ParamSliderDlg.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DC.h"
#include "platform/afx/MsgMap.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kTextIndent = 5;
constexpr int kIntegerChars = 7;
constexpr int kTextChars = 128;
constexpr int kIntegerRead = 100;
constexpr char kEllipsis[] = "...";

}  // namespace

BEGIN_MESSAGE_MAP(CParamGridCtrl, CParamGridBase)
    ON_WM_SETFOCUS()
    ON_BN_CLICKED(IDC_PARAMGRID_BUTTON, OnMoreClicked)
END_MESSAGE_MAP()

std::string CParamGridCtrl::FitText(CDC* dc, const std::string& text, int room)
{
    const auto width = [dc](const std::string& s) { return dc->GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx; };
    // Text that fits, with the indent, is kept whole. Otherwise characters come off the end until
    // the rest fits room less the ellipsis and a 10-pixel margin. Example: room 150 and an
    // ellipsis 12 wide allow 128 pixels; if nothing fits, only "..." is shown.
    if (width(text) < room - kTextIndent)
        return text;
    const int fit = room - width(kEllipsis) - 10;
    std::string cut = text;
    while (!cut.empty() && width(cut) > fit)
        cut.pop_back();
    return cut + kEllipsis;
}

bool CParamGridCtrl::RowEnabled(EffectParam* param) const
{
    const EffectParam* controller = param->controller;
    if (!controller)
        return true;
    // Only a choice controller (kind 2) contributes its selected index; any other kind counts as
    // index 0. The row is enabled when that index is among its enabling items.
    const int index = controller->kind == 2 ? static_cast<const EnumParam*>(controller)->index : 0;
    return std::any_of(std::begin(param->enablingItems), std::end(param->enablingItems),
                       [index](BYTE item) { return item == index; });
}

void CParamGridCtrl::SetParamList(std::vector<EffectParam*>* list)
{
    // The edit is committed into the old list before the pointer changes, so it is not stored into
    // the new list's row of the same number.
    CommitEditor();
    CloseEditor();
    m_params = list;
    ShowFromTop();
}

void CParamGridCtrl::OnSetFocus(CWnd* old)
{
    CParamGridBase::OnSetFocus(old);
    if (m_editor && m_editor->IsWindowVisible()) {
        m_editor->SetFocus();
        return;
    }
    int row = m_selected;
    // The selected row is reused when it can still be edited; otherwise the first editable row
    // gets the focus. A grid with no editable row keeps the focus itself.
    if (row < 0 || row >= RowCount() || IsCaptionRow(row) || !RowEditable(row))
        row = NextEditableRow(-1, false);
    if (row >= 0)
        EditRow(row);
}

void CParamGridCtrl::StepChoice(int step)
{
    const int count = m_combo.GetCount();
    // Clamped at both ends: with 4 items, index 3 and a step of +1, the index stays 3 and nothing
    // happens. No selection (-1) stepped forward gives 0.
    const int index = std::clamp(m_combo.GetCurSel() + step, 0, std::max(count - 1, 0));
    if (count == 0 || index == m_combo.GetCurSel())
        return;
    m_combo.SetCurSel(index);
    CommitEditor();
    Invalidate(FALSE);
}

BOOL CParamGridCtrl::PreTranslateMessage(MSG* msg)
{
    const bool inEditor = m_editor && msg->hwnd == m_editor->m_hWnd;
    const bool keyDown = msg->message == WM_KEYDOWN;
    // Only key presses and characters aimed at the open editor are handled here; all other
    // messages take the usual path.
    if (!inEditor || (!keyDown && msg->message != WM_CHAR))
        return CParamGridBase::PreTranslateMessage(msg);
    const WPARAM key = msg->wParam;
    const bool dropped = m_editor == &m_combo && m_combo.GetDroppedState();
    // Ctrl+Tab is left to the editor. TRUE is returned for both the key and its character, so no
    // tab reaches the editor. When the commit fails, the focus stays here.
    if (key == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) {
        CWnd* dialog = GetParent();
        if (keyDown && CommitEditor() && dialog) {
            Invalidate(FALSE);
            if (HWND next = ::GetNextDlgTabItem(dialog->m_hWnd, m_hWnd, ::GetKeyState(VK_SHIFT) < 0))
                dialog->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        }
        return TRUE;
    }
    // While a list is dropped, the arrows move within the list instead.
    if (keyDown && (key == VK_UP || key == VK_DOWN) && !dropped) {
        const int next = NextEditableRow(m_selected, key == VK_UP);
        if (next >= 0)
            EditRow(next);
        return TRUE;
    }
    if (keyDown && (key == VK_LEFT || key == VK_RIGHT) && m_editor == &m_combo && !dropped) {
        StepChoice(key == VK_LEFT ? -1 : 1);
        return TRUE;
    }
    if (key != VK_RETURN || dropped)
        return CParamGridBase::PreTranslateMessage(msg);
    if (keyDown && m_editor == &m_button) {
        OnMoreClicked();
    } else if (keyDown && CommitEditor()) {
        // The box shows the value as taken.
        if (m_editor == &m_edit) {
            char value[256];
            Param(m_selected)->Format(value);
            m_edit.SetWindowText(value);
            m_edit.SetSel(0, -1);
        }
        Invalidate(FALSE);
    }
    return TRUE;
}

void CParamGridCtrl::PaintRow(CDC* dc, int row)
{
    EffectParam* param = Param(row);
    PaintCells(dc, row);
    if (param->state == EffectParam::kCaption) {
        PaintCaption(dc, row, param->label.c_str(), true);
        return;
    }
    // The state is recomputed from the controller on every paint; captions keep theirs through the
    // check above.
    param->state = RowEnabled(param) ? EffectParam::kEnabled : EffectParam::kDisabled;
    char value[256];
    param->Format(value);
    const std::string label = FitText(dc, param->label, LabelRect(row).Width());
    const std::string shown = FitText(dc, value, ValueRect(row).Width());
    PaintTexts(dc, row, label.c_str(), shown.c_str(), param->state == EffectParam::kEnabled, 0);
}

CWnd* CParamGridCtrl::LoadEditor(int row)
{
    EffectParam* param = Param(row);
    char value[256];
    param->Format(value);
    switch (param->kind) {
    case 0:
    case 1:
        m_edit.LimitText(param->kind == 0 ? kIntegerChars : kTextChars);
        m_edit.SetWindowText(value);
        return &m_edit;
    case 2:
        m_combo.ResetContent();
        for (const std::string& item : SplitOptions(static_cast<EnumParam*>(param)->options))
            m_combo.AddString(item.c_str());
        m_combo.SetCurSel(m_combo.FindStringExact(-1, value));
        return &m_combo;
    default:
        return &m_button;
    }
}

bool CParamGridCtrl::StoreEditor(int row)
{
    EffectParam* param = Param(row);
    bool changed = false;
    switch (param->kind) {
    case 0: {
        // The integer is stored as it is typed; nothing else of the
        // parameter is called.
        char text[kIntegerRead + 1] = {};
        // At most 99 characters are read; atoi gives 0 for text that does not start with a number.
        m_edit.GetWindowText(text, kIntegerRead);
        auto* integer = static_cast<IntParam*>(param);
        const int typed = std::atoi(text);
        if (typed != integer->number) {
            integer->number = typed;
            changed = true;
        }
        break;
    }
    case 1: {
        CString text;
        m_edit.GetWindowText(text);
        auto* string = static_cast<StringParam*>(param);
        if (string->text != static_cast<const char*>(text)) {
            string->text = static_cast<const char*>(text);
            changed = true;
        }
        break;
    }
    case 2: {
        auto* choice = static_cast<EnumParam*>(param);
        const int index = m_combo.GetCurSel();
        if (index != choice->index) {
            choice->index = index;
            changed = true;
        }
        break;
    }
    default:
        break;
    }
    if (changed)
        NotifyParent();
    // Never refuses a value, so a commit here always lets the selection move on.
    return true;
}

void CParamGridCtrl::NotifyParent()
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_PARAMGRID_CHANGED, 0, 0);
}

void CParamGridCtrl::OpenMore(int row)
{
    EffectParam* param = Param(row);
    if (param->kind == 4) {
        auto* integer = static_cast<IntParam*>(param);
        CParamSliderDlg dlg(this);
        int value = integer->number;
        // The slider starts at the current number. The parameter changes, and the parent is told,
        // only on OK with a new value.
        if (dlg.Pick(param->label.c_str(), integer->minimum, integer->maximum, value) && value != integer->number) {
            integer->number = value;
            NotifyParent();
        }
    } else if (param->kind == 5) {
        auto* path = static_cast<StringParam*>(param);
        // An open or save dialog, as openDialog says, starting from the current path. An empty
        // filter passes null, so no filter list is used.
        CFileDialog dlg(path->openDialog ? TRUE : FALSE, nullptr, path->text.c_str(),
                        OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, path->filter.empty() ? nullptr : path->filter.c_str(),
                        this);
        if (RunFileDialog(dlg) == IDOK)
            path->text = static_cast<const char*>(dlg.GetPathName());
    }
}
