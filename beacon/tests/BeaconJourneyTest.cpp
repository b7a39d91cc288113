// The update notifier as its user drives it, against an update server of
// the test's own: check for all updates, pick a frame, download and install.
#include "BeaconTestHelpers.h"
#include "LoopbackServer.h"
#include "beacon/Install.h"
#include "beacon/Schedule.h"
#include "beacon/UpdateApp.h"
#include "beacon/UpdateListDlg.h"
#include "beacon/UpdateQuery.h"
#include "platform/afx/tests/Journey.h"
#include "platform/inet/Internet.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"
#include "platform/win/tests/FullDisk.h"

#include <QTimer>

#include <zlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ctime>
#include <random>

namespace {

using beacontest::ReadAll;

constexpr UINT kCheckButton = IDOK, kActionButton = 1014, kListId = 1004, kSinceLastUpdating = 32771,
               kAllUpdates = 32775;
const std::string kPayload = "0123456789";

// An installation that was introduced, checks weekly, ran yesterday and
// asks this server.
void WriteSteadyProfile(const std::string& profile, std::time_t now, const std::string& server)
{
    beacon::WriteProfileInt(profile, "RunMode", 0);
    beacon::WriteProfileInt(profile, "FirstWeek", 0);
    beacon::WriteLastRun(profile, now - 86400);
    beacon::WriteLastSuccess(profile, now - 2 * 86400);
    WritePrivateProfileString(beacon::kSection, "Server", server.c_str(), profile.c_str());
}

// Runs the list, checks all updates and installs the one listed item.
void InstallTheListedItem(journey::Journey& j)
{
    j.MakeApp<beacon::CUpdateApp>();
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        const HWND rows = list.Item(kListId);
        j.OnPopupMenu(kAllUpdates);
        list.Click(kCheckButton);
        ASSERT_TRUE(j.WaitUntil([&] { return ::SendMessage(rows, LVM_GETITEMCOUNT, 0, 0) == 1; }, "the update listed"));
        RECT row{LVIR_BOUNDS, 0, 0, 0};
        ::SendMessage(rows, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        j.Click(rows, {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
        EXPECT_EQ(list.Text(kActionButton), "Download and Install ...");
        j.OnDialog("Download And Install", [&](journey::DialogDriver& download) {
            ASSERT_TRUE(j.WaitIdle());
            if (::IsWindowVisible(download.Hwnd()))
                download.Cancel();
        });
        list.Click(kActionButton);
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
}

// An update server whose list names one frame, with the size and digest of
// these bytes, and which serves them for it.
inettest::LoopbackServer::Script ListsAndServesOneFrame(const std::string& bytes)
{
    char size[32];
    std::snprintf(size, sizeof size, "%.4f", bytes.size() / 1024.0);
    const std::string list = std::string("Autumn frame,files/Autumn.FRM,") + size +
                             ",2026-3-2,2,2,A frame of falling leaves," +
                             qlinet::Sha256Hex(bytes.data(), bytes.size()) + "\r\n";
    return [list, bytes](const std::string& line, inettest::Connection& c) {
        c.Answer(200, "OK", line.find("/engupdate.aspx") != std::string::npos ? list : bytes);
    };
}

TEST(BeaconJourney, ChecksForAllUpdatesAndInstallsTheChosenFrame)
{
    const std::string frame = beacontest::FrameFile(testing::TempDir() + "beacon-autumn.frm", "Autumn");
    ASSERT_FALSE(frame.empty());
    inettest::LoopbackServer server(ListsAndServesOneFrame(frame));
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());

    InstallTheListedItem(j);
    EXPECT_EQ(ReadAll(j.ProgramFolder() + "Frame/Autumn.FRM"), frame);
    EXPECT_TRUE(j.Messages().empty());
}

// "Know More ..." on a link and "Download Directly" of a download where
// nothing shows web pages, first without the desktop's opener, then with
// one that finds no program: each says so, with the page's address.
TEST(BeaconJourney, LinksWithNoProgramToShowThemSaySoWithTheirAddress)
{
    inettest::LoopbackServer server([](const std::string& line, inettest::Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos) {
            c.Answer(200, "OK",
                     "Quillo news,http://www.quillo.invalid/news,0,2026-3-1,1,1,What is new\r\n"
                     "Autumn frame,files/Autumn.frm,8,2026-3-2,77,2,Leaves," + std::string(64, 'b') + "\r\n");
            return;
        }
        // A download that runs until the user leaves it.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 8192\r\n\r\n" + std::string(4096, 'l'));
        while (c.Send("l") && !c.Stopping())
            c.Sleep(50);
    });
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());
    const std::string news = "No program to show the web page was found:\nhttp://www.quillo.invalid/news";
    const std::string download = "No program to show the download page was found:\n" +
                                 beacon::DownloadPageUrl(beacon::ParseServer(server.Base()), "77", "");
    const auto told = [&] {
        std::vector<std::string> texts;
        for (const journey::ShownMessage& shown : j.Messages())
            if (shown.text.rfind("No program", 0) == 0)
                texts.push_back(shown.text);
        return texts;
    };
    std::vector<std::string> expected;

    j.MakeApp<beacon::CUpdateApp>();
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        const HWND rows = list.Item(kListId);
        j.OnPopupMenu(kAllUpdates);
        list.Click(kCheckButton);
        ASSERT_TRUE(j.WaitUntil([&] { return ::SendMessage(rows, LVM_GETITEMCOUNT, 0, 0) == 2; }, "both listed"));
        const auto choose = [&](int at) {
            RECT row{LVIR_BOUNDS, 0, 0, 0};
            ::SendMessage(rows, LVM_GETITEMRECT, at, reinterpret_cast<LPARAM>(&row));
            j.Click(rows, {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
        };
        journey::NoOpener opener(j);
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(failing ? "an opener that finds no program" : "no opener");
            if (failing)
                opener.Failing();
            choose(0);
            EXPECT_EQ(list.Text(kActionButton), "Know More ...");
            expected.push_back(news);
            j.OnMessage(IDOK, "web page");
            list.Click(kActionButton);
            j.WaitUntil([&] { return told().size() == expected.size(); }, "the word on the news page");

            choose(1);
            j.OnDialog("Download And Install", [&](journey::DialogDriver& d) {
                j.WaitUntil([&] { return d.Text(1003).rfind("Receiveing data", 0) == 0; }, "the download running");
                j.OnMessage(IDYES, "To make it work");
                d.Click(1017);
            });
            expected.push_back(download);
            j.OnMessage(IDOK, "download page");
            list.Click(kActionButton);
            j.WaitUntil([&] { return told().size() == expected.size(); }, "the word on the download page");
        }
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
    j.ExpectAllAnswered();
    EXPECT_EQ(told(), expected);
}

// A new user's first Help > Check Updates (no schedule yet, no argument):
// the schedule is set up and the user is introduced, asked for the run mode
// and shown the window, where a check runs.
TEST(BeaconJourney, FirstCheckFromTheMenuIntroducesAndOpensTheWindow)
{
    inettest::LoopbackServer server([](const std::string&, inettest::Connection& c) {
        c.Answer(200, "OK", "Quillo news,http://www.quillo.invalid/news,0,2026-3-1,1,1,What is new\r\n");
    });
    journey::Journey j;
    const std::string profile = j.ProgramFolder() + "Quillo.ini";
    WritePrivateProfileString(beacon::kSection, "Server", server.Base().c_str(), profile.c_str());
    const std::time_t started = std::time(nullptr);

    j.MakeApp<beacon::CUpdateApp>();
    j.OnMessage(IDOK, "This is the first time you run this program");
    j.OnDialog("Settings", [&](journey::DialogDriver& settings) {
        settings.Choose(1009, 1);
        settings.Ok();
    });
    bool shown = false;
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        shown = ::IsWindowVisible(list.Hwnd()) != FALSE;
        j.OnPopupMenu(kAllUpdates);
        list.Click(kCheckButton);
        EXPECT_EQ(::SendMessage(list.Item(kListId), LVM_GETITEMCOUNT, 0, 0), 1);
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
    j.ExpectAllAnswered();
    EXPECT_TRUE(shown) << "the window the user asked for";
    ASSERT_EQ(j.Messages().size(), 1u);
    EXPECT_EQ(j.Messages()[0].caption, "Quillo - Check for new updates");
    EXPECT_EQ(beacon::ReadProfileInt(profile, "RunMode", -1), 1) << "Every Month, as chosen";
    EXPECT_EQ(beacon::ReadProfileInt(profile, "FirstWeek", -1), 0);
    EXPECT_GE(beacon::ReadProfileTime(profile, "LastRun"), started);
}

// A server that takes the connection and then says nothing: the window
// stays usable while it waits, Cancel stops the check, the session's
// time-out ends it with its message, and the next check runs.
TEST(BeaconJourney, StalledCheckCancelsOrTimesOutAndTheNextCheckRuns)
{
    // The first two queries stall until the test lets them go (or the
    // server ends); the third is answered.
    std::atomic<int> queries{0}, letGo{0};
    inettest::LoopbackServer server([&](const std::string&, inettest::Connection& c) {
        const int n = queries++;
        if (n < 2) {
            while (letGo <= n && !c.Stopping())
                c.Sleep(10);
            return;
        }
        c.Answer(200, "OK", "Quillo news,http://www.quillo.invalid/news,0,2026-3-1,1,1,What is new\r\n");
    });
    journey::Journey j;
    const std::string profile = j.ProgramFolder() + "Quillo.ini";
    const std::time_t now = std::time(nullptr);
    WriteSteadyProfile(profile, now, server.Base());
    const std::time_t lastRun = beacon::ReadProfileTime(profile, "LastRun");

    j.MakeApp<beacon::CUpdateApp>();
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        auto* dlg = dynamic_cast<beacon::CUpdateListDlg*>(list.Dialog());
        ASSERT_NE(dlg, nullptr);
        const HWND rows = list.Item(kListId);
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(cancel ? "cancelled" : "timed out");
            const int query = queries;
            const std::size_t boxes = j.Messages().size();
            // What a person sees once the server has the query, and their
            // click on Cancel; the check runs inside the chosen command.
            bool enabled = false;
            std::string close;
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (queries == query || !close.empty())
                    return;
                enabled = ::IsWindowEnabled(list.Hwnd()) != FALSE;
                close = list.Text(IDCANCEL);
                if (cancel)
                    list.Click(IDCANCEL);
            });
            watch.start();
            if (!cancel)
                j.OnMessage(IDOK);
            j.OnPopupMenu(kAllUpdates);
            list.Click(kCheckButton);
            watch.stop();
            letGo = query + 1;
            EXPECT_TRUE(enabled) << "the window takes input while it waits";
            EXPECT_EQ(close, "Cancel");
            EXPECT_EQ(list.Text(IDCANCEL), "Close");
            EXPECT_TRUE(::IsWindowVisible(list.Hwnd())) << "Cancel stops the check, not the window";
            // A time-out says so in the session's words; a cancel says nothing.
            ASSERT_EQ(j.Messages().size(), boxes + (cancel ? 0 : 1));
            if (!cancel) {
                EXPECT_FALSE(j.Messages().back().text.empty());
            }
            EXPECT_TRUE(::IsWindowEnabled(list.Item(kCheckButton))) << "another check may run";
            EXPECT_EQ(::SendMessage(rows, LVM_GETITEMCOUNT, 0, 0), 0);
            EXPECT_EQ(beacon::ReadProfileTime(profile, "LastRun"), lastRun);
        }
        // The next check reaches the server, which answers now.
        j.OnPopupMenu(kAllUpdates);
        list.Click(kCheckButton);
        EXPECT_EQ(dlg->StatusText(), "Found 1 update(s) since 2004-1-1 0:0:0");
        EXPECT_EQ(::SendMessage(rows, LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_FALSE(::IsWindowEnabled(list.Item(kCheckButton))) << "one answered query a window";
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
    EXPECT_GE(beacon::ReadProfileTime(profile, "LastRun"), now);
}

// A check that got no whole list (no connection, a server error, a cancel)
// is no success: Close keeps the last run and the closing time, so the next
// "Since last updating" asks again from the last real success. A cancelled
// check says so.
TEST(BeaconJourney, FailedCheckKeepsTheTimesSoTheNextAsksSinceTheLastSuccess)
{
    enum Answer { kList, kServerError, kSilence };
    std::atomic<int> answer{kList}, queries{0};
    std::atomic<bool> letGo{false};
    inettest::LoopbackServer server([&](const std::string&, inettest::Connection& c) {
        ++queries;
        if (answer == kServerError) {
            c.Answer(500, "Internal Server Error", "Internal Server Error");
        } else if (answer == kSilence) {
            while (!letGo && !c.Stopping())
                c.Sleep(10);
        } else {
            c.Answer(200, "OK", "");
        }
    });
    const std::string profile = journey::Journey().ProgramFolder() + "Quillo.ini";
    // One start: "Since last updating" against that server, then Close.
    // cancel clicks Cancel once the server has the query; told answers the
    // box of a failed check. The status line after the check.
    const auto checkSinceLastUpdating = [&](const std::string& serverSetting, bool cancel, bool told) {
        journey::Journey j;
        WritePrivateProfileString(beacon::kSection, "Server", serverSetting.c_str(), profile.c_str());
        if (told)
            j.OnMessage(IDOK);
        std::string status;
        j.MakeApp<beacon::CUpdateApp>();
        j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
            const int asked = queries;
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (queries == asked)
                    return;
                watch.stop();
                list.Click(IDCANCEL);
            });
            if (cancel)
                watch.start();
            j.OnPopupMenu(kSinceLastUpdating);
            list.Click(kCheckButton);
            status = dynamic_cast<beacon::CUpdateListDlg&>(*list.Dialog()).StatusText();
            list.Cancel();
        });
        EXPECT_FALSE(j.Start());
        j.ExpectAllAnswered();
        return status;
    };
    const struct Case {
        const char* name;
        std::string server;
        Answer answer;
        bool cancel;
    } cases[] = {
        {"no connection", "127.0.0.1:" + std::to_string(inettest::ClosedPort()), kList, false},
        {"server error", server.Base(), kServerError, false},
        {"cancelled", server.Base(), kSilence, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSteadyProfile(profile, std::time(nullptr), c.server);
        const std::time_t lastRun = beacon::ReadProfileTime(profile, "LastRun");
        const std::time_t lastSuccess = beacon::ReadProfileTime(profile, "SucRun");
        answer = c.answer;
        letGo = false;
        const std::string status = checkSinceLastUpdating(c.server, c.cancel, !c.cancel);
        letGo = true;
        if (c.cancel) {
            EXPECT_EQ(status, "The check for new updates was cancelled.");
        }
        EXPECT_EQ(beacon::ReadProfileTime(profile, "LastRun"), lastRun);
        EXPECT_EQ(beacon::ReadProfileTime(profile, "SucRun"), lastSuccess);

        answer = kList;
        checkSinceLastUpdating(server.Base(), false, false);
        const std::vector<std::string> asks = server.RequestLines();
        ASSERT_FALSE(asks.empty());
        EXPECT_NE(asks.back().find("&Last=" + qlinet::PercentEncode(beacon::LastText(lastSuccess)) + " "),
                  std::string::npos)
            << "the next check asks since the last success: " << asks.back();
    }
}

