/*
 * Tests the layer's message boxes through a hook given to ctltest::HookGuard, which sees each
 * box's owner, caption, text and type; whatever it returns other than qlafx::kModalRun becomes the
 * box's answer. In the parameterised cases a real box runs. A zero-delay timer fires once the
 * box's loop is taking events, counts the box's buttons and presses one of them or a key. The last
 * case opens a box from inside an outer dialog's hook and checks that the outer dialog is disabled
 * while the box runs.
 */
#include "ControlTestSupport.h"

#include "platform/afx/Dialog.h"
#include "platform/afx/WinApp.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageBox, HookSeesCaptionTextTypeAndAnswers)
{
    std::string caption, text;
    UINT type = 0;
    // Starts non-null, so the later null check proves that the hook ran and was given no owner
    // window.
    CWnd* dialog = reinterpret_cast<CWnd*>(1);
    ctltest::HookGuard hook([&](CWnd* d, const char* c, const char* t, UINT ty) {
        dialog = d;
        caption = c;
        text = t;
        type = ty;
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, "Crop the image?", "Crop", MB_YESNO), IDNO);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(caption, "Crop");
    EXPECT_EQ(text, "Crop the image?");
    EXPECT_EQ(type, MB_YESNO);
    // With no caption given, the hook receives "Error"; it still answers IDNO, which is not
    // checked here.
    MessageBox(nullptr, "x", nullptr, MB_OK);
    EXPECT_EQ(caption, "Error");
}

// The box the layer builds: find its buttons while it runs and press one.
struct BoxCase {
    const char* name;
    UINT type;
    int press;  // a button id, or 0 for Escape, -1 for Enter
    int expected;
    // How many push buttons the box must show, e.g. 3 for MB_YESNOCANCEL and MB_ABORTRETRYIGNORE.
    int buttons;
};

class MessageBoxDialog : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxDialog, ButtonsAndKeysGiveTheAnswer)
{
    const BoxCase& c = GetParam();
    // Stays -1 until the timer runs, so a box that never came up fails the count check.
    int buttonCount = -1;
    QTimer::singleShot(0, [&] {
        auto* box = static_cast<CDialog*>(qlafx::ActiveModalDialog());
        ASSERT_NE(box, nullptr);
        buttonCount = 0;
        // Only children that answer WM_GETDLGCODE with a push-button code are counted, so the
        // box's icon and text are left out.
        for (HWND w = ::GetWindow(*box, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
            buttonCount += (SendMessage(w, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
        if (c.press > 0) {
            box->SendDlgItemMessage(c.press, BM_CLICK);
        } else {
            // The key goes through PreTranslateMessage, the way the box's loop would hand it over,
            // not straight to a control.
            MSG msg{box->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(c.press == 0 ? VK_ESCAPE : VK_RETURN), 0, 0, {0, 0}};
            box->PreTranslateMessage(&msg);
            // Escape on a box without a way to cancel or say No does nothing: close it by its default button.
            if (IsWindow(box->m_hWnd) && box->IsWindowVisible())
                box->SendDlgItemMessage(LOWORD(box->GetDefID()), BM_CLICK);
        }
    });
    EXPECT_EQ(MessageBox(nullptr, "Text of the box", "Caption", c.type), c.expected) << c.name;
    EXPECT_EQ(buttonCount, c.buttons) << c.name;
}

// e.g. yesnocancel_enter_default2: MB_DEFBUTTON2 makes the second button, No, the default, so
// Enter answers IDNO.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxDialog,
    ::testing::Values(BoxCase{"ok_escape", MB_OK, 0, IDOK, 1},
                      BoxCase{"okcancel_escape", MB_OKCANCEL | MB_ICONQUESTION, 0, IDCANCEL, 2},
                      BoxCase{"yesno_no", MB_YESNO, IDNO, IDNO, 2},
                      BoxCase{"yesno_escape_no", MB_YESNO, 0, IDNO, 2},
                      BoxCase{"retrycancel_escape", MB_RETRYCANCEL, 0, IDCANCEL, 2},
                      BoxCase{"yesnocancel_enter_default2", MB_YESNOCANCEL | MB_DEFBUTTON2, -1, IDNO, 3},
                      BoxCase{"retrycancel_retry", MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY, IDRETRY, 2},
                      BoxCase{"abortretryignore", MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBox, AfxMessageBoxInsideAModalDialogIsOwnedByIt)
{
    static const qlafx::DialogTemplate tmpl{9300, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 50, "Outer", nullptr, 0, {}};
    CDialog outer;
    outer.InitModalIndirect(&tmpl);
    bool outerDisabledDuringBox = false;
    // The hook clears itself before opening the inner box, so that box runs for real instead of
    // re-entering this lambda; returning IDCANCEL then ends the outer DoModal without its own
    // loop.
    ctltest::HookGuard hook([&](CWnd* d, const char*, const char*, UINT) {
        if (d) {
            QTimer::singleShot(0, [&] {
                CWnd* box = qlafx::ActiveModalDialog();
                // The box must be a dialog of its own and the outer one disabled while it runs,
                // which shows the box took the outer dialog as its owner.
                outerDisabledDuringBox = box != &outer && !outer.IsWindowEnabled();
                box->SendMessage(WM_COMMAND, IDOK);
            });
            qlafx::SetModalHook({});
            AfxMessageBox("inner");
            return IDCANCEL;
        }
        return qlafx::kModalRun;
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_TRUE(outerDisabledDuringBox);
}

}  // namespace
