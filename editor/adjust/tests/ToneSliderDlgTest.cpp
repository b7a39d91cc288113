// The slider dialogs of the tone group on the open photo: their controls,
// their results against the effects run directly, OK with its undo step,
// the two-stage chain of automatic processing, and grabs on corpus photos.
#include "ToneTestSupport.h"

#include "algorithms/ColorTheme.h"
#include "algorithms/ColorThemeAlgorithm.h"
#include "editor/adjust/AutoProcessDlg.h"
#include "editor/adjust/BrightnessContrastDlg.h"
#include "editor/adjust/ChannelMixerDlg.h"
#include "editor/adjust/DynamicRangeDlg.h"
#include "editor/adjust/ThresholdDlg.h"
#include "editor/adjust/ToneFunctions.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/PromptForText.h"

#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using adjusttest::PumpUntil;
using adjusttest::SamePixels;

// Corpus photo shared by most of the grabs below.
constexpr char kOlympus[] = "exif-samples/jpg/exif-org/olympus-c960.jpg";

void OpenTestPhoto()
{
    // Makes a 160×90 gradient: the first channel is x (0–159), the second 2y + 40 (40–218) and the
    // third 255 − x, all within a byte, with opaque alpha.
    shelltest::MakeImage(&thePhotoDocument.m_image, 160, 90, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x), static_cast<BYTE>(y * 2 + 40), static_cast<BYTE>(255 - x), 255};
    });
    // An opening step in history lets tests measure the step that OK adds.
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open");
}

bool OpenCorpus(const char* path)
{
    // Returns false when the photo cannot be loaded, so the caller can skip the test.
    if (!shelltest::LoadCorpusPhoto(path, &thePhotoDocument.m_image))
        return false;
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open");
    return true;
}

void Settle(CFilterDlg* dlg)
{
    // Fails the test if the dialog's preview job does not finish within PumpUntil's wait.
    EXPECT_TRUE(PumpUntil([&] { return !dlg->JobPending(); }));
}

// Moves a slider and lets it go as the mouse does.
void Release(CFilterDlg* dlg, UINT id, int pos)
{
    // Sets the position with a redraw, then sends the NM_RELEASEDCAPTURE notification a trackbar
    // sends when the mouse lets go; the dialog reacts to that notification, so setting the
    // position alone is not enough.
    dlg->SendDlgItemMessage(id, TBM_SETPOS, TRUE, pos);
    NMHDR nm{dlg->GetDlgItem(id)->m_hWnd, id, NM_RELEASEDCAPTURE};
    dlg->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
    Settle(dlg);
}

void Click(CWnd* dlg, UINT id)
{
    // Sends BN_CLICKED with the control's window handle, as a real click would.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->m_hWnd));
}

void Choose(CFilterDlg* dlg, UINT id, int index)
{
    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand to make the dialog
    // react to the new choice.
    dlg->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index));
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->m_hWnd));
    Settle(dlg);
}

void Grab(CWnd* dlg, const char* name)
{
    // Drains pending events first so the grab shows the finished paint.
    qlafx::ProcessPendingEvents();
    EXPECT_FALSE(shelltest::SaveGrab(dlg->GetWidget()->grab().toImage(), name).empty());
}

int Cancel(CWnd* dlg)
{
    // The dialog's result comes from the IDCANCEL sent here; kModalRun, also returned after OK is
    // sent, lets that command decide the dialog's result.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    return qlafx::kModalRun;
}

// --- Brightness and Contrast ---------------------------------------------

using BrightnessContrastDlgTest = adjusttest::ToneDialogTest<CBrightnessContrastDlg>;

TEST_F(BrightnessContrastDlgTest, OkAppliesTheTableWithOneUndoStep)
{
    OpenTestPhoto();
    CQLImage expected;
    BYTE table[256];
    // The expected image is built by running the same tone table directly on the photo, so OK must
    // leave identical pixels.
    tone::BrightnessContrastTable(30, -40, table);
    ASSERT_TRUE(tone::ApplyTable(thePhotoDocument.m_image, &expected, table));
    const int steps = thePhotoDocument.m_history.GetCount();
    bool previewAtOpening = false;
    RunCommand(32812, [&](CBrightnessContrastDlg* dlg) {
        // A preview job is already pending when the work first gets the dialog, so it is read
        // before Settle.
        previewAtOpening = dlg->JobPending();
        Settle(dlg);
        Release(dlg, IDC_BC_BRIGHTNESS, 30);
        Release(dlg, IDC_BC_CONTRAST, -40);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_TRUE(previewAtOpening);
    EXPECT_TRUE(SamePixels(expected, thePhotoDocument.m_image));
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), steps + 1);
}

