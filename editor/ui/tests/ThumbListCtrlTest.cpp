/*
 * Exercises CThumbListCtrl through its window messages and public calls, as a 622 x 302 child of a
 * parent that records every WM_THUMBLIST_NOTIFY notice. Synthetic clicks, keys, scroll and wheel
 * messages drive it. The layout cases pin a grid of 120 x 150 cells in five columns, the content
 * height and scroll range that follow from it, and hit testing. The input cases check selection,
 * activation, delete, arrow navigation and type-to-find, with the notices each one sends. The
 * drawing cases read the painted surface through SurfaceOf and compare pixels for thumbnails,
 * shadows, fills, hover, the focus mark, icons and captions.
 */
#include "SkinTestSupport.h"

#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/ThumbListCtrl.h"
#include "platform/afx/WndRecord.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using skintest::Bgr;
using skintest::BgrAt;

// Records the list's notices as (code, lParam).
class NoticeParent : public skintest::CParentWnd {
public:
    // One entry per notice, in arrival order; tests clear it just before the action they check, so
    // earlier setup notices do not count.
    std::vector<std::pair<int, LPARAM>> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Notices are answered here and not passed to the base parent; every other message goes on
        // unchanged.
        if (message == WM_THUMBLIST_NOTIFY) {
            notices.emplace_back(static_cast<int>(wParam), lParam);
            return 0;
        }
        return skintest::CParentWnd::WindowProc(message, wParam, lParam);
    }
};

// Key messages as the layer makes them: scan code in bits 16..23, the
// extended flag in bit 24.
LPARAM KeyLParam(UINT scan, bool extended)
{
    // The repeat count of 1 sits in the low word. For scan 75, extended: 1 | 0x4B0000 | 0x1000000
    // = 0x014B0001.
    return static_cast<LPARAM>(1u | (scan << 16) | (extended ? 1u << 24 : 0u));
}

// A 622 x 302 list: list area 600 x 300, five columns of 120, two rows
// visible.
class ThumbList : public ::testing::Test {
protected:
    // Each test gets a fresh parent and list, so items, selection, scroll position and notices
    // never carry over between tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateParent(0, 0, 700, 400));
        // The list fills 622 x 302 of the 700 x 400 parent under control id 1000; CS_DBLCLKS lets
        // the window class receive double-click messages.
        ASSERT_TRUE(m_list.Create(AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE,
                                  RECT{0, 0, 622, 302}, &m_parent, 1000));
    }
    void TearDown() override
    {
        // The list goes before its parent.
        m_list.DestroyWindow();
        m_parent.DestroyWindow();
    }
    // Captions are "item0" up to "item" plus n - 1, all without a thumbnail.
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i)
            m_list.AddItem(("item" + std::to_string(i)).c_str(), nullptr);
    }
    void AddNamed(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_list.AddItem(name, nullptr);
    }
    // Reads each item's selected flag, so the set shows the control's state whatever notices were
    // or were not sent.
    std::set<int> Selected() const
    {
        std::set<int> out;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (m_list.GetItem(i)->selected)
                out.insert(i);
        return out;
    }
    void Key(UINT vk, UINT scan, bool extended)
    {
        m_list.SendMessage(WM_KEYDOWN, vk, KeyLParam(scan, extended));
    }
    // The button-down carries MK_LBUTTON plus the extra flags and the button-up carries only the
    // flags, so cases that act on release, such as a Ctrl-click that drops a selected item, are
    // exercised.
    void Click(int x, int y, UINT flags = 0)
    {
        m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(x, y));
        m_list.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(x, y));
    }
    // Notice codes only, in order, for comparing against an expected list.
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const auto& n : m_parent.notices)
            out.push_back(n.first);
        return out;
    }

    NoticeParent m_parent;
    CThumbListCtrl m_list;
};

