// The capture program on a real X server, as its user drives it: "Press F10
// to Capture" and F10 pressed while the prompt still shows.
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "snap/SnapApp.h"
#include "snap/SnapDlg.h"
#include "snap/SnapTexts.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>

#include <cstdlib>

#include <unistd.h>

namespace {

constexpr UINT kPressF10 = 32775;
constexpr unsigned long kBackground = 0xC08020;

// The prompt is answered by F10 itself: the capture holds what lay under
// the prompt, not the prompt.
TEST(SnapX11Journey, F10WhileThePromptShowsCapturesTheScreenWithoutIt)
{
    // A desktop of one colour under everything, drawn by the server itself.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    XSetWindowAttributes a{};
    a.background_pixel = kBackground;
    a.override_redirect = True;
    const Window desk = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(sw),
                                      static_cast<unsigned>(sh), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWOverrideRedirect, &a);
    XMapWindow(d, desk);
    XSync(d, False);

    journey::Journey j;
    snap::FillSnapTexts();
    j.MakeApp<snap::CSnapApp>();
    RECT prompt{};
    j.OnDialog("", [&](journey::DialogDriver& snapWindow) {
        j.OnDialog("", [](journey::DialogDriver&) {});
        j.OnMessageBox("When ready, press F10 to capture.", [&](journey::DialogDriver& box) {
            ::GetWindowRect(box.Hwnd(), &prompt);
            XLowerWindow(d, desk);
            XSync(d, False);
            EXPECT_EQ(std::system("xdotool key F10"), 0);
            const HWND shown = box.Hwnd();
            if (!j.WaitUntil([&] { return !::IsWindow(shown) || !::IsWindowVisible(shown); }, "F10 to end the prompt",
                             10000))
                box.Ok();
        });
        j.OnMessage(IDYES, "Confirm the screen capture result.");
        j.OnPopupMenu(kPressF10);
        snapWindow.Click(snap::kScreenButton);
        j.WaitUntil([&] { return !::IsWindowVisible(snapWindow.Hwnd()); }, "the capture to end the program");
    });
    EXPECT_FALSE(j.Start());
    j.ExpectAllAnswered();
    XDestroyWindow(d, desk);
    XCloseDisplay(d);
    EXPECT_EQ(dynamic_cast<snap::CSnapApp*>(AfxGetApp())->m_exitCode, 0);

    const std::string result = j.Folder() + "tmp/quillo-" + std::to_string(::geteuid()) + "/qlcap.bmp";
    CQLImage image;
    ASSERT_EQ(image.LoadFromFile(result.c_str()), 0) << result;
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    ASSERT_EQ(static_cast<int>(w), sw);
    ASSERT_GT(prompt.right, prompt.left) << "the prompt was shown";
    // Every pixel where the prompt stood is the desktop's.
    int prompts = 0;
    for (int y = std::max<int>(0, prompt.top); y < std::min<int>(sh, prompt.bottom); ++y)
        for (int x = std::max<int>(0, prompt.left); x < std::min<int>(sw, prompt.right); ++x) {
            const CPixel p = image.GetPixel2(x, sh - 1 - y);
            prompts += ((p.r << 16) | (p.g << 8) | p.b) != static_cast<int>(kBackground);
        }
    EXPECT_EQ(prompts, 0);
}

}  // namespace
