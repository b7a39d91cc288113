// The album's tools as their user meets them: the album opened on a folder
// of photos, the photos selected in its list, the tool chosen from the menu,
// its window worked, and what it then shows and writes looked at.
#include "album/shell/PhotoListModel.h"
#include "platform/win/tests/PrivateMount.h"
#include "album/tools/BatchEditDlg.h"
#include "album/tools/BatchFile.h"
#include "album/tools/CompactTypesetDlg.h"
#include "album/tools/ExifStatsDlg.h"
#include "album/tools/tests/OtherSourcePhotos.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "platform/afx/PropertySheet.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/ExifBlock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shelf;

namespace {

constexpr UINT kBatchCommand = 32785, kEditExifCommand = 32810, kGalleryCommand = 32809, kExifStatsCommand = 32819,
               kExportExifCommand = 32811, kCompactTypesetCommand = 32822;

using shelftools::ShelfToolsJourney;

int ListCount(journey::DialogDriver& d, UINT id)
{
    return static_cast<int>(::SendMessage(d.Item(id), LB_GETCOUNT, 0, 0));
}

// A click at the middle of a list box's row, twice for a double click.
void ClickRow(journey::Journey& j, journey::DialogDriver& d, UINT list, const std::string& text, bool twice)
{
    const HWND box = d.Item(list);
    const int row = static_cast<int>(::SendMessage(box, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(text.c_str())));
    ASSERT_GE(row, 0) << text;
    RECT r{};
    ::SendMessage(box, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    j.Click(box, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, twice);
}

// The batch run into folder out from its window, as chosen before; the
// report the window keeps, "" when a clean run closed it.
std::string RunBatchInto(journey::Journey& j, const std::string& out)
{
    std::string status;
    j.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        d.Type(1022, out);
        d.Click(IDOK);
        status = shelftools::BatchEnd(d);
    });
    EXPECT_TRUE(j.Menu(kBatchCommand));
    j.ExpectAllAnswered();
    return status;
}

// Photos that cannot be read are named with the reason, and the window
// keeps its report until the person closes it; a photo whose EXIF cannot be
// read is saved with it as it is.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchNamesFailedPhotosAndStaysOpen)
{
    Start({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ClickPhoto(0, true);
    // b is damaged, c goes away after it was chosen, and d's EXIF is damaged.
    exiftest::WriteBytes(m_album + "b.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    exiftest::JpegWithUnreadableExif(m_album + "d.jpg");
    const std::string out = m_journey.Folder() + "out/";
    std::string status;
    bool stayedOpen = false;
    m_journey.OnDialog("Select Files for Batch Processing", [&](journey::DialogDriver& d) {
        EXPECT_EQ(ListCount(d, 1032), 4);
        fs::remove(m_album + "c.jpg");
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "Could not be read:");
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        d.Type(1022, out);
        d.Click(IDOK);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return !d.Text(1011).empty() && d.Text(1011).find('/') == std::string::npos; },
                                        "the run's summary"));
        ASSERT_TRUE(m_journey.WaitIdle());
        status = d.Text(1011);
        stayedOpen = ::IsWindowVisible(d.Hwnd()) != FALSE;
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(stayedOpen) << "the report stays until the person closes the window";
    EXPECT_EQ(status, "4 of 4 photos done; 2 could not be read, saved or moved.");
    EXPECT_EQ(MessageText(0), "Could not be read:\n  " + m_album + "b.jpg: not a photo this program can read, or damaged\n  " +
                                  m_album + "c.jpg: No such file or directory\n");
    EXPECT_TRUE(fs::is_regular_file(out + "a.jpg"));
    EXPECT_FALSE(fs::exists(out + "b.jpg"));
    EXPECT_TRUE(fs::is_regular_file(out + "d.jpg")) << "the picture is still saved to a new file";
}

// Twenty photos through "Auto level" on every core onto a disk that fills,
// each result beside its photo: every photo ends in the report, each named
// with the system's reason, and nothing is left on the disk. The disk is
// mounted while the test is still one thread.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchOntoAFullDiskReportsEveryPhoto)
{
    const std::string folder = Album();
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i)
        names.push_back((i < 10 ? "P0" : "P") + std::to_string(i) + ".jpg");
    if (!mounttest::MountFull(folder, [&] {
            for (const std::string& name : names)
                exiftest::JpegWithExif(folder + name, {exiftest::Text(272, "Cam")});
        }))
        GTEST_SKIP() << "no small file system can be made here";
    Open(names.front(), names.size());
    ClickPhoto(0, true);
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDOK, "Could not be saved:");
    std::string status;
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        ClickRow(m_journey, d, 1012, "Auto level", true);
        d.Type(1022, folder);
        d.Click(IDOK);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return d.Text(1011).find(" photos done") != std::string::npos; },
                                        "the run's end"));
        ASSERT_TRUE(m_journey.WaitIdle());
        status = d.Text(1011);
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(status, "20 of 20 photos done; 20 could not be read, saved or moved.");
    std::string expected = "Could not be saved:\n";
    for (const std::string& name : names)
        expected += "  " + folder + name.substr(0, 3) + "_2.jpg: No space left on device\n";
    EXPECT_EQ(MessageText(0), expected);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(folder))
        left.push_back(item.path().filename().string());
    names.push_back("ballast");
    std::sort(left.begin(), left.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(left, names);
}

// A press photo through the batch's Save keeping its EXIF: its printer
// profile of 25 segments and its trailers (a photo browser's, an agency's
// IPTC with offsets counted from the file's start) come along, the offsets
// made true in the new file.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchKeepsAPressPhotosProfileAndTrailers)
{
    othersource::AgencyPhoto(Album() + "press.jpg");
    Open("press.jpg", 1);
    ClickPhoto(0, true);
    const std::string out = m_journey.Folder() + "out/";
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    EXPECT_EQ(RunBatchInto(m_journey, out), "");
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);

    const std::vector<BYTE> source = exiftest::FileBytes(m_album + "press.jpg");
    const std::vector<BYTE> saved = exiftest::FileBytes(out + "press.jpg");
    ASSERT_FALSE(saved.empty());
    for (const othersource::Bytes& segment : othersource::ProfileSegments())
        EXPECT_TRUE(std::search(saved.begin(), saved.end(), segment.begin(), segment.end()) != saved.end())
            << "profile segment " << int(segment[16]) << " is gone";
    std::size_t need = 0;
    const std::size_t trailer = qlexif::TrailerSize(source.data(), source.size(), 0, need);
    ASSERT_GT(trailer, 0u);
    ASSERT_EQ(qlexif::TrailerSize(saved.data(), saved.size(), 0, need), trailer);
    std::vector<BYTE> moved(source.end() - long(trailer), source.end());
    qlexif::MoveTrailer(moved.data(), trailer, source.size() - trailer, saved.size() - trailer);
    EXPECT_TRUE(std::equal(moved.begin(), moved.end(), saved.end() - long(trailer)));
    // The AFCP footer states where its header now stands.
    const std::size_t start = std::size_t(saved[saved.size() - 8]) << 24 | std::size_t(saved[saved.size() - 7]) << 16 |
                              std::size_t(saved[saved.size() - 6]) << 8 | saved[saved.size() - 5];
    ASSERT_LT(start + 4, saved.size());
    EXPECT_EQ(std::string(saved.begin() + long(start), saved.begin() + long(start) + 4), "AXS!");
}

