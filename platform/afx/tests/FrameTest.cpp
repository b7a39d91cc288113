// Frames: creation from resources, the layout of the tool bar and the view
// pane, size limits, and menu items and tool bar buttons set by update
// handlers.
#include "platform/afx/FrameWnd.h"

#include "ControlTestSupport.h"
#include "WndTestSupport.h"
#include "platform/afx/ToolBar.h"
#include "platform/afx/WinThread.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// Ids of the frame's resources and of the commands; a command id is also the id of its string,
// menu item and tool bar button where it has one.
constexpr UINT kFrameId = 7700;
constexpr UINT ID_OPEN = 100, ID_SAVE = 101, ID_BOLD = 102, ID_GRID = 103, ID_DEEP = 104, ID_ABOUT = 105;

// The frame string's text before the newline becomes the title, and a command string's text after
// it becomes its button's tip; ID_BOLD's string has no newline and so gives no tip.
const qlafx::StringEntry kStrings[] = {{kFrameId, "Frame test\nDocument"},
                                       {ID_OPEN, "Opens a photo\nOpen"},
                                       {ID_SAVE, "Saves the photo\nSave the photo"},
                                       {ID_BOLD, "Bold, without a tip"}};
// File holds Open, Save, a separator, Bold, Grid and the More pop-up at position 5, which holds
// Deep; Help holds About. Grid and About have no handler in CTestFrame.
const qlafx::MenuTable kMenus[] = {
    {kFrameId,
     {{"&File",
       0,
       0,
       {{"&Open", ID_OPEN, 0, {}},
        {"&Save\tF5", ID_SAVE, 0, {}},
        {nullptr, 0, MF_SEPARATOR, {}},
        {"&Bold", ID_BOLD, 0, {}},
        {"&Grid", ID_GRID, 0, {}},
        {"&More", 0, 0, {{"&Deep", ID_DEEP, 0, {}}}}}},
      {"&Help", 0, 0, {{"&About", ID_ABOUT, 0, {}}}}}},
};
// F5 gives Save, and Ctrl+C, Ctrl+X and Ctrl+V all give Open, so a key that reached the
// accelerators instead of an edit field shows up as a count in m_opened.
const qlafx::AcceleratorTable kAccels[] = {{kFrameId,
                                            {{FVIRTKEY, VK_F5, ID_SAVE},
                                             {FVIRTKEY | FCONTROL, 'C', ID_OPEN},
                                             {FVIRTKEY | FCONTROL, 'X', ID_OPEN},
                                             {FVIRTKEY | FCONTROL, 'V', ID_OPEN}}}};
// Images of 16 x 15 and four items: Open, Save, a separator (id 0) and Bold.
const qlafx::ToolbarTable kToolbars[] = {{kFrameId, 16, 15, {ID_OPEN, ID_SAVE, 0, ID_BOLD}}};
const qlafx::ResourceTable kTable{
    .strings = kStrings, .menus = kMenus, .toolbars = kToolbars, .accelerators = kAccels};

// A frame with a top-docked tool bar and a pane; its update handlers read the BOOL fields and its
// command handlers count calls, so a test sets a field and checks the menu or button state.
class CTestFrame : public CFrameWnd {
public:
    CToolBar m_toolBar;
    CWnd m_pane;
    BOOL m_canSave = FALSE;
    BOOL m_bold = FALSE;
    int m_opened = 0;
    int m_saved = 0;
    // LoadToolBar's result is stored instead of failing OnCreate, so the frame is made either way
    // and ToolBarButtonsFollowTheirUpdateHandlers checks it.
    BOOL m_toolBarLoaded = FALSE;

protected:
    // The base OnCreate runs first; a -1 from any step stops creation, and LoadFrame then fails.
    int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
            return -1;
        if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                                WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS))
            return -1;
        m_toolBarLoaded = m_toolBar.LoadToolBar(kFrameId);
        // The pane gets AFX_IDW_PANE_FIRST, the id the frame's layout gives the client area the
        // bars leave; its empty rectangle is replaced by that layout.
        if (!m_pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                           AFX_IDW_PANE_FIRST))
            return -1;
        // Both the bar and the frame must enable docking before DockControlBar places the bar.
        m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_toolBar);
        return 0;
    }
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI)
    {
        // The 300 x 200 minimum is a window size, borders and caption included, as
        // MinimumTrackingSizeIsKept checks.
        lpMMI->ptMinTrackSize = {300, 200};
        CFrameWnd::OnGetMinMaxInfo(lpMMI);
    }
    void OnOpen() { ++m_opened; }
    void OnSave() { ++m_saved; }
    // Save is enabled only while m_canSave is set, which drives the menu, accelerator and button
    // tests alike.
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_canSave); }
    void OnBold() {}
    void OnUpdateBold(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bold); }
    void OnDeep() {}
    // Deep is always disabled, to show that its pop-up More still stays enabled.
    void OnUpdateDeep(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

    DECLARE_MESSAGE_MAP()
};

