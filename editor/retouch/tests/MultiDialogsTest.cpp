/*
 * Drives the multi-photo dialogs and the whole multi-shot tool through qlafx::SetModalHook. The
 * hook is called with a null dialog for each message box, whose text the tests record and answer.
 * It is called with the dialog itself when one opens, so a test can read controls, press buttons,
 * save grabs and return kModalRun to let the dialog's own loop go on. Fixtures cut three 1200 x
 * 900 crops of a corpus photo at known offsets into a per-test temporary folder, and tests skip
 * when the corpus is absent. Pure helpers of the anti-shake and HDR dialogs are checked against
 * hand-worked tables.
 */
#include "editor/ui/tests/EffectDialogTestEnv.h"

#include "editor/retouch/AntiShakeStepDlg.h"
#include "editor/retouch/HDRDetailDlg.h"
#include "editor/retouch/MultiPhotoSelectDlg.h"
#include "editor/retouch/MultiProgressDlg.h"
#include "editor/retouch/MultiShootDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/retouch/MultiWork.h"
#include "editor/ui/AlgorithmThread.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using effecttest::PumpUntil;

namespace {

// Each fixture test that needs real picture content skips, rather than fails, when this file is
// missing or cannot be decoded.
const std::string kCorpusPhoto = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/Reconyx_HC500_Hyperfire.jpg";

class MultiDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and separate tests from sharing a
        // folder.
        dir = std::filesystem::temp_directory_path() /
              ("quillo-multidlg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier crashed run left under the same name before the folder is
        // made again.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The hook is process-wide, so it is removed here; otherwise the next test's dialogs would
        // be answered by this test's lambda, which refers to its dead locals.
        qlafx::SetModalHook({});
        std::filesystem::remove_all(dir);
    }

    // Three 1200 x 900 crops of the corpus photo, listed in the work; with
    // bracketed, the first darker and the last brighter.
    bool MakeCrops(CMultiWork& work, bool bracketed = false)
    {
        // Returns false only when the corpus photo is missing or unreadable; the caller turns that
        // into a skip.
        CQLImage full;
        CQLImageCodec codec;
        if (!std::filesystem::exists(kCorpusPhoto) || !codec.LoadFile(kCorpusPhoto.c_str(), &full))
            return false;
        // Offsets of each crop's window in the full photo, from the origin (100, 60); they span
        // -11..14 in x and 0..9 in y, so at most 1200 - 25 = 1175 columns are shared by all three.
        const int shifts[3][2] = {{0, 0}, {14, 9}, {-11, 6}};
        for (int i = 0; i < 3; ++i) {
            CQLImage crop;
            crop.Create(1200, 900);
            // Copies row by row at 4 bytes a pixel: 1200 * 4 bytes from the shifted window of the
            // full photo.
            for (int y = 0; y < 900; ++y)
                std::memcpy(crop.GetBuffer(0, y), full.GetBuffer(100 + shifts[i][0], 60 + shifts[i][1] + y), 1200 * 4);
            // Bracketed sets scale crop 0 by 0.5 and crop 2 by 1.6, leaving crop 1 as the middle
            // exposure.
            if (bracketed && i != 1) {
                const double gain = i == 0 ? 0.5 : 1.6;
                BYTE* b = crop.GetBuffer(0, 0);
                // Every fourth byte (k % 4 == 3) is alpha and is left alone; colour bytes are
                // clamped, so 200 * 1.6 = 320 becomes 255.
                for (size_t k = 0; k < crop.GetAreaByteSize(); ++k)
                    if (k % 4 != 3)
                        b[k] = static_cast<BYTE>(std::min(255.0, b[k] * gain));
            }
            const std::string path = (dir / ("crop" + std::to_string(i) + ".bmp")).string();
            crop.SaveToFile(path.c_str());
            EXPECT_TRUE(work.AddPhoto(path.c_str()));
            // Stores the shift that alignment would find: a point (x, y) of crop 0 lies at (x -
            // dx, y - dy) of a crop cut dx, dy further on, so the merge can run without the
            // anti-shake step.
            work.photos[i]->transform[2] = -shifts[i][0];
            work.photos[i]->transform[5] = -shifts[i][1];
        }
        return true;
    }

