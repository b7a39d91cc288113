/*
 * Exercises the emulated Win32 edit control. It checks which CTLCOLOR kind the control asks its
 * parent with and how the answer paints, and which EN_ notifications program and typed changes
 * send. It also covers the text limit and its refusal rules, the case, number, password and
 * alignment styles, and selection, undo and multiline positions. Tests drive the control with
 * messages, with CEdit wrappers that Attach to and Detach from the handle, and with Qt key events
 * through ctltest::KeyPress. They then read back the text, the styles, the underlying Qt widget
 * and the parent's recorded asks and commands.
 */
#include "ControlTestSupport.h"

#include "platform/afx/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ctltest::ControlTest;
using ctltest::PixelOf;

namespace {

std::string TextOf(HWND hwnd)
{
    // Zero-filled so the result always ends; any text longer than 255 characters comes back cut to
    // the buffer.
    char buf[256] = {};
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

using EditControl = ControlTest;

TEST_F(EditControl, CtlColorEditBrushBecomesTheBackground)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", WS_BORDER, 60, {0, 0, 120, 24});
    // Grabbing renders the widget, which makes it ask the parent for colours. 60,12 is the centre
    // of the 120 by 24 edit.
    const QImage grab = qlafx::WidgetOf(edit)->grab().toImage();
    bool asked = false;
    for (const auto& call : m_parent.m_ctlColors)
        asked |= call.control == edit && call.kind == CTLCOLOR_EDIT;
    EXPECT_TRUE(asked);
    EXPECT_EQ(PixelOf(grab, 60, 12), m_parent.m_brushColor);
}

TEST_F(EditControl, ReadOnlyEditAsksAsStatic)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", WS_BORDER | ES_READONLY, 61, {0, 0, 120, 24});
    qlafx::WidgetOf(edit)->grab();
    ASSERT_FALSE(m_parent.m_ctlColors.empty());
    // A read-only edit's latest ask must be CTLCOLOR_STATIC, not CTLCOLOR_EDIT.
    EXPECT_EQ(m_parent.m_ctlColors.back().kind, CTLCOLOR_STATIC);
}

// A disabled edit asks as a static; a solid brush is its background, a
// pattern (a skinned page's) leaves the palette's disabled base, never black,
// and its text is greyed whatever text colour the parent set.
TEST_F(EditControl, DisabledEditShowsTheDisabledBaseAndGreyedText)
{
    const struct {
        const char* name;
        bool pattern;
    } cases[] = {{"solid brush", false}, {"pattern brush", true}};
    const QPalette app = QApplication::palette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern row runs last because it replaces the parent's brush for the rest of the
        // test.
        if (c.pattern) {
            const WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
            m_parent.m_brush.DeleteObject();
            m_parent.m_brush.Attach(CreatePatternBrush(bm));
            DeleteObject(bm);
        }
        HWND edit = ctltest::MakeControl(m_parent, "Edit", "Off", WS_BORDER | WS_DISABLED, 62, {0, 0, 120, 24});
        QWidget* w = qlafx::WidgetOf(edit);
        const QImage grab = w->grab().toImage();
        EXPECT_EQ(m_parent.m_ctlColors.back().kind, CTLCOLOR_STATIC);
        // A solid brush must show the parent's colour, and a pattern must show the application
        // palette's disabled base.
        const COLORREF base = c.pattern ? RGB(app.color(QPalette::Disabled, QPalette::Base).red(),
                                              app.color(QPalette::Disabled, QPalette::Base).green(),
                                              app.color(QPalette::Disabled, QPalette::Base).blue())
                                        : m_parent.m_brushColor;
        EXPECT_EQ(PixelOf(grab, 100, 12), base);
        // The text colour is checked in the widget's palette against the application's disabled
        // text colour, whatever colour the parent chose.
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Text), app.color(QPalette::Disabled, QPalette::Text));
        // Destroyed on each turn, so the second row creates a fresh edit with ID 62.
        DestroyWindow(edit);
    }
}

