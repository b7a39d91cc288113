/*
 * Draws Collage's program icon, its two cursors and its marker pictures, and builds five starter
 * templates. Each template starts as an opaque paper texture from Paper. Print then lays shadowed
 * white prints on it, cuts a transparent window through each, and returns the window's four turned
 * corners as a FrameBox. WriteStarter copies the finished pixels into a CollageTemplate frame and
 * writes it as <name>.mfm in the Frame folder. Cursors carry their hot spot as "HotSpot" image
 * text. WriteCollagePictures adds up the failures from the resource files and from the templates.
 */
#include "CollagePictures.h"
#include "PictureFiles.h"

#include "IconColours.h"
#include "collage/CollageTemplate.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using collage::BoxPoint;
using collage::CollageTemplate;
using collage::FrameBox;

// ---- icons and cursors ----

QImage CollageIcon(int size = 32)
{
    QImage img = ClearPicture(size, size, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The three cards are laid out on a 32-unit grid and scaled to the requested size.
    p.scale(size / 32.0, size / 32.0);
    const QColor photos[3] = {iconcolours::kOrange, iconcolours::kGreen, iconcolours::kBlue};
    const qreal angles[3] = {-14, 8, -3};
    const QPointF centres[3] = {{11, 12}, {21, 13}, {16, 21}};
    for (int i = 0; i < 3; ++i) {
        // save and restore keep each card's translate and rotate from piling onto the next card's.
        // The blue card, drawn last, lies on top.
        p.save();
        p.translate(centres[i]);
        p.rotate(angles[i]);
        p.setPen(QPen(iconcolours::kInk, 1));
        p.setBrush(iconcolours::kPaper);
        p.drawRect(QRectF(-8, -7, 16, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(photos[i]);
        p.drawRect(QRectF(-6, -5, 12, 9));
        p.restore();
    }
    return img;
}

QImage WithHotSpot(QImage img, int x, int y)
{
    // The hot spot is stored as "x,y" text in the image, for example "15,15".
    img.setText(QStringLiteral("HotSpot"), QStringLiteral("%1,%2").arg(x).arg(y));
    return img;
}

void CollageArrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    // d is the unit vector from from to to, and n is its normal. The two points must differ,
    // because equal points give a zero hypot and non-finite coordinates.
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    // The tip sits 1.5 past to, so it covers the line's round cap. The base lies 4 back, 3.5 to
    // either side.
    head.moveTo(to + d * 1.5);
    head.lineTo(to - d * 4 + n * 3.5);
    head.lineTo(to - d * 4 - n * 3.5);
    head.closeSubpath();
    // The head is filled in the current pen colour, so each pass's head matches its line.
    p.fillPath(head, p.pen().color());
}

// Diagonal double arrow through a small square: drags one corner.
QImage CornerCursor()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Each arrow is drawn twice, first wide and white, then narrow and black on top. This leaves a
    // white rim that shows on dark and light backgrounds alike.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.5}, std::pair{QColor(Qt::black), 1.5}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        CollageArrow(p, QPointF(15.5, 15.5), QPointF(5, 5));
        CollageArrow(p, QPointF(15.5, 15.5), QPointF(26, 26));
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12.5, 12.5, 6, 6));
    // The hot spot is the centre of the small square, where the two arrows meet.
    return WithHotSpot(img, 15, 15);
}

// A round arrow about a centre dot: turns the box.
QImage RotateCursor()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A ring centred at (15.5,15.5) with radius 9.5.
    const QRectF ring(6, 6, 19, 19);
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. The arc starts at 30 degrees and sweeps 280
        // counterclockwise, leaving an 80-degree gap.
        p.drawArc(ring, 30 * 16, 280 * 16);
    }
    // The arrow head at the arc's end (30 degrees).
    const qreal a = 30 * M_PI / 180;
    // The sine is subtracted because y grows downward while Qt's arc angles run counterclockwise.
    // This gives about (23.7,10.75).
    const QPointF end(15.5 + 9.5 * std::cos(a), 15.5 - 9.5 * std::sin(a));
    QPainterPath head;
    head.moveTo(end + QPointF(-5, -3));
    head.lineTo(end + QPointF(4, -4));
    head.lineTo(end + QPointF(1, 5));
    head.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(head);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(15.5, 15.5), 1.8, 1.8);
    return WithHotSpot(img, 15, 15);
}

