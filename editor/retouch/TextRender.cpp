#include "editor/retouch/TextRender.h"

#include "algorithms/RotateFlipAlgorithm.h"
#include "imagecore/ParallelFor.h"
#include "platform/afx/WinGdi.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <emmintrin.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kScale = 4;
// Drawing at four times the size runs in bands of this many rows, each
// reduced as soon as it is drawn: the whole drawing never exists at once.
constexpr int kBandRows = 128;
// Bands are drawn in clips this wide: the antialiasing rasterizer's work
// per row grows with the square of the edges it meets.
constexpr int kClipColumns = 1024;
// Above this many pixels in one band, or in the reduced object, nothing is drawn.
constexpr long long kMaxBandPixels = 1LL << 24;
constexpr long long kMaxObjectPixels = 1LL << 26;

int RoundUp4(int v)
{
    return (v + kScale - 1) / kScale * kScale;
}

// Above this many bytes a band bitmap or a reduced text is not kept from
// one render to the next: it would hold that much on every core while the
// tool is open, for the rare largest objects.
constexpr std::size_t kMaxKeptBytes = std::size_t{32} << 20;

}  // namespace

// Named, not anonymous: TextCanvases, declared in the header, keeps them.
namespace textbands {

// A 32-bit top-down DIB section of w x h that bands are drawn into.
class BandBitmap {
public:
    BandBitmap(int w, int h) : width(w), height(h)
    {
        if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxBandPixels)
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* b = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &b, nullptr, 0);
        if (bitmap && b)
            bits = static_cast<BYTE*>(b);
    }
    ~BandBitmap()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    BandBitmap(const BandBitmap&) = delete;
    BandBitmap& operator=(const BandBitmap&) = delete;

    bool Ok() const { return bits != nullptr; }
    std::size_t Bytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }

    HBITMAP bitmap = nullptr;
    int width, height;
    BYTE* bits = nullptr;
};

// Each core's band bitmap of one drawing, by the core's place in the loop.
using BandBitmaps = std::vector<std::unique_ptr<BandBitmap>>;

}  // namespace textbands

using textbands::BandBitmap;
using textbands::BandBitmaps;

