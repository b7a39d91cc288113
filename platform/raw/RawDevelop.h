// Stateless RAW development for any thread: each call has its thread's own
// LibRaw object, emptied after it. Files with a side over 65535 or over 500 megapixels are refused
// before their data are unpacked; LibRaw's errors and exceptions become
// failures.
#pragma once

#include "platform/win/WinTypes.h"

#include <memory>
#include <string>

class C16BitBitmap;
class CQLImage;
class LibRaw;

// The size of the developed picture (after the camera's orientation), read
// without decoding. false when the file is not a RAW LibRaw knows.
bool RawFileShape(const char* path, int& width, int& height);
// Whether LibRaw takes the file for a camera RAW it knows, whatever its
// size; read no further than its headers.
bool IsRawFile(const char* path);

// Develops at the best quality (AHD) with the camera's white balance into a
// linear 16-bit bitmap, the camera's orientation applied; half develops at
// half size (quick). *mosaic (when given) tells whether the data needed
// interpolation; such results are brightened as CRawParser::UniformImage does.
bool DevelopRawFile(const char* path, bool half, C16BitBitmap& out, bool* mosaic = nullptr);

// DevelopRawFile, then ConvertRawTo8Bit (sharpened for mosaic data).
bool LoadRawAs8Bit(const char* path, bool half, CQLImage& image);

// CRawParser::LoadThumbnail's results: 0 thumbnail in image, 1 not a RAW
// format, 2 no thumbnail, 3 a thumbnail of an unsupported kind, 4 error.
int LoadRawThumbnail(const char* path, CQLImage& image);

// Brightens so that 1 % of the pixels reach full scale in their brightest
// channel; never darkens. On all cores.
void UniformRawImage(C16BitBitmap& bitmap);
// n words each to min(65535, (v scale) >> 16): the step of UniformRawImage.
void ScaleWords(WORD* v, std::size_t n, unsigned scale);

// What a developed file's EXIF says of its shooting.
struct RawShootingData {
    char make[64] = {};
    char model[64] = {};
    WORD flash = 0;
    WORD iso = 0;
    float exposure = 0;
    float fNumber = 0;
    float focalLength = 0;
    char dateTime[20] = {};
};

// Writes the shooting data into an encoded JPEG (or TIFF) in memory; false,
// bytes unchanged, when there is no make or they cannot be written.
bool AddRawShootingData(std::string& bytes, bool jpeg, const RawShootingData& shot);

// One file developed on the calling thread with its own LibRaw object, by
// the steps of CRawParser's load, development at the best quality (AHD) and
// copy, with the same results, so that files can develop side by side.
class RawFileDevelopment {
public:
    RawFileDevelopment();
    ~RawFileDevelopment();
    RawFileDevelopment(const RawFileDevelopment&) = delete;
    RawFileDevelopment& operator=(const RawFileDevelopment&) = delete;

    // As CRawParser::LoadCCDDataOnly: 0 not a RAW that can be read, 1 mosaic
    // data, 2 data without a mosaic. autoBalance as CRawParser::SetAutoBalance.
    int Open(const char* path, int autoBalance);
    // Develops; false when it failed (it may be tried again).
    bool Process();
    // The developed picture into out, brightened as CRawParser::UniformImage
    // does for mosaic data; the library's buffers are freed.
    bool Copy(C16BitBitmap& out);
    const RawShootingData& Shot() const { return m_shot; }

private:
    std::unique_ptr<LibRaw> m_raw;
    bool m_mosaic = false;
    bool m_processed = false;
    int m_autoBalance = 0;
    RawShootingData m_shot;
};

// The threads LibRaw's developments started on the calling thread may use
// (all cores unless set): 1 where files already develop side by side.
// Returns the number before.
int SetRawLibraryThreads(int count);
