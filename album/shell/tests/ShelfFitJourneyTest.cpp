// Every window of the album, opened as its user opens it, on a small laptop
// screen of 1280 x 720, and the album on a screen scaled to fewer units:
// the window and all its buttons lie on the screen.
#include "album/shell/AlbumApp.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/MainFrame.h"
#include "album/tools/WebExportWizard.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"
#include "platform/win/tests/PrivateMount.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

// A screen size in the units that GetSystemMetrics and GetWindowRect report, with its top-left
// corner taken as 0, 0.
struct Screen {
    int width, height;
};
// The default screen for ExpectReachable, and the screen the fixture's album runs on.
constexpr Screen kLaptop{1280, 720};

// Formats a rectangle for failure messages, e.g. "(0, 0) - (1280, 720)".
std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") - (" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// True only when the rectangle lies wholly inside the screen. Right and bottom are compared with
// <=, so a window of exactly 1280 x 720 at 0, 0 passes; any negative left or top fails.
bool OnScreen(const RECT& r, Screen screen)
{
    return r.left >= 0 && r.top >= 0 && r.right <= screen.width && r.bottom <= screen.height;
}

// The window and every visible button in it, wherever nested.
void ExpectReachable(HWND window, const std::string& what, Screen screen = kLaptop)
{
    // The window itself is checked first; r is then reused for each button.
    RECT r{};
    ::GetWindowRect(window, &r);
    EXPECT_TRUE(OnScreen(r, screen)) << what << " lies at " << Describe(r);
    // A depth-first walk on an explicit stack, starting at the first child; a null entry ends a
    // chain of siblings or children and is skipped.
    std::vector<HWND> todo{::GetWindow(window, GW_CHILD)};
    while (!todo.empty()) {
        const HWND child = todo.back();
        todo.pop_back();
        if (!child)
            continue;
        // The next sibling is queued before the visibility test, so the siblings of a hidden
        // window are still visited while its own children are not.
        todo.push_back(::GetWindow(child, GW_HWNDNEXT));
        if (!::IsWindowVisible(child))
            continue;
        todo.push_back(::GetWindow(child, GW_CHILD));
        char name[64] = {};
        ::GetClassName(child, name, sizeof name);
        // Windows of any other class are not measured, but their children were already queued.
        if (std::string(name) != "Button")
            continue;
        char text[128] = {};
        ::GetWindowText(child, text, sizeof text);
        ::GetWindowRect(child, &r);
        // Each stray button fails on its own, naming its text, so one run lists every button that
        // lies off the screen.
        EXPECT_TRUE(OnScreen(r, screen)) << what << ": button \"" << text << "\" lies at " << Describe(r);
    }
}

// The offscreen platform with one screen of this size, made before the
// program's Qt starts.
void UseScreen(journey::Journey& j, Screen screen)
{
    // Folder() is joined without a separator.
    const std::string screens = j.Folder() + "screen.json";
    // Configuration for the Qt offscreen platform: one screen at 0, 0 with DPI 96 and device pixel
    // ratio 1, so units equal pixels unless QT_SCALE_FACTOR is set.
    std::ofstream(screens) << "{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": " << screen.width
                           << ", \"height\": " << screen.height
                           << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    // Replaces any QT_QPA_PLATFORM already set; it has to be set before Start creates the
    // program's Qt application.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
}

// Two copies of one corpus photo in a trip folder, a profile whose LastVisit opens that folder,
// and the album started on the laptop screen; the whole fixture is skipped when the corpus is
// missing.
class ShelfFitJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the corpus photo is not there; the skip stops SetUp before anything
        // is started.
        const std::string photo = journey::CorpusFile("exif-samples/jpg/Canon_PowerShot_S40.jpg");
        if (photo.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_folder = m_journey.Home() + "trip/";
        fs::create_directories(m_folder);
        for (const char* name : {"a.jpg", "b.jpg"})
            fs::copy_file(photo, m_folder + name);
        UseScreen(m_journey, kLaptop);
        // LastVisit names a file in the folder, so the album opens at the trip folder.
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + m_folder + "a.jpg\n");
        m_journey.Hold<shelf::AlbumStartup>();
        m_journey.MakeApp<shelf::CAlbumApp>();
        ASSERT_TRUE(m_journey.Start());
        ASSERT_TRUE(m_journey.WaitIdle());
        // If the offscreen configuration had not been taken, every fit check below would measure a
        // different screen.
        ASSERT_EQ(kLaptop.width, ::GetSystemMetrics(SM_CXSCREEN)) << "the laptop screen is in use";
        ASSERT_EQ(kLaptop.height, ::GetSystemMetrics(SM_CYSCREEN));
        // The dynamic_cast yields null when the main window is not a CMainFrame, and the ASSERT
        // then ends the test.
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
        // Exactly the two copied photos are listed before any command runs.
        ASSERT_EQ(m_frame->m_layout.m_commandBar.m_list.GetItemCount(), 2);
    }

    journey::Journey m_journey;
    std::string m_folder;
    // Borrowed from the journey's running album; it is valid only until Close.
    shelf::CMainFrame* m_frame = nullptr;
};

