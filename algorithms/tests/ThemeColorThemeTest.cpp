/*
 * Covers two parts of colour themes. The first is the file format: a header of
 * ColorTheme::HeaderSize bytes holding a 256-byte name and a count byte at offset 256, then steps
 * of ColorThemeStep::Size bytes, each an int32 type followed by a payload. The second is
 * ColorThemeAlgorithm, which plays the steps on an image. ThemeFile builds raw bytes for Parse,
 * and the Theme helper builds a theme in memory. The ThemePlayer fixture sets the amount and the
 * images before each Apply and reuses one target. Nested effect steps are checked against running
 * the same effect class directly on the same intermediate image.
 */
#include "algorithms/ChannelMixerAlgorithm.h"
#include "algorithms/ColorTheme.h"
#include "algorithms/ColorThemeAlgorithm.h"
#include "algorithms/FilmAspectAdjustAlgorithm.h"
#include "algorithms/HsbCurveAlgorithm.h"
#include "algorithms/MonoToneAlgorithm.h"
#include "algorithms/tests/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using effecttest::Bytes;

// ---- the file reader ------------------------------------------------------

// A file: header with name and declared count, then `whole` steps whose type
// is 10 + i and whose payload starts with i, then `extra` more bytes.
std::vector<BYTE> ThemeFile(const char* name, int declared, int whole, std::size_t extra = 0)
{
    // The buffer is zero-filled, so the unused name bytes act as the terminating NUL and the
    // reserved bytes stay zero; two whole steps make HeaderSize + 2 * Size bytes.
    std::vector<BYTE> f(ColorTheme::HeaderSize + whole * ColorThemeStep::Size + extra, 0);
    std::memcpy(f.data(), name, std::strlen(name));
    // The declared count sits right after the 256-byte name and need not match the steps that
    // actually follow.
    f[256] = static_cast<BYTE>(declared);
    for (int i = 0; i < whole; ++i) {
        BYTE* s = f.data() + ColorTheme::HeaderSize + i * ColorThemeStep::Size;
        // The type takes the first of the step's four type bytes, and the payload starts at offset
        // 4, so s[4] is payload[0] and the last byte is payload[PayloadSize - 1].
        s[0] = static_cast<BYTE>(10 + i);
        s[4] = static_cast<BYTE>(i);
        s[ColorThemeStep::Size - 1] = 0xEE; // last payload byte
    }
    return f;
}

struct ReadCase {
    const char* what;
    std::vector<BYTE> bytes;
    int steps;
};

