// The vector paths of the point operations against the scalar one, byte for
// byte, on random pixels and on widths that are not a multiple of any vector.
#include "algorithms/ChannelMixerAlgorithm.h"
#include "algorithms/ColorTheme.h"
#include "algorithms/ColorThemeAlgorithm.h"
#include "algorithms/HueSaturationAlgorithm.h"
#include "algorithms/PointKernels.h"
#include "algorithms/ThresholdAlgorithm.h"
#include "algorithms/WhiteBalanceAlgorithm.h"
#include "imagecore/QLImage.h"
#include "imagecore/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using imagecore::SimdLevel;

constexpr SimdLevel kLevels[] = {SimdLevel::Scalar, SimdLevel::Sse4, SimdLevel::Avx2};
constexpr std::size_t kWidths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 255, 1001};

bool Runs(SimdLevel level)
{
    return static_cast<int>(level) <= static_cast<int>(imagecore::CpuSimdLevel());
}

std::vector<BYTE> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (BYTE& b : v)
        b = static_cast<BYTE>(rng());
    return v;
}

using Table = std::vector<BYTE>;

struct TableCase {
    const char* name;
    Table b, g, r;
    int sparse; // the AVX2 loop must look them up sparsely (1) or not (0); -1 either
};

// Whole tables (random) and tone curves that bend only near their ends,
// which the AVX2 loop looks up sparsely.
std::vector<TableCase> TableCases()
{
    auto made = [](auto&& f) {
        Table t(256);
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<BYTE>(f(v));
        return t;
    };
    auto balance = [&](int grey, int reference) {
        BYTE curve[256];
        Table t(256);
        WhiteBalanceAlgorithm::ShiftCurve(grey, reference, curve);
        WhiteBalanceAlgorithm::InvertCurve(curve, t.data());
        return t;
    };
    const Table identity = made([](int v) { return v; });
    // Identity but for one entry at each end of segments (of sixteen) and halves.
    Table edges = identity;
    for (int v : {0, 15, 16, 112, 127, 128, 143, 239, 240, 255})
        edges[v] = static_cast<BYTE>(v ^ 0x5A);
    return {
        {"random", RandomBytes(256, 1), RandomBytes(256, 2), RandomBytes(256, 3), 0},
        {"identity", identity, identity, identity, 1},
        {"white balance", balance(107, 0x70), balance(107, 0x60), balance(107, 0x80), 1},
        {"white balance, strongest", balance(1, 255), balance(255, 1), balance(200, 30), -1},
        {"clamped shifts", made([](int v) { return std::min(255, v + 40); }),
         made([](int v) { return std::max(0, v - 90); }), made([](int v) { return (v + 200) & 255; }), 1},
        {"one channel whole", identity, made([](int v) { return 255 - v; }), identity, 1},
        {"entries off at segment ends", edges, identity, edges, 1},
    };
}

// The tables' entries looked up byte by byte: what every path must give.
std::vector<BYTE> LookedUp(const std::vector<BYTE>& src, const TableCase& c, bool opaque)
{
    std::vector<BYTE> want(src);
    for (std::size_t i = 0; i < src.size() / 4; ++i) {
        want[4 * i] = c.b[src[4 * i]];
        want[4 * i + 1] = c.g[src[4 * i + 1]];
        want[4 * i + 2] = c.r[src[4 * i + 2]];
        if (opaque)
            want[4 * i + 3] = 255;
    }
    return want;
}

