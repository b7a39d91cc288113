/*
 * Shows a photo zoomed and scrolled inside a child window, with an optional strip of tool buttons,
 * and lets the user pan, zoom and move or resize a selection rectangle. m_zoom counts photo pixels
 * per device pixel and m_scrollX/m_scrollY give the photo point at the image area's top-left;
 * ClientToImage and ImageToClient convert through ViewScale, and painting, hit testing and
 * dragging rely on them. Handlers change zoom, scroll or selection, repaint at once through
 * RepaintNow and tell the parent through WM_ZOOMVIEW_NOTIFY. MergedZoomView can show a merged
 * picture instead, CClickEditView turns clicks into notices, and COverlayView decorates an object
 * rectangle.
 */
#include "editor/ui/ZoomView.h"

#include "editor/ui/AppSettings.h"
#include "editor/ui/AspectLockDlg.h"
#include "editor/ui/HintWnd.h"
#include "editor/ui/SkinDrawing.h"
#include "editor/shell/UITextTable.h"
#include "imagecore/AlphaStrip.h"
#include "kit/ComplexImageUtils.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>

IMPLEMENT_DYNAMIC(ZoomView, CWnd)
IMPLEMENT_DYNAMIC(MergedZoomView, ZoomView)
IMPLEMENT_DYNAMIC(CClickEditView, MergedZoomView)
IMPLEMENT_DYNAMIC(COverlayView, ZoomView)

namespace {

// Commands from the tool buttons; the buttons are created with ids 0xFF2300 to 0xFF2304, whose low
// 16 bits are 8960 to 8964.
constexpr UINT kMoveCommand = 8960;
constexpr UINT kZoomInCommand = 8961;
constexpr UINT kZoomOutCommand = 8962;
constexpr UINT kActualSizeCommand = 8963;
constexpr UINT kBestFitCommand = 8964;
// Side of each tool button in pixels; OnSize places them 28 apart from x = 2.
constexpr int kButtonSize = 28;
// Photo pixels an unshifted arrow key moves the selection.
constexpr int kKeyStep = 5;
constexpr int kMinEdge = 2;  // a dragged or shrunk side stays longer than this
constexpr UINT kExtendedKeyFlag = 0x0100;

// An extended key, or one of the keypad's block (scan codes 71 to 83), whose
// arrows move the selection just as the separate arrow keys do.
bool IsExtendedOrKeypad(UINT flags)
{
    const UINT scan = flags & 0xFF;
    return (flags & kExtendedKeyFlag) || (scan >= 71 && scan <= 83);
}

HCURSOR ResourceCursor(int id)
{
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

void DrawResourceIcon(CDC* dc, int x, int y, int id)
{
    // Icons are drawn at 16 x 16 whatever their stored size; a missing resource draws nothing.
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)))
        ::DrawIconEx(dc->GetSafeHdc(), x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
}

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

// A white mark in a black frame, centred on (cx, cy).
void HandleMark(CDC* dc, int cx, int cy, int markW, int markH)
{
    // The frame is the mark grown by one pixel on each side: a 3 x 6 mark at (50, 40) gives the
    // frame (48, 36)-(53, 44) and white inside (49, 37)-(52, 43).
    const RECT frame{cx - (markW + 2) / 2, cy - (markH + 2) / 2, cx - (markW + 2) / 2 + markW + 2,
                     cy - (markH + 2) / 2 + markH + 2};
    dc->FillSolidRect(&frame, RGB(0, 0, 0));
    const RECT mark{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    dc->FillSolidRect(&mark, RGB(255, 255, 255));
}

}  // namespace

// Sorted ascending; zooming in and out and the wheel move along these steps, so a zoom from
// fitting that lies between two steps moves to the neighbouring one.
const double ZoomView::kZoomLadder[kLadderSteps] = {0.1, 0.2, 0.25, 0.33, 0.5, 0.66, 1, 2,  3,  4,
                                                    5,   6,   7,    8,    9,   10,   11, 12, 13, 14};

BEGIN_MESSAGE_MAP(ZoomView, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_TIMER()
    ON_WM_GETDLGCODE()
    ON_COMMAND(kMoveCommand, OnMoveCommand)
    ON_COMMAND(kZoomInCommand, OnZoomInForward)
    ON_COMMAND(kZoomOutCommand, OnZoomOutForward)
    ON_COMMAND(kActualSizeCommand, OnActualSizeCommand)
    ON_COMMAND(kBestFitCommand, OnBestFitCommand)
    QLAFX_WM(WM_ERASEBKGND, p_->OnEraseBkgndForward(QLAFX_DC(c_.wParam)))
    QLAFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClkForward)
    QLAFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDownForward)
    QLAFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDownForward)
    QLAFX_WM(WM_SETCURSOR, p_->OnSetCursorForward(QLAFX_WND(c_.wParam), QLAFX_LO(c_.lParam), QLAFX_HI(c_.lParam)))
END_MESSAGE_MAP()

ZoomView::ZoomView() = default;

