// The frame's editing commands: quarter turns and mirrors, automatic levels
// and the direct effects on the algorithm thread, undo and redo, the
// clipboard, and the turn of a photo by its EXIF orientation.
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/PhotoEditJob.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AlgorithmThread.h"
#include "platform/afx/Clipboard.h"
#include "platform/afx/MessageBox.h"
#include "platform/codec/QLImageCodec.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// RunAlgorithm carries this tag, and OnAlgorithmNotify ignores any notification with another
// lParam.
constexpr int kEditJobTag = 10429;
constexpr UINT kRotateRight = 32785, kRotateLeft = 32786;

// Every command that changes or replaces the photo outside the dialog table.
constexpr UINT kPhotoCommands[] = {57601, 57602, 32881, 32882, 57637, 57643, 57644, 32898, 32900, 32905, 32906,
                                   32785, 32786, 32787, 32775, 32788, 32831, 32846, 32843, 32844, 32870, 32879};

}  // namespace

// TRUE for a dialog command or for any id found by a linear search of kPhotoCommands.
BOOL CMainFrame::ChangesPhoto(UINT id)
{
    return IsDialogCommand(id) || std::find(std::begin(kPhotoCommands), std::end(kPhotoCommands), id) !=
                                      std::end(kPhotoCommands);
}

// Refuses while an edit is pending, while the algorithm thread is busy, with no photo loaded, or
// when FromCommand does not map the command.
BOOL CMainFrame::StartEdit(UINT command)
{
    CPhotoEditJob::Kind kind;
    int textId = 0;
    if (IsEditing() || theAlgorithmThread.IsBusy() || !thePhotoDocument.IsLoaded() ||
        !CPhotoEditJob::FromCommand(command, &kind, &textId))
        return FALSE;
    // The job stays local until RunAlgorithm accepts it, so a refusal frees it. Once accepted, it
    // moves into m_editJob and outlives this call while the thread works on it.
    auto job = std::make_unique<CPhotoEditJob>(kind);
    job->SetImages(&thePhotoDocument.m_image, nullptr);
    job->m_keepAlpha = thePhotoDocument.m_ownAlpha;
    theAlgorithmThread.SetNotifyWnd(m_hWnd);
    if (!theAlgorithmThread.RunAlgorithm(job.get(), nullptr, kEditJobTag, 0, 100))
        return FALSE;
    m_editJob = std::move(job);
    thePhotoDocument.m_editing = TRUE;
    m_editCommand = command;
    // This wait cursor is balanced by OnAlgorithmNotify or WaitForEdit.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
    return TRUE;
}

LRESULT CMainFrame::OnAlgorithmNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 1 || lParam != kEditJobTag || !m_editJob)
        return 0;
    // The job is taken out first, so it is freed on every return below. The editing flag and the
    // cursor are also cleared even when the result is dropped.
    std::unique_ptr<CPhotoEditJob> job = std::move(m_editJob);
    thePhotoDocument.m_editing = FALSE;
    // Reads and clears the EXIF flag in one step, so it cannot carry over to the next edit.
    const BOOL byExif = std::exchange(m_rotatingByExif, FALSE);
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
    CPhotoEditJob::Kind kind;
    int textId = 0;
    // A nonzero result or an unmapped command leaves the document's image as it was.
    if (theAlgorithmThread.GetResult() != 0 || !CPhotoEditJob::FromCommand(m_editCommand, &kind, &textId))
        return 0;
    thePhotoDocument.m_image = std::move(job->m_result);
    if (byExif)
        thePhotoDocument.m_exif.SetOrientation(1);
    const char* name = theUITextTable.GetText(textId);
    // The user's quarter turns, which the file's other pictures follow when
    // saved; the turn upright by the EXIF orientation is the first
    // picture's own.
    const int turn = byExif ? 0 : kind == CPhotoEditJob::kRotateRight ? 1 : kind == CPhotoEditJob::kRotateLeft ? 3 : 0;
    // A snapshot the job already encoded goes into history as is. Without one, the history encodes
    // the new image itself.
    if (job->m_snapshot)
        thePhotoDocument.m_history.PushSnapshot(std::move(job->m_snapshot), job->m_snapshotLength, name,
                                                &thePhotoDocument.m_image, turn);
    else
        thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, name, false, turn);
    return 0;
}

