/*
 * Exercises the main editor frame through the same creation path the application uses. The fixture
 * writes a profile, sets the command line and builds a CMainFrame, installs a modal hook that
 * records each message text instead of showing it, and in TearDown unregisters every dialog runner
 * a test set. Tests drive the frame with WM_COMMAND and update-UI routing, then check its menus,
 * title, toolbar labels and minimum size, and open good and broken files to compare the message
 * and confirm the earlier photo stays. Because thePhotoDocument is shared, tests clear it between
 * cases. Command-line parsing, the splash dialog, screen grabs and whole-program runs are covered
 * too.
 */
#include "ShellWindowsTestSupport.h"

#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SplashDlg.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/CommandLineInfo.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/SystemVersion.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Profile.h"

#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using shelltest::MakeImage;
using skintest::Bgr;
using skintest::BgrAt;

namespace {

// Captures what an update-UI handler sets, so a test can read back the enable and check state
// after routing.
class RecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { m_enabled = on; }
    void SetCheck(int check) override { m_checked = check; }
    // Starts at -1 so a handler that never calls Enable can be told apart from one that disabled
    // the command with FALSE.
    BOOL m_enabled = -1;
    int m_checked = -1;
};

const char kCanon[] = "exif-samples/jpg/Canon_40D.jpg";

// Returns the full path when the corpus file exists and an empty string otherwise; callers skip
// their test on empty.
std::string CorpusFile(const char* path)
{
    const std::string full = std::string(QUILLO_CORPUS_DIR) + "/" + path;
    return std::filesystem::exists(full) ? full : std::string();
}

// The bytes of the file at path.
// Folders of 200 characters, past the 4,096 bytes of a Linux path.
std::string LongerThanAnyPath()
{
    // Each step adds 201 characters, so the loop stops after 21 folders at 4,221 characters, and
    // "photo.jpg" brings the path to 4,230.
    std::string path;
    while (path.size() < 4100)
        path += std::string(200, 'n') + "/";
    return path + "photo.jpg";
}

