// The album opened on a folder of photos for the tools' journeys: its photo
// list, clicks on its photos, and the message boxes it showed.
#pragma once

#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/tools/ParamGridCtrl.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/tests/Journey.h"

#include <filesystem>
#include <string>
#include <vector>

namespace shelftools {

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
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + Album() + photo + "\n");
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

} // namespace shelftools
