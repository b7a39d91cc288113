// The editor's files as its user meets them: paths too long for their
// buffers, frames that cannot be made, the frame library's templates and
// folders, text settings where the program folder cannot be written, and a
// profile that cannot be written.
#include "editor/retouch/AddFrameDlg.h"
#include "editor/retouch/FreeFrameTemplateDlg.h"
#include "editor/retouch/InsTextPage.h"
#include "editor/retouch/TemplateEditDlg.h"
#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/retouch/TextSettings.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/tests/Journey.h"
#include "platform/win/tests/PrivateMount.h"

#include "EditorJourneySupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using editorjourney::ReadOnlyFolder;

constexpr int kPhotoWidth = 600, kPhotoHeight = 400;

QSize PhotoSize()
{
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    return {static_cast<int>(w), static_cast<int>(h)};
}

// "Custom" in the save mode dialog; a save that failed leaves the dialog
// open, and Cancel closes it then.
void SaveCustomThenCancel(journey::DialogDriver& d)
{
    d.Click(ID_SAVE_CUSTOM);
    if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
        d.Cancel();
}

// A folder under base whose path passes length characters.
std::string LongFolder(const std::string& base, size_t length)
{
    std::string folder = base.substr(0, base.size() - 1);
    while (folder.size() <= length)
        folder += "/" + std::string(60, 'd');
    fs::create_directories(folder);
    return folder + "/";
}

std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory())
            files.push_back(e.path().string());
    return files;
}

// The VmHWM line of the process: its peak resident memory in kB.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool ResetPeakResident()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return refs.good();
}

class EditorJourneyFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A landscape photo of its own, so nothing waits for the corpus.
        QImage photo(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / kPhotoWidth, y * 255 / kPhotoHeight, 90));
        m_photo = m_journey.Folder() + "photo.png";
        ASSERT_TRUE(photo.save(QString::fromStdString(m_photo)));
    }
    bool StartEditor(const std::vector<std::string>& args)
    {
        m_frame = editorjourney::StartEditor(m_journey, args);
        return m_frame != nullptr;
    }
    HWND View() const { return m_frame->m_view.m_imageView.m_hWnd; }
    std::string FrameFolder() const { return m_journey.ProgramFolder() + "Frame/"; }
    // A white picture of w x h with a key-blue window inset by a fifth.
    std::string KeyedPicture(const std::string& name, int w, int h)
    {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(w / 5, h / 5, w - 2 * (w / 5), h - 2 * (h / 5), QColor(0, 0, 255));
        const std::string path = m_journey.Folder() + name;
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
    journey::Journey m_journey;
    std::string m_photo;
    CMainFrame* m_frame = nullptr;
};

// ---- paths longer than their buffers ----

// Save As answered with a path past the 4,095 characters the file system
// takes: refused with a word, and nothing written there or under a cut name.
TEST_F(EditorJourneyFiles, SaveAsIntoAFolderPastTheLimitSaysSoAndWritesNothing)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    std::string folder = LongFolder(m_journey.Folder() + "out/", 270);
    while (folder.size() <= 4100)
        folder += std::string(200, 'd') + "/";
    m_journey.OnFileDialog({folder + "framed.jpg"});
    m_journey.OnMessage(IDOK, "The path is too long");
    m_journey.OnDialog("select save mode", SaveCustomThenCancel);
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(FilesUnder(m_journey.Folder() + "out/"), std::vector<std::string>{});
    EXPECT_EQ(std::string(thePhotoDocument.m_path), m_photo) << "the photo open is still the one opened";
    EXPECT_TRUE(m_journey.Running());
    m_journey.Close();
}

// A photo given on the command line by a path past the 4,095 characters
// the file system takes: the editor says so by name and shows an empty
// window, not a cut path's photo.
TEST_F(EditorJourneyFiles, CommandLinePathPastTheLimitSaysSo)
{
    std::string deep = m_journey.Folder() + "in/";
    while (deep.size() <= 4100)
        deep += std::string(200, 'd') + "/";
    deep += "photo.png";
    m_journey.OnMessage(IDOK, "The path is too long");
    ASSERT_TRUE(StartEditor({deep}));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_NE(m_journey.Messages()[0].text.find(deep), std::string::npos) << "the message names the path";
    EXPECT_FALSE(thePhotoDocument.IsLoaded());
    EXPECT_TRUE(::IsWindowVisible(m_frame->m_hWnd)) << "the editor stays open, empty";
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 0);
    m_journey.Close();
}