TEST_F(BrightnessContrastDlgTest, GrabOfACorpusPhoto)
{
    if (!OpenCorpus(kOlympus))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    RunCommand(32812, [&](CBrightnessContrastDlg* dlg) {
        Settle(dlg);
        Release(dlg, IDC_BC_BRIGHTNESS, 30);
        Release(dlg, IDC_BC_CONTRAST, 20);
        EXPECT_FALSE(SamePixels(dlg->result, thePhotoDocument.m_image));
        Grab(dlg, "adjust-brightness");
        return Cancel(dlg);
    });
}

// --- Threshold / BW -------------------------------------------------------

using ThresholdDlgTest = adjusttest::ToneDialogTest<CThresholdDlg>;

TEST_F(ThresholdDlgTest, MethodEnablesItsSlidersAndSetsItsDefaults)
{
    OpenTestPhoto();
    struct Row {
        int method;
        bool level, transition, region;
        int levelPos, transitionPos;  // -1: left as it was
    };
    // Sliders are first moved to 99 and 9, so a method that sets defaults shows its own values
    // while a method marked -1 leaves those two positions untouched.
    const Row rows[] = {
        {0, true, true, false, 128, 0},
        {1, true, true, true, 64, 16},
        {2, false, false, false, -1, -1},
        {3, false, false, false, -1, -1},
    };
    RunCommand(32904, [&](CThresholdDlg* dlg) {
        Settle(dlg);
        for (const Row& r : rows) {
            Release(dlg, IDC_THRESHOLD_LEVEL, 99);
            Release(dlg, IDC_THRESHOLD_TRANSITION, 9);
            Choose(dlg, IDC_THRESHOLD_METHOD, r.method);
            EXPECT_EQ(dlg->GetDlgItem(IDC_THRESHOLD_LEVEL)->IsWindowEnabled() != FALSE, r.level) << r.method;
            EXPECT_EQ(dlg->GetDlgItem(IDC_THRESHOLD_TRANSITION)->IsWindowEnabled() != FALSE, r.transition) << r.method;
            EXPECT_EQ(dlg->GetDlgItem(IDC_THRESHOLD_REGION)->IsWindowEnabled() != FALSE, r.region) << r.method;
            EXPECT_EQ(dlg->SliderPos(IDC_THRESHOLD_LEVEL), r.levelPos < 0 ? 99 : r.levelPos) << r.method;
            EXPECT_EQ(dlg->SliderPos(IDC_THRESHOLD_TRANSITION), r.transitionPos < 0 ? 9 : r.transitionPos) << r.method;
            EXPECT_EQ(dlg->params.mode, r.method);
        }
        return Cancel(dlg);
    });
}

TEST_F(ThresholdDlgTest, GrabOfACorpusPhoto)
{
    if (!OpenCorpus(kOlympus))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    RunCommand(32904, [&](CThresholdDlg* dlg) {
        Settle(dlg);
        Release(dlg, IDC_THRESHOLD_TRANSITION, 0);
        const CQLImage& r = dlg->result;
        // Starts false for an empty result, so a missing image cannot pass; every 4-byte pixel
        // must have three equal bytes that are 0 or 255.
        bool onlyBlackAndWhite = r.GetAreaByteSize() != 0;
        for (UINT i = 0; onlyBlackAndWhite && i < r.GetAreaByteSize(); i += 4) {
            const BYTE* p = r.GetBuffer(0, 0) + i;
            onlyBlackAndWhite = p[0] == p[1] && p[1] == p[2] && (p[0] == 0 || p[0] == 255);
        }
        EXPECT_TRUE(onlyBlackAndWhite);
        Grab(dlg, "adjust-threshold");
        return Cancel(dlg);
    });
}

// --- Channel Mixer --------------------------------------------------------