// Photos from other sources through the batch's Save keeping their EXIF: a
// maker note with stray entries keeps every tag, an image editor's resources
// beside a damaged EXIF block stay, a trailer after a padding byte comes
// along.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchKeepsOtherSourcesMakerNotesResourcesAndTrailers)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const std::vector<std::string> names = {"editor.jpg", "padded.jpg", "stray.jpg"};
    othersource::EditorResourcesPhoto(Album() + names[0]);
    othersource::PaddedTrailerPhoto(Album() + names[1]);
    othersource::StrayMakerEntriesPhoto(Album() + names[2]);
    Open(names[0], names.size());
    ClickPhoto(0, true);
    const std::string out = m_journey.Folder() + "out/";
    m_journey.OnDialog("Select Files for Batch Processing", [&](journey::DialogDriver& d) {
        EXPECT_EQ(ListCount(d, 1032), 3);
        d.Ok();
    });
    EXPECT_EQ(RunBatchInto(m_journey, out), "");
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);

    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(Album() + name);
        paths.push_back(out + name);
    }
    const std::vector<exiftest::ExifToolReport> reports = exiftest::ExifToolReports(paths);
    // What the photo's maker, editor and browser wrote, item by item.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const exiftest::ExifToolReport& before = reports[2 * i];
        const exiftest::ExifToolReport& after = reports[2 * i + 1];
        std::size_t kept = 0;
        for (const auto& [key, values] : before) {
            const std::string group = key.substr(0, key.find(':'));
            if (group != "Olympus" && group != "Nikon" && group != "Photoshop" && group != "IPTC" && group != "IPTC2")
                continue;
            const auto it = after.find(key);
            EXPECT_TRUE(it != after.end() && it->second == values) << key;
            ++kept;
        }
        EXPECT_GT(kept, 2u);
        EXPECT_EQ(after.count("ExifTool:Warning") ? after.at("ExifTool:Warning") : std::vector<std::string>{},
                  before.count("ExifTool:Warning") ? before.at("ExifTool:Warning") : std::vector<std::string>{});
    }
}

// Sixty photos of a card added to the batch's file list at once (Ctrl+A,
// Open in the file dialog): every one is listed after the album's own.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchFileListTakesSixtyPhotos)
{
    Start({"a.jpg"});
    ClickPhoto(0, true);
    const std::string card = m_journey.Folder() + "card/";
    fs::create_directories(card);
    std::vector<std::string> expected{m_album + "a.jpg"};
    for (int i = 1; i <= 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        expected.push_back(exiftest::JpegWithExif(card + name, {exiftest::Text(306, "2021:05:06 07:08:09")}));
    }
    std::vector<std::string> listed;
    m_journey.OnDialog("Select Files for Batch Processing", [&](journey::DialogDriver& d) {
        m_journey.OnDialog("Open", [&](journey::DialogDriver& files) { files.ChooseAllFiles(card, 60); });
        d.Click(1014);
        for (int i = 0; i < ListCount(d, 1032); ++i) {
            char path[1024] = "";
            ::SendMessage(d.Item(1032), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(path));
            listed.push_back(path);
        }
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// A hand-made batch file whose width is out of range is refused, naming the
// file, the action and the value, and leaves nothing to run.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchRefusesAValueOutOfItsRange)
{
    Start({"a.jpg", "b.jpg"});
    const std::string file = m_journey.Folder() + "wide.qlbat";
    {
        ActionTable table;
        BatchResources resources;
        BuildActionTable(m_journey.ProgramFolder(), table, resources);
        FindAction(table, kResizeByWidth)->selected = 1;
        static_cast<IntParam*>(FindAction(table, kResizeByWidth)->Find("Width"))->number = 900000;
        ASSERT_EQ(SaveBatchFile(table, file), BatchFileResult::Ok);
    }
    ClickPhoto(0, true);
    int chosen = -1;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnFileDialog({file});
    m_journey.OnMessage(IDOK, "outside its range");
    m_journey.OnMessage(IDOK, "Please choose the processing");
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        d.Click(1142);
        chosen = ListCount(d, 1013);
        d.Type(1022, m_journey.Folder() + "out/");
        d.Click(IDOK); // nothing is left to run
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(chosen, 0);
    EXPECT_NE(MessageText(0).find("wide.qlbat: \"Width\" of \"Resize by width\" is \"900000\", outside its range 16 to 5000."),
              std::string::npos)
        << MessageText(0);
    EXPECT_FALSE(fs::exists(m_journey.Folder() + "out/a.jpg"));
}

// A destination the batch cannot write into, there already or to be made
// inside one, is named with the system's reason; nothing runs.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchIntoAReadOnlyFolderSaysWhichAndWhy)
{
    // Permissions do not stop the superuser: a read-only mount does, made
    // while the test is still one thread.
    const std::string out = m_journey.Folder() + "out/";
    fs::create_directories(out);
    std::string reason = "Permission denied";
    if (::geteuid() != 0)
        ::chmod(out.c_str(), 0555);
    else if (mounttest::MakeReadOnly(out))
        reason = "Read-only file system";
    else
        GTEST_SKIP() << "no read-only folder can be made here";
    Start({"a.jpg"});
    const struct {
        std::string folder, message;
    } cases[] = {
        {out, "Can not write into the folder!\n" + out + ": " + reason},
        {out + "new/", "Can not create the folder!\n" + out + "new/: " + reason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ClickPhoto(0, true);
        const std::size_t before = m_journey.Messages().size();
        bool stayedOpen = false;
        m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.OnMessage(IDOK, c.folder);
        m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
            d.Type(1022, c.folder);
            d.Click(IDOK);
            stayedOpen = ::IsWindowVisible(d.Hwnd()) != FALSE;
            d.Cancel();
        });
        ASSERT_TRUE(m_journey.Menu(kBatchCommand));
        m_journey.ExpectAllAnswered();
        EXPECT_TRUE(stayedOpen) << "the person may choose another folder";
        EXPECT_EQ(MessageText(before), c.message);
        EXPECT_FALSE(fs::exists(c.folder + "a.jpg"));
    }
}

// The Batch Edit window's output naming: the name text, and the check
// boxes "Original Name", "Number" and "As Prefix".
struct Naming {
    std::string text;
    bool originalName, number, asPrefix;
};
void SetNaming(journey::DialogDriver& d, const Naming& n)
{
    d.Check(1025, n.originalName);
    d.Check(1026, n.number);
    d.Type(1027, n.text);
    d.Check(1130, n.asPrefix);
}

// "Rename only" onto the names of two other photos of the folder: neither
// is replaced; both photos are named with the reason and stay as they were,
// and no question is asked, as no photo of the batch is written over.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchRenameNeverReplacesAnotherPhoto)
{
    const std::vector<std::string> names = {"_0001keep_.jpg", "_0002keep_.jpg", "a.jpg", "b.jpg"};
    std::vector<std::vector<BYTE>> before;
    for (const std::string& name : names) {
        exiftest::JpegWithExif(Album() + name, {exiftest::Text(272, name)});
        before.push_back(exiftest::FileBytes(m_album + name));
    }
    Open("a.jpg", names.size());
    ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), {"a.jpg", "b.jpg"}));
    std::string status;
    m_journey.OnDialog("Select Files for Batch Processing", [&](journey::DialogDriver& d) {
        EXPECT_EQ(ListCount(d, 1032), 2);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "Skipped:");
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        static_cast<EnumParam*>(FindAction(batch->Table(), kSave)->Find("Rename only"))->index = 1;
        d.Type(1022, m_album);
        SetNaming(d, {"keep_", false, true, false});
        d.Click(IDOK);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return d.Text(1011).find(" photos done") != std::string::npos; },
                                        "the run's summary"));
        ASSERT_TRUE(m_journey.WaitIdle());
        status = d.Text(1011);
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(status, "2 of 2 photos done; 2 could not be read, saved or moved.");
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Skipped:\n  " + m_album + "a.jpg: a file of that name is already there (_0001keep_.jpg)\n  " +
                                       m_album + "b.jpg: a file of that name is already there (_0002keep_.jpg)\n"});
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(exiftest::FileBytes(m_album + names[i]), before[i]) << names[i];
}

