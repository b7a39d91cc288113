// The RAW converter as its users and callers drive it: a folder batch
// started with -f, and the editor's conversion of one file with -i and -o;
// when things go wrong, the exit code, what it says on standard error, and
// the files it leaves.
#include "RawTestFiles.h"
#include "develop/DevelopApp.h"
#include "develop/DevelopPage.h"
#include "develop/DevelopTexts.h"
#include "develop/DevelopWizardDlg.h"
#include "editor/ui/FontCache.h"
#include "platform/afx/PaintDC.h"
#include "develop/ProcessThread.h"
#include "imagecore/ParallelFor.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/tests/PrivateMount.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The file whose sync kills this process, when set (a killed run's child).
bool (*g_killAtSync)(const std::string& path) = nullptr;
} // namespace

// The program's own syncs pass through here, the test's only hook into the
// moment a batch has written a file under its temporary name.
extern "C" int fsync(int fd)
{
    if (g_killAtSync) {
        char path[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        if (n > 0 && g_killAtSync(std::string(path, static_cast<std::size_t>(n))))
            ::kill(::getpid(), SIGKILL);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// A photo file that decodes, with its size.
bool Decodes(const std::string& path, UINT* w, UINT* h)
{
    CQLImage image;
    CQLImageCodec codec;
    if (!codec.LoadFile(path.c_str(), &image))
        return false;
    image.GetSize(w, h);
    return *w > 0 && *h > 0;
}

// The batch page's bars as a finished run leaves them: full, and drawn
// blank (no stage text, no part-filled bar).
void ExpectBarsEnded(journey::Journey& j, develop::DevelopBatchPage& page)
{
    for (develop::DevelopPercentBar* bar : {&page.m_fileBar, &page.m_batchBar}) {
        EXPECT_EQ(bar->GetPercent(), 100);
        const QImage seen = j.Pixels(bar->m_hWnd);
        ASSERT_FALSE(seen.isNull());
        int drawn = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                drawn += (seen.pixel(x, y) & 0xFFFFFF) != 0x404040;
        EXPECT_EQ(drawn, 0) << "no stage text or part-filled bar";
    }
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path().string());
    return files;
}

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// While one lives, what the process writes on standard error goes to a file.
class StandardError {
public:
    explicit StandardError(const std::string& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardError()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    std::string Said() const
    {
        std::fflush(stderr);
        return Content(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

class DevelopJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_raw = journey::CorpusFile("raw/kodak_dc50.kdc");
        m_out = m_journey.Home() + "out/";
        fs::create_directories(m_out);
        develop::Texts();
        auto& app = m_journey.MakeApp<develop::DevelopApp>();
        m_app = &app;
    }
    // Arguments as main hands them over.
    void Arguments(const std::vector<std::string>& args)
    {
        m_args = {"QuilloDevelop"};
        m_args.insert(m_args.end(), args.begin(), args.end());
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_app->m_argc = static_cast<int>(m_argv.size());
        m_app->m_argv = m_argv.data();
    }

    journey::Journey m_journey;
    develop::DevelopApp* m_app = nullptr;
    std::string m_raw, m_out;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

TEST_F(DevelopJourney, FolderBatchConvertsTheChosenRawFileAndEnds)
{
    if (m_raw.empty())
        GTEST_SKIP() << "the corpus is absent";
    const std::vector<std::string> args = {"-f", m_out};
    Arguments(args);
    // The batch page asks for the files first.
    m_journey.OnFileDialog({m_raw});
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        m_journey.Click(dlg->m_buttons[3].m_hWnd);  // Next starts the batch
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the batch to end the wizard");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);

    const std::vector<std::string> written = FilesIn(m_out);
    ASSERT_EQ(written.size(), 1u) << "one photo for one RAW file";
    UINT w = 0, h = 0;
    EXPECT_TRUE(Decodes(written[0], &w, &h)) << written[0];
    EXPECT_GT(w, 100u);
}

// A JPEG typed among the RAW files of a folder batch: the program says at
// once that it is no supported RAW file and keeps it off the list; the RAW
// file converts and the batch ends the program.
TEST_F(DevelopJourney, FolderBatchSaysATypedJpegIsNoRawFileAndConvertsTheRest)
{
    const std::string in = m_journey.Home() + "in/";
    fs::create_directories(in);
    ASSERT_TRUE(WriteRawTestDng(in + "a.dng", RawTestDng{}));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(QString::fromStdString(in + "lake.jpg"), "JPEG"));
    const std::vector<std::string> args = {"-f", m_out};
    Arguments(args);
    m_journey.OnFileDialog({in + "a.dng", in + "lake.jpg"});
    m_journey.OnMessage(IDOK, "Not a supported RAW format");
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        const develop::DevelopFileList& list = dlg->m_batchPage.m_list;
        ASSERT_EQ(list.GetCount(), 1) << "only the RAW file is listed";
        EXPECT_EQ(list.GetItemText(0), in + "a.dng");
        m_journey.Click(dlg->m_buttons[3].m_hWnd); // Go
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the batch to end the wizard");
    });
    EXPECT_FALSE(m_journey.Start(args));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_app->m_exitCode, 0);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_NE(m_journey.Messages()[0].text.find(in + "lake.jpg"), std::string::npos) << m_journey.Messages()[0].text;
    std::vector<std::string> written;
    for (const std::string& path : FilesIn(m_out))
        written.push_back(fs::path(path).filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"a.jpg"});
}

