// Qt's own pool threads (image conversion and scaling start them) are
// detached: the application's end waits for their work, not for the threads
// themselves, which release their thread data only as they leave. A process
// that ends in that moment has LeakSanitizer call the data leaked, so the end
// of a program, or of a test program, waits until they have gone.
#pragma once

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace qlafx {

inline int CountQtPoolThreads()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(tasks)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "Thread (pooled)")
                ++count;
        }
        ::closedir(tasks);
    }
    return count;
}

// Call once the QApplication is gone (its end has stopped the pool).
inline void WaitForQtPoolThreadsToEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CountQtPoolThreads() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace qlafx