// Every path gives the tables' entries, at the row's end and at every
// alignment of the target.
TEST(PointKernels, ChannelTablesMatchByteLookups)
{
    for (const TableCase& c : TableCases()) {
        const pointkernels::ChannelTables tables(c.b.data(), c.g.data(), c.r.data());
        if (c.sparse >= 0) {
            EXPECT_EQ(tables.sparseLookups, c.sparse == 1) << c.name;
        }
        for (bool opaque : {false, true})
            for (std::size_t n : kWidths) {
                const std::vector<BYTE> src = RandomBytes(n * 4, unsigned(n) + 7);
                const std::vector<BYTE> want = LookedUp(src, c, opaque);
                for (SimdLevel level : kLevels)
                    for (int variant = 0; variant < 4; ++variant)
                        for (std::size_t shift : {0, 1, 5}) { // pixels before the row in an aligned block
                            // Bit 0: stores past the cache; bit 1: AVX2 without AVX-512.
                            const bool stream = variant & 1, lowered = variant & 2;
                            if (!Runs(level))
                                continue;
                            std::optional<imagecore::ScopedSimdCeiling> ceiling;
                            if (lowered)
                                ceiling.emplace(SimdLevel::Avx2);
                            SCOPED_TRACE(testing::Message()
                                         << c.name << ": level " << int(level) << " width " << n << " opaque "
                                         << opaque << " byte tables " << imagecore::ActiveAvx512() << " stream "
                                         << stream << " shift " << shift);
                            alignas(64) static thread_local BYTE block[(1001 + 16) * 4 + 64];
                            std::memset(block, 0xAB, sizeof block);
                            BYTE* out = block + 4 * shift;
                            pointkernels::MapChannels(src.data(), out, n, tables, opaque, level, stream);
                            EXPECT_TRUE(std::equal(want.begin(), want.end(), out));
                            EXPECT_EQ(out[n * 4], 0xAB) << "wrote past the row";
                            EXPECT_TRUE(shift == 0 || block[4 * shift - 1] == 0xAB) << "wrote before the row";
                            std::vector<BYTE> inPlace(src);
                            pointkernels::MapChannels(inPlace.data(), inPlace.data(), n, tables, opaque, level,
                                                      stream);
                            EXPECT_EQ(inPlace, want);
                        }
            }
    }
}

// Steps of pixels that are all one middle colour but for one byte, which
// takes every level in turn at either end or inside the step, and steps
// where one channel takes a level throughout: the paths that handle a
// step, or one channel of it, as a plain shift where a table is one give
// the tables' entries on both sides of every run's ends.
TEST(PointKernels, ChannelTablesOfEveryLevelAmongMiddleColours)
{
    constexpr int kStep = 32; // pixels a step of the AVX2 loop
    const int positions[] = {0, 9, 22, 31};
    std::vector<BYTE> src;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            for (int p : positions)
                for (int x = 0; x < kStep; ++x) {
                    const BYTE alpha = static_cast<BYTE>(x * 37 + v);
                    BYTE px[4] = {128, 128, 128, alpha};
                    if (x == p)
                        px[c] = static_cast<BYTE>(v);
                    src.insert(src.end(), px, px + 4);
                }
            for (int x = 0; x < kStep; ++x) {
                BYTE px[4] = {static_cast<BYTE>(120 + x), 128, static_cast<BYTE>(136 - x), static_cast<BYTE>(x)};
                px[c] = static_cast<BYTE>(v);
                src.insert(src.end(), px, px + 4);
            }
        }
    const std::size_t n = src.size() / 4;
    for (const TableCase& c : TableCases()) {
        const pointkernels::ChannelTables tables(c.b.data(), c.g.data(), c.r.data());
        for (bool opaque : {false, true}) {
            const std::vector<BYTE> want = LookedUp(src, c, opaque);
            for (SimdLevel level : kLevels)
                for (bool lowered : {false, true}) { // lowered: AVX2 without AVX-512
                    if (!Runs(level))
                        continue;
                    std::optional<imagecore::ScopedSimdCeiling> ceiling;
                    if (lowered)
                        ceiling.emplace(SimdLevel::Avx2);
                    std::vector<BYTE> out(src.size());
                    pointkernels::MapChannels(src.data(), out.data(), n, tables, opaque, level);
                    std::size_t wrong = 0;
                    while (wrong < n && std::memcmp(&out[4 * wrong], &want[4 * wrong], 4) == 0)
                        ++wrong;
                    EXPECT_EQ(wrong, n) << c.name << ": level " << int(level) << " opaque " << opaque
                                        << " byte tables " << imagecore::ActiveAvx512() << ": pixel " << wrong
                                        << " of step " << wrong / kStep;
                }
        }
    }
}