// The batch's worker held at its first rename until the window's Cancel
// has been pressed.
std::atomic<bool> s_atRename{false}, s_goOn{false};
void HoldAtRename()
{
    s_atRename = true;
    s_goOn.wait(false);
}

// "Rename only" over three photos, cancelled at the first rename, which a
// file outside the batch refuses: the report names that photo with its
// reason and the two the cancel left, and the window closes after it.
TEST_F(ShelfToolsJourney, ShelfJourneyCancelledBatchNamesThePhotosItLeft)
{
    const std::vector<std::string> names = {"a.jpg", "a_new.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : names)
        exiftest::JpegWithExif(Album() + name, {exiftest::Text(272, name)});
    Open("a.jpg", names.size());
    ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), {"a.jpg", "b.jpg", "c.jpg"}));
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDOK, "Skipped:");
    bool closed = false;
    g_renameStep = HoldAtRename;
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        static_cast<EnumParam*>(FindAction(batch->Table(), kSave)->Find("Rename only"))->index = 1;
        d.Type(1022, m_album);
        SetNaming(d, {"_new", true, false, false});
        d.Click(IDOK);
        const bool held = m_journey.WaitUntil([] { return s_atRename.load(); }, "the first rename");
        if (held)
            d.Cancel();
        s_goOn = true;
        s_goOn.notify_all();
        ASSERT_TRUE(held);
        closed = m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                                     "the window closed after the report");
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    g_renameStep = nullptr;
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(closed);
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Skipped:\n  " + m_album + "a.jpg: a file of that name is already there (a_new.jpg)\n" +
                                       "Not processed:\n  " + m_album + "b.jpg: the batch was cancelled\n  " + m_album +
                                       "c.jpg: the batch was cancelled\n"});
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(m_album))
        if (item.path().extension() == ".jpg")
            left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names);
}

// The name text is a name: one that leaves the chosen folder, makes a
// folder of its own or is only dots is refused at Start, and nothing is
// written anywhere.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchRefusesANameTextThatIsAPath)
{
    Start({"a.jpg"});
    const std::string out = m_journey.Folder() + "out/";
    const Naming cases[] = {
        {"../esc", false, true, true},
        {"a/b", false, true, true},
        {"a/b", true, false, false},
        {"..", false, true, true},
    };
    for (const Naming& c : cases) {
        SCOPED_TRACE(c.text);
        ClickPhoto(0, true);
        const std::size_t before = m_journey.Messages().size();
        bool stayedOpen = false;
        m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.OnMessage(IDOK, "The text of the name");
        m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
            d.Type(1022, out);
            SetNaming(d, c);
            d.Click(IDOK);
            stayedOpen = ::IsWindowVisible(d.Hwnd()) != FALSE;
            d.Cancel();
        });
        ASSERT_TRUE(m_journey.Menu(kBatchCommand));
        m_journey.ExpectAllAnswered();
        EXPECT_TRUE(stayedOpen) << "the person may change the text";
        EXPECT_EQ(MessageText(before), "The text of the name can not hold \"/\" or be only dots.");
        EXPECT_FALSE(fs::exists(out)) << "nothing is made, not even the folder";
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_journey.Folder()))
            if (entry.path().filename().string().find("esc") != std::string::npos ||
                entry.path().filename() == "b.jpg" || entry.path().filename() == "a_0001.jpg")
                files.push_back(entry.path().string());
        EXPECT_TRUE(files.empty()) << ::testing::PrintToString(files);
    }
}

// After OK the list's entry and the EXIF bar show what was written; an ISO
// above 32767 is taken.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifShowsTheNewValues)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    m_journey.OnDialog("Edit EXIF data", [](journey::DialogDriver& d) {
        d.Type(1028, "Model X");
        d.Type(1031, "40000");
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    const PhotoEntry* entry = EntryOf(List().GetItem(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->m_info.szModel, "Model X");
    EXPECT_EQ(entry->m_info.wISO, 40000);
    CListCtrl& bar = m_frame->m_layout.m_exifBar.m_list;
    std::vector<std::string> lines;
    for (int i = 0; i < bar.GetItemCount(); ++i)
        lines.emplace_back(bar.GetItemText(i, 0).GetString());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Model X"), lines.end()) << "the EXIF bar shows the new model";
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((m_album + "a.jpg").c_str()));
    EXPECT_STREQ(written.GetFields().model, "Model X");
}

// The text fields of Edit EXIF and Add/Edit Tags paste, copy and cut by
// their keys; the main window's Copy, Cut and Paste of photos leave them be.
TEST_F(ShelfToolsJourney, ShelfJourneyDialogFieldsTakeTheirClipboardKeys)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    QClipboard* clipboard = QApplication::clipboard();
    const auto field = [clipboard](journey::DialogDriver& d, UINT id) {
        journey::Journey& j = d.journey();
        clipboard->setText("Pasted");
        d.Type(id, "");
        j.Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d.Text(id), "Pasted") << id;
        d.Type(id, "Field");
        ::SendMessage(d.Item(id), EM_SETSEL, 0, -1);
        j.Key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text().toStdString(), "Field") << id;
        clipboard->setText("");
        j.Key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(d.Text(id), "") << id;
        EXPECT_EQ(clipboard->text().toStdString(), "Field") << id;
        d.Cancel();
    };
    m_journey.OnDialog("Edit EXIF data", [&](journey::DialogDriver& d) { field(d, 1028); });
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.OnDialog("Add/Edit Tags", [&](journey::DialogDriver& d) { field(d, 1126); });
    ASSERT_TRUE(m_journey.Menu(32812));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(List().GetItemCount(), 1) << "nothing was pasted into the folder";
}

// The author's limit counts characters, as its message says: eleven
// Chinese characters (33 bytes) are taken.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifCountsCharacters)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    const std::string chinese = "\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5d\u5341\u767e";
    m_journey.OnDialog("Edit EXIF data", [&](journey::DialogDriver& d) {
        d.Type(1117, chinese);
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((m_album + "a.jpg").c_str()));
    EXPECT_EQ(std::string(written.GetFields().artist), chinese);
}

