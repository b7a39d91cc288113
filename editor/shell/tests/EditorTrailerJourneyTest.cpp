// Photos whose picture is followed by a long run of zeros before a small
// trailer, or by a long chain of trailer records, open in the editor as any
// photo does, and Save back keeps what follows the picture (the chain's
// case: the padding's would write 60 MB). A file of several pictures keeps
// the pictures after the first through Save as and Save back, turned with
// the photo by the editor's turns, and Save for web writes the one picture
// it shows; a maker note's preview after the picture goes with its pointer.
#include "editor/adjust/TransformDlg.h"
#include "editor/shell/JpegOptimizeDlg.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An IPTC urgency in a block that states its length before its signature.
std::vector<BYTE> PhotoMechanic()
{
    std::vector<BYTE> t = {0x1C, 0x02, 0x0A, 0x00, 0x01, '5'};
    t.resize(40, 0);
    previewphotos::PutBe(t, std::uint32_t(t.size()), 4);
    const std::string id = "cbipcbbl";
    t.insert(t.end(), id.begin(), id.end());
    return t;
}

// Records of ten bytes, each only its footer: tag, size, signature.
std::vector<BYTE> FotoStationChain(std::size_t records)
{
    std::vector<BYTE> t;
    t.reserve(records * 10);
    for (std::size_t i = 0; i < records; ++i) {
        previewphotos::PutBe(t, 1, 2);
        previewphotos::PutBe(t, 10, 4);
        previewphotos::PutBe(t, 0xA1B2C3D4u, 4);
    }
    return t;
}

struct Tail {
    const char* name;
    std::size_t zeros;
    std::vector<BYTE> (*trailer)();
    bool saveBack;
    friend std::ostream& operator<<(std::ostream& os, const Tail& tail) { return os << tail.name; }
};

// Sizes at which a search that reads the tail anew for each step takes
// minutes.
const Tail kTails[] = {
    {"SixtyMegabytesOfZerosThenATrailer", std::size_t{60} << 20, PhotoMechanic, false},
    {"AMillionTrailerRecords", 0, [] { return FotoStationChain(1000000); }, true},
};

class EditorTrailerJourney : public ::testing::TestWithParam<Tail> {};

TEST_P(EditorTrailerJourney, ThePhotoOpensAndSavingBackKeepsWhatFollowsItsPicture)
{
    journey::Journey j;
    const std::string photo = j.Home() + "padded.jpg";
    exiftest::SavePhoto(photo);
    std::vector<BYTE> file = exiftest::FileBytes(photo);
    ASSERT_GT(file.size(), 2u);
    file.resize(file.size() + GetParam().zeros, 0);
    const std::vector<BYTE> trailer = GetParam().trailer();
    file.insert(file.end(), trailer.begin(), trailer.end());
    exiftest::WriteBytes(photo, file);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photo);
    EXPECT_TRUE(exiftest::SamePixels(thePhotoDocument.m_image, photo)) << "the photo is shown";

    if (!GetParam().saveBack) {
        j.Close();
        return;
    }
    // Written anew, its pixels' bytes change; what followed them stands after them.
    editorjourney::AnswerSaveBack(j);
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    const std::vector<BYTE> saved = exiftest::FileBytes(photo);
    const std::size_t tail = GetParam().zeros + trailer.size();
    ASSERT_GT(saved.size(), tail + 2);
    EXPECT_TRUE(std::equal(file.end() - long(tail), file.end(), saved.end() - long(tail)));
    EXPECT_EQ(saved[saved.size() - tail - 2], 0xFF);
    EXPECT_EQ(saved[saved.size() - tail - 1], 0xD9) << "right after the picture's end";
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Tails, EditorTrailerJourney, ::testing::ValuesIn(kTails),
                         [](const ::testing::TestParamInfo<Tail>& info) { return std::string(info.param.name); });

// Custom saving to path as a JPEG at the quality offered, then Save back.
void SaveAsThenBack(journey::Journey& j, const std::string& path)
{
    j.OnDialog("select save mode", [](journey::DialogDriver& d) {
        d.Click(ID_SAVE_CUSTOM);
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    });
    j.OnFileDialog({path});
    j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    editorjourney::AnswerSaveBack(j);
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
}

