/*
 * Drives the album's tool dialogs end to end through a modal hook: each test installs a callback
 * with qlafx::SetModalHook that receives each dialog as it opens, or a null window and the text
 * for a message box, works its items and returns the modal result. The ToolDialogs fixture starts
 * the image codec, gives each test a scratch folder with writable copies of corpus photos, and
 * clears the hook on teardown. The typeset tests replace the dialog's decoder with one from a
 * ReadGate, so the test decides when the background read may finish, and PumpWaitingUntil runs
 * window messages until the dialog reports the read over. What the dialogs wrote is checked on
 * disk after DoModal or the edit call returns.
 */
#include "album/shell/AlbumTextTable.h"
#include "album/shell/tests/ShelfKitTestSupport.h"
#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/CompactTypesetDlg.h"
#include "album/tools/EditExifDlg.h"
#include "album/tools/ExifStatsDlg.h"
#include "album/tools/TagsDlg.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/TagTestSupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/afx/CommCtrl.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ToolDialogs : public shelfkit::ShelfWindowTest {
protected:
    void SetUp() override
    {
        shelfkit::ShelfWindowTest::SetUp();
        // Started after the base setup and before any test reads, decodes or writes a photo.
        CQLImageCodec::Start();
    }
    void TearDown() override
    {
        // The hook is cleared before the base teardown, so a callback that captures this test's
        // locals by reference is never called by a dialog opened afterwards.
        qlafx::SetModalHook({});
        shelfkit::ShelfWindowTest::TearDown();
    }
    // A scratch copy of a corpus photo; "" without the corpus. The corpus
    // is read-only and a copy keeps the mode, so the copy is made writable
    // as a user's own photo is.
    std::string Copy(const char* relative, const char* name)
    {
        const std::string source = shelfkit::CorpusPhoto(relative);
        if (source.empty())
            return {};
        const std::string target = m_scratch.Path() + name;
        // Without overwrite_existing, std::filesystem throws when the target exists; with it,
        // copying a second time under the same name replaces the earlier copy.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        // Only the owner's write bit is added; the other mode bits stay as copied.
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        return target;
    }
    // Names are appended straight to Path(), so it ends in a separator; each fixture instance has
    // its own folder.
    shelftest::ScratchFolder m_scratch;
};

