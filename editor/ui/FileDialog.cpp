#include "editor/ui/FileDialog.h"

#include "editor/shell/UITextTable.h"
#include "platform/afx/MessageBox.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int RunFileDialog(CFileDialog& dialog)
{
    const int answer = static_cast<int>(dialog.DoModal());
    if (answer != IDOK && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
        AfxMessageBox("The path is too long: choose a shorter name or folder.", MB_OK | MB_ICONERROR);
    return answer;
}

std::string SaveFailureText(const std::string& path)
{
    std::string text = std::string(theUITextTable.GetText(18)) + "\n" + path;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct statvfs disk {};
    struct stat file {};
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return text + "\n" + std::strerror(errno);
    // A read-only photo is never replaced, whoever asks.
    if (::stat(path.c_str(), &file) == 0 && !(file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return text + "\n" + std::strerror(EACCES);
    // A save needs room for a whole second copy of the file beside it.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < (1u << 20))
        return text + "\n" + std::strerror(ENOSPC);
    return text;
}
