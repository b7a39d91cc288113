/*
 * Checks the scanner acquisition path and the first-run welcome wizard of the album shell. A
 * scripted source manager answers each TWAIN triplet from a Script and records its name, so tests
 * can compare the exact sequence TwainAcquirer sends during Init, Acquire and one delivered event.
 * Capture-file naming and DIB conversion are checked directly on static functions. ScanWindow
 * drives a real CMainFrame against SANE's test device, using a modal hook that answers the import,
 * source-selection and source dialogs and then pumps the loop until the source closes. The Welcome
 * tests run the wizard under the same kind of hook and check the profile entries, folders and
 * messages it leaves.
 */
#include "ShelfKitTestSupport.h"
#include "ShelfTestSupport.h"

#include "album/shell/AlbumTextTable.h"
#include "album/shell/FolderPane.h"
#include "album/shell/ImportPhotosDlg.h"
#include "album/shell/MainFrame.h"
#include "album/shell/TwainAcquirer.h"
#include "album/shell/WelcomeWizard.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/WndTestSupport.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/twain/SourceDialogs.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/tests/SaneTestDevice.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

using namespace shelf;
namespace fs = std::filesystem;

namespace {

// ---- a scripted source manager --------------------------------------------------------

struct Script {
    // Entries are the labels from Name, not raw numbers. A CAP SET entry gets its item type and
    // value appended later, and an EVENT is logged only when an event is actually handed over.
    std::vector<std::string> log;          // "DAT MSG" of every triplet but DAT_STATUS
    // UINT16 is never refused, so setting this makes the acquirer fall back to reading the
    // source's count and setting it again as UINT16.
    bool refuseInt16 = false;              // CAP_XFERCOUNT as INT16 answers TWRC_CHECKSTATUS
    // Returned by CAP GET as an INT16 one-value.
    TW_UINT16 ownCount = 3;                // what the source says it gives
    TW_UINT16 openResult = TWRC_SUCCESS;   // MSG_OPENDSM
    // Compared with transferred before each native transfer, so the default -1 never matches.
    int cancelAt = -1;                     // the native transfer (0-based) that is cancelled
    // Cleared to 0 after its single delivery, so later MSG_PROCESSEVENT calls answer
    // TWRC_NOTDSEVENT.
    TW_UINT16 event = MSG_XFERREADY;       // what MSG_PROCESSEVENT hands over once
    // count is the value of the last accepted CAP SET, and transferred is the number of completed
    // native transfers; together they decide the Count that ENDXFER reports.
    int count = 0, transferred = 0;
};
// FakeEntry is a plain function pointer with no context, so it reaches the fixture's script
// through this global, which is set in SetUp and cleared in TearDown.
Script* g_script = nullptr;

// The table is keyed by the (DAT, MSG) pair because MSG_GET is shared by capabilities, image info
// and native transfer; any unlisted pair logs as "?".
const char* Name(TW_UINT16 dat, TW_UINT16 msg)
{
    static const std::map<std::pair<int, int>, const char*> names = {
        {{DAT_PARENT, MSG_OPENDSM}, "OPENDSM"},
        {{DAT_PARENT, MSG_CLOSEDSM}, "CLOSEDSM"},
        {{DAT_IDENTITY, MSG_GETDEFAULT}, "GETDEFAULT"},
        {{DAT_IDENTITY, MSG_USERSELECT}, "USERSELECT"},
        {{DAT_IDENTITY, MSG_OPENDS}, "OPENDS"},
        {{DAT_IDENTITY, MSG_CLOSEDS}, "CLOSEDS"},
        {{DAT_CAPABILITY, MSG_SET}, "CAP SET"},
        {{DAT_CAPABILITY, MSG_GET}, "CAP GET"},
        {{DAT_USERINTERFACE, MSG_ENABLEDS}, "ENABLEDS"},
        {{DAT_USERINTERFACE, MSG_DISABLEDS}, "DISABLEDS"},
        {{DAT_EVENT, MSG_PROCESSEVENT}, "EVENT"},
        {{DAT_PENDINGXFERS, MSG_ENDXFER}, "ENDXFER"},
        {{DAT_PENDINGXFERS, MSG_RESET}, "RESET"},
        {{DAT_IMAGEINFO, MSG_GET}, "IMAGEINFO"},
        {{DAT_IMAGENATIVEXFER, MSG_GET}, "NATIVEXFER"},
    };
    const auto it = names.find({dat, msg});
    return it == names.end() ? "?" : it->second;
}

// Takes the source manager's entry signature but ignores both identities and the DG, answering
// only by DAT and MSG from the current script.
TW_UINT16 FakeEntry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Script& s = *g_script;
    // Status queries are answered before logging, so whatever status checks the acquirer makes
    // never appear in the expected sequences.
    if (dat == DAT_STATUS) {
        static_cast<TW_STATUS*>(data)->ConditionCode = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    const char* name = Name(dat, msg);
    // Events are held back here and logged further down only when one is delivered, so a poll that
    // finds nothing leaves no trace.
    if (dat != DAT_EVENT)
        s.log.push_back(name);
    // openResult affects only OPENDSM; every other triplet is handled below or succeeds.
    if (dat == DAT_PARENT && msg == MSG_OPENDSM)
        return s.openResult;
    if (dat == DAT_CAPABILITY) {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (msg == MSG_GET) {
            // A fresh GHND block holding an INT16 one-value of ownCount goes back through
            // hContainer. With ownCount 3 the acquirer sees 3 and, in the refusal case, sets
            // UINT16 3.
            HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
            one->ItemType = TWTY_INT16;
            one->Item = s.ownCount;
            GlobalUnlock(block);
            cap->hContainer = block;
            return TWRC_SUCCESS;
        }
        // A SET reads the one-value the acquirer built and appends its type and value to the "CAP
        // SET" entry pushed just above.
        const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(static_cast<HGLOBAL>(cap->hContainer)));
        const TW_UINT16 type = one->ItemType;
        const TW_UINT32 item = one->Item;
        GlobalUnlock(static_cast<HGLOBAL>(cap->hContainer));
        s.log.back() += type == TWTY_INT16 ? " INT16 " : " UINT16 ";
        // Only the low 16 bits are logged, read as signed, so a request of 256 logs as "256" and a
        // UINT16 3 as "3".
        s.log.back() += std::to_string(static_cast<TW_INT16>(item & 0xFFFF));
        // The refusal comes after logging, so the refused attempt still shows up, as "CAP SET
        // INT16 256" does before "CAP GET".
        if (type == TWTY_INT16 && s.refuseInt16)
            return TWRC_CHECKSTATUS;
        // Only an accepted set changes count. After Acquire(2), count is 2, and that value later
        // ends the transfer loop.
        s.count = static_cast<TW_INT16>(item & 0xFFFF);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_EVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        event->TWMessage = s.event;
        // A zero event means nothing is pending for the source.
        if (!s.event)
            return TWRC_NOTDSEVENT;
        s.log.push_back(name);
        s.event = 0;
        return TWRC_DSEVENT;
    }
    if (dat == DAT_IMAGENATIVEXFER) {
        // A cancel returns before allocating or counting, so transferred stays at cancelAt. With
        // cancelAt 1, the first image arrives, the second NATIVEXFER is cancelled, and RESET
        // follows in the expected log.
        if (s.transferred == s.cancelAt)
            return TWRC_CANCEL;
        // 40 bytes is the size OnImage checks, so each image it receives is a block made here.
        HGLOBAL block = GlobalAlloc(GHND, 40);
        *static_cast<HGLOBAL*>(data) = block;
        ++s.transferred;
        return TWRC_XFERDONE;
    }
    if (dat == DAT_PENDINGXFERS) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        // Count is 1 after an ENDXFER while fewer than count images have arrived, and 0 otherwise;
        // RESET always reports 0. With count 2, the first ENDXFER gives 1 (1 < 2) and the second
        // gives 0, which ends the loop after two images.
        pending->Count = msg == MSG_ENDXFER && s.transferred < s.count ? 1 : 0;
        return TWRC_SUCCESS;
    }
    return TWRC_SUCCESS;
}

