// Save back killed: the editor, run as a process of its own, is killed
// (SIGKILL) just before each step it takes on the photo's folder while it
// saves a large photo back, and each time the photo's name holds the old file
// exactly or the whole new one with its EXIF and XMP, and nothing else of the
// user's changed. Every step of the save is found by stopping the editor at
// each call that changes a file (a seccomp filter of its own, traced from
// here), so no kill depends on timing.
#include "editor/shell/ExifInfo.h"
#include "editor/shell/SaveModeDlg.h"
#include "imagecore/QLImage.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A camera's size, yet small enough for a sanitizer build.
constexpr int kCameraWidth = 2400, kCameraHeight = 1600;
// The editor's exit code when this system lets no process trace it.
constexpr int kNoTracing = 77;

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

// A call that changes a file or a folder: which of its arguments is the file
// written (-1: none), and which name the entries it adds or removes, each a
// folder (-1: the working folder) and a path (-1: none).
struct FileCall {
    long nr;
    const char* name;
    int fd;
    int dir1, path1, dir2, path2;
    int openFlags; // an open changes nothing unless it may write
};

const FileCall kFileCalls[] = {
    {SYS_openat, "openat", -1, 0, 1, -1, -1, 2},
    {SYS_openat2, "openat2", -1, 0, 1, -1, -1, -1},
    {SYS_write, "write", 0, -1, -1, -1, -1, -1},
    {SYS_pwrite64, "pwrite64", 0, -1, -1, -1, -1, -1},
    {SYS_writev, "writev", 0, -1, -1, -1, -1, -1},
    {SYS_pwritev, "pwritev", 0, -1, -1, -1, -1, -1},
    {SYS_pwritev2, "pwritev2", 0, -1, -1, -1, -1, -1},
    {SYS_sendfile, "sendfile", 0, -1, -1, -1, -1, -1},
    {SYS_copy_file_range, "copy_file_range", 2, -1, -1, -1, -1, -1},
    {SYS_ftruncate, "ftruncate", 0, -1, -1, -1, -1, -1},
    {SYS_fallocate, "fallocate", 0, -1, -1, -1, -1, -1},
    {SYS_fsync, "fsync", 0, -1, -1, -1, -1, -1},
    {SYS_fdatasync, "fdatasync", 0, -1, -1, -1, -1, -1},
    {SYS_sync_file_range, "sync_file_range", 0, -1, -1, -1, -1, -1},
    {SYS_fchmod, "fchmod", 0, -1, -1, -1, -1, -1},
    {SYS_fchown, "fchown", 0, -1, -1, -1, -1, -1},
    {SYS_truncate, "truncate", -1, -1, 0, -1, -1, -1},
    {SYS_renameat2, "renameat2", -1, 0, 1, 2, 3, -1},
    {SYS_linkat, "linkat", -1, 2, 3, -1, -1, -1},
    {SYS_unlinkat, "unlinkat", -1, 0, 1, -1, -1, -1},
    {SYS_symlinkat, "symlinkat", -1, 1, 2, -1, -1, -1},
    {SYS_mkdirat, "mkdirat", -1, 0, 1, -1, -1, -1},
    {SYS_fchmodat, "fchmodat", -1, 0, 1, -1, -1, -1},
    {SYS_fchownat, "fchownat", -1, 0, 1, -1, -1, -1},
#ifdef SYS_renameat
    {SYS_renameat, "renameat", -1, 0, 1, 2, 3, -1},
#endif
#ifdef SYS_open
    {SYS_open, "open", -1, -1, 0, -1, -1, 1},
    {SYS_creat, "creat", -1, -1, 0, -1, -1, -1},
    {SYS_rename, "rename", -1, -1, 0, -1, 1, -1},
    {SYS_link, "link", -1, -1, 1, -1, -1, -1},
    {SYS_unlink, "unlink", -1, -1, 0, -1, -1, -1},
    {SYS_symlink, "symlink", -1, -1, 1, -1, -1, -1},
    {SYS_mkdir, "mkdir", -1, -1, 0, -1, -1, -1},
    {SYS_rmdir, "rmdir", -1, -1, 0, -1, -1, -1},
    {SYS_chmod, "chmod", -1, -1, 0, -1, -1, -1},
#endif
};