// A tag's value as it stands in the photo, byte for byte.
std::string TagBytes(const std::string& path, const std::string& tag)
{
    std::string bytes;
    if (std::FILE* pipe = ::popen(("exiftool -b -" + tag + " '" + path + "'").c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            bytes.append(chunk, n);
        ::pclose(pipe);
    }
    return bytes;
}

// Text pasted over a field is taken whole when its characters fit the
// field, however many bytes or UTF-16 units they take; longer text is
// refused with the limit's message and the field keeps what it had.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifPastesWholeCharactersOrSaysTheLimit)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    Start({"a.jpg"});
    ClickPhoto(0);
    const std::string smile = "\U0001F600";
    std::string emoji;
    for (int i = 0; i < 32; ++i)
        emoji += smile;
    const struct {
        UINT field;
        const char* tag;
        std::string pasted;
        const char* refusal; // null: taken
    } cases[] = {
        {1117, "Artist", emoji, nullptr},
        {1117, "Artist", std::string(31, 'A') + smile, nullptr},
        {1117, "Artist", std::string(40, 'B'), "Please enter no more than 32 characters."},
        {1028, "Model", std::string(63, 'C') + smile, nullptr},
        {1101, "Copyright", std::string(65, 'D'), "Please enter no more than 64 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        const std::size_t before = m_journey.Messages().size();
        if (c.refusal)
            m_journey.OnMessage(IDOK, c.refusal);
        m_journey.OnDialog("Edit EXIF data", [&](journey::DialogDriver& d) {
            d.Type(c.field, "Before");
            ::SendMessage(d.Item(c.field), EM_SETSEL, 0, -1);
            QApplication::clipboard()->setText(QString::fromStdString(c.pasted));
            m_journey.Key(Qt::Key_V, Qt::ControlModifier);
            d.Ok();
        });
        ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(m_journey.Messages().size(), before + (c.refusal ? 1 : 0)) << MessageText(before);
        EXPECT_EQ(TagBytes(m_album + "a.jpg", c.tag), c.refusal ? "Before" : c.pasted);
    }
}

// A photo that cannot be written is left as it was, and the message says
// why.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifOfAReadOnlyPhotoSaysSo)
{
    Start({"a.jpg"});
    ::chmod((m_album + "a.jpg").c_str(), 0444);
    const std::vector<BYTE> before = exiftest::FileBytes(m_album + "a.jpg");
    ClickPhoto(0);
    m_journey.OnDialog("Edit EXIF data", [](journey::DialogDriver& d) {
        d.Type(1028, "Model X");
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "read-only");
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_NE(MessageText(0).find(m_album + "a.jpg: the photo is read-only"), std::string::npos) << MessageText(0);
    EXPECT_EQ(exiftest::FileBytes(m_album + "a.jpg"), before);
    EXPECT_STREQ(EntryOf(List().GetItem(0))->m_info.szModel, "Cam");
}

// A photo on a read-only file system: the message gives the system's
// reason, not a read-only folder, and the photo is left as it was.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifOnAReadOnlyFileSystemSaysWhy)
{
    const std::string folder = Album();
    if (!mounttest::MountReadOnly(folder, [&] {
            exiftest::JpegWithExif(folder + "a.jpg", {exiftest::Text(272, "Cam"), exiftest::Rational(33434, 1, 125)});
        }))
        GTEST_SKIP() << "no read-only file system can be made here";
    const std::vector<BYTE> before = exiftest::FileBytes(folder + "a.jpg");
    Open("a.jpg", 1);
    ClickPhoto(0);
    m_journey.OnDialog("Edit EXIF data", [](journey::DialogDriver& d) {
        d.Type(1028, "Model X");
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "a.jpg");
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_NE(MessageText(0).find(folder + "a.jpg: Read-only file system"), std::string::npos) << MessageText(0);
    EXPECT_EQ(exiftest::FileBytes(folder + "a.jpg"), before);
    EXPECT_STREQ(EntryOf(List().GetItem(0))->m_info.szModel, "Cam");
}

// A photo that has no exposure time shows none; OK without touching it
// writes the author's change and invents no shutter speed.
TEST_F(ShelfToolsJourney, ShelfJourneyEditExifOfAPhotoWithoutShutterSpeedWritesNone)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    exiftest::JpegWithExif(Album() + "a.jpg", {exiftest::Text(272, "Cam"), exiftest::Text(306, "2021:05:06 07:08:09")});
    Open("a.jpg", 1);
    ClickPhoto(0);
    std::string shutter;
    m_journey.OnDialog("Edit EXIF data", [&](journey::DialogDriver& d) {
        shutter = d.Text(1024);
        d.Type(1117, "Ann");
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(shutter, "0.000000");
    const exiftest::ExifToolReport after = exiftest::ExifToolReports({m_album + "a.jpg"}).front();
    EXPECT_EQ(after.count("IFD0:Artist") ? after.at("IFD0:Artist") : std::vector<std::string>{},
              std::vector<std::string>{"\"Ann\""});
    for (const auto& [key, values] : after)
        EXPECT_EQ(key.find("ExposureTime"), std::string::npos) << key << " " << ::testing::PrintToString(values);
}

// Files named as JPEGs that are none (a TIFF, junk) are left as they were
// by Add/Edit Tags and named with the reason; the JPEG takes the tag.
TEST_F(ShelfToolsJourney, ShelfJourneyTagsNameFilesThatAreNoJpeg)
{
    exiftest::JpegWithExif(Album() + "a.jpg", {exiftest::Text(272, "Cam")});
    {
        CQLImage image;
        exiftest::MakePhoto(image);
        ASSERT_TRUE(CQLImageCodec().SaveFile((m_album + "t.tif").c_str(), &image));
        fs::rename(m_album + "t.tif", m_album + "t.jpg");
        ASSERT_EQ(CQLImageCodec::GetFileType((m_album + "t.jpg").c_str()), QL_FILE_TIFF);
    }
    exiftest::WriteBytes(m_album + "u.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'});
    const std::vector<BYTE> tiff = exiftest::FileBytes(m_album + "t.jpg");
    Open("a.jpg", 3);
    ClickPhoto(0, true);
    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "sea");
        d.Click(1127);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "not a JPEG photo");
    ASSERT_TRUE(m_journey.Menu(32812));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    const std::string text = MessageText(0);
    EXPECT_EQ(text.rfind("These files were left as they were:\n", 0), 0u) << text;
    for (const char* name : {"t.jpg", "u.jpg"})
        EXPECT_NE(text.find("\n" + m_album + name + ": the file is not a JPEG photo\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("a.jpg"), std::string::npos) << text;
    EXPECT_EQ(exiftest::FileBytes(m_album + "t.jpg"), tiff);
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((m_album + "a.jpg").c_str()));
    EXPECT_STREQ(written.GetPrivateText(), "sea");
}

// A photo deleted in the shell while Add/Edit Tags is open is said to be
// gone; the other photo takes the tag.
TEST_F(ShelfToolsJourney, ShelfJourneyTagsSayADeletedPhotoIsGone)
{
    Start({"a.jpg", "b.jpg"});
    ClickPhoto(0, true);
    m_journey.OnDialog("Add/Edit Tags", [&](journey::DialogDriver& d) {
        d.Type(1126, "sea");
        d.Click(1127);
        fs::remove(m_album + "b.jpg");
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "no longer there");
    ASSERT_TRUE(m_journey.Menu(32812));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0), "These files were left as they were:\n" + m_album + "b.jpg: the photo is no longer there\n");
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((m_album + "a.jpg").c_str()));
    EXPECT_STREQ(written.GetPrivateText(), "sea");
}

// Tags written onto a full disk: every photo is named with the system's
// reason, as the editor and the batch name it, and each is kept whole. The
// disk is mounted while the test is still one thread.
TEST_F(ShelfToolsJourney, ShelfJourneyTagsOntoAFullDiskSayWhy)
{
    const std::string folder = Album();
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
    if (!mounttest::MountFull(folder, [&] {
            for (const std::string& name : names)
                exiftest::JpegWithExif(folder + name, {exiftest::Text(272, "Cam")});
        }))
        GTEST_SKIP() << "no small file system can be made here";
    std::vector<std::vector<BYTE>> before;
    for (const std::string& name : names)
        before.push_back(exiftest::FileBytes(folder + name));
    Open("a.jpg", names.size());
    ClickPhoto(0, true);
    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "sea");
        d.Click(1127);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, folder + "a.jpg");
    ASSERT_TRUE(m_journey.Menu(32812));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    const std::string text = MessageText(0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(text.find("\n" + folder + names[i] + ": No space left on device\n"), std::string::npos) << text;
        EXPECT_EQ(exiftest::FileBytes(folder + names[i]), before[i]) << names[i];
    }
}

// ---- the list of known tags in an installed suite ----

constexpr UINT kTagsCommand = 32812;

// The album of the case, usable from a child process of it too.
class TaggingShelf : public ShelfToolsJourney {
public:
    void TestBody() override {}
    using ShelfToolsJourney::Album;
    using ShelfToolsJourney::ClickPhoto;
    using ShelfToolsJourney::m_journey;
    using ShelfToolsJourney::Open;

