// Saving as the user chose it: the kind picked under "Files of type", the
// depth the editor can write said before it writes, paths as long as the
// file system takes on every road, and the EXIF record as the edit dialog
// left it.
#include "editor/shell/EditExifDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/OddPictures.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kEightBits[] = "8 bits per sample";

// The kind a file's first bytes make it, as any program tells it.
std::string KindOf(const std::string& path)
{
    const std::vector<BYTE> b = exiftest::FileBytes(path);
    auto starts = [&](std::initializer_list<BYTE> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return "PNG";
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}))
        return "TIFF";
    if (starts({0xFF, 0xD8, 0xFF}))
        return "JPEG";
    return b.empty() ? "none" : "other";
}

// A key pressed and let go on this widget, as the keyboard gives it.
void KeyTo(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

class EditorSaveKindJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photos = m_journey.Home() + "photos/";
        fs::create_directories(m_photos);
    }

    // File > Save and the mode's button; what stays open after is closed.
    void SaveBy(UINT mode)
    {
        m_journey.OnDialog("select save mode", [mode](journey::DialogDriver& d) {
            d.Click(mode);
            if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
                d.Cancel();
        });
        m_journey.Menu(editorjourney::kSaveCommand);
    }

    journey::Journey m_journey;
    std::string m_photos;
};

// ---- "Files of type" ----

struct KindCase {
    const char* name;
    const char* photo;     // the photo opened
    const char* proposed;  // the type the dialog shows first
    int chosen;            // the type picked, from 0
    const char* saved;     // the file the typed name "copy" becomes
    const char* kind;
    friend std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.name; }
};
const KindCase kKinds[] = {
    {"JpegPhotoAsTiff", "photo.jpg", "Jpeg Files (*.jpg)", 1, "copy.tif", "TIFF"},
    {"JpegPhotoAsPng", "photo.jpg", "Jpeg Files (*.jpg)", 2, "copy.png", "PNG"},
    {"PngPhotoAsProposed", "photo.png", "Portable Network Graphics (*.png)", 2, "copy.png", "PNG"},
    {"TiffPhotoAsProposed", "photo.tif", "Tagged Image File Format (*.tif)", 1, "copy.tif", "TIFF"},
    {"PngPhotoAsJpeg", "photo.png", "Portable Network Graphics (*.png)", 0, "copy.jpg", "JPEG"},
};

class EditorSaveKindJourneyTypes : public EditorSaveKindJourney, public ::testing::WithParamInterface<KindCase> {};

