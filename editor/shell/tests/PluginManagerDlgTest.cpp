/*
 * These tests run the plugin manager through RunPluginManager while a modal hook stands in for
 * every modal loop. Message boxes are recorded and answered with m_answer, the manager is handed
 * to the test's callback, and the folder-name prompt is filled from m_promptText. The plugins
 * folder holds effect A at the top, effect B in Tone, a paint tool and a .git folder. Callbacks
 * read the two list panes, select lines and send commands, or set a pane's folder and call
 * FillPanes themselves. The tests then check the files on disk and the boxes that were shown.
 */
#include "PluginTestSupport.h"

#include "editor/shell/PluginHost.h"
#include "editor/shell/PluginManagerDlg.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/MessageBox.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

class PluginManagerDlgTest : public plugintest::PluginTreeTest {
protected:
    // Of these, only [Tone] and A show in the left pane; the paint tool and .git stay out of the
    // lists.
    void SetUp() override
    {
        PluginTreeTest::SetUp();
        Place("test_effect_a", "a.qli");
        Place("test_effect_b", "Tone/b.qli");
        Place("test_paint_tool", "daub.qli");
        MakeFolder(".git");
    }
    void TearDown() override
    {
        // The hook is cleared so that no later test has its modal loops taken.
        qlafx::SetModalHook({});
        PluginTreeTest::TearDown();
    }
    // Runs the manager; work gets the dialog once it is up. Message boxes
    // are recorded and answered by m_answer; a prompt gets m_promptText.
    int Run(const std::function<void(CPluginManagerDlg&)>& work)
    {
        qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char* text, UINT) -> int {
            // A null dialog means a message box: its text is kept, or an empty string when it has
            // none, and m_answer is returned.
            if (!dialog) {
                m_boxes.push_back(text ? text : "");
                return m_answer;
            }
            if (auto* manager = dynamic_cast<CPluginManagerDlg*>(dialog)) {
                work(*manager);
                // Returning IDOK ends the manager's modal run once work has finished with it.
                return IDOK;
            }
            // The folder-name prompt.
            m_prompts.push_back(caption ? caption : "");
            // With no prompt text set, the prompt is cancelled and nothing is made.
            if (m_promptText.empty())
                return IDCANCEL;
            // The name goes into the edit box and OK is sent as a command, so the prompt's own OK
            // handling reads and checks it.
            dialog->SetDlgItemText(IDC_PROMPT_EDIT, m_promptText.c_str());
            dialog->SendMessage(WM_COMMAND, IDOK, 0);
            return IDOK;
        });
        return RunPluginManager(nullptr);
    }
    static std::vector<std::string> Lines(CPluginManagerDlg& d, UINT list)
    {
        auto* box = static_cast<CListBox*>(d.GetDlgItem(list));
        std::vector<std::string> lines;
        for (int i = 0; i < box->GetCount(); ++i) {
            CString text;
            box->GetText(i, text);
            lines.emplace_back(text.GetString());
        }
        return lines;
    }
    static void Select(CPluginManagerDlg& d, UINT list, int line)
    {
        // LB_SETCURSEL sends no selection notification, so the buttons are brought up to date by
        // hand.
        static_cast<CListBox*>(d.GetDlgItem(list))->SetCurSel(line);
        d.UpdateButtons();
    }
    static bool Enabled(CPluginManagerDlg& d, UINT id) { return d.GetDlgItem(id)->IsWindowEnabled(); }

    std::vector<std::string> m_boxes;
    std::vector<std::string> m_prompts;
    std::string m_promptText;
    // Message boxes are answered Yes unless a test sets another answer.
    int m_answer = IDYES;
};

const std::string kRestart = "You should restart Quillo to make changes effect";

TEST_F(PluginManagerDlgTest, PanesListFoldersThenEffectsAndOpenFolders)
{
    Run([&](CPluginManagerDlg& d) {
        CString caption;
        d.GetWindowText(caption);
        EXPECT_STREQ(caption.GetString(), "Plugins Management");
        // Folders come first in brackets, then effects by record name.
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kLeftList), (std::vector<std::string>{"[Tone]", "A"}));
        // Same folder: both moves off even with a selection.
        Select(d, CPluginManagerDlg::kLeftList, 1);
        EXPECT_FALSE(Enabled(d, CPluginManagerDlg::kMoveRight));
        EXPECT_FALSE(Enabled(d, CPluginManagerDlg::kMoveLeft));
        Select(d, CPluginManagerDlg::kRightList, 0);
        // OpenRight opens the folder selected in the right pane.
        d.SendMessage(WM_COMMAND, CPluginManagerDlg::kOpenRight, 0);
        EXPECT_EQ(d.m_right.folder, "Tone");
        // Inside a folder, [..] heads the list.
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kRightList), (std::vector<std::string>{"[..]", "B"}));
        CString text;
        d.GetDlgItemText(CPluginManagerDlg::kRightFolderText, text);
        EXPECT_STREQ(text.GetString(), "Tone");
        Select(d, CPluginManagerDlg::kLeftList, 1);
        // The panes now show different folders, so an effect selected on the left can move right.
        EXPECT_TRUE(Enabled(d, CPluginManagerDlg::kMoveRight));
        EXPECT_FALSE(Enabled(d, CPluginManagerDlg::kMoveLeft));
        // "[..]" goes back to plugins/ itself, where it is not shown.
        Select(d, CPluginManagerDlg::kRightList, 0);
        d.SendMessage(WM_COMMAND, CPluginManagerDlg::kOpenRight, 0);
        // An empty folder name is the plugins root.
        EXPECT_EQ(d.m_right.folder, "");
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kRightList)[0], "[Tone]");
    });
    EXPECT_TRUE(m_boxes.empty());
}