TEST_F(DevelopJourney, InputAndOutputWalkTheStepsAndWriteTheOutput)
{
    if (m_raw.empty())
        GTEST_SKIP() << "the corpus is absent";
    const std::string output = m_out + "developed.jpg";
    const std::vector<std::string> args = {"-i", m_raw, "-o", output};
    Arguments(args);
    // The file opens on the first step; Next through the steps writes the
    // output on the last and ends the wizard.
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        for (int step = 0; step < 4 && ::IsWindowVisible(wizard.Hwnd()); ++step) {
            ASSERT_TRUE(m_journey.WaitIdle());
            if (::IsWindowVisible(wizard.Hwnd()))
                m_journey.Click(dlg->m_buttons[3].m_hWnd);
        }
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the wizard to end");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);
    UINT w = 0, h = 0;
    EXPECT_TRUE(Decodes(output, &w, &h));
    EXPECT_GT(w, 100u);
}

// The Adjust page's colour temperature dragged to its left end reads
// "-2000" whole: the value, as painted, lies inside the slider left of its
// arrow, its minus sign too.
TEST_F(DevelopJourney, QuilloDevelopTemperatureAtItsLeftEndShowsItsWholeValue)
{
    const std::string in = m_journey.Home() + "in/";
    fs::create_directories(in);
    ASSERT_TRUE(WriteRawTestDng(in + "a.dng", RawTestDng{}));
    const std::vector<std::string> args = {"-i", in + "a.dng", "-o", m_out + "a.jpg"};
    Arguments(args);
    m_journey.OnMessage(IDOK, "no thumbnail");
    std::string value;
    int textLeft = -1, inkLeft = -1, inkRight = -1, arrowLeft = -1;
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        develop::DevelopSlider& slider = dlg->m_adjustPage.m_sliders[2];
        for (int step = 0; step < 3 && !slider.IsWindowVisible(); ++step) {
            ASSERT_TRUE(m_journey.WaitIdle());
            m_journey.Click(dlg->m_buttons[3].m_hWnd); // Next
        }
        ASSERT_TRUE(m_journey.WaitIdle());
        ASSERT_TRUE(slider.IsWindowVisible()) << "the Adjust page";
        // The thumb dragged to the track's left end and let go.
        CRect client;
        slider.GetClientRect(&client);
        develop::DevelopSlider::Geometry g = slider.Layout(client);
        const CPoint thumb = g.thumb.CenterPoint();
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb.x, thumb.y));
        slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(g.track.left, thumb.y));
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(g.track.left, thumb.y));
        ASSERT_TRUE(m_journey.WaitIdle());
        value = slider.ValueText();
        g = slider.Layout(client);
        arrowLeft = g.leftArrow.left;
        {
            CClientDC dc(&slider);
            CFontCache::Instance().SelectFont("Tahoma", 12);
            textLeft = arrowLeft - 5 - CFontCache::Instance().MeasureText(&dc, value.c_str()).cx;
        }
        // The ink of the value in the row of the arrows, left of the arrow.
        const QImage shown = m_journey.Pixels(slider.m_hWnd).convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < arrowLeft; ++x)
            for (int y = client.top + 25; y < client.top + 41; ++y)
                if (qGray(shown.pixel(x, y)) > 0x70) {
                    if (inkLeft < 0)
                        inkLeft = x;
                    inkRight = x;
                }
        m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the wizard to end");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(value, "-2000");
    EXPECT_GE(textLeft, 0) << "the text's width fits left of the arrow";
    ASSERT_GE(inkLeft, 0) << "the value is painted";
    EXPECT_LE(inkLeft, textLeft + 2) << "the minus sign is painted";
    EXPECT_LT(inkRight, arrowLeft - 2);
}

