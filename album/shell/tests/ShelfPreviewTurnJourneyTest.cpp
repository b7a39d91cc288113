// Photos whose preview follows their picture (a multi-picture index's, a
// maker note's by offset), and one whose maker note's PrintIM runs into the
// thumbnail's directory, turned in the album: each file is the turned photo,
// and what exiftool reads of it is whole, its preview or none named. Files
// of several pictures (a stereo pair, a panorama's frames, angles) keep
// every picture that is no preview, each turned.
#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace previewphotos;

namespace {

TEST(ShelfPreviewTurnJourney, TurnedPhotosKeepAReadablePreviewOrNone)
{
    // Both readings of the files come from exiftool, so the test cannot run without it.
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey journey;
    const std::string folder = journey.Home() + "trip/";
    fs::create_directories(folder);
    // After a right turn the 64 x 48 picture must read 48 x 64. The 32 x 16 preview is what each
    // file carries beside it.
    const Bytes picture = Picture(64, 48), preview = Picture(32, 16);
    const struct {
        const char* name;
        Bytes photo;
    } photos[] = {
        {"index.jpg", MpfPhoto(picture, preview)},
        {"note.jpg", NotePreviewPhoto(picture, preview, Note::Minolta, false)},
        {"value.jpg", NotePreviewPhoto(picture, preview, Note::MinoltaValue, false)},
        {"fields.jpg", NotePreviewPhoto(picture, preview, Note::Stmn, false)},
        {"printim.jpg", NotePreviewPhoto(picture, preview, Note::Minolta, true)},
    };
    std::vector<std::string> paths;
    for (const auto& p : photos) {
        paths.push_back(folder + p.name);
        WriteBytes(paths.back(), p.photo);
    }
    // Read before the turn, so the PrintIM data can be compared and each file is known to name a
    // preview.
    const std::vector<Reading> before = ReadWithExifTool(paths);

    // The profile names a user and makes the album open on the folder of photos.
    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + folder + "/\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    auto* frame = dynamic_cast<shelf::CMainFrame*>(journey.MainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pList, nullptr);
    // Waits until all five files are listed before selecting them.
    ASSERT_TRUE(journey.WaitUntil([&] { return frame->m_pList->GetItemCount() == int(paths.size()); },
                                  "the photos listed"));
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(journey, *frame->m_pList));
    ASSERT_TRUE(journey.Menu(32818)); // Lossless rotate right
    ASSERT_TRUE(journey.WaitIdle());
    // Every expected dialog was answered, and the turn raised no message.
    journey.ExpectAllAnswered();
    EXPECT_TRUE(journey.Messages().empty());

    const std::vector<Reading> after = ReadWithExifTool(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        int width = 0, height = 0;
        // GetFileShape reads the main picture, which must now be 48 wide and 64 high.
        CQLImageCodec::GetFileShape(paths[i].c_str(), &width, &height);
        EXPECT_EQ(width, 48);
        EXPECT_EQ(height, 64);
        EXPECT_TRUE(before[i].previewNamed);
        EXPECT_EQ(after[i].warnings, std::vector<std::string>{});
        // The preview is either named and a whole JPEG, or not named and empty.
        if (after[i].previewNamed)
            EXPECT_TRUE(WholeJpeg(after[i].preview)) << after[i].preview.size() << " bytes";
        else
            EXPECT_EQ(after[i].preview, "");
        // PrintIM must read the same before and after the turn.
        EXPECT_EQ(after[i].printIm, before[i].printIm);
    }
    journey.Close();
}

// A picture's shape from its bytes.
std::pair<int, int> Shape(const std::string& folder, const Bytes& jpeg)
{
    // Each call writes, measures and removes the same scratch name inside the folder.
    const std::string path = folder + "picture.jpg";
    WriteBytes(path, jpeg);
    int width = 0, height = 0;
    CQLImageCodec::GetFileShape(path.c_str(), &width, &height);
    fs::remove(path);
    return {width, height};
}