TEST(ColorThemeFile, TakesOnlyWholeCountedSteps)
{
    // With 1000 extra bytes (less than one step), a declared count of 3 still yields only 2 steps.
    // A count of 0 ignores the steps that are present. Cutting the file to 200 bytes falls inside
    // the name, so no count is read.
    const std::vector<ReadCase> cases = {
        {"count matches", ThemeFile("Warm", 2, 2), 2},
        {"count above the whole steps, part of a third", ThemeFile("Warm", 3, 2, 1000), 2},
        {"steps after the counted ones", ThemeFile("Warm", 1, 3), 1},
        {"count 0 with steps present", ThemeFile("Warm", 0, 2), 0},
        {"header only", ThemeFile("Warm", 5, 0), 0},
        {"header cut short", [] { auto f = ThemeFile("Warm", 5, 1); f.resize(200); return f; }(), 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ColorTheme t;
        t.Parse(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t.Name(), "Warm");
        ASSERT_EQ(t.steps.size(), static_cast<std::size_t>(c.steps));
        EXPECT_EQ(t.stepCount, c.steps);
        for (int i = 0; i < c.steps; ++i) {
            EXPECT_EQ(t.steps[i].type, 10 + i);
            EXPECT_EQ(t.steps[i].payload[0], i);
            EXPECT_EQ(t.steps[i].payload[ColorThemeStep::PayloadSize - 1], 0xEE);
        }
    }
}

TEST(ColorThemeFile, OddHeadersAndTypes)
{
    ColorTheme t;
    // A null buffer of size 0 gives an empty name and no steps, not a failure.
    t.Parse(nullptr, 0);
    EXPECT_EQ(t.Name(), "");
    EXPECT_TRUE(t.steps.empty());

    // A name without a NUL in its 256 bytes is shown as 255 characters; the
    // type is the low byte of its int32.
    std::vector<BYTE> f = ThemeFile("", 1, 1);
    // Fills all 256 name bytes with no NUL, so Name() stops after 255 characters.
    std::memset(f.data(), 'x', 256);
    // Non-zero upper bytes of the int32 type are ignored: only the low byte, 3, becomes the step
    // type.
    f[ColorTheme::HeaderSize + 1] = 0x7F;
    f[ColorTheme::HeaderSize + 3] = 0x80;
    f[ColorTheme::HeaderSize] = 3;
    t.Parse(f.data(), f.size());
    EXPECT_EQ(t.Name(), std::string(255, 'x'));
    ASSERT_EQ(t.steps.size(), 1u);
    EXPECT_EQ(t.steps[0].type, 3);
}

class ColorThemeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "themeXXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and returns nullptr on failure; the writable data()
        // of std::string is what lets it edit the pattern.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

TEST_F(ColorThemeFiles, WriteThenLoadKeepsEveryField)
{
    ColorTheme t;
    std::strcpy(t.name, "Film: \"blue\"");
    t.steps.resize(2);
    t.steps[0].type = ColorThemeStep::Curves;
    t.steps[0].payload[5] = 77;
    t.steps[1].type = ColorThemeStep::ChannelMixer;
    t.steps[1].payload[3071] = 9;
    const std::string path = (dir / "a.cth").string();
    ASSERT_TRUE(t.Write(path));
    // A 1281-byte header plus 3076 bytes per step; 3076 is the 4 type bytes plus a payload whose
    // last index is 3071.
    EXPECT_EQ(std::filesystem::file_size(path), 1281u + 2 * 3076u);

    ColorTheme back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Name(), "Film: \"blue\"");
    ASSERT_EQ(back.stepCount, 2);
    EXPECT_EQ(back.steps[0].payload[5], 77);
    EXPECT_EQ(back.steps[1].type, ColorThemeStep::ChannelMixer);
    EXPECT_EQ(back.steps[1].payload[3071], 9);

    // Stored layout: count at 256, reserved zero, type then three zero bytes.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Offset 1280 is the reserved header byte, and 1281 + 3076 is where the second step's type
    // begins. 1281 + 5 + 4 is payload[5] of the first step, counted past its 4 type bytes.
    EXPECT_EQ(raw[256], 2);
    EXPECT_EQ(raw[1280], 0);
    EXPECT_EQ(raw[1281 + 3076], 5);
    EXPECT_EQ(raw[1281 + 3076 + 1], 0);
    EXPECT_EQ(raw[1281 + 5 + 4], 77);
}

TEST_F(ColorThemeFiles, MissingFileFailsButAnyOpenFileIsATheme)
{
    ColorTheme t;
    EXPECT_FALSE(t.Load((dir / "none.cth").string()));
    const std::string path = (dir / "short.cth").string();
    // A 2-byte file is shorter than the header, yet Load accepts it: the name is "Hi" and the
    // count is 0.
    std::ofstream(path, std::ios::binary) << "Hi";
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.Name(), "Hi");
    EXPECT_EQ(t.stepCount, 0);
}

// ---- the player -------------------------------------------------------------

ColorThemeStep CurvesStep(const std::function<int(int channel, int v)>& f)
{
    ColorThemeStep s;
    s.type = ColorThemeStep::Curves;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            s.payload[256 * c + v] = static_cast<BYTE>(std::clamp(f(c, v), 0, 255));
    return s;
}

// Copies the raw bytes of a parameter block to the start of the payload, so the block must fit
// within PayloadSize.
template <class P>
ColorThemeStep BlockStep(BYTE type, const P& block)
{
    ColorThemeStep s;
    s.type = type;
    std::memcpy(s.payload, &block, sizeof block);
    return s;
}

ColorThemeStep GlowStep(BYTE radius, BYTE mix, BYTE highlight, BYTE shadow)
{
    ColorThemeStep s;
    s.type = ColorThemeStep::Glow;
    // The first four payload bytes are radius, mix, highlight and shadow in that order.
    s.payload[0] = radius, s.payload[1] = mix, s.payload[2] = highlight, s.payload[3] = shadow;
    return s;
}

