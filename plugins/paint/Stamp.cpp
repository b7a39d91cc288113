// The smudge tool: a brush-shaped patch picked up where the stroke starts,
// laid down every two thirds of a pixel step and picked up again after each
// dab, so colours drag and fade along the stroke.
#include "plugins/paint/PaintToolFrame.h"
#include "plugins/paint/StampBlend.h"

#include "imagecore/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace painttool {

namespace {

ImageDesc g_stamp{};
bool g_haveStamp = false;

// Only the stamp's columns of alpha above 0 can change a pixel, so of each
// stamp row only the run from the first to the last of them is laid and
// picked up along a move.
struct Span {
    int begin = 0, end = 0;
};
std::vector<Span> g_spans;
// The span pixels of the rows above each row, and of all at the end.
std::vector<long> g_spanSums;

const BlendStampFunction g_blend = ChooseBlendStamp();

void FindSpans()
{
    g_spans.assign(static_cast<std::size_t>(g_stamp.height), Span{});
    g_spanSums.assign(static_cast<std::size_t>(g_stamp.height) + 1, 0);
    for (int i = 0; i < g_stamp.height; ++i) {
        const BYTE* row = g_stamp.pixels + static_cast<long>(i) * g_stamp.stride;
        Span& span = g_spans[static_cast<std::size_t>(i)];
        for (int j = 0; j < g_stamp.width; ++j) {
            if (row[j * 4 + 3] != 0) {
                if (span.end == 0)
                    span.begin = j;
                span.end = j + 1;
            }
        }
        g_spanSums[static_cast<std::size_t>(i) + 1] = g_spanSums[static_cast<std::size_t>(i)] + span.end - span.begin;
    }
}

// Copies the image under the stamp centred at (cx, cy) into its colour
// bytes, repeating the edge pixels outside the image; alpha is the brush's.
bool PickUp(const ImageDesc& image, int cx, int cy)
{
    if (!g_haveStamp) {
        if (g_host.MakeBrush(&g_stamp, g_host.brush) != 0)
            return false;
        FindSpans();
        g_haveStamp = true;
    }
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return false;
    const int left = cx - g_stamp.width / 2, top = cy - g_stamp.height / 2;
    // Rows are independent: the editor's thread pool shares them out.
    imagecore::ParallelFor(0, g_stamp.height, static_cast<std::size_t>(g_stamp.width), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const int y = std::clamp(top + i, 0, image.height - 1);
            const BYTE* src = image.pixels + static_cast<long>(y) * image.stride;
            BYTE* dst = g_stamp.pixels + static_cast<long>(i) * g_stamp.stride;
            for (int j = 0; j < g_stamp.width; ++j, dst += 4) {
                const BYTE* p = src + std::clamp(left + j, 0, image.width - 1) * 4;
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
            }
        }
    });
    return true;
}

// Picks up columns [j0, j1) of stamp row i from image row y, columns clamped.
void PickUpRun(const ImageDesc& image, int i, int y, int left, int j0, int j1)
{
    const BYTE* src = image.pixels + static_cast<long>(y) * image.stride;
    BYTE* dst = g_stamp.pixels + static_cast<long>(i) * g_stamp.stride;
    for (int j = j0; j < j1; ++j) {
        const BYTE* p = src + std::clamp(left + j, 0, image.width - 1) * 4;
        dst[j * 4] = p[0];
        dst[j * 4 + 1] = p[1];
        dst[j * 4 + 2] = p[2];
    }
}

// Lays stamp rows [i0, i1) with the stamp's top-left at corner and picks
// them up again: inside the image the pick-up is the very pixels just laid,
// so one pass does both; the span's columns past the sides repeat the row's
// end pixels. Rows outside the image are left for PickUpOutsideRows.
void LayRows(const ImageDesc& image, POINT corner, int i0, int i1)
{
    const int left = corner.x;
    for (int i = std::max(i0, -corner.y); i < std::min(i1, image.height - corner.y); ++i) {
        const Span span = g_spans[static_cast<std::size_t>(i)];
        const int y = corner.y + i;
        const int j0 = std::max(span.begin, -left), j1 = std::min(span.end, image.width - left);
        if (j0 < j1)
            g_blend(g_stamp.pixels + static_cast<long>(i) * g_stamp.stride + j0 * 4,
                    image.pixels + static_cast<long>(y) * image.stride + static_cast<long>(left + j0) * 4, j1 - j0);
        PickUpRun(image, i, y, left, span.begin, std::min(span.end, -left));
        PickUpRun(image, i, y, left, std::max(span.begin, image.width - left), span.end);
    }
}

// After a dab reaching past the top or bottom: the stamp rows out there
// repeat the image's first or last row as the dab left it.
void PickUpOutsideRows(const ImageDesc& image, POINT corner)
{
    for (int i = 0; i < g_stamp.height; ++i) {
        const int y = corner.y + i;
        if (y < 0 || y >= image.height)
            PickUpRun(image, i, std::clamp(y, 0, image.height - 1), corner.x, g_spans[static_cast<std::size_t>(i)].begin,
                      g_spans[static_cast<std::size_t>(i)].end);
    }
}

