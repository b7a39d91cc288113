// The album as its user drives it: a folder opened again at start, its
// thumbnails arriving, photos turned, tagged and deleted, files copied and
// moved by the keys, and F5 after files and folders were added and removed
// outside; the list and the tree show what is on disk.
#include "album/shell/AlbumApp.h"
#include "album/shell/AlbumGlobals.h"
#include "album/shell/FolderNode.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "platform/win/tests/PrivateMount.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"
#include "platform/gdiplus/tests/HugeBlocks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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
    // album set, the tree shows that album ("Holidays") and its folders, in
    // the pane's mode given (in Album mode the last visit is not read).
    void Start(const std::string& lastVisit, const std::string& album = {},
               int mode = shelf::CMainFrame::kModeFixedDisk)
    {
        m_journey.Hold<shelf::AlbumStartup>();
        std::string project;
        if (!album.empty()) {
            // Where the album keeps its projects once it has started.
            ASSERT_TRUE(shelftest::WriteHolidaysAlbum(m_journey.ProgramFolder() + "FolderSet/", album));
            project = "Number=1\nShowAllFixedDisk=" + std::to_string(mode) + "\n";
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
        ASSERT_TRUE(shelfjourney::ClickTreeItem(m_journey, Tree(), TreeItem(relative)))
            << relative << " is not in the tree";
    }
    void ChoosePhotos(const std::vector<std::string>& captions)
    {
        ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), captions))
            << ::testing::PrintToString(captions) << ": not all listed, or the list has not the focus";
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

// A photo turned by its key: the Properties pane shows the file as it now
// is on disk, its size and its shape, without F5.
TEST_F(ShelfJourney, ShelfJourneyPropertiesFollowATurnAtOnce)
{
    const std::string folder = m_journey.Home() + "trip/";
    fs::create_directories(folder);
    CopyPhoto(0, folder + "a.jpg");
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1 && ThumbnailsArrived(); }, "the photo and its thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"a.jpg"});
    const std::vector<std::string> before = shelfjourney::PropertiesLines(*m_frame);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(std::find(before.begin(), before.end(), shelfjourney::KbytesOf(folder + "a.jpg")), before.end());

    m_journey.OnMessage(IDOK, "could not be turned losslessly");
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(m_journey.WaitUntil([&] { return ThumbnailsArrived(); }, "the turned thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    const std::vector<std::string> after = shelfjourney::PropertiesLines(*m_frame);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(std::find(after.begin(), after.end(), shelfjourney::KbytesOf(folder + "a.jpg")), after.end())
        << "the new size; shown: " << ::testing::PrintToString(after);
    // Stored wide, shown standing: the first line is the shape, turned.
    const std::size_t x = before.front().find(" x ");
    ASSERT_NE(x, std::string::npos) << before.front();
    EXPECT_EQ(after.front(), before.front().substr(x + 3) + " x " + before.front().substr(0, x));
    m_journey.Close();
}

// Edit starts the editor beside the album; the photo it saved shows as it
// is now once the album's window is active again.
TEST_F(ShelfJourney, ShelfJourneyAPhotoSavedByTheEditorShowsAsItIsNow)
{
    const std::string folder = m_journey.Home() + "trip/";
    fs::create_directories(folder);
    CopyPhoto(0, folder + "a.jpg");
    // The editor stands in: it saves another picture over the photo.
    const std::string done = m_journey.Folder() + "editor.done";
    {
        std::ofstream editor(m_journey.ProgramFolder() + "QuilloEditor");
        editor << "#!/bin/sh\ncp '" << m_corpus[2] << "' \"$1.part\" && mv \"$1.part\" \"$1\" && touch '" << done
               << "'\n";
    }
    fs::permissions(m_journey.ProgramFolder() + "QuilloEditor", fs::perms::owner_all);
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1 && ThumbnailsArrived(); }, "the photo and its thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"a.jpg"});
    ASSERT_TRUE(m_journey.Menu(32780));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return fs::exists(done); }, "the editor's save"));
    ASSERT_TRUE(m_journey.WaitIdle());
    const QImage before = m_journey.Pixels(List().m_hWnd);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(qlafx::WidgetOf(m_frame->m_hWnd), &activate);
    EXPECT_TRUE(m_journey.WaitUntil([&] { return m_journey.Pixels(List().m_hWnd) != before; }, "the saved thumbnail"));
    m_journey.Close();
}

