/*
 * Translates Qt widget events into Win32-style window messages for windows kept in WindowRecords,
 * and implements the focus, capture, mouse-tracking and file-drop calls on top of them. One shared
 * Bridge object is installed as the event filter on each bridged widget. Its eventFilter blocks
 * input to disabled windows, then hands mouse, wheel, key, focus, paint, geometry, close, hover
 * and drop events to helpers that build the message parameters and call the window procedure.
 * Deliver pushes an EventContext around each call, so that DefaultForEvent, reached from default
 * handling, can replay the original Qt event to the widget at most once. Focus, capture and
 * pointer windows live in file-level handles that ForgetWindowInput must clear when a window goes
 * away. Layer windows draw into an offscreen QImage that LayerWidget copies to the screen.
 */
#include "platform/afx/QtBridge.h"

#include "platform/afx/DC.h"
#include "platform/afx/Menu.h"
#include "platform/afx/WinThread.h"
#include "platform/afx/WndRecord.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The object an HDROP points to: the local file paths of one drop and the drop point in the
// receiving widget's coordinates. Drop creates it; only DragFinish frees it, and only while it is
// listed in LiveDrops.
struct QlDropRecord {
    std::vector<std::string> files;
    POINT point{0, 0};
};

namespace qlafx {

namespace {

// The window that last got WM_SETFOCUS through SwitchFocus; FocusedWindow returns it only while
// IsWindow still accepts it.
HWND g_focus = nullptr;
// Set by SetCapture; while it names a window other than the one the pointer is over, Mouse
// redirects mouse messages to it.
HWND g_capture = nullptr;
// The last window a mouse message was addressed to, read through MouseWindow.
HWND g_mouseWindow = nullptr;
// The window the pointer is in, set on Enter and on each mouse event and cleared on Leave;
// HoverElapsed and TrackMouseEvent test it.
HWND g_mouseInside = nullptr;

// The viewport of a scroll area (list and tree views) has its events
// handled by the area's viewportEvent, which Qt reaches through a filter.
struct ViewportAccess : QAbstractScrollArea {
    // viewportEvent is protected; a member pointer taken through this subclass lets it be called
    // on any scroll area.
    static bool Call(QAbstractScrollArea* area, QEvent* e)
    {
        bool (QAbstractScrollArea::*handler)(QEvent*) = &ViewportAccess::viewportEvent;
        return (area->*handler)(e);
    }
};

// QWidget::event is protected; a member pointer taken in a subclass reaches
// it on any widget, with virtual dispatch and without filters or propagation.
struct EventAccess : QWidget {
    static bool Call(QWidget* w, QEvent* e)
    {
        // For a scroll area's viewport, calling QWidget::event alone would skip the area's own
        // handling, so the event is routed to viewportEvent instead.
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            return ViewportAccess::Call(area, e);
        bool (QWidget::*handler)(QEvent*) = &EventAccess::event;
        return (w->*handler)(e);
    }
};

// Casting through SHORT keeps negative coordinates as 16-bit two's complement: x = -5 becomes
// 0xFFFB in the low word and reads back as -5 when sign-extended. Values beyond 16 bits wrap.
LPARAM PackPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Keyboard and mouse message ranges; only these pass through PreTranslateInput in Deliver.
bool IsInput(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// A QObject only for its eventFilter; it also serves as the context object of the
// application-state connection.
class Bridge : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override;
};

Bridge* TheBridge()
{
    // One instance, made on first use; every bridged widget filters through this same object.
    static Bridge* bridge = new Bridge;
    return bridge;
}

// The last application state seen; AppStateChanged sends WM_ACTIVATEAPP only when the new state
// differs from it.
bool g_appActive = false;

// WM_ACTIVATEAPP to the thread's top-level windows when the application as
// a whole gains or loses the active state.
void AppStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == g_appActive)
        return;
    g_appActive = active;
    // Only live top-level windows of the calling thread are told; wParam is 1 on activation and 0
    // on deactivation.
    for (HWND h : AllWindows())
        if (auto r = Record(h); r && !r->destroying && !(r->style & WS_CHILD) && r->threadId == GetCurrentThreadId())
            CallProc(r.get(), WM_ACTIVATEAPP, active, 0);
}

// Once per QApplication (a program may make a new one after the last).
void WatchAppState()
{
    // The QPointer clears itself when its application is destroyed, so a later QApplication, even
    // one at the same address, gets connected again.
    static QPointer<QGuiApplication> watched;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || watched == app)
        return;
    watched = app;
    // Seeds the state so that the first change signal is compared with the real starting state.
    g_appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, TheBridge(), &AppStateChanged);
}

// Drop handles given out and not yet finished, so a stale or repeated
// DragFinish, or a query after it, cannot touch freed memory.
std::mutex g_dropLock;
// Function-local set; every access to it shown here holds g_dropLock.
std::set<HDROP>& LiveDrops()
{
    static std::set<HDROP> drops;
    return drops;
}

