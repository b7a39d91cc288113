// The album's less travelled roads as its user meets them: the slideshow
// over a folder with a file that is no photo, importing, the wallpaper,
// an album whose folder is gone, the date albums' links, the keyboard
// between the panes and where its focus shows.
#include "album/shell/FolderNode.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/PhotoListModel.h"
#include "album/shell/SlideShowDlg.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "album/tools/DateAlbum.h"
#include "album/tools/SearchDlg.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "platform/win/tests/PrivateMount.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/codec/QLImageCodec.h"

#include <QApplication>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using shelftools::ShelfToolsJourney;

namespace {

constexpr UINT kSlideShowCommand = 32794, kWallpaperCommand = 32793, kImportCommand = 32779;

// A stand-in for the desktop's settings tool, first on PATH while it lives:
// its "set" writes the value where its "get" reads it, or, refusing, says
// so and ends well all the same, as the real one does without a desktop.
class FakeGsettings {
public:
    explicit FakeGsettings(const std::string& folder)
        : m_folder(folder), m_path(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        fs::create_directories(folder);
        setenv("PATH", (folder + ":" + m_path).c_str(), 1);
        Keep(true);
    }
    ~FakeGsettings() { setenv("PATH", m_path.c_str(), 1); }
    void Keep(bool keeps)
    {
        const std::string store = m_folder + "setting";
        std::ofstream(store) << "'file:///old.png'\n";
        std::ofstream script(m_folder + "gsettings");
        script << "#!/bin/sh\n"
               << (keeps ? "if [ \"$1\" = set ]; then [ \"$3\" = picture-uri ] && printf \"'%s'\\n\" \"$4\" > '" + store +
                               "'; exit 0; fi\n"
                         : "if [ \"$1\" = set ]; then echo 'failed to commit changes to dconf: Could not connect: "
                           "No such file or directory' >&2; exit 0; fi\n")
               << "cat '" << store << "'\n";
        script.close();
        fs::permissions(m_folder + "gsettings", fs::perms::owner_all);
    }
    std::string Setting() const
    {
        std::ifstream in(m_folder + "setting");
        std::string line;
        std::getline(in, line);
        return line;
    }

private:
    std::string m_folder, m_path;
};

// How a window's second picture differs from its first: on the one-pixel
// frame round mark (how many of its pixels changed, of how many) and
// elsewhere.
struct FrameChange {
    int changed = 0, frame = 0, elsewhere = 0;
};

FrameChange ChangeRound(const QImage& before, const QImage& after, const RECT& mark)
{
    FrameChange c;
    if (before.isNull() || before.size() != after.size()) {
        ADD_FAILURE() << "the window was not seen twice at one size";
        return c;
    }
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const bool inside = x >= mark.left && x < mark.right && y >= mark.top && y < mark.bottom;
            const bool onFrame =
                inside && (x == mark.left || x == mark.right - 1 || y == mark.top || y == mark.bottom - 1);
            const bool differs = before.pixel(x, y) != after.pixel(x, y);
            c.frame += onFrame ? 1 : 0;
            (onFrame ? c.changed : c.elsewhere) += differs ? 1 : 0;
        }
    return c;
}

// A dotted focus frame turns every other pixel of it.
void ExpectDottedFrame(const FrameChange& c, const std::string& what)
{
    EXPECT_GT(c.frame, 0) << what;
    EXPECT_GE(3 * c.changed, c.frame) << what << " shows the focus on its frame";
    EXPECT_EQ(c.elsewhere, 0) << what << " looks as before apart from the focus";
}

// How many pixels of a window's second picture differ from its first so
// that the eye sees it.
int VisiblyChanged(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return before.width() * before.height();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            changed += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) >= 64;
        }
    return changed;
}

RECT Inset(RECT r, int by)
{
    ::InflateRect(&r, -by, -by);
    return r;
}

