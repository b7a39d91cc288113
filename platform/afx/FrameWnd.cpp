/*
 * Runs a top-level frame window. LoadFrame takes the title, icon, menu and accelerators from one
 * resource id and passes them to Create, which makes the window through CreateEx. OnCreate then
 * records the starting menu so that OnDestroy can free it. Each WM_SIZE that is not a minimize
 * calls RecalcLayout, which stacks the visible control bars along the edges and gives the rest of
 * the client area to the AFX_IDW_PANE_FIRST child. Update handlers set each menu item's state
 * before a pop-up opens, and OnCommand asks them again before it runs a menu or accelerator
 * command. PostNcDestroy deletes the object, so frames must be created with new.
 */
#include "platform/afx/FrameWnd.h"

#include "platform/afx/Resources.h"
#include "platform/afx/ToolBar.h"
#include "platform/afx/WinApp.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Only asks whether a command is enabled now.
class CTestCmdUI : public CCmdUI {
public:
    // Starts TRUE, so a command whose update handler never calls Enable, or that has no handler,
    // counts as enabled and OnCommand lets it run.
    BOOL m_bEnabled = TRUE;
    // Only the enabled state is recorded. Check, radio and text requests are ignored, because
    // OnCommand needs nothing else.
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};

}  // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_INITMENU()
    ON_WM_INITMENUPOPUP()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// A class is registered only when the caller gave none. The client edge is added in every case,
// even when the caller chose its own class.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)));
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

// The menu is loaded before the window exists, because CreateEx needs it as an argument. If it
// cannot be loaded, the call fails before any window is made.
BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext*)
{
    HMENU menu = nullptr;
    if (lpszMenuName) {
        menu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
        if (!menu) {
            // PostNcDestroy deletes this object. After FALSE from a missing menu, the caller's
            // pointer no longer names a live frame.
            PostNcDestroy();
            return FALSE;
        }
    }
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    // rectDefault lets the system place and size the window.
    const bool useDefault = rect.left == CW_USEDEFAULT;
    const int x = useDefault ? CW_USEDEFAULT : rect.left;
    const int y = useDefault ? CW_USEDEFAULT : rect.top;
    const int cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, qlafx::HwndOf(pParentWnd), menu)) {
        // A menu that a permanent CMenu wraps belongs to that wrapper, so only an unwrapped menu
        // is destroyed here.
        if (menu && !CMenu::FromHandlePermanent(menu))
            ::DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

// The order matters: the class must carry the icon before Create uses it, and the accelerators are
// loaded before the window can receive keys. The same resource id names the menu that Create
// loads.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString title;
    if (const char* text = qlafx::FindString(nIDResource)) {
        std::string s(text);
        // The title is the text before the first newline: "Editor\nDocument" gives "Editor". A
        // string with no newline makes find return npos, and substr then keeps the whole string.
        title = CString(s.substr(0, s.find('\n')).c_str());
    }
    HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)), icon);
    // The result is ignored, so a resource without an accelerator table does not make LoadFrame
    // fail.
    LoadAccelTable(MAKEINTRESOURCE(nIDResource));
    if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext))
        return FALSE;
    m_strTitle = title;
    if (icon)
        SetIcon(icon, TRUE);
    // With no documents, OnUpdateFrameTitle just sets the window text to m_strTitle, whatever the
    // flag is.
    OnUpdateFrameTitle((dwDefaultStyle & FWS_ADDTOTITLE) != 0);
    // Every descendant, not only the direct children, gets WM_INITIALUPDATE, but only when no
    // create context was passed.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName)
{
    // The first table loaded stays. A second call returns FALSE and leaves m_hAccelTable
    // unchanged.
    if (m_hAccelTable)
        return FALSE;
    m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), lpszResourceName);
    return m_hAccelTable != nullptr;
}

void CFrameWnd::SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : ""; }
CString CFrameWnd::GetTitle() const { return m_strTitle; }

