/*
 * Tests the folder entry model that lists a folder's photos and subfolders, keeps their records in
 * a property file and queues analyse jobs for those that need thumbnails. Each visit follows one
 * order: a FolderNode tree is scanned, FolderEntries is pointed at a node, the property file is
 * loaded, and ScanFolder fills the entries and returns jobs. Later visits are compared against
 * what an earlier visit saved, so the tests show which files get queued again, in which mode and
 * with which generation. Other cases cover subfolder mosaics, refreshing the tree under the
 * current folder, link files, new subfolders and RAW extensions.
 */
#include "album/shell/FolderEntries.h"

#include "ShelfTestSupport.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Timing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using shelftest::MakeFolder;
using shelftest::ScratchFolder;
using shelftest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// A scanner model on a project root whose children were scanned.
struct Album {
    // One level of children is scanned so that each subfolder entry can be tied to its node, which
    // FindChild then returns.
    explicit Album(const std::string& path) { root.ScanSubfolders(path, 1); }
    std::vector<shelf::AnalyseJob> Open(shelf::FolderNode* node)
    {
        // The current node is set first because neither LoadPropertyFile nor ScanFolder is given a
        // folder.
        entries.m_pCurrent = node;
        entries.LoadPropertyFile();
        std::vector<shelf::AnalyseJob> jobs;
        const int queued = entries.ScanFolder(jobs);
        // Every Open checks that ScanFolder's return value equals the number of jobs it appended.
        EXPECT_EQ(queued, static_cast<int>(jobs.size()));
        return jobs;
    }
    shelf::PhotoEntry* Find(const char* name)
    {
        // The lookup is a linear scan with strcmp, so it is case-sensitive and "IMG.JPG" and
        // "img.jpg" count as different entries.
        for (const auto& e : entries.m_entries)
            if (std::strcmp(e->m_info.szFileName, name) == 0)
                return e.get();
        return nullptr;
    }
    // What the thumbnail thread leaves behind: a thumbnail, state done.
    void FinishAll()
    {
        // Folder entries are skipped; a 2 x 2 thumbnail and the done state are enough for a photo
        // to count as finished when it is saved.
        for (const auto& e : entries.m_entries)
            if (!e->m_bFolder) {
                e->m_thumb.Create(2, 2);
                e->m_info.nThumbState = shelf::kThumbDone;
            }
    }
    shelf::FolderNode root;
    shelf::FolderEntries entries;
};

// Each name is followed by a space, so an empty job list gives "" and every expected string ends
// in a space.
std::string jobNames(const std::vector<shelf::AnalyseJob>& jobs)
{
    std::string all;
    for (const auto& job : jobs)
        all += fs::path(job.path).filename().string() + " ";
    return all;
}

// Pixels are written as blue, green, red, alpha, with alpha at 255.
void solidThumb(shelf::PhotoEntry& e, int w, int h, BYTE b, BYTE g, BYTE r)
{
    e.m_thumb.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = e.m_thumb.GetBuffer(x, y);
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
}

} // namespace

