// The album destroys nothing the user did not ask it to: a linked folder
// deleted, a paste cut short, names that would hide or move a photo,
// turns of photos whose orientation tag would turn them again, turns that
// fail (a damaged photo, a full disk) and the first album's place.
#include "album/shell/AlbumApp.h"
#include "album/shell/FolderNode.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoEntry.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/WelcomeWizard.h"
#include "platform/win/tests/PrivateMount.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/PropertySheet.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A JPEG of noise, side x side: its size grows with the side.
void NoisePhoto(const std::string& path, int side)
{
    CQLImage image;
    ASSERT_EQ(image.Create(static_cast<UINT>(side), static_cast<UINT>(side)), 0);
    unsigned seed = static_cast<unsigned>(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            BYTE* p = image.GetBuffer(x, y);
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                p[c] = static_cast<BYTE>(seed >> 16);
            }
            p[3] = 255;
        }
    ASSERT_NE(CQLImageCodec().SaveJpegFile(path.c_str(), &image, 95, 72), 0);
}

class ShelfKeeps {
public:
    // The album "Holidays" at album, opened at the folder lastVisit.
    bool Start(const std::string& lastVisit, const std::string& album)
    {
        m_journey.Hold<shelf::AlbumStartup>();
        if (!shelftest::WriteHolidaysAlbum(m_journey.ProgramFolder() + "FolderSet/", album))
            return false;
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nNumber=1\nShowAllFixedDisk=1\nLastVisit=" +
                               lastVisit + "\n");
        m_journey.MakeApp<shelf::CAlbumApp>();
        if (!m_journey.Start())
            return false;
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        return m_frame && m_frame->m_pList;
    }
    shelf::CPhotoListView& List() { return *m_frame->m_pList; }
    CTreeCtrl& Tree() { return m_frame->m_layout.m_folderPane.m_tree; }
    int Listed() { return List().GetItemCount(); }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Listed(); ++i)
            captions.emplace_back(List().GetItem(i).text);
        std::sort(captions.begin(), captions.end());
        return captions;
    }
    // The tree item of a folder below the album's ("Holidays"), by its label.
    HTREEITEM FolderItem(const std::string& label)
    {
        std::vector<HTREEITEM> todo{Tree().GetRootItem()};
        while (!todo.empty()) {
            const HTREEITEM item = todo.back();
            todo.pop_back();
            if (!item)
                continue;
            if (label == Tree().GetItemText(item).GetString())
                return item;
            todo.push_back(Tree().GetNextSiblingItem(item));
            todo.push_back(Tree().GetChildItem(item));
        }
        return nullptr;
    }
    // A click on the folder's label in the tree, as a person opens it.
    bool ClickFolder(const std::string& label)
    {
        return shelfjourney::ClickTreeItem(m_journey, Tree(), FolderItem(label));
    }
    bool ChoosePhotos(const std::vector<std::string>& captions)
    {
        return shelfjourney::ChoosePhotos(m_journey, List(), captions);
    }

    journey::Journey m_journey;
    shelf::CMainFrame* m_frame = nullptr;
};

class ShelfKeepsJourney : public ::testing::Test, public ShelfKeeps {};

// A memory card linked into the album, a photo of it linked into a folder,
// both deleted: the photo's link goes after the usual question; the folder's
// after one question that says it is a link and where it points; the card's
// photos stay.
TEST_F(ShelfKeepsJourney, ShelfJourneyDeleteFolderOfALinkRemovesTheLinkOnly)
{
    const std::string album = m_journey.Home() + "Holidays/", card = m_journey.Home() + "card/";
    fs::create_directories(album + "City");
    fs::create_directories(card + "DCIM");
    exiftest::SavePhoto(card + "a.jpg");
    exiftest::SavePhoto(card + "DCIM/b.jpg");
    const std::string a = Bytes(card + "a.jpg"), b = Bytes(card + "DCIM/b.jpg");
    fs::create_directory_symlink(card, album + "Card");
    fs::create_symlink(card + "a.jpg", album + "City/linked.jpg");
    ASSERT_TRUE(Start(album + "City//", album));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the linked photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(ChoosePhotos({"linked.jpg"}));
    m_journey.OnMessage(IDYES);
    m_journey.Key(Qt::Key_Delete);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_FALSE(fs::exists(fs::symlink_status(album + "City/linked.jpg")));
    EXPECT_EQ(Bytes(card + "a.jpg"), a) << "the photo the link pointed to stays";
    const std::size_t asked = m_journey.Messages().size();

    ASSERT_TRUE(ClickFolder("Card"));
    ASSERT_EQ(Captions(), (std::vector<std::string>{"DCIM", "a.jpg"}));

    m_journey.OnMessage(IDYES, "is a link to");
    ASSERT_TRUE(m_journey.Menu(32777));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), asked + 1) << "one question, no failure";
    EXPECT_NE(m_journey.Messages().back().text.find(card), std::string::npos) << "it says where the link points";
    EXPECT_FALSE(fs::exists(fs::symlink_status(album + "Card"))) << "the link is gone";
    EXPECT_EQ(Bytes(card + "a.jpg"), a) << "the card's photos stay";
    EXPECT_EQ(Bytes(card + "DCIM/b.jpg"), b);
    EXPECT_EQ(FolderItem("Card"), nullptr);
    EXPECT_NE(FolderItem("City"), nullptr);
    m_journey.Close();
}