class ShelfRoadsJourney : public ShelfToolsJourney {
protected:
    // a, b, c (no photo) and d, the album on a.
    void StartOnFolderWithANote()
    {
        for (const char* name : {"a.jpg", "b.jpg", "d.jpg"})
            exiftest::JpegWithExif(Album() + name, {exiftest::Text(306, "2021:05:06 07:08:09")});
        std::ofstream(Album() + "c.jpg") << "a note, not a photo";
        Open("a.jpg", 4);
    }
    // A click on the photo of that name in the list.
    void ClickName(const std::string& name)
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (name == List().GetItem(i).text)
                return ClickPhoto(i);
        ADD_FAILURE() << name << " is not listed";
    }
    // Tools > Slideshow; work gets the show running on screen.
    void SlideShow(const std::function<void(shelf::CSlideShowDlg&)>& work)
    {
        m_journey.OnDialog("", [&](journey::DialogDriver& d) {
            auto* show = dynamic_cast<shelf::CSlideShowDlg*>(d.Dialog());
            ASSERT_NE(show, nullptr);
            work(*show);
            show->EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(m_journey.Menu(kSlideShowCommand));
        m_journey.ExpectAllAnswered();
    }
    // The next photo of the show, its transition run to the end: the name
    // of the photo then on screen.
    static std::string Advance(shelf::CSlideShowDlg& show)
    {
        show.AdvanceSlide();
        while (show.m_transitionRunning)
            show.Tick();
        return fs::path(show.m_paths[static_cast<std::size_t>(show.m_index)]).filename().string();
    }
    // File > Import photos, "From Disk/File", the files chosen; the message
    // it gave, when one is expected.
    std::string Import(const std::vector<std::string>& files, bool told)
    {
        m_journey.OnDialog("Import Photos", [](journey::DialogDriver& d) { d.Click(shelf::CImportPhotosDlg::kFromDisk); });
        m_journey.OnFileDialog(files);
        if (told)
            m_journey.OnMessage(IDOK, "were not imported");
        EXPECT_TRUE(m_journey.Menu(kImportCommand));
        EXPECT_TRUE(m_journey.WaitIdle());
        m_journey.ExpectAllAnswered();
        return m_journey.Messages().empty() ? std::string() : m_journey.Messages().back().text;
    }
    // Photos to import, outside the album.
    std::vector<std::string> Sources(const std::vector<std::pair<std::string, std::size_t>>& files)
    {
        std::vector<std::string> paths;
        fs::create_directories(m_journey.Folder() + "card/");
        for (const auto& [name, size] : files) {
            paths.push_back(m_journey.Folder() + "card/" + name);
            std::ofstream(paths.back()) << std::string(size, 'x');
        }
        return paths;
    }
    static std::string Shown(const shelf::CSlideShowDlg& show)
    {
        return show.m_started ? fs::path(show.m_paths[static_cast<std::size_t>(show.m_index)]).filename().string()
                              : std::string("nothing");
    }
};

// The show passes over the file it cannot read and goes on to d, then
// round again.
TEST_F(ShelfRoadsJourney, ShelfJourneySlideShowPassesOverWhatItCannotRead)
{
    StartOnFolderWithANote();
    ClickName("a.jpg");
    std::vector<std::string> shown;
    SlideShow([&](shelf::CSlideShowDlg& show) {
        shown.push_back(Shown(show));
        for (int i = 0; i < 4; ++i)
            shown.push_back(Advance(show));
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
}

// Started on the file that is no photo, the show begins with the next photo.
TEST_F(ShelfRoadsJourney, ShelfJourneySlideShowStartedOnANoteShowsTheNextPhoto)
{
    StartOnFolderWithANote();
    ClickName("c.jpg");
    std::string first;
    SlideShow([&](shelf::CSlideShowDlg& show) { first = Shown(show); });
    EXPECT_EQ(first, "d.jpg");
}

// Space and the arrows in a running show whose bar has slid away: the
// order and the effect stay, and no list drops open over the photo.
TEST_F(ShelfRoadsJourney, ShelfJourneySlideShowKeysWithTheBarHiddenLeaveTheShowAlone)
{
    StartOnFolderWithANote();
    ClickName("a.jpg");
    SlideShow([&](shelf::CSlideShowDlg& show) {
        ASSERT_TRUE(m_journey.WaitUntil([&] { return show.m_barState == shelf::CSlideShowDlg::kBarHidden; },
                                        "the bar slid away"));
        const int mode = show.m_playMode, effect = show.m_effectChoice;
        for (int key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Space, Qt::Key_Left, Qt::Key_Space}) {
            m_journey.Key(key);
            EXPECT_EQ(show.m_playMode, mode) << "after key " << std::hex << key;
            EXPECT_EQ(show.m_effectChoice, effect);
            EXPECT_FALSE(show.m_effectCombo.GetDroppedState());
        }
    });
}

// A folder of which nothing can be read tells so.
TEST_F(ShelfRoadsJourney, ShelfJourneySlideShowOfNothingReadableSaysSo)
{
    std::ofstream(Album() + "c.jpg") << "a note, not a photo";
    std::ofstream(Album() + "e.jpg");
    Open("c.jpg", 2);
    ClickName("c.jpg");
    m_journey.OnMessage(IDOK, "None of the photos of this folder can be read");
    EXPECT_TRUE(m_journey.Menu(kSlideShowCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].caption, "Slideshow");
}

// Importing into a folder that is gone names every file and says why;
// nothing takes the folder's place.
TEST_F(ShelfRoadsJourney, ShelfJourneyImportIntoAGoneFolderSaysWhy)
{
    StartOnFolderWithANote();
    const std::vector<std::string> files = Sources({{"x.jpg", 100}, {"y.jpg", 100}});
    const std::string folder = m_album.substr(0, m_album.size() - 1);
    fs::remove_all(folder);
    const std::string told = Import({files[0]}, true);
    EXPECT_EQ(told, "These files were not imported into " + m_album + ":\n" + files[0] + ": the folder " + m_album +
                        ": No such file or directory");
    EXPECT_FALSE(fs::exists(folder)) << "the copy made no file or folder in its place";
}

// A card of sixty photos, all chosen at once in the file dialog (Ctrl+A,
// Open): each is imported as it was, and nothing needs saying.
TEST_F(ShelfRoadsJourney, ShelfJourneyImportOfSixtyPhotosBringsSixty)
{
    StartOnFolderWithANote();
    const std::string card = m_journey.Folder() + "card/";
    fs::create_directories(card);
    std::vector<std::string> names;
    for (int i = 1; i <= 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.push_back(name);
        exiftest::JpegWithExif(card + name, {exiftest::Text(306, "2021:05:06 07:08:09")});
    }
    m_journey.OnDialog("Import Photos", [](journey::DialogDriver& d) { d.Click(shelf::CImportPhotosDlg::kFromDisk); });
    m_journey.OnDialog("Open", [&](journey::DialogDriver& d) { d.ChooseAllFiles(card, 60); });
    EXPECT_TRUE(m_journey.Menu(kImportCommand));
    EXPECT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    int imported = 0;
    for (const std::string& name : names)
        imported += fs::exists(m_album + name) &&
                    exiftest::FileBytes(m_album + name) == exiftest::FileBytes(card + name);
    EXPECT_EQ(imported, 60);
    EXPECT_EQ(List().GetItemCount(), 64) << "the album lists them beside its own";
}

// Into a read-only file system and onto a full disk: each file not copied
// is named with the system's reason, and no part of a file is left. The
// mount is made while the test is still one thread.
class ShelfImportJourney : public ShelfRoadsJourney {
protected:
    void ImportOnto(bool (*mount)(const std::string&, const std::function<void()>&), const std::string& reason)
    {
        const std::string folder = Album();
        if (!mount(folder, [&] { exiftest::JpegWithExif(folder + "a.jpg", {exiftest::Text(306, "2021:05:06 07:08:09")}); }))
            GTEST_SKIP() << "no file system of its own can be made here";
        Open("a.jpg", 1);
        const std::vector<std::string> files = Sources({{"big.jpg", 512 * 1024}, {"small.jpg", 8 * 1024}});
        const std::string told = Import(files, true);
        EXPECT_EQ(told, "These files were not imported into " + m_album + ":\n" + files[0] + ": " + reason + "\n" +
                            files[1] + ": " + reason);
        EXPECT_FALSE(fs::exists(m_album + "big.jpg"));
        EXPECT_FALSE(fs::exists(m_album + "small.jpg"));
        EXPECT_EQ(List().GetItemCount(), 1);
    }
};

TEST_F(ShelfImportJourney, ShelfJourneyImportIntoAReadOnlyFolderSaysWhy)
{
    ImportOnto(mounttest::MountReadOnly, "Read-only file system");
}

TEST_F(ShelfImportJourney, ShelfJourneyImportOntoAFullDiskSaysWhy)
{
    ImportOnto(mounttest::MountFull, "No space left on device");
}

// On a FAT card a change of case renames the photo itself, which the card
// takes for a file of the new name; the name of another photo is refused.
// The card is mounted while the test is still one thread.
TEST_F(ShelfRoadsJourney, ShelfJourneyACaseOnlyRenameOnAFatCard)
{
    mounttest::FatMount card(Album());
    if (!card.Mounted())
        GTEST_SKIP() << "no FAT file system can be mounted here";
    for (const char* name : {"a.jpg", "b.jpg"})
        exiftest::JpegWithExif(m_album + name, {exiftest::Text(306, "2021:05:06 07:08:09")});
    Open("a.jpg", 2);
    const auto rename = [&](const char* photo, const char* typed) {
        ClickName(photo);
        m_journey.OnDialog("New Name", [&](journey::DialogDriver& d) {
            d.Type(1007, typed);
            d.Ok();
        });
        ASSERT_TRUE(m_journey.Menu(32782));
        ASSERT_TRUE(m_journey.WaitIdle());
    };
    const auto onDisk = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_album))
            if (item.path().extension() == ".jpg" || item.path().extension() == ".JPG")
                names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<BYTE> photo = exiftest::FileBytes(m_album + "a.jpg");
    rename("a.jpg", "A");
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.jpg", "b.jpg"}));
    EXPECT_EQ(exiftest::FileBytes(m_album + "A.jpg"), photo);
    m_journey.OnMessage(IDOK, "Can not rename the file");
    rename("b.jpg", "a");
    m_journey.ExpectAllAnswered();
    EXPECT_NE(MessageText(0).find("a file of that name is already there"), std::string::npos) << MessageText(0);
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.jpg", "b.jpg"}));
    m_journey.Close();
}

