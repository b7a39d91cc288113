#include "album/shell/LosslessTurns.h"

#include "album/shell/FileFailure.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace shelf {

namespace {

constexpr PROPID kTagOrientation = 0x0112;

// Why a turn left the file as it was: a photo that cannot be read is no
// matter of writing (error: the errno value of the failed turn).
std::string TurnFailure(const std::string& path, int error)
{
    if (::access(path.c_str(), F_OK) != 0)
        return "the file is no longer there";
    if (::access(path.c_str(), R_OK) != 0)
        return SystemErrorText(errno);
    CQLImage probe;
    int w = 0, h = 0;
    if (!CQLImageCodec().CreateThumbnail(path.c_str(), &probe, 16, &w, &h, 0))
        return "the photo cannot be read: the file is damaged or incomplete";
    return UnwritableReason(path, error);
}

// The JPEG's orientation item set to 1 and nothing else of the file
// changed (its pixels are not encoded again); false, errno telling why
// where the system did, when it could not be written.
bool SetUpright(const std::string& path)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return false;
    std::vector<WCHAR> wide(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), units);
    GpImage* image = nullptr;
    if (GdipLoadImageFromFile(wide.data(), &image) != Ok)
        return false;
    BYTE one[2] = {1, 0}; // little-endian, as the items hold their values
    const PropertyItem upright{kTagOrientation, sizeof one, PropertyTagTypeShort, one};
    CLSID jpeg{};
    const bool saved = FindEncoder("image/jpeg", &jpeg) >= 0 && GdipSetPropertyItem(image, &upright) == Ok &&
                       GdipSaveImageToFile(image, wide.data(), &jpeg, nullptr) == Ok;
    const int error = errno;
    GdipDisposeImage(image);
    errno = error;
    return saved;
}

} // namespace

TurnResult TurnJpeg(const std::string& path, int transform, std::string* why)
{
    if (why)
        why->clear();
    if (CQLImageCodec::GetFileType(path.c_str()) != QL_FILE_JPEG) {
        if (why)
            *why = ::access(path.c_str(), F_OK) == 0 ? "the file is not a JPEG photo" : "the file is no longer there";
        return kTurnFailed;
    }
    ExifInfo exif;
    const WORD orientation = exif.ReadFromFile(path.c_str()) ? exif.GetOrientation() : 0;
    errno = 0;
    const int turned = CQLImageCodec::LosslessJPGTransform(path.c_str(), transform);
    if (turned != 1 && turned != 2) {
        const int error = errno;
        if (why)
            *why = *CQLImageCodec::TurnRefusal() ? CQLImageCodec::TurnRefusal() : TurnFailure(path, error);
        return kTurnFailed;
    }
    // 0 is no tag at all: none is added.
    if (orientation > 1) {
        errno = 0;
        if (!SetUpright(path) && why) {
            const int error = errno;
            *why = "turned, but its orientation tag still says to turn it: " + UnwritableReason(path, error);
        }
    }
    return turned == 1 ? kTurnLossless : kTurnReEncoded;
}

AutoTurn AutoTurnJpeg(const std::string& path, int width, int height)
{
    AutoTurn turn;
    if (height >= width || CQLImageCodec::GetFileType(path.c_str()) != QL_FILE_JPEG)
        return turn;
    ExifInfo exif;
    if (!exif.ReadFromFile(path.c_str()))
        return turn;
    const WORD orientation = exif.GetOrientation();
    turn.transform = orientation == 6 ? kTurnRight : orientation == 8 ? kTurnLeft : 0;
    if (turn.transform != 0)
        turn.result = TurnJpeg(path, turn.transform, &turn.why);
    return turn;
}

} // namespace shelf
