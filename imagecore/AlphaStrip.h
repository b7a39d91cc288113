// A picture with transparency of its own laid onto a background colour: how
// the programs show it and how a format without alpha stores it, so that the
// colour kept under a transparent pixel is never seen.
#pragma once

#include "imagecore/QLImage.h"
#include "platform/win/WinTypes.h"

#include <cstddef>

namespace imagecore {

// Whether a picture's fourth byte is transparency to blend: only its own (a
// file with alpha was loaded), never 255 or an effect's scratch, so a JPEG or
// an effect's result that left 0 there is shown as it is.
inline bool HasAlphaToBlend(const CQLImage& image) { return image.HasOwnAlpha(); }

// One colour byte of alpha a laid onto the background's byte: a = 0 gives the
// background, a = 255 the colour.
inline BYTE BlendOnto(unsigned background, unsigned colour, unsigned alpha)
{
    return static_cast<BYTE>((background * (255 - alpha) + colour * alpha) / 255);
}

// pixels of B, G, R, A from source laid onto background into target (which
// may be source): alpha 255.
void BlendRowOnto(const BYTE* source, BYTE* target, std::size_t pixels, COLORREF background);

// The part of source at (left, top), width x height, laid onto background
// into target, made at width x height: alpha 255, not marked as own alpha.
// target may be source when the part is the whole picture. Rows on all
// cores. False when the part is empty or not inside source, or target
// cannot be made (then it is empty).
bool AlphaStrip(const CQLImage& source, int left, int top, int width, int height, COLORREF background,
                CQLImage& target);
// The whole picture, in place.
bool AlphaStrip(CQLImage& image, COLORREF background);

} // namespace imagecore
