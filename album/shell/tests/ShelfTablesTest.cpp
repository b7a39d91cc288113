/*
 * Checks two fixed tables. The first is the album's text table, whose GetText returns the stored
 * string for an id and an empty string for any id it does not hold. The second is the shelf
 * command table, whose ids must be unique and found by FindShelfCommand. The last test builds ten
 * CommandStates from a few bases and checks, for each command, what IsEnabled returns for its rule
 * in each state.
 */
#include "album/shell/AlbumTextTable.h"
#include "album/shell/ShelfCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(AlbumTextTable, TextsVerbatimAndOutsideIdsEmpty)
{
    EXPECT_STREQ(theAlbumTexts.GetText(0), "Delete the folder and the subfolder!\nAre you sure?");
    EXPECT_STREQ(theAlbumTexts.GetText(55), "Photo \"%s\" has not been set size and number of copies,\n Continue?");
    EXPECT_STREQ(theAlbumTexts.GetText(76), "All files support EXIF|*.jpg;*.jpeg;*.tif;*.tiff;*.exif||");
    EXPECT_STREQ(theAlbumTexts.GetText(90), "Preview");
    EXPECT_STREQ(theAlbumTexts.GetText(62), "QuilloShelf need restart. Delete and exit Programme now?");
    // The ids -1 and 1000 lie outside the table, and 57 to 59 and 91 are ids without text. Ids 55,
    // 62 and 90 around them do hold text, so gaps read as empty just as the ends do.
    for (int id : {-1, 57, 58, 59, 91, 1000})
        EXPECT_STREQ(theAlbumTexts.GetText(id), "") << id;
}

TEST(ShelfCommands, EveryCommandOnceWithItsText)
{
    std::set<UINT> ids;
    // insert reports false for an id already seen, so a repeated command fails with its id
    // printed.
    for (const auto& c : shelf::ShelfCommands())
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    // The table has 45 distinct ids, which matches its size when the loop above found no repeat.
    EXPECT_EQ(ids.size(), 45u);
    ASSERT_NE(shelf::FindShelfCommand(32815), nullptr);
    EXPECT_STREQ(shelf::FindShelfCommand(32815)->menuText, "&View/&Back \tAlt<-");
    EXPECT_EQ(shelf::FindShelfCommand(1), nullptr);
}

// The update rule of every command over a table of states.
TEST(ShelfCommands, UpdateRulesOverStates)
{
    shelf::CommandState none;
    shelf::CommandState jpegShown;
    jpegShown.selected = jpegShown.photoShown = jpegShown.shownIsJpeg = jpegShown.selectedPhoto = true;
    jpegShown.folderOpen = jpegShown.folderHasParent = jpegShown.folderHasPhotos = true;
    // Each state after jpegShown starts as a copy of an earlier one and changes a few flags.
    // pngShown, for example, differs from jpegShown only in shownIsJpeg, so any difference in a
    // rule's result comes from that flag.
    shelf::CommandState pngShown = jpegShown;
    pngShown.shownIsJpeg = false;
    shelf::CommandState exifShown = jpegShown;
    exifShown.shownHasExif = true;
    shelf::CommandState timeline = exifShown;
    timeline.timeline = true;
    timeline.clipboardFiles = true;
    shelf::CommandState clipboard;
    clipboard.clipboardFiles = true;
    shelf::CommandState complete;
    complete.allComplete = true;
    complete.canGoBack = true;
    shelf::CommandState forward;
    forward.canGoForward = true;
    shelf::CommandState rootOpen;
    rootOpen.folderOpen = true; // a project's root: no parent, no photos
    shelf::CommandState folderFirst = jpegShown; // Ctrl+A: a subfolder shown, photos selected too
    folderFirst.photoShown = folderFirst.shownIsJpeg = false;

    // The order here gives the meaning of each position in a row's enabled string.
    const shelf::CommandState* states[] = {&none, &jpegShown, &pngShown, &exifShown, &timeline,
                                    &clipboard, &complete, &forward, &rootOpen, &folderFirst};
    // One row per command: enabled in none, jpegShown, pngShown, exifShown,
    // timeline, clipboard, complete, forward, rootOpen, folderFirst.
    const struct {
        UINT id;
        // Has one character per state, where '1' means enabled. For example, 32816's "0000000100"
        // is true only at index 7, the forward state, where canGoForward alone is set.
        const char* enabled;
    } rows[] = {
        {32773, "1111111111"}, {32774, "1111111111"}, {32778, "0111100001"}, {32777, "0111100001"},
        {32779, "0111000011"}, {32802, "1111111111"}, {32813, "0111000001"}, {32822, "0111100001"},
        {57607, "0111100001"}, {57665, "1111111111"}, {32780, "0111100000"}, {32785, "1111111111"},
        {32817, "0111100001"}, {32818, "0111100001"}, {32823, "0111100001"}, {32782, "0111100000"},
        {32783, "0111100001"}, {57634, "0111100001"}, {57635, "0111100001"}, {57637, "0000010000"},
        {32771, "1111111111"}, {32772, "1111111111"}, {32799, "0000001000"}, {32800, "0000001000"},
        {32801, "1111111111"}, {59410, "1111111111"}, {32775, "1111111111"}, {32815, "0000001000"},
        {32816, "0000000100"}, {32781, "0111100000"}, {32814, "0111100001"}, {32791, "1111111111"},
        {32793, "0111100000"}, {32809, "0111000011"}, {32794, "0111100001"}, {32810, "0101100000"},
        {32811, "0001100000"}, {32812, "0101100000"}, {32819, "0111000011"}, {32795, "1111111111"},
        {32796, "0111100011"}, {57666, "1111111111"}, {32797, "1111111111"}, {32820, "1111111111"},
        {57664, "1111111111"},
    };
    // Every command needs a row here, so adding a command to the table without adding a row stops
    // the test.
    ASSERT_EQ(std::size(rows), shelf::ShelfCommands().size());
    for (const auto& row : rows) {
        const shelf::ShelfCommand* command = shelf::FindShelfCommand(row.id);
        ASSERT_NE(command, nullptr) << row.id;
        // A mismatch prints the command id and the state's index into states.
        for (std::size_t s = 0; s < std::size(states); ++s)
            EXPECT_EQ(shelf::IsEnabled(command->rule, *states[s]), row.enabled[s] == '1') << row.id << " state " << s;
    }
}
