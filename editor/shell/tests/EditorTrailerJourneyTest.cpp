// Photos whose picture is followed by a long run of zeros before a small
// trailer, or by a long chain of trailer records, open in the editor as any
// photo does, and Save back keeps what follows the picture (the chain's
// case: the padding's would write 60 MB). A file of several pictures keeps
// the pictures after the first through Save as and Save back, and a maker
// note's preview after the picture goes with its pointer.
#include "platform/afx/tests/Journey.h"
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

} // namespace
