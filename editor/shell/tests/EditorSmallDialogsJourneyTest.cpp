// The editor's small dialogs as a person meets them: the user name asked for
// once, and a photo's properties as they read.
#include "editor/shell/ImagePropertyDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/Ipc.h"
#include "platform/win/Profile.h"

#include <QProcess>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr UINT kImagePropertiesCommand = 32784;
constexpr char kAskName[] = "Input User Name";

// What the profile on disk holds now.
std::string ProfileString(journey::Journey& j, const char* section, const char* key)
{
    char value[256] = {};
    ::GetPrivateProfileString(section, key, "", value, sizeof value, (j.ProgramFolder() + "Quillo.ini").c_str());
    return value;
}

// The program as another start of it runs: a copy in the program folder, so
// that it takes that folder's profile as the editor in this process does.
std::string InstallProgramCopy(journey::Journey& j)
{
    const std::string copy = j.ProgramFolder() + "QuilloEditor";
    j.AddProgram("QuilloEditor");
    const fs::path real = fs::read_symlink(copy);
    fs::remove(copy);
    fs::copy_file(real, copy);
    return copy;
}

// A second editor, started while the first still runs, finds the name the
// first was given in the profile and does not ask for it.
TEST(EditorJourneySmallDialogs, SecondEditorDoesNotAskTheUserNameAgain)
{
    const std::string photo = journey::CorpusFile(editorjourney::kCameraPhoto);
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    const std::string program = InstallProgramCopy(j);
    j.WriteProfile("[Open]\nTip=0\n[Tip]\nStartUp=1\n");
    j.MakeApp<CEditorApp>();
    j.OnDialog(kAskName, [](journey::DialogDriver& d) {
        d.Type(IDC_PROMPT_EDIT, "Cleo");
        d.Ok();
    });
    ASSERT_TRUE(j.Start({photo}));
    ASSERT_TRUE(j.WaitIdle());
    j.ExpectAllAnswered();
    EXPECT_STREQ(theAppSettings.m_userName, "Cleo");
    EXPECT_EQ(ProfileString(j, "General", "UserName"), "Cleo") << "kept while the editor runs";
    CString title;
    j.MainWnd()->GetWindowText(title);

    QProcess second;
    second.start(QString::fromStdString(program), {QString::fromStdString(photo)});
    ASSERT_TRUE(second.waitForStarted(10000));
    HWND asked = nullptr, frame = nullptr;
    const bool shown = j.WaitUntil(
        [&] {
            asked = qlafx::FindWindowOfOtherProcess(nullptr, kAskName);
            frame = qlafx::FindWindowOfOtherProcess(nullptr, title.GetString());
            return asked || frame || second.state() == QProcess::NotRunning;
        },
        "the second editor's window");
    EXPECT_TRUE(shown && frame) << "the second editor came up";
    EXPECT_EQ(asked, nullptr) << "the second editor asked for the user name again";
    if (frame && !asked)
        ::PostMessage(frame, WM_CLOSE, 0, 0);
    else
        second.kill();  // its question cannot be cancelled
    if (!second.waitForFinished(30000))
        second.kill();
    j.Close();
}

// The camera's focal length of 682/32 mm reads with its tenths.
TEST(EditorJourneySmallDialogs, ImagePropertiesShowTheFocalLengthsTenths)
{
    const std::string photo = journey::CorpusFile(editorjourney::kCameraPhoto);
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    std::string focal = "(no row)";
    j.OnDialog("Image Property", [&](journey::DialogDriver& d) {
        CListCtrl& list = dynamic_cast<CImagePropertyDlg*>(d.Dialog())->m_list;
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (std::string(list.GetItemText(row, 0).GetString()) == "Focal Length")
                focal = list.GetItemText(row, 1).GetString();
        d.Ok();
    });
    ASSERT_TRUE(j.Menu(kImagePropertiesCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(focal, "21.3mm");
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1) << "looking changes nothing";
}

}  // namespace
