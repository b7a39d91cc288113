/*
 * Drives the album's main window and its small dialogs through the same calls a user's clicks and
 * keys reach. The static layout and command-bar rules are checked first, on their own. After that,
 * each AlbumWindow test runs in a fixed order: SetUp builds an album of folders in a scratch
 * folder and points the globals at it, SaveAlbumProject optionally writes the project list and
 * profile keys, and Open builds a CMainFrame that reads them. Message boxes and modal dialogs are
 * answered through qlafx::SetModalHook, and folder questions through Pane().m_ask. AlbumOnDisk
 * walks the tree control to check that every item still points at a node the projects hold while
 * folders change on disk.
 */
#include "ShelfKitTestSupport.h"
#include "ShelfTestSupport.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/ImportClashDlg.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/MainFrame.h"
#include "album/shell/NewAlbumDlg.h"
#include "album/shell/NewFolderDlg.h"
#include "album/shell/RenameDlg.h"
#include "album/shell/SettingsDlg.h"
#include "album/shell/TipsDlg.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Wallpaper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// ---- the layout's arithmetic -----------------------------------------------------

TEST(LayoutGeometry, PanesForEachVisibility)
{
    // One expected set of rectangles per folder/EXIF visibility pair. An empty CRect is the
    // expected value for a pane that is not shown.
    struct Case {
        shelf::CLayoutWnd::Panes shown;
        CRect folder, exif, bar;
    };
    // With a 1000 x 600 client, a 300-wide left column and a 200-high EXIF bar: the folder pane
    // takes rows 0..400 of the column, the EXIF bar takes 400..600 under it, and the command bar
    // takes x 300..1000. If either left pane is alone, it fills the column's full height. With
    // neither, the command bar spans x 0..1000.
    const Case cases[] = {
        {{true, true}, CRect(0, 0, 300, 400), CRect(0, 400, 300, 600), CRect(300, 0, 1000, 600)},
        {{true, false}, CRect(0, 0, 300, 600), CRect(), CRect(300, 0, 1000, 600)},
        {{false, true}, CRect(), CRect(0, 0, 300, 600), CRect(300, 0, 1000, 600)},
        {{false, false}, CRect(), CRect(), CRect(0, 0, 1000, 600)},
    };
    for (const Case& c : cases) {
        // The arguments are width, height, left-column width, EXIF height and the visibility pair.
        // The failure message prints that pair so a failing row can be identified.
        const auto p = shelf::CLayoutWnd::Arrange(1000, 600, 300, 200, c.shown);
        EXPECT_EQ(p.folder, c.folder) << c.shown.folder << c.shown.exif;
        EXPECT_EQ(p.exif, c.exif) << c.shown.folder << c.shown.exif;
        EXPECT_EQ(p.bar, c.bar) << c.shown.folder << c.shown.exif;
    }
}

// The vertical separator sits at x = 300. The horizontal one sits at y = 600 - 200 = 400, and only
// inside the left column. Per the table, x 298..302 hits and 297 or 303 misses, and the same
// two-pixel band applies around y = 400.
TEST(LayoutGeometry, SeparatorHitsWithinThreePixels)
{
    using L = shelf::CLayoutWnd;
    // With only the folder pane there is no horizontal separator, so (100, 400) misses. With no
    // left pane there is no vertical separator either.
    const L::Panes both{true, true}, folderOnly{true, false}, none{false, false};
    struct Case {
        int x, y;
        L::Panes shown;
        int hit;
    };
    // Left column 300 wide; H = 600, EXIF bar 200 high: horizontal line at 400.
    const Case cases[] = {
        {300, 100, both, L::kDragVertical},   {298, 100, both, L::kDragVertical}, {302, 100, both, L::kDragVertical},
        {297, 100, both, L::kNoDrag},         {303, 100, both, L::kNoDrag},       {100, 400, both, L::kDragHorizontal},
        {100, 398, both, L::kDragHorizontal}, {100, 402, both, L::kDragHorizontal}, {100, 397, both, L::kNoDrag},
        {100, 403, both, L::kNoDrag},         {500, 400, both, L::kNoDrag},       {299, 400, both, L::kDragVertical},
        {100, 400, folderOnly, L::kNoDrag},   {300, 100, folderOnly, L::kDragVertical},
        {300, 100, none, L::kNoDrag},
    };
    // Argument order is x, y, client height, left width, EXIF height, panes. This differs from
    // Arrange's order.
    for (const Case& c : cases)
        EXPECT_EQ(L::HitTest(c.x, c.y, 600, 300, 200, c.shown), c.hit) << c.x << "," << c.y;
}

// Left width is clamped to at least 250 and at most size - 250, and the upper bound wins when the
// two cross. Worked: 100 in 1000 gives 250, 900 in 1000 gives 750, and 300 in 400 gives 150,
// because 400 - 250 is below 250.
TEST(LayoutGeometry, DragLimits)
{
    struct Case {
        int to, size, expected;
    };
    const Case widths[] = {{100, 1000, 250}, {600, 1000, 600}, {900, 1000, 750}, {300, 400, 150}};
    for (const Case& c : widths)
        EXPECT_EQ(shelf::CLayoutWnd::DraggedLeftWidth(c.to, c.size), c.expected) << c.to << " in " << c.size;
    // The EXIF bar's height is H - y: at least 250, at most H - 100.
    const Case heights[] = {{500, 1000, 500}, {900, 1000, 250}, {50, 1000, 900}, {100, 300, 200}};
    for (const Case& c : heights)
        EXPECT_EQ(shelf::CLayoutWnd::DraggedExifHeight(c.to, c.size), c.expected) << c.to << " in " << c.size;
}

// ---- the command bar's rules -----------------------------------------------------

TEST(CommandBarRules, ButtonsFollowTheFolderAndTheSelection)
{
    using S = shelf::CCommandBar::State;
    // Starts from a state where everything is open, present and selected. Each later case copies
    // it and changes one or two flags, so a failure points at that flag.
    S photo;
    photo.folderOpen = photo.selected = photo.folderHasParent = photo.folderHasPhotos = photo.projects = true;
    photo.selectedCount = 1;
    photo.selectedPhoto = true;
    photo.editorPresent = photo.developPresent = true;
    auto e = shelf::CCommandBar::ButtonRules(photo);
    EXPECT_TRUE(e.view && e.edit && e.del && e.parent && e.sort && e.import && e.importRaw && e.viewMode);
    EXPECT_TRUE(e.batch && e.print && e.search && e.slideShow);

    // A folder first in the selection turns off view, edit and delete. Print stays on only while a
    // photo is also selected.
    S folder = photo;
    folder.firstIsFolder = true;
    e = shelf::CCommandBar::ButtonRules(folder);
    EXPECT_FALSE(e.view || e.edit || e.del);
    EXPECT_TRUE(e.print) << "the photos selected with it are printed";
    EXPECT_TRUE(e.slideShow) << "the folder still holds photos";
    folder.selectedPhoto = false;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(folder).print) << "a folder alone is not printed";

    S noPhotos = photo;
    noPhotos.folderHasPhotos = false;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(noPhotos).slideShow);

    // With two photos selected, edit stays on even without the editor program, and view stays on.
    S two = photo;
    two.selectedCount = 2;
    two.editorPresent = false;
    EXPECT_TRUE(shelf::CCommandBar::ButtonRules(two).edit) << "two photos go to batch editing, editor or not";
    EXPECT_TRUE(shelf::CCommandBar::ButtonRules(two).view);

    // Without both programs, edit (one photo) and RAW import are off.
    S noEditor = photo;
    noEditor.editorPresent = noEditor.developPresent = false;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(noEditor).edit);
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(noEditor).importRaw);

    // In the timeline, the parent and import buttons are off even though the folder has a parent
    // and projects exist.
    S timeline = photo;
    timeline.timeline = true;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(timeline).parent);
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(timeline).import);

    S root = photo;
    root.folderHasParent = false;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(root).parent);

    S noProject = photo;
    noProject.projects = false;
    EXPECT_FALSE(shelf::CCommandBar::ButtonRules(noProject).import);

    // A default State has nothing open. Of the buttons checked here, only the view-mode one stays
    // on.
    S closed;
    e = shelf::CCommandBar::ButtonRules(closed);
    EXPECT_FALSE(e.view || e.edit || e.del || e.parent || e.sort || e.import);
    EXPECT_TRUE(e.viewMode);
}

