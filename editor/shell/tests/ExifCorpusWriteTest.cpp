// Every way a camera photo of the shared corpus gets written, compared with
// what the exiv2 program prints for it before and after: only the items the
// write means to change may differ.
#include "editor/shell/ExifInfo.h"

#include "ExifTestSupport.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace exiftest;

// The old pixels' small pictures, which new pixels drop: the thumbnail, and
// a maker note's preview stored after the picture.
bool IsThumbnail(const std::string& key)
{
    // A starts-with test: rfind from position 0 can only match at the start, so any key beginning
    // "Exif.Thumbnail." counts, plus the one named maker-note key.
    return key.rfind("Exif.Thumbnail.", 0) == 0 || key == "Exif.Minolta.ThumbnailLength";
}

// The four items that state the picture's width and height, which a write with new pixels may
// restate.
bool IsSize(const std::string& key)
{
    return key == "Exif.Photo.PixelXDimension" || key == "Exif.Photo.PixelYDimension" ||
           key == "Exif.Image.ImageWidth" || key == "Exif.Image.ImageLength";
}

// What one write produced, read back by the test; width stays 0 when a write reports no shape, and
// then the size checks are skipped.
struct Written {
    std::string path;    // the file written
    bool kept = true;    // the write worked
    bool pixels = true;  // the compressed pixels are the photo's own
    int width = 0, height = 0;
};

// One way of writing, paired with the keys it is allowed to change; the test runs each of these
// once over every readable corpus photo.
struct WritePath {
    const char* name;
    std::function<Written(const fs::path& photo, const std::string& folder)> write;
    std::function<bool(const std::string& key)> mayChange; // beyond MayChangeOnEveryWrite
};

// Each photo has its own folder, so the fixed name photo.jpg never clashes between threads.
std::string CopyOf(const fs::path& photo, const std::string& folder)
{
    const std::string path = folder + "/photo.jpg";
    fs::copy_file(photo, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add); // the corpus is read-only
    return path;
}

// The photo's pixels saved as a new file by the codec, then its EXIF record
// written into it, as the editor's Save As and the batch do.
Written SaveAsNewFile(const fs::path& photo, const std::string& path, int scale, BOOL always)
{
    Written w;
    w.path = path;
    // The codec re-encodes the picture, so its compressed segments are not compared with the
    // photo's.
    w.pixels = false;
    ExifInfo exif;
    CQLImageCodec codec;
    CQLImage image, scaled;
    // Both the EXIF record and the pixels are taken from the source before anything is saved; for
    // Save over the photo the source and target are the same file, so this order lets the old
    // record outlive the overwrite. On failure width stays 0 and kept is false.
    if (!exif.ReadFromFile(photo.c_str()) || !codec.LoadFile(photo.c_str(), &image)) {
        w.kept = false;
        return w;
    }
    UINT width = 0, height = 0;
    image.GetSize(&width, &height);
    const CQLImage* out = &image;
    if (scale > 1) {
        // Integer division: a 4000 by 3000 photo at scale 2 becomes 2000 by 1500, and an odd 4001
        // rounds down to 2000.
        codec.Resample(&image, &scaled, int(width) / scale, int(height) / scale, 1);
        out = &scaled;
    }
    // The size is read again from the image actually written, so the later check compares against
    // the scaled size.
    out->GetSize(&width, &height);
    w.width = int(width);
    w.height = int(height);
    // Any extension but .jpg, the .tif case included, goes through the codec's general SaveFile;
    // only .jpg uses SaveJpegFile.
    const bool png = fs::path(path).extension() != ".jpg";
    // Short-circuit: the EXIF record is written only once the pixels are saved, and both steps
    // must succeed.
    w.kept = (png ? codec.SaveFile(path.c_str(), out) : codec.SaveJpegFile(path.c_str(), out, 90, 72)) != 0 &&
             exif.WriteToFile(TRUE, path.c_str(), always) == 1;
    return w;
}

