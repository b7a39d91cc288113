/*
 * Google Test checks for RawToneTable and ConvertRawTo8Bit. They cover the table's fixed entries
 * and its order, and sharpening that reaches only pixels at least two from every border. They also
 * cover clamping of the sharpened value to the 16-bit range before the lookup, identical bytes
 * from the scalar, AVX2 and unrestricted SIMD paths, and an empty bitmap leaving the output alone.
 * Output is read as four bytes per pixel: blue, green, red, then 255.
 */
#include "platform/raw/RawTone.h"

#include "imagecore/16BitBitmap.h"
#include "imagecore/QLImage.h"
#include "imagecore/Simd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

UINT WidthOf(const CQLImage& image)
{
    // GetSize fills both dimensions; only the width is returned.
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return w;
}

TEST(RawToneTable, KnownEntriesAndNeverDecreasing)
{
    const WORD* t = RawToneTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1179], 20);
    EXPECT_EQ(t[65535], 255);
    // ASSERT stops at the first decreasing pair and reports its index.
    for (int i = 1; i < 65536; ++i)
        ASSERT_LE(t[i - 1], t[i]) << i;
}

// A 5 x 5 bitmap with one channel per pixel set from values (b = g = r).
void Fill(C16BitBitmap& bitmap, const int (&values)[5][5])
{
    ASSERT_EQ(bitmap.Create(5, 5), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const WORD v = static_cast<WORD>(values[y][x]);
            *bitmap.GetBuffer(x, y) = C16BitPixel{v, v, v};
        }
}

TEST(ConvertRawTo8Bit, SharpensOnlyTheCentreOfAFiveByFive)
{
    // Hand-computed: centre 20000, direct neighbours 10000, diagonals 8000,
    // two steps away 4000, corners and the rest 1000.
    const int values[5][5] = {{1000, 1000, 4000, 1000, 1000},
                              {1000, 8000, 10000, 8000, 1000},
                              {4000, 10000, 20000, 10000, 4000},
                              {1000, 8000, 10000, 8000, 1000},
                              {1000, 1000, 4000, 1000, 1000}};
    // sum = 4*20000 + 4*4*10000 + 2*4*8000 + 4*4000 = 80000+160000+64000+16000 = 320000
    // 320000 >> 5 = 10000; v = 40000 - 10000 = 30000.
    C16BitBitmap bitmap;
    Fill(bitmap, values);
    CQLImage image;
    ASSERT_EQ(ConvertRawTo8Bit(bitmap, image, kRawOpenSharpening), 1);
    const WORD* t = RawToneTable();
    // Blue and red of the centre both carry the sharpened value, since all three input channels
    // are equal.
    EXPECT_EQ(image.GetBuffer(2, 2)[0], t[30000]);
    EXPECT_EQ(image.GetBuffer(2, 2)[2], t[30000]);
    // Every other pixel lies within two of a border, so it must pass through the table unchanged,
    // with 255 in the fourth byte.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            if (x == 2 && y == 2)
                continue;
            EXPECT_EQ(image.GetBuffer(x, y)[1], t[values[y][x]]) << x << "," << y;
            EXPECT_EQ(image.GetBuffer(x, y)[3], 255);
        }
}

TEST(ConvertRawTo8Bit, ClampsAtBothEnds)
{
    struct Case {
        int centre, ring;
        int expected16;
    };
    // Dark centre in a bright ring goes below 0; a bright centre in a dark
    // ring above 65535.
    const Case cases[] = {{0, 65535, 0}, {65535, 0, 65535}};
    for (const Case& c : cases) {
        int values[5][5];
        for (auto& row : values)
            for (int& v : row)
                v = c.ring;
        values[2][2] = c.centre;
        C16BitBitmap bitmap;
        Fill(bitmap, values);
        CQLImage image;
        ASSERT_EQ(ConvertRawTo8Bit(bitmap, image, kRawOpenSharpening), 1);
        EXPECT_EQ(image.GetBuffer(2, 2)[0], RawToneTable()[c.expected16]);
    }
}