// Custom saving in the real file dialog: the photo's own kind is proposed,
// the type picked with the arrow keys and a name typed without an
// extension write that kind under its extension.
TEST_P(EditorSaveKindJourneyTypes, TheChosenTypeDecidesTheKindAndExtension)
{
    const KindCase& c = GetParam();
    const std::string photo = exiftest::SavePhoto(m_photos + c.photo);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    std::string proposed;
    m_journey.OnDialog("Save As", [&](journey::DialogDriver& d) {
        auto* files = qlafx::WidgetOf(d.Hwnd())->findChild<QFileDialog*>();
        ASSERT_NE(files, nullptr);
        auto* types = files->findChild<QComboBox*>("fileTypeCombo");
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(types && name);
        proposed = types->currentText().toStdString();
        while (types->currentIndex() != c.chosen) {
            const int was = types->currentIndex();
            KeyTo(types, was < c.chosen ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(types->currentIndex(), was) << "the arrow key moved nothing";
        }
        name->selectAll();
        for (const char ch : std::string("copy"))
            KeyTo(name, QChar(ch).toUpper().unicode(), QString(QChar(ch)));
        KeyTo(name, Qt::Key_Return, "\r");
        m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                            "the file dialog closed");
    });
    if (std::string(c.kind) == "JPEG")
        m_journey.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    SaveBy(ID_SAVE_CUSTOM);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_EQ(KindOf(m_photos + c.saved), c.kind) << c.saved;
    for (const char* other : {"copy", "copy.jpg", "copy.tif", "copy.png"}) {
        if (std::string(other) != c.saved) {
            EXPECT_FALSE(fs::exists(m_photos + other)) << other;
        }
    }
    EXPECT_TRUE(m_journey.Messages().empty());
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorSaveKindJourneyTypes, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// ---- 16 bits a sample ----

struct DeepCase {
    const char* name;
    const char* photo;
    bool alpha;
    bool overItself;  // saved as the photo's own file
    int answer;       // to the notice
    friend std::ostream& operator<<(std::ostream& os, const DeepCase& c) { return os << c.name; }
};
const DeepCase kDeep[] = {
    {"Png", "deep.png", false, false, IDOK},
    {"PngWithAlpha", "deep.png", true, false, IDOK},
    {"Tiff", "deep.tif", false, false, IDOK},
    {"TiffWithAlpha", "deep.tif", true, false, IDOK},
    {"PngCancelled", "deep.png", false, false, IDCANCEL},
    {"TiffOverItself", "deep.tif", false, true, IDOK},
};

class EditorSaveKindJourneyDeep : public EditorSaveKindJourney, public ::testing::WithParamInterface<DeepCase> {};

// A photo of 16 bits a sample through Custom saving in its own kind: the
// user is told before anything is written that the new file gets 8 and the
// original keeps its 16 (or, saved over it, that it gets 8); OK writes
// samples rounded to the nearest 8-bit value, Cancel writes nothing.
TEST_P(EditorSaveKindJourneyDeep, CustomSavingSaysItWritesEightBitsAndRounds)
{
    const DeepCase& c = GetParam();
    const std::string photo = m_photos + c.photo;
    constexpr int kWidth = 40, kHeight = 30;
    ASSERT_TRUE(oddpictures::Write16BitPicture(photo, kWidth, kHeight, c.alpha));
    const std::vector<BYTE> before = exiftest::FileBytes(photo);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    const std::string copy = c.overItself ? photo : m_photos + "copy" + fs::path(photo).extension().string();
    m_journey.OnFileDialog({copy});
    if (c.overItself)
        m_journey.OnMessage(IDYES, "already exists");
    m_journey.OnMessage(c.answer, kEightBits);
    SaveBy(ID_SAVE_CUSTOM);
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(m_journey.Messages().size(), c.overItself ? 2u : 1u);
    const std::string notice = m_journey.Messages().back().text;
    EXPECT_NE(notice.find(c.overItself ? "Written over, the file will have 8 bits per sample."
                                       : "The new file will have 8 bits per sample; the original keeps its 16."),
              std::string::npos)
        << notice;
    if (!c.overItself) {
        EXPECT_TRUE(exiftest::FileBytes(photo) == before) << "the original keeps every byte";
    }
    if (c.answer != IDOK) {
        EXPECT_FALSE(fs::exists(copy));
        m_journey.Close();
        return;
    }
    EXPECT_EQ(CQLImageCodec::GetBitsPerSample(copy.c_str()), 8);
    CQLImage saved;
    ASSERT_EQ(CQLImageCodec().LoadFile(copy.c_str(), &saved), 1);
    UINT w = 0, h = 0;
    saved.GetSize(&w, &h);
    ASSERT_EQ(w, UINT(kWidth));
    ASSERT_EQ(h, UINT(kHeight));
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const BYTE* p = saved.GetBuffer(x, y);
            // B, G, R, A from R, G, B, A samples.
            for (int k = 0; k < 4; ++k) {
                const int sample = k == 3 ? 3 : 2 - k;
                const int expected = sample == 3 && !c.alpha
                                         ? 255
                                         : static_cast<int>(std::lround(oddpictures::Sample16(x, y, sample) * 255.0 /
                                                                        65535.0));
                worst = std::max(worst, std::abs(p[k] - expected));
            }
        }
    EXPECT_EQ(worst, 0) << "every sample the nearest 8-bit value of its 16";
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Depths, EditorSaveKindJourneyDeep, ::testing::ValuesIn(kDeep),
                         [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// ---- long paths ----

struct RoadCase {
    const char* name;
    UINT mode;
    const char* file;
    const char* kind;
    friend std::ostream& operator<<(std::ostream& os, const RoadCase& c) { return os << c.name; }
};
const RoadCase kRoads[] = {
    {"Custom", ID_SAVE_CUSTOM, "copy.png", "PNG"},
    {"NextEditing", ID_SAVE_EDIT, "copy.tif", "TIFF"},
    {"Print", ID_SAVE_PRINT, "copy.jpg", "JPEG"},
    {"Web", ID_SAVE_WEB, "copy.jpg", "JPEG"},
};

class EditorSaveKindJourneyLongPath : public EditorSaveKindJourney,
                                       public ::testing::WithParamInterface<RoadCase> {};

// Every save mode writes to a path of 300 characters, as opening and Save
// back take it.
TEST_P(EditorSaveKindJourneyLongPath, EverySaveModeTakesThreeHundredCharacters)
{
    const RoadCase& c = GetParam();
    const std::string photo = exiftest::SavePhoto(m_photos + "photo.jpg");
    std::string folder = m_photos + "out";
    while (folder.size() < 300 - 1 - std::string(c.file).size())
        folder += "/" + std::string(std::min<std::size_t>(60, 300 - folder.size()), 'd');
    fs::create_directories(folder);
    const std::string target = folder + "/" + c.file;
    ASSERT_GE(target.size(), 300u);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    if (c.mode == ID_SAVE_PRINT)
        m_journey.OnDialog("Save for print", [](journey::DialogDriver& d) { d.Ok(); });
    if (c.mode == ID_SAVE_WEB)
        m_journey.OnDialog("Jpeg Slimming", [](journey::DialogDriver& d) {
            ASSERT_TRUE(d.journey().WaitIdle());
            d.Ok();
            ASSERT_TRUE(d.journey().WaitIdle());
            if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
                d.Cancel();
        });
    m_journey.OnFileDialog({target});
    SaveBy(c.mode);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(KindOf(target), c.kind);
    for (const journey::ShownMessage& shown : m_journey.Messages())
        ADD_FAILURE() << "said: " << shown.text;
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, EditorSaveKindJourneyLongPath, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// ---- Edit EXIF data ----

struct ShutterCase {
    const char* name;
    const char* typed;  // NULL: the box as the dialog filled it
    friend std::ostream& operator<<(std::ostream& os, const ShutterCase& c) { return os << c.name; }
};
const ShutterCase kShutters[] = {{"AsFilled", nullptr}, {"Emptied", ""}, {"Zero", "0"}};

class EditorSaveKindJourneyExif : public EditorSaveKindJourney, public ::testing::WithParamInterface<ShutterCase> {};

// Image > "Add/Edit Image Propertys..." on a photo with no shutter speed:
// the box shows it unknown, OK takes an author change with the box as it is
// (or emptied), and Save back writes the artist and no exposure item the
// photo did not have.
TEST_P(EditorSaveKindJourneyExif, AnUnknownShutterSpeedIsAcceptedAndNotWritten)
{
    if (!exiftest::HasExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const ShutterCase& c = GetParam();
    const std::string photo = exiftest::JpegWithExif(m_photos + "photo.jpg", {exiftest::Text(271, "Maker")});
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    std::string shown;
    m_journey.OnDialog("Edit EXIF data", [&](journey::DialogDriver& d) {
        shown = d.Text(IDC_EXIF_SHUTTER);
        if (c.typed)
            d.Type(IDC_EXIF_SHUTTER, c.typed);
        d.Type(IDC_EXIF_AUTHOR, "Ann Lee");
        d.Ok();
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    });
    ASSERT_TRUE(m_journey.Menu(editorjourney::kEditExifCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(shown, "0.000000");
    for (const journey::ShownMessage& said : m_journey.Messages())
        ADD_FAILURE() << "said: " << said.text;
    EXPECT_STREQ(thePhotoDocument.m_exif.GetFields().artist, "Ann Lee") << "the change was taken";

    editorjourney::AnswerSaveBack(m_journey);
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    const exiftest::ExifToolReport report = exiftest::ExifToolReports({photo})[0];
    ASSERT_TRUE(report.count("IFD0:Artist")) << "the author was written";
    EXPECT_EQ(report.at("IFD0:Artist"), std::vector<std::string>{"\"Ann Lee\""});
    EXPECT_EQ(report.count("ExifIFD:ExposureTime"), 0u);
    EXPECT_EQ(report.count("ExifIFD:ShutterSpeedValue"), 0u);
    EXPECT_EQ(report.count("IFD0:Make"), 1u) << "the photo's own items stay";
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Boxes, EditorSaveKindJourneyExif, ::testing::ValuesIn(kShutters),
                         [](const ::testing::TestParamInfo<ShutterCase>& info) { return std::string(info.param.name); });

}  // namespace
