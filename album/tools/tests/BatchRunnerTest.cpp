// The batch runner: sizes, names, date texts and pixels, and whole runs on
// small photos made here (and on the camera corpus when it is present).
#include "album/tools/BatchRunner.h"

#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/FailureText.h"
#include "algorithms/ChannelMixerAlgorithm.h"
#include "algorithms/FilmAspectAdjustAlgorithm.h"
#include "algorithms/HsbCurveAlgorithm.h"
#include "algorithms/MonoToneAlgorithm.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "imagecore/ParallelFor.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/tests/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// Fills a fresh w × h image with opaque pixels whose three colour bytes come from a Mersenne
// Twister seeded with seed, so the same seed always gives the same picture and different seeds
// give photos that differ byte for byte.
void Fill(CQLImage& image, int w, int h, unsigned seed)
{
    // Create sizes the image before any PutPixel; the fourth byte is 255 everywhere, so these
    // photos carry no transparency.
    image.Create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.PutPixel(x, y, CPixel{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 255});
}

// Writes a seeded noise photo to path and returns path, so a call can stand where the file name is
// needed; the tests name the format by the extension they give.
std::string WritePhoto(const std::string& path, int w, int h, unsigned seed = 1)
{
    CQLImage image;
    Fill(image, w, h, seed);
    CQLImageCodec codec;
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value; a failed save marks the test failed but still returns the path.
    EXPECT_TRUE(codec.SaveFile(path.c_str(), &image));
    return path;
}

// Reads only the stored width and height of an image file, not its pixels; w and h start at 0, so
// a call that sets nothing gives {0, 0}.
std::pair<int, int> Shape(const std::string& path)
{
    int w = 0, h = 0;
    CQLImageCodec::GetFileShape(path.c_str(), &w, &h);
    return {w, h};
}

// Each test gets its own temporary folder holding a program folder, where the tests place presets
// and themes before a rebuild, a source folder and an output path, plus an action table built
// fresh from the program folder.
class BatchRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every folder path ends in "/", so the tests build file paths by plain concatenation.
        program = folder.File("program") + "/";
        fs::create_directories(program);
        src = folder.File("src") + "/";
        fs::create_directories(src);
        // The output folder is only named, not made: several tests check that the runner makes it,
        // or that it stays absent.
        out = folder.File("out") + "/";
        Rebuild();
    }
    // Builds table and resources from whatever lies in program; tests that add a preset or theme
    // file call it again so the matching action appears.
    void Rebuild() { shelf::BuildActionTable(program, table, resources); }
    // Dereferenced as found: the id must be in the table.
    shelf::BatchAction& Action(int id) { return *shelf::FindAction(table, id); }
    // The caller must name the parameter's real type. Every test sets parameters on the table
    // before building the runner that reads them.
    template <class T> T& Param(int id, const char* name) { return *static_cast<T*>(Action(id).Find(name)); }
    // The chain in table order, "Save" last as the list keeps it.
    std::unique_ptr<shelf::BatchRunner> Runner(std::vector<int> ids, std::vector<std::string> files, shelf::BatchOutput output = {})
    {
        // Each id is mapped to its position in the table, in the order the ids are given; an id
        // missing from the table adds nothing, and an empty id list gives an empty chain.
        std::vector<int> chain;
        for (int id : ids)
            for (size_t i = 0; i < table.size(); ++i)
                if (table[i].id == id)
                    chain.push_back(static_cast<int>(i));
        // An empty folder in the given output means the fixture's output folder, so tests that set
        // only naming options still write under out.
        if (output.folder.empty())
            output.folder = out;
        // SetChain, SetFiles and SetOutput are all called before returning, so tests only call
        // Prepare or Start, then Run.
        auto runner = std::make_unique<shelf::BatchRunner>(table, resources);
        runner->SetChain(chain);
        runner->SetFiles(std::move(files));
        runner->SetOutput(output);
        return runner;
    }

    // Owns the temporary folder; every path the tests write lies inside it.
    exiftest::TempFolder folder;
    std::string program, src, out;
    shelf::ActionTable table;
    shelf::BatchResources resources;
};

// One resize check: the action id and the name of its int parameter, the value to set, the source
// width and height, and the expected target width and height.
struct ResizeCase {
    int id;
    const char* param;
    int value, w, h, tw, th;
};

TEST_F(BatchRunnerTest, ResizeSizes)
{
    // Worked cases: 1200 × 800 at long side 640 gives 800 × 640 / 1200 = 426.67, kept as 426, so
    // the size rounds down; 300000 pixels on 1000 × 750 gives 632 × 474 = 299568, a 4:3 size not
    // above the count; width 640 on 5000 × 2 would give 0.256 high and is held at 1. The last case
    // sets only the height: the width stays at the action's Width value, 640 here, and the sides
    // are not kept in ratio.
    const ResizeCase cases[] = {
        {shelf::kResizeByLongSide, "Long side", 640, 1000, 1000, 640, 640},
        {shelf::kResizeByLongSide, "Long side", 640, 1200, 800, 640, 426},
        {shelf::kResizeByLongSide, "Long side", 640, 800, 1200, 426, 640},
        {shelf::kResizeByPixels, "Pixel number", 300000, 1000, 750, 632, 474},
        {shelf::kResizeByWidth, "Width", 640, 1280, 960, 640, 480},
        {shelf::kResizeByWidth, "Width", 640, 5000, 2, 640, 1}, // never 0 high
        {shelf::kResizeBySize, "Height", 300, 1000, 1000, 640, 300},
    };
    for (const auto& c : cases) {
        // Each case overwrites the value the previous case of the same action left, before
        // ResizeTarget reads the action.
        Param<shelf::IntParam>(c.id, c.param).number = c.value;
        EXPECT_EQ(shelf::ResizeTarget(Action(c.id), c.w, c.h), std::make_pair(c.tw, c.th)) << c.id << " " << c.w << "x" << c.h;
    }
}

// The bar is cut into the chain length plus one equal shares and action i takes share i + 1: with
// 3 actions each share is 25, so action 0 runs from 25 to 50 and action 2 from 75 to 100; a single
// action gets 50 to 100. The first share is left before any action.
TEST_F(BatchRunnerTest, ActionRangesSplitTheBarByChainLength)
{
    EXPECT_EQ(shelf::ActionRange(0, 3), std::make_pair(25, 50));
    EXPECT_EQ(shelf::ActionRange(2, 3), std::make_pair(75, 100));
    EXPECT_EQ(shelf::ActionRange(0, 1), std::make_pair(50, 100));
}

