// The rules every effect keeps, one row per effect class: input check,
// progress, cancel. A row is a name, a factory and a parameter block.
#include "algorithms/EffectAlgorithm.h"
#include "algorithms/AreaShrinkAlgorithm.h"
#include "algorithms/AutoEnhanceAlgorithm.h"
#include "algorithms/AutoExposureAlgorithm.h"
#include "algorithms/AutoGammaAlgorithm.h"
#include "algorithms/AutoLevelsAlgorithm.h"
#include "algorithms/EdgeAwareSmoothAlgorithm.h"
#include "algorithms/ResampleAlgorithm.h"
#include "algorithms/ResizeBySpecAlgorithm.h"
#include "algorithms/RotateFlipAlgorithm.h"
#include "algorithms/SeparableResizeAlgorithm.h"
#include "algorithms/MaskedGaussianBlurAlgorithm.h"
#include "algorithms/SmoothAlgorithm.h"
#include "algorithms/UnsharpMaskAlgorithm.h"
#include "algorithms/DescreenAlgorithm.h"
#include "algorithms/FftDenoiseAlgorithm.h"
#include "algorithms/ChannelMixerAlgorithm.h"
#include "algorithms/HueSaturationAlgorithm.h"
#include "algorithms/MonoToneAlgorithm.h"
#include "algorithms/PerspectiveAlgorithm.h"
#include "algorithms/ThresholdAlgorithm.h"
#include "algorithms/ToneBlendAlgorithm.h"
#include "algorithms/WhiteBalanceAlgorithm.h"
#include "algorithms/DefogAlgorithm.h"
#include "algorithms/DynamicRangeAlgorithm.h"
#include "algorithms/GradientFilterAlgorithm.h"
#include "algorithms/HighlightDiffuseAlgorithm.h"
#include "algorithms/HsbCurveAlgorithm.h"
#include "algorithms/LevelsAlgorithm.h"
#include "algorithms/SkinMaskAlgorithm.h"
#include "algorithms/AntiPurpleFringeAlgorithm.h"
#include "algorithms/AntiShakeAlgorithm.h"
#include "algorithms/BarrelDistortionAlgorithm.h"
#include "algorithms/FreeRotateAlgorithm.h"
#include "algorithms/VignetteCorrectionAlgorithm.h"
#include "algorithms/AdaptiveDenoiseAlgorithm.h"
#include "algorithms/DenoisePassAlgorithm.h"
#include "algorithms/NoiseReductionAlgorithm.h"
#include "algorithms/TiledDenoiseAlgorithm.h"
#include "algorithms/BoxMeanAlgorithm.h"
#include "algorithms/EdgeShrinkAlgorithm.h"
#include "algorithms/LoseFocusBlurAlgorithm.h"
#include "algorithms/ModifyShapeAlgorithm.h"
#include "algorithms/OverlayBlendAlgorithm.h"
#include "algorithms/SharpenTextureAlgorithm.h"
#include "algorithms/StarLightAlgorithm.h"
#include "algorithms/ContentAwareResizeAlgorithm.h"
#include "algorithms/InpaintAlgorithm.h"
#include "algorithms/AdvancedSkinCleanAlgorithm.h"
#include "algorithms/JpegSizeAlgorithm.h"
#include "algorithms/JpegSlimmingAlgorithm.h"
#include "algorithms/tests/EffectTestSupport.h"
#include "algorithms/tests/ThemeContractRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using effecttest::Bytes;

// One effect configuration: a test name, a factory that makes a fresh configured effect, and the
// raw bytes passed to Apply as its parameter block. The name is also the gtest instance suffix, so
// it must be unique and use only letters, digits and underscores.
struct EffectRow {
    std::string name;
    std::function<std::unique_ptr<EffectAlgorithm>()> make;
    std::vector<BYTE> params;
    // Source size for this row. Rows that need a larger picture set both numbers at the end of
    // their initializer, such as 300 x 250 for DescreenLumaTwice. The statics built inside rows
    // are 64 x 48 to match this default.
    int width = 64; // of the source
    int height = 48;
    friend std::ostream& operator<<(std::ostream& os, const EffectRow& row) { return os << row.name; }
};

