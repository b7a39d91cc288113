// Reading files without holding them: files read as they are consumed, the
// decoders' size limit, and the sink that gathers a whole picture.

#include "platform/codec/CodecInternal.h"

#include "imagecore/ImageLimits.h"
#include "platform/win/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlcodec {

// SizeOk is checked first, then the imagecore decode limit at four bytes per pixel.
bool DecodeSizeOk(ULONGLONG width, ULONGLONG height)
{
    return SizeOk(width, height) && imagecore::DecodeSizeAllowed(width, height, 4);
}

// Reads are short at the end; for example, size 10, offset 8 and n 4 copy 2 bytes. Reading at or
// past the end gives 0.
std::size_t MemoryReader::ReadAt(ULONGLONG offset, void* out, std::size_t n)
{
    if (offset >= m_size || n == 0)
        return 0;
    const std::size_t k = static_cast<std::size_t>(std::min<ULONGLONG>(n, m_size - offset));
    std::memcpy(out, m_data + offset, k);
    return k;
}

namespace {

// The size of the cached block that serves small reads.
constexpr std::size_t kReadAhead = 256 * 1024;

// A regular file opened for reading and its size; -1 for anything else.
int OpenRegular(const char* path, ULONGLONG& size)
{
    if (!path || !*path)
        return -1;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    size = static_cast<ULONGLONG>(st.st_size);
    return fd;
}

} // namespace

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reopening closes the previous file and sets the block size to 0, so no cached bytes of the old
// file are served.
bool FileReader::Open(const char* path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_size = 0;
    m_blockSize = 0;
    m_fd = OpenRegular(path, m_size);
    if (m_fd >= 0)
        qlwin::OpenedForReading(path);
    return m_fd >= 0;
}

// The byte count is first clamped to the file size. Cached bytes are served first, a remainder of
// 256 KiB or more is read directly, and a smaller remainder refills the block at the current
// position. EINTR is retried, while an error or end of file ends the read with a short count.
std::size_t FileReader::ReadAt(ULONGLONG offset, void* out, std::size_t n)
{
    if (m_fd < 0 || offset >= m_size || n == 0)
        return 0;
    n = static_cast<std::size_t>(std::min<ULONGLONG>(n, m_size - offset));
    BYTE* dst = static_cast<BYTE*>(out);
    std::size_t done = 0;
    while (done < n) {
        const ULONGLONG at = offset + done;
        if (at >= m_blockAt && at < m_blockAt + m_blockSize) {
            const std::size_t k = std::min<std::size_t>(n - done, static_cast<std::size_t>(m_blockAt + m_blockSize - at));
            std::memcpy(dst + done, m_block.get() + (at - m_blockAt), k);
            done += k;
            continue;
        }
        if (n - done >= kReadAhead) { // large reads go straight to the caller
            const ssize_t k = ::pread(m_fd, dst + done, n - done, static_cast<off_t>(at));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                break;
            done += static_cast<std::size_t>(k);
            continue;
        }
        if (!m_block) {
            m_block.reset(new (std::nothrow) BYTE[kReadAhead]);
            if (!m_block)
                break;
        }
        // The block is emptied before the read, so a failed read leaves no stale bytes marked as
        // valid.
        m_blockSize = 0;
        const ssize_t k = ::pread(m_fd, m_block.get(), kReadAhead, static_cast<off_t>(at));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        m_blockAt = at;
        m_blockSize = static_cast<std::size_t>(k);
    }
    return done;
}

// The bottom-up flag is ignored here.
bool ImageSink::Begin(UINT width, UINT height, bool)
{
    return MakeImage(m_image, width, height);
}

} // namespace qlcodec
