/*
 * Tests the undo history twice, through a bool parameter: once with the history that writes its
 * file directly and once with the one whose writer runs on its own thread. Each test points TMPDIR
 * at a fresh folder so the history's file lands there, and routes the history's window calls
 * (send, redraw, message box) to recorders that only count and remember. Each step is an image
 * painted with one byte, so the step on show is read from a single pixel. A table of scripts
 * drives pushes, undos and redos; further tests cover return values, the modified flag, action
 * text, the history list, the bar notice, failed writes, quarter turns, file naming and alpha; a
 * last test checks the sweep of files left by ended processes.
 */
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UndoHistory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window calls recorded instead of reaching a window.
struct Recorded {
    int sends = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int redraws = 0;
    int boxes = 0;
} g_calls;

// Counts every send but keeps only the last message's values, so a test reads the values of the
// most recent send.
LRESULT RecordSend(HWND, UINT msg, WPARAM w, LPARAM l)
{
    ++g_calls.sends;
    g_calls.message = msg;
    g_calls.wParam = w;
    g_calls.lParam = l;
    return 0;
}
BOOL RecordRedraw(HWND, const RECT*, HRGN, UINT)
{
    ++g_calls.redraws;
    return TRUE;
}
// Returns 1 without showing anything; the failed-write test counts these to see the failure
// reported just once.
int RecordBox(HWND, LPCSTR, LPCSTR, UINT)
{
    ++g_calls.boxes;
    return 1;
}

// A 3 x 2 image whose every byte is v, so a step is known by one byte.
void Paint(CQLImage& image, BYTE v)
{
    // Create runs each time, so a step is always 3 x 2 whatever was in the image; pixel i goes to
    // column i % 3, row i / 3, e.g. i = 4 lands at (1, 1).
    image.Create(3, 2);
    for (int i = 0; i < 6; ++i)
        image.PutPixel(i % 3, i / 3, CPixel{v, v, v, 255});
}
BYTE Shown(const CQLImage& image)
{
    // Any pixel would do, since Paint gives all six the same value.
    return image.GetPixel2(2, 1).r;
}

class HistoryTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the Xs in place, so pattern holds the new folder's name afterwards.
        char pattern[] = "/tmp/qlhist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The history's file is named under the temporary folder; the naming test checks that it
        // starts with this folder.
        setenv("TMPDIR", m_dir.c_str(), 1);
        // g_calls is global, so counts left by an earlier test are cleared first.
        g_calls = {};
        // The recorders go in before the history is made, so no call reaches a real window.
        UndoHistory::SetWindowCalls({&RecordSend, &RecordRedraw, &RecordBox});
        if (GetParam())
            m_history = std::make_unique<AsyncUndoHistory>();
        else
            m_history = std::make_unique<UndoHistory>();
        // Each test starts from an empty history.
        m_history->Reset();
    }
    void TearDown() override
    {
        // The history goes first, while the recorders and the folder it may still use are in
        // place.
        m_history.reset();
        UndoHistory::SetWindowCalls({});
        std::filesystem::remove_all(m_dir);
        unsetenv("TMPDIR");
    }

    // Pushes a step whose image is all v.
    int Push(BYTE v, const char* name)
    {
        Paint(m_image, v);
        // Returns 1 when the step was kept and 0 when it could not be, as the failure tests show.
        return m_history->Push(&m_image, name);
    }
    void Settle()
    {
        // Only the asynchronous history has a writer thread; waiting for it lets a test remove or
        // replace the file only after it is written.
        if (auto* async = dynamic_cast<AsyncUndoHistory*>(m_history.get()))
            async->GetWriter().WaitUntilIdle();
    }

    std::string m_dir;
    std::unique_ptr<UndoHistory> m_history;
    CQLImage m_image;
};

