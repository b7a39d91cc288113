// The collage program as its user drives it: started with a photo, a
// template clicked in the list and taken, OK leaves the composed frame for
// the editor.
#include "collage/CollageApp.h"
#include "collage/CollageDlg.h"
#include "collage/CollageTexts.h"
#include "collage/SmallDialogs.h"
#include "platform/afx/tests/Journey.h"

#include <QApplication>
#include <QFontMetrics>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace {

TEST(CollageJourney, TemplateClickedAndTakenThenOkLeavesTheFrameForTheEditor)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/gps/DSCN0010.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    collage::FillCollageTexts();
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({photo}));
    int frameWidth = 0;
    j.OnDialog("", [&](journey::DialogDriver& window) {
        auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
        ASSERT_NE(dlg, nullptr);
        collage::CTemplateListPanel& list = dlg->ListPanel();
        int item = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (std::strcmp(dlg->TemplateList()[list.GetItemData(i)].name, "Tilted snapshot") == 0)
                item = i;
        ASSERT_GE(item, 0) << "the starter template is listed";
        const RECT cell = list.GetItemRect(item);
        j.Click(list.m_hWnd, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        window.Click(collage::IDC_SELECT);
        ASSERT_TRUE(j.WaitUntil([&] { return !dlg->Selecting() && !dlg->Composing(); }, "the composition"));
        EXPECT_TRUE(dlg->Preview().IsWindowVisible());
        frameWidth = dlg->Template().FrameWidth();
        window.Ok();
    });
    EXPECT_FALSE(j.Start({photo}));

    const std::string result = j.Folder() + "tmp/quillo-" + std::to_string(::geteuid()) + "/qlmframe.bmp";
    CQLImage saved;
    ASSERT_EQ(saved.LoadFromFile(result.c_str()), 0) << result;
    UINT w = 0, h = 0;
    saved.GetSize(&w, &h);
    EXPECT_EQ(static_cast<int>(w), frameWidth);
}

// A picture file the user picked that cannot be opened: the box has the
// program's caption and names the file, whether the photo came with the
// start or as a frame-edit reference.
TEST(CollageJourney, FileThatCannotOpenIsNamedInACaptionedBox)
{
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "reference" : "photo of the start");
        journey::Journey j;
        collage::FillCollageTexts();
        const std::string notes = j.Home() + "notes.png";
        std::ofstream(notes) << "shopping list";
        const std::vector<std::string> args = edit ? std::vector<std::string>{"edit"} : std::vector<std::string>{notes};
        j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs(args));
        if (edit)
            j.OnFileDialog({notes});
        j.OnMessage(IDOK, "Can not open file");
        j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
            if (edit)
                window.Click(collage::IDC_LOAD_REFERENCE);
            window.Cancel();
        });
        EXPECT_FALSE(j.Start(args));
        j.ExpectAllAnswered();
        ASSERT_EQ(j.Messages().size(), 1u);
        EXPECT_EQ(j.Messages()[0].caption, "QuilloCollage");
        EXPECT_NE(j.Messages()[0].text.find(notes), std::string::npos) << j.Messages()[0].text;
    }
}

// A photo that is empty, damaged or of no known kind: the box says which,
// as the editor's does.
TEST(CollageJourney, FileThatCannotOpenSaysWhy)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty.jpg", "", "the file is empty."},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), "the file is damaged or incomplete."},
        {"notes.png", "shopping list", "this file format is not supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journey::Journey j;
        collage::FillCollageTexts();
        const std::string photo = j.Home() + c.name;
        std::ofstream(photo, std::ios::binary) << c.bytes;
        const std::vector<std::string> args{photo};
        j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs(args));
        j.OnMessage(IDOK, "Can not open file");
        j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) { window.Cancel(); });
        EXPECT_FALSE(j.Start(args));
        j.ExpectAllAnswered();
        ASSERT_EQ(j.Messages().size(), 1u);
        EXPECT_NE(j.Messages()[0].text.find(photo + ": " + c.reason), std::string::npos) << j.Messages()[0].text;
    }
}

// The colour question for an opaque reference: its caption is shown whole in
// a title bar, which also holds the window's icon and its buttons.
TEST(CollageJourney, MattingQuestionShowsItsWholeCaption)
{
    journey::Journey j;
    collage::FillCollageTexts();
    const std::string opaque = j.Home() + "opaque.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(opaque), "PNG"));
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({"edit"}));
    j.OnFileDialog({opaque});
    int width = 0, needed = 0;
    j.OnDialog("Select the color for transparency", [&](journey::DialogDriver& question) {
        RECT r{};
        ::GetWindowRect(question.Hwnd(), &r);
        width = r.right - r.left;
        QFont title = QApplication::font();
        title.setBold(true);
        const QFontMetrics metrics(title);
        const int button = metrics.height() + 8;
        needed = metrics.horizontalAdvance(QString::fromStdString(question.Caption())) + 4 * button;
        question.Cancel();
    });
    j.OnMessage(IDOK, "Your reference image has not transparent channel");
    j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
        window.Click(collage::IDC_LOAD_REFERENCE);
        window.Cancel();
    });
    EXPECT_FALSE(j.Start({"edit"}));
    j.ExpectAllAnswered();
    EXPECT_GE(width, needed) << "the caption with an icon and three buttons beside it";
}

// Rows of a picture that hold ink: pixels well away from the corner's colour,
// inside margin.
std::pair<int, int> InkRows(const QImage& image, int margin)
{
    const QRgb back = image.pixel(image.width() - 1, image.height() - 1);
    int top = -1, bottom = -1;
    for (int y = margin; y < image.height() - margin; ++y)
        for (int x = margin; x < image.width() - margin; ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qGray(p) - qGray(back)) > 96) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    return {top, bottom};
}

// In frame-edit mode "Name:" reads on the line of the name typed beside it.
TEST(CollageJourney, NameLabelSitsBesideItsBox)
{
    journey::Journey j;
    collage::FillCollageTexts();
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({"edit"}));
    double labelMiddle = 0, nameMiddle = 0;
    j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
        window.Type(collage::IDC_NAME, "Autumn");
        ASSERT_TRUE(j.WaitIdle());
        auto middle = [&](UINT id, int margin) {
            const HWND item = window.Item(id);
            RECT r{};
            ::GetWindowRect(item, &r);
            ::MapWindowPoints(nullptr, window.Hwnd(), reinterpret_cast<POINT*>(&r), 2);
            const QImage seen = j.Pixels(item);
            const auto [top, bottom] = InkRows(seen, margin);
            EXPECT_GE(top, 0) << "no text seen in control " << id;
            return r.top + (top + bottom) / 2.0;
        };
        labelMiddle = middle(collage::IDC_NAME_LABEL, 0);
        nameMiddle = middle(collage::IDC_NAME, 3);
        window.Cancel();
    });
    EXPECT_FALSE(j.Start({"edit"}));
    EXPECT_NEAR(labelMiddle, nameMiddle, 2.0) << "the label's text and the name share a line";
}

}  // namespace
