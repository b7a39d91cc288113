// The editor's message boxes on a real screen: the window manager frames
// them as dialogs of the editor and draws their whole caption.
#include "editor/shell/tests/EditorJourneySupport.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/X11TestSupport.h"

#include <QImage>
#include <QProcess>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

using namespace x11test;

// A property of the window as xprop prints it.
std::string Property(QWidget* w, const char* name)
{
    QProcess tool;
    tool.start("xprop", {"-id", QString::number(w->winId()), name});
    if (!tool.waitForFinished(30000))
        return {};
    return tool.readAllStandardOutput().toStdString();
}

// The window's title bar as the screen shows it: the frame's top band.
QImage TitleBar(QWidget* w)
{
    const QRect client = ServerClientRect(w);
    const QMargins frame = ServerFrameMargins(w);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, client.left() - frame.left(), client.top() - frame.top(),
                     client.width() + frame.left() + frame.right(), frame.top())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The caption as a title bar draws it: from the first to the last column,
// between the bar's icon and its buttons (a square of the bar's height each
// at most), that is not the bar's plain background, the column seen most.
QImage CaptionOf(const QImage& bar)
{
    const int h = bar.height(), from = h + 2, to = bar.width() - 3 * h;
    auto column = [&](int x) {
        QByteArray pixels;
        for (int y = 0; y < h; ++y) {
            const QRgb p = bar.pixel(x, y);
            pixels.append(reinterpret_cast<const char*>(&p), sizeof p);
        }
        return pixels;
    };
    std::map<QByteArray, int> seen;
    for (int x = from; x < to; ++x)
        ++seen[column(x)];
    if (seen.empty())
        return {};
    const QByteArray plain =
        std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        if (column(x) != plain) {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? QImage() : bar.copy(first, 0, last - first + 1, h);
}

// The title bar once drawing has settled: two grabs alike, width as asked,
// a caption drawn (a loaded window manager frames the box before it
// writes the title).
QImage SettledTitleBar(QWidget* w, int width)
{
    QImage last;
    const bool settled = PumpUntil([&] {
        const QImage now = TitleBar(w);
        const bool same = now.width() == width && now == last && !CaptionOf(now).isNull();
        last = now;
        return same;
    });
    return settled ? last : QImage();
}

// A file on the command line that is no photo: the short box that says so is
// a dialog of the editor (transient, offering no maximise) and its title
// bar shows the caption as a far wider box shows it, not cut short.
TEST(EditorJourneyCaption, AMessageBoxShowsItsWholeCaption)
{
    journey::Journey j;
    std::string transient, type, actions;
    QImage natural, wide;
    const std::string notes = j.Home() + "notes.jpg";
    std::ofstream(notes) << "not a photo";
    j.OnMessageBox("not supported", [&](journey::DialogDriver& d) {
        QWidget* box = qlafx::WidgetOf(d.Hwnd());
        ASSERT_TRUE(WaitManaged(box));
        transient = Property(box, "WM_TRANSIENT_FOR");
        type = Property(box, "_NET_WM_WINDOW_TYPE");
        actions = Property(box, "_NET_WM_ALLOWED_ACTIONS");
        const QMargins frame = ServerFrameMargins(box);
        const int width = ServerClientRect(box).width() + frame.left() + frame.right();
        natural = SettledTitleBar(box, width);
        SaveScreenshot("message-box-caption");
        // Wider by far, the caption has all the room it could want.
        RECT outer{};
        ::GetWindowRect(d.Hwnd(), &outer);
        ::SetWindowPos(d.Hwnd(), nullptr, 0, 0, outer.right - outer.left + 500, outer.bottom - outer.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        wide = SettledTitleBar(box, width + 500);
        d.Click(IDOK);
    });
    CMainFrame* frame = editorjourney::StartEditor(j, {notes});
    j.ExpectAllAnswered();
    ASSERT_FALSE(natural.isNull());
    EXPECT_NE(transient.find("window id #"), std::string::npos) << transient;
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    const QImage caption = CaptionOf(wide);
    ASSERT_FALSE(caption.isNull()) << "the wide box shows its caption";
    EXPECT_EQ(CaptionOf(natural), caption) << "the caption is drawn whole (build/tests/x11-message-box-caption.png)";
    if (frame)
        j.Close();
}

}  // namespace
