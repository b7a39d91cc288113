/*
 * Draws the viewer skin's bar, its button faces, the title-bar buttons, the program icon, a size
 * grip and a tiling pattern with QPainter, then writes each one as a PNG through SavePng. Each
 * helper in the unnamed namespace builds a single QImage. WriteGlancePictures calls the helpers in
 * turn and sends each result either to the skin folder or to a glance/ subtree under the resource
 * root. A failed save adds to a running count instead of stopping, so every picture is attempted.
 * The hand cursor is not drawn here: it is read back from a cursor file under the resource root
 * and copied twice.
 */
#include "GlancePictures.h"
#include "PictureFiles.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <functional>

namespace {

// The shared ink of the viewer's button glyphs, used by the triangles, the lenses and the glyph
// lambdas in WriteGlancePictures.
const QColor kGlyph(52, 60, 70);

// A face: the glyph drawn by paint on a transparent 25 x 25 (or wider) canvas.
QImage GlanceFace(int w, const std::function<void(QPainter&)>& paint)
{
    // ClearPicture supplies the transparent canvas, and the height is fixed at 25, so only the
    // width varies; the edit face passes 60.
    QImage img = ClearPicture(w, 25, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return img;
}

// The left and right triangles mirror each other about x 12.5 (16 and 9, 7 and 18). Both span y 6
// to 19 with the tip at 12.5, the vertical centre of a 25-pixel face.
void Triangle(QPainter& p, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(16, 6);
        path.lineTo(7, 12.5);
        path.lineTo(16, 19);
    } else {
        path.moveTo(9, 6);
        path.lineTo(18, 12.5);
        path.lineTo(9, 19);
    }
    path.closeSubpath();
    p.fillPath(path, kGlyph);
}

// Draws a 2-pixel ring of diameter 12 centred at (10,10), a handle running from its lower right to
// (21,21), and a horizontal bar through the centre. With plus set, the vertical bar is added,
// turning minus into plus.
void ZoomLens(QPainter& p, bool plus)
{
    p.setPen(QPen(kGlyph, 2));
    p.drawEllipse(QRectF(4, 4, 12, 12));
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (plus)
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

// Builds the 360 x 52 bar. The grey fill shows only outside the rounded corners. The outline is
// inset by half a pixel so the 1-pixel pen falls on whole pixels, and a top-to-bottom gradient
// shades the inside.
QImage ViewerBar()
{
    // The buttons sit 22 pixels below the bar's top.
    // Opaque on the band's grey: the bar is drawn without blending.
    QImage img(360, 52, QImage::Format_ARGB32);
    img.fill(QColor(240, 240, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 52);
    g.setColorAt(0, QColor(252, 252, 253));
    g.setColorAt(1, QColor(226, 229, 233));
    p.setPen(QColor(190, 194, 200));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 359, 51), 8, 8);
    // White wells under the buttons, whose faces blend over white.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The three wells start at x 8, 85 and 277, each running from y 20 down 30 pixels, so all
    // three sit in the lower part of the bar.
    p.drawRoundedRect(QRectF(8, 20, 56, 30), 4, 4);
    p.drawRoundedRect(QRectF(85, 20, 123, 30), 4, 4);
    p.drawRoundedRect(QRectF(277, 20, 66, 30), 4, 4);
    return img;
}

// The kind argument selects the 16 x 16 glyph: 0 draws an X, 1 a square with a title line, and any
// other value two overlapping squares. The second square gets a light fill, so it hides the first
// where they overlap.
QImage TitleButton(int kind)
{
    QImage img = ClearPicture(16, 16, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 44, 50), 1.6));
    if (kind == 0) {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (kind == 1) {
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        p.drawLine(QPointF(3.5, 5), QPointF(12.5, 5));
    } else {
        p.drawRect(QRectF(5.5, 2.5, 8, 7));
        p.setBrush(QColor(220, 222, 226));
        p.drawRect(QRectF(2.5, 6.5, 8, 7));
    }
    return img;
}

// The program's icon: a photo frame with a lens, dark and calm.
QImage GlanceIcon(int size)
{
    QImage img = ClearPicture(size, size, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is designed on a 32-unit grid and scaled by size/32, so sizes 48, 32 and 16 draw
    // the same picture at 1.5x, 1x and 0.5x.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(30, 34, 40), 1));
    p.setBrush(QColor(70, 78, 90));
    p.drawRoundedRect(QRectF(2.5, 5.5, 27, 21), 3, 3);
    QLinearGradient sky(0, 8, 0, 24);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(QRectF(5, 8, 22, 16));
    QPainterPath hill;
    // The hill path starts and ends on y 24, the bottom of the sky rectangle, so it closes along
    // the sky's lower edge.
    hill.moveTo(5, 24);
    hill.lineTo(12, 15);
    hill.lineTo(18, 21);
    hill.lineTo(22, 17);
    hill.lineTo(27, 24);
    hill.closeSubpath();
    p.fillPath(hill, QColor(70, 120, 80));
    p.setBrush(QColor(250, 220, 110));
    // The sun is drawn last so it stays on top of the sky and the hills.
    p.drawEllipse(QRectF(20, 10, 4, 4));
    return img;
}

QImage SizeGrip()
{
    // Draws three diagonal strokes in the bottom-right corner of a clear 32 x 32 canvas. For i =
    // 0, 1 and 2 they start at x 27, 23 and 19 on row 31 and end at the matching y on column 31,
    // so the strokes are 4 pixels apart.
    QImage img = ClearPicture(32, 32, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(31 - 4 * (i + 1), 31), QPointF(31, 31 - 4 * (i + 1)));
    return img;
}

QImage GlanceTile()
{
    // Builds an opaque tile of two close greys. The lighter grey is set wherever (x + y) % 4 == 0,
    // for example at (0,0), (1,3), (2,2) and (3,1). This forms diagonal lines that repeat across
    // tile edges, because 8 is a multiple of 4.
    QImage img(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, ((x + y) % 4 == 0) ? qRgb(72, 72, 74) : qRgb(66, 66, 68));
    return img;
}

} // namespace