// Names that would hide the photo or send it elsewhere are refused in the
// Rename dialog, with the reason; the dialog stays for another try and the
// photo keeps its name.
TEST_F(ShelfKeepsJourney, ShelfJourneyRenameRefusesNamesThatHideOrMoveThePhoto)
{
    const std::string album = m_journey.Home() + "Holidays/", beach = album + "Beach/";
    fs::create_directories(beach);
    exiftest::SavePhoto(beach + "DSCN0010.jpg");
    ASSERT_TRUE(Start(beach + "/", album));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(ChoosePhotos({"DSCN0010.jpg"}));
    struct Case {
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        {"", "The name is empty."},
        {"   ", "The name is empty."},
        {".", "only dots"},
        {"..", "only dots"},
        {"trip/x.jpg", "cannot hold \"/\""},
        {"../x.jpg", "cannot hold \"/\""},
    };
    for (const Case& c : cases) {
        const std::size_t shown = m_journey.Messages().size();
        bool stayed = false;
        m_journey.OnDialog("New Name", [&](journey::DialogDriver& d) {
            d.Type(1007, c.typed);
            if (!*c.typed)
                d.journey().Key(Qt::Key_Delete); // the old name, selected, goes
            d.Ok();
            stayed = ::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd());
            if (stayed)
                d.Cancel();
        });
        m_journey.OnMessage(IDOK, "Can not rename the file");
        ASSERT_TRUE(m_journey.Menu(32782));
        ASSERT_TRUE(m_journey.WaitIdle());
        m_journey.ExpectAllAnswered();
        EXPECT_TRUE(stayed) << '"' << c.typed << "\": the dialog stays";
        ASSERT_EQ(m_journey.Messages().size(), shown + 1) << c.typed;
        EXPECT_NE(m_journey.Messages().back().text.find(c.why), std::string::npos)
            << c.typed << ": " << m_journey.Messages().back().text;
        std::vector<std::string> onDisk;
        for (const auto& item : fs::directory_iterator(beach))
            if (item.path().extension() == ".jpg" || item.path().filename().string().starts_with("."))
                onDisk.push_back(item.path().filename().string());
        EXPECT_EQ(onDisk, std::vector<std::string>{"DSCN0010.jpg"}) << c.typed;
        EXPECT_EQ(Captions(), std::vector<std::string>{"DSCN0010.jpg"}) << c.typed;
    }
    // Its own name again: nothing to do, and nothing said.
    const std::size_t shown = m_journey.Messages().size();
    m_journey.OnDialog("New Name", [](journey::DialogDriver& d) {
        d.Type(1007, "DSCN0010");
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(32782));
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.Messages().size(), shown) << m_journey.Messages().back().text;
    EXPECT_TRUE(fs::exists(beach + "DSCN0010.jpg"));
    EXPECT_EQ(Captions(), std::vector<std::string>{"DSCN0010.jpg"});
    m_journey.Close();
}

struct Shape {
    UINT width = 0, height = 0;
    WORD orientation = 0;
};

Shape ShapeOf(const std::string& path, CQLImage* pixels = nullptr)
{
    Shape s;
    CQLImage image;
    CQLImage& target = pixels ? *pixels : image;
    if (CQLImageCodec().LoadFile(path.c_str(), &target))
        target.GetSize(&s.width, &s.height);
    ExifInfo exif;
    if (exif.ReadFromFile(path.c_str()))
        s.orientation = exif.GetOrientation();
    return s;
}

