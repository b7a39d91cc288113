// The editor's layered object: flattening to background, active layer and
// what lies above; the edited layer brought back; the merged picture.
#include "KitTestSupport.h"

#include "imagecore/ParallelFor.h"
#include "kit/Blend.h"
#include "kit/KitFile.h"
#include "kit/LayeredImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kittest::Colour;

// One solid layer for Load to write; giving only a colour yields an opaque, visible layer of
// normal blend, so {{200, 0, 0, 255}, 128} changes just the opacity.
struct LayerSpec {
    Colour colour;
    std::uint8_t opacity = 255;
    std::uint8_t blend = kit::kNormal;
    int visible = 1;
};

// A 4 x 3 canvas of solid layers, as read by the object from its file.
class Flatten : public testing::Test {
protected:
    // Each call builds a fresh 4 x 3 document, serializes it and reads it back through
    // FromKitFile, so every test goes through the file path the editor uses. It returns
    // FromKitFile's 1 or 0. A mask set in m_mask beforehand is moved into this document, so set it
    // before calling Load.
    int Load(std::initializer_list<LayerSpec> specs, int active)
    {
        kit::LayeredDocument doc;
        doc.canvasWidth = 4;
        doc.canvasHeight = 3;
        for (const LayerSpec& s : specs) {
            doc.layers.push_back(kittest::SolidLayer(4, 3, s.colour, 0, 0, s.opacity, s.blend));
            doc.layers.back()->visible = s.visible;
        }
        doc.activeLayer = active;
        doc.documentMask = std::move(m_mask);
        const kittest::Bytes bytes = kittest::WriteFile(doc);
        kit::MemoryFile file(bytes.data(), bytes.size());
        return m_object.FromKitFile(file);
    }
    // Only valid after a successful Load, since Document() is NULL before the first read; at()
    // throws on an index past the flattened layer count instead of reading beyond it.
    const kit::ImageLayer& Layer(std::size_t i) { return *m_object.Document()->layers.at(i); }
    std::size_t LayerCount() { return m_object.Document()->layers.size(); }
    // Copies the 4 bytes at row-major offset (y * width + x) * 4 of the merged picture; on this
    // 4-wide canvas, (1, 1) starts at byte 20.
    CPixel MergedAt(int x, int y)
    {
        const INTERNAL_IMAGE merged = m_object.Merged();
        CPixel p;
        std::memcpy(&p, merged.bits + (y * merged.width + x) * 4, 4);
        return p;
    }

    kit::CComplexImageUtils m_object;
    kit::MaskPlane m_mask;
};

TEST_F(Flatten, ActiveBackgroundKeepsItAndEveryLayerAboveWithItsMode)
{
    ASSERT_EQ(Load({{{10, 20, 30, 255}}, {{200, 0, 0, 255}, 128}, {{0, 0, 90, 255}, 255, kit::kLighten}}, 0), 1);
    ASSERT_EQ(LayerCount(), 3u);
    EXPECT_EQ(Layer(0).image.GetPixel(0, 0), 0xFF1E140Au) << "background unchanged";
    EXPECT_EQ(Layer(1).opacity, 128);
    EXPECT_EQ(Layer(2).blend, kit::kLighten);
    // The edit image points at the background's own buffer, not a copy.
    EXPECT_EQ(m_object.GetImageForEdit().bits, Layer(0).image.GetBuffer(0, 0));
    // (10, 20, 30) under (200, 0, 0) at weight 128 is (105, 10, 15); lighten
    // by (0, 0, 90) gives (105, 10, 90).
    EXPECT_EQ(MergedAt(1, 1).b, 105);
    EXPECT_EQ(MergedAt(1, 1).g, 10);
    EXPECT_EQ(MergedAt(1, 1).r, 90);
    EXPECT_EQ(m_object.Merged().width, 4);
}

