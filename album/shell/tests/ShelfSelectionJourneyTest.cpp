// The album's roads over a selection that holds folders and links: the
// turns over Ctrl+A, and the Delete key's question on a folder link.
#include "album/shell/AlbumTextTable.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/codec/QLImageCodec.h"

#include <filesystem>

namespace fs = std::filesystem;
using shelftools::ShelfToolsJourney;

namespace {

// A photo wider than high, of whole blocks, so that it turns losslessly.
void WidePhoto(const std::string& path)
{
    CQLImage image;
    ASSERT_EQ(image.Create(32, 16), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 8), BYTE(y * 15), 90, 255});
    ASSERT_NE(CQLImageCodec().SaveFile(path.c_str(), &image), 0);
}

std::pair<UINT, UINT> SizeOnDisk(const std::string& path)
{
    CQLImage image;
    UINT w = 0, h = 0;
    if (CQLImageCodec().LoadFile(path.c_str(), &image))
        image.GetSize(&w, &h);
    return {w, h};
}

using ShelfSelectionJourney = ShelfToolsJourney;

// Ctrl+A takes the subfolder too; Ctrl+R turns the photos and passes over it.
TEST_F(ShelfSelectionJourney, ShelfJourneyCtrlRTurnsThePhotosOfASelectionWithAFolder)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        WidePhoto(Album() + name);
    fs::create_directories(Album() + "Rocks");
    Open("a.jpg", 3);
    ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), {"a.jpg"}));
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(m_journey, List()));
    ASSERT_EQ(List().GetSelectedCount(), 3) << "the folder is selected too";
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    for (const char* name : {"a.jpg", "b.jpg"})
        EXPECT_EQ(SizeOnDisk(m_album + name), std::make_pair(16u, 32u)) << name << " turned";
    EXPECT_TRUE(fs::is_directory(m_album + "Rocks"));
}

// Over photos none of which turns losslessly, Ctrl+R says why nothing was
// turned.
TEST_F(ShelfSelectionJourney, ShelfJourneyCtrlROverNoJpegSaysWhy)
{
    exiftest::SavePhoto(Album() + "logo.png");
    fs::create_directories(Album() + "Rocks");
    Open("logo.png", 2);
    ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), {"logo.png"}));
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(m_journey, List()));
    const std::vector<BYTE> before = exiftest::FileBytes(m_album + "logo.png");
    m_journey.OnMessage(IDOK, "Nothing was turned");
    m_journey.Key(Qt::Key_R, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(MessageText(0), "Nothing was turned: only JPEG photos are turned losslessly, and none is selected.");
    EXPECT_EQ(exiftest::FileBytes(m_album + "logo.png"), before);
}

// The Delete key on a link to a folder names the link and where it points;
// Yes takes the link only, the folder and its photo stay.
TEST_F(ShelfSelectionJourney, ShelfJourneyDeleteOnAFolderLinkNamesTheLinkAndItsTarget)
{
    const std::string elsewhere = m_journey.Folder() + "elsewhere";
    fs::create_directories(elsewhere);
    WidePhoto(elsewhere + "/kept.jpg");
    WidePhoto(Album() + "a.jpg");
    fs::create_directory_symlink(elsewhere, Album() + "Trip");
    Open("a.jpg", 2);
    ASSERT_TRUE(shelfjourney::ChoosePhotos(m_journey, List(), {"Trip"}));
    m_journey.OnMessage(IDYES, "is a link to");
    m_journey.Key(Qt::Key_Delete);
    ASSERT_TRUE(m_journey.WaitIdle());
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0), m_album + "Trip is a link to " + elsewhere +
                                  ".\nOnly the link is deleted; the folder or file it points to is kept.\n\n" +
                                  theAlbumTexts.GetText(13));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_album + "Trip")));
    EXPECT_TRUE(fs::exists(elsewhere + "/kept.jpg"));
}

} // namespace
