/*
 * Draws the paint tools' icons (magnifier, move arrows, colour dropper, colour swap and reset, a
 * position marker) and a dropper cursor, then saves them as PNGs. Each picture is a painting
 * function handed to DrawnIcon, which supplies a transparent, antialiased canvas of the given
 * size. The magnifier and move arrows take an active flag that swaps ink for blue.
 * WritePaintPictures draws and saves each picture in turn and returns the number of failed saves.
 */
#include "PaintPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <functional>

namespace {

using namespace iconcolours;

// A magnifier; active tools are drawn in colour, idle ones in ink.
void PaintMagnifier(QPainter& p, bool active)
{
    // The handle goes first so the lens drawn next covers its inner end. The lens rim reaches
    // about (18.7, 18.7) on the diagonal, just short of the handle's start at 19.
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    p.setPen(QPen(kInk, 2));
    p.setBrush(active ? QColor(200, 225, 255) : kPaper);
    p.drawEllipse(QPointF(13, 13), 8, 8);
    p.setPen(QPen(active ? kBlue : kInk, 2));
    p.drawLine(QPointF(9, 13), QPointF(17, 13));
    p.drawLine(QPointF(13, 9), QPointF(13, 17));
}

// Four arrows from the centre.
void MoveArrows(QPainter& p, bool active)
{
    const QColor ink = active ? kBlue : kInk;
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Each head's tip lies 3 pixels past the end of its shaft (2 vs 5, 30 vs 27), and its base
    // covers the shaft's end.
    const QPointF heads[4][3] = {{{16, 2}, {12, 7}, {20, 7}},
                                 {{16, 30}, {12, 25}, {20, 25}},
                                 {{2, 16}, {7, 12}, {7, 20}},
                                 {{30, 16}, {25, 12}, {25, 20}}};
    for (const auto& head : heads)
        p.drawPolygon(head, 3);
}

// A dropper pointing down-left, its tip at (x, y).
void Dropper(QPainter& p, double x, double y, double scale)
{
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    // Dividing by scale keeps the stroke 1.2 screen pixels wide. At scale 1.6 the pen is 0.75
    // units, drawn at 1.2 pixels.
    p.setPen(QPen(kInk, 1.2 / scale));
    p.setBrush(kPaper);
    QPainterPath body;
    body.moveTo(0, 0);
    body.lineTo(1, -3);
    body.lineTo(8, -10);
    body.lineTo(10, -8);
    body.lineTo(3, -1);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(kInk);
    // The bulb sits at the body's far end. At scale 1.6 from (1, 30) it reaches x ≈ 23.4 and y ≈
    // 7.6, still inside 32.
    p.drawRoundedRect(QRectF(8, -14, 6, 6), 1.5, 1.5);
    p.restore();
}

// The colour buttons are 20 pixels: their pictures sit in the middle of 32.
void SwapArrows(QPainter& p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // Everything stays within x and y 8–23, inside the 20-pixel middle (6–26) of the 32-pixel
    // picture. The heads' tips sit at the arc's two ends.
    arc.moveTo(10, 13);
    arc.quadTo(19, 10, 20, 20);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const QPointF left[] = {{8, 13}, {12, 10}, {12, 16}};
    const QPointF down[] = {{20, 23}, {17, 19}, {23, 19}};
    p.drawPolygon(left, 3);
    p.drawPolygon(down, 3);
}

void ResetSquares(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14.5, 14.5, 8, 8));
    p.setBrush(Qt::black);
    // The black square is drawn last, so it overlaps the white one at the upper left.
    p.drawRect(QRectF(9.5, 9.5, 8, 8));
}

// A ring readable on any colour: white inside a dark rim.
void Marker(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawEllipse(QPointF(7.5, 7.5), 3.6, 3.6);
}

}  // namespace

int WritePaintPictures(const std::string& res)
{
    int failed = 0;
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { PaintMagnifier(p, false); }), res + "icon/3430.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { PaintMagnifier(p, true); }), res + "icon/3431.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { MoveArrows(p, false); }), res + "icon/3432.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { MoveArrows(p, true); }), res + "icon/3433.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { Dropper(p, 9, 23, 1.0); }), res + "icon/3434.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, SwapArrows), res + "icon/3435.png");
    failed += !SavePngAsDrawn(DrawnIcon(32, ResetSquares), res + "icon/3436.png");
    failed += !SavePngAsDrawn(DrawnIcon(16, Marker), res + "icon/3437.png");
    // The dropper's tip is translated to (1, 30), which is the hot spot written into the cursor
    // file.
    failed += !SavePngAsDrawn(DrawnIcon(32, [](QPainter& p) { Dropper(p, 1, 30, 1.6); }), res + "cursor/3440.png", "1,30");
    return failed;
}
