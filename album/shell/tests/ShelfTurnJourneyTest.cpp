// A photo that other readers show but whose quantisation table holds a 0,
// turned in the album: the edge is no whole number of blocks, so the photo
// is encoded again with its own tables. The album must go on, and the file
// on disk must be the turned photo, whole.
#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An 8 x 6 JPEG (4:2:0, so neither edge is whole blocks) whose luminance
// table ends in a 0.
std::vector<BYTE> ZeroTableJpeg()
{
    CQLImage image;
    if (image.Create(8, 6) != 0)
        return {};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            BYTE* p = image.GetBuffer(x, y);
            p[0] = BYTE(x * 30);
            p[1] = BYTE(y * 40);
            p[2] = 200;
            p[3] = 255;
        }
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (!CQLImageCodec().SaveToJpegMem(&bytes, &length, &image, 90))
        return {};
    std::vector<BYTE> jpeg(bytes, bytes + length);
    delete[] bytes;
    for (std::size_t i = 2; i + 69 <= jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB && (jpeg[i + 4] & 0xF0) == 0) {
            jpeg[i + 4 + 64] = 0; // the 64th entry of the first 8-bit table
            return jpeg;
        }
    return {};
}

TEST(ShelfTurnJourney, APhotoWithAZeroInItsQuantisationTableTurnsWhole)
{
    journey::Journey journey;
    const std::string folder = journey.Home() + "trip/";
    fs::create_directories(folder);
    const std::string path = folder + "zero-table.jpg";
    const std::vector<BYTE> jpeg = ZeroTableJpeg();
    ASSERT_FALSE(jpeg.empty());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    CQLImage before;
    ASSERT_TRUE(CQLImageCodec().LoadFile(path.c_str(), &before)) << "other readers show it";

    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + folder + "/\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    auto* frame = dynamic_cast<shelf::CMainFrame*>(journey.MainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pList, nullptr);
    ASSERT_TRUE(journey.WaitUntil([&] { return frame->m_pList->GetItemCount() == 1; }, "the photo listed"));
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(journey, *frame->m_pList));
    ASSERT_EQ(frame->m_pList->GetSelectedCount(), 1);

    journey.OnMessage(IDOK, "could not be turned losslessly");
    ASSERT_TRUE(journey.Menu(32818)); // Lossless rotate right
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_TRUE(journey.Running());
    journey.ExpectAllAnswered();
    ASSERT_EQ(journey.Messages().size(), 1u);
    EXPECT_NE(journey.Messages()[0].text.find("zero-table.jpg"), std::string::npos) << journey.Messages()[0].text;
    EXPECT_EQ(journey.Messages()[0].text.find("could not be turned:"), std::string::npos) << journey.Messages()[0].text;

    // On disk: the same photo standing, every pixel there.
    CQLImage after;
    ASSERT_TRUE(CQLImageCodec().LoadFile(path.c_str(), &after));
    UINT w = 0, h = 0;
    after.GetSize(&w, &h);
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 8u);
    // The top left corner came from the bottom left (a right turn); JPEG
    // moves colours a little.
    const BYTE* turned = after.GetBuffer(0, 0);
    const BYTE* source = before.GetBuffer(0, 5);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(turned[c], source[c], 24) << c;
    journey.Close();
}

} // namespace