// style picks the separator ("-" for 0, "/" for 1, a space for 2) and order the fields: 0
// year-month-day, 1 month-day-year, 2 day-month-year, 3 year and month, 4 month and year. Month
// and day take two digits, and a year of 0 gives no text whatever the rest.
TEST_F(BatchRunnerTest, DateTexts)
{
    struct Case { int y, m, d, style, order; const char* text; };
    const Case cases[] = {
        {2004, 5, 3, 1, 2, "03/05/2004"}, {2004, 5, 3, 2, 3, "2004 05"}, {2004, 5, 3, 0, 0, "2004-05-03"},
        {2004, 5, 3, 0, 1, "05-03-2004"}, {2004, 5, 3, 1, 4, "05/2004"},  {0, 5, 3, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shelf::FormatDateText(c.y, c.m, c.d, c.style, c.order), c.text);
}

// Names come from the output options, the Save action's Format and Rename only choices and the
// photo's index; no file is touched, so the folder "/d" need not exist.
TEST_F(BatchRunnerTest, OutputNames)
{
    struct Case {
        const char* name;
        shelf::BatchOutput output;
        int format, renameOnly;
        std::vector<std::string> names;
    };
    const std::string dir = "/d";
    // Read against the expected names, the braces fill overwrite, folder, originalName, number,
    // text and asPrefix in that order. Numbers count from 1 with four digits after a "_"; the text
    // goes before the number as a prefix, or after it otherwise. Format 1 gives .tif and 2 gives
    // .bmp; Rename only keeps the source's own extension, case included; overwrite gives each
    // source its own path. A trailing "/" on the folder gives no doubled separator.
    const Case cases[] = {
        {"NumberAsPrefix", {false, dir, false, true, "a", true}, 0, 0, {"/d/a_0001.jpg", "/d/a_0002.jpg"}},
        {"NumberAsSuffix", {false, dir, false, true, "a", false}, 0, 0, {"/d/_0001a.jpg", "/d/_0002a.jpg"}},
        {"OriginalName", {false, dir + "/", true, false, "", false}, 0, 0, {"/d/one.jpg", "/d/two.jpg"}},
        {"Tiff", {false, dir, true, false, "", false}, 1, 0, {"/d/one.tif", "/d/two.tif"}},
        {"Bmp", {false, dir, true, true, "", false}, 2, 0, {"/d/one_0001.bmp", "/d/two_0002.bmp"}},
        {"RenameOnlyKeepsTheExtension", {false, dir, true, false, "x", false}, 0, 1, {"/d/onex.png", "/d/twox.JPG"}},
        {"Overwrite", {true, dir, true, true, "x", true}, 0, 0, {"/s/one.png", "/s/two.JPG"}},
    };
    for (const auto& c : cases) {
        // Format and Rename only live on the Save action, so they are set for each case before its
        // runner is built.
        Param<shelf::EnumParam>(shelf::kSave, "Format").index = c.format;
        Param<shelf::EnumParam>(shelf::kSave, "Rename only").index = c.renameOnly;
        auto runner = Runner({shelf::kSave}, {"/s/one.png", "/s/two.JPG"}, c.output);
        // Both arguments are the photo's index here, so photo 0 is numbered 0001.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(runner->MakeOutputName(i, i), c.names[i]) << c.name;
    }
}

// Prepare checks chain, files and output without writing anything; each refusal is set up with a
// single thing missing, so the code returned names exactly that one.
TEST_F(BatchRunnerTest, StartRefusals)
{
    // A folder of "/" alone counts as no folder.
    shelf::BatchOutput noFolder;
    noFolder.folder = "/";
    EXPECT_EQ(Runner({shelf::kSave}, {"/s/a.jpg"}, noFolder)->Prepare(), shelf::BatchCheck::NoFolder);
    EXPECT_EQ(Runner({}, {"/s/a.jpg"})->Prepare(), shelf::BatchCheck::NoAction);
    // A chain without the Save action is refused even though it holds an action.
    EXPECT_EQ(Runner({shelf::kRotateLeft}, {"/s/a.jpg"})->Prepare(), shelf::BatchCheck::NoSave);
    EXPECT_EQ(Runner({shelf::kSave}, {})->Prepare(), shelf::BatchCheck::NoFiles);
    // Neither name part: the original name is switched on.
    shelf::BatchOutput bare;
    // number stays at its default, off here, so no name part is chosen; Prepare still returns Ok
    // and turns originalName on in the runner's own output, read back through Output().
    bare.originalName = false;
    auto runner = Runner({shelf::kSave}, {"/s/a.jpg"}, bare);
    EXPECT_EQ(runner->Prepare(), shelf::BatchCheck::Ok);
    EXPECT_TRUE(runner->Output().originalName);
}

// Pixels of "Add date" per colour on a 5 x 5 text with one dark pixel in the
// middle: its four neighbours are the outline.
TEST_F(BatchRunnerTest, DateStampPixelsPerColour)
{
    // A white 5 × 5 text with dark pixels at its middle (2, 2) and at its corner (0, 0).
    CQLImage text;
    text.Create(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            text.PutPixel(x, y, CPixel{255, 255, 255, 255});
    text.PutPixel(2, 2, CPixel{0, 0, 0, 255});
    text.PutPixel(0, 0, CPixel{0, 0, 0, 255});
    // CPixel equality leaves out the fourth byte, so alphas are checked on their own: the middle
    // keeps the target's alpha 9, while a drawn outline pixel takes 255. Colour 0 draws the dark
    // pixel black with a white outline, colour 1 draws it 254 on all three bytes with a black
    // outline, and colour 2 draws no outline, leaving the neighbour as background.
    struct Case { int colour; CPixel middle, outline; BYTE middleAlpha; };
    const Case cases[] = {
        {0, {0, 0, 0, 0}, {255, 255, 255, 255}, 9},
        {1, {254, 254, 254, 0}, {0, 0, 0, 255}, 9},
        {2, {0, 0, 254, 0}, {100, 100, 100, 9}, 9},
    };
    for (const auto& c : cases) {
        CQLImage target;
        // Each case starts from a fresh target of {100, 100, 100} with alpha 9, so what one colour
        // drew cannot show in the next.
        target.Create(40, 40); // W / 50 = 0: the text's corner lands on row 0 and column 0
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                target.PutPixel(x, y, CPixel{100, 100, 100, 9});
        // With the two placing arguments at 0, text pixel (x, y) lands on target pixel (x, y),
        // which is why the checks read (2, 2) for the middle and (3, 2) for a side neighbour.
        shelf::CompositeDateText(target, text, 0, 0, c.colour);
        const CPixel middle = target.GetPixel2(2, 2), outline = target.GetPixel2(3, 2);
        EXPECT_EQ(middle, c.middle) << c.colour;
        EXPECT_EQ(middle.a, c.middleAlpha) << c.colour;
        EXPECT_EQ(outline, c.outline) << c.colour;
        EXPECT_EQ(outline.a, c.outline.a) << c.colour;
        // (1, 1) is a diagonal neighbour: only the four side neighbours of a dark pixel are
        // outlined.
        EXPECT_EQ(target.GetPixel2(1, 1), (CPixel{100, 100, 100, 9})) << "no outline off the dark pixel";
        // The dark text pixel at (0, 0) is not stamped, which shows the edge row and column of the
        // text are left out.
        EXPECT_EQ(target.GetPixel2(0, 0), (CPixel{100, 100, 100, 9})) << "row and column 0 untouched";
    }
}

// GreyFunction run through the filter host on all cores and then on one must give both images the
// same bytes; 900 × 700 is larger than the 720 × 480 scene checked below against
// imagecore::kParallelMinWork.
TEST_F(BatchRunnerTest, GreyFunctionIsTheSameOnAllCoresAsOnOne)
{
    CQLImage source, one, all;
    Fill(source, 900, 700, 5);
    // A known pixel with its own alpha 77: its grey must come out as 151 on all three bytes and
    // its alpha unchanged.
    source.PutPixel(0, 0, CPixel{10, 200, 100, 77});
    FilterHost host;
    host.SetImages(&source, &all);
    // The function goes to the host as a plain pointer; each Apply is expected to return 0.
    EXPECT_EQ(host.Apply(reinterpret_cast<const void*>(&shelf::GreyFunction)), 0);
    {
        // Only inside this scope does the work run on one thread; the host is pointed at the
        // second image before the second Apply.
        imagecore::ScopedSingleThread single;
        host.SetImages(&source, &one);
        EXPECT_EQ(host.Apply(reinterpret_cast<const void*>(&shelf::GreyFunction)), 0);
    }
    EXPECT_EQ(all.GetPixel2(0, 0), (CPixel{151, 151, 151, 77}));
    EXPECT_EQ(all.GetPixel2(0, 0).a, 77);
    // Sizes are compared first, so the memcmp never reads past the smaller buffer.
    ASSERT_EQ(all.GetAreaByteSize(), one.GetAreaByteSize());
    EXPECT_EQ(std::memcmp(all.GetBuffer(0, 0), one.GetBuffer(0, 0), all.GetAreaByteSize()), 0);
}

TEST_F(BatchRunnerTest, RunWritesNumberedResizedPhotosAndCountsFailedLoads)
{
    // Long side 64: the 200 × 100 photo becomes 64 × 32 and the 90 × 180 one 32 × 64.
    Param<shelf::IntParam>(shelf::kResizeByLongSide, "Long side").number = 64;
    const auto a = WritePhoto(src + "a.png", 200, 100, 1);
    const std::string broken = src + "broken.jpg";
    // Four bytes the codec must fail to read as a photo, giving a load failure in the middle of
    // the list.
    exiftest::WriteBytes(broken, {0xFF, 0xD8, 0xFF, 0x00});
    const auto c = WritePhoto(src + "c.bmp", 90, 180, 2);
    // Numbered names with the text "a" before the number and no original name.
    shelf::BatchOutput o;
    o.originalName = false;
    o.number = true;
    o.text = "a";
    o.asPrefix = true;
    auto runner = Runner({shelf::kResizeByLongSide, shelf::kSave}, {a, broken, c}, o);
    std::vector<int> totals;
    // The hook's second value is recorded on every call; the last must be 100, so the bar reaches
    // its end even though one photo failed to load.
    runner->SetProgressHook([&](int, int total) { totals.push_back(total); });
    // Start gets no question function: no photo here would be written over.
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    const shelf::BatchReport report = runner->Run();
    // filesDone counts every photo handled, the one that failed to load included.
    EXPECT_EQ(report.filesDone, 3);
    EXPECT_EQ(report.loadFailures,
              (std::vector<shelf::BatchFailure>{{broken, "not a photo this program can read, or damaged"}}));
    EXPECT_FALSE(report.Clean());
    // The number follows the photo's place in the list, not the count of files written: the failed
    // second photo leaves 0002 unused.
    EXPECT_EQ(shelftest::FileNamesIn(out), (std::vector<std::string>{"a_0001.jpg", "a_0003.jpg"}));
    EXPECT_EQ(Shape(out + "a_0001.jpg"), std::make_pair(64, 32));
    EXPECT_EQ(Shape(out + "a_0003.jpg"), std::make_pair(32, 64));
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), 100);
}

