/*
 * Draws an owner-drawn picture button through an off-screen buffer. Each paint fills the buffer
 * with the background tile or colour, blends the face picture in through the mask stored in the
 * face image's lower half, shades edge rings for a bevel, copies the buffer to the window and
 * writes the caption over it. DrawItem picks the grey level, hot face, shift and bevel from the
 * item state and pointer position. OnSetCursor paints the hovered look when the pointer enters and
 * sets m_hover; the 50 ms timer that Create starts then watches for the pointer leaving and, after
 * ten ticks, shows the tip in the shared hint window.
 */
#include "editor/ui/ImgButton.h"

#include "editor/ui/HintWnd.h"
#include "editor/ui/SkinDrawing.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <string>

IMPLEMENT_DYNAMIC(CImgButton, CButton)
IMPLEMENT_DYNAMIC(CZoomToolButton, CImgButton)

BEGIN_MESSAGE_MAP(CImgButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CImgButton::s_hoverTicks = 0;

namespace {

// Fires every 50 ms once Create succeeds; other timer IDs go to the base class.
constexpr UINT_PTR kHoverTimer = 1234;
constexpr UINT kHandCursorId = 131;
// With the 50 ms hover timer, ten ticks put the tip up about half a second after the pointer
// settles on a button.
constexpr int kTipTicks = 10;

// Weighs green 6, red 3 and blue 1 in tenths: r 100, g 200, b 50 gives (1200 + 300 + 50) / 10 =
// 155. It greys faces and also turns a mask pixel into a blend weight.
int GreyOf(const CPixel& p)
{
    return (6 * p.g + 3 * p.r + p.b) / 10;
}

BYTE Clamp255(int v)
{
    return static_cast<BYTE>(std::clamp(v, 0, 255));
}

// Mask 0 keeps the background and larger masks move toward the face: background 100, face 200,
// mask 128 gives (12700 + 25600) / 256 = 149.
BYTE Blend256(int background, int face, int mask)
{
    return Clamp255((background * (255 - mask) + face * mask) / 256);
}

// Shifts B, G and R by the same delta, clamping each to 0..255 and leaving alpha alone, so stacked
// bevel deltas saturate rather than wrap.
void Adjust(CQLImage& image, int x, int y, int delta)
{
    CPixel p = image.GetPixel2(x, y);
    p.b = Clamp255(p.b + delta);
    p.g = Clamp255(p.g + delta);
    p.r = Clamp255(p.r + delta);
    image.PutPixel(x, y, p);
}

}  // namespace

CImgButton::CImgButton() = default;

CImgButton::~CImgButton()
{
    if (m_hWnd)
        DestroyWindow();
}

// Makes each resource before the window, so a FALSE return leaves no window behind. The hover
// timer starts only after every step has succeeded, and OnSize later remakes the buffer at the new
// size.
BOOL CImgButton::Create(LPCSTR caption, const RECT& rect, CWnd* parent, UINT id, LPCSTR faceFile, LPCSTR tipText,
                        int layout)
{
    SetBkColorRGB(192, 192, 192);
    m_layout = layout;
    if (m_face.LoadFromFile(faceFile) != 0)
        return FALSE;
    m_face.BuildGrayChannel();
    if (m_backBuffer.Create(rect.right - rect.left, rect.bottom - rect.top) != 0)
        return FALSE;
    if (!CreatePixelFont(&m_font, "Arial", 16, FALSE))
        return FALSE;
    if (!CButton::Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id))
        return FALSE;
    if (tipText) {
        // Hides any tip already shown in the shared hint window before this button takes one; the
        // text is cut to 255 characters.
        CHintWnd::HideWnd(g_hintWnd);
        std::snprintf(m_tipText, sizeof m_tipText, "%s", tipText);
        m_hasTip = 1;
    }
    m_bevel = 1;
    SetTimer(kHoverTimer, 50);
    return TRUE;
}

BOOL CImgButton::LoadHotImage(LPCSTR file)
{
    // Optional: DrawFace falls back to the plain face when this fails or when the image is smaller
    // than the face picture.
    return m_hotFace.LoadFromFile(file) == 0;
}

int CImgButton::LoadBackground(LPCSTR file)
{
    CQLImageCodec codec;
    return codec.LoadFile(file, &m_background);
}