std::string ReadBytes(const std::string& path)
{
    // Reads in binary so JPEG bytes come back unchanged; a file that cannot be opened yields an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A JPEG whose frame header claims width x height.
std::string WithJpegSize(std::string bytes, int width, int height)
{
    // Patches the first FF C0 frame marker found; per the JPEG layout, the two height bytes follow
    // at +5 and the two width bytes at +7, both big-endian.
    const size_t sof = bytes.find("\xFF\xC0");
    // Without that marker there is nothing to patch, so the empty result is returned in place of a
    // JPEG.
    if (sof == std::string::npos)
        return std::string();
    // For a height of 30000 (0x7530) this writes 0x75 and then 0x30.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

class MainFrame : public shelltest::ShellWindowsTest {
protected:
    void SetUp() override
    {
        ShellWindowsTest::SetUp();
        // The trailing slash matters because paths are built by appending names directly to this
        // folder.
        std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", QUILLO_PROGRAM_DIR);
        // Every modal message is answered with IDOK and its text recorded, so no box blocks the
        // test; a null text is stored as an empty string.
        qlafx::SetModalHook([this](CWnd*, const char*, const char* text, UINT) {
            m_messages.push_back(text ? text : "");
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Tests that already destroyed their frame set m_frame to null, which keeps this from
        // destroying it a second time.
        if (m_frame && ::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();  // deletes itself
        m_frame = nullptr;
        m_app.m_pMainWnd = nullptr;
        qlafx::SetModalHook({});
        // Runners are static on CMainFrame and would outlive the test, so each one registered
        // through SetRunner is cleared here; DialogCommandsWithoutRunnerAreDisabled relies on
        // that.
        for (UINT id : m_runners)
            CMainFrame::SetDialogRunner(id, nullptr);
        ShellWindowsTest::TearDown();
    }
    // The frame as the application makes it, with this profile and command line.
    void MakeFrame(const std::string& profile = "", const char* commandLine = nullptr)
    {
        // Every profile gets UserName=Tester ahead of the test's own lines.
        WriteProfile("[General]\nUserName=Tester\n" + profile);
        theAppSettings.LoadProfileAndSkin();
        // Frees the command line from an earlier MakeFrame in the same test; it was made with
        // strdup, so free is the matching release.
        std::free(m_app.m_lpCmdLine);
        m_app.m_lpCmdLine = commandLine ? strdup(commandLine) : nullptr;
        m_frame = new CMainFrame;
        // Set before LoadFrame so the frame is already the application's main window while it
        // loads; the command-line photo is open by the time MakeFrame returns.
        m_app.m_pMainWnd = m_frame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0xCF8000));
    }
    RecordingCmdUI Update(UINT id)
    {
        RecordingCmdUI ui;
        ui.m_nID = id;
        // Sends the query through the frame's normal command routing, so the view pane gets the
        // first chance to answer before the frame does.
        m_frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }
    void SetRunner(UINT id, FrameDialogRunner run)
    {
        CMainFrame::SetDialogRunner(id, run);
        // Recorded so TearDown can unregister it.
        m_runners.push_back(id);
    }
    void LoadPixels()
    {
        // Red is x*16 and green y*16, at most 240 each, so the values fit in a BYTE for this 16x16
        // image.
        MakeImage(&thePhotoDocument.m_image, 16, 16, [](int x, int y) {
            return CPixel{static_cast<BYTE>(x * 16), static_cast<BYTE>(y * 16), 100, 255};
        });
    }
    CString Title() const
    {
        CString t;
        m_frame->GetWindowText(t);
        return t;
    }
    // A small JPEG at path.
    static void WriteJpeg(const std::string& path)
    {
        CQLImage image;
        // A 32x24 gradient whose largest channel values are 248 (x*8) and 230 (y*10).
        MakeImage(&image, 32, 24, [](int x, int y) {
            return CPixel{static_cast<BYTE>(x * 8), static_cast<BYTE>(y * 10), 60, 255};
        });
        CQLImageCodec codec;
        ASSERT_NE(codec.SaveJpegFile(path.c_str(), &image, 90, 72), 0);
    }

    CMainFrame* m_frame = nullptr;
    std::vector<std::string> m_messages;
    std::vector<UINT> m_runners;
};

int g_runs = 0;
// Counts its runs in g_runs, which tests set to 0 first, and answers IDCANCEL as if the dialog
// were dismissed.
int CountingRunner(CMainFrame*)
{
    ++g_runs;
    return IDCANCEL;
}

TEST_F(MainFrame, DialogCommandsWithoutRunnerAreDisabled)
{
    MakeFrame();
    LoadPixels();
    // Pixels are loaded, so only the missing runner can be what disables these.
    for (UINT id : {57603u, 32784u, 32816u, 32810u, 32838u, 32875u, 32909u}) {
        ASSERT_TRUE(CMainFrame::IsDialogCommand(id)) << id;
        EXPECT_EQ(Update(id).m_enabled, FALSE) << id;
    }
}

TEST_F(MainFrame, RunnerEnablesByTheCommandsRule)
{
    MakeFrame();
    SetRunner(32816, CountingRunner);  // By problem: needs pixels
    SetRunner(32810, CountingRunner);  // Transform: no rule of its own
    SetRunner(32875, CountingRunner);  // Multi Shoot Tools: needs a photo with a path
    EXPECT_EQ(Update(32816).m_enabled, FALSE);
    EXPECT_EQ(Update(32810).m_enabled, TRUE);
    EXPECT_EQ(Update(32875).m_enabled, FALSE);
    g_runs = 0;
    m_frame->SendMessage(WM_COMMAND, 32816, 0);
    // The disabled state is honoured on dispatch as well: the command was sent but its runner
    // never ran.
    EXPECT_EQ(g_runs, 0);  // disabled: not run

    LoadPixels();
    EXPECT_EQ(Update(32816).m_enabled, TRUE);
    EXPECT_EQ(Update(32875).m_enabled, FALSE);  // pixels but no file
    std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "/photos/a.jpg");
    // Any non-empty path is enough here; the file does not have to exist.
    EXPECT_EQ(Update(32875).m_enabled, TRUE);
    m_frame->SendMessage(WM_COMMAND, 32816, 0);
    EXPECT_EQ(g_runs, 1);

    thePhotoDocument.Clear();
    EXPECT_EQ(Update(32816).m_enabled, FALSE);
}

TEST_F(MainFrame, ViewPaneIsAskedBeforeTheFrame)
{
    MakeFrame();
    // The history bar switch belongs to the view: checked by its flag.
    RecordingCmdUI ui = Update(CMainView::kHistoryBarCmd);
    // The switch is answered by the view, so its check state follows m_historyShown and not any
    // state held by the frame.
    EXPECT_EQ(ui.m_checked, m_frame->m_view.m_historyShown);
    const int shown = m_frame->m_view.m_historyShown;
    m_frame->SendMessage(WM_COMMAND, CMainView::kHistoryBarCmd, 0);
    EXPECT_EQ(m_frame->m_view.m_historyShown, !shown);
    // A command the view does not know reaches the frame's table.
    SetRunner(32838, CountingRunner);
    g_runs = 0;
    m_frame->SendMessage(WM_COMMAND, 32838, 0);
    EXPECT_EQ(g_runs, 1);
    // Web pages are always available and share one base.
    EXPECT_EQ(Update(32895).m_enabled, TRUE);
    // A prefix test: rfind from position 0 returns 0 only when the address starts with the base.
    EXPECT_EQ(CMainFrame::WebAddressOf(32895).rfind(QUILLO_WEB_BASE_FOR_TEST, 0), 0u);
    // A command with no web page gives an empty address.
    EXPECT_EQ(CMainFrame::WebAddressOf(32810), "");
}

TEST_F(MainFrame, ToolTextLabelsNineButtons)
{
    struct Case {
        int toolText;
        int labelled;
    };
    for (const Case c : {Case{0, 0}, Case{1, 9}}) {
        MakeFrame("ToolText=" + std::to_string(c.toolText) + "\n");
        CToolBar& bar = m_frame->m_toolBar;
        // Thirteen buttons either way; ToolText changes only how many of them carry a label.
        ASSERT_EQ(bar.GetCount(), 13);
        int labelled = 0;
        for (int i = 0; i < bar.GetCount(); ++i)
            labelled += !bar.GetButtonText(i).IsEmpty();
        EXPECT_EQ(labelled, c.labelled) << c.toolText;
        if (c.toolText) {
            EXPECT_STREQ(bar.GetButtonText(0), "Open");
            EXPECT_STREQ(bar.GetButtonText(12), "Gallery");
            // Button 3 stays unlabelled even with ToolText on, so nine of the thirteen are
            // labelled.
            EXPECT_TRUE(bar.GetButtonText(3).IsEmpty());
        }
        // Each case builds its own frame, so the previous one is destroyed and forgotten before
        // the next MakeFrame.
        m_frame->DestroyWindow();
        m_frame = nullptr;
    }
}

TEST_F(MainFrame, CannotBeMadeSmallerThanItsMinimum)
{
    MakeFrame();
    // Zeroed, so any minimum read back must come from the frame's handler.
    MINMAXINFO info{};
    m_frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 600);
    EXPECT_EQ(info.ptMinTrackSize.y, 460);
}

TEST_F(MainFrame, TitlesCarryTheCustomText)
{
    MakeFrame();
    // With no custom text, the title still keeps the space that separates it from the program
    // name.
    EXPECT_STREQ(Title(), "Quillo Editor ");
    m_frame->DestroyWindow();
    // The profile key is spelled "Tittle", exactly as the frame reads it.
    MakeFrame("[Custom]\nTittle=Studio\n");
    EXPECT_STREQ(Title(), "Quillo Editor Studio");
    m_frame->SetPhotoTitle("/photos/beach.day.jpg");
    // Only the file name is shown, with its inner dots kept, after " - ".
    EXPECT_STREQ(Title(), "Quillo Editor Studio - beach.day.jpg");
}

TEST_F(MainFrame, SwitchMenuFollowsThePixels)
{
    MakeFrame();
    // A new frame with no pixels starts on the empty menu; SwitchMenu chooses between the two
    // menus by whether pixels are loaded.
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_menuEmpty.m_hMenu);
    LoadPixels();
    m_frame->SwitchMenu();
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_menuImage.m_hMenu);
    thePhotoDocument.Clear();
    m_frame->SwitchMenu();
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_menuEmpty.m_hMenu);
}