// Sends msg to the window with the Qt event as its default; input goes
// through PreTranslateMessage first. Returns false when the window is gone.
bool Deliver(WindowRecord* rec, QWidget* widget, UINT msg, WPARAM wParam, LPARAM lParam, QEvent* e,
             bool deliverable)
{
    // A window that is gone or being destroyed gets nothing; callers mostly ignore the false
    // result.
    if (!rec->alive || rec->destroying)
        return false;
    if (IsInput(msg)) {
        // MSG time and cursor point are filled as the message queue would fill them; when
        // PreTranslateInput returns true the message counts as consumed and the procedure is not
        // called.
        MSG m{rec->handle, msg, wParam, lParam, GetTickCount(), {0, 0}};
        GetCursorPos(&m.pt);
        if (PreTranslateInput(&m))
            return true;
    }
    // With deliverable false the context carries no widget, so DefaultForEvent does not replay the
    // Qt event (used for WM_CLOSE and for captured mouse messages).
    EventContext ctx{rec->handle, msg, deliverable ? widget : nullptr, e};
    // The push and pop bracket the call so that nested deliveries each find their own context;
    // DefaultForEvent matches it by handle and message.
    PushEventContext(&ctx);
    CallProc(rec, msg, wParam, lParam);
    PopEventContext(&ctx);
    return true;
}

// Returns 0 for buttons other than left, right and middle, and Mouse then leaves the event to Qt.
// Example: a right double click on a class without CS_DBLCLKS maps to index 1 and yields
// WM_RBUTTONDOWN.
UINT MouseMessage(QEvent::Type type, Qt::MouseButton button, UINT classStyle)
{
    if (type == QEvent::MouseMove)
        return WM_MOUSEMOVE;
    int index;
    switch (button) {
    case Qt::LeftButton:
        index = 0;
        break;
    case Qt::RightButton:
        index = 1;
        break;
    case Qt::MiddleButton:
        index = 2;
        break;
    default:
        return 0;
    }
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT dbls[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    if (type == QEvent::MouseButtonPress)
        return downs[index];
    if (type == QEvent::MouseButtonRelease)
        return ups[index];
    // Only double clicks reach this point; without CS_DBLCLKS the second click is reported as a
    // plain press.
    return (classStyle & CS_DBLCLKS) ? dbls[index] : downs[index];
}

int ButtonKey(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return VK_LBUTTON;
    case Qt::RightButton:
        return VK_RBUTTON;
    case Qt::MiddleButton:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

// TME_HOVER: WM_MOUSEHOVER when the pointer has rested inside the window's
// hover rectangle for the hover time; one message, then tracking ends.
constexpr int kHoverDefaultMs = 400;
// With the anchor at (10, 10), a move to (12, 8) keeps the wait running, while a move to (13, 10)
// restarts it.
constexpr int kHoverSlop = 2;  // half the 4 x 4 hover rectangle

// The record is looked up by handle because the window may be gone when the timer fires; lParam
// carries the anchor point, not the pointer's current position.
void HoverElapsed(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->trackHover)
        return;
    rec->trackHover = false;
    // trackHover is cleared before the inside test, so the request ends even when the pointer has
    // left and no message is sent.
    if (g_mouseInside != hwnd)
        return;
    const WPARAM flags = MouseKeyFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    CallProc(rec.get(), WM_MOUSEHOVER, flags, PackPoint(rec->hoverAnchor.x(), rec->hoverAnchor.y()));
}

void StartHover(WindowRecord* rec, UINT ms)
{
    if (!rec->widget)
        return;
    // The timer is made once per window and parented to its widget; the lambda captures the handle
    // rather than the record pointer.
    if (!rec->hoverTimer) {
        rec->hoverTimer = new QTimer(rec->widget);
        rec->hoverTimer->setSingleShot(true);
        rec->hoverTimer->setTimerType(Qt::PreciseTimer);
        const HWND hwnd = rec->handle;
        QObject::connect(rec->hoverTimer, &QTimer::timeout, [hwnd] { HoverElapsed(hwnd); });
    }
    rec->trackHover = true;
    rec->hoverAnchor = rec->lastMouse;
    // HOVER_DEFAULT becomes 400 ms, 0 becomes 1 ms through max, and any other value is used as
    // given, e.g. 250 gives a 250 ms wait.
    rec->hoverTimer->start(static_cast<int>(ms == HOVER_DEFAULT ? kHoverDefaultMs : std::max<UINT>(ms, 1)));
}

void StopHover(WindowRecord* rec)
{
    rec->trackHover = false;
    if (rec->hoverTimer)
        rec->hoverTimer->stop();
}

// A move out of the hover rectangle starts the wait again from there.
void KeepHovering(WindowRecord* rec, QPoint at)
{
    if (!rec->trackHover || !rec->hoverTimer)
        return;
    if (std::abs(at.x() - rec->hoverAnchor.x()) <= kHoverSlop && std::abs(at.y() - rec->hoverAnchor.y()) <= kHoverSlop)
        return;
    rec->hoverAnchor = at;
    // start() without an argument reuses the interval that StartHover set.
    rec->hoverTimer->start();
}

// Shift, Ctrl and Alt as the event says they stand, but for the key the event
// is about: their presses and releases may have gone to a menu or a window of
// another kind, which would leave them stuck here.
void FollowModifiers(Qt::KeyboardModifiers modifiers, int eventKey)
{
    // The event's own key is skipped because the caller sets its state from the press or release;
    // Mouse passes 0 so all three are followed. Example: Qt reports Shift held while
    // GetKeyState(VK_SHIFT) is not negative, so VK_SHIFT is marked down.
    static constexpr struct {
        int vk;
        Qt::KeyboardModifier modifier;
    } kModifiers[] = {{VK_SHIFT, Qt::ShiftModifier}, {VK_CONTROL, Qt::ControlModifier}, {VK_MENU, Qt::AltModifier}};
    for (const auto& m : kModifiers) {
        const bool down = (modifiers & m.modifier) != 0;
        // A negative GetKeyState value means the key is down.
        if (m.vk != eventKey && (GetKeyState(m.vk) < 0) != down)
            UpdateKeyState(m.vk, down);
    }
}

// Returns false when no message maps to the event, leaving it to Qt.
bool Mouse(WindowRecord* rec, QWidget* w, QMouseEvent* me)
{
    const UINT msg = MouseMessage(me->type(), me->button(), rec->classStyle);
    if (!msg)
        return false;
    FollowModifiers(me->modifiers(), 0);
    // The button state is updated before delivery so that GetKeyState inside the procedure already
    // sees the new state.
    if (me->type() == QEvent::MouseButtonPress || me->type() == QEvent::MouseButtonDblClick)
        UpdateKeyState(ButtonKey(me->button()), true);
    else if (me->type() == QEvent::MouseButtonRelease)
        UpdateKeyState(ButtonKey(me->button()), false);

    // The event counts as captured only when another window holds the capture; the message then
    // goes to that window.
    std::shared_ptr<WindowRecord> target = Record(g_capture);
    const bool captured = target && target.get() != rec;
    if (!captured)
        target = Record(rec->handle);
    if (!target || !target->widget)
        return false;
    const QPoint global = me->globalPosition().toPoint();
    // Under capture the point is mapped from global into the capture window; otherwise it is made
    // relative to the window's own widget, mapped up from a child widget when the event arrived
    // there.
    const QPoint local = captured ? target->widget->mapFromGlobal(global)
                                  : (w == rec->widget ? me->position().toPoint()
                                                      : w->mapTo(rec->widget, me->position().toPoint()));
    const WPARAM flags = MouseKeyFlags(me->buttons(), me->modifiers());
    g_mouseWindow = target->handle;
    g_mouseInside = target->handle;
    target->lastMouse = local;
    if (msg == WM_MOUSEMOVE)
        KeepHovering(target.get(), local);
    // WM_SETCURSOR is sent only without capture, with HTCLIENT in the low word of lParam and the
    // mouse message in the high word.
    if (!g_capture)
        CallProc(target.get(), WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle), MAKELONG(HTCLIENT, msg));
    // For presses and double clicks without capture the parents are told first, always with the
    // plain press message. A parent's handler may destroy the target, hence the alive check before
    // delivery.
    if (!captured && me->type() != QEvent::MouseButtonRelease && msg != WM_MOUSEMOVE) {
        NotifyParents(target->handle, MouseMessage(QEvent::MouseButtonPress, me->button(), 0), &global);
        if (!target->alive)
            return true;
    }
    // Captured messages carry no widget, so default handling never replays the Qt event on a
    // widget that is not the target.
    Deliver(target.get(), captured ? nullptr : w, msg, flags, PackPoint(local.x(), local.y()), me, !captured);
    me->accept();
    return true;
}

