// Batches, imports and typesetting as the album's user meets them, where a
// photo could be lost or a failure go untold: renames that reshuffle names,
// outputs onto another photo's name, imports onto taken names, a photo gone
// from under the album.
#include "album/shell/ImportClashDlg.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/tools/BatchEditDlg.h"
#include "album/tools/BatchRunner.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shelf;

namespace {

constexpr UINT kBatchCommand = 32785, kImportCommand = 32779, kCompactTypesetCommand = 32822;

// The album's fixture, usable from a child process of the case too.
class ShelfKeepsPhotos : public shelftools::ShelfToolsJourney {
public:
    void TestBody() override {}
    using ShelfToolsJourney::Album;
    using ShelfToolsJourney::ClickPhoto;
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
            const auto closed = [&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); };
            ASSERT_TRUE(m_journey.WaitUntil(
                [&] { return closed() || d.Text(1011).find(" photos done") != std::string::npos; }, "the run's end"));
            ASSERT_TRUE(m_journey.WaitIdle());
            if (!closed()) {
                status = d.Text(1011);
                d.Cancel();
            }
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
        std::fflush(nullptr);
        _exit(3); // never killed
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
