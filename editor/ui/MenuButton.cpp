/*
 * An image button whose click, or Space or Return, shows the first pop-up of a loaded menu at the
 * button's top-right corner. The chosen command goes to the main window, or to the parent when
 * there is no main window. Create loads the menu and lets m_fill adjust it. DropMenu runs the
 * modal pop-up, and m_swallowClick links a click to the menu it closed.
 */
#include "editor/ui/MenuButton.h"

#include "platform/afx/WinApp.h"

BEGIN_MESSAGE_MAP(CMenuButton, CImgButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CMenuButton::Create(const RECT& rect, CWnd* parent, UINT id, LPCSTR faceFile, int menuId)
{
    m_owner = AfxGetMainWnd() ? AfxGetMainWnd() : parent;
    m_menuId = menuId;
    if (m_menu.LoadMenu(static_cast<UINT>(menuId))) {
        for (UINT toolbar : {128u, 134u, 365u})
            m_menu.LoadToolbarImages(toolbar);
        if (m_fill)
            m_fill(GetPopupMenu());
    }
    return CImgButton::Create("", rect, parent, id, faceFile, "", 0);
}

void CMenuButton::OnLButtonDown(UINT, CPoint)
{
    if (m_swallowClick) {
        m_swallowClick = 0;
        return;
    }
    if (!DropMenu())
        return;
    CRect r;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    GetWindowRect(&r);
    m_swallowClick = r.PtInRect(cursor) ? 1 : 0;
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
    m_popup = GetPopupMenu();
    if (!m_popup)
        return false;
    CRect r;
    GetWindowRect(&r);
    SetState(TRUE);
    // TrackPopupMenu blocks until the menu closes, so the pushed look lasts exactly that long.
    // Commands go to m_owner.
    m_popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.right, r.top, m_owner ? m_owner : GetParent());
    SetState(FALSE);
    Invalidate(FALSE);
    m_popup = nullptr;
    return true;
}
