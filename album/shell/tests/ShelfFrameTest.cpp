/*
 * Tests the album's main frame two ways: in this process through the ShelfWindowTest fixture, and
 * as the built program started in a separate process. In-process, each test loads a fresh
 * CMainFrame maximised and checks its title, minimum size, which commands are enabled, the keys
 * its close sequence writes, the Edit menu as drawn, the About box, and how it is torn down while
 * the scanner runs. The Program fixture copies the executable and its skin folder into a
 * per-process temporary folder with its own Quillo.ini. It starts that copy on the offscreen
 * platform and finds its window by a title unique to the process.
 */
#include "ShelfKitTestSupport.h"

#include "album/shell/AboutDlg.h"
#include "album/shell/MainFrame.h"
#include "editor/ui/tests/SkinTestSupport.h"
#include "platform/afx/Menu.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class Frame : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; it provides m_globals and the profile the frame reads.
        ShelfWindowTest::SetUp();
        // Started before the frame loads, and started again in TearDown.
        CQLImageCodec::Start();
        m_frame = new shelf::CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    }
    void TearDown() override
    {
        // Tests that close or destroy the frame set m_frame to null; IsWindow covers a frame whose
        // window is already gone.
        if (m_frame && ::IsWindow(m_hFrame()))
            m_frame->DestroyWindow();
        CQLImageCodec::Start(); // the close sequence stopped it
        ShelfWindowTest::TearDown();
    }
    HWND m_hFrame() const { return m_frame ? m_frame->m_hWnd : nullptr; }
    // Closes the frame through its close sequence.
    void Close()
    {
        // The pointer is dropped so that TearDown does not destroy the window again.
        m_frame->SendMessage(WM_CLOSE);
        m_frame = nullptr;
    }

    shelf::CMainFrame* m_frame = nullptr;
    // A folder the scanner opens; it outlives the scanner, as the projects do.
    shelf::FolderNode m_root;
};

TEST_F(Frame, StartsMaximisedWithItsMenuAndMinimumSize)
{
    CString title;
    m_frame->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "QuilloShelf");
    EXPECT_TRUE(m_frame->IsZoomed());
    EXPECT_EQ(m_frame->GetMenu()->m_hMenu, m_frame->m_menu.m_hMenu);
    MINMAXINFO info{};
    // Sent directly with a zeroed structure; the frame fills in its minimum tracking size of 800 x
    // 450.
    m_frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 800);
    EXPECT_EQ(info.ptMinTrackSize.y, 450);
    // The globals point at the frame's hint while the frame lives; DestroyedWhileItsScannerIsBusy
    // shows destruction clears it.
    EXPECT_EQ(m_globals->m_pHint, &m_frame->m_hint);
    EXPECT_NE(m_globals->m_patternBrush.GetSafeHandle(), nullptr);
}

TEST_F(Frame, TitleSuffixFromTheProfile)
{
    // The fixture's frame is destroyed first, so the new frame reads the changed profile when it
    // loads.
    m_frame->DestroyWindow();
    // The key is spelled as the frame reads it; the Program fixture's ini uses the same spelling.
    AfxGetApp()->WriteProfileString("Custom", "Tittle", "Family photos");
    m_frame = new shelf::CMainFrame;
    ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    CString title;
    m_frame->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "QuilloShelf Family photos");
}

// Commands whose work has not landed stay disabled; the landed ones follow
// their rules.
TEST_F(Frame, OnlyCommandsWithARunnerAreEnabled)
{
    for (UINT id : {57665u, 57664u, 57666u, 32797u, 32773u, 32795u, 32785u, 32802u})
        EXPECT_TRUE(m_frame->IsCommandEnabled(id)) << id;
    for (UINT id : {57634u, 32799u, 32796u})
        EXPECT_FALSE(m_frame->IsCommandEnabled(id)) << id;
    // Check Updates is enabled exactly when QuilloBeacon exists in the program folder.
    EXPECT_EQ(m_frame->IsCommandEnabled(32820), fs::exists(std::string(QUILLO_PROGRAM_DIR) + "/QuilloBeacon"))
        << "Check Updates needs QuilloBeacon";
}