TEST_F(EditControl, SetTextSendsUpdateAndChangeAndGetTextReadsBack)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "start", 0, 62);
    EXPECT_EQ(TextOf(edit), "start");
    EXPECT_EQ(m_parent.Count(62, EN_CHANGE), 0);  // creation text is not a change
    // One program change gives exactly one EN_UPDATE and one EN_CHANGE, and the command carries
    // the edit's handle.
    SetWindowText(edit, "hello");
    EXPECT_EQ(TextOf(edit), "hello");
    EXPECT_EQ(GetWindowTextLength(edit), 5);
    EXPECT_EQ(m_parent.Count(62, EN_UPDATE), 1);
    EXPECT_EQ(m_parent.Count(62, EN_CHANGE), 1);
    EXPECT_EQ(m_parent.m_commands.back().control, edit);
}

TEST_F(EditControl, TypingStopsAtTheLimitWithMaxText)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", WS_TABSTOP, 63);
    CEdit wrap;
    wrap.Attach(edit);
    wrap.LimitText(3);
    EXPECT_EQ(wrap.GetLimitText(), 3u);
    // Qt's letter keys are consecutive, so Key_A plus the letter's offset gives the key. 'd' is
    // the fourth letter and goes past the limit of 3.
    for (const char* c : {"a", "b", "c", "d"})
        ctltest::KeyPress(edit, Qt::Key_A + (c[0] - 'a'), QString::fromLatin1(c));
    EXPECT_EQ(TextOf(edit), "abc");
    // The three accepted keys give three EN_CHANGE, and the refused 'd' gives one EN_MAXTEXT
    // instead.
    EXPECT_EQ(m_parent.Count(63, EN_CHANGE), 3);
    EXPECT_EQ(m_parent.Count(63, EN_MAXTEXT), 1);
    EXPECT_TRUE(wrap.GetModify());
    wrap.Detach();
}

// The limit counts characters, a pair of UTF-16 surrogates as one; a paste
// longer than the room left is refused whole and the user is told.
TEST_F(EditControl, TheLimitCountsCharactersAndALongerPasteIsRefused)
{
    std::vector<std::string> told;
    // Replaces the message box with a recorder that answers IDOK. The hook is reset at the end,
    // and the test uses only EXPECT, so that reset always runs.
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        told.emplace_back(text ? text : "");
        return IDOK;
    });
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", WS_TABSTOP, 66);
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    const QString smile = QString::fromUtf8("\U0001F600");
    ctltest::KeyPress(edit, Qt::Key_A, "a");
    // Key code 0 sends text only. The emoji is two UTF-16 units but counts as one character, so
    // the text now holds 2 of 3.
    ctltest::KeyPress(edit, 0, smile);
    EXPECT_EQ(TextOf(edit), "a\U0001F600");
    EXPECT_EQ(m_parent.Count(66, EN_MAXTEXT), 0);
    QApplication::clipboard()->setText(smile + smile);
    // Two more characters would make 4 of 3. So the paste inserts nothing, sends EN_MAXTEXT and
    // shows the one message.
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "a\U0001F600") << "nothing of a paste that does not fit";
    EXPECT_EQ(m_parent.Count(66, EN_MAXTEXT), 1);
    EXPECT_EQ(told, std::vector<std::string>{"Please enter no more than 3 characters."});
    QApplication::clipboard()->setText(smile);
    // One more character makes exactly 3, which fits.
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "a\U0001F600\U0001F600");
    // A typed character beyond the limit is dropped with a second EN_MAXTEXT but no message.
    ctltest::KeyPress(edit, 0, smile);
    EXPECT_EQ(TextOf(edit), "a\U0001F600\U0001F600");
    EXPECT_EQ(m_parent.Count(66, EN_MAXTEXT), 2);
    EXPECT_EQ(told.size(), 1u) << "typing past the limit is refused in silence";
    qlafx::SetModalHook({});
}

TEST_F(EditControl, LimitDoesNotCutTextSetByTheProgram)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", 0, 64);
    SendMessage(edit, EM_LIMITTEXT, 2, 0);
    // Text set by the program keeps all 6 characters despite the limit of 2.
    SetWindowText(edit, "longer");
    EXPECT_EQ(TextOf(edit), "longer");
}

struct CaseConv {
    const char* name;
    DWORD style;
    const char* expected;
};

class EditCase : public ControlTest, public ::testing::WithParamInterface<CaseConv> {};