// Open, Save, Bold and Deep have command handlers; Grid has none, and the menu tests expect it
// disabled for that.
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_GETMINMAXINFO()
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_COMMAND(ID_SAVE, OnSave)
    ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
    ON_COMMAND(ID_BOLD, OnBold)
    ON_UPDATE_COMMAND_UI(ID_BOLD, OnUpdateBold)
    ON_COMMAND(ID_DEEP, OnDeep)
    ON_UPDATE_COMMAND_UI(ID_DEEP, OnUpdateDeep)
END_MESSAGE_MAP()

class FrameTest : public ::testing::Test {
protected:
    // m_reg is a member, so the resources are registered before SetUp runs LoadFrame. The handle
    // is kept apart because the pointer is no longer valid once the window is gone.
    void SetUp() override
    {
        // Frames delete themselves with their window.
        m_pFrame = new CTestFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_hFrame = m_pFrame->m_hWnd;
        // A known 420 x 320 window, so layout results do not depend on a default size.
        m_pFrame->MoveWindow(10, 10, 420, 320);
    }
    void TearDown() override
    {
        // The popup hook is global state; clearing it keeps one test's hook out of the next. The
        // frame is destroyed through its handle, and only if a test has not already done so.
        qlafx::SetPopupMenuHook({});
        if (IsWindow(m_hFrame))
            ::DestroyWindow(m_hFrame);
    }

    // A child's rectangle in the frame's client coordinates.
    CRect ChildRect(CWnd& child)
    {
        CRect rc;
        child.GetWindowRect(&rc);
        m_pFrame->ScreenToClient(&rc);
        return rc;
    }

    qlafx::ResourceRegistrar m_reg{kTable};
    CTestFrame* m_pFrame = nullptr;
    HWND m_hFrame = nullptr;
};

TEST_F(FrameTest, LoadFrameTakesTitleMenuAndAcceleratorsOfItsResource)
{
    CString title;
    m_pFrame->GetWindowText(title);
    // The title is the frame string's text before its newline.
    EXPECT_STREQ(title, "Frame test");
    HMENU menu = GetMenu(m_pFrame->m_hWnd);
    ASSERT_NE(menu, nullptr);
    // LoadFrame keeps its menu as m_hMenuDefault; the two top items are File and Help.
    EXPECT_EQ(menu, m_pFrame->m_hMenuDefault);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_NE(m_pFrame->m_hAccelTable, nullptr);

    // Without its menu the frame is not made (and the object goes).
    EXPECT_FALSE((new CFrameWnd)->LoadFrame(kFrameId + 1));
}

TEST_F(FrameTest, ToolBarAndPaneFillTheClientBelowTheMenuBar)
{
    CRect client;
    m_pFrame->GetClientRect(&client);
    // In this layout the client area begins above the menu bar, so the tool bar's top is the menu
    // bar's height.
    const int menuBar = qlafx::MenuBarHeight(m_pFrame->m_hWnd);
    EXPECT_GT(menuBar, 0);
    // 16 x 15 images make 23 x 22 buttons; the bottom border adds 2.
    const int toolBar = 22 + 2;
    EXPECT_EQ(ChildRect(m_pFrame->m_toolBar), CRect(0, menuBar, client.right, menuBar + toolBar));
    EXPECT_EQ(ChildRect(m_pFrame->m_pane), CRect(0, menuBar + toolBar, client.right, client.bottom));

    // Resizing lays them out again; a hidden bar gives its room to the pane.
    m_pFrame->MoveWindow(10, 10, 500, 400);
    m_pFrame->GetClientRect(&client);
    EXPECT_EQ(ChildRect(m_pFrame->m_pane), CRect(0, menuBar + toolBar, client.right, client.bottom));
    // With delay FALSE the frame lays out at once, so the pane's new top can be read right away.
    m_pFrame->ShowControlBar(&m_pFrame->m_toolBar, FALSE, FALSE);
    EXPECT_EQ(ChildRect(m_pFrame->m_pane), CRect(0, menuBar, client.right, client.bottom));
}

