// File systems of their own for the journeys that meet a read-only or a
// full one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace mounttest {

// Mounts of this process's own, in a mount namespace (the journey runs
// each case in a process of its own); false when the system allows none.
inline bool PrivateMounts()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const auto write = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        return static_cast<bool>(out.flush());
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes folder a tmpfs of its own (options as mount takes them).
inline bool MountTmpfs(const std::string& folder, const std::string& options)
{
    return PrivateMounts() && ::mount("quillo", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Makes folder read-only as it stands, with everything in it.
inline bool MakeReadOnly(const std::string& folder)
{
    return PrivateMounts() && ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Makes folder a file system of its own, filled by fill and then made
// read-only; false when the system allows none.
inline bool MountReadOnly(const std::string& folder, const std::function<void()>& fill)
{
    if (!MountTmpfs(folder, "size=32m"))
        return false;
    fill();
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Makes folder a small file system, filled by fill and then to its last
// block by a file "ballast"; false when the system allows none.
inline bool MountFull(const std::string& folder, const std::function<void()>& fill)
{
    if (!MountTmpfs(folder, "size=256k"))
        return false;
    fill();
    std::FILE* ballast = std::fopen((folder + "ballast").c_str(), "wb");
    if (!ballast)
        return false;
    const std::string block(4096, '\0');
    while (std::fwrite(block.data(), 1, block.size(), ballast) == block.size() && std::fflush(ballast) == 0) {
    }
    std::fclose(ballast);
    return true;
}

// Folder as a FAT card of its own, which ignores the case of names, through
// the FUSE driver; it is unmounted, and the driver ends, when the object
// goes. Mounted() is false when the system has no such file system.
class FatMount {
public:
    explicit FatMount(std::string folder) : m_folder(std::move(folder))
    {
        while (m_folder.size() > 1 && m_folder.back() == '/')
            m_folder.pop_back();
        const std::string image = m_folder + ".img";
        if (std::system(("mkfs.vfat -C '" + image + "' 8192 >/dev/null 2>&1").c_str()) != 0 || !PrivateMounts() ||
            std::system(("fusefat -o rw+ '" + image + "' '" + m_folder + "' >/dev/null 2>&1").c_str()) != 0)
            return;
        std::ifstream mounts("/proc/self/mounts");
        for (std::string line; std::getline(mounts, line);)
            m_mounted = m_mounted || line.find(" " + m_folder + " fuse") != std::string::npos;
    }
    ~FatMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

} // namespace mounttest