class ChannelMixerDlgTest : public adjusttest::ToneDialogTest<CChannelMixerDlg> {
protected:
    // Answers the prompt that asking for a theme name brings up by typing "mix" and pressing OK,
    // which gives the file name ColorTheme/mix.cth; any other dialog is cancelled.
    int OtherDialog(CWnd* dialog) override
    {
        if (dialog->GetDlgItem(IDC_PROMPT_EDIT)) {
            dialog->SetDlgItemText(IDC_PROMPT_EDIT, "mix");
            dialog->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
            return qlafx::kModalRun;
        }
        return IDCANCEL;
    }
    static void SetRow(CChannelMixerDlg* dlg, int r, int g, int b, int c)
    {
        // Each release waits for its preview, so the four sliders end with one finished result.
        Release(dlg, IDC_MIXER_R, r);
        Release(dlg, IDC_MIXER_G, g);
        Release(dlg, IDC_MIXER_B, b);
        Release(dlg, IDC_MIXER_CONSTANT, c);
    }
};

TEST_F(ChannelMixerDlgTest, SlidersShowAndStoreTheRowOfTheOutputAndMode)
{
    OpenTestPhoto();
    struct Row {
        int output;  // combo index, or -1 for "Replace brightness"
        INT ChannelMixerParams::*row;
        INT defaults[4];
    };
    // The outputs are visited in this order and the last row switches to brightness mode, which
    // later checks rely on.
    const Row rows[] = {
        {0, nullptr, {100, 0, 0, 0}},
        {1, nullptr, {0, 100, 0, 0}},
        {2, nullptr, {0, 0, 100, 0}},
        {-1, nullptr, {30, 60, 10, 0}},
    };
    RunCommand(32899, [&](CChannelMixerDlg* dlg) {
        Settle(dlg);
        for (const Row& r : rows) {
            if (r.output < 0) {
                Click(dlg, IDC_MIXER_BRIGHTNESS);
            } else {
                Click(dlg, IDC_MIXER_RGB);
                Choose(dlg, IDC_MIXER_OUTPUT, r.output);
            }
            Settle(dlg);
            EXPECT_EQ(dlg->GetDlgItem(IDC_MIXER_OUTPUT)->IsWindowEnabled() != FALSE, r.output >= 0);
            const UINT ids[4] = {IDC_MIXER_R, IDC_MIXER_G, IDC_MIXER_B, IDC_MIXER_CONSTANT};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(dlg->SliderPos(ids[i]), r.defaults[i]) << r.output << " slider " << i;
            // Writes 10 + output into the first slider, so the rows store 10, 11, 12 and, for
            // brightness, 10 − 1 = 9, values that can be told apart below.
            SetRow(dlg, 10 + r.output, 20, 30, 40);
            const INT* stored = dlg->ShownRow();
            EXPECT_EQ(stored[0], 10 + r.output);
            EXPECT_EQ(stored[3], 40);
        }
        // Every row kept its own values; "Reset" restores them and keeps the mode.
        EXPECT_EQ(dlg->mixer.red[0], 10);
        EXPECT_EQ(dlg->mixer.green[0], 11);
        EXPECT_EQ(dlg->mixer.blue[0], 12);
        EXPECT_EQ(dlg->mixer.luma[0], 9);
        // Reset restores the defaults of every row (red back to 100, and the brightness row's
        // second slider at 60) but keeps mode 1, the brightness mode chosen last.
        Click(dlg, IDC_MIXER_RESET);
        Settle(dlg);
        EXPECT_EQ(dlg->mode, 1);
        EXPECT_EQ(dlg->SliderPos(IDC_MIXER_G), 60);
        EXPECT_EQ(dlg->mixer.red[0], 100);
        return Cancel(dlg);
    });
}

