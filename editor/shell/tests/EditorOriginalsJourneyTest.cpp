// What the editor keeps of a user's file that is more than a plain photo:
// a camera RAW opened by its path is developed, never written over by any
// save road and stepped past as any photo, a photo's own transparency goes
// into the frame laid round it, and a CMYK TIFF of 16 bits a sample opens.
#include "editor/retouch/AddFrameDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "editor/shell/UITextTable.h"
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/tests/OddPictures.h"
#include "platform/raw/RawDevelop.h"
#include "platform/raw/tests/RawTestFiles.h"

#include "EditorJourneySupport.h"

#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Title(const CMainFrame& frame)
{
    char text[1024] = {};
    ::GetWindowText(frame.m_hWnd, text, sizeof text);
    return text;
}

// ---- a camera RAW ----

enum class Road { CommandLine, Drop };

class EditorOriginalsRawJourney : public ::testing::TestWithParam<Road> {
protected:
    journey::Journey m_journey;
};

// The corpus RAW, a TIFF inside whose name the editor's RAW filter does not
// list, opened from the command line or dropped: the photo is the developed
// picture, not the thumbnail the file leads with; it has no file of its
// own, so Save back is refused with its words and the RAW stays byte for byte.
TEST_P(EditorOriginalsRawJourney, ACameraRawIsDevelopedAndNeverSavedOver)
{
    const std::string corpus = journey::CorpusFile("raw/kodak_dc50.kdc");
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    // A copy its user may write, as a camera's card is.
    const std::string raw = m_journey.Folder() + "kodak_dc50.kdc";
    fs::copy_file(corpus, raw);
    fs::permissions(raw, fs::perms::owner_read | fs::perms::owner_write);
    const std::string bytes = editorjourney::ReadAll(raw);
    int width = 0, height = 0;
    ASSERT_TRUE(RawFileShape(raw.c_str(), width, height));
    const bool dropped = GetParam() == Road::Drop;
    CMainFrame* frame = editorjourney::StartEditor(m_journey, dropped ? std::vector<std::string>{} : std::vector{raw});
    ASSERT_NE(frame, nullptr);
    if (dropped) {
        SendFileDrop(frame->GetWidget(), {QUrl::fromLocalFile(QString::fromStdString(raw))}, QPoint(100, 100));
        m_journey.WaitIdle();
    }
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(editorjourney::PhotoWidth(), static_cast<UINT>(width));
    EXPECT_EQ(editorjourney::PhotoHeight(), static_cast<UINT>(height));
    EXPECT_STREQ(thePhotoDocument.m_path, "");
    EXPECT_NE(Title(*frame).find("kodak_dc50.kdc"), std::string::npos) << Title(*frame);

    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CSaveModeDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(::IsWindowEnabled(d.Item(ID_SAVE_BACK)));
        std::vector<std::string> lines;
        for (const auto& entry : dialog->m_texts[0].m_entries)
            lines.push_back(entry.text);
        EXPECT_NE(std::find(lines.begin(), lines.end(), theUITextTable.GetText(174)), lines.end());
        // Its title as a link would be clicked: nothing is asked, nothing written.
        d.Dialog()->SendMessage(WM_USER + 518, 0x20000 + 18945, reinterpret_cast<LPARAM>("OnSaveBack"));
        d.journey().WaitIdle();
        EXPECT_TRUE(::IsWindowVisible(d.Hwnd()));
        d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kSaveCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(), std::vector<std::string>{});
    EXPECT_TRUE(editorjourney::ReadAll(raw) == bytes) << "the RAW file is as the camera wrote it";
    // A photo kept in no file is asked about before it goes.
    m_journey.OnMessage(IDNO, "save it before close");
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, EditorOriginalsRawJourney, ::testing::Values(Road::CommandLine, Road::Drop),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return info.param == Road::Drop ? "Drop" : "CommandLine";
                         });

// ---- saves onto the RAW a photo was developed from ----

enum class SaveRoad { Print, Web, FastCopy, Custom };

struct RawSaveCase {
    const char* name;
    bool corpus;         // the corpus KDC, else a DNG of our own
    SaveRoad road;
    const char* target;  // the name chosen in Save As; none: the RAW's own
    const char* why;     // what the refusal says
    friend std::ostream& operator<<(std::ostream& os, const RawSaveCase& c) { return os << c.name; }
};

