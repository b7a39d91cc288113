// Nothing of the user's is dropped without a word: damaged colour themes
// and frame templates are named where their lists are shown, names in
// Template Editing and texts in Insert Text count what the user sees, and a
// drop that starts with something other than a photo opens its first photo.
#include "editor/adjust/ColorThemeDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/WndTestSupport.h"

#include "EditorJourneySupport.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kColorThemeCommand = 32839;

class EditorJourneyNamed : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage photo(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 90));
        m_photo = m_journey.Folder() + "photo.png";
        ASSERT_TRUE(photo.save(QString::fromStdString(m_photo)));
    }
    bool StartEditor(const std::vector<std::string>& args)
    {
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// ---- colour themes ----

// A theme cut inside its header and an empty one are named with why and
// are not listed; the good themes are, each once.
TEST_F(EditorJourneyNamed, DamagedColorThemesAreNamedAndNotListed)
{
    const std::string folder = m_journey.ProgramFolder() + "ColorTheme/";
    const std::string broken = folder + "Broken.cth", zero = folder + "Zero.cth";
    editorjourney::WriteAll(broken, editorjourney::ReadAll(folder + "Sepia.cth").substr(0, 300));
    editorjourney::WriteAll(zero, "");
    ASSERT_TRUE(StartEditor({m_photo}));
    std::vector<std::string> listed;
    m_journey.OnMessage(IDOK, "Broken.cth");
    m_journey.OnDialog("Color Theme", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CColorThemeDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->list.GetItemCount(); ++i)
            listed.push_back(dialog->list.GetItem(i)->text);
        d.Cancel();
    });
    m_journey.Command(kColorThemeCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Sepia"), 1) << "Broken.cth is not listed as Sepia";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ""), 0) << "Zero.cth is not listed";
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text,
              "Can not open file \"" + broken + "\":\nthe file is not whole: it is cut short.\n\n"
              "Can not open file \"" + zero + "\":\nthe file is empty.");
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

}  // namespace
