// The Timeline after what the shell did while the album was closed: a
// start-up cut short by a kill is finished by the next start, photos moved
// into the album's folders keep their month, and photos without a date are
// under Undated; and after what the album and other windows did while it
// runs: its own renames, renames and copies by other programs. The album
// starts once a process, so a case that needs several starts, or two
// albums, runs each in a child of its own.
#include "album/shell/AlbumApp.h"
#include "album/shell/FolderPane.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListModel.h"
#include "album/shell/TimelineMonths.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "album/tools/DateAlbum.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/Wnd.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileFind.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The album as its user starts it again, in the disks' view or, with album
// set, showing the album "Holidays" at that folder.
class Album {
public:
    bool Start(const std::string& lastVisit, const std::string& album = {})
    {
        m_journey.Hold<shelf::AlbumStartup>();
        std::string project;
        if (!album.empty()) {
            if (!shelftest::WriteHolidaysAlbum(m_journey.ProgramFolder() + "FolderSet/", album))
                return false;
            project = "Number=1\nShowAllFixedDisk=1\n";
        }
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\n" + project + "LastVisit=" + lastVisit + "\n");
        m_journey.MakeApp<shelf::CAlbumApp>();
        if (!m_journey.Start())
            return false;
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        return m_frame && m_frame->m_pList && m_journey.WaitIdle();
    }
    shelf::CPhotoListView& List() { return *m_frame->m_pList; }
    // A double click on the folder's item in the list, as a person opens it.
    bool OpenFolderItem(const std::string& name)
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (name == List().GetItem(i).text) {
                const RECT r = List().GetItemRect(i);
                m_journey.Click(List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
                return m_journey.WaitIdle();
            }
        std::string listed;
        for (int i = 0; i < List().GetItemCount(); ++i)
            listed += std::string(" ") + List().GetItem(i).text;
        ADD_FAILURE() << name << " is not listed; the list:" << listed;
        return false;
    }
    // What the Timeline lists, once the start-up's work is done.
    std::vector<std::string> Months()
    {
        shelf::CFolderPane& pane = m_frame->m_layout.m_folderPane;
        pane.SwitchMode(shelf::CMainFrame::kModeTimeline);
        std::vector<std::string> months;
        if (!m_journey.WaitIdle())
            return months;
        for (int i = 0; i < pane.m_timeline.GetItemCount(); ++i)
            months.emplace_back(pane.m_timeline.GetItemText(i, 0).GetString());
        return months;
    }

    // The album goes to the photo's folder, as the Timeline and a search send
    // it there, and makes its thumbnails.
    bool Go(const std::string& photo)
    {
        m_frame->m_layout.m_folderPane.m_locate(photo);
        return m_journey.WaitIdle() && List().GetFolder() == fs::path(photo).parent_path().string() + "/";
    }
    // A click on the month in the Timeline; true once its photos are shown.
    bool ShowMonth(const std::string& label)
    {
        shelf::CFolderPane& pane = m_frame->m_layout.m_folderPane;
        pane.SwitchMode(shelf::CMainFrame::kModeTimeline);
        if (!m_journey.WaitIdle())
            return false;
        for (int i = 0; i < pane.m_timeline.GetItemCount(); ++i)
            if (label == pane.m_timeline.GetItemText(i, 0).GetString()) {
                RECT r{};
                pane.m_timeline.GetItemRect(i, &r, LVIR_LABEL);
                m_journey.Click(pane.m_timeline.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                return m_journey.WaitIdle() && List().GetFolder().ends_with(shelf::TimelineFolderName(label) + "/");
            }
        ADD_FAILURE() << label << " is not on the Timeline";
        return false;
    }
    // What the list's items read, sorted.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        for (int i = 0; i < List().GetItemCount(); ++i)
            captions.emplace_back(List().GetItem(i).text);
        std::sort(captions.begin(), captions.end());
        return captions;
    }
    // A click on the listed photo, as a person chooses it; false when it is
    // not listed.
    bool Choose(const std::string& caption)
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (caption == List().GetItem(i).text) {
                const RECT r = List().GetItemRect(i);
                m_journey.Click(List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                return m_journey.WaitIdle();
            }
        ADD_FAILURE() << caption << " is not listed";
        return false;
    }
    // The album's Rename on the listed photo, with the name typed.
    bool Rename(const std::string& caption, const std::string& typed)
    {
        if (!Choose(caption))
            return false;
        m_journey.OnDialog("New Name", [&](journey::DialogDriver& d) {
            d.Type(1007, typed);
            d.Ok();
        });
        const bool renamed = m_journey.Menu(32782) && m_journey.WaitIdle();
        m_journey.ExpectAllAnswered();
        return renamed;
    }
    // The date the Detail list shows for the photo of that name.
    std::string DateShown(const std::string& name)
    {
        for (int i = 0; i < List().GetItemCount(); ++i) {
            const shelf::PhotoEntry* entry = shelf::EntryOf(List().GetItem(i));
            if (entry && name == entry->m_info.szFileName)
                return shelf::DateText(entry->m_info.stDateTaken);
        }
        ADD_FAILURE() << name << " is not listed";
        return {};
    }

    journey::Journey m_journey;
    shelf::CMainFrame* m_frame = nullptr;
};

using shelftools::EndedWell;
using shelftools::InChild;

// The photos that the date albums link, by month folder; each link counted.
std::map<std::string, std::vector<std::string>> Linked(const std::string& programFolder)
{
    std::map<std::string, std::vector<std::string>> linked;
    std::error_code ec;
    for (fs::directory_iterator month(programFolder + "FolderSet/Virtual/Time/", ec), end; !ec && month != end;
         month.increment(ec)) {
        if (!month->is_directory())
            continue;
        std::vector<std::string>& photos = linked[month->path().filename().string()];
        for (const auto& item : fs::directory_iterator(month->path())) {
            CQLLinkFile link;
            if (item.path().extension() == CQLLinkFile::kExtension && link.Read(item.path().c_str()))
                photos.emplace_back(link.GetOrgFile());
        }
        std::sort(photos.begin(), photos.end());
    }
    return linked;
}