TEST_F(ThumbList, CellsRunRowByRowAndHitTestMatches)
{
    AddItems(12);
    // Twelve items in a 600 px area give five columns of 120.
    ASSERT_EQ(m_list.GetColumns(), 5);
    const struct {
        int index;
        RECT rect;
    } cells[] = {
        {0, {0, 0, 119, 149}},
        {4, {480, 0, 599, 149}},
        {7, {240, 150, 359, 299}},
        {11, {120, 300, 239, 449}},  // third row: starts inside the 300 px area
        {12, {0, 0, 0, 0}},          // no such item
        {-1, {0, 0, 0, 0}},
    };
    // Cells run left to right, then down: index 7 is row 1, column 2, so x 240 and y 150, and each
    // right or bottom value is left or top plus 119 or 149. Indexes 12 and -1 give an all-zero
    // rect.
    for (const auto& c : cells) {
        const RECT r = m_list.GetItemRect(c.index);
        EXPECT_EQ(r.left, c.rect.left) << c.index;
        EXPECT_EQ(r.top, c.rect.top) << c.index;
        EXPECT_EQ(r.right, c.rect.right) << c.index;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.index;
    }
    const struct {
        int x, y, index;
    } hits[] = {
        {0, 0, 0}, {599, 149, 4}, {600, 10, -1},  // column 5 is past the five columns
        {130, 160, 6}, {130, 310, 11}, {250, 310, -1},  // cell 12 is empty
    };
    // HitTest divides by the cell size: (130, 310) is column 1, row 2, so index 2 * 5 + 1 = 11;
    // (250, 310) would be index 12, which does not exist, so -1.
    for (const auto& h : hits)
        EXPECT_EQ(m_list.HitTest(h.x, h.y), h.index) << h.x << "," << h.y;
}

TEST_F(ThumbList, ContentHeightIsOneRowMoreThanFullRows)
{
    const struct {
        int items, height;
    } cases[] = {{0, 150}, {4, 150}, {5, 300}, {10, 450}, {12, 450}};
    // The height is (items / 5 + 1) * 150: 5 items give 300 and 10 give 450, so a full last row
    // still adds an empty one, and 0 items still give 150.
    for (const auto& c : cases) {
        m_list.DeleteAllItems();
        AddItems(c.items);
        EXPECT_EQ(m_list.GetContentHeight(), c.height) << c.items;
    }
}

TEST_F(ThumbList, ScrollingStaysWithinTheContent)
{
    // 12 items: content 450, area 300, so positions 0..150.
    AddItems(12);
    const struct {
        const char* name;
        UINT msg;
        WPARAM wParam;
        int expected;
    } steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 5},
        {"line up", WM_VSCROLL, SB_LINEUP, 0},
        {"line up at top", WM_VSCROLL, SB_LINEUP, 0},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 150},
        {"thumb to 40", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 40},
        {"thumb past the end", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 900), 150},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0},
        {"wheel one notch down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 120},
        {"wheel two notches down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 150},
        {"wheel one notch up", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 30},
    };
    // The steps run in order on one position. A line is 5 px and a wheel notch of 120 moves 120
    // px, clamped to 0..150: from 120, two notches down would reach 360 and stop at 150, and one
    // notch up then gives 30.
    for (const auto& s : steps) {
        m_list.SendMessage(s.msg, s.wParam, 0);
        EXPECT_EQ(m_list.GetScrollPosition(), s.expected) << s.name;
    }
    // Scrolled by 30, item 0 is still partly in view; item 12 would not be.
    EXPECT_EQ(m_list.GetItemRect(0).top, -30);
    // Point y 130 plus scroll 30 is content y 160, which is row 1, column 0, so item 5.
    EXPECT_EQ(m_list.HitTest(10, 130), 5);
}

TEST_F(ThumbList, ContentThatFitsIgnoresTheWheelAndHidesTheBar)
{
    AddItems(4);  // one row: content 150 in a 300 area
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(m_list.GetScrollPosition(), 0);
    // The vertical bar is the list's child with id 1.
    CWnd* bar = m_list.GetDlgItem(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsWindowVisible());
    // Twelve items make the content 450, taller than the 300 area, so the bar shows without any
    // scroll message.
    AddItems(8);
    EXPECT_TRUE(bar->IsWindowVisible());
}

