/*
 * Runs the collage dialog in one of two modes fixed at start. In normal mode the user picks a
 * template from the scanned template folder and assigns photos to its boxes through a popup menu.
 * Each change restarts a composition on a worker thread; its result fills the preview and is
 * written to the result path on OK. In frame-edit mode a reference picture becomes the template's
 * frame, boxes are edited on the canvas, and Save builds the box map and writes an .mfm file. The
 * worker reads m_template and m_photos and writes m_pending, so handlers that change them call
 * StopCompose first, and a generation counter lets stale completion messages be dropped.
 */
#include "collage/CollageDlg.h"

#include "collage/CollageTexts.h"
#include "collage/PasteRangeDlg.h"
#include "collage/SmallDialogs.h"
#include "editor/shell/ExifUpright.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/QtBridge.h"
#include "platform/codec/QLImageCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace collage {

// Standard file-dialog filter: description and pattern pairs separated by '|', several patterns
// joined by ';', and the whole list ending in "||".
const char kImageFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|Jpeg "
    "Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|Compuserve "
    "GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|Truevision "
    "Targa(*.tga)|*.tga||";

namespace {

int WidthOf(const CQLImage& image)
{
    UINT w, h;
    image.GetSize(&w, &h);
    return static_cast<int>(w);
}

int HeightOf(const CQLImage& image)
{
    UINT w, h;
    image.GetSize(&w, &h);
    return static_cast<int>(h);
}

// Reads byte 3 of each 4-byte pixel as alpha and stops at the first value below 255, so a fully
// opaque image costs a scan of every pixel.
bool HasTransparency(const CQLImage& image)
{
    const int w = WidthOf(image), h = HeightOf(image);
    for (int y = 0; y < h; ++y) {
        const BYTE* p = image.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
            if (p[x * 4 + 3] != 255)
                return true;
    }
    return false;
}

// Runs work off the window thread while the window keeps painting; input to
// the dialog is held back until it is done.
template <class Work>
auto RunOffThread(CWnd* window, Work work)
{
    // std::async with launch::async starts a real thread at once. The window is disabled only
    // after that, and the loop below handles pending events every 10 ms so painting goes on while
    // the work runs.
    auto future = std::async(std::launch::async, work);
    window->EnableWindow(FALSE);
    while (future.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        qlafx::ProcessPendingEvents();
    window->EnableWindow(TRUE);
    // get() hands back the work's result, or rethrows what the work threw. Because this call does
    // not return before the work ends, callers may capture their locals by reference.
    return future.get();
}

// snprintf copies at most size-1 characters and always writes a terminator, so a path longer than
// the fixed field is cut short.
void CopyText(char* to, size_t size, const std::string& text) { std::snprintf(to, size, "%s", text.c_str()); }

// A photo as the editor shows it, turned upright by its EXIF orientation:
// the editor hands over the file of a photo it shows so.
bool LoadPhoto(const std::string& path, CQLImage& photo)
{
    // The turn is computed only once loading has succeeded, from the loaded width and height. If
    // the turn fails, the whole load counts as failed.
    return CQLImageCodec().LoadFile(path.c_str(), &photo) &&
           TurnUpright(photo, UprightTurn(path.c_str(), WidthOf(photo), HeightOf(photo)));
}

} // namespace

BOOL CTemplateListPanel::Create(const RECT& rect, CWnd* parent)
{
    // CS_DBLCLKS in the class style is what lets the control receive double-click messages at all.
    return CThumbListCtrl::Create(AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect,
                                  parent, kListId);
}

// The box command range gives one id per possible box, kBoxCommand plus the box index. These are
// the same ids that OnPhotos puts on its menu entries.
BEGIN_MESSAGE_MAP(CCollageDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_SELECT, OnSelect)
    ON_BN_CLICKED(IDC_PHOTOS, OnPhotos)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SAVE, OnSave)
    ON_BN_CLICKED(IDC_LOAD_REFERENCE, OnLoadReference)
    ON_BN_CLICKED(IDC_DELETE_BOX, OnDeleteBox)
    ON_BN_CLICKED(IDC_PREVIOUS_BOX, OnPreviousBox)
    ON_BN_CLICKED(IDC_NEXT_BOX, OnNextBox)
    ON_COMMAND(ID_APPLY_TO_ALL, OnApplyToAll)
    ON_COMMAND_RANGE(kBoxCommand, kBoxCommand + kMaxBoxes - 1, OnBoxPhoto)
    ON_MESSAGE(WM_THUMBLIST_NOTIFY, OnListNotify)
    ON_MESSAGE(WM_COLLAGE_COMPOSED, OnComposed)
