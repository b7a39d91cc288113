// Batch conversion on DNG files written by the tests: the bars' steps, the
// statuses, names that never overwrite, cancelling and the shooting data.
#include "develop/BatchConverter.h"
#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/OutputFile.h"

#include "RawTestFiles.h"
#include "editor/shell/ExifInfo.h"
#include "imagecore/16BitBitmap.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/RawParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using develop::BatchConverter;
using develop::BatchEntry;
using develop::BatchSettings;

// BatchRecorder keeps every report the converter makes, so the tests can compare them: rows
// selected in order, distinct batch percents, each file stage's text and percent, and the last
// status per entry. The optional onStage hook lets a test act in the middle of a run.
class BatchRecorder : public develop::BatchReport {
public:
    void SelectRow(int row) override { rows.push_back(row); }
    void BatchPercent(int percent) override
    {
        // Equal reports in a row collapse into one, so a run of 15, 15, 32 is stored as 15, 32 and
        // the tests compare only the steps of the bar.
        if (batch.empty() || batch.back() != percent)
            batch.push_back(percent);
    }
    void FileStage(const std::string& text, int percent) override
    {
        stages.push_back(text);
        file.push_back(percent);
        // The hook runs inside the converter's own report, so a cancel set here takes effect at
        // exactly that stage.
        if (onStage)
            onStage(text);
    }
    // The map is keyed by entry index, so a later status for an entry replaces the earlier one and
    // the tests see each row's final word.
    void Status(int entry, const std::string& text) override { status[entry] = text; }

    std::vector<int> rows, batch, file;
    std::vector<std::string> stages;
    std::map<int, std::string> status;
    std::function<void(const std::string&)> onStage;
};

// The expected texts come from the same table the converter reports from, so the tests follow any
// change to the wording.
std::string BatchText(const char* key) { return develop::Texts().GetText(key); }

class BatchConverterTest : public testing::Test {
protected:
    // The folder name holds the process id and the test name, so repeated or parallel runs never
    // share files. out_ ends in '/' because it is used as the settings' output folder.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qlbatch-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "out");
        out_ = (dir_ / "out").string() + "/";
    }
    void TearDown() override
    {
        // Owner rights are restored first, because UnwritableFolderCanNotSave leaves out read-only
        // and remove_all could not delete inside it.
        fs::permissions(dir_ / "out", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // Writes a test DNG with camera white balance under dir_, making any subfolders, and returns
    // an entry named by the bare file name. Two entries in different folders can therefore share a
    // name.
    BatchEntry Dng(const std::string& relative, bool mosaic)
    {
        RawTestDng dng;
        dng.mosaic = mosaic;
        dng.cameraWhiteBalance = true;
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(WriteRawTestDng(path.string(), dng));
        return {path.filename().string(), path.string()};
    }

    // Writes any bytes under a RAW-looking name, so that unsupported or corrupt inputs can be fed
    // to the converter.
    BatchEntry Bytes(const std::string& name, const std::string& content)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return {name, path.string()};
    }

    BatchSettings Settings(std::vector<BatchEntry> entries)
    {
        BatchSettings s;
        s.entries = std::move(entries);
        // order is the identity 0..n-1, so rows are converted and reported in entry order.
        for (int i = 0; i < static_cast<int>(s.entries.size()); ++i)
            s.order.push_back(i);
        s.folder = out_;
        return s;
    }

    // The files the run could not convert, as "path|reason". A budget of 1
    // converts one file at a time, every stage of every row reported.
    std::vector<std::string> Run(BatchSettings settings, BatchRecorder& recorder, const std::atomic<int>& cancel,
                                 std::size_t budget = 0)
    {
        BatchConverter converter(std::move(settings), recorder, cancel);
        // A budget of 0 keeps the converter's own memory budget.
        if (budget)
            converter.SetMemoryBudget(budget);
        converter.Run();
        // The largest number of files held at once during the run, checked by the side-by-side
        // test.
        peakInHand = converter.PeakFilesInHand();
        std::vector<std::string> failures;
        for (const develop::BatchFailure& f : converter.Failures())
            failures.push_back(f.path + "|" + f.reason);
        return failures;
    }
    // Overload whose cancel flag stays 0, so the run is never cancelled.
    std::vector<std::string> Run(BatchSettings settings, BatchRecorder& recorder, std::size_t budget = 0)
    {
        std::atomic<int> cancel{0};
        return Run(std::move(settings), recorder, cancel, budget);
    }

    // Sorted so that comparisons do not depend on directory order.
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "out"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string out_;
    int peakInHand = 0;
};

