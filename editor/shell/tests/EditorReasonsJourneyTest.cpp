// What the user meets at the edges: the red-eye brush at the photo's last
// row and column, a multi-shot set offered a damaged photo and a namesake
// from another folder, Insert Image of a cut-short file, links with no
// program for web pages, and copies printed into a file.
#include "editor/adjust/WhatsWrongDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/MultiPhotoSelectDlg.h"
#include "editor/retouch/MultiShootDlg.h"
#include "editor/shell/FunctionBar.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "editor/shell/tests/PrintTestSupport.h"

#include <QImage>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr UINT kRedEyeCommand = 32836;
constexpr UINT kWizardCommand = 32816;
constexpr UINT kPrintCommand = 57608;
constexpr UINT kEffectGalleryCommand = 32895;

// Every pixel the colour of the pattern at (x, y).
bool WritePatternPicture(const std::string& path, int w, int h, QRgb (*colour)(int x, int y), const char* format)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, colour(x, y));
    return picture.save(QString::fromStdString(path), format);
}

QRgb Texture(int x, int y)
{
    return qRgb((x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256);
}

// The file cut to a third, as a copy that broke off leaves it.
void CutShort(const std::string& path)
{
    fs::resize_file(path, fs::file_size(path) / 3);
}

class EditorJourneyReasons : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_journey.Home()); }

    // A 16 x 16 grey photo with a pure red 5 x 5 square at the corner.
    std::string RedSquarePhoto(bool bottomRight)
    {
        const std::string path = m_journey.Home() + (bottomRight ? "bottom-right.png" : "top-left.png");
        QImage photo(kSide, kSide, QImage::Format_RGB32);
        photo.fill(qRgb(120, 120, 120));
        const int from = bottomRight ? kSide - kSquare : 0;
        for (int y = from; y < from + kSquare; ++y)
            for (int x = from; x < from + kSquare; ++x)
                photo.setPixel(x, y, qRgb(255, 0, 0));
        EXPECT_TRUE(photo.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    static constexpr int kSide = 16, kSquare = 5;
    journey::Journey m_journey;
};

// ---- the red-eye brush ----

class EditorJourneyRedEye : public EditorJourneyReasons, public ::testing::WithParamInterface<bool> {};

// The brush over the whole square corrects every pixel of it, at the
// photo's last row and column as at its first.
TEST_P(EditorJourneyRedEye, BrushOverTheCornerLeavesNoPureRed)
{
    const bool bottomRight = GetParam();
    ASSERT_NE(editorjourney::StartEditor(m_journey, {RedSquarePhoto(bottomRight)}), nullptr);
    const int centre = bottomRight ? kSide - 1 - kSquare / 2 : kSquare / 2;
    m_journey.OnDialog("Erase Redeye", [&](journey::DialogDriver& d) {
        auto* dialog = dynamic_cast<CClickEditDlg*>(d.Dialog());
        ASSERT_NE(dialog, nullptr);
        // The middle of the square's middle pixel on screen.
        POINT a{centre, centre}, b{centre + 1, centre + 1};
        dialog->m_view.ImageToClient(&a);
        dialog->m_view.ImageToClient(&b);
        m_journey.Click(dialog->m_view.m_hWnd, POINT{(a.x + b.x) / 2, (a.y + b.y) / 2});
        d.Ok();
    });
    ASSERT_TRUE(m_journey.Menu(kRedEyeCommand));
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(editorjourney::StepNames(), "Open File,Erase Redeye");
    std::string red;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const CPixel p = thePhotoDocument.m_image.GetPixel2(x, y);
            if (p.r == 255 && p.g == 0 && p.b == 0)
                red += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
        }
    EXPECT_EQ(red, "") << "pure red left";
    m_journey.OnMessage(IDNO);
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Corners, EditorJourneyRedEye, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BottomRight" : "TopLeft";
                         });

// ---- a multi-shot set ----

// Noise Reduction's set offered a JPEG cut short, which it names with the
// reason, and a photo of the open one's name from another folder, which is
// another photo and joins the set.
TEST_F(EditorJourneyReasons, MultiShotSetNamesTheUnreadFileAndTakesANamesake)
{
    const std::string folder = m_journey.Home() + "shots/", other = m_journey.Home() + "other/";
    fs::create_directories(folder);
    fs::create_directories(other);
    const std::string first = folder + "l1.jpg", namesake = other + "l1.jpg", cut = folder + "cut.jpg";
    for (const std::string& path : {first, namesake, cut})
        ASSERT_TRUE(WritePatternPicture(path, 640, 600, Texture, "JPEG"));
    CutShort(cut);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {first}), nullptr);

    std::vector<std::string> counts;
    m_journey.OnDialog("Multi Shoot Tools", [&](journey::DialogDriver& tools) {
        m_journey.OnDialog("Step 1", [&](journey::DialogDriver& d) {
            for (const std::string& added : {cut, namesake}) {
                m_journey.OnFileDialog({added});
                d.Click(IDC_MULTI_ADD);
                counts.push_back(d.Text(IDC_MULTI_COUNT));
            }
            d.Cancel();
        });
        tools.Click(IDC_MULTI_NR);
    });
    m_journey.OnMessage(IDOK, "cut.jpg");
    m_journey.Command(editorjourney::kMultiShootCommand);
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_TRUE(counts[0].ends_with("Now have 1:")) << counts[0];
    EXPECT_TRUE(counts[1].ends_with("Now have 2:")) << counts[1];
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Can not open file \"" + cut + "\":\nthe file is damaged or incomplete."});
    m_journey.Close();
}

