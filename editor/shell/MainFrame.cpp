/*
 * Builds and runs the editor's top-level window. OnCreate loads plug-ins, then makes the toolbar
 * with recoloured image lists, the view pane, the algorithm thread and two menus. Last it reads
 * the command line, which may switch into kit mode or open a photo. Opening goes through
 * OpenImageFile: it follows a link file, checks the path against the document's buffer, and either
 * develops a RAW or has LoadPhotoFile decode the file in the background. LoadPhotoFile commits the
 * result into the shared thePhotoDocument, restarts its history and swaps to the image menu.
 * OnClose waits for a running edit, settles saving, writes the pane settings to the profile, and
 * shuts the plug-ins and codec down before the window goes.
 */
#include "editor/shell/MainFrame.h"
#include "editor/shell/BackgroundWork.h"

#include "editor/shell/EditorApp.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/PhotoEditJob.h"
#include "editor/shell/PluginHost.h"
#include "editor/shell/SplashDlg.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/CommDlg.h"
#include "platform/codec/QLImageCodec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

// Commands are bound by numeric id below. Several range entries send scattered ids to the one
// OnEditCommand / OnUpdateEditCommand pair, which must tell them apart by the id passed in, and
// two ids share OnHelpTopics.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_GETMINMAXINFO()
ON_WM_MENUCHAR()
ON_COMMAND(32814, OnMaximizeWindow)
ON_COMMAND(57665, OnAppExit)
// Photos in and out.
ON_WM_DROPFILES()
ON_COMMAND(57601, OnFileOpen)
ON_COMMAND(57602, OnFileClose)
ON_COMMAND(32881, OnNextFile)
ON_COMMAND(32882, OnPrevFile)
ON_UPDATE_COMMAND_UI(32881, OnUpdateNextFile)
ON_UPDATE_COMMAND_UI(32882, OnUpdatePrevFile)
ON_COMMAND(32898, OnOpenRawWizard)
ON_COMMAND(32900, OnOpenRawDirect)
ON_COMMAND(32905, OnCapture)
ON_COMMAND(32906, OnCollageFrame)
ON_COMMAND(32857, OnCheckUpdates)
ON_UPDATE_COMMAND_UI_RANGE(32898, 32898, OnUpdateSibling)
ON_UPDATE_COMMAND_UI_RANGE(32905, 32906, OnUpdateSibling)
ON_UPDATE_COMMAND_UI_RANGE(32857, 32857, OnUpdateSibling)
ON_COMMAND(32902, OnCopyPhotoshopPlugin)
ON_UPDATE_COMMAND_UI(32902, OnUpdateCopyPhotoshopPlugin)
ON_COMMAND(32833, OnHelpTopics)
ON_COMMAND(57666, OnHelpTopics)
ON_COMMAND_RANGE(32785, 32788, OnEditCommand)
ON_COMMAND_RANGE(32775, 32775, OnEditCommand)
ON_COMMAND_RANGE(32831, 32831, OnEditCommand)
ON_COMMAND_RANGE(32843, 32844, OnEditCommand)
ON_COMMAND_RANGE(32846, 32846, OnEditCommand)
ON_COMMAND_RANGE(32870, 32870, OnEditCommand)
ON_COMMAND_RANGE(32879, 32879, OnEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32785, 32788, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32775, 32775, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32831, 32831, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32843, 32844, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32846, 32846, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32870, 32870, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(32879, 32879, OnUpdateEditCommand)
ON_COMMAND(57637, OnPaste)
ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
ON_COMMAND(57643, OnUndo)
ON_COMMAND(57644, OnRedo)
ON_UPDATE_COMMAND_UI(57643, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(57644, OnUpdateRedo)
ON_MESSAGE(WM_ALGORITHM_NOTIFY, OnAlgorithmNotify)
END_MESSAGE_MAP()

namespace {

// The exact grey the toolbar bitmaps use as background; a pixel is replaced only when all three
// channels match it.
constexpr COLORREF kButtonFaceKey = RGB(192, 192, 192);
// Toolbar buttons that carry a label, and their texts' first UI text.
constexpr int kLabelledButtons[] = {0, 1, 2, 4, 6, 7, 9, 10, 12};
// The nine labelled buttons take consecutive UI texts from here: button 0 gets 248, button 1 gets
// 249, and so on up to button 12 with 256. Adding a labelled button shifts every text after it.
constexpr int kFirstLabelText = 248;

}  // namespace

// Gives 0 for a null path, a missing file, or anything that is not a regular file, such as a
// directory or FIFO. Sizes above INT_MAX clamp, so a 3 GB file reports 2147483647 instead of
// wrapping negative.
int GetFileSize(const char* path)
{
    // stat, not an open: a FIFO put in the photo's place must not block.
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(st.st_size);
}

// Loads the bitmap as a DIB section so its pixels can be rewritten in place before the image list
// takes them. Only 24- and 32-bit DIBs are recoloured; other depths go in as loaded. FALSE when
// the resource will not load, or the list cannot be created or refuses the bitmap.
BOOL CToolBarImages::LoadList(CImageList& list, UINT bitmapId)
{
    auto bitmap = static_cast<HBITMAP>(
        ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return FALSE;
    DIBSECTION dib{};
    if (::GetObject(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits &&
        (dib.dsBm.bmBitsPixel == 24 || dib.dsBm.bmBitsPixel == 32)) {
        // The pictures' grey background becomes the user's button face.
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // Bytes per pixel: 3 for 24-bit, 4 for 32-bit; the fourth byte of a 32-bit pixel is left
        // untouched.
        const int step = dib.dsBm.bmBitsPixel / 8;
        for (int y = 0; y < dib.dsBm.bmHeight; ++y) {
            // Rows are stepped by bmWidthBytes, which includes the padding to a 4-byte boundary. A
            // 24-bit row of 41 pixels holds 123 bytes of pixels, but rows lie 124 bytes apart.
            BYTE* p = static_cast<BYTE*>(dib.dsBm.bmBits) + static_cast<size_t>(y) * dib.dsBm.bmWidthBytes;
            for (int x = 0; x < dib.dsBm.bmWidth; ++x, p += step)
                if (RGB(p[2], p[1], p[0]) == kButtonFaceKey) {
                    p[0] = GetBValue(face);
                    p[1] = GetGValue(face);
                    p[2] = GetRValue(face);
                }
        }
    }
    CBitmap picture;
    picture.Attach(bitmap);
    // Each list holds 40 by 40 cells, and Add slices the bitmap strip into as many cells as its
    // width allows. Black is the mask colour, so pure black pixels draw as transparent.
    const BOOL ok = list.Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 0, 1) && list.Add(&picture, RGB(0, 0, 0)) >= 0;
    return ok;
}

// All three lists must load before any is handed to the toolbar. A failure returns FALSE, which
// makes CreateToolBar and so OnCreate fail.
BOOL CToolBarImages::SetImageLists(UINT normal, UINT disabled, UINT hot, CToolBar* toolbar)
{
    if (!LoadList(m_normal, normal) || !LoadList(m_disabled, disabled) || !LoadList(m_hot, hot))
        return FALSE;
    toolbar->SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_normal.GetSafeHandle()));
    toolbar->SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_disabled.GetSafeHandle()));
    toolbar->SendMessage(TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hot.GetSafeHandle()));
    return TRUE;
}

