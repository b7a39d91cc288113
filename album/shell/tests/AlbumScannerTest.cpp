/*
 * Drives AlbumScanner against scratch folders of real JPEGs and checks what reaches the UI side:
 * repaints through an IAnalyseNotify list, WM_ALBUM_ANALYSE messages to a hidden window, and the
 * property file saved in each folder. The Scanner fixture owns the window, a recording list and
 * the scanner. Each test opens folders through Root(), pumps the event loop until a condition
 * holds, and reads the scanner's model only under its thread's mutex. Two other lists check finer
 * rules: that a photo's date-album link exists before its record is finished, and which thumbnail
 * each pass shows.
 */
#include "album/shell/AlbumScanner.h"
#include "album/shell/AnalyseWork.h"

#include "ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using shelftest::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// Pumps for a fixed time rather than until a condition. This gives a message that should not come,
// such as a second ready message, the chance to arrive before the count is checked.
void PumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counts the WM_ALBUM_ANALYSE messages posted to it; the tests expect exactly one for each open
// whose pass runs to the end.
class CReadyWnd : public CWnd {
public:
    int m_ready = 0;

protected:
    LRESULT OnReady(WPARAM, LPARAM)
    {
        ++m_ready;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReadyWnd, CWnd)
    ON_MESSAGE(shelf::WM_ALBUM_ANALYSE, OnReady)
END_MESSAGE_MAP()

// Records the repaint requests by entry name, on the thread that asks.
class RecordingList : public shelf::IAnalyseNotify {
public:
    // Keeps every generation in arrival order, so a test can count how many repaints belonged to
    // one folder's entries.
    void RepaintEntry(shelf::PhotoEntry* entry, std::uint64_t generation) override
    {
        std::lock_guard lock(m_lock);
        ++m_repaints[entry->m_info.szFileName];
        m_generations.push_back(generation);
    }
    // Counts every drop, and separately those made off the thread that built the list; the tests
    // require the second count to stay zero.
    void DropItems() override
    {
        std::lock_guard lock(m_lock);
        ++m_drops;
        if (std::this_thread::get_id() != m_windowThread)
            ++m_offThreadDrops;
    }
    int OffThreadDrops()
    {
        std::lock_guard lock(m_lock);
        return m_offThreadDrops;
    }
    int Repaints(const std::string& name)
    {
        std::lock_guard lock(m_lock);
        return m_repaints[name];
    }
    int Total()
    {
        std::lock_guard lock(m_lock);
        int all = 0;
        for (const auto& [name, count] : m_repaints)
            all += count;
        return all;
    }
    std::vector<std::uint64_t> Generations()
    {
        std::lock_guard lock(m_lock);
        return m_generations;
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_repaints;
    std::vector<std::uint64_t> m_generations;
    int m_drops = 0;
    int m_offThreadDrops = 0;
    // Fixed when the list is built. The fixture builds it on the test thread, which also created
    // the window and pumps its messages.
    const std::thread::id m_windowThread = std::this_thread::get_id();
};

// Writes count identical 64 x 48 JPEGs of tone 120, named p0.jpg, p1.jpg and so on; a count of 0
// writes nothing. A failed ASSERT returns only from this helper, so the calling test carries on.
void writePhotos(const std::string& folder, int count)
{
    CQLImage photo;
    photo.Create(64, 48);
    std::memset(photo.GetBuffer(0, 0), 120, photo.GetAreaByteSize());
    CQLImageCodec codec;
    for (int i = 0; i < count; ++i)
        ASSERT_NE(codec.SaveFile((folder + "p" + std::to_string(i) + ".jpg").c_str(), &photo), 0);
}

// Reads the records the scanner saved in the folder's property file, starting from an empty list.
shelf::PhotoEntries savedRecords(const std::string& folder)
{
    shelf::PhotoEntries records;
    shelf::LoadPropertyRecords(folder + shelf::kPropertyFileName, records);
    return records;
}

class Scanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hidden 10 x 10 popup gives the scanner a real window handle to post to; tests that
        // want the ready message pass it in with SetNotifyWindow.
        ASSERT_TRUE(m_wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        m_scanner.SetNotifyList(&m_list);
    }
    void TearDown() override
    {
        // The list is detached before the window is destroyed.
        m_scanner.SetNotifyList(nullptr);
        m_wnd.DestroyWindow();
    }
    shelf::FolderNode* Root()
    {
        // Scans the scratch folder one level deep on first use only; an empty name marks a root
        // not yet scanned. Subfolders therefore have to exist before the first call.
        if (m_root.m_name.empty())
            m_root.ScanSubfolders(m_folder.Path(), 1);
        return &m_root;
    }

