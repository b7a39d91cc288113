#include "album/shell/AlbumScanner.h"

#include "album/tools/DateAlbum.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileFind.h"
#include "platform/win/Timing.h"

#include <algorithm>
#include <cstring>

namespace shelf {

AlbumScanner::AlbumScanner()
{
    m_pThread = new CAnalyseThread;
    m_pThread->m_pOwner = this;
    m_pThread->m_bAutoDelete = FALSE;
    if (!m_pThread->CreateThread()) {
        delete m_pThread;
        m_pThread = nullptr;
    }
}

AlbumScanner::~AlbumScanner() { Shutdown(); }

void AlbumScanner::Shutdown()
{
    SetNotifyList(nullptr);
    if (!m_pThread)
        return;
    CloseFolder();
    FinishLeftWrite();
    {
        std::lock_guard lock(m_pThread->m_mutex);
        m_model.FreeEntries();
    }
    m_pThread->Shutdown();
    delete m_pThread;
    m_pThread = nullptr;
}

void AlbumScanner::BeforeFree()
{
    if (IAnalyseNotify* notify = m_pThread->m_pNotify.load())
        notify->DropItems();
}

int AlbumScanner::OpenFolder(FolderNode* node)
{
    if (!m_pThread)
        return 0;
    {
        std::lock_guard lock(m_pThread->m_mutex);
        if (!m_model.m_entries.empty() && m_model.m_bDirty && m_model.m_pCurrent) {
            BeforeFree();
            FinishLeftWrite();
            m_leftPath = m_model.m_pCurrent->GetPath() + kPropertyFileName;
            m_leftWrite = std::thread([path = m_leftPath, entries = m_model.TakePruned()] {
                SavePropertyRecords(path, entries); // a cache: a failed write is redone next visit
            });
        }
        m_model.m_pCurrent = node;
        ++m_serial;
    }
    m_pThread->SetNewestSerial(m_serial);
    // While jobs are queued a WM_USER+2440 is always pending, and it drops
    // the old folder's jobs: no message of our own is needed.
    m_pThread->WaitIdle();
    if (!node)
        return 1;
    // Photos moved into it while the album is closed, even now that it is
    // empty, are filed at the next start.
    NoteShownFolder(m_programFolder, node->GetPath());
    const std::string path = node->GetPath() + kPropertyFileName;
    FinishLeftWrite(&path); // coming back at once: read what was just left
    std::lock_guard lock(m_pThread->m_mutex);
    BeforeFree();
    m_model.LoadPropertyFile();
    std::vector<AnalyseJob> jobs;
    m_model.ScanFolder(jobs);
    for (const auto& job : jobs)
        m_pThread->AddJob(job, m_serial);
    return 1;
}

void AlbumScanner::FinishLeftWrite(const std::string* path)
{
    if (m_leftWrite.joinable() && (!path || *path == m_leftPath))
        m_leftWrite.join();
}

void AlbumScanner::CloseFolder()
{
    OpenFolder(nullptr);
    FinishLeftWrite();
}

int AlbumScanner::Rescan()
{
    if (!m_pThread || !m_model.m_pCurrent)
        return 0;
    // Files changed while thumbnails were still being made: the queued jobs
    // are dropped, and the scan queues every unfinished photo again.
    {
        std::lock_guard lock(m_pThread->m_mutex);
        ++m_serial;
    }
    m_pThread->SetNewestSerial(m_serial);
    m_pThread->WaitIdle();
    std::lock_guard lock(m_pThread->m_mutex);
    if (!m_model.m_pCurrent)
        return 0;
    BeforeFree();
    m_model.LoadPropertyFile();
    std::vector<AnalyseJob> jobs;
    m_model.ScanFolder(jobs);
    m_model.DeleteAbsent();
    if (jobs.empty()) {
        m_model.SavePropertyFile(m_model.m_pCurrent);
        return 1;
    }
    for (auto& job : jobs) {
        job.generation = m_model.m_generation; // queued entries are present: none was freed
        m_pThread->AddJob(job, m_serial);
    }
    return 1;
}

void AlbumScanner::RebuildThumbnail(PhotoEntry* entry, bool reread)
{
    if (!m_pThread)
        return;
    std::lock_guard lock(m_pThread->m_mutex);
    const auto& entries = m_model.m_entries;
    if (!m_model.m_pCurrent || !entry || entry->m_bFolder ||
        std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == entry; }))
        return;
    // The decode runs on the thread's pool: neither the window nor the
    // entries wait for it. Its cell is repainted when it is applied, and the
    // pass's end saves the file.
    m_model.m_bDirty = 1;
    m_pThread->AddJob(
        {m_model.m_pCurrent->GetPath() + entry->m_info.szFileName, entry, m_model.m_generation, 1, reread}, m_serial);
}

