// The album as its user drives it: a folder opened again at start, its
// thumbnails arriving, photos turned, tagged and deleted, files copied and
// moved by the keys, and F5 after files and folders were added and removed
// outside; the list and the tree show what is on disk.
#include "album/shell/AlbumApp.h"
#include "album/shell/AlbumGlobals.h"
#include "album/shell/FolderNode.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "platform/afx/tests/Journey.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ShelfJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Canon_PowerShot_S40.jpg", "Konica_Minolta_DiMAGE_Z3.jpg", "Nikon_D70.jpg"}) {
            const std::string path = journey::CorpusFile((std::string("exif-samples/jpg/") + name).c_str());
            if (path.empty())
                GTEST_SKIP() << "the corpus is absent";
            m_corpus.push_back(path);
        }
    }
    // A returning user: the album opens the folder of the last visit; with
    // album set, the tree shows that album ("Holidays") and its folders.
    void Start(const std::string& lastVisit, const std::string& album = {})
    {
        m_journey.Hold<shelf::AlbumStartup>();
        std::string project;
        if (!album.empty()) {
            shelf::ProjectList projects;
            projects.push_back(std::make_unique<shelf::Project>());
            projects.back()->m_root.m_name = album;
            projects.back()->m_root.m_label = "Holidays";
            projects.back()->m_bLoaded = 1;
            ASSERT_EQ(shelf::SaveProjectList(shelf::theAlbum->m_folderSet, projects), 1);
            project = "Number=1\nShowAllFixedDisk=" + std::to_string(shelf::CMainFrame::kModeAlbum) + "\n";
        }
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\n" + project + "LastVisit=" + lastVisit + "\n");
        m_journey.MakeApp<shelf::CAlbumApp>();
        ASSERT_TRUE(m_journey.Start());
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
        ASSERT_NE(m_frame->m_pList, nullptr);
    }
    shelf::CPhotoListView& List() { return *m_frame->m_pList; }
    CTreeCtrl& Tree() { return m_frame->m_layout.m_folderPane.m_tree; }
    int Listed() const { return m_frame->m_pList->GetItemCount(); }
    // The captions of the list, sorted.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Listed(); ++i)
            captions.emplace_back(m_frame->m_pList->GetItem(i).text);
        std::sort(captions.begin(), captions.end());
        return captions;
    }
    // Every photo of the list shows its own thumbnail (not the icon).
    bool ThumbnailsArrived() const
    {
        for (int i = 0; i < Listed(); ++i) {
            const shelf::ThumbListItem item = m_frame->m_pList->GetItem(i);
            if (!std::string(item.text).ends_with(".jpg"))
                continue;  // a folder
            UINT w = 0, h = 0;
            if (item.image)
                item.image->GetSize(&w, &h);
            if (w == 0 || h == 0)
                return false;
        }
        return true;
    }
    // The album's item ("Holidays"), at the top or below the tree's root.
    HTREEITEM AlbumItem()
    {
        for (HTREEITEM root = Tree().GetRootItem(); root; root = Tree().GetNextSiblingItem(root)) {
            if (std::string(Tree().GetItemText(root).GetString()) == "Holidays")
                return root;
            for (HTREEITEM child = Tree().GetChildItem(root); child; child = Tree().GetNextSiblingItem(child))
                if (std::string(Tree().GetItemText(child).GetString()) == "Holidays")
                    return child;
        }
        return nullptr;
    }
    // The labels of the tree below the album's item, as "City/Night", sorted.
    std::vector<std::string> TreeLabels()
    {
        std::vector<std::string> labels;
        std::vector<std::pair<HTREEITEM, std::string>> todo;
        const HTREEITEM album = AlbumItem();
        for (HTREEITEM child = album ? Tree().GetChildItem(album) : nullptr; child; child = Tree().GetNextSiblingItem(child))
            todo.push_back({child, ""});
        while (!todo.empty()) {
            const auto [item, prefix] = todo.back();
            todo.pop_back();
            const std::string label = prefix + Tree().GetItemText(item).GetString();
            labels.push_back(label);
            for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child))
                todo.push_back({child, label + "/"});
        }
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    HTREEITEM TreeItem(const std::string& relative)
    {
        HTREEITEM item = AlbumItem();
        std::string rest = relative;
        while (item && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            HTREEITEM child = Tree().GetChildItem(item);
            while (child && rest.substr(0, slash) != Tree().GetItemText(child).GetString())
                child = Tree().GetNextSiblingItem(child);
            item = child;
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return item;
    }
    // A click on the folder's label in the tree, as a person opens it.
    void ClickFolder(const std::string& relative)
    {
        const HTREEITEM item = TreeItem(relative);
        ASSERT_NE(item, nullptr) << relative << " is not in the tree";
        RECT r{};
        ASSERT_TRUE(Tree().GetItemRect(item, &r, TRUE));
        m_journey.Click(Tree().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_TRUE(m_journey.WaitIdle());
    }
    // The photos chosen in the list as a person does: a click on the first,
    // which takes the focus there for the keys, and Ctrl and a click on the others.
    void ChoosePhotos(const std::vector<std::string>& captions)
    {
        bool first = true;
        for (const std::string& caption : captions) {
            int index = Listed() - 1;
            while (index >= 0 && caption != List().GetItem(index).text)
                --index;
            ASSERT_GE(index, 0) << caption << " is not listed";
            if (first) {
                const RECT r = List().GetItemRect(index);
                m_journey.Click(List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            } else {
                List().SelectItem(MK_CONTROL, index);
            }
            first = false;
        }
        ASSERT_TRUE(m_journey.WaitIdle());
        ASSERT_EQ(::GetFocus(), List().m_hWnd);
    }
    // A photo of the corpus, writable as a person's own photos are.
    void CopyPhoto(int corpus, const std::string& to)
    {
        fs::copy_file(m_corpus[static_cast<std::size_t>(corpus)], to);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    journey::Journey m_journey;
    std::vector<std::string> m_corpus;
    shelf::CMainFrame* m_frame = nullptr;
};

TEST_F(ShelfJourney, TheFolderOfTheLastVisitListsItsPhotosAndF5ShowsWhatIsOnDisk)
{
    const std::string folder = m_journey.Home() + "trip";
    fs::create_directories(folder);
    for (int i = 0; i < 2; ++i)
        CopyPhoto(i, folder + "/photo" + std::to_string(i) + ".jpg");
    Start(folder + "//");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2; }, "the folder's two photos listed"));
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"photo0.jpg", "photo1.jpg"}));

    // Another program adds one photo and removes another.
    CopyPhoto(2, folder + "/photo2.jpg");
    fs::remove(folder + "/photo0.jpg");
    ::SetFocus(m_frame->m_pList->m_hWnd);
    m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"photo1.jpg", "photo2.jpg"})) << "as on disk";

    m_journey.Close();
}