    ScratchFolder m_folder;
    shelf::FolderNode m_root;
    CReadyWnd m_wnd;
    RecordingList m_list;
    // Declared last, so it is destroyed first, while the list, window, root node and scratch
    // folder it may still use are alive.
    shelf::AlbumScanner m_scanner;
};

} // namespace

TEST_F(Scanner, ThreePhotosGiveThreeRunsAndOneReadyMessage)
{
    writePhotos(m_folder.Path(), 3);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    ASSERT_EQ(m_scanner.OpenFolder(Root()), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready > 0; }));
    // Gives a second ready message 100 ms to turn up, so the count of 1 means no more came.
    PumpFor(100);
    EXPECT_EQ(m_wnd.m_ready, 1);
    EXPECT_EQ(m_list.Total(), 3);
    EXPECT_EQ(m_scanner.IsAllComplete(), 1);
    const shelf::PhotoEntries records = savedRecords(m_folder.Path());
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        EXPECT_EQ(r->m_info.nThumbState, shelf::kThumbDone);
        EXPECT_EQ(r->m_info.nWidth, 64);
        EXPECT_GT(r->m_thumb.GetAreaByteSize(), 0u);
    }
    // Opened again, nothing is queued and nothing is announced.
    m_scanner.OpenFolder(Root());
    EXPECT_TRUE(m_scanner.GetThread()->IsIdle());
}

TEST_F(Scanner, ModifiedPhotoWithExposureDataGetsASecondPass)
{
    using namespace exiftest;
    const std::string path = JpegWithExif(m_folder.Path() + "cam.jpg", {Text(0x0110, "Cam"), Rational(0x829A, 1, 125)});
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 1; }));
    EXPECT_EQ(m_list.Repaints("cam.jpg"), 1); // its record was new: one pass

    // Moving the write time 10 seconds on makes the stored record stale. The reopen then reads the
    // photo again, and with exposure data present it runs a second pass.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 2; }));
    EXPECT_EQ(m_list.Repaints("cam.jpg"), 3); // state 1, then 2
    const shelf::PhotoEntries records = savedRecords(m_folder.Path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_info.nThumbState, shelf::kThumbDone);
    EXPECT_STREQ(records[0]->m_info.szModel, "Cam");
}

// Whether a photo's date-album link is there when its record is finished:
// the folder's records may be saved from that moment, and a start-up after
// a kill never files a photo they know.
class LinkCheckingList : public shelf::IAnalyseNotify {
public:
    explicit LinkCheckingList(std::string month) : m_month(std::move(month)) {}
    void RepaintEntry(shelf::PhotoEntry* entry, std::uint64_t) override
    {
        // Checked at the moment of the repaint, on whichever thread repaints. It looks for a file
        // named after the photo plus the link extension in the month folder.
        const bool linked = fs::exists(m_month + entry->m_info.szFileName + CQLLinkFile::kExtension);
        std::lock_guard lock(m_lock);
        (linked ? m_linked : m_unlinked).push_back(entry->m_info.szFileName);
    }
    void DropItems() override {}
    std::pair<std::size_t, std::vector<std::string>> Seen()
    {
        std::lock_guard lock(m_lock);
        return {m_linked.size(), m_unlinked};
    }

private:
    const std::string m_month;
    std::mutex m_lock;
    std::vector<std::string> m_linked, m_unlinked;
};

