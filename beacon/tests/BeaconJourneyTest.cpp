// The update notifier as its user drives it, against an update server of
// the test's own: check for all updates, pick a frame, download and install.
#include "LoopbackServer.h"
#include "beacon/Schedule.h"
#include "beacon/UpdateApp.h"
#include "beacon/UpdateListDlg.h"
#include "platform/afx/tests/Journey.h"
#include "platform/inet/Internet.h"
#include "platform/win/Profile.h"

#include <ctime>
#include <fstream>
#include <sstream>

namespace {

constexpr UINT kCheckButton = IDOK, kActionButton = 1014, kListId = 1004, kAllUpdates = 32775;
const std::string kPayload = "0123456789";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BeaconJourney, ChecksForAllUpdatesAndInstallsTheChosenFrame)
{
    inettest::LoopbackServer server([](const std::string& line, inettest::Connection& c) {
        if (line.find("/engupdate.aspx") != std::string::npos)
            c.Answer(200, "OK",
                     "Autumn frame,files/Autumn.FRM,0.0098,2026-3-2,2,2,A frame of falling leaves," +
                         qlinet::Sha256Hex(kPayload.data(), kPayload.size()) + "\r\n");
        else
            c.Answer(200, "OK", kPayload);
    });
    journey::Journey j;
    // An installation that was introduced, checks weekly and ran yesterday.
    const std::string profile = j.ProgramFolder() + "Quillo.ini";
    const std::time_t now = std::time(nullptr);
    beacon::WriteProfileInt(profile, "RunMode", 0);
    beacon::WriteProfileInt(profile, "FirstWeek", 0);
    beacon::WriteLastRun(profile, now - 86400);
    beacon::WriteLastSuccess(profile, now - 2 * 86400);
    WritePrivateProfileString(beacon::kSection, "Server", server.Base().c_str(), profile.c_str());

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
    EXPECT_EQ(ReadAll(j.ProgramFolder() + "Frame/Autumn.FRM"), kPayload);
    EXPECT_TRUE(j.Messages().empty());
}

}  // namespace