// A JPEG whose only date is the GPS receiver's: IFD0 points at a GPS IFD
// (version 2.2, GPSDateStamp "2021:05:06"), which the second entry's value
// holds at its first byte.
void GpsDatedPhoto(const std::string& path)
{
    constexpr DWORD kGpsIfd = 8 + 2 + 2 * 12 + 4; // where the first value goes
    std::vector<BYTE> gps = {2, 0};                 // two entries
    const auto put = [&](std::initializer_list<BYTE> bytes) { gps.insert(gps.end(), bytes); };
    put({0, 0, 1, 0, 4, 0, 0, 0, 2, 2, 0, 0});        // GPSVersionID
    constexpr DWORD kDateAt = kGpsIfd + 2 + 2 * 12 + 4;
    put({29, 0, 2, 0, 11, 0, 0, 0, BYTE(kDateAt), 0, 0, 0}); // GPSDateStamp
    put({0, 0, 0, 0});
    for (char c : std::string("2021:05:06"))
        gps.push_back(static_cast<BYTE>(c));
    gps.push_back(0);
    exiftest::JpegWithExif(path, {exiftest::Long(34853, kGpsIfd), exiftest::Undefined(50000, gps)});
}

// The moment of the start-up's work at which a case kills the album.
shelf::FollowStep s_killAt = shelf::FollowStep::Record;
int s_killCountdown = 0;

void KillAtTheMoment(shelf::FollowStep step)
{
    if (step == s_killAt && --s_killCountdown == 0)
        ::raise(SIGKILL);
}

// Photos filed by the album's last run, one month a folder, then renamed
// in the shell while the album was closed, every tenth deleted when asked.
struct RenamedPhotos {
    static constexpr int kFolders = 3, kPerFolder = 50, kPhotos = kFolders * kPerFolder;
    std::string program, home;

    std::string FolderOf(int f) const { return home + "f" + std::to_string(f) + "/"; }
    static std::string MonthOf(int f) { return "Y2021-M0" + std::to_string(f + 1); }
    static bool Deleted(bool deleting, int i) { return deleting && i % 10 == 9; }

    explicit RenamedPhotos(journey::Journey& paths)
        : program(paths.ProgramFolder()), home(paths.Folder() + "photos/")
    {
        fs::create_directories(home);
        for (int f = 0; f < kFolders; ++f)
            exiftest::JpegWithExif(home + "made" + std::to_string(f) + ".jpg",
                                   {exiftest::Text(306, "2021:0" + std::to_string(f + 1) + ":06 07:08:09")});
    }
    // As the album's last run left them, then changed in the shell.
    bool Make(bool deleting) const
    {
        fs::remove_all(program + "FolderSet");
        fs::create_directories(program + "FolderSet");
        for (int f = 0; f < kFolders; ++f) {
            fs::remove_all(FolderOf(f));
            fs::create_directories(FolderOf(f));
            ExifInfo exif;
            if (!exif.ReadFromFile((home + "made" + std::to_string(f) + ".jpg").c_str()))
                return false;
            for (int i = 0; i < kPerFolder; ++i) {
                const std::string photo = FolderOf(f) + "p" + std::to_string(i) + ".jpg";
                fs::copy_file(home + "made" + std::to_string(f) + ".jpg", photo);
                shelf::AddToVirtualDateAlbum(program, photo.c_str(), &exif.GetFields());
            }
            for (int i = 0; i < kPerFolder; ++i) {
                const std::string from = FolderOf(f) + "p" + std::to_string(i) + ".jpg";
                if (Deleted(deleting, i))
                    fs::remove(from);
                else
                    fs::rename(from, FolderOf(f) + "r" + std::to_string(i) + ".jpg");
            }
        }
        return true;
    }
    // Every photo left linked once under its month, and nothing else linked.
    void ExpectFiled(bool deleting, const std::string& after) const
    {
        const auto linked = Linked(program);
        for (int f = 0; f < kFolders; ++f) {
            std::vector<std::string> photos;
            for (int i = 0; i < kPerFolder; ++i)
                if (!Deleted(deleting, i))
                    photos.push_back(FolderOf(f) + "r" + std::to_string(i) + ".jpg");
            std::sort(photos.begin(), photos.end());
            const auto month = linked.find(MonthOf(f));
            EXPECT_TRUE(month != linked.end() && month->second == photos)
                << MonthOf(f) << " after " << after << ": "
                << (month == linked.end() ? 0 : month->second.size()) << " links for " << photos.size()
                << " photos";
        }
        EXPECT_EQ(linked.size(), static_cast<std::size_t>(kFolders)) << "after " << after;
    }
    std::vector<std::string> Months() const
    {
        std::vector<std::string> months;
        for (int f = 0; f < kFolders; ++f)
            months.push_back(MonthOf(f));
        return months;
    }
};

// A moment of the start-up's work: the count-th time it comes to step.
struct Moment {
    const char* name;
    shelf::FollowStep step;
    int count;
};

// The album's start-up work, run as its start runs it, in a process of its
// own that a kill at the moment ends; a start of the whole album each time
// would double a case's time. True when it was killed there.
bool KilledAt(const std::string& program, const Moment& m)
{
    const int killed = InChild([&] {
        s_killAt = m.step;
        s_killCountdown = m.count;
        shelf::g_followStep = KillAtTheMoment;
        shelf::FollowDiskInDateAlbums(program, {});
        return true;
    });
    return WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL;
}