TEST(FolderEntries, FirstVisitAddsPhotosAndSubfoldersAndQueuesThePhotos)
{
    ScratchFolder folder;
    for (const char* name : {"b.jpg", "IMG.JPG", "img.jpg", "notes.txt", "c.png"})
        WriteBytes(folder.Path() + name, "x");
    MakeFolder(folder.Path() + "Sub");
    MakeFolder(folder.Path() + ".hidden");
    Album album(folder.Path());
    const auto jobs = album.Open(&album.root);

    // IMG.JPG comes after c.png, so the listing does not follow plain byte order, while the two
    // names that differ only in case both stay.
    EXPECT_EQ(jobNames(jobs), "b.jpg c.png IMG.JPG img.jpg ");
    EXPECT_EQ(album.entries.m_entries.size(), 5u); // and Sub; not .hidden nor notes.txt
    // No property file exists yet, so the first visit leaves the list marked for saving.
    EXPECT_EQ(album.entries.m_bDirty, 1);
    shelf::PhotoEntry* sub = album.Find("Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_bFolder, 1);
    EXPECT_EQ(sub->m_pNode, album.root.FindChild("Sub"));
    EXPECT_NE(album.Find("IMG.JPG"), album.Find("img.jpg"));
    for (const auto& job : jobs) {
        // Mode 0 is used for a photo with no earlier first pass; a saved first-pass state gives
        // mode 1.
        EXPECT_EQ(job.mode, 0);
        // Each job carries the generation current when it was queued, and SaveAndPrune raises that
        // number, which makes older jobs stale.
        EXPECT_EQ(job.generation, album.entries.m_generation);
        EXPECT_EQ(job.path, folder.Path() + job.entry->m_info.szFileName);
        // WriteBytes wrote one byte, so the recorded size is 1.
        EXPECT_EQ(job.entry->m_info.nFileSize, 1);
    }
    // No thumbnail has been made yet, so the folder is not complete.
    EXPECT_EQ(album.entries.IsAllComplete(), 0);
}

TEST(FolderEntries, SecondVisitQueuesOnlyWhatChangedAndPrunesWhatWentAway)
{
    ScratchFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        WriteBytes(folder.Path() + name, "x");
    {
        Album first(folder.Path());
        first.Open(&first.root);
        first.FinishAll();
        // Only d.jpg is left half done, so the next visit queues d.jpg alone.
        first.Find("d.jpg")->m_info.nThumbState = shelf::kThumbFirstPass;
        // Saving writes the property file and clears the dirty flag.
        ASSERT_TRUE(first.entries.SaveAndPrune(&first.root));
        EXPECT_EQ(first.entries.m_bDirty, 0);
    }
    {
        Album unchanged(folder.Path());
        EXPECT_EQ(jobNames(unchanged.Open(&unchanged.root)), "d.jpg ");
    }
    // All done and untouched: nothing queued, nothing to save.
    {
        Album done(folder.Path());
        done.Open(&done.root);
        done.FinishAll();
        // SavePropertyFile is used here without pruning, and the next Album reads what it wrote.
        done.entries.SavePropertyFile(&done.root);
        Album again(folder.Path());
        EXPECT_TRUE(again.Open(&again.root).empty());
        EXPECT_EQ(again.entries.m_bDirty, 0);
        EXPECT_EQ(again.entries.IsAllComplete(), 1);
    }
    // Moving the write time 5 seconds forward makes b.jpg differ from its saved record, so it is
    // queued again in mode 0.
    fs::last_write_time(folder.Path() + "b.jpg", fs::last_write_time(folder.Path() + "b.jpg") + std::chrono::seconds(5));
    fs::remove(folder.Path() + "c.jpg");
    Album later(folder.Path());
    const auto jobs = later.Open(&later.root);
    EXPECT_EQ(jobNames(jobs), "b.jpg ");
    EXPECT_EQ(jobs[0].mode, 0);
    // A file that is gone keeps its entry, marked absent, until SaveAndPrune drops it.
    EXPECT_EQ(later.Find("c.jpg")->m_bPresent, 0);
    const auto generation = later.entries.m_generation;
    ASSERT_TRUE(later.entries.SaveAndPrune(&later.root));
    EXPECT_EQ(later.Find("c.jpg"), nullptr);
    EXPECT_GT(later.entries.m_generation, generation); // the queued job is stale now
    // a.jpg, b.jpg and d.jpg remain.
    EXPECT_EQ(later.entries.m_entries.size(), 3u);
}

TEST(FolderEntries, FirstPassEntriesAreQueuedInModeOne)
{
    ScratchFolder folder;
    WriteBytes(folder.Path() + "a.jpg", "x");
    Album first(folder.Path());
    first.Open(&first.root);
    first.FinishAll();
    // The first-pass state is saved, so the reopened folder queues the photo in mode 1.
    first.Find("a.jpg")->m_info.nThumbState = shelf::kThumbFirstPass;
    first.entries.SavePropertyFile(&first.root);
    Album again(folder.Path());
    const auto jobs = again.Open(&again.root);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].mode, 1);
}