CMainFrame::CMainFrame() = default;

// A running edit job is waited for before the frame's members are destroyed. The global hint
// pointer is cleared only if it still names this frame's hint window.
CMainFrame::~CMainFrame()
{
    WaitForEdit();
    if (g_hintWnd == &m_hint)
        g_hintWnd = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The frame drops the sunken edge, since the view pane adds one of its own. The class is
    // registered with no cursor and no background brush.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return TRUE;
}

BOOL CMainFrame::CreateToolBar()
{
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS,
                            CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_toolBar.LoadToolBar(kToolbarId))
        return FALSE;
    return m_toolBarImages.SetImageLists(145, 144, 143, &m_toolBar);
}

// Does nothing unless the toolbar-text setting is on. Labels change button sizes one by one, so
// the size of button 0 after labelling is applied to every button to keep them even.
void CMainFrame::SetToolTexts()
{
    if (!theAppSettings.m_toolText)
        return;
    int text = kFirstLabelText;
    for (int button : kLabelledButtons)
        m_toolBar.SetButtonText(button, theUITextTable.GetText(text++));
    CRect item;
    m_toolBar.GetItemRect(0, &item);
    m_toolBar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(item.Width(), item.Height()));
}

// Any failing step returns -1, which aborts window creation. Plug-ins load before the menus
// because InsertPluginMenu lists them. The function bar and image view get the frame and kit-mode
// pointers before the view is created. The algorithm thread is started only when it has no handle
// yet.
int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_hint.Create("", this))
        return -1;
    // Set only after the hint window exists; the destructor clears it again.
    g_hintWnd = &m_hint;
    LoadAllPlugins(theSplashDlg.GetSafeHwnd());
    // An empty button image setting counts as a failed start.
    if (theAppSettings.m_buttonImage.GetAreaByteSize() == 0)
        return -1;
    if (!CreateToolBar())
        return -1;
    SetToolTexts();
    m_view.m_funcBar.m_frame = this;
    m_view.m_funcBar.m_kitMode = &m_kitMode;
    m_view.m_imageView.m_kitMode = &m_kitMode;
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                       AFX_IDW_PANE_FIRST))
        return -1;
    if (!theAlgorithmThread.m_hThread && !theAlgorithmThread.CreateThread())
        return -1;
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);

    if (!m_menuEmpty.LoadMenu(234) || !m_menuImage.LoadMenu(128))
        return -1;
    InsertPluginMenu();
    // Each of the three toolbar resources supplies pictures to both menus, so items keep their
    // icons whether or not a photo is open.
    for (UINT toolbar : {128u, 134u, 365u}) {
        m_menuEmpty.LoadToolbarImages(toolbar);
        m_menuImage.LoadToolbarImages(toolbar);
    }
    CBitmapMenu::s_flatStyleSameColours = 1;
    CBitmapMenu::s_flatStyleOtherColours = 1;
    // The frame starts with the menu for no photo; SwitchMenu changes it after each load.
    SetMenu(&m_menuEmpty);

    SetEmptyTitle();
    if (HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(128) : nullptr)
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ShowWindow(SW_RESTORE);
    ShowWindow(SW_MAXIMIZE);
    // Damaged or foreign files in plugins/ are named once, so the user can
    // mend or remove them; the editor works without them.
    if (const std::string skipped = SkippedPluginsText(); !skipped.empty())
        AfxMessageBox(skipped.c_str(), MB_OK | MB_ICONWARNING);
    // The history is emptied before the command line may load a photo and push that photo's first
    // step.
    thePhotoDocument.m_history.Reset();
    // A file dialog that names no folder opens where the open photo lies.
    qlafx::SetDocumentFolderSource([] {
        // The path is copied on each call, so the folder follows whichever photo is open at that
        // moment. "/photos/a.jpg" gives "/photos/" with its slash, a bare "a.jpg" gives ".", and
        // no photo gives an empty string.
        const std::string path = thePhotoDocument.m_path;
        const size_t slash = path.rfind('/');
        if (path.empty())
            return std::string();
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    });
    // Handled only after the menus, view and thread exist, since it may open a photo or enter kit
    // mode and trim the menus.
    ProcessCommandLine();
    // Dialogs still work without it, only over the bare window.
    m_backdrop.Create(this);
    return 0;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    if (m_view.GetSafeHwnd())
        m_view.SetFocus();
}

