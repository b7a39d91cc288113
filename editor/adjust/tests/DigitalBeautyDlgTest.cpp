// The skin-tone step of Digital Beauty: the brightening and pinking
// routines against hand-computed pixels, the job chain, choosing and
// "&Next>", a failing job, the three-step command, and a grab.
#include "AdjustTestSupport.h"

#include "editor/adjust/DigitalBeautyDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/SkinEffectDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/retouch/PictureSize.h"
#include "editor/ui/AlgorithmThread.h"
#include "imagecore/Simd.h"
#include "platform/afx/QtBridge.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using adjusttest::PumpUntil;
using adjusttest::SamePixels;

// One row of the brightening table: a grey level, the mask that goes into the target's alpha, and
// the level every colour channel should reach.
struct PixelCase {
    BYTE value, mask, expected;
};

// Fills a 3 by 2 source and target with the same grey, with sourceAlpha in the source and the mask
// in the target's alpha, runs the routine through a FilterHost and returns the bottom-right pixel.
// With inPlace the target is both input and output, so the source and its alpha are never read.
CPixel RunRoutine(FilterHost::Function fn, BYTE value, BYTE mask, BYTE sourceAlpha, bool inPlace)
{
    CQLImage source, target;
    source.Create(3, 2);
    target.Create(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            source.PutPixel(x, y, CPixel{value, value, value, sourceAlpha});
            target.PutPixel(x, y, CPixel{value, value, value, mask});
        }
    FilterHost host;
    host.SetImages(inPlace ? &target : &source, &target);
    // The routine goes to Apply as an untyped pointer, and 0 is its success code.
    EXPECT_EQ(host.Apply(reinterpret_cast<void*>(fn)), 0);
    return target.GetPixel2(2, 1);
}

TEST(DigitalBeautyRoutines, BrightenMixesThePowerCurveByHalfTheMask)
{
    // G[100] = 138, G[50] = 88, G[200] = 217; h = mask / 2.
    const PixelCase cases[] = {
        {100, 255, 118}, {100, 2, 100}, {0, 255, 0}, {255, 255, 255}, {50, 128, 59},
        {200, 1, 200},   // mask 1: untouched
        {200, 0, 200},
    };
    // Worked case: for value 100 and mask 255, h is 127, and (138 * 127 + 128 * 100) / 255 = 30326
    // / 255 truncates to 118. For mask 2, h is 1, and 25538 / 255 gives 100 again.
    for (const PixelCase& c : cases) {
        // Not in place, so the colours come from the source and alpha 77 marks where the source's
        // alpha was copied.
        const CPixel p = RunRoutine(&digitalbeauty::Brighten, c.value, c.mask, 77, false);
        EXPECT_EQ(p.b, c.expected) << int(c.value) << " m" << int(c.mask);
        EXPECT_EQ(p.g, c.expected);
        EXPECT_EQ(p.r, c.expected);
        // The source's alpha where the mask worked, else the mask stays.
        EXPECT_EQ(p.a, c.mask > 1 ? 77 : c.mask);
    }
}

TEST(DigitalBeautyRoutines, PinkLowersRedAndGreenAndRaisesBlue)
{
    // One row of the pinking table: grey level, mask, the expected red and green, and the expected
    // blue.
    struct Case {
        BYTE value, mask, redGreen, blue;
    };
    const Case cases[] = {
        {100, 255, 91, 105}, {100, 0, 100, 100}, {100, 1, 99, 100}, {0, 255, 0, 0}, {255, 255, 255, 255},
        {30, 128, 23, 30},
    };
    // Worked case: value 100 with mask 255 lowers red and green by 2325 / 255 = 9 to 91, and
    // raises blue by 1500 / 255 = 5 to 105. With mask 1, red gives 25491 / 255 = 99, so truncation
    // moves it by one while blue stays at 100.
    for (const Case& c : cases) {
        // Pink works in place and reads only the target, so the source alpha of 0 plays no part,
        // and the mask in alpha must come back unchanged.
        const CPixel p = RunRoutine(&digitalbeauty::Pink, c.value, c.mask, 0, true);
        EXPECT_EQ(p.r, c.redGreen) << int(c.value) << " m" << int(c.mask);
        EXPECT_EQ(p.g, c.redGreen);
        EXPECT_EQ(p.b, c.blue);
        EXPECT_EQ(p.a, c.mask);
    }
}