// One clean start of the whole album, in the disks' view, that only looks
// at its Timeline.
void StartCleanly(const std::vector<std::string>& months, const std::string& after)
{
    EXPECT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(""))
            return false;
        EXPECT_EQ(album.Months(), months) << after;
        album.m_journey.Close();
        return true;
    })))
        << "the clean start after " << after;
}

} // namespace

// The start-up's work on photos renamed while the album was closed, killed
// at moments from before the first link goes to after the last photo is
// filed: one clean start then links every photo once, under its month.
TEST(ShelfTimelineJourney, ShelfJourneyAKilledStartUpIsFinishedByTheNextStart)
{
    journey::Journey paths; // where the program's files are; it starts nothing
    const RenamedPhotos photos(paths);
    constexpr int kPhotos = RenamedPhotos::kPhotos;
    const Moment moments[] = {
        {"before the first link goes", shelf::FollowStep::Unlink, 1},
        {"half-way through the links", shelf::FollowStep::Unlink, kPhotos / 2},
        {"after the last link went", shelf::FollowStep::File, 1},
        {"half-way through the filing", shelf::FollowStep::File, kPhotos / 2},
        {"after the last photo was filed", shelf::FollowStep::Record, 2},
    };
    for (const Moment& m : moments) {
        ASSERT_TRUE(photos.Make(false));
        ASSERT_TRUE(KilledAt(photos.program, m)) << "not killed " << m.name;
        const std::string after = std::string("a kill ") + m.name;
        StartCleanly(photos.Months(), after);
        photos.ExpectFiled(false, after);
    }
}

// The same killed twice in a row, every tenth photo also deleted while the
// album was closed: one clean start then links every photo left once, under
// its month, and no link to a photo that is gone stays.
TEST(ShelfTimelineJourney, ShelfJourneyTwoKilledStartUpsInARowAreFinishedByTheNextStart)
{
    journey::Journey paths;
    const RenamedPhotos photos(paths);
    constexpr int kPhotos = RenamedPhotos::kPhotos, kLeft = kPhotos - kPhotos / 10;
    const Moment beforeRecord{"before the followed folders are recorded", shelf::FollowStep::Record, 1};
    const Moment firstLink{"before the first link goes", shelf::FollowStep::Unlink, 1};
    const Moment halfLinks{"half-way through the links", shelf::FollowStep::Unlink, kPhotos / 2};
    const Moment someLinks{"a few links in", shelf::FollowStep::Unlink, 5};
    const Moment firstPhoto{"after the last link went", shelf::FollowStep::File, 1};
    const Moment halfPhotos{"half-way through the filing", shelf::FollowStep::File, kLeft / 2};
    const Moment somePhotos{"a few photos in", shelf::FollowStep::File, 5};
    const Moment lastPhoto{"after the last photo was filed", shelf::FollowStep::Record, 2};
    const std::pair<Moment, Moment> kills[] = {
        {beforeRecord, halfLinks}, {firstLink, firstLink},   {halfLinks, someLinks},   {halfLinks, halfPhotos},
        {someLinks, firstPhoto},   {firstPhoto, somePhotos}, {halfPhotos, halfPhotos}, {halfPhotos, lastPhoto},
        {somePhotos, beforeRecord}, {lastPhoto, beforeRecord},
    };
    for (const auto& [first, second] : kills) {
        const std::string after = std::string("kills ") + first.name + ", then " + second.name;
        ASSERT_TRUE(photos.Make(true));
        ASSERT_TRUE(KilledAt(photos.program, first)) << "not killed " << first.name;
        ASSERT_TRUE(KilledAt(photos.program, second)) << "not killed " << second.name << " after " << first.name;
        StartCleanly(photos.Months(), after);
        photos.ExpectFiled(true, after);
    }
}

// The links in the date albums that do not read: none once a start ended.
int UnreadableLinks(const std::string& programFolder)
{
    int count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(programFolder + "FolderSet/Virtual/Time/", ec), end; !ec && it != end;
         it.increment(ec)) {
        CQLLinkFile link;
        count += it->path().extension() == CQLLinkFile::kExtension && !link.Read(it->path().c_str());
    }
    return count;
}

// A kill while a start wrote a link leaves it empty, the photo filed again
// by the next start under another name; one left alone in its month. One
// clean start drops both: every photo linked once, no month without one.
TEST(ShelfTimelineJourney, ShelfJourneyLinksAKillLeftEmptyGoAtTheNextStart)
{
    journey::Journey paths;
    const RenamedPhotos photos(paths);
    ASSERT_TRUE(photos.Make(false));
    const std::string time = photos.program + "FolderSet/Virtual/Time/";
    const std::string emptyLinks[] = {time + RenamedPhotos::MonthOf(0) + "/r7.jpg" + CQLLinkFile::kExtension,
                                      time + "Y2020-M12/gone.jpg" + CQLLinkFile::kExtension};
    fs::create_directories(time + "Y2020-M12");
    for (const std::string& link : emptyLinks) {
        std::ofstream{link};
        // Written by the killed run, before this start.
        fs::last_write_time(link, fs::last_write_time(link) - std::chrono::hours(1));
    }
    StartCleanly(photos.Months(), "links left empty by a kill");
    photos.ExpectFiled(false, "links left empty by a kill");
    EXPECT_EQ(UnreadableLinks(photos.program), 0);
}