// One script per case: p<v> pushes a step of value v named by the letter
// after it, u undoes, r redoes; then the position, what is shown and the
// groups' sizes are checked.
struct Script {
    const char* name;
    std::vector<std::string> ops;
    // Number of steps applied: after three pushes and one undo it is 2.
    int current;
    int count;
    BYTE shown;
    std::vector<int> groupSizes;
};

class HistoryScript : public HistoryTest {};

TEST_P(HistoryScript, MovesThroughSteps)
{
    // Trace of the cut: p0..p5 make 6 steps with current 6; two undos show value 3 at current 4;
    // p9 drops the two later steps, giving count 5, current 5, shown 9. In the group cut, O, A, a,
    // A group as {O}{A,a,A}; two undos reach current 2 and B drops the last two, leaving
    // {O}{A}{B}.
    static const Script kScripts[] = {
        {"same names group without regard to case", {"p1 Brightness", "p2 brightness", "p3 Crop"}, 3, 3, 3, {2, 1}},
        {"undo shows the previous step", {"p1 A", "p2 B", "p3 C", "u"}, 2, 3, 2, {1, 1, 1}},
        {"redo comes back", {"p1 A", "p2 B", "p3 C", "u", "u", "r"}, 2, 3, 2, {1, 1, 1}},
        {"push after undo cuts the redo tail",
         {"p0 O", "p1 A", "p2 B", "p3 C", "p4 D", "p5 E", "u", "u", "p9 F"},
         5,
         5,
         9,
         {1, 1, 1, 1, 1}},
        {"cut inside a group keeps its head", {"p0 O", "p1 A", "p2 a", "p3 A", "u", "u", "p7 B"}, 3, 3, 7, {1, 1, 1}},
        {"cut joins a group of the same name", {"p0 O", "p1 A", "p2 A", "u", "p5 a"}, 3, 3, 5, {1, 2}},
        {"step 0 cannot be undone", {"p1 A", "u"}, 1, 1, 1, {1}},
        {"redo at the end does nothing", {"p1 A", "p2 B", "r"}, 2, 2, 2, {1, 1}},
    };
    for (const Script& s : kScripts) {
        SCOPED_TRACE(s.name);
        m_history->Reset();
        for (const std::string& op : s.ops) {
            // One digit gives the value and the name starts after "pN ": "p9 F" pushes value 9
            // named "F".
            if (op[0] == 'p')
                ASSERT_EQ(Push(BYTE(op[1] - '0'), op.c_str() + 3), 1);
            else if (op[0] == 'u')
                m_history->Undo(&m_image);
            else
                m_history->Redo(&m_image);
        }
        EXPECT_EQ(m_history->GetCurrent(), s.current);
        EXPECT_EQ(m_history->GetCount(), s.count);
        EXPECT_EQ(Shown(m_image), s.shown);
        std::vector<int> sizes;
        int number = 0;
        for (const UndoGroup& g : m_history->GetGroups()) {
            sizes.push_back(int(g.steps.size()));
            // Step numbers must run from 0 without a gap across all groups, even after a cut.
            for (const UndoStep& step : g.steps)
                EXPECT_EQ(step.number, number++);
        }
        EXPECT_EQ(sizes, s.groupSizes);
        // Redo is possible exactly when fewer steps are applied than kept.
        EXPECT_EQ(m_history->CanRedo(), s.current < s.count);
    }
}

TEST_P(HistoryScript, UndoAndRedoReturnValues)
{
    ASSERT_EQ(Push(1, "A"), 1);
    // A lone first step has nothing before it, so Undo returns 0, and Redo has nothing after it.
    EXPECT_FALSE(m_history->CanUndo());
    EXPECT_EQ(m_history->Undo(&m_image), 0);
    EXPECT_EQ(m_history->Redo(&m_image), 0);
    ASSERT_EQ(Push(2, "B"), 1);
    ASSERT_EQ(Push(3, "C"), 1);
    EXPECT_EQ(m_history->Undo(&m_image), 1);
    EXPECT_EQ(m_history->Undo(&m_image), 1);
    EXPECT_EQ(Shown(m_image), 1);
    // GoToStep takes the step's number from 0: step 2 is the third push, value 3, and current
    // becomes 3.
    EXPECT_EQ(m_history->GoToStep(&m_image, 2), 1);
    EXPECT_EQ(Shown(m_image), 3);
    // A number past the last step returns 0 and leaves the position where it was.
    EXPECT_EQ(m_history->GoToStep(&m_image, 7), 0);
    EXPECT_EQ(m_history->GetCurrent(), 3);
}

