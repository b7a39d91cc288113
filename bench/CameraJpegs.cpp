/*
 * Makes camera-size test JPEGs once per folder name and caches their paths in a static map keyed
 * by that name. Each file is a 4000 x 3000 window cut from one wider synthetic image, shifted one
 * pixel per index, so no two photos are identical. A corpus photo's EXIF is copied into every file
 * when that corpus file can be read.
 */
#include "CameraJpegs.h"

#include "BenchSupport.h"
#include "editor/shell/ExifInfo.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <cstring>
#include <filesystem>
#include <map>

const std::vector<std::string>& CameraJpegs(const std::string& folder, int count)
{
    static std::map<std::string, std::vector<std::string>> made;
    std::vector<std::string>& out = made[folder];
    // A folder already made is returned as it is, whatever count this call asks for.
    if (!out.empty())
        return out;
    const std::string path = BenchFolder() + "/" + folder + "/";
    std::filesystem::create_directories(path);
    CQLImage base, photo;
    // The base is count pixels wider so every window fits. With count 100 it is 4100 wide, and the
    // last window starts at x 99 and ends at 4098.
    MakeSyntheticPhoto(base, kCameraJpegWidth + static_cast<unsigned>(count), kCameraJpegHeight);
    ExifInfo exif;
    const bool haveExif = exif.ReadFromFile(QUILLO_CORPUS_DIR "/exif-samples/jpg/Canon_40D.jpg") != 0;
    CQLImageCodec codec;
    for (int i = 0; i < count; ++i) {
        photo.Create(kCameraJpegWidth, kCameraJpegHeight);
        for (unsigned y = 0; y < kCameraJpegHeight; ++y)
            std::memcpy(photo.GetBuffer(0, static_cast<int>(y)), base.GetBuffer(i, static_cast<int>(y)),
                        kCameraJpegWidth * 4);
        const std::string file = path + "photo" + std::to_string(i) + ".jpg";
        codec.SaveJpegFile(file.c_str(), &photo, 92, 72);
        if (haveExif)
            exif.WriteToFile(TRUE, file.c_str(), FALSE);
        out.push_back(file);
    }
    return out;
}