// A photo removed by another program, then opened: after the message that
// says so, the list no longer shows it.
TEST_F(ShelfJourney, ShelfJourneyAPhotoThatIsGoneLeavesTheListWhenOpened)
{
    const std::string folder = m_journey.Home() + "trip/";
    fs::create_directories(folder);
    CopyPhoto(0, folder + "a.jpg");
    CopyPhoto(1, folder + "b.jpg");
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2 && ThumbnailsArrived(); }, "the photos"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"a.jpg"});
    fs::remove(folder + "a.jpg");
    m_journey.OnMessage(IDOK, "Cannot show");
    int index = 0;
    while (index < Listed() && std::string(List().GetItem(index).text) != "a.jpg")
        ++index;
    const RECT r = List().GetItemRect(index);
    m_journey.Click(List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.Messages().front().text, "Cannot show a.jpg: the file is no longer there.");
    EXPECT_EQ(Captions(), std::vector<std::string>{"b.jpg"}) << "as on disk";
    m_journey.Close();
}

// A folder that cannot be deleted whole: both questions and the failure
// name it, the failure says why, and the list shows what is left of it,
// before F5 and after.
TEST_F(ShelfJourney, ShelfJourneyAFailedDeleteFolderSaysWhyAndListsWhatIsLeft)
{
    const std::string album = m_journey.Home() + "Holidays/", beach = album + "Beach/";
    fs::create_directories(beach);
    fs::create_directories(album + "City");
    CopyPhoto(0, beach + "a.jpg");
    CopyPhoto(1, beach + "b.jpg");
    fs::permissions(beach + "b.jpg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Start(beach + "/", album);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2; }, "the beach's photos"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ClickFolder("Beach");

    m_journey.OnMessage(IDYES, "Delete the folder and the subfolder");
    m_journey.OnMessage(IDYES, "All the file will be lost");
    m_journey.OnMessage(IDOK, "Error in delete the folder");
    ASSERT_TRUE(m_journey.Menu(32777));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 3u);
    EXPECT_EQ(m_journey.Messages()[0].text.rfind(beach, 0), 0u) << m_journey.Messages()[0].text;
    EXPECT_EQ(m_journey.Messages()[1].text.rfind(beach, 0), 0u) << m_journey.Messages()[1].text;
    EXPECT_EQ(m_journey.Messages()[2].text,
              "Error in delete the folder " + beach + "\n\n" + beach + "b.jpg: the file is read-only");

    std::vector<std::string> onDisk;
    for (const auto& item : fs::directory_iterator(beach))
        if (item.path().extension() == ".jpg")
            onDisk.push_back(item.path().filename().string());
    std::sort(onDisk.begin(), onDisk.end());
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(Captions(), onDisk) << "what is left of the folder";
    ::SetFocus(List().m_hWnd);
    m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), onDisk) << "after F5 too";
    m_journey.Close();
}

// Started again in Album mode on an album of folders: the album is
// selected and its folders are listed at once (the last visit is a Fixed
// Disk matter).
TEST_F(ShelfJourney, ShelfJourneyStartedInAlbumModeListsTheSelectedAlbum)
{
    const std::string album = m_journey.Home() + "Holidays/";
    fs::create_directories(album + "City");
    fs::create_directories(album + "Beach");
    CopyPhoto(0, album + "Beach/a.jpg");
    Start(album + "Beach//", album, shelf::CMainFrame::kModeAlbum);
    ASSERT_TRUE(m_journey.WaitIdle());
    const HTREEITEM selected = Tree().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(std::string(Tree().GetItemText(selected).GetString()), "Holidays");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Beach", "City"}));
    m_journey.Close();
}

