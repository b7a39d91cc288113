// The album as its user drives it: a folder opened again at start, its
// thumbnails arriving, and F5 after files were added and removed outside.
#include "album/shell/AlbumApp.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "platform/afx/tests/Journey.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ShelfJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Canon_PowerShot_S40.jpg", "Konica_Minolta_DiMAGE_Z3.jpg", "Nikon_D70.jpg"}) {
            const std::string path = journey::CorpusFile((std::string("exif-samples/jpg/") + name).c_str());
            if (path.empty())
                GTEST_SKIP() << "the corpus is absent";
            m_corpus.push_back(path);
        }
        m_folder = m_journey.Home() + "trip";
        fs::create_directories(m_folder);
        for (int i = 0; i < 2; ++i)
            fs::copy_file(m_corpus[i], m_folder + "/photo" + std::to_string(i) + ".jpg");
        // A returning user: the album opens the folder of the last visit.
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Project]\nLastVisit=" + m_folder + "//\n");
        m_journey.Hold<shelf::AlbumStartup>();
        m_journey.MakeApp<shelf::CAlbumApp>();
        ASSERT_TRUE(m_journey.Start());
        m_frame = dynamic_cast<shelf::CMainFrame*>(m_journey.MainWnd());
        ASSERT_NE(m_frame, nullptr);
        ASSERT_NE(m_frame->m_pList, nullptr);
    }
    int Listed() const { return m_frame->m_pList->GetItemCount(); }
    // The captions of the list, in its order, sorted.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Listed(); ++i)
            captions.emplace_back(m_frame->m_pList->GetItem(i).text);
        std::sort(captions.begin(), captions.end());
        return captions;
    }

    journey::Journey m_journey;
    std::vector<std::string> m_corpus;
    std::string m_folder;
    shelf::CMainFrame* m_frame = nullptr;
};

TEST_F(ShelfJourney, TheFolderOfTheLastVisitListsItsPhotosAndF5ShowsWhatIsOnDisk)
{
    ASSERT_TRUE(m_journey.WaitUntil([&] { return Listed() == 2; }, "the folder's two photos listed"));
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"photo0.jpg", "photo1.jpg"}));

    // Another program adds one photo and removes another.
    fs::copy_file(m_corpus[2], m_folder + "/photo2.jpg");
    fs::remove(m_folder + "/photo0.jpg");
    ::SetFocus(m_frame->m_pList->m_hWnd);
    m_journey.Key(Qt::Key_F5);
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"photo1.jpg", "photo2.jpg"})) << "as on disk";

    m_journey.Close();
}

}  // namespace
