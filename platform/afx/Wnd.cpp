/*
 * Implements the window layer on Qt widgets. A process-wide table maps each made-up HWND to a
 * shared WindowRecord holding style, text, procedure, children, timers and its QWidget, and a
 * second table holds window classes by lower-cased name. CreateWindowEx builds the record and
 * widget, lets a CWnd being created claim the handle through the thread-local t_creating, then
 * sends the creation messages. Messages reach the record's procedure through CallProc; AfxWndProc
 * hands them to the CWnd's message map, falling back to the class procedure. Geometry calls
 * convert between Windows' frame-inclusive rectangles and Qt's client geometry using frame
 * margins.
 */
#include "platform/afx/Wnd.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/Controls.h"
#include "platform/afx/DC.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/FileQuestions.h"
#include "platform/afx/Ipc.h"
#include "platform/afx/Menu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/WinThread.h"
#include "platform/afx/WndRecord.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

namespace qlafx {

// ---- registry ----
namespace {

// Guards TheWindows() and g_nextSerial; every access to either in this file holds it only for the
// table work itself, never while a window procedure runs.
std::mutex g_registryLock;
// Made on first use and never destroyed: global objects (the application,
// settings holding brushes) reach these tables while globals are still being
// constructed, and again while they are being destroyed at exit.
std::unordered_map<HWND, std::shared_ptr<WindowRecord>>& TheWindows()
{
    static auto* instance = new std::unordered_map<HWND, std::shared_ptr<WindowRecord>>;
    return *instance;
}
// The last serial handed out; it only grows, so a destroyed window's handle value is never issued
// again, and IsHandleOfThisProcess uses it as the upper bound.
std::uintptr_t g_nextSerial = 0;

HWND NewHandle()
{
    // Serial numbers never repeat; spaced by 16 and far from the special
    // HWND_* values and from small integers.
    g_nextSerial += 16;
    // The first window gets 0x10000 + 16 = 0x10010, the second 0x10020, and so on.
    return reinterpret_cast<HWND>(0x10000 + g_nextSerial);
}

// ASCII-only lower-casing for class-name keys, so "AfxWnd" and "afxwnd" find one class; a null
// pointer yields an empty string and non-ASCII bytes are kept as they are.
std::string Lower(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Guards both class tables: RegisterBuiltinClass and RegisterClass hold it while writing,
// LookUpClass while reading.
std::mutex g_classLock;
std::map<std::string, WindowClass>& TheClasses()
{
    static auto* instance = new std::map<std::string, WindowClass>;
    return *instance;
}
// Owns each BuiltinClass; WindowClass::builtin points into these unique_ptrs, and since the map is
// never destroyed the pointer stays valid until the same name is registered again.
std::map<std::string, std::unique_ptr<BuiltinClass>>& TheBuiltins()
{
    static auto* instance = new std::map<std::string, std::unique_ptr<BuiltinClass>>;
    return *instance;
}

// The pointer is returned after the lock is released; std::map nodes do not move when other
// classes are inserted, so it stays valid unless that class is unregistered.
const WindowClass* LookUpClass(const std::string& key)
{
    std::lock_guard lock(g_classLock);
    auto it = TheClasses().find(key);
    return it == TheClasses().end() ? nullptr : &it->second;
}

// The built-in control classes register on first use: registration from a
// static object would be dropped by the linker with the rest of an unused
// object file of the static library.
const WindowClass* FindClass(LPCSTR name)
{
    const std::string key = Lower(name);
    if (const WindowClass* wc = LookUpClass(key))
        return wc;
    // On a miss, the dialog classes are registered and the lookup repeated, then the common
    // controls; a name neither family provides gives null after both attempts.
    qlafx::RegisterDialogClasses();
    if (const WindowClass* wc = LookUpClass(key))
        return wc;
    qlafx::RegisterCommonControlClasses();
    return LookUpClass(key);
}

// The CWnd whose CreateEx is under way on this thread; CreateWindowEx claims and clears it before
// sending any message, so the object receives every message from the first one.
thread_local CWnd* t_creating = nullptr;
// The message AfxWndProc is handling on this thread, read by CWnd::Default and ReflectLastMsg; it
// is saved and restored around each call so nested sends leave the outer message in place.
thread_local MSG t_lastSent{};
// Head of a per-thread stack of EventContext objects linked through their outer field.
thread_local EventContext* t_eventContext = nullptr;
// Per-thread map of temporary CWnd wrappers made by FromHandle; created on first use and emptied
// by DeleteTempMap.
thread_local std::map<HWND, CWnd*>* t_tempMap = nullptr;

std::map<HWND, CWnd*>& TempMap()
{
    if (!t_tempMap)
        t_tempMap = new std::map<HWND, CWnd*>;
    return *t_tempMap;
}

}  // namespace

// A shared_ptr keeps the record usable while a handler destroys its window; once DestroyTree has
// erased the handle, lookups of it give null.
std::shared_ptr<WindowRecord> Record(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard lock(g_registryLock);
    auto it = TheWindows().find(hwnd);
    return it == TheWindows().end() ? nullptr : it->second;
}

// The pointer is kept alive only by the table or some other shared_ptr holder, so it must not be
// held across anything that may destroy the window.
WindowRecord* RecordOnThread(HWND hwnd)
{
    return Record(hwnd).get();
}

// A copy of the handles is returned so callers may create or destroy windows while iterating over
// it.
std::vector<HWND> AllWindows()
{
    std::lock_guard lock(g_registryLock);
    std::vector<HWND> out;
    for (auto& [h, rec] : TheWindows())
        out.push_back(h);
    std::sort(out.begin(), out.end());  // creation order
    return out;
}

// Checks only the numeric form, so any handle already issued passes, including those of destroyed
// windows. With g_nextSerial at 32, 0x10020 passes and 0x10018 fails the multiple-of-16 test.
bool IsHandleOfThisProcess(HWND hwnd)
{
    const auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    std::lock_guard lock(g_registryLock);
    return v > 0x10000 && v <= 0x10000 + g_nextSerial && (v - 0x10000) % 16 == 0;
}

EventContext* CurrentEventContext()
{
    return t_eventContext;
}

// Push and pop must pair in last-in-first-out order: popping restores whatever was current when
// ctx was pushed.
void PushEventContext(EventContext* ctx)
{
    ctx->outer = t_eventContext;
    t_eventContext = ctx;
}

void PopEventContext(EventContext* ctx)
{
    t_eventContext = ctx->outer;
}

// Returns the thread-local slot itself, so the pointed-to MSG changes as AfxWndProc enters and
// leaves nested messages.
const MSG* CurrentMessage()
{
    return &t_lastSent;
}

// A null or destroyed record gives 0 without calling anything; a null procedure falls back to the
// default procedure.
LRESULT CallProc(WindowRecord* rec, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!rec || !rec->alive)
        return 0;
    WNDPROC proc = rec->proc;
    return proc ? proc(rec->handle, msg, wParam, lParam) : ::DefWindowProc(rec->handle, msg, wParam, lParam);
}

// Replaces any earlier entry of the same name, including one made by RegisterClass. The name is
// copied into the WindowClass so lpszClassName points at storage living with the map entry.
void RegisterBuiltinClass(const char* name, BuiltinClass cls)
{
    std::lock_guard lock(g_classLock);
    const std::string key = Lower(name);
    auto& stored = TheBuiltins()[key];
    stored = std::make_unique<BuiltinClass>(std::move(cls));
    WindowClass& wc = TheClasses()[key];
    wc.name = name;
    wc.builtin = stored.get();
    wc.wc = WNDCLASS{};
    wc.wc.style = stored->classStyle;
    wc.wc.lpfnWndProc = stored->defProc;
    wc.wc.hCursor = stored->cursor;
    wc.wc.hbrBackground = stored->background;
    wc.wc.lpszClassName = wc.name.c_str();
}

// Null both for an unknown handle and for a record whose widget pointer is empty.
QWidget* WidgetOf(HWND hwnd)
{
    auto rec = Record(hwnd);
    return rec ? rec->widget.data() : nullptr;
}

// Reads the "qlafx_hwnd" property; a widget without it, or one whose window DestroyTree has
// cleared, maps to null.
HWND WindowOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QVariant v = widget->property("qlafx_hwnd");
    return v.isValid() ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v.toULongLong())) : nullptr;
}

CWnd* WndFromHandle(HWND hwnd)
{
    return CWnd::FromHandle(hwnd);
}

CDC* DCFromHandle(HDC hdc)
{
    return CDC::FromHandle(hdc);
}

}  // namespace qlafx

using namespace qlafx;

// ---- classes ----
ATOM RegisterClass(const WNDCLASS* wc)
{
    // Null or empty class names are refused with 0.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName)
        return 0;
    std::lock_guard lock(g_classLock);
    const std::string key = Lower(wc->lpszClassName);
    // A name already registered, builtin or not, fails with 0.
    if (TheClasses().count(key))
        return 0;
    WindowClass& cls = TheClasses()[key];
    cls.name = wc->lpszClassName;
    cls.wc = *wc;
    // Both strings are re-pointed: the class name at the copy stored in the entry, the menu name
    // cleared, so nothing refers to the caller's memory after the call.
    cls.wc.lpszClassName = cls.name.c_str();
    cls.wc.lpszMenuName = nullptr;
    // The atom is 0xC000 plus the table size, capped at 0xFFFF: with three classes after this
    // insertion it is 0xC003. It is not stored anywhere; callers only test it against 0.
    return static_cast<ATOM>(TheClasses().size() + 0xC000 > 0xFFFF ? 0xFFFF : TheClasses().size() + 0xC000);
}

