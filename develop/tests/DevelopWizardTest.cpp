// The wizard and its four steps on DNGs written by the tests.
#include "develop/BalancePreview.h"
#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/DevelopWizardDlg.h"
#include "develop/ProcessThread.h"

#include "DevelopTestDng.h"
#include "DevelopUiTestSupport.h"
#include "RawTestFiles.h"
#include "editor/shell/ExifInfo.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/ProgramFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture for the wizard tests. Each test gets its own temporary folder, message boxes are
// captured instead of shown, and the shared develop state is reset afterwards, because
// develop::State() outlives every test.
class DevelopWizardTest : public testing::Test {
protected:
    // Runs once for the whole suite. It starts the codec, sets the program folder and makes the
    // one application object the dialogs need. The object is a function-level static, so it lives
    // until the process ends.
    static void SetUpTestSuite()
    {
        CQLImageCodec::Start();
        qlwin::SetProgramFolder(QUILLO_PROGRAM_DIR);
        static CWinApp app("QuilloDevelop");
    }
    void SetUp() override
    {
        // The folder name joins the process id and the test name, so concurrent test processes and
        // the tests within one run never share a folder.
        dir_ = fs::temp_directory_path() / ("qldevelop-ui-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // A non-null dialog means a real modal dialog, which is let run. A null dialog is a
        // message box: its text and caption are recorded, with an empty string for null, and it
        // answers IDOK without showing.
        qlafx::SetModalHook([this](CWnd* dialog, const char* caption, const char* text, UINT) {
            if (dialog)
                return qlafx::kModalRun;
            messages_.push_back(text ? text : "");
            captions_.push_back(caption ? caption : "");
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Waits until the process thread is idle before anything is destroyed, so no job is still
        // working on the dialog or the state freed below.
        PumpUntil([] { return !develop::ProcessThread().IsBusy(); });
        if (dlg_ && dlg_->m_hWnd)
            dlg_->DestroyWindow();
        dlg_.reset();
        qlafx::SetModalHook({});
        // Clears the main window pointer, which would otherwise point at the destroyed dialog.
        AfxGetApp()->m_pMainWnd = nullptr;
        // develop::State() is global: the raw path, the developed image and the command line are
        // cleared so the next test starts from an empty wizard.
        develop::State().rawPath.clear();
        develop::State().developed.Free();
        develop::State().commandLine = {};
        fs::remove_all(dir_);
    }

    // Creates and shows the wizard as the main window at 820 x 580, then pumps so its first step
    // is laid out before the test acts on it.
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
    // Packs the notification kind into the high word and the control id into the low word, the
    // layout DecodeNotification unpacks.
    void Click(UINT id) { dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyClick) << 16) + id, 0); }
    // Reports whether the fourth button is enabled; the tests read it as the Next button.
    bool NextEnabled() const { return dlg_->m_buttons[3].IsWindowEnabled() != FALSE; }
    // Returns true only when the wizard shows that page and no job is running, so checks never
    // read a page that is still being filled.
    bool WaitForPage(develop::DevelopPage* page)
    {
        return PumpUntil([&] { return dlg_->CurrentPage() == page && !develop::ProcessThread().IsBusy(); });
    }

    // Draws a 96 x 64 scene and writes it as a DNG in the test folder. A previewWidth of 0 writes
    // no preview, which is the "without.dng" case below.
    std::string SceneDng(const char* name, bool mosaic, int previewWidth)
    {
        CQLImage scene;
        DrawScene(scene, 96, 64);
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(WritePhotoDng(path, scene, mosaic, previewWidth));
        return path;
    }

    fs::path dir_;
    std::vector<std::string> messages_;
    std::vector<std::string> captions_;
    std::unique_ptr<develop::DevelopWizardDlg> dlg_;
};

// The high word picks the kind and the low word the id. Only kinds 1 to 4 are taken, so kind 0 and
// kind 5 are refused whatever the id. For example, 0x00032405 gives kind 3 and id 9221.
TEST(DevelopWizard, NotificationDecoding)
{
    struct Case {
        WPARAM code;
        bool taken;
        UINT kind, id;
    };
    const Case cases[] = {
        {0x0000FFFF, false, 0, 0},  {0x00010000, true, 1, 0},    {0x00012004, true, 1, 8196},
        {0x00022003, true, 2, 8195}, {0x00032405, true, 3, 9221}, {0x0004FFFF, true, 4, 0xFFFF},
        {0x00050000, false, 0, 0},  {0x00052004, false, 0, 0},
    };
    for (const Case& c : cases) {
        UINT kind = 0, id = 0;
        EXPECT_EQ(develop::DecodeNotification(c.code, kind, id), c.taken) << std::hex << c.code;
        if (c.taken) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(id, c.id);
        }
    }
}