// A 15-pixel disc the box number is written on (drawn 7 pixels up and left).
QImage CentreIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(iconcolours::kInk, 1));
    p.setBrush(QColor(255, 236, 150));
    // A 14-pixel ellipse with a 1-pixel pen spans pixels 0 to 15, which is the 15-pixel disc.
    p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    return img;
}

// A 7-pixel square handle (drawn 3 pixels up and left of a corner).
QImage HandleIcon(const QColor& fill)
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    // Without antialiasing, a 6 x 6 rectangle with a 1-pixel pen covers pixels 0 to 6, which is 7
    // pixels.
    p.drawRect(0, 0, 6, 6);
    return img;
}

// ---- starter templates ----

// Paper with a faint grain and a soft vignette, drawn opaque.
void Paper(QImage& img, QColor base, int grain)
{
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The grain comes from a hash of x and y rather than a random generator, so every run
            // paints the same texture.
            unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // g falls in [-grain, grain]. With grain 3 the hash is taken mod 7 and shifted to
            // -3..3.
            const int g = static_cast<int>((h >> 16) % (2 * grain + 1)) - grain;
            const double dx = (x - img.width() / 2.0) / img.width(), dy = (y - img.height() / 2.0) / img.height();
            // dx and dy run from -0.5 to 0.5. The vignette darkens by 40 times their squared
            // distance from the centre: 0 at the middle, 20 at the corners.
            const int v = static_cast<int>(-40 * (dx * dx + dy * dy)) + g;
            // Every pixel is overwritten with alpha 255, whatever the image held before.
            row[x] = qRgba(std::clamp(base.red() + v, 0, 255), std::clamp(base.green() + v, 0, 255),
                           std::clamp(base.blue() + v, 0, 255), 255);
        }
    }
}

// A print: a soft shadow, a white border and a see-through window, turned by
// angle degrees about its centre. Returns the window's box, one pixel wider
// than the window on every side so the window's soft edge is covered.
FrameBox Print(QPainter& p, QRectF window, qreal angle, qreal border)
{
    const QPointF centre = window.center();
    // The transform turns about the window's centre, so the print rotates in place.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle);
    turn.translate(-centre.x(), -centre.y());
    p.save();
    p.setTransform(turn);
    // A border over 20 gets a bottom margin 2.2 times as deep. Border 40 gives 88 at the bottom,
    // while border 18 stays 18 all round.
    const QRectF paper = window.adjusted(-border, -border, border, border * (border > 20 ? 2.2 : 1));
    // Six rounded rectangles, offset by (3,5) and each grown by 2i, are drawn at alpha 14. They
    // stack darkest in the middle, so the shadow fades outward.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(paper.translated(3, 5).adjusted(-i * 2, -i * 2, i * 2, i * 2), 6 + i, 6 + i);
    }
    p.setBrush(QColor(252, 251, 247));
    p.setPen(QPen(QColor(215, 210, 200), 1));
    p.drawRect(paper);
    // Clear mode sets the window's pixels to fully transparent, punching through the print and the
    // paper beneath it.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(window);
    // restore drops the turn and the Clear mode before the next print is drawn.
    p.restore();
    // The corners are mapped through the same turn and rounded, in the order top-left, top-right,
    // bottom-right, bottom-left.
    const QRectF box = window.adjusted(-1, -1, 1, 1);
    const QPointF corners[4] = {turn.map(box.topLeft()), turn.map(box.topRight()), turn.map(box.bottomRight()),
                                turn.map(box.bottomLeft())};
    FrameBox out;
    for (int i = 0; i < 4; ++i)
        out.p[i] = BoxPoint{static_cast<int32_t>(std::lround(corners[i].x())),
                            static_cast<int32_t>(std::lround(corners[i].y()))};
    return out;
}

