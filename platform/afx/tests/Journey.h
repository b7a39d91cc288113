// Journeys: a program started inside the test process as its main() starts
// it, driven as a person drives it (menus, keys, clicks, dialogs), waited
// for until it has nothing left to do, and watched as a person watches it
// (the windows' pixels, the message boxes, the files on disk).
//
// The journey main (quillo_add_journey_test) prepares a private tree before
// anything of the program runs: HOME, XDG_* and TMPDIR inside it, and a
// program folder of links to the build's (skin, plug-ins, data; not the
// other programs) where the running executable is said to be the program.
// Then it runs the cases in a child process and removes the tree unless a
// case failed. ctest runs each case alone, since a program's globals live
// once per process. Every wait has a timeout that fails the case; a modal
// window nobody expected is cancelled and fails it.
#pragma once

#include "imagecore/QLImage.h"
#include "platform/afx/Afx.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFileDialog;

namespace journey {

inline constexpr int kTimeoutMs = 60000;

// A message box as it was shown, and the answer it got.
struct ShownMessage {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
};

class Journey;

// Works a modal dialog handed over by Journey::OnDialog, as a person would.
class DialogDriver {
public:
    DialogDriver(Journey& journey, CWnd* dialog) : m_journey(journey), m_dialog(dialog) {}

    CWnd* Dialog() const { return m_dialog; }
    HWND Hwnd() const { return m_dialog ? m_dialog->m_hWnd : nullptr; }
    std::string Caption() const;
    // The control, failing the case when the dialog has none of that id.
    HWND Item(UINT id) const;
    std::string Text(UINT id) const;

    // A left click at the control's centre; fails when it is hidden or disabled.
    void Click(UINT id);
    // Clicks the check box or radio button when its state differs.
    void Check(UINT id, bool on);
    // Replaces an edit's text by typing: select all, then the characters.
    void Type(UINT id, const std::string& text);
    // Chooses item index of a combo box as a person picks it from the list.
    void Choose(UINT id, int index);
    // Drags a slider's thumb to pos and lets go, or clicks along its track
    // where it draws its own; the position reached (the nearest a click can
    // reach), -1 when the slider is gone.
    int Slide(UINT id, int pos);
    // A file dialog's own widget as a person works it: the folder typed into
    // the name box and Enter, then, once it lists count files, all of them
    // chosen with Ctrl+A and Open pressed.
    void ChooseAllFiles(const std::string& folder, int count);
    void Ok() { Click(IDOK); }
    void Cancel() { Click(IDCANCEL); }

    // Windowless dialogs (colour, font, print): the answer DoModal returns.
    int m_result = IDCANCEL;

    Journey& journey() { return m_journey; }

private:
    Journey& m_journey;
    CWnd* m_dialog;
};

using DialogWork = std::function<void(DialogDriver&)>;

class Journey {
public:
    Journey();
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // Ends with '/'.
    const std::string& Folder() const { return m_root; }
    const std::string& ProgramFolder() const { return m_programFolder; }
    std::string Home() const { return m_root + "home/"; }
    // Links another program of the build into the program folder.
    void AddProgram(const char* name);
    // Quillo.ini in the program folder (before Start).
    void WriteProfile(const std::string& text);

    // Objects the program's main() makes before its application object,
    // destroyed after it in reverse order.
    template <class T, class... Args>
    T& Hold(Args&&... args)
    {
        auto held = std::make_shared<T>(std::forward<Args>(args)...);
        m_held.push_back(held);
        return *held;
    }
    // The application object, made as main() makes it.
    template <class App, class... Args>
    App& MakeApp(Args&&... args)
    {
        auto* app = new App(std::forward<Args>(args)...);
        m_app.reset(app);
        return *app;
    }

    // Runs InitInstance as RunApp does, with these arguments; false when the
    // program would have ended there (ExitCode() then has its code).
    bool Start(const std::vector<std::string>& args = {});
    CWnd* MainWnd() const;
    // The program has not ended (its main window lives and no quit came).
    bool Running() const;
    // Closes the main window as its close box does, then WaitEnd.
    int Close();
    // Waits until the program ends by itself, runs ExitInstance; its code.
    int WaitEnd(int timeoutMs = kTimeoutMs);
    int ExitCode() const { return m_exitCode; }

    // ---- driving ----
    // Chooses the main window's menu item: opens the popups on its way (so
    // their items are updated), fails when it is missing or grayed, and
    // posts the command as the menu does. Waits until idle.
    bool Menu(UINT id);
    // Posts the command to the main window (toolbar buttons); waits until idle.
    void Command(UINT id);
    // A key press and release to an open pop-up menu, else the focused
    // window (else the active one, else the main window); as from the
    // keyboard, a shortcut that wants the key takes it. Waits until idle.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = {});
    // Characters typed into the focused window.
    void Type(const std::string& text);
    // A left click at the point of the window's client area (its centre by
    // default); waits until idle.
    void Click(HWND hwnd, POINT at = {-1, -1}, bool twice = false);
    // Wheel notches (positive: away from the user) at the window's centre.
    void Wheel(HWND hwnd, int notches);