// The story of a folder: it opens, its thumbnails arrive, a photo is turned
// and tagged, two are deleted after one question, and F5 shows what another
// program added and removed meanwhile, in the list and in the tree.
TEST_F(ShelfJourney, ShelfJourneyAFolderOpensIsWorkedAndFollowsTheDisk)
{
    const std::string album = m_journey.Home() + "Holidays/", beach = album + "Beach/";
    fs::create_directories(beach);
    fs::create_directories(album + "City");
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg"};
    for (int i = 0; i < 3; ++i)
        CopyPhoto(i, beach + names[i]);
    Start(beach + "/", album);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 3; }, "the folder's three photos listed"));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return ThumbnailsArrived(); }, "every photo's thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City"}));

    // Turned right by its key: the file changes and its thumbnail turns.
    const std::string before = Bytes(beach + "a.jpg");
    const auto thumbnailSize = [&](const char* caption) {
        for (int i = 0; i < Listed(); ++i)
            if (const shelf::ThumbListItem item = List().GetItem(i); item.image && std::string(item.text) == caption) {
                UINT w = 0, h = 0;
                item.image->GetSize(&w, &h);
                return std::make_pair(w, h);
            }
        return std::make_pair(0u, 0u);
    };
    const auto upright = thumbnailSize("a.jpg");
    ChoosePhotos({"a.jpg"});
    // The camera's 1704 rows are no whole number of blocks: the album says it encoded the photo again.
    m_journey.OnMessage(IDOK, "could not be turned losslessly");
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_TRUE(Bytes(beach + "a.jpg") != before) << "the turn is written";
    EXPECT_EQ(thumbnailSize("a.jpg"), std::make_pair(upright.second, upright.first)) << "the thumbnail shows it turned";

    // Tagged through its dialog: the photo is written, still listed.
    const auto turnedSize = fs::file_size(beach + "a.jpg");
    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "Sea");
        d.Click(1127);
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(32812));
    EXPECT_GT(fs::file_size(beach + "a.jpg"), turnedSize) << "the tag is written into the photo";
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));

    // Two deleted by the Delete key: one question, both gone at once.
    const std::size_t shown = m_journey.Messages().size();
    ChoosePhotos({"b.jpg", "c.jpg"});
    m_journey.OnMessage(IDYES);
    m_journey.Key(Qt::Key_Delete);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(m_journey.Messages().size(), shown + 1) << "one question for both";
    EXPECT_FALSE(fs::exists(beach + "b.jpg"));
    EXPECT_FALSE(fs::exists(beach + "c.jpg"));
    EXPECT_EQ(Captions(), std::vector<std::string>{"a.jpg"});

    // Another program adds a photo and a folder and removes the turned photo; F5.
    CopyPhoto(1, beach + "d.jpg");
    fs::create_directories(beach + "Rocks");
    fs::remove(beach + "a.jpg");
    ::SetFocus(List().m_hWnd);
    m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Rocks", "d.jpg"})) << "the list as on disk";
    ASSERT_TRUE(m_journey.WaitUntil([&] { return ThumbnailsArrived(); }, "the new photo's thumbnail"));
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "Beach/Rocks", "City"})) << "the tree as on disk";
    m_journey.Close();
}