// Returns a factory for T. The optional setup is captured by value and runs on each new object
// before it is upcast, so every call of make yields an identically configured effect.
template <class T>
std::function<std::unique_ptr<EffectAlgorithm>()> Make(std::function<void(T&)> setup = nullptr)
{
    return [setup] {
        auto fx = std::make_unique<T>();
        if (setup)
            setup(*fx);
        return std::unique_ptr<EffectAlgorithm>(std::move(fx));
    };
}

// Copies the raw bytes of a parameter struct into a vector, so each row owns its block and Apply
// sees a byte copy. Pointer members keep pointing at the statics built alongside them.
template <class P>
std::vector<BYTE> Block(const P& p)
{
    std::vector<BYTE> bytes(sizeof p);
    std::memcpy(bytes.data(), &p, sizeof p);
    return bytes;
}

const std::vector<EffectRow>& Rows()
{
    // Built once, on the first call, and shared by the parameterized suite and EffectOwnAlpha.
    // Lambdas that build a Block run here only once; setup lambdas run on every call of make.
    static const std::vector<EffectRow> rows = {
        {"ColorTheme", Make<ThemeContractPlayer>(), {}},
        {"FilmAspectAdjust", Make<FilmAspectAdjustAlgorithm>(), Block(FilmAspectParams{3, -20, 900, 20, 30, 0, 10})},
        {"FilmAspectAdjustLift", Make<FilmAspectAdjustAlgorithm>(), Block(FilmAspectParams{-4, 25, -700, -20, 0, 0, -15})},
        {"SmoothGaussian", Make<SmoothAlgorithm>(), Block(SmoothParams{5})},
        {"SmoothShrunk", Make<SmoothAlgorithm>(), Block(SmoothParams{50})},
        {"SmoothAlphaOnly", Make<SmoothAlgorithm>([](SmoothAlgorithm& s) { s.SetAlphaOnly(1); }), Block(SmoothParams{4})},
        {"SmoothMultiScale", Make<SmoothAlgorithm>([](SmoothAlgorithm& s) { s.SetMultiScaleMode(1); }),
         Block(SmoothParams{40})},
        {"SmoothMultiScaleAlpha",
         Make<SmoothAlgorithm>([](SmoothAlgorithm& s) {
             s.SetMultiScaleMode(1);
             s.SetAlphaOnly(1);
         }),
         Block(SmoothParams{9})},
        {"UnsharpMask", Make<UnsharpMaskAlgorithm>(), Block(UnsharpMaskParams{4, 100, 10})},
        {"MaskedGaussianBlur", Make<MaskedGaussianBlurAlgorithm>(), Block(MaskedBlurParams{6})},
        {"SeparableResize", Make<SeparableResizeAlgorithm>(), Block(ResizeParams{96, 72})},
        {"RotateFlip", Make<RotateFlipAlgorithm>(), Block(DWORD{RotateFlipAlgorithm::RotateRight})},
        {"AreaShrink", Make<AreaShrinkAlgorithm>(), Block(ResizeParams{30, 20})},
        {"EdgeAwareSmooth", Make<EdgeAwareSmoothAlgorithm>(), Block(1.5f)},
        {"AutoGamma",
         Make<AutoGammaAlgorithm>([](AutoGammaAlgorithm& a) {
             // Static so the pointer handed to AddImage stays valid after the lambda returns;
             // every effect this factory makes shares the mask and refills it.
             static CQLImage mask; // the source's size, every pixel measured
             effecttest::MakeFlat(mask, 64, 48, 0, 255);
             a.AddImage(&mask);
         }),
         {}},
        {"ResizeBySpec", Make<ResizeBySpecAlgorithm>(), Block(ResizeSpec{ResizeSpec::ExplicitSize, {96 | (72 << 16)}})},
        {"Resample", Make<ResampleAlgorithm>(), Block(ResizeParams{96, 72})},
        {"Descreen", Make<DescreenAlgorithm>(), Block(DescreenParams{0, 50, 0, 0})},
        {"DescreenLumaTwice", Make<DescreenAlgorithm>(), Block(DescreenParams{2, 100, 1, 1}), 300, 250},
        {"FftDenoise", Make<FftDenoiseAlgorithm>(), Block(INT{0})},
        {"FftDenoiseWithPicks", Make<FftDenoiseAlgorithm>(), Block(INT{0}), 560, 300},
        {"HueSaturation", Make<HueSaturationAlgorithm>(), Block(HueSaturationParams{30, -40, 20})},
        {"ToneBlendByHue", Make<ToneBlendAlgorithm>(), Block([] {
             static CQLImage reference; // the source's size
             effecttest::MakePattern(reference, 64, 48);
             ToneBlendParams p = {};
             p.mode = ToneBlendAlgorithm::ByHue;
             std::memset(p.weights, 200, sizeof p.weights);
             p.reference = &reference;
             return p;
         }())},
        {"WhiteBalanceDetect", Make<WhiteBalanceAlgorithm>(), Block(DWORD{0})},
        {"WhiteBalanceToneRange",
         Make<WhiteBalanceAlgorithm>([](WhiteBalanceAlgorithm& w) { w.SetToneRange(20, 60, 120, 200); }),
         Block(DWORD{0x00604080})},
        {"AutoWhiteBalance", Make<AutoWhiteBalanceAlgorithm>(), Block(INT{1})},
        {"ChannelMixer", Make<ChannelMixerAlgorithm>(),
         Block(ChannelMixerParams{0, {80, 20, 0, 5}, {10, 90, 0, 0}, {0, 30, 70, -5}, {0, 0, 0, 0}})},
        {"ChannelMixerLuma", Make<ChannelMixerAlgorithm>(),
         Block(ChannelMixerParams{1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {30, 60, 10, 8}})},
        {"ThresholdRamp", Make<ThresholdAlgorithm>(), Block(ThresholdParams{0, 100, 30, 0})},
        {"ThresholdAdaptive", Make<ThresholdAlgorithm>(), Block(ThresholdParams{1, 64, 16, 50})},
        {"ThresholdDiffusion", Make<ThresholdAlgorithm>(), Block(ThresholdParams{2, 0, 0, 0})},
        {"ThresholdHalftone", Make<ThresholdAlgorithm>(), Block(ThresholdParams{3, 0, 0, 0})},
        {"MonoTone", Make<MonoToneAlgorithm>(), Block(MonoToneParams{2, 77, 150, 29, 200, 10, 40, 160, 90, 60, 120, 255})},
        {"Perspective", Make<PerspectiveAlgorithm>(), Block(PerspectiveParams{{4, 4}, {60, 6}, {2, 44}, {58, 40}})},
        {"Levels16",
         Make<LevelsAlgorithm>([](LevelsAlgorithm& l) {
             static C16BitBitmap input; // 16-bit copy of a 64 x 48 pattern
             CQLImage pattern;
             effecttest::MakePattern(pattern, 64, 48);
             input.ConvertFromSimpleBitmap(&pattern, 0);
             // The pointer passed to SetAlgorithmInput must outlive this lambda, hence the static
             // bitmap.
             l.SetAlgorithmInput(&input);
         }),
         [] {
             // Identity table of kTableSize WORD entries where entry v holds v. Each entry copies
             // the first sizeof(WORD) bytes of the int, which is its low half on a little-endian
             // host.
             std::vector<BYTE> identity(LevelsAlgorithm::kTableSize * sizeof(WORD));
             for (int v = 0; v < LevelsAlgorithm::kTableSize; ++v)
                 std::memcpy(&identity[v * sizeof(WORD)], &v, sizeof(WORD));
             return identity;
         }()},
        {"SkinMask", Make<SkinMaskAlgorithm>(), {}},
        {"GradientFilterTint", Make<GradientFilterAlgorithm>(),
         Block(GradientFilterParams{1, 0, {0, 0, 255, 0}, {255, 0, 0, 0}, 20, 80, 60, 0.5})},
        {"GradientFilterGrey", Make<GradientFilterAlgorithm>(),
         Block(GradientFilterParams{0, 10, {0, 0, 0, 0}, {255, 255, 255, 0}, 30, 70, 50, 2.0})},
        {"HighlightDiffuse", Make<HighlightDiffuseAlgorithm>(), Block(HighlightDiffuseParams{8})},
        {"HsbCurve", Make<HsbCurveAlgorithm>(), Block([] {
             HsbCurveParams p = {};
             for (int h = 0; h < 256; ++h)
                 p.hueShift[h] = h / 20, p.saturationCurve[h] = 40, p.brightnessCurve[h] = -30;
             return p;
         }())},
        {"DynamicRange", Make<DynamicRangeAlgorithm>(), Block(DynamicRangeParams{128, 60, 128, 1, 1})},
        {"Defog", Make<DefogAlgorithm>(), Block(DefogParams{80})},
        {"FreeRotate", Make<FreeRotateAlgorithm>(), Block(0.3)},
        {"FreeRotateAutoCrop", Make<FreeRotateAlgorithm>([](FreeRotateAlgorithm& f) { f.SetAlgorithmInput(1); }),
         Block(-0.4)},
        {"BarrelDistortion", Make<BarrelDistortionAlgorithm>(), Block(INT{70})},
        {"VignetteCorrection", Make<VignetteCorrectionAlgorithm>(), Block(VignetteParams{32, 24, 20, 10})},
        {"AntiPurpleFringe", Make<AntiPurpleFringeAlgorithm>(), Block(AntiFringeParams{200, 9})},
        // The shot to align is an input of the same size: the row aligns a copy
        // of the source.
        {"AntiShake",
         [] {
             // Wraps AntiShake so the shot to align is the source itself. When both images are
             // present and distinct, the target is filled from the source before the base Apply
             // runs. With a null source or target the copy is skipped, and the base input check
             // decides.
             struct OnCopy : AntiShakeAlgorithm {
                 HRESULT Apply(const void* params) override
                 {
                     if (source && target && source != target)
                         target->DuplicateFrom(source);
                     return AntiShakeAlgorithm::Apply(params);
                 }
             };
             // Upcast to the base pointer type the row's factory must return.
             return std::unique_ptr<EffectAlgorithm>(std::make_unique<OnCopy>());
         },
         Block(AntiShakeParams{1, 0, 0}), 200, 160},
        {"NoiseReduction", Make<NoiseReductionAlgorithm>(), Block(NoiseReductionParams{5, 1})},
        {"DenoisePass", Make<DenoisePassAlgorithm>(), Block(DenoiseParams{2, 1})},
        {"TiledDenoise", Make<TiledDenoiseAlgorithm>(), Block(DenoiseParams{2, 1}), 600, 300},
        {"AdaptiveDenoise", Make<AdaptiveDenoiseAlgorithm>(), Block(AdaptiveDenoiseParams{1})},
        {"OverlayBlend",
         Make<OverlayBlendAlgorithm>([](OverlayBlendAlgorithm& a) {
             static CQLImage object;
             effecttest::MakePattern(object, 20, 10);
             // ClearImages first so the object is the only added image, whatever was added before.
             a.ClearImages();
             a.AddImage(&object);
         }),
         Block([] {
             OverlayBlendParams p{};
             // The overlay crosses two edges of the 64 x 48 source: its right edge (50 + 24 = 74 >
             // 64) and its top edge (y = -3). Shadow, bevel and outline are all switched on.
             p.x = 50, p.y = -3, p.width = 24, p.height = 12, p.mode = 6, p.opacity = 200;
             p.shadow = 1, p.shadowDx = 2, p.shadowDy = 2, p.shadowBlur = 2, p.shadowColour[3] = 180;
             p.bevel = 1, p.bevelDepth = 2, p.bevelMargin = 1, p.bevelStrength = 200, p.lightDirection = 1;
             p.outline = 1, p.outlineWidth = 1, p.outlineFade = 2, p.outlineColour = 0xC0FFFF00;
             return p;
         }())},
        {"BoxMean", Make<BoxMeanAlgorithm>(), Block(BoxMeanParams{4})},
        {"LoseFocusBlur", Make<LoseFocusBlurAlgorithm>(), Block([] {
             LoseFocusParams p{};
             p.radius = 3;
             for (int m = 0; m < 6; ++m)
                 for (int k = 0; k < 6; ++k)
                     p.aperture[128 * m + k] = (2 * m - 5) * (2 * m - 5) + (2 * k - 5) * (2 * k - 5) <= 36;
             return p;
         }())},
        {"LoseFocusBlurHighlights", Make<LoseFocusBlurAlgorithm>(), Block([] {
             LoseFocusParams p{};
             p.radius = 2;
             std::memset(p.aperture, 1, sizeof p.aperture);
             p.highlights = 1;
             return p;
         }())},
        {"EdgeShrink", Make<EdgeShrinkAlgorithm>(), Block(EdgeShrinkParams{200})},
        {"StarLight", Make<StarLightAlgorithm>(), Block([] {
             static CQLImage star;
             effecttest::MakeFlat(star, 8, 8, 255);
             // Static because only the pointer to the star goes into the byte block.
             return StarLightParams{&star, 100, 50, 1};
         }())},
        {"SharpenTexture", Make<SharpenTextureAlgorithm>(), Block(SharpenTextureParams{70})},
        {"ModifyShape",
         Make<ModifyShapeAlgorithm>([](ModifyShapeAlgorithm& a) {
             std::vector<float> grid(2 * 8 * 6);
             // The 2 * 8 * 6 floats cycle through -3, -2, ..., 3 by i % 7 - 3, so the grid values
             // are neither zero nor uniform.
             for (std::size_t i = 0; i < grid.size(); ++i)
                 grid[i] = static_cast<float>(i % 7) - 3.0f;
             a.SetWarpGrid(grid.data(), 8, 8, 6);
         }),
         {}},
        {"ContentAwareResize", Make<ContentAwareResizeAlgorithm>(), Block(ContentAwareResizeParams{40, 48, 0, nullptr, 0})},
        {"Inpaint", Make<InpaintAlgorithm>(), Block([] {
             static CQLChannel hole; // 64 x 48 with an 8 x 8 hole in the middle
             hole.Create(64, 48);
             for (int y = 0; y < 48; ++y)
                 for (int x = 0; x < 64; ++x)
                     hole.Set(x, y, x >= 28 && x < 36 && y >= 20 && y < 28 ? 255 : 0);
             // The channel is static so the pointer copied into the block stays valid for every
             // run.
             return InpaintParams{&hole, 4, 0, 1};
         }())},
        {"AutoLevels", Make<AutoLevelsAlgorithm>(), Block(INT{0})},
        {"AutoLevelsLinked", Make<AutoLevelsAlgorithm>(), Block(INT{1})},
        {"AutoExposure", Make<AutoExposureAlgorithm>(), Block(INT{0})},
        {"AutoExposureLuma", Make<AutoExposureAlgorithm>(), Block(INT{1})},
        {"AutoEnhanceBalanced", Make<AutoEnhanceAlgorithm>(), Block(INT{0})},
        {"AutoEnhancePortrait", Make<AutoEnhanceAlgorithm>(), Block(INT{1})},
        {"AutoEnhanceStrong", Make<AutoEnhanceAlgorithm>(), Block(INT{2})},
        {"JpegSize", Make<JpegSizeAlgorithm>(), Block(INT{85})},
        {"AdvancedSkinClean", Make<AdvancedSkinCleanAlgorithm>(), Block(AdvancedSkinCleanParams{40, 60, 20, 0, 0, 1, 80, 0})},
        {"AdvancedSkinCleanMaskedBlur", Make<AdvancedSkinCleanAlgorithm>(),
         Block(AdvancedSkinCleanParams{20, 45, -20, 3, 1, 0, 150, 0})},
        {"JpegSlimmingMeasure", Make<JpegSlimmingAlgorithm>(), Block([] {
             JpegSlimSettings p;
             p.resizeMode = 0, p.flags = JpegSlimSettings::kMeasure | JpegSlimSettings::kNoWrite;
             return p;
         }())},
        {"JpegSlimmingFull", Make<JpegSlimmingAlgorithm>(), Block([] {
             JpegSlimSettings p;
             p.chromaOption = 2, p.adaptive = 1, p.dctDenoise = 1, p.smoothPercent = 40;
             p.resizeMode = 1, p.resizeLength = 40, p.sizeMode = 2, p.targetKB = 1;
             p.flags = JpegSlimSettings::kMeasure | JpegSlimSettings::kNoWrite;
             return p;
         }())},
    };
    return rows;
}

