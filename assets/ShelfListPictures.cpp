/*
 * Draws the album list's icons (a file, a folder at two sizes, a photo overlay and two small
 * signs) and writes each as a PNG in res's shelf/icon folder. Each function builds and returns its
 * own image. All of them except ExifSign start from ClearPicture and use antialiasing.
 */
#include "ShelfListPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {

using namespace iconcolours;

// A sheet with a folded corner.
QImage FileIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    const QPointF sheet[] = {{7.5, 3.5}, {20.5, 3.5}, {25.5, 8.5}, {25.5, 29.5}, {7.5, 29.5}};
    p.drawPolygon(sheet, 5);
    // The fold runs from the cut's top corner down and across to the right edge, through the same
    // points as the outline's cut corner.
    p.drawPolyline(QPolygonF({{20.5, 3.5}, {20.5, 8.5}, {25.5, 8.5}}));
    return img;
}

// A manila folder.
QImage FolderIcon(int size)
{
    QImage img = ClearPicture(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The folder is designed in 32 units and scaled, so FolderIcon(20) shrinks every coordinate by
    // 20 / 32 = 0.625.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(150, 110, 30), 1.2));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath path;
    path.moveTo(2.5, 7.5);
    path.lineTo(12.5, 7.5);
    path.lineTo(15.5, 10.5);
    path.lineTo(29.5, 10.5);
    path.lineTo(29.5, 27.5);
    path.lineTo(2.5, 27.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(250, 220, 120));
    // The lighter front is drawn after the outline and covers its lower part from y 13.5.
    p.drawRect(QRectF(2.5, 13.5, 27, 14));
    return img;
}

// A small landscape laid over the file icon: this file is a photo.
QImage PhotoOverlay()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 224, 250));
    const QRectF frame(5.5, 2.5, 22, 16);
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    const QPointF hills[] = {{6, 18}, {13, 10}, {18, 14}, {21, 11}, {27, 18}};
    p.drawPolygon(hills, 5);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(22, 7), 2, 2);
    return img;
}

// A narrow blue tab: the photo has shooting data.
QImage ExifSign()
{
    // An opaque blue 6 x 15 tab with no antialiasing; four short paper ticks at y 3, 6, 9 and 12
    // each cover x 2 to 3.
    QImage img(6, 15, QImage::Format_ARGB32);
    img.fill(kBlue);
    QPainter p(&img);
    p.setPen(kPaper);
    p.drawLine(2, 3, 3, 3);
    p.drawLine(2, 6, 3, 6);
    p.drawLine(2, 9, 3, 9);
    p.drawLine(2, 12, 3, 12);
    return img;
}

// A curved arrow on white: a link to a photo elsewhere.
QImage LinkSign()
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(kBlue, 2));
    QPainterPath arc;
    arc.moveTo(4, 13);
    arc.cubicTo(4, 7, 7, 5, 11, 5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The head's tip at (14, 5) points right, past the arc's end at (11, 5).
    const QPointF head[] = {{9, 1.5}, {14, 5}, {9, 8.5}};
    p.drawPolygon(head, 3);
    return img;
}

} // namespace

// The second argument is unused; returns the number of failed writes, from 0 to 6.
int WriteShelfListPictures(const std::string& res, const std::string&)
{
    const std::string tree = res + "shelf/icon/";
    int failed = 0;
    failed += !SavePngAsDrawn(FileIcon(), tree + "133.png");
    failed += !SavePngAsDrawn(FolderIcon(32), tree + "157.png");
    failed += !SavePngAsDrawn(PhotoOverlay(), tree + "188.png");
    failed += !SavePngAsDrawn(FolderIcon(20), tree + "195.png");
    failed += !SavePngAsDrawn(ExifSign(), tree + "197.png");
    failed += !SavePngAsDrawn(LinkSign(), tree + "225.png");
    return failed;
}
