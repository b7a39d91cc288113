// "Open File": its rules (path names, file types, order, information lines,
// volumes), the dialog worked as a person would (folders, Back and Up, the
// stored folder, thumbnails, activation, OK, the hand-overs), File > Open,
// and a grab over the corpus's camera photos.
#include "PhotosTestSupport.h"

#include "algorithms/EffectAlgorithm.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/Menu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/tests/RawTestFiles.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using photostest::PhotosTest;

// Tests the custom "Open File" dialog in two layers. Static helpers of OpenFileDialog are checked
// directly against fixed inputs: path splitting, filter parsing, list ordering, EXIF lines,
// information lines and mount-table volumes. The OpenDialog fixture builds a small photo tree and
// runs the real modal dialog. Run installs a modal hook, so each test body receives the
// initialised dialog and drives it with messages, clicks and key events. The LastFolder profile
// string decides the first folder shown, so most tests write it before Run; kOpenFilter is the
// dialog's filter of name|patterns pairs ended by a double pipe.
const char kOpenFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|"
    "Jpeg Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|"
    "Compuserve GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|"
    "Truevision Targa(*.tga)|*.tga||";

// ---- rules ------------------------------------------------------------------

TEST(OpenDialogRules, PathNamesSkipEmptyAndRepeatedSeparators)
{
    struct Case {
        const char* path;
        std::vector<std::string> names;
    };
    // Both slash kinds separate names, and runs of separators give no empty names. A root or an
    // empty path gives an empty list, and a drive prefix such as C: stays an ordinary name.
    const Case cases[] = {
        {"/", {}},
        {"", {}},
        {"/home/ann/", {"home", "ann"}},
        {"//home///ann", {"home", "ann"}},
        {"C:\\Photos\\2024\\", {"C:", "Photos", "2024"}},
        {"/mixed\\sep/arators/", {"mixed", "sep", "arators"}},
    };
    // The input path is streamed into the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(OpenFileDialog::SplitPath(c.path), c.names) << c.path;
}

TEST(OpenDialogRules, FileTypesComeFromTheFilterPairs)
{
    // The eight pairs each give one type, and each pattern list is split at semicolons with its *.
    // prefix removed. The first entry therefore holds nine bare extensions.
    const std::vector<OpenFileType> types = OpenFileDialog::ParseFilter(kOpenFilter);
    ASSERT_EQ(types.size(), 8u);
    EXPECT_EQ(types[0].name, "All Image Files");
    EXPECT_EQ(types[0].extensions,
              (std::vector<std::string>{"bmp", "jpg", "jpeg", "gif", "pcx", "tif", "tiff", "tga", "png"}));
    // The type name is kept exactly as written, including its parenthesised patterns.
    EXPECT_EQ(types[2].name, "Jpeg Files(*.jpg;*.jpeg)");
    EXPECT_EQ(types[2].extensions, (std::vector<std::string>{"jpg", "jpeg"}));
    EXPECT_EQ(types[6].name, "Zsoft PaintBrush Fils(*.pcx)");
    EXPECT_EQ(types[7].extensions, std::vector<std::string>{"tga"});

    // A pair without extensions, a name without patterns: no entry.
    const std::vector<OpenFileType> odd = OpenFileDialog::ParseFilter("All|*.*|Png|*.png|Lonely");
    // Of the three pieces only Png|*.png survives: *.* leaves no extension to match, and the
    // trailing Lonely has no pattern half.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].name, "Png");
    // An empty filter yields no types at all rather than one empty entry.
    EXPECT_TRUE(OpenFileDialog::ParseFilter("").empty());
}

TEST(OpenDialogRules, FoldersFirstThenNamesWithoutRegardToCase)
{
    struct Item {
        const char* name;
        // A value of 1 marks a folder; it is copied into ThumbJobEntry::done, the field the
        // listing code reads as the folder flag.
        int folder;
    };
    const Item items[] = {{"b.jpg", 0}, {"Zeta", 1}, {"A.png", 0}, {"alpha", 1}, {"a.JPG", 0}, {"Beta", 1}};
    std::vector<ThumbJobEntry> entries;
    for (const Item& item : items) {
        ThumbJobEntry entry{};
        // snprintf keeps the name within the fixed-size buffer and always terminates it.
        std::snprintf(entry.name, sizeof entry.name, "%s", item.name);
        entry.done = item.folder;
        entries.push_back(entry);
    }
    // Pointers are sorted, not entries, because ListsBefore compares pointers, the same form
    // GetShown hands out.
    std::vector<const ThumbJobEntry*> order;
    for (const ThumbJobEntry& entry : entries)
        order.push_back(&entry);
    // std::sort needs a strict weak ordering, so ListsBefore must never report both a<b and b<a.
    std::sort(order.begin(), order.end(), [](const ThumbJobEntry* a, const ThumbJobEntry* b) {
        return OpenFileDialog::ListsBefore(a, b);
    });
    std::vector<std::string> names;
    for (const ThumbJobEntry* entry : order)
        names.push_back(entry->name);
    // The folders alpha, Beta and Zeta come first, then the files compared without case. a.JPG
    // precedes A.png because after lowering, 'j' sorts before 'p' at the third character.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Zeta", "a.JPG", "A.png", "b.jpg"}));
}