// An album whose folder is gone says so when it opens, and where the folder
// was; importing into it names the file and the reason.
TEST_F(ShelfRoadsJourney, ShelfJourneyAnAlbumWhoseFolderIsGoneSaysSo)
{
    const std::string album = m_journey.Home() + "Holidays/";
    ASSERT_TRUE(shelftest::WriteHolidaysAlbum(m_journey.ProgramFolder() + "FolderSet/", album));
    m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nNumber=1\nShowAllFixedDisk=" +
                           std::to_string(shelf::CMainFrame::kModeAlbum) + "\n");
    m_journey.OnMessage(IDOK, "no longer there");
    m_journey.Hold<shelf::AlbumStartup>();
    m_journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(m_journey.Start());
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
    ASSERT_NE(m_frame, nullptr);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0), album + ": the folder is no longer there.");
    const std::vector<std::string> files = Sources({{"x.jpg", 100}});
    EXPECT_EQ(Import(files, true), "These files were not imported into " + album + ":\n" + files[0] + ": the folder " +
                                       album + ": No such file or directory");
    EXPECT_FALSE(fs::exists(album));
}

// The links of a date album: one for each photo, however often its folder
// is opened, and none left to a photo that is gone once the album saw it gone.
TEST_F(ShelfRoadsJourney, ShelfJourneyDateAlbumsKeepOneLinkForEachPhoto)
{
    // A copy of the photos made outside, not yet seen by the album.
    const std::string copy = m_journey.Folder() + "copy/";
    fs::create_directories(copy);
    for (const char* name : {"a.jpg", "b.jpg", "d.jpg"})
        exiftest::JpegWithExif(copy + name, {exiftest::Text(306, "2021:05:06 07:08:09")});
    StartOnFolderWithANote();
    const std::string month = m_journey.ProgramFolder() + "FolderSet/Virtual/Time/Y2021-M05/";
    const auto links = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(month))
            if (item.path().extension() == CQLLinkFile::kExtension)
                names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The album goes to a photo as the timeline sends it there.
    const auto locate = [&](const std::string& photo) {
        m_frame->m_layout.m_folderPane.m_locate(photo);
        ASSERT_TRUE(m_journey.WaitIdle());
        ASSERT_EQ(List().GetFolder(), fs::path(photo).parent_path().string() + "/");
    };
    const std::vector<std::string> both{"a.jpg (2).qlk", "a.jpg.qlk", "b.jpg (2).qlk",
                                        "b.jpg.qlk",     "d.jpg (2).qlk", "d.jpg.qlk"};
    locate(copy + "a.jpg");
    ASSERT_TRUE(m_journey.WaitUntil([&] { return links() == both; }, "the copy's photos filed"));
    for (const std::string& folder : {m_album, copy, m_album})
        locate(folder + "b.jpg");
    EXPECT_EQ(links(), both);
    fs::remove_all(copy);
    locate(month + "a.jpg.qlk");
    EXPECT_EQ(links(), (std::vector<std::string>{"a.jpg.qlk", "b.jpg.qlk", "d.jpg.qlk"}));
    EXPECT_EQ(List().GetItemCount(), 3);
}

