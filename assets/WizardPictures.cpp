/*
 * Draws the wizard's twelve 128 x 96 problem pictures, each as a normal face and a "p_" hover
 * face, and saves both through SaveFaceOverMask into skin. Most pictures pass a content function
 * to WizardPhoto, which clips it to the rounded photo area kPhoto and then strokes the frame. That
 * content is usually WizardLandscape with a colour function that applies the fault being shown:
 * darkening, a colour cast, fog or dull colour. SaveWizardFace paints a drawing onto a transparent
 * premultiplied image before saving it, and Highlighted wraps the same drawing with a brightening
 * overlay and an orange ring. WriteWizardPictures returns the count of failed saves, two possible
 * per picture.
 */
#include "WizardPictures.h"
#include "FaceOverMask.h"
#include "IconColours.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using namespace iconcolours;
// Size of every face.
constexpr int kWidth = 128, kHeight = 96;
// The photo leaves 8-pixel margins: 8 + 112 + 8 = 128 wide and 8 + 80 + 8 = 96 high.
const QRectF kPhoto(8, 8, 112, 80);

QColor WizardScaled(const QColor& c, qreal k)
{
    // Multiplies each channel by k and clamps to [0, 1]; with k = 0.3 a red of 200 (0.784) becomes
    // about 0.235, or 60. The alpha of c is not carried over.
    return QColor::fromRgbF(std::clamp(c.redF() * k, 0.0, 1.0), std::clamp(c.greenF() * k, 0.0, 1.0),
                            std::clamp(c.blueF() * k, 0.0, 1.0));
}

// A landscape: sky, sun, hills; colours pass through tint.
void WizardLandscape(QPainter& p, const QRectF& r, const std::function<QColor(QColor)>& tint)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    // Every colour passes through tint, so one landscape drawing serves every colour fault.
    sky.setColorAt(0, tint(QColor(110, 170, 240)));
    sky.setColorAt(1, tint(QColor(205, 228, 250)));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(r);
    p.setBrush(tint(QColor(250, 200, 60)));
    // Sun radius is 12% of the height: 9.6 pixels in kPhoto.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.28), r.height() * 0.12,
                  r.height() * 0.12);
    QPainterPath hills;
    // The hills run from the bottom-left corner up to 70% down, over two quadratic humps to 62%
    // down on the right, then close along the bottom.
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left(), r.top() + r.height() * 0.7);
    hills.quadTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.38, r.left() + r.width() * 0.55,
                 r.top() + r.height() * 0.68);
    hills.quadTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.5, r.right(), r.top() + r.height() * 0.62);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    p.setBrush(tint(kGreen));
    p.drawPath(hills);
}

void PictureFrame(QPainter& p, const QRectF& r)
{
    p.setPen(Ink(3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
}

// The photo with its content clipped inside the frame.
void WizardPhoto(QPainter& p, const std::function<void(QPainter&, const QRectF&)>& content)
{
    // save and restore scope the clip, so the frame drawn afterwards is not clipped and shows its
    // full 3-pixel stroke.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(kPhoto, 4, 4);
    p.setClipPath(clip);
    content(p, kPhoto);
    p.restore();
    PictureFrame(p, kPhoto);
}

// A face: skin, hair and eyes.
void PersonFace(QPainter& p, const QPointF& c, qreal s, const QColor& skin, const QColor& eye)
{
    p.setPen(Ink(2));
    p.setBrush(QColor(90, 60, 40));
    // The hair is a slightly larger ellipse raised by 0.12 s behind the skin, so it shows as a
    // rim, mostly above the face.
    p.drawEllipse(c + QPointF(0, -s * 0.12), s * 0.62, s * 0.66);
    p.setBrush(skin);
    p.drawEllipse(c, s * 0.5, s * 0.58);
    for (qreal dx : {-0.2, 0.2}) {
        p.setPen(Ink(1.5));
        p.setBrush(Qt::white);
        // Eyes at ±0.2 s from the centre: an outlined white, then an unoutlined iris of radius
        // 0.06 s.
        p.drawEllipse(c + QPointF(dx * s, -s * 0.08), s * 0.11, s * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(eye);
        p.drawEllipse(c + QPointF(dx * s, -s * 0.08), s * 0.06, s * 0.06);
    }
    p.setPen(Ink(2));
    p.setBrush(Qt::NoBrush);
    // Mouth arc from 200° sweeping 140° counter-clockwise through the bottom to 340°, which gives
    // a smile.
    p.drawArc(QRectF(c.x() - s * 0.18, c.y() + s * 0.08, s * 0.36, s * 0.22), 200 * 16, 140 * 16);
}

void DarkPhoto(QPainter& p)
{
    // Every colour is cut to 30% of its value.
    WizardPhoto(p, [](QPainter& q, const QRectF& r) { WizardLandscape(q, r, [](QColor c) { return WizardScaled(c, 0.3); }); });
}

void ColourCast(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        WizardLandscape(q, r, [](QColor c) {
            // Blue becomes 0.4 b + 0.6 and so is never below 0.6: the sun (250, 200, 60) maps to
            // about (0.54, 0.57, 0.69), a blue-grey.
            return QColor::fromRgbF(std::min(1.0, c.redF() * 0.5 + 0.05), std::min(1.0, c.greenF() * 0.6 + 0.1),
                                    std::min(1.0, c.blueF() * 0.4 + 0.6));
        });
    });
}

void BentGrid(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        q.fillRect(r, kPaper);
        q.setPen(QPen(kBlue, 2));
        q.setBrush(Qt::NoBrush);
        const QPointF c = r.center();
        // Seven lines each way, 15 pixels apart across and 11 down; the bow i * 3 is zero on the
        // centre lines and grows outward, up to 9 on the outermost lines, so the grid bulges like
        // a barrel.
        for (int i = -3; i <= 3; ++i) {
            const qreal bow = i * 3.0;
            QPainterPath v, h;
            const qreal x = c.x() + i * 15;
            v.moveTo(x, r.top());
            v.quadTo(x + bow, c.y(), x, r.bottom());
            const qreal y = c.y() + i * 11;
            h.moveTo(r.left(), y);
            h.quadTo(c.x(), y + bow, r.right(), y);
            q.drawPath(v);
            q.drawPath(h);
        }
    });
}

