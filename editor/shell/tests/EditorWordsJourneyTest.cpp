// What the editor tells its user where a file or a choice is not what it
// seems: emoji in Insert Text, damaged text settings, frame templates, save
// schemes and colour themes, drops of a folder, of several photos or of a
// non-photo first, the title after the RAW wizard, Erase Redeye's zoom
// buttons, saves and renames over a named design, and template names
// longer than a template holds.
#include "editor/adjust/ColorThemeDlg.h"
#include "editor/retouch/AddFrameDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/FrameTemplate.h"
#include "editor/retouch/InsTextPage.h"
#include "editor/retouch/TemplateEditDlg.h"
#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/retouch/TextSettings.h"
#include "editor/shell/JpegOptimizeDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/WndTestSupport.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kEraseRedEyeCommand = 32836;
constexpr UINT kRawWizardCommand = 32898;
constexpr UINT kColorThemeCommand = 32839;

// Bytes no program wrote, the same in every run.
std::string Noise(size_t count)
{
    std::mt19937 random(static_cast<unsigned>(count));
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class EditorJourneyWords : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage photo(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 400, 90));
        m_photo = m_journey.Folder() + "photo.png";
        ASSERT_TRUE(photo.save(QString::fromStdString(m_photo)));
    }
    bool StartEditor(const std::vector<std::string>& args)
    {
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    std::string FrameFolder() const { return m_journey.ProgramFolder() + "Frame/"; }
    // The Insert Text sheet's text page.
    journey::DialogDriver TextPage(journey::DialogDriver& d)
    {
        auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
        return journey::DialogDriver(m_journey, sheet ? sheet->GetPage(0) : nullptr);
    }
    // A drawn template named name, written as file in the library's root.
    void WriteTemplate(const char* name, const std::string& file, int margin)
    {
        FrameTemplate frame;
        std::snprintf(frame.m_info.name, sizeof frame.m_info.name, "%s", name);
        frame.m_canvas.top = frame.m_canvas.left = frame.m_canvas.right = frame.m_canvas.bottom = {1, margin};
        ASSERT_EQ(frame.Write((FrameFolder() + file).c_str()), 1);
    }
    // Clicks the line text of Templates Edit's list.
    void SelectLine(journey::DialogDriver& edit, const char* text)
    {
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        const auto line =
            ::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_GE(line, 0) << text;
        RECT r{};
        ::SendMessage(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r));
        m_journey.Click(list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // How many lines of Templates Edit's list read text.
    static int Lines(journey::DialogDriver& edit, const char* text)
    {
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        int found = 0;
        for (LRESULT i = 0; i < ::SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char line[256] = {};
            ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            found += std::string(line) == text;
        }
        return found;
    }
    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// ---- Insert Text ----

// 200 emoji pasted over the text are 200 of the 320 characters the text
// takes, however many UTF-16 units they make.
TEST_F(EditorJourneyWords, InsertTextTakes200Emoji)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    std::string emoji;
    for (int i = 0; i < 200; ++i)
        emoji += "\xF0\x9F\x98\x80"; // U+1F600
    QApplication::clipboard()->setText(QString::fromStdString(emoji));
    m_journey.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        journey::DialogDriver page = TextPage(d);
        ::SetFocus(page.Item(IDC_TEXT_EDIT));
        ::SendMessage(page.Item(IDC_TEXT_EDIT), EM_SETSEL, 0, -1);
        m_journey.Key(Qt::Key_V, Qt::ControlModifier);
        m_journey.WaitIdle();
        EXPECT_EQ(page.Text(IDC_TEXT_EDIT), emoji);
        d.Ok();
    });
    m_journey.Command(editorjourney::kInsertTextCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Insert Text");
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// Text settings cut short are named, with why they cannot be loaded; the
// page keeps its own.
TEST_F(EditorJourneyWords, ACutShortTextSettingsFileIsNamedWithItsReason)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    const std::string whole = m_journey.Folder() + "whole.tset", cut = m_journey.Folder() + "cut.tset";
    TextSettings settings;
    ASSERT_TRUE(SaveTextSettings(whole.c_str(), settings));
    editorjourney::WriteAll(cut, editorjourney::ReadAll(whole).substr(0, 60));
    m_journey.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        journey::DialogDriver page = TextPage(d);
        page.Type(IDC_TEXT_EDIT, "Kept");
        m_journey.OnFileDialog({cut});
        m_journey.OnMessage(IDOK, "cut.tset");
        page.Click(IDC_TEXT_LOAD);
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(page.Text(IDC_TEXT_EDIT), "Kept");
        d.Cancel();
    });
    m_journey.Command(editorjourney::kInsertTextCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Can not open file \"" + cut + "\":\nthe file is not whole: it is cut short."});
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// ---- drops ----

