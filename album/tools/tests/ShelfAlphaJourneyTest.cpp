// A photo with transparency of its own in the album: its thumbnail and the
// batch's JPEG and BMP copies have it on white, never the colour kept under
// its transparent pixels.
#include "album/tools/BatchAction.h"
#include "album/tools/BatchFile.h"
#include "album/tools/BatchParam.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "imagecore/tests/AlphaDisc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace shelf;

namespace {

constexpr UINT kBatchCommand = 32785;

using shelftools::ShelfToolsJourney;

class ShelfAlphaJourney : public ShelfToolsJourney {
protected:
    // The album opened on the disc, alone in its folder.
    void OpenOnDisc()
    {
        CQLImage disc;
        alphadisc::Make(disc);
        ASSERT_EQ(CQLImageCodec().SaveFile((Album() + "disc.png").c_str(), &disc), 1);
        Open("disc.png", 1);
    }
    // The batch run from its window into out, after what prepare does there.
    void RunBatch(const std::string& out, const std::function<void(journey::DialogDriver&)>& prepare = {})
    {
        ClickPhoto(0, true);
        m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
            if (prepare)
                prepare(d);
            d.Type(1022, out);
            d.Click(IDOK);
            ASSERT_TRUE(m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                                            "the run's end"));
        });
        ASSERT_TRUE(m_journey.Menu(kBatchCommand));
        m_journey.ExpectAllAnswered();
        EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    }
};

// Further than 3 pixels from the disc's edge: clear of what JPEG's blocks
// smear across it.
bool ClearOfTheEdge(int x, int y)
{
    const double dx = x + 0.5 - alphadisc::kSide / 2.0, dy = y + 0.5 - alphadisc::kSide / 2.0;
    return std::abs(std::sqrt(dx * dx + dy * dy) - alphadisc::kRadius) > 3;
}

// The disc as written: red inside, white around it, within tolerance.
void ExpectDiscOnWhite(const std::string& path, int tolerance)
{
    SCOPED_TRACE(path);
    CQLImage loaded;
    ASSERT_EQ(CQLImageCodec().LoadFile(path.c_str(), &loaded), 1);
    UINT w = 0, h = 0;
    loaded.GetSize(&w, &h);
    ASSERT_EQ(w, static_cast<UINT>(alphadisc::kSide));
    ASSERT_EQ(h, static_cast<UINT>(alphadisc::kSide));
    for (int y = 0; y < alphadisc::kSide; ++y)
        for (int x = 0; x < alphadisc::kSide; ++x) {
            if (!ClearOfTheEdge(x, y))
                continue;
            const CPixel p = loaded.GetPixel2(x, y);
            if (alphadisc::InDisc(x, y))
                ASSERT_TRUE(p.r >= 255 - tolerance && p.g <= tolerance && p.b <= tolerance) << x << "," << y;
            else
                ASSERT_GE(std::min({p.r, p.g, p.b}), 255 - tolerance) << "white, not red, at " << x << "," << y;
        }
}

TEST_F(ShelfAlphaJourney, ShelfJourneyAThumbnailShowsAPhotosTransparencyOnWhite)
{
    OpenOnDisc();
    ASSERT_TRUE(m_journey.WaitUntil(
        [&] {
            UINT w = 0, h = 0;
            if (const CQLImage* thumb = List().GetItem(0).image)
                thumb->GetSize(&w, &h);
            return w > 0 && h > 0;
        },
        "the thumbnail"));
    ASSERT_TRUE(m_journey.WaitIdle());
    const CQLImage& thumb = *List().GetItem(0).image;
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    ASSERT_EQ(w, 100u);
    ASSERT_EQ(h, 100u);
    for (const auto& [x, y] : {std::pair{2, 2}, {97, 2}, {2, 97}, {97, 97}}) {
        const CPixel p = thumb.GetPixel2(x, y);
        EXPECT_EQ(std::min({p.r, p.g, p.b}), 255) << "white at " << x << "," << y;
    }

    // On screen: the cell shows the disc, not a red square.
    const QImage list = m_journey.Pixels(List().m_hWnd).convertToFormat(QImage::Format_RGB32);
    const RECT cell = List().GetItemRect(0);
    int red = 0;
    for (int y = std::max<LONG>(cell.top, 0); y < std::min<LONG>(cell.bottom, list.height()); ++y)
        for (int x = std::max<LONG>(cell.left, 0); x < std::min<LONG>(cell.right, list.width()); ++x) {
            const QRgb c = list.pixel(x, y);
            red += alphadisc::Reddish(qRed(c), qGreen(c), qBlue(c));
        }
    EXPECT_NEAR(red, alphadisc::DiscPixels(), alphadisc::DiscPixels() / 5) << "the disc, not the square under it";
}

TEST_F(ShelfAlphaJourney, ShelfJourneyBatchToJpegAndBmpLaysATransparentPhotoOntoWhite)
{
    OpenOnDisc();
    const std::string out = m_journey.Folder() + "out/";
    RunBatch(out);
    ExpectDiscOnWhite(out + "disc.jpg", 16);

    // Saved as BMP by a batch file that asks for it.
    const std::string file = m_journey.Folder() + "bmp.qlbat";
    {
        ActionTable table;
        BatchResources resources;
        BuildActionTable(m_journey.ProgramFolder(), table, resources);
        static_cast<EnumParam*>(FindAction(table, kSave)->Find("Format"))->index = 2;
        ASSERT_EQ(SaveBatchFile(table, file), BatchFileResult::Ok);
    }
    m_journey.OnFileDialog({file});
    const std::string bmpOut = m_journey.Folder() + "bmp/";
    RunBatch(bmpOut, [](journey::DialogDriver& d) { d.Click(1142); });
    ExpectDiscOnWhite(bmpOut + "disc.bmp", 0);
}

} // namespace