// A FIFO named like a photo, given on the command line: nothing writes to
// it, so opening it for reading would wait for ever. The editor says what it
// is and stays open, empty.
TEST_F(EditorJourneyFiles, CommandLineFifoNamedLikeAPhotoSaysSoWithoutWaiting)
{
    const std::string fifo = m_journey.Folder() + "photo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    m_journey.OnMessage(IDOK, "photo.jpg");
    ASSERT_TRUE(StartEditor({fifo}));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text, "Can not open file \"" + fifo + "\":\nit is not a regular file.");
    EXPECT_FALSE(thePhotoDocument.IsLoaded());
    EXPECT_TRUE(::IsWindowVisible(m_frame->m_hWnd)) << "the editor stays open, empty";
    m_journey.Close();
}

// ---- frames ----

// An image-based template whose landscape picture declares 32767 x 3051
// pixels from a stream of a few bytes.
void WriteOversizedTemplate(const std::string& path)
{
    FrameTemplate frame;
    std::snprintf(frame.m_info.name, sizeof frame.m_info.name, "Oversized");
    CQLImage landscape, portrait;
    ASSERT_EQ(landscape.Create(40, 30), 0);
    ASSERT_EQ(portrait.Create(30, 40), 0);
    ASSERT_EQ(frame.WriteImageBased(path.c_str(), landscape, portrait), 1);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    // The chunks run id, 32-bit length, data; the pictures' sizes open chunk 6.
    size_t at = 0;
    while (at + 5 <= bytes.size() && bytes[at] != 6) {
        std::int32_t length = 0;
        std::memcpy(&length, &bytes[at + 1], sizeof length);
        at += 5 + static_cast<size_t>(length);
    }
    ASSERT_LT(at + 13, bytes.size());
    const std::int32_t size[2] = {32767, 3051};
    file.clear();
    file.seekp(static_cast<std::streamoff>(at + 5));
    file.write(reinterpret_cast<const char*>(size), sizeof size);
}

// A drawn template: a white canvas of 20 pixels around the photo.
void WritePlainTemplate(const std::string& path)
{
    FrameTemplate frame;
    std::snprintf(frame.m_info.name, sizeof frame.m_info.name, "Plain");
    frame.m_canvas.top = frame.m_canvas.left = frame.m_canvas.right = frame.m_canvas.bottom = {1, 20};
    frame.m_canvas.colour = {255, 255, 255, 255};
    ASSERT_EQ(frame.Write(path.c_str()), 1);
}