// A folder dropped is said to be one; of three photos dropped the first
// opens and the editor says it takes one at a time.
TEST_F(EditorJourneyWords, AFolderAndThreePhotosDroppedAreToldApart)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    const std::string folder = m_journey.Folder() + "album";
    fs::create_directories(folder);
    std::vector<std::string> photos;
    for (int i = 0; i < 3; ++i) {
        QImage picture(40 + i, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        photos.push_back(m_journey.Folder() + "drop" + std::to_string(i) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(photos.back())));
    }
    QWidget* target = m_frame->GetWidget();
    m_journey.OnMessage(IDOK, "folder");
    SendFileDrop(target, {QUrl::fromLocalFile(QString::fromStdString(folder))}, QPoint(100, 100));
    m_journey.WaitIdle();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), m_photo) << "the photo open stays";

    QList<QUrl> urls;
    for (const std::string& p : photos)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    m_journey.OnMessage(IDOK, "one photo at a time");
    SendFileDrop(target, urls, QPoint(100, 100));
    m_journey.WaitIdle();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photos[0]);
    EXPECT_EQ(m_journey.MessageTexts(),
              (std::vector<std::string>{"Can not open file \"" + folder + "\":\nit is a folder: drop a photo on the editor.",
                                        "The editor takes one photo at a time: only \"" + photos[0] +
                                            "\" is opened. Not opened:\n\"" + photos[1] + "\"\n\"" + photos[2] + "\""}));
    m_journey.Close();
}

// ---- the RAW wizard ----

// The developed RAW file is shown under its own name, not the photo's
// that was open before. The developing program is a stand-in that hands
// back a picture.
TEST_F(EditorJourneyWords, TheTitleNamesTheRawFileTheWizardDeveloped)
{
    const std::string raw = std::string(QUILLO_CORPUS_DIR) + "/raw/kodak_dc50.kdc";
    if (!fs::exists(raw))
        GTEST_SKIP() << "no corpus";
    fs::copy_file(QUILLO_FAKE_SIBLING, m_journey.ProgramFolder() + "QuilloDevelop");
    QImage developed(64, 48, QImage::Format_RGB32);
    developed.fill(Qt::green);
    const std::string jpeg = m_journey.Folder() + "developed.jpg";
    ASSERT_TRUE(developed.save(QString::fromStdString(jpeg)));
    ::setenv("QUILLO_FAKE_SOURCE", jpeg.c_str(), 1);
    ASSERT_TRUE(StartEditor({m_photo}));
    auto title = [&] {
        char text[1024] = {};
        ::GetWindowText(m_frame->m_hWnd, text, sizeof text);
        return std::string(text);
    };
    ASSERT_NE(title().find("photo.png"), std::string::npos);
    m_journey.OnFileDialog({raw});
    ASSERT_TRUE(m_journey.Menu(kRawWizardCommand));
    m_journey.ExpectAllAnswered();
    ::unsetenv("QUILLO_FAKE_SOURCE");
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    ASSERT_EQ(w, 64u) << "the developed picture is shown";
    EXPECT_NE(title().find("kodak_dc50.kdc"), std::string::npos) << title();
    EXPECT_EQ(title().find("photo"), std::string::npos) << title();
    m_journey.OnMessage(IDNO, "save it before close");
    m_journey.Close();
}

// ---- frame templates ----