// The callback sees the running effect through these (one test runs at a time).
thread_local std::vector<int> g_contractReports;
// The effect that Run is driving, so the callback can cancel it. It is null outside Run, so a late
// report cancels nothing.
thread_local EffectAlgorithm* g_running = nullptr;
thread_local int g_cancelAt = 0; // 0: never; -1: at the first report; else at that value

// Logs each report and, when g_cancelAt asks for it, calls Cancel on the running effect from
// inside the callback, in the middle of the run.
int RecordContract(int code, int value)
{
    EXPECT_EQ(code, 1);
    g_contractReports.push_back(value);
    // The g_cancelAt > 0 test stops the value 0 from matching a report of 0, so 0 means never.
    if (g_running && (g_cancelAt == -1 || (g_cancelAt > 0 && value == g_cancelAt)))
        g_running->Cancel();
    return 0;
}

class EffectContract : public ::testing::TestWithParam<EffectRow> {
protected:
    // Builds the source at the row's size and resets the shared callback state so nothing carries
    // over from the previous row.
    void SetUp() override
    {
        effecttest::MakePattern(source, GetParam().width, GetParam().height);
        g_contractReports.clear();
        g_running = nullptr;
        g_cancelAt = 0;
    }

    // ForgetLastProgress comes first because the last value is per thread. Without it, a first
    // report equal to the previous run's last one would be dropped from the log, for example 0
    // after an earlier run ended at 0.
    HRESULT Run(EffectAlgorithm& fx, CQLImage* src, CQLImage* dst, int low, int high)
    {
        effecttest::ForgetLastProgress();
        g_contractReports.clear();
        g_running = &fx;
        fx.SetImages(src, dst);
        fx.SetRange(low, high);
        fx.SetCallback(RecordContract);
        const HRESULT hr = fx.Apply(GetParam().params.data());
        // Cleared so reports after this run cannot cancel an object that may already be destroyed.
        g_running = nullptr;
        return hr;
    }