TEST_P(HistoryScript, GoingToTheShownStepReadsNothing)
{
    ASSERT_EQ(Push(1, "A"), 1);
    ASSERT_EQ(Push(2, "B"), 1);
    Settle();
    std::remove(m_history->GetFilePath());
    Paint(m_image, 8);
    // Step 1 is already shown, so the call succeeds without the removed file and the image painted
    // 8 stays.
    EXPECT_EQ(m_history->GoToStep(&m_image, 1), 1);
    EXPECT_EQ(Shown(m_image), 8);
    // Another step needs the file, which is gone: position and image stay.
    EXPECT_EQ(m_history->Undo(&m_image), 0);
    EXPECT_EQ(m_history->GetCurrent(), 2);
    EXPECT_EQ(Shown(m_image), 8);
}

TEST_P(HistoryScript, ModifiedFlagFollowsTheStepShown)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    // The first step counts as unmodified; the flag follows whether a later step is the one shown.
    EXPECT_FALSE(m_history->IsModified());
    ASSERT_EQ(Push(2, "Crop"), 1);
    EXPECT_TRUE(m_history->IsModified());
    ASSERT_EQ(m_history->Undo(&m_image), 1);
    EXPECT_FALSE(m_history->IsModified());
    ASSERT_EQ(m_history->Redo(&m_image), 1);
    EXPECT_TRUE(m_history->IsModified());
    m_history->Reset();
    EXPECT_FALSE(m_history->IsModified());
}

TEST_P(HistoryScript, ActionTextListsAppliedStepsWithCommas)
{
    ASSERT_EQ(Push(1, "Crop"), 1);
    ASSERT_EQ(Push(2, ""), 1);
    ASSERT_EQ(Push(3, "Sharpen"), 1);
    char text[256];
    // The unnamed step adds nothing, and each name is followed by a comma.
    EXPECT_STREQ(m_history->GetActionText(255, text), "Crop,Sharpen,");
    // "Sharpen," and the NUL do not fit after "Crop," in 13 bytes.
    EXPECT_STREQ(m_history->GetActionText(13, text), "Crop,");
    // Fourteen bytes hold the thirteen characters of "Crop,Sharpen," and the NUL.
    EXPECT_STREQ(m_history->GetActionText(14, text), "Crop,Sharpen,");
    ASSERT_EQ(m_history->Undo(&m_image), 1);
    // The undone step is no longer applied, so its name drops out.
    EXPECT_STREQ(m_history->GetActionText(255, text), "Crop,");
}

TEST_P(HistoryScript, BuildListShowsGroupsByKind)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    ASSERT_EQ(Push(2, "Blur"), 1);
    ASSERT_EQ(Push(3, "Blur"), 1);
    ASSERT_EQ(Push(4, "Crop"), 1);
    std::vector<HistoryListEntry> list;
    int currentIndex = -1;
    m_history->BuildList(list, &currentIndex);
    // Four pushes give three groups: Open, the two Blurs collapsed under their last step (number
    // 2), and Crop.
    EXPECT_EQ(currentIndex, 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, kHistorySingle);
    EXPECT_EQ(list[1].kind, kHistoryCollapsed);
    EXPECT_EQ(list[1].step->number, 2);
    EXPECT_EQ(list[2].kind, kHistorySingle);
    EXPECT_EQ(list[2].groupIndex, 2);

    // An expanded group becomes a head row plus one row per step, so the list grows from 3 to 5
    // entries.
    m_history->GetGroup(1)->expanded = TRUE;
    m_history->BuildList(list, &currentIndex);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].kind, kHistoryGroupHead);
    EXPECT_EQ(list[1].step->number, 2);
    EXPECT_EQ(list[2].kind, kHistoryGroupStep);
    EXPECT_EQ(list[2].step->number, 1);
    EXPECT_EQ(list[3].kind, kHistoryGroupStep);
    EXPECT_EQ(list[3].step->number, 2);
    EXPECT_EQ(list[4].group, m_history->GetGroup(2));
}

