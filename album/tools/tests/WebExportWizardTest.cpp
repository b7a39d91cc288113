/*
 * Drives the web export wizard end to end under a modal hook that answers message boxes and steers
 * the wizard's pages, and separately checks the wizard's date parser. The fixture makes a scratch
 * album called "Holiday" and stores a user name, so the defaults on the first page can be checked.
 * Each test fills page controls by numeric id, clicks the sheet's Back, Next and Finish buttons,
 * then reads the settings and the files the export leaves. Shell launches are captured by a hook,
 * so "view result" can be checked without opening anything.
 */
#include "album/shell/FolderNode.h"
#include "album/shell/MainFrame.h"
#include "album/shell/tests/ShelfKitTestSupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/WebExportWizard.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/Afx.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class WebWizard : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        shelfkit::ShelfWindowTest::SetUp();
        CQLImageCodec::Start();
        m_album = m_scratch.Path() + "Holiday";
        shelftest::MakeFolder(m_album);
        AfxGetApp()->WriteProfileString("General", "UserName", "Ann");
    }
    void TearDown() override
    {
        // Both hooks are reset before the base teardown, so no later dialog or shell call reaches
        // a lambda whose captures are gone.
        qlafx::SetModalHook({});
        qlwin::SetShellExecuteHook({});
        shelfkit::ShelfWindowTest::TearDown();
    }

    // Runs the wizard: work drives it; message boxes are answered by
    // answer and recorded. Cancel ends it unless work did.
    void Run(shelf::CWebExportWizard& wizard, const std::function<void(shelf::CWebExportWizard&)>& work,
             int answer = IDOK)
    {
        // A null dialog means a message box: its caption and text are recorded as "caption|text"
        // and the fixed answer is returned. Any dialog other than this wizard is cancelled. For
        // the wizard, work runs while the sheet is up, and Cancel is clicked if work left the
        // sheet showing, so DoModal returns.
        qlafx::SetModalHook([&, answer](CWnd* dialog, const char* caption, const char* text, UINT) {
            if (!dialog) {
                m_messages.push_back(std::string(caption ? caption : "") + "|" + text);
                return answer;
            }
            if (dialog != &wizard)
                return IDCANCEL;
            work(wizard);
            if (wizard.m_hWnd && wizard.IsWindowVisible())
                Click(wizard, IDCANCEL);
            return qlafx::kModalRun;
        });
        wizard.DoModal();
        // Clearing the hook after DoModal keeps it from reaching the wizard and work once they go
        // out of scope.
        qlafx::SetModalHook({});
    }

    // BM_CLICK goes through the button's own handling, unlike CheckDlgButton, so the sheet or page
    // reacts as it would to a user's click.
    static void Click(CWnd& sheet, UINT id) { ::SendMessage(::GetDlgItem(sheet, static_cast<int>(id)), BM_CLICK, 0, 0); }
    // Pages are told apart by their dialog template id, which the tests compare with each page's
    // kTemplate.
    static UINT Active(shelf::CWebExportWizard& wizard) { return wizard.GetActivePage()->m_nIDTemplate; }
    static std::string Text(CWnd* page, UINT id)
    {
        CString text;
        page->GetDlgItemText(id, text);
        return text.GetString();
    }
    static std::string Grab(CWnd& window, const char* name)
    {
        // Pending events are handled first, so the grab shows the latest control text. The tests
        // only check that the returned string is non-empty.
        QCoreApplication::processEvents();
        return shelfkit::SaveGrab(qlafx::WidgetOf(window.m_hWnd)->grab().toImage(), name);
    }
    template <class Done> static void PumpUntil(Done done)
    {
        // Handles events in waits of at most 50 ms, so work posted back to the GUI thread can
        // finish before done is asked again.
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    static HTREEITEM Find(CTreeCtrl& tree, HTREEITEM item, const std::string& title)
    {
        // Searches depth-first over one tree level and each item's children, and returns the first
        // item whose text equals title, or null.
        for (; item; item = tree.GetNextSiblingItem(item)) {
            if (std::string(tree.GetItemText(item).GetString()) == title)
                return item;
            if (HTREEITEM inner = Find(tree, tree.GetChildItem(item), title))
                return inner;
        }
        return nullptr;
    }

    shelftest::ScratchFolder m_scratch;
    std::string m_album;
    // Every message box seen by Run, as "caption|text", in the order shown.
    std::vector<std::string> m_messages;
    // A folder the scanner opens: like the album's projects, it outlives the
    // scanner, which TearDown shuts down while it may still be busy on it.
    shelf::FolderNode m_root;
};

} // namespace

