// The update list, the download dialog and the run-mode dialog, driven
// through the modal hook against a loopback server, on a fixed clock
// (TZ=UTC) and a private program folder.
#include "BeaconTestSupport.h"

namespace {

// With Steady's times a check with span 32775 asks from 2004-1-1 0:0:0, sent with the space as %20
// and colons as %3A, finds the seven kEveryType rows and disables the check button, so a window
// sends one query.
TEST_F(BeaconWindows, AllUpdatesFillsTheListAndOneQueryAWindow)
{
    Steady();
    auto server = Serve({});
    Hooks hooks;
    // One tuple per row: the text of control 1014, the text of control 1013 and whether 1014 is
    // enabled, read with only that row selected.
    std::vector<std::tuple<std::string, std::string, bool>> actions;
    RunList(hooks, server->Base(), false, [&](beacon::CUpdateListDlg& dlg) {
        EXPECT_EQ(dlg.StatusText(), "Please connect to internet first.");
        EXPECT_EQ(Text(&dlg, 1014), "Do Nothing");
        EXPECT_FALSE(Enabled(&dlg, 1014));
        ClickCheck(dlg, 32775);
        EXPECT_EQ(dlg.StatusText(), "Found 7 update(s) since 2004-1-1 0:0:0");
        EXPECT_FALSE(Enabled(&dlg, IDOK)) << "one query a window";
        EXPECT_EQ(dlg.List().GetItemText(0, 0), "Quillo news  [Doubleclick To Know More]");
        EXPECT_EQ(dlg.List().GetItemText(1, 1), "Frame");
        EXPECT_EQ(dlg.List().GetItemText(1, 2), "245.3KB");
        EXPECT_EQ(dlg.List().GetItemText(1, 3), "2026-3-2");
        EXPECT_EQ(dlg.List().GetItemText(0, 2), "");
        for (int row = 0; row < dlg.List().GetItemCount(); ++row) {
            Select(dlg, row);
            actions.emplace_back(Text(&dlg, 1014), Text(&dlg, 1013), Enabled(&dlg, 1014));
        }
        Select(dlg, -1);
        EXPECT_EQ(Text(&dlg, 1014), "Do Nothing");
        EXPECT_FALSE(Enabled(&dlg, 1014));
        // Row 1 is left selected so the saved picture shows a frame row with its size and date.
        Select(dlg, 1);
        SaveGrab(&dlg, "beacon_list");
        return IDCANCEL;
    });
    // Only the check reached the server; selecting rows sends nothing.
    ASSERT_EQ(server->RequestLines().size(), 1u);
    EXPECT_EQ(server->RequestLines()[0],
              "GET /engupdate.aspx?ID=&CODE=&Serial=&Last=2004-1-1%200%3A0%3A0 HTTP/1.1");
    const std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {"Know More ...", "What is new this month", true},
        {"Download and Install ...", "A frame of falling leaves in warm colours", true},
        {"Download and Install ...", "Pencil and charcoal tools", true},
        {"Download and Install ...", "Warm evening colours", true},
        {"Download and Install ...", "A faster viewer", true},
        {"Download and Install ...", "Photos to try the tools on", true},
        {"Do Nothing", "Thank you for using Quillo", false},
    };
    // The link row offers Know More, rows with a file offer a download, and the type-0 Thanks row
    // offers nothing and stays disabled.
    EXPECT_EQ(actions, expected);
    // Both times are m_now: LastRun written by the check, SucRun by the closing click RunList
    // sends.
    EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), m_now);
    EXPECT_EQ(beacon::ReadProfileTime(m_profile, "SucRun"), m_now) << "Close writes the closing time";
    EXPECT_TRUE(hooks.boxes.empty());
}

