// Saving over what is on disk: a photo that another program wrote, replaced
// or removed after the editor opened it is asked about before it is written
// over, and a photo of 16 bits a sample is never written back with 8.
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/codec/tests/OddPictures.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kFlipCommand = 32787;
constexpr char kChanged[] = "has changed on disk since it was opened";
constexpr char kGone[] = "has been moved or deleted since it was opened";
constexpr char kLosesDepth[] = "Save back may lose some infomations";
constexpr char kEightBitsWarning[] = "The new file will have 8 bits per sample; the original keeps its 16.";

// A small picture whose pixels tell which program made it.
void MakeSeededPicture(CQLImage& image, int seed)
{
    image.Create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            BYTE* p = image.GetBuffer(x, y);
            p[0] = static_cast<BYTE>(x * 5 + seed);
            p[1] = static_cast<BYTE>(y * 7 + seed * 3);
            p[2] = static_cast<BYTE>((x * y + seed) % 251);
            p[3] = 255;
        }
}

std::string WriteSeededPicture(const std::string& path, int seed)
{
    CQLImage image;
    MakeSeededPicture(image, seed);
    EXPECT_EQ(CQLImageCodec().SaveFile(path.c_str(), &image), 1);
    return path;
}

// The pixels of a file as the editor reads them.
std::vector<BYTE> PixelsOf(const std::string& path)
{
    CQLImage image;
    if (!CQLImageCodec().LoadFile(path.c_str(), &image))
        return {};
    const BYTE* bytes = image.GetBuffer(0, 0);
    return {bytes, bytes + image.GetAreaByteSize()};
}

std::vector<BYTE> PixelsOf(const CQLImage& image)
{
    const BYTE* bytes = image.GetBuffer(0, 0);
    return {bytes, bytes + image.GetAreaByteSize()};
}

// What another program does to the photo while the editor has it open.
enum class Other { Replaces, WritesInPlace, Removes };

// Where the other program makes its file first: a name of the same kind.
std::string Aside(const std::string& path)
{
    const fs::path p(path);
    return (p.parent_path() / ("new-" + p.filename().string())).string();
}

// The other program's photo at path (none when it removed it): its bytes.
std::vector<BYTE> OtherProgram(Other what, const std::string& path)
{
    if (what == Other::Removes) {
        fs::remove(path);
        return {};
    }
    if (what == Other::Replaces) {
        // As a careful program saves: a whole new file renamed over the old.
        const std::string aside = Aside(path);
        WriteSeededPicture(aside, 90);
        fs::rename(aside, path);
    } else {
        // Same size, same file, other pixels: only the content and its time tell.
        const std::vector<BYTE> was = exiftest::FileBytes(path);
        const std::string aside = Aside(path);
        WriteSeededPicture(aside, 90);
        std::vector<BYTE> bytes = exiftest::FileBytes(aside);
        fs::remove(aside);
        if (bytes.size() != was.size())
            bytes.resize(was.size(), 0);
        FILE* file = std::fopen(path.c_str(), "r+b");
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    return exiftest::FileBytes(path);
}

class EditorDiskJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photos = m_journey.Home() + "photos/";
        fs::create_directories(m_photos);
    }

    void SaveBack()
    {
        editorjourney::AnswerSaveBack(m_journey);
        m_journey.Menu(editorjourney::kSaveCommand);
    }

    // The last message shown asked about path as changed (or gone), No by default.
    void ExpectAskedAbout(const std::string& path, bool gone)
    {
        ASSERT_EQ(DiskQuestions(), 1);
        const auto asked = *std::find_if(m_journey.Messages().begin(), m_journey.Messages().end(), [](const auto& m) {
            return m.text.find(kChanged) != std::string::npos || m.text.find(kGone) != std::string::npos;
        });
        EXPECT_EQ(asked.text.rfind(path + "\n", 0), 0u) << asked.text;
        EXPECT_NE(asked.text.find(gone ? kGone : kChanged), std::string::npos) << asked.text;
        EXPECT_EQ(asked.type & MB_DEFMASK, MB_DEFBUTTON2) << "No is the default";
    }

    // How many times the user was asked about a file changed on disk.
    int DiskQuestions() const
    {
        int n = 0;
        for (const journey::ShownMessage& shown : m_journey.Messages())
            n += shown.text.find(kChanged) != std::string::npos || shown.text.find(kGone) != std::string::npos;
        return n;
    }

    journey::Journey m_journey;
    std::string m_photos;
};

