// A photo with transparency of its own as the editor's user sees and saves
// it: the view shows it on the view's background, never the colour kept
// under its transparent pixels; JPEG gets it on white, PNG and TIFF keep
// its alpha.
#include "imagecore/tests/AlphaDisc.h"
#include "platform/codec/QLImageCodec.h"

#include "EditorJourneySupport.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The client pixel where the view shows photo pixel (x, y), offset by half a
// zoomed pixel so that it lies inside it.
QPoint Shown(CMainImageView& view, int x, int y)
{
    POINT p{x, y};
    view.ImageToClient(&p);
    const int half = static_cast<int>(view.ViewScale() / 2);
    return QPoint(p.x + half, p.y + half);
}

int ReddishPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            n += alphadisc::Reddish(qRed(c), qGreen(c), qBlue(c));
        }
    return n;
}

// The disc as the view shows it: its transparent corners are the view's
// background, its middle red, and no more red than the disc covers.
void ExpectDiscOnBackground(journey::Journey& j, CMainImageView& view)
{
    const QImage shown = j.Pixels(view.m_hWnd).convertToFormat(QImage::Format_RGB32);
    const QRgb back = qRgb(GetRValue(view.m_background), GetGValue(view.m_background), GetBValue(view.m_background));
    for (const auto& [x, y] : {std::pair{3, 3}, {96, 3}, {3, 96}, {96, 96}}) {
        const QPoint at = Shown(view, x, y);
        ASSERT_TRUE(shown.rect().contains(at)) << x << "," << y;
        EXPECT_EQ(shown.pixel(at), back) << "photo pixel " << x << "," << y << " shows "
                                         << std::hex << shown.pixel(at);
    }
    const QRgb middle = shown.pixel(Shown(view, 50, 50));
    EXPECT_TRUE(alphadisc::Reddish(qRed(middle), qGreen(middle), qBlue(middle))) << std::hex << middle;
    const double scale = view.ViewScale();
    EXPECT_NEAR(ReddishPixels(shown), alphadisc::DiscPixels() * scale * scale, alphadisc::DiscPixels() * scale * scale / 10)
        << "at " << scale;
}

// Custom saving to path, a JPEG at the quality dialog's own choice.
void SaveAs(journey::Journey& j, const std::string& path)
{
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
    j.OnFileDialog({path});
    if (path.ends_with(".jpg"))
        j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    j.Menu(editorjourney::kSaveCommand);
    j.ExpectAllAnswered();
}

TEST(EditorAlphaJourney, QuilloEditorShowsAPhotosTransparencyOnTheViewAndSavesItAsAsked)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    fs::create_directories(folder);
    CQLImage disc;
    alphadisc::Make(disc);
    const std::string photo = folder + "disc.png";
    ASSERT_EQ(CQLImageCodec().SaveFile(photo.c_str(), &disc), 1);
    CMainFrame* frame = editorjourney::StartEditor(j, {photo});
    ASSERT_NE(frame, nullptr);
    CMainImageView& view = frame->m_view.m_imageView;
    {
        SCOPED_TRACE("as opened");
        ExpectDiscOnBackground(j, view);
    }
    {
        SCOPED_TRACE("the navigator");
        const RECT box = frame->m_view.m_navigator.GetBox();
        ASSERT_FALSE(IsRectEmpty(&box));
        const QImage nav = j.Pixels(frame->m_view.m_navigator.m_hWnd)
                               .convertToFormat(QImage::Format_RGB32)
                               .copy(box.left, box.top, box.right - box.left, box.bottom - box.top);
        const double share = static_cast<double>(ReddishPixels(nav)) / (nav.width() * nav.height());
        EXPECT_NEAR(share, static_cast<double>(alphadisc::DiscPixels()) / (alphadisc::kSide * alphadisc::kSide), 0.08)
            << "the disc's share of the picture, not all of it";
    }
    {
        SCOPED_TRACE("zoomed in by its button");
        const double before = view.ViewScale();
        j.Click(view.m_zoomInButton.m_hWnd);
        ASSERT_TRUE(j.WaitIdle());
        ASSERT_GT(view.ViewScale(), before);
        ExpectDiscOnBackground(j, view);
    }

    for (const char* ext : {".jpg", ".png", ".tif"}) {
        SCOPED_TRACE(ext);
        const std::string saved = folder + "saved" + ext;
        SaveAs(j, saved);
        CQLImage loaded;
        ASSERT_EQ(CQLImageCodec().LoadFile(saved.c_str(), &loaded), 1);
        const CPixel corner = loaded.GetPixel2(2, 2);
        if (std::string(ext) == ".jpg") {
            EXPECT_GE(std::min({corner.r, corner.g, corner.b}), 247) << "white where the photo is transparent";
            continue;
        }
        EXPECT_TRUE(loaded.HasOwnAlpha());
        for (int y = 0; y < alphadisc::kSide; ++y)
            for (int x = 0; x < alphadisc::kSide; ++x)
                ASSERT_EQ(loaded.GetPixel2(x, y).a, alphadisc::InDisc(x, y) ? 255 : 0) << x << "," << y;
    }
    j.Close();
}

} // namespace
