/*
 * Holds the canvas view arithmetic: zoom steps on a fixed ladder, the layout of bars, view and
 * image rectangles, and the mapping between view and image pixels. view.scale is image pixels per
 * view pixel, and the shown zoom is deviceRatio / scale. Layout must run after scale or scroll
 * changes, because ViewToImage, ImageToView and SourceRegion read the imageRect and scroll offsets
 * it sets.
 */
#include "editor/retouch/PaintViewMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace paintview {

namespace {

// The ladder must stay ascending; ZoomIn and ZoomOut walk it in opposite directions.
constexpr double kLadder[] = {0.1, 0.2, 0.25, 0.33, 0.5, 0.66, 1, 1.5, 2, 3, 4, 5, 8, 10, 16, 20};
// 1 / (1 / z) is not always z again.
constexpr double kSlack = 1e-9;

// Left edge of size centred in span; a negative spare rounds down.
int Centred(int span, int size)
{
    const int spare = span - size;
    // A span of 10 and a size of 13 give a spare of -3 and a left edge of -(4 / 2) = -2, so -1.5
    // rounds down.
    return spare >= 0 ? spare / 2 : -((1 - spare) / 2);
}

}  // namespace

double ZoomIn(double zoom)
{
    // Takes the first step above zoom by more than kSlack; 0.7 goes to 1, and 20 or more stays at
    // 20.
    for (double z : kLadder) {
        if (z > zoom + kSlack)
            return z;
    }
    return kLadder[std::size(kLadder) - 1];
}

double ZoomOut(double zoom)
{
    for (auto it = std::rbegin(kLadder); it != std::rend(kLadder); ++it) {
        if (*it < zoom - kSlack)
            return *it;
    }
    return kLadder[0];
}

double ShownZoom(const PaintView& view)
{
    return view.deviceRatio / view.scale;
}

void SetShownZoom(PaintView& view, double zoom)
{
    view.scale = view.deviceRatio / zoom;
}

int ZoomPercent(const PaintView& view)
{
    // The slack keeps a zoom computed as 0.9999999999 reading 100 rather than 99.
    return static_cast<int>(100 * ShownZoom(view) + kSlack);
}

void Layout(PaintView& view, int clientW, int clientH, int imageW, int imageH)
{
    const bool hasImage = imageW > 0 && imageH > 0;
    // Both bars are decided from the full client size, before either bar takes its 20 pixels.
    view.hBar = hasImage && clientW * view.scale < imageW;
    view.vBar = hasImage && clientH * view.scale < imageH;
    view.viewRect = RECT{0, 0, clientW - (view.vBar ? kBarThickness : 0), clientH - (view.hBar ? kBarThickness : 0)};
    const int visibleW = Width(view.viewRect), visibleH = Height(view.viewRect);
    if (hasImage) {
        // Pulls scrolling back so the view does not run past the image's right or bottom edge,
        // then never below 0.
        if (imageW < visibleW * view.scale + view.scrollX)
            view.scrollX = static_cast<int>(imageW - visibleW * view.scale);
        if (imageH < visibleH * view.scale + view.scrollY)
            view.scrollY = static_cast<int>(imageH - visibleH * view.scale);
        view.scrollX = std::max(0, view.scrollX);
        view.scrollY = std::max(0, view.scrollY);
    } else {
        view.scrollX = view.scrollY = 0;
        view.imageRect = RECT{0, 0, 0, 0};
        return;
    }
    // On a HiDPI screen whole view pixels need not end where the image
    // does: the image's last pixels are covered, not cut.
    auto shown = [&view](int size) {
        const double exact = size / view.scale;
        return static_cast<int>(view.deviceRatio == 1 ? exact : std::ceil(exact - kSlack));
    };
    const int shownW = shown(imageW);
    const int shownH = shown(imageH);
    RECT& r = view.imageRect;
    // Along an axis with a bar the image fills the view; otherwise the image is centred at its
    // shown size.
    if (view.hBar) {
        r.left = view.viewRect.left;
        r.right = view.viewRect.right;
    } else {
        r.left = view.viewRect.left + Centred(visibleW, shownW);
        r.right = r.left + shownW;
    }
    if (view.vBar) {
        r.top = view.viewRect.top;
        r.bottom = view.viewRect.bottom;
    } else {
        r.top = view.viewRect.top + Centred(visibleH, shownH);
        r.bottom = r.top + shownH;
    }
}

POINT ViewToImage(const PaintView& view, int x, int y)
{
    // Truncates toward zero, so view points left of or above imageRect map toward the scroll
    // origin.
    return POINT{static_cast<LONG>(std::trunc((x - view.imageRect.left) * view.scale)) + view.scrollX,
                 static_cast<LONG>(std::trunc((y - view.imageRect.top) * view.scale)) + view.scrollY};
}

POINT ImageToView(const PaintView& view, int x, int y)
{
    return POINT{static_cast<LONG>(std::trunc((x - view.scrollX) / view.scale)) + view.imageRect.left,
                 static_cast<LONG>(std::trunc((y - view.scrollY) / view.scale)) + view.imageRect.top};
}

RECT SourceRegion(const PaintView& view, int imageW, int imageH)
{
    if (view.deviceRatio != 1) {
        // The window layer fills device pixels floor(left x ratio) to
        // floor(right x ratio); the image pixels under them keep the zoom
        // exact, and those past the image's edge are clipped off in drawing.
        const double ratio = view.deviceRatio, perDevice = view.scale / ratio;
        auto across = [&](LONG from, LONG to) {
            const double device = std::floor(to * ratio) - std::floor(from * ratio);
            return static_cast<LONG>(std::lround(device * perDevice));
        };
        const RECT& r = view.imageRect;
        return RECT{view.scrollX, view.scrollY, across(r.left, r.right), across(r.top, r.bottom)};
    }
    // Without HiDPI, width and height are the visible part in image pixels when scrolling, else
    // the whole image. Both are cut to what remains past the scroll offset and are never negative.
    int w = view.hBar ? static_cast<int>(Width(view.viewRect) * view.scale) : imageW;
    int h = view.vBar ? static_cast<int>(Height(view.viewRect) * view.scale) : imageH;
    w = std::min(w, imageW - view.scrollX);
    h = std::min(h, imageH - view.scrollY);
    return RECT{view.scrollX, view.scrollY, std::max(0, w), std::max(0, h)};
}

}  // namespace paintview