// BatchPercent maps a step within one file onto the whole batch's bar. The expected values follow
// (100 × row + step) / count, rounded down: row 1 of 2 at step 95 gives 195 / 2 = 97, row 2 of 3
// at step 65 gives 265 / 3 = 88, and a count of 0 gives 0.
TEST(BatchPercent, StepsOfRowsInTheWholeBatch)
{
    struct Case {
        int step, row, count, expected;
    } cases[] = {
        {1, 0, 1, 1}, {95, 0, 1, 95}, {1, 0, 2, 0}, {30, 0, 2, 15}, {95, 1, 2, 97},
        {65, 2, 3, 88}, {80, 3, 4, 95}, {1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchConverter::BatchPercent(c.step, c.row, c.count), c.expected)
            << c.step << " " << c.row << "/" << c.count;
}

// For a single file the batch bar shows the file's own steps. The mosaic file reports 65 and 75
// where the linear one reports 55. The output takes the input's stem with .jpg.
TEST_F(BatchConverterTest, OneFileBarsForMosaicAndLinearData)
{
    struct Case {
        const char* name;
        bool mosaic;
        std::vector<int> steps;
    } cases[] = {
        {"mosaic.dng", true, {1, 30, 65, 75, 80, 95}},
        {"linear.dng", false, {1, 30, 55, 80, 95}},
    };
    for (const Case& c : cases) {
        BatchRecorder r;
        Run(Settings({Dng(c.name, c.mosaic)}), r);
        EXPECT_EQ(r.batch, c.steps) << c.name;
        EXPECT_EQ(r.rows, std::vector<int>{0});
        ASSERT_FALSE(r.stages.empty());
        EXPECT_EQ(r.stages.front(), std::string(c.name) + ":" + BatchText("loadccd"));
        EXPECT_EQ(r.status[0], std::string(c.name) + " - " + BatchText("ok"));
    }
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"linear.jpg", "mosaic.jpg"}));
}

// With a budget of 1, each file's steps are halved and offset by its row. For a: 65 becomes 32 and
// 95 becomes 47. For b: (100 + 55) / 2 = 77 and (100 + 95) / 2 = 97.
TEST_F(BatchConverterTest, LongerBatchesShareTheBar)
{
    BatchRecorder r;
    Run(Settings({Dng("a.dng", true), Dng("b.dng", false)}), r, 1);
    EXPECT_EQ(r.batch, (std::vector<int>{0, 15, 32, 37, 40, 47, 50, 65, 77, 90, 97}));
    EXPECT_EQ(r.rows, (std::vector<int>{0, 1}));
}

