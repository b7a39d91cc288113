// The wheel on the lists: a notch towards the user shows later rows, one
// away shows earlier ones, in every kind of list and scrolling control.
#include "platform/afx/tests/CommonControlTestSupport.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

namespace {

using cctest::CommonControlTest;

// notches > 0: away from the user, as the wheel's own sign.
void WheelOn(HWND hwnd, int notches)
{
    // A scroll area takes its wheel through its viewport, so for list views, tree views and edits
    // the event goes to the viewport; any other widget, such as a scroll bar or combo box, gets it
    // itself.
    QWidget* w = qlafx::WidgetOf(hwnd);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    // The event's position is the widget's centre, given both in its own coordinates and mapped to
    // the screen, so the widget under that point is the one that receives it.
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    // angleDelta counts eighths of a degree, and 120 is one notch, so notches = -1 sends (0,
    // -120), a notch towards the user, and notches = 1 sends (0, 120).
    QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once; the pending events that follow are then run, so a scroll the
    // handler queues has happened before the caller reads the first row.
    QApplication::sendEvent(w, &wheel);
    qlafx::ProcessPendingEvents();
}

// One kind of list for the parameterised test: the window class and style to make it, how to put
// rows in it, how to read where it is scrolled to, and a name that becomes the test's suffix.
struct WheelCase {
    const char* className;
    DWORD style;
    // Called with the list and the number of rows to add, 100 in the test.
    std::function<void(HWND, int)> fill;
    std::function<int(HWND)> top;  // the first row shown
    const char* name;
};

// Each WheelCase value runs TowardsTheUserShowsLaterRows once on the common-control fixture.
class ListWheel : public CommonControlTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ListWheel, TowardsTheUserShowsLaterRows)
{
    const WheelCase& c = GetParam();
    // Every case gets WS_VSCROLL on top of its own style; a hundred rows in a list 100 high leave
    // rows below the view to scroll to.
    HWND list = Make(c.className, c.style | WS_VSCROLL, 100, {10, 10, 150, 110});
    ASSERT_NE(list, nullptr);
    c.fill(list, 100);
    qlafx::ProcessPendingEvents();
    // The list must start at its first row, so a later value can only come from the wheel.
    ASSERT_EQ(c.top(list), 0);
    // One notch towards the user (negative delta) must move the first row shown past 0.
    WheelOn(list, -1);
    const int down = c.top(list);
    EXPECT_GT(down, 0) << "towards the user";
    // Going back is only checked to be above the lower position, not to land exactly on row 0
    // again.
    WheelOn(list, 1);
    EXPECT_LT(c.top(list), down) << "away from the user";
}

// The text of row i, as "row 7"; the tree view's reader relies on the four-character "row "
// prefix.
std::string Row(int i)
{
    return "row " + std::to_string(i);
}

