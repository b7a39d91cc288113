/*
 * Exercises the album shell's skinned controls in a 400 x 300 parent window that Kit's SetUp
 * creates: the skin strip's push button, picture buttons by state, focus and hover, the hint's
 * size, the tab strip's layout and notices, the bitmap menu's owner drawing and the work area. A
 * last test grabs them all together over the backdrop. Kit first lets ShelfWindowTest install the
 * album globals, whose skin image the button tests repaint from. It then makes the parent and a
 * scratch folder for face files. TearDown undoes these in reverse order. Pixel checks read a
 * window's surface after an Invalidate, so a test that changes a state repaints before it reads.
 */
#include "ShelfKitTestSupport.h"

#include "album/shell/BackdropWnd.h"
#include "album/shell/ButtonST.h"
#include "album/shell/HintWnd.h"
#include "album/shell/ImgButton.h"
#include "album/shell/MenuButton.h"
#include "album/shell/SkinDialog.h"
#include "album/shell/TabStrip.h"
#include "editor/ui/BitmapMenu.h"
#include "editor/ui/SkinDrawing.h"
#include "editor/ui/tests/SkinTestSupport.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <filesystem>
#include <functional>

using skintest::Bgr;
using skintest::BgrAt;

namespace {

// Id of the template below. The skinned dialog in the grab test is built from it, through the
// table that the registrar is given.
constexpr UINT kKitDialog = 9401;
// Item 2 is the one the grab test forces into hover, item 3 starts disabled, and item 4 is the
// check box that the skinned dialog must leave as a plain control.
const qlafx::DialogTemplate kTemplates[] = {
    {kKitDialog, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 300, 170, "Album kit", "Tahoma", 8,
     {{"Button", "Normal", 1, 10, 10, 60, 16, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
      {"Button", "Hover", 2, 80, 10, 60, 16, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
      {"Button", "Disabled", 3, 150, 10, 60, 16, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON},
      {"Button", "Check", 4, 220, 10, 60, 16, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX},
      {"Static", "Picture buttons: idle, hover, pressed, disabled", 5, 10, 34, 260, 10, WS_CHILD | WS_VISIBLE}}},
};
const qlafx::ResourceTable kTable{.dialogs = kTemplates};
// A namespace-scope object, so it is constructed before main and whatever it does with the table
// is done before any test runs.
qlafx::ResourceRegistrar kRegister(kTable);

class Kit : public shelfkit::ShelfWindowTest {
protected:
    // SetUp fails early: an ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        // The base runs first because it creates m_globals, which the tests repaint through.
        ShelfWindowTest::SetUp();
        ASSERT_TRUE(m_parent.CreateParent(0, 0, 400, 300));
        // The process id in the name keeps test processes that run side by side out of each
        // other's faces.
        m_folder = std::filesystem::temp_directory_path() / ("shelf-kit-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_parent.DestroyWindow();
        // Removes face.bmp along with the folder.
        std::filesystem::remove_all(m_folder);
        ShelfWindowTest::TearDown();
    }
    // A face file: a 10 x 10 picture in colour over its mask, opaque in the
    // upper five rows and clear in the lower five.
    std::string FaceFile(CPixel colour)
    {
        // Rows 0-9 hold the picture and rows 10-19 its mask. White mask rows 10-14 make picture
        // rows 0-4 opaque; black rows 15-19 make rows 5-9 clear.
        CQLImage face;
        face.Create(10, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x)
                face.PutPixel(x, y, y < 10 ? colour : (y < 15 ? CPixel{255, 255, 255, 255} : CPixel{0, 0, 0, 255}));
        // Every call writes the same name, so a later face replaces an earlier one.
        const std::string path = (m_folder / "face.bmp").string();
        face.SaveToFile(path.c_str());
        return path;
    }

    skintest::CParentWnd m_parent;
    std::filesystem::path m_folder;
};

// The strip's three thirds by state: top disabled, middle hover, bottom normal.
TEST_F(Kit, ButtonSTFaceIsTheThirdOfItsState)
{
    // One colour per third of the strip, picked by a case's third index.
    const Bgr bands[3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    // Replaces the fixture's skin with a 4 x 6 strip, two rows per third.
    m_globals->m_skin.Create(4, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) {
            // y / 2 maps rows 0-1 to band 0, rows 2-3 to band 1 and rows 4-5 to band 2.
            const Bgr& c = bands[y / 2];
            m_globals->m_skin.PutPixel(x, y, CPixel{BYTE(c.b), BYTE(c.g), BYTE(c.r), 255});
        }
    // A plain system button that is subclassed afterwards, as the skinned dialog does with its
    // push buttons.
    HWND hwnd = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 24, m_parent.m_hWnd,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
    shelf::CButtonST button;
    ASSERT_TRUE(button.SubclassWindow(hwnd));
    const struct {
        const char* name;
        bool enabled;
        int hover;
        int third;
    } cases[] = {{"normal", true, 0, 2}, {"hover", true, 1, 1}, {"disabled", false, 0, 0}, {"disabled, hover", false, 1, 0}};
    for (const auto& c : cases) {
        button.EnableWindow(c.enabled);
        // Hover is set directly instead of being produced by moving the pointer.
        button.m_hover = c.hover;
        button.Invalidate();
        const QImage surface = skintest::SurfaceOf(button.m_hWnd);
        // The centre of the 60 x 24 button shows the colour of the chosen third.
        EXPECT_EQ(BgrAt(surface, 30, 12), bands[c.third]) << c.name;
        // Only without hover is the left edge expected to be the grey 200 frame, enabled or not.
        if (!c.hover) {
            EXPECT_EQ(BgrAt(surface, 0, 12), (Bgr{200, 200, 200})) << c.name << ": the idle frame";
        }
    }
    button.DestroyWindow();
}

// Layout 0 in a 40 x 30 button: the face centred, its bottom 5 pixels above
// the button's; opaque rows over the background, clear rows leave it.
TEST_F(Kit, ImgButtonFacesByState)
{
    // Parked off screen so that the real pointer cannot give the button a hover look.
    m_parent.MoveWindow(3000, 3000, 400, 300); // away from the pointer
    shelf::CImgButton button;
    // Create reports success as 1. The last argument, 0, picks the layout this test traces.
    ASSERT_EQ(button.Create("", CRect(10, 10, 50, 40), &m_parent, 7, FaceFile(CPixel{0, 0, 200, 255}).c_str(),
                            "Tip", 0),
              1);
    // Grey 64 is what the clear mask rows and the unpressed outer ring show.
    button.SetBkColor(RGB(64, 64, 64));
    // Red 200: grey 60; fade f gives (f x 60 + (100 - f) x channel) / 100.
    const struct {
        const char* name;
        bool enabled;
        bool pressed;
        Bgr opaque;
        // Pixels by which the pressed face moves right and down.
        int shift;
        // Blue of the outer ring at (0, 10): the background 64 when raised, 64 - 64 = 0 when
        // sunken.
        int ring0;
    } cases[] = {
        {"idle, fade 50", true, false, {30, 30, 130}, 0, 64},
        {"disabled, fade 100", false, false, {60, 60, 60}, 0, 64},
        {"pressed, fade 0", true, true, {0, 0, 200}, 1, 0},
    };
    for (const auto& c : cases) {
        button.EnableWindow(c.enabled);
        // BM_SETSTATE gives the pressed look without a click.
        button.SendMessage(BM_SETSTATE, c.pressed, 0);
        button.Invalidate();
        const QImage surface = skintest::SurfaceOf(button.m_hWnd);
        // In a 40 x 30 button the 10 x 10 face starts at x (40 - 10) / 2 = 15 and at y 30 - 5 - 10
        // = 15, so (15, 15) is its first opaque pixel.
        EXPECT_EQ(BgrAt(surface, 15 + c.shift, 15 + c.shift), c.opaque) << c.name;
        // Row 21 is face row 6, whose mask row 16 is black, so the background shows through.
        EXPECT_EQ(BgrAt(surface, 15 + c.shift, 21 + c.shift), (Bgr{64, 64, 64})) << c.name << ": mask 0";
        EXPECT_EQ(BgrAt(surface, 0, 10).b, c.ring0) << c.name << ": outer ring";
    }
    // Pressed: sunken rings -64, -32, -16; the corner kept.
    button.SendMessage(BM_SETSTATE, TRUE, 0);
    button.Invalidate();
    QImage surface = skintest::SurfaceOf(button.m_hWnd);
    // The second and third rings: 64 - 32 = 32 and 64 - 16 = 48.
    EXPECT_EQ(BgrAt(surface, 1, 10).b, 32);
    EXPECT_EQ(BgrAt(surface, 2, 10).b, 48);
    // The corner pixel is not part of any ring and keeps the background 64.
    EXPECT_EQ(BgrAt(surface, 0, 0).b, 64);
    button.SendMessage(BM_SETSTATE, FALSE, 0);
    // Hover: the face in colour and raised rings -32, +64, +32.
    button.m_hover = 0;
    button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    surface = skintest::SurfaceOf(button.m_hWnd);
    // Hover shows the face with fade 0, its own red 200.
    EXPECT_EQ(BgrAt(surface, 15, 15), (Bgr{0, 0, 200}));
    // The rings here are 64 - 32 = 32, then 64 + 64 = 128, then 64 + 32 = 96.
    EXPECT_EQ(BgrAt(surface, 0, 10).b, 32);
    EXPECT_EQ(BgrAt(surface, 1, 10).b, 128);
    EXPECT_EQ(BgrAt(surface, 2, 10).b, 96);
    button.DestroyWindow();
}

// A picture button or menu button with the keyboard shows a dotted frame 3
// pixels inside its edge, idle and while the pointer is over it; the rest
// of its face is as without the focus.
TEST_F(Kit, ImgButtonsFrameTheFocus)
{
    // Off screen, as above, so that only the sent messages bring hover.
    m_parent.MoveWindow(3000, 3000, 400, 300); // away from the pointer
    const std::string face = FaceFile(CPixel{0, 0, 200, 255});
    shelf::CImgButton picture;
    shelf::CMenuButton menu;
    // A 30 x 30 picture button using layout 1.
    ASSERT_EQ(picture.Create("", CRect(10, 10, 40, 40), &m_parent, 7, face.c_str(), "Tip", 1), 1);
    ASSERT_TRUE(menu.Create(CRect(50, 10, 80, 40), &m_parent, 8, face.c_str(), 194, "Tip"));
    // The menu button is driven through its picture-button base.
    for (shelf::CImgButton* button : {&picture, static_cast<shelf::CImgButton*>(&menu)}) {
        button->SetBkColor(RGB(64, 64, 64));
        button->KillTimer(1234); // the hover look stays while it is looked at
    }
    // Each case takes the focus from the one before.
    const struct {
        const char* name;
        shelf::CImgButton* button;
        bool hover;
    } cases[] = {{"picture, idle", &picture, false},
                 {"menu, idle", &menu, false},
                 {"picture, hover", &picture, true},
                 {"menu, hover", &menu, true}};
    for (const auto& c : cases) {
        // The first surface flushes pending paints, so the hover message lands on a painted
        // window. The second surface is the look that gets compared.
        const auto look = [&] {
            skintest::SurfaceOf(c.button->m_hWnd); // pending paints first
            if (c.hover) {
                c.button->m_hover = 0;
                c.button->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(c.button->m_hWnd),
                                      MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            }
            return skintest::SurfaceOf(c.button->m_hWnd);
        };
        // Each pass starts from no hover and a fresh paint, so before and after differ only by the
        // focus.
        c.button->m_hover = 0;
        c.button->Invalidate();
        const QImage before = look();
        // The cases alternate buttons, so the button under test never already has the focus.
        ASSERT_NE(::GetFocus(), c.button->m_hWnd) << c.name;
        c.button->SetFocus();
        ASSERT_EQ(::GetFocus(), c.button->m_hWnd) << c.name;
        const QImage after = look();
        ASSERT_EQ(before.size(), after.size()) << c.name;
        int onFrame = 0, changedOnFrame = 0, changedElsewhere = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                // The frame is the square 3..26 inside the 30 x 30 client, whose far edge is 29.
                // That is 24 pixels a side and 4 x 24 - 4 = 92 pixels in all.
                const bool frame = x >= 3 && y >= 3 && x <= 26 && y <= 26 && (x == 3 || y == 3 || x == 26 || y == 26);
                const bool changed = before.pixel(x, y) != after.pixel(x, y);
                onFrame += frame ? 1 : 0;
                (frame ? changedOnFrame : changedElsewhere) += changed ? 1 : 0;
            }
        // A dotted line changes about every other pixel, so at least a third of the frame is
        // required: 31 of 92.
        EXPECT_GE(3 * changedOnFrame, onFrame) << c.name << ": the dotted frame";
        // Any change off the frame fails the case.
        EXPECT_EQ(changedElsewhere, 0) << c.name << ": the face as it was";
    }
    picture.DestroyWindow();
    menu.DestroyWindow();
}

TEST_F(Kit, ImgButtonShowsNoTipWhileDisabled)
{
    shelf::CImgButton button;
    ASSERT_EQ(button.Create("", CRect(0, 0, 30, 30), &m_parent, 7, FaceFile(CPixel{0, 0, 200, 255}).c_str(),
                            "View photo", 0),
              1);
    // Disabled before the pointer arrives, so hover must never start.
    button.EnableWindow(FALSE);
    button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // Twelve ticks of the same timer id that the focus test kills. Through all of them a disabled
    // button keeps no hover and no visible tip.
    for (int tick = 0; tick < 12; ++tick)
        button.SendMessage(WM_TIMER, 1234, 0);
    EXPECT_EQ(button.m_hover, 0);
    EXPECT_FALSE(button.m_tip.IsWindowVisible());
    button.DestroyWindow();
}

TEST_F(Kit, HintSizesToItsLines)
{
    shelf::CHintWnd hint;
    ASSERT_TRUE(hint.Create("", &m_parent));
    CClientDC dc(&hint);
    // Measured in the hint's own font, so the expected widths match what SetText lays out.
    CFont* old = dc.SelectObject(&hint.m_font);
    const int one = dc.GetTextExtent("View photo").cx;
    const int wide = dc.GetTextExtent("Edit Photo or Batch Processing").cx;
    dc.SelectObject(old);
    const struct {
        const char* text;
        int width;
        int height;
    } cases[] = {{"View photo", one + 10, 24}, {"View photo\r\nEdit Photo or Batch Processing", wide + 10, 38}};
    for (const auto& c : cases) {
        // SetText resizes the window, which is read back from its screen rect.
        hint.SetText(c.text);
        CRect r;
        hint.GetWindowRect(&r);
        EXPECT_EQ(r.Width(), c.width) << c.text;
        EXPECT_EQ(r.Height(), c.height) << c.text;
    }
    hint.DestroyWindow();
}

// Records the strip's notices to its parent.
class CTabParent : public CWnd {
public:
    // The wParam of each WM_TABSTRIP_CHANGED, in arrival order.
    std::vector<WPARAM> m_changes;

protected:
    LRESULT OnChanged(WPARAM wParam, LPARAM)
    {
        m_changes.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTabParent, CWnd)
    ON_MESSAGE(shelf::WM_TABSTRIP_CHANGED, OnChanged)
END_MESSAGE_MAP()

TEST_F(Kit, TabsFromTextWidthsAndOneNoticePerChange)
{
    CTabParent parent;
    // A visible top-level parent to receive the strip's notices.
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CWnd pages[3];
    shelf::CTabStrip strip;
    // Tabs are added before the window exists.
    strip.AddTab(&pages[0], "Album", 0);
    strip.AddTab(&pages[1], "Fixed Disk", 1);
    strip.AddTab(&pages[2], "A caption far longer than thirty-one characters", 2);
    // The caption is cut to its first 31 characters.
    EXPECT_STREQ(strip.m_tabs[2].caption, "A caption far longer than thirt");
    ASSERT_TRUE(strip.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 1));
    // The rects are read only after a painted pass.
    strip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CClientDC dc(&strip);
    CFont* old = dc.SelectObject(&strip.m_font);
    int x = 0;
    // Each tab starts where the one before ended, is its text width plus 10 wide, and spans rows 2
    // to 20.
    for (const auto& tab : strip.m_tabs) {
        const int w = dc.GetTextExtent(tab.caption).cx;
        EXPECT_EQ(tab.rect.left, x) << tab.caption;
        EXPECT_EQ(tab.rect.right, x + w + 10) << tab.caption;
        EXPECT_EQ(tab.rect.top, 2);
        EXPECT_EQ(tab.rect.bottom, 20);
        x += w + 10;
    }
    dc.SelectObject(old);
    CRect page;
    pages[0].GetWindowRect(&page);
    strip.ScreenToClient(&page);
    // The page fills the 300 x 200 client below the tabs, inset by 5 at the sides and the bottom:
    // (5, 20, 295, 195).
    EXPECT_EQ(page, CRect(5, 20, 295, 195));

    // The middle of the second tab, at y 10 between its rows 2 and 20.
    const CPoint onSecond((strip.m_tabs[1].rect.left + strip.m_tabs[1].rect.right) / 2, 10);
    strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onSecond.x, onSecond.y));
    // A click on the tab that is already current must add no second notice.
    strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onSecond.x, onSecond.y)); // now current
    PumpUntil([&] { return !parent.m_changes.empty(); }, 2000);
    // One more pass, so that a second posted notice would also have arrived before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(parent.m_changes, std::vector<WPARAM>{1});
    EXPECT_EQ(strip.GetCurrentPage(), &pages[1]);

    // The current tab's dark caption stays in its own tab, in the caption font.
    strip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const QImage shot = qlafx::WidgetOf(strip.m_hWnd)->grab().toImage();
    const RECT next = strip.m_tabs[2].rect;
    int dark = 0;
    // Scans a strip 3 pixels wide just inside tab 2's left edge, without its top and bottom rows.
    // Grey below 60 counts as dark, and any dark pixel fails the check.
    for (int y = next.top + 1; y < next.bottom - 1; ++y)
        for (int x = next.left + 2; x < next.left + 5; ++x)
            dark += qGray(shot.pixel(x, y)) < 60;
    EXPECT_EQ(dark, 0);
    strip.DestroyWindow();
    parent.DestroyWindow();
}

