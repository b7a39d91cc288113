/*
 * Presents frame templates and folders from a category tree, lets the user pick one, and applies
 * it to the photo as a filter job. A loader thread renders a preview of each entry on a reduced
 * copy of the photo and posts WM_FRAME_PREVIEW_READY with the entry index and its pass generation.
 * FillGrid rebuilds the entries and starts a new pass, and OnPreviewReady drops results from older
 * passes. OnCreate must build the grid and the reduced copy before OnInitDialog starts the loader
 * and fills the grid. OK swaps the rendered result into the photo and records an undo step; OK and
 * Cancel release the loader before closing.
 */
#include "editor/retouch/AddFrameDlg.h"

#include "editor/retouch/TemplatesEditDlg.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

constexpr UINT kIconFolder = 288;
constexpr UINT kIconTemplate = 289;
constexpr UINT kBitmapLookIn = 292;
constexpr UINT kIconFrameButton = 315;
constexpr int kTextAddFrame = 32;
constexpr int kTextUnexpectedError = 137;
constexpr char kPhotoTooSmallText[] = "The photo is too small for this frame.";

HICON ResourceIcon(UINT id)
{
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

// Fits w x h into side x side, keeping the aspect ratio.
SIZE FitInto(UINT w, UINT h, int side)
{
    // Scales the longer side to side and the other in proportion: 800 x 600 into 200 gives 200 x
    // 150. The 64-bit product keeps h * side from overflowing, and the minimum of 1 keeps a very
    // thin picture, say 10000 x 10 into 200, at 1 pixel rather than 0. A square picture takes the
    // second branch and gives side x side.
    if (w > h)
        return {side, std::max(1, static_cast<int>(std::uint64_t{h} * side / w))};
    return {std::max(1, static_cast<int>(std::uint64_t{w} * side / h)), side};
}

} // namespace

// Item data is an index into entries. With no list attached, or an index past its end, there is no
// icon; otherwise the item gets a folder or template icon.
HICON CFrameGrid::GetItemIcon(int index)
{
    const DWORD entry = GetItemData(index);
    if (!entries || entry >= entries->size())
        return nullptr;
    return ResourceIcon((*entries)[entry].IsFolder() ? kIconFolder : kIconTemplate);
}

BEGIN_MESSAGE_MAP(CAddFrameDlg, CFilterDlg)
    ON_WM_CREATE()
    ON_MESSAGE(WM_THUMBLIST_NOTIFY, OnGridNotify)
    ON_MESSAGE(WM_FRAME_PREVIEW_READY, OnPreviewReady)
    ON_BN_CLICKED(IDC_FRAME_ADVANCE, OnAdvance)
    ON_BN_CLICKED(IDC_FRAME_COLLAGE, OnCollage)
    ON_BN_CLICKED(IDC_FRAME_ICON, OnIconButton)
END_MESSAGE_MAP()

CAddFrameDlg::CAddFrameDlg(CWnd* parent) : CFilterDlg(IDD_ADD_FRAME, parent), root(theAppSettings.m_programFolder)
{
    InstallFrameMessages();
}

CAddFrameDlg::~CAddFrameDlg()
{
    // The job and then the loader are stopped before the members they use are destroyed.
    StopJobAndWait();
    ReleaseLoader();
}

int CAddFrameDlg::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 aborts window creation, as each later failure also does.
    if (CFilterDlg::OnCreate(cs) == -1)
        return -1;
    // The size is provisional; RecalcLayout places the grid.
    if (!grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 100, 100}, this, IDC_FRAME_GRID))
        return -1;
    grid.SetMultiSelect(FALSE);
    // The grid reads entries through this pointer to pick icons.
    grid.entries = &entries;
    const CQLImage* photo = CurrentImage();
    UINT w = 0, h = 0;
    photo->GetSize(&w, &h);
    // An empty photo cannot be scaled, so the dialog refuses to open.
    if (w == 0 || h == 0)
        return -1;
    // The photo is reduced to fit kPhotoCopySide on its longer side; the loader renders previews
    // from this copy.
    const SIZE fit = FitInto(w, h, kPhotoCopySide);
    CQLImageCodec codec;
    if (!codec.Resample(photo, &photoCopy, fit.cx, fit.cy, 1))
        return -1;
    return 0;
}

