// A read-only file system for the journeys that meet one.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace shelftest {

// Makes folder a file system of its own, filled by fill and then made
// read-only, in a mount namespace of this process (the journey runs each
// case in a process of its own); false when the system allows none.
inline bool MountReadOnly(const std::string& folder, const std::function<void()>& fill)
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
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("quillo", folder.c_str(), "tmpfs", 0, "size=32m") != 0)
        return false;
    fill();
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace shelftest
