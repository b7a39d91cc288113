/*
 * GoogleTest cases that pin down the list helpers in shelf: cell layout and hit testing, scrolling
 * and keeping an item in view, mouse selection, mapping keys to actions, type-to-find, caption
 * trimming and wrapping, sorting, the background erase block, the photo detail texts and parsing
 * dropped file lists. Each test builds its own items and geometry, so no state carries from one
 * test to the next. Items gives numbered captions. Selection and the tables' strings encode
 * selection as one '0' or '1' per item. Grid fixes a five-column layout whose numbers the
 * expectations are worked from.
 */
#include "album/shell/PhotoListModel.h"
#include "album/shell/ThumbListModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Makes count items captioned prefix followed by the index ("item0", "item1", ...), all
// unselected, so type-to-find and sorting see known text.
shelf::ThumbItems Items(int count, const char* prefix = "item")
{
    shelf::ThumbItems items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        shelf::CopyCaption(items[static_cast<std::size_t>(i)].text, (prefix + std::to_string(i)).c_str());
    return items;
}

// Encodes each item's selected flag as '1' or '0' in item order, so a whole selection compares as
// one string such as "0011111000".
std::string Selection(const shelf::ThumbItems& items)
{
    std::string s;
    for (const auto& item : items)
        s += item.selected ? '1' : '0';
    return s;
}

// A 5-column cell grid (602 pixels wide client) 400 pixels high.
shelf::ThumbListGeometry Grid(int count, int clientHeight = 402)
{
    shelf::ThumbListGeometry g;
    // 622 pixels less the 22 that details mode also takes off leaves 600, exactly five 120-pixel
    // cells. The hit tests show cells 150 pixels high, and a 402 client gives a 400-pixel area.
    shelf::LayoutList(g, 5 * 120 + 22, clientHeight, shelf::kThumbModeCells, true);
    // The content height must be set before any scroll call, because the maximum scroll is taken
    // from it.
    g.content = shelf::ListContentHeight(g, count);
    return g;
}

constexpr UINT kPlain = 0x0001;      // scan code 1 (Esc row): not a navigation key
constexpr UINT kExtended = 0x0148;   // extended-key bit with the arrow's scan code
constexpr UINT kKeypad = 72;         // keypad 8 without NumLock

} // namespace

TEST(ThumbListLayout, CellsRowsAndContent)
{
    shelf::ThumbListGeometry g = Grid(10);
    EXPECT_EQ(g.columns, 5);
    EXPECT_EQ(g.AreaHeight(), 400);
    // The expectations fit count divided by columns, truncated, plus one row of 150: 10/5+1 = 3
    // rows = 450, 0/5+1 = 1 row = 150, 30/5+1 = 7 rows = 1050, 3/5+1 = 1 row = 150.
    EXPECT_EQ(shelf::ListContentHeight(g, 10), 450); // one row more than the full rows
    EXPECT_EQ(shelf::ListContentHeight(g, 0), 150);
    shelf::LayoutList(g, 700, 300, shelf::kThumbModeDetails, true);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.cellHeight, 22);
    // In details mode each row is 22 pixels high and as wide as the client less 22 (700 - 22 =
    // 678).
    EXPECT_EQ(g.cellWidth, 678);
    shelf::LayoutList(g, 50, 300, shelf::kThumbModeCells, true);
    EXPECT_EQ(g.columns, 1); // never fewer than one
}

TEST(ThumbListLayout, HitTestAtEdges)
{
    // With seven items the second row holds only items 5 and 6, so points over its third cell
    // miss.
    const shelf::ThumbListGeometry g = Grid(7);
    const struct {
        int x, y, want;
    } cases[] = {
        {0, 0, 0},     {119, 149, 0}, {120, 0, 1},   {599, 0, 4},  {600, 0, -1}, // past the last column
        {0, 150, 5},   {120, 299, 6}, {240, 150, -1}, // past the last item
        {-1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shelf::ListHitTest(g, c.x, c.y, 7), c.want) << c.x << "," << c.y;
    // Item 6 sits in row 1, column 1. Right and bottom are inclusive, one pixel short of the next
    // cell: 120+119 = 239, 150+149 = 299.
    const RECT r = shelf::ListItemRect(g, 6, 7);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.right, 239);
    EXPECT_EQ(r.bottom, 299);
    // An index equal to the count or below zero gives an empty rectangle rather than a cell beyond
    // the items.
    EXPECT_TRUE(shelf::IsRectEmpty(shelf::ListItemRect(g, 7, 7)));
    EXPECT_TRUE(shelf::IsRectEmpty(shelf::ListItemRect(g, -1, 7)));
}

