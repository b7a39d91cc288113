// The collage program as its user drives it: started with a photo, a
// template clicked in the list and taken, OK leaves the composed frame for
// the editor.
#include "collage/CollageApp.h"
#include "collage/CollageDlg.h"
#include "collage/CollageTexts.h"
#include "collage/SmallDialogs.h"
#include "collage/tests/CollageTestSupport.h"
#include "platform/afx/tests/Journey.h"
#include "platform/win/tests/PrivateMount.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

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

// Frame-edit mode in a program folder that is read-only: Save names the
// template's file and the system's reason, and the name can be typed again.
TEST(CollageJourney, QuilloCollageTemplateSaveIntoAReadOnlyFolderNamesTheFileAndWhy)
{
    journey::Journey j;
    collage::FillCollageTexts();
    const std::string reference = j.Home() + "window.png";
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(QColor(200, 120, 40));
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x)
            picture.setPixel(x, y, 0);
    ASSERT_TRUE(picture.save(QString::fromStdString(reference), "PNG"));
    if (!mounttest::MakeReadOnly(j.ProgramFolder()))
        GTEST_SKIP() << "this system allows no mount of our own";
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({"edit"}));
    j.OnFileDialog({reference});
    j.OnMessage(IDYES, "The frame boxes must cover the all transparent pixel");
    j.OnMessage(IDOK, "Can not write file");
    std::string retyped;
    bool stayed = false;
    j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
        auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
        ASSERT_NE(dlg, nullptr);
        window.Click(collage::IDC_LOAD_REFERENCE);
        // A box dragged across the picture.
        CWnd& canvas = dlg->Canvas();
        RECT client{};
        canvas.GetClientRect(&client);
        const LPARAM from = MAKELPARAM(client.right * 3 / 10, client.bottom * 3 / 10);
        const LPARAM to = MAKELPARAM(client.right * 7 / 10, client.bottom * 7 / 10);
        canvas.SendMessage(WM_MOUSEMOVE, 0, from);
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, from);
        canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, to);
        canvas.SendMessage(WM_LBUTTONUP, 0, to);
        window.Type(collage::IDC_NAME, "Autumn");
        ASSERT_TRUE(j.WaitUntil([&] { return ::IsWindowEnabled(window.Item(collage::IDC_SAVE)); }, "Save enabled"));
        window.Click(collage::IDC_SAVE);
        ASSERT_TRUE(j.WaitIdle());

        stayed = ::IsWindowVisible(window.Hwnd());
        // Another name typed at once takes the place of the refused one.
        j.Type("Winter");
        retyped = window.Text(collage::IDC_NAME);
        window.Cancel();
    });
    EXPECT_FALSE(j.Start({"edit"}));
    j.ExpectAllAnswered();
    EXPECT_TRUE(stayed) << "the dialog stays for another try";
    ASSERT_EQ(j.Messages().size(), 2u);
    EXPECT_EQ(j.Messages()[1].caption, "QuilloCollage");
    EXPECT_NE(j.Messages()[1].text.find("Frame/Autumn.mfm: Read-only file system"), std::string::npos)
        << j.Messages()[1].text;
    EXPECT_EQ(retyped, "Winter");
}