TEST_F(MainFrame, MenusHoldTheirCommands)
{
    MakeFrame();
    int pos = -1;
    for (UINT id : {57665u, 32771u, 32773u, 32772u, 32850u, 32776u, 32780u, 32838u, 32879u, 32909u, 32902u})
        EXPECT_NE(m_frame->m_menuImage.FindMenuItem(id, &pos), nullptr) << id;
    // The community items stay hidden.
    EXPECT_EQ(m_frame->m_menuImage.FindMenuItem(32860, &pos), nullptr);
    EXPECT_NE(m_frame->m_menuEmpty.FindMenuItem(57665, &pos), nullptr);
}

// Kit mode trims menu 128 by position; what stays must neither open, save,
// print, browse nor replace the photo.
TEST_F(MainFrame, KitTrimsByPositionLeaveNoFileCommand)
{
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // Each positional step counts from the menu as the previous steps left it, so reordering these
    // lines would remove different items.
    ASSERT_TRUE(menu.DeleteMenu(3, MF_BYPOSITION));
    for (UINT id : {57601u, 57603u, 57608u})
        ASSERT_TRUE(menu.DeleteMenu(id, MF_BYCOMMAND)) << id;
    // The same position is deleted twice because removing the first item moves the next one into
    // its place.
    ASSERT_TRUE(menu.SubMenuAt(0)->DeleteMenu(1, MF_BYPOSITION));
    ASSERT_TRUE(menu.SubMenuAt(0)->DeleteMenu(1, MF_BYPOSITION));
    // Inserting at position 0 moves every top-level entry one place along, which the SubMenuAt(3)
    // steps below take for granted.
    ASSERT_TRUE(menu.InsertItem(0, MF_BYPOSITION, 57602, theUITextTable.GetText(125)));
    ASSERT_TRUE(menu.SubMenuAt(3)->DeleteMenu(2, MF_BYPOSITION));
    // Position 5 is counted after the deletion on the line above.
    ASSERT_TRUE(menu.SubMenuAt(3)->DeleteMenu(5, MF_BYPOSITION));
    int pos = -1;
    for (UINT id : {57601u, 57603u, 57608u, 32881u, 32882u, 32898u, 32900u, 32905u, 32906u, 32873u, 32872u, 32874u,
                    32851u})
        EXPECT_EQ(menu.FindMenuItem(id, &pos), nullptr) << id;
    for (UINT id : {57602u, 57665u, 32810u, 32839u, 32808u, 32805u, 32784u})
        EXPECT_NE(menu.FindMenuItem(id, &pos), nullptr) << id;
}

