/*
 * Emulates Win32 per-thread message queues and the MFC thread class on top of Qt. A global table
 * maps each thread id to a ThreadQueue holding posted MSGs, pending cross-thread sends and a quit
 * flag. Post and Wake append a message, then either signal a worker blocked on the queue's
 * condition variable or post a drain event to a QueuePump on the GUI thread; the pump answers
 * sends and then dispatches one posted message. SendMessage to another thread's window blocks
 * until that thread runs the procedure, while still answering sends aimed at the caller.
 * HoldPostedMessages suspends draining and paints on the current thread until the outermost hold
 * ends. CWinThread starts threads through ThreadEntry and runs the idle-aware Run loop, and
 * AfxEndThread unwinds back to ThreadEntry with an exception.
 */
#include "platform/afx/WinThread.h"

#include "platform/afx/Ipc.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"
#include "platform/afx/WndRecord.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

using namespace qlafx;

// Qt hands a posted event to the GUI thread under a lock of its own that
// ThreadSanitizer cannot see (Qt is not instrumented): tell it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
// Pairs a release before postEvent with an acquire in QueuePump::event on the same pump address,
// so writes done by the posting thread are ordered before the handler.
#define QL_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define QL_TSAN_RELEASE(p) __tsan_release(p)
#else
// Without the sanitizer the macros only evaluate p, which avoids unused-variable warnings.
#define QL_TSAN_ACQUIRE(p) static_cast<void>(p)
#define QL_TSAN_RELEASE(p) static_cast<void>(p)
#endif

namespace {

// A SendMessage from another thread, waiting for its result.
struct SentMessage {
    // Record of one cross-thread send. result and done are written under sender->lock, and
    // sender->changed wakes the thread waiting in SendMessage.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    struct ThreadQueue* sender;
};

// ThreadQueue holds a pointer to the pump, so the class must be declared first.
class QueuePump;

// Per-thread queue. lock guards posted, sent, quit, quitCode and pump; changed is notified on any
// change. quit is kept apart from posted so that WM_QUIT comes only once earlier posts are gone.
// gui is atomic because Wake reads it from other threads without the lock.
struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    std::atomic<bool> gui{false};
    QueuePump* pump = nullptr;  // GUI thread: wakes the Qt loop
};

// A unique event type is registered once, during static initialisation.
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Guards only the map; each queue's contents sit behind its own lock.
std::mutex g_queuesLock;
// Made on first use and never destroyed: global objects (the application,
// settings holding brushes) reach these tables while globals are still being
// constructed, and again while they are being destroyed at exit.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& TheQueues()
{
    static auto* instance = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
    return *instance;
}

// The current thread's CWinThread, returned by AfxGetThread and set by ThreadEntry or
// SetThreadObject.
thread_local CWinThread* t_thread = nullptr;

// Returns a shared_ptr, so a queue stays alive for the caller even if RemoveQueue drops it
// meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId)
{
    std::lock_guard lock(g_queuesLock);
    auto it = TheQueues().find(threadId);
    return it == TheQueues().end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> CreateQueue(DWORD threadId)
{
    std::lock_guard lock(g_queuesLock);
    // operator[] inserts a null entry for a new id, which is then filled; an existing queue is
    // returned unchanged, so repeated calls are harmless.
    auto& q = TheQueues()[threadId];
    if (!q) {
        q = std::make_shared<ThreadQueue>();
        q->threadId = threadId;
    }
    return q;
}

void RemoveQueue(DWORD threadId)
{
    std::lock_guard lock(g_queuesLock);
    TheQueues().erase(threadId);
}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    auto q = CreateQueue(GetCurrentThreadId());
    // gui is set lazily: a queue made before the QCoreApplication exists stays non-GUI until a
    // later call on that thread, since IsGuiThread is false without an application.
    if (!q->gui && IsGuiThread())
        q->gui = true;
    return q;
}

void ProcessSent(ThreadQueue& q);
void DrainOne(ThreadQueue& q);

// Hold nesting depth for this thread; t_heldDrains counts drain events swallowed during a hold,
// and each is replayed as one Wake when the hold ends.
thread_local int t_holdDepth = 0;
thread_local int t_paintHoldDepth = 0;
thread_local int t_heldDrains = 0;
thread_local std::vector<HWND> t_deferredPaints;
// Counts only quits delivered by DrainOne, that is by the Qt loop.
thread_local unsigned t_quitsDelivered = 0;
thread_local int t_lastQuitCode = 0;

