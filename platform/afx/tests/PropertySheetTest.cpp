// Property sheets driven through the modal hook: wizard navigation by the
// ids the pages return, the wizard buttons, and tabbed activation.
#include "platform/afx/Afx.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/PropertySheet.h"
#include "platform/afx/tests/WndTestSupport.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Page template ids; LogPage writes them into the log, so "set 9101" means page A was activated.
constexpr UINT kPageA = 9101, kPageB = 9102, kPageC = 9103, kPageRadios = 9104;
constexpr UINT kEditA = 1001, kRadioA = 1002, kRadioB = 1003;

// Page C's template is a captioned popup, unlike the others, so the tabbed layout test can check
// that the sheet turns it into a captionless child; on the radio page only the first button has
// WS_GROUP, so both radios form one group.
const qlafx::DialogTemplate kPages[] = {
    {kPageA, WS_CHILD | DS_SETFONT, 0, 0, 0, 200, 100, "Alpha", "MS Shell Dlg", 8,
     {{"Edit", "", kEditA, 7, 7, 80, 14, WS_VISIBLE | WS_TABSTOP | WS_BORDER}}},
    {kPageB, WS_CHILD | DS_SETFONT, 0, 0, 0, 220, 90, "Beta", "MS Shell Dlg", 8, {}},
    {kPageC, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 180, 120, "Gamma", "MS Shell Dlg", 8, {}},
    {kPageRadios, WS_CHILD | DS_SETFONT, 0, 0, 0, 200, 100, "Radios", "MS Shell Dlg", 8,
     {{"Button", "One", kRadioA, 7, 7, 80, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
      {"Button", "Two", kRadioB, 7, 20, 80, 10, WS_VISIBLE | BS_AUTORADIOBUTTON}}},
};
const qlafx::ResourceTable kTable{.dialogs = kPages};
// Registers the templates at static initialisation, before any test builds a page from them.
qlafx::ResourceRegistrar kRegister(kTable);

// A page that logs what the sheet asks of it and answers as told.
class LogPage : public CPropertyPage {
public:
    // All pages of one test share one log, so it records the order of calls across pages.
    LogPage(UINT id, std::vector<std::string>* log) : CPropertyPage(id), m_log(log) {}

    // OnWizardNext's answer: 0 goes to the following page, -1 stays, and a page id jumps to that
    // page (see the step table).
    LRESULT next = 0;
    LRESULT back = 0;
    BOOL keep = FALSE;         // OnKillActive refuses
    BOOL finish = TRUE;        // OnWizardFinish's answer
    BOOL cancel = TRUE;        // OnQueryCancel's answer
    // Applied from OnSetActive, and only in wizard mode.
    DWORD buttons = PSWIZB_BACK | PSWIZB_NEXT;
    // Counts OnInitDialog calls, which shows whether the sheet ever made the page's window.
    int inits = 0;

    BOOL OnInitDialog() override
    {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        Log("set");
        auto* sheet = static_cast<CPropertySheet*>(GetParent());
        if (sheet->IsWizard())
            sheet->SetWizardButtons(buttons);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        Log("kill");
        // When keep is set, the base OnKillActive is not called at all and the page refuses to be
        // left.
        return !keep && CPropertyPage::OnKillActive();
    }
    void OnOK() override { Log("ok"); }
    // Neither OnOK nor OnCancel calls the base; they only log, so the log shows which pages the
    // sheet asks when it closes.
    void OnCancel() override { Log("cancel"); }
    BOOL OnQueryCancel() override { return cancel; }
    LRESULT OnWizardNext() override { return next; }
    LRESULT OnWizardBack() override { return back; }
    BOOL OnWizardFinish() override
    {
        Log("finish");
        return finish;
    }

private:
    void Log(const char* what) { m_log->push_back(std::string(what) + " " + std::to_string(m_nIDTemplate)); }
    std::vector<std::string>* m_log;
};

// Sends BM_CLICK to the sheet's child with that id, so the press goes through the button as a
// user's click would.
void Click(CPropertySheet& sheet, UINT id) { ::SendMessage(::GetDlgItem(sheet, static_cast<int>(id)), BM_CLICK, 0, 0); }

// Runs the sheet, hands it to work, then presses Cancel unless work ended it.
int RunSheet(CPropertySheet& sheet, const std::function<void(CPropertySheet&)>& work)
{
    // Every modal dialog reaches the hook, but only this sheet is driven; others run as usual.
    // Cancel is pressed afterwards so that DoModal returns instead of waiting for input.
    qlafx::SetModalHook([&](CWnd* dlg, const char*, const char*, UINT) {
        if (dlg != &sheet)
            return qlafx::kModalRun;
        work(sheet);
        if (sheet.IsWindowVisible())
            Click(sheet, IDCANCEL);
        return qlafx::kModalRun;
    });
    const int result = sheet.DoModal();
    // Cleared so that later dialogs do not reach a hook whose captured sheet and work no longer
    // exist.
    qlafx::SetModalHook({});
    return result;
}

UINT ActiveId(const CPropertySheet& sheet) { return sheet.GetActivePage()->m_nIDTemplate; }

struct Pages {
    std::vector<std::string> log;
    // log comes first, so it is built before the pages that hold its address and is destroyed
    // after them.
    LogPage a{kPageA, &log}, b{kPageB, &log}, c{kPageC, &log};
    void AddTo(CPropertySheet& sheet)
    {
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        sheet.AddPage(&c);
    }
};

// Three pages in a wizard.
struct Wizard {
    Wizard()
    {
        pages.AddTo(sheet);
        sheet.SetWizardMode();
    }
    // pages is declared before sheet, so the sheet, which holds pointers to the pages, is
    // destroyed first.
    Pages pages;
    CPropertySheet sheet{"Wizard"};
};

struct StepCase {
    const char* name;
    UINT from;      // page the wizard is on
    bool next;      // Next, else Back
    LRESULT answer; // what the page returns
    UINT expected;  // page shown afterwards
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class WizardStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(WizardStepTest, GoesToThePageWhoseIdIsReturned)
{
    const StepCase& c = GetParam();
    Wizard wizard;
    Pages& pages = wizard.pages;
    CPropertySheet& sheet = wizard.sheet;
    // Every page gets the same answer, because whichever page is active when Next or Back is
    // pressed decides.
    for (LogPage* p : {&pages.a, &pages.b, &pages.c}) {
        p->buttons = PSWIZB_BACK | PSWIZB_NEXT;
        (c.next ? p->next : p->back) = c.answer;
    }
    UINT shown = 0;
    RunSheet(sheet, [&](CPropertySheet& s) {
        // Maps the starting id to its page index: A is 0, B is 1 and C is 2.
        s.SetActivePage(c.from == kPageA ? 0 : c.from == kPageB ? 1 : 2);
        ASSERT_EQ(ActiveId(s), c.from);
        Click(s, c.next ? ID_WIZNEXT : ID_WIZBACK);
        shown = ActiveId(s);
        // Only the shown page is visible.
        for (int i = 0; i < s.GetPageCount(); ++i)
            if (s.GetPage(i)->m_hWnd) {
                // Only pages that were made are checked; a page that was never shown has no
                // window.
                EXPECT_EQ(s.GetPage(i)->IsWindowVisible() != FALSE, s.GetPage(i)->m_nIDTemplate == shown);
            }
    });
    EXPECT_EQ(shown, c.expected);
}

// e.g. NextUnknownIdStays: A answers 4242, no page has that id, so A stays; NextOnLastPageStays: C
// answers 0 but has no page after it.
INSTANTIATE_TEST_SUITE_P(Table, WizardStepTest,
                         testing::Values(StepCase{"NextZeroIsFollowingPage", kPageA, true, 0, kPageB},
                                         StepCase{"NextJumpsToId", kPageA, true, kPageC, kPageC},
                                         StepCase{"NextMinusOneStays", kPageA, true, -1, kPageA},
                                         StepCase{"NextUnknownIdStays", kPageA, true, 4242, kPageA},
                                         StepCase{"NextOnLastPageStays", kPageC, true, 0, kPageC},
                                         StepCase{"BackZeroIsPreviousPage", kPageC, false, 0, kPageB},
                                         StepCase{"BackJumpsToId", kPageC, false, kPageA, kPageA},
                                         StepCase{"BackMinusOneStays", kPageB, false, -1, kPageB}),
                         [](const testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(WizardSheet, LeavingAskedFirstAndRefusalKeepsThePage)
{
    Wizard wizard;
    Pages& pages = wizard.pages;
    CPropertySheet& sheet = wizard.sheet;
    // A answers with C but first refuses to be left, so the first Next must keep the wizard on A.
    pages.a.next = kPageC;
    pages.a.keep = TRUE;
    RunSheet(sheet, [&](CPropertySheet& s) {
        Click(s, ID_WIZNEXT);
        EXPECT_EQ(ActiveId(s), kPageA);
        pages.a.keep = FALSE;
        Click(s, ID_WIZNEXT);
        EXPECT_EQ(ActiveId(s), kPageC);
    });
    // Trace: the start sets A; the first Next asks A, which refuses; the second asks A again and
    // then sets C, passing over B; RunSheet's Cancel then reaches A and C, the two made pages, in
    // page order.
    const std::vector<std::string> expected{"set 9101", "kill 9101", "kill 9101", "set 9103", "cancel 9101",
                                            "cancel 9103"};
    EXPECT_EQ(pages.log, expected);
    EXPECT_EQ(pages.b.inits, 0) << "a page passed over is never made";
}

struct ButtonCase {
    DWORD flags;
    bool backEnabled;
    bool nextShown, nextEnabled;
    bool finishShown, finishEnabled;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << "Flags" << c.flags; }

class WizardButtonsTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(WizardButtonsTest, FollowTheFlags)
{
    const ButtonCase& c = GetParam();
    Wizard wizard;
    Pages& pages = wizard.pages;
    CPropertySheet& sheet = wizard.sheet;
    // Only A's flags matter, since A is active at the start and applies them in OnSetActive.
    pages.a.buttons = c.flags;
    RunSheet(sheet, [&](CPropertySheet& s) {
        auto shown = [&](UINT id) { return ::IsWindowVisible(::GetDlgItem(s, static_cast<int>(id))) != FALSE; };
        auto enabled = [&](UINT id) { return ::IsWindowEnabled(::GetDlgItem(s, static_cast<int>(id))) != FALSE; };
        EXPECT_EQ(enabled(ID_WIZBACK), c.backEnabled);
        EXPECT_EQ(shown(ID_WIZNEXT), c.nextShown);
        if (c.nextShown) {
            EXPECT_EQ(enabled(ID_WIZNEXT), c.nextEnabled);
        }
        EXPECT_EQ(shown(ID_WIZFINISH), c.finishShown);
        if (c.finishShown) {
            EXPECT_EQ(enabled(ID_WIZFINISH), c.finishEnabled);
        }
        // A disabled or hidden button does nothing, even when told directly.
        s.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
        // e.g. flags 0 show Next but disable it, and PSWIZB_BACK | PSWIZB_FINISH hide it, so in
        // both cases the sheet stays on A.
        EXPECT_EQ(ActiveId(s), c.nextShown && c.nextEnabled ? kPageB : kPageA);
    });
}

// Each row reads: flags, Back enabled, Next shown and enabled, Finish shown and enabled;
// PSWIZB_DISABLEDFINISH shows Finish but disabled.
INSTANTIATE_TEST_SUITE_P(Table, WizardButtonsTest,
                         testing::Values(ButtonCase{PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false},
                                         ButtonCase{PSWIZB_NEXT, false, true, true, false, false},
                                         ButtonCase{0, false, true, false, false, false},
                                         ButtonCase{PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true},
                                         ButtonCase{PSWIZB_DISABLEDFINISH, false, false, false, true, false}));

TEST(WizardSheet, FinishEndsWithItsIdOnlyWhenThePageAgrees)
{
    Wizard wizard;
    Pages& pages = wizard.pages;
    CPropertySheet& sheet = wizard.sheet;
    pages.a.buttons = PSWIZB_FINISH;
    pages.a.finish = FALSE;
    bool open = false;
    // Finish is pressed twice: the first time the page refuses and the sheet must stay open; the
    // second time it agrees and DoModal ends with ID_WIZFINISH.
    qlafx::SetModalHook([&](CWnd* dlg, const char*, const char*, UINT) {
        Click(static_cast<CPropertySheet&>(*dlg), ID_WIZFINISH);
        open = ::IsWindowVisible(*dlg) != FALSE;
        pages.a.finish = TRUE;
        Click(static_cast<CPropertySheet&>(*dlg), ID_WIZFINISH);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(sheet.DoModal(), static_cast<int>(ID_WIZFINISH));
    qlafx::SetModalHook({});
    EXPECT_TRUE(open);
    // OnWizardFinish is asked on each press, whether it refuses or agrees.
    EXPECT_EQ(std::count(pages.log.begin(), pages.log.end(), "finish 9101"), 2);
}

TEST(WizardSheet, SheetMessagesSetButtonsAndPressThem)
{
    Wizard wizard;
    Pages& pages = wizard.pages;
    CPropertySheet& sheet = wizard.sheet;
    const int result = RunSheet(sheet, [&](CPropertySheet& s) {
        s.SendMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
        // Back goes off because PSWIZB_NEXT alone leaves it out.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(s, ID_WIZBACK)));
        EXPECT_EQ(s.GetWizardButtons(), PSWIZB_NEXT);
        // Pressing waits for the current message to finish.
        s.SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);
        EXPECT_EQ(ActiveId(s), kPageA);
        // PumpUntil runs events until B is active or its limit of 5000 runs out.
        PumpUntil([&] { return ActiveId(s) == kPageB; }, 5000);
        EXPECT_EQ(ActiveId(s), kPageB);
        pages.b.buttons = PSWIZB_FINISH;
        s.SendMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
        s.PressButton(PSBTN_FINISH);
        // The pressed Finish is handled later too, so the loop waits for the sheet to be hidden.
        PumpUntil([&] { return !s.IsWindowVisible(); }, 5000);
    });
    EXPECT_EQ(result, static_cast<int>(ID_WIZFINISH));
}

TEST(TabbedSheet, ActivationAsksTheOldPageThenTheNew)
{
    Pages pages;
    // The third argument makes page 1, B, the first page shown, as the first expectation checks.
    CPropertySheet sheet("Tabs", nullptr, 1);
    pages.AddTo(sheet);
    RunSheet(sheet, [&](CPropertySheet& s) {
        EXPECT_EQ(ActiveId(s), kPageB);
        EXPECT_TRUE(s.SetActivePage(2));
        pages.c.keep = TRUE;
        // C refuses to be left, so the change fails and C stays shown while B stays hidden.
        EXPECT_FALSE(s.SetActivePage(0));
        EXPECT_EQ(ActiveId(s), kPageC);
        EXPECT_TRUE(s.GetPage(2)->IsWindowVisible());
        EXPECT_FALSE(s.GetPage(1)->IsWindowVisible());
        pages.c.keep = FALSE;
        EXPECT_TRUE(s.SetActivePage(&pages.a));
    });
    // Trace: set B; the move to C is kill B, set C; the refused move is kill C alone; the last
    // move is kill C, set A; Cancel then reaches all three made pages in page order, not in the
    // order they were shown.
    const std::vector<std::string> expected{"set 9102", "kill 9102", "set 9103", "kill 9103", "kill 9103",
                                            "set 9101", "cancel 9101", "cancel 9102", "cancel 9103"};
    EXPECT_EQ(pages.log, expected);
}

TEST(TabbedSheet, OkAppliesEveryMadePageAfterTheActiveOneAgrees)
{
    Pages pages;
    CPropertySheet sheet("Tabs");
    pages.AddTo(sheet);
    // A starts out refusing to be left, so the first OK must leave the sheet open.
    pages.a.keep = TRUE;
    bool stayed = false;
    qlafx::SetModalHook([&](CWnd* dlg, const char*, const char*, UINT) {
        auto& s = static_cast<CPropertySheet&>(*dlg);
        Click(s, IDOK);
        stayed = s.IsWindowVisible() != FALSE;
        pages.a.keep = FALSE;
        pages.a.cancel = FALSE;
        Click(s, IDCANCEL);  // the page refuses to be cancelled
        stayed = stayed && s.IsWindowVisible();
        Click(s, IDOK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    qlafx::SetModalHook({});
    EXPECT_TRUE(stayed);
    // There is no cancel entry, because OnQueryCancel's refusal kept OnCancel from being called;
    // only A was ever made, so only A is asked OnOK, after its OnKillActive agrees.
    const std::vector<std::string> expected{"set 9101", "kill 9101", "kill 9101", "ok 9101"};
    EXPECT_EQ(pages.log, expected);
}

TEST(TabbedSheet, PagesFillThePageAreaWhateverTheirTemplateStyle)
{
    Pages pages;
    CPropertySheet sheet("Tabs");
    pages.AddTo(sheet);
    RunSheet(sheet, [&](CPropertySheet& s) {
        // Activating C makes its window from the captioned popup template.
        s.SetActivePage(2);
        RECT ra{}, rc{};
        s.GetPage(0)->GetWindowRect(&ra);
        s.GetPage(2)->GetWindowRect(&rc);
        // A and C take the same rectangle, although C's template differs in size and style.
        EXPECT_TRUE(EqualRect(&ra, &rc));
        EXPECT_TRUE(s.GetPage(2)->GetStyle() & WS_CHILD);
        EXPECT_FALSE(s.GetPage(2)->GetStyle() & WS_CAPTION);
        EXPECT_EQ(s.GetPage(2)->GetParent(), &s);
        // The sheet's buttons lie below the pages.
        RECT ok{};
        ::GetWindowRect(::GetDlgItem(s, IDOK), &ok);
        EXPECT_GE(ok.top, ra.bottom);
    });
}

TEST(TabbedSheet, TabKeyOrderRunsThroughTheShownPage)
{
    Pages pages;
    CPropertySheet sheet("Tabs");
    pages.AddTo(sheet);
    RunSheet(sheet, [&](CPropertySheet& s) {
        HWND edit = ::GetDlgItem(*s.GetPage(0), kEditA);
        HWND ok = ::GetDlgItem(s, IDOK);
        ASSERT_NE(edit, nullptr);
        // The page's edit is last in the order: after it comes OK again.
        EXPECT_EQ(::GetNextDlgTabItem(s, edit, FALSE), ok);
        EXPECT_EQ(::GetNextDlgTabItem(s, ok, TRUE), edit);
        // A hidden page's controls are out of the order.
        s.SetActivePage(1);
        // With B active, A's edit is hidden, so tabbing back from OK no longer reaches it.
        EXPECT_NE(::GetNextDlgTabItem(s, ok, TRUE), edit);
    });
}

TEST(WizardSheet, ArrowKeysMoveThroughThePagesRadioGroup)
{
    std::vector<std::string> log;
    LogPage page(kPageRadios, &log);
    CPropertySheet sheet("Wizard");
    sheet.AddPage(&page);
    sheet.SetWizardMode();
    RunSheet(sheet, [&](CPropertySheet& s) {
        HWND one = ::GetDlgItem(page, kRadioA), two = ::GetDlgItem(page, kRadioB);
        ::SendMessage(one, BM_SETCHECK, BST_CHECKED, 0);
        ::SetFocus(one);
        // The sheet's dialog manager sees the key first, as in its modal loop.
        const struct {
            HWND from;
            WPARAM key;
            HWND to;
        } cases[] = {{one, VK_DOWN, two}, {two, VK_UP, one}, {one, VK_RIGHT, two}, {two, VK_DOWN, one}};
        for (const auto& c : cases) {
            MSG msg{c.from, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
            // TRUE means the sheet used the key, so the modal loop would not pass it on.
            EXPECT_TRUE(s.PreTranslateMessage(&msg));
            EXPECT_EQ(::GetFocus(), c.to);
            EXPECT_EQ(::SendMessage(c.to, BM_GETCHECK, 0, 0), BST_CHECKED);
            EXPECT_EQ(::SendMessage(c.from, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }
    });
}

TEST(TabbedSheet, TabRowAsksThePageBeforeChanging)
{
    Pages pages;
    CPropertySheet sheet("Tabs");
    pages.AddTo(sheet);
    bool haveTabs = false;
    RunSheet(sheet, [&](CPropertySheet& s) {
        CWnd* tab = s.GetTabControl();
        // GetTabControl returns null when the build has no tab control class; the case then skips
        // after the run.
        if (!tab)
            return;
        haveTabs = true;
        EXPECT_EQ(tab->SendMessage(TCM_GETITEMCOUNT), 3);
        // A single header is reused; notify only changes its code.
        NMHDR hdr{tab->m_hWnd, AFX_IDC_TAB_CONTROL, TCN_SELCHANGING};
        auto notify = [&](UINT code) {
            hdr.code = code;
            return s.SendMessage(WM_NOTIFY, AFX_IDC_TAB_CONTROL, reinterpret_cast<LPARAM>(&hdr));
        };
        pages.a.keep = TRUE;
        // A nonzero answer to TCN_SELCHANGING stops the change; the sheet gives it when the active
        // page's OnKillActive refuses.
        EXPECT_NE(notify(TCN_SELCHANGING), 0) << "a refusing page stops the tab change";
        pages.a.keep = FALSE;
        EXPECT_EQ(notify(TCN_SELCHANGING), 0);
        tab->SendMessage(TCM_SETCURSEL, 2);
        // Once the tab row's selection is at 2, TCN_SELCHANGE makes the page at that index active.
        notify(TCN_SELCHANGE);
        EXPECT_EQ(ActiveId(s), kPageC);
        EXPECT_TRUE(s.GetPage(2)->IsWindowVisible());
        EXPECT_FALSE(s.GetPage(0)->IsWindowVisible());
        // A click on a tab goes the same way.
        auto clickTab = [&](int index) {
            RECT r{};
            tab->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
            // Clicks the middle of the tab's rectangle, in the tab widget's own coordinates.
            const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
            QWidget* w = tab->GetWidget();
            QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(w, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(w, &release);
        };
        clickTab(1);
        EXPECT_EQ(ActiveId(s), kPageB);
        pages.b.keep = TRUE;
        clickTab(0);
        EXPECT_EQ(ActiveId(s), kPageB);
        // The refused click also leaves the tab row's selection on B's tab.
        EXPECT_EQ(tab->SendMessage(TCM_GETCURSEL), 1);
        pages.b.keep = FALSE;
    });
    if (!haveTabs)
        GTEST_SKIP() << "no tab control class in this build";
}

// A sheet that lays out controls of its own beside the pages, as the
// editor's preview sheets do, and handles messages of its own.
constexpr UINT kRender = WM_USER + 52;

// Lays out its own view to the right of the page area and moves OK, and handles kRender through
// its message map; the test checks that switching pages keeps the page area it recorded.
class PreviewSheet : public CPropertySheet {
public:
    PreviewSheet() : CPropertySheet("Preview") {}
    RECT pageRect{};
    int renders = 0;

protected:
    LRESULT OnRender(WPARAM, LPARAM)
    {
        ++renders;
        // Disabling OK lets the test see that the handler ran through the sheet's message map.
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

    BOOL OnInitDialog() override
    {
        CPropertySheet::OnInitDialog();
        // Recorded after the base has built the active page, in the sheet's client coordinates,
        // and before the sheet is resized.
        GetActivePage()->GetWindowRect(&pageRect);
        ScreenToClient(&pageRect);
        MoveWindow(0, 0, 900, 600);
        // The view starts 10 past the right edge of the page area and has id 1052, which the test
        // looks up.
        m_view.Create("Static", "view", WS_CHILD | WS_VISIBLE, CRect(pageRect.right + 10, 5, 880, 560), this, 1052);
        GetDlgItem(IDOK)->MoveWindow(10, 560, 100, 25);
        return TRUE;
    }

private:
    CWnd m_view;
};

BEGIN_MESSAGE_MAP(PreviewSheet, CPropertySheet)
    ON_MESSAGE(kRender, OnRender)
END_MESSAGE_MAP()

TEST(TabbedSheet, CustomLayoutKeepsItsControlsAndThePageArea)
{
    Pages pages;
    PreviewSheet sheet;
    pages.AddTo(sheet);
    RunSheet(sheet, [&](CPropertySheet& s) {
        ASSERT_NE(s.GetDlgItem(1052), nullptr);
        s.SetActivePage(1);
        RECT page{};
        s.GetActivePage()->GetWindowRect(&page);
        s.ScreenToClient(&page);
        // Switching pages must place B on the rectangle A had, even after the sheet was resized.
        EXPECT_TRUE(EqualRect(&page, &sheet.pageRect));
        RECT ok{};
        s.GetDlgItem(IDOK)->GetWindowRect(&ok);
        s.ScreenToClient(&ok);
        EXPECT_EQ(ok.left, 10);
        EXPECT_EQ(ok.top, 560);
        // SendMessage runs OnRender before it returns, so renders is 1 once the sheet has closed.
        s.SendMessage(kRender);
        EXPECT_FALSE(s.GetDlgItem(IDOK)->IsWindowEnabled());
    });
    EXPECT_EQ(sheet.renders, 1);
}

}  // namespace