// The Add Frame grid's cells named name in folder (the root when empty).
int CellsNamed(journey::Journey& j, const std::string& folder, const std::string& name)
{
    int found = -1;
    j.OnDialog("Frame and Signature", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CAddFrameDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        j.WaitIdle();
        for (int i = 0; !folder.empty() && i < dialog->grid.GetItemCount(); ++i)
            if (dialog->grid.GetItem(i)->text == folder) {
                const RECT r = dialog->grid.GetItemRect(i);
                j.Click(dialog->grid.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
                break;
            }
        j.WaitIdle();
        found = 0;
        for (int i = 0; i < dialog->grid.GetItemCount(); ++i)
            found += dialog->grid.GetItem(i)->text == name;
        d.Cancel();
    });
    EXPECT_TRUE(j.Menu(editorjourney::kAddFrameCommand));
    j.ExpectAllAnswered();
    return found;
}

// A copy of a shipped template cut short, and random bytes whose first
// five read as a chunk longer than the file (a frame an update installed
// whose content is no frame), are not offered: chosen, they would add a
// step that frames nothing. Each is named with why where frames are listed.
TEST_F(EditorJourneyWords, DamagedFrameTemplatesAreNotOffered)
{
    const std::string shipped = FrameFolder() + "Shapes/Rounded Mat.frm";
    ASSERT_TRUE(fs::exists(shipped));
    const std::string bytes = editorjourney::ReadAll(shipped);
    const std::string cut = FrameFolder() + "Shapes/Rounded Mat copy.frm", noisy = FrameFolder() + "Classic/Noise.frm";
    editorjourney::WriteAll(cut, bytes.substr(0, bytes.size() / 2));
    std::string noise = Noise(2298);
    noise.replace(0, 5, std::string("\x03\x40\x9C\x00\x00", 5));
    editorjourney::WriteAll(noisy, noise);
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnMessage(IDOK, "Rounded Mat copy.frm");
    EXPECT_EQ(CellsNamed(m_journey, "Shapes", "Rounded Mat"), 1);
    m_journey.OnMessage(IDOK, "Rounded Mat copy.frm");
    EXPECT_EQ(CellsNamed(m_journey, "Classic", "Untittle"), 0);
    m_journey.OnMessage(IDOK, "Rounded Mat copy.frm");
    m_journey.OnDialog("Templates Edit", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    const std::string told = "Can not open file \"" + noisy + "\":\nthe file is damaged.\n\n"
                             "Can not open file \"" + cut + "\":\nthe file is damaged.";
    EXPECT_EQ(m_journey.MessageTexts(), (std::vector<std::string>{told, told, told}));
    m_journey.Close();
}

// ---- save schemes ----

// Scheme files cut short, empty or of random bytes are named with why
// when Save for web lists the schemes.
TEST_F(EditorJourneyWords, DamagedSaveSchemesAreNamedWithTheirReason)
{
    const std::string folder = m_journey.ProgramFolder() + "SaveSet/";
    const std::string cut = folder + "Cut.tsp", empty = folder + "Empty.tsp", noise = folder + "Noise.tsp";
    editorjourney::WriteAll(cut, editorjourney::ReadAll(folder + "Web 800 pixels.tsp").substr(0, 100));
    editorjourney::WriteAll(empty, "");
    editorjourney::WriteAll(noise, Noise(2298));
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        m_journey.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& slim) {
            m_journey.WaitIdle();
            m_journey.ExpectAllAnswered();
            auto* dialog = dynamic_cast<CJpegOptimizeDlg*>(slim.Dialog());
            ASSERT_NE(dialog, nullptr);
            const HWND list = slim.Item(IDC_JPEG_SCHEME);
            EXPECT_GE(::SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>("Web 800 pixels")),
                      0);
            slim.Cancel();
        });
        m_journey.OnMessage(IDOK, "Can not open file");
        d.Click(ID_SAVE_WEB);
        d.Cancel();
    });
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    const std::string& text = m_journey.Messages()[0].text;
    for (const std::string& told : {"Can not open file \"" + cut + "\":\nthe file is not whole: it is cut short.",
                                    "Can not open file \"" + empty + "\":\nthe file is empty.",
                                    "Can not open file \"" + noise + "\":\nthe file is damaged."})
        EXPECT_NE(text.find(told), std::string::npos) << told << "\nin\n" << text;
    m_journey.Close();
}

