/*
 * Paints a track bar from skin pictures and takes over its mouse handling, while the underlying
 * track bar keeps the range and position. ComposeFace lays out the arrow, track and thumb
 * rectangles for the current size and position and renders them into m_face. OnPaint draws that
 * face beside an optional value box. The mouse and cursor handlers hit-test the rectangles stored
 * by the last compose and paint. Moves by arrows, drags, keys, wheel, track clicks and typed
 * values reach the parent as an NM_RELEASEDCAPTURE notice, sent once when each move ends rather
 * than on every step.
 */
#include "editor/ui/ImgSliderCtrl.h"

#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/PromptForText.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

IMPLEMENT_DYNAMIC(CImgSliderCtrl, CSliderCtrl)

BEGIN_MESSAGE_MAP(CImgSliderCtrl, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEWHEEL()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// Width of each step arrow at the ends of the track.
constexpr int kArrow = 14;
// Width of the value box at the client's right edge.
constexpr int kBox = 32;
// The face is laid out at least this wide, however narrow the client is.
constexpr int kMinFace = 80;
constexpr UINT kHandCursorId = 131;
constexpr int kValuePromptText = 187;
constexpr CPixel kFallbackFace{0xF0, 0xF0, 0xF0, 255};
// A held arrow steps again after a pause, then at a steady rate, as the
// desktop's scroll arrows do.
constexpr UINT_PTR kArrowTimer = 0x51;
constexpr UINT kArrowDelay = 400;
constexpr UINT kArrowRepeat = 60;

bool IsMoveKey(WPARAM key)
{
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        return true;
    default:
        return false;
    }
}

int GreyOf(const CPixel& p)
{
    return (6 * p.g + 3 * p.r + p.b) / 10;
}

// Blends top over bg by top's alpha and returns an opaque pixel: alpha 128, top 255 over 0 gives
// 128.
CPixel Over(const CPixel& top, const CPixel& bg)
{
    const int a = top.a;
    return CPixel{static_cast<BYTE>((top.b * a + bg.b * (255 - a)) / 255),
                  static_cast<BYTE>((top.g * a + bg.g * (255 - a)) / 255),
                  static_cast<BYTE>((top.r * a + bg.r * (255 - a)) / 255), 255};
}

CPixel Grey(int level, BYTE alpha)
{
    // Caps levels above 255, so brightened greys saturate at white.
    const BYTE v = static_cast<BYTE>(std::min(level, 255));
    return CPixel{v, v, v, alpha};
}

}  // namespace

CImgSliderCtrl::CImgSliderCtrl()
{
    // Creates the value font before the window exists.
    CreatePixelFont(&m_valueFont, "Tahoma", 12, TRUE);
}

CImgSliderCtrl::~CImgSliderCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CImgSliderCtrl::SetPos(int pos)
{
    // The track bar redraws itself, then Repaint forces the skinned face over it at once.
    SendMessage(TBM_SETPOS, TRUE, pos);
    Repaint();
}

void CImgSliderCtrl::SetValueDisplay(BOOL show, double scale, double offset)
{
    m_showValue = show ? 1 : 0;
    m_valueScale = scale;
    m_valueOffset = offset;
}

BOOL CImgSliderCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Routes a TBM_SETPOS that arrives through the message loop to SetPos, so the face repaints,
    // and dispatches it no further.
    if (pMsg->message == TBM_SETPOS && pMsg->hwnd == m_hWnd) {
        SetPos(static_cast<int>(pMsg->lParam));
        return TRUE;
    }
    return CSliderCtrl::PreTranslateMessage(pMsg);
}

LRESULT CImgSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The owners hear of a move by the keys as of one by the mouse, once the key is let go.
    const bool moveKey = (message == WM_KEYDOWN || message == WM_KEYUP) && IsMoveKey(wParam);
    // Auto-repeat key-downs leave m_keyFrom alone, so it keeps the position from the first press.
    if (moveKey && message == WM_KEYDOWN && m_keyFrom < 0)
        m_keyFrom = GetPos();
    const LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
    // The base handling may have destroyed the window.
    if (!m_hWnd)
        return result;
    if (message == TBM_SETPOS)
        Invalidate(FALSE);
    if (moveKey && message == WM_KEYUP && m_keyFrom >= 0) {
        // Resets m_keyFrom to -1 in the same step. Going from 5 to 8 with repeated Right presses
        // notifies once; a key at the end of the range that moves nothing does not notify.
        const bool moved = GetPos() != std::exchange(m_keyFrom, -1);
        Repaint();
        if (moved)
            NotifyParent();
    }
    return result;
}