END_MESSAGE_MAP()

CCollageDlg::CCollageDlg(const CollageStart& start, CWnd* parent)
    : CDialog(kMainDialog, parent), m_start(start), m_editMode(start.editMode)
{
}

// A std::thread that is still joinable when destroyed ends the program, and the worker reads
// members that are about to be destroyed, so it is joined here.
CCollageDlg::~CCollageDlg() { StopCompose(); }

namespace {

// Why a regular, readable file gave no photo, in the editor's words.
std::string UnreadablePhotoReason(const std::string& path, const struct stat& st)
{
    // Reached only for a regular file the process may read. The checks go from the cheapest, the
    // size, to reading the file's type and shape, and anything left is reported as damage.
    if (st.st_size == 0)
        return "the file is empty.";
    if (CQLImageCodec::GetFileType(path.c_str()) == QL_FILE_UNKNOWN)
        return "this file format is not supported.";
    int w = 0, h = 0;
    // A shape that cannot be read falls through to the damage text, not the size text.
    if (CQLImageCodec::GetFileShape(path.c_str(), &w, &h) && !CQLImageCodec::LoadSizeAllowed(w, h))
        return "the picture is too big to open.";
    return "the file is damaged or incomplete.";
}

} // namespace

int CCollageDlg::Message(const char* key, UINT type) { return AfxMessageBox(Texts().GetText(key), type); }

// Each check runs only when the earlier ones passed, so errno is read right after the stat or
// access call that set it. A template gets only the empty or damaged text, because the photo
// codec's format checks do not apply to it.
void CCollageDlg::CannotOpen(const std::string& path, bool isTemplate)
{
    std::string text = std::string(Texts().GetText("cannotopen")) + "\n\n" + path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        text += std::string(": ") + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        text += std::string(": ") + std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        text += ": not a regular file";
    else if (::access(path.c_str(), R_OK) != 0)
        text += std::string(": ") + std::strerror(errno);
    else if (isTemplate)
        text += st.st_size == 0 ? ": the file is empty." : ": the file is damaged or incomplete.";
    else
        text += ": " + UnreadablePhotoReason(path, st);
    AfxMessageBox(text.c_str(), MB_OK);
}

BOOL CCollageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Adds the About entry under kAboutCommand; OnSysCommand opens the About box for it.
    if (CMenu* sys = GetSystemMenu(FALSE)) {
        CString about;
        about.LoadString(101);
        sys->AppendMenu(MF_SEPARATOR);
        sys->AppendMenu(MF_STRING, kAboutCommand, about);
    }
    if (HICON icon = AfxGetApp()->LoadIcon(128)) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    std::error_code ec;
    // Removes any result file left from an earlier run. A failure to remove it is absorbed by the
    // error code.
    std::filesystem::remove(ResultPath(), ec);

    // The children start at a placeholder rectangle. Layout gives them their real place once
    // m_layoutReady is set below.
    const CRect start(10, 10, 100, 100);
    m_canvas.Create(start, this);
    m_listPanel.Create(start, this);
    m_preview.Create(start, this);
    m_preview.SetTemplate(&m_template);
    // A limit of 31 characters leaves room for the terminator in the template's 32-byte name.
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, 31, 0);

    // Only normal mode reads the command-line photo into box 0 and lists the templates; frame-edit
    // mode starts from the canvas.
    if (!m_editMode) {
        LoadCommandLinePhoto();
        BuildTemplateList();
    }
    ShowModeControls();
    SetTimer(kTimerId, 100, nullptr);
    m_layoutReady = true;
    Layout();
    UpdateControls();
    return TRUE;
}

