/*
 * Tests how Qt mouse and key events become window messages, how subclassing a control diverts
 * them, and how key state is kept. The WndBridge fixture builds a popup parent holding a child of
 * a registered built-in class whose widget is a QPushButton, and counts that button's clicked
 * signal. Click and Key hand synthetic Qt events straight to a widget. CClickEater and CKeyLog
 * record what their message handlers receive, so a test can compare it with what Qt alone would
 * have done. Table tests check VirtualKeyFromQt and MouseKeyFlags case by case.
 */
#include "WndTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A built-in class whose widget is a Qt push button: its default procedure
// is Qt's own handling, so a click reaches it only through DefWindowProc.
void RegisterQtButtonClass()
{
    qlafx::BuiltinClass cls;
    cls.createWidget = [](HWND, const CREATESTRUCT& cs, QWidget* parent) -> QWidget* {
        // The window name becomes the button's label; a null name gives an empty label.
        return new QPushButton(QString::fromUtf8(cs.lpszName ? cs.lpszName : ""), parent);
    };
    cls.defProc = ::DefWindowProc;
    // Registered under the class name that SetUp passes to CreateWindowEx.
    qlafx::RegisterBuiltinClass("QlTestQtButton", cls);
}

// Records each left-button press. It passes press and release on to CWnd's defaults only while
// m_callDefault is set, so with it clear the push button never sees the click.
class CClickEater : public CWnd {
public:
    bool m_callDefault = false;
    // m_downs and m_flags grow together: entry i of each belongs to the same press.
    std::vector<CPoint> m_downs;
    std::vector<UINT> m_flags;

protected:
    void OnLButtonDown(UINT flags, CPoint point)
    {
        m_downs.push_back(point);
        m_flags.push_back(flags);
        if (m_callDefault)
            CWnd::OnLButtonDown(flags, point);
    }
    void OnLButtonUp(UINT flags, CPoint point)
    {
        if (m_callDefault)
            CWnd::OnLButtonUp(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickEater, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {})
{
    // The press point is in the widget's own coordinates; the global point is the same spot mapped
    // to the screen.
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    // sendEvent delivers synchronously, so the click's effect is in place when Click returns, with
    // no event loop to pump.
    QApplication::sendEvent(w, &press);
    // After the release no button is held, so the held-buttons argument is NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

class WndBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterQtButtonClass();
        // The 200 x 100 parent at the origin holds the 80 x 30 button placed at (10, 10); the
        // HMENU value 1 is the child's id.
        ASSERT_TRUE(m_parent.CreateEx(0, TestClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        m_button = CreateWindowEx(0, "QlTestQtButton", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, m_parent.m_hWnd,
                                  reinterpret_cast<HMENU>(1), nullptr, nullptr);
        ASSERT_NE(m_button, nullptr);
        // The cast holds because this class's createWidget makes a QPushButton.
        auto* push = static_cast<QPushButton*>(qlafx::WidgetOf(m_button));
        QObject::connect(push, &QPushButton::clicked, [this] { ++m_clicked; });
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    CWnd m_parent;
    HWND m_button = nullptr;
    int m_clicked = 0;
};

}  // namespace

// With no subclass, the press and release reach Qt through the class's default procedure, giving
// exactly one clicked.
TEST_F(WndBridge, UnsubclassedControlGetsItsClick)
{
    Click(qlafx::WidgetOf(m_button), QPoint(5, 5));
    EXPECT_EQ(m_clicked, 1);
}

TEST_F(WndBridge, HandlerWithoutDefaultSwallowsTheClick)
{
    CClickEater eater;
    // Once subclassed, the button's messages go through the eater's message map first.
    ASSERT_TRUE(eater.SubclassWindow(m_button));
    Click(qlafx::WidgetOf(m_button), QPoint(5, 6), Qt::ShiftModifier);
    EXPECT_EQ(m_clicked, 0);
    ASSERT_EQ(eater.m_downs.size(), 1u);
    EXPECT_EQ(eater.m_downs[0], CPoint(5, 6));
    // Shift in the event plus the held left button gives MK_LBUTTON | MK_SHIFT, and (5, 6) arrives
    // unchanged in the button's client coordinates.
    EXPECT_EQ(eater.m_flags[0], MK_LBUTTON | MK_SHIFT);

    // Calling CWnd's defaults hands the events to DefWindowProc, so Qt handles them and clicked
    // fires.
    eater.m_callDefault = true;
    Click(qlafx::WidgetOf(m_button), QPoint(5, 6));
    EXPECT_EQ(m_clicked, 1) << "calling the default lets Qt have it";
    // UnsubclassWindow returns the handle it let go; after that, clicks reach the button directly
    // and the count becomes 2.
    EXPECT_EQ(eater.UnsubclassWindow(), m_button);
    Click(qlafx::WidgetOf(m_button), QPoint(5, 6));
    EXPECT_EQ(m_clicked, 2);
}

// The keypad modifier changes the result for 5, plus and minus; Return and keypad Enter both give
// VK_RETURN, and an unknown key gives 0.
TEST(WndTranslate, QtKeysMapToVirtualKeys)
{
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vk;
    } cases[] = {
        {Qt::Key_A, {}, 'A'},
        {Qt::Key_Z, {}, 'Z'},
        {Qt::Key_5, {}, '5'},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD5},
        {Qt::Key_F1, {}, VK_F1},
        {Qt::Key_F12, {}, VK_F12},
        {Qt::Key_Return, {}, VK_RETURN},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_Escape, {}, VK_ESCAPE},
        {Qt::Key_Backspace, {}, VK_BACK},
        {Qt::Key_Tab, {}, VK_TAB},
        {Qt::Key_Space, {}, VK_SPACE},
        {Qt::Key_Left, {}, VK_LEFT},
        {Qt::Key_Up, {}, VK_UP},
        {Qt::Key_Right, {}, VK_RIGHT},
        {Qt::Key_Down, {}, VK_DOWN},
        {Qt::Key_PageUp, {}, VK_PRIOR},
        {Qt::Key_PageDown, {}, VK_NEXT},
        {Qt::Key_Home, {}, VK_HOME},
        {Qt::Key_End, {}, VK_END},
        {Qt::Key_Insert, {}, VK_INSERT},
        {Qt::Key_Delete, {}, VK_DELETE},
        {Qt::Key_Shift, {}, VK_SHIFT},
        {Qt::Key_Control, {}, VK_CONTROL},
        {Qt::Key_Alt, {}, VK_MENU},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Minus, {}, VK_OEM_MINUS},
        {Qt::Key_Comma, {}, VK_OEM_COMMA},
        {Qt::Key_unknown, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlafx::VirtualKeyFromQt(c.qt, c.mods), c.vk) << "Qt key " << std::hex << c.qt;
}