// Renames, moves and deletes made in the shell while the album was closed:
// at the next start the Timeline holds the renamed and the moved photo under
// their month, and no month whose only photo is gone, though none of their
// folders is opened.
TEST_F(ShelfRoadsJourney, ShelfJourneyTimelineFollowsTheShellsChangesAtTheNextStart)
{
    const std::string album = Album(), other = album + "other/", program = m_journey.ProgramFolder();
    fs::create_directories(other);
    const std::vector<std::pair<std::string, const char*>> photos = {{album + "a.jpg", "2021:05:06 07:08:09"},
                                                                     {album + "b.jpg", "2021:06:06 07:08:09"},
                                                                     {album + "c.jpg", "2021:07:06 07:08:09"},
                                                                     {other + "d.jpg", "2021:05:07 07:08:09"}};
    // As the album's last run left them: every photo filed under its month.
    fs::create_directories(program + "FolderSet");
    for (const auto& [path, date] : photos) {
        exiftest::JpegWithExif(path, {exiftest::Text(306, date)});
        ExifInfo exif;
        ASSERT_TRUE(exif.ReadFromFile(path.c_str()));
        shelf::AddToVirtualDateAlbum(program, path.c_str(), &exif.GetFields());
    }
    fs::rename(album + "a.jpg", album + "renamed.jpg");
    fs::rename(album + "b.jpg", other + "b.jpg");
    fs::remove(album + "c.jpg");
    // The album starts on a folder of its own.
    m_album = m_journey.Folder() + "elsewhere/";
    exiftest::JpegWithExif(Album() + "e.jpg", {exiftest::Text(306, "2020:01:02 03:04:05")});
    Open("e.jpg", 1);
    shelf::CFolderPane& pane = m_frame->m_layout.m_folderPane;
    pane.SwitchMode(shelf::CMainFrame::kModeTimeline);
    ASSERT_TRUE(m_journey.WaitIdle());
    std::vector<std::string> months;
    for (int i = 0; i < pane.m_timeline.GetItemCount(); ++i)
        months.emplace_back(pane.m_timeline.GetItemText(i, 0).GetString());
    EXPECT_EQ(months, (std::vector<std::string>{"Y2020-M01", "Y2021-M05", "Y2021-M06"}));
    const auto photosOf = [&](const std::string& month) {
        std::vector<std::string> linked;
        std::error_code ec;
        for (fs::directory_iterator it(pane.TimelineFolder() + month, ec), end; !ec && it != end; it.increment(ec)) {
            CQLLinkFile link;
            if (link.Read(it->path().c_str()))
                linked.emplace_back(link.GetOrgFile());
        }
        std::sort(linked.begin(), linked.end());
        return linked;
    };
    EXPECT_EQ(photosOf("Y2021-M05"), (std::vector<std::string>{album + "other/d.jpg", album + "renamed.jpg"}));
    EXPECT_EQ(photosOf("Y2021-M06"), std::vector<std::string>{other + "b.jpg"});
}