// The window opened and left without a check, by "Close" or Escape: no
// time moves, so the next "Since last updating" asks since the last success.
TEST(BeaconJourney, ClosingWithoutACheckMovesNoTime)
{
    inettest::LoopbackServer server([](const std::string&, inettest::Connection& c) { c.Answer(200, "OK", ""); });
    const std::string profile = journey::Journey().ProgramFolder() + "Quillo.ini";
    const struct Case {
        const char* name;
        std::function<void(journey::Journey&, journey::DialogDriver&)> leave;
    } cases[] = {
        {"Close", [](journey::Journey&, journey::DialogDriver& list) { list.Cancel(); }},
        {"Escape", [](journey::Journey& j, journey::DialogDriver&) { j.Key(Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSteadyProfile(profile, std::time(nullptr), server.Base());
        const std::time_t lastSuccess = beacon::ReadProfileTime(profile, "SucRun");
        const size_t asked = server.RequestLines().size();
        {
            journey::Journey j;
            j.MakeApp<beacon::CUpdateApp>();
            j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) { c.leave(j, list); });
            EXPECT_FALSE(j.Start());
            j.ExpectAllAnswered();
        }
        EXPECT_EQ(beacon::ReadProfileTime(profile, "SucRun"), lastSuccess);
        EXPECT_EQ(server.RequestLines().size(), asked);

        journey::Journey j;
        j.MakeApp<beacon::CUpdateApp>();
        j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
            j.OnPopupMenu(kSinceLastUpdating);
            list.Click(kCheckButton);
            list.Cancel();
        });
        EXPECT_FALSE(j.Start());
        j.ExpectAllAnswered();
        const std::vector<std::string> asks = server.RequestLines();
        ASSERT_EQ(asks.size(), asked + 1);
        EXPECT_NE(asks.back().find("&Last=" + qlinet::PercentEncode(beacon::LastText(lastSuccess)) + " "),
                  std::string::npos)
            << asks.back();
    }
}

