// The save modes on real files: EXIF kept by Save back, a read-only photo
// left alone, the TIFF of Save for next editing, the print size's JPEG, the
// custom JPEG and the fast copy.
#include "SaveTestSupport.h"

#include "algorithms/JpegSlimSettings.h"
#include "editor/shell/JpegQualityDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveActions.h"
#include "editor/shell/SaveForPrintDlg.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/CommCtrl.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using savetest::kCanon;
using savetest::ReadBytes;

namespace {

// Each test gets a parent window, created in SetUp and destroyed in TearDown, to own the save
// actions.
class SaveActions : public savetest::SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        m_owner.CreateParent();
    }
    void TearDown() override
    {
        m_owner.DestroyWindow();
        SaveTest::TearDown();
    }
    // Returns a fresh CSaveActions over the parent window for each call.
    CSaveActions Actions() { return CSaveActions(&m_owner); }
    // Marks the photo as edited: pixel (1, 1) is changed so the saved image differs, then a
    // history step of that name is pushed, which must give 1.
    void PushEdit(const char* name)
    {
        CPhotoDocument& doc = thePhotoDocument;
        doc.m_image.PutPixel(1, 1, CPixel{9, 9, 9, 255});
        ASSERT_EQ(doc.m_history.Push(&doc.m_image, name), 1);
    }
    // True only when the codec reads a shape from the file and that shape is w by h.
    static bool SameSize(const std::string& path, int w, int h)
    {
        int fw = 0, fh = 0;
        return CQLImageCodec::GetFileShape(path.c_str(), &fw, &fh) && fw == w && fh == h;
    }

    skintest::CParentWnd m_owner;
};

}  // namespace

TEST_F(SaveActions, SaveBackKeepsTheExifAndAddsTheAppliedSteps)
{
    // The test works on a copy of a corpus photo and is skipped when the corpus is absent.
    if (!OpenCorpusCopy(kCanon, "back.jpg"))
        GTEST_SKIP() << "corpus absent";
    PushEdit("Sharpen");
    PushEdit("Crop");
    ASSERT_TRUE(thePhotoDocument.IsModified());
    const std::string path = thePhotoDocument.m_path;
    const std::string before = ReadBytes(path);

    EXPECT_TRUE(Actions().SaveBack());

    // The one box is UI text 127, the question that the next test answers with No; here it lets
    // the save go ahead.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], theUITextTable.GetText(127));
    // The file was rewritten in place and is still a JPEG.
    EXPECT_NE(ReadBytes(path), before);
    EXPECT_EQ(CQLImageCodec::GetFileType(path.c_str()), QL_FILE_JPEG);
    ExifInfo back;
    ASSERT_EQ(back.ReadFromFile(path.c_str()), 1);
    EXPECT_STREQ(back.GetFields().make, "Canon");
    EXPECT_STREQ(back.GetFields().model, thePhotoDocument.m_exif.GetFields().model);
    // The applied steps are written into the EXIF in the order they were pushed, each followed by
    // a comma.
    EXPECT_NE(std::strstr(back.GetProcessingText(), "Sharpen,Crop,"), nullptr) << back.GetProcessingText();
    EXPECT_FALSE(thePhotoDocument.IsModified());
    // The document's file size follows the newly written file.
    EXPECT_EQ(thePhotoDocument.m_fileSize, static_cast<int>(fs::file_size(path)));
}

TEST_F(SaveActions, SaveBackAnsweredNoWritesNothing)
{
    if (!OpenCorpusCopy(kCanon, "no.jpg"))
        GTEST_SKIP() << "corpus absent";
    PushEdit("Sharpen");
    const std::string before = ReadBytes(thePhotoDocument.m_path);
    // The Warning box is answered No, so SaveBack gives false, and both the file and the modified
    // state stay.
    m_answers.push_back({"Warning", [](CWnd*) { return IDNO; }});
    EXPECT_FALSE(Actions().SaveBack());
    EXPECT_EQ(ReadBytes(thePhotoDocument.m_path), before);
    EXPECT_TRUE(thePhotoDocument.IsModified());
}