// One filler for all four list-view modes: a single column titled "Name" 100 wide, then one item
// per row with its text.
void FillListView(HWND h, int n)
{
    LVCOLUMN col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 100;
    col.pszText = const_cast<char*>("Name");
    ::SendMessage(h, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < n; ++i) {
        const std::string text = Row(i);
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        // pszText points into text, which lives until the end of the loop body, after the send
        // that reads it returns.
        item.pszText = const_cast<char*>(text.c_str());
        ::SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

int ListViewTop(HWND h)
{
    // LVM_GETTOPINDEX is the first-row reader for the report and list modes; the icon modes use
    // ScrolledBy instead.
    return static_cast<int>(::SendMessage(h, LVM_GETTOPINDEX, 0, 0));
}

// How far the view is scrolled, where no message tells the first row: the
// position of its scroll bar (vertical, else horizontal).
int ScrolledBy(HWND h)
{
    // A handle that is not a scroll area gives -1, which fails the test's first check that the
    // list starts at 0.
    auto* area = qobject_cast<QAbstractScrollArea*>(qlafx::WidgetOf(h));
    if (!area)
        return -1;
    QScrollBar* bar = area->verticalScrollBar();
    // Icon views and edits may scroll either way: with no vertical range (maximum 0) the
    // horizontal bar's value is the one that moves.
    return bar->maximum() > 0 ? bar->value() : area->horizontalScrollBar()->value();
}

// The lambda at the end names each test by WheelCase::name, which must be unique, hence the _list,
// _smallicon and _icon suffixes on the repeated list-view class.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListWheel,
    ::testing::Values(
        WheelCase{"ListBox", LBS_NOTIFY,
                  [](HWND h, int n) {
                      // The temporary string from Row(i) lasts to the end of the full expression,
                      // so it is still there while LB_ADDSTRING reads it.
                      for (int i = 0; i < n; ++i)
                          ::SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Row(i).c_str()));
                  },
                  [](HWND h) { return static_cast<int>(::SendMessage(h, LB_GETTOPINDEX, 0, 0)); }, "ListBox"},
        WheelCase{"SysListView32", LVS_REPORT, FillListView, ListViewTop, "SysListView32"},
        WheelCase{"SysListView32", LVS_LIST, FillListView, ListViewTop, "SysListView32_list"},
        WheelCase{"SysListView32", LVS_SMALLICON, FillListView, ScrolledBy, "SysListView32_smallicon"},
        WheelCase{"SysListView32", LVS_ICON, FillListView, ScrolledBy, "SysListView32_icon"},
        WheelCase{"SysTreeView32", TVS_HASLINES,
                  [](HWND h, int n) {
                      // Each row becomes a top-level item added after the last, so the tree's
                      // order matches the row numbers.
                      for (int i = 0; i < n; ++i) {
                          const std::string text = Row(i);
                          TVINSERTSTRUCT ins{};
                          ins.hParent = TVI_ROOT;
                          ins.hInsertAfter = TVI_LAST;
                          ins.item.mask = TVIF_TEXT;
                          ins.item.pszText = const_cast<char*>(text.c_str());
                          ::SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins));
                      }
                  },
                  [](HWND h) {
                      char text[32] = {};
                      TVITEM item{};
                      item.mask = TVIF_TEXT;
                      // TVGN_FIRSTVISIBLE gives the item at the top of the view; its text is then
                      // fetched into the local buffer.
                      item.hItem = reinterpret_cast<HTREEITEM>(::SendMessage(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
                      item.pszText = text;
                      item.cchTextMax = sizeof text;
                      ::SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
                      // text + 4 skips "row ", so "row 12" reads as 12; if no text was filled in,
                      // the zeroed buffer reads as 0.
                      return std::atoi(text + 4);
                  },
                  "SysTreeView32"},
        WheelCase{"Edit", ES_MULTILINE | ES_AUTOVSCROLL,
                  [](HWND h, int n) {
                      // One line per row, joined with CR LF, in a single multiline text; the
                      // edit's scroll bar then tells how far it is scrolled.
                      std::string text;
                      for (int i = 0; i < n; ++i)
                          text += Row(i) + "\r\n";
                      ::SetWindowText(h, text.c_str());
                  },
                  ScrolledBy, "Edit"}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

// A list as the programs make them: its own scroll bar child, which asks it
// to scroll, and the wheel handled by the list itself.
class CScrolledList : public CWnd {
public:
    // The list's own vertical scroll bar, a child created in Make, which only shows the position
    // ScrollTo gives it.
    CScrollBar m_bar;
    // Starts at 50, the middle of the bar's 0..100 range, so a notch either way stays in range.
    int m_top = 50;

    BOOL Make(HWND parent)
    {
        if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 10, 10, 150, 150, parent,
                      reinterpret_cast<HMENU>(103)))
            return FALSE;
        if (!m_bar.Create(SBS_VERT | WS_CHILD | WS_VISIBLE, CRect(130, 0, 150, 150), this, 1))
            return FALSE;
        // SCROLLINFO in field order: size, mask, range 0 to 100, page 10, position m_top (50),
        // track position 0.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, m_top, 0};
        m_bar.SetScrollInfo(&si);
        return TRUE;
    }

