// Photos under paths longer than the 260 characters of old: the editor
// opens them on every road a photo comes in by, as the file system does.
#include "EditorJourneySupport.h"

#include "editor/shell/OpenFileDialog.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A photo of this width (the height is 30) at path, its folders made.
std::string MakePhotoOfWidth(const std::string& path, int width)
{
    fs::create_directories(fs::path(path).parent_path());
    CQLImage image;
    image.Create(static_cast<UINT>(width), 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 3), BYTE(y * 8), BYTE(width), 255});
    EXPECT_NE(CQLImageCodec().SaveFile(path.c_str(), &image), 0);
    return path;
}

// below, then folders of letter up to length characters with the name.
std::string PathOfLength(const std::string& below, char letter, std::size_t length, const std::string& name)
{
    std::string path = below;
    while (path.size() + name.size() < length) {
        const std::size_t part = std::min<std::size_t>(200, length - name.size() - path.size());
        path += part > 1 ? std::string(part - 1, letter) + "/" : std::string(1, letter);
    }
    return path + name;
}

// From the command line, PgUp and PgDown in its folder, the open dialog and
// a drop: each opens its photo, with no message.
TEST(EditorJourneyLongPath, PhotosUnderLongPathsOpenOnEveryRoad)
{
    journey::Journey j;
    const std::string b = PathOfLength(j.Home(), 'b', 272, "photo-b.bmp");
    const std::string folder = b.substr(0, b.rfind('/') + 1);
    MakePhotoOfWidth(folder + "photo-a.bmp", 41);
    MakePhotoOfWidth(b, 42);
    ASSERT_EQ(b.size(), 272u);
    const std::string c = PathOfLength(folder, 'c', 700, "photo-c.bmp");
    const std::string d = c.substr(0, c.rfind('/') + 1) + "photo-d.bmp";
    MakePhotoOfWidth(c, 43);
    MakePhotoOfWidth(d, 44);

    CMainFrame* frame = editorjourney::StartEditor(j, {b}, "[Interface]\nOverwriteWarDisable=1\n");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), b) << "from the command line";
    EXPECT_EQ(editorjourney::PhotoWidth(), 42u);

    j.Key(Qt::Key_PageUp);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), folder + "photo-a.bmp") << "by PgUp";
    EXPECT_EQ(editorjourney::PhotoWidth(), 41u);
    j.Key(Qt::Key_PageDown);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), b) << "by PgDown";
    EXPECT_EQ(editorjourney::PhotoWidth(), 42u);

    j.OnDialog("Open File", [&](journey::DialogDriver& dialog) {
        dialog.Type(IDC_OPEN_NAME, c);
        dialog.Ok();
    });
    ASSERT_TRUE(j.Menu(editorjourney::kOpenCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), c) << "from the open dialog";
    EXPECT_EQ(editorjourney::PhotoWidth(), 43u);

    SendFileDrop(frame->GetWidget(), {QUrl::fromLocalFile(QString::fromStdString(d))}, QPoint(100, 100));
    j.WaitIdle();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), d) << "by a drop";
    EXPECT_EQ(editorjourney::PhotoWidth(), 44u);
    j.Key(Qt::Key_PageUp);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), c) << "by PgUp in the deeper folder";

    EXPECT_TRUE(j.Messages().empty()) << j.Messages().front().text;
    j.Close();
}

// The standard open dialog, for those who chose it, takes as long a path.
TEST(EditorJourneyLongPath, TheStandardOpenDialogTakesALongPath)
{
    journey::Journey j;
    const std::string photo = MakePhotoOfWidth(PathOfLength(j.Home(), 'e', 700, "photo-e.bmp"), 45);
    ASSERT_NE(editorjourney::StartEditor(j, {}, "UserOldStyle=1\n"), nullptr);
    j.OnFileDialog({photo});
    ASSERT_TRUE(j.Menu(editorjourney::kOpenCommand));
    j.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photo);
    EXPECT_EQ(editorjourney::PhotoWidth(), 45u);
    EXPECT_TRUE(j.Messages().empty()) << j.Messages().front().text;
    j.Close();
}

// A FIFO named like a photo, under a path of 4,000 characters, started on:
// the message that names it fits the screen, its text broken at the
// screen's width, and OK is there to be clicked.
TEST(EditorJourneyLongPath, AMessageWithALongPathFitsTheScreen)
{
    journey::Journey j;
    const std::string notes = PathOfLength(j.Home(), 'n', 4000, "photo.jpg");
    fs::create_directories(fs::path(notes).parent_path());
    ASSERT_EQ(::mkfifo(notes.c_str(), 0644), 0);
    ASSERT_EQ(notes.size(), 4000u);
    RECT box{}, ok{};
    QRect screen;
    std::string shown;
    QImage drawn;
    j.OnMessageBox(notes, [&](journey::DialogDriver& d) {
        ::GetWindowRect(d.Hwnd(), &box);
        ::GetWindowRect(d.Item(IDOK), &ok);
        screen = qlafx::WidgetOf(d.Hwnd())->screen()->availableGeometry();
        std::string text(static_cast<std::size_t>(::GetWindowTextLength(d.Item(0xFFFF))) + 1, '\0');
        text.resize(static_cast<std::size_t>(::GetWindowText(d.Item(0xFFFF), text.data(), static_cast<int>(text.size()))));
        shown = text;
        drawn = j.Pixels(d.Item(0xFFFF));
        d.Click(IDOK);
    });
    ASSERT_NE(editorjourney::StartEditor(j, {notes}), nullptr);
    j.ExpectAllAnswered();
    ASSERT_FALSE(screen.isEmpty());
    const QRect boxRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
    EXPECT_TRUE(screen.contains(boxRect)) << "box " << box.left << "," << box.top << " - " << box.right << ","
                                          << box.bottom << " on a screen of " << screen.width() << " x "
                                          << screen.height();
    EXPECT_TRUE(boxRect.contains(QRect(QPoint(ok.left, ok.top), QPoint(ok.right - 1, ok.bottom - 1))));
    EXPECT_NE(shown.find(notes), std::string::npos) << "the whole path is told";
    // The text is drawn down to its last line, not cut off.
    int lastInk = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) < 100)
                lastInk = y;
    EXPECT_GT(lastInk, drawn.height() * 3 / 4);
    j.Close();
}

}  // namespace