// Camera photos stored on their side, tagged 3, 6 or 8, turned by the keys
// as the album shows them: the pixels turn, and the tag says 1, so that no
// other viewer (nor the editor) turns them once more.
TEST_F(ShelfKeepsJourney, ShelfJourneyATurnLeavesNoOrientationThatTurnsThePhotoAgain)
{
    const std::string album = m_journey.Home() + "Holidays/", trip = album + "Trip/";
    fs::create_directories(trip);
    struct Case {
        const char* name;
        WORD orientation;
        bool right;
    };
    const Case cases[] = {
        {"o3-left.jpg", 3, false}, {"o3-right.jpg", 3, true}, {"o6-left.jpg", 6, false},
        {"o6-right.jpg", 6, true}, {"o8-left.jpg", 8, false}, {"o8-right.jpg", 8, true},
    };
    for (const Case& c : cases)
        exiftest::JpegWithExif(trip + c.name, {exiftest::Short(0x0112, c.orientation)});
    CQLImage before[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(ShapeOf(trip + cases[i].name, &before[i]).orientation, cases[i].orientation);
    ASSERT_TRUE(Start(trip + "/", album));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 6; }, "the photos"));
    ASSERT_TRUE(m_journey.WaitIdle());

    for (const bool right : {false, true}) {
        std::vector<std::string> chosen;
        for (const Case& c : cases)
            if (c.right == right)
                chosen.push_back(c.name);
        ASSERT_TRUE(ChoosePhotos(chosen));
        // Their right edge is no whole number of blocks: a left turn, which
        // makes it the top, encodes them again and says so; a right turn
        // is lossless.
        if (!right)
            m_journey.OnMessage(IDOK, "could not be turned losslessly");
        m_journey.Key(right ? Qt::Key_R : Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(m_journey.WaitIdle());
        m_journey.ExpectAllAnswered();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CQLImage after;
        const Shape s = ShapeOf(trip + c.name, &after);
        EXPECT_EQ(s.orientation, 1) << c.name;
        UINT w = 0, h = 0;
        before[i].GetSize(&w, &h);
        ASSERT_EQ(s.width, h) << c.name;
        ASSERT_EQ(s.height, w) << c.name;
        // The new top left corner: the old bottom left after a right turn,
        // the old top right after a left one. JPEG moves colours a little.
        const BYTE* turned = after.GetBuffer(0, 0);
        const BYTE* source = c.right ? before[i].GetBuffer(0, static_cast<int>(h) - 1)
                                     : before[i].GetBuffer(static_cast<int>(w) - 1, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(turned[k], source[k], 24) << c.name << " channel " << k;
    }
    m_journey.Close();
}

// A damaged photo turned in a writable folder: the message says it cannot
// be read, not that it cannot be written; the file is as it was.
TEST_F(ShelfKeepsJourney, ShelfJourneyATurnOfADamagedPhotoSaysItCannotBeRead)
{
    const std::string album = m_journey.Home() + "Holidays/", trip = album + "Trip/";
    fs::create_directories(trip);
    NoisePhoto(trip + "broken.jpg", 64);
    std::string bytes = Bytes(trip + "broken.jpg");
    bytes.resize(bytes.size() / 2);
    std::ofstream(trip + "broken.jpg", std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(Start(trip + "/", album));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 1; }, "the photo"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(ChoosePhotos({"broken.jpg"}));
    m_journey.OnMessage(IDOK, "could not be turned");
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text, "These photos could not be turned:\n\n"
                                            "broken.jpg: the photo cannot be read: the file is damaged or incomplete.\n");
    EXPECT_EQ(Bytes(trip + "broken.jpg"), bytes);
    m_journey.Close();
}