// A folder made outside beside an open one, F5, then a click on the open
// folder's sibling: the tree shows the new folder and the click opens the
// sibling (the items of the rescanned branch never outlive their folders).
TEST_F(ShelfJourney, ShelfJourneyF5AfterANewFolderThenAClickInTheTree)
{
    const std::string album = m_journey.Home() + "Holidays/", city = album + "City/";
    fs::create_directories(city + "Night");
    CopyPhoto(0, city + "Night/lights.jpg");
    Start(city + "/", album);
    ASSERT_TRUE(m_journey.WaitIdle());
    Tree().Expand(TreeItem("City"), TVE_EXPAND);
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_EQ(TreeLabels(), (std::vector<std::string>{"City", "City/Night"}));
    fs::create_directories(city + "New");
    ::SetFocus(Tree().m_hWnd);
    m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"City", "City/New", "City/Night"}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"New", "Night"}));
    ClickFolder("City/Night");
    EXPECT_EQ(Captions(), std::vector<std::string>{"lights.jpg"}) << "the sibling opened";
    m_journey.Close();
}

// Copy and cut by their keys in one folder's list, paste by its key in
// another's: the files are copied and moved, and both lists show it at once.
TEST_F(ShelfJourney, ShelfJourneyCopyCutAndPasteByTheKeys)
{
    const std::string album = m_journey.Home() + "Holidays/";
    fs::create_directories(album + "Beach");
    fs::create_directories(album + "City");
    CopyPhoto(0, album + "Beach/sea.jpg");
    CopyPhoto(1, album + "Beach/sand.jpg");
    Start(album + "Beach//", album);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2; }, "the beach's photos"));
    ASSERT_TRUE(m_journey.WaitIdle());

    ChoosePhotos({"sea.jpg"});
    m_journey.Key(Qt::Key_C, Qt::ControlModifier);
    ClickFolder("City");
    ::SetFocus(List().m_hWnd);
    m_journey.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_TRUE(fs::exists(album + "Beach/sea.jpg"));
    EXPECT_EQ(fs::file_size(album + "City/sea.jpg"), fs::file_size(m_corpus[0]));
    EXPECT_EQ(Captions(), std::vector<std::string>{"sea.jpg"}) << "the pasted copy is listed at once";

    ClickFolder("Beach");
    ChoosePhotos({"sand.jpg"});
    m_journey.Key(Qt::Key_X, Qt::ControlModifier);
    ClickFolder("City");
    ::SetFocus(List().m_hWnd);
    m_journey.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_FALSE(fs::exists(album + "Beach/sand.jpg"));
    EXPECT_EQ(fs::file_size(album + "City/sand.jpg"), fs::file_size(m_corpus[1]));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"sand.jpg", "sea.jpg"}));
    ClickFolder("Beach");
    EXPECT_EQ(Captions(), std::vector<std::string>{"sea.jpg"}) << "the moved photo left its folder";
    m_journey.Close();
}

}  // namespace
