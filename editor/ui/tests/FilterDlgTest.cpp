// The effect dialog base: its run cycle with a slow test effect, the layout
// of the five view modes, the profile keys, the view-mode strip and the
// layer set-up, and offscreen grabs on a real photo.
#include "EffectDialogTestEnv.h"
#include "SkinTestSupport.h"

#include "algorithms/EffectAlgorithm.h"
#include "algorithms/GaussianBlur.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FilterDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The id is used only to register and create the test template.
constexpr UINT IDD_FILTER_TEST = 9300;

// A 140 x 160 dialog-unit template holding only a label, OK and Cancel. The previews, strips and
// other buttons the tests check are not in it, so the filter base must create them.
const qlafx::DialogTemplate kTemplates[] = {
    {IDD_FILTER_TEST, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, 0, 0, 0, 140, 160, "Filter test",
     "MS Shell Dlg", 8,
     {
         {"Static", "Radius", 0xFFFF, 7, 10, 60, 8, WS_VISIBLE | SS_LEFT},
         {"Button", "OK", IDOK, 20, 135, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
         {"Button", "Cancel", IDCANCEL, 80, 135, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
     }},
};
const qlafx::ResourceTable kTable{.dialogs = kTemplates};
// Registered during static initialisation, so Create can find the template.
qlafx::ResourceRegistrar kRegister(kTable);

using effecttest::PumpUntil;

// Writes its value into every blue byte of a copy of the source; holds
// while its value equals holdValue (until cancelled), fails on request.
class SlowEffect : public EffectAlgorithm {
public:
    std::atomic<int> value{0};
    // The test values are never -1, so by default no run holds.
    std::atomic<int> holdValue{-1};
    std::atomic<bool> fail{false};
    // Lets tests wait until the job is inside the hold loop before they change anything.
    std::atomic<bool> holding{false};
    std::mutex m;
    // Each value an Apply started with, in order. Apply runs on the algorithm thread, so the list
    // is read through Seen under m.
    std::vector<int> seen;

    std::vector<int> Seen()
    {
        std::lock_guard g(m);
        return seen;
    }

    HRESULT Apply(const void*) override
    {
        // The flag is cleared at the start; a stop requested after this point is seen by
        // TestCancel in the hold loop.
        cancelRequested.store(0);
        const int v = value.load();
        {
            std::lock_guard g(m);
            seen.push_back(v);
        }
        while (holdValue.load() == v) {
            holding = true;
            Progress(10);  // lets a stop that came before the start reach us
            if (TestCancel()) {
                holding = false;
                return E_FAIL;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        holding = false;
        // A failure returns before the target is written.
        if (fail.load() || !CopySourceToTarget())
            return E_FAIL;
        BYTE* p = target->GetBuffer(0, 0);
        // Every fourth byte from the first is a pixel's blue byte. The first test shows this: all
        // 320 x 240 pixels get blue 1.
        for (UINT i = 0; i < target->GetAreaByteSize(); i += 4)
            p[i] = static_cast<BYTE>(v);
        Progress(100);
        return 0;
    }
};

class CSlowFilterDlg : public CFilterDlg {
public:
    // dialogKey is the key the dialog's profile entries are stored under, such as
    // FilterInitMax/SlowTest.
    CSlowFilterDlg() : CFilterDlg(IDD_FILTER_TEST, nullptr) { dialogKey = "SlowTest"; }
    // The effect is a member used by the algorithm thread, so the job must stop before the members
    // are destroyed.
    ~CSlowFilterDlg() override { StopJobAndWait(); }

    BOOL OnInitDialog() override
    {
        CFilterDlg::OnInitDialog();
        // Starts the first run as soon as the dialog opens.
        UpdatePreview();
        return TRUE;
    }
    void RunAlgorithm() override
    {
        // The value is copied when the run starts, so a later change to value needs a rerun to
        // take effect.
        effect.value = value;
        effect.SetImages(CurrentImage(), GetWorkImage());
        RunJob(&effect, nullptr, 7, 0, 100);
    }
    void RecalcLayout() override
    {
        // Counts layouts, so the tests can tell when a mode change skipped one.
        ++layouts;
        CFilterDlg::RecalcLayout();
    }
    // What every OK of a derived dialog does: the final result or nothing.
    void OnOK() override
    {
        // Waits for the running job and any pending rerun; 0 means the final result succeeded.
        okResult = WaitForFinalResult();
        if (okResult != 0) {
            // The user sees text 137 as Unexpected error, and the dialog stays open.
            MessageBox(theUITextTable.GetText(137), nullptr, MB_OK | MB_ICONERROR);
            return;
        }
        // The result is copied before the base OnOK closes the dialog.
        applied.DuplicateFrom(&result);
        CFilterDlg::OnOK();
    }

    SlowEffect effect;
    int value = 1;
    int layouts = 0;
    // Keeps -100 while OnOK has never run.
    int okResult = -100;
    CQLImage applied;
};

// The application object with a private profile, the skin from the
// program folder, a photo in the document and the algorithm thread.
class FilterDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 320 x 240 photo whose blue byte is 100, the value every pixel the effect leaves alone
        // keeps.
        skintest::Fill(&thePhotoDocument.m_image, 320, 240, CPixel{100, 150, 200, 255});
        ::SetCursorPos(3000, 3000);
    }
    void TearDown() override
    {
        // Destroys the dialog and then handles its queued messages, so none of them reaches the
        // next test.
        dlg.reset();
        qlafx::ProcessPendingEvents();
    }
    CSlowFilterDlg& Open()
    {
        dlg = std::make_unique<CSlowFilterDlg>();
        EXPECT_TRUE(dlg->Create(IDD_FILTER_TEST));
        qlafx::ProcessPendingEvents();
        return *dlg;
    }
    // True once no job and no rerun is pending; otherwise it returns whatever PumpUntil reports.
    bool Idle() { return PumpUntil([&] { return !dlg->JobPending() && dlg->rerunPending == 0; }); }
    static int ProfileInt(const char* section, const char* key) { return effecttest::ProfileInt(section, key); }
    static RECT ChildRect(CWnd& parent, CWnd& child)
    {
        RECT r;
        child.GetWindowRect(&r);
        parent.ScreenToClient(&r);
        return r;
    }
    // Resizes the dialog until its client area is width x height (the
    // frame the layer adds is found by trying).
    static void SetClientWidth(CWnd& w, int width, int height)
    {
        RECT window, client;
        w.GetWindowRect(&window);
        // Example: a window 300 wide whose client area is 290 wide, asked for 360, is set to 370,
        // because the frame is assumed to stay 10 wide. A frame that changes with the size is
        // corrected on the next pass.
        int cx = window.right - window.left, cy = window.bottom - window.top;
        for (int attempt = 0; attempt < 4; ++attempt) {
            w.GetClientRect(&client);
            if (client.right == width && client.bottom == height)
                return;
            cx += width - client.right;
            cy += height - client.bottom;
            w.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
            qlafx::ProcessPendingEvents();
        }
        // After four tries the size must match, or the test fails here.
        w.GetClientRect(&client);
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
    }

    std::unique_ptr<CSlowFilterDlg> dlg;
};

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ","
        + std::to_string(r.bottom) + ")";
}

// Reads the first pixel's blue byte, giving 0 for an empty image.
BYTE BlueOf(const CQLImage& image) { return image.GetAreaByteSize() ? image.GetBuffer(0, 0)[0] : 0; }

TEST_F(FilterDlgTest, FirstRunShowsItsResult)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    // Exactly one run, with the value set at construction.
    EXPECT_EQ(d.effect.Seen(), std::vector<int>{1});
    EXPECT_EQ(BlueOf(d.result), 1);
    // The document photo itself is never changed by a preview run.
    EXPECT_EQ(BlueOf(thePhotoDocument.m_image), 100);
    EXPECT_EQ(d.resultHistogram[1][kHistB], 320u * 240u);
}

