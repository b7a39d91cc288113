/*
 * Builds and runs the main view's function column. It creates the picture buttons, the menu
 * buttons and the compact buttons once, all placed at fixed offsets, then shows one set or the
 * other depending on m_compact, which is read from and written to the profile. UpdateButtons
 * enables the buttons from the loaded photo, the kit mode and the runners registered through
 * SetButtonRunner, and OnGroupButton calls those runners. Keyboard handling treats the children as
 * a single tab stop whose arrows cycle in screen order. OnPaint draws a dotted or a gradient
 * background to match the mode.
 */
#include "editor/shell/FunctionBar.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/HintWnd.h"
#include "platform/afx/OpenLink.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"
#include "platform/win/Process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

IMPLEMENT_DYNAMIC(CFunctionBar, CWnd)

BEGIN_MESSAGE_MAP(CFunctionBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_PAINT()
    ON_CONTROL_RANGE(BN_CLICKED, CFunctionBar::kTransform, CFunctionBar::kEnhance, OnGroupButton)
    ON_BN_CLICKED(CFunctionBar::kForum, OnForum)
    ON_BN_CLICKED(CFunctionBar::kLogo, OnLogo)
    ON_BN_CLICKED(CFunctionBar::kToCompact, OnToCompact)
    ON_BN_CLICKED(CFunctionBar::kToNormal, OnToNormal)
END_MESSAGE_MAP()

namespace {

// The frame's command that opens the community web page.
constexpr UINT kCommunityCmd = 32861;
// Menu item that the plug-in pop-up is inserted before, matched by command.
constexpr UINT kColorThemeCmd = 32839;
// Index into theUITextTable of the plug-in pop-up's caption.
constexpr UINT kPluginsText = 117;
// Equals the compact gradient's end colour, so the flat compact buttons blend into the painted
// column below its run.
constexpr COLORREF kCompactFace = RGB(240, 240, 240);

// Pairs a group button's ID with the dialog it runs.
struct ButtonRunner {
    UINT id;
    FrameDialogRunner run;
};
// Every runner starts null, so each group button stays disabled until SetButtonRunner supplies
// one. The message map's range from kTransform to kEnhance also covers the menu button IDs; those
// find no entry here and OnGroupButton ignores them.
ButtonRunner g_runners[] = {{CFunctionBar::kTransform, nullptr},
                            {CFunctionBar::kExposure, nullptr},
                            {CFunctionBar::kColor, nullptr},
                            {CFunctionBar::kFrame, nullptr},
                            {CFunctionBar::kEnhance, nullptr}};

// Noise Reduction, Digital Beauty and Quillo Sharpen.
constexpr UINT kEnhancements[] = {32799, 32800, 32801};

// Linear search over the five entries; null for any ID outside them.
ButtonRunner* FindRunner(UINT id)
{
    for (ButtonRunner& r : g_runners)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Large button of slot i (0 to 5), its menu button, and compact slot j.
CRect SlotRect(int i)
{
    // Slots are 90 pixels tall and stacked with no gap. For example, i = 2 gives (15, 205, 105,
    // 295).
    return CRect(15, 25 + 90 * i, 105, 115 + 90 * i);
}
CRect MenuSlotRect(int i)
{
    // The 15-pixel strip to the right of the large button in the same slot.
    return CRect(105, 25 + 90 * i, 120, 115 + 90 * i);
}
CRect CompactSlotRect(int j)
{
    // Slot j = 0 spans (1, 45, 32, 76), and each further slot is 32 pixels lower.
    return CRect(1, 45 + 32 * j, 32, 76 + 32 * j);
}

std::string SkinFile(const char* name)
{
    // Paths are built by plain concatenation, so the program folder string must already end with a
    // separator.
    return std::string(theAppSettings.m_programFolder) + "skin/" + name;
}

// One line into out (at most max characters, line end removed); FALSE at
// the end of the file or for a longer line.
BOOL ReadLine(FILE* f, char* out, int max)
{
    // Lines of 511 characters or more do not fit in one fgets call.
    char line[512];
    if (!std::fgets(line, sizeof line, f))
        return FALSE;
    size_t n = std::strlen(line);
    const bool complete = n > 0 && line[n - 1] == '\n';
    // A partial read is allowed only as the file's last line, which may lack a line end.
    if (!complete && !std::feof(f))
        return FALSE;
    // Strips both \n and \r, so CRLF files read the same as LF files.
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = '\0';
    // Checked after stripping, so max counts only visible characters. out needs max + 1 bytes for
    // the terminator.
    if (n > static_cast<size_t>(max))
        return FALSE;
    std::memcpy(out, line, n + 1);
    return TRUE;
}

bool TakesKeys(HWND button)
{
    // Checks the button's own WS_VISIBLE bit, so the result does not depend on whether the bar
    // itself is shown.
    return (::GetWindowLong(button, GWL_STYLE) & WS_VISIBLE) && ::IsWindowEnabled(button);
}

COLORREF Mix(COLORREF from, COLORREF to, int step, int steps)
{
    // Integer interpolation per channel. From 0x64 to 0xF0 at step 100 of 200, the channel is 100
    // + 140 * 100 / 200 = 170.
    auto channel = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * step / steps); };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

}  // namespace

CFunctionBar::~CFunctionBar()
{
    // Closes the window if the owner did not destroy it first.
    if (m_hWnd)
        DestroyWindow();
}

namespace {

// A CCmdUI that records what an update handler asks for instead of changing any menu or control.
class CEnableProbe : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        m_enabled = on;
        // Tells DoUpdate that a handler answered. Otherwise, with its second argument TRUE,
        // DoUpdate enables the command only if a command handler exists.
        m_bEnableChanged = TRUE;
    }
    BOOL m_enabled = TRUE;
};

}  // namespace