void CImgButton::SetBkColorRGB(int r, int g, int b)
{
    m_bkR = static_cast<BYTE>(r);
    m_bkG = static_cast<BYTE>(g);
    m_bkB = static_cast<BYTE>(b);
}

void CImgButton::SetBkColor(COLORREF color)
{
    SetBkColorRGB(GetRValue(color), GetGValue(color), GetBValue(color));
}

BOOL CImgButton::IsMouseOver()
{
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    RECT client;
    GetClientRect(&client);
    return PtInRect(&client, p);
}

void CImgButton::LightenBuffer(BOOL mild)
{
    UINT w = 0, h = 0;
    m_backBuffer.GetSize(&w, &h);
    BYTE* bytes = w && h ? m_backBuffer.GetBuffer(0, 0) : nullptr;
    // Skips every fourth byte, which is alpha; with an empty buffer the loop does not run. Mild
    // turns 0 into 51 and the other turns 0 into 128; both keep 255 at 255.
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) {
        if (i % 4 == 3)
            continue;
        bytes[i] = mild ? static_cast<BYTE>(bytes[i] * 0.8 + 51.2) : static_cast<BYTE>((bytes[i] + 256) / 2);
    }
}

int CImgButton::FacePictureHeight() const
{
    UINT w = 0, h = 0;
    m_face.GetSize(&w, &h);
    // The face image stacks the picture above its mask, so only the upper half is picture.
    return static_cast<int>(h / 2);
}

UINT CImgButton::FaceWidth() const
{
    UINT w = 0, h = 0;
    m_face.GetSize(&w, &h);
    return w;
}

// The tile's rows count from the buffer's bottom row.
void CImgButton::FillBackBuffer()
{
    UINT w = 0, h = 0, tw = 0, th = 0;
    m_backBuffer.GetSize(&w, &h);
    m_background.GetSize(&tw, &th);
    const CPixel colour{m_bkB, m_bkG, m_bkR, 255};
    // Repeats the tile in both directions; with no tile loaded, every pixel takes the colour set
    // by SetBkColorRGB.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            m_backBuffer.PutPixel(static_cast<int>(x), static_cast<int>(y),
                                  tw && th ? m_background.GetPixel2(static_cast<int>(x % tw),
                                                                    static_cast<int>((h - 1 - y) % th))
                                           : colour);
}

void CImgButton::DrawFace(int greyPercent, CDC*, RECT rect, BOOL useHot, BOOL pressed)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    UINT fw = 0, fh2 = 0, hw = 0, hh = 0;
    m_face.GetSize(&fw, &fh2);
    m_hotFace.GetSize(&hw, &hh);
    const int faceW = static_cast<int>(fw), faceH = static_cast<int>(fh2 / 2);
    int x0 = 0, y0 = 0;
    // Layout 1 keeps a 5-pixel left margin unless the button is under 20 wide, and centres the
    // face vertically: h 40 with a 25-row picture gives y0 = 40 - 25 - 7 = 8. Other layouts centre
    // it horizontally, 5 pixels from the top.
    if (m_layout == 1) {
        x0 = w < 20 ? 0 : 5;
        y0 = h - faceH - (h - faceH) / 2;
    } else {
        x0 = (w - faceW) / 2;
        y0 = 5;
    }
    if (pressed)
        ++x0, ++y0;
    // BlendFace reads the colour image at the face's own coordinates. So the hot face is used only
    // when it is at least as wide as the face and its upper half is at least as tall as the face
    // picture.
    const bool hot = useHot && hw >= fw && hh / 2 >= static_cast<UINT>(faceH);
    // With the grey effect off, every state draws in full colour.
    BlendFace(hot ? m_hotFace : m_face, x0, y0, m_grayEffect ? greyPercent : 0, false);
}

