// QuilloBeacon against a server that takes the connection and then says
// nothing: the window stays usable, Cancel stops the check, the session's
// time-out ends it with its message, and another check can follow.
#include "BeaconTestSupport.h"

#include <QTimer>

namespace {

using BeaconStallJourney = BeaconWindows;

// Answers the query only when told; a request that is never answered waits
// for the server's end.
struct StallingServer {
    LoopbackServer server{[](const std::string&, Connection& c) { c.WaitRelease(); }};
};

// While a check runs: whether the window took input and what its close
// button read, seen from a timer as a person would see it.
struct Watch {
    bool enabled = false;
    std::string close;
};

// Starts a check of all updates and, once the server has the request,
// looks at the window and clicks its close button when cancel is set.
Watch CheckWhileStalled(beacon::CUpdateListDlg& dlg, LoopbackServer& server, bool cancel)
{
    Watch watch;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (server.RequestLines().empty() || !watch.close.empty())
            return;
        watch.enabled = dlg.IsWindowEnabled() != FALSE;
        watch.close = Text(&dlg, IDCANCEL);
        if (cancel)
            dlg.SendDlgItemMessage(IDCANCEL, BM_CLICK);
    });
    timer.start();
    qlafx::SetPopupMenuHook([](HMENU, QMenu*) -> UINT { return 32775; });
    dlg.SendDlgItemMessage(IDOK, BM_CLICK);
    qlafx::SetPopupMenuHook({});
    // The chosen command comes posted; the check runs inside it.
    for (int i = 0; i < 500 && Enabled(&dlg, IDOK); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    timer.stop();
    return watch;
}

TEST_F(BeaconStallJourney, StalledCheckCancelsOrTimesOutAndTheNextCheckRuns)
{
    Steady();
    const std::time_t lastRun = beacon::ReadProfileTime(m_profile, "LastRun");
    auto good = Serve({});
    Hooks hooks;
    RunList(hooks, "", false, [&](beacon::CUpdateListDlg& dlg) {
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(cancel ? "cancelled" : "timed out");
            StallingServer stalling;
            dlg.m_server = beacon::ParseServer(stalling.server.Base());
            hooks.boxes.clear();
            const Watch watch = CheckWhileStalled(dlg, stalling.server, cancel);
            EXPECT_TRUE(watch.enabled) << "the window takes input while it waits";
            EXPECT_EQ(watch.close, "Cancel");
            EXPECT_EQ(Text(&dlg, IDCANCEL), "Close");
            EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "Cancel stops the check, not the window";
            // A time-out says so with the session's words; a cancel says nothing.
            EXPECT_EQ(hooks.boxes.size(), cancel ? 0u : 1u);
            if (!cancel && !hooks.boxes.empty()) {
                EXPECT_FALSE(hooks.boxes[0].text.empty());
            }
            EXPECT_TRUE(Enabled(&dlg, IDOK)) << "another check may run";
            EXPECT_EQ(dlg.List().GetItemCount(), 0);
            EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), lastRun);
        }
        // The next check reaches a server that answers.
        dlg.m_server = beacon::ParseServer(good->Base());
        ClickCheck(dlg, 32775);
        EXPECT_EQ(dlg.StatusText(), "Found 7 update(s) since 2004-1-1 0:0:0");
        EXPECT_FALSE(Enabled(&dlg, IDOK)) << "one answered query a window";
        return IDCANCEL;
    });
    EXPECT_EQ(beacon::ReadProfileTime(m_profile, "LastRun"), m_now);
}

} // namespace
