// Laying a picture with its own transparency onto a background colour.
#include "imagecore/AlphaStrip.h"

#include "imagecore/tests/AlphaDisc.h"

#include <gtest/gtest.h>

namespace {

// Each case lays colour onto background with BlendOnto at the given alpha and compares the
// resulting byte.
TEST(AlphaStrip, EachByteIsLaidOntoTheBackgroundByItsAlpha)
{
    struct Case {
        BYTE colour, alpha, background, expected;
    };
    const Case cases[] = {
        {255, 0, 64, 64},     // fully transparent: the background, never the colour kept under it
        {0, 0, 255, 255},     //
        {200, 255, 64, 200},  // opaque: the colour
        {255, 128, 0, 128},   // (0 * 127 + 255 * 128) / 255
        {100, 51, 255, 224},  // (255 * 204 + 100 * 51) / 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(imagecore::BlendOnto(c.background, c.colour, c.alpha), c.expected)
            << int(c.colour) << " at " << int(c.alpha) << " on " << int(c.background);
}

// A 30 by 60 part from (40, 5) goes into part. Inside the disc the red must come out as 255, 0, 0
// and outside it the grey; every pixel is opaque and part has no alpha of its own.
TEST(AlphaStrip, APartIsLaidIntoATargetOfItsSizeAndTheWholeInPlace)
{
    CQLImage disc;
    alphadisc::Make(disc);
    const COLORREF grey = RGB(10, 20, 30);
    CQLImage part;
    ASSERT_TRUE(imagecore::AlphaStrip(disc, 40, 5, 30, 60, grey, part));
    UINT w = 0, h = 0;
    part.GetSize(&w, &h);
    ASSERT_EQ(w, 30u);
    ASSERT_EQ(h, 60u);
    EXPECT_FALSE(part.HasOwnAlpha());
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 30; ++x) {
            const CPixel p = part.GetPixel2(x, y);
            const bool in = alphadisc::InDisc(40 + x, 5 + y);
            ASSERT_EQ(p.r, in ? 255 : 10) << x << "," << y;
            ASSERT_EQ(p.g, in ? 0 : 20);
            ASSERT_EQ(p.b, in ? 0 : 30);
            ASSERT_EQ(p.a, 255);
        }
    // x = 80 plus width 30 reaches 110, past the 100-pixel side; a zero width is refused too.
    EXPECT_FALSE(imagecore::AlphaStrip(disc, 80, 0, 30, 10, grey, part)) << "a part past the edge";
    EXPECT_FALSE(imagecore::AlphaStrip(disc, 0, 0, 0, 10, grey, part));

    // The whole-image overload works in place. GetPixel reads 0xAARRGGBB, so the corner must be
    // opaque white and the centre opaque red.
    ASSERT_TRUE(imagecore::AlphaStrip(disc, RGB(255, 255, 255)));
    EXPECT_FALSE(disc.HasOwnAlpha());
    EXPECT_EQ(disc.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(disc.GetPixel(50, 50), 0xFFFF0000u);
}

} // namespace
