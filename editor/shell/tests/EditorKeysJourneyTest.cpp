// The editor by the keyboard alone, and files it cannot open: the keys do
// what the menus and dialogs show, and each refusal says its own reason.
#include "editor/adjust/DigitalBeautyDlg.h"
#include "editor/adjust/TransformDlg.h"
#include "editor/retouch/AddFrameDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/SkinEffectDlg.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/FunctionBar.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/retouch/InsTextPage.h"
#include "editor/ui/EffectDlg.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/tests/OddPictures.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr UINT kNoiseReductionCommand = 32799;

class EditorJourneyKeys : public ::testing::Test {
protected:
    bool StartEditor(const std::vector<std::string>& args)
    {
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    // A photo of gentle gradients and some noise, made here.
    std::string MakePhoto(const std::string& path, int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        unsigned seed = 7;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = static_cast<int>((seed >> 24) % 40);
                picture.setPixel(x, y, qRgb((x * 200 / width + noise) % 256, (y * 200 / height + noise) % 256, 90));
            }
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
    double Scale() const { return m_frame->m_view.m_imageView.ViewScale(); }

    journey::Journey m_journey;
    CMainFrame* m_frame = nullptr;
};

// Ctrl+O and a path typed at once: the characters go into the file name,
// and Enter opens exactly that photo, from a first start in the user's
// pictures (here the home folder), never in the program folder.
TEST_F(EditorJourneyKeys, OpenDialogTakesTheTypedPath)
{
    MakePhoto(m_journey.Home() + "DSCN0010.jpg", 64, 48);
    const std::string typed = MakePhoto(m_journey.Home() + "zoom/cut.jpg", 80, 60);
    ASSERT_TRUE(StartEditor({}));
    std::string folder;
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        folder = dynamic_cast<OpenFileDialog*>(d.Dialog())->GetFolder();
        d.journey().Type("zoom/cut.jpg");
        d.journey().Key(Qt::Key_Return);
    });
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(folder, m_journey.Home());
    EXPECT_EQ(std::string(thePhotoDocument.m_path), typed);
    EXPECT_EQ(editorjourney::PhotoWidth(), 80u);
    m_journey.Close();
}

// An underlined letter in an open menu chooses its item: "o" in File opens
// a photo, "t" in Image opens Transform and "l" there turns the photo left.
TEST_F(EditorJourneyKeys, LettersInAnOpenMenuChooseTheirItems)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "wide.png", 90, 40)}));
    bool opened = false;
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        opened = true;
        d.Cancel();
    });
    m_journey.Key(Qt::Key_F10);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "F10 opens the first menu";
    m_journey.Key(Qt::Key_O);
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(opened);

    m_journey.Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+I opens Image";
    m_journey.Key(Qt::Key_T);
    m_journey.Key(Qt::Key_L);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menus closed";
    EXPECT_EQ(editorjourney::PhotoWidth(), 40u) << "turned left";
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Left");
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// The View menu's Alt+A and Alt+F are Actual Size and Best Fit, not the
// Acquire and File menus whose letters they share.
TEST_F(EditorJourneyKeys, ViewKeysWinOverMenuLetters)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "large.png", 1800, 1400)}));
    const double fitted = Scale();
    ASSERT_LT(fitted, 0.9) << "the photo opens fitted to the window";
    m_journey.Key(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
    EXPECT_NEAR(Scale(), 1.0, 0.01) << "actual size";
    m_journey.Key(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
    EXPECT_NEAR(Scale(), fitted, 0.01) << "best fit";
    m_journey.Close();
}

// Files that do not open say their own reason, the too big one its name.
TEST_F(EditorJourneyKeys, FilesThatCannotOpenSayTheirOwnReason)
{
    const std::string dir = m_journey.Folder() + "odd/";
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    ASSERT_TRUE(oddpictures::WriteFloatTiff(dir + "float.tif", 3));
    const std::string notSupported = "this kind of picture is not supported.";
    const std::string damaged = "the file is damaged or incomplete.";
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        {write("twelve.jpg", oddpictures::Jpeg12Bit()), notSupported},
        {dir + "float.tif", notSupported},
        {write("nomap.tga", oddpictures::TgaWithoutMap()), damaged},
        {write("nosize.tga", oddpictures::TgaOfNoSize()), damaged},
        {write("huge.pcx", oddpictures::PcxOfSide(65536)), ""},
        {write("scans.jpg", oddpictures::JpegOfManyScans()), "the progressive JPEG has too many scans."},
    };
    ASSERT_TRUE(StartEditor({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = c.said.empty() ? "Can not open file, too big image size:\n" + c.path
                                                    : "Can not open file \"" + c.path + "\":\n" + c.said;
        m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
            d.Type(IDC_OPEN_NAME, c.path);
            d.Ok();
        });
        m_journey.OnMessage(IDOK, expected);
        m_journey.Key(Qt::Key_O, Qt::ControlModifier);
        m_journey.ExpectAllAnswered();
        ASSERT_FALSE(m_journey.Messages().empty());
        EXPECT_EQ(m_journey.Messages().back().text, expected);
        EXPECT_FALSE(thePhotoDocument.IsLoaded());
    }
    m_journey.Close();
}