// Clicks the grid's cell of that name; false when the grid has none.
bool ClickCell(journey::Journey& j, CAddFrameDlg* dialog, const std::string& name)
{
    for (int i = 0; i < dialog->grid.GetItemCount(); ++i)
        if (dialog->grid.GetItem(i)->text == name) {
            dialog->grid.EnsureVisible(i);
            const RECT r = dialog->grid.GetItemRect(i);
            j.Click(dialog->grid.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return dialog->chosen == i;
        }
    return false;
}

// A template that cannot frame the photo: OK says so, adds no step and
// keeps the dialog for another choice; its picture's declared size costs
// no memory. The next template frames the photo as one step.
TEST_F(EditorJourneyFiles, AFrameThatCannotBeMadeSaysSoAndAddsNoStep)
{
    ASSERT_NO_FATAL_FAILURE(WriteOversizedTemplate(FrameFolder() + "Oversized.frm"));
    ASSERT_NO_FATAL_FAILURE(WritePlainTemplate(FrameFolder() + "Plain.frm"));
    ASSERT_TRUE(StartEditor({m_photo}));
    const QImage before = m_journey.Pixels(View());
    long grownKb = -1;
    m_journey.OnDialog("Frame and Signature", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CAddFrameDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        d.journey().WaitIdle();
        const bool measured = ResetPeakResident();
        const long base = PeakResidentKb();
        EXPECT_TRUE(ClickCell(d.journey(), dialog, "Oversized"));
        d.journey().OnMessage(IDOK, "Unexpected error");
        d.Ok();
        d.journey().ExpectAllAnswered();
        if (measured)
            grownKb = PeakResidentKb() - base;
        EXPECT_TRUE(::IsWindowVisible(d.Hwnd())) << "the dialog stays for another template";
        EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
        EXPECT_TRUE(ClickCell(d.journey(), dialog, "Plain"));
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kAddFrameCommand));
    m_journey.ExpectAllAnswered();
    if (grownKb >= 0) {
        EXPECT_LT(grownKb, 200 * 1024) << "a picture's declared size is not set aside before its data is checked";
    }
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Add Frame");
    EXPECT_EQ(m_frame->m_view.m_historyBar.m_rows.size(), 2u);
    EXPECT_EQ(PhotoSize(), QSize(kPhotoWidth + 40, kPhotoHeight + 40));
    EXPECT_EQ(QColor(journey::PictureOf(thePhotoDocument.m_image).pixel(5, 5)), QColor(Qt::white));
    EXPECT_NE(m_journey.Pixels(View()), before) << "the framed photo is on screen";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// A free-shape frame made from two pictures: one too wide for a template
// is refused with a word before anything is written; the template made of
// fitting pictures frames the photo in Add Frame.
TEST_F(EditorJourneyFiles, AFreeShapeFrameIsMadeAndFramesThePhoto)
{
    const std::string tooWide = KeyedPicture("wide.png", 32768, 8);
    const std::string landscape = KeyedPicture("landscape.png", 300, 200);
    const std::string portrait = KeyedPicture("portrait.png", 200, 300);
    ASSERT_TRUE(StartEditor({m_photo}));
    journey::Journey& j = m_journey;
    j.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        j.OnDialog("Create Free Shape Frame Template", [&](journey::DialogDriver& d) {
            d.Type(IDC_FREE_NAME, "Wave");
            j.OnFileDialog({tooWide});
            d.Click(IDC_FREE_LANDSCAPE_BROWSE);
            j.OnFileDialog({portrait});
            d.Click(IDC_FREE_PORTRAIT_BROWSE);
            j.OnMessage(IDOK, "The picture is too large for a frame template");
            d.Ok();
            j.ExpectAllAnswered();
            EXPECT_FALSE(fs::exists(FrameFolder() + "Wave.frm")) << "nothing is written the reader would refuse";
            j.OnFileDialog({landscape});
            d.Click(IDC_FREE_LANDSCAPE_BROWSE);
            d.Ok();
        });
        edit.Click(IDC_TEMPLATES_NEW_FREE);
        j.ExpectAllAnswered();
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        EXPECT_GE(::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Wave")), 0)
            << "the new template is listed";
        edit.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kEditTemplatesCommand));
    j.ExpectAllAnswered();
    ASSERT_TRUE(fs::exists(FrameFolder() + "Wave.frm"));

    j.OnDialog("Frame and Signature", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CAddFrameDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        j.WaitIdle();
        EXPECT_TRUE(ClickCell(j, dialog, "Wave"));
        d.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kAddFrameCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Add Frame");
    // The photo fills the window, about 3/5 of the picture's sides, in white.
    EXPECT_NEAR(PhotoSize().width(), kPhotoWidth * 5 / 3, 10);
    EXPECT_NEAR(PhotoSize().height(), kPhotoHeight * 5 / 3, 10);
    EXPECT_GE(qGray(journey::PictureOf(thePhotoDocument.m_image).pixel(3, 3)), 250);
    j.OnMessage(IDNO);
    j.Close();
}

// A photo of one pixel through every template the program ships, each
// chosen in its folder and applied by OK: a drawn frame is drawn round the
// photo, which keeps its pixel; a frame picture whose window would hide it
// is refused with a word, the photo left as it is. Never painted over.
TEST_F(EditorJourneyFiles, EveryFrameKeepsAPhotoOfOnePixel)
{
    const QRgb red = qRgb(200, 30, 40);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(red);
    const std::string photo = m_journey.Folder() + "dot.png";
    ASSERT_TRUE(dot.save(QString::fromStdString(photo)));
    ASSERT_TRUE(StartEditor({photo}));
    journey::Journey& j = m_journey;
    const struct {
        std::string folder;
        bool drawn;
    } kFolders[] = {{"Classic", true}, {"Caption", true}, {"Shapes", false}};
    int tried = 0;
    for (const auto& [folder, drawn] : kFolders)
        for (const auto& file : fs::directory_iterator(FrameFolder() + folder)) {
            const std::string name = file.path().stem().string();
            SCOPED_TRACE(name);
            POINT at{-1, -1};
            j.OnDialog("Frame and Signature", [&](journey::DialogDriver& d) {
                auto* dialog = dynamic_cast<CAddFrameDlg*>(d.Dialog());
                ASSERT_NE(dialog, nullptr);
                j.WaitIdle();
                for (int i = 0; i < dialog->grid.GetItemCount(); ++i)
                    if (dialog->grid.GetItem(i)->text == folder) {
                        const RECT r = dialog->grid.GetItemRect(i);
                        j.Click(dialog->grid.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
                        break;
                    }
                EXPECT_TRUE(ClickCell(j, dialog, name));
                if (!drawn)
                    j.OnMessage(IDOK, "The photo is too small for this frame.");
                d.Ok();
                j.ExpectAllAnswered();
                at = dialog->GetResultOffset();
                if (!drawn)
                    d.Cancel();
            });
            ASSERT_TRUE(j.Menu(editorjourney::kAddFrameCommand));
            j.ExpectAllAnswered();
            const QImage result = journey::PictureOf(thePhotoDocument.m_image);
            if (!drawn) {
                EXPECT_EQ(editorjourney::StepNames(), "Open File");
                EXPECT_EQ(result.size(), QSize(1, 1));
                EXPECT_EQ(result.pixel(0, 0) & 0xFFFFFF, red & 0xFFFFFF);
                ++tried;
                continue;
            }
            ASSERT_EQ(editorjourney::StepNames(), "Open File,Add Frame");
            EXPECT_GE(result.width(), 3) << "a frame round the photo";
            EXPECT_GE(result.height(), 3);
            EXPECT_TRUE(result.rect().contains(at.x, at.y) && (result.pixel(at.x, at.y) & 0xFFFFFF) == (red & 0xFFFFFF))
                << "the photo at " << at.x << "," << at.y << " of " << result.width() << " x " << result.height();
            j.Key(Qt::Key_Z, Qt::ControlModifier);
            ++tried;
        }
    EXPECT_GE(tried, 9);
    j.Close();
}

// A sub-folder name longer than a folder name may be is refused with a
// word, never cut to another name; a name that fits is made and listed.
TEST_F(EditorJourneyFiles, ASubFolderNameTooLongIsRefusedNotCut)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    const std::string tooLong(40, 'n'), fits(31, 'f');
    journey::Journey& j = m_journey;
    j.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        for (const std::string& name : {tooLong, fits}) {
            j.OnDialog("Name", [&](journey::DialogDriver& d) {
                d.Type(IDC_PROMPT_EDIT, name);
                d.Ok();
            });
            if (name == tooLong)
                j.OnMessage(IDOK, "The folder name is too long: at most 31 characters.");
            edit.Click(IDC_FOLDER_CREATE);
            j.ExpectAllAnswered();
        }
        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        const std::string shown = "[" + fits + "]";
        EXPECT_GE(::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(shown.c_str())),
                  0);
        edit.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kEditTemplatesCommand));
    j.ExpectAllAnswered();
    EXPECT_TRUE(fs::is_directory(FrameFolder() + fits));
    EXPECT_FALSE(fs::exists(FrameFolder() + tooLong.substr(0, 31))) << "no folder of a cut name";
    EXPECT_FALSE(fs::exists(FrameFolder() + tooLong));
    j.Close();
}