TEST_F(Scanner, APhotoIsInItsDateAlbumBeforeItsRecordIsFinished)
{
    ScratchFolder program;
    // A FolderSet in the program folder gives the scanner somewhere to make date albums; the EXIF
    // date 2021:03:06 files each photo under Y2021-M03.
    fs::create_directory(program.Path() + "FolderSet");
    m_scanner.m_programFolder = program.Path();
    LinkCheckingList list(program.Path() + "FolderSet/Virtual/Time/Y2021-M03/");
    m_scanner.SetNotifyList(&list);
    for (int i = 0; i < 5; ++i)
        exiftest::JpegWithExif(m_folder.Path() + "d" + std::to_string(i) + ".jpg",
                               {exiftest::Text(306, "2021:03:06 07:08:09")});
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    ASSERT_EQ(m_scanner.OpenFolder(Root()), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready > 0; }));
    // Switches back to the fixture's list before the local one goes out of scope, so later
    // repaints and teardown never reach it.
    m_scanner.SetNotifyList(&m_list);
    const auto [linked, unlinked] = list.Seen();
    EXPECT_EQ(linked, 5u);
    // The streamed message is built only when the check fails, so front() runs only when unlinked
    // has entries.
    EXPECT_TRUE(unlinked.empty()) << unlinked.size() << " finished before their link, first " << unlinked.front();
}

// The thumbnail and histogram an entry shows after each repaint.
class ThumbnailList : public shelf::IAnalyseNotify {
public:
    struct Seen {
        int state;
        std::vector<BYTE> pixels;
        std::vector<BYTE> histogram;
    };
    void RepaintEntry(shelf::PhotoEntry* entry, std::uint64_t) override
    {
        const CQLImage& thumb = entry->m_thumb;
        // An empty thumbnail gives a null pointer and size 0, so the copy below becomes an empty
        // vector.
        const BYTE* p = thumb.GetAreaByteSize() ? thumb.GetBuffer(0, 0) : nullptr;
        std::lock_guard lock(m_lock);
        m_seen.push_back({entry->m_info.nThumbState, std::vector<BYTE>(p, p + thumb.GetAreaByteSize()),
                          std::vector<BYTE>(std::begin(entry->m_info.histogram), std::end(entry->m_info.histogram))});
    }
    void DropItems() override {}
    std::vector<Seen> TakeSeen()
    {
        std::lock_guard lock(m_lock);
        return std::move(m_seen);
    }

private:
    std::mutex m_lock;
    std::vector<Seen> m_seen;
};

// A photo changed since its record: the second pass is foreseen, so the
// first pass already shows the exact thumbnail from the one decode, and the
// second finds it made. Both show what the exact mode makes of the file.
TEST_F(Scanner, ASecondPassDueShowsTheExactThumbnailFromOneDecode)
{
    using namespace exiftest;
    const std::string path = JpegWithExif(m_folder.Path() + "cam.jpg", {Text(0x0110, "Cam"), Rational(0x829A, 1, 125)});
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 1; }));

    CQLImageCodec codec;
    shelf::ThumbnailResult quick, exact;
    // Reference images made directly: mode 0 is the quick thumbnail and mode 1 the exact one. The
    // assertion below makes sure this photo gives different pixels in the two modes; otherwise the
    // later checks could not tell which mode the scanner used.
    shelf::MakeThumbnail(codec, path.c_str(), 0, quick);
    shelf::MakeThumbnail(codec, path.c_str(), 1, exact);
    ASSERT_TRUE(exact.made);
    const std::vector<BYTE> exactPixels(exact.thumb.GetBuffer(0, 0),
                                        exact.thumb.GetBuffer(0, 0) + exact.thumb.GetAreaByteSize());
    const std::vector<BYTE> exactHistogram(std::begin(exact.histogram), std::end(exact.histogram));
    ASSERT_NE(std::vector<BYTE>(quick.thumb.GetBuffer(0, 0), quick.thumb.GetBuffer(0, 0) + quick.thumb.GetAreaByteSize()),
              exactPixels)
        << "the photo must tell the modes apart";

    ThumbnailList list;
    m_scanner.SetNotifyList(&list);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 2; }));
    const std::vector<ThumbnailList::Seen> seen = list.TakeSeen();
    // Exactly two repaints are expected: the first pass and the second, with no extra repaint for
    // a thumbnail made again.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, shelf::kThumbFirstPass);
    EXPECT_EQ(seen[1].state, shelf::kThumbDone);
    for (const auto& s : seen) {
        EXPECT_EQ(s.pixels, exactPixels) << "state " << s.state;
        EXPECT_EQ(s.histogram, exactHistogram) << "state " << s.state;
    }
    const shelf::PhotoEntries records = savedRecords(m_folder.Path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_info.nThumbState, shelf::kThumbDone);
}

