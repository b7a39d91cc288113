// "Edit": a QLineEdit, or a QPlainTextEdit with ES_MULTILINE, driven by the
// edit messages. Multi-line text reads and writes with "\r\n" line ends as
// on Windows, and positions count them as two characters.
#include "platform/afx/Controls.h"
#include "platform/afx/DC.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>
#include <climits>
#include <cstring>

namespace qlafx {
namespace {

// Puts the Windows "Edit" window class on top of Qt widgets. The class's create hook builds an
// EditBox or EditLine from the ES_MULTILINE bit, and EditProc looks that widget up again for each
// message. EditMessage turns the messages into calls on the shared EditControl interface, and
// converts text and positions between Qt's "\n" and Windows' "\r\n" on the way in and out. Widget
// edits come back through Changed, which copies the text into the window record and sends
// EN_UPDATE and EN_CHANGE, but only once creation has set notify. Typed and pasted text is held to
// the character limit by FilterKey, Paste and EditValidator; CEdit's methods only send these
// messages.
constexpr UINT kDefaultLimit = 32767;
constexpr UINT kLargestLimit = 0x7FFFFFFE;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The limit counts characters as a person sees them: a letter with its
// combining accents, an emoji of several code points or a pair of UTF-16
// surrogates is one.
int Characters(const QString& text)
{
    // Counts grapheme boundaries past the start, so "e" followed by a combining acute accent
    // counts 1, not 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// What the two widget kinds have in common, in Qt units (one char per line end).
class EditControl {
public:
    virtual ~EditControl() = default;
    virtual QWidget* Widget() = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void Selection(int& start, int& end) const = 0;
    virtual void Select(int start, int end) = 0;
    virtual void Insert(const QString& text) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual bool CanUndo() const = 0;
    virtual void Undo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void ClearSelection() = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual int LineCount() const = 0;
    virtual void Scroll(int lines, int chars) = 0;
    virtual bool Multiline() const = 0;

    // Set by the create hook before any text goes in, since the style reads and notifications
    // below all go through it.
    HWND hwnd = nullptr;
    // Characters, not bytes; EM_LIMITTEXT stores at most kLargestLimit, and 0 stores
    // kLargestLimit.
    UINT limit = kDefaultLimit;
    // Kept only so WM_GETFONT can hand back the handle it was given; the widget holds a QFont made
    // from it.
    HFONT font = nullptr;
    bool notify = false;  // off while the window is being made

    // Pastes the clipboard's text whole. Text longer than the box takes is
    // refused with EN_MAXTEXT and the limit's message: a cut would change
    // what the person pasted without a word.
    void Paste()
    {
        QString clip = QApplication::clipboard()->text();
        // A single line has no line ends, so "a\r\nb" pastes as "a b".
        if (!Multiline())
            clip.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!Fits(clip)) {
            // The parent's EN_MAXTEXT handler may destroy the window, so the window is checked
            // again before the box is shown.
            NotifyParent(hwnd, EN_MAXTEXT);
            if (IsWindow(hwnd))
                AfxMessageBox(MaxCharsPrompt(static_cast<int>(std::min<UINT>(limit, INT_MAX))).c_str(),
                              MB_ICONEXCLAMATION);
            return;
        }
        if (!clip.isEmpty())
            Insert(clip);
    }

    // Whether the text with insert over the selection stays within the
    // limit: an accent typed after its letter adds no character.
    bool Fits(const QString& insert) const
    {
        // No text a box holds reaches the largest limit: not counted per key.
        if (limit >= kLargestLimit)
            return true;
        int s = 0, e = 0;
        Selection(s, e);
        QString text = Text();
        // Counts the text as it would be after the insert, so typing over a selection of three
        // characters with one new one shrinks the count rather than growing it.
        text.replace(s, e - s, insert);
        return static_cast<UINT>(Characters(text)) <= limit;
    }

    // Typing: EN_MAXTEXT and refusal when the text would pass the limit;
    // paste goes through Paste. Returns true when the key was taken here.
    bool FilterKey(QKeyEvent* e)
    {
        // The paste shortcut is always taken here, even when read-only, so the widget's own paste,
        // which would skip the limit check, never runs.
        if (e->matches(QKeySequence::Paste)) {
            if (!Widget()->property("readOnly").toBool())
                Paste();
            return true;
        }
        const QString typed = e->text();
        // Keys with no printable text (arrows, Backspace, Delete, control chords) go to the widget
        // unchecked, since they can't grow the text.
        if (typed.isEmpty() || !QChar::isPrint(typed.toUcs4().front()))
            return false;
        if (!Fits(typed)) {
            NotifyParent(hwnd, EN_MAXTEXT);
            // The key is swallowed after the notice, so nothing is typed; unlike Paste, no message
            // box is shown.
            return true;
        }
        return false;
    }

    // Runs on every text change of either widget, including SetText and Insert made by the
    // program.
    void Changed()
    {
        if (!notify || !IsWindow(hwnd))
            return;
        // Keep the record's text in step for readers that do not ask the window.
        const QByteArray utf8 = WindowsText().toUtf8();
        // DefWindowProc's WM_SETTEXT only stores the string in the window record; it does not call
        // back into EditMessage, so SetText is not run again.
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8.constData()));
        NotifyParent(hwnd, EN_UPDATE);
        // An EN_UPDATE handler may destroy the window, so EN_CHANGE is sent only if it still
        // exists.
        if (IsWindow(hwnd))
            NotifyParent(hwnd, EN_CHANGE);
    }

