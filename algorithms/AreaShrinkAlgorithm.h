// The resampling kernel of the resize effect and the adaptive noise filter:
// an area-weighted box filter when both sides shrink, a 12-tap disc kernel
// otherwise.
#pragma once

#include "algorithms/EffectAlgorithm.h"
#include "algorithms/SeparableResizeAlgorithm.h"

#include <cstdlib>
#include <memory>
#include <vector>

class AreaShrinkAlgorithm : public EffectAlgorithm {
public:
    static constexpr int kPhases = 64; // sub-pixel phases per axis of the disc kernel
    static constexpr int kTaps = 12;

    AreaShrinkAlgorithm();
    ~AreaShrinkAlgorithm() override;

    // params: ResizeParams, the new size (sides from 1). 0 or E_FAIL.
    HRESULT Apply(const void* params) override;
    // Widens the box support of reductions; 1.4 by default, must be above 0.
    void SetSupportFactor(double factor) { supportFactor = factor; }

    // The reduction of Apply (both sides shrink) with its source rows fed top
    // down on the calling thread, so that a decoder can hand them over as it
    // makes them and the source is never held whole: the same pixels. The
    // target is the one of SetImages; no source is needed. 0 or E_FAIL.
    HRESULT BeginFeed(int width, int height, int newWidth, int newHeight);
    // Source row y, the next one after the last fed.
    HRESULT Feed(int y, const BYTE* row);
    // After the last row: E_FAIL unless every target row was made.
    HRESULT EndFeed();

    // Weight of channel c of tap t for the phases (px, py).
    WORD DiscWeight(int px, int py, int tap, int c) const
    {
        return discWeights[((static_cast<std::size_t>(py) * kPhases + px) * kTaps + tap) * 4 + c];
    }

private:
    HRESULT Shrink(int newWidth, int newHeight);
    HRESULT Enlarge(int newWidth, int newHeight);
    bool ReserveBands(std::size_t bytes);

    struct Fed;
    std::unique_ptr<Fed> fed;

    double supportFactor = 1.4;
    std::vector<WORD> discWeights; // phases y, phases x, taps, 4 channels
    struct FreeBytes {
        void operator()(BYTE* p) const { std::free(p); }
    };
    std::unique_ptr<BYTE, FreeBytes> bandMemory; // a band of rows for each thread of a reduction
    std::size_t bandMemoryBytes = 0;
};
