/*
 * Queue puts each job on two lists: m_jobs, the apply order under m_mutex, and the pool's pending
 * list and id map under m_poolLock. Pool threads take pending work in queue order, each decoding
 * with its own codec, while at most m_nAhead works are started but not yet taken. OnAnalyse
 * handles one job per posted message: it waits in TakeResult for the front job's result, files
 * dated photos outside any lock, then applies the result under m_mutex. A job whose serial is not
 * the owner's makes it drop the whole queue, and SetNewestSerial ends waits for such work.
 */
#include "album/shell/AnalyseThread.h"

#include "album/shell/AlbumScanner.h"
#include "album/tools/DateAlbum.h"
#include "platform/afx/MsgMap.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstring>

namespace shelf {

IMPLEMENT_DYNCREATE(CAnalyseThread, CWinThread)

BEGIN_MESSAGE_MAP(CAnalyseThread, CWinThread)
    ON_THREAD_MESSAGE(WM_ALBUM_ANALYSE, OnAnalyse)
END_MESSAGE_MAP()

CAnalyseThread::CAnalyseThread()
{
    // hardware_concurrency may report 0, so at least one pool thread is made; with 8 cores, up to
    // 32 works may be decoding or waiting to be applied.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    m_nAhead = 4 * cores;
    for (int i = 0; i < cores; ++i)
        m_pool.emplace_back([this] { PoolLoop(); });
}

// m_bStop is set under the pool lock so no waiter misses it, and both condition variables are
// woken so pool threads and any TakeResult wait end before the joins.
CAnalyseThread::~CAnalyseThread()
{
    {
        std::lock_guard lock(m_poolLock);
        m_bStop = true;
    }
    m_poolWake.notify_all();
    m_poolDone.notify_all();
    for (auto& thread : m_pool)
        if (thread.joinable())
            thread.join();
}

void CAnalyseThread::Shutdown()
{
    if (m_hThread) {
        PostThreadMessage(WM_QUIT, 0, 0);
        WaitForSingleObject(m_hThread, INFINITE);
    }
}

void CAnalyseThread::AddJob(const AnalyseJob& job, std::uint64_t serial)
{
    Queue(job, serial, std::nullopt);
}

void CAnalyseThread::Queue(const AnalyseJob& job, std::uint64_t serial, std::optional<FileStamp> madeFrom)
{
    auto work = std::make_shared<Work>();
    work->job = job;
    work->serial = serial;
    // The stored time is taken now, before any apply overwrites it, so the pool can foresee a
    // second pass.
    if (job.mode == 0 && job.entry)
        work->storedWrite = job.entry->m_info.stLastWrite;
    work->madeFrom = madeFrom;
    // Only the job that finds the queue empty posts a message; OnAnalyse posts again while jobs
    // remain.
    const bool wasEmpty = m_jobs.empty();
    {
        std::lock_guard lock(m_poolLock);
        work->id = ++m_nextId;
        m_pending.push_back(work);
        m_work.emplace(work->id, work);
    }
    m_poolWake.notify_one();
    m_jobs.push_back(std::move(work));
    ++m_nCount;
    if (wasEmpty)
        PostThreadMessage(WM_ALBUM_ANALYSE, 0, 0);
}

void CAnalyseThread::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_jobs.empty(); });
}

void CAnalyseThread::SetNewestSerial(std::uint64_t serial)
{
    {
        std::lock_guard lock(m_poolLock);
        m_newestSerial = serial;
    }
    m_poolDone.notify_all();
}

void CAnalyseThread::PoolLoop()
{
    CQLImageCodec codec;
    std::unique_lock lock(m_poolLock);
    for (;;) {
        // The front of m_pending goes first, so decodes start in queue order; TakeResult and
        // DropAllJobs lower m_nStarted and wake a waiter.
        m_poolWake.wait(lock, [&] { return m_bStop || (!m_pending.empty() && m_nStarted < m_nAhead); });
        if (m_bStop)
            return;
        std::shared_ptr<Work> work = m_pending.front();
        m_pending.pop_front();
        work->started = true;
        ++m_nStarted;
        // The lock is released while decoding; the shared_ptr keeps the Work alive even if it is
        // dropped meanwhile.
        lock.unlock();
        Make(codec, *work);
        lock.lock();
        work->done = true;
        m_poolDone.notify_all();
    }
}

void CAnalyseThread::Make(CQLImageCodec& codec, Work& work)
{
    const char* path = work.job.path.c_str();
    // A reread decodes exactly and counts as changed; a first pass decodes exactly only when a
    // second pass is foreseen; a later pass skips the decode when the file's stamp still equals
    // the one madeFrom holds.
    if (work.job.reread) {
        ReadPhotoInfo(path, work.info);
        work.changed = true;
        MakeThumbnail(codec, path, 1, work.thumb);
    } else if (work.job.mode == 0) {
        ReadPhotoInfo(path, work.info);
        work.changed = std::memcmp(&work.storedWrite, &work.info.lastWrite, sizeof work.storedWrite) != 0;
        // A link's target may change while the link does not: its second
        // pass decodes again.
        work.exact = !work.info.isLink && SecondPassDue(work.info, work.storedWrite);
        MakeThumbnail(codec, path, work.exact ? 1 : 0, work.thumb);
        // A failed decode leaves a placeholder, so the second pass must still decode.
        work.exact = work.exact && work.thumb.made;
    } else if (work.madeFrom && StampOf(path) == *work.madeFrom) {
        work.unchanged = true;
    } else {
        MakeThumbnail(codec, path, 1, work.thumb);
    }
}