    static void SaveGrab(CWnd& wnd, const char* name)
    {
        // Forces a full synchronous repaint, including children, and drains the event queue so the
        // grabbed widget shows current control states.
        wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        qlafx::ProcessPendingEvents();
        const QImage grab = wnd.GetWidget()->grab().toImage();
        std::filesystem::create_directories(QUILLO_GRAB_DIR);
        const std::string path = std::string(QUILLO_GRAB_DIR) + "/" + name;
        EXPECT_TRUE(grab.save(QString::fromStdString(path)));
        std::printf("grab: %s\n", path.c_str());
    }

    std::filesystem::path dir;
};

// Holds the merge once it has told the dialog of the second photo, until the
// test has seen and grabbed it: a fast machine merges three crops before a
// poll of the dialog could catch the notice.
class HeldNRWork : public CMultiNRWork {
public:
    // Static atomics because the hook runs as a plain function pointer on the merge's thread and
    // the test thread reads and sets them.
    static inline std::atomic<bool> held{false};
    static inline std::atomic<bool> released{false};

    void Start(HWND notify) override
    {
        held = false;
        released = false;
        // Saves the real post function before swapping in the holding one, so each notice still
        // reaches the dialog.
        realPost = calls.postMessage;
        calls.postMessage = HoldAtTheSecondPhoto;
        CMultiNRWork::Start(notify);
    }

private:
    // Posts first and only then waits, so the dialog already has the second photo's notice in its
    // queue while the merge is held.
    static BOOL HoldAtTheSecondPhoto(HWND wnd, UINT msg, WPARAM percent, LPARAM photo)
    {
        const BOOL posted = realPost(wnd, msg, percent, photo);
        // exchange lets exactly one notice for photo 2 hold the merge; later ones pass straight
        // through.
        if (photo == 2 && !held.exchange(true)) {
            // Bounded to 60 seconds so a test that never sets released cannot hang the whole run.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!released && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return posted;
    }

    // Shared by Start and the static hook; set each time Start runs.
    static inline BOOL (*realPost)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

// Grabs the progress dialog mid-merge and then checks that a completed merge closes it with IDOK
// and leaves a result.
TEST_F(MultiDialogsTest, ProgressRunsTheMergeAndClosesWithTheResult)
{
    HeldNRWork work;
    if (!MakeCrops(work))
        GTEST_SKIP() << "corpus photo absent";
    std::vector<std::string> boxes;
    // Message boxes are recorded and answered IDOK; the dialog call waits for the held notice,
    // grabs, releases the merge and lets the dialog run.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDOK;
        // Grab while the second photo is added.
        char shown[64] = {};
        EXPECT_TRUE(PumpUntil([&] {
            dialog->GetDlgItemText(IDC_MULTI_PROGRESS_TEXT, shown, sizeof shown);
            return std::strcmp(shown, "Processing photo 1") == 0;
        }));
        SaveGrab(*dialog, "multishot-progress.png");
        // Lets the worker leave HoldAtTheSecondPhoto; without it the merge would sit there for the
        // full 60 seconds.
        HeldNRWork::released = true;
        return qlafx::kModalRun;
    });
    CMultiProgressDlg dlg(&work, nullptr);
    // No box may appear on success.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(HeldNRWork::held);
    UINT w = 0, h = 0;
    work.GetResult().GetSize(&w, &h);
    // The merge crops to the area all three crops cover, which is at most 1175 columns wide (see
    // the shifts); the lower bound allows for extra trimming at strip corners.
    EXPECT_GT(w, 1100u);
    EXPECT_LE(w, 1175u);
}

TEST_F(MultiDialogsTest, APhotoThatVanishesIsReportedAndLeavesNoResult)
{
    CMultiNRWork work;
    if (!MakeCrops(work))
        GTEST_SKIP() << "corpus photo absent";
    // Deletes a listed file after AddPhoto accepted it, so the failure happens inside the merge,
    // not at listing.
    std::filesystem::remove(work.photos[2]->path);
    std::vector<std::string> boxes;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDOK;
        return qlafx::kModalRun;
    });
    CMultiProgressDlg dlg(&work, nullptr);
    // A failed merge ends the dialog with IDCANCEL after exactly one error box, leaves no result
    // and leaves the algorithm thread idle.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::string>{"Unexpected error"});
    EXPECT_EQ(work.GetResult().GetAreaByteSize(), 0u);
    EXPECT_FALSE(theAlgorithmThread.IsBusy());
}

