// A JPEG whose EXIF segment no reader can follow, or whose markers have fill
// bytes before them, turned and saved by every save road of the editor:
// the saved file keeps the photo's XMP, Photoshop block, profile, other APPn
// segments and comment byte for byte, the damaged EXIF segment as it was,
// and nothing is said. Changed EXIF fields cannot go into a damaged block:
// the user is told, and the file stays as it was, or a new file gets the
// metadata as it was read.
#include "editor/shell/EditExifDlg.h"
#include "editor/shell/JpegOptimizeDlg.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/tests/KeptSegmentsPhotos.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include "EditorJourneySupport.h"

#include <string>
#include <vector>

namespace {

using keptphotos::Bytes;
using keptphotos::Oddity;

enum class Road { SaveBack, CustomSaving, SaveForWeb };

struct Case {
    const char* name;
    Oddity oddity;
    Road road;
    friend std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }
};

const Case kCases[] = {
    {"MalformedExifSavedBack", Oddity::MalformedExif, Road::SaveBack},
    {"MalformedExifCustomSaving", Oddity::MalformedExif, Road::CustomSaving},
    {"MalformedExifSavedForWeb", Oddity::MalformedExif, Road::SaveForWeb},
    {"FillBytesSavedBack", Oddity::FillBytes, Road::SaveBack},
    {"FillBytesCustomSaving", Oddity::FillBytes, Road::CustomSaving},
    {"FillBytesSavedForWeb", Oddity::FillBytes, Road::SaveForWeb},
};

// The road's answers, as the user gives them, then File > Save.
void Save(journey::Journey& j, Road road, const std::string& copy)
{
    switch (road) {
    case Road::SaveBack:
        editorjourney::AnswerSaveBack(j);
        break;
    case Road::CustomSaving:
        j.OnDialog("select save mode", [](journey::DialogDriver& d) {
            d.Click(ID_SAVE_CUSTOM);
            if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
                d.Cancel();
        });
        j.OnFileDialog({copy});
        j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
        break;
    case Road::SaveForWeb:
        j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_WEB); });
        j.OnDialog("Jpeg Slimming", [](journey::DialogDriver& d) {
            ASSERT_TRUE(d.journey().WaitIdle());
            d.Check(IDC_JPEG_INCLUDE_EXIF, true);
            ASSERT_TRUE(d.journey().WaitIdle());
            d.Ok();
        });
        j.OnFileDialog({copy});
        break;
    }
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
}

class EditorKeptSegmentsJourney : public ::testing::TestWithParam<Case> {};

