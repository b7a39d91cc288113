// The Batch Edit and file selection dialogs: list rules, the slider of the
// grid, a whole run through the album worker, and their grabs.
#include "album/tools/BatchEditDlg.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/tests/ShelfKitTestSupport.h"
#include "album/tools/BatchFile.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"

#include <QCoreApplication>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Returns up to count sample photos, in the order below. Names that CorpusPhoto cannot find come
// back as an empty path and are skipped, so the result may be shorter than asked for, or empty.
std::vector<std::string> CorpusPhotos(size_t count)
{
    std::vector<std::string> out;
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Kodak_CX7530.jpg",
                             "Canon_PowerShot_S40.jpg", "Nikon_COOLPIX_P1.jpg"}) {
        const std::string path = shelfkit::CorpusPhoto((std::string("exif-samples/jpg/") + name).c_str());
        if (!path.empty() && out.size() < count)
            out.push_back(path);
    }
    return out;
}

// Reads the text of each row of list box id, using LB_GETCOUNT and then LB_GETTEXT for each row.
std::vector<std::string> ListRows(CWnd* dialog, int id)
{
    std::vector<std::string> rows;
    const int n = static_cast<int>(dialog->SendDlgItemMessage(id, LB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
        char text[512] = {};
        dialog->SendDlgItemMessage(id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

// A start index of -1 makes LB_FINDSTRINGEXACT search the whole list. It returns the first
// matching row, or LB_ERR when no row matches.
int RowOf(CWnd* dialog, int id, const char* text)
{
    return static_cast<int>(dialog->SendDlgItemMessage(id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>(text)));
}

// Setting the selection by message does not notify the dialog, so the LBN_SELCHANGE the list box
// would send is sent by hand.
void ChooseRow(CWnd* dialog, int id, const char* text)
{
    dialog->SendDlgItemMessage(id, LB_SETCURSEL, RowOf(dialog, id, text));
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

// Sends the dialog the BN_CLICKED command a button would send. The button's own state is left
// untouched, which is why the check box 1120 is set before each click below.
void ClickButton(CWnd* dialog, int id)
{
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

bool Enabled(CWnd* dialog, int id)
{
    return dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Clears the modal hook after each test, so a lambda that captured one test's locals is never
// called by a later test.
class BatchEditDlgTest : public shelfkit::ShelfWindowTest {
protected:
    void TearDown() override
    {
        qlafx::SetModalHook({});
        shelfkit::ShelfWindowTest::TearDown();
    }
};

TEST_F(BatchEditDlgTest, ListRulesAndTheGrab)
{
    shelf::CBatchEditDlg dlg;
    dlg.m_programFolder = std::string(QUILLO_PROGRAM_DIR) + "/";
    dlg.m_files = CorpusPhotos(5);
    dlg.m_folder = "/tmp/quillo-batch-out";
    std::string grabbed;
    // d is null when a message box is shown, and that box is answered with IDOK. For a dialog, the
    // returned code becomes DoModal's result, as the checks after DoModal show.
    qlafx::SetModalHook([&](CWnd* d, const char*, const char*, UINT) {
        if (!d)
            return IDOK;
        // The chosen list (1013) starts with Save alone.
        EXPECT_EQ(ListRows(d, 1013), std::vector<std::string>{"Save"});
        EXPECT_FALSE(Enabled(d, 1143)) << "only Save: nothing to keep in a batch file";
        // Moving up and adding again restores table order.
        ChooseRow(d, 1012, "Add date");
        ClickButton(d, 1014);
        ChooseRow(d, 1012, "Grayscale");
        ClickButton(d, 1014);
        // Add date was added first, yet the chosen list keeps the action table's order, with
        // Grayscale ahead of it.
        EXPECT_EQ(ListRows(d, 1013), (std::vector<std::string>{"Grayscale", "Add date", "Save"}));
        ChooseRow(d, 1013, "Add date");
        // 1018 moves the selected row up, here above Grayscale.
        ClickButton(d, 1018);
        EXPECT_EQ(ListRows(d, 1013), (std::vector<std::string>{"Add date", "Grayscale", "Save"}));
        // Add date is still selected, so 1017 moves it back down below Grayscale.
        ClickButton(d, 1017);
        ClickButton(d, 1017); // never past "Save"
        EXPECT_EQ(ListRows(d, 1013), (std::vector<std::string>{"Grayscale", "Add date", "Save"}));
        ChooseRow(d, 1013, "Save");
        // 1015 removes the selected row. With Save selected, neither removing nor moving up
        // changes the list.
        ClickButton(d, 1015);
        ClickButton(d, 1018);
        EXPECT_EQ(ListRows(d, 1013).back(), "Save") << "Save is neither removed nor moved";
        ChooseRow(d, 1013, "Grayscale");
        ClickButton(d, 1015);
        ChooseRow(d, 1012, "Resize by long side");
        // Resize by long side lands ahead of Add date, again by table order rather than the order
        // of adding.
        ClickButton(d, 1014);
        EXPECT_EQ(ListRows(d, 1013), (std::vector<std::string>{"Resize by long side", "Add date", "Save"}));
        // 1143 becomes enabled once an action other than Save is chosen.
        EXPECT_TRUE(Enabled(d, 1143));
        // Overwrite disables the naming controls.
        d->CheckDlgButton(1120, BST_CHECKED);
        ClickButton(d, 1120);
        EXPECT_FALSE(Enabled(d, 1022));
        EXPECT_FALSE(Enabled(d, 1130));
        d->CheckDlgButton(1120, BST_UNCHECKED);
        ClickButton(d, 1120);
        EXPECT_TRUE(Enabled(d, 1027));
        // The grid on "Add date", its Order set to DMY.
        auto* batch = static_cast<shelf::CBatchEditDlg*>(d);
        // The table is changed directly before the row is chosen, so the grid shows the new Order
        // when it loads Add date's settings.
        static_cast<shelf::EnumParam*>(shelf::FindAction(batch->Table(), shelf::kAddDate)->Find("Order"))->index = 2;
        ChooseRow(d, 1013, "Add date");
        // Selecting grid row 1 must open the combo box as its editor.
        batch->Grid().SelectRow(1);
        EXPECT_EQ(batch->Grid().m_editor, &batch->Grid().m_combo);
        shelfkit::GrabDialog(d, "batch_edit");
        grabbed = shelfkit::GrabDialog(d, "batch_edit");
        // Returning IDCANCEL ends the dialog, and DoModal returns it.
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(grabbed.empty());
}

TEST_F(BatchEditDlgTest, SliderOfTheGridEditsTheQuality)
{
    shelf::CBatchEditDlg dlg;
    dlg.m_programFolder = std::string(QUILLO_PROGRAM_DIR) + "/";
    std::string grabbed;
    int slider = -1;
    // This hook sees two windows: the batch dialog, and the slider dialog titled "Quality if JPEG"
    // that the grid's button opens.
    qlafx::SetModalHook([&](CWnd* d, const char* caption, const char*, UINT) {
        if (!d)
            return IDOK;
        if (std::string(caption) == "Quality if JPEG") {
            // The slider is read before it is moved; it must show Save's default quality of 95.
            slider = static_cast<int>(d->SendDlgItemMessage(shelf::CParamSliderDlg::kSlider, TBM_GETPOS));
            grabbed = shelfkit::GrabDialog(d, "param_slider");
            // Moving to 80 and pressing OK makes the grid write 80 back into Save's quality.
            d->SendDlgItemMessage(shelf::CParamSliderDlg::kSlider, TBM_SETPOS, TRUE, 80);
            d->SendMessage(WM_COMMAND, IDOK);
            return IDOK;
        }
        auto* batch = static_cast<shelf::CBatchEditDlg*>(d);
        ChooseRow(d, 1013, "Save");
        // Row 1 of Save's grid is "Quality if JPEG", the second of Save's settings, and its button
        // opens the slider dialog.
        batch->Grid().SelectRow(1);
        // SendMessage returns only after the nested slider dialog has closed, so the new value can
        // be checked on the next line.
        batch->Grid().SendMessage(WM_COMMAND, MAKEWPARAM(shelf::CParamGridCtrl::kButtonId, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(batch->Grid().m_button.m_hWnd));
        EXPECT_EQ(shelf::FindAction(batch->Table(), shelf::kSave)->Int("Quality if JPEG"), 80);
        return IDCANCEL;
    });
    dlg.DoModal();
    EXPECT_EQ(slider, 95);
    EXPECT_FALSE(grabbed.empty());
}

TEST_F(BatchEditDlgTest, FileSelectionKeepsExactTextsOnce)
{
    const auto photos = CorpusPhotos(5);
    shelf::CBatchFileSelectDlg dlg;
    // The list finds a row by its text whatever its case: the upper-case
    // name must come first for the removal below to take it.
    dlg.m_files = {photos.empty() ? "/a/first.jpg" : photos[0]};
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* d, const char* caption, const char*, UINT) {
        if (!d)
            return IDOK;
        EXPECT_STREQ(caption, "Select Files for Batch Processing");
        auto* select = static_cast<shelf::CBatchFileSelectDlg*>(d);
        // photos[0] is already in the list and must not be added a second time.
        select->AddFiles(photos);
        // The texts are compared exactly: X.jpg is kept once and x.jpg stays as a separate row.
        select->AddFiles({"/a/X.jpg", "/a/x.jpg", "/a/X.jpg"});
        EXPECT_TRUE(Enabled(d, IDOK));
        // No row is selected yet, so Delete is disabled while OK is enabled.
        EXPECT_FALSE(Enabled(d, shelf::CBatchFileSelectDlg::kDel));
        grabbed = shelfkit::GrabDialog(d, "batch_files");
        d->SendDlgItemMessage(shelf::CBatchFileSelectDlg::kList, LB_SETCURSEL, RowOf(d, shelf::CBatchFileSelectDlg::kList, "/a/X.jpg"));
        ClickButton(d, shelf::CBatchFileSelectDlg::kDel);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Expected: each photo once, then only the lower-case name.
    std::vector<std::string> expected = photos;
    if (photos.empty())
        expected = {"/a/first.jpg"};
    expected.push_back("/a/x.jpg");
    EXPECT_EQ(dlg.m_files, expected);
    EXPECT_FALSE(grabbed.empty());
}

TEST_F(BatchEditDlgTest, StartRunsTheChainOnTheWorkerAndCloses)
{
    // The process id keeps this folder apart from those of runs in other processes.
    const std::string root = "/tmp/quillo-batchdlg-" + std::to_string(getpid());
    fs::create_directories(root + "/src");
    CQLImage image;
    // The image is 120 by 80, so after Rotate left the saved photo must be 80 by 120.
    image.Create(120, 80);
    CQLImageCodec codec;
    ASSERT_TRUE(codec.SaveFile((root + "/src/a.png").c_str(), &image));
    ASSERT_TRUE(codec.SaveFile((root + "/src/b.png").c_str(), &image));
    shelf::CBatchEditDlg dlg;
    dlg.m_programFolder = std::string(QUILLO_PROGRAM_DIR) + "/";
    dlg.m_files = {root + "/src/a.png", root + "/src/b.png"};
    dlg.m_folder = root + "/out";
    std::vector<std::string> boxes;
    qlafx::SetModalHook([&](CWnd* d, const char*, const char* text, UINT) {
        if (!d) {
            boxes.emplace_back(text ? text : "");
            return IDOK;
        }
        ChooseRow(d, 1012, "Rotate left");
        ClickButton(d, 1014);
        // Pressing OK starts the run. Returning kModalRun lets the dialog keep running, so it
        // works through the chain and closes itself with IDOK.
        ClickButton(d, IDOK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // No message box appeared: every photo was done without failure.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dlg.Report().Clean());
    int w = 0, h = 0;
    // The output keeps the base name and takes the .jpg extension of Save's default Jpeg format.
    EXPECT_TRUE(CQLImageCodec::GetFileShape((root + "/out/b.jpg").c_str(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(80, 120));
    // The output folder is remembered under Batch, LastDir in the program's profile.
    EXPECT_STREQ(AfxGetApp()->GetProfileString("Batch", "LastDir", "").GetString(), (root + "/out").c_str());
    fs::remove_all(root);
}

// A run where photos fail keeps the window open with its summary, after a
// message naming each file and its reason; the person closes it.
TEST_F(BatchEditDlgTest, FailuresStayInTheWindowUntilClosed)
{
    const std::string root = "/tmp/quillo-batchfail-" + std::to_string(getpid());
    fs::create_directories(root + "/src");
    CQLImage image;
    image.Create(40, 30);
    CQLImageCodec codec;
    ASSERT_TRUE(codec.SaveFile((root + "/src/a.png").c_str(), &image));
    { std::ofstream(root + "/src/broken.jpg") << "not a photo"; }
    shelf::CBatchEditDlg dlg;
    dlg.m_programFolder = std::string(QUILLO_PROGRAM_DIR) + "/";
    dlg.m_files = {root + "/src/a.png", root + "/src/broken.jpg", root + "/src/gone.png"};
    dlg.m_folder = root + "/out";
    std::vector<std::string> boxes;
    std::string status;
    qlafx::SetModalHook([&](CWnd* d, const char*, const char* text, UINT) {
        if (!d) {
            boxes.emplace_back(text ? text : "");
            // While the failure box is shown, the batch dialog is still the active modal window,
            // so its status text (1011) is read before it closes.
            CWnd* batch = qlafx::ActiveModalDialog();
            status = shelfkit::ItemText(batch, 1011);
            // The person reads the report, then closes the window.
            batch->PostMessage(WM_COMMAND, IDCANCEL);
            return IDOK;
        }
        ClickButton(d, IDOK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "the window did not close by itself";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Could not be read:\n  " + root + "/src/broken.jpg: not a photo this program can read, or damaged\n  " +
                            root + "/src/gone.png: No such file or directory\n");
    // All three count as done, even though two failed; only a.png was written.
    EXPECT_EQ(status, "3 of 3 photos done; 2 could not be read, saved or moved.");
    EXPECT_TRUE(fs::exists(root + "/out/a.jpg"));
    EXPECT_EQ(dlg.Report().loadFailures.size(), 2u);
    fs::remove_all(root);
}

// A batch file with a value out of its range is refused naming the file,
// the action and the value; nothing is left selected to run.
TEST_F(BatchEditDlgTest, ABatchFileOutOfRangeIsRefused)
{
    const std::string root = "/tmp/quillo-batchrange-" + std::to_string(getpid());
    fs::create_directories(root);
    const std::string path = root + "/big.qlbat";
    {
        shelf::ActionTable table;
        shelf::BatchResources res;
        // A program folder that does not exist gives the table without extra presets.
        shelf::BuildActionTable("/nonexistent-quillo-program/", table, res);
        shelf::FindAction(table, shelf::kResizeByWidth)->selected = 1;
        // As a hand-edited file would have it.
        static_cast<shelf::IntParam*>(shelf::FindAction(table, shelf::kResizeByWidth)->Find("Width"))->number = 900000;
        ASSERT_EQ(shelf::SaveBatchFile(table, path), shelf::BatchFileResult::Ok);
    }
    std::vector<std::string> boxes;
    std::vector<std::string> chosen;
    shelf::CBatchEditDlg dlg;
    dlg.m_programFolder = std::string(QUILLO_PROGRAM_DIR) + "/";
    qlafx::SetModalHook([&](CWnd* d, const char*, const char* text, UINT) {
        // A file dialog is answered with the batch file, a null d is the refusal box, and any
        // other window is the batch dialog.
        if (auto* files = dynamic_cast<CFileDialog*>(d)) {
            qlafx::AnswerFileDialog(*files, {path});
            return IDOK;
        }
        if (!d) {
            boxes.emplace_back(text ? text : "");
            return IDOK;
        }
        // Clicking 1142 loads the file through the file dialog. The refused load must leave the
        // chosen list empty.
        ClickButton(d, 1142);
        chosen = ListRows(d, 1013);
        return IDCANCEL;
    });
    dlg.DoModal();
    ASSERT_EQ(boxes.size(), 1u);
    // The message is album text 81, followed by a line with the file name (without its folder) and
    // the reason.
    EXPECT_EQ(boxes[0], std::string(theAlbumTexts.GetText(81)) +
                            "\nbig.qlbat: \"Width\" of \"Resize by width\" is \"900000\", outside its range 16 to 5000.");
    EXPECT_TRUE(chosen.empty());
    fs::remove_all(root);
}

} // namespace
