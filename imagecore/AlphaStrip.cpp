/*
 * Lays a picture's B, G, R, A pixels onto a solid background colour. BlendRowOnto blends a single
 * row; the first AlphaStrip checks the rectangle, makes the target, blends its rows in parallel
 * and marks the result as having no alpha of its own. The second AlphaStrip passes the whole
 * picture as both source and target.
 */
#include "imagecore/AlphaStrip.h"

#include "imagecore/ParallelFor.h"

#include <cstddef>

namespace imagecore {

void BlendRowOnto(const BYTE* source, BYTE* target, std::size_t pixels, COLORREF background)
{
    // A COLORREF's bytes are split out here and matched to the pixel's B, G, R byte order.
    const unsigned bb = GetBValue(background), bg = GetGValue(background), br = GetRValue(background);
    for (std::size_t x = 0; x < pixels; ++x, source += 4, target += 4) {
        const unsigned a = source[3];
        target[0] = BlendOnto(bb, source[0], a);
        target[1] = BlendOnto(bg, source[1], a);
        target[2] = BlendOnto(br, source[2], a);
        target[3] = 255;
    }
}

bool AlphaStrip(const CQLImage& source, int left, int top, int width, int height, COLORREF background,
                CQLImage& target)
{
    UINT sw = 0, sh = 0;
    source.GetSize(&sw, &sh);
    // The sums are made in long long, so a left near INT_MAX plus a width cannot wrap past the
    // bounds check.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || static_cast<long long>(left) + width > sw ||
        static_cast<long long>(top) + height > sh)
        return false;
    const bool inPlace = &source == &target;
    // In place, row y is read at (left, top + y) and written at (0, y); any other rectangle would
    // overwrite pixels before they are read.
    if (inPlace && (left != 0 || top != 0 || static_cast<UINT>(width) != sw || static_cast<UINT>(height) != sh))
        return false;
    // Create keeps the buffer of a target of that size: views reuse theirs.
    if (!inPlace && target.Create(static_cast<UINT>(width), static_cast<UINT>(height)) != 0)
        return false;
    ParallelFor(0, height, static_cast<std::size_t>(width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            BlendRowOnto(source.GetBuffer(left, top + y), target.GetBuffer(0, y), static_cast<std::size_t>(width),
                         background);
    });
    // Cleared so HasAlphaToBlend is false and the result is never blended a second time.
    target.SetOwnAlpha(false);
    return true;
}

bool AlphaStrip(CQLImage& image, COLORREF background)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return AlphaStrip(image, 0, 0, static_cast<int>(w), static_cast<int>(h), background, image);
}

} // namespace imagecore
