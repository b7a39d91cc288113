/*
 * Gives the album's dialogs their painted look. SkinCtlColor, called for each WM_CTLCOLOR, turns
 * plain push buttons into CButtonST subclasses the first time they are coloured and paints
 * non-edit controls over the album's pattern brush. The dialog owns those buttons in
 * m_ownedControls and deletes them when it is destroyed. EraseSkinnedBackground draws the grey
 * rim, the pattern and a 3D edge. CSkinDialog wires both together and, when asked, shows the main
 * window's backdrop while it is open, hiding it again in its destructor.
 */
#include "album/shell/SkinDialog.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/BackdropWnd.h"
#include "album/shell/ButtonST.h"
#include "album/shell/ImgButton.h"
#include "editor/ui/SkinDialog.h"
#include "platform/afx/DC.h"

#include <cstring>

namespace shelf {

IMPLEMENT_DYNAMIC(CSkinDialog, CDialog)

BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

bool isPlainPushButton(CWnd* control)
{
    // The class name is read into 16 characters; "Button" fits, and a longer name is cut short and
    // never compares equal.
    char name[16] = {};
    ::GetClassName(control->m_hWnd, name, sizeof name);
    // Masking with 0xFF keeps flags such as BS_LEFTTEXT, BS_ICON and BS_BITMAP. A push button
    // carrying one of them does not match and keeps its own look.
    const DWORD type = control->GetStyle() & 0xFF;
    return std::strcmp(name, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

} // namespace

HBRUSH SkinCtlColor(CDC* dc, CWnd* control, UINT kind, HBRUSH base, std::vector<CWnd*>& owned)
{
    if (kind == CTLCOLOR_EDIT)
        return base;
    if (kind == CTLCOLOR_BTN && control && isPlainPushButton(control) &&
        !skin::IsSkinnedOrOwned(owned, control->m_hWnd)) {
        auto* button = new CButtonST;
        button->m_flatFocus = 1; // the keyboard's place shows on the flat face too
        // Only a button that was actually subclassed goes into owned; the dialog's destructor
        // deletes exactly those.
        if (button->SubclassWindow(control->m_hWnd))
            owned.push_back(button);
        else
            delete button;
    }
    if (kind == CTLCOLOR_STATIC)
        dc->SetTextColor(CSkinDialog::kStaticText);
    // Without the album or its pattern brush, controls keep the brush the dialog's base handler
    // gave.
    if (!theAlbum || !theAlbum->m_patternBrush.GetSafeHandle())
        return base;
    dc->SelectObject(&theAlbum->m_patternBrush);
    // Transparent text lets the pattern show behind static text and buttons.
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(theAlbum->m_patternBrush.GetSafeHandle());
}

void EraseSkinnedBackground(CWnd* window, CDC* dc)
{
    CRect client;
    window->GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(192, 192, 192));
    client.DeflateRect(2, 2);
    if (theAlbum && theAlbum->m_patternBrush.GetSafeHandle())
        dc->FillRect(&client, &theAlbum->m_patternBrush);
    dc->Draw3dRect(&client, RGB(240, 240, 240), RGB(140, 140, 140));
}

CSkinDialog::CSkinDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_pParentWnd(parent) {}

CSkinDialog::~CSkinDialog()
{
    for (CWnd* control : m_ownedControls)
        delete control;
    m_ownedControls.clear();
    if (m_backdropShown && CBackdropWnd::s_main)
        CBackdropWnd::s_main->Hide();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSkinDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_wantBackdrop && theAlbum && theAlbum->m_bPopBlur && CBackdropWnd::s_main)
        m_backdropShown = CBackdropWnd::s_main->ShowOverMainWnd();
    return TRUE;
}

HBRUSH CSkinDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return SkinCtlColor(pDC, pWnd, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor), m_ownedControls);
}

BOOL CSkinDialog::OnEraseBkgnd(CDC* pDC)
{
    // The default erase runs first; the skin is then painted over all of it.
    Default();
    EraseSkinnedBackground(this, pDC);
    return TRUE;
}

void CSkinDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Resizing repaints and erases everything, so the rim and the 3D edge are drawn again at the
    // new size.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

} // namespace shelf