    // Add/Edit Tags on the photo of that index: the known tags its list
    // shows; tag added to the photo and OK, or Cancel when tag is empty.
    std::vector<std::string> Tag(int photo, const std::string& tag)
    {
        ClickPhoto(photo);
        std::vector<std::string> known;
        m_journey.OnDialog("Add/Edit Tags", [&](journey::DialogDriver& d) {
            for (int i = 0; i < ListCount(d, 1124); ++i) {
                char text[64] = {};
                ::SendMessage(d.Item(1124), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                known.emplace_back(text);
            }
            if (tag.empty()) {
                d.Cancel();
                return;
            }
            d.Type(1126, tag);
            d.Click(1127);
            d.Ok();
        });
        EXPECT_TRUE(m_journey.Menu(kTagsCommand));
        EXPECT_TRUE(m_journey.WaitIdle());
        return known;
    }
};

// Marks the journey's program folder as cmake --install lays it out.
void MarkInstalled(journey::Journey& j)
{
    std::ofstream(j.ProgramFolder() + qlwin::kInstalledMark) << "laid out by cmake --install\n";
}

std::string Bytes(const std::string& path)
{
    const std::vector<BYTE> bytes = exiftest::FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every path under folder, with a file's bytes or a link's target.
std::map<std::string, std::string> Holdings(const std::string& folder)
{
    std::map<std::string, std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string& what = held[entry.path().string()];
        if (entry.is_symlink())
            what = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            what = Bytes(entry.path().string());
    }
    return held;
}

// Tags given in an installed suite, each start of the album in a child of
// its own: the list of known tags an earlier run left in the program
// folder is taken over, the first start's new tag is known to the next,
// and the program folder stays as it was, its old list too.
void TagAcrossARestartInAnInstalledSuite(bool readOnly)
{
    TaggingShelf paths; // where the album's files are; it starts nothing
    const std::string program = paths.m_journey.ProgramFolder();
    MarkInstalled(paths.m_journey);
    std::ofstream(program + "TagSet.ql") << "Family";
    for (const char* name : {"a.jpg", "b.jpg"})
        exiftest::JpegWithExif(paths.Album() + name, {exiftest::Text(272, "Cam")});
    if (readOnly && !mounttest::MakeReadOnly(program))
        GTEST_SKIP() << "no read-only file system can be made here";
    const auto before = Holdings(program);
    const auto start = [](int photo, const std::string& tag, const std::vector<std::string>& known) {
        return shelftools::EndedWell(shelftools::InChild([&] {
            TaggingShelf album;
            album.Open("a.jpg", 2);
            if (::testing::Test::HasFatalFailure())
                return false;
            EXPECT_EQ(album.Tag(photo, tag), known);
            EXPECT_EQ(album.m_journey.MessageTexts(), std::vector<std::string>{});
            album.m_journey.Close();
            return true;
        }));
    };
    EXPECT_TRUE(start(0, "Harbour", {"Family"})) << "the first start";
    EXPECT_TRUE(start(1, "", {"Family", "Harbour"})) << "the restart";
    EXPECT_EQ(Bytes(paths.m_journey.Folder() + "config/quillo/TagSet.ql"), "Family Harbour");
    EXPECT_TRUE(Holdings(program) == before) << "the program folder changed";
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((paths.Album() + "a.jpg").c_str()));
    EXPECT_STREQ(written.GetPrivateText(), "Harbour");
}

TEST(ShelfTagsInstalledJourney, ShelfJourneyTagsOfAnInstalledSuiteKeepTheirListWithTheUser)
{
    TagAcrossARestartInAnInstalledSuite(false);
}

TEST(ShelfTagsInstalledJourney, ShelfJourneyTagsOfAReadOnlyInstalledSuiteKeepTheirListWithTheUser)
{
    TagAcrossARestartInAnInstalledSuite(true);
}

// The list of known tags cannot be kept (its file marked read-only): the
// photo takes the tag all the same, the message names the file and says
// why, and the list stays as it was.
TEST_F(ShelfToolsJourney, ShelfJourneyTagsSayWhenTheirListCannotBeKept)
{
    MarkInstalled(m_journey);
    const std::string list = m_journey.Folder() + "config/quillo/TagSet.ql";
    fs::create_directories(fs::path(list).parent_path());
    std::ofstream(list) << "Family";
    fs::permissions(list, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Start({"a.jpg"});
    ClickPhoto(0);
    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "Harbour");
        d.Click(1127);
        d.Ok();
    });
    m_journey.OnMessage(IDOK, "Can not save the list of tags");
    ASSERT_TRUE(m_journey.Menu(kTagsCommand));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Can not save the list of tags to " + list + ":\n" + std::strerror(EACCES)});
    ExifInfo written;
    ASSERT_TRUE(written.ReadFromFile((m_album + "a.jpg").c_str()));
    EXPECT_STREQ(written.GetPrivateText(), "Harbour");
    EXPECT_EQ(Bytes(list), "Family");
    EXPECT_FALSE(fs::exists(m_journey.ProgramFolder() + "TagSet.ql"));
}

// The gallery wizard run to its end on destination; what "View result"
// offers then.
bool RunGallery(journey::Journey& j, const std::string& destination)
{
    bool viewable = false;
    j.OnDialog("Export all the photos", [&](journey::DialogDriver& d) {
        auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
        ASSERT_NE(sheet, nullptr);
        journey::DialogDriver(j, sheet->GetActivePage()).Type(1004, destination);
        for (int page = 1; page <= 3; ++page)
            d.Click(ID_WIZNEXT);
        ASSERT_TRUE(j.WaitUntil([&] { return ::IsWindowEnabled(d.Item(ID_WIZFINISH)) != FALSE; }, "the export's end"));
        viewable = ::IsWindowEnabled(journey::DialogDriver(j, sheet->GetActivePage()).Item(1109)) != FALSE;
        d.Click(ID_WIZFINISH);
    });
    EXPECT_TRUE(j.Menu(kGalleryCommand));
    return viewable;
}

// Every picture the gallery lacks is named with its reason; the pages that
// could be made are there to look at.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryNamesEveryMissingFile)
{
    Start({"a.jpg", "b.jpg"});
    exiftest::WriteBytes(m_album + "b.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    const std::string site = m_journey.Folder() + "site/";
    fs::create_directories(site + "Web/a_small.jpg"); // a folder where a picture goes
    m_journey.OnMessage(IDOK, "The gallery is not complete");
    EXPECT_TRUE(RunGallery(m_journey, site));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(MessageText(0), "The gallery is not complete: these files could not be made.\n" + m_album +
                                  "b.jpg: not a photo this program can read, or damaged\n" + site +
                                  "Web/a_small.jpg: Is a directory");
    EXPECT_TRUE(fs::is_regular_file(site + "Web/index.htm"));
    EXPECT_TRUE(fs::is_regular_file(site + "Web/a_thumb.jpg"));
}

// A destination that cannot hold the gallery is named with the reason, and
// there is nothing to look at.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryUnwritableDestinationSaysWhy)
{
    Start({"a.jpg"});
    const std::string blocked = m_journey.Folder() + "blocked";
    std::ofstream(blocked) << "a file, not a folder";
    m_journey.OnMessage(IDOK, "Can not save file!");
    EXPECT_FALSE(RunGallery(m_journey, blocked));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(MessageText(0), "Can not save file!\n" + blocked + "/Web/: Not a directory");
}

// The files a page links to or shows, as written in it (addresses of other
// kinds left out).
std::vector<std::string> PageLinks(const std::string& page)
{
    std::ifstream in(page);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> links;
    for (const char* attribute : {"src=\"", "href=\""})
        for (std::size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
            const std::size_t start = at + std::strlen(attribute);
            const std::string link = text.substr(start, text.find('"', start) - start);
            if (link.find(':') == std::string::npos)
                links.push_back(link);
        }
    return links;
}

// A photo the gallery could not make is left out whole: no page of its
// own, and every page's pictures and links lead to files that are there.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryLeavesOutThePhotoItCouldNotMake)
{
    Start({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    exiftest::WriteBytes(m_album + "c.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    const std::string site = m_journey.Folder() + "site/";
    m_journey.OnMessage(IDOK, "The gallery is not complete");
    EXPECT_TRUE(RunGallery(m_journey, site));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(MessageText(0), "The gallery is not complete: these files could not be made.\n" + m_album +
                                  "c.jpg: not a photo this program can read, or damaged");
    const std::string web = site + "Web/";
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(web))
        if (entry.path().extension() == ".htm")
            pages.push_back(entry.path().filename());
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"a.htm", "b.htm", "d.htm", "index.htm"}));
    for (const std::string& page : pages) {
        const std::vector<std::string> links = PageLinks(web + page);
        EXPECT_FALSE(links.empty()) << page;
        for (const std::string& link : links)
            EXPECT_TRUE(fs::is_regular_file(web + link)) << page << " leads to " << link;
    }
}