// With no program for web pages or mail, the about panel's links on the
// last step say so, with their address.
TEST_F(DevelopJourney, QuilloDevelopLinksWithNoProgramToShowThemSaySo)
{
    const std::string in = m_journey.Home() + "in/";
    fs::create_directories(in);
    ASSERT_TRUE(WriteRawTestDng(in + "a.dng", RawTestDng{}));
    const std::vector<std::string> args = {"-i", in + "a.dng"};
    Arguments(args);
    journey::NoOpener opener(m_journey);
    m_journey.OnMessage(IDOK, "no thumbnail");
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        for (int step = 0; step < 3 && dlg->CurrentPage() != &dlg->m_savePage; ++step) {
            ASSERT_TRUE(m_journey.WaitIdle());
            m_journey.Click(dlg->m_buttons[3].m_hWnd); // Next
        }
        ASSERT_TRUE(m_journey.WaitIdle());
        ASSERT_EQ(dlg->CurrentPage(), &dlg->m_savePage);
        develop::CLinkListCtrl& about = dlg->m_savePage.m_about;
        ASSERT_TRUE(about.IsWindowVisible());
        ASSERT_FALSE(m_journey.Pixels(about.m_hWnd).isNull()); // the lines' places are those painted
        std::size_t told = m_journey.Messages().size();
        for (const char* link : {develop::kHomePageLink, develop::kContactLink}) {
            const auto line = std::find_if(about.m_entries.begin(), about.m_entries.end(),
                                           [&](const auto& e) { return std::string(e.command) == link; });
            ASSERT_NE(line, about.m_entries.end()) << link;
            m_journey.OnMessage(IDOK, link);
            m_journey.Click(about.m_hWnd, line->rect.CenterPoint());
            m_journey.WaitUntil([&] { return m_journey.Messages().size() == told + 1; }, "the word on the link");
            ++told;
        }
        m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the wizard to end");
    });
    EXPECT_FALSE(m_journey.Start(args));
    m_journey.ExpectAllAnswered();
    std::vector<std::string> said = m_journey.MessageTexts();
    said.erase(std::remove_if(said.begin(), said.end(),
                              [](const std::string& t) { return t.find("no thumbnail") != std::string::npos; }),
               said.end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        std::string("No program to show the web page was found:\n") + develop::kHomePageLink,
                        std::string("No program to write the mail was found:\n") + develop::kContactLink}));
}

// -f with files that fail: the batch page stays open with their reasons,
// the program says which and why on standard error, and Cancel ends it with
// a failure status. What did convert is there, the inputs are untouched.
// Sixty RAW files of a card chosen at once in the batch page's file dialog
// (Ctrl+A, Open): every one is listed.
TEST_F(DevelopJourney, DevelopBatchPageTakesSixtyRawFiles)
{
    const std::string card = m_journey.Home() + "card/";
    fs::create_directories(card);
    std::vector<std::string> expected;
    for (int i = 1; i <= 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DSC_%04d.dng", i);
        ASSERT_TRUE(WriteRawTestDng(card + name, RawTestDng{}));
        expected.push_back(card + name);
    }
    const std::vector<std::string> args = {"-f", m_out};
    Arguments(args);
    std::vector<std::string> listed;
    m_journey.OnDialog("Open", [&](journey::DialogDriver& files) { files.ChooseAllFiles(card, 60); });
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        const develop::DevelopFileList& list = dlg->m_batchPage.m_list;
        for (int i = 0; i < list.GetCount(); ++i)
            listed.push_back(list.GetItemText(i));
        m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel
    });
    EXPECT_FALSE(m_journey.Start(args));
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(m_journey.Messages().empty()) << m_journey.Messages().front().text;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(FilesIn(m_out).empty()) << "nothing was converted";
}

struct FailingBatch {
    // "gone.dng" is not written, "fifo.dng" is a FIFO, "cut.dng" is cut to
    // half its size (as an interrupted card copy leaves it), "empty.dng" is empty
    std::vector<std::string> inputs;
    bool folderIsAFile;
    std::vector<std::string> said;   // "<input>: <reason>", the input's path below the case's folder
    std::vector<std::string> outputs;
    std::vector<std::string> present = {}; // the user's own files in the output folder before the run
};

