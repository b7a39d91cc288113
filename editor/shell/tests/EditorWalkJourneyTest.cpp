// A photographer's last walk through the editor: portrait shots merged,
// a ruled stroke undone, stepping past a damaged photo, a save refused by
// the file system, a relative start path, and every text drawn whole.
#include "editor/retouch/AntiShakeStepDlg.h"
#include "editor/retouch/HDRDetailDlg.h"
#include "editor/retouch/MultiPhotoSelectDlg.h"
#include "editor/retouch/MultiShootDlg.h"
#include "editor/retouch/MultiWork.h"
#include "editor/retouch/PaintToolPanel.h"
#include "editor/shell/JpegOptimizeDlg.h"
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/SaveModeDlg.h"
#include "editor/shell/UITextTable.h"
#include "album/shell/AlbumTextTable.h"
#include "platform/afx/QtBridge.h"
#include "platform/win/Profile.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QTextLayout>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using editorjourney::kCameraPhoto;
constexpr UINT kCloseCommand = 57602;
constexpr UINT kUndoCommand = 57643;
// The colour of a pixel word; a paint stroke uses alpha for itself.
constexpr DWORD kColour = 0x00FFFFFF;
using editorjourney::Mouse;

QSize SizeOf(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

// A copy of a corpus file under the journey's folder, for a test that
// changes what lies beside it.
std::string CopyOf(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // The corpus is read-only; a user's photo is not.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
    return to;
}

// A file a camera might leave half-written: a JPEG start, then nothing usable.
void WriteDamagedJpeg(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    const char head[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB";
    out.write(head, sizeof head - 1);
    out << std::string(200, '\x17');
}

// Characters of text that the font, with every fallback the desktop gives
// it, draws as the empty box of a missing glyph.
std::string MissingGlyphs(const QString& text, const QFont& font)
{
    std::string missing;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x7F)
            continue;
        QTextLayout layout(QString::fromUcs4(&c, 1), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                if (glyph == 0)
                    missing += QString::fromUcs4(&c, 1).toStdString() + " ";
    }
    return missing;
}

class EditorJourneyWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_camera = journey::CorpusFile(kCameraPhoto);
        m_large = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
        if (m_camera.empty() || m_large.empty())
            GTEST_SKIP() << "the corpus is absent";
        m_photos = m_journey.Folder() + "photos/";
        fs::create_directories(m_photos);
    }
    // The editor as a user who has run it before starts it; more holds
    // further keys of its "Open" section, then further sections.
    CMainFrame* Start(const std::vector<std::string>& args, const std::string& more = {})
    {
        m_journey.WriteProfile("[General]\nUserName=Tester\n[Tip]\nStartUp=1\n[Open]\nTip=0\n" + more);
        m_journey.MakeApp<CEditorApp>();
        if (!m_journey.Start(args) || !m_journey.WaitIdle())
            return nullptr;
        return dynamic_cast<CMainFrame*>(m_journey.MainWnd());
    }

    journey::Journey m_journey;
    std::string m_camera, m_photos;
    std::string m_large;  // 2048 x 1536, stored sideways
};