// The old path's last extension always replaces whatever the typed name ends in. "my.beach.tif"
// loses only ".tif", and an old name without an extension strips the typed ".txt" as well. The
// case of the old extension is kept, as in ".JPG".
TEST(CommandBarRules, RenameKeepsTheOldExtension)
{
    struct Case {
        const char* old;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/IMG_1.jpg", "beach.png", "/p/beach.jpg"},
        {"/p/IMG_1.jpg", "beach", "/p/beach.jpg"},
        {"/p/IMG_1.JPG", "my.beach.tif", "/p/my.beach.JPG"},
        {"/p/a b/IMG 1.jpeg", "sea side", "/p/a b/sea side.jpeg"},
        {"/p/README", "notes.txt", "/p/notes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shelf::CCommandBar::RenamedPath(c.old, c.typed), c.expected) << c.typed;
}

// ---- the album window on a folder of camera photos ----------------------------------

class AlbumWindow : public shelfkit::ShelfWindowTest {
protected:
    // The album tree is the root plus Beach, City, City/Night and Empty, all under the scratch
    // folder. Project files, date albums and the program folder also point into scratch, so
    // nothing outside it is touched.
    void SetUp() override
    {
        ShelfWindowTest::SetUp();
        m_samples = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/";
        CQLImageCodec::Start();
        m_album = m_scratch.Path() + "Album/";
        for (const char* folder : {"", "Beach", "City", "City/Night", "Empty"})
            shelftest::MakeFolder(m_album + folder);
        // Date albums and project files go to the scratch folder.
        m_globals->m_folderSet = m_scratch.Path() + "FolderSet/";
        shelftest::MakeFolder(m_globals->m_folderSet);
        m_globals->m_scanner.m_programFolder = m_scratch.Path();
        // The folder pane's drive list is replaced so that the scratch folder is the only fixed
        // drive. The "Scratch(path)" labels the tests expect come from this entry.
        shelf::CFolderPane::s_driveSource = [this] {
            return std::vector<qlwin::FixedDrive>{{m_scratch.Path(), "Scratch"}};
        };
    }
    // The modal hook is cleared before the frame is destroyed, so no test lambda that captures
    // locals can answer a dialog raised during teardown. The IsWindow check covers tests that
    // closed the frame themselves.
    void TearDown() override
    {
        qlafx::SetModalHook({});
        if (m_frame && ::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        CQLImageCodec::Start();
        ShelfWindowTest::TearDown();
    }
    // The corpus-based tests skip when this sample is missing rather than fail.
    bool HaveCorpus() const { return fs::exists(m_samples + "Canon_40D.jpg"); }
    void CopyPhotos(const char* folder, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fs::copy_file(m_samples + name, m_album + folder + name);
    }
    // The album as the user's only project; mode 0 shows it.
    void SaveAlbumProject(int mode = shelf::CMainFrame::kModeAlbum)
    {
        shelf::ProjectList projects;
        auto project = std::make_unique<shelf::Project>();
        project->m_root.m_name = m_album;
        project->m_root.m_label = "Holidays";
        project->m_bLoaded = 1;
        projects.push_back(std::move(project));
        ASSERT_EQ(shelf::SaveProjectList(m_globals->m_folderSet, projects), 1);
        AfxGetApp()->WriteProfileInt("Project", "Number", 1);
        AfxGetApp()->WriteProfileInt("Project", "ShowAllFixedDisk", mode);
    }
    // m_frame is a raw pointer and is only destroyed through DestroyWindow in TearDown. The 1100 x
    // 700 size is what the separator and grab tests measure against.
    void Open()
    {
        m_frame = new shelf::CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_frame->MoveWindow(0, 0, 1100, 700);
        QCoreApplication::processEvents();
    }
    shelf::CFolderPane& Pane() { return m_frame->m_layout.m_folderPane; }
    shelf::CCommandBar& Bar() { return m_frame->m_layout.m_commandBar; }
    shelf::FolderNode* Current() { return m_globals->m_scanner.m_model.m_pCurrent; }
    std::string CurrentPath() { return Current() ? Current()->GetPath() : std::string(); }
    // Walks the first project's node tree one "/" segment at a time through FindChild. It returns
    // null as soon as a segment is missing. An empty path returns the root.
    shelf::FolderNode* Node(const std::string& relative)
    {
        shelf::FolderNode* node = &m_globals->m_projects.at(0)->m_root;
        std::string rest = relative;
        while (node && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            node = node->FindChild(rest.substr(0, slash).c_str());
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return node;
    }
    // As the user does it: the branches on the way are expanded (and so
    // listed), then the folder is clicked.
    void Select(const std::string& relative)
    {
        std::size_t slash = 0;
        while ((slash = relative.find('/', slash + 1)) != std::string::npos) {
            shelf::FolderNode* parent = Node(relative.substr(0, slash));
            ASSERT_NE(parent, nullptr) << relative;
            Pane().RefreshNode(parent->m_hItem);
            QCoreApplication::processEvents();
        }
        shelf::FolderNode* node = Node(relative);
        ASSERT_NE(node, nullptr) << relative;
        // A node without a tree item was never listed in the pane, so clicking it is impossible.
        // The test stops here instead of selecting nothing.
        ASSERT_NE(node->m_hItem, nullptr) << relative;
        Pane().SelectFolder(node->GetPath());
        WaitThumbnails();
    }
    // Waits for the scanner thread to go idle, then runs the posted results, so the list and
    // thumbnails reflect the newly opened folder.
    void WaitThumbnails()
    {
        m_globals->m_scanner.GetThread()->WaitIdle();
        QCoreApplication::processEvents();
    }
    // Back or Forward, then the posted selection.
    void Step(bool back)
    {
        if (back)
            Pane().GoBack();
        else
            Pane().GoForward();
        // The predicate is never true, so this only spends the pump time, letting the posted
        // selection that Back or Forward queues take effect.
        PumpUntil([] { return false; }, 100);
        WaitThumbnails();
    }
    // Names in the list's own order, not sorted, so the sort tests can check the order.
    std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Bar().m_list.GetItemCount(); ++i)
            names.push_back(Bar().m_list.GetItem(i).text);
        return names;
    }

    shelftest::ScratchFolder m_scratch;
    std::string m_samples;
    std::string m_album;
    shelf::CMainFrame* m_frame = nullptr;
};

// Album mode is asked for with no saved project, and the window starts in fixed-disk mode on the
// one scratch drive. Switching to album mode then only shows the message.
TEST_F(AlbumWindow, WithoutProjectsAlbumModeStartsInFixedDisk)
{
    AfxGetApp()->WriteProfileInt("Project", "ShowAllFixedDisk", shelf::CMainFrame::kModeAlbum);
    Open();
    EXPECT_EQ(Pane().m_mode, shelf::CMainFrame::kModeFixedDisk);
    ASSERT_EQ(m_globals->m_projects.size(), 1u) << "the one drive of the test";
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_label, "Scratch(" + m_scratch.Path() + ")");
    EXPECT_EQ(CurrentPath(), m_scratch.Path()) << "the first project's root opens";
    // Album mode without an album of the user's own says so and stays.
    std::string said;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        said = text ? text : "";
        return IDOK;
    });
    Pane().SwitchMode(shelf::CMainFrame::kModeAlbum);
    EXPECT_EQ(said, "You have not create any album.So you can not switch to album mode.");
    EXPECT_EQ(Pane().m_mode, shelf::CMainFrame::kModeFixedDisk);
}