// Mode 1 moves the rectangle by the cursor's offset from the press point. From (150,60) to
// (170,90) the offset is (+20,+30), giving (120,80,920,680). Mode 2 moves only the bottom-right
// corner and clamps the size. A cursor at (-150,60) would leave a width of 500, which is raised to
// 600, while the height stays 600.
TEST(DevelopWizard, DragMovesWithTheGrabbedPointAndResizesToTheMinimum)
{
    const CRect start(100, 50, 900, 650);
    struct Case {
        int mode;
        CPoint cursor;
        CRect expected;
    };
    const CPoint press(150, 60);
    const Case cases[] = {
        {1, {170, 90}, {120, 80, 920, 680}},
        {1, {50, 10}, {0, 0, 800, 600}},
        {2, {250, 160}, {100, 50, 1000, 750}},
        {2, {-500, -500}, {100, 50, 700, 500}},  // 600 x 450 at least
        {2, {-150, 60}, {100, 50, 700, 650}},
    };
    for (const Case& c : cases) {
        const CRect r = develop::DragRect(c.mode, start, press, c.cursor);
        EXPECT_EQ(r, c.expected) << c.mode << " " << c.cursor.x << "," << c.cursor.y;
        // A move keeps the press point at the same spot inside the rectangle, so that spot must
        // land exactly on the cursor.
        if (c.mode == 1) {  // the grabbed point stays under the cursor
            EXPECT_EQ(CPoint(press.x - start.left + r.left, press.y - start.top + r.top), c.cursor);
        }
    }
}

TEST(DevelopWizard, GradientRampLimitsAndDither)
{
    struct Case {
        COLORREF from, to;
        int low, high;  // every channel within
    };
    // The dither adds at most 3 to a channel. Black stays within 0..3, white within 251..254, and
    // a black-to-white ramp within 0..254.
    const Case cases[] = {{0x000000, 0x000000, 0, 3}, {0xFFFFFF, 0xFFFFFF, 251, 254}, {0x000000, 0xFFFFFF, 0, 254}};
    for (const Case& c : cases) {
        CQLImage a;
        // Linear mode (1) from (0,0) to (0,32) varies only with y. Mode 0, used further on, is
        // radial.
        ASSERT_TRUE(develop::GradientImage(a, 64, 32, {0, 0}, {0, 32}, 1, c.from, c.to));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const BYTE* p = a.GetBuffer(x, y);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(p[k], c.low);
                    EXPECT_LE(p[k], c.high);
                }
                // The buffer is blue, green, red, alpha. Equal blue and green show that one dither
                // offset is added to all three channels, and alpha is always opaque.
                EXPECT_EQ(p[0], p[1]);  // one offset for the three channels
                EXPECT_EQ(p[3], 255);
            }
    }
    // The same call paints the same pixels; the ramp runs from colour 1 to 2.
    CQLImage a, b;
    ASSERT_TRUE(develop::GradientImage(a, 40, 40, {0, 0}, {0, 39}, 1, 0xC0C0C0, 0x404040));
    ASSERT_TRUE(develop::GradientImage(b, 40, 40, {0, 0}, {0, 39}, 1, 0xC0C0C0, 0x404040));
    // The dither is repeatable: two identical calls must give identical bytes over all 40 x 40 x 4
    // bytes.
    EXPECT_EQ(std::memcmp(a.GetBuffer(0, 0), b.GetBuffer(0, 0), 40 * 40 * 4), 0);
    EXPECT_NEAR(a.GetBuffer(20, 0)[1], 0xC0, 3);
    EXPECT_NEAR(a.GetBuffer(20, 39)[1], 0x40, 3);
    // Radial: colour 1 at the centre.
    ASSERT_TRUE(develop::GradientImage(a, 41, 41, {20, 20}, {20, 0}, 0, 0xC0C0C0, 0x404040));
    EXPECT_NEAR(a.GetBuffer(20, 20)[1], 0xC0, 3);
    EXPECT_NEAR(a.GetBuffer(20, 0)[1], 0x40, 3);
}