void CCollageDlg::LoadCommandLinePhoto()
{
    const std::string& path = m_start.photoPath;
    if (path.empty())
        return;
    // Box 0 takes the photo with a paste range covering the whole picture. On failure the box is
    // cleared so no half-loaded photo stays behind.
    BoxPhoto& box = m_photos[0];
    if (!LoadPhoto(path, box.photo)) {
        box.Clear();
        CannotOpen(path);
        return;
    }
    CopyText(box.path, sizeof box.path, path);
    CopyText(box.name, sizeof box.name, std::filesystem::path(path).filename().string());
    box.range = RECT{0, 0, WidthOf(box.photo), HeightOf(box.photo)};
}

void CCollageDlg::BuildTemplateList()
{
    // Each item keeps the index of its m_list entry as item data. Rebuilding replaces m_list, so
    // handlers check that index against the list's size before using it.
    m_listPanel.DeleteAllItems();
    m_list = ScanTemplateFolder(TemplateFolder());
    for (size_t i = 0; i < m_list.size(); ++i) {
        const int item = m_listPanel.AddItem(m_list[i].name, &m_list[i].thumbnail);
        m_listPanel.SetItemData(item, static_cast<DWORD>(i));
    }
    m_listPanel.Invalidate();
}

void CCollageDlg::ShowModeControls()
{
    const int edit = m_editMode ? SW_SHOW : SW_HIDE;
    const int normal = m_editMode ? SW_HIDE : SW_SHOW;
    for (UINT id : {IDC_NAME_LABEL, IDC_NAME, IDC_SAVE, IDC_LOAD_REFERENCE, IDC_DELETE_BOX, IDC_PREVIOUS_BOX, IDC_NEXT_BOX})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(edit);
    for (UINT id : {IDC_SELECT, IDC_PHOTOS, IDC_DELETE})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(normal);
    m_canvas.ShowWindow(edit);
    m_listPanel.ShowWindow(normal);
    m_preview.ShowWindow(SW_HIDE);
    // Cleared so that the first UpdateControls in selecting mode, where the dialog starts, shows
    // the list and sets the Select button's text.
    m_listShown = false;
}

void CCollageDlg::Layout()
{
    // OnSize can arrive before OnInitDialog has created the children, and until then there is
    // nothing to place.
    if (!m_layoutReady)
        return;
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width(), ch = client.Height();
    auto place = [&](UINT id, int x, int y, int w, int h) {
        if (CWnd* item = GetDlgItem(id))
            item->MoveWindow(x, y, w, h, TRUE);
    };
    // Canvas, list and preview share one area with 10-pixel margins and 90 pixels kept free at the
    // bottom. For an 800 by 600 client that area is (10,10)-(790,510), the button row sits at y
    // 520, the etched line at 550, and OK and Cancel at 560.
    const CRect area(10, 10, cw - 10, ch - 90);
    m_canvas.MoveWindow(&area);
    m_listPanel.MoveWindow(&area);
    m_preview.MoveWindow(&area);
    const int row = ch - 80;
    place(IDC_NAME_LABEL, 2, row, 78, 24);
    place(IDC_NAME, 80, row, 100, 24);
    place(IDC_SAVE, 180, row, 40, 24);
    place(IDC_LOAD_REFERENCE, cw - 320, row, 120, 24);
    place(IDC_DELETE_BOX, cw - 200, row, 120, 24);
    place(IDC_PREVIOUS_BOX, cw - 75, row, 32, 24);
    place(IDC_NEXT_BOX, cw - 40, row, 32, 24);
    place(IDC_SELECT, 10, row, 150, 24);
    place(IDC_PHOTOS, 165, row, 150, 24);
    place(IDC_DELETE, cw - 150, row, 140, 24);
    place(IDC_ETCHED, 5, ch - 50, cw - 10, 2);
    place(IDOK, cw - 200, ch - 40, 90, 25);
    place(IDCANCEL, cw - 100, ch - 40, 90, 25);
}

void CCollageDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CCollageDlg::OnPaint()
{
    // Only the minimised dialog draws itself: its 32-pixel icon, centred in the client area, with
    // the +1 rounding the half up.
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (HICON icon = AfxGetApp()->LoadIcon(128))
        dc.DrawIcon((client.Width() - 32 + 1) / 2, (client.Height() - 32 + 1) / 2, icon);
}

void CCollageDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Any id from 16 to 31 opens the About box; kAboutCommand, added in OnInitDialog, is 16.
    if (nID >= 16 && nID <= 31) {
        CCollageAboutDlg about(this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CCollageDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerId)
        UpdateControls();
    else
        CDialog::OnTimer(nIDEvent);
}

// Runs on every timer tick as well as after state changes, so each rule here must give the same
// result when repeated.
void CCollageDlg::UpdateControls()
{
    auto enable = [&](UINT id, bool on) {
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(on ? TRUE : FALSE);
    };
    if (m_editMode) {
        const int selected = m_canvas.Selected();
        const int count = static_cast<int>(m_canvas.Template().boxes.size());
        CString name;
        GetDlgItemText(IDC_NAME, name);
        // Save needs a frame, a selected box and a non-empty name. Previous and Next keep the
        // selection inside 0 to count-1, the same bounds OnPreviousBox and OnNextBox use.
        enable(IDC_SAVE, m_canvas.HasFrame() && selected >= 0 && !name.IsEmpty());
        enable(IDC_DELETE_BOX, selected >= 0);
        enable(IDC_PREVIOUS_BOX, selected > 0);
        enable(IDC_NEXT_BOX, selected >= 0 && selected < count - 1);
        return;
    }
    if (m_selecting) {
        // m_listShown makes the show and the button text change happen once per switch, not on
        // each tick; the preview and the buttons are reset on every tick.
        if (!m_listShown) {
            m_listPanel.ShowWindow(SW_SHOW);
            SetDlgItemText(IDC_SELECT, Texts().GetText("selframe"));
            m_listShown = true;
        }
        m_preview.ShowWindow(SW_HIDE);
        enable(IDC_PHOTOS, false);
        enable(IDOK, false);
        enable(IDC_DELETE, m_listPanel.GetCurSel() >= 0);
    } else {
        if (m_listShown) {
            m_listPanel.ShowWindow(SW_HIDE);
            SetDlgItemText(IDC_SELECT, Texts().GetText("selagain"));
            m_listShown = false;
        }
        m_preview.ShowWindow(SW_SHOW);
        enable(IDC_PHOTOS, true);
        enable(IDOK, true);
        enable(IDC_DELETE, false);
    }
}

// ---- normal mode ----

void CCollageDlg::OnSelect()
{
    if (m_editMode)
        return;
    // Select works in two steps. The first click enters selecting mode and shows the list; the
    // next click, or an activation in the list, takes the highlighted template.
    if (!m_selecting) {
        m_selecting = true;
        UpdateControls();
        return;
    }
    const int item = m_listPanel.GetCurSel();
    if (item < 0)
        return;
    const DWORD index = m_listPanel.GetItemData(item);
    if (index >= m_list.size())
        return;
    // The worker reads m_template, so it is stopped before ReadTemplate replaces it. ReadTemplate
    // leaves m_template unchanged when the file cannot be read.
    StopCompose();
    if (!ReadTemplate(m_list[index].path, &m_template)) {
        CannotOpen(m_list[index].path, true);
        return;
    }
    // The list stays open until this composition succeeds, and TakeComposition then leaves
    // selecting mode.
    m_switchWhenComposed = true;
    StartCompose();
}

LRESULT CCollageDlg::OnListNotify(WPARAM wParam, LPARAM)
{
    if (wParam == ThumbListActivate)
        OnSelect();
    return 0;
}

