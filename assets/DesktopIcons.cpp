#include "DesktopIcons.h"

#include "DevelopPictures.h"
#include "EditorFramePictures.h"
#include "GlancePictures.h"
#include "PictureFiles.h"
#include "ShelfPictures.h"

#include <QImage>

#include <iterator>

int WriteDesktopIcons(const std::string& theme)
{
    // Drawn at each size rather than scaled: lines stay sharp.
    // QuilloCollage and QuilloSnap have no entry: the editor starts them and waits for their result.
    QImage (*const draw[])(int) = {EditorProgramIcon, ShelfProgramIcon, GlanceProgramIcon, DevelopProgramIcon};
    static_assert(std::size(draw) == std::size(kDesktopIconNames));
    int failed = 0;
    for (int size : kDesktopIconSizes) {
        const std::string folder = theme + std::to_string(size) + 'x' + std::to_string(size) + "/apps/";
        for (size_t i = 0; i < std::size(draw); ++i)
            failed += !SavePng(draw[i](size), folder + kDesktopIconNames[i] + ".png");
    }
    return failed;
}
