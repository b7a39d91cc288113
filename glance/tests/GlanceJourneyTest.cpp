// The quick viewer as its user drives it: a photo opened from the command
// line, the next one of its folder by the arrow key, Escape to leave; a
// photo it cannot read, said so in its window.
#include "glance/GlanceApp.h"
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "glance/XdgAssoc.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/HomeFolders.h"
#include "platform/afx/Ipc.h"
#include "platform/win/Process.h"
#include "platform/win/tests/PrivateMount.h"

#include <QImage>
#include <QWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <optional>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The mean colour of the pixels that are not the background (the colour at
// the top left corner); of the whole picture when there is no background.
QRgb MeanColour(const QImage& picture, bool onBackground)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = img.pixel(2, 2);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (onBackground && p == background)
                continue;
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    n = std::max(n, 1L);
    return qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

QImage Decoded(const std::string& path)
{
    CQLImage image;
    CQLImageCodec codec;
    return codec.LoadFile(path.c_str(), &image) ? journey::PictureOf(image) : QImage();
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
           std::abs(qBlue(a) - qBlue(b)) <= 24;
}

TEST(GlanceJourney, OpensAPhotoStepsToTheNextOfItsFolderAndLeavesByEscape)
{
    const std::string first = journey::CorpusFile("exif-samples/jpg/Canon_PowerShot_S40.jpg");
    const std::string second = journey::CorpusFile("exif-samples/jpg/Konica_Minolta_DiMAGE_Z3.jpg");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(first, folder + "a.jpg");
    std::filesystem::copy_file(second, folder + "b.jpg");
    CQLImageCodec::Start();
    const QImage photos[2] = {Decoded(folder + "a.jpg"), Decoded(folder + "b.jpg")};
    ASSERT_FALSE(Near(MeanColour(photos[0], false), MeanColour(photos[1], false))) << "two photos told apart";

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    QImage shown[2];
    // The viewer is a dialog that runs inside InitInstance.
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const HWND view = dialog->m_view.m_hWnd;
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("a.jpg") != std::string::npos; },
                                "the photo named in the title"));
        ASSERT_TRUE(j.WaitIdle());
        shown[0] = j.Pixels(view);
        j.Key(Qt::Key_Right);
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("b.jpg") != std::string::npos; },
                                "the next photo named in the title"));
        ASSERT_TRUE(j.WaitIdle());
        shown[1] = j.Pixels(view);
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "a.jpg"})) << "the viewer ends with its window";
    EXPECT_EQ(dynamic_cast<glance::GlanceApp*>(AfxGetApp())->m_exitCode, 0);

    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(shown[i].isNull());
        EXPECT_TRUE(Near(MeanColour(shown[i], true), MeanColour(photos[i], false)))
            << "photo " << i << " on screen: " << std::hex << MeanColour(shown[i], true) << " for "
            << MeanColour(photos[i], false);
    }
}

// Pixels of the text colour in the middle band of a picture.
int WhiteInTheMiddle(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = img.height() / 3; y < img.height() * 2 / 3; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 255, 255))
                ++white;
    return white;
}

// A damaged photo beside a good one: the window says which it cannot open,
// instead of an empty grey view, and the next photo shows as ever.
TEST(GlanceJourney, ADamagedPhotoIsSaidInTheWindow)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    QImage good(64, 48, QImage::Format_RGB32);
    good.fill(Qt::darkCyan);
    ASSERT_TRUE(good.save(QString::fromStdString(folder + "a.png")));
    std::ofstream(folder + "b.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF broken", 17);

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    std::string said[2];
    int white = 0;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(j.WaitUntil([&] { return !dialog->m_view.Message().empty(); }, "a word about b.jpg"));
        ASSERT_TRUE(j.WaitIdle());
        said[0] = dialog->m_view.Message();
        white = WhiteInTheMiddle(j.Pixels(dialog->m_view.m_hWnd));
        j.Key(Qt::Key_Right);
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("a.png") != std::string::npos; },
                                "the next photo named in the title"));
        ASSERT_TRUE(j.WaitIdle());
        said[1] = dialog->m_view.Message();
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "b.jpg"})) << "the viewer ends with its window";
    EXPECT_EQ(said[0], "Can not open file b.jpg: the file is damaged or incomplete.");
    EXPECT_GT(white, 20) << "the words are drawn";
    EXPECT_EQ(said[1], "") << "a photo that opens needs no word";
}

// What the viewer started on a photo showed once its first photo came.
struct FirstShown {
    std::string caption;
    std::string said;
    QImage view;
};

FirstShown StartOn(journey::Journey& j, const std::string& photo)
{
    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    FirstShown seen;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const std::string unnamed = std::string(glance::Texts().GetText("tittle")) + " - ";
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().size() > unnamed.size(); }, "a photo named in the title"));
        ASSERT_TRUE(j.WaitIdle());
        seen = {viewer.Caption(), dialog->m_view.Message(), j.Pixels(dialog->m_view.m_hWnd)};
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({photo})) << "the viewer ends with its window";
    return seen;
}

// The photo asked for is the one shown, whatever its extension: a JPEG named
// .mpo beside a.jpg shows its own pixels under its own name.
TEST(GlanceJourney, QuilloGlanceShowsAJpegNamedMpoItWasGiven)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    // Larger than the view: the photo fills it.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 128));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "a.jpg"), "JPEG"));
    picture.fill(qRgb(200, 40, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "b.mpo"), "JPEG"));

    const FirstShown seen = StartOn(j, folder + "b.mpo");
    EXPECT_EQ(seen.caption, "Quillo Image Viewer - b.mpo");
    EXPECT_EQ(seen.said, "");
    ASSERT_FALSE(seen.view.isNull());
    EXPECT_TRUE(Near(MeanColour(seen.view, true), qRgb(200, 40, 0)))
        << "b.mpo on screen: " << std::hex << MeanColour(seen.view, true);
}