// The least tracking size is the window's, frame and all.
TEST_F(FrameTest, MinimumTrackingSizeIsKept)
{
    // 120 x 90 is below the 300 x 200 that OnGetMinMaxInfo sets, so the window is held at that
    // minimum.
    m_pFrame->SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
    CRect window;
    m_pFrame->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 300);
    EXPECT_EQ(window.Height(), 200);
}

// One pass of the menu test: the two frame fields, then the state bits expected for Save and Bold.
struct MenuStateCase {
    BOOL canSave;
    BOOL bold;
    UINT save;  // MF_GRAYED | MF_DISABLED when disabled
    UINT boldChecked;
};

TEST_F(FrameTest, UpdateHandlersSetMenuItemsBeforeThePopupOpens)
{
    const MenuStateCase cases[] = {
        {FALSE, FALSE, MF_GRAYED | MF_DISABLED, 0},
        {TRUE, TRUE, 0, MF_CHECKED},
        {FALSE, TRUE, MF_GRAYED | MF_DISABLED, MF_CHECKED},
    };
    // File is the first pop-up of the frame's menu; TrackPopupMenu runs the update handlers before
    // the hook sees it.
    HMENU file = GetSubMenu(GetMenu(m_pFrame->m_hWnd), 0);
    for (const MenuStateCase& c : cases) {
        m_pFrame->m_canSave = c.canSave;
        m_pFrame->m_bold = c.bold;
        UINT save = 0, bold = 0, open = 0, grid = 0, more = 0;
        // The hook stands in for the user: it reads the states the update handlers left and
        // returns 0, choosing nothing. Position 5 is the More pop-up, read by position since it
        // has no command id.
        qlafx::SetPopupMenuHook([&](HMENU menu, QMenu*) {
            save = GetMenuState(menu, ID_SAVE, MF_BYCOMMAND);
            bold = GetMenuState(menu, ID_BOLD, MF_BYCOMMAND);
            open = GetMenuState(menu, ID_OPEN, MF_BYCOMMAND);
            grid = GetMenuState(menu, ID_GRID, MF_BYCOMMAND);
            more = GetMenuState(menu, 5, MF_BYPOSITION);
            return 0u;
        });
        TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, m_pFrame->m_hWnd, nullptr);
        EXPECT_EQ(save & (MF_GRAYED | MF_DISABLED), c.save);
        EXPECT_EQ(bold & MF_CHECKED, c.boldChecked);
        EXPECT_EQ(open & (MF_GRAYED | MF_DISABLED), 0u);                       // has a command handler
        EXPECT_EQ(grid & (MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);  // has no handler at all
        EXPECT_EQ(more & (MF_GRAYED | MF_DISABLED), 0u);  // a pop-up is not disabled through its first item
    }
    // A disabled item cannot be chosen.
    m_pFrame->m_canSave = FALSE;
    // The hook now picks Save; TPM_RETURNCMD makes TrackPopupMenu return the chosen id, or 0 when
    // the item is disabled and the choice is refused.
    qlafx::SetPopupMenuHook([](HMENU, QMenu*) { return ID_SAVE; });
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, m_pFrame->m_hWnd, nullptr), 0);
    m_pFrame->m_canSave = TRUE;
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, m_pFrame->m_hWnd, nullptr), static_cast<BOOL>(ID_SAVE));
}