// Without "Overwrite original photo" an output never replaces its own
// photo: it takes a free name, with no question; overwriting always asks,
// and No leaves every file as it was.
TEST_F(BatchRunnerTest, OutputOntoItsSourceTakesAFreeNameAndOverwritingAsks)
{
    // The photo's bytes are kept to prove later that neither run touched it.
    const auto a = WritePhoto(src + "a.jpg", 40, 30);
    const auto before = exiftest::FileBytes(a);
    shelf::BatchOutput o;
    // The output folder is the photo's own and the name the original one, so the plain output name
    // a.jpg is the source itself.
    o.folder = src;
    auto runner = Runner({shelf::kGrayscale, shelf::kSave}, {a}, o);
    int asked = 0;
    // The question function counts its calls and answers No; it must not be called at all, since
    // the clash is settled by a new name.
    EXPECT_EQ(runner->Start([&] { ++asked; return false; }), shelf::BatchCheck::Ok);
    EXPECT_EQ(asked, 0);
    // Start fills Outputs(), so the free name a_2.jpg is known before Run.
    EXPECT_EQ(runner->Outputs(), std::vector<std::string>{src + "a_2.jpg"});
    const shelf::BatchReport report = runner->Run();
    // renamed pairs the photo with the name it got instead.
    EXPECT_EQ(report.renamed, (std::vector<shelf::BatchFailure>{{a, "a_2.jpg"}}));
    EXPECT_EQ(exiftest::FileBytes(a), before);
    EXPECT_EQ(shelftest::FileNamesIn(src), (std::vector<std::string>{"a.jpg", "a_2.jpg"}));

    shelf::BatchOutput overwrite;
    // With overwrite the folder plays no part: each output is its source, and Start must ask.
    overwrite.overwrite = true;
    overwrite.folder = out;
    auto second = Runner({shelf::kGrayscale, shelf::kSave}, {a}, overwrite);
    // The answer No makes Start return Declined, and the test runs nothing after it.
    EXPECT_EQ(second->Start([&] { ++asked; return false; }), shelf::BatchCheck::Declined);
    EXPECT_EQ(asked, 1) << "always asked when overwriting originals";
    // ReplacedText lists each photo that would be replaced, one per indented line, under a
    // heading.
    EXPECT_EQ(second->ReplacedText(), "Each of these photos is replaced by its own result:\n  " + a + "\n");
    EXPECT_EQ(exiftest::FileBytes(a), before);
}

// A file outside the batch under an output's name is never written over,
// by a save or a rename: its photo is skipped and named, and the rest go on.
TEST_F(BatchRunnerTest, AnotherFileOfAnOutputsNameIsKeptAndItsPhotoSkipped)
{
    // Both modes run in one test; the folders are cleared each round so the second round starts
    // from the same files.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "rename" : "save");
        fs::remove_all(src);
        fs::remove_all(out);
        fs::create_directories(src);
        fs::create_directories(out);
        // In rename mode the photos are already .jpg, so the kept extension makes the clashing
        // name a.jpg; in save mode the .png sources are written as JPEG under the same base name.
        Param<shelf::EnumParam>(shelf::kSave, "Rename only").index = rename ? 1 : 0;
        const auto a = WritePhoto(src + (rename ? "a.jpg" : "a.png"), 20, 20, 1);
        const auto b = WritePhoto(src + (rename ? "b.jpg" : "b.png"), 20, 20, 2);
        // A file that belongs to no photo of the batch sits where a's output would go.
        exiftest::WriteBytes(out + "a.jpg", {'o', 't', 'h', 'e', 'r'});
        auto runner = Runner({shelf::kSave}, {a, b});
        int asked = 0;
        // The question function would answer Yes but is never called: the clash is with a file
        // outside the batch, and such a file is never written over.
        ASSERT_EQ(runner->Start([&] { ++asked; return true; }), shelf::BatchCheck::Ok);
        EXPECT_EQ(asked, 0) << "no photo of the batch is written over";
        const shelf::BatchReport report = runner->Run();
        EXPECT_EQ(report.filesDone, 2);
        // Only a is skipped; its reason names the clashing file.
        EXPECT_EQ(report.skipped, (std::vector<shelf::BatchFailure>{{a, "a file of that name is already there (a.jpg)"}}));
        EXPECT_EQ(exiftest::FileBytes(out + "a.jpg"), (std::vector<BYTE>{'o', 't', 'h', 'e', 'r'}));
        // In rename mode the source still exists too, so a skipped photo is not moved.
        EXPECT_TRUE(fs::exists(a));
        EXPECT_TRUE(fs::is_regular_file(out + "b.jpg"));
    }
}

TEST_F(BatchRunnerTest, ANameTextThatIsAPathIsRefused)
{
    const auto a = WritePhoto(src + "a.png", 20, 20);
    // Texts with a separator, or of dots only, would take the name out of the folder or make it a
    // folder name; Start refuses each.
    for (const char* text : {"../x", "a/b", "/", ".", "..."}) {
        shelf::BatchOutput o;
        o.number = true;
        o.text = text;
        EXPECT_EQ(Runner({shelf::kSave}, {a}, o)->Start(nullptr), shelf::BatchCheck::BadName) << text;
    }
    // Start checks the name before it makes the output folder, so a refusal leaves nothing on
    // disk.
    EXPECT_FALSE(fs::exists(out)) << "nothing is made before the refusal";
    shelf::BatchOutput dotted;
    // A dot inside a longer text is no path part and is allowed.
    dotted.text = ".v2";
    EXPECT_EQ(Runner({shelf::kSave}, {a}, dotted)->Start(nullptr), shelf::BatchCheck::Ok);
}

TEST_F(BatchRunnerTest, CollidingOutputsAreNumberedAndNoProbeIsLeft)
{
    // Two photos of the same name in different folders both map onto p.jpg in the one output
    // folder.
    fs::create_directories(src + "x");
    fs::create_directories(src + "y");
    const auto a = WritePhoto(src + "x/p.png", 20, 20, 1);
    const auto b = WritePhoto(src + "y/p.png", 20, 20, 2);
    auto runner = Runner({shelf::kSave}, {a, b});
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    // Start settles the clash in list order, giving the second photo _2.
    EXPECT_EQ(runner->Outputs(), (std::vector<std::string>{out + "p.jpg", out + "p_2.jpg"}));
    // Whatever Start writes to test the folder is gone by the time it returns.
    EXPECT_TRUE(shelftest::FileNamesIn(out).empty()) << "the write test leaves nothing behind";
    EXPECT_TRUE(runner->Run().Clean());
    EXPECT_EQ(shelftest::FileNamesIn(out), (std::vector<std::string>{"p.jpg", "p_2.jpg"}));
}

TEST_F(BatchRunnerTest, UnwritableDestinationIsRefused)
{
    const auto a = WritePhoto(src + "a.png", 20, 20);
    shelf::BatchOutput o;
    o.folder = a + "/sub"; // below a file: neither made nor written
    auto runner = Runner({shelf::kSave}, {a}, o);
    EXPECT_EQ(runner->Start(nullptr), shelf::BatchCheck::CannotCreateFolder);
    // The failure gives the folder, with the "/" Start adds, and the system's text for why it
    // could not be made.
    EXPECT_EQ(runner->DestinationFailure(), (shelf::BatchFailure{a + "/sub/", "Not a directory"}));
}

