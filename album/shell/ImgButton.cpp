/*
 * Draws an owner-drawn button by blending a face image into an off-screen buffer over a tiled
 * background or flat colour, then showing that buffer. The face file holds the colours in its
 * upper half and an opacity mask in its lower half. DrawItem and OnSetCursor always call
 * FillWorkImage before DrawFace, so each draw blends over a fresh background rather than over the
 * last face. A 50 ms timer started in Create drives hover: OnSetCursor draws the hover look and
 * sets m_hover, and OnTimer counts ticks until the tooltip shows, or redraws and hides it once the
 * pointer leaves.
 */
#include "album/shell/ImgButton.h"

#include "editor/ui/SkinDrawing.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cstdio>

namespace shelf {

// The editor's class of the same name is the base: the runtime class is
// spelled out, as the macro cannot name a qualified base.
CRuntimeClass CImgButton::classCImgButton = {"CImgButton", static_cast<int>(sizeof(CImgButton)), 0xFFFF, nullptr,
                                  &::CImgButton::classCImgButton};
CRuntimeClass* CImgButton::GetRuntimeClass() const { return &classCImgButton; }

BEGIN_MESSAGE_MAP(CImgButton, ::CImgButton)
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// The timer fires every 50 ms, so 10 ticks show the tip about half a second after the pointer
// settles on the button.
constexpr UINT_PTR kHoverTimer = 1234;
constexpr int kTipTicks = 10;

// Weighted grey of 0.3 red, 0.6 green, 0.1 blue; pure green 255 gives 6*255/10 = 153.
int greyOf(const CPixel& p) { return (6 * p.g + 3 * p.r + p.b) / 10; }

} // namespace

// Returns 1 on success and 0 at the first step that fails, leaving whatever was already created.
// Layout 1 puts the face at the left with the caption to its right; any other layout centres the
// face above the caption.
int CImgButton::Create(LPCSTR caption, const RECT& rect, CWnd* parent, UINT id, LPCSTR faceFile, LPCSTR tipText,
                       int layout)
{
    SetBkColorRGB(192, 192, 192);
    m_layout = layout;
    if (m_face.LoadFromFile(faceFile) != 0)
        return 0;
    m_face.BuildGrayChannel();
    if (m_backBuffer.Create(rect.right - rect.left, rect.bottom - rect.top) != 0)
        return 0;
    if (!CreatePixelFont(&m_font, "Tahoma", 16, FALSE))
        return 0;
    if (!CButton::Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id))
        return 0;
    if (tipText) {
        if (!m_tip.Create("", parent))
            return 0;
        m_tip.ShowWindow(SW_HIDE);
        m_hasTip = 1;
        std::snprintf(m_tipText, sizeof m_tipText, "%s", tipText);
    }
    m_bevel = 1;
    SetTimer(kHoverTimer, 50);
    return 1;
}

void CImgButton::FillWorkImage()
{
    UINT w = 0, h = 0, tw = 0, th = 0;
    m_backBuffer.GetSize(&w, &h);
    m_background.GetSize(&tw, &th);
    // CPixel takes blue, green, red, alpha in that order.
    const CPixel colour{m_bkB, m_bkG, m_bkR, 255};
    // Tiles the background image when it has a size, e.g. with a 16x16 tile, buffer column 20
    // takes tile column 4; otherwise every pixel gets the flat colour.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            m_backBuffer.PutPixel(static_cast<int>(x), static_cast<int>(y),
                                  tw && th ? m_background.GetPixel2(static_cast<int>(x % tw), static_cast<int>(y % th))
                                           : colour);
}

// The face is half the file's height because the lower half is the mask. In the default layout a
// 40-pixel-wide button with a 24-pixel face gives x = 8, and y leaves 5 pixels below the face. A
// pressed button shifts one pixel right and down.
POINT CImgButton::FacePosition(int width, int height, BOOL pressed)
{
    UINT fw = 0, fh2 = 0;
    m_face.GetSize(&fw, &fh2);
    const int faceW = static_cast<int>(fw), faceH = static_cast<int>(fh2 / 2);
    POINT at{};
    if (m_layout == 1) {
        const bool hasCaption = GetWindowTextLength() > 0;
        at.x = faceW <= width && hasCaption ? 5 : 0;
        at.y = (height - faceH) / 2;
    } else {
        at.x = (width - faceW) / 2;
        at.y = height - 5 - faceH;
    }
    if (pressed) {
        ++at.x;
        ++at.y;
    }
    return at;
}

// The mask (the face file's lower half) is the face's opacity, over 255.
void CImgButton::DrawFace(int fade, CDC*, RECT rect, BOOL, BOOL pressed)
{
    UINT fw = 0, fh2 = 0, pw = 0, ph = 0, bw = 0, bh = 0;
    m_face.GetSize(&fw, &fh2);
    m_hotFace.GetSize(&pw, &ph);
    m_backBuffer.GetSize(&bw, &bh);
    const int faceW = static_cast<int>(fw), faceH = static_cast<int>(fh2 / 2);
    // The hot face replaces the colours only while pressed and only if it covers the whole face
    // area.
    const CQLImage& colours = pressed && pw >= fw && ph >= static_cast<UINT>(faceH) ? m_hotFace : m_face;
    const POINT at = FacePosition(rect.right - rect.left, rect.bottom - rect.top, pressed);
    // Without the grey effect, the disabled and idle states draw in full colour too.
    if (!m_grayEffect)
        fade = 0;
    for (int i = 0; i < faceH; ++i) {
        const int y = at.y + i;
        if (y < 0 || y >= static_cast<int>(bh))
            continue;
        for (int j = 0; j < faceW; ++j) {
            const int x = at.x + j;
            if (x < 0 || x >= static_cast<int>(bw))
                continue;
            CPixel c = colours.GetPixel2(j, i);
            const int grey = greyOf(c);
            const int m = greyOf(m_face.GetPixel2(j, faceH + i));
            const CPixel bg = m_backBuffer.GetPixel2(x, y);
            // Fades toward grey, then blends by the mask: fade 50, channel 200, grey 100 give 150;
            // mask 255 keeps 150, mask 0 keeps the background, and mask 128 over background 0
            // gives 75.
            auto mix = [&](BYTE channel, BYTE back) {
                const int faded = (fade * grey + (100 - fade) * channel) / 100;
                return static_cast<BYTE>((faded * m + back * (255 - m)) / 255);
            };
            m_backBuffer.PutPixel(x, y, CPixel{mix(c.b, bg.b), mix(c.g, bg.g), mix(c.r, bg.r), bg.a});
        }
    }
}