TEST_P(HistoryScript, RefreshFlagNotifiesTheHistoryBarOnce)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    ASSERT_EQ(Push(2, "Resize"), 1);
    // Plain pushes redraw once each and send nothing.
    EXPECT_EQ(g_calls.sends, 0);
    EXPECT_EQ(g_calls.redraws, 2);
    m_history->SetRefreshFlag();
    const UndoStep* first = &m_history->GetGroups().back().steps.front();
    ASSERT_EQ(Push(3, "Resize"), 1);
    EXPECT_EQ(g_calls.sends, 1);
    // 0x0400 is WM_USER; the message goes with wParam 1 and the first step of the group the new
    // step joined.
    EXPECT_EQ(g_calls.message, 0x0400u + 723);
    EXPECT_EQ(g_calls.wParam, 1u);
    EXPECT_EQ(g_calls.lParam, reinterpret_cast<LPARAM>(first));
    ASSERT_EQ(Push(4, "Crop"), 1);
    // The flag serves one push only: the next push sends nothing more.
    EXPECT_EQ(g_calls.sends, 1);
}

TEST_P(HistoryScript, FailedWriteResetsKeepsModifiedAndTellsOnce)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    Settle();
    // The history file becomes a folder: every later write fails.
    const std::string path = m_history->GetFilePath();
    // The file is replaced by a folder of the same name, so later writes to it fail.
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    int pushed = Push(2, "Crop");
    Settle();
    // The direct history fails on this push; the threaded one learns of its failure only at the
    // next.
    if (pushed) // the writer thread reports the failure at the next push
        pushed = Push(3, "Blur");
    EXPECT_EQ(pushed, 0);
    // A failed write empties the history but leaves it modified, so the photo still counts as
    // changed.
    EXPECT_EQ(m_history->GetCurrent(), 0);
    EXPECT_EQ(m_history->GetCount(), 0);
    EXPECT_TRUE(m_history->IsModified());
    EXPECT_EQ(g_calls.boxes, 1);
    Push(4, "Blur");
    // A later failing push shows no second box.
    EXPECT_EQ(g_calls.boxes, 1);
    std::filesystem::remove_all(path);
}