class QueuePump : public QObject {
public:
    explicit QueuePump(ThreadQueue* queue) : m_queue(queue) {}
    // Sent messages are answered even during a hold, so a blocked sender is never kept waiting. At
    // most one posted message is taken per drain event, and each Post sends one event, so events
    // and messages stay paired.
    bool event(QEvent* e) override
    {
        QL_TSAN_ACQUIRE(this);
        if (e->type() != kDrainEvent)
            return QObject::event(e);
        ProcessSent(*m_queue);
        if (t_holdDepth) {
            ++t_heldDrains;  // the message stays queued; drained once the hold ends
            return true;
        }
        DrainOne(*m_queue);
        return true;
    }

private:
    ThreadQueue* m_queue;
};

// Wakes whoever runs the queue: a waiting worker, or the Qt loop.
void Wake(ThreadQueue& q)
{
    // Workers blocked in GetMessage, WaitMessage or SendMessage wait on changed. The GUI thread
    // instead needs an event in the Qt loop, and without an application none can be posted.
    q.changed.notify_all();
    if (!q.gui || !QCoreApplication::instance())
        return;
    QueuePump* pump;
    {
        std::lock_guard lock(q.lock);
        // The pump is created under q.lock so concurrent wakers make only one, then moved to the
        // application's thread so event() runs there.
        if (!q.pump) {
            q.pump = new QueuePump(&q);
            q.pump->moveToThread(QCoreApplication::instance()->thread());
        }
        pump = q.pump;
    }
    auto* drain = new QEvent(kDrainEvent);
    QL_TSAN_RELEASE(pump);
    QCoreApplication::postEvent(pump, drain);
}

void Post(const std::shared_ptr<ThreadQueue>& q, const MSG& msg)
{
    {
        std::lock_guard lock(q->lock);
        q->posted.push_back(msg);
    }
    Wake(*q);
}

void ProcessSent(ThreadQueue& q)
{
    // Takes one send at a time and releases q.lock before calling the procedure, so the procedure
    // can send or post to this same queue. A window that has gone yields 0. The result is stored
    // under the sender's lock before notifying, so the waiter's done check sees it.
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard lock(q.lock);
            if (q.sent.empty())
                return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        auto rec = Record(s->hwnd);
        const LRESULT result = rec ? CallProc(rec.get(), s->message, s->wParam, s->lParam) : 0;
        {
            std::lock_guard lock(s->sender->lock);
            s->result = result;
            s->done = true;
        }
        s->sender->changed.notify_all();
    }
}

void DispatchThreadMessage(MSG& msg)
{
    // Thread messages (null hwnd) reach only the current CWinThread's PreTranslateMessage; with no
    // thread object they are dropped.
    if (CWinThread* thread = AfxGetThread())
        thread->PreTranslateMessage(&msg);
}

void DrainOne(ThreadQueue& q)
{
    MSG msg;
    bool quit = false;
    int quitCode = 0;
    bool have = false;
    {
        std::lock_guard lock(q.lock);
        // The quit flag is consumed only once posted is empty: after posts A, B and then a quit,
        // the quit waits until B has been drained. Dispatch and exit happen outside the lock.
        if (!q.posted.empty()) {
            msg = q.posted.front();
            q.posted.pop_front();
            have = true;
        }
        if (q.posted.empty() && q.quit) {
            quit = true;
            quitCode = q.quitCode;
            q.quit = false;
        }
    }
    if (have)
        DispatchPosted(msg);
    if (quit) {
        ++t_quitsDelivered;
        t_lastQuitCode = quitCode;
        QCoreApplication::exit(quitCode);
    }
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // A null hwnd matches any window. Filters 0 and 0 match every message; otherwise the range is
    // inclusive, so min 0x100 and max 0x109 admit both ends.
    if (hwnd && m.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Takes the first matching message; WM_QUIT once the queue is empty.
bool TakeMessage(ThreadQueue& q, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax))
            continue;
        *out = *it;
        if (remove)
            q.posted.erase(it);
        return true;
    }
    if (q.quit && q.posted.empty()) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
        if (remove)
            q.quit = false;
        return true;
    }
    return false;
}

// Thrown by AfxEndThread and caught only in ThreadEntry, which unwinds the thread's stack back to
// cleanup.
struct EndThreadSignal {
    UINT code;
};