// Tab through Noise Reduction: every stop it reaches looks otherwise than
// a Tab earlier, and the one it left looks otherwise than while it had the
// focus, so the keyboard's place is always seen and never shown twice.
TEST_F(EditorJourneyKeys, NoiseReductionShowsWhereEachTabStops)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "noisy.png", 120, 90)}));
    std::vector<UINT> reached;
    m_journey.OnDialog("Noise Reduction", [&](journey::DialogDriver& d) {
        ASSERT_TRUE(d.journey().WaitUntil([&] { return ::GetFocus() == d.Item(IDOK); }, "OK has the focus"));
        for (int i = 0; i < 8; ++i) {
            const HWND left = ::GetFocus();
            const QImage leftBefore = m_journey.Pixels(left);
            const HWND next = ::GetNextDlgTabItem(d.Hwnd(), left, FALSE);
            const QImage nextBefore = m_journey.Pixels(next);
            d.journey().Key(Qt::Key_Tab);
            ASSERT_EQ(::GetFocus(), next);
            reached.push_back(static_cast<UINT>(::GetDlgCtrlID(next)));
            EXPECT_NE(m_journey.Pixels(next), nextBefore) << "control " << reached.back() << " shows the focus";
            EXPECT_NE(m_journey.Pixels(left), leftBefore)
                << "control " << ::GetDlgCtrlID(left) << " no longer shows the focus";
        }
        d.Cancel();
    });
    m_journey.Key(Qt::Key_N, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(std::unique(reached.begin(), reached.end()) - reached.begin(), 6) << "six stops, round and on";
    m_journey.Close();
}