ZoomView::~ZoomView()
{
    for (CZoomToolButton* b : {&m_moveButton, &m_zoomInButton, &m_zoomOutButton, &m_actualButton, &m_fitButton})
        if (b->m_hWnd)
            b->DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

BOOL ZoomView::Create(const char* name, const RECT& rect, CWnd* parent, UINT id)
{
    // CS_DBLCLKS lets the window receive the double-clicks that confirm a selection.
    if (!CWnd::Create(AfxRegisterWndClass(CS_DBLCLKS), name, WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    struct ToolButtonPicture {
        CZoomToolButton* button;
        const char* picture;
        UINT id;
        int tipText;
    };
    // Each button loads its picture from the skin folder and its tooltip text from the UI text
    // table by index.
    const ToolButtonPicture buttons[] = {
        {&m_moveButton, "hand.bmp", 0xFF2300, 0},    {&m_zoomInButton, "zoomin.bmp", 0xFF2301, 1},
        {&m_zoomOutButton, "zoomout.bmp", 0xFF2302, 2}, {&m_fitButton, "bestfit.bmp", 0xFF2304, 4},
        {&m_actualButton, "zoom1.bmp", 0xFF2303, 3},
    };
    const std::string skin = std::string(theAppSettings.m_programFolder) + "skin/";
    for (const ToolButtonPicture& b : buttons) {
        const RECT r{0, 0, kButtonSize, kButtonSize};
        // Any button that fails to create makes Create return FALSE.
        if (!b.button->Create("", r, this, b.id, (skin + b.picture).c_str(), theUITextTable.GetText(b.tipText), 0))
            return FALSE;
        b.button->SetBkColor(m_background);
    }
    // A 200 ms timer lets OnTimer hide the hover hint once the pointer leaves the image area.
    SetTimer(kHintTimer, 200);
    SetToolMode(kToolMove);
    // Set only after all five buttons exist; RecalcLayout and OnSize touch the buttons only once
    // it is set.
    m_buttonsCreated = TRUE;
    RECT client;
    GetClientRect(&client);
    // OnSize is called directly to set m_imageArea and place the buttons for the starting size.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    RecalcLayout();
    // A null name gives an empty one; a long one is cut to the buffer.
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
    return TRUE;
}

double ZoomView::DevicePixelRatio() const
{
    // Before the window exists the ratio is taken as 1.
    return m_hWnd ? qlafx::DevicePixelRatioOfWindow(m_hWnd) : 1.0;
}

// Logical units per photo pixel: the zoom is photo pixels per device pixel,
// so 100 % shows one photo pixel per device pixel on a HiDPI screen too.
double ZoomView::ViewScale() const
{
    // Zoom 1 at ratio 2 gives 0.5 logical units per photo pixel, which is one device pixel.
    return m_zoom / DevicePixelRatio();
}

bool ZoomView::HasPixels()
{
    // GetBits and the size accessors are virtual; MergedZoomView answers from its merged copy.
    return GetBits() && GetImageWidth() > 0 && GetImageHeight() > 0;
}

void ZoomView::SetImage(CQLImage* image, BOOL redraw)
{
    m_image = image;
    // A new image always starts fitted to the area.
    ZoomToFit(redraw);
    RecalcLayout();
}

void ZoomView::ShowToolButtons(BOOL show)
{
    m_showButtons = show;
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // OnSize recomputes the image area for the strip's new presence or absence.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    if (show && m_buttonsCreated)
        for (CZoomToolButton* b : {&m_moveButton, &m_zoomInButton, &m_zoomOutButton, &m_actualButton, &m_fitButton})
            b->ShowWindow(SW_SHOW);
    RecalcLayout();
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void ZoomView::SetSmoothScaling(BOOL on)
{
    m_smooth = on;
    RepaintNow();
}

void ZoomView::RecalcLayout()
{
    if (!m_buttonsCreated)
        return;
    CZoomToolButton* all[] = {&m_moveButton, &m_zoomInButton, &m_zoomOutButton, &m_actualButton, &m_fitButton};
    if (!m_showButtons) {
        for (CZoomToolButton* b : all)
            b->ShowWindow(SW_HIDE);
        return;
    }
    // The buttons are disabled while there is no picture to act on.
    const BOOL enable = HasPixels() ? TRUE : FALSE;
    for (CZoomToolButton* b : all)
        b->EnableWindow(enable);
    // Only the three mode buttons show a pressed state; actual size and best fit act once.
    if (enable) {
        m_moveButton.SetState(m_toolMode == kToolMove);
        m_zoomInButton.SetState(m_toolMode == kToolZoomIn);
        m_zoomOutButton.SetState(m_toolMode == kToolZoomOut);
    }
}

void ZoomView::OnSize(UINT, int cx, int cy)
{
    // The image area starts below the strip when buttons show; a window shorter than the strip
    // gives an empty area.
    m_imageArea = RECT{0, m_showButtons ? kStripHeight : 0, cx, cy};
    if (m_imageArea.bottom < m_imageArea.top)
        m_imageArea.bottom = m_imageArea.top;
    // Keeps the scroll valid for the new area size.
    if (HasPixels())
        KeepScrollInRange();
    if (!m_buttonsCreated || !m_showButtons)
        return;
    // In order across: zoom in, zoom out, move, actual size, best fit, 28 pixels apart.
    const std::pair<CZoomToolButton*, int> places[] = {
        {&m_zoomInButton, 2}, {&m_zoomOutButton, 30}, {&m_moveButton, 58}, {&m_actualButton, 86}, {&m_fitButton, 114}};
    for (const auto& [button, x] : places)
        button->MoveWindow(x, 0, kButtonSize, kButtonSize);
}

BOOL ZoomView::ClientToImage(POINT* p)
{
    // Inside is judged on the client point before conversion; the point is converted even when
    // outside.
    const BOOL inside = PtInRect(&m_imageArea, *p);
    // Truncates toward zero: at scale 2 with scroll 10, a point 5 units past the area's left gives
    // photo x 12.
    p->x = static_cast<int>((p->x - m_imageArea.left) / ViewScale()) + m_scrollX;
    p->y = static_cast<int>((p->y - m_imageArea.top) / ViewScale()) + m_scrollY;
    return inside;
}

BOOL ZoomView::ImageToClient(POINT* p)
{
    p->x = static_cast<int>((p->x - m_scrollX) * ViewScale()) + m_imageArea.left;
    p->y = static_cast<int>((p->y - m_scrollY) * ViewScale()) + m_imageArea.top;
    return PtInRect(&m_imageArea, *p);
}

BOOL ZoomView::ImagePointAt(CPoint client, POINT* image)
{
    POINT p = client;
    // Fails outside the image area or off the photo, leaving image untouched.
    if (!ClientToImage(&p) || p.x < 0 || p.y < 0 || p.x >= GetImageWidth() || p.y >= GetImageHeight())
        return FALSE;
    *image = p;
    return TRUE;
}

BYTE* ZoomView::GetBits()
{
    if (!m_image)
        return nullptr;
    UINT w = 0, h = 0;
    m_image->GetSize(&w, &h);
    // A zero-size image counts as having no pixels.
    return w && h ? m_image->GetBuffer(0, 0) : nullptr;
}

int ZoomView::GetImageWidth()
{
    UINT w = 0, h = 0;
    if (m_image)
        m_image->GetSize(&w, &h);
    return static_cast<int>(w);
}

int ZoomView::GetImageHeight()
{
    UINT w = 0, h = 0;
    if (m_image)
        m_image->GetSize(&w, &h);
    return static_cast<int>(h);
}

void ZoomView::ZoomToFit(BOOL redraw)
{
    if (!HasPixels())
        return;
    // The zoom counts photo pixels per device pixel.
    const double fitX = RectWidth(m_imageArea) * DevicePixelRatio() / GetImageWidth();
    const double fitY = RectHeight(m_imageArea) * DevicePixelRatio() / GetImageHeight();
    // Never enlarges past 100 %: a 4000 x 3000 photo in an 800 x 500 area at ratio 1 gives
    // min(0.2, 0.1667, 1) = 0.1667.
    m_zoom = std::min({fitX, fitY, 1.0});
    if (m_zoom <= 0)
        m_zoom = kZoomLadder[0];  // an area of no size: any zoom shows nothing
    KeepScrollInRange();
    RecalcLayout();
    if (redraw && m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The notice is sent even when the zoom did not change.
    OnZoomChanged();
}

void ZoomView::ZoomInAt(int x, int y)
{
    // upper_bound finds the first step above the zoom, so a zoom between steps moves to the next
    // larger one; at the last step it beeps.
    const double* next = std::upper_bound(kZoomLadder, kZoomLadder + kLadderSteps, m_zoom);
    if (next == kZoomLadder + kLadderSteps || *next == m_zoom) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    m_zoom = *next;
    // The clicked photo point becomes the area's centre: an 800-wide area at scale 2 puts scroll
    // 200 photo pixels left of x.
    m_scrollX = x - static_cast<int>(RectWidth(m_imageArea) / 2 / ViewScale());
    m_scrollY = y - static_cast<int>(RectHeight(m_imageArea) / 2 / ViewScale());
    // The scroll is brought into range when PaintImage calls KeepScrollInRange.
    RepaintNow();
    OnZoomChanged();
}

void ZoomView::ZoomOutAt(int x, int y)
{
    // lower_bound finds the first step not below the zoom, and the step before it is the next
    // smaller one: zoom 0.4 goes to 0.33 and zoom 2 to 1; at or below the first step it beeps.
    const double* first = std::lower_bound(kZoomLadder, kZoomLadder + kLadderSteps, m_zoom);
    if (first == kZoomLadder) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    m_zoom = *(first - 1);
    m_scrollX = x - static_cast<int>(RectWidth(m_imageArea) / 2 / ViewScale());
    m_scrollY = y - static_cast<int>(RectHeight(m_imageArea) / 2 / ViewScale());
    RepaintNow();
    OnZoomChanged();
}

void ZoomView::ZoomAtCenter(BOOL in)
{
    // The area's centre in photo coordinates, so zooming keeps it centred.
    POINT c{(m_imageArea.left + m_imageArea.right) / 2, (m_imageArea.top + m_imageArea.bottom) / 2};
    ClientToImage(&c);
    in ? ZoomInAt(c.x, c.y) : ZoomOutAt(c.x, c.y);
}

void ZoomView::SaveZoomState()
{
    // A single slot; a second save overwrites the first.
    m_savedZoom = m_zoom;
    m_savedScrollX = m_scrollX;
    m_savedScrollY = m_scrollY;
}

void ZoomView::RestoreZoomState()
{
    m_zoom = m_savedZoom;
    m_scrollX = m_savedScrollX;
    m_scrollY = m_savedScrollY;
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// pos receives x then y.
void ZoomView::GetScrollZoom(int pos[2], double* zoom) const
{
    pos[0] = m_scrollX;
    pos[1] = m_scrollY;
    *zoom = m_zoom;
}

void ZoomView::SetScrollZoom(int x, int y, double zoom)
{
    m_scrollX = x;
    m_scrollY = y;
    // A zero or negative zoom keeps the current one while the scroll still changes.
    if (zoom > 0)
        m_zoom = zoom;
    RepaintNow();
}

void ZoomView::CopyViewFrom(ZoomView* other)
{
    // Copies zoom and scroll only; the selection and the image stay.
    if (!other || other == this)
        return;
    m_zoom = other->m_zoom;
    m_scrollX = other->m_scrollX;
    m_scrollY = other->m_scrollY;
    RepaintNow();
}

void ZoomView::ClearSelection()
{
    // Both the photo and the client rectangle are emptied so HitTest reports nothing.
    m_selection = RECT{};
    m_selectionClient = RECT{};
    m_hit = kHitNone;
    m_selectionActive = FALSE;
}

void ZoomView::SetSelection(int left, int top, int right, int bottom, BOOL active)
{
    m_selection = RECT{left, top, right, bottom};
    m_selectionActive = active;
    // Photo pixels; the rectangle is pushed back inside the photo, shrinking only where it is
    // larger than it.
    KeepSelectionInside();
}

void ZoomView::GetSelection(RECT* rect) const
{
    *rect = m_selection;
}

void ZoomView::SetAspectLock(BOOL lock, float ratio)
{
    m_aspectLock = lock;
    // A non-positive ratio keeps the previous one while the lock flag still changes.
    if (ratio > 0)
        m_aspectRatio = ratio;
}

void ZoomView::SetNotifyMode(BOOL on)
{
    SetToolMode(on ? kToolNotify : kToolMove);
}

void ZoomView::SetToolMode(int mode)
{
    // Virtual: CClickEditView keeps its own mode whatever is asked.
    m_toolMode = mode;
}

void ZoomView::OnZoomChanged()
{
    // Virtual: COverlayView sends its own code instead.
    Notify(kZoomNoticeChanged, nullptr);
}

void ZoomView::Notify(WPARAM code, void* data)
{
    // The notice lives in the view and is refilled on each call, so the parent sees only the
    // latest one.
    m_notice.view = this;
    m_notice.data = data;
    if (CWnd* parent = m_hWnd ? GetParent() : nullptr)
        parent->SendMessage(WM_ZOOMVIEW_NOTIFY, code, reinterpret_cast<LPARAM>(&m_notice));
}

void ZoomView::RepaintNow()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    // Paints straight to a client DC, outside WM_PAINT, so changes show without waiting for the
    // message queue.
    Paint(&dc, FALSE, 0);
}

void ZoomView::Paint(CDC* dc, BOOL invalidateOnly, int)
{
    if (invalidateOnly) {
        // With invalidateOnly the window is invalidated and painted at once through OnPaint.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    if (HasPixels())
        PaintImage(dc);
    else
        dc->FillSolidRect(&m_imageArea, m_background);
    if (m_showButtons)
        DrawToolStrip(dc);
}

void ZoomView::KeepScrollInRange()
{
    if (RectWidth(m_imageArea) <= 0 || RectHeight(m_imageArea) <= 0 || ViewScale() <= 0)
        return;
    // Per axis: a photo smaller than the area is centred with a negative scroll, a larger one
    // keeps its scroll between 0 and the photo size minus what fits. 400 photo pixels at scale 1
    // in 800 units: shown 800, scroll -200.
    auto keep = [this](int* scroll, int imageSize, int areaSize) {
        const double shown = areaSize / ViewScale();  // image pixels across the area
        if (imageSize * ViewScale() <= areaSize)
            *scroll = -static_cast<int>((shown - imageSize) / 2);
        else
            *scroll = std::clamp(*scroll, 0, imageSize - static_cast<int>(shown));
    };
    keep(&m_scrollX, GetImageWidth(), RectWidth(m_imageArea));
    keep(&m_scrollY, GetImageHeight(), RectHeight(m_imageArea));
}

bool ZoomView::ShowsOwnAlpha()
{
    // The merged picture of the layered mode is not the image.
    return m_image && GetBits() == m_image->GetBuffer(0, 0) && imagecore::HasAlphaToBlend(*m_image);
}

void ZoomView::PaintImage(CDC* dc)
{
    const int w = GetImageWidth(), h = GetImageHeight();
    BYTE* bits = GetBits();
    if (!bits || w <= 0 || h <= 0 || RectWidth(m_imageArea) <= 0 || RectHeight(m_imageArea) <= 0)
        return;
    // 1. Only the image pixels that reach the area are scaled.
    KeepScrollInRange();
    // Photo pixels that can reach the area, rounded up plus one for a pixel cut at the edge: 800
    // units at scale 3 gives 267 + 1 = 268.
    const int shownX = static_cast<int>(std::ceil(RectWidth(m_imageArea) / ViewScale())) + 1;
    const int shownY = static_cast<int>(std::ceil(RectHeight(m_imageArea) / ViewScale())) + 1;
    // Clipped to the photo: a negative scroll starts the source at 0.
    const RECT source{std::max(m_scrollX, 0), std::max(m_scrollY, 0), std::min(w, m_scrollX + shownX),
                      std::min(h, m_scrollY + shownY)};
    POINT destTopLeft{source.left, source.top}, destBottomRight{source.right, source.bottom};
    ImageToClient(&destTopLeft);
    ImageToClient(&destBottomRight);
    const double ratio = DevicePixelRatio();
    // On a HiDPI screen whole logical units need not fall on the photo's
    // edges: the destination reaches out to cover them.
    const RECT dest = ratio == 1 ? RECT{destTopLeft.x, destTopLeft.y, destBottomRight.x, destBottomRight.y}
                                 : CoveringRect(source);

    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&m_imageArea);
    // 2. The margins around the picture; on a HiDPI screen all of the area,
    // as the picture need not fill its destination to the edge.
    if (ratio != 1) {
        dc->FillSolidRect(&m_imageArea, m_background);
    } else {
        // At a whole-number scale the excluded picture loses one bottom row, otherwise the integer
        // part of scale - 1 rows (one at 2.5); the background fill covers those rows.
        const int whole = ViewScale() == std::floor(ViewScale());
        RECT covered = dest;
        covered.bottom -= whole ? 1 : static_cast<int>(ViewScale() - 1);
        const int inner = dc->SaveDC();
        dc->ExcludeClipRect(&covered);
        // Only the margins round the picture are filled.
        dc->FillSolidRect(&m_imageArea, m_background);
        dc->RestoreDC(inner);
    }
    // 3. Stretch mode.
    if (m_smooth)
        dc->SetStretchBltMode(HALFTONE);
    else if (m_zoom < 1)
        dc->SetStretchBltMode(COLORONCOLOR);
    // 4. The image rows as a top-down DIB; its source y counts from the bottom row.
    if (RectWidth(source) > 0 && RectHeight(source) > 0) {
        // The photo's part under the device pixels the destination fills,
        // so that the picture keeps its exact scale (1:1 at 100 %); what
        // lies past the photo's edge is clipped off in proportion.
        const RECT under = ratio == 1 ? source : PhotoUnder(dest);
        // A photo with transparency of its own is shown on the view's
        // background: the part drawn is laid onto it first.
        const BYTE* drawn = bits;
        // Without alpha of its own, the whole image buffer is drawn from and part spans the whole
        // photo.
        RECT part{0, 0, w, h};
        if (ShowsOwnAlpha()) {
            // The blended part spans both source and under, clamped to the photo, so the 1:1 copy
            // and the stretch both find their pixels in it.
            part = RECT{std::min(source.left, std::max<LONG>(under.left, 0)),
                        std::min(source.top, std::max<LONG>(under.top, 0)),
                        std::max(source.right, std::min<LONG>(under.right, w)),
                        std::max(source.bottom, std::min<LONG>(under.bottom, h))};
            // If blending fails, part becomes empty and drawn null, so nothing is drawn.
            if (!imagecore::AlphaStrip(*m_image, part.left, part.top, RectWidth(part), RectHeight(part),
                                       m_background, m_blended))
                part = RECT{0, 0, 0, 0};
            drawn = part.right > part.left ? m_blended.GetBuffer(0, 0) : nullptr;
        }
        const int pw = RectWidth(part), ph = RectHeight(part);
        const BITMAPINFO info = [&] {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = pw;
            // A negative height makes the DIB top-down, matching the rows' order in memory.
            bi.bmiHeader.biHeight = -ph;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            return bi;
        }();
        // At ratio 1 the source maps straight on; on a HiDPI screen the photo under the
        // destination's device pixels is used.
        const RECT from = ratio == 1 ? source : under;
        // Offsets of the wanted rectangle inside part; when part is the whole photo these are the
        // source's own coordinates.
        const int fx = from.left - part.left, fy = from.top - part.top;
        if (!drawn) {
            // No memory for the blended part: nothing is shown rather than
            // the colours kept under transparent pixels.
        } else if (m_zoom == 1.0 && ratio == 1) {
            // 1:1 needs no scaler: the visible rows are copied.
            CopyDibRows(dc, dest.left, dest.top, RectWidth(source), RectHeight(source), fx, fy, drawn, info, ph);
        } else {
            ::StretchDIBits(dc->GetSafeHdc(), dest.left, dest.top, RectWidth(dest), RectHeight(dest), fx,
                            ph - fy - RectHeight(from), RectWidth(from), RectHeight(from), drawn, &info,
                            DIB_RGB_COLORS, SRCCOPY);
        }
    }
    // The stretch mode set above is read before RestoreDC and put back after it, so it outlasts
    // the restore.
    const int keptMode = dc->GetStretchBltMode();
    dc->RestoreDC(saved);
    dc->SetStretchBltMode(keptMode);
    // 5. Remember what was drawn; the selection over it.
    m_lastDest = dest;
    m_lastSource = source;
    // The selection's client rectangle is recomputed on every paint, so HitTest follows zoom and
    // scroll.
    if (!IsRectEmpty(&m_selection)) {
        POINT tl{m_selection.left, m_selection.top}, br{m_selection.right, m_selection.bottom};
        ImageToClient(&tl);
        ImageToClient(&br);
        m_selectionClient = RECT{tl.x, tl.y, br.x, br.y};
        const int inner = dc->SaveDC();
        dc->IntersectClipRect(&m_imageArea);
        CBrush black, white;
        black.CreateSolidBrush(RGB(0, 0, 0));
        white.CreateSolidBrush(RGB(255, 255, 255));
        dc->FrameRect(&m_selectionClient, &black);
        RECT in = m_selectionClient;
        InflateRect(&in, -1, -1);
        dc->FrameRect(&in, &white);
        DrawSelectionDecorations(dc, m_selectionClient.left, m_selectionClient.top, m_selectionClient.right,
                                 m_selectionClient.bottom);
        dc->RestoreDC(inner);
    }
    // An attached navigator is invalidated so it follows the new view.
    if (m_navigator && m_navigator->m_hWnd)
        m_navigator->Invalidate(FALSE);
}

RECT ZoomView::CoveringRect(const RECT& source) const
{
    const double scale = ViewScale();
    // Maps a photo edge to logical units rounding outward, left and top down, right and bottom up,
    // with a small tolerance so exact values are not pushed a whole unit: scale 0.5, scroll 0,
    // area 0, photo right 101 gives 50.5, so 51.
    auto edge = [scale](int photo, int scroll, LONG area, bool up) {
        const double at = (photo - scroll) * scale + area;
        return static_cast<LONG>(up ? std::ceil(at - 1e-9) : std::floor(at + 1e-9));
    };
    return RECT{edge(source.left, m_scrollX, m_imageArea.left, false), edge(source.top, m_scrollY, m_imageArea.top, false),
                edge(source.right, m_scrollX, m_imageArea.left, true),
                edge(source.bottom, m_scrollY, m_imageArea.top, true)};
}

RECT ZoomView::PhotoUnder(const RECT& dest) const
{
    // The device pixels the window layer fills for a logical rectangle: from
    // floor(left x ratio) to floor(right x ratio).
    const double ratio = DevicePixelRatio();
    // Logical, then floored device pixel, then photo: ratio 1.5, zoom 1, area top 40, scroll 0,
    // logical 41 gives device 61, minus 60, photo 1.
    auto photo = [this, ratio](LONG logical, int scroll, LONG area) {
        const double device = std::floor(logical * ratio);
        return (device - area * ratio) / m_zoom + scroll;
    };
    const double left = photo(dest.left, m_scrollX, m_imageArea.left);
    const double top = photo(dest.top, m_scrollY, m_imageArea.top);
    const double right = photo(dest.right, m_scrollX, m_imageArea.left);
    const double bottom = photo(dest.bottom, m_scrollY, m_imageArea.top);
    // Width and height are rounded as differences, so the size stays true even when both edges
    // round the same way.
    const LONG x = static_cast<LONG>(std::lround(left)), y = static_cast<LONG>(std::lround(top));
    return RECT{x, y, x + static_cast<LONG>(std::lround(right - left)), y + static_cast<LONG>(std::lround(bottom - top))};
}

void ZoomView::DrawSelectionDecorations(CDC* dc, int left, int top, int right, int bottom)
{
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Handles at each side's middle, then icons at the bottom-right; their places match HitTest:
    // the one at right - 60 is the confirm zone, right - 42 the lock zone, and the corner zone
    // lies in the icon at right - 16.
    HandleMark(dc, left, cy, 3, 6);
    HandleMark(dc, right - 1, cy, 3, 6);
    HandleMark(dc, cx, top, 6, 3);
    HandleMark(dc, cx, bottom - 1, 6, 3);
    DrawResourceIcon(dc, right - 16, bottom - 16, 164);
    if (m_showIcons) {
        DrawResourceIcon(dc, right - 60, bottom - 16, 166);
        DrawResourceIcon(dc, right - 42, bottom - 16, 165);
    }
    // Golden-section guides.
    CPen guide;
    guide.CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    CPen* old = dc->SelectObject(&guide);
    const int w = right - left, h = bottom - top;
    // Dotted lines at 0.382 and 0.618 of width and height: a 200-wide selection at left 10 gets
    // verticals at 86 and 133.
    for (double f : {0.382, 0.618}) {
        const int x = left + static_cast<int>(w * f), y = top + static_cast<int>(h * f);
        dc->MoveTo(x, top + 1);
        dc->LineTo(x, bottom - 1);
        dc->MoveTo(left + 1, y);
        dc->LineTo(right - 1, y);
    }
    dc->SelectObject(old);
}

void ZoomView::DrawToolStrip(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    // The strip is cut to a window shorter than kStripHeight.
    const RECT strip{0, 0, client.right, std::min<LONG>(kStripHeight, client.bottom)};
    dc->FillSolidRect(&strip, m_stripColour);
    CPen line;
    line.CreatePen(PS_SOLID, 1, RGB(48, 48, 48));
    CPen* oldPen = dc->SelectObject(&line);
    dc->MoveTo(0, kStripHeight - 1);
    dc->LineTo(client.right, kStripHeight - 1);
    // Separators at x 100 and 50 from the right; the zoom percent sits in the last 45 pixels.
    for (int x : {100, static_cast<int>(client.right) - 50}) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, kStripHeight);
    }
    dc->SelectObject(oldPen);
    // The font is created on first use and kept.
    if (!m_stripFont.GetSafeHandle())
        CreatePixelFont(&m_stripFont, "Arial", 16, FALSE);
    CFont* oldFont = dc->SelectObject(&m_stripFont);
    dc->SetTextColor(RGB(220, 220, 220));
    dc->SetBkColor(m_stripColour);
    dc->SetBkMode(OPAQUE);
    // An empty view has no zoom to tell, not the last photo's.
    if (HasPixels()) {
        char percent[32];
        // Truncated percent: zoom 0.1667 shows 16%.
        std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(m_zoom * 100));
        dc->TextOut(client.right - 45, 7, percent);
    }
    // The name starts at x 145 and is clipped 100 pixels short of the right edge; a window too
    // narrow for that skips it.
    const RECT nameClip{client.left + 145, 0, client.right - 100, kStripHeight};
    if (nameClip.right > nameClip.left)
        dc->ExtTextOut(client.left + 145, 7, ETO_CLIPPED, &nameClip, m_name);
    dc->SelectObject(oldFont);
}

void ZoomView::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc, FALSE, 0);
}