TEST_F(FrameTest, MenuBarPopupsShowTheUpdatedStates)
{
    QMenuBar* bar = qlafx::MenuBarOf(m_pFrame->m_hWnd);
    ASSERT_NE(bar, nullptr);
    // The bar's first action holds the File menu built from the same resource.
    QMenu* file = bar->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    m_pFrame->m_canSave = FALSE;
    m_pFrame->m_bold = TRUE;
    // Emitting aboutToShow by hand runs the update handlers as opening would. Index 2 is the
    // separator, so Save is 1, Bold 3 and Grid 4.
    emit file->aboutToShow();
    const QList<QAction*> items = file->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_TRUE(items[3]->isChecked());
    EXPECT_FALSE(items[4]->isEnabled());
    // Chosen from the bar, the command reaches the frame's handler.
    items[0]->trigger();
    // The command reaches the frame only once pending events are processed.
    qlafx::ProcessPendingEvents();
    EXPECT_EQ(m_pFrame->m_opened, 1);
}

TEST_F(FrameTest, AcceleratorOfADisabledCommandIsDropped)
{
    for (BOOL canSave : {FALSE, TRUE}) {
        m_pFrame->m_canSave = canSave;
        m_pFrame->m_saved = 0;
        // F5 goes to the pane; PreTranslateMessage reports it handled in both passes, but OnSave
        // runs only while the update handler enables Save.
        MSG msg{m_pFrame->m_pane.m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
        EXPECT_TRUE(m_pFrame->PreTranslateMessage(&msg));
        EXPECT_EQ(m_pFrame->m_saved, canSave ? 1 : 0);
    }
}

// A text field with the focus copies, cuts and pastes by its keys though
// the frame has accelerators of the same keys; the frame keeps them for
// its other windows.
TEST_F(FrameTest, TextFieldWithTheFocusKeepsItsEditingKeys)
{
    // An Edit in the pane holding summer; selecting all makes copy and cut act on the whole text.
    const HWND edit = ctltest::MakeControl(m_pFrame->m_pane, "EDIT", "summer", ES_AUTOHSCROLL, 300);
    ASSERT_NE(edit, nullptr);
    ::SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, -1);
    // Sends Ctrl plus a letter together with its control character, so 'C' gives character 3, as a
    // real key press would.
    const auto ctrl = [](HWND to, int key, char letter) {
        ctltest::KeyPress(to, key, QString(QChar(letter - 'A' + 1)), Qt::ControlModifier);
    };
    const auto text = [&] {
        char buffer[64] = {};
        GetWindowText(edit, buffer, sizeof buffer);
        return std::string(buffer);
    };
    // The clipboard starts with other text, so a copy that did nothing would leave winter there.
    QApplication::clipboard()->setText("winter");
    ctrl(edit, Qt::Key_C, 'C');
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "summer");
    // Cut empties the field and leaves summer on the clipboard, so the two pastes give it twice.
    ctrl(edit, Qt::Key_X, 'X');
    EXPECT_EQ(text(), "");
    ctrl(edit, Qt::Key_V, 'V');
    ctrl(edit, Qt::Key_V, 'V');
    EXPECT_EQ(text(), "summersummer");
    EXPECT_EQ(m_pFrame->m_opened, 0) << "no accelerator took a key from the field";

    ::SetFocus(m_pFrame->m_pane.m_hWnd);
    // With the focus off the field, the same Ctrl+V reaches the frame's accelerator and counts as
    // Open.
    ctrl(m_pFrame->m_pane.m_hWnd, Qt::Key_V, 'V');
    EXPECT_EQ(m_pFrame->m_opened, 1) << "elsewhere the accelerator takes it";
}

// The frame fields of one pass and the Save-enabled and Bold-checked states expected on the bar.
struct ButtonStateCase {
    BOOL canSave;
    BOOL bold;
    bool saveEnabled;
    bool boldChecked;
};

