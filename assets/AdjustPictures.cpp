/*
 * Draws the tone-curve adjustment's small pictures with QPainter and saves them as PNGs under
 * icon/ and cursor/ of the resource root. Each drawing helper paints on a fresh transparent image
 * and returns it. WriteAdjustPictures calls each helper once, except the dropper, which it draws
 * at 16 and at 32 pixels, and adds one for every save that reports failure. Paths are built by
 * plain concatenation, so res must already end in a separator.
 */
#include "AdjustPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {

using namespace iconcolours;

// A tone curve over axes: three straight segments or one smooth S.
QImage CurveIcon(bool smooth)
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    // The half-pixel coordinates put the 1-pixel axis pens on whole pixel columns and rows instead
    // of splitting them over two.
    p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
    p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
    p.setPen(QPen(kBlue, 1.6));
    // Both curves run from (2.5,13.5) to (14.5,2). The cubic's control points keep it flat near
    // both ends, giving an S. The polyline reaches the same ends through three straight segments.
    if (smooth) {
        QPainterPath s(QPointF(2.5, 13.5));
        s.cubicTo(QPointF(9, 14), QPointF(7, 2), QPointF(14.5, 2));
        p.drawPath(s);
    } else {
        const QPointF line[] = {{2.5, 13.5}, {6, 11}, {10, 4}, {14.5, 2}};
        p.drawPolyline(line, 4);
    }
    return img;
}

// An eyedropper, tip at the lower left.
QImage AdjustDropper(int size)
{
    QImage img = ClearPicture(size, size, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 16-unit grid. At size 32 each unit is two pixels, so the
    // tube's tip (1,15) lands at pixel (2,30).
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    QPolygonF tube;
    tube << QPointF(1, 15) << QPointF(2, 12) << QPointF(9, 5) << QPointF(11, 7) << QPointF(4, 14);
    p.drawPolygon(tube);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(9, 1.5, 5, 5).translated(0, 0), 1.5, 1.5);
    p.drawLine(QPointF(8, 4), QPointF(12, 8));
    return img;
}

// A small upward triangle under the histogram.
QImage AdjustMarker()
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kOrange);
    // The triangle fills only the top-left 9 x 8 pixels of the 16 x 16 image.
    const QPointF tri[] = {{4.5, 0.5}, {8.5, 7.5}, {0.5, 7.5}};
    p.drawPolygon(tri, 3);
    return img;
}

// "Save as color theme": a tone curve on a sheet with a save arrow.
QImage SaveThemeIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(3.5, 3.5, 22, 25), 2, 2);
    // The gradient runs horizontally from x 5 to x 24, so the band at x 6 to 23 goes red, then
    // green, then blue.
    QLinearGradient band(5, 0, 24, 0);
    band.setColorAt(0, kRed);
    band.setColorAt(0.5, kGreen);
    band.setColorAt(1, kBlue);
    p.fillRect(QRectF(6, 22, 17, 3), band);
    p.setPen(QPen(kBlue, 1.8));
    QPainterPath s(QPointF(6, 19));
    s.cubicTo(QPointF(13, 19), QPointF(12, 7), QPointF(23, 7));
    p.drawPath(s);
    // Round caps and joins keep the three strokes of the down arrow, which meet at (26,28), from
    // showing square ends.
    p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(26, 15), QPointF(26, 28));
    p.drawLine(QPointF(22, 24), QPointF(26, 28));
    p.drawLine(QPointF(30, 24), QPointF(26, 28));
    return img;
}

} // namespace

// Returns how many of the six saves failed. Zero means every file was written.
int WriteAdjustPictures(const std::string& res)
{
    int failed = 0;
    failed += !SavePngAsDrawn(CurveIcon(false), res + "icon/201.png");
    failed += !SavePngAsDrawn(CurveIcon(true), res + "icon/202.png");
    failed += !SavePngAsDrawn(AdjustDropper(16), res + "icon/203.png");
    // The 32-pixel dropper is saved as a cursor with "1,30", near the scaled tip at (2,30).
    failed += !SavePngAsDrawn(AdjustDropper(32), res + "cursor/204.png", "1,30");
    failed += !SavePngAsDrawn(AdjustMarker(), res + "icon/205.png");
    failed += !SavePngAsDrawn(SaveThemeIcon(), res + "icon/257.png");
    return failed;
}