TEST(DigitalBeautyRoutines, ImagesOfAnotherSizeFail)
{
    // The widths differ, 4 against 3, so Apply must fail with E_FAIL rather than touch either
    // image.
    CQLImage source, target;
    source.Create(4, 4);
    target.Create(3, 4);
    FilterHost host;
    host.SetImages(&source, &target);
    EXPECT_EQ(host.Apply(reinterpret_cast<void*>(&digitalbeauty::Brighten)), E_FAIL);
}

// The routines' formulas as written, one pixel at a time.
CPixel BrightenedPixel(CPixel s, CPixel t)
{
    // Masks 0 and 1 leave the target pixel as it is, alpha included, so no source colour or alpha
    // gets through.
    if (t.a <= 1)
        return t;
    // Halving the mask means a full mask of 255 mixes in only 127 parts of the curve out of 255.
    const int h = t.a / 2;
    auto mix = [h](int v) {
        // Power curve with exponent 0.65, scaled to 0..255 and truncated. It lifts mid-tones, for
        // example 100 becomes 138.
        const int g = static_cast<int>(std::pow(v / 255.0, 0.65) * 255);
        // Weighted average of the curve and the original value, with integer division that
        // truncates. The weights add up to 255, so the result stays within a byte.
        return static_cast<BYTE>((g * h + (255 - h) * v) / 255);
    };
    // The colours come from the source, and so does the alpha, which replaces the mask.
    return CPixel{mix(s.b), mix(s.g), mix(s.r), s.a};
}

CPixel PinkedPixel(CPixel t)
{
    const int m = t.a;
    auto down = [m](int v) {
        // The drop (3825 - 15v) / 255 equals 15 * (255 - v) / 255. Black would lose 15 and is
        // clamped to 0, while 255 loses nothing.
        const int lowered = std::max(0, v - (3825 - 15 * v) / 255);
        // Mixes the lowered and original values by the full mask, from 0 (none) to 255 (all).
        return static_cast<BYTE>((m * lowered + v * (255 - m)) / 255);
    };
    // Blue gains 15 * b / 255, at most 15, capped at 255.
    const int raised = std::min(255, t.b + 15 * t.b / 255);
    // The same mask mix for blue. Green and red are lowered, and the mask stays in alpha.
    return CPixel{static_cast<BYTE>(((255 - m) * t.b + m * raised) / 255), down(t.g), down(t.r), t.a};
}

// Runs both routines on source and target copies and compares every pixel
// with the formulas, on each vector path the processor has.
void ExpectFormulas(const CQLImage& source, const CQLImage& target)
{
    // The checks use the target's size. Source and target are always built the same size by the
    // callers.
    const SIZE size = PictureSize(target);
    // Three ceilings: scalar, Avx2, and the level numbered one above Avx2. Every vector path the
    // processor offers is compared with the same formulas.
    for (const auto level : {imagecore::SimdLevel::Scalar, imagecore::SimdLevel::Avx2,
                             static_cast<imagecore::SimdLevel>(static_cast<int>(imagecore::SimdLevel::Avx2) + 1)}) {
        // Holds the vector-level ceiling for this pass only. It is restored when the loop body
        // ends.
        imagecore::ScopedSimdCeiling ceiling(level);
        SCOPED_TRACE(testing::Message() << "width " << size.cx << " ceiling " << static_cast<int>(level)
                                        << " byte tables " << imagecore::ActiveAvx512());
        CQLImage bright, pink;
        // Fresh copies of the target for each pass, so one ceiling's output never feeds the next.
        ASSERT_TRUE(bright.DuplicateFrom(&target) && pink.DuplicateFrom(&target));
        FilterHost host;
        // SetImages takes non-const pointers, hence the cast. Brighten reads colours from the
        // source and the mask from the bright copy.
        host.SetImages(const_cast<CQLImage*>(&source), &bright);
        ASSERT_EQ(host.Apply(reinterpret_cast<void*>(&digitalbeauty::Brighten)), 0);
        // Pink runs in place on its own copy.
        host.SetImages(&pink, &pink);
        ASSERT_EQ(host.Apply(reinterpret_cast<void*>(&digitalbeauty::Pink)), 0);
        // Once five pixels are wrong, the x loop stops at every later row, so a broken path
        // reports a handful of failures instead of thousands.
        int wrong = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx && wrong < 5; ++x) {
                const CPixel s = source.GetPixel2(x, y), t = target.GetPixel2(x, y);
                const CPixel b = bright.GetPixel2(x, y), p = pink.GetPixel2(x, y);
                const CPixel wb = BrightenedPixel(s, t), wp = PinkedPixel(t);
                const bool brightOk = b.b == wb.b && b.g == wb.g && b.r == wb.r && b.a == wb.a;
                const bool pinkOk = p.b == wp.b && p.g == wp.g && p.r == wp.r && p.a == wp.a;
                wrong += !brightOk || !pinkOk;
                EXPECT_TRUE(brightOk) << "brighten at " << x << "," << y << " source " << int(s.b) << "," << int(s.g)
                                      << "," << int(s.r) << " mask " << int(t.a) << " gave " << int(b.b) << ","
                                      << int(b.g) << "," << int(b.r) << "," << int(b.a);
                EXPECT_TRUE(pinkOk) << "pink at " << x << "," << y << " value " << int(t.b) << "," << int(t.g) << ","
                                    << int(t.r) << " mask " << int(t.a) << " gave " << int(p.b) << "," << int(p.g)
                                    << "," << int(p.r);
            }
    }
}

