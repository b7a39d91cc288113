/*
 * Draws the selection tool's seven 16-pixel icons and four 32-pixel cursors and writes them as
 * numbered PNGs under res. Each picture is a lambda passed to DrawnIcon. Most start from the
 * shared lasso outline, which Lasso scales and shifts, and then add a plus or minus badge from
 * Sign or another mark. Cursor draws a crosshair and places each cursor's badge beside it.
 */
#include "SelectionPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <functional>

namespace {

using namespace iconcolours;

// The lasso outline every selection picture shares, in a 16 x 16 box.
QPolygonF Lasso(double s = 1.0, QPointF at = {0, 0})
{
    // Five corner points in a 16 x 16 box; each is scaled by s and then shifted by at, so
    // Lasso(0.8) turns (14, 6) into (11.2, 4.8) and leaves the lower right free for a badge.
    const QPointF pts[] = {{2, 4}, {9, 1.5}, {14, 6}, {11, 13}, {4, 11.5}};
    QPolygonF poly;
    for (const QPointF& p : pts)
        poly << at + p * s;
    return poly;
}

void DashedLasso(QPainter& p, double s = 1.0, QPointF at = {0, 0})
{
    // A translucent blue fill (alpha 50) under a dashed 1-unit ink outline, 2 units on and 1.5
    // off.
    p.setBrush(QColor(52, 120, 226, 50));
    QPen pen(kInk, 1);
    pen.setDashPattern({2, 1.5});
    p.setPen(pen);
    p.drawPolygon(Lasso(s, at));
}

void Sign(QPainter& p, QPointF c, bool plus, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 3.6, 3.6);
    p.setPen(QPen(Qt::white, 1.4));
    p.drawLine(QPointF(c.x() - 2, c.y()), QPointF(c.x() + 2, c.y()));
    // The horizontal bar is drawn in both cases, so a plus only adds the vertical one.
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - 2), QPointF(c.x(), c.y() + 2));
}

// An arrow cursor's crosshair with a small badge to its lower right.
QImage Cursor(const std::function<void(QPainter&)>& badge)
{
    return DrawnIcon(32, [&](QPainter& p) {
        // Pass 0 draws 3-wide white lines and pass 1 draws 1-wide black lines over them, so the
        // crosshair has a white halo. Each arm stops at 5 and starts again at 10, which leaves the
        // crossing point (7.5, 7.5) open.
        for (int pass = 0; pass < 2; ++pass) {
            p.setPen(QPen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 3 : 1));
            p.drawLine(QPointF(7.5, 0), QPointF(7.5, 5));
            p.drawLine(QPointF(7.5, 10), QPointF(7.5, 15));
            p.drawLine(QPointF(0, 7.5), QPointF(5, 7.5));
            p.drawLine(QPointF(10, 7.5), QPointF(15, 7.5));
        }
        // The badge draws in its own 16-unit box moved to (12, 12); a lasso at scale 1.2 reaches
        // about 28.8, still inside 32.
        p.translate(12, 12);
        badge(p);
    });
}

}  // namespace

// The second argument is unused; returns the number of failed writes, from 0 to 11.
int WriteSelectionPictures(const std::string& res, const std::string&)
{
    const std::function<void(QPainter&)> icons[] = {
        [](QPainter& p) { DashedLasso(p); },
        [](QPainter& p) {
            DashedLasso(p, 0.8);
            Sign(p, {12, 12}, true, kGreen);
        },
        [](QPainter& p) {
            DashedLasso(p, 0.8);
            Sign(p, {12, 12}, false, kRed);
        },
        [](QPainter& p) {  // clear: the lasso struck out
            DashedLasso(p);
            p.setPen(QPen(kRed, 1.8));
            p.drawLine(QPointF(3, 3), QPointF(13, 13));
            p.drawLine(QPointF(13, 3), QPointF(3, 13));
        },
        [](QPainter& p) {  // invert: half dark, half light
            p.setPen(QPen(kInk, 1));
            p.setBrush(kPaper);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(kInk);
            QPolygonF half;
            half << QPointF(1.5, 14.5) << QPointF(14.5, 1.5) << QPointF(14.5, 14.5);
            p.drawPolygon(half);
        },
        [](QPainter& p) {  // colour range: three colour drops and a menu arrow
            const QColor colours[] = {kRed, kGreen, kBlue};
            for (int i = 0; i < 3; ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(colours[i]);
                p.drawEllipse(QPointF(3.5 + i * 4.5, 6), 2.6, 2.6);
            }
            p.setBrush(kInk);
            QPolygonF arrow;
            arrow << QPointF(5, 11) << QPointF(11, 11) << QPointF(8, 14.5);
            p.drawPolygon(arrow);
        },
        [](QPainter& p) {  // show mask: a grey mask with a white area
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPolygon(Lasso(0.7, {2.5, 2.5}));
        },
    };
    int failed = 0;
    // The count 7 must match the icons array; files are numbered 3410 to 3416 in array order.
    for (int i = 0; i < 7; ++i)
        failed += !SavePngAsDrawn(DrawnIcon(16, icons[i]), res + "icon/" + std::to_string(3410 + i) + ".png");
    const std::function<void(QPainter&)> badges[] = {
        [](QPainter& p) { DashedLasso(p, 1.2); },
        [](QPainter& p) {
            DashedLasso(p, 1.0);
            Sign(p, {14, 14}, true, kGreen);
        },
        [](QPainter& p) {
            DashedLasso(p, 1.0);
            Sign(p, {14, 14}, false, kRed);
        },
        [](QPainter& p) {  // close polygon: the lasso with a closing ring
            DashedLasso(p, 1.0);
            p.setPen(QPen(kOrange, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(2, 4), 3, 3);
        },
    };
    // Cursors are numbered 3420 to 3423, and each is saved with "7,7", the pixel at the
    // crosshair's centre.
    for (int i = 0; i < 4; ++i)
        failed += !SavePngAsDrawn(Cursor(badges[i]), res + "cursor/" + std::to_string(3420 + i) + ".png", "7,7");
    return failed;
}