// The instance is ignored; lookup goes through FindClass, so asking for a builtin name registers
// the builtin families first. out may be null to test existence only.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out)
{
    const WindowClass* cls = FindClass(className);
    if (!cls)
        return FALSE;
    if (out)
        *out = cls->wc;
    return TRUE;
}

// Builtin classes cannot be unregistered. Windows already made keep their own copies of style,
// cursor, brush and procedure in their records.
BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    std::lock_guard lock(g_classLock);
    auto it = TheClasses().find(Lower(className));
    if (it == TheClasses().end() || it->second.builtin)
        return FALSE;
    TheClasses().erase(it);
    return TRUE;
}

// An existing registration counts as success, so repeated calls with the same class return TRUE.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass)
{
    WNDCLASS existing;
    if (GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return RegisterClass(lpWndClass) != 0;
}

// The name encodes all four arguments, so equal arguments always share one class; style 0x8, for
// instance, gives a name beginning "Afx:8:".
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    if (!FindClass(name)) {
        WNDCLASS wc{};
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
    // The local buffer cannot be returned, so the stored name's c_str is, which stays valid while
    // the class is registered.
    return FindClass(name)->name.c_str();
}

// Used when CreateWindowEx or PreCreateWindow gets no class; registered on demand by
// RegisterDefaultClass.
static const char kDefaultClass[] = "AfxWnd";

static void RegisterDefaultClass()
{
    if (FindClass(kDefaultClass))
        return;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDefaultClass;
    RegisterClass(&wc);
}

int GetClassName(HWND hwnd, LPSTR out, int size)
{
    auto rec = Record(hwnd);
    if (!rec || !out || size <= 0)
        return 0;
    // Copies at most size - 1 bytes and always terminates: size 4 with class "Button" gives "But"
    // and returns 3.
    const int n = std::min<int>(size - 1, static_cast<int>(rec->className.size()));
    std::memcpy(out, rec->className.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

// ---- creation ----
// Windows gives an overlapped window a caption whatever its style says.
static bool HasFrame(DWORD style)
{
    // WS_CAPTION is two style bits, so the equality test needs both; a WS_POPUP with both is
    // framed, a bare WS_POPUP is not, and a child never is.
    return !(style & WS_CHILD) && (!(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION);
}

// A framed window without WS_THICKFRAME cannot be resized by the user; the
// window manager is told through equal minimum and maximum sizes.
static bool IsFixedFrame(DWORD style)
{
    return HasFrame(style) && !(style & WS_THICKFRAME);
}

static Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool dialog)
{
    // A tool-window extended style wins over the dialog choice. CustomizeWindowHint below makes Qt
    // show only the buttons the style asks for, so a caption without WS_SYSMENU has no close
    // button.
    Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : dialog ? Qt::Dialog : Qt::Window;
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION)
        flags |= Qt::FramelessWindowHint;
    else if (HasFrame(style)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

static void ResizeWidget(WindowRecord* rec, int cx, int cy)
{
    // Negative sizes clamp to 0; a fixed frame takes the size as both minimum and maximum so the
    // user cannot drag it.
    const QSize size(std::max(cx, 0), std::max(cy, 0));
    if (IsFixedFrame(rec->style))
        rec->widget->setFixedSize(size);
    else
        rec->widget->resize(size);
}

// The frame the window manager puts around a top-level window's client area:
// the platform window's own margins once it is framed (at once offscreen,
// after mapping under X11). The widget's frameGeometry() is no source: it is
// refreshed only when the window moves or resizes, and a manager may frame a
// shown window in place. Until the window is framed, the frame the manager
// says it will give, asked once while the window is hidden, so that a place
// and a size asked before the window is shown are the window's too.
static QMargins FrameMargins(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    if (!w || !w->isWindow())
        return {};
    // Forces the native window to exist, so windowHandle() is not null and its margins can be
    // read.
    w->winId();
    const QMargins m = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    if (!m.isNull())
        return m;
    // The manager is asked once only, and only for a hidden framed window; later calls return the
    // cached answer until the real margins are known.
    if (!rec->frameAsked && HasFrame(rec->style) && !w->isVisible()) {
        rec->frameAsked = true;
        rec->frameAhead = FrameMarginsAhead(w);
    }
    return rec->frameAhead;
}

// The window's rectangle on the screen, a top-level window's frame and all.
static QRect WindowRect(WindowRecord* rec)
{
    // A child has no frame: its rectangle is its client area mapped to screen coordinates.
    QWidget* w = rec->widget;
    if (!w->isWindow())
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Geometry (100, 130) 400x300 with margins left 4, top 30, right 4, bottom 4 gives a window
    // rectangle at (96, 100), 408x334.
    return w->geometry().marginsAdded(FrameMargins(rec));
}

// A top-level window's place and size are its frame's, as GetWindowRect
// reports them: the client area gets what the manager's frame leaves. Qt's
// own frame-inclusive move is not used: it loses the frame when Qt learns of
// it between the move and the showing.
static void MoveFrameTo(WindowRecord* rec, QPoint at)
{
    // Moving the frame to (0, 0) with left margin 4 and top margin 30 puts the client area at (4,
    // 30); the size is kept.
    const QMargins m = FrameMargins(rec);
    rec->widget->setGeometry(QRect(at + QPoint(m.left(), m.top()), rec->widget->size()));
}

static void ResizeFrame(WindowRecord* rec, int cx, int cy)
{
    // A 408x334 frame with margins 4, 30, 4, 4 asks for a 400x300 client area; a frame smaller
    // than its margins gives 0 through ResizeWidget.
    const QMargins m = FrameMargins(rec);
    ResizeWidget(rec, cx - m.left() - m.right(), cy - m.top() - m.bottom());
}

// A top-level window opens on the screen of its owner (else the one under
// its centre) and is moved inside that screen's available area.
static void PlaceOnScreen(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    QWidget* owner = WidgetOf(rec->owner);
    // The owner's screen wins; otherwise the screen under the widget's centre, else the primary
    // screen; with no screen at all nothing is moved.
    QScreen* screen = owner ? owner->window()->screen() : QGuiApplication::screenAt(w->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (w->screen() != screen)
        w->setScreen(screen);
    const QRect area = screen->availableGeometry();
    const QRect frame = WindowRect(rec);
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, so the + 1 gives the exclusive edge. An 800-wide frame
    // at x 1500 on an area 1920 wide from 0 moves to min(1500, 1120) = 1120; a frame wider than
    // the area keeps its left edge at the area's left.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    // Moves only when clamping changed the point, so an already fitting window gets no geometry
    // change.
    if (at != frame.topLeft())
        MoveFrameTo(rec, at);
}

static QWidget* MakeWidget(const WindowClass& cls, HWND hwnd, const CREATESTRUCT& cs, QWidget* parent)
{
    // Builtin classes with a factory make their own control widget, which may be null and then
    // fails the creation; every other class gets a LayerWidget.
    if (cls.builtin && cls.builtin->createWidget)
        return cls.builtin->createWidget(hwnd, cs, parent);
    return new LayerWidget(parent);
}

// Geometry for CW_USEDEFAULT, as Windows gives overlapped windows.
static void DefaultGeometry(int& x, int& y, int& cx, int& cy)
{
    // Only x decides the position and only cx the size, so y and cy are overwritten:
    // (CW_USEDEFAULT, 50, 300, 200) becomes (100, 100, 300, 200).
    if (x == CW_USEDEFAULT) {
        x = 100;
        y = 100;
    }
    if (cx == CW_USEDEFAULT) {
        cx = 640;
        cy = 480;
    }
}

// Asks the window for its tracking limits and hands them to Qt, which keeps
// the user's and the program's resizes inside them. Limits left at the
// defaults mean none.
static void ApplyMinMax(WindowRecord* rec)
{
    // Children have no tracking limits, and a fixed frame simply pins its current size.
    if ((rec->style & WS_CHILD) || !rec->widget)
        return;
    if (IsFixedFrame(rec->style)) {
        rec->widget->setFixedSize(rec->widget->size());
        return;
    }
    MINMAXINFO mmi{};
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    mmi.ptMaxSize = {sw, sh};
    mmi.ptMaxTrackSize = {sw + 16, sh + 16};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
    // A copy of the defaults is kept so only fields the window procedure changed count as limits.
    const MINMAXINFO defaults = mmi;
    CallProc(rec, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The window procedure may have destroyed the window while answering WM_GETMINMAXINFO.
    if (!rec->widget || !rec->alive)
        return;
    const bool minSet = mmi.ptMinTrackSize.x != defaults.ptMinTrackSize.x ||
                        mmi.ptMinTrackSize.y != defaults.ptMinTrackSize.y;
    const bool maxSet = mmi.ptMaxTrackSize.x != defaults.ptMaxTrackSize.x ||
                        mmi.ptMaxTrackSize.y != defaults.ptMaxTrackSize.y;
    // The limits are the window's, frame and all; Qt's are the client area's.
    const QMargins m = FrameMargins(rec);
    // A minimum track size of 300x200 with margins 4, 30, 4, 4 becomes a client minimum of
    // 292x166; results below 0 clamp to 0.
    auto client = [&](POINT limit) {
        return QSize(std::max(limit.x - m.left() - m.right(), 0), std::max(limit.y - m.top() - m.bottom(), 0));
    };
    // Unchanged limits reset the minimum to 0x0 and the maximum to QWIDGETSIZE_MAX, dropping
    // limits set on an earlier call.
    rec->widget->setMinimumSize(minSet ? client(mmi.ptMinTrackSize) : QSize(0, 0));
    rec->widget->setMaximumSize(maxSet ? client(mmi.ptMaxTrackSize) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

namespace qlafx {

void NotifyParents(HWND child, UINT event, const QPoint* globalPos)
{
    // Walks up through each WS_CHILD ancestor, stopping at a non-child, a window with
    // WS_EX_NOPARENTNOTIFY or a parent that is gone. For mouse events wParam's high word is 0 and
    // lParam the point in each parent's client coordinates; otherwise the high word is the child's
    // id and lParam the child's handle.
    const WORD id = globalPos ? 0 : static_cast<WORD>(GetDlgCtrlID(child));
    for (HWND h = child;;) {
        auto rec = Record(h);
        if (!rec || !(rec->style & WS_CHILD) || (rec->exStyle & WS_EX_NOPARENTNOTIFY) || !IsWindow(rec->parent))
            return;
        const HWND parent = rec->parent;
        LPARAM lParam = reinterpret_cast<LPARAM>(child);
        if (globalPos) {
            POINT pt{globalPos->x(), globalPos->y()};
            ScreenToClient(parent, &pt);
            // Each coordinate goes through SHORT so a negative value keeps its sign in the 16
            // bits.
            lParam = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(pt.x)), static_cast<WORD>(static_cast<SHORT>(pt.y)));
        }
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(event), id), lParam);
        h = parent;
    }
}

}  // namespace qlafx

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    // Windows belong to the GUI thread; any other thread gets null and a warning.
    if (!IsGuiThread()) {
        qWarning("CreateWindowEx: windows are made on the GUI thread only");
        return nullptr;
    }
    if (!className)
        className = kDefaultClass;
    // The default class is registered here too because callers may name it directly without going
    // through PreCreateWindow.
    if (Lower(className) == Lower(kDefaultClass))
        RegisterDefaultClass();
    const WindowClass* cls = FindClass(className);
    if (!cls)
        return nullptr;
    std::shared_ptr<WindowRecord> parentRec = Record(parent);
    // A child needs a registered parent; a top-level window may have none.
    if ((style & WS_CHILD) && !parentRec)
        return nullptr;
    // Only top-level windows get CW_USEDEFAULT substitution; a child passing it gets the raw
    // value.
    if (!(style & WS_CHILD))
        DefaultGeometry(x, y, cx, cy);

    auto rec = std::make_shared<WindowRecord>();
    {
        // The handle is registered before the widget or any message exists, so Record finds the
        // window from its first callback on.
        std::lock_guard lock(g_registryLock);
        rec->handle = NewHandle();
        TheWindows()[rec->handle] = rec;
    }
    const HWND hwnd = rec->handle;
    // DestroyWindow refuses calls from any thread but this one.
    rec->threadId = GetCurrentThreadId();
    EnsureThreadQueue();
    rec->className = cls->name;
    rec->classStyle = cls->wc.style;
    rec->classCursor = cls->wc.hCursor;
    rec->classBackground = cls->wc.hbrBackground;
    rec->proc = cls->wc.lpfnWndProc;
    // Classes of the program and builtins that ask for it are drawn by the layer and get a drawing
    // surface further down.
    rec->layerDrawn = !cls->builtin || cls->builtin->layerDrawn;
    // WS_VISIBLE is kept out of the stored style during creation; ShowWindow at the end sets it
    // and shows the widget.
    rec->style = style & ~WS_VISIBLE;
    rec->exStyle = exStyle;
    rec->text = windowName ? windowName : "";
    // For a child menuOrId is its control id. An owned top-level window's owner becomes the root
    // of the given parent, and menuOrId is its menu.
    if (style & WS_CHILD) {
        rec->parent = parent;
        rec->id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(menuOrId));
    } else if (parentRec) {
        rec->owner = GetAncestor(parent, GA_ROOT);
    }

    // Fields in CREATESTRUCT order, with x, y, cx and cy already substituted and style still
    // carrying WS_VISIBLE as the caller passed it.
    CREATESTRUCT cs{param, instance, menuOrId, parent, cy, cx, y, x, static_cast<LONG>(style), windowName, className,
                    exStyle};
    QWidget* parentWidget = nullptr;
    // A child's widget sits in its parent's widget; an owned top-level widget is parented to its
    // owner's, which keeps it with its owner in Qt.
    if (parentRec)
        parentWidget = (style & WS_CHILD) ? parentRec->widget.data() : WidgetOf(rec->owner);
    QWidget* widget = MakeWidget(*cls, hwnd, cs, parentWidget);
    // A factory that returns null undoes the registration, and creation fails with null.
    if (!widget) {
        std::lock_guard lock(g_registryLock);
        TheWindows().erase(hwnd);
        rec->alive = false;
        return nullptr;
    }
    if (!(style & WS_CHILD)) {
        // The class named "#32770" gets dialog window flags; the title is set from the window
        // name.
        widget->setWindowFlags(TopLevelFlags(style, exStyle, rec->className == "#32770"));
        widget->setWindowTitle(QString::fromUtf8(rec->text.c_str()));
    }
    // The widget stays hidden until ShowWindow, whatever the style, to match the stored style
    // without WS_VISIBLE.
    widget->hide();
    rec->widget = widget;
    // A child's x and y are client coordinates of its parent, and its size is the client size with
    // negatives clamped to 0.
    if (style & WS_CHILD)
        widget->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    else {
        // The frame the manager gives depends on the size hints (a fixed
        // window has no resize handle): they are set before it is asked.
        ResizeWidget(rec.get(), cx, cy);
        // With x = y = 100, 640x480 and margins 4, 30, 4, 4, the client area becomes 632x446 and
        // is placed at (104, 130).
        ResizeFrame(rec.get(), cx, cy);
        MoveFrameTo(rec.get(), QPoint(x, y));
    }
    widget->setEnabled(!(style & WS_DISABLED));
    if (exStyle & WS_EX_ACCEPTFILES)
        widget->setAcceptDrops(true);
    AttachBridge(rec.get());
    // New children are appended, so they start at the bottom of the sibling order that GetWindow
    // and MoveInZOrder use.
    if (parentRec && (style & WS_CHILD))
        parentRec->children.push_back(hwnd);
    rec->lastSize = widget->size();
    // A top-level window's position is in screen coordinates, a child's relative to its parent;
    // the same value goes out in WM_MOVE below.
    rec->lastPos = widget->isWindow() ? widget->geometry().topLeft() : widget->pos();
    // The whole client area starts invalid with an erase pending, so the first paint covers
    // everything.
    rec->updateRegion = QRegion(0, 0, widget->width(), widget->height());
    rec->eraseNeeded = true;
    if (rec->layerDrawn)
        EnsureSurface(rec.get());

    // The CWnd being created takes the window before its first message.
    if (CWnd* wnd = t_creating) {
        // Cleared before anything else so a window made inside PreSubclassWindow or a creation
        // handler cannot claim this object.
        t_creating = nullptr;
        wnd->Attach(hwnd);
        wnd->PreSubclassWindow();
        // The class procedure becomes the object's super procedure and AfxWndProc takes its place
        // in the record, so every message reaches the message map and unhandled ones fall through
        // to the class procedure.
        WNDPROC* super = wnd->GetSuperWndProcAddr();
        *super = rec->proc ? rec->proc : ::DefWindowProc;
        rec->proc = AfxWndProc;
    }

    // Limits are asked after the hook so WM_GETMINMAXINFO reaches the object's handler.
    ApplyMinMax(rec.get());
    // A top-level window's menu is its menu bar from the start.
    if (!(style & WS_CHILD) && menuOrId)
        SetMenu(hwnd, menuOrId);
    // WM_NCCREATE returning 0 or WM_CREATE returning -1 aborts: DestroyWindow sends WM_DESTROY and
    // WM_NCDESTROY so a hooked object detaches, and null is returned.
    if (!CallProc(rec.get(), WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        CallProc(rec.get(), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A creation handler may already have destroyed the window.
    if (!rec->alive)
        return nullptr;
    // Size and position are cut to 16-bit words each in lParam.
    CallProc(rec.get(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(widget->width()), static_cast<WORD>(widget->height())));
    CallProc(rec.get(), WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rec->lastPos.x()), static_cast<WORD>(rec->lastPos.y())));
    // Parents hear of the new child only after its own WM_CREATE succeeded.
    NotifyParents(hwnd, WM_CREATE);
    // A visible style shows the window at the end of creation, maximised when WS_MAXIMIZE is also
    // set.
    if (rec->alive && (style & WS_VISIBLE))
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    if (rec->alive && !(style & WS_CHILD)) {
        PublishWindow(hwnd);
        InstallFileQuestions();
    }
    // Any step above may have destroyed the window, so alive decides the result.
    return rec->alive ? hwnd : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menuOrId, instance, param);
}

// ---- destruction ----
static void KillAllTimers(WindowRecord* rec)
{
    for (auto& [id, timer] : rec->timers)
        delete timer;
    rec->timers.clear();
    delete rec->hoverTimer;
    rec->hoverTimer = nullptr;
}

static void DestroyTree(const std::shared_ptr<WindowRecord>& rec)
{
    // Set first so a re-entrant DestroyWindow returns at once and the child loop skips windows
    // already being torn down.
    rec->destroying = true;
    // Timers go before WM_DESTROY, so no WM_TIMER reaches a window in teardown.
    KillAllTimers(rec.get());
    // The window gets WM_DESTROY before its children and WM_NCDESTROY after them.
    CallProc(rec.get(), WM_DESTROY, 0, 0);
    // Iterates over a copy because each child's teardown erases it from rec->children.
    for (HWND child : std::vector<HWND>(rec->children))
        if (auto c = Record(child); c && !c->destroying)
            DestroyTree(c);
    CallProc(rec.get(), WM_NCDESTROY, 0, 0);
    // An object that did not detach in OnNcDestroy must not keep the handle.
    if (rec->permanent) {
        rec->permanent->m_hWnd = nullptr;
        rec->permanent = nullptr;
    }
    ForgetWindowInput(rec->handle);
    WithdrawWindow(rec->handle);
    if (auto p = Record(rec->parent))
        std::erase(p->children, rec->handle);
    // Marked dead before the erase: holders of the shared_ptr see alive false, and later Record
    // calls give null.
    rec->alive = false;
    {
        std::lock_guard lock(g_registryLock);
        TheWindows().erase(rec->handle);
    }
    // The widget is deleted later by DestroyWindow; clearing the property makes WindowOf on it
    // give null meanwhile.
    if (QWidget* w = rec->widget.data())
        w->setProperty("qlafx_hwnd", QVariant());
}

BOOL DestroyWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    // Only the thread that made the window may destroy it; unknown handles fail.
    if (!rec || rec->threadId != GetCurrentThreadId())
        return FALSE;
    // A call during its own teardown counts as success.
    if (rec->destroying)
        return TRUE;
    // The parents are told before anything is torn down, and their handlers may destroy this
    // window, hence the check that follows.
    NotifyParents(hwnd, WM_DESTROY);
    if (!rec->alive || rec->destroying)
        return TRUE;
    // Owned windows go first, as on Windows.
    for (HWND other : AllWindows())
        if (auto o = Record(other); o && o->owner == hwnd && !o->destroying)
            DestroyWindow(other);
    // A guarded pointer, because the owned windows' teardown and the handlers below may delete the
    // widget.
    QPointer<QWidget> widget = rec->widget;
    if (widget)
        widget->hide();
    // Capture held by the window is released before its teardown.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    DestroyTree(rec);
    if (widget) {
        // Unparented and left to deleteLater, so code further up the stack still inside a Qt event
        // for this widget finds it alive.
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    // Handles not in this process's table are passed to IsWindowOfOtherProcess.
    if (!rec)
        return qlafx::IsWindowOfOtherProcess(hwnd);
    return rec->alive;
}

// ---- procedures ----
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : ::DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window with no attached object gets the plain default procedure, not its class procedure.
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    // Saved and restored, so Default() called after a nested SendMessage still replays its own
    // message; time and point are left 0.
    const MSG saved = t_lastSent;
    t_lastSent = MSG{hwnd, message, wParam, lParam, 0, {0, 0}};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_lastSent = saved;
    return result;
}

static HBRUSH DefaultCtlColor(UINT msg, HDC dc)
{
    // Edit controls and list boxes take window colours, every other kind button-face colours; text
    // and background colours are set on the DC and the matching brush is returned.
    const bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    ::SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    ::SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

LRESULT qlafx::CopyWindowText(const std::string& text, WPARAM size, LPARAM out)
{
    char* buffer = reinterpret_cast<char*>(out);
    if (!buffer || size == 0)
        return 0;
    // size counts the terminator and the result is the byte count copied. Text "a" followed by a
    // two-byte UTF-8 character, with size 3, first gives n = 2, then backs off to 1 because the
    // third byte is a continuation byte: the result is "a" and 1.
    size_t n = std::min<size_t>(size - 1, text.size());
    // A cut inside a UTF-8 sequence would leave half a character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

// F10 opens the menu bar of the window's top-level window; Shift+F10 and the
// Menu key ask for the context menu of the focus at no point (-1, -1).
static bool SystemKey(HWND hwnd, UINT msg, WPARAM wParam)
{
    const bool f10 = msg == WM_SYSKEYDOWN && wParam == static_cast<WPARAM>(VK_F10);
    // GetKeyState is negative while the key is down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if ((f10 && shift) || (msg == WM_KEYUP && wParam == static_cast<WPARAM>(VK_APPS))) {
        // wParam is the window itself, and 0xFFFF in each word reads back as -1, -1 when taken as
        // signed coordinates.
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0xFFFF, 0xFFFF));
        return true;
    }
    if (msg == WM_SYSKEYDOWN && wParam == static_cast<WPARAM>(VK_SPACE)) {
        // Alt+Space opens the system menu of the top-level window at its frame's top-left corner.
        HWND root = GetAncestor(hwnd, GA_ROOT);
        RECT rc{};
        GetWindowRect(root, &rc);
        return qlafx::TrackSystemMenu(root, rc.left, rc.top);
    }
    // Alt and a letter that no accelerator took opens the menu of that letter.
    if (msg == WM_SYSKEYDOWN && !f10 && GetKeyState(VK_CONTROL) >= 0 &&
        ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9')))
        return qlafx::OpenMenuBarByMnemonic(GetAncestor(hwnd, GA_ROOT), static_cast<UINT>(wParam));
    // Past this point only a plain F10 remains.
    if (!f10)
        return false;
    // Highlights the first visible, enabled action that is not a separator; F10 is consumed even
    // when the window has no menu bar.
    if (QMenuBar* bar = MenuBarOf(GetAncestor(hwnd, GA_ROOT))) {
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                bar->setFocus(Qt::MenuBarFocusReason);
                bar->setActiveAction(a);
                break;
            }
    }
    return true;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // An unknown handle gets 0 for every message.
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    if ((msg == WM_SYSKEYDOWN || msg == WM_KEYUP) && SystemKey(hwnd, msg, wParam))
        return 0;
    // A right click that no child took opens a top-level window's system
    // menu, where the title bar's would be.
    if (msg == WM_CONTEXTMENU && !(rec->style & WS_CHILD) && lParam != static_cast<LPARAM>(-1) &&
        qlafx::TrackSystemMenu(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
        return 0;
    // The Qt-side default gets the first say; only messages it leaves fall through to the switch.
    bool handled = false;
    const LRESULT fromQt = DefaultForEvent(rec.get(), msg, wParam, lParam, &handled);
    if (handled)
        return fromQt;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        // Closing destroys by default, so a handler that keeps the window open must not pass
        // WM_CLOSE on.
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Pairing BeginPaint and EndPaint with nothing drawn treats the pending update as done.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = rec->classBackground;
        // No class brush means nothing is erased and 0 is returned. A brush value up to 31 is
        // taken as a colour index plus one: a value of 6 becomes GetSysColorBrush(5).
        if (!brush)
            return 0;
        // A class brush may be a system colour index + 1, as on Windows.
        if (reinterpret_cast<std::uintptr_t>(brush) <= 31)
            brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<std::uintptr_t>(brush)) - 1);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        // 1 tells the caller the background has been erased.
        return 1;
    }
    case WM_SETTEXT:
        // A null lParam clears the text; top-level windows also get their title and are published
        // again.
        rec->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (rec->widget && rec->widget->isWindow())
            rec->widget->setWindowTitle(QString::fromUtf8(rec->text.c_str()));
        if (!(rec->style & WS_CHILD) && rec->widget)
            qlafx::PublishWindow(hwnd);
        return TRUE;
    case WM_GETTEXT:
        // The answer is cut at a UTF-8 boundary, as in CopyWindowText.
        return qlafx::CopyWindowText(rec->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        // The length is in bytes, not characters.
        return static_cast<LRESULT>(rec->text.size());
    case WM_SETFONT:
        // The font is always stored; only widgets not drawn by the layer take it as their Qt font,
        // and a nonzero low word of lParam asks for a redraw.
        rec->font = reinterpret_cast<HFONT>(wParam);
        if (rec->widget && !rec->layerDrawn && rec->font)
            rec->widget->setFont(FontOf(rec->font));
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(rec->font);
    case WM_SETICON: {
        // ICON_BIG uses slot 1 and anything else slot 0; the previous icon of that slot is
        // returned, and a null icon leaves the widget's icon as it was.
        const int which = wParam == ICON_BIG ? 1 : 0;
        HICON old = rec->icons[which];
        rec->icons[which] = reinterpret_cast<HICON>(lParam);
        if (rec->widget && rec->icons[which])
            rec->widget->setWindowIcon(QIcon(QPixmap::fromImage(IconImage(rec->icons[which], nullptr))));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(rec->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_SETREDRAW:
        // The redraw flag is mirrored into the widget's updatesEnabled.
        rec->redraw = wParam != 0;
        if (rec->widget)
            rec->widget->setUpdatesEnabled(rec->redraw);
        return 0;
    case WM_SETCURSOR:
        // The parent answers first; a nonzero answer ends the search, otherwise the class cursor
        // applies, and only over the client area.
        if (rec->parent && SendMessage(rec->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT && rec->classCursor) {
            SetCursor(rec->classCursor);
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEWHEEL:
    // Wheel and context-menu messages go to the parent and return 0 at the top; a keyboard context
    // menu on a top-level window, lParam -1, reaches this point too.
    case WM_CONTEXTMENU:
        return rec->parent ? SendMessage(rec->parent, msg, wParam, lParam) : 0;
    case WM_NCHITTEST:
        // There is no non-client area here: every point is client area.
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        // The value stands for MA_ACTIVATE, so a click activates the window.
        return 1;  // MA_ACTIVATE
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        // The limits may have changed since they were last asked for.
        if (lParam && !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOSIZE))
            ApplyMinMax(rec.get());
        return 0;
    case WM_WINDOWPOSCHANGED:
        SyncGeometry(rec.get());
        return 0;
    case WM_ACTIVATE:
        // Activating a window moves the focus to it unless it or one of its descendants already
        // has it.
        if (LOWORD(static_cast<DWORD>(wParam)) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before the switch.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Close goes through WM_CLOSE so the window's own close handler decides.
            return SendMessage(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            return ShowWindow(hwnd, SW_MINIMIZE);
        case SC_MAXIMIZE:
            return ShowWindow(hwnd, SW_MAXIMIZE);
        case SC_RESTORE:
            return ShowWindow(hwnd, SW_RESTORE);
        }
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(DefaultCtlColor(msg, reinterpret_cast<HDC>(wParam)));
    }
    return 0;
}

// ---- attributes ----
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    // Unknown handles and indices not listed give 0.
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG_PTR>(rec->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(rec->exStyle);
    case GWL_ID:
        return static_cast<LONG_PTR>(rec->id);
    case GWL_USERDATA:
        return rec->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(rec->proc);
    case GWLP_HWNDPARENT:
        // A child reports its parent, any other window its owner.
        return reinterpret_cast<LONG_PTR>(rec->parent ? rec->parent : rec->owner);
    case GWLP_HINSTANCE:
        // Every window reports the same instance handle.
        return reinterpret_cast<LONG_PTR>(AfxGetInstanceHandle());
    }
    return 0;
}

// Qt disables the windows a widget parents along with it; on Windows an
// owned window keeps its own state when its owner is disabled (a modal
// dialog is owned by the window it disables).
static void SetWidgetEnabled(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    if (!w)
        return;
    w->setEnabled(!(rec->style & WS_DISABLED));
    if (!w->isWindow())
        return;
    // Each owned top-level widget is reset from its own WS_DISABLED bit after Qt's cascade:
    // disabling a main window leaves an enabled dialog it owns enabled.
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || !c->isWindow())
            continue;
        auto owned = Record(WindowOf(c));
        c->setEnabled(!owned || !(owned->style & WS_DISABLED));
    }
}

