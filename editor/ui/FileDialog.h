// The file dialogs of the editor's windows.
#pragma once

#include "platform/afx/CommDlg.h"

// Runs dialog; a path chosen that is too long for the dialog's buffer is
// refused with a message, never handed on cut (IDCANCEL then).
int RunFileDialog(CFileDialog& dialog);
