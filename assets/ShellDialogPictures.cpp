/*
 * Draws the shell dialog's three 100 x 100 choice pictures and a 64 x 64 property icon with
 * QPainter, then writes them to disk. PhotoCard is the shared landscape card that three of the
 * four pictures start from. FunctionFace maps each choice file name to its picture.
 * WriteShellDialogPictures passes each choice through SaveUnmixedFace, which saves an image twice
 * the picture's height: colour on top, coverage as grey below. The icon goes to the resource
 * folder's icon subfolder as a PNG, and the function returns how many writes failed.
 */
#include "ShellDialogPictures.h"
#include "PictureFiles.h"
#include "IconColours.h"

#include "imagecore/QLImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstring>
#include <filesystem>

namespace {

using namespace iconcolours;
// Side of the three choice pictures; PropertyIcon draws on its own 64 x 64 canvas.
constexpr int kChoiceSize = 100;

// A landscape photo card filling rect: sky, sun and hills.
void PhotoCard(QPainter& p, const QRectF& r)
{
    // The sky runs from the card's top edge to its bottom edge, light blue fading to deeper blue.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(120, 180, 245));
    sky.setColorAt(1, QColor(40, 100, 200));
    // The border is stroked with width 3 before the clip is set, so the clipped sun and hills
    // cannot paint over it.
    p.setPen(QPen(kInk, 3));
    p.setBrush(sky);
    p.drawRoundedRect(r, 8, 8);
    // save/restore keeps the clip and NoPen local to the card, so after the call the painter holds
    // the ink pen and sky brush again.
    p.save();
    QPainterPath clip;
    // Inset by 1.5, half the pen width, with radius 7, the clip reaches the inner edge of the
    // stroked border.
    clip.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 205, 90));
    // The sun sits 25% of the width in from the right and 28% down, with radius 10% of the width.
    // For the card (8, 14, 84, 72) its centre is (71, 34.16) and its radius 8.4.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), r.width() * 0.1,
                  r.width() * 0.1);
    p.setBrush(kGreen);
    // The hills start at the bottom-left corner, rise through three peaks at 35%, 55% and 75%
    // across, and end at the bottom-right corner. The clip trims them to the rounded card.
    p.drawPolygon(QPolygonF{{r.left(), r.bottom()},
                            {r.left() + r.width() * 0.35, r.top() + r.height() * 0.5},
                            {r.left() + r.width() * 0.55, r.top() + r.height() * 0.7},
                            {r.left() + r.width() * 0.75, r.top() + r.height() * 0.55},
                            {r.right(), r.bottom()}});
    p.restore();
}

// Left half grainy, right half clean, split by a wand's stroke.
QImage NoiseReduction()
{
    QImage img = ClearPicture(kChoiceSize, kChoiceSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(8, 14, 84, 72);
    PhotoCard(p, card);
    p.save();
    // Only the left half is grainy. For card (8, 14, 84, 72) the clip spans x 11 to 50 and y 17 to
    // 83, stopping 3 short of the border and at the wand's line.
    p.setClipRect(QRectF(card.left() + 3, card.top() + 3, card.width() / 2 - 3, card.height() - 6));
    p.setPen(Qt::NoPen);
    // A fixed seed and a linear congruential step make the grain the same on every run.
    unsigned h = 12345;
    for (int i = 0; i < 260; ++i) {
        h = h * 1103515245u + 12345u;
        // x falls in card.left() + 0..43 and y in card.top() + 0..71. The clip rect trims any
        // speck that falls outside it.
        const qreal x = card.left() + (h >> 8) % 44;
        h = h * 1103515245u + 12345u;
        const qreal y = card.top() + (h >> 8) % 72;
        // Bit 20 of the latest step picks a light or a dark speck, which gives a mix of both
        // across the 260 specks.
        p.setBrush((h >> 20) & 1 ? QColor(255, 255, 255, 200) : QColor(20, 20, 30, 170));
        p.drawEllipse(QPointF(x, y), 1.3, 1.3);
    }
    p.restore();
    // The wand is a 7-wide ink stroke with a 3-wide paper stroke on top, so it reads as an
    // outlined shaft at x 50. It runs from y 4 to 96, past the card's edges.
    p.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 4), QPointF(50, 96));
    p.setPen(QPen(kPaper, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 4), QPointF(50, 96));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(255, 215, 80));
    QPainterPath star;
    // The star has 10 vertices, 36 degrees apart, alternating outer radius 11 and inner radius 5,
    // starting straight up from (50, 10). For example, i = 1 gives (52.94, 5.95).
    for (int i = 0; i < 10; ++i) {
        const qreal a = i * M_PI / 5 - M_PI / 2, rad = i % 2 ? 5 : 11;
        const QPointF pt(50 + rad * std::cos(a), 10 + rad * std::sin(a));
        // The first vertex starts the subpath and each later one extends it.
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    return img;
}

