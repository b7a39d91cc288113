/*
 * Runs an MFC-style application object on top of Qt. The constructor registers the object globally
 * and gives it a fixed instance handle. StartApp creates the QApplication if none exists, fills
 * the object's command line, names and profile path, sets the window icon, then calls
 * InitApplication and InitInstance. Run executes the Qt loop while an IdleCalls object maps the
 * loop's idle moments onto OnIdle. FinishApp destroys leftover top-level windows and the
 * QApplication that StartApp made. The profile methods pass m_pszProfileName to the
 * private-profile functions, and the resource loaders use AfxGetResourceHandle, which
 * AfxSetResourceHandle can redirect.
 */
#include "platform/afx/WinApp.h"
#include "platform/afx/MessageBox.h"

#include "platform/afx/Wnd.h"
#include "platform/afx/WndRecord.h"
#include "platform/afx/QtPoolThreads.h"
#include "platform/afx/Resources.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"
#include "platform/win/ProgramFolder.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace qlafx;

namespace {

CWinApp* g_app = nullptr;
HINSTANCE g_resourceHandle = nullptr;
int g_instanceToken = 0;  // its address is the instance handle
// FinishApp deletes only an application created here; a QApplication that existed before StartApp
// is left to its owner.
QApplication* g_ownQtApp = nullptr;  // made by StartApp

char* Duplicate(const std::string& s)
{
    return strdup(s.c_str());
}

// Returns the executable's folder with a trailing slash, e.g. "/opt/q/bin/quillo" gives
// "/opt/q/bin/", or "./" when the path has no slash.
std::string ProgramFolder()
{
    char path[4096];
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    std::string folder(path, n);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    // All string members are malloc'd or null, because the destructor and SetRegistryKey release
    // them with free.
    m_pszAppName = lpszAppName ? strdup(lpszAppName) : nullptr;
    // The thread machinery must not delete the application object.
    m_bAutoDelete = FALSE;
    m_nThreadID = GetCurrentThreadId();
    m_hInstance = reinterpret_cast<HINSTANCE>(&g_instanceToken);
    // The most recently constructed application becomes the one that AfxGetApp returns.
    g_app = this;
    SetThreadObject(this);
}

CWinApp::~CWinApp()
{
    // The global is cleared only if it still points here, so a later application stays registered.
    if (g_app == this)
        g_app = nullptr;
    if (AfxGetThread() == this)
        SetThreadObject(nullptr);
    std::free(const_cast<char*>(m_pszAppName));
    std::free(m_lpCmdLine);
    std::free(const_cast<char*>(m_pszExeName));
    std::free(const_cast<char*>(m_pszProfileName));
    std::free(const_cast<char*>(m_pszRegistryKey));
    std::free(const_cast<char*>(m_pszHelpFilePath));
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    const qlafx::IdleCalls idle(this);
    // Without a QCoreApplication there is no loop, so the exit code is 0. Storing the code in
    // m_msgCur.wParam lets the default ExitInstance return it.
    const int code = QCoreApplication::instance() ? QCoreApplication::exec() : 0;
    m_msgCur.wParam = static_cast<WPARAM>(code);
    return ExitInstance();
}

namespace qlafx {

IdleCalls::IdleCalls(CWinApp* app)
{
    // OnIdle runs when the Qt loop is about to wait, as MFC runs it when the
    // queue is empty; a TRUE answer asks for another round soon.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !app)
        return;
    // m_moreIdle gates the rounds. For example, OnIdle(0) returns TRUE, so OnIdle(1) runs on the
    // next wait; when that returns FALSE, idle calls stop until an event wakes the loop.
    m_block = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this, app] {
        if (!m_moreIdle)
            return;
        m_moreIdle = app->OnIdle(m_idleCount++) != FALSE;
        // The empty zero-delay timer stops the loop from sleeping, so it reaches aboutToBlock
        // again and runs the next idle round.
        if (m_moreIdle)
            QTimer::singleShot(0, [] {});
    });
    // The count restarts at 0 only after idling has stopped; a wake-up in the middle of a run of
    // rounds keeps the count going.
    m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
        if (!m_moreIdle) {
            m_moreIdle = true;
            m_idleCount = 0;
        }
    });
}

IdleCalls::~IdleCalls()
{
    // Both lambdas capture this, so they must be disconnected before the object goes away.
    QObject::disconnect(m_block);
    QObject::disconnect(m_awake);
}

}  // namespace qlafx

int CWinApp::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    return CWinThread::PreTranslateMessage(pMsg);
}