// ---- saves over a named design ----

// A scheme saved under the name of one there asks first, No by default;
// No leaves the file as it was and the dialog open.
TEST_F(EditorJourneyWords, ASchemeSavedOverOneAsksAndNoKeepsIt)
{
    const std::string scheme = m_journey.ProgramFolder() + "SaveSet/Web 800 pixels.tsp";
    const std::string before = editorjourney::ReadAll(scheme);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        m_journey.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& slim) {
            m_journey.WaitIdle();
            m_journey.OnDialog("Input a file name", [](journey::DialogDriver& name) {
                name.Type(IDC_PROMPT_EDIT, "Web 800 pixels");
                name.Ok();
            });
            m_journey.OnMessage(IDNO, "Web 800 pixels.tsp already exists. Replace it?");
            slim.Click(IDC_JPEG_SCHEME_SAVE);
            m_journey.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindowVisible(slim.Hwnd())) << "the dialog stays with its values";
            slim.Cancel();
        });
        d.Click(ID_SAVE_WEB);
        d.Cancel();
    });
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u) << "no \"Save done.\"";
    EXPECT_EQ(m_journey.Messages()[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "No by default";
    EXPECT_EQ(editorjourney::ReadAll(scheme), before);
    m_journey.Close();
}

// A new simple template named as one there asks first, No by default; No
// leaves the file as it was and Template Editing open with the design.
TEST_F(EditorJourneyWords, ATemplateSavedOverOneAsksAndNoKeepsIt)
{
    FrameTemplate plain;
    std::snprintf(plain.m_info.name, sizeof plain.m_info.name, "Plain");
    plain.m_canvas.top = plain.m_canvas.left = plain.m_canvas.right = plain.m_canvas.bottom = {1, 20};
    ASSERT_EQ(plain.Write((FrameFolder() + "Plain.frm").c_str()), 1);
    const std::string before = editorjourney::ReadAll(FrameFolder() + "Plain.frm");
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        m_journey.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            d.Type(IDC_TEMPLATE_NAME, "Plain");
            m_journey.OnMessage(IDNO, "Plain.frm already exists. Replace it?");
            d.Ok();
            m_journey.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd())) << "No keeps the design";
            EXPECT_EQ(d.Text(IDC_TEMPLATE_NAME), "Plain");
            d.Cancel();
        });
        edit.Click(IDC_TEMPLATES_NEW_SIMPLE);
        m_journey.ExpectAllAnswered();
        edit.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "No by default";
    EXPECT_EQ(editorjourney::ReadAll(FrameFolder() + "Plain.frm"), before);
    m_journey.Close();
}

// ---- Erase Redeye ----