// Counts the acquirer's callbacks, lets a test choose CanClose's answer, and makes ProcessMessage
// public for Deliver.
class TestAcquirer : public TwainAcquirer {
public:
    int images = 0;
    int transfersDone = 0;
    // The answer given to a close request. With 0, the refused case logs only EVENT and the source
    // stays open.
    int canClose = 1;
    using TwainAcquirer::ProcessMessage;

protected:
    void OnImage(HGLOBAL dib, const TW_IMAGEINFO&) override
    {
        EXPECT_EQ(GlobalSize(dib), 40u);
        ++images;
    }
    void OnTransferDone() override { ++transfersDone; }
    int CanClose() override { return canClose; }
};

// Installs FakeEntry as the static source manager for each test and restores qltwain::DsmEntry
// afterwards; the popup window gives Init a parent HWND.
class Acquirer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_script = &m_script;
        TwainAcquirer::s_sourceManager = &FakeEntry;
        ASSERT_TRUE(m_window.CreateEx(0, TestClass(), "parent", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    }
    void TearDown() override
    {
        // Release runs while FakeEntry and the script are still installed, so anything it sends
        // reaches the script and not the real manager.
        m_acquirer.Release();
        m_window.DestroyWindow();
        TwainAcquirer::s_sourceManager = &qltwain::DsmEntry;
        g_script = nullptr;
    }
    // One event from the source through the window's message.
    void Deliver()
    {
        // FakeEntry ignores the message's content and hands over whatever Script::event holds;
        // ProcessMessage is expected to claim the message as the source's.
        MSG msg{m_window.m_hWnd, WM_USER, 0, 0, 0, {0, 0}};
        EXPECT_EQ(m_acquirer.ProcessMessage(&msg), 1);
    }

    Script m_script;
    CWnd m_window;
    TestAcquirer m_acquirer;
};

