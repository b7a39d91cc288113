// Printing as the album's user meets it: photos selected, File > Print, a
// PDF chosen as the printer, the wizard worked page by page, and the pages
// looked at in the file it wrote.
#include "album/tools/PrintPage2.h"
#include "album/tools/PrintPage3.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "album/shell/tests/ShelfJourneySupport.h"
#include "editor/shell/tests/PrintTestSupport.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/PropertySheet.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using shelftools::ShelfToolsJourney;

namespace {

constexpr UINT kPrintCommand = 57607;
constexpr int kPrintDpi = 100;

struct Photo {
    const char* name;
    DWORD colour;
};
const Photo kPhotos[] = {{"a_red.jpg", printtest::Colour(220, 30, 30)},
                         {"b_green.jpg", printtest::Colour(30, 200, 30)},
                         {"c_blue.jpg", printtest::Colour(30, 30, 220)}};

class ShelfPrintJourney : public ShelfToolsJourney {
protected:
    // Three photos of one colour each, of the aspect of a 1/8 A4 print,
    // all selected in the album.
    void StartWithPhotos()
    {
        for (const Photo& p : kPhotos)
            ASSERT_TRUE(printtest::WritePhoto(Album() + p.name, 140, 104, p.colour));
        Open(kPhotos[0].name, std::size(kPhotos));
        ClickPhoto(0, true);
    }
    // File > Print into pdf: the same size for all, "1/8 A4" three times
    // each (or copies), one photo a page ("Normal mode", or the mode's
    // button), Finish. The progress shown when the run is over; statuses
    // gets the status line as each printed page ends.
    int Print(const std::string& pdf, const char* copies = "3", UINT mode = 1029,
              std::vector<std::string>* statuses = nullptr)
    {
        qlafx::PrinterChoice choice = printtest::PdfPrinter(pdf, DMPAPER_A4, kPrintDpi);
        choice.orientation = m_orientation;
        m_journey.OnDialog("Print Setup", [choice](journey::DialogDriver& d) {
            qlafx::AnswerPrintDialog(*static_cast<CPrintDialog*>(d.Dialog()), choice);
            d.m_result = IDOK;
        });
        int progress = -1;
        // The wizard, which has no caption of its own: its title bar names
        // the page shown.
        m_journey.OnDialog("", [&](journey::DialogDriver& d) {
            auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
            ASSERT_NE(sheet, nullptr);
            const auto page = [&] { return journey::DialogDriver(m_journey, sheet->GetActivePage()); };
            const auto title = [&] {
                CString text;
                sheet->GetWindowText(text);
                return std::string(text.GetString());
            };
            ASSERT_EQ(sheet->GetActivePage()->m_nIDTemplate, 184u);
            EXPECT_EQ(title(), "Print photos");
            page().Check(1051, true); // one size for all
            d.Click(ID_WIZNEXT);
            ASSERT_EQ(sheet->GetActivePage()->m_nIDTemplate, 185u);
            EXPECT_EQ(title(), "Set the print size and number of copies");
            page().Choose(1083, m_sizeRow);
            page().Type(1027, copies);
            if (m_onSizePage)
                m_onSizePage(*sheet);
            d.Click(ID_WIZNEXT);
            ASSERT_EQ(sheet->GetActivePage()->m_nIDTemplate, 187u);
            EXPECT_EQ(title(), "How to arrange photos?");
            page().Check(mode, true);
            if (statuses)
                dynamic_cast<shelf::CPrintPage3&>(*sheet->GetActivePage()).m_pageDone = [statuses, sheet](int) {
                    CString status;
                    sheet->GetActivePage()->GetDlgItemText(1011, status);
                    statuses->push_back(status.GetString());
                };
            d.Click(ID_WIZFINISH);
            progress = static_cast<int>(::SendMessage(page().Item(1086), PBM_GETPOS, 0, 0));
        });
        EXPECT_TRUE(m_journey.Menu(kPrintCommand));
        m_journey.ExpectAllAnswered();
        return progress;
    }
    short m_orientation = DMORIENT_PORTRAIT;
    int m_sizeRow = 4; // "1/8 A4"
    // Called on the size page once its size and copies are set.
    std::function<void(CPropertySheet& sheet)> m_onSizePage;
    void ExpectPrintedUpright(int storedWidth, int storedHeight);
};

// How many pixels of the page are of each photo's colour.
std::vector<int> PixelsOfPhotos(const QImage& picture)
{
    const QImage page = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<int> counts(std::size(kPhotos));
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            for (std::size_t i = 0; i < counts.size(); ++i)
                counts[i] += printtest::Near(line[x], kPhotos[i].colour, 40);
    }
    return counts;
}