// Converting to ARGB32 makes each source row exactly width x 4 bytes for the copy. The function
// returns false if the frame cannot be created, and true only when WriteTemplate reports Written.
bool WriteStarter(const std::string& folder, const char* name, const QImage& picture, const std::vector<FrameBox>& boxes)
{
    CollageTemplate tpl;
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    if (tpl.frame.Create(img.width(), img.height()) != 0)
        return false;
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(tpl.frame.GetBuffer(0, y), img.constScanLine(y), static_cast<size_t>(img.width()) * 4);
    tpl.boxes = boxes;
    return collage::WriteTemplate(tpl, name, folder + name + ".mfm", [] { return true; }) ==
           collage::WriteResult::Written;
}

int WriteStarterTemplates(const std::string& folder)
{
    int failed = 0;
    {
        QImage img = ClearPicture(1600, 1000, QImage::Format_ARGB32);
        // Paper overwrites every pixel opaque, so only the windows cut by Print end up
        // transparent.
        Paper(img, QColor(236, 228, 214), 3);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Two 680-wide windows at x 80 and 840 leave an 80-pixel gap between them. Later prints
        // paint over earlier ones.
        std::vector<FrameBox> boxes{Print(p, QRectF(80, 110, 680, 780), 0, 26),
                                    Print(p, QRectF(840, 110, 680, 780), 0, 26)};
        p.end();
        failed += !WriteStarter(folder, "Two side by side", img, boxes);
    }
    {
        QImage img = ClearPicture(1800, 900, QImage::Format_ARGB32);
        Paper(img, QColor(54, 62, 74), 2);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        std::vector<FrameBox> boxes;
        for (int i = 0; i < 3; ++i)
            boxes.push_back(Print(p, QRectF(90 + i * 560, 150, 500, 560), 0, 18));
        p.end();
        failed += !WriteStarter(folder, "Three in a row", img, boxes);
    }
    {
        QImage img = ClearPicture(1400, 1400, QImage::Format_ARGB32);
        Paper(img, QColor(246, 244, 240), 2);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        std::vector<FrameBox> boxes;
        for (int i = 0; i < 4; ++i)
            boxes.push_back(Print(p, QRectF(90 + (i % 2) * 640, 90 + (i / 2) * 640, 580, 580), 0, 12));
        p.end();
        failed += !WriteStarter(folder, "Four squares", img, boxes);
    }
    {
        QImage img = ClearPicture(1400, 1100, QImage::Format_ARGB32);
        // Warm wood: vertical planks with grain lines.
        Paper(img, QColor(150, 104, 66), 6);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // One dark line every 175 pixels, from x 0 to 1225, marks the plank joins.
        for (int x = 0; x < 1400; x += 175) {
            p.setPen(QPen(QColor(95, 62, 36), 3));
            p.drawLine(x, 0, x, 1100);
        }
        // Tilted -7 degrees with border 40, which gives an 88-pixel bottom margin.
        std::vector<FrameBox> boxes{Print(p, QRectF(310, 200, 780, 600), -7, 40)};
        p.end();
        failed += !WriteStarter(folder, "Tilted snapshot", img, boxes);
    }
    {
        QImage img = ClearPicture(1600, 1100, QImage::Format_ARGB32);
        Paper(img, QColor(214, 226, 232), 3);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The second print lies on the first: where they overlap it wins.
        std::vector<FrameBox> boxes{Print(p, QRectF(140, 130, 760, 560), -5, 30),
                                    Print(p, QRectF(700, 400, 760, 560), 6, 30)};
        p.end();
        failed += !WriteStarter(folder, "Overlapping prints", img, boxes);
    }
    return failed;
}

} // namespace

QImage CollageProgramIcon(int size)
{
    return CollageIcon(size);
}

// Icons go under res + "collage/", and templates go in programFolder + "Frame/".
int WriteCollagePictures(const std::string& res, const std::string& programFolder)
{
    const std::string tree = res + "collage/";
    int failed = 0;
    failed += !SavePng(CollageIcon(), tree + "icon/128.png");
    failed += !SavePng(CornerCursor(), tree + "cursor/129.png");
    failed += !SavePng(RotateCursor(), tree + "cursor/130.png");
    failed += !SavePng(CentreIcon(), tree + "icon/131.png");
    failed += !SavePng(HandleIcon(Qt::white), tree + "icon/132.png");
    failed += !SavePng(HandleIcon(iconcolours::kOrange), tree + "icon/133.png");
    failed += WriteStarterTemplates(programFolder + "Frame/");
    return failed;
}
