/*
 * Tests lossless JPEG turns on writable copies of orientation samples in a scratch folder.
 * AutoTurnJpeg picks a quarter turn from a photo's EXIF orientation and the size it is given, and
 * TurnJpeg applies a given transform. Both must refuse files that are not JPEGs and leave their
 * bytes alone. Read gathers the decoded size through the image codec and the orientation through
 * ExifInfo, so each test compares a file before and after a turn.
 */
#include "album/shell/LosslessTurns.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The samples come from the corpus; tests that need them skip when it is absent.
const std::string kSamples = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/orientation/";

struct Stored {
    int width = 0, height = 0, orientation = 0;
};

// Fields left at 0 mean the file could not be decoded or carried no orientation tag.
Stored Read(const std::string& path)
{
    Stored s;
    CQLImage image;
    if (CQLImageCodec().LoadFile(path.c_str(), &image)) {
        UINT w = 0, h = 0;
        image.GetSize(&w, &h);
        s.width = static_cast<int>(w);
        s.height = static_cast<int>(h);
    }
    ExifInfo exif;
    if (exif.ReadFromFile(path.c_str()))
        s.orientation = exif.GetOrientation();
    return s;
}

} // namespace

// Photos stored on their side are turned once and marked upright; the rest
// are left, and a second run turns nothing.
TEST(LosslessTurns, AutomaticTurnsByOrientation)
{
    if (!fs::exists(kSamples + "portrait_6.jpg"))
        GTEST_SKIP() << "corpus absent";
    shelftest::ScratchFolder folder;
    const struct {
        const char* name;
        int transform;
    } cases[] = {{"portrait_6.jpg", shelf::kTurnRight}, {"portrait_8.jpg", shelf::kTurnLeft}, {"landscape_6.jpg", 0},
                 {"portrait_1.jpg", 0}};
    for (const auto& c : cases) {
        const std::string path = folder.Path() + c.name;
        fs::copy_file(kSamples + c.name, path);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add); // the corpus is read-only
        const Stored before = Read(path);
        // AutoTurnJpeg gets the width and height just read and reports the transform it chose, or
        // 0 for none.
        const shelf::AutoTurn turn = shelf::AutoTurnJpeg(path, before.width, before.height);
        EXPECT_EQ(turn.transform, c.transform) << c.name;
        const Stored after = Read(path);
        if (c.transform) {
            EXPECT_NE(turn.result, shelf::kTurnFailed) << c.name;
            EXPECT_LE(after.orientation, 1) << c.name << ": upright (1, or no tag)";
            // A quarter turn swaps width and height, so equal counts show that no edge row or
            // column was cropped.
            EXPECT_EQ(after.width, before.height) << c.name << ": no row or column lost";
            EXPECT_EQ(after.height, before.width) << c.name;
            EXPECT_EQ(shelf::AutoTurnJpeg(path, after.width, after.height).transform, 0) << c.name << ": turned twice";
        } else {
            // Files that need no turn must stay byte-identical to their corpus source.
            EXPECT_EQ(shelftest::ReadBytes(path), shelftest::ReadBytes(kSamples + c.name)) << c.name;
        }
    }
}

TEST(LosslessTurns, OnlyJpegFilesTurn)
{
    shelftest::ScratchFolder folder;
    CQLImage image;
    ASSERT_EQ(image.Create(32, 16), 0);
    const std::string png = folder.Path() + "wide.png";
    ASSERT_NE(CQLImageCodec().SaveFile(png.c_str(), &image), 0);
    const std::string bytes = shelftest::ReadBytes(png);
    // The PNG is refused by both entry points, and its bytes stay as saved.
    EXPECT_EQ(shelf::TurnJpeg(png, shelf::kTurnRight), shelf::kTurnFailed);
    EXPECT_EQ(shelf::AutoTurnJpeg(png, 32, 16).transform, 0);
    EXPECT_EQ(shelftest::ReadBytes(png), bytes);
}

// A file named as a JPEG that is none is refused with the reason.
TEST(LosslessTurns, AFileThatIsNoJpegIsRefusedWithTheReason)
{
    shelftest::ScratchFolder folder;
    CQLImage image;
    ASSERT_EQ(image.Create(32, 16), 0);
    const std::string tiff = folder.Path() + "wide.tif", named = folder.Path() + "wide.jpg";
    ASSERT_NE(CQLImageCodec().SaveFile(tiff.c_str(), &image), 0);
    // The rename gives a TIFF a .jpg name, so the refusal must come from the file's content rather
    // than its extension.
    fs::rename(tiff, named);
    const std::string bytes = shelftest::ReadBytes(named);
    std::string why;
    EXPECT_EQ(shelf::TurnJpeg(named, shelf::kTurnRight, &why), shelf::kTurnFailed);
    // The reason comes back through the optional third argument of TurnJpeg.
    EXPECT_EQ(why, "the file is not a JPEG photo");
    EXPECT_EQ(shelftest::ReadBytes(named), bytes);
}
