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
