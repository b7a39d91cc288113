/*
 * Runs one download at a time on a worker thread with its own message queue. StartDownload stores
 * the job under m_lock and posts WM_BEACON_DOWNLOAD to that queue. OnStartDownload copies the job
 * out, runs RunDownload and posts progress and done messages to m_notifyWindow. m_busy is 1 while
 * a job is pending or running, and m_cancel asks RunDownload to stop. CancelAndWait sets m_cancel
 * and waits for m_busy to fall; Stop ends the thread through WM_QUIT.
 */
#include "beacon/DownloadThread.h"

#include "beacon/Install.h"
#include "platform/win/Threads.h"

#include <QCoreApplication>
#include <QThread>

namespace beacon {

IMPLEMENT_DYNCREATE(CDownloadThread, CWinThread)

BEGIN_MESSAGE_MAP(CDownloadThread, CWinThread)
    ON_THREAD_MESSAGE(WM_BEACON_DOWNLOAD, OnStartDownload)
END_MESSAGE_MAP()

CDownloadThread::CDownloadThread() { m_bAutoDelete = FALSE; }

CDownloadThread*& DownloadThread()
{
    // A single function-local slot, returned by reference, so the code that sets it and the dialog
    // that reads it share the same pointer.
    static CDownloadThread* thread = nullptr;
    return thread;
}

void PumpUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // Handles window-thread events for up to 10 ms, then sleeps 5 ms, until done() holds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void CDownloadThread::CancelAndWait()
{
    if (!m_busy.load())
        return;
    m_cancel = 1;
    PumpUntil([this] { return m_busy.load() == 0; });
    // Reset so that the next job does not stop as soon as it starts.
    m_cancel = 0;
}

void CDownloadThread::StartDownload(const std::string& url, const std::string& path, double sizeKB)
{
    CancelAndWait();
    {
        std::lock_guard lock(m_lock);
        m_url = url;
        m_path = path;
        m_sizeKB = sizeKB;
        m_failure.clear();
    }
    // Busy from the moment it is asked for, so a Cancel that comes before the
    // thread picks the job up still waits for it.
    m_busy = 1;
    // If the post fails the job never runs, so busy is cleared; otherwise CancelAndWait would wait
    // forever.
    if (!PostThreadMessage(WM_BEACON_DOWNLOAD, 0, 0))
        m_busy = 0;
}

std::string CDownloadThread::FailureText()
{
    std::lock_guard lock(m_lock);
    return m_failure;
}

void CDownloadThread::OnStartDownload(WPARAM wParam, LPARAM)
{
    // Only wParam 0, which StartDownload posts, starts a download.
    if (wParam != 0)
        return;
    std::string url, path;
    double sizeKB = 0;
    {
        std::lock_guard lock(m_lock);
        url = m_url;
        path = m_path;
        sizeKB = m_sizeKB;
    }
    const DownloadOutcome out = RunDownload(url, path, sizeKB, m_cancel, [this](std::int64_t total) {
        // The window handle is read on every call, so clearing m_notifyWindow stops further posts
        // at once.
        if (HWND wnd = m_notifyWindow.load())
            ::PostMessage(wnd, WM_BEACON_DOWNLOAD, kDownloadProgress, static_cast<LPARAM>(total));
    });
    {
        std::lock_guard lock(m_lock);
        m_failure = out.cancelled ? std::string() : out.message;
    }
    if (HWND wnd = m_notifyWindow.load())
        ::PostMessage(wnd, WM_BEACON_DOWNLOAD, kDownloadDone, out.succeeded ? 1 : 0);
    // Cleared last, after the done message is posted, so CancelAndWait returns only once this job
    // is completely finished.
    m_busy = 0;
}

void CDownloadThread::Stop()
{
    if (!m_hThread)
        return;
    // Stops a running download so the thread gets back to its queue and can act on WM_QUIT.
    m_cancel = 1;
    m_notifyWindow = nullptr;
    PostThreadMessage(WM_QUIT, 0, 0);
    ::WaitForSingleObject(m_hThread, INFINITE);
}

} // namespace beacon
