/*
 * Property pages and a sheet that hosts them, built from this layer's dialog templates. DoModal
 * gives the sheet a generated template of buttons, OnInitDialog adds a tab row for non-wizards,
 * Layout sizes everything from the largest page template, and Activate creates each page on first
 * use as a child dialog placed in m_pageRect. m_nActive is -1 until the first activation, and
 * until then the start page in m_psh stands for the active one. Button clicks, tab notifications
 * and PSM_ messages all end in Activate, WizardStep, ApplyAll or OnCancel, and pages report edits
 * back through SetModified.
 */
#include "platform/afx/PropertySheet.h"

#include "platform/afx/CommCtrl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

void InsertTab(HWND tab, size_t index, const CString& title)
{
    // Only the text is set, with no image (-1); TCM_INSERTITEM copies the text, so callers may
    // pass a temporary title.
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(title.GetString()), 0, -1, 0};
    ::SendMessage(tab, TCM_INSERTITEM, index, reinterpret_cast<LPARAM>(&item));
}

// Dialog units of the sheet's own font to pixels.
RECT DluRect(HWND dlg, int l, int t, int r, int b)
{
    // MapDialogRect converts each of the four values on its own, so Layout packs a margin into
    // left/top and a button size into right/bottom; with horizontal base units of 6, 50 DLU
    // becomes 75 pixels.
    RECT rc{l, t, r, b};
    ::MapDialogRect(dlg, &rc);
    return rc;
}

HWND Item(HWND dlg, UINT id) { return ::GetDlgItem(dlg, static_cast<int>(id)); }

void Place(HWND w, int x, int y, int cx, int cy)
{
    // Absent controls come back as null handles and are skipped, so Layout can place buttons a
    // template leaves out, such as Help without PSH_HASHELP.
    if (w)
        ::MoveWindow(w, x, y, cx, cy, TRUE);
}

}  // namespace