// The photo's quarter turns follow the step shown, through undo, redo and
// a cut; a step that could not be kept still turned the photo.
TEST_P(HistoryScript, TurnsFollowTheStepShown)
{
    Paint(m_image, 1);
    ASSERT_EQ(m_history->Push(&m_image, "Open"), 1);
    // The last argument is the step's quarter turns: two right turns give 2, and Blur adds none.
    ASSERT_EQ(m_history->Push(&m_image, "Rotate Right", kPixelsMoved, 1), 1);
    ASSERT_EQ(m_history->Push(&m_image, "Rotate Right", kPixelsMoved, 1), 1);
    ASSERT_EQ(m_history->Push(&m_image, "Blur"), 1);
    EXPECT_EQ(m_history->GetTurns(), 2);
    // Undoing Blur keeps 2, then each undone right turn takes one away.
    const int afterUndo[] = {2, 1, 0};
    for (int turns : afterUndo) {
        ASSERT_EQ(m_history->Undo(&m_image), 1);
        EXPECT_EQ(m_history->GetTurns(), turns);
    }
    ASSERT_EQ(m_history->Redo(&m_image), 1);
    EXPECT_EQ(m_history->GetTurns(), 1);
    // From 1, a left turn of 3 gives 4, which wraps to 0; the next gives 3.
    ASSERT_EQ(m_history->Push(&m_image, "Rotate Left", kPixelsMoved, 3), 1);
    EXPECT_EQ(m_history->GetTurns(), 0);
    ASSERT_EQ(m_history->Push(&m_image, "Rotate Left", kPixelsMoved, 3), 1);
    EXPECT_EQ(m_history->GetTurns(), 3);

    Settle();
    const std::string path = m_history->GetFilePath();
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    m_history->Push(&m_image, "Rotate Right", kPixelsMoved, 1);
    Settle();
    m_history->Push(&m_image, "Rotate Right", kPixelsMoved, 1);
    EXPECT_EQ(m_history->GetTurns(), 1);
    std::filesystem::remove_all(path);
    m_history->Reset();
    EXPECT_EQ(m_history->GetTurns(), 0);
}

// An undo while the writer has failed returns at once with 0.
TEST_P(HistoryScript, InjectedWriteFailureDoesNotHangUndo)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    Settle();
    const std::string path = m_history->GetFilePath();
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    Push(2, "Crop");
    Paint(m_image, 6);
    // Undo returns 0 at once instead of waiting on the failed writer, and the image painted 6 is
    // untouched.
    EXPECT_EQ(m_history->Undo(&m_image), 0);
    EXPECT_EQ(Shown(m_image), 6);
    std::filesystem::remove_all(path);
}