// From here on every thread of this process stops for its tracer at each
// call above; false when the system refuses the filter.
bool StopAtFileCalls()
{
    std::vector<sock_filter> code = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const FileCall& call : kFileCalls) {
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.nr), 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

std::string LinkText(const std::string& link)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), text, sizeof text - 1);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// A string of the stopped thread's memory, read up to its end or PATH_MAX.
std::string StringAt(pid_t tid, unsigned long long address)
{
    const int mem = ::open(("/proc/" + std::to_string(tid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    while (mem >= 0 && address && text.size() < PATH_MAX) {
        char chunk[256]; // never past a page's end, where the next may be unmapped
        const std::size_t size = std::min<std::size_t>(sizeof chunk, 4096 - address % 4096);
        const ssize_t n = ::pread(mem, chunk, size, static_cast<off_t>(address));
        if (n <= 0)
            break;
        const char* end = static_cast<const char*>(std::memchr(chunk, 0, static_cast<std::size_t>(n)));
        text.append(chunk, end ? static_cast<std::size_t>(end - chunk) : static_cast<std::size_t>(n));
        if (end)
            break;
        address += static_cast<unsigned long long>(n);
    }
    if (mem >= 0)
        ::close(mem);
    return text;
}

// Failures of the running case so far.
int FailedParts()
{
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failed += result->GetTestPartResult(i).failed();
    return failed;
}

// Runs work (the editor's life) in a child process, traced from the moment
// work calls StopAtFileCalls at each call that changes a file in the folders.
class TracedEditor {
public:
    explicit TracedEditor(std::vector<std::string> folders) : m_folders(std::move(folders)) {}

    // What a run did: the steps it took in the folders, in order, and how it ended.
    struct Run {
        pid_t pid = -1;
        std::vector<std::string> steps;
        bool killed = false;
        int exitCode = -1;
    };

    // Kills the editor just before its step killAt (-1: never); its exit
    // code is 0 when work succeeded.
    Run Trace(const std::function<void()>& work, int killAt)
    {
        Run run;
        run.pid = m_pid = ::fork();
        if (run.pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                journey::ExitChild(kNoTracing, "this system lets no process trace the editor");
            ::raise(SIGSTOP);
            const int failed = FailedParts();
            work();
            journey::ExitChild(FailedParts() > failed ? 1 : 0,
                               FailedParts() > failed ? "the editor's work failed" : "the editor's work held");
        }
        int status = 0;
        if (run.pid < 0 || ::waitpid(run.pid, &status, 0) != run.pid) {
            ADD_FAILURE() << "the editor's process did not start: " << std::strerror(errno);
            return run;
        }
        if (!WIFSTOPPED(status)) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return run;
        }
        ::ptrace(PTRACE_SETOPTIONS, run.pid, nullptr,
                 PTRACE_O_TRACESECCOMP | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
        ::ptrace(PTRACE_CONT, run.pid, nullptr, nullptr);
        for (;;) {
            const pid_t tid = ::waitpid(-1, &status, __WALL);
            if (tid < 0) {
                if (errno == EINTR)
                    continue;
                ADD_FAILURE() << "lost the editor's process: " << std::strerror(errno);
                return run;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                if (tid != run.pid)
                    continue; // one of its threads
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return run;
            }
            if (!WIFSTOPPED(status) || run.killed)
                continue;
            int signal = 0;
            if (status >> 8 == (SIGTRAP | PTRACE_EVENT_SECCOMP << 8)) {
                const std::string step = StepAt(tid);
                if (!step.empty() && static_cast<int>(run.steps.size()) == killAt) {
                    ::kill(run.pid, SIGKILL);
                    run.killed = true;
                    continue;
                }
                if (!step.empty())
                    run.steps.push_back(step);
            } else if (status >> 16 == 0 && WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) {
                signal = WSTOPSIG(status); // the program's own, passed on
            }
            ::ptrace(PTRACE_CONT, tid, nullptr, signal);
        }
    }

private:
    bool InFolders(const std::string& path) const
    {
        for (const std::string& folder : m_folders)
            if (path.rfind(folder, 0) == 0 || path + "/" == folder)
                return true;
        return false;
    }

    // A path as every run names it: its folder, an unnamed file's number and
    // the process id and count in a temporary's name left out.
    std::string Plain(std::string path) const
    {
        if (std::find(m_folders.begin(), m_folders.end(), path + "/") != m_folders.end())
            return "(folder)";
        path = path.substr(path.find_last_of('/') + 1);
        if (path.starts_with('#') && path.ends_with(" (deleted)"))
            return "(unnamed file)";
        const std::string pid = ".ql" + std::to_string(m_pid) + "-";
        if (const std::size_t at = path.find(pid); at != std::string::npos && path.ends_with(".tmp"))
            path.replace(at, path.size() - at, ".ql<editor>.tmp");
        return path;
    }

    // The path of a call's name argument, made whole as the thread sees it.
    std::string PathOf(pid_t tid, const std::uint64_t* args, int dir, int path) const
    {
        std::string name = StringAt(tid, args[path]);
        if (name.empty() || name[0] == '/')
            return name;
        const std::string proc = "/proc/" + std::to_string(tid);
        const int dirfd = dir < 0 ? AT_FDCWD : static_cast<int>(args[dir]);
        return LinkText(dirfd == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(dirfd)) + "/" + name;
    }

    // "rename <path>" when the thread stopped at a call that changes a file
    // in the folders; empty for any other.
    std::string StepAt(pid_t tid) const
    {
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_SECCOMP)
            return {};
        const std::uint64_t* args = info.seccomp.args;
        for (const FileCall& call : kFileCalls) {
            if (static_cast<unsigned long long>(call.nr) != info.seccomp.nr)
                continue;
            if (call.openFlags >= 0 && (args[call.openFlags] & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) == 0)
                return {};
            std::string changed;
            if (call.fd >= 0) {
                changed = LinkText("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(args[call.fd]));
            } else {
                changed = PathOf(tid, args, call.dir1, call.path1);
                if (!InFolders(changed) && call.path2 >= 0)
                    changed = PathOf(tid, args, call.dir2, call.path2);
            }
            return InFolders(changed) ? std::string(call.name) + " " + Plain(changed) : std::string();
        }
        return {};
    }

    std::vector<std::string> m_folders; // each ends with '/'
    pid_t m_pid = -1;                   // the editor's process
};

// A photo folder's files, each name with its bytes.
using FolderFiles = std::map<std::string, std::vector<BYTE>>;

FolderFiles WithPhoto(FolderFiles files, const std::vector<BYTE>& photo)
{
    files["harbour.jpg"] = photo;
    return files;
}

FolderFiles FilesIn(const std::string& folder)
{
    FolderFiles files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = exiftest::FileBytes(entry.path().string());
    return files;
}

void PutBack(const std::string& folder, const FolderFiles& files)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (!files.count(entry.path().filename().string()))
            fs::remove(entry.path());
    for (const auto& [name, bytes] : files)
        exiftest::WriteBytes(folder + name, bytes);
}

// An APP1 block of XMP with the photo's title.
std::vector<BYTE> XmpBlock()
{
    const std::string body =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour "
        "at dawn</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const std::size_t length = 2 + body.size();
    std::vector<BYTE> block = {0xFF, 0xE1, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// A camera photo of kCameraWidth x kCameraHeight with texture, a camera's EXIF and an
// XMP title, as the codec writes JPEGs.
std::string LargePhoto(const std::string& path)
{
    // The EXIF block of a small camera photo, moved onto the large one; made
    // elsewhere, as a save into the folder by this process would clear it of
    // temporaries once and for all.
    const std::string small = fs::temp_directory_path().string() + "/camera.jpg";
    exiftest::JpegWithExif(small, {exiftest::Text(271, "Maker"), exiftest::Text(272, "Model X"),
                                   exiftest::Text(306, "2024:05:01 06:30:00"),
                                   exiftest::Rational(282, 72, 1), exiftest::Rational(283, 72, 1)});
    const std::vector<BYTE> smallBytes = exiftest::FileBytes(small);
    fs::remove(small);
    const std::size_t exifAt = 4 + (std::size_t{smallBytes[4]} << 8 | smallBytes[5]);
    const std::size_t exifEnd = exifAt + 2 + (std::size_t{smallBytes[exifAt + 2]} << 8 | smallBytes[exifAt + 3]);

    CQLImage image;
    image.Create(kCameraWidth, kCameraHeight);
    for (int y = 0; y < kCameraHeight; ++y) {
        BYTE* p = image.GetBuffer(0, y);
        for (int x = 0; x < kCameraWidth; ++x, p += 4) {
            p[0] = static_cast<BYTE>(x / 12 + (y & 15));
            p[1] = static_cast<BYTE>(y / 8 + (x & 7) * 3);
            p[2] = static_cast<BYTE>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    std::string coded;
    EXPECT_TRUE(CQLImageCodec().SaveToMem(coded, &image, QL_FILE_JPEG, 90, 72));
    std::vector<BYTE> file(coded.begin(), coded.end());
    std::vector<BYTE> blocks(smallBytes.begin() + static_cast<long>(exifAt),
                             smallBytes.begin() + static_cast<long>(exifEnd));
    const std::vector<BYTE> xmp = XmpBlock();
    blocks.insert(blocks.end(), xmp.begin(), xmp.end());
    EXPECT_EQ(file[3], 0xE0) << "the codec's JPEG starts with its APP0";
    file.insert(file.begin() + 4 + (std::size_t{file[4]} << 8 | file[5]), blocks.begin(), blocks.end());
    exiftest::WriteBytes(path, file);
    return path;
}

class EditorSaveKillJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kArch)
            GTEST_SKIP() << "no system call filter written for this processor";
        m_photos = m_journey.Home() + "photos/";
        fs::create_directories(m_photos);
    }

    bool EditPhoto(const std::string& photo)
    {
        return editorjourney::StartEditor(m_journey, {photo}) && m_journey.Menu(editorjourney::kFlipHorizontally);
    }

    // Save back, as the user chooses it and confirms it.
    void SaveBack()
    {
        editorjourney::AnswerSaveBack(m_journey);
        ASSERT_TRUE(m_journey.Menu(editorjourney::kSaveCommand));
        m_journey.ExpectAllAnswered();
    }

    // The photo as a whole save writes it: all its pixels, flipped, at its
    // size, its EXIF read back and its XMP block carried byte for byte.
    void ExpectWholeNewPhoto(const std::string& path)
    {
        CQLImage loaded;
        ASSERT_TRUE(CQLImageCodec().LoadFile(path.c_str(), &loaded));
        UINT w = 0, h = 0;
        loaded.GetSize(&w, &h);
        EXPECT_EQ(w, static_cast<UINT>(kCameraWidth));
        EXPECT_EQ(h, static_cast<UINT>(kCameraHeight));
        // Coded anew, each row near the old photo's, flipped; a file cut
        // short shows grey rows.
        CQLImage opened;
        ASSERT_TRUE(CQLImageCodec().LoadFile((m_photos + "beach.jpg").c_str(), &opened));
        int worstRow = 0;
        for (int y = 0; y < kCameraHeight && w == static_cast<UINT>(kCameraWidth) && h == static_cast<UINT>(kCameraHeight); ++y) {
            int difference = 0;
            const BYTE* saved = loaded.GetBuffer(0, y);
            const BYTE* was = opened.GetBuffer(0, y);
            for (int x = 0; x < kCameraWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    difference += std::abs(saved[x * 4 + c] - was[(kCameraWidth - 1 - x) * 4 + c]);
            worstRow = std::max(worstRow, difference / (kCameraWidth * 3));
        }
        EXPECT_LT(worstRow, 8) << "a row of the photo differs from the one opened, flipped";
        ExifInfo exif;
        EXPECT_NE(exif.ReadFromFile(path.c_str()), 0);
        EXPECT_STREQ(exif.GetFields().model, "Model X");
        const std::vector<BYTE> bytes = exiftest::FileBytes(path);
        const std::vector<BYTE> xmp = XmpBlock();
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), xmp.begin(), xmp.end()), bytes.end())
            << "the XMP block is gone";
    }

    journey::Journey m_journey;
    std::string m_photos;
};

// Killed before each step of a Save back, the photo is the old one or the
// whole new one with its metadata, the other files are untouched, and what a
// kill leaves is a hidden temporary that the next save into the folder removes.
TEST_F(EditorSaveKillJourney, KilledAtEveryStepOfSaveBackLeavesTheOldPhotoOrTheWholeNewOne)
{
    const std::string photo = LargePhoto(m_photos + "harbour.jpg");
    exiftest::WriteBytes(m_photos + "beach.jpg", exiftest::FileBytes(photo));
    exiftest::WriteBytes(m_photos + "notes.txt", {'k', 'e', 'e', 'p'});
    const FolderFiles before = FilesIn(m_photos);
    const std::vector<BYTE>& old = before.at("harbour.jpg");
    TracedEditor editor({m_photos, fs::canonical(m_photos).string() + "/"});
    // The editor's whole life in the child: the photo opened and flipped,
    // then saved back.
    const auto saveBack = [&] {
        ASSERT_TRUE(EditPhoto(photo));
        if (!StopAtFileCalls())
            journey::ExitChild(kNoTracing, "this system refuses the editor a filter of its file calls");
        SaveBack();
    };

    // A whole save, its steps counted: the new photo, flipped, with its metadata.
    const TracedEditor::Run whole = editor.Trace(saveBack, -1);
    if (whole.exitCode == kNoTracing)
        GTEST_SKIP() << "this system lets no process trace another's calls";
    ASSERT_EQ(whole.exitCode, 0) << "the save itself failed";
    ASSERT_GE(whole.steps.size(), 2u) << ::testing::PrintToString(whole.steps);
    const std::vector<BYTE> saved = exiftest::FileBytes(photo);
    ExpectWholeNewPhoto(photo);
    EXPECT_TRUE(FilesIn(m_photos) == WithPhoto(before, saved)) << "a whole save leaves nothing beside the photo";

    // Killed before each step in turn.
    std::vector<std::string> outcomes;
    FolderFiles leftovers;
    for (int step = 0; step < static_cast<int>(whole.steps.size()); ++step) {
        SCOPED_TRACE("killed before " + whole.steps[step]);
        PutBack(m_photos, before);
        const TracedEditor::Run run = editor.Trace(saveBack, step);
        ASSERT_TRUE(run.killed) << "the save took other steps: " << ::testing::PrintToString(run.steps);
        ASSERT_EQ(run.steps, std::vector<std::string>(whole.steps.begin(), whole.steps.begin() + step));
        FolderFiles after = FilesIn(m_photos);
        const std::vector<BYTE>& now = after["harbour.jpg"];
        outcomes.push_back(now == old ? "old" : now == saved ? "new" : "neither");
        if (outcomes.back() == "neither") {
            ADD_FAILURE() << "the photo is neither the old one nor the new one a whole save writes";
            ExpectWholeNewPhoto(photo); // says what is wrong with it
        }
        // A hidden temporary of the killed editor may remain; nothing else changes.
        const std::string temporary = ".harbour.jpg.ql" + std::to_string(run.pid) + "-";
        std::erase_if(after, [&](const auto& file) {
            const bool left = file.first.starts_with(temporary) && file.first.ends_with(".tmp");
            if (left)
                leftovers.insert(file);
            return left;
        });
        EXPECT_TRUE(after == WithPhoto(before, now)) << "files of the folder changed or appeared";
    }
    // Replaced once: the old photo up to one step, the new one from it on.
    EXPECT_EQ(outcomes.front(), "old");
    EXPECT_EQ(outcomes.back(), "new") << ::testing::PrintToString(whole.steps);
    EXPECT_TRUE(std::is_partitioned(outcomes.begin(), outcomes.end(), [](const std::string& o) { return o == "old"; }))
        << ::testing::PrintToString(outcomes);

    // What the kills left goes at the next save into the folder.
    PutBack(m_photos, before);
    for (const auto& [name, bytes] : leftovers)
        exiftest::WriteBytes(m_photos + name, bytes);
    ASSERT_TRUE(EditPhoto(photo));
    SaveBack();
    EXPECT_TRUE(FilesIn(m_photos) == WithPhoto(before, saved)) << "left in the folder after the next save";
    m_journey.Close();
}

}  // namespace
