/*
 * Tests that drive the collage dialog through the Qt-backed window layer by sending it synthetic
 * commands and mouse messages, then pumping the Qt event loop until background selection and
 * composition finish. SetUp installs a modal hook that answers every dialog the program opens.
 * File dialogs take paths from m_files in order; other dialogs are logged in m_asked and answered
 * from m_answers, and m_work runs a test body inside a modal collage dialog. TMPDIR and the
 * program folder point at the fixture's temporary directory, which gets a copy of the starter .mfm
 * templates, so saving, deleting and the result file stay there. Composed output is checked
 * against an independent ComposeCollage call, and screenshots go to the test output folder.
 */
#include "collage/BoxDrawing.h"
#include "collage/BoxGeometry.h"
#include "collage/CollageDlg.h"
#include "collage/CollageTexts.h"
#include "collage/PasteRangeDlg.h"
#include "collage/SmallDialogs.h"
#include "CollageTestSupport.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

using namespace collage;
using namespace collage::test;

namespace {

// Runs the Qt event loop for a fixed wall-clock time in slices of at most 5 ms, so queued paints,
// timers and posted messages get handled; it waits for no particular condition.
void Pump(int ms = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Processes events until done() is true or the timeout (20 s by default) passes; the result is one
// last call of done(), so a condition met right at the deadline still counts.
template <class Done>
bool PumpUntil(Done done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Joins the compile-time corpus folder with a relative path; tests that need corpus files skip
// when HaveCorpus finds the sample missing.
std::string Corpus(const char* rel) { return std::string(QUILLO_CORPUS_DIR) + "/" + rel; }

// Renders the Qt widget behind the window handle into "<name>.png" in the test output folder,
// creating the folder first; a failed save is only a non-fatal expectation.
void SaveGrab(CWnd& wnd, const char* name)
{
    std::filesystem::create_directories(QUILLO_TEST_OUT);
    const QImage grab = qlafx::WidgetOf(wnd.m_hWnd)->grab().toImage();
    EXPECT_TRUE(grab.save(QString::fromStdString(std::string(QUILLO_TEST_OUT) + "/" + name + ".png")));
}

// Sends the same WM_COMMAND a real button sends, with the id and BN_CLICKED in wParam and the
// control's handle in lParam; a missing control fails the test and returns without sending.
void Click(CWnd& dlg, UINT id)
{
    CWnd* button = dlg.GetDlgItem(id);
    ASSERT_NE(button, nullptr);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
}

// The point goes into lParam as for real mouse messages, and key state such as MK_LBUTTON or
// MK_SHIFT goes into wParam.
void Mouse(CWnd& wnd, UINT msg, POINT p, WPARAM flags = 0)
{
    wnd.SendMessage(msg, flags, MAKELPARAM(p.x, p.y));
}

// A frame picture in orange with blue windows where the photos go.
void WriteBlueScreen(const std::string& path, int w, int h, const std::vector<FrameBox>& windows)
{
    // The loops treat p[0] as the inclusive top-left and p[2] as the exclusive bottom-right
    // corner, so Rect(20, 20, 190, 280) paints x 20..189 and y 20..279 blue.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(225, 130, 40));
    for (const FrameBox& b : windows)
        for (int y = b.p[0].y; y < b.p[2].y; ++y)
            for (int x = b.p[0].x; x < b.p[2].x; ++x)
                img.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

// Every dialog of the program answered by the test: file dialogs with
// m_files in turn, others with m_answers by caption (IDOK by default).
class CollageUiTest : public testing::Test {
protected:
    // Runs once for the whole suite, before any dialog: it starts the codec, loads the UI texts
    // and creates the one application object, which stays alive as a function-local static.
    static void SetUpTestSuite()
    {
        CQLImageCodec::Start();
        FillCollageTexts();
        static CWinApp app("QuilloCollage");
    }
    void SetUp() override
    {
        // The overwrite flag 1 replaces any inherited TMPDIR, so ResultFile() resolves inside this
        // fixture's directory.
        setenv("TMPDIR", dir.path.c_str(), 1);
        SetProgramFolder(dir.path + "program/");
        std::filesystem::create_directories(dir.path + "program/Frame");
        // Only files ending in .mfm are copied, so ListShowsTheStarterTemplates counts exactly the
        // starter templates, and deleting or saving here never touches the build's copies.
        for (const auto& e : std::filesystem::directory_iterator(std::string(QUILLO_PROGRAM_DIR) + "/Frame"))
            if (e.path().extension() == ".mfm")
                std::filesystem::copy_file(e.path(), dir.path + "program/Frame/" + e.path().filename().string());
        // Called for every modal dialog or message box; what the lambda returns becomes that
        // dialog's result.
        qlafx::SetModalHook([this](CWnd* dialog, const char* caption, const char* text, UINT) -> int {
            if (auto* file = dynamic_cast<CFileDialog*>(dialog)) {
                // An empty queue answers IDCANCEL, as if the user had dismissed the file dialog.
                if (m_files.empty())
                    return IDCANCEL;
                qlafx::AnswerFileDialog(*file, {m_files.front()});
                m_files.erase(m_files.begin());
                return IDOK;
            }
            // With a window the caption is the key; without one the message text is, which is why
            // the delete prompt is matched by its question.
            const std::string asked = dialog ? caption : text;
            m_asked.push_back(asked);
            // m_work runs only for a modal collage dialog. The tests click a button in it and
            // return qlafx::kModalRun, and DoModal then reports the clicked button.
            if (m_work && dialog && dynamic_cast<CCollageDlg*>(dialog))
                return m_work(static_cast<CCollageDlg*>(dialog));
            auto it = m_answers.find(asked);
            // Unlisted questions get IDOK when a window is given and IDYES otherwise.
            return it != m_answers.end() ? it->second : (dialog ? IDOK : IDYES);
        });
    }
    void TearDown() override
    {
        // Clearing the hook keeps the lambda, which captures this fixture, from outliving it.
        qlafx::SetModalHook({});
        unsetenv("TMPDIR");
    }

    // Creates the dialog modeless, sizes it to 900x700 without moving it, shows it and pumps once;
    // a failed Create yields nullptr, so callers ASSERT_TRUE on it.
    std::unique_ptr<CCollageDlg> Open(const CollageStart& start)
    {
        auto dlg = std::make_unique<CCollageDlg>(start);
        if (!dlg->Create(kMainDialog))
            return nullptr;
        dlg->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE);
        dlg->ShowWindow(SW_SHOW);
        Pump();
        return dlg;
    }
    int ItemNamed(CCollageDlg& dlg, const char* name)
    {
        // Each row's item data indexes TemplateList(); the first row whose template name matches
        // exactly is returned, or -1 when none does.
        for (int i = 0; i < dlg.ListPanel().GetItemCount(); ++i)
            if (std::strcmp(dlg.TemplateList()[dlg.ListPanel().GetItemData(i)].name, name) == 0)
                return i;
        return -1;
    }
    // Picks the template and waits until its composition shows.
    bool SelectTemplate(CCollageDlg& dlg, const char* name)
    {
        const int item = ItemNamed(dlg, name);
        if (item < 0)
            return false;
        dlg.ListPanel().SelectItem(0, item);
        Click(dlg, IDC_SELECT);
        // Both flags must clear: selection starts the composition, and the preview is only final
        // once that ends too.
        return PumpUntil([&] { return !dlg.Selecting() && !dlg.Composing(); });
    }
    // A per-user folder under TMPDIR, named after the effective uid, holds the file the editor
    // picks up.
    std::string ResultFile() const { return dir.path + "quillo-" + std::to_string(geteuid()) + "/qlmframe.bmp"; }
    bool HaveCorpus() const { return std::filesystem::exists(Corpus("exif-samples/jpg/gps/DSCN0010.jpg")); }

    TempDir dir;
    std::vector<std::string> m_files;
    std::vector<std::string> m_asked;
    std::map<std::string, int> m_answers;
    std::function<int(CCollageDlg*)> m_work;
};

TEST_F(CollageUiTest, ListShowsTheStarterTemplates)
{
    auto dlg = Open({});
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->EditMode());
    // Five rows, one per starter .mfm file copied in SetUp.
    EXPECT_EQ(dlg->ListPanel().GetItemCount(), 5);
    // Nothing selected: Select does nothing, Delete is disabled.
    Click(*dlg, IDC_SELECT);
    Pump();
    EXPECT_TRUE(dlg->Selecting());
    dlg->UpdateControls();
    EXPECT_FALSE(dlg->GetDlgItem(IDC_DELETE)->IsWindowEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
    char text[64] = {};
    dlg->GetDlgItemText(IDC_SELECT, text, sizeof text);
    // In the list state the button reads "Select Frame"; after a selection it reads "Another
    // Frame", as the next test checks.
    EXPECT_STREQ(text, "Select Frame");
    dlg->ListPanel().SelectItem(0, ItemNamed(*dlg, "Three in a row"));
    dlg->UpdateControls();
    EXPECT_TRUE(dlg->GetDlgItem(IDC_DELETE)->IsWindowEnabled());
    Pump();
    SaveGrab(*dlg, "collage_list");
    dlg->DestroyWindow();
}

TEST_F(CollageUiTest, PreviewComposesThePhotosChosenForTheBoxes)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CollageStart start;
    start.photoPath = Corpus("exif-samples/jpg/gps/DSCN0010.jpg");
    auto dlg = Open(start);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(SelectTemplate(*dlg, "Three in a row"));
    char text[64] = {};
    dlg->GetDlgItemText(IDC_SELECT, text, sizeof text);
    EXPECT_STREQ(text, "Another Frame");
    EXPECT_TRUE(dlg->Preview().IsWindowVisible());
    EXPECT_FALSE(dlg->ListPanel().IsWindowVisible());

    // Box 2 through its command, as the menu and the preview give it.
    m_files = {Corpus("exif-samples/jpg/hdr/canon_hdr_NO.jpg")};
    // kBoxCommand + 1 addresses the second box, index 1, which is why the chosen file shows up in
    // Photos()[1].
    dlg->SendMessage(WM_COMMAND, kBoxCommand + 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->Composing(); }));
    Pump(100);
    EXPECT_STREQ(dlg->Photos()[1].name, "canon_hdr_NO.jpg");

