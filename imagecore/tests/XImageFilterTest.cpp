// CxImage's neighbourhood filters, repair and Fourier transforms, and how
// every pixel operation keeps to the selection and stops on the escape.
#include "imagecore/XImage.h"
#include "imagecore/tests/XImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using ximagetest::Rgb;

void Dot(CxImage& img)
{
    // Only the centre (3, 3) is set to white; the tests expect every other pixel to read as not
    // white.
    img.Create(7, 7, 24);
    img.SetPixelColor(3, 3, Rgb(255, 255, 255));
}

// The white pixels as text, row 0 first.
std::string WhiteText(const CxImage& img)
{
    std::string s;
    // Only the red channel is tested, so a pixel counts as white when its red is 255; y runs in
    // GetPixelColor's own order.
    for (LONG y = 0; y < static_cast<LONG>(img.GetHeight()); ++y) {
        for (LONG x = 0; x < static_cast<LONG>(img.GetWidth()); ++x)
            s += img.GetPixelColor(x, y).rgbRed == 255 ? '#' : '.';
        s += '\n';
    }
    return s;
}

// The using-declarations let the tests call DFT, FFT, IsPowerof2 and RepairChannel on an Exposed,
// and the inherited constructors let it be built like a CxImage.
struct Exposed : CxImage {
    using CxImage::CxImage;
    using CxImage::DFT;
    using CxImage::FFT;
    using CxImage::IsPowerof2;
    using CxImage::RepairChannel;
};

