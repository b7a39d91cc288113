// The album's parameter grid over the batch parameter records: the shared
// grid with the album's child ids, no change message to the parent, and
// commits that store whatever the editor holds.
#pragma once

#include "album/tools/BatchParam.h"
#include "editor/ui/ParamGridBase.h"
#include "editor/ui/ParamSliderBase.h"

#include <vector>

namespace shelf {

class CParamSliderDlg : public CParamSliderBase {
public:
    static constexpr UINT kTemplate = 155;
    static constexpr int kSlider = 1019, kMinLabel = 1020, kMaxLabel = 1021;
    static constexpr Ids kIds{kTemplate, kSlider, kMinLabel, kMaxLabel};

    explicit CParamSliderDlg(CWnd* parent = nullptr);
};

class CParamGridCtrl : public CParamGridBase {
public:
    static constexpr int kEditId = 1007, kButtonId = 14;

    CParamGridCtrl() : CParamGridBase(kEditId, kButtonId) {}

    // Not owned; the dialog keeps the records while the grid shows them.
    void SetParamList(std::vector<EffectParam*> list);

    std::vector<EffectParam*> m_params;

    // The keys of a property grid: Enter takes the value (or presses "...")
    // and never reaches the dialog's default button; Tab and Shift+Tab go
    // from row to row and on to the dialog's next control at either end.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Focus given to the grid (Tab, a click) goes to a row's editor.
    afx_msg void OnSetFocus(CWnd* old);
    DECLARE_MESSAGE_MAP()

private:
    // Tab in an editor: the next row, else the dialog's next control.
    void TabFrom(bool back);

    EffectParam* Param(int row) const { return m_params[static_cast<size_t>(row)]; }
    int RowCount() const override { return static_cast<int>(m_params.size()); }
    bool IsCaptionRow(int row) const override { return Param(row)->control == EffectParam::kHeading; }
    bool RowEditable(int row) const override { return Param(row)->Applies(); }
    void PaintRow(CDC* dc, int row) override;
    CWnd* LoadEditor(int row) override;
    bool StoreEditor(int row) override;
    void OpenMore(int row) override;
};

} // namespace shelf
