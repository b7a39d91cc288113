// CxImage's colour spaces, planes, point operations, mixing and statistics.
#include "imagecore/XImage.h"
#include "imagecore/tests/XImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ximagetest::Rgb;

// First, second and third component: red, green, blue bytes.
void ExpectPacked(RGBQUAD c, int c1, int c2, int c3, int tolerance = 0)
{
    // With the default tolerance of 0 each byte must match exactly; the converters pack their
    // three outputs into these RGB slots, so c1 is hue for HSL and luma for YUV or YIQ.
    EXPECT_NEAR(c.rgbRed, c1, tolerance);
    EXPECT_NEAR(c.rgbGreen, c2, tolerance);
    EXPECT_NEAR(c.rgbBlue, c3, tolerance);
}

// A 24-bit image whose every pixel differs from its neighbours.

TEST(XImageColour, HslOfRedGreyAndWhite)
{
    // HSL comes back as hue in rgbRed, saturation in rgbGreen and lightness in rgbBlue; pure red
    // expects hue 0, full saturation 255 and lightness 128, halfway between its 255 maximum and 0
    // minimum, rounded up.
    ExpectPacked(CxImage::RGBtoHSL(Rgb(255, 0, 0)), 0, 255, 128);
    // Greys have saturation 0, and the test expects their hue byte at 170 and their lightness at
    // the grey level itself.
    ExpectPacked(CxImage::RGBtoHSL(Rgb(128, 128, 128)), 170, 0, 128);
    ExpectPacked(CxImage::RGBtoHSL(Rgb(255, 255, 255)), 170, 0, 255);
    // Green and blue are expected at hues 85 and 170, a third and two thirds of 255.
    ExpectPacked(CxImage::RGBtoHSL(Rgb(0, 255, 0)), 85, 255, 128);
    ExpectPacked(CxImage::RGBtoHSL(Rgb(0, 0, 255)), 170, 255, 128);
    // Hue just below red wraps into the byte: Bd - Gd < 0.
    EXPECT_GT(CxImage::RGBtoHSL(Rgb(255, 0, 10)).rgbRed, 240);
    // With saturation 0 the hue must make no difference, so for every lightness and hue tried all
    // three channels must be equal and within 1 of the lightness.
    for (int l : {0, 37, 128, 255}) {
        for (int h : {0, 99, 170}) {
            const RGBQUAD grey = CxImage::HSLtoRGB(Rgb(h, 0, l));
            EXPECT_EQ(grey.rgbRed, grey.rgbGreen);
            EXPECT_EQ(grey.rgbGreen, grey.rgbBlue);
            EXPECT_NEAR(grey.rgbRed, l, 1) << l;
        }
    }
    // Packing pure red and green back through HSLtoRGB must give the primaries again, within 1.
    ExpectPacked(CxImage::HSLtoRGB(Rgb(0, 255, 128)), 255, 0, 0, 1);
    ExpectPacked(CxImage::HSLtoRGB(RGB(85, 255, 128)), 0, 255, 0, 1);
}