// Each span is a fixed offset before the clock: 2, 7, 30 and 365 days; span 32771 thus asks from
// 2026-3-10 8:00 minus 172800 s, that is 2026-3-8 8:0:0.
TEST_F(BeaconWindows, SpansAskFromTheirTimes)
{
    Steady();
    // An empty reply makes a check that succeeds with no rows.
    auto server = Serve({"", "", {}});
    Hooks hooks;
    RunList(hooks, server->Base(), false, [&](beacon::CUpdateListDlg& dlg) {
        EXPECT_EQ(dlg.SpanTime(32771), m_now - 2 * 86400);
        EXPECT_EQ(dlg.SpanTime(32772), m_now - 604800);
        EXPECT_EQ(dlg.SpanTime(32773), m_now - 2592000);
        EXPECT_EQ(dlg.SpanTime(32774), m_now - 31536000);
        ClickCheck(dlg, 32771);
        EXPECT_EQ(dlg.StatusText(), "Found 0 update(s) since 2026-3-8 8:0:0");
        EXPECT_FALSE(Enabled(&dlg, IDOK)) << "stays disabled after finding nothing";
        return IDCANCEL;
    });
    ASSERT_EQ(server->RequestLines().size(), 1u);
    EXPECT_NE(server->RequestLines()[0].find("Last=2026-3-8%208%3A0%3A0 "), std::string::npos);
}

TEST_F(BeaconWindows, FailedQueriesKeepListAndTimes)
{
    Steady();
    auto good = Serve({});
    LoopbackServer notFound([](const std::string&, Connection& c) { c.Answer(404, "Not Found", kEveryType); });
    LoopbackServer tooLarge([](const std::string&, Connection& c) { c.Answer(200, "OK", std::string(120000, 'x')); });
    const std::string closed = "127.0.0.1:" + std::to_string(inettest::ClosedPort());
    Hooks hooks;
    RunList(hooks, good->Base(), false, [&](beacon::CUpdateListDlg& dlg) {
        // A first query against the good server fills seven rows and writes LastRun; every failure
        // after it must leave the rows, m_items and that LastRun as they were.
        dlg.QueryUpdates(m_now - 100);
        const std::time_t lastRun = beacon::ReadProfileTime(m_profile, "LastRun");
        // Moving the clock an hour makes any LastRun a failed query wrote differ from the one read
        // above.
        m_now += 3600;
        // box is the expected text of the one message box, "*" for any text and empty for no box:
        // a closed port gives one box, a 404 shows its status line, and a 120000-byte reply, over
        // the 99,999-byte limit, is reported in the status alone.
        struct Case {
            std::string server, status, box;
        } cases[] = {
            {closed, "Check for new updates...", "*"},
            {notFound.Base(), "Check for new updates...", "HTTP/1.1 404 Not Found"},
            {tooLarge.Base(), "The update server's reply is too large: more than 99,999 bytes.", ""},
        };
        for (const Case& c : cases) {
            hooks.boxes.clear();
            dlg.m_server = beacon::ParseServer(c.server);
            // The since-time is fixed at 100 s before the clock, so only the server differs
            // between cases.
            dlg.QueryUpdates(m_now - 100);
            EXPECT_EQ(dlg.List().GetItemCount(), 7) << c.server;
            EXPECT_EQ(dlg.m_items.size(), 7u) << c.server;
            EXPECT_EQ(dlg.StatusText(), c.status) << c.server;
            EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), lastRun) << c.server;
            if (c.box.empty()) {
                EXPECT_TRUE(hooks.boxes.empty()) << c.server;
            } else {
                EXPECT_EQ(hooks.boxes.size(), 1u) << c.server;
                if (!hooks.boxes.empty() && c.box != "*") {
                    EXPECT_EQ(hooks.boxes[0].text, c.box);
                }
            }
        }
        return IDCANCEL;
    });
}

// Row 0's double click hands its URL to the shell; row 6, the Thanks row, opens nothing; and no
// dialog besides the list opens.
TEST_F(BeaconWindows, LinkRowDoubleClickOpensItsPageWithoutADialog)
{
    Steady();
    auto server = Serve({});
    Hooks hooks;
    RunList(hooks, server->Base(), false, [&](beacon::CUpdateListDlg& dlg) {
        ClickCheck(dlg, 32775);
        Select(dlg, 0);
        DoubleClick(dlg, 0);
        Select(dlg, 6);
        DoubleClick(dlg, 6);
        return IDCANCEL;
    });
    EXPECT_EQ(hooks.shell, std::vector<std::string>{"open http://www.quillo.invalid/news"});
    EXPECT_EQ(hooks.opened, std::vector<std::string>{kListCaption});
}