// ---- CPropertyPage ----

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage() { m_psp.dwSize = sizeof(PROPSHEETPAGE); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption)
{
    m_psp.dwSize = sizeof(PROPSHEETPAGE);
    m_psp.pszTemplate = MAKEINTRESOURCE(nIDTemplate);
    // A zero caption ID leaves m_strCaption empty, so GetTitle falls back to the template's
    // caption.
    if (nIDCaption)
        m_strCaption.LoadString(nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

CString CPropertyPage::GetTitle() const
{
    // Title order: an explicit pszTitle flagged with PSP_USETITLE, then the caption loaded in the
    // constructor, then the caption of the page's template, else an empty string.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return m_psp.pszTitle;
    if (!m_strCaption.IsEmpty())
        return m_strCaption;
    const qlafx::DialogTemplate* tmpl = qlafx::FindDialog(m_nIDTemplate);
    return tmpl && tmpl->caption ? tmpl->caption : "";
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    const qlafx::DialogTemplate* tmpl = qlafx::FindDialog(m_nIDTemplate);
    // Without a registered template the page cannot exist; the failure is logged and Activate or
    // the tab switch then gives up on this page.
    if (!tmpl) {
        std::fprintf(stderr, "qlafx: no dialog template %u for a property page\n", m_nIDTemplate);
        return FALSE;
    }
    // A page is a borderless child of the sheet, whatever its template says.
    qlafx::DialogTemplate child = *tmpl;
    // Popup, frame, centering and visibility bits are stripped and WS_CHILD | DS_CONTROL added, so
    // the page sits inside the sheet and takes part in its dialog navigation; it stays hidden
    // until Activate shows it.
    child.style = (tmpl->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED |
                                   DS_MODALFRAME | DS_CENTER | DS_SYSMODAL)) |
                  WS_CHILD | DS_CONTROL;
    // WS_EX_CONTROLPARENT lets Tab move from the sheet's buttons into the page's controls and
    // back.
    child.exStyle = (tmpl->exStyle & ~static_cast<DWORD>(WS_EX_DLGMODALFRAME)) | WS_EX_CONTROLPARENT;
    // The origin is zeroed because Activate moves the page into m_pageRect right after creation.
    child.x = 0;
    child.y = 0;
    m_pSheet = sheet;
    // Each new window starts over, so its first OnSetActive skips refreshing the controls.
    m_bFirstSetActive = TRUE;
    return CreateIndirect(&child, sheet);
}

CPropertySheet* CPropertyPage::GetSheet() const { return m_pSheet; }

BOOL CPropertyPage::OnSetActive()
{
    // Later activations refresh the controls from member data with UpdateData(FALSE); a FALSE
    // return from an override makes Activate refuse the page, or skip it in a wizard.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Dialog keys go to the sheet, whose default button is Next or OK.
BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

// Saving into members decides whether the page may be left: a FALSE here stops Activate, the tab
// change and ApplyAll.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnApply()
{
    // ApplyAll treats a FALSE from an override as a veto and stops before the remaining pages.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// Wizard results read by WizardStep: 0 moves to the adjacent page, -1 stays, any other value names
// the template ID of the page to go to.
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

void CPropertyPage::SetModified(BOOL bChanged)
{
    // The flag is kept even with no sheet window yet; once the sheet exists, its
    // PSM_CHANGED/PSM_UNCHANGED handling recounts the flags to enable or disable Apply.
    m_bChanged = bChanged;
    if (m_pSheet && m_pSheet->m_hWnd)
        m_pSheet->SendMessage(bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

// ---- CPropertySheet ----

IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption)
{
    CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption.LoadString(nIDCaption);
    CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet()
{
    if (m_hWnd)
        DestroyWindow();
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    m_pParentWnd = pParentWnd;
    m_psh.dwSize = sizeof(PROPSHEETHEADER);
    // Stored unchecked; OnInitDialog falls back to page 0 when it is out of range.
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A null page is ignored.
    if (!pPage)
        return;
    m_pages.push_back(pPage);
    // The page window is not made here; a live tabbed sheet only gets a new tab at the end,
    // matching the page's index in m_pages.
    if (m_hWnd && !IsWizard()) {
        if (CWnd* tab = GetTabControl())
            InsertTab(tab->m_hWnd, m_pages.size() - 1, pPage->GetTitle());
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage)
{
    // Out-of-range indexes, including -1 from RemovePage for a page not in the sheet, do nothing.
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    // The page going away hands over first: to the one before it, or to page 1 when removing page
    // 0. Example: active page 0 of three is removed; Activate(1) sets m_nActive to 1, the erase
    // shifts the pages, and the decrement below makes it 0 again.
    if (nPage == m_nActive && m_hWnd && GetPageCount() > 1)
        Activate(nPage == 0 ? 1 : nPage - 1, 0);
    m_pages.erase(m_pages.begin() + nPage);
    if (m_nActive > nPage)
        --m_nActive;
    // The removed page's window is destroyed; the page object itself is not deleted here.
    if (page->m_hWnd)
        page->DestroyWindow();
    if (m_hWnd && !IsWizard())
        if (CWnd* tab = GetTabControl()) {
            // Tabs are rebuilt from scratch because every index after the removed page shifted
            // down by one.
            tab->SendMessage(TCM_DELETEALLITEMS);
            for (size_t i = 0; i < m_pages.size(); ++i)
                InsertTab(tab->m_hWnd, i, m_pages[i]->GetTitle());
            tab->SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(m_nActive));
        }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    // Before the first activation m_nActive is -1, so the start page answers; an out-of-range
    // start gives null.
    return m_nActive >= 0 ? GetPage(m_nActive) : GetPage(static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const
{
    return m_nActive >= 0 ? m_nActive : static_cast<int>(m_psh.nStartPage);
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    // Without a window only the start page is recorded, after a range check; with one the change
    // goes through Activate with direction 0, so a page that refuses is not skipped over.
    if (!m_hWnd) {
        if (nPage < 0 || nPage >= GetPageCount())
            return FALSE;
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return Activate(nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Ctrl+Tab and Ctrl+PgDn forward, Ctrl+Shift+Tab and Ctrl+PgUp back, cycle a tabbed sheet of
    // two or more pages while Alt is up; GetKeyState is negative while a key is down.
    if (pMsg->message == WM_KEYDOWN && !IsWizard() && GetPageCount() > 1 && ::GetKeyState(VK_CONTROL) < 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
        int step = 0;
        if (pMsg->wParam == static_cast<WPARAM>(VK_TAB))
            step = ::GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
        else if (pMsg->wParam == static_cast<WPARAM>(VK_NEXT))
            step = 1;
        else if (pMsg->wParam == static_cast<WPARAM>(VK_PRIOR))
            step = -1;
        if (step) {
            const int n = GetPageCount();
            // Adding n before the modulo keeps stepping back from page 0 in range: with 3 pages,
            // (0 - 1 + 3) % 3 = 2. A page that refuses leaves the selection where it was.
            SetActivePage((GetActiveIndex() + step + n) % n);
            if (HWND tab = Item(m_hWnd, AFX_IDC_TAB_CONTROL)) {
                // Focus lands on the tab row with focus cues shown, and the key is consumed.
                qlafx::ShowKeyboardFocus(tab);
                ::SetFocus(tab);
            }
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

CWnd* CPropertySheet::GetTabControl() const
{
    HWND tab = m_hWnd ? Item(m_hWnd, AFX_IDC_TAB_CONTROL) : nullptr;
    return tab ? CWnd::FromHandle(tab) : nullptr;
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT)
{
    m_strCaption = lpszText;
    if (m_hWnd)
        SetWindowText(lpszText);
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    // Kept so ShowWizardButtons can apply the flags once the window exists, as OnInitDialog does.
    m_wizardButtons = dwFlags;
    if (m_hWnd && IsWizard())
        ShowWizardButtons();
}

void CPropertySheet::ShowWizardButtons()
{
    const DWORD f = m_wizardButtons;
    // Example: PSWIZB_BACK | PSWIZB_FINISH without PSH_WIZARDHASFINISH enables Back, hides Next,
    // shows an enabled Finish and makes it the default; PSWIZB_DISABLEDFINISH alone shows Finish
    // greyed and Back disabled.
    const bool finish = (f & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) || (m_psh.dwFlags & PSH_WIZARDHASFINISH);
    // Without PSH_WIZARDHASFINISH, Finish takes Next's place.
    const bool nextHidden = finish && !(m_psh.dwFlags & PSH_WIZARDHASFINISH);
    if (HWND back = Item(m_hWnd, ID_WIZBACK))
        ::EnableWindow(back, (f & PSWIZB_BACK) != 0);
    if (HWND next = Item(m_hWnd, ID_WIZNEXT)) {
        ::ShowWindow(next, nextHidden ? SW_HIDE : SW_SHOW);
        ::EnableWindow(next, (f & PSWIZB_NEXT) != 0);
    }
    if (HWND fin = Item(m_hWnd, ID_WIZFINISH)) {
        ::ShowWindow(fin, finish ? SW_SHOW : SW_HIDE);
        ::EnableWindow(fin, (f & PSWIZB_FINISH) != 0);
    }
    // Enter presses Finish when it has taken Next's place, else Next.
    SetDefID(nextHidden ? ID_WIZFINISH : ID_WIZNEXT);
}

BOOL CPropertySheet::PressButton(int nButton)
{
    static constexpr UINT kIds[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
    // nButton indexes kIds; anything outside it, or a sheet with no window, returns FALSE.
    if (!m_hWnd || nButton < 0 || nButton >= static_cast<int>(std::size(kIds)))
        return FALSE;
    const UINT id = kIds[nButton];
    // Posted rather than sent, so the click runs after the caller returns; WizardStep ignores it
    // if the button is hidden or disabled by then. A missing button gives a null lParam.
    return PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(Item(m_hWnd, id)));
}

SIZE CPropertySheet::PageSize() const
{
    // With no pages, or none with a template, the size is 0 by 0.
    SIZE size{0, 0};
    for (CPropertyPage* page : m_pages) {
        const qlafx::DialogTemplate* tmpl = qlafx::FindDialog(page->m_nIDTemplate);
        if (!tmpl)
            continue;
        // Each page converts with the font of its own template, as each template names its own
        // font.
        HFONT font = qlafx::CreateDialogFont(*tmpl);
        const SIZE base = qlafx::DialogBaseUnits(font);
        DeleteObject(font);
        // Dialog units to pixels, rounded to nearest: cx 200 with base.cx 7 gives (1400 + 2) / 4 =
        // 350; cy 150 with base.cy 14 gives (2100 + 4) / 8 = 263.
        size.cx = std::max<LONG>(size.cx, (tmpl->cx * base.cx + 2) / 4);
        size.cy = std::max<LONG>(size.cy, (tmpl->cy * base.cy + 4) / 8);
    }
    return size;
}

qlafx::DialogTemplate CPropertySheet::BuildTemplate() const
{
    constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // All controls start at 0,0 and the window at 200 by 150; Layout places and sizes them once
    // the window exists.
    qlafx::DialogTemplate t{0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
                            WS_EX_CONTROLPARENT, 0, 0, 200, 150, nullptr, "MS Shell Dlg", 8, {}};
    if (IsWizard()) {
        // The separator carries ID 0xFFFF, which Layout looks up to stretch it under the page.
        t.items.push_back({"Static", "", 0xFFFF, 0, 0, 10, 2, WS_VISIBLE | SS_ETCHEDHORZ});
        t.items.push_back({"Button", "< &Back", ID_WIZBACK, 0, 0, 50, 14, kButton});
        t.items.push_back({"Button", "&Next >", ID_WIZNEXT, 0, 0, 50, 14, kButton});
        t.items.push_back({"Button", "Finish", ID_WIZFINISH, 0, 0, 50, 14, kButton});
        t.items.push_back({"Button", "Cancel", IDCANCEL, 0, 0, 50, 14, kButton});
    } else {
        t.items.push_back({"Button", "OK", IDOK, 0, 0, 50, 14, kButton | BS_DEFPUSHBUTTON});
        t.items.push_back({"Button", "Cancel", IDCANCEL, 0, 0, 50, 14, kButton});
        // Apply starts disabled; the PSM_CHANGED handling enables it.
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
            t.items.push_back({"Button", "&Apply", ID_APPLY_NOW, 0, 0, 50, 14, kButton | WS_DISABLED});
    }
    if (m_psh.dwFlags & PSH_HASHELP)
        t.items.push_back({"Button", "Help", IDHELP, 0, 0, 50, 14, kButton});
    return t;
}

int CPropertySheet::DoModal()
{
    // The template lives in m_template and its caption points into m_strCaption, both members, so
    // both outlast CDialog::DoModal's use of them.
    m_template = std::make_unique<qlafx::DialogTemplate>(BuildTemplate());
    m_template->caption = m_strCaption.GetString();
    m_lpDialogTemplate = m_template.get();
    // -1 makes the first Activate run even for page 0 and makes GetActivePage fall back to the
    // start page until then.
    m_nActive = -1;
    const int result = CDialog::DoModal();
    m_lpDialogTemplate = nullptr;
    return result;
}

BOOL CPropertySheet::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!IsWizard()) {
        // The tab row is the common-controls tab control; without that class
        // the pages still switch through SetActivePage.
        HWND tab = ::CreateWindowEx(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                                    0, 0, 10, 10, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(AFX_IDC_TAB_CONTROL)),
                                    nullptr, nullptr);
        // If the tab control cannot be made, GetTabControl returns null and the rest of the code
        // skips the tab row; when it exists it takes the sheet's dialog font.
        if (tab) {
            ::SendMessage(tab, WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
            for (size_t i = 0; i < m_pages.size(); ++i)
                InsertTab(tab, i, m_pages[i]->GetTitle());
        }
    }
    // Layout comes after the tab row is made, since it places it, and before Activate, since pages
    // are moved into the m_pageRect it computes.
    Layout();
    CenterWindow();
    int start = static_cast<int>(m_psh.nStartPage);
    if (start < 0 || start >= GetPageCount())
        start = 0;
    // Wizard buttons are set before the first page activates, so that page's OnSetActive can
    // change them through SetWizardButtons.
    if (IsWizard())
        ShowWizardButtons();
    // A wizard passes direction 1, so a start page that refuses hands over to the next one.
    Activate(start, IsWizard() ? 1 : 0);
    // The person starts in the page, not on the sheet's buttons.
    CPropertyPage* page = GetActivePage();
    if (HWND first = page && page->m_hWnd ? ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE) : nullptr) {
        ::SetFocus(first);
        return FALSE;
    }
    return TRUE;
}

void CPropertySheet::Layout()
{
    const SIZE page = PageSize();
    const RECT margin = DluRect(m_hWnd, 7, 7, 50, 14);  // margin; button size in right/bottom
    const RECT gapRc = DluRect(m_hWnd, 4, 4, 0, 0);
    const int m = margin.left;
    const int bw = margin.right, bh = margin.bottom, gap = gapRc.left;

    int clientW = 0;
    int buttonsY = 0;
    std::vector<UINT> row;
    // Wizard: the page fills the top from the client origin, a 2-pixel separator lies one gap
    // below it and the button row one margin below that; the width fits at least four buttons.
    // Example with page.cx 300, bw 75, gap 6, m 11: max(300, 300 + 18 + 22) = 340.
    if (IsWizard()) {
        m_pageRect = RECT{0, 0, page.cx, page.cy};
        const int lineY = page.cy + gap;
        buttonsY = lineY + 2 + m;
        clientW = std::max<int>(page.cx, 4 * bw + 3 * gap + 2 * m);
        if (HWND line = Item(m_hWnd, 0xFFFF))
            Place(line, 0, lineY, clientW, 2);
        // Back and Next touch; Finish stands where Next is.
        int x = clientW - m - bw;
        // Buttons are placed from the right edge leftward: Help if present, Cancel, then Finish
        // and Next.
        if (m_psh.dwFlags & PSH_HASHELP) {
            Place(Item(m_hWnd, IDHELP), x, buttonsY, bw, bh);
            x -= bw + gap;
        }
        Place(Item(m_hWnd, IDCANCEL), x, buttonsY, bw, bh);
        x -= bw + gap;
        if (m_psh.dwFlags & PSH_WIZARDHASFINISH) {
            Place(Item(m_hWnd, ID_WIZFINISH), x, buttonsY, bw, bh);
            x -= bw + gap;
            Place(Item(m_hWnd, ID_WIZNEXT), x, buttonsY, bw, bh);
        } else {
            // Finish and Next share one slot; ShowWizardButtons shows just one of them.
            Place(Item(m_hWnd, ID_WIZFINISH), x, buttonsY, bw, bh);
            Place(Item(m_hWnd, ID_WIZNEXT), x, buttonsY, bw, bh);
        }
        // Back is one button width left of Next, with no gap, so the pair touch.
        Place(Item(m_hWnd, ID_WIZBACK), x - bw, buttonsY, bw, bh);
    } else {
        // The tab row's height, 14 DLU in pixels, sits above the page, which is inset 4 pixels
        // inside the tab control's frame.
        const int tabRow = DluRect(m_hWnd, 0, 14, 0, 0).top;
        m_pageRect = RECT{m + 4, m + tabRow + 4, m + 4 + page.cx, m + tabRow + 4 + page.cy};
        const RECT tab{m, m, m_pageRect.right + 4, m_pageRect.bottom + 4};
        if (HWND w = Item(m_hWnd, AFX_IDC_TAB_CONTROL))
            Place(w, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top);
        clientW = tab.right + m;
        buttonsY = tab.bottom + gap;
        int x = tab.right - bw;
        // Placed right to left, so the row reads OK, Cancel, Apply, Help, with absent buttons
        // leaving no hole.
        for (UINT id : {static_cast<UINT>(IDHELP), ID_APPLY_NOW, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDOK)}) {
            if (HWND w = Item(m_hWnd, id)) {
                Place(w, x, buttonsY, bw, bh);
                x -= bw + gap;
            }
        }
    }
    const int clientH = buttonsY + bh + m;
    RECT win{}, client{};
    GetWindowRect(&win);
    GetClientRect(&client);
    // Frame and caption are measured from the current window and client rectangles, so the resized
    // client area comes out exactly clientW by clientH.
    const int extraW = (win.right - win.left) - (client.right - client.left);
    const int extraH = (win.bottom - win.top) - (client.bottom - client.top);
    SetWindowPos(nullptr, 0, 0, clientW + extraW, clientH + extraH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPropertySheet::Activate(int nPage, int direction)
{
    // An out-of-range index fails, and the page already active succeeds without asking anyone.
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (nPage == m_nActive)
        return TRUE;
    CPropertyPage* old = m_nActive >= 0 ? GetPage(m_nActive) : nullptr;
    // The old page must first agree to be left; on refusal nothing changes.
    if (old && !old->OnKillActive())
        return FALSE;
    for (;;) {
        CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
        // Pages are created on first activation only; a page whose creation fails ends the
        // attempt.
        if (!page->m_hWnd && !page->CreatePage(this))
            return FALSE;
        // Moved without repainting, as it is shown only after it accepts.
        page->MoveWindow(&m_pageRect, FALSE);
        if (page->OnSetActive())
            break;
        // A wizard page that refuses is passed over the way the user went.
        nPage += direction;
        // Only a wizard moving in a direction skips; running off either end, or coming back onto
        // the current page, fails.
        if (!IsWizard() || direction == 0 || nPage < 0 || nPage >= GetPageCount())
            return FALSE;
        if (nPage == m_nActive)
            return FALSE;
    }
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    // Only after a page accepts is the old one hidden and m_nActive changed; every failure above
    // leaves the old page showing and active.
    if (old && old != page && old->m_hWnd)
        old->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    m_nActive = nPage;
    // A wizard without a caption of its own is titled by the page it shows.
    if (IsWizard() && m_strCaption.IsEmpty())
        SetWindowText(page->GetTitle());
    if (CWnd* tab = GetTabControl())
        tab->SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nPage));
    return TRUE;
}

void CPropertySheet::WizardStep(int button)
{
    CPropertyPage* page = GetActivePage();
    HWND w = Item(m_hWnd, static_cast<UINT>(button));
    // Clicks on missing, disabled or hidden buttons are dropped, which covers clicks posted by
    // PressButton.
    if (!page || !w || !::IsWindowEnabled(w) || !::IsWindowVisible(w))
        return;
    if (button == static_cast<int>(ID_WIZFINISH)) {
        // Finish ends the dialog with ID_WIZFINISH only when the page agrees.
        if (page->OnWizardFinish())
            EndDialog(ID_WIZFINISH);
        return;
    }
    const bool next = button == static_cast<int>(ID_WIZNEXT);
    const LRESULT r = next ? page->OnWizardNext() : page->OnWizardBack();
    // -1 from the page keeps it where it is.
    if (r == -1)
        return;
    int target = -1;
    if (r == 0) {
        // 0 means the adjacent page: from index 2, Next targets 3 and Back targets 1.
        target = m_nActive + (next ? 1 : -1);
    } else {
        // Any other result is a template ID; if several pages share it the last one wins, and an
        // unknown ID leaves target at -1 so nothing happens.
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_pages[static_cast<size_t>(i)]->m_nIDTemplate == static_cast<UINT>(r))
                target = i;
    }
    // The direction lets Activate skip pages that refuse, the same way the user is going.
    if (target >= 0 && target < GetPageCount())
        Activate(target, next ? 1 : -1);
}

BOOL CPropertySheet::ApplyAll()
{
    CPropertyPage* active = GetActivePage();
    // The active page first saves its controls; a refusal stops the whole apply.
    if (active && active->m_hWnd && !active->OnKillActive())
        return FALSE;
    for (CPropertyPage* page : m_pages) {
        // Pages never shown have no window and nothing to apply.
        if (!page->m_hWnd)
            continue;
        // The first page that refuses stops the loop, leaving its own and later pages' changed
        // flags set and Apply enabled.
        if (!page->OnApply())
            return FALSE;
        page->m_bChanged = FALSE;
    }
    // Apply is disabled only when every created page applied.
    if (HWND apply = Item(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(apply, FALSE);
    return TRUE;
}

void CPropertySheet::OnOK()
{
    // OK closes only when every page applied.
    if (ApplyAll())
        EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    CPropertyPage* active = GetActivePage();
    // The active page may veto the cancel; otherwise each created page is reset before the dialog
    // ends.
    if (active && active->m_hWnd && !active->OnQueryCancel())
        return;
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->OnReset();
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    // Wizard navigation and Apply are handled here; any other command, OK and Cancel among them,
    // goes to CDialog::OnCommand.
    if (code == BN_CLICKED) {
        if (IsWizard() && (id == ID_WIZBACK || id == ID_WIZNEXT || id == ID_WIZFINISH)) {
            WizardStep(static_cast<int>(id));
            return TRUE;
        }
        if (!IsWizard() && id == ID_APPLY_NOW) {
            ApplyAll();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == AFX_IDC_TAB_CONTROL) {
        if (hdr->code == TCN_SELCHANGING) {
            // The page that will not be left keeps the tab row where it is.
            CPropertyPage* active = GetActivePage();
            *pResult = active && active->m_hWnd && !active->OnKillActive();
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            // TCN_SELCHANGE arrives after the tab row has moved its selection, so the new index is
            // read from it.
            const int sel = static_cast<int>(::SendMessage(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            // The old page has been asked already (TCN_SELCHANGING).
            const int old = m_nActive;
            CPropertyPage* leaving = GetPage(old);
            // With no active page (m_nActive -1) or the same tab, nothing changes.
            if (leaving && sel != old) {
                CPropertyPage* page = GetPage(sel);
                if (page && (page->m_hWnd || page->CreatePage(this))) {
                    page->MoveWindow(&m_pageRect, FALSE);
                    // The new page may refuse; the tab row is then set back to the old index, and
                    // the old page, which already saved its data, stays shown.
                    if (page->OnSetActive()) {
                        leaving->ShowWindow(SW_HIDE);
                        page->ShowWindow(SW_SHOW);
                        m_nActive = sel;
                    } else {
                        ::SendMessage(hdr->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(old), 0);
                    }
                }
            }
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // PSM_ messages map onto the member functions, so a page or another window can drive the sheet
    // by message as well as by call.
    case PSM_SETWIZBUTTONS:
        SetWizardButtons(static_cast<DWORD>(lParam));
        return 0;
    case PSM_PRESSBUTTON:
        return PressButton(static_cast<int>(wParam));
    case PSM_SETCURSEL:
        return SetActivePage(static_cast<int>(wParam));
    case PSM_SETTITLE:
        SetTitle(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    // PSM_CHANGED enables Apply outright; PSM_UNCHANGED recounts the created pages' m_bChanged.
    // SetModified updates the sender's flag before sending, so with two changed pages, one calling
    // SetModified(FALSE) still leaves Apply enabled.
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        if (HWND apply = Item(m_hWnd, ID_APPLY_NOW)) {
            bool any = message == PSM_CHANGED;
            for (CPropertyPage* page : m_pages)
                any = any || (page->m_hWnd && page->m_bChanged);
            ::EnableWindow(apply, any);
        }
        return 0;
    // Null when the sheet is a wizard or the tab control could not be made.
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(Item(m_hWnd, AFX_IDC_TAB_CONTROL));
    case PSM_GETCURRENTPAGEHWND: {
        CPropertyPage* page = GetActivePage();
        return reinterpret_cast<LRESULT>(page ? page->m_hWnd : nullptr);
    }
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}