namespace {

// A memory DC on a band bitmap for one render. Only the bitmap is kept
// between renders, never the DC: a DC remembers the font it last drew with
// by the font's handle, which the next render's new font may be given, and
// builds that font for the thread that drew.
class DibCanvas {
public:
    explicit DibCanvas(const BandBitmap& target) : width(target.width), height(target.height), bits(target.bits)
    {
        dc = CreateCompatibleDC(nullptr);
        if (dc && target.Ok())
            old = SelectObject(dc, target.bitmap);
    }
    ~DibCanvas()
    {
        if (old)
            SelectObject(dc, old);
        if (dc)
            DeleteDC(dc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    bool Ok() const { return old != nullptr; }

    HDC dc = nullptr;
    int width, height;
    BYTE* bits;

private:
    HGDIOBJ old = nullptr;
};

// The green bytes of four pixels: masked, then summed against zero into
// each 64-bit half.
inline __m128i GreenSums(const BYTE* p)
{
    const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(0xFF00));
    return _mm_sad_epu8(v, _mm_setzero_si128());
}

// Adds the 4 x 4 means of rows [0, rows) of a w-wide BGRA buffer into
// target from row targetRow; missing pixels of a partial square count 0.
// The drawings are grey (white on black), so one byte stands for all four.
void ReduceBandBy4(const BYTE* bits, int w, int rows, CQLImage* target, int targetRow)
{
    UINT tw = 0, th = 0;
    target->GetSize(&tw, &th);
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    const int whole = std::min(w / 4, static_cast<int>(tw));  // squares four pixels wide
    for (int y0 = 0; y0 < rows && targetRow + y0 / 4 < static_cast<int>(th); y0 += 4) {
        const int n = std::min(rows, y0 + 4) - y0;
        const BYTE* top = bits + static_cast<std::size_t>(y0) * stride;
        BYTE* out = target->GetBuffer(0, targetRow + y0 / 4);
        for (int i = 0; i < whole; ++i) {
            __m128i acc = GreenSums(top + 16 * i);
            for (int r = 1; r < n; ++r)
                acc = _mm_add_epi64(acc, GreenSums(top + r * stride + 16 * i));
            const int sum = _mm_cvtsi128_si32(_mm_add_epi64(acc, _mm_unpackhi_epi64(acc, acc)));
            std::memset(out + 4 * i, sum / 16, 4);
        }
        if (whole < static_cast<int>(tw)) {
            unsigned sum = 0;
            for (int r = 0; r < n; ++r)
                for (int x = 4 * whole; x < w; ++x)
                    sum += top[r * stride + 4 * static_cast<std::size_t>(x) + 1];
            std::memset(out + 4 * whole, static_cast<int>(sum / 16), 4);
        }
    }
}

// The 4 x 4 means of squares [from, to) of the four rows at row, each row
// stride bytes on, into out (a whole square per output pixel).
void ReduceSquares(const BYTE* row, std::size_t stride, int from, int to, BYTE* out)
{
    for (int i = from; i < to; ++i) {
        const BYTE* p = row + 16 * static_cast<std::size_t>(i);
        __m128i acc = GreenSums(p);
        for (int r = 1; r < 4; ++r)
            acc = _mm_add_epi64(acc, GreenSums(p + r * stride));
        const int sum = _mm_cvtsi128_si32(_mm_add_epi64(acc, _mm_unpackhi_epi64(acc, acc)));
        std::memset(out + 4 * i, sum / 16, 4);
    }
}

// Which 4 x 4 squares of one row of squares are drawn: the others are
// known without drawing, white in [whiteFrom, whiteTo) and black elsewhere.
struct SquareRow {
    int whiteFrom = 0, whiteTo = 0;
    int runs = 0;
    int drawn[4][2]{};  // [from, to) of squares, in order, not overlapping
};
using SquarePlan = std::function<void(int squareRow, SquareRow* row)>;

// What a band's drawing did.
enum class BandResult { Failed, Empty, Drawn };

// The reduced picture of a w4 x h4 drawing made band by band: draw gets
// the DC, cleared to black, and the drawing row at the band's top; done,
// when given, gets each band's reduced rows [first, end) as they are
// finished. Every core takes the next band not yet taken, on a canvas of
// its own; a band keeps its rows and its drawing calls whoever draws it,
// so the result is the same on any number of cores.
using BandDraw = std::function<BandResult(HDC dc, int top)>;
using BandDone = std::function<void(int first, int end)>;

// A band drawn whole, a clip of kClipColumns at a time: each clip is
// cleared, drawn and reduced while it is in the cache. A clip changes which
// pixels are written, never their values.
BandResult DrawWholeBand(const DibCanvas& canvas, const BandDraw& draw, int top, int rows, CQLImage* reduced)
{
    const std::size_t stride = static_cast<std::size_t>(canvas.width) * 4;
    const int first = top / kScale;
    BandResult drawn = BandResult::Empty;
    for (int left = 0; left < canvas.width; left += kClipColumns) {
        const int right = std::min(canvas.width, left + kClipColumns);
        // The DIB's own bits: clearing them needs no raster operation.
        for (int y = 0; y < rows; ++y)
            std::memset(canvas.bits + y * stride + 4 * static_cast<std::size_t>(left), 0,
                        4 * static_cast<std::size_t>(right - left));
        const int saved = SaveDC(canvas.dc);
        IntersectClipRect(canvas.dc, left, 0, right, rows);
        drawn = draw(canvas.dc, top);
        GdiFlush();
        RestoreDC(canvas.dc, saved);
        if (drawn != BandResult::Drawn)
            break;
        for (int g = 0; g < rows / kScale; ++g)
            ReduceSquares(canvas.bits + kScale * g * stride, stride, left / kScale, right / kScale,
                          reduced->GetBuffer(0, first + g));
    }
    if (drawn == BandResult::Empty)
        std::memset(reduced->GetBuffer(0, first), 0, static_cast<size_t>(canvas.width / kScale) * (rows / kScale) * 4);
    return drawn;
}

// A band where the plan names the squares to draw: the drawing is clipped
// to them, which changes which pixels are written and not their values.
BandResult DrawPlannedBand(const DibCanvas& canvas, const BandDraw& draw, const SquarePlan& plan, int top, int rows,
                           CQLImage* reduced)
{
    const int squares = canvas.width / kScale;
    const std::size_t stride = static_cast<std::size_t>(canvas.width) * 4;
    std::vector<SquareRow> plans(static_cast<std::size_t>(rows / kScale));
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    bool any = false;
    for (int g = 0; g < static_cast<int>(plans.size()); ++g) {
        SquareRow& row = plans[static_cast<std::size_t>(g)];
        plan(top / kScale + g, &row);
        BYTE* out = reduced->GetBuffer(0, top / kScale + g);
        std::memset(out, 0, static_cast<std::size_t>(squares) * 4);
        if (row.whiteTo > row.whiteFrom)
            std::memset(out + 4 * row.whiteFrom, 255, static_cast<std::size_t>(row.whiteTo - row.whiteFrom) * 4);
        for (int r = 0; r < row.runs; ++r) {
            const int x0 = kScale * row.drawn[r][0], x1 = kScale * row.drawn[r][1];
            for (int y = kScale * g; y < kScale * (g + 1); ++y)
                std::memset(canvas.bits + y * stride + 4 * static_cast<std::size_t>(x0), 0,
                            static_cast<std::size_t>(x1 - x0) * 4);
            SetRectRgn(part, x0, kScale * g, x1, kScale * (g + 1));
            CombineRgn(clip, clip, part, RGN_OR);
            any = true;
        }
    }
    BandResult drawn = BandResult::Empty;
    if (any) {
        // The band's corners keep the clip's bounds those of the whole band,
        // so that outlines are cut where they would be without the clip.
        SetRectRgn(part, 0, 0, 1, 1);
        CombineRgn(clip, clip, part, RGN_OR);
        SetRectRgn(part, canvas.width - 1, rows - 1, canvas.width, rows);
        CombineRgn(clip, clip, part, RGN_OR);
        SelectClipRgn(canvas.dc, clip);
        drawn = draw(canvas.dc, top);
        GdiFlush();
        SelectClipRgn(canvas.dc, nullptr);
    }
    DeleteObject(part);
    DeleteObject(clip);
    if (drawn != BandResult::Drawn)
        return drawn;
    for (int g = 0; g < static_cast<int>(plans.size()); ++g) {
        const SquareRow& row = plans[static_cast<std::size_t>(g)];
        for (int r = 0; r < row.runs; ++r)
            ReduceSquares(canvas.bits + kScale * g * stride, stride, row.drawn[r][0], row.drawn[r][1],
                          reduced->GetBuffer(0, top / kScale + g));
    }
    return drawn;
}

// kept, when given, holds the band bitmaps of the last drawing of this kind:
// those of this drawing's size are drawn into again, the others replaced.
bool DrawReduced(int w4, int h4, const BandDraw& draw, CQLImage* reduced, BandBitmaps* kept, const BandDone& done = {},
                 const SquarePlan& plan = {})
{
    w4 = RoundUp4(std::max(1, w4));
    h4 = RoundUp4(std::max(1, h4));
    if (static_cast<long long>(w4 / kScale) * (h4 / kScale) > kMaxObjectPixels ||
        static_cast<long long>(w4) * std::min(kBandRows, h4) > kMaxBandPixels)
        return false;
    if (reduced->Create(static_cast<UINT>(w4 / kScale), static_cast<UINT>(h4 / kScale)) != 0)
        return false;
    const int bands = (h4 + kBandRows - 1) / kBandRows;
    const int bandRows = std::min(kBandRows, h4);
    const int workers = static_cast<int>(std::min<std::size_t>(imagecore::ThreadCount(), bands));
    BandBitmaps made;
    BandBitmaps& bitmaps = kept ? *kept : made;
    if (bitmaps.size() < static_cast<std::size_t>(workers))
        bitmaps.resize(static_cast<std::size_t>(workers));
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    // One loop index a core: each chunk is one worker and its bitmap.
    imagecore::ParallelFor(0, workers, imagecore::kParallelMinWork, [&](int worker, int) {
        std::unique_ptr<BandBitmap>& bitmap = bitmaps[static_cast<std::size_t>(worker)];
        std::optional<DibCanvas> canvas;  // made when this core takes its first band
        for (int band = next++; band < bands && ok.load(std::memory_order_relaxed); band = next++) {
            if (!canvas) {
                if (!bitmap || bitmap->width != w4 || bitmap->height != bandRows) {
                    bitmap.reset();  // the old one goes before the new one comes
                    bitmap = std::make_unique<BandBitmap>(w4, bandRows);
                }
                if (!canvas.emplace(*bitmap).Ok()) {
                    ok = false;
                    return;
                }
            }
            const int top = band * kBandRows;
            const int rows = std::min(kBandRows, h4 - top);
            const int first = top / kScale, end = first + rows / kScale;
            const BandResult drawn =
                plan ? DrawPlannedBand(*canvas, draw, plan, top, rows, reduced) : DrawWholeBand(*canvas, draw, top, rows, reduced);
            if (drawn == BandResult::Failed) {
                ok = false;
                return;
            }
            if (done)
                done(first, end);
        }
    });
    // What stays for the next drawing: bitmaps of this size, up to a size.
    for (std::unique_ptr<BandBitmap>& bitmap : bitmaps)
        if (bitmap && (!bitmap->Ok() || bitmap->width != w4 || bitmap->height != bandRows ||
                       bitmap->Bytes() > kMaxKeptBytes))
            bitmap.reset();
    return ok;
}

HFONT MakeFont(const TextStyle& style)
{
    // Stroke output precision, draft quality, variable pitch.
    return CreateFont(style.size * kScale, 0, 0, 0, style.bold ? FW_BOLD : FW_DONTCARE, style.italic, style.underline,
                      FALSE, style.charSet, 3, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH,
                      style.face.c_str());
}

// The text block, drawn white on black at four times the size and reduced.
bool DrawTextBlock(const TextStyle& style, const std::string& text, CQLImage* reduced, SIZE* drawnSize,
                   BandBitmaps* kept, const BandDone& done = {})
{
    const std::vector<std::string> lines = SplitTextLines(text);
    HFONT font = MakeFont(style);
    if (!font)
        return false;
    HDC measure = CreateCompatibleDC(nullptr);
    bool ok = measure != nullptr;
    std::vector<SIZE> extents;
    std::vector<bool> empty;
    if (ok) {
        HGDIOBJ oldFont = SelectObject(measure, font);
        for (const std::string& line : lines) {
            SIZE s{};
            const bool blank = line.empty();
            const char* measured = blank ? " " : line.c_str();
            ok = ok && GetTextExtentPoint32(measure, measured, static_cast<int>(std::strlen(measured)), &s);
            if (blank)
                s.cx = 0;
            extents.push_back(s);
            empty.push_back(blank);
        }
        SelectObject(measure, oldFont);
        DeleteDC(measure);
    }
    const TextBlockLayout layout = LayoutTextBlock(extents, empty, style.alignment, style.size * kScale);
    *drawnSize = SIZE{layout.width, layout.height};
    const BandDraw draw = [&](HDC dc, int top) {
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        BandResult result = BandResult::Empty;
        for (size_t i = 0; i < lines.size() && result != BandResult::Failed; ++i) {
            const POINT at = layout.origins[i];
            if (lines[i].empty() || at.y + extents[i].cy <= top || at.y >= top + kBandRows)
                continue;
            result = TextOut(dc, at.x, at.y - top, lines[i].c_str(), static_cast<int>(lines[i].size()))
                         ? BandResult::Drawn
                         : BandResult::Failed;
        }
        SelectObject(dc, oldFont);
        return result;
    };
    ok = ok && DrawReduced(layout.width, layout.height, draw, reduced, kept, done);
    DeleteObject(font);
    return ok;
}

// A convex part of the balloon as its outline is meant: a box, an oval in a
// box, a box with rounded corners, or a triangle.
struct ConvexPart {
    enum Kind { Box, Oval, RoundBox, Triangle } kind = Box;
    double left = 0, top = 0, right = 0, bottom = 0;  // the box; for a triangle its bounds
    double radius = 0;                                // RoundBox: the corners' radius
    POINT corner[3]{};                                // Triangle