static void ApplyStyle(WindowRecord* rec, DWORD old)
{
    if (!rec->widget)
        return;
    // Only changes to WS_DISABLED and WS_VISIBLE reach the widget; a visibility change here sends
    // no WM_SHOWWINDOW.
    if ((old ^ rec->style) & WS_DISABLED)
        SetWidgetEnabled(rec);
    if ((old ^ rec->style) & WS_VISIBLE)
        rec->widget->setVisible((rec->style & WS_VISIBLE) != 0);
}

static void ApplyExStyle(WindowRecord* rec)
{
    // Of the extended style, only WS_EX_ACCEPTFILES reaches the widget.
    if (rec->widget)
        rec->widget->setAcceptDrops((rec->exStyle & WS_EX_ACCEPTFILES) != 0);
}

// GWL_STYLE / GWL_EXSTYLE: WM_STYLECHANGING may alter the new value, then
// WM_STYLECHANGED tells the window (controls restyle themselves there).
static LONG_PTR ChangeStyle(const std::shared_ptr<WindowRecord>& rec, int index, DWORD value)
{
    // Any index other than GWL_STYLE selects the extended style; the callers pass only these two.
    DWORD& field = index == GWL_STYLE ? rec->style : rec->exStyle;
    const DWORD before = field;
    // An unchanged value sends no messages and returns the old style.
    if (value == before)
        return static_cast<LONG_PTR>(before);
    STYLESTRUCT ss{before, value};
    CallProc(rec.get(), WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    // The window may be destroyed while it answers WM_STYLECHANGING; 0 is then returned.
    if (!rec->alive)
        return 0;
    // The value the procedure left in styleNew is the one stored and applied.
    field = ss.styleNew;
    if (index == GWL_STYLE)
        ApplyStyle(rec.get(), before);
    else
        ApplyExStyle(rec.get());
    ss.styleOld = before;
    ss.styleNew = field;
    CallProc(rec.get(), WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(before);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    // The old value is read first and returned for every index handled below; an unsupported index
    // gives 0.
    const LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE:
        return ChangeStyle(rec, index, static_cast<DWORD>(value));
    case GWL_ID:
        rec->id = static_cast<UINT>(value);
        break;
    case GWL_USERDATA:
        rec->userData = value;
        break;
    case GWLP_WNDPROC:
        // The procedure is swapped directly, so a window whose AfxWndProc is replaced here no
        // longer reaches its CWnd.
        rec->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HWNDPARENT:
        // For a child the request changes nothing; a top-level window gets a new owner.
        if (!rec->parent)
            rec->owner = reinterpret_cast<HWND>(value);
        break;
    default:
        return 0;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

// WS_POPUP, 0x80000000, is negative as a LONG; going through DWORD keeps it 0x80000000 in a 64-bit
// LONG_PTR rather than sign-extending it to 0xFFFFFFFF80000000.
LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    // Style bits such as WS_POPUP arrive as negative LONGs.
    const LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_ID)
                           ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                           : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    // These are the window's own copies taken at creation; other indices give 0.
    switch (index) {
    case GCL_STYLE:
        return rec->classStyle;
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(rec->classBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(rec->classCursor);
    }
    return 0;
}

// Changes the value for this window only (the layer keeps class values per window).
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    // An index not handled returns the old value, 0, and changes nothing.
    const ULONG_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCL_STYLE:
        rec->classStyle = static_cast<UINT>(value);
        break;
    case GCLP_HBRBACKGROUND:
        rec->classBackground = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        rec->classCursor = reinterpret_cast<HCURSOR>(value);
        break;
    }
    return old;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto rec = Record(hwnd);
    if (!rec)
        return 0;
    // Every registered window belongs to this process; the result is the creating thread.
    if (processId)
        *processId = GetCurrentProcessId();
    return rec->threadId;
}