// The keyboard alone adds a text: F6 or Tab takes it from the photo into
// the tool bar, which marks the button it is on; the arrows go along to "Add
// text", Return opens it; Tab reaches the text box, the words are typed,
// and Tab and Return apply them.
TEST_F(EditorJourneyKeys, TabIntoTheToolBarAddsATextByKeys)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "plain.png", 160, 120)}));
    CToolBar& bar = m_frame->m_toolBar;
    const QImage before = m_journey.Pixels(bar.m_hWnd);
    // F6 goes to the bar, on to the function bar and back to the photo, as
    // on the desktop.
    const HWND photo = ::GetFocus();
    m_journey.Key(Qt::Key_F6);
    EXPECT_EQ(::GetFocus(), bar.m_hWnd) << "F6 reached the tool bar";
    m_journey.Key(Qt::Key_F6);
    EXPECT_EQ(::GetParent(::GetFocus()), m_frame->m_view.m_funcBar.m_hWnd) << "F6 reached the function bar";
    m_journey.Key(Qt::Key_F6);
    EXPECT_EQ(::GetFocus(), photo) << "F6 went back to the photo";
    for (int i = 0; i < 10 && ::GetFocus() != bar.m_hWnd; ++i)
        m_journey.Key(Qt::Key_Tab);
    ASSERT_EQ(::GetFocus(), bar.m_hWnd) << "Tab reached the tool bar";
    EXPECT_NE(m_journey.Pixels(bar.m_hWnd), before) << "the button under the keyboard is marked";
    const auto hotCommand = [&] {
        TBBUTTON button{};
        bar.SendMessage(TB_GETBUTTON, static_cast<WPARAM>(bar.SendMessage(TB_GETHOTITEM)),
                        reinterpret_cast<LPARAM>(&button));
        return static_cast<UINT>(button.idCommand);
    };
    std::vector<UINT> passed{hotCommand()};
    for (int i = 0; i < 12 && passed.back() != editorjourney::kInsertTextCommand; ++i) {
        const QImage last = m_journey.Pixels(bar.m_hWnd);
        m_journey.Key(Qt::Key_Right);
        passed.push_back(hotCommand());
        EXPECT_NE(m_journey.Pixels(bar.m_hWnd), last) << "the mark moved to " << passed.back();
    }
    ASSERT_EQ(passed.back(), editorjourney::kInsertTextCommand) << "the arrows reached Add text";
    m_journey.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        d.journey().WaitUntil([] { return ::GetFocus() != nullptr; }, "a control of the sheet has the keys");
        for (int i = 0; i < 30 && ::GetDlgCtrlID(::GetFocus()) != IDC_TEXT_EDIT; ++i)
            d.journey().Key(Qt::Key_Tab);
        d.journey().Key(Qt::Key_A, Qt::ControlModifier);
        d.journey().Type("Hello");
        char typed[16] = {};
        ::GetWindowText(::GetFocus(), typed, sizeof typed);
        EXPECT_STREQ(typed, "Hello") << "the words went into the text box";
        // Return makes a new line in the box: Tab leaves it first.
        d.journey().Key(Qt::Key_Tab);
        d.journey().Key(Qt::Key_Return);
    });
    m_journey.Key(Qt::Key_Return);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Insert Text");
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// The function bar by keys alone: F6 goes into it, the arrows move a dotted
// frame along its buttons, Return on Transform opens the Transform dialog and
// on a menu button drops its menu, and Space on the compact switch makes the
// bar compact; Esc gives the keys back to the photo.
TEST_F(EditorJourneyKeys, FunctionBarIsWorkedByKeys)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "bar.png", 160, 120)}));
    CFunctionBar& bar = m_frame->m_view.m_funcBar;
    // The bar with its buttons, as the screen shows it.
    const auto picture = [&] {
        m_journey.Pixels(bar.m_hWnd);
        return qlafx::WidgetOf(bar.m_hWnd)->grab().toImage();
    };
    const QImage atRest = picture();
    const HWND photo = ::GetFocus();
    const auto focused = [] { return static_cast<UINT>(::GetDlgCtrlID(::GetFocus())); };
    const auto intoBar = [&] {
        for (int i = 0; i < 3 && ::GetParent(::GetFocus()) != bar.m_hWnd; ++i)
            m_journey.Key(Qt::Key_F6);
        return ::GetParent(::GetFocus()) == bar.m_hWnd;
    };
    ASSERT_TRUE(intoBar()) << "F6 reached the function bar";
    QImage last = picture();
    EXPECT_NE(last, atRest) << "the button under the keyboard is marked";
    std::vector<UINT> passed{focused()};
    for (int i = 0; i < 12 && passed.back() != CFunctionBar::kTransformMenu; ++i) {
        m_journey.Key(Qt::Key_Down);
        passed.push_back(focused());
        const QImage now = picture();
        EXPECT_NE(now, last) << "the mark moved to " << passed.back();
        EXPECT_NE(now, atRest) << "the mark shows on " << passed.back();
        last = now;
    }
    ASSERT_EQ(passed.back(), CFunctionBar::kTransformMenu) << "the arrows reached Transform's menu";
    EXPECT_NE(std::find(passed.begin(), passed.end(), CFunctionBar::kTransform), passed.end());

    // The menu drops as a click drops it: Rotate Left is chosen from it.
    m_journey.OnPopupMenu(editorjourney::kRotateLeft);
    m_journey.Key(Qt::Key_Return);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Left");

    m_journey.Key(Qt::Key_Up);
    ASSERT_EQ(focused(), CFunctionBar::kTransform);
    bool shown = false;
    m_journey.OnDialog("Transform", [&](journey::DialogDriver& d) {
        shown = ::IsWindowVisible(d.Hwnd());
        d.Cancel();
    });
    m_journey.Key(Qt::Key_Return);
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(shown) << "Return opened the Transform dialog";
    // The dialog gave the keys back to the photo; F6 finds the bar where it left it.
    ASSERT_TRUE(intoBar());
    ASSERT_EQ(focused(), CFunctionBar::kTransform);

    // The compact switch stands above Transform; Space presses it.
    m_journey.Key(Qt::Key_Up);
    ASSERT_EQ(focused(), CFunctionBar::kToCompact);
    m_journey.Key(Qt::Key_Space);
    RECT place{};
    bar.GetClientRect(&place);
    EXPECT_EQ(place.right, CFunctionBar::kCompactWidth) << "the bar is compact";
    EXPECT_FALSE(::IsWindowVisible(bar.m_transform.m_hWnd)) << "the large buttons are gone";
    EXPECT_EQ(focused(), CFunctionBar::kToNormal) << "the keys stay on the switch back";

    m_journey.Key(Qt::Key_Escape);
    EXPECT_EQ(::GetFocus(), photo) << "Esc gave the keys back to the photo";
    // Tab reaches the bar too, on the button the keys were last on; the bar
    // is one stop, as a tool bar is.
    for (int i = 0; i < 3 && ::GetParent(::GetFocus()) != bar.m_hWnd; ++i)
        m_journey.Key(Qt::Key_Tab);
    EXPECT_EQ(focused(), CFunctionBar::kToNormal) << "Tab reached the function bar";
    m_journey.Key(Qt::Key_Tab);
    EXPECT_NE(::GetParent(::GetFocus()), bar.m_hWnd) << "the next Tab left it";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// Once round a dialog's Tab stops from the one that has the keys: every