// Without documents the title is the frame's own.
void CFrameWnd::OnUpdateFrameTitle(BOOL) { SetWindowText(m_strTitle); }

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 means "choose": a minimized frame is restored, and any other frame is simply shown.
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // This is the menu that CreateEx attached. OnDestroy frees it, unless a permanent CMenu owns
    // it.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return 0;
}

void CFrameWnd::OnDestroy()
{
    // The window's menu goes with it when it is the one it was made with;
    // a menu the program set is its own (its CMenu destroys it).
    ::SetMenu(m_hWnd, nullptr);
    // The menu was detached from the window just above, so destroying the window will not free it;
    // this call does. Clearing the member stops a later pass from freeing it twice.
    if (m_hMenuDefault && !CMenu::FromHandlePermanent(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = nullptr;
    CWnd::OnDestroy();
}

// Closing destroys the window with no further question; PostNcDestroy then deletes the object.
void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // When minimized, the client area has no size, so a layout then would squeeze every bar and
    // the pane to nothing. The WM_SIZE sent on restore lays them out again.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // Focus goes straight on to the view pane when there is one, so the frame itself does not keep
    // the keyboard.
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        pane->SetFocus();
        return;
    }
    CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnInitMenu(CMenu*) { Default(); }

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    // The system menu's items are never sent to update handlers.
    if (bSysMenu || !pPopupMenu)
        return;
    UpdateMenuItems(pPopupMenu);
}

// The loop walks the pop-up by index, and the index can move, because a handler may insert or
// delete items while its own item is being updated.
void CFrameWnd::UpdateMenuItems(CMenu* pPopupMenu)
{
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // separator
        // An ID of 0xFFFFFFFF marks an item that opens a submenu; the state of that submenu's
        // first item decides the item's state.
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A pop-up item: its first item's handler may set it (never
            // disabled for lack of a handler).
            state.m_pSubMenu = pPopupMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // Items with no handler are grayed only when m_bAutoMenuEnable is set and the ID is
            // below 0xF000. IDs at or above it are never grayed here.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // A handler may have removed or added items.
        const UINT count = pPopupMenu->GetMenuItemCount();
        // Example: there were 5 items, and at index 3 a handler removed 2, leaving 3. The index
        // falls back to 1, then moves past any items that still carry the ID just updated, and the
        // loop's increment goes on from there. When items were added, only the limit grows.
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count && pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // When lParam is 0, the command comes from a menu (code 0) or an accelerator (code 1). Control
    // notifications carry a window handle and skip the check.
    const UINT nID = LOWORD(static_cast<DWORD>(wParam));
    const UINT nCode = HIWORD(static_cast<DWORD>(wParam));
    if (lParam == 0 && (nCode == 0 || nCode == 1)) {
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        // The query goes through OnCmdMsg, so update handlers in both the frame and the
        // application can disable the command.
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // Returning TRUE tells the caller that the message was handled, so a disabled command is
        // silently dropped.
        if (!state.m_bEnabled)
            return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The frame's own message map is tried first, then the application's.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return FALSE;
}

void CFrameWnd::GetKeyboardPanes(std::vector<HWND>& panes) const
{
    // Only direct children are listed, in Z order; hidden or disabled ones are left out.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h) && ::IsWindowEnabled(h))
            panes.push_back(h);
}

// F6 (Shift+F6 back) moves the keyboard to the frame's next pane: its tool
// bars and its view, as on the desktop. The focus is in the innermost pane
// that holds it.
static bool MoveToNextPane(const CFrameWnd& frame, bool back)
{
    std::vector<HWND> panes;
    frame.GetKeyboardPanes(panes);
    int at = -1;
    const HWND focus = ::GetFocus();
    for (int i = 0; focus && i < static_cast<int>(panes.size()); ++i) {
        const HWND h = panes[static_cast<std::size_t>(i)];
        // A later pane replaces the one found so far only if it lies inside it. The innermost pane
        // that holds the focus therefore wins, whatever order the panes come in.
        if ((h == focus || ::IsChild(h, focus)) && (at < 0 || ::IsChild(panes[static_cast<std::size_t>(at)], h)))
            at = i;
    }
    const int n = static_cast<int>(panes.size());
    // With no focus in any pane, or fewer than two panes, the result is false, and the F6 key goes
    // on to normal processing.
    if (at < 0 || n < 2)
        return false;
    ::SetFocus(panes[static_cast<std::size_t>(((at + (back ? -1 : 1)) % n + n) % n)]);
    return true;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators come before everything else, including F6 handling, for every key message.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable &&
        ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    // A negative GetKeyState means the key is down. Ctrl+F6 is therefore left alone, and Shift+F6
    // moves backward. Keys aimed at windows outside the frame are ignored.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == static_cast<WPARAM>(VK_F6) && ::GetKeyState(VK_CONTROL) >= 0 &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && MoveToNextPane(*this, ::GetKeyState(VK_SHIFT) < 0))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The flag makes any nested call, for instance from a handler run while a bar is moved, return
    // at once instead of laying out a second time.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    CRect area;
    GetClientRect(&area);
    // The bars start below the menu bar, because here the menu bar takes space inside the client
    // area.
    area.top += qlafx::MenuBarHeight(m_hWnd);
    // Bars are placed in the children's Z order, and each takes a strip from what remains, so an
    // earlier bar lies nearer the frame's edge.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
        if (!bar || !(bar->GetStyle() & WS_VISIBLE))
            continue;
        const DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
        if (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) {
            // Example: the area is 100 high and a top bar wants 28. It goes at y=0, height 28, and
            // the area then starts at 28. A bottom bar wanting 20 goes at y=80, and the area ends
            // at 80. When only 10 rows remain, a bar wanting 28 gets 10.
            const int depth = std::min<int>(bar->CalcFixedLayout(TRUE, TRUE).cy, std::max(0, area.Height()));
            const int y = (align & CBRS_ALIGN_TOP) ? area.top : area.bottom - depth;
            bar->MoveWindow(area.left, y, area.Width(), depth);
            if (align & CBRS_ALIGN_TOP)
                area.top += depth;
            else
                area.bottom -= depth;
        } else if (align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) {
            const int depth = std::min<int>(bar->CalcFixedLayout(TRUE, FALSE).cx, std::max(0, area.Width()));
            const int x = (align & CBRS_ALIGN_LEFT) ? area.left : area.right - depth;
            bar->MoveWindow(x, area.top, depth, area.Height());
            if (align & CBRS_ALIGN_LEFT)
                area.left += depth;
            else
                area.right -= depth;
        }
    }
    // The pane gets whatever rectangle is left, with its width and height kept at zero or more.
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST))
        pane->MoveWindow(area.left, area.top, std::max(0, area.Width()), std::max(0, area.Height()));
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }

// Where a bar sits comes from its own CBRS_ALIGN style. Docking here only records this frame as
// the bar's dock site and lays the frame out again.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT)
{
    if (!pBar)
        return;
    pBar->m_pDockSite = this;
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar)
        return;
    // SW_SHOWNOACTIVATE shows the bar without taking focus from the pane.
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
}

// The result is null when no child has that ID or the child is not a CControlBar.
CControlBar* CFrameWnd::GetControlBar(UINT nID) { return DYNAMIC_DOWNCAST(CControlBar, GetDlgItem(static_cast<int>(nID))); }

// The tip is the text after the first newline of the string whose id is the notification's idFrom.
// For "Open a file\nOpen" the tip is "Open". A string with no newline, or an idFrom of 0, gives an
// empty tip.
BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTTDISPINFO*>(pNMHDR);
    char full[256] = "";
    if (pNMHDR->idFrom)
        ::LoadString(AfxGetResourceHandle(), static_cast<UINT>(pNMHDR->idFrom), full, sizeof full);
    const char* tip = std::strchr(full, '\n');
    // The text is copied into szText and cut to fit its size. lpszText is cleared just below.
    std::snprintf(info->szText, sizeof info->szText, "%s", tip ? tip + 1 : "");
    info->lpszText = nullptr;
    if (pResult)
        *pResult = 0;
    return TRUE;
}