TEST_F(FrameTest, ToolBarButtonsFollowTheirUpdateHandlers)
{
    ASSERT_TRUE(m_pFrame->m_toolBarLoaded);
    ASSERT_EQ(m_pFrame->m_toolBar.GetCount(), 4);
    const ButtonStateCase cases[] = {
        {FALSE, FALSE, false, false},
        {TRUE, TRUE, true, true},
        {TRUE, FALSE, true, false},
    };
    m_pFrame->ShowWindow(SW_SHOW);
    for (const ButtonStateCase& c : cases) {
        m_pFrame->m_canSave = c.canSave;
        m_pFrame->m_bold = c.bold;
        // What the idle loop sends.
        m_pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        // TB_ISBUTTONENABLED and TB_ISBUTTONCHECKED take the command id, GetButtonStyle the index;
        // index 1 is Save, so its state is read both ways.
        EXPECT_EQ(m_pFrame->m_toolBar.SendMessage(TB_ISBUTTONENABLED, ID_SAVE) != 0, c.saveEnabled);
        EXPECT_EQ(m_pFrame->m_toolBar.SendMessage(TB_ISBUTTONCHECKED, ID_BOLD) != 0, c.boldChecked);
        EXPECT_NE(m_pFrame->m_toolBar.SendMessage(TB_ISBUTTONENABLED, ID_OPEN), 0);
        EXPECT_EQ((m_pFrame->m_toolBar.GetButtonStyle(1) & TBBS_DISABLED) != 0, !c.saveEnabled);
    }
}

struct ClickCase {
    int button;
    BOOL canSave;
    int opened;
    int saved;
};

TEST_F(FrameTest, ClickedButtonSendsItsCommand)
{
    m_pFrame->ShowWindow(SW_SHOW);
    const ClickCase cases[] = {
        {0, FALSE, 1, 0},
        {1, FALSE, 0, 0},  // disabled by its handler: no command
        {1, TRUE, 0, 1},
    };
    for (const ClickCase& c : cases) {
        // Each pass resets the counters and refreshes the bar, so a button its handler disabled
        // ignores the click.
        m_pFrame->m_opened = m_pFrame->m_saved = 0;
        m_pFrame->m_canSave = c.canSave;
        m_pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        CRect rc;
        m_pFrame->m_toolBar.GetItemRect(c.button, &rc);
        // A press and release at the centre of the button by index: 0 is Open, 1 is Save.
        const LPARAM at = MAKELPARAM(static_cast<WORD>(rc.CenterPoint().x), static_cast<WORD>(rc.CenterPoint().y));
        m_pFrame->m_toolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        m_pFrame->m_toolBar.SendMessage(WM_LBUTTONUP, 0, at);
        EXPECT_EQ(m_pFrame->m_opened, c.opened);
        EXPECT_EQ(m_pFrame->m_saved, c.saved);
    }
    // Released away from the button: no command.
    m_pFrame->m_opened = 0;
    CRect rc;
    m_pFrame->m_toolBar.GetItemRect(0, &rc);
    // The press lands inside button 0, and the pointer leaves to x 300 before the release, so
    // button 0 is not clicked.
    m_pFrame->m_toolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(rc.left + 2), 5));
    m_pFrame->m_toolBar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5));
    m_pFrame->m_toolBar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    EXPECT_EQ(m_pFrame->m_opened, 0);
}

// A strip of count solid images of 16 x 15 with the given colours.
HIMAGELIST SolidList(std::initializer_list<COLORREF> colors)
{
    const int count = static_cast<int>(colors.size());
    // One 32-bit pixel per position of a strip 16 * count wide and 15 high, row by row, with the
    // images side by side.
    std::vector<DWORD> bits(static_cast<size_t>(16 * count * 15));
    for (int y = 0; y < 15; ++y) {
        int i = 0;
        for (COLORREF c : colors) {
            // Pixel (x, y) of image i sits at y * 16 * count + i * 16 + x; with three images, row
            // 1 of image 2 starts at 48 + 32 = 80. Each value is laid out as 0x00RRGGBB.
            for (int x = 0; x < 16; ++x)
                bits[static_cast<size_t>(y * 16 * count + i * 16 + x)] =
                    (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            ++i;
        }
    }
    HBITMAP bitmap = CreateBitmap(16 * count, 15, 1, 32, bits.data());
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, count, 0);
    // Pixels of RGB(192, 192, 192) become the mask; no colour used in this file is that grey, so
    // every pixel stays opaque. The image list keeps its own copy, so the bitmap can be deleted.
    ImageList_AddMasked(list, bitmap, RGB(192, 192, 192));
    DeleteObject(bitmap);
    return list;
}