// One delivered event runs both transfers inside a single ProcessMessage: two images, then one
// OnTransferDone.
TEST_F(Acquirer, TripletsOfAcquireAndOfTheTransfers)
{
    ASSERT_EQ(m_acquirer.Init(m_window.m_hWnd), 1);
    EXPECT_STREQ(m_acquirer.m_appId.ProductName, "Twain Test");
    EXPECT_STREQ(m_acquirer.m_appId.Manufacturer, "Verdale Labs");
    const TW_UINT32 groups = m_acquirer.m_appId.SupportedGroups; // a packed field, read by value
    EXPECT_EQ(groups, DG_CONTROL | DG_IMAGE);
    // Acquire(2) asks for two images as an INT16 count, which the script accepts.
    EXPECT_EQ(m_acquirer.Acquire(2), 1);
    EXPECT_EQ(m_script.log,
              (std::vector<std::string>{"OPENDSM", "GETDEFAULT", "OPENDS", "CAP SET INT16 2", "ENABLEDS"}));
    m_script.log.clear();
    Deliver();
    EXPECT_EQ(m_acquirer.images, 2);
    EXPECT_EQ(m_acquirer.transfersDone, 1);
    EXPECT_EQ(m_script.log, (std::vector<std::string>{"EVENT", "IMAGEINFO", "NATIVEXFER", "ENDXFER", "IMAGEINFO",
                                                      "NATIVEXFER", "ENDXFER"}));
}

// Each case runs Init, Acquire and one Deliver from a fresh script.
TEST_F(Acquirer, CountCancelAndCloseRequests)
{
    struct Case {
        const char* name;
        bool refuseInt16;
        int cancelAt;
        int canClose;
        TW_UINT16 event;
        int images;
        std::vector<std::string> tail; // the log after ENABLEDS
    };
    // The cases cover the source's own count of 3 after refusing INT16 256, a cancel on the second
    // transfer, and a close request that is agreed to or refused. Only the agreed close sends
    // DISABLEDS and CLOSEDS.
    const Case cases[] = {
        {"the source's own count", true, -1, 1, MSG_XFERREADY, 3,
         {"EVENT", "IMAGEINFO", "NATIVEXFER", "ENDXFER", "IMAGEINFO", "NATIVEXFER", "ENDXFER", "IMAGEINFO",
          "NATIVEXFER", "ENDXFER"}},
        {"cancel in the second image keeps the first", false, 1, 1, MSG_XFERREADY, 1,
         {"EVENT", "IMAGEINFO", "NATIVEXFER", "ENDXFER", "IMAGEINFO", "NATIVEXFER", "RESET"}},
        {"close request agreed", false, -1, 1, MSG_CLOSEDSREQ, 0, {"EVENT", "DISABLEDS", "CLOSEDS"}},
        {"close request refused", false, -1, 0, MSG_CLOSEDSREQ, 0, {"EVENT"}},
    };
    for (const Case& c : cases) {
        // Release first so every case starts from a closed acquirer; images is reset, but
        // transfersDone is not checked here.
        m_acquirer.Release();
        m_acquirer.images = 0;
        m_script = Script{};
        m_script.refuseInt16 = c.refuseInt16;
        m_script.cancelAt = c.cancelAt;
        m_script.event = c.event;
        m_acquirer.canClose = c.canClose;
        ASSERT_EQ(m_acquirer.Init(m_window.m_hWnd), 1) << c.name;
        // 256 is asked for only when INT16 is refused; the acquirer then stores the source's own
        // count of 3 in m_count, and three images follow.
        ASSERT_EQ(m_acquirer.Acquire(c.refuseInt16 ? 256 : 5), 1) << c.name;
        if (c.refuseInt16) {
            EXPECT_EQ(m_acquirer.m_count, 3) << c.name;
            // Skips OPENDSM, GETDEFAULT and OPENDS to look only at the count negotiation and
            // ENABLEDS.
            const std::vector<std::string> head(m_script.log.begin() + 3, m_script.log.end());
            EXPECT_EQ(head, (std::vector<std::string>{"CAP SET INT16 256", "CAP GET", "CAP SET UINT16 3", "ENABLEDS"}))
                << c.name;
        }
        m_script.log.clear();
        Deliver();
        EXPECT_EQ(m_acquirer.images, c.images) << c.name;
        EXPECT_EQ(m_script.log, c.tail) << c.name;
        // m_sourceOpen drops to 0 only when a close request is made and CanClose agrees.
        EXPECT_EQ(m_acquirer.m_sourceOpen, c.event == MSG_CLOSEDSREQ && c.canClose ? 0 : 1) << c.name;
    }
}

// Init fails with no entry point, with a failed OPENDSM, and with a null window. Afterwards
// Acquire and ProcessMessage both return 0 without sending a single triplet.
TEST_F(Acquirer, InitWithoutASourceManagerOffersNothing)
{
    TwainAcquirer::s_sourceManager = nullptr;
    EXPECT_EQ(m_acquirer.Init(m_window.m_hWnd), 0);
    TwainAcquirer::s_sourceManager = &FakeEntry;
    m_script.openResult = TWRC_FAILURE; // no SANE on the machine
    EXPECT_EQ(m_acquirer.Init(m_window.m_hWnd), 0);
    EXPECT_FALSE(m_acquirer.IsLoaded());
    EXPECT_EQ(m_acquirer.Init(nullptr), 0);
    // Nothing is open, so nothing runs.
    m_script.log.clear();
    EXPECT_EQ(m_acquirer.Acquire(1), 0);
    MSG msg{m_window.m_hWnd, WM_USER, 0, 0, 0, {0, 0}};
    EXPECT_EQ(m_acquirer.ProcessMessage(&msg), 0);
    EXPECT_TRUE(m_script.log.empty());
}

