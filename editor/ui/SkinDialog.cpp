/*
 * Gives a dialog a skinned look: the background and most control colours come from the shared skin
 * brush in theAppSettings. The first colour request from each push button, check box or radio
 * button swaps in a skinned control object. Those objects are kept in m_ownedControls and deleted
 * with the dialog, and IsSkinnedOrOwned stops a control from being taken over twice, since
 * WM_CTLCOLOR arrives on every repaint. An optional backdrop is shown through the g_showBackdrop
 * hook in OnInitDialog and hidden through g_hideBackdrop in the destructor, which also hides the
 * shared hint window.
 */
#include "editor/ui/SkinDialog.h"

#include "editor/ui/AppSettings.h"
#include "editor/ui/ButtonST.h"
#include "editor/ui/HintWnd.h"
#include "editor/ui/TwoStatusCheck.h"
#include "platform/afx/DC.h"

#include <algorithm>
#include <cstring>

// Hooks set elsewhere; while either is null, no backdrop is shown or hidden, and the show hook's
// result is kept as whether one was shown.
int (*g_showBackdrop)() = nullptr;
void (*g_hideBackdrop)() = nullptr;

IMPLEMENT_DYNAMIC(CSkinDialog, CDialog)

BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kHandCursorId = 131;
constexpr COLORREF kStaticText = RGB(100, 100, 128);

bool IsButtonClass(HWND hwnd)
{
    // A 16-byte buffer is enough to compare with "Button"; a longer class name comes back cut and
    // so never matches.
    char name[16] = {};
    ::GetClassName(hwnd, name, sizeof name);
    return std::strcmp(name, "Button") == 0;
}

// Deletes control when it could not take the window over.
void Adopt(std::vector<CWnd*>& owned, CWnd* control, HWND hwnd)
{
    // On success the object joins the owned list and lives until the dialog's destructor deletes
    // it.
    if (control->SubclassWindow(hwnd))
        owned.push_back(control);
    else
        delete control;
}

}  // namespace

namespace skin {

bool IsSkinnedOrOwned(const std::vector<CWnd*>& owned, HWND hwnd)
{
    // A window that already has a permanent MFC object, whether made through MFC or taken over
    // earlier, is left alone.
    if (CWnd::FromHandlePermanent(hwnd))
        return true;
    return std::any_of(owned.begin(), owned.end(), [hwnd](CWnd* w) { return w->m_hWnd == hwnd; });
}

void SubclassPushButton(std::vector<CWnd*>& owned, HWND hwnd)
{
    auto* button = new CButtonST;
    button->m_flatFocus = 1;  // the keyboard's place shows on the flat face too
    button->SetSkinBackground(&theAppSettings.m_skinBrush);
    button->SetHoverCursor(static_cast<int>(kHandCursorId));
    Adopt(owned, button, hwnd);
}

HBRUSH SkinBrushFor(CDC* dc)
{
    // The brush is selected and the text background made transparent, so captions are drawn over
    // the skin.
    dc->SelectObject(&theAppSettings.m_skinBrush);
    dc->SetBkMode(TRANSPARENT);
    return theAppSettings.m_skinBrush;
}

}  // namespace skin

CSkinDialog::CSkinDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CSkinDialog::~CSkinDialog()
{
    // Deletes each replacement control that SkinButton adopted.
    for (CWnd* control : m_ownedControls)
        delete control;
    m_ownedControls.clear();
    if (m_backdropShown && g_hideBackdrop)
        g_hideBackdrop();
    if (g_hintWnd && g_hintWnd->m_hWnd)
        CHintWnd::HideWnd(g_hintWnd);
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSkinDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The backdrop needs all three: the dialog's own wish, the m_popBlur setting and a set hook;
    // m_backdropShown keeps the hook's answer so the destructor hides only what was shown.
    if (m_wantBackdrop && theAppSettings.m_popBlur && g_showBackdrop)
        m_backdropShown = g_showBackdrop();
    return TRUE;
}

int CSkinDialog::GetCaptionHeightDelta()
{
    // How much taller the system caption is than 25 pixels, never negative; a caption of 31 gives
    // 6, one of 22 gives 0.
    return std::max(::GetSystemMetrics(SM_CYCAPTION) - 25, 0);
}

void CSkinDialog::SkinButton(CWnd* child)
{
    const HWND hwnd = child->m_hWnd;
    if (skin::IsSkinnedOrOwned(m_ownedControls, hwnd))
        return;
    // Types not listed, such as group boxes, fall to default and keep their own look.
    switch (child->GetStyle() & 0xFF) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        skin::SubclassPushButton(m_ownedControls, hwnd);
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* check = new CTwoStatusCheck;
        const DWORD type = child->GetStyle() & 0xFF;
        // Radio types get the radio look; check boxes and radio buttons both become
        // CTwoStatusCheck.
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            check->SetRadio();
        Adopt(m_ownedControls, check, hwnd);
        break;
    }
    default:
        break;
    }
}

HBRUSH CSkinDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH base = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Edit and list box colours stay the dialog's defaults.
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX)
        return base;
    // A button is taken over lazily, on its first colour request, and still receives the skin
    // brush.
    if (pWnd && IsButtonClass(pWnd->m_hWnd))
        SkinButton(pWnd);
    else if (nCtlColor == CTLCOLOR_STATIC)
        pDC->SetTextColor(kStaticText);
    return skin::SkinBrushFor(pDC);
}

BOOL CSkinDialog::OnEraseBkgnd(CDC* pDC)
{
    // The standard erase runs first; the skin fill and the 3D frame then paint over the whole
    // client area.
    Default();
    RECT client;
    GetClientRect(&client);
    pDC->FillRect(&client, &theAppSettings.m_skinBrush);
    pDC->Draw3dRect(&client, RGB(240, 240, 240), RGB(140, 140, 140));
    return TRUE;
}

void CSkinDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Redraws at once with erase, so the frame drawn at the old client edges is replaced.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}
