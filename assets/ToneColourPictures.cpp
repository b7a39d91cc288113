/*
 * Draws the tone and colour dialog's pictures: three 100-pixel chooser faces saved over the mask
 * with SaveFaceOverMask, and two 32-pixel cursors and a 32-pixel icon saved as PNG. TonePhoto is
 * the shared miniature photo of sky, sun and hill, which SelectOne and ClickOnce tint with a
 * translucent cast. ToneArrow is the shared pointer outline used by ClickOnce and AcceptCursor.
 * Each picture starts from ClearPicture, gets its own antialiased painter and is returned for
 * saving. WriteToneColourPictures returns how many saves failed.
 */
#include "ToneColourPictures.h"
#include "FaceOverMask.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include "imagecore/QLImage.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <filesystem>

namespace {

using namespace iconcolours;
// Side of each of the three chooser faces.
constexpr int kChooserSize = 100;

// A small photo: sky, sun and a hill, tinted by cast.
void TonePhoto(QPainter& p, const QRectF& r, const QColor& cast = QColor(0, 0, 0, 0))
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(120, 180, 245));
    sky.setColorAt(1, QColor(40, 100, 200));
    p.setPen(QPen(kInk, 2));
    p.setBrush(sky);
    p.drawRoundedRect(r, 4, 4);
    p.save();
    // The clip keeps the sun, hill and cast inside the frame's outline.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 205, 90));
    // Sun centred 75% across and 30% down, with a radius of 10% of the width: 4 pixels in a
    // 40-wide photo.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.3), r.width() * 0.1, r.width() * 0.1);
    p.setBrush(kGreen);
    // Hill triangle from the bottom-left corner up to a peak 40% across at half height, then down
    // to the bottom-right corner.
    p.drawPolygon(QPolygonF{{r.left(), r.bottom()},
                            {r.left() + r.width() * 0.4, r.top() + r.height() * 0.5},
                            {r.right(), r.bottom()}});
    // The default cast has alpha 0 and is skipped; otherwise it is painted over sky, sun and hill
    // at its own alpha, which tints them.
    if (cast.alpha() > 0)
        p.fillRect(r, cast);
    // Drops the clip so later drawing on the same painter is not confined to this photo.
    p.restore();
}

void ToneArrow(QPainter& p, const QPointF& tip, double s)
{
    // Pointer outline relative to the tip and scaled by s: down the left edge, in to a notch, out
    // along the tail, back, and up to the right wing. At s = 1.6 it spans about 19 x 30 pixels.
    const QPointF pts[] = {tip,
                           tip + QPointF(0, 16 * s),
                           tip + QPointF(4 * s, 12 * s),
                           tip + QPointF(7 * s, 19 * s),
                           tip + QPointF(10 * s, 18 * s),
                           tip + QPointF(7 * s, 11 * s),
                           tip + QPointF(12 * s, 11 * s)};
    p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    p.drawPolygon(pts, 7);
}

// "Select one": four variants, the best one ticked.
QImage SelectOne()
{
    QImage img = ClearPicture(kChooserSize, kChooserSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The second cast is fully transparent, so the top-right variant is the untinted one, ringed
    // and ticked below.
    const QColor casts[4] = {QColor(255, 0, 0, 50), QColor(0, 0, 0, 0), QColor(0, 200, 0, 50), QColor(0, 0, 255, 60)};
    for (int i = 0; i < 4; ++i)
        TonePhoto(p, QRectF(8 + (i % 2) * 44, 12 + (i / 2) * 40, 40, 34), casts[i]);
    p.setPen(QPen(kOrange, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(50, 10, 44, 38), 5, 5);
    p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{62, 30}, {69, 37}, {84, 20}});
    return img;
}

