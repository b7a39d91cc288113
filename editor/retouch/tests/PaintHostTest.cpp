/*
 * Exercises PaintHost's static helpers: segment bounds, brush masks, stroke stamps along a
 * segment, the tool record, image descriptors and view coordinates. Masks are 4-byte pixels, with
 * colour in the first byte and alpha in the fourth, and rows a stride apart. The record and
 * GetImages both point into the shared thePaintState, which SetUp resets before every test.
 * Coverage expectations are derived from distances to a point or a segment, and the test tables
 * show that arithmetic.
 */
#include "editor/retouch/PaintHost.h"
#include "editor/retouch/PaintState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

BYTE AlphaAt(const ImageDesc& d, int x, int y)
{
    // There is no bounds check, so callers must keep x and y inside the mask.
    return d.pixels[y * d.stride + x * 4 + 3];
}

class PaintHostTest : public ::testing::Test {
protected:
    // The reset stops the image, reference and view fields set by one test from reaching the next.
    void SetUp() override { thePaintState.Reset(); }
};

TEST_F(PaintHostTest, SegmentRectWidensByHalfTheSize)
{
    // The box spans each point minus half the size up to plus the remainder. Size 5 at 100 gives
    // 98..103, and size 4 from (10, 20)-(4, 8) gives x 2..12 and y 6..22.
    const struct {
        int size, x0, y0, x1, y1;
        RECT expected;
    } cases[] = {
        {24, 100, 100, 100, 100, {88, 88, 112, 112}},
        {5, 100, 100, 100, 100, {98, 98, 103, 103}},
        {4, 10, 20, 4, 8, {2, 6, 12, 22}},  // normalised
        {1, -3, -3, -3, -3, {-3, -3, -2, -2}},
    };
    for (const auto& c : cases) {
        RECT out{};
        int size = c.size;
        // SegmentRect returns its out pointer, and it takes the size by pointer.
        EXPECT_EQ(PaintHost::SegmentRect(&out, &size, c.x0, c.y0, c.x1, c.y1), &out);
        EXPECT_EQ(out.left, c.expected.left) << c.size;
        EXPECT_EQ(out.top, c.expected.top) << c.size;
        EXPECT_EQ(out.right, c.expected.right) << c.size;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.size;
    }
}

TEST_F(PaintHostTest, MakeBrushRefusesSizesOutsideItsRange)
{
    // Sizes 0, negative and 513 are refused with E_FAIL. 512 is the largest accepted, giving a
    // 512-wide mask.
    for (int size : {0, -1, 513}) {
        BrushSettings brush{size, 50, 100};
        ImageDesc out{};
        EXPECT_EQ(PaintHost::MakeBrush(&out, &brush), static_cast<int>(E_FAIL)) << size;
    }
    BrushSettings largest{512, 0, 100};
    ImageDesc out{};
    EXPECT_EQ(PaintHost::MakeBrush(&out, &largest), 0);
    EXPECT_EQ(out.width, 512);
}

TEST_F(PaintHostTest, MakeBrushOfOnePixelCarriesTheOpacity)
{
    for (int opacity : {100, 50, 0}) {
        BrushSettings brush{1, 50, opacity};
        ImageDesc out{};
        ASSERT_EQ(PaintHost::MakeBrush(&out, &brush), 0);
        ASSERT_EQ(out.width, 1);
        ASSERT_EQ(out.height, 1);
        EXPECT_EQ(out.pixels[0], 0);
        EXPECT_EQ(out.pixels[1], 0);
        EXPECT_EQ(out.pixels[2], 0);
        // Alpha is opacity * 255 / 100: 100 gives 255, 50 gives 127 and 0 gives 0.
        EXPECT_EQ(out.pixels[3], opacity * 255 / 100) << opacity;
    }
}

TEST_F(PaintHostTest, MakeBrushWithoutBlurIsHardAndSoftOtherwise)
{
    BrushSettings hard{20, 0, 100};
    ImageDesc out{};
    ASSERT_EQ(PaintHost::MakeBrush(&out, &hard), 0);
    std::set<int> levels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            levels.insert(AlphaAt(out, x, y));
    // With blur 0, coverage is all or nothing. Full coverage is scaled by 255 / 256, so the only
    // levels are 0 and 254.
    EXPECT_EQ(levels, (std::set<int>{0, 255 * 255 / 256}));
    EXPECT_EQ(AlphaAt(out, 0, 0), 0);   // the corner lies outside the circle
    EXPECT_EQ(out.pixels[10 * out.stride + 10 * 4], 0);  // black at full coverage

    BrushSettings soft{20, 100, 100};
    ASSERT_EQ(PaintHost::MakeBrush(&out, &soft), 0);
    // A soft brush falls off with distance from the centre. The (9, 4) and (4, 9) samples lie at
    // equal distances, so they must match.
    EXPECT_GT(AlphaAt(out, 9, 9), AlphaAt(out, 9, 4));
    EXPECT_GT(AlphaAt(out, 9, 4), 0);
    EXPECT_EQ(AlphaAt(out, 9, 4), AlphaAt(out, 4, 9));  // round
}

