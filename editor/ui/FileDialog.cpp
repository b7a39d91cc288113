/*
 * Gives the file dialogs a long path buffer and builds the messages shown when opening or saving
 * fails. For a save, it checks the file system in turn: a folder that cannot be written, a
 * read-only file, a file flagged immutable or append-only, and low disk space. For an open, it
 * tells why a stored file cannot be read. MayReplaceFile asks before an existing file is
 * overwritten.
 */
#include "editor/ui/FileDialog.h"

#include "editor/shell/OpenFailure.h"
#include "editor/shell/UITextTable.h"
#include "platform/afx/MessageBox.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool IsLocked(const std::string& path)
{
    // If the file cannot be opened, it counts as not locked. O_NOFOLLOW means a symbolic link is
    // never followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    ::close(fd);
    return locked;
}

}  // namespace

CLongPathFileDialog::CLongPathFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                         CWnd* parent)
    : CFileDialog(open, defExt, nullptr, flags, filter, parent)
{
    if (fileName)
        std::snprintf(m_longPath, sizeof m_longPath, "%s", fileName);
    // The dialog writes the chosen path into this object's own buffer, not into the base class's
    // one, and the length passed is the full size of that buffer.
    m_ofn.lpstrFile = m_longPath;
    m_ofn.nMaxFile = sizeof m_longPath;
}

int RunFileDialog(CFileDialog& dialog)
{
    const int answer = static_cast<int>(dialog.DoModal());
    // A path too long for the buffer is the only failure the user is told about; a cancel says
    // nothing.
    if (answer != IDOK && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
        AfxMessageBox("The path is too long: choose a shorter name or folder.", MB_OK | MB_ICONERROR);
    return answer;
}

std::string SaveFailureText(const std::string& path, const std::string& reason)
{
    // What stands in the way on the file system is what the user can mend.
    const std::string told = SaveFailureText(path);
    const std::string plain = std::string(theUITextTable.GetText(18)) + "\n" + path;
    // A cause found on the file system wins over the given reason. The reason is added only when
    // no cause was found and the reason is not empty.
    return told != plain || reason.empty() ? told : plain + "\n" + reason;
}

std::string SaveFailureText(const std::string& path)
{
    std::string text = std::string(theUITextTable.GetText(18)) + "\n" + path;
    // /home/a/p.jpg gives /home/a/. With no slash, rfind gives npos, npos+1 wraps to 0, and the
    // folder is empty, so the current folder "." is checked instead.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct statvfs disk {};
    struct stat file {};
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return text + "\n" + std::strerror(errno);
    // A read-only photo is never replaced, whoever asks.
    if (::stat(path.c_str(), &file) == 0 && !(file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return text + "\n" + std::strerror(EACCES);
    // Nor is one marked immutable or append-only, whatever its mode says.
    if (S_ISREG(file.st_mode) && IsLocked(path))
        return text + "\n" + std::strerror(EPERM);
    // A save needs room for a whole second copy of the file beside it.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < (1u << 20))
        return text + "\n" + std::strerror(ENOSPC);
    return text;
}

std::string StoredFileReason(const std::string& path, long long wholeSize)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return std::strerror(errno);
    // The checks go from the most basic to the most specific, so the first one that fails gives
    // the reason.
    if (S_ISDIR(file.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(file.st_mode))
        return "it is not a regular file.";
    if (::access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    if (file.st_size == 0)
        return "the file is empty.";
    // A size equal to or above wholeSize means the bytes are all there, so the file is called
    // damaged.
    if (file.st_size < wholeSize)
        return "the file is not whole: it is cut short.";
    return "the file is damaged.";
}

std::string DamagedFilesText(const std::vector<std::string>& paths, long long wholeSize)
{
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : "\n\n") + OpenFailureText(path, StoredFileReason(path, wholeSize));
    return text;
}

bool MayReplaceFile(const std::string& path, CWnd* owner)
{
    struct stat file {};
    // A path that cannot be stat'ed is treated as new, and no question is asked.
    if (::stat(path.c_str(), &file) != 0)
        return true;
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string question = name + " already exists. Replace it?";
    // No is the default button, so pressing Return keeps the file.
    const UINT type = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    const int answer = owner ? owner->MessageBox(question.c_str(), nullptr, type)
                             : AfxMessageBox(question.c_str(), type);
    return answer == IDYES;
}
