// The common dialogs answered through the modal hook: file filters, the
// file dialog's choices and overwrite prompt, colour, font and the folder
// browser with its callback.
#include "platform/afx/Afx.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/tests/FileDialogTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A new folder under /tmp for one test's files, removed with everything in it when the object
// goes.
class TempFolder {
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/qlafx-commdlg-XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place, so tmpl then holds the created path; if it
        // fails, the path is empty.
        m_path = ::mkdtemp(tmpl) ? tmpl : "";
    }
    // Removal runs through the shell, with the path in single quotes.
    ~TempFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    const std::string& path() const { return m_path; }
    // Creates, or empties, a file of that name in the folder and returns its full path; the path
    // comes back even if the file could not be opened.
    std::string File(const char* name) const
    {
        const std::string p = m_path + "/" + name;
        if (FILE* f = std::fopen(p.c_str(), "wb"))
            std::fclose(f);
        return p;
    }
    // Makes one folder level, owner-only; the result of mkdir is not checked, so parents must be
    // made first.
    std::string Folder(const char* name) const
    {
        const std::string p = m_path + "/" + name;
        ::mkdir(p.c_str(), 0700);
        return p;
    }

private:
    std::string m_path;
};

// Installs a hook for the test's length.
class HookScope {
public:
    // Every dialog and message box the code under test would show calls the installed hook, and
    // the hook's return value is taken as the answer.
    explicit HookScope(qlafx::ModalHook hook) { qlafx::SetModalHook(std::move(hook)); }
    // Puts back an empty hook, so a later test never runs this test's lambda.
    ~HookScope() { qlafx::SetModalHook({}); }
};

// ---- filters ----

struct FilterCase {
    // A filter in the '|' form: label, patterns, label, patterns, ending in "||".
    const char* mfc;
    std::vector<std::string> labels;
    std::vector<std::vector<std::string>> patterns;
};
// Test names keep letters and digits only.
std::string Plain(std::string s)
{
    // Each byte that is not a letter or digit becomes '_', so "*.a; *.b" prints as "__a___b"; the
    // cast to unsigned char keeps isalnum from seeing a negative value.
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}
// gtest prints a parameter through this overload, so failures show the cleaned filter string.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << Plain(c.mfc); }

class FileFilterParseTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterParseTest, SplitsLabelsAndPatterns)
{
    const FilterCase& c = GetParam();
    // The '|' form is turned into the form ParseFileFilter reads, and that is split into label and
    // pattern lists.
    const std::string nul = qlafx::FilterFromMfc(c.mfc);
    const std::vector<qlafx::FileFilter> filters = qlafx::ParseFileFilter(nul.data());
    // The counts must match before any element is indexed, so a short result stops here instead of
    // reading past the end.
    ASSERT_EQ(filters.size(), c.labels.size());
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i].label, c.labels[i]);
        EXPECT_EQ(filters[i].patterns, c.patterns[i]);
    }
}

// The table shows that a label keeps its trailing space, a missing closing "||" still gives one
// entry, spaces around patterns are dropped, and an empty string gives no entries.
INSTANTIATE_TEST_SUITE_P(
    Table, FileFilterParseTest,
    testing::Values(
        FilterCase{"All Image Files|*.bmp;*.jpg;*.jpeg|Jpeg Files(*.jpg;*.jpeg)|*.jpg;*.jpeg||",
                   {"All Image Files", "Jpeg Files(*.jpg;*.jpeg)"},
                   {{"*.bmp", "*.jpg", "*.jpeg"}, {"*.jpg", "*.jpeg"}}},
        FilterCase{"EXIF data file (*.exif) |*.exif|All files(*.*)|*.*||",
                   {"EXIF data file (*.exif) ", "All files(*.*)"},
                   {{"*.exif"}, {"*.*"}}},
        FilterCase{"(*.qlbat)|*.qlbat||", {"(*.qlbat)"}, {{"*.qlbat"}}},
        FilterCase{"Text|*.txt", {"Text"}, {{"*.txt"}}},  // no closing "||"
        FilterCase{"Spaced|*.a; *.b ;*.c||", {"Spaced"}, {{"*.a", "*.b", "*.c"}}},
        FilterCase{"", {}, {}}));