    CQLImage expect;
    // An independent composition of the same template and photos must match the preview byte for
    // byte.
    ASSERT_TRUE(ComposeCollage(dlg->Template(), dlg->Photos(), &expect));
    const CQLImage& shown = dlg->Preview().Result();
    ASSERT_EQ(shown.GetAreaByteSize(), expect.GetAreaByteSize());
    EXPECT_EQ(std::memcmp(shown.GetBuffer(0, 0), expect.GetBuffer(0, 0), expect.GetAreaByteSize()), 0);
    SaveGrab(*dlg, "collage_preview");

    // The photo menu: Apply to All, a separator, one item per box.
    std::vector<std::string> items;
    // The hook reads each item's label by position and returns 0, so no item is chosen and the
    // dialog is left unchanged.
    qlafx::SetPopupMenuHook([&](HMENU menu, QMenu*) {
        char buf[300];
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            buf[0] = 0;
            GetMenuString(menu, i, buf, sizeof buf, MF_BYPOSITION);
            items.push_back(buf);
        }
        return 0u;
    });
    Click(*dlg, IDC_PHOTOS);
    qlafx::SetPopupMenuHook({});
    // The separator reads as an empty string, and the third box has no photo yet, so its label
    // ends after the dash.
    EXPECT_EQ(items, (std::vector<std::string>{"Apply to All", "", "File 01 - DSCN0010.jpg",
                                                "File 02 - canon_hdr_NO.jpg", "File 03 - "}));
    dlg->DestroyWindow();
}