void NoiseFace(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        WizardLandscape(q, r, [](QColor c) { return WizardScaled(c, 0.8); });
        // A fixed seed makes the noise the same on every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<qreal> x(r.left(), r.right()), y(r.top(), r.bottom());
        std::uniform_int_distribution<int> k(0, 2);
        const QColor dots[3] = {QColor(255, 60, 60), QColor(60, 255, 80), QColor(255, 255, 255)};
        q.setPen(Qt::NoPen);
        // 260 dots of 2 x 2 pixels, each colour picked uniformly from the three.
        for (int i = 0; i < 260; ++i) {
            q.setBrush(dots[k(rng)]);
            q.drawRect(QRectF(x(rng), y(rng), 2, 2));
        }
    });
}

void Fog(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        WizardLandscape(q, r, [](QColor c) {
            // 0.35 c + 0.6 maps every channel into [0.6, 0.95], washing the scene toward pale grey
            // without needing a clamp.
            return QColor::fromRgbF(c.redF() * 0.35 + 0.6, c.greenF() * 0.35 + 0.6, c.blueF() * 0.35 + 0.6);
        });
    });
}

void DullColour(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        WizardLandscape(q, r, [](QColor c) {
            // g is the luma from weights 0.3, 0.59 and 0.11; the result is 80% grey and 20% of the
            // original colour.
            const qreal g = 0.3 * c.redF() + 0.59 * c.greenF() + 0.11 * c.blueF();
            return QColor::fromRgbF(g * 0.8 + c.redF() * 0.2, g * 0.8 + c.greenF() * 0.2, g * 0.8 + c.blueF() * 0.2);
        });
    });
}

void WizardPortrait(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        q.fillRect(r, QColor(200, 220, 240));
        PersonFace(q, QPointF(r.center().x(), r.center().y() + 6), 60, QColor(240, 196, 160), QColor(70, 50, 40));
        // Blemishes on the cheeks.
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(170, 90, 70));
        // Offsets from the face centre used above, placing the spots on the cheeks and chin.
        for (QPointF s : {QPointF(-14, 12), QPointF(12, 16), QPointF(-8, 20), QPointF(16, 6)})
            q.drawEllipse(QPointF(r.center().x(), r.center().y() + 6) + s, 2, 2);
    });
}

void RedEyeFace(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        q.fillRect(r, QColor(40, 40, 56));
        const QPointF c = r.center();
        // Two eyes 52 apart, each an outlined white, a brown iris, a red pupil gradient and a
        // glint up and to the right.
        for (qreal dx : {-26.0, 26.0}) {
            q.setPen(Ink(2));
            q.setBrush(Qt::white);
            q.drawEllipse(c + QPointF(dx, 0), 22, 15);
            q.setPen(Qt::NoPen);
            q.setBrush(QColor(90, 70, 50));
            q.drawEllipse(c + QPointF(dx, 0), 12, 12);
            QRadialGradient red(c + QPointF(dx, 0), 8);
            red.setColorAt(0, QColor(255, 60, 40));
            red.setColorAt(1, QColor(190, 20, 20));
            q.setBrush(red);
            q.drawEllipse(c + QPointF(dx, 0), 8, 8);
            q.setBrush(Qt::white);
            q.drawEllipse(c + QPointF(dx + 3, -3), 2, 2);
        }
    });
}