BOOL CAddFrameDlg::OnInitDialog()
{
    dialogKey = "AddFrame";
    CFilterDlg::OnInitDialog();
    // The loader must exist before FillGrid, so the first fill already starts a preview pass.
    loader = StartFrameLoadThread();
    images.Create(kBitmapLookIn, 16, 0, RGB(0, 255, 0));
    const CString user = AfxGetApp()->GetProfileString("General", "UserName", "");
    // Copied into the fixed buffer and truncated if longer; the renderer is given that buffer.
    std::snprintf(userName, sizeof userName, "%s", static_cast<const char*>(user));
    renderer.SetUserText(userName);
    root.Scan();
    shown = &root;
    // FillGrid lists whatever shown points at, so the scan and shown = &root must come first.
    FillGrid();
    TellDamagedTemplates(this, root);
    iconButton.SubclassDlgItem(IDC_FRAME_ICON, this);
    iconButton.m_flatFocus = 1;  // a Tab stop: the focus shows on it
    iconButton.SetIcons(kIconFrameButton, 0, 32, 32);
    const std::string collage = std::string(theAppSettings.m_programFolder) + "QuilloCollage";
    if (CWnd* button = GetDlgItem(IDC_FRAME_COLLAGE))
        button->EnableWindow(std::filesystem::exists(collage));
    grid.SetFocus();
    // FALSE keeps the focus that was just set on the grid.
    return FALSE;
}

void CAddFrameDlg::StopLoader(int pollMs)
{
    if (loader)
        loader->Stop(pollMs);
}

// Besides stopping the loader, clears its target so it no longer refers to this dialog's entries,
// photo copy or window.
void CAddFrameDlg::ReleaseLoader()
{
    if (!loader)
        return;
    loader->Stop(10);
    loader->SetTarget(nullptr);
}

// Order matters: the grid is emptied and the loader stopped before entries is cleared, because the
// loader writes previews into entries. chosen is reset because old grid indexes no longer apply,
// and each grid item stores its entry index as item data.
void CAddFrameDlg::FillGrid()
{
    grid.DeleteAllItems();
    StopLoader(100);
    entries.clear();
    chosen = -1;
    const std::vector<FrameListItem> items = ListCategory(*shown);
    entries.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        FrameListEntry& entry = entries[i];
        entry.item = items[i];
        std::snprintf(entry.text, sizeof entry.text, "%s", GridText(items[i]).c_str());
        const int index = grid.AddItem(entry.text, nullptr);
        grid.SetItemData(index, static_cast<DWORD>(i));
    }
    if (loader) {
        // Entries, photo copy, EXIF fields and this window, which receives WM_FRAME_PREVIEW_READY.
        loadTarget = {&entries, &photoCopy, &thePhotoDocument.m_exif.GetFields(), m_hWnd};
        loader->SetTarget(&loadTarget);
        // The generation is recorded before the pass is posted, so OnPreviewReady can tell this
        // pass's messages from earlier ones.
        passGeneration = loader->Generation();
        loader->PostPass();
    }
    grid.Invalidate();
}

// Maps a grid position through its item data to an entry; a negative, out-of-range or stale index
// gives null.
const FrameListEntry* CAddFrameDlg::EntryAt(int index) const
{
    if (index < 0 || index >= grid.GetItemCount())
        return nullptr;
    const DWORD entry = grid.GetItemData(index);
    return entry < entries.size() ? &entries[entry] : nullptr;
}

LRESULT CAddFrameDlg::OnPreviewReady(WPARAM index, LPARAM generation)
{
    // A message from an earlier pass carries another generation, and its index may point past a
    // list that has since shrunk; both kinds are ignored.
    if (static_cast<unsigned>(generation) != passGeneration || index >= entries.size())
        return 0;
    // The loader is done with this entry: it never writes a preview twice.
    for (int i = 0; i < grid.GetItemCount(); ++i)
        if (grid.GetItemData(i) == index) {
            grid.SetItemThumbnail(i, &entries[index].preview);
            grid.RefreshItem(i);
        }
    return 0;
}

LRESULT CAddFrameDlg::OnGridNotify(WPARAM code, LPARAM)
{
    if (code == ThumbListSelChange)
        OnSelection();
    else if (code == ThumbListActivate)
        OnActivate();
    return 0;
}

// chosen follows the selection even onto a folder, but only a template updates the preview.
void CAddFrameDlg::OnSelection()
{
    const int selected = grid.GetCurSel();
    if (selected < 0)
        return;
    chosen = selected;
    const FrameListEntry* entry = EntryAt(chosen);
    if (!entry || entry->IsFolder())
        return;
    UpdatePreview();
}

void CAddFrameDlg::OnActivate()
{
    BeginWaitCursor();
    // The loader is stopped before a folder may be opened and the list rebuilt.
    StopLoader(30);
    EndWaitCursor();
    const int selected = grid.GetCurSel();
    if (selected < 0)
        return;
    // An activation that arrives without a prior selection notice still records the choice first.
    if (selected != chosen)
        OnSelection();
    const FrameListEntry* entry = EntryAt(selected);
    if (!entry || !entry->IsFolder())
        return;
    // The Up entry goes to the parent of the shown category, and a folder entry goes into its own
    // category. With no parent the view stays where it is.
    FrameCategory* next = entry->item.kind == FrameItemKind::Up ? shown->m_parent : entry->item.category;
    if (!next)
        return;
    shown = next;
    FillGrid();
}