TEST(XImageFilter, IdentityAndShiftKernels)
{
    CxImage img;
    ximagetest::Pattern(img, 6, 5);
    const CxImage original(img);
    const LONG identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    // The identity kernel with divisor 1 and offset 0 must give every pixel back unchanged, which
    // also keeps img equal to original for the shift test below.
    ASSERT_TRUE(img.Filter(identity, 3, 1, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(ximagetest::SameColour(img.GetPixelColor(x, y), original.GetPixelColor(x, y)));
    // Entry (dy + 1) * 3 + (dx + 1) weighs the neighbour at (x + dx, y + dy);
    // past the edge the transparent colour (black) comes in.
    const LONG right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Divisor 0 with offset 7: at (2, 1) the weight on the right neighbour copies (3, 1)'s green
    // and adds 7, clipped at 255. At (5, 1), the last column, the right neighbour lies past the
    // edge and reads black, leaving 7.
    ASSERT_TRUE(img.Filter(right, 3, 0, 7));
    EXPECT_EQ(img.GetPixelColor(2, 1).rgbGreen, std::min(255, original.GetPixelColor(3, 1).rgbGreen + 7));
    EXPECT_EQ(img.GetPixelColor(5, 1).rgbGreen, 7);
    // A null kernel and a kernel size of 0 are both refused.
    EXPECT_FALSE(img.Filter(nullptr, 3, 1, 0));
    EXPECT_FALSE(img.Filter(identity, 0, 1, 0));
}

TEST(XImageFilter, ErodeDilateMedianOnADot)
{
    CxImage dilated, eroded, median, even;
    for (CxImage* img : {&dilated, &eroded, &median, &even})
        Dot(*img);
    // Every pixel whose 3 × 3 window holds the dot becomes white: the square from (2, 2) to (4,
    // 4).
    ASSERT_TRUE(dilated.Dilate(3));
    EXPECT_EQ(WhiteText(dilated), ".......\n.......\n..###..\n..###..\n..###..\n.......\n.......\n");
    // Every window around the lone white pixel also holds black, so erosion leaves no white at
    // all.
    ASSERT_TRUE(eroded.Erode(3));
    EXPECT_EQ(WhiteText(eroded), std::string(7, '.') + "\n" + std::string(7, '.') + "\n" + std::string(7, '.') +
                                     "\n" + std::string(7, '.') + "\n" + std::string(7, '.') + "\n" +
                                     std::string(7, '.') + "\n" + std::string(7, '.') + "\n");
    // One white among nine values is never the middle one, so the median removes the dot just as
    // erosion does.
    ASSERT_TRUE(median.Median(3));
    EXPECT_EQ(WhiteText(median), WhiteText(eroded));
    // An even size reaches one further below than above: -1 .. 0.
    ASSERT_TRUE(even.Dilate(2));
    // Offsets -1..0 make pixel (x, y) look at x - 1..x and y - 1..y, so the dot reaches (4, 3),
    // (3, 4) and (4, 4) but never row 2 or column 2.
    EXPECT_EQ(WhiteText(even), ".......\n.......\n.......\n...##..\n...##..\n.......\n.......\n");
}

TEST(XImageFilter, MedianTakesTheMiddleByGrey)
{
    CxImage img(3, 1, 24);
    img.SetPixelColor(0, 0, Rgb(0, 0, 255));   // grey 11
    img.SetPixelColor(1, 0, Rgb(255, 0, 0));   // 30
    img.SetPixelColor(2, 0, Rgb(0, 255, 0));   // 59
    // The transparent colour is what the window reads past the image's edges, so setting it to
    // black decides the six outside values.
    img.SetTransColor(Rgb(0, 0, 0));
    ASSERT_TRUE(img.Median(3));
    // (1, 0) sees six black outside pixels and the three: the middle (index 4) is black.
    EXPECT_TRUE(ximagetest::SameColour(img.GetPixelColor(1, 0), Rgb(0, 0, 0)));
}

TEST(XImageFilter, RepairSmoothsASpikeAndKeepsAFlatImage)
{
    CxImage flat(6, 6, 24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            flat.SetPixelColor(x, y, Rgb(90, 90, 90));
    CxImage spike(flat);
    spike.SetPixelColor(3, 3, Rgb(200, 200, 200));
    // On a flat image every derivative is zero, so no repeat count moves a pixel.
    ASSERT_TRUE(flat.Repair(0.25f, 2, 0));
    EXPECT_TRUE(ximagetest::SameColour(flat.GetPixelColor(3, 3), Rgb(90, 90, 90)));
    // At the spike ixx = iyy = -220 and no slope: 200 + 0.25 * -440 = 90.
    ASSERT_TRUE(spike.Repair(0.25f, 1, 0));
    EXPECT_TRUE(ximagetest::SameColour(spike.GetPixelColor(3, 3), Rgb(90, 90, 90)));
    // Border rows keep their values.
    Exposed plane(4, 4, 8);
    plane.SetGrayPalette();
    plane.SetPixelIndex(0, 0, 250);
    // The image serves as its own channel. The 250 sits on the border beside zeros, a spike that
    // would be pulled down if border pixels were processed.
    ASSERT_TRUE(plane.RepairChannel(&plane, 1.0f));
    EXPECT_EQ(plane.GetPixelIndex(0, 0), 250);
}

TEST(XImageFilter, PowerOfTwo)
{
    // 1 counts, as 2 to the power 0.
    for (LONG n : {1, 2, 64, 1 << 20})
        EXPECT_TRUE(Exposed::IsPowerof2(n)) << n;
    // Zero and negatives fail, as do 3, 500 and 513, one past 512.
    for (LONG n : {0, -4, 3, 500, 513})
        EXPECT_FALSE(Exposed::IsPowerof2(n)) << n;
}

TEST(XImageFilter, FftAndDftAgreeAndInvert)
{
    Exposed img;
    const double re0[8] = {1, 2, -3, 4, 0.5, 0, 7, -1}, im0[8] = {0, 1, 0, -2, 0, 0, 3, 0};
    double fr[8], fi[8], dr[8], di[8], wr[8], wi[8];
    std::copy_n(re0, 8, fr);
    std::copy_n(im0, 8, fi);
    std::copy_n(re0, 8, dr);
    std::copy_n(im0, 8, di);
    // FFT takes the base-2 logarithm of the length (3 for 8), while DFT takes the length itself
    // plus two scratch arrays; direction 1 is forward.
    ASSERT_TRUE(img.FFT(1, 3, fr, fi));
    ASSERT_TRUE(img.DFT(1, 8, dr, di, wr, wi));
    // The mean of the input at 0.
    EXPECT_NEAR(fr[0], (1 + 2 - 3 + 4 + 0.5 + 7 - 1) / 8.0, 1e-9);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(fr[i], dr[i], 1e-9) << i;
        EXPECT_NEAR(fi[i], di[i], 1e-9) << i;
    }
    // Direction -1 does not divide again, so both routes give the original values back.
    ASSERT_TRUE(img.FFT(-1, 3, fr, fi));
    ASSERT_TRUE(img.DFT(-1, 8, dr, di, wr, wi));
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(fr[i], re0[i], 1e-9) << i;
        EXPECT_NEAR(fi[i], im0[i], 1e-9) << i;
        EXPECT_NEAR(dr[i], re0[i], 1e-9) << i;
    }
}

// A length that is no power of two: the direct sum, term by term.
TEST(XImageFilter, DftOfAnOddLengthIsTheDirectSum)
{
    Exposed img;
    // 15 is no power of two, so the result must agree with the plain sum below.
    constexpr int n = 15;
    double re[n], im[n], wr[n], wi[n], expectRe[n], expectIm[n];
    for (int k = 0; k < n; ++k) {
        re[k] = std::sin(k * 1.7) * 10 + k;
        im[k] = (k % 4) - 1.5;
    }
    for (int i = 0; i < n; ++i) {
        expectRe[i] = expectIm[i] = 0;
        for (int k = 0; k < n; ++k) {
            // The forward kernel uses the exponent -2πik/n; the shortened π moves each term far
            // less than the 1e-9 tolerance.
            const double a = -2 * 3.14159265358979 * i * k / n;
            expectRe[i] += re[k] * std::cos(a) - im[k] * std::sin(a);
            expectIm[i] += re[k] * std::sin(a) + im[k] * std::cos(a);
        }
    }
    ASSERT_TRUE(img.DFT(1, n, re, im, wr, wi));
    for (int i = 0; i < n; ++i) {
        // As in the 8-point test, the forward result is scaled by 1/n, so the direct sums are
        // divided by n before comparing.
        EXPECT_NEAR(re[i], expectRe[i] / n, 1e-9) << i;
        EXPECT_NEAR(im[i], expectIm[i] / n, 1e-9) << i;
    }
}

TEST(XImageFilter, Fft2SizesAndAFlatImage)
{
    CxImage host;
    // With no source the call is refused.
    EXPECT_FALSE(host.FFT2(nullptr, nullptr, nullptr, nullptr));
    struct Case {
        int w, h;
        bool pow2;
        DWORD outW, outH;
    };
    // With the power-of-two flag set, 5 × 3 is padded up to 8 × 4; without it the size is kept; 8
    // × 8 needs no padding.
    for (const Case& c : {Case{5, 3, true, 8, 4}, Case{5, 3, false, 5, 3}, Case{8, 8, true, 8, 8}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        CxImage src(c.w, c.h, 24);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                src.SetPixelColor(x, y, Rgb(128, 128, 128));
        CxImage re, im;
        // Only a real source is given, with both destinations; the real output comes back as an
        // 8-bit image whatever the source depth.
        ASSERT_TRUE(host.FFT2(&src, nullptr, &re, &im, 1, c.pow2, false));
        EXPECT_EQ(re.GetWidth(), c.outW);
        EXPECT_EQ(re.GetHeight(), c.outH);
        EXPECT_EQ(re.GetBpp(), 8);
        // Grey 128 is the zero of the grid; the black imaginary part only
        // moves the DC term of the imaginary output. Rounding may leave 127.
        for (DWORD y = 0; y < c.outH; ++y)
            for (DWORD x = 0; x < c.outW; ++x)
                ASSERT_NEAR(re.GetPixelIndex(x, y), 128, 1);
        EXPECT_EQ(src.GetWidth(), DWORD(c.w)); // the source is left alone with a destination
    }
    // A bright source: the DC term dominates the magnitude; without a
    // destination the source takes the result.
    CxImage bright(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bright.SetPixelColor(x, y, Rgb(255, 255, 255));
    ASSERT_TRUE(host.FFT2(&bright, nullptr, nullptr, nullptr, 1, true, true));
    EXPECT_EQ(bright.GetBpp(), 8);
    // Bin (0, 0) holds the DC term of an all-white image, so it must be brighter than other bins
    // such as (5, 5).
    EXPECT_GT(bright.GetPixelIndex(0, 0), bright.GetPixelIndex(5, 5));
}

// Every pixel operation changes nothing outside the selection.
TEST(XImageFilter, SelectionLimitsEveryOperation)
{
    // All ones with divisor 9 averages the 3 × 3 window.
    const LONG blur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CxImage other;
    ximagetest::Pattern(other, 8, 8);
    // The negated copy differs from the pattern at every pixel, so Mix with OpXor changes whatever
    // it touches inside the selection.
    other.Negative();
    const std::pair<const char*, std::function<bool(CxImage&)>> ops[] = {
        {"Colorize", [](CxImage& i) { return i.Colorize(30, 200); }},
        {"Light", [](CxImage& i) { return i.Light(40, 150); }},
        {"Gamma", [](CxImage& i) { return i.Gamma(2.2f); }},
        {"ShiftRGB", [](CxImage& i) { return i.ShiftRGB(50, -50, 20); }},
        {"Noise", [](CxImage& i) { return i.Noise(200); }},
        {"Filter", [&](CxImage& i) { return i.Filter(blur, 3, 9, 0); }},
        {"Erode", [](CxImage& i) { return i.Erode(3); }},
        {"Dilate", [](CxImage& i) { return i.Dilate(3); }},
        {"Median", [](CxImage& i) { return i.Median(3); }},
        {"Repair", [](CxImage& i) { return i.Repair(0.5f, 3, 0); }},
        {"Mix", [&](CxImage& i) { i.Mix(other, CxImage::OpXor); return true; }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        CxImage img;
    ximagetest::Pattern(img, 8, 8);
        const CxImage original(img);
        // Whether a pixel is inside is asked of IsInsideSelection below, so the test does not
        // depend on which edges of the rectangle are included.
        ASSERT_TRUE(img.SelectionAddRect(RECT{2, 2, 6, 5}));
        ASSERT_TRUE(op(img));
        int changedInside = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool same = ximagetest::SameColour(img.GetPixelColor(x, y), original.GetPixelColor(x, y));
                if (img.IsInsideSelection(x, y))
                    changedInside += !same;
                else
                    EXPECT_TRUE(same) << x << "," << y;
            }
        }
        // At least one pixel inside must change; otherwise an operation that did nothing would
        // pass the outside check trivially.
        EXPECT_GT(changedInside, 0);
    }
}

// A set escape stops an operation with nothing changed.
TEST(XImageFilter, EscapeStopsAnOperation)
{
    const LONG blur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::pair<const char*, std::function<bool(CxImage&)>> ops[] = {
        {"ShiftRGB", [](CxImage& i) { return i.ShiftRGB(50, 50, 50); }},
        {"Filter", [&](CxImage& i) { return i.Filter(blur, 3, 9, 0); }},
        {"Median", [](CxImage& i) { return i.Median(3); }},
        {"Threshold", [](CxImage& i) { return i.Threshold(100); }},
        {"Repair", [](CxImage& i) { return i.Repair(0.5f, 3, 0); }},
        {"FFT2", [](CxImage& i) { CxImage src(i); return i.FFT2(&src, nullptr, &src, nullptr); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        CxImage img;
    ximagetest::Pattern(img, 8, 8);
        const CxImage original(img);
        // For FFT2, img is only the host and the copy src is both source and destination, so the
        // pixel check on img holds trivially and the refusal is what counts.
        img.SetEscape(1);
        EXPECT_FALSE(op(img));
        // The depth and pixel checks show that a stopped operation left the image exactly as it
        // was.
        EXPECT_EQ(img.GetBpp(), 24);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_TRUE(ximagetest::SameColour(img.GetPixelColor(x, y), original.GetPixelColor(x, y)));
    }
}

} // namespace
