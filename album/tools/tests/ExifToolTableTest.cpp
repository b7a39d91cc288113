// Every camera JPEG of the corpus, and photos as other sources write them
// (made here: a large printer profile, XMP the usual toolkit cannot parse,
// trailers after the picture, one after a padding byte, a maker note with
// entries pointing past its block, an image editor's resources beside a
// damaged block), through every way the suite writes a photo's metadata, read
// before and after by exiftool (which decodes every maker's notes and checks
// their inner offsets): each write changes only the items its own list names,
// and brings no new warning.
#include "album/shell/LosslessTurns.h"
#include "album/shell/TagSet.h"
#include "album/tools/BatchAction.h"
#include "album/tools/BatchRunner.h"
#include "album/tools/TagEditing.h"
#include "album/tools/tests/OtherSourcePhotos.h"
#include "algorithms/JpegSlimSettings.h"
#include "algorithms/JpegSlimmingAlgorithm.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/ExifJpegWriter.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "imagecore/QLImage.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusJpegs()
{
    const fs::path root = fs::path(QUILLO_CORPUS_DIR) / "exif-samples" / "jpg";
    std::vector<std::string> files;
    if (!fs::is_directory(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".jpg" || p.extension() == ".jpeg") &&
            p.parent_path().filename() != "invalid")
            files.push_back(p.string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// --- what each write may change -------------------------------------------

// Every write through the record: its Software text (its edited mark and
// texts are items exiftool does not name), item 41495 removed, an Exif
// version where there was none.
// Where the thumbnail lies may change where the suite leaves a block it
// cannot follow to the library (an Exif IFD stored as a text).
bool RecordRule(const std::string& key)
{
    return key == "IFD0:Software" || key == "ExifIFD:SensingMethod" || key == "ExifIFD:ExifVersion" ||
           key == "IFD1:ThumbnailOffset";
}

bool SizeItem(const std::string& key)
{
    static const std::set<std::string> keys = {"IFD0:ImageWidth", "IFD0:ImageHeight", "ExifIFD:ExifImageWidth",
                                               "ExifIFD:ExifImageHeight"};
    return keys.count(key) != 0;
}

std::string GroupOf(const std::string& key)
{
    return key.substr(0, key.find(':'));
}

// New pixels: their size, the thumbnail of the old ones, how they are coded.
bool NewPixels(const std::string& key)
{
    static const std::set<std::string> coding = {"File:ImageWidth", "File:ImageHeight", "File:EncodingProcess",
                                                 "File:YCbCrSubSampling", "File:ColorComponents",
                                                 "File:BitsPerSample"};
    const std::string group = GroupOf(key);
    // The multi-picture index and a maker note's preview point at pictures
    // after the old file's end, and the Adobe segment tells how the old
    // pixels were coded.
    return SizeItem(key) || group == "IFD1" || group == "MPF0" || group == "MPImage1" || group == "MPImage2" ||
           key == "Minolta:PreviewImageStart" || key == "Minolta:PreviewImageLength" || group == "Adobe" ||
           coding.count(key) != 0;
}

// A quarter turn: the size items and the thumbnail; the file's coding, when
// an edge of no whole number of blocks makes it encode the pixels again.
bool Turned(const std::string& key)
{
    return NewPixels(key);
}

// --- the writes -------------------------------------------------------------

struct Written {
    std::string path; // the file whose metadata is compared; empty when the write gave up
};

using exiftest::ExifToolReport;

// What a write must have changed: the problems found, none when it did.
using Check = std::function<std::vector<std::string>(const ExifToolReport& before, const ExifToolReport& after)>;

struct Way {
    const char* name;
    // Writes the photos into folder; one entry per photo.
    std::function<std::vector<Written>(const std::vector<std::string>& photos, const std::string& folder)> write;
    std::function<bool(const std::string& key)> mayChange;
    Check check;
};

std::string First(const ExifToolReport& report, const std::string& key)
{
    const auto it = report.find(key);
    return it == report.end() || it->second.empty() ? std::string() : it->second.front();
}

// New pixels: the size items there are state them, the old thumbnail is gone.
std::vector<std::string> StatesNewPixels(const ExifToolReport&, const ExifToolReport& after)
{
    std::vector<std::string> problems;
    for (const auto& [item, side] : {std::pair{"ExifIFD:ExifImageWidth", "File:ImageWidth"},
                                     std::pair{"ExifIFD:ExifImageHeight", "File:ImageHeight"}})
        if (after.count(item) && First(after, item) != First(after, side))
            problems.push_back(std::string(item) + " " + First(after, item) + " for " + First(after, side));
    for (const auto& [key, values] : after)
        if (key.rfind("IFD1:", 0) == 0)
            problems.push_back("thumbnail item " + key);
    return problems;
}

std::vector<std::string> NoCheck(const ExifToolReport&, const ExifToolReport&)
{
    return {};
}

std::string CopyInto(const std::string& photo, const std::string& folder, std::size_t i)
{
    const std::string path = folder + "/" + std::to_string(i) + ".jpg";
    fs::copy_file(photo, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    return path;
}

// Runs one at a time for each photo, a few photos at once.
std::vector<Written> EachPhoto(const std::vector<std::string>& photos, const std::string& folder,
                               const std::function<Written(const std::string& photo, std::size_t i,
                                                           const std::string& folder)>& write)
{
    std::vector<Written> out(photos.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < photos.size();)
            out[i] = write(photos[i], i, folder);
    };
    const unsigned lanes = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < lanes; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return out;
}

// The photo's pixels as the editor holds them, at most 800 on a side: the
// metadata a save carries does not depend on how many there are.
bool LoadPixels(const std::string& photo, CQLImage& image)
{
    CQLImageCodec codec;
    int w = 0, h = 0;
    return codec.CreateThumbnail(photo.c_str(), &image, 800, &w, &h, 0) != 0;
}

Written EditExif(const std::string& photo, std::size_t i, const std::string& folder, bool change)
{
    const std::string path = CopyInto(photo, folder, i);
    ExifInfo exif;
    if (!exif.ReadFromFile(path.c_str()))
        return {};
    if (change) {
        std::snprintf(exif.GetFields().artist, 256, "%s", "Someone Else");
        exif.GetFields().exposureTime = 1.0 / 320;
        exif.GetFields().hasExif = 1;
    }
    return {exif.WriteToFile(TRUE, path.c_str(), TRUE) == 1 ? path : std::string()};
}

// The codec writes the pixels, then the record goes into the new file.
Written SaveNew(const std::string& photo, const std::string& path, bool jpeg)
{
    ExifInfo exif;
    CQLImage image;
    if (!exif.ReadFromFile(photo.c_str()) || !LoadPixels(photo, image))
        return {};
    CQLImageCodec codec;
    const int saved = jpeg ? codec.SaveJpegFile(path.c_str(), &image, 192, 72) : codec.SaveFile(path.c_str(), &image);
    if (!saved || exif.WriteToFile(TRUE, path.c_str(), TRUE) != 1)
        return {};
    // A TIFF's strips moved behind the photo's block: its pixels read as written.
    if (!jpeg && !exiftest::SamePixels(image, path)) {
        ADD_FAILURE() << "pixels of " << photo;
        return {};
    }
    return {path};
}

// JPEG slimming writes the copy, then the photo's metadata goes into it.
Written SaveForWeb(const std::string& photo, const std::string& path)
{
    ExifInfo exif;
    CQLImage image, result;
    if (!exif.ReadFromFile(photo.c_str()) || !LoadPixels(photo, image))
        return {};
    JpegSlimSettings settings;
    settings.flags = JpegSlimSettings::kMeasure;
    settings.resizeMode = 3;
    settings.resizeLength = 400;
    if (!settings.SetPath(path.c_str()))
        return {};
    JpegSlimmingAlgorithm slimming;
    slimming.SetImages(&image, &result);
    if (slimming.Apply(&settings) != 0)
        return {};
    return {ExifJpegWriter::Apply(path.c_str(), exif) == 1 ? path : std::string()};
}

// The album's batch over the photos, a reduction to 800 first (how many
// pixels there are changes nothing of the metadata), then "Save" keeping the
// EXIF as a JPEG, or "Save for Web" with a scheme that includes it.
std::vector<Written> RunBatch(const std::vector<std::string>& photos, const std::string& folder, bool web)
{
    const std::string program = folder + "/program/";
    fs::create_directories(program + "SaveSet");
    JpegSlimSettings scheme;
    scheme.resizeLength = 400;
    scheme.includeExif = 1;
    SaveTspFile((program + "SaveSet/Web.tsp").c_str(), scheme);
    shelf::ActionTable table;
    shelf::BatchResources resources;
    shelf::BuildActionTable(program, table, resources);
    std::vector<int> chain;
    for (int id : {shelf::kResizeByLongSide, web ? shelf::kSaveForWeb : shelf::kSave})
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].id == id)
                chain.push_back(static_cast<int>(i));
    for (shelf::BatchAction& a : table) {
        if (a.id == shelf::kResizeByLongSide)
            static_cast<shelf::IntParam*>(a.Find("Long side"))->number = 800;
        if (a.id == shelf::kSave) {
            static_cast<shelf::EnumParam*>(a.Find("Format"))->index = 0;
            static_cast<shelf::EnumParam*>(a.Find("Keep EXIF info"))->index = 1;
        }
    }
    shelf::BatchRunner runner(table, resources);
    runner.SetChain(chain);
    runner.SetFiles(photos);
    shelf::BatchOutput output;
    output.folder = folder + "/out/";
    runner.SetOutput(output);
    std::vector<Written> out(photos.size());
    if (runner.Start(nullptr) != shelf::BatchCheck::Ok)
        return out;
    const shelf::BatchReport report = runner.Run();
    std::set<std::string> failed;
    for (const auto* list : {&report.loadFailures, &report.saveFailures, &report.exifFailures})
        for (const shelf::BatchFailure& f : *list)
            failed.insert(f.path);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::string& o = runner.Outputs()[i];
        const std::string path = web ? runner.WebPath(o) : o;
        if (!failed.count(o) && !failed.count(photos[i]) && fs::exists(path))
            out[i].path = path;
    }
    return out;
}