// A head and shoulders with a soft glow and two sparkles.
QImage PortraitFace()
{
    QImage img = ClearPicture(kChoiceSize, kChoiceSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A radial glow centred in the picture with radius 48, pale pink at the centre and deeper pink
    // at the rim, fills a 92-wide inked circle.
    QRadialGradient glow(QPointF(50, 50), 48);
    glow.setColorAt(0, QColor(255, 228, 236));
    glow.setColorAt(1, QColor(236, 150, 180));
    p.setPen(QPen(kInk, 3));
    p.setBrush(glow);
    p.drawEllipse(QRectF(4, 4, 92, 92));
    p.setBrush(QColor(246, 206, 176));
    // The face is 34 x 40, centred at (50, 40), above the neck point (50, 62).
    p.drawEllipse(QRectF(33, 20, 34, 40));
    QPainterPath shoulders;
    // The shoulders are two cubics from (16, 88) up to the neck at (50, 62) and back down to (84,
    // 88), closed along the bottom.
    shoulders.moveTo(16, 88);
    shoulders.cubicTo(20, 66, 34, 62, 50, 62);
    shoulders.cubicTo(66, 62, 80, 66, 84, 88);
    shoulders.closeSubpath();
    p.setBrush(kBlue);
    p.drawPath(shoulders);
    // The hair and sparkles are drawn with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 40));
    QPainterPath hair;
    hair.moveTo(33, 38);
    // The hair forms a crescent: over the head's top from (33, 38) to (67, 38), then back along a
    // lower curve.
    hair.cubicTo(30, 14, 70, 14, 67, 38);
    hair.cubicTo(60, 26, 42, 26, 33, 38);
    p.drawPath(hair);
    p.setBrush(Qt::white);
    // Each sparkle has four tips, 8 units from centre c. Every quadTo uses c as its control point,
    // which pulls the sides inward.
    for (const QPointF& c : {QPointF(78, 24), QPointF(22, 30)}) {
        QPainterPath s;
        s.moveTo(c + QPointF(0, -8));
        s.quadTo(c, c + QPointF(8, 0));
        s.quadTo(c, c + QPointF(0, 8));
        s.quadTo(c, c + QPointF(-8, 0));
        s.quadTo(c, c + QPointF(0, -8));
        p.drawPath(s);
    }
    return img;
}

// A photo with a dashed selection round an object and an eraser over it.
QImage SmartErase()
{
    QImage img = ClearPicture(kChoiceSize, kChoiceSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    PhotoCard(p, QRectF(6, 12, 80, 68));
    p.setPen(QPen(kInk, 2));
    p.setBrush(kRed);
    // The red ball is 16 across at (22, 40). The dashed square round it is 28 across, leaving a
    // margin of 6 on each side.
    p.drawEllipse(QRectF(22, 40, 16, 16));
    p.setPen(QPen(Qt::white, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(16, 34, 28, 28));
    // The eraser's shapes are drawn in a frame moved to (66, 70) and turned 35 degrees
    // anticlockwise. No restore follows because the painter is not used again.
    p.translate(66, 70);
    p.rotate(-35);
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(QColor(245, 130, 150));
    // A pink tip from x -14 to 6 and a paper sleeve from 6 to 28 together make a 42 x 22 eraser.
    p.drawRoundedRect(QRectF(-14, -11, 20, 22), 4, 4);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(6, -11, 22, 22), 4, 4);
    return img;
}

// A photo card with an information badge.
QImage PropertyIcon()
{
    QImage img = ClearPicture(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    PhotoCard(p, QRectF(3, 6, 48, 40));
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    // The badge circle overlaps the card's lower right and is centred at (46, 42).
    p.drawEllipse(QRectF(30, 26, 32, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The dot and the stem are both 5 wide at x 43.5, centring them on the badge's x of 46.
    p.drawEllipse(QRectF(43.5, 31, 5, 5));
    p.drawRoundedRect(QRectF(43.5, 39, 5, 14), 2, 2);
    return img;
}

// The picture in the top half, its coverage as grey in the bottom half.
bool SaveUnmixedFace(const QImage& ink, const std::string& path)
{
    const QImage straight = ink.convertToFormat(QImage::Format_ARGB32);
    const int w = straight.width(), h = straight.height();
    CQLImage out;
    // The output is twice the picture's height: rows 0 to h-1 hold colour and rows h to 2h-1 hold
    // coverage. A nonzero result from Create ends the call with false, and nothing is written.
    if (out.Create(static_cast<UINT>(w), static_cast<UINT>(2 * h)) != 0)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = straight.pixel(x, y);
            const int a = qAlpha(c);
            // Soft edges keep their colour, unmixed with the transparent black.
            const auto un = [a](int v) { return static_cast<BYTE>(a ? std::min(255, v * 255 / a) : 0); };
            // Arguments are passed blue, green, red, then 255, so the colour half is fully opaque.
            out.PutPixel(x, y, CPixel{un(qBlue(c)), un(qGreen(c)), un(qRed(c)), 255});
            // Alpha is copied into all three channels: black where the picture is absent, white
            // where it is fully drawn.
            out.PutPixel(x, h + y, CPixel{static_cast<BYTE>(a), static_cast<BYTE>(a), static_cast<BYTE>(a), 255});
        }
    // SaveToFile's 0 result is taken as success.
    return out.SaveToFile(path.c_str()) == 0;
}

}  // namespace

// Matches exact file names only. Any other name gives a null QImage.
QImage FunctionFace(const std::string& file)
{
    if (file == "noisereduction.bmp")
        return NoiseReduction();
    if (file == "portrait_sel.bmp")
        return PortraitFace();
    if (file == "smarterase.bmp")
        return SmartErase();
    return QImage();
}

int WriteShellDialogPictures(const std::string& res, const std::string& skin)
{
    // Errors from create_directories go into ec and are ignored. A missing folder then shows up as
    // a failed save.
    std::error_code ec;
    std::filesystem::create_directories(res + "icon", ec);
    int failed = 0;
    // Each failed save adds 1, so the result ranges from 0 to 4.
    for (const char* file : {"noisereduction.bmp", "portrait_sel.bmp", "smarterase.bmp"})
        failed += !SaveUnmixedFace(FunctionFace(file), skin + file);
    // The icon is converted to straight ARGB32 before it is saved as res/icon/147.png.
    failed += !PropertyIcon().convertToFormat(QImage::Format_ARGB32).save(
        QString::fromStdString(res + "icon/147.png"), "PNG");
    return failed;
}
