// The album writing into its user's photos: tags, turns by hand and the
// automatic turn of photos stored on their side. Each photo on disk must
// keep every item of its metadata that the write did not mean to change,
// and every row and column of its pixels.
#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"


#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace exiftest;

namespace {

struct Shape {
    int width = 0, height = 0;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const std::string& path)
{
    Shape s;
    CQLImageCodec::GetFileShape(path.c_str(), &s.width, &s.height);
    return s;
}

bool IsThumbnailOrSize(const std::string& key)
{
    // A maker note's preview of the old pixels is unlinked along with the thumbnail.
    return key.rfind("Exif.Thumbnail.", 0) == 0 || key == "Exif.Minolta.ThumbnailOffset" ||
           key == "Exif.Minolta.ThumbnailLength" || key == "Exif.Photo.PixelXDimension" ||
           key == "Exif.Photo.PixelYDimension" || key == "Exif.Image.ImageWidth" || key == "Exif.Image.ImageLength";
}

class ShelfJourneyWrites : public ::testing::Test {
protected:
    // Skipped here rather than in Open, whose skip would only end Open.
    void SetUp() override
    {
        if (!HasExiv2Program())
            GTEST_SKIP() << "the exiv2 program is not installed";
        if (journey::CorpusFile("exif-samples/jpg/Canon_40D.jpg").empty())
            GTEST_SKIP() << "the corpus is absent";
    }

    // Copies the corpus photos (paths under exif-samples/jpg/) into the
    // folder the album opens at start, and starts it.
    void Open(const std::vector<std::string>& names)
    {
        m_folder = m_journey.Home() + "trip/";
        fs::create_directories(m_folder);
        for (const std::string& name : names) {
            const std::string source = journey::CorpusFile(("exif-samples/jpg/" + name).c_str());
            ASSERT_FALSE(source.empty()) << name << " is not in the corpus";
            const std::string path = m_folder + fs::path(name).filename().string();
            fs::copy_file(source, path);
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add); // the corpus is read-only
            m_photos.push_back(path);
            m_shapes.push_back(ShapeOf(path));
        }
        m_before = DumpMetadata(m_photos);
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + m_folder + "/\n");
        m_journey.Hold<shelf::AlbumStartup>();
        m_journey.MakeApp<shelf::CAlbumApp>();
        ASSERT_TRUE(m_journey.Start());
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
        ASSERT_NE(m_frame->m_pList, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return m_frame->m_pList->GetItemCount() == int(names.size()); },
                                        "the folder's photos listed"));
        ASSERT_TRUE(m_journey.WaitIdle());
    }
    void SelectAll()
    {
        ASSERT_TRUE(shelfjourney::SelectAllByKeys(m_journey, *m_frame->m_pList));
        ASSERT_EQ(m_frame->m_pList->GetSelectedCount(), int(m_photos.size()));
    }
    // Every photo's metadata as exiv2 prints it: only what mayChange allows
    // (beyond what every write of the album may change) differs.
    void ExpectOnlyChanged(const std::function<bool(const std::string&)>& mayChange)
    {
        const std::vector<MetadataDump> after = DumpMetadata(m_photos);
        ASSERT_EQ(after.size(), m_photos.size());
        for (std::size_t i = 0; i < m_photos.size(); ++i) {
            EXPECT_FALSE(after[i].empty()) << m_photos[i];
            const std::vector<std::string> changed = ChangedKeys(m_before[i], after[i], [&](const std::string& key) {
                return MayChangeOnEveryWrite(key) || mayChange(key);
            });
            EXPECT_TRUE(changed.empty()) << m_photos[i] << ": " << ::testing::PrintToString(changed);
        }
    }
    // The message box the turns showed, "" when none.
    std::string TurnMessage() const
    {
        for (const journey::ShownMessage& m : m_journey.Messages())
            if (m.text.find("turned") != std::string::npos)
                return m.text;
        return {};
    }

    journey::Journey m_journey;
    std::string m_folder;
    std::vector<std::string> m_photos;
    std::vector<Shape> m_shapes;
    std::vector<MetadataDump> m_before;
    shelf::CMainFrame* m_frame = nullptr;
};

