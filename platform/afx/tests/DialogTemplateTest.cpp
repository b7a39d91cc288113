/*
 * Registers three dialog templates and checks how CDialog builds windows from them: control
 * rectangles converted from dialog units by the font's base units, the font used when a template
 * names none or its own, combo box height, tab and group order, and the key handling of
 * IsDialogMessage and PreTranslateMessage. Modal cases install a ctltest::HookGuard whose callback
 * receives the created dialog in place of a user. Returning qlafx::kModalRun lets the modal loop
 * run, and returning IDCANCEL instead makes DoModal return IDCANCEL. The registrar at namespace
 * scope makes the templates findable before any test calls Create or DoModal.
 */
#include "ControlTestSupport.h"

#include "platform/afx/Dialog.h"

#include <QTimer>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Template ids; 9999, used by MissingTemplateFails, is not among them, so its lookup fails.
constexpr UINT kTemplateDlg = 9100;
constexpr UINT kDlgNoFont = 9101;
constexpr UINT kDlgBigFont = 9102;

// Items are class, text, id, then x, y, cx, cy in dialog units and the style. In the first
// template 102 and 103 form one radio group (102 has WS_GROUP, 104 starts the next), 105 has
// WS_TABSTOP but no WS_VISIBLE, and OK's BS_DEFPUSHBUTTON makes it the default. Every template has
// an Edit at id 100, which FontOfDialog relies on.
const qlafx::DialogTemplate kTemplateDialogs[] = {
    {kTemplateDlg, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 200, 100, "Test dialog", "MS Shell Dlg", 8,
     {
         {"Edit", "", 100, 10, 10, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
         {"Button", "Check", 101, 10, 30, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
         {"Button", "A", 102, 10, 45, 40, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
         {"Button", "B", 103, 10, 57, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
         {"Static", "label", 104, 100, 10, 60, 8, WS_VISIBLE | WS_GROUP},
         {"Button", "Hidden", 105, 100, 30, 40, 14, WS_TABSTOP},
         {"Button", "OK", IDOK, 90, 80, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
         {"Button", "Cancel", IDCANCEL, 145, 80, 50, 14, WS_VISIBLE | WS_TABSTOP},
     }},
    {kDlgNoFont, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 200, 100, "No font", nullptr, 0,
     {{"Edit", "", 100, 10, 10, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP}}},
    {kDlgBigFont, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 200, 100, "Big", "Tahoma", 14,
     {{"Edit", "", 100, 10, 10, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
      {"ComboBox", "", 101, 10, 30, 80, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST}}},
};
// Only the dialogs field is set; the registrar is a namespace-scope object that lives as long as
// the program, so these templates stay registered for every test here.
const qlafx::ResourceTable kTemplateTable{.dialogs = kTemplateDialogs};
qlafx::ResourceRegistrar kTemplateRegister(kTemplateTable);

// Converts a count of dialog units to pixels, rounding to the nearest: a is the count, b the base
// unit, c the divisor (4 across, 8 down). With a base width of 7, Rounded(200, 7, 4) = (1400 + 2)
// / 4 = 350; with a base height of 13, Rounded(14, 13, 8) = (182 + 4) / 8 = 23.
int Rounded(int a, int b, int c) { return (a * b + c / 2) / c; }

// Every modal case clears the hook it set.
TEST(DialogTemplate, ControlsSitAtTheConvertedRectangles)
{
    CDialog dlg;
    // Create makes the dialog modeless with no parent; the base units are then measured from a
    // font made from the same template, deleted at once since only its metrics are needed.
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    HFONT font = qlafx::CreateDialogFont(kTemplateDialogs[0]);
    const SIZE base = qlafx::DialogBaseUnits(font);
    DeleteObject(font);
    // Sanity of the font's units: a 8-point face at 96 dpi.
    EXPECT_GE(base.cx, 5);
    EXPECT_LE(base.cx, 8);
    EXPECT_GE(base.cy, 12);
    EXPECT_LE(base.cy, 16);

    CRect client;
    dlg.GetClientRect(&client);
    // The client area alone is the template's 200 x 100 dialog units; the caption and modal frame
    // lie outside it.
    EXPECT_EQ(client.Width(), Rounded(200, base.cx, 4));
    EXPECT_EQ(client.Height(), Rounded(100, base.cy, 8));
    // Every item is found by id and placed, the hidden 105 too: its window rectangle, brought into
    // client coordinates, must equal its template rectangle converted with the same rounding.
    for (const qlafx::DialogItem& item : kTemplateDialogs[0].items) {
        CWnd* ctl = dlg.GetDlgItem(static_cast<int>(item.id));
        ASSERT_NE(ctl, nullptr) << item.id;
        CRect rc;
        ctl->GetWindowRect(&rc);
        dlg.ScreenToClient(&rc);
        EXPECT_EQ(rc.left, Rounded(item.x, base.cx, 4)) << item.id;
        EXPECT_EQ(rc.top, Rounded(item.y, base.cy, 8)) << item.id;
        EXPECT_EQ(rc.Width(), Rounded(item.cx, base.cx, 4)) << item.id;
        EXPECT_EQ(rc.Height(), Rounded(item.cy, base.cy, 8)) << item.id;
    }
    // MapDialogRect must use the same conversion as the layout; right 90 is the Edit's x + cx.
    CRect mapped(10, 10, 90, 24);
    dlg.MapDialogRect(&mapped);
    EXPECT_EQ(mapped.right, Rounded(90, base.cx, 4));
    // The high word DC_HASDEFID says a default exists; the low word is IDOK, taken from the
    // BS_DEFPUSHBUTTON item.
    EXPECT_EQ(dlg.GetDefID(), MAKELONG(IDOK, DC_HASDEFID));
    dlg.DestroyWindow();
}

// What FontOfDialog reads from one dialog: the client size in pixels, the LOGFONT of control 100,
// and the family qlafx::FontOf maps that font to.
struct DialogFontOf {
    CSize client;
    LOGFONT control;
    QString family;
};

// Creates the dialog modelessly, reads its values and destroys it. On a failed Create it returns
// the value-initialised struct, so the caller's comparisons fail instead of reading a missing
// window.
DialogFontOf FontOfDialog(UINT id)
{
    CDialog dlg;
    DialogFontOf out{};
    if (!dlg.Create(id, nullptr))
        return out;
    CRect client;
    dlg.GetClientRect(&client);
    out.client = client.Size();
    // WM_GETFONT on the Edit gives the font its dialog set on it; GetObject copies that font's
    // LOGFONT.
    HFONT font = reinterpret_cast<HFONT>(::SendMessage(::GetDlgItem(dlg, 100), WM_GETFONT, 0, 0));
    GetObject(font, sizeof out.control, &out.control);
    out.family = qlafx::FontOf(font).family();
    dlg.DestroyWindow();
    return out;
}

// A template that names no font is laid out and its controls lettered in the
// system dialog font, "MS Shell Dlg" 8, mapped as the other Windows faces.
TEST(DialogTemplate, TemplateWithoutFontUsesTheSystemDialogFont)
{
    // All three templates are 200 x 100 dialog units, so equal client sizes mean equal base units.
    const DialogFontOf none = FontOfDialog(kDlgNoFont), shell = FontOfDialog(kTemplateDlg), big = FontOfDialog(kDlgBigFont);
    EXPECT_EQ(none.client, shell.client);
    EXPECT_STREQ(none.control.lfFaceName, "MS Shell Dlg");
    EXPECT_EQ(none.control.lfHeight, shell.control.lfHeight);
    EXPECT_EQ(none.control.lfWeight, FW_NORMAL);
    // A LOGFONT of the same height naming MS Sans Serif must map to the same family as the
    // fallback font.
    LOGFONT sans{};
    sans.lfHeight = none.control.lfHeight;
    std::strcpy(sans.lfFaceName, "MS Sans Serif");
    HFONT mapped = CreateFontIndirect(&sans);
    EXPECT_EQ(none.family, qlafx::FontOf(mapped).family());
    DeleteObject(mapped);
    // A font of the template's own sizes it, so the fallback is no accident.
    EXPECT_GT(big.client.cx, none.client.cx);
}

// A drop-down combo box of a template is as high as its field in the
// dialog's font; the template's height is its list's.
TEST(DialogTemplate, ComboBoxIsAsHighAsItsFieldInTheDialogFont)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kDlgBigFont, nullptr));
    // WidgetOf gives the Qt widget behind the combo's handle, whose size hint the height is
    // compared with.
    QWidget* combo = qlafx::WidgetOf(::GetDlgItem(dlg, 101));
    ASSERT_NE(combo, nullptr);
    CRect rc;
    dlg.GetDlgItem(101)->GetWindowRect(&rc);
    // The height follows the widget's size hint in the dialog font, not the 60 units of the
    // template.
    EXPECT_EQ(rc.Height(), combo->sizeHint().height());
    EXPECT_EQ(combo->font(), qlafx::FontOf(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT))));
    // The template's 80 x 60 in pixels; the field must come out shorter, since 60 is the list's
    // height.
    CRect asked(0, 0, 80, 60);
    dlg.MapDialogRect(&asked);
    EXPECT_LT(rc.Height(), asked.Height());
    dlg.DestroyWindow();
}

TEST(DialogTemplate, TabAndGroupOrderSkipHiddenAndFollowGroups)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    // Expected tab order over visible WS_TABSTOP items: edit, check, A, OK, Cancel, then round
    // again; B and the label have no WS_TABSTOP, and Hidden is not visible.
    HWND edit = ::GetDlgItem(dlg, 100), check = ::GetDlgItem(dlg, 101), a = ::GetDlgItem(dlg, 102),
         b = ::GetDlgItem(dlg, 103), ok = ::GetDlgItem(dlg, IDOK), cancel = ::GetDlgItem(dlg, IDCANCEL);
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), edit);
    EXPECT_EQ(GetNextDlgTabItem(dlg, edit, FALSE), check);
    EXPECT_EQ(GetNextDlgTabItem(dlg, a, FALSE), ok);  // "Hidden" is not shown
    EXPECT_EQ(GetNextDlgTabItem(dlg, cancel, FALSE), edit);
    EXPECT_EQ(GetNextDlgTabItem(dlg, edit, TRUE), cancel);
    // 102's WS_GROUP opens a group that 104's closes, so the group is just A and B, and stepping
    // either way from one gives the other.
    EXPECT_EQ(GetNextDlgGroupItem(dlg, a, FALSE), b);
    EXPECT_EQ(GetNextDlgGroupItem(dlg, b, FALSE), a);
    EXPECT_EQ(GetNextDlgGroupItem(dlg, a, TRUE), b);
    dlg.DestroyWindow();
}