TEST_F(MultiDialogsTest, ClosingStopsTheMergeAndWaitsForIt)
{
    CMultiNRWork work;
    if (!MakeCrops(work))
        GTEST_SKIP() << "corpus photo absent";
    std::vector<std::string> boxes;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDOK;
        // Cancels as soon as the dialog opens, while the merge is starting or running.
        dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return qlafx::kModalRun;
    });
    CMultiProgressDlg dlg(&work, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The dialog must not return before the merge thread has stopped.
    EXPECT_FALSE(theAlgorithmThread.IsBusy());
    EXPECT_TRUE(boxes.empty());
    // Drains events after the dialog is gone to catch a late notice that would otherwise pop an
    // error box.
    qlafx::ProcessPendingEvents();
    EXPECT_TRUE(boxes.empty());
}

// Reads at most 255 characters; longer control texts come back truncated.
std::string ItemText(CWnd& dlg, UINT id)
{
    char text[256] = {};
    dlg.GetDlgItemText(id, text, sizeof text);
    return text;
}

bool Enabled(CWnd& dlg, UINT id)
{
    return dlg.GetDlgItem(id)->IsWindowEnabled();
}

// Runs Step 1 with the open photo at path; step is called inside it.
int RunStep1(CMultiWork& work, const std::string& path, std::vector<std::string>& boxes,
             const std::function<int(CMultiPhotoSelectDlg&)>& step)
{
    // The select dialog starts from the open photo named by thePhotoDocument.m_path, so it is set
    // before DoModal and cleared afterwards for the following tests.
    std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "%s", path.c_str());
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDOK;
        // Lets the dialog finish its start-up work before step inspects it.
        qlafx::ProcessPendingEvents();
        // Whatever step returns is the hook's answer: kModalRun keeps the dialog running, another
        // value is handed back as the dialog's outcome.
        return step(static_cast<CMultiPhotoSelectDlg&>(*dialog));
    });
    CMultiPhotoSelectDlg dlg(&work, nullptr);
    const int answer = static_cast<int>(dlg.DoModal());
    thePhotoDocument.m_path[0] = '\0';
    return answer;
}

