// Batches, imports and typesetting as the album's user meets them, where a
// photo could be lost or a failure go untold: renames that reshuffle names,
// outputs onto another photo's name, imports onto taken names, a photo gone
// from under the album.
#include "album/shell/ImportClashDlg.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/ExifBar.h"
#include "album/tools/BatchEditDlg.h"
#include "album/tools/BatchRunner.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shelf;

namespace {

constexpr UINT kBatchCommand = 32785, kSortByTimeCommand = 32800, kImportCommand = 32779, kCompactTypesetCommand = 32822;

// The album's fixture, usable from a child process of the case too.
class ShelfKeepsPhotos : public shelftools::ShelfToolsJourney {
public:
    void TestBody() override {}
    using ShelfToolsJourney::Album;
    using ShelfToolsJourney::ClickPhoto;
    using ShelfToolsJourney::List;
    using ShelfToolsJourney::m_frame;
    using ShelfToolsJourney::m_journey;
    using ShelfToolsJourney::Open;

    // Camera photos that differ in their bytes: each names itself in its
    // EXIF. Their bytes, in the order given.
    std::vector<std::vector<BYTE>> MakePhotos(const std::vector<std::string>& names)
    {
        std::vector<std::vector<BYTE>> bytes;
        for (const std::string& name : names) {
            exiftest::JpegWithExif(Album() + name, {exiftest::Text(271, "Maker"), exiftest::Text(272, name)});
            bytes.push_back(exiftest::FileBytes(m_album + name));
        }
        return bytes;
    }

    // Batch Processing over the photos chosen, with only "Save", into the
    // album's own folder, "Rename only" as asked and the naming set; waits
    // for the run's end. The report the window keeps, "" when it closed.
    std::string RunBatch(bool renameOnly, bool originalName, bool number, const std::string& text, bool asPrefix)
    {
        std::string status;
        m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
            auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
            ASSERT_NE(batch, nullptr);
            static_cast<EnumParam*>(FindAction(batch->Table(), kSave)->Find("Rename only"))->index = renameOnly ? 1 : 0;
            d.Type(1022, m_album);
            d.Check(1025, originalName);
            d.Check(1026, number);
            d.Type(1027, text);
            d.Check(1130, asPrefix);
            d.Click(IDOK);
            status = shelftools::BatchEnd(d);
        });
        EXPECT_TRUE(m_journey.Menu(kBatchCommand));
        return status;
    }

    // The photo files of the album's folder by name (the album's own files
    // left out), each with its bytes.
    std::map<std::string, std::vector<BYTE>> PhotosOnDisk()
    {
        std::map<std::string, std::vector<BYTE>> photos;
        for (const auto& item : fs::directory_iterator(m_album)) {
            if (item.is_regular_file() && CQLImageCodec::GetFileType(item.path().c_str()) != QL_FILE_UNKNOWN)
                photos[item.path().filename().string()] = exiftest::FileBytes(item.path().string());
        }
        return photos;
    }
};

const std::vector<std::string> kRenumbered = {"IMG_5000.jpg", "trip_0001.jpg", "trip_0002.jpg", "trip_0003.jpg",
                                              "trip_0004.jpg"};

// A folder numbered once and given one more photo, numbered again: every
// photo ends under its new number, byte for byte, none replaced, and the
// window closes as nothing failed.
TEST_F(ShelfKeepsPhotos, ShelfJourneyBatchRenumberingKeepsEveryPhoto)
{
    const auto bytes = MakePhotos(kRenumbered);
    Open("IMG_5000.jpg", kRenumbered.size());
    ClickPhoto(0, true);
    EXPECT_EQ(RunBatch(true, false, true, "trip", true), "");
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    std::map<std::string, std::vector<BYTE>> expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "trip_%04d.jpg", static_cast<int>(i + 1));
        expected[name] = bytes[i];
    }
    EXPECT_TRUE(PhotosOnDisk() == expected);
    for (const auto& [name, photo] : PhotosOnDisk())
        EXPECT_TRUE(expected.count(name) && expected[name] == photo) << name;
}

