/*
 * Keeps the undo steps of one photo as snapshot blocks written one after another into a single
 * file in the temporary folder, while the steps' names, places and turns are held in memory in
 * groups of same-named steps. Push encodes the image, and AddStep writes its block at the write
 * position and records it; GoToStep, Undo and Redo read a block back into the image. A failed
 * write resets the whole history through Fail and warns the user once. SetWindowCalls installs the
 * window calls for all histories, and the first Reset also sweeps away the files of editors no
 * longer running.
 */
#include "editor/shell/UndoHistory.h"

#include "editor/shell/SnapshotCodec.h"
#include "platform/win/FileFind.h"
#include "platform/win/Folders.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

namespace {

// Shared by every UndoHistory; a null member makes its call be skipped.
HistoryWindowCalls g_windowCalls;

constexpr UINT kRedrawFlags = 0x0001 | 0x0004 | 0x0100; // RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW
constexpr UINT kWarningBox = 0x00000030;                 // MB_OK | MB_ICONWARNING
constexpr const char* kUndoOffText =
    "The undo history could not be written to the temporary folder, so undo is off: "
    "the changes made so far cannot be undone.";
constexpr const char* kUndoOffCaption = "Quillo";

// Our history files: "qlhistory", the day, hour, minute and second, then the
// editor's process id and a number unique in that process.
bool ParseHistoryName(const char* name, long* pid)
{
    static const char kStem[] = "qlhistory";
    // sizeof kStem - 1 is 9, the stem without its terminating zero.
    if (std::strncmp(name, kStem, sizeof kStem - 1) != 0)
        return false;
    const char* p = name + sizeof kStem - 1;
    // Needs at least one digit and takes every digit that follows. Once v reaches 100000000,
    // further digits are passed over but not added, so a long run cannot overflow.
    auto digits = [&p](long* value) {
        if (*p < '0' || *p > '9')
            return false;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            if (v < 100000000)
                v = v * 10 + (*p - '0');
            ++p;
        }
        if (value)
            *value = v;
        return true;
    };
    // For example, "qlhistory1514305-4242-1.sav" gives one run for day and time, pid 4242 and
    // serial 1, and then the name must end in exactly ".sav".
    return digits(nullptr) && *p++ == '-' && digits(pid) && *p++ == '-' && digits(nullptr) &&
           std::strcmp(p, ".sav") == 0;
}

bool ProcessRuns(long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only tests whether the process exists. EPERM means it exists under another user, so
    // its file stays. A pid of 0 or below would address process groups, which is why such pids are
    // refused above.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

void SweepStaleHistoryFiles(const char* folder)
{
    // The pattern is wider than the stem; ParseHistoryName narrows it, and other matching files
    // are left alone.
    const std::string pattern = std::string(folder) + "ql*.sav";
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        long pid = 0;
        // continue in a do-while jumps to the condition, so FindNextFile still moves on.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // This process's own files survive, since its pid runs.
        if (ParseHistoryName(data.cFileName, &pid) && !ProcessRuns(pid))
            std::remove((std::string(folder) + data.cFileName).c_str());
    } while (FindNextFile(find, &data));
    FindClose(find);
}

void UndoHistory::SetWindowCalls(const HistoryWindowCalls& calls)
{
    g_windowCalls = calls;
}

UndoHistory::~UndoHistory()
{
    // What Reset leaves behind, without naming a file for a history never used.
    if (m_path[0] != '\0')
        std::remove(m_path);
}

