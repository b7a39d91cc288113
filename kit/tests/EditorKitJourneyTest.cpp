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

constexpr UINT kFlipHorizontally = 32787;
constexpr UINT kCancel = 57665;
constexpr int kWidth = 64, kHeight = 48;

// A grey background and, active above it, a layer dark on the left and
// light on the right.
bool WriteLayeredFile(const std::string& path)
{
    kit::LayeredDocument doc;
    auto background = std::make_unique<kit::ImageLayer>();
    auto ramp = std::make_unique<kit::ImageLayer>();
    if (background->image.Create(kWidth, kHeight) != 0 || ramp->image.Create(kWidth, kHeight) != 0)
        return false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            background->image.PutPixel(x, y, CPixel{128, 128, 128, 255});
            const BYTE v = static_cast<BYTE>(x * 4);
            ramp->image.PutPixel(x, y, CPixel{v, v, v, 255});
        }
    doc.canvasWidth = kWidth;
    doc.canvasHeight = kHeight;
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
        ASSERT_TRUE(WriteLayeredFile(m_layered));
        std::ofstream(Result()) << "an earlier session's result";
        ASSERT_NE(editorjourney::StartEditor(m_journey, {"-i", "\"" + m_layered + "\""}), nullptr);
        ASSERT_TRUE(thePhotoDocument.IsLoaded()) << "the active layer is open";
        ASSERT_TRUE(m_journey.Menu(kFlipHorizontally));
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
    ASSERT_EQ(w, static_cast<UINT>(kWidth));
    EXPECT_GT(result.GetPixel2(0, 0).g, 200) << "light on the left: the flipped layer";
    EXPECT_LT(result.GetPixel2(kWidth - 1, 0).g, 20);
}

}  // namespace