// Tab walks the panes of the main window round and back to where it began,
// passing the photo list; Shift+Tab walks them the other way.
TEST_F(ShelfRoadsJourney, ShelfJourneyTabAndShiftTabWalkEveryPane)
{
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    CTreeCtrl& tree = m_frame->m_layout.m_folderPane.m_tree;
    tree.SetFocus();
    ASSERT_EQ(::GetFocus(), tree.m_hWnd);
    const auto walk = [&](Qt::KeyboardModifiers modifiers) {
        std::vector<HWND> reached{::GetFocus()};
        for (int i = 0; i < 30 && (reached.size() == 1 || reached.back() != tree.m_hWnd); ++i) {
            m_journey.Key(modifiers ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
            reached.push_back(::GetFocus());
        }
        return reached;
    };
    const std::vector<HWND> forward = walk(Qt::NoModifier);
    EXPECT_EQ(forward.back(), tree.m_hWnd) << "Tab came back to the tree";
    for (HWND pane : {List().m_hWnd, m_frame->m_layout.m_exifBar.m_list.m_hWnd})
        EXPECT_NE(std::find(forward.begin(), forward.end(), pane), forward.end()) << "Tab passed every pane";
    const std::vector<HWND> backward = walk(Qt::ShiftModifier);
    EXPECT_EQ(std::vector<HWND>(backward.rbegin(), backward.rend()), forward) << "Shift+Tab walks the same way back";
}

// Tab onto each push button of New Album marks it, 3 pixels inside its
// edge; the face is otherwise the one it had a Tab earlier.
TEST_F(ShelfRoadsJourney, ShelfJourneyTabMarksTheFocusedButtonOfNewAlbum)
{
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    m_journey.OnDialog("New Album", [&](journey::DialogDriver& d) {
        const UINT buttons[] = {1005, IDOK, IDCANCEL};
        std::vector<UINT> marked;
        for (int i = 0; i < 12 && marked.size() < std::size(buttons); ++i) {
            std::vector<QImage> before;
            for (UINT id : buttons)
                before.push_back(m_journey.Pixels(d.Item(id)));
            d.journey().Key(Qt::Key_Tab);
            for (std::size_t b = 0; b < std::size(buttons); ++b) {
                HWND button = d.Item(buttons[b]);
                if (::GetFocus() != button)
                    continue;
                RECT client{};
                ::GetClientRect(button, &client);
                ExpectDottedFrame(ChangeRound(before[b], m_journey.Pixels(button), Inset(client, 3)),
                                  "button " + std::to_string(buttons[b]));
                marked.push_back(buttons[b]);
            }
        }
        EXPECT_EQ(marked, (std::vector<UINT>{1005, IDOK, IDCANCEL})) << "Tab reached every push button in turn";
        d.Cancel();
    });
    EXPECT_TRUE(m_journey.Menu(32774));
    m_journey.ExpectAllAnswered();
}

// The focus shows in the album's window: Tab onto the photo list, with no
// photo chosen, frames the first photo, as a cell and as a detail line; a
// picture button that took the keyboard by a click is framed, its face
// otherwise as it was.
TEST_F(ShelfRoadsJourney, ShelfJourneyTheFocusIsMarkedOnTheListAndTheButtons)
{
    constexpr UINT kThumbnails = 32801, kDetails = 59410;
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    shelf::CCommandBar& bar = m_frame->m_layout.m_commandBar;
    CTreeCtrl& tree = m_frame->m_layout.m_folderPane.m_tree;
    for (const auto& [mode, inset] : {std::pair{kDetails, 1}, std::pair{kThumbnails, 2}}) {
        const std::string what = mode == kDetails ? "the detail line" : "the cell";
        m_journey.OnPopupMenu(mode);
        m_journey.Click(bar.m_viewMode.m_hWnd);
        m_journey.ExpectAllAnswered();
        List().SelectItem(0, -1);
        tree.SetFocus();
        ASSERT_TRUE(m_journey.WaitIdle());
        const QImage before = m_journey.Pixels(List().m_hWnd);
        for (int i = 0; i < 10 && ::GetFocus() != List().m_hWnd; ++i)
            m_journey.Key(Qt::Key_Tab);
        ASSERT_EQ(::GetFocus(), List().m_hWnd) << "Tab reached the list";
        ExpectDottedFrame(ChangeRound(before, m_journey.Pixels(List().m_hWnd), Inset(List().GetItemRect(0), inset)),
                          what);
    }
    // The picture button goes up to the album's parent folder and keeps the
    // keyboard, as a push button does.
    shelf::CImgButton& button = bar.m_parent;
    const QImage before = m_journey.Pixels(button.m_hWnd);
    m_journey.Click(button.m_hWnd);
    ASSERT_EQ(::GetFocus(), button.m_hWnd) << "the parent folder button took the focus";
    RECT client{};
    button.GetClientRect(&client);
    ExpectDottedFrame(ChangeRound(before, m_journey.Pixels(button.m_hWnd), Inset(client, 3)),
                      "the parent folder button");
}

// Tab walks every control of the main window that acts, in the order the
// window reads, and each shows it has the keyboard: it looks otherwise
// than once Tab has left it. The arrows go along the folder pane's tabs,
// each marked in turn, and Return chooses one; Space on a menu button drops
// its menu; Return on Search opens it.
TEST_F(ShelfRoadsJourney, ShelfJourneyTabReachesEveryCommandAndShowsWhereItIs)
{
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    ClickName("a.jpg");
    shelf::CCommandBar& bar = m_frame->m_layout.m_commandBar;
    shelf::CFolderPane& pane = m_frame->m_layout.m_folderPane;
    pane.m_tree.SetFocus();
    std::vector<HWND> reached;
    for (int i = 0; i < 40 && (reached.empty() || ::GetFocus() != pane.m_tree.m_hWnd); ++i) {
        const HWND stop = ::GetFocus();
        reached.push_back(stop);
        const QImage focused = m_journey.Pixels(stop);
        m_journey.Key(Qt::Key_Tab);
        char name[64] = {};
        ::GetClassName(stop, name, sizeof name);
        EXPECT_GE(VisiblyChanged(focused, m_journey.Pixels(stop)), 20)
            << name << " " << ::GetDlgCtrlID(stop) << " showed the focus";
    }
    EXPECT_EQ(::GetFocus(), pane.m_tree.m_hWnd) << "Tab came round";
    const std::vector<HWND> commands = {pane.m_tabs.m_hWnd,   bar.m_parent.m_hWnd, bar.m_view.m_hWnd,
                                        bar.m_edit.m_hWnd,    bar.m_batch.m_hWnd,  bar.m_print.m_hWnd,
                                        bar.m_delete.m_hWnd,  bar.m_slideShow.m_hWnd, bar.m_sort.m_hWnd,
                                        bar.m_viewMode.m_hWnd, bar.m_search.m_hWnd, bar.m_import.m_hWnd,
                                        bar.m_importRaw.m_hWnd, List().m_hWnd};
    // Round from the folder pane's tabs; buttons whose program is not
    // installed here are disabled and passed over.
    const auto first = std::find(reached.begin(), reached.end(), commands.front());
    std::rotate(reached.begin(), first, reached.end());
    std::vector<HWND> inOrder, enabled;
    for (HWND stop : reached)
        if (std::find(commands.begin(), commands.end(), stop) != commands.end())
            inOrder.push_back(stop);
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(enabled), ::IsWindowEnabled);
    EXPECT_GE(enabled.size(), 12u);
    EXPECT_EQ(inOrder, enabled) << "the tabs, every button from left to right, then the photos";

    // Album, Fixed Disk and Timeline under the keyboard in turn, then chosen.
    pane.m_tabs.SetFocus();
    std::vector<QImage> marks{m_journey.Pixels(pane.m_tabs.m_hWnd)};
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}) {
        m_journey.Key(key);
        marks.push_back(m_journey.Pixels(pane.m_tabs.m_hWnd));
    }
    EXPECT_NE(marks[1], marks[0]) << "Album marked";
    EXPECT_EQ(marks[2], marks[0]) << "Fixed Disk marked again";
    EXPECT_NE(marks[3], marks[0]) << "Timeline marked";
    EXPECT_NE(marks[3], marks[1]);
    m_journey.Key(Qt::Key_Return);
    EXPECT_EQ(pane.m_mode, shelf::CMainFrame::kModeTimeline);

    // Space on the view-mode button drops its menu, as a click does.
    bar.m_viewMode.SetFocus();
    m_journey.OnPopupMenu(59410);
    m_journey.Key(Qt::Key_Space);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(List().GetViewMode(), shelf::kThumbModeDetails) << "the details chosen";

    bar.m_search.SetFocus();
    m_journey.Key(Qt::Key_Return);
    ASSERT_NE(m_frame->SearchDialog(), nullptr);
    EXPECT_EQ(m_journey.FindTopLevel("Search Photo"), m_frame->SearchDialog()->m_hWnd);
}

