// The album's viewer windows: the panel, View Photo with its analysis views
// and full-window view, the slideshow and Make Screen Saver.
#include "ShelfKitTestSupport.h"
#include "ShelfTestSupport.h"

#include "album/shell/MakeScreenSaverDlg.h"
#include "album/shell/SlideShowDlg.h"
#include "album/shell/ViewPhotoDlg.h"
#include "album/shell/ViewerPanel.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/WndTestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A decoder over made-up paths: "w x h" grey photos, "bad" ones fail. Only
// decodes on the interface thread are counted: the preloader's own attempt
// races with the dialog and is not the dialog's retry.
struct FakePhotos {
    // Maps each readable path to its width and height. A path not in the map fails to decode.
    std::map<std::string, std::pair<int, int>> sizes;
    // Atomic because the decoder runs on the preloader's worker thread as well as on the interface
    // thread.
    std::atomic<int> decodes{0};
    // The thread that builds the fixture, which is the test's interface thread.
    const std::thread::id ui = std::this_thread::get_id();
    shelf::PhotoPreloadCache::Decoder Decoder()
    {
        // Captures this, so the decoder must not outlive FakePhotos. In ViewPhotoTest, m_photos is
        // declared before m_dlg, so the dialog is destroyed first.
        return [this](const char* path, CQLImage* image) {
            if (std::this_thread::get_id() == ui)
                ++decodes;
            const auto it = sizes.find(path);
            // Returns 0 for failure and 1 for success, the decoder's result values.
            if (it == sizes.end())
                return 0;
            // A non-zero result from Create means it failed, as Show's ASSERT_EQ(0, ...) also
            // shows.
            if (image->Create(static_cast<UINT>(it->second.first), static_cast<UINT>(it->second.second)) != 0)
                return 0;
            // Every byte gets the width's low byte, so a 64-wide photo reads back as 64
            // throughout. The analysis test depends on that value.
            std::memset(image->GetBuffer(0, 0), static_cast<int>(it->second.first & 0xFF), image->GetAreaByteSize());
            return 1;
        };
    }
};

// A plain parent window that counts the commands it gets.
class CCommandCounter : public CWnd {
public:
    BOOL CreateParent(int cx, int cy)
    {
        return CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr);
    }
    // The second argument is ignored. Only the command id's low word is counted.
    int Count(UINT id, UINT) const { return static_cast<int>(std::count(m_ids.begin(), m_ids.end(), id)); }

protected:
    // Records LOWORD of wParam and reports the command as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_ids.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return TRUE;
    }
    std::vector<UINT> m_ids;
};

// Runs the platform layer's pending events, then Qt's queue. Posted commands and repaints need
// both before a test reads the result.
void Pump()
{
    qlafx::ProcessPendingEvents();
    QCoreApplication::processEvents();
}

// Pumps first so the grab shows the latest paint. The tests only check that SaveGrab returned a
// non-empty string.
std::string GrabWindow(CWnd* window, const char* name)
{
    Pump();
    return shelfkit::SaveGrab(qlafx::WidgetOf(window->m_hWnd)->grab().toImage(), name);
}

// ---- the viewer panel ----------------------------------------------------------------

class ViewerPanelTest : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        ShelfWindowTest::SetUp();
        // Counts beeps so the zoom test can see when a step runs past the end of the ladder.
        qlafx::SetBeepHook([this](UINT) { ++m_beeps; });
        ASSERT_TRUE(m_parent.CreateParent(400, 330));
        ASSERT_TRUE(m_panel.Create("", RECT{0, 0, 400, 330}, &m_parent, 1));
    }
    void TearDown() override
    {
        // The panel goes before its parent, and the beep hook that captures this is cleared before
        // the fixture goes away.
        m_panel.DestroyWindow();
        m_parent.DestroyWindow();
        qlafx::SetBeepHook({});
        ShelfWindowTest::TearDown();
    }
    // Fills the image with grey 200 and hands it to the panel. The tests then read m_zoom as the
    // fitted zoom.
    void Show(int w, int h)
    {
        ASSERT_EQ(0, m_image.Create(static_cast<UINT>(w), static_cast<UINT>(h)));
        std::memset(m_image.GetBuffer(0, 0), 200, m_image.GetAreaByteSize());
        m_panel.SetImage(&m_image, TRUE);
    }
    // Repaints before reading, so the pixel comes from the window's current surface.
    COLORREF SurfacePixel(int x, int y)
    {
        m_panel.RepaintImage();
        const QImage* surface = qlafx::SurfaceOfWindow(m_panel.m_hWnd);
        const QRgb c = surface->pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }

    CCommandCounter m_parent;
    shelf::CViewerPanel m_panel;
    CQLImage m_image;
    int m_beeps = 0;
};

