// The editor on a screen the desktop scales: a photo at 100 % shows one
// photo pixel per device pixel, whole, in the main view and in paint mode.
#include "EditorJourneySupport.h"

#include "editor/retouch/PaintState.h"
#include "editor/retouch/PaintViewMath.h"
#include "platform/codec/QLImageCodec.h"

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Column x of the photo is (x, 255 - x, 77) on every row, a colour that
// nothing else on the screen has.
constexpr int kBlue = 77;

std::string WriteColumnsPhoto(const std::string& path, int width, int height)
{
    CQLImage image;
    image.Create(static_cast<UINT>(width), static_cast<UINT>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(kBlue), BYTE(255 - x), BYTE(x), 255});
    EXPECT_NE(CQLImageCodec().SaveFile(path.c_str(), &image), 0);
    return path;
}

// The photo's columns as the device pixels of the surface's row through the
// middle of rect (logical units of the window) show them, left to right.
std::vector<int> ShownColumns(const QImage& surface, const RECT& rect)
{
    const double ratio = surface.devicePixelRatio();
    const int y = static_cast<int>((rect.top + rect.bottom) / 2 * ratio);
    std::vector<int> columns;
    for (int x = 0; x < surface.width(); ++x) {
        const QRgb p = surface.pixel(x, y);
        if (qBlue(p) == kBlue && qRed(p) + qGreen(p) == 255)
            columns.push_back(qRed(p));
    }
    return columns;
}

std::string Told(const std::vector<int>& columns)
{
    return std::to_string(columns.size()) + " device columns of the photo, the last showing column " +
           (columns.empty() ? std::string("none") : std::to_string(columns.back()));
}

std::vector<int> EveryColumn(int width)
{
    std::vector<int> all;
    for (int x = 0; x < width; ++x)
        all.push_back(x);
    return all;
}

// The editor started on the photo on a screen of this scale.
class EditorJourneyScreenScale : public testing::Test {
protected:
    CMainFrame* StartScaled(const char* scale, int width, int height)
    {
        // Read when the program makes its application.
        setenv("QT_SCALE_FACTOR", scale, 1);
        const std::string photo = WriteColumnsPhoto(m_journey.Home() + "columns.bmp", width, height);
        return editorjourney::StartEditor(m_journey, {photo});
    }
    void TearDown() override { unsetenv("QT_SCALE_FACTOR"); }

    journey::Journey m_journey;
};

// Paint mode at scale 2 opens at "100%": every photo column is one device
// column, as in the main view, not two.
TEST_F(EditorJourneyScreenScale, PaintModeAtScaleTwoShowsOnePhotoPixelPerDevicePixel)
{
    CMainFrame* frame = StartScaled("2", 101, 61);
    ASSERT_NE(frame, nullptr);
    m_journey.OnDialog("Important", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kPaintModeCommand));
    CPaintCanvas& canvas = frame->m_view.m_paintContainer.m_canvas;
    ASSERT_TRUE(::IsWindowVisible(canvas.m_hWnd));
    const QImage surface = m_journey.Pixels(canvas.m_hWnd);
    ASSERT_EQ(surface.devicePixelRatio(), 2);

    EXPECT_EQ(paintview::ZoomPercent(thePaintState.view), 100) << "the panel's read-out";
    const std::vector<int> columns = ShownColumns(surface, thePaintState.view.imageRect);
    EXPECT_EQ(columns, EveryColumn(101)) << Told(columns);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kPaintModeCommand));
    m_journey.Close();
}

// The main view at scale 1.5, the photo at 100 %: every column, the last
// one too, is one device column.
TEST_F(EditorJourneyScreenScale, MainViewAtScaleOneAndAHalfShowsTheLastColumn)
{
    const int width = 100;
    CMainFrame* frame = StartScaled("1.5", width, 61);
    ASSERT_NE(frame, nullptr);
    ZoomView& view = frame->m_view.m_imageView;
    const QImage surface = m_journey.Pixels(view.m_hWnd);
    ASSERT_EQ(surface.devicePixelRatio(), 1.5);
    double zoom = 0;
    int scroll[2] = {};
    view.GetScrollZoom(scroll, &zoom);
    ASSERT_EQ(zoom, 1.0);
    RECT client{};
    view.GetClientRect(&client);
    const std::vector<int> columns = ShownColumns(surface, client);
    EXPECT_EQ(columns, EveryColumn(width)) << Told(columns);
    m_journey.Close();
}

}  // namespace