void UndoHistory::BuildFileName()
{
    // 400 bytes of folder leave at least 112 of m_path's 512 for the name. A longer temp path
    // leaves m_path empty, and WriteBlock then fails with ENAMETOOLONG.
    char folder[400]; // leaves room for the name in m_path
    const DWORD n = GetTempPath(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return;
    // Runs only when a history first gets its name.
    SweepStaleHistoryFiles(folder);
    // One counter for all histories, so two histories named in the same second still differ.
    static std::atomic<int> serial{0};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(m_path, sizeof m_path, "%s%s%d%d%d%d-%d-%d.sav", folder, "qlhistory", local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(::getpid()), ++serial);
}

void UndoHistory::Reset()
{
    // A queued block written after the remove would make WriteBlock create the file again.
    WaitForWrites();
    if (m_path[0] == '\0')
        BuildFileName();
    // The name is kept, so later resets reuse the same file.
    if (m_path[0] != '\0')
        std::remove(m_path);
    m_current = 0;
    m_count = 0;
    m_writePos = 0;
    m_groups.clear();
    m_refresh = FALSE;
    m_modified = FALSE;
    m_baseModified = FALSE;
    // m_failureShown is left as it is, so the Reset inside Fail does not re-arm the warning.
    m_shownAlpha.reset();
    m_turns = 0;
}

int UndoHistory::WriteBlock(std::unique_ptr<BYTE[]> data, DWORD length, LONGLONG* offset)
{
    if (m_path[0] == '\0') {
        m_writeError = ENAMETOOLONG;
        return 0;
    }
    // "r+b" keeps the blocks already written; "w+b" creates the file when it is absent. Writes go
    // to m_writePos rather than to the end, so after an undo they overwrite the blocks of the
    // steps that were cut.
    FILE* file = std::fopen(m_path, "r+b");
    if (!file)
        file = std::fopen(m_path, "w+b");
    if (!file) {
        m_writeError = errno;
        return 0;
    }
    bool ok = fseeko(file, m_writePos, SEEK_SET) == 0;
    if (ok) {
        *offset = ftello(file);
        ok = std::fwrite(data.get(), 1, length, file) == length;
    }
    if (ok)
        m_writePos = ftello(file);
    int error = ok ? 0 : errno;
    // A failed close counts, since flushing buffered data can fail, for example on a full disk.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        m_writeError = error ? error : EIO;
    return ok ? 1 : 0;
}

int UndoHistory::Fail(int error)
{
    // The photo shown stays as it is, and so do its alpha and turns.
    std::optional<KeptAlpha> shown = std::move(m_shownAlpha);
    const int turns = m_turns;
    // Reset clears the kept alpha and the turns, which are saved around it.
    Reset();
    m_shownAlpha = std::move(shown);
    m_turns = turns;
    // The image changed and what it was cannot be recovered from here.
    m_modified = TRUE;
    m_baseModified = TRUE;
    // Cleared again by the next successful write, so a later failure warns again.
    if (!m_failureShown) {
        m_failureShown = TRUE;
        // The folder and the system's reason, so a full disk or a folder
        // taken away can be mended.
        std::string folder = m_path;
        if (folder.empty()) {
            char temp[400] = {};
            GetTempPath(sizeof temp, temp);
            folder = temp;
        }
        // Keeps everything up to the last '/': "/tmp/qlhistory….sav" becomes "/tmp/". With no '/',
        // npos + 1 is 0 and the whole text is erased.
        folder.erase(folder.rfind('/') + 1);
        const std::string text = std::string(kUndoOffText) + "\n" + folder + "\n" + std::strerror(error);
        if (g_windowCalls.messageBox)
            g_windowCalls.messageBox(m_owner, text.c_str(), kUndoOffCaption, kWarningBox);
    }
    return 0;
}

void UndoHistory::CutFrom(int number)
{
    // Steps are kept in number order, so the first step at or past number cuts it and everything
    // after it. A group left empty is dropped: [[0],[1,2],[3]] cut from 2 becomes [[0],[1]].
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        std::vector<UndoStep>& steps = m_groups[g].steps;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].number < number)
                continue;
            steps.resize(i);
            m_groups.resize(steps.empty() ? g : g + 1);
            return;
        }
    }
}

void UndoHistory::KeepAlphaOf(CQLImage* image)
{
    if (!m_keepAlpha || !image)
        return;
    image->SetOwnAlpha(true);
    m_shownAlpha.emplace(image);
}

int UndoHistory::Push(CQLImage* image, const char* actionName, bool pixelsMoved, int turn)
{
    // The step shown is what image was made from: of its size, with its
    // pixels in place, image gets its alpha, which stays the one kept.
    const bool given = m_keepAlpha && !pixelsMoved && m_shownAlpha && m_shownAlpha->Into(image);
    if (given)
        image->SetOwnAlpha(true);
    // When the kept alpha was given, shown is null and KeepAlphaOf keeps the alpha already held.
    CQLImage* const shown = given ? nullptr : image;
    BYTE* block = nullptr;
    DWORD length = 0;
    // A failed encode passes a null block, which AddStep turns into Fail(ENOMEM); the turns and
    // StepShown still follow.
    if (!SnapshotCodec::Encode(image, &block, &length, m_keepAlpha))
        return PushSnapshot(nullptr, 0, actionName, shown, turn);
    return PushSnapshot(std::unique_ptr<BYTE[]>(block), length, actionName, shown, turn);
}

int UndoHistory::PushSnapshot(std::unique_ptr<BYTE[]> block, DWORD length, const char* actionName, CQLImage* shown,
                              int turn)
{
    // The photo changed whether or not the step could be kept.
    m_turns = (m_turns + turn) & 3;
    const int recorded = AddStep(std::move(block), length, actionName);
    KeepAlphaOf(shown);
    StepShown();
    return recorded;
}