TEST_F(ThumbList, CaptionsAreCutTo127Characters)
{
    const std::string longText(200, 'x');
    // AddItem returns the new index, here 0.
    EXPECT_EQ(m_list.AddItem(longText.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(m_list.GetItem(0)->text), std::string(127, 'x'));
    EXPECT_EQ(m_list.GetItemData(0), 0u);
    m_list.SetItemData(0, 77);
    EXPECT_EQ(m_list.GetItemData(0), 77u);
    // Item data starts at 0, and an index with no item also reads 0.
    EXPECT_EQ(m_list.GetItemData(5), 0u);
}

TEST_F(ThumbList, SelectionChangesAndTheirNotices)
{
    enum Op { ClickAt, CtrlClickAt, ShiftSelect, SelectAll, ClickEmpty, SingleCtrlClick };
    const struct {
        const char* name;
        std::set<int> before;
        Op op;
        int index;
        std::set<int> after;
        bool notified;
    } cases[] = {
        {"click", {}, ClickAt, 2, {2}, true},
        {"click replaces", {1, 3}, ClickAt, 2, {2}, true},
        {"ctrl-click adds", {2}, CtrlClickAt, 4, {2, 4}, true},
        {"ctrl-click on a selected item drops it on button-up", {2, 4}, CtrlClickAt, 4, {2}, true},
        {"shift range forward", {2}, ShiftSelect, 5, {2, 3, 4, 5}, false},
        {"shift range backward keeps others", {4, 9}, ShiftSelect, 1, {1, 2, 3, 4, 9}, false},
        {"shift range from nothing starts at 0", {}, ShiftSelect, 2, {0, 1, 2}, false},
        {"Ctrl+A", {3}, SelectAll, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
        {"click on empty space clears", {1, 3}, ClickEmpty, 0, {}, true},
        {"single select: ctrl-click replaces", {1}, SingleCtrlClick, 3, {3}, true},
    };
    // Every case starts from multi-select and an empty selection, made by SelectItem with flags 0
    // and index -1, then adds its starting items with Ctrl selects.
    AddItems(12);
    for (const auto& c : cases) {
        m_list.SetMultiSelect(TRUE);
        m_list.SelectItem(0, -1);
        for (int i : c.before)
            m_list.SelectItem(MK_CONTROL, i);
        m_parent.notices.clear();
        const RECT cell = m_list.GetItemRect(c.index);
        // The cell's top-left plus 60 is inside the 120 x 150 cell, well away from its edges.
        const int cx = cell.left + 60, cy = cell.top + 60;
        switch (c.op) {
        case ClickAt: Click(cx, cy); break;
        case CtrlClickAt: Click(cx, cy, MK_CONTROL); break;
        case ShiftSelect: m_list.SelectItem(MK_SHIFT, c.index); break;
        case SelectAll: m_list.SendMessage(WM_CHAR, 1, 0); break;
        // x 610 lies right of the five 120 px columns, so the click lands on no item.
        case ClickEmpty: Click(610, 10); break;
        case SingleCtrlClick:
            m_list.SetMultiSelect(FALSE);
            Click(cx, cy, MK_CONTROL);
            break;
        }
        EXPECT_EQ(Selected(), c.after) << c.name;
        // Click-driven changes send exactly one ThumbListSelChange. A Shift range made through
        // SelectItem and Ctrl+A (WM_CHAR 1) send none.
        EXPECT_EQ(Codes(), c.notified ? std::vector<int>{ThumbListSelChange} : std::vector<int>{}) << c.name;
        if (c.notified) {
            // The selection notice's lParam is the list's own pointer.
            EXPECT_EQ(m_parent.notices[0].second, reinterpret_cast<LPARAM>(&m_list)) << c.name;
        }
    }
}

TEST_F(ThumbList, ActivationAndDeleteNotices)
{
    AddItems(12);
    // Item 7 is selected first, then item 9 is added with Ctrl.
    m_list.SelectItem(0, 7);
    m_list.SelectItem(MK_CONTROL, 9);
    m_parent.notices.clear();
    // Enter (13) and Ctrl+Enter (10) each activate item 7, the first selected item, not 9.
    m_list.SendMessage(WM_CHAR, 13, 0);
    m_list.SendMessage(WM_CHAR, 10, 0);  // Ctrl+Enter
    // Double-click lParam: x 370 is column 3 of row 0, so item 3; x 610 hits nothing and sends no
    // notice.
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(370, 20));  // item 3
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(610, 20));  // no item
    Key(VK_DELETE, 83, true);
    // Activate notices carry the item index, while Delete carries the list pointer, as selection
    // notices do.
    const std::vector<std::pair<int, LPARAM>> expected{
        {ThumbListActivate, 7},
        {ThumbListActivate, 7},
        {ThumbListActivate, 3},
        {ThumbListDelete, reinterpret_cast<LPARAM>(&m_list)},
    };
    EXPECT_EQ(m_parent.notices, expected);
}

