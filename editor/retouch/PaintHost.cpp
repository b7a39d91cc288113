/*
 * Serves the paint-tool plug-ins: FillRecord hands them a record of function pointers and pointers
 * into thePaintState, and the functions below answer their calls. MakeBrush and StrokeStamp render
 * masks into images kept in thePaintState and return descriptions pointing at those buffers, so a
 * later call of the same function rebuilds the image a description points into. StrokeStamp also
 * grows thePaintState.stamped, which the canvas empties. GetImages refreshes the descriptions
 * behind the record's currentDesc and the reference, while ImageToView and DrawBrushOutline map
 * through thePaintState.view.
 */
#include "editor/retouch/PaintHost.h"

#include "editor/retouch/PaintState.h"
#include "editor/retouch/PaintViewMath.h"
#include "imagecore/ParallelFor.h"
#include "platform/afx/WinGdi.h"
#include "platform/afx/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Brush sizes outside 1 to this are refused by MakeBrush and StrokeStamp with E_FAIL.
constexpr int kMaxBrushSize = 512;
// Two far image points must not make an endless mask.
constexpr int64_t kMaxStampPixels = 64 * 1024 * 1024;

// Describes an image as plug-ins see it: 4 bytes per pixel, stride width*4, buffer at the top-left
// pixel; a null or empty image gives zero sizes and a null buffer.
ImageDesc Describe(const CQLImage* image)
{
    if (!image || image->GetAreaByteSize() == 0)
        return ImageDesc{1, 0, 0, 0, nullptr};
    UINT w = 0, h = 0;
    image->GetSize(&w, &h);
    return ImageDesc{1, static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(w * 4),
                     image->GetBuffer(0, 0)};
}

// Distance from p to the segment a-b: to an end where the angle there is
// obtuse (or the segment is a point), else to the line.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is the projection of p onto a-b as a fraction of its length, clamped to the segment:
    // a=(0,0), b=(10,0), p=(5,5) gives t=0.5 and distance 5; p=(-3,4) gives t=-0.3, clamped to 0,
    // so distance 5 to a.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Rows begin..end of the size x size brush; by value, so that the pixel
// stores never make the compiler read the settings again.
void BrushRows(CQLImage& image, int begin, int end, int size, bool hard, double feather, int alpha)
{
    const double r = size / 2.0;
    for (int i = begin; i < end; ++i) {
        BYTE* row = image.GetBuffer(0, i);
        const double di = i - r + 0.5;
        for (int j = 0; j < size; ++j) {
            const double dj = j - r + 0.5;
            const double d = std::sqrt(di * di + dj * dj);
            int m;
            // Each pixel is measured from its centre (the +0.5) to the brush centre at r. Size 24,
            // softness 50 gives r=12 and feather 6: d=5 lies deeper than the feather, so m=255;
            // d=9 gives m=3*256/6=128.
            if (hard)
                m = d < r ? 255 : 0;
            else if (d > r)
                m = 0;
            else if (feather < r - d)
                m = 255;
            else
                m = std::min(255, static_cast<int>((r - d) * 256 / feather));
            BYTE* p = row + j * 4;
            // Colour bytes are the inverse of coverage, black inside and white outside; the alpha
            // scales the opacity by coverage.
            p[0] = p[1] = p[2] = static_cast<BYTE>(255 - m);
            p[3] = static_cast<BYTE>(alpha * m / 256);
        }
    }
}

}  // namespace

int PaintHost::MakeBrush(ImageDesc* out, BrushSettings* brush)
{
    if (!out || !brush || brush->size < 1 || brush->size > kMaxBrushSize)
        return E_FAIL;
    const int s = brush->size;
    CQLImage& image = thePaintState.brushImage;
    // A failed Create returns its own error code rather than E_FAIL.
    if (const LONG error = image.Create(static_cast<UINT>(s), static_cast<UINT>(s)); error != 0)
        return static_cast<int>(error);
    // Opacity is a percentage: 100 gives 255, 50 gives 127.
    const int alpha = brush->opacity * 255 / 100;
    // A one-pixel brush is a single black pixel carrying the full alpha.
    if (s == 1) {
        BYTE* p = image.GetBuffer(0, 0);
        p[0] = p[1] = p[2] = 0;
        p[3] = static_cast<BYTE>(alpha);
    } else {
        const bool hard = brush->softness == 0;
        // feather is the soft band's width in pixels, softness percent of the radius; softness 0
        // takes the hard branch instead.
        const double feather = s / 2.0 * brush->softness * 0.01;
        // Rows are independent: the same brush on any number of cores.
        imagecore::ParallelFor(0, s, static_cast<std::size_t>(s) * 8, [&](int begin, int end) {
            BrushRows(image, begin, end, s, hard, feather, alpha);
        });
    }
    *out = Describe(&image);
    return 0;
}

RECT* PaintHost::SegmentRect(RECT* out, int* size, int x0, int y0, int x1, int y1)
{
    if (!out)
        return out;
    const int s = size ? *size : 0;
    // The box of the two points grows by s/2 up and left and (s+1)/2 down and right, so an odd
    // size still adds s in total: x 10 to 20 with size 5 gives left 8, right 23, width 15. A null
    // size gives the bare box.
    out->left = std::min(x0, x1) - s / 2;
    out->top = std::min(y0, y1) - s / 2;
    out->right = std::max(x0, x1) + (s + 1) / 2;
    out->bottom = std::max(y0, y1) + (s + 1) / 2;
    return out;
}