// ---- hierarchy ----
HWND GetParent(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec)
        return nullptr;
    // A child reports its parent and a pop-up its owner; an overlapped window reports null even
    // when owned.
    if (rec->style & WS_CHILD)
        return rec->parent;
    return (rec->style & WS_POPUP) ? rec->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    auto rec = Record(hwnd);
    auto parentRec = Record(newParent);
    // A null new parent makes the window top-level; a handle that is not registered fails.
    if (!rec || (newParent && !parentRec))
        return nullptr;
    // The previous parent is returned, null for a window that had none.
    const HWND old = rec->parent ? rec->parent : nullptr;
    if (auto p = Record(rec->parent))
        std::erase(p->children, hwnd);
    rec->parent = newParent;
    if (parentRec) {
        parentRec->children.push_back(hwnd);
        if (rec->widget) {
            // The position numbers are kept, so the widget sits at the same client coordinates in
            // the new parent.
            const QPoint pos = rec->widget->pos();
            rec->widget->setParent(parentRec->widget.data());
            rec->widget->move(pos);
        }
    } else if (rec->widget) {
        rec->widget->setParent(nullptr);
        // A window that leaves its parent gets top-level flags from its styles; its stored style
        // is left as it was.
        rec->widget->setWindowFlags(TopLevelFlags(rec->style, rec->exStyle, rec->className == "#32770"));
    }
    // Qt hides a widget whose parent changes, so visibility is restored from WS_VISIBLE.
    if (rec->widget)
        rec->widget->setVisible((rec->style & WS_VISIBLE) != 0);
    return old;
}

