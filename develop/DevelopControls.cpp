/*
 * Custom-painted controls for the develop pages: an image button, a link list, a check box, a
 * slider and a percent bar, each clearing itself to kDevelopBack before drawing. User input is
 * reported by posting WM_DEVELOP_NOTIFY to the parent window, with the notification kind in the
 * high word of wParam and the control id in the low word. The check box never changes its own
 * state on a click, so the parent must answer with SetCheck. The slider notifies on arrow and
 * track clicks and at the end of a drag, but not while dragging. WrapCaption breaks check box
 * captions that are too wide into lines.
 */
#include "develop/DevelopControls.h"

#include "develop/DevelopTexts.h"
#include "editor/ui/FontCache.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace develop {

namespace {

// Outline colour drawn around button faces, slider thumbs and percent bars.
constexpr COLORREF kFrame = 0x202020;

// The kind is shifted into the high 16 bits and the id is added below it, so ids must fit in 16
// bits for the kind to arrive intact. A window without a parent posts nothing. The message is
// handled later, so anything lParam points to must still be valid then.
void Post(CWnd* wnd, UINT kind, UINT id, LPARAM lParam)
{
    if (CWnd* parent = wnd->GetParent())
        parent->PostMessage(WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(kind) << 16) + id, lParam);
}

// One-pixel outline of r drawn with a temporary solid brush.
void Frame(CDC& dc, const CRect& r, COLORREF colour)
{
    CBrush brush;
    brush.CreateSolidBrush(colour);
    dc.FrameRect(&r, &brush);
}

// Face 0 disabled, 1 hot, 2 normal of the button picture into r.
void PaintButtonFace(CDC& dc, int face, const CRect& r)
{
    // The button skin stacks three faces of equal height, and face picks one third. For example,
    // an image 90 pixels high gives fh 30, and face 1 takes rows 30 to 60. An image less than 3
    // pixels high paints nothing.
    const CQLImage& skin = Skin().button;
    UINT w = 0, h = 0;
    skin.GetSize(&w, &h);
    const int fh = static_cast<int>(h) / 3;
    if (fh <= 0)
        return;
    StretchImage(&dc, skin, r, CRect(0, fh * face, static_cast<int>(w), fh * (face + 1)));
}

// Null when there is no application object, and callers then keep the default cursor.
HCURSOR HandCursor() { return AfxGetApp() ? AfxGetApp()->LoadCursor(130u) : nullptr; }

// The font name comes from the texts table under the key "defaultfont".
const char* DefaultFont() { return Texts().GetText("defaultfont"); }

} // namespace

// ---- CImgButton ----
IMPLEMENT_DYNAMIC(CImgButton, CWnd)

BEGIN_MESSAGE_MAP(CImgButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CImgButton::Create(UINT id, const RECT& rect, CWnd* parent, LPCSTR caption)
{
    // The id is kept because Post sends it with every click notification.
    m_id = id;
    return CWnd::Create(nullptr, caption ? caption : "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CImgButton::SetIcon(UINT iconId)
{
    m_icon = iconId;
    if (m_hWnd)
        Invalidate();
}

BOOL CImgButton::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDevelopBack);
    return TRUE;
}

void CImgButton::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kDevelopBack);
    const bool enabled = IsWindowEnabled() != FALSE;
    // The face leaves one pixel free at the right and bottom. A pressed button shifts into that
    // space; otherwise a black one-pixel shadow is drawn there.
    CRect face(client.left, client.top, client.right - 1, client.bottom - 1);
    if (m_pressed && enabled) {
        face.OffsetRect(1, 1);
    } else {
        dc.FillSolidRect(face.left + 1, face.bottom, face.Width(), 1, 0);
        dc.FillSolidRect(face.right, face.top + 1, 1, face.Height(), 0);
    }
    // OnLButtonDown sets m_hot along with m_pressed, so a pressed button shows the hot face,
    // shifted down and right.
    PaintButtonFace(dc, !enabled ? 0 : m_hot ? 1 : 2, face);
    Frame(dc, face, kFrame);
    CRect text = face;
    // A 16x16 icon sits 2 pixels from the left, centred vertically. The caption then starts 32
    // pixels in and is left-aligned instead of centred.
    if (m_icon) {
        if (HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(m_icon) : nullptr)
            ::DrawIconEx(dc.GetSafeHdc(), face.left + 2, face.top + (face.Height() - 16) / 2, icon, 16, 16, 0, nullptr,
                         DI_NORMAL);
        text.left += 32;
    }
    CString caption;
    GetWindowText(caption);
    // With no caption, only the face, frame and any icon are drawn.
    if (caption.IsEmpty())
        return;
    CFontCache& fonts = CFontCache::Instance();
    fonts.SelectFont("Tahoma", 14);
    const SIZE size = fonts.MeasureText(&dc, caption.GetString());
    const int x = m_icon ? text.left : text.left + (text.Width() - size.cx) / 2;
    // The std::max keeps a caption wider than the button from starting left of the text area.
    fonts.PaintText(&dc, std::max<int>(x, text.left), text.top + (text.Height() - size.cy) / 2, enabled ? 0 : 0x808080,
                    caption.GetString(), FALSE);
}