BOOL CFunctionBar::CommandEnabled(CWnd* target, UINT command)
{
    if (!target)
        return FALSE;
    CEnableProbe probe;
    probe.m_nID = command;
    probe.DoUpdate(target, TRUE);
    return probe.m_enabled;
}

FrameDialogRunner CFunctionBar::SetButtonRunner(UINT buttonId, FrameDialogRunner run)
{
    ButtonRunner* r = FindRunner(buttonId);
    // std::exchange stores the new runner and returns the old one. An unknown ID stores nothing
    // and returns null.
    return r ? std::exchange(r->run, run) : nullptr;
}

BOOL CFunctionBar::ReadLogoFile(const char* path, char* address, char* tip)
{
    // Cleared first, so the caller gets empty strings on every failure path.
    address[0] = tip[0] = '\0';
    FILE* f = std::fopen(path, "r");
    if (!f)
        return FALSE;
    // Short-circuits. An empty first line fails before the tip is read.
    const BOOL ok = ReadLine(f, address, kLogoLineMax) && address[0] && ReadLine(f, tip, kLogoLineMax);
    std::fclose(f);
    if (!ok)
        address[0] = tip[0] = '\0';
    return ok;
}

BOOL CFunctionBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

int CFunctionBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (CWinApp* app = AfxGetApp())
        m_compact = static_cast<int>(app->GetProfileInt("Interface", "qlFuncBarCompact", 0));
    // Any button that fails to create makes the window creation fail.
    if (!CreateButtons())
        return -1;
    UpdateButtons();
    return 0;
}

// Without the tile a button keeps its plain background colour.
void CFunctionBar::SkinBackground(CImgButton& button)
{
    button.LoadBackground(SkinFile("3dface.bmp").c_str());
}

BOOL CFunctionBar::CreateFace(CImgButton& button, UINT id, const char* face, const char* caption, const char* tip,
                              const RECT& place, int layout)
{
    return button.Create(caption, place, this, id, SkinFile(face).c_str(), tip, layout);
}

BOOL CFunctionBar::CreateMenuFace(CMenuButton& button, UINT id, const char* face, UINT menu, const RECT& place)
{
    return button.Create(place, this, id, SkinFile(face).c_str(), static_cast<int>(menu));
}

// The plug-in pop-up before Color Theme, once the document has built it.
void CFunctionBar::AddPluginMenu(CMenuButton& button)
{
    // The lambda holds a reference to a member button, so it lives as long as the bar. Each call
    // rebuilds the document's plug-in menu and inserts it only if that build succeeded.
    button.m_fill = [&button](CMenu*) {
        PluginMenu& plugins = thePhotoDocument.m_pluginMenu;
        plugins.Build();
        if (plugins.m_built && plugins.m_popup && plugins.m_popup->m_hMenu)
            button.m_menu.InsertItem(kColorThemeCmd, MF_BYCOMMAND | MF_POPUP,
                                     reinterpret_cast<UINT_PTR>(plugins.m_popup->m_hMenu),
                                     theUITextTable.GetText(kPluginsText));
    };
}

