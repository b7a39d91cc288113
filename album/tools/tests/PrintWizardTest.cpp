// The print wizard: its page jumps, the job lists its pages make, the crop
// of the settings page, and whole runs into page files and onto a printer.
#include "album/tools/PrintWizard.h"

#include "album/shell/tests/ShelfKitTestSupport.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "editor/shell/tests/PrintTestSupport.h"
#include "editor/ui/tests/SkinTestSupport.h"
#include "platform/afx/Afx.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/QtBridge.h"

#include <QCoreApplication>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using shelf::CPrintWizard;
using shelf::PrintItem;

// Fixture that runs the print wizard inside a modal hook, keeping photos and output in a temporary
// folder and logging the text of every message box the wizard raises. Its helpers act by sending
// the same window messages a person's actions would.
class PrintWizard : public shelfkit::ShelfWindowTest {
protected:
    void TearDown() override
    {
        // Run installs a hook that captures the wizard and the test's action by reference. It is
        // cleared before the base teardown so no later modal call reaches objects that have gone.
        qlafx::SetModalHook({});
        shelfkit::ShelfWindowTest::TearDown();
    }
    std::string Photo(const char* name, int w, int h, DWORD colour)
    {
        // A failed write is only a non-fatal expectation: the path is still returned and the test
        // goes on to fail where the photo is read.
        const std::string path = m_folder.Path() + name;
        EXPECT_TRUE(printtest::WritePhoto(path, w, h, colour));
        return path;
    }
    // Runs the wizard with what the person does in it; message boxes are
    // logged and answered with answer.
    int Run(CPrintWizard& wizard, std::function<void(CPropertySheet*)> act, int answer = IDOK)
    {
        // Every modal call passes through here. Any window other than the wizard's own sheet is
        // treated as a message box: its text is logged, with null taken as empty, and answered
        // with answer. For the sheet itself, act runs in place of the modal loop, so the test
        // works on live pages and then returns.
        qlafx::SetModalHook([&](CWnd* w, const char*, const char* text, UINT) {
            if (w != &wizard.m_sheet) {
                m_messages.push_back(text ? text : "");
                return answer;
            }
            act(&wizard.m_sheet);
            return IDCANCEL;
        });
        // The hook stays installed after DoModal returns and is removed only in TearDown.
        return wizard.DoModal();
    }
    // A page is identified by its dialog template ID. The tests compare against 184 (first page),
    // 185, 178 and 187 (arrangement).
    static UINT Active(CPropertySheet* sheet) { return sheet->GetActivePage()->m_nIDTemplate; }
    // A bare WM_COMMAND carrying only the button ID, as the sheet's Back, Next and Finish buttons
    // are driven.
    static void Press(CPropertySheet* sheet, UINT button) { sheet->SendMessage(WM_COMMAND, button); }
    // Lets the window thread run until done() holds (the workers post to it).
    static bool RunUntil(const std::function<bool()>& done)
    {
        // At most 60000 rounds of event processing, each followed by a 1 ms sleep, so a worker
        // that never finishes ends the wait after about a minute instead of hanging.
        for (int i = 0; i < 60000 && !done(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last round and check after the loop, so a condition reached in the final round is
        // still reported as true.
        QCoreApplication::processEvents();
        return done();
    }
    static void Click(CWnd* page, UINT id)
    {
        // Unlike Press, this builds BN_CLICKED in the high word and puts the control's handle in
        // lParam, as a real button click sends to its parent page.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page->GetDlgItem(id)->m_hWnd));
    }
    static std::string Grab(CWnd* w, const char* name)
    {
        // Pending events run first so layout and paint are current before the grab. With no handle
        // or no widget the result is empty, which callers check.
        QCoreApplication::processEvents();
        QWidget* widget = w->m_hWnd ? qlafx::WidgetOf(w->m_hWnd) : nullptr;
        if (!widget)
            return "";
        w->UpdateWindow();
        return shelfkit::SaveGrab(widget->grab().toImage(), name);
    }
    // Checks one radio button of a group, as a click does.
    static void Choose(CWnd* page, std::initializer_list<UINT> group, UINT id)
    {
        // Only the check states change and no notification is sent, so the page does not react;
        // Mode adds a Click for that.
        for (UINT b : group)
            page->SendDlgItemMessage(b, BM_SETCHECK, b == id ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    static void Manual(CPropertySheet* sheet, bool manual)
    {
        // On the first page 1051 and 1029 form one group, with 1029 as the manual choice. The
        // setting decides whether Next leads to page 185 or to the settings page 178.
        Choose(sheet->GetActivePage(), {1051, 1029}, manual ? 1029 : 1051);
    }
    static void Mode(CWnd* page, UINT id)
    {
        // The arrangement page's mode group; after 1029 is chosen and clicked, m_page3.m_mode
        // reads 1.
        Choose(page, {1051, 1029, 1030, 1139}, id);
        Click(page, id);
    }

    // Holds the generated photos and, in the run tests, the output folder.
    skintest::TempFolder m_folder;
    // Texts logged by Run's hook; a test that loops over cases clears it between them.
    std::vector<std::string> m_messages;
};

// ---- page jumps --------------------------------------------------------------

TEST_F(PrintWizard, PagesJumpByTheFirstChoice)
{
    const std::string photo = Photo("a.jpg", 60, 40, printtest::Colour(200, 40, 40));
    // Manual 0 goes 184, 185, 187, and one Back from 187 returns to 185. Manual 1 goes 184, 178,
    // 187, and two Backs return to 178 and then 184.
    const struct {
        int manual;
        std::vector<UINT> forward; // pages after each Next
        std::vector<UINT> back;    // pages after each Back from the last
    } cases[] = {{0, {185, 187}, {185}}, {1, {178, 187}, {178, 184}}};
    for (const auto& c : cases) {
        CImagePrinter printer;
        printer.SetVirtualPage(300, 11.7, 8.3);
        CPrintWizard wizard(&printer, {photo}, nullptr);
        std::vector<UINT> forward, back;
        // IDYES answers the warning the manual path raises when the settings page has set no
        // copies.
        Run(wizard, [&](CPropertySheet* sheet) {
            EXPECT_EQ(Active(sheet), 184u);
            Manual(sheet, c.manual);
            for (std::size_t i = 0; i < c.forward.size(); ++i) {
                // The settings page loads its photos in workers, so each Next waits until loading
                // is over.
                RunUntil([&] { return !wizard.m_settings.IsLoading(); });
                Press(sheet, ID_WIZNEXT);
                forward.push_back(Active(sheet));
                // The title bar names the page shown.
                CString caption;
                sheet->GetWindowText(caption);
                // The sheet's caption must follow each page change and match the active page's
                // title.
                EXPECT_STREQ(caption.GetString(), sheet->GetActivePage()->GetTitle().GetString());
                EXPECT_FALSE(caption.IsEmpty()) << Active(sheet);
            }
            for (std::size_t i = 0; i < c.back.size(); ++i) {
                Press(sheet, ID_WIZBACK);
                back.push_back(Active(sheet));
            }
        }, IDYES);
        EXPECT_EQ(forward, c.forward) << "manual " << c.manual;
        EXPECT_EQ(back, c.back) << "manual " << c.manual;
        // The photo had no copies on the settings page: warned, kept as a job without copies.
        if (c.manual) {
            // Exactly one warning is expected. After the IDYES answer the photo still becomes a
            // job, with an empty list of copy sizes.
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_NE(m_messages[0].find("has not been set size and number of copies"), std::string::npos);
            ASSERT_EQ(printer.m_jobs.size(), 1u);
            EXPECT_TRUE(printer.m_jobs[0].copySizes.empty());
        }
        m_messages.clear();
    }
}

TEST_F(PrintWizard, OneSizePageFillsTheJobsAndKeepsACopy)
{
    const std::string a = Photo("a.jpg", 60, 40, printtest::Colour(200, 40, 40));
    const std::string b = Photo("b.jpg", 40, 60, printtest::Colour(40, 40, 200));
    CImagePrinter printer;
    printer.SetVirtualPage(300, 11.7, 8.3);
    CPrintWizard wizard(&printer, {a, b}, nullptr);
    std::string grabbed;
    Run(wizard, [&](CPropertySheet* sheet) {
        Press(sheet, ID_WIZNEXT);
        CWnd* page = &wizard.m_page2;
        // CB_SETCURSEL sends no notification, so the next line sends CBN_SELCHANGE by hand to make
        // the page take row 8.
        page->SendDlgItemMessage(1083, CB_SETCURSEL, 8, 0);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(1083, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(1083)->m_hWnd));
        // Once preset row 8 is chosen, control 1080 is expected to be disabled.
        EXPECT_FALSE(page->GetDlgItem(1080)->IsWindowEnabled());
        // The spin counts down to 1 and no further, up to 100.
        const struct {
            int delta, expected;
        } spins[] = {{1, 1}, {-3, 4}, {5, 1}, {-200, 100}, {98, 2}};
        for (const auto& s : spins) {
            NMUPDOWN nm{};
            nm.hdr.hwndFrom = page->GetDlgItem(1028)->m_hWnd;
            nm.hdr.idFrom = 1028;
            nm.hdr.code = UDN_DELTAPOS;
            nm.iDelta = s.delta;
            page->SendMessage(WM_NOTIFY, 1028, reinterpret_cast<LPARAM>(&nm));
            EXPECT_EQ(page->GetDlgItemInt(1027, nullptr, FALSE), static_cast<UINT>(s.expected)) << s.delta;
        }
        grabbed = Grab(sheet, "print_size");
        Press(sheet, ID_WIZNEXT);
        EXPECT_EQ(Active(sheet), 187u);
    });
    EXPECT_FALSE(grabbed.empty());
    // Two photos give two jobs. The final count of 2 gives each job two copies of 1800 x 1200
    // dots, which is 6 x 4 inches at 300 dpi, and no crop is given, so right stays 0.
    ASSERT_EQ(printer.m_jobs.size(), 2u);
    for (const PrintJob& job : printer.m_jobs) {
        ASSERT_EQ(job.copySizes.size(), 2u);
        EXPECT_EQ(job.copySizes[0].width, 1800);
        EXPECT_EQ(job.copySizes[0].height, 1200);
        EXPECT_EQ(job.copyCrops[1].right, 0);
    }
    // Jobs follow the order of the paths handed to the wizard.
    EXPECT_STREQ(printer.m_jobs[1].path, b.c_str());
}

// ---- the settings page's crop ------------------------------------------------

struct SettingsPage : PrintWizard {
    // The wizard on the settings page over one photo of w x h, row 8 (6 x 4) selected.
    void OnSettings(int w, int h, const std::function<void(shelf::CPrintSettingsPage&)>& act)
    {
        // Each call writes p.jpg again, so a later call within one test overwrites the photo of
        // the earlier one.
        const std::string photo = Photo("p.jpg", w, h, printtest::Colour(90, 160, 90));
        CImagePrinter printer;
        printer.SetVirtualPage(300, 11.7, 8.3);
        CPrintWizard wizard(&printer, {photo}, nullptr);
        Run(wizard, [&](CPropertySheet* sheet) {
            Manual(sheet, true);
            Press(sheet, ID_WIZNEXT);
            ASSERT_TRUE(RunUntil([&] { return !wizard.m_settings.IsLoading(); }));
            shelf::CPrintSettingsPage& page = wizard.m_settings;
            ASSERT_EQ(page.m_items.size(), 1u);
            // The selection handler and TrackRow are called directly after the states are set, so
            // m_row already reads 8 when act runs.
            page.m_list.SelectItem(0, 0);
            page.OnSelectionChanged();
            page.m_sizeList.SetItemState(8, LVIS_SELECTED, LVIS_SELECTED);
            page.TrackRow();
            ASSERT_EQ(page.m_row, 8);
            act(page);
        });
    }
};

TEST_F(SettingsPage, DefaultCropLetterboxesToThePrintAspect)
{
    // 400 x 200 makes a 200 x 100 thumbnail.
    OnSettings(400, 200, [](shelf::CPrintSettingsPage& page) {
        // Row 8 is 6 x 4, aspect 1.5, on a 200 x 100 thumbnail. The width stays 200 and the height
        // becomes 200 / 1.5 = 133. Centred, the top is (100 - 133) / 2 = -16.5, cut to -16, and
        // the bottom is -16 + 133 = 117.
        page.MoveCrop(0); // no such button: nothing moves, but the crop is set
        const RECT crop = page.m_items[0]->crops[8];
        // 6:4 is narrower than 2:1: height grows to 133, centred.
        EXPECT_EQ(crop.left, 0);
        EXPECT_EQ(crop.right, 200);
        EXPECT_EQ(crop.top, -16);
        EXPECT_EQ(crop.bottom, 117);
    });
    // A portrait photo turns the size upright: 4 x 6 on 100 x 200.
    OnSettings(200, 400, [](shelf::CPrintSettingsPage& page) {
        // The same numbers on the turned axis: the height stays 200 and the width of 133 is
        // centred at -16 to 117.
        page.MoveCrop(0);
        const RECT crop = page.m_items[0]->crops[8];
        EXPECT_EQ(crop.top, 0);
        EXPECT_EQ(crop.bottom, 200);
        EXPECT_EQ(crop.left, -16);
        EXPECT_EQ(crop.right, 117);
    });
}

TEST_F(SettingsPage, MovesStopAtTheEdgeThenGoUpTo50Beyond)
{
    // A 300 x 200 photo gives a 200 x 133 thumbnail that exactly holds the 6 x 4 crop.
    OnSettings(300, 200, [](shelf::CPrintSettingsPage& page) {
        RECT& crop = page.m_items[0]->crops[8];
        // 200 x 133 thumbnail; 6 x 4 fits it: (0, 0) to (200, 133).
        page.MoveCrop(0);
        ASSERT_EQ(crop.right, 200);
        // Button 1070 shifts the crop left. From 3 it stops at 0, from 0 it steps to -5, and from
        // -45 or -50 it is capped at -50, 50 past the edge. Button 1069 from -2 comes back to 0
        // and stops at the edge again.
        const struct {
            UINT button;
            int from;       // the crop's left edge before (right button moves it left)
            int expected;   // left after
        } moves[] = {{1070, 3, 0}, {1070, 0, -5}, {1070, -45, -50}, {1070, -50, -50}, {1069, -2, 0}};
        for (const auto& m : moves) {
            const int width = crop.right - crop.left;
            crop.left = m.from;
            crop.right = m.from + width;
            page.MoveCrop(m.button);
            EXPECT_EQ(crop.left, m.expected) << m.button << " from " << m.from;
            EXPECT_EQ(crop.right - crop.left, width) << "a move keeps the crop's size";
        }
        // Down and up the same way against the top and bottom.
        crop = RECT{0, 0, 200, 133};
        // Twenty presses of 1071 run into the limit, so the bottom ends exactly 50 past the
        // thumbnail's 133.
        for (int i = 0; i < 20; ++i)
            page.MoveCrop(1071);
        EXPECT_EQ(crop.bottom, 133 + 50);
        crop = RECT{0, 3, 200, 136};
        page.MoveCrop(1072);
        EXPECT_EQ(crop.top, 0);
    });
}

TEST_F(SettingsPage, ReduceAndEnlargeFollowThePrintAspect)
{
    OnSettings(300, 200, [](shelf::CPrintSettingsPage& page) {
        RECT& crop = page.m_items[0]->crops[8];
        // Reducing 200 x 133 takes 20 from the width and trunc(4 x 20 / 6) = 13 from the height,
        // split 10/10 and 6/7. A crop 215 wide, 15 over the photo, shrinks by just 15 (7/8) and by
        // 10 in height (5/5). Below half the width, 100, reduce does nothing. Enlarging 60 x 40
        // adds 12 x 8, 6 and 4 on each side.
        const struct {
            RECT before;
            bool enlarge;
            RECT after;
        } cases[] = {
            // Reduce by 20 x trunc(4 x 20 / 6) = 13.
            {{0, 0, 200, 133}, false, {10, 6, 190, 126}},
            // Wider than the photo by less than 20: by that much.
            {{-5, 0, 210, 143}, false, {2, 5, 202, 138}},
            // Below half the width: no more.
            {{0, 0, 90, 60}, false, {0, 0, 90, 60}},
            // Enlarge by 12 x 8.
            {{50, 50, 110, 90}, true, {44, 46, 116, 94}},
            // Close to the width: to the width, height by the photo's aspect.
            {{5, 0, 195, 133}, true, {0, -3, 200, 136}},
            // Both beyond the photo: no more.
            {{-10, -10, 210, 143}, true, {-10, -10, 210, 143}},
        };
        // Each case starts from its own rectangle because crop refers to the item's stored crop
        // and is overwritten directly.
        for (const auto& c : cases) {
            crop = c.before;
            if (c.enlarge)
                page.EnlargeCrop();
            else
                page.ReduceCrop();
            EXPECT_EQ(crop.left, c.after.left) << c.before.left << "," << c.before.right;
            EXPECT_EQ(crop.top, c.after.top) << c.before.left << "," << c.before.right;
            EXPECT_EQ(crop.right, c.after.right) << c.before.left << "," << c.before.right;
            EXPECT_EQ(crop.bottom, c.after.bottom) << c.before.left << "," << c.before.right;
        }
    });
}

TEST_F(SettingsPage, JobsCarryCopiesAndCropsInThousandths)
{
    OnSettings(300, 200, [](shelf::CPrintSettingsPage& page) {
        PrintItem& item = *page.m_items[0];
        // Row 0 holds the custom size and row 8 holds 6 x 4, so the job lists one custom copy
        // first and then two 6 x 4 copies.
        item.copies[8] = 2;
        item.copies[0] = 1;
        item.customWidth = 2.0f;
        item.customHeight = 1.5f;
        item.crops[8] = RECT{-20, 10, 180, 143};
        // FillJobs rebuilds the printer's job list from the page's items.
        page.FillJobs();
        const std::vector<PrintJob>& jobs = page.m_printer->m_jobs;
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_EQ(jobs[0].copySizes.size(), 3u);
        // 2 x 1.5 inches at 300 dpi gives 600 x 450 dots. The custom copy carries no crop, so its
        // right edge stays 0.
        EXPECT_EQ(jobs[0].copySizes[0].width, 600); // custom 2 x 1.5 at 300 dpi
        EXPECT_EQ(jobs[0].copySizes[0].height, 450);
        EXPECT_EQ(jobs[0].copyCrops[0].right, 0);
        EXPECT_EQ(jobs[0].copySizes[1].width, 1800);
        const RECT& crop = jobs[0].copyCrops[2];
        // The crop is stored in thousandths of the 200 x 133 thumbnail: -20 / 200 is -100, 10 /
        // 133 is 75.19 cut to 75, 180 / 200 is 900, and 143 / 133 is 1075.19 cut to 1075.
        EXPECT_EQ(crop.left, -100);
        EXPECT_EQ(crop.top, 75);
        EXPECT_EQ(crop.right, 900);
        EXPECT_EQ(crop.bottom, 1075);
    });
}

// ---- grabs -------------------------------------------------------------------

TEST_F(PrintWizard, GrabsOfTheFirstAndLastPagesAndTheLoading)
{
    const std::string photo = Photo("a.jpg", 60, 40, printtest::Colour(200, 40, 40));
    CImagePrinter printer;
    printer.SetVirtualPage(300, 11.7, 8.3);
    CPrintWizard wizard(&printer, {photo}, nullptr);
    std::string start, loading, arrange;
    Run(wizard, [&](CPropertySheet* sheet) {
        Manual(sheet, true);
        // Grabbed before Next so the picture shows the first page with the manual choice checked.
        start = Grab(sheet, "print_start");
        Press(sheet, ID_WIZNEXT);
        RunUntil([&] { return !wizard.m_settings.IsLoading(); });
        CWnd& progress = wizard.m_settings.m_progress;
        // The progress window is put at 50 and shown by hand only for the picture, then hidden
        // again.
        progress.SendDlgItemMessage(1082, PBM_SETPOS, 50, 0);
        progress.ShowWindow(SW_SHOW);
        loading = Grab(&progress, "print_loading");
        progress.ShowWindow(SW_HIDE);
        // One copy at row 8 means the settings page raises no warning when the test moves on.
        wizard.m_settings.m_items[0]->copies[8] = 1;
        Press(sheet, ID_WIZNEXT);
        ASSERT_EQ(Active(sheet), 187u);
        CWnd* page = &wizard.m_page3;
        Mode(page, 1029);
        EXPECT_EQ(wizard.m_page3.m_mode, 1);
        // On a virtual page, option 1139 (page files) is enabled; with a real printer it is not.
        EXPECT_TRUE(page->GetDlgItem(1139)->IsWindowEnabled()) << "a virtual page prints to files";
        arrange = Grab(sheet, "print_arrange");
    });
    EXPECT_FALSE(start.empty());
    EXPECT_FALSE(loading.empty());
    EXPECT_FALSE(arrange.empty());
}

TEST_F(PrintWizard, GrabOfTheSettingsPageOnCorpusPhotos)
{
    // Corpus photos are optional: without them the test is skipped, not failed.
    const std::string jolla = shelfkit::CorpusPhoto("exif-samples/jpg/mobile/jolla.jpg");
    const std::string canon = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    if (jolla.empty() || canon.empty())
        GTEST_SKIP() << "no corpus";
    CImagePrinter printer;
    printer.SetVirtualPage(300, 11.7, 8.3);
    CPrintWizard wizard(&printer, {jolla, canon}, nullptr);
    std::string grabbed;
    Run(wizard, [&](CPropertySheet* sheet) {
        Manual(sheet, true);
        Press(sheet, ID_WIZNEXT);
        ASSERT_TRUE(RunUntil([&] { return !wizard.m_settings.IsLoading(); }));
        shelf::CPrintSettingsPage& page = wizard.m_settings;
        ASSERT_EQ(page.m_items.size(), 2u);
        // The second photo is selected, so the copies and crop changes below apply to item 1.
        page.m_list.SelectItem(0, 1);
        page.OnSelectionChanged();
        page.m_sizeList.SetItemState(8, LVIS_SELECTED, LVIS_SELECTED);
        page.TrackRow();
        for (int i = 0; i < 2; ++i) {
            NMUPDOWN nm{};
            nm.hdr.hwndFrom = page.GetDlgItem(1067)->m_hWnd;
            nm.hdr.idFrom = 1067;
            nm.hdr.code = UDN_DELTAPOS;
            // Negative deltas count up: two of them take row 8's copies from none to 2, and the
            // list label changes to match.
            nm.iDelta = -1;
            page.SendMessage(WM_NOTIFY, 1067, reinterpret_cast<LPARAM>(&nm));
        }
        EXPECT_EQ(page.m_items[1]->copies[8], 2);
        EXPECT_STREQ(page.m_list.GetItem(1).text, "( 2 Copies )");
        // The default crop is otherwise set only by a paint, so MoveCrop(0) forces it before the
        // "before" value is read.
        page.MoveCrop(0); // the default crop, before any paint sets it
        const RECT before = page.m_items[1]->crops[8];
        // Two clicks of 1069 move the crop right, so left grows while the width stays the same.
        Click(&page, 1069);
        Click(&page, 1069);
        const RECT& after = page.m_items[1]->crops[8];
        EXPECT_GT(after.left, before.left);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        grabbed = Grab(sheet, "print_settings");
    });
    EXPECT_FALSE(grabbed.empty());
}

// ---- repaints ----------------------------------------------------------------

// Bytes the process has read from files so far.
long long BytesRead()
{
    // Linux only: rchar counts every byte the process has passed through read calls, whether or
    // not it came from disk.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Lines come as "key value" pairs. A file that is missing or has no rchar line gives -1, which
    // the test treats as an unknown count.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Nine camera photos of nine copies each: the pages repaint from the
// thumbnails read once, whatever the person drags over or changes. The bytes
// the process reads while the pages repaint are counted: a repaint that
// decoded a photo would read at least one photo's file.
TEST_F(PrintWizard, ANineByNinePageRepaintsFromItsThumbnailsOnly)
{
    // Nine corpus cameras, one photo each. Any missing photo skips the whole test.
    const char* cameras[] = {"mobile/HMD_Nokia_8.3_5G", "mobile/jolla",       "hdr/iphone_hdr_YES",
                             "hdr/iphone_hdr_NO",       "hdr/canon_hdr_NO",   "hdr/canon_hdr_YES",
                             "Reconyx_HC500_Hyperfire", "tests/22-canon_tags", "Samsung_Digimax_i50_MP3"};
    std::vector<std::string> photos;
    std::uintmax_t smallest = UINTMAX_MAX;
    for (const char* camera : cameras) {
        const std::string source = shelfkit::CorpusPhoto((std::string("exif-samples/jpg/") + camera + ".jpg").c_str());
        if (source.empty())
            GTEST_SKIP() << "no corpus";
        // Copies get fresh numbered names, so the wizard reads only files inside the test folder.
        photos.push_back(m_folder.Path() + std::to_string(photos.size()) + ".jpg");
        fs::copy_file(source, photos.back());
        // The smallest file is the threshold: a repaint that decoded any one photo would read at
        // least that many bytes.
        smallest = std::min(smallest, fs::file_size(source));
    }
    CImagePrinter printer;
    printer.SetVirtualPage(300, 11.7, 8.3);
    CPrintWizard wizard(&printer, photos, nullptr);
    // Row 5 is a small size, so nine copies of nine photos fill many cells.
    constexpr int kOneInchRow = 5;  // 1.5 x 1.1 inches: many cells on the page
    long long read = -1;
    int repaints = 0;
    Run(wizard, [&](CPropertySheet* sheet) {
        Manual(sheet, true);
        Press(sheet, ID_WIZNEXT);
        ASSERT_TRUE(RunUntil([&] { return !wizard.m_settings.IsLoading(); }));
        shelf::CPrintSettingsPage& page = wizard.m_settings;
        ASSERT_EQ(page.m_items.size(), 9u);
        const auto repaint = [&] {
            // RDW_UPDATENOW paints at once, and processEvents lets the bridged widgets paint too,
            // before the repaint is counted.
            page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            QCoreApplication::processEvents();
            ++repaints;
        };
        // The first paint may read fonts and pictures, so the counting starts only after it.
        repaint();  // fonts and pictures of the first paint are read before counting
        long long before = BytesRead();
        for (const auto& item : page.m_items)
            item->copies[kOneInchRow] = 9;
        // The pointer dragged over every cell of the list, then each photo
        // and each size chosen, the crop moved and the custom size typed.
        for (int i = 0; i < 9; ++i) {
            // Hovering over the centre of each list cell repaints that cell's highlight.
            const RECT cell = page.m_list.GetItemRect(i);
            page.m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
            repaint();
        }
        for (int i = 0; i < 9; ++i) {
            page.m_list.SelectItem(0, i);
            page.OnSelectionChanged();
            for (int row : {0, kOneInchRow, 8}) {
                // All rows are deselected first, so only the chosen row is selected when TrackRow
                // reads it.
                page.m_sizeList.SetItemState(-1, 0, LVIS_SELECTED);
                page.m_sizeList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
                page.TrackRow();
                repaint();
            }
            // 1069 moves the crop and 139 is clicked too. The typed custom width and height then
            // make the preview draw a new size.
            Click(&page, 1069);
            Click(&page, 139);
            repaint();
            page.SetDlgItemText(1081, "2.5");
            page.SetDlgItemText(1080, "2");
            repaint();
        }
        // The bytes read while the settings page repainted. The arrangement page's count is added
        // after it.
        read = BytesRead() - before;
        // The arrangement page, each way of arranging; its paper samples are
        // read once when it opens.
        Press(sheet, ID_WIZNEXT);
        ASSERT_EQ(Active(sheet), 187u);
        // Each mode is chosen, clicked and then painted at once, the same way as on the settings
        // page.
        const auto arrange = [&](UINT mode) {
            Mode(&wizard.m_page3, mode);
            wizard.m_page3.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            QCoreApplication::processEvents();
            ++repaints;
        };
        // The first arrangement paint reads the paper samples, so counting starts only after it.
        arrange(1051);
        before = BytesRead();
        // Three rounds over the three modes. Mode 1051 comes last in each round, so every round
        // includes two changes of mode.
        for (int i = 0; i < 3; ++i)
            for (UINT mode : {1029u, 1030u, 1051u})
                arrange(mode);
        read += BytesRead() - before;
    });
    ASSERT_GE(read, 0) << "the process's read count is unknown";
    // Less than the smallest photo's size means no repaint read any photo's file in full.
    EXPECT_LT(read, static_cast<long long>(smallest)) << read << " bytes read over " << repaints << " repaints";
    // The settings page repaints 1 + 9 + 9 x 5 = 55 times and the arrangement page 10 times, so a
    // count over 50 shows the loops ran.
    EXPECT_GT(repaints, 50);
}

// ---- whole runs --------------------------------------------------------------

TEST_F(PrintWizard, TypesetRunWritesPageFilesFromItsWorker)
{
    const std::string a = Photo("a.jpg", 60, 40, printtest::Colour(200, 40, 40));
    const std::string b = Photo("b.jpg", 60, 40, printtest::Colour(40, 40, 200));
    const std::string out = m_folder.Path() + "out/";
    fs::create_directories(out);
    CImagePrinter printer;
    printer.SetVirtualPage(300, 11.7, 8.3);
    CPrintWizard wizard(&printer, {a, b}, nullptr);
    // Automatic path: page 2 at row 8 with 2 copies, then arrangement mode 1029.
    const int result = Run(wizard, [&](CPropertySheet* sheet) {
        Press(sheet, ID_WIZNEXT);
        wizard.m_page2.SendDlgItemMessage(1083, CB_SETCURSEL, 8, 0);
        wizard.m_page2.SetDlgItemText(1027, "2");
        Press(sheet, ID_WIZNEXT);
        CWnd* page = &wizard.m_page3;
        Mode(page, 1029);
        Press(sheet, ID_WIZFINISH);
        // The first Finish has no output folder, so no run starts and the wizard stays open.
        EXPECT_FALSE(wizard.m_page3.IsRunning()) << "no folder, no page files";
        page->SetDlgItemText(1004, out.c_str());
        Press(sheet, ID_WIZFINISH);
        // While the worker runs, Cancel is disabled, and the test waits for m_done before
        // returning from the hook.
        EXPECT_FALSE(sheet->GetDlgItem(IDCANCEL)->IsWindowEnabled()) << "no cancel while the run goes on";
        EXPECT_TRUE(RunUntil([&] { return wizard.m_page3.m_done; }));
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    // No message box may appear during a run into files.
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        // Each output file's name contains "Page0".
        EXPECT_NE(name.find("Page0"), std::string::npos) << name;
        ++pages;
    }
    EXPECT_EQ(pages, 2) << "normal mode: one page per photo";
}

TEST_F(PrintWizard, PrinterRunPutsEachCellOnItsPage)
{
    // A PDF printer on A4 at 100 dpi. This hook answers only the print dialog that SetupPrinter
    // opens; Run later replaces it with its own hook.
    const std::string pdf = m_folder.Path() + "pages.pdf";
    const qlafx::PrinterChoice choice = printtest::PdfPrinter(pdf, DMPAPER_A4, 100);
    qlafx::SetModalHook([&choice](CWnd* w, const char*, const char*, UINT) {
        if (w)
            qlafx::AnswerPrintDialog(*static_cast<CPrintDialog*>(w), choice);
        return IDOK;
    });
    CImagePrinter printer;
    // With a real printer set up, the page size comes from the printer, not from SetVirtualPage.
    ASSERT_TRUE(printer.SetupPrinter());
    const struct {
        const char* name;
        DWORD colour;
    } photos[] = {{"red.jpg", printtest::Colour(230, 30, 30)}, {"blue.jpg", printtest::Colour(30, 30, 230)}};
    std::vector<std::string> paths;
    for (const auto& p : photos)
        paths.push_back(Photo(p.name, 150, 100, p.colour));
    CPrintWizard wizard(&printer, paths, nullptr);
    // Read on the page surface before each page is ended.
    std::vector<std::vector<DWORD>> found;
    // Called for each page before it is ended, while its pixels can still be read on the printer
    // device context.
    wizard.m_page3.m_pageDone = [&](int page) {
        std::vector<DWORD> colours;
        // Page units are mapped to device pixels by the printable width (physical width minus both
        // side offsets) divided by the page width in units.
        const double s = static_cast<double>(printer.m_physicalWidth - 2 * printer.m_physicalOffsetX) /
                         printer.GetPageWidth();
        for (const shelf::PagePlacement& p : wizard.m_page3.m_run->Pages()[static_cast<std::size_t>(page)]) {
            // Samples the centre of each placed cell. GetPixel returns a COLORREF, whose R, G and
            // B are rearranged here into the 0xFFRRGGBB form Colour uses before comparing with a
            // tolerance of 30.
            const COLORREF c = ::GetPixel(printer.GetPrinterDC(), static_cast<int>(s * (p.cell.left + p.cell.right) / 2),
                                          static_cast<int>(s * (p.cell.top + p.cell.bottom) / 2));
            colours.push_back(c);
            EXPECT_TRUE(printtest::Near(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c),
                                        photos[p.job].colour, 30))
                << "page " << page << " job " << p.job;
        }
        found.push_back(colours);
    };
    const int result = Run(wizard, [&](CPropertySheet* sheet) {
        Press(sheet, ID_WIZNEXT);
        // Row 7, 5 x 3.5 inches, with 2 copies of each photo.
        wizard.m_page2.SendDlgItemMessage(1083, CB_SETCURSEL, 7, 0); // 5 x 3.5
        wizard.m_page2.SetDlgItemText(1027, "2");
        Press(sheet, ID_WIZNEXT);
        // For a real printer, option 1139 (page files) is disabled.
        EXPECT_FALSE(wizard.m_page3.GetDlgItem(1139)->IsWindowEnabled()) << "a printer prints no files";
        Mode(&wizard.m_page3, 1029);
        Press(sheet, ID_WIZFINISH);
        EXPECT_TRUE(RunUntil([&] { return wizard.m_page3.m_done; }));
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_TRUE(m_messages.empty());
    // Two pages, with two cells sampled on the first.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].size(), 2u);
    const printtest::PdfContents contents = printtest::ReadPdf(pdf);
    EXPECT_EQ(contents.pages, 2);
    // A4 is 8.27 x 11.69 inches, so at 100 dpi each page image is about 827 x 1169 pixels.
    ASSERT_EQ(contents.images.size(), 2u);
    // A4 portrait at 100 dpi.
    EXPECT_NEAR(contents.images[0].width(), 827, 3);
    EXPECT_NEAR(contents.images[0].height(), 1169, 3);
}

} // namespace
