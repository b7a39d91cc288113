// The exchange with the update server, the download and its checks, the
// install rules, the progress line and the schedule, on a loopback server
// and a fixed clock (TZ=UTC).
#include "BeaconTestHelpers.h"
#include "LoopbackServer.h"
#include "beacon/Install.h"
#include "beacon/Schedule.h"
#include "beacon/UpdateQuery.h"
#include "platform/inet/Internet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using inettest::Connection;
using inettest::LoopbackServer;
using beacontest::ReadAll;
using beacontest::Utc;

namespace {

// Each test gets the time zone set to UTC, so that the fields passed to Utc() come back unchanged
// from local-time formatting and from the stored run hour. Each test also gets its own empty
// temporary folder, which is removed with everything in it afterwards.
class UtcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting TZ is not enough on its own; tzset makes the C library read it again before any
        // local-time conversion runs.
        setenv("TZ", "UTC", 1);
        tzset();
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array. The
        // trailing slash lets tests build paths by plain concatenation.
        char tmpl[] = "/tmp/beacontest-XXXXXX";
        m_dir = std::string(mkdtemp(tmpl)) + "/";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string m_dir;
};

using QueryTest = UtcTest;

TEST_F(QueryTest, LastTextAndPath)
{
    // Fields are written without zero padding, so 5 January 2008 09:03:00 gives "2008-1-5 9:3:0".
    // The all-updates time is midnight on 1 January 2004.
    EXPECT_EQ(beacon::LastText(Utc(2008, 1, 5, 9, 3, 0)), "2008-1-5 9:3:0");
    EXPECT_EQ(beacon::LastText(beacon::AllUpdatesTime()), "2004-1-1 0:0:0");
    // Inside Last the space becomes %20 and each colon becomes %3A. ID, CODE and Serial are still
    // sent when they are empty.
    EXPECT_EQ(beacon::QueryPath("", "2008-1-5 9:3:0"), "engupdate.aspx?ID=&CODE=&Serial=&Last=2008-1-5%209%3A3%3A0");
}

TEST_F(QueryTest, ServerSetting)
{
    // Port 0 means the setting named no port, and the root then carries none. An empty setting
    // falls back to the default host. A path given after an https host stays in the root without
    // its trailing slash, but it is not part of host.
    struct Case {
        const char* setting;
        bool https;
        const char* host;
        unsigned short port;
        const char* root;
    } cases[] = {
        {"updates.quillo.invalid", false, "updates.quillo.invalid", 0, "http://updates.quillo.invalid"},
        {"127.0.0.1:8080", false, "127.0.0.1", 8080, "http://127.0.0.1:8080"},
        {"https://example.invalid/quillo/", true, "example.invalid", 0, "https://example.invalid/quillo"},
        {"", false, "updates.quillo.invalid", 0, "http://updates.quillo.invalid"},
    };
    for (const Case& c : cases) {
        const beacon::ServerAddress s = beacon::ParseServer(c.setting);
        EXPECT_EQ(s.https, c.https) << c.setting;
        EXPECT_EQ(s.host, c.host) << c.setting;
        EXPECT_EQ(s.port, c.port) << c.setting;
        EXPECT_EQ(beacon::ServerRoot(s), c.root) << c.setting;
    }
    // The root keeps the ":81" from the setting, and an empty serial is still sent as "Serial=".
    EXPECT_EQ(beacon::DownloadPageUrl(beacon::ParseServer("h:81"), "77", ""), "http://h:81/EngDL.aspx?ID=77&Serial=");
}

TEST_F(QueryTest, FetchSendsThePathAndReadsTheWholeBody)
{
    // The body is 13 record bytes plus 90000 spaces, 90013 bytes in all. That is under the
    // 99,999-byte limit but too long for one chunk: it goes out as 12 chunks of 7000 and one of
    // 6013.
    const std::string body = "a,b,1,t,1,2\r\n" + std::string(90000, ' ');
    LoopbackServer server([&](const std::string&, Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        for (std::size_t at = 0; at < body.size(); at += 7000) {
            const std::string part = body.substr(at, 7000);
            char size[16];
            // Chunked encoding needs each chunk size in hexadecimal, so 7000 is sent as "1b58" and
            // the last chunk as "177d".
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            c.Send(size + part + "\r\n");
        }
        // A zero-size chunk ends the body.
        c.Send("0\r\n\r\n");
    });
    const auto f = beacon::FetchReply(beacon::ParseServer(server.Base()),
                                      beacon::QueryPath("", beacon::LastText(Utc(2008, 1, 5, 9, 3, 0))));
    EXPECT_EQ(f.result, beacon::ReplyFetch::kReply);
    EXPECT_EQ(f.body, body);
    // One fetch must make exactly one request: a GET of the query path under the root "/".
    ASSERT_EQ(server.RequestLines().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0],
              "GET /engupdate.aspx?ID=&CODE=&Serial=&Last=2008-1-5%209%3A3%3A0 HTTP/1.1");
}

