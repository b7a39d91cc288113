// The batch page and its file list: the list logic, the output folder's
// caption, the list's painting and mouse, a run through the wizard and the
// -f start.
#include "develop/DevelopBatchPage.h"
#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/DevelopWizardDlg.h"
#include "develop/ProcessThread.h"

#include "DevelopTestDng.h"
#include "DevelopUiTestSupport.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/ProgramFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The measure gives 7 pixels per byte. The 61-character folder at width 300 is cut at 43
// characters, the first prefix to reach the width (43 × 7 = 301). A caption is never under 32
// characters.
TEST(FolderCaption, WholeOrCutByWidth)
{
    const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
    const std::string forty = "/home/someone/Pictures/2021/holiday/raw/";
    ASSERT_EQ(forty.size(), 40u);
    const std::string sixty = forty + "second-day/morning/x/";
    struct Case {
        std::string folder;
        int width;
        std::string expected;
    } cases[] = {
        {"/short/", 10, "/short/"},                    // under 32 characters: whole
        {forty, 300, forty},                           // fits: whole
        {sixty, 300, sixty.substr(0, 43) + "..."},     // cut where the prefix reaches the width
        {forty, 100, forty.substr(0, 32) + "..."},     // never shorter than 32 characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(develop::FolderCaption(c.folder, c.width, measure), c.expected) << c.folder << " " << c.width;
    // A character of several bytes is never split.
    const std::string wide = std::string(31, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9/";
    // At width 0 the 32-character floor falls on a two-byte character, which is kept whole: 31
    // 'a's, one é, then "...".
    EXPECT_EQ(develop::FolderCaption(wide, 0, measure), std::string(31, 'a') + "\xC3\xA9...");
}

class BatchPageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set up once for the suite; the static app object lives until the program ends.
        CQLImageCodec::Start();
        qlwin::SetProgramFolder(QUILLO_PROGRAM_DIR);
        static CWinApp app("QuilloDevelop");
    }
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qlbatch-ui-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "out");
        // File dialogs are answered with answer_ when it is set, then onAnswer_ runs; other
        // dialogs run as usual. Message boxes arrive with no dialog and are recorded in messages_
        // and answered OK.
        qlafx::SetModalHook([this](CWnd* dialog, const char*, const char* text, UINT) {
            if (dialog) {
                if (auto* files = dynamic_cast<CFileDialog*>(dialog); files && !answer_.empty()) {
                    qlafx::AnswerFileDialog(*files, answer_);
                    if (onAnswer_)
                        onAnswer_();
                    return IDOK;
                }
                return qlafx::kModalRun;
            }
            messages_.push_back(text ? text : "");
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Waits for the worker to go idle, so no job is still running when the next test starts.
        PumpUntil([] { return !develop::ProcessThread().IsBusy(); });
        // Not the main window when it goes, or its end would quit the
        // next test's modal loop.
        AfxGetApp()->m_pMainWnd = nullptr;
        if (dlg_ && dlg_->m_hWnd)
            dlg_->DestroyWindow();
        dlg_.reset();
        qlafx::SetModalHook({});
        // Clears the shared develop state so no path, picture or command line carries over into
        // the next test.
        develop::State().rawPath.clear();
        develop::State().developed.Free();
        develop::State().commandLine = {};
        fs::remove_all(dir_);
    }

    develop::DevelopWizardDlg& Open()
    {
        dlg_ = std::make_unique<develop::DevelopWizardDlg>();
        EXPECT_TRUE(dlg_->Create(102u));
        AfxGetApp()->m_pMainWnd = dlg_.get();
        dlg_->SetWindowPos(nullptr, 0, 0, 820, 580, SWP_NOZORDER | SWP_NOMOVE);
        dlg_->ShowWindow(SW_SHOW);
        Pump();
        return *dlg_;
    }
    // Sends the dialog's notify message with kNotifyClick in the high word and the button id in
    // the low word.
    void Click(UINT id) { dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyClick) << 16) + id, 0); }
    // m_buttons[3] is the button whose caption switches between next and go.
    bool NextEnabled() const { return dlg_->m_buttons[3].IsWindowEnabled() != FALSE; }
    std::string NextCaption() const
    {
        CString s;
        dlg_->m_buttons[3].GetWindowText(s);
        return s.GetString();
    }
    std::vector<std::string> Rows(const develop::DevelopFileList& list) const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i)
            rows.push_back(list.GetItemText(i));
        return rows;
    }
    // Draws a 96×64 scene unless a photo is given, and returns the DNG's full path.
    std::string Dng(const std::string& relative, bool mosaic, const CQLImage* photo = nullptr)
    {
        CQLImage scene;
        if (!photo)
            DrawScene(scene, 96, 64);
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(WritePhotoDng(path.string(), photo ? *photo : scene, mosaic, 0));
        return path.string();
    }
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "out"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::vector<std::string> messages_;
    std::vector<std::string> answer_;
    std::function<void()> onAnswer_;
    std::unique_ptr<develop::DevelopWizardDlg> dlg_;
};

