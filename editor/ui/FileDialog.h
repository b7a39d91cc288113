// The file dialogs of the editor's windows, and what a failed save tells.
#pragma once

#include "platform/afx/CommDlg.h"

#include <climits>
#include <string>
#include <vector>

// A file dialog whose chosen path may be as long as the file system takes,
// as an opened photo's path may, not the 260 bytes of the dialog's own.
class CLongPathFileDialog : public CFileDialog {
public:
    CLongPathFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent);

private:
    char m_longPath[PATH_MAX] = {};
};

// Runs dialog; a path chosen that is too long for the dialog's buffer is
// refused with a message, never handed on cut (IDCANCEL then).
int RunFileDialog(CFileDialog& dialog);

// UI text 18 for a save to path that failed, with what stood in its way
// when that can be told.
std::string SaveFailureText(const std::string& path);
// The same, with the reason the failed write itself gave (the system's
// words) where nothing on the file system tells more.
std::string SaveFailureText(const std::string& path, const std::string& reason);

// Why a stored file of a fixed size (settings, schemes) could not be read:
// the system's words, or that it is empty, not whole or damaged.
std::string StoredFileReason(const std::string& path, long long wholeSize);
// Every file of paths, left out of a list, named with why (as above), one
// paragraph each; empty for none.
std::string DamagedFilesText(const std::vector<std::string>& paths, long long wholeSize);

// Asks "<name> already exists. Replace it?" when path names an existing
// file, No by default. True when there is none or the answer is Yes.
bool MayReplaceFile(const std::string& path, CWnd* owner = nullptr);