TEST_F(BeaconWindows, SettingsPresetsEveryWeekAndWritesOnlyOnOk)
{
    Steady();
    // With RunMode removed and FirstWeek 0 the profile holds no schedule; the write further down
    // restores mode 0 only for the list's start.
    WritePrivateProfileString("Beacon", "RunMode", nullptr, m_profile.c_str());
    beacon::WriteProfileInt(m_profile, "FirstWeek", 0);
    Hooks hooks;
    std::string shown;
    hooks.scripts["Settings"] = [&](CWnd* d) {
        CString text;
        d->GetDlgItem(1009)->GetWindowText(text);
        shown = text.GetString();
        d->SendDlgItemMessage(1009, CB_SETCURSEL, 1);
        // The comma operator clicks OK first, so the dialog stores the chosen index itself, then
        // IDOK is returned as its result.
        return d->SendDlgItemMessage(IDOK, BM_CLICK), IDOK;
    };
    beacon::CUpdateListDlg dlg;
    Fill(dlg, "127.0.0.1:1");
    dlg.m_profile = m_profile;
    // Settings is reached from a steady window: RunMode is read back with 0.
    beacon::WriteProfileInt(m_profile, "RunMode", 0);
    hooks.scripts[kListCaption] = [&](CWnd*) {
        // RunMode is removed again once the list is open, so the Settings dialog reached through
        // control 1001 finds no stored mode and shows its preset, Every Week.
        WritePrivateProfileString("Beacon", "RunMode", nullptr, m_profile.c_str());
        dlg.SendDlgItemMessage(1001, BM_CLICK);
        return IDCANCEL;
    };
    dlg.DoModal();
    EXPECT_EQ(shown, "Every Week");
    // Index 1 picked in the combo is stored as RunMode 1.
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "RunMode", -1), 1);
}

TEST_F(BeaconWindows, RunModeDialogGrab)
{
    Hooks hooks;
    hooks.scripts["Settings"] = [&](CWnd* d) {
        SaveGrab(d, "beacon_runmode");
        return IDCANCEL;
    };
    beacon::CRunModeDlg dlg;
    // Mode 1 is preset so the picture shows a chosen entry; the script cancels and DoModal returns
    // that result.
    dlg.m_runMode = 1;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// With an empty profile an automatic start writes mode 0 and LastRun = m_now and stops: no query,
// no box, and no closing time, since SucRunYear stays absent.
TEST_F(BeaconWindows, FirstAutomaticStartOnlySetsUp)
{
    auto server = Serve({});
    Hooks hooks;
    RunList(hooks, server->Base(), true, nullptr);
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "RunMode", -1), 0);
    EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), m_now);
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "SucRunYear", -1), -1) << "no closing time";
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_TRUE(server->RequestLines().empty());
}

// A start from the menu with no schedule sets it up and goes on: the
// introduction, the run-mode choice, then the window.
TEST_F(BeaconWindows, FirstStartFromTheMenuSetsUpAndIntroduces)
{
    Hooks hooks;
    // Accepting Settings with no schedule keeps mode 0; the one box is the introduction.
    hooks.scripts["Settings"] = [](CWnd*) { return IDOK; };
    bool listShown = false;
    RunList(hooks, "127.0.0.1:1", false, [&](beacon::CUpdateListDlg&) {
        listShown = true;
        return IDCANCEL;
    });
    EXPECT_TRUE(listShown);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text.rfind("This program can help you find new version", 0), 0u);
    EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), m_now);
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "RunMode", -1), 0);
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "FirstWeek", -1), 0);
}

TEST_F(BeaconWindows, FirstManualStartIntroducesAndCancelMeansManually)
{
    // Mode 0 and a run 60 s ago but no FirstWeek count as a first manual start: cancelling
    // Settings brings a second box and stores mode 2.
    beacon::WriteProfileInt(m_profile, "RunMode", 0);
    beacon::WriteLastRun(m_profile, m_now - 60);
    Hooks hooks;
    hooks.scripts["Settings"] = [](CWnd*) { return IDCANCEL; };
    bool listShown = false;
    RunList(hooks, "127.0.0.1:1", false, [&](beacon::CUpdateListDlg&) {
        listShown = true;
        return IDCANCEL;
    });
    EXPECT_TRUE(listShown);
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].caption, "Quillo - Check for new updates");
    EXPECT_EQ(hooks.boxes[0].text.rfind("This program can help you find new version", 0), 0u);
    EXPECT_EQ(hooks.boxes[1].text.rfind("Select cancel, this programe will run in 'manually mode'.", 0), 0u);
    // Settings opens before the list.
    EXPECT_EQ(hooks.opened.front(), "Settings");
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "RunMode", -1), 2);
    EXPECT_EQ(beacon::ReadProfileInt(m_profile, "FirstWeek", -1), 0);
}