// A reply of unannounced length whose connection closes inside a line: the
// whole lines are listed, the cut one is not, the user is told the list is
// incomplete, and neither time moves, so the next check asks again.
TEST(BeaconJourney, CutReplyIsToldIncompleteAndAskedAgainNextTime)
{
    inettest::LoopbackServer server([](const std::string&, inettest::Connection& c) {
        c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
               "Quillo news,http://www.quillo.invalid/news,0,2026-3-1,1,1,What is new\r\n"
               "Autumn frame,files/Autumn.frm,12,2026-3-2,2,2,A frame of fall");
    });
    journey::Journey j;
    const std::string profile = j.ProgramFolder() + "Quillo.ini";
    WriteSteadyProfile(profile, std::time(nullptr), server.Base());
    const std::time_t lastRun = beacon::ReadProfileTime(profile, "LastRun");
    const std::time_t lastClose = beacon::ReadProfileTime(profile, "SucRun");

    j.MakeApp<beacon::CUpdateApp>();
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        auto* dlg = dynamic_cast<beacon::CUpdateListDlg*>(list.Dialog());
        ASSERT_NE(dlg, nullptr);
        j.OnPopupMenu(kAllUpdates);
        list.Click(kCheckButton);
        EXPECT_EQ(::SendMessage(list.Item(kListId), LVM_GETITEMCOUNT, 0, 0), 1) << "the cut line is not an item";
        EXPECT_NE(dlg->StatusText().find("incomplete"), std::string::npos) << dlg->StatusText();
        EXPECT_TRUE(::IsWindowEnabled(list.Item(kCheckButton))) << "the check may be tried again";
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
    EXPECT_EQ(beacon::ReadProfileTime(profile, "LastRun"), lastRun);
    EXPECT_EQ(beacon::ReadProfileTime(profile, "SucRun"), lastClose);
}

