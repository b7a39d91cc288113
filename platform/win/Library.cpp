#include "platform/win/Library.h"

#include "platform/win/FileOps.h"
#include "platform/win/Folders.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string programFolder()
{
    char path[4096];
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return {};
    std::string folder(path, n);
    return folder.substr(0, folder.rfind('/') + 1);
}

// dlopen would search the system's library folders for a bare name; Windows
// looks beside the program first, and our modules only live there.
std::string modulePath(const std::string& name)
{
    std::string path = name;
    if (path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".dll") == 0)
        path.replace(path.size() - 4, 4, ".so");
    if (path.find('/') == std::string::npos)
        path = programFolder() + path;
    return path;
}

struct LoadedModule {
    std::string name;
    std::string path;
    int count = 0;
};

std::mutex& ModulesLock()
{
    static std::mutex m;
    return m;
}

// dlopen hands out one handle per file however often it is loaded.
std::map<HMODULE, LoadedModule>& Modules()
{
    static auto* map = new std::map<HMODULE, LoadedModule>;
    return *map;
}

std::string stem(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

thread_local std::string t_loadFailure;

HMODULE refuse(DWORD error, std::string reason)
{
    t_loadFailure = std::move(reason);
    SetLastError(error);
    return nullptr;
}

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#else
constexpr Elf64_Half kMachine = EM_NONE; // any
#endif

// Whether [offset, offset + length) lies inside a file of size bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

bool readAt(int fd, void* to, std::size_t length, off_t at)
{
    return qlwin::ReadFully(fd, to, length, at) == length;
}

// The loader maps a shared object as its headers describe it: where they
// state more than the file holds (a copy cut short), its first touch past
// the end kills the process with SIGBUS. So the headers are checked against
// the file before it is handed over; the reason, empty when it may be loaded.
std::string sharedObjectFault(const std::string& path, DWORD& error)
{
    error = ERROR_BAD_FORMAT;
    // Non-blocking: a FIFO named like a module must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        error = e == ENOENT ? ERROR_FILE_NOT_FOUND : e == EACCES ? ERROR_ACCESS_DENIED : ERROR_BAD_FORMAT;
        return std::strerror(e);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0)
        return "the file is empty";
    Elf64_Ehdr head {};
    if (size < sizeof head || !readAt(fd, &head, sizeof head, 0) || std::memcmp(head.e_ident, ELFMAG, SELFMAG) != 0)
        return "it is not a shared object";
    if (head.e_ident[EI_CLASS] != ELFCLASS64 || head.e_ident[EI_DATA] != ELFDATA2LSB ||
        (kMachine != EM_NONE && head.e_machine != kMachine))
        return "it is built for another kind of computer";
    if (head.e_type != ET_DYN)
        return "it is not a shared object";
    const std::string cut = "the file is damaged: its headers state more than its " + std::to_string(size) +
                            " bytes hold";
    if (head.e_phentsize != sizeof(Elf64_Phdr) || head.e_phnum == 0 ||
        !inside(head.e_phoff, std::uint64_t(head.e_phnum) * sizeof(Elf64_Phdr), size))
        return cut;
    std::vector<Elf64_Phdr> segments(head.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(head.e_phoff)))
        return cut;
    for (const Elf64_Phdr& p : segments)
        if (!inside(p.p_offset, p.p_filesz, size))
            return cut;
    if (head.e_shoff != 0) {
        if (head.e_shentsize != sizeof(Elf64_Shdr) ||
            !inside(head.e_shoff, std::uint64_t(head.e_shnum) * sizeof(Elf64_Shdr), size))
            return cut;
        std::vector<Elf64_Shdr> sections(head.e_shnum);
        if (!readAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(head.e_shoff)))
            return cut;
        for (const Elf64_Shdr& s : sections)
            if (s.sh_type != SHT_NOBITS && !inside(s.sh_offset, s.sh_size, size))
                return cut;
    }
    return {};
}

// dlerror's text without the path it begins with, which the caller knows.
std::string loaderReason(const std::string& path)
{
    const char* text = ::dlerror();
    std::string reason = text ? text : "it cannot be loaded";
    if (reason.rfind(path + ": ", 0) == 0)
        reason.erase(0, path.size() + 2);
    return reason;
}

} // namespace

HMODULE LoadLibrary(LPCSTR name)
{
    if (!name || !*name)
        return refuse(ERROR_INVALID_PARAMETER, "no file was named");
    const std::string path = modulePath(name);
    DWORD error = 0;
    if (std::string fault = sharedObjectFault(path, error); !fault.empty())
        return refuse(error, std::move(fault));
    HMODULE module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return refuse(ERROR_BAD_FORMAT, loaderReason(path));
    {
        std::lock_guard lock(ModulesLock());
        LoadedModule& entry = Modules()[module];
        entry.name = stem(path);
        entry.path = path;
        ++entry.count;
    }
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!module || !name)
        return nullptr;
    return reinterpret_cast<FARPROC>(::dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    {
        std::lock_guard lock(ModulesLock());
        const auto it = Modules().find(module);
        if (it != Modules().end() && --it->second.count == 0)
            Modules().erase(it);
    }
    return ::dlclose(module) == 0 ? TRUE : FALSE;
}

namespace qlwin {

std::string ModuleName(HMODULE module)
{
    std::lock_guard lock(ModulesLock());
    const auto it = Modules().find(module);
    return it == Modules().end() ? std::string() : it->second.name;
}

std::string LoadFailure()
{
    return t_loadFailure;
}

std::string ModulePath(HMODULE module)
{
    std::lock_guard lock(ModulesLock());
    const auto it = Modules().find(module);
    return it == Modules().end() ? std::string() : it->second.path;
}

} // namespace qlwin