TEST(DevelopWizard, BalancePreviewTakesTheLeastColourfulPixelsAsGrey)
{
    // Half a blue-cast grey, half a strong red: the cast grey is the reference.
    CQLImage thumb;
    thumb.Create(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            BYTE* p = thumb.GetBuffer(x, y);
            const bool grey = x < 10;
            p[0] = grey ? 150 : 40;
            p[1] = grey ? 120 : 40;
            p[2] = grey ? 100 : 250;
            p[3] = 255;
        }
    CQLImage balanced;
    CPixel reference{};
    // The reference is taken from the least colourful pixels. Here those are the left half, so it
    // is that grey's own colour (150,120,100). Its alpha holds the brightness (6g + 3r + b) / 10 =
    // (720 + 300 + 150) / 10 = 117, and the balanced pixels come out near that grey on every
    // channel.
    develop::BalancePreview(thumb, balanced, reference);
    EXPECT_EQ(reference.b, 150);
    EXPECT_EQ(reference.g, 120);
    EXPECT_EQ(reference.r, 100);
    EXPECT_EQ(reference.a, (6 * 120 + 3 * 100 + 150) / 10);
    const BYTE* p = balanced.GetBuffer(2, 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], reference.a, 2) << c;
    EXPECT_EQ(p[3], 255);

    // Nearly everything too dark to count: the plain average, lifted.
    thumb.Create(8, 8);
    for (int i = 0; i < 64; ++i) {
        BYTE* q = thumb.GetBuffer(i % 8, i / 8);
        q[0] = 40;
        q[1] = q[2] = 10;
        q[3] = 255;
    }
    develop::BalancePreview(thumb, balanced, reference);
    // When nearly every pixel is too dark to count, the plain average is lifted by a sixteenth of
    // its distance from 64. For blue that is 40 + 24 * 16 / 64 = 46, and for green and red 10 + 54
    // * 16 / 64 = 23, so the brightness is (138 + 69 + 46) / 10 = 25.
    EXPECT_EQ(reference.b, 40 + (64 - 40) * 16 / 64);
    EXPECT_EQ(reference.g, 10 + (64 - 10) * 16 / 64);
    EXPECT_EQ(reference.r, 10 + (64 - 10) * 16 / 64);
    EXPECT_EQ(reference.a, (6 * 23 + 3 * 23 + 46) / 10);
}

TEST_F(DevelopWizardTest, OpenFileByThumbnailResult)
{
    struct Case {
        const char* name;
        int kind;  // 0 DNG with preview, 1 DNG without, 2 a JPEG renamed
        const char* message;
        bool taken;
    };
    // A DNG with a preview is taken and shown in view mode 2. A DNG without one is still taken,
    // with one notice. A JPEG saved under a raw file's extension is refused with exactly one
    // message.
    const Case cases[] = {
        {"with.dng", 0, nullptr, true},
        {"without.dng", 1, "This file have no thumbnail/preview", true},
        {"photo.nef", 2, nullptr, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.kind == 2) {
            CQLImage photo;
            DrawScene(photo, 40, 30);
            path = (dir_ / c.name).string();
            ASSERT_TRUE(CQLImageCodec().SaveJpegFile(path.c_str(), &photo, 90, 72));
        } else {
            path = SceneDng(c.name, true, c.kind == 0 ? 48 : 0);
        }
        // Each case starts from a cleared raw path and a freshly entered step, so one case's
        // result cannot carry into the next.
        develop::State().rawPath.clear();
        dlg_->m_openPage.OnEnter();
        messages_.clear();
        EXPECT_EQ(dlg_->m_openPage.OpenFile(path.c_str()) != FALSE, c.taken);
        EXPECT_EQ(develop::State().rawPath, c.taken ? path : std::string());
        EXPECT_EQ(NextEnabled(), c.taken);
        if (c.message) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], c.message);
        }
        if (!c.taken) {
            EXPECT_EQ(messages_.size(), 1u);
        }
        EXPECT_EQ(dlg_->m_openPage.m_view.Mode(), c.kind == 0 ? 2 : 0);
    }
}

