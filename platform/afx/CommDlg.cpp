/*
 * Gives programs the Win32 common dialogs (file, color, font and folder browser) on top of Qt
 * dialogs. A file dialog builds a template around a stc32 placeholder and puts a non-native
 * QFileDialog in that spot. When the user accepts, DoModal checks whether the files exist or would
 * be replaced, runs the dialog again if the user says no, and writes the choice into OPENFILENAME.
 * The color and font dialogs ask the modal hook before they show anything, and a test can answer
 * every file dialog from a file. The folder browser returns malloc'd item lists that hold a marker
 * and a path, and g_lastError keeps the code that CommDlgExtendedError returns.
 */
#include "platform/afx/CommDlg.h"

#include "platform/afx/WinApp.h"
#include "platform/win/FileFind.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFontDialog>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The code of the last failure, read back by CommDlgExtendedError. AskHook and each pass of
// CFileDialog::DoModal reset it to 0, and TakeChoice sets FNERR_BUFFERTOOSMALL.
DWORD g_lastError = 0;

// Gives false for an empty path without calling stat, so an unset folder is never taken as a
// directory.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Adds a '/' only when folder lacks one. Join("/", "a") gives "/a" and Join("/d", "a") gives
// "/d/a". An empty folder leaves the name as it is.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "/a/b" gives "/a/b" minus its last part, which is "/a". "/a" gives "/" and a bare "a" gives an
// empty string, which callers treat as having no folder part.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The part after the last '/'. It is the whole string when there is no slash, and an empty string
// for "/" or any path that ends in '/'.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A test that starts a program as another process cannot reach its modal
// hook: it names a file of answers (one path a line, none for Cancel) in
// QUILLO_TEST_FILE_DIALOG, and every file dialog takes them without showing.
bool AnswerFromFile(std::vector<std::string>& paths)
{
    // Returns false when the variable is unset or empty, and the real dialog then runs. Empty
    // lines are dropped, so an empty or missing file gives no paths, which the caller treats as
    // Cancel.
    const char* file = std::getenv("QUILLO_TEST_FILE_DIALOG");
    if (!file || !*file)
        return false;
    paths.clear();
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            paths.push_back(line);
    return true;
}

