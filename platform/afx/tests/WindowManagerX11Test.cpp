// What only a window manager shows (Xvfb and openbox): which buttons a
// window's frame offers, and the frame's size from the program's asking.
#include "platform/afx/Afx.h"
#include "platform/afx/PropertySheet.h"
#include "platform/afx/tests/X11TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace x11test;

constexpr UINT kFixedDialog = 9501, kSheetPage = 9502;

const qlafx::DialogTemplate kDialogs[] = {
    {kFixedDialog, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 160, 60, "Fixed",
     "MS Shell Dlg", 8, {{"Button", "OK", IDOK, 7, 40, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON}}},
    {kSheetPage, WS_CHILD | DS_SETFONT, 0, 0, 0, 160, 60, "Page", "MS Shell Dlg", 8, {}},
};
const qlafx::ResourceTable kTable{.dialogs = kDialogs};
qlafx::ResourceRegistrar kRegister(kTable);

// A property of the window as xprop prints it.
std::string Property(QWidget* w, const char* name)
{
    QProcess tool;
    tool.start("xprop", {"-id", QString::number(w->winId()), name});
    if (!tool.waitForFinished(30000))
        return {};
    return tool.readAllStandardOutput().toStdString();
}

// What the window offers and what it asks for: the actions the manager
// allows (_NET_WM_ALLOWED_ACTIONS) and the window's own hints on its
// functions and buttons (_MOTIF_WM_HINTS: flags, functions, decorations).
struct Offered {
    std::string actions;
    unsigned functions = ~0u;
    unsigned decorations = ~0u;
};

Offered OfferedBy(QWidget* w)
{
    Offered o;
    o.actions = Property(w, "_NET_WM_ALLOWED_ACTIONS");
    const std::string hints = Property(w, "_MOTIF_WM_HINTS");
    unsigned flags = 0;
    const size_t at = hints.find('=');
    if (at == std::string::npos ||
        std::sscanf(hints.c_str() + at + 1, " %x, %x, %x", &flags, &o.functions, &o.decorations) != 3)
        ADD_FAILURE() << "no hints: " << hints;
    return o;
}

// Shows each modal window it is given, waits for the manager to frame it,
// notes what it offers and closes it.
struct OfferedByModal {
    OfferedByModal()
    {
        qlafx::SetModalHook([this](CWnd* dlg, const char*, const char*, UINT) {
            if (dlg && WaitManaged(dlg->GetWidget()))
                offered = OfferedBy(dlg->GetWidget());
            return IDCANCEL;
        });
    }
    ~OfferedByModal() { qlafx::SetModalHook({}); }
    Offered offered;
};

constexpr unsigned kFuncMinimize = 0x8, kFuncMaximize = 0x10, kDecorMinimize = 0x20, kDecorMaximize = 0x40;

void ExpectNeitherMinimiseNorMaximise(const Offered& o)
{
    ASSERT_NE(o.actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << o.actions;
    EXPECT_EQ(o.actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << o.actions;
    EXPECT_EQ(o.functions & (kFuncMinimize | kFuncMaximize), 0u) << std::hex << o.functions;
    EXPECT_EQ(o.decorations & (kDecorMinimize | kDecorMaximize), 0u) << std::hex << o.decorations;
}

// The window asks for neither button. Openbox still offers to minimise
// every window, Qt's own dialogs too, whatever the hints say; maximising
// it leaves to the window.
TEST(X11WindowManager, FixedDialogsAndSheetsOfferNoMaximise)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400,
                               nullptr, nullptr));
    ASSERT_TRUE(WaitManaged(owner.GetWidget()));
    {
        OfferedByModal seen;
        CDialog dialog(kFixedDialog, &owner);
        dialog.DoModal();
        ExpectNeitherMinimiseNorMaximise(seen.offered);
    }
    {
        OfferedByModal seen;
        CPropertyPage page(kSheetPage);
        CPropertySheet sheet("Sheet", &owner);
        sheet.AddPage(&page);
        sheet.DoModal();
        ExpectNeitherMinimiseNorMaximise(seen.offered);
    }
    owner.DestroyWindow();
}

// A resizable frame that asks for a least tracking size of its window.
class LimitedFrame : public CWnd {
public:
    CSize m_least{0, 0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GETMINMAXINFO && m_least.cx > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {m_least.cx, m_least.cy};
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(X11WindowManager, WindowSizesAreTheFramesAsAskedWhileHiddenAndWithinTheLimits)
{
    GTEST_SKIP() << "issue 75: a size asked while hidden and the tracking limits still apply to the client area, not the window";
    // Sized while hidden, shown later: the window, frame and all, is as asked.
    CWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(0, AfxRegisterWndClass(0), "Hidden", WS_OVERLAPPEDWINDOW, 60, 60, 200, 150, nullptr,
                                nullptr));
    hidden.SetWindowPos(nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER);
    hidden.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitManaged(hidden.GetWidget()));
    CRect rect;
    EXPECT_TRUE(PumpUntil([&] {
        hidden.GetWindowRect(&rect);
        return rect.Size() == CSize(420, 330);
    }, 3000)) << "the window is " << rect.Width() << " x " << rect.Height();
    hidden.DestroyWindow();

    // The least tracking size is the window's, not its client area's.
    LimitedFrame limited;
    limited.m_least = {400, 300};
    ASSERT_TRUE(limited.CreateEx(0, AfxRegisterWndClass(0), "Limited", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 500,
                                 400, nullptr, nullptr));
    ASSERT_TRUE(WaitManaged(limited.GetWidget()));
    limited.SetWindowPos(nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] {
        limited.GetWindowRect(&rect);
        return rect.Size() == CSize(400, 300);
    }, 3000)) << "the window is " << rect.Width() << " x " << rect.Height();
    limited.DestroyWindow();
}

}  // namespace
