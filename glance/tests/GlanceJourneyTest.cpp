// QuilloGlance as a person meets it when a photo cannot be read: the window
// says so.
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "GlanceTempDir.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Profile.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

using namespace glance;

namespace {

template <class Done>
bool PumpUntil(Done done, int ms = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::string Title(CWnd& wnd)
{
    CString title;
    wnd.GetWindowText(title);
    return title.GetString();
}

// Pixels of the text colour in the middle band of the view.
int WhiteInTheMiddle(HWND view)
{
    const QImage grab = qlafx::WidgetOf(view)->grab().toImage();
    int white = 0;
    for (int y = grab.height() / 3; y < grab.height() * 2 / 3; ++y)
        for (int x = 0; x < grab.width(); ++x)
            if (grab.pixel(x, y) == qRgb(255, 255, 255))
                ++white;
    return white;
}

// A damaged photo and one that is not there in a folder with a good one:
// the window says which cannot be opened, instead of an empty grey view,
// and stepping on shows the good photo again.
TEST(GlanceJourney, UnreadablePhotoIsSaidInTheWindow)
{
    CQLImageCodec::Start();
    FillGlanceTexts();
    SetProgramFolder(QUILLO_PROGRAM_DIR);
    static CWinApp app("QuilloGlance");
    GlanceTempDir dir;
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = strdup((dir.Path() + "QuilloView.ini").c_str());
    WritePrivateProfileString("Config", "Max", "0", app.m_pszProfileName);
    QImage good(64, 48, QImage::Format_RGB32);
    good.fill(Qt::darkCyan);
    ASSERT_TRUE(good.save(QString::fromStdString(dir.Path() + "a.png")));
    dir.Write("b.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF broken", 17));
    CLoadingThread& loader = LoadingThread();
    ASSERT_TRUE(loader.CreateThread());
    {
        GlanceDlg dlg(&loader, dir.Path() + "b.jpg");
        ASSERT_TRUE(dlg.Create(kGlanceDlgId));
        dlg.SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE);
        dlg.ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_view.Message() == "Can not open file b.jpg"; }))
            << dlg.m_view.Message();
        EXPECT_EQ(Title(dlg), "Quillo Image Viewer - b.jpg");
        dlg.m_view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_GT(WhiteInTheMiddle(dlg.m_view.m_hWnd), 20) << "the words are drawn";
        dlg.HandleKey(VK_RIGHT);
        ASSERT_TRUE(PumpUntil([&] { return Title(dlg) == "Quillo Image Viewer - a.png"; }));
        EXPECT_EQ(dlg.m_view.Message(), "");
        dlg.DestroyWindow();
    }
    {
        // A file that is not there, in a folder of no photos.
        GlanceTempDir empty;
        GlanceDlg dlg(&loader, empty.Path() + "gone.jpg");
        ASSERT_TRUE(dlg.Create(kGlanceDlgId));
        dlg.ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_view.Message() == "Can not open file gone.jpg"; }))
            << dlg.m_view.Message();
        dlg.DestroyWindow();
    }
    loader.m_hNotifyWnd = nullptr;
    loader.PostThreadMessage(WM_QUIT, 0, 0);
    ::WaitForSingleObject(loader.m_hThread, 10000);
}

} // namespace
