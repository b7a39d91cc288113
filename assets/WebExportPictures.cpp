/*
 * Draws three 48-pixel gallery pictures, a folder plus back and forward arrow buttons, and writes
 * them as GIFs into a webexport folder under programFolder. Each picture is painted with
 * antialiasing on a ClearPicture image, then SaveGif converts it with ToQLImage and writes it with
 * CQLImageCodec. WriteWebExportPictures creates the folder first and returns the number of
 * pictures that failed.
 */
#include "WebExportPictures.h"

#include "PictureFiles.h"

#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {

// Side of every gallery picture.
constexpr int kSide = 48;

// Through the codec, as the suite writes its GIFs: alpha below 128 becomes
// the transparent colour.
bool SaveGif(const QImage& picture, const std::string& path)
{
    CQLImage out;
    // A failed conversion is reported as a failed save.
    if (!ToQLImage(picture, true, &out))
        return false;
    CQLImageCodec codec;
    // Here a non-zero result from SaveFile means the file was written.
    return codec.SaveFile(path.c_str(), &out) != 0;
}

QImage GalleryFolder()
{
    QImage img = ClearPicture(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    // Back of the folder: a tab from x = 4 to 18 that slopes down to (22, 16), then the full body
    // down to y = 40.
    back.moveTo(4, 12);
    back.lineTo(18, 12);
    back.lineTo(22, 16);
    back.lineTo(44, 16);
    back.lineTo(44, 40);
    back.lineTo(4, 40);
    back.closeSubpath();
    p.setPen(QPen(QColor(0x9A, 0x6B, 0x12), 1.5));
    p.setBrush(QColor(0xE8, 0xB0, 0x3A));
    p.drawPath(back);
    // The front panel starts at y = 20 and covers the lower body, so only the tab and a strip of
    // the back remain visible.
    QLinearGradient front(0, 20, 0, 42);
    front.setColorAt(0, QColor(0xFF, 0xD8, 0x6A));
    front.setColorAt(1, QColor(0xF0, 0xB4, 0x34));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(4, 20, 40, 21), 2, 2);
    return img;
}

// A round button with a white arrow; left points back.
QImage GalleryArrow(bool left)
{
    QImage img = ClearPicture(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 4, 0, 44);
    face.setColorAt(0, QColor(0x5A, 0x84, 0xB8));
    face.setColorAt(1, QColor(0x2C, 0x4A, 0x6E));
    p.setPen(QPen(QColor(0x1E, 0x34, 0x50), 1.5));
    p.setBrush(face);
    p.drawEllipse(QRectF(4, 4, 40, 40));
    QPainterPath arrow;
    // Left puts the tip at x = 14 and the base at 30; right mirrors this to 34 and 18. The
    // triangle spans y = 13 to 35 around the centre line y = 24.
    const double tip = left ? 14 : 34, base = left ? 30 : 18;
    arrow.moveTo(tip, 24);
    arrow.lineTo(base, 13);
    arrow.lineTo(base, 35);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return img;
}

} // namespace

int WriteWebExportPictures(const std::string& programFolder)
{
    const std::string folder = programFolder + "webexport/";
    // The folder is created before any save so each write has somewhere to go.
    std::filesystem::create_directories(folder);
    int failed = 0;
    failed += !SaveGif(GalleryFolder(), folder + "folder.gif");
    failed += !SaveGif(GalleryArrow(true), folder + "prev.gif");
    failed += !SaveGif(GalleryArrow(false), folder + "next.gif");
    return failed;
}