void CWinApp::DoWaitCursor(int nCode)
{
    // The counter keeps ends matched to begins, so a -1 with no open wait cursor is ignored. A 0
    // does nothing here.
    if (nCode > 0) {
        ++m_nWaitCursorCount;
        AfxBeginWaitCursor();
    } else if (nCode < 0 && m_nWaitCursorCount > 0) {
        --m_nWaitCursorCount;
        AfxEndWaitCursor();
    }
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    return GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    // Sixteen bytes hold any 32-bit int, e.g. "-2147483648" takes 11 characters plus the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", nValue);
    return WritePrivateProfileString(lpszSection, lpszEntry, text, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    std::string buffer(4096, '\0');
    for (;;) {
        const DWORD n = GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), m_pszProfileName);
        // A result of size-2 or more is treated as possibly truncated, and the buffer doubles.
        // With 4096 bytes, n=4093 is returned as is, while n=4094 triggers a retry with 8192
        // bytes.
        if (n + 2 < buffer.size()) {
            buffer.resize(n);
            return CString(buffer);
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    return WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    // The previous copy is freed, so repeated calls do not leak.
    std::free(const_cast<char*>(m_pszRegistryKey));
    m_pszRegistryKey = lpszRegistryKey ? strdup(lpszRegistryKey) : nullptr;
}

HCURSOR CWinApp::LoadCursor(LPCSTR lpszResourceName) const
{
    return ::LoadCursor(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const
{
    // A null module selects a standard system cursor rather than a program resource.
    return ::LoadCursor(nullptr, lpszCursorName);
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const
{
    return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const
{
    return ::LoadIcon(nullptr, lpszIconName);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    // The calling thread's main window comes first; the application's main window is the fallback.
    if (CWinThread* thread = AfxGetThread())
        if (CWnd* wnd = thread->GetMainWnd())
            return wnd;
    return g_app ? g_app->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // The same token is returned before any application exists, so the handle never changes.
    return g_app ? g_app->m_hInstance : reinterpret_cast<HINSTANCE>(&g_instanceToken);
}

HINSTANCE AfxGetResourceHandle()
{
    // AfxSetResourceHandle(nullptr) restores the instance handle.
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    g_resourceHandle = hInstResource;
}

LPCSTR AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : nullptr;
}

namespace qlafx {

// A profile that cannot be written loses what the user set: said once a run
// (a close writes many keys), with the file and the system's reason, on the
// window thread.
static void TellProfileNotSaved(const char* file, int error)
{
    static std::atomic<bool> told{false};
    QCoreApplication* qt = QCoreApplication::instance();
    // When there is no Qt application, the flag stays unset, so a later failure can still be
    // reported once one exists.
    if (!qt || told.exchange(true))
        return;
    const std::string text = std::string("Can not save settings to ") + file + ":\n" + std::strerror(error);
    // The text is captured by value because the queued call can run after this function has
    // returned.
    const auto show = [text] { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); };
    // The message box must run on the Qt application's thread; calls from other threads are queued
    // there.
    if (QThread::currentThread() == qt->thread())
        show();
    else
        QMetaObject::invokeMethod(qt, show, Qt::QueuedConnection);
}

CString DefaultProfilePath(const char* programFolder)
{
    return CString(qlwin::SettingsFolder(programFolder ? programFolder : "") + "Quillo.ini");
}

bool StartApp(int argc, char** argv, int* exitCode)
{
    // QApplication keeps a reference to its argc.
    static int s_argc;
    // The value is reassigned on every call, so a second StartApp sees the new count.
    s_argc = argc;
    if (!QCoreApplication::instance())
        g_ownQtApp = new QApplication(s_argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) {
        qCritical("RunApp: no application object");
        *exitCode = 1;
        return false;
    }
    // The app is rebound to the calling thread, which may differ from the thread that ran the
    // constructor.
    SetThreadObject(app);
    app->m_nThreadID = GetCurrentThreadId();
    std::string cmdLine;
    // argv[0] is skipped, e.g. "quillo a.txt -x" gives "a.txt -x". No quoting is added.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmdLine += ' ';
        cmdLine += argv[i];
    }
    std::free(app->m_lpCmdLine);
    app->m_lpCmdLine = Duplicate(cmdLine);
    char path[4096];
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    std::string exe(path, n);
    // With no slash, rfind returns npos, and npos+1 wraps to 0, so the whole path is kept.
    exe = exe.substr(exe.rfind('/') + 1);
    // Names that the constructor or subclass already set are kept; only null members are filled
    // in.
    if (!app->m_pszExeName)
        app->m_pszExeName = Duplicate(exe);
    if (!app->m_pszAppName)
        app->m_pszAppName = Duplicate(exe);
    if (!app->m_pszProfileName)
        app->m_pszProfileName = Duplicate(DefaultProfilePath(ProgramFolder().c_str()).str());
    qlwin::SetProfileWriteFailed(&TellProfileNotSaved);

    // The program's icon (resource 128, when it has one) is the icon of every
    // top-level window that sets none of its own.
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(128)))
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(IconImage(icon, nullptr))));

    // InitInstance is skipped when InitApplication fails. Any main window created so far is
    // destroyed, and ExitInstance supplies the exit code.
    if (!app->InitApplication() || !app->InitInstance()) {
        if (CWnd* mainWnd = app->m_pMainWnd; mainWnd && mainWnd->m_hWnd)
            mainWnd->DestroyWindow();
        *exitCode = app->ExitInstance();
        return false;
    }
    return true;
}

void FinishApp()
{
    // Only top-level windows are destroyed here. IsWindow is checked again because an earlier
    // destruction can already have taken a later window in the list.
    for (HWND hwnd : AllWindows())
        if (IsWindow(hwnd) && !GetParent(hwnd) && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
            DestroyWindow(hwnd);
    CWnd::DeleteTempMap();
    // No loop runs any more, so pending deferred deletes are delivered now, before the
    // QApplication is deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (g_ownQtApp) {
        // The global is nulled first, so a second FinishApp leaves the application alone. The pool
        // threads are awaited only after the application's deletion.
        delete std::exchange(g_ownQtApp, nullptr);
        WaitForQtPoolThreadsToEnd();
    }
}

int RunApp(int argc, char** argv)
{
    int code = 0;
    // FinishApp runs whether or not the start succeeded.
    if (StartApp(argc, argv, &code))
        code = AfxGetApp()->Run();
    FinishApp();
    return code;
}

}  // namespace qlafx
