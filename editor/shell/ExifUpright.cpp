/*
 * Turns and mirrors a CQLImage to match a photo's EXIF orientation. ExifOrientation reads the tag
 * through ExifInfo, TurnOf and Mirrored split the eight values into a turn and a left-right
 * mirror, and SetUpright applies the turn first, then the mirror.
 */
#include "editor/shell/ExifUpright.h"

#include "algorithms/RotateFlipAlgorithm.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

namespace {

// Every orientation is a clockwise turn, followed for the mirrored ones
// (2, 4, 5, 7) by a mirror left to right.
int TurnOf(int orientation)
{
    switch (orientation) {
    case 3:
    case 4: return 180;
    case 5:
    case 6: return 90;
    case 7:
    case 8: return -90;
    default: return 0;
    }
}

bool Mirrored(int orientation) { return orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7; }

bool MirrorLeftRight(CQLImage& image)
{
    // The own-alpha flag is saved here and set again after the mirror, so mirroring leaves it as
    // it was.
    const bool ownAlpha = image.HasOwnAlpha();
    RotateFlipAlgorithm mirror;
    mirror.SetImages(&image, &image);
    DWORD mode = RotateFlipAlgorithm::MirrorLeftRight;
    if (mirror.Apply(&mode) != 0)
        return false;
    image.SetOwnAlpha(ownAlpha);
    return true;
}

} // namespace

int UprightTurn(const char* path, int width, int height)
{
    // Only a photo stored wider than high is turned: 4000 x 3000 with orientation 6 gives 90,
    // while 3000 x 4000 gives 0.
    if (width <= height)
        return 0;
    const int orientation = ExifOrientation(path);
    return orientation == 6 || orientation == 8 ? TurnOf(orientation) : 0;
}

bool TurnUpright(CQLImage& image, int turn)
{
    // A zero turn skips the codec and succeeds.
    return turn == 0 || CQLImageCodec().Rotate(&image, &image, static_cast<float>(turn)) != 0;
}

int ExifOrientation(const char* path)
{
    ExifInfo exif;
    const int orientation = exif.ReadFromFile(path) ? exif.GetOrientation() : 1;
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool SetUpright(CQLImage& image, int orientation)
{
    return TurnUpright(image, TurnOf(orientation)) && (!Mirrored(orientation) || MirrorLeftRight(image));
}

bool LoadUpright(const char* path, CQLImage& image)
{
    return CQLImageCodec().LoadFile(path, &image) && SetUpright(image, ExifOrientation(path));
}