QColor PixelAt(HWND hwnd, POINT pt)
{
    // UpdateWindow paints pending changes first; without a surface an invalid QColor is returned,
    // which matches no expected colour.
    UpdateWindow(hwnd);
    QImage* surface = qlafx::SurfaceOfWindow(hwnd);
    return surface ? surface->pixelColor(pt.x, pt.y) : QColor();
}

TEST_F(FrameTest, ButtonsShowTheirImagesFromTheRightList)
{
    m_pFrame->ShowWindow(SW_SHOW);
    CToolBar& bar = m_pFrame->m_toolBar;
    CRect open, save;
    bar.GetItemRect(0, &open);
    bar.GetItemRect(1, &save);
    // From the tool bar's own bitmap: red, then green.
    EXPECT_EQ(PixelAt(bar.m_hWnd, open.CenterPoint()), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(bar.m_hWnd, save.CenterPoint()), QColor(0, 255, 0));

    HIMAGELIST normal = SolidList({RGB(10, 10, 10), RGB(20, 20, 20), RGB(30, 30, 30)});
    HIMAGELIST disabled = SolidList({RGB(110, 0, 0), RGB(120, 0, 0), RGB(130, 0, 0)});
    HIMAGELIST hot = SolidList({RGB(0, 0, 210), RGB(0, 0, 220), RGB(0, 0, 230)});
    // The three lists replace the bar's own bitmap for normal, disabled and hot drawing.
    // TB_SETHOTIMAGELIST returns the previous hot list, of which there is none yet.
    bar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
    bar.SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
    EXPECT_EQ(bar.SendMessage(TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot)), 0);
    m_pFrame->m_canSave = FALSE;
    // Save, disabled by its handler, draws image 1 of the disabled list, while Open draws image 0
    // of the normal list.
    m_pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    EXPECT_EQ(PixelAt(bar.m_hWnd, open.CenterPoint()), QColor(10, 10, 10));
    EXPECT_EQ(PixelAt(bar.m_hWnd, save.CenterPoint()), QColor(120, 0, 0));
    // The button under the pointer of a flat bar is hot.
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(open.CenterPoint().x), 5));
    EXPECT_EQ(PixelAt(bar.m_hWnd, open.CenterPoint()), QColor(0, 0, 210));
    // The lists are taken off the bar before they are destroyed, so it keeps no handle to freed
    // lists.
    bar.SendMessage(TB_SETIMAGELIST, 0, 0);
    bar.SendMessage(TB_SETDISABLEDIMAGELIST, 0, 0);
    bar.SendMessage(TB_SETHOTIMAGELIST, 0, 0);
    ImageList_Destroy(normal);
    ImageList_Destroy(disabled);
    ImageList_Destroy(hot);
}

TEST_F(FrameTest, LabelledButtonsGrowAndKeepTheSizeTheyAreGiven)
{
    CToolBar& bar = m_pFrame->m_toolBar;
    // A label makes the buttons taller than the 22 pixels of image-only ones.
    ASSERT_TRUE(bar.SetButtonText(0, "Open"));
    EXPECT_STREQ(bar.GetButtonText(0), "Open");
    CRect first, second;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(1, &second);
    EXPECT_GT(first.Height(), 22);
    EXPECT_EQ(second.Size(), first.Size());  // every button takes the largest size
    // Setting the size they already have leaves button 0 unchanged.
    bar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(static_cast<WORD>(first.Width()), static_cast<WORD>(first.Height())));
    CRect again;
    bar.GetItemRect(0, &again);
    EXPECT_EQ(again, first);
    // The separator keeps its own width between buttons 1 and 3.
    CRect sep, third;
    bar.GetItemRect(2, &sep);
    bar.GetItemRect(3, &third);
    EXPECT_EQ(sep.left, second.right);
    EXPECT_EQ(third.left, sep.right);
    EXPECT_EQ(sep.Width(), 8);
    // After layout the bar is as high as its buttons plus the 2 of its bottom border.
    m_pFrame->RecalcLayout();
    EXPECT_EQ(ChildRect(bar).Height(), first.Height() + 2);
}

