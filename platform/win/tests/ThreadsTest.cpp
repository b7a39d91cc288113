/*
 * Tests the Win32-style thread and synchronisation calls that platform/win/Threads.h provides, on
 * real threads. The tests cover thread creation and exit codes, suspension, thread ids, events,
 * mutexes, semaphores, named objects and waits on several objects. Most tests create their own
 * handles, drive them through a fixed order of calls, check the wait results and return codes, and
 * then close the handles. The only state shared between tests is g_cleanedUp, which is set by the
 * thread-local destructor in the first test.
 */
#include "platform/win/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Thread procedure that returns its parameter's pointer value as the exit code, cut to 32 bits.
// Passing 42 as the parameter gives exit code 42.
DWORD ReturnParam(LPVOID p)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

// Blocks on the event handle passed as the parameter. It exits with 1 only when the wait ends by
// signal, so a failed wait reads as 0.
DWORD WaitOnEvent(LPVOID p)
{
    return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == WAIT_OBJECT_0 ? 1 : 0;
}

// A per-thread object whose clean-up, at the thread's exit, takes a while:
// as the window layer's fonts are cleaned up on a worker that drew text.
std::atomic<bool> g_cleanedUp{false};
// The 100 ms sleep happens before the flag is set. If the handle were signalled before
// thread-local destructors ran, the waiter would still see false.
struct SlowCleanUp {
    ~SlowCleanUp()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_cleanedUp = true;
    }
};

DWORD UseSlowCleanUp(LPVOID)
{
    // Constructed on the first pass through this line and destroyed at thread exit, after the
    // procedure has already returned 7.
    thread_local SlowCleanUp cleanUp;
    (void)cleanUp;
    return 7;
}

}  // namespace

// A waiter may end the process once a thread's handle is signalled: by then
// the thread must be gone, its own clean-up done.
TEST(Threads, HandleIsSignalledOnlyOnceTheThreadIsGone)
{
    // Creation flags of 0 make the thread start running at once.
    HANDLE h = CreateThread(nullptr, 0, UseSlowCleanUp, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Nothing else synchronises with the thread, so the flag check below relies on this wait
    // alone.
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(g_cleanedUp);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, ThreadIdsAreDistinctAndStable)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(mine, GetCurrentThreadId());
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResumeAndSignalsItsHandle)
{
    DWORD id = 0;
    // CREATE_SUSPENDED gives the thread an id at once but keeps it from running until
    // ResumeThread.
    HANDLE h = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(h), id);
    // The 50 ms timeout shows the thread has not run to its end while suspended.
    EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread returns the suspend count from before the call: 1 after one suspension. That
    // drops the count to 0 and lets the thread run.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, ClosedHandleFailsInsteadOfCrashing)
{
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    // Closing the same handle a second time, and waiting or signalling on it, must report failure
    // rather than touch freed state.
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(e));
}

TEST(Threads, AutoResetEventReleasesOneWaitManualResetStaysSet)
{
    // The auto-reset event is created signalled. The first zero-timeout wait consumes the signal
    // and the second times out. The manual-reset event stays signalled until ResetEvent.
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(Threads, SetEventWakesAWaitingThread)
{
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, WaitOnEvent, e, 0, nullptr);
    // The 30 ms timeout shows the thread is still blocked in WaitOnEvent before SetEvent.
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    SetEvent(e);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(t);
    CloseHandle(e);
}

TEST(Threads, MutexIsReentrantForItsOwnerAndExcludesOthers)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    // The same thread takes the mutex twice, so two ReleaseMutex calls are needed before another
    // thread can own it.
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0;
    // A std::thread is a different owner, so its zero-timeout wait must time out while this thread
    // holds the mutex.
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT) << "still held once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "not owned any more";
    // Once the count is back to zero, a new thread takes the mutex and releases it before exiting,
    // so the final CloseHandle meets an unowned mutex.
    std::thread([&] {
        other = WaitForSingleObject(m, 0);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Threads, NamedObjectsAreSharedWithinTheProcess)
{
    // A new name reports ERROR_SUCCESS. The same name again returns a handle to the same event and
    // reports ERROR_ALREADY_EXISTS, so signalling a is seen through b.
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "quillo-test-event");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "quillo-test-event");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    HANDLE c = CreateEvent(nullptr, TRUE, FALSE, "quillo-test-event");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the name goes with the last handle";
    CloseHandle(c);
}

TEST(Threads, WaitForMultipleObjectsAnyAndAll)
{
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE both[2] = {a, b};
    // Wait-any returns WAIT_OBJECT_0 plus the index of the signalled handle, here b at index 1.
    // Wait-all times out until a is set too.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Threads, SemaphoreCountsDown)
{
    // Initial count 2, maximum 2. Two waits take it to 0, and releasing 2 brings it back to the
    // maximum with previous = 0. Any further release exceeds the maximum and fails.
    HANDLE s = CreateSemaphore(nullptr, 2, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr)) << "beyond the maximum";
    CloseHandle(s);
}