TEST_F(Scanner, AnotherFolderDropsTheQueuedJobsAtOnce)
{
    const std::string a = m_folder.Path() + "a/", b = m_folder.Path() + "b/";
    fs::create_directories(a);
    fs::create_directories(b);
    writePhotos(a, 100);
    writePhotos(b, 2);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    Root();
    m_scanner.OpenFolder(m_root.FindChild("a"));
    // Switches straight after opening a, before a's 100 jobs can all finish.
    m_scanner.OpenFolder(m_root.FindChild("b"));
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready > 0; }));
    // Each folder's entries have a generation of their own: b's got two
    // repaints, and a's few stopped at the switch.
    const std::uint64_t generationOfB = m_scanner.m_model.m_generation;
    const auto generations = m_list.Generations();
    EXPECT_EQ(std::count(generations.begin(), generations.end(), generationOfB), 2);
    // Fewer than all 102 repaints shows that some of a's queued jobs never ran.
    EXPECT_LT(generations.size(), 100u + 2u);
    EXPECT_EQ(savedRecords(b).size(), 2u);
    // The first folder kept only what was complete.
    for (const auto& r : savedRecords(a))
        EXPECT_GT(r->m_thumb.GetAreaByteSize(), 0u);
}

// The folder left is written off the caller's path; coming straight back
// reads what was left, finished thumbnails and all.
TEST_F(Scanner, ComingBackAtOnceReadsTheFolderJustLeft)
{
    const std::string a = m_folder.Path() + "a/", b = m_folder.Path() + "b/";
    fs::create_directories(a);
    fs::create_directories(b);
    writePhotos(a, 40);
    Root();
    m_scanner.OpenFolder(m_root.FindChild("a"));
    // Waits for at least three repaints, so some of a's thumbnails are finished before the folder
    // is left.
    ASSERT_TRUE(PumpUntil([&] { return m_list.Total() >= 3; }));
    m_scanner.OpenFolder(m_root.FindChild("b"));
    const int finished = m_list.Total();
    m_scanner.OpenFolder(m_root.FindChild("a"));
    int complete = 0;
    {
        // The model's entries are shared with the scanner's thread, so they are read under its
        // mutex.
        std::lock_guard lock(m_scanner.GetThread()->m_mutex);
        for (const auto& entry : m_scanner.m_model.m_entries)
            complete += entry->IsComplete();
    }
    // After the wait, finished is at least 3, so the bound comes to 3: at least three of a's
    // entries must come back complete.
    EXPECT_GE(complete, std::min(finished, 3));
    m_scanner.CloseFolder();
}

TEST_F(Scanner, ALateWindowStillGetsOneReadyMessage)
{
    writePhotos(m_folder.Path(), 2);
    // No window is set at open, so the ready message has nowhere to go yet.
    m_scanner.OpenFolder(Root());
    // Waits for the pass to end and its property file to be written, then 50 ms more, so the pass
    // is well over before any window exists.
    ASSERT_TRUE(PumpUntil([&] { return m_scanner.GetThread()->IsIdle() && fs::exists(m_folder.Path() + shelf::kPropertyFileName); }));
    PumpFor(50);
    // A window that arrives after the pass must still get the ready message, and exactly once.
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready > 0; }));
    PumpFor(50);
    EXPECT_EQ(m_wnd.m_ready, 1);
}

// A photo gone from the disk: the pass ends on the thumbnail thread, which
// never tells the list to drop its items (only the window thread may), and
// the saved file leaves the photo out.
TEST_F(Scanner, APhotoGoneFromDiskIsDroppedOnlyOnTheWindowThread)
{
    writePhotos(m_folder.Path(), 3);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 1; }));
    // With p1 gone and p0's time moved on, the reopen has one photo to read again and one to drop.
    fs::remove(m_folder.Path() + "p1.jpg");
    writePhotos(m_folder.Path(), 0);
    fs::last_write_time(m_folder.Path() + "p0.jpg", fs::last_write_time(m_folder.Path() + "p0.jpg") + std::chrono::seconds(10));
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready == 2; }));
    // Any drop may come only from the window thread, which is the one pumping here.
    EXPECT_EQ(m_list.OffThreadDrops(), 0);
    EXPECT_EQ(savedRecords(m_folder.Path()).size(), 2u);
    EXPECT_EQ(m_scanner.IsAllComplete(), 1);
}