// A new drawn template where the frame library cannot be written (an
// installed suite): OK says which file failed and why, and the Template
// Editing window stays with the design; answering No to an overwrite keeps
// it too. A delete, a rename, a move and a new folder there each say why they
// did not happen.
TEST_F(EditorJourneyFiles, AFailedTemplateSaveKeepsTheWindowAndTheDesign)
{
    ASSERT_NO_FATAL_FAILURE(WritePlainTemplate(FrameFolder() + "Plain.frm"));
    fs::create_directories(FrameFolder() + "Borders");
    const ReadOnlyFolder library(FrameFolder());
    ASSERT_TRUE(library.Holds());
    ASSERT_TRUE(StartEditor({m_photo}));
    journey::Journey& j = m_journey;
    const std::string denied = std::string(":\n") + std::strerror(EACCES);
    j.OnDialog("Templates Edit", [&](journey::DialogDriver& edit) {
        j.OnDialog("Template Editing", [&](journey::DialogDriver& d) {
            d.Type(IDC_TEMPLATE_NAME, "Mine");
            j.OnMessage(IDOK, "Can not write frame template file");
            d.Ok();
            j.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd())) << "the design is still open";
            EXPECT_EQ(d.Text(IDC_TEMPLATE_NAME), "Mine");
            // The name of a template there: No keeps the window, Yes fails.
            d.Type(IDC_TEMPLATE_NAME, "Plain");
            j.OnMessage(IDNO, "Plain.frm already exists. Replace it?");
            d.Ok();
            j.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd())) << "No keeps the design";
            j.OnMessage(IDYES, "Plain.frm already exists. Replace it?");
            j.OnMessage(IDOK, "Can not write frame template file");
            d.Ok();
            j.ExpectAllAnswered();
            EXPECT_TRUE(::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()));
            d.Cancel();
        });
        edit.Click(IDC_TEMPLATES_NEW_SIMPLE);
        j.ExpectAllAnswered();

        const HWND list = edit.Item(IDC_TEMPLATES_LIST);
        const auto line = ::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>("Plain"));
        ASSERT_GE(line, 0);
        RECT r{};
        ::SendMessage(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r));
        j.Click(list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        j.OnMessage(IDOK, "Can not delete frame template file");
        edit.Click(IDC_TEMPLATES_DELETE);
        j.ExpectAllAnswered();
        j.OnDialog("Rename", [](journey::DialogDriver& d) {
            d.Type(IDC_PROMPT_EDIT, "Other");
            d.Ok();
        });
        j.OnMessage(IDOK, "Can not rename frame template file");
        edit.Click(IDC_TEMPLATES_RENAME);
        j.ExpectAllAnswered();
        j.OnPopupMenu(ID_MOVE_TO_FIRST);
        j.OnMessage(IDOK, "Can not move frame template file");
        edit.Click(IDC_TEMPLATES_MOVE);
        j.ExpectAllAnswered();
        j.OnDialog("Name", [](journey::DialogDriver& d) {
            d.Type(IDC_PROMPT_EDIT, "Seasons");
            d.Ok();
        });
        j.OnMessage(IDOK, "Can not create folder");
        edit.Click(IDC_FOLDER_CREATE);
        j.ExpectAllAnswered();
        EXPECT_GE(::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Plain")),
                  0) << "still listed";
        edit.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kEditTemplatesCommand));
    j.ExpectAllAnswered();
    const auto& shown = j.Messages();
    ASSERT_EQ(shown.size(), 8u);
    const std::string plain = "frame template file \"" + FrameFolder() + "Plain.frm\"";
    EXPECT_EQ(shown[0].text, "Can not write frame template file \"" + FrameFolder() + "Mine.frm\"" + denied);
    EXPECT_EQ(shown[3].text, "Can not write " + plain + denied);
    EXPECT_EQ(shown[4].text, "Can not delete " + plain + denied);
    EXPECT_EQ(shown[5].text, "Can not rename " + plain + denied);
    EXPECT_EQ(shown[6].text, "Can not move " + plain + " to \"" + FrameFolder() + "Borders/\"" + denied);
    EXPECT_EQ(shown[7].text, "Can not create folder \"" + FrameFolder() + "Seasons\"" + denied);
    EXPECT_TRUE(fs::exists(FrameFolder() + "Plain.frm"));
    EXPECT_FALSE(fs::exists(FrameFolder() + "Borders/Plain.frm"));
    EXPECT_FALSE(fs::exists(FrameFolder() + "Seasons"));
    EXPECT_FALSE(fs::exists(FrameFolder() + "Mine.frm"));
    j.Close();
}