// A camera photo chosen on the album's first start: the Properties pane
// shows its every line, the last (ISO) inside the list's visible area.
TEST_F(ShelfJourney, ShelfJourneyThePropertiesPaneShowsEveryLineOfACameraPhoto)
{
    const std::string folder = m_journey.Home() + "trip/";
    fs::create_directories(folder);
    CopyPhoto(2, folder + "d70.jpg");
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"d70.jpg"});
    CListCtrl& lines = m_frame->m_layout.m_exifBar.m_list;
    ASSERT_TRUE(lines.IsWindowVisible());
    int iso = lines.GetItemCount() - 1;
    while (iso >= 0 && !std::string(lines.GetItemText(iso, 0).GetString()).starts_with("ISO "))
        --iso;
    ASSERT_GE(iso, 0) << "an ISO line";
    CRect shown, line;
    lines.GetClientRect(&shown);
    ASSERT_TRUE(lines.GetItemRect(iso, &line, LVIR_BOUNDS));
    EXPECT_GE(line.top, shown.top);
    EXPECT_LE(line.bottom, shown.bottom) << "the ISO line is cut: the list is " << shown.Height() << " pixels high";
    m_journey.Close();
}

// Photos whose flash fired with other bits set, and whose shutter the
// camera wrote both ways or only as an APEX value: the Properties pane
// shows the photo's own values.
TEST_F(ShelfJourney, ShelfJourneyThePropertiesPaneShowsThePhotosOwnFlashAndShutter)
{
    using namespace exiftest;
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"flash9.jpg", {Short(37385, 9)}, "Yes"},
        {"flash15.jpg", {Short(37385, 15)}, "Yes"},
        {"flash16.jpg", {Short(37385, 16)}, "No"},
        {"flash1.jpg", {Short(37385, 1)}, "Yes"},
        {"both.jpg", {Rational(33434, 1, 160), SRational(37377, 738, 100)}, "1/160 s"},
        {"apex.jpg", {SRational(37377, 85, 10)}, "1/362 s"},
    };
    const std::string folder = m_journey.Home() + "flash/";
    fs::create_directories(folder);
    for (const Case& c : cases)
        ASSERT_FALSE(JpegWithExif(folder + c.name, c.entries).empty()) << c.name;
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == static_cast<int>(cases.size()) && ThumbnailsArrived(); },
                                    "the photos and their thumbnails"));
    ASSERT_TRUE(m_journey.WaitIdle());
    for (const Case& c : cases) {
        ChoosePhotos({c.name});
        const std::vector<std::string> lines = shelfjourney::PropertiesLines(*m_frame);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end())
            << c.name << " shows " << ::testing::PrintToString(lines);
    }
    m_journey.Close();
}

// In the detail view each photo's line shows its own flash and shutter: the
// same as a twin whose record already reads them right.
TEST_F(ShelfJourney, ShelfJourneyTheDetailLineShowsThePhotosOwnFlashAndShutter)
{
    using namespace exiftest;
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* twin;
        std::vector<Entry> twinEntries;
    };
    const std::vector<Case> cases = {
        {"flash9.jpg", {Short(37385, 9)}, "flash1.jpg", {Short(37385, 1)}},
        {"both.jpg", {Rational(33434, 1, 160), SRational(37377, 738, 100)}, "time160.jpg", {Rational(33434, 1, 160)}},
        {"apex.jpg", {SRational(37377, 85, 10)}, "time362.jpg", {Rational(33434, 1, 362)}},
    };
    const std::string folder = m_journey.Home() + "flash/";
    fs::create_directories(folder);
    for (const Case& c : cases) {
        ASSERT_FALSE(JpegWithExif(folder + c.name, c.entries).empty()) << c.name;
        ASSERT_FALSE(JpegWithExif(folder + c.twin, c.twinEntries).empty()) << c.twin;
    }
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == static_cast<int>(2 * cases.size()) && ThumbnailsArrived(); },
                                    "the photos and their thumbnails"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(m_journey.Menu(59410));
    ASSERT_TRUE(m_journey.WaitIdle());
    const QImage list = m_journey.Pixels(List().m_hWnd);
    // The shooting values start 480 pixels into the line; the focused
    // line's frame left out.
    auto shooting = [&](const char* caption) {
        for (int i = 0; i < Listed(); ++i)
            if (std::string(List().GetItem(i).text) == caption) {
                const RECT r = List().GetItemRect(i);
                return list.copy(r.left + 480, r.top + 2, r.right - r.left - 484, r.bottom - r.top - 4);
            }
        return QImage();
    };
    for (const Case& c : cases) {
        const QImage mine = shooting(c.name), twin = shooting(c.twin);
        ASSERT_FALSE(mine.isNull()) << c.name;
        EXPECT_TRUE(mine == twin) << c.name << " does not read as " << c.twin;
    }
    m_journey.Close();
}

