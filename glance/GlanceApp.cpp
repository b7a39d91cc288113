#include "glance/GlanceApp.h"

#include "glance/CommandLine.h"
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "glance/XdgAssoc.h"
#include "platform/afx/GdiObjects.h"
#include "platform/afx/Ipc.h"
#include "platform/afx/MessageBox.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"
#include "platform/win/Threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace glance {

std::string ViewerProfilePath(const std::string& programFolder)
{
    std::string path = qlafx::DefaultProfilePath(programFolder.c_str()).GetString();
    return path.substr(0, path.rfind('/') + 1) + "QuilloView.ini";
}

std::string HandOverProfilePath()
{
    const std::string folder = qlwin::RuntimeFolder();
    return folder.empty() ? std::string() : folder + "quillo-QuilloView.ini";
}

std::string ReadHandOver(const char* key)
{
    const std::string file = HandOverProfilePath();
    std::string text(4096, '\0');
    for (;;) {
        const DWORD n = ::GetPrivateProfileString("Temp", key, "", text.data(), static_cast<DWORD>(text.size()),
                                                  file.c_str());
        if (n + 2 < text.size()) {
            text.resize(n);
            return text;
        }
        text.assign(text.size() * 2, '\0');
    }
}

void WriteHandOver(const char* key, const std::string& value)
{
    const std::string file = HandOverProfilePath();
    if (!file.empty())
        ::WritePrivateProfileString("Temp", key, value.c_str(), file.c_str());
}

std::uint64_t StartOrder()
{
    static const std::uint64_t order = [] {
        std::ifstream in("/proc/self/stat");
        const std::string stat{std::istreambuf_iterator<char>(in), {}};
        const size_t name = stat.rfind(')');
        if (name == std::string::npos)
            return std::uint64_t{0};
        // From the state on, the 20th field is the start in ticks since boot.
        std::istringstream fields(stat.substr(name + 1));
        std::string field;
        for (int i = 0; i < 20; ++i)
            if (!(fields >> field))
                return std::uint64_t{0};
        // Starts within one tick are told apart by their ids (below 2^22).
        return std::uint64_t{std::strtoull(field.c_str(), nullptr, 10)} << 22 | static_cast<std::uint64_t>(::getpid());
    }();
    return order;
}

bool SendHandOver(HWND target, unsigned timeoutMs)
{
    struct Wait {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool delivered = false;
    };
    auto wait = std::make_shared<Wait>();
    std::thread([wait, target] {
        bool delivered = false;
        qlafx::SendToOtherProcess(target, WM_GLANCE_HANDOVER, static_cast<WPARAM>(StartOrder()), 0, &delivered);
        std::lock_guard lock(wait->lock);
        wait->finished = true;
        wait->delivered = delivered;
        wait->done.notify_all();
    }).detach();
    std::unique_lock lock(wait->lock);
    wait->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wait->finished; });
    return wait->finished && wait->delivered;
}

GlanceApp::GlanceApp() : CWinApp("QuilloGlance") {}

void GlanceApp::SetProfile()
{
    std::free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = strdup(ViewerProfilePath(ProgramFolder()).c_str());
}

BOOL GlanceApp::InitInstance()
{
    CQLImageCodec::Start();
    SetProfile();
    if (m_skin.LoadFromFile(SkinPath("btnst.bmp").c_str()) != 0) {
        AfxMessageBox("Can not init resources");
        CQLImageCodec::Stop();
        m_exitCode = 1;
        return FALSE;
    }
    CBitmap pattern;
    if (pattern.LoadBitmap(136))
        PatternBrush().CreatePatternBrush(&pattern);
    const StartRequest request = ParseCommandLine(m_lpCmdLine);
    m_openPath = request.path;
    if (request.action != StartAction::Open) {
        const std::string folder = ProgramFolder();
        const AssocSetup setup{folder + "QuilloGlance",    folder + "QuilloEditor",  folder + "skin/quillo-glance.png",
                               Texts().GetText("tittle"), Texts().GetText("edittag"), m_pszProfileName};
        std::string error;
        const bool done = request.action == StartAction::Register ? RegisterAssociations(setup, &error)
                                                                   : RestoreAssociations(setup, &error);
        // Done, it may still have a warning to give.
        if (done && request.action == StartAction::Register)
            error = UnseenEntryWarning(setup);
        if (!error.empty())
            std::fprintf(stderr, "QuilloGlance: %s\n", error.c_str());
        m_exitCode = done ? 0 : 1;
        CQLImageCodec::Stop();
        return FALSE;
    }
    HANDLE mutex = ::CreateMutex(nullptr, FALSE, "QuilloViewer");
    bool loaderLeft = false;
    if (::GetLastError() != ERROR_ALREADY_EXISTS || !HandOver())
        loaderLeft = !RunViewer();
    if (mutex)
        ::CloseHandle(mutex);
    if (loaderLeft) {
        // The loader still reads with the codec and owns static objects:
        // ending here keeps both from being torn down under it.
        std::fflush(nullptr);
        std::_Exit(m_exitCode);
    }
    CQLImageCodec::Stop();
    return FALSE;
}

bool GlanceApp::HandOver()
{
    if (m_openPath.empty())
        return true; // nothing to show: the running viewer stays as it is
    WriteHandOver("Open", m_openPath);
    // The running viewer writes its handle once its window is up. Until then
    // the handle is 0, or the one a killed viewer left, which names no window
    // until the new viewer's (numbered alike) is made: a start tries again
    // until a viewer takes the photo, and shows it itself when none did.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::uintptr_t handle = std::strtoull(ReadHandOver("Handle").c_str(), nullptr, 10);
        if (handle != 0 && SendHandOver(reinterpret_cast<HWND>(handle), 10000))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WriteHandOver("Open", "");
    return false;
}

bool GlanceApp::RunViewer()
{
    CLoadingThread& loader = LoadingThread();
    GlanceDlg dlg(&loader, m_openPath);
    m_pMainWnd = &dlg;
    loader.CreateThread();
    dlg.DoModal();
    WriteHandOver("Handle", "0");
    m_pMainWnd = nullptr;
    loader.m_hNotifyWnd = nullptr;
    loader.m_folder.Stop();
    loader.PostThreadMessage(WM_QUIT, 0, 0);
    // A decode under way may take long (a huge photo, a stalled network
    // folder): the window is gone, so the program ends without it.
    if (loader.m_folder.Decoding())
        return false;
    ::WaitForSingleObject(loader.m_hThread, 10000);
    return true;
}

} // namespace glance
