/*
 * Draws three 32-pixel icons and writes them as PNG files under the resource folder, and also
 * provides a small house drawing that callers paint with their own painter. Each icon function
 * makes a transparent ARGB32 canvas with ClearPicture, turns on antialiasing and paints in the
 * shared icon colours. The folder and arrow helpers set the painter's pen and brush and leave them
 * set, so each later shape sets its own. WriteOpenDialogPictures draws and saves each icon in turn
 * and returns how many saves failed.
 */
#include "OpenDialogPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace {

using namespace iconcolours;

const QColor kFolder(240, 190, 80);
const QColor kFolderDark(214, 158, 52);

// A closed folder filling most of the 32-pixel box.
void BigFolder(QPainter& p, const QRectF& r)
{
    // The back panel carries the tab. For r = (2.5, 12.5, 27, 17) the tab runs flat to x ≈ 12.8,
    // then slopes down 3 pixels by x ≈ 15.5.
    p.setPen(Ink(1.2));
    p.setBrush(kFolderDark);
    QPainterPath back;
    back.moveTo(r.left(), r.top());
    back.lineTo(r.left() + r.width() * 0.38, r.top());
    back.lineTo(r.left() + r.width() * 0.48, r.top() + 3);
    back.lineTo(r.right(), r.top() + 3);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    // The gradient spans all of r although the face starts 6 pixels lower, so the face's top edge
    // is already part-way into the gradient.
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, kFolder.lighter(112));
    face.setColorAt(1, kFolder);
    p.setBrush(face);
    p.drawRect(QRectF(r.left(), r.top() + 6, r.width(), r.height() - 6));
}

// A thick arrow from its tail to its head.
void OpenDialogArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    const QLineF line(from, to);
    const qreal length = line.length();
    // Only the transform is saved and restored. The pen and brush set above stay on the caller's
    // painter.
    p.save();
    p.translate(from);
    // QLineF::angle counts degrees anticlockwise with y pointing up, and QPainter::rotate turns
    // clockwise on screen, so the angle is negated to lay the x axis along from→to. Example:
    // (16,25)→(16,2) gives angle 90, and rotate(-90) points the arrow up.
    p.rotate(-line.angle());
    QPainterPath shape;
    // The shaft is 5 units wide and the head is the last 8 units, 14 wide, ending at the tip
    // (length, 0).
    shape.moveTo(0, -2.5);
    shape.lineTo(length - 8, -2.5);
    shape.lineTo(length - 8, -7);
    shape.lineTo(length, 0);
    shape.lineTo(length - 8, 7);
    shape.lineTo(length - 8, 2.5);
    shape.lineTo(0, 2.5);
    shape.closeSubpath();
    p.drawPath(shape);
    p.restore();
}

// Up: a folder with an arrow rising out of it.
QImage UpIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The folder is drawn first so the arrow rising out of it lies on top.
    BigFolder(p, QRectF(2.5, 12.5, 27, 17));
    OpenDialogArrow(p, QPointF(16, 25), QPointF(16, 2), kGreen);
    return img;
}

// Back: an arrow pointing left.
QImage BackIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    OpenDialogArrow(p, QPointF(28, 16), QPointF(4, 16), kBlue);
    return img;
}

// The view button: a grid of four small photos.
QImage ViewIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            // The cells are 11 × 10 on a 14-pixel column pitch and a 13-pixel row pitch, spanning
            // x 3.5–28.5 and y 4.5–27.5.
            const QRectF cell(3.5 + col * 14, 4.5 + row * 13, 11, 10);
            p.setPen(Ink(1));
            QLinearGradient sky(cell.topLeft(), cell.bottomLeft());
            sky.setColorAt(0, QColor(120, 180, 245));
            sky.setColorAt(1, QColor(210, 230, 250));
            p.setBrush(sky);
            p.drawRect(cell);
            // The hill is drawn with no outline. The pen is set back to Ink at the top of each
            // pass for the next frame.
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            const QPointF hill[] = {cell.bottomLeft(), {cell.left() + 4, cell.top() + 5}, {cell.right(), cell.bottom()}};
            p.drawPolygon(hill, 3);
        }
    return img;
}

} // namespace

// Paints a house in a 16-unit box at the painter's origin, using the caller's transform and render
// hints, and leaves the pen and brush changed. The wall is drawn after the roof and the door after
// the wall, so each overlaps the one before.
void DrawHomeCell(QPainter& p)
{
    p.setPen(Ink(1));
    p.setBrush(kOrange);
    const QPointF roof[] = {{0.5, 8}, {8, 1.5}, {15.5, 8}};
    p.drawPolygon(roof, 3);
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 8, 11, 6.5));
    p.setBrush(kBlue);
    p.drawRect(QRectF(6.5, 10, 3, 4.5));
}

int WriteOpenDialogPictures(const std::string& res)
{
    // Each save is attempted whatever happened to the earlier ones, and each false adds 1, so 0
    // means every file was written.
    int failed = 0;
    failed += !SavePngAsDrawn(UpIcon(), res + "icon/287.png");
    failed += !SavePngAsDrawn(BackIcon(), res + "icon/290.png");
    failed += !SavePngAsDrawn(ViewIcon(), res + "icon/291.png");
    return failed;
}
