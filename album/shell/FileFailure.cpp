/*
 * Explains why a file could not be rewritten by asking the system again about the file, then its
 * folder, then its permission bits.
 */
#include "album/shell/FileFailure.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {

std::string UnwritableReason(const std::string& path, int error)
{
    const std::size_t slash = path.rfind('/');
    // The folder keeps its trailing slash: "a/b.jpg" gives "a/", and a bare name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::access(path.c_str(), F_OK) != 0)
        return "the file is no longer there";
    if (::access(path.c_str(), W_OK) != 0)
        return SystemErrorText(errno);
    if (::access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder + ": " + SystemErrorText(errno);
    // Checked by its bits too, which the system's owner is not held to.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is read-only";
    return error ? SystemErrorText(error) : "the file could not be written";
}

} // namespace shelf