TEST_F(MultiDialogsTest, StepOneListsThePhotosAndCountsThem)
{
    CMultiNRWork work;
    if (!MakeCrops(work))
        GTEST_SKIP() << "corpus photo absent";
    const std::string paths[3] = {work.photos[0]->path, work.photos[1]->path, work.photos[2]->path};
    std::vector<std::string> boxes;
    const int answer = RunStep1(work, paths[0], boxes, [&](CMultiPhotoSelectDlg& d) {
        // With only the open photo listed, the count shows 1 and Next stays disabled until a
        // second photo is added.
        EXPECT_EQ(ItemText(d, IDC_MULTI_COUNT), "Need 2-256 photos, Now have 1:");
        EXPECT_FALSE(Enabled(d, IDOK));
        EXPECT_EQ(ItemText(d, IDC_MULTI_DESCRIPTION).substr(0, 25), "When using high ISO to sh");
        d.AddFile(paths[1].c_str());
        EXPECT_TRUE(Enabled(d, IDOK));
        d.AddFile(paths[2].c_str());
        // A duplicate path is refused with one box, counted in the boxes check after DoModal.
        d.AddFile(paths[2].c_str()); // refused: already listed
        EXPECT_EQ(ItemText(d, IDC_MULTI_COUNT), "Need 2-256 photos, Now have 3:");
        EXPECT_EQ(d.GetList().GetItemCount(), 3);
        EXPECT_STREQ(d.GetList().GetItem(1)->text, "crop1");
        EXPECT_TRUE(Enabled(d, IDC_MULTI_ADD));
        // Nothing is selected yet, so Del starts disabled.
        EXPECT_FALSE(Enabled(d, IDC_MULTI_DEL));
        SaveGrab(d, "multishot-step1.png");

        // The open photo cannot be removed; another one can.
        d.GetList().SelectItem(0, 0);
        // The test sends the selection-change notice itself after each SelectItem before checking
        // Del.
        d.SendMessage(WM_THUMBLIST_NOTIFY, ThumbListSelChange, 0);
        EXPECT_FALSE(Enabled(d, IDC_MULTI_DEL));
        d.GetList().SelectItem(0, 1);
        d.SendMessage(WM_THUMBLIST_NOTIFY, ThumbListSelChange, 0);
        EXPECT_TRUE(Enabled(d, IDC_MULTI_DEL));
        // Deletes the selected crop1 entry, so the work keeps the open photo and crop2.
        d.SendMessage(WM_COMMAND, IDC_MULTI_DEL, 0);
        EXPECT_EQ(ItemText(d, IDC_MULTI_COUNT), "Need 2-256 photos, Now have 2:");
        d.SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{"This image is in list already"});
    // ASSERT so that photos[1] below is not read past the end.
    ASSERT_EQ(work.PhotoCount(), 2);
    EXPECT_STREQ(work.photos[1]->name, "crop2");
}

TEST_F(MultiDialogsTest, StepOneEnablesAddAndNextAtTheBounds)
{
    CMultiNRWork nr;
    if (!MakeCrops(nr))
        GTEST_SKIP() << "corpus photo absent";
    const std::string paths[3] = {nr.photos[0]->path, nr.photos[1]->path, nr.photos[2]->path};
    std::vector<std::string> boxes;
    RunStep1(nr, paths[0], boxes, [&](CMultiPhotoSelectDlg& d) {
        // Appends 254 bare entries straight to the work, giving 255 with the open photo, without
        // writing 254 files.
        for (int i = 1; i < 255; ++i) {
            auto* p = new MergePhoto;
            std::snprintf(p->name, sizeof p->name, "listed%d", i);
            nr.photos.push_back(p);
        }
        // The 256th reaches the NR maximum: Add disables while Next stays enabled.
        d.AddFile(paths[1].c_str()); // the 256th
        EXPECT_EQ(ItemText(d, IDC_MULTI_COUNT), "Need 2-256 photos, Now have 256:");
        EXPECT_FALSE(Enabled(d, IDC_MULTI_ADD));
        EXPECT_TRUE(Enabled(d, IDOK));
        return IDCANCEL;
    });
    CMultiHDRWork hdr;
    // HDR allows at most 3, so Add disables after the third photo.
    RunStep1(hdr, paths[0], boxes, [&](CMultiPhotoSelectDlg& d) {
        d.AddFile(paths[1].c_str());
        EXPECT_TRUE(Enabled(d, IDC_MULTI_ADD));
        d.AddFile(paths[2].c_str());
        EXPECT_EQ(ItemText(d, IDC_MULTI_COUNT), "Need 2-3 photos, Now have 3:");
        EXPECT_FALSE(Enabled(d, IDC_MULTI_ADD));
        EXPECT_TRUE(Enabled(d, IDOK));
        return IDCANCEL;
    });
    // The HDR run starts from a fresh work, so the same paths are not reported as duplicates; no
    // box may appear in either run.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MultiDialogsTest, AnOpenPhotoTooSmallClosesStepOneWithTwoMessages)
{
    CQLImage small;
    // 500 x 700 fails the 600 x 600 minimum on width alone.
    small.Create(500, 700);
    const std::string path = (dir / "small.bmp").string();
    ASSERT_EQ(small.SaveToFile(path.c_str()), 0);
    CMultiNRWork work;
    std::vector<std::string> boxes;
    int shown = 0;
    const int answer = RunStep1(work, path, boxes, [&](CMultiPhotoSelectDlg&) { return ++shown, IDOK; });
    // The open photo's refusal closes Step 1 with IDCANCEL, after the size message and a general
    // add error, and leaves the work empty.
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(boxes, (std::vector<std::string>{"This function need big images at least 600x600",
                                               "Unexpected error when add file"}));
    EXPECT_EQ(work.PhotoCount(), 0);
}

TEST(AntiShakeStepRank, ReferenceIsTheMedianOrPhotoHalfN)
{
    // The table expects the first photo with exactly n/2 ranks strictly above its own, falling
    // back to n/2 when none has; for {7, 1, 4, 9}, n/2 = 2 and photo 2 (rank 4) has 7 and 9 above
    // it.
    struct Case {
        std::vector<ULONGLONG> ranks;
        int reference;
    } cases[] = {
        {{10, 20}, 0},       // two photos: the earlier (or darker) one
        {{20, 10}, 1},
        {{5, 5}, 1},         // same instant: nobody has exactly one later, so n/2
        {{1, 2, 3}, 1},
        {{3, 3, 3}, 1},
        {{7, 1, 4, 9}, 2},
        {{9, 9, 1, 1}, 2},   // the first with two higher
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAntiShakeStepDlg::ChooseByRank(c.ranks), c.reference) << c.ranks.size() << " " << c.ranks[0];
}

TEST(AntiShakeStepPrune, UnalignedPhotosGoAndTheReferenceStays)
{
    CMultiNRWork work;
    // Photos 0 and 2 are unaligned; photo 2 is then made the reference.
    const int aligned[5] = {0, 1, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        work.photos.push_back(new MergePhoto);
        work.photos.back()->aligned = aligned[i];
        std::snprintf(work.photos.back()->name, sizeof work.photos.back()->name, "p%d", i);
    }
    work.referenceIndex = 2; // not aligned, as the reference never is analysed
    work.photos[2]->aligned = 0;
    CAntiShakeStepDlg dlg(&work, nullptr);
    dlg.PruneUnaligned();
    // Only p0 goes: p2 stays as the reference despite aligned = 0, and referenceIndex drops from 2
    // to 1 because one photo before it was removed.
    ASSERT_EQ(work.PhotoCount(), 4);
    EXPECT_STREQ(work.photos[0]->name, "p1");
    EXPECT_STREQ(work.photos[work.referenceIndex]->name, "p2");
    EXPECT_EQ(work.referenceIndex, 1);
    EXPECT_STREQ(work.photos[3]->name, "p4");
}

// Steps 2 and 3 with the real alignment on three crops at known offsets.
TEST_F(MultiDialogsTest, RealCropsAlignInStepTwoAndMerge)
{
    CMultiNRWork work;
    if (!MakeCrops(work))
        GTEST_SKIP() << "corpus photo absent";
    const int shifts[3][2] = {{0, 0}, {14, 9}, {-11, 6}};
    // Clears the shifts MakeCrops stored, so step 2 must find them itself.
    for (MergePhoto* p : work.photos)
        p->transform[2] = p->transform[5] = 0;
    std::vector<std::string> boxes;
    bool grabbed = false;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDYES;
        EXPECT_EQ(ItemText(*dialog, IDC_SHAKE_STATUS), "Click 'Next' to start");
        // Without anti-shake the settings do not apply.
        dialog->CheckDlgButton(IDC_SHAKE_ENABLE, BST_UNCHECKED);
        // CheckDlgButton alone sends no BN_CLICKED, so the click is sent by hand to make the
        // dialog react to the new state.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHAKE_ENABLE, BN_CLICKED), 0);
        EXPECT_FALSE(Enabled(*dialog, IDC_SHAKE_RANGE));
        EXPECT_FALSE(Enabled(*dialog, IDC_SHAKE_ACCURACY));
        dialog->CheckDlgButton(IDC_SHAKE_ENABLE, BST_CHECKED);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHAKE_ENABLE, BN_CLICKED), 0);
        EXPECT_TRUE(Enabled(*dialog, IDC_SHAKE_RANGE));
        // Next starts the analysis; the dialog disables it while the analysis runs.
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(Enabled(*dialog, IDOK));
        // Grab during the last photo's analysis (its own 100 % resets the bar).
        PumpUntil([&] {
            return ItemText(*dialog, IDC_SHAKE_STATUS) == "Analyse shake for photo 3" || !::IsWindow(dialog->m_hWnd);
        });
        if (::IsWindow(dialog->m_hWnd)) {
            // Waits for the bar to reach 67 within the last photo's analysis, or for the dialog to
            // close; the grab is skipped if the dialog is gone.
            PumpUntil([&] { return dialog->SendDlgItemMessage(IDC_SHAKE_BAR, PBM_GETPOS) >= 67 || !::IsWindow(dialog->m_hWnd); }, 5000);
            if (::IsWindow(dialog->m_hWnd)) {
                SaveGrab(*dialog, "multishot-step2.png");
                grabbed = true;
            }
        }
        return qlafx::kModalRun;
    });
    CAntiShakeStepDlg step(&work, nullptr);
    ASSERT_EQ(step.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(grabbed);
    const int ref = work.referenceIndex;
    // The crops are written in order, so the middle one in creation rank is chosen; compare the
    // ChooseByRank table.
    EXPECT_EQ(ref, 1); // created second of three
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(work.photos[i]->aligned) << i;
        // Each transform maps the reference to photo i: for i = 0 with reference 1 it is (14 - 0,
        // 9 - 0) = (14, 9), within one pixel.
        EXPECT_NEAR(work.photos[i]->transform[2], shifts[ref][0] - shifts[i][0], 1.0) << i;
        EXPECT_NEAR(work.photos[i]->transform[5], shifts[ref][1] - shifts[i][1], 1.0) << i;
    }

    // Without a hook the progress dialog simply runs the merge to its end.
    qlafx::SetModalHook({});
    CMultiProgressDlg progress(&work, nullptr);
    ASSERT_EQ(progress.DoModal(), IDOK);
    UINT w = 0, h = 0;
    work.GetResult().GetSize(&w, &h);
    // Common area in the reference's frame: x in [14, 1174), y in [9, 896);
    // the corners of each uncovered strip trim a little more.
    EXPECT_LE(w, 1175u);
    EXPECT_GE(w, 1120u);
    EXPECT_LE(h, 887u);
    EXPECT_GE(h, 830u);
    // Alpha holds the coverage count; every sampled pixel of the cropped result must be covered by
    // all three photos.
    for (UINT y = 0; y < h; y += 5)
        for (UINT x = 0; x < w; x += 5)
            ASSERT_EQ(work.GetResult().GetPixel2(x, y).a, 3) << x << "," << y;
}