QImage GlanceProgramIcon(int size)
{
    // A public wrapper around GlanceIcon; any pixel size is drawn by scaling the 32-unit design.
    return GlanceIcon(size);
}

int WriteGlancePictures(const std::string& res, const std::string& skin)
{
    // The res and skin paths are joined by plain concatenation, so each must already end with a
    // separator. The function returns 0 only when every write succeeded.
    const std::string tree = res + "glance/";
    int failed = 0;
    // Each call adds 1 on failure and nothing on success; a failure never stops the writes that
    // follow.
    const auto save = [&](const QImage& img, const std::string& path) { failed += SavePng(img, path) ? 0 : 1; };
    save(ViewerBar(), skin + "viewerbar.png");
    // The arrow and zoom faces reuse the helpers, and the bool picks the left or right triangle
    // and the plus or minus lens.
    save(GlanceFace(25, [](QPainter& p) { Triangle(p, true); }), skin + "qlv_prev.png");
    save(GlanceFace(25, [](QPainter& p) { Triangle(p, false); }), skin + "qlv_next.png");
    save(GlanceFace(25, [](QPainter& p) { ZoomLens(p, true); }), skin + "qlv_zoomin.png");
    save(GlanceFace(25, [](QPainter& p) { ZoomLens(p, false); }), skin + "qlv_zoomout.png");
    // The fit face is a 15 x 13 frame holding two corner brackets. One opens down and right from
    // (8,9); the other opens up and left from (17,16).
    save(GlanceFace(25,
              [](QPainter& p) {
                  p.setPen(QPen(kGlyph, 1.8));
                  p.drawRect(QRectF(5, 6, 15, 13));
                  p.drawLine(QPointF(8, 9), QPointF(11, 9));
                  p.drawLine(QPointF(8, 9), QPointF(8, 12));
                  p.drawLine(QPointF(17, 16), QPointF(14, 16));
                  p.drawLine(QPointF(17, 16), QPointF(17, 13));
              }),
         skin + "qlv_zoom_fit.png");
    save(GlanceFace(25,
              [](QPainter& p) {
                  // "1:1" in strokes: the generator has no fonts.
                  p.setPen(QPen(kGlyph, 2));
                  // The two vertical strokes at x 7 and 18 each get a short slanted serif at the
                  // top left. The two 2-pixel dots between them form the colon.
                  p.drawLine(QPointF(7, 7), QPointF(7, 18));
                  p.drawLine(QPointF(18, 7), QPointF(18, 18));
                  p.drawLine(QPointF(5, 9), QPointF(7, 7));
                  p.drawLine(QPointF(16, 9), QPointF(18, 7));
                  p.setBrush(kGlyph);
                  p.drawEllipse(QRectF(11.5, 9, 2, 2));
                  p.drawEllipse(QRectF(11.5, 15, 2, 2));
              }),
         skin + "qlv_zoom_realsize.png");
    // The 60-wide edit face is a filled rounded button. The brush is cleared before the photo
    // frame and its zigzag so they stay hollow, and only the pencil path is filled.
    save(GlanceFace(60,
              [](QPainter& p) {
                  p.setPen(QPen(kGlyph, 1.2));
                  p.setBrush(QColor(236, 239, 243));
                  p.drawRoundedRect(QRectF(1.5, 2.5, 57, 20), 4, 4);
                  // A pencil over a photo: edit in the editor.
                  p.setBrush(Qt::NoBrush);
                  p.drawRect(QRectF(14.5, 7.5, 16, 11));
                  p.drawLine(QPointF(16, 17), QPointF(21, 12));
                  p.drawLine(QPointF(21, 12), QPointF(24, 15));
                  p.drawLine(QPointF(24, 15), QPointF(29, 10));
                  QPainterPath pencil;
                  pencil.moveTo(33, 19);
                  pencil.lineTo(34, 15);
                  pencil.lineTo(43, 6);
                  pencil.lineTo(46, 9);
                  pencil.lineTo(37, 18);
                  pencil.closeSubpath();
                  p.setBrush(QColor(230, 170, 60));
                  p.drawPath(pencil);
              }),
         skin + "qlv_edit.png");
    save(TitleButton(0), skin + "close.png");
    save(TitleButton(1), skin + "max.png");
    save(TitleButton(2), skin + "restore.png");
    // The skin copy is drawn at 48 pixels; the tree's icons 128 and 138 are drawn at 32 and 16.
    save(GlanceIcon(48), skin + "quillo-glance.png");
    save(GlanceIcon(32), tree + "icon/128.png");
    save(GlanceIcon(16), tree + "icon/138.png");
    save(SizeGrip(), tree + "icon/137.png");
    save(GlanceTile(), tree + "bitmap/136.png");
    // The suite's hand, written before as the editor's cursor 131.
    const QImage hand(QString::fromStdString(res + "cursor/131.png"));
    // A null image means the file could not be read. This counts as 2 failures, one for each
    // cursor file that then goes unwritten.
    if (hand.isNull())
        failed += 2;
    else {
        save(hand, tree + "cursor/129.png");
        save(hand, tree + "cursor/130.png");
    }
    return failed;
}
