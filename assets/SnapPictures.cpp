/*
 * Draws the capture program's pictures with QPainter and writes them to files: two large button
 * faces through SaveDrawnFace, and a program icon, a five-tile toolbar strip and a striped
 * background tile through SavePng. Monitor and SnapCamera draw on a 24-unit grid scaled by s/24,
 * so the same shapes serve at 23, 32 and 112 pixels. ToolbarStrip renders each capture-mode icon
 * into its own transparent tile, then copies only the strongly covered pixels, made opaque, onto a
 * strip pre-filled with the mask colour. WriteSnapPictures counts failed saves; res and skin are
 * prefixes that file names are appended to directly, so each must end with a separator.
 */
#include "SnapPictures.h"
#include "IconColours.h"
#include "PictureFiles.h"

#include "FaceOverMask.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <functional>

namespace {

// Outline colour shared by the monitor, camera, window and mode icons.
const QColor kSnapInk(44, 56, 74);

// A monitor: frame, screen with a dashed selection, stand. s is the side.
void Monitor(QPainter& p, double s)
{
    // Scales the 24-unit design grid to side s: s = 112 gives k ≈ 4.67, so the 20-unit-wide screen
    // becomes about 93 pixels; at s = 23 the stand's foot ends near 20.7, inside a 23-pixel-high
    // tile.
    const double k = s / 24.0;
    p.setPen(QPen(kSnapInk, 1.2 * k));
    // Vertical gradient spanning the screen rectangle from y = 3k to 17k, light at the top and
    // darker toward the bottom.
    QLinearGradient g(0, 3 * k, 0, 17 * k);
    g.setColorAt(0, QColor(120, 180, 240));
    g.setColorAt(1, QColor(40, 100, 190));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2 * k, 3 * k, 20 * k, 14 * k), 1.5 * k, 1.5 * k);
    p.setBrush(kSnapInk);
    p.drawRect(QRectF(10 * k, 17 * k, 4 * k, 3 * k));
    p.drawRoundedRect(QRectF(6 * k, 20 * k, 12 * k, 1.6 * k), 0.8 * k, 0.8 * k);
    // The dashed selection comes last so it lies on top of the screen fill.
    QPen dash(QColor(255, 255, 255), 1.0 * k, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6 * k, 6 * k, 9 * k, 7 * k));
}

// A web camera: ball with a lens on a foot.
void SnapCamera(QPainter& p, double s)
{
    const double k = s / 24.0;
    p.setPen(QPen(kSnapInk, 1.2 * k));
    // The highlight is centred up and left of the ball's centre (12k, 10k), which shades the ball
    // as if lit from the top left.
    QRadialGradient g(QPointF(10 * k, 8 * k), 10 * k);
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(170, 176, 188));
    p.setBrush(g);
    p.drawEllipse(QRectF(4 * k, 2 * k, 16 * k, 16 * k));
    p.setBrush(QColor(30, 40, 60));
    p.drawEllipse(QRectF(8 * k, 6 * k, 8 * k, 8 * k));
    p.setBrush(QColor(90, 150, 230));
    // The iris and glint have no outline; the ink pen is set again before the foot is drawn.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10 * k, 8 * k, 4 * k, 4 * k));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(10.6 * k, 8.6 * k, 1.4 * k, 1.4 * k));
    p.setPen(QPen(kSnapInk, 1.2 * k));
    p.setBrush(kSnapInk);
    p.drawRect(QRectF(11 * k, 18 * k, 2 * k, 2 * k));
    p.drawRoundedRect(QRectF(6 * k, 20 * k, 12 * k, 1.8 * k), 0.9 * k, 0.9 * k);
}

// White window with a title bar 3.5 high, inset by half a pixel so it sits inside the 1-pixel
// border.
void Window(QPainter& p, QRectF r, const QColor& title)
{
    p.setPen(QPen(kSnapInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 0.5, 3.5), title);
}