BOOL CFunctionBar::CreateButtons()
{
    struct Group {
        CImgButton& button;
        UINT id;
        const char* face;
        UINT caption, tip;
        CMenuButton& menuButton;
        UINT menuId;
        UINT menu;
    };
    // Enhance comes before frame in the table, so enhance takes slot 3 and frame takes slot 4. The
    // forum button uses slot 5.
    const Group groups[] = {
        {m_transform, kTransform, "transform.bmp", 202, 203, m_transformMenu, kTransformMenu, 132},
        {m_exposure, kExposure, "exposure.bmp", 204, 205, m_exposureMenu, kExposureMenu, 173},
        {m_color, kColor, "color.bmp", 206, 207, m_colorMenu, kColorMenu, 221},
        {m_enhance, kEnhance, "enhance.bmp", 210, 211, m_enhanceMenu, kEnhanceMenu, 218},
        {m_frameButton, kFrame, "frame.bmp", 208, 209, m_frameMenu, kFrameMenu, 220},
    };
    AddPluginMenu(m_enhanceMenu);
    AddPluginMenu(m_compactFilter);
    int slot = 0;
    for (const Group& g : groups) {
        if (!CreateFace(g.button, g.id, g.face, theUITextTable.GetText(g.caption), theUITextTable.GetText(g.tip),
                        SlotRect(slot), 0) ||
            !CreateMenuFace(g.menuButton, g.menuId, "menubut.bmp", g.menu, MenuSlotRect(slot)))
            return FALSE;
        SkinBackground(g.button);
        SkinBackground(g.menuButton);
        ++slot;
    }
    const BOOL forum = theAppSettings.m_noForum == 0;
    if (forum) {
        if (!CreateFace(m_forum, kForum, "onlineforum.bmp", theUITextTable.GetText(212), theUITextTable.GetText(213),
                        SlotRect(5), 0))
            return FALSE;
        SkinBackground(m_forum);
    }
    // Placed here only to create it. PlaceMoreButton moves it to the bar's bottom-right corner and
    // decides whether it is visible.
    if (!CreateMenuFace(m_more, kMore, "morebut.bmp", kMoreLongMenu, CRect(115, 370, 130, 460)))
        return FALSE;
    SkinBackground(m_more);

    // The logo is a partner's addition: without its picture the bar goes on
    // without it rather than failing the editor's start.
    if (ReadLogoFile(SkinFile("outlogo.txt").c_str(), m_logoAddress, m_logoTip)) {
        // Without the forum button in slot 5, the logo moves up to fill the gap.
        const CRect place = forum ? CRect(22, 580, 112, 615) : CRect(22, 500, 112, 535);
        if (CreateFace(m_logo, kLogo, "outlogo.bmp", "", m_logoTip, place, 1))
            SkinBackground(m_logo);
        else
            m_logoAddress[0] = m_logoTip[0] = '\0';
    }
    if (!CreateFace(m_toCompact, kToCompact, "left.bmp", "", theUITextTable.GetText(239), CRect(22, 1, 112, 24), 0) ||
        !CreateFace(m_toNormal, kToNormal, "func_right.bmp", "", theUITextTable.GetText(240), CRect(1, 1, 32, 32), 0))
        return FALSE;
    SkinBackground(m_toCompact);
    // Matches the compact column, where this button appears, instead of using the tiled face.
    m_toNormal.SetBkColor(kCompactFace);

    // Registered only when the logo file was read, so the web menu gains the logo item only when
    // there is a logo.
    if (m_logoTip[0])
        m_compactNet.m_fill = [this](CMenu*) {
            if (CBitmapMenu* popup = m_compactNet.m_menu.SubMenuAt(0))
                popup->InsertItem(0, MF_BYPOSITION, kLogoCmd, m_logoTip);
        };
    struct Compact {
        CMenuButton& button;
        UINT id;
        const char* face;
        UINT menu;
    };
    const Compact compact[] = {
        {m_compactTransform, kCompactTransform, "func_trans.bmp", 132},
        {m_compactExposure, kCompactExposure, "func_expo.bmp", 173},
        {m_compactColor, kCompactColor, "func_color.bmp", 221},
        {m_compactFilter, kCompactFilter, "func_filter.bmp", 218},
        {m_compactFrame, kCompactFrame, "func_frame.bmp", 220},
        {m_compactNet, kCompactNet, "func_net.bmp", 395},
    };
    // Compact slots restart at 0 in their own column.
    slot = 0;
    for (const Compact& c : compact) {
        if (!CreateMenuFace(c.button, c.id, c.face, c.menu, CompactSlotRect(slot++)))
            return FALSE;
        c.button.SetBkColor(kCompactFace);
    }
    ShowForMode();
    return TRUE;
}

