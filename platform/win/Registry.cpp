/*
 * Emulates the Windows registry calls over a single binary file, registry.dat, in the user's
 * quillo config folder. A key handle is a heap QlKeyRecord holding the key's full '\'-separated
 * path; the four predefined roots are recognised by value and always exist without being stored.
 * Every call loads and parses the whole file afresh: reads go through inspect without a lock, and
 * changes go through modify, which holds an exclusive flock on registry.lock across reading,
 * editing and writing the whole registry back. Key paths and value names match without regard to
 * ASCII case.
 */
#include "platform/win/Registry.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/FileReplace.h"
#include "platform/win/HomeFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// What an HKEY other than a predefined root points at; only records listed in liveKeys are
// accepted as handles.
struct QlKeyRecord {
    std::string path; // "HKEY_CLASSES_ROOT\QuilloFile"
};

namespace qlwin {

namespace {

// The file starts with these four bytes, then the version, the key count and the keys; each key is
// its path, a value count and its values (name, type, data). Numbers are little-endian u32 and
// texts are a u32 length followed by that many bytes.
constexpr char kMagic[4] = {'Q', 'L', 'R', 'G'};
// A file of any other version is rejected as bad rather than read.
constexpr std::uint32_t kVersion = 1;

// Walks a byte buffer front to back; each read first checks what is left, and on failure pos_
// stays put, so n_ - pos_ never underflows.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    // Example: bytes 01 00 00 00 give 1, since the lowest byte comes first.
    bool u32(std::uint32_t& v)
    {
        if (n_ - pos_ < 4)
            return false;
        v = static_cast<std::uint32_t>(p_[pos_]) | static_cast<std::uint32_t>(p_[pos_ + 1]) << 8 |
            static_cast<std::uint32_t>(p_[pos_ + 2]) << 16 | static_cast<std::uint32_t>(p_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool text(std::string& s)
    {
        std::uint32_t len = 0;
        // The length is checked against the bytes left before anything is copied, so a length
        // larger than the buffer fails instead of overrunning it.
        if (!u32(len) || n_ - pos_ < len)
            return false;
        s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
        pos_ += len;
        return true;
    }
    bool bytes(const char* expect, std::size_t len)
    {
        if (n_ - pos_ < len || std::memcmp(p_ + pos_, expect, len) != 0)
            return false;
        pos_ += len;
        return true;
    }
    std::size_t left() const { return n_ - pos_; }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// Little-endian, the mirror of Reader::u32.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putText(std::string& out, const std::string& s)
{
    putU32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

// ASCII-only folding for the duplicate checks in ParseRegistry, so "Software" and "SOFTWARE" count
// as the same path.
std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// On any failure out is left empty, never half-filled: keys are built in a local copy and moved
// into out only once the whole buffer has been used.
bool ParseRegistry(const unsigned char* bytes, std::size_t size, RegistryData& out)
{
    out.keys.clear();
    Reader r(bytes, size);
    std::uint32_t version = 0;
    std::uint32_t keyCount = 0;
    if (!r.bytes(kMagic, 4) || !r.u32(version) || version != kVersion || !r.u32(keyCount))
        return false;
    std::set<std::string> paths;
    // Every key takes at least 8 bytes, so a count beyond that is a lie.
    if (keyCount > r.left() / 8)
        return false;
    RegistryData data;
    data.keys.reserve(keyCount);
    for (std::uint32_t k = 0; k < keyCount; ++k) {
        RegistryKey key;
        std::uint32_t valueCount = 0;
        // Paths must be non-empty and unique ignoring case. A value takes at least 12 bytes (empty
        // name, type, empty data), which bounds valueCount before it is trusted.
        if (!r.text(key.path) || key.path.empty() || !paths.insert(lowered(key.path)).second || !r.u32(valueCount) ||
            valueCount > r.left() / 12)
            return false;
        std::set<std::string> names;
        for (std::uint32_t v = 0; v < valueCount; ++v) {
            RegistryValue value;
            // Value names may be empty (the default value) but must be unique within their key
            // ignoring case.
            if (!r.text(value.name) || !names.insert(lowered(value.name)).second || !r.u32(value.type) ||
                !r.text(value.data))
                return false;
            key.values.push_back(std::move(value));
        }
        data.keys.push_back(std::move(key));
    }
    // Trailing bytes after the last key mean the file is not one this code wrote.
    if (r.left() != 0)
        return false;
    out = std::move(data);
    return true;
}

// The inverse of ParseRegistry: keys and values are written in their stored order, so a parse of
// this output gives the same data.
std::string SerializeRegistry(const RegistryData& data)
{
    std::string out(kMagic, 4);
    putU32(out, kVersion);
    putU32(out, static_cast<std::uint32_t>(data.keys.size()));
    for (const RegistryKey& key : data.keys) {
        putText(out, key.path);
        putU32(out, static_cast<std::uint32_t>(key.values.size()));
        for (const RegistryValue& value : key.values) {
            putText(out, value.name);
            putU32(out, value.type);
            putText(out, value.data);
        }
    }
    return out;
}

} // namespace qlwin

namespace {

using qlwin::RegistryData;
using qlwin::RegistryKey;
using qlwin::RegistryValue;

// "" when the user has no config folder.
std::string configFolder()
{
    const std::string base = qlwin::ConfigHome();
    return base.empty() ? base : base + "/quillo/";
}

// Makes each prefix of folder that ends before a '/', starting after the leading '/'; folder ends
// in '/', so the last one made is folder itself. An existing folder is not an error.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The key path under a parent: '\'-separated, empty parts dropped.
std::string joinPath(const std::string& parent, LPCSTR sub)
{
    // Example: parent "HKEY_CURRENT_USER" and sub "Software\\Quillo\" give
    // "HKEY_CURRENT_USER\Software\Quillo"; a null or empty sub gives the parent itself.
    std::string path = parent;
    std::string_view rest = sub ? sub : "";
    while (!rest.empty()) {
        const size_t sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        if (!part.empty())
            path.append("\\").append(part);
        rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
    }
    return path;
}

enum class Load { Ok, Missing, Bad };

// Reads the whole file; a missing file is an empty registry.
Load readRegistry(const std::string& file, RegistryData& data)
{
    // A file that cannot be opened for any reason other than absence, cannot be read, or does not
    // parse is Bad; callers then neither trust nor replace it.
    data.keys.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Bad;
    std::string bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than taken as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return Load::Bad;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return qlwin::ParseRegistry(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), data) ? Load::Ok
                                                                                                         : Load::Bad;
}

RegistryKey* findKey(RegistryData& data, const std::string& path)
{
    for (RegistryKey& key : data.keys)
        if (equalNoCase(key.path, path))
            return &key;
    return nullptr;
}

// Only the predefined roots have no '\' in their path; they exist implicitly and are never stored
// in the file.
bool isRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

bool keyExists(RegistryData& data, const std::string& path) { return isRootPath(path) || findKey(data, path); }

RegistryValue* findValue(RegistryKey& key, LPCSTR name)
{
    const std::string_view n = name ? name : "";
    for (RegistryValue& v : key.values)
        if (equalNoCase(v.name, n))
            return &v;
    return nullptr;
}

// Made on first use and never destroyed.
std::mutex& liveLock()
{
    static auto* m = new std::mutex;
    return *m;
}

// Every key handle handed out and not yet closed. A handle not in this set is refused, so a closed
// or made-up pointer is never dereferenced.
std::set<HKEY>& liveKeys()
{
    static auto* s = new std::set<HKEY>;
    return *s;
}

// The key's path, or "" for a handle that is neither a root nor open.
std::string pathOf(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    std::lock_guard lock(liveLock());
    // The record is read under the lock, so a concurrent RegCloseKey cannot free it mid-copy.
    return liveKeys().count(key) ? key->path : std::string();
}

HKEY newHandle(const std::string& path)
{
    // The caller owns the record until RegCloseKey frees it.
    auto* rec = new QlKeyRecord{path};
    std::lock_guard lock(liveLock());
    liveKeys().insert(rec);
    return rec;
}

// Reads the file, lets change() edit it, and writes it back when change()
// says so; all under an exclusive lock, so that concurrent writers of other
// processes cannot lose each other's changes.
template <typename Change>
LONG modify(Change change)
{
    const std::string folder = configFolder();
    if (folder.empty() || !makeFolders(folder))
        return ERROR_CANTWRITE;
    const std::string file = folder + "registry.dat";
    // The lock lives on its own file, which this code never replaces, so writers of every process
    // meet on the same lock however often registry.dat is written.
    const int lockFd = ::open((folder + "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return ERROR_CANTWRITE;
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    RegistryData data;
    LONG result = ERROR_BADDB; // a file we cannot read is never replaced
    // A missing file counts as an empty registry and may be written; only a Bad one is left alone.
    if (readRegistry(file, data) != Load::Bad) {
        bool changed = false;
        result = change(data, changed);
        // Nothing is written when change() reports no change or fails.
        if (result == ERROR_SUCCESS && changed && !qlwin::ReplaceFileContents(file, qlwin::SerializeRegistry(data), 0600))
            result = ERROR_CANTWRITE;
    }
    ::close(lockFd); // releases the lock
    return result;
}

template <typename Look>
LONG inspect(Look look)
{
    // With no config folder, or no file yet, look() sees an empty registry in which only the roots
    // exist.
    const std::string folder = configFolder();
    RegistryData data;
    if (!folder.empty() && readRegistry(folder + "registry.dat", data) == Load::Bad)
        return ERROR_BADDB;
    return look(data);
}

} // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::string parent = pathOf(key);
    if (parent.empty())
        return ERROR_INVALID_HANDLE;
    const std::string path = joinPath(parent, subKey);
    // Opening only checks that the key exists; the handle does not keep it there, and another
    // caller may delete it later.
    const LONG rc = inspect([&](RegistryData& data) { return keyExists(data, path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
    if (rc == ERROR_SUCCESS)
        *result = newHandle(path);
    return rc;
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::string parent = pathOf(key);
    if (parent.empty())
        return ERROR_INVALID_HANDLE;
    const std::string path = joinPath(parent, subKey);
    bool created = false;
    const LONG rc = modify([&](RegistryData& data, bool& changed) {
        if (!keyExists(data, parent))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND); // the parent was deleted meanwhile
        // Every missing key on the way is made, as on Windows.
        size_t sep = path.find('\\');
        while (sep != std::string::npos) {
            sep = path.find('\\', sep + 1);
            const std::string part = path.substr(0, sep);
            if (!keyExists(data, part)) {
                data.keys.push_back(RegistryKey{part, {}});
                changed = true;
            }
        }
        // created is true only when this call added at least one key.
        created = changed;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(path);
    return ERROR_SUCCESS;
}

// With data null and size given, only the needed size is reported. With data too small,
// ERROR_MORE_DATA is returned and *size is set to the needed size, nothing copied.
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    const std::string path = pathOf(key);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return inspect([&](RegistryData& reg) -> LONG {
        // Roots are never stored, so a value asked of a root handle is not found.
        RegistryKey* k = findKey(reg, path);
        RegistryValue* v = k ? findValue(*k, name) : nullptr;
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        const auto needed = static_cast<DWORD>(v->data.size());
        LONG rc = ERROR_SUCCESS;
        if (data) {
            if (*size < needed)
                rc = ERROR_MORE_DATA;
            else
                std::memcpy(data, v->data.data(), needed);
        }
        if (size)
            *size = needed;
        return rc;
    });
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Values cannot be set on the predefined roots.
    const std::string path = pathOf(key);
    if (path.empty() || isRootPath(path))
        return path.empty() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    return modify([&](RegistryData& reg, bool& changed) -> LONG {
        RegistryKey* k = findKey(reg, path);
        if (!k)
            return ERROR_FILE_NOT_FOUND; // deleted since it was opened
        // A null data with size 0 stores an empty value.
        const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
        // An existing value keeps the spelling of its name and gets the new type and data;
        // otherwise it is appended. The file is rewritten even when nothing differs.
        if (RegistryValue* v = findValue(*k, name)) {
            v->type = type;
            v->data = bytes;
        } else {
            k->values.push_back(RegistryValue{name ? name : "", type, bytes});
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    const std::string parent = pathOf(key);
    if (parent.empty())
        return ERROR_INVALID_HANDLE;
    const std::string path = joinPath(parent, subKey);
    if (isRootPath(path))
        return ERROR_ACCESS_DENIED;
    return modify([&](RegistryData& reg, bool& changed) -> LONG {
        const auto it = std::find_if(reg.keys.begin(), reg.keys.end(),
                                     [&](const RegistryKey& k) { return equalNoCase(k.path, path); });
        if (it == reg.keys.end())
            return ERROR_FILE_NOT_FOUND;
        // The trailing '\' keeps "A\BC" from counting as a child of "A\B". Example: deleting "A\B"
        // fails while "A\B\C" exists, so keys are deleted leaves first.
        const std::string prefix = path + '\\';
        for (const RegistryKey& k : reg.keys)
            if (k.path.size() > prefix.size() && equalNoCase(std::string_view(k.path).substr(0, prefix.size()), prefix))
                return ERROR_ACCESS_DENIED;
        reg.keys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR name)
{
    const std::string path = pathOf(key);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    return modify([&](RegistryData& reg, bool& changed) -> LONG {
        RegistryKey* k = findKey(reg, path);
        RegistryValue* v = k ? findValue(*k, name) : nullptr;
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        // The index comes from v's position in the values vector, which findValue pointed into.
        k->values.erase(k->values.begin() + (v - k->values.data()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    // Root handles are never allocated, so closing them succeeds and does nothing.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS)
        return ERROR_SUCCESS;
    std::lock_guard lock(liveLock());
    // A handle not in liveKeys, including one closed already, is refused rather than freed twice.
    if (!liveKeys().erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