TEST_F(CollageUiTest, PreviewDoubleClickAsksForThatBoxOnly)
{
    auto dlg = Open({});
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(SelectTemplate(*dlg, "Two side by side"));
    CollageTemplate& tpl = dlg->Template();
    CRect client;
    dlg->Preview().GetClientRect(&client);
    // The frame is fitted into the preview's client area, and PictureToWindow maps frame
    // coordinates through that fit to preview pixels, so points can be named in frame units.
    const RECT fit = FitPicture(client, tpl.FrameWidth(), tpl.FrameHeight());
    // On box 2: its photo is asked for (the file dialog, cancelled here).
    m_asked.clear();
    int fileDialogs = 0;
    // Replaces the fixture's hook for this test: it counts file dialogs and cancels every dialog.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) -> int {
        fileDialogs += dynamic_cast<CFileDialog*>(dialog) != nullptr;
        return IDCANCEL;
    });
    Mouse(dlg->Preview(), WM_LBUTTONDBLCLK, PictureToWindow(BoxPoint{1200, 500}, fit, tpl.FrameWidth(), tpl.FrameHeight()));
    Pump();
    EXPECT_EQ(fileDialogs, 1);
    // On the frame (no box): nothing.
    Mouse(dlg->Preview(), WM_LBUTTONDBLCLK, PictureToWindow(BoxPoint{20, 20}, fit, tpl.FrameWidth(), tpl.FrameHeight()));
    Pump();
    EXPECT_EQ(fileDialogs, 1);
    dlg->DestroyWindow();
}

