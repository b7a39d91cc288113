// Nothing of the user's is dropped without a word: damaged colour themes
// and frame templates are named where their lists are shown, names in
// Template Editing and texts in Insert Text count what the user sees, and a
// drop that starts with something other than a photo opens its first photo.
#include "editor/adjust/ColorThemeDlg.h"
#include "editor/retouch/FrameTemplate.h"
#include "editor/retouch/InsTextPage.h"
#include "editor/retouch/TemplateEditDlg.h"
#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/ui/PromptForText.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/WndTestSupport.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kColorThemeCommand = 32839;

// Each test gets a fresh m_journey, and SetUp writes a photo into its folder before the test body
// runs. StartEditor must succeed before any test sends a drop, because drops go to m_frame's
// widget.
class EditorJourneyNamed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each pixel gets its own gradient colour, kept within 0..255: at x = 299 the red is
        // 299*255/300 = 254, and at y = 199 the green is 199*255/200 = 253.
        QImage photo(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 90));
        m_photo = m_journey.Folder() + "photo.png";
        // ASSERT_TRUE in SetUp only returns from SetUp, so a failed save still lets the test body
        // run, and the editor is then started on a missing file.
        ASSERT_TRUE(photo.save(QString::fromStdString(m_photo)));
    }
    bool StartEditor(const std::vector<std::string>& args)
    {
        // A null frame means the editor did not come up; the caller asserts on the returned bool.
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    // Templates are written to and read back from this folder under the program folder, so a test
    // sees exactly what the editor stored.
    std::string FrameFolder() const { return m_journey.ProgramFolder() + "Frame/"; }
    // A drawn template named name, written as file in the library's root.
    void WriteTemplate(const char* name, const std::string& file, int margin)
    {
        FrameTemplate frame;
        // snprintf cuts name to the size of the field and always ends it with a terminator.
        std::snprintf(frame.m_info.name, sizeof frame.m_info.name, "%s", name);
        // Each of the four canvas sides gets the same {1, margin}, so designs written with
        // different margins give files with different contents.
        frame.m_canvas.top = frame.m_canvas.left = frame.m_canvas.right = frame.m_canvas.bottom = {1, margin};
        // Write must return 1; anything else stops the test before the editor starts.
        ASSERT_EQ(frame.Write((FrameFolder() + file).c_str()), 1);
    }
    // Clicks the line text of Templates Edit's list.
    void SelectLine(journey::DialogDriver& edit, const char* text)
    {
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        // Passing -1 searches the whole list from its start. A missing line gives a negative
        // result, and the assertion reports which text was not found.
        const auto line =
            ::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_GE(line, 0) << text;
        RECT r{};
        ::SendMessage(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r));
        // The click lands in the centre of the line's rectangle, as a user's would: for r =
        // {0,16,200,32} it is at (100,24).
        m_journey.Click(list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // How many lines of Templates Edit's list read text.
    static int Lines(journey::DialogDriver& edit, const char* text)
    {
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        int found = 0;
        // The count is read again on every pass. The comparison below is an exact byte match, so
        // the tests can check that a name is there once, or not at all, after a rename.
        for (LRESULT i = 0; i < ::SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char line[256] = {};
            ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            found += std::string(line) == text;
        }
        return found;
    }
    journey::Journey m_journey;
    std::string m_photo;
    // Stays null until StartEditor succeeds.
    CMainFrame* m_frame = nullptr;
};

// ---- colour themes ----

// A theme cut inside its header and an empty one are named with why and
// are not listed; the good themes are, each once.
TEST_F(EditorJourneyNamed, DamagedColorThemesAreNamedAndNotListed)
{
    const std::string folder = m_journey.ProgramFolder() + "ColorTheme/";
    const std::string broken = folder + "Broken.cth", zero = folder + "Zero.cth";
    // The first 300 bytes of Sepia.cth carry Sepia's header but not its whole body, so listing the
    // cut file would show a second "Sepia".
    editorjourney::WriteAll(broken, editorjourney::ReadAll(folder + "Sepia.cth").substr(0, 300));
    editorjourney::WriteAll(zero, "");
    ASSERT_TRUE(StartEditor({m_photo}));
    std::vector<std::string> listed;
    // A handler is set before the command runs, so the box is answered with OK when it appears; it
    // is matched by "Broken.cth" although it also names Zero.cth.
    m_journey.OnMessage(IDOK, "Broken.cth");
    m_journey.OnDialog("Color Theme", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CColorThemeDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        // The handler copies what the list shows and then cancels, so the themes are left as they
        // were.
        for (int i = 0; i < dialog->list.GetItemCount(); ++i)
            listed.push_back(dialog->list.GetItem(i)->text);
        d.Cancel();
    });
    m_journey.Command(kColorThemeCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Sepia"), 1) << "Broken.cth is not listed as Sepia";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ""), 0) << "Zero.cth is not listed";
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    // Both damaged files are named in one box, separated by a blank line, with the cut file first.
    EXPECT_EQ(m_journey.Messages()[0].text,
              "Can not open file \"" + broken + "\":\nthe file is not whole: it is cut short.\n\n"
              "Can not open file \"" + zero + "\":\nthe file is empty.");
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// ---- frame template names ----

// Eleven Chinese characters take 33 bytes, more than a template's name
// holds: clicks elsewhere and Cancel leave the user alone, OK says why and
// keeps the design, and ten characters are taken.
TEST_F(EditorJourneyNamed, ALongTemplateNameNeverTrapsTheUser)
{
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "\xE6\xB5\xB7"; // U+6D77
    // Each character is three bytes, so 30 bytes are exactly ten whole characters and no character
    // is split.
    const std::string ten = eleven.substr(0, 30);
    ASSERT_TRUE(StartEditor({m_photo}));
    // The inner Template Editing handler is set before New Simple is clicked, and it runs inside
    // the outer Templates Edit handler.
    m_journey.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        m_journey.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            ::SetFocus(d.Item(IDC_TEMPLATE_NAME));
            d.Type(IDC_TEMPLATE_NAME, eleven);
            // Clicking the border box twice leaves it as it was but moves focus away from the
            // name, which tests that leaving the over-long name asks nothing.
            d.Click(IDC_BORDER_ENABLE);
            d.Click(IDC_BORDER_ENABLE);
            ::SetFocus(d.Item(IDC_TEMPLATE_NAME));
            d.Cancel();
        });
        edit.Click(IDC_TEMPLATES_NEW_SIMPLE);
        m_journey.ExpectAllAnswered();
        // Cancel with the over-long name must close without any box.
        EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{}) << "Cancel leaves at once";
        m_journey.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            d.Type(IDC_TEMPLATE_NAME, eleven);
            // OK with eleven characters must raise one box containing "takes 33"; the dialog stays
            // open with the name untouched, and then ten characters are accepted.
            m_journey.OnMessage(IDOK, "takes 33");
            d.Ok();
            m_journey.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindowVisible(d.Hwnd())) << "the design stays";
            EXPECT_EQ(d.Text(IDC_TEMPLATE_NAME), eleven);
            d.Type(IDC_TEMPLATE_NAME, ten);
            d.Ok();
        });
        edit.Click(IDC_TEMPLATES_NEW_SIMPLE);
        m_journey.ExpectAllAnswered();
        // The new design shows once, under its ten-character name.
        EXPECT_EQ(Lines(edit, ten.c_str()), 1);
        edit.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    FrameTemplate stored;
    // The design is stored as the name plus ".frm", and the name inside the file matches it.
    ASSERT_EQ(stored.Read((FrameFolder() + ten + ".frm").c_str()), 1);
    EXPECT_EQ(std::string(stored.m_info.name), ten);
    // The too-long box is the only message of the whole journey.
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text,
              "The name \"" + eleven + "\" is too long: a frame template's name holds 31 bytes (31 Latin letters, 10 "
              "Chinese characters), and this one takes 33.");
    m_journey.Close();
}