TEST(WebExportDate, ReadsMonthDayYear)
{
    struct Case {
        const char* text;
        bool ok;
        shelf::WebExportDate date;
    } cases[] = {
        {"12/31/2020", true, {2020, 12, 31}}, {"1-2-1901", true, {1901, 1, 2}}, {"03:04:2200", true, {2200, 3, 4}},
        {"5 6 2001", true, {2001, 5, 6}},     {"13/01/2020", false, {}},        {"01/32/2020", false, {}},
        {"01/01/1900", false, {}},            {"01/01/2201", false, {}},        {"0/1/2000", false, {}},
        {"1/1", false, {}},                   {"1/1/2000x", false, {}},         {"", false, {}},
        {"a/b/c", false, {}},                 {"1//1/2000", false, {}},         {"99999999999/1/2000", false, {}},
    };
    // Fields are month, day and year in that order, joined by '/', '-', ':' or a blank. The rows
    // accept years 1901 to 2200 and months 1 to 12. They reject a zero field, a missing part,
    // trailing text, a doubled separator and a number too large to read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shelf::WebExportDate date;
        ASSERT_EQ(shelf::ParseWebExportDate(c.text, date), c.ok);
        if (c.ok) {
            EXPECT_EQ(date.year, c.date.year);
            EXPECT_EQ(date.month, c.date.month);
            EXPECT_EQ(date.day, c.date.day);
        }
    }
}