TEST(ShelfPreviewTurnJourney, EveryPictureOfAFileOfSeveralIsTurnedAndItsIndexRead)
{
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey journey;
    const std::string folder = journey.Home() + "stereo/";
    fs::create_directories(folder);
    // Both pictures are 64 x 48; the large-thumbnail entry uses the 32 x 16 preview.
    const Bytes left = Picture(64, 48), right = Picture(64, 48), preview = Picture(32, 16);
    const struct {
        const char* name;
        std::vector<Bytes> pictures;
        std::vector<std::uint32_t> types;
        // thumbnail.jpg keeps 2 of its 3 entries: the two pictures, but not its preview. 60 x 44
        // divides by neither 8 nor 16, whereas 64 x 48 divides by both.
        int kept; // pictures after the turn; 0: refused
    } files[] = {
        {"disparity.jpg", {left, right}, {kMpDisparity, kMpDisparity}, 2},
        {"panorama.jpg", {left, right, left}, {kMpPanorama, kMpPanorama, kMpPanorama}, 3},
        {"angles.jpg", {left, right}, {kMpMultiAngle, kMpMultiAngle}, 2},
        {"thumbnail.jpg", {left, right, preview}, {kMpDisparity, kMpDisparity, kMpLargeThumbnail}, 2},
        // An edge of no whole number of blocks does not turn without loss.
        {"uneven.jpg", {left, Picture(60, 44)}, {kMpDisparity, kMpDisparity}, 0},
    };
    std::vector<Bytes> made;
    std::vector<std::string> paths;
    for (const auto& f : files) {
        // The bytes as written are kept, so the refused file can be compared byte for byte.
        made.push_back(MultiPictureFile(f.pictures, f.types));
        paths.push_back(folder + f.name);
        WriteBytes(paths.back(), made.back());
    }

    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + folder + "/\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    auto* frame = dynamic_cast<shelf::CMainFrame*>(journey.MainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pList, nullptr);
    ASSERT_TRUE(journey.WaitUntil([&] { return frame->m_pList->GetItemCount() == int(std::size(files)); },
                                  "the photos listed"));
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(journey, *frame->m_pList));
    // The single refusal is answered with OK.
    journey.OnMessage(IDOK, "could not be turned");
    ASSERT_TRUE(journey.Menu(32818)); // Lossless rotate right
    ASSERT_TRUE(journey.WaitIdle());
    journey.ExpectAllAnswered();
    const std::vector<std::string> texts = journey.MessageTexts();
    // Exactly one message is expected, naming the one refused file and the reason.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("uneven.jpg"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("the file holds several pictures, and one of them cannot be turned without loss"),
              std::string::npos) << texts[0];

    const std::vector<MpReading> readings = ReadIndexesWithExifTool(paths);
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const auto& f = files[i];
        const std::string& path = paths[i];
        SCOPED_TRACE(path);
        // A refused file must be left exactly as it was written.
        if (f.kept == 0) {
            EXPECT_EQ(FileBytes(path), made[i]);
            continue;
        }
        const MpReading& after = readings[i];
        EXPECT_EQ(after.warnings, std::vector<std::string>{});
        // count is the number of pictures in the file's index. The pictures list holds those after
        // the first, hence kept - 1, and the first is checked through the whole file's shape.
        ASSERT_EQ(after.count, f.kept);
        ASSERT_EQ(after.pictures.size(), std::size_t(f.kept - 1));
        // The file's main picture is the first one, turned.
        EXPECT_EQ(Shape(folder, FileBytes(path)), std::make_pair(48, 64));
        for (const Bytes& picture : after.pictures) {
            EXPECT_TRUE(WholeJpeg(std::string(picture.begin(), picture.end()))) << picture.size() << " bytes";
            // Each further picture must be a whole JPEG, turned to 48 x 64 as well.
            EXPECT_EQ(Shape(folder, picture), std::make_pair(48, 64));
        }
    }
    journey.Close();
}

} // namespace