// With layer 1 active, nothing lies below it but the background, so all four layers stay, each
// with its own mode.
TEST_F(Flatten, ActiveOneKeepsBackgroundAndActive)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{60, 60, 60, 255}, 255, kit::kMultiply}, {{100, 100, 100, 255}, 128},
                    {{0, 0, 0, 255}, 255, kit::kScreen}},
                   1),
              1);
    ASSERT_EQ(LayerCount(), 4u);
    EXPECT_EQ(Layer(1).image.GetPixel2(0, 0).b, 60) << "the active layer is not touched";
    EXPECT_EQ(Layer(1).blend, kit::kMultiply);
    EXPECT_EQ(Layer(3).blend, kit::kScreen);
    // Merged: 10 multiplied by 60 is 2, 100 over it at weight 128 is 51, and
    // screen by black keeps it.
    EXPECT_EQ(MergedAt(2, 2).b, 51);
}

TEST_F(Flatten, LayersBelowTheActiveGoIntoTheBackground)
{
    ASSERT_EQ(Load({{{10, 10, 10, 0}}, {{200, 200, 200, 255}, 100}, {{0, 0, 0, 255}, 255, kit::kScreen},
                    {{50, 60, 70, 255}}, {{1, 1, 1, 255}, 0}},
                   3),
              1);
    // Layers 0 to 2 collapse into one background, so five layers become three and the active index
    // shifts from 3 to 1.
    ASSERT_EQ(LayerCount(), 3u);
    EXPECT_EQ(m_object.Document()->activeLayer, 1);
    // 10 under 200 at e 100 rounds down to 84; screen by black keeps 84.
    EXPECT_EQ(Layer(0).image.GetPixel(1, 1), 0xFF545454u);
    // The first byte of the edit image is the old layer 3's colour (50, 60, 70), now at index 1.
    EXPECT_EQ(m_object.GetImageForEdit().bits[0], 50);
    EXPECT_EQ(Layer(2).opacity, 0) << "the layer above stays as it was";
    // The top layer has opacity 0, so the merged picture shows the active layer's third byte, 70,
    // unchanged.
    EXPECT_EQ(MergedAt(0, 0).r, 70);
}

TEST_F(Flatten, TopActiveLayerHasNothingAbove)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{30, 30, 30, 255}}}, 1), 1);
    EXPECT_EQ(LayerCount(), 2u);
    EXPECT_EQ(MergedAt(0, 0).b, 30);
    // Reloading the same object replaces the earlier document: a lone background leaves one layer
    // and nothing above it.
    ASSERT_EQ(Load({{{10, 10, 10, 255}}}, 0), 1);
    EXPECT_EQ(LayerCount(), 1u);
    EXPECT_EQ(MergedAt(0, 0).b, 10);
}

// A layer of opacity 0 changes nothing below, at or above the active layer.
TEST_F(Flatten, OpacityZeroChangesNothing)
{
    ASSERT_EQ(Load({{{10, 20, 30, 255}}, {{40, 50, 60, 255}}, {{70, 80, 90, 255}, 128}}, 1), 1);
    // 4 x 3 pixels of 4 bytes is 48 bytes, the whole merged picture, kept as the reference for the
    // second load.
    std::vector<unsigned char> reference(m_object.Merged().bits, m_object.Merged().bits + 4 * 3 * 4);
    // The same three visible layers, now interleaved with opacity-0 layers below, above and at the
    // top of the active one, which is index 2 here.
    ASSERT_EQ(Load({{{10, 20, 30, 255}}, {{0, 0, 0, 255}, 0, kit::kDifference}, {{40, 50, 60, 255}},
                    {{255, 255, 255, 255}, 0}, {{70, 80, 90, 255}, 128}, {{255, 0, 0, 255}, 0, kit::kMultiply}},
                   2),
              1);
    EXPECT_EQ(std::vector<unsigned char>(m_object.Merged().bits, m_object.Merged().bits + 48), reference);
}

// Hidden layers above the active one are shown all the same.
TEST_F(Flatten, HiddenLayerAboveTheActiveKeepsTheUpperLayers)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}, {{30, 30, 30, 255}, 255, kit::kNormal, 0},
                    {{40, 40, 40, 255}, 255, kit::kLighten}},
                   1),
              1);
    ASSERT_EQ(LayerCount(), 4u);
    // The layer was written with visible 0 but reads back as 1.
    EXPECT_EQ(Layer(2).visible, 1);
    EXPECT_EQ(MergedAt(0, 0).b, 40);
}

