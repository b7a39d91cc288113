// Objects placed over a photo with its own transparency (a text, a picture
// from a file or from the clipboard): the pixels they cover become as
// opaque as they cover them in the file saved after, in every layer mode,
// and undo gives the photo's alpha back.
#include "editor/retouch/InsTextPage.h"
#include "editor/retouch/LayerPage.h"
#include "editor/retouch/OverlaySheet.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/tests/Journey.h"

#include "EditorJourneySupport.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include <string>

namespace {

constexpr int kOverlayPhotoWidth = 128, kOverlayPhotoHeight = 64;
constexpr int kFaint = 60;
constexpr int kPictureSide = 16;  // fits the photo: placed at its top-left corner
const QRgb kGrey = qRgb(100, 110, 120);
const QRgb kWhite = qRgb(255, 255, 255);

// Grey, faint but for its right quarter.
QImage Photo()
{
    QImage photo(kOverlayPhotoWidth, kOverlayPhotoHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kOverlayPhotoHeight; ++y)
        for (int x = 0; x < kOverlayPhotoWidth; ++x)
            photo.setPixel(x, y, (kGrey & 0xFFFFFF) | static_cast<QRgb>(x < kOverlayPhotoWidth * 3 / 4 ? kFaint : 255) << 24);
    return photo;
}

QImage WhitePicture()
{
    QImage picture(kPictureSide, kPictureSide, QImage::Format_RGB32);
    picture.fill(kWhite);
    return picture;
}

// How the object comes onto the photo: the command, the sheet it opens and
// the step it makes.
struct Placing {
    const char* name;
    const char* caption;
    void (*start)(journey::Journey& j, const std::string& picture);
    bool isText;
    const char* step;
    friend std::ostream& operator<<(std::ostream& os, const Placing& placing) { return os << placing.name; }
};

const Placing kPlacings[] = {
    {"InsertText", "Insert Text",
     [](journey::Journey& j, const std::string&) { j.Command(editorjourney::kInsertTextCommand); }, true, "Insert Text"},
    {"InsertImage", "Insert Image",
     [](journey::Journey& j, const std::string& picture) {
         j.OnFileDialog({picture});
         j.Command(editorjourney::kInsertImageCommand);
     },
     false, "Insert Image"},
    {"Paste", "Paste Image",
     [](journey::Journey& j, const std::string&) {
         QApplication::clipboard()->setImage(WhitePicture());  // as another program copies it
         ASSERT_TRUE(j.Menu(editorjourney::kPasteCommand));
     },
     false, "Paste"},
};
const Placing& kInsertImage = kPlacings[1];

class EditorOverlayJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_picture = m_journey.Home() + "white.png";
        ASSERT_TRUE(WhitePicture().save(QString::fromStdString(m_picture)));
        const std::string photo = m_journey.Home() + "faint.png";
        ASSERT_TRUE(Photo().save(QString::fromStdString(photo)));
        ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
        ASSERT_TRUE(thePhotoDocument.m_ownAlpha);
    }

    // The object placed in this layer mode (white text, or the white picture), and OK.
    void Place(const Placing& placing, int mode)
    {
        m_journey.OnDialog(placing.caption, [this, mode, &placing](journey::DialogDriver& d) {
            auto* sheet = dynamic_cast<COverlaySheet*>(d.Dialog());
            ASSERT_NE(sheet, nullptr);
            if (placing.isText)
                journey::DialogDriver(m_journey, sheet->GetPage(0)).Type(IDC_TEXT_EDIT, "Hello");
            for (int page = 0; page < 4 && sheet->GetActivePage() != &sheet->layerPage; ++page)
                m_journey.Key(Qt::Key_Tab, Qt::ControlModifier);
            ASSERT_EQ(sheet->GetActivePage(), &sheet->layerPage);
            journey::DialogDriver(m_journey, &sheet->layerPage).Choose(IDC_LAYER_MODE, mode);
            m_journey.WaitUntil([sheet] { return !sheet->IsRendering(); }, "the merge");
            d.Ok();
        });
        placing.start(m_journey, m_picture);
        m_journey.ExpectAllAnswered();
    }

    // The photo saved as a PNG, as another program reads it.
    QImage Saved()
    {
        const std::string path = m_journey.Home() + "saved" + std::to_string(m_saves++) + ".png";
        m_journey.OnDialog("select save mode", [](journey::DialogDriver& d) { d.Click(ID_SAVE_CUSTOM); });
        m_journey.OnFileDialog({path});
        m_journey.Menu(editorjourney::kSaveCommand);
        m_journey.ExpectAllAnswered();
        return QImage(QString::fromStdString(path), "PNG").convertToFormat(QImage::Format_ARGB32);
    }

    journey::Journey m_journey;
    std::string m_picture;
    int m_saves = 0;
};

class EditorOverlayPlacings : public EditorOverlayJourney, public ::testing::WithParamInterface<Placing> {};

// Normal mode: opaque content is opaque in the file, nothing became more
// transparent; undone, the file has the photo's alpha again.
TEST_P(EditorOverlayPlacings, CoveredPixelsBecomeOpaqueAndUndoGivesTheAlphaBack)
{
    const QImage photo = Photo();
    Place(GetParam(), 0);
    EXPECT_EQ(editorjourney::StepNames(), std::string("Open File,") + GetParam().step);
    const QImage placed = Saved();
    ASSERT_EQ(placed.size(), photo.size());
    int white = 0, faint = 0, lighter = 0;
    for (int y = 0; y < kOverlayPhotoHeight; ++y)
        for (int x = 0; x < kOverlayPhotoWidth; ++x) {
            const QRgb was = photo.pixel(x, y), now = placed.pixel(x, y);
            lighter += qAlpha(now) < qAlpha(was);
            if ((now & 0xFFFFFF) == (kWhite & 0xFFFFFF) && qAlpha(was) == kFaint) {
                ++white;
                faint += qAlpha(now) != 255;
            }
        }
    EXPECT_GE(white, GetParam().isText ? 20 : kPictureSide * kPictureSide) << "white over the faint part";
    EXPECT_EQ(faint, 0) << "of " << white << " white pixels not opaque";
    EXPECT_EQ(lighter, 0) << "pixels made more transparent";

    m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Saved() == photo) << "undone";
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Placings, EditorOverlayPlacings, ::testing::ValuesIn(kPlacings),
                         [](const ::testing::TestParamInfo<Placing>& info) { return std::string(info.param.name); });

// The white picture in each layer mode: where it is drawn ("Dark only" drops
// a picture lighter than the photo) the file is opaque; elsewhere, and after
// undo, the photo's alpha is as it was.
TEST_F(EditorOverlayJourney, EveryLayerModeMakesWhatItDrawsOpaque)
{
    const QImage photo = Photo();
    constexpr int kDarkOnly = 3, kModes = 9;
    for (int mode = 0; mode < kModes; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Place(kInsertImage, mode);
        const QImage placed = Saved();
        ASSERT_EQ(placed.size(), photo.size());
        int wrong = 0;
        for (int y = 0; y < kOverlayPhotoHeight; ++y)
            for (int x = 0; x < kOverlayPhotoWidth; ++x) {
                const bool drawn = mode != kDarkOnly && x < kPictureSide && y < kPictureSide;
                const int want = drawn ? 255 : qAlpha(photo.pixel(x, y));
                if (qAlpha(placed.pixel(x, y)) != want && wrong++ < 3)
                    ADD_FAILURE() << "alpha " << qAlpha(placed.pixel(x, y)) << " at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Saved() == photo) << "undone";
    }
    m_journey.Close();
}

}  // namespace
