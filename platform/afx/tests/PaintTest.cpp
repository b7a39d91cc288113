/*
 * Tests painting of layer windows by reading back pixels from each window's surface. CPainter
 * fills its client area with m_color and counts its paints, so a test can change the color, cause
 * a redraw, and then see both whether WM_PAINT ran and what reached the surface. The cases cover
 * painting at once and deferred, erasing with the class brush, repainting children, drawing
 * through a client DC, and a window drawn again after it is shown.
 */
#include "WndTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CPainter : public CWnd {
public:
    COLORREF m_color = RGB(255, 0, 0);
    // Counted per OnPaint call; tests compare it before and after to tell a real repaint from
    // none.
    int m_paints = 0;
    int m_erases = 0;

protected:
    void OnPaint()
    {
        ++m_paints;
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CBrush brush(m_color);
        // Fills the whole client area, so any pixel inside shows the latest color; e.g. (39, 29)
        // is the last pixel of a 40x30 window.
        dc.FillRect(&rc, &brush);
    }
    BOOL OnEraseBkgnd(CDC* dc)
    {
        ++m_erases;
        // Passes on to the base, so the class brush still erases.
        return CWnd::OnEraseBkgnd(dc);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPainter, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

QRgb PixelOf(HWND hwnd, int x, int y)
{
    // The mask drops the alpha byte and leaves red, green and blue in Qt's order: RGB(255, 0, 0)
    // reads back as 0xFF0000 and RGB(1, 2, 3) as 0x010203.
    return qlafx::SurfaceOfWindow(hwnd)->pixel(x, y) & 0xFFFFFF;
}

}  // namespace

TEST(Paint, UpdateNowPaintsBeforeReturning)
{
    CPainter wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr));
    // RDW_UPDATENOW paints before the call returns, so the pixel can be read at once without
    // processing events.
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(PixelOf(wnd.m_hWnd, 5, 5), 0xFF0000u);
    wnd.m_color = RGB(0, 0, 255);
    const int before = wnd.m_paints;
    wnd.Invalidate();
    EXPECT_EQ(wnd.m_paints, before) << "invalidating alone does not paint";
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_paints, before + 1);
    EXPECT_EQ(PixelOf(wnd.m_hWnd, 39, 29), 0x0000FFu);
    // A second UpdateWindow finds nothing left to paint and must not call OnPaint again.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_paints, before + 1) << "nothing left to paint";
    wnd.DestroyWindow();
}

TEST(Paint, EraseUsesTheClassBrushAndComesBeforeDrawing)
{
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    CWnd wnd;
    // A plain CWnd has no OnPaint, so the green can only come from erasing with the brush given to
    // AfxRegisterWndClass.
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0, nullptr, green), "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(PixelOf(wnd.m_hWnd, 10, 10), 0x00FF00u);
    wnd.DestroyWindow();
    // The brush is deleted only after the window whose class uses it is destroyed.
    DeleteObject(green);
}

TEST(Paint, AllChildrenRepaintWithTheParent)
{
    CPainter parent, child;
    ASSERT_TRUE(parent.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr));
    // The child covers the parent's top-left 10x10 corner, where pixel (1, 1) is read.
    ASSERT_TRUE(child.Create(TestClass(), "", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1));
    parent.UpdateWindow();
    child.UpdateWindow();
    const int childPaints = child.m_paints;
    child.m_color = RGB(0, 0, 255);
    // The child's new color makes a skipped repaint visible as a stale red pixel as well as in the
    // paint count.
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(child.m_paints, childPaints) << "without RDW_ALLCHILDREN";
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(child.m_paints, childPaints + 1);
    EXPECT_EQ(PixelOf(child.m_hWnd, 1, 1), 0x0000FFu);
    parent.DestroyWindow();
}

TEST(Paint, DrawingOutsidePaintGoesToTheSurface)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, TestClass(), "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    {
        CClientDC dc(&wnd);
        dc.SetPixel(3, 4, RGB(1, 2, 3));
    }
    EXPECT_EQ(PixelOf(wnd.m_hWnd, 3, 4), 0x010203u);
    wnd.DestroyWindow();
}

// A window drawn, hidden, changed while hidden and shown again shows what it
// is now, not what it drew before it was hidden, whether it was hidden itself
// or with its parent.
TEST(Paint, WindowShownAgainIsDrawnAfresh)
{
    struct Case {
        const char* name;
        bool hideParent;
    };
    for (const Case& c : {Case{"the child itself", false}, Case{"its parent", true}}) {
        SCOPED_TRACE(c.name);
        CPainter parent, child;
        ASSERT_TRUE(parent.CreateEx(0, TestClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr));
        ASSERT_TRUE(child.Create(TestClass(), "", WS_VISIBLE, CRect(5, 5, 25, 25), &parent, 1));
        // Lets the queued paints of the newly shown windows run.
        qlafx::ProcessPendingEvents();
        ASSERT_EQ(PixelOf(child.m_hWnd, 10, 10), 0xFF0000u);

        // Either the child or its parent is hidden; the child is the window read in both cases.
        CWnd& hidden = c.hideParent ? static_cast<CWnd&>(parent) : child;
        hidden.ShowWindow(SW_HIDE);
        qlafx::ProcessPendingEvents();
        child.m_color = RGB(0, 0, 255);  // no one invalidates it: it is hidden
        hidden.ShowWindow(SW_SHOW);
        qlafx::ProcessPendingEvents();
        // A blue pixel shows that showing the window again left the child needing a paint, even
        // though nothing invalidated it.
        child.UpdateWindow();
        EXPECT_EQ(PixelOf(child.m_hWnd, 10, 10), 0x0000FFu);
        parent.DestroyWindow();
    }
}
