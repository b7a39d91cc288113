// CF_DIB global memory blocks: round trips, packed pixels and hostile blocks.
#include "imagecore/tests/XImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ximagetest::MakeSeen24;
using ximagetest::Rgb;
using ximagetest::Seen;
using ximagetest::operator==;

// A block holding exactly these bytes.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    // GHND gives a moveable, zero-filled block, so a pointer exists only between GlobalLock and
    // GlobalUnlock; the block is handed back unlocked, the state in which CreateFromHANDLE
    // receives it.
    HGLOBAL h = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

BITMAPINFOHEADER Header(LONG w, LONG h, WORD bpp, DWORD compression = 0)
{
    // Fields follow BITMAPINFOHEADER order: a 40-byte header, one plane, biSizeImage 0 so the
    // reader must work out the pixel size itself, 3780 pixels per metre both ways and no colour
    // counts. Compression 0 is BI_RGB and 3 is BI_BITFIELDS.
    return BITMAPINFOHEADER{40, w, h, 1, bpp, compression, 0, 3780, 3780, 0, 0};
}

// Header, then the rest.
std::vector<BYTE> Dib(const BITMAPINFOHEADER& head, const std::vector<BYTE>& rest)
{
    std::vector<BYTE> bytes(sizeof head);
    // The header's raw bytes lead the block, which lets Patched read them back and rewrite them in
    // place.
    std::memcpy(bytes.data(), &head, sizeof head);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

bool Load(CxImage& img, const std::vector<BYTE>& bytes)
{
    HGLOBAL h = BlockOf(bytes);
    const bool ok = img.CreateFromHANDLE(h);
    // The block is freed before any check runs, so the image must keep its own copy of everything
    // it read.
    GlobalFree(h);
    return ok;
}

TEST(XImageExchange, RoundTripThroughAHandle)
{
    CxImage src(3, 2, 8);
    src.SetPaletteIndex(4, 10, 20, 30);
    src.SetPixelIndex(2, 1, 4);
    src.SetXDPI(96);
    HGLOBAL h = src.CopyToHandle();
    ASSERT_NE(h, nullptr);
    // The handle holds exactly GetSize() bytes, the DIB as the image keeps it.
    EXPECT_EQ(GlobalSize(h), src.GetSize());
    CxImage dst;
    ASSERT_TRUE(dst.CreateFromHANDLE(h));
    GlobalFree(h);
    EXPECT_EQ(dst.GetBpp(), 8);
    EXPECT_EQ(dst.GetPixelIndex(2, 1), 4);
    EXPECT_TRUE(dst.GetPaletteColor(4) == Rgb(10, 20, 30));
    EXPECT_EQ(dst.GetXDPI(), 96); // 3780 * 0.0254 = 96.01
    // The Y resolution was never set on the source, so the value read back is 72.
    EXPECT_EQ(dst.GetYDPI(), 72);

    CxImage empty;
    // An image with no pixels yields no handle at all.
    EXPECT_EQ(empty.CopyToHandle(), nullptr);
}

TEST(XImageExchange, TopDownRowsAreTurnedBottomUp)
{
    // Two rows of one 24-bit pixel, padded to 4 bytes; the first is the top.
    const std::vector<BYTE> bytes = Dib(Header(1, -2, 24), {0, 0, 255, 0, 255, 0, 0, 0});
    // A negative height marks the stored rows as top-down, but the loaded image is kept bottom-up.
    // The first stored row (red) must therefore come out as row 0 as seen, and the second (blue)
    // as row 1.
    CxImage img;
    ASSERT_TRUE(Load(img, bytes));
    EXPECT_EQ(img.GetHeight(), 2u);
    EXPECT_EQ(Seen(img, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Seen(img, 0, 1), RGB(0, 0, 255));
}

TEST(XImageExchange, SixteenBitPixelsUnpackByTheirMasks)
{
    // 5-6-5 masks after the header; pixels red, green, blue, padded to 8 bytes.
    std::vector<BYTE> rest = {0x00, 0xF8, 0x00, 0x00, 0xE0, 0x07, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    // The masks read little-endian as 0xF800, 0x07E0 and 0x001F, and each pixel sets exactly one
    // of them; 3 × 2 = 6 bytes pad to the 4-byte row boundary at 8.
    const std::vector<BYTE> pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00};
    rest.insert(rest.end(), pixels.begin(), pixels.end());
    CxImage img;
    ASSERT_TRUE(Load(img, Dib(Header(3, 1, 16, 3), rest)));
    // Masked 16-bit input is widened to 24 bits: a full 5-bit field 31 shifted up 3 gives 248, and
    // a full 6-bit green 63 shifted up 2 gives 252.
    EXPECT_EQ(img.GetBpp(), 24);
    EXPECT_TRUE(img.GetPixelColor(0, 0) == Rgb(248, 0, 0));
    EXPECT_TRUE(img.GetPixelColor(1, 0) == Rgb(0, 252, 0));
    EXPECT_TRUE(img.GetPixelColor(2, 0) == Rgb(0, 0, 248));

    // Without masks 16 bits are 5-5-5.
    CxImage plain;
    // 0x7C00 sets all five red bits of the default 5-5-5 layout, so red is 31 << 3 = 248; the two
    // pixel bytes pad to a 4-byte row.
    ASSERT_TRUE(Load(plain, Dib(Header(1, 1, 16), {0x00, 0x7C, 0, 0})));
    EXPECT_TRUE(plain.GetPixelColor(0, 0) == Rgb(248, 0, 0));
}

TEST(XImageExchange, ThirtyTwoBitPixels)
{
    CxImage img;
    // Bytes are blue, green, red and an unused fourth, so 30, 20, 10 reads as red 10, green 20,
    // blue 30 and the 99 is ignored.
    ASSERT_TRUE(Load(img, Dib(Header(1, 1, 32), {30, 20, 10, 99})));
    EXPECT_TRUE(img.GetPixelColor(0, 0) == Rgb(10, 20, 30));
    // Masks that put red in the low byte are honoured too.
    ASSERT_TRUE(Load(img, Dib(Header(1, 1, 32, 3), {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 30, 20, 10, 99})));
    EXPECT_TRUE(img.GetPixelColor(0, 0) == Rgb(30, 20, 10));
}

TEST(XImageExchange, ColourTableBesideTrueColourIsSkipped)
{
    BITMAPINFOHEADER h = Header(1, 1, 24);
    h.biClrUsed = 2;
    CxImage img;
    // Two table entries (8 bytes of 9s) sit between header and pixels; the loader must step over
    // them to the pixel at offset 48, and the image stays true colour instead of taking the table
    // as a palette.
    ASSERT_TRUE(Load(img, Dib(h, {9, 9, 9, 0, 9, 9, 9, 0, 30, 20, 10, 0})));
    EXPECT_TRUE(img.GetPixelColor(0, 0) == Rgb(10, 20, 30));
    EXPECT_FALSE(img.IsIndexed());
}

// Each case pairs a name, used when printing the parameter and for the test's name, with a
// function that builds the block's bytes when the test runs.
struct HostileCase {
    const char* name;
    std::function<std::vector<BYTE>()> bytes;
    friend std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }
};

// A valid 2 x 2 8-bit block with a 4-entry palette: 40 + 16 + 8 bytes.
std::vector<BYTE> Good8()
{
    BITMAPINFOHEADER h = Header(2, 2, 8);
    h.biClrUsed = 4;
    // The 16 palette bytes and 8 pixel bytes (two 2-byte rows padded to 4) all hold 1. This block
    // loads, so each hostile case differs from it only by the patch it names.
    return Dib(h, std::vector<BYTE>(16 + 8, 1));
}

std::vector<BYTE> Patched(std::function<void(BITMAPINFOHEADER&)> change, std::size_t cut = 0)
{
    std::vector<BYTE> bytes = Good8();
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    change(h);
    std::memcpy(bytes.data(), &h, sizeof h);
    // With cut set, bytes are dropped from the end after patching; PixelsCutShort removes one
    // pixel byte and leaves 63.
    bytes.resize(bytes.size() - cut);
    return bytes;
}

class XImageHostileBlock : public ::testing::TestWithParam<HostileCase> {};

TEST_P(XImageHostileBlock, IsRefusedAndTheImageKept)
{
    CxImage img;
    // The image is filled first so that a refused load can be seen to leave its depth and its one
    // pixel as they were.
    MakeSeen24(img, {{RGB(1, 2, 3)}});
    EXPECT_FALSE(Load(img, GetParam().bytes()));
    EXPECT_EQ(img.GetBpp(), 24);
    EXPECT_EQ(Seen(img, 0, 0), RGB(1, 2, 3));
}

// Each case breaks one rule: a 1000-byte header runs past the 64-byte block; INT_MIN has no
// positive LONG to turn it bottom-up; 300 entries exceed the 256 that 8 bits can index; biClrUsed
// 0 at 8 bits implies 256 entries, 1024 bytes that are absent; a width of 0x7FFFFFFF needs rows
// far beyond the block; 65536 × 65536 pixels is 4 GiB against the 24 bytes given; MasksCutOff
// leaves 4 bytes where three masks need 12.
INSTANTIATE_TEST_SUITE_P(
    Blocks, XImageHostileBlock,
    ::testing::Values(
        HostileCase{"ShorterThanAHeader", [] { return std::vector<BYTE>(39, 0); }},
        HostileCase{"HeaderSizeZero", [] { return Patched([](auto& h) { h.biSize = 0; }); }},
        HostileCase{"HeaderSizePastTheBlock", [] { return Patched([](auto& h) { h.biSize = 1000; }); }},
        HostileCase{"WidthZero", [] { return Patched([](auto& h) { h.biWidth = 0; }); }},
        HostileCase{"WidthNegative", [] { return Patched([](auto& h) { h.biWidth = -2; }); }},
        HostileCase{"HeightZero", [] { return Patched([](auto& h) { h.biHeight = 0; }); }},
        HostileCase{"HeightMinimum", [] { return Patched([](auto& h) { h.biHeight = INT_MIN; }); }},
        HostileCase{"OddDepth", [] { return Patched([](auto& h) { h.biBitCount = 7; }); }},
        HostileCase{"Planes", [] { return Patched([](auto& h) { h.biPlanes = 3; }); }},
        HostileCase{"RunLengthCoded", [] { return Patched([](auto& h) { h.biCompression = 1; }); }},
        HostileCase{"PaletteTooLarge", [] { return Patched([](auto& h) { h.biClrUsed = 300; }); }},
        HostileCase{"PixelsCutShort", [] { return Patched([](auto&) {}, 1); }},
        HostileCase{"PaletteCutShort", [] { return Patched([](auto& h) { h.biClrUsed = 0; }); }},
        HostileCase{"HugeWidth", [] { return Patched([](auto& h) { h.biWidth = 0x7FFFFFFF; }); }},
        HostileCase{"HugeSize", [] { return Patched([](auto& h) { h.biWidth = 0x10000; h.biHeight = 0x10000; }); }},
        HostileCase{"MasksCutOff",
                    [] { return Dib(Header(1, 1, 16, 3), {0, 0xF8, 0, 0}); }},
        HostileCase{"BitFieldsOnEightBits", [] { return Patched([](auto& h) { h.biCompression = 3; }); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XImageExchange, DeadHandleIsRefused)
{
    CxImage img;
    // A null handle and, next, a handle already released by GlobalFree are both refused.
    EXPECT_FALSE(img.CreateFromHANDLE(nullptr));
    HGLOBAL h = BlockOf(Good8());
    GlobalFree(h);
    EXPECT_FALSE(img.CreateFromHANDLE(h));
}

} // namespace