// A file given with -i is opened while the wizard is made, before its first
// step shows: the shown step must still paint the preview.
TEST_F(DevelopWizardTest, CommandLineFileShowsItsPreviewOnTheFirstStep)
{
    develop::State().commandLine.input = SceneDng("start.dng", true, 48);
    Open();
    Pump(100);
    develop::DevelopPreviewView& view = dlg_->m_openPage.m_view;
    // Mode 2 is the one the open step uses once a preview is shown.
    ASSERT_EQ(view.Mode(), 2);
    const QImage* surface = qlafx::SurfaceOfWindow(view.m_hWnd);
    ASSERT_TRUE(surface && !surface->isNull());
    // The scene is bluish-red at the centre: neither the surface's first
    // white nor the view's grey margin.
    const QRgb centre = surface->pixel(surface->width() / 2, surface->height() / 2);
    // The colour is masked to RGB so alpha does not matter in the comparison.
    EXPECT_NE(centre & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NE(centre & 0xFFFFFFu, 0x404040u);
}

TEST_F(DevelopWizardTest, BestOnlyForAThreeColourMosaic)
{
    Open();
    develop::DevelopInterpolatePage& page = dlg_->m_interpolatePage;
    // Without a three-colour mosaic the default method is 2, the third option is disabled, and
    // SetMethod(3) is ignored. With one, method 3 is the default and is kept. Option index is
    // method minus one, so SetMethod(1) checks option 0 in both cases.
    for (BOOL three : {FALSE, TRUE}) {
        page.m_threeColour = three;
        page.OnEnter();
        EXPECT_EQ(page.m_method, three ? 3 : 2);
        EXPECT_EQ(page.m_options[2].IsWindowEnabled(), three);
        EXPECT_EQ(page.m_options[1].GetCheck(), three ? 0 : 1);
        EXPECT_EQ(page.m_options[2].GetCheck(), three ? 1 : 0);
        page.SetMethod(3);
        EXPECT_EQ(page.m_method, three ? 3 : 2);
        page.SetMethod(1);
        EXPECT_EQ(page.m_options[0].GetCheck(), 1);
    }
}

// A job that takes its time and marks pixel 0 with the exposure it got.
class SlowJob : public develop::DevelopJob {
public:
    // Clears any old stop request, then copies the source and sleeps 15 x 10 ms, checking for a
    // stop after each sleep. A stopped run returns without marking. A finished run writes 1000 +
    // exposure into pixel 0's red, so a test can tell which values the finished run was given.
    HRESULT Run(const void* params) override
    {
        ClearStopRequest();
        ++runs;
        ++active;
        // Records the largest number of runs seen at once; the test below expects 1.
        maxActive = std::max(maxActive.load(), active.load());
        const int exposure = static_cast<const develop::AdjustParams*>(params)->exposure;
        m_target->DuplicateFrom(m_source);
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (TakeStopRequest()) {
                ++stopped;
                --active;
                return 0;
            }
        }
        m_target->GetBuffer(0, 0)->r = static_cast<WORD>(1000 + exposure);
        --active;
        return 0;
    }
    std::atomic<int> runs{0}, active{0}, maxActive{0}, stopped{0};
};

TEST_F(DevelopWizardTest, AdjustPageRestartsOnceAndDevelopsTheLastValues)
{
    // The step needs a developed image to adjust, so a 40 x 30 one is made before the wizard
    // opens.
    develop::State().developed.Create(40, 30);
    Open();
    SlowJob job;
    develop::DevelopAdjustPage& page = dlg_->m_adjustPage;
    // The page's job is replaced by SlowJob, and the open step's next step is pointed at this
    // page, so the posted message jumps straight to the adjust step.
    page.m_job = &job;
    dlg_->m_openPage.m_next = &page;
    dlg_->PostMessage(develop::WM_DEVELOP_JOB, develop::kGoToNextStep, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg_->CurrentPage() == &page; }));
    // A quick drag: many changes while the first run works.
    for (int pos = 1; pos <= 8; ++pos) {
        page.m_sliders[0].SetPos(pos);
        dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifySlider) << 16) + develop::DevelopAdjustPage::kExposure,
                          pos);
        EXPECT_LE(page.m_runs, 1);
    }
    EXPECT_TRUE(page.m_restart);
    ASSERT_TRUE(PumpUntil([&] { return !page.m_running && !develop::ProcessThread().IsBusy(); }));
    // One first run plus one restart. The mark 1008 shows the restart used position 8, and the
    // view shows the adjusted image.
    EXPECT_EQ(page.m_runs, 2);
    EXPECT_EQ(job.maxActive.load(), 1);
    EXPECT_EQ(page.m_adjusted.GetBuffer(0, 0)->r, 1000 + 8);
    EXPECT_EQ(page.m_view.Image16(), &page.m_adjusted);

    // Unchecking the preview shows the unadjusted image at once.
    dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyOption) << 16) + develop::DevelopAdjustPage::kPreviewCheck, 0);
    EXPECT_EQ(page.m_view.Image16(), &develop::State().developed);
    EXPECT_EQ(page.m_preview.GetCheck(), 0);
    EXPECT_EQ(job.runs.load(), 2);
    dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyOption) << 16) + develop::DevelopAdjustPage::kPreviewCheck, 0);
    EXPECT_EQ(page.m_view.Image16(), &page.m_adjusted);

    // Next during a run with a restart pending: the last values are saved.
    page.m_sliders[0].SetPos(3);
    page.StartPreviewJob();
    page.m_sliders[0].SetPos(5);
    page.StartPreviewJob();
    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_savePage));
    EXPECT_EQ(develop::State().developed.GetBuffer(0, 0)->r, 1000 + 5);
    EXPECT_FALSE(page.m_adjusted.GetBuffer(0, 0));
}

