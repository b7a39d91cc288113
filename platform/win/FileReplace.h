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

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace qlwin {

// writer fills the temporary file through fd (it must not close it) or by
// opening tempPath again (its name under /proc when it has none); it returns
// false on failure. False (errno set where the system gave a reason), leaving
// path as it was, when anything fails. A new file gets newMode less the umask.
bool WriteReplacing(const std::string& path, const std::function<bool(int fd, const std::string& tempPath)>& writer,
                    unsigned newMode = 0666);

// The same with the whole content at hand.
bool ReplaceFileContents(const std::string& path, std::string_view content, unsigned newMode = 0666);

// While one lives on a thread, that thread's replaces are completed by a
// thread of the batch's own, so the disk works on many files at once: each new
// file is written and its write to the disk started, and WriteReplacing
// returns true once it is queued; once more than 16 files are queued, the
// oldest ones are synced and renamed over theirs, one after another, while the
// writer goes on (it waits only when 64 are queued); a second thread of the
// batch's closes the files they replaced (up to 16 held for it), as freeing
// their space waits on the disk too; at Commit the rest are completed and
// closed, and Commit then syncs their folders. A file counts as replaced only
// after Commit; a crash before leaves each file old or wholly new, never
// half-written. A queued file is not read again before its commit. For
// writers of many files at once (tags of a whole selection).
class ReplaceBatch {
public:
    ReplaceBatch();
    ~ReplaceBatch(); // commits what is still queued
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    // Completes every queued replace; the paths, as given to WriteReplacing,
    // of the replaces that failed since the last Commit (their files as they
    // were), and into errors, when given, the system's error of each.
    std::vector<std::string> Commit(std::vector<int>* errors = nullptr);

    struct Queued {
        int fd;
        std::string path, temp, target;
        bool named; // temp exists; else the file has no name until its commit
    };

private:
    friend bool WriteReplacing(const std::string&, const std::function<bool(int, const std::string&)>&, unsigned);
    void Queue(Queued file);
    void Complete(Queued& file); // syncs and renames it; records the outcome
    // Without the completer: the oldest completed on this thread until keep remain.
    void CompleteOldestHere(std::unique_lock<std::mutex>& lock, std::size_t keep);
    void Run();                  // the completer's loop
    void Release();              // the releaser's loop

    ReplaceBatch* m_outer;
    std::mutex m_mutex;
    std::condition_variable m_work;  // to the completer: more queued, a commit, or the end
    std::condition_variable m_room;  // to the writer: one completed
    std::deque<Queued> m_queued;     // oldest first
    int m_completing = 0;            // taken by the completer, not yet done
    bool m_draining = false;         // a commit waits for every queued file
    bool m_ending = false;
    std::thread m_completer;
    std::condition_variable m_release; // to the releaser: a replaced file to close, or the end
    std::deque<int> m_released;        // replaced files, held open until the releaser closes them
    int m_releasing = 0;
    std::thread m_releaser;
    std::vector<std::string> m_folders; // of the files renamed since the last Commit
    std::vector<std::string> m_failed;
    std::vector<int> m_failedErrors;
};

// Writes all bytes to fd, retrying short writes.
bool WriteAllTo(int fd, const void* data, std::size_t size);

// The file that a save of path replaces: path itself, or the end of its chain
// of symbolic links. False for a dangling link or a loop.
bool SaveTarget(const std::string& path, std::string& target);

// Removes from folder the regular files of this user that ownerOf names a
// process of ("" is the current folder), when that process is gone.
void RemoveLeftoversOfGoneProcesses(const std::string& folder, const std::function<pid_t(std::string_view)>& ownerOf);

// Removes the temporary files of processes that are gone from folder.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace qlwin
