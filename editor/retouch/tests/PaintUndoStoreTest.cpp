/*
 * Checks a stroke undo store that saves, for each recorded stroke, the pixels its clipped
 * rectangle covered into a file, with a record of rectangle, offset and length, and writes them
 * back last first on undo. Each test gets its own temporary directory and a 40 x 30 pattern, and
 * Clear makes the reference equal to the image. Record also brings the reference up to date. A
 * last test covers how CPaintOwnAlpha keeps, lays and undoes a photo's own alpha.
 */
#include "editor/retouch/PaintOwnAlpha.h"
#include "editor/retouch/PaintUndoStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Pattern(CQLImage* image, int w, int h, int seed)
{
    ASSERT_EQ(image->Create(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->PutPixel(x, y, CPixel{static_cast<BYTE>(x * 7 + seed), static_cast<BYTE>(y * 11 + seed),
                                         static_cast<BYTE>(x + y + seed), 255});
}

// A stroke: the rectangle (clipped) painted in one colour.
void Paint(CQLImage* image, RECT r, BYTE value)
{
    UINT w = 0, h = 0;
    image->GetSize(&w, &h);
    // The rectangle is clipped to the image: {30, 20, 45, 35} on the 40 x 30 image paints x 30 to
    // 39 and y 20 to 29.
    for (int y = std::max<int>(0, r.top); y < std::min<int>(h, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(w, r.right); ++x)
            image->PutPixel(x, y, CPixel{value, value, value, 255});
}

// Only the first three bytes of each pixel are compared, so the alpha of 0 that undo gives
// restored pixels is no difference; images of different sizes never match.
bool SameColours(const CQLImage& a, const CQLImage& b)
{
    UINT w = 0, h = 0, bw = 0, bh = 0;
    a.GetSize(&w, &h);
    b.GetSize(&bw, &bh);
    if (w != bw || h != bh)
        return false;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            if (std::memcmp(a.GetBuffer(x, y), b.GetBuffer(x, y), 3) != 0)
                return false;
    return true;
}

class PaintUndoStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the array then names the created directory,
        // which TearDown removes with all it holds.
        char pattern[] = "/tmp/qlpaint-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_store.SetPath(m_dir + "/strokes.sav");
        Pattern(&m_image, 40, 30, 3);
        m_store.Clear(&m_image, &m_reference);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_dir;
    CPaintUndoStore m_store;
    CQLImage m_image, m_reference;
};

// Day, hour, minute and second are written unpadded, then a dash and the process id: 9, 10, 5, 3
// and 77 give "91053-77".
TEST(PaintUndoFileName, DayHourMinuteSecondUnpaddedAndTheProcess)
{
    EXPECT_EQ(CPaintUndoStore::FileName("/t/", 9, 10, 5, 3, 77), "/t/qlpaint91053-77.sav");
    EXPECT_EQ(CPaintUndoStore::FileName("/t/", 1, 0, 0, 0, 5), "/t/qlpaint1000-5.sav");
    EXPECT_EQ(CPaintUndoStore::FileName("/t/", 31, 23, 59, 59, 123456), "/t/qlpaint31235959-123456.sav");
}

TEST_F(PaintUndoStoreTest, ClearCopiesTheImageIntoTheReference)
{
    EXPECT_TRUE(SameColours(m_image, m_reference));
    EXPECT_FALSE(m_store.CanUndo());
}

TEST_F(PaintUndoStoreTest, ThreeStrokesUndoOneByOne)
{
    // The second stroke clips to {30, 20, 40, 30}: 10 x 10 pixels of 3 bytes give length 300,
    // stored after the first stroke's 10 x 6 x 3 = 180 bytes.
    const RECT strokes[] = {{2, 3, 12, 9}, {30, 20, 45, 35}, {5, 5, 32, 25}};  // the second runs off the corner
    std::vector<std::unique_ptr<CQLImage>> before;
    for (int i = 0; i < 3; ++i) {
        before.push_back(std::make_unique<CQLImage>());
        before.back()->DuplicateFrom(&m_image);
        Paint(&m_image, strokes[i], static_cast<BYTE>(40 * (i + 1)));
        ASSERT_TRUE(m_store.Record(&m_image, &m_reference, strokes[i]));
        EXPECT_TRUE(SameColours(m_image, m_reference));
    }
    ASSERT_EQ(m_store.Records().size(), 3u);
    const StrokeUndoRecord& corner = m_store.Records()[1];
    EXPECT_EQ(corner.right, 40);
    EXPECT_EQ(corner.bottom, 30);
    EXPECT_EQ(corner.length, 10 * 10 * 3);
    EXPECT_EQ(corner.offset, 10 * 6 * 3);
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Restored) << i;
        EXPECT_TRUE(SameColours(m_image, *before[i])) << "after undoing stroke " << i;
        // Undo gives restored pixels alpha 0.
        EXPECT_EQ(m_image.GetPixel2(strokes[i].left + 1, strokes[i].top + 1).a, 0) << i;
        // After each undo the write position falls back to the end of the last remaining record,
        // or 0 once none is left, so the next Record overwrites undone blocks.
        EXPECT_EQ(m_store.WriteOffset(), i == 0 ? 0 : m_store.Records().back().offset + m_store.Records().back().length);
    }
    EXPECT_EQ(m_image.GetPixel2(39, 29).b, before[0]->GetPixel2(39, 29).b);  // the last row and column too
    EXPECT_FALSE(m_store.CanUndo());
    EXPECT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Nothing);
}