TEST_F(AlbumWindow, ProjectListSavesOnlyTheUsersProjectsWithNumber)
{
    SaveAlbumProject(shelf::CMainFrame::kModeFixedDisk);
    Open();
    // Album projects come first, then the drive. The two are told apart by m_bLoaded, which is 0
    // for the drive, as the labels built below show.
    ASSERT_EQ(m_globals->m_projects.size(), 2u) << "the album and the drive";
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_label, "Holidays");
    // A second album of the user's; the drive is never saved.
    auto second = std::make_unique<shelf::Project>();
    second->m_root.m_name = m_album + "City/";
    second->m_root.m_label = "Town";
    second->m_bLoaded = 1;
    m_globals->m_projects.push_back(std::move(second));
    Pane().SaveProjects();
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Project", "Number", 0), 2u);
    EXPECT_TRUE(fs::exists(m_globals->m_folderSet + "Project1.set"));
    EXPECT_FALSE(fs::exists(m_globals->m_folderSet + "Project2.set"));
    // Reloading from what SaveProjects wrote must bring back both user albums before the drive.
    // BuildTree then rebuilds the items for the reloaded nodes.
    Pane().LoadProjects();
    std::vector<std::string> labels;
    for (const auto& p : m_globals->m_projects)
        labels.push_back(p->m_root.m_label + (p->m_bLoaded ? "" : " (drive)"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Holidays", "Town", "Scratch(" + m_scratch.Path() + ") (drive)"}));
    Pane().BuildTree();
}

TEST_F(AlbumWindow, HistoryBackAndForward)
{
    SaveAlbumProject();
    Open();
    ASSERT_EQ(Pane().m_mode, shelf::CMainFrame::kModeAlbum);
    ASSERT_EQ(CurrentPath(), m_album);
    // The letters mark the three visits that the Back and Forward steps below return through.
    Select("Beach"); // A
    Select("City");  // B
    Select("Empty"); // C
    const auto& entries = Pane().m_history.Entries();
    // After selecting Empty, the last entry is City, the folder just left, written with two
    // trailing separators. The current folder is not among the entries.
    ASSERT_EQ(entries.back(), m_album + "City//") << "entries end in two separators";
    EXPECT_TRUE(m_frame->IsCommandEnabled(32815));
    EXPECT_FALSE(m_frame->IsCommandEnabled(32816));
    Step(true);
    EXPECT_EQ(CurrentPath(), m_album + "City/");
    Step(true);
    EXPECT_EQ(CurrentPath(), m_album + "Beach/");
    // Forward must move the position within the existing entries without appending one, so the
    // count is taken here and compared after the step.
    const std::size_t count = Pane().m_history.Entries().size();
    Step(false);
    EXPECT_EQ(CurrentPath(), m_album + "City/");
    EXPECT_EQ(Pane().m_history.Entries().size(), count) << "LocatePhoto's changes add no entry";
    EXPECT_TRUE(m_frame->IsCommandEnabled(32816));
    // Back twice, then a new folder: the forward entries go.
    Step(true);
    Select("City/Night");
    EXPECT_FALSE(Pane().m_history.CanGoForward());
    EXPECT_EQ(Pane().m_history.Entries().back(), m_album + "Beach//");
}

TEST_F(AlbumWindow, ParentButtonAndLeavingAnEmptyFolder)
{
    SaveAlbumProject();
    Open();
    Select("Empty");
    Select("City/Night");
    // A folder whose list was empty keeps -1 as its first visible item once left.
    EXPECT_EQ(Node("Empty")->m_nListPos, -1) << "an empty list has no first visible item";
    ASSERT_TRUE(Bar().m_parent.IsWindowEnabled());
    Bar().SendMessage(WM_COMMAND, shelf::CCommandBar::kParentFolder);
    // The parent command completes through posted messages, so the test pumps until City is open
    // or 3000 passes.
    PumpUntil([&] { return CurrentPath() == m_album + "City/"; }, 3000);
    EXPECT_EQ(CurrentPath(), m_album + "City/");
}

TEST_F(AlbumWindow, LastVisitIsLocatedAtTheNextStartInFixedDisk)
{
    AfxGetApp()->WriteProfileInt("Project", "ShowAllFixedDisk", shelf::CMainFrame::kModeFixedDisk);
    // The stored last visit uses the same two-separator form as history entries. At start it must
    // open City/Night without adding itself as a history entry.
    AfxGetApp()->WriteProfileString("Project", "LastVisit", (m_album + "City/Night//").c_str());
    Open();
    PumpUntil([&] { return CurrentPath() == m_album + "City/Night/"; }, 5000);
    EXPECT_EQ(CurrentPath(), m_album + "City/Night/");
    EXPECT_TRUE(Pane().m_history.Entries().empty() ||
                Pane().m_history.Entries().back() != m_album + "City/Night//");
}

TEST_F(AlbumWindow, SeparatorDragWritesBothKeysOnEveryMove)
{
    Open();
    shelf::CLayoutWnd& layout = m_frame->m_layout;
    CRect client;
    layout.GetClientRect(&client);
    // Feeds a mouse message through the layout's PreTranslateMessage. The return value shows
    // whether the layout took it as part of a separator drag.
    auto send = [&](UINT message, int x, int y) {
        MSG msg{};
        msg.hwnd = layout.m_hWnd;
        msg.message = message;
        msg.lParam = MAKELPARAM(x, y);
        return layout.PreTranslateMessage(&msg);
    };
    // Over the separator the pointer becomes the sizing arrow, elsewhere not.
    auto cursorAt = [&](int x, int y) {
        POINT at{x, y};
        layout.ClientToScreen(&at);
        QCursor::setPos(at.x, at.y);
        layout.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(layout.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor();
    };
    EXPECT_EQ(cursorAt(layout.m_leftWidth + 2, 100), ::LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_NE(cursorAt(400, 100), ::LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_FALSE(send(WM_LBUTTONDOWN, 400, 100)) << "not over a separator";
    EXPECT_TRUE(send(WM_LBUTTONDOWN, layout.m_leftWidth + 2, 100));
    // Dragging left to x = 100 is clamped to the 250 minimum from DraggedLeftWidth.
    EXPECT_TRUE(send(WM_MOUSEMOVE, 100, 100));
    EXPECT_EQ(layout.m_leftWidth, 250);
    EXPECT_TRUE(send(WM_MOUSEMOVE, 420, 100));
    EXPECT_EQ(layout.m_leftWidth, 420);
    // Both separator keys are written on each move, the untouched EXIF height included.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Interface", "qlaHSep", 0), 420u);
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Interface", "qlaVSep", 0), static_cast<UINT>(layout.m_exifHeight));
    CRect pane;
    Pane().GetWindowRect(&pane);
    EXPECT_EQ(pane.Width(), 420);
    EXPECT_TRUE(send(WM_LBUTTONUP, 420, 100));
    // After the button is released, moves are no longer taken.
    EXPECT_FALSE(send(WM_MOUSEMOVE, 500, 100)) << "the drag ended";
    // Without the folder pane the EXIF bar takes the left column; hiding
    // it too gives the command bar the whole window.
    m_frame->SendMessage(WM_COMMAND, 32771);
    CRect exif;
    layout.m_exifBar.GetWindowRect(&exif);
    // With the folder pane hidden, the EXIF bar takes the whole 420-wide left column at full
    // client height.
    EXPECT_EQ(exif.Width(), 420);
    EXPECT_EQ(exif.Height(), client.Height());
    m_frame->SendMessage(WM_COMMAND, 32772);
    EXPECT_FALSE(layout.m_exifBar.IsWindowVisible());
    CRect bar;
    Bar().GetWindowRect(&bar);
    EXPECT_EQ(bar.Width(), client.Width());
    // With both left panes hidden there is no separator to grab at x = 420.
    EXPECT_FALSE(send(WM_LBUTTONDOWN, 420, 100));
}

TEST_F(AlbumWindow, RenameTakesTheNameAndNeverReplaces)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CopyPhotos("Beach/", {"Canon_40D.jpg", "Nikon_D70.jpg"});
    SaveAlbumProject();
    Open();
    Select("Beach");
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"Canon_40D.jpg", "Nikon_D70.jpg"}));
    auto rename = [&](const char* typed) {
        // Message boxes, with a null dialog, are answered IDOK only for text 12. Any other message
        // runs as usual, so an unexpected message shows up as a failure instead of being answered
        // silently.
        qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char* text, UINT) {
            if (!dialog)
                return text && std::string(text) == theAlbumTexts.GetText(12) ? IDOK : qlafx::kModalRun;
            EXPECT_STREQ(caption, "New Name");
            dialog->SetDlgItemText(1007, typed);
            dialog->SendMessage(WM_COMMAND, IDOK);
            return IDOK;
        });
        Bar().m_list.SelectItem(0, 0);
        Bar().Rename();
        qlafx::SetModalHook({});
    };
    std::string said;
    // The typed ".png" is dropped and the old ".jpg" kept, so the file becomes Sunset.jpg.
    rename("Sunset.png");
    EXPECT_TRUE(fs::exists(m_album + "Beach/Sunset.jpg"));
    EXPECT_FALSE(fs::exists(m_album + "Beach/Canon_40D.jpg"));
    EXPECT_EQ(Bar().m_list.ItemPath(0), m_album + "Beach/Sunset.jpg");
    const std::string nikon = shelftest::ReadBytes(m_album + "Beach/Nikon_D70.jpg");
    int messages = 0;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
        if (!dialog) {
            said = text ? text : "";
            ++messages;
            return IDOK;
        }
        // "Nikon_D70" plus the kept ".jpg" is the other photo's name. The rename is refused with
        // exactly one message naming the file in the way, and both files are left as they were.
        dialog->SetDlgItemText(1007, "Nikon_D70");
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    Bar().m_list.SelectItem(0, 0);
    Bar().Rename();
    qlafx::SetModalHook({});
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(said, std::string(theAlbumTexts.GetText(12)) + "\n\nNikon_D70.jpg: a file of that name is already there.\n")
        << "names what is in the way";
    EXPECT_TRUE(fs::exists(m_album + "Beach/Sunset.jpg"));
    EXPECT_EQ(shelftest::ReadBytes(m_album + "Beach/Nikon_D70.jpg"), nikon) << "nothing is overwritten";
    // A name longer than a file's name can be says so.
    messages = 0;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
        if (!dialog) {
            said = text ? text : "";
            ++messages;
            return IDOK;
        }
        // 300 characters plus ".jpg" exceeds the 255-byte limit the message states, so the rename
        // is refused before anything is moved.
        dialog->SetDlgItemText(1007, std::string(300, 'n').c_str());
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    Bar().m_list.SelectItem(0, 0);
    Bar().Rename();
    qlafx::SetModalHook({});
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(said, std::string(theAlbumTexts.GetText(12)) +
                        "\n\nThe name is too long: a file's name holds at most 255 bytes.");
    EXPECT_TRUE(fs::exists(m_album + "Beach/Sunset.jpg"));
}