TEST(ThumbListLayout, ScrollClampsAndWheel)
{
    shelf::ThumbListGeometry g = Grid(30); // content 7 rows = 1050
    // Maximum scroll is content less area: 1050 - 400 = 650.
    EXPECT_EQ(shelf::ListMaxScroll(g), 650);
    EXPECT_EQ(shelf::ListScrollFor(g, 0, SB_LINEUP, 0), 0);
    EXPECT_EQ(shelf::ListScrollFor(g, 0, SB_LINEDOWN, 0), 50);
    // A line is 50 pixels when the second argument is 0, but the same request gives 80 when it is
    // 1.
    EXPECT_EQ(shelf::ListScrollFor(g, 1, SB_LINEDOWN, 0), 80);
    // A page is the 400-pixel area height, and a thumb position beyond the range is held to 650.
    EXPECT_EQ(shelf::ListScrollFor(g, 0, SB_PAGEDOWN, 0), 400);
    EXPECT_EQ(shelf::ListScrollFor(g, 0, SB_THUMBTRACK, 5000), 650);
    // A wheel delta of zero or below moves down one 50-pixel line. With the scroll at 100 a
    // positive delta moves up one line to 50.
    EXPECT_EQ(shelf::ListWheelScroll(g, 0, -1), 50);
    EXPECT_EQ(shelf::ListWheelScroll(g, 0, 0), 50);
    g.scroll = 100;
    EXPECT_EQ(shelf::ListWheelScroll(g, 0, 1200), 50); // one step whatever the delta
    // Item 0 still has a non-empty rectangle while scrolled partly out of view.
    EXPECT_TRUE(shelf::IsRectEmpty(shelf::ListItemRect(g, 0, 30)) == false);

    shelf::ThumbListGeometry shortList = Grid(3); // content 150 < area 400
    // When the content is shorter than the area the maximum is 0, so every scroll request ends at
    // 0.
    EXPECT_EQ(shelf::ListWheelScroll(shortList, 0, -120), 0);
    EXPECT_EQ(shelf::ListScrollFor(shortList, 0, SB_PAGEDOWN, 0), 0);
}

TEST(ThumbListLayout, EnsureVisible)
{
    shelf::ThumbListGeometry g = Grid(30);
    EXPECT_EQ(shelf::ListEnsureVisible(g, 3, 30), 0);         // in view
    // Item 15 is row 3, whose top 3*150 = 450 becomes the scroll, putting the row at the top of
    // the view rather than just inside its bottom edge.
    EXPECT_EQ(shelf::ListEnsureVisible(g, 15, 30), 450);      // row 3
    // Item 29 is row 5 at 750, held to the maximum 650.
    EXPECT_EQ(shelf::ListEnsureVisible(g, 29, 30), 650);      // clamped
    g.scroll = 300;
    EXPECT_EQ(shelf::ListEnsureVisible(g, 0, 30), 0);
    // An index of -1 leaves the current scroll of 300 untouched.
    EXPECT_EQ(shelf::ListEnsureVisible(g, -1, 30), 300);
}

