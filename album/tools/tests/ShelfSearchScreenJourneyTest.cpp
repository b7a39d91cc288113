// Search Photo on a real screen with a window manager, where only the
// screen shows which window stands above which: going to a hit shows its
// photo in the album, over the search window that stays above the album.
#include "album/tools/SearchDlg.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/X11TestSupport.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

using namespace shelf;
using shelftools::ShelfToolsJourney;

constexpr UINT kSearchCommand = 32802;

class ShelfSearchScreenJourney : public ShelfToolsJourney {
protected:
    // The window on top at the middle of the list's item, as the screen
    // shows it.
    QWindow* OnTopAt(int item)
    {
        QWidget* album = qlafx::WidgetOf(m_frame->m_hWnd);
        QWidget* list = qlafx::WidgetOf(List().m_hWnd);
        const RECT r = List().GetItemRect(item);
        const QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return QGuiApplication::topLevelAt(x11test::ScreenOrigin(album) + list->mapTo(album, middle));
    }
    // The album shows the photo selected, on top, with the keys on it.
    bool AlbumShows(int item)
    {
        QWidget* album = qlafx::WidgetOf(m_frame->m_hWnd);
        return m_journey.WaitUntil(
            [&] {
                return List().GetCurSel() == item && ::GetFocus() == List().m_hWnd && album->isActiveWindow() &&
                       x11test::ActiveWindowId() == album->winId() && OnTopAt(item) == album->windowHandle();
            },
            "the album on top with the photo selected and the keys on it");
    }
};

// Go to, pressed by the keys on a hit, and Return on the hit itself, each
// bring the album forward with the photo selected and the keys on it: the
// screen shows the album's list at the photo, not the search window, which
// stepped aside. Search Photo brings the window back with its hits.
TEST_F(ShelfSearchScreenJourney, ShelfJourneySearchGoToShowsThePhotoInTheAlbum)
{
    for (const char* name : {"beach.jpg", "tower.jpg"})
        exiftest::JpegWithExif(Album() + name, {exiftest::Text(306, "2021:05:06 07:08:09")});
    Open("tower.jpg", 2);
    QWidget* album = qlafx::WidgetOf(m_frame->m_hWnd);
    ASSERT_TRUE(x11test::WaitManaged(album));
    ASSERT_TRUE(m_journey.Menu(kSearchCommand));
    CSearchDlg* dialog = m_frame->SearchDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget* search = qlafx::WidgetOf(dialog->m_hWnd);
    ASSERT_TRUE(x11test::WaitManaged(search));
    ASSERT_TRUE(x11test::WaitActive(search));
    ASSERT_TRUE(TabToRow(dialog->m_grid, "File name keywords"));
    m_journey.Type("beach");
    ASSERT_TRUE(TabTo(dialog->GetDlgItem(IDOK)->m_hWnd));
    m_journey.Key(Qt::Key_Space);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return !dialog->IsSearching() && dialog->m_list.GetItemCount() == 1; },
                                    "the search's one hit"));
    const int beach = List().FindItemByPath((m_album + "beach.jpg").c_str());
    ASSERT_GE(beach, 0);
    ASSERT_NE(OnTopAt(beach), album->windowHandle()) << "the search window covers the album";

    // Go to, its focus in sight, and Return on it.
    ASSERT_TRUE(TabTo(dialog->m_list.m_hWnd));
    m_journey.Key(Qt::Key_Right);
    ASSERT_EQ(dialog->m_list.GetCurSel(), 0);
    const HWND go = dialog->GetDlgItem(CSearchDlg::kGoTo)->m_hWnd;
    const QImage unfocused = m_journey.Pixels(go);
    m_journey.Key(Qt::Key_Tab);
    ASSERT_EQ(::GetFocus(), go);
    EXPECT_NE(m_journey.Pixels(go), unfocused) << "Go to shows it has the keys";
    m_journey.Key(Qt::Key_Return);
    EXPECT_TRUE(AlbumShows(beach)) << "after Go to";
    x11test::SaveScreenshot("shelf-search-go-to");

    // Search Photo again: the window is back, with its hit; Return on the
    // hit goes there too.
    List().SelectItem(0, List().FindItemByPath((m_album + "tower.jpg").c_str()));
    ASSERT_TRUE(m_journey.Menu(kSearchCommand));
    ASSERT_TRUE(m_journey.WaitUntil([&] { return search->isActiveWindow() && !search->isMinimized(); },
                                    "the search window back"));
    EXPECT_EQ(dialog->m_list.GetItemCount(), 1) << "the hit kept";
    ASSERT_TRUE(TabTo(dialog->m_list.m_hWnd));
    ASSERT_EQ(dialog->m_list.GetCurSel(), 0);
    m_journey.Key(Qt::Key_Return);
    EXPECT_TRUE(AlbumShows(beach)) << "after Return on the hit";
}

} // namespace