// Tab changes what the dialog shows, and the stop it reaches looks
// otherwise than before it had the focus. reached, when given, gets the
// ids of the stops.
void EveryTabStopShows(journey::Journey& j, journey::DialogDriver& d, std::vector<UINT>* reached = nullptr)
{
    ASSERT_TRUE(j.WaitUntil([] { return ::GetFocus() != nullptr; }, "a control has the keys"));
    QWidget* dialog = qlafx::WidgetOf(d.Hwnd());
    const HWND first = ::GetFocus();
    QImage last = dialog->grab().toImage();
    for (int stops = 0; stops < 60; ++stops) {
        const HWND next = ::GetNextDlgTabItem(d.Hwnd(), ::GetFocus(), FALSE);
        const QImage nextBefore = j.Pixels(next);
        j.Key(Qt::Key_Tab);
        ASSERT_EQ(::GetFocus(), next);
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(next));
        if (reached)
            reached->push_back(id);
        const QImage now = dialog->grab().toImage();
        EXPECT_NE(now, last) << "the Tab to control " << id << " changed nothing";
        EXPECT_NE(j.Pixels(next), nextBefore) << "control " << id << " shows the focus";
        last = now;
        if (next == first)
            break;
    }
    EXPECT_EQ(::GetFocus(), first) << "the Tabs went round";
    d.Cancel();
}