TEST_F(SaveActions, SavingOverAReadOnlyFileFailsAndKeepsEverything)
{
    if (!OpenCorpusCopy(kCanon, "locked.jpg"))
        GTEST_SKIP() << "corpus absent";
    PushEdit("Sharpen");
    const std::string path = thePhotoDocument.m_path;
    // Everyone may read and no one may write, so opening the file for writing fails.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadBytes(path);

    EXPECT_FALSE(Actions().SaveBack());
    // First the text-127 question, then the failure: UI text 18, the path and the system's reason,
    // one per line.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1], std::string(theUITextTable.GetText(18)) + "\n" + path + "\nPermission denied");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(thePhotoDocument.IsModified());

    // The same through Custom saving over it.
    m_messages.clear();
    // Save custom is pointed at the same locked file, and the quality dialog is simply confirmed.
    m_savePath = path;
    m_answers.push_back({"Set JPEG File Quality", [](CWnd* dialog) {
                             dialog->SendDlgItemMessage(IDOK, BM_CLICK);
                             return IDOK;
                         }});
    EXPECT_FALSE(Actions().SaveCustom());
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), std::string(theUITextTable.GetText(18)) + "\n" + path + "\nPermission denied");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(thePhotoDocument.IsModified());
}

TEST_F(SaveActions, SaveForNextEditingWritesATiffTheCodecReadsBack)
{
    if (!OpenCorpusCopy(kCanon, "edit.jpg"))
        GTEST_SKIP() << "corpus absent";
    PushEdit("Sharpen");
    m_savePath = m_folder.Path() + "edit.tif";
    EXPECT_TRUE(Actions().SaveForEdit());
    // The name proposed to the file dialog is the photo's name without its extension.
    EXPECT_EQ(m_proposedNames, std::vector<std::string>{"edit"});
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(CQLImageCodec::GetFileType(m_savePath.c_str()), QL_FILE_TIFF);
    CQLImage back;
    CQLImageCodec codec;
    ASSERT_NE(codec.LoadFile(m_savePath.c_str(), &back), 0);
    UINT w = 0, h = 0, bw = 0, bh = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    back.GetSize(&bw, &bh);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    // Only the colour bits are compared, leaving alpha out; the edited pixel survives the TIFF
    // round trip.
    EXPECT_EQ(back.GetPixel(1, 1) & 0xFFFFFF, thePhotoDocument.m_image.GetPixel(1, 1) & 0xFFFFFF);
    ExifInfo exif;
    ASSERT_EQ(exif.ReadFromFile(m_savePath.c_str()), 1);
    EXPECT_STREQ(exif.GetFields().make, "Canon");
    // Writing the TIFF counts as a save, so the photo is no longer modified.
    EXPECT_FALSE(thePhotoDocument.IsModified());
}

TEST_F(SaveActions, CancellingTheFileDialogSavesNothing)
{
    MakePastedPhoto(40, 30);
    // An empty save path stands for a cancelled file dialog: both modes give false and show no
    // box.
    m_savePath.clear();
    EXPECT_FALSE(Actions().SaveForEdit());
    EXPECT_FALSE(Actions().SaveCustom());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(thePhotoDocument.IsModified());
}