// A TIFF holds its own layout of the pixels, the JPEG's segments as its
// items (profile, XMP, IPTC, resources) and no JPEG comment, JFIF or maker
// segment of the JPEG kind; it states a resolution, the photo's where it has
// one.
bool TiffLayout(const std::string& key)
{
    static const std::set<std::string> keys = {
        "IFD0:SubfileType",     "IFD0:BitsPerSample",  "IFD0:Compression",      "IFD0:PhotometricInterpretation",
        "IFD0:StripOffsets",    "IFD0:SamplesPerPixel", "IFD0:RowsPerStrip",    "IFD0:StripByteCounts",
        "IFD0:PlanarConfiguration", "IFD0:Predictor",   "IFD0:ExtraSamples",    "IFD0:SampleFormat",
        "IFD0:YCbCrPositioning", "IFD0:YCbCrSubSampling", "IFD0:FillOrder",     "File:ExifByteOrder",
        "IFD0:YCbCrCoefficients", "IFD0:ReferenceBlackWhite", "File:Comment",
        "IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit"};
    const std::string group = GroupOf(key);
    // Offsets that exiftool counts from the file's start: the block starts
    // the file now, not a segment.
    const bool offset = key.size() > 17 && key.compare(key.size() - 17, 17, "PreviewImageStart") == 0;
    // IPTC2: exiftool reads a TIFF's IPTC record a second time among its
    // Photoshop resources. MetaIFD and its Kodak directories: a JPEG segment.
    // PhotoMechanic, Samsung: trailers after a JPEG's end, which a TIFF has not.
    static const std::set<std::string> groups = {"IPTC2", "MetaIFD", "KodakEffectsIFD", "KodakBordersIFD",
                                                 "PhotoMechanic", "Samsung"};
    return offset || groups.count(group) != 0 || keys.count(key) != 0 || group == "JFIF" || group == "JFXX" || group == "APP12" || group == "CIFF" ||
           group == "PictureInfo" || group == "Ducky" || group == "File";
}