TEST(DevelopSavePage, ProposedNameKeepsFolderAndName)
{
    struct Case {
        const char* raw;
        const char* ext;
        const char* expected;
    };
    // Only the last extension is replaced. The folder, spaces and any other dots in the name stay
    // as they are.
    const Case cases[] = {
        {"/photos/IMG_1.CR2", ".jpg", "/photos/IMG_1.jpg"},
        {"/photos/IMG_1.CR2", ".tif", "/photos/IMG_1.tif"},
        {"/a b/shot.v2.nef", ".jpg", "/a b/shot.v2.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(develop::ProposedName(c.raw, c.ext), c.expected);
}

TEST_F(DevelopWizardTest, FullColourFileSkipsStepTwoAndSavesBothKindsWithShootingData)
{
    RawTestDng dng;
    // A full-colour DNG has no mosaic to interpolate, so Next goes straight from the open step to
    // the adjust step.
    dng.mosaic = false;
    dng.previewWidth = 32;
    const std::string raw = (dir_ / "linear.dng").string();
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    Open();
    ASSERT_TRUE(dlg_->m_openPage.OpenFile(raw.c_str()));
    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_adjustPage));
    EXPECT_TRUE(PumpUntil([&] { return !dlg_->m_adjustPage.m_running; }));
    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_savePage));
    EXPECT_FALSE(NextEnabled());
    for (const char* name : {"out.jpg", "out.tif"}) {
        const std::string out = (dir_ / name).string();
        // The second argument is true for "out.jpg", whose sixth character is 'p', and false for
        // "out.tif". Both files must carry the camera's make and model in their EXIF data, and
        // Next must be enabled after a save.
        EXPECT_TRUE(dlg_->m_savePage.SaveAs(out.c_str(), name[5] == 'p'));
        ExifInfo exif;
        ASSERT_EQ(exif.ReadFromFile(out.c_str()), 1) << name;
        EXPECT_STREQ(exif.GetFields().make, "Quillotest");
        EXPECT_STREQ(exif.GetFields().model, "Sensor One");
        EXPECT_TRUE(NextEnabled());
    }
    // A failed save says what failed, under the program's name, and leaves
    // Next enabled.
    messages_.clear();
    captions_.clear();
    const std::string bad = (dir_ / "no/such/out.jpg").string();
    EXPECT_FALSE(dlg_->m_savePage.SaveAs(bad.c_str(), true));
    // The message joins a fixed heading, the path and the system's error text. The caption is the
    // application name given to CWinApp, and no missing folder is created.
    EXPECT_EQ(messages_, std::vector<std::string>{"Unexpected Error\n\n" + bad + " was not saved: No such file or directory"});
    EXPECT_EQ(captions_, std::vector<std::string>{"QuilloDevelop"});
    EXPECT_FALSE(fs::exists(dir_ / "no"));
    // Next Photo: back to Step 1 with no file.
    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_openPage));
    EXPECT_TRUE(develop::State().rawPath.empty());
    EXPECT_FALSE(NextEnabled());
}