// The whole tool from the open photo to its undo step.
class MultiRunTest : public MultiDialogsTest {
protected:
    // Opens crop 0 and answers the steps: Step 1 adds crops 1 and 2, Step 2
    // starts the analysis, the progress dialog runs; before the merge
    // beforeMerge is called.
    BOOL RunTool(CMultiWork& work, std::vector<std::string>& boxes, const std::function<void()>& beforeMerge)
    {
        // A throwaway work used only to write the crop files and learn their paths.
        CMultiNRWork files;
        if (!MakeCrops(files))
            return -1;
        paths.clear();
        for (MergePhoto* p : files.photos)
            paths.push_back(p->path);
        CQLImageCodec codec;
        // Sets up the open photo as the shared document with a one-step history, as the tool
        // expects to find it.
        EXPECT_TRUE(codec.LoadFile(paths[0].c_str(), &thePhotoDocument.m_image));
        std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "%s", paths[0].c_str());
        thePhotoDocument.m_history.Reset();
        EXPECT_EQ(thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open"), 1);
        // Kept to check that a failed run leaves the open image untouched.
        original.DuplicateFrom(&thePhotoDocument.m_image);
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
            if (!dialog)
                return boxes.push_back(text ? text : ""), IDOK;
            // Step 1 gets crops 1 and 2 added, then falls through to the IDOK below; other dialogs
            // except progress get IDOK straight away.
            if (auto* select = dynamic_cast<CMultiPhotoSelectDlg*>(dialog)) {
                select->AddFile(paths[1].c_str());
                select->AddFile(paths[2].c_str());
            } else if (dynamic_cast<CMultiProgressDlg*>(dialog)) {
                // Runs just before the progress dialog starts its merge, so a test can disturb the
                // files the earlier steps already read.
                beforeMerge();
                return qlafx::kModalRun;
            }
            dialog->SendMessage(WM_COMMAND, IDOK, 0);
            return qlafx::kModalRun;
        });
        // The hook is removed and the path cleared right after, whatever Run returns.
        const BOOL done = work.Run();
        qlafx::SetModalHook({});
        thePhotoDocument.m_path[0] = '\0';
        return done;
    }
    // Compares byte size and then every byte of the document image against the copy taken before
    // the run.
    bool PhotoUnchanged() const
    {
        const CQLImage& now = thePhotoDocument.m_image;
        return now.GetAreaByteSize() == original.GetAreaByteSize() &&
               std::memcmp(now.GetBuffer(0, 0), original.GetBuffer(0, 0), now.GetAreaByteSize()) == 0;
    }

    std::vector<std::string> paths;
    CQLImage original;
};

