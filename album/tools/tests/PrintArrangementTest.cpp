/*
 * Checks how PrintArrangement lays out each job's copies on a virtual page of 11.7 by 8.3 inches
 * at 300 dpi, which is 3510 by 2490 units. PrintRun ties one printer to one arrangement and
 * collects its out-of-paper and error messages in one list, and AddJob pushes jobs straight into
 * the printer before Arrange or Run is called. Further tests print pages or single copies to JPEG
 * files named from a stamp. They check pixel size, resolution, file names, and that the source
 * photos are left unchanged.
 */
#include "album/tools/PrintArrangement.h"

#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/tests/ExifTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using shelf::PrintArrangement;
using shelftest::ScratchFolder;
namespace fs = std::filesystem;

namespace {

struct Copy {
    float width; // inches
    float height;
};

void AddJob(CImagePrinter* printer, const std::string& path, const std::vector<Copy>& copies)
{
    // Each size is turned into printer units with InchesToUnits and paired with an empty crop;
    // snprintf cuts a path that is too long for the job's buffer.
    PrintJob job;
    std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
    for (const Copy& c : copies) {
        job.copySizes.push_back({printer->InchesToUnits(c.width), printer->InchesToUnits(c.height)});
        job.copyCrops.push_back(RECT{});
    }
    printer->m_jobs.push_back(job);
}

struct PrintRun {
    CImagePrinter printer;
    // The printer is declared first, so it already exists when the arrangement takes its address.
    PrintArrangement arrangement{&printer};
    std::vector<std::string> messages;

    explicit PrintRun(int mode)
    {
        printer.SetVirtualPage(300, 11.7, 8.3);
        arrangement.m_mode = mode;
        arrangement.onOutOfPaper = [this](const std::string& text) { messages.push_back(text); };
        // Both callbacks write to one list, so an empty list means neither one ran.
        arrangement.onError = [this](const std::string& text) { messages.push_back(text); };
    }
    // The job of each placement, page by page.
    std::vector<std::vector<int>> JobsByPage() const
    {
        std::vector<std::vector<int>> pages;
        for (const auto& page : arrangement.Pages()) {
            pages.emplace_back();
            for (const auto& p : page)
                pages.back().push_back(p.job);
        }
        return pages;
    }
};

} // namespace

TEST(PrintArrangement, ModesPutCopiesOnPages)
{
    using Pages = std::vector<std::vector<int>>;
    const struct {
        int mode;
        int copiesEach; // of 6 x 4, for photos a and b
        Pages expected;
    } cases[] = {
        // Normal: a page holds copies of one photo only.
        {PrintArrangement::Normal, 2, Pages{{0, 0}, {1, 1}}},
        {PrintArrangement::Normal, 1, Pages{{0}, {1}}},
        // Economical: the half left over takes the other photo.
        {PrintArrangement::Economical, 1, Pages{{0, 1}}},
        {PrintArrangement::Economical, 2, Pages{{0, 0}, {1, 1}}},
        // One copy a page.
        {PrintArrangement::OnePerPage, 2, Pages{{0}, {0}, {1}, {1}}},
    };
    for (const auto& c : cases) {
        PrintRun run(c.mode);
        for (const char* path : {"/a.jpg", "/b.jpg"})
            AddJob(&run.printer, path, std::vector<Copy>(static_cast<std::size_t>(c.copiesEach), Copy{6, 4}));
        run.arrangement.Arrange();
        EXPECT_EQ(run.JobsByPage(), c.expected) << "mode " << c.mode << ", " << c.copiesEach << " each";
        EXPECT_TRUE(run.messages.empty());
        // Each cell lies on the page.
        for (const auto& page : run.arrangement.Pages())
            for (const auto& p : page) {
                EXPECT_GE(p.cell.left, 0);
                EXPECT_GE(p.cell.top, 0);
                EXPECT_LE(p.cell.right, 3510);
                EXPECT_LE(p.cell.bottom, 2490);
            }
    }
}