TEST_F(BatchRunnerTest, FailingEffectEndsTheRunNamingPhotoAndAction)
{
    // The chosen save preset is gone: "Save for Web" cannot run.
    fs::create_directories(program + "SaveSet");
    // A preset file is written and the table rebuilt, so Save for Web is in the table with Small
    // chosen; clearing resources.presets afterwards leaves the action no preset to load.
    ASSERT_TRUE(SaveTspFile((program + "SaveSet/Small.tsp").c_str(), JpegSlimSettings{}));
    Rebuild();
    resources.presets.clear();
    const auto a = WritePhoto(src + "a.png", 20, 20, 1);
    const auto b = WritePhoto(src + "b.png", 20, 20, 2);
    // Save for Web runs first on a; its failure ends the whole run, so b is never reached and the
    // report names a and the action.
    auto runner = Runner({shelf::kSaveForWeb, shelf::kSave}, {a, b});
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    const shelf::BatchReport report = runner->Run();
    EXPECT_TRUE(report.algorithmFailed);
    EXPECT_EQ(report.failedPhoto, a);
    EXPECT_EQ(report.failedAction, "Save for Web");
    // Nothing is written for either photo, not even by the Save step after the failing action.
    EXPECT_TRUE(shelftest::FileNamesIn(out).empty());
}

// Each photo that fails is reported with the system's reason, and the run
// goes on with the next.
TEST_F(BatchRunnerTest, FailuresCarryTheirReasons)
{
    const auto a = WritePhoto(src + "a.png", 20, 20, 1);
    const auto b = WritePhoto(src + "b.png", 20, 20, 2);
    const std::string missing = src + "missing.png";
    // An output path that is a folder cannot be written.
    fs::create_directories(out + "b.jpg");
    // The missing photo sits between two good ones, so the test sees the run go on after both a
    // load and a save failure.
    auto runner = Runner({shelf::kSave}, {a, missing, b});
    ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
    const shelf::BatchReport report = runner->Run();
    // All three count as done, failed ones included.
    EXPECT_EQ(report.filesDone, 3);
    EXPECT_EQ(report.loadFailures, (std::vector<shelf::BatchFailure>{{missing, "No such file or directory"}}));
    EXPECT_EQ(report.saveFailures, (std::vector<shelf::BatchFailure>{{out + "b.jpg", "Is a directory"}}));
    EXPECT_TRUE(fs::exists(out + "a.jpg"));
    // BatchReportText gives a heading per kind of failure, then each path with its reason on an
    // indented line; kinds with nothing to report are left out.
    EXPECT_EQ(shelf::BatchReportText(report), "Could not be read:\n  " + missing +
                                           ": No such file or directory\nCould not be saved:\n  " + out +
                                           "b.jpg: Is a directory\n");

    // Renaming a file that went away.
    Param<shelf::EnumParam>(shelf::kSave, "Rename only").index = 1;
    // A fresh photo for the rename runner; the Rename only choice set just above applies to it.
    const auto c = WritePhoto(src + "c.png", 20, 20, 3);
    auto rename = Runner({shelf::kSave}, {c});
    ASSERT_EQ(rename->Start([] { return true; }), shelf::BatchCheck::Ok);
    // The file is removed after Start has checked everything and before Run, so the move itself
    // fails and the reason is the system's.
    fs::remove(c);
    EXPECT_EQ(rename->Run().moveFailures, (std::vector<shelf::BatchFailure>{{c, "No such file or directory"}}));
}

TEST_F(BatchRunnerTest, SaveForWebEndsThePhotosChain)
{
    fs::create_directories(program + "SaveSet");
    JpegSlimSettings preset;
    preset.resizeMode = 0;
    // With resizeMode 0 the output is expected at the source size, 64 × 48, as the last check
    // reads back.
    ASSERT_TRUE(SaveTspFile((program + "SaveSet/Small.tsp").c_str(), preset));
    Rebuild();
    // After the rebuild the action's scheme parameter shows the preset's file name without its
    // extension.
    ASSERT_EQ(Action(shelf::kSaveForWeb).Find("Jpeg scheme")->Text(), "Small");
    const auto a = WritePhoto(src + "a.png", 64, 48);
    auto runner = Runner({shelf::kSaveForWeb, shelf::kSave}, {a});
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    EXPECT_TRUE(runner->Run().Clean());
    // A single file, named after the photo and the preset, is written: Save for Web writes it, and
    // the Save step after it writes nothing more.
    EXPECT_EQ(shelftest::FileNamesIn(out), std::vector<std::string>{"a.Small.jpg"});
    EXPECT_EQ(Shape(out + "a.Small.jpg"), std::make_pair(64, 48));
}

// A PNG with transparency of its own through effects that use a pixel's
// fourth byte as scratch, written back over itself: the same alpha.
TEST_F(BatchRunnerTest, EffectsKeepAPngsOwnAlpha)
{
    // A 40 × 30 noise photo whose alphas are set by byte index: a pixel whose first byte index is
    // a multiple of 7 gets 0, the others 30 plus the index modulo 220, so index 12 gives 42 and
    // index 28 gives 0.
    CQLImage photo;
    Fill(photo, 40, 30, 3);
    for (UINT i = 0; i < photo.GetAreaByteSize(); i += 4)
        photo.GetBuffer(0, 0)[i + 3] = static_cast<BYTE>(i % 7 == 0 ? 0 : 30 + i % 220);
    // Marks the alpha as the photo's own; the reloaded result must carry the same mark.
    photo.SetOwnAlpha(true);
    Param<shelf::IntParam>(shelf::kSaturation, "Saturation").number = 60;
    shelf::BatchOutput o;
    // Overwrite, so each effect writes back over own.png in its own format.
    o.overwrite = true;
    o.folder = out;
    CQLImageCodec codec;
    const std::string png = src + "own.png";
    for (int id : {shelf::kSaturation, shelf::kNoiseReduction, shelf::kSharpen, shelf::kGrayscale, shelf::kDefog}) {
        SCOPED_TRACE(id);
        // The PNG is written afresh each round, so every effect starts from the same photo.
        ASSERT_TRUE(codec.SaveFile(png.c_str(), &photo));
        auto runner = Runner({id, shelf::kSave}, {png}, o);
        ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
        ASSERT_TRUE(runner->Run().Clean());
        CQLImage saved;
        ASSERT_TRUE(codec.LoadFile(png.c_str(), &saved));
        ASSERT_EQ(saved.GetAreaByteSize(), photo.GetAreaByteSize());
        EXPECT_TRUE(saved.HasOwnAlpha());
        std::size_t changed = 0, recoloured = 0;
        // Every fourth byte, index 3 of each pixel, is an alpha and counts towards changed; the
        // rest are colour bytes. All alphas must match, while some colour byte must differ to show
        // the effect ran.
        for (UINT i = 0; i < saved.GetAreaByteSize(); ++i) {
            const bool differs = saved.GetBuffer(0, 0)[i] != photo.GetBuffer(0, 0)[i];
            (i % 4 == 3 ? changed : recoloured) += differs;
        }
        EXPECT_EQ(changed, 0u) << "alphas changed";
        EXPECT_GT(recoloured, 0u) << "the effect did its work";
    }
}

TEST_F(BatchRunnerTest, OverwriteKeepsEachSourcesFormat)
{
    // Two 30 × 20 photos of different formats; rotating makes both 20 × 30.
    const auto png = WritePhoto(src + "a.png", 30, 20, 1);
    const auto jpg = WritePhoto(src + "b.jpg", 30, 20, 2);
    shelf::BatchOutput o;
    o.overwrite = true;
    o.folder = out;
    auto runner = Runner({shelf::kRotateLeft, shelf::kSave}, {png, jpg}, o);
    ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
    EXPECT_TRUE(runner->Run().Clean());
    EXPECT_EQ(CQLImageCodec::GetFileType(png.c_str()), QL_FILE_PNG);
    EXPECT_EQ(CQLImageCodec::GetFileType(jpg.c_str()), QL_FILE_JPEG);
    EXPECT_EQ(Shape(png), std::make_pair(20, 30));
    EXPECT_EQ(Shape(jpg), std::make_pair(20, 30));
    // In overwrite mode the output folder is never made.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BatchRunnerTest, AddDateStampsTheExifDateAndIgnoresPhotosWithout)
{
    // Bmp output keeps pixels exact.
    Param<shelf::EnumParam>(shelf::kSave, "Format").index = 2;
    // The undated photo is a PNG without EXIF, so its BMP output must match the image written
    // pixel for pixel.
    CQLImage plain;
    Fill(plain, 300, 200, 3);
    const std::string noDate = src + "nodate.png";
    CQLImageCodec codec;
    ASSERT_TRUE(codec.SaveFile(noDate.c_str(), &plain));
    // A JPEG whose EXIF holds only a date text, in the EXIF form year:month:day time.
    const std::string dated =
        exiftest::JpegWithExif(src + "dated.jpg", {exiftest::Text(0x0132, "2004:05:03 10:11:12")});
    auto runner = Runner({shelf::kAddDate, shelf::kSave}, {noDate, dated});
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    EXPECT_TRUE(runner->Run().Clean());
    EXPECT_TRUE(exiftest::SamePixels(plain, out + "nodate.bmp"));
    CQLImage source, result;
    ASSERT_TRUE(codec.LoadFile(dated.c_str(), &source));
    ASSERT_TRUE(codec.LoadFile((out + "dated.bmp").c_str(), &result));
    UINT w = 0, h = 0;
    source.GetSize(&w, &h);
    int changedBottomRight = 0, changedTop = 0;
    // Each changed pixel is sorted: rows down to h / 2 count as top, rows below it right of w / 2
    // count as bottom right, and changes below and left of the middle are counted nowhere.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            if (source.GetPixel2(x, y) != result.GetPixel2(x, y)) {
                if (y <= h / 2)
                    ++changedTop; // the stamp sits at the bottom
                else if (x > w / 2)
                    ++changedBottomRight;
            }
    EXPECT_GT(changedBottomRight, 0);
    EXPECT_EQ(changedTop, 0);
}