TEST_F(FilterDlgTest, TwoChangesDuringOneJobGiveExactlyOneRerunWithTheLastValues)
{
    dlg = std::make_unique<CSlowFilterDlg>();
    // Set before Create, so the very first run holds.
    dlg->effect.holdValue = 1;
    ASSERT_TRUE(dlg->Create(IDD_FILTER_TEST));
    CSlowFilterDlg& d = *dlg;
    ASSERT_TRUE(PumpUntil([&] { return d.effect.holding.load(); }));
    d.value = 2;
    d.UpdatePreview();
    d.value = 3;
    d.UpdatePreview();
    ASSERT_TRUE(Idle());
    // Value 2 never runs: only the last change made during a job is rerun.
    EXPECT_EQ(d.effect.Seen(), (std::vector<int>{1, 3}));
    EXPECT_EQ(BlueOf(d.result), 3);
}

// The cancelled job's half-made picture never reaches the result.
TEST_F(FilterDlgTest, CancelledJobLeavesThePreviousResult)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    d.effect.holdValue = 4;
    d.value = 4;
    d.UpdatePreview();
    ASSERT_TRUE(PumpUntil([&] { return d.effect.holding.load(); }));
    // The run with 4 is cancelled by the next update, and the rerun with 5 fails, so neither
    // reaches the result.
    d.effect.fail = true;
    d.value = 5;
    d.UpdatePreview();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(d.effect.Seen(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(BlueOf(d.result), 1);
}

TEST_F(FilterDlgTest, OkDuringAPendingRerunAppliesTheFinalResult)
{
    dlg = std::make_unique<CSlowFilterDlg>();
    // The first run holds until it is cancelled, so OK must stop it and run the pending value 9.
    dlg->effect.holdValue = 1;
    ASSERT_TRUE(dlg->Create(IDD_FILTER_TEST));
    CSlowFilterDlg& d = *dlg;
    ASSERT_TRUE(PumpUntil([&] { return d.effect.holding.load(); }));
    d.value = 9;
    d.UpdatePreview();
    EXPECT_EQ(d.rerunPending, 1);
    d.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(d.okResult, 0);
    EXPECT_EQ(BlueOf(d.applied), 9);
    EXPECT_EQ(d.effect.Seen(), (std::vector<int>{1, 9}));
}

// A failing effect is run once more at OK; still failing, nothing is applied
// and the user reads "Unexpected error".
TEST_F(FilterDlgTest, OkWithAFailingEffectAppliesNothing)
{
    dlg = std::make_unique<CSlowFilterDlg>();
    dlg->effect.fail = true;
    ASSERT_TRUE(dlg->Create(IDD_FILTER_TEST));
    CSlowFilterDlg& d = *dlg;
    ASSERT_TRUE(Idle());
    std::vector<std::string> boxes;
    qlafx::SetModalHook([&](CWnd*, const char*, const char* text, UINT) {
        boxes.push_back(text ? text : "");
        return IDOK;
    });
    d.SendMessage(WM_COMMAND, IDOK, 0);
    qlafx::SetModalHook({});
    EXPECT_NE(d.okResult, 0);
    EXPECT_EQ(d.applied.GetAreaByteSize(), 0u);
    // OK runs the failing effect once more with the same value.
    EXPECT_EQ(d.effect.Seen(), (std::vector<int>{1, 1}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Unexpected error"});
    // OnOK returned early, so the dialog is still shown.
    EXPECT_TRUE(d.IsWindowVisible());
}

TEST_F(FilterDlgTest, FilterInitMaxIsWrittenOnCancelAsOnOk)
{
    for (UINT command : {IDCANCEL, IDOK}) {
        // 7 is written before each command, so reading 1 afterwards proves the command wrote the
        // maximized flag.
        WritePrivateProfileString("FilterInitMax", "SlowTest", "7", effecttest::ProfilePath().c_str());
        CSlowFilterDlg& d = Open();
        ASSERT_TRUE(Idle());
        d.maximized = 1;
        d.SendMessage(WM_COMMAND, command, 0);
        EXPECT_EQ(ProfileInt("FilterInitMax", "SlowTest"), 1) << command;
        dlg.reset();
    }
}

struct LayoutCase {
    int mode;
    int clientWidth;
};

// The layout of every mode at the narrow limit and one pixel wider.
TEST_F(FilterDlgTest, RecalcLayoutPlacesEveryModeAtBothWidths)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    // templateRect.right is the width of the template's control area; the previews start 5 units
    // to its right.
    const int w = d.templateRect.right;
    const int height = 300;
    // 360 is the narrow limit; 361 switches the button strip to the wide layout.
    for (int width : {360, 361}) {
        for (int mode = 0; mode < 5; ++mode) {
            SCOPED_TRACE(testing::Message() << "width " << width << " mode " << mode);
            SetClientWidth(d, width, height);
            d.modeBar.mode = mode;
            d.RecalcLayout();
            // The preview area. Example: with height 300 it runs from y 30 to 265, and midX and
            // midY are the integer midpoints used for the splits.
            const RECT p{w + 5, 30, width - 10, height - 35};
            const int midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
            const RECT result = ChildRect(d, d.resultView), source = ChildRect(d, d.sourceView);
            switch (mode) {
            case 0:
            case 1:
                EXPECT_EQ(Text(result), Text(CRect(p)));
                EXPECT_FALSE(d.sourceView.IsWindowVisible());
                break;
            case 2:
                EXPECT_EQ(Text(source), Text(CRect(p.left, p.top, midX, p.bottom)));
                EXPECT_EQ(Text(result), Text(CRect(midX, p.top, p.right, p.bottom)));
                break;
            case 3:
                EXPECT_EQ(Text(source), Text(CRect(p.left, p.top, p.right, midY)));
                EXPECT_EQ(Text(result), Text(CRect(p.left, midY, p.right, p.bottom)));
                break;
            case 4:
                // Mode 4 keeps the bottom 70 pixels of the area for the two histograms.
                EXPECT_EQ(Text(source), Text(CRect(p.left, p.top, midX, p.bottom - 70)));
                EXPECT_EQ(Text(result), Text(CRect(midX, p.top, p.right, p.bottom - 70)));
                EXPECT_EQ(Text(d.sourceHistRect), Text(CRect(p.left, p.bottom - 70, midX, p.bottom)));
                EXPECT_EQ(Text(d.resultHistRect), Text(CRect(midX, p.bottom - 70, p.right, p.bottom)));
                break;
            }
            if (mode >= 2) {
                EXPECT_TRUE(d.sourceView.IsWindowVisible());
            }
            const bool narrow = width <= 360;
            // Example at width 360: the select button spans 205..323 and the layer button
            // 323..355. At 361: 126..286 and 291..351.
            EXPECT_EQ(Text(ChildRect(d, d.selectButton)), Text(narrow ? CRect(width - 155, 5, width - 155 + 118, 25) : CRect(width - 235, 5, width - 75, 25)));
            EXPECT_EQ(Text(ChildRect(d, d.layerButton)), Text(narrow ? CRect(width - 37, 5, width - 5, 25) : CRect(width - 70, 5, width - 10, 25)));
            EXPECT_EQ(Text(ChildRect(d, d.modeBar)), Text(CRect(w + 5, 5, w + 105, 25)));
            EXPECT_EQ(Text(ChildRect(d, d.percentBar)), Text(CRect(w + 5, height - 25, width - 5, height - 10)));
            // Cancel and OK are 80 wide, sit 35 above the bottom, and are placed from the template
            // width w.
            EXPECT_EQ(Text(ChildRect(d, *d.GetDlgItem(IDCANCEL))), Text(CRect(w - 90, height - 35, w - 10, height - 10)));
            EXPECT_EQ(Text(ChildRect(d, *d.GetDlgItem(IDOK))), Text(CRect(w - 180, height - 35, w - 100, height - 10)));
        }
    }
}

TEST_F(FilterDlgTest, ModesZeroAndOneSwapTheImageKeepingLayoutZoomAndScroll)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    d.modeBar.mode = 1;
    d.SetViewMode(1);
    // Zoomed twice and scrolled, so the zoom and scroll differ from the fit state the view opens
    // with.
    d.resultView.ZoomAtCenter(TRUE);
    d.resultView.ZoomAtCenter(TRUE);
    d.resultView.SetScrollZoom(d.resultView.m_scrollX + 7, d.resultView.m_scrollY + 5, d.resultView.m_zoom);
    const double zoom = d.resultView.m_zoom;
    const int sx = d.resultView.m_scrollX, sy = d.resultView.m_scrollY;
    const RECT place = ChildRect(d, d.resultView);
    const int layouts = d.layouts;
    for (int mode : {0, 1, 0}) {
        d.modeBar.mode = mode;
        d.SetViewMode(mode);
        EXPECT_EQ(d.resultView.GetImage(), mode == 0 ? &thePhotoDocument.m_image : &d.result);
        EXPECT_EQ(d.resultView.m_zoom, zoom);
        EXPECT_EQ(d.resultView.m_scrollX, sx);
        EXPECT_EQ(d.resultView.m_scrollY, sy);
        EXPECT_EQ(Text(ChildRect(d, d.resultView)), Text(CRect(place)));
        // Switching between modes 0 and 1 only swaps the image, so no new layout runs.
        EXPECT_EQ(d.layouts, layouts);
    }
    // Another mode lays out again.
    d.modeBar.mode = 2;
    d.SetViewMode(2);
    EXPECT_EQ(d.layouts, layouts + 1);
    EXPECT_TRUE(d.sourceView.IsWindowVisible());
}

TEST_F(FilterDlgTest, ZoomOfOnePreviewFollowsInTheOther)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    d.modeBar.mode = 2;
    d.SetViewMode(2);
    d.sourceView.ZoomAtCenter(TRUE);
    // Pending events are handled before the other view's zoom and scroll are compared.
    qlafx::ProcessPendingEvents();
    EXPECT_EQ(d.resultView.m_zoom, d.sourceView.m_zoom);
    EXPECT_EQ(d.resultView.m_scrollX, d.sourceView.m_scrollX);
}

