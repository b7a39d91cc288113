#include "editor/shell/ExifUpright.h"

#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

int UprightTurn(const char* path, int width, int height)
{
    if (width <= height)
        return 0;
    const int turn = OrientationTurn(path);
    return turn == 180 ? 0 : turn;
}

int OrientationTurn(const char* path)
{
    ExifInfo exif;
    if (!exif.ReadFromFile(path))
        return 0;
    switch (exif.GetOrientation()) {
    case 6: return 90;
    case 8: return -90;
    case 3: return 180;
    default: return 0;
    }
}

bool TurnUpright(CQLImage& image, int turn)
{
    return turn == 0 || CQLImageCodec().Rotate(&image, &image, static_cast<float>(turn)) != 0;
}

bool LoadUpright(const char* path, CQLImage& image)
{
    return CQLImageCodec().LoadFile(path, &image) && TurnUpright(image, OrientationTurn(path));
}