TEST_F(ChannelMixerDlgTest, SavedThemeStepPlaysLikeTheDialog)
{
    OpenTestPhoto();
    bool same = false;
    RunCommand(32899, [&](CChannelMixerDlg* dlg) {
        Settle(dlg);
        Choose(dlg, IDC_MIXER_OUTPUT, 1);
        SetRow(dlg, 40, 50, 10, 5);
        const std::string program = theAppSettings.m_programFolder;
        // Points the program folder at the test folder so the theme is written there, then
        // restores it right after the save.
        std::snprintf(theAppSettings.m_programFolder, sizeof theAppSettings.m_programFolder, "%s", m_folder.Path().c_str());
        Click(dlg, IDC_MIXER_SAVE_THEME);
        std::snprintf(theAppSettings.m_programFolder, sizeof theAppSettings.m_programFolder, "%s", program.c_str());
        ColorTheme theme;
        EXPECT_TRUE(theme.Load(m_folder.Path() + "ColorTheme/mix.cth", true));
        CQLImage played;
        ColorThemeAlgorithm player;
        player.SetImages(&thePhotoDocument.m_image, &played);
        // Replaying the saved theme on the photo must give exactly the dialog's preview, so the
        // file keeps every value the dialog uses.
        EXPECT_EQ(player.Apply(&theme), 0);
        same = SamePixels(played, dlg->result);
        return Cancel(dlg);
    });
    EXPECT_TRUE(same);
}