// Sets stepCount to the vector size so every held step is played; the BYTE cast wraps for more
// than 255 steps.
ColorTheme Theme(std::vector<ColorThemeStep> steps)
{
    ColorTheme t;
    t.steps = std::move(steps);
    t.stepCount = static_cast<BYTE>(t.steps.size());
    return t;
}

CPixel At(const CQLImage& image, int x, int y)
{
    // Reads the four bytes at (x, y) in the buffer's B, G, R, A order.
    const BYTE* p = image.GetBuffer(x, y);
    return {p[0], p[1], p[2], p[3]};
}

class ThemePlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.Create(2, 1);
        source.PutPixel(0, 0, {10, 100, 200, 40}); // B, G, R, A
        source.PutPixel(1, 0, {250, 0, 61, 255});
    }

    HRESULT Play(const ColorTheme& theme, int amount = 100)
    {
        // The amount is set before every Apply, because the same fx and target serve several plays
        // within one test.
        fx.SetAmount(amount);
        fx.SetImages(&source, &target);
        return fx.Apply(&theme);
    }

    CQLImage source, target;
    ColorThemeAlgorithm fx;
};

TEST_F(ThemePlayer, NoStepsCopiesAndAmountZeroKeepsTheSource)
{
    // With no steps, the target becomes an exact copy of the source.
    ASSERT_EQ(Play(Theme({})), 0);
    EXPECT_EQ(Bytes(target), Bytes(source));

    const ColorTheme invert = Theme({CurvesStep([](int, int v) { return 255 - v; })});
    ASSERT_EQ(Play(invert, 0), 0);
    EXPECT_EQ(Bytes(target), Bytes(source));
}

TEST_F(ThemePlayer, AmountMixesAndIsClamped)
{
    const ColorTheme invert = Theme({CurvesStep([](int, int v) { return 255 - v; })});
    // (s 50 + (255 - s) 50) / 100 = 127 for every s.
    ASSERT_EQ(Play(invert, 50), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{127, 127, 127, 0}));
    // 30%: (10 70 + 245 30) / 100 = 80; (100 70 + 155 30) / 100 = 116; (200 70 + 55 30) / 100 = 156.
    ASSERT_EQ(Play(invert, 30), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{80, 116, 156, 0}));
    EXPECT_EQ(At(target, 0, 0).a, 40);

    // 250 is clamped to 100, so the full inversion applies: blue 10 becomes 245, green 100 becomes
    // 155 and red 200 becomes 55.
    ASSERT_EQ(Play(invert, 250), 0);
    EXPECT_EQ(fx.GetAmount(), 100);
    EXPECT_EQ(At(target, 0, 0), (CPixel{245, 155, 55, 0}));
    // -20 is clamped to 0, so the target equals the source byte for byte.
    ASSERT_EQ(Play(invert, -20), 0);
    EXPECT_EQ(fx.GetAmount(), 0);
    EXPECT_EQ(Bytes(target), Bytes(source));
}

TEST_F(ThemePlayer, StepsComposeInOrder)
{
    const ColorThemeStep plus10 = CurvesStep([](int, int v) { return v + 10; });
    const ColorThemeStep doubleRed = CurvesStep([](int c, int v) { return c == 2 ? 2 * v : v; });
    // Red 200: +10 then doubled = 420 -> 255; doubled then +10 = 255 (table
    // entry 255) + 10 -> 255; red 61: 142 vs 132.
    ASSERT_EQ(Play(Theme({plus10, doubleRed})), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{20, 110, 255, 0}));
    EXPECT_EQ(At(target, 1, 0), (CPixel{255, 10, 142, 0}));
    ASSERT_EQ(Play(Theme({doubleRed, plus10})), 0);
    EXPECT_EQ(At(target, 1, 0), (CPixel{255, 10, 132, 0}));

    // A channel mix after a curve mixes the curve's output: swap red and blue.
    ChannelMixerParams swap{};
    // After plus10 the first pixel is {20, 110, 210}; the swap moves 210 to blue and 20 to red.
    swap.red[2] = 100, swap.green[1] = 100, swap.blue[0] = 100;
    ASSERT_EQ(Play(Theme({plus10, BlockStep(ColorThemeStep::ChannelMixer, swap)})), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{210, 110, 20, 0}));
    // and a curve after it reads the mix.
    ASSERT_EQ(Play(Theme({BlockStep(ColorThemeStep::ChannelMixer, swap), doubleRed})), 0);
    // The mix turns {10, 100, 200} into {200, 100, 10}, and doubleRed then doubles red from 10 to
    // 20.
    EXPECT_EQ(At(target, 0, 0), (CPixel{200, 100, 20, 0}));
}