// ---- Insert Image ----

// A PNG cut short is named with the reason, as Open names it.
TEST_F(EditorJourneyReasons, InsertImageOfACutShortFileNamesItWithTheReason)
{
    const std::string photo = m_journey.Home() + "photo.png", cut = m_journey.Home() + "sticker.png";
    ASSERT_TRUE(WritePatternPicture(photo, 64, 48, Texture, "PNG"));
    ASSERT_TRUE(WritePatternPicture(cut, 200, 150, Texture, "PNG"));
    CutShort(cut);
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    m_journey.OnDialog("Insert Image", [&](journey::DialogDriver& d) {
        // Nothing loaded: the sheet goes by itself.
        m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); },
                            "the sheet closed");
    });
    m_journey.OnFileDialog({cut});
    m_journey.OnMessage(IDOK, "sticker.png");
    m_journey.Command(editorjourney::kInsertImageCommand);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"Can not open file \"" + cut + "\":\nthe file is damaged or incomplete."});
    EXPECT_EQ(editorjourney::StepNames(), "Open File");
    m_journey.Close();
}

// ---- links with no program for web pages ----

// The wizard's Effect Gallery button and the function bar's logo, where
// nothing shows web pages: each says so, with its address.
TEST_F(EditorJourneyReasons, LinksWithNoProgramToShowThemSaySoWithTheirAddress)
{
    constexpr char kLogoAddress[] = "https://partner.example/quillo";
    const std::string skin = m_journey.ProgramFolder() + "skin/";
    std::ofstream(skin + "outlogo.txt") << kLogoAddress << "\nOur partner\n";
    fs::copy_file(skin + "left.bmp", skin + "outlogo.bmp", fs::copy_options::overwrite_existing);
    const std::string photo = m_journey.Home() + "photo.png";
    ASSERT_TRUE(WritePatternPicture(photo, 64, 48, Texture, "PNG"));
    CMainFrame* frame = editorjourney::StartEditor(m_journey, {photo});
    ASSERT_NE(frame, nullptr);

    std::vector<std::string> told;
    journey::NoOpener opener(m_journey);
    told.push_back("No program to show the web page was found:\n" + CMainFrame::WebAddressOf(kEffectGalleryCommand));
    m_journey.OnDialog("", [&](journey::DialogDriver& d) {
        m_journey.OnMessage(IDOK, "web page");
        d.Click(IDC_WIZARD_GALLERY);
        m_journey.WaitUntil([&] { return m_journey.Messages().size() == 1; }, "the word on the gallery");
        d.Cancel();
    });
    m_journey.Command(kWizardCommand);

    told.push_back(std::string("No program to show the web page was found:\n") + kLogoAddress);
    CWnd* logo = frame->m_view.m_funcBar.GetDlgItem(CFunctionBar::kLogo);
    ASSERT_NE(logo, nullptr) << "the logo is on the bar";
    m_journey.OnMessage(IDOK, "web page");
    m_journey.Click(logo->m_hWnd);
    m_journey.WaitUntil([&] { return m_journey.Messages().size() == 2; }, "the word on the logo");
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(), told);
    m_journey.Close();
}

// ---- copies printed into a file ----

// Print to a file with three copies: the file holds three pages, each the
// photo upright.
TEST_F(EditorJourneyReasons, CopiesPrintedIntoAFileAreEachAPage)
{
    const std::string photo = m_journey.Home() + "photo.png", pdf = m_journey.Home() + "photo.pdf";
    ASSERT_TRUE(WritePatternPicture(photo, 120, 80, [](int, int y) { return y < 40 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); },
                             "PNG"));
    ASSERT_NE(editorjourney::StartEditor(m_journey, {photo}), nullptr);
    qlafx::PrinterChoice choice = printtest::PdfPrinter(pdf);
    choice.copies = 3;
    m_journey.OnDialog("Print Setup", [choice](journey::DialogDriver& d) {
        qlafx::AnswerPrintDialog(*static_cast<CPrintDialog*>(d.Dialog()), choice);
        d.m_result = IDOK;
    });
    m_journey.OnDialog("Print", [&](journey::DialogDriver& d) {
        d.Ok();
        m_journey.WaitUntil([&] { return !::IsWindow(d.Hwnd()) || !::IsWindowVisible(d.Hwnd()); }, "printed");
    });
    ASSERT_TRUE(m_journey.Menu(kPrintCommand));
    m_journey.ExpectAllAnswered();
    const printtest::PdfContents printed = printtest::ReadPdf(pdf);
    EXPECT_EQ(printed.pages, 3);
    ASSERT_EQ(printed.images.size(), 3u);
    for (const QImage& page : printed.images) {
        const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
        const QRgb top = rgb.pixel(rgb.width() / 2, rgb.height() / 4);
        const QRgb bottom = rgb.pixel(rgb.width() / 2, rgb.height() * 3 / 4);
        EXPECT_GT(qRed(top), 200) << "red on top";
        EXPECT_GT(qBlue(bottom), 200) << "blue below";
    }
    EXPECT_TRUE(m_journey.Messages().empty());
    m_journey.Close();
}

}  // namespace