TEST_F(ChannelMixerDlgTest, ThemeThatCannotBeSavedSaysWhereAndWhy)
{
    OpenTestPhoto();
    // A plain file where the theme folder should be: nothing can be written.
    std::FILE* blocker = std::fopen((m_folder.Path() + "ColorTheme").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    RunCommand(32899, [&](CChannelMixerDlg* dlg) {
        Settle(dlg);
        const std::string program = theAppSettings.m_programFolder;
        std::snprintf(theAppSettings.m_programFolder, sizeof theAppSettings.m_programFolder, "%s", m_folder.Path().c_str());
        Click(dlg, IDC_MIXER_SAVE_THEME);
        std::snprintf(theAppSettings.m_programFolder, sizeof theAppSettings.m_programFolder, "%s", program.c_str());
        return Cancel(dlg);
    });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Can not save file!\n" + m_folder.Path() + "ColorTheme/mix.cth\n" + std::strerror(ENOTDIR));
}

TEST_F(ChannelMixerDlgTest, GrabOfACorpusPhoto)
{
    if (!OpenCorpus(kOlympus))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    RunCommand(32899, [&](CChannelMixerDlg* dlg) {
        Settle(dlg);
        // With the weights 0, 100, 0, 0 the mixed output copies another channel; sizes are
        // compared first so the byte loop cannot run past the source.
        SetRow(dlg, 0, 100, 0, 0);
        const CQLImage& r = dlg->result;
        const CQLImage& s = thePhotoDocument.m_image;
        bool redIsGreen = r.GetAreaByteSize() == s.GetAreaByteSize();
        for (UINT i = 0; redIsGreen && i < r.GetAreaByteSize(); i += 4)
            redIsGreen = r.GetBuffer(0, 0)[i + 2] == s.GetBuffer(0, 0)[i + 1];
        EXPECT_TRUE(redIsGreen);
        Grab(dlg, "adjust-channelmixer");
        return Cancel(dlg);
    });
}

// --- Enhance Dynamic Range -------------------------------------------------

using DynamicRangeDlgTest = adjusttest::ToneDialogTest<CDynamicRangeDlg>;

TEST_F(DynamicRangeDlgTest, OkLiftsShadowsAndLeavesThePhotosAlphaAlone)
{
    shelltest::MakeImage(&thePhotoDocument.m_image, 120, 80, [](int x, int y) {
        // A dark image (values 0–29 and 0–19) gives the shadows something to lift; alpha 200 shows
        // whether the effect touches alpha.
        return CPixel{static_cast<BYTE>(x / 4), static_cast<BYTE>(y / 4), static_cast<BYTE>(20), 200};
    });
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open");
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    RunCommand(32849, [&](CDynamicRangeDlg* dlg) {
        Settle(dlg);
        // Previews run on the photo; it must not change under the dialog.
        EXPECT_TRUE(SamePixels(before, thePhotoDocument.m_image));
        // Default settings are a shadow amount of 50 with highlights off.
        EXPECT_EQ(dlg->params.shadowAmount, 50);
        EXPECT_EQ(dlg->params.highlightOn, 0);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    long long before_sum = 0, after_sum = 0;
    // Summing byte 1 over all pixels shows the lift, while every alpha must still be 200.
    for (UINT i = 0; i < before.GetAreaByteSize(); i += 4) {
        before_sum += before.GetBuffer(0, 0)[i + 1];
        after_sum += thePhotoDocument.m_image.GetBuffer(0, 0)[i + 1];
        ASSERT_EQ(thePhotoDocument.m_image.GetBuffer(0, 0)[i + 3], 200);
    }
    EXPECT_GT(after_sum, before_sum);
}

TEST_F(DynamicRangeDlgTest, GrabOfACorpusPhoto)
{
    if (!OpenCorpus("exif-samples/jpg/hdr/canon_hdr_NO.jpg"))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    RunCommand(32849, [&](CDynamicRangeDlg* dlg) {
        Settle(dlg);
        Release(dlg, IDC_DYNAMIC_HIGHLIGHT, 40);
        EXPECT_FALSE(SamePixels(dlg->result, thePhotoDocument.m_image));
        Grab(dlg, "adjust-dynamicrange");
        return Cancel(dlg);
    });
}

// --- TRY Automatic Processing ----------------------------------------------

using AutoProcessDlgTest = adjusttest::ToneDialogTest<CAutoProcessDlg>;

// What the two stages give when run directly.
CQLImage ChainResult(INT type)
{
    // Runs white balance into an intermediate image and then enhancement on it, both with the same
    // image type; each Apply must return 0.
    CQLImage between, result;
    AutoWhiteBalanceAlgorithm balance;
    balance.SetImages(&thePhotoDocument.m_image, &between);
    EXPECT_EQ(balance.Apply(&type), 0);
    AutoEnhanceAlgorithm enhance;
    enhance.SetImages(&between, &result);
    EXPECT_EQ(enhance.Apply(&type), 0);
    return result;
}

TEST_F(AutoProcessDlgTest, TheChainRunsBothStagesAndRestartsOnAChange)
{
    OpenTestPhoto();
    const CQLImage night = ChainResult(2);
    const CQLImage normal = ChainResult(0);
    bool nightSame = false, restartedSame = false;
    // The expected images are computed before the dialog opens, while the photo is still
    // untouched.
    m_work = [&](CAutoProcessDlg* dlg) {
        Settle(dlg);
        EXPECT_TRUE(SamePixels(normal, dlg->result));
        Click(dlg, IDC_AUTO_NIGHT);
        Settle(dlg);
        nightSame = SamePixels(night, dlg->result);
        // A change while the first stage runs: the chain starts again.
        Click(dlg, IDC_AUTO_PORTRAIT);
        Click(dlg, IDC_AUTO_NORMAL);
        Settle(dlg);
        restartedSame = SamePixels(normal, dlg->result);
        EXPECT_EQ(dlg->imageType, 0);
        return Cancel(dlg);
    };
    EXPECT_EQ(RunAutoProcessDlg(nullptr), IDCANCEL);
    EXPECT_TRUE(nightSame);
    EXPECT_TRUE(restartedSame);
}

TEST_F(AutoProcessDlgTest, AFailingStageEndsTheChainAndOkKeepsThePhoto)
{
    OpenTestPhoto();
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    const int steps = thePhotoDocument.m_history.GetCount();
    m_work = [&](CAutoProcessDlg* dlg) {
        Settle(dlg);
        // An image type the enhancement refuses makes the second stage fail.
        dlg->imageType = 7;
        // UpdatePreview restarts the chain with the refused type; once it settles no job is left,
        // and OK must show a message box instead of changing the photo or history.
        dlg->UpdatePreview();
        Settle(dlg);
        EXPECT_FALSE(dlg->JobPending());
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(m_boxes.empty());
        return Cancel(dlg);
    };
    RunAutoProcessDlg(nullptr);
    EXPECT_TRUE(SamePixels(before, thePhotoDocument.m_image));
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), steps);
}

TEST_F(AutoProcessDlgTest, GrabOfACorpusPhoto)
{
    if (!OpenCorpus(kOlympus))
        GTEST_SKIP() << "corpus photo absent";
    m_frame->MoveWindow(0, 0, 1100, 760);
    m_work = [&](CAutoProcessDlg* dlg) {
        Settle(dlg);
        Click(dlg, IDC_AUTO_NIGHT);
        Settle(dlg);
        EXPECT_FALSE(SamePixels(dlg->result, thePhotoDocument.m_image));
        Grab(dlg, "adjust-autoprocess");
        return Cancel(dlg);
    };
    RunAutoProcessDlg(nullptr);
}

}  // namespace