constexpr char kDevelopedFrom[] = "The photo was developed from this camera RAW file";
constexpr char kNotAJpegName[] = "This save writes a JPEG file";
const RawSaveCase kRawSaves[] = {
    {"DngForPrint", false, SaveRoad::Print, nullptr, kDevelopedFrom},
    {"DngForWeb", false, SaveRoad::Web, nullptr, kDevelopedFrom},
    {"DngFastCopy", false, SaveRoad::FastCopy, nullptr, kDevelopedFrom},
    {"DngCustom", false, SaveRoad::Custom, nullptr, kDevelopedFrom},
    {"KdcForPrint", true, SaveRoad::Print, nullptr, kDevelopedFrom},
    {"KdcFastCopy", true, SaveRoad::FastCopy, nullptr, kDevelopedFrom},
    {"KdcCustom", true, SaveRoad::Custom, nullptr, kDevelopedFrom},
    // A JPEG is never written under another kind's name.
    {"ForPrintAsPng", false, SaveRoad::Print, "print.png", kNotAJpegName},
    {"FastCopyAsKdc", false, SaveRoad::FastCopy, "copy.kdc", kNotAJpegName},
};

class EditorOriginalsRawSaveJourney : public ::testing::TestWithParam<RawSaveCase> {
protected:
    journey::Journey m_journey;
};

// The RAW opened from the command line, edited, then saved by a road that
// asks for a name, given the RAW's own: refused at once with why, nothing
// asked, nothing written; the RAW stays byte for byte and the photo edited.
TEST_P(EditorOriginalsRawSaveJourney, NoSaveRoadWritesOverTheRaw)
{
    const RawSaveCase& c = GetParam();
    const std::string card = m_journey.Folder() + "card/";
    fs::create_directories(card);
    std::string raw;
    if (c.corpus) {
        const std::string corpus = journey::CorpusFile("raw/kodak_dc50.kdc");
        if (corpus.empty())
            GTEST_SKIP() << "no corpus";
        raw = card + "kodak_dc50.kdc";
        fs::copy_file(corpus, raw);
        fs::permissions(raw, fs::perms::owner_read | fs::perms::owner_write);
    } else {
        raw = card + "IMG_01.dng";
        RawTestDng dng;
        dng.width = 120;
        dng.height = 80;
        ASSERT_TRUE(WriteRawTestDng(raw, dng));
    }
    const std::string bytes = editorjourney::ReadAll(raw);
    const std::string target = c.target ? card + c.target : raw;
    ASSERT_NE(editorjourney::StartEditor(m_journey, {raw}), nullptr);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kRotateRight));
    ASSERT_EQ(editorjourney::StepNames(), "Open File,Rotate Right");

    auto closeIfOpen = [](journey::DialogDriver& d) {
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    };
    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        switch (c.road) {
        case SaveRoad::Print:
            m_journey.OnDialog("Save for print", [](journey::DialogDriver& print) { print.Ok(); });
            d.Click(ID_SAVE_PRINT);
            break;
        case SaveRoad::Web:
            m_journey.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& web) {
                ASSERT_TRUE(web.journey().WaitIdle());
                web.Ok();
                ASSERT_TRUE(web.journey().WaitIdle());
                EXPECT_TRUE(::IsWindowVisible(web.Hwnd())) << "the slimming stays open after the refusal";
                closeIfOpen(web);
            });
            d.Click(ID_SAVE_WEB);
            break;
        case SaveRoad::FastCopy: {
            CWnd* list = d.Dialog()->GetDlgItem(IDC_SAVE_SCHEMES);
            const LRESULT line = list->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>("Web 800 pixels"));
            ASSERT_GE(line, 0);
            list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(line));
            d.Dialog()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_SCHEMES, LBN_DBLCLK),
                                    reinterpret_cast<LPARAM>(list->m_hWnd));
            d.journey().WaitIdle();
            break;
        }
        case SaveRoad::Custom:
            d.Click(ID_SAVE_CUSTOM);
            break;
        }
        EXPECT_TRUE(::IsWindowVisible(d.Hwnd())) << "nothing was saved";
        closeIfOpen(d);
    });
    m_journey.OnFileDialog({target});
    m_journey.OnMessage(IDOK, c.why);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kSaveCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), 1u) << "only the refusal";
    const std::string told = m_journey.Messages()[0].text;
    EXPECT_NE(told.find(target), std::string::npos) << told;
    EXPECT_NE(told.find(c.why), std::string::npos) << told;
    EXPECT_TRUE(editorjourney::ReadAll(raw) == bytes) << "the RAW file is as the camera wrote it";
    EXPECT_EQ(std::distance(fs::directory_iterator(card), fs::directory_iterator()), 1) << "nothing written beside it";
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Right");
    EXPECT_TRUE(thePhotoDocument.m_history.IsModified());
    m_journey.OnMessage(IDNO, "save it before close");
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, EditorOriginalsRawSaveJourney, ::testing::ValuesIn(kRawSaves),
                         [](const ::testing::TestParamInfo<RawSaveCase>& info) { return std::string(info.param.name); });