// From zoom 1, each step in goes up by one to 14. Each step out follows 0.66, 0.5, 0.33, 0.25,
// 0.2, 0.1.
TEST_F(ViewerPanelTest, LadderStepsBothWaysAndBeepsAtTheEnds)
{
    Show(100, 100);
    m_panel.m_zoom = 1.0;
    const double up[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (double z : up) {
        m_panel.ZoomInAt(50, 50);
        EXPECT_DOUBLE_EQ(z, m_panel.m_zoom);
    }
    // One step past 14 beeps once and keeps 14.
    m_panel.ZoomInAt(50, 50);
    EXPECT_EQ(1, m_beeps);
    EXPECT_DOUBLE_EQ(14, m_panel.m_zoom);
    m_panel.m_zoom = 1.0;
    const double down[] = {0.66, 0.5, 0.33, 0.25, 0.2, 0.1};
    for (double z : down) {
        m_panel.ZoomOutAt(50, 50);
        EXPECT_DOUBLE_EQ(z, m_panel.m_zoom);
    }
    // One step below 0.1 is the second beep and keeps 0.1.
    m_panel.ZoomOutAt(50, 50);
    EXPECT_EQ(2, m_beeps);
    EXPECT_DOUBLE_EQ(0.1, m_panel.m_zoom);
}

TEST_F(ViewerPanelTest, FitNeverEnlargesAndCentresASmallImageOnTheMargin)
{
    // The image area is 400 x 300, so fitting 4000 x 3000 gives min(0.1, 0.1) = 0.1, below 0.2.
    Show(4000, 3000);
    EXPECT_LT(m_panel.m_zoom, 0.2);
    Show(100, 50);
    // A 100 x 50 image already fits, so its zoom stays 1.0 rather than being enlarged.
    EXPECT_DOUBLE_EQ(1.0, m_panel.m_zoom);
    // Area (0, 30)-(400, 330): the image at (150, 155)-(250, 205).
    EXPECT_EQ(RGB(64, 64, 64), SurfacePixel(10, 40));
    // Worked: left = (400 - 100) / 2 = 150 and top = 30 + (300 - 50) / 2 = 155. The margin is grey
    // 64, and x 149 and 250 fall just outside the image.
    EXPECT_EQ(RGB(64, 64, 64), SurfacePixel(149, 180));
    EXPECT_EQ(RGB(200, 200, 200), SurfacePixel(150, 180));
    EXPECT_EQ(RGB(200, 200, 200), SurfacePixel(249, 204));
    EXPECT_EQ(RGB(64, 64, 64), SurfacePixel(250, 180));
    // Row 10 lies in the 30-pixel strip above the image area, painted grey 80.
    EXPECT_EQ(RGB(80, 80, 80), SurfacePixel(200, 10)) << "the strip";
}

// A 1000 x 1000 image at zoom 1 in a 400 x 300 area can scroll from 0 to 600 across and from 0 to
// 700 down. Dragging toward the bottom-right would scroll below 0 and is clamped to 0. Dragging
// far to the top-left is clamped to 600 and 700.
TEST_F(ViewerPanelTest, PanningStopsAtEveryEdge)
{
    Show(1000, 1000);
    m_panel.m_zoom = 1.0;
    struct Case {
        CPoint to;
        int x, y;
    } cases[] = {{{399, 329}, 0, 0}, {{-2000, -2000}, 1000 - 400, 1000 - 300}, {{-2000, 329}, 600, 0},
                 {{399, -2000}, 0, 700}};
    for (const Case& c : cases) {
        // The scroll is reset before each case, so each clamp is checked from the same start.
        m_panel.m_scrollX = m_panel.m_scrollY = 0;
        m_panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 100));
        // Negative coordinates are packed as their low 16 bits. The expected clamp at 600/700 for
        // -2000 shows the panel reads them back as negative.
        m_panel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to.x & 0xFFFF, c.to.y & 0xFFFF));
        m_panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.to.x & 0xFFFF, c.to.y & 0xFFFF));
        m_panel.RepaintImage();
        EXPECT_EQ(c.x, m_panel.m_scrollX) << c.to.x << "," << c.to.y;
        EXPECT_EQ(c.y, m_panel.m_scrollY) << c.to.x << "," << c.to.y;
    }
}

TEST_F(ViewerPanelTest, ToolCommands)
{
    // 2000 x 1000 fitted to 400 x 300 gives min(0.2, 0.3) = 0.2, the value the last command below
    // is expected to restore.
    Show(2000, 1000);
    m_panel.SendMessage(WM_COMMAND, 8961);
    EXPECT_EQ(kToolZoomIn, m_panel.m_toolMode);
    m_panel.SendMessage(WM_COMMAND, 8962);
    EXPECT_EQ(kToolZoomOut, m_panel.m_toolMode);
    m_panel.SendMessage(WM_COMMAND, 8960);
    EXPECT_EQ(kToolMove, m_panel.m_toolMode);
    m_panel.SendMessage(WM_COMMAND, 8963);
    EXPECT_DOUBLE_EQ(1.0, m_panel.m_zoom);
    m_panel.SendMessage(WM_COMMAND, 8964);
    EXPECT_DOUBLE_EQ(0.2, m_panel.m_zoom);
    // Hiding the toolbar gives its 30-pixel strip to the image area and hides the tool buttons.
    m_panel.SetToolbarVisible(FALSE);
    EXPECT_EQ(0, m_panel.m_imageArea.top);
    EXPECT_FALSE(m_panel.m_moveButton.IsWindowVisible());
}