std::vector<WritePath> WritePaths()
{
    auto none = [](const std::string&) { return false; };
    // A write with new pixels may drop the thumbnails and restate the sizes, nothing more.
    auto newPixels = [](const std::string& key) { return IsThumbnail(key) || IsSize(key); };
    return {
        {"tags written in place",
         [](const fs::path& photo, const std::string& folder) {
             Written w;
             w.path = CopyOf(photo, folder);
             ExifInfo exif;
             w.kept = exif.ReadFromFile(w.path.c_str()) == 1;
             // Changes only the private text, so only the shared keys may differ; pixels stays
             // true and the compressed data must come out unchanged.
             std::strcpy(exif.GetPrivateText(), "holiday beach");
             w.kept = w.kept && exif.WriteToFile(TRUE, w.path.c_str(), TRUE) == 1;
             return w;
         },
         none},
        {"Edit EXIF of the artist",
         [](const fs::path& photo, const std::string& folder) {
             Written w;
             w.path = CopyOf(photo, folder);
             ExifInfo exif;
             w.kept = exif.ReadFromFile(w.path.c_str()) == 1;
             std::strcpy(exif.GetFields().artist, "Someone Else");
             // Set by hand, since a read leaves the flag at 0 when the photo has none of the
             // fields that set it.
             exif.GetFields().hasExif = 1;
             w.kept = w.kept && exif.WriteToFile(TRUE, w.path.c_str(), TRUE) == 1;
             return w;
         },
         [](const std::string& key) { return key == "Exif.Image.Artist"; }},
        {"automatic rotation",
         [](const fs::path& photo, const std::string& folder) {
             Written w;
             w.path = CopyOf(photo, folder);
             ExifInfo exif;
             w.kept = exif.ReadFromFile(w.path.c_str()) == 1;
             // Only orientations 6 and 8 are turned, 6 with transform 1 and 8 with transform 3;
             // any other photo returns untouched with pixels still true, so its compressed data
             // must match and width 0 skips the size checks.
             const WORD orientation = exif.GetOrientation();
             if (orientation != 6 && orientation != 8)
                 return w; // nothing to turn
             w.pixels = false;
             w.kept = w.kept && CQLImageCodec::LosslessJPGTransform(w.path.c_str(), orientation == 6 ? 1 : 3) != 0;
             // Once the pixels are turned the tag is set to 1, which is why Exif.Image.Orientation
             // may change on this path.
             exif.SetOrientation(1);
             w.kept = w.kept && exif.WriteToFile(TRUE, w.path.c_str(), TRUE) == 1;
             // The shape comes from the turned file, so a 4000 by 3000 photo marked 6 must then
             // state 3000 by 4000 in its size items.
             CQLImageCodec::GetFileShape(w.path.c_str(), &w.width, &w.height);
             return w;
         },
         [](const std::string& key) { return IsThumbnail(key) || IsSize(key) || key == "Exif.Image.Orientation"; }},
        {"quarter turn by hand",
         [](const fs::path& photo, const std::string& folder) {
             Written w;
             w.path = CopyOf(photo, folder);
             w.pixels = false;
             // Turns the pixels without touching the EXIF record, so Orientation itself must stay
             // as it was.
             w.kept = CQLImageCodec::LosslessJPGTransform(w.path.c_str(), 1) != 0;
             CQLImageCodec::GetFileShape(w.path.c_str(), &w.width, &w.height);
             int width = 0, height = 0;
             CQLImageCodec::GetFileShape(photo.c_str(), &width, &height);
             w.kept = w.kept && w.width == height && w.height == width; // no row or column lost
             return w;
         },
         [](const std::string& key) { return IsThumbnail(key) || IsSize(key); }},
        {"Save As JPEG",
         [](const fs::path& photo, const std::string& folder) {
             return SaveAsNewFile(photo, folder + "/saved.jpg", 1, TRUE);
         },
         newPixels},
        {"Save over the photo",
         [](const fs::path& photo, const std::string& folder) {
             // Source and target are the same copy, overwritten by the save.
             return SaveAsNewFile(CopyOf(photo, folder), folder + "/photo.jpg", 1, TRUE);
         },
         newPixels},
        {"Save As PNG",
         [](const fs::path& photo, const std::string& folder) {
             return SaveAsNewFile(photo, folder + "/saved.png", 1, TRUE);
         },
         newPixels},
        {"Save for editing as TIFF",
         [](const fs::path& photo, const std::string& folder) {
             return SaveAsNewFile(photo, folder + "/saved.tif", 1, TRUE);
         },
         [](const std::string& key) {
             // The TIFF writer's own items that lay out its pixels and state
             // their resolution; XMP, IPTC, ICC and Photoshop resources as
             // TIFF items.
             static const std::set<std::string> tiff = {
                 "Exif.Image.BitsPerSample",    "Exif.Image.Compression",      "Exif.Image.PhotometricInterpretation",
                 "Exif.Image.StripOffsets",     "Exif.Image.SamplesPerPixel",  "Exif.Image.RowsPerStrip",
                 "Exif.Image.StripByteCounts",  "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",
                 "Exif.Image.XResolution",      "Exif.Image.YResolution",      "Exif.Image.ResolutionUnit",
                 "Exif.Image.YCbCrPositioning", "Exif.Image.XMLPacket",        "Exif.Image.IPTCNAA",
                 "Exif.Image.InterColorProfile", "Exif.Image.ImageResources"};
             return IsThumbnail(key) || IsSize(key) || tiff.count(key) != 0;
         }},
        {"batch resize keeping EXIF",
         [](const fs::path& photo, const std::string& folder) {
             // Half size, and passes FALSE where every other write passes TRUE.
             return SaveAsNewFile(photo, folder + "/small.jpg", 2, FALSE);
         },
         newPixels},
    };
}