// The import chooser by the keys: each Tab lands on a source, which shows
// it has the keys; Return on "From Disk/File" goes on to the files.
TEST_F(ShelfRoadsJourney, ShelfJourneyImportChooserShowsWhereTheKeysAre)
{
    StartOnFolderWithANote();
    const std::vector<std::string> files = Sources({{"x.jpg", 100}});
    std::vector<UINT> reached, blind;
    m_journey.OnDialog("Import Photos", [&](journey::DialogDriver& d) {
        const std::vector<UINT> sources = {shelf::CImportPhotosDlg::kFromCamera, shelf::CImportPhotosDlg::kFromDisk};
        reached.push_back(static_cast<UINT>(::GetDlgCtrlID(::GetFocus())));
        for (int i = 0; i < 4; ++i) {
            const HWND from = ::GetFocus();
            std::vector<QImage> before;
            for (UINT id : sources)
                before.push_back(m_journey.Pixels(d.Item(id)));
            m_journey.Key(Qt::Key_Tab);
            const auto id = static_cast<UINT>(::GetDlgCtrlID(::GetFocus()));
            const auto at = std::find(sources.begin(), sources.end(), id);
            reached.push_back(id);
            if (at == sources.end() || (::GetFocus() != from &&
                                        VisiblyChanged(before[static_cast<std::size_t>(at - sources.begin())],
                                                       m_journey.Pixels(d.Item(id))) < 20))
                blind.push_back(id);
        }
        ASSERT_TRUE(TabTo(d.Item(shelf::CImportPhotosDlg::kFromDisk)));
        m_journey.Key(Qt::Key_Return);
    });
    m_journey.OnFileDialog(files);
    EXPECT_TRUE(m_journey.Menu(kImportCommand));
    EXPECT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_NE(std::find(reached.begin(), reached.end(), shelf::CImportPhotosDlg::kFromDisk), reached.end())
        << "Tab reached From Disk/File; stops " << ::testing::PrintToString(reached);
    EXPECT_TRUE(blind.empty()) << "stops that showed nothing: " << ::testing::PrintToString(blind);
    EXPECT_TRUE(fs::exists(m_album + "x.jpg")) << "Return on From Disk/File imported the file chosen";
}