// Multi HDR Merge of a portrait photo stored sideways: the open photo is
// upright, and so are the shot added to it, the previews and the result
// that takes the photo's place.
TEST_F(EditorJourneyWalk, HdrMergeOfSidewaysPortraitShotsStaysUpright)
{
    const std::string first = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_NO.jpg");
    const std::string second = journey::CorpusFile("exif-samples/jpg/hdr/canon_hdr_YES.jpg");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "the corpus is absent";
    ASSERT_NE(Start({first}), nullptr);
    const QSize opened = SizeOf(thePhotoDocument.m_image);
    ASSERT_LT(opened.width(), opened.height()) << "the open photo is shown upright";

    QSize listed, reference, other;
    m_journey.OnDialog("Multi Shoot Tools", [&](journey::DialogDriver& tools) {
        m_journey.OnDialog("Step 1", [&](journey::DialogDriver& d) {
            m_journey.OnFileDialog({second});
            d.Click(IDC_MULTI_ADD);
            EXPECT_EQ(d.Text(IDC_MULTI_COUNT), "Need 2-3 photos, Now have 2:");
            d.Ok();
        });
        m_journey.OnDialog("Step 2", [&](journey::DialogDriver& d) {
            d.Check(IDC_SHAKE_ENABLE, false);
            d.Ok();
            m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                                "the step closed");
        });
        m_journey.OnDialog("In Processing", [&](journey::DialogDriver& d) {
            m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                                "the merge done");
        });
        m_journey.OnDialog("HDR Detail", [&](journey::DialogDriver& d) {
            auto* detail = dynamic_cast<CHDRDetailDlg*>(d.Dialog());
            ASSERT_NE(detail, nullptr);
            listed = SizeOf(detail->referencePhoto->thumb);
            reference = SizeOf(detail->reference);
            other = SizeOf(detail->brighterPhoto ? detail->brighter : detail->darker);
            d.Ok();
        });
        tools.Click(IDC_MULTI_HDR);
    });
    m_journey.Command(editorjourney::kMultiShootCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_LT(listed.width(), listed.height()) << "the listed thumbnail";
    EXPECT_LT(reference.width(), reference.height()) << "the preview of the reference shot";
    EXPECT_LT(other.width(), other.height()) << "the preview of the added shot";
    const QSize merged = SizeOf(thePhotoDocument.m_image);
    EXPECT_LT(merged.width(), merged.height()) << "the result " << merged.width() << "x" << merged.height();
    EXPECT_LE(merged.width(), opened.width());
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// The pen with Ctrl, locked at 45 degrees by its first move and then
// dragged mostly sideways: Ctrl+Z takes the whole stroke away, and leaving
// paint mode adds no "Painting" step.
TEST_F(EditorJourneyWalk, RulingPenStrokeIsUndoneWhole)
{
    CMainFrame* frame = Start({m_large});
    ASSERT_NE(frame, nullptr);
    m_journey.OnDialog("Important", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kPaintModeCommand));
    m_journey.ExpectAllAnswered();
    CPaintToolPanel& panel = frame->m_view.m_paintContainer.m_panel;
    CPaintCanvas& canvas = frame->m_view.m_paintContainer.m_canvas;
    const PaintToolEntry* pen = nullptr;
    for (const PaintToolEntry& entry : panel.Entries())
        if (std::strncmp(entry.tooltip, "QuilloSketch", 12) == 0)
            pen = &entry;
    ASSERT_NE(pen, nullptr) << "the pen is in the panel";
    m_journey.Click(panel.m_hWnd, {(pen->rect.left + pen->rect.right) / 2, (pen->rect.top + pen->rect.bottom) / 2});
    ASSERT_EQ(panel.GetCurrentToolId(), pen->id);

    CQLImage before;
    ASSERT_TRUE(before.DuplicateFrom(&thePhotoDocument.m_image));
    const HWND hwnd = canvas.m_hWnd;
    const POINT path[] = {{400, 400}, {440, 440}, {600, 450}, {800, 460}, {1000, 470}};
    Mouse(hwnd, QEvent::MouseButtonPress, canvas.ImageToView(path[0].x, path[0].y), Qt::LeftButton,
          Qt::ControlModifier);
    for (const POINT& p : path)
        Mouse(hwnd, QEvent::MouseMove, canvas.ImageToView(p.x, p.y), Qt::LeftButton, Qt::ControlModifier);
    Mouse(hwnd, QEvent::MouseButtonRelease, canvas.ImageToView(path[4].x, path[4].y), Qt::NoButton,
          Qt::ControlModifier);
    m_journey.WaitIdle();
    const CQLImage& photo = thePhotoDocument.m_image;
    // Where the locked pen went, far below the mouse.
    EXPECT_NE(photo.GetPixel(900, 900) & kColour, before.GetPixel(900, 900) & kColour);

    m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
    int left = 0;
    QPoint firstLeft(-1, -1);
    const QSize size = SizeOf(photo);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (((photo.GetPixel(x, y) ^ before.GetPixel(x, y)) & kColour) && left++ == 0)
                firstLeft = QPoint(x, y);
    EXPECT_EQ(left, 0) << "pixels of the stroke left after Ctrl+Z, the first at " << firstLeft.x() << ","
                       << firstLeft.y();
    EXPECT_FALSE(canvas.CanUndo());
    ASSERT_TRUE(m_journey.Menu(editorjourney::kPaintModeCommand));
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Right") << "no painting step";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// PgDown onto a damaged photo: the message, then the photo shown before is
// still there, and PgDown and PgUp step on past the damaged file.
TEST_F(EditorJourneyWalk, PgDownPastADamagedPhotoKeepsThePhotoAndGoesOn)
{
    const std::string a = CopyOf(m_camera, m_photos + "a.jpg");
    WriteDamagedJpeg(m_photos + "b.jpg");
    const std::string c = CopyOf(journey::CorpusFile("exif-samples/jpg/Canon_40D.jpg"), m_photos + "c.jpg");
    CMainFrame* frame = Start({a}, "[Interface]\nOverwriteWarDisable=1\n");
    ASSERT_NE(frame, nullptr);
    const QSize shown = SizeOf(thePhotoDocument.m_image);
    const QImage before = m_journey.Pixels(frame->m_view.m_imageView.m_hWnd);

    auto step = [&](int key, bool damaged) {
        const size_t told = m_journey.Messages().size();
        if (damaged)
            m_journey.OnMessage(IDOK);
        m_journey.Key(key);
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(m_journey.Messages().size(), told + (damaged ? 1 : 0));
    };
    step(Qt::Key_PageDown, true);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), a);
    EXPECT_EQ(SizeOf(thePhotoDocument.m_image), shown);
    EXPECT_EQ(m_journey.Pixels(frame->m_view.m_imageView.m_hWnd), before) << "the photo still shows";
    EXPECT_EQ(editorjourney::StepNames(), "Open File");

    step(Qt::Key_PageDown, false);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), c) << "past the damaged photo";
    step(Qt::Key_PageUp, true);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), c);
    step(Qt::Key_PageUp, false);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), a) << "back past the damaged photo";
    m_journey.Close();
}

