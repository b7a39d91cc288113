/*
 * Checks AlbumGlobals at start-up. InitPaths derives the profile, FolderSet and skin paths from
 * the program folder, and it reports failure until the skin strip can be loaded. A photo scanned
 * through the globals' scanner is filed into a month folder below the program folder.
 */
#include "album/shell/AlbumGlobals.h"

#include "ShelfTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/tests/WndTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using shelftest::ScratchFolder;
namespace fs = std::filesystem;

TEST(AlbumGlobals, PathsFromAFolderWithBlanksAndTheSkinStrip)
{
    ScratchFolder scratch;
    const std::string program = scratch.Path() + "My Programs/Quillo Shelf/";
    fs::create_directories(program + "skin");
    shelf::AlbumGlobals globals;
    // The call fails here only because the strip is missing. The checks after it show that it has
    // already made FolderSet and set every path.
    EXPECT_NE(globals.InitPaths(program), 0); // no strip yet
    EXPECT_TRUE(fs::is_directory(program + "FolderSet"));
    EXPECT_EQ(globals.m_profilePath, program + "Quillo.ini");
    EXPECT_EQ(globals.m_folderSet, program + "FolderSet/");
    EXPECT_EQ(globals.GetSkinPath("start.lgb"), program + "skin/start.lgb");

    CQLImage strip;
    ASSERT_EQ(strip.Create(30, 60), 0);
    // A 30 x 60 bitmap saved as skin/btnsta.bmp is enough for the next call to return 0 and leave
    // a loaded strip in m_skin.
    ASSERT_EQ(strip.SaveToFile((program + "skin/btnsta.bmp").c_str()), 0);
    EXPECT_EQ(globals.InitPaths(program), 0); // FolderSet already there
    EXPECT_NE(globals.m_skin.GetAreaByteSize(), 0u);
}

TEST(AlbumGlobals, DateAlbumsGoBelowTheProgramFolder)
{
    ScratchFolder scratch;
    const std::string program = scratch.Path() + "program/";
    const std::string photos = scratch.Path() + "photos/";
    fs::create_directories(program);
    fs::create_directories(photos);
    exiftest::JpegWithExif(photos + "dated.jpg", {exiftest::Text(0x0132, "2005:07:14 10:20:30")});
    shelf::AlbumGlobals globals;
    globals.InitPaths(program);
    shelf::FolderNode root;
    ASSERT_EQ(root.ScanSubfolders(photos, 1), 1);
    ASSERT_EQ(globals.m_scanner.OpenFolder(&root), 1);
    // The EXIF date 2005:07:14 gives the month folder Y2005-M07 under FolderSet/Virtual/Time.
    const std::string month = program + "FolderSet/Virtual/Time/Y2005-M07";
    EXPECT_TRUE(PumpUntil([&] { return globals.m_scanner.IsAllComplete() && fs::is_directory(month); }));
    globals.m_scanner.CloseFolder();
}