void CFunctionBar::ShowForMode()
{
    // Exactly one of the two sets is shown at a time.
    const int normal = m_compact ? SW_HIDE : SW_SHOW;
    const int compact = m_compact ? SW_SHOW : SW_HIDE;
    // m_more is left out here because PlaceMoreButton handles it.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_transform, &m_exposure, &m_color, &m_enhance, &m_frameButton,
                                                &m_exposureMenu, &m_colorMenu, &m_enhanceMenu, &m_forum, &m_logo,
                                                &m_toCompact})
        if (w->m_hWnd)
            w->ShowWindow(normal);
    // Kit mode keeps the photo's geometry and frame: no menus for them.
    for (CWnd* w : {&m_transformMenu, &m_frameMenu})
        if (w->m_hWnd)
            w->ShowWindow(KitMode() ? SW_HIDE : normal);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_compactTransform, &m_compactExposure, &m_compactColor,
                                                &m_compactFilter, &m_compactFrame, &m_compactNet, &m_toNormal})
        if (w->m_hWnd)
            w->ShowWindow(compact);
    // Run after every mode change, because the more button's visibility depends on the mode as
    // well as the height.
    CRect client;
    GetClientRect(&client);
    PlaceMoreButton(client.Width(), client.Height());
    // Runs last, because the change in visibility may have hidden the button that was the tab
    // stop.
    KeepTabStop();
}

void CFunctionBar::SetMoreMenu(UINT menu)
{
    // Skips reloading when the menu is already loaded, since PlaceMoreButton calls this on every
    // resize.
    if (m_more.m_menuId == static_cast<int>(menu))
        return;
    m_more.m_menu.DestroyMenu();
    if (m_more.m_menu.LoadMenu(menu))
        for (UINT toolbar : {128u, 134u, 365u})
            m_more.m_menu.LoadToolbarImages(toolbar);
    m_more.SetMenuId(static_cast<int>(menu));
}

// The more button stays hidden in compact mode, whose column holds every group.
void CFunctionBar::PlaceMoreButton(int cx, int cy)
{
    if (!m_more.m_hWnd)
        return;
    // Kept in the bottom-right 20-by-20 corner.
    m_more.MoveWindow(cx - 20, cy - 20, 20, 20);
    // At height 300 the long menu is used, at 350 the short one, and from 410 up the button is
    // hidden.
    if (m_compact || cy >= kMoreShortBelow) {
        m_more.ShowWindow(SW_HIDE);
        return;
    }
    SetMoreMenu(cy < kMoreLongBelow ? kMoreLongMenu : kMoreShortMenu);
    m_more.ShowWindow(SW_SHOW);
}

void CFunctionBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    PlaceMoreButton(cx, cy);
    KeepTabStop();
}

