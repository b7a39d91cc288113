// What only a window manager shows (Xvfb and openbox): which buttons a
// window's frame offers, and the frame's size from the program's asking.
#include "platform/afx/Afx.h"
#include "platform/afx/PropertySheet.h"
#include "platform/afx/tests/X11TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// Windows placed and sized while hidden, before the manager has framed them,
// open where and as large as asked, frame and all, and move where asked;
// with a frame the user may resize and with one he may not (no handle).
TEST(X11WindowManager, WindowsSizedWhileHiddenOpenWhereAndAsLargeAsAsked)
{
    const struct {
        const char* name;
        DWORD style;
    } cases[] = {{"resizable", WS_OVERLAPPEDWINDOW}, {"fixed", WS_POPUP | WS_CAPTION | WS_SYSMENU}};
    const CRect asked(90, 80, 510, 410);
    for (const auto& c : cases) {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), c.name, c.style, 60, 60, 200, 150, nullptr, nullptr));
        wnd.SetWindowPos(nullptr, asked.left, asked.top, asked.Width(), asked.Height(), SWP_NOZORDER);
        CRect rect;
        wnd.GetWindowRect(&rect);
        EXPECT_EQ(rect, asked) << c.name << ", hidden";
        wnd.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitManaged(wnd.GetWidget())) << c.name;
        QRect frame;
        EXPECT_TRUE(PumpUntil([&] {
            frame = ScreenFrame(wnd.GetWidget());
            return frame == QRect(asked.left, asked.top, asked.Width(), asked.Height());
        }, 3000)) << c.name << ": the frame is at " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x "
                  << frame.height();
        wnd.GetWindowRect(&rect);
        EXPECT_EQ(rect, asked) << c.name << ", shown";

        // Moved once shown, the frame goes where asked.
        wnd.SetWindowPos(nullptr, 130, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(PumpUntil([&] {
            frame = ScreenFrame(wnd.GetWidget());
            return frame == QRect(130, 120, asked.Width(), asked.Height());
        }, 3000)) << c.name << ": moved, the frame is at " << frame.x() << ", " << frame.y();
        wnd.GetWindowRect(&rect);
        EXPECT_EQ(rect.TopLeft(), CPoint(130, 120)) << c.name << ", moved";
        wnd.DestroyWindow();
    }
}

// A resizable frame that asks for tracking limits of its window.
class LimitedFrame : public CWnd {
public:
    CSize m_least{0, 0}, m_most{0, 0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {m_least.cx, m_least.cy};
            info->ptMaxTrackSize = {m_most.cx, m_most.cy};
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The tracking limits are the window's, frame and all, not its client area's.
TEST(X11WindowManager, TrackingLimitsHoldTheWholeWindow)
{
    LimitedFrame limited;
    limited.m_least = {400, 300};
    limited.m_most = {600, 500};
    ASSERT_TRUE(limited.CreateEx(0, AfxRegisterWndClass(0), "Limited", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 500,
                                 400, nullptr, nullptr));
    ASSERT_TRUE(WaitManaged(limited.GetWidget()));
    const struct {
        CSize asked, got;
    } cases[] = {{{100, 100}, {400, 300}}, {{900, 900}, {600, 500}}, {{450, 350}, {450, 350}}};
    for (const auto& c : cases) {
        limited.SetWindowPos(nullptr, 0, 0, c.asked.cx, c.asked.cy, SWP_NOMOVE | SWP_NOZORDER);
        QRect frame;
        EXPECT_TRUE(PumpUntil([&] {
            frame = ScreenFrame(limited.GetWidget());
            return frame.size() == QSize(c.got.cx, c.got.cy);
        }, 3000)) << "asked " << c.asked.cx << " x " << c.asked.cy << ", the frame is " << frame.width() << " x "
                  << frame.height();
        CRect rect;
        limited.GetWindowRect(&rect);
        EXPECT_EQ(rect.Size(), c.got);
    }
    limited.DestroyWindow();
}

// What a modal window shows of its buttons: for each, whether it lies whole
// inside the client area the X server has; and the client size the program
// sees.
struct ButtonsOfModal {
    explicit ButtonsOfModal(std::vector<UINT> ids)
    {
        qlafx::SetModalHook([this, ids](CWnd* dlg, const char*, const char*, UINT) {
            if (!dlg || !WaitManaged(dlg->GetWidget()))
                return IDCANCEL;
            PumpUntil([&] { return ServerClientRect(dlg->GetWidget()).size() == dlg->GetWidget()->size(); }, 3000);
            const QRect shown(QPoint(0, 0), ServerClientRect(dlg->GetWidget()).size());
            dlg->GetClientRect(&client);
            for (UINT id : ids) {
                CWnd* button = dlg->GetDlgItem(static_cast<int>(id));
                CRect r;
                if (button) {
                    button->GetWindowRect(&r);
                    dlg->ScreenToClient(&r);
                }
                whole.push_back(button && shown.contains(QRect(r.left, r.top, r.Width(), r.Height())));
            }
            shownSize = shown.size();
            templateSize = CRect(0, 0, 160, 60);
            ::MapDialogRect(dlg->m_hWnd, &templateSize);
            return IDCANCEL;
        });
    }
    ~ButtonsOfModal() { qlafx::SetModalHook({}); }
    std::vector<bool> whole;
    CRect client;
    QSize shownSize;
    CRect templateSize;  // the test dialog's size in its dialog units
};

// A dialog's template and a sheet's pages set the client area, which the
// frame comes around: their buttons are whole on the screen.
TEST(X11WindowManager, DialogsAndSheetsShowTheirButtonsWhole)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400,
                               nullptr, nullptr));
    ASSERT_TRUE(WaitManaged(owner.GetWidget()));
    {
        ButtonsOfModal seen({IDOK});
        CDialog dialog(kFixedDialog, &owner);
        dialog.DoModal();
        EXPECT_EQ(seen.whole, std::vector<bool>{true});
        EXPECT_EQ(seen.client.Size(), seen.templateSize.Size()) << "the template's size is the client area's";
        EXPECT_EQ(seen.shownSize, QSize(seen.client.Width(), seen.client.Height()));
    }
    {
        ButtonsOfModal seen({IDOK, IDCANCEL, ID_APPLY_NOW});
        CPropertyPage page(kSheetPage);
        CPropertySheet sheet("Sheet", &owner);
        sheet.AddPage(&page);
        sheet.DoModal();
        EXPECT_EQ(seen.whole, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(seen.shownSize, QSize(seen.client.Width(), seen.client.Height()));
    }
    owner.DestroyWindow();
}

}  // namespace