// Photos moved in the shell while the album was closed, one into a folder
// the album showed while it was empty, one into a new subfolder: the next
// start finds each under its month, in the disks' view and in an album.
TEST(ShelfTimelineJourney, ShelfJourneyPhotosMovedIntoTheAlbumsFoldersKeepTheirMonth)
{
    journey::Journey paths;
    const std::string program = paths.ProgramFolder();
    const struct {
        const char* view;
        bool album;
    } views[] = {{"the disks' view", false}, {"the album Holidays", true}};
    int run = 0;
    for (const auto& v : views) {
        const std::string root = paths.Folder() + "trip" + std::to_string(run++) + "/";
        fs::remove_all(program + "FolderSet");
        fs::create_directories(root + "sub/empty");
        for (const auto& [name, date] : {std::pair{"m.jpg", "2021:03:06 07:08:09"}, {"n.jpg", "2021:04:06 07:08:09"}})
            exiftest::JpegWithExif(root + name, {exiftest::Text(306, date)});
        exiftest::JpegWithExif(root + "sub/o.jpg", {exiftest::Text(306, "2021:05:06 07:08:09")});
        // The last run: the user looks at the photos, then at the empty folder.
        ASSERT_TRUE(EndedWell(InChild([&] {
            Album album;
            if (!album.Start(root + "m.jpg", v.album ? root : std::string()) || !album.OpenFolderItem("sub") ||
                !album.OpenFolderItem("empty"))
                return false;
            EXPECT_EQ(album.List().GetItemCount(), 0) << "the empty folder is shown";
            album.m_journey.Close();
            return true;
        }))) << v.view;
        ASSERT_EQ(Linked(program).size(), 3u) << "the last run filed the photos, in " << v.view;
        fs::rename(root + "m.jpg", root + "sub/empty/m.jpg");
        fs::create_directories(root + "sub/new/day");
        fs::rename(root + "n.jpg", root + "sub/new/day/n.jpg");
        EXPECT_TRUE(EndedWell(InChild([&] {
            Album album;
            if (!album.Start("", v.album ? root : std::string()))
                return false;
            EXPECT_EQ(album.Months(), (std::vector<std::string>{"Y2021-M03", "Y2021-M04", "Y2021-M05"})) << v.view;
            album.m_journey.Close();
            return true;
        }))) << v.view;
        const std::map<std::string, std::vector<std::string>> expected = {
            {"Y2021-M03", {root + "sub/empty/m.jpg"}},
            {"Y2021-M04", {root + "sub/new/day/n.jpg"}},
            {"Y2021-M05", {root + "sub/o.jpg"}}};
        EXPECT_EQ(Linked(program), expected) << v.view;
    }
}

// Photos without an EXIF date, without EXIF at all, or with only the GPS
// receiver's date, in the folder shown and new in a folder whose other
// photos the Timeline holds, are listed under Undated.
TEST(ShelfTimelineJourney, ShelfJourneyPhotosWithoutADateAreUndated)
{
    Album album;
    const std::string program = album.m_journey.ProgramFolder(), shown = album.m_journey.Folder() + "shown/",
                      other = album.m_journey.Folder() + "other/";
    fs::create_directories(shown);
    fs::create_directories(other);
    fs::create_directories(program + "FolderSet");
    exiftest::SavePhoto(shown + "plain.jpg");
    exiftest::JpegWithExif(shown + "camera.jpg", {exiftest::Text(272, "Cam")});
    GpsDatedPhoto(shown + "gps.jpg");
    exiftest::JpegWithExif(shown + "dated.jpg", {exiftest::Text(306, "2021:05:06 07:08:09")});
    // The other folder as the last run left it, and a photo put there since.
    exiftest::JpegWithExif(other + "dated.jpg", {exiftest::Text(306, "2021:05:07 07:08:09")});
    ExifInfo exif;
    ASSERT_TRUE(exif.ReadFromFile((other + "dated.jpg").c_str()));
    shelf::AddToVirtualDateAlbum(program, (other + "dated.jpg").c_str(), &exif.GetFields());
    exiftest::SavePhoto(other + "new.jpg");

    ASSERT_TRUE(album.Start(shown + "plain.jpg"));
    ASSERT_TRUE(album.m_journey.WaitUntil([&] { return album.List().GetItemCount() == 4; }, "the photos"));
    ASSERT_TRUE(album.m_journey.WaitIdle());
    EXPECT_EQ(album.Months(), (std::vector<std::string>{"Undated", "Y2021-M05"}));
    const std::map<std::string, std::vector<std::string>> expected = {
        {shelf::kUndatedMonth, {other + "new.jpg", shown + "camera.jpg", shown + "gps.jpg", shown + "plain.jpg"}},
        {"Y2021-M05", {other + "dated.jpg", shown + "dated.jpg"}}};
    EXPECT_EQ(Linked(program), expected);
    album.m_journey.Close();
}

namespace {

// Photos of one date a folder, each folder a month of its own, named
// prefix + p<i>.jpg.
struct DatedFolders {
    static constexpr int kPerFolder = 24;
    std::vector<std::string> folders;
    std::vector<std::string> dates;

    DatedFolders(const std::string& root, std::vector<std::string> folderDates) : dates(std::move(folderDates))
    {
        for (std::size_t f = 0; f < dates.size(); ++f) {
            folders.push_back(root + "f" + std::to_string(f) + "/");
            fs::create_directories(folders.back());
            const std::string first = folders.back() + "p0.jpg";
            exiftest::JpegWithExif(first, {exiftest::Text(306, dates[f])});
            for (int i = 1; i < kPerFolder; ++i)
                fs::copy_file(first, folders.back() + "p" + std::to_string(i) + ".jpg");
        }
    }
    void Rename(const std::string& from, const std::string& to) const
    {
        for (const std::string& folder : folders)
            for (int i = 0; i < kPerFolder; ++i)
                fs::rename(folder + from + "p" + std::to_string(i) + ".jpg",
                           folder + to + "p" + std::to_string(i) + ".jpg");
    }
    // Each folder's photos under the month of its date, as named now.
    std::map<std::string, std::vector<std::string>> Filed(const std::string& prefix) const
    {
        std::map<std::string, std::vector<std::string>> filed;
        for (std::size_t f = 0; f < folders.size(); ++f) {
            char month[16];
            std::snprintf(month, sizeof month, "Y%s-M%s", dates[f].substr(0, 4).c_str(), dates[f].substr(5, 2).c_str());
            for (int i = 0; i < kPerFolder; ++i)
                filed[month].push_back(folders[f] + prefix + "p" + std::to_string(i) + ".jpg");
        }
        for (auto& [month, photos] : filed)
            std::sort(photos.begin(), photos.end());
        return filed;
    }
};

std::vector<std::string> MonthsOf(const std::map<std::string, std::vector<std::string>>& filed)
{
    std::vector<std::string> months;
    for (const auto& [month, photos] : filed)
        months.push_back(shelf::TimelineLabel(month));
    return months;
}

bool HaveExifTool() { return std::system("exiftool -ver >/dev/null 2>&1") == 0; }

} // namespace