TEST_F(BeaconWindows, AutomaticStarts)
{
    // Each case gives a mode and a LastRun age and what the start must do: NotDue is 6 days 23 h,
    // one hour short of DueAndFound's 7 days in the same mode 0; mode 2 is never due even after
    // 5000 days; a list shows only when a query finds rows, and LastRun and the closing time are
    // written only after a query that reached the server.
    struct Case {
        const char* name;
        int runMode;
        std::time_t lastRunAgo;
        std::string reply;
        bool serverUp;
        bool queried;
        bool listShown;
        bool closingWritten;
        bool lastRunWritten;
    } cases[] = {
        {"DueAndFound", 0, 7 * 86400, kEveryType, true, true, true, true, true},
        {"NotDue", 0, 6 * 86400 + 23 * 3600, kEveryType, true, false, false, false, false},
        {"NeverInManualMode", 2, 5000 * 86400, kEveryType, true, false, false, false, false},
        {"FoundNothing", 0, 8 * 86400, "", true, true, false, true, true},
        // A failed check is no success: the next start asks since the last one.
        {"InternetFailure", 1, 40 * 86400, "", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a profile so no time an earlier case wrote leaks in.
        fs::remove(m_profile);
        beacon::WriteProfileInt(m_profile, "RunMode", c.runMode);
        beacon::WriteProfileInt(m_profile, "FirstWeek", 0);
        beacon::WriteLastRun(m_profile, m_now - c.lastRunAgo);
        auto server = Serve({c.reply, "", {}});
        const std::string address =
            c.serverUp ? server->Base() : "127.0.0.1:" + std::to_string(inettest::ClosedPort());
        Hooks hooks;
        bool shown = false, checkEnabled = true;
        RunList(hooks, address, true, [&](beacon::CUpdateListDlg& dlg) {
            shown = true;
            checkEnabled = Enabled(&dlg, IDOK);
            return IDCANCEL;
        });
        EXPECT_EQ(shown, c.listShown) << c.name;
        if (shown) {
            // An automatic list opens with its one check already used.
            EXPECT_FALSE(checkEnabled) << c.name;
        }
        // A closed port records no request lines, so queried is checked only against the live
        // server.
        if (c.serverUp) {
            EXPECT_EQ(!server->RequestLines().empty(), c.queried) << c.name;
        }
        // SucRunYear being present stands for a written closing time.
        EXPECT_EQ(beacon::ReadProfileInt(m_profile, "SucRunYear", -1) != -1, c.closingWritten) << c.name;
        EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun") == m_now, c.lastRunWritten) << c.name;
    }
}

// Downloads: the list's action on row `row` of a reply, the dialog run by
// the modal loop until it ends or, when it stays open, cancelled.
class Downloads : public BeaconWindows {
protected:
    // boxes and shell come from the hooks; status is the text of control 1003 read after the
    // transfer, left empty when the dialog has already ended.
    struct Result {
        int dialogEnd = 0;
        std::vector<Box> boxes;
        std::vector<std::string> shell;
        std::string status;
    };
    // Runs the whole path from one list: Steady times, a server for reply and payload (or raw), a
    // check, then selecting row and pressing 1014 to open the download dialog; boxAnswer answers
    // every box on the way, IDNO by default.
    Result Download(const std::string& reply, int row, const std::string& payload, int boxAnswer = IDNO,
                    std::function<void(Connection&)> raw = {})
    {
        Steady();
        auto server = Serve({reply, payload, raw});
        Hooks hooks;
        hooks.boxAnswer = boxAnswer;
        beacon::CUpdateListDlg list;
        Fill(list, server->Base());
        Result r;
        hooks.scripts["Download And Install"] = [&](CWnd* d) {
            // Waits for the download thread to go idle, whether the transfer finished, failed or
            // was refused.
            beacon::PumpUntil([&] { return !beacon::DownloadThread()->m_busy.load(); });
            // The done message, the checks and the install (boxes answered).
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (::IsWindow(d->m_hWnd))
                r.status = Text(d, 1003);
            // A dialog still open is cancelled; an ended one drops this.
            d->PostMessage(WM_COMMAND, IDCANCEL, 0);
            // kModalRun hands the dialog to its modal loop, where the posted cancel is taken if
            // the dialog is still open.
            return qlafx::kModalRun;
        };
        hooks.scripts[kListCaption] = [&](CWnd*) {
            ClickCheck(list, 32775);
            Select(list, row);
            list.SendDlgItemMessage(1014, BM_CLICK);
            return IDCANCEL;
        };
        list.DoModal();
        r.boxes = hooks.boxes;
        r.shell = hooks.shell;
        return r;
    }
};

// Builds one reply row with id 42 and the size to four decimals; e.g. ("a/name.frm", 3000 /
// 1024.0, 2, d) gives "Item,a/name.frm,2.9297,2026-3-1,42,2,About it,d" and CRLF.
std::string ReplyLine(const std::string& url, double kb, int type, const std::string& digest)
{
    char size[32];
    std::snprintf(size, sizeof size, "%.4f", kb);
    return "Item," + url + "," + size + ",2026-3-1,42," + std::to_string(type) + ",About it," + digest + "\r\n";
}

TEST_F(Downloads, VerifiedFrameInstallsUnderItsName)
{
    // A real frame as the editor writes it, so the install sees a file of that type named name.
    const std::string payload = beacontest::FrameFile(m_dir + "made.frm", "name");
    ASSERT_FALSE(payload.empty());
    // The announced size is the exact byte count over 1024 and the digest is of those bytes, so
    // every check passes and the file lands under the URL's name, Frame/name.FRM.
    const auto r = Download(ReplyLine("files/name.FRM", payload.size() / 1024.0, 2,
                                      qlinet::Sha256Hex(payload.data(), payload.size())),
                            0, payload);
    EXPECT_EQ(ReadAll(m_dir + "Frame/name.FRM"), payload);
    EXPECT_TRUE(r.boxes.empty());
}

TEST_F(Downloads, UnsoundDownloadsInstallNothing)
{
    const std::string payload(3000, 'f');
    const std::string good = qlinet::Sha256Hex(payload.data(), payload.size());
    // boxPiece must appear in the boxes' joined text; keptInTemp means the download stays in tmp
    // and a box names it; SizeOff60 announces 3060/1024 = 2.9883 KB for 3000 bytes served.
    struct Case {
        const char* name;
        std::string line;
        std::string served;
        const char* boxPiece;
        bool keptInTemp;
    } cases[] = {
        {"WrongDigest", ReplyLine("a/name.frm", 3000 / 1024.0, 2, std::string(64, 'a')), payload, "checksum differs",
         false},
        {"SizeOff60", ReplyLine("a/name.frm", 3060 / 1024.0, 2, good), payload, "were announced", false},
        {"ShortTransfer", ReplyLine("a/name.frm", 3000 / 1024.0, 2, good), "cut", "", false},
        {"NoDigest", ReplyLine("a/name.frm", 3000 / 1024.0, 2, ""), payload, "/qlupdate.dat", true},
        {"Refused", ReplyLine("a/name.frm", 3000 / 1024.0, 2, good), "Error: please log in",
         "Error: please log in\r\nNot a registered user? Sign up ", false},
    };
    // Frame and tmp are emptied before each case so a file one case left is not taken for the
    // next.
    for (const Case& c : cases) {
        fs::remove_all(m_dir + "Frame");
        fs::remove_all(m_dir + "tmp");
        fs::create_directories(m_dir + "tmp");
        std::function<void(Connection&)> raw;
        // ShortTransfer announces 3000 bytes but sends only 2000, so its served "cut" is never
        // used.
        if (std::string(c.name) == "ShortTransfer")
            raw = [&](Connection& conn) {
                conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + payload.substr(0, 2000));
            };
        const Result r = Download(c.line, 0, c.served, IDNO, raw);
        EXPECT_FALSE(fs::exists(m_dir + "Frame/name.frm")) << c.name;
        std::string all;
        for (const Box& b : r.boxes)
            all += b.text + "|";
        // An empty boxPiece, as for ShortTransfer, matches any text, so there only the next check,
        // that some box appeared, has force.
        EXPECT_NE(all.find(c.boxPiece), std::string::npos) << c.name << ": " << all;
        EXPECT_FALSE(all.empty()) << c.name;
        // Kept only where a box says so; nothing else is left behind.
        const std::vector<std::string> left = FilesUnder(m_dir + "tmp");
        if (c.keptInTemp) {
            ASSERT_EQ(left.size(), 1u) << c.name;
            EXPECT_NE(all.find(left[0]), std::string::npos) << c.name << ": " << all;
            EXPECT_EQ(ReadAll(left[0]), payload) << c.name;
            // Not taken for a download killed half-way by the next start.
            beacon::RemoveStaleDownloads(m_dir + "tmp/");
            EXPECT_EQ(FilesUnder(m_dir + "tmp"), left) << c.name;
        } else {
            // Cases that keep nothing must leave tmp empty, partial file included.
            EXPECT_TRUE(fs::is_empty(m_dir + "tmp")) << c.name;
        }
    }
}