TEST_F(AlbumWindow, FolderRenameByLabelAndRootRefused)
{
    SaveAlbumProject();
    Open();
    Select("City");
    shelf::FolderNode* city = Node("City");
    // Renaming by label moves the folder on disk together with its subfolders, relabels the node
    // and updates the open path, because City was the open folder.
    EXPECT_TRUE(Pane().RenameFolder(city->m_hItem, "Town"));
    EXPECT_TRUE(fs::is_directory(m_album + "Town/Night"));
    EXPECT_EQ(city->m_label, "Town");
    EXPECT_EQ(CurrentPath(), m_album + "Town/");
    std::string said;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        said = text ? text : "";
        return IDOK;
    });
    // The target "Beach" already exists, so the rename fails, the message names both folders, and
    // the label stays "Town".
    EXPECT_FALSE(Pane().RenameFolder(city->m_hItem, "Beach")) << "onto an existing folder";
    EXPECT_EQ(said, m_album + "Town/\n\nBeach: a folder of that name is already there.\n");
    EXPECT_TRUE(fs::is_directory(m_album + "Beach"));
    EXPECT_EQ(city->m_label, "Town");
    // A project root cannot be renamed. The message is text 11 and the call returns false.
    EXPECT_FALSE(Pane().RenameFolder(m_globals->m_projects[0]->m_root.m_hItem, "Other"));
    EXPECT_EQ(said, theAlbumTexts.GetText(11));
}

TEST_F(AlbumWindow, DeleteFolderAsksTwiceAndRebuilds)
{
    SaveAlbumProject();
    Open();
    Select("City/Night");
    std::vector<std::string> asked;
    int answers = 0;
    // The first question is answered Yes and the second No. This proves that two questions are
    // asked and that the No at the second one keeps the folder.
    Pane().m_ask = [&](const char* text, const char* caption) {
        asked.push_back(std::string(caption) + ":" + text);
        return ++answers == 1 ? IDYES : IDNO;
    };
    Pane().DeleteSelectedFolder();
    EXPECT_TRUE(fs::exists(m_album + "City/Night")) << "No at the second question";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Warning!:" + m_album + "City/Night/\n\n" + theAlbumTexts.GetText(0));
    EXPECT_EQ(asked[1], "Warning!:" + m_album + "City/Night/\n\n" + theAlbumTexts.GetText(9));
    Pane().m_ask = [](const char*, const char*) { return IDYES; };
    Pane().DeleteSelectedFolder();
    EXPECT_FALSE(fs::exists(m_album + "City/Night"));
    EXPECT_EQ(Node("City/Night"), nullptr);
    ASSERT_NE(Node("City"), nullptr);
    // The deletion rebuilds the tree, so City's node must have a new item, and the open folder
    // must not be left pointing at a node without one.
    EXPECT_NE(Node("City")->m_hItem, nullptr) << "the tree was built again";
    EXPECT_TRUE(Current() == nullptr || Current()->m_hItem != nullptr) << "no dangling folder";
    // A root is refused without a question.
    asked.clear();
    // Selecting a project root and deleting must return before any question is asked.
    Pane().m_tree.SelectItem(m_globals->m_projects[0]->m_root.m_hItem);
    Pane().DeleteSelectedFolder();
    EXPECT_TRUE(asked.empty());
}

TEST_F(AlbumWindow, ExpandingAnAncestorKeepsTheOpenFolder)
{
    SaveAlbumProject();
    Open();
    Select("City/Night");
    shelf::FolderNode* city = Node("City");
    // Re-listing an ancestor of the open folder rebuilds its children. The open folder is found
    // again by path once the expansion's posted work runs.
    Pane().RefreshNode(city->m_hItem);
    QCoreApplication::processEvents(); // the selection follows once the expansion is over
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(CurrentPath(), m_album + "City/Night/");
    EXPECT_EQ(Pane().GetSelectedNode(), Current()) << "found again by path";
    // The open folder gone from the disk: closed, list emptied.
    fs::remove_all(m_album + "City/Night");
    // Refreshing after the open folder is gone from disk must close it: there is no current node
    // and the list is emptied.
    Pane().RefreshNode(city->m_hItem);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Bar().m_list.GetItemCount(), 0);
}

TEST_F(AlbumWindow, FilesDroppedOnAFolderMoveAfterTheQuestion)
{
    SaveAlbumProject();
    Open();
    shelftest::WriteBytes(m_scratch.Path() + "a.txt", "a");
    Pane().m_tree.Expand(m_globals->m_projects[0]->m_root.m_hItem, TVE_EXPAND);
    shelf::FolderNode* beach = Node("Beach");
    CRect item;
    ASSERT_TRUE(Pane().m_tree.GetItemRect(beach->m_hItem, &item, TRUE));
    std::string asked;
    // The move question is answered Yes. Its caption and text are kept so the folder label in the
    // question can be checked.
    Pane().m_ask = [&](const char* text, const char* caption) {
        asked = std::string(caption) + ":" + text;
        return IDYES;
    };
    QWidget* tree = qlafx::WidgetOf(Pane().m_tree.m_hWnd);
    // The drop lands on the centre of Beach's item rectangle, which is how the target folder is
    // picked.
    SendFileDrop(tree, {QUrl::fromLocalFile(QString::fromStdString(m_scratch.Path() + "a.txt"))},
                 QPoint(item.CenterPoint().x, item.CenterPoint().y));
    PumpUntil([&] { return fs::exists(m_album + "Beach/a.txt"); }, 3000);
    EXPECT_EQ(asked, "Move File(s):Move file(s) to folder 'Beach'?");
    EXPECT_TRUE(fs::exists(m_album + "Beach/a.txt"));
    EXPECT_FALSE(fs::exists(m_scratch.Path() + "a.txt"));
}

// The editor gets the path as one argument; the RAW converter gets -f and
// the folder, the window waits, and the list shows what it wrote.
TEST_F(AlbumWindow, EditAndDevelopStartTheirPrograms)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    shelftest::MakeFolder(m_album + "Beach/With Blanks");
    fs::copy_file(m_samples + "Canon_40D.jpg", m_album + "Beach/With Blanks/My Photo.jpg");
    SaveAlbumProject();
    Open();
    Select("Beach/With Blanks");
    Bar().m_editorProgram = QUILLO_STANDIN_PROGRAM;
    Bar().m_developProgram = QUILLO_STANDIN_PROGRAM;
    const std::string log = m_scratch.Path() + "standin.log";
    // The started program inherits the environment at start, so these variables must be set before
    // the command is sent.
    setenv("QUILLO_STANDIN_LOG", log.c_str(), 1);
    Bar().m_list.SelectItem(0, 0);
    Bar().UpdateButtons();
    ASSERT_TRUE(Bar().m_edit.IsWindowEnabled());
    ASSERT_TRUE(m_frame->IsCommandEnabled(32780));
    m_frame->SendMessage(WM_COMMAND, 32780);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(log); }, 10000));
    // The log is expected to hold the program's name line, then the photo path as one line, even
    // though it contains spaces.
    EXPECT_EQ(shelftest::ReadBytes(log), "QuilloEditor\n" + m_album + "Beach/With Blanks/My Photo.jpg\n");
    fs::remove(log);
    setenv("QUILLO_STANDIN_COPY", (m_samples + "Nikon_D70.jpg").c_str(), 1);
    Bar().SendMessage(WM_COMMAND, shelf::CCommandBar::kImportRaw);
    // The window goes on while the converter runs, and shows what it wrote
    // once it ended.
    std::vector<std::string> names;
    // The list is sorted before counting, because the converted file may appear in either order
    // relative to the original.
    EXPECT_TRUE(PumpUntil(
        [&] {
            names = ListNames();
            std::sort(names.begin(), names.end());
            return names.size() == 2;
        },
        10000));
    // The RAW converter gets "-f" and the folder with its trailing slash as separate arguments.
    EXPECT_EQ(shelftest::ReadBytes(log), "QuilloDevelop\n-f\n" + m_album + "Beach/With Blanks/\n");
    EXPECT_EQ(names, (std::vector<std::string>{"My Photo.jpg", "converted.jpg"})) << "listing reloaded";
    unsetenv("QUILLO_STANDIN_LOG");
    unsetenv("QUILLO_STANDIN_COPY");
    // Without the programs, the buttons are off.
    Bar().m_editorProgram = m_scratch.Path() + "none";
    Bar().m_developProgram = m_scratch.Path() + "none";
    Bar().UpdateButtons();
    EXPECT_FALSE(Bar().m_edit.IsWindowEnabled());
    EXPECT_FALSE(Bar().m_importRaw.IsWindowEnabled());
    EXPECT_FALSE(m_frame->IsCommandEnabled(32780));
}