TEST_F(PaintUndoStoreTest, AStrokeAfterAnUndoOverwritesItsBlock)
{
    Paint(&m_image, RECT{0, 0, 10, 10}, 10);
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 10, 10}));
    Paint(&m_image, RECT{0, 0, 20, 20}, 20);
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 20, 20}));
    ASSERT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Restored);
    CQLImage afterFirst;
    afterFirst.DuplicateFrom(&m_image);
    Paint(&m_image, RECT{5, 5, 8, 8}, 30);
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{5, 5, 8, 8}));
    // The 20 x 20 stroke was undone, so the new record starts after the first stroke's 10 x 10 x 3
    // = 300 bytes, where the undone block began.
    EXPECT_EQ(m_store.Records().back().offset, 10 * 10 * 3);
    ASSERT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Restored);
    EXPECT_TRUE(SameColours(m_image, afterFirst));
}

TEST_F(PaintUndoStoreTest, AStrokeOutsideTheImageRecordsAnEmptyBlock)
{
    CQLImage original;
    original.DuplicateFrom(&m_image);
    // The rectangle lies wholly outside the image and clips to nothing; a record of length 0 is
    // still made, and undoing it leaves every byte, alpha included, unchanged.
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{50, 40, 60, 52}));
    ASSERT_EQ(m_store.Records().size(), 1u);
    EXPECT_EQ(m_store.Records()[0].length, 0);
    EXPECT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Restored);
    EXPECT_EQ(std::memcmp(m_image.GetBuffer(0, 0), original.GetBuffer(0, 0), m_image.GetAreaByteSize()), 0);
}

TEST_F(PaintUndoStoreTest, AShortFileDropsTheRecordAndRenewsTheReference)
{
    Paint(&m_image, RECT{0, 0, 10, 10}, 200);
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 10, 10}));
    // Rows of the 10-pixel-wide stroke take 30 bytes, so 122 bytes hold rows 0 to 3 whole and two
    // bytes of row 4.
    fs::resize_file(m_store.Path(), 10 * 4 * 3 + 2);  // four rows and part of a pixel
    // The short read drops the record, writes back the rows it could read and copies the image
    // into the reference.
    EXPECT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::ShortFile);
    EXPECT_FALSE(m_store.CanUndo());
    EXPECT_NE(m_image.GetPixel2(0, 0).b, 200);  // the rows that were there came back
    EXPECT_EQ(m_image.GetPixel2(0, 5).b, 200);
    EXPECT_TRUE(SameColours(m_image, m_reference));
}

TEST_F(PaintUndoStoreTest, ASizeChangeClearsTheStore)
{
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 4, 4}));
    // Redrawing at 20 x 30 changes the size, so Undo restores nothing, empties the store, deletes
    // its file and takes the image as reference.
    Pattern(&m_image, 20, 30, 9);
    EXPECT_EQ(m_store.Undo(&m_image, &m_reference), CPaintUndoStore::UndoResult::Nothing);
    EXPECT_FALSE(m_store.CanUndo());
    EXPECT_FALSE(fs::exists(m_store.Path()));
    EXPECT_TRUE(SameColours(m_image, m_reference));

    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 4, 4}));
    Pattern(&m_image, 20, 31, 9);
    EXPECT_FALSE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 4, 4}));
    EXPECT_FALSE(m_store.CanUndo());
}