TEST_F(ShelfFitJourney, ShelfJourneyEveryWindowFitsA1280x720Screen)
{
    // The main window and its buttons are checked before any dialog opens.
    ExpectReachable(m_frame->m_hWnd, "the album");
    // The modal windows of each command in turn; all but the last go on by
    // OK, the last is left by Cancel or, where it has none, its close box.
    const struct {
        UINT command;
        std::vector<std::string> dialogs;
        bool closeBox = false;
    } modal[] = {
        {32773, {"New Folder"}},
        {32774, {"New Album"}},
        {32779, {"Import Photos"}, true},
        {32813, {"Setup Paper", ""}},  // the paper, then the print wizard
        {32822, {"Compact Typeset"}},
        {32785, {"Select Files for Batch Processing", ""}},
        {32782, {""}},  // rename photo
        {32791, {"Make Screen Saver"}},
        {32809, {shelf::kWebExportCaption}},
        {32810, {"Edit EXIF data"}},
        {32812, {"Add/Edit Tags"}},
        {32819, {"EXIF Statistics"}},
        {32795, {"Quillo Settings"}},
        {57664, {""}, true},  // about
    };
    for (const auto& c : modal) {
        // Adds the command's number to every failure raised in this iteration, including failures
        // in the dialog handlers.
        SCOPED_TRACE("command " + std::to_string(c.command));
        // Each command starts with the first listed item chosen.
        m_frame->m_layout.m_commandBar.m_list.SelectItem(0, -2);
        ASSERT_TRUE(m_journey.WaitIdle());
        for (std::size_t i = 0; i < c.dialogs.size(); ++i) {
            // last is worked out here and captured by value; c is captured by reference, which
            // holds because the handlers run during this iteration's Command.
            const bool last = i + 1 == c.dialogs.size();
            m_journey.OnDialog(c.dialogs[i], [&, last](journey::DialogDriver& d) {
                ExpectReachable(d.Hwnd(), "\"" + d.Caption() + "\"");
                // Earlier dialogs are accepted so that the next one opens; e.g. for 32813 "Setup
                // Paper" gets OK and the dialog after it gets Cancel.
                if (!last)
                    d.Ok();
                else if (c.closeBox)
                    ::SendMessage(d.Hwnd(), WM_CLOSE, 0, 0);
                else
                    d.Cancel();
            });
        }
        m_journey.Command(c.command);
        ASSERT_TRUE(m_journey.WaitIdle());
        // Fails if any handler registered for this command was never met.
        m_journey.ExpectAllAnswered();
    }

    // The windows that stay open beside the album.
    const struct {
        UINT command;
        std::string title;
    } modeless[] = {{32802, "Search Photo"}, {32781, "a.jpg"}};
    for (const auto& c : modeless) {
        m_frame->m_layout.m_commandBar.m_list.SelectItem(0, 0);
        ASSERT_TRUE(m_journey.WaitIdle());
        m_journey.Command(c.command);
        HWND window = nullptr;
        // Command returns without waiting for a modeless window, so FindTopLevel is polled; the
        // lambda stores the handle it finds in window.
        ASSERT_TRUE(m_journey.WaitUntil([&] { return (window = m_journey.FindTopLevel(c.title)) != nullptr; },
                                        "the window \"" + c.title + "\""));
        // Waiting for idle lets the window finish its layout before it is measured.
        ASSERT_TRUE(m_journey.WaitIdle());
        ExpectReachable(window, "\"" + c.title + "\"");
        ::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(m_journey.WaitIdle());
    }
    m_journey.Close();
}