TEST_F(MainFrame, CommandLinesOpenTheirPhoto)
{
    const std::string dir = m_folder.Path() + "dir with blanks/";
    std::filesystem::create_directories(dir);
    const std::string photo = dir + "a b.jpg";
    WriteJpeg(photo);
    struct Case {
        std::string line;
        bool opens;
        std::string message;  // its start
    };
    const std::string broken = m_folder.Path() + "broken.jpg";
    // Sixty bytes of a real JPEG make a file that is recognised as a JPEG but cannot be decoded.
    std::ofstream(broken, std::ios::binary) << ReadBytes(photo).substr(0, 60);
    const Case cases[] = {
        {"\"" + photo + "\"", true, ""},           // quoted, with blanks
        {"\"" + photo, true, ""},                  // quote left open: to the end
        {"   " + photo, true, ""},                 // leading blanks
        {photo, true, ""},                         // as a shell hands it over
        {"", false, ""},                           // nothing to open
        // What cannot be opened says so, as File > Open does.
        {m_folder.Path() + "notes.txt", false, "This file format is not supported"},
        {broken, false, "Can not open file \"" + broken + "\""},
        // A name longer than the file system takes: the system's reason.
        {m_folder.Path() + std::string(300, 'n') + ".jpg", false,
         "Can not open file \"" + m_folder.Path() + std::string(300, 'n') + ".jpg\":\n" + std::strerror(ENAMETOOLONG)},
        // Longer than any path the system opens.
        {m_folder.Path() + LongerThanAnyPath(), false, "The path is too long:\n"},
    };
    // Written before the loop so that notes.txt exists and is refused for its format, not for
    // being missing.
    std::ofstream(m_folder.Path() + "notes.txt") << "hello";
    for (const Case& c : cases) {
        // The document is shared across frames, so it is cleared to stop the previous case's photo
        // being counted as opened.
        thePhotoDocument.Clear();
        m_messages.clear();
        MakeFrame("", c.line.c_str());
        EXPECT_EQ(thePhotoDocument.IsLoaded(), c.opens) << c.line;
        EXPECT_STREQ(thePhotoDocument.m_path, c.opens ? photo.c_str() : "") << c.line;
        if (c.message.empty()) {
            EXPECT_TRUE(m_messages.empty()) << c.line;
        } else {
            ASSERT_EQ(m_messages.size(), 1u) << c.line;
            // Only the start of the message is compared, since the tail can carry text from the
            // system.
            EXPECT_EQ(m_messages[0].rfind(c.message, 0), 0u) << m_messages[0];
        }
        if (c.opens) {
            EXPECT_EQ(thePhotoDocument.m_fileSize, static_cast<int>(std::filesystem::file_size(photo)));
            EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
            // Two spaces, because the profile has no custom text and the photo part adds " - ".
            EXPECT_STREQ(Title(), "Quillo Editor  - a b.jpg");
            EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_menuImage.m_hMenu);
        }
        m_frame->DestroyWindow();
        m_frame = nullptr;
    }
}