static const std::vector<HWND>* Siblings(WindowRecord* rec, std::vector<HWND>& topLevels)
{
    // A child's siblings are its parent's children vector; a window without a parent gets every
    // parentless window, owned ones too, in creation order.
    if (auto p = Record(rec->parent))
        return &p->children;
    topLevels.clear();
    for (HWND h : AllWindows())
        if (auto r = Record(h); r && !r->parent)
            topLevels.push_back(h);
    return &topLevels;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    auto rec = Record(hwnd);
    if (!rec)
        return nullptr;
    // The front of the children vector is the top of the order, where MoveInZOrder puts HWND_TOP.
    if (cmd == GW_CHILD)
        return rec->children.empty() ? nullptr : rec->children.front();
    if (cmd == GW_OWNER)
        return rec->owner;
    // Declared here because Siblings may return a pointer into it.
    std::vector<HWND> topLevels;
    const std::vector<HWND>& list = *Siblings(rec.get(), topLevels);
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end())
        return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    auto rec = Record(hwnd);
    if (!rec)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return rec->parent;
    case GA_ROOT: {
        // GA_ROOT follows parent links only, stopping at the first handle without a parent or
        // without a record.
        HWND h = hwnd;
        while (auto r = Record(h)) {
            if (!r->parent)
                return h;
            h = r->parent;
        }
        return h;
    }
    case GA_ROOTOWNER: {
        // GetParent also follows pop-up owners: a child of a pop-up owned by a main window gives
        // that main window, while an owned overlapped window stops the climb at itself.
        HWND h = hwnd;
        for (HWND up = GetParent(h); up; up = GetParent(h))
            h = up;
        return h;
    }
    }
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    auto rec = Record(dialog);
    if (!rec)
        return nullptr;
    // Only direct children are searched; the first in sibling order with the id wins.
    for (HWND child : rec->children)
        if (auto c = Record(child); c && c->id == static_cast<UINT>(id))
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    auto rec = Record(hwnd);
    return rec ? static_cast<int>(rec->id) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent)
        return FALSE;
    // Any depth counts, through parent links only; a window is not its own child and a null parent
    // gives FALSE.
    for (auto rec = Record(hwnd); rec && rec->parent; rec = Record(rec->parent))
        if (rec->parent == parent)
            return TRUE;
    return FALSE;
}

HWND GetDesktopWindow()
{
    // The desktop is represented by null, so windows given it as parent are top-level.
    return nullptr;
}