TEST_F(Flatten, ActiveIndexOutsideTheLayersReadsAsTheFirst)
{
    // The header's active index names no layer chunk: the background stays active.
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}}, 7), 1);
    // With index 7, the background's first byte, 10, is what the editor gets.
    EXPECT_EQ(m_object.GetImageForEdit().bits[0], 10);
}

// The layers above the active one keep their own size, whatever canvas the
// header declares: a small file cannot ask for gigabytes.
TEST(FlattenCanvas, UpperLayerKeepsItsSizeWithinALargerCanvas)
{
    struct Case {
        int canvasW, canvasH, upperW, upperH;
    };
    // A canvas of 65535 x 64290 would need gigabytes if upper layers were grown to it; the third
    // case has a canvas equal to the background.
    for (const Case& c : {Case{65535, 64290, 1, 1}, Case{2, 65535, 1, 1}, Case{3, 2, 1, 1}}) {
        SCOPED_TRACE(c.canvasW);
        kit::LayeredDocument doc;
        doc.canvasWidth = c.canvasW;
        doc.canvasHeight = c.canvasH;
        doc.layers.push_back(kittest::SolidLayer(3, 2, {10, 10, 10, 255}));
        doc.layers.push_back(kittest::SolidLayer(1, 1, {20, 20, 20, 255}));
        doc.layers.push_back(kittest::SolidLayer(1, 1, {30, 30, 30, 255}, 1, 1));
        doc.activeLayer = 1;
        const kittest::Bytes bytes = kittest::WriteFile(doc);
        kit::MemoryFile file(bytes.data(), bytes.size());
        kit::CComplexImageUtils object;
        // FromKitFile must succeed without allocating the declared canvas for the 1 x 1 upper
        // layer.
        ASSERT_EQ(object.FromKitFile(file), 1);
        UINT w = 0, h = 0;
        object.Document()->layers.at(2)->image.GetSize(&w, &h);
        EXPECT_EQ(int(w), c.upperW);
        EXPECT_EQ(int(h), c.upperH);
        // The merged picture is indexed with rows of 3, the background's width; the upper layer
        // sits at (1, 1), byte (1 * 3 + 1) * 4 = 16, and shows 30 over the background's 10.
        EXPECT_EQ(object.Merged().bits[(1 * 3 + 1) * 4], 30);
    }
}

// Copies the layer's pixels into the caller's vector and returns an image over that copy, so a
// test edits a separate buffer, as the editor does; the vector must outlive the returned image.
// The size is computed in std::size_t so the product cannot overflow int.
INTERNAL_IMAGE EditOf(std::vector<unsigned char>& copy, const INTERNAL_IMAGE& layer)
{
    copy.assign(layer.bits, layer.bits + std::size_t(layer.width) * layer.height * 4);
    return {layer.width, layer.height, copy.data()};
}

TEST_F(Flatten, MaybeChangedOfAnotherSizeTouchesNothing)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}}, 1), 1);
    std::vector<unsigned char> other(5 * 3 * 4, 99);
    const INTERNAL_IMAGE image{5, 3, other.data()};
    // An image that is 5 x 3 instead of the layer's 4 x 3 comes back as the same pointer, and
    // neither the layer nor the merged picture changes.
    const INTERNAL_IMAGE back = m_object.MaybeChanged(image);
    EXPECT_EQ(back.bits, other.data());
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(m_object.GetImageForEdit().bits[0], 20);
    EXPECT_EQ(MergedAt(0, 0).b, 20);
}

TEST_F(Flatten, MaybeChangedWithoutAnEditReturnsTheMergedPicture)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}, 128}}, 1), 1);
    std::vector<unsigned char> copy;
    INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
    // Byte 3 is the alpha of pixel (0, 0); the layer is opaque, so the layer still holds 255
    // afterwards.
    copy[3] = 7; // alpha is not looked at
    const INTERNAL_IMAGE back = m_object.MaybeChanged(edit);
    EXPECT_EQ(back.bits, m_object.Merged().bits);
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(m_object.GetImageForEdit().bits[3], 255);
}

