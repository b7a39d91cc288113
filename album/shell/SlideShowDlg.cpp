/*
 * Runs a full-screen slide show over m_paths. A 50 ms timer drives Tick, which slides the control
 * bar in and out, advances in the two playing modes about every five seconds, and steps a
 * transition from m_current to m_next. PickNext chooses the following photo early so m_cache can
 * decode it on its worker thread. AdvanceSlide then takes it, passing over photos that cannot be
 * read. Mouse moves and clicks bring the bar back; in press-key mode a key advances. The show ends
 * on Esc, a double click, the close button, or when nothing can be read.
 */
#include "album/shell/SlideShowDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "imagecore/AlphaStrip.h"
#include "platform/afx/DC.h"
#include "platform/codec/QLImageCodec.h"

#include <chrono>
#include <cstdlib>

namespace shelf {

namespace {

int DecodeWithCodec(const char* path, CQLImage* image)
{
    CQLImageCodec codec;
    return codec.LoadFile(path, image);
}

BITMAPINFO TopDownInfo(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so buffer row 0 is drawn at the top of the
    // screen.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

bool HasPixels(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return w > 0 && h > 0;
}

// Text and picture of each play mode.
constexpr int kModeText[4] = {31, 30, 32, 33};
constexpr UINT kModeBitmap[4] = {164, 163, 165, 167};

} // namespace

BEGIN_MESSAGE_MAP(CSlideShowDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CSlideShowDlg::CSlideShowDlg(CWnd* parent, PhotoPreloadCache::Decoder decoder)
    : CDialog(kTemplate, parent), m_cache(decoder ? decoder : DecodeWithCodec),
      m_decode(decoder ? decoder : DecodeWithCodec)
{
}

CSlideShowDlg::~CSlideShowDlg()
{
    // The destructor also restores the cursor, so a show closed by any path leaves the cursor
    // visible.
    RestoreCursor();
}

long long CSlideShowDlg::Now()
{
    using namespace std::chrono;
    // Steady-clock milliseconds are only ever subtracted from one another, so changes to the wall
    // clock do not matter.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int CSlideShowDlg::NextPlayMode(int mode)
{
    // The button cycles Play, Random, Pause, Press key and back to Play; any other value starts
    // the cycle again at Play.
    switch (mode) {
    case kPlay: return kRandomPlay;
    case kRandomPlay: return kPause;
    case kPause: return kPressKey;
    default: return kPlay;
    }
}

BOOL CSlideShowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The screen size is only measured when the caller has not set one already.
    if (m_screenWidth <= 0 || m_screenHeight <= 0) {
        m_screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        m_screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    }
    SetWindowPos(nullptr, 0, 0, m_screenWidth, m_screenHeight, SWP_NOZORDER);
    m_playButton.SubclassDlgItem(kPlayButton, this);
    m_closeButton.SubclassDlgItem(IDCANCEL, this);
    m_effectLabel.SubclassDlgItem(kEffectLabel, this);
    m_effectCombo.SubclassDlgItem(kEffectCombo, this);
    for (const char* name : SlideTransitions::kEffectNames)
        m_effectCombo.AddString(name);
    m_effectCombo.SetCurSel(m_effectChoice);
    PlaceBar();
    // Both full-screen buffers must be created (Create gives 0) before anything else. Otherwise
    // the dialog stays open with no timer and no photo.
    if (m_display.Create(static_cast<UINT>(m_screenWidth), static_cast<UINT>(m_screenHeight)) != 0 ||
        m_target.Create(static_cast<UINT>(m_screenWidth), static_cast<UINT>(m_screenHeight)) != 0)
        return TRUE;
    if (m_paths.empty() || m_index < 0 || m_index >= static_cast<int>(m_paths.size()))
        return TRUE;
    // Example: with 5 paths and m_index 3, an unreadable photo 3 and a readable photo 4 give
    // m_index 4.
    m_index = FirstReadable(m_index, &m_current);
    if (m_index < 0) {
        // The flag tells the caller why the dialog ended at once.
        m_nothingReadable = TRUE;
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_closeBitmap.LoadBitmap(162))
        m_closeButton.SetBitmap(static_cast<HBITMAP>(m_closeBitmap.GetSafeHandle()));
    for (int i = 0; i < 4; ++i)
        m_modeBitmaps[i].LoadBitmap(kModeBitmap[i]);
    SetPlayMode(kPlay);
    m_lastActivity = Now();
    // The next photo starts decoding before the first tick, so the first change need not wait for
    // it.
    PickNext();
    m_started = TRUE;
    SetTimer(kTimer, 50, nullptr);
    return TRUE;
}

BOOL CSlideShowDlg::TakeImage(int index, CQLImage* image)
{
    const std::string& path = m_paths[static_cast<std::size_t>(index)];
    // A preload the worker has not begun yet is decoded here.
    const bool taken = m_cache.GetImage(path.c_str(), image) ||
                       (m_cache.GetState() == PhotoPreloadCache::kRequested && m_decode(path.c_str(), image) != 0);
    // A photo with transparency of its own shows on the black screen.
    if (taken && imagecore::HasAlphaToBlend(*image))
        imagecore::AlphaStrip(*image, RGB(0, 0, 0));
    return taken ? TRUE : FALSE;
}

// A photo that cannot be read is passed over: the show goes on with the
// next in order, and only when none can be read is there nothing to show.
int CSlideShowDlg::FirstReadable(int from, CQLImage* image)
{
    const int count = static_cast<int>(m_paths.size());
    for (int i = 0; i < count; ++i) {
        // Indexes wrap around: starting at 3 of 5, photos 3, 4, 0, 1 and 2 are tried in that
        // order.
        const int index = (from + i) % count;
        if (TakeImage(index, image))
            return index;
    }
    return -1;
}

// The next photo is chosen ahead and decoded in the background.
void CSlideShowDlg::PickNext()
{
    const int count = static_cast<int>(m_paths.size());
    if (count <= 0)
        return;
    // Play and Pause step forward, with 4 of 5 going to 0. The other modes pick at random, which
    // can pick the photo already shown.
    m_nextIndex = m_playMode == kPlay || m_playMode == kPause ? (m_index + 1) % count : std::rand() % count;
    m_cache.Preload(m_paths[static_cast<std::size_t>(m_nextIndex)].c_str());
}

void CSlideShowDlg::SetPlayMode(int mode)
{
    m_playMode = mode;
    if (!m_playButton.m_hWnd)
        return;
    // Before the button exists, SetPlayMode only records the mode.
    m_playButton.SetWindowText(theAlbumTexts.GetText(kModeText[mode]));
    if (m_modeBitmaps[mode].GetSafeHandle())
        m_playButton.SetBitmap(static_cast<HBITMAP>(m_modeBitmaps[mode].GetSafeHandle()));
}

void CSlideShowDlg::AdvanceSlide()
{
    // While a transition runs, a tick or key press asking for a change is dropped rather than
    // queued.
    if (m_playMode == kPause || m_paths.empty() || m_transitionRunning)
        return;
    const int count = static_cast<int>(m_paths.size());
    // With no pick made, the search starts after the current photo; an unreadable pick moves on to
    // the next readable one.
    const int index = FirstReadable(m_nextIndex >= 0 ? m_nextIndex : (m_index + 1) % count, &m_next);
    // Even the photo on screen is gone now.
    if (index < 0) {
        m_nothingReadable = TRUE;
        EndShow();
        return;
    }
    m_nextIndex = index;
    // The random choice gives one of the effect numbers 2 through 10 for each change.
    m_effect = m_effectChoice == SlideTransitions::kRandom ? std::rand() % 9 + 2 : m_effectChoice;
    m_step = 0;
    m_transitionRunning = TRUE;
}

void CSlideShowDlg::StartBar(int state)
{
    m_barState = state;
    m_barStep = 0;
}

void CSlideShowDlg::PlaceBar()
{
    // The controls sit at fixed offsets from BarOrigin, so moving the origin during a slide moves
    // the whole bar.
    const POINT o = BarOrigin();
    if (m_playButton.m_hWnd)
        m_playButton.MoveWindow(o.x + 20, o.y + 5, 100, 30);
    if (m_effectLabel.m_hWnd)
        m_effectLabel.MoveWindow(o.x + 130, o.y + 12, 50, 16);
    if (m_effectCombo.m_hWnd)
        m_effectCombo.MoveWindow(o.x + 185, o.y + 10, 150, 200);
    if (m_closeButton.m_hWnd)
        m_closeButton.MoveWindow(o.x + 350, o.y + 5, 30, 30);
    if (m_hWnd) {
        const RECT strip{o.x, 0, o.x + kBarWidth, kBarHeight};
        InvalidateRect(&strip, TRUE);
    }
}

void CSlideShowDlg::HideCursor()
{
    if (m_cursorHidden)
        return;
    // ShowCursor keeps a counter; lowering it until it goes negative hides the cursor however
    // often it was shown. RestoreCursor raises it back to zero.
    while (::ShowCursor(FALSE) >= 0) {
    }
    m_cursorHidden = TRUE;
}

void CSlideShowDlg::RestoreCursor()
{
    if (!m_cursorHidden)
        return;
    while (::ShowCursor(TRUE) < 0) {
    }
    m_cursorHidden = FALSE;
}

void CSlideShowDlg::Tick()
{
    // The flag makes Tick do nothing while a call is already running.
    if (m_inTick)
        return;
    m_inTick = TRUE;
    // After 2 s without activity the bar slides away, unless the effect list is dropped down. The
    // focus goes to the dialog so no bar control keeps the keys.
    if (m_barState == kBarShown && Now() - m_lastActivity > 2000 && !m_effectCombo.GetDroppedState()) {
        StartBar(kBarSlidingOut);
        SetFocus();
    }
    if (m_barState == kBarSlidingIn || m_barState == kBarSlidingOut) {
        PlaceBar();
        // A slide takes 11 ticks (steps 0 to 10), about 550 ms at 50 ms a tick.
        if (m_barStep >= 10) {
            if (m_barState == kBarSlidingIn) {
                m_barState = kBarShown;
            } else {
                m_barState = kBarHidden;
                HideCursor();
            }
            m_barStep = 0;
        } else {
            ++m_barStep;
        }
    }
    // The counter resets at 101, so a playing show changes photo about every 5 s (101 × 50 ms).
    if (++m_ticks > 100) {
        m_ticks = 0;
        if (m_playMode == kPlay || m_playMode == kRandomPlay)
            AdvanceSlide();
    }
    if (m_transitionRunning) {
        // Step 0 composes both photos into the full-screen buffers; each later step moves
        // m_display toward m_target.
        if (m_step == 0) {
            SlideTransitions::Compose(m_current, &m_display);
            SlideTransitions::Compose(m_next, &m_target);
        } else {
            SlideTransitions::Step(m_effect, m_step, &m_display, m_target);
        }
        // The screen is redrawn during the steps only for a real effect; with kNone the new photo
        // appears only when the steps end.
        if (m_effect != SlideTransitions::kNone && m_step > 0) {
            ++m_stepFrames;
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        if (m_step >= SlideTransitions::kLastStep) {
            m_step = 0;
            m_transitionRunning = FALSE;
            // m_next is filled again on the next change, so the finished photo is copied into
            // m_current.
            m_current.DuplicateFrom(&m_next);
            m_index = m_nextIndex;
            PickNext();
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        } else {
            ++m_step;
        }
    }
    m_inTick = FALSE;
}

void CSlideShowDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimer)
        Tick();
}

void CSlideShowDlg::DrawPicture(CDC* dc)
{
    // The bar's strip where the bar is now: once it has slid away the photo
    // shows whole.
    const POINT o = BarOrigin();
    // The bar's strip is left out of the clip, so the photo never paints over the bar.
    const bool bar = m_barState != kBarHidden;
    const RECT strip{o.x, o.y, o.x + kBarWidth, o.y + kBarHeight};
    const int saved = dc->SaveDC();
    if (bar)
        dc->ExcludeClipRect(&strip);
    const RECT screen{0, 0, m_screenWidth, m_screenHeight};
    // During a transition the composed buffer is copied to the screen one to one.
    if (m_transitionRunning && HasPixels(m_display)) {
        const BITMAPINFO info = TopDownInfo(m_screenWidth, m_screenHeight);
        ::StretchDIBits(dc->GetSafeHdc(), 0, 0, m_screenWidth, m_screenHeight, 0, 0, m_screenWidth, m_screenHeight,
                        m_display.GetBuffer(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
    } else if (HasPixels(m_current)) {
        UINT w = 0, h = 0;
        m_current.GetSize(&w, &h);
        // Outside a transition the photo is scaled into its fitted rectangle on black, using
        // halftone stretching.
        const RECT r = SlideTransitions::FittedRect(static_cast<int>(w), static_cast<int>(h), m_screenWidth,
                                                    m_screenHeight);
        dc->FillSolidRect(&screen, RGB(0, 0, 0));
        const BITMAPINFO info = TopDownInfo(static_cast<int>(w), static_cast<int>(h));
        const int mode = dc->SetStretchBltMode(HALFTONE);
        ::StretchDIBits(dc->GetSafeHdc(), r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0,
                        static_cast<int>(w), static_cast<int>(h), m_current.GetBuffer(0, 0), &info, DIB_RGB_COLORS,
                        SRCCOPY);
        dc->SetStretchBltMode(mode);
    } else {
        dc->FillSolidRect(&screen, RGB(0, 0, 0));
    }
    dc->RestoreDC(saved);
    if (!bar)
        return;
    dc->FillSolidRect(&strip, ::GetSysColor(COLOR_BTNFACE));
    dc->Draw3dRect(&strip, RGB(255, 255, 255), RGB(128, 128, 128));
}

BOOL CSlideShowDlg::OnEraseBkgnd(CDC* dc)
{
    DrawPicture(dc);
    return TRUE;
}

void CSlideShowDlg::OnMouseMove(UINT, CPoint point)
{
    // While m_lastMouse.x is negative a move only records the point. After that, a move of more
    // than 3 pixels on either axis brings the bar back.
    if (m_barState == kBarHidden && m_lastMouse.x >= 0 &&
        (std::abs(point.x - m_lastMouse.x) > 3 || std::abs(point.y - m_lastMouse.y) > 3)) {
        StartBar(kBarSlidingIn);
        RestoreCursor();
    }
    m_lastMouse = point;
    m_lastActivity = Now();
}

void CSlideShowDlg::OnLButtonDown(UINT, CPoint point)
{
    if (m_barState == kBarHidden) {
        StartBar(kBarSlidingIn);
        RestoreCursor();
    } else if (m_barState == kBarShown && point.y < m_screenHeight - kBarHeight) {
        StartBar(kBarSlidingOut);
        SetFocus();
    }
    m_lastActivity = Now();
}

void CSlideShowDlg::OnLButtonDblClk(UINT, CPoint)
{
    OnCancel();
}

BOOL CSlideShowDlg::PreTranslateMessage(MSG* msg)
{
    // In press-key mode every key but Esc advances the show and is consumed here.
    if (msg->message == WM_KEYDOWN && m_playMode == kPressKey && msg->wParam != VK_ESCAPE) {
        AdvanceSlide();
        return TRUE;
    }
    // With the bar away its controls take no keys: Space would press the one
    // that has the focus, the arrows move it. Esc still ends the show.
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR;
    // Key messages are also dropped while the bar slides out, so a control losing the focus cannot
    // act on them.
    if (key && msg->wParam != VK_ESCAPE && (m_barState == kBarHidden || m_barState == kBarSlidingOut))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSlideShowDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kPlayButton:
        SetPlayMode(NextPlayMode(m_playMode));
        m_lastActivity = Now();
        return TRUE;
    case kEffectCombo:
        // Only a new selection is taken; the chosen effect applies from the next change.
        if (HIWORD(wParam) == CBN_SELCHANGE && m_effectCombo.GetCurSel() >= 0)
            m_effectChoice = m_effectCombo.GetCurSel();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CSlideShowDlg::EndShow()
{
    OnCancel();
}

void CSlideShowDlg::OnOK()
{
    // Both ways out restore the cursor and stop the timer before the dialog closes, so no Tick
    // runs after it.
    RestoreCursor();
    KillTimer(kTimer);
    CDialog::OnOK();
}

void CSlideShowDlg::OnCancel()
{
    RestoreCursor();
    KillTimer(kTimer);
    CDialog::OnCancel();
}

} // namespace shelf