HWND WindowFromPoint(POINT pt)
{
    // Climbs Qt parents from the widget under the point to the nearest one carrying a live handle,
    // so Qt's inner parts of a control map to the control.
    for (QWidget* w = QApplication::widgetAt(pt.x, pt.y); w; w = w->parentWidget())
        if (HWND h = WindowOf(w); h && IsWindow(h))
            return h;
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    auto rec = Record(parent);
    if (!rec)
        return nullptr;
    RECT client;
    GetClientRect(parent, &client);
    // pt is in the parent's client coordinates; a point outside the client area gives null.
    if (!PtInRect(&client, pt))
        return nullptr;
    // The first direct child in sibling order whose geometry holds the point wins, visible or not;
    // with none, the parent itself is returned.
    for (HWND child : rec->children) {
        auto c = Record(child);
        if (c && c->widget && c->widget->geometry().contains(pt.x, pt.y))
            return child;
    }
    return parent;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    // Top-level windows only, in creation order; the class compares without case, the title
    // exactly, and a null argument matches anything.
    for (HWND h : AllWindows()) {
        auto rec = Record(h);
        if (!rec || !rec->alive || (rec->style & WS_CHILD))
            continue;
        if (className && Lower(className) != Lower(rec->className.c_str()))
            continue;
        if (windowName && rec->text != windowName)
            continue;
        return h;
    }
    // With no match here, the search is passed to FindWindowOfOtherProcess.
    return qlafx::FindWindowOfOtherProcess(className, windowName);
}