TEST_F(AlbumWindow, WallpaperGoesToTheUsersDataFolder)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CopyPhotos("Beach/", {"Canon_40D.jpg"});
    SaveAlbumProject();
    Open();
    Select("Beach");
    // The data folder is redirected into scratch, so the written picture lands at a known path
    // under it.
    setenv("XDG_DATA_HOME", (m_scratch.Path() + "data").c_str(), 1);
    const std::string expected = m_scratch.Path() + "data/quillo/Quillo Wallpaper.bmp";
    std::string said;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        said = text ? text : "";
        return IDOK;
    });
    // The desktop takes the picture, then refuses it.
    for (const BOOL accept : {TRUE, FALSE}) {
        std::mutex mutex;
        std::string set;
        // The hook runs on the worker that makes the picture, so the path it receives is shared
        // through the mutex.
        qlwin::SetWallpaperHook([&](const char* path) {
            std::lock_guard lock(mutex);
            set = path;
            return accept;
        });
        said.clear();
        Bar().m_list.SelectItem(0, 0);
        // Made on a worker: the command returns at once and the window goes on.
        m_frame->SendMessage(WM_COMMAND, 32793);
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard lock(mutex);
            return !set.empty();
        }));
        // When the picture is accepted, no message is expected, so the wait is short. When it is
        // refused, the wait is long enough for the worker's message to arrive.
        PumpUntil([&] { return !said.empty(); }, accept ? 200 : 5000);
        qlwin::SetWallpaperHook({});
        EXPECT_EQ(set, expected);
        EXPECT_EQ(said, accept ? "" : "Can not set desktop wallpaper!\nthe desktop refused it");
    }
    unsetenv("XDG_DATA_HOME");
    int w = 0, h = 0;
    // The saved picture is expected to match the screen's size.
    EXPECT_EQ(CQLImageCodec::GetFileShape(expected.c_str(), &w, &h), 1);
    EXPECT_EQ(w, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(h, ::GetSystemMetrics(SM_CYSCREEN));
}

// The Album tab with the tree open and a selection among the thumbnails;
// then the Timeline tab with the months of those photos.
TEST_F(AlbumWindow, GrabAlbumAndTimeline)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CopyPhotos("Beach/", {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Kodak_CX7530.jpg",
                          "Canon_PowerShot_S40.jpg", "Konica_Minolta_DiMAGE_Z3.jpg"});
    CopyPhotos("City/", {"Canon_DIGITAL_IXUS_400.jpg", "Nikon_COOLPIX_P1.jpg", "Fujifilm_FinePix6900ZOOM.jpg"});
    SaveAlbumProject();
    Open();
    Select("City");
    Select("Beach");
    Pane().m_tree.Expand(Node("City")->m_hItem, TVE_EXPAND);
    // Item 1 is selected, then item 2 is added with the Ctrl flag, giving the grab a multiple
    // selection.
    Bar().m_list.SelectItem(0, 1);
    Bar().m_list.SelectItem(MK_CONTROL, 2);
    PumpUntil([] { return false; }, 300);
    QWidget* frame = qlafx::WidgetOf(m_frame->m_hWnd);
    EXPECT_FALSE(shelfkit::SaveGrab(frame->grab().toImage(), "shelf_window").empty());
    // The thumbnail thread filed the photos under their months.
    Pane().SwitchMode(shelf::CMainFrame::kModeTimeline);
    ASSERT_EQ(Pane().m_mode, shelf::CMainFrame::kModeTimeline);
    ASSERT_GT(Pane().m_timeline.GetItemCount(), 1);
    EXPECT_EQ(m_frame->m_paneMode, shelf::CMainFrame::kModeTimeline);
    Pane().m_timeline.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Selecting the first month opens the folder TimelineFolder() + month + "/". The wait allows
    // up to 10000 for it to be opened.
    const std::string month = Pane().TimelineFolder() + Pane().m_timeline.GetItemText(0, 0).GetString() + "/";
    PumpUntil([&] { return CurrentPath() == month; }, 10000);
    EXPECT_EQ(CurrentPath(), month);
    WaitThumbnails();
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(shelfkit::SaveGrab(frame->grab().toImage(), "shelf_timeline").empty());
    EXPECT_FALSE(Bar().m_parent.IsWindowEnabled()) << "no parent folder in the Timeline";
    // Back to Fixed Disk: the folder left for the Timeline comes back.
    Pane().SwitchMode(shelf::CMainFrame::kModeFixedDisk);
    // Leaving the timeline reopens Beach, the folder open before the switch, without recording a
    // history entry for it.
    PumpUntil([&] { return CurrentPath() == m_album + "Beach/"; }, 10000);
    EXPECT_EQ(CurrentPath(), m_album + "Beach/");
    EXPECT_TRUE(Pane().m_history.Entries().empty()) << "no entry for the folder left";
}

// Delete Album: No keeps everything; Yes drops the project from the saved
// list and closes the window through its close sequence.
TEST_F(AlbumWindow, DeleteAlbumDropsTheProjectAndCloses)
{
    SaveAlbumProject();
    Open();
    Select("City");
    std::string asked;
    int answer = IDNO;
    // The hook returns `answer` for every dialog and message. The first command gets No and must
    // change nothing. The second gets Yes.
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char* text, UINT) {
        if (!dialog)
            asked = std::string(caption) + ":" + (text ? text : "");
        return answer;
    });
    m_frame->SendMessage(WM_COMMAND, 32796);
    EXPECT_EQ(asked, std::string("Warning:") + theAlbumTexts.GetText(62));
    EXPECT_EQ(m_globals->m_projects.size(), 1u);
    EXPECT_EQ(CurrentPath(), m_album + "City/");
    answer = IDYES;
    // The handle is kept because the frame closes itself through its own close path.
    const HWND frame = m_frame->m_hWnd;
    m_frame->SendMessage(WM_COMMAND, 32796);
    PumpUntil([&] { return !::IsWindow(frame); }, 5000);
    qlafx::SetModalHook({});
    EXPECT_FALSE(::IsWindow(frame)) << "closed as Exit closes";
    // The window is gone, so m_frame is cleared to keep TearDown from touching it.
    m_frame = nullptr;
    EXPECT_TRUE(m_globals->m_projects.empty());
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Project", "Number", 9), 0u);
    // Deleting the album removes only the project. Its folders stay on disk.
    EXPECT_TRUE(fs::is_directory(m_album + "City")) << "the folders stay";
}

TEST_F(AlbumWindow, SortCommandsFollowTheBar)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CopyPhotos("Beach/", {"Nikon_D70.jpg", "Canon_40D.jpg"});
    SaveAlbumProject();
    Open();
    Select("Beach");
    // The sort commands are only enabled once every list entry has been read.
    ASSERT_TRUE(m_frame->IsCommandEnabled(32800)) << "every entry is complete";
    m_frame->SendMessage(WM_COMMAND, 32800);
    EXPECT_EQ(Bar().m_sortMode, 1);
    m_frame->SendMessage(WM_COMMAND, 32799);
    EXPECT_EQ(Bar().m_sortMode, 0);
    // Mode 0 lists the names in ascending order, whatever order the files were copied in.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Canon_40D.jpg", "Nikon_D70.jpg"}));
}

// ---- the small dialogs ----------------------------------------------------------------

TEST_F(AlbumWindow, NewFolderMakesTheSubfolderAndItsItem)
{
    SaveAlbumProject();
    Open();
    Select("Beach");
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "New Folder");
        // The hook fills the name field and presses OK from inside the modal run, then reports
        // IDOK.
        dialog->SetDlgItemText(1002, "Sunsets");
        grabbed = shelfkit::GrabDialog(dialog, "shelf_new_folder");
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    m_frame->SendMessage(WM_COMMAND, 32773);
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    // The new folder is made under the open folder on disk and also gets a node and a tree item at
    // once.
    EXPECT_TRUE(fs::is_directory(m_album + "Beach/Sunsets"));
    ASSERT_NE(Node("Beach/Sunsets"), nullptr);
    EXPECT_NE(Node("Beach/Sunsets")->m_hItem, nullptr);
}