// Reads at most 256 characters. Layout 1 places the text 10 pixels past the face and centres it
// vertically; otherwise it is centred horizontally just below the face.
void CImgButton::DrawCaption(CDC* dc, BOOL pressed)
{
    char text[257] = {};
    GetWindowText(text, sizeof text);
    if (!text[0] || !dc)
        return;
    RECT client;
    GetClientRect(&client);
    UINT fw = 0, fh2 = 0;
    m_face.GetSize(&fw, &fh2);
    CFont* old = dc->SelectObject(&m_font);
    const SIZE ext = dc->GetTextExtent(text);
    int x = 0, y = 0;
    if (m_layout == 1) {
        x = static_cast<int>(fw) + 10;
        y = (client.bottom - ext.cy) / 2;
    } else {
        const POINT face = FacePosition(client.right, client.bottom, FALSE);
        x = (client.right - ext.cx) / 2;
        y = face.y + static_cast<int>(fh2 / 2);
    }
    if (pressed) {
        ++x;
        ++y;
    }
    dc->SetTextColor(m_captionColor);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, y, text);
    dc->SelectObject(old);
}

// Disabled is fully grey, pressed or checked is full colour with a sunken bevel, hover is full
// colour with a raised bevel, and idle is half faded. The focus mark goes on after the buffer so
// it is not painted over.
void CImgButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis->CtlType != ODT_BUTTON)
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const RECT r = dis->rcItem;
    FillWorkImage();
    const UINT state = dis->itemState;
    BOOL pressed = FALSE;
    if (state & (ODS_DISABLED | ODS_GRAYED)) {
        DrawFace(100, dc, r, FALSE, FALSE);
    } else if (state & (ODS_SELECTED | ODS_CHECKED)) {
        pressed = TRUE;
        DrawFace(0, dc, r, FALSE, TRUE);
        if (m_bevel)
            DrawBevel(FALSE);
    } else if (IsMouseOver()) {
        DrawFace(0, dc, r, FALSE, FALSE);
        if (m_bevel && GetState() == 0)
            DrawBevel(TRUE);
    } else {
        DrawFace(50, dc, r, FALSE, FALSE);
    }
    ShowBuffer(dc, pressed);
    if (state & ODS_FOCUS)
        DrawFocusMark(dc);
}

// Refills the buffer instead of erasing; returning TRUE stops the default erase from flickering.
BOOL CImgButton::OnEraseBkgnd(CDC*)
{
    FillWorkImage();
    return TRUE;
}

BOOL CImgButton::OnSetCursor(CWnd*, UINT, UINT)
{
    // Draws the hover look once per entry, as m_hover blocks repeated redraws while the pointer
    // moves; the cursor is still set on every call.
    if (!m_hover && IsWindowEnabled()) {
        RECT client;
        GetClientRect(&client);
        FillWorkImage();
        DrawFace(0, nullptr, client, FALSE, FALSE);
        if (m_bevel)
            DrawBevel(TRUE);
        if (CDC* dc = GetDC()) {
            ShowBuffer(dc, FALSE);
            if (::GetFocus() == m_hWnd)
                DrawFocusMark(dc);
            ReleaseDC(dc);
        }
        m_hover = 1;
    }
    ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursor)));
    return TRUE;
}

void CImgButton::HideOwnTip()
{
    if (m_hasTip && m_tip.m_hWnd)
        m_tip.ShowWindow(SW_HIDE);
}

void CImgButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kHoverTimer) {
        CButton::OnTimer(nIDEvent);
        return;
    }
    if (!m_hover)
        return;
    POINT p{};
    ::GetCursorPos(&p);
    RECT window;
    GetWindowRect(&window);
    if (PtInRect(&window, p)) {
        // The count must equal kTipTicks exactly, so the tip is shown once per hover, not on every
        // later tick.
        if (++s_hoverTicks == kTipTicks && m_hasTip && m_tipText[0] && m_tip.m_hWnd && IsWindowEnabled()) {
            m_tip.SetText(m_tipText);
            RECT tip;
            m_tip.GetWindowRect(&tip);
            // Tip position 1 puts the tip above the button; anything else puts it below.
            const int y = m_tipPosition == 1 ? window.top - (tip.bottom - tip.top) : window.bottom;
            m_tip.ShowAt(window.right - 5, y, m_tipText, nullptr);
        }
        return;
    }
    // On leaving, the redraw brings back the idle look and the tick count starts over for the next
    // hover.
    m_hover = 0;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HideOwnTip();
    s_hoverTicks = 0;
}

void CImgButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Hides the tip before the click so it does not stay over a pressed button.
    HideOwnTip();
    CButton::OnLButtonDown(nFlags, point);
}

} // namespace shelf