// An import of 300 photos onto a disk that fills after 16: the report,
// a line for each photo left out, lies within the work area of a 1600 x
// 1000 screen with its OK, and its lines scroll down to the last photo.
// The disk is mounted while the test is still one thread.
TEST(ShelfFitReportJourney, ShelfJourneyALongImportReportFitsTheScreenAndScrolls)
{
    journey::Journey journey;
    const std::string album = journey.Home() + "album/";
    const std::string card = journey.Home() + "card/";
    fs::create_directories(album);
    fs::create_directories(card);
    // Every card photo is 16 KiB.
    constexpr std::size_t kPhotoBytes = 16 * 1024;
    if (!mounttest::MountTmpfs(album, "size=1m"))
        GTEST_SKIP() << "no file system of its own can be made here";
    exiftest::JpegWithExif(album + "a.jpg", {exiftest::Text(306, "2021:05:06 07:08:09")});
    // The disk keeps room for 16 photos.
    struct statvfs disk{};
    ASSERT_EQ(::statvfs(album.c_str(), &disk), 0);
    // Free bytes = blocks available to the user × fragment size.
    const std::size_t room = static_cast<std::size_t>(disk.f_bavail) * disk.f_frsize;
    // Guarantees the subtraction below cannot underflow.
    ASSERT_GT(room, 16 * kPhotoBytes);
    // The ballast leaves 16 × 16 KiB = 256 KiB free; e.g. with 1000 KiB free the ballast takes 744
    // KiB.
    std::ofstream(album + "ballast") << std::string(room - 16 * kPhotoBytes, '\0');
    std::vector<std::string> photos;
    for (int i = 0; i < 300; ++i) {
        // Card photos are named IMG_1000.JPG through IMG_1299.JPG.
        photos.push_back(card + "IMG_" + std::to_string(1000 + i) + ".JPG");
        std::ofstream(photos.back()) << std::string(kPhotoBytes, 'x');
    }
    UseScreen(journey, {1600, 1000});
    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + album + "a.jpg\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_EQ(1600, ::GetSystemMetrics(SM_CXSCREEN)) << "the screen of the case is in use";

    // Filled in by the message box handler, while the report is still shown; read after the
    // import.
    RECT box{}, ok{};
    QRect work;
    std::string shown;
    int scrollMaximum = 0;
    journey.OnDialog("Import Photos", [](journey::DialogDriver& d) { d.Click(shelf::CImportPhotosDlg::kFromDisk); });
    journey.OnFileDialog(photos);
    // Matched by a piece of the message's text.
    journey.OnMessageBox("were not imported", [&](journey::DialogDriver& d) {
        ::GetWindowRect(d.Hwnd(), &box);
        ::GetWindowRect(d.Item(IDOK), &ok);
        // The work area: the screen's geometry less what the system reserves.
        work = qlafx::WidgetOf(d.Hwnd())->screen()->availableGeometry();
        const HWND text = d.Item(0xFFFF);
        // Read in two steps: room for the length plus the terminator, then cut to the count
        // actually copied, which drops the terminator.
        shown.resize(static_cast<std::size_t>(::GetWindowTextLength(text)) + 1);
        shown.resize(static_cast<std::size_t>(::GetWindowText(text, shown.data(), static_cast<int>(shown.size()))));
        // scrollMaximum stays 0 unless the text is shown in a scroll area whose vertical bar is
        // visible, so the scroll check fails otherwise.
        if (auto* area = dynamic_cast<QAbstractScrollArea*>(qlafx::WidgetOf(text)))
            if (area->verticalScrollBar()->isVisible())
                scrollMaximum = area->verticalScrollBar()->maximum();
        d.Click(IDOK);
    });
    // The same command as Import Photos in the fit test, sent through the menu.
    ASSERT_TRUE(journey.Menu(32779));
    ASSERT_TRUE(journey.WaitIdle());
    journey.ExpectAllAnswered();
    ASSERT_EQ(journey.Messages().size(), 1u);
    const std::string& report = journey.Messages()[0].text;
    // Counts newlines, so 300 photos, about 16 of them imported, give about 284 lines; the check
    // asks for at least 250.
    const auto lines = std::count(report.begin(), report.end(), '\n');
    EXPECT_GE(lines, 250) << "a line for each photo left out";
    // RECT right and bottom are exclusive while a QRect made from two points includes both, hence
    // the - 1: (0, 0) - (800, 600) becomes an 800 x 600 QRect.
    const QRect boxRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
    EXPECT_TRUE(work.contains(boxRect)) << "box " << Describe(box) << " in a work area of " << work.width() << " x "
                                        << work.height();
    EXPECT_TRUE(boxRect.contains(QRect(QPoint(ok.left, ok.top), QPoint(ok.right - 1, ok.bottom - 1))))
        << "OK at " << Describe(ok);
    EXPECT_GT(scrollMaximum, 0) << "the lines scroll";
    // The last card photo, IMG_1299.JPG, appears with the system's text for a full disk.
    EXPECT_NE(shown.find(photos.back() + ": No space left on device"), std::string::npos) << "down to the last photo";
    journey.Close();
}