// Adding the same path twice gives one entry, while A.dng differs in case and gets its own. The
// folder defaults to the first file's folder.
TEST_F(BatchPageTest, ListLogic)
{
    develop::DevelopWizardDlg& dlg = Open();
    develop::DevelopBatchPage& page = dlg.m_batchPage;
    Click(develop::DevelopOpenPage::kBatchButton);
    ASSERT_EQ(dlg.CurrentPage(), &page);
    EXPECT_EQ(NextCaption(), develop::Texts().GetText("go"));
    EXPECT_FALSE(NextEnabled()) << "no entry, no folder";

    const std::string a = (dir_ / "in" / "a.dng").string();
    page.AddFile(a.c_str());
    page.AddFile(a.c_str());
    page.AddFile((dir_ / "in" / "A.dng").string().c_str());
    page.AddFile((dir_ / "other" / "b.dng").string().c_str());
    page.RefreshList();
    EXPECT_EQ(page.m_entries.size(), 3u) << "one entry per exact path";
    EXPECT_EQ(page.m_folder, (dir_ / "in").string() + "/") << "the first file's folder";
    EXPECT_EQ(std::string(page.m_folderCaption.m_entries.at(1).text), page.m_folder);
    EXPECT_TRUE(NextEnabled());

    page.RemoveSelected();
    EXPECT_EQ(page.m_entries.size(), 3u) << "nothing selected, nothing removed";
    // Rows sort without regard to case (in/a.dng, in/A.dng, other/b.dng), so removing rows 0 and 2
    // leaves A.dng.
    page.m_list.SelectRow(0, 0);
    page.m_list.SelectRow(2, 1);
    page.RemoveSelected();
    // Rows are sorted without regard to case: a.dng, A.dng, b.dng.
    ASSERT_EQ(page.m_list.GetCount(), 1);
    EXPECT_EQ(page.m_list.GetItemText(0), (dir_ / "in" / "A.dng").string());
    page.m_list.SelectRow(0, 0);
    page.RemoveSelected();
    EXPECT_TRUE(page.m_entries.empty());
    EXPECT_FALSE(NextEnabled()) << "an empty list disables Go!";

    page.AddFile(a.c_str());
    // An empty folder disables Go! and shows the nofolder text in the caption.
    page.SetOutputFolder("");
    page.RefreshList();
    EXPECT_FALSE(NextEnabled()) << "Go! needs a folder";
    EXPECT_STREQ(page.m_folderCaption.m_entries.at(1).text, develop::Texts().GetText("nofolder"));
    page.SetOutputFolder((dir_ / "out").c_str());
    EXPECT_TRUE(NextEnabled());
    EXPECT_EQ(page.m_folder.back(), '/');

    // Long folders are cut in the caption, never in the page.
    const std::string deep = "/" + std::string(200, 'd') + "/";
    page.SetOutputFolder(deep.c_str());
    EXPECT_EQ(page.m_folder, deep);
    const std::string shown = page.m_folderCaption.m_entries.at(1).text;
    EXPECT_LT(shown.size(), deep.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");

    // Cancel while idle goes back to Step 1.
    Click(develop::kCancelButton);
    EXPECT_EQ(dlg.CurrentPage(), &dlg.m_openPage);
    EXPECT_EQ(NextCaption(), develop::Texts().GetText("next"));
}

TEST_F(BatchPageTest, FileListPaintsAndTakesTheMouse)
{
    Open();
    develop::DevelopFileList& list = dlg_->m_batchPage.m_list;
    list.ShowWindow(SW_SHOW);
    list.MoveWindow(0, 0, 300, 160);
    // Sends WM_PAINT, then returns a client DC so the painted pixels can be read.
    const auto paint = [&] {
        list.SendMessage(WM_PAINT);
        return CClientDC(&list);
    };
    {
        CClientDC dc = paint();
        EXPECT_FALSE(list.HasScrollBar());
        EXPECT_TRUE(list.m_thumb.IsRectEmpty());
        bool text = false;
        // Looks for a grey pixel of the "No Item" text near the top left.
        for (int x = 5; x < 60; ++x)
            for (int y = 5; y < 20; ++y)
                text = text || dc.GetPixel(x, y) == 0xC0C0C0;
        EXPECT_TRUE(text) << "No Item";
        EXPECT_EQ(dc.GetPixel(0, 0), 0u) << "black frame";
    }
    // 100 rows overflow the 160-pixel list, whose rows are 16 pixels high. The thumb is dragged
    // past the bottom, so the list stops at its last ten rows.
    for (int i = 0; i < 100; ++i)
        list.AddItem(("row " + std::to_string(1000 + i)).c_str(), i);
    paint();
    ASSERT_TRUE(list.HasScrollBar());
    ASSERT_FALSE(list.m_thumb.IsRectEmpty());
    const CPoint grab = list.m_thumb.CenterPoint();
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(grab.x, grab.y));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x, 400));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(grab.x, 400));
    paint();
    EXPECT_EQ(list.m_first, 90) << "rows 90 to 99 shown";
    list.SelectRow(95, 0);
    SaveGrab(list.m_hWnd, "develop_file_list");

    // Clicks on rows: plain, Ctrl, Shift, below the last row.
    list.Clear();
    for (int i = 0; i < 5; ++i)
        list.AddItem(("r" + std::to_string(i)).c_str(), i);
    const auto click = [&](int row, UINT keys) {
        list.SendMessage(WM_LBUTTONDOWN, keys, MAKELPARAM(20, row * 16 + 8));
        list.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(20, row * 16 + 8));
    };
    const auto selected = [&] {
        std::string s;
        for (int i = 0; i < 5; ++i)
            s += list.IsSelected(i) ? '1' : '0';
        return s;
    };
    struct Step {
        int row;
        UINT keys;
        const char* expected;
    } steps[] = {
        {1, 0, "01000"}, {3, MK_CONTROL, "01010"}, {1, MK_CONTROL, "00010"},
        {0, MK_SHIFT, "11110"}, {4, 0, "00001"}, {8, 0, "00000"},
    };
    for (const Step& s : steps) {
        click(s.row, s.keys);
        EXPECT_EQ(selected(), s.expected) << s.row << " " << s.keys;
    }
    // Rows out of range report 0.
    EXPECT_EQ(list.IsSelected(-1), 0);
    EXPECT_EQ(list.IsSelected(5), 0);

    // After sorting the data still name their entries.
    list.Clear();
    list.AddItem("b.dng", 0);
    list.AddItem("A.dng", 1);
    list.AddItem("c.dng", 2);
    list.Sort();
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"A.dng", "b.dng", "c.dng"}));
    EXPECT_EQ(list.FindByData(0), 1);
    EXPECT_EQ(list.FindByData(7), -1);
    list.SetItemText(list.FindByData(0), "b.dng - OK");
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"A.dng", "b.dng - OK", "c.dng"}));
    // Setting text past the last row returns 0.
    EXPECT_EQ(list.SetItemText(3, "x"), 0);
}