BOOL ZoomView::EraseBackground(CDC*)
{
    return TRUE;  // the paint covers the whole client area
}

int ZoomView::GetPixelAt(POINT point, BOOL average)
{
    POINT p = point;
    ClientToImage(&p);
    const int w = GetImageWidth(), h = GetImageHeight();
    const BYTE* bits = GetBits();
    // -1 for no pixels or a point off the photo; otherwise a COLORREF from the pixel's bytes,
    // stored blue first.
    if (!bits || p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
        return -1;
    auto at = [&](int x, int y) {
        // Neighbours past the photo's edge are clamped to the edge pixel, so the average always
        // counts 49 samples.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return bits + (static_cast<size_t>(y) * w + x) * 4;
    };
    if (!average) {
        const BYTE* px = at(p.x, p.y);
        return static_cast<int>(RGB(px[2], px[1], px[0]));
    }
    int sum[3] = {};
    // A 7 x 7 box round the point.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const BYTE* px = at(p.x + dx, p.y + dy);
            sum[0] += px[0];
            sum[1] += px[1];
            sum[2] += px[2];
        }
    return static_cast<int>(RGB(sum[2] / 49, sum[1] / 49, sum[0] / 49));
}

int ZoomView::HitTest(CPoint p) const
{
    const RECT& r = m_selectionClient;
    // Uses the client rectangle from the last paint.
    if (IsRectEmpty(&r))
        return kHitNone;
    // Icon zones come first, then the resize corner, the sides within kMinEdge pixels, and the
    // inside; the first match wins, so a point near both the left and top sides counts as left.
    if (m_showIcons) {
        const RECT confirm{r.right - 60, r.bottom - 16, r.right - 44, r.bottom};
        const RECT lock{confirm.left + 18, confirm.top, confirm.right + 18, confirm.bottom};
        if (PtInRect(&confirm, p))
            return kHitConfirmIcon;
        if (PtInRect(&lock, p))
            return kHitLockIcon;
    }
    // The 8 x 8 square inside the bottom-right corner.
    const RECT corner{r.right - 8, r.bottom - 8, r.right, r.bottom};
    if (PtInRect(&corner, p))
        return kHitCorner;
    const bool spanY = p.y >= r.top - kMinEdge && p.y <= r.bottom + kMinEdge;
    const bool spanX = p.x >= r.left - kMinEdge && p.x <= r.right + kMinEdge;
    if (spanY && std::abs(p.x - r.left) <= kMinEdge)
        return kHitLeft;
    if (spanY && std::abs(p.x - r.right) <= kMinEdge)
        return kHitRight;
    if (spanX && std::abs(p.y - r.top) <= kMinEdge)
        return kHitTop;
    if (spanX && std::abs(p.y - r.bottom) <= kMinEdge)
        return kHitBottom;
    if (PtInRect(&r, p))
        return kHitInside;
    return kHitNone;
}