TEST_F(ThemePlayer, NestedStepsPlayTheirEffectOnTheCurrentImage)
{
    HsbCurveParams hsb{};
    for (int i = 0; i < 256; ++i)
        hsb.hueShift[i] = 40, hsb.saturationCurve[i] = -64;
    MonoToneParams mono{MonoToneAlgorithm::WeightedSum, 77, 150, 29, 200, 10, 20, 30, 40, 50, 60, 128};
    const FilmAspectParams film{3, -20, 900, 20, 30, 0, 10};
    ChannelMixerParams mixer{};
    mixer.red[0] = 80, mixer.red[1] = 30, mixer.green[1] = 100, mixer.blue[2] = 50, mixer.blue[3] = 20;

    struct Case {
        const char* what;
        ColorThemeStep step;
        std::function<HRESULT(CQLImage*, CQLImage*)> direct;
    };
    const std::vector<Case> cases = {
        {"hsb curve", BlockStep(ColorThemeStep::HsbCurve, hsb),
         [&](CQLImage* s, CQLImage* t) { HsbCurveAlgorithm a; a.SetImages(s, t); return a.Apply(&hsb); }},
        {"mono tone", BlockStep(ColorThemeStep::MonoTone, mono),
         [&](CQLImage* s, CQLImage* t) { MonoToneAlgorithm a; a.SetImages(s, t); return a.Apply(&mono); }},
        {"film look", BlockStep(ColorThemeStep::FilmAspect, film),
         [&](CQLImage* s, CQLImage* t) { FilmAspectAdjustAlgorithm a; a.SetImages(s, t); return a.Apply(&film); }},
        {"channel mixer", BlockStep(ColorThemeStep::ChannelMixer, mixer),
         [&](CQLImage* s, CQLImage* t) { ChannelMixerAlgorithm a; a.SetImages(s, t); return a.Apply(&mixer); }},
    };
    // The same pattern image serves every case; each case first inverts it, then plays the nested
    // step on that result.
    effecttest::MakePattern(source, 40, 30);
    const ColorThemeStep invert = CurvesStep([](int, int v) { return 255 - v; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQLImage inverted, expected;
        ASSERT_EQ(Play(Theme({invert})), 0);
        // The inverted image is copied out, because the next Play writes into target again.
        inverted.DuplicateFrom(&target);
        ASSERT_EQ(c.direct(&inverted, &expected), 0);
        ASSERT_EQ(Play(Theme({invert, c.step})), 0);
        EXPECT_EQ(Bytes(target), Bytes(expected));
    }
}

TEST_F(ThemePlayer, GlowLiftsHighlightsAndDeepensShadows)
{
    // Radius 0: the smoothed image is the input, so the mix changes nothing.
    // Grey 200: t = 200, w = (400 - 256) 100 / 255 = 56, v = 200 + 200 56 / 255 = 243.
    // Grey 50: t = 50, d = 156 100 / 255 = 61, v = 50 - 205 61 / 255 = 1.
    source.PutPixel(0, 0, {200, 200, 200, 9});
    source.PutPixel(1, 0, {50, 50, 50, 9});
    // Radius 0 with mix 40 isolates the highlight and shadow lift; the arithmetic is in the
    // comment above.
    ASSERT_EQ(Play(Theme({GlowStep(0, 40, 100, 100)})), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{243, 243, 243, 0}));
    EXPECT_EQ(At(target, 1, 0), (CPixel{1, 1, 1, 0}));
    // Full strength clamps: 200 + 200 144 / 255 = 312; 50 - 205 156 / 255 = -75.
    ASSERT_EQ(Play(Theme({GlowStep(0, 0, 255, 255)})), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{255, 255, 255, 0}));
    EXPECT_EQ(At(target, 1, 0), (CPixel{0, 0, 0, 0}));
    // A mix of 100 takes the smoothed image as it is.
    ASSERT_EQ(Play(Theme({GlowStep(0, 100, 255, 255)})), 0);
    EXPECT_EQ(Bytes(target), Bytes(source));
}

