/*
 * Draws the function bar's faces and writes each to the skin folder through SaveBarFace. Group
 * pictures are designed on a 56-unit square and BarScaled scales them to the face's width, so one
 * routine serves both a 56-pixel and a 24-pixel face. The chevron and menu faces are drawn
 * directly at their pixel size. WriteFunctionBarPictures walks a table of file name, size and
 * drawing function and counts the saves that fail.
 */
#include "FunctionBarPictures.h"
#include "FaceOverMask.h"
#include "IconColours.h"

#include "imagecore/QLImage.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace iconcolours;

// Every group picture is drawn on a 56-unit square and scaled to its size.
constexpr double kUnits = 56;
constexpr double kPi = 3.14159265358979;
const QColor kBarSky(170, 210, 250);
const QColor kWood(176, 112, 60);

QPen InkPen(double width)
{
    return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small landscape: sky, a green hill and a sun.
void BarLandscape(QPainter& p, const QRectF& r)
{
    p.setPen(InkPen(2.4));
    p.setBrush(kBarSky);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // The hill is inset one unit from the left, right and bottom, so it does not paint over the
    // ink frame just drawn.
    p.drawPolygon(QPolygonF{{r.left() + 1, r.bottom() - 1},
                            {r.left() + r.width() * 0.35, r.top() + r.height() * 0.45},
                            {r.left() + r.width() * 0.6, r.top() + r.height() * 0.7},
                            {r.left() + r.width() * 0.75, r.top() + r.height() * 0.55},
                            {r.right() - 1, r.bottom() - 1}});
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(r.right() - r.width() * 0.22, r.top() + r.height() * 0.25), r.width() * 0.09,
                  r.width() * 0.09);
}

// A photo turned a little, with an arrow turning it.
void Transform(QPainter& p)
{
    // The -14 degree turn is anticlockwise on screen. save/restore limits it to the photo, so the
    // arrow is drawn unturned.
    p.save();
    p.translate(28, 30);
    p.rotate(-14);
    BarLandscape(p, QRectF(-19, -13, 38, 26));
    p.restore();
    QPainterPath arc;
    // Qt measures arc angles anticlockwise from three o'clock, so the arc runs from 20 to 100
    // degrees over the top. pointAtPercent(1.0) is its end, where the arrowhead goes.
    arc.arcMoveTo(QRectF(6, 4, 44, 46), 20);
    arc.arcTo(QRectF(6, 4, 44, 46), 20, 80);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    const QPointF tip = arc.pointAtPercent(1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF{tip + QPointF(-6, -2), tip + QPointF(5, -6), tip + QPointF(3, 6)});
}

// A sun, half in shadow.
void Exposure(QPainter& p)
{
    const QPointF c(28, 28);
    p.setPen(QPen(kOrange, 3.4, Qt::SolidLine, Qt::RoundCap));
    // Twelve rays, one every 30 degrees, run from radius 17 to 25 around (28, 28), leaving a gap
    // around the 13-unit disc.
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        p.drawLine(c + QPointF(17 * std::cos(a), 17 * std::sin(a)), c + QPointF(25 * std::cos(a), 25 * std::sin(a)));
    }
    const QRectF disc(c.x() - 13, c.y() - 13, 26, 26);
    p.setPen(InkPen(2.4));
    p.setBrush(kPaper);
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // drawPie takes sixteenths of a degree. This pie starts at twelve o'clock and turns 180
    // degrees anticlockwise, filling the left half and leaving the right half paper.
    p.drawPie(disc.adjusted(1.5, 1.5, -1.5, -1.5), 90 * 16, 180 * 16);
}

// Three overlapping discs of the primaries, mixing over a white backing so
// the whole picture is opaque.
void Color(QPainter& p)
{
    const QColor discs[3] = {QColor(230, 70, 70, 200), QColor(60, 180, 90, 200), QColor(60, 120, 230, 200)};
    const QPointF centres[3] = {{28, 19}, {19, 35}, {37, 35}};
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    for (const QPointF& c : centres)
        p.drawEllipse(c, 14, 14);
    p.setPen(InkPen(2.0));
    // Each translucent disc lies exactly on its white backing disc. Later discs are drawn over the
    // earlier ones' outlines.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(discs[i]);
        p.drawEllipse(centres[i], 14, 14);
    }
}

QPolygonF Star(QPointF c, double outer, double inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between the outer and inner radius every 36 degrees, and i = 0 lies
        // straight above c.
        const double a = i * kPi / 5, r = i % 2 ? inner : outer;
        star << c + QPointF(r * std::sin(a), -r * std::cos(a));
    }
    return star;
}

