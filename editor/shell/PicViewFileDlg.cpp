/*
 * Adds a picture preview to the file dialog. Picking a file loads a thumbnail sized to the
 * preview, and changing folder clears it. Neither draws; both only mark the preview dirty. A
 * repeating timer redraws the dirty preview at most once per tick, and OnDrawItem paints the grey
 * background and the fitted thumbnail.
 */
#include "editor/shell/PicViewFileDlg.h"

#include "editor/ui/SkinDrawing.h"
#include "imagecore/AlphaStrip.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>

namespace {

// Around the preview, and under a picture's transparent pixels.
constexpr COLORREF kPreviewBackground = RGB(64, 64, 64);

} // namespace

// Only paint, timer and owner-draw messages pass through this class first.
BEGIN_MESSAGE_MAP(CPicViewFileDlg, CFileDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CPicViewFileDlg::CPicViewFileDlg(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                                 LPCSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags | OFN_ENABLETEMPLATE, lpszFilter, pParentWnd)
{
    // The template adds the preview control; it is read only because OFN_ENABLETEMPLATE is added
    // above.
    m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_PICVIEW_FILE);
}

BOOL CPicViewFileDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    // Runs for the dialog's whole life; ticks with nothing marked dirty do nothing.
    SetTimer(kRedrawTimer, kRedrawMs, nullptr);
    return TRUE;
}

void CPicViewFileDlg::OnFileNameChange()
{
    ShowThumbnailOf(GetPathName().GetString());
}

void CPicViewFileDlg::OnFolderChange()
{
    // An empty path frees the thumbnail, leaving only the background.
    ShowThumbnailOf("");
}

// The codec streams the thumbnail in constant memory, so this stays on the
// interface thread.
void CPicViewFileDlg::ShowThumbnailOf(const char* path)
{
    m_thumbnail.Free();
    CWnd* preview = GetDlgItem(IDC_PICVIEW_PREVIEW);
    if (path && *path && preview) {
        CRect r;
        preview->GetClientRect(&r);
        int width = 0, height = 0;
        CQLImageCodec codec;
        // Asks for the preview's longer side, e.g. 200 for a 200 by 150 preview. A failure frees
        // whatever was left, so no partial picture is drawn.
        if (!codec.CreateThumbnail(path, &m_thumbnail, std::max(r.Width(), r.Height()), &width, &height, 0))
            m_thumbnail.Free();
        // A picture with transparency of its own shows on the preview's grey.
        else if (imagecore::HasAlphaToBlend(m_thumbnail))
            imagecore::AlphaStrip(m_thumbnail, kPreviewBackground);
    }
    // Set even when nothing loaded, so an old thumbnail is erased on the next tick.
    m_previewDirty = TRUE;
}

void CPicViewFileDlg::OnPaint()
{
    // The dialog paints first; the preview follows on the next tick rather than here.
    Default();
    m_previewDirty = TRUE;
}

void CPicViewFileDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRedrawTimer) {
        CFileDialog::OnTimer(nIDEvent);
        return;
    }
    // Many file-name notices between ticks cost one redraw.
    if (!m_previewDirty)
        return;
    m_previewDirty = FALSE;
    if (CWnd* preview = GetDlgItem(IDC_PICVIEW_PREVIEW))
        preview->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CPicViewFileDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Only the preview is drawn here; other owner-drawn controls go to the base.
    if (nIDCtl != static_cast<int>(IDC_PICVIEW_PREVIEW)) {
        CFileDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const RECT r = lpDrawItemStruct->rcItem;
    dc->FillSolidRect(&r, kPreviewBackground);
    // Drawn 2 pixels inside the item, leaving a grey frame.
    if (m_thumbnail.GetAreaByteSize() != 0)
        DrawImageFitted(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, &m_thumbnail, kPreviewBackground, FALSE);
}