TEST_F(AlbumWindow, NewAlbumNamesAndFolders)
{
    Open();
    struct Case {
        const char* name;
        bool newFolder;
        bool ends;
        std::string result;
    };
    const Case cases[] = {
        {"My:Trip", true, true, m_album + "My_Trip"},
        {"a\"b'c*d/e?f\\g~h", true, true, m_album + "a_b_c_d_e_f_g_h"},
        {"Here", false, true, m_album},
        {"", true, false, ""},
    };
    for (const Case& c : cases) {
        std::string said;
        bool grabbed = false;
        // A fresh dialog per case, so no result or field carries over from the previous case.
        shelf::CNewAlbumDlg dlg(m_frame);
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
            if (!dialog) {
                said = text ? text : "";
                return IDOK;
            }
            dialog->SetDlgItemText(1002, c.name);
            dialog->SetDlgItemText(1004, m_album.c_str());
            dialog->CheckDlgButton(1006, c.newFolder);
            // The grab is taken only in the empty-name case, so it shows the dialog as it stays
            // open.
            if (c.newFolder && !c.ends)
                grabbed = !shelfkit::GrabDialog(dialog, "shelf_new_album").empty();
            dialog->SendMessage(WM_COMMAND, IDOK);
            return IDCANCEL;
        });
        const int result = static_cast<int>(dlg.DoModal());
        qlafx::SetModalHook({});
        if (c.ends) {
            EXPECT_EQ(result, IDOK) << c.name;
            EXPECT_EQ(dlg.m_result, c.result) << c.name;
            EXPECT_TRUE(said.empty());
            EXPECT_TRUE(fs::is_directory(c.result)) << c.result;
        } else {
            EXPECT_EQ(said, theAlbumTexts.GetText(2));
            EXPECT_TRUE(grabbed);
        }
    }
}

TEST_F(AlbumWindow, NewAlbumCommandAddsTheProject)
{
    Open();
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        if (!dialog)
            return IDOK;
        dialog->SetDlgItemText(1002, "Holidays");
        dialog->SetDlgItemText(1004, m_album.c_str());
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    m_frame->SendMessage(WM_COMMAND, 32774);
    qlafx::SetModalHook({});
    // The New Album command both saves the count of 1 and makes the project the first one, so its
    // folders become nodes at once.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Project", "Number", 0), 1u);
    ASSERT_FALSE(m_globals->m_projects.empty());
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_label, "Holidays");
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_name, m_album);
    EXPECT_NE(Node("City"), nullptr);
}

// The question of an import onto a taken name, as the person sees it: the
// name and the folder in its words, Keep both the button Enter presses, and
// the answer chosen with "for all".
TEST_F(AlbumWindow, ImportOntoATakenNameAsks)
{
    Open();
    std::string grabbed, text;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        if (!dialog)
            return IDOK;
        text = shelfkit::ItemText(dialog, shelf::CImportClashDlg::kText);
        // Keep both must hold the focus when the dialog opens, so Enter picks it.
        EXPECT_EQ(::GetFocus(), dialog->GetDlgItem(shelf::CImportClashDlg::kKeepBoth)->m_hWnd);
        dialog->CheckDlgButton(shelf::CImportClashDlg::kForAll, BST_CHECKED);
        grabbed = shelfkit::GrabDialog(dialog, "shelf_import_clash");
        dialog->SendMessage(WM_COMMAND, shelf::CImportClashDlg::kReplace);
        return IDOK;
    });
    const std::string folder = m_album + "Holidays in the mountains with the family/Day three, the lake/";
    // A long folder name is used so the grab shows how the question wraps.
    shelf::CImportClashDlg question("IMG_0001.JPG", folder, m_frame);
    question.DoModal();
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    EXPECT_NE(text.find("'IMG_0001.JPG' is already in " + folder), std::string::npos) << text;
    EXPECT_EQ(question.m_answer, shelf::CImportClashDlg::kAnswerReplace);
    EXPECT_TRUE(question.m_forAll);
}

TEST_F(AlbumWindow, ImportChoicesAndTheCameraTip)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    SaveAlbumProject();
    Open();
    Select("Beach");
    // From Disk: the chosen files are copied into the open folder.
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        if (!dialog)
            return IDOK;
        if (auto* files = dynamic_cast<CFileDialog*>(dialog)) {
            // The file dialog must allow several files. AnswerFileDialog fills in both samples as
            // the choice.
            EXPECT_TRUE(files->m_ofn.Flags & OFN_ALLOWMULTISELECT);
            qlafx::AnswerFileDialog(*files, {m_samples + "Canon_40D.jpg", m_samples + "Nikon_D70.jpg"});
            return IDOK;
        }
        EXPECT_STREQ(caption, "Import Photos");
        // The camera/scanner button is enabled only when the frame reports IsLoaded.
        EXPECT_EQ(dialog->GetDlgItem(shelf::CImportPhotosDlg::kFromCamera)->IsWindowEnabled(), m_frame->IsLoaded())
            << "scanning is offered when there is a source manager";
        grabbed = shelfkit::GrabDialog(dialog, "shelf_import");
        dialog->SendMessage(WM_COMMAND, shelf::CImportPhotosDlg::kFromDisk);
        return IDOK;
    });
    ASSERT_TRUE(m_frame->IsCommandEnabled(32779));
    m_frame->SendMessage(WM_COMMAND, 32779);
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Canon_40D.jpg", "Nikon_D70.jpg"}));
    // Command 12 answers 1, the camera 0 after its tip; a cleared check box
    // means the tip is not shown again.
    struct Case {
        UINT command;
        int tipAnswer;
        int source;
        int importKey;
        int tips;
    };
    const Case cases[] = {
        {shelf::CImportPhotosDlg::kFromScanner, 1, 1, 1, 0},
        {shelf::CImportPhotosDlg::kFromCamera, 1, 0, 1, 1},
        {shelf::CImportPhotosDlg::kFromCamera, 0, 0, 0, 1},
        {shelf::CImportPhotosDlg::kFromCamera, 1, 0, 0, 0},
    };
    // The tip hook is a captureless lambda, so its count and answer have to be statics that it can
    // reach.
    static int tips = 0;
    static int tipAnswer = 0;
    for (const Case& c : cases) {
        tips = 0;
        tipAnswer = c.tipAnswer;
        shelf::CImportPhotosDlg dlg(m_frame);
        dlg.m_showTip = [](const char* page, const char* caption, int check) {
            EXPECT_STREQ(page, "import.htm");
            EXPECT_STREQ(caption, "Import Photo from Camera/Scanner");
            EXPECT_EQ(check, 1);
            ++tips;
            return tipAnswer;
        };
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
            dialog->SendMessage(WM_COMMAND, c.command);
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        qlafx::SetModalHook({});
        EXPECT_EQ(dlg.m_source, c.source);
        EXPECT_EQ(tips, c.tips);
        // The default of 1 means the key is expected to read 1 either when it was written as 1 or
        // when it was never written. A tip answered 0 writes 0, and with 0 stored the next camera
        // import shows no tip.
        EXPECT_EQ(AfxGetApp()->GetProfileInt("Open", "Import", 1), static_cast<UINT>(c.importKey));
    }
}

TEST_F(AlbumWindow, RenameDialogShowsTheCallersCaption)
{
    SaveAlbumProject();
    Open();
    // The caption passed in is shown as the window's caption, and the old name starts in field
    // 1007.
    shelf::CRenameDlg dlg("New Name", "IMG_0001.jpg", m_frame);
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "New Name");
        CString text;
        dialog->GetDlgItemText(1007, text);
        EXPECT_STREQ(text.GetString(), "IMG_0001.jpg");
        grabbed = shelfkit::GrabDialog(dialog, "shelf_rename");
        dialog->SetDlgItemText(1007, "Harbour");
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    qlafx::SetModalHook({});
    EXPECT_STREQ(dlg.m_name.GetString(), "Harbour");
    EXPECT_FALSE(grabbed.empty());
}