// Every colour's grey level through an identity table: the vector division
// by 10 is exact over the whole range of sums.
TEST(PointKernels, GreyLevelOfEveryColour)
{
    BYTE identity[256];
    for (int v = 0; v < 256; ++v)
        identity[v] = static_cast<BYTE>(v);
    const pointkernels::GreyTable table(identity);
    constexpr std::size_t kRow = 65536 + 13; // not a multiple of any vector
    std::vector<BYTE> src(kRow * 4), out(kRow * 4);
    for (SimdLevel level : kLevels)
        for (int variant = 0; variant < 4; ++variant) {
            // Bit 0: stores past the cache; bit 1: AVX2 without AVX-512.
            const bool stream = variant & 1;
            std::optional<imagecore::ScopedSimdCeiling> ceiling;
            if (variant & 2)
                ceiling.emplace(SimdLevel::Avx2);
            if (!Runs(level))
                continue;
            for (std::uint32_t first = 0; first < (1u << 24); first += kRow) {
                const std::size_t n = std::min<std::size_t>(kRow, (1u << 24) - first);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint32_t c = first + std::uint32_t(i);
                    const std::uint32_t px = c | (c * 2654435761u & 0xFF000000u); // alpha must not count
                    std::memcpy(&src[4 * i], &px, 4);
                }
                pointkernels::MapGrey(src.data(), out.data(), n, table, level, stream);
                for (std::size_t i = 0; i < n; ++i) {
                    const BYTE* s = &src[4 * i];
                    const BYTE g = static_cast<BYTE>((6 * s[1] + 3 * s[2] + s[0]) / 10);
                    const BYTE want[4] = {g, g, g, 255};
                    ASSERT_EQ(std::memcmp(&out[4 * i], want, 4), 0)
                        << "level " << int(level) << " variant " << variant << " colour " << std::hex << (first + i);
                }
            }
        }
}

// Grey tables that are ramps (computed rather than looked up on the AVX2
// path) and tables that are not, on every grey level and on random pixels:
// every path gives the table's entries.
TEST(PointKernels, GreyRampsAndTablesOfEveryLevel)
{
    auto rampOf = [](int lo, int hi) {
        std::vector<BYTE> t(256);
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<BYTE>(v < lo ? 0 : (v >= hi ? 255 : (v - lo) * 255 / (hi - lo)));
        return t;
    };
    struct Case {
        const char* name;
        std::vector<BYTE> table;
        bool computed; // must be computed on the AVX2 path (others may be too)
    };
    std::vector<Case> cases = {
        {"ramp 0..255", rampOf(0, 255), true},   {"ramp 0..2", rampOf(0, 2), true},
        {"ramp 100..103", rampOf(100, 103), true}, {"ramp 120..180", rampOf(120, 180), true},
        {"ramp 1..255", rampOf(1, 255), false},  {"step at 128", rampOf(127, 128), false},
        {"random", RandomBytes(256, 4), false},
    };
    Case offByOne{"ramp 120..180 with one entry off", rampOf(120, 180), false};
    ++offByOne.table[150];
    cases.push_back(offByOne);

    std::vector<BYTE> src = RandomBytes(1001 * 4, 8);
    for (int v = 0; v < 256; ++v) // grey v: B = G = R = v
        std::memset(&src[4 * v], v, 3);
    const std::size_t n = src.size() / 4;
    for (const Case& c : cases) {
        const pointkernels::GreyTable table(c.table.data());
        EXPECT_TRUE(table.ramp || !c.computed) << c.name;
        std::vector<BYTE> want(src.size());
        for (std::size_t i = 0; i < n; ++i) {
            const BYTE* p = &src[4 * i];
            const BYTE level = c.table[(6 * p[1] + 3 * p[2] + p[0]) / 10];
            const BYTE px[4] = {level, level, level, 255};
            std::memcpy(&want[4 * i], px, 4);
        }
        for (SimdLevel level : kLevels)
            for (int variant = 0; variant < 4; ++variant) {
                // Bit 0: stores past the cache; bit 1: AVX2 without AVX-512.
                if (!Runs(level))
                    continue;
                std::optional<imagecore::ScopedSimdCeiling> ceiling;
                if (variant & 2)
                    ceiling.emplace(SimdLevel::Avx2);
                std::vector<BYTE> out(src.size());
                pointkernels::MapGrey(src.data(), out.data(), n, table, level, variant & 1);
                EXPECT_EQ(out, want) << c.name << " level " << int(level) << " variant " << variant;
            }
    }
}

