// Every camera JPEG of the corpus through every way the suite writes a
// photo's metadata, read before and after by exiftool (which decodes every
// maker's notes and checks their inner offsets): each write changes only the
// items its own list names, and brings no new warning.
#include "album/shell/LosslessTurns.h"
#include "album/shell/TagSet.h"
#include "album/tools/TagEditing.h"
#include "algorithms/JpegSlimSettings.h"
#include "algorithms/JpegSlimmingAlgorithm.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/ExifJpegWriter.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One file as exiftool reports it: each "Group:Tag" with its values as
// exiftool prints them (several where a group holds a tag more than once).
using Report = std::map<std::string, std::vector<std::string>>;

bool HasExifTool()
{
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

// The files' reports from one run of exiftool, in the order given.
std::vector<Report> ReadReports(const std::vector<std::string>& paths)
{
    std::vector<Report> reports(paths.size());
    if (paths.empty())
        return reports;
    const fs::path list = fs::temp_directory_path() / ("exiftool-args-" + std::to_string(::getpid()));
    {
        std::FILE* f = std::fopen(list.c_str(), "w");
        for (const std::string& p : paths)
            std::fprintf(f, "%s\n", p.c_str());
        std::fclose(f);
    }
    const std::string command = "exiftool -q -j -a -G1 -n -e -charset filename=utf8 -@ '" + list.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[65536];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    if (pipe)
        ::pclose(pipe);
    fs::remove(list);

    // exiftool's JSON: an array of flat objects; a value is kept as its text.
    std::size_t at = 0;
    auto skipBlank = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    auto readString = [&] {
        std::string s;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\')
                s += text[at++];
            s += text[at];
        }
        ++at;
        return s;
    };
    auto readValue = [&] {
        const std::size_t start = at;
        int depth = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                readString();
                --at;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        return text.substr(start, at - start);
    };
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < paths.size(); ++i)
        index[paths[i]] = i;
    skipBlank();
    if (at < text.size() && text[at] == '[')
        ++at;
    for (;;) {
        skipBlank();
        if (at >= text.size() || text[at] != '{')
            break;
        ++at;
        Report report;
        std::string source;
        for (;;) {
            skipBlank();
            if (at >= text.size() || text[at] == '}')
                break;
            const std::string key = readString();
            skipBlank();
            ++at; // ':'
            skipBlank();
            std::string value = readValue();
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
                value.pop_back();
            if (key == "SourceFile")
                source = value.size() >= 2 ? value.substr(1, value.size() - 2) : value;
            else
                report[key].push_back(value);
            skipBlank();
            if (at < text.size() && text[at] == ',')
                ++at;
        }
        ++at;
        skipBlank();
        if (at < text.size() && text[at] == ',')
            ++at;
        if (const auto it = index.find(source); it != index.end())
            reports[it->second] = std::move(report);
    }
    return reports;
}

std::string GroupOf(const std::string& key)
{
    return key.substr(0, key.find(':'));
}

// What says where and when the file is, not what it holds.
bool IsFileState(const std::string& key)
{
    return GroupOf(key) == "System" || key == "ExifTool:ExifToolVersion" || key == "ExifTool:Warning";
}

// The items and warnings that differ, less those that may.
std::vector<std::string> Differences(const Report& before, const Report& after,
                                     const std::function<bool(const std::string&)>& mayChange)
{
    std::vector<std::string> changed;
    std::set<std::string> keys;
    for (const auto& [key, values] : before)
        keys.insert(key);
    for (const auto& [key, values] : after)
        keys.insert(key);
    for (const std::string& key : keys) {
        if (IsFileState(key) || mayChange(key))
            continue;
        // A photo without an EXIF block that gets an item gets a block.
        if (key == "File:ExifByteOrder" && !before.count(key))
            continue;
        const auto a = before.find(key);
        const auto b = after.find(key);
        if (a == before.end() || b == after.end() || a->second != b->second)
            changed.push_back(key);
    }
    // No warning that the photo did not have: a damaged maker note, an offset
    // that leads nowhere.
    const auto warned = before.find("ExifTool:Warning");
    if (const auto now = after.find("ExifTool:Warning"); now != after.end())
        for (const std::string& w : now->second)
            if (warned == before.end() ||
                std::find(warned->second.begin(), warned->second.end(), w) == warned->second.end())
                changed.push_back("warning " + w);
    return changed;
}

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