void CImgButton::OnLButtonDown(UINT, CPoint)
{
    if (!IsWindowEnabled())
        return;
    m_pressed = true;
    m_hot = true;
    // Capture makes the button-up message arrive here even when the mouse is released outside the
    // button.
    SetCapture();
    Invalidate();
}

void CImgButton::OnLButtonUp(UINT, CPoint)
{
    if (!IsWindowEnabled())
        return;
    // Only a press that is still held counts as a click. Leave clears m_pressed when the pointer
    // is dragged off.
    const bool click = m_pressed;
    m_pressed = false;
    m_hot = false;
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate();
    // The state is reset and a repaint requested before the click is posted.
    if (click)
        Post(this, kNotifyClick, m_id, 0);
}

void CImgButton::OnMouseMove(UINT, CPoint point)
{
    if (!IsWindowEnabled())
        return;
    CRect client;
    GetClientRect(&client);
    // WM_MOUSELEAVE is requested only when the button turns hot, which arms one leave notice per
    // entry.
    if (!m_hot && client.PtInRect(point)) {
        m_hot = true;
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        Invalidate();
    } else if (m_hot && !client.PtInRect(point)) {
        Leave();
    }
}

LRESULT CImgButton::OnMouseLeave(WPARAM, LPARAM)
{
    // While pressed the capture reports the moves; leaving is seen there.
    if (!m_pressed)
        Leave();
    return 0;
}

void CImgButton::Leave()
{
    if (GetCapture() == this)
        ReleaseCapture();
    // A press dragged off is dropped: no click follows.
    m_hot = m_pressed = false;
    Invalidate();
}

BOOL CImgButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (IsWindowEnabled())
        if (HCURSOR cursor = HandCursor()) {
            ::SetCursor(cursor);
            return TRUE;
        }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---- CLinkListCtrl ----