// A folder as the dialog shows it: absolute, without a trailing '/'.
std::string AbsoluteFolder(const std::string& folder)
{
    std::error_code error;
    // Relative folders are resolved against the current directory. lexically_normal folds "." and
    // "..", but it can leave a trailing '/', which the loop below strips while keeping "/" itself.
    std::string out = std::filesystem::absolute(folder, error).lexically_normal().string();
    // On failure the folder comes back as it was given, not as an absolute path.
    if (error || out.empty())
        return folder;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::function<std::string()>& DocumentFolderSource()
{
    // Unset until SetDocumentFolderSource is called. InitialFolder checks for that before calling
    // it.
    static std::function<std::string()> source;
    return source;
}

std::string& LastChosenFolder()
{
    // Set only when a file dialog succeeds, and shared by every CFileDialog that follows.
    static std::string folder;
    return folder;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // Falls back to "/" when HOME is unset or empty.
    return home && *home ? std::string(home) : std::string("/");
}

// Cuts the text at a byte count and always ends it with a NUL. For a buffer of 4 bytes, "hello"
// becomes "hel". It does nothing for a null buffer or a size of 0.
void CopyText(char* out, size_t size, const std::string& text)
{
    if (!out || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// ---- filters ----

namespace qlafx {

// Reads a Win32 filter string: label and pattern pairs, each part NUL-terminated, with an empty
// label at the end. "Text\0*.txt; *.log\0\0" gives one filter labelled "Text" with the patterns
// "*.txt" and "*.log", spaces trimmed.
std::vector<FileFilter> ParseFileFilter(const char* filter)
{
    std::vector<FileFilter> out;
    if (!filter)
        return out;
    const char* p = filter;
    while (*p) {
        FileFilter f;
        f.label = p;
        p += f.label.size() + 1;
        const std::string patterns = p;
        // *p is read before p moves, so p steps past the patterns' NUL only when the patterns are
        // not empty. Without patterns the pair is the last one, and the break below ends the loop.
        p += patterns.size() + (*p ? 1 : 0);
        size_t start = 0;
        // Uses <= so the piece after the last ';' is read too. Empty pieces, such as those between
        // ";;", are dropped.
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            std::string one = patterns.substr(start, end - start);
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (!one.empty())
                f.patterns.push_back(one);
            start = end + 1;
        }
        out.push_back(std::move(f));
        if (patterns.empty())
            break;
    }
    return out;
}

std::string FilterFromMfc(const char* mfcFilter)
{
    std::string s = mfcFilter ? mfcFilter : "";
    // "Text (*.txt)|*.txt||" becomes the NUL-separated form that ParseFileFilter reads.
    std::replace(s.begin(), s.end(), '|', '\0');
    // Always ends in two NULs, however the caller ended it.
    while (s.size() < 2 || s[s.size() - 1] != '\0' || s[s.size() - 2] != '\0')
        s.push_back('\0');
    return s;
}

bool MatchesFilter(const FileFilter& filter, const char* name)
{
    return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                       [&](const std::string& p) { return qlwin::WildcardMatches(p.c_str(), name); });
}

// Stores a hook's answer. DoModal uses it when nothing was chosen in the widget. A filterIndex
// above 0 replaces nFilterIndex, which counts from 1.
void AnswerFileDialog(CFileDialog& dialog, const std::vector<std::string>& paths, int filterIndex)
{
    dialog.m_answer = paths;
    dialog.m_answerFilter = filterIndex;
}

void SetDocumentFolderSource(std::function<std::string()> source)
{
    DocumentFolderSource() = std::move(source);
}

void AnswerColorDialog(CColorDialog& dialog, COLORREF color) { dialog.m_cc.rgbResult = color; }

void AnswerFontDialog(CFontDialog& dialog, const LOGFONT& font, int pointSize)
{
    dialog.m_lf = font;
    // iPointSize is in tenths of a point, so 12 points is stored as 120.
    dialog.m_cf.iPointSize = pointSize * 10;
}

}  // namespace qlafx

DWORD CommDlgExtendedError() { return g_lastError; }

// ---- CCommonDialog ----

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

int CCommonDialog::AskHook(const char* title)
{
    // Resets the error first, so a dialog the hook answers reports no failure left from an earlier
    // dialog.
    g_lastError = 0;
    return qlafx::CallModalHook(this, title, nullptr, 0);
}

QWidget* CCommonDialog::OwnerWidget() const
{
    // Null when there is no owner, and the Qt dialog then has no parent widget.
    CWnd* owner = qlafx::ModalOwnerOf(m_pParentWnd);
    return owner ? qlafx::WidgetOf(owner->m_hWnd) : nullptr;
}

// ---- CFileDialog ----

namespace {

constexpr DWORD kFileDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// The file widget's place in dialog units when no template gives one.
constexpr short kPlaceWidth = 380, kPlaceHeight = 230;

// The extension a name typed without one gets: that of the type chosen under
// "Files of type" when its first pattern is "*.ext", else the default one
// (given with or without its dot). None without a default.
std::string AddedExtension(const OPENFILENAME& ofn)
{
    // A default given as ".dat" is read as "dat". Without a default, no type chosen below adds an
    // extension.
    const char* defExt = ofn.lpstrDefExt;
    if (defExt && *defExt == '.')
        ++defExt;
    if (!defExt || !*defExt)
        return {};
    const std::vector<qlafx::FileFilter> filters = qlafx::ParseFileFilter(ofn.lpstrFilter);
    // nFilterIndex counts from 1. Any other value, including 0, falls back to the default
    // extension.
    if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= filters.size()) {
        const std::vector<std::string>& patterns = filters[ofn.nFilterIndex - 1].patterns;
        const std::string first = patterns.empty() ? std::string() : patterns.front();
        // "*.txt" gives "txt". "*.*" and "*.t?t" are refused because a wildcard follows the dot,
        // so the default is used instead.
        if (first.size() > 2 && first.starts_with("*.") && first.find_first_of("*?", 2) == std::string::npos)
            return first.substr(2);
    }
    return defExt;
}

const qlafx::DialogTemplate* CustomTemplate(const OPENFILENAME& ofn)
{
    if (!(ofn.Flags & OFN_ENABLETEMPLATE) || !ofn.lpTemplateName)
        return nullptr;
    const auto value = reinterpret_cast<std::uintptr_t>(ofn.lpTemplateName);
    // A name pointer of 0xFFFF or less is a numeric resource id, in the MAKEINTRESOURCE way, and
    // is looked up with FindDialog. A real string name finds no template.
    return value <= 0xFFFF ? qlafx::FindDialog(static_cast<UINT>(value)) : nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CFileDialog, CCommonDialog)
    ON_WM_ACTIVATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    // The name and title buffers are the dialog's own. TakeChoice recognises m_szFileName when it
    // has to move a result that does not fit.
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    // OFN_EXPLORER is always added. The multi-select result is therefore the folder followed by
    // NUL-separated names, as TakeChoice writes it.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (lpszFileName)
        CopyText(m_szFileName, sizeof m_szFileName, lpszFileName);
    if (lpszFilter) {
        m_strFilter = qlafx::FilterFromMfc(lpszFilter);
        // The filter points into m_strFilter, so the dialog must outlive any use of
        // m_ofn.lpstrFilter.
        m_ofn.lpstrFilter = m_strFilter.data();
    }
}

// Picks the first folder that applies, in order: the folder part of the initial file name,
// lpstrInitialDir, the document folder source, the last folder chosen, and HOME. The document and
// last folders are used only if they still exist.
std::string CFileDialog::InitialFolder() const
{
    const std::string name = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    const std::string folder = FolderOf(name);
    if (!folder.empty())
        return AbsoluteFolder(folder);
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
        return AbsoluteFolder(m_ofn.lpstrInitialDir);
    const auto& document = DocumentFolderSource();
    if (const std::string open = document ? document() : std::string(); IsDirectory(open))
        return AbsoluteFolder(open);
    if (IsDirectory(LastChosenFolder()))
        return LastChosenFolder();
    return HomeFolder();
}