// An opaque layer keeps its alpha: what an edit leaves in the fourth byte
// is scratch.
TEST_F(Flatten, MaybeChangedWithoutMaskTakesTheColourAndKeepsAnOpaqueLayersAlpha)
{
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}}, 1), 1);
    std::vector<unsigned char> copy;
    INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
    // Pixel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44; its colour is set to 250 and its alpha to
    // 9.
    const std::size_t at = (2 * 4 + 3) * 4;
    copy[at] = 250;
    copy[at + 3] = 9;
    const INTERNAL_IMAGE back = m_object.MaybeChanged(edit);
    ASSERT_EQ(back.bits, m_object.Merged().bits);
    const unsigned char* layer = m_object.GetImageForEdit().bits;
    EXPECT_EQ(layer[at], 250);
    // The layer stays opaque, so the 9 left in the fourth byte is dropped.
    EXPECT_EQ(layer[at + 3], 255);
    EXPECT_EQ(MergedAt(3, 2).b, 250);
    EXPECT_EQ(MergedAt(2, 2).b, 20);
}

// A layer with transparency of its own takes the edited alpha with the
// colour: the editor keeps that alpha and moves it with the pixels.
TEST_F(Flatten, MaybeChangedWithoutMaskTakesTheColourAndTheLayersOwnAlpha)
{
    // Alpha 200 makes this layer's transparency its own, so edited alpha is taken with the colour.
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 200}}}, 1), 1);
    std::vector<unsigned char> copy;
    INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
    const std::size_t at = (2 * 4 + 3) * 4, alphaOnly = (1 * 4 + 1) * 4;
    copy[at] = 250;
    copy[at + 3] = 9;
    copy[alphaOnly + 3] = 255;
    const INTERNAL_IMAGE back = m_object.MaybeChanged(edit);
    ASSERT_EQ(back.bits, m_object.Merged().bits);
    const unsigned char* layer = m_object.GetImageForEdit().bits;
    EXPECT_EQ(layer[at], 250);
    EXPECT_EQ(layer[at + 3], 9);
    EXPECT_EQ(layer[alphaOnly + 3], 255) << "an edit of the alpha alone";
    // The edited pixel at alpha 9 over the background's 10 gives (2460 + 2250 + 127) / 255 = 18.
    EXPECT_EQ(MergedAt(3, 2).b, (10 * 246 + 250 * 9 + 127) / 255);
    EXPECT_EQ(MergedAt(1, 1).b, 20);
    // The untouched pixel at alpha 200 gives (550 + 4000 + 127) / 255 = 18 as well.
    EXPECT_EQ(MergedAt(2, 2).b, (10 * 55 + 20 * 200 + 127) / 255);
}

// Maps channel index 0, 1, 2 to b, g, r, so one loop reads both CPixel and kittest::Colour.
template <class Pixel>
int Channel(const Pixel& p, int c)
{
    return c == 0 ? p.b : c == 1 ? p.g : p.r;
}