std::vector<Way> Ways()
{
    const auto same = [](const std::string& key) { return RecordRule(key); };
    const auto newFile = [](const std::string& key) { return RecordRule(key) || NewPixels(key); };
    return {
        {"album tags",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             std::vector<std::string> copies;
             for (std::size_t i = 0; i < photos.size(); ++i)
                 copies.push_back(CopyInto(photos[i], folder, i));
             shelf::CTagSet working, opening;
             shelf::AddWorkingTag(working, "beach");
             const shelf::TagWriteReport report = shelf::ApplyTags(copies, working, opening, [](int) {});
             std::vector<Written> out;
             for (const std::string& c : copies) {
                 const bool left = std::count(report.skipped.begin(), report.skipped.end(), c) ||
                                   std::count(report.failed.begin(), report.failed.end(), c);
                 out.push_back({left ? std::string() : c});
             }
             return out;
         },
         same, NoCheck},
        {"Edit EXIF, nothing changed",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return EditExif(p, i, f, false);
             });
         },
         same, NoCheck},
        {"Edit EXIF, author and exposure changed",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return EditExif(p, i, f, true);
             });
         },
         [](const std::string& key) {
             return RecordRule(key) || key == "IFD0:Artist" || key == "ExifIFD:ExposureTime";
         },
         [](const ExifToolReport&, const ExifToolReport& after) {
             std::vector<std::string> problems;
             if (First(after, "IFD0:Artist") != "\"Someone Else\"")
                 problems.push_back("artist " + First(after, "IFD0:Artist"));
             if (First(after, "ExifIFD:ExposureTime") != "0.003125")
                 problems.push_back("exposure " + First(after, "ExifIFD:ExposureTime"));
             return problems;
         }},
        {"album quarter turn",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 const std::string path = CopyInto(p, f, i);
                 return Written{shelf::TurnJpeg(path, shelf::kTurnRight) != shelf::kTurnFailed ? path : ""};
             });
         },
         // The album shows stored pixels: once turned, a tag that would turn them again says 1.
         [](const std::string& key) { return Turned(key) || key == "IFD0:Orientation"; },
         [](const ExifToolReport& before, const ExifToolReport& after) {
             std::vector<std::string> problems = StatesNewPixels(before, after);
             const std::string was = First(before, "IFD0:Orientation");
             if (!was.empty() && First(after, "IFD0:Orientation") != (was == "0" ? was : "1"))
                 problems.push_back("orientation " + was + " became " + First(after, "IFD0:Orientation"));
             return problems;
         }},
        {"album turn upright by orientation",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 const std::string path = CopyInto(p, f, i);
                 int w = 0, h = 0;
                 CQLImageCodec::GetFileShape(path.c_str(), &w, &h);
                 const shelf::AutoTurn turn = shelf::AutoTurnJpeg(path, std::max(w, h), std::min(w, h));
                 return Written{turn.transform != 0 && turn.result != shelf::kTurnFailed ? path : ""};
             });
         },
         [](const std::string& key) { return RecordRule(key) || Turned(key) || key == "IFD0:Orientation"; },
         [](const ExifToolReport& before, const ExifToolReport& after) {
             std::vector<std::string> problems = StatesNewPixels(before, after);
             if (First(after, "IFD0:Orientation") != "1")
                 problems.push_back("orientation " + First(after, "IFD0:Orientation"));
             return problems;
         }},
        {"editor Save back",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 const std::string path = CopyInto(p, f, i);
                 return SaveNew(path, path, true);
             });
         },
         newFile, StatesNewPixels},
        {"editor save as JPEG",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return SaveNew(p, f + "/" + std::to_string(i) + ".jpg", true);
             });
         },
         newFile, StatesNewPixels},
        {"editor save as TIFF",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return SaveNew(p, f + "/" + std::to_string(i) + ".tif", false);
             });
         },
         [](const std::string& key) { return RecordRule(key) || NewPixels(key) || TiffLayout(key); },
         [](const ExifToolReport& before, const ExifToolReport& after) {
             // The photo's resolution is the TIFF's, not the codec's 72.
             std::vector<std::string> problems;
             for (const char* key : {"IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit"})
                 if (before.count(key) && First(before, key) != First(after, key))
                     problems.push_back(std::string(key) + " " + First(after, key));
             return problems;
         }},
        {"editor Save for web",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return SaveForWeb(p, f + "/" + std::to_string(i) + ".jpg");
             });
         },
         newFile, StatesNewPixels},
        {"batch Save keeping EXIF",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return RunBatch(photos, folder, false);
         },
         newFile, StatesNewPixels},
        {"batch Save for Web",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return RunBatch(photos, folder, true);
         },
         newFile, StatesNewPixels},
    };
}