TEST_F(BatchConverterTest, StatusesOfFailuresAndTheBatchGoesOn)
{
    // A JPEG under a RAW name, then a real one: the batch goes on.
    std::ifstream jpeg(fs::path(CORPUS_DIR) / "exif-samples/jpg/Canon_40D.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(jpeg)), {});
    if (bytes.empty())
        bytes = "\xFF\xD8\xFF\xE0 not a raw file";
    // A 300-character name on a path that does not exist; its status must carry the name uncut.
    const std::string longName(300, 'n');
    BatchSettings s = Settings({Bytes("photo.nef", bytes), Dng("good.dng", true), {longName, (dir_ / "gone").string()}});
    BatchRecorder r;
    const std::vector<std::string> failures = Run(s, r);
    EXPECT_EQ(r.status[0], "photo.nef - " + BatchText("notsupport"));
    EXPECT_EQ(r.status[1], "good.dng - " + BatchText("ok"));
    // A file that is not there is not called unsupported.
    EXPECT_EQ(r.status[2], longName + " - The file does not exist") << "kept whole";
    EXPECT_EQ(Outputs(), std::vector<std::string>{"good.jpg"});
    // Failures hold only the entries that failed, in row order, each as "path|reason".
    EXPECT_EQ(failures, (std::vector<std::string>{s.entries[0].path + "|" + BatchText("notsupport"),
                                                  s.entries[2].path + "|The file does not exist"}));
}

// Both rows fail to save with the same text: the errsave word, the folder and the system's reason.
// No file appears.
TEST_F(BatchConverterTest, UnwritableFolderCanNotSave)
{
    BatchSettings s = Settings({Dng("a.dng", true), Dng("b.dng", false)});
    std::string reason;
    // Under root a read-only mode would not stop the writes, so a plain file is used as the folder
    // instead.
    if (::geteuid() == 0) {
        // Root writes into read-only folders: a folder that is a file instead.
        std::ofstream(dir_ / "plain") << "x";
        s.folder = (dir_ / "plain").string() + "/";
        reason = "Not a directory";
    } else {
        // Read and search rights only, with no write right.
        fs::permissions(dir_ / "out", fs::perms::owner_read | fs::perms::owner_exec);
        reason = "Permission denied";
    }
    BatchRecorder r;
    const std::vector<std::string> failures = Run(s, r);
    // The row and the failure say where and why.
    const std::string saying = BatchText("errsave") + ": " + s.folder + ": " + reason;
    EXPECT_EQ(r.status[0], "a.dng - " + saying);
    EXPECT_EQ(r.status[1], "b.dng - " + saying);
    EXPECT_EQ(failures, (std::vector<std::string>{s.entries[0].path + "|" + saying, s.entries[1].path + "|" + saying}));
    fs::permissions(dir_ / "out", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(Outputs().empty());
}

// Uses a budget of 1 so files run one at a time. Cancelling when b starts loading lets a finish
// and be written.
TEST_F(BatchConverterTest, CancelWhileLoadingWritesNothingForThatEntry)
{
    std::atomic<int> cancel{0};
    BatchRecorder r;
    r.onStage = [&](const std::string& text) {
        if (text == "b.dng:" + BatchText("loadccd"))
            cancel = 1;
    };
    Run(Settings({Dng("a.dng", true), Dng("b.dng", true), Dng("c.dng", true)}), r, cancel, 1);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"a.jpg"});
    // The rows not converted say so, the one stopped and the one never begun.
    EXPECT_EQ(r.status, (std::map<int, std::string>{{0, "a.dng - " + BatchText("ok")},
                                                    {1, "b.dng - Not converted (cancelled)"},
                                                    {2, "c.dng - Not converted (cancelled)"}}));
    // Row 2 is never selected, because c is never begun.
    EXPECT_EQ(r.rows, (std::vector<int>{0, 1}));
}

// Runs once for JPEG and once for TIFF. The output's type must match the setting, and the make and
// model read back from its EXIF must be those the test DNG carries.
TEST_F(BatchConverterTest, OutputsCarryShootingDataInBothFormats)
{
    for (const bool jpeg : {true, false}) {
        BatchSettings s = Settings({Dng(jpeg ? "j.dng" : "t.dng", true)});
        s.jpeg = jpeg;
        BatchRecorder r;
        Run(s, r);
        const std::string out = out_ + (jpeg ? "j.jpg" : "t.tif");
        EXPECT_EQ(CQLImageCodec::GetFileType(out.c_str()), static_cast<DWORD>(jpeg ? QL_FILE_JPEG : QL_FILE_TIFF));
        ExifInfo exif;
        ASSERT_EQ(exif.ReadFromFile(out.c_str()), 1) << out;
        EXPECT_STREQ(exif.GetFields().make, "Quillotest");
        EXPECT_STREQ(exif.GetFields().model, "Sensor One");
    }
}

// The second x.dng becomes x_2.jpg, and y.dng becomes y_2.jpg because y.jpg already exists. The
// existing y.jpg still holds "keep".
TEST_F(BatchConverterTest, NothingIsOverwritten)
{
    // Two inputs named alike in two folders, and an output that was there.
    std::ofstream(dir_ / "out" / "y.jpg") << "keep";
    BatchSettings s = Settings({Dng("one/x.dng", true), Dng("two/x.dng", false), Dng("y.dng", true)});
    BatchRecorder r;
    Run(s, r);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"x.jpg", "x_2.jpg", "y.jpg", "y_2.jpg"}));
    std::ifstream kept(dir_ / "out" / "y.jpg");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "keep");
    // x_2.jpg must be a real JPEG, not an empty or partial file.
    EXPECT_EQ(CQLImageCodec::GetFileType((out_ + "x_2.jpg").c_str()), static_cast<DWORD>(QL_FILE_JPEG));
}