int AlbumScanner::RebuildChangedThumbnails()
{
    if (!m_pThread || !m_model.m_pCurrent)
        return 0;
    std::vector<PhotoEntry*> changed;
    {
        std::lock_guard lock(m_pThread->m_mutex);
        const std::string folder = m_model.m_pCurrent->GetPath();
        for (const auto& entry : m_model.m_entries) {
            PhotoFileInfo& info = entry->m_info;
            // Photos still being made are the running pass's; links carry their target's time.
            if (entry->m_bFolder || entry->m_bInWork || info.nThumbState == kThumbNone ||
                CQLImageCodec::GetFileType(info.szFileName) == QL_FILE_LINK)
                continue;
            WIN32_FIND_DATA found;
            SYSTEMTIME written;
            const std::string path = folder + info.szFileName;
            if (!qlwin::DescribeFile(path.c_str(), &found) || !FileTimeToSystemTime(&found.ftLastWriteTime, &written))
                continue;
            // Another photo renamed onto the name keeps its own last-write time.
            const std::uint64_t id = FileIdOf(path.c_str());
            if (id && info.nFileId && id != info.nFileId)
                StartAfresh(*entry, found, id);
            else if (std::memcmp(&written, &info.stLastWrite, sizeof written) == 0 &&
                     static_cast<std::int32_t>(found.nFileSizeLow) == info.nFileSize)
                continue;
            // Taken as seen now, so that the next look does not queue it again.
            info.stLastWrite = written;
            info.nFileSize = static_cast<std::int32_t>(found.nFileSizeLow);
            changed.push_back(entry.get());
        }
    }
    // Its date too may have changed.
    for (PhotoEntry* entry : changed)
        RebuildThumbnail(entry, true);
    return static_cast<int>(changed.size());
}

bool AlbumScanner::ListingChanged()
{
    if (!m_pThread)
        return false;
    std::lock_guard lock(m_pThread->m_mutex);
    return m_model.ListingChanged();
}

int AlbumScanner::IsAllComplete()
{
    if (!m_pThread)
        return m_model.IsAllComplete();
    std::lock_guard lock(m_pThread->m_mutex);
    return m_model.IsAllComplete();
}

void AlbumScanner::SetNotifyList(IAnalyseNotify* list)
{
    if (!m_pThread)
        return;
    // The thread calls the list only while it holds the mutex: once this
    // returns, a list that is going away is called no more.
    std::lock_guard lock(m_pThread->m_mutex);
    m_pThread->m_pNotify = list;
}

void AlbumScanner::SetNotifyWindow(HWND hwnd)
{
    if (!m_pThread)
        return;
    std::lock_guard lock(m_pThread->m_mutex);
    m_hNotify = hwnd;
    if (hwnd && m_bReadyPending) {
        m_bReadyPending = false;
        PostMessage(hwnd, WM_ALBUM_ANALYSE, 0, 0);
    }
}

void AlbumScanner::OnPassComplete()
{
    const auto& entries = m_model.m_entries;
    if (std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e->m_bPresent && !e->m_bFolder && e->m_info.nThumbState != kThumbDone;
        }))
        return;
    if (!m_model.m_pCurrent)
        return; // closed meanwhile
    m_model.SavePropertyFile(m_model.m_pCurrent);
    // Never waits for a window: without one the message is held back.
    if (!m_hNotify) {
        m_bReadyPending = true;
        return;
    }
    if (m_model.IsAllComplete())
        PostMessage(m_hNotify, WM_ALBUM_ANALYSE, 0, 0);
}

} // namespace shelf