// The photo page's shutter is the photo's own: its ExposureTime where the
// camera wrote both ways, else its APEX value unrounded.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryShowsThePhotosOwnShutter)
{
    using namespace exiftest;
    const std::vector<std::pair<std::string, std::vector<Entry>>> photos = {
        {"both", {Rational(33434, 1, 160), SRational(37377, 738, 100)}},
        {"apex", {SRational(37377, 85, 10)}},
    };
    const std::vector<std::string> shown = {"1/160s", "1/362s"};
    for (const auto& [name, entries] : photos)
        ASSERT_FALSE(JpegWithExif(Album() + name + ".jpg", entries).empty()) << name;
    Open("both.jpg", photos.size());
    const std::string site = m_journey.Folder() + "site/";
    EXPECT_TRUE(RunGallery(m_journey, site));
    m_journey.ExpectAllAnswered();
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::vector<BYTE> page = FileBytes(site + "Web/" + photos[i].first + ".htm");
        const std::string text(page.begin(), page.end());
        EXPECT_NE(text.find("Shutter</td><td>" + shown[i] + "</td>"), std::string::npos) << photos[i].first << "\n" << text;
    }
}

// The gallery's pictures of each photo, decoded as a browser decodes them
// (no tag to follow), against reference: their shape, and how far they
// are from it; what names the photos in failures.
void ExpectGalleryPictures(const std::string& web, const std::string& name, const QImage& reference,
                           double tolerance)
{
    for (const char* kind : {"_thumb.jpg", "_small.jpg"}) {
        const std::string picture = web + name + kind;
        CQLImage made;
        ASSERT_TRUE(CQLImageCodec().LoadFile(picture.c_str(), &made)) << picture;
        const QImage shown = journey::PictureOf(made);
        EXPECT_EQ(shown.width() > shown.height(), reference.width() > reference.height())
            << picture << " is " << shown.width() << " x " << shown.height();
        EXPECT_LT(shelftools::Rmse(shown, reference), tolerance) << picture;
    }
}

// A photo stored in each of the eight EXIF orientations: every picture of
// the gallery stands upright, its four coloured quarters where they are
// on the picture the photo shows.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryPicturesStandUpright)
{
    constexpr int kWidth = 96, kHeight = 64;
    for (int orientation = 1; orientation <= 8; ++orientation)
        shelftools::WriteOrientedPhoto(Album() + "o" + std::to_string(orientation) + ".jpg", orientation, kWidth,
                                       kHeight);
    Open("o1.jpg", 8);
    const std::string site = m_journey.Folder() + "site/";
    EXPECT_TRUE(RunGallery(m_journey, site));
    m_journey.ExpectAllAnswered();
    const QImage upright = journey::PictureOf(shelftools::UprightPicture(kWidth, kHeight));
    for (int orientation = 1; orientation <= 8; ++orientation)
        ExpectGalleryPictures(site + "Web/", "o" + std::to_string(orientation), upright, 30);
}

// The corpus's photos of each orientation, wide and tall: each picture of
// the gallery is the one of orientation 1 but for the number drawn on it.
TEST_F(ShelfToolsJourney, ShelfJourneyGalleryPicturesOfTheCorpusStandUpright)
{
    const std::string corpus = journey::CorpusFile("exif-samples/jpg/orientation/");
    if (corpus.empty())
        GTEST_SKIP() << "the corpus is absent";
    for (const char* shape : {"landscape", "portrait"})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string name = shape + ("_" + std::to_string(orientation)) + ".jpg";
            fs::copy_file(corpus + name, Album() + name);
        }
    Open("landscape_1.jpg", 16);
    const std::string site = m_journey.Folder() + "site/";
    EXPECT_TRUE(RunGallery(m_journey, site));
    m_journey.ExpectAllAnswered();
    for (const char* shape : {"landscape", "portrait"}) {
        CQLImage first;
        ASSERT_TRUE(CQLImageCodec().LoadFile((site + "Web/" + shape + "_1_small.jpg").c_str(), &first));
        const QImage reference = journey::PictureOf(first);
        for (int orientation = 2; orientation <= 8; ++orientation)
            ExpectGalleryPictures(site + "Web/", shape + ("_" + std::to_string(orientation)), reference, 40);
    }
}

// "Resize by long side" chosen by a double click and shown in the grid.
void ChooseLongSide(journey::Journey& j, journey::DialogDriver& d)
{
    ClickRow(j, d, 1012, "Resize by long side", true);
    ClickRow(j, d, 1013, "Resize by long side", false);
}

// A chain saved under a name typed without its extension gets ".qlbat",
// so the load dialog, which lists only batch files, finds it, and it loads
// back with its value.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchChainSavedByANameAloneLoadsBack)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    const std::string chain = m_journey.Folder() + "my chain";
    std::vector<std::string> chosen;
    long long side = 0;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnFileDialog({chain});
    m_journey.OnFileDialog({chain + ".qlbat"});
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        ChooseLongSide(m_journey, d);
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        static_cast<IntParam*>(FindAction(batch->Table(), kResizeByLongSide)->Find("Long side"))->number = 1600;
        d.Click(1143);
        ClickRow(m_journey, d, 1013, "Resize by long side", true); // back out of the chain
        ASSERT_TRUE(m_journey.WaitIdle());
        d.Click(1142);
        for (int i = 0; i < static_cast<int>(::SendMessage(d.Item(1013), LB_GETCOUNT, 0, 0)); ++i) {
            char text[256] = {};
            ::SendMessage(d.Item(1013), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            chosen.emplace_back(text);
        }
        side = static_cast<IntParam*>(FindAction(batch->Table(), kResizeByLongSide)->Find("Long side"))->number;
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_TRUE(fs::is_regular_file(chain + ".qlbat"));
    EXPECT_FALSE(fs::exists(chain));
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), "Resize by long side"), chosen.end())
        << ::testing::PrintToString(chosen);
    EXPECT_EQ(side, 1600);
}