// ---- the undo history on a full disk ----

// The history's file lands on a full disk: the editor says undo is off,
// in which folder, and the system's reason; the edits stand.
TEST_F(EditorJourneyFiles, UndoHistoryOnAFullDiskNamesTheFolderAndTheReason)
{
    ASSERT_TRUE(StartEditor({m_photo}));
    journey::Journey& j = m_journey;
    const std::string history = thePhotoDocument.m_history.GetFilePath();
    ASSERT_FALSE(history.empty());
    // Every later write to the file meets a disk with no room left.
    fs::remove(history);
    fs::create_symlink("/dev/full", history);
    j.OnMessage(IDOK, "could not be written to the temporary folder");
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u);
    const std::string folder = history.substr(0, history.rfind('/') + 1);
    EXPECT_EQ(j.Messages()[0].text,
              "The undo history could not be written to the temporary folder, so undo is off: the changes made so "
              "far cannot be undone.\n" +
                  folder + "\n" + std::strerror(ENOSPC));
    EXPECT_EQ(PhotoSize(), QSize(kPhotoWidth, kPhotoHeight)) << "both turns stand";
    fs::remove(history);
    j.OnMessage(IDNO);
    j.Close();
}

// ---- a profile that cannot be written ----

// The installed editor keeps its profile in the config folder, here on a full
// disk: the first setting it cannot keep is told, once a run, with the file
// and the system's reason; the old profile stays whole.
TEST_F(EditorJourneyFiles, SettingsOnAFullDiskAreToldOnceWithTheFileAndTheReason)
{
    journey::Journey& j = m_journey;
    std::ofstream(j.ProgramFolder() + "installed") << "laid out by cmake --install\n";
    const std::string config = j.Folder() + "config/quillo/";
    const std::string profile = config + "Quillo.ini";
    const std::string before = "[General]\nUserName=Tester\n[Open]\nTip=0\n[Tip]\nStartUp=1\n";
    fs::create_directories(config);
    if (!mounttest::MountFull(config, [&] { std::ofstream(profile) << before; }))
        GTEST_SKIP() << "this system allows no mount namespace";
    j.OnMessage(IDOK, "Can not save settings");
    j.MakeApp<CEditorApp>();
    ASSERT_TRUE(j.Start({m_photo}));
    ASSERT_TRUE(j.WaitIdle());
    j.Close();
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u) << "told once, though the close wrote again";
    EXPECT_EQ(j.Messages()[0].text, "Can not save settings to " + profile + ":\n" + std::strerror(ENOSPC));
    std::ifstream in(profile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_FALSE(fs::exists(j.ProgramFolder() + "Quillo.ini"));
}