// The File and Tools menus by the keys: every stop the arrows reach round
// each menu is an item, never a separator, and looks otherwise than once
// the keys have left it. Down from "&Slideshow ..." reaches "Add/Edit meta
// data (EXIF) ...", Up from "E&xit" reaches "&Print ...", and Return there
// opens each.
TEST_F(ShelfRoadsJourney, ShelfJourneyMenuKeysStopOnlyOnItemsThatShow)
{
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    ClickName("a.jpg");
    const struct {
        const char* name;
        int rights; // from File, the first menu
        UINT from;
        int key;
        UINT lands;
        const char* opens;
    } menus[] = {
        {"Tools", 3, 32794, Qt::Key_Down, 32810, "Edit EXIF data"},
        {"File", 0, 57665, Qt::Key_Up, 57607, "Print Setup"},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.name);
        m_journey.Key(Qt::Key_F10);
        for (int i = 0; i < m.rights; ++i)
            m_journey.Key(Qt::Key_Right);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the menu is open";
        const auto hmenu = reinterpret_cast<HMENU>(menu->property("qlafx_hmenu").toULongLong());
        const QList<QAction*> actions = menu->actions();
        const auto position = [&] { return static_cast<int>(actions.indexOf(menu->activeAction())); };
        const auto look = [&](int at) {
            auto* item = at >= 0 ? qobject_cast<QWidgetAction*>(actions[at]) : nullptr;
            return item && item->defaultWidget() ? item->defaultWidget()->grab().toImage() : QImage();
        };
        // F10 opens the first menu with nothing highlighted; the first Down
        // highlights its first item.
        if (position() < 0)
            m_journey.Key(Qt::Key_Down);
        for (int i = 0; i < actions.size() + 1; ++i) {
            const int at = position();
            ASSERT_GE(at, 0) << "a stop with nothing highlighted";
            EXPECT_EQ(::GetMenuState(hmenu, static_cast<UINT>(at), MF_BYPOSITION) & MF_SEPARATOR, 0u)
                << "stop " << at << " is a separator";
            const QImage shown = look(at);
            m_journey.Key(Qt::Key_Down);
            EXPECT_NE(shown, look(at)) << "stop " << at << " showed where the keys were";
        }
        for (int i = 0; i < actions.size() && ::GetMenuItemID(hmenu, position()) != m.from; ++i)
            m_journey.Key(Qt::Key_Down);
        ASSERT_EQ(::GetMenuItemID(hmenu, position()), m.from);
        m_journey.Key(m.key);
        ASSERT_GE(position(), 0);
        EXPECT_EQ(::GetMenuItemID(hmenu, position()), m.lands);
        m_journey.OnDialog(m.opens, [](journey::DialogDriver& d) {
            if (d.Hwnd())
                d.Cancel();
            else
                d.m_result = IDCANCEL;
        });
        m_journey.Key(Qt::Key_Return);
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    }
}

