// The dialog helpers every window has (data exchange, check and radio
// buttons, message boxes), used by views and frames that are not dialogs.
#include "ControlTestSupport.h"

#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The three size IDs must stay consecutive and in this order. DDX_Radio stores the checked
// button's position in the group counted from kFormSmall, and GetCheckedRadioButton walks the
// range from kFormSmall to kFormLarge.
enum : UINT { kFormCount = 300, kFormFlag = 301, kFormSmall = 302, kFormMedium = 303, kFormLarge = 304 };

// A plain window with controls, as a form view is.
class CFormWnd : public CWnd {
public:
    // The starting values are what UpdateData(FALSE) shows. A count of 4 lies inside the 1..10
    // range, a flag of 1 checks the box, and a size of 2 selects the third radio button
    // (kFormSmall + 2 = kFormLarge).
    int m_count = 4;
    int m_flag = 1;
    int m_size = 2;

protected:
    // UpdateData runs this in both directions. FALSE writes the members into the controls and TRUE
    // reads them back. The range check comes right after DDX_Text so that it checks the value just
    // read, and a failure leaves focus on the kFormCount edit.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, kFormCount, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 10);
        DDX_Check(pDX, kFormFlag, m_flag);
        DDX_Radio(pDX, kFormSmall, m_size);
    }
};

class WndDataExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_form.CreateEx(0, AfxRegisterWndClass(0), "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                    nullptr, nullptr));
        m_edit = ctltest::MakeControl(m_form, "Edit", "", WS_BORDER | WS_TABSTOP, kFormCount, {10, 10, 100, 30});
        ctltest::MakeControl(m_form, "Button", "Flag", BS_AUTOCHECKBOX, kFormFlag, {10, 40, 100, 60});
        // WS_GROUP on the first radio starts the group that DDX_Radio reads from kFormSmall
        // onward.
        ctltest::MakeControl(m_form, "Button", "S", BS_AUTORADIOBUTTON | WS_GROUP, kFormSmall, {10, 70, 50, 90});
        ctltest::MakeControl(m_form, "Button", "M", BS_AUTORADIOBUTTON, kFormMedium, {60, 70, 100, 90});
        ctltest::MakeControl(m_form, "Button", "L", BS_AUTORADIOBUTTON, kFormLarge, {110, 70, 150, 90});
        // WS_GROUP on this push button ends the radio group, so DDX_Radio stops after the "L"
        // button and counts three choices.
        ctltest::MakeControl(m_form, "Button", "End", BS_PUSHBUTTON | WS_GROUP, IDOK, {160, 70, 200, 90});
    }
    // The modal hook is reset because some tests install one that captures message boxes. The
    // window is destroyed and queued events are then run, so nothing from this test carries into
    // the next.
    void TearDown() override
    {
        qlafx::SetModalHook({});
        m_form.DestroyWindow();
        qlafx::ProcessPendingEvents();
    }
    CFormWnd m_form;
    HWND m_edit = nullptr;
};

TEST_F(WndDataExchange, UpdateDataFillsAndReadsTheControls)
{
    // Writing the members in gives 4 in the edit, a checked box (m_flag 1) and kFormLarge (m_size
    // 2).
    ASSERT_TRUE(m_form.UpdateData(FALSE));
    EXPECT_EQ(m_form.GetDlgItemInt(kFormCount), 4u);
    EXPECT_EQ(m_form.IsDlgButtonChecked(kFormFlag), BST_CHECKED);
    EXPECT_EQ(m_form.GetCheckedRadioButton(kFormSmall, kFormLarge), static_cast<int>(kFormLarge));

    // The controls are changed directly. Reading them back with UpdateData() then gives 9, 0 for
    // the unchecked box and 1, since kFormMedium is the second button of the group.
    m_form.SetDlgItemInt(kFormCount, 9);
    m_form.CheckDlgButton(kFormFlag, BST_UNCHECKED);
    m_form.CheckRadioButton(kFormSmall, kFormLarge, kFormMedium);
    ASSERT_TRUE(m_form.UpdateData());
    EXPECT_EQ(m_form.m_count, 9);
    EXPECT_EQ(m_form.m_flag, 0);
    EXPECT_EQ(m_form.m_size, 1);
}

// The value 11 fails the 1..10 check. The hook stands in for the user: it records the text and
// answers IDOK, UpdateData returns FALSE and focus returns to the offending edit.
TEST_F(WndDataExchange, FailedCheckTellsTheUserAndReturnsFalse)
{
    std::string told;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        told = text ? text : "";
        return IDOK;
    });
    m_form.SetDlgItemInt(kFormCount, 11);
    EXPECT_FALSE(m_form.UpdateData(TRUE));
    EXPECT_EQ(told, "Please enter an integer between 1 and 10.");
    EXPECT_EQ(GetFocus(), m_edit);
}

TEST_F(WndDataExchange, RadioRangeWithNothingCheckedGivesZero)
{
    // Passing 0 as the button to check clears the whole range, and GetCheckedRadioButton then
    // reports 0.
    m_form.CheckRadioButton(kFormSmall, kFormLarge, 0);
    EXPECT_EQ(m_form.GetCheckedRadioButton(kFormSmall, kFormLarge), 0);
    m_form.CheckRadioButton(kFormSmall, kFormLarge, kFormSmall);
    EXPECT_EQ(m_form.GetCheckedRadioButton(kFormSmall, kFormLarge), static_cast<int>(kFormSmall));
    EXPECT_EQ(m_form.IsDlgButtonChecked(kFormMedium), BST_UNCHECKED);
}

// A null caption falls back to the name given to the CWinApp, while a given caption is used as it
// is. The hook answers IDYES, so that is what MessageBox returns.
TEST_F(WndDataExchange, MessageBoxCaptionIsTheAppNameUnlessGiven)
{
    CWinApp app("Quillo Form");
    std::vector<std::string> captions;
    qlafx::SetModalHook([&](CWnd*, const char* caption, const char*, UINT) {
        captions.push_back(caption ? caption : "");
        return IDYES;
    });
    EXPECT_EQ(m_form.MessageBox("Keep?", nullptr, MB_YESNO), IDYES);
    EXPECT_EQ(m_form.MessageBox("Keep?", "Own caption"), IDYES);
    EXPECT_EQ(captions, (std::vector<std::string>{"Quillo Form", "Own caption"}));
}

}  // namespace