// A pattern list, a file name, and whether that name must pass the filter.
struct MatchCase {
    const char* patterns;
    const char* name;
    bool matches;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << Plain(std::string(c.patterns) + " " + c.name); }

class FileFilterMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(FileFilterMatchTest, IgnoresCase)
{
    const MatchCase& c = GetParam();
    // Each pattern list is wrapped as a one-entry filter labelled F, as "F|*.jpg;*.jpeg||".
    const std::string nul = qlafx::FilterFromMfc((std::string("F|") + c.patterns + "||").c_str());
    const std::vector<qlafx::FileFilter> filters = qlafx::ParseFileFilter(nul.data());
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(qlafx::MatchesFilter(filters[0], c.name), c.matches) << c.patterns << " / " << c.name;
}

// Case is ignored, the whole name must match ("a.jpg.bak" fails), "*.tif" does not take
// "scan.tiff", "*.*" takes a name with no dot, and '?' stands for exactly one character.
INSTANTIATE_TEST_SUITE_P(Table, FileFilterMatchTest,
                         testing::Values(MatchCase{"*.jpg;*.jpeg", "PHOTO.JPG", true},
                                         MatchCase{"*.jpg;*.jpeg", "a.Jpeg", true},
                                         MatchCase{"*.jpg;*.jpeg", "a.jpg.bak", false},
                                         MatchCase{"*.tif", "scan.tiff", false},
                                         MatchCase{"*.raw;*.nef;*.cr2", "IMG_0001.CR2", true},
                                         MatchCase{"*.*", "README", true},
                                         MatchCase{"*.htm", "index.HTM", true},
                                         MatchCase{"photo?.bmp", "PHOTO1.BMP", true},
                                         MatchCase{"photo?.bmp", "photo12.bmp", false}));

// ---- file dialog ----

TEST(FileDialog, MultipleSelectionReturnsEveryPath)
{
    TempFolder dir;
    dir.File("b.jpg");
    dir.File("a.PNG");
    dir.File("c.bmp");
    // The caller's own buffer; the chosen names are written into it in the folder-then-names
    // layout.
    char buffer[10000] = "";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT,
                    "All Image Files|*.bmp;*.jpg;*.png||");
    dlg.m_ofn.lpstrFile = buffer;
    dlg.m_ofn.nMaxFile = sizeof buffer;
    dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
    int asked = 0;
    // In Open mode, the hook gets the dialog itself and the caption "Open".
    HookScope hook([&](CWnd* w, const char* caption, const char*, UINT) {
        ++asked;
        EXPECT_EQ(w, &dlg);
        EXPECT_STREQ(caption, "Open");
        // Two relative names and one full path; all three must come back under the initial folder,
        // in this order, with filter 1 chosen.
        qlafx::AnswerFileDialog(dlg, {"b.jpg", dir.path() + "/a.PNG", "c.bmp"}, 1);
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(asked, 1);
    std::vector<std::string> paths;
    // GetNextPathName moves pos on and sets it to null after the last path.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos).GetString());
    // The order is the order given (b, a, c), not sorted, and "a.PNG" keeps its case.
    const std::vector<std::string> expected{dir.path() + "/b.jpg", dir.path() + "/a.PNG", dir.path() + "/c.bmp"};
    EXPECT_EQ(paths, expected);
    // The buffer holds the folder, then each name, then an empty string.
    const std::string raw(buffer, dir.path().size() + 1 + 6 + 6 + 6 + 1);
    // The expected bytes are built with an explicit length of 20, NUL, "b.jpg", NUL, "a.PNG", NUL,
    // "c.bmp", NUL, NUL, so the embedded NULs are kept.
    EXPECT_EQ(raw, dir.path() + std::string("\0b.jpg\0a.PNG\0c.bmp\0\0", 20));
    // nFilterIndex counts from 1, so the first filter is 1.
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
}

TEST(FileDialog, SingleChoiceInMultipleModeIsOnePath)
{
    TempFolder dir;
    const std::string one = dir.File("one.tga");
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, "Targa|*.tga||");
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        qlafx::AnswerFileDialog(dlg, {one});
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    POSITION pos = dlg.GetStartPosition();
    // With one name in multiple-selection mode the list holds just that path, and pos is null
    // after it.
    EXPECT_EQ(dlg.GetNextPathName(pos), one.c_str());
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(dlg.GetPathName(), one.c_str());
    // The name parts: file name with extension, extension without its dot, and title without the
    // extension.
    EXPECT_EQ(dlg.GetFileName(), "one.tga");
    EXPECT_EQ(dlg.GetFileExt(), "tga");
    EXPECT_EQ(dlg.GetFileTitle(), "one");
}

