/*
 * Runs end-to-end cases against the program inside the test process itself, under a private folder
 * tree. RunInPrivateTree makes the tree, points HOME, the XDG folders and TMPDIR into it, runs
 * this executable again in a child process and, on failure, reports the last step noted by Step
 * and keeps the tree. A Journey starts the program with qlafx::StartApp once m_app exists, drives
 * it with synthesized Qt key, mouse and wheel events, and waits with RunUntil, WaitUntil and
 * WaitIdle until it settles. Modal dialogs, message boxes and pop-up menus reach hooks set in
 * Start and are answered from the expectations that OnDialog, OnMessage, OnFileDialog,
 * OnMessageBox and OnPopupMenu queue beforehand; DialogDriver works a dialog's controls by id, and
 * expectations still queued fail the case when the Journey is destroyed.
 */
#include "platform/afx/tests/Journey.h"
#include "platform/afx/tests/ProgramFolderCopy.h"

#include "platform/afx/CommCtrl.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/Controls.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WndRecord.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <strings.h>

// Qt's own (QtGui): what its key delivery from the window system asks
// before the key press, so that shortcuts (a menu bar's Alt+letter) take
// keys as they do for a person at the keyboard.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace fs = std::filesystem;

namespace journey {

namespace {

// What our own loops exit with; any other code is the program's quit.
constexpr int kLoopDone = 0x7A11D0E;
// Env returns this for an unset variable, so callers can tell an unset variable from one set to an
// empty value.
constexpr const char* kUnset = "\1";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : kUnset;
}

// Threads of this process other than the caller that are running or
// waiting for a CPU now.
int RunningThreads()
{
    // The caller is skipped by its kernel thread id, which is the name of its folder under
    // /proc/self/task.
    const long self = syscall(SYS_gettid);
    int running = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        const std::string tid = task.path().filename().string();
        if (std::atol(tid.c_str()) == self)
            continue;
        std::ifstream in(task.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The thread name in stat sits in parentheses and may itself hold spaces or ')', so the
        // state letter is taken two characters after the last ')'; R (running) and D
        // (uninterruptible wait) count as busy.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size())
            continue;
        const char state = stat[close + 2];
        running += state == 'R' || state == 'D';
    }
    return running;
}

// The answer given to a message box that no expectation matched: OK for an OK box, No for yes/no,
// Abort for abort/retry/ignore, Cancel for every other button set.
int SafeAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

// Where Step writes: beside the private tree, out of the files a case
// looks at.
std::string StepsFile(const std::string& root)
{
    // The root always ends in '/', which is cut off before the suffix: "/tmp/x/" gives
    // "/tmp/x.steps", a file beside the tree and outside it.
    return root.substr(0, root.size() - 1) + ".steps";
}

std::string LastStep(const std::string& root)
{
    std::ifstream in(StepsFile(root));
    // Stays the default when the steps file is missing or has no non-empty line.
    std::string line, last = "none (no step was noted)";
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

std::string WindowText(HWND hwnd)
{
    // Longer window texts come back cut to 1023 characters.
    char text[1024] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

}  // namespace

// ---- the dialog driver ----

std::string DialogDriver::Caption() const
{
    return Hwnd() ? WindowText(Hwnd()) : std::string();
}

HWND DialogDriver::Item(UINT id) const
{
    // A missing control is reported with ADD_FAILURE and comes back as null, so every caller skips
    // its action and the case carries on instead of stopping.
    HWND item = Hwnd() ? ::GetDlgItem(Hwnd(), static_cast<int>(id)) : nullptr;
    if (!item)
        ADD_FAILURE() << "dialog \"" << Caption() << "\" has no control " << id;
    return item;
}

std::string DialogDriver::Text(UINT id) const
{
    HWND item = Item(id);
    return item ? WindowText(item) : std::string();
}

void DialogDriver::Click(UINT id)
{
    if (HWND item = Item(id))
        m_journey.Click(item);
}

void DialogDriver::Check(UINT id, bool on)
{
    HWND item = Item(id);
    // The box is clicked only when its state differs from the one asked for, so calling Check
    // twice with the same value leaves it as it is.
    if (item && (::SendMessage(item, BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
        m_journey.Click(item);
}

void DialogDriver::Type(UINT id, const std::string& text)
{
    HWND item = Item(id);
    if (!item)
        return;
    ::SetFocus(item);
    ::SendMessage(item, EM_SETSEL, 0, -1);
    // The EM_SETSEL above selected the whole text, so the typed characters replace what the edit
    // held.
    m_journey.Type(text);
}

void DialogDriver::Choose(UINT id, int index)
{
    HWND item = Item(id);
    auto* combo = item ? qobject_cast<QComboBox*>(qlafx::WidgetOf(item)) : nullptr;
    if (!combo) {
        ADD_FAILURE() << "control " << id << " is no combo box";
        return;
    }
    if (index < 0 || index >= combo->count()) {
        ADD_FAILURE() << "combo box " << id << " has no item " << index;
        return;
    }
    // setCurrentIndex alone does not emit activated, which Qt emits only for a choice made by the
    // user, so it is emitted here by hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    m_journey.WaitIdle();
}

// Returns the slider's final position, or -1 when the control has no widget or was destroyed along
// the way.
int DialogDriver::Slide(UINT id, int pos)
{
    HWND item = Item(id);
    QWidget* w = item ? qlafx::WidgetOf(item) : nullptr;
    if (!w)
        return -1;
    // The thumb is dragged to where pos lies on the channel.
    const bool vertical = ::GetWindowLong(item, GWL_STYLE) & TBS_VERT;
    RECT thumb{}, channel{};
    ::SendMessage(item, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    ::SendMessage(item, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int lo = static_cast<int>(::SendMessage(item, TBM_GETRANGEMIN, 0, 0));
    const int hi = static_cast<int>(::SendMessage(item, TBM_GETRANGEMAX, 0, 0));
    // Where pos lies on the range, from 0 to 1: a range of 0..100 and pos 25 give 0.25, and a
    // channel from x 10 to 210 then puts the drop at x 60; pos is clamped to the range, and an
    // empty range drops at the channel start.
    const double part = hi > lo ? double(std::clamp(pos, lo, hi) - lo) / (hi - lo) : 0.0;
    QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), to = from;
    if (vertical)
        to.setY(channel.top + static_cast<int>(part * (channel.bottom - channel.top) + 0.5));
    else
        to.setX(channel.left + static_cast<int>(part * (channel.right - channel.left) + 0.5));
    // Guarded by QPointer so the move and release are skipped if the press destroyed the widget.
    const QPointer<QWidget> target(w);
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (target) {
        QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    if (target) {
        QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    m_journey.WaitIdle();
    // A skinned slider draws its own track: clicks along it find the spot.
    auto now = [item] { return static_cast<int>(::SendMessage(item, TBM_GETPOS, 0, 0)); };
    RECT client{};
    ::GetClientRect(item, &client);
    int first = 0, last = vertical ? client.bottom - 1 : client.right - 1;
    // A binary search over client coordinates, one click per step, that takes a larger position to
    // lie further along the axis; it stops once the position is reached, the window is gone or the
    // span is used up.
    while (::IsWindow(item) && now() != pos && first <= last) {
        const int mid = (first + last) / 2;
        m_journey.Click(item, vertical ? POINT{client.right / 2, mid} : POINT{mid, client.bottom / 2});
        if (now() < pos)
            first = mid + 1;
        else
            last = mid - 1;
    }
    return ::IsWindow(item) ? now() : -1;
}

// Works Qt's own file dialog through the children it names fileNameEdit and buttonBox, so a dialog
// without them is reported as no file dialog.
void DialogDriver::ChooseAllFiles(const std::string& folder, int count)
{
    QWidget* window = Hwnd() ? qlafx::WidgetOf(Hwnd()) : nullptr;
    auto* files = window ? window->findChild<QFileDialog*>() : nullptr;
    auto* name = files ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    auto* buttons = files ? files->findChild<QDialogButtonBox*>("buttonBox") : nullptr;
    if (!name || !buttons) {
        ADD_FAILURE() << "\"" << Caption() << "\" is no file dialog";
        return;
    }
    // Keys to the widget the person has just clicked into.
    const auto key = [this](QWidget* to, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(to, &release);
        m_journey.WaitIdle();
    };
    name->setText(QString::fromStdString(folder));
    // Return in the name field with a folder in it takes the dialog into that folder.
    key(name, Qt::Key_Return, Qt::NoModifier);
    // The list the person sees: the one of the two views that is shown.
    QAbstractItemView* list = nullptr;
    // Both views are looked at and a later visible one overrides an earlier one.
    for (const char* view : {"listView", "treeView"})
        if (auto* v = files->findChild<QAbstractItemView*>(view); v && v->isVisible())
            list = v;
    if (!list) {
        ADD_FAILURE() << "the file dialog shows no list";
        return;
    }
    const auto listed = [&] { return list->model()->rowCount(list->rootIndex()); };
    // The listing fills in after the dialog has moved into the folder, so the wait is for exactly
    // count rows; any other number at the deadline fails the case.
    if (!m_journey.WaitUntil([&] { return listed() == count; }, "the file dialog listing " + std::to_string(count) +
                                                                     " files in " + folder))
        return;
    // Ctrl+A in the list selects every listed file before Open is pressed.
    key(list, Qt::Key_A, Qt::ControlModifier);
    QAbstractButton* open = buttons->button(QDialogButtonBox::Open);
    if (!open || !open->isEnabled()) {
        ADD_FAILURE() << "the file dialog's Open cannot be pressed";
        return;
    }
    open->click();
    m_journey.WaitIdle();
}

// ---- the journey ----

int RunInPrivateTree(const char* program, int argc, char** argv)
{
    // When gtest is only asked to list the cases, nothing is set up and -1 is returned.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return -1;
    std::string base = Env("TMPDIR");
    // TMPDIR counts only when it is set, not empty and absolute; otherwise /tmp is used.
    if (base == kUnset || base.empty() || base[0] != '/')
        base = "/tmp";
    std::string pattern = base + "/quillo-journey-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "journey: cannot make a folder under %s\n", base.c_str());
        return 1;
    }
    const std::string root = pattern + "/";
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp", "bin"})
        fs::create_directories(root + sub);
    ::chmod((root + "runtime").c_str(), 0700);
    std::error_code ec;
    // The build's programs stay out, so that nothing starts a sibling
    // unless the journey asks for it.
    programfolder::Mirror(QUILLO_PROGRAM_DIR, root + "bin", false);
    const std::pair<const char*, std::string> env[] = {
        {"HOME", root + "home"},
        {"XDG_CONFIG_HOME", root + "config"},
        {"XDG_DATA_HOME", root + "data"},
        {"XDG_CACHE_HOME", root + "cache"},
        {"XDG_RUNTIME_DIR", root + "runtime"},
        {"TMPDIR", root + "tmp"},
        {"QUILLO_JOURNEY_ROOT", root},
        {"QUILLO_JOURNEY_EXE", root + "bin/" + program},
    };
    // Set here, before the fork, so the child process inherits all of them.
    for (const auto& [name, value] : env)
        setenv(name, value.c_str(), 1);

    const pid_t child = fork();
    if (child == 0) {
        // Runs this same executable again with the same arguments; execv returns only when it
        // fails, and the child then ends with 127.
        execv("/proc/self/exe", argv);
        std::fprintf(stderr, "journey: cannot run the cases again: %s\n", std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    // Waits again whenever a signal interrupts waitpid.
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal end gives its exit status, an end by signal 128 plus the signal number as shells
    // report it (SIGSEGV, 11, gives 139), and a failed fork gives 1.
    const int code = child < 0 ? 1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Only a fully passing run removes the tree and the steps file; after a failure the tree is
    // kept and its path printed.
    if (code == 0) {
        fs::remove_all(root, ec);
        fs::remove(StepsFile(root), ec);
        return code;
    }
    // sigabbrev_np returns null for a number it has no name for, hence the "?" fallback.
    if (child < 0)
        std::fprintf(stderr, "journey: the cases could not be started: %s\n", std::strerror(errno));
    else if (WIFSIGNALED(status))
        std::fprintf(stderr, "journey: the cases' process was ended by signal SIG%s (%s)\n",
                     sigabbrev_np(WTERMSIG(status)) ? sigabbrev_np(WTERMSIG(status)) : "?",
                     strsignal(WTERMSIG(status)));
    else
        std::fprintf(stderr, "journey: the cases' process ended with exit code %d\n", code);
    std::fprintf(stderr, "journey: the last step it reached: %s\n", LastStep(root).c_str());
    fs::remove(StepsFile(root), ec);
    std::fprintf(stderr, "journey: the program's files are kept in %s\n", root.c_str());
    return code;
}

void Step(const std::string& what)
{
    // Outside a journey tree there is nowhere to write, so Step does nothing.
    const char* root = std::getenv("QUILLO_JOURNEY_ROOT");
    if (!root || !root[0])
        return;
    const std::string path = StepsFile(root);
    // The file is opened for each step; O_APPEND with a single write keeps each line whole when
    // several processes write, and O_CLOEXEC keeps the descriptor out of programs they start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line, so that forked processes never mix theirs.
    std::string line = "[" + std::to_string(::getpid()) + "] " + what;
    // A step spanning lines would break LastStep, which reports the last whole line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// _exit runs no destructors or atexit handlers, so stdio buffers are flushed first or the message
// could be lost.
void ExitChild(int code, const std::string& why)
{
    Step("exit " + std::to_string(code) + ": " + why);
    std::fprintf(stderr, "journey: process %d ends with code %d: %s\n", static_cast<int>(::getpid()), code,
                 why.c_str());
    std::fflush(nullptr);
    ::_exit(code);
}

Journey::Journey()
{
    const std::string root = Env("QUILLO_JOURNEY_ROOT");
    const std::string exe = Env("QUILLO_JOURNEY_EXE");
    // Both variables are set only by RunInPrivateTree, so a case run without it fails here and
    // leaves the paths empty.
    if (root == kUnset || exe == kUnset) {
        ADD_FAILURE() << "journeys run from the journey main (quillo_add_journey_test)";
        return;
    }
    m_root = root;
    m_programFolder = m_root + "bin/";
    // The program's name is the last path component of QUILLO_JOURNEY_EXE.
    m_program = exe.substr(exe.rfind('/') + 1);
}

Journey::~Journey()
{
    // When a case stopped with the program still running, expectations are dropped and
    // m_tearingDown is set so the dialogs and menus that closing brings up are cancelled without
    // failures, then the main window is destroyed and ExitInstance run; ExpectAllAnswered
    // therefore reports leftovers only after a normal end.
    if (m_started && !m_ended) {
        // The case stopped half-way: the program goes without questions.
        m_expected.clear();
        m_tearingDown = true;
        if (m_mainHwnd && ::IsWindow(m_mainHwnd))
            ::DestroyWindow(m_mainHwnd);
        // The idle calls go before ExitInstance, so none fire during or after it.
        m_idle.reset();
        m_app->ExitInstance();
        m_ended = true;
    }
    ExpectAllAnswered();
    m_idle.reset();
    if (m_started)
        qlafx::FinishApp();
    // The hooks capture this Journey, so they are cleared before it is gone.
    qlafx::SetModalHook({});
    qlafx::SetPopupMenuHook({});
    m_app.reset();
    // Held objects are released from the last to the first.
    while (!m_held.empty())
        m_held.pop_back();
}

void Journey::AddProgram(const char* name)
{
    std::error_code ec;
    // RunInPrivateTree left the build's programs out of the private bin, so each program a case
    // needs is linked in by name; an existing link counts as a failure.
    fs::create_symlink(std::string(QUILLO_PROGRAM_DIR) + "/" + name, m_programFolder + name, ec);
    if (ec)
        ADD_FAILURE() << "cannot link " << name << ": " << ec.message();
}

void Journey::WriteProfile(const std::string& text)
{
    // Replaces any profile text already there; the file sits beside the program in the private
    // bin.
    std::ofstream(m_programFolder + "Quillo.ini") << text;
}

bool Journey::Start(const std::vector<std::string>& args)
{
    if (!m_app) {
        ADD_FAILURE() << "MakeApp comes before Start";
        return false;
    }
    // m_argv points into the strings of m_argStore, so both are members and live as long as the
    // running program may read its argv; argv[0] is the program's path in the private bin.
    m_argStore.clear();
    m_argStore.push_back(m_programFolder + m_program);
    m_argStore.insert(m_argStore.end(), args.begin(), args.end());
    m_argv.clear();
    for (std::string& arg : m_argStore)
        m_argv.push_back(arg.data());
    m_argv.push_back(nullptr);
    // Both hooks are set before StartApp, so dialogs and menus that come up during start-up are
    // answered as well.
    qlafx::SetModalHook([this](CWnd* dialog, const char* caption, const char* text, UINT type) {
        return AnswerModal(dialog, caption, text, type);
    });
    // Choices are used in the order they were queued; with none left the menu is answered with 0,
    // and this fails the case unless it is being torn down.
    qlafx::SetPopupMenuHook([this](HMENU, QMenu*) -> UINT {
        if (m_popupChoices.empty()) {
            if (!m_tearingDown)
                ADD_FAILURE() << "unexpected pop-up menu";
            return 0;
        }
        const UINT id = m_popupChoices.front();
        m_popupChoices.erase(m_popupChoices.begin());
        return id;
    });
    m_started = true;
    Step("start " + m_program);
    int code = 0;
    // A false return means the program ended during start-up; its code becomes the exit code and
    // the journey counts as ended.
    if (!qlafx::StartApp(static_cast<int>(m_argStore.size()), m_argv.data(), &code)) {
        m_ended = true;
        m_exitCode = code;
        return false;
    }
    m_idle = std::make_unique<qlafx::IdleCalls>(m_app.get());
    // The handle is kept so that Running and WaitEnd can notice the main window's destruction.
    if (CWnd* main = m_app->m_pMainWnd)
        m_mainHwnd = main->m_hWnd;
    return true;
}

CWnd* Journey::MainWnd() const
{
    return m_app && !m_ended ? m_app->m_pMainWnd : nullptr;
}

bool Journey::Running() const
{
    if (!m_started || m_ended || m_quit)
        return false;
    // With no main window, the program counts as running until it has ended or quit.
    return !m_mainHwnd || ::IsWindow(m_mainHwnd);
}

int Journey::Close()
{
    if (!Running()) {
        ADD_FAILURE() << m_program << " is not running";
        return m_exitCode;
    }
    Step("close " + m_program);
    ::PostMessage(m_mainHwnd, WM_CLOSE, 0, 0);
    // The WM_CLOSE is posted rather than sent, so it is handled inside WaitEnd's event loop, where
    // the quit that follows is also caught.
    return WaitEnd();
}

int Journey::WaitEnd(int timeoutMs)
{
    if (!m_started || m_ended)
        return m_exitCode;
    Step("wait for " + m_program + " to end");
    // Ends the wait when the program quit or its main window was destroyed; a timeout fails the
    // case and returns -1 without ending the program.
    if (!RunUntil([this] { return m_quit || (m_mainHwnd && !::IsWindow(m_mainHwnd)); }, timeoutMs)) {
        ADD_FAILURE() << m_program << " did not end within " << timeoutMs << " ms";
        return -1;
    }
    // The quit that the main window's end posts.
    if (!m_quit)
        RunUntil([this] { return m_quit; }, 200);
    m_idle.reset();
    // The quit's code is put where a message loop leaves the WM_QUIT wParam before ExitInstance
    // gives the exit code.
    m_app->m_msgCur.wParam = static_cast<WPARAM>(m_quitCode);
    m_exitCode = m_app->ExitInstance();
    m_ended = true;
    return m_exitCode;
}

// ---- driving ----

bool Journey::Menu(UINT id)
{
    // A depth-first search that records each sub-menu on the way to the item, with its index in
    // its parent.
    HMENU bar = m_mainHwnd ? ::GetMenu(m_mainHwnd) : nullptr;
    std::vector<std::pair<HMENU, int>> path;
    std::function<bool(HMENU)> find = [&](HMENU menu) {
        for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
            if (HMENU sub = ::GetSubMenu(menu, i)) {
                path.emplace_back(sub, i);
                if (find(sub))
                    return true;
                path.pop_back();
            } else if (::GetMenuItemID(menu, i) == id) {
                return true;
            }
        }
        return false;
    };
    // An item found directly on the bar, outside any pop-up, leaves path empty and counts as
    // missing.
    if (!bar || !find(bar) || path.empty()) {
        ADD_FAILURE() << "the main window's menu has no item " << id;
        return false;
    }
    Step("menu item " + std::to_string(id));
    // Each pop-up on the path gets WM_INITMENUPOPUP in order, as opening the menus by hand would,
    // so update handlers can gray items before the state is read.
    for (const auto& [popup, index] : path)
        ::SendMessage(m_mainHwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                      MAKELPARAM(static_cast<WORD>(index), 0));
    if (::GetMenuState(path.back().first, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) {
        ADD_FAILURE() << "menu item " << id << " is grayed";
        return false;
    }
    ::PostMessage(m_mainHwnd, WM_COMMAND, id, 0);
    // The WM_COMMAND above has lParam 0, as a menu sends it; Menu returns whether the program then
    // settled.
    return WaitIdle();
}

// Posts the command without looking at the menu, so grayed or absent items are not noticed.
void Journey::Command(UINT id)
{
    Step("command " + std::to_string(id));
    ::PostMessage(m_mainHwnd, WM_COMMAND, id, 0);
    WaitIdle();
}

QWidget* Journey::KeyTarget() const
{
    // An open pop-up menu takes the keyboard.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (HWND focus = ::GetFocus())
        if (QWidget* w = qlafx::WidgetOf(focus))
            return w;
    if (QWidget* w = QApplication::focusWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return m_mainHwnd ? qlafx::WidgetOf(m_mainHwnd) : nullptr;
}

QWidget* Journey::WaitKeyTarget()
{
    // A person types once the window is back in front: after a dialog has
    // closed, the keyboard comes back to the window under it only when that
    // is activated again, which a loaded machine may do later.
    QWidget* target = nullptr;
    const bool found = WaitUntil(
        [&] {
            target = KeyTarget();
            return target && target->isVisible();
        },
        "a shown window to take the keys");
    return found ? target : nullptr;
}

void Journey::Key(int qtKey, Qt::KeyboardModifiers modifiers)
{
    Step("key " + QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey))).toString().toStdString());
    QWidget* target = WaitKeyTarget();
    if (!target)
        return;
    QString text;
    // Text is sent only for printable ASCII without Ctrl, Alt or Meta, its case following Shift:
    // Qt::Key_A gives "a", and with Shift "A"; Return and Enter give "\r".
    if (qtKey >= 0x20 && qtKey < 0x7F && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        text = (modifiers & Qt::ShiftModifier) ? QChar(qtKey).toUpper() : QChar(qtKey).toLower();
    else if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        text = "\r";
    // A true return means a shortcut took the key, and then no press is sent; the release is
    // always sent.
    if (!qt_sendShortcutOverrideEvent(target, 0, qtKey, modifiers, text, false, 1)) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(target, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QApplication::sendEvent(target, &release);
    WaitIdle();
}

void Journey::Type(const std::string& text)
{
    Step("type \"" + text + "\"");
    for (const QChar c : QString::fromStdString(text)) {
        // The target is looked up again before each character, since typing may move the focus or
        // open a window.
        QWidget* target = WaitKeyTarget();
        if (!target)
            return;
        // Letters go as their upper-case Qt key, with Shift only for capitals: 'b' is Key_B alone
        // and 'B' is Key_B with Shift; the event text is the character itself.
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
        QApplication::sendEvent(target, &release);
    }
    WaitIdle();
}

void Journey::Click(HWND hwnd, POINT at, bool twice)
{
    QWidget* w = hwnd ? qlafx::WidgetOf(hwnd) : nullptr;
    if (!w || !::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd)) {
        ADD_FAILURE() << "window \"" << (hwnd ? WindowText(hwnd) : "") << "\" cannot be clicked: "
                      << (!w ? "it is gone" : !::IsWindowVisible(hwnd) ? "hidden" : "disabled");
        return;
    }
    Step(std::string(twice ? "double click" : "click") + " on \"" + WindowText(hwnd) + "\"");
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // A negative coordinate asks for the centre of the client area.
    if (at.x < 0 || at.y < 0)
        at = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    // Lists, trees and edits take the mouse on their viewport.
    QWidget* receiver = w;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        receiver = area->viewport();
    // The point is given in the control's coordinates and mapped into the viewport's.
    const QPoint inReceiver = receiver->mapFrom(w, QPoint(at.x, at.y));
    const QPointF local(inReceiver), global(w->mapToGlobal(QPoint(at.x, at.y)));
    const QPointer<QWidget> target(receiver);
    for (int i = 0; i < (twice ? 2 : 1) && target; ++i) {
        // A double click is press, release, double-click and release, the order Qt itself delivers
        // them in.
        const QEvent::Type down = i ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
        QMouseEvent press(down, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The press may destroy the target, and then no release is sent.
        if (!target)
            break;
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    WaitIdle();
}

void Journey::Wheel(HWND hwnd, int notches)
{
    QWidget* w = hwnd ? qlafx::WidgetOf(hwnd) : nullptr;
    if (!w) {
        ADD_FAILURE() << "no window to scroll";
        return;
    }
    QWidget* receiver = w;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        receiver = area->viewport();
    const QPointF local(receiver->width() / 2.0, receiver->height() / 2.0);
    const QPointF global(receiver->mapToGlobal(local.toPoint()));
    // Each notch is 120 in angleDelta, Qt's eighths of a degree for one 15-degree wheel step;
    // positive notches turn the wheel away from the user.
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &wheel);
    WaitIdle();
}

// ---- modal windows ----

void Journey::OnDialog(const std::string& captionPart, DialogWork work)
{
    // Expectations are matched by kind and by part of the caption or text, not by order; among
    // several that match, the earliest added is used.
    m_expected.push_back({Expected::Dialog, captionPart, std::move(work), 0, {}});
}

void Journey::OnMessage(int answer, const std::string& textPart)
{
    m_expected.push_back({Expected::Message, textPart, {}, answer, {}});
}

void Journey::OnFileDialog(const std::vector<std::string>& paths)
{
    m_expected.push_back({Expected::File, {}, {}, IDOK, paths});
}

void Journey::OnMessageBox(const std::string& textPart, DialogWork work)
{
    m_expected.push_back({Expected::ShownBox, textPart, std::move(work), 0, {}});
}

void Journey::OnPopupMenu(UINT id)
{
    m_popupChoices.push_back(id);
}

void Journey::ExpectAllAnswered()
{
    for (UINT id : m_popupChoices)
        ADD_FAILURE() << "the pop-up menu for command " << id << " never came";
    m_popupChoices.clear();
    for (const Expected& e : m_expected) {
        static const char* const kinds[] = {"dialog", "message box", "file dialog", "shown message box"};
        ADD_FAILURE() << "the " << kinds[e.kind] << " \"" << e.part << "\" never came";
    }
    m_expected.clear();
}

// A null dialog means a message box, with caption, text and MB_ flags given; a non-null one is a
// dialog about to run.
int Journey::AnswerModal(CWnd* dialog, const char* caption, const char* text, UINT type)
{
    const std::string title = caption ? caption : "";
    // Removes and returns the first expectation of that kind whose part occurs in the shown text.
    auto take = [this](Expected::Kind kind, const std::string& shown) {
        auto it = std::find_if(m_expected.begin(), m_expected.end(), [&](const Expected& e) {
            return e.kind == kind && shown.find(e.part) != std::string::npos;
        });
        if (it == m_expected.end())
            return std::optional<Expected>();
        Expected e = std::move(*it);
        m_expected.erase(it);
        return std::optional<Expected>(std::move(e));
    };

    Step(std::string(dialog ? "dialog" : "message box") + " \"" + title + "\"" + (text ? std::string(": ") + text : ""));
    if (!dialog) {
        ShownMessage shown{title, text ? text : "", type, SafeAnswer(type)};
        // A box to be worked is not answered: kModalRun lets it run, and a timer checks every 10
        // ms until a modal dialog other than the one active before shows up, then runs the work on
        // it.
        if (auto e = take(Expected::ShownBox, shown.text)) {
            // Worked once the box runs its loop; this call returns before.
            m_messages.push_back(shown);
            CWnd* before = qlafx::ActiveModalDialog();
            auto work = std::make_shared<DialogWork>(std::move(e->work));
            auto check = std::make_shared<std::function<void()>>();
            *check = [this, before, work, check] {
                CWnd* box = qlafx::ActiveModalDialog();
                if (!box || box == before) {
                    QTimer::singleShot(10, *check);
                    return;
                }
                DialogDriver driver(*this, box);
                WaitIdle();
                (*work)(driver);
                *check = nullptr;  // ends the cycle of the shared pointers
            };
            QTimer::singleShot(0, *check);
            return qlafx::kModalRun;
        }
        // An expected message box gets the queued answer; any other gets SafeAnswer and, unless
        // tearing down, fails the case.
        if (auto e = take(Expected::Message, shown.text))
            shown.answer = e->answer;
        else if (!m_tearingDown)
            ADD_FAILURE() << "unexpected message box \"" << title << "\": " << shown.text;
        m_messages.push_back(shown);
        return shown.answer;
    }
    // A file dialog with a queued File expectation gets its paths without being shown; otherwise
    // it is matched like any dialog by its caption.
    if (auto* file = dynamic_cast<CFileDialog*>(dialog)) {
        if (auto e = take(Expected::File, {})) {
            qlafx::AnswerFileDialog(*file, e->paths);
            return IDOK;
        }
    }
    auto e = take(Expected::Dialog, title);
    if (!e) {
        if (!m_tearingDown)
            ADD_FAILURE() << "unexpected dialog \"" << title << "\"";
        return IDCANCEL;
    }
    DialogDriver driver(*this, dialog);
    WaitIdle();
    e->work(driver);
    // The work must close the dialog; one left shown fails the case and is answered IDCANCEL.
    if (dialog->m_hWnd && ::IsWindow(dialog->m_hWnd) && ::IsWindowVisible(dialog->m_hWnd)) {
        ADD_FAILURE() << "dialog \"" << title << "\" was left open";
        return IDCANCEL;
    }
    return driver.m_result;
}

// ---- waiting ----

bool Journey::Quiet(std::string* busy) const
{
    // The first busy reason found is written to busy and the checks stop there.
    if (const size_t n = qlafx::PostedMessageCount()) {
        *busy = std::to_string(n) + " messages waiting";
        return false;
    }
    if (const int n = qlafx::UnfiredTimerCount(2000)) {
        *busy = std::to_string(n) + " timers still due";
        return false;
    }
    if (const int n = RunningThreads()) {
        *busy = std::to_string(n) + " other threads running";
        return false;
    }
    return true;
}

// Pop-ups close first; an MFC dialog then ends with IDCANCEL, other modal widgets are closed.
void Journey::BreakModalLoops()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (auto* dialog = dynamic_cast<CDialog*>(qlafx::ActiveModalDialog()))
        dialog->EndDialog(IDCANCEL);
    else if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

// Runs a nested Qt event loop that checks done on a 10 ms tick until it holds or timeoutMs has
// passed; a quit posted by the program is noted in m_quit and m_quitCode instead of ending the
// wait.
bool Journey::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    bool met = false, timedOut = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (met)
            return;
        if (!timedOut && done()) {
            met = true;
            // kLoopDone marks an exit of ours; any other exit code is the program's.
            loop.exit(kLoopDone);
        } else if (clock.elapsed() > timeoutMs) {
            // Also from inside a modal loop that the program runs: end it,
            // so that control comes back here.
            timedOut = true;
            BreakModalLoops();
            loop.exit(kLoopDone);
        }
    });
    // The count of quits delivered so far, so that a later one is noticed even when the tick's own
    // exit code hid it.
    const unsigned quits = qlafx::QuitsDelivered();
    tick.start();
    while (!met && !timedOut) {
        const int code = loop.exec();
        // The program's quit; also when it came in the same pass as the tick
        // that ended the loop, whose code then hides the quit's.
        int posted = 0;
        const bool quitPosted = qlafx::QuitsDelivered(&posted) != quits;
        // After a quit the condition is checked once more; if it still fails the loop is entered
        // again.
        if (quitPosted || code != kLoopDone) {
            m_quit = true;
            m_quitCode = quitPosted ? posted : code;
            met = done();
        }
        // After a quit the loop returns at once, and no tick measures time.
        if (code == -1 && clock.elapsed() > timeoutMs)
            timedOut = true;
    }
    return met;
}

bool Journey::WaitUntil(const std::function<bool()>& done, const std::string& what, int timeoutMs)
{
    Step("wait for " + what);
    if (RunUntil(done, timeoutMs))
        return true;
    ADD_FAILURE() << "timed out after " << timeoutMs << " ms waiting for " << what;
    return false;
}

// Idle means quiet on at least five ticks in a row spanning at least 50 ms; with 10 ms ticks that
// is usually the sixth quiet tick, and any busy tick starts the count over.
bool Journey::WaitIdle(int timeoutMs)
{
    int quietRounds = 0;
    QElapsedTimer quietFor;
    std::string busy;
    const bool idle = RunUntil(
        [&] {
            if (!Quiet(&busy)) {
                quietRounds = 0;
                return false;
            }
            if (quietRounds++ == 0)
                quietFor.start();
            // busy keeps the last reason seen, which the failure below reports.
            return quietRounds >= 5 && quietFor.elapsed() >= 50;
        },
        timeoutMs);
    if (!idle)
        ADD_FAILURE() << m_program << " was still busy after " << timeoutMs << " ms: " << busy;
    return idle;
}

// ---- seeing ----

QImage Journey::Pixels(HWND hwnd)
{
    QWidget* w = hwnd ? qlafx::WidgetOf(hwnd) : nullptr;
    if (!w) {
        ADD_FAILURE() << "no window to look at";
        return {};
    }
    ::UpdateWindow(hwnd);
    // The UpdateWindow above and the pending events processed here let outstanding paints land
    // before the picture is taken.
    qlafx::ProcessPendingEvents();
    // A layer widget's picture comes from its surface; other widgets are grabbed.
    if (qobject_cast<qlafx::LayerWidget*>(w))
        if (const QImage* surface = qlafx::SurfaceOfWindow(hwnd))
            return surface->copy();
    return w->grab().toImage();
}

HWND Journey::FindTopLevel(const std::string& titlePart) const
{
    // The first visible top-level window, in the order AllWindows gives, whose title contains
    // titlePart.
    for (HWND hwnd : qlafx::AllWindows())
        if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd) && !(::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) &&
            WindowText(hwnd).find(titlePart) != std::string::npos)
            return hwnd;
    return nullptr;
}

// A depth-first search over all descendants; class names are compared without case, and id 0
// matches any control id.
HWND Journey::FindChild(HWND parent, const char* className, UINT id) const
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char cls[128] = {};
        ::GetClassName(child, cls, sizeof cls);
        if (strcasecmp(cls, className) == 0 && (id == 0 || static_cast<UINT>(::GetDlgCtrlID(child)) == id))
            return child;
        if (HWND found = FindChild(child, className, id))
            return found;
    }
    return nullptr;
}

// Copies pixel by pixel into an RGB32 image, dropping any alpha.
QImage PictureOf(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    QImage picture(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const CPixel p = image.GetPixel2(x, y);
            picture.setPixel(x, y, qRgb(p.r, p.g, p.b));
        }
    return picture;
}

std::string CorpusFile(const char* relative)
{
    const std::string path = std::string(QUILLO_CORPUS_DIR) + "/" + relative;
    // A missing corpus file gives an empty path, for the case to test for.
    return fs::exists(path) ? path : std::string();
}

// Replaces PATH with an empty private folder, so no opener program is found; the destructor puts
// the saved PATH back.
NoOpener::NoOpener(const Journey& journey)
    : m_tools(journey.Folder() + "no-opener/"), m_path(std::getenv("PATH") ? std::getenv("PATH") : "")
{
    fs::create_directories(m_tools);
    ::setenv("PATH", m_tools.c_str(), 1);
}

NoOpener::~NoOpener() { ::setenv("PATH", m_path.c_str(), 1); }

void NoOpener::Failing()
{
    std::ofstream(m_tools + "xdg-open") << "#!/bin/sh\nexit 3\n";
    // owner_all sets read, write and execute for the owner alone, so the script can run and exits
    // with 3.
    fs::permissions(m_tools + "xdg-open", fs::perms::owner_all);
}

}  // namespace journey