BEGIN_MESSAGE_MAP(CLinkListCtrl, ::CLinkListCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CLinkListCtrl::AddItem(const char* text, const char* face, int height, COLORREF color, const char* command)
{
    ::CLinkListCtrl::AddItem(text, face, height, color, command);
    // After the base AddItem, the newest entry is reset to style 0, which draws plain text, with
    // background fills. m_frames grows with it so every entry has a frame colour.
    Entry& e = m_entries.back();
    e.style = 0;
    e.fill1 = e.fill2 = kDevelopBack;
    m_frames.push_back(kDevelopBack);
    if (m_hWnd)
        Invalidate();
}

void CLinkListCtrl::SetItemStyle(int index, int style, COLORREF colour1, COLORREF colour2, COLORREF colour3)
{
    if (index < 0 || index >= GetCount())
        return;
    Entry& e = m_entries[static_cast<size_t>(index)];
    e.style = style;
    e.fill1 = colour1;
    e.fill2 = colour2;
    // The resize makes sure index has a slot in m_frames before it is written.
    m_frames.resize(m_entries.size(), kDevelopBack);
    m_frames[static_cast<size_t>(index)] = colour3;
    if (m_hWnd)
        Invalidate();
}

void CLinkListCtrl::SetItemText(int index, const char* text)
{
    if (index < 0 || index >= GetCount())
        return;
    Entry& e = m_entries[static_cast<size_t>(index)];
    // The buffer is zeroed and at most its size minus one byte is copied, so long text is cut and
    // always terminated. A null text empties the entry.
    std::memset(e.text, 0, sizeof e.text);
    std::strncpy(e.text, text ? text : "", sizeof e.text - 1);
    if (m_hWnd)
        Invalidate();
}

BOOL CLinkListCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDevelopBack);
    return TRUE;
}

void CLinkListCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kDevelopBack);
    dc.IntersectClipRect(&client);
    // The resize keeps m_frames[i] valid for every entry the loop visits.
    m_frames.resize(m_entries.size(), kDevelopBack);
    CFontCache& fonts = CFontCache::Instance();
    // Entries are stacked top to bottom. Each band is as tall as its text and is followed by a
    // one-pixel gap.
    int y = client.top;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        fonts.SelectFont(e.face, e.height);
        const SIZE size = fonts.MeasureText(&dc, e.text);
        const CRect band(client.left, y, client.right, y + size.cy);
        const POINT top{band.left, band.top}, bottom{band.left, band.bottom};
        // Style 1 is a solid fill1, 2 a gradient from fill1 to fill2 between the band's top and
        // bottom, 4 a frame only, 5 a fill and frame, and 6 a gradient and frame. Style 7 draws a
        // one-pixel line across the band's middle, with gradient points at the centre and the
        // right end. Any other style, including 0, draws only the text.
        switch (e.style) {
        case 1: dc.FillSolidRect(&band, e.fill1); break;
        case 2: FillGradientRect(&dc, band, top, bottom, 1, e.fill1, e.fill2); break;
        case 4: Frame(dc, band, m_frames[i]); break;
        case 5:
            dc.FillSolidRect(&band, e.fill1);
            Frame(dc, band, m_frames[i]);
            break;
        case 6:
            FillGradientRect(&dc, band, top, bottom, 1, e.fill1, e.fill2);
            Frame(dc, band, m_frames[i]);
            break;
        case 7: {
            const int mid = (band.top + band.bottom) / 2;
            const POINT centre{band.CenterPoint().x, mid}, end{band.right, mid};
            FillGradientRect(&dc, CRect(band.left, mid, band.right, mid + 1), centre, end, 0, e.fill1, e.fill2);
            break;
        }
        default: break;
        }
        fonts.PaintText(&dc, band.left, band.top, e.textColor, e.text, FALSE);
        // rect records the text's own extent, not the full band width.
        e.rect = CRect(band.left, band.top, band.left + size.cx, band.top + size.cy);
        // An entry with a command gets an underline in its text colour along the band's bottom
        // row.
        if (e.command[0])
            dc.FillSolidRect(band.left, band.bottom - 1, size.cx, 1, e.textColor);
        y = band.bottom + 1;
    }
}

void CLinkListCtrl::OnLButtonDown(UINT, CPoint point)
{
    // lParam is a pointer into the entry's command buffer. Because the message is posted, the
    // entry must stay unchanged until the parent handles it.
    const int hit = HitTest(point);
    if (hit >= 0)
        Post(this, kNotifyLink, static_cast<UINT>(m_id),
             reinterpret_cast<LPARAM>(m_entries[static_cast<size_t>(hit)].command));
}

BOOL CLinkListCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    // The hand cursor shows only over an item that HitTest finds.
    if (HitTest(point) >= 0)
        if (HCURSOR cursor = HandCursor()) {
            ::SetCursor(cursor);
            return TRUE;
        }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---- WrapCaption ----