// Index -1 clears all, -2 selects all only when multi is true, MK_CONTROL toggles one item, and
// MK_SHIFT fills the range between the selected anchor and the index in either direction. Without
// an anchor the range starts at item 0. Without multi, shift acts as a plain click, which keeps
// just the clicked item.
TEST(ThumbListSelection, Table)
{
    const struct {
        const char* before;
        UINT flags;
        int index;
        bool multi;
        const char* after;
    } cases[] = {
        {"0110000000", 0, -1, true, "0000000000"},
        {"0000000000", 0, -2, true, "1111111111"},
        {"0110000000", 0, -2, false, "0000000000"}, // select-all without multi-select clears
        {"0100000000", MK_CONTROL, 3, true, "0101000000"},
        {"0101000000", MK_CONTROL, 3, true, "0100000000"},
        {"0010000000", MK_SHIFT, 6, true, "0011111000"}, // below the anchor
        {"0000001000", MK_SHIFT, 2, true, "0011111000"}, // above it
        {"0000000000", MK_SHIFT, 3, true, "1111000000"}, // no anchor: item 0
        {"0100010000", MK_SHIFT, 8, false, "0000000010"},
        {"0110000000", 0, 5, true, "0000010000"},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh items, so one case's selection cannot leak into the next.
        shelf::ThumbItems items = Items(10);
        for (int i = 0; i < 10; ++i)
            items[static_cast<std::size_t>(i)].selected = c.before[i] == '1';
        shelf::ApplySelection(items, c.flags, c.index, c.multi);
        EXPECT_EQ(Selection(items), c.after) << c.before << " " << c.flags << " " << c.index;
    }
}

// Every call passes 5 columns, so up and down move by five items: shift+Down from item 1 selects 6
// with MK_SHIFT, and Up from 6 selects 1. Home and End still jump to 0 and 11 with shift held, but
// return no flags. While nothing is selected, any key, Delete included, only selects item 0.
TEST(ThumbListKeys, NavigationTable)
{
    const struct {
        int count;
        const char* selected;
        UINT vk, keyFlags;
        bool shift;
        shelf::KeyAction::Kind kind;
        int index;
        UINT flags;
    } cases[] = {
        {3, "100", VK_DOWN, kExtended, false, shelf::KeyAction::None, -1, 0},      // no row below
        {3, "001", VK_RIGHT, kExtended, false, shelf::KeyAction::None, -1, 0},     // last item
        {3, "100", VK_LEFT, kExtended, false, shelf::KeyAction::None, -1, 0},      // item 0
        {3, "000", VK_DELETE, kExtended, false, shelf::KeyAction::SelectFirst, 0, 0}, // first key only selects
        {0, "", VK_DOWN, kExtended, false, shelf::KeyAction::None, -1, 0},
        {12, "010000000000", VK_DOWN, kExtended, true, shelf::KeyAction::Select, 6, MK_SHIFT},
        {12, "000000100000", VK_UP, kExtended, false, shelf::KeyAction::Select, 1, 0},
        {12, "000000100000", VK_UP, kKeypad, false, shelf::KeyAction::Select, 1, 0}, // keypad by scan code
        {12, "000000100000", VK_END, kExtended, true, shelf::KeyAction::Select, 11, 0},
        {12, "000000100000", VK_HOME, kExtended, true, shelf::KeyAction::Select, 0, 0},
        {12, "000000100000", VK_NEXT, kExtended, false, shelf::KeyAction::PageDown, -1, 0},
        {12, "000000100000", VK_DELETE, kExtended, false, shelf::KeyAction::Delete, -1, 0},
        {12, "000000100000", 'B', kPlain, false, shelf::KeyAction::Find, -1, 0},
        {12, "000000100000", VK_UP, 0x2148, false, shelf::KeyAction::Select, 1, 0}, // extended with higher bits
        {12, "000000100000", VK_UP, 72 | 0x2000, false, shelf::KeyAction::Find, -1, 0}, // keypad code with a higher bit
    };
    for (const auto& c : cases) {
        shelf::ThumbItems items = Items(c.count);
        for (int i = 0; i < c.count; ++i)
            items[static_cast<std::size_t>(i)].selected = c.selected[i] == '1';
        const shelf::KeyAction a = shelf::KeyDownAction(items, 5, c.vk, c.keyFlags, c.shift);
        EXPECT_EQ(a.kind, c.kind) << c.selected << " vk " << c.vk;
        if (c.kind == shelf::KeyAction::Select || c.kind == shelf::KeyAction::SelectFirst) {
            EXPECT_EQ(a.index, c.index) << c.selected << " vk " << c.vk;
            EXPECT_EQ(a.flags, c.flags) << c.selected << " vk " << c.vk;
        }
    }
}