// The first run answers No to the overwrite question, which is asked because the destination's Web
// folder already holds an index.htm, so Next must stay on page 1. The second run answers Yes and
// walks all four pages.
TEST_F(WebWizard, StartsWithTheFoldersValuesAndKeepsTheTreeOnBackAndNext)
{
    exiftest::SavePhoto(m_album + "/a.jpg");
    shelftest::MakeFolder(m_album + "/Day 1");
    exiftest::SavePhoto(m_album + "/Day 1/b.jpg");
    shelftest::MakeFolder(m_album + "/empty");
    shelftest::MakeFolder(m_album + "/Web");
    const std::string out = m_scratch.Path() + "site";
    shelftest::MakeFolder(out + "/Web");
    shelftest::WriteBytes(out + "/Web/index.htm", "old");
    shelf::CWebExportWizard wizard(m_album, "Holiday", nullptr);
    Run(wizard, [&](shelf::CWebExportWizard& w) {
        CWnd* page1 = &w.m_page1;
        EXPECT_EQ(Text(page1, 1004), m_album);
        EXPECT_EQ(Text(page1, 1100), "Holiday");
        EXPECT_EQ(Text(page1, 1101), "Copyright Ann.");
        CString caption;
        w.GetWindowText(caption);
        EXPECT_STREQ(caption.GetString(), shelf::kWebExportCaption);
        page1->SetDlgItemText(1004, out.c_str());
        page1->SetDlgItemText(1007, "Summer");
        Click(w, ID_WIZNEXT);
        EXPECT_EQ(Active(w), shelf::CWebExportPage1::kTemplate) << "No keeps the wizard on page 1";
        EXPECT_EQ(m_messages, std::vector<std::string>{"Warning|There are pages created before, overwrite them?"});
    }, IDNO);

    m_messages.clear();
    shelf::CWebExportWizard again(m_album, "Holiday", nullptr);
    Run(again, [&](shelf::CWebExportWizard& w) {
        w.m_page1.SetDlgItemText(1004, out.c_str());
        w.m_page1.SetDlgItemText(1007, "Summer");
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage2::kTemplate);
        CTreeCtrl& tree = w.m_page2.m_tree;
        // The tree holds the root, "Day 1" and "empty", and the two saved photos are counted; the
        // album's own "Web" folder is not offered.
        EXPECT_EQ(tree.GetCount(), 3u) << "\"Web\" is left out";
        EXPECT_EQ(w.m_settings.photosFound, 2);
        // The root's description comes from the text typed into page 1's field 1007.
        EXPECT_EQ(w.m_settings.root->description, "Summer");
        const HTREEITEM empty = Find(tree, tree.GetRootItem(), "empty");
        ASSERT_NE(empty, nullptr);
        tree.SelectItem(empty);
        EXPECT_FALSE(w.m_page2.IsDlgButtonChecked(1103)) << "an empty folder starts unchecked";
        EXPECT_FALSE(w.m_page2.GetDlgItem(1002)->IsWindowEnabled());
        const HTREEITEM day = Find(tree, tree.GetRootItem(), "Day 1");
        tree.SelectItem(day);
        EXPECT_TRUE(w.m_page2.GetDlgItem(1002)->IsWindowEnabled());
        EXPECT_FALSE(w.m_page2.GetDlgItem(1105)->IsWindowEnabled()) << "same as parent";
        w.m_page2.CheckDlgButton(1104, BST_UNCHECKED);
        // CheckDlgButton sends no notification, so BN_CLICKED is sent by hand to run the page's
        // handler, which enables the description field 1105.
        w.m_page2.SendMessage(WM_COMMAND, MAKEWPARAM(1104, BN_CLICKED), 0);
        EXPECT_TRUE(w.m_page2.GetDlgItem(1105)->IsWindowEnabled());
        w.m_page2.SetDlgItemText(1002, "First day");
        w.m_page2.SetDlgItemText(1105, "Arrival");
        // Back and then Next must keep the tree, the photo count and the edits made to "Day 1",
        // while the overwrite question is asked a second time on the way.
        Click(w, ID_WIZBACK);
        ASSERT_EQ(Active(w), shelf::CWebExportPage1::kTemplate);
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage2::kTemplate);
        EXPECT_EQ(tree.GetCount(), 3u);
        EXPECT_EQ(w.m_settings.photosFound, 2) << "Back and Next keep the counts";
        shelf::WebExportFolder* node = w.m_settings.root->FindChild("Day 1");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->title, "First day");
        EXPECT_EQ(node->description, "Arrival");
        EXPECT_EQ(node->sameAsParent, 0);
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage3::kTemplate);
        // The date is checked with the filter off too.
        EXPECT_FALSE(w.m_page3.GetDlgItem(1088)->IsWindowEnabled());
        // A month of 13 is refused with "Bad time format", even though the date field is disabled
        // while the filter is off.
        w.m_page3.SetDlgItemText(1088, "13/01/2020");
        Click(w, ID_WIZNEXT);
        EXPECT_EQ(Active(w), shelf::CWebExportPage3::kTemplate);
        // With the date corrected, a thumbnail size of 300 is refused by the dialog's own check
        // for 64 to 256.
        w.m_page3.SetDlgItemText(1080, "300");
        w.m_page3.SetDlgItemText(1088, "01/02/2020");
        Click(w, ID_WIZNEXT);
        EXPECT_EQ(Active(w), shelf::CWebExportPage3::kTemplate) << "300 is over the thumbnail size's range";
        w.m_page3.SetDlgItemText(1080, "96");
        w.m_page3.CheckDlgButton(1110, BST_CHECKED);
        w.m_page3.SendMessage(WM_COMMAND, MAKEWPARAM(1110, BN_CLICKED), 0);
        EXPECT_TRUE(w.m_page3.GetDlgItem(1088)->IsWindowEnabled());
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage4::kTemplate);
        // Control 1109 on the last page becomes enabled when the export is done. Waiting for it
        // means the settings and files are read only after the export has written them.
        PumpUntil([&] { return w.m_page4.GetDlgItem(1109)->IsWindowEnabled(); });
        EXPECT_EQ(w.m_settings.thumbSize, 96);
        EXPECT_EQ(w.m_settings.dateFilter, 1);
        EXPECT_EQ(w.m_settings.date.year, 2020);
        Click(w, ID_WIZFINISH);
    }, IDYES);
    const std::string question = "Warning|There are pages created before, overwrite them?";
    EXPECT_EQ(m_messages, (std::vector<std::string>{question, question, "QuilloShelf|Bad time format",
                                                    "QuilloShelf|Please enter an integer between 64 and 256."}))
        << "asked again after Back, then the date and the dialog's own range check";
    const std::string index = shelftest::ReadBytes(out + "/Web/index.htm");
    EXPECT_NE(index.find("Summer"), std::string::npos);
    // The link to the subfolder's page is URL-escaped, so "Day 1" appears as "Day%201".
    EXPECT_NE(index.find("Day%201/index.htm"), std::string::npos);
    EXPECT_NE(shelftest::ReadBytes(out + "/Web/Day 1/index.htm").find("Arrival"), std::string::npos);
    EXPECT_TRUE(fs::exists(out + "/Web/folder.gif")) << "copied from the program's webexport folder";
}