std::vector<std::string> WrapCaption(const std::string& text, int width,
                                     const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> words;
    std::string word;
    // First pass splits the text into words. An ASCII word ends after a space or comma, which it
    // keeps. Each byte from 0xC0 up starts a multibyte UTF-8 character, which becomes a word of
    // its own, so text without spaces can still break between characters.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC0) {
            // A character of several bytes is a word of its own.
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
            size_t n = 1;
            // Continuation bytes have the form 10xxxxxx.
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            words.push_back(text.substr(i, n));
            i += n;
            continue;
        }
        word += static_cast<char>(c);
        ++i;
        if (c == ' ' || c == ',') {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        // The fill is greedy. A word joins the current line unless the line already has text and
        // the joined width would exceed width. For example, with width 100, "one " at 40, "two "
        // at 40 and "three" at 50, the first line is "one two " and "three" starts the second. A
        // single word wider than width stands alone, unbroken. Empty text gives no lines.
        if (!line.empty() && measure(line + w) > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += w;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// ---- DevelopCheckBox ----
BEGIN_MESSAGE_MAP(DevelopCheckBox, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL DevelopCheckBox::Create(UINT id, const RECT& rect, CWnd* parent, LPCSTR caption, int kind)
{
    m_id = id;
    m_kind = kind;
    return CWnd::Create(nullptr, caption ? caption : "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void DevelopCheckBox::SetCheck(int state)
{
    // Any non-zero state is stored as 1. UpdateWindow repaints at once rather than waiting for the
    // next paint.
    m_checked = state ? 1 : 0;
    if (m_hWnd) {
        Invalidate();
        UpdateWindow();
    }
}

int DevelopCheckBox::SkinRow() const
{
    const int enabled = m_hWnd && IsWindowEnabled() ? 1 : 0;
    // Rows run 0 to 7: 4 when enabled, plus 2 for kind 0, plus 1 when unchecked. For example,
    // enabled, kind 0 and checked gives 6; disabled, kind 1 and unchecked gives 1.
    return 4 * enabled + 2 * (m_kind == 0 ? 1 : 0) + (m_checked ? 0 : 1);
}

BOOL DevelopCheckBox::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDevelopBack);
    return TRUE;
}

void DevelopCheckBox::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kDevelopBack);
    const int row = SkinRow();
    UINT w = 0, h = 0;
    Skin().check.GetSize(&w, &h);
    // Each row is 16 pixels tall. If the image lacks the row, the box is skipped but the caption
    // is still drawn.
    if (static_cast<int>(h) >= 16 * (row + 1))
        StretchImage(&dc, Skin().check, CRect(0, 0, 16, 16), CRect(0, 16 * row, 16, 16 * row + 16));
    CString caption;
    GetWindowText(caption);
    CFontCache& fonts = CFontCache::Instance();
    fonts.SelectFont(DefaultFont(), 14);
    const COLORREF colour = IsWindowEnabled() ? m_textColor : 0x808080;
    const auto measure = [&](const std::string& s) { return static_cast<int>(fonts.MeasureText(&dc, s.c_str()).cx); };
    const std::string text = caption.GetString();
    // The line height is measured on "Ag" and is at least 1.
    const int lineHeight = std::max<int>(1, fonts.MeasureText(&dc, "Ag").cy);
    int y = 0;
    // The caption starts at x 20, right of the box. If it fits, it is drawn as one line at the
    // top; otherwise the wrapped lines go down from y 0, one line height apart.
    if (measure(text) <= client.Width() - 20) {
        fonts.PaintText(&dc, 20, 0, colour, text.c_str(), FALSE);
        return;
    }
    for (const std::string& line : WrapCaption(text, client.Width() - 20, measure)) {
        fonts.PaintText(&dc, 20, y, colour, line.c_str(), FALSE);
        y += lineHeight;
    }
}

// Only kNotifyOption is posted; m_checked stays as it is until the parent calls SetCheck.
void DevelopCheckBox::OnLButtonDown(UINT, CPoint)
{
    // The wizard decides the state.
    if (IsWindowEnabled())
        Post(this, kNotifyOption, m_id, 0);
}

// ---- DevelopSlider ----
BEGIN_MESSAGE_MAP(DevelopSlider, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL DevelopSlider::Create(UINT id, const RECT& rect, CWnd* parent, LPCSTR caption)
{
    m_id = id;
    m_min = 0;
    m_max = 100;
    m_pos = 0;
    m_scale = 1.0;
    return CWnd::Create(nullptr, caption ? caption : "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void DevelopSlider::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below minimum collapses the range to one value. The cached value width is dropped
    // because the end values changed, and SetPos clamps the current position into the new range.
    m_max = std::max(minimum, maximum);
    m_valueWidth = -1;
    SetPos(m_pos);
    if (m_hWnd)
        Invalidate();
}

void DevelopSlider::SetPos(int pos)
{
    pos = std::clamp(pos, m_min, m_max);
    // An unchanged position returns without a repaint. SetPos never notifies, so callers call
    // Notify themselves.
    if (pos == m_pos)
        return;
    m_pos = pos;
    if (m_hWnd)
        Invalidate();
}

std::string DevelopSlider::ValueTextAt(int pos) const
{
    const double value = pos * m_scale;
    char text[64];
    // Whole values print without decimals, others with one. With scale 0.1, position 15 shows
    // "1.5" and position 20 shows "2", since its rounding error is below 1e-9.
    if (std::fabs(value - std::trunc(value)) > 1e-9)
        std::snprintf(text, sizeof text, "%.01f", value);
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(value)));
    return text;
}

int DevelopSlider::WidestValue() const
{
    // -1 means not yet measured. Before the window exists this returns 0 without caching.
    if (m_valueWidth >= 0 || !m_hWnd)
        return std::max(m_valueWidth, 0);
    CClientDC dc(const_cast<DevelopSlider*>(this));
    CFontCache& fonts = CFontCache::Instance();
    // m_current is saved and put back so the measurement leaves the font cache's selection as it
    // was.
    const int current = fonts.m_current;
    fonts.SelectFont("Tahoma", 12);
    // The longest texts are at the ends of the range (the most digits, the sign).
    m_valueWidth = 0;
    for (int pos : {m_min, m_max})
        m_valueWidth = std::max<int>(m_valueWidth, fonts.MeasureText(&dc, ValueTextAt(pos).c_str()).cx);
    fonts.m_current = current;
    return m_valueWidth;
}

DevelopSlider::Geometry DevelopSlider::Layout(const CRect& c) const
{
    Geometry g;
    // The value sits right-aligned 5 pixels left of the left arrow: the
    // arrow and the track make way when the widest value needs more room.
    const int arrow = c.left + std::max(30, WidestValue() + 5);
    // Arrows, track and thumb share the row from y 25 to 41. For example, a widest value of 40
    // puts the left arrow at left+45, while narrow values keep it at the 30-pixel minimum.
    g.leftArrow = CRect(arrow, c.top + 25, arrow + 16, c.top + 41);
    g.rightArrow = CRect(c.right - 16, c.top + 25, c.right, c.top + 41);
    g.track = CRect(arrow + 16 + 5, c.top + 25, c.right - 16 - 5, c.top + 41);
    // A span of at least 1 avoids dividing by zero on a one-value range. With a 200-pixel track,
    // range 0 to 100 and position 25, the thumb sits at left+50.
    const int span = std::max(1, m_max - m_min);
    g.thumbX = g.track.left + g.track.Width() * (m_pos - m_min) / span;
    g.thumb = CRect(g.thumbX - 5, c.top + 27, g.thumbX + 5, c.top + 39);
    return g;
}

int DevelopSlider::PosAt(int x) const
{
    CRect client;
    GetClientRect(&client);
    const Geometry g = Layout(client);
    const int width = std::max(1, g.track.Width());
    // This inverts the Layout mapping, and x beyond either end of the track clamps to m_min or
    // m_max.
    return std::clamp(m_min + (m_max - m_min) * (x - g.track.left) / width, m_min, m_max);
}

// lParam carries the position.
void DevelopSlider::Notify() { Post(this, kNotifySlider, m_id, m_pos); }

BOOL DevelopSlider::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDevelopBack);
    return TRUE;
}