void CImgButton::BlendFace(const CQLImage& colours, int x0, int y0, int greyPercent, bool keepFaceAlpha)
{
    UINT fw = 0, fh2 = 0, bw = 0, bh = 0;
    m_face.GetSize(&fw, &fh2);
    m_backBuffer.GetSize(&bw, &bh);
    const int faceW = static_cast<int>(fw), faceH = static_cast<int>(fh2 / 2);
    // Skips pixels outside the buffer, so a face larger than the button is clipped rather than
    // wrapped.
    for (int i = 0; i < faceH; ++i) {
        const int y = y0 + i;
        if (y < 0 || y >= static_cast<int>(bh))
            continue;
        for (int j = 0; j < faceW; ++j) {
            const int x = x0 + j;
            if (x < 0 || x >= static_cast<int>(bw))
                continue;
            CPixel c = colours.GetPixel2(j, i);
            // The mask row always comes from the face itself, faceH rows below, whichever image
            // supplies the colours.
            const int m = GreyOf(m_face.GetPixel2(j, faceH + i));
            const int grey = GreyOf(c);
            // Moves each channel greyPercent of the way to its grey: 50 with b 200 and grey 100
            // gives 150; 0 keeps the colour and 100 gives pure grey.
            c.b = static_cast<BYTE>((greyPercent * grey + (100 - greyPercent) * c.b) / 100);
            c.g = static_cast<BYTE>((greyPercent * grey + (100 - greyPercent) * c.g) / 100);
            c.r = static_cast<BYTE>((greyPercent * grey + (100 - greyPercent) * c.r) / 100);
            const CPixel bg = m_backBuffer.GetPixel2(x, y);
            m_backBuffer.PutPixel(x, y, CPixel{Blend256(bg.b, c.b, m), Blend256(bg.g, c.g, m), Blend256(bg.r, c.r, m),
                                               keepFaceAlpha ? c.a : bg.a});
        }
    }
}

// Three rings from the edge; each ring's columns skip the buffer's first and
// last rows and its rows the first and last columns, so the corners stay.
void CImgButton::DrawBevel(BOOL raised)
{
    UINT uw = 0, uh = 0;
    m_backBuffer.GetSize(&uw, &uh);
    const int w = static_cast<int>(uw), h = static_cast<int>(uh);
    // Raised darkens the outer ring by 32, then lightens the next two by 64 and 32; sunken darkens
    // all three by 64, 32 and 16.
    const int deltas[3] = {raised ? -32 : -64, raised ? 64 : -32, raised ? 32 : -16};
    for (int ring = 0; ring < 3; ++ring) {
        // Stops before a ring would start outside a button narrower or shorter than three pixels.
        if (ring >= w || ring >= h)
            break;
        for (int y = 1; y < h - 1; ++y) {
            Adjust(m_backBuffer, ring, y, deltas[ring]);
            Adjust(m_backBuffer, w - 1 - ring, y, deltas[ring]);
        }
        for (int x = 1; x < w - 1; ++x) {
            Adjust(m_backBuffer, x, ring, deltas[ring]);
            Adjust(m_backBuffer, x, h - 1 - ring, deltas[ring]);
        }
    }
}

void CImgButton::DrawCaption(CDC* dc, BOOL pressed)
{
    char text[257] = {};
    GetWindowText(text, sizeof text);
    if (!text[0])
        return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    UINT fw = 0, fh2 = 0;
    m_face.GetSize(&fw, &fh2);
    const int faceH = static_cast<int>(fh2 / 2);
    CFont* old = dc->SelectObject(&m_font);
    const SIZE ext = dc->GetTextExtent(text);
    int x = 0, y = 0;
    // Layout 1 starts the text 10 pixels past the face width, 5 beyond a face drawn at x 5, and
    // centres it vertically. Otherwise the text is centred in the space 5 pixels below the
    // picture: h 60, picture 32, text 14 gives y = 32 + 4 + 5 = 41.
    if (m_layout == 1) {
        x = static_cast<int>(fw) + 10;
        y = (h - ext.cy) / 2;
    } else {
        x = (w - ext.cx) / 2;
        y = faceH + (h - faceH - ext.cy - 5) / 2 + 5;
    }
    if (pressed)
        ++x, ++y;
    // Writes straight onto the window after the copy, so the caption never enters the back buffer.
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, y, text);
    dc->SelectObject(old);
}