TEST_F(ThumbList, ArrowKeysMoveInTheGrid)
{
    // 12 items in five columns: rows 0..4, 5..9, 10..11.
    const struct {
        const char* name;
        int from;
        UINT vk;
        bool shift;
        std::set<int> after;
    } cases[] = {
        {"left at the start", 0, VK_LEFT, false, {0}},
        {"left", 3, VK_LEFT, false, {2}},
        {"up", 7, VK_UP, false, {2}},
        {"up in the first row", 3, VK_UP, false, {3}},
        {"right at the end", 11, VK_RIGHT, false, {11}},
        {"right", 4, VK_RIGHT, false, {5}},
        {"down", 6, VK_DOWN, false, {11}},
        {"down into an empty cell", 7, VK_DOWN, false, {7}},
        {"home", 8, VK_HOME, false, {0}},
        {"end", 2, VK_END, false, {11}},
        {"shift+right extends", 2, VK_RIGHT, true, {2, 3}},
        {"shift+down extends", 1, VK_DOWN, true, {1, 2, 3, 4, 5, 6}},
    };
    AddItems(12);
    for (const auto& c : cases) {
        // SelectItem with flags 0 replaces the selection, so each case starts from one item.
        m_list.SelectItem(0, c.from);
        // The list reads Shift from the key state, not from the message, so it is set around the
        // key and cleared at once so later cases see it up.
        qlafx::UpdateKeyState(VK_SHIFT, c.shift);
        Key(c.vk, 75, true);
        qlafx::UpdateKeyState(VK_SHIFT, false);
        EXPECT_EQ(Selected(), c.after) << c.name;
    }
}

TEST_F(ThumbList, NavigationBringsTheItemIntoView)
{
    // Twenty items give content (20 / 5 + 1) * 150 = 750, so scroll positions run 0..450.
    AddItems(20);  // content 750, area 300: positions 0..450
    m_list.SelectItem(0, 0);
    Key(VK_END, 79, true);
    EXPECT_EQ(m_list.GetScrollPosition(), 450);  // row 3 at 450, the last position
    // From item 19, Up goes to 14, whose row at 300 is above the view at 450, so the list scrolls
    // up to put that row at the top.
    Key(VK_UP, 72, true);  // item 14: its row starts at 300, above the view
    EXPECT_EQ(m_list.GetScrollPosition(), 300);
    Key(VK_HOME, 71, true);
    EXPECT_EQ(m_list.GetScrollPosition(), 0);
}

TEST_F(ThumbList, FirstKeyWithoutSelectionSelectsItemZero)
{
    // The empty list sends nothing for the key.
    Key('B', 48, false);
    EXPECT_TRUE(m_parent.notices.empty()) << "an empty list ignores keys";

    AddNamed({"apple", "banana"});
    // With nothing selected the first key selects item 0, not the first caption starting with B,
    // and sends a selection notice; only the next B finds banana.
    Key('B', 48, false);
    EXPECT_EQ(Selected(), std::set<int>{0});
    EXPECT_EQ(Codes(), std::vector<int>{ThumbListSelChange});
    Key('B', 48, false);
    EXPECT_EQ(Selected(), std::set<int>{1});
}

TEST_F(ThumbList, TypeToFindSkipsTheCurrentGroup)
{
    AddNamed({"apple", "banana", "avocado", "Bean", "bread", "cherry", "7up", "axe"});
    const struct {
        int from;
        UINT key;
        int expected;
    } cases[] = {
        {0, 'A', 2},  // lower-case captions match the letter key
        {2, 'A', 7},
        {7, 'A', 2},  // the run axe, apple wraps; banana is passed
        {1, 'B', 3},  // upper-case captions match too
        {3, 'B', 1},  // past Bean and bread, wrapping to banana
        {0, '7', 6},
        {0, 'C', 5},
        {4, 'Z', 4},  // no match: unchanged
    };
    // Type-to-find compares the key with each caption's first letter, either case. It first skips
    // the run of matches that starts at the current item, wrapping past the end, then takes the
    // next match. From Bean (3) it passes bread and wraps round to banana (1).
    for (const auto& c : cases) {
        m_list.SelectItem(0, c.from);
        Key(c.key, 30, false);
        EXPECT_EQ(Selected(), std::set<int>{c.expected}) << c.from << " " << static_cast<char>(c.key);
    }
}