// "Correct it by click": a photo with a pointer on a grey spot.
QImage ClickOnce()
{
    QImage img = ClearPicture(kChooserSize, kChooserSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // An orange cast stands for the colour fault that one click should correct.
    TonePhoto(p, QRectF(8, 14, 84, 66), QColor(255, 160, 0, 60));
    p.setPen(QPen(kPaper, 2));
    p.setBrush(QColor(200, 200, 200));
    // Grey spot at (40, 62); the pointer's tip is placed on it at (41, 63).
    p.drawEllipse(QPointF(40, 62), 8, 8);
    p.setPen(QPen(kOrange, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(40, 62), 13, 13);
    ToneArrow(p, QPointF(41, 63), 1.6);
    return img;
}

// "Manually adjust": three sliders.
QImage ManualAdjust()
{
    QImage img = ClearPicture(kChooserSize, kChooserSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {kRed, kGreen, kBlue};
    // Knob centres along x; the coloured fill runs from 12 to the knob, so a knob at 36 fills 24
    // pixels.
    const double knobs[3] = {36, 64, 48};
    for (int i = 0; i < 3; ++i) {
        // Slider rows at y = 26, 50 and 74.
        const double y = 26 + i * 24;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 206, 216));
        p.drawRoundedRect(QRectF(12, y - 3, 76, 6), 3, 3);
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(12, y - 3, knobs[i] - 12, 6), 3, 3);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(knobs[i] - 5, y - 9, 10, 18), 3, 3);
    }
    return img;
}

// The picture in the top half, its coverage as grey in the bottom half.
// Cursor 179 over "Current Photo": the pointer with a tick, for "this one".
QImage AcceptCursor()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Tip at (1, 1), the same point as the "1,1" string passed when this cursor is saved.
    ToneArrow(p, QPointF(1, 1), 1.2);
    p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{17, 22}, {21, 27}, {29, 16}});
    return img;
}

// Cursor 232: cross hairs in a metering square.
QImage SpotCursor()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn twice, a 3-wide white pass and then a 1-wide ink pass over it, so the cross hairs have
    // a light edge on dark pictures.
    for (const auto& pen : {QPen(kPaper, 3), QPen(kInk, 1)}) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8.5, 8.5, 15, 15));
        // The hairs stop 4 pixels short of the centre (16, 16), which matches the "16,16" string
        // passed when this cursor is saved.
        p.drawLine(QPointF(16, 1), QPointF(16, 12));
        p.drawLine(QPointF(16, 20), QPointF(16, 31));
        p.drawLine(QPointF(1, 16), QPointF(12, 16));
        p.drawLine(QPointF(20, 16), QPointF(31, 16));
    }
    return img;
}

// Icon 228: a sun half bright, half dark.
QImage ExposureIcon()
{
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kOrange, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Eight rays 45° apart, each from radius 11 to 14.5 around (16, 16); save and restore undo the
    // translate and rotate each time.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(16, 16);
        p.rotate(45 * i);
        p.drawLine(QPointF(0, -11), QPointF(0, -14.5));
        p.restore();
    }
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(255, 205, 90));
    p.drawEllipse(QPointF(16, 16), 8, 8);
    QPainterPath half;
    half.moveTo(16, 8);
    // The arc starts at the top (90°) and sweeps 180° counter-clockwise to the bottom; closing the
    // path adds the vertical chord, so the left half is filled with ink and the right stays
    // yellow.
    half.arcTo(QRectF(8, 8, 16, 16), 90, 180);
    half.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(half);
    return img;
}

}  // namespace

int WriteToneColourPictures(const std::string& res, const std::string& skin)
{
    int failed = 0;
    failed += !SaveFaceOverMask(SelectOne(), skin + "selone.bmp");
    failed += !SaveFaceOverMask(ClickOnce(), skin + "clickonce.bmp");
    failed += !SaveFaceOverMask(ManualAdjust(), skin + "manualadj.bmp");
    failed += !SavePng(AcceptCursor(), res + "cursor/179.png", "1,1");
    failed += !SavePng(SpotCursor(), res + "cursor/232.png", "16,16");
    failed += !SavePng(ExposureIcon(), res + "icon/228.png");
    return failed;
}
