// "Transform": band and crop arithmetic, the status line, rotate and crop on
// the work copy, keys in and out of crop mode, Image Size from inside, the
// undo step only after a change, and a grab.
#include "AdjustTestSupport.h"

#include "editor/adjust/ImageSizeDlg.h"
#include "editor/adjust/TransformDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/QtBridge.h"

#include <QWidget>

#include <string>

namespace {

using adjusttest::SizeOf;

// The drawn area is 200 x 100 and shows an 800 x 400 picture, so each screen pixel spans 4 image
// pixels on both axes. In the second case (150,75) is offset (50,25) from the drawn corner, and
// times 4 that gives (200,100); (200,100) maps to (400,200) the same way.
TEST(TransformRules, BandToImagePixels)
{
    const RECT drawn{100, 50, 300, 150};  // 200 x 100 showing 800 x 400
    struct Case {
        POINT from, to;
        RECT image;
    };
    const Case cases[] = {
        {{100, 50}, {300, 150}, {0, 0, 800, 400}},    // the whole picture, right and bottom exclusive
        {{150, 75}, {200, 100}, {200, 100, 400, 200}},
        {{200, 100}, {150, 75}, {200, 100, 400, 200}}, // any corner order
        {{50, 0}, {400, 300}, {0, 0, 800, 400}},      // clamped to the picture
        {{120, 60}, {120, 90}, {80, 40, 80, 160}},    // no width
    };
    for (const Case& c : cases) {
        const RECT r = transform::BandToImage(c.from, c.to, drawn, 800, 400);
        // Prints the four edges on a mismatch, because EqualRect alone reports only true or false.
        EXPECT_TRUE(EqualRect(&r, &c.image)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// Fields come in the order top, left, bottom, right, then width = right - left and height = bottom
// - top; for {10,20,40,25} that is 40 - 10 = 30 and 25 - 20 = 5.
TEST(TransformRules, StatusText)
{
    EXPECT_EQ(transform::StatusText(RECT{0, 0, 300, 800}), "top=0 left=0 bottom=800 right=300 width=300 height=800");
    EXPECT_EQ(transform::StatusText(RECT{10, 20, 40, 25}), "top=20 left=10 bottom=25 right=40 width=30 height=5");
}

TEST(TransformRules, CropKeepsTheInsideAndRefusesBadRectangles)
{
    CQLImage image;
    // Each pixel stores its own x in blue and its own y in green, so after a crop a pixel shows
    // which source pixel it came from.
    shelltest::MakeImage(&image, 10, 8, [](int x, int y) { return CPixel{static_cast<BYTE>(x), static_cast<BYTE>(y), 0, 255}; });
    // Refused in turn: a negative left, a right past the width of 10, a bottom past the height of
    // 8, zero width, and left greater than right.
    const RECT bad[] = {{-1, 0, 5, 5}, {0, 0, 11, 5}, {0, 0, 5, 9}, {3, 3, 3, 6}, {4, 4, 2, 6}};
    for (const RECT& r : bad) {
        EXPECT_FALSE(transform::CropImage(&image, r));
        // A refused crop must leave the image untouched, checked here by its width.
        EXPECT_EQ(SizeOf(image).cx, 10);
    }
    // Right and bottom are exclusive, so a box reaching exactly 10 and 8 is accepted and gives 10
    // - 2 = 8 by 8 - 3 = 5.
    ASSERT_TRUE(transform::CropImage(&image, RECT{2, 3, 10, 8}));
    EXPECT_EQ(SizeOf(image).cx, 8);
    EXPECT_EQ(SizeOf(image).cy, 5);
    // Output (0,0) comes from source (2,3), and the last output pixel (7,4) comes from (9,7).
    EXPECT_EQ(image.GetPixel2(0, 0).b, 2);
    EXPECT_EQ(image.GetPixel2(0, 0).g, 3);
    EXPECT_EQ(image.GetPixel2(7, 4).b, 9);
    EXPECT_EQ(image.GetPixel2(7, 4).g, 7);
}

// Drives the Transform dialog: Run wraps work so that it receives the Transform dialog, while any
// other dialog shown meanwhile, such as Image Size opened from inside, goes to m_inner or is
// cancelled when none is set.
class TransformDlgTest : public adjusttest::AdjustDialogTest {
protected:
    int Run(std::function<int(CTransformDlg*)> work)
    {
        m_work = [this, work](CWnd* dialog) {
            if (auto* dlg = dynamic_cast<CTransformDlg*>(dialog))
                return work(dlg);
            return m_inner ? m_inner(dialog) : IDCANCEL;
        };
        return RunTransformDlg(m_frame, nullptr);
    }
    // Feeds a key press through the dialog's PreTranslateMessage, as the message loop would, and
    // expects the dialog to claim it.
    static void Key(CTransformDlg* dlg, WPARAM key)
    {
        MSG msg{};
        msg.hwnd = dlg->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_TRUE(dlg->PreTranslateMessage(&msg));
    }
    static void Select(CTransformDlg* dlg, RECT r)
    {
        dlg->cropView.SetSelection(r.left, r.top, r.right, r.bottom, TRUE);
    }
    // Counts history steps. Opening a photo leaves one, so each recorded Transform or Image Size
    // makes it two.
    int Steps() const { return thePhotoDocument.m_history.GetCount(); }
    std::function<int(CWnd*)> m_inner;  // a dialog the Transform dialog opens
};

TEST_F(TransformDlgTest, OkWithoutAChangeRecordsNoStep)
{
    OpenPhoto(40, 30);
    EXPECT_EQ(Run([](CTransformDlg* dlg) {
                  dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  // Returning kModalRun leaves the end code to the dialog itself, here the IDOK it
                  // was just sent.
                  return qlafx::kModalRun;
              }),
              IDOK);
    // OK with nothing turned or cropped adds no step and shows no message box.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(TransformDlgTest, RotateAndFlipChangeOnlyTheWorkCopyUntilOk)
{
    OpenPhoto(40, 30);
    // Kept for comparison with the top-left pixel after the turn.
    const CPixel corner = thePhotoDocument.m_image.GetPixel2(0, 29);
    struct Case {
        UINT button;
        int result;
    };
    // The first pass turns and cancels, the second turns and confirms. If the cancelled turn
    // leaked, two right turns would bring the width back to 40.
    for (const Case c : {Case{IDC_ROTATE_RIGHT, IDCANCEL}, Case{IDC_ROTATE_RIGHT, IDOK}}) {
        Run([&](CTransformDlg* dlg) {
            dlg->SendMessage(WM_COMMAND, c.button, 0);
            // Inside the dialog only the work copy turns: 40 x 30 becomes 30 wide while the
            // document stays 40 wide.
            EXPECT_EQ(SizeOf(dlg->transformWorkImage).cx, 30);
            EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cx, 40);
            dlg->SendMessage(WM_COMMAND, static_cast<WPARAM>(c.result), 0);
            return qlafx::kModalRun;
        });
    }
    EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cx, 30);
    EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cy, 40);
    // Turned right, the bottom-left corner comes to the top-left.
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(0, 0).b, corner.b);
    EXPECT_EQ(thePhotoDocument.m_image.GetPixel2(0, 0).g, corner.g);
    // One step for the open and one named "Transform" for the confirmed turn.
    EXPECT_EQ(Steps(), 2);
    EXPECT_STREQ(thePhotoDocument.m_history.GetGroups().back().steps.back().name, "Transform");
}

// Esc drops the crop box first; without one it cancels, turns and all.
TEST_F(TransformDlgTest, EscLeavesCropModeThenCancels)
{
    OpenPhoto(40, 30);
    EXPECT_EQ(Run([](CTransformDlg* dlg) {
                  // Entering crop mode starts with a selection that covers the whole 40 x 30
                  // picture.
                  dlg->SendMessage(WM_COMMAND, IDC_CROP_TOOL, 0);
                  EXPECT_EQ(dlg->cropMode, 1);
                  RECT s;
                  dlg->cropView.GetSelection(&s);
                  EXPECT_EQ(s.right, 40);
                  EXPECT_EQ(s.bottom, 30);
                  // The first Esc only leaves crop mode and clears the selection; the dialog stays
                  // open.
                  Key(dlg, VK_ESCAPE);
                  EXPECT_EQ(dlg->cropMode, 0);
                  dlg->cropView.GetSelection(&s);
                  EXPECT_TRUE(IsRectEmpty(&s));
                  EXPECT_TRUE(dlg->IsWindowVisible());
                  dlg->SendMessage(WM_COMMAND, IDC_ROTATE_RIGHT, 0);
                  // With no crop box the next Esc ends the dialog as a cancel, so the turn just
                  // made is dropped: the width stays 40 and no step is added.
                  Key(dlg, VK_ESCAPE);
                  EXPECT_FALSE(dlg->IsWindowVisible());
                  return IDOK;  // not taken: the dialog has ended
              }),
              IDCANCEL);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cx, 40);
}