// Every colour through the HSB adjustment: the vector path's divisions are
// exact wherever the scalar path's are.
TEST(PointKernels, HsbAdjustOfEveryColour)
{
    if (!Runs(SimdLevel::Avx2))
        GTEST_SKIP() << "no AVX2 here";
    struct Setting {
        int hue, saturation, lightness;
    };
    constexpr std::size_t kRow = 65536 + 5;
    std::vector<BYTE> src(kRow * 4), scalar(kRow * 4), vector(kRow * 4);
    for (const Setting set : {Setting{0, 0, 0}, Setting{20, 30, 15}, Setting{-3, -128, -128}, Setting{200, 128, 128},
                              Setting{255, -50, 7}}) {
        const pointkernels::HsbAdjust adjust(set.hue, set.saturation, set.lightness);
        for (std::uint32_t first = 0; first < (1u << 24); first += kRow) {
            const std::size_t n = std::min<std::size_t>(kRow, (1u << 24) - first);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t c = first + std::uint32_t(i);
                const std::uint32_t px = c | (c * 2654435761u & 0xFF000000u);
                std::memcpy(&src[4 * i], &px, 4);
            }
            pointkernels::AdjustHsb(src.data(), scalar.data(), n, adjust, SimdLevel::Scalar);
            for (bool lowered : {false, true}) { // lowered: AVX2 without AVX-512
                std::optional<imagecore::ScopedSimdCeiling> ceiling;
                if (lowered)
                    ceiling.emplace(SimdLevel::Avx2);
                pointkernels::AdjustHsb(src.data(), vector.data(), n, adjust, SimdLevel::Avx2);
                ASSERT_EQ(std::memcmp(scalar.data(), vector.data(), n * 4), 0)
                    << "setting " << set.hue << "," << set.saturation << "," << set.lightness << " from colour "
                    << first << " AVX-512 " << imagecore::ActiveAvx512();
            }
        }
    }
}

// Every hue turn with the saturation and lightness at and next to their
// ends, on random pixels and on pixels built from the channel values where
// the hue's sectors and roundings change (ties of the largest channels,
// greys, one step from grey): each vector path gives the scalar path's bytes.
TEST(PointKernels, HsbAdjustOfEveryTurnAtTheEdges)
{
    if (!Runs(SimdLevel::Avx2))
        GTEST_SKIP() << "no AVX2 here";
    constexpr std::size_t kRow = 1024 + 37; // a partial step at the end
    constexpr BYTE kEdges[] = {0, 1, 2, 41, 42, 43, 84, 85, 86, 127, 128, 169, 170, 171, 212, 213, 253, 254, 255};
    std::vector<BYTE> src = RandomBytes(kRow * 4, 7);
    std::mt19937 rng(11);
    for (std::size_t i = kRow / 2; i < kRow; ++i)
        for (int c = 0; c < 3; ++c)
            src[4 * i + c] = kEdges[rng() % std::size(kEdges)];
    struct Ends {
        int saturation, lightness;
    };
    constexpr Ends kEnds[] = {{-128, 0}, {-127, 1},  {-1, -1},    {0, 0},     {1, 128},
                              {30, 15},  {127, -128}, {128, -127}, {128, 127}, {-128, 128}};
    std::vector<BYTE> scalar(src.size()), vector(src.size());
    for (const Ends ends : kEnds)
        for (int hue = -1; hue <= 256; ++hue) {
            const pointkernels::HsbAdjust adjust(hue, ends.saturation, ends.lightness);
            pointkernels::AdjustHsb(src.data(), scalar.data(), kRow, adjust, SimdLevel::Scalar);
            for (bool lowered : {false, true}) { // lowered: AVX2 without AVX-512
                std::optional<imagecore::ScopedSimdCeiling> ceiling;
                if (lowered)
                    ceiling.emplace(SimdLevel::Avx2);
                pointkernels::AdjustHsb(src.data(), vector.data(), kRow, adjust, SimdLevel::Avx2);
                ASSERT_EQ(vector, scalar) << "hue " << hue << " saturation " << ends.saturation << " lightness "
                                          << ends.lightness << " AVX-512 " << imagecore::ActiveAvx512();
            }
        }
}