TEST(ThumbListKeys, TypeToFind)
{
    shelf::ThumbItems items(5);
    const char* names[] = {"apple", "Berry", "banana", "cherry", "bean"};
    for (int i = 0; i < 5; ++i)
        shelf::CopyCaption(items[static_cast<std::size_t>(i)].text, names[i]);
    items[0].selected = 1;
    // Matching ignores case and begins after the selected item: from "apple" the next caption
    // starting with b is "Berry".
    EXPECT_EQ(shelf::FindNextByChar(items, 'B'), 1);
    items[0].selected = 0;
    items[1].selected = 1;
    // From "Berry", "banana" directly follows with the same letter, so the search passes that run
    // and lands on "bean" at 4.
    EXPECT_EQ(shelf::FindNextByChar(items, 'B'), 4); // skips the run of b's at the selection
    EXPECT_EQ(shelf::FindNextByChar(items, 'Z'), -1);

    shelf::ThumbItems same = Items(4, "b");
    same[2].selected = 1;
    // When every caption starts with the letter, no item outside the selection's run remains, so
    // the result is -1.
    EXPECT_EQ(shelf::FindNextByChar(same, 'B'), -1); // every caption matches: nothing
    // With nothing selected there is no starting point, so the result is -1 even though every
    // caption starts with 'i'.
    EXPECT_EQ(shelf::FindNextByChar(Items(3), 'I'), -1); // no selection
}

// A long name keeps 127 bytes, fewer where the 127th would cut a character.
TEST(ThumbListItems, CaptionKeeps127BytesOfWholeCharacters)
{
    const struct {
        std::string name;
        std::string caption;
    } cases[] = {
        {std::string(200, 'x'), std::string(127, 'x')},
        {std::string(126, 'x') + "\xC3\xA9tude.jpg", std::string(126, 'x')},
        {std::string(125, 'x') + "\xC3\xA9tude.jpg", std::string(125, 'x') + "\xC3\xA9"},
        {std::string(125, 'x') + "\xE6\x97\xA5.jpg", std::string(125, 'x')},
        {"short.jpg", "short.jpg"},
    };
    for (const auto& c : cases) {
        shelf::ThumbListItem item;
        shelf::CopyCaption(item.text, c.name.c_str());
        EXPECT_EQ(item.text, c.caption) << c.name;
    }
}

TEST(ThumbListItems, SortPutsIconItemsFirst)
{
    CQLImage thumb;
    ASSERT_EQ(thumb.Create(4, 4), 0);
    shelf::ThumbItems items(4);
    const char* names[] = {"delta", "Alpha", "charlie", "bravo"};
    for (int i = 0; i < 4; ++i) {
        shelf::CopyCaption(items[static_cast<std::size_t>(i)].text, names[i]);
        items[static_cast<std::size_t>(i)].data = static_cast<DWORD_PTR>(i);
    }
    items[0].image = &thumb;
    items[1].image = &thumb;
    items[3].selected = 1;
    // The two items whose image is null come first, ahead of the two with a thumbnail, and each
    // group is in caption order.
    shelf::SortThumbItems(items, shelf::ThumbItemLess);
    EXPECT_STREQ(items[0].text, "bravo");
    EXPECT_STREQ(items[1].text, "charlie");
    EXPECT_STREQ(items[2].text, "Alpha");
    EXPECT_STREQ(items[3].text, "delta");
    EXPECT_EQ(items[0].selected, 1); // records move whole
    // bravo's selected flag and data value 3 moved with it, showing the sort swaps whole records.
    EXPECT_EQ(items[0].data, 3u);
}

TEST(ThumbListErase, KeepsCompleteRowsOnly)
{
    const shelf::ThumbListGeometry g = Grid(12);
    const RECT c{0, 0, 622, 402};
    // Five items fill a row, so 12 items make two complete rows, 10 items in all. The block spans
    // their cells with inclusive edges, 5*120-1 = 599 across and 2*150-1 = 299 down.
    const RECT block = shelf::ListEraseBlock(g, 12, c);
    // Rows 0 and 1 are complete; row 2 (items 10, 11) is erased.
    EXPECT_EQ(block.left, 0);
    EXPECT_EQ(block.top, 0);
    EXPECT_EQ(block.right, 599);
    EXPECT_EQ(block.bottom, 299);
    EXPECT_TRUE(shelf::IsRectEmpty(shelf::ListEraseBlock(g, 0, c)));
    // 30 items make six full rows, 900 pixels, which is more than the client, so the bottom stops
    // at the client rectangle's 402.
    const RECT clipped = shelf::ListEraseBlock(Grid(30), 30, c);
    EXPECT_EQ(clipped.bottom, 402); // held to the client's bottom
}