TEST(PrintArrangement, CopiesThatFitNoPageAreDroppedWithAMessage)
{
    const struct {
        int mode;
        Copy copy;
        int pages;
    } cases[] = {
        // Larger than the page: dropped, the other photo still printed.
        {PrintArrangement::Normal, {12, 9}, 1},
        {PrintArrangement::OnePerPage, {12, 9}, 1},
        // Too small for any region of half an inch or more to be its own:
        // never placed, so the arrangement must end all the same.
        {PrintArrangement::Economical, {0.2f, 0.2f}, 1},
        {PrintArrangement::Normal, {0.2f, 0.2f}, 1},
    };
    for (const auto& c : cases) {
        PrintRun run(c.mode);
        AddJob(&run.printer, "/big.jpg", {c.copy, c.copy});
        AddJob(&run.printer, "/fine.jpg", {{6, 4}});
        // The one page left is fine.jpg's. Both copies of big.jpg are dropped, and the first
        // message names that file.
        run.arrangement.Arrange();
        EXPECT_EQ(static_cast<int>(run.arrangement.Pages().size()), c.pages) << c.copy.width;
        ASSERT_FALSE(run.messages.empty()) << c.copy.width;
        EXPECT_EQ(run.messages.front(), "Print file /big.jpg out of paper size");
        // After Arrange every copy's width reads 0, the placed copy of fine.jpg as well as the
        // dropped ones.
        for (const PrintJob& job : run.printer.m_jobs)
            for (const auto& size : job.copySizes)
                EXPECT_EQ(size.width, 0);
    }
}

TEST(PrintArrangement, TypesetPagesAreSavedAsJpegFiles)
{
    ScratchFolder folder;
    const std::string photo = folder.Path() + "p.jpg";
    ASSERT_TRUE(printtest::WritePhoto(photo, 300, 200, printtest::Colour(200, 40, 40)));
    const std::string out = folder.Path() + "out";
    shelftest::MakeFolder(out);

    // Two runs use the same stamp. The second does not overwrite the first page file but puts 2-
    // into its own name.
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        PrintRun run(PrintArrangement::Normal);
        AddJob(&run.printer, photo, {{6, 4}});
        run.arrangement.m_printToFile = 1;
        // The folder has no trailing separator here, yet the files land inside out.
        run.arrangement.m_folder = out;
        // The SYSTEMTIME fields are year, month, weekday, day, hour and minute, which give
        // 2024-3-7-9-5-; the weekday is not part of the stamp.
        run.arrangement.m_stamp = PrintArrangement::MakeStamp(SYSTEMTIME{2024, 3, 4, 7, 9, 5, 0, 0});
        // The page image is prepared before Run in this mode; the separate-files test below runs
        // without this call.
        ASSERT_TRUE(run.arrangement.PreparePageImage());
        run.arrangement.Run();
        EXPECT_TRUE(run.messages.empty());
    }
    // A second run in the same minute keeps the first one's file.
    EXPECT_EQ(shelftest::FileNamesIn(out), (std::vector<std::string>{"2024-3-7-9-5-2-Page01.jpg", "2024-3-7-9-5-Page01.jpg"}));

    const std::string page = out + "/2024-3-7-9-5-Page01.jpg";
    int width = 0, height = 0;
    ASSERT_TRUE(CQLImageCodec::GetFileShape(page.c_str(), &width, &height));
    // The file holds the whole page, 3510 x 2490, at 300 dpi.
    EXPECT_EQ(width, 3510);
    EXPECT_EQ(height, 2490);
    ExifInfo exif;
    ASSERT_TRUE(exif.ReadFromFile(page.c_str()));
    EXPECT_EQ(exif.GetFields().xResolution, 300.0);
    EXPECT_EQ(exif.GetFields().yResolution, 300.0);
    EXPECT_STREQ(exif.GetFields().software, "Quillo, https://quillo.example.org") << "a file the suite made";

    // The cell is in the left half, the right half white.
    CQLImage image;
    CQLImageCodec codec;
    ASSERT_TRUE(codec.LoadFile(page.c_str(), &image));
    // One 6 x 4 copy fills the left half. The point at x 877, a quarter of the way across, has the
    // photo's colour, and x 2600 on the right is white.
    EXPECT_TRUE(printtest::Near(image.GetPixel(877, 1245), printtest::Colour(200, 40, 40)));
    EXPECT_TRUE(printtest::Near(image.GetPixel(2600, 1245), 0xFFFFFFFF));
}