// A stereo pair with a preview: the first picture's new pixels are saved,
// the second picture stays byte for byte and the index states it; the
// preview of the old pixels goes.
TEST(EditorMultiPictureJourney, SaveAsAndSaveBackKeepTheSecondPicture)
{
    using namespace previewphotos;
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = j.Home() + "stereo.jpg", copy = j.Home() + "stereo copy.jpg";
    const Bytes left = Picture(64, 48), right = Picture(64, 48), preview = Picture(32, 16);
    WriteBytes(photo, MultiPictureFile({left, right, preview}, {kMpDisparity, kMpDisparity, kMpLargeThumbnail}));
    const MpReading made = ReadIndexesWithExifTool({photo})[0];
    ASSERT_EQ(made.pictures.size(), 1u);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    SaveAsThenBack(j, copy);
    const std::vector<MpReading> saved = ReadIndexesWithExifTool({copy, photo});
    for (const MpReading& r : saved) {
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.pictures, made.pictures) << "the second picture byte for byte";
    }
    j.Close();
}

// A maker note whose item holds a preview stored after the picture: the
// saved photos' preview is read whole, or none is named.
TEST(EditorMultiPictureJourney, SavesLeaveAMakerNotePreviewWholeOrNone)
{
    using namespace previewphotos;
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = j.Home() + "note.jpg", copy = j.Home() + "note copy.jpg";
    WriteBytes(photo, NotePreviewPhoto(Picture(64, 48), Picture(32, 16), Note::MinoltaValue, false));
    ASSERT_TRUE(ReadWithExifTool({photo})[0].previewNamed);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    SaveAsThenBack(j, copy);
    for (const Reading& r : ReadWithExifTool({copy, photo})) {
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        if (r.previewNamed)
            EXPECT_TRUE(WholeJpeg(r.preview)) << r.preview.size() << " bytes";
        else
            EXPECT_EQ(r.preview, "");
    }
    j.Close();
}

// A camera's picture of 64 x 48: its EXIF block names the maker.
previewphotos::Bytes CameraPicture(const std::string& scratch)
{
    previewphotos::WriteBytes(scratch, previewphotos::Picture(64, 48));
    exiftest::AddExif(scratch, {exiftest::Text(271, "Maker")});
    return previewphotos::FileBytes(scratch);
}

// The editor's steps on a file of several pictures before Save back: its
// turn commands (0: Ctrl+Z), the steps they leave, and the lossless turns
// that undo what they come to (1 clockwise, 3 anticlockwise); the buttons
// pressed, then OK, in the Transform dialog that a command opens.
struct TurnCase {
    const char* name;
    std::vector<std::uint32_t> types;
    std::vector<UINT> commands;
    int steps;
    std::vector<int> turnBack;
    std::vector<UINT> transformButtons = {};
    friend std::ostream& operator<<(std::ostream& os, const TurnCase& c) { return os << c.name; }
};

const TurnCase kTurnCases[] = {
    {"StereoPairTurnedRight",
     {previewphotos::kMpDisparity, previewphotos::kMpDisparity},
     {editorjourney::kRotateRight},
     2,
     {3}},
    {"ThreeAnglesTurnedLeftTwiceOnceUndone",
     {previewphotos::kMpMultiAngle, previewphotos::kMpMultiAngle, previewphotos::kMpMultiAngle},
     {editorjourney::kRotateLeft, editorjourney::kRotateLeft, 0},
     2,
     {1}},
    {"PanoramaTurnedHalfWay",
     {previewphotos::kMpPanorama, previewphotos::kMpPanorama, previewphotos::kMpPanorama},
     {editorjourney::kRotateRight, editorjourney::kRotateRight},
     3,
     {1, 1}},
    {"StereoPairTurnedRightInTheTransformDialog",
     {previewphotos::kMpDisparity, previewphotos::kMpDisparity},
     {editorjourney::kTransformCommand},
     2,
     {3},
     {IDC_ROTATE_RIGHT}},
};

class EditorMultiPictureTurnJourney : public ::testing::TestWithParam<TurnCase> {};