void CFunctionBar::UpdateButtons()
{
    const BOOL pixels = thePhotoDocument.IsLoaded();
    for (const ButtonRunner& r : g_runners) {
        CWnd* button = GetDlgItem(r.id);
        // Transform and frame are disabled in kit mode, even with a runner set.
        const BOOL needsEdits = r.id == kTransform || r.id == kFrame;
        // The enhancement choice is worth opening only with a function to
        // choose, as the main frame's commands tell (without one, the runner decides).
        CWnd* main = AfxGetMainWnd();
        // Only the enhance button asks the frame. If no main window exists, this check passes.
        const BOOL choice = r.id != kEnhance || !main ||
                            std::any_of(std::begin(kEnhancements), std::end(kEnhancements),
                                        [main](UINT c) { return CommandEnabled(main, c); });
        // GetDlgItem returns null for a button that was never created.
        if (button)
            button->EnableWindow(pixels && r.run && choice && !(needsEdits && KitMode()));
    }
    // Menu buttons need only a loaded photo, not a runner.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_transformMenu, &m_exposureMenu, &m_colorMenu, &m_frameMenu,
                                                &m_enhanceMenu, &m_more, &m_compactTransform, &m_compactExposure,
                                                &m_compactColor, &m_compactFilter, &m_compactFrame})
        if (w->m_hWnd)
            w->EnableWindow(pixels);
    // These buttons do not depend on the photo. A button that was never created, such as the forum
    // or logo, is skipped.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_forum, &m_logo, &m_toCompact, &m_toNormal, &m_compactNet})
        if (w->m_hWnd)
            w->EnableWindow(TRUE);
    // Re-applies visibility, which also keeps the tab stop on an enabled button.
    ShowForMode();
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

void CFunctionBar::OnGroupButton(UINT id)
{
    const ButtonRunner* r = FindRunner(id);
    if (!r || !r->run)
        return;
    // While the document is being edited, a click only beeps instead of starting another dialog.
    if (thePhotoDocument.m_editing) {
        ::MessageBeep(MB_OK);
        return;
    }
    // The main window is redrawn only when the runner returns IDOK.
    if (r->run(m_frame) == IDOK)
        if (CWnd* main = AfxGetMainWnd())
            main->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CFunctionBar::OnForum()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, kCommunityCmd, 0);
}

void CFunctionBar::OpenLogo()
{
    if (m_logoAddress[0])
        qlafx::OpenLink(m_logoAddress, "show the web page");
}

void CFunctionBar::OnLogo()
{
    OpenLogo();
}

void CFunctionBar::OnToCompact()
{
    SetCompact(1);
}

void CFunctionBar::OnToNormal()
{
    SetCompact(0);
}

// The pane lays its children out on a size change only, so it is sent one.
void CFunctionBar::SetCompact(int compact)
{
    // The clicked switch hides under the pointer: its tip goes with it.
    CHintWnd::HideWnd(g_hintWnd);
    // The switch that had the keys hides: they go to the one shown instead.
    const BOOL keys = ::GetParent(::GetFocus()) == m_hWnd;
    m_compact = compact;
    ShowForMode();
    // TabStop is already on a shown button, because ShowForMode ran KeepTabStop.
    if (keys)
        FocusButton(TabStop());
    if (CWnd* parent = GetParent()) {
        CRect client;
        parent->GetClientRect(&client);
        // Width() changes with m_compact, so the parent's layout must run again to resize the
        // column.
        parent->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("Interface", "qlFuncBarCompact", m_compact);
}

std::vector<HWND> CFunctionBar::KeyButtons() const
{
    struct Placed {
        RECT place;
        HWND button;
    };
    std::vector<Placed> placed;
    // Walks the direct children in z-order, keeping only those that are visible and enabled.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (TakesKeys(h)) {
            RECT r{};
            ::GetWindowRect(h, &r);
            placed.push_back({r, h});
        }
    // Screen order, top first and then left first. In normal mode the collapse switch at the top
    // comes before the slot buttons.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.place.top != b.place.top ? a.place.top < b.place.top : a.place.left < b.place.left;
    });
    std::vector<HWND> buttons;
    for (const Placed& p : placed)
        buttons.push_back(p.button);
    return buttons;
}

HWND CFunctionBar::TabStop() const
{
    // Returns the first child in z-order that carries WS_TABSTOP. SetTabStop keeps at most one.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetWindowLong(h, GWL_STYLE) & WS_TABSTOP)
            return h;
    return nullptr;
}

void CFunctionBar::SetTabStop(HWND button)
{
    // Clears WS_TABSTOP from every other child. A null argument clears it from all of them.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        CWnd::ModifyStyle(h, h == button ? 0 : WS_TABSTOP, h == button ? WS_TABSTOP : 0, 0);
}