// A failed open with no photo: the zoom box of the empty view tells no zoom
// rather than the last photo's.
TEST_F(EditorJourneyWalk, FailedOpenLeavesNoZoomInTheZoomBox)
{
    WriteDamagedJpeg(m_photos + "broken.jpg");
    CMainFrame* frame = Start({m_large}, "UserOldStyle=1\n");
    ASSERT_NE(frame, nullptr);
    CMainImageView& view = frame->m_view.m_imageView;
    ASSERT_LT(view.m_zoom, 1.0) << "a camera photo is fitted";
    m_journey.OnMessage(IDNO);  // the photo was turned upright
    ASSERT_TRUE(m_journey.Menu(kCloseCommand));
    m_journey.OnFileDialog({m_photos + "broken.jpg"});
    m_journey.OnMessage(IDOK, "broken.jpg");
    ASSERT_TRUE(m_journey.Menu(editorjourney::kOpenCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(thePhotoDocument.IsLoaded());
    // The zoom box: right of the strip's last divider, above its line.
    const QImage strip = m_journey.Pixels(view.m_hWnd);
    const QRgb face = strip.pixel(strip.width() - 3, 3);
    int written = 0;
    for (int y = 1; y < 28; ++y)
        for (int x = strip.width() - 48; x < strip.width() - 1; ++x)
            written += strip.pixel(x, y) != face;
    EXPECT_EQ(written, 0) << "the zoom box still shows a zoom";
    m_journey.Close();
}

// Save back over a photo the file system will not let anyone replace: the
// message names the file and the reason, and the photo is as it was.
TEST_F(EditorJourneyWalk, SaveOverAnImmutablePhotoSaysWhy)
{
    const std::string photo = CopyOf(m_camera, m_photos + "kept.jpg");
    struct Immutable {
        std::string path;
        bool set = false;
        explicit Immutable(std::string p) : path(std::move(p)) { set = Flag(FS_IMMUTABLE_FL); }
        ~Immutable()
        {
            if (set)
                Flag(0);
        }
        bool Flag(int value)
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = value ? (flags | value) : (flags & ~FS_IMMUTABLE_FL);
            ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            if (fd >= 0)
                ::close(fd);
            return ok;
        }
    } immutable(photo);
    if (!immutable.set)
        GTEST_SKIP() << "this file system or user cannot make a file immutable";
    const auto size = fs::file_size(photo);
    ASSERT_NE(Start({photo}), nullptr);
    editorjourney::AnswerSaveBack(m_journey);
    m_journey.OnMessage(IDOK, "Can not save file!");
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(m_journey.Messages().empty());
    EXPECT_EQ(m_journey.Messages().back().text,
              std::string("Can not save file!\n") + photo + "\n" + std::strerror(EPERM));
    EXPECT_EQ(fs::file_size(photo), size);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photo);
    m_journey.Close();
}

