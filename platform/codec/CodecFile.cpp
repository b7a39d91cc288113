// Files in and out: whole-file reads, and saving through a temporary file
// that is renamed over the target, so that a failed save loses nothing.

#include "platform/codec/CodecInternal.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlcodec {

// On failure the image is freed, so callers never see a partly made image.
bool MakeImage(CQLImage& image, ULONGLONG width, ULONGLONG height)
{
    if (!SizeOk(width, height) || image.Create(static_cast<UINT>(width), static_cast<UINT>(height)) != 0) {
        image.Free();
        return false;
    }
    return true;
}

// Checks every fourth byte from offset 3, the alpha of each four-byte pixel; an empty image gives
// false.
bool AnyAlphaBelow255(const CQLImage& image)
{
    const BYTE* p = image.GetBuffer(0, 0);
    const std::size_t n = image.GetAreaByteSize();
    for (std::size_t i = 3; i < n; i += 4)
        if (p[i] != 255)
            return true;
    return false;
}

// Reads at most maxBytes from the start of a regular file: a 10 MB file with maxBytes 4096 gives
// 4096 bytes. On failure out is left empty. An empty file gets a one-byte buffer, so data is
// non-null with size 0.
bool ReadFileBytes(const char* path, FileBytes& out, std::size_t maxBytes)
{
    out.data.reset();
    out.size = 0;
    if (!path || !*path)
        return false;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Directories, devices and FIFOs are refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    std::size_t want = static_cast<std::size_t>(st.st_size);
    if (want > maxBytes)
        want = maxBytes;
    std::unique_ptr<BYTE[]> buf(new (std::nothrow) BYTE[want == 0 ? 1 : want]);
    if (!buf) {
        ::close(fd);
        return false;
    }
    qlwin::OpenedForReading(path);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buf.get() + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break; // the file shrank meanwhile: take what is there
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.data = std::move(buf);
    out.size = got;
    return true;
}

long long FileSize(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

// Loops over partial writes and retries EINTR; any other error gives false; size 0 gives true.
bool WriteAll(int fd, const BYTE* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Returns the lowercased suffix from the last dot, dot included, only when that dot follows the
// last slash or backslash: "dir.v2/Photo.JPG" gives ".jpg", "dir.v2/photo" gives "".
std::string Extension(const char* path)
{
    if (!path)
        return {};
    const std::string p(path);
    const std::size_t slash = p.find_last_of("/\\");
    const std::size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = p.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A null or empty path is refused before any temporary file is made.
bool WriteReplacing(const char* path, const std::function<bool(int fd, const std::string& tempPath)>& writer)
{
    return path && *path && qlwin::WriteReplacing(path, writer);
}

} // namespace qlcodec