void CFunctionBar::KeepTabStop()
{
    const HWND stop = TabStop();
    // An existing stop is kept as long as it is still visible and enabled.
    if (stop && TakesKeys(stop))
        return;
    const std::vector<HWND> buttons = KeyButtons();
    // With no usable buttons, no child is left as a tab stop.
    SetTabStop(buttons.empty() ? nullptr : buttons.front());
}

void CFunctionBar::FocusButton(HWND button)
{
    // Null happens when the bar has no tab stop.
    if (!button)
        return;
    SetTabStop(button);
    ::SetFocus(button);
}

// F6 lands on the bar itself: the keys go on to its tab stop.
void CFunctionBar::OnSetFocus(CWnd*)
{
    // Run first, so the focus never lands on a hidden or disabled button.
    KeepTabStop();
    FocusButton(TabStop());
}

// The arrows go round the bar's buttons in reading order.
void CFunctionBar::MoveKeys(HWND from, int step)
{
    const std::vector<HWND> buttons = KeyButtons();
    const int n = static_cast<int>(buttons.size());
    // If from is not in the list, at equals n and nothing moves.
    const int at = static_cast<int>(std::find(buttons.begin(), buttons.end(), from) - buttons.begin());
    // Wraps in both directions. With 5 buttons at index 0 and a step of -1, ((-1) % 5 + 5) % 5 =
    // 4, which is the last button.
    if (at < n)
        FocusButton(buttons[static_cast<size_t>(((at + step) % n + n) % n)]);
}

BOOL CFunctionBar::PreTranslateMessage(MSG* msg)
{
    // Only keys sent to the bar's own children are handled here.
    if (msg->message == WM_KEYDOWN && ::GetParent(msg->hwnd) == m_hWnd)
        switch (msg->wParam) {
        case VK_UP:
        case VK_LEFT: MoveKeys(msg->hwnd, -1); return TRUE;
        case VK_DOWN:
        case VK_RIGHT: MoveKeys(msg->hwnd, 1); return TRUE;
        case VK_ESCAPE:
            if (CWnd* view = GetParent())
                view->SetFocus();
            return TRUE;
        case VK_TAB:
            // Tab goes on from the focused button, out of the bar.
            SetTabStop(msg->hwnd);
            break;
        default: break;
        }
    return CWnd::PreTranslateMessage(msg);
}

BOOL CFunctionBar::OnEraseBkgnd(CDC*)
{
    // A nonzero return skips the default erase.
    return TRUE;  // the paint covers the whole bar
}

void CFunctionBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_compact)
        DrawCompactBackground(&dc, client);
    else
        DrawNormalBackground(&dc, client);
}

void CFunctionBar::DrawNormalBackground(CDC* dc, const RECT& client)
{
    dc->FillRect(&client, &theAppSettings.m_skinBrush);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A fixed 1300-pixel run gives 100 squares of 10 by 10 pixels on each edge, one every 13
    // pixels starting at y = 2, regardless of the client height.
    for (int y = 2; y < 1300; y += 13) {
        dc->FillSolidRect(3, y, 10, 10, face);
        dc->FillSolidRect(client.right - 13, y, 10, 10, face);
    }
}

// Darker without a photo, and over a shorter run.
void CFunctionBar::DrawCompactBackground(CDC* dc, const RECT& client)
{
    const BOOL pixels = thePhotoDocument.IsLoaded();
    // Below the run, the clamped step fills every row with the end colour.
    const int run = pixels ? 300 : 200;
    const COLORREF top = pixels ? RGB(0x96, 0x96, 0x96) : RGB(0x64, 0x64, 0x64);
    const COLORREF stripTop = pixels ? RGB(0xC8, 0xC8, 0xC8) : RGB(0x8C, 0x8C, 0x8C);
    // The rightmost 4 pixels get their own lighter gradient.
    const int strip = client.right - 4;
    for (int y = client.top; y < client.bottom; ++y) {
        const int step = y < run ? y : run;
        // With a photo at y = 100, each channel is 150 + (240 - 150) * 100 / 300 = 180.
        dc->FillSolidRect(0, y, strip, 1, Mix(top, RGB(0xF0, 0xF0, 0xF0), step, run));
        dc->FillSolidRect(strip, y, 4, 1, Mix(stripTop, RGB(0xFF, 0xFF, 0xFF), step, run));
    }
}