TEST(ThumbListItems, WrapCaptionKeepsCharactersWhole)
{
    // Measures 6 pixels per byte, so the widths below count bytes: "short" is 30 pixels.
    auto bytes = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    EXPECT_EQ(shelf::WrapCaption("short", bytes, 114, 103).size(), 1u);
    const std::string text = std::string(17, 'a') + "\xC3\xA9" + std::string(10, 'b');
    // The 17 a's measure 102 pixels, and adding é's two bytes reaches 114. The break falls after
    // é, so its bytes stay together on the first line and the b's go to the second.
    const auto lines = shelf::WrapCaption(text.c_str(), bytes, 114, 103);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(17, 'a') + "\xC3\xA9"); // the line ends with the character that overflowed
    EXPECT_EQ(lines[1], std::string(10, 'b'));
}

TEST(PhotoListTexts, ShortNames)
{
    EXPECT_EQ(shelf::MakeShortName("holiday.jpg"), "holiday");
    // The extension is dropped. A 27-byte stem is kept as is, while 28 bytes are cut to 24 with
    // "..." added.
    EXPECT_EQ(shelf::MakeShortName((std::string(27, 'n') + ".jpg").c_str()), std::string(27, 'n'));
    EXPECT_EQ(shelf::MakeShortName((std::string(28, 'n') + ".jpg").c_str()), std::string(24, 'n') + "...");
    // A two-byte character starting at the 24th byte is kept whole.
    const std::string wide = std::string(23, 'n') + "\xC3\xA9" + std::string(10, 'm');
    // é begins at byte 24, so both its bytes stay and the name is 25 bytes before the "...".
    EXPECT_EQ(shelf::MakeShortName((wide + ".jpg").c_str()), std::string(23, 'n') + "\xC3\xA9...");
    // The text after the last dot, in upper case, and empty when there is no dot.
    EXPECT_EQ(shelf::ExtensionText("a.b.jpeg"), "JPEG");
    EXPECT_EQ(shelf::ExtensionText("README"), "");
}

TEST(PhotoListTexts, ShutterSizeAndDate)
{
    const struct {
        float t;
        const char* want;
    } shutter[] = {
        {1.0f / 60, "  1/60(s)"}, {1.0f / 60.7f, "  1/61(s)"}, {0.4f, "  0.4(s)"}, {2.0f, "  2(s)"},
        {0.5f, "  1/2(s)"},       {1.0f / 3, "  1/3(s)"},      {0.3f, "  0.3(s)"},
    };
    for (const auto& c : shutter)
        EXPECT_EQ(shelf::ShutterText(c.t), c.want) << c.t;
    EXPECT_EQ(shelf::SizeText(1048576), "1.00M");
    // Below 1000 KB the size shows in K with one decimal: 1000 bytes is 0.977 K, shown as 1.0K,
    // and 999*1024 bytes is 999.0K. From 1000 KB it shows in M with two decimals: 1024000/1048576
    // = 0.9766, shown as 0.98M.
    EXPECT_EQ(shelf::SizeText(1000), "1.0K");
    EXPECT_EQ(shelf::SizeText(1022976), "999.0K");
    EXPECT_EQ(shelf::SizeText(1024000), "0.98M");
    SYSTEMTIME t{};
    t.wYear = 2009;
    t.wMonth = 7;
    t.wDay = 4;
    t.wHour = 9;
    t.wMinute = 5;
    // Month/day/two-digit year, then hour:minute with no zero padding.
    EXPECT_EQ(shelf::DateText(t), "7/4/09 9:5");
}

TEST(PhotoListTexts, ShootingText)
{
    shelf::PhotoFileInfo info;
    info.fFNumber = 2.8f;
    info.fExposureTime = 1.0f / 125;
    info.fExposureBias = -0.7f;
    info.wFlash = 1;
    info.wISO = 200;
    EXPECT_EQ(shelf::ShootingText(info), "F2.8  1/125(s)  -0.7Ev  Flash  ISO200");
    shelf::PhotoFileInfo bare;
    EXPECT_EQ(shelf::ShootingText(bare), "");
    bare.wISO = 400; // ISO only with an f-number
    bare.wFlash = 0;
    // Without an f-number the whole text is empty, even though an ISO is set.
    EXPECT_EQ(shelf::ShootingText(bare), "");
}