TEST_F(CollageUiTest, OkLeavesTheComposedResultForTheEditor)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    // A stale three-byte result is planted so the test can see that the dialog removes it before
    // the modal body runs.
    std::filesystem::create_directories(std::filesystem::path(ResultFile()).parent_path());
    PutFileBytes(ResultFile(), {1, 2, 3});
    CollageStart start;
    start.photoPath = Corpus("exif-samples/jpg/gps/DSCN0010.jpg");
    CCollageDlg dlg(start);
    bool oldResultGone = false;
    m_work = [&](CCollageDlg* d) {
        // Checked first thing inside the modal loop, before any template is chosen.
        oldResultGone = !std::filesystem::exists(ResultFile());
        EXPECT_TRUE(SelectTemplate(*d, "Tilted snapshot"));
        Click(*d, IDOK);
        return qlafx::kModalRun;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(oldResultGone);
    ASSERT_TRUE(std::filesystem::exists(ResultFile()));
    CQLImage saved, expect;
    // The file is read back from disk, so this checks the saved image and not just the dialog's
    // memory.
    ASSERT_EQ(saved.LoadFromFile(ResultFile().c_str()), 0);
    ASSERT_TRUE(ComposeCollage(dlg.Template(), dlg.Photos(), &expect));
    UINT w, h;
    saved.GetSize(&w, &h);
    // Only the width is asserted; the pixel loop below walks the saved image's own height.
    ASSERT_EQ(static_cast<int>(w), dlg.Template().FrameWidth());
    int differing = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            differing += saved.GetPixel2(x, y) != expect.GetPixel2(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(CollageUiTest, CancelAndEditModeLeaveNoResult)
{
    struct {
        const char* what;
        bool edit;
        UINT button;
    } cases[] = {{"cancel", false, IDCANCEL}, {"edit then OK", true, IDOK}};
    for (const auto& c : cases) {
        CollageStart start;
        start.editMode = c.edit;
        CCollageDlg dlg(start);
        m_work = [&](CCollageDlg* d) {
            if (!c.edit) {
                EXPECT_TRUE(SelectTemplate(*d, "Four squares"));
            }
            EXPECT_EQ(d->EditMode(), c.edit);
            Click(*d, c.button);
            return qlafx::kModalRun;
        };
        EXPECT_EQ(dlg.DoModal(), static_cast<int>(c.button)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(ResultFile())) << c.what;
    }
}

TEST_F(CollageUiTest, EditModeDrawsBoxesAndSavesATemplateTheListShows)
{
    const std::string reference = dir.path + "bluescreen.png";
    // Two blue windows inside a 400x300 orange frame.
    WriteBlueScreen(reference, 400, 300, {Rect(20, 20, 190, 280), Rect(210, 40, 380, 260)});
    CollageStart start;
    start.editMode = true;
    auto dlg = Open(start);
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->ListPanel().IsWindowVisible());
    EXPECT_TRUE(dlg->Canvas().IsWindowVisible());
    m_files = {reference};
    Click(*dlg, IDC_LOAD_REFERENCE);
    // Loading the reference asks exactly one non-file question, the matting colour; its default
    // IDOK keeps the preselected blue.
    EXPECT_EQ(m_asked, std::vector<std::string>{"Select the color for transparency"});
    CFrameBoxCanvas& canvas = dlg->Canvas();
    ASSERT_TRUE(canvas.HasFrame());
    // (100,100) lies inside the first blue window, which became transparent; (5,5) is orange
    // border and stays opaque.
    EXPECT_EQ(canvas.Template().frame.GetPixel2(100, 100).a, 0);
    EXPECT_EQ(canvas.Template().frame.GetPixel2(5, 5).a, 255);

    const RECT fit = canvas.FittedRect();
    auto at = [&](int x, int y) { return PictureToWindow(BoxPoint{x, y}, fit, 400, 300); };
    auto drag = [&](POINT a, POINT b) {
        Mouse(canvas, WM_MOUSEMOVE, a);
        Mouse(canvas, WM_LBUTTONDOWN, a, MK_LBUTTON);
        Mouse(canvas, WM_MOUSEMOVE, b, MK_LBUTTON);
        Mouse(canvas, WM_LBUTTONUP, b);
    };
    // The drag starts and ends two pixels outside the first blue window.
    drag(at(18, 18), at(192, 282));
    ASSERT_EQ(canvas.Template().boxes.size(), 1u);
    // Shift over empty frame gives a new box; without it, a turn.
    Mouse(canvas, WM_MOUSEMOVE, at(200, 150));
    EXPECT_EQ(canvas.GetMode(), CFrameBoxCanvas::Rotate);
    Mouse(canvas, WM_MOUSEMOVE, at(200, 150), MK_SHIFT);
    EXPECT_EQ(canvas.GetMode(), CFrameBoxCanvas::NewBox);
    Mouse(canvas, WM_LBUTTONDOWN, at(208, 38), MK_LBUTTON | MK_SHIFT);
    Mouse(canvas, WM_MOUSEMOVE, at(382, 262), MK_LBUTTON | MK_SHIFT);
    Mouse(canvas, WM_LBUTTONUP, at(382, 262), MK_SHIFT);
    ASSERT_EQ(canvas.Template().boxes.size(), 2u);
    // The new box becomes the selection; it is the last one, so Previous is enabled and Next is
    // not.
    EXPECT_EQ(canvas.Selected(), 1);
    dlg->UpdateControls();
    EXPECT_TRUE(dlg->GetDlgItem(IDC_PREVIOUS_BOX)->IsWindowEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_NEXT_BOX)->IsWindowEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_SAVE)->IsWindowEnabled()) << "no name yet";
    Pump();
    SaveGrab(*dlg, "collage_edit");

    // The name has '/', ':' and '?', which become '_' in the file name, while the stored template
    // name keeps them.
    dlg->SetDlgItemText(IDC_NAME, "a/b:c?");
    dlg->UpdateControls();
    EXPECT_TRUE(dlg->GetDlgItem(IDC_SAVE)->IsWindowEnabled());
    Click(*dlg, IDC_SAVE);
    const std::string saved = dir.path + "program/Frame/a_b_c_.mfm";
    ASSERT_TRUE(std::filesystem::exists(saved));
    CollageTemplate read;
    ASSERT_TRUE(ReadTemplate(saved, &read));
    EXPECT_STREQ(read.name, "a/b:c?");
    EXPECT_EQ(read.boxes.size(), 2u);
    dlg->DestroyWindow();

    // The list of the next start shows it.
    auto list = Open({});
    ASSERT_TRUE(list);
    EXPECT_GE(ItemNamed(*list, "a/b:c?"), 0);
    list->DestroyWindow();
}

