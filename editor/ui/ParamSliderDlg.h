// A slider between a parameter's minimum and maximum, for the parameter
// grid's "..." button.
#pragma once

#include "editor/ui/ParamSliderBase.h"

inline constexpr UINT IDD_PARAM_SLIDER = 314;
inline constexpr int IDC_PARAM_SLIDER = 1401;
inline constexpr int IDC_PARAM_SLIDER_MIN = 1402;
inline constexpr int IDC_PARAM_SLIDER_MAX = 1403;

class CParamSliderDlg : public CParamSliderBase {
public:
    static constexpr Ids kIds{IDD_PARAM_SLIDER, IDC_PARAM_SLIDER, IDC_PARAM_SLIDER_MIN, IDC_PARAM_SLIDER_MAX};

    explicit CParamSliderDlg(CWnd* parent = nullptr);
};