TEST(DialogModal, DoModalReturnsTheCodeGivenToEndDialogAndDisablesTheOwner)
{
    // A visible popup owner, so the test can see DoModal disable it while the dialog runs and
    // enable it again afterwards.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr));
    bool ownerDisabled = false;
    // The hook records the owner's state while the dialog exists and calls EndDialog before the
    // loop runs; returning kModalRun still yields 42, the code given to EndDialog.
    ctltest::HookGuard hook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "Test dialog");
        ownerDisabled = !owner.IsWindowEnabled();
        static_cast<CDialog*>(dialog)->EndDialog(42);
        return qlafx::kModalRun;
    });
    CDialog dlg(kTemplateDlg, &owner);
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // After DoModal the window is gone and the handle is cleared.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    owner.DestroyWindow();
}

TEST(DialogModal, NestedLoopRunsUntilEndDialog)
{
    CDialog dlg(kTemplateDlg);
    ctltest::HookGuard hook([&](CWnd* dialog, const char*, const char*, UINT) {
        // Ends from inside the running loop, as a user's click would.
        QTimer::singleShot(0, [dialog] { static_cast<CDialog*>(dialog)->EndDialog(7); });
        return qlafx::kModalRun;
    });
    // The zero-delay timer can fire only once the modal loop processes events, so 7 shows that the
    // loop ran and was ended by EndDialog.
    EXPECT_EQ(dlg.DoModal(), 7);
}