bool Wheel(WindowRecord* rec, QWidget* w, QWheelEvent* we)
{
    // Only the vertical delta is used; a purely horizontal wheel returns false and stays with Qt.
    const int delta = we->angleDelta().y();
    if (delta == 0)
        return false;
    const QPoint global = we->globalPosition().toPoint();
    // Key flags go in the low word and the signed delta in the high word; lParam holds screen
    // coordinates rather than client ones.
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(we->buttons(), we->modifiers())),
                                     static_cast<WORD>(static_cast<SHORT>(delta)));
    Deliver(rec, w, WM_MOUSEWHEEL, wParam, PackPoint(global.x(), global.y()), we, true);
    we->accept();
    return true;
}

// The PC scan code of a virtual key and whether it is an extended key, for
// keys that come without a native code (offscreen, synthetic events).
struct ScanCode {
    int code;
    bool extended;
};

// Returns code 0 for a key missing from the table; keypad selects which variant of the navigation
// keys and Enter is flagged extended.
ScanCode ScanCodeOfKey(int vk, bool keypad)
{
    static const struct {
        int vk;
        int code;
    } kCodes[] = {
        {VK_HOME, 0x47},    {VK_UP, 0x48},      {VK_PRIOR, 0x49},   {VK_LEFT, 0x4B},    {VK_CLEAR, 0x4C},
        {VK_RIGHT, 0x4D},   {VK_END, 0x4F},     {VK_DOWN, 0x50},    {VK_NEXT, 0x51},    {VK_INSERT, 0x52},
        {VK_DELETE, 0x53},  {VK_NUMPAD7, 0x47}, {VK_NUMPAD8, 0x48}, {VK_NUMPAD9, 0x49}, {VK_NUMPAD4, 0x4B},
        {VK_NUMPAD5, 0x4C}, {VK_NUMPAD6, 0x4D}, {VK_NUMPAD1, 0x4F}, {VK_NUMPAD2, 0x50}, {VK_NUMPAD3, 0x51},
        {VK_NUMPAD0, 0x52}, {VK_DECIMAL, 0x53}, {VK_SUBTRACT, 0x4A}, {VK_ADD, 0x4E},    {VK_MULTIPLY, 0x37},
        {VK_DIVIDE, 0x35},  {VK_RETURN, 0x1C},  {VK_ESCAPE, 0x01},  {VK_TAB, 0x0F},     {VK_SPACE, 0x39},
        {VK_BACK, 0x0E},    {VK_APPS, 0x5D},
    };
    int code = 0;
    for (const auto& c : kCodes)
        if (c.vk == vk)
            code = c.code;
    bool extended;
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        extended = !keypad;  // the keypad's own arrows and paging keys are not
        break;
    // Enter on the keypad is extended; the main Enter key is not.
    case VK_RETURN:
        extended = keypad;
        break;
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_APPS:
    case VK_LWIN:
        extended = true;
        break;
    default:
        extended = false;
    }
    return {code, extended};
}