UINT ThreadEntryBody(CWinThread* thread)
{
    // A worker procedure, when given, replaces InitInstance and Run; a failed InitInstance ends
    // with ExitInstance's code.
    if (thread->m_pfnThreadProc)
        return thread->m_pfnThreadProc(thread->m_pThreadParams);
    if (!thread->InitInstance())
        return static_cast<UINT>(thread->ExitInstance());
    return static_cast<UINT>(thread->Run());
}

DWORD ThreadEntry(LPVOID param)
{
    auto* thread = static_cast<CWinThread*>(param);
    t_thread = thread;
    UINT code;
    try {
        code = ThreadEntryBody(thread);
    } catch (const EndThreadSignal& end) {
        code = end.code;
    }
    // Cleanup reads m_nThreadID and m_bAutoDelete before Delete may free the thread object.
    CWnd::DeleteTempMap();
    t_thread = nullptr;
    RemoveQueue(thread->m_nThreadID);
    if (thread->m_bAutoDelete)
        thread->Delete();
    return code;
}

}  // namespace

namespace qlafx {

bool IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // False when no application exists yet.
    return app && QThread::currentThread() == app->thread();
}

BOOL PreTranslateInput(MSG* msg)
{
    if (CWinThread* thread = AfxGetThread())
        return thread->PreTranslateMessage(msg);
    // With no thread object, the pre-translate walk starts from no root window.
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}

void DispatchPosted(const MSG& posted)
{
    // Copied because PreTranslateInput takes a mutable MSG. Messages for a missing or dying window
    // are dropped silently.
    MSG msg = posted;
    if (!msg.hwnd) {
        DispatchThreadMessage(msg);
        return;
    }
    auto rec = Record(msg.hwnd);
    if (!rec || rec->destroying)
        return;  // posted to a window that has gone
    if (PreTranslateInput(&msg))
        return;
    CallProc(rec.get(), msg.message, msg.wParam, msg.lParam);
}

HoldPostedMessages::HoldPostedMessages(bool holdPaints) : m_holdPaints(holdPaints)
{
    // Holds nest; only the outermost destructor releases the drains.
    ++t_holdDepth;
    if (holdPaints)
        ++t_paintHoldDepth;
}

HoldPostedMessages::~HoldPostedMessages()
{
    // Deferred paints are flushed when the paint depth reaches zero, one update per window,
    // skipping windows that are no longer alive. A nested hold then returns early; the outermost
    // one replays one Wake per held drain, so three swallowed drains give three new drain events.
    if (m_holdPaints && --t_paintHoldDepth == 0) {
        for (HWND hwnd : std::exchange(t_deferredPaints, {}))
            if (auto rec = Record(hwnd); rec && rec->alive && rec->widget)
                rec->widget->update();
    }
    if (--t_holdDepth)
        return;
    const int held = std::exchange(t_heldDrains, 0);
    const std::shared_ptr<ThreadQueue> q = CurrentQueue();
    for (int i = 0; i < held; ++i)
        Wake(*q);
}

bool PaintsHeld()
{
    return t_paintHoldDepth > 0;
}

void DeferPaint(HWND hwnd)
{
    // A linear search keeps each window listed once, however often its paint was deferred.
    if (std::find(t_deferredPaints.begin(), t_deferredPaints.end(), hwnd) == t_deferredPaints.end())
        t_deferredPaints.push_back(hwnd);
}

size_t PostedMessageCount()
{
    const std::shared_ptr<ThreadQueue> q = CurrentQueue();
    std::lock_guard lock(q->lock);
    // Pending sends count as well as posted messages.
    return q->posted.size() + q->sent.size();
}

unsigned QuitsDelivered(int* lastCode)
{
    if (lastCode)
        *lastCode = t_lastQuitCode;
    return t_quitsDelivered;
}

bool PostedMessagesHeld()
{
    return t_holdDepth > 0;
}

void EnsureThreadQueue()
{
    CurrentQueue();
}

void SetThreadObject(CWinThread* thread)
{
    t_thread = thread;
    if (thread)
        CurrentQueue();
}

}  // namespace qlafx