// Started with a relative path, Ctrl+O looks in the photo's folder by its
// whole name, and the folder kept for next time is absolute.
TEST_F(EditorJourneyWalk, RelativeStartPathLooksInTheWholeFolder)
{
    CopyOf(m_camera, m_photos + "a.jpg");
    CopyOf(m_camera, m_photos + "c.jpg");
    ASSERT_EQ(::chdir(m_journey.Folder().c_str()), 0);
    ASSERT_NE(Start({"photos/a.jpg"}), nullptr);
    std::string lookIn;
    m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
        const HWND combo = d.Item(IDC_OPEN_LOOK_IN);
        const auto at = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
        // Drawn by the dialog: each row's text is its item data.
        const auto* text = reinterpret_cast<const char*>(::SendMessage(combo, CB_GETITEMDATA, at, 0));
        lookIn = text && reinterpret_cast<LRESULT>(text) != CB_ERR ? text : "";
        d.Type(IDC_OPEN_NAME, "c.jpg");
        d.Ok();
    });
    m_journey.Key(Qt::Key_O, Qt::ControlModifier);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(lookIn, "photos");
    char kept[512] = {};
    ::GetPrivateProfileString("Open", "LastFolder", "", kept, sizeof kept,
                              (m_journey.ProgramFolder() + "Quillo.ini").c_str());
    EXPECT_EQ(std::string(kept), m_photos);
    EXPECT_EQ(fs::path(thePhotoDocument.m_path).filename(), "c.jpg");
    m_journey.Close();
}

// "Jpeg Slimming" lists what it did with the full-width comma of its
// texts: every character of the list has its glyph.
TEST_F(EditorJourneyWalk, SlimmingInformationHasEveryGlyph)
{
    ASSERT_NE(Start({m_camera}), nullptr);
    std::vector<std::string> rows;
    std::string missing;
    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        m_journey.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& slim) {
            m_journey.WaitUntil([&] { return ::SendMessage(slim.Item(IDC_JPEG_INFO), LB_GETCOUNT, 0, 0) > 0; },
                                "the information listed");
            const HWND list = slim.Item(IDC_JPEG_INFO);
            const QFont font = qlafx::WidgetOf(list)->font();
            for (LRESULT i = 0, n = ::SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                char row[512] = {};
                ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
                rows.push_back(row);
                missing += MissingGlyphs(QString::fromUtf8(row), font);
            }
            slim.Cancel();
        });
        d.Click(ID_SAVE_WEB);
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    });
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("\xEF\xBC\x8C"), std::string::npos) << rows.front();
    EXPECT_EQ(missing, "");
    m_journey.Close();
}

// No text of the suite's text tables shows an empty box in the editor's
// default font.
TEST_F(EditorJourneyWalk, TextTablesHaveEveryGlyphInTheDefaultFont)
{
    ASSERT_NE(Start({}), nullptr);
    const QFont font = QApplication::font();
    std::string missing;
    for (int i = 0; i < theUITextTable.GetCount(); ++i)
        if (const std::string m = MissingGlyphs(QString::fromUtf8(theUITextTable.GetText(i)), font); !m.empty())
            missing += "editor " + std::to_string(i) + ": " + m + "\n";
    for (int i = 0; i < CAlbumTextTable::kCount; ++i)
        if (const std::string m = MissingGlyphs(QString::fromUtf8(theAlbumTexts.GetText(i)), font); !m.empty())
            missing += "album " + std::to_string(i) + ": " + m + "\n";
    EXPECT_EQ(missing, "");
    m_journey.Close();
}

}  // namespace