// The function bar is a pane of its own, before the photo it stands beside.
void CMainFrame::GetKeyboardPanes(std::vector<HWND>& panes) const
{
    // The list is left as the base class made it when the bar is missing or hidden, or when the
    // view is not among the panes.
    CFrameWnd::GetKeyboardPanes(panes);
    const HWND bar = m_view.m_funcBar.m_hWnd;
    const auto view = std::find(panes.begin(), panes.end(), m_view.m_hWnd);
    if (bar && ::IsWindowVisible(bar) && view != panes.end())
        panes.insert(view, bar);
}

// Esc leaves the tool bar for the photo, as it leaves the function bar.
BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == static_cast<WPARAM>(VK_ESCAPE) &&
        pMsg->hwnd == m_toolBar.m_hWnd && m_view.GetSafeHwnd()) {
        m_view.SetFocus();
        return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnEraseBkgnd(CDC* dc)
{
    const BOOL result = CFrameWnd::OnEraseBkgnd(dc);
    // After the base erase, an 8 by 50 pixel block at the top-left corner is filled with the
    // button face colour.
    dc->FillSolidRect(0, 0, 8, 50, GetSysColor(COLOR_BTNFACE));
    return result;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Set before the base call; the window cannot be dragged smaller than 600 by 460.
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight;
    CFrameWnd::OnGetMinMaxInfo(info);
}

// The owner-drawn menus have no texts of their own for the menu to match
// letters against: their records answer.
LRESULT CMainFrame::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    if (pMenu && CBitmapMenu::IsOwnedSubMenu(pMenu->m_hMenu))
        return CBitmapMenu::FindAccelChar(nChar, nFlags, pMenu);
    return CFrameWnd::OnMenuChar(nChar, nFlags, pMenu);
}

void CMainFrame::OnMaximizeWindow()
{
    ShowWindow(SW_MAXIMIZE);
}

void CMainFrame::OnAppExit()
{
    // Posting WM_CLOSE routes exit through OnClose, so the save question and the settings writes
    // happen just as when the window is closed.
    PostMessage(WM_CLOSE);
}