// ---- View Photo -----------------------------------------------------------------------

class ViewPhotoTest : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        ShelfWindowTest::SetUp();
        // A 10 x 10 window that counts the commands the dialog sends to its refresh target.
        ASSERT_TRUE(m_refresh.CreateParent(10, 10));
    }
    void TearDown() override
    {
        // The dialog goes before the window it points at. The hook is cleared, and the pump drains
        // anything the dialog posted on the way out.
        m_dlg.reset();
        m_refresh.DestroyWindow();
        qlafx::SetModalHook({});
        Pump();
        ShelfWindowTest::TearDown();
    }
    // An empty decoder is used by the corpus test, which reads real files.
    void Make(shelf::PhotoPreloadCache::Decoder decoder = {})
    {
        // CreateHidden must succeed before m_pRefreshTarget is set, so a failed create stops the
        // test first.
        m_dlg = std::make_unique<shelf::CViewPhotoDlg>(decoder);
        ASSERT_TRUE(m_dlg->CreateHidden());
        m_dlg->m_pRefreshTarget = &m_refresh;
    }
    std::string Title()
    {
        CString text;
        m_dlg->GetWindowText(text);
        return text.GetString();
    }

    FakePhotos m_photos;
    CCommandCounter m_refresh;
    std::unique_ptr<shelf::CViewPhotoDlg> m_dlg;
};

TEST_F(ViewPhotoTest, SteppingWrapsAndAFailedPhotoKeepsIndexAndTitle)
{
    m_photos.sizes = {{"a", {10, 10}}, {"b", {20, 10}}, {"c", {30, 10}}};
    Make(m_photos.Decoder());
    m_dlg->Open({"a", "b", "c"}, 2);
    // Each step starts the load, and FinishPhotoNow waits for it before index and title are read.
    m_dlg->FinishPhotoNow();
    EXPECT_EQ(2, m_dlg->m_index);
    EXPECT_EQ("c", Title());
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    m_dlg->ShowNext();
    m_dlg->FinishPhotoNow();
    // Next from the last index, 2, wraps to 0, and Previous from 0 wraps back to 2.
    EXPECT_EQ(0, m_dlg->m_index);
    EXPECT_EQ("a", Title());
    m_dlg->ShowPrevious();
    m_dlg->FinishPhotoNow();
    EXPECT_EQ(2, m_dlg->m_index);
    EXPECT_EQ("c", Title());
    // "b" stops decoding: Previous stays on "c" and says why.
    m_photos.sizes.erase("b");
    // "b2" is not in the map, so the step to index 1 fails to decode.
    m_dlg->m_paths[1] = "b2";
    std::vector<std::string> said;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        said.push_back(text ? text : "");
        return IDOK;
    });
    m_dlg->ShowPrevious();
    m_dlg->FinishPhotoNow();
    qlafx::SetModalHook({});
    EXPECT_EQ(said, std::vector<std::string>{"Cannot show b2: the file is no longer there."});
    // After the failed step, the index, the title and the shown image stay on "c", 30 pixels wide.
    EXPECT_EQ(2, m_dlg->m_index);
    EXPECT_EQ("c", Title());
    UINT w = 0, h = 0;
    m_dlg->m_source->GetSize(&w, &h);
    EXPECT_EQ(30u, w);
}