// X11 key codes are the evdev codes plus 8. Evdev codes up to 88 are the PC
// scan codes; above, the extended keys get the codes they have on a PC.
ScanCode ScanCodeOfX11(int keycode)
{
    // Example: X keycode 9 gives evdev 1 and returns {1, false}; keycode 104 gives evdev 96, which
    // the table turns into its listed code with extended set.
    const int evdev = keycode - 8;
    if (evdev <= 88)
        return {evdev, false};
    static const struct {
        int evdev;
        int code;
    } kExtended[] = {
        {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47}, {103, 0x48},
        {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52},
        {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
    };
    for (const auto& e : kExtended)
        if (e.evdev == evdev)
            return {e.code, true};
    // Higher codes not listed keep the low byte of the evdev code and are not extended.
    return {evdev & 0xFF, false};
}

bool IsX11()
{
    // Computed once; the platform plugin stays the same for the life of the process.
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

// On X11 the native scan code is the X keycode, and values of 8 or less count as absent. Elsewhere
// a nonzero native code replaces the table code's low byte, while the extended flag still comes
// from the table.
ScanCode ScanCodeOf(const QKeyEvent* ke, int vk)
{
    const bool keypad = (ke->modifiers() & Qt::KeypadModifier) != 0;
    const quint32 native = ke->nativeScanCode();
    if (IsX11() && native > 8)
        return ScanCodeOfX11(static_cast<int>(native));
    ScanCode sc = ScanCodeOfKey(vk, keypad);
    if (native)
        sc.code = static_cast<int>(native & 0xFF);
    return sc;
}

// The characters TranslateMessage would make from this key press.
std::vector<UINT> KeyChars(const QKeyEvent* ke)
{
    // Control characters below 0x20 are dropped unless they are backspace, tab, carriage return or
    // escape, or Ctrl is held; so Ctrl+A's 0x01 is kept while a bare 0x01 is not.
    std::vector<UINT> out;
    for (char32_t c : ke->text().toUcs4()) {
        if (c == 0x7F)
            continue;  // Delete makes no character on Windows
        if (c < 0x20 && c != 8 && c != 9 && c != 13 && c != 27 && !(ke->modifiers() & Qt::ControlModifier))
            continue;
        out.push_back(static_cast<UINT>(c));
    }
    return out;
}

// Updates key state only and sends nothing; the filter uses it when input to a disabled window is
// blocked.
void FollowKey(const QKeyEvent* ke)
{
    const int vk = VirtualKeyFromQt(ke->key(), ke->modifiers());
    FollowModifiers(ke->modifiers(), vk);
    if (vk)
        UpdateKeyState(vk, ke->type() == QEvent::KeyPress);
}

// Returns false when the key has neither a virtual key nor characters, leaving it to Qt.
bool Key(WindowRecord* rec, QWidget* w, QKeyEvent* ke)
{
    const bool down = ke->type() == QEvent::KeyPress;
    const int vk = VirtualKeyFromQt(ke->key(), ke->modifiers());
    FollowModifiers(ke->modifiers(), vk);
    const std::vector<UINT> chars = down ? KeyChars(ke) : std::vector<UINT>{};
    if (vk == 0 && chars.empty())
        return false;
    const bool alt = (ke->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    // Alt without Ctrl, or F10, makes WM_SYSKEY* and WM_SYSCHAR; Alt together with Ctrl makes
    // plain key messages.
    const bool sys = (alt && !(ke->modifiers() & Qt::ControlModifier)) || vk == VK_F10;
    if (vk)
        UpdateKeyState(vk, down);
    const ScanCode sc = ScanCodeOf(ke, vk);
    // Repeat count 1 in the low word, scan code in bits 16 to 23, extended in bit 24, Alt in bit
    // 29, previous state in bit 30 and transition in bit 31. Example: releasing a non-extended key
    // with code 0x1C and no Alt gives 0xC01C0001.
    DWORD lParam = 1 | (static_cast<DWORD>(sc.code & 0xFF) << 16);
    if (sc.extended)
        lParam |= 1u << 24;
    if (alt)
        lParam |= 1u << 29;
    if (down && ke->isAutoRepeat())
        lParam |= 1u << 30;
    if (!down)
        lParam |= (1u << 30) | (1u << 31);
    if (vk) {
        const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        MSG m{rec->handle, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lParam), GetTickCount(), {0, 0}};
        if (PreTranslateInput(&m)) {
            ke->accept();
            return true;  // eaten: no characters either, as TranslateMessage never saw it
        }
        // The widget is given only when no characters follow; otherwise the first WM_CHAR carries
        // it, so the key event is replayed to Qt at most once.
        EventContext ctx{rec->handle, msg, chars.empty() ? w : nullptr, ke};
        PushEventContext(&ctx);
        CallProc(rec, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lParam));
        PopEventContext(&ctx);
    }
    // The loop stops if a procedure destroyed the window; every character reuses the key's lParam.
    for (size_t i = 0; i < chars.size() && rec->alive; ++i)
        Deliver(rec, w, sys ? WM_SYSCHAR : WM_CHAR, chars[i], static_cast<LPARAM>(lParam), ke, i == 0);
    ke->accept();
    return true;
}

// Alt and a key goes through the message loop first, as on Windows: the
// window's accelerators may take it, and only one they leave opens the menu
// of that letter (DefWindowProc). Qt would give it to the menu bar's own
// shortcut before the window saw it.
bool KeepAltKey(HWND hwnd, QKeyEvent* ke)
{
    // Only Alt without Ctrl or Meta, and only when the top-level window has a menu bar; accepting
    // ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing the shortcut.
    const Qt::KeyboardModifiers held = ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (held != Qt::AltModifier || !MenuBarOf(GetAncestor(hwnd, GA_ROOT)))
        return false;
    ke->accept();
    return true;
}

// g_focus is set before the messages so that procedures already see the new focus; WM_SETFOCUS is
// skipped when the WM_KILLFOCUS handler has moved focus elsewhere.
void SwitchFocus(HWND to)
{
    const HWND from = g_focus;
    if (from == to)
        return;
    g_focus = to;
    if (auto r = Record(from))
        CallProc(r.get(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (auto r = Record(to); r && g_focus == to)
        CallProc(r.get(), WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void Focus(WindowRecord* rec, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        SwitchFocus(rec->handle);
    } else if (g_focus == rec->handle) {
        // The new focus is the nearest ancestor of Qt's focus widget that maps to a window, or
        // none.
        QWidget* next = QApplication::focusWidget();
        HWND to = nullptr;
        for (; next && !to; next = next->parentWidget())
            to = WindowOf(next);
        SwitchFocus(to);
    }
}

// A layer window paints into its surface only when its update region is not empty and redraw is
// set, then returns false so LayerWidget::paintEvent runs. Any other window gets WM_PAINT with the
// Qt paint event as default, and its region is cleared afterwards.
bool Paint(WindowRecord* rec, QWidget* w, QPaintEvent* pe)
{
    if (rec->layerDrawn) {
        if (!rec->updateRegion.isEmpty() && rec->redraw) {
            if (PaintsHeld())
                DeferPaint(rec->handle);  // painted once the hold ends, as on Windows
            else
                CallProc(rec, WM_PAINT, 0, 0);
        }
        return false;  // LayerWidget::paintEvent shows the surface
    }
    Deliver(rec, w, WM_PAINT, 0, 0, pe, true);
    rec->updateRegion = QRegion();
    return true;
}

bool Drop(WindowRecord* rec, QEvent* e)
{
    // Only windows with WS_EX_ACCEPTFILES take part; accepting DragEnter and DragMove is what lets
    // the Drop event arrive.
    if (!(rec->exStyle & WS_EX_ACCEPTFILES))
        return false;
    auto* de = static_cast<QDropEvent*>(e);
    if (!de->mimeData()->hasUrls())
        return false;
    if (e->type() != QEvent::Drop) {
        de->acceptProposedAction();
        return true;
    }
    auto* drop = new QlDropRecord;
    for (const QUrl& url : de->mimeData()->urls())
        if (url.isLocalFile())
            drop->files.push_back(url.toLocalFile().toStdString());
    const QPoint p = de->position().toPoint();
    drop->point = POINT{p.x(), p.y()};
    de->acceptProposedAction();
    {
        std::lock_guard lock(g_dropLock);
        // Registered before WM_DROPFILES so its handler can query the drop; the handle stays valid
        // until DragFinish.
        LiveDrops().insert(drop);
    }
    CallProc(rec, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    return true;
}

// Windows gives no input to a disabled window, nor to the children of one.
bool IsDisabledForInput(const WindowRecord* rec)
{
    // The parent chain is followed through Record until a handle has no record.
    if (rec->style & WS_DISABLED)
        return true;
    for (auto r = Record(rec->parent); r; r = Record(r->parent))
        if (r->style & WS_DISABLED)
            return true;
    return false;
}

bool Bridge::eventFilter(QObject* obj, QEvent* e)
{
    // The filter is only installed on widgets, by AttachBridge and BridgeWidgetEvents.
    auto* w = static_cast<QWidget*>(obj);
    EventContext* ctx = CurrentEventContext();
    // An event being replayed by DefaultForEvent passes through the filter again; letting it
    // through keeps it from being translated a second time.
    if (ctx && ctx->event == e)
        return false;
    HWND hwnd = WindowOf(w);
    std::shared_ptr<WindowRecord> rec = Record(hwnd);
    if (!rec || rec->destroying)
        return false;
    // Child widgets registered through BridgeWidgetEvents map to the same window, but only the
    // window's own widget handles focus, paint, geometry, show, close, activation and drops.
    const bool own = w == rec->widget;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        // A window holding the capture still gets the moves it asked for.
        if (IsDisabledForInput(rec.get()) && !(g_capture && g_capture != hwnd && IsWindow(g_capture))) {
            // The key is down or up all the same, whichever window it reached.
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                FollowKey(static_cast<QKeyEvent*>(e));
            e->accept();
            return true;
        }
        break;
    case QEvent::FocusIn:
        // Focus that lands on a disabled window goes nowhere.
        if (own && IsDisabledForInput(rec.get())) {
            w->clearFocus();
            return true;
        }
        break;
    default:
        break;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(rec.get(), w, static_cast<QMouseEvent*>(e));
    case QEvent::Wheel:
        return Wheel(rec.get(), w, static_cast<QWheelEvent*>(e));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return Key(rec.get(), w, static_cast<QKeyEvent*>(e));
    case QEvent::ShortcutOverride:
        return KeepAltKey(hwnd, static_cast<QKeyEvent*>(e));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (own)
            Focus(rec.get(), e);
        return false;
    case QEvent::Paint:
        return own && Paint(rec.get(), w, static_cast<QPaintEvent*>(e));
    case QEvent::Show:
        // Shown again, by itself or with its parent, a window is drawn
        // afresh as on Windows: its surface still holds what it drew before
        // it was hidden, and what changed meanwhile was never painted.
        if (own && rec->layerDrawn) {
            rec->updateRegion = QRegion(0, 0, w->width(), w->height());
            rec->eraseNeeded = true;
            w->update();
        }
        return false;
    case QEvent::Resize:
    case QEvent::Move:
        if (own) {
            // WM_WINDOWPOSCHANGED goes out only when size or position differs from what
            // SyncGeometry last stored; this path does not update lastSize or lastPos.
            WINDOWPOS wp{hwnd, nullptr, w->x(), w->y(), w->width(), w->height(), SWP_NOZORDER | SWP_NOACTIVATE};
            if (w->size() != rec->lastSize || (w->isWindow() ? w->geometry().topLeft() : w->pos()) != rec->lastPos)
                CallProc(rec.get(), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        }
        return false;
    case QEvent::Close:
        if (own)
            Deliver(rec.get(), w, WM_CLOSE, 0, 0, e, false);
        e->ignore();
        return true;
    case QEvent::Enter:
        g_mouseInside = hwnd;
        return false;
    case QEvent::Leave:
        if (g_mouseInside == hwnd)
            g_mouseInside = nullptr;
        // Leaving ends hover tracking; WM_MOUSELEAVE is sent once and trackLeave cleared, so
        // TrackMouseEvent must be called again for the next one.
        StopHover(rec.get());
        if (rec->trackLeave) {
            rec->trackLeave = false;
            CallProc(rec.get(), WM_MOUSELEAVE, 0, 0);
        }
        return false;
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        // From the keyboard the default procedure sends it, with (-1, -1).
        if (ce->reason() == QContextMenuEvent::Keyboard) {
            ce->accept();
            return true;
        }
        // wParam is the window handle and lParam the screen position.
        Deliver(rec.get(), w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                PackPoint(ce->globalPos().x(), ce->globalPos().y()), e, true);
        ce->accept();
        return true;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (own && w->isWindow())
            CallProc(rec.get(), WM_ACTIVATE,
                     MAKEWPARAM(e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, w->isMinimized()), 0);
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return own && Drop(rec.get(), e);
    default:
        return false;
    }
}

}  // namespace

// Opaque attributes keep Qt from clearing the background before paintEvent copies the surface over
// it.
LayerWidget::LayerWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

// A child's WS_BORDER or WS_EX_CLIENTEDGE, drawn over the edge of what the
// window shows (the layer has no non-client area; the surface keeps every
// pixel the window drew).
static void DrawChildBorder(QPainter& painter, HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->widget || !(rec->style & WS_CHILD))
        return;
    // The widget's whole rectangle is used, since a layer has no non-client area.
    const QRect all = rec->widget->rect();
    if (rec->exStyle & WS_EX_CLIENTEDGE) {
        QStyleOptionFrame frame;
        frame.initFrom(rec->widget);
        frame.rect = all;
        frame.state |= QStyle::State_Sunken;
        frame.lineWidth = 2;
        frame.frameShape = QFrame::StyledPanel;
        QApplication::style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, rec->widget);
    } else if (rec->style & WS_BORDER) {
        const COLORREF c = GetSysColor(COLOR_WINDOWFRAME);
        painter.setPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the right and bottom lines inside the widget.
        painter.drawRect(all.adjusted(0, 0, -1, -1));
    }
}

void LayerWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QImage* surface = SurfaceOfWindow(WindowOf(this));
    if (!surface) {
        // With no surface (no record or a dead window) the area is filled white.
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // The surface has the screen's pixel density: each logical rectangle
    // comes from its device pixels, 1:1 on the screen.
    const qreal dpr = surface->devicePixelRatio();
    for (const QRect& r : event->region())
        painter.drawImage(QRectF(r), *surface, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    DrawChildBorder(painter, WindowOf(this));
}

void AttachBridge(WindowRecord* rec)
{
    // Called on every attach so that a QApplication made later is watched too.
    WatchAppState();
    QWidget* w = rec->widget;
    // The handle is kept as a widget property so the widget can be mapped back to its window.
    w->setProperty("qlafx_hwnd", QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(rec->handle))));
    w->setMouseTracking(true);
    // Mouse messages go to the window under the pointer only, as on Windows.
    w->setAttribute(Qt::WA_NoMousePropagation);
    w->installEventFilter(TheBridge());
}

void BridgeWidgetEvents(HWND hwnd, QWidget* widget)
{
    if (!widget || !IsWindow(hwnd))
        return;
    widget->setProperty("qlafx_hwnd", QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(hwnd))));
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_NoMousePropagation);
    widget->installEventFilter(TheBridge());
}