void CMainFrame::SwitchMenu()
{
    // The menu depends only on whether the document holds a loaded photo; DrawMenuBar shows the
    // change at once.
    SetMenu(thePhotoDocument.IsLoaded() ? &m_menuImage : &m_menuEmpty);
    DrawMenuBar();
}

void CMainFrame::SetFrameTitle(const char* title)
{
    // OnUpdateFrameTitle is overridden to do nothing, so the framework never replaces this text.
    m_strTitle = title;
    SetWindowText(title);
}

void CMainFrame::SetEmptyTitle()
{
    char title[256];
    // UI text 221 is a format string taking the custom title; the result is cut at 255 characters.
    std::snprintf(title, sizeof title, theUITextTable.GetText(221), theAppSettings.m_customTitle);
    SetFrameTitle(title);
}

void CMainFrame::SetPhotoTitle(const char* path)
{
    // For "/pics/beach.day.jpg" the name becomes "beach.day" and the extension ".jpg"; a name
    // without a dot gets an empty extension. Both follow the custom title in UI text 220, cut at
    // 1023 characters.
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (dot != std::string::npos)
        name.resize(dot);
    char title[1024];
    std::snprintf(title, sizeof title, theUITextTable.GetText(220), theAppSettings.m_customTitle, name.c_str(),
                  ext.c_str());
    SetFrameTitle(title);
}

void CMainFrame::ClearPhoto()
{
    // FreePhoto keeps the title, so the empty-editor title is set here.
    FreePhoto();
    SetEmptyTitle();
}

namespace {

// Null means nothing runs after an open.
FrameDialogRunner g_afterOpenRunner = nullptr;

}  // namespace

std::string PathTooLongText(const char* path)
{
    return std::string("The path is too long:\n") + path;
}

FrameDialogRunner CMainFrame::SetAfterOpenRunner(FrameDialogRunner run)
{
    // The new runner goes in and the old one comes back, so a caller can put it back later.
    return std::exchange(g_afterOpenRunner, run);
}

BOOL CMainFrame::LoadPhotoFile(const std::string& file)
{
    // What is read is the file as it is before the read: a change made
    // meanwhile is one the editor has not seen.
    const FileIdentity read = FileIdentity::Of(file.c_str());
    // Decoded beside the open photo, which stays as it is when this fails;
    // a full-size decode takes seconds, so the window keeps painting meanwhile.
    CQLImage loaded;
    // Nothing in the document is touched until the decode succeeds. On failure the user sees
    // OpenFailureText and the current photo stays.
    if (!RunInBackground(this, [&] { return CQLImageCodec().LoadFile(file.c_str(), &loaded); })) {
        AfxMessageBox(OpenFailureText(file.c_str()).c_str());
        return FALSE;
    }
    // The image is moved in first, then the folder position, EXIF, path, size and identity. The
    // developed-from record is cleared for a photo loaded from its own file.
    thePhotoDocument.m_image = std::move(loaded);
    thePhotoDocument.m_folderList.SetCurrent(file.c_str());
    thePhotoDocument.m_exif.ReadFromFile(file.c_str());
    std::snprintf(thePhotoDocument.m_path, sizeof thePhotoDocument.m_path, "%s", file.c_str());
    thePhotoDocument.m_fileSize = GetFileSize(file.c_str());
    thePhotoDocument.m_file = read;
    thePhotoDocument.m_developedFrom = {};
    m_view.m_paintContainer.m_canvas.SetImage(&thePhotoDocument.m_image, TRUE);
    // The history restarts with a single step named by UI text 21. TakeOwnAlpha runs before that
    // push, and SwitchMenu then brings up the image menu.
    thePhotoDocument.m_history.Reset();
    thePhotoDocument.TakeOwnAlpha();
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, theUITextTable.GetText(21));
    SwitchMenu();
    return TRUE;
}