TEST_F(Downloads, PackagesAndOthers)
{
    const std::string payload(2048, 'z');
    const std::string good = qlinet::Sha256Hex(payload.data(), payload.size());
    // A plug-in package: kept under its own name, the prompt names plugins/.
    auto r = Download(ReplyLine("files/Tools.zip", 2.0, 3, good), 0, payload, IDYES);
    // With IDYES to this prompt the kept package is opened through the shell.
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].caption, "Compressed Packet");
    EXPECT_EQ(r.boxes[0].text, "This is a compressed file. To make it work in Quillo, you need to uncompress it "
                               "into:\r\n" + m_dir + "plugins/\r\nMannually, Do it now?");
    // Kept for the archive program under its own name.
    std::vector<std::string> left = FilesUnder(m_dir + "tmp");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::path(left[0]).filename(), "Tools.zip");
    EXPECT_EQ(r.shell, std::vector<std::string>{"open " + left[0]});
    EXPECT_EQ(ReadAll(left[0]), payload);
    // Kept through the next start, which clears what killed downloads left.
    beacon::RemoveStaleDownloads(m_dir + "tmp/");
    EXPECT_EQ(FilesUnder(m_dir + "tmp"), left);
    EXPECT_FALSE(fs::exists(m_dir + "plugins/Tools.zip"));
    // Type 6: downloaded, nothing installed, closed with OK.
    fs::remove_all(m_dir + "tmp");
    fs::create_directories(m_dir + "tmp");
    // Type 6 with the default IDNO: no box appears and the file stays as qlupdate.dat.
    r = Download(ReplyLine("files/other.bin", 2.0, 6, good), 0, payload);
    EXPECT_TRUE(r.boxes.empty());
    left = FilesUnder(m_dir + "tmp");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::path(left[0]).filename(), "qlupdate.dat");
    EXPECT_EQ(ReadAll(left[0]), payload);
    beacon::RemoveStaleDownloads(m_dir + "tmp/");
    EXPECT_EQ(FilesUnder(m_dir + "tmp"), left);
    // A program: told first, copied plain, and its download removed.
    fs::remove_all(m_dir + "tmp");
    fs::create_directories(m_dir + "tmp");
    r = Download(ReplyLine("files/Tool.exe", 2.0, 5, good), 0, payload);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].caption, "Exe File");
    EXPECT_EQ(ReadAll(m_dir + "Tool.exe"), payload);
    // The plain copy carries no owner-execute bit.
    EXPECT_EQ(fs::status(m_dir + "Tool.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::is_empty(m_dir + "tmp"));
}

TEST_F(Downloads, CancelDuringTheDripAndTheHalfwayGrab)
{
    const std::string photo = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/hdr/canon_hdr_NO.jpg";
    // Skipped when the sample photo is absent, since the transfer drips a real file.
    if (!fs::exists(photo))
        GTEST_SKIP() << "corpus absent";
    const std::string bytes = ReadAll(photo);
    const std::string digest = qlinet::Sha256Hex(bytes.data(), bytes.size());
    Steady();
    // The header announces the whole photo but only half plus 8192 bytes are sent before the
    // handler waits, so the transfer stalls past the half mark until Release.
    LoopbackServer server([&](const std::string& line, Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos) {
            c.Answer(200, "OK", ReplyLine("photos/canon_hdr_NO.jpg", bytes.size() / 1024.0, 6, digest));
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n");
        // Half, and the reads' last 4096-byte block past it.
        c.Send(bytes.substr(0, bytes.size() / 2 + 8192));
        c.WaitRelease();
    });
    Hooks hooks;
    beacon::CUpdateListDlg list;
    Fill(list, server.Base());
    // The clock moves 10 s into the download.
    std::time_t now = m_now;
    list.m_clock = [&] { return now; };
    // bar and status are read once the bar reaches 50, where the expectation below finds it still
    // standing.
    int bar = -1;
    std::string status;
    hooks.scripts["Download And Install"] = [&](CWnd* d) {
        now += 10;
        beacon::PumpUntil([&] {
            return static_cast<int>(d->SendDlgItemMessage(1015, PBM_GETPOS)) >= 50;
        });
        bar = static_cast<int>(d->SendDlgItemMessage(1015, PBM_GETPOS));
        status = Text(d, 1003);
        SaveGrab(d, "beacon_download");
        // Cancel comes while the server still holds the connection open, so a partial file exists
        // for the dialog to delete.
        d->SendDlgItemMessage(IDCANCEL, BM_CLICK);
        return qlafx::kModalRun;
    };
    hooks.scripts[kListCaption] = [&](CWnd*) {
        ClickCheck(list, 32775);
        Select(list, 0);
        list.SendDlgItemMessage(1014, BM_CLICK);
        return IDCANCEL;
    };
    list.DoModal();
    // Release lets the waiting handler return once the dialog is gone.
    server.Release();
    EXPECT_EQ(bar, 50);
    EXPECT_EQ(status.rfind("Receiveing data. Speed:", 0), 0u) << status;
    EXPECT_TRUE(fs::is_empty(m_dir + "tmp")) << "Cancel deletes the partial file";
    EXPECT_TRUE(hooks.boxes.empty());
}

} // namespace

