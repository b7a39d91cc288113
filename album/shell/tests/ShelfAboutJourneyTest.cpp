// The Help menu as its user meets it: About QuilloShelf shows the start-up
// picture the build draws, with the suite's name and this build's version
// on it; the help page and the mail say when no program opens them.
#include "album/shell/AlbumApp.h"
#include "assets/EditorFramePictures.h"
#include "platform/afx/tests/Journey.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// Help > Help Topic and Send Mail To Us where nothing opens pages or mail,
// first without the desktop's opener, then with one that finds no program:
// each says so, with the page or the address.
TEST(ShelfAboutJourney, ShelfHelpLinksWithNoProgramSaySoWithThePageOrTheAddress)
{
    constexpr UINT kHelpTopic = 57666, kSendMail = 32797;
    journey::Journey j;
    j.WriteProfile("[General]\nUserName=Tester\n");
    j.Hold<shelf::AlbumStartup>();
    j.MakeApp<shelf::CAlbumApp>();
    ASSERT_TRUE(j.Start());
    ASSERT_TRUE(j.WaitIdle());
    const std::string page = j.ProgramFolder() + "QuilloShelf.html";
    if (!std::filesystem::exists(page))
        std::ofstream(page) << "<p>Help</p>\n";
    const struct {
        UINT command;
        std::string told;
    } links[] = {
        {kHelpTopic, "No program to show the help page was found:\n" + page},
        {kSendMail, "No program to write the mail was found:\nmailto:" QUILLO_SHELF_MAIL},
    };
    std::vector<std::string> told;
    {
        journey::NoOpener opener(j);
        for (const bool failing : {false, true}) {
            if (failing)
                opener.Failing();
            for (const auto& link : links) {
                told.push_back(link.told);
                j.OnMessage(IDOK, "No program");
                ASSERT_TRUE(j.Menu(link.command));
                j.WaitUntil([&] { return j.Messages().size() == told.size(); }, "the word on " + link.told);
            }
        }
    }
    j.ExpectAllAnswered();
    EXPECT_EQ(j.MessageTexts(), told);
    j.Close();
}

}  // namespace
