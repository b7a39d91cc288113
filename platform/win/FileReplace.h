// Replacing a file's whole content safely: a temporary file beside it is
// written, synced and renamed over it, so readers see either the old file or
// the whole new one, and a failure leaves the old one as it was.
//
// Every writer of the suite that replaces a file goes through WriteReplacing:
// - a symbolic link is followed to the file it names, and that file is
//   replaced, so the link stays a link; a dangling link or a loop is refused;
// - a file nobody may write (marked read-only), one this user may not write,
//   or one that is not a regular file is refused and left alone;
// - the new file keeps the old one's owner, group and mode where the user may
//   set them;
// - temporary files that a crashed process left in the folder (its name
//   pattern below, process gone) are removed the first time this process
//   saves into that folder.
// The temporary file has no name while it is written where the file system
// allows it (it then cannot outlive a crash), and is named
// ".<name>.ql<pid>-<n>.tmp" from just before its rename, or from the start
// where unnamed files are not possible.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qlwin {

// writer fills the temporary file through fd (it must not close it) or by
// opening tempPath again (its name under /proc when it has none); it returns
// false on failure. False (errno set where the system gave a reason), leaving
// path as it was, when anything fails. A new file gets newMode less the umask.
bool WriteReplacing(const std::string& path, const std::function<bool(int fd, const std::string& tempPath)>& writer,
                    unsigned newMode = 0666);

// The same with the whole content at hand.
bool ReplaceFileContents(const std::string& path, std::string_view content, unsigned newMode = 0666);

// While one lives on a thread, that thread's replaces are completed in
// groups, so the disk works on many files at once: each new file is written
// and its write to the disk started, and WriteReplacing returns true once it
// is queued; every 16 files, and at Commit, the queued files are synced and
// renamed over theirs, and Commit then syncs their folders. A full group is
// synced and renamed on a thread of its own while the next one is written
// (one group at a time). A file counts as replaced only after Commit; a crash
// before leaves each file old or wholly new, never half-written. A queued
// file is not read again before its commit. For writers of many files at
// once (tags of a whole selection).
class ReplaceBatch {
public:
    ReplaceBatch();
    ~ReplaceBatch(); // commits what is still queued
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    // Completes every queued replace; the paths, as given to WriteReplacing,
    // of the replaces that failed since the last Commit (their files as they were).
    std::vector<std::string> Commit();

    struct Queued {
        int fd;
        std::string path, temp, target;
        bool named; // temp exists; else the file has no name until its commit
    };

    // What completing a group did.
    struct Completed {
        std::vector<std::string> failed;  // paths whose files stay as they were
        std::vector<std::string> folders; // of the files renamed, one a file (Take keeps each once)
    };

private:
    friend bool WriteReplacing(const std::string&, const std::function<bool(int, const std::string&)>&, unsigned);
    void Queue(Queued file);
    void Collect(); // waits for the group being completed, if any
    void Take(const Completed& done);

    ReplaceBatch* m_outer;
    std::vector<Queued> m_queued;
    // The previous group, synced and renamed on m_completer while the next is written.
    std::vector<Queued> m_completing;
    Completed m_completed;
    std::thread m_completer;
    std::vector<std::string> m_folders; // of the files renamed since the last Commit
    std::vector<std::string> m_failed;
};

// Writes all bytes to fd, retrying short writes.
bool WriteAllTo(int fd, const void* data, std::size_t size);

// The file that a save of path replaces: path itself, or the end of its chain
// of symbolic links. False for a dangling link or a loop.
bool SaveTarget(const std::string& path, std::string& target);

// Removes the temporary files of processes that are gone from folder.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace qlwin