// NextCaptureFileName picks the lowest free Pic####.jpg in the folder, filling gaps. No files
// gives 0000, 0–2 gives 0003, and 0 and 2 give 0001. The folder path is joined straight to the
// name, so it must end in a separator.
TEST(CaptureFileName, FirstFreeNameAndNothingOverwritten)
{
    shelftest::ScratchFolder scratch;
    const std::string folder = scratch.Path();
    struct Case {
        std::vector<int> present;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Pic0000.jpg"},
        {{0, 1, 2}, "Pic0003.jpg"},
        {{0, 2}, "Pic0001.jpg"},
    };
    char name[4096];
    for (const Case& c : cases) {
        // The folder is rebuilt per case so files from the previous case don't count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int n : c.present) {
            std::snprintf(name, sizeof name, "%sPic%04d.jpg", folder.c_str(), n);
            std::ofstream(name) << "x";
        }
        ASSERT_TRUE(TwainAcquirer::NextCaptureFileName(folder.c_str(), name, sizeof name));
        EXPECT_EQ(std::string(name), folder + c.expected);
    }
    // An unreadable file is taken too.
    std::snprintf(name, sizeof name, "%sPic0003.jpg", folder.c_str());
    std::ofstream(name) << "x";
    // A file without permissions still counts as taken. 0, 2 and 3 are now present, so the answer
    // stays 0001.
    fs::permissions(name, fs::perms::none);
    ASSERT_TRUE(TwainAcquirer::NextCaptureFileName(folder.c_str(), name, sizeof name));
    EXPECT_EQ(std::string(name), folder + "Pic0001.jpg");
    // All 10,000 taken: no name.
    for (int n = 0; n < 10000; ++n) {
        std::snprintf(name, sizeof name, "%sPic%04d.jpg", folder.c_str(), n);
        // Append mode creates the missing names without touching files already there.
        std::ofstream(name, std::ios::app).flush();
    }
    // With all 10,000 names taken, it reports failure and leaves the buffer empty.
    EXPECT_FALSE(TwainAcquirer::NextCaptureFileName(folder.c_str(), name, sizeof name));
    EXPECT_STREQ(name, "");
}

// ---- the scanned page's bitmap ---------------------------------------------------------

// A 3 x 2 DIB: top row blue, green, red; bottom row white, grey, black.
HGLOBAL MakeDib(int bits, bool topDown, DWORD compression = 0, std::size_t cut = 0, DWORD colours = 0)
{
    // Each row is padded to a multiple of 4 bytes. For 3 pixels: 24 bits gives 9 bytes, padded to
    // 12; 32 bits gives 12; 8 bits gives 3, padded to 4.
    const int stride = ((3 * bits / 8) + 3) & ~3;
    // The header is 40 bytes, plus 4 per colour-table entry, plus two rows, minus cut. A cut of 1
    // makes the block one byte shorter than the header implies.
    const std::size_t size = 40 + colours * 4 + std::size_t(stride) * 2 - cut;
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    // A negative height marks top-down row order.
    h.biHeight = topDown ? -2 : 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = compression;
    h.biClrUsed = colours;
    std::memcpy(p, &h, 40);
    // Bytes are in B, G, R order, so {255, 0, 0} is blue.
    const BYTE rows[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}}};
    BYTE* pixels = p + 40 + colours * 4;
    for (int r = 0; r < 2; ++r) {
        // A bottom-up DIB stores the picture's top row second.
        const int dibRow = topDown ? r : 1 - r;
        for (int x = 0; x < 3; ++x) {
            BYTE* d = pixels + dibRow * stride + x * (bits / 8);
            // At most 3 bytes are written per pixel; an 8-bit DIB gets only each pixel's first
            // byte.
            const std::size_t n = std::min(3, bits / 8);
            // Bytes past a cut block's end are skipped, which drops the last pixel when cut is 1.
            if (std::size_t(d - p) + n > size)
                continue;
            std::memcpy(d, rows[r][x], n);
            // The fourth byte of a 32-bit pixel is 7, which the test expects back as alpha; 24-bit
            // pixels are expected with alpha 255.
            if (bits == 32)
                d[3] = 7;
        }
    }
    GlobalUnlock(block);
    return block;
}

// ImageFromDib takes 24- and 32-bit uncompressed DIBs in either row order, with or without a
// colour table, and returns 0 for compression, 8 bits or a short block.
TEST(ScannedBitmap, OnlySoundUncompressedDibsAreTaken)
{
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        DWORD compression;
        std::size_t cut;
        DWORD colours;
        int result;
        BYTE alpha;
    };
    const Case cases[] = {
        {"24 bottom-up", 24, false, 0, 0, 0, 1, 255},
        {"24 top-down", 24, true, 0, 0, 0, 1, 255},
        {"32 bottom-up", 32, false, 0, 0, 0, 1, 7},
        {"32 top-down", 32, true, 0, 0, 0, 1, 7},
        {"a colour table before the rows", 24, false, 0, 0, 2, 1, 255},
        {"compressed", 24, false, 1, 0, 0, 0, 0},
        {"8 bits", 8, false, 0, 0, 0, 0, 0},
        {"a short block", 24, false, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HGLOBAL dib = MakeDib(c.bits, c.topDown, c.compression, c.cut, c.colours);
        CQLImage image;
        EXPECT_EQ(CMainFrame::ImageFromDib(dib, &image), c.result) << c.name;
        GlobalFree(dib);
        if (c.result != 1)
            continue;
        UINT w = 0, h = 0;
        image.GetSize(&w, &h);
        ASSERT_EQ(w, 3u) << c.name;
        ASSERT_EQ(h, 2u) << c.name;
        // GetPixel packs blue in the low byte and alpha in the top byte, so the blue pixel reads
        // 0x000000FF with the alpha above it.
        const DWORD expected[2][3] = {{0x000000FF, 0x0000FF00, 0x00FF0000}, {0x00FFFFFF, 0x00808080, 0}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.GetPixel(x, y), expected[y][x] | (DWORD(c.alpha) << 24)) << c.name << " " << x << y;
    }
    // A 40-byte header that declares a giant picture is refused before allocating.
    HGLOBAL giant = MakeDib(24, false);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(giant));
    // 2^30 by 2^30 pixels is far beyond the block's real size.
    h->biWidth = 1 << 30;
    h->biHeight = 1 << 30;
    GlobalUnlock(giant);
    CQLImage image;
    EXPECT_EQ(CMainFrame::ImageFromDib(giant, &image), 0);
    GlobalFree(giant);
}