void EnsureSurface(WindowRecord* rec)
{
    if (!rec->widget)
        return;
    const QSize size = rec->widget->size().expandedTo(QSize(1, 1));
    // Device pixels of the screen the window is on; GDI stays logical.
    const qreal dpr = rec->widget->devicePixelRatioF();
    const QSize pixels = dpr == 1 ? size : (QSizeF(size) * dpr).toSize();
    if (!rec->surface) {
        // A first surface starts white and asks for no repaint.
        rec->surface = std::make_unique<QImage>(pixels, QImage::Format_RGB32);
        rec->surface->setDevicePixelRatio(dpr);
        rec->surface->fill(Qt::white);
        return;
    }
    // Same pixel size and same density: nothing to do.
    if (rec->surface->size() == pixels && rec->surface->devicePixelRatio() == dpr)
        return;
    if (rec->surface->devicePixelRatio() != dpr) {
        // On a screen of another density everything is drawn anew.
        rec->updateRegion = QRegion(0, 0, size.width(), size.height());
        rec->eraseNeeded = true;
        rec->widget->update();
    }
    // The old pixels stay at the top-left; any newly uncovered area is white.
    QImage resized(pixels, QImage::Format_RGB32);
    resized.setDevicePixelRatio(dpr);
    resized.fill(Qt::white);
    QPainter p(&resized);
    p.drawImage(0, 0, *rec->surface);
    p.end();
    *rec->surface = resized;
}