// Zoom In and Zoom Out change what the view shows, as the wheel does.
TEST_F(EditorJourneyWords, EraseRedeyeZoomButtonsZoom)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("Erase Redeye", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CClickEditDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        m_journey.WaitIdle();
        CClickEditView& view = dialog->m_view;
        const double fit = view.m_zoom;
        const QImage fitted = m_journey.Pixels(view.m_hWnd);
        m_journey.Click(view.m_zoomInButton.m_hWnd);
        EXPECT_GT(view.m_zoom, fit);
        const QImage zoomedIn = m_journey.Pixels(view.m_hWnd);
        EXPECT_NE(zoomedIn, fitted) << "Zoom In shows the photo larger";
        m_journey.Click(view.m_zoomOutButton.m_hWnd);
        m_journey.Click(view.m_zoomOutButton.m_hWnd);
        EXPECT_LT(view.m_zoom, fit);
        EXPECT_NE(m_journey.Pixels(view.m_hWnd), zoomedIn) << "Zoom Out shows it smaller";
        d.Cancel();
    });
    m_journey.Command(kEraseRedEyeCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// ---- colour themes ----

// A theme cut inside its header and an empty one are named with why and
// are not listed; the good themes are, each once.
TEST_F(EditorJourneyWords, DamagedColorThemesAreNamedAndNotListed)
{
    const std::string folder = m_journey.ProgramFolder() + "ColorTheme/";
    const std::string broken = folder + "Broken.cth", zero = folder + "Zero.cth";
    editorjourney::WriteAll(broken, editorjourney::ReadAll(folder + "Sepia.cth").substr(0, 300));
    editorjourney::WriteAll(zero, "");
    ASSERT_TRUE(StartEditor({m_photo}));
    std::vector<std::string> listed;
    m_journey.OnMessage(IDOK, "Broken.cth");
    m_journey.OnDialog("Color Theme", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CColorThemeDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->list.GetItemCount(); ++i)
            listed.push_back(dialog->list.GetItem(i)->text);
        d.Cancel();
    });
    m_journey.Command(kColorThemeCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Sepia"), 1) << "Broken.cth is not listed as Sepia";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ""), 0) << "Zero.cth is not listed";
    ASSERT_EQ(m_journey.Messages().size(), 1u);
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
TEST_F(EditorJourneyWords, ALongTemplateNameNeverTrapsTheUser)
{
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "\xE6\xB5\xB7"; // U+6D77
    const std::string ten = eleven.substr(0, 30);
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        m_journey.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            ::SetFocus(d.Item(IDC_TEMPLATE_NAME));
            d.Type(IDC_TEMPLATE_NAME, eleven);
            d.Click(IDC_BORDER_ENABLE);
            d.Click(IDC_BORDER_ENABLE);
            ::SetFocus(d.Item(IDC_TEMPLATE_NAME));
            d.Cancel();
        });
        edit.Click(IDC_TEMPLATES_NEW_SIMPLE);
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{}) << "Cancel leaves at once";
        m_journey.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            d.Type(IDC_TEMPLATE_NAME, eleven);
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
        EXPECT_EQ(Lines(edit, ten.c_str()), 1);
        edit.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    FrameTemplate stored;
    ASSERT_EQ(stored.Read((FrameFolder() + ten + ".frm").c_str()), 1);
    EXPECT_EQ(std::string(stored.m_info.name), ten);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text,
              "The name \"" + eleven + "\" is too long: a frame template's name holds 31 bytes (31 Latin letters, 10 "
              "Chinese characters), and this one takes 33.");
    m_journey.Close();
}

// A design renamed onto another's name asks as a new one of that name
// does, No by default: No changes nothing, Yes leaves one design of the name.
TEST_F(EditorJourneyWords, RenamingOntoAnotherDesignAsks)
{
    WriteTemplate("Plain", "Plain.frm", 20);
    WriteTemplate("Other", "Other.frm", 10);
    const std::string plain = editorjourney::ReadAll(FrameFolder() + "Plain.frm");
    ASSERT_TRUE(StartEditor({m_photo}));
    m_journey.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        for (const int answer : {IDNO, IDYES}) {
            SelectLine(edit, "Other");
            m_journey.OnDialog("Rename", [](journey::DialogDriver& d) {
                d.Type(IDC_PROMPT_EDIT, "Plain");
                d.Ok();
            });
            m_journey.OnMessage(answer, "Plain.frm already exists. Replace it?");
            edit.Click(IDC_TEMPLATES_RENAME);
            m_journey.ExpectAllAnswered();
            if (answer == IDNO) {
                EXPECT_EQ(Lines(edit, "Other"), 1);
                EXPECT_EQ(Lines(edit, "Plain"), 1);
                EXPECT_EQ(editorjourney::ReadAll(FrameFolder() + "Plain.frm"), plain);
            }
        }
        EXPECT_EQ(Lines(edit, "Other"), 0);
        EXPECT_EQ(Lines(edit, "Plain"), 1) << "one design of the name";
        edit.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditTemplatesCommand));
    m_journey.ExpectAllAnswered();
    for (const journey::ShownMessage& m : m_journey.Messages())
        EXPECT_EQ(m.type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "No by default";
    EXPECT_FALSE(fs::exists(FrameFolder() + "Plain.frm"));
    FrameTemplate renamed;
    ASSERT_EQ(renamed.Read((FrameFolder() + "Other.frm").c_str()), 1);
    EXPECT_STREQ(renamed.m_info.name, "Plain");
    m_journey.Close();
}