// Enter in the grid's value box takes the typed value, as in any property
// grid; the batch starts only from its button.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchEnterInTheGridTakesTheValue)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    const std::string out = m_journey.Folder() + "out/";
    bool stayedOpen = false;
    long long side = 0;
    std::string shown, status;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        d.Type(1022, out);
        ChooseLongSide(m_journey, d);
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        CParamGridCtrl& grid = batch->Grid();
        int row = 0;
        while (row < static_cast<int>(grid.m_params.size()) && grid.m_params[static_cast<std::size_t>(row)]->name != "Long side")
            ++row;
        ASSERT_LT(row, static_cast<int>(grid.m_params.size()));
        const CRect cell = grid.ValueRect(row);
        m_journey.Click(grid.m_hWnd, cell.CenterPoint());
        ASSERT_EQ(::GetFocus(), grid.m_edit.m_hWnd);
        m_journey.Key(Qt::Key_A, Qt::ControlModifier);
        m_journey.Type("1600");
        m_journey.Key(Qt::Key_Return);
        ASSERT_TRUE(m_journey.WaitIdle());
        stayedOpen = ::IsWindowVisible(d.Hwnd()) != FALSE;
        status = d.Text(1011);
        CString text;
        grid.m_edit.GetWindowText(text);
        shown = text.GetString();
        side = static_cast<IntParam*>(FindAction(batch->Table(), kResizeByLongSide)->Find("Long side"))->number;
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(side, 1600) << "the value is taken";
    EXPECT_EQ(shown, "1600");
    EXPECT_EQ(status.find("done"), std::string::npos) << status;
    EXPECT_FALSE(fs::exists(out + "a.jpg")) << "no batch ran";
}

// The chart's rectangle in the EXIF Statistics dialog's client area.
CRect ChartRect(journey::DialogDriver& d)
{
    CRect chart;
    ::GetWindowRect(d.Item(1148), &chart);
    ::ScreenToClient(d.Hwnd(), reinterpret_cast<POINT*>(&chart.left));
    ::ScreenToClient(d.Hwnd(), reinterpret_cast<POINT*>(&chart.right));
    chart.DeflateRect(1, 1);
    return chart;
}

bool IsInk(QRgb pixel) { return qGray(pixel) < 128; }

// EXIF Statistics of photos from a camera and a program with long names:
// the names are shown from their start, cut at their end, and the chart
// kind's drop-down shows every kind.
TEST_F(ShelfToolsJourney, ShelfJourneyExifStatisticsShowsLongNamesFromTheirStart)
{
    const std::string model = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM Zoom";
    exiftest::JpegWithExif(Album() + "a.jpg", {exiftest::Text(272, model), exiftest::Text(305, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW Studio"),
                                               exiftest::Text(306, "2021:05:06 07:08:09")});
    Open("a.jpg", 1);
    ClickPhoto(0);
    std::vector<QImage> charts;
    CRect chart;
    QStringList kinds;
    int visibleKinds = 0;
    m_journey.OnDialog("EXIF Statistics", [&](journey::DialogDriver& d) {
        d.Ok();
        auto* stats = dynamic_cast<CExifStatsDlg*>(d.Dialog());
        ASSERT_NE(stats, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return stats->m_expanded != 0; }, "the scan's end"));
        ASSERT_TRUE(m_journey.WaitIdle());
        chart = ChartRect(d);
        for (int kind : {0, 7}) {
            d.Choose(1147, kind);
            ASSERT_TRUE(m_journey.WaitIdle());
            charts.push_back(m_journey.Pixels(d.Hwnd()));
        }
        // The drop-down as a person opens it.
        auto* box = qobject_cast<QComboBox*>(qlafx::WidgetOf(d.Item(1147)));
        ASSERT_NE(box, nullptr);
        box->showPopup();
        ASSERT_TRUE(m_journey.WaitIdle());
        QAbstractItemView* view = box->view();
        QWidget* popup = view->window();
        // Qt's scroll arrows lie over the list's first or last row.
        std::vector<QRect> covers;
        for (QWidget* child : popup->findChildren<QWidget*>())
            if (child->isVisible() && QString(child->metaObject()->className()).contains("Scroller"))
                covers.emplace_back(child->mapTo(popup, QPoint(0, 0)), child->size());
        for (int i = 0; i < box->count(); ++i) {
            kinds << box->itemText(i);
            const QRect item = view->visualRect(view->model()->index(i, 0));
            // Rows may be drawn wider than the list; their height counts.
            const QRect shown(QPoint(0, view->viewport()->mapTo(popup, item.topLeft()).y()),
                              QSize(popup->width(), item.height()));
            if (popup->rect().contains(shown) &&
                std::none_of(covers.begin(), covers.end(), [&](const QRect& c) { return c.intersects(shown); }))
                ++visibleKinds;
        }
        box->hidePopup();
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kExifStatsCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(charts.size(), 2u);
    // The row's label lies between the chart's left edge and the label end
    // (205): its start is drawn 5 pixels in, nothing left of it.
    for (const QImage& image : charts) {
        const int y0 = chart.top + 10, y1 = chart.top + 30;
        int leftInk = 0, startInk = 0, pastEnd = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = chart.left; x < chart.left + 4; ++x)
                leftInk += IsInk(image.pixel(x, y));
            for (int x = chart.left + 5; x < chart.left + 25; ++x)
                startInk += IsInk(image.pixel(x, y));
            for (int x = chart.left + 206; x < chart.left + 208; ++x)
                pastEnd += IsInk(image.pixel(x, y));
        }
        EXPECT_EQ(leftInk, 0) << "the label runs out of the chart at the left";
        EXPECT_GT(startInk, 0) << "the label's start is shown";
        EXPECT_EQ(pastEnd, 0) << "the label ends before the bar";
    }
    EXPECT_EQ(kinds.size(), 8);
    EXPECT_EQ(visibleKinds, 8) << "every kind shows in the drop-down";
}