void PurpleFringe(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        q.fillRect(r, QColor(235, 240, 250));
        // Dark branches against a bright sky, edged in purple.
        QPainterPath branch;
        branch.moveTo(r.left() + 10, r.bottom());
        branch.lineTo(r.left() + 50, r.top() + 30);
        branch.lineTo(r.right() - 10, r.top() + 12);
        branch.moveTo(r.left() + 50, r.top() + 30);
        branch.lineTo(r.left() + 70, r.bottom() - 8);
        q.setBrush(Qt::NoBrush);
        // The wide purple stroke goes first and the 6-wide dark stroke over the same path, leaving
        // a 3-pixel purple fringe on each side.
        q.setPen(QPen(QColor(170, 60, 220), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        q.drawPath(branch);
        q.setPen(QPen(QColor(50, 40, 40), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        q.drawPath(branch);
    });
}

void UnwantedObject(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        WizardLandscape(q, r, [](QColor c) { return c; });
        // A pole across the view, crossed out.
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(90, 90, 96));
        // A pole from 6 below the top down to the bottom, with a crossbar near its top.
        q.drawRect(QRectF(r.left() + 34, r.top() + 6, 8, r.height() - 6));
        q.drawRect(QRectF(r.left() + 22, r.top() + 10, 32, 4));
    });
    // The cross is drawn after WizardPhoto, so it is not clipped and lies over both the photo and
    // the frame.
    p.setPen(QPen(kRed, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 20), QPointF(66, 76));
    p.drawLine(QPointF(66, 20), QPointF(30, 76));
}

void FaceShape(QPainter& p)
{
    WizardPhoto(p, [](QPainter& q, const QRectF& r) {
        q.fillRect(r, QColor(230, 220, 245));
        q.save();
        q.translate(r.center() + QPointF(0, 6));
        // The uneven scale widens the face by 1.3 and flattens it to 0.9, so the cheeks bulge.
        q.scale(1.3, 0.9);
        PersonFace(q, QPointF(0, 0), 56, QColor(240, 196, 160), QColor(70, 50, 40));
        q.restore();
    });
    // Arrows pushing the cheeks in.
    p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap));
    for (int side : {-1, 1}) {
        // x = 64 ± 56 puts each arrow's outer end at 8 or 120, the photo's edges; each shaft
        // points 12 pixels inward, with its head at the inner end.
        const qreal x = 64 + side * 56;
        p.drawLine(QPointF(x, 52), QPointF(x - side * 12, 52));
        p.drawLine(QPointF(x - side * 12, 52), QPointF(x - side * 6, 46));
        p.drawLine(QPointF(x - side * 12, 52), QPointF(x - side * 6, 58));
    }
}

void SmallPhoto(QPainter& p)
{
    // A small photo with an arrow to its enlarged outline.
    const QRectF small(10, 50, 40, 30);
    // The photo here is the small 40 x 30 rectangle, not kPhoto, so the clip is set by hand
    // instead of through WizardPhoto.
    p.save();
    p.setClipRect(small);
    WizardLandscape(p, small, [](QColor c) { return c; });
    p.restore();
    PictureFrame(p, small);
    p.setPen(QPen(kInk, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // A dashed outline about the size of kPhoto marks the enlarged result.
    p.drawRoundedRect(QRectF(10, 8, 110, 80), 4, 4);
    p.setPen(QPen(kBlue, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(56, 44), QPointF(98, 20));
    p.drawLine(QPointF(98, 20), QPointF(84, 20));
    p.drawLine(QPointF(98, 20), QPointF(94, 33));
}

// The hover face: the picture lit and ringed in the highlight colour.
void Highlighted(QPainter& p, const std::function<void(QPainter&)>& draw)
{
    draw(p);
    // SourceAtop paints only where the face already has alpha, so transparent pixels stay
    // transparent; alpha 50 of 255 lightens the picture by about 20% white.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(QRectF(0, 0, kWidth, kHeight), QColor(255, 255, 255, 50));
    // Back to normal blending so the ring is drawn over the face.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The button blends through the idle face's mask: the ring stays on the frame.
    p.setPen(QPen(kOrange, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(kPhoto, 4, 4);
}

bool SaveWizardFace(const std::function<void(QPainter&)>& draw, const std::string& path)
{
    // Starts fully transparent, so only drawn pixels carry alpha when the face is saved.
    QImage ink(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        // Scoped so the painter finishes before the image is saved.
        QPainter p(&ink);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return SaveFaceOverMask(ink, path);
}

}  // namespace

int WriteWizardPictures(const std::string& skin)
{
    // Within this function the local struct hides the drawing function of the same name; the table
    // never calls that function.
    struct PersonFace {
        const char* name;
        void (*draw)(QPainter&);
    };
    // Each name yields name.bmp and p_name.bmp in skin.
    const PersonFace faces[] = {
        {"badexposure", DarkPhoto}, {"wrongcolor", ColourCast}, {"barrel", BentGrid},
        {"noise", NoiseFace},           {"fog", Fog},               {"dullcolor", DullColour},
        {"portrait", WizardPortrait},     {"redeye", RedEyeFace},         {"purple", PurpleFringe},
        {"inpaint", UnwantedObject}, {"shape", FaceShape},      {"lowres", SmallPhoto},
    };
    int failed = 0;
    for (const PersonFace& f : faces) {
        failed += !SaveWizardFace(f.draw, skin + f.name + ".bmp");
        // The lambda captures f by reference; this is only safe because SaveWizardFace calls it
        // before the loop moves on to the next entry.
        failed += !SaveWizardFace([&](QPainter& p) { Highlighted(p, f.draw); }, skin + "p_" + f.name + ".bmp");
    }
    return failed;
}