// Files changed while thumbnails were still being made: the rescan runs at
// once, and every photo on disk ends up with its thumbnail.
TEST_F(Scanner, RescanWhileThumbnailsAreMadeTakesTheDiskAsItIs)
{
    writePhotos(m_folder.Path(), 60);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    m_scanner.OpenFolder(Root());
    // Removed straight after the open, while thumbnails are still being made.
    fs::remove(m_folder.Path() + "p3.jpg");
    // By the time Rescan returns, it has already taken p3 out of the model, as the locked loop
    // below checks.
    ASSERT_EQ(m_scanner.Rescan(), 1);
    {
        std::lock_guard lock(m_scanner.GetThread()->m_mutex);
        for (const auto& entry : m_scanner.m_model.m_entries)
            EXPECT_STRNE(entry->m_info.szFileName, "p3.jpg");
    }
    ASSERT_TRUE(PumpUntil([&] { return m_scanner.GetThread()->IsIdle() && m_scanner.IsAllComplete(); }));
    EXPECT_EQ(savedRecords(m_folder.Path()).size(), 59u);
    EXPECT_EQ(m_list.OffThreadDrops(), 0);
}

TEST_F(Scanner, RescanAndRebuildAfterThePass)
{
    writePhotos(m_folder.Path(), 2);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    m_scanner.OpenFolder(Root());
    ASSERT_TRUE(PumpUntil([&] { return m_wnd.m_ready > 0; }));
    fs::remove(m_folder.Path() + "p1.jpg");
    writePhotos(m_folder.Path(), 0);
    ASSERT_EQ(m_scanner.Rescan(), 1);
    // The saved file holds the single remaining record as soon as Rescan returns.
    EXPECT_EQ(savedRecords(m_folder.Path()).size(), 1u);
    shelf::PhotoEntry* entry = m_scanner.m_model.m_entries.front().get();
    {
        std::lock_guard lock(m_scanner.GetThread()->m_mutex);
        // Freeing the thumbnail under the mutex gives RebuildThumbnail something to remake.
        entry->m_thumb.Free();
    }
    // The repaint count before the rebuild, so the wait can tell the rebuild's repaint from
    // earlier ones.
    const int repaints = m_list.Total();
    m_scanner.RebuildThumbnail(entry); // made on the thread, repainted there
    ASSERT_TRUE(PumpUntil([&] { return m_scanner.GetThread()->IsIdle() && m_list.Total() > repaints; }));
    {
        std::lock_guard lock(m_scanner.GetThread()->m_mutex);
        EXPECT_GT(entry->m_thumb.GetAreaByteSize(), 0u);
    }
    m_scanner.CloseFolder();
    // With no folder open, Rescan returns 0.
    EXPECT_EQ(m_scanner.Rescan(), 0);
}

// Run under ThreadSanitizer too (QUILLO_TSAN): the UI side and the thread
// with its decode pool meet on every call here.
TEST_F(Scanner, OpenSwitchRescanCloseLoop)
{
    const std::string a = m_folder.Path() + "a/", b = m_folder.Path() + "b/";
    fs::create_directories(a);
    fs::create_directories(b);
    writePhotos(a, 12);
    writePhotos(b, 5);
    m_scanner.SetNotifyWindow(m_wnd.m_hWnd);
    Root();
    // Each round opens a, switches to b at once, rescans b in mid-pass and closes after only 5 ms
    // of pumping. The thread must be idle as soon as CloseFolder returns.
    for (int round = 0; round < 10; ++round) {
        m_scanner.OpenFolder(m_root.FindChild("a"));
        m_scanner.OpenFolder(m_root.FindChild("b"));
        m_scanner.Rescan();
        PumpFor(5);
        m_scanner.CloseFolder();
        EXPECT_TRUE(m_scanner.GetThread()->IsIdle());
    }
    m_scanner.OpenFolder(m_root.FindChild("a"));
    // After the churn, a is opened once more and left to finish, so all 12 of its records end up
    // saved.
    ASSERT_TRUE(PumpUntil([&] { return m_scanner.IsAllComplete() && m_scanner.GetThread()->IsIdle(); }));
    EXPECT_EQ(savedRecords(a).size(), 12u);
}