// Each file that cannot be opened says why, and the photo that was open
// stays open, on screen and in the title.
TEST_F(MainFrame, FailedOpenSaysWhyAndKeepsThePhoto)
{
    const std::string good = m_folder.Path() + "good.jpg";
    WriteJpeg(good);
    const std::string bytes = ReadBytes(good);
    const std::string dir = m_folder.Path();
    const std::string canNot = "Can not open file \"";
    const struct {
        const char* what;
        std::string name;
        // "-" means nothing is written, so the file is missing; a name ending in '/' becomes a
        // folder instead.
        std::string content;  // written unless the name ends in '/'
        std::string message;  // the start of it, then the end of it
        std::string ending;
    } cases[] = {
        {"cut short after its header", "bad.jpg", bytes.substr(0, 40), canNot + dir + "bad.jpg\":\n",
         "the file is damaged or incomplete."},
        {"empty", "empty.jpg", "", canNot + dir + "empty.jpg\":\n", "the file is empty."},
        {"text named .jpg", "notes.jpg", "hello, not a photo", "This file format is not supported", ""},
        {"missing", "missing.jpg", "-", canNot + dir + "missing.jpg\":\n", "No such file or directory"},
        {"a folder", "folder.jpg/", "", canNot + dir + "folder.jpg/\":\n", "Is a directory"},
        {"too large", "huge.jpg", WithJpegSize(bytes, 30000, 30000), "Can not open file, too big image size:\n",
         "huge.jpg"},
        {"past 32-bit buffers", "huger.jpg", WithJpegSize(bytes, 40000, 40000),
         "Can not open file, too big image size:\n", "huger.jpg"},
        {"at the format's limit", "hugest.jpg", WithJpegSize(bytes, 65500, 65500),
         "Can not open file, too big image size:\n", "hugest.jpg"},
        {"a name over 255 bytes", std::string(520, 'n') + ".jpg", "-",
         canNot + dir + std::string(520, 'n') + ".jpg\":\n", std::strerror(ENAMETOOLONG)},
        {"a path over 4095 bytes", LongerThanAnyPath(), "-", "The path is too long:\n", ""},
    };
    MakeFrame();
    // The good photo is opened first so each failure below can be checked against what it must
    // leave untouched.
    ASSERT_TRUE(m_frame->OpenImageFile(good.c_str(), 1));
    const CString title = Title();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + c.name;
        // The folder case makes a directory named like a photo, whose open fails with the system's
        // reason.
        if (c.name.back() == '/')
            std::filesystem::create_directories(path);
        else if (c.content != "-")
            std::ofstream(path, std::ios::binary) << c.content;
        m_messages.clear();
        EXPECT_FALSE(m_frame->OpenImageFile(path.c_str(), 1));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind(c.message, 0), 0u) << m_messages[0];
        // An empty ending matches any message, so those cases check only the start.
        EXPECT_TRUE(m_messages[0].ends_with(c.ending)) << m_messages[0];
        EXPECT_STREQ(thePhotoDocument.m_path, good.c_str());
        EXPECT_TRUE(thePhotoDocument.IsLoaded());
        EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
        EXPECT_EQ(::GetMenu(m_frame->m_hWnd), m_frame->m_menuImage.m_hMenu);
        // The title captured after the good open must survive every failed one.
        EXPECT_STREQ(Title(), title);
    }
}

TEST_F(MainFrame, OldSystemCountdownNeverWarnsHere)
{
    // OSCap is read with 99 as its default: the first check leaves 1 in the profile and later
    // checks leave 0, with no warning shown in any of the three.
    for (int expected : {1, 0, 0}) {
        EXPECT_FALSE(CheckOldSystem(&m_app));
        EXPECT_EQ(static_cast<int>(m_app.GetProfileInt("Warning", "OSCap", 99)), expected);
    }
    EXPECT_TRUE(m_messages.empty());
    OSVERSIONINFO v{};
    // v is zero-filled, so its size field is 0 and the call must fail until the size is set.
    EXPECT_FALSE(GetVersionEx(&v));  // size not given
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_GT(v.dwMajorVersion, 4u);
}