// A large photo is read on a worker: the window answers meanwhile under the
// wait cursor, and the photo, title and index change together once it is in.
TEST_F(ViewPhotoTest, APhotoIsDecodedOnAWorkerWhileTheWindowAnswers)
{
    m_photos.sizes = {{"a", {10, 10}}, {"slow", {40, 10}}};
    std::mutex gate;
    // The test holds the gate from the start, so the "slow" decode blocks on the worker until the
    // unlock further down.
    std::unique_lock closed(gate);
    const shelf::PhotoPreloadCache::Decoder fake = m_photos.Decoder();
    Make([&](const char* path, CQLImage* image) {
        if (std::string(path) == "slow")
            std::lock_guard wait(gate);
        return fake(path, image);
    });
    m_dlg->Open({"a", "slow"}, 0);
    m_dlg->FinishPhotoNow();
    ASSERT_EQ("a", Title());
    m_dlg->ShowNext();
    EXPECT_TRUE(QGuiApplication::overrideCursor()) << "the wait cursor while the photo is read";
    // Asked while the photo is loading, the delete does nothing: both paths stay.
    m_dlg->DeletePhoto();  // no question: the shown photo is about to change
    EXPECT_EQ(2u, m_dlg->m_paths.size());
    // A command posted to another window must be handled while the decode is blocked, which shows
    // the message loop is still running.
    m_refresh.PostMessage(WM_COMMAND, 1, 0);
    Pump();
    EXPECT_EQ(1, m_refresh.Count(1, 0)) << "messages are handled while the photo is decoded";
    EXPECT_EQ("a", Title());
    EXPECT_EQ(0, m_dlg->m_index);
    closed.unlock();
    // Polls up to 2000 times with 5 ms sleeps, about 10 s, for the worker to finish and the title
    // to change.
    for (int i = 0; i < 2000 && Title() != "slow"; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ("slow", Title()) << "shown when the worker is done";
    EXPECT_EQ(1, m_dlg->m_index);
    UINT w = 0, h = 0;
    m_dlg->m_source->GetSize(&w, &h);
    EXPECT_EQ(40u, w);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Counts only decodes on the interface thread, so 0 means every decode in this test ran on the
    // worker.
    EXPECT_EQ(0, m_photos.decodes) << "nothing decoded on the window thread";
}

TEST_F(ViewPhotoTest, TheFirstPhotoIsFittedToTheMaximisedWindow)
{
    m_photos.sizes = {{"big", {2000, 1500}}};
    Make(m_photos.Decoder());
    m_dlg->Open({"big"}, 0);
    m_dlg->FinishPhotoNow();
    const RECT a = m_dlg->m_panel.m_imageArea;
    // The expected zoom is the smaller ratio of area to photo size, from the area as laid out in
    // the maximised window. For example, a 1000 x 700 area gives min(0.5, 0.4667).
    const double fit = std::min((a.right - a.left) / 2000.0, (a.bottom - a.top) / 1500.0);
    EXPECT_NEAR(fit, m_dlg->m_panel.m_zoom, 1e-9) << a.right << " x " << a.bottom;
}

TEST_F(ViewPhotoTest, KeysStepAndClose)
{
    m_photos.sizes = {{"a", {10, 10}}, {"b", {20, 10}}, {"c", {30, 10}}};
    Make(m_photos.Decoder());
    m_dlg->Open({"a", "b", "c"}, 0);
    m_dlg->FinishPhotoNow();
    struct Case {
        UINT key;
        int index;
    } cases[] = {{VK_SPACE, 1}, {VK_NEXT, 2}, {VK_RIGHT, 0}, {VK_DOWN, 1}, {VK_PRIOR, 0}, {VK_LEFT, 2},
                 {VK_UP, 1},    {'A', 1}};
    for (const Case& c : cases) {
        MSG msg{m_dlg->m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}};
        EXPECT_TRUE(static_cast<CWnd*>(m_dlg.get())->PreTranslateMessage(&msg));
        m_dlg->FinishPhotoNow();
        EXPECT_EQ(c.index, m_dlg->m_index) << c.key;
    }
    MSG typed{m_dlg->m_hWnd, WM_CHAR, 'x', 0, 0, {}};
    EXPECT_TRUE(static_cast<CWnd*>(m_dlg.get())->PreTranslateMessage(&typed)) << "characters are swallowed";
    // Escape hides the dialog. It is not destroyed, and TearDown still resets it.
    MSG esc{m_dlg->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    static_cast<CWnd*>(m_dlg.get())->PreTranslateMessage(&esc);
    EXPECT_FALSE(m_dlg->IsWindowVisible());
}

TEST_F(ViewPhotoTest, DeletingShowsTheNextOrClosesOnTheLast)
{
    shelftest::ScratchFolder folder;
    const std::string a = folder.Path() + "a.jpg", b = folder.Path() + "b.jpg", c = folder.Path() + "c.jpg";
    for (const std::string& p : {a, b, c}) {
        shelftest::WriteBytes(p, "x");
        // The width is just the path's length, a size that decodes. The heights are all 5.
        m_photos.sizes[p] = {static_cast<int>(p.size()), 5};
    }
    Make(m_photos.Decoder());
    std::string asked;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        asked = text ? text : "";
        return IDYES;
    });
    // Deleting index 1 removes b on disk and from the list, and index 1 then shows c. Deleting c,
    // the last, wraps to a. Deleting a, the only one left, hides the dialog.
    m_dlg->Open({a, b, c}, 1);
    m_dlg->FinishPhotoNow();
    m_dlg->DeletePhoto();
    m_dlg->FinishPhotoNow();
    EXPECT_EQ("Delete the selected files?", asked);
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ((std::vector<std::string>{a, c}), m_dlg->m_paths);
    EXPECT_EQ(c, Title());
    EXPECT_EQ(1, m_dlg->m_index);
    // Each deletion posts one command to the refresh target, so the count is read after a pump.
    Pump();
    EXPECT_EQ(1, m_refresh.Count(32775, 0));
    // The last of the list wraps to the first.
    m_dlg->DeletePhoto();
    m_dlg->FinishPhotoNow();
    EXPECT_FALSE(fs::exists(c));
    EXPECT_EQ(a, Title());
    m_dlg->DeletePhoto();
    m_dlg->FinishPhotoNow();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    Pump();
    EXPECT_EQ(3, m_refresh.Count(32775, 0));
}