void ZoomView::KeepSelectionInside()
{
    const int w = GetImageWidth(), h = GetImageHeight();
    RECT& s = m_selection;
    // Shrinks to the photo only if larger, then shifts back inside, right and bottom first, then
    // left and top: a photo 100 wide moves a selection at 80 to 130 by -30 to 50 to 100.
    if (RectWidth(s) > w)
        s.right = s.left + w;
    if (RectHeight(s) > h)
        s.bottom = s.top + h;
    if (s.right > w)
        OffsetRect(&s, w - s.right, 0);
    if (s.bottom > h)
        OffsetRect(&s, 0, h - s.bottom);
    if (s.left < 0)
        OffsetRect(&s, -s.left, 0);
    if (s.top < 0)
        OffsetRect(&s, 0, -s.top);
}

void ZoomView::FitSelectionToAspect(BOOL fromHeight)
{
    if (!m_aspectLock || m_aspectRatio <= 0)
        return;
    const double r = m_aspectRatio;
    const int imageW = GetImageWidth(), imageH = GetImageHeight();
    int w = RectWidth(m_selection), h = RectHeight(m_selection);
    // fromHeight keeps the height and derives the width, otherwise the width is kept; each side is
    // then capped by the photo. Ratio 1.5, width 300 in a 400 x 150 photo: h 200 exceeds 150, so h
    // = 150, w = 225.
    if (fromHeight)
        w = static_cast<int>(h * r);
    else
        h = static_cast<int>(w / r);
    if (w > imageW) {
        w = imageW;
        h = static_cast<int>(w / r);
    }
    if (h > imageH) {
        h = imageH;
        w = static_cast<int>(h * r);
    }
    // Left and top stay fixed; the rectangle changes to the right and down.
    m_selection.right = m_selection.left + w;
    m_selection.bottom = m_selection.top + h;
    KeepSelectionInside();
}