// Each case pairs a converter with hand-worked output bytes, checked within 1; SCOPED_TRACE puts
// the case name on any failure.
TEST(XImageColour, ColourSpacesOnHandComputedColours)
{
    using Fn = RGBQUAD (*)(RGBQUAD);
    struct Case {
        const char* name;
        Fn convert;
        RGBQUAD in;
        int c1, c2, c3;
    };
    // Red's luma of 76 is 0.3 times 255, truncated; white and grey both expect 128 in their second
    // and third slots, so colourless inputs sit at the middle of the byte.
    const Case cases[] = {
        {"YUV white", CxImage::RGBtoYUV, Rgb(255, 255, 255), 255, 128, 128},
        {"YUV red", CxImage::RGBtoYUV, Rgb(255, 0, 0), 76, 85, 255},
        {"YUV grey", CxImage::RGBtoYUV, Rgb(128, 128, 128), 128, 128, 128},
        {"YIQ white", CxImage::RGBtoYIQ, Rgb(255, 255, 255), 255, 128, 128},
        {"YIQ red", CxImage::RGBtoYIQ, Rgb(255, 0, 0), 76, 255, 181},
        {"YIQ grey", CxImage::RGBtoYIQ, Rgb(128, 128, 128), 128, 128, 128},
        {"XYZ white", CxImage::RGBtoXYZ, Rgb(255, 255, 255), 242, 255, 255},
        {"XYZ red", CxImage::RGBtoXYZ, Rgb(255, 0, 0), 105, 54, 4},
        {"XYZ grey", CxImage::RGBtoXYZ, Rgb(128, 128, 128), 121, 128, 128},
        {"HSL grey", CxImage::RGBtoHSL, Rgb(128, 128, 128), 170, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPacked(c.convert(c.in), c.c1, c.c2, c.c3, 1);
    }
}

// Each forward conversion followed by its inverse must come back within 4 on every channel, for
// black, white, grey and three mixed colours.
TEST(XImageColour, RoundTripsStayWithinFour)
{
    using Fn = RGBQUAD (*)(RGBQUAD);
    const std::pair<Fn, Fn> pairs[] = {{CxImage::RGBtoYUV, CxImage::YUVtoRGB},
                                       {CxImage::RGBtoXYZ, CxImage::XYZtoRGB},
                                       {CxImage::RGBtoYIQ, CxImage::YIQtoRGB},
                                       {CxImage::RGBtoHSL, CxImage::HSLtoRGB}};
    for (const auto& [to, from] : pairs) {
        for (RGBQUAD c : {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(10, 200, 30), Rgb(200, 100, 50),
                          Rgb(40, 60, 180)}) {
            const RGBQUAD back = from(to(c));
            EXPECT_NEAR(back.rgbRed, c.rgbRed, 4);
            EXPECT_NEAR(back.rgbGreen, c.rgbGreen, 4);
            EXPECT_NEAR(back.rgbBlue, c.rgbBlue, 4);
        }
    }
}

TEST(XImageColour, SplitAndCombine)
{
    CxImage img;
    // Pattern gives a 6 by 5 image, so channel and pixel mismatches show up at the sampled points.
    ximagetest::Pattern(img, 6, 5);
    CxImage r, g, b, none;
    // With no output images SplitRGB is expected to fail.
    EXPECT_FALSE(img.SplitRGB(nullptr, nullptr, nullptr));
    // Each plane is an 8-bit greyscale image whose pixel index is that channel's byte, as the
    // sampled red and blue values show.
    ASSERT_TRUE(img.SplitRGB(&r, &g, &b));
    EXPECT_EQ(r.GetBpp(), 8);
    EXPECT_TRUE(r.IsGrayScale());
    EXPECT_EQ(r.GetPixelIndex(4, 3), img.GetPixelColor(4, 3).rgbRed);
    EXPECT_EQ(b.GetPixelIndex(1, 2), img.GetPixelColor(1, 2).rgbBlue);
    CxImage back;
    // Combine is expected to fail when the third colour plane is null.
    EXPECT_FALSE(back.Combine(&r, &g, nullptr, nullptr));
    // Passing r again as the fourth plane makes red the alpha channel too, so AlphaGet at (2,2)
    // must equal the red byte there.
    ASSERT_TRUE(back.Combine(&r, &g, &b, &r));
    EXPECT_EQ(back.GetBpp(), 24);
    EXPECT_TRUE(back.HasAlpha());
    EXPECT_EQ(back.AlphaGet(2, 2), img.GetPixelColor(2, 2).rgbRed);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(ximagetest::SameColour(back.GetPixelColor(x, y), img.GetPixelColor(x, y))) << x << "," << y;
    // HSL planes hold hue, saturation, lightness; combined back within the round trip.
    CxImage h, s, l;
    ASSERT_TRUE(img.SplitHSL(&h, &s, &l));
    EXPECT_EQ(l.GetPixelIndex(3, 1), CxImage::RGBtoHSL(img.GetPixelColor(3, 1)).rgbBlue);
    // With the trailing 1 the planes are read as hue, saturation and lightness, so the result can
    // only be expected within the round-trip bound of 4.
    ASSERT_TRUE(back.Combine(&h, &s, &l, nullptr, 1));
    EXPECT_NEAR(back.GetPixelColor(3, 1).rgbGreen, img.GetPixelColor(3, 1).rgbGreen, 4);
    // Smaller planes are stretched to the first plane's size.
    CxImage small(3, 2, 8);
    small.SetGrayPalette();
    ASSERT_TRUE(back.Combine(&r, &small, &small, nullptr));
    EXPECT_EQ(back.GetWidth(), 6u);
}

TEST(XImageColour, Threshold)
{
    // On a 1-bit image Threshold reports success but must leave every byte unchanged; the compared
    // span is the padded row width GetEffWidth() times the 3 rows.
    CxImage bits(9, 3, 1);
    bits.SetPixelIndex(4, 1, 1);
    const std::vector<BYTE> before(bits.GetBits(), bits.GetBits() + bits.GetEffWidth() * 3);
    EXPECT_TRUE(bits.Threshold(10));
    EXPECT_EQ(std::vector<BYTE>(bits.GetBits(), bits.GetBits() + bits.GetEffWidth() * 3), before);

    CxImage img(3, 1, 24);
    img.SetPixelColor(0, 0, Rgb(100, 100, 100));
    img.SetPixelColor(1, 0, Rgb(101, 101, 101));
    img.SetPixelColor(2, 0, Rgb(255, 255, 255));
    // Level 100 sends 100 to index 0 and 101 to index 1, so only values above the level become
    // set, and the image drops to 1 bpp.
    ASSERT_TRUE(img.Threshold(100));
    EXPECT_EQ(img.GetBpp(), 1);
    EXPECT_EQ(img.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(img.GetPixelIndex(1, 0), 1);
    EXPECT_EQ(img.GetPixelColor(2, 0).rgbRed, 255);
}

// Each case fills a 2 by 2 image with one colour, applies the operation, reads pixel (1,1) within
// 1 and expects progress at 100 when done.
TEST(XImageColour, PointOperations)
{
    struct Case {
        const char* name;
        std::function<bool(CxImage&)> op;
        RGBQUAD in, out;
    };
    // Light(20, 100) adds 20 and clamps 250 to 255; contrast 50 takes 0 to 64 and 228 to 178;
    // Gamma(2) lifts 64 to about 127; ShiftRGB clamps 10 - 20 to 0 and 200 + 100 to 255.
    const Case cases[] = {
        {"light +20, contrast 100", [](CxImage& i) { return i.Light(20, 100); }, Rgb(10, 100, 250), Rgb(30, 120, 255)},
        {"contrast 50 halves the distance to 128", [](CxImage& i) { return i.Light(0, 50); }, Rgb(0, 128, 228),
         Rgb(64, 128, 178)},
        {"gamma 1", [](CxImage& i) { return i.Gamma(1); }, Rgb(3, 77, 200), Rgb(3, 77, 200)},
        {"gamma 2", [](CxImage& i) { return i.Gamma(2); }, Rgb(0, 64, 255), Rgb(0, 127, 255)},
        {"shift", [](CxImage& i) { return i.ShiftRGB(-20, 5, 100); }, Rgb(10, 100, 200), Rgb(0, 105, 255)},
        {"colorize keeps lightness", [](CxImage& i) { return i.Colorize(0, 255); }, Rgb(128, 128, 128),
         CxImage::HSLtoRGB(Rgb(0, 255, 128))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CxImage img(2, 2, 24);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                img.SetPixelColor(x, y, c.in);
        ASSERT_TRUE(c.op(img));
        ExpectPacked(img.GetPixelColor(1, 1), c.out.rgbRed, c.out.rgbGreen, c.out.rgbBlue, 1);
        EXPECT_EQ(img.GetProgress(), 100);
    }
    CxImage img;
    ximagetest::Pattern(img, 4, 4);
    const CxImage copy(img);
    // Gamma of zero or below is refused, and row 2 compared with the copy shows the pixels were
    // left as they were.
    EXPECT_FALSE(img.Gamma(0));
    EXPECT_FALSE(img.Gamma(-1));
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(ximagetest::SameColour(img.GetPixelColor(x, 2), copy.GetPixelColor(x, 2)));
}

TEST(XImageColour, NoiseStaysWithinHalfTheLevel)
{
    CxImage img(64, 64, 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            img.SetPixelColor(x, y, Rgb(128, 128, 128));
    // Level 40 must keep each channel within 20 of 128, i.e. 108 to 148.
    ASSERT_TRUE(img.Noise(40));
    int changed = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const RGBQUAD c = img.GetPixelColor(x, y);
            for (int v : {c.rgbRed, c.rgbGreen, c.rgbBlue}) {
                ASSERT_GE(v, 108);
                ASSERT_LE(v, 148);
                changed += v != 128;
            }
        }
    }
    // Of the 64 * 64 * 3 = 12288 channels more than 4096, a third, must have moved off 128.
    EXPECT_GT(changed, 64 * 64);
}

TEST(XImageColour, PalettesAndIndexedImages)
{
    CxImage pal(4, 4, 8);
    // HuePalette fills 256 entries, and the test expects entry i to be hue i at saturation 240 and
    // lightness 120.
    pal.HuePalette();
    EXPECT_EQ(pal.GetNumColors(), 256u);
    EXPECT_TRUE(ximagetest::SameColour(pal.GetPaletteColor(0), CxImage::HSLtoRGB(Rgb(0, 240, 120))));
    EXPECT_TRUE(ximagetest::SameColour(pal.GetPaletteColor(255), CxImage::HSLtoRGB(Rgb(255, 240, 120))));
    // Point operations on an indexed image change its palette.
    pal.SetGrayPalette();
    // Entry 7 of the grey palette is (7,7,7); shifting red by 10 makes it 17 while green stays 7.
    ASSERT_TRUE(pal.ShiftRGB(10, 0, 0));
    EXPECT_EQ(pal.GetPaletteColor(7).rgbRed, 17);
    EXPECT_EQ(pal.GetPaletteColor(7).rgbGreen, 7);
}

TEST(XImageColour, HistogramAndMean)
{
    CxImage some;
    ximagetest::Pattern(some, 3, 3);
    // With every output pointer null Histogram returns 0.
    EXPECT_EQ(some.Histogram(nullptr, nullptr, nullptr, nullptr), 0);
    CxImage img(4, 2, 24);
    for (int x = 0; x < 4; ++x) {
        img.SetPixelColor(x, 0, Rgb(255, 0, 0));
        img.SetPixelColor(x, 1, x == 0 ? Rgb(0, 0, 255) : Rgb(255, 0, 0));
    }
    // The arrays start at 99 so that bins which stay 0, such as red[1], show Histogram clears
    // them; the returned 7 matches the fullest bin.
    std::vector<LONG> red(256, 99), grey(256, 99);
    EXPECT_EQ(img.Histogram(red.data(), nullptr, nullptr, grey.data()), 7);
    EXPECT_EQ(red[255], 7);
    EXPECT_EQ(red[0], 1);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(grey[76], 7); // 30 * 255 / 100
    // The blue pixel's grey is 11% of 255, truncated to 28.
    EXPECT_EQ(grey[28], 1);
    // Mean averages the grey levels of all 8 pixels: (7 * 76 + 28) / 8 = 70.
    EXPECT_FLOAT_EQ(img.Mean(), (7 * 76 + 28) / 8.0f);
    // The rectangle covers column 0 of both rows, one red and one blue pixel, so the fullest bin
    // now holds 1 and Mean uses only those two.
    ASSERT_TRUE(img.SelectionAddRect(RECT{0, 0, 1, 2}));
    EXPECT_EQ(img.Histogram(red.data()), 1);
    EXPECT_FLOAT_EQ(img.Mean(), (76 + 28) / 2.0f);
}

TEST(XImageColour, MixKinds)
{
    struct Case {
        CxImage::ImageOpType op;
        RGBQUAD out;
    };
    const RGBQUAD a = Rgb(200, 100, 12), b = Rgb(100, 150, 10);
    // Add clamps 200 + 100 to 255 and Sub clamps 100 - 150 to 0; Blend's weights sum to 765, so
    // its red is (15200 + 122600) / 765 = 180; OpDarker picks b because its grey is lower.
    const Case cases[] = {
        {CxImage::OpAdd, Rgb(255, 250, 22)},   {CxImage::OpAnd, Rgb(200 & 100, 100 & 150, 12 & 10)},
        {CxImage::OpXor, Rgb(200 ^ 100, 100 ^ 150, 12 ^ 10)}, {CxImage::OpOr, Rgb(200 | 100, 100 | 150, 12 | 10)},
        {CxImage::OpDarker, b},                {CxImage::OpLighter, a}, // grey 119 and 120
        {CxImage::OpChanged, b},               {CxImage::OpSub, Rgb(100, 0, 2)},
        {CxImage::OpBlend, Rgb((100 * 152 + 200 * 613) / 765, (150 * 152 + 100 * 613) / 765, (10 * 152 + 12 * 613) / 765)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        CxImage dst(3, 1, 24), src(2, 1, 24);
        for (int x = 0; x < 3; ++x)
            dst.SetPixelColor(x, 0, a);
        for (int x = 0; x < 2; ++x)
            src.SetPixelColor(x, 0, b);
        // dst keeps a at x 0 and 1, which the second check confirms for x 1.
        dst.Mix(src, c.op, 2, 0); // only src's first pixel overlaps, at x 2
        ExpectPacked(dst.GetPixelColor(2, 0), c.out.rgbRed, c.out.rgbGreen, c.out.rgbBlue);
        EXPECT_TRUE(ximagetest::SameColour(dst.GetPixelColor(1, 0), a));
    }
}

} // namespace