// Every pop-up of menu 128, at every level, is owner-drawn; the bar is plain.
TEST_F(Kit, MenuOwnerDrawnAtEveryPopupLevel)
{
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // Menu 128's bar has five items.
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    int popups = 0;
    // A std::function so that the lambda can call itself once per pop-up level.
    std::function<void(CBitmapMenu*, int)> walk = [&](CBitmapMenu* level, int depth) {
        for (UINT i = 0; i < level->GetMenuItemCount(); ++i) {
            MENUITEMINFO info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            ASSERT_TRUE(::GetMenuItemInfo(level->m_hMenu, i, TRUE, &info));
            // Bar items at depth 0 must be plain; every item deeper down must be owner-drawn.
            EXPECT_EQ((info.fType & MFT_OWNERDRAW) != 0, depth > 0) << "depth " << depth << " item " << i;
            // A non-null result marks a pop-up and counts toward the total checked below.
            if (CBitmapMenu* sub = level->SubMenuAt(static_cast<int>(i))) {
                ++popups;
                walk(sub, depth + 1);
            }
        }
    };
    walk(&menu, 0);
    EXPECT_EQ(popups, 7); // five menus and View's two sub-menus
}

TEST_F(Kit, WorkAreaIsTheAvailableAreaOfTheScreen)
{
    RECT area{};
    // The Win32 work-area query must agree with Qt's available geometry for the primary screen.
    ASSERT_TRUE(::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(area.left, available.left());
    // A RECT's right and bottom are exclusive and a QRect's are inclusive, hence + 1. For a width
    // of 1920 at 0, QRect right is 1919 and RECT right is 1920.
    EXPECT_EQ(area.right, available.right() + 1);
    EXPECT_EQ(area.bottom, available.bottom() + 1);
}

// A skinned dialog with its picture push buttons in three states, picture
// buttons idle, hover, pressed and disabled and a three-tab strip, over the
// backdrop showing the blurred frame with a photo in its client.
TEST_F(Kit, GrabOfTheKitOverTheBackdrop)
{
    // Returns "" when the corpus is absent, and the test is skipped.
    const std::string photoPath = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    if (photoPath.empty())
        GTEST_SKIP() << "corpus absent";
    CQLImage photo;
    // LoadFile reports success as nonzero.
    ASSERT_NE(CQLImageCodec().LoadFile(photoPath.c_str(), &photo), 0);
    skintest::CParentWnd main;
    ASSERT_TRUE(main.CreateParent(0, 0, 900, 600));
    {
        CClientDC dc(&main);
        UINT w = 0, h = 0;
        photo.GetSize(&w, &h);
        const BITMAPINFO info = DibHeaderOf(photo, static_cast<int>(h));
        // The photo is stretched with halftone over the whole 900 x 600 main client.
        dc.SetStretchBltMode(HALFTONE);
        ::StretchDIBits(dc.GetSafeHdc(), 0, 0, 900, 600, 0, 0, static_cast<int>(w), static_cast<int>(h),
                        photo.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    shelf::CBackdropWnd backdrop;
    ASSERT_TRUE(backdrop.Create(&main));
    // The first call shows the backdrop and returns 1. A second call finds it already shown and
    // returns 0.
    ASSERT_EQ(backdrop.ShowOverMainWnd(), 1);
    EXPECT_EQ(backdrop.ShowOverMainWnd(), 0) << "a nested dialog finds it shown";

    shelf::CSkinDialog dialog(kKitDialog, &main);
    ASSERT_TRUE(dialog.Create(kKitDialog, &main));
    dialog.SetWindowPos(nullptr, 250, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // FromHandlePermanent finds a C++ object only for a control that has one attached. Push button
    // 2 must have a CButtonST; check box 4 must have none.
    auto* hover = dynamic_cast<shelf::CButtonST*>(CWnd::FromHandlePermanent(dialog.GetDlgItem(2)->m_hWnd));
    ASSERT_NE(hover, nullptr) << "plain push buttons become picture push buttons";
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.GetDlgItem(4)->m_hWnd), nullptr) << "check boxes stay";
    // Hover is forced on the subclassed button without the pointer.
    hover->m_hover = 1;
    hover->Invalidate();

    CRect client;
    dialog.GetClientRect(&client);
    const std::string face = FaceFile(CPixel{40, 140, 230, 255});
    shelf::CImgButton pictures[4];
    const char* names[] = {"Idle", "Hover", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        // Lefts of 12, 122, 232 and 342, each 100 wide with gaps of 10.
        const int left = 12 + i * 110;
        ASSERT_EQ(pictures[i].Create(names[i], CRect(left, 80, left + 100, 110), &dialog, 100 + i, face.c_str(), "tip", 1),
                  1);
        pictures[i].SetBkColor(RGB(64, 64, 64));
        pictures[i].SetTextColor(RGB(255, 255, 255));
    }
    // The third button is held pressed and the fourth disabled.
    pictures[2].SendMessage(BM_SETSTATE, TRUE, 0);
    pictures[3].EnableWindow(FALSE);
    CWnd pages[3];
    shelf::CTabStrip strip;
    strip.AddTab(&pages[0], "Album", 0);
    strip.AddTab(&pages[1], "Fixed Disk", 1);
    strip.AddTab(&pages[2], "Timeline", 2);
    // The strip fills the client below y 120, with a 12-pixel margin.
    ASSERT_TRUE(strip.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(12, 120, client.right - 12, client.bottom - 12),
                             &dialog, 200));
    strip.SetCurrent(1);
    for (auto& b : pictures)
        b.Invalidate();
    // Hover on the second picture button comes from the pointer message.
    pictures[1].SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pictures[1].m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // Lets the pending paints run before the grabs.
    QCoreApplication::processEvents();

    QWidget* backWidget = qlafx::WidgetOf(backdrop.m_hWnd);
    QWidget* dialogWidget = qlafx::WidgetOf(dialog.m_hWnd);
    ASSERT_NE(backWidget, nullptr);
    // The dialog is a window of its own, so its grab is drawn onto the backdrop's grab at the
    // dialog's screen position.
    QImage picture = backWidget->grab().toImage();
    {
        QPainter painter(&picture);
        CRect at;
        dialog.GetWindowRect(&at);
        painter.drawImage(at.left, at.top, dialogWidget->grab().toImage());
    }
    // SaveGrab returns "" when it cannot save; the size is printed then.
    EXPECT_FALSE(shelfkit::SaveGrab(picture, "shelf_kit").empty()) << picture.width() << "x" << picture.height();
    // Children are destroyed before the dialog, the backdrop and the main window.
    for (auto& b : pictures)
        b.DestroyWindow();
    strip.DestroyWindow();
    dialog.DestroyWindow();
    backdrop.DestroyWindow();
    main.DestroyWindow();
}

} // namespace
