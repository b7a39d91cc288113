/*
 * Holds the shared helpers the picture generators use to make canvases and write them out. PNG
 * writers go through QImage::save and record an optional cursor hot spot as PNG text. BMP writers
 * copy pixels one by one into a CQLImage and save through its own writer. Every writer creates the
 * target folder first.
 */
#include "PictureFiles.h"

#include "imagecore/QLImage.h"

#include <QColor>
#include <QPainter>
#include <QString>

#include <filesystem>

bool SavePngAsDrawn(const QImage& picture, const std::string& path, const char* hotSpot)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage out = picture;
    // The hot spot is stored as a "HotSpot" text entry, which Qt's PNG writer puts in the file.
    if (hotSpot)
        out.setText("HotSpot", hotSpot);
    return out.save(QString::fromStdString(path), "PNG");
}

bool SavePng(const QImage& picture, const std::string& path, const char* hotSpot)
{
    // Converting to ARGB32 gives straight, not premultiplied, alpha before the shared save path
    // runs.
    return SavePngAsDrawn(picture.convertToFormat(QImage::Format_ARGB32), path, hotSpot);
}

bool SaveBmp(const QImage& picture, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CQLImage out;
    // The && skips SaveToFile when the conversion fails. SaveToFile returns 0 on success.
    return ToQLImage(picture, true, &out) && out.SaveToFile(path.c_str()) == 0;
}

bool ToQLImage(const QImage& picture, bool keepAlpha, CQLImage* out)
{
    // Converting first lets pixel() return plain ARGB values whatever format the picture was drawn
    // in.
    const QImage src = picture.convertToFormat(keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out->Create(static_cast<UINT>(src.width()), static_cast<UINT>(src.height())) != 0)
        return false;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = src.pixel(x, y);
            // CPixel takes blue, green, red, alpha in that order. Without keepAlpha the alpha is
            // forced to 255.
            out->PutPixel(x, y, CPixel{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                                       static_cast<BYTE>(qRed(c)), static_cast<BYTE>(keepAlpha ? qAlpha(c) : 255)});
        }
    return true;
}

bool SaveOpaqueBmp(const QImage& picture, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CQLImage out;
    return ToQLImage(picture, false, &out) && out.SaveToFile(path.c_str()) == 0;
}

QImage ClearPicture(int width, int height, QImage::Format format)
{
    QImage img(width, height, format);
    img.fill(Qt::transparent);
    return img;
}

QImage DrawnIcon(int size, const std::function<void(QPainter&)>& draw)
{
    QImage img = ClearPicture(size, size, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

QImage ButtonFaceBitmap(const std::function<void(QPainter&)>& draw)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    // The fill is opaque light grey, so antialiased edges blend into the button face rather than
    // into transparency.
    img.fill(QColor(240, 240, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}
