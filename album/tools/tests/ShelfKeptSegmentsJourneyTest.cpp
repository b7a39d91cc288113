// A JPEG whose EXIF segment no reader can follow, or whose markers have fill
// bytes before them, turned in the album, converted by its batch with "Keep
// EXIF info" and tagged: the file written keeps the photo's XMP, Photoshop
// block, profile, other APPn segments and comment byte for byte, the damaged
// EXIF segment as it was, and nothing is said. Tags cannot go into a damaged
// block: the photo is passed over with a word, its file as it was.
#include "album/tools/BatchAction.h"
#include "album/tools/BatchEditDlg.h"
#include "album/tools/BatchParam.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/gdiplus/tests/KeptSegmentsPhotos.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using keptphotos::Bytes;
using keptphotos::Oddity;

constexpr UINT kBatchCommand = 32785, kLosslessRotateRight = 32818, kTagsCommand = 32812;

enum class Road { Turn, Batch, Tag };

struct Case {
    const char* name;
    Oddity oddity;
    Road road;
    friend std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }
};

const Case kCases[] = {
    {"MalformedExifTurned", Oddity::MalformedExif, Road::Turn},
    {"MalformedExifBatchKeepingExif", Oddity::MalformedExif, Road::Batch},
    {"MalformedExifTagged", Oddity::MalformedExif, Road::Tag},
    {"FillBytesTurned", Oddity::FillBytes, Road::Turn},
    {"FillBytesBatchKeepingExif", Oddity::FillBytes, Road::Batch},
    {"FillBytesTagged", Oddity::FillBytes, Road::Tag},
};

class ShelfKeptSegmentsJourney : public shelftools::ShelfToolsJourney, public ::testing::WithParamInterface<Case> {
protected:
    // Batch Processing of the chosen photos with only "Save" (as JPEG, its
    // EXIF kept, as it starts) into folder under their own names; waits for
    // the run's end.
    void RunBatch(const std::string& folder)
    {
        m_journey.OnDialog("Select Files for Batch Processing", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.OnDialog("Batch Edit", [&](journey::DialogDriver& d) {
            auto* batch = dynamic_cast<shelf::CBatchEditDlg*>(d.Dialog());
            ASSERT_NE(batch, nullptr);
            const auto* keep =
                static_cast<const shelf::EnumParam*>(shelf::FindAction(batch->Table(), shelf::kSave)->Find("Keep EXIF info"));
            ASSERT_EQ(keep->index, 1) << "true";
            d.Type(1022, folder);
            d.Check(1025, true);
            d.Check(1026, false);
            d.Click(IDOK);
            if (const std::string status = shelftools::BatchEnd(d); !status.empty())
                ADD_FAILURE() << status;
        });
        ASSERT_TRUE(m_journey.Menu(kBatchCommand));
        ASSERT_TRUE(m_journey.WaitIdle());
    }
};

TEST_P(ShelfKeptSegmentsJourney, TheWrittenFileKeepsEveryMetadataSegment)
{
    const Case& c = GetParam();
    // Of whole blocks, so that the album turns it without loss.
    const Bytes made = keptphotos::Photo(previewphotos::Picture(192, 192), c.oddity);
    const std::string photo = Album() + "photo.jpg";
    previewphotos::WriteBytes(photo, made);
    const bool exifTool = previewphotos::HasExifTool();
    const std::vector<std::string> listing = exifTool ? keptphotos::ExifToolListing(photo, c.oddity == Oddity::MalformedExif) : std::vector<std::string>{};
    Open("photo.jpg", 1);
    ClickPhoto(0);

    const std::string out = m_journey.Folder() + "out " + c.name + "/";
    std::filesystem::create_directories(out);
    const bool damaged = c.oddity == Oddity::MalformedExif;
    if (c.road == Road::Turn) {
        ASSERT_TRUE(m_journey.Menu(kLosslessRotateRight));
        ASSERT_TRUE(m_journey.WaitIdle());
    } else if (c.road == Road::Batch) {
        RunBatch(out);
    } else {
        m_journey.OnDialog("Add/Edit Tags", [](journey::DialogDriver& d) {
            d.Type(1126, "harbour");
            d.Click(1127);
            d.Ok();
        });
        if (damaged) {
            m_journey.OnMessage(IDOK, "photo.jpg");
        }
        ASSERT_TRUE(m_journey.Menu(kTagsCommand));
        ASSERT_TRUE(m_journey.WaitIdle());
    }
    m_journey.ExpectAllAnswered();
    if (c.road == Road::Tag && damaged) {
        EXPECT_EQ(m_journey.Messages().size(), 1u) << "the photo passed over, said";
        EXPECT_TRUE(previewphotos::FileBytes(photo) == made) << "its file as it was";
        m_journey.Close();
        return;
    }
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{}) << "nothing to say";

    const std::string written = c.road == Road::Batch ? out + "photo.jpg" : photo;
    const Bytes bytes = previewphotos::FileBytes(written);
    if (c.road != Road::Batch) {
        EXPECT_FALSE(bytes == made) << "written";
    }
    // A damaged block as it was; a camera's stands upright after the turn,
    // or takes the tags.
    const bool exif = damaged;
    const std::vector<Bytes> segments = keptphotos::MetadataSegments(bytes, exif);
    const std::vector<Bytes> was = keptphotos::MetadataSegments(made, exif);
    ASSERT_EQ(segments.size(), was.size());
    for (std::size_t k = 0; k < was.size(); ++k) {
        EXPECT_TRUE(segments[k] == was[k]) << "segment " << k << " byte for byte";
    }
    if (exifTool) {
        EXPECT_EQ(keptphotos::ExifToolListing(written, exif), listing);
    }
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, ShelfKeptSegmentsJourney, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
