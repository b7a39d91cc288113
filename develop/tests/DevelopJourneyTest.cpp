// The RAW converter as its users drive it: a folder batch started with -f,
// and the editor's conversion of one file with -i and -o.
#include "develop/DevelopApp.h"
#include "develop/DevelopPage.h"
#include "develop/DevelopTexts.h"
#include "develop/DevelopWizardDlg.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A photo file that decodes, with its size.
bool Decodes(const std::string& path, UINT* w, UINT* h)
{
    CQLImage image;
    CQLImageCodec codec;
    if (!codec.LoadFile(path.c_str(), &image))
        return false;
    image.GetSize(w, h);
    return *w > 0 && *h > 0;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path().string());
    return files;
}

class DevelopJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_raw = journey::CorpusFile("raw/kodak_dc50.kdc");
        if (m_raw.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_out = m_journey.Home() + "out/";
        fs::create_directories(m_out);
        develop::Texts();
        auto& app = m_journey.MakeApp<develop::DevelopApp>();
        m_app = &app;
    }
    // Arguments as main hands them over.
    void Arguments(const std::vector<std::string>& args)
    {
        m_args = {"QuilloDevelop"};
        m_args.insert(m_args.end(), args.begin(), args.end());
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_app->m_argc = static_cast<int>(m_argv.size());
        m_app->m_argv = m_argv.data();
    }

    journey::Journey m_journey;
    develop::DevelopApp* m_app = nullptr;
    std::string m_raw, m_out;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

TEST_F(DevelopJourney, FolderBatchConvertsTheChosenRawFileAndEnds)
{
    const std::vector<std::string> args = {"-f", m_out};
    Arguments(args);
    // The batch page asks for the files first.
    m_journey.OnFileDialog({m_raw});
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        m_journey.Click(dlg->m_buttons[3].m_hWnd);  // Next starts the batch
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the batch to end the wizard");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);

    const std::vector<std::string> written = FilesIn(m_out);
    ASSERT_EQ(written.size(), 1u) << "one photo for one RAW file";
    UINT w = 0, h = 0;
    EXPECT_TRUE(Decodes(written[0], &w, &h)) << written[0];
    EXPECT_GT(w, 100u);
}

TEST_F(DevelopJourney, InputAndOutputWalkTheStepsAndWriteTheOutput)
{
    const std::string output = m_out + "developed.jpg";
    const std::vector<std::string> args = {"-i", m_raw, "-o", output};
    Arguments(args);
    // The file opens on the first step; Next through the steps writes the
    // output on the last and ends the wizard.
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        for (int step = 0; step < 4 && ::IsWindowVisible(wizard.Hwnd()); ++step) {
            ASSERT_TRUE(m_journey.WaitIdle());
            if (::IsWindowVisible(wizard.Hwnd()))
                m_journey.Click(dlg->m_buttons[3].m_hWnd);
        }
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the wizard to end");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);
    UINT w = 0, h = 0;
    EXPECT_TRUE(Decodes(output, &w, &h));
    EXPECT_GT(w, 100u);
}

}  // namespace