bool IsFifo(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class DevelopFailureJourney : public DevelopJourney {
protected:
    // look: what the person sees on the page that stays.
    void RunBatch(const FailingBatch& c, const std::function<void(develop::DevelopWizardDlg&)>& look = {})
    {
        const fs::path in = fs::path(m_journey.Home()) / "in";
        fs::create_directories(in);
        std::vector<std::string> paths, before;
        for (const std::string& name : c.inputs) {
            if (name == "fifo.dng") {
                ASSERT_EQ(::mkfifo((in / name).c_str(), 0600), 0);
            } else if (name == "empty.dng") {
                std::ofstream(in / name).close();
            } else if (name != "gone.dng") {
                ASSERT_TRUE(WriteRawTestDng((in / name).string(), RawTestDng{}));
                if (name == "cut.dng")
                    fs::resize_file(in / name, fs::file_size(in / name) / 2);
            }
            paths.push_back((in / name).string());
            before.push_back(IsFifo(in / name) ? std::string() : Content(in / name));
        }
        const std::string out = m_journey.Home() + "batch";
        if (c.folderIsAFile)
            std::ofstream(out) << "mine";
        else
            fs::create_directories(out);
        for (const std::string& name : c.present)
            std::ofstream(out + "/" + name) << "mine";
        const std::vector<std::string> args = {"-f", out};
        Arguments(args);
        StandardError error(m_journey.Folder() + "stderr.txt");
        m_journey.OnFileDialog(paths);
        m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
            auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(m_journey.WaitIdle());
            m_journey.Click(dlg->m_buttons[3].m_hWnd); // Next starts the batch
            const std::string first = m_journey.Home() + c.said.front();
            ASSERT_TRUE(m_journey.WaitUntil([&] { return error.Said().find(first) != std::string::npos; },
                                            "the first failure said"));
            ASSERT_TRUE(m_journey.WaitIdle());
            EXPECT_TRUE(::IsWindowVisible(wizard.Hwnd())) << "the failures stay on the page";
            if (look)
                look(*dlg);
            m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel
        });
        EXPECT_FALSE(m_journey.Start(args));
        EXPECT_EQ(m_app->m_exitCode, 1);
        const std::string said = error.Said();
        for (const std::string& s : c.said)
            EXPECT_NE(said.find("QuilloDevelop: " + m_journey.Home() + s), std::string::npos) << said;
        if (c.folderIsAFile) {
            EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;
            EXPECT_EQ(Content(out), "mine");
        } else {
            std::vector<std::string> written;
            for (const auto& e : fs::directory_iterator(out))
                written.push_back(e.path().filename().string());
            std::sort(written.begin(), written.end());
            EXPECT_EQ(written, c.outputs);
            for (const std::string& name : c.present)
                EXPECT_EQ(Content(out + "/" + name), "mine") << name;
        }
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            if (c.inputs[i] == "fifo.dng") {
                EXPECT_TRUE(IsFifo(in / c.inputs[i]));
            } else {
                EXPECT_EQ(Content(in / c.inputs[i]), before[i]) << c.inputs[i];
            }
        }
    }

    // -i and -o as the editor starts it: the program says what went wrong,
    // in a box of its own caption and on standard error, never "Not a
    // supported RAW format", writes nothing and ends with a failure status
    // once its window is closed. next: Next is clicked until it has said so.
    void RunOne(const std::string& input, const std::string& output, const std::string& said, bool next)
    {
        // A file already there is the user's and stays as it was.
        const bool there = fs::exists(output);
        const std::string before = there ? Content(output) : std::string();
        const std::vector<std::string> args = {"-i", input, "-o", output};
        Arguments(args);
        StandardError error(m_journey.Folder() + "stderr.txt");
        m_journey.OnMessage(IDOK, said);
        m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
            auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
            ASSERT_NE(dlg, nullptr);
            auto heard = [&] { return error.Said().find(said) != std::string::npos; };
            for (int step = 0; step < 4 && next && !heard(); ++step) {
                ASSERT_TRUE(m_journey.WaitIdle());
                if (!heard() && ::IsWindowEnabled(dlg->m_buttons[3].m_hWnd))
                    m_journey.Click(dlg->m_buttons[3].m_hWnd);
            }
            ASSERT_TRUE(m_journey.WaitUntil(heard, "the failure said"));
            ASSERT_TRUE(m_journey.WaitIdle());
            if (::IsWindowVisible(wizard.Hwnd()))
                m_journey.Click(dlg->m_buttons[2].m_hWnd); // the close box
        });
        EXPECT_FALSE(m_journey.Start(args));
        EXPECT_EQ(m_app->m_exitCode, 1);
        ASSERT_EQ(m_journey.Messages().size(), 1u);
        EXPECT_EQ(m_journey.Messages()[0].caption, "QuilloDevelop");
        EXPECT_NE(error.Said().find(said), std::string::npos) << error.Said();
        EXPECT_EQ(error.Said().find("Not a supported RAW format"), std::string::npos) << error.Said();
        if (there) {
            EXPECT_EQ(Content(output), before);
        } else {
            EXPECT_FALSE(fs::exists(output));
        }
    }
};

TEST_F(DevelopFailureJourney, FolderBatchIntoAFileSaysWhyNothingWasSaved)
{
    RunBatch({{"a.dng"}, true, {"in/a.dng: Can not Save: "}, {}});
}

TEST_F(DevelopFailureJourney, FolderBatchWithAMissingFileSaysSoAndConvertsTheRest)
{
    RunBatch({{"gone.dng", "b.dng"}, false, {"in/gone.dng: The file does not exist"}, {"b.jpg"}});
}