void CCollageDlg::OnPhotos()
{
    CMenu menu;
    if (!menu.LoadMenu(kBoxMenu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // One entry per box, capped at kMaxBoxes and numbered from 1 with two digits, so the third box
    // reads 03. The name is cut if the whole text exceeds 400 bytes.
    for (size_t i = 0; i < m_template.boxes.size() && i < kMaxBoxes; ++i) {
        char text[400];
        std::snprintf(text, sizeof text, "%s %02d - %s", Texts().GetText("file"), static_cast<int>(i + 1),
                      m_photos[i].name);
        popup->AppendMenu(MF_STRING, kBoxCommand + static_cast<UINT>(i), text);
    }
    CRect button;
    GetDlgItem(IDC_PHOTOS)->GetWindowRect(&button);
    // The popup opens at the button's top-right corner, in the screen coordinates GetWindowRect
    // returns.
    popup->TrackPopupMenu(TPM_LEFTALIGN, button.right, button.top, this);
}

bool CCollageDlg::ChoosePhoto(int index, bool askRange)
{
    // Only indexes of the current template's boxes are accepted.
    if (index < 0 || index >= static_cast<int>(m_template.boxes.size()))
        return false;
    CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kImageFilter, this);
    if (open.DoModal() != IDOK)
        return false;
    const std::string path = open.GetPathName().GetString();
    // Stopped only after the file dialog, so cancelling that dialog leaves a running composition
    // alone. From here on m_photos changes.
    StopCompose();
    BoxPhoto& box = m_photos[index];
    // An earlier box with this file already holds it: share that photo.
    const BoxPhoto* owner = nullptr;
    for (int j = index - 1; j >= 0 && !owner; --j)
        if (m_photos[j].HasPhoto() && path == m_photos[j].path)
            owner = &m_photos[j];
    CQLImage loaded;
    // With an owner nothing is loaded. Otherwise an unreadable file leaves the box as it was.
    if (!owner && !LoadPhoto(path, loaded)) {
        CannotOpen(path);
        return false;
    }
    // Later boxes that showed this box's old photo: the first gets a copy,
    // the others share it from there.
    if (box.HasPhoto())
        for (int j = index + 1; j < kMaxBoxes; ++j)
            if (!m_photos[j].HasPhoto() && std::strcmp(m_photos[j].path, box.path) == 0) {
                m_photos[j].photo.DuplicateFrom(&box.photo);
                break;
            }
    CopyText(box.path, sizeof box.path, path);
    CopyText(box.name, sizeof box.name, std::filesystem::path(path).filename().string());
    // The range is reset to the whole new picture. The owner's size is used because a sharing box
    // has no size of its own.
    if (owner) {
        box.photo.Free();
        box.range = RECT{0, 0, WidthOf(owner->photo), HeightOf(owner->photo)};
    } else {
        box.photo = std::move(loaded);
        box.range = RECT{0, 0, WidthOf(box.photo), HeightOf(box.photo)};
    }
    if (askRange) {
        // For a shared photo the owner's pixels are shown, passed to the dialog through a
        // const_cast.
        CQLImage* shown = owner ? const_cast<CQLImage*>(&owner->photo) : &box.photo;
        CPasteRangeDlg range(shown, box.range, m_template.boxes[index], owner == nullptr, this);
        // Cancelling the range clears the box, even if it held a photo before, and the caller
        // recomposes without it.
        if (range.DoModal() != IDOK) {
            box.Clear();
            return false;
        }
        box.range = range.m_range;
    }
    return true;
}

void CCollageDlg::OnBoxPhoto(UINT nID)
{
    if (m_selecting)
        return;
    // nID minus kBoxCommand is the box index, so kBoxCommand+2 is box 2. Composition restarts
    // whether or not a photo was chosen, because a cancelled range has cleared the box.
    ChoosePhoto(static_cast<int>(nID - kBoxCommand), true);
    StartCompose();
}

void CCollageDlg::OnApplyToAll()
{
    // On failure box 0 may have been cleared, so composition still restarts.
    if (!ChoosePhoto(0, true)) {
        StartCompose();
        return;
    }
    // Every other box gets no pixels and a byte-for-byte copy of box 0's name, path and range.
    // This is the same form ChoosePhoto gives a box that reuses an earlier box's file.
    for (size_t i = 1; i < m_template.boxes.size() && i < kMaxBoxes; ++i) {
        BoxPhoto& box = m_photos[i];
        box.photo.Free();
        std::memcpy(box.name, m_photos[0].name, sizeof box.name);
        std::memcpy(box.path, m_photos[0].path, sizeof box.path);
        box.range = m_photos[0].range;
    }
    StartCompose();
}

void CCollageDlg::OnDelete()
{
    const int item = m_listPanel.GetCurSel();
    // The item data is checked against the list's size before it indexes m_list.
    if (item < 0 || m_listPanel.GetItemData(item) >= m_list.size())
        return;
    if (Message("deletewarning", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::error_code ec;
    std::filesystem::remove(m_list[m_listPanel.GetItemData(item)].path, ec);
    // The list is rebuilt from the folder so it matches the disk after the removal.
    BuildTemplateList();
    Invalidate();
}

// ---- composition ----

void CCollageDlg::StartCompose()
{
    StopCompose();
    m_cancel = false;
    // Each start gets a new generation number, carried in the completion message so OnComposed can
    // tell this run's message from an older one still queued.
    const UINT generation = ++m_generation;
    // The handle is copied for PostMessage, which only queues the message, so the worker never
    // calls into the dialog's window code.
    HWND hwnd = m_hWnd;
    m_composer = std::thread([this, generation, hwnd] {
        // ComposeCollage reads m_template and m_photos while it runs and writes m_pending;
        // m_cancel lets StopCompose ask it to give up.
        const bool ok = ComposeCollage(m_template, m_photos, &m_pending, &m_cancel);
        ::PostMessage(hwnd, WM_COLLAGE_COMPOSED, generation, ok ? 1 : 0);
    });
}

void CCollageDlg::StopCompose()
{
    if (!m_composer.joinable())
        return;
    // Cancellation is requested before joining, so the join does not wait for a full composition.
    m_cancel = true;
    m_composer.join();
    ++m_generation; // its message, still queued, is for nobody now
}

void CCollageDlg::FinishCompose()
{
    // Unlike StopCompose, no cancellation is asked, so the caller waits for the whole run. The
    // bump below makes the still-queued completion message be ignored, because the result is taken
    // here.
    if (!m_composer.joinable())
        return;
    m_composer.join();
    ++m_generation;
    // The result counts only when the run was not cancelled and produced a picture of nonzero
    // width.
    TakeComposition(!m_cancel && WidthOf(m_pending) > 0);
}

LRESULT CCollageDlg::OnComposed(WPARAM wParam, LPARAM lParam)
{
    // A message with another generation is dropped, as is one that arrives after the thread was
    // joined elsewhere. The worker posts just before it ends, so this join returns at once or
    // nearly so.
    if (wParam != m_generation || !m_composer.joinable())
        return 0;
    m_composer.join();
    TakeComposition(lParam != 0);
    return 0;
}

void CCollageDlg::TakeComposition(bool ok)
{
    // The switch request is used up by this result, success or not, so after a failure the
    // template list stays shown.
    const bool switching = m_switchWhenComposed;
    m_switchWhenComposed = false;
    if (!ok)
        return;
    // The pending picture is moved, not copied, into the preview.
    m_preview.Result() = std::move(m_pending);
    m_preview.SetEmptyBoxes(BoxesWithoutPhoto(m_template, m_photos));
    if (switching) {
        m_selecting = false;
        UpdateControls();
    }
    m_preview.Refresh();
}

void CCollageDlg::OnOK()
{
    // In frame-edit mode OK closes without saving; saving there goes through OnSave.
    if (m_editMode) {
        CDialog::OnOK();
        return;
    }
    // While the list is shown OK is ignored, and the timer also disables the button then.
    if (m_selecting)
        return;
    // A running composition is awaited so the saved file reflects the last photo change.
    FinishCompose();
    const CQLImage& result = m_preview.Result();
    // An empty preview counts as a failed save.
    if (WidthOf(result) <= 0 || !CQLImageCodec().SaveFile(ResultPath().c_str(), &result)) {
        Message("cannotsave");
        return;
    }
    CDialog::OnOK();
}

void CCollageDlg::OnCancel()
{
    // The worker must be stopped before the dialog and its members go away.
    StopCompose();
    CDialog::OnCancel();
}

// ---- frame-edit mode ----

void CCollageDlg::OnLoadReference()
{
    CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kImageFilter, this);
    if (open.DoModal() != IDOK)
        return;
    CQLImage picture;
    // The reference is loaded as is, without the EXIF turn applied to photos.
    if (!CQLImageCodec().LoadFile(open.GetPathName().GetString(), &picture)) {
        CannotOpen(open.GetPathName().GetString());
        return;
    }
    // BuildBoxMap gives box indexes only to pixels that are not fully opaque, so an opaque
    // reference offers a matting colour instead. MattingKey runs off the window thread and returns
    // how many pixels it made transparent. A refused dialog and a count of zero both lead to the
    // "noalpha" message, and the picture becomes the frame either way.
    if (!HasTransparency(picture)) {
        CMattingDlg matting(this);
        size_t transparent = 0;
        if (matting.DoModal() == IDOK) {
            const MattingColour colour = matting.m_colour;
            transparent = RunOffThread(this, [&] { return MattingKey(&picture, colour); });
        }
        if (transparent == 0)
            Message("noalpha");
    }
    m_canvas.Template().frame = std::move(picture);
    m_canvas.ResetFrame();
}

void CCollageDlg::OnSave()
{
    CString text;
    GetDlgItemText(IDC_NAME, text);
    // Only the file name is sanitised; the template keeps the typed text, cut to fit its name
    // field. An empty field gives an empty name, and nothing happens.
    const std::string name = SanitiseTemplateName(text.GetString());
    if (name.empty())
        return;
    CollageTemplate& tpl = m_canvas.Template();
    std::memset(tpl.name, 0, sizeof tpl.name);
    std::snprintf(tpl.name, sizeof tpl.name, "%s", text.GetString());
    // The question is asked here; the box map is built on all cores first.
    bool uncovered = false;
    // The callback only records that a see-through pixel lies in no box and answers yes.
    // BuildBoxMap therefore never returns Declined here, and the question is asked afterwards on
    // this thread.
    const BoxMapResult map = BuildBoxMap(tpl, [&] {
        uncovered = true;
        return true;
    });
    if (map == BoxMapResult::Failed) {
        Message("unexcept");
        return;
    }
    if (uncovered && Message("notrans", MB_YESNO) != IDYES)
        return;
    const std::string path = TemplateFolder() + name + ".mfm";
    // A template of that name (shipped, or the user's own) is not lost unasked.
    struct stat st {};
    // A directory of that name is not offered for replacement and is left to fail at write time.
    // No is the default button.
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        const std::string question = name + ".mfm already exists. Replace it?";
        if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            GotoDlgCtrl(GetDlgItem(IDC_NAME));
            return;
        }
    }
    // The write runs on another thread: its errno is taken there.
    int error = 0;
    const bool written = RunOffThread(this, [&] {
        // errno is per thread, so it is cleared and read on the worker and copied out through
        // error.
        errno = 0;
        const bool ok = WriteTemplateFile(tpl, path);
        error = errno;
        return ok;
    });
    if (!written) {
        std::string text = std::string(Texts().GetText("cannotsave")) + "\n\n" + path;
        if (error)
            text += std::string(": ") + std::strerror(error);
        AfxMessageBox(text.c_str(), MB_OK);
        // The name is what the user can change: the keyboard goes back to it.
        GotoDlgCtrl(GetDlgItem(IDC_NAME));
        return;
    }
    // A template that was written closes the dialog.
    CDialog::OnOK();
}

void CCollageDlg::OnDeleteBox() { m_canvas.DeleteSelectedBox(); }

void CCollageDlg::OnPreviousBox()
{
    if (m_canvas.Selected() > 0)
        m_canvas.SelectBox(m_canvas.Selected() - 1);
}

void CCollageDlg::OnNextBox()
{
    const int count = static_cast<int>(m_canvas.Template().boxes.size());
    if (m_canvas.Selected() >= 0 && m_canvas.Selected() < count - 1)
        m_canvas.SelectBox(m_canvas.Selected() + 1);
}

} // namespace collage
