// Help > About QuilloShelf as its user sees it: the start-up picture the
// build draws, with the suite's name and this build's version on it.
#include "album/shell/AlbumApp.h"
#include "assets/EditorFramePictures.h"
#include "platform/afx/tests/Journey.h"

#include <QImage>

#include <cstdlib>

namespace {

// Pixels that differ by more than rounding.
int Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                 std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    return n;
}

TEST(ShelfAboutJourney, QuilloShelfAboutShowsTheNameAndVersion)
{
    journey::Journey j;
    j.WriteProfile("[General]\nUserName=Tester\n");
    j.Hold<shelf::AlbumStartup>();
    j.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(j.Start());
    ASSERT_TRUE(j.WaitIdle());
    const QImage lettered = SplashPicture("Quillo", QUILLO_VERSION);

    QImage shown;
    j.OnDialog("", [&](journey::DialogDriver& d) {
        shown = j.Pixels(d.Hwnd()).convertToFormat(QImage::Format_RGB32);
        // A click anywhere closes it.
        ::SendMessage(d.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    });
    ASSERT_TRUE(j.Menu(57664));
    j.ExpectAllAnswered();
    ASSERT_EQ(shown.size(), lettered.size()) << "the About box is the picture's size";
    EXPECT_EQ(Differing(shown, lettered), 0) << "the name and version are on it";
    j.Close();
}

}  // namespace
