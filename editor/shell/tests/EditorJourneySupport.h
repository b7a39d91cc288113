// What the editor's journeys share: the editor started as a user who has
// run it before starts it, and where its history bar's rows are.
#pragma once

#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "platform/afx/tests/Journey.h"

#include <string>
#include <vector>

namespace editorjourney {

inline constexpr const char* kCameraPhoto = "exif-samples/jpg/Canon_PowerShot_S40.jpg";

// The editor started on this command line (none: empty) with a user name
// and no tips; its main frame, NULL when it did not start.
inline CMainFrame* StartEditor(journey::Journey& j, const std::vector<std::string>& args)
{
    j.WriteProfile("[General]\nUserName=Tester\n[Open]\nTip=0\n[Tip]\nStartUp=1\n");
    j.MakeApp<CEditorApp>();
    if (!j.Start(args) || !j.WaitIdle())
        return nullptr;
    return dynamic_cast<CMainFrame*>(j.MainWnd());
}

// The names of the photo's history steps as the bar lists them, "Open File,Blur".
inline std::string StepNames()
{
    char text[2048] = {};
    std::string names = thePhotoDocument.m_history.GetActionText(sizeof text, text);
    if (!names.empty() && names.back() == ',')
        names.pop_back();
    return names;
}

// A point on row k of the history bar's list.
inline POINT HistoryRow(const CMainFrame& frame, int k)
{
    const RECT& list = frame.m_view.m_historyBar.m_list;
    return {list.left + 60, list.top + 20 * k + 10};
}

}  // namespace editorjourney