// Runs the window's messages until done() holds.
template <class Done> void PumpWaitingUntil(Done done)
{
    // WaitForMoreEvents blocks until some event arrives, so the change that makes done() true has
    // to come with or after an event, such as a worker's posted message; a condition set with no
    // event behind it would leave this loop blocked.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Holds a photo read until opened; opens itself when it goes, so that a
// failed check never leaves a worker waiting. Its decoders share its state,
// so a read that outlives it is safe.
class ReadGate {
public:
    // Opening in the destructor releases a decoder still waiting when a test returns early on a
    // failed ASSERT, instead of leaving it blocked for the full minute.
    ~ReadGate() { Open(); }
    void Open()
    {
        // exchange makes set_value run at most once, however often Open is called; a second
        // set_value on the same promise would throw std::future_error.
        if (!m_state->done.exchange(true))
            m_state->open.set_value();
    }
    // A decoder that waits for the gate, then reads the file or fails. A
    // gate never opened (the window thread waiting for the read) is told
    // by Starved() after a long while instead of hanging the test.
    shelf::CCompactTypesetDlg::Decoder Decoder(bool fail)
    {
        return [state = m_state, fail](const char* path, CQLImage* image) {
            // Waits at most one minute; on timeout it records the starvation and still goes on to
            // read, so the dialog is never stuck behind a gate nobody opens.
            if (state->opened.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
                state->starved = true;
            // Counted for every call, failing ones included, so Reads() tells how many times the
            // dialog asked for the photo.
            ++state->reads;
            // A failing decoder returns 0 without touching the file.
            return fail ? 0 : CQLImageCodec().LoadFile(path, image);
        };
    }
    int Reads() const { return m_state->reads; }
    bool Starved() const { return m_state->starved; }

private:
    struct State {
        std::promise<void> open;
        // Shared so that every copy of the decoder can wait on the one promise; it is made from
        // the promise when State is built.
        std::shared_future<void> opened = open.get_future().share();
        // done guards the promise in Open; starved and reads are written by worker threads and
        // read by the test, hence atomic.
        std::atomic<bool> done{false}, starved{false};
        std::atomic<int> reads{0};
    };
    // Each decoder captures this pointer, so State lives until the last decoder or the gate is
    // gone, whichever is later.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The colour of a client pixel of the window's surface, 0xRRGGBB.
DWORD SurfacePixel(CWnd* window, int x, int y)
{
    // Pending paints are run first so the surface shows the window's current state.
    QCoreApplication::processEvents();
    const QImage* surface = qlafx::SurfaceOfWindow(window->m_hWnd);
    // The mask keeps the colour and drops the alpha byte, e.g. 0xFF808080 gives 0x808080; a window
    // without a surface also gives 0, the same as black.
    return surface ? surface->pixel(x, y) & 0xFFFFFFu : 0u;
}

} // namespace

// The cancel path: the hook reads two items and takes a snapshot, then cancels, and the file's
// bytes must be unchanged.
TEST_F(ToolDialogs, EditExifShowsTheCanonsValues)
{
    const std::string photo = Copy("exif-samples/jpg/Canon_40D.jpg", "canon.jpg");
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    const std::string bytes = shelftest::ReadBytes(photo);
    std::string grabbed, model, aperture;
    // Returning IDCANCEL from the hook closes the dialog as if the user had cancelled.
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        model = shelfkit::ItemText(dialog, 1028);
        aperture = shelfkit::ItemText(dialog, 1023);
        grabbed = shelfkit::GrabDialog(dialog, "shelf_edit_exif");
        return IDCANCEL;
    });
    shelf::EditExifOfFile(photo.c_str(), nullptr);
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(model, "Canon EOS 40D");
    EXPECT_FALSE(aperture.empty());
    EXPECT_EQ(shelftest::ReadBytes(photo), bytes) << "Cancel writes nothing";
}

// A photo with a small record of its own.
std::string SmallPhoto(const std::string& path, const char* tags = nullptr)
{
    // Three text and rational entries give the edit dialog values to show; the optional extra
    // entry carries tags, so the tags test can still run when the corpus is absent.
    std::vector<exiftest::Entry> entries{exiftest::Text(272, "Cam"), exiftest::Text(306, "2021:05:06 07:08:09"),
                                         exiftest::Rational(33437, 28, 10)};
    if (tags)
        entries.push_back(exiftest::Text(53089, tags));
    return exiftest::JpegWithExif(path, entries);
}

