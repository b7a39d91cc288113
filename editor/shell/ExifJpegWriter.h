// Puts an EXIF record into a JPEG as a new APP1 segment, without touching
// the compressed picture.
#pragma once

#include "editor/shell/ExifInfo.h"

class ExifJpegWriter {
public:
    // The file must begin FF D8, then an APP0 or APP1 segment, then a
    // quantisation table; an old APP1 is replaced, an APP0 kept. 1 on
    // success and when the record has no EXIF; 0 leaves the file as it was.
    static int Apply(const char* path, const ExifFields& fields);
    // A JPEG made from the photo of exif (a copy for the web): the photo's
    // whole metadata when it was read from a file, as every save carries it,
    // less what the new pixels make untrue; else the record as above.
    static int Apply(const char* path, ExifInfo& exif);
    // The same for a JPEG held in memory, for a caller that writes it out in
    // one go: 1 with file rewritten (as it is when there is nothing to add),
    // 0 with file as it was and the writer's status in *status.
    static int Apply(std::vector<BYTE>& file, ExifInfo& exif, GpStatus* status = nullptr);
};
