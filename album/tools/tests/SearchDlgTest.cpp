// The Search Photo dialog: criteria refusals in the album's words, a whole
// search of the corpus's camera photos shown as thumbnails, the clipboard
// block and "Copy all to ...".
#include "album/shell/AlbumTextTable.h"
#include "album/shell/PhotoListModel.h"
#include "album/shell/tests/ShelfKitTestSupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/SearchDlg.h"
#include "album/tools/SearchThread.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/Clipboard.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The worker thread exists before the dialog, which is built on it. The scope, "Go to" and
// cut-mark callbacks are routed into fixture members so each test can steer the scope and see the
// calls.
class SearchDialog : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        shelfkit::ShelfWindowTest::SetUp();
        CQLImageCodec::Start();
        ASSERT_TRUE(m_thread.CreateThread(0));
        m_dialog = std::make_unique<shelf::CSearchDlg>(m_thread);
        // m_scope is read at each call, so a test can change it just before pressing Start.
        m_dialog->m_scope = [this] { return m_scope; };
        m_dialog->m_goTo = [this](const std::string& path) { m_wentTo = path; };
        m_dialog->m_clearCutMark = [this] { ++m_cutCleared; };
        ASSERT_TRUE(m_dialog->CreateHidden());
        m_dialog->MoveWindow(0, 0, 1100, 700);
        m_dialog->ShowOnTop();
    }
    void TearDown() override
    {
        // The modal hook is cleared, and the dialog is destroyed before the worker is stopped and
        // sent WM_QUIT. The test waits up to 20 seconds for the thread to end.
        qlafx::SetModalHook({});
        m_dialog.reset();
        m_thread.StopSearch();
        m_thread.PostThreadMessage(WM_QUIT, 0, 0);
        EXPECT_EQ(WaitForSingleObject(m_thread.m_hThread, 20000), WAIT_OBJECT_0);
        shelfkit::ShelfWindowTest::TearDown();
    }
    // Presses Start and waits until the search is over.
    void Search()
    {
        // After the search ends, a short extra pump with a condition that never holds lets notices
        // still queued be handled.
        m_dialog->OnOK();
        ASSERT_TRUE(PumpUntil([&] { return !m_dialog->IsSearching(); }));
        PumpUntil([] { return false; }, 50);
    }

    shelf::CSearchThread m_thread;
    std::unique_ptr<shelf::CSearchDlg> m_dialog;
    shelf::SearchScope m_scope;
    std::string m_wentTo;
    int m_cutCleared = 0;
    shelftest::ScratchFolder m_folder;
};

// Unlike the helpers in the criteria test, this one does not assert, so a missing or mistyped row
// gives null.
template <class T>
T* Row(shelf::CSearchDlg& dialog, const char* name)
{
    return dynamic_cast<T*>(dialog.m_rows.Find(name));
}

} // namespace

TEST_F(SearchDialog, CriteriaErrorsAreShownAndNothingStarts)
{
    std::vector<std::string> shown;
    // Only boxes shown without an owner dialog are recorded. Each one is answered IDOK, so no
    // modal loop waits.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
        if (!dialog && text)
            shown.push_back(text);
        return IDOK;
    });
    const struct {
        int range;
        const char* from;
        const char* to;
        std::string scopeFolder;
        int text;
    } cases[] = {
        {0, "", "", "", 66},
        {1, "13/01/2004", "", "/tmp/", 68},
        {3, "01/13/2004", "", "/tmp/", 69},
    };
    for (const auto& t : cases) {
        shown.clear();
        m_scope.currentFolder = t.scopeFolder;
        Row<shelf::EnumParam>(*m_dialog, "Time range")->index = t.range;
        Row<shelf::StringParam>(*m_dialog, "From (At) mm/dd/yyyy")->text = t.from;
        Row<shelf::StringParam>(*m_dialog, "To mm/dd/yyyy")->text = t.to;
        m_dialog->OnOK();
        EXPECT_FALSE(m_dialog->IsSearching());
        ASSERT_EQ(shown.size(), 1u);
        // Date refusals 68 and 69 add a newline and the expected date form to the album text. The
        // scope refusal 66 adds nothing.
        const std::string dates = t.text == 66 ? "" : std::string("\n") + shelf::SearchCriteriaRows::kDateForm;
        EXPECT_EQ(shown[0], theAlbumTexts.GetText(t.text) + dates);
    }
}