// JPEGs and TIFFs get their shooting data in memory, so that they are
// written once: the bytes must be those of the shooting data added to the
// written file, and the encoding that of a file save.
TEST_F(BatchConverterTest, ShootingDataInMemoryMatchesTheFileWay)
{
    const BatchEntry raw = Dng("shot.dng", true);
    CRawParser parser;
    // The parser loaded with the DNG supplies the shooting data. It is closed at once, and the Add
    // calls below still expect 1 after Close.
    ASSERT_EQ(parser.LoadCCDDataOnly(raw.path.c_str(), nullptr), 1);
    parser.Close();
    CQLImage image;
    ASSERT_EQ(image.Create(40, 30), 0);
    CQLImageCodec codec;
    for (const bool jpeg : {true, false}) {
        SCOPED_TRACE(jpeg ? "JPEG" : "TIFF");
        std::string memory;
        if (jpeg) {
            BYTE* encoded = nullptr;
            DWORD length = 0;
            // The encoded buffer belongs to the caller and is freed with delete[] once copied.
            ASSERT_TRUE(codec.SaveToJpegMem(&encoded, &length, &image, 199));
            memory.assign(reinterpret_cast<const char*>(encoded), length);
            delete[] encoded;
        } else {
            // The TIFF bytes encoded in memory must equal those SaveFile writes.
            ASSERT_TRUE(codec.SaveToTiffMem(memory, &image));
            const std::string saved = out_ + "saved.tif";
            ASSERT_TRUE(codec.SaveFile(saved.c_str(), &image));
            std::ifstream file(saved, std::ios::binary);
            EXPECT_TRUE(memory == std::string((std::istreambuf_iterator<char>(file)), {}));
        }
        // The same bytes go through two ways: written to a file and given the data by path, or
        // given the data in the string. Both results must match byte for byte.
        const std::string path = out_ + (jpeg ? "file.jpg" : "file.tif");
        std::ofstream(path, std::ios::binary) << memory;
        ASSERT_EQ(jpeg ? parser.AddExifToJpeg(path.c_str()) : parser.AddExifToTiff(path.c_str()), 1);
        ASSERT_EQ(jpeg ? parser.AddExifToJpeg(memory) : parser.AddExifToTiff(memory), 1);
        std::ifstream file(path, std::ios::binary);
        EXPECT_TRUE(memory == std::string((std::istreambuf_iterator<char>(file)), {}));
        std::string notPicture = "not a picture";
        // Bytes that are not a picture give 0 and are left untouched.
        EXPECT_EQ(jpeg ? parser.AddExifToJpeg(notPicture) : parser.AddExifToTiff(notPicture), 0);
        EXPECT_EQ(notPicture, "not a picture");
    }
}

// FreeOutputPath returns folder + stem + extension when that file is free. Otherwise it returns
// the first free _N from 2: with p.jpg and p_2.jpg present, it gives p_3.jpg. Each extension is
// checked on its own.
TEST(FreeOutputPath, NumbersBeforeTheExtension)
{
    const fs::path dir = fs::temp_directory_path() / ("qlbatch-free-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    EXPECT_EQ(BatchConverter::FreeOutputPath(folder, "p", ".jpg"), folder + "p.jpg");
    std::ofstream(dir / "p.jpg") << "1";
    std::ofstream(dir / "p_2.jpg") << "2";
    EXPECT_EQ(BatchConverter::FreeOutputPath(folder, "p", ".jpg"), folder + "p_3.jpg");
    EXPECT_EQ(BatchConverter::FreeOutputPath(folder, "p", ".tif"), folder + "p.tif");
    fs::remove_all(dir);
}

} // namespace

