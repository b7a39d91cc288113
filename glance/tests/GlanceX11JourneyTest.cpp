// The viewer on a real screen, as its user meets it: a message it shows
// stands above its window and takes the keys.
#include "glance/GlanceApp.h"
#include "glance/GlanceTexts.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/X11TestSupport.h"
#include "platform/win/tests/PrivateMount.h"

#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace x11test;

// The managed windows from the bottom of the stack to the top, as the
// window manager tells them (_NET_CLIENT_LIST_STACKING).
std::vector<WId> Stacking()
{
    QProcess tool;
    tool.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!tool.waitForFinished(30000))
        return {};
    const QString out = QString::fromLatin1(tool.readAllStandardOutput());
    std::vector<WId> ids;
    for (const QString& part : out.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(static_cast<WId>(part.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

// Its settings on a full disk: the viewer, maximised as it starts by
// default, takes the keys (Esc closes it) and, as it writes its settings on
// closing, says it cannot keep them in a box that stands above it and is
// the active window; Esc closes the box.
TEST(GlanceX11Journey, QuilloGlanceSettingsOnAFullDiskAreToldAboveTheViewer)
{
    journey::Journey j;
    // Installed: the settings live in the config folder, here a full disk.
    std::ofstream(j.ProgramFolder() + "installed") << "laid out by cmake --install\n";
    const std::string config = j.Folder() + "config/quillo/";
    std::filesystem::create_directories(config);
    if (!mounttest::MountFull(config, [] {}))
        GTEST_SKIP() << "this system allows no mount namespace";
    const std::string photo = j.Home() + "a.png";
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    WId boxId = 0, viewerId = 0, active = 0;
    std::vector<WId> stack;
    bool boxClosedByEsc = false, viewerClosedByEsc = false;
    j.OnMessageBox("Can not save settings to " + config, [&](journey::DialogDriver& box) {
        QWidget* boxWidget = qlafx::WidgetOf(box.Hwnd());
        CWnd* main = AfxGetMainWnd();
        QWidget* viewer = main ? qlafx::WidgetOf(main->m_hWnd) : nullptr;
        ASSERT_TRUE(boxWidget && viewer);
        ASSERT_TRUE(WaitManaged(boxWidget));
        ASSERT_TRUE(PumpUntil([&] { return viewer->isMaximized() && FramedOnServer(viewer); }))
            << "the viewer is up, maximised";
        WmBarrier barrier;
        ASSERT_TRUE(barrier.Sync());
        boxId = boxWidget->winId();
        viewerId = viewer->winId();
        stack = Stacking();
        active = ActiveWindowId();
        SaveScreenshot("glance-settings-full");
        const HWND shown = box.Hwnd();
        ASSERT_TRUE(PressKeys("Escape"));
        boxClosedByEsc = j.WaitUntil([&] { return !::IsWindow(shown) || !::IsWindowVisible(shown); },
                                     "Esc to close the box", 10000);
        if (!boxClosedByEsc)
            box.Ok();
    });
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        WaitActive(qlafx::WidgetOf(viewer.Hwnd()));
        ASSERT_TRUE(PressKeys("Escape"));
        viewerClosedByEsc =
            j.WaitUntil([&] { return !::IsWindowVisible(viewer.Hwnd()); }, "Esc to close the viewer", 10000);
        if (!viewerClosedByEsc)
            viewer.Cancel();
    });
    EXPECT_FALSE(j.Start({photo}));
    j.ExpectAllAnswered();
    ASSERT_FALSE(j.Messages().empty());
    EXPECT_EQ(j.Messages()[0].text,
              "Can not save settings to " + config + "QuilloView.ini:\n" + std::strerror(ENOSPC));
    const auto box = std::find(stack.begin(), stack.end(), boxId);
    const auto viewer = std::find(stack.begin(), stack.end(), viewerId);
    ASSERT_NE(box, stack.end()) << "the box is managed";
    ASSERT_NE(viewer, stack.end()) << "the viewer is managed";
    EXPECT_GT(box, viewer) << "the box stands above the viewer";
    EXPECT_EQ(active, boxId) << "the box is the active window";
    EXPECT_TRUE(boxClosedByEsc);
    EXPECT_TRUE(viewerClosedByEsc);
}

}  // namespace
