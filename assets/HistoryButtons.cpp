/*
 * Draws the undo and redo buttons as 20 x 20 curved arrows on a clear canvas and saves each one
 * through SaveFaceOverMask. Redo is the undo drawing mirrored left to right. The result counts the
 * files that failed to save.
 */
#include "HistoryButtons.h"
#include "FaceOverMask.h"
#include "IconColours.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kButtonSize = 20;

// A curved arrow turning back to the left; mirrored it points forward.
QImage HistoryArrow(bool forward)
{
    QImage ink(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    QPainter p(&ink);
    p.setRenderHint(QPainter::Antialiasing);
    if (forward) {
        // Translating by the width and then scaling x by -1 maps x to 20 - x, so the head drawn at
        // the left lands at the right.
        p.translate(kButtonSize, 0);
        p.scale(-1, 1);
    }
    QPainterPath arc;
    arc.moveTo(15.5, 16);
    arc.cubicTo(17.5, 9.5, 12.5, 5.5, 6.5, 7.5);
    // The arc is stroked twice: a 3.2-wide ink stroke under a 1.6-wide blue one, which leaves an
    // ink edge 0.8 pixels wide on each side.
    p.setPen(QPen(iconcolours::kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(QPen(iconcolours::kBlue, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(2, 8);
    head.lineTo(8.5, 2.5);
    head.lineTo(9, 13);
    head.closeSubpath();
    p.setPen(QPen(iconcolours::kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(iconcolours::kBlue);
    p.drawPath(head);
    return ink;
}

}  // namespace

int WriteHistoryButtonPictures(const std::string& skin)
{
    int failed = 0;
    failed += !SaveFaceOverMask(HistoryArrow(false), skin + "undo.bmp");
    failed += !SaveFaceOverMask(HistoryArrow(true), skin + "redo.bmp");
    return failed;
}