TEST(DigitalBeautyRoutines, EveryMaskAndValueFollowsTheFormulas)
{
    // Row m has mask m; across a row each channel takes every value, each
    // channel shifted so that a mix-up of channels shows.
    constexpr int kWidth = 259;
    CQLImage source, target;
    // 259 columns cover every byte value in each channel, with three more left over as a tail past
    // 256. Source alpha varies with x so that copying it shows.
    shelltest::MakeImage(&source, kWidth, 256, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x), static_cast<BYTE>(x + 85), static_cast<BYTE>(x + 170),
                      static_cast<BYTE>(x * 7 + y)};
    });
    // Target channels are shifted differently from the source's, and its alpha, the mask, equals
    // the row number. The 256 rows therefore give masks 0 to 255.
    shelltest::MakeImage(&target, kWidth, 256, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x + 170), static_cast<BYTE>(x), static_cast<BYTE>(x + 85),
                      static_cast<BYTE>(y)};
    });
    ExpectFormulas(source, target);
}

TEST(DigitalBeautyRoutines, RandomImagesOfOddWidthsFollowTheFormulas)
{
    // Masks of 0 and 1 in runs as well, where the vector paths skip.
    for (const int width : {1, 7, 15, 17, 31, 33, 63, 65, 1001}) {
        // Seeded by the width, so each width draws the same pixels on every run.
        std::mt19937 rng(static_cast<unsigned>(width));
        auto random = [&rng](int x, int) {
            const unsigned v = rng();
            // Columns fall in blocks of 40. Every third block, starting with the first, gets alpha
            // 0 or 1 only. Widths below 40, such as 33, lie wholly in block 0, so their masks are
            // all idle.
            const BYTE a = (x / 40) % 3 == 0 ? static_cast<BYTE>(v >> 24 & 1) : static_cast<BYTE>(v >> 24);
            return CPixel{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), a};
        };
        CQLImage source, target;
        // Both images draw from one generator in turn, so the target's pixels differ from the
        // source's.
        shelltest::MakeImage(&source, width, 9, random);
        shelltest::MakeImage(&target, width, 9, random);
        ExpectFormulas(source, target);
    }
}

TEST(DigitalBeautyRoutines, OneOddPixelAmongLightWorkingOnesFollowsTheFormulas)
{
    // Light skin where every mask works, but in row y the pixel at y % 8 of
    // each run of eight is idle (rows 0 to 15, mask 0 or 1) or has one
    // channel below 32 (rows 16 to 39, blue, green or red).
    CQLImage source, target;
    // Values run from 40 to 239, so every channel is light unless changed below.
    auto light = [](int x, int y) { return static_cast<BYTE>(40 + (x * 37 + y * 11) % 200); };
    shelltest::MakeImage(&source, 24, 40, [&](int x, int y) {
        CPixel p{light(x, y), light(x + 1, y), light(x + 2, y), static_cast<BYTE>(x * 9 + y)};
        BYTE* channels[3] = {&p.b, &p.g, &p.r};
        // Rows 16 to 23 change blue, 24 to 31 green and 32 to 39 red, each at the column where x %
        // 8 equals y % 8, to a value (y + x) % 32 below 32.
        if (y >= 16 && x % 8 == y % 8)
            *channels[(y - 16) / 8] = static_cast<BYTE>((y + x) % 32);
        return p;
    });
    shelltest::MakeImage(&target, 24, 40, [&](int x, int y) {
        // At the odd pixel, rows 0 to 7 get mask 0 and rows 8 to 15 get mask 1. Elsewhere the mask
        // is 100 + x + y, at most 162, so it never wraps.
        const BYTE mask = y < 16 && x % 8 == y % 8 ? static_cast<BYTE>(y / 8) : static_cast<BYTE>(100 + x + y);
        // Swapping x and y in light() keeps the target's colours apart from the source's.
        return CPixel{light(y, x), light(y + 1, x), light(y + 2, x), mask};
    });
    ExpectFormulas(source, target);
}

