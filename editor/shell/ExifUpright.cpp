#include "editor/shell/ExifUpright.h"

#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

int UprightTurn(const char* path, int width, int height)
{
    if (width <= height)
        return 0;
    ExifInfo exif;
    if (!exif.ReadFromFile(path))
        return 0;
    switch (exif.GetOrientation()) {
    case 6: return 90;
    case 8: return -90;
    default: return 0;
    }
}

bool TurnUpright(CQLImage& image, int turn)
{
    return turn == 0 || CQLImageCodec().Rotate(&image, &image, static_cast<float>(turn)) != 0;
}