// A row's last pixels, short rows, targets at several alignments and rows
// adjusted in place: the same bytes as the scalar path, and nothing written
// outside the row.
TEST(PointKernels, HsbAdjustOfRowEnds)
{
    if (!Runs(SimdLevel::Avx2))
        GTEST_SKIP() << "no AVX2 here";
    const pointkernels::HsbAdjust adjust(20, 30, -15);
    for (std::size_t n : kWidths) {
        const std::vector<BYTE> src = RandomBytes(n * 4 + 4, unsigned(n) + 3);
        std::vector<BYTE> want(n * 4 + 4);
        pointkernels::AdjustHsb(src.data(), want.data(), n, adjust, SimdLevel::Scalar);
        for (std::size_t shift : {0, 1, 5, 15}) // pixels before the row in an aligned block
        for (const bool lowered : {false, true}) { // AVX2 without AVX-512
            std::optional<imagecore::ScopedSimdCeiling> ceiling;
            if (lowered)
                ceiling.emplace(SimdLevel::Avx2);
            SCOPED_TRACE(testing::Message() << "width " << n << " shift " << shift << " lowered " << lowered);
            alignas(64) static thread_local BYTE block[(1001 + 16) * 4 + 64];
            BYTE* out = block + 4 * shift;
            std::memset(block, 0xAB, sizeof block);
            pointkernels::AdjustHsb(src.data(), out, n, adjust, SimdLevel::Avx2);
            EXPECT_EQ(std::memcmp(out, want.data(), n * 4), 0);
            EXPECT_EQ(out[n * 4], 0xAB) << "wrote past the row";
            EXPECT_TRUE(shift == 0 || block[4 * shift - 1] == 0xAB) << "wrote before the row";
            std::memcpy(out, src.data(), n * 4);
            pointkernels::AdjustHsb(out, out, n, adjust, SimdLevel::Avx2);
            EXPECT_EQ(std::memcmp(out, want.data(), n * 4), 0) << "in place";
        }
    }
}

// The effects that use the kernels give the same image at every level, on
// a random image whose width is not a multiple of the vector.
void RandomImage(CQLImage& image, int w, int h, unsigned seed)
{
    ASSERT_EQ(image.Create(w, h), 0);
    const std::vector<BYTE> bytes = RandomBytes(image.GetAreaByteSize(), seed);
    std::memcpy(image.GetBuffer(0, 0), bytes.data(), bytes.size());
}

std::vector<BYTE> RunOn(EffectAlgorithm& fx, const CQLImage& input, const void* params, bool inPlace)
{
    CQLImage source, target;
    source.DuplicateFrom(&input);
    fx.SetImages(&source, inPlace ? &source : &target);
    EXPECT_EQ(fx.Apply(params), 0);
    const CQLImage& out = inPlace ? source : target;
    return std::vector<BYTE>(out.GetBuffer(0, 0), out.GetBuffer(0, 0) + out.GetAreaByteSize());
}

struct EffectCase {
    const char* name;
    std::function<std::vector<BYTE>(const CQLImage&)> run;
};

TEST(PointKernels, EffectsGiveTheSameBytesOnEveryPath)
{
    static ColorTheme curves;
    curves.stepCount = 1;
    curves.steps.resize(1);
    curves.steps[0].type = ColorThemeStep::Curves;
    const std::vector<BYTE> lut = RandomBytes(768, 9);
    std::memcpy(curves.steps[0].payload, lut.data(), lut.size());

    const EffectCase cases[] = {
        {"white balance", [](const CQLImage& in) {
             WhiteBalanceAlgorithm fx;
             const DWORD ref = 0x00806070;
             return RunOn(fx, in, &ref, false);
         }},
        {"threshold ramp", [](const CQLImage& in) {
             ThresholdAlgorithm fx;
             const ThresholdParams p{0, 120, 60, 50};
             return RunOn(fx, in, &p, false);
         }},
        {"channel mixer", [](const CQLImage& in) {
             ChannelMixerAlgorithm fx;
             const ChannelMixerParams p{0, {80, 20, -30, 5}, {10, 90, 0, 0}, {-40, 130, 70, -5}, {}};
             return RunOn(fx, in, &p, false);
         }},
        {"channel mixer, weights near the 32-bit limit", [](const CQLImage& in) {
             ChannelMixerAlgorithm fx;
             const ChannelMixerParams p{
                 0, {7000000, -500000, 400000, 300000000}, {-7900000, 0, 0, -5}, {1, -1, 99, 0}, {}};
             return RunOn(fx, in, &p, false);
         }},
        {"channel mixer in place", [](const CQLImage& in) {
             ChannelMixerAlgorithm fx;
             const ChannelMixerParams p{0, {180, -20, 0, 50}, {0, 100, 0, 0}, {33, 33, 33, 0}, {}};
             return RunOn(fx, in, &p, true);
         }},
        {"channel mixer on 16-bit sums", [](const CQLImage& in) {
             ChannelMixerAlgorithm fx;
             const ChannelMixerParams p{0, {80, 20, 0, 5}, {10, 90, 0, 0}, {0, 30, 70, -5}, {}};
             return RunOn(fx, in, &p, false);
         }},
        {"channel mixer on 16-bit sums in place", [](const CQLImage& in) {
             ChannelMixerAlgorithm fx;
             const ChannelMixerParams p{0, {-128, 0, 0, 100}, {127, -1, 0, -30}, {-40, 44, -44, 700}, {}};
             return RunOn(fx, in, &p, true);
         }},
        {"hue and saturation", [](const CQLImage& in) {
             HueSaturationAlgorithm fx;
             const HueSaturationParams p{20, -40, 25};
             return RunOn(fx, in, &p, false);
         }},
        {"theme curves", [](const CQLImage& in) {
             ColorThemeAlgorithm fx;
             return RunOn(fx, in, &curves, false);
         }},
    };
    CQLImage image;
    RandomImage(image, 67, 5, 11);
    for (const EffectCase& c : cases) {
        std::vector<BYTE> scalar;
        {
            imagecore::ScopedSimdCeiling ceiling(SimdLevel::Scalar);
            scalar = c.run(image);
        }
        for (SimdLevel level : {SimdLevel::Sse4, SimdLevel::Avx2}) {
            if (!Runs(level))
                continue;
            imagecore::ScopedSimdCeiling ceiling(level);
            EXPECT_EQ(c.run(image), scalar) << c.name << " at level " << int(level);
        }
        EXPECT_EQ(c.run(image), scalar) << c.name << " at the processor's best";
    }
}