int UndoHistory::AddStep(std::unique_ptr<BYTE[]> block, DWORD length, const char* actionName)
{
    // A one-shot notice, sent before the new step joins, with the last group's first step as it
    // stands.
    if (m_refresh) {
        m_refresh = FALSE;
        if (!m_groups.empty() && g_windowCalls.sendMessage)
            g_windowCalls.sendMessage(m_owner, WM_HISTORY_REFRESH, 1,
                                      reinterpret_cast<LPARAM>(&m_groups.back().steps.front()));
    }

    if (!block)
        return Fail(ENOMEM);
    LONGLONG offset = 0;
    m_writeError = 0;
    // m_writeError is cleared first, so after a failure it holds this write's error.
    if (!WriteBlock(std::move(block), length, &offset))
        return Fail(m_writeError ? m_writeError : EIO);
    m_failureShown = FALSE;

    UndoStep step{};
    std::snprintf(step.name, sizeof step.name, "%s", actionName ? actionName : "");
    step.offset = offset;
    step.length = static_cast<LONG>(length);
    // A step's number is its position, so while step n is shown m_current is n + 1.
    step.number = m_current;
    step.turns = m_turns;
    ++m_current;
    // For example, with count 5 and current 3 after two undos, the push gives number 3 and current
    // 4. CutFrom(3) then drops the old steps 3 and 4, and the count becomes 4.
    if (m_count < m_current) {
        m_count = m_current;
    } else {
        CutFrom(m_current - 1);
        m_count = m_current;
    }

    // Names are compared without regard to case. A name equal to the last step's name joins that
    // group, even a group that CutFrom has shortened.
    if (m_groups.empty() || strcasecmp(m_groups.back().steps.back().name, step.name) != 0) {
        UndoGroup group;
        group.steps.push_back(step);
        m_groups.push_back(std::move(group));
    } else {
        m_groups.back().steps.push_back(step);
    }

    if (g_windowCalls.redrawWindow)
        g_windowCalls.redrawWindow(m_owner, nullptr, nullptr, kRedrawFlags);
    // Only set here, once there are at least two groups; it is never cleared here.
    if (m_groups.size() > 1)
        m_modified = TRUE;
    return 1;
}

int UndoHistory::GoToStep(CQLImage* image, int n)
{
    m_refresh = FALSE;
    // Step n is already shown, so nothing is read.
    if (n == m_current - 1)
        return 1;
    const UndoStep* found = nullptr;
    for (const UndoGroup& group : m_groups)
        for (const UndoStep& step : group.steps)
            if (step.number == n)
                found = &step;
    if (!found || found->length < 0)
        return 0;

    WaitForWrites();
    FILE* file = std::fopen(m_path, "rb");
    if (!file)
        return 0;
    // A length of 0 still gets one byte, so a null block means only a failed allocation.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[found->length ? found->length : 1]);
    const DWORD length = static_cast<DWORD>(found->length);
    const bool read = block && fseeko(file, found->offset, SEEK_SET) == 0 &&
                      std::fread(block.get(), 1, length, file) == length;
    std::fclose(file);
    if (!read || !SnapshotCodec::Decode(image, block.get(), length))
        return 0;

    KeepAlphaOf(image);
    m_turns = found->turns;
    m_current = n + 1;
    // The next push writes just after this block, over the redo steps' blocks, and that same push
    // cuts their entries.
    m_writePos = found->offset + found->length;
    // Step 0 counts as unmodified only while it is still the photo as opened.
    m_modified = (n != 0 || m_baseModified) ? TRUE : FALSE;
    StepShown();
    return 1;
}

int UndoHistory::Undo(CQLImage* image)
{
    // CanUndo needs m_current above 1, so undo never goes past step 0; m_current - 2 is the step
    // before the one shown.
    return CanUndo() ? GoToStep(image, m_current - 2) : 0;
}

int UndoHistory::Redo(CQLImage* image)
{
    // m_current is the number of the step after the one shown.
    return CanRedo() ? GoToStep(image, m_current) : 0;
}

void UndoHistory::BuildList(std::vector<HistoryListEntry>& list, int* currentIndex)
{
    list.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        UndoGroup& group = m_groups[g];
        const int index = static_cast<int>(g);
        // Groups of sizes 1 and 3, the second expanded, give 5 rows: one single, one head and
        // three steps.
        if (group.steps.size() == 1) {
            list.push_back({kHistorySingle, &group.steps[0], index, &group});
        } else if (!group.expanded) {
            list.push_back({kHistoryCollapsed, &group.steps.back(), index, &group});
        } else {
            list.push_back({kHistoryGroupHead, &group.steps.back(), index, &group});
            for (const UndoStep& step : group.steps)
                list.push_back({kHistoryGroupStep, &step, index, &group});
        }
    }
    if (currentIndex)
        *currentIndex = m_current - 1;
}

char* UndoHistory::GetActionText(int size, char* buffer) const
{
    // With no room at all, the buffer is returned untouched.
    if (size <= 0)
        return buffer;
    buffer[0] = '\0';
    std::size_t used = 0;
    for (const UndoGroup& group : m_groups) {
        for (const UndoStep& step : group.steps) {
            // Stops at the first step that is not applied.
            if (step.number >= m_current)
                return buffer;
            const std::size_t len = std::strlen(step.name);
            if (len == 0)
                continue;
            // Room is needed for the name, its comma and the terminator, and the text ends at the
            // first name that does not fit. With size 10, "Crop" gives "Crop," (5 bytes); a
            // following "Turn" needs 4 + 5 + 2 = 11 and ends the text.
            if (len + used + 2 > static_cast<std::size_t>(size))
                return buffer;
            std::memcpy(buffer + used, step.name, len);
            used += len;
            buffer[used++] = ',';
            buffer[used] = '\0';
        }
    }
    return buffer;
}