TEST_F(ToolDialogs, EditExifFillsRefusesAndWrites)
{
    const std::string photo = SmallPhoto(m_scratch.Path() + "small.jpg");
    ExifInfo before;
    ASSERT_TRUE(before.ReadFromFile(photo.c_str()));
    std::vector<std::string> messages;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char* text, UINT) {
        // A null window is a message box; its text is kept and it is answered with OK.
        if (!dialog) {
            messages.push_back(text);
            return IDOK;
        }
        EXPECT_STREQ(caption, "Edit EXIF data");
        EXPECT_EQ(shelfkit::ItemText(dialog, 1028), "Cam");
        EXPECT_FALSE(dialog->GetDlgItem(1088)->IsWindowEnabled());
        // Each bad shutter text is refused with a message and the dialog stays open, so the next
        // value goes into the same dialog.
        for (const char* bad : {"0/250", "1/0", "abc"}) {
            dialog->SetDlgItemText(1024, bad);
            dialog->SendMessage(WM_COMMAND, IDOK);
        }
        // With a valid shutter, ISO 65536 is tried; the test expects one refusal besides the three
        // shutter ones, so this OK does not close the dialog either.
        dialog->SetDlgItemText(1024, "1/250");
        dialog->SetDlgItemText(1031, "65536");
        dialog->SendMessage(WM_COMMAND, IDOK);
        dialog->SetDlgItemText(1031, "40000"); // above the signed 16-bit range

        dialog->SetDlgItemText(1023, "5.6");
        dialog->SetDlgItemText(1025, "1");
        dialog->SetDlgItemText(1030, "-0.5");
        dialog->SetDlgItemText(1029, "35");
        dialog->SetDlgItemText(1028, "Model X");
        dialog->SetDlgItemText(1117, "Ann");
        dialog->SetDlgItemText(1101, "Mine");
        // All fields are valid now, so this OK writes the photo; the IDCANCEL returned below only
        // ends the modal call.
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDCANCEL; // ends a dialog that refused OK
    });
    shelf::EditExifOfFile(photo.c_str(), nullptr);
    // Three shutter refusals plus one more; the text of the fourth is not checked.
    ASSERT_EQ(messages.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(messages[static_cast<size_t>(i)], "Shutter speed: Input wrong format!");
    ExifInfo after;
    ASSERT_TRUE(after.ReadFromFile(photo.c_str()));
    const ExifFields& f = after.GetFields();
    // 1/250 written as the exposure gives 0.004 exactly; the shutter speed and aperture values are
    // checked only loosely, within 0.0005 and 0.1.
    EXPECT_NEAR(f.exposureTime, 0.004, 1e-9);
    EXPECT_NEAR(f.shutterSpeed, 0.004, 0.0005);
    EXPECT_NEAR(f.fNumber, 5.6, 1e-6);
    EXPECT_NEAR(f.aperture, 5.6, 0.1);
    // Read back as an unsigned 16-bit value, so the stored 40000 compares equal however the field
    // holds it.
    EXPECT_EQ(static_cast<WORD>(f.isoSpeed), 40000);
    EXPECT_EQ(f.flash, 1);
    EXPECT_NEAR(f.exposureBias, -0.5, 1e-6);
    EXPECT_NEAR(f.focalLength, 35, 1e-6);
    EXPECT_STREQ(f.model, "Model X");
    EXPECT_STREQ(f.artist, "Ann");
    EXPECT_STREQ(f.copyright, "Mine");
    // The date is not edited, so it must come back as before.
    EXPECT_STREQ(f.dateTime, before.GetFields().dateTime);
}

TEST_F(ToolDialogs, EditExifWritesIntoACameraPhoto)
{
    const std::string photo = Copy("exif-samples/jpg/Canon_40D.jpg", "canon.jpg");
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    std::vector<std::string> messages;
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
        if (!dialog) {
            messages.push_back(text);
            return IDOK;
        }
        dialog->SetDlgItemText(1024, "1/250");
        dialog->SetDlgItemText(1028, "Model X");
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDCANCEL; // ends a dialog that refused OK
    });
    shelf::EditExifOfFile(photo.c_str(), nullptr);
    // A camera photo takes the same edits with no message box at all.
    EXPECT_TRUE(messages.empty()) << messages.front();
    ExifInfo after;
    ASSERT_TRUE(after.ReadFromFile(photo.c_str()));
    EXPECT_STREQ(after.GetFields().model, "Model X");
    EXPECT_NEAR(after.GetFields().exposureTime, 0.004, 1e-9);
}