TEST_F(ThumbList, KeypadBlockIsNavigationNotTypeToFind)
{
    // VK_LEFT is 0x25 ('%'): a caption starting with it would be found if
    // the keypad key went to type-to-find.
    AddNamed({"a", "%b", "c"});
    m_list.SelectItem(0, 2);
    // The same VK_LEFT counts as navigation here because of scan 75, not extended, and moves from
    // 2 to 1.
    Key(VK_LEFT, 75, false);  // keypad 4 without Num Lock
    EXPECT_EQ(Selected(), std::set<int>{1});
    m_list.SelectItem(0, 0);
    // With scan 30 the key code goes to type-to-find as a character and finds "%b".
    Key(VK_LEFT, 30, false);  // outside the block: goes to type-to-find
    EXPECT_EQ(Selected(), std::set<int>{1});
}

TEST_F(ThumbList, WhenEveryItemMatchesNothingHappens)
{
    AddNamed({"a", "A", "ab"});
    m_list.SelectItem(0, 1);
    m_parent.notices.clear();
    // All three captions match, so the skipped run covers the whole list; nothing is left to move
    // to and no notice is sent.
    Key('A', 30, false);
    EXPECT_EQ(Selected(), std::set<int>{1});
    EXPECT_TRUE(m_parent.notices.empty());
}

// ---- drawing --------------------------------------------------------------

TEST_F(ThumbList, WideAndTallThumbnailsAreFittedWithShadow)
{
    // Both pictures are bigger than the 101 x 100 picture box, so each is scaled to fit it and
    // centred on its short side.
    CQLImage wide, tall;
    skintest::Fill(&wide, 100, 50, CPixel{0, 0, 255, 255});
    skintest::Fill(&tall, 50, 100, CPixel{255, 0, 0, 255});
    m_list.AddItem("", &wide);
    m_list.AddItem("", &tall);
    const QImage s = skintest::SurfaceOf(m_list.m_hWnd);
    ASSERT_FALSE(s.isNull());
    const Bgr red{0, 0, 255}, blue{255, 0, 0}, black{0, 0, 0}, bg{240, 240, 240};
    const Bgr shadow{122, 122, 122}, light{200, 200, 200};
    // Picture box 9..110 x 5..105 (101 x 100). Wide: 101 x 50 at y 30..80.
    const struct {
        int x, y;
        Bgr colour;
        const char* what;
    } pixels[] = {
        {50, 55, red, "wide picture"},
        {9, 55, black, "wide frame, left"},
        {50, 30, black, "wide frame, top"},
        {50, 79, black, "wide frame, bottom"},
        {50, 29, bg, "above the wide picture"},
        {110, 55, shadow, "shadow right of the frame"},
        {50, 80, shadow, "shadow below the frame"},
        {111, 55, light, "shadow frame"},
        {50, 81, light, "shadow frame below"},
        {10, 80, bg, "shadow starts 3 in"},
        // Tall: 50 x 100 at x 120 + 34..84.
        {160, 50, blue, "tall picture"},
        {154, 50, black, "tall frame, left"},
        {153, 50, bg, "left of the tall picture"},
        {204, 50, shadow, "tall shadow"},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(BgrAt(s, p.x, p.y), p.colour) << p.what;
}

TEST_F(ThumbList, SelectedCellsAreDarkerWithFocusAndHoverIsFramed)
{
    AddItems(3);
    m_list.SelectItem(0, 1);
    QImage s = skintest::SurfaceOf(m_list.m_hWnd);
    // A selected cell without the focus is filled 128 grey, an unselected one keeps the 240
    // background, and the list's outer frame is black.
    EXPECT_EQ(BgrAt(s, 125, 3), (Bgr{128, 128, 128})) << "selected, no focus";
    EXPECT_EQ(BgrAt(s, 5, 3), (Bgr{240, 240, 240})) << "unselected";
    EXPECT_EQ(BgrAt(s, 0, 100), (Bgr{0, 0, 0})) << "the frame of the list";

    m_list.SetFocus();
    // Item 1 is repainted after the focus change so its fill uses the focused colour.
    m_list.RefreshItem(1);
    s = skintest::SurfaceOf(m_list.m_hWnd);
    EXPECT_EQ(BgrAt(s, 125, 3), (Bgr{64, 64, 64})) << "selected with focus";
    // Cell 1 runs 120..239, and the focused fill reaches x 239 as well.
    EXPECT_EQ(BgrAt(s, 239, 3), (Bgr{64, 64, 64})) << "the fill covers the cell grown by one";

    // Moving over item 2 (x 240..359) draws a grey hover frame at x 358 and y 148, leaving the
    // inside at the background colour.
    m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 60));  // item 2
    s = skintest::SurfaceOf(m_list.m_hWnd);
    EXPECT_EQ(BgrAt(s, 358, 60), (Bgr{128, 128, 128})) << "hover frame, right edge";
    EXPECT_EQ(BgrAt(s, 300, 148), (Bgr{128, 128, 128})) << "hover frame, bottom edge";
    EXPECT_EQ(BgrAt(s, 357, 60), (Bgr{240, 240, 240})) << "inside the hover frame";
    m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 60));  // item 0
    s = skintest::SurfaceOf(m_list.m_hWnd);
    // Moving to item 0 repaints item 2 without the frame.
    EXPECT_EQ(BgrAt(s, 358, 60), (Bgr{240, 240, 240})) << "old hover repainted";
}

