/*
 * Keeps one decoded photo ready ahead of need. Preload records a path and queues a new request
 * number. The worker thread runs WorkLoop: it skips any request a later Preload has replaced,
 * decodes with the lock released, and stores the result only while its request is still current.
 * GetImage hands over the slot's photo when the path matches, waiting out a decode in progress,
 * and otherwise decodes on the caller's thread. Every slot field is guarded by m_lock, and every
 * change is announced on m_changed, which GetImage, WaitReady and the worker wait on.
 */
#include "album/shell/PhotoPreloadCache.h"

#include "platform/afx/WinUser.h"
#include "platform/codec/QLImageCodec.h"

namespace shelf {

IMPLEMENT_DYNCREATE(CCacheThread, CWinThread)

BOOL CCacheThread::InitInstance()
{
    // The whole worker loop runs inside InitInstance; returning FALSE then ends the thread instead
    // of starting a message loop.
    if (m_pCache)
        m_pCache->WorkLoop();
    return FALSE;
}

PhotoPreloadCache::PhotoPreloadCache(Decoder decoder) : m_decode(std::move(decoder))
{
    if (!m_decode)
        m_decode = [](const char* path, CQLImage* image) { return CQLImageCodec().LoadFile(path, image); };
    m_pThread = new CCacheThread;
    m_pThread->m_pCache = this;
    // The thread object outlives its thread, so the destructor can wait on m_hThread and then
    // delete it itself.
    m_pThread->m_bAutoDelete = FALSE;
    if (!m_pThread->CreateThread()) {
        delete m_pThread;
        m_pThread = nullptr;
    }
}

PhotoPreloadCache::~PhotoPreloadCache()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_pThread) {
        WaitForSingleObject(m_pThread->m_hThread, INFINITE);
        delete m_pThread;
    }
}

int PhotoPreloadCache::Preload(const char* path)
{
    if (!path)
        return 0;
    {
        std::lock_guard lock(m_lock);
        // Asking again for the slot's own path adds no request, so a decode already running or
        // finished is kept.
        if (m_path == path) // file identity: case counts
            return 0;
        m_path = path;
        m_state = kRequested;
        // Example: Preload(a) and then Preload(b) before the worker wakes leaves queue 1,2 and
        // m_request 2; the worker drops 1 and decodes b for 2.
        m_requests.push_back(++m_request);
    }
    m_changed.notify_all();
    return 1;
}

BOOL PhotoPreloadCache::GetImage(const char* path, CQLImage* out)
{
    if (!path || !out)
        return FALSE;
    std::unique_lock lock(m_lock);
    if (m_path != path) {
        lock.unlock();
        return m_decode(path, out) ? TRUE : FALSE;
    }
    const std::uint64_t request = m_request;
    // A newer Preload also ends the wait, because it changes m_request, and the caller then gets
    // FALSE.
    m_changed.wait(lock, [&] { return m_state != kDecoding || m_request != request; });
    if (m_request != request || m_state == kRequested)
        return FALSE;
    if (m_state == kFailed) {
        m_image.Free();
        return FALSE;
    }
    // The photo is handed over, not copied: a step to the preloaded photo
    // waits for nothing. The slot is empty then, so asking for the same path
    // again (a one-photo slideshow) decodes it anew.
    *out = std::move(m_image);
    m_image.Free();
    m_path.clear();
    m_state = kRequested;
    UINT w = 0, h = 0;
    out->GetSize(&w, &h);
    return w > 0 && h > 0 ? TRUE : FALSE;
}

int PhotoPreloadCache::GetState() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

BOOL PhotoPreloadCache::IsReady(const char* path) const
{
    std::lock_guard lock(m_lock);
    return path && m_path == path && (m_state == kDecoded || m_state == kFailed);
}

BOOL PhotoPreloadCache::WaitReady(const char* path)
{
    if (!path)
        return FALSE;
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return m_path != path || m_state == kDecoded || m_state == kFailed; });
    return m_path == path;
}

void PhotoPreloadCache::SetNotify(HWND notify, UINT message)
{
    std::lock_guard lock(m_lock);
    m_notify = notify;
    m_message = message;
}

void PhotoPreloadCache::WorkLoop()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_requests.empty(); });
        if (m_stop)
            return;
        const std::uint64_t request = m_requests.front();
        m_requests.pop_front();
        // Each decode runs with the lock released, so Preload and GetImage are not held up by it.
        if (request != m_request)
            continue; // a later request stands for the slot now
        const std::string path = m_path;
        m_state = kDecoding;
        lock.unlock();
        CQLImage image;
        const bool decoded = m_decode(path.c_str(), &image) != 0;
        lock.lock();
        // A result whose request was replaced meanwhile is dropped with the local image; waiters
        // are still woken so they can check again.
        if (request == m_request) {
            m_image = std::move(image);
            m_state = decoded ? kDecoded : kFailed;
            if (m_notify)
                ::PostMessage(m_notify, m_message, 0, 0);
        }
        m_changed.notify_all();
    }
}

} // namespace shelf