TEST_F(AlbumWindow, SettingsWritesTheUserName)
{
    Open();
    // Starting values that the dialog should show and then be changed from. The test expects
    // checking 1025 and clearing 1141 to set m_bFullScreen to 1 and m_bAnimateView to 0.
    m_globals->m_userName = "Ann";
    m_globals->m_bFullScreen = 0;
    m_globals->m_bAnimateView = 1;
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "Quillo Settings");
        CString name;
        dialog->GetDlgItemText(1002, name);
        EXPECT_STREQ(name.GetString(), "Ann");
        EXPECT_EQ(dialog->IsDlgButtonChecked(1141), 1u);
        grabbed = shelfkit::GrabDialog(dialog, "shelf_settings");
        dialog->SetDlgItemText(1002, "Ann Lee");
        dialog->CheckDlgButton(1025, 1);
        dialog->CheckDlgButton(1141, 0);
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    m_frame->SendMessage(WM_COMMAND, 32795);
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(m_globals->m_userName, "Ann Lee");
    EXPECT_EQ(m_globals->m_bFullScreen, 1);
    EXPECT_EQ(m_globals->m_bAnimateView, 0);
    EXPECT_STREQ(AfxGetApp()->GetProfileString("General", "UserName", "").GetString(), "Ann Lee");
}

TEST_F(AlbumWindow, ShowTipReturnsTheCheckBox)
{
    Open();
    for (int cleared : {0, 1}) {
        std::string grabbed, page;
        qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
            // Only the tips dialog is answered here. Anything else runs as usual.
            if (!dialog || !dynamic_cast<shelf::CTipsDlg*>(dialog))
                return qlafx::kModalRun;
            EXPECT_STREQ(caption, "Import Photo from Camera/Scanner");
            EXPECT_EQ(dialog->IsDlgButtonChecked(1025), 1u);
            EXPECT_NE(dialog->GetIcon(TRUE), nullptr);
            EXPECT_NE(dialog->GetIcon(FALSE), nullptr);
            auto* tips = static_cast<shelf::CTipsDlg*>(dialog);
            page = tips->m_browser.GetPlainText();
            if (!cleared)
                grabbed = shelfkit::GrabDialog(dialog, "shelf_tips");
            else
                dialog->CheckDlgButton(1025, 0);
            dialog->SendMessage(WM_COMMAND, IDOK);
            return IDOK;
        });
        // ShowTip returns 1 when the box is left checked and 0 when it is cleared.
        EXPECT_EQ(shelf::ShowTip("import.htm", "Import Photo from Camera/Scanner", 1), cleared ? 0 : 1);
        qlafx::SetModalHook({});
        EXPECT_NE(page.find("From Camera/Scanner"), std::string::npos) << page;
        if (!cleared) {
            EXPECT_FALSE(grabbed.empty());
        }
    }
    // A missing page shows as missing; the box still answers.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        if (!dialog || !dynamic_cast<shelf::CTipsDlg*>(dialog))
            return qlafx::kModalRun;
        EXPECT_NE(static_cast<shelf::CTipsDlg*>(dialog)->m_browser.GetPlainText().find("cannot be found"), std::string::npos);
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    // A page that cannot be found still shows the dialog with a "cannot be found" text. With check
    // 0 passed in, the result is 0.
    EXPECT_EQ(shelf::ShowTip("no-such-page.htm", "Tip", 0), 0);
    qlafx::SetModalHook({});
}

// A click on a menu button while its menu is open only closes the menu.
TEST_F(AlbumWindow, MenuButtonClickThatClosesItsMenuDoesNotReopen)
{
    Open();
    shelf::CMenuButton& sort = Bar().m_sort;
    CRect r;
    sort.GetWindowRect(&r);
    int opened = 0;
    // Counts how often the menu opens instead of tracking a real menu. The popup must be anchored
    // at the button's top-right corner in screen coordinates.
    sort.m_track = [&](CMenu* popup, int x, int y) {
        EXPECT_NE(popup, nullptr);
        EXPECT_EQ(x, r.right);
        EXPECT_EQ(y, r.top);
        ++opened;
        return 0u;
    };
    // Where the click that closes the menu lands: on the button, or elsewhere.
    const QPoint over(r.CenterPoint().x, r.CenterPoint().y), away(r.right + 200, 300);
    // The pointer is placed where the closing click lands before the press is sent. The button
    // decides whether to reopen from where the pointer is at that moment.
    auto click = [&](QPoint closedAt) {
        QCursor::setPos(closedAt);
        QCoreApplication::processEvents();
        sort.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    };
    click(over);
    EXPECT_EQ(opened, 1);
    // A press over the button while its menu is open only closes it, so the count stays at 1.
    click(over); // the press that closed it over the button
    EXPECT_EQ(opened, 1);
    click(away);
    EXPECT_EQ(opened, 2);
    click(away);
    EXPECT_EQ(opened, 3) << "closed elsewhere: the next click opens it";
    click(over);
    EXPECT_EQ(opened, 4);
    // A release clears the closed-over-the-button state, so the next press over the button opens
    // the menu again.
    sort.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    click(over);
    EXPECT_EQ(opened, 5) << "a release in between clears the flag";
    sort.m_track = nullptr;
}

} // namespace

// ---- the tree and the list follow the disk -----------------------------------

namespace {

// ForEach callback that appends each node to the vector passed as arg and returns 1.
int CollectNode(shelf::FolderNode* node, void* arg)
{
    static_cast<std::vector<const shelf::FolderNode*>*>(arg)->push_back(node);
    return 1;
}

} // namespace

class AlbumOnDisk : public AlbumWindow {
protected:
    // The label path ("City/Night") of every tree item whose node is one the
    // projects hold; an item of a freed node fails the test.
    std::vector<std::string> TreeLabels()
    {
        std::vector<const shelf::FolderNode*> live;
        for (const auto& project : m_globals->m_projects)
            project->m_root.ForEach(&live, CollectNode);
        std::vector<std::string> labels;
        CTreeCtrl& tree = Pane().m_tree;
        std::vector<std::pair<HTREEITEM, std::string>> stack;
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
            stack.push_back({root, ""});
        while (!stack.empty()) {
            const auto [item, prefix] = stack.back();
            stack.pop_back();
            const auto* node = reinterpret_cast<const shelf::FolderNode*>(tree.GetItemData(item));
            EXPECT_NE(std::find(live.begin(), live.end(), node), live.end()) << "an item outlived its node";
            // A top-level item gets an empty label, and its children get no prefix. That is why
            // the labels read "City/Night" rather than starting with the project's label.
            const std::string label = prefix.empty() && !tree.GetParentItem(item)
                                          ? std::string()
                                          : prefix + std::string(tree.GetItemText(item).GetString());
            if (!label.empty())
                labels.push_back(label);
            for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
                stack.push_back({child, label.empty() ? "" : label + "/"});
        }
        // Sorting makes the result independent of the order in which the stack visits the
        // branches.
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    // Matches items by their displayed text, starting under the first root item. It returns null
    // when a name is not found, and returns the root item for an empty path.
    HTREEITEM ItemByLabels(const std::string& relative)
    {
        CTreeCtrl& tree = Pane().m_tree;
        HTREEITEM item = tree.GetRootItem();
        std::string rest = relative;
        while (item && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            HTREEITEM child = tree.GetChildItem(item);
            while (child && std::string(tree.GetItemText(child).GetString()) != name)
                child = tree.GetNextSiblingItem(child);
            item = child;
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return item;
    }
    std::vector<std::string> SortedListNames()
    {
        std::vector<std::string> names = ListNames();
        std::sort(names.begin(), names.end());
        return names;
    }
    // Sends the same command the View Photo test counts on its refresh target, then waits for the
    // scanner, so the tree and list reflect the disk.
    void PressF5()
    {
        m_frame->SendMessage(WM_COMMAND, 32775);
        WaitThumbnails();
    }
};

// A subfolder made from outside and F5: the tree and the list show it, and a
// click on a sibling's item opens that sibling (its node was never freed).
TEST_F(AlbumOnDisk, RefreshShowsSubfoldersMadeAndRemovedOutside)
{
    SaveAlbumProject();
    Open();
    Select("City");
    fs::create_directories(m_album + "City/New/Inner");
    PressF5();
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City", "City/New", "City/New/Inner", "City/Night",
                                                       "Empty"}));
    EXPECT_EQ(SortedListNames(), (std::vector<std::string>{"New", "Night"}));
    // Expanding City first makes Night's item exist, so a click on it can be tested.
    Pane().m_tree.Expand(ItemByLabels("City"), TVE_EXPAND);
    const HTREEITEM night = ItemByLabels("City/Night");
    ASSERT_NE(night, nullptr);
    Pane().m_tree.SelectItem(night);
    WaitThumbnails();
    EXPECT_EQ(CurrentPath(), m_album + "City/Night/");
    // Gone from outside: F5 in the parent drops it from both.
    Pane().m_tree.SelectItem(ItemByLabels("City"));
    WaitThumbnails();
    fs::remove_all(m_album + "City/New");
    PressF5();
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City", "City/Night", "Empty"}));
    EXPECT_EQ(SortedListNames(), std::vector<std::string>{"Night"});
}

