// The file dialogs of the editor's windows, and what a failed save tells.
#pragma once

#include "platform/afx/CommDlg.h"

#include <string>

// Runs dialog; a path chosen that is too long for the dialog's buffer is
// refused with a message, never handed on cut (IDCANCEL then).
int RunFileDialog(CFileDialog& dialog);

// UI text 18 for a save to path that failed, with what stood in its way
// when that can be told.
std::string SaveFailureText(const std::string& path);
// The same, with the reason the failed write itself gave (the system's
// words) where nothing on the file system tells more.
std::string SaveFailureText(const std::string& path, const std::string& reason);