    // The parent's colours (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when
    // read-only or disabled) become the widget's palette. Only a solid brush
    // has one colour to give; under a pattern (a skinned page's) the
    // application palette's base stays. Disabled text is greyed whatever the
    // parent asked, as Windows draws it.
    void UpdateColors()
    {
        if (!IsWindow(hwnd))
            return;
        const bool staticLook = (StyleOf(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
        // A memory DC receives whatever text colour the parent's WM_CTLCOLOR handler sets; the DC
        // is deleted as soon as that colour has been read.
        HDC dc = CreateCompatibleDC(nullptr);
        HBRUSH brush = ControlColor(hwnd, dc, staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        const COLORREF text = GetTextColor(dc);
        DeleteDC(dc);
        LOGBRUSH lb{};
        GetObject(brush, sizeof lb, &lb);
        QWidget* w = Widget();
        QPalette pal = QApplication::palette(w);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // BS_NULL gives a transparent base so the parent shows through; hatched and pattern
            // brushes fall through and leave the base alone.
            if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL) {
                const QColor base = lb.lbStyle == BS_NULL ? QColor(Qt::transparent)
                                                          : QColor(GetRValue(lb.lbColor), GetGValue(lb.lbColor),
                                                                   GetBValue(lb.lbColor));
                pal.setColor(group, QPalette::Base, base);
                pal.setColor(group, QPalette::Window, base);
            }
            // Disabled text keeps the application palette's grey.
            if (group != QPalette::Disabled) {
                const QColor fore(GetRValue(text), GetGValue(text), GetBValue(text));
                pal.setColor(group, QPalette::Text, fore);
                pal.setColor(group, QPalette::WindowText, fore);
            }
        }
        // UpdateColors runs on every paint and setPalette repaints, so only a real change is
        // applied; otherwise the two would call each other without end.
        if (pal != w->palette())
            w->setPalette(pal);
    }

    QString WindowsText() const
    {
        QString t = Text();
        if (Multiline())
            t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return t;
    }

    static QString FromWindows(const char* text, bool multiline)
    {
        // A null string sets empty text; lone "\r" is also made a line end, so "a\rb" becomes two
        // lines.
        QString t = QString::fromUtf8(text ? text : "");
        if (multiline)
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return t;
    }

    // Windows positions count "\r\n" as two chars.
    int ToWindows(int pos) const
    {
        if (!Multiline())
            return pos;
        const QString t = Text();
        // Adds one for each line end before pos: in "a\nb", Qt position 2 (before b) becomes 3 in
        // "a\r\nb".
        return pos + static_cast<int>(t.left(pos).count(QLatin1Char('\n')));
    }
    int FromWindowsPos(int pos) const
    {
        const QString t = Text();
        // A negative or too-large position means the end of the text, which is how EM_SETSEL with
        // an end of -1 selects to the end.
        if (pos < 0 || pos > WindowsLength())
            pos = WindowsLength();
        if (!Multiline())
            return pos;
        int qt = 0;
        // Walks Qt characters, each "\n" standing for two Windows ones; in "a\r\nb" Windows 3
        // gives Qt 2, and Windows 2, between "\r" and "\n", also gives 2, after the line end.
        for (int win = 0; qt < t.size() && win < pos; ++qt)
            win += t.at(qt) == QLatin1Char('\n') ? 2 : 1;
        return qt;
    }
    int WindowsLength() const { return static_cast<int>(WindowsText().size()); }
};

// ES_NUMBER, ES_UPPERCASE / ES_LOWERCASE and the limit for typed text;
// text set by the program is taken as it is, as on Windows.
class EditValidator : public QValidator {
public:
    EditValidator(EditControl* edit, QObject* parent) : QValidator(parent), m_edit(edit) {}
    // Qt calls this for every edit of the line box, so the case change and the digit and limit
    // checks apply to typed text.
    State validate(QString& input, int&) const override
    {
        // Set only around SetText and Insert, so text from the program bypasses style and limit.
        if (m_programmatic)
            return Acceptable;
        const DWORD style = StyleOf(m_edit->hwnd);
        if (style & ES_UPPERCASE)
            input = input.toUpper();
        else if (style & ES_LOWERCASE)
            input = input.toLower();
        if ((style & ES_NUMBER) && std::any_of(input.begin(), input.end(), [](QChar c) { return !c.isDigit(); }))
            return Invalid;
        if (static_cast<UINT>(Characters(input)) > m_edit->limit)
            return Invalid;
        return Acceptable;
    }
    // Must be cleared again after each use, or every later keystroke would pass unchecked.
    bool m_programmatic = false;

private:
    EditControl* m_edit;
};

class EditLine : public QLineEdit, public EditControl {
public:
    explicit EditLine(QWidget* parent) : QLineEdit(parent)
    {
        // QLineEdit caps text at 32767 by default; lifting that leaves the validator and FilterKey
        // to hold the limit.
        setMaxLength(INT_MAX);
        m_validator = new EditValidator(this, this);
        setValidator(m_validator);
        connect(this, &QLineEdit::textChanged, this, [this] { Changed(); });
    }
    QWidget* Widget() override { return this; }
    QString Text() const override { return text(); }
    void SetText(const QString& t) override
    {
        m_validator->m_programmatic = true;
        setText(t);
        m_validator->m_programmatic = false;
    }
    void Selection(int& s, int& e) const override
    {
        if (hasSelectedText()) {
            s = selectionStart();
            e = selectionEnd();
        } else {
            // With no selection, Windows reports the caret as an empty selection at its position.
            s = e = cursorPosition();
        }
    }
    void Select(int s, int e) override
    {
        if (s < 0) {
            deselect();
            return;
        }
        // The caret goes to the end given, as with EM_SETSEL.
        setSelection(s, e - s);
    }
    void Insert(const QString& t) override
    {
        m_validator->m_programmatic = true;
        insert(t);
        m_validator->m_programmatic = false;
    }
    bool Modified() const override { return isModified(); }
    void SetModified(bool m) override { setModified(m); }
    bool CanUndo() const override { return isUndoAvailable(); }
    void Undo() override { undo(); }
    void Cut() override { cut(); }
    void Copy() override { copy(); }
    void ClearSelection() override
    {
        // QLineEdit's del() removes the character after the caret when nothing is selected, while
        // WM_CLEAR must then do nothing.
        if (hasSelectedText())
            del();
    }
    void SetReadOnly(bool r) override { setReadOnly(r); }
    // A single-line edit is one line whatever it holds.
    int LineCount() const override { return 1; }
    // EM_LINESCROLL returns FALSE for single-line boxes before this is reached.
    void Scroll(int, int) override {}
    bool Multiline() const override { return false; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (FilterKey(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        UpdateColors();
        QLineEdit::paintEvent(e);
    }

private:
    EditValidator* m_validator;
};

class EditBox : public QPlainTextEdit, public EditControl {
public:
    explicit EditBox(QWidget* parent) : QPlainTextEdit(parent)
    {
        // Tab moves focus to the next control as in a dialog, rather than typing a tab character.
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    }
    QWidget* Widget() override { return this; }
    QString Text() const override { return toPlainText(); }
    // No validator is installed here, so program text goes in as it is and typed text is checked
    // in keyPressEvent.
    void SetText(const QString& t) override { setPlainText(t); }
    void Selection(int& s, int& e) const override
    {
        const QTextCursor c = textCursor();
        s = c.selectionStart();
        e = c.selectionEnd();
    }
    void Select(int s, int e) override
    {
        QTextCursor c = textCursor();
        if (s < 0) {
            c.clearSelection();
        } else {
            c.setPosition(s);
            // The anchor stays at s and the caret moves to e, so e < s gives a selection with the
            // caret at its start.
            c.setPosition(e, QTextCursor::KeepAnchor);
        }
        setTextCursor(c);
    }
    void Insert(const QString& t) override { insertPlainText(t); }
    bool Modified() const override { return document()->isModified(); }
    void SetModified(bool m) override { document()->setModified(m); }
    bool CanUndo() const override { return document()->isUndoAvailable(); }
    void Undo() override { undo(); }
    void Cut() override { cut(); }
    void Copy() override { copy(); }
    void ClearSelection() override
    {
        QTextCursor c = textCursor();
        c.removeSelectedText();
        setTextCursor(c);
    }
    void SetReadOnly(bool r) override { setReadOnly(r); }
    // The document's line count is one for empty text; the max keeps at least one whatever it
    // returns.
    int LineCount() const override { return std::max(1, document()->lineCount()); }
    void Scroll(int lines, int chars) override
    {
        // A QPlainTextEdit's vertical scroll bar counts lines, so lines adds straight on.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
        // The horizontal bar counts pixels, so characters are scaled by the font's average width:
        // 3 characters at 7 pixels each move 21 pixels.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + chars * fontMetrics().averageCharWidth());
    }
    bool Multiline() const override { return true; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (FilterKey(e)) {
            e->accept();
            return;
        }
        const DWORD style = StyleOf(hwnd);
        // With no validator on this widget, case styles are applied by rewriting the key's text
        // before the base class types it.
        if (!e->text().isEmpty() && (style & (ES_UPPERCASE | ES_LOWERCASE))) {
            const QString t = (style & ES_UPPERCASE) ? e->text().toUpper() : e->text().toLower();
            // A new event keeps key, modifiers, repeat and count, so only the inserted text
            // changes.
            QKeyEvent converted(e->type(), e->key(), e->modifiers(), t, e->isAutoRepeat(),
                                static_cast<ushort>(e->count()));
            QPlainTextEdit::keyPressEvent(&converted);
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    // Qt sends its own paste requests here, so they go through Paste's limit check and line-end
    // handling.
    void insertFromMimeData(const QMimeData*) override { Paste(); }
    void paintEvent(QPaintEvent* e) override
    {
        UpdateColors();
        QPlainTextEdit::paintEvent(e);
    }
};

EditControl* ControlOf(HWND hwnd) { return dynamic_cast<EditControl*>(WidgetOf(hwnd)); }

void ApplyStyle(EditControl& edit, DWORD style, DWORD exStyle)
{
    QWidget* w = edit.Widget();
    // Without WS_TABSTOP, Tab skips the box and only a click gives it focus.
    w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    edit.SetReadOnly((style & ES_READONLY) != 0);
    const bool frame = (style & WS_BORDER) || (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    Qt::Alignment align = Qt::AlignLeft;
    // The low two style bits pick the alignment; any other value keeps the left alignment.
    if ((style & 3) == ES_CENTER)
        align = Qt::AlignHCenter;
    else if ((style & 3) == ES_RIGHT)
        align = Qt::AlignRight;
    if (auto* line = dynamic_cast<QLineEdit*>(w)) {
        line->setFrame(frame);
        line->setAlignment(align | Qt::AlignVCenter);
        line->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    } else if (auto* box = dynamic_cast<QPlainTextEdit*>(w)) {
        box->setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
        // ES_AUTOHSCROLL or WS_HSCROLL keeps lines unwrapped so they scroll sideways; otherwise
        // they wrap at the widget's width.
        box->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
        box->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QTextOption opt = box->document()->defaultTextOption();
        opt.setAlignment(align);
        box->document()->setDefaultTextOption(opt);
    }
}

UINT DialogCode(const EditControl& edit, LPARAM lParam)
{
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // Enter in a multi-line box with ES_WANTRETURN is kept by the box; otherwise the dialog takes
    // it for its default button.
    if (edit.Multiline() && msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_RETURN) &&
        (StyleOf(edit.hwnd) & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
    return code;
}

LRESULT EditMessage(HWND hwnd, EditControl& edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETTEXT:
        edit.SetText(EditControl::FromWindows(reinterpret_cast<const char*>(lParam), edit.Multiline()));
        // Text set from outside counts as unmodified, so EM_GETMODIFY reports only later edits.
        edit.SetModified(false);
        DefWindowProc(hwnd, msg, wParam, lParam);
        return TRUE;
    case WM_GETTEXT:
        return CopyWindowText(edit.WindowsText().toStdString(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        // The length is of the UTF-8 form with "\r\n" line ends, the same bytes WM_GETTEXT copies
        // out.
        return static_cast<LRESULT>(edit.WindowsText().toUtf8().size());
    case WM_SETFONT:
        edit.font = reinterpret_cast<HFONT>(wParam);
        // A null handle gives back Qt's default font.
        edit.Widget()->setFont(edit.font ? FontOf(edit.font) : QFont());
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(edit.font);
    case WM_GETDLGCODE:
        return static_cast<LRESULT>(DialogCode(edit, lParam));
    case WM_SETFOCUS: {
        // The default handling runs before the parent hears of the focus change.
        const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        NotifyParent(hwnd, EN_SETFOCUS);
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return r;
    }
    case WM_STYLECHANGED:
        // Style bits set later with SetWindowLong reach the widget only through this message.
        ApplyStyle(edit, StyleOf(hwnd), static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
        edit.Widget()->update();
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case EM_GETSEL: {
        int s = 0, e = 0;
        edit.Selection(s, e);
        s = edit.ToWindows(s);
        e = edit.ToWindows(e);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        // The packed result holds only 16-bit positions, so beyond 0xFFFF it is -1 and callers
        // must read the two pointers.
        return (s > 0xFFFF || e > 0xFFFF) ? -1 : static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
    }
    case EM_SETSEL: {
        const int s = static_cast<int>(static_cast<LONG_PTR>(wParam));
        const int e = static_cast<int>(lParam);
        // A negative start removes the selection without moving the caret.
        if (s < 0) {
            edit.Select(-1, -1);
            return 0;
        }
        int a = edit.FromWindowsPos(s), b = edit.FromWindowsPos(e);
        // Positions are swapped when the end is before the start, so Select gets start then end;
        // an end of -1 is left alone and selects from s to the end of the text.
        if (e >= 0 && e < s)
            std::swap(a, b);
        edit.Select(a, b);
        return 0;
    }
    case EM_REPLACESEL:
        // Goes in at the selection without the limit check that Paste and typing make.
        edit.Insert(EditControl::FromWindows(reinterpret_cast<const char*>(lParam), edit.Multiline()));
        return 0;
    case EM_LIMITTEXT:
        // Windows caps the limit at 0x7FFFFFFE and treats 0 as no practical limit; at that value
        // Fits stops counting.
        edit.limit = wParam ? static_cast<UINT>(std::min<WPARAM>(wParam, kLargestLimit)) : kLargestLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(edit.limit);
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(hwnd);
        // The style bit is changed as well as the widget, since UpdateColors, WM_PASTE and
        // WM_CLEAR read the style rather than the widget.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        edit.SetReadOnly(wParam != 0);
        edit.Widget()->update();
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return edit.LineCount();
    case EM_LINESCROLL:
        if (!edit.Multiline())
            return FALSE;
        // EM_LINESCROLL carries characters in wParam and lines in lParam.
        edit.Scroll(static_cast<int>(lParam), static_cast<int>(static_cast<LONG_PTR>(wParam)));
        return TRUE;
    case EM_GETMODIFY:
        return edit.Modified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        edit.SetModified(wParam != 0);
        return 0;
    case EM_CANUNDO:
        return edit.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        // Without undo history both messages return FALSE and do nothing.
        if (!edit.CanUndo())
            return FALSE;
        edit.Undo();
        return TRUE;
    case WM_CUT:
        edit.Cut();
        return 0;
    case WM_COPY:
        edit.Copy();
        return 0;
    case WM_PASTE:
        // Cut and copy go ahead on a read-only box; paste and clear are checked against the style.
        if (!(StyleOf(hwnd) & ES_READONLY))
            edit.Paste();
        return 0;
    case WM_CLEAR:
        if (!(StyleOf(hwnd) & ES_READONLY))
            edit.ClearSelection();
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    EditControl* edit = ControlOf(hwnd);
    // Messages that arrive before the widget is made, or for a window whose widget is not an edit,
    // get default handling.
    if (!edit)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return EditMessage(hwnd, *edit, msg, wParam, lParam);
}

}  // namespace

void RegisterEditClass()
{
    BuiltinClass cls;
    cls.layerDrawn = false;
    // CS_DBLCLKS lets the box receive double-click messages.
    cls.classStyle = CS_DBLCLKS;
    cls.defProc = &EditProc;
    cls.createWidget = [](HWND hwnd, const CREATESTRUCT& cs, QWidget* parent) -> QWidget* {
        const DWORD style = static_cast<DWORD>(cs.style);
        const bool multiline = (style & ES_MULTILINE) != 0;
        EditControl* edit = multiline ? static_cast<EditControl*>(new EditBox(parent))
                                      : static_cast<EditControl*>(new EditLine(parent));
        // The handle is set before the text because SetText's change signal runs Changed, which
        // reads it.
        edit->hwnd = hwnd;
        edit->SetText(EditControl::FromWindows(cs.lpszName, multiline));
        edit->SetModified(false);
        ApplyStyle(*edit, style, cs.dwExStyle);
        // Notifications start only now, so the creation text sends no EN_UPDATE or EN_CHANGE.
        edit->notify = true;
        return edit->Widget();
    };
    RegisterBuiltinClass("Edit", std::move(cls));
}

}  // namespace qlafx

// ---- CEdit ----

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Creating by class name needs "Edit" registered first, so registration is requested before
    // each create.
    qlafx::RegisterDialogClasses();
    return CWnd::Create("Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<LONG_PTR>(nStartChar)), nEndChar);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    // Each half is read as a signed short, so a low word of 0xFFFF becomes -1 and removes the
    // selection.
    SetSel(static_cast<SHORT>(LOWORD(dwSelection)), static_cast<SHORT>(HIWORD(dwSelection)), bNoScroll);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD s = 0, e = 0;
    // The two pointers are read rather than the packed return value, so positions past 0xFFFF come
    // back whole.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
}

void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}

void CEdit::LineScroll(int nLines, int nChars)
{
    // The message carries characters in wParam and lines in lParam, the reverse of this method's
    // arguments.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(static_cast<LONG_PTR>(nChars)), nLines);
}