TEST(CommandLineInfo, ParsesFileAndFlags)
{
    struct Case {
        const char* line;
        const char* file;
        BOOL splash;
    };
    // Only the empty line asks for the splash; a file, an option or -Embedding each turn it off.
    const Case cases[] = {
        {"", "", TRUE},
        {"/photos/a.jpg", "/photos/a.jpg", FALSE},
        {"\"/my photos/a b.jpg\"", "/my photos/a b.jpg", FALSE},
        {"\"/my photos/open", "/my photos/open", FALSE},
        {"-Embedding", "", FALSE},
        {"  -p   x.jpg ", "x.jpg", FALSE},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        qlafx::ParseCommandLine(c.line, info);
        EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
        EXPECT_EQ(info.m_bShowSplash, c.splash) << c.line;
    }
}

class Splash : public MainFrame {};

// A program folder longer than a Windows path still finds the splash picture.
TEST_F(Splash, PictureFoundInALongProgramFolder)
{
    namespace fs = std::filesystem;
    // The two 150-character folders alone give more than 300 characters, past the 260 of a classic
    // Windows path.
    const fs::path folder = fs::path(m_folder.Path()) / std::string(150, 'a') / std::string(150, 'b');
    fs::create_directories(folder / "skin");
    // A link to the real picture stands in for copying the skin folder.
    fs::create_symlink(fs::path(QUILLO_PROGRAM_DIR) / "skin" / "start.lgb", folder / "skin" / "start.lgb");
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder.c_str());
    auto* splash = new CSplashDlg;
    ASSERT_TRUE(splash->Create(CSplashDlg::kTemplate, nullptr));
    UINT w = 0, h = 0;
    splash->m_picture.GetSize(&w, &h);
    EXPECT_GE(w, 320u);
    splash->DestroyWindow();
    delete splash;
}

TEST_F(Splash, StatusBandOnlyWhileVisible)
{
    auto* splash = new CSplashDlg;
    ASSERT_TRUE(splash->Create(CSplashDlg::kTemplate, nullptr));
    UINT w = 0, h = 0;
    splash->m_picture.GetSize(&w, &h);
    ASSERT_GE(w, 320u);
    ASSERT_GE(h, 305u);
    const char text[] = "Loding plugins ...";
    // A dark picture in place of the real one, whose band is white already.
    skintest::Fill(&splash->m_picture, static_cast<int>(w), static_cast<int>(h), CPixel{30, 20, 10, 255});
    splash->SendMessage(WM_SPLASH_STATUS, 0, reinterpret_cast<LPARAM>(text));
    QImage surface = skintest::SurfaceOf(splash->m_hWnd);
    // While the dialog is hidden, a status message paints nothing: the band corner keeps the dark
    // fill.
    EXPECT_EQ(BgrAt(surface, 318, 303), (Bgr{30, 20, 10}));

    splash->ShowWindow(SW_SHOW);
    surface = skintest::SurfaceOf(splash->m_hWnd);  // painted once
    splash->SendMessage(WM_SPLASH_STATUS, 0, reinterpret_cast<LPARAM>(text));
    surface = skintest::SurfaceOf(splash->m_hWnd);
    EXPECT_EQ(BgrAt(surface, 318, 303), (Bgr{255, 255, 255}));
    // (19, 290) lies just left of the band, so only the band itself is repainted white.
    EXPECT_EQ(BgrAt(surface, 19, 290), (Bgr{30, 20, 10}));  // outside the band
    int dark = 0;
    // Scans 100 by 20 pixels, 2,000 in all; more than 20 dark ones means text was drawn on the
    // band.
    for (int y = 285; y < 305; ++y)
        for (int x = 20; x < 120; ++x)
            dark += qGray(surface.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);  // the text
    // A click closes it.
    splash->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(splash->IsWindowVisible());
    splash->DestroyWindow();
    delete splash;
}