void CImgSliderCtrl::DoDataExchange(CDataExchange* pDX)
{
    CSliderCtrl::DoDataExchange(pDX);
    // Data exchange may set the position without causing a paint.
    Repaint();
}

void CImgSliderCtrl::Repaint()
{
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CImgSliderCtrl::FormatValue(double value, char* out, size_t size)
{
    double whole = 0;
    // Prints whole values as integers and others with one decimal: 3.0 gives 3 and 12.34 gives
    // 12.3.
    if (std::fabs(std::modf(std::fabs(value), &whole)) >= 1e-7)
        std::snprintf(out, size, "%.1f", value);
    else
        std::snprintf(out, size, "%d", static_cast<int>(value));
}

void CImgSliderCtrl::ComposeFace()
{
    RECT client;
    GetClientRect(&client);
    // Takes the value box's width off after applying the minimum. If Create fails, the previous
    // face stays.
    const int w = std::max(static_cast<int>(client.right), kMinFace) - (m_showValue ? kBox : 0);
    const int h = client.bottom;
    if (w <= 0 || h <= 0 || m_face.Create(w, h) != 0)
        return;
    const CQLImage& track = theAppSettings.m_sliderImage;
    const CQLImage& thumb = theAppSettings.m_sliderBarImage;
    UINT tw = 0, th = 0, trw = 0, trh = 0;
    thumb.GetSize(&tw, &th);
    track.GetSize(&trw, &trh);
    const int TW = static_cast<int>(tw), TH = static_cast<int>(th);
    const int TrW = static_cast<int>(trw), TrH = static_cast<int>(trh);
    const int min = GetRangeMin(), max = GetRangeMax(), pos = GetPos();
    const bool enabled = IsWindowEnabled() != FALSE;

    // An empty range has nowhere to go: the thumb rests at the left.
    const int travel = w - TW - 2 * kArrow;
    // Maps the position onto travel pixels, widening the product to 64 bits. Width 200, thumb 10,
    // range 0..100 and position 50 give travel 162, then 81, plus 5 + 14 = 100.
    const int a = (max > min ? static_cast<int>(static_cast<long long>(travel) * (pos - min) / (max - min)) : 0) +
                  TW / 2 + kArrow;
    m_thumbCentre = a;
    // The mouse and cursor handlers hit-test these rectangles, so they describe the last composed
    // face.
    m_trackRect = RECT{kArrow, 0, w - kArrow, h};
    m_thumbRect = RECT{a - TW / 2, 2, a + TW / 2, TH + 2};
    m_leftArrow = RECT{0, 0, kArrow, h};
    m_rightArrow = RECT{w - kArrow, 0, w, h};
    // Centres the track picture vertically; a picture taller than the client starts at the top.
    const int n = std::max((h - TrH) / 2, 0);
    m_trackTop = n;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const CPixel bg = SkinFacePixel(x + 10, y + 10, kFallbackFace);
            if (y < n || y >= n + TrH || TrW == 0) {
                m_face.PutPixel(x, y, bg);
                continue;
            }
            // Takes the first 45 columns from the picture's left and columns past w - 50 from its
            // right end, and repeats column 50 between them, so one picture stretches to any
            // width. With w 200 and a 120-wide picture, x 180 reads column 100.
            int column = x <= 44 ? x : (x > w - 50 ? x + TrW - w : 50);
            column = std::clamp(column, 0, TrW - 1);
            CPixel t = track.GetPixel2(column, y - n);
            if (t.a == 0) {
                // Transparent track pixels show the face, greyed arrow or not.
                m_face.PutPixel(x, y, bg);
                continue;
            }
            // At whichever end the position has reached, dark pixels (grey under 32) in the outer
            // 12 columns turn to grey 160.
            if ((pos == min && x < 12) || (pos == max && x > w - 13)) {
                if (GreyOf(t) < 32)
                    t = CPixel{160, 160, 160, t.a};
            } else if (t.r < t.b) {
                const int grey = GreyOf(t);
                if (x >= kArrow && x < a)
                    t = Grey(enabled ? static_cast<int>(grey * 1.5 + 128) : grey + 64, t.a);
                else if (x >= a && x <= w - 15)
                    t = Grey(grey, t.a);
            }
            m_face.PutPixel(x, y, Over(t, bg));
        }
    }
    // A disabled slider, or one without a thumb picture, shows no thumb.
    if (!enabled || TW == 0)
        return;
    // Starts the thumb 2 rows down, matching m_thumbRect, and clips it to the face.
    for (int j = 0; j < TH && j + 2 < h; ++j) {
        for (int i = 0; i < TW; ++i) {
            const int x = a - TW / 2 + i;
            if (x < 0 || x >= w)
                continue;
            m_face.PutPixel(x, j + 2, Over(thumb.GetPixel2(i, j), m_face.GetPixel2(x, j + 2)));
        }
    }
}

void CImgSliderCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(&ps);
    if (!dc) {
        EndPaint(&ps);
        return;
    }
    // Recomposes the face on each paint, so size, position and enabled state are current.
    ComposeFace();
    RECT client;
    GetClientRect(&client);
    const int box = m_showValue ? kBox : 0;
    DrawImageFitted(dc, 0, 0, std::max(static_cast<int>(client.right) - box, 1), client.bottom, &m_face, 0, FALSE);
    if (m_showValue) {
        // Sets m_valueBox here, so clicks on the box take effect only after a paint.
        m_valueBox = RECT{client.right - kBox, 0, client.right, client.bottom};
        dc->FillRect(&m_valueBox, &theAppSettings.m_skinBrush);
        char text[64];
        FormatValue(GetPos() * m_valueScale + m_valueOffset, text, sizeof text);
        CFont* old = dc->SelectObject(&m_valueFont);
        dc->SetTextColor(RGB(0, 0, 128));
        dc->SetBkMode(TRANSPARENT);
        RECT box = m_valueBox;
        dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SelectObject(old);
    }
    // The keyboard focus, dotted around the track.
    if (::GetFocus() == m_hWnd) {
        RECT focus{0, 0, std::max(static_cast<int>(client.right) - box, 1), client.bottom};
        dc->DrawFocusRect(&focus);
    }
    EndPaint(&ps);
}

BOOL CImgSliderCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

int CImgSliderCtrl::PosAt(int x) const
{
    UINT tw = 0, th = 0;
    theAppSettings.m_sliderBarImage.GetSize(&tw, &th);
    // Inverts the thumb mapping in ComposeFace: with the same sizes, x 100 gives (100 - 19) * 100
    // / 162 = 50. The result is not clamped here.
    const int left = m_trackRect.left + static_cast<int>(tw) / 2;
    const int width = m_trackRect.right - m_trackRect.left - static_cast<int>(tw);
    const int min = GetRangeMin(), max = GetRangeMax();
    // A track no wider than the thumb maps every x to the minimum.
    if (width <= 0)
        return min;
    return min + static_cast<int>(static_cast<long long>(x - left) * (max - min) / width);
}

void CImgSliderCtrl::NotifyParent()
{
    // Sends the notice a track bar gives when the mouse is released, so owners treat key, wheel,
    // arrow and drag moves alike.
    NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_RELEASEDCAPTURE};
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CImgSliderCtrl::SetAndNotify(int pos)
{
    SetPos(pos);
    NotifyParent();
}

// The track bar itself never sees the click.
void CImgSliderCtrl::OnLButtonDown(UINT, CPoint point)
{
    // An arrow press that also hits the thumb starts a drag instead.
    const int arrow = PtInRect(&m_leftArrow, point) ? -1 : PtInRect(&m_rightArrow, point) ? 1 : 0;
    if (arrow && !PtInRect(&m_thumbRect, point)) {
        // Steps now and while held; the parent hears of it once, on release.
        m_heldArrow = arrow;
        m_overHeldArrow = 1;
        SetCapture();
        SetPos(GetPos() + arrow);
        SetTimer(kArrowTimer, kArrowDelay, nullptr);
        return;
    }
    if (PtInRect(&m_thumbRect, point)) {
        m_dragging = 1;
        SetCapture();
        // The grab offset keeps the thumb from jumping to centre on the pointer while dragging.
        m_grabOffset = point.x - m_thumbCentre;
        return;
    }
    UINT tw = 0, th = 0;
    theAppSettings.m_sliderBarImage.GetSize(&tw, &th);
    RECT inner = m_trackRect;
    // Ignores track clicks within half a thumb of either arrow.
    inner.left += static_cast<int>(tw) / 2;
    inner.right -= static_cast<int>(tw) / 2;
    if (PtInRect(&inner, point))
        SetAndNotify(PosAt(point.x));
}

