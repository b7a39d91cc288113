// A two-column grid (label, value) over the effect parameters that edits
// one value at a time in place: a text box, a drop-down list, or a "..."
// button that opens a slider or a file dialog. Every committed change is
// posted to the parent.
#pragma once

#include "editor/ui/EffectParam.h"
#include "editor/ui/ParamGridBase.h"

#include <string>
#include <vector>

// Posted to the parent after a committed change (wParam 0, lParam 0).
inline constexpr UINT WM_PARAMGRID_CHANGED = WM_USER + 259;

inline constexpr int IDC_PARAMGRID_SCROLL = CParamGridBase::kScrollId;
inline constexpr int IDC_PARAMGRID_COMBO = CParamGridBase::kComboId;
inline constexpr int IDC_PARAMGRID_EDIT = 1071;
inline constexpr int IDC_PARAMGRID_BUTTON = 1326;

class CParamGridCtrl : public CParamGridBase {
public:
    CParamGridCtrl() : CParamGridBase(IDC_PARAMGRID_EDIT, IDC_PARAMGRID_BUTTON) {}

    // Not owned; kept alive by the dialog while the grid shows it.
    void SetParamList(std::vector<EffectParam*>* list);

    // Whether the row is enabled now: recomputed from its controller.
    bool RowEnabled(EffectParam* param) const;
    // text as it fits into room pixels of dc's font ("..." at its end when cut).
    static std::string FitText(CDC* dc, const std::string& text, int room);

    std::vector<EffectParam*>* m_params = nullptr;

    // The keys of the grid, in a row's editor: Up and Down go from row to
    // row, Left and Right step a choice, Return takes the value (or presses
    // "...") and never reaches the dialog's default button; Tab takes the
    // value and goes on to the dialog's next control.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Focus given to the grid (Tab, a click) goes to a row's editor.
    afx_msg void OnSetFocus(CWnd* old);
    DECLARE_MESSAGE_MAP()

private:
    // A choice one item on (or back), taken at once.
    void StepChoice(int step);

    EffectParam* Param(int row) const { return (*m_params)[static_cast<size_t>(row)]; }
    int RowCount() const override { return m_params ? static_cast<int>(m_params->size()) : 0; }
    bool IsCaptionRow(int row) const override { return Param(row)->state == EffectParam::kCaption; }
    bool RowEditable(int row) const override { return RowEnabled(Param(row)); }
    void PaintRow(CDC* dc, int row) override;
    CWnd* LoadEditor(int row) override;
    bool StoreEditor(int row) override;
    void OpenMore(int row) override;
    void NotifyParent();
};