// Photos turned on a full card: one message names every photo and gives the
// system's reason once; the photos are as they were.
TEST_F(ShelfKeepsJourney, ShelfJourneyTurnsOnAFullDiskSayWhyOnceWithEveryPhoto)
{
    const std::string card = m_journey.Home() + "card/";
    fs::create_directories(card);
    if (!mounttest::MountTmpfs(card, "size=256k"))
        GTEST_SKIP() << "no file system of its own can be made here";
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
    std::vector<std::string> before;
    for (const std::string& name : names) {
        exiftest::SavePhoto(card + name);
        before.push_back(Bytes(card + name));
    }
    // The rest of the card is taken, to the last page.
    {
        const int fd = ::open((card + "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    ASSERT_TRUE(Start(card + "/", m_journey.Home()));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 3; }, "the photos"));
    ASSERT_TRUE(m_journey.WaitIdle());
    ASSERT_TRUE(ChoosePhotos(names));
    m_journey.OnMessage(IDOK, "could not be turned");
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text,
              "These photos could not be turned:\n\nNo space left on device:\n    a.jpg\n    b.jpg\n    c.jpg\n");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Bytes(card + names[i]), before[i]) << names[i];
    m_journey.Close();
}

// A first start in an installed suite (the program folder cannot be
// written): the wizard proposes the first album in the user's pictures
// folder and makes it there; a place that cannot be made is named, with the
// system's reason.
TEST_F(ShelfKeepsJourney, ShelfJourneyTheFirstAlbumGoesIntoThePicturesFolder)
{
    const std::string program = m_journey.ProgramFolder();
    if (!mounttest::MakeReadOnly(program))
        GTEST_SKIP() << "no read-only file system can be made here";
    const std::string pictures = m_journey.Home() + "Pictures/";
    std::string proposed;
    m_journey.OnDialog("Welcome to QuilloShelf", [&](journey::DialogDriver& d) {
        auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
        ASSERT_NE(sheet, nullptr);
        const auto next = [&] { d.Dialog()->SendMessage(WM_COMMAND, ID_WIZNEXT); };
        sheet->GetActivePage()->SetDlgItemText(shelf::CWelComPage1::kName, "Tester");
        next();
        next(); // a new empty folder, as offered
        CWnd* page3 = sheet->GetActivePage();
        CString text;
        page3->GetDlgItemText(shelf::CWelComPage3::kLocation, text);
        proposed = text.GetString();
        // Pointed into the program folder, it cannot be made: the message says where and why.
        page3->SetDlgItemText(shelf::CWelComPage3::kLocation, (program + "Album").c_str());
        next();
        EXPECT_EQ(sheet->GetActivePage(), page3) << "the page stays";
        page3->SetDlgItemText(shelf::CWelComPage3::kLocation, proposed.c_str());
        next();
        EXPECT_NE(sheet->GetActivePage(), page3) << "the album is made";
        d.Dialog()->SendMessage(WM_COMMAND, ID_WIZFINISH);
    });
    m_journey.OnMessage(IDOK, "Can not create project, Check Settings!");
    m_journey.Hold<shelf::AlbumStartup>();
    m_journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(m_journey.Start());
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(proposed, pictures + "Tester's Photo");
    ASSERT_FALSE(m_journey.Messages().empty());
    EXPECT_EQ(m_journey.Messages()[0].text,
              "Can not create project, Check Settings!\n\n" + program + "Album/: Read-only file system.");
    EXPECT_TRUE(fs::is_directory(pictures + "Tester's Photo/Landscape"));
    EXPECT_FALSE(fs::exists(program + "Tester's Photo"));
    m_journey.Close();
}

// ---- a paste cut short ----------------------------------------------------------------------

// The three photos pasted, in name order, and their sizes grow: a limit on
// the size of files written stops the paste inside the photo it names.
const std::vector<std::pair<std::string, int>> kPasted = {{"a.jpg", 48}, {"b.jpg", 96}, {"c.jpg", 160}};

// The album in a child of its own: the photos of the folder from (ending in
// '/') copied (or cut) by the keys and pasted into the album's folder
// labelled to, with writes stopped (the process killed) past limit bytes of
// a file. Never returns.
[[noreturn]] void PasteUntilKilled(const std::string& album, const std::string& from, const std::string& to,
                                   bool cut, rlim_t limit)
{
    int code = 2;
    {
        ShelfKeeps album_;
        if (album_.Start(from + "/", album) &&
            album_.m_journey.WaitUntil([&] { return album_.Listed() == 3; }, "the photos") &&
            album_.m_journey.WaitIdle() && album_.ChoosePhotos({"a.jpg", "b.jpg", "c.jpg"})) {
            album_.m_journey.Key(cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
            if (album_.ClickFolder(to)) {
                ::SetFocus(album_.List().m_hWnd);
                const rlimit files{limit, limit}, noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::setrlimit(RLIMIT_FSIZE, &files);
                album_.m_journey.Key(Qt::Key_V, Qt::ControlModifier);
                code = 3; // the paste ended: the limit stopped nothing
            }
        }
        journey::ExitChild(code, code == 3 ? "the paste ended: the size limit stopped nothing"
                                           : "the album never reached the paste");
    }
}

// Copies and cuts killed at several moments of the paste: no photo is left
// cut short under its name, and after a cut every photo is whole somewhere.
// A cut within one file system is a rename; across file systems (a card in
// /dev/shm) it copies, and the source may go only once its copy is whole.
TEST(ShelfPasteJourney, ShelfJourneyAPasteCutShortLeavesNoPartOfAPhotoUnderItsName)
{
    const char* root = std::getenv("QUILLO_JOURNEY_ROOT");
    ASSERT_NE(root, nullptr);
    const std::string home = std::string(root) + "home/";
    const std::string album = home + "Holidays/";
    std::string shm = "/dev/shm/quillo-paste-XXXXXX";
    struct stat homeStat {}, shmStat {};
    const bool otherDisk = ::mkdtemp(shm.data()) && ::stat(home.c_str(), &homeStat) == 0 &&
                           ::stat(shm.c_str(), &shmStat) == 0 && homeStat.st_dev != shmStat.st_dev;
    // Removed however the case ends.
    const std::unique_ptr<std::string, void (*)(std::string*)> removeShm(&shm, [](std::string* folder) {
        std::error_code ec;
        if (folder->back() != 'X')
            fs::remove_all(*folder, ec);
    });
    // Made once, compared with every pasted file.
    const std::string made = home + "made/";
    fs::create_directories(made);
    for (const auto& [name, side] : kPasted)
        NoisePhoto(made + name, side);
    std::vector<std::string> whole;
    for (const auto& [name, side] : kPasted)
        whole.push_back(Bytes(made + name));
    ASSERT_LT(whole[0].size(), whole[1].size());
    ASSERT_LT(whole[1].size(), whole[2].size());

    struct Moment {
        bool cut;
        rlim_t limit;
    };
    const Moment moments[] = {
        {false, 1},                                        // the first photo's first bytes
        {false, static_cast<rlim_t>(whole[1].size() / 2)}, // half-way through the second
        {true, static_cast<rlim_t>(whole[2].size() - 1)},  // one byte short of the last
    };
    int run = 0;
    for (const Moment& m : moments) {
        if (m.cut && !otherDisk) {
            std::printf("skipped: a cut across file systems needs /dev/shm\n");
            continue;
        }
        const std::string tag = std::to_string(run++);
        const std::string from = (m.cut ? shm + "/Card" : album + "Beach") + tag + "/";
        const std::string to = album + "City" + tag + "/";
        fs::create_directories(from);
        fs::create_directories(to);
        if (m.cut)
            fs::create_directory_symlink(from, album + "Card" + tag);
        for (const auto& [name, side] : kPasted)
            fs::copy_file(made + name, from + name);
        // The folder as the album reaches it: the card through its link.
        const std::string source = m.cut ? album + "Card" + tag + "/" : from;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            PasteUntilKilled(album, source, "City" + tag, m.cut, m.limit);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
            << "the paste was not stopped at " << m.limit << " bytes; the child ended with " << status;
        for (std::size_t i = 0; i < kPasted.size(); ++i) {
            const std::string& name = kPasted[i].first;
            const bool pasted = fs::exists(to + name), left = fs::exists(from + name);
            if (pasted) {
                EXPECT_TRUE(Bytes(to + name) == whole[i]) << name << " is cut short under its name: "
                                                          << fs::file_size(to + name) << " bytes of "
                                                          << whole[i].size() << ", stopped at " << m.limit;
            }
            if (left) {
                EXPECT_TRUE(Bytes(from + name) == whole[i]) << name << " in the source, stopped at " << m.limit;
            }
            EXPECT_TRUE(pasted || left) << name << " is lost, at " << m.limit;
        }
        // Nothing else is left behind: no half-copy under another name.
        for (const auto& item : fs::directory_iterator(to)) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(name == shelf::kPropertyFileName ||
                        std::any_of(kPasted.begin(), kPasted.end(), [&](const auto& p) { return p.first == name; }))
                << name << " is left in the destination, at " << m.limit;
        }
    }
}

} // namespace
