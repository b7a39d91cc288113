// Photos whose preview follows their picture (a multi-picture index's, a
// maker note's by offset), and one whose maker note's PrintIM runs into the
// thumbnail's directory, turned in the album: each file is the turned photo,
// and what exiftool reads of it is whole, its preview or none named.
#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace previewphotos;

namespace {

TEST(ShelfPreviewTurnJourney, TurnedPhotosKeepAReadablePreviewOrNone)
{
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey journey;
    const std::string folder = journey.Home() + "trip/";
    fs::create_directories(folder);
    const Bytes picture = Picture(64, 48), preview = Picture(32, 16);
    const struct {
        const char* name;
        Bytes photo;
    } photos[] = {
        {"index.jpg", MpfPhoto(picture, preview)},
        {"note.jpg", NotePreviewPhoto(picture, preview, Note::Minolta, false)},
        {"fields.jpg", NotePreviewPhoto(picture, preview, Note::Stmn, false)},
        {"printim.jpg", NotePreviewPhoto(picture, preview, Note::Minolta, true)},
    };
    std::vector<std::string> paths;
    for (const auto& p : photos) {
        paths.push_back(folder + p.name);
        WriteBytes(paths.back(), p.photo);
    }
    const std::vector<Reading> before = ReadWithExifTool(paths);

    journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + folder + "/\n");
    journey.Hold<shelf::AlbumStartup>();
    journey.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(journey.Start());
    auto* frame = dynamic_cast<shelf::CMainFrame*>(journey.MainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pList, nullptr);
    ASSERT_TRUE(journey.WaitUntil([&] { return frame->m_pList->GetItemCount() == int(paths.size()); },
                                  "the photos listed"));
    ASSERT_TRUE(journey.WaitIdle());
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(journey, *frame->m_pList));
    ASSERT_TRUE(journey.Menu(32818)); // Lossless rotate right
    ASSERT_TRUE(journey.WaitIdle());
    journey.ExpectAllAnswered();
    EXPECT_TRUE(journey.Messages().empty());

    const std::vector<Reading> after = ReadWithExifTool(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        int width = 0, height = 0;
        CQLImageCodec::GetFileShape(paths[i].c_str(), &width, &height);
        EXPECT_EQ(width, 48);
        EXPECT_EQ(height, 64);
        EXPECT_TRUE(before[i].previewNamed);
        EXPECT_EQ(after[i].warnings, std::vector<std::string>{});
        if (after[i].previewNamed)
            EXPECT_TRUE(WholeJpeg(after[i].preview)) << after[i].preview.size() << " bytes";
        else
            EXPECT_EQ(after[i].preview, "");
        EXPECT_EQ(after[i].printIm, before[i].printIm);
    }
    journey.Close();
}

} // namespace
