/*
 * Paints the effect dialogs' view-mode strip, window icon and mask icon, and saves them as PNG
 * under res. PreviewLandscape is the shared drawing: a framed sky-and-hill scene, in colour or
 * grey. The strip repeats it in different layouts for the before, after, side-by-side, stacked and
 * histogram views. WriteEffectDialogPictures counts the saves that fail.
 */
#include "EffectDialogPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <filesystem>

namespace {

const QColor kKey(0, 255, 0);  // the strip's mask colour
const QColor kPreviewSky(96, 150, 220);
const QColor kHill(70, 150, 80);
const QColor kSun(240, 190, 60);
const QColor kGreySky(150, 150, 150);
const QColor kGreyHill(105, 105, 105);

// A small framed landscape in r; grey for the photo before the effect.
void PreviewLandscape(QPainter& p, QRect r, bool colour)
{
    p.fillRect(r, colour ? kPreviewSky : kGreySky);
    const int h = r.height();
    QPolygon hill;
    // For r = (3, 4, 14, 12), the hill rises from (3, 12) to a peak at (7, 10) and falls to (16,
    // 13). QRect::right() is left + width - 1, here 16.
    hill << QPoint(r.left(), r.bottom()) << QPoint(r.left(), r.top() + h * 2 / 3)
         << QPoint(r.left() + r.width() / 3, r.top() + h / 2) << QPoint(r.right(), r.top() + h * 3 / 4)
         << QPoint(r.right(), r.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(colour ? kHill : kGreyHill);
    p.drawPolygon(hill);
    // The 2 x 2 sun needs room inside the frame, so cells narrower than 6 pixels leave it out.
    if (colour && r.width() >= 6) {
        p.setBrush(kSun);
        p.drawRect(r.right() - 3, r.top() + 1, 2, 2);
    }
    p.setPen(iconcolours::kInk);
    p.setBrush(Qt::NoBrush);
    // Shrinking the rect by one keeps the outline on r's last row and column rather than one past
    // them.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void Bars(QPainter& p, int x, int y)
{
    // Four 1-pixel columns at x, x + 2, x + 4 and x + 6 each stand on row y - 1 and reach up
    // heights[i] rows.
    const int heights[] = {2, 4, 3, 1};
    for (int i = 0; i < 4; ++i)
        p.fillRect(x + i * 2, y - heights[i], 1, heights[i], iconcolours::kInk);
}

// Five 20 x 20 cells without antialiasing, so no edge mixes with the key.
QImage ViewModeStrip()
{
    QImage img(100, 20, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    PreviewLandscape(p, QRect(3, 4, 14, 12), false);                           // before
    PreviewLandscape(p, QRect(23, 4, 14, 12), true);                           // after
    PreviewLandscape(p, QRect(41, 5, 9, 10), false);                           // side by side
    PreviewLandscape(p, QRect(50, 5, 9, 10), true);
    PreviewLandscape(p, QRect(64, 1, 12, 9), false);                           // one above the other
    PreviewLandscape(p, QRect(64, 10, 12, 9), true);
    PreviewLandscape(p, QRect(81, 2, 9, 9), false);                            // with histograms
    PreviewLandscape(p, QRect(90, 2, 9, 9), true);
    Bars(p, 82, 18);
    Bars(p, 91, 18);
    return img;
}

// The effect dialogs' window icon: a photo with a sparkling wand across it.
QImage EffectIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    PreviewLandscape(p, QRect(2, 6, 24, 20), true);
    // Antialiasing is turned on only after the landscape, so the photo stays crisp and only the
    // wand and star are smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(iconcolours::kInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 28), QPointF(24, 12));
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21.5, 15.5), QPointF(24, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kSun);
    QPainterPath star;
    const QPointF c(26, 8);
    // Eight points every 45 degrees, alternating radius 5.5 and 2, give a four-pointed sparkle.
    // The first point starts the path with moveTo.
    for (int i = 0; i < 8; ++i) {
        const double radius = i % 2 ? 2.0 : 5.5;
        const double a = i * 3.14159265 / 4;
        const QPointF pt(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    return img;
}

// A mask is set: a filled region inside a dashed selection frame.
QImage MaskIcon()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 120, 226));
    p.drawEllipse(QRect(4, 4, 8, 8));
    // Each pass sets one pixel on each edge, walking clockwise from a different corner, so fifteen
    // passes cover all 60 border pixels once. (i / 2) % 2 switches colour every two pixels, giving
    // two-pixel dashes.
    for (int i = 0; i < 15; ++i) {
        const QColor c = (i / 2) % 2 ? Qt::white : Qt::black;
        img.setPixelColor(i, 0, c);
        img.setPixelColor(15, i, c);
        img.setPixelColor(15 - i, 15, c);
        img.setPixelColor(0, 15 - i, c);
    }
    return img;
}

}  // namespace

int WriteEffectDialogPictures(const std::string& res)
{
    int failed = 0;
    failed += !SavePng(ViewModeStrip(), res + "bitmap/350.png");
    failed += !SavePng(EffectIcon(), res + "icon/227.png");
    failed += !SavePng(MaskIcon(), res + "icon/343.png");
    return failed;
}