TEST_F(ViewPhotoTest, NoDeleteOnNo)
{
    shelftest::ScratchFolder folder;
    const std::string a = folder.Path() + "a.jpg";
    shelftest::WriteBytes(a, "x");
    m_photos.sizes[a] = {8, 8};
    Make(m_photos.Decoder());
    // No leaves the file and keeps the dialog open.
    qlafx::SetModalHook([](CWnd*, const char*, const char*, UINT) { return IDNO; });
    m_dlg->Open({a}, 0);
    m_dlg->FinishPhotoNow();
    m_dlg->DeletePhoto();
    m_dlg->FinishPhotoNow();
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(m_dlg->IsWindowVisible());
}

TEST_F(ViewPhotoTest, ANewerModeSupersedesAnOlderOne)
{
    m_photos.sizes = {{"a", {64, 64}}};
    Make(m_photos.Decoder());
    m_dlg->Open({"a"}, 0);
    m_dlg->FinishPhotoNow();
    // Two requests in a row: only the later one is shown once finished, and one wait cursor covers
    // both.
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kRed);
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kWarning);
    EXPECT_TRUE(QGuiApplication::overrideCursor()) << "the wait cursor while the view is built";
    m_dlg->FinishAnalysisNow();
    Pump();
    ASSERT_TRUE(m_dlg->m_work);
    EXPECT_EQ(m_dlg->m_work.get(), m_dlg->m_panel.GetShownImage());
    EXPECT_EQ(shelf::PhotoAnalysis::kWarning, m_dlg->m_mode);
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "one wait cursor for both requests, ended";
    // A third view built into the second one's image, given back.
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kBlue);
    m_dlg->FinishAnalysisNow();
    ASSERT_TRUE(m_dlg->m_work);
    EXPECT_EQ(m_dlg->m_work.get(), m_dlg->m_panel.GetShownImage());
    // Blue is built into the image the warning view used. Its first byte at (3, 3) is 64, the fill
    // of this 64-wide photo.
    EXPECT_EQ(64, m_dlg->m_work->GetBuffer(3, 3)[0]);
    // Back to the photo while a view is being built: no wait cursor is left.
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kEdge);
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kPhoto);
    EXPECT_EQ(m_dlg->m_source.get(), m_dlg->m_panel.GetShownImage());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

// The corpus grabs: a photo in each look, and its full-window view.
TEST_F(ViewPhotoTest, Grabs)
{
    const std::string first = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    const std::string second = shelfkit::CorpusPhoto("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "corpus absent";
    Make();
    m_dlg->Open({first, second}, 0);
    m_dlg->FinishPhotoNow();
    EXPECT_EQ(first, Title());
    // The strip and page are painted before the grab, so the grab shows them.
    m_dlg->PaintStripAndPage();
    EXPECT_FALSE(GrabWindow(m_dlg.get(), "shelf_view_photo").empty());
    struct Look {
        int mode;
        const char* name;
    } looks[] = {{shelf::PhotoAnalysis::kEdge, "shelf_view_edge"}, {shelf::PhotoAnalysis::kWarning, "shelf_view_warning"},
                 {shelf::PhotoAnalysis::kInfo, "shelf_view_info"}};
    for (const Look& l : looks) {
        m_dlg->SetAnalysisMode(l.mode);
        m_dlg->FinishAnalysisNow();
        Pump();
        m_dlg->PaintStripAndPage();
        EXPECT_FALSE(GrabWindow(m_dlg.get(), l.name).empty());
    }
    // Channel 0 of the histogram must count each pixel once. Its total is width times height.
    std::uint64_t total = 0;
    for (std::uint32_t c : m_dlg->m_histograms.counts[0])
        total += c;
    UINT w = 0, h = 0;
    m_dlg->m_source->GetSize(&w, &h);
    EXPECT_EQ(static_cast<std::uint64_t>(w) * h, total);
    m_dlg->SetAnalysisMode(shelf::PhotoAnalysis::kPhoto);
    // The full-screen tip is answered at once.
    int tips = 0;
    qlafx::SetModalHook([&](CWnd*, const char*, const char*, UINT) {
        ++tips;
        return IDOK;
    });
    // The box is checked first, then the handler is called directly, as a click would do.
    m_dlg->m_fullScreenButton.SetCheck(BST_CHECKED);
    m_dlg->OnFullScreenCheck();
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_TRUE(m_dlg->m_fullWindow.IsWindowVisible());
    EXPECT_EQ(1, tips);
    EXPECT_FALSE(GrabWindow(&m_dlg->m_fullWindow, "shelf_full_window").empty());
    // Keys reach the dialog from the full-window view; Esc comes back.
    MSG next{m_dlg->m_fullWindow.m_hWnd, WM_KEYDOWN, VK_RIGHT, 0, 0, {}};
    // The key goes through the full-window view's PreTranslateMessage, and the dialog steps to
    // index 1 while staying on the full screen.
    static_cast<CWnd*>(&m_dlg->m_fullWindow)->PreTranslateMessage(&next);
    m_dlg->FinishPhotoNow();
    EXPECT_EQ(1, m_dlg->m_index);
    EXPECT_TRUE(m_dlg->m_fullWindow.IsWindowVisible()) << "stepping stays on the full screen";
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_EQ(BST_CHECKED, m_dlg->m_fullScreenButton.GetCheck());
    // Cancel from the full-window view brings the dialog back with the new title and clears the
    // check box.
    m_dlg->m_fullWindow.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(m_dlg->m_fullWindow.IsWindowVisible());
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    EXPECT_EQ(second, Title()) << "the title of the photo stepped to on the full screen";
    EXPECT_EQ(BST_UNCHECKED, m_dlg->m_fullScreenButton.GetCheck());
}

// ---- the slideshow --------------------------------------------------------------------

class SlideShowTest : public shelfkit::ShelfWindowTest {
protected:
    void TearDown() override
    {
        qlafx::SetModalHook({});
        Pump();
        ShelfWindowTest::TearDown();
    }
    // Runs the show on a 160 x 80 screen; work gets the running dialog.
    int Run(std::vector<std::string> paths, const std::function<void(shelf::CSlideShowDlg&)>& work,
            shelf::PhotoPreloadCache::Decoder decoder)
    {
        shelf::CSlideShowDlg dlg(nullptr, decoder);
        dlg.m_paths = std::move(paths);
        // A fixed 160 x 80 screen keeps the layout the same on any machine.
        dlg.m_screenWidth = 160;
        dlg.m_screenHeight = 80;
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
            if (dialog == &dlg) {
                work(dlg);
                if (dlg.m_hWnd && dlg.IsWindowVisible())
                    dlg.EndDialog(IDCANCEL);
            }
            return qlafx::kModalRun;
        });
        const int result = static_cast<int>(dlg.DoModal());
        qlafx::SetModalHook({});
        return result;
    }
    static void Ticks(shelf::CSlideShowDlg& dlg, int n)
    {
        // Drives the show's timer step by hand, so the tests count ticks instead of waiting.
        for (int i = 0; i < n; ++i)
            dlg.Tick();
    }
    FakePhotos m_photos;
};