// text compressed as gzip does it.
std::string Gzip(const std::string& text)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Replies that are no update list (compressed though that was not asked
// for, a web page, binary) and lists too large for the reply's room: each
// check is told as failed and why in the status line, lists nothing and
// may be tried again, and neither the last run nor the closing time moves,
// so the next check asks for the same items again. The 100 MB reply is not
// read to its end.
TEST(BeaconJourney, ReplyThatIsNoListOrTooLargeIsToldAndNoTimeMoves)
{
    const std::string aList = "Autumn frame,files/Autumn.frm,12,2026-3-2,2,2,A frame of falling leaves\r\n";
    std::string manyItems;  // 5,000 items, well over 600 KB
    for (int i = 0; i < 5000; ++i)
        manyItems += "Frame " + std::to_string(i) + ",files/frame" + std::to_string(i) + ".frm,12.5,2026-3-2," +
                     std::to_string(1000 + i) + ",2,A frame of falling leaves in warm colours for autumn photos\r\n";
    constexpr std::size_t kHundredMB = 100u << 20;
    std::atomic<std::size_t> streamed{0};
    const struct Case {
        const char* name;
        std::function<void(inettest::Connection&)> answer;
        const char* told;
    } cases[] = {
        {"gzip",
         [&](inettest::Connection& c) {
             c.Answer(200, "OK", Gzip(aList), "Content-Type: text/plain\r\nContent-Encoding: gzip\r\n");
         },
         "The update server's reply can not be read: it is compressed (gzip), which was not asked for."},
        {"web page",
         [](inettest::Connection& c) {
             c.Answer(200, "OK",
                      "<!DOCTYPE html>\r\n<html><head><title>Welcome</title></head>\r\n"
                      "  <body><p>The server works.</p></body>\r\n</html>\r\n",
                      "Content-Type: text/html\r\n");
         },
         "The update server's reply is a web page, not an update list."},
        {"binary",
         [&](inettest::Connection& c) {
             c.Answer(200, "OK", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20) + aList);
         },
         "The update server's reply can not be read: it is not text."},
        {"5,000 items", [&](inettest::Connection& c) { c.Answer(200, "OK", manyItems); },
         "The update server's reply is too large: more than 99,999 bytes."},
        {"100 MB",
         [&](inettest::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kHundredMB) +
                    "\r\nConnection: close\r\n\r\n");
             const std::string piece = manyItems.substr(0, 1 << 16);
             while (streamed < kHundredMB && c.Send(piece))
                 streamed += piece.size();
         },
         "The update server's reply is too large: more than 99,999 bytes."},
    };
    std::atomic<std::size_t> query{0};
    inettest::LoopbackServer server([&](const std::string&, inettest::Connection& c) {
        const std::size_t n = query++;
        if (n < std::size(cases))
            cases[n].answer(c);
    });
    journey::Journey j;
    const std::string profile = j.ProgramFolder() + "Quillo.ini";
    WriteSteadyProfile(profile, std::time(nullptr), server.Base());
    const std::time_t lastRun = beacon::ReadProfileTime(profile, "LastRun");
    const std::time_t lastClose = beacon::ReadProfileTime(profile, "SucRun");

    j.MakeApp<beacon::CUpdateApp>();
    j.OnDialog("Check for new updates of Quillo", [&](journey::DialogDriver& list) {
        auto* dlg = dynamic_cast<beacon::CUpdateListDlg*>(list.Dialog());
        ASSERT_NE(dlg, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            j.OnPopupMenu(kAllUpdates);
            list.Click(kCheckButton);
            ASSERT_TRUE(j.WaitIdle());
            EXPECT_EQ(dlg->StatusText(), c.told);
            EXPECT_EQ(::SendMessage(list.Item(kListId), LVM_GETITEMCOUNT, 0, 0), 0);
            EXPECT_TRUE(::IsWindowEnabled(list.Item(kCheckButton))) << "the check may be tried again";
            EXPECT_EQ(beacon::ReadProfileTime(profile, "LastRun"), lastRun);
        }
        list.Cancel();
    });
    EXPECT_FALSE(j.Start());
    EXPECT_TRUE(j.Messages().empty());
    EXPECT_EQ(query.load(), std::size(cases));
    EXPECT_LT(streamed.load(), kHundredMB) << "the reply was read to its end";
    EXPECT_EQ(beacon::ReadProfileTime(profile, "LastRun"), lastRun);
    EXPECT_EQ(beacon::ReadProfileTime(profile, "SucRun"), lastClose);
}