// Mixes whose weights allow 16-bit sums (bytes, or wider weights whose
// magnitudes add up to at most 256), and the nearest that do not, on every
// blue and green pair: the blue output's sums then take every value its
// weights allow, where a vector division would go wrong first.
TEST(PointKernels, ChannelMixerOfEveryBlueAndGreen)
{
    CQLImage image;
    ASSERT_EQ(image.Create(256, 256), 0);
    for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; ++b) {
            BYTE* p = image.GetBuffer(b, g);
            p[0] = static_cast<BYTE>(b), p[1] = static_cast<BYTE>(g);
            p[2] = static_cast<BYTE>(b * 7 + g * 13), p[3] = static_cast<BYTE>(b ^ g);
        }
    struct Mix {
        INT blue[4];
    };
    const Mix mixes[] = {
        {{0, 127, 1, 0}},    {{0, -127, -1, 0}},  {{0, -127, -1, 128}}, {{1, 127, 0, -50}},
        {{0, 128, 1, 0}},    {{0, 0, -128, 100}}, {{0, 127, 2, 0}},     {{0, 64, 64, 0}},
        {{0, 63, 1, 30000}}, {{0, 63, 1, -3000}},
        // Wider weights; a constant of 100 keeps negative sums' quotients in range.
        {{0, 200, -56, 100}}, {{0, -256, 0, 300}},   {{0, 256, 0, -400}},  {{0, 128, -128, 50}},
        {{0, 129, 127, 0}},   {{0, -129, -127, 100}}, {{0, 99, -157, 100}}, {{3, 250, -3, 7}},
        {{-50, -1, 205, 60}}, {{0, -255, -1, 1200}},  {{0, -129, -127, 1}}, {{0, 171, 1, -100}},
        {{0, 200, -57, 100}}, {{0, 257, 0, 0}},
    };
    for (const Mix& mix : mixes) {
        const ChannelMixerParams p{0,
                                   {mix.blue[0], mix.blue[1], mix.blue[2], mix.blue[3]},
                                   {10, 90, 0, 0},
                                   {0, 30, 70, -5},
                                   {}};
        auto run = [&] {
            ChannelMixerAlgorithm fx;
            return RunOn(fx, image, &p, false);
        };
        std::vector<BYTE> scalar;
        {
            imagecore::ScopedSimdCeiling ceiling(SimdLevel::Scalar);
            scalar = run();
        }
        for (bool lowered : {false, true}) { // lowered: AVX2 without AVX-512
            std::optional<imagecore::ScopedSimdCeiling> ceiling;
            if (lowered)
                ceiling.emplace(SimdLevel::Avx2);
            EXPECT_TRUE(run() == scalar) << "blue weights " << mix.blue[0] << "," << mix.blue[1] << ","
                                         << mix.blue[2] << "," << mix.blue[3] << " lowered " << lowered;
        }
    }
}