// ---- the album window scanning from SANE's test device --------------------------------

class ScanWindow : public shelfkit::ShelfWindowTest {
protected:
    // Unless SANE's test backend is missing, the setup builds an album folder and a folder set in
    // scratch, saves a one-project list rooted at the album, and writes the profile so the frame
    // opens that project in album mode.
    void SetUp() override
    {
        // Before the frame's source manager first starts SANE.
        if (!qltwain::sanetest::HaveTestBackend())
            GTEST_SKIP() << "SANE's test backend or scanimage is missing";
        ShelfWindowTest::SetUp();
        CQLImageCodec::Start();
        m_album = m_scratch.Path() + "Album/";
        shelftest::MakeFolder(m_album);
        m_globals->m_folderSet = m_scratch.Path() + "FolderSet/";
        shelftest::MakeFolder(m_globals->m_folderSet);
        m_globals->m_scanner.m_programFolder = m_scratch.Path();
        ProjectList projects;
        auto project = std::make_unique<Project>();
        project->m_root.m_name = m_album;
        project->m_root.m_label = "Scans";
        project->m_bLoaded = 1;
        projects.push_back(std::move(project));
        ASSERT_EQ(SaveProjectList(m_globals->m_folderSet, projects), 1);
        AfxGetApp()->WriteProfileInt("Project", "Number", 1);
        AfxGetApp()->WriteProfileInt("Project", "ShowAllFixedDisk", CMainFrame::kModeAlbum);
    }
    void TearDown() override
    {
        // The hooks are cleared first so nothing closed during teardown calls lambdas that capture
        // this fixture.
        qlafx::SetModalHook({});
        qltwain::SetPageHook({});
        if (m_frame && ::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        // Guarded on m_globals, which the base SetUp provides; a skip taken before that call
        // leaves nothing to tear down.
        if (m_globals) {
            CQLImageCodec::Start();
            ShelfWindowTest::TearDown();
        }
    }
    // Besides opening the frame, this selects the album's root folder and waits for the scanner
    // thread so the folder is listed before any scan.
    void Open()
    {
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_frame->MoveWindow(0, 0, 1100, 700);
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_frame->IsLoaded()) << "the source manager did not open";
        CFolderPane& pane = m_frame->m_layout.m_folderPane;
        FolderNode& root = m_globals->m_projects.at(0)->m_root;
        ASSERT_NE(root.m_hItem, nullptr);
        pane.SelectFolder(root.GetPath());
        m_globals->m_scanner.GetThread()->WaitIdle();
        QCoreApplication::processEvents();
    }
    // Import > From Camera/Scanner: the test device chosen, the feeder when
    // asked, Scan; the pages saved once the window's loop hands them over.
    void Scan(bool feeder, const char* grab = nullptr, bool viaImport = false)
    {
        // A null dialog is a message box: its text is recorded and it is answered OK. The import
        // dialog picks the camera/scanner source and Select Source takes its current choice. Any
        // other dialog is treated as the source's own: the feeder is chosen if asked, the dialog
        // may be grabbed, and then it is confirmed. kModalRun lets each dialog run its own loop
        // after this work.
        qlafx::SetModalHook([&, feeder, grab](CWnd* dialog, const char* caption, const char* text, UINT) {
            if (!dialog) {
                m_said.push_back(text ? text : "");
                return IDOK;
            }
            if (std::string(caption) == "Import Photos") {
                EXPECT_TRUE(dialog->GetDlgItem(CImportPhotosDlg::kFromCamera)->IsWindowEnabled());
                dialog->SendMessage(WM_COMMAND, CImportPhotosDlg::kFromCamera);
                return IDOK;
            }
            if (std::string(caption) == "Select Source") {
                dialog->SendMessage(WM_COMMAND, IDOK);
                return IDOK;
            }
            if (feeder)
                dialog->SendDlgItemMessage(qltwain::CSaneSourceDlg::kSource, CB_SELECTSTRING,
                                           static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("Automatic Document Feeder"));
            if (grab) {
                QCoreApplication::processEvents();
                m_grabbed = shelfkit::SaveGrab(qlafx::WidgetOf(dialog->m_hWnd)->grab().toImage(), grab);
            }
            dialog->SendMessage(WM_COMMAND, IDOK);
            return qlafx::kModalRun;
        });
        if (viaImport) {
            // File > Import photos > From Camera/Scanner, its tip seen before.
            AfxGetApp()->WriteProfileInt("Open", "Import", 0);
            EXPECT_TRUE(m_frame->IsCommandEnabled(32779));
            m_frame->SendMessage(WM_COMMAND, 32779);
        } else {
            m_frame->AcquireFromScanner();
        }
        // The dialogs have run by the time the call returns, so the hook is cleared before
        // pumping.
        qlafx::SetModalHook({});
        // The source's event reaches the frame through the window's loop.
        PumpUntil([&] { return !m_frame->m_sourceOpen; }, 30000);
        // Waiting for the scanner thread lets Pics and the pane see the saved pages.
        m_globals->m_scanner.GetThread()->WaitIdle();
        QCoreApplication::processEvents();
    }
    // Only names starting with "Pic" are kept, so corpus photos copied into the album are ignored.
    std::vector<std::string> Pics() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_album))
            if (e.path().filename().string().rfind("Pic", 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    shelftest::ScratchFolder m_scratch;
    std::string m_album;
    CMainFrame* m_frame = nullptr;
    std::vector<std::string> m_said;
    std::string m_grabbed;
};

TEST_F(ScanWindow, FeederPagesGoIntoTheOpenFolder)
{
    ASSERT_TRUE(qltwain::sanetest::WriteTestConfig({"mode Color", "test-picture \"Color pattern\""}));
    const std::string canon = shelfkit::CorpusPhoto("exif-samples/jpg/Canon_40D.jpg");
    const std::string nikon = shelfkit::CorpusPhoto("exif-samples/jpg/Nikon_D70.jpg");
    // The corpus photos are optional, and the scan is checked either way.
    if (!canon.empty() && !nikon.empty()) {
        fs::copy_file(canon, m_album + "Canon_40D.jpg");
        fs::copy_file(nikon, m_album + "Nikon_D70.jpg");
    }
    Open();
    Scan(true, "shelf_scan_source", true);
    EXPECT_FALSE(m_grabbed.empty());
    // front() is evaluated only when the expectation fails, that is, when m_said has an entry.
    EXPECT_TRUE(m_said.empty()) << m_said.front();
    std::vector<std::string> expected;
    char name[32];
    // The feeder configuration yields ten pages, numbered from 0000.
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "Pic%04d.jpg", i);
        expected.push_back(name);
    }
    EXPECT_EQ(Pics(), expected);
    // The saved page is the scanned one.
    CQLImage saved;
    CQLImageCodec codec;
    ASSERT_TRUE(codec.LoadFile((m_album + "Pic0000.jpg").c_str(), &saved));
    UINT w = 0, h = 0;
    saved.GetSize(&w, &h);
    // The saved page must match the size of the page scanimage gets from the same device.
    const auto page = qltwain::sanetest::ScanImage();
    EXPECT_EQ(static_cast<int>(w), page.width);
    EXPECT_EQ(static_cast<int>(h), page.height);
    // Only the first scan and the corpus photos for the picture of the list.
    for (int i = 1; i < 10; ++i) {
        std::snprintf(name, sizeof name, "Pic%04d.jpg", i);
        fs::remove(m_album + name);
    }
    // Refresh and wait so the grab shows the trimmed listing.
    m_frame->m_layout.Refresh();
    m_globals->m_scanner.GetThread()->WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(
        shelfkit::SaveGrab(qlafx::WidgetOf(m_frame->m_hWnd)->grab().toImage(), "shelf_scanned").empty());
}

