// "Templates Edit" on a scratch library: the listing with its folder items,
// the buttons, moving, renaming, folders, deleting and creating templates
// with the files on disk changing as the list shows, and a grab.
#include "FrameTestSupport.h"
#include "FrameWindowsTestSupport.h"

#include "editor/retouch/TemplateEditDlg.h"
#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/ui/PromptForText.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using framedialogtest::FrameWindowsTest;

// Run sets onDialog so the list dialog is handed to the test's work and then closed with IDOK,
// while every other dialog goes to OtherDialog; m_typed and m_onTemplateEdit decide how prompts
// and the template editor are answered.
class TemplatesEditDlgTest : public FrameWindowsTest {
protected:
    // Runs the dialog; work gets it once it is up, then it closes.
    void Run(const std::function<void(CTemplatesEditDlg*)>& work)
    {
        onDialog = [&](CWnd* dialog) -> int {
            if (auto* list = dynamic_cast<CTemplatesEditDlg*>(dialog)) {
                work(list);
                return IDOK;
            }
            // Dialogs opened from the list while work runs, such as name prompts and the template
            // editor, are answered here.
            return OtherDialog(dialog);
        };
        CTemplatesEditDlg dialog(m_frame);
        dialog.DoModal();
    }
    // Types m_typed into a text prompt; other dialogs are cancelled.
    int OtherDialog(CWnd* dialog)
    {
        // A text prompt is recognised by its IDC_PROMPT_EDIT control and cancelled when m_typed is
        // empty; otherwise the text is typed, OK clicked, and kModalRun returned instead of a
        // result, as the template-edit handlers below also do.
        if (dialog->GetDlgItem(IDC_PROMPT_EDIT) && !m_typed.empty()) {
            dialog->SetDlgItemText(IDC_PROMPT_EDIT, m_typed.c_str());
            dialog->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
            return qlafx::kModalRun;
        }
        // Without a handler set by the test the template editor is cancelled, so opening a
        // template changes nothing.
        if (auto* edit = dynamic_cast<CTemplateEditDlg*>(dialog))
            return m_onTemplateEdit ? m_onTemplateEdit(edit) : IDCANCEL;
        return IDCANCEL;
    }
    // Entries come back in list order; folders appear in brackets and the way up as "[..]".
    static std::vector<std::string> Texts(CTemplatesEditDlg* dlg)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dlg->list.GetCount(); ++i) {
            CString text;
            dlg->list.GetText(i, text);
            texts.emplace_back(static_cast<const char*>(text));
        }
        return texts;
    }
    static void Select(CTemplatesEditDlg* dlg, const char* text)
    {
        const std::vector<std::string> texts = Texts(dlg);
        const auto at = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(at, texts.end()) << text;
        dlg->list.SetCurSel(static_cast<int>(at - texts.begin()));
        // SetCurSel sends no selection notification, so UpdateButtons is called to match the
        // buttons to the new selection.
        dlg->UpdateButtons();
    }
    static bool Enabled(CTemplatesEditDlg* dlg, UINT id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Paths are relative to the library root, the "Frame" folder under m_program.
    std::string File(const std::string& relative) const { return m_program + "Frame/" + relative; }

    std::string m_typed;
    std::function<int(CTemplateEditDlg*)> m_onTemplateEdit;
};

} // namespace

TEST_F(TemplatesEditDlgTest, FoldersOpenByTheirItemAndTheButtonsFollowTheSelection)
{
    Run([&](CTemplatesEditDlg* dlg) {
        // Folder items come first; the templates titled "Sub" and ".x" stay plain entries.
        EXPECT_EQ(Texts(dlg), (std::vector<std::string>{"[Sub]", ".x", "A.Smith", "Sub"}));
        EXPECT_FALSE(Enabled(dlg, IDC_TEMPLATES_EDIT)) << "nothing selected";
        Select(dlg, "Sub");
        EXPECT_TRUE(Enabled(dlg, IDC_TEMPLATES_EDIT));
        EXPECT_TRUE(Enabled(dlg, IDC_TEMPLATES_MOVE));
        EXPECT_FALSE(Enabled(dlg, IDC_FOLDER_DELETE));
        Select(dlg, "[Sub]");
        EXPECT_FALSE(Enabled(dlg, IDC_TEMPLATES_RENAME));
        EXPECT_TRUE(Enabled(dlg, IDC_FOLDER_DELETE));
        // A template named like the folder, or starting with a dot, stays a template.
        Select(dlg, ".x");
        dlg->OpenSelected();
        // With no editor handler the editor is cancelled and the current category stays the root.
        EXPECT_EQ(GetCurrentFrameCategory(), m_root.get());
        Select(dlg, "[Sub]");
        dlg->OpenSelected();
        EXPECT_EQ(Texts(dlg), (std::vector<std::string>{"[..]", "Inner"}));
        Select(dlg, "Inner");
        EXPECT_TRUE(Enabled(dlg, IDC_TEMPLATES_MOVE)) << "the parent is a target";
        const std::string grab = Grab(dlg, "templates-edit");
        EXPECT_FALSE(grab.empty());
        Select(dlg, "[..]");
        EXPECT_FALSE(Enabled(dlg, IDC_FOLDER_DELETE)) << "the up entry cannot be deleted";
        dlg->OpenSelected();
        EXPECT_EQ(Texts(dlg).size(), 4u);
    });
}