TEST_F(CollageUiTest, BoxEditingByMouseKeepsBoxesSound)
{
    CollageStart start;
    start.editMode = true;
    auto dlg = Open(start);
    ASSERT_TRUE(dlg);
    CFrameBoxCanvas& canvas = dlg->Canvas();
    // One window covering the whole 400x300 frame; ResetFrame makes the canvas pick up the rebuilt
    // template.
    MakeFrame(canvas.Template(), 400, 300, {Rect(0, 0, 400, 300)});
    canvas.ResetFrame();
    const RECT fit = canvas.FittedRect();
    auto at = [&](int x, int y) { return PictureToWindow(BoxPoint{x, y}, fit, 400, 300); };
    auto drag = [&](POINT a, POINT b, WPARAM keys = 0) {
        Mouse(canvas, WM_MOUSEMOVE, a, keys);
        Mouse(canvas, WM_LBUTTONDOWN, a, MK_LBUTTON | keys);
        Mouse(canvas, WM_MOUSEMOVE, b, MK_LBUTTON | keys);
        Mouse(canvas, WM_LBUTTONUP, b, keys);
    };
    // Eight boxes in two rows of four; the ninth is refused.
    for (int i = 0; i < 9; ++i) {
        // Columns start at x 10, 105, 200 and 295, rows at y 20 and 160; boxes are 80 wide and 120
        // tall, and the ninth is a shorter one at (10,160).
        const int x = 10 + (i % 4) * 95, y = i < 4 ? 20 : 160;
        drag(at(x, y), at(x + 80, y + (i < 8 ? 120 : 40)), MK_SHIFT);
    }
    ASSERT_EQ(canvas.Template().boxes.size(), 8u);
    EXPECT_EQ(canvas.Selected(), 7);
    // A click without movement adds nothing.
    canvas.DeleteSelectedBox();
    ASSERT_EQ(canvas.Template().boxes.size(), 7u);
    drag(at(300, 200), at(300, 200), MK_SHIFT);
    EXPECT_EQ(canvas.Template().boxes.size(), 7u);

    canvas.SelectBox(0);
    const FrameBox before = canvas.Template().boxes[0];
    // A corner dragged across the other diagonal is refused.
    Mouse(canvas, WM_MOUSEMOVE, at(10, 20));
    ASSERT_EQ(canvas.GetMode(), CFrameBoxCanvas::Corner);
    drag(at(10, 20), at(85, 135));
    EXPECT_EQ(canvas.Template().boxes[0].p[0].x, before.p[0].x);
    EXPECT_EQ(canvas.Template().boxes[0].p[0].y, before.p[0].y);
    // A quarter turn would take it out of the frame: refused.
    Mouse(canvas, WM_MOUSEMOVE, at(50, 150));
    ASSERT_EQ(canvas.GetMode(), CFrameBoxCanvas::Rotate);
    drag(at(50, 150), at(92, 80));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(canvas.Template().boxes[0].p[i].x, before.p[i].x);
        EXPECT_EQ(canvas.Template().boxes[0].p[i].y, before.p[i].y);
    }
    // Inside another box: a click selects it.
    Mouse(canvas, WM_MOUSEMOVE, at(150, 60));
    EXPECT_EQ(canvas.GetMode(), CFrameBoxCanvas::Select);
    drag(at(150, 60), at(150, 60));
    EXPECT_EQ(canvas.Selected(), 1);
    // Moving the selected box by the mouse.
    Mouse(canvas, WM_MOUSEMOVE, at(150, 60));
    EXPECT_EQ(canvas.GetMode(), CFrameBoxCanvas::Move);
    dlg->DestroyWindow();
}