// A folder delete that fails half way (a subfolder went from outside) has
// freed the nodes of what it deleted: their items go too.
TEST_F(AlbumOnDisk, AFolderDeleteThatFailsHalfWayLeavesNoItemOfAFreedNode)
{
    // Zed is created before Open so it gets listed. It is then removed from disk, which makes the
    // delete fail part way.
    shelftest::MakeFolder(m_album + "City/Zed");
    SaveAlbumProject();
    Open();
    Select("City");
    Pane().m_tree.Expand(ItemByLabels("City"), TVE_EXPAND);
    ASSERT_NE(ItemByLabels("City/Zed"), nullptr);
    fs::remove_all(m_album + "City/Zed");
    Pane().m_ask = [](const char*, const char*) { return IDYES; };
    std::string said;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        said = text ? text : "";
        return IDOK;
    });
    Pane().DeleteSelectedFolder();
    qlafx::SetModalHook({});
    // The message combines text 1, the folder being deleted, and the failing path with the
    // system's reason.
    EXPECT_EQ(said, std::string(theAlbumTexts.GetText(1)) + " " + m_album + "City/\n\n" + m_album +
                        "City/Zed/: No such file or directory");
    EXPECT_FALSE(fs::exists(m_album + "City/Night"));
    // Night was deleted before the failure, so its item must be gone. City stays because its
    // delete did not finish.
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City", "Empty"}));
}

// Opening a folder whose subfolder appeared since its branch was listed
// adds the subfolder's item, in order, without freeing its siblings' nodes.
TEST_F(AlbumOnDisk, OpeningAFolderShowsItsNewSubfolder)
{
    SaveAlbumProject();
    Open();
    Select("Beach");
    fs::create_directories(m_album + "City/Day");
    Pane().m_tree.SelectItem(ItemByLabels("City"));
    WaitThumbnails();
    EXPECT_EQ(TreeLabels(), (std::vector<std::string>{"Beach", "City", "City/Day", "City/Night", "Empty"}));
    EXPECT_EQ(SortedListNames(), (std::vector<std::string>{"Day", "Night"}));
    Pane().m_tree.Expand(ItemByLabels("City"), TVE_EXPAND);
    Pane().m_tree.SelectItem(ItemByLabels("City/Day"));
    WaitThumbnails();
    EXPECT_EQ(CurrentPath(), m_album + "City/Day/");
}

// ---- keys where the focus is -------------------------------------------------------

namespace {

// Presses and releases a key on the window with the focus, the modifiers
// pressed as keys of their own first.
void PressKey(int key, Qt::KeyboardModifiers mods = {})
{
    // The key goes to the window that holds the platform focus, mapped to its Qt widget. sendEvent
    // delivers each event before returning.
    QWidget* w = qlafx::WidgetOf(::GetFocus());
    ASSERT_NE(w, nullptr) << "no window has the focus";
    static const std::pair<Qt::KeyboardModifier, int> kMods[] = {{Qt::ControlModifier, Qt::Key_Control},
                                                                 {Qt::ShiftModifier, Qt::Key_Shift}};
    Qt::KeyboardModifiers held;
    // Ctrl is pressed before Shift, each with the modifiers held so far, and they are released in
    // the same order once the key is done.
    for (const auto& [mod, modKey] : kMods)
        if (mods & mod) {
            held |= mod;
            QKeyEvent e(QEvent::KeyPress, modKey, held);
            QApplication::sendEvent(w, &e);
        }
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
    for (const auto& [mod, modKey] : kMods)
        if (mods & mod) {
            held &= ~mod;
            QKeyEvent e(QEvent::KeyRelease, modKey, held);
            QApplication::sendEvent(w, &e);
        }
    QCoreApplication::processEvents();
}

// A small 64 x 48 JPEG filled with value 150, so the list holds real decodable photos without the
// corpus.
void WriteJpeg(const std::string& path)
{
    CQLImage photo;
    photo.Create(64, 48);
    std::memset(photo.GetBuffer(0, 0), 150, photo.GetAreaByteSize());
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile(path.c_str(), &photo), 0);
}

} // namespace

// Copy, cut and paste by their keys in the thumbnail list, Tab from the tree
// into the list, Delete there asking once, and F5 from the list.
TEST_F(AlbumOnDisk, ListKeysWorkWhereTheFocusIs)
{
    WriteJpeg(m_album + "Beach/sea.jpg");
    WriteJpeg(m_album + "Beach/sand.jpg");
    SaveAlbumProject();
    Open();
    m_frame->ShowWindow(SW_SHOW);
    Select("Beach");
    // Tab from the tree reaches the list.
    Pane().m_tree.SetFocus();
    ASSERT_EQ(::GetFocus(), Pane().m_tree.m_hWnd);
    // Up to 30 Tab presses are allowed to reach the list from the tree, whatever controls lie
    // between them.
    for (int i = 0; i < 30 && ::GetFocus() != Bar().m_list.m_hWnd; ++i)
        PressKey(Qt::Key_Tab);
    ASSERT_EQ(::GetFocus(), Bar().m_list.m_hWnd) << "Tab never reached the list";
    // Ctrl+C there, Ctrl+V in another folder's list copies.
    Bar().m_list.SelectItemByText("sea.jpg");
    PressKey(Qt::Key_C, Qt::ControlModifier);
    Select("City");
    Bar().m_list.SetFocus();
    // The list needs the focus for Ctrl+V to land in City.
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(m_album + "City/sea.jpg"));
    EXPECT_TRUE(fs::exists(m_album + "Beach/sea.jpg"));
    // The pasted copy appears in the list without a refresh.
    EXPECT_EQ(SortedListNames(), (std::vector<std::string>{"Night", "sea.jpg"})) << "the list shows it at once";
    // Ctrl+X, then Ctrl+V moves.
    Select("Beach");
    Bar().m_list.SetFocus();
    Bar().m_list.SelectItemByText("sand.jpg");
    PressKey(Qt::Key_X, Qt::ControlModifier);
    Select("City");
    Bar().m_list.SetFocus();
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(m_album + "City/sand.jpg"));
    EXPECT_FALSE(fs::exists(m_album + "Beach/sand.jpg"));
    EXPECT_EQ(SortedListNames(), (std::vector<std::string>{"Night", "sand.jpg", "sea.jpg"}));
    // Delete in the list: one question for two photos.
    Bar().m_list.SelectItemByText("sand.jpg");
    // sea.jpg is added to the selection that already holds sand.jpg, so Delete acts on two photos.
    Bar().m_list.SetSelected(Bar().m_list.FindItemByPath((m_album + "City/sea.jpg").c_str()));
    int asked = 0;
    qlafx::SetModalHook([&](CWnd*, const char*, const char*, UINT) {
        ++asked;
        return IDYES;
    });
    // Two selected photos must raise exactly one question. Both are deleted on the single Yes.
    PressKey(Qt::Key_Delete);
    qlafx::SetModalHook({});
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(m_album + "City/sand.jpg"));
    EXPECT_FALSE(fs::exists(m_album + "City/sea.jpg"));
    EXPECT_EQ(SortedListNames(), std::vector<std::string>{"Night"});
    // F5 with the focus in the list.
    fs::create_directories(m_album + "City/Dusk");
    Bar().m_list.SetFocus();
    // F5 with the focus in the list also re-lists the folder's subfolders in the tree.
    PressKey(Qt::Key_F5);
    EXPECT_EQ(SortedListNames(), (std::vector<std::string>{"Dusk", "Night"}));
    EXPECT_NE(ItemByLabels("City/Dusk"), nullptr);
}

// "Export EXIF data" is there, in the menu and the list's context menu, for
// a shown JPEG with shooting values, and only then.
TEST_F(AlbumOnDisk, ExportExifFollowsTheShownPhoto)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CopyPhotos("Beach/", {"Canon_40D.jpg"});
    WriteJpeg(m_album + "Beach/plain.jpg");
    SaveAlbumProject();
    Open();
    Select("Beach");
    // Waits until the scanner has read every entry, because the export command depends on the
    // shooting values it reads.
    ASSERT_TRUE(PumpUntil([&] { return m_globals->m_scanner.IsAllComplete() != 0; }, 10000));
    WaitThumbnails();
    EXPECT_FALSE(m_frame->IsCommandEnabled(32811)) << "nothing shown";
    ASSERT_TRUE(Bar().m_list.SelectItemByText("Canon_40D.jpg"));
    EXPECT_TRUE(m_frame->IsCommandEnabled(32811));
    ASSERT_TRUE(Bar().m_list.SelectItemByText("plain.jpg"));
    // The plain JPEG written without EXIF leaves the command off, even though it is a JPEG.
    EXPECT_FALSE(m_frame->IsCommandEnabled(32811)) << "a JPEG without EXIF";
}