TEST_F(TransformDlgTest, CropsAskOrNotAsTheyCome)
{
    struct Case {
        const char* name;
        bool notice;      // the view's notice 1 instead of OK
        RECT selection;
        int answer;
        size_t boxes;
        SIZE size;
    };
    // Selection {5,5,25,20} crops to 25 - 5 = 20 by 20 - 5 = 15. A selection equal to the whole
    // picture changes nothing, so no question is asked.
    const Case cases[] = {
        {"notice crops without asking", true, {5, 5, 25, 20}, IDNO, 0, {20, 15}},
        {"OK asks, Yes crops", false, {5, 5, 25, 20}, IDYES, 1, {20, 15}},
        {"OK asks, No keeps", false, {5, 5, 25, 20}, IDNO, 1, {40, 30}},
        {"whole picture: no question", false, {0, 0, 40, 30}, IDYES, 0, {40, 30}},
    };
    for (const Case& c : cases) {
        // Each case reopens a fresh 40 x 30 photo, so the step count starts at one.
        OpenPhoto(40, 30);
        m_boxes.clear();
        // Every message box gets this case's answer. In the notice case no box appears, so its
        // IDNO is never used.
        m_answer = [&](const adjusttest::Box&) { return c.answer; };
        Run([&](CTransformDlg* dlg) {
            dlg->SendMessage(WM_COMMAND, IDC_CROP_TOOL, 0);
            Select(dlg, c.selection);
            if (c.notice)
                dlg->SendMessage(WM_ZOOMVIEW_NOTIFY, kZoomNoticeConfirm, 0);
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
            return qlafx::kModalRun;
        });
        EXPECT_EQ(m_boxes.size(), c.boxes) << c.name;
        if (c.boxes) {
            EXPECT_EQ(m_boxes[0].text, "Crop the image?") << c.name;
            EXPECT_EQ(m_boxes[0].caption, "Crop") << c.name;
        }
        EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cx, c.size.cx) << c.name;
        EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cy, c.size.cy) << c.name;
        // A crop that happened adds one step to the one from the open; an unchanged size means no
        // added step.
        EXPECT_EQ(Steps(), c.size.cx == 40 ? 1 : 2) << c.name;
    }
}

