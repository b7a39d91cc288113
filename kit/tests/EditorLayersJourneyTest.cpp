// A layered file whose upper layers use blend modes, opened in the editor's
// -i mode: the view and the flattened picture lay each layer over what lies
// below it by its own mode, before and after an edit of the active layer.
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "kit/ImageLayer.h"
#include "kit/KitFile.h"
#include "kit/LayeredDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr UINT kFlipVertically = 32775;
constexpr int kStripeWidth = 12, kCanvasHeight = 64;
constexpr CPixel kUpperColour{200, 90, 30, 255};

// One upper layer: a stripe of kUpperColour over its own columns.
struct Stripe {
    const char* name;
    std::uint8_t blend;
    std::uint8_t opacity;
};

constexpr Stripe kStripes[] = {
    {"normal", 0, 255},   {"darken", 1, 255},     {"lighten", 2, 255},
    {"multiply", 5, 255}, {"screen", 6, 255},     {"difference", 10, 255},
    {"multiply at half opacity", 5, 128},         {"unknown mode 3, normal", 3, 255},
};
constexpr int kStripeCount = static_cast<int>(std::size(kStripes));
constexpr int kCanvasWidth = kStripeWidth * kStripeCount;

// The active layer: every row its own colour, so each stripe meets every
// kind of base; flipped upside down it is the row counted from the bottom.
CPixel ActivePixel(int row)
{
    const BYTE v = static_cast<BYTE>(row * 255 / (kCanvasHeight - 1));
    return CPixel{v, static_cast<BYTE>(255 - v), static_cast<BYTE>((v * 3) % 256), 255};
}

// One channel of base b under source s, as the blend modes are defined.
int BlendChannel(int mode, int b, int s)
{
    switch (mode) {
    case 1:
        return std::min(b, s);
    case 2:
        return std::max(b, s);
    case 5:
        return (b * s + 127) / 255;
    case 6:
        return 255 - ((255 - b) * (255 - s) + 127) / 255;
    case 10:
        return std::abs(b - s);
    default:
        return s;
    }
}

// What the stripe over base makes of it, weighed by its opacity.
QRgb Composed(const Stripe& stripe, CPixel base)
{
    const int g = (255 * stripe.opacity + 127) / 255;
    auto channel = [&](int b, int s) {
        const int m = BlendChannel(stripe.blend, b, s);
        return g == 255 ? m : (b * (255 - g) + m * g + 127) / 255;
    };
    return qRgb(channel(base.r, kUpperColour.r), channel(base.g, kUpperColour.g), channel(base.b, kUpperColour.b));
}