// ---- the help page with nothing to show it ----

// Help > Topics where nothing shows HTML, first without the desktop's opener,
// then with one that finds no program for the page: each time the editor
// says so, with the page's path.
TEST_F(EditorJourneyFiles, HelpTopicsWithNoProgramToShowThePageSaysSoWithItsPath)
{
    constexpr UINT kHelpTopics = 32833;
    ASSERT_TRUE(StartEditor({m_photo}));
    journey::Journey& j = m_journey;
    const std::string page = j.ProgramFolder() + "QuilloEditor.html";
    if (!fs::exists(page))
        std::ofstream(page) << "<p>Help</p>\n";
    {
        journey::NoOpener opener(j);
        j.OnMessage(IDOK, "help page");
        ASSERT_TRUE(j.Menu(kHelpTopics));
        opener.Failing();
        j.OnMessage(IDOK, "help page");
        ASSERT_TRUE(j.Menu(kHelpTopics));
        j.WaitUntil([&] { return j.Messages().size() == 2; }, "the second word on the help page");
    }
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 2u);
    for (const journey::ShownMessage& shown : j.Messages())
        EXPECT_EQ(shown.text, "No program to show the help page was found:\n" + page);
    j.Close();
}

// Help > What's New, Report Bug and Home Page where nothing shows web pages,
// first without the desktop's opener, then with one that finds no program:
// each says so, with its address.
TEST_F(EditorJourneyFiles, HelpWebPagesWithNoProgramToShowThemSaySoWithTheirAddress)
{
    constexpr UINT kWhatsNew = 32871, kReportBug = 32868, kHomePage = 32880;
    ASSERT_TRUE(StartEditor({m_photo}));
    journey::Journey& j = m_journey;
    std::vector<std::string> told;
    {
        journey::NoOpener opener(j);
        for (const bool failing : {false, true}) {
            if (failing)
                opener.Failing();
            for (const UINT page : {kWhatsNew, kReportBug, kHomePage}) {
                told.push_back("No program to show the web page was found:\n" + CMainFrame::WebAddressOf(page));
                j.OnMessage(IDOK, "web page");
                ASSERT_TRUE(j.Menu(page));
                j.WaitUntil([&] { return j.Messages().size() == told.size(); }, "the word on " + told.back());
            }
        }
    }
    j.ExpectAllAnswered();
    EXPECT_EQ(j.MessageTexts(), told);
    j.Close();
}

