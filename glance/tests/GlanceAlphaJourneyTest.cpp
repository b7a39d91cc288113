// A photo with transparency of its own in the quick viewer: shown on the
// view's grey, never the colour kept under its transparent pixels.
#include "glance/GlanceApp.h"
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "imagecore/tests/AlphaDisc.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace {

TEST(GlanceJourney, QuilloGlanceShowsAPhotosTransparencyOnTheViewsGrey)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    CQLImage disc;
    alphadisc::Make(disc);
    CQLImageCodec::Start();
    ASSERT_EQ(CQLImageCodec().SaveFile((folder + "disc.png").c_str(), &disc), 1);

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    QImage shown;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("disc.png") != std::string::npos; },
                                "the photo named in the title"));
        ASSERT_TRUE(j.WaitIdle());
        shown = j.Pixels(dialog->m_view.m_hWnd).convertToFormat(QImage::Format_RGB32);
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "disc.png"})) << "the viewer ends with its window";
    ASSERT_FALSE(shown.isNull());

    // Smaller than the view, the photo is shown at 100 %: the disc's pixels
    // red, everything else the view's grey, the frame black.
    int red = 0, grey = 0, other = 0;
    for (int y = 1; y < shown.height() - 1; ++y)
        for (int x = 1; x < shown.width() - 1; ++x) {
            const QRgb c = shown.pixel(x, y);
            if (alphadisc::Reddish(qRed(c), qGreen(c), qBlue(c)))
                ++red;
            else if (c == qRgb(64, 64, 64))
                ++grey;
            else
                ++other;
        }
    EXPECT_NEAR(red, alphadisc::DiscPixels(), alphadisc::DiscPixels() / 20) << "the disc, not the square under it";
    EXPECT_LT(other, 400) << "only the disc's edge between red and grey";
    EXPECT_GT(grey, 0);
}

} // namespace
