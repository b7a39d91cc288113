/*
 * Gives the wizard's pages their default behaviour and shared helpers: default handlers, showing,
 * hiding and destroying the windows in m_controls, enabling the wizard's Next button, and message
 * boxes. Going on to the next step is posted to the wizard as WM_DEVELOP_JOB with kGoToNextStep,
 * so the wizard switches pages only after the current handler has returned.
 */
#include "develop/DevelopPage.h"

#include "develop/DevelopControls.h"
#include "develop/DevelopTexts.h"
#include "develop/ProcessThread.h"
#include "platform/afx/CmdTarget.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"

#include <cstdio>

namespace develop {

int DevelopPage::OnJobMessage(WPARAM, LPARAM) { return 0; }

void DevelopPage::OnNext()
{
    if (m_parent)
        m_parent->PostMessage(WM_DEVELOP_JOB, kGoToNextStep, 0);
}

void DevelopPage::OnEnter() { EnableNext(false); }

void DevelopPage::Layout(int, int) {}

void DevelopPage::Refresh(bool) {}

void DevelopPage::Show(bool show)
{
    // Entries whose window was never made or is gone are skipped.
    for (CWnd* control : m_controls)
        if (control && control->m_hWnd)
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void DevelopPage::DestroyControls()
{
    for (CWnd* control : m_controls)
        if (control && control->m_hWnd)
            control->DestroyWindow();
    // Emptying the list makes a second call do nothing.
    m_controls.clear();
}

BOOL DevelopPage::Create(CWnd* parent)
{
    m_parent = parent;
    return TRUE;
}

void DevelopPage::EnableNext(bool enable)
{
    if (!m_parent || !m_parent->m_hWnd)
        return;
    if (CWnd* next = m_parent->GetDlgItem(kNextButton)) {
        next->EnableWindow(enable ? TRUE : FALSE);
        // Invalidate followed by UpdateWindow repaints the button at once instead of at the next
        // paint.
        next->Invalidate();
        next->UpdateWindow();
    }
}

void DevelopPage::LayoutToParent()
{
    if (!m_parent || !m_parent->m_hWnd)
        return;
    CRect client;
    m_parent->GetClientRect(&client);
    // Subclasses size their controls from the client width and height passed here.
    Layout(client.Width(), client.Height());
}

void PostedBarSink::SetText(const char* text)
{
    if (m_bar && m_bar->m_hWnd)
        m_bar->PostMessage(DevelopPercentBar::kSetText, 0, reinterpret_cast<LPARAM>(text));
}

void PostedBarSink::SetPercent(int percent)
{
    if (m_bar && m_bar->m_hWnd)
        m_bar->PostMessage(DevelopPercentBar::kSetPercent, static_cast<WPARAM>(percent), 0);
}

WaitCursor::WaitCursor() { AfxBeginWaitCursor(); }
WaitCursor::~WaitCursor() { AfxEndWaitCursor(); }

namespace {

void Box(CWnd* owner, const std::string& text)
{
    // Without an application name the box is captioned with the program's own name.
    const CWinApp* app = AfxGetApp();
    ::MessageBox(owner ? owner->m_hWnd : nullptr, text.c_str(),
                 app && app->m_pszAppName ? app->m_pszAppName : "QuilloDevelop", MB_OK);
}

} // namespace

void ShowMessage(CWnd* owner, const char* key) { Box(owner, Texts().GetText(key)); }

void ShowProblem(CWnd* owner, const char* key, const std::string& what)
{
    std::fprintf(stderr, "QuilloDevelop: %s\n", what.c_str());
    // With a key the box shows its text, a blank line and then what failed; standard error gets
    // only what failed.
    Box(owner, key ? std::string(Texts().GetText(key)) + "\n\n" + what : what);
}

} // namespace develop
