// CQLLinkFile: "QuilloLink 1\n" followed by the target path and "\n".

#include "platform/codec/QLImageCodec.h"

#include "platform/codec/CodecInternal.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes and reads small link files that record a photo's path as a fixed header line, then the
// path and a newline. Create picks a free name in a folder from the photo's base name, numbering
// collisions " (2)", " (3)" and so on, and reuses an existing link that already names the same
// photo. PhotoNameOf strips that numbering again. Read and Create fill m_link and m_target, which
// GetFileTime needs, since it reports the target's times.
constexpr char kMagic[] = "QuilloLink 1\n";
// Read cap, so an oversized file under a link name is refused rather than held in memory.
constexpr std::size_t kMaxLinkBytes = 64 * 1024;

// 100-ns ticks since 1601-01-01.
FILETIME ToFileTime(long long seconds, unsigned nanoseconds)
{
    const long long ticks = (seconds + 11644473600LL) * 10000000LL + nanoseconds / 100;
    // A negative tick count clamps to zero instead of wrapping to a huge unsigned time.
    const ULONGLONG u = ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks);
    return FILETIME{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadTarget(const char* path, std::string& target)
{
    qlcodec::FileBytes f;
    if (!qlcodec::ReadFileBytes(path, f, kMaxLinkBytes))
        return false;
    // m leaves out kMagic's terminating NUL; f.size must exceed m, so a file holding only the
    // header is refused.
    const std::size_t m = sizeof kMagic - 1;
    if (f.size <= m || std::memcmp(f.data.get(), kMagic, m) != 0)
        return false;
    std::string t(reinterpret_cast<const char*>(f.data.get()) + m, f.size - m);
    // Only the first line after the header is the target; a CRLF ending stops at the '\r'.
    const std::size_t end = t.find_first_of("\r\n");
    if (end != std::string::npos)
        t.resize(end);
    if (t.empty() || t.find('\0') != std::string::npos)
        return false;
    target = t;
    return true;
}

} // namespace

int CQLLinkFile::Create(const char* photoPath, const char* folder)
{
    if (!photoPath || !*photoPath || !folder || !*folder)
        return 0;
    const std::string photo(photoPath);
    // ReadTarget keeps only the first line, so a path with a line break could never be read back.
    if (photo.find_first_of("\r\n") != std::string::npos)
        return 0;
    const std::string name = BaseName(photo);
    if (name.empty())
        return 0;
    std::string dir(folder);
    // Trailing separators are trimmed, but a lone "/" stays so the root folder is kept.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    const std::string content = std::string(kMagic) + photo + "\n";
    // At most 999 names are tried: n=1 gives "name" plus the extension, n=2 gives "name (2)" plus
    // the extension.
    for (int n = 1; n < 1000; ++n) {
        const std::string link = dir + "/" + name + (n == 1 ? "" : " (" + std::to_string(n) + ")") + kExtension;
        // O_EXCL checks and creates in one step, so an existing file is never overwritten.
        const int fd = ::open(link.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return 0;
            std::string existing;
            if (ReadTarget(link.c_str(), existing) && existing == photo) {
                m_link = link;
                m_target = photo;
                return 1; // already filed
            }
            continue;
        }
        const bool ok = qlcodec::WriteAll(fd, reinterpret_cast<const BYTE*>(content.data()), content.size());
        // A failed write or close removes the partial file, so no truncated link is left behind.
        if (::close(fd) != 0 || !ok) {
            ::unlink(link.c_str());
            return 0;
        }
        m_link = link;
        m_target = photo;
        return 1;
    }
    return 0;
}

std::string CQLLinkFile::PhotoNameOf(const std::string& linkName)
{
    const std::string ext = kExtension;
    if (linkName.size() <= ext.size() || linkName.compare(linkName.size() - ext.size(), ext.size(), ext) != 0)
        return {};
    std::string name = linkName.substr(0, linkName.size() - ext.size());
    // " (n)" with n from 2, as Create numbers them.
    const std::size_t open = name.rfind(" (");
    // Strips " (n)" only when n is all digits with no leading zero: "cat (2)" becomes "cat", but
    // "cat (02)" and "cat ()" stay whole.
    if (open != std::string::npos && name.back() == ')' && open + 3 < name.size() && name[open + 2] != '0' &&
        name.find_first_not_of("0123456789", open + 2) == name.size() - 1)
        name.resize(open);
    return name;
}

int CQLLinkFile::Read(const char* path)
{
    std::string target;
    // Both fields are cleared on failure, so GetFileTime then returns 0 instead of using an old
    // target.
    if (!path || !ReadTarget(path, target)) {
        m_link.clear();
        m_target.clear();
        return 0;
    }
    m_link = path;
    m_target = target;
    return 1;
}

int CQLLinkFile::GetFileTime(FILETIME* creation, FILETIME* access, FILETIME* write) const
{
    if (m_target.empty())
        return 0;
    struct statx sx {};
    // Birth time is used only when stx_mask reports it; otherwise creation falls back to the
    // modification time.
    if (::statx(AT_FDCWD, m_target.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return 0;
    const FILETIME modified = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if (creation)
        *creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : modified;
    if (access)
        *access = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    if (write)
        *write = modified;
    return 1;
}