TEST_F(BatchRunnerTest, CorpusCameraPhotosKeepMakeAndModel)
{
    // A fixed corpus path; the test is skipped when the folder is absent, and only the named
    // photos found there are used.
    const std::string corpus = "/work/shared/corpus/exif-samples/jpg/";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "corpus absent";
    std::vector<std::string> files;
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg"})
        if (fs::exists(corpus + name))
            files.push_back(corpus + name);
    ASSERT_FALSE(files.empty());
    // Every photo is resized so its long side is 320, which the checks read back from each output.
    Param<shelf::IntParam>(shelf::kResizeByLongSide, "Long side").number = 320;
    auto runner = Runner({shelf::kResizeByLongSide, shelf::kSave}, files);
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    EXPECT_TRUE(runner->Run().Clean());
    for (size_t i = 0; i < files.size(); ++i) {
        // Outputs() holds one path per source, in list order.
        const std::string& result = runner->Outputs()[i];
        CQLImage image;
        CQLImageCodec codec;
        ASSERT_TRUE(codec.LoadFile(result.c_str(), &image)) << result;
        const auto [w, h] = Shape(result);
        EXPECT_EQ(std::max(w, h), 320) << result;
        ExifInfo before, after;
        ASSERT_TRUE(before.ReadFromFile(files[i].c_str()));
        ASSERT_TRUE(after.ReadFromFile(result.c_str()));
        // Make and model must survive the resize and save, compared as text.
        EXPECT_STREQ(after.GetFields().make, before.GetFields().make);
        EXPECT_STREQ(after.GetFields().model, before.GetFields().model);
    }
}

// What a JPEG save of the batch wrote as two steps: the codec's file, then
// the photo's EXIF written into it.
std::vector<BYTE> TwoStepJpeg(const std::string& photo, const std::string& path, int quality, bool keepExif)
{
    ExifInfo exif;
    // ReadFromFile counts as success when not zero; a photo without readable EXIF then gets no
    // EXIF write.
    const bool read = exif.ReadFromFile(photo.c_str()) != 0;
    CQLImage image;
    CQLImageCodec codec;
    EXPECT_TRUE(codec.LoadFile(photo.c_str(), &image)) << photo;
    EXPECT_TRUE(codec.SaveJpegFile(path.c_str(), &image, quality, 72)) << photo;
    if (read && keepExif) {
        EXPECT_TRUE(exif.WriteToFile(TRUE, path.c_str(), FALSE)) << photo;
    }
    // The file's bytes are returned for comparison with what the batch wrote.
    return exiftest::FileBytes(path);
}

// Camera photos with a maker note, GPS, XMP, an orientation and a long
// description; empty without the corpus.
std::vector<std::string> SomeCameraPhotos()
{
    // Only these file names are taken from exiftest::CameraPhotos(), whatever folder they lie in;
    // a name absent there is left out.
    const std::set<std::string> names = {"Canon_40D.jpg", "Nikon_D70.jpg", "DSCN0010.jpg", "landscape_6.jpg",
                                         "BlueSquare.jpg", "long_description.jpg", "jolla.jpg"};
    std::vector<std::string> some;
    for (const std::string& photo : exiftest::CameraPhotos())
        if (names.count(fs::path(photo).filename().string()))
            some.push_back(photo);
    return some;
}

struct JpegWriteCase {
    const char* name;
    bool overwrite;
    bool keepExif;
    bool highColour;
};

// The one write of a JPEG with its metadata gives the very bytes of the
// codec's save followed by the EXIF write, over new files and over the
// photos themselves.
TEST_F(BatchRunnerTest, CameraJpegsGetTheBytesOfASaveThenAnExifWrite)
{
    const std::vector<std::string> photos = SomeCameraPhotos();
    if (photos.empty())
        GTEST_SKIP() << "corpus absent";
    // Each case sets Keep EXIF and the high-colour choice on the Save action; overwrite decides
    // whether the output replaces the copied source or goes to a new folder.
    const JpegWriteCase cases[] = {
        {"new", false, true, true},
        {"overwrite", true, true, false},
        {"no-exif", false, false, true},
    };
    for (const JpegWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Param<shelf::EnumParam>(shelf::kSave, "Keep EXIF info").index = c.keepExif ? 1 : 0;
        Param<shelf::EnumParam>(shelf::kSave, "High Quality Color(Large Size)").index = c.highColour ? 1 : 0;
        // The reference save gets the Save action's JPEG quality plus 100 when the high-colour
        // choice is on, the value the batch is expected to hand the codec; a quality of 90, for
        // example, becomes 190.
        const int quality = Param<shelf::IntParam>(shelf::kSave, "Quality if JPEG").number + (c.highColour ? 100 : 0);
        const std::string in = folder.File(std::string("in-") + c.name) + "/";
        const std::string expected = folder.File(std::string("expected-") + c.name) + "/";
        fs::create_directories(in);
        fs::create_directories(expected);
        std::vector<std::string> sources;
        std::vector<std::vector<BYTE>> want;
        for (size_t i = 0; i < photos.size(); ++i) {
            // Each photo is copied into a folder of its case, so overwriting replaces the copy and
            // never the corpus file.
            const std::string copy = in + std::to_string(i) + ".jpg";
            exiftest::WriteBytes(copy, exiftest::FileBytes(photos[i]));
            sources.push_back(copy);
            // The reference is made before the run, from the untouched copy, into a separate
            // folder.
            want.push_back(TwoStepJpeg(copy, expected + std::to_string(i) + ".jpg", quality, c.keepExif));
        }
        shelf::BatchOutput o;
        o.overwrite = c.overwrite;
        o.folder = folder.File(std::string("out-") + c.name) + "/";
        auto runner = Runner({shelf::kSave}, sources, o);
        ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
        EXPECT_TRUE(runner->Run().Clean());
        for (size_t i = 0; i < photos.size(); ++i) {
            const std::string& result = runner->Outputs()[i];
            // With overwrite each output is its own source path; otherwise it is a new one.
            EXPECT_EQ(result == sources[i], c.overwrite);
            const std::vector<BYTE> got = exiftest::FileBytes(result);
            EXPECT_TRUE(got == want[i]) << photos[i] << ": " << got.size() << " bytes, " << want[i].size()
                                        << " expected";
        }
        // The folder holding the results has exactly one file per photo, so no temporary file is
        // left beside them.
        EXPECT_EQ(shelftest::FileNamesIn(c.overwrite ? in : o.folder).size(), photos.size()) << "nothing left beside them";
    }
}

// A photo whose EXIF segment is all but full: with the items a save adds it
// no longer fits one.
std::string FullExifPhoto(const std::string& path)
{
    // Four text entries of 20000, 5400, 20000 and 20000 characters: 65400 bytes of text, near the
    // most one JPEG segment holds, since its length is stored in two bytes and so stays at or
    // below 65535.
    return exiftest::JpegWithExif(path, {exiftest::Text(270, std::string(20000, 'd')),
                                         exiftest::Text(272, std::string(5400, 'm')),
                                         exiftest::Text(315, std::string(20000, 'a')),
                                         exiftest::Text(33432, std::string(20000, 'c'))});
}