TEST(FolderEntries, SubfolderPreviewIsAMosaicOfItsFirstPhotos)
{
    ScratchFolder folder;
    MakeFolder(folder.Path() + "Two");
    MakeFolder(folder.Path() + "Blank");
    shelf::PhotoEntries two;
    two.push_back(std::make_unique<shelf::PhotoEntry>());
    solidThumb(*two.back(), 80, 40, 0, 0, 200);   // red, wide: 40 x 20
    two.push_back(std::make_unique<shelf::PhotoEntry>());
    solidThumb(*two.back(), 50, 100, 200, 0, 0);  // blue, tall: 20 x 40
    // The records go straight into the subfolder's property file, and the parent's visit reads
    // that file to build the folder entry's preview.
    ASSERT_TRUE(shelf::SavePropertyRecords(folder.Path() + "Two/" + shelf::kPropertyFileName, two));
    shelf::PhotoEntries blank;
    // Blank's first record has no thumbnail; the folder then gets no mosaic at all, though its
    // second record has one.
    blank.push_back(std::make_unique<shelf::PhotoEntry>());
    blank.push_back(std::make_unique<shelf::PhotoEntry>());
    solidThumb(*blank.back(), 10, 10, 0, 200, 0);
    ASSERT_TRUE(shelf::SavePropertyRecords(folder.Path() + "Blank/" + shelf::kPropertyFileName, blank));

    Album album(folder.Path());
    album.Open(&album.root);
    const CQLImage& mosaic = album.Find("Two")->m_thumb;
    UINT w = 0, h = 0;
    mosaic.GetSize(&w, &h);
    // The mosaic is 100 x 100, with its cells scaled to fit and centred.
    ASSERT_EQ(w, 100u);
    ASSERT_EQ(h, 100u);
    auto rgb = [&](int x, int y) {
        const BYTE* p = mosaic.GetBuffer(x, y);
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };
    // The background is 0xF0F0F0 wherever no cell is drawn.
    EXPECT_EQ(rgb(0, 0), 0xF0F0F0);
    // The colour tests allow a margin, since scaling can blend the edge pixels.
    auto red = [&](int x, int y) { return (rgb(x, y) >> 16) > 150 && (rgb(x, y) & 0xFF) < 50; };
    auto blue = [&](int x, int y) { return (rgb(x, y) & 0xFF) > 150 && (rgb(x, y) >> 16) < 50; };
    EXPECT_TRUE(red(27, 27));                               // red cell at 7..46 x 17..36
    EXPECT_EQ(rgb(27, 12), 0xF0F0F0);                       // above the wide cell
    EXPECT_TRUE(blue(72, 27));                              // blue cell at 62..81 x 7..46
    EXPECT_EQ(rgb(57, 27), 0xF0F0F0);                       // left of the tall cell
    // Only two photos exist, so the lower quadrants stay background.
    EXPECT_EQ(rgb(27, 72), 0xF0F0F0);                       // lower quadrants empty
    EXPECT_EQ(rgb(72, 72), 0xF0F0F0);
    EXPECT_EQ(album.Find("Blank")->m_thumb.GetAreaByteSize(), 0u);
}

TEST(FolderEntries, RefreshingAnAncestorKeepsAValidCurrentFolder)
{
    ScratchFolder folder;
    MakeFolder(folder.Path() + "A/B/C");
    MakeFolder(folder.Path() + "A/B/C/D");
    WriteBytes(folder.Path() + "A/B/C/p.jpg", "x");
    Album album(folder.Path());
    shelf::FolderNode* a = album.root.FindChild("A");
    // A's children are listed so that nodes for B and C exist; C is then scanned so that D has a
    // node too.
    a->RefreshChildren();
    shelf::FolderNode* c = a->FindChild("B")->FindChild("C");
    ASSERT_NE(c, nullptr);
    c->ScanSubfolders(c->GetPath(), 1);
    album.Open(c);
    ASSERT_NE(album.Find("D"), nullptr);

    // Refreshing the root rebuilds the nodes under it, and the current folder and D's entry must
    // then point at nodes that are still in the tree, with the same path.
    album.entries.RefreshChildren(&album.root);
    ASSERT_NE(album.entries.m_pCurrent, nullptr);
    EXPECT_EQ(album.entries.m_pCurrent->GetPath(), folder.Path() + "A/B/C/");
    EXPECT_EQ(album.Find("D")->m_pNode, album.entries.m_pCurrent->FindChild("D"));
    EXPECT_NE(album.Find("D")->m_pNode, nullptr);
    // The two entries are D and p.jpg.
    EXPECT_EQ(album.entries.m_entries.size(), 2u);

    fs::remove_all(folder.Path() + "A/B");
    // Once the current folder is gone from disk, the refresh clears the current node and all
    // entries.
    album.entries.RefreshChildren(&album.root);
    EXPECT_EQ(album.entries.m_pCurrent, nullptr);
    EXPECT_TRUE(album.entries.m_entries.empty());
}