TEST_F(BatchPageTest, RunFromDroppedFilesShowsTheStatuses)
{
    CQLImage photo;
    // The corpus photo is used when it loads; otherwise a drawn scene is written.
    const bool corpus = LoadCorpusPhoto("exif-samples/jpg/mobile/jolla.jpg", 1024, photo);
    std::vector<std::string> files = {Dng("in/alpha.dng", true), Dng("in/beta.dng", false)};
    files.push_back(corpus ? Dng("in/jolla.dng", true, &photo) : Dng("in/jolla.dng", true));
    // A JPEG renamed to .nef is refused when dropped. broken.nef, of no known kind, is accepted
    // and fails during the run.
    const fs::path fake = dir_ / "in" / "fake.nef";
    {
        CQLImage scene;
        DrawScene(scene, 64, 48);
        ASSERT_TRUE(CQLImageCodec().SaveJpegFile((dir_ / "in" / "fake.jpg").c_str(), &scene, 90, 72));
        fs::rename(dir_ / "in" / "fake.jpg", fake);
    }
    files.push_back(fake.string());
    // A file of no known kind is left to the RAW library, which refuses it.
    const fs::path broken = dir_ / "in" / "broken.nef";
    std::ofstream(broken) << "not a raw file";
    files.push_back(broken.string());
    develop::DevelopWizardDlg& dlg = Open();
    develop::DevelopBatchPage& page = dlg.m_batchPage;
    dlg.DropFiles(files);
    ASSERT_EQ(dlg.CurrentPage(), &page);
    // The JPEG under a RAW name is kept off the list, and said so at once.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], std::string(develop::Texts().GetText("notsupport")) + "\n\n" + fake.string());
    EXPECT_EQ(page.m_entries.size(), 4u);
    page.SetOutputFolder((dir_ / "out").c_str());
    ASSERT_TRUE(NextEnabled());
    Click(develop::kNextButton);
    EXPECT_FALSE(page.m_add.IsWindowEnabled()) << "no changes while it runs";
    // Allows up to 60 seconds for the run and the worker to finish.
    ASSERT_TRUE(PumpUntil([&] { return !page.Running() && !develop::ProcessThread().IsBusy(); }, 60000));
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"alpha.jpg", "beta.jpg", "jolla.jpg"}));
    // A file failed: the page stays, its rows saying which and why, ready
    // for another go.
    Pump(100);
    EXPECT_EQ(dlg.CurrentPage(), &page);
    EXPECT_TRUE(NextEnabled());
    EXPECT_EQ(page.m_failedFiles, 1);
    const std::string ok = std::string(" - ") + develop::Texts().GetText("ok");
    // Rows are in sorted order, each with its status; broken.nef says notsupport.
    EXPECT_EQ(Rows(page.m_list), (std::vector<std::string>{"alpha.dng" + ok, "beta.dng" + ok,
                                                           "broken.nef - " + std::string(develop::Texts().GetText("notsupport")),
                                                           "jolla.dng" + ok}));
    EXPECT_TRUE(page.m_add.IsWindowEnabled());
    SaveGrab(dlg.m_hWnd, "develop_batch");
}

