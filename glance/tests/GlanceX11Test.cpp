// The viewer's own frame under a real window manager: moving by the title
// band, resizing by the corner, maximising by a double click, and a hand-over
// bringing the window forward.
#include "glance/GlanceApp.h"
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "GlanceTempDir.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/tests/X11TestSupport.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Profile.h"

#include <QImage>

#include <cstdlib>

using namespace glance;
using x11test::XdoTool;

namespace {

// Shortens the number-to-text conversions in the xdotool argument lists.
QString N(int v) { return QString::number(v); }

class GlanceX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the xcb platform there is no X server to move or click windows on, so the test
        // is skipped.
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server";
        // Runs only once per process: a second SetUp would start the codec and create the loading
        // thread again.
        static bool started = [] {
            CQLImageCodec::Start();
            FillGlanceTexts();
            SetProgramFolder(QUILLO_PROGRAM_DIR);
            LoadingThread().CreateThread();
            return true;
        }();
        (void)started;
        // The application object is shared by every test; only its profile path is replaced,
        // pointing at the ini in this test's folder.
        static CWinApp app("QuilloGlance");
        std::free(const_cast<char*>(app.m_pszProfileName));
        app.m_pszProfileName = strdup((dir.Path() + "QuilloView.ini").c_str());
        // Written before the window is made, so each test starts from the same stored value rather
        // than one left by an earlier test.
        WritePrivateProfileString("Config", "Max", "0", app.m_pszProfileName);
        // The viewer's handle and the hand-over in a runtime folder of the test's own.
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        ASSERT_TRUE(photo.save(QString::fromStdString(dir.Path() + "a.jpg")));
        ASSERT_TRUE(photo.save(QString::fromStdString(dir.Path() + "b.jpg")));
        dlg = std::make_unique<GlanceDlg>(&LoadingThread(), dir.Path() + "a.jpg");
        ASSERT_TRUE(dlg->Create(kGlanceDlgId));
        // 900 x 650, well above the 600 x 400 floor, so the corner drag has room to shrink the
        // window.
        dlg->SetWindowPos(nullptr, 100, 100, 900, 650, SWP_NOZORDER);
        dlg->ShowWindow(SW_SHOW);
        widget = qlafx::WidgetOf(dlg->m_hWnd);
        // Input is sent only once the widget is visible and the view's Mode has reached 2.
        ASSERT_TRUE(PumpUntil([&] { return widget->isVisible() && dlg->m_view.Mode() == 2; }));
        x11test::WaitActive(widget);
        // The window manager has placed the window by now, so the geometry the tests read first is
        // the settled one.
        ASSERT_TRUE(barrier.Sync());
    }
    void TearDown() override
    {
        // dlg is still null when SetUp skipped, and m_hWnd is null when Create failed.
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        // The next test's dialog must not start while the shared loading thread has not reached
        // state 3.
        PumpUntil([] { return LoadingThread().m_state == 3; });
    }
    // Widget coordinates turned into screen coordinates, which xdotool expects.
    QPoint Global(int x, int y) const { return x11test::ScreenOrigin(widget) + QPoint(x, y); }
    // Press, a move through the midpoint, then release; --sync waits for each move, and && stops
    // at the first command that fails.
    bool Drag(QPoint from, QPoint to)
    {
        return XdoTool({"mousemove", "--sync", N(from.x()), N(from.y()), "mousedown", "1"})
               && XdoTool({"mousemove", "--sync", N((from.x() + to.x()) / 2), N((from.y() + to.y()) / 2)})
               && XdoTool({"mousemove", "--sync", N(to.x()), N(to.y()), "mouseup", "1"});
    }

    GlanceTempDir dir;
    x11test::WmBarrier barrier;
    std::unique_ptr<GlanceDlg> dlg;
    QWidget* widget = nullptr;
};

} // namespace

TEST_F(GlanceX11Test, TitleBandMovesAndCornerResizesNeverBelow600By400)
{
    const QPoint before = widget->geometry().topLeft();
    ASSERT_TRUE(Drag(Global(300, 10), Global(380, 70)));
    EXPECT_TRUE(PumpUntil([&] { return widget->geometry().topLeft() == before + QPoint(80, 60); }, 5000))
        << widget->geometry().x() << "," << widget->geometry().y();
    // The corner is found where the server has the window, once the manager
    // has carried out the move.
    ASSERT_TRUE(barrier.Sync());

    const QSize size = widget->size();
    // Four pixels inside the bottom-right corner, dragged far enough that the window would fall
    // below 600 x 400 if the floor did not hold.
    ASSERT_TRUE(Drag(Global(size.width() - 4, size.height() - 4), Global(size.width() - 600, size.height() - 500)));
    EXPECT_TRUE(PumpUntil([&] { return widget->size() != size; }, 5000));
    EXPECT_GE(widget->width(), 600);
    EXPECT_GE(widget->height(), 400);
    EXPECT_LT(widget->width(), size.width());
    barrier.Sync();
    // A predicate that is never true simply pumps events for 300 ms, letting the window repaint
    // before the screenshot.
    PumpUntil([] { return false; }, 300);
    x11test::SaveScreenshot("glance-resized");
}

TEST_F(GlanceX11Test, DoubleClickOnTheBandMaximisesAndRestores)
{
    // The window state changes at once, the size when the window manager has
    // resized the window: the band is looked for where the new size puts it.
    const QSize restored = widget->size();
    const QPoint band = Global(300, 10);
    // Two clicks 80 ms apart on the band make the double click.
    ASSERT_TRUE(XdoTool({"mousemove", "--sync", N(band.x()), N(band.y()), "click", "--repeat", "2", "--delay", "80",
                         "1"}));
    ASSERT_TRUE(PumpUntil(
        [&] { return dlg->m_bMaximized == 1 && widget->isMaximized() && widget->size() != restored; }, 10000));
    ASSERT_TRUE(barrier.Sync());
    x11test::SaveScreenshot("glance-maximised");
    // Recomputed because the maximised window has a new screen origin.
    const QPoint again = Global(300, 10);
    ASSERT_TRUE(XdoTool({"mousemove", "--sync", N(again.x()), N(again.y()), "click", "--repeat", "2", "--delay", "80",
                         "1"}));
    EXPECT_TRUE(PumpUntil(
        [&] { return dlg->m_bMaximized == 0 && !widget->isMaximized() && widget->size() == restored; }, 10000));
}

TEST_F(GlanceX11Test, HandOverBringsTheWindowForward)
{
    // Another window is made active first, so the hand-over must bring the viewer forward from
    // behind it.
    QWidget other;
    other.setWindowTitle("other");
    other.resize(400, 300);
    other.show();
    x11test::WaitManaged(&other);
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return other.isActiveWindow(); }));
    WriteHandOver("Open", dir.Path() + "b.jpg");
    dlg->SendMessage(WM_GLANCE_HANDOVER, 0, 0);
    EXPECT_TRUE(x11test::WaitActive(widget));
    // An empty read shows the viewer consumed the Open entry.
    EXPECT_EQ(ReadHandOver("Open"), "");
    EXPECT_TRUE(PumpUntil([&] { return LoadingThread().m_folder.CurrentName() == "b.jpg"; }));
}