// Collects every progress value passed to the callback, in order.
std::vector<int> g_themeReports;
int RecordTheme(int, int value)
{
    g_themeReports.push_back(value);
    return 0;
}

TEST_F(ThemePlayer, UnknownStepsChangeNothingButTakeTheirShare)
{
    ColorThemeStep unknown;
    // Types 6 and 200 are not played, so the image ends as plus10 alone gives it: {20, 110, 210}.
    unknown.type = 6;
    unknown.payload[0] = 0xFF;
    ColorThemeStep film = unknown;
    film.type = 200;
    const ColorThemeStep plus10 = CurvesStep([](int, int v) { return v + 10; });

    effecttest::ForgetLastProgress();
    g_themeReports.clear();
    // A range of 0..100 shared by three steps gives each step a third, ending at 33, 66 and 100.
    fx.SetRange(0, 100);
    fx.SetCallback(RecordTheme);
    ASSERT_EQ(Play(Theme({unknown, plus10, film})), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{20, 110, 210, 0}));
    // Shares 0..33, 33..66, 66..100: the unknown steps report their ends.
    ASSERT_FALSE(g_themeReports.empty());
    EXPECT_EQ(g_themeReports.front(), 33);
    EXPECT_NE(std::find(g_themeReports.begin(), g_themeReports.end(), 66), g_themeReports.end());
    EXPECT_EQ(g_themeReports.back(), 100);
    // Progress values must rise strictly, including those reported by the skipped steps.
    for (std::size_t i = 1; i < g_themeReports.size(); ++i)
        EXPECT_GT(g_themeReports[i], g_themeReports[i - 1]);
    fx.SetCallback(nullptr);
}

TEST_F(ThemePlayer, CountAboveTheHeldStepsPlaysOnlyTheHeldOnes)
{
    ColorTheme t = Theme({CurvesStep([](int, int v) { return v + 10; })});
    // The count claims 200 steps, but only the one held step is played, and nothing is read past
    // the vector.
    t.stepCount = 200;
    ASSERT_EQ(Play(t), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{20, 110, 210, 0}));
}

TEST_F(ThemePlayer, NullThemeFailsAndInPlaceMatchesASeparateTarget)
{
    // The 1x1 target is pre-filled with 33, so the check below shows that a null theme leaves it
    // untouched.
    effecttest::MakeFlat(target, 1, 1, 33);
    fx.SetImages(&source, &target);
    EXPECT_EQ(fx.Apply(nullptr), E_FAIL);
    EXPECT_EQ(At(target, 0, 0), (CPixel{33, 33, 33, 0}));

    effecttest::MakePattern(source, 30, 20);
    ChannelMixerParams swap{};
    swap.red[2] = 100, swap.green[1] = 100, swap.blue[0] = 100;
    const ColorTheme t = Theme({CurvesStep([](int, int v) { return v / 2; }), BlockStep(ColorThemeStep::ChannelMixer, swap),
                                GlowStep(2, 60, 80, 80)});
    ASSERT_EQ(Play(t, 45), 0);
    const std::vector<BYTE> separate = Bytes(target);
    // Source and target are the same image here. The result must still match the separate-target
    // run, even though the glow with radius 2 reads neighbouring pixels.
    fx.SetImages(&source, &source);
    ASSERT_EQ(fx.Apply(&t), 0);
    EXPECT_EQ(Bytes(source), separate);
}

TEST_F(ThemePlayer, ThemeReadFromAFilePlays)
{
    ColorTheme written = Theme({CurvesStep([](int, int v) { return 255 - v; })});
    // A default step with type 99 goes first; after Serialize and Parse it is skipped, so only the
    // inversion shows: 255 - 10 = 245.
    written.steps.insert(written.steps.begin(), ColorThemeStep{});
    written.steps[0].type = 99;
    const std::vector<BYTE> bytes = written.Serialize();
    ColorTheme read;
    read.Parse(bytes.data(), bytes.size());
    ASSERT_EQ(Play(read), 0);
    EXPECT_EQ(At(target, 0, 0), (CPixel{245, 155, 55, 0}));
}

} // namespace