int PaintHost::StrokeStamp(BrushSettings* brush, int x0, int y0, int x1, int y1, ImageDesc* out, POINT* origin)
{
    if (!brush || !out || brush->size < 1 || brush->size > kMaxBrushSize)
        return E_FAIL;
    int size = brush->size;
    RECT rect;
    SegmentRect(&rect, &size, x0, y0, x1, y1);
    // Sizes are taken in 64 bits so that far-apart points cannot overflow the subtraction; each
    // side and the area are then held to kMaxStampPixels.
    const int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
    if (width <= 0 || height <= 0 || width > kMaxStampPixels || height > kMaxStampPixels ||
        width * height > kMaxStampPixels)
        return E_FAIL;
    CQLImage& mask = thePaintState.strokeImage;
    if (const LONG error = mask.Create(static_cast<UINT>(width), static_cast<UINT>(height)); error != 0)
        return static_cast<int>(error);
    const double r = size / 2.0;
    // Size 24, softness 50 gives r=12, feather 6, inner 6; a pixel 9 from the segment gets
    // v=3*255/6=127, and softness 0 makes the edge hard.
    const double feather = r * brush->softness * 0.01;
    const double inner = r - feather;
    const int opacity = brush->opacity;
    const int w = static_cast<int>(width);
    imagecore::ParallelFor(0, static_cast<int>(height), static_cast<std::size_t>(w) * 8, [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            BYTE* line = mask.GetBuffer(0, row);
            const double py = rect.top + row;
            for (int col = 0; col < w; ++col) {
                // Distance is taken from each pixel's integer image coordinate, not from its
                // centre as in BrushRows.
                const double e = SegmentDistance(rect.left + col, py, x0, y0, x1, y1);
                int v;
                if (feather <= 0)
                    v = e < r ? 255 : 0;
                else if (e < inner)
                    v = 255;
                else if (e > r)
                    v = 0;
                else
                    v = static_cast<int>((r - e) * 255 / feather);
                BYTE* p = line + col * 4;
                p[0] = p[1] = p[2] = static_cast<BYTE>(v);
                // Colour bytes carry the coverage; alpha scales it by the opacity percentage.
                p[3] = static_cast<BYTE>(v * opacity / 100);
            }
        }
    });
    *out = Describe(&mask);
    if (origin)
        *origin = POINT{rect.left, rect.top};
    ::UnionRect(&thePaintState.stamped, &thePaintState.stamped, &rect);
    return 0;
}

void PaintHost::GetImages(ImageDesc* current, ImageDesc* reference)
{
    PaintState& state = thePaintState;
    // Described afresh at each call into the block the record's currentDesc points at, so the
    // plug-in's pointer sees the image the canvas shows now.
    state.background.desc = Describe(state.image);
    state.referenceDesc = Describe(&state.reference);
    if (current)
        *current = state.background.desc;
    if (reference)
        *reference = state.referenceDesc;
}

int64_t PaintHost::ImageToView(int x, int y)
{
    const POINT p = paintview::ImageToView(thePaintState.view, x, y);
    // x goes into the low 32 bits through uint32_t so a negative x does not fill the high half
    // with sign bits; y takes the high half, so (-1, 2) packs as 0x00000002FFFFFFFF.
    return static_cast<int64_t>(static_cast<uint32_t>(p.x)) | (static_cast<int64_t>(p.y) << 32);
}

void PaintHost::DrawBrushOutline(HDC dc, int x, int y)
{
    const BrushSettings& brush = thePaintState.brush;
    const double scale = thePaintState.view.scale;
    if (!dc || scale <= 0)
        return;
    const POINT at = paintview::ImageToView(thePaintState.view, x, y);
    // scale is image pixels per screen pixel, so dividing gives view pixels: size 24, softness 50,
    // scale 0.5 gives outer 48 and core (24-12)/0.5=24.
    const double outer = brush.size / scale;
    const double core = (brush.size - brush.size * brush.softness / 100) / scale;
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    // XOR drawing lets the same call at the same point erase the outline again.
    const int oldRop = ::SetROP2(dc, R2_XORPEN);
    auto circle = [&](double g) {
        const int diameter = static_cast<int>(g + 0.5);
        const int offset = static_cast<int>((g + 1) * 0.5);
        const int left = at.x - offset, top = at.y - offset;
        ::Ellipse(dc, left, top, left + diameter, top + diameter);
    };
    circle(outer);
    // The inner circle shows only when it is at least one pixel wide and 3 pixels narrower than
    // the outer.
    if (core >= 1 && outer - core >= 3)
        circle(core);
    ::SetROP2(dc, oldRop);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

void PaintHost::FillRecord(PaintToolRecord& record, HMODULE module)
{
    // Zeroing leaves every field not set below null or zero.
    std::memset(&record, 0, sizeof record);
    record.version = kPluginVersion;
    record.charset = kPluginCharset;
    record.module = module;
    // Pointers, not copies: the plug-in reads brush and colours as they change in thePaintState.
    record.brush = &thePaintState.brush;
    record.MakeBrush = MakeBrush;
    record.DrawBrushOutline = DrawBrushOutline;
    record.StrokeStamp = StrokeStamp;
    record.SegmentRect = SegmentRect;
    record.GetImages = GetImages;
    record.ImageToView = ImageToView;
    record.colour = reinterpret_cast<BYTE*>(&thePaintState.foreground);
    // The block starts with the background colour; its ImageDesc follows.
    record.currentDesc = reinterpret_cast<ImageDesc*>(&thePaintState.background);
}