// Pixels of the line two inside the cell's top edge that differ from the
// cell's fill: the dotted mark of the keyboard's place.
int MarkedPixels(const QImage& s, const RECT& r)
{
    // The reference colour is taken at (left + 5, top + 5), inside the cell's fill.
    const Bgr fill = BgrAt(s, r.left + 5, r.top + 5);
    int marked = 0;
    // Scans row top + 2 from left + 2 up to right - 3.
    for (int x = r.left + 2; x < r.right - 2; ++x)
        marked += BgrAt(s, x, r.top + 2) != fill;
    return marked;
}

// While it has the focus the list frames its first selected item, else its
// first, else its area; the mark follows the selection and goes with the
// focus.
TEST_F(ThumbList, TheFocusShowsOnTheFirstSelectedItemOrTheArea)
{
    m_list.SetFocus();
    const RECT area = m_list.GetListArea();
    // The list area grown by one up and to the left, so the mark drawn around the area lands on
    // the scanned row.
    const RECT inside{area.left - 1, area.top - 1, area.right, area.bottom};
    EXPECT_GT(MarkedPixels(skintest::SurfaceOf(m_list.m_hWnd), inside), 0) << "the empty list";

    AddItems(3);
    m_list.Invalidate();
    // A step value that is not an index, meaning "no SelectItem call": the items as added, with
    // nothing selected.
    constexpr int kAsAdded = -2;
    const struct {
        int select;  // -1 clears
        int marked;
    } steps[] = {{kAsAdded, 0}, {2, 2}, {-1, 0}, {1, 1}};
    for (const auto& step : steps) {
        if (step.select != kAsAdded)
            m_list.SelectItem(0, step.select);
        const QImage s = skintest::SurfaceOf(m_list.m_hWnd);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(MarkedPixels(s, m_list.GetItemRect(i)) > 0, i == step.marked)
                << "item " << i << " after selecting " << step.select;
    }
    // Once the parent takes the focus, no item shows the mark.
    m_parent.SetFocus();
    const QImage s = skintest::SurfaceOf(m_list.m_hWnd);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MarkedPixels(s, m_list.GetItemRect(i)), 0) << "item " << i << " without the focus";
}