void ZoomView::DragSelection(CPoint point)
{
    POINT p = point;
    ClientToImage(&p);
    RECT& s = m_selection;
    BOOL edgeMoved = FALSE;
    // Edges move only while at least kMinEdge + 1 photo pixels stay between them; a drag past that
    // leaves the edge where it was.
    switch (m_hit) {
    case kHitCorner:
        if (p.x > s.left + kMinEdge && p.y > s.top + kMinEdge) {
            s.right = p.x;
            s.bottom = p.y;
        }
        break;
    case kHitLeft:
        if (p.x < s.right - kMinEdge)
            s.left = p.x;
        break;
    case kHitRight:
        if (p.x > s.left + kMinEdge)
            s.right = p.x;
        break;
    case kHitTop:
        if (p.y < s.bottom - kMinEdge) {
            s.top = p.y;
            // edgeMoved marks top and bottom drags, so the aspect fit then keeps the height.
            edgeMoved = TRUE;
        }
        break;
    case kHitBottom:
        if (p.y > s.top + kMinEdge) {
            s.bottom = p.y;
            edgeMoved = TRUE;
        }
        break;
    case kHitInside: {
        // Moves the rectangle from drag start by the pointer's whole travel in photo pixels, so
        // rounding does not build up over many moves.
        s = m_dragStartRect;
        OffsetRect(&s, static_cast<int>((point.x - m_dragStartPoint.x) / ViewScale()),
                   static_cast<int>((point.y - m_dragStartPoint.y) / ViewScale()));
        KeepSelectionInside();
        break;
    }
    default:
        return;
    }
    // Clamped to the photo after every drag.
    s.left = std::max<LONG>(s.left, 0);
    s.top = std::max<LONG>(s.top, 0);
    s.right = std::min<LONG>(s.right, GetImageWidth());
    s.bottom = std::min<LONG>(s.bottom, GetImageHeight());
    FitSelectionToAspect(edgeMoved);
    RepaintNow();
}