std::atomic<bool> g_release{false};
// The job sleeps in 5 ms steps until g_release is set, keeping the process thread busy.
UINT HoldWorker(LPVOID)
{
    while (!g_release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}

TEST_F(BatchPageTest, CancelWhileBusyOnlyAsksTheRunToStop)
{
    std::vector<std::string> files = {Dng("in/a.dng", true), Dng("in/b.dng", true)};
    develop::DevelopWizardDlg& dlg = Open();
    develop::DevelopBatchPage& page = dlg.m_batchPage;
    dlg.DropFiles(files);
    page.SetOutputFolder((dir_ / "out").c_str());
    // The worker is held, so the run waits behind another job.
    g_release = false;
    // The hold job occupies the worker, so the batch run queues behind it.
    ASSERT_TRUE(develop::ProcessThread().PostJob(&HoldWorker, nullptr, nullptr));
    Click(develop::kNextButton);
    Click(develop::kCancelButton);
    EXPECT_EQ(dlg.CurrentPage(), &page) << "only the flag while the worker is busy";
    EXPECT_EQ(page.m_cancel.load(), 1);
    g_release = true;
    // The run stops before its first file; the page stays with its rows
    // saying they were not converted, and the next Cancel leaves it.
    ASSERT_TRUE(PumpUntil([&] { return !develop::ProcessThread().IsBusy() && NextEnabled(); }));
    EXPECT_EQ(dlg.CurrentPage(), &page);
    EXPECT_EQ(Rows(page.m_list),
              (std::vector<std::string>{"a.dng - Not converted (cancelled)", "b.dng - Not converted (cancelled)"}));
    EXPECT_TRUE(Outputs().empty());
    Click(develop::kCancelButton);
    EXPECT_EQ(dlg.CurrentPage(), &dlg.m_openPage);
    EXPECT_EQ(NextCaption(), develop::Texts().GetText("next"));
}

// With a folder on the command line, DoModal opens the batch page and its file dialog. The hook
// answers that dialog with answer_, then onAnswer_ posts a click on Next.
TEST_F(BatchPageTest, FolderStartConvertsAndEnds)
{
    answer_ = {Dng("in/one.dng", true), Dng("in/two.dng", false)};
    develop::State().commandLine.folder = (dir_ / "out").string();
    // Go! once the page is filled, as a person would.
    onAnswer_ = [&] {
        if (CWnd* main = AfxGetApp()->m_pMainWnd)
            main->PostMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyClick) << 16) + develop::kNextButton, 0);
    };
    develop::DevelopWizardDlg dlg;
    // onAnswer_ finds the dialog through m_pMainWnd; it is cleared after DoModal for the reason
    // TearDown gives.
    AfxGetApp()->m_pMainWnd = &dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"one.jpg", "two.jpg"}));
    // The folder given without '/' is stored with one.
    EXPECT_EQ(dlg.m_batchPage.m_folder, (dir_ / "out").string() + "/");
}

} // namespace
