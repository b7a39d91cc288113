// Editing the EXIF record: the shutter text, refusals that keep the dialog
// open and the record unchanged, and the defaults from the user name.
#include "ShellWindowsTestSupport.h"

#include "editor/shell/EditExifDlg.h"
#include "platform/afx/MessageBox.h"

#include <QWidget>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ShutterCase {
    const char* text;
    double seconds;  // 0: refused
};
// PrintTo names a table row by its quoted text, so a failure in gtest's report shows the input
// that failed rather than the bytes of the struct.
void PrintTo(const ShutterCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ShutterParse : public testing::TestWithParam<ShutterCase> {};

TEST_P(ShutterParse, FractionOrDecimalAboveZero)
{
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so "1/250" must come back as
    // 1.0/250 = 0.004, and every refused text must come back as exactly 0.
    EXPECT_DOUBLE_EQ(ParseShutterText(GetParam().text), GetParam().seconds);
}

// Accepted rows are fractions (1/250 → 0.004, 2/4 → 0.5) and decimals, with surrounding spaces
// allowed. Refused rows cover a zero divisor or numerator, signs, trailing letters, a bare zero,
// the empty text, an overflow ("1e999") and a second slash.
INSTANTIATE_TEST_SUITE_P(Table, ShutterParse,
                         testing::Values(ShutterCase{"1/250", 0.004}, ShutterCase{"0.5", 0.5},
                                         ShutterCase{" 2 ", 2}, ShutterCase{"2/4", 0.5},
                                         ShutterCase{"0.004000", 0.004}, ShutterCase{"1/0", 0},
                                         ShutterCase{"0/5", 0}, ShutterCase{"-1/250", 0}, ShutterCase{"abc", 0},
                                         ShutterCase{"1/2x", 0}, ShutterCase{"5s", 0}, ShutterCase{"0", 0},
                                         ShutterCase{"-0.5", 0}, ShutterCase{"", 0}, ShutterCase{"1e999", 0},
                                         ShutterCase{"1/2/3", 0}));

class EditExif : public shelltest::ShellWindowsTest {
protected:
    void SetUp() override
    {
        ShellWindowsTest::SetUp();
        // Each test starts from a cleared record; the refusal test takes this cleared state as its
        // "before".
        m_exif.Clear();
        m_path = m_folder.Path() + "photo.jpg";
        // The dialog gets a real file, so its date default can come from that file's time, as
        // FileTimeText(m_path) is compared below.
        std::ofstream(m_path) << "x";
        // The hook handles every modal run. With no window it is a message box: its text is
        // recorded and it is answered OK. For the EXIF dialog, the hook types m_typed, lets
        // m_onShown look at the boxes, then clicks OK.
        qlafx::SetModalHook([this](CWnd* w, const char*, const char* text, UINT) {
            if (!w) {
                m_messages.push_back(text ? text : "");
                return IDOK;
            }
            // Any other window is answered IDCANCEL without its boxes being touched.
            auto* dlg = dynamic_cast<CEditExifDlg*>(w);
            if (!dlg)
                return IDCANCEL;
            for (const auto& [id, value] : m_typed)
                dlg->SetDlgItemText(static_cast<int>(id), value.c_str());
            if (m_onShown)
                m_onShown(dlg);
            // The click runs the dialog's own checks. An accepted OK ends and hides the dialog, so
            // visibility afterwards shows whether it refused.
            dlg->SendDlgItemMessage(IDOK, BM_CLICK);
            m_stayedOpen = ::IsWindowVisible(dlg->m_hWnd);
            return IDCANCEL;  // ends a dialog that refused OK
        });
    }
    void TearDown() override
    {
        // The hook is cleared because it captures this; a later test would otherwise run it
        // against a destroyed fixture.
        qlafx::SetModalHook({});
        ShellWindowsTest::TearDown();
    }
    int Run()
    {
        // The dialog edits m_exif, so tests read the stored results from m_exif after Run.
        CEditExifDlg dlg(m_exif, m_path.c_str(), nullptr);
        return dlg.DoModal();
    }
    static std::string Text(CWnd* dlg, UINT id)
    {
        CString s;
        dlg->GetDlgItemText(static_cast<int>(id), s);
        return s.GetString();
    }

    ExifInfo m_exif;
    std::string m_path;
    // Pairs are typed in order, so a later pair for the same control overwrites an earlier one.
    std::vector<std::pair<UINT, std::string>> m_typed;
    std::function<void(CEditExifDlg*)> m_onShown;
    std::vector<std::string> m_messages;
    bool m_stayedOpen = false;
};

TEST_F(EditExif, DefaultsComeFromTheUserNameAndTheFileTime)
{
    // A valid shutter is typed so that OK is accepted and the defaults can be checked once stored.
    m_typed = {{IDC_EXIF_SHUTTER, "0.5"}};
    std::string author, copyright, date;
    m_onShown = [&](CEditExifDlg* dlg) {
        author = Text(dlg, IDC_EXIF_AUTHOR);
        copyright = Text(dlg, IDC_EXIF_COPYRIGHT);
        date = Text(dlg, IDC_EXIF_DATE);
    };
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(author, "Tester");
    EXPECT_EQ(copyright, "Copyright Tester, All right reserved.");
    EXPECT_EQ(date, FileTimeText(m_path.c_str()));
    // Beyond matching FileTimeText, the default date must parse back to a real date with a nonzero
    // year.
    EXPECT_NE(ParseExifDateTime(date.c_str()).wYear, 0);
    // Accepted as they stand.
    EXPECT_STREQ(m_exif.GetFields().artist, "Tester");
    EXPECT_STREQ(m_exif.GetFields().copyright, "Copyright Tester, All right reserved.");
}

TEST_F(EditExif, RecordTextsWinOverTheDefaults)
{
    std::strcpy(m_exif.GetFields().artist, "Ann");
    std::strcpy(m_exif.GetFields().copyright, "(c) Ann");
    // These record texts are filled in before Run, so the dialog must show them in place of the
    // user-name and file-time defaults.
    std::strcpy(m_exif.GetFields().dateTime, "2008:07:31 10:38:11");
    m_exif.GetFields().exposureTime = 0.004;
    std::string author, copyright, date, shutter;
    m_onShown = [&](CEditExifDlg* dlg) {
        author = Text(dlg, IDC_EXIF_AUTHOR);
        copyright = Text(dlg, IDC_EXIF_COPYRIGHT);
        date = Text(dlg, IDC_EXIF_DATE);
        shutter = Text(dlg, IDC_EXIF_SHUTTER);
    };
    Run();
    EXPECT_EQ(author, "Ann");
    EXPECT_EQ(copyright, "(c) Ann");
    EXPECT_EQ(date, "2008:07:31 10:38:11");
    EXPECT_EQ(shutter, "0.004000");  // the exposure time while the shutter speed is 0
}

// The boxes show numbers rounded: OK on boxes left alone keeps the record's
// own values, so that saving does not change the photo's items.
TEST_F(EditExif, BoxesLeftAloneKeepTheRecordsValues)
{
    ExifFields& f = m_exif.GetFields();
    f.hasExif = 1;
    f.exposureTime = 1.0 / 60;
    f.shutterSpeed = 0.017;
    f.aperture = 2.8;
    f.fNumber = 2.83;
    f.exposureBias = -1.0 / 3;
    f.focalLength = 7.7;
    f.isoSpeed = 100;
    f.flash = 0;
    std::strcpy(f.artist, "Ann");
    std::strcpy(f.copyright, "(c) Ann");
    std::strcpy(f.model, "Box");
    std::strcpy(f.dateTime, "2008:07:31 10:38:11");
    // The whole struct is copied and compared byte for byte. Any field that OK rewrites, even to a
    // nearly equal double, fails the test; shutterSpeed 0.017 is close to 1/60 but not equal to
    // it.
    const ExifFields before = f;
    ASSERT_EQ(Run(), IDOK);
    EXPECT_EQ(std::memcmp(&before, &m_exif.GetFields(), sizeof before), 0);
}

TEST_F(EditExif, OkStoresEveryField)
{
    // Each box gets a value. The shutter text fills both shutterSpeed and exposureTime (0.004),
    // and the f-number fills both fNumber and aperture (8).
    m_typed = {{IDC_EXIF_SHUTTER, "1/250"}, {IDC_EXIF_FNUMBER, "8"},       {IDC_EXIF_BIAS, "-1.5"},
               {IDC_EXIF_FOCAL, "50"},      {IDC_EXIF_ISO, "400"},         {IDC_EXIF_FLASH, "1"},
               {IDC_EXIF_MODEL, "Box"},     {IDC_EXIF_DATE, "2020:01:02 03:04:05"}};
    ASSERT_EQ(Run(), IDOK);
    const ExifFields& f = m_exif.GetFields();
    EXPECT_DOUBLE_EQ(f.shutterSpeed, 0.004);
    EXPECT_DOUBLE_EQ(f.exposureTime, 0.004);
    EXPECT_DOUBLE_EQ(f.fNumber, 8);
    EXPECT_DOUBLE_EQ(f.aperture, 8);
    EXPECT_DOUBLE_EQ(f.exposureBias, -1.5);
    EXPECT_DOUBLE_EQ(f.focalLength, 50);
    EXPECT_EQ(f.isoSpeed, 400);
    EXPECT_EQ(f.flash, 1);
    EXPECT_STREQ(f.model, "Box");
    EXPECT_STREQ(f.dateTime, "2020:01:02 03:04:05");
    EXPECT_EQ(f.hasExif, 1u);
    // When every box is valid, no message box is raised.
    EXPECT_TRUE(m_messages.empty());
}

struct RefusalCase {
    const char* name;
    UINT id;
    const char* text;
    const char* message;  // NULL: the range message of the data exchange
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EditExifRefusal : public EditExif, public testing::WithParamInterface<RefusalCase> {};

TEST_P(EditExifRefusal, KeepsTheDialogOpenAndTheRecordUnchanged)
{
    const RefusalCase& c = GetParam();
    // The shutter gets a valid "0.5" so that the row's box is the only one refused. For rows on
    // the shutter box, the second pair overwrites it.
    m_typed = {{IDC_EXIF_SHUTTER, "0.5"}, {c.id, c.text}};
    ExifFields before{};
    // Copying into a zeroed struct with memcpy copies the padding as well, so the memcmp after Run
    // compares like with like.
    std::memcpy(&before, &m_exif.GetFields(), sizeof before);
    // The refused dialog stays open, and the hook then ends it with IDCANCEL.
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_TRUE(m_stayedOpen);
    // Exactly one message is expected: the refusal is reported once, and no other box complains.
    ASSERT_EQ(m_messages.size(), 1u);
    // Rows with a null message are range checks whose wording belongs to the data exchange, so
    // only the count of messages is checked for them.
    if (c.message) {
        EXPECT_EQ(m_messages[0], c.message);
    }
    EXPECT_EQ(std::memcmp(&before, &m_exif.GetFields(), sizeof before), 0);
}

// The last argument makes each row's name the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, EditExifRefusal,
    testing::Values(RefusalCase{"ZeroDivisor", IDC_EXIF_SHUTTER, "1/0", "Shutter speed: Input wrong format!"},
                    RefusalCase{"Letters", IDC_EXIF_SHUTTER, "fast", "Shutter speed: Input wrong format!"},
                    RefusalCase{"Negative", IDC_EXIF_SHUTTER, "-2", "Shutter speed: Input wrong format!"},
                    RefusalCase{"BadDate", IDC_EXIF_DATE, "yesterday", "Bad time format"},
                    RefusalCase{"FNumberAbove128", IDC_EXIF_FNUMBER, "129", nullptr},
                    RefusalCase{"BiasBelowMinus10", IDC_EXIF_BIAS, "-11", nullptr},
                    RefusalCase{"IsoBeyondTheTag", IDC_EXIF_ISO, "70000", nullptr},
                    RefusalCase{"FlashBelowMinus1", IDC_EXIF_FLASH, "-2", nullptr}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(EditExif, GrabOfTheCanon)
{
    const std::string canon = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/Canon_40D.jpg";
    // A result other than 1 means the corpus photo could not be read, so the test is skipped
    // rather than failed.
    if (m_exif.ReadFromFile(canon.c_str()) != 1)
        GTEST_SKIP() << "corpus photo absent";
    // The dialog is pointed at the corpus file, so its file-based defaults come from that photo.
    m_path = canon;
    std::string model;
    m_onShown = [&](CEditExifDlg* dlg) {
        model = Text(dlg, IDC_EXIF_MODEL);
        // An empty result from SaveGrab counts as a failure to save the dialog's picture.
        EXPECT_FALSE(shelltest::SaveGrab(dlg->GetWidget()->grab().toImage(), "edit_exif").empty());
    };
    Run();
    EXPECT_EQ(model, "Canon EOS 40D");
}

}  // namespace