// An offset that led past the EXIF segment still does: in a TIFF, whose
// block starts the file, exiftool looks for it in the file, and words the
// same fault otherwise (a maker-note entry's value, a directory).
bool SameFaultInATiff(const ExifToolReport& before, const std::string& problem)
{
    const auto warned = before.find("ExifTool:Warning");
    const auto had = [&](const std::string& start, const std::string& end) {
        return warned != before.end() &&
               std::any_of(warned->second.begin(), warned->second.end(), [&](const std::string& w) {
                   return w.rfind(start, 0) == 0 && w.size() >= end.size() &&
                          w.compare(w.size() - end.size(), end.size(), end) == 0;
               });
    };
    const auto is = [&](const std::string& start, const std::string& end) {
        return problem.rfind(start, 0) == 0 && problem.size() >= end.size() &&
               problem.compare(problem.size() - end.size(), end.size(), end) == 0;
    };
    return (is("warning \"[minor] Error reading value for MakerNotes entry ", "\"") &&
            had("\"[minor] Bad offset for MakerNotes ", "\"")) ||
           (is("warning \"Bad ", " directory\"") && had("\"Bad ", " SubDirectory start\""));
}

class ExifToolTable : public ::testing::TestWithParam<int> {};

TEST_P(ExifToolTable, KeepsEverythingItWasNotAskedToChange)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const Way way = Ways()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(way.name);
    const fs::path folder = fs::temp_directory_path() / ("exiftool-table-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(GetParam()));
    fs::remove_all(folder);
    fs::create_directories(folder / "made");
    std::vector<std::string> photos = CorpusJpegs();
    for (const std::string& made : othersource::MadePhotos((folder / "made").string()))
        photos.push_back(made);
    const std::vector<exiftest::ExifToolReport> before = exiftest::ExifToolReports(photos);
    const std::vector<Written> written = way.write(photos, folder.string());
    std::vector<std::string> paths;
    for (const Written& w : written)
        if (!w.path.empty())
            paths.push_back(w.path);
    const std::vector<exiftest::ExifToolReport> afterRead = exiftest::ExifToolReports(paths);
    std::size_t next = 0, kept = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (written[i].path.empty())
            continue;
        SCOPED_TRACE(photos[i]);
        const ExifToolReport& after = afterRead[next++];
        std::vector<std::string> changed = exiftest::ExifToolDifferences(before[i], after, way.mayChange);
        changed.erase(std::remove_if(changed.begin(), changed.end(),
                                     [&](const std::string& p) { return SameFaultInATiff(before[i], p); }),
                      changed.end());
        for (const std::string& problem : way.check(before[i], after))
            changed.push_back(problem);
        EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
        kept += changed.empty();
    }
    std::printf("%s: %zu of %zu written keep everything (%zu photos)\n", way.name, kept, paths.size(),
                photos.size());
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, ExifToolTable, ::testing::Range(0, 11));

} // namespace