TEST_F(SearchDialog, HitsClipboardAndCopyAll)
{
    for (const char* name : {"one.jpg", "two.jpg", "three.png"})
        exiftest::SavePhoto(m_folder.Path() + name);
    m_scope.currentFolder = m_folder.Path();
    // "." appears in each of the three names, so every photo is a hit, PNG included.
    Row<shelf::StringParam>(*m_dialog, "File name keywords")->text = ".";
    Search();
    ASSERT_EQ(m_dialog->m_list.GetItemCount(), 3);
    // Selecting a hit shows its path and enables "Go to".
    m_dialog->m_list.SelectItem(0, 0);
    CString path;
    m_dialog->GetDlgItemText(shelf::CSearchDlg::kPathBox, path);
    EXPECT_EQ(std::string(path.GetString()), m_dialog->HitPath(0));
    EXPECT_TRUE(m_dialog->GetDlgItem(shelf::CSearchDlg::kGoTo)->IsWindowEnabled());
    // "Go to" hands the selected hit's path to the m_goTo callback.
    m_dialog->SendMessage(WM_COMMAND, shelf::CSearchDlg::kGoTo);
    EXPECT_EQ(m_wentTo, m_dialog->HitPath(0));

    m_dialog->m_list.SelectItem(0, -2);
    // Copying must clear the cut mark once and put a CF_HDROP block on the clipboard. Its paths
    // are compared after sorting, so their order does not matter.
    ASSERT_TRUE(m_dialog->CopySelected());
    EXPECT_EQ(m_cutCleared, 1);
    ASSERT_TRUE(::OpenClipboard(m_dialog->m_hWnd));
    HGLOBAL block = ::GetClipboardData(CF_HDROP);
    std::vector<std::string> paths;
    ASSERT_TRUE(block && shelf::ParseDropBlock(GlobalLock(block), GlobalSize(block), paths));
    GlobalUnlock(block);
    ::CloseClipboard();
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected = m_dialog->SelectedHitPaths();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);

    shelftest::ScratchFolder target;
    // Return code 0 is expected, and each hit must arrive in the target under its own file name.
    EXPECT_EQ(m_dialog->CopyAllTo(target.Path()), 0);
    for (const char* name : {"one.jpg", "two.jpg", "three.png"})
        EXPECT_TRUE(fs::exists(target.Path() + name)) << name;

    // Close empties the list and hides the dialog.
    m_dialog->OnCancel();
    EXPECT_EQ(m_dialog->m_list.GetItemCount(), 0);
    EXPECT_FALSE(m_dialog->IsWindowVisible());
}

// Over a tree of 10,000 photos the window shows where the walk is while it
// goes on, and Stop ends it at once.
TEST_F(SearchDialog, ALargeTreeShowsItsProgressAndStops)
{
    // A single photo is hard-linked 1000 times into each of 10 folders, which builds the large
    // tree from one file's data. The keyword matches none of them, so only progress can reach the
    // path box.
    const std::string one = exiftest::SavePhoto(m_folder.Path() + "one.jpg");
    for (int f = 0; f < 10; ++f) {
        const std::string folder = m_folder.Path() + "f" + std::to_string(f) + "/";
        fs::create_directories(folder);
        for (int i = 0; i < 1000; ++i)
            fs::create_hard_link(one, folder + "p" + std::to_string(i) + ".jpg");
    }
    m_scope.currentFolder = m_folder.Path();
    Row<shelf::StringParam>(*m_dialog, "File name keywords")->text = "nothing-is-called-so";
    m_dialog->OnOK();
    ASSERT_TRUE(m_dialog->IsSearching());
    auto shown = [&] {
        CString path;
        m_dialog->GetDlgItemText(shelf::CSearchDlg::kPathBox, path);
        return std::string(path.GetString());
    };
    ASSERT_TRUE(PumpUntil([&] { return !shown().empty(); })) << "no progress reached the window";
    // Pressing Start again during a search acts as Stop. The search ends at once and the button
    // text returns to "Start Search".
    m_dialog->OnOK();
    EXPECT_FALSE(m_dialog->IsSearching());
    CString button;
    m_dialog->GetDlgItemText(IDOK, button);
    EXPECT_STREQ(button.GetString(), "Start Search");
    ASSERT_TRUE(PumpUntil([&] { return !m_thread.IsBusy() && !m_thread.IsRunning(); }));
    PumpUntil([] { return false; }, 100);
    // The path box must stay empty after the stop, even once the worker is idle and a further pump
    // has run.
    EXPECT_EQ(shown(), "") << "nothing arrives after the stop";
    EXPECT_EQ(m_dialog->m_list.GetItemCount(), 0);
}

TEST_F(SearchDialog, GrabOfACameraSearch)
{
    const std::string canon = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    if (canon.empty())
        GTEST_SKIP() << "no corpus";
    // The whole corpus folder is searched, with "Canon" as the keyword and the no-EXIF row at
    // index 1. The 40D sample must be among the hits.
    const std::string folder = fs::path(canon).parent_path().string() + "/";
    m_scope.currentFolder = folder;
    Row<shelf::StringParam>(*m_dialog, "Keywords")->text = "Canon";
    Row<shelf::EnumParam>(*m_dialog, "If photo has no EXIF")->index = 1;
    Search();
    int index = -1;
    for (int i = 0; i < m_dialog->m_list.GetItemCount(); ++i)
        if (m_dialog->HitPath(i) == canon)
            index = i;
    ASSERT_GE(index, 0);
    m_dialog->m_list.SelectItem(0, index);
    m_dialog->m_list.EnsureVisible(index);
    // The "Advance" group in the grid.
    const HTREEITEM root = m_dialog->m_tree.GetRootItem();
    HTREEITEM item = m_dialog->m_tree.GetChildItem(root);
    // The group whose item data is 4 is selected, and its grid must then show the 17 rows that
    // List(4) gives.
    while (item && m_dialog->m_tree.GetItemData(item) != 4)
        item = m_dialog->m_tree.GetNextSiblingItem(item);
    ASSERT_NE(item, nullptr);
    m_dialog->m_tree.SelectItem(item);
    ASSERT_EQ(m_dialog->m_grid.m_params.size(), 17u);
    CString path;
    // Changing the grid group leaves the selected hit's path in the path box.
    m_dialog->GetDlgItemText(shelf::CSearchDlg::kPathBox, path);
    EXPECT_EQ(std::string(path.GetString()), canon);
    m_dialog->RedrawWindow();
    // Qt events are processed so the redraw reaches the widget before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shelfkit::SaveGrab(qlafx::WidgetOf(m_dialog->m_hWnd)->grab().toImage(), "search").empty());
}