// A JPEG's EXIF segment as it lies in the file, empty when it has none.
std::vector<BYTE> ExifSegment(const std::vector<BYTE>& jpeg)
{
    // Walks the segments after the file's two-byte start: each begins with 0xFF, a marker byte and
    // a two-byte big-endian length that counts itself but not the marker, so the next segment lies
    // 2 + length bytes on. The walk stops at a byte other than 0xFF, when fewer than four bytes
    // remain, or at the start of the scan data (marker 0xDA).
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        // An APP1 segment (0xE1) whose data begins "Exif" is returned whole, marker included, cut
        // at the file's end should its length run past it; a length of 0x0010 at byte 2 gives
        // bytes 2 to 19.
        if (jpeg[at + 1] == 0xE1 && at + 10 <= jpeg.size() && std::equal(jpeg.begin() + at + 4, jpeg.begin() + at + 8, "Exif"))
            return std::vector<BYTE>(jpeg.begin() + at, jpeg.begin() + std::min(jpeg.size(), at + 2 + length));
        if (jpeg[at + 1] == 0xDA)
            break;
        at += 2 + length;
    }
    return {};
}

// A photo whose EXIF segment cannot be read keeps it as it is, over its
// source and in a new file: nothing of it is lost, so nothing is told.
TEST_F(BatchRunnerTest, ExifThatCannotBeReadGoesAlongAsItIs)
{
    // Both modes, over the source and into a new file; the result's EXIF segment must be byte for
    // byte the source's.
    for (const bool overwrite : {true, false}) {
        const std::string name = overwrite ? "unreadable-over.jpg" : "unreadable-new.jpg";
        SCOPED_TRACE(name);
        // The segment is first shown to be in the file, so an empty result later could not pass
        // the comparison.
        const std::string photo = exiftest::JpegWithUnreadableExif(src + name);
        const std::vector<BYTE> segment = ExifSegment(exiftest::FileBytes(photo));
        ASSERT_FALSE(segment.empty());
        shelf::BatchOutput o;
        o.overwrite = overwrite;
        auto runner = Runner({shelf::kSave}, {photo}, o);
        ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
        const shelf::BatchReport report = runner->Run();
        // An EXIF that could not be read but went along unchanged is no failure.
        EXPECT_TRUE(report.Clean());
        EXPECT_TRUE(ExifSegment(exiftest::FileBytes(runner->Outputs()[0])) == segment);
    }
}

// A photo whose EXIF cannot be kept is told; its source is never replaced
// by a copy without it, while a new file still gets the picture.
TEST_F(BatchRunnerTest, ExifThatCannotBeKeptIsToldAndLeavesTheSource)
{
    // Each case gives the function that makes the photo and the reason the report must give.
    const struct {
        const char* name;
        std::string (*make)(const std::string&);
        const char* reason;
    } cases[] = {
        {"full", FullExifPhoto, "the EXIF data could not be written"},
    };
    std::vector<std::string> sources, outputs;
    for (const auto& c : cases) {
        for (const bool overwrite : {true, false}) {
            const std::string name = std::string(c.name) + (overwrite ? "-over.jpg" : "-new.jpg");
            SCOPED_TRACE(name);
            // Each case and mode gets its own file name in src, so all photos stay for the final
            // listing.
            const std::string photo = c.make(src + name);
            const std::vector<BYTE> before = exiftest::FileBytes(photo);
            shelf::BatchOutput o;
            o.overwrite = overwrite;
            auto runner = Runner({shelf::kSave}, {photo}, o);
            ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
            const shelf::BatchReport report = runner->Run();
            const std::string result = runner->Outputs()[0];
            // The EXIF failure names the output path and is not a save failure: the new file gets
            // the picture, and in overwrite mode the source stays as it was.
            EXPECT_EQ(report.exifFailures, (std::vector<shelf::BatchFailure>{{result, c.reason}}));
            EXPECT_TRUE(report.saveFailures.empty());
            // In both modes the source keeps its bytes: over its source the photo is not replaced
            // by a copy without its EXIF.
            EXPECT_TRUE(exiftest::FileBytes(photo) == before);
            sources.push_back(name);
            // Only a new file is opened: it must hold a readable picture whose EXIF reads back as
            // absent.
            if (!overwrite) {
                outputs.push_back(name);
                CQLImage picture;
                CQLImageCodec codec;
                EXPECT_NE(codec.LoadFile(result.c_str(), &picture), 0);
                ExifInfo written;
                ASSERT_TRUE(written.ReadFromFile(result.c_str()));
                EXPECT_FALSE(written.GetFields().hasExif);
            }
        }
    }
    // The expected names are sorted to match the listings; src holds exactly the sources and out
    // only the new files, so nothing temporary is left.
    std::sort(sources.begin(), sources.end());
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(shelftest::FileNamesIn(src), sources);
    EXPECT_EQ(shelftest::FileNamesIn(out), outputs);
}

// A full disk while a photo is written over its source: the source stays
// whole, with its metadata, and the system's reason is told.
TEST_F(BatchRunnerTest, FailedWriteOverASourceLeavesItWhole)
{
    // A JPEG with make and model text entries, so the check can see the metadata survive the
    // failed write.
    const std::string photo =
        exiftest::JpegWithExif(src + "a.jpg", {exiftest::Text(271, "Make"), exiftest::Text(272, "Model")});
    const std::vector<BYTE> before = exiftest::FileBytes(photo);
    shelf::BatchOutput o;
    o.overwrite = true;
    auto runner = Runner({shelf::kSave}, {photo}, o);
    ASSERT_EQ(runner->Start([] { return true; }), shelf::BatchCheck::Ok);
    shelf::BatchReport report;
    {
        // While full is in scope writes are expected to fail; active() confirms it took hold, and
        // it ends before the checks read the files.
        FullDisk full(64);
        ASSERT_TRUE(full.active());
        report = runner->Run();
    }
    // The reason is the system's text for EFBIG, given for the source path.
    EXPECT_EQ(report.saveFailures, (std::vector<shelf::BatchFailure>{{photo, shelf::SystemErrorText(EFBIG)}}));
    EXPECT_TRUE(report.exifFailures.empty());
    EXPECT_TRUE(exiftest::FileBytes(photo) == before);
    // No temporary or partial file is left in src beside the source.
    EXPECT_EQ(shelftest::FileNamesIn(src), std::vector<std::string>{"a.jpg"});
}

} // namespace

namespace {

// A theme with a step of every type, so that each nested effect runs.
void WriteThemeOfEveryStep(const std::string& path)
{
    // Six steps, one per type; stepCount is set to the same 6 as the vector's size.
    ColorTheme theme;
    std::snprintf(theme.name, sizeof theme.name, "every step");
    theme.steps.resize(6);
    theme.stepCount = 6;
    ColorThemeStep* s = theme.steps.data();
    s[0].type = ColorThemeStep::Curves;
    // The 768 entries fall into three runs of 256, scaled by 1.0, 1.1 and 1.2 and held at 255;
    // entry 456, for example, is 200 × 11 / 10 = 220.
    for (int k = 0; k < 768; ++k)
        s[0].payload[k] = static_cast<BYTE>(std::min(255, (k % 256) * (10 + k / 256) / 10));
    s[1].type = ColorThemeStep::HsbCurve;
    // Zero-initialised, then filled per entry: the hue shift rises from 0 to 15, saturation falls
    // from 40 to -23, and brightness climbs to 31 and starts again every 32 entries.
    HsbCurveParams hsb{};
    for (int k = 0; k < 256; ++k) {
        hsb.hueShift[k] = k / 16;
        hsb.saturationCurve[k] = 40 - k / 4;
        hsb.brightnessCurve[k] = k % 32;
    }
    // Each parameter struct is copied into the step's raw payload bytes.
    std::memcpy(s[1].payload, &hsb, sizeof hsb);
    s[2].type = ColorThemeStep::MonoTone;
    const MonoToneParams mono{MonoToneAlgorithm::LinearLight, 77, 150, 29, 120, 10, 60, 200, 80, 40, 90, 200};
    std::memcpy(s[2].payload, &mono, sizeof mono);
    s[3].type = ColorThemeStep::FilmAspect;
    const FilmAspectParams film{3, -20, 600, 12, 30, 0, 20};
    std::memcpy(s[3].payload, &film, sizeof film);
    s[4].type = ColorThemeStep::Glow;
    // Glow takes four raw payload bytes.
    s[4].payload[0] = 4;
    s[4].payload[1] = 40;
    s[4].payload[2] = 60;
    s[4].payload[3] = 30;
    s[5].type = ColorThemeStep::ChannelMixer;
    const ChannelMixerParams mixer{0, {80, 20, 10, 2}, {10, 90, 0, 0}, {0, 30, 70, -3}, {30, 59, 11, 0}};
    std::memcpy(s[5].payload, &mixer, sizeof mixer);
    // A failed ASSERT ends only this helper; the test's check that the Color Theme action exists
    // after the rebuild catches a missing theme.
    ASSERT_TRUE(theme.Write(path));
}

// Gradients between 40 and 210 with a little noise, so that the levels,
// colour and detail effects all have something to change.
std::string WriteScene(const std::string& path, int w, int h, unsigned seed = 7)
{
    CQLImage image;
    image.Create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Noise of 0 to 12, the same on all three bytes of a pixel.
            const int n = static_cast<int>(rng() % 13);
            // The first byte rises across x from 40, the second down the rows from 60, and the
            // third forms squares of 24 pixels alternating 50 and 190, each plus the noise.
            image.PutPixel(x, y, CPixel{static_cast<BYTE>(40 + 150 * x / w + n), static_cast<BYTE>(60 + 120 * y / h + n),
                                        static_cast<BYTE>(((x / 24 + y / 24) & 1) ? 190 + n : 50 + n), 255});
        }
    CQLImageCodec codec;
    EXPECT_TRUE(codec.SaveFile(path.c_str(), &image));
    return path;
}

} // namespace