TEST(PhotoListOrder, NameAndTime)
{
    shelf::PhotoEntry folder, early, late, noThumb;
    folder.m_bFolder = 1;
    early.m_thumb.Create(2, 2);
    late.m_thumb.Create(2, 2);
    early.m_info.stDateTaken.wYear = 2001;
    late.m_info.stDateTaken.wYear = 2001;
    late.m_info.stDateTaken.wSecond = 1;
    auto item = [](shelf::PhotoEntry& e, const char* name) {
        shelf::ThumbListItem i;
        shelf::CopyCaption(i.text, name);
        i.image = &e.m_thumb;
        // data carries the entry's address, so the order functions can read the folder flag and
        // the date taken through it.
        i.data = reinterpret_cast<DWORD_PTR>(&e);
        return i;
    };
    shelf::ThumbItems items{item(late, "a.jpg"), item(early, "z.jpg"), item(noThumb, "m.jpg"), item(folder, "zz")};
    // The folder comes first, then m.jpg, whose thumbnail was never created, then the two with
    // thumbnails by name.
    shelf::SortThumbItems(items, shelf::NameOrderLess);
    EXPECT_STREQ(items[0].text, "zz");
    EXPECT_STREQ(items[1].text, "m.jpg");
    EXPECT_STREQ(items[2].text, "a.jpg");
    EXPECT_STREQ(items[3].text, "z.jpg");
    shelf::SortThumbItems(items, shelf::TimeOrderLess);
    EXPECT_STREQ(items[0].text, "zz");
    EXPECT_STREQ(items[2].text, "z.jpg"); // 2001 00:00:00
    // Only the seconds differ, so early's z.jpg sorts before late's a.jpg.
    EXPECT_STREQ(items[3].text, "a.jpg"); // one second later
}

TEST(PhotoListDrop, BlocksRoundTripAndLimits)
{
    const std::vector<std::string> paths{"/tmp/a.jpg", "/tmp/\xC3\xA9t\xC3\xA9.jpg"};
    const std::string block = shelf::MakeDropBlock(paths);
    // A 20-byte header, then each UTF-8 path with its terminating zero (10+1 and 14+1 bytes), then
    // one more zero ending the list.
    EXPECT_EQ(block.size(), 20 + 11 + 15 + 1);
    std::vector<std::string> back;
    ASSERT_TRUE(shelf::ParseDropBlock(block.data(), block.size(), back));
    EXPECT_EQ(back, paths);
    // Dropping the final zero leaves the list unterminated, which fails the parse.
    EXPECT_FALSE(shelf::ParseDropBlock(block.data(), block.size() - 1, back)); // list runs off the end

    auto wideBlock = [](const std::u16string& list) {
        std::string b(20, '\0');
        b[0] = 20;
        // Byte 0 holds the header size of 20 and byte 16 marks the list as UTF-16, stored low byte
        // first.
        b[16] = 1; // fWide
        for (char16_t c : list) {
            b += static_cast<char>(c & 0xFF);
            b += static_cast<char>(c >> 8);
        }
        return b;
    };
    const char16_t list[] = u"/tmp/\u00e9.jpg\0/tmp/\u65e5.jpg\0";
    const std::string wide = wideBlock(std::u16string(list, std::size(list)));
    ASSERT_TRUE(shelf::ParseDropBlock(wide.data(), wide.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], "/tmp/\xC3\xA9.jpg");
    EXPECT_EQ(back[1], "/tmp/\xE6\x97\xA5.jpg");
    // Each of these characters takes 3 UTF-8 bytes. This parse fails, and the output vector is
    // left empty rather than partly filled.
    std::u16string huge(150001, u'\u65e5'); // 450,003 bytes converted
    huge += u'\0';
    huge += u'\0';
    const std::string tooLong = wideBlock(huge);
    EXPECT_FALSE(shelf::ParseDropBlock(tooLong.data(), tooLong.size(), back));
    EXPECT_TRUE(back.empty());
}