// ---- the renumbering killed ----------------------------------------------------------------

int s_killCountdown = 0;
void KillAtTheMoment()
{
    if (--s_killCountdown == 0)
        ::raise(SIGKILL);
}

// The renumbering above in a child process of its own, killed before its
// rename number step; true when it was killed there.
bool RenumberKilledAt(int step)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        {
            ShelfKeepsPhotos album;
            album.Open("IMG_5000.jpg", kRenumbered.size());
            album.ClickPhoto(0, true);
            s_killCountdown = step;
            g_renameStep = KillAtTheMoment;
            album.RunBatch(true, false, true, "trip", true);
        }
        journey::ExitChild(3, "the renumbering ended without reaching its kill");
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Killed before the first rename, half-way and before the last: every
// photo is in the folder exactly once, under its old name or its new one,
// and nothing else is.
TEST(ShelfKeepsPhotosKilled, ShelfJourneyBatchRenumberingKilledKeepsEveryPhotoOnce)
{
    for (const int step : {1, 3, 5}) {
        SCOPED_TRACE("killed before rename " + std::to_string(step));
        ShelfKeepsPhotos paths; // where the album's files are; it starts nothing
        fs::remove_all(paths.Album());
        const auto bytes = paths.MakePhotos(kRenumbered);
        ASSERT_TRUE(RenumberKilledAt(step)) << "not killed";
        const auto onDisk = paths.PhotosOnDisk();
        EXPECT_EQ(onDisk.size(), kRenumbered.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char renamed[32];
            std::snprintf(renamed, sizeof renamed, "trip_%04d.jpg", static_cast<int>(i + 1));
            std::vector<std::string> under;
            for (const auto& [name, photo] : onDisk)
                if (photo == bytes[i])
                    under.push_back(name);
            ASSERT_EQ(under.size(), 1u) << kRenumbered[i] << " is under " << ::testing::PrintToString(under);
            EXPECT_TRUE(under[0] == kRenumbered[i] || under[0] == renamed) << kRenumbered[i] << " is under " << under[0];
        }
    }
}

// ---- the album's records after names were swapped or shifted ------------------------------

// Photos copied from a card in one tick, dated month after month: each
// names itself in its EXIF (its camera model), so its records show whose
// they are. Their dates by name.
std::map<std::string, std::string> CardPhotos(const std::string& folder, const std::vector<std::string>& names,
                                              const std::vector<int>& months)
{
    std::map<std::string, std::string> dates;
    const timespec tick[2] = {{1420000000, 0}, {1420000000, 0}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d:%02d:10 10:00:00", 2015 + months[i] / 12, months[i] % 12 + 1);
        exiftest::JpegWithExif(folder + names[i], {exiftest::Text(272, names[i]), exiftest::Text(306, date)});
        ::utimensat(AT_FDCWD, (folder + names[i]).c_str(), tick, 0);
        dates[names[i]] = date;
    }
    return dates;
}

// The month folder of an EXIF date: "Y2015-M02".
std::string MonthOf(const std::string& date)
{
    return "Y" + date.substr(0, 4) + "-M" + date.substr(5, 2);
}

// The photos the date albums link, by month, as their paths.
std::map<std::string, std::vector<std::string>> Linked(const std::string& programFolder)
{
    std::map<std::string, std::vector<std::string>> linked;
    std::error_code ec;
    for (fs::directory_iterator month(programFolder + "FolderSet/Virtual/Time/", ec), end; !ec && month != end;
         month.increment(ec))
        for (const auto& item : fs::directory_iterator(month->path())) {
            CQLLinkFile link;
            if (item.path().extension() == CQLLinkFile::kExtension && link.Read(item.path().c_str()))
                linked[month->path().filename().string()].emplace_back(link.GetOrgFile());
        }
    for (auto& [month, photos] : linked)
        std::sort(photos.begin(), photos.end());
    return linked;
}