// Each case clears earlier pages, plants placeholder files, writes the device configuration,
// reopens the source manager and may install a page hook before scanning.
TEST_F(ScanWindow, GapsFailuresAndCancel)
{
    Open();
    struct Case {
        const char* name;
        std::vector<std::string> conf;
        bool feeder;
        int stopAfter; // pages before a cancel, 0 for none
        std::vector<std::string> present, after;
        bool failure;
    };
    const Case cases[] = {
        {"a gap is filled first", {"mode Color"}, false, 0, {"Pic0000.jpg", "Pic0002.jpg"},
         {"Pic0000.jpg", "Pic0001.jpg", "Pic0002.jpg"}, false},
        // "a jammed page saves nothing" is left out: SANE's test device can
        // deadlock when its page is cancelled as it starts (see qltwain_tests).
        {"a cancel after the first page keeps it", {"mode Color"}, true, 1, {}, {"Pic0000.jpg"}, false},
    };
    for (const Case& c : cases) {
        for (const std::string& pic : Pics())
            fs::remove(m_album + pic);
        for (const std::string& pic : c.present)
            std::ofstream(m_album + pic) << "x";
        ASSERT_TRUE(qltwain::sanetest::WriteTestConfig(c.conf));
        // SANE reads its settings when the source manager opens.
        m_frame->Release();
        // Release followed by Init reopens the manager so it picks up the configuration just
        // written.
        ASSERT_EQ(m_frame->Init(m_frame->m_hWnd), 1);
        const int stopAfter = c.stopAfter;
        if (stopAfter)
            qltwain::SetPageHook([stopAfter](int pages) { return pages < stopAfter; });
        m_said.clear();
        Scan(c.feeder);
        qltwain::SetPageHook({});
        EXPECT_EQ(Pics(), c.after) << c.name;
        // A failure case expects exactly one message box, naming the stop.
        EXPECT_EQ(m_said.size(), c.failure ? 1u : 0u) << c.name;
        if (c.failure && !m_said.empty()) {
            EXPECT_NE(m_said[0].find("Scanning stopped"), std::string::npos) << m_said[0];
        }
    }
}