TEST_F(PaintUndoStoreTest, AnUnwritableFileRecordsNothingAndKeepsTheReference)
{
    // The directory does not exist, so Record fails without copying the painted value 90 into the
    // reference.
    m_store.SetPath(m_dir + "/missing/strokes.sav");
    Paint(&m_image, RECT{0, 0, 10, 10}, 90);
    EXPECT_FALSE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 10, 10}));
    EXPECT_FALSE(m_store.CanUndo());
    EXPECT_NE(m_reference.GetPixel2(0, 0).b, 90);
}

TEST_F(PaintUndoStoreTest, CommitDeletesTheFileAndCountsTheStrokes)
{
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 4, 4}));
    ASSERT_TRUE(m_store.Record(&m_image, &m_reference, RECT{0, 0, 4, 4}));
    ASSERT_TRUE(fs::exists(m_store.Path()));
    EXPECT_EQ(m_store.Commit(), 2u);
    EXPECT_FALSE(fs::exists(m_store.Path()));
    EXPECT_EQ(m_store.Commit(), 0u);
}

TEST_F(PaintUndoStoreTest, InitNamesAPrivateFileOfThisProcess)
{
    CPaintUndoStore store;
    store.Init(&m_image, &m_reference);
    const std::string name = fs::path(store.Path()).filename().string();
    EXPECT_EQ(name.rfind("qlpaint", 0), 0u) << name;
    EXPECT_NE(name.find("-" + std::to_string(::getpid()) + ".sav"), std::string::npos) << name;
}

}  // namespace

// A photo's own alpha under strokes of partial coverage: each stroke lays
// its coverage over the alpha kept at its press, outside it the kept alpha
// comes back whatever the tool left, and undo gives back what each covered.
TEST(PaintOwnAlpha, StrokesLayTheirCoverageOverTheKeptAlphaAndUndoTakesItBack)
{
    CQLImage image;
    ASSERT_EQ(image.Create(4, 1), 0);
    const BYTE opened[4] = {60, 0, 200, 90};
    auto set = [&image](const BYTE (&alpha)[4]) {
        for (int x = 0; x < 4; ++x)
            image.GetBuffer(x, 0)[3] = alpha[x];
    };
    auto alpha = [&image] {
        std::vector<int> a;
        for (int x = 0; x < 4; ++x)
            a.push_back(image.GetBuffer(x, 0)[3]);
        return a;
    };
    set(opened);
    CPaintOwnAlpha own;
    // First stroke: coverage 255, 127, 127 on the first three; the fourth
    // pixel lies outside its rectangle.
    own.Keep(image);
    set({255, 127, 127, 0});
    // Inside the rectangle coverage is laid over the kept alpha as kept + coverage x (255 - kept)
    // / 255: pixel 2 gives 200 + 127 x 55 / 255 = 227; pixel 3, outside, gets its kept 90 back
    // although the tool left 0.
    own.Lay(image, RECT{0, 0, 3, 1});
    own.Recorded();
    EXPECT_EQ(alpha(), (std::vector<int>{255, 127, 200 + 127 * 55 / 255, 90}));
    // Second stroke over the second pixel, not recorded.
    own.Keep(image);
    set({0, 127, 0, 0});
    own.Lay(image, RECT{1, 0, 2, 1});
    // Keep took {255, 127, 227, 90}, so pixel 1 becomes 127 + 127 x 128 / 255 = 190, and pixels 0
    // and 2, outside the rectangle, get their kept alpha back.
    EXPECT_EQ(alpha(), (std::vector<int>{255, 127 + 127 * 128 / 255, 227, 90}));
    // One Undo after the unrecorded second stroke gives back the alpha the image opened with, not
    // the values left by the first stroke.
    own.Undo(image);
    EXPECT_EQ(alpha(), (std::vector<int>{60, 0, 200, 90}));
}