TEST_F(DevelopWizardTest, WalksTheFourStepsOnACorpusPhoto)
{
    CQLImage photo;
    // The corpus photo is optional; without it the test is skipped rather than failed.
    if (!LoadCorpusPhoto("exif-samples/jpg/mobile/jolla.jpg", 640, photo))
        GTEST_SKIP() << "corpus photo missing";
    const std::string raw = (dir_ / "jolla.dng").string();
    ASSERT_TRUE(WritePhotoDng(raw, photo, true, 320));
    Open();
    ASSERT_TRUE(dlg_->m_openPage.OpenFile(raw.c_str()));
    // The auto option turns on automatic balance and shows the balanced 8-bit preview. The camera
    // option turns it off again before the later steps.
    dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyOption) << 16) + develop::DevelopOpenPage::kAutoOption, 0);
    EXPECT_EQ(dlg_->m_openPage.m_autoBalance, 1);
    EXPECT_EQ(dlg_->m_openPage.m_view.Image8(), &dlg_->m_openPage.m_balanced);
    Pump(100);
    SaveGrab(dlg_->m_hWnd, "develop_open");
    // Automatic balance greys a frame that one orange leaf fills (the preview
    // shows it purple); the later steps keep the leaf's colours with the
    // camera's balance.
    dlg_->SendMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyOption) << 16) + develop::DevelopOpenPage::kCameraOption, 0);
    EXPECT_EQ(dlg_->m_openPage.m_autoBalance, 0);

    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_interpolatePage));
    // The written DNG is a mosaic, so the interpolate step starts on method 3.
    EXPECT_EQ(dlg_->m_interpolatePage.m_method, 3);
    Pump(100);
    SaveGrab(dlg_->m_hWnd, "develop_interpolate");

    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_adjustPage));
    develop::DevelopAdjustPage& adjust = dlg_->m_adjustPage;
    ASSERT_TRUE(PumpUntil([&] { return !adjust.m_running; }));
    adjust.m_sliders[0].SetPos(10);
    adjust.StartPreviewJob();
    ASSERT_TRUE(PumpUntil([&] { return !adjust.m_running && !develop::ProcessThread().IsBusy(); }));
    Pump(100);
    EXPECT_EQ(adjust.m_view.Image16(), &adjust.m_adjusted);
    // Slider position 10 reads as "1" in the slider's value text.
    EXPECT_EQ(adjust.m_sliders[0].ValueText(), "1");
    SaveGrab(dlg_->m_hWnd, "develop_adjust");

    Click(develop::kNextButton);
    ASSERT_TRUE(WaitForPage(&dlg_->m_savePage));
    Pump(100);
    SaveGrab(dlg_->m_hWnd, "develop_save");
    EXPECT_TRUE(messages_.empty());

    // The window menu's own entry shows the About box.
    bool shown = false;
    // The hook now lets message boxes pass with IDOK. A real dialog is moved to the corner,
    // grabbed and closed with IDOK, which marks that it was shown.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        if (!dialog)
            return IDOK;
        shown = true;
        dialog->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump(50);
        SaveGrab(dialog->m_hWnd, "develop_about");
        return IDOK;
    });
    dlg_->SendMessage(WM_SYSCOMMAND, 16, 0);
    EXPECT_TRUE(shown);
}

TEST_F(DevelopWizardTest, LinksOpenThroughTheShellExceptCommands)
{
    Open();
    std::vector<std::string> opened;
    // The hook records each file handed to the shell and returns a value above 32, which
    // ShellExecute callers take as success.
    qlwin::SetShellExecuteHook([&](LPCSTR, LPCSTR file, LPCSTR) {
        opened.push_back(file ? file : "");
        return reinterpret_cast<HINSTANCE>(42);
    });
    // Links starting with "cmd:" in either case are wizard commands and must not reach the shell;
    // only the web address is opened.
    for (const char* link : {"https://quillo.example.org/", "cmd:next", "CMD:quit"})
        dlg_->OnNotify((static_cast<WPARAM>(develop::kNotifyLink) << 16) + 8712, reinterpret_cast<LPARAM>(link));
    qlwin::SetShellExecuteHook({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://quillo.example.org/"});
}

TEST_F(DevelopWizardTest, EnterDoesNothingWhileNextIsDisabled)
{
    Open();
    ASSERT_FALSE(NextEnabled());
    // IDOK is what Enter sends. With Next disabled it must leave the wizard on the open step.
    dlg_->SendMessage(WM_COMMAND, IDOK, 0);
    Pump();
    EXPECT_EQ(dlg_->CurrentPage(), &dlg_->m_openPage);
}

} // namespace