TEST_F(FilterDlgTest, MaskSetDirectlyLimitsTheResultAndRenamesTheButton)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    // The button is disabled because no Select an Area runner is set.
    EXPECT_FALSE(d.selectButton.IsWindowEnabled());  // no "Select an Area" runner is set
    CQLChannel mask;
    ASSERT_EQ(mask.Create(320, 240), 0);
    std::memset(mask.GetBuffer(0, 0), 0, mask.GetAreaByteSize());
    // Columns 160..319 are inside the mask, and the left half stays outside.
    for (int y = 0; y < 240; ++y)
        for (int x = 160; x < 320; ++x)
            mask.Set(x, y, 255);
    d.value = 40;
    d.SetSelectionMask(&mask);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(d.result.GetBuffer(10, 10)[0], 100);   // outside: the photo
    EXPECT_EQ(d.result.GetBuffer(200, 10)[0], 40);   // inside: the effect
    CString text;
    d.selectButton.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "Modify/Remove Selection");
    // Icon 343 just left of the button while the mask is set: its blue disc.
    d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const RECT button = ChildRect(d, d.selectButton);
    const skintest::Bgr mark = skintest::BgrAt(skintest::SurfaceOf(d.m_hWnd), button.left - 18 + 8, button.top + 2 + 8);
    EXPECT_EQ(mark, (skintest::Bgr{226, 120, 52}));
    // An empty channel clears the mask and restores the button text.
    CQLChannel empty;
    d.SetSelectionMask(&empty);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(d.selectionMask, nullptr);
    d.selectButton.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "Apply to Selection");
}