// A 1024 x 768 screen at scale 2 holds 512 x 384 units: the album made as
// small as it goes lies on it, each button of its command bar in sight and
// on no other, the folders still shown above the properties.
TEST(ShelfFitScaledJourney, ShelfJourneyTheAlbumAtItsSmallestFitsA1024x768ScreenAtScaleTwo)
{
    journey::Journey journey;
    const std::string folder = journey.Home() + "trip/";
    fs::create_directories(folder);
    UseScreen(journey, {1024, 768});
    // Scale 2 halves the logical size: 1024 x 768 pixels become 512 x 384 units, as checked below.
    setenv("QT_SCALE_FACTOR", "2", 1);
    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + folder + "\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    ASSERT_TRUE(journey.WaitIdle());
    constexpr Screen kScaled{512, 384};
    ASSERT_EQ(kScaled.width, ::GetSystemMetrics(SM_CXSCREEN)) << "the scaled screen is in use";
    ASSERT_EQ(kScaled.height, ::GetSystemMetrics(SM_CYSCREEN));
    auto* frame = dynamic_cast<shelf::CMainFrame*>(journey.MainWnd());
    ASSERT_NE(frame, nullptr);

    // Made as small as the window lets it be.
    frame->MoveWindow(0, 0, 1, 1);
    ASSERT_TRUE(journey.WaitIdle());
    const QWidget* window = qlafx::WidgetOf(frame->m_hWnd)->window();
    // frameGeometry includes the window frame, so the whole frame must fit.
    const QRect shown = window->frameGeometry();
    EXPECT_TRUE(QRect(0, 0, kScaled.width, kScaled.height).contains(shown))
        << "the smallest window is " << shown.width() << " x " << shown.height();
    ExpectReachable(frame->m_hWnd, "the album", kScaled);

    shelf::CCommandBar& bar = frame->m_layout.m_commandBar;
    std::vector<std::pair<std::string, CRect>> buttons;
    // The command bar's twelve buttons, each named in messages by its control id.
    for (CWnd* button : std::initializer_list<CWnd*>{&bar.m_parent, &bar.m_view, &bar.m_edit, &bar.m_batch,
                                                     &bar.m_print, &bar.m_delete, &bar.m_slideShow, &bar.m_sort,
                                                     &bar.m_viewMode, &bar.m_search, &bar.m_import, &bar.m_importRaw}) {
        CRect r;
        button->GetWindowRect(&r);
        buttons.emplace_back(std::to_string(button->GetDlgCtrlID()), r);
    }
    CRect list;
    bar.m_list.GetWindowRect(&list);
    // Each button is tested against the photo list and against each later button, so each pair is
    // tested once: 12 buttons give 66 pairs.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        CRect common;
        // IntersectRect returns nonzero only for a non-empty overlap, so buttons that merely touch
        // pass.
        EXPECT_FALSE(common.IntersectRect(&buttons[i].second, &list))
            << "button " << buttons[i].first << " on the photos";
        for (std::size_t k = i + 1; k < buttons.size(); ++k)
            EXPECT_FALSE(common.IntersectRect(&buttons[i].second, &buttons[k].second))
                << "buttons " << buttons[i].first << " and " << buttons[k].first << " overlap";
    }
    CRect tree, properties;
    frame->m_layout.m_folderPane.m_tree.GetWindowRect(&tree);
    frame->m_layout.m_exifBar.GetWindowRect(&properties);
    // A height of 0 would mean the pane has been squeezed out of sight.
    EXPECT_GT(tree.Height(), 0) << "the folders are in sight";
    EXPECT_GT(properties.Height(), 0);
    EXPECT_GT(list.Height(), 0) << "the photos are in sight";
    journey.Close();
    unsetenv("QT_SCALE_FACTOR");
}

}  // namespace