void DevelopSlider::OnPaint()
{
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    dc.FillSolidRect(&c, kDevelopBack);
    const Geometry g = Layout(c);
    CString caption;
    GetWindowText(caption);
    CFontCache& fonts = CFontCache::Instance();
    fonts.SelectFont(DefaultFont(), 14);
    fonts.PaintText(&dc, c.left, c.top, 0xFFFFFF, caption.GetString(), FALSE);
    // The control row is cleared under the caption before the arrows are drawn.
    dc.FillSolidRect(c.left, c.top + 25, c.Width(), 16, kDevelopBack);
    if (CWinApp* app = AfxGetApp()) {
        if (HICON left = app->LoadIcon(138u))
            ::DrawIconEx(dc.GetSafeHdc(), g.leftArrow.left, g.leftArrow.top, left, 16, 16, 0, nullptr, DI_NORMAL);
        if (HICON right = app->LoadIcon(139u))
            ::DrawIconEx(dc.GetSafeHdc(), g.rightArrow.left, g.rightArrow.top, right, 16, 16, 0, nullptr, DI_NORMAL);
    }
    CRect groove = g.track;
    groove.DeflateRect(0, 6);
    FillGradientRect(&dc, groove, CPoint(groove.left, groove.top), CPoint(groove.left, groove.bottom), 1, kDevelopBack,
                     0x808080);
    // The part of the groove left of the thumb is filled solid grey.
    if (g.thumbX > groove.left)
        dc.FillSolidRect(groove.left, groove.top, g.thumbX - groove.left, groove.Height(), 0x808080);
    Frame(dc, groove, 0);
    // A disabled slider shows no thumb.
    if (IsWindowEnabled()) {
        CRect face = g.thumb;
        face.right -= 1;
        face.bottom -= 1;
        PaintButtonFace(dc, m_dragging ? 1 : 2, face);
        Frame(dc, face, kFrame);
    }
    fonts.SelectFont("Tahoma", 12);
    const std::string value = ValueText();
    const SIZE size = fonts.MeasureText(&dc, value.c_str());
    // The value is right-aligned 5 pixels left of the left arrow and centred in the 16-pixel row.
    fonts.PaintText(&dc, g.leftArrow.left - 5 - size.cx, c.top + 25 + (16 - size.cy) / 2, 0xC0C0C0, value.c_str(),
                    FALSE);
}