TEST_F(ShelfJourneyWrites, TagsWrittenFromTheDialogKeepEveryOtherItem)
{
    Open({"Canon_40D.jpg", "Nikon_D70.jpg", "Panasonic_DMC-FZ30.jpg", "gps/DSCN0010.jpg", "long_description.jpg"});
    SelectAll();
    std::vector<std::vector<BYTE>> pixels;
    for (const std::string& path : m_photos)
        pixels.push_back(JpegPixelSegments(path));

    m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
        d.Type(1126, "harbour");
        d.Click(1127);
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(32812));
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_TRUE(m_journey.Messages().empty()) << m_journey.Messages().front().text;

    for (std::size_t i = 0; i < m_photos.size(); ++i) {
        ExifInfo exif;
        ASSERT_EQ(exif.ReadFromFile(m_photos[i].c_str()), 1) << m_photos[i];
        EXPECT_NE(std::string(exif.GetPrivateText()).find("harbour"), std::string::npos) << m_photos[i];
        EXPECT_TRUE(JpegPixelSegments(m_photos[i]) == pixels[i]) << m_photos[i] << ": pixels encoded again";
    }
    ExpectOnlyChanged([](const std::string&) { return false; });
    m_journey.Close();
}

// Photos whose edges are whole blocks turn losslessly; the others are encoded
// again, whole, and the person who turned them is told which.
TEST_F(ShelfJourneyWrites, ATurnByHandKeepsEveryRowAndSaysWhichPhotosWereEncodedAgain)
{
    Open({"gps/DSCN0010.jpg", "Nikon_D70.jpg", "Konica_Minolta_DiMAGE_Z3.jpg"});
    SelectAll();
    m_journey.OnMessage(IDOK, "could not be turned losslessly");
    ASSERT_TRUE(m_journey.Menu(32818)); // Lossless rotate right
    ASSERT_TRUE(m_journey.WaitIdle());

    const std::string message = TurnMessage();
    EXPECT_EQ(message.find("could not be turned:"), std::string::npos) << message;
    EXPECT_EQ(message.find("DSCN0010.jpg"), std::string::npos) << message;
    EXPECT_NE(message.find("Nikon_D70.jpg"), std::string::npos) << message;
    EXPECT_NE(message.find("Konica_Minolta_DiMAGE_Z3.jpg"), std::string::npos) << message;
    for (std::size_t i = 0; i < m_photos.size(); ++i)
        EXPECT_EQ(ShapeOf(m_photos[i]), (Shape{m_shapes[i].height, m_shapes[i].width})) << m_photos[i];
    ExpectOnlyChanged(IsThumbnailOrSize);
    m_journey.Close();
}

// "Automatically rotate all" turns only photos stored wide whose orientation
// says they stand; those that have to be encoded again are named.
TEST_F(ShelfJourneyWrites, AutomaticRotationTurnsSidewaysPhotosWholeAndSaysSo)
{
    Open({"orientation/portrait_6.jpg", "orientation/portrait_8.jpg", "orientation/portrait_1.jpg",
          "orientation/landscape_1.jpg"});
    std::vector<std::vector<BYTE>> bytes;
    for (const std::string& path : m_photos)
        bytes.push_back(FileBytes(path));
    m_journey.OnMessage(IDOK, "could not be turned losslessly");
    ASSERT_TRUE(m_journey.Menu(32823));
    ASSERT_TRUE(m_journey.WaitIdle());

    const std::string message = TurnMessage();
    EXPECT_NE(message.find("portrait_6.jpg"), std::string::npos) << message;
    EXPECT_NE(message.find("portrait_8.jpg"), std::string::npos) << message;
    EXPECT_EQ(message.find("_1.jpg"), std::string::npos) << message;
    for (std::size_t i = 0; i < m_photos.size(); ++i) {
        SCOPED_TRACE(m_photos[i]);
        if (i < 2) {
            EXPECT_EQ(ShapeOf(m_photos[i]), (Shape{m_shapes[i].height, m_shapes[i].width}));
            ExifInfo exif;
            ASSERT_EQ(exif.ReadFromFile(m_photos[i].c_str()), 1);
            EXPECT_EQ(exif.GetOrientation(), 1);
        } else {
            EXPECT_TRUE(FileBytes(m_photos[i]) == bytes[i]) << "left as it was";
        }
    }
    ExpectOnlyChanged([](const std::string& key) { return IsThumbnailOrSize(key) || key == "Exif.Image.Orientation"; });
    m_journey.Close();
}

} // namespace