// Insert Text (the tool bar's "Add text"), Digital Beauty (Image,
// Enhancement) and Color Theme (Ctrl+E), each opened and gone round by keys.
TEST_F(EditorJourneyKeys, TextBeautyAndThemeShowWhereEachTabStops)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "stops.png", 160, 120)}));
    const auto goRound = [this](journey::DialogDriver& d) { EveryTabStopShows(m_journey, d); };
    CToolBar& bar = m_frame->m_toolBar;
    m_journey.Key(Qt::Key_F6);
    ASSERT_EQ(::GetFocus(), bar.m_hWnd);
    const auto hotCommand = [&] {
        TBBUTTON button{};
        bar.SendMessage(TB_GETBUTTON, static_cast<WPARAM>(bar.SendMessage(TB_GETHOTITEM)),
                        reinterpret_cast<LPARAM>(&button));
        return static_cast<UINT>(button.idCommand);
    };
    for (int i = 0; i < 12 && hotCommand() != editorjourney::kInsertTextCommand; ++i)
        m_journey.Key(Qt::Key_Right);
    ASSERT_EQ(hotCommand(), editorjourney::kInsertTextCommand);
    m_journey.OnDialog("Insert Text", goRound);
    m_journey.Key(Qt::Key_Return);
    m_journey.ExpectAllAnswered();

    m_journey.OnDialog("Digital Beauty", goRound);
    m_journey.Key(Qt::Key_I, Qt::AltModifier);
    m_journey.Key(Qt::Key_H);
    m_journey.Key(Qt::Key_D);
    m_journey.ExpectAllAnswered();

    m_journey.OnDialog("Color Theme", goRound);
    m_journey.Key(Qt::Key_E, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File") << "every dialog was cancelled";
    m_journey.Close();
}

// Tab until the control of that id has the keys; false when it never does.
bool TabTo(journey::DialogDriver& d, UINT id)
{
    for (int i = 0; i < 30 && ::GetFocus() != d.Item(id); ++i)
        d.journey().Key(Qt::Key_Tab);
    return ::GetFocus() == d.Item(id);
}

// The picture turned a quarter clockwise.
QImage TurnedRight(const QImage& picture)
{
    QImage turned(picture.height(), picture.width(), picture.format());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            turned.setPixel(picture.height() - 1 - y, x, picture.pixel(x, y));
    return turned;
}

// Transform (Alt+I, T, Return) by the keys alone: Tab reaches Rotate Right
// and Space turns the work copy, Tab reaches OK and Return makes the turn
// the photo's, one step. Then, after a click into the preview, Space on
// the first button turns the copy again; the crop tool by Space, a click
// into its box and Tab out of it, Esc leaves the box and Esc cancels: the
// photo stays as it was.
TEST_F(EditorJourneyKeys, TransformIsWorkedByKeys)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "turn.png", 90, 40)}));
    const QImage before = editorjourney::DocumentPicture();
    const auto openTransform = [this] {
        m_journey.Key(Qt::Key_I, Qt::AltModifier);
        m_journey.Key(Qt::Key_T);
        m_journey.Key(Qt::Key_Return);
    };
    m_journey.OnDialog("Transform", [&](journey::DialogDriver& d) {
        auto* transform = dynamic_cast<CTransformDlg*>(d.Dialog());
        ASSERT_NE(transform, nullptr);
        ASSERT_TRUE(d.journey().WaitUntil([] { return ::GetFocus() != nullptr; }, "a control has the keys"));
        ASSERT_TRUE(TabTo(d, IDC_ROTATE_RIGHT));
        d.journey().Key(Qt::Key_Space);
        EXPECT_EQ(transform->transformChanged, 1) << "Space turned the work copy";
        ASSERT_TRUE(TabTo(d, IDOK));
        d.journey().Key(Qt::Key_Return);
    });
    openTransform();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Transform");
    const QImage turned = editorjourney::DocumentPicture();
    EXPECT_EQ(turned, TurnedRight(before)) << "the photo is turned right";

    m_journey.OnDialog("Transform", [&](journey::DialogDriver& d) {
        auto* transform = dynamic_cast<CTransformDlg*>(d.Dialog());
        ASSERT_NE(transform, nullptr);
        ASSERT_TRUE(d.journey().WaitUntil([] { return ::GetFocus() != nullptr; }, "a control has the keys"));
        const RECT drawn = transform->GetDrawnRect();
        d.journey().Click(d.Hwnd(), POINT{(drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2});
        EXPECT_EQ(::GetFocus(), d.Item(IDC_ROTATE_LEFT)) << "the first stop keeps the keys";
        d.journey().Key(Qt::Key_Space);
        EXPECT_EQ(transform->transformChanged, 1) << "Space after a click turned the work copy";
        ASSERT_TRUE(TabTo(d, IDC_CROP_TOOL));
        d.journey().Key(Qt::Key_Space);
        ASSERT_EQ(transform->cropMode, 1) << "Space on the crop tool shows the box";
        const HWND view = transform->cropView.m_hWnd;
        d.journey().Click(view);
        ASSERT_EQ(::GetFocus(), view) << "the click gave the box the keys";
        d.journey().Key(Qt::Key_Tab);
        EXPECT_NE(::GetFocus(), view) << "Tab left the box";
        EXPECT_TRUE(::GetWindowLong(::GetFocus(), GWL_STYLE) & WS_TABSTOP);
        d.journey().Key(Qt::Key_Escape);
        EXPECT_EQ(transform->cropMode, 0) << "Esc left the box";
        ASSERT_TRUE(::IsWindowVisible(d.Hwnd()));
        d.journey().Key(Qt::Key_Escape);
    });
    openTransform();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Transform") << "Esc cancelled";
    EXPECT_EQ(editorjourney::DocumentPicture(), turned);
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// Each Tab stop of Transform shows the keyboard's place.
TEST_F(EditorJourneyKeys, TransformShowsWhereEachTabStops)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "stops.png", 160, 120)}));
    m_journey.OnDialog("Transform", [this](journey::DialogDriver& d) { EveryTabStopShows(m_journey, d); });
    m_journey.Key(Qt::Key_I, Qt::AltModifier);
    m_journey.Key(Qt::Key_T);
    m_journey.Key(Qt::Key_Return);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// Frame and Signature and the Open dialog: every Tab stop, their flat