// "Apply to Selection" runs the frame's "Select an Area" and keeps its mask on
// OK only: the effect then changes pixels inside the mask alone.
TEST_F(FilterDlgTest, ApplyToSelectionKeepsTheChosenMask)
{
    static CQLChannel chosen;
    // Static, so the lambda captures nothing and can serve as the runner function.
    static int answer = IDOK;
    ASSERT_EQ(chosen.Create(320, 240), 0);
    std::memset(chosen.GetBuffer(0, 0), 0, chosen.GetAreaByteSize());
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x)
            chosen.Set(x, y, 255);
    SetSelectAreaRunner([](CWnd*, const CQLChannel** mask) {
        *mask = &chosen;
        return answer;
    });
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(d.selectButton.IsWindowEnabled());
    d.value = 40;
    answer = IDCANCEL;
    d.SendMessage(WM_COMMAND, IDC_FILTER_SELECT, 0);
    // A cancelled selection leaves no mask.
    EXPECT_EQ(d.selectionMask, nullptr);
    answer = IDOK;
    d.SendMessage(WM_COMMAND, IDC_FILTER_SELECT, 0);
    ASSERT_TRUE(Idle());
    SetSelectAreaRunner(nullptr);
    ASSERT_NE(d.selectionMask, nullptr);
    EXPECT_EQ(d.result.GetBuffer(120, 120)[0], 40);  // inside
    // x 99 is one column left of the chosen square 100..139.
    EXPECT_EQ(d.result.GetBuffer(99, 120)[0], 100);  // just outside
    EXPECT_EQ(d.result.GetBuffer(10, 10)[0], 100);
}