TEST_F(SaveActions, SaveForPrintResamplesToThePrintSize)
{
    MakePastedPhoto(300, 240);
    m_savePath = m_folder.Path() + "print.jpg";
    m_answers.push_back({"Save for print", [](CWnd* dialog) {
                             // Index 8 is the 5 x 3.5 size. CB_SETCURSEL sends no change
                             // notification, so CBN_SELCHANGE follows by hand, which also enables
                             // the resolution field.
                             dialog->SendDlgItemMessage(IDC_PRINT_SIZE, CB_SETCURSEL, 8);  // 5 inches
                             dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PRINT_SIZE, CBN_SELCHANGE),
                                                 reinterpret_cast<LPARAM>(dialog->GetDlgItem(IDC_PRINT_SIZE)->m_hWnd));
                             dialog->SetDlgItemText(IDC_PRINT_DPI, "100");
                             dialog->SendDlgItemMessage(IDOK, BM_CLICK);
                             return IDOK;
                         }});
    EXPECT_TRUE(Actions().SaveForPrint());
    EXPECT_TRUE(m_messages.empty());
    // A pasted photo has no name, so the proposal is the size suffix alone.
    EXPECT_EQ(m_proposedNames, std::vector<std::string>{"_5x3.5"});
    // 5 inches at 100 dpi: the longer side 500, 300 x 240 keeps its shape.
    EXPECT_TRUE(SameSize(m_savePath, 500, 400));
    EXPECT_EQ(CQLImageCodec::GetFileType(m_savePath.c_str()), QL_FILE_JPEG);
    // A photo without a file of its own stays modified all the same.
    EXPECT_FALSE(thePhotoDocument.m_history.IsModified());
}

// A3 at 2400 dpi would be 1.25 gigapixels: refused before anything is
// allocated, with the usual message.
TEST_F(SaveActions, PrintSizeBeyondThePixelCapIsRefused)
{
    MakePastedPhoto(40, 32);
    m_savePath = m_folder.Path() + "huge.jpg";
    m_answers.push_back({"Save for print", [](CWnd* dialog) {
                             // Index 1 is A3. 2400 dpi passes the dialog's own limit, so the
                             // refusal comes from the pixel cap.
                             dialog->SendDlgItemMessage(IDC_PRINT_SIZE, CB_SETCURSEL, 1);
                             dialog->SetDlgItemText(IDC_PRINT_DPI, "2400");
                             dialog->SendDlgItemMessage(IDOK, BM_CLICK);
                             return IDOK;
                         }});
    EXPECT_FALSE(Actions().SaveForPrint());
    ASSERT_EQ(m_messages.size(), 1u);
    // The refusal reads like a failed save, UI text 18 and the path, but with no system reason
    // after them.
    EXPECT_EQ(m_messages[0], std::string(theUITextTable.GetText(18)) + "\n" + m_savePath);
    EXPECT_FALSE(fs::exists(m_savePath));
}

TEST_F(SaveActions, CustomJpegTakesTheQualityDialogsAnswerAndTheSteps)
{
    if (!OpenCorpusCopy(kCanon, "custom.jpg"))
        GTEST_SKIP() << "corpus absent";
    PushEdit("Soft blur");
    m_savePath = m_folder.Path() + "copy.jpg";
    m_answers.push_back({"Set JPEG File Quality", [](CWnd* dialog) {
                             // This is the low preset, which the profile then records as 40.
                             dialog->SendDlgItemMessage(IDC_QUALITY_LOW, BM_CLICK);
                             dialog->SendDlgItemMessage(IDOK, BM_CLICK);
                             return IDOK;
                         }});
    EXPECT_TRUE(Actions().SaveCustom());
    EXPECT_TRUE(m_messages.empty());
    ExifInfo exif;
    ASSERT_EQ(exif.ReadFromFile(m_savePath.c_str()), 1);
    EXPECT_STREQ(exif.GetFields().make, "Canon");
    EXPECT_NE(std::strstr(exif.GetProcessingText(), "Soft blur,"), nullptr);
    // The dialog remembered its preset; the test file is gone.
    EXPECT_NE(ReadProfile().find("qleJpegQuality=40"), std::string::npos) << ReadProfile();
    EXPECT_FALSE(fs::exists(std::string(theAppSettings.m_tempFolder) + "Preview0.jpg"));
    EXPECT_FALSE(thePhotoDocument.IsModified());
}