// Turned and saved back, every picture of the file stands turned: the
// first as the photo shows, each other one its own picture turned without
// loss, and exiftool reads the index stating them all.
TEST_P(EditorMultiPictureTurnJourney, SaveBackTurnsEveryPicture)
{
    using namespace previewphotos;
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const TurnCase& c = GetParam();
    journey::Journey j;
    const std::string photo = j.Home() + "pictures.jpg", picture = j.Home() + "picture.jpg";
    const Bytes one = CameraPicture(picture);
    CQLImage original;
    ASSERT_TRUE(CQLImageCodec().LoadFile(picture.c_str(), &original));
    WriteBytes(photo, MultiPictureFile(std::vector<Bytes>(c.types.size(), one), c.types));
    ASSERT_EQ(ReadIndexesWithExifTool({photo})[0].count, int(c.types.size()));

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    for (UINT command : c.commands) {
        if (command == editorjourney::kTransformCommand)
            j.OnDialog("Transform", [&](journey::DialogDriver& d) {
                for (UINT button : c.transformButtons)
                    d.Click(button);
                d.Ok();
            });
        if (command)
            ASSERT_TRUE(j.Menu(command));
        else
            j.Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(j.WaitIdle());
    }
    ASSERT_EQ(thePhotoDocument.m_history.GetCurrent(), c.steps);
    editorjourney::AnswerSaveBack(j);
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();

    const bool quarter = c.turnBack.size() % 2 == 1;
    const int wide = quarter ? 48 : 64, high = quarter ? 64 : 48;
    int width = 0, height = 0;
    ASSERT_TRUE(CQLImageCodec::GetFileShape(photo.c_str(), &width, &height));
    EXPECT_EQ(width, wide);
    EXPECT_EQ(height, high);
    const MpReading saved = ReadIndexesWithExifTool({photo})[0];
    EXPECT_EQ(saved.warnings, std::vector<std::string>{});
    EXPECT_EQ(saved.count, int(c.types.size()));
    ASSERT_EQ(saved.pictures.size(), c.types.size() - 1);
    for (std::size_t k = 0; k < saved.pictures.size(); ++k) {
        SCOPED_TRACE("picture " + std::to_string(k + 2));
        WriteBytes(picture, saved.pictures[k]);
        ASSERT_TRUE(CQLImageCodec::GetFileShape(picture.c_str(), &width, &height));
        EXPECT_EQ(width, wide);
        EXPECT_EQ(height, high);
        for (int operation : c.turnBack)
            ASSERT_EQ(CQLImageCodec::LosslessJPGTransform(picture.c_str(), operation), 1);
        EXPECT_TRUE(exiftest::SamePixels(original, picture)) << "the picture turned without loss";
    }
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Turns, EditorMultiPictureTurnJourney, ::testing::ValuesIn(kTurnCases),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// A stereo pair whose second picture is damaged, turned and saved back:
// the file stays as it was, and the user is told why it was not written.
TEST(EditorMultiPictureJourney, SaveBackOfAPictureThatCannotBeTurnedSaysWhy)
{
    using namespace previewphotos;
    journey::Journey j;
    const std::string photo = j.Home() + "stereo.jpg";
    const Bytes made = MultiPictureFile({CameraPicture(j.Home() + "picture.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xD9}},
                                        {kMpDisparity, kMpDisparity});
    WriteBytes(photo, made);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    ASSERT_TRUE(j.WaitIdle());
    ASSERT_EQ(thePhotoDocument.m_history.GetCurrent(), 2);
    editorjourney::AnswerSaveBack(j);
    j.OnMessage(IDOK, "could not be written");
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    EXPECT_TRUE(FileBytes(photo) == made) << "the photo's file as it was";
    ASSERT_FALSE(j.Messages().empty());
    EXPECT_EQ(j.Messages().back().text,
              "Can not save file!\n" + photo +
                  "\nThe photo's EXIF, IPTC and XMP could not be written: one of the file's other pictures cannot be "
                  "turned with the photo (it is damaged or too large).");
    j.OnMessage(IDNO, "save it before close");
    j.Close();
}

// Save for web of a stereo pair, its EXIF included: the copy holds the
// picture it shows and no index; the photo's file keeps both pictures.
TEST(EditorMultiPictureJourney, SaveForWebWritesThePictureItShows)
{
    using namespace previewphotos;
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    journey::Journey j;
    const std::string photo = j.Home() + "stereo.jpg", copy = j.Home() + "web.jpg";
    const Bytes one = CameraPicture(j.Home() + "picture.jpg");
    const Bytes made = MultiPictureFile({one, one}, {kMpDisparity, kMpDisparity});
    WriteBytes(photo, made);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_WEB); });
    j.OnDialog("Jpeg Slimming", [](journey::DialogDriver& d) {
        ASSERT_TRUE(d.journey().WaitIdle());
        d.Check(IDC_JPEG_INCLUDE_EXIF, true);
        ASSERT_TRUE(d.journey().WaitIdle());
        d.Ok();
    });
    j.OnFileDialog({copy});
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();

    const std::vector<MpReading> readings = ReadIndexesWithExifTool({copy, photo});
    EXPECT_EQ(readings[0].warnings, std::vector<std::string>{});
    EXPECT_EQ(readings[0].count, 0) << "no index";
    EXPECT_EQ(readings[0].pictures.size(), 0u);
    EXPECT_EQ(exiftest::ExifToolReports({copy})[0].count("IFD0:Make"), 1u) << "its EXIF went in";
    EXPECT_TRUE(FileBytes(photo) == made) << "the photo's file as it was";
    j.Close();
}

} // namespace
