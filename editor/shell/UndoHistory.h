// The undo steps of the open photo: for each step the action's name and the
// place of its snapshot in one history file in the temporary folder. Steps
// with the same name in a row form a group, shown as one row of the history
// bar that can be expanded.
#pragma once

#include "algorithms/EffectAlgorithm.h"
#include "imagecore/QLImage.h"
#include "platform/win/WinTypes.h"

#include <memory>
#include <optional>
#include <vector>

struct UndoStep {
    char name[256];
    LONGLONG offset; // of the snapshot block in the history file
    LONG length;     // of the block
    LONG number;     // from 0
    int turns;       // quarter turns clockwise of its pixels from the photo as opened
};

struct UndoGroup {
    std::vector<UndoStep> steps;
    BOOL expanded = FALSE; // set by the history bar
};

// One row of the history bar's list.
enum : int {
    kHistoryGroupHead = 0, // an expanded group, pointing at its last step; its steps follow
    kHistoryCollapsed = 1, // a collapsed group of several steps, pointing at its last step
    kHistorySingle = 2,    // a group of one step
    kHistoryGroupStep = 3, // one step of an expanded group
};

struct HistoryListEntry {
    int kind;
    const UndoStep* step;
    int groupIndex;
    UndoGroup* group;
};

// The history bar's refresh notice: wParam 1, lParam the first step of the
// last group.
inline constexpr UINT WM_HISTORY_REFRESH = 0x0400 + 723;

// Push's word for a step whose pixels moved: its alpha moved with them.
inline constexpr bool kPixelsMoved = true;
// The same word for a step that made the alpha itself (paint strokes,
// objects placed over the photo).
inline constexpr bool kAlphaMade = true;

// The window functions the history calls on its owner; the window layer
// installs them, and without them the history runs headless.
struct HistoryWindowCalls {
    LRESULT (*sendMessage)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    BOOL (*redrawWindow)(HWND, const RECT*, HRGN, UINT) = nullptr;
    int (*messageBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;
};

class UndoHistory {
public:
    UndoHistory() = default;
    // Removes the history file.
    virtual ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Writes a snapshot block at the write position; 1, or 0 on failure.
    virtual int WriteBlock(std::unique_ptr<BYTE[]> data, DWORD length, LONGLONG* offset);

    // Deletes the history file and forgets every step. The first call names
    // the file, after removing history files that no running editor holds.
    void Reset();
    // Records the image as a new step. 0 after a failure: the history is
    // reset, undo is off for what came before, the photo stays marked
    // modified and the user is told once. While the photo's transparency is
    // its own, an image of the size of the step shown first gets that step's
    // alpha back, unless pixelsMoved (a warp or a turn; or kAlphaMade, paint
    // strokes and placed objects): dialogs and plug-ins leave scratch in the
    // fourth byte of their results.
    // turn: the quarter turns clockwise the step made (3 for one anticlockwise).
    int Push(CQLImage* image, const char* actionName, bool pixelsMoved = false, int turn = 0);
    // The same with the image's snapshot block already made (SnapshotCodec),
    // so that the encoding can run away from the interface thread; shown is
    // the image the block holds, as the photo now shows it.
    int PushSnapshot(std::unique_ptr<BYTE[]> block, DWORD length, const char* actionName, CQLImage* shown,
                     int turn = 0);
    // Snapshots hold the alpha plane too: the photo's transparency is its own.
    BOOL m_keepAlpha = FALSE;
    int Undo(CQLImage* image);
    int Redo(CQLImage* image);
    BOOL CanUndo() const { return m_current > 1; }
    BOOL CanRedo() const { return m_current < m_count; }
    // Shows step n; 0 (image and position unchanged) when it cannot be read.
    int GoToStep(CQLImage* image, int n);
    int GetCurrent() const { return m_current; }
    // Quarter turns clockwise (0 to 3) of the photo shown from the photo as
    // opened, made by the steps' turns.
    int GetTurns() const { return m_turns; }
    int GetCount() const { return m_count; }
    void SetRefreshFlag() { m_refresh = TRUE; }
    void BuildList(std::vector<HistoryListEntry>& list, int* currentIndex);
    // The names of the applied steps, each followed by a comma.
    char* GetActionText(int size, char* buffer) const;
    void SetOwner(HWND owner) { m_owner = owner; }
    HWND GetOwner() const { return m_owner; }

    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified) { m_modified = modified; }
    const std::vector<UndoGroup>& GetGroups() const { return m_groups; }
    UndoGroup* GetGroup(int index) { return &m_groups[index]; }
    // Empty until the first reset.
    const char* GetFilePath() const { return m_path; }

    static void SetWindowCalls(const HistoryWindowCalls& calls);
    // Called after every step pushed and every step gone to, once the photo
    // holds it, so that whatever shows the photo follows; none by default.
    using StepShownCall = void (*)(void* context);
    void SetStepShown(StepShownCall call, void* context)
    {
        m_stepShown = call;
        m_stepShownContext = context;
    }
    void* GetStepShownContext() const { return m_stepShownContext; }

protected:
    // Returns when every queued block is in the file.
    virtual void WaitForWrites() {}

    LONGLONG m_writePos = 0;
    char m_path[512] = {};
    // errno of the last write that failed, for the message that tells why.
    int m_writeError = 0;

private:
    void BuildFileName();
    int Fail(int error);
    void CutFrom(int number);
    // The alpha of the image now shown, when the photo's transparency is its own.
    void KeepAlphaOf(CQLImage* image);
    int AddStep(std::unique_ptr<BYTE[]> block, DWORD length, const char* actionName);
    void StepShown() const
    {
        if (m_stepShown)
            m_stepShown(m_stepShownContext);
    }

    HWND m_owner = nullptr;
    StepShownCall m_stepShown = nullptr;
    void* m_stepShownContext = nullptr;
    std::vector<UndoGroup> m_groups;
    int m_current = 0;
    int m_count = 0;
    BOOL m_refresh = FALSE;
    BOOL m_modified = FALSE;
    // Step 0 no longer is the photo as opened: a push failed since.
    BOOL m_baseModified = FALSE;
    BOOL m_failureShown = FALSE;
    // The own alpha of the step shown: what the next step was made from.
    // Only given Into images: the image it was taken from may be gone.
    std::optional<KeptAlpha> m_shownAlpha;
    int m_turns = 0;
};

// Removes the history files in folder whose editor no longer runs.
void SweepStaleHistoryFiles(const char* folder);