protected:
    // m_top and the bar's position are always set together, so the test can compare them; no
    // clamping to the range is done here.
    void ScrollTo(int top)
    {
        m_top = top;
        m_bar.SetScrollPos(top);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_MOUSEWHEEL:
            // One notch away is +120, and 120 / WHEEL_DELTA is 1, so m_top goes 50 to 49; two
            // notches towards give -240 / 120 = -2 and 49 to 51.
            ScrollTo(m_top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
            return 0;
        case WM_VSCROLL:
            // Only line up and line down move the list; any other scroll code is taken and dropped
            // with 0.
            if (LOWORD(static_cast<DWORD>(wParam)) == SB_LINEUP)
                ScrollTo(m_top - 1);
            else if (LOWORD(static_cast<DWORD>(wParam)) == SB_LINEDOWN)
                ScrollTo(m_top + 1);
            return 0;
        default:
            // All other messages go to CWnd's handling.
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// Over the list's own scroll bar the wheel scrolls the list its way, and the
// bar shows where the list is: a scroll bar does not move itself.
TEST_F(CommonControlTest, WheelOverAListsScrollBarScrollsTheList)
{
    CScrolledList list;
    ASSERT_TRUE(list.Make(m_parent.m_hWnd));
    // The wheel is aimed at the bar's window, not the list's, so the list's m_top can only change
    // if the notch reaches the list's own handling.
    WheelOn(list.m_bar.m_hWnd, 1);
    EXPECT_EQ(list.m_top, 49) << "away from the user";
    EXPECT_EQ(list.m_bar.GetScrollPos(), 49);
    // Two notches towards the user from 49 must give 51, matched on the bar as well.
    WheelOn(list.m_bar.m_hWnd, -2);
    EXPECT_EQ(list.m_top, 51) << "towards the user";
    EXPECT_EQ(list.m_bar.GetScrollPos(), 51);
    // The window is destroyed before list, and its m_bar, leave scope.
    list.DestroyWindow();
}

// The combo box's dropped list scrolls as a list; closed, a notch away
// chooses the item before.
TEST_F(CommonControlTest, ComboBoxListAndSelectionFollowTheWheel)
{
    // A closed drop-down list with 100 rows; its wheel changes the choice, then the dropped list
    // is checked to scroll.
    HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 102, {10, 10, 150, 200});
    ASSERT_NE(combo, nullptr);
    // Rows are chosen as 50 and the combo given focus, so one notch away must choose 49 and one
    // towards 50 again.
    for (int i = 0; i < 100; ++i)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Row(i).c_str()));
    ::SendMessage(combo, CB_SETCURSEL, 50, 0);
    ::SetFocus(combo);
    // Sent to the combo box widget itself, as it is not a scroll area.
    WheelOn(combo, 1);
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 49) << "away from the user";
    WheelOn(combo, -1);
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 50) << "towards the user";

    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    ::SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Opening the list runs through pending events before the popup's visibility is checked.
    qlafx::ProcessPendingEvents();
    // The Qt combo behind the handle gives access to its popup view, which has no handle of its
    // own to pass to WheelOn.
    auto* box = qobject_cast<QComboBox*>(qlafx::WidgetOf(combo));
    ASSERT_NE(box, nullptr);
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    // The row under (2, 2), just inside the view's top-left corner, is the first row shown.
    auto top = [view] { return view->indexAt(QPoint(2, 2)).row(); };
    ASSERT_EQ(top(), 0);
    // Same as WheelOn, but aimed at the popup view's viewport, where the dropped list takes its
    // wheel.
    auto wheel = [view](int notches) {
        QWidget* w = view->viewport();
        const QPointF local(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        qlafx::ProcessPendingEvents();
    };
    wheel(-1);
    const int down = top();
    EXPECT_GT(down, 0) << "towards the user";
    wheel(1);
    EXPECT_LT(top(), down) << "away from the user";
    ::SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace
