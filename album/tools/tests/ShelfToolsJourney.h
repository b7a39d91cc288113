// The album opened on a folder of photos for the tools' journeys: its photo
// list, clicks on its photos, and the message boxes it showed.
#pragma once

#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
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
    std::string MessageText(std::size_t i) const
    {
        return i < m_journey.Messages().size() ? m_journey.Messages()[i].text : std::string();
    }

    journey::Journey m_journey;
    std::string m_album;
    shelf::CMainFrame* m_frame = nullptr;
};

} // namespace shelftools
