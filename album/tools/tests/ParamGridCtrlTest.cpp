// The album's parameter grid: its child ids, what its commits store, rows
// that cannot be edited, and that the parent hears nothing of a change.
#include "album/tools/ParamGridCtrl.h"

#include "editor/ui/tests/RecordingParent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The change message of the editor's grid, which the album's never sends.
constexpr UINT kEditorGridChanged = WM_USER + 259;

// Each test gets a recording parent window and the grid as its child. Parameters made by Add stay
// owned by the fixture, and Show hands the grid raw pointers to them, so they outlive every use of
// the grid within a test.
class ShelfParamGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateParent());
        ASSERT_TRUE(m_grid.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), &m_parent,
                                  4112));
    }
    void TearDown() override
    {
        // The child window is destroyed before its parent.
        m_grid.DestroyWindow();
        m_parent.DestroyWindow();
    }
    template <class T, class... Args>
    T* Add(Args&&... args)
    {
        // The object is built in place and kept by m_owned. When the vector grows it moves the
        // unique_ptrs, not the objects, so the pointer returned here stays valid.
        m_owned.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T*>(m_owned.back().get());
    }
    void Show()
    {
        // Rows follow the order of the Add calls, so the first parameter added is row 0.
        std::vector<shelf::EffectParam*> list;
        for (auto& p : m_owned)
            list.push_back(p.get());
        m_grid.SetParamList(std::move(list));
    }
    // The click lands at x 200 and in the middle of a 20-pixel row: row 0 is hit at y 10 and row 2
    // at y 50.
    void Click(int row) { m_grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, row * 20 + 10)); }

    // Built with the editor grid's change message. The tests expect Count() to stay zero, which
    // means that message never reaches the parent.
    CRecordingParent m_parent{kEditorGridChanged};
    shelf::CParamGridCtrl m_grid;
    std::vector<std::unique_ptr<shelf::EffectParam>> m_owned;
};

TEST_F(ShelfParamGrid, ChildControlsCarryTheAlbumsIds)
{
    EXPECT_EQ(m_grid.GetDlgItem(11), &m_grid.m_scrollBar);
    EXPECT_EQ(m_grid.GetDlgItem(1007), &m_grid.m_edit);
    EXPECT_EQ(m_grid.GetDlgItem(13), &m_grid.m_combo);
    EXPECT_EQ(m_grid.GetDlgItem(14), &m_grid.m_button);
}

// One commit case: the kind of row, the text typed into its edit box, and the text the parameter
// reports after Commit.
struct CommitCase {
    const char* name;
    int kind; // 0 integer in a text box, 1 text
    const char* typed;
    const char* stored;
};

class ShelfParamGridCommit : public ShelfParamGrid, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(ShelfParamGridCommit, StoresTheTypedValueSilently)
{
    const CommitCase& c = GetParam();
    // The cast gives both arms of the conditional one pointer type. The integer row is bounded to
    // -100..100, and the clamping cases rely on those bounds.
    shelf::EffectParam* param = c.kind == 0 ? static_cast<shelf::EffectParam*>(Add<shelf::WideIntParam>("Steps", 7, -100, 100))
                                     : Add<shelf::StringParam>("Name", "day");
    // A second row gives the click that leaves the first row somewhere to go; this row opens the
    // button editor.
    Add<shelf::IntParam>("Other", 1, 0, 10);
    Show();
    Click(0);
    ASSERT_EQ(m_grid.m_editor, &m_grid.m_edit);
    m_grid.m_edit.SetWindowText(c.typed);
    // Commit is called directly, before any click moves the selection away.
    m_grid.Commit();
    EXPECT_EQ(param->Text(), c.stored);
    // Leaving the row after the commit must not raise a change message either.
    Click(1);
    EXPECT_EQ(m_grid.m_editor, &m_grid.m_button);
    EXPECT_EQ(m_parent.Count(), 0);
}

// Each case is named by its name field. 12abc keeps only its leading digits, and 5000 and -5000
// come back as the bounds 100 and -100.
INSTANTIATE_TEST_SUITE_P(Cases, ShelfParamGridCommit,
                         ::testing::Values(CommitCase{"Integer", 0, "42", "42"},
                                           CommitCase{"IntegerReadLikeAtoi", 0, "12abc", "12"},
                                           CommitCase{"IntegerKeptToItsBounds", 0, "5000", "100"},
                                           CommitCase{"IntegerBelowItsBounds", 0, "-5000", "-100"},
                                           CommitCase{"Text", 1, "night", "night"},
                                           CommitCase{"TextUnchanged", 1, "day", "day"}),
                         [](const ::testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

TEST_F(ShelfParamGrid, ChoiceOpensOnItsIndexAndStoresTheSelection)
{
    // Empty items between the semicolons are not listed, so the combo holds YMD, MDY and DMY, and
    // index 1 opens on MDY.
    auto* choice = Add<shelf::EnumParam>("Order", ";YMD;;MDY;DMY;", 1);
    Add<shelf::StringParam>("Name", "x");
    Show();
    Click(0);
    ASSERT_EQ(m_grid.m_editor, &m_grid.m_combo);
    EXPECT_EQ(m_grid.m_combo.GetCount(), 3);
    EXPECT_EQ(m_grid.m_combo.GetCurSel(), 1);
    m_grid.m_combo.SetCurSel(2);
    // The new selection reaches the parameter only once a click on another row leaves the combo.
    Click(1);
    EXPECT_EQ(choice->index, 2);
    EXPECT_EQ(m_parent.Count(), 0);
}

TEST_F(ShelfParamGrid, HeadingsAreNotSelectedAndRowsThatDoNotApplyGetNoEditor)
{
    Add<shelf::HeadingParam>("Time");
    auto* range = Add<shelf::EnumParam>("Range", "Any;Before;", 0);
    // From applies only while Range has index 1. With index 0 its row can still be selected, but
    // it gets no editor.
    Add<shelf::StringParam>("From", "")->ControlledBy(range, {1});
    Show();
    Click(0);
    // The heading at row 0 takes no selection at all.
    EXPECT_EQ(m_grid.m_selected, -1);
    Click(2);
    EXPECT_EQ(m_grid.m_selected, 2);
    EXPECT_EQ(m_grid.m_editor, nullptr);
    range->index = 1;
    // Row 1 is clicked first so that the click on row 2 selects that row afresh after the index
    // has changed.
    Click(1);
    Click(2);
    EXPECT_EQ(m_grid.m_editor, &m_grid.m_edit);
}

} // namespace