// However many files are chosen, every one is handed over: in the
// dialog's own buffer, or the caller's, when it is too small, by the
// dialog's own list.
struct ManyNamesCase {
    const char* name;
    std::size_t callerBuffer;  // 0: the dialog's own
    // How many files are made and chosen.
    int files;
};
void PrintTo(const ManyNamesCase& c, std::ostream* os) { *os << c.name; }

class ManyNamesTest : public testing::TestWithParam<ManyNamesCase> {};

TEST_P(ManyNamesTest, EveryChosenPathComes)
{
    const ManyNamesCase& c = GetParam();
    TempFolder dir;
    std::vector<std::string> chosen;
    for (int i = 0; i < c.files; ++i)
        chosen.push_back(dir.File(("card-photo-" + std::to_string(1000 + i) + ".jpg").c_str()));
    // An empty vector when callerBuffer is 0, in which case the dialog keeps its own buffer.
    std::vector<char> buffer(c.callerBuffer, '\0');
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "Any|*.*||");
    if (c.callerBuffer) {
        dlg.m_ofn.lpstrFile = buffer.data();
        dlg.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    }
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        qlafx::AnswerFileDialog(dlg, chosen);
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos).GetString());
    // Every path must come back in the order chosen, whichever buffer held them.
    EXPECT_EQ(paths, chosen);
}

// Each name is 19 characters plus a NUL, 20 bytes: 60 of them (1200 bytes) fit in 10000, 500
// (10000 bytes plus the folder) do not, nor do two in 8 bytes, so those cases come by the dialog's
// list.
INSTANTIATE_TEST_SUITE_P(Table, ManyNamesTest,
                         testing::Values(ManyNamesCase{"SixtyInTheDialogsOwn", 0, 60},
                                         ManyNamesCase{"TwoInEightBytes", 8, 2},
                                         ManyNamesCase{"SixtyInTenThousand", 10000, 60},
                                         ManyNamesCase{"FiveHundredInTenThousand", 10000, 500}),
                         [](const testing::TestParamInfo<ManyNamesCase>& i) { return std::string(i.param.name); });

// A path longer than the dialog's own buffer comes whole.
TEST(FileDialog, LongPathComesWhole)
{
    TempFolder dir;
    std::string relative;
    // Four nested folders of 100 letters each, "aaa…/bbb…/ccc…/ddd…", 403 characters before
    // "/photo.jpg" and the temp folder's path.
    for (int i = 0; i < 4; ++i) {
        relative += std::string(i ? "/" : "") + std::string(100, static_cast<char>('a' + i));
        // mkdir makes only the last level, so each folder is created once its parent exists.
        dir.Folder(relative.c_str());
    }
    const std::string path = dir.File((relative + "/photo.jpg").c_str());
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Any|*.*||");
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        qlafx::AnswerFileDialog(dlg, {path});
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), path.c_str());
}

