// The editor's -i mode as its caller and its user meet it: a layered file
// opened through QuilloKit, one edit, and what lies at "<path>.bmp" when
// the editor has ended, which the caller takes for the result.
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "kit/ImageLayer.h"
#include "kit/KitFile.h"
#include "kit/LayeredDocument.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr UINT kCancel = 57665;
constexpr int kRampWidth = 64, kRampHeight = 48;

// A grey background and, active above it, a layer dark on the left and
// light on the right.
bool WriteRampFile(const std::string& path)
{
    kit::LayeredDocument doc;
    auto background = std::make_unique<kit::ImageLayer>();
    auto ramp = std::make_unique<kit::ImageLayer>();
    if (background->image.Create(kRampWidth, kRampHeight) != 0 || ramp->image.Create(kRampWidth, kRampHeight) != 0)
        return false;
    for (int y = 0; y < kRampHeight; ++y)
        for (int x = 0; x < kRampWidth; ++x) {
            background->image.PutPixel(x, y, CPixel{128, 128, 128, 255});
            const BYTE v = static_cast<BYTE>(x * 4);
            ramp->image.PutPixel(x, y, CPixel{v, v, v, 255});
        }
    doc.canvasWidth = kRampWidth;
    doc.canvasHeight = kRampHeight;
    doc.layers.push_back(std::move(background));
    doc.layers.push_back(std::move(ramp));
    doc.activeLayer = 1;
    kit::DiskFile file;
    return file.OpenWrite(path.c_str()) && doc.Serialize(file, 0) && file.Close();
}

class EditorJourneyKit : public ::testing::Test {
protected:
    // The layered file given with -i, with the result of an earlier
    // session beside it, then the layer turned by Flip Horizontally.
    void SetUp() override
    {
        m_layered = m_journey.Folder() + "my layers.qlk";
        ASSERT_TRUE(WriteRampFile(m_layered));
        std::ofstream(Result()) << "an earlier session's result";
        ASSERT_NE(editorjourney::StartEditor(m_journey, {"-i", "\"" + m_layered + "\""}), nullptr);
        ASSERT_TRUE(thePhotoDocument.IsLoaded()) << "the active layer is open";
        ASSERT_TRUE(m_journey.Menu(editorjourney::kFlipHorizontally));
        ASSERT_GT(thePhotoDocument.m_image.GetPixel2(0, 0).g, 200) << "the layer was flipped";
    }
    std::string Result() const { return m_layered + ".bmp"; }

    journey::Journey m_journey;
    std::string m_layered;
};

TEST_F(EditorJourneyKit, CancelHandsBackNoResult)
{
    ASSERT_TRUE(m_journey.Menu(kCancel));
    m_journey.WaitEnd();
    EXPECT_FALSE(fs::exists(Result())) << "no result, not the earlier one";
}

TEST_F(EditorJourneyKit, SaveAndExitHandsBackTheEditedLayer)
{
    m_journey.Key(Qt::Key_W, Qt::ControlModifier);  // "Save and Exit", first on the menu bar
    m_journey.WaitEnd();
    CQLImage result;
    ASSERT_EQ(result.LoadFromFile(Result().c_str()), 0) << "the result is a picture";
    UINT w = 0, h = 0;
    result.GetSize(&w, &h);
    ASSERT_EQ(w, static_cast<UINT>(kRampWidth));
    EXPECT_GT(result.GetPixel2(0, 0).g, 200) << "light on the left: the flipped layer";
    EXPECT_LT(result.GetPixel2(kRampWidth - 1, 0).g, 20);
}

// ---- a layer with transparency of its own ----

constexpr int kLayerWidth = 120, kLayerHeight = 80;
constexpr BYTE kGreyLevel = 128, kHalf = 128;

// The active layer: every pixel a colour of its own place; half transparent
// over its top-left quarter, opaque elsewhere.
CPixel LayerPixel(int x, int y)
{
    const BYTE alpha = x < kLayerWidth / 2 && y < kLayerHeight / 2 ? kHalf : 255;
    return CPixel{static_cast<BYTE>(x * 2), static_cast<BYTE>(y * 3), static_cast<BYTE>(255 - x), alpha};
}