TEST_F(WebWizard, ShowsAtMost256Folders)
{
    // The 300 subfolders plus the root would make 301 items; the tree must stop at 256.
    for (int i = 0; i < 300; ++i)
        shelftest::MakeFolder(m_album + "/f" + std::to_string(1000 + i));
    shelf::CWebExportWizard wizard(m_album, "Holiday", nullptr);
    Run(wizard, [&](shelf::CWebExportWizard& w) {
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage2::kTemplate);
        EXPECT_EQ(w.m_page2.m_tree.GetCount(), 256u);
    });
}

TEST_F(WebWizard, ViewResultOpensTheIndexWithOrWithoutASeparator)
{
    std::vector<std::string> opened;
    // Records the verb and file instead of launching anything; ShellExecute treats any return
    // value above 32 as success.
    qlwin::SetShellExecuteHook([&](LPCSTR verb, LPCSTR file, LPCSTR) {
        opened.push_back(std::string(verb) + " " + file);
        return reinterpret_cast<HINSTANCE>(42);
    });
    shelf::CWebExportWizard wizard(m_album, "Holiday", nullptr);
    // The same index path is expected whether or not the destination ends with a separator.
    for (const char* destination : {"/srv/site", "/srv/site/"}) {
        wizard.m_settings.destination = destination;
        // OnViewResult is called on the page object directly, without showing the wizard, and
        // reads the destination from the shared settings.
        wizard.m_page4.OnViewResult();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"open /srv/site/Web/index.htm", "open /srv/site/Web/index.htm"}));
}