// A folder renamed in the tree onto its sibling's name: the album says
// which name is in the way, and both folders stay as they were.
TEST_F(ShelfJourney, ShelfJourneyAFolderRenamedOntoASiblingsNameSaysSo)
{
    const std::string album = m_journey.Home() + "Holidays/";
    fs::create_directories(album + "City");
    fs::create_directories(album + "Beach");
    Start(album + "City//", album);
    ASSERT_TRUE(m_journey.WaitIdle());
    ClickFolder("City");
    ASSERT_TRUE(m_journey.Menu(32778));
    // The label's editor has the keyboard: the new name typed over the old, then Enter.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : qlafx::WidgetOf(Tree().m_hWnd)->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr) << "the label is being edited";
    const auto key = [&](int code, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, mods, text), release(QEvent::KeyRelease, code, mods, text);
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
    };
    key(Qt::Key_A, Qt::ControlModifier, {});
    for (const QChar c : QString("Beach"))
        key(c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    m_journey.OnMessage(IDOK, "already there");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text, album + "City/\n\nBeach: a folder of that name is already there.\n");
    EXPECT_TRUE(fs::is_directory(album + "City"));
    EXPECT_TRUE(fs::is_directory(album + "Beach"));
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City"}));
    m_journey.Close();
}

// Make Screen Saver on a folder that is not there, typed and Enter: the
// album says so, the dialog stays for another folder, and no settings are
// written.
TEST_F(ShelfJourney, ShelfJourneyMakeScreenSaverRefusesAMissingFolder)
{
    const std::string folder = m_journey.Home() + "Pictures/";
    fs::create_directories(folder);
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitIdle());
    const std::string missing = folder + "no such folder";
    bool stayed = false;
    m_journey.OnDialog("Make Screen Saver", [&](journey::DialogDriver& d) {
        d.Type(1004, missing);
        ::SetFocus(d.Item(1004));
        d.journey().Key(Qt::Key_Return);
        stayed = ::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd());
        if (stayed)
            d.Cancel();
    });
    m_journey.OnMessage(IDOK, "does not exist");
    ASSERT_TRUE(m_journey.Menu(32791));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(stayed) << "the dialog stays";
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text, missing + ": the folder does not exist.");
    EXPECT_FALSE(fs::exists(m_journey.ProgramFolder() + "ScrSvr.set"));
    m_journey.Close();
}

// A photo pasted onto one of its name, and Esc in the question whether to
// replace it: the answer is No, and the photo there stays as it was.
TEST_F(ShelfJourney, ShelfJourneyEscInConfirmFileReplaceKeepsTheFile)
{
    const std::string album = m_journey.Home() + "Holidays/";
    fs::create_directories(album + "Beach");
    fs::create_directories(album + "City");
    CopyPhoto(0, album + "Beach/sea.jpg");
    CopyPhoto(1, album + "City/sea.jpg");
    const std::string kept = Bytes(album + "City/sea.jpg");
    Start(album + "Beach//", album);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the beach's photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"sea.jpg"});
    m_journey.Key(Qt::Key_C, Qt::ControlModifier);
    ClickFolder("City");
    ::SetFocus(List().m_hWnd);
    bool closedByEsc = false;
    m_journey.OnMessageBox("already exists", [&](journey::DialogDriver& d) {
        d.journey().Key(Qt::Key_Escape);
        closedByEsc = !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd());
        if (!closedByEsc)
            d.Click(IDNO);
    });
    m_journey.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(closedByEsc) << "Esc answers the question";
    EXPECT_EQ(Bytes(album + "City/sea.jpg"), kept);
    m_journey.Close();
}