// ---- messages ----
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A null hwnd posts a thread message to the caller's own thread, and a handle unknown here
    // goes to another process. The target thread gets a queue if it has none, and pt records the
    // cursor position at posting time.
    if (!hwnd)
        return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    auto rec = Record(hwnd);
    if (!rec)
        return qlafx::PostToOtherProcess(hwnd, msg, wParam, lParam);
    if (!rec->alive || rec->destroying)
        return FALSE;
    auto q = QueueOf(rec->threadId);
    if (!q)
        q = CreateQueue(rec->threadId);
    MSG m{hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}};
    GetCursorPos(&m.pt);
    Post(q, m);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The caller's own thread gets a queue on demand; any other thread must already have one, or
    // the call returns FALSE.
    auto q = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOf(threadId);
    if (!q)
        return FALSE;
    Post(q, MSG{nullptr, msg, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto q = CurrentQueue();
    {
        std::lock_guard lock(q->lock);
        // Sets a flag rather than queueing a message, so repeated calls keep one pending quit with
        // the latest code.
        q->quit = true;
        q->quitCode = exitCode;
    }
    Wake(*q);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto rec = Record(hwnd);
    if (!rec)
        return qlafx::SendToOtherProcess(hwnd, msg, wParam, lParam);
    if (!rec->alive)
        return 0;
    // Same-thread sends call the procedure directly and never touch a queue.
    if (rec->threadId == GetCurrentThreadId())
        return CallProc(rec.get(), msg, wParam, lParam);
    // Another thread's window: its thread runs the procedure while we wait,
    // still answering messages sent to us meanwhile.
    auto target = QueueOf(rec->threadId);
    if (!target)
        return 0;
    auto self = CurrentQueue();
    auto sent = std::make_shared<SentMessage>();
    *sent = SentMessage{hwnd, msg, wParam, lParam, 0, false, self.get()};
    {
        std::lock_guard lock(target->lock);
        target->sent.push_back(sent);
    }
    Wake(*target);
    std::unique_lock lock(self->lock);
    // While waiting, the thread answers sends addressed to it, so two threads sending to each
    // other do not deadlock. It is woken either by the target's ProcessSent through
    // sender->changed or by a Wake of its own queue.
    while (!sent->done) {
        if (!self->sent.empty()) {
            lock.unlock();
            ProcessSent(*self);
            lock.lock();
            continue;
        }
        self->changed.wait(lock);
    }
    return sent->result;
}

BOOL InSendMessage()
{
    // Always FALSE.
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    auto q = CurrentQueue();
    // On the GUI thread, processEvents runs the drain events, whose DrainOne also consumes posted
    // messages; this branch returns only what is still queued when it looks, and FALSE for
    // WM_QUIT.
    if (q->gui) {
        // The GUI thread's messages are dispatched by the Qt loop; this
        // keeps it running until WM_QUIT.
        for (;;) {
            {
                std::lock_guard lock(q->lock);
                if (TakeMessage(*q, msg, hwnd, filterMin, filterMax, true))
                    return msg->message != WM_QUIT;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // The worker branch answers pending sends before taking a posted message, and sleeps on
    // changed when nothing matches.
    std::unique_lock lock(q->lock);
    for (;;) {
        if (!q->sent.empty()) {
            lock.unlock();
            ProcessSent(*q);
            lock.lock();
            continue;
        }
        if (TakeMessage(*q, msg, hwnd, filterMin, filterMax, true))
            return msg->message != WM_QUIT;
        q->changed.wait(lock);
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    auto q = CurrentQueue();
    // The GUI thread runs pending Qt events (including drains) before looking; a worker only
    // answers sends. The PM_REMOVE bit decides whether the message is taken out.
    if (q->gui)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    else
        ProcessSent(*q);
    std::lock_guard lock(q->lock);
    return TakeMessage(*q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

BOOL WaitMessage()
{
    auto q = CurrentQueue();
    if (q->gui) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return TRUE;
    }
    std::unique_lock lock(q->lock);
    // The predicate makes spurious wakeups loop, so the call returns only when a post, a send or a
    // quit is pending.
    q->changed.wait(lock, [&] { return !q->posted.empty() || !q->sent.empty() || q->quit; });
    return TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;  // characters come with the key events themselves
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // A WM_TIMER with a nonzero lParam treats lParam as a TIMERPROC and calls it with the current
    // tick count; other messages go to the window procedure, and unknown windows give 0.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    auto rec = Record(msg->hwnd);
    return rec ? CallProc(rec.get(), msg->message, msg->wParam, msg->lParam) : 0;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    static std::mutex lock;
    static std::map<std::string, UINT> messages;
    // Names compare case-insensitively over ASCII only. Ids count up from 0xC000 in order of first
    // registration: "Foo" gets 0xC000, "FOO" then returns the same id, and the next new name gets
    // 0xC001. A null or empty name gives 0.
    if (!name || !*name)
        return 0;
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::lock_guard guard(lock);
    auto it = messages.find(key);
    if (it != messages.end())
        return it->second;
    const UINT id = 0xC000 + static_cast<UINT>(messages.size());
    messages[key] = id;
    return id;
}

DWORD GetMessageTime()
{
    // The current tick, not the time the message was posted.
    return GetTickCount();
}

DWORD GetMessagePos()
{
    // The current cursor position, with x in the low word and y in the high word, each truncated
    // to 16 bits.
    POINT pt{0, 0};
    GetCursorPos(&pt);
    return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

// ---- CWinThread ----
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    // Also clears t_thread when this object is the current thread's, so AfxGetThread never returns
    // a destroyed object on that thread.
    if (m_hThread)
        CloseHandle(m_hThread);
    if (t_thread == this)
        t_thread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Always created suspended so the queue exists before the thread can run.
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    CreateQueue(m_nThreadID);  // thread messages may be posted before it runs
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance()
{
    // A plain CWinThread without a procedure goes straight to ExitInstance.
    return FALSE;
}

int CWinThread::Run()
{
    // While the queue is empty, OnIdle is called with counts 0, 1, 2 and so on until it returns
    // FALSE. Messages are then pumped until the queue is empty. Any message other than a timer,
    // paint or mouse move restarts idling at count 0, and WM_QUIT ends with ExitInstance.
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage()
{
    // GetMessage returns FALSE for WM_QUIT, which ends Run.
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // Thread messages go to the message map. Window messages walk the pre-translate tree from the
    // main window, and windows whose root owner is not the main window also offer the message to
    // the main window.
    if (!pMsg->hwnd)
        return DispatchThreadMessageEx(pMsg);
    CWnd* mainWnd = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(qlafx::HwndOf(mainWnd), pMsg))
        return TRUE;
    // Modeless windows outside the main window still get its accelerators.
    if (mainWnd && mainWnd->m_hWnd) {
        if (::GetAncestor(pMsg->hwnd, GA_ROOTOWNER) != mainWnd->m_hWnd)
            return mainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // Count 0 sends idle UI updates to a visible main window and all its descendants, then asks
    // for another round; any later count deletes temporary window objects and stops idling.
    if (lCount <= 0) {
        CWnd* mainWnd = GetMainWnd();
        if (mainWnd && mainWnd->m_hWnd && mainWnd->IsWindowVisible()) {
            mainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
        return TRUE;
    }
    CWnd::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Timers, paints and mouse moves arrive continually, so they do not restart idle processing.
    return pMsg->message != WM_TIMER && pMsg->message != WM_PAINT && pMsg->message != WM_MOUSEMOVE;
}

int CWinThread::ExitInstance()
{
    // After WM_QUIT, wParam holds the quit code, which becomes the thread's result.
    return static_cast<int>(m_msgCur.wParam);
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

void CWinThread::Delete()
{
    // Frees the object only when auto-delete is set.
    if (m_bAutoDelete)
        delete this;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
    // Matches on the message id alone; the MsgCall gets the message fields and zeros elsewhere.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(pMsg->message, 0, 0);
    if (!entry)
        return FALSE;
    qlafx::MsgCall call{pMsg->message, pMsg->wParam, pMsg->lParam, 0, 0, nullptr, 0};
    entry->pfn(this, call);
    return TRUE;
}

namespace {

// Starts a new thread object suspended, so that its priority is set before it
// runs; deletes it when the thread cannot be made.
CWinThread* StartThread(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // CREATE_SUSPENDED is forced so the priority is set before the thread runs; it is resumed
    // afterwards unless the caller asked for a suspended thread.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    return StartThread(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Rejects classes not derived from CWinThread and ones that fail to create.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!thread)
        return nullptr;
    return StartThread(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxGetThread()
{
    return t_thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    // With bDelete FALSE the object survives ThreadEntry's cleanup. The throw ends the thread only
    // when ThreadEntry is on the stack.
    if (t_thread && !bDelete)
        t_thread->m_bAutoDelete = FALSE;
    throw EndThreadSignal{nExitCode};
}

BOOL AfxPumpMessage()
{
    CWinThread* thread = AfxGetThread();
    if (thread)
        return thread->PumpMessage();
    // Without a thread object, no pre-translation or TranslateMessage step runs.
    MSG msg;
    if (!::GetMessage(&msg, nullptr, 0, 0))
        return FALSE;
    ::DispatchMessage(&msg);
    return TRUE;
}