TEST_F(CollageUiTest, PasteRangeBestRatioAndRescale)
{
    if (!HaveCorpus())
        GTEST_SKIP() << "corpus absent";
    CQLImage photo;
    ASSERT_TRUE(CQLImageCodec().LoadFile(Corpus("exif-samples/jpg/gps/DSCN0010.jpg").c_str(), &photo));
    UINT pw, ph;
    photo.GetSize(&pw, &ph);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    const FrameBox tall = Rect(0, 0, 150, 300);
    // The target box is 150x300, a 1:2 portrait shape.
    CPasteRangeDlg dlg(&photo, RECT{0, 0, LONG(pw), LONG(ph)}, tall, true, &owner);
    ASSERT_TRUE(dlg.Create(kPasteRangeDialog, &owner));
    dlg.ShowWindow(SW_SHOW);
    Click(dlg, IDC_RANGE_BEST);
    const RECT best = BestRatioRange(pw, ph, BoxSize{150, 300});
    EXPECT_EQ(dlg.m_range.left, best.left);
    EXPECT_EQ(dlg.m_range.right, best.right);
    // top stays 0: the best range keeps the full height and crops the sides to the box's ratio.
    EXPECT_EQ(dlg.m_range.top, 0);
    Pump();
    SaveGrab(dlg, "collage_paste_range");
    Click(dlg, IDC_RANGE_ALL);
    EXPECT_EQ(dlg.m_range.right, LONG(pw));
    // OK: the whole photo is far more than four boxes: it is made smaller.
    const double g = PasteRangeScale(dlg.m_range, BoxSize{150, 300});
    ASSERT_LT(g, 1.0);
    Click(dlg, IDOK);
    UINT nw, nh;
    photo.GetSize(&nw, &nh);
    EXPECT_EQ(nw, static_cast<UINT>(g * pw));
    EXPECT_EQ(nh, static_cast<UINT>(g * ph));
    EXPECT_EQ(dlg.m_range.right, static_cast<LONG>(pw * g));
    owner.DestroyWindow();
}