namespace {

TEST_F(Downloads, DownloadDirectlyOpensThePageAndStopsTheTransfer)
{
    Steady();
    // The reply's digest of 64 'b's cannot match, and only 4096 of the 8192 announced bytes are
    // sent before the handler waits.
    LoopbackServer server([&](const std::string& line, Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos) {
            c.Answer(200, "OK", ReplyLine("files/Leaves.frm", 8.0, 2, std::string(64, 'b')));
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 8192\r\n\r\n" + std::string(4096, 'l'));
        c.WaitRelease();
    });
    Hooks hooks;
    hooks.boxAnswer = IDYES;
    beacon::CUpdateListDlg list;
    Fill(list, server.Base());
    bool busyAfter = true;
    // Control 1017 is pressed once the temp file has bytes, so the transfer is under way; busy is
    // read straight after the click.
    hooks.scripts["Download And Install"] = [&](CWnd* d) {
        beacon::PumpUntil([&] {
            const std::vector<std::string> files = FilesUnder(m_dir + "tmp");
            return !files.empty() && fs::file_size(files[0]) > 0;
        });
        d->SendDlgItemMessage(1017, BM_CLICK);
        busyAfter = beacon::DownloadThread()->m_busy.load() != 0;
        return qlafx::kModalRun;
    };
    hooks.scripts[kListCaption] = [&](CWnd*) {
        ClickCheck(list, 32775);
        Select(list, 0);
        list.SendDlgItemMessage(1014, BM_CLICK);
        return IDCANCEL;
    };
    list.DoModal();
    server.Release();
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // With IDYES the manual-install prompt names the type's folder, Frame/, and the page opened is
    // the server's EngDL.aspx with the row's id 42.
    EXPECT_EQ(hooks.boxes[0].caption, "Download And Insall Manually");
    EXPECT_EQ(hooks.boxes[0].text,
              "To make it work, You need to copy/uncompress the file into:\r\n" + m_dir + "Frame/\r\nContinue?");
    EXPECT_EQ(hooks.shell, std::vector<std::string>{"open http://" + server.Base() + "/EngDL.aspx?ID=42&Serial="});
    // The click stopped the thread at once and removed the partial file; nothing was installed.
    EXPECT_FALSE(busyAfter);
    EXPECT_TRUE(fs::is_empty(m_dir + "tmp"));
    EXPECT_FALSE(fs::exists(m_dir + "Frame/Leaves.frm"));
}

} // namespace
