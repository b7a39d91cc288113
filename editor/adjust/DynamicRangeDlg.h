// "Enhance Dynamic Range": lifts the shadows and tames the highlights.
#pragma once

#include "algorithms/DynamicRangeAlgorithm.h"
#include "editor/adjust/ToneSliderDlg.h"

#include <atomic>
#include <memory>

inline constexpr UINT IDD_DYNAMIC_RANGE = 263;
inline constexpr UINT IDC_DYNAMIC_SHADOW = 1196;
inline constexpr UINT IDC_DYNAMIC_HIGHLIGHT = 1330;

class CDynamicRangeDlg : public CToneSliderDlg {
public:
    explicit CDynamicRangeDlg(CWnd* parent);
    ~CDynamicRangeDlg() override;

    BOOL OnInitDialog() override;
    void RunAlgorithm() override;
    // The result preview shows the rows done so far each time the run has
    // moved more than 10 points since it last did.
    void OnProgress(int percent) override;

    DynamicRangeParams params;

private:
    void ShowRowsDone();

    // The effect writes grey levels into the alpha of its source and its
    // target: it runs on a copy, and the result gets the photo's alpha back.
    static int Run(void* dialog, FilterHost* host);

    DynamicRangeAlgorithm algorithm;
    FilterHost host;
    CQLImage sourceCopy;
    // Per row of the photo: 0 not yet written by this run, 1 written, 2 shown.
    std::unique_ptr<std::atomic<unsigned char>[]> rowsDone;
    UINT rowCount = 0;
    int lastRefresh = 0;
};

int RunDynamicRangeDlg(CWnd* parent);
