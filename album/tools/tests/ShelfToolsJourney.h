// The album opened on a folder of photos for the tools' journeys: its photo
// list, clicks on its photos, and the message boxes it showed, also in a
// child process for a case that starts it more than once; photos stored in
// each EXIF orientation, and how far a picture is from another.
#pragma once

#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/tools/ParamGridCtrl.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/ProgramFolder.h"

#include <QImage>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace shelftools {

// After Start Now! in Batch Edit (d): waits for the run's end. The window's
// summary, the window then closed; "" when it closed by itself, as it does
// when nothing failed.
inline std::string BatchEnd(journey::DialogDriver& d)
{
    const auto closed = [&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); };
    EXPECT_TRUE(d.journey().WaitUntil(
        [&] { return closed() || d.Text(1011).find(" photos done") != std::string::npos; }, "the run's end"));
    EXPECT_TRUE(d.journey().WaitIdle());
    if (closed())
        return {};
    const std::string status = d.Text(1011);
    d.Cancel();
    return status;
}

class ShelfToolsJourney : public ::testing::Test {
protected:
    // The album starts on m_album holding these camera photos.
    void Start(const std::vector<std::string>& photos)
    {
        std::filesystem::create_directories(Album());
        for (const std::string& name : photos)
            exiftest::JpegWithExif(m_album + name, {exiftest::Text(272, "Cam"), exiftest::Text(306, "2021:05:06 07:08:09"),
                                                    exiftest::Rational(33434, 1, 125)});
        Open(photos.front(), photos.size());
    }
    // m_album, made when asked for, where the test puts its own photos.
    const std::string& Album()
    {
        if (m_album.empty())
            m_album = m_journey.Folder() + "album/";
        std::filesystem::create_directories(m_album);
        return m_album;
    }
    // The album starts where the last visit left it, at photo of m_album,
    // and lists count photos.
    void Open(const std::string& photo, std::size_t count)
    {
        // Where the program reads its profile: beside it, or the user's own
        // folder for an installed suite.
        std::ofstream(qlwin::SettingsFolder(m_journey.ProgramFolder()) + "Quillo.ini")
            << "[General]\nUserName=Tester\n[Project]\nLastVisit=" + Album() + photo + "\n";
        m_journey.Hold<shelf::AlbumStartup>();
        m_journey.MakeApp<shelf::CAlbumApp>();
        ASSERT_TRUE(m_journey.Start());
        ASSERT_TRUE(m_journey.WaitIdle());
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
        ASSERT_EQ(List().GetItemCount(), static_cast<int>(count)) << "the album shows the folder";
    }
    shelf::CPhotoListView& List() { return m_frame->m_layout.m_commandBar.m_list; }
    // A click on the photo in the list, or all of them selected.
    void ClickPhoto(int index, bool all = false)
    {
        if (all) {
            List().SelectItem(0, -2);
        } else {
            const RECT r = List().GetItemRect(index);
            m_journey.Click(List().m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
        ASSERT_TRUE(m_journey.WaitIdle());
    }
    // Tab pressed until the keys are in window (on it or a control of its);
    // false when a round of every control passes without.
    bool TabTo(HWND window)
    {
        for (int i = 0; i < 60; ++i) {
            const HWND focus = ::GetFocus();
            if (focus && (focus == window || ::IsChild(window, focus)))
                return true;
            m_journey.Key(Qt::Key_Tab);
        }
        return false;
    }
    // Tab pressed until the grid's row of that name has the keys.
    bool TabToRow(shelf::CParamGridCtrl& grid, const std::string& row)
    {
        for (int i = 0; i < 60 && TabTo(grid.m_hWnd); ++i) {
            const int at = grid.m_selected;
            if (at >= 0 && at < static_cast<int>(grid.m_params.size()) &&
                grid.m_params[static_cast<std::size_t>(at)]->name == row)
                return true;
            m_journey.Key(Qt::Key_Tab);
        }
        return false;
    }
    // The arrows pressed in a list box until its highlighted row reads text.
    bool HighlightRow(HWND list, const std::string& text)
    {
        const int want = static_cast<int>(::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(text.c_str())));
        for (int i = 0; want >= 0 && i < 60; ++i) {
            const int at = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
            if (at == want)
                return true;
            m_journey.Key(at < want ? Qt::Key_Down : Qt::Key_Up);
        }
        return false;
    }
    std::string MessageText(std::size_t i) const
    {
        return i < m_journey.Messages().size() ? m_journey.Messages()[i].text : std::string();
    }

    journey::Journey m_journey;
    std::string m_album;
    shelf::CMainFrame* m_frame = nullptr;
};

// Runs work in a child process, as the album starts once a process, and
// waits for it: the child's wait status, exit code 0 when work held and
// nothing failed there; -1 when no child could be made.
inline int InChild(const std::function<bool()>& work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The parent's failures so far are the child's too: only its own count.
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result.total_part_count();
        bool held = work();
        for (int i = before; i < result.total_part_count(); ++i)
            held = held && !result.GetTestPartResult(i).failed();
        journey::ExitChild(held ? 0 : 1, held ? "the child's work held" : "the child's work failed");
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 ? status : -1;
}

inline bool EndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// ---- photos stored in each EXIF orientation ----

// The picture each oriented photo shows upright, width x height: quarters
// of four colours, so that any turn or mirror of it shows.
inline CQLImage UprightPicture(int width, int height)
{
    constexpr DWORD kQuarters[2][2] = {{0xFFDC1E1Eu, 0xFF1EC81Eu}, {0xFF1E1EDCu, 0xFFDCDC1Eu}};
    CQLImage image;
    image.Create(static_cast<UINT>(width), static_cast<UINT>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.GetBuffer(x, y), &kQuarters[2 * y / height][2 * x / width], 4);
    return image;
}

// A JPEG carrying the EXIF orientation (1 to 8) whose pixels are
// UprightPicture(width x height) stored as that orientation says: shown as
// the tag asks, it stands upright.
inline void WriteOrientedPhoto(const std::string& path, int orientation, int width, int height)
{
    const CQLImage upright = UprightPicture(width, height);
    const bool across = orientation >= 5;
    const int w = across ? height : width, h = across ? width : height;
    CQLImage stored;
    stored.Create(static_cast<UINT>(w), static_cast<UINT>(h));
    // The upright pixel each stored one shows.
    const auto shown = [&](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case 2: return {width - 1 - x, y};
        case 3: return {width - 1 - x, height - 1 - y};
        case 4: return {x, height - 1 - y};
        case 5: return {y, x};
        case 6: return {width - 1 - y, x};
        case 7: return {width - 1 - y, height - 1 - x};
        case 8: return {y, height - 1 - x};
        default: return {x, y};
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [ux, uy] = shown(x, y);
            std::memcpy(stored.GetBuffer(x, y), upright.GetBuffer(ux, uy), 4);
        }
    ASSERT_NE(CQLImageCodec().SaveJpegFile(path.c_str(), &stored, 95, 72), 0) << path;
    exiftest::AddExif(path, {exiftest::Short(274, static_cast<WORD>(orientation))});
}

// The root-mean-square difference of picture, scaled to reference's size,
// from reference, over their red, green and blue (0 to 255).
inline double Rmse(const QImage& picture, const QImage& reference)
{
    const QImage a = picture.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
        }
    return std::sqrt(sum / (3.0 * b.width() * b.height()));
}

} // namespace shelftools
