// The picture of the transparency journeys: a 100 x 100 red disc on a
// transparent background whose transparent pixels keep red at alpha 0, as
// some encoders store them. Shown or converted without blending, it is a
// solid red square.
#pragma once

#include "imagecore/QLImage.h"

namespace alphadisc {

inline constexpr int kSide = 100;
inline constexpr int kRadius = 30;

inline bool InDisc(int x, int y)
{
    const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
    return dx * dx + dy * dy <= 4 * kRadius * kRadius;
}

// Marked as alpha of its own, as a PNG with transparency loads.
inline void Make(CQLImage& image)
{
    image.Create(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.PutPixel(x, y, CPixel{0, 0, 255, static_cast<BYTE>(InDisc(x, y) ? 255 : 0)});
    image.SetOwnAlpha(true);
}

inline int DiscPixels()
{
    int n = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            n += InDisc(x, y);
    return n;
}

// The disc's red, or a colour with any of its hue left in it.
inline bool Reddish(int r, int g, int b) { return r > 128 && r - g > 64 && r - b > 64; }

} // namespace alphadisc