TEST_F(SlideShowTest, PlayModesCycleAndOnlyPlayingModesAdvance)
{
    m_photos.sizes = {{"a", {40, 20}}, {"b", {20, 40}}};
    Run({"a", "b"},
        [&](shelf::CSlideShowDlg& dlg) {
            EXPECT_EQ(shelf::CSlideShowDlg::kPlay, dlg.m_playMode);
            // One press of the play button each: from Play to Random play, Pause, Press key, and
            // back to Play.
            const int cycle[] = {shelf::CSlideShowDlg::kRandomPlay, shelf::CSlideShowDlg::kPause, shelf::CSlideShowDlg::kPressKey,
                                 shelf::CSlideShowDlg::kPlay};
            for (int mode : cycle) {
                dlg.SendMessage(WM_COMMAND, shelf::CSlideShowDlg::kPlayButton);
                EXPECT_EQ(mode, dlg.m_playMode);
            }
            dlg.SetPlayMode(shelf::CSlideShowDlg::kPause);
            // 400 ticks in Pause neither move the index nor start a transition.
            Ticks(dlg, 400);
            EXPECT_EQ(0, dlg.m_index);
            EXPECT_FALSE(dlg.m_transitionRunning);
            dlg.SetPlayMode(shelf::CSlideShowDlg::kPressKey);
            Ticks(dlg, 400);
            EXPECT_FALSE(dlg.m_transitionRunning) << "no key, no step";
            // In Press-key mode a key starts the transition that ticks alone did not.
            MSG key{dlg.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {}};
            static_cast<CWnd*>(&dlg)->PreTranslateMessage(&key);
            EXPECT_TRUE(dlg.m_transitionRunning);
            dlg.SetPlayMode(shelf::CSlideShowDlg::kPlay);
            // Eleven ticks finish the transition the key started, before the timing check below.
            Ticks(dlg, 11);
            EXPECT_FALSE(dlg.m_transitionRunning);
            // Play: 101 ticks, then the next photo in order.
            const int before = dlg.m_index;
            // The tick count is reset, so ticks 1..100 start nothing and tick 101 starts the step.
            dlg.m_ticks = 0;
            Ticks(dlg, 100);
            EXPECT_FALSE(dlg.m_transitionRunning);
            Ticks(dlg, 1);
            EXPECT_TRUE(dlg.m_transitionRunning);
            Ticks(dlg, 11);
            // With two photos, the next index wraps: (before + 1) % 2.
            EXPECT_EQ((before + 1) % 2, dlg.m_index);
        },
        m_photos.Decoder());
}

