// A slider between a minimum and a maximum, both printed under it, as the
// parameter grids' "..." button opens it. Each program keeps its own
// template and control ids.
#pragma once

#include "platform/afx/Dialog.h"

namespace qlafx {
struct DialogTemplate;
}

class CParamSliderBase : public CDialog {
public:
    struct Ids {
        UINT dialog;
        int slider, minLabel, maxLabel;
    };

    // The tick frequency and page size of a range: a twentieth, at least 1.
    static int TickStep(int minimum, int maximum);
    // The template: the slider, the two bounds under it, OK and Cancel.
    static qlafx::DialogTemplate Template(const Ids& ids);

    // Runs the dialog over minimum..maximum from value; on OK value takes the
    // slider's position and true is returned.
    bool Pick(const char* caption, int minimum, int maximum, int& value);

    CString m_caption;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;

protected:
    CParamSliderBase(const Ids& ids, CWnd* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    Ids m_ids;
};