TEST_F(QueryTest, FailuresParseNothing)
{
    // A null failure means any non-empty text will do. The Dropped case checks only this, because
    // its text comes from the connection layer.
    struct Case {
        const char* name;
        std::function<void(Connection&)> answer;
        beacon::ReplyFetch::Result result;
        const char* failure;
    } cases[] = {
        {"404", [](Connection& c) { c.Answer(404, "Not Found", "a,b,1,t,1,2"); },
         beacon::ReplyFetch::kInternetFailure, "HTTP/1.1 404 Not Found"},
        {"TooLarge", [](Connection& c) { c.Answer(200, "OK", std::string(120000, 'x')); },
         beacon::ReplyFetch::kTooLarge, "The update server's reply is too large: more than 99,999 bytes."},
        {"Compressed", [](Connection& c) { c.Answer(200, "OK", "a,b,1,t,1,2", "Content-Encoding: br\r\n"); },
         beacon::ReplyFetch::kNotAList,
         "The update server's reply can not be read: it is compressed (br), which was not asked for."},
        {"Identity", [](Connection& c) { c.Answer(200, "OK", "a,b,1,t,1,2", "Content-Encoding: identity\r\n"); },
         beacon::ReplyFetch::kReply, ""},
        {"Binary", [](Connection& c) { c.Answer(200, "OK", std::string("a,b,1,t,1,2\r\n\0\x01", 15)); },
         beacon::ReplyFetch::kNotAList, "The update server's reply can not be read: it is not text."},
        {"TabsAndHighBytes", [](Connection& c) { c.Answer(200, "OK", "a\t,b,1,t,1,2,gr\xC3\xBCn\r\n"); },
         beacon::ReplyFetch::kReply, ""},
        {"Exactly99999", [](Connection& c) { c.Answer(200, "OK", std::string(99999, ' ')); },
         beacon::ReplyFetch::kReply, ""},
        {"Dropped", [](Connection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort"); },
         beacon::ReplyFetch::kInternetFailure, nullptr},
    };
    // The size limit includes its end point: 99,999 bytes pass and 120000 do not. Tabs and bytes
    // above 0x7F count as text, while a NUL or 0x01 does not. An identity encoding counts as no
    // encoding.
    for (const Case& c : cases) {
        // A new server per case means each fetch sees only its own answer.
        LoopbackServer server([&](const std::string&, Connection& conn) { c.answer(conn); });
        const auto f = beacon::FetchReply(beacon::ParseServer(server.Base()), "engupdate.aspx");
        EXPECT_EQ(f.result, c.result) << c.name;
        // When a fetch fails, its body is left empty, so nothing half-received reaches the parser.
        if (c.result != beacon::ReplyFetch::kReply) {
            EXPECT_TRUE(f.body.empty()) << c.name;
        }
        if (c.failure) {
            EXPECT_EQ(f.failureText, c.failure) << c.name;
        } else {
            EXPECT_FALSE(f.failureText.empty()) << c.name;
        }
    }
    // A refused connection on a closed port is an internet failure and still carries a text.
    const auto closed = beacon::FetchReply(
        beacon::ParseServer("127.0.0.1:" + std::to_string(inettest::ClosedPort())), "engupdate.aspx");
    EXPECT_EQ(closed.result, beacon::ReplyFetch::kInternetFailure);
    EXPECT_FALSE(closed.failureText.empty());
}

TEST(Progress, ArithmeticAndText)
{
    // The arguments are bytes received, size announced in KB and seconds elapsed. 512000 of
    // 1024000 bytes is 50%. The speed is 51200 B/s, and 51200 × 8 / 1024 gives 400.00 Kbps. The
    // 512000 bytes still to come at that rate take 10 s, shown as 0:10.
    const auto p = beacon::ComputeProgress(512000, 1000.0, 10);
    EXPECT_EQ(p.percent, 50);
    EXPECT_EQ(p.remaining, 10);
    EXPECT_EQ(beacon::ProgressText(p), "Receiveing data. Speed:400.00Kbps, Remain Time: 0:10");
    // Under one byte announced: no divisor, the bar stays at 0.
    EXPECT_EQ(beacon::ComputeProgress(5000, 0.0005, 1).percent, 0);
    // Nothing yet: no speed, no remaining time; elapsed 0 counts as 1.
    const auto none = beacon::ComputeProgress(0, 10, 0);
    EXPECT_EQ(none.percent, 0);
    EXPECT_EQ(none.remaining, 0);
    // Beyond 2 GB the percent still fits.
    EXPECT_EQ(beacon::ComputeProgress(3000000000LL, 4000000000.0 / 1024, 100).percent, 75);
    // 2000 bytes received of 1 KB announced would be 195%, but the percent is capped at 100.
    EXPECT_EQ(beacon::ComputeProgress(2000, 1, 1).percent, 100);
}

TEST(InstallRules, NamesAndFolders)
{
    // Backslashes separate folders like slashes do, and only the last dot starts the extension. A
    // .frm file downloads to the fixed qlupdate.dat, while .ZIP and .rar files keep their own
    // names. Names that are empty, ".", "..", or that contain a control byte are refused.
    struct Case {
        const char* url;
        bool ok;
        const char* name;
        const char* ext;
        const char* temp;
    } cases[] = {
        {"files/a.frm", true, "a", ".frm", "/t/qlupdate.dat"},
        {"dl\\sub\\Pack.ZIP", true, "Pack", ".ZIP", "/t/Pack.ZIP"},
        {"x/y.tar.rar", true, "y.tar", ".rar", "/t/y.tar.rar"},
        {"noext", true, "noext", "", "/t/qlupdate.dat"},
        {"dir/", false, "", "", ""},
        {"a/..", false, "", "", ""},
        {".", false, "", "", ""},
        {"a/b\x01.frm", false, "", "", ""},
    };
    for (const Case& c : cases) {
        beacon::DownloadName n;
        // ASSERT stops the test before n is read when acceptance is wrong.
        ASSERT_EQ(beacon::SplitDownloadName(c.url, &n), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(n.name, c.name) << c.url;
        EXPECT_EQ(n.ext, c.ext) << c.url;
        EXPECT_EQ(beacon::DownloadTempPath("/t/", n), c.temp) << c.url;
    }
    // Types 2, 3 and 4 each get their own subfolder. Other types, 5 and 6 here, go to the program
    // folder itself.
    EXPECT_EQ(beacon::DestinationFolder("/p/", 2), "/p/Frame/");
    EXPECT_EQ(beacon::DestinationFolder("/p/", 3), "/p/plugins/");
    EXPECT_EQ(beacon::DestinationFolder("/p/", 4), "/p/ColorTheme/");
    EXPECT_EQ(beacon::DestinationFolder("/p/", 5), "/p/");
    EXPECT_EQ(beacon::DestinationFolder("/p/", 6), "/p/");
}

using DownloadTest = UtcTest;

TEST_F(DownloadTest, ChecksOfAFinishedDownload)
{
    const std::string path = m_dir + "f";
    // 1024 bytes make exactly the 1.0 KB that is announced.
    std::ofstream(path, std::ios::binary) << std::string(1024, 'a');
    const std::string good = qlinet::Sha256OfFile(path);
    EXPECT_EQ(beacon::CheckDownload(path, 1.0, good), "");
    // An empty digest skips the hash check and leaves only the size check.
    EXPECT_EQ(beacon::CheckDownload(path, 1.0, ""), "");
    // 1.05 KB is 1075.2 bytes, 51.2 bytes more than the file, and that passes. A gap of 60 bytes
    // fails, so the tolerance lies between the two.
    EXPECT_EQ(beacon::CheckDownload(path, 1.05, good), "") << "within 52 bytes";
    EXPECT_NE(beacon::CheckDownload(path, (1024.0 + 60) / 1024, good), "") << "60 bytes off";
    // A digest of the right length that differs from the file's digest fails even when the size
    // matches.
    EXPECT_NE(beacon::CheckDownload(path, 1.0, std::string(64, '0')), "");
    EXPECT_NE(beacon::CheckDownload(m_dir + "missing", 1.0, ""), "");
}

TEST_F(DownloadTest, InstallCopiesThroughATemporaryFileAndNeverMarksExecutable)
{
    const std::string from = m_dir + "qlupdate.dat";
    std::ofstream(from, std::ios::binary) << "payload";
    ::chmod(from.c_str(), 0755);
    ASSERT_TRUE(beacon::InstallFile(from, m_dir + "Frame/", "name.FRM"));
    EXPECT_EQ(ReadAll(m_dir + "Frame/name.FRM"), "payload");
    // Only the final file is left, so the temporary file used for the copy is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir + "Frame"), fs::directory_iterator()), 1) << "no part left";
    EXPECT_EQ(fs::status(m_dir + "Frame/name.FRM").permissions() & fs::perms::owner_exec, fs::perms::none);
    // A failed copy leaves the old file as it was and says so.
    EXPECT_FALSE(beacon::InstallFile(m_dir + "missing", m_dir + "Frame/", "name.FRM"));
    EXPECT_EQ(ReadAll(m_dir + "Frame/name.FRM"), "payload");
}

TEST_F(DownloadTest, TransferOutcomes)
{
    // message is a piece to look for in the outcome's message. Finding "" always succeeds at
    // position 0, so cases with an empty piece accept any message.
    struct Case {
        const char* name;
        std::function<void(Connection&)> answer;
        bool succeeded;
        std::string file;
        const char* message;  // a piece of it; "" for none
    } cases[] = {
        {"Whole", [](Connection& c) { c.Answer(200, "OK", std::string(10000, 'z')); }, true, std::string(10000, 'z'),
         ""},
        {"Refused", [](Connection& c) { c.Answer(200, "OK", "error: not allowed"); }, false, "",
         "error: not allowed\r\nNot a registered user? Sign up "},
        {"NotFound", [](Connection& c) { c.Answer(404, "Not Found", "x"); }, false, "", "404 Not Found"},
        {"Short", [](Connection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + std::string(5000, 's')); },
         false, std::string(4096, 's'), ""},
        {"Larger", [](Connection& c) { c.Answer(200, "OK", std::string(200000, 'l')); }, false, "",
         "The download is larger than the 10000 bytes announced: it was stopped."},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const std::string&, Connection& conn) { c.answer(conn); });
        std::atomic<int> cancel{0};
        std::int64_t last = 0;
        const std::string path = m_dir + "qlupdate.dat";
        // 10000 / 1024.0 KB announces exactly 10000 bytes. The callback gets the running total,
        // which must grow with every call. Short stops after 5000 of 9000 bytes and fails. Larger
        // is stopped once it passes 10000 bytes.
        const auto out = beacon::RunDownload(server.Url("/EngDL.aspx?ID=1&Serial="), path, 10000 / 1024.0, cancel,
                                             [&](std::int64_t total) {
                                                 EXPECT_GT(total, last);
                                                 last = total;
                                             });
        EXPECT_EQ(out.succeeded, c.succeeded) << c.name;
        EXPECT_NE(out.message.find(c.message), std::string::npos) << c.name << ": " << out.message;
        if (c.succeeded) {
            EXPECT_EQ(ReadAll(path), c.file) << c.name;
        } else {
            EXPECT_FALSE(out.message.empty()) << c.name;
        }
    }
}