// picture buttons too, shows the keyboard's place.
TEST_F(EditorJourneyKeys, FrameAndOpenDialogsShowWhereEachTabStops)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "stops.png", 160, 120)}));
    std::vector<UINT> reached;
    const auto goRound = [&](journey::DialogDriver& d) { EveryTabStopShows(m_journey, d, &reached); };
    m_journey.OnDialog("Frame and Signature", goRound);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kAddFrameCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_NE(std::find(reached.begin(), reached.end(), IDC_FRAME_ICON), reached.end());

    reached.clear();
    m_journey.OnDialog("Open File", goRound);
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    for (UINT id : {IDC_OPEN_UP, IDC_OPEN_VIEW, IDC_OPEN_RAW})
        EXPECT_NE(std::find(reached.begin(), reached.end(), id), reached.end()) << "Tab reached " << id;
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// Sci-fi's parameter grid by keys: Tab brings the keys into it (Radius's
// "..."), Down goes to Amount and on to "process color", a typed "f" and
// Return take "false", Left takes "true" back; Up goes to Amount, Space
// opens its slider, Right twice and Return take 52; each value reaches the
// preview. Tab leaves the grid, and Return on OK applies the effect.
TEST_F(EditorJourneyKeys, ParameterGridIsWorkedByKeys)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "grid.png", 120, 90)}));
    const UINT sciFi = editorjourney::PluginCommand("Sci-fi");
    if (!sciFi)
        GTEST_SKIP() << "the Sci-fi plug-in is not built";
    m_journey.OnDialog("Sci-fi", [&](journey::DialogDriver& d) {
        auto* effect = dynamic_cast<CEffectDlg*>(d.Dialog());
        ASSERT_NE(effect, nullptr);
        CParamGridCtrl& grid = effect->grid;
        // The preview made from the values, once its job has ended.
        const auto preview = [&](const std::string& values) {
            EXPECT_TRUE(m_journey.WaitUntil(
                [&] { return effect->valueText == values && !effect->JobPending() && !effect->rerunPending; },
                "the preview of " + values));
            return journey::PictureOf(effect->result);
        };
        QImage shown = preview("'Radius'='64';'Amount'='50';'process color'='0';");
        const auto inGrid = [&] { return ::GetFocus() && ::IsChild(grid.m_hWnd, ::GetFocus()); };
        for (int i = 0; i < 20 && !inGrid(); ++i)
            m_journey.Key(Qt::Key_Tab);
        ASSERT_TRUE(inGrid()) << "Tab reached the grid";
        EXPECT_EQ(grid.m_selected, 0);
        m_journey.Key(Qt::Key_Down);
        EXPECT_EQ(grid.m_selected, 1) << "Down went to Amount";
        m_journey.Key(Qt::Key_Down);
        ASSERT_EQ(grid.m_selected, 2) << "Down went to process color";
        ASSERT_EQ(::GetFocus(), grid.m_combo.m_hWnd);
        m_journey.Type("f");
        m_journey.Key(Qt::Key_Return);
        ASSERT_TRUE(::IsWindowVisible(d.Hwnd())) << "Return took the value, not OK";
        QImage now = preview("'Radius'='64';'Amount'='50';'process color'='1';");
        EXPECT_NE(now, shown) << "the typed choice reached the preview";
        shown = now;
        m_journey.Key(Qt::Key_Left);
        now = preview("'Radius'='64';'Amount'='50';'process color'='0';");
        EXPECT_NE(now, shown) << "Left's choice reached the preview";
        shown = now;

        m_journey.Key(Qt::Key_Up);
        ASSERT_EQ(grid.m_selected, 1) << "Up went back to Amount";
        ASSERT_EQ(::GetFocus(), grid.m_button.m_hWnd) << "its \"...\" has the keys";
        m_journey.OnDialog("Amount", [&](journey::DialogDriver& slider) {
            ASSERT_TRUE(m_journey.WaitUntil([] { return ::GetFocus() != nullptr; }, "the slider has the keys"));
            m_journey.Key(Qt::Key_Right);
            m_journey.Key(Qt::Key_Right);
            m_journey.Key(Qt::Key_Return);
            EXPECT_FALSE(::IsWindow(slider.Hwnd()) && ::IsWindowVisible(slider.Hwnd())) << "Return closed it";
        });
        m_journey.Key(Qt::Key_Space);
        m_journey.ExpectAllAnswered();
        now = preview("'Radius'='64';'Amount'='52';'process color'='0';");
        EXPECT_NE(now, shown) << "the slider's value reached the preview";

        m_journey.Key(Qt::Key_Tab);
        EXPECT_FALSE(inGrid()) << "Tab left the grid";
        ASSERT_TRUE(TabTo(d, IDOK));
        m_journey.Key(Qt::Key_Return);
    });
    m_journey.Command(sciFi);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Sci-fi");
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// A choice typed into the grid and left by a mouse click on OK, without
// Return: the effect is applied with it, not with the value shown before.
TEST_F(EditorJourneyKeys, ParameterGridTakesATypedChoiceWhenOkIsClicked)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "grid.png", 120, 90)}));
    const UINT sciFi = editorjourney::PluginCommand("Sci-fi");
    if (!sciFi)
        GTEST_SKIP() << "the Sci-fi plug-in is not built";
    QImage before;
    m_journey.OnDialog("Sci-fi", [&](journey::DialogDriver& d) {
        auto* effect = dynamic_cast<CEffectDlg*>(d.Dialog());
        ASSERT_NE(effect, nullptr);
        CParamGridCtrl& grid = effect->grid;
        const std::string values = "'Radius'='64';'Amount'='50';'process color'='0';";
        ASSERT_TRUE(m_journey.WaitUntil(
            [&] { return effect->valueText == values && !effect->JobPending() && !effect->rerunPending; },
            "the preview of " + values));
        before = journey::PictureOf(effect->result);
        const CRect label = grid.LabelRect(2);
        m_journey.Click(grid.m_hWnd, {(label.left + label.right) / 2, (label.top + label.bottom) / 2});
        ASSERT_EQ(::GetFocus(), grid.m_combo.m_hWnd) << "a click on process color opened its list";
        m_journey.Type("f");
        d.Click(IDOK);
    });
    m_journey.Command(sciFi);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Sci-fi");
    EXPECT_NE(journey::PictureOf(thePhotoDocument.m_image), before) << "the photo took the typed choice";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// Digital Beauty's versions are chosen by keys: in step 2 Tab reaches