TEST_F(SlideShowTest, NoneChangesThePhotoWithoutFrames)
{
    m_photos.sizes = {{"a", {40, 20}}, {"b", {20, 40}}};
    Run({"a", "b"},
        [&](shelf::CSlideShowDlg& dlg) {
            // With no effect chosen, the step uses 0 frames and the new photo, "b", 20 wide, is
            // current after the ticks. Blocks takes 10 frames.
            dlg.m_effectChoice = shelf::SlideTransitions::kNone;
            dlg.AdvanceSlide();
            Ticks(dlg, 11);
            EXPECT_EQ(0, dlg.m_stepFrames);
            EXPECT_EQ(1, dlg.m_index);
            UINT w = 0, h = 0;
            dlg.m_current.GetSize(&w, &h);
            EXPECT_EQ(20u, w);
            dlg.m_effectChoice = shelf::SlideTransitions::kBlocks;
            dlg.AdvanceSlide();
            Ticks(dlg, 11);
            EXPECT_EQ(10, dlg.m_stepFrames);
        },
        m_photos.Decoder());
}

TEST_F(SlideShowTest, TheBarComesOnAMoveOfMoreThanThreePixels)
{
    m_photos.sizes = {{"a", {40, 20}}};
    Run({"a"},
        [&](shelf::CSlideShowDlg& dlg) {
            // The bar starts out sliding away and is hidden after 11 ticks.
            EXPECT_EQ(shelf::CSlideShowDlg::kBarSlidingOut, dlg.m_barState);
            Ticks(dlg, 11);
            EXPECT_EQ(shelf::CSlideShowDlg::kBarHidden, dlg.m_barState);
            dlg.OnMouseMoveAt(CPoint(50, 50));
            // A move of 3 on each axis leaves the bar hidden. The next move, 4 further along x,
            // starts it sliding in.
            dlg.OnMouseMoveAt(CPoint(53, 47));
            EXPECT_EQ(shelf::CSlideShowDlg::kBarHidden, dlg.m_barState);
            dlg.OnMouseMoveAt(CPoint(57, 47));
            EXPECT_EQ(shelf::CSlideShowDlg::kBarSlidingIn, dlg.m_barState);
            Ticks(dlg, 11);
            EXPECT_EQ(shelf::CSlideShowDlg::kBarShown, dlg.m_barState);
            // Shown fully, the bar sits at the top of the screen.
            EXPECT_EQ(0, dlg.BarOrigin().y);
        },
        m_photos.Decoder());
}

// A photo that cannot be decoded is passed over and the show goes on with
// the next, round to the first.
TEST_F(SlideShowTest, AnUnreadablePhotoIsPassedOver)
{
    m_photos.sizes = {{"a", {40, 20}}};
    bool shown = false;
    Run({"a", "bad"},
        [&](shelf::CSlideShowDlg& dlg) {
            // Counts interface-thread decodes from here, so the check covers only this step: the
            // bad photo and the wrap to "a" take at most two.
            const int before = m_photos.decodes;
            dlg.AdvanceSlide();
            shown = dlg.IsWindowVisible() != FALSE;
            EXPECT_TRUE(dlg.m_transitionRunning);
            // Index 1 cannot be decoded, so the step goes past it and round to index 0.
            EXPECT_EQ(dlg.m_nextIndex, 0) << "past the bad one, round to a";
            EXPECT_LE(m_photos.decodes - before, 2);
            EXPECT_FALSE(dlg.m_nothingReadable);
        },
        m_photos.Decoder());
    EXPECT_TRUE(shown) << "the show goes on";
}

TEST_F(SlideShowTest, BlendGrab)
{
    const std::string first = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    const std::string second = shelfkit::CorpusPhoto("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "corpus absent";
    shelf::CSlideShowDlg dlg;
    dlg.m_paths = {first, second};
    // A larger screen than Run's, so the grab shows the blend and the bar.
    dlg.m_screenWidth = 800;
    dlg.m_screenHeight = 500;
    std::string grabbed;
    bool barFace = false, hiddenFace = true;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        if (dialog != &dlg)
            return qlafx::kModalRun;
        dlg.m_effectChoice = shelf::SlideTransitions::kBlend;
        dlg.m_effectCombo.SetCurSel(shelf::SlideTransitions::kBlend);
        dlg.AdvanceSlide();
        // The bar is forced shown. Six ticks stop the blend part way, and the timer is killed so
        // nothing changes before the grab.
        dlg.m_barState = shelf::CSlideShowDlg::kBarShown;
        for (int i = 0; i <= 5; ++i)
            dlg.Tick();
        dlg.KillTimer(shelf::CSlideShowDlg::kTimer);
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        grabbed = GrabWindow(&dlg, "shelf_slideshow_blend");
        const QImage shown = qlafx::WidgetOf(dlg.m_hWnd)->grab().toImage();
        // Between the play button and the label: the strip's face.
        barFace = shown.pixel(325, 20) == shown.pixel(205, 2);
        // Slid away: the photo fills the bar's place.
        dlg.m_barState = shelf::CSlideShowDlg::kBarSlidingOut;
        // Restarts the slide from its first step. Eleven ticks leave the bar hidden.
        dlg.m_barStep = 0;
        for (int i = 0; i < 11; ++i)
            dlg.Tick();
        EXPECT_EQ(shelf::CSlideShowDlg::kBarHidden, dlg.m_barState);
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        const QImage hidden = qlafx::WidgetOf(dlg.m_hWnd)->grab().toImage();
        // The hidden grab is compared at the same point against the strip colour taken from the
        // shown grab.
        hiddenFace = hidden.pixel(325, 20) == shown.pixel(205, 2);
        // Closing from inside the hook returns IDCANCEL for the modal run.
        dlg.SendMessage(WM_COMMAND, IDCANCEL);
        return IDCANCEL;
    });
    dlg.DoModal();
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    EXPECT_TRUE(barFace) << "the shown bar's strip";
    EXPECT_FALSE(hiddenFace) << "no strip once the bar is away";
    // ShowCursor returns the new display count. At least 1 after this +1 means the show left the
    // count at 0 or above, and the next call undoes the +1.
    EXPECT_GE(::ShowCursor(TRUE), 1) << "the cursor count is back";
    ::ShowCursor(FALSE);
}