TEST_F(SaveActions, CustomPngAndBmpFollowTheirExtension)
{
    MakePastedPhoto(32, 24);
    // The format follows the extension. PNG and BMP are also checked by file type below, while TGA
    // and TIFF are only loaded back.
    for (const char* name : {"c.png", "c.bmp", "c.tga", "c.tif"}) {
        m_savePath = m_folder.Path() + name;
        EXPECT_TRUE(Actions().SaveCustom()) << name;
        CQLImage back;
        CQLImageCodec codec;
        EXPECT_NE(codec.LoadFile(m_savePath.c_str(), &back), 0) << name;
    }
    EXPECT_EQ(CQLImageCodec::GetFileType((m_folder.Path() + "c.png").c_str()), QL_FILE_PNG);
    EXPECT_EQ(CQLImageCodec::GetFileType((m_folder.Path() + "c.bmp").c_str()), QL_FILE_BMP);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaveActions, FastCopyMeetsTheSchemesBudgetLessTheExif)
{
    if (!OpenCorpusCopy(kCanon, "fast.jpg"))
        GTEST_SKIP() << "corpus absent";
    JpegSlimSettings scheme;
    scheme.quality = 90;
    scheme.resizeMode = 0;
    scheme.sizeMode = 2;  // quality search for the budget
    scheme.targetKB = 8;
    // EXIF is asked for, and the check below finds the camera make in the copy.
    scheme.includeExif = 1;
    m_savePath = m_folder.Path() + "fast.web.jpg";
    EXPECT_TRUE(Actions().FastCopy(scheme, "web"));
    EXPECT_TRUE(m_messages.empty());
    ASSERT_TRUE(fs::exists(m_savePath));
    // The budget is 8 KB, with 1 KB of slack on top.
    EXPECT_LE(fs::file_size(m_savePath), 8u * 1024 + 1024);
    ExifInfo exif;
    ASSERT_EQ(exif.ReadFromFile(m_savePath.c_str()), 1);
    EXPECT_STREQ(exif.GetFields().make, "Canon");
    // A copy: the photo keeps its file and its state.
    EXPECT_STREQ(fs::path(thePhotoDocument.m_path).filename().c_str(), "fast.jpg");
}

// The copy carries the photo's profile, XMP packet and Photoshop resources
// (some 29 KB here, and no EXIF item), and the budget leaves room for them.
TEST_F(SaveActions, FastCopyLeavesRoomForEverySegmentItCarries)
{
    if (!OpenCorpusCopy("exif-samples/jpg/xmp/no_exif.jpg", "photo.jpg"))
        GTEST_SKIP() << "corpus absent";
    JpegSlimSettings scheme;
    scheme.quality = 95;
    scheme.resizeMode = 0;
    scheme.sizeMode = 2; // quality search for the budget
    scheme.targetKB = 60;
    scheme.includeExif = 1;
    m_savePath = m_folder.Path() + "photo.web.jpg";
    EXPECT_TRUE(Actions().FastCopy(scheme, "web"));
    EXPECT_TRUE(m_messages.empty());
    ASSERT_TRUE(fs::exists(m_savePath));
    EXPECT_LE(fs::file_size(m_savePath), 62u * 1024); // the quality search comes close
    std::ifstream in(m_savePath, std::ios::binary);
    const std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each segment's identifier is searched for in the copy's raw bytes.
    for (const std::string id : {"ICC_PROFILE", "Photoshop 3.0", "http://ns.adobe.com/xap/1.0/"})
        EXPECT_NE(std::search(copy.begin(), copy.end(), id.begin(), id.end()), copy.end()) << id;
}

TEST(SaveNames, ProposedNames)
{
    // The suffix follows the print-size index: 2 is A4, 8 is 5 x 3.5, and 0 adds nothing.
    EXPECT_EQ(CSaveActions::PrintName("IMG_0001", 2), "IMG_0001_A4");
    EXPECT_EQ(CSaveActions::PrintName("IMG_0001", 8), "IMG_0001_5x3.5");
    EXPECT_EQ(CSaveActions::PrintName("IMG_0001", 0), "IMG_0001");
    // A fast copy is named from the photo's name, the scheme's name and .jpg, joined by dots; an
    // empty photo name gets a default in its place.
    EXPECT_EQ(CSaveActions::FastCopyName("IMG_0001", "web 800"), "IMG_0001.web 800.jpg");
    EXPECT_EQ(CSaveActions::FastCopyName("", "forum"), "untittle.forum.jpg");
}