// The server sends 8192 of the 100000 announced bytes and then keeps the connection open. The
// progress callback sets the cancel flag, and the download must return cancelled while it is still
// waiting for data. Release lets the server thread finish.
TEST_F(DownloadTest, CancelDuringADripStops)
{
    LoopbackServer server([](const std::string&, Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(8192, 'd'));
        c.WaitRelease();
    });
    std::atomic<int> cancel{0};
    const auto out = beacon::RunDownload(server.Url("/x"), m_dir + "qlupdate.dat", 100000 / 1024.0, cancel,
                                         [&](std::int64_t total) {
                                             if (total >= 8192)
                                                 cancel = 1;
                                         });
    EXPECT_FALSE(out.succeeded);
    EXPECT_TRUE(out.cancelled);
    server.Release();
}

using ScheduleTest = UtcTest;

// With no profile, both kinds of start record now as the last run, RunMode 0 and the hour 5 from
// 05:06:07. A start by hand also writes FirstWeek 0 and introduces itself. An automatic start ends
// without writing FirstWeek.
TEST_F(ScheduleTest, FirstStartSetsUpAndOnlyTheAutomaticOneEnds)
{
    const std::string ini = m_dir + "Quillo.ini";
    const std::time_t now = Utc(2026, 3, 4, 5, 6, 7);
    for (bool automatic : {false, true}) {
        fs::remove(ini);
        beacon::ScheduleTimes t;
        EXPECT_EQ(beacon::EvaluateSchedule(ini, now, automatic, &t),
                  automatic ? beacon::ScheduleStep::kEnd : beacon::ScheduleStep::kIntroduce);
        EXPECT_EQ(t.lastRun, now);
        EXPECT_EQ(beacon::ReadProfileInt(ini, "RunMode", -1), 0);
        EXPECT_EQ(beacon::ReadProfileTime(ini, "LastRun"), now);
        EXPECT_EQ(beacon::ReadProfileInt(ini, "LastRunHour", -1), 5);
        EXPECT_EQ(beacon::ReadProfileInt(ini, "FirstWeek", -1), automatic ? -1 : 0);
    }
}