// "More bright" (the dotted frame shows on it) and Space chooses it, Right
// goes on to "More pink" and Return chooses that; Tab and Return go on. In
// step 3 the arrows reach "Cleaned more" and Space chooses it; "&Finish"
// makes it the photo.
TEST_F(EditorJourneyKeys, DigitalBeautyVersionsAreChosenByKeys)
{
    ASSERT_TRUE(StartEditor({MakePhoto(m_journey.Folder() + "face.png", 120, 90)}));
    const QImage before = editorjourney::DocumentPicture();
    const auto focusedId = [] { return static_cast<UINT>(::GetDlgCtrlID(::GetFocus())); };
    m_journey.OnDialog("Digital Beauty", [](journey::DialogDriver& d) { d.Click(IDC_CLICK_NEXT); });
    int skinTone = -1;
    m_journey.OnDialog("Digital Beauty", [&](journey::DialogDriver& d) {
        auto* step = dynamic_cast<CDigitalBeautyDlg*>(d.Dialog());
        ASSERT_NE(step, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil(
            [&] { return !step->IsRunning() && step->VariantReady(1) && step->VariantReady(2) && step->VariantReady(3); },
            "the three versions"));
        const HWND bright = d.Item(IDC_BEAUTY_VIEW_FIRST + 1);
        const QImage unfocused = m_journey.Pixels(bright);
        ASSERT_TRUE(TabTo(d, IDC_BEAUTY_VIEW_FIRST + 1));
        EXPECT_NE(m_journey.Pixels(bright), unfocused) << "the focus shows on \"More bright\"";
        m_journey.Key(Qt::Key_Space);
        EXPECT_EQ(step->m_variantChoice, 1);
        EXPECT_TRUE(step->m_views[1].m_selected);
        m_journey.Key(Qt::Key_Right);
        EXPECT_EQ(focusedId(), IDC_BEAUTY_VIEW_FIRST + 2) << "Right went on to \"More pink\"";
        m_journey.Key(Qt::Key_Return);
        EXPECT_EQ(step->m_variantChoice, 2);
        ASSERT_TRUE(::IsWindowVisible(d.Hwnd())) << "Return chose the version";
        skinTone = step->m_variantChoice;
        ASSERT_TRUE(TabTo(d, IDOK));
        m_journey.Key(Qt::Key_Return);
    });
    QImage chosen;
    m_journey.OnDialog("Digital Beauty", [&](journey::DialogDriver& d) {
        auto* step = dynamic_cast<CSkinEffectDlg*>(d.Dialog());
        ASSERT_NE(step, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil(
            [&] { return !step->IsRunning() && step->VariantReady(1) && step->VariantReady(2) && step->VariantReady(3); },
            "the three versions"));
        ASSERT_TRUE(TabTo(d, IDC_SKIN_VIEW_FIRST));
        for (int i = 0; i < 4 && focusedId() != IDC_SKIN_VIEW_FIRST + 3; ++i)
            m_journey.Key(Qt::Key_Down);
        ASSERT_EQ(focusedId(), IDC_SKIN_VIEW_FIRST + 3) << "the arrows reached \"Cleaned more\"";
        m_journey.Key(Qt::Key_Space);
        ASSERT_EQ(step->m_selected, 3);
        chosen = journey::PictureOf(step->m_variants[2]);
        ASSERT_TRUE(TabTo(d, IDOK));
        m_journey.Key(Qt::Key_Return);
    });
    m_journey.Key(Qt::Key_I, Qt::AltModifier);
    m_journey.Key(Qt::Key_H);
    m_journey.Key(Qt::Key_D);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(skinTone, 2);
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Digital Beauty");
    EXPECT_NE(editorjourney::DocumentPicture(), before);
    EXPECT_EQ(editorjourney::DocumentPicture(), chosen) << "the photo is \"Cleaned more\"";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

} // namespace