// The five capture modes, 24 x 23 each.
void ModeIcon(QPainter& p, int mode)
{
    // Modes 0 to 3 pick their own icons; every other value, including 4, falls to the key cap.
    switch (mode) {
    case 0:  // the whole screen
        Monitor(p, 23);
        break;
    case 1:  // a window
        p.fillRect(QRectF(2, 3, 20, 16), QColor(120, 170, 230));
        Window(p, QRectF(6.5, 6.5, 12, 9), QColor(220, 60, 40));
        p.setPen(QPen(QColor(0, 200, 0), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 5, 15, 12));
        break;
    case 2: {  // a rectangle with the cross cursor
        p.setPen(QPen(kSnapInk, 1, Qt::DashLine));
        p.setBrush(QColor(120, 170, 230, 120));
        p.drawRect(QRectF(3.5, 4.5, 14, 11));
        p.setPen(QPen(kSnapInk, 1.5));
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 21));
        p.drawLine(QPointF(13, 16.5), QPointF(22, 16.5));
        break;
    }
    case 3: {  // a clock
        p.setPen(QPen(kSnapInk, 1.4));
        p.setBrush(QColor(255, 250, 220));
        p.drawEllipse(QRectF(3, 2.5, 18, 18));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 5.5));
        p.drawLine(QPointF(12, 11.5), QPointF(16, 14));
        p.setPen(QPen(QColor(220, 60, 40), 1.4));
        // Qt arc angles are in sixteenths of a degree: the arc starts at twelve o'clock (90°) and
        // the negative span sweeps 150° clockwise, to about five o'clock.
        p.drawArc(QRectF(5, 4.5, 14, 14), 90 * 16, -150 * 16);
        break;
    }
    default: {  // a key cap "F10" drawn as strokes: the generator has no fonts
        p.setPen(QPen(kSnapInk, 1.2));
        p.setBrush(QColor(240, 242, 246));
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 14), 2.5, 2.5);
        p.setPen(QPen(kSnapInk, 1.3));
        // Strokes for the letter F, then the 1 at x = 11.5, then an ellipse for the 0.
        p.drawLine(QPointF(6, 8), QPointF(6, 15));
        p.drawLine(QPointF(6, 8), QPointF(9, 8));
        p.drawLine(QPointF(6, 11.5), QPointF(8.5, 11.5));
        p.drawLine(QPointF(11.5, 8), QPointF(11.5, 15));
        p.drawEllipse(QRectF(14, 8, 4, 7));
        break;
    }
    }
}

QImage ToolbarStrip()
{
    constexpr int kW = 24, kH = 23;
    // 5 tiles of 24 give a 120-pixel strip; tile i starts at x = 24 * i.
    QImage strip(kW * 5, kH, QImage::Format_ARGB32);
    // Every pixel the copy loop skips keeps this colour, so it reads as background.
    strip.fill(iconcolours::kMask);
    for (int i = 0; i < 5; ++i) {
        // A transparent premultiplied tile keeps antialiased edges as partial alpha, which the
        // threshold below tests.
        QImage tile(kW, kH, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            // Scoped so the painter finishes before the tile's pixels are read.
            QPainter p(&tile);
            p.setRenderHint(QPainter::Antialiasing);
            ModeIcon(p, i);
        }
        // Flattened onto the mask colour, edges kept off the mask itself.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QColor c = tile.pixelColor(x, y);
                // Pixels under 96 of 255 alpha (about 38%) are skipped, so faint antialiased
                // fringes become background instead of blended colours.
                if (c.alpha() < 96)
                    continue;
                QColor solid(c.red(), c.green(), c.blue());
                // A drawn pixel that happens to equal the mask colour would look like background,
                // so it is moved to a grey.
                if (solid == iconcolours::kMask)
                    solid = QColor(193, 193, 193);
                strip.setPixelColor(kW * i + x, y, solid);
            }
    }
    return strip;
}

QImage SnapIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Monitor scales with size; at 32 pixels k is 4/3.
    Monitor(p, size);
    return img;
}

// The skin's soft paper tile, 335 x 236.
QImage SnapTile()
{
    // No fill is needed: the opaque gradient below covers every pixel.
    QImage img(335, 236, QImage::Format_ARGB32);
    QLinearGradient g(0, 0, 335, 236);
    g.setColorAt(0, QColor(236, 238, 242));
    g.setColorAt(1, QColor(220, 224, 232));
    QPainter p(&img);
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    // Translucent white lines every 4 pixels, at y = 0, 4, …, 232, across all 335 columns.
    for (int y = 0; y < 236; y += 4)
        p.drawLine(0, y, 334, y);
    return img;
}

} // namespace

QImage SnapProgramIcon(int size)
{
    return SnapIcon(size);
}

int WriteSnapPictures(const std::string& res, const std::string& skin)
{
    // Each save adds 1 when it returns false.
    int failed = 0;
    const std::string tree = res + "snap/";
    failed += !SaveDrawnFace(112, [](QPainter& p) { Monitor(p, 112); }, skin + "screen.bmp");
    failed += !SaveDrawnFace(112, [](QPainter& p) { SnapCamera(p, 112); }, skin + "camera.bmp");
    // The file name is the resource number; the icon itself is 32 x 32.
    failed += !SavePng(SnapIcon(32), tree + "icon/128.png");
    failed += !SavePng(ToolbarStrip(), tree + "bitmap/133.png");
    failed += !SavePng(SnapTile(), tree + "bitmap/137.png");
    return failed;
}