TEST_F(CollageUiTest, MattingDialogPreselectsBlue)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CMattingDlg dlg(&owner);
    ASSERT_TRUE(dlg.Create(kMattingDialog, &owner));
    dlg.ShowWindow(SW_SHOW);
    // The three radio buttons are checked as one group from IDC_MATTING_RED to IDC_MATTING_GREEN.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_MATTING_RED, IDC_MATTING_GREEN), static_cast<int>(IDC_MATTING_BLUE));
    char text[32] = {};
    dlg.GetDlgItemText(IDOK, text, sizeof text);
    EXPECT_STREQ(text, "Matting");
    Pump();
    SaveGrab(dlg, "collage_matting");
    dlg.CheckRadioButton(IDC_MATTING_RED, IDC_MATTING_GREEN, IDC_MATTING_GREEN);
    Click(dlg, IDOK);
    // m_colour takes the checked button's colour only when OK is pressed.
    EXPECT_EQ(dlg.m_colour, MattingColour::Green);
    owner.DestroyWindow();
}

TEST_F(CollageUiTest, SystemMenuAboutAndDeleteAsks)
{
    auto dlg = Open({});
    ASSERT_TRUE(dlg);
    // The popup hook answers 16 for the system menu, and the test expects that choice to open the
    // About box.
    qlafx::SetPopupMenuHook([](HMENU, QMenu*) { return 16u; });
    m_asked.clear();
    // Alt+Space: bit 29 of lParam is the context code that marks Alt as held for WM_SYSKEYDOWN.
    dlg->SendMessage(WM_SYSKEYDOWN, VK_SPACE, 0x20000000);
    qlafx::SetPopupMenuHook({});
    EXPECT_EQ(m_asked, std::vector<std::string>{"About QuilloCollage"});

    const int item = ItemNamed(*dlg, "Four squares");
    dlg->ListPanel().SelectItem(0, item);
    // Answering IDNO keeps the row and its file; IDYES below removes both.
    m_answers["Are you sure to delete this frame file?"] = IDNO;
    Click(*dlg, IDC_DELETE);
    EXPECT_EQ(dlg->ListPanel().GetItemCount(), 5);
    m_answers["Are you sure to delete this frame file?"] = IDYES;
    Click(*dlg, IDC_DELETE);
    EXPECT_EQ(dlg->ListPanel().GetItemCount(), 4);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "program/Frame/Four squares.mfm"));
    dlg->DestroyWindow();
}

} // namespace