    static ConvexPart FromRect(Kind kind, const RECT& r, double radius = 0)
    {
        ConvexPart part;
        part.kind = kind;
        part.left = r.left;
        part.top = r.top;
        part.right = r.right;
        part.bottom = r.bottom;
        part.radius = std::min({radius, (part.right - part.left) / 2, (part.bottom - part.top) / 2});
        return part;
    }
    static ConvexPart FromTriangle(const POINT (&p)[3])
    {
        ConvexPart part;
        part.kind = Triangle;
        std::copy(p, p + 3, part.corner);
        part.left = std::min({p[0].x, p[1].x, p[2].x});
        part.right = std::max({p[0].x, p[1].x, p[2].x});
        part.top = std::min({p[0].y, p[1].y, p[2].y});
        part.bottom = std::max({p[0].y, p[1].y, p[2].y});
        return part;
    }

    // The part's extent [*l, *r] on the line at height y; false off it.
    bool Span(double y, double* l, double* r) const
    {
        if (y < top || y > bottom)
            return false;
        double inset = 0;
        if (kind == Oval) {
            const double a = (right - left) / 2, b = (bottom - top) / 2, d = b > 0 ? (y - (top + b)) / b : 0;
            inset = a - a * std::sqrt(std::max(0.0, 1 - d * d));
        } else if (kind == RoundBox && radius > 0) {
            const double into = std::max({0.0, top + radius - y, y - (bottom - radius)}) / radius;
            inset = radius - radius * std::sqrt(std::max(0.0, 1 - into * into));
        } else if (kind == Triangle) {
            double lo = right, hi = left;
            for (int i = 0; i < 3; ++i) {
                const POINT a = corner[i], b = corner[(i + 1) % 3];
                if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y))
                    continue;
                const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                const double x2 = a.y == b.y ? b.x : x;
                lo = std::min({lo, x, x2});
                hi = std::max({hi, x, x2});
            }
            *l = lo;
            *r = hi;
            return lo <= hi;
        }
        *l = left + inset;
        *r = right - inset;
        return true;
    }