// ---- Make Screen Saver ---------------------------------------------------------------

class MakeScreenSaverTest : public shelfkit::ShelfWindowTest {
protected:
    void TearDown() override
    {
        qlafx::SetModalHook({});
        ShelfWindowTest::TearDown();
    }
};

TEST_F(MakeScreenSaverTest, WritesTheSettings)
{
    shelftest::ScratchFolder program;
    std::string grabbed;
    int step = 0;
    std::string said;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
        // A null dialog is a message box. Its text is kept and answered OK.
        if (!dialog) {
            said = text ? text : "";
            return IDOK;
        }
        // Only the first dialog call runs the checks. Later calls get kModalRun.
        if (step++ == 0) {
            // The spin keeps 3..60.
            struct Spin {
                const char* typed;
                int delta;
                const char* shown;
            } spins[] = {{"3", 1, "3"}, {"60", -1, "60"}, {"10", -1, "11"}, {"10", 1, "9"}};
            // The spin turns the other way round from its delta: -1 raises and +1 lowers. 3 with
            // +1 stays 3, 60 with -1 stays 60, and 10 becomes 11 or 9.
            for (const Spin& s : spins) {
                dialog->SetDlgItemText(shelf::CMakeScreenSaverDlg::kDelay, s.typed);
                NMUPDOWN nm{};
                // A UDN_DELTAPOS notification is built by hand, as the spin control would send it.
                nm.hdr.hwndFrom = dialog->GetDlgItem(shelf::CMakeScreenSaverDlg::kDelaySpin)->m_hWnd;
                nm.hdr.idFrom = shelf::CMakeScreenSaverDlg::kDelaySpin;
                nm.hdr.code = UDN_DELTAPOS;
                nm.iDelta = s.delta;
                dialog->SendMessage(WM_NOTIFY, shelf::CMakeScreenSaverDlg::kDelaySpin, reinterpret_cast<LPARAM>(&nm));
                CString shown;
                dialog->GetDlgItemText(shelf::CMakeScreenSaverDlg::kDelay, shown);
                EXPECT_STREQ(s.shown, shown.GetString()) << s.typed << " " << s.delta;
            }
            grabbed = GrabWindow(dialog, "shelf_screensaver");
            // A folder too long for the file is refused and the dialog stays.
            dialog->SetDlgItemText(shelf::CMakeScreenSaverDlg::kFolder, std::string(600, 'x').c_str());
            dialog->SendMessage(WM_COMMAND, IDOK);
            EXPECT_EQ("Can not write screen saver settings.", said);
            EXPECT_TRUE(dialog->IsWindowVisible());
            dialog->SetDlgItemText(shelf::CMakeScreenSaverDlg::kFolder, (program.Path() + "photos/").c_str());
            dialog->CheckDlgButton(shelf::CMakeScreenSaverDlg::kRandom, 1);
            dialog->SendDlgItemMessage(shelf::CMakeScreenSaverDlg::kEffect, CB_SETCURSEL, 4);
            // The final OK writes the file with the last delay shown, 9.
            dialog->SendMessage(WM_COMMAND, IDOK);
            return IDOK;
        }
        return qlafx::kModalRun;
    });
    // The photos folder must exist before the dialog checks it.
    fs::create_directories(program.Path() + "photos/");
    shelf::MakeScreenSaver(nullptr, "/start/", program.Path());
    qlafx::SetModalHook({});
    EXPECT_FALSE(grabbed.empty());
    // The expected file: the folder path zero-padded to 512 bytes, then the twelve bytes the
    // dialog's choices give.
    std::string expected(512, '\0');
    expected.replace(0, program.Path().size() + 7, program.Path() + "photos/");
    expected += std::string("\x01\0\0\0\x04\0\0\0\x09\0\0\0", 12);
    EXPECT_EQ(expected, shelftest::ReadBytes(program.Path() + "ScrSvr.set"));
}

} // namespace