// Each page of the PDF holds the three copies of one photo and nothing of
// the others.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintPutsTheCopiesOfEachPhotoOnItsPage)
{
    StartWithPhotos();
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    EXPECT_EQ(Print(pdf), 100);
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    const printtest::PdfContents contents = printtest::ReadPdf(pdf);
    ASSERT_EQ(contents.pages, 3);
    ASSERT_EQ(contents.images.size(), 3u);
    // A 3.5 x 2.6 in cell at the page's resolution.
    const int cell = static_cast<int>(3.5 * kPrintDpi) * static_cast<int>(2.6 * kPrintDpi);
    for (std::size_t page = 0; page < 3; ++page) {
        const std::vector<int> counts = PixelsOfPhotos(contents.images[page]);
        for (std::size_t photo = 0; photo < 3; ++photo) {
            const int shown = counts[photo];
            if (photo == page) {
                EXPECT_NEAR(shown, 3 * cell, 3 * cell / 10) << "page " << page + 1 << " shows three copies of "
                                                            << kPhotos[photo].name;
            } else {
                EXPECT_EQ(shown, 0) << "page " << page + 1 << " shows " << kPhotos[photo].name;
            }
        }
    }
}

// A file that cannot be written is told, naming the photos not printed;
// no file is left and the run does not end as printed.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintIntoAnUnwritableFileSaysSo)
{
    StartWithPhotos();
    const std::string blocked = m_journey.Folder() + "blocked";
    std::ofstream(blocked) << "a file, not a folder";
    m_journey.OnMessage(IDOK, "Error occurs when print file");
    EXPECT_NE(Print(blocked + "/pages.pdf"), 100);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    std::string expected;
    for (const Photo& p : kPhotos)
        expected += (expected.empty() ? "" : "\n") + ("Error occurs when print file " + m_album + p.name + ".");
    EXPECT_EQ(MessageText(0), expected);
    EXPECT_EQ(m_journey.Messages()[0].caption, "Print");
    EXPECT_FALSE(fs::exists(blocked + "/pages.pdf"));
}

// Photos that cannot be read among those selected are told in one message
// before anything is printed; printing the rest gives no blank page, and
// the progress names each copy it prints.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintLeavesOutUnreadablePhotosAfterAsking)
{
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(printtest::WritePhoto(Album() + kPhotos[i].name, 140, 104, kPhotos[i].colour));
    std::ofstream(Album() + "notes.jpg") << "a note, not a photo";
    std::ofstream(Album() + "zero.jpg");
    Open(kPhotos[0].name, 4);
    ClickPhoto(0, true);
    m_journey.OnMessage(IDYES, "can not be read");
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    std::vector<std::string> statuses;
    EXPECT_EQ(Print(pdf, "2", 1030, &statuses), 100);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0), "These photos can not be read and are left out:\n" + m_album +
                                  "notes.jpg: not a photo this program can read, or damaged\n" + m_album +
                                  "zero.jpg: the file is empty\n\nPrint the other photos?");
    const printtest::PdfContents contents = printtest::ReadPdf(pdf);
    ASSERT_EQ(contents.pages, 4) << "one page for each copy of a good photo";
    ASSERT_EQ(contents.images.size(), 4u);
    for (std::size_t page = 0; page < 4; ++page)
        EXPECT_GT(PixelsOfPhotos(contents.images[page])[page / 2], 0) << "page " << page + 1;
    ASSERT_EQ(statuses.size(), 4u);
    for (std::size_t page = 0; page < 4; ++page)
        EXPECT_EQ(statuses[page], "Page " + std::to_string(page + 1) + " : " + m_album + kPhotos[page / 2].name +
                                      " - Copy " + std::to_string(page % 2 + 1));
}