// ---- stepping through a folder past a RAW ----

// In a folder of a.jpg, b.tif (a DNG under a TIFF's name) and c.jpg, PgDown
// from a.jpg develops b.tif and goes on to c.jpg, PgUp comes back the same
// way; from the RAW edited, the step says why its RAW is never written and
// asks for a new name first, then goes on.
TEST(EditorOriginalsStepJourney, PgDownAndPgUpStepPastARaw)
{
    journey::Journey j;
    const std::string photos = j.Folder() + "photos/";
    fs::create_directories(photos);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const std::string a = photos + "a.jpg", b = photos + "b.tif", c = photos + "c.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(a), "JPEG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(c), "JPEG"));
    RawTestDng dng;
    dng.width = 120;
    dng.height = 80;
    ASSERT_TRUE(WriteRawTestDng(b, dng));
    const std::string rawBytes = editorjourney::ReadAll(b);
    CMainFrame* frame = editorjourney::StartEditor(j, {a}, "[Interface]\nOverwriteWarDisable=1\n");
    ASSERT_NE(frame, nullptr);

    struct Step {
        int key;
        const std::string& photo;
        UINT width;
    };
    const Step walk[] = {{Qt::Key_PageDown, b, 120}, {Qt::Key_PageDown, c, 64}, {Qt::Key_PageUp, b, 120},
                         {Qt::Key_PageUp, a, 64}, {Qt::Key_PageDown, b, 120}};
    for (const Step& step : walk) {
        j.Key(step.key);
        j.ExpectAllAnswered();
        EXPECT_EQ(editorjourney::PhotoWidth(), step.width) << step.photo;
        EXPECT_EQ(std::string(thePhotoDocument.m_path), step.photo == b ? std::string() : step.photo);
        EXPECT_NE(Title(*frame).find(fs::path(step.photo).filename().string()), std::string::npos) << Title(*frame);
    }
    EXPECT_EQ(j.MessageTexts(), std::vector<std::string>{});

    // Edited, the RAW is saved elsewhere before the step.
    ASSERT_TRUE(j.Menu(editorjourney::kRotateRight));
    const std::string saved = j.Folder() + "b-turned.png";
    j.OnMessage(IDOK, kDevelopedFrom);
    j.OnFileDialog({saved});
    j.Key(Qt::Key_PageDown);
    j.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), c);
    EXPECT_EQ(QImage(QString::fromStdString(saved)).size(), QSize(80, 120)) << "the turned RAW";
    EXPECT_TRUE(editorjourney::ReadAll(b) == rawBytes) << "the RAW file is as the camera wrote it";
    j.Close();
}

// A RAW (a DNG under a TIFF's name, as the folder lists only photo names)
// opened, turned left, then PgDown with the overwrite warning on:
// no question about overwriting the original comes, since the RAW is never
// written; the step says so at once, naming it, and asks for a new name.
// Without one the photo stays as it was; with one it is saved there and the
// step goes on.
TEST(EditorOriginalsStepJourney, PgDownFromAnEditedRawSaysWhyBeforeAnyOverwriteQuestion)
{
    journey::Journey j;
    const std::string photos = j.Folder() + "photos/";
    fs::create_directories(photos);
    const std::string raw = photos + "a.tif", next = photos + "b.jpg";
    RawTestDng dng;
    dng.width = 120;
    dng.height = 80;
    ASSERT_TRUE(WriteRawTestDng(raw, dng));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(next), "JPEG"));
    const std::string rawBytes = editorjourney::ReadAll(raw);
    ASSERT_NE(editorjourney::StartEditor(j, {raw}), nullptr);
    ASSERT_TRUE(j.Menu(editorjourney::kRotateLeft));
    ASSERT_EQ(editorjourney::StepNames(), "Open File,Rotate Left");

    // Any "OVERWRITED" question would be a modal window nobody expects.
    j.OnMessage(IDOK, kDevelopedFrom);
    j.OnFileDialog({});
    j.Key(Qt::Key_PageDown);
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u);
    EXPECT_NE(j.Messages()[0].text.find(raw), std::string::npos) << j.Messages()[0].text;
    EXPECT_EQ(std::string(thePhotoDocument.m_path), "") << "still the RAW";
    EXPECT_EQ(editorjourney::StepNames(), "Open File,Rotate Left");
    EXPECT_TRUE(thePhotoDocument.m_history.IsModified());

    const std::string saved = j.Folder() + "a-turned.png";
    j.OnMessage(IDOK, kDevelopedFrom);
    j.OnFileDialog({saved});
    j.Key(Qt::Key_PageDown);
    j.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), next);
    EXPECT_EQ(QImage(QString::fromStdString(saved)).size(), QSize(80, 120)) << "the turned RAW";
    EXPECT_TRUE(editorjourney::ReadAll(raw) == rawBytes) << "the RAW file is as the camera wrote it";
    EXPECT_EQ(j.Messages().size(), 2u);
    j.Close();
}