TEST_P(EditCase, TypedLettersFollowTheCaseStyle)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", GetParam().style, 65);
    ctltest::KeyPress(edit, Qt::Key_A, "a");
    // The second key is typed with Shift as a capital B. So the plain row keeps "aB", and the case
    // styles convert both letters, in multiline edits too.
    ctltest::KeyPress(edit, Qt::Key_B, "B", Qt::ShiftModifier);
    EXPECT_EQ(TextOf(edit), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Styles, EditCase,
                         ::testing::Values(CaseConv{"plain", 0, "aB"}, CaseConv{"upper", ES_UPPERCASE, "AB"},
                                           CaseConv{"lower", ES_LOWERCASE, "ab"},
                                           CaseConv{"multiupper", ES_MULTILINE | ES_UPPERCASE, "AB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditControl, NumberStyleRefusesLetters)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", ES_NUMBER, 66);
    ctltest::KeyPress(edit, Qt::Key_1, "1");
    // ES_NUMBER drops the letter that falls between the digits.
    ctltest::KeyPress(edit, Qt::Key_X, "x");
    ctltest::KeyPress(edit, Qt::Key_2, "2");
    EXPECT_EQ(TextOf(edit), "12");
}

TEST_F(EditControl, SelectionReplaceAndUndo)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "hello world", 0, 67);
    CEdit wrap;
    wrap.Attach(edit);
    // Selects "world", positions 6 to 11. The packed form holds the start in the low word and the
    // end in the high word.
    wrap.SetSel(6, 11);
    int s = 0, e = 0;
    wrap.GetSel(s, e);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 11);
    EXPECT_EQ(wrap.GetSel(), MAKELONG(6, 11));
    wrap.ReplaceSel("there");
    EXPECT_EQ(TextOf(edit), "hello there");
    EXPECT_TRUE(wrap.CanUndo());
    wrap.Undo();
    EXPECT_EQ(TextOf(edit), "hello world");
    // An end of -1 selects to the end, which reads back as 11, the text's length.
    wrap.SetSel(0, -1);
    wrap.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 11);
    wrap.Clear();
    EXPECT_EQ(TextOf(edit), "");
    wrap.Detach();
}

TEST_F(EditControl, MultilineUsesCrLfAndCountsLines)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "", ES_MULTILINE | ES_AUTOHSCROLL, 68, {0, 0, 200, 100});
    SetWindowText(edit, "one\r\ntwo\r\nthree");
    EXPECT_EQ(TextOf(edit), "one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    // Positions count each line end as two chars.
    SendMessage(edit, EM_SETSEL, 5, 8);
    DWORD s = 0, e = 0;
    // "one\r\n" takes positions 0 to 4, so 5 to 8 covers exactly "two", and replacing it keeps
    // both line breaks.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 5u);
    EXPECT_EQ(e, 8u);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("TWO"));
    EXPECT_EQ(TextOf(edit), "one\r\nTWO\r\nthree");
}

TEST_F(EditControl, ReadOnlyAndModifyFlags)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "x", 0, 69);
    CEdit wrap;
    wrap.Attach(edit);
    EXPECT_FALSE(wrap.GetModify());
    wrap.SetModify(TRUE);
    EXPECT_TRUE(wrap.GetModify());
    wrap.SetWindowText("y");
    // Setting the text through the wrapper clears the modify flag set earlier.
    EXPECT_FALSE(wrap.GetModify());
    EXPECT_TRUE(wrap.SetReadOnly(TRUE));
    EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
    // Read-only must reach both the ES_READONLY style bit and the QLineEdit behind a single-line
    // edit, and typing afterwards changes nothing.
    EXPECT_TRUE(static_cast<QLineEdit*>(qlafx::WidgetOf(edit))->isReadOnly());
    ctltest::KeyPress(edit, Qt::Key_Z, "z");
    EXPECT_EQ(TextOf(edit), "y");
    wrap.Detach();
}

TEST_F(EditControl, PasswordAndAlignmentStyles)
{
    HWND edit = ctltest::MakeControl(m_parent, "Edit", "secret", ES_PASSWORD | ES_RIGHT, 70);
    auto* line = static_cast<QLineEdit*>(qlafx::WidgetOf(edit));
    // ES_PASSWORD only hides the echo; GetWindowText still returns the real text.
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(line->alignment() & Qt::AlignRight);
    EXPECT_EQ(TextOf(edit), "secret");
}

}  // namespace