// Shift+F10 and the Menu key on the photo list open its right-click menu
// for the photos selected, as in any desktop list: Copy chosen from it puts
// exactly those on the clipboard.
TEST_F(ShelfRoadsJourney, ShelfJourneyShiftF10AndTheMenuKeyOpenThePhotoListsMenu)
{
    constexpr UINT kCopyCommand = 57634;
    StartOnFolderWithANote();
    m_frame->ShowWindow(SW_SHOW);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> photos;
    } cases[] = {
        {Qt::Key_F10, Qt::ShiftModifier, {"a.jpg", "d.jpg"}},
        {Qt::Key_Menu, Qt::NoModifier, {"b.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_Menu ? "the Menu key" : "Shift+F10");
        ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), c.photos));
        m_journey.OnPopupMenu(kCopyCommand);
        m_journey.Key(c.key, c.modifiers);
        m_journey.ExpectAllAnswered();
        std::vector<std::string> copied;
        if (::OpenClipboard(nullptr)) {
            if (HGLOBAL data = ::GetClipboardData(CF_HDROP)) {
                shelf::ParseDropBlock(GlobalLock(data), GlobalSize(data), copied);
                GlobalUnlock(data);
            }
            ::CloseClipboard();
        }
        std::vector<std::string> expected;
        for (const std::string& photo : c.photos)
            expected.push_back(m_album + photo);
        EXPECT_EQ(copied, expected);
        EXPECT_EQ(::GetFocus(), List().m_hWnd) << "the keys are back on the list";
    }
}

// Set as wallpaper tells when the desktop did not take the picture, in the
// desktop tool's words, and when the photo cannot be read; the setting is
// read back, so a tool that ends well without storing it is found out.
TEST_F(ShelfRoadsJourney, ShelfJourneyWallpaperTellsWhenItWasNotSet)
{
    FakeGsettings gsettings(m_journey.Folder() + "bin/");
    StartOnFolderWithANote();
    const std::string picture = "'file://" + m_journey.Folder() + "data/quillo/Quillo Wallpaper.bmp'";
    const auto setAsWallpaper = [&](const char* photo) {
        ClickName(photo);
        ASSERT_TRUE(m_journey.Menu(kWallpaperCommand));
        ASSERT_TRUE(m_journey.WaitIdle());
    };
    gsettings.Keep(false);
    m_journey.OnMessage(IDOK, "Can not set desktop wallpaper!");
    setAsWallpaper("a.jpg");
    m_journey.OnMessage(IDOK, "Can not set desktop wallpaper!");
    setAsWallpaper("c.jpg");
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 2u);
    EXPECT_EQ(MessageText(0), "Can not set desktop wallpaper!\nfailed to commit changes to dconf: Could not connect: No "
                              "such file or directory");
    EXPECT_EQ(MessageText(1),
              "Can not set desktop wallpaper!\n" + m_album + "c.jpg: not a photo this program can read, or damaged");
    EXPECT_EQ(gsettings.Setting(), "'file:///old.png'");
    gsettings.Keep(true);
    setAsWallpaper("b.jpg");
    EXPECT_EQ(m_journey.Messages().size(), 2u) << MessageText(2);
    EXPECT_EQ(gsettings.Setting(), picture);
}

// A user with no home (no HOME, no XDG data folder) has no folder for the
// picture: Set as wallpaper says so and writes nothing, not even into a
// shared folder such as /tmp.
TEST_F(ShelfRoadsJourney, ShelfJourneyWallpaperWithoutAHomeSaysThereIsNoFolder)
{
    FakeGsettings gsettings(m_journey.Folder() + "bin/");
    StartOnFolderWithANote();
    const std::string shared = "/tmp/.local/share/quillo/Quillo Wallpaper.bmp";
    const bool sharedBefore = fs::exists(shared);
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    ClickName("a.jpg");
    m_journey.OnMessage(IDOK, "Can not set desktop wallpaper!");
    ASSERT_TRUE(m_journey.Menu(kWallpaperCommand));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0),
              "Can not set desktop wallpaper!\nNo folder for the user's data: neither XDG_DATA_HOME nor HOME is set");
    EXPECT_EQ(fs::exists(shared), sharedBefore);
    EXPECT_EQ(gsettings.Setting(), "'file:///old.png'");
}

} // namespace