// Polls every 5 ms until the algorithm thread is idle, then drops the job without applying its
// result. It also undoes the state StartEdit set.
void CMainFrame::WaitForEdit()
{
    if (!m_editJob)
        return;
    while (theAlgorithmThread.IsBusy())
        ::Sleep(5);
    m_editJob.reset();
    thePhotoDocument.m_editing = FALSE;
    m_rotatingByExif = FALSE;
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

void CMainFrame::OnEditCommand(UINT id)
{
    StartEdit(id);
}

void CMainFrame::OnUpdateEditCommand(CCmdUI* ui)
{
    ui->Enable(thePhotoDocument.IsLoaded() && !IsEditing());
}

// In paint mode undo goes to the canvas, while redo is disabled there.
void CMainFrame::OnUndo()
{
    if (m_view.m_paintMode) {
        m_view.m_paintContainer.m_canvas.Undo();
        return;
    }
    if (!IsEditing() && thePhotoDocument.m_history.CanUndo())
        ShowHistoryStep(&UndoHistory::Undo);
}

void CMainFrame::OnRedo()
{
    if (!m_view.m_paintMode && !IsEditing() && thePhotoDocument.m_history.CanRedo())
        ShowHistoryStep(&UndoHistory::Redo);
}

// step is Undo or Redo, called on the document's image under a wait cursor.
void CMainFrame::ShowHistoryStep(int (UndoHistory::*step)(CQLImage*))
{
    AfxBeginWaitCursor();
    (thePhotoDocument.m_history.*step)(&thePhotoDocument.m_image);
    AfxEndWaitCursor();
}

void CMainFrame::OnUpdateUndo(CCmdUI* ui)
{
    if (m_view.m_paintMode) {
        ui->Enable(m_view.m_paintContainer.m_canvas.CanUndo());
        return;
    }
    ui->Enable(!IsEditing() && thePhotoDocument.m_history.CanUndo());
}

void CMainFrame::OnUpdateRedo(CCmdUI* ui)
{
    ui->Enable(!m_view.m_paintMode && !IsEditing() && thePhotoDocument.m_history.CanRedo());
}

void CMainFrame::AutoRotateByExif()
{
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    // Only a landscape image is considered, and only orientation 6 or 8. Value 6 issues the right
    // turn and value 8 the left.
    if (w <= h)
        return;
    const WORD orientation = thePhotoDocument.m_exif.GetOrientation();
    if (orientation != 6 && orientation != 8)
        return;
    // The stored value describes the photo until the turn is made.
    m_rotatingByExif = StartEdit(orientation == 6 ? kRotateRight : kRotateLeft);
}

// ---- Clipboard ----

HGLOBAL MakeDibBlock(const CQLImage& image, RECT rect)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    // Clips rect to the image. On a 200x100 image, rect (-10,5,300,50) becomes (0,5,200,50): a
    // 200x45 block of 36000 pixel bytes after the header.
    const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min<LONG>(rect.right, static_cast<LONG>(w));
    const LONG bottom = std::min<LONG>(rect.bottom, static_cast<LONG>(h));
    if (right <= left || bottom <= top || image.GetAreaByteSize() == 0)
        return nullptr;
    const size_t width = static_cast<size_t>(right - left), height = static_cast<size_t>(bottom - top);
    const size_t rowBytes = width * 4;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(BITMAPINFOHEADER) + rowBytes * height);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(width);
    // A positive height makes the DIB bottom-up, which is why the loop starts at bottom-1.
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::memcpy(bytes, &header, sizeof header);
    BYTE* out = bytes + sizeof header;
    // A photo's own transparency goes with it; any other fourth byte is no alpha.
    const bool ownAlpha = image.HasOwnAlpha();
    for (LONG y = bottom - 1; y >= top; --y, out += rowBytes) {
        // Rows hold 4 bytes per pixel, starting at GetBuffer(left, y).
        std::memcpy(out, image.GetBuffer(left, y), rowBytes);
        if (!ownAlpha)
            for (size_t x = 0; x < width; ++x)
                out[x * 4 + 3] = 255;
    }
    GlobalUnlock(block);
    return block;
}

// On success the clipboard owns the block. It is freed here only when opening the clipboard or
// SetClipboardData fails.
BOOL CopyImageToClipboard(CWnd* owner, const CQLImage& image, RECT rect)
{
    HGLOBAL block = MakeDibBlock(image, rect);
    if (!block)
        return FALSE;
    if (!::OpenClipboard(owner ? owner->GetSafeHwnd() : nullptr)) {
        GlobalFree(block);
        AfxMessageBox("Cannot open the Clipboard");
        return FALSE;
    }
    EmptyClipboard();
    const BOOL taken = SetClipboardData(CF_DIB, block) != nullptr;
    CloseClipboard();
    if (!taken)
        GlobalFree(block);
    return taken;
}

namespace {
// Stays null until SetPasteSheetRunner is called. While it is null, pasting over a loaded photo is
// refused and disabled.
CMainFrame::PasteSheetRunner g_pasteSheet = nullptr;
}