    CQLImage source;
};

// Each failing call must leave the target's bytes and its 3 x 2 size as they were; a null target
// must fail too.
TEST_P(EffectContract, NoSourceOrNoPixelsFailsAndLeavesTheTargetAlone)
{
    CQLImage target, empty;
    effecttest::MakeFlat(target, 3, 2, 77, 66);
    const std::vector<BYTE> before = Bytes(target);
    auto fx = GetParam().make();
    EXPECT_EQ(Run(*fx, nullptr, &target, 0, 100), E_FAIL);
    EXPECT_EQ(Bytes(target), before);
    EXPECT_EQ(Run(*fx, &empty, &target, 0, 100), E_FAIL);
    EXPECT_EQ(Bytes(target), before);
    UINT w = 0, h = 0;
    target.GetSize(&w, &h);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(Run(*fx, &source, nullptr, 0, 100), E_FAIL);
}

TEST_P(EffectContract, ProgressRisesWithinTheRangeAndEndsAtItsTop)
{
    CQLImage target;
    auto fx = GetParam().make();
    ASSERT_EQ(Run(*fx, &source, &target, 10, 70), 0);
    ASSERT_FALSE(g_contractReports.empty());
    // Every report lies in 10..70 and must rise strictly. The base drops a value equal to the last
    // one, while a lower value is still sent and fails here.
    for (std::size_t i = 0; i < g_contractReports.size(); ++i) {
        EXPECT_GE(g_contractReports[i], 10);
        EXPECT_LE(g_contractReports[i], 70);
        if (i > 0) {
            EXPECT_GT(g_contractReports[i], g_contractReports[i - 1]) << "report " << i;
        }
    }
    // The last report must be the top of the range, which is what a report of 100% maps to in
    // 10..70.
    EXPECT_EQ(g_contractReports.back(), 70);
}