TEST(WndTranslate, MouseButtonsAndModifiersMapToKeyFlags)
{
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers mods;
        UINT flags;
    } cases[] = {
        {Qt::NoButton, {}, 0},
        {Qt::LeftButton, {}, MK_LBUTTON},
        {Qt::RightButton, {}, MK_RBUTTON},
        {Qt::MiddleButton, {}, MK_MBUTTON},
        {Qt::LeftButton | Qt::RightButton, {}, MK_LBUTTON | MK_RBUTTON},
        {Qt::NoButton, Qt::ShiftModifier, MK_SHIFT},
        {Qt::LeftButton, Qt::ControlModifier, MK_LBUTTON | MK_CONTROL},
        {Qt::NoButton, Qt::AltModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlafx::MouseKeyFlags(c.buttons, c.mods), c.flags);
}

namespace {

// Logs (message, code) for key down, key up and character messages in the order they arrive.
class CKeyLog : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> m_keys;  // message, code
    bool m_eatReturnInPreTranslate = false;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // A nonzero result stops the message before dispatch. Only the Return key-down is stopped,
        // and only while the flag is set.
        return m_eatReturnInPreTranslate && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
    }

protected:
    void OnKeyDown(UINT c, UINT, UINT) { m_keys.emplace_back(WM_KEYDOWN, c); }
    void OnKeyUp(UINT c, UINT, UINT) { m_keys.emplace_back(WM_KEYUP, c); }
    void OnChar(UINT c, UINT, UINT) { m_keys.emplace_back(WM_CHAR, c); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyLog, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
END_MESSAGE_MAP()

void Key(QWidget* w, int key, const QString& text)
{
    // The text travels with the event; as the expected log shows, Delete's "\x7f" yields no
    // WM_CHAR.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(WndTranslate, KeysBecomeKeyDownCharKeyUpAndPreTranslateEatsTheChar)
{
    CKeyLog wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    Key(wnd.GetWidget(), Qt::Key_A, "a");
    Key(wnd.GetWidget(), Qt::Key_Return, "\r");
    Key(wnd.GetWidget(), Qt::Key_Delete, "\x7f");
    const std::vector<std::pair<UINT, UINT>> expected{
        {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},       {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_RETURN},
        {WM_CHAR, '\r'},         {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, VK_DELETE}, {WM_KEYUP, VK_DELETE}};
    EXPECT_EQ(wnd.m_keys, expected);

    wnd.m_keys.clear();
    wnd.m_eatReturnInPreTranslate = true;
    Key(wnd.GetWidget(), Qt::Key_Return, "\r");
    // Stopping the key-down also stops its WM_CHAR, so only the key-up is left.
    const std::vector<std::pair<UINT, UINT>> eaten{{WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(wnd.m_keys, eaten);
    wnd.DestroyWindow();
}

// Alt and Ctrl pressed here but let go while a menu or another window had
// the keyboard: the next event says how they stand.
TEST(WndTranslate, ModifiersLetGoElsewhereAreUpAtTheNextEvent)
{
    CKeyLog wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const struct {
        const char* what;
        int heldKey;
        Qt::KeyboardModifier held;
        int vk;
        Qt::KeyboardModifiers now;
        QString text;
        std::vector<std::pair<UINT, UINT>> expected;
    } cases[] = {
        {"Alt, then Ctrl+O", Qt::Key_Alt, Qt::AltModifier, VK_MENU, Qt::ControlModifier, "\x0f",
         {{WM_KEYDOWN, 'O'}, {WM_CHAR, 0x0f}}},
        {"Ctrl, then a plain Y", Qt::Key_Control, Qt::ControlModifier, VK_CONTROL, Qt::NoModifier, "y",
         {{WM_KEYDOWN, 'Y'}, {WM_CHAR, 'y'}}},
        {"Alt, then a plain minus", Qt::Key_Alt, Qt::AltModifier, VK_MENU, Qt::NoModifier, "-",
         {{WM_KEYDOWN, VK_OEM_MINUS}, {WM_CHAR, '-'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The modifier is pressed here but never released here, as if it had been let go while
        // another window had the keyboard.
        QKeyEvent hold(QEvent::KeyPress, c.heldKey, c.held);
        QApplication::sendEvent(wnd.GetWidget(), &hold);
        // A negative GetKeyState means the key is down.
        ASSERT_LT(GetKeyState(c.vk), 0);
        wnd.m_keys.clear();
        // The key follows the text: "-" is minus, "y" is Y, anything else is O (Ctrl+O gives
        // 0x0f).
        const int key = c.text == "-" ? Qt::Key_Minus : c.text == "y" ? Qt::Key_Y : Qt::Key_O;
        QKeyEvent press(QEvent::KeyPress, key, c.now, c.text);
        QApplication::sendEvent(wnd.GetWidget(), &press);
        // The next event's modifiers lack the held one, so the bridge must now report it up.
        EXPECT_GE(GetKeyState(c.vk), 0);
        EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, (c.now & Qt::ControlModifier) != 0);
        EXPECT_EQ(wnd.m_keys, c.expected);
        QKeyEvent release(QEvent::KeyRelease, key, c.now, c.text);
        QApplication::sendEvent(wnd.GetWidget(), &release);
        // Releasing Ctrl clears the state left by the Ctrl+O case before the next case runs.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(wnd.GetWidget(), &up);
    }
    wnd.DestroyWindow();
}

// Ctrl+W opens a question over the frame, which the release then reaches
// disabled: Ctrl is up all the same.
TEST(WndTranslate, AKeyLetGoOverADisabledWindowIsUp)
{
    CKeyLog wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(wnd.GetWidget(), &press);
    ASSERT_LT(GetKeyState(VK_CONTROL), 0);
    // Disabled, the window gets no key messages, yet its key state must still follow the release.
    wnd.EnableWindow(FALSE);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(wnd.GetWidget(), &release);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // The one entry is the Ctrl key-down, logged before the window was disabled.
    EXPECT_TRUE(wnd.m_keys.size() == 1u) << "the disabled window itself hears nothing";
    wnd.DestroyWindow();
}

TEST(WndTranslate, KeyStateFollowsEvents)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(wnd.GetWidget(), &press);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // GetAsyncKeyState reports a held key through its 0x8000 bit.
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(wnd.GetWidget(), &release);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    wnd.DestroyWindow();
}