// What the routines report, as a FilterHost on the algorithm thread sends it.
std::vector<int> g_progress;

// Only code 1 carries a progress value. Any other code is ignored, and 0 is returned for every
// call.
int RecordProgress(int code, int value)
{
    if (code == 1)
        g_progress.push_back(value);
    return 0;
}

TEST(DigitalBeautyRoutines, ProgressRisesWhileTheRowsAreDoneAndEndsAtOneHundred)
{
    CQLImage source, target;
    // A large image, so the routines report progress several times before they finish.
    shelltest::MakeImage(&source, 1500, 1000, [](int x, int y) {
        return CPixel{static_cast<BYTE>(x), static_cast<BYTE>(y), 90, 255};
    });
    // The copy keeps alpha 255, so the mask works on every pixel and no row is skipped.
    target.DuplicateFrom(&source);
    for (FilterHost::Function fn : {&digitalbeauty::Brighten, &digitalbeauty::Pink}) {
        FilterHost host;
        host.SetCallback(&RecordProgress);
        host.Progress(0);  // no value is left over from an earlier run on this thread
        g_progress.clear();
        host.SetImages(&source, &target);
        ASSERT_EQ(host.Apply(reinterpret_cast<void*>(fn)), 0);
        ASSERT_GE(g_progress.size(), 2u);
        // With less_equal as the order, two equal neighbours count as out of order. This check
        // therefore demands strictly rising values.
        EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end(), std::less_equal<int>()));
        EXPECT_GT(g_progress.front(), 0);
        EXPECT_EQ(g_progress.back(), 100);
    }
    // Left empty so that nothing carries into later tests.
    g_progress.clear();
}

// A job that always fails, standing in for the skin mask.
class FailingJob : public EffectAlgorithm {
public:
    // Fails without doing any work, so the chain stops at its first job.
    HRESULT Apply(const void*) override { return E_FAIL; }
};

class DigitalBeautyDlgTest : public adjusttest::AdjustDialogTest {
protected:
    // Wraps the test's work as the fixture's m_work. A window that is not a CDigitalBeautyDlg gets
    // IDCANCEL, and the result of RunDigitalBeautyDlg is returned.
    int Run(std::function<int(CDigitalBeautyDlg*)> work)
    {
        m_work = [work](CWnd* dialog) {
            auto* dlg = dynamic_cast<CDigitalBeautyDlg*>(dialog);
            return dlg ? work(dlg) : IDCANCEL;
        };
        return RunDigitalBeautyDlg(m_frame);
    }
    // Skin-coloured blocks on a blue background, so that the mask has both.
    void OpenSkinPhoto(int w, int h)
    {
        // The middle half of the columns is skin-coloured and the rest is a blue-heavy background.
        // Both keep alpha 200, which later checks expect to survive.
        shelltest::MakeImage(&thePhotoDocument.m_image, w, h, [w](int x, int y) {
            const bool skin = x > w / 4 && x < w * 3 / 4;
            return skin ? CPixel{static_cast<BYTE>(120 + y % 7), 150, static_cast<BYTE>(210 - x % 5), 200}
                        : CPixel{200, 90, 40, 200};
        });
        // The history is reset to one "Open" step, so later counts start from 1.
        thePhotoDocument.m_history.Reset();
        thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open");
    }
    // Compares blue, green and red only. Alpha is left out because the variants and the photo may
    // differ there.
    static bool SameColours(const CQLImage& a, const CQLImage& b, int x, int y)
    {
        const CPixel p = a.GetPixel2(x, y), q = b.GetPixel2(x, y);
        return p.b == q.b && p.g == q.g && p.r == q.r;
    }
};