TEST_F(Splash, Grab)
{
    auto* splash = new CSplashDlg;
    ASSERT_TRUE(splash->Create(CSplashDlg::kTemplate, nullptr));
    splash->ShowWindow(SW_SHOW);
    splash->UpdateWindow();
    splash->SendMessage(WM_SPLASH_STATUS, 0, reinterpret_cast<LPARAM>("Loding plugins ..."));
    // SaveGrab returns the saved file's path, or an empty string when it could not be written.
    const std::string path = shelltest::SaveGrab(skintest::SurfaceOf(splash->m_hWnd), "splash");
    EXPECT_FALSE(path.empty());
    splash->DestroyWindow();
    delete splash;
}

TEST_F(MainFrame, GrabWithPhoto)
{
    const std::string photo = CorpusFile(kCanon);
    // CorpusFile gives an empty string when the sample is absent, and the test is skipped then,
    // not failed.
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    MakeFrame("ToolText=1\n", photo.c_str());
    ASSERT_TRUE(thePhotoDocument.IsLoaded());
    // Restored and given a fixed size so the grab shows the same layout on any screen.
    m_frame->ShowWindow(SW_RESTORE);
    m_frame->MoveWindow(0, 0, 1200, 800);
    m_frame->RecalcLayout();
    const QImage grab = m_frame->GetWidget()->grab().toImage();
    EXPECT_FALSE(shelltest::SaveGrab(grab, "main_frame").empty());
}

TEST_F(MainFrame, GrabEmpty)
{
    MakeFrame();
    m_frame->ShowWindow(SW_RESTORE);
    m_frame->MoveWindow(0, 0, 1000, 700);
    m_frame->RecalcLayout();
    const QImage grab = m_frame->GetWidget()->grab().toImage();
    EXPECT_FALSE(shelltest::SaveGrab(grab, "main_frame_empty").empty());
}

// The program from a copy of its folder: opens the photo on its command
// line, closes on WM_CLOSE from another process and saves its panels.
TEST_F(MainFrame, ProgramOpensItsPhotoAndClosesCleanly)
{
    const std::string photo = CorpusFile(kCanon);
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    const std::string folder = m_folder.Path() + "program";
    // The run finds its window by this exact title, which appears only once the photo is open; its
    // two spaces come from the empty custom text.
    const shelltest::ProgramRun run = shelltest::RunProgramCopy(QUILLO_EDITOR_PROGRAM, folder,
                                                                "[General]\nUserName=Tester\n", {photo},
                                                                "Quillo Editor  - Canon_40D.jpg");
    EXPECT_TRUE(run.windowFound);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.normalExit);
    EXPECT_EQ(run.exitCode, 0);
    // Read with -7 as the default, so any value written for a panel on exit differs from it; the
    // cast matches the UINT that GetPrivateProfileInt returns.
    for (const char* key : {"qleFUNC", "qleNAV", "qleHIS", "qlePAINT"})
        EXPECT_NE(GetPrivateProfileInt("Interface", key, -7, (folder + "/Quillo.ini").c_str()), static_cast<UINT>(-7)) << key;
}

}  // namespace

// The bar follows the frame's photo and kit mode; the logo item is the frame's.
TEST_F(MainFrame, FunctionBarFollowsThePhotoAndKitMode)
{
    const std::string photo = CorpusFile(kCanon);
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    MakeFrame();
    CFunctionBar& bar = m_frame->m_view.m_funcBar;
    ASSERT_EQ(m_frame->m_view.GetDlgItem(CFunctionBar::kId), &bar);
    EXPECT_EQ(bar.m_frame, m_frame);
    // Without a photo the exposure menu is disabled, while the bar's own command and the logo
    // command stay enabled.
    EXPECT_FALSE(bar.m_exposureMenu.IsWindowEnabled());
    EXPECT_EQ(Update(CMainView::kFunctionBarCmd).m_enabled, TRUE);
    EXPECT_EQ(Update(CFunctionBar::kLogoCmd).m_enabled, TRUE);

    ASSERT_TRUE(m_frame->OpenImageFile(photo.c_str(), 1));
    EXPECT_TRUE(bar.m_exposureMenu.IsWindowEnabled());
    EXPECT_TRUE(::IsWindowVisible(bar.m_transformMenu.m_hWnd));
    m_frame->m_kitMode = 1;
    // Changing m_kitMode alone does not change the bar; RefreshFunctionBar is what applies it.
    m_frame->m_view.RefreshFunctionBar();
    EXPECT_FALSE(::IsWindowVisible(bar.m_transformMenu.m_hWnd));
    // Restored so the frame leaves the test outside kit mode.
    m_frame->m_kitMode = 0;
}