std::shared_ptr<CAnalyseThread::Work> CAnalyseThread::TakeResult(std::uint64_t id)
{
    std::unique_lock lock(m_poolLock);
    const auto found = m_work.find(id);
    if (found == m_work.end())
        return nullptr;
    std::shared_ptr<Work> work = found->second;
    // On stop or a newer opening the result is null and the work stays in m_work for DropAllJobs
    // to remove.
    m_poolDone.wait(lock, [&] { return work->done || m_bStop || work->serial < m_newestSerial; });
    if (!work->done)
        return nullptr;
    m_work.erase(id);
    // Each taken result frees one of the m_nAhead slots, letting one more pending job start.
    --m_nStarted;
    m_poolWake.notify_one();
    return work;
}

void CAnalyseThread::DropAllJobs()
{
    {
        std::lock_guard lock(m_poolLock);
        // Work already taken by TakeResult is no longer in m_work and gave its slot back, so only
        // work still mapped and started lowers the count.
        for (const auto& work : m_jobs)
            if (m_work.erase(work->id) && work->started)
                --m_nStarted; // a decode still running finishes into nothing
        m_pending.clear();
    }
    m_poolWake.notify_all();
    m_jobs.clear();
    m_nCount = 0;
}

void CAnalyseThread::Apply(Work& work)
{
    FolderEntries& model = m_pOwner->m_model;
    PhotoEntry* entry = work.job.entry;
    if (work.job.generation != model.m_generation)
        return; // the entry was freed since
    entry->m_bInWork = 1;
    PhotoFileInfo& info = entry->m_info;
    bool secondPass = false;
    // Only a first pass can ask for another pass; ApplyPhotoInfo compares with the entry's stored
    // time before replacing it.
    if (work.job.mode == 0)
        secondPass = ApplyPhotoInfo(work.info, info);
    else if (work.job.reread)
        ApplyPhotoInfo(work.info, info); // its thumbnail is exact already
    if (!work.unchanged) {
        info.nWidth = work.thumb.width;
        info.nHeight = work.thumb.height;
        if (work.thumb.made)
            std::copy(std::begin(work.thumb.histogram), std::end(work.thumb.histogram), info.histogram);
        entry->m_thumb = std::move(work.thumb.thumb);
    }
    // The second pass keeps the serial; kThumbFirstPass keeps OnPassComplete from saving until it
    // is done.
    if (secondPass) {
        info.nThumbState = kThumbFirstPass;
        AnalyseJob again = work.job;
        again.mode = 1;
        Queue(again, work.serial, work.exact ? std::optional(work.info.stamp) : std::nullopt);
    } else {
        info.nThumbState = kThumbDone;
    }
    entry->m_bInWork = 0;
    if (IAnalyseNotify* notify = m_pNotify.load())
        notify->RepaintEntry(entry, model.m_generation);
}

void CAnalyseThread::OnAnalyse(WPARAM wParam, LPARAM)
{
    if (wParam != 0)
        return;
    std::shared_ptr<Work> front;
    {
        std::lock_guard lock(m_mutex);
        m_bBusy = 1;
        // Jobs of an older opening are dropped before any wait for their results.
        if (!m_jobs.empty() && m_jobs.front()->serial != m_pOwner->m_serial)
            DropAllJobs();
        if (m_jobs.empty()) {
            m_bBusy = 0;
            m_idle.notify_all();
            return;
        }
        front = m_jobs.front();
    }
    // m_mutex is not held here, so the entries stay free for other threads while the decode
    // finishes.
    std::shared_ptr<Work> result = TakeResult(front->id);
    // Filed before its record is applied: a kill between the two leaves the
    // photo in the date albums.
    if (result && (result->job.mode == 0 || result->job.reread) && result->info.haveExif && !result->info.isLink) {
        // Its links under the month it had go: once under the date it carries.
        if (result->changed)
            RefileInDateAlbums(m_pOwner->m_programFolder, result->job.path.c_str(), &result->info.fields);
        else if (m_pOwner->m_programFolder.empty())
            AddToVirtualDateAlbum(result->job.path.c_str(), &result->info.fields);
        else
            AddToVirtualDateAlbum(m_pOwner->m_programFolder, result->job.path.c_str(), &result->info.fields);
    }
    {
        std::lock_guard lock(m_mutex);
        // The folder may have changed during the wait, so the serial is checked again before
        // applying.
        if (front->serial != m_pOwner->m_serial) {
            DropAllJobs();
        } else {
            if (result)
                Apply(*result);
            m_jobs.pop_front();
            --m_nCount;
            // One job per message lets a quit posted by Shutdown be seen between jobs.
            if (!m_jobs.empty())
                PostThreadMessage(WM_ALBUM_ANALYSE, 0, 0);
            else
                m_pOwner->OnPassComplete();
        }
        m_bBusy = 0;
        m_idle.notify_all();
    }
}

} // namespace shelf