// The temporary folder the program writes its downloads into.
std::string TempFolder()
{
    char temp[4096];
    return ::GetTempPath(sizeof temp, temp) ? temp : "";
}


std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !it->is_symlink())  // not the program folder's own, linked in
            names.push_back(std::filesystem::relative(it->path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Another window's download in the temporary folder is left alone, this
// one's is removed once installed, and the part file of an install killed
// half-way is removed at the start, while that of one still running stays.
// So is the download folder of a run killed half-way, while that of a
// running download stays (another program's, and this one's while another
// program starts), and a link of that name is not followed.
TEST(BeaconJourney, DownloadsKeepToTheirOwnFilesAndLeaveNothingBehind)
{
    const std::string temp = TempFolder();
    inettest::LoopbackServer server([&](const std::string& line, inettest::Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos) {
            c.Answer(200, "OK",
                     "Big theme,files/big.cth,0.0098,2026-3-2,7,4,Warm colours," +
                         qlinet::Sha256Hex(kPayload.data(), kPayload.size()) + "\r\n");
        } else {
            // Another copy starting while this download runs.
            beacon::RemoveStaleDownloads(temp);
            c.Answer(200, "OK", kPayload);
        }
    });
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());
    const std::string themes = j.ProgramFolder() + "ColorTheme/";
    std::filesystem::create_directories(themes);
    std::ofstream(themes + "big.cth.part") << "killed half-way";
    std::ofstream(themes + "old.cth.a1b2c3.part") << "killed half-way";
    std::ofstream(themes + "live.cth.d4e5f6.part") << "still being written";
    const int held = ::open((themes + "live.cth.d4e5f6.part").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::ofstream(temp + "qlupdate.dat") << "another window's download";
    namespace fs = std::filesystem;
    for (const char* folder : {"qlupdate-k1ll3d/", "qlupdate-l1v3ly/"}) {
        fs::create_directories(temp + folder);
        std::ofstream(temp + folder + "qlupdate.dat") << "part of a download";
    }
    const int running = ::open((temp + "qlupdate-l1v3ly").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    const std::string elsewhere = temp + "../elsewhere/";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "keep.txt") << "not a download";
    fs::create_directory_symlink(elsewhere, temp + "qlupdate-l1nk3d");

    InstallTheListedItem(j);
    ::close(held);
    ::close(running);
    EXPECT_EQ(ReadAll(themes + "big.cth"), kPayload);
    EXPECT_EQ(FilesIn(themes), (std::vector<std::string>{"big.cth", "live.cth.d4e5f6.part"}));
    EXPECT_EQ(FilesIn(temp), (std::vector<std::string>{"qlupdate-l1v3ly/qlupdate.dat", "qlupdate.dat"}));
    EXPECT_EQ(ReadAll(temp + "qlupdate.dat"), "another window's download");
    EXPECT_FALSE(fs::exists(temp + "qlupdate-k1ll3d"));
    EXPECT_TRUE(fs::is_symlink(temp + "qlupdate-l1nk3d"));
    EXPECT_EQ(ReadAll(elsewhere + "keep.txt"), "not a download");
    EXPECT_TRUE(j.Messages().empty());
}

// A temporary folder that fills up: the box names the file and the
// system's reason, and the partial download does not stay to keep it full.
TEST(BeaconJourney, FullTemporaryFolderIsToldAndTheDownloadRemoved)
{
    const std::string payload(256 * 1024, 'p');
    inettest::LoopbackServer server([&](const std::string& line, inettest::Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos)
            c.Answer(200, "OK", "Autumn frame,files/Autumn.frm,256,2026-3-2,2,2,Leaves," +
                                    qlinet::Sha256Hex(payload.data(), payload.size()) + "\r\n");
        else
            c.Answer(200, "OK", payload);
    });
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());
    j.OnMessage(IDOK, "Can not write the downloaded file");
    {
        // No file of this process may grow past 64 KiB: the download meets a full disk.
        FullDisk full(64 * 1024);
        ASSERT_TRUE(full.active());
        InstallTheListedItem(j);
    }
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u);
    const std::string& text = j.Messages()[0].text;
    EXPECT_NE(text.find(TempFolder()), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    EXPECT_TRUE(FilesIn(TempFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(j.ProgramFolder() + "Frame/Autumn.frm"));
}

// A 4.3 KB colour theme whose download brings 2 GB: the download stops
// once it passes the announced size and says so at once, its file never
// larger than that (no file of this process may grow past 1 MiB here, so
// one that did would be told as a write failure instead); nothing is
// installed and nothing stays in the temporary folder.
TEST(BeaconJourney, QuilloBeaconStopsADownloadLargerThanAnnouncedAndSaysSo)
{
    const std::string theme(4403, 't');
    constexpr std::int64_t kTwoGB = std::int64_t{2} << 30;
    std::atomic<std::int64_t> streamed{0};
    inettest::LoopbackServer server([&](const std::string& line, inettest::Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos) {
            c.Answer(200, "OK", "Warm theme,files/warm.cth,4.3,2026-3-2,7,4,Warm colours," +
                                    qlinet::Sha256Hex(theme.data(), theme.size()) + "\r\n");
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kTwoGB) + "\r\nConnection: close\r\n\r\n");
        const std::string piece(1 << 16, 't');
        while (streamed < kTwoGB && c.Send(piece))
            streamed += static_cast<std::int64_t>(piece.size());
    });
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());
    j.OnMessage(IDOK, "The download is larger than the 4403 bytes announced: it was stopped.");
    {
        FullDisk full(1 << 20);
        ASSERT_TRUE(full.active());
        InstallTheListedItem(j);
    }
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u);
    EXPECT_NE(j.Messages()[0].text.find("Nothing was installed."), std::string::npos) << j.Messages()[0].text;
    EXPECT_LT(streamed.load(), kTwoGB / 8) << "the rest was not taken";
    EXPECT_TRUE(FilesIn(TempFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(j.ProgramFolder() + "ColorTheme/warm.cth"));
}

