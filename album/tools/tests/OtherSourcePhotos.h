// Photos as other makers, agencies and programs write them, made in code:
// a large printer profile, XMP that the usual toolkit will not parse, the
// trailers that hold metadata after a JPEG's end, a maker note with stray
// entries, an image editor's resources beside a damaged EXIF block.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace othersource {

using Bytes = std::vector<BYTE>;

// One photo of each kind, made in folder.
std::vector<std::string> MadePhotos(const std::string& folder);
// A press photo: a printer profile of 1.6 MB in 25 segments, then after its
// end a PhotoMechanic trailer and an AFCP one holding IPTC.
std::string AgencyPhoto(const std::string& path);
// The profile's segments that AgencyPhoto holds.
std::vector<Bytes> ProfileSegments();
// A compact camera's photo whose maker note has entries pointing past its
// EXIF block, its other values after the thumbnail's directory.
std::string StrayMakerEntriesPhoto(const std::string& path);
// An image editor's photo: its resources (APP13) beside an EXIF block whose
// GPS and interoperability pointers lead nowhere; its edges no whole number
// of blocks.
std::string EditorResourcesPhoto(const std::string& path);
// A photo with a FotoStation trailer one zero byte after its end.
std::string PaddedTrailerPhoto(const std::string& path);

} // namespace othersource