TEST(ConvertRawTo8Bit, WithoutSharpeningEveryPixelGoesThroughTheTable)
{
    // A 4 x 4 picture has no pixel two away from every border: sharpening
    // changes nothing, and neither does a result-2 conversion.
    for (const bool sharpen : {true, false}) {
        C16BitBitmap bitmap;
        ASSERT_EQ(bitmap.Create(4, 4), 1);
        // The channels vary independently, so a swap of blue and red would show: at x = 3, y = 3
        // red is 60000 - 27000 = 33000.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                *bitmap.GetBuffer(x, y) = C16BitPixel{WORD(x * 9000), WORD(y * 15000), WORD(60000 - x * y * 3000)};
        CQLImage image;
        ASSERT_EQ(ConvertRawTo8Bit(bitmap, image, sharpen ? kRawOpenSharpening : 0), 1);
        ASSERT_EQ(WidthOf(image), 4u);
        const WORD* t = RawToneTable();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const C16BitPixel p = bitmap.GetPixel(x, y);
                const BYTE* q = image.GetBuffer(x, y);
                EXPECT_EQ(q[0], t[p.b]);
                EXPECT_EQ(q[1], t[p.g]);
                EXPECT_EQ(q[2], t[p.r]);
            }
    }
}

// The vector paths give the scalar path's bytes: random rows of widths
// around the vectors', extremes that clamp both ways, several amounts.
TEST(ConvertRawTo8Bit, EveryPathGivesTheSameBytes)
{
    // A fixed seed makes the random bitmaps the same on every run.
    std::mt19937 random(7);
    // The amounts include 1, 255 and a negative value. The widths fall below, at and past a
    // vector's length, so both the vector bodies and their tails are checked.
    for (const int amount : {kRawOpenSharpening, 1, 100, 255, -40})
        for (const int width : {5, 6, 7, 8, 9, 13, 16, 37, 64}) {
            SCOPED_TRACE(testing::Message() << "amount " << amount << " width " << width);
            C16BitBitmap bitmap;
            ASSERT_EQ(bitmap.Create(width, 7), 1);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < width; ++x) {
                    auto value = [&] {
                        const unsigned r = random();
                        // Half the values are 0 or 65535 to force clamping both ways; the rest
                        // keep the low 16 bits of r >> 8.
                        return static_cast<WORD>(r % 4 == 0 ? 0 : r % 4 == 1 ? 65535 : r >> 8);
                    };
                    *bitmap.GetBuffer(x, y) = C16BitPixel{value(), value(), value()};
                }
            CQLImage scalar, avx2, best;
            {
                // Each ceiling holds only inside its braces: the first block forces the scalar
                // path, the second caps at AVX2, and the third call runs unrestricted.
                const imagecore::ScopedSimdCeiling ceiling(imagecore::SimdLevel::Scalar);
                ASSERT_EQ(ConvertRawTo8Bit(bitmap, scalar, amount), 1);
            }
            {
                const imagecore::ScopedSimdCeiling ceiling(imagecore::SimdLevel::Avx2);
                ASSERT_EQ(ConvertRawTo8Bit(bitmap, avx2, amount), 1);
            }
            ASSERT_EQ(ConvertRawTo8Bit(bitmap, best, amount), 1);
            // Only width * 4 bytes of each row are compared, leaving out any row padding.
            for (const CQLImage* other : {&avx2, &best})
                for (int y = 0; y < 7; ++y)
                    EXPECT_EQ(std::memcmp(scalar.GetBuffer(0, y), other->GetBuffer(0, y), std::size_t(width) * 4), 0)
                        << "row " << y;
        }
}

TEST(ConvertRawTo8Bit, EmptyBitmapLeavesTheImage)
{
    C16BitBitmap empty;
    CQLImage image;
    // The image is given a size first, so any change the conversion made to it would show.
    ASSERT_EQ(image.Create(3, 3), 0);
    // An empty bitmap makes the conversion return 0, and the 3 x 3 image must keep its width.
    EXPECT_EQ(ConvertRawTo8Bit(empty, image, kRawOpenSharpening), 0);
    EXPECT_EQ(WidthOf(image), 3u);
}

} // namespace