// Each photo under the name it has now (found by its camera model), filed
// once under its own month, and its Properties its own: its model and date.
void ExpectOwnRecords(ShelfKeepsPhotos& album, const std::map<std::string, std::string>& dates, const std::string& when)
{
    std::map<std::string, std::string> nameOf; // first name -> name now
    for (const auto& [name, bytes] : album.PhotosOnDisk()) {
        ExifInfo exif;
        ASSERT_TRUE(exif.ReadFromFile((album.Album() + name).c_str())) << name;
        nameOf[exif.GetFields().model] = name;
    }
    ASSERT_EQ(nameOf.size(), dates.size()) << when;
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& [first, date] : dates)
        expected[MonthOf(date)].push_back(album.Album() + nameOf[first]);
    for (auto& [month, photos] : expected)
        std::sort(photos.begin(), photos.end());
    EXPECT_EQ(Linked(album.m_journey.ProgramFolder()), expected) << when;
    CExifBar& bar = album.m_frame->m_layout.m_exifBar;
    ASSERT_EQ(album.List().GetItemCount(), static_cast<int>(dates.size())) << when;
    for (int i = 0; i < album.List().GetItemCount(); ++i) {
        album.ClickPhoto(i);
        const std::string name = album.List().GetItem(i).text;
        std::vector<std::string> shown;
        for (int row = 0; row < bar.m_list.GetItemCount(); ++row)
            shown.emplace_back(bar.m_list.GetItemText(row, 0).GetString());
        const auto first = std::find_if(nameOf.begin(), nameOf.end(), [&](const auto& n) { return n.second == name; });
        ASSERT_NE(first, nameOf.end()) << name;
        const std::string& date = dates.at(first->first);
        const std::string day = std::to_string(std::stoi(date.substr(5, 2))) + "-10-" + date.substr(0, 4) + " 10:0:0";
        EXPECT_TRUE(std::count(shown.begin(), shown.end(), first->first) && std::count(shown.begin(), shown.end(), day))
            << when << ": " << name << " (first " << first->first << ", " << date << ") shows "
            << ::testing::PrintToString(shown);
    }
}

// F5 on the photo list, as its user refreshes it.
void Refresh(ShelfKeepsPhotos& album)
{
    ::SetFocus(album.List().m_hWnd);
    album.m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(album.m_journey.WaitIdle());
}

// Runs the album in a child process of its own; its wait status, exit 0
// when nothing failed there.
int InAlbum(const std::function<void(ShelfKeepsPhotos&)>& work)
{
    return shelftools::InChild([&] {
        ShelfKeepsPhotos album;
        work(album);
        album.m_journey.Close();
        return true;
    });
}