TEST_P(EffectContract, CancelDuringTheRunFails)
{
    CQLImage target;
    auto fx = GetParam().make();
    // -1 cancels at the first report, so an effect that reports and then checks the flag must
    // return E_FAIL.
    g_cancelAt = -1;
    EXPECT_EQ(Run(*fx, &source, &target, 0, 100), E_FAIL);
}

TEST_P(EffectContract, CancelAfterTheLastCheckDoesNotStopTheNextRun)
{
    CQLImage clean, target;
    auto reference = GetParam().make();
    // A run on a fresh object gives the bytes that an uncancelled run produces.
    ASSERT_EQ(Run(*reference, &source, &clean, 0, 100), 0);

    auto fx = GetParam().make();
    // The result of this run is not checked; the cancel may still be pending when it returns.
    g_cancelAt = 100; // arrives with the last report
    Run(*fx, &source, &target, 0, 100);
    g_cancelAt = 0;
    // Same object again: Apply drops the leftover cancel, so this run must succeed and match the
    // reference byte for byte.
    ASSERT_EQ(Run(*fx, &source, &target, 0, 100), 0);
    EXPECT_EQ(Bytes(target), Bytes(clean));
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectContract, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<EffectRow>& info) { return info.param.name; });

// A photo with transparency of its own (a PNG with alpha) through the effects
// that use the fourth byte as scratch: the result, and the photo itself, keep
// every pixel's alpha.
TEST(EffectOwnAlpha, ScratchEffectsGiveThePicturesAlphaBack)
{
    // Rows are picked from Rows() by name. A name that matches no row is never run, so these
    // strings must stay in step with the table.
    const std::vector<std::string> names = {"AutoLevels",   "AutoLevelsLinked", "AutoExposure",
                                            "AutoExposureLuma", "DynamicRange", "AntiPurpleFringe"};
    for (const EffectRow& row : Rows()) {
        if (std::find(names.begin(), names.end(), row.name) == names.end())
            continue;
        SCOPED_TRACE(row.name);
        CQLImage source, target;
        effecttest::MakePattern(source, row.width, row.height);
        source.SetOwnAlpha(true);
        // The snapshot is taken after SetOwnAlpha, so both the target and the source are compared
        // with the alpha the photo has on entry.
        const std::vector<BYTE> before = Bytes(source);
        auto fx = row.make();
        fx->SetImages(&source, &target);
        ASSERT_EQ(fx->Apply(row.params.data()), 0);
        const std::vector<BYTE> after = Bytes(target), sourceAfter = Bytes(source);
        ASSERT_EQ(after.size(), before.size());
        int changed = 0, sourceChanged = 0;
        // Starts at index 3 and steps by 4, reading the alpha byte of each four-byte pixel in the
        // layout Bytes returns.
        for (std::size_t i = 3; i < before.size(); i += 4) {
            changed += after[i] != before[i];
            sourceChanged += sourceAfter[i] != before[i];
        }
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(sourceChanged, 0) << "the photo itself lost its alpha";
        // The target must also carry the own-alpha mark, not only the same alpha values.
        EXPECT_TRUE(target.HasOwnAlpha());
    }
}

} // namespace