bool WriteTransparentLayerFile(const std::string& path)
{
    kit::LayeredDocument doc;
    auto background = std::make_unique<kit::ImageLayer>();
    auto layer = std::make_unique<kit::ImageLayer>();
    if (background->image.Create(kLayerWidth, kLayerHeight) != 0 ||
        layer->image.Create(kLayerWidth, kLayerHeight) != 0)
        return false;
    for (int y = 0; y < kLayerHeight; ++y)
        for (int x = 0; x < kLayerWidth; ++x) {
            background->image.PutPixel(x, y, CPixel{kGreyLevel, kGreyLevel, kGreyLevel, 255});
            layer->image.PutPixel(x, y, LayerPixel(x, y));
        }
    doc.canvasWidth = kLayerWidth;
    doc.canvasHeight = kLayerHeight;
    doc.layers.push_back(std::move(background));
    doc.layers.push_back(std::move(layer));
    doc.activeLayer = 1;
    kit::DiskFile file;
    return file.OpenWrite(path.c_str()) && doc.Serialize(file, 0) && file.Close();
}

// The layer flipped left to right, then turned right twice: each pixel
// comes from the one mirrored top to bottom, its alpha with it.
CPixel Moved(int x, int y)
{
    return LayerPixel(x, kLayerHeight - 1 - y);
}

// The moved layer over the grey background, as the view shows it.
QRgb ShownOverGrey(int x, int y)
{
    const CPixel p = Moved(x, y);
    auto over = [&](int c) { return p.a == 255 ? c : (kGreyLevel * (255 - p.a) + c * p.a + 127) / 255; };
    return qRgb(over(p.r), over(p.g), over(p.b));
}

// Flip Horizontally and two quarter turns of a layer whose top-left quarter
// is half transparent: the view shows that transparency where the pixels
// went, and Save and Exit hands back the pixels with it.
TEST(EditorJourneyKitAlpha, TransparencyMovesWithTheLayersPixels)
{
    journey::Journey j;
    const std::string layered = j.Folder() + "glass.qlk";
    ASSERT_TRUE(WriteTransparentLayerFile(layered));
    CMainFrame* frame = editorjourney::StartEditor(j, {"-i", "\"" + layered + "\""});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(thePhotoDocument.IsLoaded());
    for (UINT command : {editorjourney::kFlipHorizontally, editorjourney::kRotateRight, editorjourney::kRotateRight})
        ASSERT_TRUE(j.Menu(command)) << command;
    ASSERT_EQ(thePhotoDocument.m_history.GetCount(), 4);

    CMainImageView& view = frame->m_view.m_imageView;
    ASSERT_TRUE(view.m_mergedDisplay);
    const QImage merged = journey::PictureOf(view.m_merged);
    const QImage surface = j.Pixels(view.m_hWnd);
    POINT origin{0, 0};
    view.ImageToClient(&origin);
    const QImage screen = surface.copy(origin.x, origin.y, kLayerWidth, kLayerHeight);
    ASSERT_EQ(merged.size(), QSize(kLayerWidth, kLayerHeight));
    std::string wrong;
    for (int y = 0; y < kLayerHeight; y += 5)
        for (int x = 0; x < kLayerWidth; x += 5) {
            const QRgb want = ShownOverGrey(x, y) & 0xFFFFFF;
            for (const auto& [where, picture] : {std::pair{"merged", &merged}, std::pair{"screen", &screen}})
                if ((picture->pixel(x, y) & 0xFFFFFF) != want && wrong.size() < 400)
                    wrong += std::string(where) + " (" + std::to_string(x) + ", " + std::to_string(y) + ") ";
        }
    EXPECT_EQ(wrong, "") << "shown otherwise than the moved layer over the background";

    j.Key(Qt::Key_W, Qt::ControlModifier);  // Save and Exit
    j.WaitEnd();
    CQLImage result;
    ASSERT_EQ(result.LoadFromFile((layered + ".bmp").c_str()), 0);
    UINT w = 0, h = 0;
    result.GetSize(&w, &h);
    ASSERT_EQ(w, static_cast<UINT>(kLayerWidth));
    ASSERT_EQ(h, static_cast<UINT>(kLayerHeight));
    wrong.clear();
    for (int y = 0; y < kLayerHeight; y += 5)
        for (int x = 0; x < kLayerWidth; x += 5) {
            const CPixel got = result.GetPixel2(x, y), want = Moved(x, y);
            if ((got.r != want.r || got.g != want.g || got.b != want.b || got.a != want.a) && wrong.size() < 400)
                wrong += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
        }
    EXPECT_EQ(wrong, "") << "handed back otherwise than the moved layer";
}

}  // namespace