TEST_F(PaintHostTest, MakeBrushCoverageAtKnownDistances)
{
    // Size 4: radius 2, pixel centres 0.5..3.5 from the edge.
    const struct {
        int blur, x, y, m;
    } cases[] = {
        {0, 0, 0, 0},      // corner: sqrt(1.5^2 + 1.5^2) = 2.12 lies outside
        {0, 1, 0, 255},    // sqrt(0.25 + 2.25) = 1.58 inside, hard
        {100, 1, 1, 165},  // (2 - 0.707) * 256 / 2
        {100, 1, 0, 53},   // (2 - 1.58) * 256 / 2
    };
    for (const auto& c : cases) {
        BrushSettings brush{4, c.blur, 100};
        ImageDesc out{};
        ASSERT_EQ(PaintHost::MakeBrush(&out, &brush), 0);
        const BYTE* p = out.pixels + c.y * out.stride + c.x * 4;
        // The first byte holds 255 - m and alpha holds m scaled by 255 / 256. Full coverage
        // therefore gives black, as the hard brush showed.
        EXPECT_EQ(p[0], 255 - c.m) << "blur " << c.blur << " at " << c.x << "," << c.y;
        EXPECT_EQ(p[3], 255 * c.m / 256) << "blur " << c.blur << " at " << c.x << "," << c.y;
    }
    // An odd size stays symmetric about its centre pixel.
    BrushSettings odd{5, 100, 100};
    ImageDesc out{};
    ASSERT_EQ(PaintHost::MakeBrush(&out, &odd), 0);
    // The middle row's first and last pixels are compared, then the middle column's top and bottom
    // pixels.
    EXPECT_EQ(std::memcmp(out.pixels + 2 * out.stride, out.pixels + 2 * out.stride + 4 * 4, 4), 0);
    EXPECT_EQ(std::memcmp(out.pixels + 2 * 4, out.pixels + 4 * out.stride + 2 * 4, 4), 0);
}

TEST_F(PaintHostTest, StrokeStampOfOnePointIsRound)
{
    BrushSettings brush{21, 60, 100};
    ImageDesc out{};
    POINT origin{};
    // A single point at (50, 60) with size 21 gives a 21-wide mask whose origin is 10 pixels up
    // and left.
    ASSERT_EQ(PaintHost::StrokeStamp(&brush, 50, 60, 50, 60, &out, &origin), 0);
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 50);
    ASSERT_EQ(out.width, 21);
    // The centre is (10, 10) in the mask: equal distances, equal coverage.
    for (int dy = -10; dy <= 10; ++dy) {
        for (int dx = -10; dx <= 10; ++dx) {
            const int a = AlphaAt(out, 10 + dx, 10 + dy);
            // Each pixel is compared with its diagonal mirror and its left-right mirror about the
            // centre (10, 10).
            EXPECT_EQ(a, AlphaAt(out, 10 + dy, 10 + dx)) << dx << "," << dy;
            EXPECT_EQ(a, AlphaAt(out, 10 - dx, 10 + dy)) << dx << "," << dy;
        }
    }
    EXPECT_EQ(AlphaAt(out, 10, 10), 255);
    EXPECT_EQ(AlphaAt(out, 0, 0), 0);
}

TEST_F(PaintHostTest, StrokeStampCoverageAlongASegment)
{
    // Segment (0, 0)-(10, 0), size 8 (radius 4).
    const struct {
        int blur, opacity, x, y, alpha;
    } cases[] = {
        {0, 100, -3, 0, 255},  // beyond the first end: its distance, 3
        {0, 100, -4, 0, 0},    // hard edge: the radius itself is outside
        {0, 100, 13, 2, 255},  // beyond the second end: sqrt(13)
        {0, 100, 13, 3, 0},    // sqrt(18) > 4
        {0, 100, 5, 3, 255},   // beside the segment: the perpendicular distance
        {0, 100, 5, -4, 0},   // the mask's first row, at the radius
        {100, 100, 5, 2, 127},  // soft over the whole radius: (4 - 2) * 255 / 4
        {100, 50, 5, 2, 63},    // opacity scales alpha
        {50, 100, 5, 1, 255},   // inside the hard core (radius 2)
        {50, 100, 5, 3, 127},   // (4 - 3) * 255 / 2
    };
    for (const auto& c : cases) {
        BrushSettings brush{8, c.blur, c.opacity};
        ImageDesc out{};
        POINT origin{};
        ASSERT_EQ(PaintHost::StrokeStamp(&brush, 0, 0, 10, 0, &out, &origin), 0);
        ASSERT_EQ(origin.x, -4);
        ASSERT_EQ(origin.y, -4);
        ASSERT_EQ(out.width, 18);
        ASSERT_EQ(out.height, 8);
        // Subtracting the origin turns image coordinates into mask coordinates.
        EXPECT_EQ(AlphaAt(out, c.x - origin.x, c.y - origin.y), c.alpha)
            << "blur " << c.blur << " at " << c.x << "," << c.y;
    }
}

