/*
 * Starts the application. It finds the program folder, starts the image codec and sets Qt's reader
 * limit, points the profile at a file there, loads settings, and may launch a companion program.
 * It then creates and shows the main frame. With an empty command line, the splash shows while the
 * frame paints and the startup tip follows. Helpers build skin paths from the program folder and
 * warn about old systems while a profile counter lasts.
 */
#include "editor/shell/EditorApp.h"

#include "editor/shell/MainFrame.h"
#include "editor/shell/SplashDlg.h"
#include "editor/shell/TipDlg.h"
#include "editor/ui/AppSettings.h"
#include "imagecore/ImageLimits.h"
#include "platform/afx/CommandLineInfo.h"
#include "platform/afx/SystemVersion.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Folders.h"
#include "platform/win/Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>

char g_programFolder[512] = {};

BEGIN_MESSAGE_MAP(CEditorApp, CWinApp)
ON_COMMAND(57664, OnAppAbout)
ON_COMMAND(104, OnTipOfTheDay)
END_MESSAGE_MAP()

void InitModuleFolder()
{
    char path[sizeof g_programFolder] = {};
    GetModuleFileName(nullptr, path, sizeof path);
    // Cuts after the last '/', so the folder keeps its trailing separator. With no '/', the whole
    // path stays.
    char* slash = std::strrchr(path, '/');
    if (slash)
        slash[1] = '\0';
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", path);
}

char* GetSkinFilePath(const char* name, char* buffer)
{
    std::snprintf(buffer, kSkinPathSize, "%sskin/%s", g_programFolder, name);
    return buffer;
}

BOOL CheckOldSystem(CWinApp* app)
{
    // The counter starts at 2 and drops by one per check: 2 becomes 1, then 1 becomes 0. After
    // that, checks stop.
    const int cap = static_cast<int>(app->GetProfileInt("Warning", "OSCap", 2));
    if (cap == 0)
        return FALSE;
    BOOL warned = FALSE;
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionEx(&version) && version.dwMajorVersion <= 4 && version.dwMinorVersion != 90) {
        AfxMessageBox("This program may have some compatibility problems under Win98/95 system.");
        warned = TRUE;
    }
    app->WriteProfileInt("Warning", "OSCap", cap - 1);
    return warned;
}

void StartCompanion(int startWithSystem)
{
    // Runs only when startWithSystem is 0.
    if (startWithSystem != 0)
        return;
    char path[sizeof g_programFolder + 16];
    std::snprintf(path, sizeof path, "%sKelvaneCore", g_programFolder);
    WinExec(path, SW_HIDE);  // not installed: nothing starts
}

namespace {

bool CommandLineEmpty(const char* line)
{
    if (!line)
        return true;
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == '\0';
}

// Keeps the splash painting while the frame settles.
void WaitPainting(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Pumps events in slices of up to 20 ms until ms have passed. InitInstance passes 1000.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

void CEditorApp::LoadSettings()
{
    theAppSettings.LoadProfileAndSkin();
}

void CEditorApp::SaveSettings()
{
    theAppSettings.SaveProfile();
}

BOOL CEditorApp::InitInstance()
{
    InitModuleFolder();
    CQLImageCodec::Start();
    // Pictures Qt reads for us (the clipboard's) are held to the limit our
    // own readers keep, not to Qt's smaller one.
    QImageReader::setAllocationLimit(static_cast<int>(imagecore::DecodeByteLimit() >> 20));
    // Frees the previous profile name before storing a heap copy of the new path.
    std::free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = strdup(qlafx::DefaultProfilePath(g_programFolder));
    LoadSettings();
    StartCompanion(theAppSettings.m_startWithSystem);

    const bool empty = CommandLineEmpty(m_lpCmdLine);
    theSplashDlg.Create(CSplashDlg::kTemplate, nullptr);
    if (empty) {
        theSplashDlg.ShowWindow(SW_SHOW);
        theSplashDlg.UpdateWindow();
    }
    CheckOldSystem(this);

    RegisterDialogRunners();
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(128, 0xCF8000)) {
        // The frame is gone, so the pointer must not be used or deleted again.
        m_pMainWnd = nullptr;  // the frame deleted itself
        return FALSE;
    }
    frame->DragAcceptFiles(TRUE);
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    if (empty) {
        WaitPainting(1000);
        theSplashDlg.ShowWindow(SW_HIDE);
        ShowStartupTip();
    }
    return TRUE;
}

void CEditorApp::OnAppAbout()
{
    theSplashDlg.ShowWindow(SW_SHOW);
}

void CEditorApp::ShowStartupTip()
{
    CCommandLineInfo info;
    qlafx::ParseCommandLine(m_lpCmdLine ? m_lpCmdLine : "", info);
    // The tip shows only when the parsed command line allows the splash and the tip's own setting
    // asks for it.
    if (!info.m_bShowSplash)
        return;
    CTipDlg tip;
    if (tip.m_showAtStartup)
        tip.DoModal();
}

void CEditorApp::OnTipOfTheDay()
{
    CTipDlg tip;
    tip.DoModal();
}