// A design saved under the name of a template that exists, the shipped one
// or the user's own: Save asks first; No keeps the file byte for byte and the
// designer open with its design, Yes replaces it.
TEST(CollageJourney, QuilloCollageTemplateSaveOverAnExistingOneAsksFirst)
{
    const struct Case {
        const char* name;
        int answer;
    } cases[] = {
        {"Two side by side", IDNO},
        {"Mine", IDNO},
        {"Mine", IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.answer == IDYES ? ", Yes" : ", No"));
        journey::Journey j;
        collage::FillCollageTexts();
        const std::string shipped = j.ProgramFolder() + "Frame/Two side by side.mfm";
        const std::string path = j.ProgramFolder() + "Frame/" + c.name + ".mfm";
        const std::vector<BYTE> before = collage::test::FileBytes(shipped);
        if (before.empty())
            GTEST_SKIP() << "no shipped template";
        // A file of the journey's own in place of the link to the build's,
        // which a write would go through.
        std::remove(path.c_str());
        collage::test::PutFileBytes(path, before);
        const std::string reference = j.Home() + "window.png";
        QImage picture(60, 40, QImage::Format_ARGB32);
        picture.fill(QColor(200, 120, 40));
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 50; ++x)
                picture.setPixel(x, y, 0);
        ASSERT_TRUE(picture.save(QString::fromStdString(reference), "PNG"));
        j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({"edit"}));
        j.OnFileDialog({reference});
        j.OnMessage(IDYES, "The frame boxes must cover the all transparent pixel");
        j.OnMessage(c.answer, "already exists");
        bool stayed = false;
        std::size_t boxes = 0;
        j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
            auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
            ASSERT_NE(dlg, nullptr);
            window.Click(collage::IDC_LOAD_REFERENCE);
            CWnd& canvas = dlg->Canvas();
            RECT client{};
            canvas.GetClientRect(&client);
            const LPARAM from = MAKELPARAM(client.right * 3 / 10, client.bottom * 3 / 10);
            const LPARAM to = MAKELPARAM(client.right * 7 / 10, client.bottom * 7 / 10);
            canvas.SendMessage(WM_MOUSEMOVE, 0, from);
            canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, from);
            canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, to);
            canvas.SendMessage(WM_LBUTTONUP, 0, to);
            window.Type(collage::IDC_NAME, c.name);
            ASSERT_TRUE(j.WaitUntil([&] { return ::IsWindowEnabled(window.Item(collage::IDC_SAVE)); }, "Save enabled"));
            window.Click(collage::IDC_SAVE);
            ASSERT_TRUE(j.WaitIdle());
            stayed = ::IsWindow(window.Hwnd()) && ::IsWindowVisible(window.Hwnd());
            if (stayed) {
                boxes = dlg->Canvas().Template().boxes.size();
                window.Cancel();
            }
        });
        EXPECT_FALSE(j.Start({"edit"}));
        j.ExpectAllAnswered();
        ASSERT_FALSE(j.Messages().empty());
        EXPECT_EQ(j.Messages().back().text, std::string(c.name) + ".mfm already exists. Replace it?");
        EXPECT_EQ(j.Messages().back().type & MB_DEFBUTTON2, static_cast<UINT>(MB_DEFBUTTON2)) << "No by default";
        const std::vector<BYTE> after = collage::test::FileBytes(path);
        if (c.answer == IDNO) {
            EXPECT_TRUE(stayed) << "the designer stays open";
            EXPECT_EQ(boxes, 1u) << "with its design";
            EXPECT_TRUE(after == before) << "the file is left byte for byte";
        } else {
            EXPECT_FALSE(stayed);
            EXPECT_FALSE(after.empty());
            EXPECT_FALSE(after == before) << "the new design replaced it";
        }
    }
}

// A JPEG stored 60 x 40, its left half red and right half blue, marked with
// EXIF orientation 6: shown upright it is 40 x 60, red above blue.
std::string SidewaysPhoto(const std::string& path)
{
    QImage stored(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            stored.setPixel(x, y, x < 30 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // APP1: "Exif", a little-endian TIFF header and one entry, orientation 6.
    const char exif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "II\x2A\0\x08\0\0\0" "\x01\0"
                        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" "\0\0\0\0";
    jpeg.insert(2, QByteArray(exif, sizeof exif - 1));
    std::ofstream(path, std::ios::binary).write(jpeg.constData(), jpeg.size());
    return path;
}

// The editor hands over the file of a photo it shows upright by its EXIF
// orientation: the collage pastes it as shown, and the editor gets it so.
TEST(CollageJourney, QuilloCollagePastesAPhotoTurnedByItsOrientationUpright)
{
    journey::Journey j;
    collage::FillCollageTexts();
    // A portrait box of 80 x 130 in a frame of 100 x 150.
    collage::CollageTemplate tpl;
    const collage::FrameBox box = collage::test::Rect(10, 10, 90, 140);
    collage::test::MakeFrame(tpl, 100, 150, {box});
    tpl.boxes = {box};
    ASSERT_EQ(collage::WriteTemplate(tpl, "Portrait box", j.ProgramFolder() + "Frame/Portrait box.mfm",
                                     [] { return true; }),
              collage::WriteResult::Written);
    const std::string photo = SidewaysPhoto(j.Home() + "portrait.jpg");
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({photo}));
    j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
        auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
        ASSERT_NE(dlg, nullptr);
        collage::CTemplateListPanel& list = dlg->ListPanel();
        int item = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (std::strcmp(dlg->TemplateList()[list.GetItemData(i)].name, "Portrait box") == 0)
                item = i;
        ASSERT_GE(item, 0);
        const RECT cell = list.GetItemRect(item);
        j.Click(list.m_hWnd, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        window.Click(collage::IDC_SELECT);
        ASSERT_TRUE(j.WaitUntil([&] { return !dlg->Selecting() && !dlg->Composing(); }, "the composition"));
        window.Ok();
    });
    EXPECT_FALSE(j.Start({photo}));
    CQLImage result;
    ASSERT_EQ(result.LoadFromFile((j.Folder() + "tmp/quillo-" + std::to_string(::geteuid()) + "/qlmframe.bmp").c_str()),
              0);
    // Red above, blue below, across the whole box.
    for (const auto& [x, y, red] : {std::tuple{30, 30, true}, {70, 30, true}, {30, 120, false}, {70, 120, false}}) {
        const CPixel p = result.GetPixel2(x, y);
        EXPECT_EQ(p.r > 150 && p.b < 100, red) << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
        EXPECT_EQ(p.b > 150 && p.r < 100, !red) << x << "," << y;
    }
}