TEST_F(WebWizard, ExportsACorpusAlbum)
{
    // Needs the sample photo corpus and is skipped when CorpusPhoto returns an empty path.
    const std::string samples = shelfkit::CorpusPhoto("exif-samples/jpg/");
    if (samples.empty())
        GTEST_SKIP() << "corpus absent";
    const std::string album = m_scratch.Path() + "Samples";
    // The corpus is copied, so the album being exported lives in scratch space rather than in the
    // corpus.
    fs::copy(samples, album, fs::copy_options::recursive);
    const std::string out = m_scratch.Path() + "site";
    std::vector<std::string> opened;
    qlwin::SetShellExecuteHook([&](LPCSTR, LPCSTR file, LPCSTR) {
        opened.push_back(file);
        return reinterpret_cast<HINSTANCE>(42);
    });
    shelf::CWebExportWizard wizard(album, "Samples", nullptr);
    std::vector<std::string> grabs;
    Run(wizard, [&](shelf::CWebExportWizard& w) {
        w.m_page1.SetDlgItemText(1004, out.c_str());
        w.m_page1.SetDlgItemText(1100, "Camera samples");
        w.m_page1.SetDlgItemText(1007, "Photos from many cameras.");
        w.m_page1.SetDlgItemText(1102, "ann@example.org");
        grabs.push_back(Grab(w, "web_start"));
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage2::kTemplate);
        CTreeCtrl& tree = w.m_page2.m_tree;
        const HTREEITEM org = Find(tree, tree.GetRootItem(), "exif-org");
        ASSERT_NE(org, nullptr);
        tree.SelectItem(org);
        w.m_page2.SetDlgItemText(1002, "EXIF examples");
        // Clicking box 1104 runs its handler, which unchecks it and enables the description field
        // 1105.
        Click(w.m_page2, 1104);
        EXPECT_FALSE(w.m_page2.IsDlgButtonChecked(1104));
        w.m_page2.SetDlgItemText(1105, "Sample photos of the standard's makers.");
        EXPECT_TRUE(w.m_page2.GetDlgItem(1104)->IsWindowEnabled());
        EXPECT_TRUE(w.m_page2.GetDlgItem(1105)->IsWindowEnabled());
        grabs.push_back(Grab(w, "web_tree"));
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage3::kTemplate);
        w.m_page3.CheckDlgButton(1110, BST_CHECKED);
        // As on the tree page, the filter box's handler is run by hand, which enables the date
        // field before a date is typed.
        w.m_page3.SendMessage(WM_COMMAND, MAKEWPARAM(1110, BN_CLICKED), 0);
        w.m_page3.SetDlgItemText(1088, "01/01/2000");
        grabs.push_back(Grab(w, "web_settings"));
        Click(w, ID_WIZNEXT);
        ASSERT_EQ(Active(w), shelf::CWebExportPage4::kTemplate);
        // Right after Next the export is still running, so 1109 is disabled. The grab is taken
        // once it is enabled, and clicking it must cause exactly one launch through the shell
        // hook.
        EXPECT_FALSE(w.m_page4.GetDlgItem(1109)->IsWindowEnabled());
        PumpUntil([&] { return w.m_page4.GetDlgItem(1109)->IsWindowEnabled(); });
        grabs.push_back(Grab(w, "web_done"));
        Click(w.m_page4, 1109);
        Click(w, ID_WIZFINISH);
    });
    for (const std::string& grab : grabs)
        EXPECT_FALSE(grab.empty());
    EXPECT_EQ(opened, std::vector<std::string>{out + "/Web/index.htm"});
    EXPECT_TRUE(fs::exists(out + "/Web/exif-org/index.htm"));
    EXPECT_NE(shelftest::ReadBytes(out + "/Web/index.htm").find("EXIF examples"), std::string::npos);
}

TEST_F(WebWizard, TheFramesCommandOpensItOnTheCurrentFolder)
{
    exiftest::SavePhoto(m_album + "/a.jpg");
    // The profile's "Keep Original" value is expected to show up in the wizard's visitorDownload
    // setting.
    AfxGetApp()->WriteProfileInt("ExportWeb", "Keep Original", 1);
    auto* frame = new shelf::CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    // Command 32809 opens the wizard, and it stays disabled while no folder is open.
    EXPECT_FALSE(frame->IsCommandEnabled(32809)) << "no folder open";
    // The scratch folder is scanned, and the first folder found under it, the album, is opened
    // through the scanner, which enables the command.
    ASSERT_EQ(m_root.ScanSubfolders(m_scratch.Path(), 1), 1);
    ASSERT_EQ(m_globals->m_scanner.OpenFolder(m_root.m_children.at(0).get()), 1);
    EXPECT_TRUE(frame->IsCommandEnabled(32809));
    std::string destination, title, copyright;
    int visitor = -1;
    // Reads page 1 and the settings while the wizard is up, then cancels it, so nothing is
    // exported.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        auto* wizard = dynamic_cast<shelf::CWebExportWizard*>(dialog);
        if (!wizard)
            return IDCANCEL;
        destination = Text(&wizard->m_page1, 1004);
        title = Text(&wizard->m_page1, 1100);
        copyright = Text(&wizard->m_page1, 1101);
        visitor = wizard->m_settings.visitorDownload;
        return IDCANCEL;
    });
    frame->SendMessage(WM_COMMAND, 32809);
    qlafx::SetModalHook({});
    // Both paths are normalised before comparing, so separator spelling does not matter; the
    // expected destination is the open album folder.
    EXPECT_EQ(fs::path(destination).lexically_normal(), fs::path(m_album + "/").lexically_normal());
    EXPECT_EQ(title, "Holiday");
    EXPECT_EQ(copyright, "Copyright Ann.");
    EXPECT_EQ(visitor, 1);
    frame->DestroyWindow();
    CQLImageCodec::Start();
}