// New pixels: their size, the thumbnail of the old ones, how they are coded.
bool NewPixels(const std::string& key)
{
    static const std::set<std::string> coding = {"File:ImageWidth", "File:ImageHeight", "File:EncodingProcess",
                                                 "File:YCbCrSubSampling", "File:ColorComponents",
                                                 "File:BitsPerSample"};
    const std::string group = GroupOf(key);
    // The multi-picture index points at pictures after the old file's end,
    // and the Adobe segment tells how the old pixels were coded.
    return SizeItem(key) || group == "IFD1" || group == "MPF0" || group == "MPImage1" || group == "MPImage2" ||
           group == "Adobe" || coding.count(key) != 0;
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

struct Way {
    const char* name;
    // Writes the photos into folder; one entry per photo.
    std::function<std::vector<Written>(const std::vector<std::string>& photos, const std::string& folder)> write;
    std::function<bool(const std::string& key)> mayChange;
};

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
    return {saved && exif.WriteToFile(TRUE, path.c_str(), TRUE) == 1 ? path : std::string()};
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
         same},
        {"Edit EXIF, nothing changed",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return EditExif(p, i, f, false);
             });
         },
         same},
        {"Edit EXIF, author and exposure changed",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return EditExif(p, i, f, true);
             });
         },
         [](const std::string& key) {
             return RecordRule(key) || key == "IFD0:Artist" || key == "ExifIFD:ExposureTime";
         }},
        {"album quarter turn",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 const std::string path = CopyInto(p, f, i);
                 return Written{shelf::TurnJpeg(path, shelf::kTurnRight) != shelf::kTurnFailed ? path : ""};
             });
         },
         Turned},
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
         [](const std::string& key) { return RecordRule(key) || Turned(key) || key == "IFD0:Orientation"; }},
        {"editor Save back",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 const std::string path = CopyInto(p, f, i);
                 return SaveNew(path, path, true);
             });
         },
         newFile},
        {"editor save as JPEG",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return SaveNew(p, f + "/" + std::to_string(i) + ".jpg", true);
             });
         },
         newFile},
        {"editor Save for web",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 return SaveForWeb(p, f + "/" + std::to_string(i) + ".jpg");
             });
         },
         newFile},
        {"batch Save keeping EXIF",
         [](const std::vector<std::string>& photos, const std::string& folder) {
             return EachPhoto(photos, folder, [](const std::string& p, std::size_t i, const std::string& f) {
                 ExifInfo exif;
                 CQLImage image;
                 if (!exif.ReadFromFile(p.c_str()) || !LoadPixels(p, image))
                     return Written{};
                 CQLImageCodec codec;
                 BYTE* encoded = nullptr;
                 DWORD length = 0;
                 if (!codec.SaveToJpegMem(&encoded, &length, &image, 90))
                     return Written{};
                 std::vector<BYTE> out;
                 const int done = exif.WriteToMemory(TRUE, encoded, length, out);
                 const std::string path = f + "/" + std::to_string(i) + ".jpg";
                 std::FILE* file = std::fopen(path.c_str(), "wb");
                 std::fwrite(out.empty() ? encoded : out.data(), 1, out.empty() ? length : out.size(), file);
                 std::fclose(file);
                 delete[] encoded;
                 return Written{done == 1 ? path : ""};
             });
         },
         newFile},
    };
}

class ExifToolTable : public ::testing::TestWithParam<int> {};

TEST_P(ExifToolTable, KeepsEverythingItWasNotAskedToChange)
{
    const std::vector<std::string> photos = CorpusJpegs();
    if (photos.empty())
        GTEST_SKIP() << "no corpus";
    if (!HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const Way way = Ways()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(way.name);
    const fs::path folder = fs::temp_directory_path() / ("exiftool-table-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(GetParam()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<Report> before = ReadReports(photos);
    const std::vector<Written> written = way.write(photos, folder.string());
    std::vector<std::string> paths;
    for (const Written& w : written)
        if (!w.path.empty())
            paths.push_back(w.path);
    const std::vector<Report> afterRead = ReadReports(paths);
    std::size_t next = 0, kept = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (written[i].path.empty())
            continue;
        SCOPED_TRACE(photos[i]);
        const std::vector<std::string> changed = Differences(before[i], afterRead[next++], way.mayChange);
        EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
        kept += changed.empty();
    }
    std::printf("%s: %zu of %zu written keep everything (%zu photos)\n", way.name, kept, paths.size(),
                photos.size());
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, ExifToolTable, ::testing::Range(0, 9));

} // namespace