TEST(FolderEntries, LinkFilesTakeTheirTargetsTimesAndBrokenOnesAreSkipped)
{
    ScratchFolder folder;
    MakeFolder(folder.Path() + "photos");
    MakeFolder(folder.Path() + "links");
    CQLImage pixel;
    pixel.Create(2, 2);
    // SaveToFile reports success with 0, while the link's Create reports it with a nonzero value.
    ASSERT_EQ(pixel.SaveToFile((folder.Path() + "photos/real.bmp").c_str()), 0);
    WriteBytes(folder.Path() + "photos/gone.bmp", "x");
    CQLLinkFile link;
    // Each link is written into links/ under its target's name with ".qlk" appended.
    ASSERT_NE(link.Create((folder.Path() + "photos/real.bmp").c_str(), (folder.Path() + "links/").c_str()), 0);
    ASSERT_NE(link.Create((folder.Path() + "photos/gone.bmp").c_str(), (folder.Path() + "links/").c_str()), 0);
    // With its target removed, this link is broken, and the scan skips it.
    fs::remove(folder.Path() + "photos/gone.bmp");

    Album album(folder.Path());
    const auto jobs = album.Open(album.root.FindChild("links"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobNames(jobs), "real.bmp.qlk ");
    FILETIME written{};
    // The expected time is read back through the link file and compared byte for byte with the
    // entry's last-write time.
    ASSERT_NE(link.Read(jobs[0].path.c_str()), 0);
    ASSERT_NE(link.GetFileTime(nullptr, nullptr, &written), 0);
    SYSTEMTIME expected{};
    FileTimeToSystemTime(&written, &expected);
    EXPECT_EQ(std::memcmp(&expected, &jobs[0].entry->m_info.stLastWrite, sizeof expected), 0);
}

// A subfolder made after the folder's branch was listed gets a node of its
// own, in label order; the nodes the tree already shows stay where they are.
TEST(FolderEntries, ScanAddsANodeForANewSubfolderAndFreesNone)
{
    ScratchFolder folder;
    for (const char* name : {"a/b", "a/d"})
        fs::create_directories(folder.Path() + name);
    Album album(folder.Path());
    shelf::FolderNode* a = album.root.FindChild("a");
    ASSERT_NE(a, nullptr);
    // b and d are listed before c exists, so their nodes are the ones that must survive the scan.
    a->RefreshChildren();
    const shelf::FolderNode* b = a->FindChild("b");
    const shelf::FolderNode* d = a->FindChild("d");
    fs::create_directories(folder.Path() + "a/c/deeper");
    // Opening a finds c on disk and adds a node for it between b and d.
    album.Open(a);
    ASSERT_EQ(a->m_children.size(), 3u);
    EXPECT_EQ(a->m_children[0].get(), b);
    EXPECT_EQ(a->m_children[1]->m_name, "c");
    EXPECT_EQ(a->m_children[2].get(), d);
    EXPECT_EQ(a->m_children[1]->m_children.size(), 1u) << "its own subfolders, for the tree's button";
    EXPECT_EQ(album.Find("c")->m_pNode, a->m_children[1].get());
}

// Camera RAW files of every kind the codec reads are listed and queued.
TEST(FolderEntries, EveryRawKindIsListed)
{
    ScratchFolder folder;
    // The uppercase NEF shows that extensions match without regard to case.
    static const char* const kRaw[] = {"raw", "nef", "cr2", "crw", "orf", "mrw", "raf",
                                       "pef", "dcr", "srf", "erf", "dng", "arw", "rw2", "NEF"};
    for (const char* ext : kRaw)
        WriteBytes(folder.Path() + "p." + ext, "x");
    Album album(folder.Path());
    const auto jobs = album.Open(&album.root);
    for (const char* ext : kRaw)
        EXPECT_NE(album.Find((std::string("p.") + ext).c_str()), nullptr) << ext;
    // Each file is queued as well as listed.
    EXPECT_EQ(jobs.size(), std::size(kRaw));
}
