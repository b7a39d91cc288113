/*
 * Draws the batch shelf's arrow pictures and its load and save sheets, then writes them to
 * shelf/icon/ under the resource root and returns how many saves failed. BatchArrow builds a
 * single right-pointing arrow outline and rotates it about the image centre, so one shape serves
 * all four directions. BatchFile draws a ruled sheet and then lays a shrunken BatchArrow over its
 * lower left.
 */
#include "BatchPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {

using namespace iconcolours;

// A fat arrow pointing along angle (0 right, 90 down), in colour.
QImage BatchArrow(qreal angle, const QColor& colour)
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The path is built around the origin with its tip at x 13. Moving the origin to the centre
    // first makes the rotation turn it in place: 90 points it down, 270 up.
    p.translate(16, 16);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(13, 0);
    path.lineTo(1, -11);
    path.lineTo(1, -5);
    path.lineTo(-12, -5);
    path.lineTo(-12, 5);
    path.lineTo(1, 5);
    path.lineTo(1, 11);
    path.closeSubpath();
    // The outline is the fill colour darkened, so each coloured arrow keeps a matching edge.
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    p.drawPath(path);
    return img;
}

// A sheet with an arrow into it (load) or out of it (save).
QImage BatchFile(bool save)
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    const QPointF sheet[] = {{9.5, 3.5}, {21.5, 3.5}, {26.5, 8.5}, {26.5, 29.5}, {9.5, 29.5}};
    p.drawPolygon(sheet, 5);
    p.setPen(QPen(kInk, 1));
    for (int y = 12; y <= 24; y += 4)
        p.drawLine(QPointF(13, y), QPointF(23, y));
    // The first painter must end before a second painter opens on the same image, because only one
    // painter may be active on a device at a time.
    p.end();
    QPainter over(&img);
    // The 32 x 32 arrow is shrunk into an 18 x 18 square at the sheet's lower left. Save gets a
    // blue arrow pointing down, load a green one pointing up.
    over.drawImage(QRectF(0, 12, 18, 18), BatchArrow(save ? 90 : 270, save ? kBlue : kGreen));
    return img;
}

} // namespace

int WriteBatchPictures(const std::string& res)
{
    const std::string dir = res + "shelf/icon/";
    int failed = 0;
    failed += !SavePngAsDrawn(BatchArrow(270, kBlue), dir + "151.png");
    failed += !SavePngAsDrawn(BatchArrow(90, kBlue), dir + "152.png");
    failed += !SavePngAsDrawn(BatchArrow(180, kRed), dir + "153.png");
    failed += !SavePngAsDrawn(BatchArrow(0, kGreen), dir + "154.png");
    failed += !SavePngAsDrawn(BatchFile(false), dir + "220.png");
    failed += !SavePngAsDrawn(BatchFile(true), dir + "221.png");
    return failed;
}
