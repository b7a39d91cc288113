// The album's lossless quarter turns of JPEG files, by hand and by the
// photos' EXIF orientation.
#pragma once

#include <string>

namespace shelf {

inline constexpr int kTurnRight = 1, kTurnLeft = 3;

// What became of a turn.
enum TurnResult {
    kTurnFailed = 0,    // the file is as it was (or is no JPEG)
    kTurnLossless = 1,  // turned without touching the compressed pixels
    kTurnReEncoded = 2, // an edge is no whole number of blocks: encoded again at its own quality
};

// A quarter turn of a JPEG file (other files are left). The album shows the
// stored pixels, so an orientation tag other than 1 becomes 1: the file then
// looks everywhere as the album shows it turned. why, when given, receives
// what went wrong in the user's words (empty when nothing did); a turn whose
// tag could not be set is still a turn.
TurnResult TurnJpeg(const std::string& path, int transform, std::string* why = nullptr);

struct AutoTurn {
    int transform = 0;             // the turn the orientation asked for, 0 for none
    TurnResult result = kTurnFailed; // how it went, when there was one
    std::string why;               // what went wrong, empty when nothing did
};
// A JPEG stored wider than high whose orientation says 6 or 8 is turned
// upright and its orientation set to 1, so that a second run turns nothing.
AutoTurn AutoTurnJpeg(const std::string& path, int width, int height);

} // namespace shelf
