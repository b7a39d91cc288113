/*
 * Builds the benchmark photo tree for a shape once per process and caches its path. It first
 * writes `shape.distinct` JPEGs under "originals/", each with its own tone shift and EXIF. When
 * property files are asked for, it also builds an album entry for each of them. It then spreads
 * `shape.files` names round-robin over the "dNN/" folders as hard links to those photos, and can
 * write each folder's property file from renamed copies of the entries.
 */
#include "PhotoTree.h"

#include "BenchSupport.h"
#include "album/shell/AnalyseWork.h"
#include "album/shell/PhotoEntry.h"
#include "editor/shell/ExifInfo.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

std::string distinctPhoto(const std::string& folder, int k, int side)
{
    // Writes photo k at side by side*3/4 pixels, then stamps EXIF fields derived from k into the
    // saved file.
    const std::string path = folder + "photo" + std::to_string(k) + ".jpg";
    CQLImage image;
    MakeSyntheticPhoto(image, static_cast<unsigned>(side), static_cast<unsigned>(side * 3 / 4));
    // A different tone per photo, so that tone searches split them.
    const int lift = (k * 37) % 160 - 60;
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    for (UINT y = 0; y < h; ++y) {
        BYTE* p = image.GetBuffer(0, static_cast<int>(y));
        // Each row holds 4 bytes a pixel; the fourth byte is left unchanged and the rest shift by
        // the clamped lift.
        for (UINT x = 0; x < w * 4; ++x)
            if (x % 4 != 3)
                p[x] = static_cast<BYTE>(std::clamp(p[x] + lift, 0, 255));
    }
    CQLImageCodec codec;
    codec.SaveJpegFile(path.c_str(), &image, 85, 72);
    ExifInfo exif;
    ExifFields& f = exif.GetFields();
    f.hasExif = 1;
    // k=3 gives "Canon EOS 3" and k=30 gives "Camera 30".
    std::snprintf(f.model, sizeof f.model, "%s %d", k < 25 ? "Canon EOS" : "Camera", k);
    f.fNumber = k % 2 ? 5.6 : 2.8;
    f.exposureTime = 1.0 / (30 + k);
    f.isoSpeed = static_cast<short>(100 * (1 + k % 4));
    f.flash = 0;
    f.focalLength = (k % 7 + 1) * 15;
    f.subjectDistance = 0.5 * (1 + k % 20);
    // Month and day cycle with k, as 1+k%12 and 1+k%28.
    std::snprintf(f.dateTime, sizeof f.dateTime, "2004:%02d:%02d 10:20:30", 1 + k % 12, 1 + k % 28);
    exif.WriteToFile(FALSE, path.c_str(), TRUE);
    return path;
}

// The entry the album's folder cache would keep for the photo.
std::unique_ptr<shelf::PhotoEntry> entryOf(const std::string& path)
{
    // Fills the entry from a thumbnail, its size and histogram, the file's EXIF and its size, then
    // marks the thumbnail as done.
    auto entry = std::make_unique<shelf::PhotoEntry>();
    CQLImageCodec codec;
    shelf::ThumbnailResult thumb;
    shelf::MakeThumbnail(codec, path.c_str(), 1, thumb);
    entry->m_thumb = std::move(thumb.thumb);
    entry->m_info.nWidth = thumb.width;
    entry->m_info.nHeight = thumb.height;
    std::memcpy(entry->m_info.histogram, thumb.histogram, sizeof thumb.histogram);
    shelf::PhotoInfoResult info;
    shelf::ReadPhotoInfo(path.c_str(), info);
    shelf::ApplyPhotoInfo(info, entry->m_info);
    entry->m_info.nFileSize = static_cast<std::int32_t>(std::filesystem::file_size(path));
    entry->m_info.nThumbState = shelf::kThumbDone;
    return entry;
}

} // namespace

const std::string& PhotoTree(const PhotoTreeShape& shape)
{
    // Keyed on every shape field; a map's nodes stay put, so returned references stay valid across
    // later calls.
    static std::map<std::tuple<int, int, int, int, bool>, std::string> made;
    const auto key = std::make_tuple(shape.files, shape.distinct, shape.folders, shape.side, shape.propertyFiles);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    // The map's size numbers each new shape's tree, so shapes never share a folder.
    const std::string root = BenchFolder() + "/tree" + std::to_string(made.size()) + "/";
    const std::string originals = root + "originals/";
    std::filesystem::create_directories(originals);
    std::vector<std::string> sources;
    std::vector<std::unique_ptr<shelf::PhotoEntry>> entries;
    for (int k = 0; k < shape.distinct; ++k) {
        sources.push_back(distinctPhoto(originals, k, shape.side));
        if (shape.propertyFiles)
            entries.push_back(entryOf(sources.back()));
    }
    const std::string photos = root + "photos/";
    for (int d = 0; d < shape.folders; ++d) {
        char folderName[16];
        std::snprintf(folderName, sizeof folderName, "d%02d/", d);
        const std::string folder = photos + folderName;
        std::filesystem::create_directories(folder);
        shelf::PhotoEntries folderEntries;
        // Files go round-robin: with 10 folders, file 23 lands in d03 and links to distinct photo
        // 23%50 = 23.
        for (int i = d; i < shape.files; i += shape.folders) {
            char name[24];
            std::snprintf(name, sizeof name, "p%05d.jpg", i);
            const int k = i % shape.distinct;
            ::link(sources[static_cast<std::size_t>(k)].c_str(), (folder + name).c_str());
            if (shape.propertyFiles) {
                auto e = std::make_unique<shelf::PhotoEntry>();
                // Copies the distinct photo's record under the link's name, so each property
                // record matches its file without decoding it again.
                e->m_info = entries[static_cast<std::size_t>(k)]->m_info;
                std::snprintf(e->m_info.szFileName, sizeof e->m_info.szFileName, "%s", name);
                e->m_thumb.DuplicateFrom(&entries[static_cast<std::size_t>(k)]->m_thumb);
                folderEntries.push_back(std::move(e));
            }
        }
        if (shape.propertyFiles)
            shelf::SavePropertyRecords(folder + shelf::kPropertyFileName, folderEntries);
    }
    // The cached path is the "photos/" folder, not the tree root that also holds "originals/".
    return made.emplace(key, photos).first->second;
}