TEST_F(MultiRunTest, NoiseReductionEndsInOneUndoStep)
{
    CMultiNRWork work;
    std::vector<std::string> boxes;
    const BOOL done = RunTool(work, boxes, [] {});
    if (done == -1)
        GTEST_SKIP() << "corpus photo absent";
    EXPECT_EQ(done, TRUE);
    EXPECT_TRUE(boxes.empty());
    // A successful run adds exactly one history step, named after the work.
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 2);
    char names[256] = {};
    EXPECT_STREQ(thePhotoDocument.m_history.GetActionText(sizeof names, names), "Open,Multi-NR,");
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    EXPECT_GT(w, 1100u);
    EXPECT_LT(w, 1200u);
}

TEST_F(MultiRunTest, APhotoThatVanishesLeavesPhotoAndHistoryUnchanged)
{
    CMultiASWork work;
    std::vector<std::string> boxes;
    // Deletes crop 2 after step 2 analysed it but before the merge reads it.
    const BOOL done = RunTool(work, boxes, [&] { std::filesystem::remove(paths[2]); });
    if (done == -1)
        GTEST_SKIP() << "corpus photo absent";
    EXPECT_EQ(done, FALSE);
    EXPECT_EQ(boxes, std::vector<std::string>{"Unexpected error"});
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
    // The failed merge must neither replace the image nor push a history step.
    EXPECT_TRUE(PhotoUnchanged());
}