    // What the part may reach on lines [y0, y1], widened by margin; false
    // when it reaches none of them. A convex part is widest at an end of the
    // range or at a row where it is widest overall.
    bool Reach(double y0, double y1, double margin, double* l, double* r) const
    {
        double rows[5] = {y0, y1, (top + bottom) / 2, 0, 0};
        int count = 3;
        if (kind == Triangle) {
            rows[2] = corner[0].y;
            rows[3] = corner[1].y;
            rows[4] = corner[2].y;
            count = 5;
        }
        bool any = false;
        for (int i = 0; i < count; ++i) {
            double a = 0, b = 0;
            if (rows[i] < y0 || rows[i] > y1 || !Span(rows[i], &a, &b))
                continue;
            *l = any ? std::min(*l, a) : a;
            *r = any ? std::max(*r, b) : b;
            any = true;
        }
        if (!any && y0 <= top && y1 >= bottom)  // wholly inside the range
            any = Span(top, l, r);
        *l -= margin;
        *r += margin;
        return any;
    }

    // Where the part covers every line of [y0, y1] with margin to spare.
    bool Inside(double y0, double y1, double margin, double* l, double* r) const
    {
        double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
        if (!Span(y0, &a0, &b0) || !Span(y1, &a1, &b1))
            return false;
        *l = std::max(a0, a1) + margin;
        *r = std::min(b0, b1) - margin;
        return *l < *r;
    }
};

