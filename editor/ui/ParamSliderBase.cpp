/*
 * A modal dialog, built from an in-memory template, that picks an integer on a trackbar between
 * given bounds. Pick stores its inputs in members. OnInitDialog then sets the slider's range,
 * ticks and bound labels, and DDX moves m_value into the slider and back out on OK.
 */
#include "editor/ui/ParamSliderBase.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/ResourceTables.h"

#include <algorithm>
#include <cstdio>

CParamSliderBase::CParamSliderBase(const Ids& ids, CWnd* parent) : CDialog(ids.dialog, parent), m_ids(ids) {}

int CParamSliderBase::TickStep(int minimum, int maximum)
{
    // A twentieth of the range, at least 1: 0..100 gives 5, 0..10 gives 1, and an empty or
    // reversed range gives 1.
    return std::max(1, (maximum - minimum) / 20);
}

qlafx::DialogTemplate CParamSliderBase::Template(const Ids& ids)
{
    // Sizes and places are in dialog units; the two bound labels sit under the slider's two ends.
    return {ids.dialog, DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 220, 62,
            "", "Tahoma", 8,
            {
                {"msctls_trackbar32", "", static_cast<UINT>(ids.slider), 7, 7, 206, 18, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS},
                {"Static", "", static_cast<UINT>(ids.minLabel), 7, 27, 60, 8, WS_VISIBLE | SS_LEFT},
                {"Static", "", static_cast<UINT>(ids.maxLabel), 153, 27, 60, 8, WS_VISIBLE | SS_RIGHT},
                {"Button", "OK", IDOK, 109, 41, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
                {"Button", "Cancel", IDCANCEL, 163, 41, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
            }};
}

bool CParamSliderBase::Pick(const char* caption, int minimum, int maximum, int& value)
{
    m_caption = caption;
    m_minimum = minimum;
    m_maximum = maximum;
    m_value = value;
    if (DoModal() != IDOK)
        return false;
    // On Cancel, value is left as it was.
    value = m_value;
    return true;
}

void CParamSliderBase::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Slider(pDX, m_ids.slider, m_value);
}

BOOL CParamSliderBase::OnInitDialog()
{
    SetWindowText(m_caption);
    const int step = TickStep(m_minimum, m_maximum);
    SendDlgItemMessage(m_ids.slider, TBM_SETRANGEMIN, FALSE, m_minimum);
    SendDlgItemMessage(m_ids.slider, TBM_SETRANGEMAX, FALSE, m_maximum);
    SendDlgItemMessage(m_ids.slider, TBM_SETTICFREQ, static_cast<WPARAM>(step));
    // One page step, from Page Up, Page Down or a click beside the thumb, moves by the same amount
    // as the ticks.
    SendDlgItemMessage(m_ids.slider, TBM_SETPAGESIZE, 0, step);
    char text[32];
    std::snprintf(text, sizeof text, "%d", m_minimum);
    SetDlgItemText(m_ids.minLabel, text);
    std::snprintf(text, sizeof text, "%d", m_maximum);
    SetDlgItemText(m_ids.maxLabel, text);
    // The range first: the slider would hold the value to its default range.
    CDialog::OnInitDialog();
    return TRUE;
}
