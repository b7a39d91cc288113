// A photo turned upright by its EXIF orientation, by the rule the editor
// turns an opened photo by; shared by the programs that take a photo's file
// from the editor.
#pragma once

class CQLImage;

// The turn in degrees clockwise (90, -90 or 0) that sets a photo stored
// width x height upright: one stored wider than high whose orientation is 6
// or 8.
int UprightTurn(const char* path, int width, int height);
// The turn in degrees clockwise (90, -90, 180 or 0) that shows a photo
// upright by its orientation 6, 8 or 3 whatever its stored shape, as
// viewers show it: for pictures made from the photo for others to see.
int OrientationTurn(const char* path);
// image turned by UprightTurn's or OrientationTurn's turn; false when it could not be.
bool TurnUpright(CQLImage& image, int turn);
// The photo's file loaded and turned by OrientationTurn; false when it could
// not be read or turned.
bool LoadUpright(const char* path, CQLImage& image);