TEST_F(TransformDlgTest, ImageSizeFromInsideDropsEarlierTurns)
{
    OpenPhoto(40, 30);
    // Answers the nested Image Size dialog: keep proportion off, the first resize method, 20 by
    // 10, then OK.
    m_inner = [](CWnd* dialog) {
        dialog->CheckDlgButton(IDC_KEEP_PROPORTION, BST_UNCHECKED);
        dialog->SendDlgItemMessage(IDC_RESIZE_METHOD, CB_SETCURSEL, 0);
        dialog->SetDlgItemText(IDC_NEW_WIDTH, "20");
        dialog->SetDlgItemText(IDC_NEW_HEIGHT, "10");
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    };
    Run([](CTransformDlg* dlg) {
        dlg->SendMessage(WM_COMMAND, IDC_ROTATE_RIGHT, 0);
        // The turn leaves the work copy 30 x 40 before Image Size runs.
        dlg->SendMessage(WM_COMMAND, IDC_TRANSFORM_SIZE, 0);
        EXPECT_EQ(SizeOf(dlg->transformWorkImage).cx, 20);
        EXPECT_EQ(SizeOf(dlg->transformWorkImage).cy, 10);
        // After Image Size the work copy matches the document pixel for pixel, so the turn made
        // before is gone rather than resized along with the picture.
        EXPECT_TRUE(adjusttest::SamePixels(dlg->transformWorkImage, thePhotoDocument.m_image));
        // OK here adds no "Transform" step.
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(SizeOf(thePhotoDocument.m_image).cx, 20);
    EXPECT_EQ(Steps(), 2);  // "Image Size" only
    EXPECT_STREQ(thePhotoDocument.m_history.GetGroups().back().steps.back().name, "Image Size");
}

TEST_F(TransformDlgTest, StatusFollowsTheSelectionAndMoreIsHiddenWithoutAMenu)
{
    OpenPhoto(40, 30);
    Run([](CTransformDlg* dlg) {
        // With no menu the More button is hidden from the start.
        EXPECT_FALSE(dlg->GetDlgItem(IDC_TRANSFORM_MORE)->IsWindowVisible());
        dlg->SendMessage(WM_COMMAND, IDC_CROP_TOOL, 0);
        Select(dlg, RECT{1, 2, 11, 22});
        // Calling the timer handler by hand refreshes the status line at once instead of waiting
        // for the timer.
        dlg->OnStatusTimer();
        char text[128] = {};
        dlg->GetDlgItemText(IDC_TRANSFORM_STATUS, text, sizeof text);
        // Selection {1,2,11,22} reads as width 11 - 1 = 10 and height 22 - 2 = 20.
        EXPECT_STREQ(text, "top=2 left=1 bottom=22 right=11 width=10 height=20");
        dlg->GetDlgItemText(IDC_LOCK_RATIO, text, sizeof text);
        EXPECT_STREQ(text, "&Lock Ratio");
        EXPECT_TRUE(dlg->cropView.IsWindowVisible());
        Key(dlg, VK_ESCAPE);
        dlg->OnStatusTimer();
        dlg->GetDlgItemText(IDC_TRANSFORM_STATUS, text, sizeof text);
        // Out of crop mode the status line is empty and the crop view is hidden.
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(dlg->cropView.IsWindowVisible());
        return IDCANCEL;
    });
}

TEST_F(TransformDlgTest, MaximisedStateIsKept)
{
    OpenPhoto(40, 30);
    // A stored Transform=1 in this section opens the dialog maximised.
    WriteProfile("[FilterInitMax]\nTransform=1\n");
    int maximised = 0;
    Run([&](CTransformDlg* dlg) {
        maximised = dlg->transformMaximized;
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);  // writes the state back
        return qlafx::kModalRun;
    });
    EXPECT_EQ(maximised, 1);
    // The profile still holds Transform=1 after the dialog closes.
    EXPECT_NE(ReadProfile().find("Transform=1"), std::string::npos) << ReadProfile();
}

TEST_F(TransformDlgTest, CommandRunsTheDialog)
{
    OpenPhoto(40, 30);
    bool shown = false;
    m_work = [&](CWnd* dialog) {
        shown = dynamic_cast<CTransformDlg*>(dialog) != nullptr;
        return IDCANCEL;
    };
    // Installs the application's runners so the frame command reaches the dialog through m_work.
    RegisterDialogRunners();
    // Command id 32810 sent to the main frame must end in the Transform dialog.
    m_frame->SendMessage(WM_COMMAND, 32810, 0);
    EXPECT_TRUE(shown);
}

TEST_F(TransformDlgTest, GrabOfACorpusPhoto)
{
    // Without the corpus photo the test is skipped rather than failed.
    if (!OpenCorpusPhoto("exif-samples/jpg/exif-org/nikon-e950.jpg"))
        GTEST_SKIP() << "corpus photo absent";
    std::string grab, status;
    Run([&](CTransformDlg* dlg) {
        dlg->MoveWindow(0, 0, 900, 700);
        dlg->SendMessage(WM_COMMAND, IDC_ROTATE_RIGHT, 0);
        // A right turn of this sample leaves the work copy 600 x 800.
        EXPECT_EQ(SizeOf(dlg->transformWorkImage).cx, 600);
        EXPECT_EQ(SizeOf(dlg->transformWorkImage).cy, 800);
        dlg->SendMessage(WM_COMMAND, IDC_CROP_TOOL, 0);
        // Selects the left half of the turned picture, which the status line must report as 300 by
        // 800.
        Select(dlg, RECT{0, 0, 300, 800});
        dlg->OnStatusTimer();
        // Lets pending paint events run so the grab shows the finished window.
        qlafx::ProcessPendingEvents();
        char text[128] = {};
        dlg->GetDlgItemText(IDC_TRANSFORM_STATUS, text, sizeof text);
        status = text;
        grab = shelltest::SaveGrab(dlg->GetWidget()->grab().toImage(), "adjust-transform");
        return IDCANCEL;
    });
    // Checked after Run returns, so a mismatch does not interrupt the dialog.
    EXPECT_EQ(status, "top=0 left=0 bottom=800 right=300 width=300 height=800");
    EXPECT_FALSE(grab.empty());
}

}  // namespace