// A FIFO among the files: its row says so, the others convert and the
// batch ends by itself, so Cancel then ends the program.
TEST_F(DevelopFailureJourney, FolderBatchWithAFifoSaysItIsNoRegularFileAndConvertsTheRest)
{
    RunBatch({{"fifo.dng", "b.dng"}, false, {"in/fifo.dng: Not a regular file"}, {"b.jpg"}});
}

// A RAW file cut short by an interrupted copy and an empty one: their rows
// say so in the editor's and the viewer's words, not that the camera's
// format is unsupported, and the whole file converts.
TEST_F(DevelopFailureJourney, QuilloDevelopFolderBatchSaysACutRawIsIncompleteAndAnEmptyOneEmpty)
{
    RunBatch({{"cut.dng", "empty.dng", "b.dng"},
              false,
              {"in/cut.dng: the file is damaged or incomplete.", "in/empty.dng: the file is empty."},
              {"b.jpg"}},
             [&](develop::DevelopWizardDlg& dlg) {
                 const develop::DevelopFileList& list = dlg.m_batchPage.m_list;
                 std::vector<std::string> rows;
                 for (int row = 0; row < list.GetCount(); ++row)
                     rows.push_back(list.GetItemText(row));
                 EXPECT_EQ(rows, (std::vector<std::string>{"b.dng - OK", "cut.dng - the file is damaged or incomplete.",
                                                           "empty.dng - the file is empty."}));
             });
}

// The user's lake.jpg is in the output folder: lake.dng's row says under
// which name it went, and once every row has its word the bars no longer
// show a stage of the last file.
TEST_F(DevelopFailureJourney, FolderBatchRowsNameTheRenamedOutputAndTheBarsShowTheEnd)
{
    RunBatch({{"gone.dng", "lake.dng"}, false, {"in/gone.dng: The file does not exist"}, {"lake.jpg", "lake_2.jpg"},
              {"lake.jpg"}},
             [&](develop::DevelopWizardDlg& dlg) {
                 develop::DevelopBatchPage& page = dlg.m_batchPage;
                 std::vector<std::string> rows;
                 for (int row = 0; row < page.m_list.GetCount(); ++row)
                     rows.push_back(page.m_list.GetItemText(row));
                 EXPECT_EQ(rows, (std::vector<std::string>{"gone.dng - The file does not exist",
                                                           "lake.dng - OK: written as lake_2.jpg"}));
                 ExpectBarsEnded(m_journey, page);
             });
}

TEST_F(DevelopFailureJourney, CommandLineWithAMissingInputSaysItDoesNotExist)
{
    const std::string missing = m_journey.Home() + "missing.dng";
    RunOne(missing, m_out + "a.jpg", missing + ": The file does not exist", false);
}

// The editor's conversion of a RAW file cut short, and of an empty one.
TEST_F(DevelopFailureJourney, QuilloDevelopCommandLineWithACutRawSaysItIsIncomplete)
{
    const std::string raw = m_journey.Home() + "cut.dng";
    ASSERT_TRUE(WriteRawTestDng(raw, RawTestDng{}));
    fs::resize_file(raw, fs::file_size(raw) / 2);
    RunOne(raw, m_out + "a.jpg", raw + ": the file is damaged or incomplete.", true);
}

TEST_F(DevelopFailureJourney, QuilloDevelopCommandLineWithAnEmptyRawSaysItIsEmpty)
{
    const std::string raw = m_journey.Home() + "empty.dng";
    std::ofstream(raw).close();
    RunOne(raw, m_out + "a.jpg", raw + ": the file is empty.", true);
}

TEST_F(DevelopFailureJourney, CommandLineIntoAFileSaysWhyTheOutputWasNotWritten)
{
    RawTestDng dng;
    dng.previewWidth = 32;
    const std::string raw = m_journey.Home() + "shot.dng";
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    const std::string plain = m_journey.Home() + "plain";
    std::ofstream(plain) << "mine";
    RunOne(raw, plain + "/b.jpg", plain + "/b.jpg was not written: Not a directory", true);
    EXPECT_EQ(Content(plain), "mine");
}

// The editor's conversion given a FIFO under a RAW name: the program says
// so at once instead of waiting for a writer before any window shows.
TEST_F(DevelopFailureJourney, CommandLineWithAFifoInputSaysItIsNoRegularFile)
{
    const std::string fifo = m_journey.Home() + "fifo.kdc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunOne(fifo, m_out + "a.jpg", fifo + ": Not a regular file", false);
}

// The output's name is taken by a picture that is no JPEG: the program says
// that file is in the way and kept it, and leaves it as it was.
TEST_F(DevelopFailureJourney, CommandLineOntoAnotherFileSaysItIsInTheWayAndKeptIt)
{
    RawTestDng dng;
    dng.previewWidth = 32;
    const std::string raw = m_journey.Home() + "shot.dng";
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    const std::string output = m_out + "out.jpg";
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(output), "PNG"));
    RunOne(raw, output, output + " was not written: another file of that name, not a JPEG, is in the way and was kept",
           true);
}

// The editor's conversion asked for a TIFF: the program says it writes only
// a JPEG, in its own words and box, not as an unexpected error.
TEST_F(DevelopFailureJourney, QuilloDevelopOutputToATiffNameSaysOnlyAJpegIsWritten)
{
    RawTestDng dng;
    dng.previewWidth = 32;
    const std::string raw = m_journey.Home() + "shot.dng";
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    const std::string output = m_out + "out.tif";
    RunOne(raw, output, output + " was not written: only a JPEG output is written", true);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(m_journey.Messages()[0].text.find(develop::Texts().GetText("exception")), std::string::npos)
        << m_journey.Messages()[0].text;
}

// The output's folder is on a read-only file system, with or without a
// JPEG of that name already there: the box says so in the system's words.
class DevelopReadOnlyJourney : public DevelopFailureJourney {
protected:
    void RunInto(const char* name)
    {
        RawTestDng dng;
        dng.previewWidth = 32;
        const std::string raw = m_journey.Home() + "shot.dng";
        ASSERT_TRUE(WriteRawTestDng(raw, dng));
        const std::string folder = m_journey.Home() + "readonly/";
        fs::create_directories(folder);
        const bool mounted = mounttest::MountReadOnly(folder, [&] {
            QImage picture(8, 6, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            picture.save(QString::fromStdString(folder + "there.jpg"), "JPEG");
        });
        if (!mounted)
            GTEST_SKIP() << "this system allows no mount of our own";
        RunOne(raw, folder + name, folder + name + " was not written: Read-only file system", true);
    }
};

TEST_F(DevelopReadOnlyJourney, QuilloDevelopOutputIntoAReadOnlyFolderGivesTheSystemsReason)
{
    RunInto("new.jpg");
}

TEST_F(DevelopReadOnlyJourney, QuilloDevelopOutputOverAJpegInAReadOnlyFolderGivesTheSystemsReason)
{
    RunInto("there.jpg");
}

// Rows that went under another name, or a batch cancelled before its end:
// the page stays with its rows so the user sees them, and Cancel then ends
// a -f start. cancel: Cancel is clicked while the batch waits to run, so it
// stops before its first file.
class DevelopToldJourney : public DevelopJourney {
protected:
    std::vector<std::string> Run(bool cancel, std::vector<std::string>* written)
    {
        const std::string in = m_journey.Home() + "in/";
        fs::create_directories(in);
        for (const char* name : {"lake.dng", "sea.dng"})
            EXPECT_TRUE(WriteRawTestDng(in + name, RawTestDng{}));
        std::ofstream(m_out + "lake.jpg") << "mine";
        const std::vector<std::string> args = {"-f", m_out};
        Arguments(args);
        m_journey.OnFileDialog({in + "lake.dng", in + "sea.dng"});
        std::vector<std::string> rows;
        m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
            auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(m_journey.WaitIdle());
            // The worker busy with another job until the Cancel is in.
            static std::atomic<bool> hold;
            hold = cancel;
            if (cancel) {
                develop::ProcessThread().PostJob(
                    [](LPVOID) -> UINT {
                        while (hold)
                            ::Sleep(5);
                        return 0;
                    },
                    nullptr, nullptr);
                // What clicks on Go and Cancel run (a click waits for the worker).
                dlg->RunCommand(develop::kNextButton);
                dlg->RunCommand(develop::kCancelButton);
                hold = false;
            } else {
                m_journey.Click(dlg->m_buttons[3].m_hWnd); // Go
            }
            ASSERT_TRUE(m_journey.WaitIdle());
            EXPECT_TRUE(::IsWindowVisible(wizard.Hwnd())) << "the rows stay to be seen";
            const develop::DevelopFileList& list = dlg->m_batchPage.m_list;
            for (int row = 0; row < list.GetCount(); ++row)
                rows.push_back(list.GetItemText(row));
            m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel ends it
        });
        EXPECT_FALSE(m_journey.Start(args));
        EXPECT_EQ(m_app->m_exitCode, 0);
        for (const std::string& path : FilesIn(m_out))
            written->push_back(fs::path(path).filename().string());
        std::sort(written->begin(), written->end());
        return rows;
    }
};

