/*
 * Runs one worker thread that writes a single queued block at a time into a file at a given
 * offset. QueueWrite waits for the previous block, takes over the buffer, resets the idle event,
 * sets busy and signals wake. ThreadMain then calls OnWriteBlock, which writes, clears busy and
 * sets idle. The destructor sets the quit flag and wakes the thread. A pending block is still
 * written before the loop ends. A failure sticks: m_ok stays FALSE and m_error keeps its errno.
 */
#include "editor/shell/AsyncSaveThread.h"

#include "platform/win/Threads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

CAsyncSaveThread::CAsyncSaveThread()
{
    m_wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_idle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
}

CAsyncSaveThread::~CAsyncSaveThread()
{
    if (m_thread) {
        // Quit is set before the wake, so the woken thread sees it. ThreadMain checks m_busy
        // before m_quit, so a queued block is written first.
        m_quit = true;
        SetEvent(m_wake);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    CloseHandle(m_wake);
    CloseHandle(m_idle);
}

BOOL CAsyncSaveThread::CreateThread()
{
    if (m_thread)
        return TRUE;
    if (!m_wake || !m_idle)
        return FALSE;
    m_thread = ::CreateThread(nullptr, 0, &CAsyncSaveThread::ThreadMain, this, 0, nullptr);
    return m_thread != nullptr;
}

BOOL CAsyncSaveThread::InitInstance()
{
    m_started = TRUE;
    return TRUE;
}

DWORD CAsyncSaveThread::ThreadMain(LPVOID self)
{
    auto* thread = static_cast<CAsyncSaveThread*>(self);
    thread->InitInstance();
    for (;;) {
        WaitForSingleObject(thread->m_wake, INFINITE);
        if (thread->m_busy)
            thread->OnWriteBlock();
        if (thread->m_quit)
            break;
    }
    return 0;
}

BOOL CAsyncSaveThread::QueueWrite(std::unique_ptr<BYTE[]> data, DWORD length, const char* path, LONGLONG offset)
{
    if (!m_thread)
        return FALSE;
    WaitUntilIdle();
    m_data = std::move(data);
    m_length = length;
    std::snprintf(m_path, sizeof m_path, "%s", path);
    m_offset = offset;
    // Idle is reset before busy is set. Otherwise a WaitUntilIdle that sees busy could pass
    // through the idle event while it is still signalled.
    ResetEvent(m_idle);
    m_busy = TRUE;
    SetEvent(m_wake);
    return TRUE;
}

void CAsyncSaveThread::WaitUntilIdle()
{
    if (m_busy)
        WaitForSingleObject(m_idle, INFINITE);
}

void CAsyncSaveThread::OnWriteBlock()
{
    bool ok = false;
    int error = 0;
    // "r+b" keeps the existing bytes, so writing at an offset truncates nothing. "w+b" is the
    // fallback that creates a missing file.
    FILE* file = std::fopen(m_path, "r+b");
    if (!file)
        file = std::fopen(m_path, "w+b");
    if (file) {
        ok = fseeko(file, m_offset, SEEK_SET) == 0 && std::fwrite(m_data.get(), 1, m_length, file) == m_length;
        error = ok ? 0 : errno;
        // Closing flushes: a failure there is a failed write too.
        if (std::fclose(file) != 0 && ok) {
            ok = false;
            error = errno;
        }
    } else {
        error = errno;
    }
    if (!ok) {
        // EIO stands in when the failing call left errno at 0.
        m_error = error ? error : EIO;
        m_ok = FALSE;
    }
    // Cleared on every path, so a failed write cannot leave undo waiting.
    m_busy = FALSE;
    SetEvent(m_idle);
}