TEST(OpenDialogRules, ExifLinesFollowTheRecord)
{
    struct Case {
        const char* name;
        double exposure;
        short flash;
        double aperture;
        short iso;
        DWORD height;
        std::vector<std::string> lines;
    };
    // A zero height drops the Size line, a zero aperture or ISO drops its line, and flash 1 adds
    // the flash line while 0 and -1 add none. Exposures 0.1 and 1/250 print as fractions, whereas
    // 0.5 and just under 1/3 print as seconds with one decimal.
    const Case cases[] = {
        {"short exposure, flash", 1.0 / 250, 1, 5.6, 200, 480,
         {"EXIF Data", "Size: 640 x 480", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12", "Aperture: F5.6",
          "Shutter: 1/250(s)", "Flush On", "Sensitive: ISO200"}},
        {"half a second, no flash", 0.5, 0, 2.8, 0, 480,
         {"EXIF Data", "Size: 640 x 480", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12", "Aperture: F2.8",
          "Shutter: 0.5(s)"}},
        {"nothing known", 0, -1, 0, 0, 0, {"EXIF Data", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12"}},
        {"1/3 s rounds", 1.0 / 3 - 1e-9, 0, 0, 0, 0,
         {"EXIF Data", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12", "Shutter: 0.3(s)"}},
        {"1/10 s", 0.1, 0, 0, 0, 0,
         {"EXIF Data", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12", "Shutter: 1/10(s)"}},
        {"ISO above 32767", 0, 0, 0, static_cast<short>(40000), 0,
         {"EXIF Data", "Camera: Cam", "ShotTime:  2024:05:01 10:11:12", "Sensitive: ISO40000"}},
    };
    for (const Case& c : cases) {
        // Value-initialised, so every field not set below is zero.
        ExifFields f{};
        f.width = 640;
        // Width stays 640 in every case, so only the height decides whether the Size line appears.
        f.height = c.height;
        std::snprintf(f.model, sizeof f.model, "Cam");
        std::snprintf(f.dateTime, sizeof f.dateTime, "2024:05:01 10:11:12");
        f.exposureTime = c.exposure;
        f.flash = c.flash;
        f.aperture = c.aperture;
        // isoSpeed is a short, so 40000 wraps to -25536 when stored. The expected ISO40000 shows
        // that ExifLines reads the field back as an unsigned 16-bit value.
        f.isoSpeed = c.iso;
        EXPECT_EQ(OpenFileDialog::ExifLines(f), c.lines) << c.name;
    }
}

TEST(OpenDialogRules, VolumesUnderTheMountFolders)
{
    // Each line follows the mount-table layout of device, mount point, type and options. A space
    // inside a mount point is written as \040 and must be decoded.
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
                              "/dev/sr0 /run/media/ann/HOLIDAY iso9660 ro 0 0\n"
                              "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
                              "/dev/loop0 /mnt/disc udf ro 0 0\n"
                              "/dev/sdd1 /mediaX/no ext4 rw 0 0\n"
                              "broken line\n";
    struct Expect {
        const char* text;
        const char* path;
        int icon;
    };
    // Only mount points under /media/, /run/media/ and /mnt/ are kept, in table order. /mediaX/no
    // shows the prefix must end at a separator, and root, proc and the broken line are skipped.
    // The text is the last path name, the path gains a trailing slash, and iso9660 and udf give
    // icon 1 while ext4 and vfat give 2.
    const Expect expected[] = {{"USB STICK", "/media/ann/USB STICK/", 2},
                               {"HOLIDAY", "/run/media/ann/HOLIDAY/", 1},
                               {"backup", "/mnt/backup/", 2},
                               {"disc", "/mnt/disc/", 1}};
    const std::vector<LookInEntry> volumes = OpenFileDialog::VolumesOf(table);
    // The assertion stops the loop before it could index past either array.
    ASSERT_EQ(volumes.size(), std::size(expected));
    for (size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_STREQ(volumes[i].text, expected[i].text);
        EXPECT_STREQ(volumes[i].path, expected[i].path);
        EXPECT_EQ(volumes[i].icon, expected[i].icon) << expected[i].text;
    }
}

TEST(OpenDialogRules, InformationLinesOfACameraPhoto)
{
    // The sample comes from the corpus folder; without it the test is skipped rather than failed.
    const std::string folder = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/";
    if (!std::filesystem::exists(folder + "Canon_40D.jpg"))
        GTEST_SKIP() << "corpus absent";
    // The folder and the file name are passed separately; the folder already ends with a slash.
    const std::vector<std::string> lines = OpenFileDialog::InformationLines(folder.c_str(), "Canon_40D.jpg");
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "File Info");
    EXPECT_EQ(lines[1], "Name:    Canon_40D.jpg");
    // The length is the exact byte count that the filesystem reports for the file.
    EXPECT_EQ(lines[2], "Length:    " + std::to_string(std::filesystem::file_size(folder + "Canon_40D.jpg")) +
                            "(bytes)");
    // rfind with position 0 can only match at the start, so a result of 0 is a prefix test; the
    // times themselves vary.
    EXPECT_EQ(lines[3].rfind("Created:  ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("Midified:  ", 0), 0u);
    // A blank line separates the file block from the EXIF block, which therefore starts at index
    // 6.
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "EXIF Data");
    // EXIF lines are checked by presence, not by position, since how many appear depends on the
    // photo's record.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("Camera: Canon EOS 40D"));
    EXPECT_TRUE(has("Shutter: 1/160(s)"));
    EXPECT_TRUE(has("Sensitive: ISO100"));
    EXPECT_EQ(lines.back(), "Property\" after open this file.");
}

TEST(OpenDialogRules, InformationLinesOfAFileWithoutExif)
{
    skintest::TempFolder folder;
    const std::string path = folder.Path() + "plain.png";
    CQLImage image;
    // A uniform 8×8 image saved as PNG carries no EXIF record.
    shelltest::MakeImage(&image, 8, 8, [](int, int) { return CPixel{10, 20, 30, 255}; });
    CQLImageCodec codec;
    // SaveFile returns nonzero on success; a failed save would make the rest meaningless.
    ASSERT_NE(codec.SaveFile(path.c_str(), &image), 0);
    const std::vector<std::string> lines = OpenFileDialog::InformationLines(folder.Path().c_str(), "plain.png");
    // With no EXIF block, only the five file lines and the trailing blank remain, six in all.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Name:    plain.png");
    EXPECT_EQ(lines[5], "");
    // A folder or a missing file shows nothing.
    EXPECT_TRUE(OpenFileDialog::InformationLines(folder.Path().c_str(), "missing.jpg").empty());
}

// ---- the dialog ------------------------------------------------------------

// Sleeps in Apply, so the worker is busy for a while.
class SlowAlgorithm : public EffectAlgorithm {
public:
    // Returns 0 after the pause; the test needs the worker to be occupied, not any result.
    HRESULT Apply(const void*) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return 0;
    }
};

// Builds photos/ under the test's temporary folder. It holds two visible folders, a hidden one,
// three photos of filtered types, a nested photo and a text file, so listing, hiding and filtering
// can all be observed.
class OpenDialog : public PhotosTest {
protected:
    // The frame made here becomes the dialog's parent in Run.
    void SetUp() override
    {
        PhotosTest::SetUp();
        // m_root ends with a slash, the same form GetFolder reports, so string comparisons match.
        m_root = m_folder.Path() + "photos/";
        std::filesystem::create_directories(m_root + "alpha");
        std::filesystem::create_directories(m_root + "Beta");
        std::filesystem::create_directories(m_root + ".hidden");
        WritePhoto(m_root + "b.jpg", 320, 240);
        WritePhoto(m_root + "A.png", 160, 160);
        WritePhoto(m_root + "c.bmp", 300, 120);
        WritePhoto(m_root + "alpha/inner.jpg");
        // notes.txt matches no filter type, so it is never listed, yet a typed name can still open
        // it.
        std::FILE* text = std::fopen((m_root + "notes.txt").c_str(), "w");
        std::fputs("not a photo", text);
        std::fclose(text);
        UseProgramFolder();
        MakeFrame();
    }
    // The popup hook is reset so a later test never receives this test's menu answer.
    void TearDown() override
    {
        qlafx::SetPopupMenuHook({});
        PhotosTest::TearDown();
    }

    // Runs the dialog; work gets it after its initialisation. Message boxes
    // are answered from m_answers, file dialogs with m_chosenFile.
    int Run(const std::function<int(OpenFileDialog*)>& work, std::string* path = nullptr)
    {
        // The hook sees every modal window. A null dialog is a message box: its text is recorded
        // and it is answered from the front of m_answers, or with IDOK once the queue is empty.
        qlafx::SetModalHook([this, work](CWnd* dialog, const char*, const char* text, UINT) {
            if (!dialog) {
                m_messages.push_back(text ? text : "");
                const int answer = m_answers.empty() ? IDOK : m_answers.front();
                if (!m_answers.empty())
                    m_answers.pop_front();
                return answer;
            }
            // The open dialog itself is handed to the test body, whose return value becomes the
            // hook's answer, used only if the dialog has not already ended.
            if (auto* open = dynamic_cast<OpenFileDialog*>(dialog))
                return work(open);
            // Any other file dialog, such as the classic or raw one, is filled with m_chosenFile
            // when one is set and then answered with m_dialogAnswer.
            if (auto* file = dynamic_cast<CFileDialog*>(dialog); file && !m_chosenFile.empty())
                qlafx::AnswerFileDialog(*file, {m_chosenFile});
            return m_dialogAnswer;
        });
        OpenFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kOpenFilter, m_frame);
        const int result = static_cast<int>(dialog.DoModal());
        // The path is read after DoModal returns; the OK cases expect it to be empty when the
        // dialog was cancelled.
        if (path)
            *path = dialog.GetPathName();
        return result;
    }
    void StoreLastFolder(const std::string& folder)
    {
        // The dialog reads this value when it starts and writes it back after a successful open.
        AfxGetApp()->WriteProfileString("Open", "LastFolder", folder.c_str());
    }
    static std::vector<std::string> ShownNames(OpenFileDialog* d)
    {
        std::vector<std::string> names;
        // Item texts are taken in display order, so the comparisons below also check sorting.
        for (int i = 0; i < d->GetList().GetItemCount(); ++i)
            names.push_back(d->GetList().GetItem(i)->text);
        return names;
    }
    static int ShownIndexOf(OpenFileDialog* d, const char* name)
    {
        for (int i = 0; i < d->GetList().GetItemCount(); ++i)
            if (std::string(d->GetList().GetItem(i)->text) == name)
                return i;
        // Returns -1 when no item has that text.
        return -1;
    }
    static bool IsEnabled(OpenFileDialog* d, UINT id) { return d->GetDlgItem(id)->IsWindowEnabled(); }
    // Sends the command directly with no control handle, so it reaches the handler even while the
    // button is disabled.
    static void Click(OpenFileDialog* d, UINT id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Runs messages until every file item shows its thumbnail.
    static bool WaitForThumbnails(OpenFileDialog* d)
    {
        // Up to 5000 rounds with 2 ms sleeps, roughly ten seconds plus event time, before it gives
        // up and returns false.
        for (int round = 0; round < 5000; ++round) {
            QCoreApplication::processEvents();
            bool all = true;
            for (int i = 0; i < d->GetList().GetItemCount() && all; ++i) {
                // Item data is the entry's index in GetEntries. Folders (done == 1) never get a
                // thumbnail, so they count as finished.
                const DWORD entry = d->GetList().GetItemData(i);
                all = d->GetEntries()[entry].done == 1 || d->GetList().GetItem(i)->thumbnail != nullptr;
            }
            if (all)
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    static std::vector<std::string> InfoLines(OpenFileDialog* d)
    {
        std::vector<std::string> lines;
        const int count = static_cast<int>(d->SendDlgItemMessage(IDC_OPEN_INFO, LB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            char line[256] = {};
            // Each line is copied into a zeroed 256-character buffer through the list box's text
            // message.
            d->SendDlgItemMessage(IDC_OPEN_INFO, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            lines.push_back(line);
        }
        return lines;
    }

    std::string m_root;
};

TEST_F(OpenDialog, ListsFoldersThenMatchingPhotosOfTheStoredFolder)
{
    StoreLastFolder(m_root);
    Run([this](OpenFileDialog* d) -> int {
        EXPECT_STREQ(d->GetFolder(), m_root.c_str());
        // .hidden and notes.txt are absent, and folders precede the photos.
        EXPECT_EQ(ShownNames(d), (std::vector<std::string>{"alpha", "Beta", "A.png", "b.jpg", "c.bmp"}));
        // The path's names follow the root that holds them, indented, the last selected.
        const std::vector<LookInEntry>& lookIn = d->GetLookIn();
        // Entry 0 is the root "/", so the photos line must sit at index 1 or later. The early
        // return avoids reading lookIn[-1].
        const int selected = static_cast<int>(d->SendDlgItemMessage(IDC_OPEN_LOOK_IN, CB_GETCURSEL));
        if (selected < 1) {
            ADD_FAILURE() << "nothing selected";
            return IDCANCEL;
        }
        EXPECT_STREQ(lookIn[static_cast<size_t>(selected)].text, "photos");
        EXPECT_STREQ(lookIn[static_cast<size_t>(selected)].path, m_root.c_str());
        // The shown folder's line uses icon 4 and sits one indent deeper than the line above it.
        EXPECT_EQ(lookIn[static_cast<size_t>(selected)].icon, 4);
        EXPECT_EQ(lookIn[static_cast<size_t>(selected)].indent, lookIn[static_cast<size_t>(selected) - 1].indent + 1);
        EXPECT_STREQ(lookIn[0].path, "/");
        // Every lookIn entry must appear in the combo box, with no extra lines.
        EXPECT_EQ(static_cast<int>(d->SendDlgItemMessage(IDC_OPEN_LOOK_IN, CB_GETCOUNT)),
                  static_cast<int>(lookIn.size()));
        // Back has no history, no photo is open, and there is no capture program.
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_BACK));
        EXPECT_TRUE(IsEnabled(d, IDC_OPEN_UP));
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_CURRENT));
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_CAPTURE));
        // Because Click bypasses the disabled state, the handler itself must leave the folder
        // unchanged when no photo is open.
        Click(d, IDC_OPEN_CURRENT);
        EXPECT_STREQ(d->GetFolder(), m_root.c_str()) << "no photo: no folder";

        // Only PNG files.
        d->SendDlgItemMessage(IDC_OPEN_TYPE, CB_SETCURSEL, 5);
        // Index 5 is Portable Network Graphics in kOpenFilter (0 all, 1 bmp, 2 jpeg, 3 tif, 4
        // gif). The combo handle goes in lParam as a real selection change would send it.
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPEN_TYPE, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(d->GetDlgItem(IDC_OPEN_TYPE)->m_hWnd));
        // Folders stay listed whatever file type is chosen.
        EXPECT_EQ(ShownNames(d), (std::vector<std::string>{"alpha", "Beta", "A.png"}));
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, UpBackAndFolderItemsMoveThroughTheHistory)
{
    StoreLastFolder(m_root);
    Run([this](OpenFileDialog* d) -> int {
        // A notification with nothing selected must not move or fail.
        d->GetList().SendMessage(WM_THUMBLIST_NOTIFY, 0, 0); // harmless with nothing selected
        // Activation carries the item index in lParam; on a folder item it enters that folder.
        d->SendMessage(WM_THUMBLIST_NOTIFY, ThumbListActivate, ShownIndexOf(d, "alpha"));
        EXPECT_STREQ(d->GetFolder(), (m_root + "alpha/").c_str());
        EXPECT_EQ(ShownNames(d), std::vector<std::string>{"inner.jpg"});
        EXPECT_TRUE(IsEnabled(d, IDC_OPEN_BACK));
        Click(d, IDC_OPEN_UP);
        EXPECT_STREQ(d->GetFolder(), m_root.c_str());
        // Entering alpha pushed the root, and Up pushed alpha, so two steps are stored.
        EXPECT_EQ(d->GetHistory().size(), 2u);
        Click(d, IDC_OPEN_BACK);
        EXPECT_STREQ(d->GetFolder(), (m_root + "alpha/").c_str());
        Click(d, IDC_OPEN_BACK);
        EXPECT_STREQ(d->GetFolder(), m_root.c_str());
        // Two Back steps have emptied the history, which disables Back.
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_BACK));

        // At the root Up is disabled.
        EXPECT_TRUE(d->MoveTo("/", TRUE));
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_UP));
        // Up at the root is ignored, even though the click reaches the handler.
        Click(d, IDC_OPEN_UP);
        EXPECT_STREQ(d->GetFolder(), "/");

        // A folder that cannot be listed is refused and the list kept.
        const size_t shown = d->GetShown().size();
        // MoveTo returns FALSE for a folder that cannot be listed, and nothing changes.
        EXPECT_FALSE(d->MoveTo((m_root + "missing/").c_str(), TRUE));
        EXPECT_STREQ(d->GetFolder(), "/");
        EXPECT_EQ(d->GetShown().size(), shown);

        // A "Look in" line goes to its folder.
        d->MoveTo(m_root.c_str(), TRUE);
        // The selected line is the photos folder; the line one above it is its parent, the
        // temporary folder.
        const int photos = static_cast<int>(d->SendDlgItemMessage(IDC_OPEN_LOOK_IN, CB_GETCURSEL));
        d->SendDlgItemMessage(IDC_OPEN_LOOK_IN, CB_SETCURSEL, photos - 1);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPEN_LOOK_IN, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(d->GetDlgItem(IDC_OPEN_LOOK_IN)->m_hWnd));
        // The expected parent gains a trailing slash only when Path lacks one, matching
        // GetFolder's form.
        std::string parent = m_folder.Path();
        if (parent.back() != '/')
            parent += '/';
        EXPECT_STREQ(d->GetFolder(), parent.c_str());
        return IDCANCEL;
    });
}