// Photos the album filed, renamed in the shell, a start, renamed back, a
// start: each start leaves every photo once under its month, though the
// folders' property files still know the names they are back to.
TEST(ShelfTimelineJourney, ShelfJourneyPhotosRenamedBackKeepTheirMonth)
{
    journey::Journey paths;
    const std::string program = paths.ProgramFolder();
    fs::remove_all(program + "FolderSet");
    fs::create_directories(program + "FolderSet");
    const DatedFolders photos(paths.Folder() + "renamed/",
                              {"2021:01:06 07:08:09", "2021:02:06 07:08:09", "2021:03:06 07:08:09"});
    // The album shows each folder and files its photos.
    ASSERT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(photos.folders[0] + "p0.jpg"))
            return false;
        for (const std::string& folder : photos.folders)
            EXPECT_TRUE(album.Go(folder + "p0.jpg")) << folder;
        album.m_journey.Close();
        return true;
    })));
    ASSERT_EQ(Linked(program), photos.Filed(""));
    const auto months = MonthsOf(photos.Filed(""));
    photos.Rename("", "k_");
    StartCleanly(months, "the photos were renamed");
    EXPECT_EQ(Linked(program), photos.Filed("k_")) << "renamed";
    photos.Rename("k_", "");
    for (const char* start : {"they were renamed back", "another start"}) {
        StartCleanly(months, start);
        EXPECT_EQ(Linked(program), photos.Filed("")) << "after " << start;
    }
}

// Photos whose date another program changed, to another month and to one
// that cannot be read, while the album shows them (then F5, also after the
// user came back to the album's window) or while it was closed: each is
// once under its new month or Undated, at once and after a restart, with
// that date in the Detail list. Two folders of the same names share a
// month: its photos read as the photos' names.
TEST(ShelfTimelineJourney, ShelfJourneyADateChangedElsewhereMovesThePhotoOnTheTimeline)
{
    if (!HaveExifTool())
        GTEST_SKIP() << "no exiftool";
    journey::Journey paths;
    const std::string program = paths.ProgramFolder();
    // The date the Detail list shows for a photo without a readable one.
    const auto ownDate = [](const std::string& path) {
        WIN32_FIND_DATA found;
        SYSTEMTIME created{};
        EXPECT_TRUE(qlwin::DescribeFile(path.c_str(), &found) && FileTimeToSystemTime(&found.ftCreationTime, &created));
        return shelf::DateText(created);
    };
    enum Road { kRefresh, kBackToTheWindow, kWhileClosed };
    const std::map<Road, std::string> roads = {{kRefresh, "F5"},
                                               {kBackToTheWindow, "back to the window, then F5"},
                                               {kWhileClosed, "changed while the album was closed, a start"}};
    for (const auto& [road, what] : roads) {
        fs::remove_all(program + "FolderSet");
        fs::create_directories(program + "FolderSet");
        const DatedFolders photos(paths.Folder() + "redated" + std::to_string(road) + "/",
                                  {"2008:05:30 15:56:01", "2008:05:30 15:56:01"});
        const std::string shown = photos.folders[0], later = shown + "p3.jpg", unreadable = shown + "p5.jpg";
        auto expected = photos.Filed("");
        std::erase_if(expected["Y2008-M05"], [&](const std::string& p) { return p == later || p == unreadable; });
        expected["Y2019-M07"] = {later};
        expected[shelf::kUndatedMonth] = {unreadable};
        const auto changeDates = [&] {
            const std::string exiftool = "exiftool -q -n -overwrite_original -AllDates=";
            EXPECT_EQ(std::system((exiftool + "'2019:07:04 10:20:30' '" + later + "'").c_str()), 0);
            EXPECT_EQ(std::system((exiftool + "'0000:00:00 00:00:00' '" + unreadable + "'").c_str()), 0);
        };
        const auto expectDates = [&](Album& album, const std::string& when) {
            EXPECT_EQ(album.DateShown("p3.jpg"), "7/4/19 10:20") << when;
            EXPECT_EQ(album.DateShown("p5.jpg"), ownDate(unreadable)) << when;
            EXPECT_EQ(album.DateShown("p4.jpg"), "5/30/08 15:56") << when;
        };
        ASSERT_TRUE(EndedWell(InChild([&] {
            Album album;
            if (!album.Start(photos.folders[1] + "p0.jpg") || !album.Go(shown + "p0.jpg"))
                return false;
            EXPECT_EQ(album.DateShown("p3.jpg"), "5/30/08 15:56");
            if (road != kWhileClosed) {
                changeDates();
                if (road == kBackToTheWindow) {
                    QEvent activate(QEvent::WindowActivate);
                    QApplication::sendEvent(qlafx::WidgetOf(album.m_frame->m_hWnd), &activate);
                    EXPECT_TRUE(album.m_journey.WaitIdle());
                }
                ::SetFocus(album.List().m_hWnd);
                album.m_journey.Key(Qt::Key_F5);
                EXPECT_TRUE(album.m_journey.WaitIdle());
                EXPECT_EQ(Linked(program), expected) << what;
                expectDates(album, what);
            }
            album.m_journey.Close();
            return true;
        }))) << what;
        if (road == kWhileClosed) {
            changeDates();
            StartCleanly(MonthsOf(expected), what);
            EXPECT_EQ(Linked(program), expected) << what;
        }
        EXPECT_TRUE(EndedWell(InChild([&] {
            Album album;
            if (!album.Start(shown + "p0.jpg"))
                return false;
            expectDates(album, what + " and a restart");
            EXPECT_EQ(album.Months(), MonthsOf(expected)) << what;
            EXPECT_EQ(Linked(program), expected) << what << " and a restart";
            // The month as the user reads it.
            std::vector<std::string> names;
            for (const std::string& photo : expected["Y2008-M05"])
                names.push_back(fs::path(photo).filename().string());
            std::sort(names.begin(), names.end());
            if (album.ShowMonth("Y2008-M05")) {
                EXPECT_EQ(album.Captions(), names);
            }
            if (album.ShowMonth("Undated")) {
                EXPECT_EQ(album.Captions(), std::vector<std::string>{"p5.jpg"});
            }
            album.m_journey.Close();
            return true;
        }))) << what;
    }
}

