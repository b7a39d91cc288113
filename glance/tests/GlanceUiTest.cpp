/*
 * Drives the viewer dialog and its buttons inside the test process, sharing one loading thread
 * across the suite. A suite fixture starts the codec, the texts, a function-static CWinApp and the
 * loader thread once, then stops the thread before statics are destroyed. Each test points the app
 * at a profile in its own temp folder. Open creates the dialog modeless and pumps Qt events until
 * the view's Mode() is 2 and the loader's m_state is 3. Tests destroy the dialog and pump until
 * m_state is 3 again, so the next test finds the loader as Open expects.
 */
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "GlanceTempDir.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Process.h"
#include "platform/win/Profile.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace glance;

namespace {

// Pumps Qt events for a fixed time, so posted paints and notices are handled even when there is no
// condition to wait on.
void Pump(int ms = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps until done holds or ms runs out, then returns done() checked once more, so a condition met
// right at the deadline still counts.
template <class Done>
bool PumpUntil(Done done, int ms = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::string Corpus(const char* rel) { return std::string(QUILLO_CORPUS_DIR) + "/" + rel; }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Saves the window's grab as a PNG under QUILLO_TEST_OUT for inspection; only the save itself is
// checked.
void SaveGrab(HWND hwnd, const char* name)
{
    std::filesystem::create_directories(QUILLO_TEST_OUT);
    const QImage grab = qlafx::WidgetOf(hwnd)->grab().toImage();
    EXPECT_TRUE(grab.save(QString::fromStdString(std::string(QUILLO_TEST_OUT) + "/" + name + ".png")));
}

// The application object the windows read their profile through.
class GlanceUiTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CQLImageCodec::Start();
        FillGlanceTexts();
        SetProgramFolder(QUILLO_PROGRAM_DIR);
        static CWinApp app("QuilloGlance");
        s_app = &app;
        // Started once for the whole suite; every test's dialog is handed this same loader.
        LoadingThread().CreateThread();
    }
    // The worker must be gone before the statics it uses are destroyed.
    static void TearDownTestSuite()
    {
        CLoadingThread& loader = LoadingThread();
        // The notify window is cleared before WM_QUIT is posted, and the wait is capped at ten
        // seconds so a stuck worker cannot hang teardown.
        loader.m_hNotifyWnd = nullptr;
        loader.PostThreadMessage(WM_QUIT, 0, 0);
        ::WaitForSingleObject(loader.m_hThread, 10000);
    }
    void SetUp() override
    {
        std::free(const_cast<char*>(s_app->m_pszProfileName));
        // Each test gets a fresh profile in its own temp folder, with Max set to 0 so no maximised
        // state carries over.
        s_app->m_pszProfileName = strdup((dir.Path() + "QuilloView.ini").c_str());
        WritePrivateProfileString("Config", "Max", "0", s_app->m_pszProfileName);
        // The viewer's handle in a runtime folder of the test's own.
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    // Opens the viewer modeless on path and waits for the photo.
    std::unique_ptr<GlanceDlg> Open(const std::string& path)
    {
        auto dlg = std::make_unique<GlanceDlg>(&LoadingThread(), path);
        // Yields nullptr when creation fails, so callers ASSERT on the result.
        if (!dlg->Create(kGlanceDlgId))
            return nullptr;
        // A 1000x700 window leaves room above the 640x400 minimum checked later.
        dlg->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
        dlg->ShowWindow(SW_SHOW);
        // The wait is capped at 15 s and its result is not checked here; each test checks the
        // outcome it needs.
        PumpUntil([&] { return dlg->m_view.Mode() == 2 && LoadingThread().m_state == 3; });
        Pump();
        return dlg;
    }

    // Set once in SetUpTestSuite to the function-static app, which lives until the program exits.
    static inline CWinApp* s_app = nullptr;
    GlanceTempDir dir;
};

// Parent window that counts the WM_GLANCE_NOTIFY messages reaching it, then passes every message
// on to CWnd.
class NoticeCounter : public CWnd {
public:
    int notices = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GLANCE_NOTIFY)
            ++notices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// Traced cases: alpha 255 gives 170 at rest, 255 with the second flag set, and 56 when the third
// flag is false; alpha 0 stays 0 in any state.
TEST(GlanceButtonFace, AlphaByState)
{
    EXPECT_EQ(GlanceButton::FaceAlpha(255, false, true), 170);
    EXPECT_EQ(GlanceButton::FaceAlpha(255, true, true), 255);
    EXPECT_EQ(GlanceButton::FaceAlpha(255, false, false), 56);
    EXPECT_EQ(GlanceButton::FaceAlpha(0, false, false), 0);
}

TEST_F(GlanceUiTest, ButtonBlendsOverWhiteAndReleasedOutsideSendsNothing)
{
    GlanceTempDir skin;
    QImage black(25, 25, QImage::Format_ARGB32);
    black.fill(qRgba(0, 0, 0, 255));
    std::filesystem::create_directories(skin.Path() + "skin");
    ASSERT_TRUE(black.save(QString::fromStdString(skin.Path() + "skin/solid.png")));
    // Points the program folder at the temp skin so Create finds skin/solid.png; the real folder
    // is restored before rendering.
    SetProgramFolder(skin.Path());
    NoticeCounter parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    GlanceButton button;
    ASSERT_TRUE(button.Create(77, CRect(10, 10, 35, 35), &parent, "", "solid.png", nullptr));
    EXPECT_FALSE(GlanceButton().Create(78, CRect(0, 0, 5, 5), &parent, "", "missing.png", nullptr));
    SetProgramFolder(QUILLO_PROGRAM_DIR);

    CQLImage out;
    button.Render(&out);
    // Black at face alpha 170 over white gives 255*(255-170)/255 = 85; on hover alpha 255 gives 0;
    // disabled alpha 56 gives 255-56 = 199.
    EXPECT_EQ(out.GetBuffer(12, 12)[1], 85);  // 170/255 black over white
    button.m_hover = true;
    button.Render(&out);
    EXPECT_EQ(out.GetBuffer(12, 12)[1], 0);
    button.m_hover = false;
    button.EnableWindow(FALSE);
    button.Render(&out);
    EXPECT_EQ(out.GetBuffer(12, 12)[1], 199);  // 56/255
    button.EnableWindow(TRUE);

    // A press inside, a drag out to (200,200) and a release there must send no notice and clear
    // both hover and pressed.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    Pump();
    EXPECT_EQ(parent.notices, 0);
    EXPECT_FALSE(button.m_hover || button.m_pressed);
    // A press and release inside at (5,5) sends exactly one notice to the parent.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(parent.notices, 1);
    parent.DestroyWindow();
}

TEST_F(GlanceUiTest, FitGrabTitleButtonsAndEnter)
{
    const std::string photo = Corpus("exif-samples/jpg/gps/DSCN0012.jpg");
    if (!Exists(photo))
        GTEST_SKIP() << "corpus absent";
    auto dlg = Open(photo);
    ASSERT_TRUE(dlg);
    CString title;
    dlg->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "Quillo Image Viewer - DSCN0012.jpg");
    EXPECT_TRUE(dlg->m_buttons[0].IsWindowEnabled());
    EXPECT_TRUE(dlg->m_buttons[1].IsWindowEnabled());
    EXPECT_TRUE(dlg->m_buttons[2].IsWindowEnabled());
    EXPECT_LE(dlg->m_view.Zoom(), 1.0);
    EXPECT_FALSE(dlg->m_view.CanDrag());
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    SaveGrab(dlg->m_hWnd, "glance_fit");

    std::string file, params;
    // The hook records file and params instead of launching anything; 42 is above 32, which
    // ShellExecute callers read as success.
    qlwin::SetShellExecuteHook([&](LPCSTR, LPCSTR f, LPCSTR p) {
        file = f;
        params = p;
        return reinterpret_cast<HINSTANCE>(42);
    });
    // Enter opens the photo in QuilloEditor.exe beside the program, with the path in quotes, and
    // the viewer stays visible.
    MSG msg{dlg->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(dlg->PreTranslateMessage(&msg));
    qlwin::SetShellExecuteHook({});
    EXPECT_EQ(file, std::string(QUILLO_PROGRAM_DIR) + "/QuilloEditor.exe");
    EXPECT_EQ(params, "\"" + photo + "\"");
    EXPECT_TRUE(dlg->IsWindowVisible());

    // Next and previous go round the folder.
    dlg->HandleKey(VK_RIGHT);
    // Titles change only once the loader delivers the next photo, so each step is awaited through
    // the title.
    EXPECT_TRUE(PumpUntil([&] {
        CString t;
        dlg->GetWindowText(t);
        return std::string(t.GetString()).find("DSCN0021.jpg") != std::string::npos;
    }));
    dlg->HandleKey(VK_LEFT);
    EXPECT_TRUE(PumpUntil([&] {
        CString t;
        dlg->GetWindowText(t);
        return std::string(t.GetString()).find("DSCN0012.jpg") != std::string::npos;
    }));

    // Esc closes and stores whether the window was maximised.
    dlg->ToggleMaximized();
    // The window is toggled to maximised first, so Esc stores Max as 1; the default of 7 would
    // show that no key was written.
    dlg->HandleKey(VK_ESCAPE);
    EXPECT_EQ(GetPrivateProfileInt("Config", "Max", 7, s_app->m_pszProfileName), 1u);
    dlg->DestroyWindow();
    PumpUntil([] { return LoadingThread().m_state == 3; });
}

TEST_F(GlanceUiTest, ZoomGrabDraggedAtTwiceTheSize)
{
    const std::string photo = Corpus("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    if (!Exists(photo))
        GTEST_SKIP() << "corpus absent";
    auto dlg = Open(photo);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->m_buttons[0].IsWindowEnabled());  // beside canon_hdr_YES.jpg
    // ActualSize sets zoom 1 and ZoomIn doubles it to 2, so a drag of (-300,-200) screen pixels
    // moves the origin by (150,100) image pixels.
    dlg->m_view.ActualSize();
    dlg->m_view.ZoomIn();
    EXPECT_DOUBLE_EQ(dlg->m_view.Zoom(), 2);
    EXPECT_TRUE(dlg->m_view.CanDrag());
    dlg->m_view.DragBy(-300, -200);
    EXPECT_EQ(dlg->m_view.Origin().x, 150);
    EXPECT_EQ(dlg->m_view.Origin().y, 100);
    // Forcing hover on button 2 puts its hover face in the grab.
    dlg->m_buttons[2].m_hover = true;
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    SaveGrab(dlg->m_hWnd, "glance_zoom");
    dlg->DestroyWindow();
    PumpUntil([] { return LoadingThread().m_state == 3; });
}

TEST_F(GlanceUiTest, CornerDragKeepsTheWindowAtLeast600By400)
{
    const std::string photo = Corpus("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    // Falls back to no photo when the corpus is absent, since resizing does not need one.
    auto dlg = Open(Exists(photo) ? photo : std::string());
    ASSERT_TRUE(dlg);
    CRect client;
    dlg->GetClientRect(&client);
    // The grip sits 5 px inside the bottom-right corner; dragging it 900 px up and left would
    // shrink 1000x700 far below the minimum.
    const CPoint grip(client.right - 5, client.bottom - 5);
    dlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
    dlg->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grip.x - 900, grip.y - 900));
    dlg->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(grip.x - 900, grip.y - 900));
    Pump();
    CRect r;
    dlg->GetWindowRect(&r);
    EXPECT_GE(r.Width(), 600);
    EXPECT_GE(r.Height(), 400);
    // Width under 1000 shows the drag did shrink the window, while the checks above show it
    // stopped at the floor.
    EXPECT_LT(r.Width(), 1000);
    MINMAXINFO mmi{};
    // The dialog reports 640x400 as its minimum tracking size.
    dlg->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 640);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 400);
    dlg->DestroyWindow();
    PumpUntil([] { return LoadingThread().m_state == 3; });
}