// Beside a good template, copies of it whose headers hold impossible values
// are left out of the list: a box map stream of 0xFFFFFFFF bytes under a
// box count field of 0x7FFFFFFF, and a frame image stream of 0xFFFFFFF0
// bytes. A copy whose stream is damaged, which only a full read finds, is
// listed; chosen, it is named with the reason, and the list stays.
TEST(CollageJourney, QuilloCollageListsOnlyTemplatesItCanReadAndNamesOneThatFails)
{
    journey::Journey j;
    collage::FillCollageTexts();
    const std::string frames = j.ProgramFolder() + "Frame/";
    collage::CollageTemplate tpl;
    const collage::FrameBox box = collage::test::Rect(10, 10, 50, 30);
    collage::test::MakeFrame(tpl, 60, 40, {box});
    tpl.boxes = {box};
    ASSERT_EQ(collage::WriteTemplate(tpl, "Corner box", frames + "0 good.mfm", [] { return true; }),
              collage::WriteResult::Written);
    const std::vector<BYTE> good = collage::test::FileBytes(frames + "0 good.mfm");
    ASSERT_GT(good.size(), 200u);
    const auto put32 = [](std::vector<BYTE>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    const struct {
        const char* file;
        std::function<void(std::vector<BYTE>&)> spoil;
        bool listed;
    } cases[] = {
        {"1 size.mfm", [&](std::vector<BYTE>& b) { put32(b, 40, 0x7FFFFFFF); put32(b, 44, 0xFFFFFFFF); }, false},
        {"2 length.mfm", [&](std::vector<BYTE>& b) { put32(b, 48, 0xFFFFFFF0); }, false},
        {"3 stream.mfm", [](std::vector<BYTE>& b) {
             const size_t map = collage::kHeaderSize + 100 * 66 * 4;
             for (size_t i = map + 2; i < map + 8; ++i)
                 b[i] ^= 0x5A;
         }, true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bytes = good;
        c.spoil(bytes);
        collage::test::PutFileBytes(frames + c.file, bytes);
    }
    const std::string damaged = frames + "3 stream.mfm";
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({}));
    j.OnMessage(IDOK, "Can not open file");
    std::vector<std::string> listed;
    bool stillSelecting = false;
    j.OnDialog("QuilloCollage", [&](journey::DialogDriver& window) {
        auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
        ASSERT_NE(dlg, nullptr);
        collage::CTemplateListPanel& list = dlg->ListPanel();
        int item = -1;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            const std::string path = dlg->TemplateList()[list.GetItemData(i)].path;
            const std::string file = path.substr(path.rfind('/') + 1);
            if (path == frames + file && std::isdigit(static_cast<unsigned char>(file[0])))
                listed.push_back(file); // of this case's files
            if (path == damaged)
                item = i;
        }
        ASSERT_GE(item, 0) << "the damaged stream is listed";
        const RECT cell = list.GetItemRect(item);
        j.Click(list.m_hWnd, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        window.Click(collage::IDC_SELECT);
        ASSERT_TRUE(j.WaitIdle());
        stillSelecting = dlg->Selecting() && list.IsWindowVisible();
        window.Cancel();
    });
    EXPECT_FALSE(j.Start({}));
    j.ExpectAllAnswered();
    std::vector<std::string> expected{"0 good.mfm"};
    for (const auto& c : cases)
        if (c.listed)
            expected.push_back(c.file);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(j.Messages().size(), 1u);
    EXPECT_EQ(j.Messages()[0].text, "Can not open file\n\n" + damaged + ": the file is damaged or incomplete.");
    EXPECT_TRUE(stillSelecting) << "the list stays for another choice";
}

}  // namespace