// A single path for a caller's own buffer that cannot take it fails and
// says why, for the caller to tell.
TEST(FileDialog, TooSmallABufferForOnePathFailsAndSaysWhy)
{
    TempFolder dir;
    // Eight bytes cannot hold the temp folder's path, let alone the file name.
    char buffer[8] = "";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Any|*.*||");
    dlg.m_ofn.lpstrFile = buffer;
    dlg.m_ofn.nMaxFile = sizeof buffer;
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        qlafx::AnswerFileDialog(dlg, {dir.File("long-name-1.jpg")});
        return IDOK;
    });
    // Though the hook answered IDOK, the path did not fit, so DoModal gives IDCANCEL and the
    // reason is left in CommDlgExtendedError.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST(FileDialog, InitialNameAndFolderAreSeenAndDefaultExtensionAdded)
{
    TempFolder dir;
    const std::string initial = dir.path() + "/untitled.jpg";
    // FALSE makes a Save dialog; the default extension is given with its dot and the initial name
    // as a full path.
    CFileDialog dlg(FALSE, ".jpg", initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Jpeg|*.jpg||");
    std::string seen;
    HookScope hook([&](CWnd*, const char* caption, const char*, UINT) {
        EXPECT_STREQ(caption, "Save As");
        // The buffer already holds the initial name when the hook runs.
        seen = dlg.m_ofn.lpstrFile;
        qlafx::AnswerFileDialog(dlg, {"holiday"});  // typed without an extension, in the initial folder
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(seen, initial);
    // The bare name is placed in the initial name's folder and gets "jpg" with a single dot.
    EXPECT_EQ(dlg.GetPathName(), (dir.path() + "/holiday.jpg").c_str());
}

// A name typed without an extension gets the one of the type chosen under
// "Files of type", else the default; one typed with an extension keeps it.
struct TypedNameCase {
    const char* name;
    const char* defExt;
    int chosen;  // 0: none chosen
    const char* typed;
    const char* saved;
};
void PrintTo(const TypedNameCase& c, std::ostream* os) { *os << c.name; }

class TypedNameTest : public testing::TestWithParam<TypedNameCase> {};

TEST_P(TypedNameTest, GetsTheChosenTypesExtension)
{
    const TypedNameCase& c = GetParam();
    TempFolder dir;
    // Four types, numbered from 1: jpg, tif;tiff, any file, and the wildcard *.cr?.
    CFileDialog dlg(FALSE, c.defExt, (dir.path() + "/photo").c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Jpeg Files(*.jpg)|*.jpg|Tagged Image|*.tif;*.tiff|Any|*.*|Raw|*.cr?||");
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        qlafx::AnswerFileDialog(dlg, {c.typed}, c.chosen);
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), (dir.path() + "/" + c.saved).c_str());
}

// A chosen type gives its first pattern's extension (tif, not tiff); *.* and *.cr? give none, so
// the default stays; a typed extension is kept, and with no default nothing is added even when
// type 2 is chosen.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedNameTest,
    testing::Values(TypedNameCase{"NoneChosen", "jpg", 0, "copy", "copy.jpg"},
                    TypedNameCase{"FirstChosen", "jpg", 1, "copy", "copy.jpg"},
                    TypedNameCase{"SecondChosen", "jpg", 2, "copy", "copy.tif"},
                    TypedNameCase{"AnyFileKeepsTheDefault", "jpg", 3, "copy", "copy.jpg"},
                    TypedNameCase{"WildExtensionKeepsTheDefault", "jpg", 4, "copy", "copy.jpg"},
                    TypedNameCase{"TypedExtensionStays", "jpg", 2, "copy.png", "copy.png"},
                    TypedNameCase{"NoDefaultAddsNothing", nullptr, 2, "copy", "copy"}),
    [](const testing::TestParamInfo<TypedNameCase>& i) { return std::string(i.param.name); });

TEST(FileDialog, CancelledIsCancel)
{
    CFileDialog dlg(TRUE);
    HookScope hook([](CWnd*, const char*, const char*, UINT) { return IDCANCEL; });
    // A plain cancel sets no extended error, unlike the too-small buffer.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

struct OverwriteCase {
    const char* name;
    // TRUE for an Open dialog, FALSE for Save As.
    BOOL open;
    DWORD flags;
    // Whether the target file is created before the dialog.
    bool exists;
    int boxAnswer;       // the person's answer to the question
    int expected;        // DoModal's result
    int questions;       // how often the overwrite question came up
    int dialogRounds;    // how often the dialog was shown
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwritePromptTest : public testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwritePromptTest, AsksBeforeReplacing)
{
    const OverwriteCase& c = GetParam();
    TempFolder dir;
    // An existing empty "old.png", or the path of a "new.png" never created.
    const std::string target = c.exists ? dir.File("old.png") : dir.path() + "/new.png";
    CFileDialog dlg(c.open, nullptr, nullptr, c.flags, "PNG|*.png||");
    int rounds = 0, questions = 0;
    std::string question;
    // One hook answers both the dialog and the overwrite question; a null window marks the message
    // box.
    HookScope hook([&](CWnd* w, const char* caption, const char* text, UINT type) {
        if (!w) {  // the message box
            ++questions;
            question = text;
            EXPECT_STREQ(caption, "Save As");
            EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
            // The table's answer to the question.
            return c.boxAnswer;
        }
        // Asked again after a "No": the person gives up.
        if (++rounds > 1)
            return IDCANCEL;
        // The dialog's first round chooses the target path.
        qlafx::AnswerFileDialog(dlg, {target});
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), c.expected);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(rounds, c.dialogRounds);
    if (c.questions) {
        // The question names the full path and asks on a second line.
        EXPECT_EQ(question, target + " already exists.\nDo you want to replace it?");
    }
}

// After "No" the dialog is shown again, where the hook cancels, so DoModal gives IDCANCEL after
// two rounds; a new file, no flag, or an Open dialog asks nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OverwritePromptTest,
    testing::Values(OverwriteCase{"ExistingYes", FALSE, OFN_OVERWRITEPROMPT, true, IDYES, IDOK, 1, 1},
                    OverwriteCase{"ExistingNoAsksForAnotherName", FALSE, OFN_OVERWRITEPROMPT, true, IDNO, IDCANCEL,
                                  1, 2},
                    OverwriteCase{"NewFileNoQuestion", FALSE, OFN_OVERWRITEPROMPT, false, IDNO, IDOK, 0, 1},
                    OverwriteCase{"WithoutTheFlagNoQuestion", FALSE, 0, true, IDNO, IDOK, 0, 1},
                    OverwriteCase{"OpenNeverAsks", TRUE, OFN_OVERWRITEPROMPT, true, IDNO, IDOK, 0, 1}),
    [](const testing::TestParamInfo<OverwriteCase>& i) { return std::string(i.param.name); });

TEST(FileDialog, OpenOfAMissingFileIsRefusedWhenItMustExist)
{
    TempFolder dir;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Any|*.*||");
    int rounds = 0, boxes = 0;
    // A missing file brings a box, answered OK, then the dialog again, where the hook cancels.
    HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
        if (!w) {
            ++boxes;
            return IDOK;
        }
        if (++rounds > 1)
            return IDCANCEL;
        qlafx::AnswerFileDialog(dlg, {dir.path() + "/missing.jpg"});
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(rounds, 2);
}

// ---- the file dialog's window ----

TEST(FileDialogWindow, APersonChoosesInTheHostedWidget)
{
    TempFolder dir;
    const std::string photo = dir.File("photo.jpg");
    dir.File("notes.txt");
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Jpeg|*.jpg|Any|*.*||");
    dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
    // The dialog starts on the second filter, "Any"; choosing the first in the widget must leave
    // nFilterIndex at 1.
    dlg.m_ofn.nFilterIndex = 2;
    std::string selectedWhileOpen;
    HookScope hook([&](CWnd* w, const char* caption, const char*, UINT) {
        EXPECT_EQ(w, &dlg);
        EXPECT_STREQ(caption, "Open");
        // The Qt file dialog hosted in the window, or null, in which case the test cancels instead
        // of touching it.
        QFileDialog* widget = FileWidgetOf(w);
        EXPECT_NE(widget, nullptr);
        if (!widget)
            return IDCANCEL;
        EXPECT_TRUE(widget->isVisible());
        // Inside the layer window, not a window of its own.
        EXPECT_FALSE(widget->isWindow());
        widget->selectNameFilter(widget->nameFilters().front());
        EXPECT_TRUE(PickInList(widget, photo));
        // The chosen path can already be read while the dialog is still open.
        selectedWhileOpen = dlg.GetPathName().GetString();
        static_cast<QDialog*>(widget)->accept();
        // kModalRun leaves the result to the widget: accept gives IDOK, as here, and reject
        // IDCANCEL, as in the next test.
        return qlafx::kModalRun;  // the widget's Open ended it
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), photo.c_str());
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
    EXPECT_EQ(selectedWhileOpen, photo);
}

TEST(FileDialogWindow, TheWidgetsCancelCancels)
{
    CFileDialog dlg(TRUE);
    HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
        if (QFileDialog* widget = FileWidgetOf(w))
            static_cast<QDialog*>(widget)->reject();
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A template of the caller's own: the widget at stc32, a control beside it.
constexpr UINT kSideId = 500;
// Template 7001 holds an stc32 static 240 wide and a "side" static starting at 245; template 7002
// has only a "below" static and no stc32.
const qlafx::DialogTemplate kWithSide[] = {
    {7001, WS_POPUP | WS_CAPTION, 0, 0, 0, 300, 200, "", "MS Shell Dlg", 8,
     {{"Static", "", static_cast<UINT>(stc32), 0, 0, 240, 200, 0},
      {"Static", "side", kSideId, 245, 10, 50, 50, WS_VISIBLE | SS_LEFT}}},
    {7002, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 20, "", "MS Shell Dlg", 8,
     {{"Static", "below", kSideId, 5, 5, 90, 10, WS_VISIBLE | SS_LEFT}}},
};
const qlafx::ResourceTable kSideTable{.dialogs = kWithSide};
// Registering the table at start-up lets the dialogs below load templates 7001 and 7002 by number.
qlafx::ResourceRegistrar kSideRegister(kSideTable);

// Counts the messages a subclass of the file dialog gets.
class CCountingFileDlg : public CFileDialog {
public:
    // OFN_ENABLETEMPLATE with the given number makes the dialog use that template with the file
    // widget.
    explicit CCountingFileDlg(UINT templateId) : CFileDialog(TRUE, nullptr, nullptr, OFN_ENABLETEMPLATE, "Any|*.*||")
    {
        m_ofn.lpTemplateName = MAKEINTRESOURCE(templateId);
    }
    // Counters the test reads once the dialog has pumped messages.
    int timers = 0, changes = 0;
    std::vector<std::string> selections;

protected:
    BOOL OnInitDialog() override
    {
        CFileDialog::OnInitDialog();
        // The base set-up runs first; a timer with id 1 every 10 then sends WM_TIMER for as long
        // as the dialog is open.
        SetTimer(1, 10, nullptr);
        return TRUE;
    }
    void OnFileNameChange() override
    {
        ++changes;
        // Each change records the current path, so the last entry is the latest choice.
        selections.push_back(GetPathName().GetString());
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Every message passes here before the base class, so each WM_TIMER is counted.
        if (message == WM_TIMER)
            ++timers;
        return CFileDialog::WindowProc(message, wParam, lParam);
    }
};

TEST(FileDialogWindow, ASubclassGetsTimersSelectionsAndItsControls)
{
    TempFolder dir;
    const std::string photo = dir.File("a.jpg");
    CCountingFileDlg dlg(7001);
    dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
    HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
        QFileDialog* widget = FileWidgetOf(w);
        // The template's side control, found by its id in the dialog.
        CWnd* side = w->GetDlgItem(kSideId);
        EXPECT_NE(side, nullptr);
        if (!widget || !side)
            return IDCANCEL;
        CRect sideRect;
        side->GetWindowRect(&sideRect);
        w->ScreenToClient(&sideRect);
        // The side control must sit at or right of the widget's right edge, and within the client
        // area.
        EXPECT_GE(sideRect.left, widget->geometry().right());
        CRect client;
        w->GetClientRect(&client);
        EXPECT_LE(sideRect.right, client.right);
        EXPECT_TRUE(PickInList(widget, photo));
        // Pumps until at least two timers and one name change have arrived, or the limit of 5000
        // passes; on failure both counts are printed.
        EXPECT_TRUE(PumpUntil([&] { return dlg.timers >= 2 && dlg.changes >= 1; }, 5000)) << dlg.timers << " " << dlg.changes;
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_FALSE(dlg.selections.empty());
    EXPECT_EQ(dlg.selections.back(), photo);
}

TEST(FileDialogWindow, WithoutAPlaceTheTemplateGoesBelow)
{
    CCountingFileDlg dlg(7002);
    HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
        QFileDialog* widget = FileWidgetOf(w);
        CWnd* below = w->GetDlgItem(kSideId);
        EXPECT_TRUE(widget && below);
        if (widget && below) {
            CRect r;
            below->GetWindowRect(&r);
            w->ScreenToClient(&r);
            // With no stc32 in the template, its controls go below the widget.
            EXPECT_GE(r.top, widget->geometry().bottom());
        }
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// ---- colour and font ----

TEST(ColorDialog, HookChoosesTheColour)
{
    // An initial colour with the full dialog open.
    CColorDialog dlg(RGB(10, 20, 30), CC_FULLOPEN);
    DWORD flags = 0;
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        flags = dlg.m_cc.Flags;
        EXPECT_EQ(dlg.m_cc.rgbResult, RGB(10, 20, 30));
        qlafx::AnswerColorDialog(dlg, RGB(200, 100, 50));
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The flags seen inside the hook hold CC_RGBINIT beside CC_FULLOPEN, as an initial colour was
    // given.
    EXPECT_EQ(flags & (CC_FULLOPEN | CC_RGBINIT), CC_FULLOPEN | CC_RGBINIT);
    EXPECT_EQ(dlg.GetColor(), RGB(200, 100, 50));
}

TEST(FontDialog, HookChoosesTheFace)
{
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Arial");
    lf.lfHeight = -16;
    // The face is read from the LOGFONT before any dialog is shown.
    CFontDialog dlg(&lf);
    EXPECT_EQ(dlg.GetFaceName(), "Arial");
    LOGFONT chosen{};
    std::strcpy(chosen.lfFaceName, "Tahoma");
    chosen.lfWeight = FW_BOLD;
    HookScope hook([&](CWnd*, const char*, const char*, UINT) {
        // A chosen face of Tahoma, bold, at size 14.
        qlafx::AnswerFontDialog(dlg, chosen, 14);
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFaceName(), "Tahoma");
    EXPECT_TRUE(dlg.IsBold());
    // GetSize reports tenths of a point, so 14 comes back as 140.
    EXPECT_EQ(dlg.GetSize(), 140);
}

// ---- folder browser ----

struct BrowseLog {
    // The folder to select on start, and the callback's messages in the order they came.
    std::string preselect;
    std::vector<std::string> events;
};

// The browser's callback: on start it logs and selects the preset folder; on each change it logs
// the new path and shows it as the status text; data is bi.lParam.
int CALLBACK_Browse(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    auto* log = reinterpret_cast<BrowseLog*>(data);
    if (msg == BFFM_INITIALIZED) {
        log->events.push_back("init");
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(log->preselect.c_str()));
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        // lParam holds the new selection's item list, turned into a path here.
        if (SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
            log->events.push_back(std::string("sel ") + path);
            ::SendMessage(hwnd, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    return 0;
}

TEST(FolderBrowser, CallbackPreselectsAndShowsTheSelectionAsStatus)
{
    TempFolder dir;
    const std::string first = dir.Folder("first");
    const std::string second = dir.Folder("second");
    // The preselected folder is first; the hook then selects second.
    BrowseLog log{first, {}};
    char name[MAX_PATH] = "";
    BROWSEINFO bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Select Folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    bi.lpfn = &CALLBACK_Browse;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    std::string statusSeen, titleSeen;
    HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
        CString text;
        w->GetDlgItemText(IDC_BROWSE_STATUS, text);
        statusSeen = text.GetString();
        w->GetDlgItemText(IDC_BROWSE_TITLE, text);
        titleSeen = text.GetString();
        w->SendMessage(BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(second.c_str()));
        return IDOK;
    });
    // Runs the browser; the hook answers after reading the status and title and then selecting
    // second.
    LPITEMIDLIST item = SHBrowseForFolder(&bi);
    ASSERT_NE(item, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(item, path));
    // The returned item list is freed once its path has been read.
    CoTaskMemFree(item);
    EXPECT_EQ(std::string(path), second);
    // The display name is the chosen folder's last component only.
    EXPECT_STREQ(name, "second");
    // The status shows first, the preset selection, as the hook read it before moving to second.
    EXPECT_EQ(statusSeen, first);
    EXPECT_EQ(titleSeen, "Select Folder");
    // Start, the preset selection, then the hook's selection, in that order.
    const std::vector<std::string> expected{"init", "sel " + first, "sel " + second};
    EXPECT_EQ(log.events, expected);
}

TEST(FolderBrowser, CancelOrAFileGivesNothing)
{
    TempFolder dir;
    const std::string file = dir.File("plain.txt");
    BROWSEINFO bi{};
    // Cancel gives nothing, and so does OK when a file rather than a folder is selected; the hook
    // is installed anew for each answer and removed at the end of each pass.
    for (int answer : {IDCANCEL, IDOK}) {
        HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
            // Without BIF_STATUSTEXT there is no status line.
            EXPECT_FALSE(w->GetDlgItem(IDC_BROWSE_STATUS)->GetStyle() & WS_VISIBLE);
            // The selection is a plain file, not a folder.
            w->SendMessage(BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(file.c_str()));
            return answer;
        });
        EXPECT_EQ(SHBrowseForFolder(&bi), nullptr) << answer;
    }
}

TEST(FolderBrowser, RootFromTheDesktopFolder)
{
    TempFolder dir;
    const std::string inside = dir.Folder("inside");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    // Each byte of the path is widened to one wide character.
    const std::wstring wide(dir.path().begin(), dir.path().end());
    LPITEMIDLIST root = nullptr;
    // The temp folder's item list becomes the browser's root.
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, wide.c_str(), nullptr, &root, nullptr), S_OK);
    desktop->Release();
    BROWSEINFO bi{};
    bi.pidlRoot = root;
    // Only folders under the root can be chosen.
    for (const std::string& pick : {std::string("/"), inside}) {
        // "/" lies outside the root and must give nothing; "inside" lies under it and must be
        // returned.
        HookScope hook([&](CWnd* w, const char*, const char*, UINT) {
            w->SendMessage(BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(pick.c_str()));
            return IDOK;
        });
        LPITEMIDLIST got = SHBrowseForFolder(&bi);
        EXPECT_EQ(got != nullptr, pick == inside) << pick;
        CoTaskMemFree(got);
    }
    // The root's item list is freed after both rounds.
    CoTaskMemFree(root);
}

}  // namespace