QImage* SurfaceOfWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->alive)
        return nullptr;
    // After creation the same QImage object is reused, since resizing assigns into it, so the
    // returned pointer does not change on resize.
    EnsureSurface(rec.get());
    return rec->surface.get();
}

qreal DevicePixelRatioOfWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    return rec && rec->widget ? rec->widget->devicePixelRatioF() : 1.0;
}

// lastSize is stored before WM_SIZE goes out so a reentrant call does not send it again; WM_MOVE
// follows only if the window survived WM_SIZE.
void SyncGeometry(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    if (!w || !rec->alive)
        return;
    const QSize size = w->size();
    const QPoint pos = w->isWindow() ? w->geometry().topLeft() : w->pos();
    if (size != rec->lastSize) {
        rec->lastSize = size;
        if (rec->surface)
            EnsureSurface(rec);
        // The whole client is repainted after a size change.
        rec->updateRegion = QRegion(0, 0, size.width(), size.height());
        rec->eraseNeeded = true;
        w->update();
        const UINT type = w->isMinimized() ? SIZE_MINIMIZED : w->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // The WORD casts truncate sizes above 65535.
        CallProc(rec, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
    }
    if (rec->alive && pos != rec->lastPos) {
        rec->lastPos = pos;
        CallProc(rec, WM_MOVE, 0, PackPoint(pos.x(), pos.y()));
    }
}

// Called from default handling; handled false means this message has no pending Qt event and the
// caller does its own default. The delivered flag limits each context to one replay.
LRESULT DefaultForEvent(WindowRecord* rec, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = false;
    EventContext* ctx = CurrentEventContext();
    if (!ctx || ctx->hwnd != rec->handle || ctx->message != msg || ctx->delivered || !ctx->widget)
        return 0;
    ctx->delivered = true;
    QPointer<QWidget> widget = ctx->widget;
    QEvent* e = ctx->event;
    // Accepted first because Qt handlers that do not use a wheel or context-menu event ignore it,
    // and the check below reads that.
    e->accept();
    if (!widget) {
        *handled = true;
        return 0;
    }
    EventAccess::Call(widget, e);
    if (msg == WM_PAINT) {
        // A replayed paint has drawn everything, so the update region and erase flag are reset.
        rec->updateRegion = QRegion();
        rec->eraseNeeded = false;
    }
    // Windows passes unused wheel and context-menu messages up to the parent.
    if ((msg == WM_MOUSEWHEEL || msg == WM_CONTEXTMENU) && !e->isAccepted() && rec->parent) {
        *handled = true;
        return SendMessage(rec->parent, msg, wParam, lParam);
    }
    *handled = true;
    return 0;
}

// Clears every file-level handle naming the window so none refers to a destroyed one; hover and
// leave tracking live in the record itself.
void ForgetWindowInput(HWND hwnd)
{
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_capture == hwnd)
        g_capture = nullptr;
    if (g_mouseWindow == hwnd)
        g_mouseWindow = nullptr;
    if (g_mouseInside == hwnd)
        g_mouseInside = nullptr;
}

