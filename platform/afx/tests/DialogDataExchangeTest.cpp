/*
 * Checks that data exchange fills a resource dialog's controls from its members when the dialog
 * opens and reads them back on OK, and that a failed conversion or range check shows one
 * exclamation message box and keeps the dialog open. Each test installs a modal hook through
 * HookGuard. The hook is called with the dialog once its modal loop starts, and drives its
 * controls from there. It is also called with a null window for each message box, and its return
 * value answers that box.
 */
#include "ControlTestSupport.h"

#include "platform/afx/DataExchange.h"
#include "platform/afx/Dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kExchangeDlg = 9200;
// kSmall starts a radio group because it has WS_GROUP, and kBuf's WS_GROUP ends that group, so the
// group holds only Small and Large.
enum : UINT { kName = 200, kCount = 201, kRatio = 202, kFlag = 203, kSmall = 204, kLarge = 205, kBuf = 206, kBig = 207 };

const qlafx::DialogTemplate kExchangeDialogs[] = {
    {kExchangeDlg, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 120, "Exchange", "MS Shell Dlg", 8,
     {
         {"Edit", "", kName, 10, 10, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
         {"Edit", "", kCount, 10, 28, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
         {"Edit", "", kRatio, 10, 46, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
         {"Button", "Flag", kFlag, 10, 64, 80, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
         {"Button", "Small", kSmall, 10, 78, 40, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
         {"Button", "Large", kLarge, 60, 78, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
         {"Edit", "", kBuf, 100, 10, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP},
         {"Edit", "", kBig, 100, 28, 80, 14, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
         {"Button", "OK", IDOK, 90, 100, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
         {"Button", "Cancel", IDCANCEL, 145, 100, 50, 14, WS_VISIBLE | WS_TABSTOP},
     }},
};
const qlafx::ResourceTable kExchangeTable{.dialogs = kExchangeDialogs};
qlafx::ResourceRegistrar kExchangeRegister(kExchangeTable);

class CExchangeDlg : public CDialog {
public:
    CExchangeDlg() : CDialog(kExchangeDlg) {}
    CString m_name = "Ann";
    int m_count = 5;
    double m_ratio = 0.25;
    int m_flag = 1;
    int m_size = 1;
    // Eight bytes including the terminator, so exchanging it limits the edit box to 7 characters,
    // as the round-trip test checks.
    char m_buf[8] = "abc";
    UINT m_big = 7;

protected:
    // Each DDV line checks the member filled by the DDX line just before it, so a failure is
    // reported against that control.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, kName, m_name);
        DDV_MaxChars(pDX, m_name, 6);
        DDX_Text(pDX, kCount, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 10);
        DDX_Text(pDX, kRatio, m_ratio);
        DDV_MinMaxDouble(pDX, m_ratio, 0.0, 1.0);
        DDX_Check(pDX, kFlag, m_flag);
        // m_size is the index within the group starting at kSmall: 1 checks Large, 0 checks Small.
        DDX_Radio(pDX, kSmall, m_size);
        DDX_Text(pDX, kBuf, m_buf, sizeof m_buf);
        DDX_Text(pDX, kBig, m_big);
    }
};

// Reads a control's text as a std::string so it compares directly with literals.
std::string Text(CWnd* dlg, UINT id)
{
    CString s;
    dlg->GetDlgItemText(static_cast<int>(id), s);
    return s.str();
}

// One message box call as the hook saw it.
struct Answered {
    std::string caption, text;
    UINT type;
};

TEST(DataExchange, RoundTripFillsAndReadsTheControls)
{
    CExchangeDlg dlg;
    ctltest::HookGuard hook([&](CWnd* d, const char*, const char*, UINT) {
        EXPECT_EQ(Text(d, kName), "Ann");
        EXPECT_EQ(Text(d, kCount), "5");
        EXPECT_EQ(Text(d, kRatio), "0.25");
        EXPECT_EQ(Text(d, kBuf), "abc");
        EXPECT_EQ(Text(d, kBig), "7");
        EXPECT_EQ(d->SendDlgItemMessage(kFlag, BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(d->SendDlgItemMessage(kSmall, BM_GETCHECK), BST_UNCHECKED);
        EXPECT_EQ(d->SendDlgItemMessage(kLarge, BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(d->SendDlgItemMessage(kName, EM_GETLIMITTEXT), 6);  // DDV_MaxChars limits the box
        EXPECT_EQ(d->SendDlgItemMessage(kBuf, EM_GETLIMITTEXT), 7);

        // " 9 " with spaces must still read as 9, and 4000000000 is above INT_MAX but fits the
        // UINT member.
        d->SetDlgItemText(kName, "Bob");
        d->SetDlgItemText(kCount, " 9 ");
        d->SetDlgItemText(kRatio, "0.5");
        d->SetDlgItemText(kBuf, "xyz");
        d->SetDlgItemText(kBig, "4000000000");
        // Clicking the checked Flag clears it to 0, and clicking Small moves the radio index to 0.
        d->SendDlgItemMessage(kFlag, BM_CLICK);
        d->SendDlgItemMessage(kSmall, BM_CLICK);
        d->SendDlgItemMessage(IDOK, BM_CLICK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_name, "Bob");
    EXPECT_EQ(dlg.m_count, 9);
    EXPECT_DOUBLE_EQ(dlg.m_ratio, 0.5);
    EXPECT_EQ(dlg.m_flag, 0);
    EXPECT_EQ(dlg.m_size, 0);
    EXPECT_STREQ(dlg.m_buf, "xyz");
    EXPECT_EQ(dlg.m_big, 4000000000u);
}

struct FailCase {
    const char* name;
    UINT control;
    const char* input;
    const char* message;
};

class DataExchangeFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(DataExchangeFailure, ShowsTheMessageAndKeepsTheDialogOpen)
{
    const FailCase& c = GetParam();
    CExchangeDlg dlg;
    std::vector<Answered> boxes;
    bool stayedOpen = false;
    // Null d is a message box: it is recorded and answered with IDOK. Otherwise the first OK fails
    // on the bad input and must leave the dialog open. "1" then passes every check in the cases
    // below, so the second OK closes the dialog with IDOK.
    ctltest::HookGuard hook([&](CWnd* d, const char* caption, const char* text, UINT type) {
        if (!d) {
            boxes.push_back({caption ? caption : "", text ? text : "", type});
            return IDOK;
        }
        d->SetDlgItemText(c.control, c.input);
        d->SendDlgItemMessage(IDOK, BM_CLICK);
        stayedOpen = IsWindow(d->m_hWnd) && d->IsWindowVisible();
        d->SetDlgItemText(c.control, "1");
        d->SendDlgItemMessage(IDOK, BM_CLICK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.name;
    EXPECT_TRUE(stayedOpen) << c.name;
    // Exactly one box, because only the first OK failed.
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, c.message) << c.name;
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, DataExchangeFailure,
    ::testing::Values(FailCase{"range", kCount, "11", "Please enter an integer between 1 and 10."},
                      FailCase{"not_int", kCount, "12abc", "Please enter an integer."},
                      FailCase{"empty_int", kCount, "", "Please enter an integer."},
                      FailCase{"real_range", kRatio, "1.5", "Please enter a number between 0 and 1."},
                      FailCase{"not_real", kRatio, "half", "Please enter a number."},
                      FailCase{"max_chars", kName, "Bernadette", "Please enter no more than 6 characters."},
                      FailCase{"negative_uint", kBig, "-3", "Please enter a positive integer."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataExchange, FailureSelectsTheEditText)
{
    CExchangeDlg dlg;
    // Start values that the expectations below reject, so the test fails if EM_GETSEL never writes
    // them.
    DWORD selStart = 1, selEnd = 0;
    ctltest::HookGuard hook([&](CWnd* d, const char*, const char*, UINT) {
        if (!d)
            return IDOK;
        d->SetDlgItemText(kCount, "99");
        // 99 is outside 1 to 10, so reading the controls fails, and the error box goes to the
        // null-window branch above.
        EXPECT_FALSE(static_cast<CDialog*>(d)->UpdateData(TRUE));
        d->SendDlgItemMessage(kCount, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
        // Returning IDCANCEL instead of kModalRun makes DoModal return IDCANCEL, as checked below.
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The whole text "99" is selected: characters 0 up to 2.
    EXPECT_EQ(selStart, 0u);
    EXPECT_EQ(selEnd, 2u);
    // The exchange stores before the range check runs, as MFC's does.
    EXPECT_EQ(dlg.m_count, 99);
}

}  // namespace