TEST(ExifCorpusWrite, EveryWriteKeepsWhatItDidNotChange)
{
    const std::vector<std::string> photos = CameraPhotos();
    if (photos.empty())
        GTEST_SKIP() << "no corpus";
    if (!HasExiv2Program())
        GTEST_SKIP() << "the exiv2 program is not installed";
    // One exiv2 run dumps every photo before any write; a photo whose dump is empty is skipped by
    // all three loops below, which keeps paths and the later dumps in step.
    const std::vector<MetadataDump> before = DumpMetadata(photos);
    for (const WritePath& way : WritePaths()) {
        SCOPED_TRACE(way.name);
        // A fresh folder for each write path, removed with everything in it when the loop body
        // ends.
        TempFolder dir;
        // Sized up front so each thread fills only its own slot and the vector never reallocates;
        // no lock is needed.
        std::vector<Written> written(photos.size());
        std::vector<std::string> paths;
        // Four photos at a time: the phones' photos take a while to save.
        std::atomic<std::size_t> taken{0};
        auto work = [&] {
            // taken++ hands each index to exactly one thread; a thread stops once the counter
            // passes the last photo.
            for (std::size_t i; (i = taken++) < photos.size();) {
                if (before[i].empty())
                    continue; // metadata that no one can read: nothing to keep
                const std::string folder = dir.File(std::to_string(i));
                fs::create_directory(folder);
                written[i] = way.write(photos[i], folder);
            }
        };
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back(work);
        for (std::thread& worker : workers)
            worker.join();
        for (std::size_t i = 0; i < photos.size(); ++i) {
            if (before[i].empty())
                continue;
            // ASSERT ends the whole test at the first failed write, not just this photo.
            ASSERT_TRUE(written[i].kept) << photos[i];
            paths.push_back(written[i].path);
        }
        // A second exiv2 run over the written files, in the same order as paths.
        const std::vector<MetadataDump> dumps = DumpMetadata(paths);
        std::size_t next = 0;
        for (std::size_t i = 0; i < photos.size(); ++i) {
            if (before[i].empty())
                continue;
            SCOPED_TRACE(photos[i]);
            const Written& w = written[i];
            // next advances only for photos kept above, so dumps[next] belongs to photo i.
            const MetadataDump& after = dumps[next++];
            // A key counts as changed when it is missing on one side or its values differ, unless
            // the shared list or this write path allows it.
            const std::vector<std::string> changed = ChangedKeys(before[i], after, [&](const std::string& key) {
                return MayChangeOnEveryWrite(key) || way.mayChange(key);
            });
            EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
            if (w.pixels) {
                // Compares every segment but APPn and COM, plus the scan to the end of file, so
                // metadata may move but the compressed picture may not.
                EXPECT_TRUE(JpegPixelSegments(w.path) == JpegPixelSegments(photos[i]));
            }
            // The size items that there are state the pixels written.
            if (w.width > 0) {
                // Only items present after the write are checked; exiv2 prints each as one decimal
                // value, so a 2000-wide write must show exactly "2000".
                for (const auto& [key, side] : {std::pair{"Exif.Photo.PixelXDimension", w.width},
                                                std::pair{"Exif.Photo.PixelYDimension", w.height}}) {
                    const auto it = after.find(key);
                    if (it != after.end()) {
                        EXPECT_EQ(it->second, std::vector<std::string>{std::to_string(side)}) << key;
                    }
                }
                // A write that reports a shape has made new pixels, so it must leave no thumbnail
                // pointer behind.
                EXPECT_EQ(after.count("Exif.Thumbnail.JPEGInterchangeFormat"), 0u);
            }
        }
    }
}

} // namespace