// Every blend mode of a layer above the active one, as opened and after an
// edit of the active layer: each channel is the mode's formula over what
// lies below, weighed by the layer's opacity, never a blend over black.
TEST_F(Flatten, LayersAboveBlendByTheirModeOverTheEditedLayerBelow)
{
    // Mode 3 is listed with the normal formula; the test expects a mode the blender does not name
    // to lay the layer on as normal.
    const struct {
        const char* name;
        std::uint8_t mode;
        int (*formula)(int b, int s);
    } modes[] = {
        {"normal", kit::kNormal, [](int, int s) { return s; }},
        {"darken", kit::kDarken, [](int b, int s) { return std::min(b, s); }},
        {"lighten", kit::kLighten, [](int b, int s) { return std::max(b, s); }},
        {"multiply", kit::kMultiply, [](int b, int s) { return (b * s + 127) / 255; }},
        {"screen", kit::kScreen, [](int b, int s) { return 255 - ((255 - b) * (255 - s) + 127) / 255; }},
        {"difference", kit::kDifference, [](int b, int s) { return std::abs(b - s); }},
        {"unknown: normal", 3, [](int, int s) { return s; }},
    };
    const Colour below{40, 128, 230, 255}, layer{200, 100, 30, 255}, edited{90, 250, 0, 255};
    for (const auto& m : modes) {
        for (const std::uint8_t opacity : {std::uint8_t{255}, std::uint8_t{128}}) {
            SCOPED_TRACE(std::string(m.name) + " at opacity " + std::to_string(opacity));
            const auto expected = [&](const Colour& b, int c) {
                const int bc = Channel(b, c), sc = Channel(layer, c);
                // g is (255 * opacity + 127) / 255: 255 for opacity 255 and 128 for 128. At full
                // weight the mode's result stands alone; at 128 a channel is (b * 127 + m * 128 +
                // 127) / 255.
                const int blended = m.formula(bc, sc), g = (255 * opacity + 127) / 255;
                return g == 255 ? blended : (bc * (255 - g) + blended * g + 127) / 255;
            };
            // Pixel (2, 1) lies inside every layer, since all are the full 4 x 3.
            ASSERT_EQ(Load({{{1, 2, 3, 255}}, {below}, {layer, opacity, m.mode}}, 1), 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Channel(MergedAt(2, 1), c), expected(below, c)) << "channel " << c;
            std::vector<unsigned char> copy;
            INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
            for (std::size_t i = 0; i < copy.size(); i += 4)
                std::memcpy(&copy[i], &edited, 3);
            const INTERNAL_IMAGE shown = m_object.MaybeChanged(edit);
            ASSERT_EQ(shown.bits, m_object.Merged().bits);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Channel(MergedAt(2, 1), c), expected(edited, c)) << "edited, channel " << c;
        }
    }
}

TEST_F(Flatten, DocumentMaskOfZeroKeepsEveryEditOut)
{
    m_mask.Create(4, 3);
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}}, 1), 1);
    std::vector<unsigned char> copy;
    INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
    // The memset also writes 200 into each alpha byte, yet the layer and the merged picture keep
    // 20.
    std::memset(copy.data(), 200, copy.size());
    const INTERNAL_IMAGE back = m_object.MaybeChanged(edit);
    EXPECT_EQ(back.bits, m_object.Merged().bits);
    EXPECT_EQ(MergedAt(1, 1).b, 20);
    EXPECT_EQ(m_object.GetImageForEdit().bits[0], 20);
}

// A mask selecting the left half: full there, half-way on its edge, nothing right.
TEST_F(Flatten, DocumentMaskWeighsTheEdit)
{
    m_mask.Create(4, 3);
    for (int y = 0; y < 3; ++y) {
        // The mask is row-major, one byte per pixel: column 0 gets 255, column 1 gets 128, and
        // columns 2 and 3 are left as Create made them.
        m_mask.data[y * 4 + 0] = 255;
        m_mask.data[y * 4 + 1] = 128;
    }
    ASSERT_EQ(Load({{{10, 10, 10, 255}}, {{20, 20, 20, 255}}}, 1), 1);
    std::vector<unsigned char> copy;
    INTERNAL_IMAGE edit = EditOf(copy, m_object.GetImageForEdit());
    for (std::size_t i = 0; i < copy.size(); i += 4)
        copy[i] = copy[i + 1] = copy[i + 2] = 220;
    m_object.MaybeChanged(edit);
    const unsigned char* layer = m_object.GetImageForEdit().bits;
    EXPECT_EQ(layer[(4 + 0) * 4], 220);
    // The weighted column takes (220 * 128 + 20 * 127) / 255 = 120, with no rounding term in this
    // formula.
    EXPECT_EQ(layer[(4 + 1) * 4], (220 * 128 + 20 * 127) / 255);
    EXPECT_EQ(layer[(4 + 2) * 4], 20);
    EXPECT_EQ(MergedAt(0, 1).g, 220);
    EXPECT_EQ(MergedAt(3, 1).g, 20);
}

