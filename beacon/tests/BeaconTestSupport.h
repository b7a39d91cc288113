// The update list's test bench: the modal hook that answers boxes and
// scripts dialogs, a private program folder on a fixed clock (TZ=UTC), and a
// loopback server with a reply of every item type.
#pragma once

#include "BeaconTestHelpers.h"
#include "LoopbackServer.h"
#include "beacon/DownloadDlg.h"
#include "beacon/DownloadThread.h"
#include "beacon/RunModeDlg.h"
#include "beacon/UpdateListDlg.h"
#include "platform/afx/Controls.h"
#include "platform/afx/Menu.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/Wnd.h"
#include "platform/inet/Internet.h"
#include "platform/afx/WinApp.h"
#include "platform/win/Process.h"
#include "platform/win/Profile.h"
#include "platform/win/ProgramFolder.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using inettest::Connection;
using inettest::LoopbackServer;
using beacontest::ReadAll;
using beacontest::Utc;

namespace {

// Caption the modal hook matches to hand the update list to RunList's script; scripts are looked
// up by the whole string, so it must equal the window's caption exactly.
constexpr const char kListCaption[] = "Check for new updates of Quillo";

// Returns the control's text as a std::string, so tests can compare it with the literal labels and
// statuses the dialogs show.
inline std::string Text(CWnd* dlg, int id)
{
    CString s;
    dlg->GetDlgItemText(id, s);
    return s.GetString();
}

// False when the dialog has no control with that id, so a missing control reads as disabled
// instead of being dereferenced.
inline bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id) && dlg->GetDlgItem(id)->IsWindowEnabled(); }

// Saves a picture of the window as QUILLO_TEST_OUT/name.png, making the folder first; the ASSERT
// only leaves this helper, so a window without a widget ends the grab, not the calling test.
inline void SaveGrab(CWnd* wnd, const char* name)
{
    QWidget* w = qlafx::WidgetOf(wnd->m_hWnd);
    ASSERT_TRUE(w);
    fs::create_directories(QUILLO_TEST_OUT);
    EXPECT_TRUE(w->grab().toImage().save(QString::fromStdString(std::string(QUILLO_TEST_OUT) + "/" + name + ".png")));
}

// The files under dir, at any depth.
inline std::vector<std::string> FilesUnder(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the walk stops
    // at the first error and returns what it found, so an absent folder gives an empty list.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    return files;
}

struct Box {
    std::string caption, text;
};

// Answers message boxes (recording them) and hands each dialog, by its
// caption, to a script; unscripted dialogs are cancelled.
class Hooks {
public:
    // Installs process-wide modal and shell hooks; the destructor clears them and any popup-menu
    // hook, so a Hooks must outlive every window it drives.
    Hooks()
    {
        qlafx::SetModalHook([this](CWnd* dlg, const char* caption, const char* text, UINT) -> int {
            // A null window means a message box: it is recorded and answered with boxAnswer, which
            // a test sets before the box appears, e.g. IDYES to accept an install prompt.
            if (!dlg) {
                boxes.push_back({caption ? caption : "", text ? text : ""});
                return boxAnswer;
            }
            const std::string c = caption ? caption : "";
            auto it = scripts.find(c);
            // Every dialog caption is recorded before the lookup, so opened also lists dialogs
            // that had no script and were cancelled.
            opened.push_back(c);
            if (it == scripts.end())
                return IDCANCEL;
            return it->second(dlg);
        });
        // Shell opens are recorded as "verb file" and never run; the caller gets a fixed non-null
        // handle back.
        qlwin::SetShellExecuteHook([this](LPCSTR verb, LPCSTR file, LPCSTR) {
            shell.push_back(std::string(verb ? verb : "") + " " + (file ? file : ""));
            return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
        });
    }
    ~Hooks()
    {
        qlafx::SetModalHook({});
        qlafx::SetPopupMenuHook({});
        qlwin::SetShellExecuteHook({});
    }
    // Dialog scripts by exact caption; a script's return value becomes that dialog's result.
    std::map<std::string, std::function<int(CWnd*)>> scripts;
    std::vector<Box> boxes;
    std::vector<std::string> opened;
    std::vector<std::string> shell;
    int boxAnswer = IDOK;
};

// Digest of Served's default payload, so the kEveryType rows that carry it match the bytes Serve
// sends for any request other than the query.
const std::string kDigestOfPayload = qlinet::Sha256Hex("0123456789", 10);

class BeaconWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TZ=UTC makes Utc() and the dialogs' own time formatting agree, so two days before m_now
        // prints as 2026-3-8 8:0:0 in statuses and query strings.
        setenv("TZ", "UTC", 1);
        tzset();
        // mkdtemp gives each test its own folder, removed in TearDown; its tmp subfolder becomes
        // the dialogs' temp folder and the profile sits beside it.
        char tmpl[] = "/tmp/beaconui-XXXXXX";
        m_dir = std::string(mkdtemp(tmpl)) + "/";
        fs::create_directories(m_dir + "tmp");
        m_profile = m_dir + "Quillo.ini";
        qlwin::SetProgramFolder(m_dir);
        m_now = Utc(2026, 3, 10, 8, 0, 0);
    }
    void TearDown() override
    {
        // The main-window pointer is cleared only when an application object exists, and the
        // download-thread slot is emptied, so the next test starts without either.
        if (AfxGetApp())
            AfxGetApp()->m_pMainWnd = nullptr;
        beacon::DownloadThread() = nullptr;
        fs::remove_all(m_dir);
    }
    // A steady installation: introduced, weekly, last run a day ago.
    void Steady(int runMode = 0)
    {
        beacon::WriteProfileInt(m_profile, "RunMode", runMode);
        beacon::WriteProfileInt(m_profile, "FirstWeek", 0);
        // One and two days before m_now: LastRun is 2026-3-9 8:00 and the last success 2026-3-8
        // 8:00, both UTC.
        beacon::WriteLastRun(m_profile, m_now - 86400);
        beacon::WriteLastSuccess(m_profile, m_now - 2 * 86400);
    }
    void Fill(beacon::CUpdateListDlg& dlg, const std::string& server)
    {
        dlg.m_profile = m_profile;
        dlg.m_programFolder = m_dir;
        dlg.m_tempFolder = m_dir + "tmp/";
        dlg.m_server = beacon::ParseServer(server);
        // The clock reads m_now at each call, so a test that moves m_now also moves the dialog's
        // time.
        dlg.m_clock = [this] { return m_now; };
    }
    // Runs the list window; script works it after its opening.
    int RunList(Hooks& hooks, const std::string& server, bool automatic, std::function<int(beacon::CUpdateListDlg&)> script)
    {
        beacon::CUpdateListDlg dlg;
        Fill(dlg, server);
        dlg.m_automatic = automatic;
        // The script runs from the modal hook once the list is open; dlg lives on this frame until
        // DoModal returns, so the reference capture stays valid.
        hooks.scripts[kListCaption] = [&](CWnd*) {
            const int result = script ? script(dlg) : IDCANCEL;
            // Closed as the user closes it, so the closing time is written.
            if (::IsWindow(dlg.m_hWnd))
                dlg.SendDlgItemMessage(IDCANCEL, BM_CLICK);
            return result;
        };
        return static_cast<int>(dlg.DoModal());
    }
    // The popup-menu hook makes the menu opened by the check button pick span, and is removed at
    // once so later menus are not answered; the loop then waits, at most 500 passes of up to 10
    // ms, for IDOK to turn disabled.
    static void ClickCheck(beacon::CUpdateListDlg& dlg, UINT span)
    {
        qlafx::SetPopupMenuHook([span](HMENU, QMenu*) -> UINT { return span; });
        dlg.SendDlgItemMessage(IDOK, BM_CLICK);
        qlafx::SetPopupMenuHook({});
        // The chosen command arrives as a posted WM_COMMAND.
        for (int i = 0; i < 500 && Enabled(&dlg, IDOK); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Selects and focuses only row; a row outside the list, such as -1, leaves every row
    // unselected.
    static void Select(beacon::CUpdateListDlg& dlg, int row)
    {
        for (int i = 0; i < dlg.List().GetItemCount(); ++i)
            dlg.List().SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Sends the double-click notification the list would send, from the list's window with id
    // 1004.
    static void DoubleClick(beacon::CUpdateListDlg& dlg, int row)
    {
        NMITEMACTIVATE nm{};
        nm.hdr.hwndFrom = dlg.List().m_hWnd;
        nm.hdr.idFrom = 1004;
        nm.hdr.code = NM_DBLCLK;
        nm.iItem = row;
        dlg.SendMessage(WM_NOTIFY, 1004, reinterpret_cast<LPARAM>(&nm));
    }

    std::string m_dir, m_profile;
    std::time_t m_now = 0;
};

// A reply with a row of each type.
const std::string kEveryType =
    "Quillo news,http://www.quillo.invalid/news,0,2026-3-1,1,1,What is new this month\r\n"
    "Autumn frame,files/Autumn.FRM,245.3,2026-3-2,2,2,A frame of falling leaves in warm colours," + kDigestOfPayload +
    "\r\n"
    "Sketch tools,files/sketch.zip,1820,2026-3-3,3,3,Pencil and charcoal tools," + kDigestOfPayload + "\r\n"
    "Sunset theme,files/sunset.cth,12.4,2026-3-4,4,4,Warm evening colours\r\n"
    "QuilloGlance 2,files/QuilloGlance.exe,5230.7,2026-3-5,5,5,A faster viewer," + kDigestOfPayload + "\r\n"
    "Sample photos,files/samples.dat,30720,2026-3-6,6,6,Photos to try the tools on," + kDigestOfPayload + "\r\n"
    "Thanks,x,0,2026-3-7,7,0,Thank you for using Quillo\r\n";

// One server's behaviour: the query gets reply, every other request gets download when set, else
// payload.
struct Served {
    std::string reply = kEveryType;
    std::string payload = "0123456789";
    std::function<void(Connection&)> download;  // instead of the payload
};

inline std::unique_ptr<LoopbackServer> Serve(const Served& s)
{
    // s is copied into the handler, so the Served may go away while the server still answers.
    return std::make_unique<LoopbackServer>([s](const std::string& line, Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos)
            c.Answer(200, "OK", s.reply);
        else if (s.download)
            s.download(c);
        else
            c.Answer(200, "OK", s.payload);
    });
}

} // namespace