TEST_F(MultiDialogsTest, ToolWindowOffersTheToolsAndClosesAfterOne)
{
    CMultiNRWork files;
    if (!MakeCrops(files))
        GTEST_SKIP() << "corpus photo absent";
    // The tool's Step 1 needs an open photo path.
    std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "%s", files.photos[0]->path);
    int step1Shown = 0;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) -> int {
        if (!dialog)
            return IDOK;
        // Step 1 is cancelled at once and only counted; the tool window's own loop continues.
        if (dynamic_cast<CMultiPhotoSelectDlg*>(dialog))
            return ++step1Shown, IDCANCEL;
        auto& d = static_cast<CMultiShootDlg&>(*dialog);
        CRect window;
        d.GetWindowRect(&window);
        // Fixed layout sizes of the tool window and its Cancel button.
        EXPECT_EQ(window.Width(), 490);
        CRect cancel;
        d.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        EXPECT_EQ(cancel.Width(), 465);
        for (CImgButton& b : d.m_buttons)
            EXPECT_NE(b.GetSafeHwnd(), nullptr);
        for (UINT id : {IDC_MULTI_NR, IDC_MULTI_AS, IDC_MULTI_HDR})
            EXPECT_TRUE(Enabled(d, id)) << id;
        SaveGrab(d, "multishot-tools.png");
        // Clicking the NR tool opens Step 1; the tool window then ends with IDOK even though that
        // step was cancelled.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MULTI_NR, BN_CLICKED), 0);
        return qlafx::kModalRun;
    });
    CMultiShootDlg dlg(nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(step1Shown, 1);
    thePhotoDocument.m_path[0] = '\0';
}

TEST(HDRDetailTables, EnhanceWidensTheSwing)
{
    BYTE bright[256], dark[256];
    // The table expects a swing a = (k - 128) * enhance / 200, truncated toward zero, subtracted
    // for bright and added for dark: at k = 255, a = 31, so 33 - 31 = 2 and 33 + 31 = 64.
    CHDRDetailDlg::BuildTables(33, 33, 50, bright, dark);
    struct Case {
        int k, bright, dark;
    } cases[] = {
        {0, 65, 1},     // a = -128 * 50 / 200 = -32
        {128, 33, 33},
        {255, 2, 64},   // a = 127 * 50 / 200 = 31
        {100, 40, 26},  // a = -28 * 50 / 200 = -7
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bright[c.k], c.bright) << c.k;
        EXPECT_EQ(dark[c.k], c.dark) << c.k;
    }
    CHDRDetailDlg::BuildTables(90, 0, 100, bright, dark);
    // Values are clamped to 0..100: 90 + 64 = 154 becomes 100 and 0 - 64 becomes 0.
    EXPECT_EQ(bright[0], 100); // 90 + 64 clamped
    EXPECT_EQ(dark[0], 0);     // -64 clamped
}

TEST(HDRDetailTables, RebalancingKeepsTheMovedShare)
{
    // The moved share is kept and the other two are rescaled in their own ratio to fill what it
    // leaves of 100: with shadow at 10, 90 is split 20 : 30, giving 36 and 54.
    struct Case {
        HDRShares before;
        UINT moved;
        HDRShares after;
    } cases[] = {
        {{33, 100, 33}, IDC_HDR_MIDTONE, {0, 100, 0}},
        {{100, 33, 33}, IDC_HDR_HIGHLIGHT, {100, 1, 0}},
        {{50, 33, 33}, IDC_HDR_HIGHLIGHT, {50, 25, 25}},
        {{20, 30, 10}, IDC_HDR_SHADOW, {36, 54, 10}},  // 90 in 2 : 3
        {{0, 50, 0}, IDC_HDR_MIDTONE, {0, 50, 0}},    // both 0: unchanged
    };
    for (const Case& c : cases) {
        const HDRShares s = CHDRDetailDlg::Rebalance(c.before, c.moved);
        EXPECT_EQ(s.highlight, c.after.highlight) << c.moved;
        EXPECT_EQ(s.midtone, c.after.midtone) << c.moved;
        EXPECT_EQ(s.shadow, c.after.shadow) << c.moved;
    }
}