TEST_F(FilterDlgTest, LayerBlendAppliesToEveryNewResult)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    d.layerSetup.blendMode = kBlendDarken;
    // Opacity 255 applies the blend in full.
    d.layerSetup.opacity = 255;
    d.value = 250;
    d.UpdatePreview();
    ASSERT_TRUE(Idle());
    // Darken keeps the smaller of 100 and 250; lighten keeps the larger.
    EXPECT_EQ(BlueOf(d.result), 100);  // darken of 100 and 250
    d.layerSetup.blendMode = kBlendLighten;
    d.UpdatePreview();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(BlueOf(d.result), 250);
}

TEST_F(FilterDlgTest, ViewModeBarPicksByClickAndTellsTheDialog)
{
    CSlowFilterDlg& d = Open();
    ASSERT_TRUE(Idle());
    d.modeBar.SetViewMode(2);
    qlafx::ProcessPendingEvents();
    // The strip is 100 wide for five modes, so each cell is 20 pixels wide and x 66 falls in cell
    // 3.
    d.modeBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(65, 10));
    d.modeBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(66, 10));
    EXPECT_EQ(d.modeBar.hover, 3);
    d.modeBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(66, 10));
    qlafx::ProcessPendingEvents();
    EXPECT_EQ(d.modeBar.GetViewMode(), 3);
    // A choice made by click is stored in the profile.
    EXPECT_EQ(ProfileInt("Interface", "FilterViewMode"), 3);
    EXPECT_TRUE(d.sourceView.IsWindowVisible());
    RECT s = ChildRect(d, d.sourceView), r = ChildRect(d, d.resultView);
    EXPECT_EQ(s.bottom, r.top);  // one above the other
    d.modeBar.SendMessage(WM_MOUSELEAVE, 0, 0);
    // Leaving the strip clears hover to -1.
    EXPECT_EQ(d.modeBar.hover, -1);
    // The strip: current cell filled, icons drawn over the key colour.
    const QImage strip = skintest::SurfaceOf(d.modeBar.m_hWnd);
    // (61,1) lies in cell 3, the current one, so the point shows the fill of the current cell.
    EXPECT_EQ(skintest::BgrAt(strip, 61, 1), (skintest::Bgr{220, 200, 192}));
    // No pixel is pure green, so the icons' key colour never shows through.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_NE(skintest::BgrAt(strip, x, y), (skintest::Bgr{0, 255, 0})) << x << "," << y;
}