// The window's template: the caller's own with its stc32 place, or a place
// alone; without stc32 the caller's controls go below the place.
void CFileDialog::BuildTemplate()
{
    // The default title depends on the mode when the caller gave none.
    const char* title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? "Open" : "Save As");
    m_tmpl = qlafx::DialogTemplate{0, kFileDialogStyle, 0, 0, 0, kPlaceWidth, kPlaceHeight, title, "MS Shell Dlg", 8,
                                   {}};
    const qlafx::DialogItem place{"Static", "", static_cast<UINT>(stc32), 0, 0, kPlaceWidth, kPlaceHeight, 0};
    // Without a custom template, the dialog holds only the placeholder.
    const qlafx::DialogTemplate* custom = CustomTemplate(m_ofn);
    if (!custom) {
        m_tmpl.items.push_back(place);
        return;
    }
    // The caller's font is kept, so its controls are laid out in the same dialog units it was
    // designed with.
    m_tmpl.fontFace = custom->fontFace;
    m_tmpl.pointSize = custom->pointSize;
    const bool hasPlace = std::any_of(custom->items.begin(), custom->items.end(),
                                      [](const qlafx::DialogItem& i) { return i.id == static_cast<UINT>(stc32); });
    m_tmpl.items = custom->items;
    if (hasPlace) {
        m_tmpl.cx = custom->cx;
        m_tmpl.cy = custom->cy;
        return;
    }
    // Example: a custom template 300 by 40 units without stc32 has its controls moved down by 230.
    // The dialog becomes max(380, 300) = 380 wide and 230 + 40 = 270 high.
    for (qlafx::DialogItem& item : m_tmpl.items)
        item.y = static_cast<short>(item.y + kPlaceHeight);
    m_tmpl.items.insert(m_tmpl.items.begin(), place);
    m_tmpl.cx = std::max(kPlaceWidth, custom->cx);
    m_tmpl.cy = static_cast<short>(kPlaceHeight + custom->cy);
}

BOOL CFileDialog::OnInitDialog()
{
    // MakeFileWidget needs the controls that the base class creates from the template, stc32 among
    // them.
    CCommonDialog::OnInitDialog();
    MakeFileWidget();
    // As on the desktop, the name box has the keyboard, its name selected
    // so that typing replaces it.
    if (auto* name = m_fileWidget ? m_fileWidget->findChild<QLineEdit*>("fileNameEdit") : nullptr) {
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
        // Returning FALSE tells the dialog code that focus has already been placed, so the name
        // box keeps it.
        return FALSE;
    }
    return TRUE;
}