BOOL DevelopSlider::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    CRect client;
    GetClientRect(&client);
    const Geometry g = Layout(client);
    if (IsWindowEnabled() && (g.leftArrow.PtInRect(p) || g.rightArrow.PtInRect(p) || g.thumb.PtInRect(p)))
        if (HCURSOR cursor = HandCursor()) {
            ::SetCursor(cursor);
            return TRUE;
        }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void DevelopSlider::OnLButtonDown(UINT, CPoint point)
{
    if (!IsWindowEnabled())
        return;
    CRect client;
    GetClientRect(&client);
    const Geometry g = Layout(client);
    // Arrows step by 1 and a track click steps 5 toward the click, each notifying at once. A click
    // on the thumb starts a drag under capture.
    if (g.leftArrow.PtInRect(point)) {
        SetPos(m_pos - 1);
        Notify();
    } else if (g.rightArrow.PtInRect(point)) {
        SetPos(m_pos + 1);
        Notify();
    } else if (g.thumb.PtInRect(point)) {
        SetCapture();
        m_dragging = true;
        Invalidate();
    } else if (point.y >= g.track.top && point.y < g.track.bottom && point.x >= g.track.left &&
               point.x < g.track.right) {
        SetPos(m_pos + (point.x < g.thumbX ? -5 : 5));
        Notify();
    }
}