// Photos moved away or deleted in the shell while the album shows their
// folder, or their month: after F5 no link to one is left in the date albums.
TEST(ShelfTimelineJourney, ShelfJourneyRefreshDropsLinksToPhotosMovedAway)
{
    Album album;
    const std::string program = album.m_journey.ProgramFolder(), away = album.m_journey.Folder() + "away/";
    fs::create_directories(program + "FolderSet");
    fs::create_directories(away);
    const DatedFolders photos(album.m_journey.Folder() + "moved/", {"2021:05:06 07:08:09"});
    const std::string shown = photos.folders[0];
    ASSERT_TRUE(album.Start(shown + "p0.jpg"));
    ASSERT_EQ(Linked(program), photos.Filed(""));
    auto expected = photos.Filed("");
    std::vector<std::string>& left = expected["Y2021-M05"];
    for (int i = 0; i < 12; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        if (i % 2)
            fs::remove(shown + name);
        else
            fs::rename(shown + name, away + name);
        std::erase(left, shown + name);
    }
    ::SetFocus(album.List().m_hWnd);
    album.m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(album.m_journey.WaitIdle());
    EXPECT_EQ(album.List().GetItemCount(), DatedFolders::kPerFolder - 12);
    EXPECT_EQ(Linked(program), expected);
    // And in the month itself, which stays the one chosen on the Timeline.
    ASSERT_TRUE(album.ShowMonth("Y2021-M05"));
    fs::remove(shown + "p12.jpg");
    std::erase(left, shown + "p12.jpg");
    ::SetFocus(album.List().m_hWnd);
    album.m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(album.m_journey.WaitIdle());
    EXPECT_EQ(album.List().GetItemCount(), DatedFolders::kPerFolder - 13);
    EXPECT_EQ(Linked(program), expected);
    const CListCtrl& months = album.m_frame->m_layout.m_folderPane.m_timeline;
    const int chosen = months.GetNextItem(-1, LVNI_SELECTED);
    EXPECT_TRUE(chosen >= 0 && months.GetItemText(chosen, 0) == "Y2021-M05") << "the month chosen after F5";
    album.m_journey.Close();
}

// Delete on a photo of a Timeline month does what it does in the photo's
// own folder: one question, naming the photo; the photo deleted and its
// link with it; both stay gone after F5 and a restart.
TEST(ShelfTimelineJourney, ShelfJourneyDeleteInAMonthDeletesThePhoto)
{
    journey::Journey paths;
    const std::string program = paths.ProgramFolder();
    fs::remove_all(program + "FolderSet");
    fs::create_directories(program + "FolderSet");
    const DatedFolders photos(paths.Folder() + "deleted/", {"2021:05:06 07:08:09"});
    const std::string shown = photos.folders[0], gone = shown + "p3.jpg";
    auto expected = photos.Filed("");
    std::erase(expected["Y2021-M05"], gone);
    std::vector<std::string> left;
    for (const std::string& photo : expected["Y2021-M05"])
        left.push_back(fs::path(photo).filename().string());
    std::sort(left.begin(), left.end());
    const auto expectGone = [&](Album& album, const std::string& when) {
        EXPECT_FALSE(fs::exists(gone)) << when;
        EXPECT_EQ(Linked(program), expected) << when;
        EXPECT_EQ(album.Captions(), left) << when;
    };
    ASSERT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(shown + "p0.jpg") || !album.ShowMonth("Y2021-M05"))
            return false;
        bool clicked = false;
        for (int i = 0; i < album.List().GetItemCount(); ++i)
            if (std::string(album.List().GetItem(i).text) == "p3.jpg") {
                const RECT r = album.List().GetItemRect(i);
                album.m_journey.Click(album.List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                clicked = album.m_journey.WaitIdle();
            }
        if (!clicked)
            return false;
        album.m_journey.OnMessage(IDYES, "Delete the selected files?");
        album.m_journey.Key(Qt::Key_Delete);
        EXPECT_TRUE(album.m_journey.WaitIdle());
        album.m_journey.ExpectAllAnswered();
        const std::vector<std::string> asked = album.m_journey.MessageTexts();
        EXPECT_TRUE(asked.size() == 1 && asked[0].find(gone) != std::string::npos)
            << "the question names the photo: " << ::testing::PrintToString(asked);
        expectGone(album, "deleted");
        ::SetFocus(album.List().m_hWnd);
        album.m_journey.Key(Qt::Key_F5);
        EXPECT_TRUE(album.m_journey.WaitIdle());
        expectGone(album, "F5");
        album.m_journey.Close();
        return true;
    })));
    EXPECT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(shown + "p0.jpg") || !album.ShowMonth("Y2021-M05"))
            return false;
        expectGone(album, "a restart");
        album.m_journey.Close();
        return true;
    })));
}