void ZoomView::LeftButtonDown(UINT, CPoint point)
{
    // With an active selection, a press on any hit zone belongs to the selection: icons act at
    // once, other zones start a drag.
    if (m_selectionActive && m_hit != kHitNone) {
        if (m_hit == kHitConfirmIcon) {
            Notify(kZoomNoticeConfirm, nullptr);
        } else if (m_hit == kHitLockIcon) {
            EditAspectLock();
        } else {
            m_dragStartPoint = point;
            m_dragStartRect = m_selection;
            m_dragging = TRUE;
            // Capture keeps moves arriving while the pointer leaves the window, until OnLButtonUp
            // releases it.
            SetCapture();
        }
        return;
    }
    // Otherwise the tool mode decides; presses outside the area or on an empty view only reach the
    // default handling.
    if (PtInRect(&m_imageArea, point) && HasPixels()) {
        POINT image = point;
        ClientToImage(&image);
        switch (m_toolMode) {
        case kToolMove:
            m_panStartPoint = point;
            m_panStartScrollX = m_scrollX;
            m_panStartScrollY = m_scrollY;
            m_panning = TRUE;
            SetCapture();
            break;
        case kToolZoomIn:
            ZoomInAt(image.x, image.y);
            break;
        case kToolZoomOut:
            ZoomOutAt(image.x, image.y);
            break;
        case kToolNotify:
            m_noticePoint = point;
            Notify(kZoomNoticeButtonDown, &m_noticePoint);
            break;
        default:
            break;
        }
    }
    Default();
}

void ZoomView::OnMouseMove(UINT, CPoint point)
{
    if (m_panning) {
        // Scroll is the start scroll minus the pointer's travel in photo pixels: at scale 2,
        // dragging 40 units right moves the scroll 20 left.
        m_scrollX = m_panStartScrollX - static_cast<int>((point.x - m_panStartPoint.x) / ViewScale());
        m_scrollY = m_panStartScrollY - static_cast<int>((point.y - m_panStartPoint.y) / ViewScale());
        RepaintNow();
        // Panning also sends the zoom-changed notice.
        OnZoomChanged();
    } else if (m_dragging) {
        DragSelection(point);
    } else if (m_selectionActive) {
        // While idle, the hit zone under the pointer is kept for SetViewCursor and the next press.
        m_hit = HitTest(point);
    }
    // A notifying view forwards every move in client coordinates, besides the above.
    if (m_toolMode == kToolNotify) {
        m_noticePoint = point;
        Notify(kZoomNoticeMouseMove, &m_noticePoint);
    }
}

void ZoomView::OnLButtonUp(UINT, CPoint point)
{
    if (m_panning || m_dragging) {
        m_panning = FALSE;
        m_dragging = FALSE;
        ::ReleaseCapture();
    }
    if (m_toolMode == kToolNotify) {
        m_noticePoint = point;
        Notify(kZoomNoticeButtonUp, &m_noticePoint);
    }
}

void ZoomView::RightButtonDown(UINT, CPoint point)
{
    if (!PtInRect(&m_imageArea, point))
        return;
    POINT image = point;
    ClientToImage(&image);
    // The right button does the opposite of the zoom tool's left click.
    if (m_toolMode == kToolZoomIn && HasPixels())
        ZoomOutAt(image.x, image.y);
    else if (m_toolMode == kToolZoomOut && HasPixels())
        ZoomInAt(image.x, image.y);
    else if (m_toolMode == kToolNotify) {
        m_noticePoint = point;
        Notify(kZoomNoticeRightDown, &m_noticePoint);
    }
}

void ZoomView::DoubleClick(UINT, CPoint point)
{
    // A double-click inside the drawn selection confirms it, as Return does.
    if (m_selectionActive && !IsRectEmpty(&m_selectionClient) && PtInRect(&m_selectionClient, point))
        Notify(kZoomNoticeConfirm, nullptr);
}

// The wheel zooms about the pointer: the photo point under it stays put
// (as far as the photo can move), also over the margin around a small photo.
BOOL ZoomView::OnMouseWheel(UINT, short delta, CPoint screenPoint)
{
    POINT client = screenPoint;
    ScreenToClient(&client);
    if (!HasPixels() || !PtInRect(&m_imageArea, client))
        return TRUE;
    KeepScrollInRange();  // the scroll the picture is shown with
    const double offsetX = client.x - m_imageArea.left, offsetY = client.y - m_imageArea.top;
    // The photo point under the pointer, kept fractional.
    const double imageX = offsetX / ViewScale() + m_scrollX, imageY = offsetY / ViewScale() + m_scrollY;
    // The same ladder steps as ZoomInAt and ZoomOutAt, with a forward wheel zooming in.
    const double* step = delta > 0 ? std::upper_bound(kZoomLadder, kZoomLadder + kLadderSteps, m_zoom)
                                   : std::lower_bound(kZoomLadder, kZoomLadder + kLadderSteps, m_zoom);
    if (delta > 0 ? step == kZoomLadder + kLadderSteps : step == kZoomLadder) {
        ::MessageBeep(static_cast<UINT>(-1));
        return TRUE;
    }
    m_zoom = delta > 0 ? *step : *(step - 1);
    // The new scroll puts that photo point back under the pointer: scale 1 to 2, pointer 100 units
    // in, point 150, gives scroll 150 - 50 = 100.
    m_scrollX = static_cast<int>(std::lround(imageX - offsetX / ViewScale()));
    m_scrollY = static_cast<int>(std::lround(imageY - offsetY / ViewScale()));
    RepaintNow();
    OnZoomChanged();
    return TRUE;
}