// A folder whose name does not fit an entry is left out: cut short, it
// would open another folder.
TEST_F(PluginManagerDlgTest, AFolderNameTooLongForAnEntryIsLeftOut)
{
    // The folder exists on disk with a 130-character name, yet the left pane is the same as
    // without it.
    MakeFolder(std::string(130, 'd'));
    Run([&](CPluginManagerDlg& d) {
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kLeftList), (std::vector<std::string>{"[Tone]", "A"}));
    });
}

TEST_F(PluginManagerDlgTest, MoveSetsTheChangedFlag)
{
    Run([&](CPluginManagerDlg& d) {
        // Setting the folder and refilling the panes stands in for opening Tone by hand.
        d.m_right.folder = "Tone";
        d.FillPanes();
        Select(d, CPluginManagerDlg::kLeftList, 1);
        d.SendMessage(WM_COMMAND, CPluginManagerDlg::kMoveRight, 0);
        // A joins B in Tone, and the left pane keeps only the folder.
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kRightList), (std::vector<std::string>{"[..]", "A", "B"}));
        EXPECT_EQ(Lines(d, CPluginManagerDlg::kLeftList), std::vector<std::string>{"[Tone]"});
    });
    // The file itself was moved on disk.
    EXPECT_TRUE(fs::exists(m_root + "Tone/a.qli"));
    // A move that worked asks exactly once for a restart.
    EXPECT_EQ(m_boxes, std::vector<std::string>{kRestart});
}

TEST_F(PluginManagerDlgTest, FailedMoveSaysSoAndKeepsTheFile)
{
    Place("test_effect_a", "Tone/a.qli"); // the target exists
    Run([&](CPluginManagerDlg& d) {
        d.m_right.folder = "Tone";
        d.FillPanes();
        Select(d, CPluginManagerDlg::kLeftList, 1);
        d.SendMessage(WM_COMMAND, CPluginManagerDlg::kMoveRight, 0);
    });
    // The source file stays where it was.
    EXPECT_TRUE(fs::exists(m_root + "a.qli"));
    // The reason is said; nothing changed, so no restart is asked for.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Can not move this plugin file.\n" + m_root + "Tone/\n" +
                                                 std::strerror(EEXIST)}));
}

TEST_F(PluginManagerDlgTest, DeleteAsksAndNeedsNoRestart)
{
    // The answer is No first, then Yes. The same question is asked both times, only Yes removes
    // the file, and neither answer brings a restart box.
    for (int answer : {IDNO, IDYES}) {
        m_boxes.clear();
        m_answer = answer;
        Run([&](CPluginManagerDlg& d) {
            Select(d, CPluginManagerDlg::kLeftList, 1);
            d.SendMessage(WM_COMMAND, CPluginManagerDlg::kDelete, 0);
        });
        EXPECT_EQ(m_boxes, std::vector<std::string>{"This plugin will be deleted, are you sure?"});
        EXPECT_EQ(fs::exists(m_root + "a.qli"), answer == IDNO);
    }
}

TEST_F(PluginManagerDlgTest, CreateFolderAndItsRefusals)
{
    struct Case {
        std::string name;
        bool made;
    };
    // The empty name cancels the prompt. "..", and names holding either slash, are refused without
    // any box. Only New is made.
    const Case cases[] = {{"", false}, {"New", true}, {"..", false}, {"a/b", false}, {"a\\b", false}};
    for (const Case& c : cases) {
        m_boxes.clear();
        m_promptText = c.name;
        Run([&](CPluginManagerDlg& d) { d.SendMessage(WM_COMMAND, CPluginManagerDlg::kCreateFolder, 0); });
        // Only a folder made asks for the restart.
        EXPECT_EQ(m_boxes, c.made ? std::vector<std::string>{kRestart} : std::vector<std::string>{}) << c.name;
        // No directory check is made for "" and "..": both paths name folders that already exist.
        if (!c.name.empty() && c.name != "..") {
            EXPECT_EQ(fs::is_directory(m_root + c.name), c.made) << c.name;
        }
    }
    // "a/b" did not make a folder "a" on the way.
    EXPECT_FALSE(fs::exists(m_root + "a"));
    // New was made in the plugins root, not in the fixture's own folder.
    EXPECT_FALSE(fs::exists(m_folder.Path() + "New"));
    EXPECT_EQ(m_prompts.front(), "Create Directory");
}

TEST_F(PluginManagerDlgTest, Grab)
{
    Run([&](CPluginManagerDlg& d) {
        d.m_right.folder = "Tone";
        d.FillPanes();
        Select(d, CPluginManagerDlg::kLeftList, 1);
        // The dialog and its children are repainted in full before the grab, so the picture shows
        // both panes and the selection.
        d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(shelltest::SaveGrab(d.GetWidget()->grab().toImage(), "plugin_manager").empty());
    });
}

}  // namespace