TEST_F(FrameTest, DefaultMenuGoesWithTheFrame)
{
    // The default menu is kept before SetMenu replaces it with the test's own menu.
    HMENU defaultMenu = m_pFrame->m_hMenuDefault;
    CMenu own;
    ASSERT_TRUE(own.CreateMenu());
    own.AppendMenu(MF_STRING, ID_ABOUT, "&About");
    ASSERT_TRUE(m_pFrame->SetMenu(&own));
    ::DestroyWindow(m_hFrame);
    // Destroying the frame destroys its default menu though another menu was showing, but not the
    // menu set by SetMenu, which the CMenu destroys when the test ends.
    EXPECT_FALSE(IsMenu(defaultMenu));
    EXPECT_TRUE(IsMenu(own.m_hMenu));  // the program's own menu stays its own
}

}  // namespace

namespace {

// A bar made with CBRS_TOOLTIPS shows, over a button, the text after the
// newline of its command's string; a string without one shows no tip.
TEST_F(FrameTest, ToolBarButtonsShowTheTextAfterTheNewline)
{
    m_pFrame->ShowWindow(SW_SHOW);
    // Tips are shown by the Qt widget behind the bar, so a ToolTip help event is sent to it
    // directly at a button's centre.
    QWidget* bar = qlafx::WidgetOf(m_pFrame->m_toolBar.m_hWnd);
    ASSERT_NE(bar, nullptr);
    auto hover = [&](int button) {
        CRect rc;
        m_pFrame->m_toolBar.GetItemRect(button, &rc);
        const QPoint at(rc.CenterPoint().x, rc.CenterPoint().y);
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &help);
    };
    // Index 3 is Bold, whose string has no newline.
    hover(3);
    EXPECT_FALSE(QToolTip::isVisible()) << "no newline, no tip";
    const struct {
        int button;
        const char* tip;
    } cases[] = {{0, "Open"}, {1, "Save the photo"}};
    for (const auto& c : cases) {
        hover(c.button);
        EXPECT_TRUE(QToolTip::isVisible()) << c.tip;
        EXPECT_EQ(QToolTip::text().toStdString(), c.tip);
    }
    // The tip is hidden so it does not stay visible into later tests.
    QToolTip::hideText();
}

// Children with WS_BORDER or WS_EX_CLIENTEDGE show a frame along their edge;
// what the window drew stays inside it, and in its surface.
TEST_F(FrameTest, ChildBordersFrameWhatTheWindowShows)
{
    m_pFrame->ShowWindow(SW_SHOW);
    const struct {
        const char* name;
        DWORD style, exStyle;
        bool framed;
    } cases[] = {{"plain", 0, 0, false}, {"WS_BORDER", WS_BORDER, 0, true}, {"WS_EX_CLIENTEDGE", 0, WS_EX_CLIENTEDGE, true}};
    for (const auto& c : cases) {
        CWnd child;
        ASSERT_TRUE(child.CreateEx(c.exStyle, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
                                   nullptr, WS_CHILD | WS_VISIBLE | c.style, CRect(20, 60, 120, 120), m_pFrame, 900))
            << c.name;
        // RDW_UPDATENOW paints at once, so grab sees the drawn state.
        child.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // grab gives what the widget shows, border included; columns 0 and 99 are its left and
        // right edges.
        const QImage shown = qlafx::WidgetOf(child.m_hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(QColor(shown.pixel(50, 30)), QColor(Qt::white)) << c.name << ": the middle is the window's own";
        EXPECT_EQ(QColor(shown.pixel(0, 30)) != QColor(Qt::white), c.framed) << c.name << ": left edge";
        EXPECT_EQ(QColor(shown.pixel(99, 30)) != QColor(Qt::white), c.framed) << c.name << ": right edge";
        // The window's own surface stays white at column 0, so the border is drawn over the
        // widget, not into the surface.
        const QImage* surface = qlafx::SurfaceOfWindow(child.m_hWnd);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(QColor(surface->pixel(0, 30)), QColor(Qt::white)) << c.name << ": the surface keeps its pixels";
        // Each child is destroyed before the next pass creates another with id 900.
        child.DestroyWindow();
    }
}

}  // namespace
