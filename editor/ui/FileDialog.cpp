#include "editor/ui/FileDialog.h"

#include "platform/afx/MessageBox.h"

int RunFileDialog(CFileDialog& dialog)
{
    const int answer = static_cast<int>(dialog.DoModal());
    if (answer != IDOK && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
        AfxMessageBox("The path is too long: choose a shorter name or folder.", MB_OK | MB_ICONERROR);
    return answer;
}
