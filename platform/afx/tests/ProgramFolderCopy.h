// A program folder of a test's own, so that what a program writes into its
// folder (profiles, the album's date links) stays out of the build's, from
// which people start the programs: real folders of links to the build's
// files. A program that is to run from it is copied, since a program finds
// its folder through its own file, links resolved.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace programfolder {

// An executable of the build (a program, no plug-in or data file).
inline bool IsProgram(const std::filesystem::directory_entry& entry)
{
    namespace fs = std::filesystem;
    const std::string name = entry.path().filename().string();
    if (name.find('.') != std::string::npos || !entry.is_regular_file())
        return false;
    return (fs::status(entry.path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// from's files linked into to, its folders made. At the top, what other
// runs left there as a user's (profiles, the album's FolderSet) stays out,
// and so do the programs unless withPrograms.
inline void Mirror(const std::filesystem::path& from, const std::filesystem::path& to, bool withPrograms,
                   bool top = true)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (top && ((!withPrograms && IsProgram(entry)) || name.ends_with(".ini") || name == "FolderSet"))
            continue;
        if (entry.is_directory() && !entry.is_symlink()) {
            fs::create_directories(to / name, ec);
            Mirror(entry.path(), to / name, withPrograms, false);
        } else {
            fs::create_symlink(entry.path(), to / name, ec);
        }
    }
}

// A private copy of the program folder for this process, made on first use
// under the temporary folder and removed when the process ends; ends with
// '/'. Programs are linked (for tests that look whether one is there), and
// those named in run are copied so that they can run from it.
class Copy {
public:
    explicit Copy(const std::string& build, const std::vector<std::string>& run = {}, const char* tag = "test")
    {
        namespace fs = std::filesystem;
        m_path = (fs::temp_directory_path() /
                  ("quillo-programs-" + std::string(tag) + "-" + std::to_string(::getpid())))
                     .string() +
                 "/";
        std::error_code ec;
        fs::remove_all(m_path, ec);
        Mirror(build, m_path, run.empty());
        for (const std::string& program : run)
            fs::copy_file(fs::path(build) / program, fs::path(m_path) / program,
                          fs::copy_options::overwrite_existing, ec);
    }
    ~Copy()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace programfolder
