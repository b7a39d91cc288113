// The core that the parameter grids share: rows of a label cell and a value
// cell 20 pixels high, a scroll bar while they do not all fit, and one
// in-place editor (a text box, a drop-down list or a "..." button) over the
// selected row's value. A grid brings its own records: how many rows there
// are, how a row paints, which editor it opens and what a commit stores.
#pragma once

#include "platform/afx/CommCtrl.h"
#include "platform/afx/Controls.h"
#include "platform/afx/Wnd.h"

class CDC;

class CParamGridBase : public CWnd {
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kScrollWidth = 21;
    static constexpr int kScrollId = 11, kComboId = 13;

    // The row's rectangle: y from (row - top) * 20 + 1, 20 high.
    CRect RowRect(int row) const;
    CRect LabelRect(int row) const;
    CRect ValueRect(int row) const;
    void SetLabelWidth(int width) { m_labelWidth = width; }
    // Opens the in-place editor of a row, as a click on it does.
    void SelectRow(int row);
    // Takes the value the open editor holds, as Return does; false when it
    // could not be taken.
    bool Commit() { return CommitEditor(); }

    CScrollBar m_scrollBar;
    CEdit m_edit;
    CComboBox m_combo;
    CButton m_button;
    COLORREF m_gridColor = RGB(220, 220, 220);
    int m_top = 0;
    int m_visibleRows = 0;
    int m_labelWidth = 150;
    int m_selected = -1;
    CWnd* m_editor = nullptr;

protected:
    CParamGridBase(int editId, int buttonId) : m_editId(editId), m_buttonId(buttonId) {}

    virtual int RowCount() const = 0;
    virtual bool IsCaptionRow(int row) const = 0;
    // Whether the row takes an editor now.
    virtual bool RowEditable(int row) const = 0;
    virtual void PaintRow(CDC* dc, int row) = 0;
    // Fills the row's editor with its value and returns it.
    virtual CWnd* LoadEditor(int row) = 0;
    // Stores the open editor's value into the row; false when it could not be taken.
    virtual bool StoreEditor(int row) = 0;
    // The "..." button of the row: opens its dialog and stores what it gives.
    virtual void OpenMore(int row) = 0;

    // Stores the open editor's value, if one is open over a selected row;
    // false when it could not be taken.
    bool CommitEditor();
    // The first row after row (before it when back) that takes an editor; -1 when none.
    int NextEditableRow(int row, bool back) const;
    // Opens the row's editor with the keys, scrolled into sight.
    void EditRow(int row);
    // After a new list: the top row first, nothing selected, and a Tab stop
    // only while a row takes an editor.
    void ShowFromTop();
    void CloseEditor();
    CFont* ParentFont() const;

    // The two cells' 3-D lines.
    void PaintCells(CDC* dc, int row);
    // A black bar over the row with its text in white; framed in grey and black.
    void PaintCaption(CDC* dc, int row, const char* text, bool framed);
    // The label and value texts; the selected row's label in white on navy.
    // cut is added to the texts' DrawText format.
    void PaintTexts(CDC* dc, int row, const char* label, const char* value, bool enabled, UINT cut);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    // Each grid maps its own button id here.
    afx_msg void OnMoreClicked();
    DECLARE_MESSAGE_MAP()

private:
    bool ScrollBarShown() const { return RowCount() > m_visibleRows; }
    void UpdateScrollBar();
    void OpenEditor(int row);
    void PlaceEditor();

    int m_editId;
    int m_buttonId;
};