// A photo of a kind the viewer does not read, in a folder whose first photo
// is damaged: the window names the photo asked for and why, not the other.
TEST(GlanceJourney, QuilloGlanceSaysWhyThePhotoItWasGivenCannotBeShown)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "a.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF broken", 17);
    std::ofstream(folder + "x.pbm") << "P1\n2 2\n0 1\n1 0\n";

    const FirstShown seen = StartOn(j, folder + "x.pbm");
    EXPECT_EQ(seen.caption, "Quillo Image Viewer - x.pbm");
    EXPECT_EQ(seen.said, "Can not open file x.pbm: the file format is not supported.");
}

// A file to open that is not there, in a folder of no photos: said so too.
TEST(GlanceJourney, AMissingPhotoIsSaidInTheWindow)
{
    journey::Journey j;
    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    std::string said;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(j.WaitUntil([&] { return !dialog->m_view.Message().empty(); }, "a word about gone.jpg"));
        said = dialog->m_view.Message();
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({j.Home() + "gone.jpg"}));
    EXPECT_EQ(said, "Can not open file gone.jpg: No such file or directory");
}

// A folder named like a photo (or a link to one) beside a photo, opened:
// the window says it cannot be opened and why, and shows no photo of the
// parent.
void ExpectFolderRefused(const char* name, bool throughLink)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder + "album.jpg");
    if (throughLink)
        std::filesystem::create_directory_symlink(folder + "album.jpg", folder + name);
    QImage good(64, 48, QImage::Format_RGB32);
    good.fill(Qt::darkCyan);
    ASSERT_TRUE(good.save(QString::fromStdString(folder + "a.png")));

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    std::string said;
    QRgb shown = 0;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(j.WaitUntil([&] { return !dialog->m_view.Message().empty(); }, "a word about the folder"));
        ASSERT_TRUE(j.WaitIdle());
        said = dialog->m_view.Message();
        shown = MeanColour(j.Pixels(dialog->m_view.m_hWnd), true);
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + name}));
    EXPECT_EQ(said, std::string("Can not open file ") + name + ": Is a directory");
    EXPECT_FALSE(Near(shown, qRgb(0, 128, 128))) << "the parent's photo is not shown";
}

TEST(GlanceJourney, AFolderNamedLikeAPhotoIsSaidInTheWindow)
{
    ExpectFolderRefused("album.jpg", false);
}

TEST(GlanceJourney, ALinkToAFolderNamedLikeAPhotoIsSaidInTheWindow)
{
    ExpectFolderRefused("link.jpg", true);
}

// Closed while its photo still decodes: the window goes and the program
// ends without waiting for the decode, which here would not finish by itself
// for a minute. The program ends the process from inside its start, so the
// case runs in a child of its own; coming back from the start means the
// close waited for the decode.
TEST(GlanceJourney, ClosingWhileAPhotoDecodesEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    journey::Journey j;
    const std::string photo = j.Home() + "a.png";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));

    EXPECT_EXIT(
        {
            std::atomic<bool> decoding{false};
            std::mutex lock;
            std::condition_variable never;
            glance::LoadingThread().m_folder.SetDecoder([&](const std::string&, CQLImage*) {
                decoding = true;
                std::unique_lock<std::mutex> held(lock);
                never.wait_for(held, std::chrono::seconds(60));
                return false;
            });
            glance::FillGlanceTexts();
            j.MakeApp<glance::GlanceApp>();
            j.OnDialog("", [&](journey::DialogDriver&) {
                if (j.WaitUntil([&] { return decoding.load(); }, "the decode under way"))
                    j.Key(Qt::Key_Escape);
            });
            j.Start({photo});
            std::fprintf(stderr, "the close waited for the decode\n");
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
}

// What Debian's xdg-mime answers for a type, as a desktop without its own
// tools asks it.
std::string DefaultFor(const std::string& type)
{
    const std::string command = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                                "-u GNOME_DESKTOP_SESSION_ID xdg-mime query default " + type + " 2>/dev/null";
    std::string answer;
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out))
            answer += buffer;
        ::pclose(out);
    }
    return answer;
}

// "/r" from a program folder that is not installed: xdg-mime names the
// viewer for the photo types; "/u" then gives back exactly what it answered
// before, for a type with another viewer and for one without a default.
TEST(GlanceJourney, RegisterAndUnregisterAsDebiansXdgMimeSeesThem)
{
    if (std::system("command -v xdg-mime >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdg-utils is not installed";
    journey::Journey j;
    // The system's entries: another viewer is the default for JPEG only.
    const std::string system = j.Folder() + "system/";
    std::filesystem::create_directories(system + "applications");
    std::filesystem::create_directories(system + "mime");
    std::filesystem::copy_file("/usr/share/mime/globs2", system + "mime/globs2");
    std::ofstream(system + "applications/other-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=image/jpeg;\n";
    std::ofstream(system + "applications/defaults.list") << "[Default Applications]\nimage/jpeg=other-viewer.desktop\n";
    ::setenv("XDG_DATA_DIRS", system.c_str(), 1);
    // xdg-mime takes only an entry whose program is there.
    const std::string program = j.ProgramFolder() + "QuilloGlance";
    if (!std::filesystem::exists(program))
        std::filesystem::create_symlink("/bin/true", program);
    const std::string jpegBefore = DefaultFor("image/jpeg"), bmpBefore = DefaultFor("image/bmp");
    ASSERT_EQ(jpegBefore, "other-viewer.desktop\n");

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    EXPECT_FALSE(j.Start({"/r"}));
    EXPECT_EQ(j.ExitCode(), 0);
    EXPECT_EQ(DefaultFor("image/jpeg"), "quillo-glance.desktop\n");
    EXPECT_EQ(DefaultFor("image/bmp"), "quillo-glance.desktop\n");

    j.MakeApp<glance::GlanceApp>();
    EXPECT_FALSE(j.Start({"/u"}));
    EXPECT_EQ(DefaultFor("image/jpeg"), jpegBefore);
    EXPECT_EQ(DefaultFor("image/bmp"), bmpBefore);
    EXPECT_FALSE(std::filesystem::exists(qlwin::DataHome() + "/applications/quillo-glance.desktop"));
}

// The photo types of a MIME database of the test's own, and no other.
void OwnPhotoTypes(journey::Journey& j)
{
    const std::string data = qlwin::DataHome() + "/mime/";
    std::filesystem::create_directories(data);
    std::ofstream(data + "globs2") << "50:image/jpeg:*.jpg\n50:image/jpeg:*.jpeg\n50:image/png:*.png\n"
                                      "50:image/bmp:*.bmp\n50:image/tiff:*.tif\n";
    ::setenv("XDG_DATA_DIRS", (j.Folder() + "no-system-data").c_str(), 1);
}

// QuilloGlance started with a switch; what it said on standard error.
std::string RunSwitch(journey::Journey& j, const char* which)
{
    j.MakeApp<glance::GlanceApp>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(j.Start({which})) << "no window for " << which;
    return testing::internal::GetCapturedStderr();
}

std::optional<std::string> Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While one lives, nothing can be made, replaced or removed in the folder:
// its mode says so, and, for a user whom the mode does not stop, it is
// marked immutable where the system lets it. Reason() is what the system
// says to a file made in it, 0 when the folder could not be closed.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : m_folder(folder)
    {
        ::chmod(folder.c_str(), 0555);
        if (Probe() == 0 && (m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
        }
        m_reason = Probe();
    }
    ~ReadOnlyFolder()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
        ::chmod(m_folder.c_str(), 0755);
    }
    int Reason() const { return m_reason; }

private:
    int Probe() const
    {
        const std::string probe = m_folder + "/probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        ::close(fd);
        ::unlink(probe.c_str());
        return 0;
    }
    std::string m_folder;
    int m_fd = -1;
    int m_reason = 0;
};

// Makes folder read-only: a read-only file system where the test may make
// one, else the folder closed as far as the system lets it (held in closed).
// The reason a write there fails; 0 when neither could be made.
int MakeReadOnly(const std::string& folder, std::optional<ReadOnlyFolder>& closed)
{
    if (mounttest::MakeReadOnly(folder))
        return EROFS;
    return closed.emplace(folder).Reason();
}

// "/r" and "/u" where the user's settings can not be written (a settings
// folder that is a file, or read-only): each says on standard error which
// file and the system's reason, ends with a code that is not 0, and leaves
// the list and the entry as they were.
TEST(GlanceJourney, RegisterAndUnregisterSayWhatTheyCouldNotWrite)
{
    journey::Journey j;
    OwnPhotoTypes(j);
    glance::FillGlanceTexts();
    const std::string entry = qlwin::DataHome() + "/applications/quillo-glance.desktop";

    const std::string file = j.Folder() + "config-file";
    std::ofstream(file) << "not a folder";
    ::setenv("XDG_CONFIG_HOME", file.c_str(), 1);
    for (const char* which : {"/r", "/u"}) {
        SCOPED_TRACE(which);
        const std::string said = RunSwitch(j, which);
        EXPECT_NE(j.ExitCode(), 0);
        EXPECT_NE(said.find(file + "/mimeapps.list: " + std::strerror(ENOTDIR)), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_EQ(Content(file), "not a folder");
    }

    const std::string config = j.Folder() + "config-read-only";
    const std::string list = config + "/mimeapps.list";
    const std::string mine = "[Default Applications]\nimage/jpeg=other-viewer.desktop\n";
    std::filesystem::create_directories(config);
    std::ofstream(list) << mine;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const auto expectTold = [&](const char* which, const std::string& listBefore, bool entryBefore) {
        SCOPED_TRACE(which);
        ReadOnlyFolder closed(config);
        if (closed.Reason() == 0)
            GTEST_SKIP() << "the settings folder can not be made read-only here";
        const std::string said = RunSwitch(j, which);
        EXPECT_NE(j.ExitCode(), 0);
        EXPECT_NE(said.find(list + ": " + std::strerror(closed.Reason())), std::string::npos) << said;
        EXPECT_EQ(Content(list), listBefore);
        EXPECT_EQ(std::filesystem::exists(entry), entryBefore) << "the entry is as the list says";
    };
    expectTold("/r", mine, false);
    RunSwitch(j, "/r");
    ASSERT_EQ(j.ExitCode(), 0);
    const std::optional<std::string> registered = Content(list);
    ASSERT_NE(registered, mine);
    expectTold("/u", *registered, true);
    RunSwitch(j, "/u");
    EXPECT_EQ(j.ExitCode(), 0);
    EXPECT_EQ(Content(list), mine);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// "/r" on a home that cannot be written, without its applications folder:
// the reason said is why that folder could not be made, not that the entry
// is missing in it.
TEST(GlanceJourney, QuilloGlanceRegisterOnAReadOnlyHomeSaysWhy)
{
    journey::Journey j;
    OwnPhotoTypes(j);
    glance::FillGlanceTexts();
    const std::string home = j.Folder() + "home-read-only";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const std::string entry = home + "/.local/share/applications/quillo-glance.desktop";
    // A read-only file system where the test may make one; else a folder
    // closed as far as the system lets it.
    std::optional<ReadOnlyFolder> closed;
    const int reason = MakeReadOnly(home, closed);
    if (reason == 0)
        GTEST_SKIP() << "the home folder can not be made read-only here";
    const std::string said = RunSwitch(j, "/r");
    EXPECT_NE(j.ExitCode(), 0);
    EXPECT_NE(said.find(entry + ": " + std::strerror(reason)), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(home + "/.local"));
}

// An installed viewer on a home that cannot be written, without its settings
// folder: the box names the reason that folder could not be made, not that
// the settings file's folder is missing.
TEST(GlanceJourney, QuilloGlanceSettingsOnAReadOnlyHomeSayWhyTheirFolderIsMissing)
{
    journey::Journey j;
    std::ofstream(j.ProgramFolder() + "installed") << "laid out by cmake --install\n";
    const std::string photo = j.Folder() + "a.png";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));
    const std::string home = j.Folder() + "home-read-only";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::optional<ReadOnlyFolder> closed;
    const int reason = MakeReadOnly(home, closed);
    if (reason == 0)
        GTEST_SKIP() << "the home folder can not be made read-only here";

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    // The settings are first written as the viewer closes.
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        j.WaitUntil([&] { return viewer.Caption().find("a.png") != std::string::npos; }, "the photo named in the title");
        j.Key(Qt::Key_Escape);
    });
    j.OnMessage(IDOK, "Can not save settings");
    EXPECT_FALSE(j.Start({photo}));
    j.ExpectAllAnswered();
    ASSERT_FALSE(j.Messages().empty());
    EXPECT_EQ(j.Messages()[0].text,
              "Can not save settings to " + home + "/.config/quillo/QuilloView.ini:\n" + std::strerror(reason));
    EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
}

// "/r" then "/u" gives the user's list back byte for byte, whatever it held
// and however it was written, and removes it when "/r" made it.
TEST(GlanceJourney, RegisterThenUnregisterGivesTheListBackByteForByte)
{
    journey::Journey j;
    OwnPhotoTypes(j);
    glance::FillGlanceTexts();
    const std::string list = qlwin::ConfigHome() + "/mimeapps.list";
    const struct {
        const char* name;
        std::optional<std::string> before;
    } cases[] = {
        {"none", std::nullopt},
        {"no added associations", "[Default Applications]\nimage/jpeg=other-viewer.desktop\ntext/plain=edit.desktop\n"},
        {"written otherwise",
         "# mine\r\n[Added Associations]\r\nimage/png = other-viewer.desktop\r\n\r\n[Default Applications]\r\n"
         "image/png = other-viewer.desktop\r\nimage/bmp=paint.desktop;other-viewer.desktop\r\n"},
        {"no line end at the end", "[Default Applications]\nimage/jpeg=other-viewer.desktop"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(list);
        if (c.before) {
            std::filesystem::create_directories(qlwin::ConfigHome());
            std::ofstream(list, std::ios::binary) << *c.before;
        }
        RunSwitch(j, "/r");
        EXPECT_EQ(j.ExitCode(), 0);
        EXPECT_NE(Content(list).value_or("").find("image/jpeg=quillo-glance.desktop"), std::string::npos);
        RunSwitch(j, "/u");
        EXPECT_EQ(j.ExitCode(), 0);
        EXPECT_EQ(Content(list), c.before);
    }
}

// Every regular file under folder with its content.
std::map<std::string, std::string> FilesWithContent(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink())
            files[e.path().string()] = Content(e.path().string()).value_or("");
    return files;
}

// "/r" and "/u" for a user with no home (no HOME, no XDG folders): each says
// so and ends with 1, having written nothing, neither in the program's tree
// nor in a shared folder such as /tmp.
TEST(GlanceJourney, RegisterWithoutAHomeSaysSoAndWritesNothing)
{
    journey::Journey j;
    const std::string system = j.Folder() + "system/";
    std::filesystem::create_directories(system + "mime");
    std::ofstream(system + "mime/globs2") << "50:image/jpeg:*.jpg\n50:image/png:*.png\n";
    ::setenv("XDG_DATA_DIRS", system.c_str(), 1);
    glance::FillGlanceTexts();
    const std::string shared[] = {"/tmp/.config/mimeapps.list", "/tmp/.local/share/applications/quillo-glance.desktop"};
    std::vector<std::optional<std::string>> sharedBefore;
    for (const std::string& path : shared)
        sharedBefore.push_back(Content(path));
    const auto before = FilesWithContent(j.Folder());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::unsetenv(name);
    for (const char* which : {"/r", "/u"}) {
        SCOPED_TRACE(which);
        const std::string said = RunSwitch(j, which);
        EXPECT_EQ(j.ExitCode(), 1);
        EXPECT_NE(said.find("No folder for the user's settings: neither XDG_CONFIG_HOME nor HOME is set"),
                  std::string::npos)
            << said;
        EXPECT_EQ(FilesWithContent(j.Folder()), before);
        for (size_t i = 0; i < std::size(shared); ++i)
            EXPECT_EQ(Content(shared[i]), sharedBefore[i]) << shared[i];
    }
}

// Showing c.png with b.png and a.png read ahead, the shell removes b.png:
// a step back passes over it to a.png, title and picture; a photo added to
// the folder meanwhile is reached by stepping on.
TEST(GlanceJourney, APhotoRemovedIsPassedOverAndOneAddedIsReached)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, QRgb colour) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder + name)));
    };
    const QRgb a = qRgb(0, 128, 128), b = qRgb(200, 0, 0), c = qRgb(0, 0, 200), d = qRgb(220, 220, 0);
    write("a.png", a);
    write("b.png", b);
    write("c.png", c);

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    std::string titles[3];
    QRgb shown[3] = {};
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const glance::PhotoFolder& photos = glance::LoadingThread().m_folder;
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("c.png") != std::string::npos; }, "c.png shown"));
        ASSERT_TRUE(j.WaitUntil([&] { return photos.HeldBytes() == 3u * 64 * 48 * 4; }, "a.png and b.png read ahead"));
        const auto step = [&](int key, int at) {
            const std::string before = viewer.Caption();
            j.Key(key);
            ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption() != before; }, "the title changed"));
            ASSERT_TRUE(j.WaitIdle());
            titles[at] = viewer.Caption();
            const QImage view = j.Pixels(dialog->m_view.m_hWnd);
            shown[at] = view.pixel(view.width() / 2, view.height() / 2);  // the photo is centred
        };
        std::filesystem::remove(folder + "b.png");
        step(Qt::Key_Left, 0);
        write("d.png", d);
        step(Qt::Key_Right, 1);
        step(Qt::Key_Right, 2);
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "c.png"}));
    const struct {
        const char* name;
        QRgb colour;
    } expected[3] = {{"a.png", a}, {"c.png", c}, {"d.png", d}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(titles[i].find(expected[i].name), std::string::npos) << titles[i];
        EXPECT_TRUE(Near(shown[i], expected[i].colour))
            << expected[i].name << " on screen: " << std::hex << shown[i];
    }
}

// A picture of one colour, 64 x 48, as a BMP: every one is the same size.
void WriteBmp(const std::string& path, QRgb colour)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
}

timespec ModifiedTime(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// The photo written again in place: same name, size, inode and second
// (other nanoseconds).
void RewriteInPlace(journey::Journey& j, const std::string& path, QRgb colour)
{
    timespec times[2] = {{0, UTIME_OMIT}, ModifiedTime(path)};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    const std::string fresh = j.Folder() + "fresh.bmp";
    WriteBmp(fresh, colour);
    std::ifstream in(fresh, std::ios::binary);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << in.rdbuf();
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The photo replaced by a rename: the very same time, another inode.
void ReplaceByRename(const std::string& path, QRgb colour)
{
    const timespec times[2] = {{0, UTIME_OMIT}, ModifiedTime(path)};
    const std::string fresh = path + ".part";
    WriteBmp(fresh, colour);
    ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
}

// Showing a.bmp with its neighbours read ahead, the one to step onto is
// changed behind the viewer, keeping its name and size and, as far as each
// way allows, its time: rewritten in place (the same second, other
// nanoseconds), or replaced by a rename (the very same time, another
// inode). The step shows the new picture, and Enter hands the editor the
// file whose picture is shown.
TEST(GlanceJourney, ANeighbourRewrittenOrReplacedIsShownAsItIsNow)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    WriteBmp(folder + "a.bmp", qRgb(0, 128, 128));
    WriteBmp(folder + "b.bmp", qRgb(200, 0, 0));
    WriteBmp(folder + "c.bmp", qRgb(0, 0, 200));
    const auto rewriteInPlace = [&](const std::string& path, QRgb colour) { RewriteInPlace(j, path, colour); };
    const struct {
        const char* how;
        const char* name;
        QRgb colour;
        std::function<void(const std::string&, QRgb)> change;
    } cases[] = {
        {"rewritten in place", "b.bmp", qRgb(220, 220, 0), rewriteInPlace},
        {"replaced by a rename", "c.bmp", qRgb(200, 0, 200), ReplaceByRename},
    };
    constexpr std::size_t kThreePhotos = 3u * 64 * 48 * 4;
    std::string handed;
    qlwin::SetShellExecuteHook([&](LPCSTR, LPCSTR, LPCSTR params) {
        handed = params;
        return reinterpret_cast<HINSTANCE>(42);
    });

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    QRgb shown[2] = {}, inHandedFile[2] = {};
    std::string titles[2], handedPaths[2];
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const glance::PhotoFolder& photos = glance::LoadingThread().m_folder;
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("a.bmp") != std::string::npos; }, "a.bmp shown"));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(cases[i].how);
            ASSERT_TRUE(j.WaitUntil([&] { return photos.HeldBytes() == kThreePhotos; }, "the neighbours read ahead"));
            cases[i].change(folder + cases[i].name, cases[i].colour);
            const std::string before = viewer.Caption();
            j.Key(Qt::Key_Right);
            ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption() != before; }, "the title changed"));
            ASSERT_TRUE(j.WaitIdle());
            titles[i] = viewer.Caption();
            const QImage view = j.Pixels(dialog->m_view.m_hWnd);
            shown[i] = view.pixel(view.width() / 2, view.height() / 2); // the photo is centred
            handed.clear();
            j.Key(Qt::Key_Return);
            handedPaths[i] = handed;
            if (handed.size() > 2)
                inHandedFile[i] = Decoded(handed.substr(1, handed.size() - 2)).pixel(32, 24);
        }
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "a.bmp"}));
    qlwin::SetShellExecuteHook({});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].how);
        EXPECT_NE(titles[i].find(cases[i].name), std::string::npos) << titles[i];
        EXPECT_TRUE(Near(shown[i], cases[i].colour)) << "on screen: " << std::hex << shown[i];
        EXPECT_EQ(handedPaths[i], "\"" + folder + cases[i].name + "\"");
        EXPECT_TRUE(Near(inHandedFile[i], shown[i])) << "in the file handed over: " << std::hex << inHandedFile[i];
    }
}

// b.bmp shown, then changed on disk (rewritten in place, replaced by a
// rename) while another window is in front: back in front, the viewer shows
// the picture as it is now, or says it is gone. Changed while the viewer is
// in front, Enter first shows it as it is now and hands over that file.
TEST(GlanceJourney, QuilloGlanceShownPhotoChangedOnDiskIsShownAsItIsNow)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    const std::string shownPath = folder + "b.bmp";
    std::filesystem::create_directories(folder);
    WriteBmp(folder + "a.bmp", qRgb(0, 128, 128));
    WriteBmp(shownPath, qRgb(200, 0, 0));
    const struct {
        const char* how;
        std::function<void(const std::string&, QRgb)> change;
    } ways[] = {
        {"rewritten in place", [&](const std::string& path, QRgb colour) { RewriteInPlace(j, path, colour); }},
        {"replaced by a rename", ReplaceByRename},
    };
    const QRgb inBack[2] = {qRgb(220, 220, 0), qRgb(200, 0, 200)};
    const QRgb inFront[2] = {qRgb(0, 0, 200), qRgb(0, 200, 0)};
    std::string handed;
    qlwin::SetShellExecuteHook([&](LPCSTR, LPCSTR, LPCSTR params) {
        handed = params;
        return reinterpret_cast<HINSTANCE>(42);
    });

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    QRgb backInFront[2] = {}, atEnter[2] = {}, inHandedFile[2] = {};
    std::string handedPaths[2], goneSaid;
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const auto centre = [&] {
            const QImage view = j.Pixels(dialog->m_view.m_hWnd);
            return view.pixel(view.width() / 2, view.height() / 2); // the photo is centred
        };
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("b.bmp") != std::string::npos; }, "b.bmp shown"));
        ASSERT_TRUE(j.WaitIdle());
        ASSERT_TRUE(Near(centre(), qRgb(200, 0, 0)));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(ways[i].how);
            {
                QWidget other;
                other.resize(200, 100);
                other.show();
                other.activateWindow();
                ASSERT_TRUE(j.WaitUntil([&] { return ::GetForegroundWindow() != viewer.Hwnd(); }, "another window in front"));
                ways[i].change(shownPath, inBack[i]);
                ::SetForegroundWindow(viewer.Hwnd());
                ASSERT_TRUE(j.WaitUntil([&] { return ::GetForegroundWindow() == viewer.Hwnd(); }, "the viewer in front"));
                ASSERT_TRUE(j.WaitIdle());
                backInFront[i] = centre();
            }
            ASSERT_TRUE(j.WaitIdle());
            ways[i].change(shownPath, inFront[i]);
            handed.clear();
            j.Key(Qt::Key_Return);
            ASSERT_TRUE(j.WaitIdle());
            atEnter[i] = centre();
            handedPaths[i] = handed;
            if (handed.size() > 2)
                inHandedFile[i] = Decoded(handed.substr(1, handed.size() - 2)).pixel(32, 24);
        }
        {
            // Removed while another window is in front: said so when back.
            QWidget other;
            other.show();
            other.activateWindow();
            ASSERT_TRUE(j.WaitUntil([&] { return ::GetForegroundWindow() != viewer.Hwnd(); }, "another window in front"));
            ASSERT_EQ(::unlink(shownPath.c_str()), 0);
            ::SetForegroundWindow(viewer.Hwnd());
            ASSERT_TRUE(j.WaitUntil([&] { return ::GetForegroundWindow() == viewer.Hwnd(); }, "the viewer in front"));
            ASSERT_TRUE(j.WaitIdle());
            goneSaid = dialog->m_view.Message();
        }
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({shownPath}));
    EXPECT_EQ(goneSaid, "Can not open file b.bmp: No such file or directory");
    qlwin::SetShellExecuteHook({});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(ways[i].how);
        EXPECT_TRUE(Near(backInFront[i], inBack[i])) << "back in front: " << std::hex << backInFront[i];
        EXPECT_TRUE(Near(atEnter[i], inFront[i])) << "at Enter: " << std::hex << atEnter[i];
        EXPECT_EQ(handedPaths[i], "\"" + shownPath + "\"");
        EXPECT_TRUE(Near(inHandedFile[i], atEnter[i])) << "in the file handed over: " << std::hex << inHandedFile[i];
    }
}

// Enter on a photo whose path holds blanks, an apostrophe and double quotes:
// the editor is started with that path as its one argument.
TEST(GlanceJourney, QuilloGlanceEnterHandsAPathWithQuotesToTheEditorWhole)
{
    journey::Journey j;
    const std::string folder = j.Home() + "a b \"dq\"/";
    const std::string photo = folder + "it's \"x\" 2.bmp";
    std::filesystem::create_directories(folder);
    WriteBmp(photo, qRgb(200, 0, 0));
    // The editor as a script that writes down what it was given.
    const std::string told = j.Home() + "editor-args";
    const std::string editor = j.ProgramFolder() + "QuilloEditor";
    std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" << told << ".part' && mv '" << told
                          << ".part' '" << told << "'\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);

    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("2.bmp") != std::string::npos; }, "the photo shown"));
        j.Key(Qt::Key_Return);
        ASSERT_TRUE(j.WaitUntil([&] { return std::filesystem::exists(told); }, "the editor started"));
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({photo}));
    std::ifstream in(told);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "1\n" + photo);
    EXPECT_TRUE(Near(Decoded(args.substr(args.find('\n') + 1)).pixel(32, 24), qRgb(200, 0, 0)));
}

// Polls what another process leaves behind (its windows, the settings
// file); false when it did not come within the journeys' timeout.
bool AwaitOtherProcess(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(journey::kTimeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// first.bmp (red) and second.bmp (blue) in a folder of the home; the folder.
std::string TwoPhotos(journey::Journey& j)
{
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    WriteBmp(folder + "first.bmp", qRgb(200, 0, 0));
    WriteBmp(folder + "second.bmp", qRgb(0, 0, 200));
    return folder;
}

// A copy of the program in the program folder, not a link to it: every
// start takes the copy's settings file. The copy's path.
std::string ViewerCopy(journey::Journey& j)
{
    const std::string program = j.ProgramFolder() + "QuilloGlance";
    j.AddProgram("QuilloGlance");
    const std::filesystem::path real = std::filesystem::read_symlink(program);
    std::filesystem::remove(program);
    std::filesystem::copy_file(real, program);
    return program;
}

// Two starts of the program, the second while the first has not yet
// written its window's handle (as just after it started): the second waits
// for the viewer and hands its photo over, which the viewer then shows.
TEST(GlanceJourney, QuilloGlanceSecondStartBeforeTheViewerIsUpShowsItsPhoto)
{
    journey::Journey j;
    const std::string folder = TwoPhotos(j);
    const std::string program = ViewerCopy(j);
    const auto read = [](const char* key) { return glance::ReadHandOver(key); };

    const std::intptr_t first = _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), (folder + "first.bmp").c_str(), nullptr);
    ASSERT_GT(first, 0);
    HWND viewer = nullptr;
    ASSERT_TRUE(AwaitOtherProcess([&] {
        viewer = qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - first.bmp");
        return viewer && read("Handle") != "0" && !read("Handle").empty();
    }));
    // As before the viewer is up: no handle yet.
    glance::WriteHandOver("Handle", "0");
    std::atomic<bool> ended{false};
    std::atomic<int> code{-1};
    std::thread second([&] {
        code = static_cast<int>(
            _spawnl(_P_WAIT, program.c_str(), program.c_str(), (folder + "second.bmp").c_str(), nullptr));
        ended = true;
    });
    // The second start has left its photo and waits, or it has given up.
    EXPECT_TRUE(AwaitOtherProcess([&] { return ended || read("Open") == folder + "second.bmp"; }));
    EXPECT_FALSE(ended) << "the second start waits for the viewer";
    // The viewer writes its handle as it does once it is up.
    qlafx::PostToOtherProcess(viewer, glance::WM_GLANCE_UP, 0, 0);
    EXPECT_TRUE(AwaitOtherProcess([&] { return ended.load(); }));
    second.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(AwaitOtherProcess(
        [&] { return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - second.bmp") != nullptr; }))
        << "the viewer shows the second photo";
    EXPECT_EQ(read("Open"), "");

    qlafx::PostToOtherProcess(viewer, WM_CLOSE, 0, 0);
    // _spawnl reaps the child itself: it is gone when it cannot be signalled.
    if (!AwaitOtherProcess([&] { return ::kill(static_cast<pid_t>(first), 0) != 0; })) {
        ADD_FAILURE() << "the viewer did not end";
        ::kill(static_cast<pid_t>(first), SIGKILL);
    }
}

// Whether a copy of the viewer holds the single-instance lock: the sign
// that it is the running viewer, from the moment it took it.
bool ViewerLockHeld()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = std::string(runtime ? runtime : "") + "/quillo-mutex-QuilloViewer";
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// How a pair's viewer ends: closed, or killed as a shell's kill ends it,
// leaving its window's handle behind in the runtime folder.
enum class ViewerEnd { Close, Kill };

// Ends a pair's viewer as end says, and waits for every start of the pair
// to be gone (_spawnl reaps its children: gone when they cannot be signalled).
void EndPair(HWND viewer, const std::vector<std::intptr_t>& starts, ViewerEnd end, int pair)
{
    const auto gone = [](std::intptr_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; };
    for (const std::intptr_t pid : starts)
        if (end == ViewerEnd::Kill && !gone(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    if (end == ViewerEnd::Close && viewer)
        qlafx::PostToOtherProcess(viewer, WM_CLOSE, 0, 0);
    for (const std::intptr_t pid : starts)
        if (!AwaitOtherProcess([&] { return gone(pid); })) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ADD_FAILURE() << "a start of pair " << pair << " did not end";
        }
}

// The viewer showing the photo, else the one showing first.bmp.
HWND ViewerOf(const char* photo)
{
    HWND viewer = qlafx::FindWindowOfOtherProcess(nullptr, (std::string("Quillo Image Viewer - ") + photo).c_str());
    return viewer ? viewer : qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - first.bmp");
}

// One quick pair: a start that becomes the viewer and a second one right
// after it took the single-instance lock, at every moment of its start-up.
// The hand-over is a blocking send: the viewer has taken the path when the
// second start ends, so it is its last request. Whether the viewer showed
// the second photo; the viewer is ended either way.
bool QuickPairEndsOnSecond(const std::string& program, const std::string& folder, int pair, ViewerEnd end)
{
    const std::intptr_t first =
        _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), (folder + "first.bmp").c_str(), nullptr);
    EXPECT_GT(first, 0);
    if (first <= 0)
        return false;
    EXPECT_TRUE(AwaitOtherProcess([&] { return ViewerLockHeld() || ::kill(static_cast<pid_t>(first), 0) != 0; }));
    const int code = static_cast<int>(
        _spawnl(_P_WAIT, program.c_str(), program.c_str(), (folder + "second.bmp").c_str(), nullptr));
    EXPECT_EQ(code, 0) << "pair " << pair;
    const bool second = AwaitOtherProcess(
        [&] { return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - second.bmp") != nullptr; });
    EndPair(ViewerOf("second.bmp"), {first}, end, pair);
    return second;
}

// Two starts as a shell makes them, the second right after the first,
// whichever of them takes the single-instance lock first: once one of them
// has ended, having handed its photo over, the viewer shows the second
// photo. Whether it did; the pair is ended either way.
bool ShellPairEndsOnSecond(const std::string& program, const std::string& folder, int pair, ViewerEnd end)
{
    std::vector<std::intptr_t> starts;
    for (const char* photo : {"first.bmp", "second.bmp"}) {
        starts.push_back(_spawnl(_P_NOWAIT, program.c_str(), program.c_str(), (folder + photo).c_str(), nullptr));
        EXPECT_GT(starts.back(), 0);
    }
    const bool second = AwaitOtherProcess([&] {
        return qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - second.bmp") &&
               std::any_of(starts.begin(), starts.end(),
                           [](std::intptr_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; });
    });
    EndPair(ViewerOf("second.bmp"), starts, end, pair);
    return second;
}

// On a home that cannot be written, without its settings folder: a second
// start hands its photo to the running viewer, which shows it, and ends by
// itself, showing neither a box nor a viewer of its own.
TEST(GlanceJourney, QuilloGlanceSecondStartOnAReadOnlyHomeIsShownInTheFirstWindow)
{
    journey::Journey j;
    std::ofstream(j.ProgramFolder() + "installed") << "laid out by cmake --install\n";
    const std::string folder = TwoPhotos(j);
    const std::string program = ViewerCopy(j);
    const std::string home = j.Folder() + "home-read-only";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::optional<ReadOnlyFolder> closed;
    if (MakeReadOnly(home, closed) == 0)
        GTEST_SKIP() << "the home folder can not be made read-only here";

    const std::intptr_t first =
        _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), (folder + "first.bmp").c_str(), nullptr);
    ASSERT_GT(first, 0);
    HWND viewer = nullptr;
    EXPECT_TRUE(AwaitOtherProcess(
        [&] { return (viewer = qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - first.bmp")); }));
    const std::intptr_t second =
        _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), (folder + "second.bmp").c_str(), nullptr);
    EXPECT_GT(second, 0);
    const auto gone = [](std::intptr_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; };
    // A box (the program's name is its title) stops a start until answered.
    const auto box = [] { return qlafx::FindWindowOfOtherProcess(nullptr, "QuilloGlance") != nullptr; };
    EXPECT_TRUE(AwaitOtherProcess([&] { return gone(second) || box(); }));
    EXPECT_TRUE(gone(second)) << "the second start ended by itself";
    EXPECT_FALSE(box()) << "no settings box";
    EXPECT_TRUE(AwaitOtherProcess([&] {
        return viewer && qlafx::FindWindowOfOtherProcess(nullptr, "Quillo Image Viewer - second.bmp") == viewer;
    })) << "the first window shows the second photo";
    // Closing would say that the settings cannot be kept.
    EndPair(viewer, {first, second}, ViewerEnd::Kill, 0);
}

// A second start right after the first has become the viewer: the viewer
// ends on the second photo each time, and the second start ends once it has
// handed it over.
TEST(GlanceJourney, QuilloGlanceEveryQuickSecondStartIsShown)
{
    journey::Journey j;
    const std::string folder = TwoPhotos(j);
    const std::string program = ViewerCopy(j);
    for (int pair = 0; pair < 30; ++pair)
        // One pair lost is the fault; the others would each wait as long.
        ASSERT_TRUE(QuickPairEndsOnSecond(program, folder, pair, ViewerEnd::Close))
            << "pair " << pair << " ended on the first photo";
}

// Threads that keep every core this process may use busy while they live.
class BusyCores {
public:
    BusyCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
        for (int i = 0; i < std::max(cores, 2); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Quick pairs as a shell starts them on a loaded machine, where the second
// start may take the lock first; half of the viewers are killed (as a
// shell's kill ends them), so that a new pair's second start may find the
// handle of a window that is gone while the new viewer's is not up yet:
// every pair still ends on the second photo.
TEST(GlanceJourney, QuilloGlanceQuickSecondStartsOnALoadedMachineAreAllShown)
{
    journey::Journey j;
    const std::string folder = TwoPhotos(j);
    const std::string program = ViewerCopy(j);
    BusyCores load;
    for (int pair = 0; pair < 100; ++pair)
        ASSERT_TRUE(ShellPairEndsOnSecond(program, folder, pair, pair % 2 ? ViewerEnd::Kill : ViewerEnd::Close))
            << "pair " << pair << " ended on the first photo";
}

}  // namespace