// A photo marked read-only is refused whoever runs the album (root too);
// a folder that cannot be written into stops the working copy.
TEST_F(ToolDialogs, EditExifOfAReadOnlyPhotoSaysSoAndKeepsIt)
{
    // The first pass locks the photo and the second its folder; each pass has its own scratch
    // folder.
    for (const bool lockFolder : {false, true}) {
        SCOPED_TRACE(lockFolder ? "read-only folder" : "read-only photo");
        if (lockFolder && ::geteuid() == 0)
            continue; // root writes into any folder
        shelftest::ScratchFolder scratch;
        const std::string photo = SmallPhoto(scratch.Path() + "ro.jpg");
        // 0555 lets the folder be read but not written; 0444 makes the photo itself read-only.
        if (lockFolder)
            ::chmod(scratch.Path().c_str(), 0555);
        else
            ::chmod(photo.c_str(), 0444);
        const std::string bytes = shelftest::ReadBytes(photo);
        std::vector<std::string> messages;
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
            if (!dialog) {
                messages.push_back(text);
                return IDOK;
            }
            // The small record has no exposure, so the box needs a shutter.
            dialog->SetDlgItemText(1024, "1/125");
            dialog->SendMessage(WM_COMMAND, IDOK);
            return IDCANCEL; // ends a dialog that refused OK
        });
        shelf::EditExifOfFile(photo.c_str(), nullptr);
        ::chmod(scratch.Path().c_str(), 0755);
        // One message: album text 75, then the path and whether the folder or the photo is
        // read-only.
        EXPECT_EQ(messages, (std::vector<std::string>{std::string(theAlbumTexts.GetText(75)) + "\n" + photo + ": the " +
                                                      (lockFolder ? "folder" : "photo") + " is read-only"}));
        EXPECT_EQ(shelftest::ReadBytes(photo), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1)
            << "no working copy is left behind";
    }
}

TEST_F(ToolDialogs, ExportWritesTheRecordOrNothing)
{
    const std::string photo = Copy("exif-samples/jpg/Canon_40D.jpg", "canon.jpg");
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    const std::string target = m_scratch.Path() + "canon.exif";
    std::string proposed;
    // Every dialog is cancelled, the save dialog included.
    qlafx::SetModalHook([&](CWnd*, const char*, const char*, UINT) { return IDCANCEL; });
    shelf::ExportExifToFile(photo.c_str(), nullptr);
    EXPECT_FALSE(fs::exists(target)) << "a cancelled save writes nothing";
    qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) {
        // Windows other than the file dialog are cancelled.
        auto* files = dynamic_cast<CFileDialog*>(dialog);
        if (!files)
            return IDCANCEL;
        // An empty name is recorded when the dialog offers none.
        proposed = files->m_ofn.lpstrFile ? files->m_ofn.lpstrFile : "";
        qlafx::AnswerFileDialog(*files, {target});
        return IDOK;
    });
    shelf::ExportExifToFile(photo.c_str(), nullptr);
    // The offered name is the photo's folder and base name with .exif, the same path the answer
    // then supplies.
    EXPECT_EQ(proposed, target);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 1904u);
    ExifFields back{};
    // The written record loads back and carries the photo's model.
    ASSERT_EQ(shelf::LoadExifRecord(target, back), shelf::ExifFileResult::Ok);
    ExifInfo exif;
    ASSERT_TRUE(exif.ReadFromFile(photo.c_str()));
    EXPECT_STREQ(back.model, exif.GetFields().model);
}