// Every effect of the batch gives the same bytes on all cores as on one. The
// photo is large enough that the row loops really split.
TEST_F(BatchRunnerTest, EffectsGiveTheSameBytesOnAllCoresAsOnOne)
{
    // A theme and a Save for Web preset are written before the rebuild, so the actions that need
    // them are in the table.
    fs::create_directories(program + "ColorTheme");
    WriteThemeOfEveryStep(program + "ColorTheme/every.cth");
    fs::create_directories(program + "SaveSet");
    JpegSlimSettings preset;
    preset.resizeMode = 0;
    ASSERT_TRUE(SaveTspFile((program + "SaveSet/Web.tsp").c_str(), preset));
    Rebuild();
    ASSERT_NE(shelf::FindAction(table, shelf::kColorTheme), nullptr);
    Param<shelf::EnumParam>(shelf::kSave, "Format").index = 2; // BMP: the pixels as they are
    // 720 × 480 = 345600 pixels.
    const std::string photo = WriteScene(src + "scene.png", 720, 480);
    // The photo must reach the parallel threshold, or the all-cores run would not split and the
    // comparison would prove nothing.
    ASSERT_GE(720u * 480u, imagecore::kParallelMinWork);

    struct Case {
        const char* name;
        int id;
        std::function<void()> set;
    };
    // Each case's set function changes its action's parameters before both runs; no two cases
    // share an action, so what one case sets does not reach another.
    const Case cases[] = {
        {"RotateLeft", shelf::kRotateLeft, [] {}},
        {"RotateRight", shelf::kRotateRight, [] {}},
        {"FlipHorizontally", shelf::kFlipHorizontally, [] {}},
        {"FlipVertically", shelf::kFlipVertically, [] {}},
        {"ResizeDown", shelf::kResizeByLongSide, [&] { Param<shelf::IntParam>(shelf::kResizeByLongSide, "Long side").number = 500; }},
        {"ResizeUpKeepingEdges", shelf::kResizeByWidth, [&] { Param<shelf::IntParam>(shelf::kResizeByWidth, "Width").number = 1000; }},
        {"ResizeUpSmooth", shelf::kResizeBySize,
         [&] {
             Param<shelf::IntParam>(shelf::kResizeBySize, "Width").number = 900;
             Param<shelf::IntParam>(shelf::kResizeBySize, "Height").number = 700;
             Param<shelf::EnumParam>(shelf::kResizeBySize, "Enlarge: Keep Edge").index = 1;
         }},
        {"AutoLevel", shelf::kAutoLevel, [] {}},
        {"AutoContrast", shelf::kAutoContrast, [] {}},
        {"Defog", shelf::kDefog, [] {}},
        {"Saturation", shelf::kSaturation, [&] { Param<shelf::IntParam>(shelf::kSaturation, "Saturation").number = 60; }},
        {"Grayscale", shelf::kGrayscale, [] {}},
        {"NoiseReduction", shelf::kNoiseReduction, [&] { Param<shelf::EnumParam>(shelf::kNoiseReduction, "Erase color noise").index = 1; }},
        {"DigitalBeauty", shelf::kDigitalBeauty, [] {}},
        {"Sharpen", shelf::kSharpen, [] {}},
        {"ColorTheme", shelf::kColorTheme, [&] { Param<shelf::IntParam>(shelf::kColorTheme, "Amount").number = 70; }},
        {"BlurDiffuse", shelf::kBlurDiffuse, [] {}},
        {"AddDate", shelf::kAddDate, [&] { Param<shelf::EnumParam>(shelf::kAddDate, "If No Exif").index = 1; }},
        {"SaveForWeb", shelf::kSaveForWeb, [] {}},
    };
    for (const auto& c : cases) {
        c.set();
        std::vector<std::vector<BYTE>> results;
        for (bool single : {false, true}) {
            shelf::BatchOutput o;
            // Each case and mode writes into its own folder, so the single file there is that
            // run's result.
            o.folder = out + c.name + (single ? "-one" : "-all");
            auto runner = Runner({c.id, shelf::kSave}, {photo}, o);
            ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok) << c.name;
            // The single-thread scope opens after Start and holds through Run only.
            std::optional<imagecore::ScopedSingleThread> one;
            if (single)
                one.emplace();
            ASSERT_TRUE(runner->Run().Clean()) << c.name;
            const auto files = shelftest::FileNamesIn(o.folder);
            ASSERT_EQ(files.size(), 1u) << c.name;
            // The file's name is read from the listing rather than built, since Save for Web names
            // its own output.
            results.push_back(exiftest::FileBytes(o.folder + "/" + files[0]));
        }
        EXPECT_FALSE(results[0].empty()) << c.name;
        // The first result is checked not to be empty, so two empty files cannot pass the byte
        // comparison.
        EXPECT_TRUE(results[0] == results[1]) << c.name;
    }
}

// Photos side by side on all cores write the same files byte for byte as one
// at a time (each photo's effects on all cores then), count and report in
// list order, and keep no more photos in hand than the memory budget holds.
TEST_F(BatchRunnerTest, PhotosSideBySideWriteTheSameBytesAsOneAtATime)
{
    // 600 is below both scene sizes' long side, so every photo is scaled down; If No Exif takes
    // its second choice, as these PNGs have no EXIF.
    Param<shelf::IntParam>(shelf::kResizeByLongSide, "Long side").number = 600;
    Param<shelf::EnumParam>(shelf::kAddDate, "If No Exif").index = 1;
    std::vector<std::string> files;
    std::vector<shelf::BatchFailure> unreadable;
    // Seven entries: unreadable ones at places 2 and 5, scenes elsewhere; the expected load
    // failures are built in the same order.
    for (int k = 0; k < 7; ++k) {
        if (k == 2 || k == 5) {
            files.push_back(src + "broken" + std::to_string(k) + ".jpg");
            exiftest::WriteBytes(files.back(), {0xFF, 0xD8, 0xFF, 0x00});
            unreadable.push_back({files.back(), "not a photo this program can read, or damaged"});
        } else {
            // Two sizes, so that buffers are reused; each its own noise, so
            // that a mix-up shows.
            files.push_back(
                WriteScene(src + "scene" + std::to_string(k) + ".png", 720 + 96 * (k % 2), 480 + 48 * (k % 2), k));
        }
    }
    // Four bytes per pixel of the larger scene: 816 × 528 × 4 = 1,723,392 bytes.
    const std::size_t photoBytes = std::size_t{816} * 528 * 4;
    struct Case {
        const char* name;
        std::size_t budget;
        int peakAtMost;
    };
    // A budget of 1 byte still lets one photo through; eight times the larger photo's bytes,
    // 13,787,136, allows at most two; 1 GiB allows all seven at once.
    const Case cases[] = {
        {"one-at-a-time", 1, 1},
        {"two-by-budget", photoBytes * 4 * 2, 2},
        {"all-cores", std::size_t{1} << 30, 7},
    };
    std::vector<std::vector<std::vector<BYTE>>> results;
    std::vector<int> peaks;
    for (const Case& c : cases) {
        shelf::BatchOutput o;
        o.folder = out + c.name;
        // The same five-step chain for every case, into a folder of its own.
        auto runner = Runner({shelf::kResizeByLongSide, shelf::kAutoLevel, shelf::kSharpen, shelf::kAddDate, shelf::kSave}, files, o);
        runner->SetMemoryBudget(c.budget);
        std::vector<int> totals;
        runner->SetProgressHook([&](int, int total) { totals.push_back(total); });
        ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok) << c.name;
        const shelf::BatchReport report = runner->Run();
        EXPECT_EQ(report.filesDone, 7) << c.name;
        EXPECT_EQ(report.loadFailures, unreadable) << c.name;
        // Progress totals must never go down, even with photos worked side by side.
        EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end())) << c.name;
        ASSERT_FALSE(totals.empty());
        EXPECT_EQ(totals.back(), 100) << c.name;
        // PeakPhotosInHand is the most photos held at once during the run; at least one must have
        // been held.
        EXPECT_GE(runner->PeakPhotosInHand(), 1) << c.name;
        EXPECT_LE(runner->PeakPhotosInHand(), c.peakAtMost) << c.name;
        peaks.push_back(runner->PeakPhotosInHand());
        const auto names = shelftest::FileNamesIn(o.folder);
        // Five outputs: the two unreadable entries give none.
        ASSERT_EQ(names.size(), 5u) << c.name;
        results.emplace_back();
        for (const std::string& name : names)
            results.back().push_back(exiftest::FileBytes(o.folder + "/" + name));
    }
    // Only with more than one thread must the large budget put more than one photo in hand.
    if (imagecore::ThreadCount() > 1) {
        EXPECT_GT(peaks[2], 1);
    }
    // Every case's files, in listing order, must match the one-at-a-time case byte for byte.
    for (std::size_t r = 1; r < results.size(); ++r)
        EXPECT_TRUE(results[r] == results[0]) << cases[r].name;
}

