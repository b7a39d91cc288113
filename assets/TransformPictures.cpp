/*
 * Draws seven 32-pixel transform icons (rotate both ways, mirror, flip, crop, image size, dialog)
 * and a 320 x 240 perspective sample. Each icon is a drawing function handed to TransformIcon,
 * which paints it on a transparent antialiased image. WriteTransformPictures pairs each function
 * with a resource number and saves the result with SavePngAsDrawn. Picture is the shared miniature
 * of sky band and hill that the rotate, crop, size and dialog icons build on.
 * WritePerspectiveSample paints the poster with Qt, copies it pixel by pixel into a CQLImage and
 * saves that as a BMP, returning 0 on success and 1 on failure.
 */
#include "TransformPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include "imagecore/QLImage.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <functional>

namespace {

using namespace iconcolours;

QImage TransformIcon(const std::function<void(QPainter&)>& draw)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

// A small picture: paper with a blue sky band and a green hill.
void Picture(QPainter& p, QRectF r)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    // Inset 2 pixels so the sky and hill fills stay clear of the stroked border.
    const QRectF inner = r.adjusted(2, 2, -2, -2);
    // The sky fills the top half; lighter(150) is kBlue at 150% brightness.
    p.fillRect(QRectF(inner.left(), inner.top(), inner.width(), inner.height() / 2), kBlue.lighter(150));
    QPainterPath hill;
    hill.moveTo(inner.bottomLeft());
    hill.lineTo(inner.left() + inner.width() * 0.4, inner.top() + inner.height() * 0.45);
    hill.lineTo(inner.bottomRight());
    hill.closeSubpath();
    p.fillPath(hill, kGreen);
}

// A quarter-circle arrow above the picture, turning clockwise or not.
void TurnArrow(QPainter& p, bool clockwise)
{
    p.setPen(QPen(kOrange, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(6, 3, 20, 20);
    // Arc of radius 10 around (16, 13), in sixteenths of a degree: clockwise starts at 160° on the
    // left and sweeps -140° to 20° on the right; counter-clockwise is the mirror image.
    p.drawArc(arc, clockwise ? 160 * 16 : 20 * 16, clockwise ? -140 * 16 : 140 * 16);
    // The head sits near the arc's end: at 20° the arc ends at about (25.4, 9.6).
    const QPointF tip = clockwise ? QPointF(25, 11) : QPointF(7, 11);
    // d mirrors the head's corners left to right; the head is a triangle pointing down, 3 below
    // the tip.
    const double d = clockwise ? -1 : 1;
    QPolygonF head;
    head << tip + QPointF(4 * d, -4) << tip + QPointF(0, 3) << tip + QPointF(-4 * d, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawPolygon(head);
}

void MirrorOrFlip(QPainter& p, bool vertical)
{
    p.setPen(Qt::NoPen);
    // Side 0 is the dark triangle, side 1 a lighter copy mirrored about x = 16 (or y = 16): (14,
    // 6) becomes (18, 6), and (3, 26) becomes (29, 26).
    for (int side = 0; side < 2; ++side) {
        QPolygonF tri;
        if (!vertical)
            tri = side ? QPolygonF({QPointF(18, 6), QPointF(29, 26), QPointF(18, 26)})
                       : QPolygonF({QPointF(14, 6), QPointF(3, 26), QPointF(14, 26)});
        else
            tri = side ? QPolygonF({QPointF(6, 18), QPointF(26, 29), QPointF(26, 18)})
                       : QPolygonF({QPointF(6, 14), QPointF(26, 3), QPointF(26, 14)});
        p.setBrush(side ? kBlue.lighter(140) : kBlue);
        p.drawPolygon(tri);
    }
    // The dashed axis is drawn after both triangles so it lies over them.
    p.setPen(QPen(kInk, 1.5, Qt::DashLine));
    if (vertical)
        p.drawLine(QPointF(2, 16), QPointF(30, 16));
    else
        p.drawLine(QPointF(16, 2), QPointF(16, 30));
}

void CropGlyph(QPainter& p)
{
    Picture(p, QRectF(8, 8, 17, 17));
    // Square caps extend the 3-wide strokes past their ends; the two overlapping L shapes frame
    // the picture like crop marks.
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::SquareCap));
    p.drawPolyline(QPolygonF({QPointF(8, 2), QPointF(8, 24), QPointF(30, 24)}));
    p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(24, 8), QPointF(24, 30)}));
}

