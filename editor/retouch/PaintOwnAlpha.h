// A photo's own transparency through paint strokes. The paint tools keep a
// stroke's coverage in the alpha bytes (a press clears them all), so the
// photo's alpha is kept at the press and given back when the stroke ends,
// each pixel made as opaque as the stroke's coverage makes it. Each recorded
// stroke keeps the alpha it covered, so that undo gives it back.
#pragma once

#include "imagecore/QLImage.h"

#include <vector>

class CPaintOwnAlpha {
public:
    // At a press, before the tool clears the alpha.
    void Keep(const CQLImage& image);
    // At the end of the stroke: the kept alpha back, the coverage found in
    // rect laid over it (a + m (255 - a) / 255). Nothing without a Keep.
    void Lay(CQLImage& image, RECT rect);
    // The stroke just laid was recorded: what it covered goes on the stack.
    void Recorded();
    // After the stroke store put back its top stroke: the alpha it covered.
    void Undo(CQLImage& image);
    // The strokes can no longer be undone.
    void Forget();

private:
    struct Block {
        RECT rect{0, 0, 0, 0};
        std::vector<BYTE> alpha; // rows of rect
    };
    std::vector<BYTE> m_kept;
    UINT m_width = 0, m_height = 0;
    Block m_laid;
    std::vector<Block> m_undo;
};