TEST_F(ThumbList, PaintsWhileTheOwnerHoldsTheThumbnailLock)
{
    // The open-file dialog rebuilds its list holding the worker's lock; the
    // list takes the same lock to paint thumbnails, so it must be re-entrant.
    CQLImage thumb;
    skintest::Fill(&thumb, 40, 40, CPixel{0, 255, 0, 255});
    // Constructed with TRUE, the lock is held until the end of the test, across the add, refresh
    // and painting below.
    CSingleLock held(&theAlgorithmThread.GetThumbnailLock(), TRUE);
    m_list.DeleteAllItems();
    m_list.AddItem("a", &thumb);
    m_list.RefreshItem(0);
    const QImage s = skintest::SurfaceOf(m_list.m_hWnd);
    // x 60, y 55 lies inside the green thumbnail, so painting completed while the lock was held.
    EXPECT_EQ(BgrAt(s, 60, 55), (Bgr{0, 255, 0}));
}

// Items without a thumbnail show their owner's icon: a blue 32 x 32 square.
class CIconList : public CThumbListCtrl {
public:
    HICON icon = nullptr;

protected:
    // Returns the same icon for every index.
    HICON GetItemIcon(int) override { return icon; }
};

TEST_F(ThumbList, ItemsWithoutThumbnailShowTheIconCentredAtTheTop)
{
    skintest::TempFolder folder;
    const std::string path = folder.Path() + "icon.png";
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(square.save(QString::fromStdString(path)));
    CIconList list;
    // The icon is loaded from the saved 32 x 32 PNG.
    list.icon = static_cast<HICON>(::LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(list.icon, nullptr);
    // Class style 0 and control id 7, beside the fixture's list; this window is destroyed before
    // the icon.
    ASSERT_TRUE(list.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 622, 302}, &m_parent, 7));
    list.AddItem("", nullptr);
    const QImage s = skintest::SurfaceOf(list.m_hWnd);
    // (119 - 32) / 2 = 43: the icon covers 43..74 both ways.
    int inside = 0, outside = 0;
    // Counts blue pixels over the cell interior, x 1..118 and y 1..99: exactly 32 * 32 inside the
    // expected square and none outside means the icon is drawn unscaled at (43, 43).
    for (int y = 1; y < 100; ++y)
        for (int x = 1; x < 119; ++x) {
            const bool blue = BgrAt(s, x, y) == Bgr{255, 0, 0};
            const bool inIcon = x >= 43 && x < 75 && y >= 43 && y < 75;
            (inIcon ? inside : outside) += blue ? 1 : 0;
        }
    EXPECT_EQ(inside, 32 * 32);
    EXPECT_EQ(outside, 0);
    list.DestroyWindow();
    ::DestroyIcon(list.icon);
}

// Rows of a cell that hold caption ink.
std::set<int> InkRows(const QImage& s, int left, int right, int top, int bottom)
{
    // A row counts as ink when any pixel's red part is below 128, which dark text on the 240
    // background meets.
    std::set<int> rows;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (BgrAt(s, x, y).r < 128)
                rows.insert(y);
    return rows;
}

TEST_F(ThumbList, LongCaptionsBreakIntoLinesOf14Pixels)
{
    m_list.AddItem("Short", nullptr);
    m_list.AddItem("A caption much too long for one line of the cell", nullptr);
    const QImage s = skintest::SurfaceOf(m_list.m_hWnd);
    // Text starts at y 149 - 45 = 104; lines every 14 pixels.
    const std::set<int> shortRows = InkRows(s, 1, 119, 90, 149);
    ASSERT_FALSE(shortRows.empty());
    EXPECT_GE(*shortRows.begin(), 104);
    EXPECT_LT(*shortRows.rbegin(), 118);
    const std::set<int> longRows = InkRows(s, 121, 239, 90, 149);
    ASSERT_FALSE(longRows.empty());
    EXPECT_GE(*longRows.begin(), 104);
    // 104 + 2 * 14 = 132, so ink at or below 132 means a third line.
    EXPECT_GE(*longRows.rbegin(), 132) << "at least three lines";
    // A centred short caption leaves the same margin on both sides, give or
    // take a pixel; a broken one starts at x 125.
    int first = 119, last = 0;
    for (int y : shortRows)
        for (int x = 1; x < 119; ++x)
            if (BgrAt(s, x, y).r < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // The left margin (first - 0) and the right margin (118 - last) may differ by at most 3 px.
    EXPECT_NEAR(first - 0, 118 - last, 3);
}

}  // namespace
