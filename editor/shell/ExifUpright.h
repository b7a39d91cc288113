// A photo turned upright by its EXIF orientation, by the rule the editor
// turns an opened photo by; shared by the programs that take a photo's file
// from the editor.
#pragma once

class CQLImage;

// The turn in degrees clockwise (90, -90 or 0) that sets a photo stored
// width x height upright: one stored wider than high whose orientation is 6
// or 8.
int UprightTurn(const char* path, int width, int height);
// image turned by UprightTurn's turn; false when it could not be.
bool TurnUpright(CQLImage& image, int turn);
// The photo's EXIF orientation, 1 to 8; 1 when it has none or another value.
int ExifOrientation(const char* path);
// image set as viewers show a photo of that EXIF orientation, whatever its
// stored shape: turned for 3, 6 and 8, mirrored for 2 and 4, turned and
// mirrored for 5 and 7. For pictures made from the photo for others to see;
// false when it could not be.
bool SetUpright(CQLImage& image, int orientation);
// The photo's file loaded and set upright by its orientation; false when it
// could not be read or turned.
bool LoadUpright(const char* path, CQLImage& image);