TEST(PrintArrangement, SeparateFilesSkipRepeatedSizes)
{
    ScratchFolder folder;
    const std::string photo = folder.Path() + "p.jpg";
    ASSERT_TRUE(printtest::WritePhoto(photo, 300, 200, printtest::Colour(40, 40, 200)));
    const std::string out = folder.Path() + "out";
    shelftest::MakeFolder(out);

    PrintRun run(PrintArrangement::SeparateFiles);
    // The second 6 x 4 copy repeats the first one's size and gets no file. Files are numbered by
    // the copy's position, so the 5 x 3.5 copy becomes Size02.
    AddJob(&run.printer, photo, {{6, 4}, {6, 4}, {5, 3.5f}});
    run.arrangement.m_printToFile = 1;
    run.arrangement.m_folder = out + "/";
    run.arrangement.m_stamp = "s-";
    std::vector<int> progress;
    run.arrangement.onProgress = [&](int percent) { progress.push_back(percent); };
    run.arrangement.Run();

    EXPECT_EQ(shelftest::FileNamesIn(out), (std::vector<std::string>{"s-_Img000_Size00.jpg", "s-_Img000_Size02.jpg"}));
    // A single job reports progress once, at 100.
    EXPECT_EQ(progress, std::vector<int>{100});
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"s-_Img000_Size00.jpg", 1800, 1200}, {"s-_Img000_Size02.jpg", 1500, 1050}};
    for (const auto& s : sizes) {
        int width = 0, height = 0;
        ASSERT_TRUE(CQLImageCodec::GetFileShape((out + "/" + s.name).c_str(), &width, &height));
        EXPECT_EQ(width, s.width);
        EXPECT_EQ(height, s.height);
    }
}

// Every camera photo of the corpus printed to a file of its own: the photo
// stays as it was, and the file states the pixels it holds and 300 dpi.
TEST(PrintArrangement, CameraPhotosPrintedToFilesStayAsTheyWere)
{
    const std::vector<std::string> photos = exiftest::CameraPhotos();
    // The test is skipped without the photo corpus or the external metadata program that the dumps
    // rely on.
    if (photos.empty())
        GTEST_SKIP() << "no corpus";
    if (!exiftest::HasExiv2Program())
        GTEST_SKIP() << "the exiv2 program is not installed";
    ScratchFolder folder;
    const std::string out = folder.Path() + "out/";
    shelftest::MakeFolder(out);
    PrintRun run(PrintArrangement::SeparateFiles);
    std::vector<std::vector<BYTE>> before;
    for (const std::string& photo : photos) {
        // Each photo gets one 2 x 1.5 inch copy, 600 x 450 pixels at 300 dpi, and its bytes are
        // kept to compare after the run.
        AddJob(&run.printer, photo, {{2, 1.5f}});
        before.push_back(exiftest::FileBytes(photo));
    }
    run.arrangement.m_printToFile = 1;
    run.arrangement.m_folder = out;
    run.arrangement.m_stamp = "s-";
    run.arrangement.Run();
    EXPECT_TRUE(run.messages.empty()) << ::testing::PrintToString(run.messages);

    std::vector<std::string> printed;
    for (std::size_t j = 0; j < photos.size(); ++j) {
        char name[64];
        // Output files are numbered by job index in three digits, with Size00 for the single copy.
        std::snprintf(name, sizeof name, "s-_Img%03d_Size00.jpg", static_cast<int>(j));
        printed.push_back(out + name);
    }
    const std::vector<exiftest::MetadataDump> dumps = exiftest::DumpMetadata(printed);
    for (std::size_t j = 0; j < photos.size(); ++j) {
        SCOPED_TRACE(photos[j]);
        EXPECT_TRUE(exiftest::FileBytes(photos[j]) == before[j]) << "the photo was written";
        int width = 0, height = 0;
        ASSERT_TRUE(CQLImageCodec::GetFileShape(printed[j].c_str(), &width, &height));
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 450);
        const exiftest::MetadataDump& dump = dumps[j];
        EXPECT_EQ(dump.count("Exif.Image.XResolution") ? dump.at("Exif.Image.XResolution") : std::vector<std::string>{},
                  std::vector<std::string>{"300"});
        // The pixel dimension tags are checked only when the printed file has them.
        for (const auto& [key, side] : {std::pair{"Exif.Photo.PixelXDimension", width},
                                        std::pair{"Exif.Photo.PixelYDimension", height}})
            if (dump.count(key)) {
                EXPECT_EQ(dump.at(key), std::vector<std::string>{std::to_string(side)}) << key;
            }
        EXPECT_EQ(dump.count("Exif.Thumbnail.JPEGInterchangeFormat"), 0u) << "no thumbnail of other pixels";
    }
}

TEST(PrintArrangement, StampHasNoPadding)
{
    // The weekday field, 4 here and 0 below, does not appear, and month, day, hour and minute get
    // no leading zero.
    EXPECT_EQ(PrintArrangement::MakeStamp(SYSTEMTIME{2024, 3, 4, 7, 9, 5, 0, 0}), "2024-3-7-9-5-");
    EXPECT_EQ(PrintArrangement::MakeStamp(SYSTEMTIME{2025, 12, 0, 31, 23, 59, 0, 0}), "2025-12-31-23-59-");
}
