#include "album/shell/LosslessTurns.h"

#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

namespace shelf {

TurnResult TurnJpeg(const std::string& path, int transform)
{
    if (CQLImageCodec::GetFileType(path.c_str()) != QL_FILE_JPEG)
        return kTurnFailed;
    switch (CQLImageCodec::LosslessJPGTransform(path.c_str(), transform)) {
    case 1:
        return kTurnLossless;
    case 2:
        return kTurnReEncoded;
    default:
        return kTurnFailed;
    }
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
    if (turn.transform == 0)
        return turn;
    turn.result = TurnJpeg(path, turn.transform);
    // The pixels stand upright now: the tag must say so, or the next run
    // (and every viewer) turns them again.
    exif.SetOrientation(1);
    if (turn.result != kTurnFailed && exif.WriteToFile(TRUE, path.c_str(), TRUE) != 1)
        turn.result = kTurnFailed;
    return turn;
}

} // namespace shelf