// A link file is resolved one level only. Its target is not checked for being a link again, but is
// still checked for being a RAW.
BOOL CMainFrame::OpenImageFile(const char* path, int setTitle)
{
    std::string file = path ? path : "";
    if (CQLImageCodec::GetFileType(file.c_str()) == QL_FILE_LINK) {
        CQLLinkFile link;
        if (!link.Read(file.c_str()))
            return FALSE;
        file = link.GetOrgFile();
    }
    // A path exactly as long as the buffer is refused, because the terminating zero would not fit.
    if (file.size() >= sizeof thePhotoDocument.m_path) {
        AfxMessageBox(PathTooLongText(file.c_str()).c_str());
        return FALSE;
    }
    if (CQLImageCodec::GetFileType(file.c_str()) == QL_FILE_RAW) {
        // Developed as the direct RAW opening develops it, never taken for
        // the small picture it carries; the photo has no file of its own.
        if (!OpenRawDirect(file.c_str())) {
            AfxMessageBox(OpenFailureText(file.c_str()).c_str());
            return FALSE;
        }
        ShowRawPhoto(file.c_str());
    } else if (!LoadPhotoFile(file)) {
        return FALSE;
    }
    // With setTitle 0 the current title stays. The after-open runner runs for RAW and ordinary
    // photos alike, but never after a failure.
    if (setTitle)
        SetPhotoTitle(file.c_str());
    if (g_afterOpenRunner)
        g_afterOpenRunner(this);
    return TRUE;
}

// A leading "-i" in either case selects kit mode, and the rest of that word is skipped, so "-ix"
// counts too. The remainder may be quoted: -i "/a b/c.jpg" yields /a b/c.jpg, and a missing
// closing quote keeps everything after the opening one. Unquoted text is taken whole, trailing
// spaces included.
void CMainFrame::ProcessCommandLine()
{
    CWinApp* app = AfxGetApp();
    const char* line = app && app->m_lpCmdLine ? app->m_lpCmdLine : "";
    while (*line == ' ')
        ++line;
    if (strncasecmp(line, "-i", 2) == 0) {
        if (!LoadKit()) {
            AfxMessageBox((std::string("Can not find ") + kKitLibrary).c_str());
            // Kit mode cannot run without its library, so the program ends at once with -1.
            std::exit(-1);
        }
        m_kitMode = 1;
        while (*line && *line != ' ')
            ++line;
        while (*line == ' ')
            ++line;
        TrimMenusForKitMode();
    }
    std::string text = line;
    // For an empty line, text[0] reads the string's terminator, so the quote test simply fails.
    if (text[0] == '"') {
        text.erase(0, 1);
        if (const size_t close = text.find('"'); close != std::string::npos)
            text.resize(close);
    }
    // As long as the photo's path can be; the kit's result adds ".bmp".
    if (text.size() + (m_kitMode ? 4 : 0) >= sizeof thePhotoDocument.m_path) {
        AfxMessageBox(PathTooLongText(text.c_str()).c_str());
        return;
    }
    if (m_kitMode) {
        // Nothing to edit: an empty editor would hand back an empty result.
        if (!OpenFromKit(text.c_str())) {
            AfxMessageBox((std::string(theUITextTable.GetText(5)) + "\n" + text).c_str());
            std::exit(-1);
        }
    } else if (!text.empty()) {
        // What cannot be opened says so, as from File > Open; a photo turns
        // upright by its EXIF orientation the same way.
        if (OpenImageFile(text.c_str(), 1))
            AutoRotateByExif();
    }
}

// The running edit is awaited first, so nothing writes the photo while closing. Kit mode asks no
// save question. In normal mode, a refusal from AskSaveChanges keeps the window open and skips
// everything below.
void CMainFrame::OnClose()
{
    WaitForEdit();
    if (m_kitMode) {
        // Whatever lies at the result's path is not a result the user saved.
        if (m_deleteOnClose && thePhotoDocument.m_path[0])
            std::remove(thePhotoDocument.m_path);
    } else if (!AskSaveChanges()) {
        return;
    }
    if (auto* app = dynamic_cast<CEditorApp*>(AfxGetApp()))
        app->SaveSettings();
    if (CWinApp* app = AfxGetApp()) {
        // These are the keys CMainView::OnCreate reads, so the panes come back shown or hidden as
        // they were left.
        app->WriteProfileInt("Interface", "qleFUNC", m_view.m_funcBarShown);
        app->WriteProfileInt("Interface", "qleNAV", m_view.m_navShown);
        app->WriteProfileInt("Interface", "qleHIS", m_view.m_historyShown);
        app->WriteProfileInt("Interface", "qlePAINT", m_view.m_paintMode);
    }
    // Only when the program is not set to start with the system: a window with that title, if
    // found, gets a WM_COPYDATA with code 1 and no data.
    if (theAppSettings.m_startWithSystem == 0) {
        if (HWND companion = ::FindWindow(nullptr, "QL Kelvane Core")) {
            COPYDATASTRUCT data{1, 0, nullptr};
            ::SendMessage(companion, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&data));
        }
    }
    // Plug-ins are unloaded and the codec stopped before the base OnClose destroys the window.
    UnloadAllPlugins();
    CQLImageCodec::Stop();
    CFrameWnd::OnClose();
}