TEST_F(ToolDialogs, TagsShowTheCommonTagAndWriteTheNewOne)
{
    // Camera photos, with their maker notes, when the corpus is there.
    const auto tagged = [&](const char* corpus, const char* name, const char* tags) {
        // Falls back to a small photo carrying the same tags when the corpus is absent.
        std::string photo = Copy(corpus, name);
        if (photo.empty())
            return SmallPhoto(m_scratch.Path() + name, tags);
        ExifInfo exif;
        EXPECT_TRUE(exif.ReadFromFile(photo.c_str()));
        // The tag text is written into the private text buffer, bounded to 256 bytes, and the
        // photo is saved with it.
        std::snprintf(exif.GetPrivateText(), 256, "%s", tags);
        EXPECT_TRUE(exif.WriteToFile(TRUE, photo.c_str(), TRUE));
        return photo;
    };
    const std::string first = tagged("exif-samples/jpg/Canon_40D.jpg", "one.jpg", "a b");
    const std::string second = tagged("exif-samples/jpg/Nikon_D70.jpg", "two.jpg", "b c");
    ASSERT_EQ(tagtest::TagsOf(first), "a b");
    ASSERT_EQ(tagtest::TagsOf(second), "b c");
    shelf::CTagSet tagSet;
    tagSet.Parse("Family Travel");
    shelf::CTagsDlg dialog({first, second}, tagSet);
    dialog.m_tagSetPath = m_scratch.Path() + "TagSet.ql";
    std::string grabbed;
    std::vector<std::string> messages;
    qlafx::SetModalHook([&](CWnd* window, const char*, const char* text, UINT) {
        if (!window) {
            messages.push_back(text);
            return IDOK;
        }
        // Counts the test expects from lists 1125 and 1124 for "a b" and "b c" against a two-tag
        // set.
        EXPECT_EQ(window->SendDlgItemMessage(1125, LB_GETCOUNT), 1);
        EXPECT_EQ(window->SendDlgItemMessage(1124, LB_GETCOUNT), 2);
        grabbed = shelfkit::GrabDialog(window, "tags");
        // Adding an empty tag is refused with the one message checked below (album text 78).
        window->SetDlgItemText(1126, "");
        window->SendMessage(WM_COMMAND, 1127);
        // "d" is added to every photo in the dialog.
        window->SetDlgItemText(1126, "d");
        window->SendMessage(WM_COMMAND, 1127);
        window->SendMessage(WM_COMMAND, IDOK);
        // kModalRun lets the dialog's own loop run, so the IDOK sent above closes it and DoModal
        // returns IDOK.
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(messages, (std::vector<std::string>{theAlbumTexts.GetText(78)}));
    EXPECT_EQ(tagtest::TagsOf(first), "a b d");
    EXPECT_EQ(tagtest::TagsOf(second), "b c d");
    // The saved tag set gained both "b" and "d" after its own two tags.
    EXPECT_EQ(shelftest::ReadBytes(dialog.m_tagSetPath), "Family Travel b d");
}

TEST_F(ToolDialogs, ExifStatisticsByCameraAndByTime)
{
    // The whole sample folder is counted, so the counts below have lower bounds, not exact values.
    const std::string samples = shelfkit::CorpusPhoto("exif-samples/jpg/");
    if (samples.empty())
        GTEST_SKIP() << "corpus absent";
    shelf::CExifStatsDlg dialog(samples.c_str());
    std::string grabbed, grabbedTime;
    int collapsedHeight = 0;
    qlafx::SetModalHook([&](CWnd* window, const char* caption, const char*, UINT) {
        if (!window)
            return IDOK;
        EXPECT_STREQ(caption, "EXIF Statistics");
        CRect rect;
        window->GetWindowRect(&rect);
        collapsedHeight = rect.Height();
        // OK starts the count: the dialog grows and its OK is disabled; the loop waits until
        // m_expanded is set.
        window->SendMessage(WM_COMMAND, IDOK);
        PumpWaitingUntil([&] { return dialog.m_expanded != 0; });
        window->GetWindowRect(&rect);
        EXPECT_GT(rect.Height(), collapsedHeight);
        EXPECT_FALSE(window->GetDlgItem(IDOK)->IsWindowEnabled());
        grabbed = shelfkit::GrabDialog(window, "exif_stats");
        // CB_SETCURSEL sends no notification by itself, so CBN_SELCHANGE is sent by hand with the
        // combo's handle.
        window->SendDlgItemMessage(1147, CB_SETCURSEL, shelf::kByShotTime);
        window->SendMessage(WM_COMMAND, MAKEWPARAM(1147, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(window->GetDlgItem(1147)->m_hWnd));
        EXPECT_EQ(dialog.m_kind, shelf::kByShotTime);
        window->UpdateWindow();
        grabbedTime = shelfkit::GrabDialog(window, "exif_stats_time");
        // Cancelling closes the dialog; the counts stay readable afterwards on the dialog object.
        return IDCANCEL;
    });
    dialog.DoModal();
    EXPECT_FALSE(grabbed.empty());
    EXPECT_FALSE(grabbedTime.empty());
    EXPECT_GT(dialog.m_counts.found.load(), 20);
    EXPECT_GT(dialog.m_counts.counted.load(), 10);
    EXPECT_FALSE(dialog.m_table.Group(shelf::kByCamera).entries.empty());
    // The dialog's window is destroyed, so its items read as empty.
    EXPECT_EQ(shelfkit::ItemText(&dialog, 1149).size(), 0u) << "the window is gone";
}

TEST_F(ToolDialogs, CompactTypesetSavesASheet)
{
    const std::string photo = Copy("exif-samples/jpg/mobile/jolla.jpg", "jolla.jpg");
    if (photo.empty())
        GTEST_SKIP() << "corpus absent";
    shelf::CCompactTypesetDlg dialog(photo.c_str(), m_scratch.Path().c_str());
    int rescans = 0;
    // Counts how often the dialog asks for a rescan after saving; one save gives one rescan.
    dialog.m_rescan = [&] { ++rescans; };
    std::string grabbed;
    qlafx::SetModalHook([&](CWnd* window, const char* caption, const char*, UINT) {
        if (!window)
            return IDOK;
        EXPECT_STREQ(caption, "3R/4R Compact Typeset");
        // The defaults: entry 2 of the combo, the check box set, and the scratch folder as output.
        EXPECT_EQ(window->SendDlgItemMessage(1147, CB_GETCURSEL), 2);
        EXPECT_EQ(window->SendDlgItemMessage(1155, BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(shelfkit::ItemText(window, 1004), m_scratch.Path());
        // The snapshot waits until the background read has finished.
        PumpWaitingUntil([&] { return !dialog.IsLoading(); });
        grabbed = shelfkit::GrabDialog(window, "compact_typeset");
        window->SendMessage(WM_COMMAND, IDOK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(grabbed.empty());
    EXPECT_EQ(rescans, 1);
    ASSERT_TRUE(fs::exists(dialog.m_savedPath)) << dialog.m_savedPath;
    // The saved sheet's name ends in "-Fix-4R.jpg" and the image is 1800 by 1200 pixels.
    EXPECT_NE(dialog.m_savedPath.find("-Fix-4R.jpg"), std::string::npos);
    int w = 0, h = 0;
    ASSERT_TRUE(CQLImageCodec::GetFileShape(dialog.m_savedPath.c_str(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1800, 1200));
}

TEST_F(ToolDialogs, CompactTypesetReadsThePhotoOffTheWindowThread)
{
    const std::string photo = m_scratch.Path() + "red.jpg";
    ASSERT_TRUE(printtest::WritePhoto(photo, 300, 200, printtest::Colour(200, 40, 40)));
    shelf::CCompactTypesetDlg dialog(photo.c_str(), m_scratch.Path().c_str());
    ReadGate gate;
    // The read waits on the gate, so the dialog has to be shown while the read is still pending.
    dialog.m_decode = gate.Decoder(false);
    int boxes = 0;
    qlafx::SetModalHook([&](CWnd* window, const char*, const char*, UINT) {
        if (!window) {
            ++boxes;
            return IDOK;
        }
        // The dialog is up and paints its preview while the read waits.
        EXPECT_TRUE(dialog.IsLoading());
        EXPECT_FALSE(window->GetDlgItem(IDOK)->IsWindowEnabled());
        CRect preview;
        window->GetDlgItem(1077)->GetWindowRect(&preview);
        window->ScreenToClient(&preview);
        EXPECT_EQ(SurfacePixel(window, preview.left + 2, preview.top + 2), 0x808080u);
        EXPECT_EQ(SurfacePixel(window, preview.CenterPoint().x, preview.CenterPoint().y), 0xFFFFFFu);
        shelfkit::GrabDialog(window, "compact_typeset_reading");
        // Enter before the photo is there does nothing.
        window->SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(dialog.m_savedPath.empty());
        // Releasing the gate lets the worker finish; the pump returns once the dialog has seen the
        // read end.
        gate.Open();
        PumpWaitingUntil([&] { return !dialog.IsLoading(); });
        EXPECT_TRUE(window->GetDlgItem(IDOK)->IsWindowEnabled());
        // The decoded photo has pixels, and saving now works from it.
        EXPECT_NE(dialog.m_photo.GetAreaByteSize(), 0u);
        window->SendMessage(WM_COMMAND, IDOK);
        return qlafx::kModalRun;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // If the dialog had waited for the read before it was shown, this hook would not have run to
    // open the gate and the decoder would have timed out.
    EXPECT_FALSE(gate.Starved()) << "the dialog waited for the read before it was shown";
    EXPECT_EQ(boxes, 0);
    // One read, so the save reused the photo already decoded.
    EXPECT_EQ(gate.Reads(), 1) << "the sheet is made from the photo already read";
    EXPECT_TRUE(fs::exists(dialog.m_savedPath)) << dialog.m_savedPath;
}

TEST_F(ToolDialogs, CompactTypesetEndsCleanlyWhileOrAfterReading)
{
    // Closing during the read and a decoder that fails on the pixels, each with its own gate.
    const struct {
        const char* name;
        bool failRead;
        bool closeWhileReading;
    } cases[] = {
        {"closed while the photo is read", false, true},
        {"a photo whose header reads but whose pixels do not", true, false},
    };
    const std::string photo = m_scratch.Path() + "red.jpg";
    ASSERT_TRUE(printtest::WritePhoto(photo, 300, 200, printtest::Colour(200, 40, 40)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadGate gate;
        std::vector<std::string> boxes;
        {
            // The dialog lives in this block, so it is destroyed before the pending events are
            // processed below.
            shelf::CCompactTypesetDlg dialog(photo.c_str(), m_scratch.Path().c_str());
            dialog.m_decode = gate.Decoder(c.failRead);
            qlafx::SetModalHook([&](CWnd* window, const char*, const char* text, UINT) {
                if (!window) {
                    boxes.emplace_back(text);
                    return IDOK;
                }
                // Cancels at once while the gate is still closed, so the read is still waiting.
                if (c.closeWhileReading)
                    return IDCANCEL;
                // In the failing case the gate is opened and the dialog keeps running until the
                // failure is reported and it closes.
                gate.Open();
                return qlafx::kModalRun;
            });
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
            // Releases a read still waiting after the close; a second Open does nothing.
            gate.Open();
        }
        // The late message of a read outlived by its dialog goes nowhere.
        qlafx::ProcessPendingEvents();
        // One read per case, even when the dialog was gone before it finished.
        EXPECT_EQ(gate.Reads(), 1);
        // A photo that can not be read is named with the reason; a close says nothing.
        EXPECT_EQ(boxes, c.failRead ? std::vector<std::string>{"The photo can not be read, nothing is typeset:\n" + photo +
                                                               ": not a photo this program can read, or damaged"}
                                    : std::vector<std::string>{});
        // Only the red photo is left in the scratch folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.Path()), fs::directory_iterator()), 1)
            << "nothing is written";
    }
}

TEST_F(ToolDialogs, CompactTypesetClosesWithoutAPhoto)
{
    // An empty path and a file that does not exist both close the dialog.
    for (const std::string& path : {std::string(), m_scratch.Path() + "missing.jpg"}) {
        shelf::CCompactTypesetDlg dialog(path.c_str(), m_scratch.Path().c_str());
        bool shown = false;
        qlafx::SetModalHook([&](CWnd* window, const char*, const char*, UINT) {
            shown = window != nullptr;
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}