// Tags written into photos on a read-only file system: the message names
// each photo and says so in the system's words, the photos are as they
// were, and the tag set does not learn a tag that no photo took.
TEST_F(ShelfJourney, ShelfJourneyATagRefusedByAReadOnlyFileSystemSaysSoAndKeepsTheTagSet)
{
    const std::string folder = m_journey.Home() + "cd/";
    fs::create_directories(folder);
    if (!mounttest::MountReadOnly(folder, [&] {
            CopyPhoto(0, folder + "a.jpg");
            CopyPhoto(1, folder + "b.jpg");
        }))
        GTEST_SKIP() << "no read-only file system can be made here";
    const std::string before = Bytes(folder + "a.jpg");
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2; }, "the photos"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"a.jpg", "b.jpg"});
    const std::string tagSet = m_journey.ProgramFolder() + "TagSet.ql";
    const bool hadTagSet = fs::exists(tagSet);
    const std::string tagsBefore = hadTagSet ? Bytes(tagSet) : std::string();

    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "Harbour");
        d.Click(1127);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "Can not Edit/Add EXIF");
    ASSERT_TRUE(m_journey.Menu(32812));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(m_journey.Messages().empty());
    const std::string& text = m_journey.Messages().back().text;
    EXPECT_NE(text.find(folder + "a.jpg: Read-only file system"), std::string::npos) << text;
    EXPECT_NE(text.find(folder + "b.jpg: Read-only file system"), std::string::npos) << text;
    EXPECT_EQ(Bytes(folder + "a.jpg"), before);
    EXPECT_EQ(fs::exists(tagSet), hadTagSet);
    if (hadTagSet) {
        EXPECT_EQ(Bytes(tagSet), tagsBefore);
    }
    m_journey.Close();
}

// Copied and pasted into its own folder by the keys: the message names the
// file and says why nothing was pasted.
TEST_F(ShelfJourney, ShelfJourneyPasteIntoTheSameFolderSaysWhy)
{
    const std::string folder = m_journey.Home() + "trip/";
    fs::create_directories(folder);
    CopyPhoto(0, folder + "a.jpg");
    Start(folder + "/");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ChoosePhotos({"a.jpg"});
    m_journey.Key(Qt::Key_C, Qt::ControlModifier);
    m_journey.OnMessage(IDOK, "could not be pasted");
    m_journey.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(m_journey.Messages().empty());
    EXPECT_EQ(m_journey.Messages().back().text,
              "These files could not be pasted:\n\na.jpg: the source and the destination are the same file.\n");
    EXPECT_EQ(Captions(), std::vector<std::string>{"a.jpg"});
    m_journey.Close();
}

// Photos whose metadata is huge (an ICC profile in 200 segments, a 60 MB XMP
// packet in a TIFF's item, a PNG's text chunk, a JPEG's extended XMP): the
// album opens their folder at the photo, makes its thumbnail and shows its
// lines within a bound of its peak memory, as a camera photo's (its panes
// read the items alone, once).
struct HugeBlock {
    const char* name;
    bool (*write)(const std::string& path);
    friend std::ostream& operator<<(std::ostream& os, const HugeBlock& block) { return os << block.name; }
};

class ShelfHugeMetadataJourney : public ShelfJourney, public ::testing::WithParamInterface<HugeBlock> {
protected:
    void SetUp() override {} // its photos are made here, not taken from the corpus
};

TEST_P(ShelfHugeMetadataJourney, ShelfJourneyThePhotoShowsWithinBoundedMemory)
{
    const std::string folder = m_journey.Home() + "huge/", photo = folder + GetParam().name;
    fs::create_directories(folder);
    ASSERT_TRUE(GetParam().write(photo));
    Start(photo);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the photo"));
    ASSERT_TRUE(m_journey.WaitUntil(
        [&] {
            UINT w = 0, h = 0;
            if (const shelf::ThumbListItem item = List().GetItem(0); item.image)
                item.image->GetSize(&w, &h);
            return w > 0 && h > 0;
        },
        "its thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    CListCtrl& lines = m_frame->m_layout.m_exifBar.m_list;
    ASSERT_GT(lines.GetItemCount(), 0);
    EXPECT_EQ(std::string(lines.GetItemText(0, 0).GetString()), "64 x 64");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "the whole album, with the photo shown";
#endif
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Blocks, ShelfHugeMetadataJourney,
                         ::testing::Values(HugeBlock{"icc.jpg", hugeblocks::WriteIccJpeg},
                                           HugeBlock{"xmp.tif", hugeblocks::WriteXmpTiff},
                                           HugeBlock{"xmp.png", hugeblocks::WriteXmpPng},
                                           HugeBlock{"extended.jpg", hugeblocks::WriteExtendedXmpJpeg}),
                         [](const ::testing::TestParamInfo<HugeBlock>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