// Stopping there prints nothing, and so does a selection of which nothing
// can be read, which is told so.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintStopsWhenTheUserSaysNo)
{
    ASSERT_TRUE(printtest::WritePhoto(Album() + kPhotos[0].name, 140, 104, kPhotos[0].colour));
    std::ofstream(Album() + "zero.jpg");
    Open(kPhotos[0].name, 2);
    ClickPhoto(0, true);
    m_journey.OnMessage(IDNO, "can not be read");
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    EXPECT_NE(Print(pdf, "1", 1030), 100);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(printtest::ReadPdf(pdf).images.size(), 0u);
}

// Ctrl+A over an album's subfolders and photos, then File > Print: the
// photos are printed, each on its page, and the folders are left out.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintOfPhotosAndFoldersSelectedPrintsThePhotos)
{
    for (const char* folder : {"Family", "Travel"})
        fs::create_directories(Album() + folder);
    for (const Photo& p : kPhotos)
        ASSERT_TRUE(printtest::WritePhoto(Album() + p.name, 140, 104, p.colour));
    Open(kPhotos[0].name, std::size(kPhotos) + 2);
    ASSERT_TRUE(shelfjourney::SelectAllByKeys(m_journey, List()));
    ASSERT_EQ(List().GetSelectedCount(), static_cast<int>(std::size(kPhotos)) + 2);
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    EXPECT_EQ(Print(pdf, "1"), 100);
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    const printtest::PdfContents contents = printtest::ReadPdf(pdf);
    ASSERT_EQ(contents.images.size(), std::size(kPhotos));
    for (std::size_t page = 0; page < contents.images.size(); ++page)
        EXPECT_GT(PixelsOfPhotos(contents.images[page])[page], 0) << "page " << page + 1 << " shows " << kPhotos[page].name;
}

TEST_F(ShelfPrintJourney, ShelfJourneyPrintOfNothingReadableSaysSo)
{
    std::ofstream(Album() + "zero.jpg");
    std::ofstream(Album() + "notes.jpg") << "a note, not a photo";
    Open("notes.jpg", 2);
    ClickPhoto(0, true);
    m_journey.OnMessage(IDOK, "None of the photos can be read");
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    EXPECT_NE(Print(pdf, "1", 1030), 100);
    ASSERT_EQ(m_journey.Messages().size(), 1u);
    EXPECT_EQ(MessageText(0), "None of the photos can be read, nothing is printed:\n" + m_album +
                                  "notes.jpg: not a photo this program can read, or damaged\n" + m_album +
                                  "zero.jpg: the file is empty");
    EXPECT_EQ(printtest::ReadPdf(pdf).images.size(), 0u);
}

// A photo stored a quarter turn to the left of upright (orientation 6),
// printed "1/4 A4" alone on a page whose quarter has the photo's upright
// shape: the page shows it as it stands, its red top above its blue
// bottom.
void ShelfPrintJourney::ExpectPrintedUpright(int storedWidth, int storedHeight)
{
    const DWORD red = printtest::Colour(220, 30, 30), blue = printtest::Colour(30, 30, 220);
    CQLImage stored;
    printtest::Fill(&stored, storedWidth, storedHeight, blue);
    for (int y = 0; y < storedHeight; ++y)
        for (int x = 0; x < storedWidth / 2; ++x)
            std::memcpy(stored.GetBuffer(x, y), &red, 4);
    const std::string photo = Album() + "turned.jpg";
    ASSERT_TRUE(CQLImageCodec().SaveJpegFile(photo.c_str(), &stored, 95, 72));
    exiftest::AddExif(photo, {exiftest::Short(274, 6)});
    Open("turned.jpg", 1);
    ClickPhoto(0, true);
    const std::string pdf = m_journey.Folder() + "page.pdf";
    m_sizeRow = 3;
    EXPECT_EQ(Print(pdf, "1"), 100);
    const printtest::PdfContents contents = printtest::ReadPdf(pdf);
    ASSERT_EQ(contents.images.size(), 1u);
    const QImage page = contents.images[0].convertToFormat(QImage::Format_RGB32);
    // The middles of the red and of the blue pixels.
    double sum[2][2] = {}, count[2] = {};
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            for (int i = 0; i < 2; ++i)
                if (printtest::Near(line[x], i == 0 ? red : blue, 40)) {
                    sum[i][0] += x;
                    sum[i][1] += y;
                    ++count[i];
                }
    }
    ASSERT_GT(count[0], 0);
    ASSERT_GT(count[1], 0);
    EXPECT_LT(sum[0][1] / count[0], sum[1][1] / count[1]) << "red above blue";
    EXPECT_NEAR(sum[0][0] / count[0], sum[1][0] / count[1], page.width() / 50.0) << "one above the other";
}