// Export EXIF's save dialog lists its filters as a person reads them: each
// pattern once.
TEST_F(ShelfToolsJourney, ShelfJourneyExportExifFiltersNameTheirPatternsOnce)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    QStringList filters;
    m_journey.OnDialog("Save As", [&](journey::DialogDriver& d) {
        QWidget* widget = qlafx::WidgetOf(d.Hwnd());
        ASSERT_NE(widget, nullptr);
        auto* files = widget->findChild<QFileDialog*>();
        ASSERT_NE(files, nullptr);
        filters = files->nameFilters();
        files->reject(); // as Esc does
    });
    ASSERT_TRUE(m_journey.Menu(kExportExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(filters, (QStringList{"EXIF data file (*.exif)", "All files (*.*)"}));
    EXPECT_FALSE(fs::exists(m_album + "a.exif")) << "cancelled";
}

// Export EXIF onto a full disk names the file and the system's reason, and
// leaves nothing behind.
TEST_F(ShelfToolsJourney, ShelfJourneyExportExifOntoAFullDiskSaysWhy)
{
    // Mounted while the test is still one thread.
    const std::string full = m_journey.Folder() + "full/";
    fs::create_directories(full);
    if (!mounttest::MountFull(full, [] {}))
        GTEST_SKIP() << "no small file system can be made here";
    Start({"a.jpg"});
    ClickPhoto(0);
    m_journey.OnFileDialog({full + "a.exif"});
    m_journey.OnMessage(IDOK, "a.exif");
    ASSERT_TRUE(m_journey.Menu(kExportExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(MessageText(0), "Can not open file " + full + "a.exif: No space left on device");
    EXPECT_FALSE(fs::exists(full + "a.exif"));
    EXPECT_FALSE(fs::exists(full + "a.exif.part"));
}

// Compact Typeset's preview shows the photo in its cells once it is read.
TEST_F(ShelfToolsJourney, ShelfJourneyCompactTypesetPreviewShowsThePhoto)
{
    ASSERT_TRUE(printtest::WritePhoto(Album() + "red.jpg", 300, 200, printtest::Colour(200, 40, 40)));
    Open("red.jpg", 1);
    ClickPhoto(0);
    QImage shown;
    std::vector<RECT> boxes;
    m_journey.OnDialog("3R/4R Compact Typeset", [&](journey::DialogDriver& d) {
        auto* typeset = dynamic_cast<CCompactTypesetDlg*>(d.Dialog());
        ASSERT_NE(typeset, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return !typeset->IsLoading(); }, "the photo read"));
        ASSERT_TRUE(m_journey.WaitIdle());
        CRect area;
        ::GetWindowRect(d.Item(1077), &area);
        ::ScreenToClient(d.Hwnd(), reinterpret_cast<POINT*>(&area.left));
        ::ScreenToClient(d.Hwnd(), reinterpret_cast<POINT*>(&area.right));
        RECT paper = TypesetPreviewSheet(typeset->m_mode, area.Width(), area.Height());
        ::OffsetRect(&paper, area.left, area.top);
        boxes = TypesetPreviewBoxes(typeset->m_mode, paper);
        shown = m_journey.Pixels(d.Hwnd());
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kCompactTypesetCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(boxes.empty());
    for (const RECT& box : boxes) {
        const QRgb centre = shown.pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        EXPECT_GT(qRed(centre), 150) << "the photo's red, not a grey box";
        EXPECT_LT(qGreen(centre), 90);
    }
}

} // namespace

// Batch Edit by the keys alone: two steps added from "All processing" by
// Return and Space, the width of one typed into its property, the folder
// typed, and Start Now! pressed by Space: the photo is written as set.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchByKeysAlone)
{
    printtest::WritePhoto(Album() + "a.jpg", 120, 80, printtest::Colour(200, 60, 30));
    Open("a.jpg", 1);
    ClickPhoto(0);
    const std::string out = m_journey.Folder() + "out/";
    std::vector<std::string> chain;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        ASSERT_TRUE(TabTo(d.Item(1012)));
        ASSERT_TRUE(HighlightRow(d.Item(1012), "Resize by width"));
        m_journey.Key(Qt::Key_Return);
        ASSERT_TRUE(HighlightRow(d.Item(1012), "Flip horizontally"));
        m_journey.Key(Qt::Key_Space);
        ASSERT_TRUE(TabTo(d.Item(1013)));
        ASSERT_TRUE(HighlightRow(d.Item(1013), "Resize by width"));
        ASSERT_TRUE(TabToRow(batch->Grid(), "Width"));
        m_journey.Type("40");
        ASSERT_TRUE(TabTo(d.Item(1022)));
        m_journey.Type(out);
        ASSERT_TRUE(TabTo(d.Item(IDOK)));
        for (int i = 0; i < ListCount(d, 1013); ++i) {
            char text[256] = {};
            ::SendMessage(d.Item(1013), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            chain.emplace_back(text);
        }
        m_journey.Key(Qt::Key_Space);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                                        "the run's end"));
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(chain, (std::vector<std::string>{"Flip horizontally", "Resize by width", "Save"}));
    CQLImage written;
    ASSERT_TRUE(CQLImageCodec().LoadFile((out + "a.jpg").c_str(), &written)) << "the batch wrote the photo";
    UINT width = 0, height = 0;
    written.GetSize(&width, &height);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 26u);
}

// No key inside a list or the grid of Batch Edit starts a run: Return in
// "All processing" adds the step, Return in "Selected processing" and in
// the grid's editors changes nothing else; nothing is written anywhere.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchReturnInAListOrTheGridStartsNothing)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    const auto listing = [&] {
        std::vector<fs::path> names(fs::directory_iterator(m_album), fs::directory_iterator{});
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<fs::path> before = listing();
    const std::string out = m_journey.Folder() + "out/";
    int chosen = 0;
    bool stayedOpen = false;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        auto* batch = dynamic_cast<CBatchEditDlg*>(d.Dialog());
        ASSERT_NE(batch, nullptr);
        ASSERT_TRUE(TabTo(d.Item(1022)));
        m_journey.Type(out);
        ASSERT_TRUE(TabTo(d.Item(1012)));
        ASSERT_TRUE(HighlightRow(d.Item(1012), "Resize by width"));
        m_journey.Key(Qt::Key_Return);
        ASSERT_TRUE(TabTo(d.Item(1013)));
        ASSERT_TRUE(HighlightRow(d.Item(1013), "Save"));
        m_journey.Key(Qt::Key_Return);
        for (const char* row : {"Format", "Width"}) {
            ASSERT_TRUE(HighlightRow(d.Item(1013), row == std::string("Width") ? "Resize by width" : "Save"));
            ASSERT_TRUE(TabToRow(batch->Grid(), row)) << row;
            m_journey.Key(Qt::Key_Return);
            ASSERT_TRUE(TabTo(d.Item(1013)));
        }
        chosen = ListCount(d, 1013);
        stayedOpen = ::IsWindowVisible(d.Hwnd()) != FALSE && !batch->Running();
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(chosen, 2) << "Return added the step";
    EXPECT_FALSE(fs::exists(out)) << "no batch ran";
    EXPECT_EQ(listing(), before) << "no copy beside the photo";
}

// Batch Edit's picture buttons (add, remove, down, up, load and save a
// chain) show where the keys are, as its push buttons do: each looks
// otherwise once Tab reaches it. Return on remove, seen to have the keys,
// takes the chosen step out.
TEST_F(ShelfToolsJourney, ShelfJourneyBatchPictureButtonsShowTheirFocus)
{
    Start({"a.jpg"});
    ClickPhoto(0);
    const std::vector<UINT> pictures = {1014, 1015, 1017, 1018, 1142, 1143};
    std::vector<UINT> reached, blind;
    std::vector<std::string> chain;
    m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
        // A step chosen and highlighted, another highlighted in "All
        // processing": every picture button acts.
        ASSERT_TRUE(TabTo(d.Item(1012)));
        ASSERT_TRUE(HighlightRow(d.Item(1012), "Resize by width"));
        m_journey.Key(Qt::Key_Return);
        ASSERT_TRUE(HighlightRow(d.Item(1012), "Flip horizontally"));
        ASSERT_TRUE(TabTo(d.Item(1013)));
        ASSERT_TRUE(HighlightRow(d.Item(1013), "Resize by width"));
        for (UINT id : pictures)
            ASSERT_TRUE(::IsWindowEnabled(d.Item(id))) << id;
        // Once round the dialog's stops from the chosen steps.
        const HWND first = ::GetFocus();
        for (int stops = 0; stops < 60; ++stops) {
            std::vector<QImage> before;
            for (UINT id : pictures)
                before.push_back(m_journey.Pixels(d.Item(id)));
            m_journey.Key(Qt::Key_Tab);
            const auto id = static_cast<UINT>(::GetDlgCtrlID(::GetFocus()));
            if (const auto at = std::find(pictures.begin(), pictures.end(), id); at != pictures.end()) {
                reached.push_back(id);
                if (m_journey.Pixels(d.Item(id)) == before[static_cast<std::size_t>(at - pictures.begin())])
                    blind.push_back(id);
            }
            if (::GetFocus() == first)
                break;
        }
        ASSERT_EQ(::GetFocus(), first) << "the Tabs went round";
        ASSERT_TRUE(TabTo(d.Item(1015)));
        m_journey.Key(Qt::Key_Return);
        for (int i = 0; i < ListCount(d, 1013); ++i) {
            char text[256] = {};
            ::SendMessage(d.Item(1013), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            chain.emplace_back(text);
        }
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kBatchCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    std::vector<UINT> sorted = reached;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<UINT>{1014, 1015, 1017, 1018, 1142, 1143})) << "Tab reached every picture button";
    EXPECT_TRUE(blind.empty()) << "no focus shown on " << ::testing::PrintToString(blind);
    EXPECT_EQ(chain, std::vector<std::string>{"Save"}) << "Return on remove took the step out";
}