TEST_F(MultiDialogsTest, HdrDetailPreviewsAndWritesTheWeights)
{
    CMultiHDRWork work;
    // Bracketed crops: photo 0 darker, photo 2 brighter, photo 1 the middle exposure.
    if (!MakeCrops(work, true))
        GTEST_SKIP() << "corpus photo absent";
    // Set by hand, since no step 2 runs here to choose a reference.
    work.referenceIndex = 1;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) -> int {
        if (!dialog)
            return IDOK;
        auto& d = static_cast<CHDRDetailDlg&>(*dialog);
        EXPECT_EQ(d.darkerPhoto, work.photos[0]);
        EXPECT_EQ(d.brighterPhoto, work.photos[2]);
        EXPECT_EQ(d.m_sliders[0].GetPos(), 33);
        EXPECT_EQ(d.m_sliders[1].GetPos(), 33);
        EXPECT_EQ(d.m_sliders[2].GetPos(), 33);
        // Initial positions of the three share sliders and of the fourth slider, which match the
        // arguments of the BuildTables table above.
        EXPECT_EQ(d.m_sliders[3].GetPos(), 50);
        UINT w = 0, h = 0;
        d.result.GetSize(&w, &h);
        // The preview result is 512 pixels wide.
        EXPECT_EQ(w, 512u);
        SaveGrab(d, "multishot-hdr.png");
        d.SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    CHDRDetailDlg dlg(&work, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Dark tones: the brighter photo 65, the darker 1, the reference 34.
    EXPECT_EQ(work.photos[2]->weights[0], 65);
    // These match BuildTables(33, 33, 50): bright 65 and dark 1 at k = 0; the reference takes the
    // rest, 100 - 65 - 1 = 34, and at k = 128 it is 100 - 33 - 33 = 34.
    EXPECT_EQ(work.photos[0]->weights[0], 1);
    EXPECT_EQ(work.photos[1]->weights[0], 34);
    EXPECT_EQ(work.photos[1]->weights[128], 34);
}

// A real bracketed pair through HDR: a merged photo with one step, or the
// refusal with the photo unchanged; never a hang or a half photo.
TEST_F(MultiRunTest, RealHdrPairMergesOrIsRefused)
{
    const std::string dirHdr = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/hdr/";
    const std::string no = dirHdr + "iphone_hdr_NO.jpg", yes = dirHdr + "iphone_hdr_YES.jpg";
    CQLImageCodec codec;
    // The first image of the pair becomes the open document; the second is added in Step 1.
    if (!std::filesystem::exists(no) || !codec.LoadFile(no.c_str(), &thePhotoDocument.m_image))
        GTEST_SKIP() << "corpus pair absent";
    std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "%s", no.c_str());
    thePhotoDocument.m_history.Reset();
    ASSERT_EQ(thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open"), 1);
    original.DuplicateFrom(&thePhotoDocument.m_image);
    std::vector<std::string> boxes;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) -> int {
        if (!dialog)
            return boxes.push_back(text ? text : ""), IDYES;
        if (auto* select = dynamic_cast<CMultiPhotoSelectDlg*>(dialog))
            select->AddFile(yes.c_str());
        // The progress dialog is left to run its merge; every other dialog gets IDOK.
        if (!dynamic_cast<CMultiProgressDlg*>(dialog))
            dialog->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    CMultiHDRWork work;
    const BOOL done = work.Run();
    qlafx::SetModalHook({});
    thePhotoDocument.m_path[0] = '\0';
    char names[256] = {};
    std::printf("HDR pair: %s\n", done ? "merged" : "refused");
    // Either outcome is accepted, but each must be whole: one new history step, or no change and
    // one refusal box.
    if (done) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_STREQ(thePhotoDocument.m_history.GetActionText(sizeof names, names), "Open,Multi-HDR,");
        UINT w = 0, h = 0, ow = 0, oh = 0;
        thePhotoDocument.m_image.GetSize(&w, &h);
        original.GetSize(&ow, &oh);
        EXPECT_GT(w, ow / 2);
        EXPECT_LE(w, ow);
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].substr(0, 40), "Can not find enough qualified photos to ");
        EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
        EXPECT_TRUE(PhotoUnchanged());
    }
}

}  // namespace