// The balloon's squares that need drawing. Lines that are margin away from
// every outline are known: white well inside the body, black well outside
// everything. The margin is many times what the drawing's curves and pixel
// centres can stray from the outlines they are meant to follow.
SquarePlan PlanBalloon(const TextStyle& style, const BalloonGeometry& g)
{
    const int shapeKind = style.balloonShape;
    ConvexPart body = ConvexPart::FromRect(shapeKind == 0   ? ConvexPart::Box
                                           : shapeKind == 1 ? ConvexPart::RoundBox
                                                            : ConvexPart::Oval,
                                           g.body, g.corner / 2.0);
    const ConvexPart tail =
        shapeKind == 3 ? ConvexPart::FromRect(ConvexPart::Oval, g.tailEllipse) : ConvexPart::FromTriangle(g.tail);
    const double margin = 8 + std::max(g.width, g.imageHeight) / 256.0;
    const int squares = RoundUp4(std::max(1, g.width)) / kScale;
    return [=](int squareRow, SquareRow* row) {
        const double y0 = kScale * squareRow - margin, y1 = kScale * (squareRow + 1) + margin;
        double l = 0, r = 0;
        if (body.Inside(y0, y1, margin, &l, &r)) {
            row->whiteFrom = std::clamp(static_cast<int>(std::ceil(l / kScale)), 0, squares);
            row->whiteTo = std::clamp(static_cast<int>(std::floor(r / kScale)), row->whiteFrom, squares);
        }
        // Squares reached by a part, less the white ones, in order and merged.
        std::pair<int, int> pieces[4];
        int count = 0;
        auto add = [&](int from, int to) {
            from = std::clamp(from, 0, squares);
            to = std::clamp(to, from, squares);
            if (from < to)
                pieces[count++] = {from, to};
        };
        const bool white = row->whiteFrom < row->whiteTo;
        for (const ConvexPart* part : {&body, &tail}) {
            if (!part->Reach(y0, y1, margin, &l, &r))
                continue;
            const int from = static_cast<int>(std::floor(l / kScale));
            const int to = static_cast<int>(std::floor(r / kScale)) + 1;
            add(from, white ? std::min(to, row->whiteFrom) : to);
            if (white)
                add(std::max(from, row->whiteTo), to);
        }
        for (int i = 1; i < count; ++i)  // at most four
            for (int j = i; j > 0 && pieces[j] < pieces[j - 1]; --j)
                std::swap(pieces[j], pieces[j - 1]);
        for (int i = 0; i < count; ++i) {
            if (row->runs > 0 && pieces[i].first <= row->drawn[row->runs - 1][1]) {
                row->drawn[row->runs - 1][1] = std::max(row->drawn[row->runs - 1][1], pieces[i].second);
                continue;
            }
            row->drawn[row->runs][0] = pieces[i].first;
            row->drawn[row->runs++][1] = pieces[i].second;
        }
    };
}