namespace {

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One file the way the wizard's parser develops it, encoded as the batch
// saves it.
std::string ParserWay(const std::string& path)
{
    CRawParser parser;
    parser.SetAutoBalance(0);
    const int loaded = parser.LoadCCDDataOnly(path.c_str(), nullptr);
    C16BitBitmap image;
    // Interpolation and UniformImage run only when the load returned 1. f2, a file without a
    // mosaic, checks the other path.
    if (loaded == 1)
        parser.Interpolate(3);
    parser.FinalConvert();
    if (!parser.ImageToBitmap(&image))
        return {};
    if (loaded == 1)
        parser.UniformImage(&image);
    parser.Close();
    CQLImage image8;
    std::string bytes;
    // Any failure gives an empty string, so a comparison with a real output fails instead of
    // passing.
    if (!develop::ConvertTo8Bit(image, &image8, 50) || !develop::EncodeDeveloped(image8, true, 199, bytes))
        return {};
    return bytes;
}

} // namespace

// Files side by side on all cores give the same files byte for byte as one
// at a time (each file's development on all cores then) and as the wizard's
// parser, with names, statuses and failures in row order.
TEST_F(BatchConverterTest, FilesSideBySideGiveTheSameBytesAsOneAtATime)
{
    std::vector<BatchEntry> entries;
    for (int k = 0; k < 6; ++k) {
        RawTestDng dng;
        // k = 2 and k = 5 have no mosaic; the other four do.
        dng.mosaic = k % 3 != 2;
        dng.cameraWhiteBalance = true;
        dng.width = 640 + 32 * k; // large enough that the row loops split
        dng.height = 480;
        // Two files of one name: the second in row order takes "_2".
        const fs::path path = dir_ / ("in" + std::to_string(k % 2)) / (k < 2 ? "same.dng" : "f" + std::to_string(k) + ".dng");
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(WriteRawTestDng(path.string(), dng));
        entries.push_back({path.filename().string(), path.string()});
        // broken.dng is added after k = 3, so it becomes entry 4. That is the index the failure
        // check uses.
        if (k == 3)
            entries.push_back(Bytes("broken.dng", "not a raw file"));
    }
    std::vector<std::map<std::string, std::string>> files;
    std::vector<std::map<int, std::string>> statuses;
    // A budget of 1 forces one file at a time; 1 << 30 lets several be in hand at once.
    for (const std::size_t budget : {std::size_t{1}, std::size_t{1} << 30}) {
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        BatchRecorder r;
        const std::vector<std::string> failures = Run(Settings(entries), r, budget);
        EXPECT_EQ(failures, std::vector<std::string>{entries[4].path + "|" + BatchText("notsupport")});
        EXPECT_TRUE(std::is_sorted(r.batch.begin(), r.batch.end()));
        EXPECT_TRUE(std::is_sorted(r.rows.begin(), r.rows.end()));
        // More than one file can be in hand only with the large budget and more than one thread.
        if (budget > 1 && imagecore::ThreadCount() > 1) {
            EXPECT_GT(peakInHand, 1);
        } else {
            EXPECT_EQ(peakInHand, 1);
        }
        std::map<std::string, std::string> out;
        for (const std::string& name : Outputs())
            out[name] = FileBytes(dir_ / "out" / name);
        // Six outputs, because broken.dng writes nothing.
        EXPECT_EQ(out.size(), 6u);
        files.push_back(std::move(out));
        statuses.push_back(r.status);
    }
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_EQ(statuses[0], statuses[1]);
    EXPECT_EQ(statuses[1].at(0), "same.dng - " + BatchText("ok"));
    // The second same.dng, in row order, reports the name it was written under.
    EXPECT_EQ(statuses[1].at(1), "same.dng - " + BatchText("ok") + ": written as same_2.jpg") << "the name it went under";
    EXPECT_EQ(files[1]["same.jpg"], ParserWay(entries[0].path));
    EXPECT_EQ(files[1]["same_2.jpg"], ParserWay(entries[1].path));
    EXPECT_EQ(files[1]["f2.jpg"], ParserWay(entries[2].path)) << "data without a mosaic";
}