// ---- a frame round a photo with its own transparency ----

class EditorOriginalsFrameJourney : public ::testing::TestWithParam<QSize> {
protected:
    journey::Journey m_journey;
};

// Clicks the Add Frame grid's cell of that name, twice for a folder.
void ClickCell(journey::Journey& j, CAddFrameDlg& dialog, const std::string& name, bool twice)
{
    for (int i = 0; i < dialog.grid.GetItemCount(); ++i)
        if (dialog.grid.GetItem(i)->text == name) {
            dialog.grid.EnsureVisible(i);
            const RECT r = dialog.grid.GetItemRect(i);
            j.Click(dialog.grid.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, twice);
            j.WaitIdle();
            return;
        }
    ADD_FAILURE() << "no cell " << name;
}

// A PNG whose alpha runs from 0 to 239, left to right, framed by Rounded
// Mat and saved back: other programs read the photo's own alpha inside the
// mat, not a transparent hole.
TEST_P(EditorOriginalsFrameJourney, AddFrameKeepsThePhotosOwnTransparency)
{
    const QSize size = GetParam();
    QImage photo(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            photo.setPixel(x, y, qRgba(200, 90 + y % 100, 60, x * 239 / (size.width() - 1)));
    const std::string path = m_journey.Folder() + "gradient.png";
    ASSERT_TRUE(photo.save(QString::fromStdString(path)));
    ASSERT_NE(editorjourney::StartEditor(m_journey, {path}), nullptr);
    POINT offset{-1, -1};
    m_journey.OnDialog("Frame and Signature", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CAddFrameDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        d.journey().WaitIdle();
        ClickCell(d.journey(), *dialog, "Shapes", true);
        ClickCell(d.journey(), *dialog, "Rounded Mat", false);
        d.Ok();
        offset = dialog->GetResultOffset();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kAddFrameCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(editorjourney::StepNames(), "Open File,Add Frame");
    editorjourney::AnswerSaveBack(m_journey);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kSaveCommand));
    m_journey.ExpectAllAnswered();

    const QImage saved = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(saved.width(), static_cast<int>(editorjourney::PhotoWidth()));
    ASSERT_GT(saved.width(), size.width()) << "framed";
    ASSERT_GE(offset.x, 0);
    // The window's middle, where the mat covers nothing of the photo.
    int unlike = 0;
    for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y)
        for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x)
            unlike += qAlpha(saved.pixel(offset.x + x, offset.y + y)) != qAlpha(photo.pixel(x, y));
    EXPECT_EQ(unlike, 0) << "pixels inside the mat whose alpha is not the photo's";
    EXPECT_EQ(qAlpha(saved.pixel(offset.x / 2, offset.y / 2)), 255) << "the mat";
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorOriginalsFrameJourney, ::testing::Values(QSize(640, 480), QSize(16, 16)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// ---- a CMYK TIFF of 16 bits a sample ----

// Opened from the command line, it shows the light its inks leave, as its
// 8-bit twin does.
TEST(EditorOriginalsJourney, ASixteenBitCmykTiffOpens)
{
    journey::Journey j;
    constexpr int kWidth = 64, kHeight = 48;
    const std::string path = j.Folder() + "cmyk16.tif";
    ASSERT_TRUE(oddpictures::WriteCmykTiff(path, kWidth, kHeight, 16, false));
    CMainFrame* frame = editorjourney::StartEditor(j, {path});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(j.MessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(editorjourney::PhotoWidth(), static_cast<UINT>(kWidth));
    EXPECT_STREQ(thePhotoDocument.m_path, path.c_str());
    ZoomView& view = frame->m_view.m_imageView;
    const QImage shown = j.Pixels(view.m_hWnd);
    int wrong = 0;
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 5) {
            POINT at{x, y};
            view.ImageToClient(&at);
            const QRgb pixel = shown.pixel(at.x, at.y);
            const int channel[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            const double black = 1 - oddpictures::CmykSample16(x, y, 3) / 65535.0;
            for (int c = 0; c < 3; ++c)
                wrong += std::abs(channel[c] - 255 * (1 - oddpictures::CmykSample16(x, y, c) / 65535.0) * black) >= 1;
        }
    EXPECT_EQ(wrong, 0) << "samples on screen off the light the inks leave";
    j.Close();
}

} // namespace