BOOL ZoomView::MoveSelectionByKey(UINT key, BOOL shift)
{
    RECT& s = m_selection;
    const int w = GetImageWidth(), h = GetImageHeight();
    // Shift resizes from the right or bottom edge by one pixel; shrinking stops at kMinEdge,
    // growing at the photo's size.
    if (shift) {
        switch (key) {
        case VK_LEFT:
            if (RectWidth(s) > kMinEdge)
                --s.right;
            FitSelectionToAspect(FALSE);
            return TRUE;
        case VK_UP:
            if (RectHeight(s) > kMinEdge)
                --s.bottom;
            FitSelectionToAspect(TRUE);
            return TRUE;
        case VK_RIGHT:
            if (RectWidth(s) < w)
                ++s.right;
            KeepSelectionInside();
            FitSelectionToAspect(FALSE);
            return TRUE;
        case VK_DOWN:
            if (RectHeight(s) < h)
                ++s.bottom;
            KeepSelectionInside();
            FitSelectionToAspect(TRUE);
            return TRUE;
        }
        return FALSE;
    }
    switch (key) {
    case VK_LEFT:
        // Without Shift the selection moves by up to kKeyStep pixels and stops at the photo's
        // edge: left 3 moves by 3.
        OffsetRect(&s, -std::min<int>(kKeyStep, s.left), 0);
        return TRUE;
    case VK_RIGHT:
        OffsetRect(&s, std::min<int>(kKeyStep, w - s.right), 0);
        return TRUE;
    case VK_UP:
        OffsetRect(&s, 0, -std::min<int>(kKeyStep, s.top));
        return TRUE;
    case VK_DOWN:
        OffsetRect(&s, 0, std::min<int>(kKeyStep, h - s.bottom));
        return TRUE;
    }
    return FALSE;
}

void ZoomView::OnKeyDown(UINT key, UINT, UINT flags)
{
    const BOOL shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (m_toolMode == kToolNotify) {
        // Packs the key for the parent into the data pointer: low byte of the key code, 0x100 for
        // extended or keypad keys, 0x200 with Shift; Shift with the separate Left arrow gives
        // 0x325.
        const uintptr_t code = (key & 0xFF) | (IsExtendedOrKeypad(flags) ? 0x100 : 0) | (shift ? 0x200 : 0);
        Notify(kZoomNoticeKeyDown, reinterpret_cast<void*>(code));
        return;
    }
    // Otherwise keys act only on a live, non-empty selection.
    if (!m_selectionActive || IsRectEmpty(&m_selection))
        return;
    if (key == VK_RETURN) {
        Notify(kZoomNoticeConfirm, nullptr);
        return;
    }
    // Only arrows from the extended or keypad group move it; a handled key repaints.
    if (IsExtendedOrKeypad(flags) && MoveSelectionByKey(key, shift))
        RepaintNow();
}

UINT ZoomView::OnGetDlgCode()
{
    // Tab always moves on to the dialog's next control. Return and Esc reach
    // the dialog's buttons unless the view acts on them: a notifying view
    // hands its owner every other key, a live selection takes Return.
    const MSG* msg = reinterpret_cast<const MSG*>(GetCurrentMessage()->lParam);
    // Only WM_KEYDOWN gives a key; any other query counts as key 0, which falls in the all-keys
    // case below.
    const WPARAM key = msg && msg->message == WM_KEYDOWN ? msg->wParam : 0;
    if (key == VK_TAB)
        return DLGC_WANTARROWS;
    const BOOL confirms = key == VK_RETURN && m_selectionActive && !IsRectEmpty(&m_selection);
    if (m_toolMode == kToolNotify || confirms || (key != VK_RETURN && key != VK_ESCAPE))
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    return DLGC_WANTARROWS;
}

