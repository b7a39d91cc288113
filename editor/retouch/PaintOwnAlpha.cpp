/*
 * Keeps a photo's own alpha across a paint stroke and back through undo. Calls come in order: Keep
 * at the press, Lay at the stroke's end, then Recorded once the stroke store took the stroke; Lay
 * empties the kept copy, so each Keep serves one Lay. m_laid holds the just-laid stroke's original
 * alpha until Recorded moves it onto m_undo, Undo pops the top block back into the image, and
 * Forget drops both.
 */
#include "editor/retouch/PaintOwnAlpha.h"

#include "imagecore/Pixel.h"

#include <algorithm>
#include <utility>

void CPaintOwnAlpha::Keep(const CQLImage& image)
{
    image.GetSize(&m_width, &m_height);
    m_kept.resize(std::size_t{m_width} * m_height);
    if (m_kept.empty())
        return;
    // Walks the buffer as one run of 4-byte pixels, taking the alpha at offset 3 of each.
    const BYTE* p = image.GetBuffer(0, 0) + 3;
    for (BYTE& a : m_kept) {
        a = *p;
        p += 4;
    }
}

void CPaintOwnAlpha::Lay(CQLImage& image, RECT rect)
{
    m_laid = Block{};
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    // Without a Keep, or if the image size changed since, the kept alpha is dropped and the image
    // left as it is.
    if (m_kept.empty() || w != m_width || h != m_height) {
        m_kept.clear();
        return;
    }
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    // The rect is clipped to the image; one left inverted by the clip becomes empty.
    rect = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                std::min<LONG>(rect.bottom, height)};
    if (rect.right < rect.left || rect.bottom < rect.top)
        rect = RECT{0, 0, 0, 0};
    m_laid.rect = rect;
    m_laid.alpha.clear();
    for (int y = 0; y < height; ++y) {
        const BYTE* kept = m_kept.data() + static_cast<std::size_t>(y) * width;
        BYTE* p = image.GetBuffer(0, y) + 3;
        const bool covered = y >= rect.top && y < rect.bottom;
        if (covered)
            m_laid.alpha.insert(m_laid.alpha.end(), kept + rect.left, kept + rect.right);
        for (int x = 0; x < width; ++x, p += 4) {
            // Outside the rect coverage counts as 0, which gives back the kept alpha; inside, kept
            // 100 with coverage 255 gives 100+255*155/255=255, and with coverage 0 stays 100.
            const int m = covered && x >= rect.left && x < rect.right ? *p : 0;
            *p = CoveredAlpha(kept[x], m);
        }
    }
    // Clearing means a second Lay without a new Keep leaves the image alone.
    m_kept.clear();
}

void CPaintOwnAlpha::Recorded()
{
    // An empty rect covered nothing, so it adds no undo step.
    if (m_laid.rect.right > m_laid.rect.left && m_laid.rect.bottom > m_laid.rect.top)
        m_undo.push_back(std::move(m_laid));
    m_laid = Block{};
}

void CPaintOwnAlpha::Undo(CQLImage& image)
{
    if (m_undo.empty())
        return;
    const Block block = std::move(m_undo.back());
    m_undo.pop_back();
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    const RECT& r = block.rect;
    // A block that no longer fits the image is popped but not applied.
    if (r.right > static_cast<LONG>(w) || r.bottom > static_cast<LONG>(h))
        return;
    const BYTE* a = block.alpha.data();
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* p = image.GetBuffer(r.left, y) + 3;
        // Bytes go back row by row, the order Lay stored them in.
        for (LONG x = r.left; x < r.right; ++x, p += 4)
            *p = *a++;
    }
}

void CPaintOwnAlpha::Forget()
{
    m_laid = Block{};
    m_undo.clear();
}