BOOL CAddFrameDlg::PreTranslateMessage(MSG* msg)
{
    // Enter on the grid opens a folder as a double click does.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == grid.m_hWnd) {
        const FrameListEntry* entry = EntryAt(grid.GetCurSel());
        if (entry && entry->IsFolder()) {
            OnActivate();
            return TRUE;
        }
    }
    // Other keys, and Enter on a template, take the base handling.
    return CFilterDlg::PreTranslateMessage(msg);
}

void CAddFrameDlg::RunAlgorithm()
{
    const FrameListEntry* entry = EntryAt(chosen);
    if (!entry || entry->IsFolder())
        return;
    // The job gets its own copy of the template rather than the list's entry.
    jobTemplate.CopyFrom(*entry->item.frame);
    // A free-shape template's pictures are read from its own file.
    jobTemplate.m_path = entry->item.frame->m_path;
    renderer.SetImages(CurrentImage(), GetWorkImage());
    renderer.SetExif(&thePhotoDocument.m_exif.GetFields());
    RunJob(&renderer, &jobTemplate, 0, 0, 100);
}

POINT CAddFrameDlg::GetResultOffset()
{
    return renderer.GetResultOffset();
}

void CAddFrameDlg::RecalcLayout()
{
    CFilterDlg::RecalcLayout();
    // There is nothing to place until layoutReady is set and OnCreate has made the grid.
    if (!layoutReady || !grid.m_hWnd)
        return;
    // Controls are placed from the template area's width and the client height. With w = 400 and h
    // = 500 the grid is 390 x 405 at (5,5), Advance sits at (290,425) and Collage at (75,425).
    const int w = templateRect.right - templateRect.left;
    RECT c;
    GetClientRect(&c);
    const int h = c.bottom - c.top;
    if (CWnd* advance = GetDlgItem(IDC_FRAME_ADVANCE))
        advance->MoveWindow(w - 110, h - 75, 105, 30);
    grid.MoveWindow(5, 5, w - 10, h - 95);
    if (CWnd* collage = GetDlgItem(IDC_FRAME_COLLAGE))
        collage->MoveWindow(w - 325, h - 75, 90, 30);
    if (CWnd* icon = GetDlgItem(IDC_FRAME_ICON))
        icon->MoveWindow(5, h - 80, 40, 40);
}

void CAddFrameDlg::OnAdvance()
{
    // Waits for the running job and stops the loader before the templates editor can change the
    // folders.
    WaitUntilIdle();
    StopLoader(100);
    // The editor starts in the category shown here and reports the one it ended on through the
    // same setting, which is cleared afterwards.
    SetCurrentFrameCategory(shown);
    CTemplatesEditDlg dialog(this);
    dialog.DoModal();
    // The list may have rescanned the folders around the one shown here;
    // the category it ended on is always alive.
    if (FrameCategory* current = GetCurrentFrameCategory())
        shown = current;
    SetCurrentFrameCategory(nullptr);
    FillGrid();
}

void CAddFrameDlg::OnCollage()
{
    // Closes this dialog first. The collage command is posted, so the main window handles it from
    // its queue rather than inside this handler.
    OnCancel();
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_FRAME_COLLAGE_COMMAND, 0);
}

void CAddFrameDlg::OnIconButton() {}

void CAddFrameDlg::OnOK()
{
    // A second OK while the final result is still awaited is ignored.
    if (waitingForResult)
        return;
    const FrameListEntry* entry = EntryAt(chosen);
    const bool templateChosen = entry && !entry->IsFolder();
    const int made = WaitForFinalResult();
    // On a failed render or an empty result, a chosen template brings an error box and the dialog
    // stays open; with a folder or nothing chosen, OK acts as Cancel.
    if (made != 0 || result.GetAreaByteSize() == 0) {
        if (templateChosen) {
            // The photo stays as it was; another template may be chosen.
            MessageBox(made == FrameRenderer::kPhotoTooSmall ? kPhotoTooSmallText
                                                             : theUITextTable.GetText(kTextUnexpectedError),
                       nullptr, MB_OK | MB_ICONERROR);
            return;
        }
        ReleaseLoader();
        CFilterDlg::OnCancel();
        return;
    }
    // The loader is released before the photo changes and the dialog closes.
    ReleaseLoader();
    // The dialog closes now: the result becomes the photo without a copy that could fail.
    std::swap(*CurrentImage(), result);
    // Pushed after the swap, so it receives the framed photo.
    thePhotoDocument.m_history.Push(CurrentImage(), theUITextTable.GetText(kTextAddFrame));
    CFilterDlg::OnOK();
}

void CAddFrameDlg::OnCancel()
{
    // Waits for a running job before the loader is released and the dialog closes.
    WaitUntilIdle();
    ReleaseLoader();
    CFilterDlg::OnCancel();
}

int RunAddFrameDlg(CMainFrame* frame)
{
    // Without a loaded photo the dialog is never created.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CAddFrameDlg dialog(frame);
    return static_cast<int>(dialog.DoModal());
}