BOOL ZoomView::SetViewCursor(CWnd*, UINT, UINT)
{
    // Each WM_SETCURSOR takes focus, so keys reach the view while the pointer is over it.
    SetFocus();
    if (!HasPixels())
        return static_cast<BOOL>(Default());
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    if (!PtInRect(&m_imageArea, p)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    if (m_selectionActive && m_hit != kHitNone) {
        // Indexed by m_hit - kHitCorner, so the hit codes from kHitCorner must run corner, left,
        // right, top, bottom, inside; the icon zones, at or below kHitLockIcon, take resource
        // cursor 131.
        static const LPCSTR sizing[] = {IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENS, IDC_SIZEALL};
        ::SetCursor(m_hit <= kHitLockIcon ? ResourceCursor(131) : ::LoadCursor(nullptr, sizing[m_hit - kHitCorner]));
        return TRUE;
    }
    // Shows the view's name at the window's top-left when the hint is not already visible; OnTimer
    // hides it.
    if (m_hoverHint && g_hintWnd && g_hintWnd->m_hWnd && !g_hintWnd->IsWindowVisible()) {
        RECT window;
        GetWindowRect(&window);
        g_hintWnd->ShowAt(window.left, window.top, m_name, nullptr);
    }
    switch (m_toolMode) {
    case kToolMove:
        ::SetCursor(ResourceCursor(136));
        break;
    case kToolZoomIn:
        ::SetCursor(ResourceCursor(137));
        break;
    case kToolZoomOut:
        ::SetCursor(ResourceCursor(138));
        break;
    case kToolNotify:
        Notify(kZoomNoticeSetCursor, nullptr);
        break;
    default:
        break;
    }
    return TRUE;
}

void ZoomView::OnTimer(UINT_PTR id)
{
    // Runs on each 200 ms tick; the hint is hidden once the pointer leaves the image area.
    if (id != kHintTimer || !m_hoverHint || !g_hintWnd || !g_hintWnd->m_hWnd || !g_hintWnd->IsWindowVisible())
        return;
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    if (!PtInRect(&m_imageArea, p))
        CHintWnd::HideWnd(g_hintWnd);
}

void ZoomView::OnMoveCommand()
{
    SetToolMode(kToolMove);
    RecalcLayout();
}

void ZoomView::ZoomInCommand()
{
    SetToolMode(kToolZoomIn);
    RecalcLayout();
    // Zooms about the centre only while the zoom-in button shows pressed after the mode change.
    if (m_buttonsCreated && (m_zoomInButton.GetState() & BST_PUSHED))
        ZoomAtCenter(TRUE);
}

void ZoomView::ZoomOutCommand()
{
    SetToolMode(kToolZoomOut);
    RecalcLayout();
    if (m_buttonsCreated && (m_zoomOutButton.GetState() & BST_PUSHED))
        ZoomAtCenter(FALSE);
}

void ZoomView::OnActualSizeCommand()
{
    // The scroll is kept and brought into range by the repaint.
    m_zoom = 1.0;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    OnZoomChanged();
}

void ZoomView::OnBestFitCommand()
{
    ZoomToFit(FALSE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void ZoomView::EditAspectLock()
{
    // The selection's width-to-height ratio, 1 for an empty height, seeds both ratio fields of the
    // dialog.
    const float current = RectHeight(m_selection) > 0
                              ? static_cast<float>(RectWidth(m_selection)) / static_cast<float>(RectHeight(m_selection))
                              : 1.0f;
    CAspectLockDlg dlg(this);
    dlg.m_lockRatio = m_aspectLock;
    dlg.m_currentRatio = current;
    dlg.m_lockedRatio = current;
    if (dlg.DoModal() != IDOK)
        return;
    SetAspectLock(dlg.m_lockRatio, dlg.m_lockedRatio);
    m_aspectLock = dlg.m_lockRatio;
    // The width is kept and the height follows the new ratio.
    FitSelectionToAspect(FALSE);
    RepaintNow();
}

// ---- MergedZoomView ----

void MergedZoomView::SetImage(CQLImage* image, BOOL redraw)
{
    // The merged copy is rebuilt before fitting, so ZoomToFit measures the picture that will show.
    m_image = image;
    UINT w = 0, h = 0;
    if (image)
        image->GetSize(&w, &h);
    if (m_mergedDisplay && w && h)
        RebuildMergedCopy();
    ZoomToFit(redraw);
    RecalcLayout();
}

void MergedZoomView::EnableMergedDisplay(BOOL on)
{
    m_mergedDisplay = on;
    RebuildMergedCopy();
}

void MergedZoomView::RebuildMergedCopy()
{
    // Reached through a pointer to a pointer; with no helper, or no image, the previous merged
    // copy stays.
    CComplexImageUtils* kit = m_layeredSource ? *m_layeredSource : nullptr;
    UINT w = 0, h = 0;
    if (m_image)
        m_image->GetSize(&w, &h);
    if (!kit || !w || !h)
        return;
    const INTERNAL_IMAGE edited{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), m_image->GetBuffer(0, 0)};
    const INTERNAL_IMAGE merged = kit->MaybeChanged(edited);
    // A result that fails IsSoundImage leaves the previous copy in place.
    if (!IsSoundImage(merged))
        return;
    // Create keeps the buffer when the size is unchanged.
    if (m_merged.Create(merged.width, merged.height) != 0)
        return;
    // Copies row by row through GetBuffer(0, y), so m_merged's own row addresses are used; the
    // source rows are packed at 4 bytes per pixel.
    const size_t rowBytes = static_cast<size_t>(merged.width) * 4;
    for (int y = 0; y < merged.height; ++y)
        std::memcpy(m_merged.GetBuffer(0, y), merged.bits + rowBytes * y, rowBytes);
}

void MergedZoomView::PaintImage(CDC* dc)
{
    // Rebuilt on every paint so changes in the layers show.
    if (m_mergedDisplay)
        RebuildMergedCopy();
    ZoomView::PaintImage(dc);
}

BYTE* MergedZoomView::GetBits()
{
    // These three accessors switch together, so painting, hit testing and conversion all use the
    // merged picture's size.
    if (!m_mergedDisplay)
        return ZoomView::GetBits();
    UINT w = 0, h = 0;
    m_merged.GetSize(&w, &h);
    return w && h ? m_merged.GetBuffer(0, 0) : nullptr;
}

int MergedZoomView::GetImageWidth()
{
    if (!m_mergedDisplay)
        return ZoomView::GetImageWidth();
    UINT w = 0, h = 0;
    m_merged.GetSize(&w, &h);
    return static_cast<int>(w);
}

int MergedZoomView::GetImageHeight()
{
    if (!m_mergedDisplay)
        return ZoomView::GetImageHeight();
    UINT w = 0, h = 0;
    m_merged.GetSize(&w, &h);
    return static_cast<int>(h);
}

// ---- CClickEditView ----

CClickEditView::CClickEditView()
{
    // Click-edit mode is fixed from construction; SetToolMode below ignores its argument.
    m_toolMode = kToolClickEdit;
}

void CClickEditView::SetToolMode(int)
{
    m_toolMode = kToolClickEdit;
}

void CClickEditView::RecalcLayout()
{
    MergedZoomView::RecalcLayout();
    // The move button stays disabled, since the mode cannot leave click-edit.
    if (m_buttonsCreated && m_showButtons)
        m_moveButton.EnableWindow(FALSE);
}

// A click on the photo is the edit's, never a zoom tool's: the zoom
// buttons zoom about the centre at once.
void CClickEditView::ZoomInCommand()
{
    if (HasPixels())
        ZoomAtCenter(TRUE);
}

void CClickEditView::ZoomOutCommand()
{
    if (HasPixels())
        ZoomAtCenter(FALSE);
}

void CClickEditView::LeftButtonDown(UINT, CPoint point)
{
    if (!PtInRect(&m_imageArea, point))
        return;
    m_noticePoint = point;
    // The notice point is in photo coordinates here, unlike ZoomView's client-coordinate notices.
    ClientToImage(&m_noticePoint);
    Notify(kZoomNoticeButtonDown, &m_noticePoint);
}

BOOL CClickEditView::SetViewCursor(CWnd*, UINT, UINT)
{
    POINT screen{};
    ::GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(&client);
    // Outside the area it only repaints and returns TRUE, so no cursor is set here.
    if (!PtInRect(&m_imageArea, client)) {
        RepaintNow();
        return TRUE;
    }
    // The notice carries the screen point, the zoom and the image area in screen coordinates.
    m_cursorNotice.screenPoint = screen;
    m_cursorNotice.zoom = m_zoom;
    m_cursorNotice.imageAreaScreen = m_imageArea;
    ClientToScreen(&m_cursorNotice.imageAreaScreen);
    Notify(kZoomNoticeCursorOverImage, &m_cursorNotice);
    return TRUE;
}

// ---- COverlayView ----

COverlayView::COverlayView() = default;

void COverlayView::PlaceObjectRect(int width, int height)
{
    const int w = GetImageWidth(), h = GetImageHeight();
    // Halves both sides until the object fits the photo or both reach 1: 800 x 600 in a 500 x 500
    // photo gives 400 x 300.
    while ((width > w || height > h) && (width > 1 || height > 1)) {
        width /= 2;
        height /= 2;
    }
    // Placed at the photo's top-left and made active.
    SetSelection(0, 0, width, height, TRUE);
    RepaintNow();
}

void COverlayView::OnZoomChanged()
{
    Notify(kZoomNoticeOverlayChanged, nullptr);
}

void COverlayView::DrawSelectionDecorations(CDC* dc, int left, int top, int right, int bottom)
{
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    HandleMark(dc, left, cy, 3, 6);
    HandleMark(dc, right - 1, cy, 3, 6);
    HandleMark(dc, cx, top, 6, 3);
    HandleMark(dc, cx, bottom - 1, 6, 3);
    // Unlike the base class, all icons are always drawn, the one at right - 42 chosen by
    // m_objectIsText, and no guide lines are drawn.
    DrawResourceIcon(dc, right - 32, bottom - 32, 164);
    DrawResourceIcon(dc, right - 42, bottom - 16, m_objectIsText ? 170 : 165);
    DrawResourceIcon(dc, right - 60, bottom - 12, 166);
}