TEST_P(HistoryScript, NamesItsFileUniquelyAndRemovesItAtReset)
{
    ASSERT_EQ(Push(1, "Open"), 1);
    Settle();
    const std::string path = m_history->GetFilePath();
    // The file sits in a folder beginning "quillo-" under this test's folder and carries the
    // process id between dashes.
    EXPECT_EQ(path.rfind(m_dir + "/quillo-", 0), 0u);
    EXPECT_NE(path.find("/qlhistory"), std::string::npos);
    EXPECT_NE(path.find("-" + std::to_string(getpid()) + "-"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path));
    UndoHistory other;
    other.Reset();
    // A second history in the same process gets a different file name.
    EXPECT_STRNE(other.GetFilePath(), path.c_str());
    m_history->Reset();
    // Reset removes the file it had written.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A photo whose transparency is its own: each step pushed with scratch in
// its fourth byte gets the alpha of the step shown where it has its size,
// the step shown following undo and redo; a step whose pixels moved keeps
// its own, and so does a step of another size and the first of a new photo.
TEST_P(HistoryScript, StepsGetTheOwnAlphaOfTheStepShown)
{
    // Colour c in every pixel, alpha a + the pixel's place.
    auto make = [](BYTE c, BYTE a, int width) {
        CQLImage image;
        image.Create(width, 2);
        // Pixel i gets alpha a + i, so the planes of two images with different a differ in every
        // byte: a = 100, width 3 gives 100 to 105.
        for (int i = 0; i < width * 2; ++i)
            image.PutPixel(i % width, i / width, CPixel{c, c, c, static_cast<BYTE>(a + i)});
        return image;
    };
    auto alpha = [](const CQLImage& image) {
        std::vector<int> plane;
        // Every fourth byte from the fourth is read as alpha, four bytes to a pixel.
        for (UINT i = 3; i < image.GetAreaByteSize(); i += 4)
            plane.push_back(image.GetBuffer(0, 0)[i]);
        return plane;
    };
    m_history->m_keepAlpha = TRUE;
    CQLImage image = make(1, 100, 3);
    ASSERT_EQ(m_history->Push(&image, "Open"), 1);
    const std::vector<int> opened = alpha(image);
    image = make(2, 0, 3);
    ASSERT_EQ(m_history->Push(&image, "White Balance"), 1);
    // Pushed with alpha 0 to 5, White Balance ends with Open's 100 to 105 while its colour stays
    // 2.
    EXPECT_EQ(alpha(image), opened);
    EXPECT_EQ(Shown(image), 2);
    EXPECT_TRUE(image.HasOwnAlpha());
    ASSERT_EQ(m_history->Undo(&image), 1);
    ASSERT_EQ(m_history->Redo(&image), 1);
    EXPECT_EQ(alpha(image), opened);

    image = make(3, 50, 3);
    // A step whose pixels moved keeps its own alpha, 50 to 55.
    ASSERT_EQ(m_history->Push(&image, "Barrel", kPixelsMoved), 1);
    const std::vector<int> moved = alpha(image);
    EXPECT_NE(moved, opened);
    image = make(4, 0, 3);
    ASSERT_EQ(m_history->Push(&image, "Tone Maker"), 1);
    // The next plain step takes the moved step's alpha, as that step is the one shown.
    EXPECT_EQ(alpha(image), moved);
    ASSERT_EQ(m_history->GoToStep(&image, 1), 1); // back to White Balance
    image = make(5, 0, 3);
    // Back at White Balance, a new step takes Open's alpha again.
    ASSERT_EQ(m_history->Push(&image, "Visual Color"), 1);
    EXPECT_EQ(alpha(image), opened);

    image = make(6, 10, 4);
    // Width 4 differs from the shown step's 3, so this step keeps its own alpha.
    ASSERT_EQ(m_history->Push(&image, "Image Size"), 1);
    EXPECT_EQ(alpha(image), alpha(make(6, 10, 4)));
    m_history->Reset();
    image = make(7, 20, 4);
    // The first step of a new history has nothing to copy from and keeps its own.
    ASSERT_EQ(m_history->Push(&image, "Open"), 1);
    EXPECT_EQ(alpha(image), alpha(make(7, 20, 4)));

    // Without transparency of its own, the fourth byte is left as it is.
    m_history->Reset();
    m_history->m_keepAlpha = FALSE;
    image = make(8, 100, 3);
    ASSERT_EQ(m_history->Push(&image, "Open"), 1);
    image = make(9, 0, 3);
    ASSERT_EQ(m_history->Push(&image, "White Balance"), 1);
    EXPECT_EQ(alpha(image), alpha(make(9, 0, 3)));
}

// Each test runs as Direct (false) and Async (true).
INSTANTIATE_TEST_SUITE_P(Writers, HistoryScript, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Async" : "Direct"; });

TEST(HistorySweep, RemovesOnlyFilesOfEndedEditors)
{
    char pattern[] = "/tmp/qlsweep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    // The child exits at once; once reaped, its id names a process that has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string ended = "qlhistory1010203-" + std::to_string(child) + "-1.sav";
    const std::string running = "qlhistory1010203-" + std::to_string(getpid()) + "-2.sav";
    // Only the file named for the ended child should go; the file of this running process, the two
    // names outside the pattern and the folder are kept.
    for (const std::string& name : {ended, running, std::string("ql1010203.sav"), std::string("qlother.sav")})
        std::ofstream(dir + name) << "x";
    std::filesystem::create_directory(dir + "qlhistory1-" + std::to_string(child) + "-1.sav");
    SweepStaleHistoryFiles(dir.c_str());
    EXPECT_FALSE(std::filesystem::exists(dir + ended));
    EXPECT_TRUE(std::filesystem::exists(dir + running));
    EXPECT_TRUE(std::filesystem::exists(dir + "ql1010203.sav"));
    EXPECT_TRUE(std::filesystem::exists(dir + "qlother.sav"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "qlhistory1-" + std::to_string(child) + "-1.sav"));
    std::filesystem::remove_all(pattern);
}

} // namespace