// ---- the welcome wizard ----------------------------------------------------------------

class Welcome : public shelfkit::ShelfWindowTest {
protected:
    // Clearing the stored user name makes the wizard behave as on a first start.
    void SetUp() override
    {
        ShelfWindowTest::SetUp();
        // The first start: nobody is known yet.
        AfxGetApp()->WriteProfileString("General", "UserName", nullptr);
        m_globals->m_folderSet = m_scratch.Path() + "FolderSet/";
        shelftest::MakeFolder(m_globals->m_folderSet);
    }
    void TearDown() override
    {
        qlafx::SetModalHook({});
        if (m_frame && ::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        ShelfWindowTest::TearDown();
    }
    // dynamic_cast returns null for dialogs that are not property sheets, which lets the last test
    // leave other dialogs alone.
    static CPropertySheet* Sheet(CWnd* dialog) { return dynamic_cast<CPropertySheet*>(dialog); }
    static CWnd* Page(CWnd* dialog) { return Sheet(dialog)->GetActivePage(); }
    static void Next(CWnd* dialog) { dialog->SendMessage(WM_COMMAND, ID_WIZNEXT); }
    static std::string Text(CWnd* page, UINT id)
    {
        CString text;
        page->GetDlgItemText(static_cast<int>(id), text);
        return text.GetString();
    }
    // Runs the wizard with work done on it once it is up.
    int Run(const std::function<void(CWnd*)>& work)
    {
        // Message boxes are recorded; the wizard gets the work and then runs. work is captured by
        // reference, so it is valid only during RunWelcomeWizard, and the hook is cleared right
        // after.
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char* text, UINT) {
            if (!dialog) {
                m_said.push_back(text ? text : "");
                return IDOK;
            }
            work(dialog);
            return qlafx::kModalRun;
        });
        const int result = RunWelcomeWizard(nullptr);
        qlafx::SetModalHook({});
        return result;
    }
    // Page 1 with a name, page 2 with a choice: page 3 is up.
    static void ToPage3(CWnd* dialog, const char* user, UINT choice)
    {
        Page(dialog)->SetDlgItemText(CWelComPage1::kName, user);
        Next(dialog);
        Page(dialog)->SendMessage(WM_COMMAND, MAKEWPARAM(choice, BN_CLICKED));
        Next(dialog);
    }

    shelftest::ScratchFolder m_scratch;
    std::vector<std::string> m_said;
    CMainFrame* m_frame = nullptr;
};