struct DiskChange {
    const char* name;
    Other what;
    // Named, not dumped: ctest lists the cases by what gtest prints of them.
    friend std::ostream& operator<<(std::ostream& os, const DiskChange& change) { return os << change.name; }
};
const DiskChange kChanges[] = {
    {"Replaced", Other::Replaces}, {"WrittenInPlace", Other::WritesInPlace}, {"Removed", Other::Removes}};

class EditorDiskJourneyChange : public EditorDiskJourney, public ::testing::WithParamInterface<DiskChange> {};

// Save back of a photo that another program wrote after it was opened: the
// user is asked, naming the file; No leaves the other program's file byte
// for byte, Yes writes the photo; a second save asks nothing more.
TEST_P(EditorDiskJourneyChange, SaveBackAsksAndNoKeepsTheOtherProgramsFile)
{
    const bool gone = GetParam().what == Other::Removes;
    const std::string photo = WriteSeededPicture(m_photos + "p.png", 10);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    const std::vector<BYTE> others = OtherProgram(GetParam().what, photo);

    m_journey.OnMessage(IDNO, gone ? kGone : kChanged);
    SaveBack();
    m_journey.ExpectAllAnswered();
    ExpectAskedAbout(photo, gone);
    if (gone)
        EXPECT_FALSE(fs::exists(photo));
    else
        EXPECT_TRUE(exiftest::FileBytes(photo) == others) << "the other program's file is as it left it";
    EXPECT_TRUE(thePhotoDocument.m_history.IsModified());

    m_journey.OnMessage(IDYES, gone ? kGone : kChanged);
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(PixelsOf(photo), PixelsOf(thePhotoDocument.m_image)) << "the photo is written";

    const int asked = DiskQuestions();
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(DiskQuestions(), asked) << "the editor's own save is not another program's";
    EXPECT_EQ(PixelsOf(photo), PixelsOf(thePhotoDocument.m_image));
    m_journey.Close();
}

// PgDown's save of a photo that another program wrote after it was opened:
// asked; No stays on the photo and leaves the file; Yes writes it and goes on.
TEST_P(EditorDiskJourneyChange, PgDownSaveAsksAndNoStaysOnThePhoto)
{
    const bool gone = GetParam().what == Other::Removes;
    // PgDown steps through the folder's JPEG, TIFF, BMP and TGA files.
    const std::string a = WriteSeededPicture(m_photos + "a.tif", 10);
    const std::string b = WriteSeededPicture(m_photos + "b.tif", 50);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {a}), nullptr);
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    const std::vector<BYTE> others = OtherProgram(GetParam().what, a);

    m_journey.OnDialog("Warning", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDNO, gone ? kGone : kChanged);
    m_journey.Key(Qt::Key_PageDown);
    m_journey.ExpectAllAnswered();
    ExpectAskedAbout(a, gone);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), a) << "the photo stays";
    if (gone)
        EXPECT_FALSE(fs::exists(a));
    else
        EXPECT_TRUE(exiftest::FileBytes(a) == others);

    CQLImage flipped;
    ASSERT_TRUE(flipped.DuplicateFrom(&thePhotoDocument.m_image));
    m_journey.OnDialog("Warning", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDYES, gone ? kGone : kChanged);
    m_journey.Key(Qt::Key_PageDown);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(std::string(thePhotoDocument.m_path), b);
    EXPECT_EQ(PixelsOf(a), PixelsOf(flipped));
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Changes, EditorDiskJourneyChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<DiskChange>& info) { return std::string(info.param.name); });

// Save as onto the very file the photo was opened from, which another
// program replaced meanwhile, by Custom saving and by Save for web: asked
// too, and No leaves the other program's file.
TEST_F(EditorDiskJourney, SaveAsOntoTheChangedPhotoAsks)
{
    const std::string photo = WriteSeededPicture(m_photos + "p.jpg", 10);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    const std::vector<BYTE> others = OtherProgram(Other::Replaces, photo);
    // What stays open after the refused save is closed by the user.
    auto closeIfOpen = [](journey::DialogDriver& d) {
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    };

    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        d.Click(ID_SAVE_CUSTOM);
        closeIfOpen(d);
    });
    m_journey.OnFileDialog({photo});
    m_journey.OnMessage(IDYES, "already exists");
    m_journey.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDNO, kChanged);
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    ExpectAskedAbout(photo, false);
    EXPECT_TRUE(exiftest::FileBytes(photo) == others) << "Custom saving";

    m_journey.OnDialog("select save mode", [&](journey::DialogDriver& d) {
        d.Click(ID_SAVE_WEB);
        closeIfOpen(d);
    });
    m_journey.OnDialog("Jpeg Slimming", [&](journey::DialogDriver& d) {
        ASSERT_TRUE(d.journey().WaitIdle());
        d.Ok();
        ASSERT_TRUE(d.journey().WaitIdle());
        closeIfOpen(d);
    });
    m_journey.OnFileDialog({photo});
    m_journey.OnMessage(IDYES, "already exists");
    m_journey.OnMessage(IDNO, kChanged);
    m_journey.Menu(editorjourney::kSaveCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(DiskQuestions(), 2);
    EXPECT_TRUE(exiftest::FileBytes(photo) == others) << "Save for web";

    m_journey.OnMessage(IDNO, "save it before close");
    m_journey.Close();
}