// A layer placed off the origin meets the mask at its canvas position.
TEST(FlattenPlacement, MaskIsReadAtTheLayersCanvasPosition)
{
    kit::LayeredDocument doc;
    doc.canvasWidth = 4;
    doc.canvasHeight = 1;
    doc.layers.push_back(kittest::SolidLayer(4, 1, {0, 0, 0, 255}));
    // A 3-wide layer at x = -1 covers canvas columns -1, 0 and 1.
    doc.layers.push_back(kittest::SolidLayer(3, 1, {0, 0, 0, 255}, -1, 0));
    doc.activeLayer = 1;
    doc.documentMask.Create(4, 1);
    // Columns 2 and 3 of the mask lie beyond the layer's right edge.
    doc.documentMask.data = {255, 0, 255, 255};
    const kittest::Bytes bytes = kittest::WriteFile(doc);
    kit::MemoryFile file(bytes.data(), bytes.size());
    kit::CComplexImageUtils object;
    ASSERT_EQ(object.FromKitFile(file), 1);
    std::vector<unsigned char> copy(3 * 4, 100);
    object.MaybeChanged({3, 1, copy.data()});
    const unsigned char* layer = object.GetImageForEdit().bits;
    // Columns -1 (outside the mask), 0 (255), 1 (0).
    EXPECT_EQ(layer[0], 0);
    EXPECT_EQ(layer[4], 100);
    EXPECT_EQ(layer[8], 0);
}

TEST(FlattenEmpty, WithoutDocumentNothingIsTouched)
{
    kit::CComplexImageUtils object;
    EXPECT_EQ(object.GetImageForEdit().bits, nullptr);
    EXPECT_EQ(object.GetImageForEdit().width, 0);
    unsigned char pixel[4] = {1, 2, 3, 4};
    // With no document read, the edit image is empty and the input comes back untouched.
    const INTERNAL_IMAGE back = object.MaybeChanged({1, 1, pixel});
    EXPECT_EQ(back.bits, pixel);
    EXPECT_EQ(object.Document(), nullptr);
}

// Flattening a large document on every core gives the bytes of one core.
TEST(FlattenCores, AllCoresGiveTheBytesOfOne)
{
    kit::LayeredDocument doc;
    doc.canvasWidth = 700;
    doc.canvasHeight = 600;
    for (int i = 0; i < 6; ++i) {
        // Only the background covers the 700 x 600 canvas; layers 1 to 5 are 650 x 580, shifted 7
        // * i to the right, with opacities 250, 220, 190, 160, 130 and 100.
        doc.layers.push_back(kittest::PatternLayer(i ? 650 : 700, i ? 580 : 600, i));
        doc.layers.back()->x = 7 * i;
        doc.layers.back()->blend = static_cast<std::uint8_t>(i == 3 ? kit::kMultiply : i == 5 ? kit::kScreen : 0);
        doc.layers.back()->opacity = static_cast<std::uint8_t>(250 - 30 * i);
    }
    // With layer 3 active, layers 0 to 2 flatten into the background, which leaves four layers
    // after the read.
    doc.activeLayer = 3;
    const kittest::Bytes bytes = kittest::WriteFile(doc);
    kit::CComplexImageUtils many, one;
    kit::MemoryFile a(bytes.data(), bytes.size()), b(bytes.data(), bytes.size());
    ASSERT_EQ(many.FromKitFile(a), 1);
    {
        // Single-threaded running lasts only for this block, so the object named one is read on
        // one core and many is read outside the block.
        imagecore::ScopedSingleThread single;
        ASSERT_EQ(one.FromKitFile(b), 1);
    }
    // The first three layers after flattening are compared: the background, the active layer and
    // the first layer above it.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(many.Document()->layers[i]->image.GetBuffer(0, 0),
                              one.Document()->layers[i]->image.GetBuffer(0, 0),
                              one.Document()->layers[i]->image.GetAreaByteSize()),
                  0)
            << i;
    // The merged picture has the background's 700 x 600 size, so 700 * 600 * 4 bytes cover it.
    EXPECT_EQ(std::memcmp(many.Merged().bits, one.Merged().bits, 700 * 600 * 4), 0);
}

}  // namespace
