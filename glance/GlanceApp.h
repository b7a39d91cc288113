// QuilloGlance's application object: start-up, the command line, file
// associations, the single running copy and the hand-over to it.
#pragma once

#include "imagecore/QLImage.h"
#include "platform/afx/WinApp.h"

#include <cstdint>
#include <string>

namespace glance {

class GlanceApp : public CWinApp {
public:
    GlanceApp();
    BOOL InitInstance() override;
    // The program's exit code, as main() returns it.
    int ExitInstance() override
    {
        CWinApp::ExitInstance();
        return m_exitCode;
    }

    std::string m_openPath;
    CQLImage m_skin;  // btnst.bmp
    int m_exitCode = 0;

private:
    void SetProfile();
    // A second copy: hands the path over to the running one, waiting for
    // its window to be up; false when none took it in time.
    bool HandOver();
    // false when the loading thread was left decoding.
    bool RunViewer();
};

// "QuilloView.ini" where the suite keeps its profile for programFolder.
std::string ViewerProfilePath(const std::string& programFolder);
// Section Temp (the running viewer's handle, the path handed over) lives
// in the runtime folder, not in the settings: the hand-over works wherever
// the settings cannot be written. "" when there is no runtime folder.
std::string HandOverProfilePath();
// Key of section Temp there; "" when it is not set.
std::string ReadHandOver(const char* key);
void WriteHandOver(const char* key, const std::string& value);
// This process's place among the program's starts, growing with each start
// (when the system made it, then its id); 0 when unknown.
std::uint64_t StartOrder();
// Sends WM_USER+315 with this start's place to the handle value of another
// process's viewer, waiting at most timeoutMs; false when nobody took it in
// time.
bool SendHandOver(HWND target, unsigned timeoutMs);

} // namespace glance