// Where the pixels of one colour lie in a picture.
struct Spot {
    int count = 0;
    QRect box;
    double x = 0, y = 0; // their middle
};
Spot SpotOf(const QImage& picture, DWORD colour, int tolerance = 40)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    Spot spot;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (printtest::Near(line[x], colour, tolerance)) {
                ++spot.count;
                spot.box |= QRect(x, y, 1, 1);
                spot.x += x;
                spot.y += y;
            }
    }
    if (spot.count) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

// A photo of two colours, the first on the first half of its width (or,
// tall, of its height); orientation 6 when turned.
bool WriteHalves(const std::string& path, int width, int height, DWORD first, DWORD second, bool turned)
{
    CQLImage image;
    printtest::Fill(&image, width, height, second);
    for (int y = 0; y < (turned ? height : height / 2); ++y)
        for (int x = 0; x < (turned ? width / 2 : width); ++x)
            std::memcpy(image.GetBuffer(x, y), &first, 4);
    if (!CQLImageCodec().SaveJpegFile(path.c_str(), &image, 95, 72))
        return false;
    if (turned)
        exiftest::AddExif(path, {exiftest::Short(274, 6)});
    return true;
}

// Before any paper is used, the size page's preview shows the first page
// as it prints. "1/4 A4" once each on a landscape A4 page, economically:
// the left half halved takes the green photo on top and the photo stored
// turned (orientation 6) below it, upright, its red top above its blue
// bottom; the top right quarter takes the tall photo turned to lie in the
// wide cell, its cyan top on the left. The print then holds all on one page.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintPreviewShowsEachPhotoUprightInItsCell)
{
    const DWORD green = printtest::Colour(30, 200, 30), red = printtest::Colour(220, 30, 30),
                blue = printtest::Colour(30, 30, 220), cyan = printtest::Colour(30, 200, 220),
                magenta = printtest::Colour(220, 30, 220);
    ASSERT_TRUE(printtest::WritePhoto(Album() + "a_green.jpg", 140, 104, green));
    // Stored tall, red on the left: upright it is wide, red on top.
    ASSERT_TRUE(WriteHalves(Album() + "b_turned.jpg", 104, 140, red, blue, true));
    ASSERT_TRUE(WriteHalves(Album() + "c_tall.jpg", 104, 140, cyan, magenta, false));
    Open("a_green.jpg", 3);
    ClickPhoto(0, true);

    QImage preview;
    m_onSizePage = [&](CPropertySheet& sheet) {
        auto* page = dynamic_cast<shelf::CPrintPage2*>(sheet.GetActivePage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(m_journey.WaitUntil([page] { return page->PreviewReady(); }, "the preview's photos read"));
        CRect area;
        page->GetDlgItem(1085)->GetWindowRect(&area);
        page->ScreenToClient(&area);
        preview = m_journey.Pixels(page->m_hWnd).copy(area.left, area.top, area.Width(), area.Height());
    };
    m_orientation = DMORIENT_LANDSCAPE;
    m_sizeRow = 3; // "1/4 A4"
    const std::string pdf = m_journey.Folder() + "page.pdf";
    EXPECT_EQ(Print(pdf, "1", 1051), 100);
    const printtest::PdfContents printed = printtest::ReadPdf(pdf);
    EXPECT_EQ(printed.pages, 1);
    ASSERT_EQ(printed.images.size(), 1u);

    ASSERT_FALSE(preview.isNull());
    // The page is the outermost black frame.
    const QRect page = SpotOf(preview, printtest::Colour(0, 0, 0), 8).box;
    ASSERT_GT(page.width(), page.height()) << "a landscape page";
    const int halfWidth = page.width() / 2, halfHeight = page.height() / 2;
    const struct {
        const char* photo;
        DWORD first, second;
        QRect quarter;
        bool firstOnTop; // else on the left
    } cells[] = {
        {"a_green.jpg", green, green, QRect(page.left(), page.top(), halfWidth, halfHeight), true},
        {"b_turned.jpg", red, blue, QRect(page.left(), page.top() + halfHeight, halfWidth, halfHeight), true},
        {"c_tall.jpg", cyan, magenta, QRect(page.left() + halfWidth, page.top(), halfWidth, halfHeight), false},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.photo);
        const Spot a = SpotOf(preview, cell.first), b = SpotOf(preview, cell.second);
        EXPECT_TRUE(cell.quarter.contains(a.box | b.box)) << "in its cell";
        const int shown = cell.first == cell.second ? a.count : a.count + b.count;
        EXPECT_GT(shown, cell.quarter.width() * cell.quarter.height() / 2) << "filling its cell";
        if (cell.first == cell.second)
            continue;
        EXPECT_NEAR(a.count, b.count, shown / 5) << "halves of the photo";
        if (cell.firstOnTop) {
            EXPECT_LT(a.y, b.y) << "first colour on top";
            EXPECT_NEAR(a.x, b.x, page.width() / 50.0) << "one above the other";
        } else {
            EXPECT_LT(a.x, b.x) << "first colour on the left";
            EXPECT_NEAR(a.y, b.y, page.height() / 50.0) << "side by side";
        }
    }
    // Every colour lies where the print has it, within the box of them all.
    const DWORD colours[] = {green, red, blue, cyan, magenta};
    const auto middles = [&](const QImage& picture) {
        QRect all;
        std::vector<Spot> spots;
        for (DWORD colour : colours) {
            spots.push_back(SpotOf(picture, colour));
            all |= spots.back().box;
        }
        std::vector<QPointF> out;
        for (const Spot& spot : spots)
            out.emplace_back((spot.x - all.left()) / all.width(), (spot.y - all.top()) / all.height());
        return out;
    };
    const std::vector<QPointF> shown = middles(preview), print = middles(printed.images[0]);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i].x(), print[i].x(), 0.03) << "colour " << i << " across";
        EXPECT_NEAR(shown[i].y(), print[i].y(), 0.03) << "colour " << i << " down";
    }
}