// A design renamed onto another's name asks as a new one of that name
// does, No by default: No changes nothing, Yes leaves one design of the name.
TEST_F(EditorJourneyNamed, RenamingOntoAnotherDesignAsks)
{
    WriteTemplate("Plain", "Plain.frm", 20);
    WriteTemplate("Other", "Other.frm", 10);
    // Plain's bytes are kept so the No pass can prove that Plain.frm was not touched.
    const std::string plain = editorjourney::ReadAll(FrameFolder() + "Plain.frm");
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        // Each pass renames Other to Plain: first answered No, then Yes.
        for (const int answer : {IDNO, IDYES}) {
            SelectLine(edit, "Other");
            m_journey.OnDialog("Rename", [](journey::DialogDriver& d) {
                d.Type(IDC_PROMPT_EDIT, "Plain");
                d.Ok();
            });
            m_journey.OnMessage(answer, "Plain.frm already exists. Replace it?");
            edit.Click(IDC_TEMPLATES_RENAME);
            m_journey.ExpectAllAnswered();
            // After No, both designs are still listed and Plain.frm is byte for byte as before.
            if (answer == IDNO) {
                EXPECT_EQ(Lines(edit, "Other"), 1);
                EXPECT_EQ(Lines(edit, "Plain"), 1);
                EXPECT_EQ(editorjourney::ReadAll(FrameFolder() + "Plain.frm"), plain);
            }
        }
        // After Yes, only one line reads Plain, and Other is gone.
        EXPECT_EQ(Lines(edit, "Other"), 0);
        EXPECT_EQ(Lines(edit, "Plain"), 1) << "one design of the name";
        edit.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    for (const journey::ShownMessage& m : m_journey.Messages())
        EXPECT_EQ(m.type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "No by default";
    // After Yes, the replaced file is deleted and the renamed design keeps its file name
    // Other.frm, with only the name inside it changed to Plain.
    EXPECT_FALSE(fs::exists(FrameFolder() + "Plain.frm"));
    FrameTemplate renamed;
    ASSERT_EQ(renamed.Read((FrameFolder() + "Other.frm").c_str()), 1);
    EXPECT_STREQ(renamed.m_info.name, "Plain");
    m_journey.Close();
}

// ---- Insert Text ----

// The text takes 320 characters as the user sees them, however many code
// points each is made of; one more is refused with the limit's message.
TEST_F(EditorJourneyNamed, InsertTextCountsCharactersAsTheUserSeesThem)
{
    const auto times = [](const std::string& one, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += one;
        return text;
    };
    const std::string accented = "e\xCC\x81";                                                  // e + U+0301
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                               "\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6"; // man, woman, girl, boy
    // An accented e is one character of two code points, so 320 of them are 640 code points and
    // still taken, while 321 are refused. Each family is one character of many code points, and
    // 100 of them fit.
    const struct {
        std::string pasted;
        bool taken;
    } cases[] = {
        {times(accented, 200), true},
        {times(family, 100), true},
        {times(accented, 320), true},
        {times(accented, 321), false},
    };
    ASSERT_TRUE(StartEditor({m_photo}));
    for (const auto& c : cases) {
        // The paste replaces the whole edit, because EM_SETSEL 0,-1 selects all of it first.
        QApplication::clipboard()->setText(QString::fromStdString(c.pasted));
        m_journey.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
            auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
            ASSERT_NE(sheet, nullptr);
            journey::DialogDriver page(m_journey, sheet->GetPage(0));
            ::SetFocus(page.Item(IDC_TEXT_EDIT));
            ::SendMessage(page.Item(IDC_TEXT_EDIT), EM_SETSEL, 0, -1);
            // Only the refused case expects a box; for a taken text ExpectAllAnswered also means
            // that no box was awaited.
            if (!c.taken)
                m_journey.OnMessage(IDOK, "Please enter no more than 320 characters.");
            m_journey.Key(Qt::Key_V, Qt::ControlModifier);
            m_journey.WaitIdle();
            m_journey.ExpectAllAnswered();
            CString shown;
            CWnd::FromHandle(page.Item(IDC_TEXT_EDIT))->GetWindowText(shown);
            // A refused paste must leave text other than the pasted string in the edit.
            EXPECT_EQ(std::string(shown.GetString()) == c.pasted, c.taken) << c.pasted.size() << " bytes pasted";
            d.Cancel();
        });
        m_journey.Command(editorjourney::kInsertTextCommand);
        m_journey.ExpectAllAnswered();
    }
    // Over all four cases, exactly one box is shown.
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{"Please enter no more than 320 characters."});
    m_journey.Close();
}