// Returns 0 for unmapped keys. Letters map to upper-case ASCII whatever the Shift state; Key_5
// with the keypad modifier gives VK_NUMPAD5, and Key_F3 gives VK_F1 + 2.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return (modifiers & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (modifiers & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (modifiers & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (modifiers & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    }
    return 0;
}

// Alt has no MK_ flag and is not reported here.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        flags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void ProcessPendingEvents()
{
    // Eight rounds let events posted while handling earlier ones run too; anything posted during
    // the last round waits for a later call.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

HWND CapturedWindow()
{
    // The getters return null once their window is gone; MouseIsInside compares the raw handle.
    return IsWindow(g_capture) ? g_capture : nullptr;
}

HWND FocusedWindow()
{
    return IsWindow(g_focus) ? g_focus : nullptr;
}

HWND MouseWindow()
{
    return IsWindow(g_mouseWindow) ? g_mouseWindow : nullptr;
}

bool MouseIsInside(HWND hwnd)
{
    return g_mouseInside == hwnd;
}

// Sets the capture only; SetCapture and ReleaseCapture send WM_CAPTURECHANGED themselves.
void SetCaptureWindow(HWND hwnd)
{
    g_capture = hwnd;
}

void SwitchFocusTo(HWND hwnd)
{
    SwitchFocus(hwnd);
}

namespace {

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    // A blocking round trip to the server; a failed reply gives XCB_ATOM_NONE, and the reply is
    // freed with free as xcb requires.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// A property of 32-bit values; empty when the window has none.
std::vector<uint32_t> Property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    std::vector<uint32_t> out;
    // Reads up to 4096 32-bit units; the value length is in bytes, hence the division by four.
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

}  // namespace

// The manager sets _NET_FRAME_EXTENTS (left, right, top, bottom) on the
// unmapped window when asked with _NET_REQUEST_FRAME_EXTENTS. Qt's own
// connection carries the request, so the window and its hints are at the
// server before it.
QMargins FrameMarginsAhead(QWidget* window)
{
    // Only on the xcb platform with its native interface; otherwise the margins are empty.
    auto* x11 = IsX11() && qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The atoms are interned once, on the connection seen at the first call.
    static const xcb_atom_t supported = InternAtom(c, "_NET_SUPPORTED");
    static const xcb_atom_t request = InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    static const xcb_atom_t extents = InternAtom(c, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> wm = Property32(c, root, supported, XCB_ATOM_ATOM);
    // A manager that does not list the request gets no request, and the margins stay empty.
    if (request == XCB_ATOM_NONE || std::find(wm.begin(), wm.end(), request) == wm.end())
        return {};
    // Extents left from an earlier asking may be stale: the hints change.
    xcb_delete_property(c, w, extents);
    // A data-less client message sent to the root with the substructure masks, which is how such
    // requests reach the window manager.
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = w;
    ask.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    // The property is polled every millisecond for up to 500 ms, each poll a server round trip; on
    // timeout the margins are empty.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        const std::vector<uint32_t> e = Property32(c, w, extents, XCB_ATOM_CARDINAL);
        if (e.size() == 4)
            return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                            static_cast<int>(e[3]));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

}  // namespace qlafx

using namespace qlafx;

// A non-null invalid handle changes nothing and returns the old focus; a null handle passes, and
// SwitchFocus(nullptr) sends WM_KILLFOCUS to the old window.
HWND SetFocus(HWND hwnd)
{
    const HWND old = FocusedWindow();
    if (hwnd && !IsWindow(hwnd))
        return old;
    if (QWidget* w = WidgetOf(hwnd)) {
        if (!w->window()->isActiveWindow())
            w->window()->activateWindow();
        // The Qt focus change may already switch focus through the FocusIn filter; the call below
        // then finds nothing to do.
        w->setFocus(Qt::OtherFocusReason);
    }
    SwitchFocus(hwnd);
    return old;
}

HWND GetFocus()
{
    return FocusedWindow();
}

// An invalid handle is ignored. The previous owner gets WM_CAPTURECHANGED only after the new
// capture is set, with the new owner in lParam.
HWND SetCapture(HWND hwnd)
{
    const HWND old = CapturedWindow();
    if (!IsWindow(hwnd))
        return old;
    SetCaptureWindow(hwnd);
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    const HWND old = CapturedWindow();
    SetCaptureWindow(nullptr);
    // Sent after the capture is cleared, so the old owner sees no capture while handling it; the
    // call returns TRUE even when nothing was captured.
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return CapturedWindow();
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme)
        return FALSE;
    auto rec = Record(tme->hwndTrack);
    if (!rec)
        return FALSE;
    if (tme->dwFlags & TME_LEAVE) {
        // TME_LEAVE with TME_CANCEL clears leave tracking; without it tracking starts.
        rec->trackLeave = !(tme->dwFlags & TME_CANCEL);
        // Asked while the pointer is already outside: the leave comes at once.
        if (rec->trackLeave && !MouseIsInside(tme->hwndTrack)) {
            rec->trackLeave = false;
            // Posted rather than sent, so the message arrives after TrackMouseEvent returns.
            PostMessage(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
        }
    }
    if (tme->dwFlags & TME_HOVER) {
        if (tme->dwFlags & TME_CANCEL)
            StopHover(rec.get());
        else
            StartHover(rec.get(), tme->dwHoverTime);
    }
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    return TrackMouseEvent(tme);
}

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    const DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    // Toggles the style bit that Drop checks.
    SetWindowLong(hwnd, GWL_EXSTYLE, static_cast<LONG>(accept ? ex | WS_EX_ACCEPTFILES : ex & ~WS_EX_ACCEPTFILES));
}

// Index 0xFFFFFFFF returns the file count; a null buffer or size 0 returns the path length without
// terminator; otherwise at most size - 1 characters are copied and terminated. Example: a
// 10-character path with size 5 copies 4 and returns 4. An unknown handle gives 0.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR out, UINT size)
{
    std::lock_guard lock(g_dropLock);
    if (!LiveDrops().count(drop))
        return 0;
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size())
        return 0;
    const std::string& file = drop->files[index];
    if (!out || size == 0)
        return static_cast<UINT>(file.size());
    const size_t n = std::min<size_t>(size - 1, file.size());
    std::memcpy(out, file.data(), n);
    out[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt)
{
    std::lock_guard lock(g_dropLock);
    if (!LiveDrops().count(drop) || !pt)
        return FALSE;
    *pt = drop->point;
    return TRUE;
}

void DragFinish(HDROP drop)
{
    std::lock_guard lock(g_dropLock);
    // erase succeeds only the first time, so a repeated DragFinish does not delete the record
    // twice.
    if (LiveDrops().erase(drop))
        delete drop;
}
