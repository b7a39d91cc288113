/*
 * Draws a set of cursor and small icon pictures with QPainter and writes them as PNG files under a
 * resource folder. Each drawing helper starts from a blank premultiplied-ARGB image returned by
 * ClearPicture, turns on antialiasing, paints and returns the image. WriteZoomViewPictures creates
 * the icon and cursor subfolders, hands each picture to SavePng and counts the saves that fail.
 * Badge is a template that paints the shared round background and then calls the given lambda to
 * stroke the white figure on top.
 */
#include "ZoomViewPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {


// An open hand, palm toward the viewer: four fingers and a thumb.
QImage MoveCursor()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // Winding fill makes the overlapping finger, thumb and palm shapes count as one area, and
    // simplified() below merges them into a single outline, so the black pen traces only the
    // hand's outer edge and not the edges where the shapes overlap.
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(8, 6, 4, 14), 2, 2);
    hand.addRoundedRect(QRectF(12, 4, 4, 16), 2, 2);
    hand.addRoundedRect(QRectF(16, 5, 4, 15), 2, 2);
    hand.addRoundedRect(QRectF(20, 8, 4, 12), 2, 2);
    QPainterPath thumb;
    thumb.moveTo(8.5, 18);
    thumb.lineTo(4, 13.5);
    thumb.cubicTo(2.8, 12, 4.6, 10.4, 6.2, 11.6);
    thumb.lineTo(9.5, 15);
    thumb.closeSubpath();
    hand.addPath(thumb);
    // The palm spans x 8 to 24 and y 14 to 27, so it covers the lower ends of the four fingers
    // (each ends at y 20) and the base of the thumb.
    hand.addRoundedRect(QRectF(8, 14, 16, 13), 4.5, 4.5);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(hand.simplified());
    return img;
}

// Draws a magnifier with a minus bar; any positive sign also draws the vertical bar, turning it
// into a plus. The handle is drawn first so the filled lens covers its inner end.
QImage ZoomCursor(int sign)
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(25, 25));
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    // The lens is centred on (9.5, 9.5) with radius 8, and both bars are 8 px long and centred on
    // that same point.
    p.drawEllipse(QRectF(1.5, 1.5, 16, 16));
    p.setPen(QPen(iconcolours::kBlue, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 9.5), QPointF(13.5, 9.5));
    if (sign > 0)
        p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 13.5));
    return img;
}

// Three diagonal grip lines in the bottom-right corner.
QImage ZoomGrip()
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // For i = 0, 1, 2 the offset o is 0, 4, 8. For example, at i = 1 the white line runs from
    // (10.5, 15) to (15, 10.5), and the ink line runs one pixel further in, from (9.5, 15) to (15,
    // 9.5), so each dark line has a light edge beside it.
    for (int i = 0; i < 3; ++i) {
        const double o = 4.0 * i;
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(14.5 - o, 15), QPointF(15, 14.5 - o));
        p.setPen(QPen(iconcolours::kInk, 1.0));
        p.drawLine(QPointF(13.5 - o, 15), QPointF(15, 13.5 - o));
    }
    return img;
}

// A round badge with a white figure drawn by draw.
template <typename Draw>
QImage Badge(const QColor& fill, Draw draw)
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.0));
    p.setBrush(fill);
    // The circle is inset half a pixel, to 0.5..15.5, so its 1 px white rim stays inside the 16 px
    // image.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The pen and brush are reset before draw runs, so the figure is stroked 1.8 px wide in white
    // and never filled.
    p.setBrush(Qt::NoBrush);
    draw(p);
    return img;
}

// The preview button's "selected" mark: drawn 4 px left of and 8 px above its
// 20 x 20 mark square, so the badge sits on (4, 8)-(24, 28).
QImage SelectedMarkIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(iconcolours::kBlue);
    // The 19 px circle plus half of the 1.5 px pen fills the (4, 8)-(24, 28) square named above.
    p.drawEllipse(QRectF(4.5, 8.5, 19, 19));
    QPainterPath tick;
    tick.moveTo(9, 18.5);
    tick.lineTo(12.5, 22);
    tick.lineTo(19, 14);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

}  // namespace

// Returns the number of pictures that could not be saved, so 0 means every file was written.
// Errors from create_directories are collected in ec and not checked here; only the SavePng
// results are counted.
int WriteZoomViewPictures(const std::string& res)
{
    std::error_code ec;
    std::filesystem::create_directories(res + "icon", ec);
    std::filesystem::create_directories(res + "cursor", ec);
    int failed = 0;
    failed += !SavePng(MoveCursor(), res + "cursor/136.png", "16,16");
    failed += !SavePng(ZoomCursor(1), res + "cursor/137.png", "9,9");
    failed += !SavePng(ZoomCursor(-1), res + "cursor/138.png", "9,9");
    failed += !SavePng(ZoomGrip(), res + "icon/164.png");
    failed += !SavePng(Badge(iconcolours::kInk,
                          [](QPainter& p) {
                              // A small rounded rectangle with a half arc standing on top of it (0
                              // to 180 degrees, given in sixteenths of a degree as QPainter
                              // expects).
                              p.drawRoundedRect(QRectF(5, 7.5, 6, 4.5), 1, 1);
                              p.drawArc(QRectF(6, 3.5, 4, 6), 0, 180 * 16);
                          }),
                    res + "icon/165.png");
    failed += !SavePng(Badge(iconcolours::kBlue,
                          [](QPainter& p) {
                              QPainterPath tick;
                              tick.moveTo(4.5, 8.2);
                              tick.lineTo(7, 10.8);
                              tick.lineTo(11.5, 5.2);
                              p.drawPath(tick);
                          }),
                    res + "icon/166.png");
    failed += !SavePng(Badge(iconcolours::kInk,
                          [](QPainter& p) {
                              // A horizontal bar with a vertical bar hanging from its middle.
                              p.drawLine(QPointF(5, 4.5), QPointF(11, 4.5));
                              p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
                          }),
                    res + "icon/170.png");
    failed += !SavePng(SelectedMarkIcon(), res + "icon/175.png");
    return failed;
}