// ---- placement ----
BOOL IsWindowVisible(HWND hwnd)
{
    // Visible only when the window and every parent carry WS_VISIBLE; a parent without a record
    // gives FALSE.
    for (auto rec = Record(hwnd); rec; rec = Record(rec->parent)) {
        if (!(rec->style & WS_VISIBLE))
            return FALSE;
        if (!rec->parent)
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return w && w->isMinimized();
}

BOOL IsZoomed(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return w && w->isMaximized();
}

// Windows maximises at once and sends WM_SIZE before ShowWindow returns, so
// callers lay out and fit pictures right after it; a window manager answers
// later. Wait for its answer, briefly, delivering nothing posted meanwhile.
static void ShowMaximizedNow(QWidget* w)
{
    const bool already = w->isMaximized() && w->isVisible();
    const QSize before = w->size();
    w->showMaximized();
    // Returns at once when already maximised, when Qt resized synchronously, or on the offscreen
    // platform, where no manager answers.
    if (already || w->size() != before || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // Holding paints too keeps an intermediate picture off the screen, and posted messages wait
    // until the loop ends.
    qlafx::HoldPostedMessages hold(true);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The wait ends after 500 ms at the latest.
    limit.start(500);
    struct ResizeWatch : QObject {
        QEventLoop* loop;
        QSize before;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Any resize to a different size ends the wait; returning false still delivers the
            // event to the widget.
            if (e->type() == QEvent::Resize && static_cast<QWidget*>(o)->size() != before)
                loop->quit();
            return false;
        }
    } watch;
    watch.loop = &loop;
    watch.before = before;
    w->installEventFilter(&watch);
    // User input is excluded so clicks made meanwhile are not handled inside this wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    w->removeEventFilter(&watch);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->widget)
        return FALSE;
    // The previous visibility is the result.
    const bool wasVisible = (rec->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    // WM_SHOWWINDOW goes out only on a real change, before anything else, and its handler may
    // destroy the window.
    if (show != wasVisible)
        CallProc(rec.get(), WM_SHOWWINDOW, show, 0);
    if (!rec->alive || !rec->widget)
        return wasVisible;
    // Limits are asked again on each change from hidden to shown.
    if (show && !wasVisible)
        ApplyMinMax(rec.get());
    QWidget* w = rec->widget;
    if (!w)
        return wasVisible;
    if (show) {
        rec->style |= WS_VISIBLE;
        const bool top = w->isWindow();
        // Only framed top-level windows shown from hidden are placed on a screen.
        const bool place = top && !wasVisible && HasFrame(rec->style);
        if (place)
            PlaceOnScreen(rec.get());
        switch (cmd) {
        case SW_SHOWMAXIMIZED:
            if (top)
                ShowMaximizedNow(w);
            else
                w->show();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            top ? w->showMinimized() : w->show();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            top ? w->showNormal() : w->show();
            break;
        default:
            w->show();
        }
        if (place && !w->isMaximized() && !w->isMinimized())
            PlaceOnScreen(rec.get());  // again, now the frame around it is known
        // Top-level windows are activated except for the no-activate commands.
        if (top && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE)
            w->activateWindow();
    } else {
        rec->style &= ~WS_VISIBLE;
        // Hiding the window holding the focus, or one of its ancestors, moves the focus to the
        // parent, null for a top-level window.
        if (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))
            SetFocus(rec->parent);
        w->hide();
    }
    SyncGeometry(rec.get());
    return wasVisible;
}

static void MoveInZOrder(WindowRecord* rec, HWND after)
{
    auto parent = Record(rec->parent);
    QWidget* w = rec->widget;
    // HWND_TOPMOST is treated as HWND_TOP and no topmost state is kept; HWND_NOTOPMOST changes
    // nothing.
    if (after == HWND_TOP || after == HWND_TOPMOST) {
        if (w)
            w->raise();
        if (parent) {
            std::erase(parent->children, rec->handle);
            parent->children.insert(parent->children.begin(), rec->handle);
        }
    } else if (after == HWND_BOTTOM) {
        if (w)
            w->lower();
        if (parent) {
            std::erase(parent->children, rec->handle);
            parent->children.push_back(rec->handle);
        }
    } else if (after != HWND_NOTOPMOST) {
        // The window goes just below after. With children [A, B, C], A after B first becomes [B,
        // C], then A is inserted after B: [B, A, C]; an after that is not a sibling sends A to the
        // end.
        if (QWidget* other = WidgetOf(after); w && other)
            w->stackUnder(other);
        if (parent) {
            std::erase(parent->children, rec->handle);
            auto it = std::find(parent->children.begin(), parent->children.end(), after);
            parent->children.insert(it == parent->children.end() ? it : it + 1, rec->handle);
        }
    }
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->widget)
        return FALSE;
    // Fields in WINDOWPOS order; the procedure may edit wp in WM_WINDOWPOSCHANGING and the edited
    // values are applied.
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING))
        CallProc(rec.get(), WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    QWidget* w = rec->widget;
    if (!rec->alive || !w)
        return FALSE;
    // For a top-level window cx and cy are frame sizes, turned into a client size by ResizeFrame.
    if (!(wp.flags & SWP_NOSIZE))
        ResizeFrame(rec.get(), wp.cx, wp.cy);
    // A top-level window's point is its frame's top-left on the screen; a child's is relative to
    // its parent's client area.
    if (!(wp.flags & SWP_NOMOVE)) {
        if (w->isWindow())
            MoveFrameTo(rec.get(), QPoint(wp.x, wp.y));
        else
            w->move(wp.x, wp.y);
    }
    if (!(wp.flags & SWP_NOZORDER))
        MoveInZOrder(rec.get(), wp.hwndInsertAfter);
    // Showing and hiding here change the widget and WS_VISIBLE without sending WM_SHOWWINDOW.
    if (wp.flags & SWP_SHOWWINDOW) {
        rec->style |= WS_VISIBLE;
        w->show();
    } else if (wp.flags & SWP_HIDEWINDOW) {
        rec->style &= ~WS_VISIBLE;
        w->hide();
    }
    // WM_WINDOWPOSCHANGED is sent every time, even when every change was suppressed by the flags.
    CallProc(rec.get(), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL GetClientRect(HWND hwnd, LPRECT out)
{
    QWidget* w = WidgetOf(hwnd);
    // The client rectangle always starts at (0, 0) and takes the widget's size.
    if (!w || !out)
        return FALSE;
    *out = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT out)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->widget || !out)
        return FALSE;
    // right and bottom are exclusive: left + width and top + height.
    const QRect r = WindowRect(rec.get());
    *out = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !pt)
        return FALSE;
    const QPoint g = w->mapToGlobal(QPoint(pt->x, pt->y));
    *pt = POINT{g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !pt)
        return FALSE;
    const QPoint c = w->mapFromGlobal(QPoint(pt->x, pt->y));
    *pt = POINT{c.x(), c.y()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count)
{
    // A null window stands for the screen, whose origin is (0, 0).
    POINT origin{0, 0};
    if (from)
        ClientToScreen(from, &origin);
    POINT target{0, 0};
    if (to)
        ClientToScreen(to, &target);
    // Each point moves by the difference of the two client origins: from an origin (100, 50) to
    // (20, 10) adds (80, 40), and the result packs 80 in the low word and 40 in the high word.
    const int dx = origin.x - target.x, dy = origin.y - target.y;
    for (UINT i = 0; pts && i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL BringWindowToTop(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec)
        return FALSE;
    // Raises the window among its siblings; only a top-level window is also activated.
    MoveInZOrder(rec.get(), HWND_TOP);
    if (rec->widget && rec->widget->isWindow())
        rec->widget->activateWindow();
    return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return FALSE;
    // Acts on the top-level window containing hwnd.
    w->window()->raise();
    w->window()->activateWindow();
    return TRUE;
}

HWND GetForegroundWindow()
{
    return WindowOf(QApplication::activeWindow());
}

HWND GetActiveWindow()
{
    // No distinction is kept between the active and the foreground window.
    return GetForegroundWindow();
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND old = GetActiveWindow();
    SetForegroundWindow(hwnd);
    return old;
}

// ---- text and enabling ----
BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    // A null text becomes empty, so the default WM_SETTEXT clears the window's text.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR out, int size)
{
    if (!out || size <= 0)
        return 0;
    // Emptied first, so a window whose procedure leaves WM_GETTEXT unanswered gives an empty
    // string.
    out[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto rec = Record(hwnd);
    if (!rec)
        return FALSE;
    const bool wasDisabled = (rec->style & WS_DISABLED) != 0;
    // No change sends no WM_ENABLE and returns the current state; otherwise the result is whether
    // the window was disabled before.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        rec->style &= ~WS_DISABLED;
    else
        rec->style |= WS_DISABLED;
    SetWidgetEnabled(rec.get());
    // A window losing its enabled state while holding the focus gives the focus up.
    if (!enable && (GetFocus() == hwnd))
        SetFocus(nullptr);
    // WM_ENABLE goes out after the widget state and focus are updated.
    CallProc(rec.get(), WM_ENABLE, enable != 0, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto rec = Record(hwnd);
    return rec && !(rec->style & WS_DISABLED);
}

// ---- timers ----
namespace {
// Timers made without a window, keyed by their generated ids.
std::map<UINT_PTR, QTimer*>& TheThreadTimers()
{
    static auto* instance = new std::map<UINT_PTR, QTimer*>;
    return *instance;
}
// Window-less timer ids are handed out from here up: the first is 0x7F01.
UINT_PTR g_nextTimerId = 0x7F00;
// Timers set and not yet due once: work a program has scheduled.
std::set<QTimer*> g_unfiredTimers;
}  // namespace

int qlafx::UnfiredTimerCount(int maxIntervalMs)
{
    int n = 0;
    // Counts timers not yet due once whose interval is at most maxIntervalMs.
    for (QTimer* timer : g_unfiredTimers)
        n += timer->interval() <= maxIntervalMs;
    return n;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    // Timers are made only on the GUI thread; other threads get 0.
    if (!IsGuiThread())
        return 0;
    std::shared_ptr<WindowRecord> rec;
    if (hwnd) {
        rec = Record(hwnd);
        if (!rec)
            return 0;
    } else {
        // Without a window the caller's id is ignored and a fresh one made, so each such call adds
        // a separate timer.
        id = ++g_nextTimerId;
    }
    // A timer already under this id is deleted and replaced: SetTimer(h, 1, 100) then SetTimer(h,
    // 1, 500) leaves one 500 ms timer.
    auto& slot = rec ? rec->timers[id] : TheThreadTimers()[id];
    delete slot;
    // Parented to the widget, or to the application for window-less timers, so Qt deletes the
    // timer with its parent.
    auto* timer = new QTimer(rec ? static_cast<QObject*>(rec->widget.data()) : qApp);
    // Intervals below 10 ms are raised to 10; 0 gives 10.
    timer->setInterval(static_cast<int>(std::max<UINT>(elapseMs, 10)));
    g_unfiredTimers.insert(timer);
    // Leaving the set on destruction keeps it from holding deleted timers.
    QObject::connect(timer, &QObject::destroyed, [timer] { g_unfiredTimers.erase(timer); });
    QObject::connect(timer, &QTimer::timeout, [hwnd, id, proc, timer] {
        // A held tick is dropped and the timer stays counted as unfired until a tick is delivered.
        if (qlafx::PostedMessagesHeld())
            return;  // a later tick comes; Windows merges ticks too
        g_unfiredTimers.erase(timer);
        // A callback is called directly with the tick count as its last argument; otherwise the
        // window is sent WM_TIMER, and a window-less timer without a callback does nothing.
        if (proc)
            proc(hwnd, WM_TIMER, id, GetTickCount());
        else if (hwnd)
            SendMessage(hwnd, WM_TIMER, id, 0);
    });
    timer->start();
    slot = timer;
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto rec = Record(hwnd);
    if (hwnd && !rec)
        return FALSE;
    // A null window looks among the window-less timers; an unknown id fails.
    auto& timers = rec ? rec->timers : TheThreadTimers();
    auto it = timers.find(id);
    if (it == timers.end())
        return FALSE;
    delete it->second;
    timers.erase(it);
    return TRUE;
}

// ---- CWnd ----
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_CTLCOLOR()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Only the attached object destroys its window; temporary wrappers and detached objects leave
    // it.
    if (m_hWnd && IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    // An entry for this object in the temporary map is removed, so the map holds no pointer to a
    // deleted object.
    if (t_tempMap) {
        for (auto it = t_tempMap->begin(); it != t_tempMap->end(); ++it)
            if (it->second == this) {
                t_tempMap->erase(it);
                break;
            }
    }
}

HWND CWnd::GetSafeHwnd() const
{
    return m_hWnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto rec = Record(hwnd);
    return rec ? rec->permanent : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return nullptr;
    // The attached object comes first; otherwise a temporary wrapper, the same one for a handle
    // until DeleteTempMap runs. Null and dead handles give null.
    if (CWnd* permanent = FromHandlePermanent(hwnd))
        return permanent;
    auto& temps = TempMap();
    auto it = temps.find(hwnd);
    if (it != temps.end())
        return it->second;
    auto* temp = new CWnd;
    temp->m_hWnd = hwnd;
    temps[hwnd] = temp;
    return temp;
}

void CWnd::DeleteTempMap()
{
    if (!t_tempMap)
        return;
    std::map<HWND, CWnd*> temps;
    // Swapped out first so each wrapper's destructor scans an empty map.
    temps.swap(*t_tempMap);
    for (auto& [h, wnd] : temps) {
        wnd->m_hWnd = nullptr;  // a temporary object never destroys the window
        delete wnd;
    }
}

BOOL CWnd::Attach(HWND hwnd)
{
    auto rec = Record(hwnd);
    // Fails when another object is attached; attaching the same object again succeeds.
    if (!rec || (rec->permanent && rec->permanent != this))
        return FALSE;
    rec->permanent = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hwnd = m_hWnd;
    // The record is cleared only if this object is the one attached.
    if (auto rec = Record(hwnd); rec && rec->permanent == this)
        rec->permanent = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec || !Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    // The check keeps AfxWndProc from becoming its own super procedure, which would call itself
    // without end.
    if (rec->proc != AfxWndProc) {
        *GetSuperWndProcAddr() = rec->proc ? rec->proc : ::DefWindowProc;
        rec->proc = AfxWndProc;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // A null parent or a missing item fails.
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The super procedure is put back only while AfxWndProc is still installed; the super is then
    // cleared and the handle detached and returned.
    if (auto rec = Record(m_hWnd); rec && rec->proc == AfxWndProc)
        rec->proc = *GetSuperWndProcAddr();
    *GetSuperWndProcAddr() = nullptr;
    return Detach();
}

WNDPROC* CWnd::GetSuperWndProcAddr()
{
    return &m_pfnSuper;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*)
{
    // WS_CHILD is forced; the creation context is ignored.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle becomes a width and height, and the id travels as the menu handle.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, qlafx::HwndOf(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                    static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    // PreCreateWindow may rewrite the CREATESTRUCT, and the creation below uses its edited fields;
    // a refusal still runs PostNcDestroy before failing.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The outer value is kept so a window made inside another's creation handlers leaves the outer
    // creation intact.
    CWnd* const outer = t_creating;
    t_creating = this;
    const HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                       cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // A cleared t_creating means CreateWindowEx attached this object, so a failed creation already
    // went through WM_NCDESTROY and OnNcDestroy.
    const bool hooked = t_creating != this;
    t_creating = outer;
    if (!hwnd && !hooked)
        PostNcDestroy();  // never attached, so OnNcDestroy will not run
    return hwnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A null class gets the default class, registered now.
    if (!cs.lpszClass) {
        RegisterDefaultClass();
        cs.lpszClass = kDefaultClass;
    }
    return TRUE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

void CWnd::CalcWindowRect(LPRECT, UINT) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The message map gets the first chance; unhandled messages go to the super procedure or the
    // default one.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The super procedure is the one saved when AfxWndProc was installed.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message AfxWndProc is handling, so it means something only inside a handler
    // reached through AfxWndProc.
    const MSG* m = CurrentMessage();
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

const MSG* CWnd::GetCurrentMessage() const
{
    return CurrentMessage();
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    // A handled command gives 1; an unhandled one returns FALSE so the default procedure runs.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        result = 1;
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // A notification without a header or without a sender counts as unhandled.
        if (!header || !header->hwndFrom || !OnNotify(wParam, lParam, &result))
            return FALSE;
    } else {
        UINT lookup = message;
        int code = 0;
        // The seven WM_CTLCOLOR messages share the WM_CTLCOLOR entry, and code is the offset from
        // WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC gives 6.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            lookup = WM_CTLCOLOR;
            code = static_cast<int>(message - WM_CTLCOLORMSGBOX);
        }
        // Only plain message entries are looked up, with id and code 0.
        const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup, 0, 0);
        if (!entry)
            return FALSE;
        // The handler receives the message and its parameters and writes its answer into
        // call.result.
        qlafx::MsgCall call{message, wParam, lParam, 0, code, nullptr, 0};
        entry->pfn(this, call);
        result = call.result;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(static_cast<DWORD>(wParam));
    const HWND control = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(static_cast<DWORD>(wParam));
    if (!control) {
        // Code 1 with no control handle is an accelerator, routed like a menu command.
        if (nCode == 1)  // accelerators route as commands
            nCode = CN_COMMAND;
    } else if (CWnd* child = FromHandlePermanent(control)) {
        // A control with an attached object handles its own command first; if it does, the
        // parent's handlers are not run.
        LRESULT result = 0;
        if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &result))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The sending control's object gets the first chance, as for commands.
    if (CWnd* child = FromHandlePermanent(header->hwndFrom))
        if (child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult))
            return TRUE;
    // The id comes from the sender's control id, not from wParam.
    const UINT nID = static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom));
    AFX_NOTIFY notify{pResult, header};
    // The notification code goes in the low word and WM_NOTIFY in the high word, the key the
    // command maps look up.
    return OnCmdMsg(nID, static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
        // The message is offset by WM_REFLECT_BASE and looked up in the control's own map.
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
        const int code = HIWORD(static_cast<DWORD>(wParam));
        // Reflected commands use id 0 and pack the code with WM_REFLECT_BASE + WM_COMMAND; a
        // handled one gives 1.
        if (!OnCmdMsg(0, static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_REFLECT_BASE + WM_COMMAND)), nullptr,
                      nullptr))
            return FALSE;
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT dummy = 0;
        // The dummy lets handlers write a result when the caller passed none.
        AFX_NOTIFY notify{pResult ? pResult : &dummy, header};
        return OnCmdMsg(0, static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_REFLECT_BASE + WM_NOTIFY)),
                        &notify, nullptr);
    }
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT result = 0;
        // The reflected colour handler must return a nonzero brush to count; 0 leaves the message
        // to the parent.
        if (!OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &result) || result == 0)
            return FALSE;
        if (pResult)
            *pResult = result;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Only a control with an attached object can take the current message.
    CWnd* child = FromHandlePermanent(hWndChild);
    return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG* m = CurrentMessage();
    return OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Climbs through GetParent, so parents and pop-up owners, up to and including hWndStop; the
    // first object that translates the message ends the walk.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* wnd = FromHandlePermanent(h); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    auto rec = Record(m_hWnd);
    if (!rec)
        return FALSE;
    // On the window's own thread the message is sent and its result ignored; on any other thread
    // it is posted.
    if (rec->threadId == GetCurrentThreadId()) {
        ::SendMessage(m_hWnd, message, wParam, lParam);
        return TRUE;
    }
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) const
{
    auto rec = Record(m_hWnd);
    if (!rec)
        return;
    // Iterates over a copy so handlers may add or remove children; each child gets the message
    // before its own children.
    for (HWND child : std::vector<HWND>(rec->children)) {
        ::SendMessage(child, message, wParam, lParam);
        if (bDeep)
            if (CWnd* c = FromHandle(child))
                c->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    return FromHandle(::SetParent(m_hWnd, qlafx::HwndOf(pWndNewParent)));
}

CWnd* CWnd::GetOwner() const
{
    // The owner set through SetOwner lives on the object only; without one, the parent stands in.
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    m_hWndOwner = qlafx::HwndOf(pOwnerWnd);
}

CWnd* CWnd::GetTopLevelParent() const
{
    // Follows parents and pop-up owners to the top.
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOTOWNER));
}