// Two photos swapped by a numbering, and a numbered series shifted by one
// (also when the run is killed half-way), in a folder filed on the
// Timeline: after F5, and after a restart and F5, every photo is under its
// own month and its Properties show its own model and date, though the
// renames kept every last-write time.
TEST(ShelfKeepsPhotosRecords, ShelfJourneyBatchSwappedAndShiftedNamesKeepEachPhotosRecords)
{
    struct Case {
        std::string what;
        std::vector<std::string> names;
        std::vector<int> months; // after January 2015
        int killBefore;          // the rename the run is killed before, 0 none
    };
    std::vector<std::string> series;
    std::vector<int> seriesMonths;
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "t_%04d.jpg", i);
        series.push_back(name);
        seriesMonths.push_back(i);
    }
    const Case cases[] = {{"swapped", {"t_0002.jpg", "t_0001.jpg"}, {0, 1}, 0},
                          {"shifted", series, seriesMonths, 0},
                          {"shifted, killed before rename 9", series, seriesMonths, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShelfKeepsPhotos paths; // where the album's files are; it starts nothing
        fs::remove_all(paths.Album());
        fs::remove_all(paths.m_journey.ProgramFolder() + "FolderSet/Virtual");
        const auto dates = CardPhotos(paths.Album(), c.names, c.months);
        const auto before = paths.PhotosOnDisk();
        const int ran = InAlbum([&](ShelfKeepsPhotos& album) {
            album.Open(c.names.front(), c.names.size());
            ExpectOwnRecords(album, dates, "filed");
            // By time: the numbering follows the photos' dates.
            ASSERT_TRUE(album.m_journey.Menu(kSortByTimeCommand));
            album.ClickPhoto(0, true);
            s_killCountdown = c.killBefore;
            g_renameStep = c.killBefore ? KillAtTheMoment : nullptr;
            album.RunBatch(true, false, true, "t", true);
            Refresh(album);
            ExpectOwnRecords(album, dates, "renamed, F5");
        });
        if (c.killBefore)
            ASSERT_TRUE(WIFSIGNALED(ran) && WTERMSIG(ran) == SIGKILL) << "not killed";
        else
            ASSERT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0);
        ASSERT_NE(paths.PhotosOnDisk(), before) << "the batch renamed nothing";
        const std::string shown = paths.PhotosOnDisk().begin()->first;
        const int restarted = InAlbum([&](ShelfKeepsPhotos& album) {
            album.Open(shown, c.names.size());
            ExpectOwnRecords(album, dates, "a restart");
            Refresh(album);
            ExpectOwnRecords(album, dates, "a restart, F5");
        });
        EXPECT_TRUE(WIFEXITED(restarted) && WEXITSTATUS(restarted) == 0);
    }
}

// ---- a conversion onto the names of the batch's own photos ---------------------------------

// Photos of one name in several formats converted to JPEG in their own
// folder, without "Overwrite original photo": the camera JPEG of that name
// stays byte for byte, no question is asked as nothing is replaced, and the
// end names where each output went.
TEST_F(ShelfKeepsPhotos, ShelfJourneyBatchConversionKeepsTheCameraPhotoAndSaysWhereEachWent)
{
    const std::vector<std::string> names = {"c1.bmp", "c1.jpg", "c1.tif", "c3.jpg", "c3.png"};
    for (const std::string& name : names) {
        if (name.ends_with(".jpg")) {
            MakePhotos({name});
            continue;
        }
        CQLImage image;
        printtest::Fill(&image, 24, 16, printtest::Colour(20, 20, 230));
        CQLImageCodec codec;
        ASSERT_TRUE(codec.SaveFile((Album() + name).c_str(), &image));
    }
    const auto before = PhotosOnDisk();
    Open("c1.bmp", names.size());
    ClickPhoto(0, true);
    m_journey.OnMessage(IDOK, "Saved under a free name");
    EXPECT_EQ(RunBatch(false, true, false, "", false), "");
    m_journey.ExpectAllAnswered();
    const auto after = PhotosOnDisk();
    for (const std::string& name : names)
        EXPECT_TRUE(after.count(name) && after.at(name) == before.at(name)) << name << " is kept as it was";
    const std::pair<const char*, const char*> went[] = {
        {"c1.bmp", "c1_2.jpg"}, {"c1.jpg", "c1_3.jpg"}, {"c1.tif", "c1_4.jpg"}, {"c3.jpg", "c3_2.jpg"}, {"c3.png", "c3_3.jpg"}};
    std::string told = "Saved under a free name, as theirs was taken:\n";
    for (const auto& [from, to] : went) {
        told += "  " + m_album + from + ": " + to + "\n";
        EXPECT_EQ(CQLImageCodec::GetFileType((m_album + to).c_str()), static_cast<DWORD>(QL_FILE_JPEG)) << to;
    }
    EXPECT_EQ(after.size(), names.size() + std::size(went));
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{told});
}