// Cuts the stamp's rows into `bands` runs of about the same span pixels, as
// the middle rows of a round brush are the longest; runs of equal rows where
// that would leave a band of fewer than minRows rows.
std::vector<int> CutBands(int bands, int minRows)
{
    const int h = g_stamp.height;
    std::vector<int> cuts(static_cast<std::size_t>(bands) + 1, h);
    cuts[0] = 0;
    for (int b = 1; b < bands; ++b)
        cuts[static_cast<std::size_t>(b)] = static_cast<int>(
            std::lower_bound(g_spanSums.begin(), g_spanSums.end() - 1, g_spanSums.back() * b / bands) -
            g_spanSums.begin());
    for (int b = 0; b < bands; ++b) {
        if (cuts[static_cast<std::size_t>(b) + 1] - cuts[static_cast<std::size_t>(b)] < minRows) {
            for (int e = 1; e < bands; ++e)
                cuts[static_cast<std::size_t>(e)] = h * e / bands;
            break;
        }
    }
    return cuts;
}

struct alignas(64) Progress {
    std::atomic<int> dabs{0};
};

void AwaitDabs(const Progress& other, int dabs)
{
    for (int spins = 0; other.dabs.load(std::memory_order_acquire) < dabs; ++spins) {
        if (spins < 1000) {
#ifdef __x86_64__
            _mm_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

// Lays the dabs of a move in order, each picked up again where it lies.
//
// The stamp is cut into bands of rows, one per thread, each laying all the
// dabs. A dab's stamp row i reads and writes image row top + i and stamp row
// i only. While the dabs move down (by at most `reach` rows each), the image
// rows a band reads were last written by lower stamp rows in earlier dabs,
// and later dabs of the bands below write lower image rows only. So a band
// may lay dab k once the band below has laid dab k - 1; bands of at least
// 2 * reach rows make that wait enough for rows two bands down as well. The
// bands start from the bottom (from the top for moves up), each waiting only
// for the one before it; laid one after the other in that order they give
// the same bytes. Dabs reaching past the top or bottom repeat rows of other
// bands: those moves take one band.
void LayDabs(const ImageDesc& image, const std::vector<POINT>& corners)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0 || corners.empty())
        return;
    const int h = g_stamp.height;
    const int n = static_cast<int>(corners.size());
    bool inside = true;
    int reach = 0;
    for (int k = 0; k < n; ++k) {
        inside = inside && corners[k].y >= 0 && corners[k].y + h <= image.height;
        if (k > 0)
            reach = std::max(reach, std::abs(corners[k].y - corners[k - 1].y));
    }
    const bool down = corners.back().y > corners.front().y;
    const std::size_t work = static_cast<std::size_t>(n) * static_cast<std::size_t>(g_spanSums.back());
    int bands = 1;
    const int minRows = std::max(8, 2 * reach);
    if (inside && work >= imagecore::kParallelMinWork)
        bands = std::clamp(h / minRows, 1, static_cast<int>(imagecore::ThreadCount()));
    const std::vector<int> cuts = CutBands(bands, minRows);
    const std::unique_ptr<Progress[]> done(new Progress[static_cast<std::size_t>(bands)]);
    imagecore::ParallelFor(0, bands, work / static_cast<std::size_t>(bands), [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c) {
            const int band = down ? bands - 1 - c : c;
            const int i0 = cuts[static_cast<std::size_t>(band)], i1 = cuts[static_cast<std::size_t>(band) + 1];
            for (int k = 0; k < n; ++k) {
                if (c > 0 && reach > 0)
                    AwaitDabs(done[c - 1], k);
                LayRows(image, corners[k], i0, i1);
                if (!inside)
                    PickUpOutsideRows(image, corners[k]);
                done[c].dabs.store(k + 1, std::memory_order_release);
            }
        }
    });
}

void Move(int, int x, int y)
{
    const POINT start = g_stroke.last;
    if (x == start.x && y == start.y)
        return;
    const ImageDesc image = CurrentImage();
    ImageDesc mask{};
    POINT origin{};
    // The segment's mask is not used: a refused segment is not painted.
    if (g_host.StrokeStamp(g_host.brush, start.x, start.y, x, y, &mask, &origin) == 0 &&
        (g_haveStamp || PickUp(image, start.x, start.y))) {
        const int dx = x - start.x, dy = y - start.y;
        int steps = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) *
                                     0.6666666666666666);
        if (steps == 0)
            steps = 1;
        // A long jump is laid in batches rather than holding all its dabs;
        // k · dx in 64 bits, as the gate lets segments of millions of pixels by.
        constexpr int kBatch = 1024;
        std::vector<POINT> corners;
        for (int k0 = 0; k0 < steps; k0 += kBatch) {
            corners.clear();
            for (int k = k0; k < std::min(steps, k0 + kBatch); ++k)
                corners.push_back(POINT{start.x + static_cast<int>(static_cast<long long>(k) * dx / steps) - g_stamp.width / 2,
                                        start.y + static_cast<int>(static_cast<long long>(k) * dy / steps) - g_stamp.height / 2});
            LayDabs(image, corners);
        }
        g_stroke.painted = true;
    }
    g_stroke.last = POINT{x, y};
}

void Press(int flags, int x, int y)
{
    g_haveStamp = false;
    PickUp(CurrentImage(), x, y);
    Move(flags, x, y);
}

void Release() { g_haveStamp = false; }

} // namespace

const Tool kTool{{"Smudge", "Smudge Tool", "涂抹", "涂抹", 101, 102}, Press, Move, Release};

} // namespace painttool
