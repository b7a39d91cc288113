// Printing as the album's user meets it: photos selected, File > Print, a
// PDF chosen as the printer, the wizard worked page by page, and the pages
// looked at in the file it wrote.
#include "album/tools/PrintPage3.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "editor/shell/tests/PrintTestSupport.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/PropertySheet.h"

#include <filesystem>
#include <fstream>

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