TEST_F(PaintHostTest, StrokeStampRefusesBadBrushesAndEndlessMasks)
{
    ImageDesc out{};
    POINT origin{};
    BrushSettings none{0, 0, 100};
    EXPECT_EQ(PaintHost::StrokeStamp(&none, 0, 0, 5, 5, &out, &origin), static_cast<int>(E_FAIL));
    BrushSettings brush{24, 0, 100};
    // The requested span, 4,000,000,000 on each axis, does not fit in an int, so the call must
    // refuse with E_FAIL.
    EXPECT_EQ(PaintHost::StrokeStamp(&brush, -2000000000, -2000000000, 2000000000, 2000000000, &out, &origin),
              static_cast<int>(E_FAIL));
}

TEST_F(PaintHostTest, RecordPointsAtTheSharedState)
{
    PaintToolRecord record;
    // The 0xAB fill means any checked field FillRecord leaves unwritten fails its check instead of
    // passing on zeroed memory.
    std::memset(&record, 0xAB, sizeof record);
    auto module = reinterpret_cast<HMODULE>(0x1234);
    PaintHost::FillRecord(record, module);
    EXPECT_EQ(record.version, 6.8f);
    EXPECT_EQ(record.charset, 0);
    EXPECT_EQ(record.module, module);
    EXPECT_EQ(record.brush, &thePaintState.brush);
    EXPECT_EQ(record.colour, reinterpret_cast<BYTE*>(&thePaintState.foreground));
    // The background block: colour, a reserved word, the image's descriptor.
    EXPECT_EQ(reinterpret_cast<void*>(record.currentDesc), static_cast<void*>(&thePaintState.background));
    EXPECT_EQ(reinterpret_cast<const int32_t*>(record.currentDesc)[0], static_cast<int32_t>(0xFFFFFFFF));
    EXPECT_EQ(record.MakeBrush, &PaintHost::MakeBrush);
    EXPECT_EQ(record.StrokeStamp, &PaintHost::StrokeStamp);
    EXPECT_EQ(record.GetImages, &PaintHost::GetImages);
    EXPECT_EQ(record.name[0], '\0');
    EXPECT_EQ(record.OnLButtonDown, nullptr);
    EXPECT_EQ(record.OnSetCursor, nullptr);
}

TEST_F(PaintHostTest, GetImagesDescribesTheCurrentImageAndTheReference)
{
    CQLImage current, reference;
    ASSERT_EQ(current.Create(7, 5), 0);
    ASSERT_EQ(reference.Create(3, 2), 0);
    // The current image pointer is saved here and restored at the end, and the reference is freed,
    // so thePaintState does not keep pointers into this test's locals.
    CQLImage* oldImage = thePaintState.image;
    thePaintState.image = &current;
    thePaintState.reference.DuplicateFrom(&reference);
    ImageDesc a{}, b{};
    PaintHost::GetImages(&a, &b);
    EXPECT_EQ(a.one, 1);
    EXPECT_EQ(a.width, 7);
    EXPECT_EQ(a.height, 5);
    // The stride is 7 pixels of 4 bytes each, 28. GetImages also points the background descriptor
    // at the current image's pixels.
    EXPECT_EQ(a.stride, 28);
    EXPECT_EQ(a.pixels, current.GetBuffer(0, 0));
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.pixels, thePaintState.reference.GetBuffer(0, 0));
    EXPECT_EQ(thePaintState.background.desc.pixels, current.GetBuffer(0, 0));
    PaintHost::GetImages(nullptr, nullptr);  // either may be null
    thePaintState.image = oldImage;
    thePaintState.reference.Free();
}

TEST_F(PaintHostTest, ImageToViewPacksBothCoordinates)
{
    thePaintState.view.scale = 0.5;
    thePaintState.view.scrollX = 10;
    thePaintState.view.scrollY = 4;
    thePaintState.view.imageRect = RECT{-30, 7, 500, 500};
    const int64_t packed = PaintHost::ImageToView(12, 9);
    // The low 32 bits hold x, computed as (12 - 10) / 0.5 - 30 = -26. The cast keeps the sign. The
    // high half holds y, computed as (9 - 4) * 2 + 7 = 17.
    EXPECT_EQ(static_cast<int32_t>(packed & 0xFFFFFFFF), (12 - 10) * 2 - 30);
    EXPECT_EQ(static_cast<int32_t>(packed >> 32), (9 - 4) * 2 + 7);
}

}  // namespace