TEST_F(Frame, CloseWritesLastVisitAndTheInterfaceKeys)
{
    // The process id in the folder name keeps test processes that run at once apart.
    const fs::path folder = fs::temp_directory_path() / ("shelf-visit-" + std::to_string(getpid()));
    fs::create_directories(folder / "trip");
    shelf::FolderNode root;
    // ScanSubfolders reports the one subfolder, trip.
    ASSERT_EQ(root.ScanSubfolders(folder.string() + "/", 1), 1);
    ASSERT_EQ(m_globals->m_scanner.OpenFolder(root.m_children.at(0).get()), 1);
    // The path written ends in two slashes, the form the journey tests also pass as LastVisit.
    const std::string expected = folder.string() + "/trip//";
    // WM_CLOSE runs the close sequence, which writes LastVisit and the interface keys to the
    // profile.
    Close();
    const std::string profile = ProfileText();
    EXPECT_NE(profile.find("LastVisit=" + expected), std::string::npos) << profile;
    for (const char* key : {"qlaEXIF=1", "qlaTREE=1", "ShowAllFixedDisk=1", "qlaFullScr=0", "qlaAnimateView=1"})
        EXPECT_NE(profile.find(key), std::string::npos) << key << "\n" << profile;
    fs::remove_all(folder);
}

// The scanner is the album's and outlives the window: a window destroyed
// without its close sequence, while a pass runs, is out of the thread's reach
// first, and the pass still ends with the folder's property file.
TEST_F(Frame, DestroyedWhileItsScannerIsBusy)
{
    const fs::path folder = fs::temp_directory_path() / ("shelf-busy-" + std::to_string(getpid()));
    fs::create_directories(folder / "many");
    // A 320 x 240 gradient, saved 120 times, gives the scanner's pass work to do.
    CQLImage photo;
    ASSERT_EQ(photo.Create(320, 240), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            photo.PutPixel(x, y, CPixel{BYTE(x), BYTE(y), BYTE(x + y), 255});
    CQLImageCodec codec;
    for (int i = 0; i < 120; ++i)
        ASSERT_NE(codec.SaveFile((folder / "many" / ("p" + std::to_string(i) + ".jpg")).c_str(), &photo), 0);
    ASSERT_EQ(m_root.ScanSubfolders(folder.string() + "/", 1), 1);
    shelf::AlbumScanner& scanner = m_globals->m_scanner;
    ASSERT_EQ(scanner.OpenFolder(m_root.m_children.at(0).get()), 1);
    // Destroyed directly rather than through WM_CLOSE, so the close sequence is skipped.
    m_frame->DestroyWindow();
    m_frame = nullptr;
    // The scanner thread no longer holds a notify pointer to the destroyed frame.
    EXPECT_EQ(scanner.GetThread()->m_pNotify.load(), nullptr);
    EXPECT_EQ(m_globals->m_pHint, nullptr);
    // Once the pass ends, it has written the folder's property file even with no window left.
    scanner.GetThread()->WaitIdle();
    EXPECT_TRUE(scanner.IsAllComplete());
    EXPECT_TRUE(fs::exists(folder / "many" / shelf::kPropertyFileName));
    scanner.CloseFolder();
    fs::remove_all(folder);
}

TEST_F(Frame, LastVisitIsEmptyInTheTimeline)
{
    // In timeline mode the frame writes an empty LastVisit and ShowAllFixedDisk=2.
    m_frame->m_paneMode = shelf::CMainFrame::kModeTimeline;
    Close();
    const std::string profile = ProfileText();
    EXPECT_NE(profile.find("LastVisit=\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("ShowAllFixedDisk=2"), std::string::npos) << profile;
}

// The maximised frame with its menu bar and the Edit pop-up open: icons, and
// the selection commands disabled.
TEST_F(Frame, GrabWithTheEditMenu)
{
    QWidget* frameWidget = qlafx::WidgetOf(m_frame->m_hWnd);
    ASSERT_NE(frameWidget, nullptr);
    // Pending events are processed so layout and paint are done before the grab.
    QCoreApplication::processEvents();
    QImage picture = frameWidget->grab().toImage();
    CBitmapMenu* edit = m_frame->m_menu.SubMenuAt(1);
    ASSERT_NE(edit, nullptr);
    int shown = 0;
    // Replaces the menu's run: it checks the items, paints the menu onto the frame's picture where
    // it was opened, counts the call and returns 0u.
    qlafx::SetPopupMenuHook([&](HMENU, QMenu* menu) {
        menu->adjustSize();
        for (QAction* action : menu->actions())
            if (action->text().contains("Copy") || action->data().toUInt() == 57634) {
                EXPECT_FALSE(action->isEnabled());
            }
        QPainter painter(&picture);
        // Drawn at 44, 24, the point TrackPopupMenu is given.
        painter.drawImage(44, 24, menu->grab().toImage());
        ++shown;
        return 0u;
    });
    edit->TrackPopupMenu(TPM_RETURNCMD, 44, 24, m_frame);
    // The hook is cleared so later menus run normally.
    qlafx::SetPopupMenuHook({});
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(shelfkit::SaveGrab(picture, "shelf_frame").empty());
}

TEST_F(Frame, AboutShowsItsPictureAndAClickCloses)
{
    CQLImage start;
    // LoadFromFile returns 0 on success; the About box is expected to take the picture's size.
    ASSERT_EQ(start.LoadFromFile(m_globals->GetSkinPath("start.lgb").c_str()), 0);
    UINT w = 0, h = 0;
    start.GetSize(&w, &h);
    shelf::CAboutDlg about(m_frame);
    bool grabbed = false;
    QTimer timer; // dies with the test, whatever DoModal does
    timer.setSingleShot(true);
    // Fires 100 ms in, inside DoModal's loop: it checks the size, saves a grab, then a click at
    // 20, 20 closes the box with IDOK.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CRect r;
        about.GetWindowRect(&r);
        EXPECT_EQ(r.Width(), static_cast<int>(w));
        EXPECT_EQ(r.Height(), static_cast<int>(h));
        grabbed = !shelfkit::SaveGrab(qlafx::WidgetOf(about.m_hWnd)->grab().toImage(), "shelf_about").empty();
        about.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    });
    timer.start(100);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(grabbed);
}

// The program itself, from a copy of its folder, on the offscreen platform.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("shelf-program-" + std::to_string(getpid()));
        // Clears anything left by an earlier run with the same process id.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        fs::copy_file(QUILLO_SHELF_PROGRAM, m_folder / "QuilloShelf");
        // The copy reads its ini and skin from its own folder.
        fs::copy(fs::path(QUILLO_PROGRAM_DIR) / "skin", m_folder / "skin", fs::copy_options::recursive);
        // A title of its own: other test processes show album frames too.
        m_title = "QuilloShelf run" + std::to_string(getpid());
        // Tittle=run plus the pid makes the window title "QuilloShelf run<pid>", matching m_title
        // by the rule TitleSuffixFromTheProfile checks.
        std::ofstream(m_folder / "Quillo.ini") << "[Custom]\nTittle=run" << getpid() << "\n[General]\nUserName=Tester\n";
    }
    void TearDown() override { fs::remove_all(m_folder); }
    void Start(QProcess& process)
    {
        // The system environment with the offscreen platform added.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString((m_folder / "QuilloShelf").string()), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    fs::path m_folder;
    std::string m_title;
};

