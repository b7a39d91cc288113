/*
 * Shows one photo of a path list at a time in a skinned dialog with a button bar, a strip of
 * analysis-mode boxes, an information page and a full-window companion dialog. Stepping asks the
 * preload cache for a path; the cache decodes it on a worker and posts WM_PHOTO_DECODED, and then
 * ShowPendingPhoto swaps the image in and preloads the photo after it. Analysis views go through
 * AnalysisRunner with a generation counter, so a WM_ANALYSIS_READY result for a superseded request
 * is dropped. The strip is painted from a 100 ms timer whenever m_stripDirty is set. Keys and
 * button commands both lead to the same stepping, delete, editor, wallpaper and full-screen
 * methods.
 */
#include "album/shell/ViewPhotoDlg.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/PhotoListView.h"
#include "album/shell/TipsDlg.h"
#include "imagecore/AlphaStrip.h"
#include "platform/afx/DC.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Process.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace shelf {

namespace {

// Height of the button bar at the top; the erase fill ends here and so does the mode-name area
// under the strip.
constexpr int kBarHeight = 36;
// Strip boxes: box i starts at kStrip.left + 16 * i and is 15 wide and 16 high, which leaves a
// 1-pixel gap between neighbours.
constexpr int kBoxStep = 16, kBoxWidth = 15, kBoxHeight = 16;
constexpr UINT kRefreshCommand = 32775;
constexpr UINT kHandCursor = 138;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Zero for a null image, so callers can treat a missing photo as a 0 x 0 one.
UINT ImageWidth(const CQLImage* image)
{
    UINT w = 0, h = 0;
    if (image)
        image->GetSize(&w, &h);
    return w;
}

UINT ImageHeight(const CQLImage* image)
{
    UINT w = 0, h = 0;
    if (image)
        image->GetSize(&w, &h);
    return h;
}

// Decoder the preload cache uses when the constructor is given none; it returns whatever the
// codec's LoadFile returns.
int DecodeWithCodec(const char* path, CQLImage* image)
{
    CQLImageCodec codec;
    return codec.LoadFile(path, image);
}

// Describes a 32-bit BI_RGB buffer of w x h. The negative height makes the first buffer row the
// top row of the picture when StretchDIBits reads it.
BITMAPINFO TopDownInfo(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

} // namespace

// Sends the window messages and the three posted messages (analysis result, decoded photo,
// wallpaper refusal) to the handlers below.
BEGIN_MESSAGE_MAP(CViewPhotoDlg, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_GETMINMAXINFO()
    ON_MESSAGE(WM_ANALYSIS_READY, OnAnalysisReady)
    ON_MESSAGE(WM_PHOTO_DECODED, OnPhotoDecoded)
    ON_MESSAGE(WM_WALLPAPER_REFUSED, OnWallpaperRefused)
END_MESSAGE_MAP()

CViewPhotoDlg::CViewPhotoDlg(PhotoPreloadCache::Decoder decoder)
    : CSkinDialog(kTemplate, nullptr), m_fullWindow(this), m_cache(decoder ? decoder : DecodeWithCodec)
{
    m_wantBackdrop = 0;
}

CViewPhotoDlg::~CViewPhotoDlg()
{
    // The worker goes before the windows it posts to.
    m_runner.reset();
    // Clears the cache's notify window and message that OnInitDialog set.
    m_cache.SetNotify(nullptr, 0);
    // Any wait cursor still begun is ended here, so each BeginWaitCursor gets its EndWaitCursor.
    EndAnalysisWait();
    EndPhotoWait();
    if (m_fullWindow.m_hWnd)
        m_fullWindow.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CViewPhotoDlg::CreateHidden()
{
    return Create(kTemplate, nullptr);
}

BOOL CViewPhotoDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    m_panel.Create("", RECT{0, 0, 100, 100}, this, 1);
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    // One row per bar button: its control, command id, bitmap resource, slot in m_bitmaps and an
    // optional caption. A null caption makes a bitmap-only button (BS_BITMAP).
    struct Button {
        CButton* button;
        UINT id;
        UINT bitmap;
        int slot;
        const char* caption;  // the wide buttons show their picture beside it
    };
    const Button buttons[] = {
        {&m_editButton, kEdit, 169, 0, "Edit/Enhance"},
        {&m_previousButton, kPrevious, 153, 1, nullptr},
        {&m_nextButton, kNext, 154, 2, nullptr},
        {&m_deleteButton, kDelete, 162, 3, "Delete"},
        {&m_wallpaperButton, kWallpaper, 172, 4, "Set as wallpaper"},
    };
    for (const Button& b : buttons) {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (b.caption ? 0 : BS_BITMAP);
        b.button->Create(b.caption ? b.caption : "", style, RECT{0, 0, 32, 28}, this, b.id);
        // If a bitmap fails to load, the button keeps only its caption, or stays blank. The loaded
        // bitmaps are members, so they live as long as the dialog.
        if (m_bitmaps[b.slot].LoadBitmap(b.bitmap))
            b.button->SetBitmap(static_cast<HBITMAP>(m_bitmaps[b.slot].GetSafeHandle()));
    }
    // A push-like auto check box. Each click flips its check and sends kFullScreen, which
    // OnCommand passes to OnFullScreenCheck to read the new state.
    m_fullScreenButton.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_ICON,
                              RECT{0, 0, 32, 28}, this, kFullScreen);
    if (AfxGetApp() && (m_fullScreenIcon = AfxGetApp()->LoadIcon(219)) != nullptr)
        m_fullScreenButton.SetIcon(m_fullScreenIcon);
    m_fullWindow.Create(CFullWindowDlg::kTemplate, this);
    // The strip is painted from this 100 ms timer; OnPaint only marks it dirty.
    SetTimer(kStripTimer, 100, nullptr);
    if (AfxGetApp())
        if (HICON icon = AfxGetApp()->LoadIcon(128)) {
            SetIcon(icon, TRUE);
            SetIcon(icon, FALSE);
        }
    // The runner and the cache are tied to this window only now that m_hWnd exists, because both
    // post their results to it.
    m_runner = std::make_unique<AnalysisRunner>(m_hWnd, WM_ANALYSIS_READY);
    m_cache.SetNotify(m_hWnd, WM_PHOTO_DECODED);
    CRect client;
    GetClientRect(&client);
    // OnSize returns early on any WM_SIZE that came before the panel existed, so the layout is
    // done here once for the current client size.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

// The panel fills everything below the 37-pixel band. Previous and next sit at the left, and the
// three 148-wide buttons and the full-screen button are anchored to the right edge. Example: cx
// 1000 puts Delete at 510, wallpaper at 660, Edit at 810 and full screen at 960.
void CViewPhotoDlg::OnSize(UINT type, int cx, int cy)
{
    CSkinDialog::OnSize(type, cx, cy);
    // A WM_SIZE that arrives before OnInitDialog finds no controls to move.
    if (!m_panel.m_hWnd)
        return;
    m_panel.MoveWindow(0, 37, cx, std::max(0, cy - 37));
    m_previousButton.MoveWindow(2, 5, 32, 28);
    m_nextButton.MoveWindow(35, 5, 32, 28);
    m_deleteButton.MoveWindow(cx - 490, 5, 148, 28);
    m_wallpaperButton.MoveWindow(cx - 340, 5, 148, 28);
    m_editButton.MoveWindow(cx - 190, 5, 148, 28);
    m_fullScreenButton.MoveWindow(cx - 40, 5, 32, 28);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Paints the skinned background, then the button bar as a 3-D band across the full width and
// kBarHeight tall; returning TRUE stops the default erase.
BOOL CViewPhotoDlg::OnEraseBkgnd(CDC* dc)
{
    EraseSkinnedBackground(this, dc);
    CRect client;
    GetClientRect(&client);
    const RECT bar{0, 0, client.right, kBarHeight};
    dc->FillSolidRect(&bar, ::GetSysColor(COLOR_BTNFACE));
    dc->Draw3dRect(&bar, RGB(128, 128, 128), RGB(255, 255, 255));
    return TRUE;
}

void CViewPhotoDlg::OnPaint()
{
    CPaintDC dc(this);
    // The paint DC only validates the dirty region. The strip and the information page are drawn
    // later by the timer through PaintStripAndPage, and this flag asks for that.
    m_stripDirty = TRUE;
}

// When maximised, the window fills the work area the system reports rather than the whole screen.
// It can never be dragged narrower than 800 pixels.
void CViewPhotoDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    RECT work{};
    if (::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        info->ptMaxSize.x = Width(work);
        info->ptMaxSize.y = Height(work);
        info->ptMaxPosition.x = work.left;
        info->ptMaxPosition.y = work.top;
    }
    info->ptMinTrackSize.x = 800;
}

// ---- the photos ----------------------------------------------------------

void CViewPhotoDlg::Open(std::vector<std::string> paths, int index)
{
    m_paths = std::move(paths);
    if (m_paths.empty())
        return;
    // Each opening starts from the setting; stepping keeps what the user chose.
    m_fullScreenCheck = theAlbum && theAlbum->m_bFullScreen;
    // The index is clamped: with 5 paths, an index of 9 opens the photo at 4 and -2 opens the one
    // at 0.
    ShowPhotoAtIndex(std::clamp(index, 0, static_cast<int>(m_paths.size()) - 1));
}

// Returns the photo itself in photo mode, and also before any analysis view has been built;
// otherwise it returns the built view.
const CQLImage* CViewPhotoDlg::ShownImage() const
{
    return m_mode == PhotoAnalysis::kPhoto || !m_work ? m_source.get() : m_work.get();
}

// The index moves only once the photo is in hand, so the photo, the title
// and the index always agree. Full-size decoding is the cache worker's: the
// window keeps answering while a large photo is read.
BOOL CViewPhotoDlg::ShowPhotoAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
        return FALSE;
    if (m_fullScreenButton.m_hWnd)
        m_fullScreenButton.SetCheck(m_fullScreenCheck ? BST_CHECKED : BST_UNCHECKED);
    // Only the request is recorded; m_index changes in ShowPendingPhoto. A newer request
    // overwrites an older one, so only the last step's photo is shown.
    m_pendingIndex = index;
    m_pendingPath = m_paths[static_cast<std::size_t>(index)];
    // A photo the cache already holds is shown at once, with no wait cursor.
    if (m_cache.IsReady(m_pendingPath.c_str()))
        return ShowPendingPhoto();
    m_cache.Preload(m_pendingPath.c_str());
    // Repeated requests during one wait begin only one wait cursor, to match the single
    // EndWaitCursor in EndPhotoWait.
    if (!m_photoWait) {
        m_photoWait = TRUE;
        BeginWaitCursor();
    }
    return TRUE;
}

LRESULT CViewPhotoDlg::OnPhotoDecoded(WPARAM, LPARAM)
{
    // A decode of a photo no longer asked for (a preload, a superseded step) is left in the slot.
    if (m_pendingIndex >= 0 && m_cache.IsReady(m_pendingPath.c_str()))
        ShowPendingPhoto();
    return 0;
}

// Blocks on the cache instead of waiting for WM_PHOTO_DECODED. It does nothing when no photo is
// pending or when WaitReady returns false.
void CViewPhotoDlg::FinishPhotoNow()
{
    if (m_pendingIndex >= 0 && m_cache.WaitReady(m_pendingPath.c_str()))
        ShowPendingPhoto();
}

void CViewPhotoDlg::EndPhotoWait()
{
    if (m_photoWait) {
        m_photoWait = FALSE;
        EndWaitCursor();
    }
}

BOOL CViewPhotoDlg::ShowPendingPhoto()
{
    // The request is used up first, so a second WM_PHOTO_DECODED for the same path finds
    // m_pendingIndex at -1 and does nothing.
    const int index = m_pendingIndex;
    const std::string path = std::move(m_pendingPath);
    m_pendingIndex = -1;
    m_pendingPath.clear();
    EndPhotoWait();
    // The list may have changed while the photo was read (a delete).
    if (index >= static_cast<int>(m_paths.size()) || m_paths[static_cast<std::size_t>(index)] != path)
        return FALSE;
    // A new image rather than m_source itself, because StartAnalysis also hands m_source to the
    // runner.
    auto image = std::make_shared<CQLImage>();
    if (!m_cache.GetImage(path.c_str(), image.get())) {
        // When the read fails, the index, the shown photo and the title all stay as they were.
        AfxMessageBox(("Cannot show " + UnreadableText(path)).c_str(), MB_OK | MB_ICONEXCLAMATION);
        // A photo gone from the disk leaves the list too, as F5 would.
        if (m_pList && ::access(path.c_str(), F_OK) != 0)
            m_pList->RefreshFolder();
        return FALSE;
    }
    // Only here do the index, the image and, below, the title move together.
    m_index = index;
    m_source = std::move(image);
    ShowCurrentPicture();
    // The title follows the photo on the full screen too, for the way back.
    SetWindowText(path.c_str());
    // The check box decides, not m_fullScreenCheck; ShowPhotoAtIndex set the box from that flag
    // when the request was made.
    const BOOL fullScreen = m_fullScreenButton.m_hWnd && m_fullScreenButton.GetCheck() == BST_CHECKED;
    if (fullScreen) {
        if (m_fullWindow.IsWindowVisible())
            m_fullWindow.Refresh();
        else
            OnFullScreenCheck();
    } else {
        // The first photo maximises the dialog. Later photos only unhide it, for example after
        // OnCancel hid it.
        if (!m_shownOnce) {
            m_shownOnce = TRUE;
            ShowWindow(SW_SHOWMAXIMIZED);
        } else if (!IsWindowVisible()) {
            ShowWindow(SW_SHOW);
        }
        // Fitted at the size it is shown at: the first showing maximises.
        m_panel.FitToWindow();
        if (m_fullWindow.IsWindowVisible())
            m_fullWindow.Refresh();
        else
            BringWindowToTop();
        m_panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Preloads the next photo, wrapping around: with 4 paths, showing index 3 preloads index 0,
    // and with 1 path the same photo is preloaded again.
    m_cache.Preload(m_paths[static_cast<std::size_t>((index + 1) % static_cast<int>(m_paths.size()))].c_str());
    return TRUE;
}

void CViewPhotoDlg::ShowCurrentPicture()
{
    if (m_mode == PhotoAnalysis::kPhoto) {
        m_panel.SetImage(m_source.get(), FALSE);
        return;
    }
    // The previous view stays until the new one is ready.
    StartAnalysis();
}

// Steps go on from a photo still being read, so quick keys are not lost.
void CViewPhotoDlg::ShowNext()
{
    // A pending request counts as the current position: two quick Next presses from index 2 ask
    // for 3 and then 4, not for 3 twice.
    const int from = m_pendingIndex >= 0 ? m_pendingIndex : m_index;
    if (!m_paths.empty())
        ShowPhotoAtIndex((from + 1) % static_cast<int>(m_paths.size()));
}

void CViewPhotoDlg::ShowPrevious()
{
    const int from = m_pendingIndex >= 0 ? m_pendingIndex : m_index;
    if (!m_paths.empty())
        ShowPhotoAtIndex(from == 0 ? static_cast<int>(m_paths.size()) - 1 : from - 1);
}

// Starts the editor from the program folder without waiting for it, passing the path at m_index
// (not any pending one) as its only argument.
void CViewPhotoDlg::OpenInEditor()
{
    if (m_paths.empty())
        return;
    const std::string program = (theAlbum ? theAlbum->m_programFolder : std::string()) + "QuilloEditor";
    _spawnl(_P_NOWAIT, program.c_str(), "QuilloEditor", m_paths[static_cast<std::size_t>(m_index)].c_str(), nullptr);
}

// Uses the photo at m_index. A failure comes back later as WM_WALLPAPER_REFUSED, sent to this
// window as owner.
void CViewPhotoDlg::SetAsWallpaper()
{
    if (!m_paths.empty())
        SetPhotoAsWallpaper(m_paths[static_cast<std::size_t>(m_index)], this);
}

LRESULT CViewPhotoDlg::OnWallpaperRefused(WPARAM, LPARAM reason)
{
    SayWallpaperRefused(reason);
    return 0;
}

void CViewPhotoDlg::DeletePhoto()
{
    // While the next photo is read, the shown one may already be gone from the list.
    if (m_paths.empty() || m_pendingIndex >= 0)
        return;
    // Nothing is deleted unless the user answers Yes.
    if (::MessageBox(m_hWnd, theAlbumTexts.GetText(13), "Quillo", MB_YESNO) != IDYES)
        return;
    const std::string path = m_paths[static_cast<std::size_t>(m_index)];
    // Deleting the only photo removes the file and hides the dialog, leaving m_paths with its one
    // entry.
    if (m_paths.size() == 1) {
        ::unlink(path.c_str());
        OnCancel();
    } else {
        // Example: with 5 paths, deleting index 4 leaves 4 paths and shows index 0, and deleting
        // index 1 shows the photo that was at 2 and is now at 1.
        m_paths.erase(m_paths.begin() + m_index);
        // The photo after the deleted one comes to its place (wrapping).
        const int next = m_index % static_cast<int>(m_paths.size());
        m_index = next;
        ShowPhotoAtIndex(next);
        ::unlink(path.c_str());
    }
    // In both cases the list's window is told to refresh through a posted WM_COMMAND, so the
    // refresh runs after this method returns.
    CWnd* target = m_pRefreshTarget ? m_pRefreshTarget : AfxGetMainWnd();
    if (target && target->m_hWnd)
        target->PostMessage(WM_COMMAND, kRefreshCommand, 0);
}

// Also called directly by ShowPendingPhoto when the box is checked but the full window is hidden.
void CViewPhotoDlg::OnFullScreenCheck()
{
    const BOOL on = m_fullScreenButton.GetCheck() == BST_CHECKED;
    m_fullScreenCheck = on;
    if (on) {
        // The tip is considered only when the saved setting is not full screen. FullScrTip is
        // written as 0 when it already was 0 or when ShowTip returns FALSE; a TRUE from ShowTip
        // leaves it as it was.
        if (!(theAlbum && theAlbum->m_bFullScreen)) {
            CWinApp* app = AfxGetApp();
            const int offer = app ? app->GetProfileInt("Open", "FullScrTip", 1) : 0;
            if (offer == 0 || !ShowTip("fullscr.htm", theAlbumTexts.GetText(80), 1)) {
                if (app)
                    app->WriteProfileInt("Open", "FullScrTip", 0);
            }
        }
        // The dialog and the full window swap visibility, so only one of them shows the photo.
        ShowWindow(SW_HIDE);
        m_fullWindow.Show(TRUE);
    } else {
        ShowWindow(SW_SHOW);
        m_fullWindow.Show(FALSE);
    }
}

// ---- analysis views ------------------------------------------------------

void CViewPhotoDlg::SetAnalysisMode(int mode)
{
    // The current mode and any mode outside 0 to kModeCount - 1 are ignored.
    if (mode == m_mode || mode < 0 || mode >= PhotoAnalysis::kModeCount)
        return;
    m_mode = mode;
    m_stripDirty = TRUE;
    if (mode == PhotoAnalysis::kPhoto) {
        ++m_generation; // a view still being built is not wanted any more
        EndAnalysisWait();
        // Photo mode shows the panel again, which the information mode hides.
        m_panel.ShowWindow(SW_SHOW);
        m_panel.SetImage(m_source.get(), FALSE);
        m_panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    StartAnalysis();
}

// Does nothing before a photo is loaded or before OnInitDialog has made the runner.
void CViewPhotoDlg::StartAnalysis()
{
    if (!m_source || !m_runner)
        return;
    // One wait cursor however many requests supersede each other.
    if (!m_analysisWait) {
        m_analysisWait = TRUE;
        BeginWaitCursor();
    }
    // Each request gets the next generation number, and ApplyAnalysis keeps only a result whose
    // generation is the latest.
    m_runner->Start(m_source, m_mode, ++m_generation);
}

void CViewPhotoDlg::EndAnalysisWait()
{
    if (m_analysisWait) {
        m_analysisWait = FALSE;
        EndWaitCursor();
    }
}

// The generation from wParam is passed to Take. Whatever Take returns goes to ApplyAnalysis, which
// drops any result that is not for the latest request.
LRESULT CViewPhotoDlg::OnAnalysisReady(WPARAM wParam, LPARAM)
{
    if (m_runner)
        ApplyAnalysis(m_runner->Take(static_cast<std::uint64_t>(wParam)));
    return 0;
}

// Calls Wait on the runner and then takes the latest generation's result directly, without waiting
// for the posted message.
void CViewPhotoDlg::FinishAnalysisNow()
{
    if (!m_runner)
        return;
    m_runner->Wait();
    ApplyAnalysis(m_runner->Take(m_generation));
}

void CViewPhotoDlg::ApplyAnalysis(std::unique_ptr<AnalysisRunner::Result> result)
{
    // A stale result is dropped without ending the wait cursor, because a newer request is still
    // running.
    if (!result || result->generation != m_generation || result->mode != m_mode)
        return;
    EndAnalysisWait();
    // A build that failed ends the wait but leaves the previous view on screen.
    if (!result->built) {
        AfxMessageBox("Can not alloc memory!");
        return;
    }
    // The old view stays alive until both panels point at the new one, and only then goes back to
    // the runner.
    std::unique_ptr<CQLImage> previous = std::move(m_work);
    m_work = std::make_unique<CQLImage>(std::move(result->work));
    // The information mode hides the panel and repaints the whole dialog, so the page that
    // PaintInformation draws shows in its place.
    if (m_mode == PhotoAnalysis::kInfo) {
        m_histograms = result->histograms;
        m_panel.ShowWindow(SW_HIDE);
        m_panel.SetImage(m_work.get(), FALSE);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_stripDirty = TRUE;
    } else {
        m_panel.ShowWindow(SW_SHOW);
        m_panel.SetImage(m_work.get(), FALSE);
        m_panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // No panel may keep pointing at the image given back for the next view.
    if (m_fullWindow.m_hWnd) {
        if (m_fullWindow.IsWindowVisible())
            m_fullWindow.Refresh();
        else
            m_fullWindow.m_panel.SetImage(const_cast<CQLImage*>(ShownImage()), FALSE);
    }
    if (previous && m_runner)
        m_runner->Recycle(std::move(*previous));
}

// ---- keys and commands ---------------------------------------------------

BOOL CViewPhotoDlg::HandleKey(UINT key)
{
    switch (key) {
    case VK_RETURN:
    case 0x0A:
        OpenInEditor();
        return TRUE;
    case VK_ESCAPE:
        OnCancel();
        return TRUE;
    case VK_SPACE:
    case VK_NEXT:
    case VK_RIGHT:
    case VK_DOWN:
        ShowNext();
        return TRUE;
    case VK_PRIOR:
    case VK_LEFT:
    case VK_UP:
        ShowPrevious();
        return TRUE;
    case VK_DELETE:
        DeletePhoto();
        return TRUE;
    default:
        return FALSE;
    }
}

// Every key press goes to HandleKey before any control sees it, and WM_CHAR is swallowed. So the
// buttons and dialog navigation never get keyboard input, and keys HandleKey does not use are
// dropped too.
BOOL CViewPhotoDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_CHAR)
        return TRUE;
    if (msg->message == WM_KEYDOWN) {
        HandleKey(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

// Button clicks arrive here by control id and reach the same methods as the keys.
BOOL CViewPhotoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kEdit: OpenInEditor(); return TRUE;
    case kPrevious: ShowPrevious(); return TRUE;
    case kNext: ShowNext(); return TRUE;
    case kWallpaper: SetAsWallpaper(); return TRUE;
    case kDelete: DeletePhoto(); return TRUE;
    case kFullScreen: OnFullScreenCheck(); return TRUE;
    default: return CSkinDialog::OnCommand(wParam, lParam);
    }
}

// Hides the dialog instead of ending it, and drops any pending photo, so a decode that arrives
// later shows nothing.
void CViewPhotoDlg::OnCancel()
{
    m_pendingIndex = -1;
    m_pendingPath.clear();
    EndPhotoWait();
    if (m_fullWindow.m_hWnd)
        m_fullWindow.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

// ---- the strip and the information page ----------------------------------

int CViewPhotoDlg::StripModeAt(CPoint point) const
{
    // Hit test for the strip: 192 pixels wide (12 columns of 16) and 15 high. A point maps to (x -
    // 70) / 16, so x 105 gives mode 2; a column at or beyond kModeCount gives -1.
    if (point.x < kStrip.left || point.y < kStrip.top || point.y >= kStrip.top + 15 || point.x >= kStrip.left + 192)
        return -1;
    const int mode = (point.x - kStrip.left) / kBoxStep;
    return mode < PhotoAnalysis::kModeCount ? mode : -1;
}

void CViewPhotoDlg::WriteModeName(CDC* dc, int mode)
{
    // The name area under the boxes is cleared first, so a shorter name leaves no trace of a
    // longer one.
    const RECT nameArea{kStrip.left, kStrip.top + 17, kStrip.left + 260, kBarHeight - 1};
    dc->FillSolidRect(&nameArea, ::GetSysColor(COLOR_BTNFACE));
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    // Mode names are consecutive text-table entries starting at 36, one for each mode.
    const char* name = theAlbumTexts.GetText(36 + mode);
    dc->TextOut(kStrip.left, kStrip.top + 17, name, static_cast<int>(std::strlen(name)));
    dc->SelectObject(old);
}

void CViewPhotoDlg::PaintStrip(CDC* dc)
{
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    for (int i = 0; i < PhotoAnalysis::kModeCount; ++i) {
        const RECT box{kStrip.left + i * kBoxStep, kStrip.top, kStrip.left + i * kBoxStep + kBoxWidth,
                       kStrip.top + kBoxHeight};
        dc->FillSolidRect(&box, ::GetSysColor(COLOR_BTNFACE));
        // The current mode's box is drawn sunken and the hovered one raised; when they are the
        // same box, the sunken look wins.
        if (i == m_mode)
            dc->Draw3dRect(&box, RGB(64, 64, 64), RGB(255, 255, 255));
        else if (i == m_hoverMode)
            dc->Draw3dRect(&box, RGB(255, 255, 255), RGB(64, 64, 64));
        // Each letter is centred in its box and drawn twice, white one pixel down and right, then
        // black on top.
        const char letter[2] = {PhotoAnalysis::kLetters[i], 0};
        const SIZE ext = dc->GetTextExtent(letter, 1);
        const int x = box.left + (kBoxWidth - ext.cx) / 2, y = box.top + (kBoxHeight - ext.cy) / 2;
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(x + 1, y + 1, letter, 1);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->TextOut(x, y, letter, 1);
    }
    dc->SelectObject(old);
    // While the mouse is over a box, that mode's name shows; otherwise the current mode's name
    // shows.
    WriteModeName(dc, m_hoverMode >= 0 ? m_hoverMode : m_mode);
}

// Draws the page below y 40. At the left is a thumbnail in a 200 x 200 box. At the right, on 256
// columns from x 232, the luminance histogram is drawn as grey bars and the three channel
// histograms as lines over it.
void CViewPhotoDlg::PaintInformation(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int top = 40;
    const RECT page{0, top, client.right, client.bottom};
    dc->FillSolidRect(&page, ::GetSysColor(COLOR_BTNFACE));
    const CQLImage* image = m_source.get();
    const int w = static_cast<int>(ImageWidth(image)), h = static_cast<int>(ImageHeight(image));
    // A photo with transparency of its own shows on the page.
    CQLImage blended;
    if (w > 0 && h > 0 && imagecore::HasAlphaToBlend(*image))
        image = imagecore::AlphaStrip(*image, 0, 0, w, h, ::GetSysColor(COLOR_BTNFACE), blended) ? &blended : nullptr;
    if (image && w > 0 && h > 0) {
        // The photo fitted into a 200 x 200 box, centred.
        const int bw = w >= h ? 200 : std::max(1, 200 * w / h);
        const int bh = w >= h ? std::max(1, 200 * h / w) : 200;
        const int x = 10 + (200 - bw) / 2, y = top + 10 + (200 - bh) / 2;
        const BITMAPINFO info = TopDownInfo(w, h);
        const int saved = dc->SetStretchBltMode(HALFTONE);
        ::StretchDIBits(dc->GetSafeHdc(), x, y, bw, bh, 0, 0, w, h, image->GetBuffer(0, 0), &info, DIB_RGB_COLORS,
                        SRCCOPY);
        dc->SetStretchBltMode(saved);
        const RECT frame{x - 1, y - 1, x + bw + 1, y + bh + 1};
        dc->Draw3dRect(&frame, RGB(64, 64, 64), RGB(255, 255, 255));
    }
    CPen black, grey, red, green, blue;
    black.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    grey.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    red.CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    green.CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
    blue.CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* oldPen = dc->SelectObject(&black);
    // Three axis lines: vertical axes at x 230 and x 490, and the baseline at y 210 between them.
    const POINT axes[3][2] = {{{230, 100}, {230, 220}}, {{220, 210}, {500, 210}}, {{490, 220}, {490, 100}}};
    for (const auto& a : axes) {
        dc->MoveTo(a[0]);
        dc->LineTo(a[1]);
    }
    if (w > 0 && h > 0) {
        constexpr int base = 209;
        // The luminance counts (counts[0]) get their own scale, so their bar heights do not depend
        // on the channel histograms.
        const std::uint32_t lumScale = PhotoAnalysis::Scale(m_histograms.counts[0], w, h);
        dc->SelectObject(&grey);
        for (int i = 0; i < 256; ++i) {
            const int bar = PhotoAnalysis::BarHeight(m_histograms.counts[0][i], lumScale);
            if (bar > 0) {
                // Bar i stands at x 232 + i and rises from y 209.
                dc->MoveTo(232 + i, base);
                dc->LineTo(232 + i, base - bar);
            }
        }
        CPen* pens[3] = {&red, &green, &blue};
        POINT line[256];
        // Channels 1 to 3 use the red, green and blue pens in that order, each with its own scale.
        for (int c = 1; c <= 3; ++c) {
            const std::uint32_t scale = PhotoAnalysis::Scale(m_histograms.counts[c], w, h);
            for (int i = 0; i < 256; ++i)
                line[i] = POINT{232 + i, base - PhotoAnalysis::BarHeight(m_histograms.counts[c][i], scale)};
            dc->SelectObject(pens[c - 1]);
            dc->Polyline(line, 256);
        }
    }
    dc->SelectObject(&black);
    CBrush frameBrush;
    frameBrush.CreateSolidBrush(RGB(0, 0, 0));
    // Black frames around the histogram area and the thumbnail area.
    const RECT frames[2] = {{215, 45, 515, 255}, {5, 45, 216, 255}};
    for (const RECT& f : frames)
        dc->FrameRect(&f, &frameBrush);
    dc->SelectObject(oldPen);
}

// Draws on a client DC outside WM_PAINT. The page is drawn only in the information mode, once its
// view exists. Clearing the flag keeps the timer from painting again until something sets it.
void CViewPhotoDlg::PaintStripAndPage()
{
    CClientDC dc(this);
    PaintStrip(&dc);
    if (m_mode == PhotoAnalysis::kInfo && m_work)
        PaintInformation(&dc);
    m_stripDirty = FALSE;
}

// Paints only when the strip is marked dirty and the dialog is visible; a hidden dialog keeps the
// request for later.
void CViewPhotoDlg::OnTimer(UINT_PTR id)
{
    if (id == kStripTimer && m_stripDirty && IsWindowVisible())
        PaintStripAndPage();
}

// Repaints the strip only when the hovered box changes, so moving within one box draws nothing.
void CViewPhotoDlg::OnMouseMove(UINT, CPoint point)
{
    const int hover = StripModeAt(point);
    if (hover == m_hoverMode)
        return;
    m_hoverMode = hover;
    CClientDC dc(this);
    PaintStrip(&dc);
}

void CViewPhotoDlg::OnLButtonDown(UINT, CPoint point)
{
    // The click's column, (x - 70) / 16, picks the mode, and a column at or beyond kModeCount is
    // ignored.
    if (point.x < kStrip.left || point.y >= kBoxHeight + kStrip.top || point.y < kStrip.top)
        return;
    const int mode = (point.x - kStrip.left) / kBoxStep;
    if (mode < PhotoAnalysis::kModeCount)
        SetAnalysisMode(mode);
}

// The hand cursor shows over the previous, next, wallpaper and edit buttons (matched by object or
// by handle) and over a strip box. Elsewhere, or when the cursor does not load, default handling
// applies.
BOOL CViewPhotoDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // The cursor position is read again and turned into client coordinates for the strip test.
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const bool overButton = wnd == &m_previousButton || wnd == &m_nextButton || wnd == &m_wallpaperButton ||
                            wnd == &m_editButton || (wnd && (wnd->m_hWnd == m_previousButton.m_hWnd ||
                                                             wnd->m_hWnd == m_nextButton.m_hWnd ||
                                                             wnd->m_hWnd == m_wallpaperButton.m_hWnd ||
                                                             wnd->m_hWnd == m_editButton.m_hWnd));
    if (overButton || (wnd && wnd->m_hWnd == m_hWnd && StripModeAt(p) >= 0)) {
        if (HCURSOR hand = AfxGetApp() ? AfxGetApp()->LoadCursor(kHandCursor) : nullptr) {
            ::SetCursor(hand);
            return TRUE;
        }
    }
    (void)hitTest;
    (void)message;
    return static_cast<BOOL>(Default());
}

} // namespace shelf