void CImgButton::ShowBuffer(CDC* dc, BOOL pressed)
{
    UINT w = 0, h = 0;
    m_backBuffer.GetSize(&w, &h);
    if (w && h) {
        const BITMAPINFO info = DibHeaderOf(m_backBuffer, static_cast<int>(h));
        ::StretchDIBits(dc->GetSafeHdc(), 0, 0, static_cast<int>(w), static_cast<int>(h), 0, 0, static_cast<int>(w),
                        static_cast<int>(h), m_backBuffer.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    DrawCaption(dc, pressed);
}

void CImgButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis->CtlType != ODT_BUTTON)
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const RECT r = dis->rcItem;
    // Refills the buffer on every draw, because blending and the bevel change it in place; without
    // this they would pile up from paint to paint.
    FillBackBuffer();
    const UINT state = dis->itemState;
    BOOL pressed = FALSE;
    // Disabled wins over pressed, and pressed over hover. Disabled is fully grey with no bevel;
    // pressed is in colour, shifted, with a sunken bevel; hovered uses the hot face with a raised
    // bevel; idle is half grey.
    if (state & (ODS_DISABLED | ODS_GRAYED)) {
        DrawFace(100, dc, r, FALSE, FALSE);
    } else if (state & (ODS_SELECTED | ODS_CHECKED)) {
        pressed = TRUE;
        DrawFace(0, dc, r, FALSE, TRUE);
        if (m_bevel)
            DrawBevel(FALSE);
    } else {
        POINT p{};
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        if (PtInRect(&r, p)) {
            DrawFace(0, dc, r, TRUE, FALSE);
            if (m_bevel && GetState() == 0)
                DrawBevel(TRUE);
        } else {
            DrawFace(50, dc, r, FALSE, FALSE);
        }
    }
    ShowBuffer(dc, pressed);
    // Draws the dotted frame after the copy so it lands on top of the picture.
    if (state & ODS_FOCUS)
        DrawFocusMark(dc);
}

// Inside the bevel's three rings, as the dialogs' buttons show it.
void CImgButton::DrawFocusMark(CDC* dc)
{
    CRect mark;
    GetClientRect(&mark);
    mark.DeflateRect(3, 3);
    dc->DrawFocusRect(&mark);
}

BOOL CImgButton::OnEraseBkgnd(CDC*)
{
    // Returning TRUE tells Windows the background is handled, so nothing is erased under the
    // owner-drawn face.
    FillBackBuffer();
    return TRUE;
}

BOOL CImgButton::OnSetCursor(CWnd*, UINT, UINT)
{
    // On the first set-cursor message after the pointer enters, paints the hover look at once
    // through a window DC. It then sets m_hover, which OnTimer needs before it tracks the pointer
    // leaving.
    if (!m_hover) {
        RECT client;
        GetClientRect(&client);
        FillBackBuffer();
        DrawFace(0, nullptr, client, TRUE, FALSE);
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
    ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursorId)));
    return TRUE;
}

void CImgButton::HideTip()
{
    if (m_hasTip)
        CHintWnd::HideWnd(g_hintWnd);
}

void CImgButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kHoverTimer) {
        CButton::OnTimer(nIDEvent);
        return;
    }
    // Only a button the pointer has entered is tracked; the window rectangle and the cursor are
    // both in screen coordinates.
    if (!m_hover)
        return;
    POINT p{};
    ::GetCursorPos(&p);
    RECT window;
    GetWindowRect(&window);
    if (PtInRect(&window, p)) {
        // Shows the tip on exactly the tenth tick; later ticks pass that count, so the tip appears
        // once per hover. The count is shared, so any button the pointer leaves resets it.
        if (++s_hoverTicks == kTipTicks && m_hasTip && m_tipText[0] && g_hintWnd && g_hintWnd->m_hWnd)
            g_hintWnd->ShowAt(window.right - 5, window.bottom, m_tipText, nullptr);
        return;
    }
    m_hover = 0;
    // RDW_UPDATENOW repaints through DrawItem before returning, which gives the idle look now that
    // the pointer is gone.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HideTip();
    s_hoverTicks = 0;
}

void CImgButton::OnSize(UINT nType, int cx, int cy)
{
    CButton::OnSize(nType, cx, cy);
    // Keeps the back buffer at the client's size; the result is not checked.
    m_backBuffer.Create(cx, cy);
}

void CImgButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    HideTip();
    CButton::OnLButtonDown(nFlags, point);
}

void CZoomToolButton::DrawFace(int, CDC*, RECT rect, BOOL, BOOL pressed)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int faceW = static_cast<int>(FaceWidth()), faceH = FacePictureHeight();
    const int x0 = (w - faceW) / 2 + (pressed ? 1 : 0), y0 = (h - faceH) / 2 + (pressed ? 1 : 0);
    BlendFace(m_face, x0, y0, 0, true);
}