TEST(WelcomeLocation, FollowsTheName)
{
    struct Case {
        const char* location;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/q/Photo", "Tester's Photo", "/opt/q/Tester's Photo"},
        {"/home/a/", "A/B:C", "/home/a/A_B_C"},
        {"/x/old", "q\"u*e?s\\t~", "/x/q_u_e_s_t_"},
        {"nowhere", "Trip", "Trip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWelComPage3::FollowName(c.location, c.name), c.expected) << c.name;
}

TEST_F(Welcome, PagesNameAndDefaultAlbum)
{
    // The album's default place is in the user's pictures folder: a home
    // of scratch here, whose desktop names none (so ~/Pictures).
    const std::string home = m_scratch.Path() + "home";
    const std::string program = home + "/Pictures/";
    const char* realHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned; XDG_CONFIG_HOME is
    // unset afterwards if it was absent before.
    const std::string keptHome = realHome ? realHome : "";
    const char* realConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = realConfig ? realConfig : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    std::vector<std::string> grabs;
    auto grab = [&](CWnd* dialog, const char* name) {
        QCoreApplication::processEvents();
        grabs.push_back(shelfkit::SaveGrab(qlafx::WidgetOf(dialog->m_hWnd)->grab().toImage(), name));
    };
    const int result = Run([&](CWnd* dialog) {
        CPropertySheet* sheet = Sheet(dialog);
        CWnd* page1 = Page(dialog);
        // No wizard buttons until a name is entered.
        EXPECT_EQ(sheet->GetWizardButtons(), 0u) << "no Next without a name";
        page1->SetDlgItemText(CWelComPage1::kName, "Tester");
        EXPECT_EQ(sheet->GetWizardButtons(), PSWIZB_NEXT);
        CString title;
        dialog->GetWindowText(title);
        EXPECT_EQ(title, CString("Welcome to QuilloShelf"));
        grab(dialog, "shelf_welcome_1");
        Next(dialog);
        // Leaving page 1 stores the name in the profile.
        EXPECT_EQ(AfxGetApp()->GetProfileString("General", "UserName", ""), CString("Tester"));
        EXPECT_EQ(sheet->GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
        EXPECT_TRUE(Page(dialog)->IsDlgButtonChecked(CWelComPage2::kNewFolder));
        grab(dialog, "shelf_welcome_2");
        Next(dialog);
        CWnd* page3 = Page(dialog);
        // The default album name is the user's name followed by "'s Photo", and the location
        // follows it.
        EXPECT_EQ(Text(page3, CWelComPage3::kAlbumName), "Tester's Photo");
        EXPECT_EQ(Text(page3, CWelComPage3::kLocation), program + "Tester's Photo");
        EXPECT_TRUE(page3->GetDlgItem(CWelComPage3::kGroup)->IsWindowVisible());
        grab(dialog, "shelf_welcome_3");
        // Editing the album name rewrites the location through the same sanitising as FollowName.
        page3->SetDlgItemText(CWelComPage3::kAlbumName, "A/B:C");
        EXPECT_EQ(Text(page3, CWelComPage3::kLocation), program + "A_B_C");
        page3->SetDlgItemText(CWelComPage3::kAlbumName, "Tester's Photo");
        Next(dialog);
        EXPECT_EQ(sheet->GetWizardButtons(), PSWIZB_FINISH);
        grab(dialog, "shelf_welcome_4");
        dialog->SendMessage(WM_COMMAND, ID_WIZFINISH);
    });
    setenv("HOME", keptHome.c_str(), 1);
    if (realConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(result, static_cast<int>(ID_WIZFINISH));
    EXPECT_TRUE(m_said.empty());
    for (const std::string& g : grabs)
        EXPECT_FALSE(g.empty());
    // With the new-folder choice, the album gets four subfolders and the project list is saved as
    // Project0.set.
    const std::string album = program + "Tester's Photo/";
    ASSERT_EQ(m_globals->m_projects.size(), 1u);
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_label, "Tester's Photo");
    EXPECT_EQ(m_globals->m_projects[0]->m_root.m_name, album);
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(album))
        folders.push_back(e.path().filename().string());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Landscape", "Nature", "Pets", "Portrait"}));
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Project", "Number", 0), 1u);
    EXPECT_TRUE(fs::exists(m_globals->m_folderSet + "Project0.set"));
}

// With the existing-folder choice, a place that cannot be made keeps the wizard on page 3 with one
// message. A usable existing folder is taken without adding subfolders.
TEST_F(Welcome, UnwritablePlacesAndTheUsersFiles)
{
    // An existing folder holding the user's own test.tmp: it survives, and
    // the album points at the folder without subfolders.
    const std::string photos = m_scratch.Path() + "MyPhotos/";
    shelftest::MakeFolder(photos);
    std::ofstream(photos + "test.tmp") << "mine";
    struct Case {
        const char* name;
        std::string location;
        bool made;
    };
    const Case cases[] = {
        {"read-only medium", "/proc/quillo-no-album", false},
        {"inside a file", photos + "test.tmp/Album", false},
        {"the user's folder", photos, true},
    };
    for (const Case& c : cases) {
        m_said.clear();
        m_globals->m_projects.clear();
        bool stayed = false;
        const int result = Run([&](CWnd* dialog) {
            ToPage3(dialog, "Tester", CWelComPage2::kExisting);
            CWnd* page3 = Page(dialog);
            EXPECT_FALSE(page3->GetDlgItem(CWelComPage3::kGroup)->IsWindowVisible());
            page3->SetDlgItemText(CWelComPage3::kLocation, c.location.c_str());
            Next(dialog);
            // Staying on page 3 after Next means the location was refused; the case then cancels
            // instead of finishing.
            stayed = Page(dialog) == page3;
            dialog->SendMessage(WM_COMMAND, stayed ? IDCANCEL : ID_WIZFINISH);
        });
        EXPECT_EQ(stayed, !c.made) << c.name;
        EXPECT_EQ(result, c.made ? static_cast<int>(ID_WIZFINISH) : IDCANCEL) << c.name;
        EXPECT_EQ(m_globals->m_projects.size(), c.made ? 1u : 0u) << c.name;
        // The message names the place and says why it cannot be made.
        ASSERT_EQ(m_said.size(), c.made ? 0u : 1u) << c.name;
        if (!c.made) {
            // The message starts with text 2 of theAlbumTexts, a blank line, and the refused
            // location.
            EXPECT_EQ(m_said[0].rfind(std::string(theAlbumTexts.GetText(2)) + "\n\n" + c.location, 0), 0u) << m_said[0];
        }
    }
    EXPECT_EQ(shelftest::ReadBytes(photos + "test.tmp"), "mine");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(photos))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"test.tmp"}) << "no probe file is left";
}

// With no user known, loading the frame starts the wizard; choosing No Thanks on page 2 closes it
// and leaves no project. Sheet returns null for other dialogs, which run untouched. The frame then
// shows exactly one box, and the name typed on page 1 stays saved.
TEST_F(Welcome, NoThanksEndsWithoutAnAlbumAndTheFrameSaysSo)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    qlafx::SetModalHook([&](CWnd* dialog, const char* caption, const char* text, UINT) {
        if (!dialog) {
            boxes.emplace_back(caption ? caption : "", text ? text : "");
            return IDOK;
        }
        if (!Sheet(dialog))
            return qlafx::kModalRun;
        Page(dialog)->SetDlgItemText(CWelComPage1::kName, "Tester");
        Next(dialog);
        Page(dialog)->SendMessage(WM_COMMAND, MAKEWPARAM(CWelComPage2::kNoThanks, BN_CLICKED));
        return qlafx::kModalRun;
    });
    m_frame = new CMainFrame;
    ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    qlafx::SetModalHook({});
    EXPECT_TRUE(m_globals->m_projects.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Cancel Wizard");
    EXPECT_EQ(boxes[0].second, theAlbumTexts.GetText(48));
    EXPECT_EQ(AfxGetApp()->GetProfileString("General", "UserName", ""), CString("Tester"));
}

} // namespace