TEST_F(DevelopToldJourney, FolderBatchShowsTheRenamedOutputBeforeItEnds)
{
    std::vector<std::string> written;
    const std::vector<std::string> rows = Run(false, &written);
    EXPECT_EQ(rows, (std::vector<std::string>{"lake.dng - OK: written as lake_2.jpg", "sea.dng - OK"}));
    EXPECT_EQ(written, (std::vector<std::string>{"lake.jpg", "lake_2.jpg", "sea.jpg"}));
    EXPECT_EQ(Content(m_out + "lake.jpg"), "mine");
}

TEST_F(DevelopToldJourney, FolderBatchCancelledShowsItsRowsBeforeItEnds)
{
    std::vector<std::string> written;
    const std::vector<std::string> rows = Run(true, &written);
    EXPECT_EQ(rows, (std::vector<std::string>{"lake.dng - Not converted (cancelled)",
                                              "sea.dng - Not converted (cancelled)"}))
        << "nothing was done";
    EXPECT_EQ(written, std::vector<std::string>{"lake.jpg"});
}

// A batch whose first file is a camera's size and the others small: the
// first takes far longer than all the others together.
class DevelopLongBatchJourney : public DevelopJourney {
protected:
    void SetUp() override
    {
        DevelopJourney::SetUp();
        m_in = m_journey.Home() + "in/";
        fs::create_directories(m_in);
        for (const char* name : {"a.dng", "b.dng", "c.dng", "d.dng"}) {
            RawTestDng dng;
            if (name[0] == 'a') {
                dng.width = 2400;
                dng.height = 1600;
            }
            ASSERT_TRUE(WriteRawTestDng(m_in + name, dng));
            m_inputs.push_back(m_in + name);
        }
    }
    // The button's release over it, as it tells the wizard, without waiting
    // for the batch that a click on Go would wait for.
    static void Press(develop::DevelopWizardDlg& dlg, UINT id)
    {
        dlg.PostMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyClick) << 16) + id, 0);
    }
    // The option's choice, as its box tells the wizard.
    static void Choose(develop::DevelopWizardDlg& dlg, UINT id)
    {
        dlg.PostMessage(develop::WM_DEVELOP_NOTIFY, (static_cast<WPARAM>(develop::kNotifyOption) << 16) + id, 0);
    }
    bool Named(const char* name) const
    {
        UINT w = 0, h = 0;
        return Decodes(m_out + name, &w, &h);
    }
    std::vector<std::string> Hidden() const
    {
        std::vector<std::string> hidden;
        for (const std::string& path : FilesIn(m_out))
            if (fs::path(path).filename().string().starts_with("."))
                hidden.push_back(fs::path(path).filename().string());
        return hidden;
    }

    std::string m_in;
    std::vector<std::string> m_inputs;
};

// Cancel while the first file converts: the rows not converted say so, and
// the bars end instead of showing the last stage of a file.
TEST_F(DevelopLongBatchJourney, QuilloDevelopFolderBatchCancelledTellsItsRowsAndEndsTheBars)
{
    const std::vector<std::string> args = {"-f", m_out};
    Arguments(args);
    m_journey.OnFileDialog(m_inputs);
    std::vector<std::string> rows;
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        develop::DevelopBatchPage& page = dlg->m_batchPage;
        ASSERT_TRUE(m_journey.WaitIdle());
        Press(*dlg, develop::kNextButton); // Go
        ASSERT_TRUE(m_journey.WaitUntil([&] { return page.m_fileBar.GetWindowTextLength() > 0; },
                                        "the first file's stage"));
        Press(*dlg, develop::kCancelButton);
        ASSERT_TRUE(m_journey.WaitUntil([&] { return !page.Running(); }, "the batch to stop"));
        ASSERT_TRUE(m_journey.WaitIdle());
        EXPECT_TRUE(::IsWindowVisible(wizard.Hwnd())) << "the rows stay to be seen";
        for (int row = 0; row < page.m_list.GetCount(); ++row)
            rows.push_back(page.m_list.GetItemText(row));
        ExpectBarsEnded(m_journey, page);
        m_journey.Click(dlg->m_buttons[4].m_hWnd); // Cancel ends it
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "a.dng - Not converted (cancelled)");
    for (const std::string& row : rows) {
        const std::string name = row.substr(0, 1) + ".jpg";
        if (row.ends_with(" - OK")) {
            EXPECT_TRUE(Named(name.c_str())) << row;
        } else {
            EXPECT_EQ(row, name.substr(0, 1) + ".dng - Not converted (cancelled)");
            EXPECT_FALSE(fs::exists(m_out + name)) << row;
        }
    }
    EXPECT_TRUE(Hidden().empty());
}

