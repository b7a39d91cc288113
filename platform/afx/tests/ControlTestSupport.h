// Helpers of the dialog and control tests: a parent window that records
// what its controls tell it and answers WM_CTLCOLOR* with a known brush,
// and reads of a control's surface.
#pragma once

#include "platform/afx/Controls.h"
#include "platform/afx/DC.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace ctltest {

// Answers the modal dialogs and message boxes with hook until it goes.
class HookGuard {
public:
    // The constructor installs the hook. The destructor installs an empty one, so the hook's
    // answers apply only while the guard is in scope.
    explicit HookGuard(qlafx::ModalHook hook) { qlafx::SetModalHook(std::move(hook)); }
    ~HookGuard() { qlafx::SetModalHook({}); }
};

// One recorded WM_COMMAND. The id and the notification code come from the low and high words of
// wParam, and the sending control's handle comes from lParam.
struct Command {
    UINT id;
    UINT code;
    HWND control;
};

// One recorded WM_CTLCOLOR* request: the kind passed as nCtlColor, and the asking control's
// handle, or null when no window came with the call.
struct CtlColorCall {
    UINT kind;
    HWND control;
};

// The parent of the controls under test.
class CRecorder : public CWnd {
public:
    // CreateParent reads this colour once to make m_brush, so changing it afterwards does not
    // change the brush that is handed out.
    COLORREF m_brushColor = RGB(10, 200, 30);
    COLORREF m_textColor = RGB(250, 0, 250);
    // When false, OnCtlColor still records the call but returns CWnd's default answer instead of
    // m_brush and m_textColor.
    bool m_answerColor = true;
    std::vector<Command> m_commands;
    std::vector<CtlColorCall> m_ctlColors;
    std::vector<DRAWITEMSTRUCT> m_drawItems;
    CBrush m_brush;

    // The brush is made before CreateEx, so OnCtlColor and OnDrawItem already have a valid brush
    // for any message that arrives during or after creation.
    BOOL CreateParent(int cx = 300, int cy = 200)
    {
        m_brush.CreateSolidBrush(m_brushColor);
        return CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr);
    }
    // Counts commands that match both id and code. For example, two BN_CLICKED from id 5 and one
    // from id 6 give 2 for (5, BN_CLICKED).
    int Count(UINT id, UINT code) const
    {
        int n = 0;
        for (const Command& c : m_commands)
            n += c.id == id && c.code == code;
        return n;
    }

protected:
    // Returning TRUE marks every command as handled once it is recorded.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back({LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)),
                              reinterpret_cast<HWND>(lParam)});
        return TRUE;
    }
    // Not an override. It is reached through the message map declared below, as is OnDrawItem.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        m_ctlColors.push_back({nCtlColor, pWnd ? pWnd->m_hWnd : nullptr});
        if (!m_answerColor)
            return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
        pDC->SetTextColor(m_textColor);
        return m_brush;
    }
    // The struct is copied by value, so recorded items stay readable after the message returns.
    // Filling rcItem with the recorder's brush lets a test find the owner-drawn area by its
    // colour.
    void OnDrawItem(int, LPDRAWITEMSTRUCT dis)
    {
        m_drawItems.push_back(*dis);
        ::FillRect(dis->hDC, &dis->rcItem, m_brush);
    }
    DECLARE_MESSAGE_MAP()
};

// The alpha byte is dropped and the channels are repacked as a COLORREF, so surface pixels compare
// directly with RGB values.
inline COLORREF PixelOf(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The control's surface after pending paints ran.
inline QImage SurfaceAfterPaint(HWND hwnd)
{
    // UpdateWindow and then the event flush run the pending paint first. The result is a copy, so
    // later paints do not change it, and it is an empty image when the window has no surface.
    UpdateWindow(hwnd);
    qlafx::ProcessPendingEvents();
    const QImage* s = qlafx::SurfaceOfWindow(hwnd);
    return s ? s->copy() : QImage();
}

inline void MouseClick(HWND hwnd, QPoint at)
{
    // The press and the release are sent synchronously at the same point, so the click has been
    // handled when this returns. The global position is mapped from the widget, so handlers that
    // read either coordinate agree.
    QWidget* w = qlafx::WidgetOf(hwnd);
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// text is the character the key types; it stays empty for keys that type nothing. Press and
// release are both sent synchronously.
inline void KeyPress(HWND hwnd, int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = {})
{
    QWidget* w = qlafx::WidgetOf(hwnd);
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(w, &release);
}

// The dialog classes are registered first, so cls may name a standard control. The id travels in
// the HMENU argument, as it does for child windows. The default rectangle is 100 x 30 at (10, 10).
inline HWND MakeControl(CWnd& parent, const char* cls, const char* text, DWORD style, UINT id,
                        RECT rc = {10, 10, 110, 40})
{
    qlafx::RegisterDialogClasses();
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.right - rc.left,
                          rc.bottom - rc.top, parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                          nullptr, nullptr);
}

// A parent with its recorder, destroyed after each case.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_parent.CreateParent()); }
    // The parent is destroyed only if it still exists, because a test may already have destroyed
    // it. The flush afterwards runs any queued events before the next case starts.
    void TearDown() override
    {
        if (m_parent.m_hWnd)
            m_parent.DestroyWindow();
        qlafx::ProcessPendingEvents();
    }
    CRecorder m_parent;
};

}  // namespace ctltest