// ---- drops ----

// A drop that starts with a text file or a folder opens its photo, and
// names what it left with why.
TEST_F(EditorJourneyNamed, AMixedDropOpensItsPhotoAndNamesTheRest)
{
    const std::string notes = m_journey.Folder() + "notes.txt", folder = m_journey.Folder() + "folder";
    editorjourney::WriteAll(notes, "shopping list\n");
    fs::create_directories(folder);
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::string a = m_journey.Folder() + "a.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(a), "JPEG"));
    // The folder is created empty, and the JPEG is 48 wide, so PhotoWidth tells which file was
    // opened.
    const std::string supported = "This file format is not supported", isFolder = "it is a folder: drop a photo on the editor.";
    const struct {
        std::string first, why;
    } cases[] = {{notes, supported}, {folder, isFolder}};
    ASSERT_TRUE(StartEditor({m_photo}));
    for (const auto& c : cases) {
        m_journey.OnMessage(IDOK, "one photo at a time");
        SendFileDrop(m_frame->GetWidget(),
                     {QUrl::fromLocalFile(QString::fromStdString(c.first)), QUrl::fromLocalFile(QString::fromStdString(a))},
                     QPoint(100, 100));
        m_journey.WaitIdle();
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(std::string(thePhotoDocument.m_path), a) << c.first;
        EXPECT_EQ(editorjourney::PhotoWidth(), 48u);
        ASSERT_FALSE(m_journey.Messages().empty());
        // The box names the opened photo, then each item that was left out with its reason.
        EXPECT_EQ(m_journey.Messages().back().text, "The editor takes one photo at a time: only \"" + a +
                                                         "\" is opened. Not opened:\n\"" + c.first + "\": " + c.why);
    }
    // A drop of no photo names each item.
    m_journey.OnMessage(IDOK, "notes.txt");
    SendFileDrop(m_frame->GetWidget(),
                 {QUrl::fromLocalFile(QString::fromStdString(notes)), QUrl::fromLocalFile(QString::fromStdString(folder))},
                 QPoint(100, 100));
    m_journey.WaitIdle();
    m_journey.ExpectAllAnswered();
    // With no photo in the drop, each item is named with its reason, and the photo opened before
    // stays open.
    EXPECT_EQ(m_journey.Messages().back().text, "Can not open file \"" + notes + "\":\n" + supported +
                                                    "\n\nCan not open file \"" + folder + "\":\n" + isFolder);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), a);
    m_journey.Close();
}

}  // namespace
