// Edit > Copy and Paste on a real X server: what another program pastes is
// the photo as it is, its own transparency with it; what another program
// copied becomes a photo as it is, its transparency with it.
#include "platform/afx/Clipboard.h"

#include "EditorJourneySupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <string>

namespace {

constexpr UINT kCopyCommand = 57634;

// A picture whose alpha runs from transparent to solid (or is solid), with
// colours under the transparent part that must stay hidden.
QImage Picture(bool ownAlpha)
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(200 - x * 4, 40 + y * 6, (x * y) % 250, ownAlpha ? (x * 6 + y) % 256 : 255));
    return picture;
}

// The clipboard's image/png as another program reads it; null when it has none.
QImage PastedElsewhere(journey::Journey& j)
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"});
    // The editor answers the request in its own loop, which the wait runs.
    j.WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }, "xclip ends");
    return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
}

class EditorClipboardJourney : public ::testing::TestWithParam<bool> {};

TEST_P(EditorClipboardJourney, CopyPutsThePhotoWithItsOwnAlphaOnTheClipboard)
{
    if (std::system("xclip -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is absent";
    const bool ownAlpha = GetParam();
    journey::Journey j;
    const std::string photo = j.Home() + "glass.png";
    const QImage picture = Picture(ownAlpha);
    ASSERT_TRUE(picture.save(QString::fromStdString(photo), "PNG"));
    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    j.OnDialog("Copy", [](journey::DialogDriver& d) { d.Ok(); });
    j.Command(kCopyCommand);
    j.ExpectAllAnswered();

    const QImage pasted = PastedElsewhere(j);
    ASSERT_FALSE(pasted.isNull()) << "no image/png on the clipboard";
    ASSERT_EQ(pasted.size(), picture.size());
    const QImage got = pasted.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb want = picture.pixel(x, y), have = got.pixel(x, y);
            const bool same = qAlpha(want) == qAlpha(have) && (qAlpha(want) == 0 || (want & 0xFFFFFF) == (have & 0xFFFFFF));
            if (!same && wrong++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << have << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Photos, EditorClipboardJourney, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OwnAlpha" : "Opaque"; });

// Another program holding a PNG on the clipboard until it is ended.
class CopiedElsewhere {
public:
    explicit CopiedElsewhere(const std::string& png)
    {
        m_xclip.start("xclip", {"-i", "-quiet", "-selection", "clipboard", "-t", "image/png", QString::fromStdString(png)});
        m_xclip.waitForStarted();
    }
    ~CopiedElsewhere()
    {
        m_xclip.kill();
        m_xclip.waitForFinished();
    }
    CopiedElsewhere(const CopiedElsewhere&) = delete;
    CopiedElsewhere& operator=(const CopiedElsewhere&) = delete;

private:
    QProcess m_xclip;
};

class EditorPasteJourney : public ::testing::TestWithParam<bool> {};

// Into an empty editor: the pasted picture is the photo, saved as PNG with
// every alpha it came with; an opaque one stays opaque.
TEST_P(EditorPasteJourney, PastedPictureIsSavedWithItsTransparency)
{
    if (std::system("xclip -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is absent";
    const bool ownAlpha = GetParam();
    journey::Journey j;
    const std::string copied = j.Home() + "copied.png";
    QImage picture = Picture(ownAlpha);
    if (ownAlpha)
        picture.setPixel(20, 15, qRgba(255, 0, 255, 0)); // the centre: transparent over a loud colour
    ASSERT_TRUE(picture.save(QString::fromStdString(copied), "PNG"));
    CopiedElsewhere elsewhere(copied);
    ASSERT_NE(editorjourney::StartEditor(j, {}), nullptr);
    ASSERT_TRUE(j.WaitUntil([] { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }, "the picture on the clipboard"));
    ASSERT_TRUE(j.Menu(editorjourney::kPasteCommand));
    ASSERT_TRUE(thePhotoDocument.IsLoaded());
    EXPECT_EQ(editorjourney::StepNames(), "Paste");

    const std::string saved = j.Home() + "pasted.png";
    j.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
    j.OnFileDialog({saved});
    j.Menu(editorjourney::kSaveCommand);
    j.ExpectAllAnswered();
    const QImage read(QString::fromStdString(saved), "PNG");
    ASSERT_FALSE(read.isNull()) << "nothing saved";
    EXPECT_EQ(read.hasAlphaChannel(), ownAlpha);
    ASSERT_EQ(read.size(), picture.size());
    const QImage got = read.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb want = picture.pixel(x, y), have = got.pixel(x, y);
            const bool same = qAlpha(want) == qAlpha(have) && (qAlpha(want) == 0 || (want & 0xFFFFFF) == (have & 0xFFFFFF));
            if (!same && wrong++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << have << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    j.OnMessage(IDNO); // a pasted photo has no file of its own
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Pictures, EditorPasteJourney, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OwnAlpha" : "Opaque"; });

// A picture of a 36 MP camera's size, more than Qt reads by default: Paste
// takes it as Open would take the file.
TEST(EditorPasteLargeJourney, CameraSizedPictureIsPasted)
{
    if (std::system("xclip -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is absent";
    constexpr int kWidth = 7360, kHeight = 4912;
    journey::Journey j;
    const std::string copied = j.Home() + "camera.png";
    {
        // Left half red, right half blue, the last row green.
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = y == kHeight - 1 ? qRgb(0, 255, 0) : x < kWidth / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        }
        ASSERT_TRUE(picture.save(QString::fromStdString(copied), "PNG"));
    }
    CopiedElsewhere elsewhere(copied);
    ASSERT_NE(editorjourney::StartEditor(j, {}), nullptr);
    ASSERT_TRUE(j.WaitUntil([] { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }, "the picture on the clipboard"));
    ASSERT_TRUE(j.Menu(editorjourney::kPasteCommand)) << "Paste is offered";
    EXPECT_TRUE(j.Messages().empty());
    ASSERT_TRUE(thePhotoDocument.IsLoaded());
    EXPECT_EQ(editorjourney::StepNames(), "Paste");
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    ASSERT_EQ(w, static_cast<UINT>(kWidth));
    ASSERT_EQ(h, static_cast<UINT>(kHeight));
    const CPixel left = thePhotoDocument.m_image.GetPixel2(10, 10);
    const CPixel right = thePhotoDocument.m_image.GetPixel2(kWidth - 1, 10);
    const CPixel last = thePhotoDocument.m_image.GetPixel2(kWidth - 1, kHeight - 1);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(right.b, 255);
    EXPECT_EQ(last.g, 255);
    j.OnMessage(IDNO); // a pasted photo has no file of its own
    j.Close();
}

// The CRC of a PNG chunk's type and data.
quint32 ChunkCrc(const QByteArray& typeAndData)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : typeAndData) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((v >> shift) & 0xFF));
}

// A picture past what the editor opens, 30000 x 30000, is not pasted: the
// editor says so, with its size.
TEST(EditorPasteLargeJourney, PictureTooBigIsSaidWithItsSize)
{
    if (std::system("xclip -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is absent";
    journey::Journey j;
    const std::string copied = j.Home() + "huge.png";
    {
        // Its header and no pixels: the size is all that is read of it.
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QByteArray header("IHDR");
        PutBigEndian(header, 30000);
        PutBigEndian(header, 30000);
        header.append("\x08\x02\x00\x00\x00", 5);
        PutBigEndian(png, 13);
        png.append(header);
        PutBigEndian(png, ChunkCrc(header));
        PutBigEndian(png, 0);
        png.append("IDAT");
        PutBigEndian(png, ChunkCrc("IDAT"));
        PutBigEndian(png, 0);
        png.append("IEND");
        PutBigEndian(png, ChunkCrc("IEND"));
        QFile file(QString::fromStdString(copied));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    CopiedElsewhere elsewhere(copied);
    ASSERT_NE(editorjourney::StartEditor(j, {}), nullptr);
    ASSERT_TRUE(j.WaitUntil([] { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }, "the picture on the clipboard"));
    j.OnMessage(IDOK, "clipboard");
    ASSERT_TRUE(j.Menu(editorjourney::kPasteCommand)) << "Paste is offered";
    j.ExpectAllAnswered();
    EXPECT_EQ(j.MessageTexts(),
              std::vector<std::string>{"The picture on the clipboard is too big to paste: 30000 x 30000 pixels."});
    EXPECT_FALSE(thePhotoDocument.IsLoaded());
    j.Close();
}

}  // namespace