// Mode 0 opens after 7 days but not after 6 days 23 hours. Mode 1 opens at 30 days but not at 29.
// Mode 2 never opens by itself, even after 3000 days. A start by hand opens at once, and an
// unknown mode 7 opens with no wait.
TEST_F(ScheduleTest, IntervalsByRunMode)
{
    const std::string ini = m_dir + "Quillo.ini";
    const std::time_t last = Utc(2026, 1, 1, 12, 0, 0);
    struct Case {
        int runMode;
        std::time_t now;
        bool automatic;
        beacon::ScheduleStep step;
    } cases[] = {
        {0, last + 7 * 86400, true, beacon::ScheduleStep::kOpen},
        {0, last + 6 * 86400 + 23 * 3600, true, beacon::ScheduleStep::kEnd},
        {1, last + 29 * 86400, true, beacon::ScheduleStep::kEnd},
        {1, last + 30 * 86400, true, beacon::ScheduleStep::kOpen},
        {2, last + 3000 * 86400, true, beacon::ScheduleStep::kEnd},
        {2, last + 60, false, beacon::ScheduleStep::kOpen},
        {0, last + 60, false, beacon::ScheduleStep::kOpen},
        {7, last, true, beacon::ScheduleStep::kOpen},
    };
    for (const Case& c : cases) {
        fs::remove(ini);
        beacon::WriteProfileInt(ini, "RunMode", c.runMode);
        // FirstWeek 0 marks the introduction as already shown, so these cases reach the interval
        // check.
        beacon::WriteProfileInt(ini, "FirstWeek", 0);
        beacon::WriteLastRun(ini, last);
        beacon::ScheduleTimes t;
        EXPECT_EQ(beacon::EvaluateSchedule(ini, c.now, c.automatic, &t), c.step)
            << "mode " << c.runMode << " after " << (c.now - last) << " s";
        // lastRun reports the stored time, not now, even when the step opens.
        EXPECT_EQ(t.lastRun, last);
    }
}