void CImgSliderCtrl::OnMouseMove(UINT, CPoint point)
{
    // Moving off the held arrow pauses the repeat without ending the press.
    if (m_heldArrow)
        m_overHeldArrow = PtInRect(m_heldArrow < 0 ? &m_leftArrow : &m_rightArrow, point) ? 1 : 0;
    if (!m_dragging)
        return;
    const int pos = PosAt(point.x - m_grabOffset);
    // A drag repaints only when the position changes and tells the parent only on release.
    if (pos != GetPos())
        SetPos(pos);
}

void CImgSliderCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (m_heldArrow) {
        // Tells the parent once per hold, even if the position did not change.
        StopArrow();
        NotifyParent();
        return;
    }
    if (m_dragging) {
        m_dragging = 0;
        ReleaseCapture();
        Repaint();
        NotifyParent();
        return;
    }
    // Reached when neither a hold nor a drag is active: an arrow steps once and the value box
    // opens the prompt.
    if (PtInRect(&m_leftArrow, point))
        SetAndNotify(GetPos() - 1);
    else if (PtInRect(&m_rightArrow, point))
        SetAndNotify(GetPos() + 1);
    else if (m_showValue && PtInRect(&m_valueBox, point))
        AskForValue();
}

// The number typed is a position, not the scaled value shown.
void CImgSliderCtrl::AskForValue()
{
    char prompt[256];
    // Fills the prompt text with the range's minimum and maximum; the answer starts as the current
    // position and takes up to 16 characters.
    std::snprintf(prompt, sizeof prompt, theUITextTable.GetText(kValuePromptText), GetRangeMin(), GetRangeMax());
    char answer[17];
    std::snprintf(answer, sizeof answer, "%d", GetPos());
    if (!PromptForText(answer, 16, prompt, prompt, TRUE, TRUE))
        return;
    // Any character other than a digit or a minus abandons the entry with no change.
    for (const char* p = answer; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '-')
            return;
    // Uses the value as typed, with no range check here.
    const int value = std::atoi(answer);
    if (value != GetPos())
        SetAndNotify(value);
}

BOOL CImgSliderCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    // Shows cursor resource 131 over the thumb, the arrows and the value box; elsewhere the base
    // class decides.
    if (PtInRect(&m_thumbRect, p) || PtInRect(&m_leftArrow, p) || PtInRect(&m_rightArrow, p) ||
        (m_showValue && PtInRect(&m_valueBox, p))) {
        ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursorId)));
        return TRUE;
    }
    return CSliderCtrl::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CImgSliderCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    const int before = GetPos();
    // The base class moves the position; the parent is told only on an actual change, and only if
    // the window still exists.
    const BOOL result = CSliderCtrl::OnMouseWheel(nFlags, zDelta, pt);
    Repaint();
    if (m_hWnd && GetPos() != before)
        NotifyParent();
    return result;
}

void CImgSliderCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kArrowTimer) {
        CSliderCtrl::OnTimer(nIDEvent);
        return;
    }
    if (!m_heldArrow || GetCapture() != this) {
        // The capture went elsewhere: the press is over.
        StopArrow();
        return;
    }
    // Off the arrow a tick steps nothing but keeps the timer running.
    if (m_overHeldArrow)
        SetPos(GetPos() + m_heldArrow);
    // Each tick re-arms the timer with the shorter repeat: the first step after 400 ms, then one
    // every 60 ms.
    SetTimer(kArrowTimer, kArrowRepeat, nullptr);
}

void CImgSliderCtrl::StopArrow()
{
    KillTimer(kArrowTimer);
    const bool held = m_heldArrow != 0;
    m_heldArrow = 0;
    m_overHeldArrow = 0;
    // Releases capture only for a hold that still owns it, so a drag's capture is left alone.
    if (held && GetCapture() == this)
        ReleaseCapture();
}