CWnd* CWnd::GetParentOwner() const
{
    HWND h = m_hWnd;
    // Climbs while the window is a child; a window that is not one is its own answer.
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return FromHandle(h);
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const
{
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID)
{
    // Goes through GWL_ID and returns the old id.
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return ::IsChild(m_hWnd, qlafx::HwndOf(pWnd));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

CWnd* CWnd::FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName)
{
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::GetForegroundWindow()
{
    return FromHandle(::GetForegroundWindow());
}

CWnd* CWnd::GetDesktopWindow()
{
    return nullptr;
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

static BOOL ModifyStyleIndex(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLong(hWnd, index));
    // WS_OVERLAPPEDWINDOW, 0x00CF0000, with WS_THICKFRAME, 0x00040000, removed gives 0x008B0000.
    const DWORD changed = (style & ~remove) | add;
    // An unchanged style returns FALSE and sends no messages.
    if (style == changed)
        return FALSE;
    ::SetWindowLong(hWnd, index, static_cast<LONG>(changed));
    // Nonzero flags trigger a SetWindowPos that moves, sizes and restacks nothing, so only the
    // messages and the given flags take effect.
    if (flags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleIndex(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleIndex(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const
{
    return ::IsZoomed(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                 bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // &wndTop and friends are NULL-handled through GetSafeHwnd.
    return ::SetWindowPos(m_hWnd, qlafx::HwndOf(pWndInsertAfter), x, y, cx, cy, nFlags);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, qlafx::HwndOf(pwndTo), lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, qlafx::HwndOf(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT mine;
    GetWindowRect(&mine);
    const int w = mine.right - mine.left, h = mine.bottom - mine.top;
    RECT area;
    // Centres over the alternate owner, else over GetParent's window: the parent's client area for
    // a child, the other window's rectangle for a top-level window, the whole screen with neither.
    HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(center, &area);
    } else if (center) {
        ::GetWindowRect(center, &area);
    } else {
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // An area 1000 wide from 0 and a window 400 wide give x = 300.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    // A pop-up wider or taller than its owner stays on the screen.
    RECT work{};
    // Top-level windows are kept inside the work area: a 500-wide window at x 1600 with the work
    // area's right edge at 1920 moves to 1420.
    if (!(GetStyle() & WS_CHILD) && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        x = std::max<int>(work.left, std::min<int>(x, work.right - w));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop()
{
    ::BringWindowToTop(m_hWnd);
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect)
{
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase)
{
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}

void CWnd::SetRedraw(BOOL bRedraw)
{
    SendMessage(WM_SETREDRAW, bRedraw, 0);
}

CDC* CWnd::GetDC()
{
    // The wrapper comes from CDC::FromHandle, with whatever lifetime that gives it.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    // A null DC gives 0.
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* lpPaint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

void CWnd::EndPaint(const PAINTSTRUCT* lpPaint)
{
    ::EndPaint(m_hWnd, lpPaint);
}

void CWnd::SetWindowText(LPCSTR lpszString)
{
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The length is asked first and the buffer sized to it plus the terminator.
    const int n = ::GetWindowTextLength(m_hWnd);
    std::string buffer(static_cast<size_t>(n) + 1, '\0');
    const int got = ::GetWindowText(m_hWnd, buffer.data(), n + 1);
    // The string is cut to the count actually copied, so a shorter answer leaves no trailing NUL
    // bytes.
    buffer.resize(static_cast<size_t>(std::max(got, 0)));
    rString = CString(buffer);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString)
{
    ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString);
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return ::GetWindowText(::GetDlgItem(m_hWnd, nID), lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // A missing item leaves the string empty and returns 0.
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    char text[16];
    // Sixteen bytes hold any 32-bit value with sign; signed 0xFFFFFFFF gives "-1", unsigned gives
    // "4294967295".
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(nValue));
    else
        std::snprintf(text, sizeof text, "%u", nValue);
    SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    CString text;
    GetDlgItemText(nID, text);
    // Surrounding blanks are trimmed, then the whole text must be a decimal number.
    text.Trim();
    const char* s = text;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    // " 42 " gives 42; "4x" gives 0 with *lpTrans FALSE; "-5" fails when unsigned.
    const bool ok = end != s && *end == '\0' && (bSigned || v >= 0);
    if (lpTrans)
        *lpTrans = ok;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // The first checked id in the inclusive range wins; 0 when none is checked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id))
            return id;
    return 0;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        // A CUserException from the exchange returns FALSE; other exceptions pass to the caller.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Without a caption, the application name is used.
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    // A null font pointer sends a null handle; the window stores null and the widget keeps its
    // font.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    // A null handle gives a null pointer rather than a wrapper.
    return font ? CFont::FromHandle(font) : nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    ::DragAcceptFiles(m_hWnd, bAccept);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // The previous icon of the same size is returned.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

QWidget* CWnd::GetWidget() const
{
    return WidgetOf(m_hWnd);
}

// ---- default handlers ----
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy()
{
    // Clears the thread's pointers to this object, so neither is left pointing at it after
    // destruction.
    if (CWinThread* thread = AfxGetThread()) {
        if (thread->m_pMainWnd == this) {
            // The main window going away ends the thread's loop.
            PostQuitMessage(0);
            // The quit is posted before the pointer is cleared; the loop ends on the next round.
            thread->m_pMainWnd = nullptr;
        }
        if (thread->m_pActiveWnd == this)
            thread->m_pActiveWnd = nullptr;
    }
    // The default runs while the object is still attached, so the super procedure sees
    // WM_NCDESTROY with the handle valid.
    Default();
    // The class procedure is put back only if AfxWndProc is still the record's procedure.
    if (auto rec = Record(m_hWnd); rec && rec->proc == AfxWndProc && m_pfnSuper)
        rec->proc = m_pfnSuper;
    Detach();
    // PostNcDestroy runs last, after detaching, so an override may delete the object.
    PostNcDestroy();
}

// Each of these handlers passes the current message to the default, so an override that skips the
// base call also skips the default behaviour.
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT result = 0;
    // The control's own reflected handler chooses the brush first; otherwise the default colours
    // apply.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Control items are reflected to the control's object through hwndItem; menu items skip that
    // and go to their menu's CMenu.
    if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    // Owner-drawn menu items are drawn by their menu's CMenu object.
    if (qlafx::DrawMenuItemThroughMenu(lpDrawItemStruct))
        return;
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // The measure structure carries no window handle, so the control is found by its id.
    if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType != ODT_MENU &&
        ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
        return;
    if (qlafx::MeasureMenuItemThroughMenu(lpMeasureItemStruct))
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    // The scroll bar's handle is taken from the current message's lParam and the message reflected
    // to its object.
    if (ReflectLastMsg(reinterpret_cast<HWND>(CurrentMessage()->lParam)))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    if (ReflectLastMsg(reinterpret_cast<HWND>(CurrentMessage()->lParam)))
        return;
    Default();
}

// These defaults also just forward the current message to the default procedure.
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) { return Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