namespace {

// Photos of the months of 2015, each naming itself in its EXIF (its camera
// model); its month folder's name and its date as the Properties show it.
struct MonthPhoto {
    std::string model, month, day;
};

MonthPhoto MakeMonthPhoto(const std::string& path, const std::string& model, int month)
{
    char date[32], folder[16], day[32];
    std::snprintf(date, sizeof date, "2015:%02d:10 10:00:00", month);
    std::snprintf(folder, sizeof folder, "Y2015-M%02d", month);
    std::snprintf(day, sizeof day, "%d-10-2015 10:0:0", month);
    exiftest::JpegWithExif(path, {exiftest::Text(272, model), exiftest::Text(306, date)});
    return {model, folder, day};
}

} // namespace

// The album's own Rename, a.jpg (January) to d.jpg, then b.jpg (February)
// to a.jpg, then c.jpg (March) to e.jpg, without F5: each month links its
// own photo by its new name and nothing else, shows it under that name
// with its own Properties, and so after a restart.
TEST(ShelfTimelineJourney, ShelfJourneyTheAlbumsRenameIsFollowedOnTheTimeline)
{
    journey::Journey paths;
    const std::string program = paths.ProgramFolder(), folder = paths.Folder() + "renamed/";
    fs::remove_all(program + "FolderSet");
    fs::create_directories(program + "FolderSet");
    fs::create_directories(folder);
    const MonthPhoto january = MakeMonthPhoto(folder + "a.jpg", "january", 1),
                     february = MakeMonthPhoto(folder + "b.jpg", "february", 2),
                     march = MakeMonthPhoto(folder + "c.jpg", "march", 3);
    const std::map<std::string, std::vector<std::string>> renamed = {
        {january.month, {folder + "d.jpg"}}, {february.month, {folder + "a.jpg"}}, {march.month, {folder + "e.jpg"}}};
    // Each month as its user reads it: its one photo, and that photo's Properties.
    const auto expectMonths = [&](Album& album, const std::string& when) {
        const std::vector<std::pair<MonthPhoto, std::string>> months = {
            {january, "d.jpg"}, {february, "a.jpg"}, {march, "e.jpg"}};
        for (const auto& [photo, name] : months) {
            if (!album.ShowMonth(photo.month))
                continue;
            EXPECT_EQ(album.Captions(), std::vector<std::string>{name}) << photo.month << ' ' << when;
            if (!album.Choose(name))
                continue;
            const std::vector<std::string> shown = shelfjourney::PropertiesLines(*album.m_frame);
            EXPECT_TRUE(std::count(shown.begin(), shown.end(), photo.model) &&
                        std::count(shown.begin(), shown.end(), photo.day))
                << photo.month << " shows " << name << " as " << ::testing::PrintToString(shown) << ' ' << when;
        }
    };
    ASSERT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(folder + "a.jpg"))
            return false;
        EXPECT_TRUE(album.m_journey.WaitUntil([&] { return album.List().GetItemCount() == 3; }, "the photos"));
        EXPECT_TRUE(album.m_journey.WaitIdle());
        EXPECT_EQ(Linked(program).size(), 3u) << "filed";
        EXPECT_TRUE(album.Rename("a.jpg", "d"));
        EXPECT_TRUE(album.Rename("b.jpg", "a"));
        EXPECT_TRUE(album.Rename("c.jpg", "e"));
        EXPECT_EQ(album.Captions(), (std::vector<std::string>{"a.jpg", "d.jpg", "e.jpg"}));
        EXPECT_EQ(Linked(program), renamed) << "renamed";
        expectMonths(album, "after the renames");
        album.m_journey.Close();
        return true;
    })));
    EXPECT_TRUE(EndedWell(InChild([&] {
        Album album;
        if (!album.Start(folder + "a.jpg"))
            return false;
        EXPECT_EQ(Linked(program), renamed) << "a restart";
        expectMonths(album, "after a restart");
        album.m_journey.Close();
        return true;
    })));
}