// A photo stored in each of the eight EXIF orientations, printed "1/4 A4"
// once each on landscape pages, one photo a page: every page shows the
// picture the photo shows upright, its four coloured quarters in place.
TEST_F(ShelfPrintJourney, ShelfJourneyPrintShowsEveryOrientationUpright)
{
    constexpr int kWidth = 170, kHeight = 120; // about the shape of the print
    for (int orientation = 1; orientation <= 8; ++orientation)
        shelftools::WriteOrientedPhoto(Album() + "o" + std::to_string(orientation) + ".jpg", orientation, kWidth,
                                       kHeight);
    Open("o1.jpg", 8);
    ClickPhoto(0, true);
    m_orientation = DMORIENT_LANDSCAPE;
    m_sizeRow = 3; // "1/4 A4"
    const std::string pdf = m_journey.Folder() + "pages.pdf";
    EXPECT_EQ(Print(pdf, "1"), 100);
    const printtest::PdfContents printed = printtest::ReadPdf(pdf);
    ASSERT_EQ(printed.images.size(), 8u);
    const QImage upright = journey::PictureOf(shelftools::UprightPicture(kWidth, kHeight));
    for (std::size_t i = 0; i < printed.images.size(); ++i) {
        // The photo is what is not the paper's white.
        const QImage page = printed.images[i].convertToFormat(QImage::Format_RGB32);
        QRect photo;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (!printtest::Near(page.pixel(x, y), printtest::Colour(255, 255, 255), 40))
                    photo |= QRect(x, y, 1, 1);
        ASSERT_FALSE(photo.isEmpty()) << "page " << i + 1;
        EXPECT_GT(photo.width(), photo.height()) << "page " << i + 1;
        EXPECT_LT(shelftools::Rmse(page.copy(photo), upright), 30) << "page " << i + 1;
    }
}

TEST_F(ShelfPrintJourney, ShelfJourneyPrintShowsAWideTurnedPhotoUpright)
{
    m_orientation = DMORIENT_LANDSCAPE;
    ExpectPrintedUpright(104, 140);
}

TEST_F(ShelfPrintJourney, ShelfJourneyPrintShowsATallTurnedPhotoUpright)
{
    m_orientation = DMORIENT_PORTRAIT;
    ExpectPrintedUpright(140, 104);
}

} // namespace
