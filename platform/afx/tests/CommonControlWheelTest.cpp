// The wheel on the lists: a notch towards the user shows later rows, one
// away shows earlier ones, in every kind of list.
#include "platform/afx/tests/CommonControlTestSupport.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>

#include <QAbstractScrollArea>
#include <QWheelEvent>

#include <functional>

namespace {

using cctest::CommonControlTest;

// notches > 0: away from the user, as the wheel's own sign.
void WheelOn(HWND hwnd, int notches)
{
    QWidget* w = qlafx::WidgetOf(hwnd);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    qlafx::ProcessPendingEvents();
}

struct WheelCase {
    const char* className;
    DWORD style;
    std::function<void(HWND, int)> fill;
    std::function<int(HWND)> top;  // the first row shown
};

class ListWheel : public CommonControlTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ListWheel, TowardsTheUserShowsLaterRows)
{
    const WheelCase& c = GetParam();
    HWND list = Make(c.className, c.style | WS_VSCROLL, 100, {10, 10, 150, 110});
    ASSERT_NE(list, nullptr);
    c.fill(list, 100);
    qlafx::ProcessPendingEvents();
    ASSERT_EQ(c.top(list), 0);
    WheelOn(list, -1);
    const int down = c.top(list);
    EXPECT_GT(down, 0) << "towards the user";
    WheelOn(list, 1);
    EXPECT_LT(c.top(list), down) << "away from the user";
}

std::string Row(int i)
{
    return "row " + std::to_string(i);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListWheel,
    ::testing::Values(
        WheelCase{"ListBox", LBS_NOTIFY,
                  [](HWND h, int n) {
                      for (int i = 0; i < n; ++i)
                          ::SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Row(i).c_str()));
                  },
                  [](HWND h) { return static_cast<int>(::SendMessage(h, LB_GETTOPINDEX, 0, 0)); }},
        WheelCase{"SysListView32", LVS_REPORT,
                  [](HWND h, int n) {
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
                          item.pszText = const_cast<char*>(text.c_str());
                          ::SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
                      }
                  },
                  [](HWND h) { return static_cast<int>(::SendMessage(h, LVM_GETTOPINDEX, 0, 0)); }}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.className); });

}  // namespace