// Declared here because the layer-setup test uses it before its definition further down.
void SaveGrab(CWnd& w, const char* name);

TEST_F(FilterDlgTest, LayerSetupDialogReadsAndStoresItsControls)
{
    CLayerSetupDlg setup;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "Layer setup");
        // The list holds 9 blend modes. The slider runs 1..255 and opens at full opacity.
        EXPECT_EQ(dialog->SendDlgItemMessage(IDC_LAYER_MODE, CB_GETCOUNT), 9);
        EXPECT_EQ(setup.m_slider.GetRangeMin(), 1);
        EXPECT_EQ(setup.m_slider.GetRangeMax(), 255);
        EXPECT_EQ(setup.m_slider.GetPos(), 255);
        // Index 1 in the list is the multiply mode.
        dialog->SendDlgItemMessage(IDC_LAYER_MODE, CB_SETCURSEL, 1);
        setup.m_slider.SetPos(128);
        SaveGrab(*dialog, "layer_setup.png");
        if (dialog->GetDlgItem(IDOK))
            dialog->SendMessage(WM_COMMAND, IDOK, 0);
        return IDOK;
    });
    EXPECT_EQ(setup.DoModal(), IDOK);
    qlafx::SetModalHook({});
    EXPECT_EQ(setup.blendMode, kBlendMultiply);
    EXPECT_EQ(setup.opacity, 128);
    EXPECT_TRUE(setup.IsActive());
    // Opened again it shows the stored values; Cancel keeps them.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        EXPECT_EQ(dialog->SendDlgItemMessage(IDC_LAYER_MODE, CB_GETCURSEL), 1);
        EXPECT_EQ(setup.m_slider.GetPos(), 128);
        dialog->SendDlgItemMessage(IDC_LAYER_MODE, CB_SETCURSEL, 0);
        // Cancel keeps the stored values, even though the list selection was changed.
        return IDCANCEL;
    });
    EXPECT_EQ(setup.DoModal(), IDCANCEL);
    qlafx::SetModalHook({});
    EXPECT_EQ(setup.blendMode, kBlendMultiply);
}

// --- Offscreen grabs on a real photo -------------------------------------