void CMainFrame::SetPasteSheetRunner(PasteSheetRunner run)
{
    g_pasteSheet = run;
}

// The clipboard picture as a new image; FALSE when refused or out of memory.
static BOOL ImageFromClipboardBlock(const void* block, size_t size, CQLImage& image)
{
    QImage picture;
    // Create returns nonzero on failure.
    if (!qlafx::ImageFromDib(block, size, picture) ||
        image.Create(static_cast<UINT>(picture.width()), static_cast<UINT>(picture.height())) != 0)
        return FALSE;
    // ARGB32 and RGB32 lie in memory as B, G, R, A, as our images do.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.GetBuffer(0, y), picture.constScanLine(y), static_cast<size_t>(picture.width()) * 4);
    // Transparency that came with the picture is its own, as an opened file's is.
    image.SetOwnAlpha(picture.hasAlphaChannel());
    return TRUE;
}

BOOL CMainFrame::PasteDibOverPhoto(const void* block, size_t size)
{
    CQLImage picture;
    if (!g_pasteSheet || !thePhotoDocument.IsLoaded() || !ImageFromClipboardBlock(block, size, picture))
        return FALSE;
    // TRUE only when the sheet closes with IDOK.
    return g_pasteSheet(this, std::move(picture)) == IDOK;
}

BOOL CMainFrame::PasteDib(const void* block, size_t size)
{
    // Only with no photo loaded. The picture becomes the document, with no path, size, EXIF or
    // history of a file.
    if (thePhotoDocument.IsLoaded() || !ImageFromClipboardBlock(block, size, thePhotoDocument.m_image))
        return FALSE;
    thePhotoDocument.m_path[0] = '\0';
    thePhotoDocument.m_fileSize = 0;
    thePhotoDocument.m_exif.Clear();
    thePhotoDocument.m_history.Reset();
    ShowPhoto(theUITextTable.GetText(51));
    return TRUE;
}

// Why the picture another program put on the clipboard could not be had,
// with its size as its header gives it.
static std::string UnreadClipboardText()
{
    QSize size;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData())
        for (const QString& format : mime->formats()) {
            if (!format.startsWith("image/"))
                continue;
            QByteArray bytes = mime->data(format);
            QBuffer buffer(&bytes);
            size = QImageReader(&buffer).size();
            if (size.isValid())
                break;
        }
    if (!size.isValid())
        return "The picture on the clipboard cannot be read.";
    char text[160];
    const bool tooBig = !CQLImageCodec::LoadSizeAllowed(size.width(), size.height());
    std::snprintf(text, sizeof text, "The picture on the clipboard %s: %d x %d pixels.",
                  tooBig ? "is too big to paste" : "cannot be read", size.width(), size.height());
    return text;
}

void CMainFrame::OnPaste()
{
    // Refused while editing, when a photo is loaded with no sheet runner, or when the clipboard
    // cannot be opened.
    if (IsEditing() || (thePhotoDocument.IsLoaded() && !g_pasteSheet) || !::OpenClipboard(m_hWnd))
        return;
    // The sheet is modal: it gets its own copy, and the clipboard is closed first.
    std::vector<BYTE> copy;
    if (HGLOBAL block = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
        if (bytes)
            copy.assign(bytes, bytes + GlobalSize(block));
        GlobalUnlock(block);
    }
    const bool offered = IsClipboardFormatAvailable(CF_DIB);
    CloseClipboard();
    // When a DIB is announced but no bytes came, the user is told why and shown the header size
    // where it can be read.
    if (copy.empty()) {
        if (offered)
            AfxMessageBox(UnreadClipboardText().c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    if (thePhotoDocument.IsLoaded())
        PasteDibOverPhoto(copy.data(), copy.size());
    else
        PasteDib(copy.data(), copy.size());
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CMainFrame::OnUpdatePaste(CCmdUI* ui)
{
    BOOL enable = FALSE;
    // Enabled only when the DIB header says 24 or 32 bits per pixel.
    if (!IsEditing() && (!thePhotoDocument.IsLoaded() || g_pasteSheet) && ::OpenClipboard(m_hWnd)) {
        if (HGLOBAL block = GetClipboardData(CF_DIB)) {
            const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
            BITMAPINFOHEADER header{};
            if (bytes && GlobalSize(block) >= sizeof header) {
                std::memcpy(&header, bytes, sizeof header);
                enable = header.biBitCount == 24 || header.biBitCount == 32;
            }
            GlobalUnlock(block);
        } else {
            // A picture that cannot be had is told about when pasted.
            enable = IsClipboardFormatAvailable(CF_DIB);
        }
        CloseClipboard();
    }
    ui->Enable(enable);
}