// ---- text settings where the program folder cannot be written ----

// Insert Text keeps its settings beside the profile in the user's folder,
// and has them again next time; a save of settings, of the photo or of a
// copy for the web into the program folder says why it failed.
TEST_F(EditorJourneyFiles, TextSettingsLiveInTheUserFolderWhenTheProgramFolderIsReadOnly)
{
    journey::Journey& j = m_journey;
    const ReadOnlyFolder programFolder(j.ProgramFolder());
    ASSERT_TRUE(programFolder.Holds());
    const std::string config = j.Folder() + "config/quillo/";
    fs::create_directories(config);
    std::ofstream(config + "Quillo.ini") << "[General]\nUserName=Tester\n[Open]\nTip=0\n[Tip]\nStartUp=1\n";
    j.MakeApp<CEditorApp>();
    ASSERT_TRUE(j.Start({m_photo}));
    ASSERT_TRUE(j.WaitIdle());
    m_frame = dynamic_cast<CMainFrame*>(j.MainWnd());
    ASSERT_NE(m_frame, nullptr);

    auto textPage = [&](journey::DialogDriver& d) {
        auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
        return journey::DialogDriver(j, sheet ? sheet->GetPage(0) : nullptr);
    };
    j.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        journey::DialogDriver page = textPage(d);
        page.Type(IDC_TEXT_EDIT, "Hello");
        page.Check(IDC_TEXT_BOLD, true);
        d.Ok();
    });
    j.Command(editorjourney::kInsertTextCommand);
    j.ExpectAllAnswered();
    EXPECT_EQ(j.Messages().size(), 0u) << "the settings were kept without a word";
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Insert Text");
    EXPECT_FALSE(fs::exists(j.ProgramFolder() + "default.tset"));
    TextSettings kept;
    ASSERT_TRUE(LoadTextSettings((config + "default.tset").c_str(), &kept));
    EXPECT_EQ(kept.bold, 1);

    const std::string lockedSettings = j.ProgramFolder() + "mine.tset";
    j.OnDialog("Insert Text", [&](journey::DialogDriver& d) {
        journey::DialogDriver page = textPage(d);
        EXPECT_EQ(::SendMessage(page.Item(IDC_TEXT_BOLD), BM_GETCHECK, 0, 0), BST_CHECKED)
            << "the last settings come back";
        j.OnFileDialog({lockedSettings});
        j.OnMessage(IDOK, "Can not save file!");
        page.Click(IDC_TEXT_SAVE);
        d.Cancel();
    });
    j.Command(editorjourney::kInsertTextCommand);
    j.ExpectAllAnswered();
    EXPECT_FALSE(fs::exists(lockedSettings));

    const std::string lockedPhoto = j.ProgramFolder() + "photo.jpg";
    j.OnFileDialog({lockedPhoto});
    j.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    j.OnMessage(IDOK, "Can not save file!");
    j.OnDialog("select save mode", SaveCustomThenCancel);
    j.Menu(editorjourney::kSaveCommand);
    j.ExpectAllAnswered();
    EXPECT_FALSE(fs::exists(lockedPhoto));

    const std::string lockedWeb = j.ProgramFolder() + "web.jpg";
    j.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        j.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& slim) {
            j.WaitIdle();
            j.OnFileDialog({lockedWeb});
            j.OnMessage(IDOK, "Can not save file!");
            slim.Ok();
            j.ExpectAllAnswered();
            slim.Cancel();
        });
        d.Click(ID_SAVE_WEB);
        d.Cancel();
    });
    j.Menu(editorjourney::kSaveCommand);
    j.ExpectAllAnswered();
    EXPECT_FALSE(fs::exists(lockedWeb));

    // Each failed save names its file and why.
    const std::vector<std::string> locked = {lockedSettings, lockedPhoto, lockedWeb};
    ASSERT_EQ(j.Messages().size(), locked.size());
    for (size_t i = 0; i < locked.size(); ++i)
        EXPECT_EQ(j.Messages()[i].text, "Can not save file!\n" + locked[i] + "\n" + std::strerror(EACCES));
    j.OnMessage(IDNO);
    j.Close();
}

}  // namespace