// White balance with a given reference maps each pixel alone, on all cores:
// a large image of tiles of a small one gives the small one's pixels in
// every tile.
TEST(PointKernels, WhiteBalanceOfALargeImageMatchesItsTiles)
{
    constexpr int kTile = 64, kTiles = 33; // 2112 x 2112: many rows a thread
    CQLImage tile, large;
    RandomImage(tile, kTile, kTile, 9);
    ASSERT_EQ(large.Create(kTile * kTiles, kTile * kTiles), 0);
    for (int y = 0; y < kTile * kTiles; ++y)
        for (int tx = 0; tx < kTiles; ++tx)
            std::memcpy(large.GetBuffer(tx * kTile, y), tile.GetBuffer(0, y % kTile), kTile * 4);
    const DWORD reference = 0x00806070;
    WhiteBalanceAlgorithm small, big;
    const std::vector<BYTE> want = RunOn(small, tile, &reference, false);
    const std::vector<BYTE> got = RunOn(big, large, &reference, false);
    const std::size_t row = std::size_t{kTile} * kTiles * 4;
    for (int y = 0; y < kTile * kTiles; ++y)
        for (int tx = 0; tx < kTiles; ++tx)
            ASSERT_EQ(std::memcmp(&got[y * row + std::size_t(tx) * kTile * 4], &want[std::size_t(y % kTile) * kTile * 4],
                                  kTile * 4),
                      0)
                << "row " << y << " tile " << tx;
}

// A target large enough to be written past the cache, rows of a width that
// puts them at every alignment: the same bytes as the scalar path.
TEST(PointKernels, LargeTargetsWrittenPastTheCacheGiveTheSameBytes)
{
    constexpr int kWidth = 4100, kHeight = 4100;
    static_assert(pointkernels::Streams(std::size_t{kWidth} * kHeight * 4));
    CQLImage image;
    ASSERT_EQ(image.Create(kWidth, kHeight), 0);
    std::uint32_t state = 5; // xorshift: random enough, and quick at this size
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            std::memcpy(image.GetBuffer(x, y), &state, 4);
        }
    const DWORD reference = 0x00806070;
    const ChannelMixerParams mixer{0, {80, 20, -30, 5}, {10, 90, 0, 0}, {-40, 130, 70, -5}, {}};
    const ChannelMixerParams narrowMixer{0, {80, 20, 0, 5}, {10, 90, 0, 0}, {0, 30, 70, -5}, {}}; // 16-bit sums
    auto balance = [&] {
        WhiteBalanceAlgorithm fx;
        return RunOn(fx, image, &reference, false);
    };
    auto mix = [&] {
        ChannelMixerAlgorithm fx;
        return RunOn(fx, image, &mixer, false);
    };
    auto mixNarrow = [&] {
        ChannelMixerAlgorithm fx;
        return RunOn(fx, image, &narrowMixer, false);
    };
    auto threshold = [&] {
        ThresholdAlgorithm fx;
        const ThresholdParams p{0, 120, 60, 50};
        return RunOn(fx, image, &p, false);
    };
    auto hsb = [&] {
        HueSaturationAlgorithm fx;
        const HueSaturationParams p{20, -40, 25};
        return RunOn(fx, image, &p, false);
    };
    std::vector<BYTE> balanced, mixed, mixedNarrow, thresholded, adjusted;
    {
        imagecore::ScopedSimdCeiling ceiling(SimdLevel::Scalar);
        balanced = balance();
        mixed = mix();
        mixedNarrow = mixNarrow();
        thresholded = threshold();
        adjusted = hsb();
    }
    for (bool lowered : {false, true}) { // lowered: AVX2 without AVX-512
        std::optional<imagecore::ScopedSimdCeiling> ceiling;
        if (lowered)
            ceiling.emplace(SimdLevel::Avx2);
        EXPECT_TRUE(balance() == balanced) << "white balance, lowered " << lowered;
        EXPECT_TRUE(mix() == mixed) << "channel mixer, lowered " << lowered;
        EXPECT_TRUE(mixNarrow() == mixedNarrow) << "channel mixer on 16-bit sums, lowered " << lowered;
        EXPECT_TRUE(threshold() == thresholded) << "threshold, lowered " << lowered;
        EXPECT_TRUE(hsb() == adjusted) << "hue and saturation, lowered " << lowered;
    }
}

} // namespace
