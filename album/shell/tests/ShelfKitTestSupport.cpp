/*
 * Installs and removes the program-wide state that the album's window tests share. Profile calls
 * use one application object, made on first use. Each process gets its own copy of the program
 * folder, shared by every test in it. SetUp makes fresh album globals and points theAlbum and the
 * skin image pointer at them. It gives the folder pane an empty drive list and a scratch profile
 * named by process and test. TearDown restores the profile name and clears each global that SetUp
 * set before freeing the globals.
 */
#include "ShelfKitTestSupport.h"

#include "album/shell/FolderPane.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/Afx.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/ProgramFolderCopy.h"

#include <QCoreApplication>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace shelfkit {

namespace {
// The profile functions need an application object.
CWinApp& testApp()
{
    // A function-local static, so it is made on the first call and lives until the process ends.
    static CWinApp app("QuilloShelf");
    return app;
}

// The album writes into its program folder (the date albums' links): the
// process's own copy of the build's.
const std::string& ProgramFolder()
{
    // Made once per process, on the first SetUp.
    static const programfolder::Copy copy(QUILLO_PROGRAM_DIR, {}, "shelf");
    return copy.Path();
}
} // namespace

void ShelfWindowTest::SetUp()
{
    m_globals = std::make_unique<shelf::AlbumGlobals>();
    shelf::theAlbum = m_globals.get();
    // A nonzero result fails SetUp, naming the file that InitPaths needs.
    ASSERT_EQ(m_globals->InitPaths(ProgramFolder()), 0) << "skin/btnsta.bmp missing";
    // Skin drawing reads through this pointer, so TearDown clears it before m_globals is freed.
    g_skinButtonImage = &m_globals->m_skin;
    // No window test lists the machine's own disks.
    shelf::CFolderPane::s_driveSource = [] { return std::vector<qlwin::FixedDrive>{}; };
    // Without bitmap 228 the brush is left uncreated and the test goes on.
    if (m_globals->m_patternBitmap.LoadBitmap(228))
        m_globals->m_patternBrush.CreatePatternBrush(&m_globals->m_patternBitmap);
    // Named by process id and test name. It is removed first, so that an earlier run's file cannot
    // leak into this test.
    m_profile = (std::filesystem::temp_directory_path() /
                 ("shelf-profile-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                    .string();
    std::filesystem::remove(m_profile);
    CWinApp* app = &testApp();
    m_oldProfile = app->m_pszProfileName;
    // The application now points into m_profile's buffer, so m_profile must not change until
    // TearDown restores the old name.
    app->m_pszProfileName = m_profile.c_str();
    // A user is known: the frame runs no welcome wizard.
    app->WriteProfileString("General", "UserName", "Tester");
}

void ShelfWindowTest::TearDown()
{
    // The restore happens only when an application object exists.
    if (CWinApp* app = AfxGetApp())
        app->m_pszProfileName = m_oldProfile;
    std::filesystem::remove(m_profile);
    g_skinButtonImage = nullptr;
    shelf::CFolderPane::s_driveSource = nullptr;
    shelf::theAlbum = nullptr;
    m_globals.reset();
}

std::string ShelfWindowTest::ProfileText() const
{
    std::ifstream in(m_profile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SaveGrab(const QImage& grab, const char* name)
{
    std::filesystem::create_directories(QUILLO_GRAB_DIR);
    const std::string path = std::string(QUILLO_GRAB_DIR) + "/" + name + ".png";
    // Returns "" when Qt cannot write the PNG.
    return grab.save(QString::fromStdString(path)) ? path : std::string();
}

std::string CorpusPhoto(const char* relative)
{
    const std::string path = std::string(QUILLO_CORPUS_DIR) + "/" + relative;
    return std::filesystem::exists(path) ? path : std::string();
}

std::string GrabDialog(CWnd* dialog, const char* name)
{
    QCoreApplication::processEvents();
    return SaveGrab(qlafx::WidgetOf(dialog->m_hWnd)->grab().toImage(), name);
}

std::string ItemText(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text.GetString();
}

} // namespace shelfkit