struct DeepPhoto {
    const char* name;
    const char* file;
    bool alpha;
    friend std::ostream& operator<<(std::ostream& os, const DeepPhoto& photo) { return os << photo.name; }
};
const DeepPhoto kDeepPhotos[] = {
    {"Png", "deep.png", false}, {"PngWithAlpha", "deep.png", true}, {"Tiff", "deep.tif", false},
    {"TiffWithAlpha", "deep.tif", true}};

class EditorDiskJourneyDeep : public EditorDiskJourney, public ::testing::WithParamInterface<DeepPhoto> {};
// PgDown steps through TIFF files, not PNG.
class EditorDiskJourneyDeepNext : public EditorDiskJourneyDeep {};

// Save back of a photo of 16 bits a sample, flipped: refused with the
// message for a save that would lose information, and Custom saving offered
// in its place, which says the copy gets 8; the photo's file keeps every byte.
TEST_P(EditorDiskJourneyDeep, SaveBackIsRefusedAndSaveAsOffered)
{
    const std::string photo = m_photos + GetParam().file;
    ASSERT_TRUE(oddpictures::Write16BitPicture(photo, 40, 30, GetParam().alpha));
    const std::vector<BYTE> before = exiftest::FileBytes(photo);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    const std::string copy = m_photos + "copy" + fs::path(photo).extension().string();
    m_journey.OnMessage(IDOK, kLosesDepth);
    m_journey.OnFileDialog({copy});
    m_journey.OnMessage(IDOK, kEightBitsWarning);
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(exiftest::FileBytes(photo) == before) << "not written at 8 bits";
    EXPECT_EQ(PixelsOf(copy), PixelsOf(thePhotoDocument.ImageToSave())) << "saved as the user chose";
    EXPECT_FALSE(thePhotoDocument.m_history.IsModified());
    m_journey.Close();
}

// PgDown's save of such a photo: the same message and Custom saving; the
// photo's file keeps every byte and the editor goes on once it is saved.
TEST_P(EditorDiskJourneyDeepNext, PgDownSaveIsRefusedAndSaveAsOffered)
{
    const std::string photo = m_photos + GetParam().file;
    ASSERT_TRUE(oddpictures::Write16BitPicture(photo, 40, 30, GetParam().alpha));
    const std::string next = WriteSeededPicture(m_photos + "next.tif", 50);
    const std::vector<BYTE> before = exiftest::FileBytes(photo);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    ASSERT_TRUE(m_journey.Menu(kFlipCommand));
    CQLImage flipped;
    ASSERT_TRUE(flipped.DuplicateFrom(&thePhotoDocument.ImageToSave()));
    const std::string copy = m_photos + "copy" + fs::path(photo).extension().string();

    m_journey.OnDialog("Warning", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDOK, kLosesDepth);
    m_journey.OnFileDialog({});
    m_journey.Key(Qt::Key_PageDown);
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(exiftest::FileBytes(photo) == before) << "not written at 8 bits";
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photo) << "nothing saved: the photo stays";

    m_journey.OnDialog("Warning", [](journey::DialogDriver& d) { d.Ok(); });
    m_journey.OnMessage(IDOK, kLosesDepth);
    m_journey.OnFileDialog({copy});
    m_journey.OnMessage(IDOK, kEightBitsWarning);
    m_journey.Key(Qt::Key_PageDown);
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(exiftest::FileBytes(photo) == before);
    EXPECT_EQ(PixelsOf(copy), PixelsOf(flipped));
    EXPECT_EQ(std::string(thePhotoDocument.m_path), next);
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Depths, EditorDiskJourneyDeep, ::testing::ValuesIn(kDeepPhotos),
                         [](const ::testing::TestParamInfo<DeepPhoto>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Depths, EditorDiskJourneyDeepNext, ::testing::ValuesIn(kDeepPhotos + 2, kDeepPhotos + 4),
                         [](const ::testing::TestParamInfo<DeepPhoto>& info) { return std::string(info.param.name); });

}  // namespace