TEST_P(EditorKeptSegmentsJourney, TheSavedFileKeepsEveryMetadataSegment)
{
    const Case& c = GetParam();
    journey::Journey j;
    const std::string photo = j.Home() + c.name + ".jpg", copy = j.Home() + c.name + " copy.jpg";
    const Bytes made = keptphotos::Photo(previewphotos::Picture(200, 200), c.oddity);
    previewphotos::WriteBytes(photo, made);
    const bool exifTool = previewphotos::HasExifTool();
    const std::vector<std::string> listing = exifTool ? keptphotos::ExifToolListing(photo, c.oddity == Oddity::MalformedExif) : std::vector<std::string>{};

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    ASSERT_TRUE(j.WaitIdle());
    ASSERT_EQ(thePhotoDocument.m_history.GetCurrent(), 2);
    Save(j, c.road, copy);
    j.ExpectAllAnswered();
    // Only the question a save back asks.
    const std::vector<std::string> asked =
        c.road == Road::SaveBack ? std::vector<std::string>{"This operation will overwrite the original file, Continue?"}
                                 : std::vector<std::string>{};
    EXPECT_EQ(j.MessageTexts(), asked) << "nothing to say";

    const std::string saved = c.road == Road::SaveBack ? photo : copy;
    int width = 0, height = 0;
    ASSERT_TRUE(CQLImageCodec::GetFileShape(saved.c_str(), &width, &height)) << "the photo was saved";
    // A damaged block as it was; a camera's takes the editor's marks.
    const bool exif = c.oddity == Oddity::MalformedExif;
    const std::vector<Bytes> segments = keptphotos::MetadataSegments(previewphotos::FileBytes(saved), exif);
    const std::vector<Bytes> was = keptphotos::MetadataSegments(made, exif);
    ASSERT_EQ(segments.size(), was.size());
    for (std::size_t k = 0; k < was.size(); ++k) {
        EXPECT_TRUE(segments[k] == was[k]) << "segment " << k << " byte for byte";
    }
    if (exifTool) {
        EXPECT_EQ(keptphotos::ExifToolListing(saved, exif), listing);
    }
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, EditorKeptSegmentsJourney, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The photo's EXIF edited, then saved back: the damaged block cannot take
// the change, the user is told so before anything is written.
TEST(EditorKeptSegmentsJourney, ChangedExifForADamagedBlockIsRefusedWithAWord)
{
    journey::Journey j;
    const std::string photo = j.Home() + "edited.jpg";
    const Bytes made = keptphotos::Photo(previewphotos::Picture(200, 200), Oddity::MalformedExif);
    previewphotos::WriteBytes(photo, made);

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    ASSERT_TRUE(j.WaitIdle());
    j.OnDialog("Edit EXIF data", [](journey::DialogDriver& d) {
        d.Type(IDC_EXIF_AUTHOR, "Ann Lee");
        d.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kEditExifCommand));
    ASSERT_TRUE(j.WaitIdle());
    editorjourney::AnswerSaveBack(j);
    j.OnMessage(IDOK, "could not be written");
    ASSERT_TRUE(j.Menu(editorjourney::kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_FALSE(j.Messages().empty());
    EXPECT_EQ(j.Messages().back().text,
              "Can not save file!\n" + photo +
                  "\nThe photo's EXIF, IPTC and XMP could not be written: the file's EXIF block is damaged, and the "
                  "EXIF data changed cannot be written into it.");
    EXPECT_TRUE(previewphotos::FileBytes(photo) == made) << "the photo's file as it was";
    j.OnMessage(IDNO, "save it before close");
    j.Close();
}

// The same change saved by Custom saving into a new file: the copy keeps the
// photo's metadata as it was read, the damaged block and every other
// segment byte for byte, and the user is told the change was not written.
TEST(EditorKeptSegmentsJourney, ChangedExifForADamagedBlockGoesToACopyWithTheMetadataAsRead)
{
    journey::Journey j;
    const std::string photo = j.Home() + "edited.jpg", copy = j.Home() + "edited copy.jpg";
    const Bytes made = keptphotos::Photo(previewphotos::Picture(200, 200), Oddity::MalformedExif);
    previewphotos::WriteBytes(photo, made);
    const bool exifTool = previewphotos::HasExifTool();
    const std::vector<std::string> listing = exifTool ? keptphotos::ExifToolListing(photo, true) : std::vector<std::string>{};

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    ASSERT_TRUE(j.WaitIdle());
    j.OnDialog("Edit EXIF data", [](journey::DialogDriver& d) {
        d.Type(IDC_EXIF_AUTHOR, "Ann Lee");
        d.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kEditExifCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.OnMessage(IDOK, "without the EXIF data changed");
    Save(j, Road::CustomSaving, copy);
    j.ExpectAllAnswered();
    EXPECT_EQ(j.MessageTexts(),
              std::vector<std::string>{copy + "\nThe photo was saved with its metadata as it was read, without the EXIF "
                                              "data changed: the file's EXIF block is damaged, and the EXIF data changed "
                                              "cannot be written into it."});
    EXPECT_TRUE(previewphotos::FileBytes(photo) == made) << "the photo's file as it was";
    const std::vector<Bytes> segments = keptphotos::MetadataSegments(previewphotos::FileBytes(copy), true);
    const std::vector<Bytes> was = keptphotos::MetadataSegments(made, true);
    ASSERT_EQ(segments.size(), was.size());
    for (std::size_t k = 0; k < was.size(); ++k) {
        EXPECT_TRUE(segments[k] == was[k]) << "segment " << k << " byte for byte";
    }
    if (exifTool) {
        EXPECT_EQ(keptphotos::ExifToolListing(copy, true), listing);
    }
    j.Close();
}

} // namespace
