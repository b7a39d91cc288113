/*
 * Binds the shared parameter grid to the album's EffectParam records: each row is one entry of
 * m_params, each record's kind picks which child editor (the edit box, the combo or the "..."
 * button) shows its value, and the keys move that editor from row to row. Values go back into the
 * records through StoreEditor when the base's Commit runs, while OpenMore serves button rows with
 * a slider dialog or a file dialog. The slider dialog's template is handed to the resource system
 * by a namespace-scope object at static initialisation.
 */
#include "album/tools/ParamGridCtrl.h"

#include "platform/afx/CommDlg.h"
#include "platform/afx/DC.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/ResourceTables.h"

#include <algorithm>
#include <cstdlib>

namespace shelf {
namespace {

// Built from the same ids the dialog is constructed with, so every control the dialog looks up
// exists in the template.
const qlafx::DialogTemplate kTemplates[] = {CParamSliderBase::Template(CParamSliderDlg::kIds)};
const qlafx::ResourceTable kTable{.dialogs = kTemplates};
// Its construction at static initialisation hands the table to the resource system; nothing calls
// it later.
qlafx::ResourceRegistrar kRegister(kTable);

} // namespace

CParamSliderDlg::CParamSliderDlg(CWnd* parent) : CParamSliderBase(kIds, parent) {}

BEGIN_MESSAGE_MAP(CParamGridCtrl, CParamGridBase)
    ON_WM_SETFOCUS()
    ON_BN_CLICKED(CParamGridCtrl::kButtonId, OnMoreClicked)
END_MESSAGE_MAP()

void CParamGridCtrl::SetParamList(std::vector<EffectParam*> list)
{
    // The pending edit is stored and the editor closed while m_selected still indexes the old
    // list; swapping first would write the editor's text into a record of the new list.
    Commit();
    CloseEditor();
    m_params = std::move(list);
    ShowFromTop();
}

void CParamGridCtrl::OnSetFocus(CWnd* old)
{
    CParamGridBase::OnSetFocus(old);
    // An editor already open keeps the focus, so coming back to the grid does not move the row.
    if (m_editor && m_editor->IsWindowVisible()) {
        m_editor->SetFocus();
        return;
    }
    // Shift+Tab comes in at the last row.
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    int row = m_selected;
    // A stale or unusable selection is replaced: searching backwards from RowCount() finds the
    // last editable row, forwards from -1 the first; -1 back means no row can be edited and focus
    // stays on the grid.
    if (row < 0 || row >= RowCount() || IsCaptionRow(row) || !RowEditable(row))
        row = NextEditableRow(back ? RowCount() : -1, back);
    if (row >= 0)
        EditRow(row);
}

void CParamGridCtrl::TabFrom(bool back)
{
    // A refused value keeps the editor on its row so it can be corrected.
    if (!Commit())
        return;
    Invalidate(FALSE);
    const int next = NextEditableRow(m_selected, back);
    if (next >= 0) {
        EditRow(next);
        return;
    }
    // Past the first or last editable row: WM_NEXTDLGCTL with lParam TRUE moves the dialog's focus
    // to that control and updates its default button, as the dialog's own Tab handling does.
    CWnd* dialog = GetParent();
    if (HWND target = dialog ? ::GetNextDlgTabItem(dialog->m_hWnd, m_hWnd, back) : nullptr)
        dialog->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

BOOL CParamGridCtrl::PreTranslateMessage(MSG* msg)
{
    const bool inEditor = m_editor && msg->hwnd == m_editor->m_hWnd;
    const bool keyDown = msg->message == WM_KEYDOWN;
    // Only key-down and character messages aimed at the open editor are handled here; everything
    // else takes the base's path.
    if (!inEditor || (!keyDown && msg->message != WM_CHAR))
        return CParamGridBase::PreTranslateMessage(msg);
    // Ctrl+Tab is left to the base. The key-down and the WM_CHAR that follows are both swallowed,
    // but only the key-down moves, so one Tab moves one row.
    if (msg->wParam == static_cast<WPARAM>(VK_TAB) && ::GetKeyState(VK_CONTROL) >= 0) {
        if (keyDown)
            TabFrom(::GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    }
    if (msg->wParam != static_cast<WPARAM>(VK_RETURN))
        return CParamGridBase::PreTranslateMessage(msg);
    // Enter on a button row opens its chooser, as a click does.
    if (keyDown && m_editor == &m_button) {
        OnMoreClicked();
    } else if (keyDown && Commit()) {
        // The editor shows the value as taken (a number kept to its bounds).
        if (m_editor == &m_edit) {
            m_edit.SetWindowText(Param(m_selected)->Text().c_str());
            m_edit.SetSel(0, -1);
        }
        Invalidate(FALSE);
    }
    // Enter is eaten whether or not the commit succeeded, so the dialog's default button never
    // sees it.
    return TRUE;
}

void CParamGridCtrl::PaintRow(CDC* dc, int row)
{
    EffectParam* param = Param(row);
    if (param->control == EffectParam::kHeading) {
        PaintCaption(dc, row, param->name.c_str(), false);
        return;
    }
    PaintCells(dc, row);
    const std::string text = param->Text();
    PaintTexts(dc, row, param->name.c_str(), text.c_str(), param->Applies(), DT_END_ELLIPSIS);
}

CWnd* CParamGridCtrl::LoadEditor(int row)
{
    EffectParam* param = Param(row);
    // kinds 0 and 1 edit as text, 2 picks from the enum's items, and every other kind shows only
    // the button that leads to OpenMore.
    switch (param->kind) {
    case 0:
    case 1:
        m_edit.SetWindowText(param->Text().c_str());
        return &m_edit;
    case 2:
        m_combo.ResetContent();
        for (const std::string& item : static_cast<EnumParam*>(param)->Items())
            m_combo.AddString(item.c_str());
        m_combo.SetCurSel(static_cast<EnumParam*>(param)->index);
        return &m_combo;
    default:
        return &m_button;
    }
}

bool CParamGridCtrl::StoreEditor(int row)
{
    EffectParam* param = Param(row);
    if (m_editor == &m_edit) {
        CString text;
        m_edit.GetWindowText(text);
        if (param->kind == 0) {
            // A typed number out of range is kept to its bounds.
            auto* integer = static_cast<IntParam*>(param);
            // atoi gives 0 for text that is not a number, so such text is clamped too: with bounds
            // 5 to 10, "abc" stores 5 and "42" stores 10.
            integer->number = std::clamp(std::atoi(text.GetString()), integer->minimum, integer->maximum);
        } else {
            param->SetValue(text.GetString());
        }
    } else if (m_editor == &m_combo && param->kind == 2) {
        const int index = m_combo.GetCurSel();
        // -1 means no item is chosen; the record keeps its index.
        if (index >= 0)
            static_cast<EnumParam*>(param)->index = index;
    }
    // Out-of-range numbers are clamped rather than refused, so a commit through this grid always
    // succeeds.
    return true;
}

void CParamGridCtrl::OpenMore(int row)
{
    EffectParam* param = Param(row);
    // The slider's result is clamped again, so a value outside the bounds never reaches the
    // record.
    if (param->kind == 4) {
        auto* integer = static_cast<IntParam*>(param);
        CParamSliderDlg dlg(this);
        int value = integer->number;
        if (dlg.Pick(param->name.c_str(), integer->minimum, integer->maximum, value))
            integer->number = std::clamp(value, integer->minimum, integer->maximum);
    } else if (param->kind == 5) {
        auto* path = static_cast<StringParam*>(param);
        // The current path seeds the dialog; Cancel leaves the record unchanged.
        CFileDialog dlg(TRUE, nullptr, path->text.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
        if (dlg.DoModal() == IDOK)
            path->text = dlg.GetPathName().GetString();
    }
}

} // namespace shelf