TEST(DialogModal, HookAnswerEndsTheDialog)
{
    CDialog dlg(kTemplateDlg);
    // No loop runs: the hook's answer itself becomes the result.
    ctltest::HookGuard hook([](CWnd*, const char*, const char*, UINT) { return IDCANCEL; });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogModal, MissingTemplateFails)
{
    // 9999 names no registered template, so DoModal fails with -1.
    CDialog dlg(9999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

// One key case: the virtual key, the id of the window that gets it and the code DoModal must
// return; name also names the generated test.
struct KeyCase {
    const char* name;
    int vk;
    UINT focusId;  // 0: the dialog itself
    int expected;
};

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, EnterAndEscapeEndWithTheRightCode)
{
    const KeyCase& c = GetParam();
    CDialog dlg(kTemplateDlg);
    // The key goes through PreTranslateMessage, which must consume it. The hook then answers 99,
    // which differs from every expected code, so the result tells a key that ended the dialog from
    // one that did not.
    ctltest::HookGuard hook([&](CWnd* dialog, const char*, const char*, UINT) {
        HWND target = c.focusId ? ::GetDlgItem(*dialog, static_cast<int>(c.focusId)) : dialog->m_hWnd;
        MSG msg{target, WM_KEYDOWN, static_cast<WPARAM>(c.vk), 0, 0, {0, 0}};
        EXPECT_TRUE(static_cast<CDialog*>(dialog)->PreTranslateMessage(&msg));
        return 99;
    });
    EXPECT_EQ(dlg.DoModal(), c.expected) << c.name;
}

// Enter in the Edit presses the default OK; Enter with Cancel focused presses Cancel itself rather
// than the default; Escape gives IDCANCEL wherever it lands. The last argument turns each case's
// name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeys,
                         ::testing::Values(KeyCase{"enter_in_edit", VK_RETURN, 100, IDOK},
                                           KeyCase{"escape_in_edit", VK_ESCAPE, 100, IDCANCEL},
                                           KeyCase{"enter_on_cancel_button", VK_RETURN, IDCANCEL, IDCANCEL},
                                           KeyCase{"escape_on_dialog", VK_ESCAPE, 0, IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogKeys, EnterPressesTheDefaultSetByDmSetDefId)
{
    CDialog dlg(kTemplateDlg);
    int seen = 0;
    ctltest::HookGuard hook([&](CWnd* dialog, const char*, const char*, UINT) {
        auto* d = static_cast<CDialog*>(dialog);
        // SetDefID moves the default: OK loses BS_DEFPUSHBUTTON and Cancel gains it, so Enter in
        // the Edit then ends the dialog with IDCANCEL; seen confirms the hook ran once.
        d->SetDefID(IDCANCEL);
        EXPECT_EQ(LOWORD(d->GetDefID()), IDCANCEL);
        EXPECT_EQ(::GetWindowLong(::GetDlgItem(*d, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
        EXPECT_EQ(::GetWindowLong(::GetDlgItem(*d, IDCANCEL), GWL_STYLE) & BS_TYPEMASK,
                  static_cast<LONG>(BS_DEFPUSHBUTTON));
        MSG msg{::GetDlgItem(*d, 100), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
        d->PreTranslateMessage(&msg);
        ++seen;
        return 99;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, 1);
}

TEST(DialogKeys, TabMovesFocusInTabOrder)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    // Focus needs a shown, active window; pending events are processed so activation and
    // GotoDlgCtrl take effect before the focus is read.
    dlg.ShowWindow(SW_SHOW);
    QWidget* w = dlg.GetWidget();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    qlafx::ProcessPendingEvents();
    dlg.GotoDlgCtrl(dlg.GetDlgItem(100));
    qlafx::ProcessPendingEvents();
    // Where the platform gives no real focus the order cannot be observed, so the test is skipped
    // rather than failed.
    if (GetFocus() != ::GetDlgItem(dlg, 100))
        GTEST_SKIP() << "no focus on this platform";
    MSG msg{::GetDlgItem(dlg, 100), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // Tab from the Edit goes to the checkbox, and NextDlgCtrl from there to radio A, the next
    // WS_TABSTOP item.
    EXPECT_TRUE(dlg.IsDialogMessage(&msg));
    qlafx::ProcessPendingEvents();
    EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg, 101));
    dlg.NextDlgCtrl();
    qlafx::ProcessPendingEvents();
    EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg, 102));
    dlg.DestroyWindow();
}

TEST(DialogKeys, ArrowMovesInsideTheRadioGroupAndChecks)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    HWND a = ::GetDlgItem(dlg, 102), b = ::GetDlgItem(dlg, 103);
    // With A checked, Down moves within the radio group to B, and the auto radio style checks B
    // and clears A.
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    MSG msg{a, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
    EXPECT_TRUE(dlg.IsDialogMessage(&msg));
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    dlg.DestroyWindow();
}

TEST(DialogKeys, EditTakesOrdinaryKeys)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    // A letter and Left are not dialog keys for an Edit, so IsDialogMessage leaves both to the
    // control.
    MSG msg{::GetDlgItem(dlg, 100), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(dlg.IsDialogMessage(&msg));
    MSG left{::GetDlgItem(dlg, 100), WM_KEYDOWN, VK_LEFT, 0, 0, {0, 0}};
    EXPECT_FALSE(dlg.IsDialogMessage(&left));
    dlg.DestroyWindow();
}

TEST(DialogModeless, WmCloseActsAsCancelAndEndDialogHides)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateDlg, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // WM_CLOSE acts as Cancel; a modeless dialog is only hidden, so the handle stays valid and
    // DestroyWindow is still needed.
    dlg.SendMessage(WM_CLOSE);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

}  // namespace