// The filters as the widget lists them (a wildcard initial name first),
// the caller's filter chosen, and the initial name selected.
void CFileDialog::SetUpNames(QFileDialog* widget)
{
    m_nameFilters.clear();
    const std::string initialName = NameOf(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
    // An initial name such as "*.bak" becomes an extra first filter instead of a file to select.
    // Every index into m_nameFilters is then shifted by one.
    m_wildName = initialName.find_first_of("*?") != std::string::npos;
    if (m_wildName)
        m_nameFilters.push_back(initialName);
    for (const qlafx::FileFilter& f : qlafx::ParseFileFilter(m_ofn.lpstrFilter)) {
        std::string patterns, listed;
        for (const std::string& p : f.patterns) {
            patterns += (patterns.empty() ? "" : " ") + p;
            listed += (listed.empty() ? "" : ";") + p;
        }
        // A label that names its patterns already ("Data (*.dat)") shows them once.
        std::string label = f.label.substr(0, f.label.find_last_not_of(' ') + 1);
        for (const std::string& named :
             {" (" + patterns + ")", "(" + patterns + ")", " (" + listed + ")", "(" + listed + ")"})
            if (label.size() > named.size() && label.ends_with(named)) {
                label.resize(label.size() - named.size());
                break;
            }
        // Example: "Docs (*.a;*.b)" with the patterns *.a and *.b is shown as "Docs (*.a *.b)",
        // the space-separated form that QFileDialog parses.
        m_nameFilters.push_back(label + " (" + patterns + ")");
    }
    if (!m_nameFilters.empty()) {
        QStringList filters;
        for (const std::string& f : m_nameFilters)
            filters << QString::fromStdString(f);
        widget->setNameFilters(filters);
        // Example: nFilterIndex 2 with a wildcard name selects entry 2: the wildcard entry is 0,
        // the caller's first filter is 1. An index out of range leaves the widget's default in
        // place.
        const int index = static_cast<int>(m_ofn.nFilterIndex) - 1 + (m_wildName ? 1 : 0);
        if (index >= 0 && index < filters.size())
            widget->selectNameFilter(filters[index]);
    }
    if (!m_wildName && !initialName.empty())
        widget->selectFile(QString::fromStdString(initialName));
}

void CFileDialog::MakeFileWidget()
{
    // Without a stc32 control, no file widget is made. m_fileWidget stays null, and OnOK then
    // falls back to the base class.
    CWnd* place = GetDlgItem(stc32);
    if (!place)
        return;
    place->ShowWindow(SW_HIDE);
    // m_place and m_client are in client coordinates, and PlaceFileWidget measures growth against
    // them.
    place->GetWindowRect(&m_place);
    ScreenToClient(&m_place);
    RECT client{};
    GetClientRect(&client);
    m_client = SIZE{client.right, client.bottom};

    const bool multi = m_ofn.Flags & OFN_ALLOWMULTISELECT;
    auto* widget = new QFileDialog(GetWidget(), QString::fromUtf8(m_tmpl.caption),
                                   QString::fromStdString(InitialFolder()));
    // Qt::Widget embeds the QFileDialog in the dialog window instead of showing it as a window of
    // its own.
    widget->setWindowFlags(Qt::Widget);
    widget->setOption(QFileDialog::DontUseNativeDialog);
    // Asking about overwriting is left to DoModal, which asks only when OFN_OVERWRITEPROMPT is
    // set.
    widget->setOption(QFileDialog::DontConfirmOverwrite);
    widget->setSizeGripEnabled(false);
    widget->setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    widget->setFileMode(m_bOpenFileDialog ? (multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                                          : QFileDialog::AnyFile);
    SetUpNames(widget);
    // The widget may still signal while the window takes it down.
    QObject::connect(widget, &QFileDialog::currentChanged, widget, [this](const QString& path) {
        if (!m_fileWidget)
            return;
        const QFileInfo info(path);
        // Only files count as a selection. A folder under the cursor clears it, so GetPathName
        // gives an empty string while a folder is highlighted.
        m_selection = info.isFile() ? info.absoluteFilePath().toStdString() : std::string();
        OnFileNameChange();
    });
    QObject::connect(widget, &QFileDialog::directoryEntered, widget, [this](const QString&) {
        if (!m_fileWidget)
            return;
        m_selection.clear();
        OnFolderChange();
    });
    QObject::connect(widget, &QDialog::finished, widget, [this](int result) {
        if (m_fileWidget)
            FileWidgetDone(result);
    });
    m_fileWidget = widget;

    // The widget needs its own minimum; the window grows to give it that.
    const QSize need = widget->minimumSizeHint().expandedTo(QSize(560, 340));
    // Example: a placeholder 520 by 300 pixels against a need of 560 by 340 gives growX = 40 and
    // growY = 40.
    const int growX = std::max(0, need.width() - static_cast<int>(m_place.right - m_place.left));
    const int growY = std::max(0, need.height() - static_cast<int>(m_place.bottom - m_place.top));
    // Runs with the current client size, so nothing moves yet and the widget just fills the
    // placeholder. The resize below then reaches OnSize, which gives the widget the extra room.
    PlaceFileWidget(m_client.cx, m_client.cy);
    if (growX || growY) {
        RECT window{};
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.right - window.left + growX, window.bottom - window.top + growY,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    widget->show();
}

// The widget takes what the window gained; controls right of it or below
// it move along, as the system's dialog moves a template's controls.
void CFileDialog::PlaceFileWidget(int cx, int cy)
{
    if (!m_fileWidget)
        return;
    // Growth is measured against the last size handled, so repeated WM_SIZE calls move controls
    // only by the new difference.
    const int dx = cx - m_client.cx, dy = cy - m_client.cy;
    if (dx || dy)
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::GetDlgCtrlID(child) == stc32)
                continue;
            RECT r{};
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            // Example: the placeholder's right edge is at 400 and dx is 100. A control whose left
            // is 410 moves to 510; one at 10 stays put. Controls that overlap the placeholder's
            // edge do not move.
            const int mx = r.left >= m_place.right ? dx : 0, my = r.top >= m_place.bottom ? dy : 0;
            if (mx || my)
                ::SetWindowPos(child, nullptr, r.left + mx, r.top + my, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    m_place.right += dx;
    m_place.bottom += dy;
    m_client = SIZE{cx, cy};
    // The placeholder keeps its top-left corner and takes all of the growth.
    m_fileWidget->setGeometry(m_place.left, m_place.top, m_place.right - m_place.left, m_place.bottom - m_place.top);
}

// An activated dialog gives the keyboard to itself when none of its own
// controls has it; the file widget's then goes back to what had it inside,
// the name box at first.
void CFileDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CCommonDialog::OnActivate(nState, pWndOther, bMinimized);
    // Acts only when the dialog window itself has the focus. If a control of the caller's template
    // has it, that focus is left alone.
    if (nState == WA_INACTIVE || !m_fileWidget || ::GetFocus() != m_hWnd)
        return;
    QWidget* inside = m_fileWidget->focusWidget();
    if (!inside)
        inside = m_fileWidget->findChild<QLineEdit*>("fileNameEdit");
    if (inside)
        inside->setFocus(Qt::ActiveWindowFocusReason);
}

void CFileDialog::OnSize(UINT nType, int cx, int cy)
{
    CCommonDialog::OnSize(nType, cx, cy);
    // Skips minimized and zero sizes. Otherwise m_client would shrink to 0, and the next restore
    // would move every control by the full window size.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        PlaceFileWidget(cx, cy);
}

// Enter on a control of the caller's template presses the widget's Open.
void CFileDialog::OnOK()
{
    if (m_fileWidget)
        static_cast<QDialog*>(m_fileWidget)->accept();  // checks the typed name as its Open button does
    else
        CCommonDialog::OnOK();
}

void CFileDialog::OnDestroy()
{
    // The widget is a Qt child and may still signal while the window is taken down. The lambdas
    // check this pointer and do nothing once it is null.
    m_fileWidget = nullptr;
    CCommonDialog::OnDestroy();
}

void CFileDialog::FileWidgetDone(int result)
{
    if (result == QDialog::Accepted) {
        // Names and folder are stored apart because DoModal may add an extension and then hands
        // them to TakeChoice. With ExistingFiles, every file comes from the one folder shown.
        const QStringList files = m_fileWidget->selectedFiles();
        m_chosenNames.clear();
        for (const QString& f : files)
            m_chosenNames.push_back(QFileInfo(f).fileName().toStdString());
        m_chosenFolder = files.isEmpty() ? std::string() : QFileInfo(files.front()).absolutePath().toStdString();
        m_chosenInWidget = !files.isEmpty();
        const auto chosen = std::find(m_nameFilters.begin(), m_nameFilters.end(),
                                      m_fileWidget->selectedNameFilter().toStdString());
        // The wildcard entry gives index -1 and leaves nFilterIndex unchanged. A filter the widget
        // reports that is not in the list also changes nothing.
        const int index = static_cast<int>(chosen - m_nameFilters.begin()) - (m_wildName ? 1 : 0);
        if (chosen != m_nameFilters.end() && index >= 0)
            m_ofn.nFilterIndex = static_cast<DWORD>(index + 1);
    }
    // An accept with no files ends as Cancel, so DoModal never sees IDOK with an empty choice from
    // the widget.
    EndDialog(result == QDialog::Accepted && m_chosenInWidget ? IDOK : IDCANCEL);
}

bool CFileDialog::TakeChoice(const std::string& folder, const std::vector<std::string>& names)
{
    std::string out;
    // One name is written as a full path. Several names are written as the folder followed by each
    // name, every part NUL-terminated, and a final NUL ends the list.
    if (names.size() == 1) {
        out = Join(folder, names.front());
        out.push_back('\0');
    } else {
        out = folder;
        out.push_back('\0');
        for (const std::string& n : names) {
            out += n;
            out.push_back('\0');
        }
    }
    out.push_back('\0');
    // The single path needs its own NUL only; a list ends in two.
    const size_t need = names.size() == 1 ? out.size() - 1 : out.size();
    if (!m_ofn.lpstrFile || need > m_ofn.nMaxFile) {
        // A caller reads a list, and a choice in the dialog's own buffer,
        // through the dialog: it keeps what does not fit itself. Only a
        // single path for a caller's own buffer cannot be handed over.
        const bool throughDialog = (m_ofn.Flags & OFN_ALLOWMULTISELECT) || m_ofn.lpstrFile == m_szFileName ||
                                   m_ofn.lpstrFile == m_names.data();
        if (!throughDialog) {
            g_lastError = FNERR_BUFFERTOOSMALL;
            return false;
        }
        // m_names becomes the buffer from now on. Later calls with it as lpstrFile are treated as
        // going through the dialog.
        m_names.assign(need, '\0');
        m_ofn.lpstrFile = m_names.data();
        m_ofn.nMaxFile = static_cast<DWORD>(need);
    }
    std::memcpy(m_ofn.lpstrFile, out.data(), need);
    const std::string first = names.size() == 1 ? Join(folder, names.front()) : folder;
    // For the single path "/home/u/a.txt", nFileOffset is 13 − 5 = 8. For a list, nFileOffset
    // points past the folder's NUL, at the first name.
    m_ofn.nFileOffset = static_cast<WORD>(names.size() == 1 ? first.size() - names.front().size() : folder.size() + 1);
    const size_t dot = names.front().rfind('.');
    // For "a.txt" at offset 8, dot is 1 and nFileExtension is 10, the start of "txt". A single
    // name without a dot points at the path's end, and a list gets 0.
    m_ofn.nFileExtension = static_cast<WORD>(names.size() == 1 && dot != std::string::npos
                                                 ? m_ofn.nFileOffset + dot + 1
                                                 : names.size() == 1 ? first.size() : 0);
    // The title is the first name only, cut to fit nMaxFileTitle.
    CopyText(m_ofn.lpstrFileTitle, m_ofn.nMaxFileTitle, names.front());
    return true;
}

int CFileDialog::DoModal()
{
    const bool multi = m_ofn.Flags & OFN_ALLOWMULTISELECT;
    bool answeredFromFile = false;
    // Each pass runs the dialog once. A refused check (a missing file, or a replace answered No)
    // starts a new pass, and the dialog shows again.
    for (;;) {
        g_lastError = 0;
        m_answer.clear();
        m_answerFilter = 0;
        m_chosenInWidget = false;
        m_selection.clear();
        BuildTemplate();
        m_lpDialogTemplate = &m_tmpl;
        int result;
        if (answeredFromFile)
            return IDCANCEL; // a refused answer is not given again
        if (AnswerFromFile(m_answer)) {
            answeredFromFile = true;
            result = m_answer.empty() ? IDCANCEL : IDOK;
        } else {
            result = CCommonDialog::DoModal();
        }
        const char* title = m_tmpl.caption;
        if (result != IDOK)
            return IDCANCEL;
        std::string folder;
        std::vector<std::string> names;
        if (m_chosenInWidget) {
            folder = m_chosenFolder;
            names = m_chosenNames;
        } else {
            // Several answers to a dialog without OFN_ALLOWMULTISELECT count as Cancel, like an
            // empty answer.
            if (m_answer.empty() || (!multi && m_answer.size() > 1))
                return IDCANCEL;
            const std::string base = InitialFolder();
            // Relative answers are resolved against InitialFolder, the folder the dialog would
            // have opened in.
            const std::string firstPath = m_answer.front().front() == '/' ? m_answer.front() : Join(base, m_answer.front());
            folder = FolderOf(firstPath);
            for (const std::string& a : m_answer) {
                const std::string path = a.front() == '/' ? a : Join(base, a);
                if (FolderOf(path) != folder)
                    return IDCANCEL;  // a person picks files of one folder
                names.push_back(NameOf(path));
            }
            if (m_answerFilter > 0)
                m_ofn.nFilterIndex = static_cast<DWORD>(m_answerFilter);
        }
        // Only names with no dot at all get the extension. "notes" becomes "notes.txt", while
        // "notes.v2" is left as it is.
        if (const std::string ext = AddedExtension(m_ofn); !ext.empty())
            for (std::string& n : names)
                if (n.find('.') == std::string::npos)
                    n += "." + ext;

        bool again = false;
        for (const std::string& n : names) {
            const std::string path = Join(folder, n);
            if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
                // The message box has no owner, and the dialog window is already gone when it
                // shows.
                const std::string text = path + "\nFile not found.\nCheck the file name and try again.";
                ::MessageBox(nullptr, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
                again = true;
                break;
            }
            if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
                const std::string text = path + " already exists.\nDo you want to replace it?";
                if (::MessageBox(nullptr, text.c_str(), title, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                    again = true;
                    break;
                }
            }
        }
        if (again)
            continue;
        if (!TakeChoice(folder, names))
            return IDCANCEL;
        // Remembered only after success, so a cancelled or refused choice does not change where
        // the next dialog opens.
        LastChosenFolder() = AbsoluteFolder(folder);
        return IDOK;
    }
}

CString CFileDialog::GetPathName() const
{
    // While the widget exists, this gives the file under the cursor for the change handlers. After
    // the dialog closes, it gives the stored result.
    if (m_fileWidget)
        return m_selection.c_str();
    return m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
}

CString CFileDialog::GetFileName() const { return NameOf(m_ofn.lpstrFile ? m_ofn.lpstrFile : "").c_str(); }

CString CFileDialog::GetFileExt() const
{
    const std::string name = NameOf(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1).c_str();
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = NameOf(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
    // Without a dot, rfind gives npos and the whole name is returned.
    return name.substr(0, name.rfind('.')).c_str();
}

POSITION CFileDialog::GetStartPosition() const
{
    // A non-empty buffer gives its own address as the first position. GetNextPathName treats that
    // address as its first call.
    return m_ofn.lpstrFile && *m_ofn.lpstrFile ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* p = reinterpret_cast<const char*>(pos);
    if (!p) {
        return "";
    }
    if (p == m_ofn.lpstrFile) {
        // First call: a single path stands alone; a list starts with its folder.
        const char* after = p + std::strlen(p) + 1;
        // The check for a second NUL makes a single path stand alone even when the flag is set.
        // "/d\0x\0\0" has a name after the folder, so it is read as a list.
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || *after == '\0') {
            pos = nullptr;
            return m_ofn.lpstrFile;
        }
        p = after;
    }
    const std::string name = p;
    const char* next = p + name.size() + 1;
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    // lpstrFile read as a C string stops at its first NUL, so it gives just the folder. "/d" with
    // "x" gives "/d/x".
    return Join(m_ofn.lpstrFile, name).c_str();
}

// ---- CColorDialog ----

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

COLORREF* CColorDialog::GetSavedCustomColors()
{
    // One table kept for the life of the program and shared by every CColorDialog, so custom
    // colors carry over from one dialog to the next.
    static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colors;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_cc.lStructSize = sizeof(CHOOSECOLOR);
    // CC_RGBINIT is set only for a nonzero color. A black initial color leaves the flag clear, and
    // DoModal then starts from black anyway.
    m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
    m_cc.rgbResult = clrInit;
    m_cc.lpCustColors = GetSavedCustomColors();
}

int CColorDialog::DoModal()
{
    const int hook = AskHook("Color");
    // Anything other than kModalRun is the hook's answer. Only IDOK counts as success, and any
    // other answer is Cancel.
    if (hook != qlafx::kModalRun)
        return hook == IDOK ? IDOK : IDCANCEL;
    const COLORREF init = (m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : RGB(0, 0, 0);
    QColorDialog dlg(QColor(GetRValue(init), GetGValue(init), GetBValue(init)), OwnerWidget());
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QColor c = dlg.selectedColor();
    // Alpha is dropped, since COLORREF has none.
    m_cc.rgbResult = RGB(c.red(), c.green(), c.blue());
    return IDOK;
}

// ---- CFontDialog ----

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    m_cf.lStructSize = sizeof(CHOOSEFONT);
    m_cf.Flags = dwFlags;
    m_cf.lpLogFont = &m_lf;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
        // Converts pixels at 96 dpi to points, rounded. An lfHeight of -16 gives (16·72+48)/96 =
        // 12 points, stored as 120.
        m_cf.iPointSize = (std::abs(m_lf.lfHeight) * 72 + 48) / 96 * 10;
    }
}

int CFontDialog::DoModal()
{
    const int hook = AskHook("Font");
    if (hook != qlafx::kModalRun)
        return hook == IDOK ? IDOK : IDCANCEL;
    // iPointSize is in tenths, so 120 opens the dialog at 12 points. Without a size, 10 points is
    // used.
    QFont initial(QString::fromUtf8(m_lf.lfFaceName), m_cf.iPointSize > 0 ? m_cf.iPointSize / 10 : 10,
                  m_lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal, m_lf.lfItalic != 0);
    QFontDialog dlg(initial, OwnerWidget());
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QFont f = dlg.selectedFont();
    CopyText(m_lf.lfFaceName, sizeof m_lf.lfFaceName, f.family().toStdString());
    // pointSize() is -1 for a font sized in pixels, which falls back to 10 points here.
    const int points = f.pointSize() > 0 ? f.pointSize() : 10;
    // The inverse of the constructor's conversion, rounded: 12 points gives -(1152+36)/72 = -16,
    // so a font survives a round trip.
    m_lf.lfHeight = -((points * 96 + 36) / 72);
    m_lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    m_lf.lfItalic = f.italic() ? 1 : 0;
    m_cf.iPointSize = points * 10;
    return IDOK;
}

// ---- the folder browser ----

struct ITEMIDLIST {
    // Checked by SHGetPathFromIDList, so that only blocks made by ILCreateFromPath are read.
    unsigned magic;
    // Declared with one char, but ILCreateFromPath allocates room for the whole NUL-terminated
    // path.
    char path[1];
};

namespace {

constexpr unsigned kItemMagic = 0x51504944;  // "DIPQ"

class CFolderBrowserDlg : public CDialog {
public:
    explicit CFolderBrowserDlg(const BROWSEINFO& bi) : m_bi(bi)
    {
        m_pParentWnd = CWnd::FromHandle(bi.hwndOwner);
        // The root path bounds what Acceptable lets the user pick, and it also fills the path box
        // at the start.
        if (bi.pidlRoot)
            m_root = bi.pidlRoot->path;
        m_tmpl = qlafx::DialogTemplate{
            0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 240, 96,
            "Browse for Folder", "MS Shell Dlg", 8,
            {{"Static", bi.lpszTitle ? bi.lpszTitle : "", static_cast<UINT>(IDC_BROWSE_TITLE), 7, 7, 226, 18,
              WS_VISIBLE | SS_LEFT},
             {"Edit", "", static_cast<UINT>(IDC_BROWSE_PATH), 7, 28, 170, 14,
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
             {"Button", "&Browse...", static_cast<UINT>(IDC_BROWSE_CHOOSE), 181, 28, 52, 14,
              WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
             {"Static", "", static_cast<UINT>(IDC_BROWSE_STATUS), 7, 48, 226, 20, WS_VISIBLE | SS_LEFT},
             {"Button", "OK", static_cast<UINT>(IDOK), 129, 75, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
             {"Button", "Cancel", static_cast<UINT>(IDCANCEL), 183, 75, 50, 14,
              WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON}}};
        m_lpDialogTemplate = &m_tmpl;
    }

    std::string Selection() const
    {
        CString text;
        // Gives an empty string before the window exists or after it is gone.
        if (m_hWnd)
            GetDlgItemText(IDC_BROWSE_PATH, text);
        return text.GetString();
    }
    std::string chosen;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (!m_root.empty()) {
            SetDlgItemText(IDC_BROWSE_PATH, m_root.c_str());
            current = m_root;
        }
        // The status line is hidden unless BIF_STATUSTEXT asks for it. BFFM_SETSTATUSTEXT still
        // sets its text.
        if (!(m_bi.ulFlags & BIF_STATUSTEXT))
            GetDlgItem(IDC_BROWSE_STATUS)->ShowWindow(SW_HIDE);
        // Sent after the controls hold their first text, so the callback can change the selection
        // or the buttons.
        Notify(BFFM_INITIALIZED, 0);
        return TRUE;
    }

    void OnOK() override
    {
        const std::string path = Selection();
        // A path that is not an existing folder inside the root beeps and keeps the browser open.
        if (!Acceptable(path)) {
            MessageBeep(0);
            return;
        }
        chosen = path;
        EndDialog(IDOK);
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(static_cast<DWORD>(wParam));
        const UINT code = HIWORD(static_cast<DWORD>(wParam));
        // Every edit of the path box reaches the callback through SelectionChanged, which leaves
        // out repeats of the same text.
        if (id == IDC_BROWSE_PATH && code == EN_CHANGE) {
            SelectionChanged();
            return TRUE;
        }
        if (id == IDC_BROWSE_CHOOSE && code == BN_CLICKED) {
            // The Qt folder picker starts at the typed path, or at the root when the box is empty.
            // Cancelling it keeps the typed path.
            const std::string start = Selection().empty() ? m_root : Selection();
            const QString dir = QFileDialog::getExistingDirectory(
                GetWidget(), QString::fromUtf8(m_bi.lpszTitle ? m_bi.lpszTitle : ""), QString::fromStdString(start),
                QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
            if (!dir.isEmpty())
                SetDlgItemText(IDC_BROWSE_PATH, dir.toUtf8().constData());
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case BFFM_SETSTATUSTEXT:
            SetDlgItemText(IDC_BROWSE_STATUS, reinterpret_cast<LPCSTR>(lParam));
            return 0;
        case BFFM_ENABLEOK:
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->EnableWindow(lParam != 0);
            return 0;
        case BFFM_SETOKTEXT:
            SetDlgItemText(IDOK, reinterpret_cast<LPCSTR>(lParam));
            return 0;
        case BFFM_SETSELECTION: {
            char path[MAX_PATH] = "";
            // A nonzero wParam means lParam is a path string; otherwise lParam is an item list. An
            // item list that does not resolve leaves the selection unchanged.
            if (wParam)
                CopyText(path, sizeof path, reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
            else if (!SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
                return 0;
            SetDlgItemText(IDC_BROWSE_PATH, path);
            SelectionChanged();
            return 0;
        }
        default:
            return CDialog::WindowProc(message, wParam, lParam);
        }
    }

public:
    // An existing folder inside the root.
    bool Acceptable(const std::string& path) const
    {
        if (!IsDirectory(path))
            return false;
        if (m_root.empty())
            return true;
        // The '/' is added so that a root of "/data" accepts "/data" and "/data/x" but not
        // "/database".
        const std::string root = m_root.back() == '/' ? m_root : m_root + "/";
        return path == m_root || path.compare(0, root.size(), root) == 0;
    }

    // The selection when the browser closed.
    std::string current;

private:
    void SelectionChanged()
    {
        const std::string now = Selection();
        // Checking against current drops repeated texts. current also keeps the last path for
        // SHBrowseForFolder when the dialog was not ended through OnOK.
        if (now == current)
            return;
        current = now;
        // The item is null for a path that does not exist. It is freed right after the callback
        // returns, so the callback must not keep it.
        ITEMIDLIST* item = ILCreateFromPath(now.c_str());
        Notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item));
        ILFree(item);
    }

    void Notify(UINT msg, LPARAM lParam)
    {
        if (m_bi.lpfn)
            m_bi.lpfn(m_hWnd, msg, lParam, m_bi.lParam);
    }

    BROWSEINFO m_bi;
    std::string m_root;
    qlafx::DialogTemplate m_tmpl;
};

// An empty implementation. SHGetDesktopFolder hands out one static instance of it.
class DesktopFolder : public IShellFolder {};

}  // namespace

LPITEMIDLIST ILCreateFromPath(LPCSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    std::string path = pszPath;
    // "/a/b/" becomes "/a/b", and "/" is kept, so an item never ends in a slash except for the
    // root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!Exists(path))
        return nullptr;
    // Allocated with malloc, so ILFree and CoTaskMemFree, which both call free, can release it.
    auto* item = static_cast<ITEMIDLIST*>(std::malloc(offsetof(ITEMIDLIST, path) + path.size() + 1));
    if (!item)
        return nullptr;
    item->magic = kItemMagic;
    std::memcpy(item->path, path.c_str(), path.size() + 1);
    return item;
}

void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }
void CoTaskMemFree(void* pv) { std::free(pv); }

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath)
{
    if (!pszPath)
        return FALSE;
    *pszPath = '\0';
    if (!pidl || pidl->magic != kItemMagic)
        return FALSE;
    CopyText(pszPath, MAX_PATH, pidl->path);
    // A path of MAX_PATH bytes or more is copied cut short but reported as FALSE.
    return std::strlen(pidl->path) < MAX_PATH;
}

LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO lpbi)
{
    if (!lpbi)
        return nullptr;
    CFolderBrowserDlg dlg(*lpbi);
    if (dlg.DoModal() != IDOK)
        return nullptr;
    // A hook's answer has not been through OnOK: check it the same way.
    if (dlg.chosen.empty())
        dlg.chosen = dlg.current;
    if (!dlg.Acceptable(dlg.chosen))
        return nullptr;
    if (lpbi->pszDisplayName)
        CopyText(lpbi->pszDisplayName, MAX_PATH, NameOf(dlg.chosen).empty() ? dlg.chosen : NameOf(dlg.chosen));
    // Null if the folder vanished after it was checked. The caller frees the result with ILFree or
    // CoTaskMemFree.
    return ILCreateFromPath(dlg.chosen.c_str());
}

HRESULT IShellFolder::ParseDisplayName(HWND, void*, const wchar_t* pszDisplayName, ULONG* pchEaten,
                                       LPITEMIDLIST* ppidl, ULONG*)
{
    if (!ppidl || !pszDisplayName)
        return E_FAIL;
    *ppidl = nullptr;
    QString path = QString::fromWCharArray(pszDisplayName);
    if (pchEaten)
        *pchEaten = static_cast<ULONG>(path.size());
    *ppidl = ILCreateFromPath(path.toUtf8().constData());
    return *ppidl ? S_OK : E_FAIL;
}

// The desktop folder is static and is never freed, so releasing it does nothing.
ULONG IShellFolder::Release() { return 0; }

HRESULT SHGetDesktopFolder(IShellFolder** ppshf)
{
    static DesktopFolder desktop;
    if (!ppshf)
        return E_FAIL;
    *ppshf = &desktop;
    return S_OK;
}
