// The capture program as its user drives it: "From Screen", the whole
// screen from its menu, the capture confirmed, the result left for the editor.
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "snap/SnapApp.h"
#include "snap/SnapDlg.h"
#include "snap/SnapTexts.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

namespace {

constexpr UINT kWholeScreen = 32771;

TEST(SnapJourney, WholeScreenFromTheMenuLeavesTheConfirmedCaptureForTheEditor)
{
    journey::Journey j;
    snap::FillSnapTexts();
    j.MakeApp<snap::CSnapApp>();
    QSize screen;
    j.OnDialog("", [&](journey::DialogDriver& snapWindow) {
        screen = QGuiApplication::primaryScreen()->size();
        // The overlay takes the screen on its first tick and asks.
        j.OnDialog("", [](journey::DialogDriver&) {});
        j.OnMessage(IDYES, "Confirm the screen capture result.");
        j.OnPopupMenu(kWholeScreen);
        snapWindow.Click(snap::kScreenButton);
        j.WaitUntil([&] { return !::IsWindowVisible(snapWindow.Hwnd()); }, "the capture to end the program");
    });
    EXPECT_FALSE(j.Start());
    EXPECT_EQ(dynamic_cast<snap::CSnapApp*>(AfxGetApp())->m_exitCode, 0);

    const std::string result = j.Folder() + "tmp/quillo-" + std::to_string(::geteuid()) + "/qlcap.bmp";
    CQLImage image;
    ASSERT_EQ(image.LoadFromFile(result.c_str()), 0) << result;
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    EXPECT_EQ(QSize(static_cast<int>(w), static_cast<int>(h)), screen);
}

}  // namespace