TEST_F(DigitalBeautyDlgTest, ChainRunsFiveJobsInOrderAndNextCopiesTheChosenColours)
{
    OpenSkinPhoto(160, 120);
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    CQLImage chosen;
    const int result = Run([&](CDigitalBeautyDlg* dlg) {
        // While the chain runs, OK and the last view stay disabled.
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(dlg->m_views[3].IsWindowEnabled());
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        // Each job's tag and its progress band. The bands meet end to end and cover 0 to 100.
        const std::vector<std::vector<int>> expected = {
            {0, 0, 20}, {1, 20, 40}, {2, 40, 50}, {3, 50, 75}, {4, 75, 100}};
        EXPECT_EQ(dlg->m_jobs.size(), expected.size());
        for (size_t i = 0; i < dlg->m_jobs.size() && i < expected.size(); ++i)
            EXPECT_EQ((std::vector<int>{dlg->m_jobs[i].tag, dlg->m_jobs[i].low, dlg->m_jobs[i].high}), expected[i]);
        // Where the smoothed mask is 0 every variant is the photo.
        int outside = 0, changed = 0;
        // m_variants[1] serves as the mask here: its alpha marks where the effect may act.
        const CQLImage& mask = dlg->m_variants[1];
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                if (mask.GetPixel2(x, y).a == 0) {
                    ++outside;
                    // Every variant, the mask image included, must keep the photo's colours
                    // wherever the mask is 0.
                    for (const CQLImage& v : dlg->m_variants)
                        EXPECT_TRUE(SameColours(v, before, x, y)) << x << "," << y;
                } else if (!SameColours(dlg->m_variants[2], before, x, y)) {
                    ++changed;
                }
            }
        EXPECT_GT(outside, 0);
        EXPECT_GT(changed, 0);
        // View button 3 selects choice 3. The checks after the dialog closes expect the photo to
        // take the colours of m_variants[2].
        dlg->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST + 3, 0);
        EXPECT_EQ(dlg->m_variantChoice, 3);
        chosen.DuplicateFrom(&dlg->m_variants[2]);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDOK);
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 160; x += 5) {
            EXPECT_TRUE(SameColours(thePhotoDocument.m_image, chosen, x, y));
            // Only colours are copied back. The photo's alpha of 200 must remain.
            EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(x, y).a, 200);  // the photo's alpha stays
        }
}

TEST_F(DigitalBeautyDlgTest, OriginalThenNextLeavesThePhoto)
{
    OpenSkinPhoto(120, 90);
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    const int result = Run([&](CDigitalBeautyDlg* dlg) {
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
        // View 1 is chosen and then view 0. The last choice counts, so OK must leave the photo
        // pixel for pixel as it was.
        dlg->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST + 1, 0);
        dlg->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST, 0);
        EXPECT_EQ(dlg->m_variantChoice, 0);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(SamePixels(thePhotoDocument.m_image, before));
}

TEST_F(DigitalBeautyDlgTest, FailingJobStopsTheChainWithItsMessage)
{
    OpenSkinPhoto(120, 90);
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    FailingJob failing;
    // Set by hand rather than through Run, because the failing job must be installed on the dialog
    // before DoModal.
    m_work = [&](CWnd* dialog) {
        auto* dlg = dynamic_cast<CDigitalBeautyDlg*>(dialog);
        if (!dlg)
            return IDCANCEL;
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
        // Only the first job was started, so the chain stopped at the failure.
        EXPECT_EQ(dlg->m_jobs.size(), 1u);
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        // Views 1 to 3 are neither ready nor enabled, and clicking them must leave the choice at
        // 0.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_FALSE(dlg->VariantReady(i));
            EXPECT_FALSE(dlg->m_views[i].IsWindowEnabled());
            dlg->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST + i, 0);
        }
        EXPECT_EQ(dlg->m_variantChoice, 0);
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return qlafx::kModalRun;
    };
    // Built directly so that SetMaskAlgorithm can put the failing job in place of the skin mask
    // before the chain starts.
    CDigitalBeautyDlg dialog(m_frame);
    dialog.SetMaskAlgorithm(&failing);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The failure shows exactly one message box.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Unexpected error");
    EXPECT_TRUE(SamePixels(thePhotoDocument.m_image, before));
}

