// The editor's dialogs as a person meets them: what they draw, where their
// buttons are, and what their previews show while they work.
#include "editor/adjust/DynamicRangeDlg.h"
#include "editor/adjust/TransformDlg.h"
#include "editor/adjust/WhatsWrongDlg.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AlgorithmThread.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <chrono>
#include <thread>

namespace {

using editorjourney::kCameraPhoto;
constexpr UINT kTransformCommand = 32810;
constexpr UINT kByProblemCommand = 32816;
constexpr UINT kDynamicRangeCommand = 32849;

// A press at from, the pointer moved to to in a few steps, and the release.
void Drag(journey::Journey& j, HWND hwnd, POINT from, POINT to)
{
    editorjourney::Mouse(hwnd, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k)
        editorjourney::Mouse(hwnd, QEvent::MouseMove, {from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4},
              Qt::LeftButton);
    editorjourney::Mouse(hwnd, QEvent::MouseButtonRelease, to, Qt::NoButton);
    j.WaitIdle();
}

class EditorJourneyDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photo = journey::CorpusFile(kCameraPhoto);
        if (m_photo.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_frame = editorjourney::StartEditor(m_journey, {m_photo});
        ASSERT_NE(m_frame, nullptr);
    }

    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// A second box dragged after Esc shows that box, not the one before.
TEST_F(EditorJourneyDialogs, TransformShowsTheCropBoxJustDrawn)
{
    m_journey.OnDialog("Transform", [&](journey::DialogDriver& d) {
        auto* dialog = static_cast<CTransformDlg*>(d.Dialog());
        const RECT drawn = dialog->GetDrawnRect();
        ASSERT_GT(drawn.right - drawn.left, 200);
        Drag(m_journey, d.Hwnd(), {drawn.left + 20, drawn.top + 20}, {drawn.right - 40, drawn.bottom - 40});
        ASSERT_TRUE(dialog->cropMode);
        m_journey.Key(Qt::Key_Escape);
        ASSERT_FALSE(dialog->cropMode);

        Drag(m_journey, d.Hwnd(), {drawn.left + 50, drawn.top + 50}, {drawn.left + 150, drawn.top + 120});
        ASSERT_TRUE(dialog->cropMode);
        const HWND view = dialog->cropView.m_hWnd;
        const QImage shown = m_journey.Pixels(view);
        ::RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(shown, m_journey.Pixels(view)) << "the crop view shows the box it holds";
        RECT box{};
        dialog->cropView.GetSelection(&box);
        EXPECT_LT(box.right - box.left, static_cast<int>(editorjourney::PhotoWidth()) / 2) << "the small box is the one held";
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kTransformCommand));
    m_journey.ExpectAllAnswered();
}

// Image > By problem opens on "What's wrong?" with its problems, not with
// the other tab's list; the tabs switch the two.
TEST_F(EditorJourneyDialogs, ByProblemOpensOnItsFirstTab)
{
    m_journey.OnDialog("", [&](journey::DialogDriver& d) {
        auto* dialog = static_cast<CWhatsWrongDlg*>(d.Dialog());
        const HWND list = d.Item(IDC_WIZARD_FEATURES);
        const HWND problem = dialog->m_problems[0].m_hWnd;
        EXPECT_FALSE(::IsWindowVisible(list)) << "the other tab's list is hidden";
        EXPECT_TRUE(::IsWindowVisible(problem));
        RECT second{};
        ASSERT_TRUE(dialog->m_tab.GetItemRect(1, &second));
        m_journey.Click(dialog->m_tab.m_hWnd, {(second.left + second.right) / 2, (second.top + second.bottom) / 2});
        EXPECT_TRUE(::IsWindowVisible(list));
        EXPECT_FALSE(::IsWindowVisible(problem));
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kByProblemCommand));
    m_journey.ExpectAllAnswered();
}

// The lines a menu draws across itself between its groups: runs of rows
// past the icon column mostly darker than the menu's colour and than the
// light frame of the chosen item.
int SeparatorLines(const QImage& menu)
{
    const QImage img = menu.convertToFormat(QImage::Format_RGB32);
    const int x0 = 40, x1 = img.width() - 10;
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            dark += qGray(row[x]) < 175;
        const bool line = x1 > x0 && dark * 10 >= (x1 - x0) * 8;
        lines += line && !inLine;
        inLine = line;
    }
    return lines;
}

// Alt+I opens the Image menu: its two groups' separators are drawn.
TEST_F(EditorJourneyDialogs, MenuShowsItsSeparators)
{
    m_journey.Key(Qt::Key_I, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the Image menu is open";
    EXPECT_EQ(SeparatorLines(menu->grab().toImage()), 2);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu, &esc);
    m_journey.WaitIdle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// What a window's surface holds now, drawn without handling anything else
// that is waiting (a job's end notice among it).
QImage SurfaceNow(HWND hwnd)
{
    ::UpdateWindow(hwnd);
    const QImage* surface = qlafx::SurfaceOfWindow(hwnd);
    return surface ? surface->copy() : QImage();
}

// Enhance Dynamic Range: once its run has moved on, the result preview
// shows the rows done, before the run's end is handled, and they are the
// result's own pixels.
TEST_F(EditorJourneyDialogs, DynamicRangePreviewFillsInAsItRuns)
{
    m_journey.OnDialog("Enhance Dynamic Range", [&](journey::DialogDriver& d) {
        auto* dialog = static_cast<CDynamicRangeDlg*>(d.Dialog());
        ASSERT_TRUE(m_journey.WaitUntil([&] { return !dialog->JobPending(); }, "the first preview"));
        const HWND preview = dialog->resultView.m_hWnd;
        const QImage before = SurfaceNow(preview);

        // The shadow amount raised by a key: a run starts; the window does
        // nothing else until the run is done, as when it is busy drawing.
        const HWND slider = d.Item(IDC_DYNAMIC_SHADOW);
        const LRESULT shadow = ::SendMessage(slider, TBM_GETPOS, 0, 0);
        ::SetFocus(slider);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(focus, &key);
        }
        ASSERT_GT(::SendMessage(slider, TBM_GETPOS, 0, 0), shadow) << "End moved the slider";
        ASSERT_TRUE(dialog->JobPending()) << "the key started a run";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (theAlgorithmThread.IsBusy() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(theAlgorithmThread.IsBusy());

        // The run's notice of 90 percent, as the thread posts it.
        dialog->SendMessage(WM_ALGORITHM_NOTIFY, 0, 90);
        ASSERT_TRUE(dialog->JobPending()) << "its end is not handled yet";
        const QImage during = SurfaceNow(preview);
        EXPECT_NE(during, before) << "the preview shows the rows done";

        ASSERT_TRUE(m_journey.WaitUntil([&] { return !dialog->JobPending(); }, "the run's end"));
        EXPECT_EQ(m_journey.Pixels(preview), during) << "they were the result's pixels";
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(kDynamicRangeCommand));
    m_journey.ExpectAllAnswered();
}

}  // namespace