QImage ActivePicture(bool flipped)
{
    QImage picture(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (int y = 0; y < kCanvasHeight; ++y) {
        const CPixel p = ActivePixel(flipped ? kCanvasHeight - 1 - y : y);
        for (int x = 0; x < kCanvasWidth; ++x)
            picture.setPixel(x, y, qRgb(p.r, p.g, p.b));
    }
    return picture;
}

// The picture the file flattens to.
QImage Expected(bool flipped)
{
    QImage picture(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            picture.setPixel(x, y, Composed(kStripes[x / kStripeWidth], ActivePixel(flipped ? kCanvasHeight - 1 - y : y)));
    return picture;
}

// The first pixel of each stripe that differs from the formula, named.
void ExpectFormula(const QImage& shown, const QImage& expected, const char* where)
{
    if (shown.size() != expected.size()) {
        ADD_FAILURE() << where << " is a picture of another size";
        return;
    }
    std::string said;
    for (int k = 0; k < kStripeCount; ++k) {
        bool found = false;
        for (int y = 0; y < kCanvasHeight && !found; ++y)
            for (int x = k * kStripeWidth; x < (k + 1) * kStripeWidth && !found; ++x) {
                const QRgb got = shown.pixel(x, y) & 0xFFFFFF, want = expected.pixel(x, y) & 0xFFFFFF;
                if (got == want)
                    continue;
                found = true;
                char line[160];
                std::snprintf(line, sizeof line, "%s: (%d, %d) is #%06x, the formula gives #%06x\n", kStripes[k].name,
                              x, y, got, want);
                said += line;
            }
    }
    EXPECT_TRUE(said.empty()) << where << ":\n" << said;
}

std::unique_ptr<kit::ImageLayer> Layer(int w, int h)
{
    auto layer = std::make_unique<kit::ImageLayer>();
    if (layer->image.Create(w, h) != 0)
        return nullptr;
    return layer;
}

// A grey background, the active layer above it and one stripe layer per
// blend mode above that.
bool WriteStripesFile(const std::string& path)
{
    kit::LayeredDocument doc;
    auto background = Layer(kCanvasWidth, kCanvasHeight), active = Layer(kCanvasWidth, kCanvasHeight);
    if (!background || !active)
        return false;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            background->image.PutPixel(x, y, CPixel{128, 128, 128, 255});
            active->image.PutPixel(x, y, ActivePixel(y));
        }
    doc.canvasWidth = kCanvasWidth;
    doc.canvasHeight = kCanvasHeight;
    doc.layers.push_back(std::move(background));
    doc.layers.push_back(std::move(active));
    for (int k = 0; k < kStripeCount; ++k) {
        auto stripe = Layer(kStripeWidth, kCanvasHeight);
        if (!stripe)
            return false;
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kStripeWidth; ++x)
                stripe->image.PutPixel(x, y, kUpperColour);
        stripe->x = k * kStripeWidth;
        stripe->blend = kStripes[k].blend;
        stripe->opacity = kStripes[k].opacity;
        doc.layers.push_back(std::move(stripe));
    }
    doc.activeLayer = 1;
    kit::DiskFile file;
    return file.OpenWrite(path.c_str()) && doc.Serialize(file, 0) && file.Close();
}

class EditorJourneyLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_layered = m_journey.Folder() + "blend modes.qlk";
        ASSERT_TRUE(WriteStripesFile(m_layered));
        m_file = editorjourney::ReadAll(m_layered);
        m_frame = editorjourney::StartEditor(m_journey, {"-i", "\"" + m_layered + "\""});
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(thePhotoDocument.IsLoaded()) << "the active layer is open";
    }

    CMainImageView& View() { return m_frame->m_view.m_imageView; }

    // The picture as the view shows it on screen, at its place there.
    QImage OnScreen()
    {
        const QImage surface = m_journey.Pixels(View().m_hWnd);
        POINT origin{0, 0};
        View().ImageToClient(&origin);
        return surface.copy(origin.x, origin.y, kCanvasWidth, kCanvasHeight);
    }

    journey::Journey m_journey;
    CMainFrame* m_frame = nullptr;
    std::string m_layered, m_file;
};

TEST_F(EditorJourneyLayers, EveryLayerIsLaidOverWhatLiesBelowByItsMode)
{
    ASSERT_TRUE(View().m_mergedDisplay);
    ExpectFormula(journey::PictureOf(View().m_merged), Expected(false), "the flattened picture");
    ExpectFormula(OnScreen(), Expected(false), "the view");

    // The edit of the active layer shows through the layers above it.
    ASSERT_TRUE(m_journey.Menu(kFlipVertically));
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 2);
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(0, 0).b, ActivePixel(kCanvasHeight - 1).b) << "the layer was flipped";
    ExpectFormula(journey::PictureOf(View().m_merged), Expected(true), "the flattened picture");
    ExpectFormula(OnScreen(), Expected(true), "the view");

    // Save and Exit hands back the edited layer alone; the layered file stays.
    m_journey.Key(Qt::Key_W, Qt::ControlModifier);
    m_journey.WaitEnd();
    CQLImage result;
    ASSERT_EQ(result.LoadFromFile((m_layered + ".bmp").c_str()), 0);
    EXPECT_EQ(journey::PictureOf(result), ActivePicture(true));
    EXPECT_EQ(editorjourney::ReadAll(m_layered), m_file);
}

}  // namespace