// One thread's blocks serve its next files: a smaller file after a larger
// one, with or without a mosaic, comes out as it does alone.
TEST_F(BatchConverterTest, SmallerFilesAfterALargerOneAsAlone)
{
    std::vector<BatchEntry> entries;
    // The widths are 1280×960 with a mosaic, then 1024×768 with and without one, so each smaller
    // file follows a larger one.
    for (const auto& [width, mosaic] : {std::pair{1280, true}, {1024, true}, {1024, false}}) {
        RawTestDng dng;
        dng.mosaic = mosaic;
        dng.cameraWhiteBalance = true;
        dng.width = width; // pictures past the size that is mapped on its own
        dng.height = width * 3 / 4;
        const fs::path path = dir_ / ("f" + std::to_string(entries.size()) + ".dng");
        ASSERT_TRUE(WriteRawTestDng(path.string(), dng));
        entries.push_back({path.filename().string(), path.string()});
    }
    BatchRecorder together;
    // With a budget of 1, all three files pass through one thread in turn.
    EXPECT_TRUE(Run(Settings(entries), together, 1).empty());
    std::map<std::string, std::string> batch;
    for (const std::string& name : Outputs())
        batch[name] = FileBytes(dir_ / "out" / name);
    ASSERT_EQ(batch.size(), entries.size());
    for (const BatchEntry& entry : entries) {
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        BatchRecorder alone;
        EXPECT_TRUE(Run(Settings({entry}), alone).empty());
        // Drops the four characters of ".dng" to get the output's name.
        const std::string name = entry.name.substr(0, entry.name.size() - 4) + ".jpg";
        EXPECT_TRUE(batch[name] == FileBytes(dir_ / "out" / name)) << name;
    }
}

// A cancel starts no other file; the files in hand stop where a single one
// would, and what is written is whole and has its status.
TEST_F(BatchConverterTest, CancelStartsNoOtherFile)
{
    std::vector<BatchEntry> entries;
    for (int k = 0; k < 24; ++k)
        entries.push_back(Dng("f" + std::to_string(10 + k) + ".dng", true));
    std::atomic<int> cancel{0};
    BatchRecorder r;
    int saving = 0;
    r.onStage = [&](const std::string& text) {
        // The second "saving" of the first file: encoded, about to be written.
        if (text == "f10.dng:" + BatchText("saving") && ++saving == 2)
            cancel = 1;
    };
    Run(Settings(entries), r, cancel);
    const std::vector<std::string> written = Outputs();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), "f10.jpg");
    // Fewer than 24 outputs shows that the cancel stopped later files. f10 sorts first and was
    // written.
    EXPECT_LT(written.size(), 24u);
    // Every row has its word: converted, or not and why.
    EXPECT_EQ(r.status.size(), 24u);
    for (int entry = 0; entry < 24; ++entry) {
        const std::string name = "f" + std::to_string(10 + entry);
        const bool done = std::find(written.begin(), written.end(), name + ".jpg") != written.end();
        EXPECT_EQ(r.status[entry], name + ".dng - " + (done ? BatchText("ok") : "Not converted (cancelled)"));
    }
}

// What killed runs left unnamed in the folder goes; what a running process
// may still be writing, and anything not named as a batch's photo, stays.
TEST_F(BatchConverterTest, KilledRunsLeftoversAreRemoved)
{
    // A child that exits at once and is reaped gives the pid of a process that has ended.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // alive is the parent of the test process, which is still running.
    const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
    // Names removed: a leading dot, ql-batch, the dead pid, a dash, digits and .jpg or .tif. Names
    // kept: a live or own pid, another extension, no digits, an extra dash, no leading dot, and an
    // unrelated name.
    const std::vector<std::string> removed = {".ql-batch" + dead + "-0.jpg", ".ql-batch" + dead + "-12.tif"};
    const std::vector<std::string> kept = {".ql-batch" + alive + "-0.jpg", ".ql-batch" + std::to_string(::getpid()) + "-1.jpg",
                                           ".ql-batch" + dead + "-0.png", ".ql-batch" + dead + "-.jpg",
                                           ".ql-batch-" + dead + "-0.jpg", "ql-batch" + dead + "-0.jpg", "a.jpg"};
    for (const auto* names : {&removed, &kept})
        for (const std::string& name : *names)
            std::ofstream(dir_ / "out" / name) << "half";
    // A directory is kept even when its name matches the pattern.
    fs::create_directory(dir_ / "out" / (".ql-batch" + dead + "-3.jpg"));
    BatchConverter::RemoveKilledRunLeftovers(out_);
    std::vector<std::string> left = kept;
    left.push_back(".ql-batch" + dead + "-3.jpg");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Outputs(), left);
}