// The balloon's coverage, drawn white on black at four times the size and
// reduced; done colours each band's rows as they are finished.
bool DrawBalloon(const TextStyle& style, const BalloonGeometry& g, CQLImage* shape, BandBitmaps* kept,
                 const BandDone& done)
{
    const BandDraw draw = [&](HDC dc, int top) {
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        HPEN outline = CreatePen(PS_SOLID, 1, style.balloonShape == 3 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        HGDIOBJ oldBrush = SelectObject(dc, white);
        HGDIOBJ oldPen = SelectObject(dc, outline);
        if (style.balloonShape == 3) {
            const RECT& e = g.tailEllipse;
            Ellipse(dc, e.left, e.top - top, e.right, e.bottom - top);
        } else {
            POINT tail[3];
            for (int i = 0; i < 3; ++i)
                tail[i] = POINT{g.tail[i].x, g.tail[i].y - top};
            Polygon(dc, tail, 3);
        }
        const RECT b{g.body.left, g.body.top - top, g.body.right, g.body.bottom - top};
        switch (style.balloonShape) {
        case 0: Rectangle(dc, b.left, b.top, b.right, b.bottom); break;
        case 1: RoundRect(dc, b.left, b.top, b.right, b.bottom, g.corner, g.corner); break;
        default: Ellipse(dc, b.left, b.top, b.right, b.bottom); break;
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(outline);
        DeleteObject(white);
        return BandResult::Drawn;
    };
    return DrawReduced(g.width, g.imageHeight, draw, shape, kept, done, PlanBalloon(style, g));
}

// Balloon colour at the shape's coverage, blended toward the text colour by
// the text's coverage; the text colour's alpha is not used. Rows [first, end).
void ColourBalloonRows(CQLImage* image, const CQLImage& text, POINT textAt, COLORREF balloon, const BYTE colour[4],
                       int first, int end)
{
    const int fill[3] = {GetBValue(balloon), GetGValue(balloon), GetRValue(balloon)};
    BYTE blend[3][256];  // by the text's coverage
    for (int c = 0; c < 3; ++c)
        for (int t = 0; t < 256; ++t)
            blend[c][t] = static_cast<BYTE>(fill[c] + (colour[c] - fill[c]) * t / 255);
    UINT w = 0, h = 0, tw = 0, th = 0;
    image->GetSize(&w, &h);
    text.GetSize(&tw, &th);
    // The columns the text covers, the same on every row.
    const int textLeft = std::clamp(static_cast<int>(textAt.x), 0, static_cast<int>(w));
    const int textRight = std::clamp(static_cast<int>(textAt.x + static_cast<LONG>(tw)), textLeft, static_cast<int>(w));
    for (int y = first; y < end; ++y) {
        BYTE* p = image->GetBuffer(0, y);
        const int ty = y - textAt.y;
        const bool textRow = ty >= 0 && ty < static_cast<int>(th) && textLeft < textRight;
        const BYTE* t = textRow ? text.GetBuffer(textLeft - textAt.x, ty) + 1 : nullptr;  // green
        for (int x = 0; x < static_cast<int>(w); ++x, p += 4) {
            const int coverage = textRow && x >= textLeft && x < textRight ? t[4 * (x - textLeft)] : 0;
            p[3] = p[0];  // the shape's coverage
            p[0] = blend[0][coverage];
            p[1] = blend[1][coverage];
            p[2] = blend[2][coverage];
        }
    }
}

// ColourText on rows [first, end).
void ColourTextRows(CQLImage* image, const BYTE colour[4], int first, int end)
{
    UINT w = 0, h = 0;
    image->GetSize(&w, &h);
    BYTE alpha[256];  // by the grey
    for (int grey = 0; grey < 256; ++grey)
        alpha[grey] = static_cast<BYTE>(grey * colour[3] / 255);
    for (int y = first; y < end; ++y) {
        BYTE* p = image->GetBuffer(0, y);
        for (UINT x = 0; x < w; ++x, p += 4) {
            const int grey = (6 * p[1] + 3 * p[2] + p[0]) / 10;
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = alpha[grey];
        }
    }
}

}  // namespace

std::vector<std::string> SplitTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

TextBlockLayout LayoutTextBlock(const std::vector<SIZE>& extents, const std::vector<bool>& empty, int alignment,
                                int emptyRow)
{
    TextBlockLayout layout;
    int widest = 0, sum = 0;
    for (const SIZE& s : extents) {
        widest = std::max(widest, static_cast<int>(s.cx));
        sum += s.cy;
    }
    layout.width = std::max(1, widest);
    layout.height = 1 + sum;
    int row = 0;
    for (size_t i = 0; i < extents.size(); ++i) {
        const int cx = extents[i].cx;
        const int x = alignment == 1 ? (layout.width - cx) / 2 : alignment == 2 ? layout.width - cx : 0;
        layout.origins.push_back(POINT{x, row});
        row += i < empty.size() && empty[i] ? emptyRow : extents[i].cy;
    }
    return layout;
}

BOOL ReduceBy4(const CQLImage& source, CQLImage* target)
{
    UINT w = 0, h = 0;
    source.GetSize(&w, &h);
    if (w == 0 || h == 0 || target->Create((w + 3) / 4, (h + 3) / 4) != 0)
        return FALSE;
    ReduceBandBy4(source.GetBuffer(0, 0), static_cast<int>(w), static_cast<int>(h), target, 0);
    return TRUE;
}

void ColourText(CQLImage* image, const BYTE colour[4])
{
    UINT w = 0, h = 0;
    image->GetSize(&w, &h);
    imagecore::ParallelFor(0, static_cast<int>(h), w, [&](int first, int end) { ColourTextRows(image, colour, first, end); });
}

BalloonGeometry ComputeBalloon(int w, int h, int shape, int tail)
{
    BalloonGeometry g;
    const bool round = shape >= 2;
    g.width = round ? 2 * w : 5 * w / 3;
    g.height = round ? 2 * h : 5 * h / 3;
    const int W = g.width, H = g.height, D = H + H / 3;
    g.imageHeight = D;
    const bool up = tail == 0 || tail == 1;  // the tail points up: the body sits lower
    const bool left = tail == 0 || tail == 2;
    const int top = up ? D / 4 : 0;
    g.body = RECT{0, top, W, top + H};
    // The text keeps to the body wherever the tail puts it.
    g.textOrigin = POINT{(W - w) / 2, top + (H - h) / 2};
    const POINT c{W / 2, top + H / 2};
    const POINT tip{left ? W / 8 : W - W / 8, up ? D / 16 : D - D / 16};
    g.tail[0] = tip;
    g.tail[1] = POINT{c.x, up ? c.y - D / 4 : c.y + D / 4};
    g.tail[2] = POINT{left ? c.x - W / 4 : c.x + W / 4, c.y};
    if (shape == 3)
        g.tailEllipse = RECT{tip.x - W / 16, tip.y - D / 16, tip.x - W / 16 + W / 8, tip.y - D / 16 + D / 8};
    g.corner = std::min(D, W) / 4;
    return g;
}

struct TextCanvases::Kept {
    BandBitmaps text, balloon;
    CQLImage reducedText;  // when it is not the object itself
};

TextCanvases::TextCanvases() = default;
TextCanvases::~TextCanvases() = default;

BOOL RenderTextObject(const TextStyle& style, const std::string& text, CQLImage* object, int* objectKind,
                      TextCanvases* canvases)
{
    if (canvases && !canvases->m_kept)
        canvases->m_kept = std::make_unique<TextCanvases::Kept>();
    TextCanvases::Kept* kept = canvases ? canvases->m_kept.get() : nullptr;
    const bool balloon = style.balloonShape >= 0 && style.balloonShape <= 3;
    // The reduced text is the object itself only when plain and not turned.
    CQLImage own;
    CQLImage& reduced = kept && (balloon || style.vertical) ? kept->reducedText : own;
    const auto keepReduced = [&] {
        if (reduced.GetAreaByteSize() > kMaxKeptBytes)
            reduced.Free();
    };
    SIZE block{};
    // Plain text is coloured band by band as it is reduced: colouring takes
    // each pixel alone, so it may come before the turn.
    BandDone colour;
    if (!balloon)
        colour = [&](int first, int end) { ColourTextRows(&reduced, style.colour, first, end); };
    const bool drawn = DrawTextBlock(style, text, &reduced, &block, kept ? &kept->text : nullptr, colour);
    if (!drawn) {
        keepReduced();
        return FALSE;
    }
    if (!balloon) {
        if (style.vertical) {
            CQLImage turned;
            RotateFlipAlgorithm rotate;
            rotate.SetImages(&reduced, &turned);
            DWORD mode = RotateFlipAlgorithm::RotateRight;
            const bool turnedOk = rotate.Apply(&mode) == 0;
            keepReduced();
            if (!turnedOk)
                return FALSE;
            *object = std::move(turned);
        } else {
            *object = std::move(reduced);
        }
        *objectKind = 1;
        return TRUE;
    }
    const BalloonGeometry g = ComputeBalloon(block.cx, block.cy, style.balloonShape, style.balloonTail);
    const POINT textAt{g.textOrigin.x / kScale, g.textOrigin.y / kScale};
    CQLImage shape;
    const BandDone colourBalloon = [&](int first, int end) {
        ColourBalloonRows(&shape, reduced, textAt, style.balloonColour, style.colour, first, end);
    };
    const bool shaped = DrawBalloon(style, g, &shape, kept ? &kept->balloon : nullptr, colourBalloon);
    keepReduced();
    if (!shaped)
        return FALSE;
    *object = std::move(shape);
    *objectKind = 0;
    return TRUE;
}