TEST_F(DigitalBeautyDlgTest, CancelDuringTheChainWaitsAndKeepsThePhoto)
{
    // A large photo, so the chain is still running when the handler first sees the dialog.
    OpenSkinPhoto(900, 700);
    CQLImage before;
    before.DuplicateFrom(&thePhotoDocument.m_image);
    const int result = Run([](CDigitalBeautyDlg* dlg) {
        EXPECT_TRUE(dlg->IsRunning());
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(result, IDCANCEL);
    // After Cancel returns, the algorithm thread is idle. The dialog waited for the running job
    // rather than leaving it behind.
    EXPECT_FALSE(theAlgorithmThread.IsBusy());
    EXPECT_TRUE(SamePixels(thePhotoDocument.m_image, before));
}

// The three steps: how each ends, and what the photo and its history hold.
TEST_F(DigitalBeautyDlgTest, CommandPushesOneStepOrPutsThePhotoBack)
{
    struct Case {
        const char* name;
        // The step at which Cancel is pressed, 1 to 3.
        int cancelAtStep;  // 0: none
    };
    for (const Case& c : {Case{"all steps", 0}, Case{"cancel in step 1", 1}, Case{"cancel in step 2", 2},
                          Case{"cancel in step 3", 3}}) {
        SCOPED_TRACE(c.name);
        OpenSkinPhoto(160, 120);
        CQLImage before;
        before.DuplicateFrom(&thePhotoDocument.m_image);
        std::vector<int> steps;
        m_work = [&](CWnd* dialog) {
            // Step 1 is the spot eraser in wizard mode, with the "Digital Beauty" caption and a
            // hidden OK. It is clicked at the photo's centre and then moved on with
            // IDC_CLICK_NEXT.
            if (auto* spots = dynamic_cast<CEraseSpotsDlg*>(dialog)) {
                steps.push_back(1);
                EXPECT_TRUE(spots->m_wizard);
                char caption[64] = {};
                spots->GetWindowText(caption, sizeof caption);
                EXPECT_STREQ(caption, "Digital Beauty");
                EXPECT_FALSE(spots->GetDlgItem(IDOK)->IsWindowVisible());
                spots->OnImageClick(80, 60);
                spots->SendMessage(WM_COMMAND, c.cancelAtStep == 1 ? IDCANCEL : IDC_CLICK_NEXT, 0);
            } else if (auto* tone = dynamic_cast<CDigitalBeautyDlg*>(dialog)) {
                steps.push_back(2);
                EXPECT_TRUE(PumpUntil([&] { return !tone->IsRunning(); }));
                // Step 2 picks view 1 once the chain is done, so OK has a variant to commit.
                tone->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST + 1, 0);
                tone->SendMessage(WM_COMMAND, c.cancelAtStep == 2 ? IDCANCEL : IDOK, 0);
            } else if (auto* effects = dynamic_cast<CSkinEffectDlg*>(dialog)) {
                steps.push_back(3);
                effects->SendMessage(WM_COMMAND, c.cancelAtStep == 3 ? IDCANCEL : IDOK, 0);
            }
            return qlafx::kModalRun;
        };
        const int result = RunDigitalBeauty(m_frame);
        // The steps reached: up to the one cancelled, or all three.
        const int last = c.cancelAtStep ? c.cancelAtStep : 3;
        std::vector<int> expected;
        for (int s = 1; s <= last; ++s)
            expected.push_back(s);
        EXPECT_EQ(steps, expected);
        // A cancel at any step, even the third after two steps have changed the photo, leaves the
        // photo pixel-identical and the history at its single "Open" step.
        if (c.cancelAtStep) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
            EXPECT_TRUE(SamePixels(thePhotoDocument.m_image, before));
        } else {
            EXPECT_EQ(result, IDOK);
            // All three steps together add exactly one history step.
            ASSERT_EQ(thePhotoDocument.m_history.GetCount(), 2);
            char text[256] = {};
            EXPECT_STREQ(thePhotoDocument.m_history.GetActionText(sizeof text, text), "Open,Digital Beauty,");
            EXPECT_FALSE(SamePixels(thePhotoDocument.m_image, before));
        }
    }
}

TEST_F(DigitalBeautyDlgTest, Grab)
{
    // Skipped when the corpus photo is not on disk.
    if (!OpenCorpusPhoto("exif-samples/jpg/exif-org/canon-ixus.jpg"))
        GTEST_SKIP() << "corpus photo absent";
    // A fixed frame size keeps grabs comparable between runs.
    m_frame->MoveWindow(0, 0, 1100, 760);
    std::string grab;
    Run([&](CDigitalBeautyDlg* dlg) {
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        dlg->SendMessage(WM_COMMAND, IDC_BEAUTY_VIEW_FIRST + 3, 0);
        // Forces every child to paint before the grab, so the chosen view shows in the picture.
        dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        qlafx::ProcessPendingEvents();
        grab = shelltest::SaveGrab(dlg->GetWidget()->grab().toImage(), "adjust-digitalbeauty");
        return IDCANCEL;
    });
    EXPECT_FALSE(grab.empty());
}

}  // namespace