void DevelopSlider::OnMouseMove(UINT, CPoint point)
{
    // Dragging moves and repaints through SetPos but posts nothing.
    if (m_dragging)
        SetPos(PosAt(point.x));
}

void DevelopSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    m_dragging = false;
    Invalidate();
    // One notification at the end of the drag carries the final position, even when it did not
    // change.
    Notify();
}

// ---- DevelopPercentBar ----
BEGIN_MESSAGE_MAP(DevelopPercentBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(DevelopPercentBar::kSetPercent, OnPostedPercent)
    ON_MESSAGE(DevelopPercentBar::kSetText, OnPostedText)
END_MESSAGE_MAP()

BOOL DevelopPercentBar::Create(UINT id, const RECT& rect, CWnd* parent, LPCSTR caption)
{
    // No id is kept; the bar never posts notifications.
    return CWnd::Create(nullptr, caption ? caption : "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void DevelopPercentBar::SetPercent(int percent)
{
    // Percent is clamped to 0 to 100, and a change repaints at once.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_percent)
        return;
    m_percent = percent;
    if (m_hWnd) {
        Invalidate();
        UpdateWindow();
    }
}

LRESULT DevelopPercentBar::OnPostedPercent(WPARAM wParam, LPARAM)
{
    SetPercent(static_cast<int>(wParam));
    return 0;
}

LRESULT DevelopPercentBar::OnPostedText(WPARAM, LPARAM lParam)
{
    // lParam is read as a char pointer when the message is handled, so the string must outlive the
    // posted message.
    SetWindowText(reinterpret_cast<const char*>(lParam));
    Invalidate();
    return 0;
}

// Erasing is skipped because OnPaint fills the whole client itself.
BOOL DevelopPercentBar::OnEraseBkgnd(CDC*) { return TRUE; }

void DevelopPercentBar::OnPaint()
{
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    dc.FillSolidRect(&c, kDevelopBack);
    // The text and bar show only when the bar is enabled and the percent is strictly between 0 and
    // 100. At 0 or 100 the control stays blank.
    if (!IsWindowEnabled() || m_percent <= 0 || m_percent >= 100)
        return;
    CString caption;
    GetWindowText(caption);
    char text[400];
    // The percent follows the caption directly. For example, "File " and 42 give "File 42%".
    // Longer text is cut to fit the 400-byte buffer.
    std::snprintf(text, sizeof text, "%s%d%%", caption.GetString(), m_percent);
    CFontCache& fonts = CFontCache::Instance();
    fonts.SelectFont(DefaultFont(), 14);
    const SIZE size = fonts.MeasureText(&dc, text);
    dc.FillSolidRect(c.left, c.top, c.Width(), size.cy, kDevelopBack);
    fonts.PaintText(&dc, c.left, c.top, 0x808080, text, FALSE);
    // The bar is 5 pixels tall, at y 19 to 24, inset one pixel at each side.
    CRect bar(c.left + 1, c.top + 19, c.right - 1, c.top + 24);
    if (bar.Width() <= 0)
        return;
    FillGradientRect(&dc, bar, CPoint(bar.left, bar.top), CPoint(bar.left, bar.bottom), 1, kDevelopBack, 0x808080);
    // For example, a 198-pixel bar at 50 percent fills 99 pixels.
    const int done = bar.Width() * m_percent / 100;
    if (done > 0)
        FillGradientRect(&dc, CRect(bar.left, bar.top, bar.left + done, bar.bottom), CPoint(bar.left, bar.top),
                         CPoint(bar.left + done, bar.top), 1, 0x808080, 0xDCDCDC);
    Frame(dc, bar, kFrame);
}

} // namespace develop