// The user's photos are never looked for among the program's files.
TEST_F(OpenDialog, AStoredFolderThatIsGoneOpensThePicturesFolder)
{
    const std::string gone = m_folder.Path() + "gone/";
    StoreLastFolder(gone);
    // The platform layer reports the pictures folder; the dialog shows it with a trailing slash.
    char pictures[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, pictures, CSIDL_MYPICTURES, FALSE));
    const std::string shown = std::string(pictures) + "/";
    Run([&](OpenFileDialog* d) -> int {
        EXPECT_STREQ(d->GetFolder(), shown.c_str());
        // The missing folder stays in history as the step back, which is why Back starts enabled.
        EXPECT_EQ(d->GetHistory().size(), 1u);
        if (!d->GetHistory().empty()) {
            EXPECT_STREQ(d->GetHistory()[0].path, gone.c_str());
        }
        EXPECT_TRUE(IsEnabled(d, IDC_OPEN_BACK));
        const std::vector<std::string> before = ShownNames(d);
        // Back toward the missing folder is refused, and that history entry is dropped.
        Click(d, IDC_OPEN_BACK);
        EXPECT_STREQ(d->GetFolder(), shown.c_str()) << "refused";
        EXPECT_TRUE(d->GetHistory().empty()) << "and dropped";
        EXPECT_EQ(ShownNames(d), before);
        EXPECT_FALSE(IsEnabled(d, IDC_OPEN_BACK));
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, ThumbnailsArriveAndTheLastRedrawsTheWholeList)
{
    StoreLastFolder(m_root);
    Run([](OpenFileDialog* d) -> int {
        EXPECT_TRUE(WaitForThumbnails(d));
        // Exactly one whole-list redraw is expected once every thumbnail has arrived.
        EXPECT_EQ(d->GetList().GetWholeRedraws(), 1);
        for (const ThumbJobEntry* entry : d->GetShown()) {
            // Folder entries keep a null thumbnail.
            if (entry->done == 1) {
                EXPECT_EQ(entry->thumbnail, nullptr) << entry->name;
                continue;
            }
            UINT w = 0, h = 0;
            entry->thumbnail->GetSize(&w, &h);
            // Only the longer side is checked, and it is 100 for each photo; for example b.jpg's
            // 320-pixel width becomes 100.
            EXPECT_EQ(std::max(w, h), 100u) << entry->name;
        }
        return IDCANCEL;
    });
}

// Listed by name, never by reading the file: a broken photo is listed and
// its thumbnail comes as a blank picture.
TEST_F(OpenDialog, BrokenPhotosAreListedAndGetABlankThumbnail)
{
    // An empty .jpg and a text file named .png are listed purely because of their extensions.
    const std::string folder = m_folder.Path() + "broken/";
    std::filesystem::create_directories(folder);
    std::FILE* empty = std::fopen((folder + "empty.jpg").c_str(), "w");
    std::fclose(empty);
    std::FILE* fake = std::fopen((folder + "fake.png").c_str(), "w");
    std::fputs("just text", fake);
    std::fclose(fake);
    StoreLastFolder(folder);
    Run([](OpenFileDialog* d) -> int {
        EXPECT_EQ(ShownNames(d), (std::vector<std::string>{"empty.jpg", "fake.png"}));
        EXPECT_TRUE(WaitForThumbnails(d));
        for (int i = 0; i < d->GetList().GetItemCount(); ++i) {
            const CQLImage* thumb = d->GetList().GetItem(i)->thumbnail;
            // Items without a thumbnail are folders and are skipped.
            if (!thumb)
                continue;
            // The centre of a 100-pixel thumbnail must be white.
            EXPECT_EQ(skintest::BgrOf(thumb->GetPixel2(50, 50)), (skintest::Bgr{255, 255, 255}));
        }
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, LayoutFollowsTheSizeAndStopsAtItsSmallest)
{
    StoreLastFolder(m_root);
    Run([](OpenFileDialog* d) -> int {
        // The outer size is set, but positions are checked against the client area, which the
        // frame makes smaller.
        d->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
        CRect client;
        d->GetClientRect(&client);
        const int w = client.Width(), h = client.Height();
        struct Place {
            UINT id;
            int x, y, cx, cy;
        };
        // Controls anchored right or bottom are placed from w and h, the left column is fixed at x
        // 10 with width 180, and the list fills the space between.
        const Place places[] = {
            {IDC_OPEN_NAME, 120, h - 70, w - 280, 25}, {IDC_OPEN_DOCUMENTS, 10, 45, 180, 22},
            {IDC_OPEN_CURRENT, 10, 114, 180, 22},      {IDC_OPEN_RAW, w - 255, h - 35, 100, 25},
            {IDC_OPEN_CAPTURE, w - 365, h - 35, 105, 25}, {IDC_OPEN_LIST, 195, 45, w - 205, h - 130},
            {IDC_OPEN_INFO, 10, 140, 180, h - 225},    {IDOK, w - 140, h - 70, 130, 25},
            {IDCANCEL, w - 140, h - 35, 130, 25},
        };
        for (const Place& p : places) {
            CRect r;
            d->GetDlgItem(p.id)->GetWindowRect(&r);
            d->ScreenToClient(&r);
            EXPECT_EQ(r, CRect(p.x, p.y, p.x + p.cx, p.y + p.cy)) << p.id;
        }
        MINMAXINFO info{};
        // The dialog refuses to shrink below 600×400.
        d->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 600);
        EXPECT_EQ(info.ptMinTrackSize.y, 400);
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, CaptureFollowsItsProgramAndCurrentPhotoTheOpenPhoto)
{
    // An executable file with this name in the program folder is enough to enable the capture
    // button.
    const std::string snap = std::string(g_programFolder) + "QuilloSnap";
    std::FILE* program = std::fopen(snap.c_str(), "w");
    std::fputs("#!/bin/sh\n", program);
    std::fclose(program);
    // owner_all replaces the file's permissions with read, write and execute for the owner only.
    std::filesystem::permissions(snap, std::filesystem::perms::owner_all);
    WritePhoto(m_root + "alpha/open.jpg");
    // With a photo open, the current-photo button becomes usable.
    ASSERT_TRUE(m_frame->OpenImageFile((m_root + "alpha/open.jpg").c_str(), 1));
    StoreLastFolder(m_root);
    Run([this](OpenFileDialog* d) -> int {
        EXPECT_TRUE(IsEnabled(d, IDC_OPEN_CAPTURE));
        EXPECT_TRUE(IsEnabled(d, IDC_OPEN_CURRENT));
        Click(d, IDC_OPEN_CURRENT);
        EXPECT_STREQ(d->GetFolder(), (m_root + "alpha/").c_str());
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, SelectingAFileShowsItsLinesAndName)
{
    StoreLastFolder(m_root);
    Run([](OpenFileDialog* d) -> int {
        // Selecting a file fills both the information list and the name box.
        d->GetList().SelectItem(0, ShownIndexOf(d, "b.jpg"));
        const std::vector<std::string> lines = InfoLines(d);
        EXPECT_GE(lines.size(), 6u);
        if (lines.size() >= 2) {
            EXPECT_EQ(lines[0], "File Info");
            EXPECT_EQ(lines[1], "Name:    b.jpg");
        }
        char name[64] = {};
        d->GetDlgItemText(IDC_OPEN_NAME, name, sizeof name);
        EXPECT_STREQ(name, "b.jpg");
        // A folder shows nothing and leaves the name.
        d->GetList().SelectItem(0, ShownIndexOf(d, "alpha"));
        EXPECT_TRUE(InfoLines(d).empty());
        d->GetDlgItemText(IDC_OPEN_NAME, name, sizeof name);
        EXPECT_STREQ(name, "b.jpg");
        return IDCANCEL;
    });
}

TEST_F(OpenDialog, ActivatingAFileWaitsForTheWorkerAndReturnsItsPath)
{
    StoreLastFolder(m_root);
    SlowAlgorithm slow;
    std::string path;
    const int result = Run(
        [&](OpenFileDialog* d) -> int {
            // The worker is now busy with the 400 ms sleep.
            EXPECT_TRUE(theAlgorithmThread.RunAlgorithm(&slow, nullptr, 7, 0, 100));
            // Activating a file must wait for the worker to finish before the dialog ends.
            d->SendMessage(WM_THUMBLIST_NOTIFY, ThumbListActivate, ShownIndexOf(d, "c.bmp"));
            EXPECT_EQ(theAlgorithmThread.IsBusy(), 0);
            return IDCANCEL; // ended already
        },
        &path);
    // The dialog ended itself with IDOK inside the activation, so the hook's IDCANCEL was never
    // used.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(path, m_root + "c.bmp");
    // A successful open stores the folder for next time.
    EXPECT_EQ(std::string(AfxGetApp()->GetProfileString("Open", "LastFolder", "")), m_root);
}

// A photo picked in the list, then Enter opens it.
TEST_F(OpenDialog, EnterOpensThePickedPhoto)
{
    StoreLastFolder(m_root);
    std::string path;
    const int result = Run(
        [](OpenFileDialog* d) -> int {
            // The list needs focus, so that the Return key is handled as a list key.
            d->GetList().SetFocus();
            d->GetList().SelectItem(0, ShownIndexOf(d, "c.bmp"));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // WidgetOf maps the list's handle to its Qt widget, and the key event is delivered
            // synchronously.
            QApplication::sendEvent(qlafx::WidgetOf(d->GetList().m_hWnd), &press);
            return IDCANCEL; // ended already when Enter worked
        },
        &path);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(path, m_root + "c.bmp");
}

TEST_F(OpenDialog, OkTakesTheTypedNameOrTheSelection)
{
    StoreLastFolder(m_root);
    struct Case {
        std::string typed;
        const char* selected;
        int result;
        const char* chosen;  // below the root
        const char* folder;  // below the root, when it stays open
        std::string message; // the start of the one shown, if any
    };
    // Typed names match without case, a folder name or a selected folder moves there and keeps the
    // dialog open, and an unknown name shows one error and stays open. Relative and full paths
    // both work, and an unlisted type opens if typed.
    const Case cases[] = {
        {"B.JPG", nullptr, IDOK, "b.jpg", nullptr, ""},
        // A typed name is what opens, never the selected item instead.
        {"unknown.jpg", "A.png", IDCANCEL, nullptr, "", "Can not open file \"" + m_root + "unknown.jpg\":"},
        {"unknown.jpg", nullptr, IDCANCEL, nullptr, "", "Can not open file \"" + m_root + "unknown.jpg\":"},
        {"alpha", nullptr, IDCANCEL, nullptr, "alpha/", ""},
        {"", "Beta", IDCANCEL, nullptr, "Beta/", ""},
        // Paths typed, from the folder shown or from the root, and names the list leaves out.
        {"alpha/inner.jpg", nullptr, IDOK, "alpha/inner.jpg", nullptr, ""},
        {m_root + "alpha/inner.jpg", "A.png", IDOK, "alpha/inner.jpg", nullptr, ""},
        {m_root + "Beta", nullptr, IDCANCEL, nullptr, "Beta/", ""},
        {"notes.txt", nullptr, IDOK, "notes.txt", nullptr, ""},
    };
    // Each case runs a fresh dialog with the message record cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_messages.clear();
        std::string path;
        const int result = Run(
            [&](OpenFileDialog* d) -> int {
                if (c.selected)
                    d->GetList().SelectItem(0, ShownIndexOf(d, c.selected));
                d->SetDlgItemText(IDC_OPEN_NAME, c.typed.c_str());
                // wParam IDOK acts as pressing the OK button.
                d->SendMessage(WM_COMMAND, IDOK, 0);
                if (c.folder) {
                    EXPECT_STREQ(d->GetFolder(), (m_root + c.folder).c_str());
                }
                // This answer only counts when OK left the dialog open; otherwise DoModal already
                // has IDOK.
                return IDCANCEL;
            },
            &path);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(path, c.chosen ? m_root + c.chosen : "");
        if (c.message.empty()) {
            EXPECT_TRUE(m_messages.empty());
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            // Only the start is compared, because the message continues with the failure reason.
            EXPECT_EQ(m_messages[0].rfind(c.message, 0), 0u) << m_messages[0];
        }
        // A successful open rewrites LastFolder, for example to alpha/, so it is reset for the
        // next case.
        StoreLastFolder(m_root);
    }
}

TEST_F(OpenDialog, TraditionalDialogHandsOverItsChoice)
{
    StoreLastFolder(m_root);
    m_chosenFile = m_root + "b.jpg";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Reset each round, because the IDYES round turns the setting on.
        theAppSettings.m_userOldStyle = 0;
        m_answers = {answer};
        m_messages.clear();
        std::string path;
        const int result = Run(
            [](OpenFileDialog* d) -> int {
                // The classic button asks the "forever" question, runs the traditional dialog that
                // the hook fills with m_chosenFile, and then ends this dialog with IDOK and that
                // path.
                Click(d, IDC_OPEN_CLASSIC);
                return IDCANCEL;
            },
            &path);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(path, m_chosenFile);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "Use traditional file-open dialog forever?\nYou can set the way of file-open in "
                                 "'View-Settings' menu item");
        // Only IDYES makes the traditional dialog permanent.
        EXPECT_EQ(theAppSettings.m_userOldStyle, answer == IDYES ? 1 : 0);
    }
    // Restored, so that the later tests use this dialog again.
    theAppSettings.m_userOldStyle = 0;
}

TEST_F(OpenDialog, OpenRawOffersBothWaysAndPostsTheChoice)
{
    StoreLastFolder(m_root);
    std::vector<std::pair<std::string, bool>> items;
    // Records each non-separator item with its enabled state, then returns 32900 as the chosen
    // command.
    qlafx::SetPopupMenuHook([&](HMENU, QMenu* shown) -> UINT {
        for (QAction* action : shown->actions())
            if (!action->isSeparator())
                items.emplace_back(action->text().toStdString(), action->isEnabled());
        return 32900;
    });
    const int result = Run([](OpenFileDialog* d) -> int {
        Click(d, IDC_OPEN_RAW);
        // The raw menu ends the dialog with IDCANCEL, so this return is never used.
        return IDOK; // ended already
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "Open Raw (Wizard) ...");
    EXPECT_FALSE(items[0].second) << "no developer program here";
    EXPECT_EQ(items[1].first, "Open Raw (Directly) ...");
    EXPECT_TRUE(items[1].second);

    // The posted command opens a DNG chosen in its own file dialog.
    RawTestDng dng;
    dng.width = 120;
    dng.height = 80;
    // Set before events are processed, because the posted command opens its own file dialog, which
    // Run's hook answers with m_chosenFile.
    m_chosenFile = m_folder.Path() + "shot.dng";
    ASSERT_TRUE(WriteRawTestDng(m_chosenFile, dng));
    // Polls up to 5000 rounds of 2 ms until the document reports a loaded image.
    for (int i = 0; i < 5000 && !thePhotoDocument.IsLoaded(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    // The loaded size must match the DNG's 120×80.
    EXPECT_EQ(w, 120u);
    EXPECT_EQ(h, 80u);
}

// File > Open (Ctrl+O) shows this dialog unless the traditional one was chosen.
TEST_F(OpenDialog, FileOpenRunsThisDialogAndOpensTheChoice)
{
    StoreLastFolder(m_root);
    theAppSettings.m_userOldStyle = 0;
    bool shown = false;
    // This hook replaces Run's hook for this test, picks A.png inside the dialog, and answers
    // IDOK.
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char*, UINT) {
        if (auto* open = dynamic_cast<OpenFileDialog*>(dialog)) {
            shown = true;
            EXPECT_STREQ(caption, "Open File");
            ChooseInOpenDialog(open, m_root + "A.png");
        }
        return IDOK;
    });
    Command(57601);
    EXPECT_TRUE(shown);
    // The document already holds the chosen file when Command returns.
    EXPECT_EQ(std::string(thePhotoDocument.m_path), m_root + "A.png");
}

TEST_F(OpenDialog, GrabOfTheCameraPhotos)
{
    const std::string folder = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/";
    if (!std::filesystem::exists(folder + "Canon_40D.jpg"))
        GTEST_SKIP() << "corpus absent";
    StoreLastFolder(folder);
    Run([](OpenFileDialog* d) -> int {
        // Enlarged, so more thumbnails and the information list fit into the grab.
        d->SetWindowPos(nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_TRUE(WaitForThumbnails(d));
        const int canon = ShownIndexOf(d, "Canon_40D.jpg");
        EXPECT_GE(canon, 0);
        d->GetList().SelectItem(0, canon);
        d->GetList().EnsureVisible(canon);
        const std::vector<std::string> lines = InfoLines(d);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Camera: Canon EOS 40D"), lines.end());
        // Lets the selection and scrolling paint before the widget is grabbed.
        QCoreApplication::processEvents();
        // SaveGrab gives a non-empty result when the image was stored.
        EXPECT_FALSE(shelltest::SaveGrab(d->GetWidget()->grab().toImage(), "open_dialog").empty());
        return IDCANCEL;
    });
}

}  // namespace
