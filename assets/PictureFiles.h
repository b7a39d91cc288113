// Writing the generators' pictures, and the button-face canvas the album's
// 32 x 32 button bitmaps are drawn on.
#pragma once

#include <QImage>

#include <functional>
#include <string>

class CQLImage;
class QPainter;

// The picture's pixels in out, with its alpha or every pixel opaque.
bool ToQLImage(const QImage& picture, bool keepAlpha, CQLImage* out);
// As a PNG with straight alpha; makes the folder first. A cursor's hot spot
// ("x,y") goes into the file as its "HotSpot" text.
bool SavePng(const QImage& picture, const std::string& path, const char* hotSpot = nullptr);
// As a PNG in the picture's own format (an opaque picture keeps no alpha
// channel); makes the folder first.
bool SavePngAsDrawn(const QImage& picture, const std::string& path, const char* hotSpot = nullptr);
// As a 32-bit BMP through the image core with the picture's alpha; makes the
// folder first.
bool SaveBmp(const QImage& picture, const std::string& path);
// As a 32-bit BMP through the image core, every pixel opaque; makes the
// folder first.
bool SaveOpaqueBmp(const QImage& picture, const std::string& path);
// A transparent picture to draw on. The format decides how antialiased
// edges round, so each picture keeps the one it has always been drawn in.
QImage ClearPicture(int width, int height, QImage::Format format);
// A size x size picture drawn antialiased by draw on transparency.
QImage DrawnIcon(int size, const std::function<void(QPainter&)>& draw);
// A 32 x 32 picture drawn antialiased over the light button face: bitmaps
// have no transparency.
QImage ButtonFaceBitmap(const std::function<void(QPainter&)>& draw);
