/*
 * A picture button that, on a click or on Space or Return, loads menu resource m_menuId and shows
 * its first pop-up at the button's top-right corner, pressed in while the menu is open. The chosen
 * command goes to m_pOwner, or to the top-level parent if there is none, unless m_track replaces
 * the tracking. m_closedOverButton links the handlers: a menu closed by clicking on the button
 * sets it, and the next button-down is then swallowed instead of reopening the menu.
 */
#include "album/shell/MenuButton.h"

#include "platform/afx/WinApp.h"

namespace shelf {

BEGIN_MESSAGE_MAP(CMenuButton, CImgButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CMenuButton::Create(const RECT& rect, CWnd* parent, UINT id, LPCSTR faceFile, UINT menuId, LPCSTR tipText)
{
    // The owner is the application's main window, so the menu's commands reach it.
    m_closedOverButton = 0;
    m_pPopup = nullptr;
    m_pOwner = AfxGetMainWnd();
    m_menuId = menuId;
    return CImgButton::Create("", rect, parent, id, faceFile, tipText, 1);
}

void CMenuButton::OnLButtonDown(UINT, CPoint)
{
    if (m_closedOverButton) {
        m_closedOverButton = 0;
        return;
    }
    if (!DropMenu())
        return;
    CRect window;
    GetWindowRect(&window);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Tracking is modal, so this runs after the menu has closed. A cursor over the button means
    // the closing click is about to arrive here again.
    m_closedOverButton = PtInRect(&window, cursor) ? 1 : 0;
}

// Space and Return drop the menu as a click does.
void CMenuButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE || nChar == VK_RETURN)
        DropMenu();
    else
        CImgButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

bool CMenuButton::DropMenu()
{
    if (!m_menu.LoadMenu(m_menuId))
        return false;
    // These are shared statics, and nothing here resets them, so they remain set for other bitmap
    // menus too.
    CBitmapMenu::s_flatStyleSameColours = 1;
    CBitmapMenu::s_flatStyleOtherColours = 1;
    m_pPopup = m_menu.GetSubMenu(0);
    const bool dropped = m_pPopup != nullptr;
    if (dropped) {
        SendMessage(BM_SETSTATE, 1);
        RedrawWindow();
        CRect window;
        GetWindowRect(&window);
        CWnd* owner = m_pOwner ? m_pOwner : GetTopLevelParent();
        // Whatever command m_track returns is not used here.
        if (m_track)
            m_track(m_pPopup, window.right, window.top);
        else
            m_pPopup->TrackPopupMenu(TPM_RIGHTBUTTON, window.right, window.top, owner);
        SendMessage(BM_SETSTATE, 0);
        RedrawWindow();
    }
    // The menu is loaded again on each drop and destroyed afterwards, including when it has no
    // pop-up.
    m_pPopup = nullptr;
    m_menu.DestroyMenu();
    return dropped;
}

void CMenuButton::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_closedOverButton = 0;
    CImgButton::OnLButtonUp(nFlags, point);
}

} // namespace shelf