TEST_F(ScheduleTest, IntroductionOnceThenSteady)
{
    const std::string ini = m_dir + "Quillo.ini";
    const std::time_t now = Utc(2026, 1, 1, 12, 0, 0);
    beacon::WriteProfileInt(ini, "RunMode", 0);
    beacon::WriteLastRun(ini, now - 60);
    beacon::WriteLastSuccess(ini, now - 3600);
    beacon::ScheduleTimes t;
    // With no FirstWeek key, a start by hand introduces itself, reports the last success as
    // sinceTime and then writes FirstWeek 0. The next start therefore opens directly.
    EXPECT_EQ(beacon::EvaluateSchedule(ini, now, false, &t), beacon::ScheduleStep::kIntroduce);
    EXPECT_EQ(t.sinceTime, now - 3600);
    EXPECT_EQ(beacon::ReadProfileInt(ini, "FirstWeek", 1), 0);
    EXPECT_EQ(beacon::EvaluateSchedule(ini, now, false, &t), beacon::ScheduleStep::kOpen);
    // Without SucRun keys the closing time reads as 1 January 2005.
    fs::remove(ini);
    beacon::WriteProfileInt(ini, "RunMode", 0);
    // Only sinceTime is checked here, so the step that is returned does not matter.
    beacon::EvaluateSchedule(ini, now, false, &t);
    EXPECT_EQ(t.sinceTime, Utc(2005, 1, 1, 0, 0, 0));
}

// A start is automatic when any argument after the program name does not begin with "-" or "/".
// Switches alone, or no arguments, mean a start by hand.
TEST(CommandLine, FirstNonSwitchArgumentMeansAutomatic)
{
    struct Case {
        std::vector<const char*> args;
        bool automatic;
    } cases[] = {
        {{"QuilloBeacon"}, false},
        {{"QuilloBeacon", "auto"}, true},
        {{"QuilloBeacon", "-x", "/y"}, false},
        {{"QuilloBeacon", "/silent", "go"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(beacon::IsAutomaticStart(static_cast<int>(c.args.size()), c.args.data()), c.automatic);
}

} // namespace
