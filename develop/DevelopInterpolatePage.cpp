/*
 * Runs the interpolation step: three option buttons pick method 1, 2 or 3, and the third is
 * enabled only for a three-colour mosaic. OnEnter sets the default method and pushes it to the
 * options, while Refresh(false) reads it back from them. OnNext fills m_request, a member passed
 * by address to the worker thread, and OnJobMessage turns the wizard's job messages into bar
 * updates, a move to the next step, or a problem box with Next enabled again.
 */
#include "develop/DevelopInterpolatePage.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/ProcessThread.h"

namespace develop {

BOOL DevelopInterpolatePage::Create(CWnd* parent)
{
    DevelopPage::Create(parent);
    const CUITextMap& t = Texts();
    const char* font = t.GetText("defaultfont");
    if (!m_caption.Create(kCaption, CRect(10, 45, 600, 120), parent) ||
        !m_options[0].Create(kBasic, CRect(30, 120, 280, 150), parent, t.GetText("basicinter"), 0) ||
        !m_options[1].Create(kNormal, CRect(30, 150, 280, 180), parent, t.GetText("goodinter"), 0) ||
        !m_options[2].Create(kBest, CRect(30, 180, 280, 240), parent, t.GetText("bestinter"), 0) ||
        !m_bar.Create(kBar, CRect(310, 100, 410, 120), parent, t.GetText("inprog")) ||
        !m_view.Create(kView, CRect(310, 80, 630, 400), parent))
        return FALSE;
    m_caption.AddItem(t.GetText("interpolatetittle"), font, 18, 0xFFFFFF, nullptr);
    m_caption.AddItem(t.GetText("interline1"), font, 14, 0x808080, nullptr);
    m_caption.AddItem(" ", font, 14, 0x808080, nullptr);
    // The blank third line gets style 7 with a grey and a dark grey, the same band the save page
    // puts under its captions.
    m_caption.SetItemStyle(2, 7, 0x808080, 0x404040, 0);
    if (!m_view.LoadPicture(Skin().Path("interpolatedemo.bmp").c_str()))
        return FALSE;
    // Every window the page made, so the base Show and DestroyControls can hide, show or destroy
    // them together.
    m_controls = {&m_caption, &m_options[0], &m_options[1], &m_options[2], &m_bar, &m_view};
    // The worker reaches the bar only through this sink, which posts each update to the window
    // instead of touching it.
    m_sink = std::make_unique<PostedBarSink>(&m_bar);
    Show(false);
    Refresh(true);
    return TRUE;
}

void DevelopInterpolatePage::Layout(int cx, int cy)
{
    // The bar runs from x 310 to 10 pixels short of the right edge, 45 pixels above the bottom;
    // with a 640 by 480 client it sits at (310, 435), 320 wide and 25 high.
    m_bar.MoveWindow(310, cy - 45, cx - 320, 25);
    m_view.MoveWindow(310, 100, cx - 320, cy - 150);
}

void DevelopInterpolatePage::OnEnter()
{
    LayoutToParent();
    // The default is the best method for a three-colour mosaic and the normal one otherwise, the
    // same rule SetMethod keeps.
    m_method = m_threeColour ? 3 : 2;
    m_options[2].EnableWindow(m_threeColour);
    m_bar.SetPercent(0);
    Refresh(true);
}

void DevelopInterpolatePage::Refresh(bool toScreen)
{
    if (toScreen) {
        // Option i stands for method i + 1, so only the option matching m_method is checked;
        // m_method 2 checks m_options[1].
        for (int i = 0; i < 3; ++i)
            m_options[i].SetCheck(m_method == i + 1);
        return;
    }
    // The highest checked option wins, and with none checked the method falls back to 1.
    m_method = m_options[2].GetCheck() ? 3 : m_options[1].GetCheck() ? 2 : 1;
}

void DevelopInterpolatePage::SetMethod(int method)
{
    // Best only for a three-colour mosaic.
    if (method == 3 && !m_threeColour)
        return;
    m_method = method;
    Refresh(true);
}

void DevelopInterpolatePage::OnNext()
{
    m_request.method = m_method;
    m_request.bar = m_sink.get();
    m_request.callback = &CProcessThread::ProgressCallback;
    m_request.developed = &State().developed;
    // The job's messages go to the wizard's window, or to no window when the page has no parent.
    ProcessThread().PostJob(&InterpolateJob, &m_request, m_parent ? m_parent->m_hWnd : nullptr);
}

int DevelopInterpolatePage::OnJobMessage(WPARAM type, LPARAM value)
{
    if (type == kJobProgress) {
        m_bar.SetPercent(static_cast<int>(value));
    } else if (type == kJobDone) {
        // InterpolateJob frees the developed bitmap when interpolation or conversion fails, so an
        // empty buffer here means the job produced nothing.
        if (!State().developed.GetBuffer(0, 0)) {
            // Nothing developed: the step stays for another try.
            m_bar.SetPercent(0);
            ShowProblem(m_parent, "exception", State().rawPath + ": the photo could not be interpolated");
            EnableNext(true);
        } else {
            // Only a photo that was developed lets the wizard go on.
            DevelopPage::OnNext();
        }
    } else if (type == kJobFailed) {
        ShowProblem(m_parent, "exception", State().rawPath + ": the photo could not be interpolated");
        EnableNext(true);
    }
    return 0;
}

} // namespace develop