TEST_F(TemplatesEditDlgTest, MoveToMovesTheFileAndRefusesToReplaceOne)
{
    // A second template stored as Sub/smith.frm collides with the root's smith.frm when A.Smith is
    // moved; Clear and Scan reload the library so the listing includes it.
    framedialogtest::WriteTemplate(m_program, "Sub", "smith", "Other Smith");
    const auto before = fs::file_size(File("Sub/smith.frm"));
    m_root->Clear();
    m_root->Scan();
    Run([&](CTemplatesEditDlg* dlg) {
        Select(dlg, "A.Smith");
        // Target 0 is the Sub folder, as the move of ".x" into Sub/dot.frm below shows.
        dlg->MoveSelectedTo(0);
        EXPECT_TRUE(fs::exists(File("smith.frm"))) << "a same-named file is never replaced";
        EXPECT_EQ(fs::file_size(File("Sub/smith.frm")), before);
        Select(dlg, ".x");
        dlg->MoveSelectedTo(0);
        EXPECT_FALSE(fs::exists(File("dot.frm")));
        EXPECT_TRUE(fs::exists(File("Sub/dot.frm")));
        EXPECT_EQ(Texts(dlg), (std::vector<std::string>{"[Sub]", "A.Smith", "Sub"}));
    });
}

TEST_F(TemplatesEditDlgTest, RenameKeepsTheFileAndThePlaceAndCleansTheName)
{
    // The colon becomes an underscore; the file keeps its name and only the title stored in it
    // changes.
    m_typed = "New:Name";
    Run([&](CTemplatesEditDlg* dlg) {
        Select(dlg, "A.Smith");
        dlg->RenameSelected();
        EXPECT_EQ(Texts(dlg), (std::vector<std::string>{"[Sub]", ".x", "New_Name", "Sub"}));
    });
    FrameTemplate stored;
    ASSERT_EQ(stored.Read(File("smith.frm").c_str()), 1);
    EXPECT_STREQ(stored.m_info.name, "New_Name");
}

TEST_F(TemplatesEditDlgTest, SubFoldersAreMadeWithCleanNamesAndOnlyEmptyOnesDeleted)
{
    Run([&](CTemplatesEditDlg* dlg) {
        // Folders named "." or ".." are refused, so the listing keeps its four entries; "a/b" is
        // then made as "a_b".
        for (const char* refused : {".", ".."}) {
            m_typed = refused;
            dlg->CreateFolder();
        }
        EXPECT_EQ(Texts(dlg).size(), 4u);
        m_typed = "a/b";
        dlg->CreateFolder();
        EXPECT_TRUE(fs::is_directory(File("a_b")));
        EXPECT_EQ(Texts(dlg).size(), 5u);
        Select(dlg, "[a_b]");
        dlg->DeleteSelectedFolder();
        EXPECT_FALSE(fs::exists(File("a_b")));
        Select(dlg, "[Sub]");
        // Sub still holds inner.frm, so this delete is refused with the first message checked at
        // the end.
        dlg->DeleteSelectedFolder();
        // A name longer than a folder name may be is refused, not cut.
        m_typed = std::string(31, 'n');
        dlg->CreateFolder();
        EXPECT_TRUE(fs::is_directory(File(m_typed)));
        // Thirty-two characters bring the second message, and no folder is made from the first 31
        // of them.
        m_typed = std::string(32, 'l');
        dlg->CreateFolder();
        EXPECT_FALSE(fs::exists(File(std::string(31, 'l'))));
    });
    EXPECT_TRUE(fs::exists(File("Sub/inner.frm")));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Can not delete folder, not empty.",
                                                 "The folder name is too long: at most 31 characters."}));
}

TEST_F(TemplatesEditDlgTest, DeleteRemovesTheFileAndANewTemplateAsksBeforeReplacingOne)
{
    // The editor handler names the new template "sub", so saving it collides with sub.frm; after
    // the replace the listing shows "sub" where "Sub" was.
    const auto old = frametest::ReadBytes(File("sub.frm"));
    m_onTemplateEdit = [](CTemplateEditDlg* edit) {
        edit->SetDlgItemText(IDC_TEMPLATE_NAME, "sub");
        edit->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
        return qlafx::kModalRun;
    };
    Run([&](CTemplatesEditDlg* dlg) {
        Select(dlg, ".x");
        dlg->DeleteSelectedTemplate();
        EXPECT_FALSE(fs::exists(File("dot.frm")));
        // m_answers replies to the Replace question: No first, which leaves the old bytes, then
        // Yes.
        m_answers = {IDNO};
        dlg->CreateSimple();
        EXPECT_EQ(frametest::ReadBytes(File("sub.frm")), old) << "No keeps the file";
        m_answers = {IDYES};
        dlg->CreateSimple();
        EXPECT_EQ(Texts(dlg), (std::vector<std::string>{"[Sub]", "A.Smith", "sub"}));
    });
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"sub.frm already exists. Replace it?", "sub.frm already exists. Replace it?"}));
    FrameTemplate stored;
    ASSERT_EQ(stored.Read(File("sub.frm").c_str()), 1);
    EXPECT_STREQ(stored.m_info.name, "sub");
}

TEST_F(TemplatesEditDlgTest, EditingSavesTheChangesButNeverRenames)
{
    // The editor gets a new title and the border switched on; the file keeps its old title but
    // takes the border.
    m_onTemplateEdit = [](CTemplateEditDlg* edit) {
        edit->SetDlgItemText(IDC_TEMPLATE_NAME, "Renamed");
        edit->CheckDlgButton(IDC_BORDER_ENABLE, BST_CHECKED);
        edit->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
        return qlafx::kModalRun;
    };
    Run([&](CTemplatesEditDlg* dlg) {
        Select(dlg, "A.Smith");
        dlg->OpenSelected();
    });
    FrameTemplate stored;
    ASSERT_EQ(stored.Read(File("smith.frm").c_str()), 1);
    EXPECT_STREQ(stored.m_info.name, "A.Smith");
    EXPECT_EQ(stored.m_border.enabled, 1);
}