// A photo's Properties in a Timeline month are those of the photo in its
// folder: its size, not the size of the month's link to it.
TEST(ShelfTimelineJourney, ShelfJourneyATimelineEntrysPropertiesDescribeThePhoto)
{
    Album album;
    const std::string program = album.m_journey.ProgramFolder(), folder = album.m_journey.Folder() + "sized/";
    fs::create_directories(program + "FolderSet");
    fs::create_directories(folder);
    const MonthPhoto photo = MakeMonthPhoto(folder + "p.jpg", "sized", 7);
    ASSERT_TRUE(album.Start(folder + "p.jpg"));
    ASSERT_TRUE(album.m_journey.WaitUntil([&] { return album.List().GetItemCount() == 1; }, "the photo"));
    ASSERT_TRUE(album.m_journey.WaitIdle());
    const std::string link = program + "FolderSet/Virtual/Time/" + photo.month + "/p.jpg.qlk";
    ASSERT_NE(shelfjourney::KbytesOf(link), shelfjourney::KbytesOf(folder + "p.jpg")) << "sizes told apart";
    ASSERT_TRUE(album.Choose("p.jpg"));
    const std::vector<std::string> inFolder = shelfjourney::PropertiesLines(*album.m_frame);
    EXPECT_EQ(std::count(inFolder.begin(), inFolder.end(), shelfjourney::KbytesOf(folder + "p.jpg")), 1)
        << ::testing::PrintToString(inFolder);
    ASSERT_TRUE(album.ShowMonth(photo.month));
    ASSERT_TRUE(album.Choose("p.jpg"));
    EXPECT_EQ(shelfjourney::PropertiesLines(*album.m_frame), inFolder) << "in its month";
    // And in the Detail list.
    const shelf::PhotoEntry* entry = shelf::EntryOf(album.List().GetItem(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_info.nFileSize, static_cast<std::int32_t>(fs::file_size(folder + "p.jpg")));
    album.m_journey.Close();
}

// Photos dated after the years the Timeline files (up to 2100), and before
// them, are under Undated with those that have no date.
TEST(ShelfTimelineJourney, ShelfJourneyDatesOutsideTheTimelinesYearsAreUndated)
{
    Album album;
    const std::string program = album.m_journey.ProgramFolder(), folder = album.m_journey.Folder() + "far/";
    fs::create_directories(program + "FolderSet");
    fs::create_directories(folder);
    exiftest::JpegWithExif(folder + "late.jpg", {exiftest::Text(306, "2101:01:10 10:00:00")});
    exiftest::JpegWithExif(folder + "early.jpg", {exiftest::Text(306, "1600:12:31 10:00:00")});
    exiftest::JpegWithExif(folder + "last.jpg", {exiftest::Text(306, "2100:12:31 10:00:00")});
    exiftest::JpegWithExif(folder + "first.jpg", {exiftest::Text(306, "1601:01:01 10:00:00")});
    ASSERT_TRUE(album.Start(folder + "late.jpg"));
    ASSERT_TRUE(album.m_journey.WaitUntil([&] { return album.List().GetItemCount() == 4; }, "the photos"));
    ASSERT_TRUE(album.m_journey.WaitIdle());
    EXPECT_EQ(album.Months(), (std::vector<std::string>{"Undated", "Y1601-M01", "Y2100-M12"}));
    const std::map<std::string, std::vector<std::string>> expected = {
        {shelf::kUndatedMonth, {folder + "early.jpg", folder + "late.jpg"}},
        {"Y1601-M01", {folder + "first.jpg"}},
        {"Y2100-M12", {folder + "last.jpg"}}};
    EXPECT_EQ(Linked(program), expected);
    ASSERT_TRUE(album.ShowMonth("Undated"));
    EXPECT_EQ(album.Captions(), (std::vector<std::string>{"early.jpg", "late.jpg"}));
    album.m_journey.Close();
}

namespace {

// The album's window active again, as the window layer delivers it.
void Activate(Album& album)
{
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(qlafx::WidgetOf(album.m_frame->m_hWnd), &activate);
    EXPECT_TRUE(album.m_journey.WaitIdle());
}

// Runs work in a child process of its own, as InChild does, without
// waiting for it: the child's id.
pid_t StartChild(const std::function<bool()>& work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        _exit(EndedWell(InChild(work)) ? 0 : 1);
    return child;
}

// Waits for a child StartChild started; true when nothing failed there.
bool ChildEndedWell(pid_t child)
{
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && EndedWell(status);
}

void Touch(const std::string& path) { std::ofstream{path}; }

} // namespace

// Two albums on one folder. Album A renames x1.jpg to y1.jpg, the editor
// saves x1.jpg back, a file is copied in from outside: once each window
// is active again, both list the folder as it is now, without F5; a photo
// another program deletes then leaves A's list once the album is the
// active program again.
TEST(ShelfTimelineJourney, ShelfJourneyTheListsFollowWhatOtherWindowsDidOnDisk)
{
    journey::Journey paths;
    const std::string program = paths.ProgramFolder(), folder = paths.Folder() + "shared/",
                      outside = paths.Folder() + "outside/";
    const std::string bShows = paths.Folder() + "b.shows", aChanged = paths.Folder() + "a.changed",
                      bChecked = paths.Folder() + "b.checked";
    fs::create_directories(program + "FolderSet");
    fs::create_directories(folder);
    fs::create_directories(outside);
    MakeMonthPhoto(folder + "x1.jpg", "x1", 1);
    MakeMonthPhoto(folder + "x2.jpg", "x2", 2);
    MakeMonthPhoto(outside + "z.jpg", "z", 3);
    const std::vector<std::string> now = {"x1.jpg", "x2.jpg", "y1.jpg", "z.jpg"};
    const auto showFolder = [&](Album& album) {
        return album.Start(folder + "x1.jpg") &&
               album.m_journey.WaitUntil([&] { return album.List().GetItemCount() == 2; }, "the photos") &&
               album.m_journey.WaitIdle();
    };
    const pid_t b = StartChild([&] {
        Album album;
        if (!showFolder(album))
            return false;
        Touch(bShows);
        if (!album.m_journey.WaitUntil([&] { return fs::exists(aChanged); }, "album A's changes"))
            return false;
        Activate(album);
        EXPECT_EQ(album.Captions(), now) << "album B, active again";
        Touch(bChecked);
        album.m_journey.Close();
        return true;
    });
    const pid_t a = StartChild([&] {
        Album album;
        if (!showFolder(album) || !album.m_journey.WaitUntil([&] { return fs::exists(bShows); }, "album B"))
            return false;
        EXPECT_TRUE(album.Rename("x1.jpg", "y1"));
        // The editor saves the photo it had open back under its name, through a temporary file.
        fs::copy_file(folder + "y1.jpg", folder + "x1.jpg.part");
        fs::rename(folder + "x1.jpg.part", folder + "x1.jpg");
        fs::copy_file(outside + "z.jpg", folder + "z.jpg");
        Touch(aChanged);
        Activate(album);
        EXPECT_EQ(album.Captions(), now) << "album A, active again";
        if (!album.m_journey.WaitUntil([&] { return fs::exists(bChecked); }, "album B's look"))
            return false;
        // Another program deletes a photo; the album becomes the active program again.
        fs::remove(folder + "x2.jpg");
        ::SendMessage(album.m_frame->m_hWnd, WM_ACTIVATEAPP, TRUE, 0);
        EXPECT_TRUE(album.m_journey.WaitIdle());
        EXPECT_EQ(album.Captions(), (std::vector<std::string>{"x1.jpg", "y1.jpg", "z.jpg"})) << "album A, back";
        album.m_journey.Close();
        return true;
    });
    EXPECT_TRUE(ChildEndedWell(a)) << "album A";
    EXPECT_TRUE(ChildEndedWell(b)) << "album B";
}
