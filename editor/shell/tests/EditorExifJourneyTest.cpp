// A camera photo saved as a new JPEG from the editor keeps its metadata:
// what exiv2 prints for the new file is the photo's own, less the thumbnail
// of the old pixels and plus what the editor always writes.
#include "editor/shell/EditorApp.h"
#include "editor/shell/JpegQualityDlg.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/tests/Journey.h"

#include "ExifTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UINT kSaveCommand = 57603;

TEST(EditorJourneyExif, SaveAsJpegKeepsThePhotosExifAndMakerNote)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/Canon_DIGITAL_IXUS_400.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    if (!exiftest::HasExiv2Program())
        GTEST_SKIP() << "the exiv2 program is not installed";
    journey::Journey j;
    j.WriteProfile("[General]\nUserName=Tester\n");
    j.MakeApp<CEditorApp>();
    ASSERT_TRUE(j.Start({photo}));
    ASSERT_TRUE(j.WaitIdle());

    // File > Save, "Save as..." with a new name, the quality as offered.
    const std::string saved = j.Home() + "saved.jpg";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
    j.OnFileDialog({saved});
    j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(j.Menu(kSaveCommand));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    ASSERT_TRUE(std::filesystem::exists(saved));

    const exiftest::MetadataDump before = exiftest::DumpMetadata(photo);
    const exiftest::MetadataDump after = exiftest::DumpMetadata(saved);
    ASSERT_FALSE(before.empty());
    // The maker note's entries are among those compared: Canon's macro,
    // flash and easy modes read as they did.
    ASSERT_TRUE(before.count("Exif.CanonCs.Macro"));
    const std::vector<std::string> changed =
        exiftest::ChangedKeys(before, after, [](const std::string& key) {
            return exiftest::MayChangeOnEveryWrite(key) || key.rfind("Exif.Thumbnail.", 0) == 0;
        });
    EXPECT_EQ(changed, std::vector<std::string>{});
    j.Close();
}

} // namespace
