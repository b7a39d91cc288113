// A photo's shutter and flash as its own EXIF items give them, for what the
// user reads: the album's record keeps a shutter speed rounded before it was
// inverted and calls only flash value 1 fired.
#pragma once

#include "album/shell/PhotoEntry.h"
#include "editor/shell/ExifInfo.h"

#include <cmath>

namespace shelf {

struct ShownExif {
    double seconds = 0; // ExposureTime, else 2^-APEX shutter speed; 0 when neither
    int flash = -1;     // bit 0 of Flash; -1 when the photo has none
};

inline ShownExif ShownExifOf(const ExifInfo& exif)
{
    constexpr PROPID kExposureTime = 33434, kShutterSpeed = 37377, kFlash = 37385;
    ShownExif shown;
    double exposure = 0, shutter = 0;
    const PropertyItem* items = exif.GetItems();
    for (UINT i = 0; items && i < exif.GetItemCount(); ++i) {
        const PropertyItem& item = items[i];
        if (!item.value)
            continue;
        DWORD flash = 0;
        if (item.id == kFlash && item.type == PropertyTagTypeShort && ReadUnsigned(item, &flash))
            shown.flash = (flash & 1) ? 1 : 0;
        if (item.id == kExposureTime && item.type == PropertyTagTypeRational)
            ReadRational(item, &exposure);
        if (item.id == kShutterSpeed && item.type == PropertyTagTypeSRational)
            ReadRational(item, &shutter);
    }
    const double seconds = exposure > 0 ? exposure : shutter != 0 ? std::pow(2.0, -shutter) : 0;
    if (std::isfinite(seconds) && seconds > 0 && seconds < 1e6)
        shown.seconds = seconds;
    return shown;
}

// info's shutter and flash as shown gives them; values the photo lacks stay.
inline void TakeShown(const ShownExif& shown, PhotoFileInfo& info)
{
    if (shown.flash >= 0)
        info.wFlash = static_cast<WORD>(shown.flash);
    if (shown.seconds > 0)
        info.fExposureTime = static_cast<float>(shown.seconds);
}

} // namespace shelf