// ---- import onto taken names ---------------------------------------------------------------

// A card of 100 photos whose names are all in the folder already, two of
// them the very same photos: one answer, "Keep both" for all, brings the
// 98 others under free names and skips the two without asking; the end
// says so, and every photo of both sets is there byte for byte.
TEST_F(ShelfKeepsPhotos, ShelfJourneyImportOntoTakenNamesKeepsBothWithOneAnswer)
{
    const std::string card = m_journey.Folder() + "card/";
    fs::create_directories(card);
    std::vector<std::string> names, files;
    for (int i = 1; i <= 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.push_back(name);
        files.push_back(card + name);
        exiftest::JpegWithExif(card + name, {exiftest::Text(272, std::string("card ") + name)});
        if (i > 98)
            fs::copy_file(card + name, Album() + name);
        else
            exiftest::JpegWithExif(Album() + name, {exiftest::Text(272, std::string("album ") + name)});
    }
    const auto before = PhotosOnDisk();
    Open(names.front(), names.size());
    int asked = 0;
    m_journey.OnDialog("Import Photos", [](journey::DialogDriver& d) { d.Click(CImportPhotosDlg::kFromDisk); });
    m_journey.OnFileDialog(files);
    m_journey.OnDialog("Import photos", [&](journey::DialogDriver& d) {
        ++asked;
        EXPECT_NE(d.Text(CImportClashDlg::kText).find("'IMG_0001.JPG' is already in " + m_album), std::string::npos)
            << d.Text(CImportClashDlg::kText);
        d.Check(CImportClashDlg::kForAll, true);
        d.Click(CImportClashDlg::kKeepBoth);
    });
    m_journey.OnMessage(IDOK, "photos imported into");
    EXPECT_TRUE(m_journey.Menu(kImportCommand));
    EXPECT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(asked, 1);
    const auto after = PhotosOnDisk();
    EXPECT_EQ(after.size(), 198u);
    for (int i = 0; i < 100; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        EXPECT_TRUE(after.count(name) && after.at(name) == before.at(name)) << name << " is kept";
        if (i < 98) {
            const std::string kept = name.substr(0, 8) + " (2).JPG";
            EXPECT_TRUE(after.count(kept) && after.at(kept) == exiftest::FileBytes(card + name)) << kept;
        }
    }
    std::string told = "98 of 100 photos imported into " + m_album + ".\nKept both, the new photos under free names:\n";
    for (int i = 0; i < 20; ++i)
        told += "  " + names[static_cast<std::size_t>(i)] + " as " + names[static_cast<std::size_t>(i)].substr(0, 8) +
                " (2).JPG\n";
    told += "  ... and 78 more\nSkipped, the same photo is already there:\n  IMG_0099.JPG\n  IMG_0100.JPG\n";
    EXPECT_EQ(MessageText(0), told);
    EXPECT_EQ(List().GetItemCount(), 198) << "the album lists both sets";
}

// ---- Compact Typeset of a photo that is gone -----------------------------------------------

// A photo moved away behind the album's back, then Compact Typeset: the
// file and the reason are named, as Print names them, and nothing is made.
TEST_F(ShelfKeepsPhotos, ShelfJourneyCompactTypesetOfAGonePhotoSaysSo)
{
    MakePhotos({"a.jpg", "b.jpg"});
    Open("a.jpg", 2);
    ClickPhoto(0);
    fs::create_directories(m_journey.Folder() + "elsewhere");
    fs::rename(m_album + "a.jpg", m_journey.Folder() + "elsewhere/a.jpg");
    m_journey.OnMessage(IDOK, "can not be read");
    EXPECT_TRUE(m_journey.Menu(kCompactTypesetCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{"The photo can not be read, nothing is typeset:\n" +
                                                                 m_album + "a.jpg: No such file or directory"});
    EXPECT_EQ(PhotosOnDisk().size(), 1u) << "no sheet is made";
}

} // namespace