void ImageSize(QPainter& p)
{
    Picture(p, QRectF(3, 11, 15, 15));
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The dashed square is the new size; the red arrow runs from the picture's corner toward its
    // top-right corner, with a two-stroke head at (27, 5).
    p.drawRect(QRectF(3, 3, 26, 26));
    p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 15), QPointF(27, 5));
    p.drawLine(QPointF(27, 5), QPointF(21, 5));
    p.drawLine(QPointF(27, 5), QPointF(27, 11));
}

void DialogIcon(QPainter& p)
{
    Picture(p, QRectF(4, 8, 20, 18));
    TurnArrow(p, true);
}

}  // namespace

int WriteTransformPictures(const std::string& res)
{
    // Pairs resource numbers with drawing functions; the numbers become file names, and the icons
    // are written in table order.
    const struct {
        int id;
        std::function<void(QPainter&)> draw;
    } icons[] = {
        {159, [](QPainter& p) { Picture(p, QRectF(7, 14, 18, 15)); TurnArrow(p, true); }},
        {160, [](QPainter& p) { Picture(p, QRectF(7, 14, 18, 15)); TurnArrow(p, false); }},
        {161, [](QPainter& p) { MirrorOrFlip(p, false); }},
        {162, [](QPainter& p) { MirrorOrFlip(p, true); }},
        {163, CropGlyph},
        {317, ImageSize},
        {167, DialogIcon},
    };
    int failed = 0;
    for (const auto& icon : icons)
        failed += !SavePngAsDrawn(TransformIcon(icon.draw), res + "icon/" + std::to_string(icon.id) + ".png");
    return failed;
}

int WritePerspectiveSample(const std::string& skin)
{
    // RGB32 has no alpha channel; the fill is the sample's background.
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor(232, 232, 226));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A poster seen from the side: the far edge shorter than the near one.
        const QPointF tl(70, 50), tr(255, 78), bl(55, 205), br(268, 168);
        QPolygonF poster;
        poster << tl << tr << br << bl;
        p.setPen(QPen(kInk, 2));
        p.setBrush(kPaper);
        p.drawPolygon(poster);
        QPolygonF sky;
        // The sky is the upper half of the poster, bounded by the side edges' midpoints; for
        // example, (tl + bl) / 2 is (62.5, 127.5).
        sky << tl << tr << (tr + br) / 2 << (tl + bl) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue.lighter(150));
        p.drawPolygon(sky);
        QPolygonF hill;
        hill << bl << (tl + bl) / 2 + QPointF(8, 10) << (tr + br) / 2 + QPointF(-30, -4) << br;
        p.setBrush(kGreen);
        p.drawPolygon(hill);
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        // The outline is stroked again after the sky and hill so their fills do not cover it.
        p.drawPolygon(poster);
        // Each corner gets a handle: a white 7-pixel square with a black 5-pixel square inside it.
        for (const QPointF& c : {tl, tr, bl, br}) {
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7));
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5, 5));
        }
    }
    CQLImage bmp;
    // A non-zero result from Create is treated as failure and counted as one.
    if (bmp.Create(static_cast<UINT>(img.width()), static_cast<UINT>(img.height())) != 0)
        return 1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // The channels are passed as blue, green, red, then 255; the Qt image has no alpha to
            // copy.
            bmp.PutPixel(x, y, CPixel{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                                      static_cast<BYTE>(qRed(c)), 255});
        }
    // Makes sure the skin folder exists before saving; the throwing overload of create_directories
    // raises filesystem_error if it cannot.
    std::filesystem::create_directories(skin);
    // SaveToFile returning 0 counts as success; the result is mapped to 0 or 1, the same failure
    // count the other writers return.
    return bmp.SaveToFile((skin + "perspectsample.bmp").c_str()) == 0 ? 0 : 1;
}