// A cancel finishes the photos in hand and starts no other: the files written
// are the first ones, as many as the report counts, and the report names
// every other photo as not processed.
TEST_F(BatchRunnerTest, CancelFinishesThePhotosInHandOnly)
{
    // 24 noise photos of 400 × 300, scaled to a long side of 100, named p100 to p123 so every name
    // has the same width and the sorted listing keeps list order.
    Param<shelf::IntParam>(shelf::kResizeByLongSide, "Long side").number = 100;
    std::vector<std::string> files;
    for (int k = 0; k < 24; ++k)
        files.push_back(WritePhoto(src + "p" + std::to_string(100 + k) + ".png", 400, 300, k + 1));
    shelf::BatchOutput o;
    auto runner = Runner({shelf::kResizeByLongSide, shelf::kSave}, files, o);
    // Twelve times one photo's 400 × 300 × 4 = 480,000 bytes: 5,760,000 bytes.
    runner->SetMemoryBudget(std::size_t{400} * 300 * 4 * 4 * 3);
    shelf::BatchRunner* r = runner.get();
    // The hook cancels once at least one photo is done; photos already in hand still finish, so
    // filesDone may end above 1.
    runner->SetProgressHook([r](int, int) {
        if (r->FilesDone() >= 1)
            r->Cancel();
    });
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    const shelf::BatchReport report = runner->Run();
    EXPECT_TRUE(report.cancelled);
    EXPECT_GE(report.filesDone, 1);
    ASSERT_LT(report.filesDone, 24);
    std::vector<std::string> expected;
    // The files written must be exactly the first filesDone photos of the list, with no gap.
    for (int k = 0; k < report.filesDone; ++k)
        expected.push_back("p" + std::to_string(100 + k) + ".jpg");
    EXPECT_EQ(shelftest::FileNamesIn(out), expected);
    std::vector<shelf::BatchFailure> left;
    // Every photo from filesDone on is listed as not processed, with the cancel reason.
    for (int k = report.filesDone; k < 24; ++k)
        left.push_back({files[static_cast<std::size_t>(k)], "the batch was cancelled"});
    EXPECT_EQ(report.notProcessed, left);
    EXPECT_TRUE(report.Clean()) << "a cancel is no failure";
    EXPECT_NE(shelf::BatchReportText(report).find("Not processed:\n  " + left.front().path + ": the batch was cancelled\n"),
              std::string::npos);
}

// A cancel of "Rename only" renames no more photos, and the report names
// those it left under their own names.
TEST_F(BatchRunnerTest, CancelledRenamesNameThePhotosLeft)
{
    Param<shelf::EnumParam>(shelf::kSave, "Rename only").index = 1;
    std::vector<std::string> files;
    for (const char* name : {"a.png", "b.png", "c.png"})
        files.push_back(WritePhoto(src + name, 8, 8));
    shelf::BatchOutput o;
    o.folder = src;
    // The original name stays on, so "_new" follows it: a.png becomes a_new.png, its extension
    // kept in rename mode.
    o.text = "_new";
    auto runner = Runner({shelf::kSave}, files, o);
    shelf::BatchRunner* r = runner.get();
    // The hook cancels at its first call; by then one rename is done, and no other is made.
    runner->SetProgressHook([r](int, int) { r->Cancel(); });
    ASSERT_EQ(runner->Start(nullptr), shelf::BatchCheck::Ok);
    const shelf::BatchReport report = runner->Run();
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.filesDone, 1);
    EXPECT_EQ(shelftest::FileNamesIn(src), (std::vector<std::string>{"a_new.png", "b.png", "c.png"}));
    EXPECT_EQ(report.notProcessed, (std::vector<shelf::BatchFailure>{{files[1], "the batch was cancelled"},
                                                                      {files[2], "the batch was cancelled"}}));
}

// "Rename only" onto names that photos of the batch hold: every photo ends
// under the name it was given, none replaced, whether the names run on in a
// chain, swap or go round a ring of three; nothing is left aside.
TEST_F(BatchRunnerTest, RenamesReshuffleNamesWithoutLosingAPhoto)
{
    struct Case {
        const char* name;
        std::vector<std::string> files; // in list order; numbered t_0001... in that order
    };
    // Targets follow list place: in "a chain" x takes t_0001 while t_0001 moves on to t_0002 and
    // so on; "a swap" and "a ring" have no free name to start from; in the last case t_0004.png is
    // given its own name.
    const Case cases[] = {
        {"a chain", {"x.png", "t_0001.png", "t_0002.png", "t_0003.png"}},
        {"a swap", {"t_0002.png", "t_0001.png"}},
        {"a ring", {"t_0003.png", "t_0001.png", "t_0002.png"}},
        {"a ring and a chain", {"t_0002.png", "t_0001.png", "y.png", "t_0004.png"}},
    };
    Param<shelf::EnumParam>(shelf::kSave, "Rename only").index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(src);
        fs::create_directories(src);
        std::vector<std::string> files;
        std::vector<std::vector<BYTE>> bytes;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            files.push_back(WritePhoto(src + c.files[i], 8, 8, static_cast<unsigned>(i + 1)));
            bytes.push_back(exiftest::FileBytes(files.back()));
        }
        shelf::BatchOutput o;
        o.folder = src;
        // Names are "t", "_" and a four-digit number, with no original name; the folder is src
        // itself, so renames stay in place.
        o.originalName = false;
        o.number = true;
        o.text = "t";
        o.asPrefix = true;
        auto runner = Runner({shelf::kSave}, files, o);
        int asked = 0;
        // Yes would allow overwriting, but it is never asked: photos of the batch taking each
        // other's names do not count as replacing.
        ASSERT_EQ(runner->Start([&] { ++asked; return true; }), shelf::BatchCheck::Ok);
        EXPECT_EQ(asked, 0) << "nothing is replaced";
        const shelf::BatchReport report = runner->Run();
        EXPECT_TRUE(report.Clean()) << shelf::BatchReportText(report);
        std::vector<std::string> names;
        // Photo i must end under the number i + 1, holding the very bytes it had.
        for (std::size_t i = 0; i < files.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "t_%04d.png", static_cast<int>(i + 1));
            names.push_back(name);
            EXPECT_EQ(exiftest::FileBytes(src + name), bytes[i]) << name;
        }
        // The folder holds the new names only, so no photo was left aside under a temporary name.
        EXPECT_EQ(shelftest::FileNamesIn(src), names);
    }
}