// ---- Insert Text ----

// The text takes 320 characters as the user sees them, however many code
// points each is made of; one more is refused with the limit's message.
TEST_F(EditorJourneyWords, InsertTextCountsCharactersAsTheUserSeesThem)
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
        QApplication::clipboard()->setText(QString::fromStdString(c.pasted));
        m_journey.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
            journey::DialogDriver page = TextPage(d);
            ::SetFocus(page.Item(IDC_TEXT_EDIT));
            ::SendMessage(page.Item(IDC_TEXT_EDIT), EM_SETSEL, 0, -1);
            if (!c.taken)
                m_journey.OnMessage(IDOK, "Please enter no more than 320 characters.");
            m_journey.Key(Qt::Key_V, Qt::ControlModifier);
            m_journey.WaitIdle();
            m_journey.ExpectAllAnswered();
            CString shown;
            CWnd::FromHandle(page.Item(IDC_TEXT_EDIT))->GetWindowText(shown);
            EXPECT_EQ(std::string(shown.GetString()) == c.pasted, c.taken) << c.pasted.size() << " bytes pasted";
            d.Cancel();
        });
        m_journey.Command(editorjourney::kInsertTextCommand);
        m_journey.ExpectAllAnswered();
    }
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{"Please enter no more than 320 characters."});
    m_journey.Close();
}

// ---- drops ----

// A drop that starts with a text file, a folder, an empty file or a folder
// and an empty file opens its photo, and names what it left with why.
TEST_F(EditorJourneyWords, AMixedDropOpensItsPhotoAndNamesTheRest)
{
    const std::string notes = m_journey.Folder() + "notes.txt", folder = m_journey.Folder() + "folder";
    const std::string empty = m_journey.Folder() + "empty.jpg";
    editorjourney::WriteAll(notes, "shopping list\n");
    editorjourney::WriteAll(empty, "");
    fs::create_directories(folder);
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::string a = m_journey.Folder() + "a.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(a), "JPEG"));
    const std::string supported = "This file format is not supported", isFolder = "it is a folder: drop a photo on the editor.";
    const std::string isEmpty = "the file is empty.";
    struct Left {
        std::string path, why;
    };
    const std::vector<Left> cases[] = {
        {{notes, supported}}, {{folder, isFolder}}, {{empty, isEmpty}}, {{folder, isFolder}, {empty, isEmpty}}};
    ASSERT_TRUE(StartEditor({m_photo}));
    for (const auto& left : cases) {
        QList<QUrl> urls;
        std::string named;
        for (const Left& l : left) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(l.path)));
            named += "\n\"" + l.path + "\": " + l.why;
        }
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(a)));
        m_journey.OnMessage(IDOK, "one photo at a time");
        SendFileDrop(m_frame->GetWidget(), urls, QPoint(100, 100));
        m_journey.WaitIdle();
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(std::string(thePhotoDocument.m_path), a) << left.front().path;
        EXPECT_EQ(editorjourney::PhotoWidth(), 48u);
        ASSERT_FALSE(m_journey.Messages().empty());
        EXPECT_EQ(m_journey.Messages().back().text,
                  "The editor takes one photo at a time: only \"" + a + "\" is opened. Not opened:" + named);
    }
    // A drop of no photo names each item.
    m_journey.OnMessage(IDOK, "notes.txt");
    SendFileDrop(m_frame->GetWidget(),
                 {QUrl::fromLocalFile(QString::fromStdString(notes)), QUrl::fromLocalFile(QString::fromStdString(folder))},
                 QPoint(100, 100));
    m_journey.WaitIdle();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.Messages().back().text, "Can not open file \"" + notes + "\":\n" + supported +
                                                    "\n\nCan not open file \"" + folder + "\":\n" + isFolder);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), a);
    m_journey.Close();
}

}  // namespace
