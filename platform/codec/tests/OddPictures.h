// Files that the codec does not load, each for its own reason, and files it
// loads with less than they hold: made in code for the codec's tests and for
// the programs' journeys that open them.
#pragma once

#include <string>

namespace oddpictures {

// A sound 8 x 8 grey JPEG of 12 bits a sample (extended DCT frame).
std::string Jpeg12Bit();
// A sound progressive grey JPEG of 320 scans.
std::string JpegOfManyScans();
// A colour-mapped TGA whose map has no entries.
std::string TgaWithoutMap();
// A true-colour TGA of 0 x 0 pixels.
std::string TgaOfNoSize();
// The header of an RGB PCX that states side x side pixels.
std::string PcxOfSide(unsigned side);
// A sound 4 x 4 TIFF of 32-bit floating-point samples (1: grey, 3: RGB);
// false when it could not be written.
bool WriteFloatTiff(const std::string& path, int samples);
// A width x height RGB picture (RGBA with alpha) of 16 bits a sample whose
// low bytes differ from pixel to pixel, as a PNG or, by the path's ending
// ".tif", a TIFF; false when it could not be written.
bool Write16BitPicture(const std::string& path, int width, int height, bool alpha);
// Sample c (0 red ... 3 alpha) of pixel (x, y) of that picture.
unsigned Sample16(int x, int y, int c);
// A width x height CMYK TIFF of 8 or 16 bits a sample, uncompressed, its
// inks contiguous or in planes, with an associated alpha sample when asked;
// false when it could not be written.
bool WriteCmykTiff(const std::string& path, int width, int height, int bits, bool planar, bool alpha = false);
// Ink c (0 cyan ... 3 black) of pixel (x, y) of that picture, 16 bits; the
// 8-bit file holds its high byte.
unsigned CmykSample16(int x, int y, int c);

} // namespace oddpictures