// Killed while the first file converts, after the others are done: they
// are there under their names; the next start into the folder removes what
// a killed run left unnamed, and only that.
TEST_F(DevelopLongBatchJourney, QuilloDevelopFolderBatchKilledKeepsItsFinishedPhotosNamed)
{
    if (imagecore::ThreadCount() < 2)
        GTEST_SKIP() << "one core converts one file at a time";
    const std::vector<std::string> args = {"-f", m_out};
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        Arguments(args);
        m_journey.OnFileDialog(m_inputs);
        m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
            auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
            if (!dlg || !m_journey.WaitIdle())
                journey::ExitChild(1, "the wizard never came to rest");
            Press(*dlg, develop::kNextButton); // Go
            if (m_journey.WaitUntil([&] { return Named("b.jpg") && Named("c.jpg") && Named("d.jpg"); },
                                    "the small files named"))
                ::kill(::getpid(), SIGKILL);
            journey::ExitChild(1, "the small files were never named");
        });
        m_journey.Start(args);
        journey::ExitChild(2, "the program ended without the kill");
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_TRUE(Named("b.jpg") && Named("c.jpg") && Named("d.jpg"));
    EXPECT_FALSE(fs::exists(m_out + "a.jpg")) << "the first file was still converting";

    // What a kill while writing leaves, and a file of a run that still goes on.
    const std::string left = ".ql-batch" + std::to_string(killed) + "-0.jpg";
    const std::string running = ".ql-batch" + std::to_string(::getppid()) + "-0.jpg";
    for (const std::string& name : {left, running})
        std::ofstream(m_out + name) << "half a photo";
    const std::string e = m_in + "e.dng";
    ASSERT_TRUE(WriteRawTestDng(e, RawTestDng{}));
    Arguments(args);
    m_journey.OnFileDialog({e});
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        EXPECT_EQ(Hidden(), std::vector<std::string>{running}) << "removed at the start";
        m_journey.Click(dlg->m_buttons[3].m_hWnd); // Go
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the batch to end the wizard");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);
    EXPECT_TRUE(Named("b.jpg") && Named("c.jpg") && Named("d.jpg") && Named("e.jpg"));
    EXPECT_EQ(Hidden(), std::vector<std::string>{running});
}

// Killed while it writes a TIFF under its temporary name, and not yet
// waited for by its parent: the hidden file is left; the next start into the
// folder removes it, and the batch of that start leaves none of its own.
TEST_F(DevelopLongBatchJourney, QuilloDevelopTiffBatchKilledWhileWritingLeavesNoHiddenFile)
{
    const std::vector<std::string> args = {"-f", m_out};
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The kill comes inside the program, as it makes sure of the TIFF
        // written under its temporary name: however loaded the machine, the
        // file is there and not yet named.
        g_killAtSync = [](const std::string& path) {
            const std::string name = fs::path(path).filename().string();
            return name.starts_with(".ql-batch") && name.ends_with(".tif");
        };
        Arguments(args);
        m_journey.OnFileDialog(m_inputs);
        m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
            auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
            if (!dlg || !m_journey.WaitIdle())
                journey::ExitChild(1, "the wizard never came to rest");
            Choose(*dlg, develop::DevelopBatchPage::kTiffOption);
            Press(*dlg, develop::kNextButton); // Go
            m_journey.WaitUntil([] { return false; }, "the kill");
            journey::ExitChild(1, "the batch ended without the kill");
        });
        m_journey.Start(args);
        journey::ExitChild(2, "the program ended without the kill");
    }
    // Seen ended but not waited for, as by a parent that has not yet
    // looked: the killed run still holds its id.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(killed), &info, WEXITED | WNOWAIT), 0);
    ASSERT_TRUE(info.si_code == CLD_KILLED && info.si_status == SIGKILL)
        << (info.si_code == CLD_EXITED ? "exit code " : "signal ") << info.si_status;
    ASSERT_FALSE(Hidden().empty()) << "the temporary TIFF is left by the kill";

    const std::string e = m_in + "e.dng";
    ASSERT_TRUE(WriteRawTestDng(e, RawTestDng{}));
    Arguments(args);
    m_journey.OnFileDialog({e});
    m_journey.OnDialog("", [&](journey::DialogDriver& wizard) {
        auto* dlg = dynamic_cast<develop::DevelopWizardDlg*>(wizard.Dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(m_journey.WaitIdle());
        EXPECT_EQ(Hidden(), std::vector<std::string>{}) << "removed at the start";
        Choose(*dlg, develop::DevelopBatchPage::kTiffOption);
        m_journey.Click(dlg->m_buttons[3].m_hWnd); // Go
        m_journey.WaitUntil([&] { return !::IsWindowVisible(wizard.Hwnd()); }, "the batch to end the wizard");
    });
    EXPECT_FALSE(m_journey.Start(args));
    EXPECT_EQ(m_app->m_exitCode, 0);
    EXPECT_TRUE(Named("e.tif"));
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
    ::waitpid(killed, nullptr, 0);
}

}  // namespace
