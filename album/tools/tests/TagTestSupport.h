// What the album's tag tools leave in a photo, read back as any reader would.
#pragma once

#include "editor/shell/ExifInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace tagtest {

// The photo's tags: the private text of its EXIF.
inline std::string TagsOf(const std::string& path)
{
    ExifInfo exif;
    EXPECT_TRUE(exif.ReadFromFile(path.c_str())) << path;
    return exif.GetPrivateText();
}

} // namespace tagtest