// A frame item whose content is no frame (random bytes with the announced
// size and checksum): the user is told which item is not a frame template
// and why, and nothing lands in the Frame folder.
TEST(BeaconJourney, DownloadedFrameThatIsNoFrameIsNamedWithWhyAndNotInstalled)
{
    std::mt19937 random(139);
    std::string noFrame(3000, '\0');
    for (char& c : noFrame)
        c = static_cast<char>(random());
    inettest::LoopbackServer server(ListsAndServesOneFrame(noFrame));
    journey::Journey j;
    WriteSteadyProfile(j.ProgramFolder() + "Quillo.ini", std::time(nullptr), server.Base());
    const std::string frames = j.ProgramFolder() + "Frame/";
    const std::vector<std::string> before = FilesIn(frames);

    j.OnMessage(IDOK, "is not a frame template");
    InstallTheListedItem(j);
    EXPECT_EQ(FilesIn(frames), before);
    EXPECT_FALSE(std::filesystem::exists(frames + "Autumn.FRM"));
    EXPECT_TRUE(FilesIn(TempFolder()).empty());
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u);
    const std::string& text = j.Messages()[0].text;
    const std::string named = "Autumn.FRM is not a frame template: ";
    ASSERT_NE(text.find(named), std::string::npos) << text;
    const std::size_t why = text.find(named) + named.size();
    ASSERT_LT(why, text.size()) << text;
    EXPECT_NE(text[why], '\r') << "the reason is given: " << text;
    EXPECT_NE(text.find("Nothing was installed."), std::string::npos) << text;
}

}  // namespace