    // ---- modal windows, answered in the order they come ----
    // The next modal dialog whose caption holds captionPart goes to work,
    // which must end it (Ok, Cancel). A file dialog comes here when no
    // OnFileDialog answer waits: the real one, worked as a person works it.
    void OnDialog(const std::string& captionPart, DialogWork work);
    // The next message box whose text holds textPart gets this answer.
    void OnMessage(int answer, const std::string& textPart = {});
    // The next message box whose text holds textPart is shown for real, and
    // work gets it once its loop runs; work must end it (a click on a button).
    void OnMessageBox(const std::string& textPart, DialogWork work);
    // The next file dialog chooses these paths.
    void OnFileDialog(const std::vector<std::string>& paths);
    // The next pop-up menu chooses this command (0 dismisses it).
    void OnPopupMenu(UINT id);
    // Every message box shown so far.
    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    // Their texts, in the order shown.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& message : m_messages)
            texts.push_back(message.text);
        return texts;
    }
    // Fails for every expected modal window that never came; forgets them.
    void ExpectAllAnswered();

    // ---- waiting ----
    // Until posted messages are handled, no other thread of the process
    // runs, and no timer set lately (up to 2 s) is still due; stable for a
    // while. False (and a failure) on timeout.
    bool WaitIdle(int timeoutMs = kTimeoutMs);
    // Until done holds; what names it in the failure.
    bool WaitUntil(const std::function<bool()>& done, const std::string& what, int timeoutMs = kTimeoutMs);

    // ---- seeing ----
    // The client area as drawn now: a layer window's surface after pending
    // paints, else the Qt widget's own picture.
    QImage Pixels(HWND hwnd);
    // A visible top-level window whose title holds titlePart, else NULL.
    HWND FindTopLevel(const std::string& titlePart) const;
    // The first descendant of parent of that window class (case ignored)
    // and, when id is not 0, that id; NULL when there is none.
    HWND FindChild(HWND parent, const char* className, UINT id = 0) const;

private:
    struct Expected {
        enum Kind { Dialog, Message, File, ShownBox } kind;
        std::string part;
        DialogWork work;
        int answer = 0;
        std::vector<std::string> paths;
    };

    int AnswerModal(CWnd* dialog, const char* caption, const char* text, UINT type);
    bool Quiet(std::string* busy) const;
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    void BreakModalLoops();
    QWidget* KeyTarget() const;
    // KeyTarget once it is shown; NULL (and a failure) on timeout.
    QWidget* WaitKeyTarget();

    std::string m_program;
    std::string m_root, m_programFolder;
    std::vector<std::shared_ptr<void>> m_held;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<qlafx::IdleCalls> m_idle;
    std::vector<std::string> m_argStore;
    std::vector<char*> m_argv;
    HWND m_mainHwnd = nullptr;
    bool m_started = false, m_ended = false, m_quit = false, m_tearingDown = false;
    int m_quitCode = 0;
    int m_exitCode = 0;
    std::vector<Expected> m_expected;
    std::vector<UINT> m_popupChoices;
    std::vector<ShownMessage> m_messages;
};

// No program to open web pages, mail or documents, as a person without
// one meets it: while one lives, the desktop's opener is not on PATH at
// all; after Failing(), one is that ends as it does when it finds no
// program for its target.
class NoOpener {
public:
    explicit NoOpener(const Journey& journey);
    ~NoOpener();  // PATH as it was
    NoOpener(const NoOpener&) = delete;
    NoOpener& operator=(const NoOpener&) = delete;
    void Failing();

private:
    std::string m_tools, m_path;
};

// The journey main's work: makes the private tree, runs the test program
// again inside it and removes it when all went well; the exit code. -1 when
// the program only lists its cases (no tree needed). When the cases' process
// fails it says how it ended (its code or its signal) and the last step it
// reached, which a process killed or ended by _exit cannot say itself.
int RunInPrivateTree(const char* program, int argc, char** argv);

// Notes the step the running case has reached, at once, for the runner to
// name should this process end without a word.
void Step(const std::string& what);

// Ends a process forked by a journey with code, saying why first.
[[noreturn]] void ExitChild(int code, const std::string& why);

// A photo of the program's as a picture, to be measured as the screen is.
QImage PictureOf(const CQLImage& image);

// A corpus file's path, empty when the corpus is absent.
std::string CorpusFile(const char* relative);

}  // namespace journey