// A wand with sparkles.
void Enhance(QPainter& p)
{
    p.setPen(QPen(kInk, 6.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 48), QPointF(33, 25));
    p.setPen(QPen(kPaper, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(29, 29), QPointF(33, 25));
    p.setPen(InkPen(1.6));
    p.setBrush(kOrange);
    p.drawPolygon(Star(QPointF(39, 17), 13, 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(Star(QPointF(16, 14), 6, 2.5));
    p.drawPolygon(Star(QPointF(47, 40), 5, 2));
}

// A picture in a wooden frame.
void FrameFace(QPainter& p)
{
    p.setPen(InkPen(2.4));
    p.setBrush(kWood);
    p.drawRect(QRectF(5, 8, 46, 40));
    p.setBrush(QColor(222, 170, 110));
    p.drawRect(QRectF(10, 13, 36, 30));
    BarLandscape(p, QRectF(14, 17, 28, 22));
}

// Two speech bubbles.
void Forum(QPainter& p)
{
    auto bubble = [&p](const QRectF& r, const QColor& fill, bool tailLeft) {
        QPainterPath path;
        path.addRoundedRect(r, 7, 7);
        const double x = tailLeft ? r.left() + 9 : r.right() - 9;
        QPolygonF tail{{x - 4, r.bottom() - 1}, {x + (tailLeft ? -6 : 6), r.bottom() + 8}, {x + 4, r.bottom() - 1}};
        path.addPolygon(tail);
        p.setPen(InkPen(2.2));
        p.setBrush(fill);
        // simplified() merges the tail and the rounded rectangle into one outline, so no ink is
        // stroked across the join.
        p.drawPath(path.simplified());
    };
    bubble(QRectF(4, 6, 34, 24), kBlue, true);
    bubble(QRectF(20, 22, 32, 22), kGreen, false);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(28 + 8 * i, 33), 2.2, 2.2);
}

// A globe: the web's menu.
void BarGlobe(QPainter& p)
{
    const QRectF r(6, 6, 44, 44);
    p.setPen(InkPen(2.6));
    p.setBrush(kBarSky);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 3.0));
    p.drawEllipse(QRectF(18, 7, 20, 42));
    p.drawLine(QPointF(28, 7), QPointF(28, 49));
    p.drawLine(QPointF(7, 28), QPointF(49, 28));
    p.drawLine(QPointF(11, 17), QPointF(45, 17));
    p.drawLine(QPointF(11, 39), QPointF(45, 39));
    // The rim is stroked again in ink so that the blue lines, which reach the edge, end under the
    // outline.
    p.setPen(InkPen(2.6));
    p.drawEllipse(r);
}

// Two chevrons pointing left (-1) or right (1), centred with a margin.
void Chevrons(QPainter& p, double w, double h, int direction)
{
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // For morebut (14 x 13): depth = 4.55, gap = min(5.45, 6.55) = 5.45, start = (14 - 4.55 -
    // 5.45) / 2 = 2. The backs then sit at 2 and 7.45 and the tips at 6.55 and 12. The min keeps
    // the second chevron inside narrow faces, and direction -1 mirrors every x as w - x.
    const double depth = h * 0.35;
    const double gap = std::min(w - 4 - depth, depth + 2);
    const double start = (w - depth - gap) / 2;
    for (double back : {start, start + gap}) {
        const double tip = back + depth;
        const double b = direction > 0 ? back : w - back, t = direction > 0 ? tip : w - tip;
        p.drawPolyline(QPolygonF{{b, 2}, {t, h / 2}, {b, h - 2}});
    }
}

// The menu strip beside a group picture: a slim rail with a pointer.
void MenuStrip(QPainter& p, double w, double h)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 206, 216));
    // The rail is 3 units wide, centred across w, with 4 units spare at each end. The pointer runs
    // from x = 2 to w - 1.5 and is 12 units tall, centred on h / 2.
    p.drawRoundedRect(QRectF(w / 2 - 1.5, 4, 3, h - 8), 1.5, 1.5);
    p.setBrush(kBlue);
    p.setPen(InkPen(1.0));
    p.drawPolygon(QPolygonF{{2, h / 2 - 6}, {w - 1.5, h / 2}, {2, h / 2 + 6}});
}

// The picture in the top half, its coverage as grey in the bottom half.
// Hidden pixels take the ink's colour, so soft edges blend toward it.
bool SaveBarFace(int w, int h, void (*draw)(QPainter&, double, double), const std::string& path)
{
    QImage ink(w, h, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, w, h);
    }
    return SaveFaceOverMask(ink, path);
}

template <void (*Draw)(QPainter&)>
void BarScaled(QPainter& p, double w, double)
{
    // Only w sets the scale, so these faces are square. At 24 pixels, each unit is 24 / 56, about
    // 0.43 pixel.
    p.scale(w / kUnits, w / kUnits);
    Draw(p);
}

}  // namespace

int WriteFunctionBarPictures(const std::string& skin)
{
    struct Face {
        const char* name;
        int w, h;
        void (*draw)(QPainter&, double, double);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer the table holds.
    const Face faces[] = {
        {"transform.bmp", 56, 56, BarScaled<Transform>},
        {"exposure.bmp", 56, 56, BarScaled<Exposure>},
        {"color.bmp", 56, 56, BarScaled<Color>},
        {"enhance.bmp", 56, 56, BarScaled<Enhance>},
        {"frame.bmp", 56, 56, BarScaled<FrameFace>},
        {"onlineforum.bmp", 56, 56, BarScaled<Forum>},
        {"func_trans.bmp", 24, 24, BarScaled<Transform>},
        {"func_expo.bmp", 24, 24, BarScaled<Exposure>},
        {"func_color.bmp", 24, 24, BarScaled<Color>},
        {"func_filter.bmp", 24, 24, BarScaled<Enhance>},
        {"func_frame.bmp", 24, 24, BarScaled<FrameFace>},
        {"func_net.bmp", 24, 24, BarScaled<BarGlobe>},
        {"menubut.bmp", 13, 80, MenuStrip},
        {"morebut.bmp", 14, 13, [](QPainter& p, double w, double h) { Chevrons(p, w, h, 1); }},
        {"left.bmp", 24, 14, [](QPainter& p, double w, double h) { Chevrons(p, w, h, -1); }},
        {"func_right.bmp", 20, 20, [](QPainter& p, double w, double h) { Chevrons(p, w, h, 1); }},
    };
    int failed = 0;
    // skin is joined to each name by concatenation, so it must end in a separator. Each failing
    // save adds one, up to 16.
    for (const Face& f : faces)
        failed += !SaveBarFace(f.w, f.h, f.draw, skin + f.name);
    return failed;
}