std::string Corpus(const char* name)
{
    const std::string path = std::string(QUILLO_CORPUS_DIR) + "/" + name;
    // Returns an empty path when the corpus file is absent, so the test can be skipped.
    return std::filesystem::exists(path) ? path : std::string();
}

int BlurThroughHost(void* param, FilterHost* host)
{
    // param is the address of the dialog's int radius.
    const int radius = *static_cast<int*>(param);
    if (!host->CopySourceToTarget())
        return E_FAIL;
    UINT w = 0, h = 0;
    host->GetSource()->GetSize(&w, &h);
    // Blurs four bytes per pixel from the source into the target; 0 on success, E_FAIL otherwise.
    return GaussianBlurPlane(host->GetSource()->GetBuffer(0, 0), host->GetTarget()->GetBuffer(0, 0),
                             static_cast<int>(w), static_cast<int>(h), 4, MakeGaussianKernel(radius), false, nullptr)
        ? 0
        : E_FAIL;
}

class CBlurDlg : public CFilterDlg {
public:
    CBlurDlg() : CFilterDlg(IDD_FILTER_TEST, nullptr) { dialogKey = "BlurTest"; }
    ~CBlurDlg() override { StopJobAndWait(); }
    BOOL OnInitDialog() override
    {
        CFilterDlg::OnInitDialog();
        UpdatePreview();
        return TRUE;
    }
    void RunAlgorithm() override
    {
        host.SetImages(CurrentImage(), GetWorkImage());
        host.SetParam(&radius);
        // The blur function's address is handed to the job as an untyped pointer.
        RunJob(&host, reinterpret_cast<void*>(&BlurThroughHost), 0, 0, 100);
    }
    FilterHost host;
    int radius = 6;
};

void SaveGrab(CWnd& w, const char* name)
{
    // Forces every child to repaint before the widget is grabbed.
    w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qlafx::ProcessPendingEvents();
    const QImage grab = w.GetWidget()->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    std::filesystem::create_directories(QUILLO_GRAB_DIR);
    const std::string path = std::string(QUILLO_GRAB_DIR) + "/" + name;
    ASSERT_TRUE(grab.save(QString::fromStdString(path)));
    std::printf("grab: %s\n", path.c_str());
}

TEST_F(FilterDlgTest, GrabBlurDialogWithHistograms)
{
    const std::string photo = Corpus("exif-samples/jpg/Canon_40D.jpg");
    if (photo.empty())
        GTEST_SKIP() << "corpus not found";
    CQLImageCodec codec;
    ASSERT_NE(codec.LoadFile(photo.c_str(), &thePhotoDocument.m_image), 0);
    auto blur = std::make_unique<CBlurDlg>();
    blur->modeBar.mode = 4;
    // Both the field and the stored choice are set to 4, so whichever one the dialog reads at
    // creation gives the histogram mode.
    WritePrivateProfileString("Interface", "FilterViewMode", "4", effecttest::ProfilePath().c_str());
    ASSERT_TRUE(blur->Create(IDD_FILTER_TEST));
    blur->SetWindowPos(nullptr, 0, 0, 900, 560, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return !blur->JobPending(); }));
    ASSERT_EQ(blur->modeBar.GetViewMode(), 4);
    // Both histograms hold counts and the result differs from the photo.
    uint32_t sourceSum = 0, resultSum = 0;
    for (int v = 0; v < 256; ++v) {
        sourceSum += blur->sourceHistogram[v][kHistLuminance];
        resultSum += blur->resultHistogram[v][kHistLuminance];
    }
    EXPECT_GT(sourceSum, 0u);
    // The blur keeps the pixel count, so both luminance histograms must sum to the same total.
    EXPECT_EQ(resultSum, sourceSum);
    EXPECT_NE(std::memcmp(blur->result.GetBuffer(0, 0), thePhotoDocument.m_image.GetBuffer(0, 0),
                          thePhotoDocument.m_image.GetAreaByteSize()),
              0);
    // Inside the histogram strip: no longer the dialog's face.
    const QImage surface = skintest::SurfaceOf(blur->m_hWnd);
    RECT h = blur->sourceHistRect;
    // The left edge of the histogram rectangle is drawn black.
    const skintest::Bgr frame = skintest::BgrAt(surface, h.left + 1, (h.top + h.bottom) / 2);
    EXPECT_EQ(frame, (skintest::Bgr{0, 0, 0}));
    SaveGrab(*blur, "filter_dlg_histograms.png");
}

}  // namespace
