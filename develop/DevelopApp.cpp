/*
 * Runs the program inside InitInstance. It parses the options and lets only a plain start defer to
 * a copy that is already running. It then shows the wizard modally, sets the exit code from the
 * wizard's outcome, and shuts down the RAW parser, the worker thread and the codec.
 */
#include "develop/DevelopApp.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/DevelopWizardDlg.h"
#include "develop/ProcessThread.h"
#include "develop/SingleInstanceGuard.h"
#include "platform/afx/MessageBox.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/RawParser.h"

#include <cstdio>

namespace develop {

DevelopApp::DevelopApp() : CWinApp("QuilloDevelop") {}

BOOL DevelopApp::InitInstance()
{
    // The argument vector is preferred when main supplied it, because each argument stays one
    // token.
    State().commandLine =
        m_argv ? ParseArguments(m_argc, m_argv) : ParseCommandLine(m_lpCmdLine ? m_lpCmdLine : "");
    const CommandLineValues& options = State().commandLine;
    // The editor and the album wait for their own copy's result; only a
    // plain start hands over to a running one.
    SingleInstanceGuard guard;
    const bool plain = options.input.empty() && options.output.empty() && options.folder.empty();
    // A plain start stops here, without a wizard, when Acquire fails.
    if (plain && !guard.Acquire(kInstanceMutexName, Texts().GetText("tittle")))
        return FALSE;
    CQLImageCodec::Start();
    {
        DevelopWizardDlg dlg;
        m_pMainWnd = &dlg;
        const int result = dlg.DoModal();
        m_pMainWnd = nullptr;
        // The exit code is 1 when the dialog failed, when any batch file failed, or when -o was
        // given and nothing was written. The message is printed only if no write was even tried.
        if (result == -1 || dlg.m_batchPage.m_failedFiles > 0) {
            m_exitCode = 1;
        } else if (!options.output.empty() && !dlg.m_savePage.m_outputWritten) {
            if (!dlg.m_savePage.m_outputTried) {
                std::fprintf(stderr, "QuilloDevelop: %s was not written\n", options.output.c_str());
            }
            m_exitCode = 1;
        }
    }
    CRawParser::Stop();
    // The worker ends with the program.
    ProcessThread().PostThreadMessage(WM_QUIT, 0, 0);
    CQLImageCodec::Stop();
    return FALSE;
}

} // namespace develop