TEST_F(Program, ClosesCleanlyAndWritesItsKeys)
{
    QProcess process;
    Start(process);
    HWND window = nullptr;
    // Polls for up to 60 s until the window shows or the process stops; an early exit leaves
    // window null, and the next ASSERT prints the program's stderr.
    ASSERT_TRUE(PumpUntil(
        [&] { return (window = ::FindWindow(nullptr, m_title.c_str())) != nullptr || process.state() != QProcess::Running; },
        60000));
    ASSERT_NE(window, nullptr) << process.readAllStandardError().toStdString();
    // The posted close runs the program's close sequence, which must end with exit code 0.
    EXPECT_TRUE(::PostMessage(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    std::ifstream ini(m_folder / "Quillo.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    for (const char* key : {"LastVisit=", "qlaEXIF=", "qlaTREE=", "ShowAllFixedDisk=", "qlaFullScr=", "qlaAnimateView="})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // The program creates FolderSet in its own folder.
    EXPECT_TRUE(fs::is_directory(m_folder / "FolderSet"));
}

TEST_F(Program, WithoutTheButtonStripItFailsWithoutAWindow)
{
    // Without btnsta.bmp the program must exit nonzero before any window shows.
    fs::remove(m_folder / "skin" / "btnsta.bmp");
    QProcess process;
    Start(process);
    bool sawWindow = false;
    PumpUntil(
        [&] {
            // |= keeps a window that was seen at any poll.
            sawWindow |= ::FindWindow(nullptr, m_title.c_str()) != nullptr;
            return process.state() != QProcess::Running;
        },
        30000);
    // The process has either stopped already or must finish within 10 s more.
    ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_FALSE(sawWindow);
}

TEST_F(Program, FirstStartWithoutAUserShowsTheWelcomeWizard)
{
    // The ini is written again without a [General] UserName, so this start is a first start.
    std::ofstream(m_folder / "Quillo.ini") << "[Custom]\nTittle=run" << getpid() << "\n";
    QProcess process;
    Start(process);
    HWND wizard = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            return (wizard = ::FindWindow(nullptr, "Welcome to QuilloShelf")) != nullptr ||
                   process.state() != QProcess::Running;
        },
        60000));
    EXPECT_NE(wizard, nullptr) << process.readAllStandardError().toStdString();
    // Killed once the wizard is found, since the wizard stays open.
    process.kill();
    process.waitForFinished(10000);
}

} // namespace
