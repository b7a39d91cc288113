#include "editor/shell/BackgroundWork.h"

#include "platform/afx/WinApp.h"
#include "platform/afx/WinThread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <thread>

int RunInBackground(CWnd* window, const std::function<int()>& work)
{
    CWinApp* app = AfxGetApp();
    const BOOL wasEnabled = window && window->GetSafeHwnd() && window->IsWindowEnabled();
    // Disabling drops the focus; it comes back with the window, as after a
    // modal wait, or the keys would reach nothing until a click or Tab.
    const HWND focus = wasEnabled ? ::GetFocus() : nullptr;
    const bool focusInside = focus && (focus == window->m_hWnd || ::IsChild(window->m_hWnd, focus));
    if (wasEnabled)
        window->EnableWindow(FALSE);
    if (app)
        app->DoWaitCursor(1);
    // The work stands in for a wait that pumps nothing: posted messages and
    // timers (a queued close among them) wait until it is done.
    const qlafx::HoldPostedMessages hold;
    QEventLoop loop;
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = work();
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // The quit may come before the loop runs; done covers that.
    while (!done.load())
        loop.exec();
    worker.join();
    if (app)
        app->DoWaitCursor(-1);
    if (wasEnabled)
        window->EnableWindow(TRUE);
    if (focusInside && !::GetFocus() && ::IsWindow(focus) && ::IsWindowVisible(focus) && ::IsWindowEnabled(focus) &&
        ::GetActiveWindow() == ::GetAncestor(focus, GA_ROOT))
        ::SetFocus(focus);
    return result.load();
}
