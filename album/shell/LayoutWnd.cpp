/*
 * Lays out the album window's client area and lets the user drag its two separators. Arrange and
 * HitTest are static and depend only on the client size, the separator values m_leftWidth and
 * m_exifHeight, and which panes are shown; Layout, OnSetCursor and PreTranslateMessage feed them
 * the live values. OnCreate builds the three children and links them to each other and to this
 * window. Layout and the drag handling do nothing until OnCreate has finished. Mouse messages for
 * this window or any child pass through PreTranslateMessage, where a press on a separator starts a
 * captured drag that relays out and saves both positions on each move.
 */
#include "album/shell/LayoutWnd.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/MainFrame.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/WinApp.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace shelf {

BEGIN_MESSAGE_MAP(CLayoutWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CLayoutWnd::Placement CLayoutWnd::Arrange(int w, int h, int leftWidth, int exifHeight, Panes shown)
{
    Placement p;
    if (!shown.folder && !shown.exif) {
        // With both left panes hidden the command bar takes the whole area; folder and exif stay
        // empty rectangles, which Layout skips.
        p.bar = CRect(0, 0, w, h);
        return p;
    }
    if (shown.folder && shown.exif) {
        // A low window keeps room for the folders above the properties.
        const int exif = std::max(0, std::min(exifHeight, h - kMinFolderPane));
        p.folder = CRect(0, 0, leftWidth, h - exif);
        p.exif = CRect(0, h - exif, leftWidth, h);
    } else if (shown.folder) {
        p.folder = CRect(0, 0, leftWidth, h);
    } else {
        p.exif = CRect(0, 0, leftWidth, h);
    }
    // Whenever at least one left pane shows, the bar starts at leftWidth, even if that leaves it
    // narrow.
    p.bar = CRect(leftWidth, 0, w, h);
    return p;
}

int CLayoutWnd::HitTest(int x, int y, int h, int leftWidth, int exifHeight, Panes shown)
{
    // The band |x - leftWidth| < 3 is five pixels wide, from leftWidth - 2 to leftWidth + 2. It is
    // tested first, so where the two separators cross, the vertical drag wins.
    if ((shown.folder || shown.exif) && std::abs(x - leftWidth) < kGrip)
        return kDragVertical;
    // The horizontal separator exists only when both panes show, and it is grabbed only left of
    // the vertical one, at y = h - exifHeight give or take two pixels.
    if (shown.folder && shown.exif && std::abs(y - (h - exifHeight)) < kGrip && x < leftWidth)
        return kDragHorizontal;
    return kNoDrag;
}

// The right-hand limit is applied last, so it wins on a narrow window.
int CLayoutWnd::DraggedLeftWidth(int x, int w) { return std::min(std::max(x, kMinLeft), w - kMinRight); }

// The height is measured from the bottom: y = 300 in h = 800 gives 500. kMinExif is applied first
// and the folder pane's 100 last, so with h = 300 and y = 200 the result is min(250, 200) = 200.
int CLayoutWnd::DraggedExifHeight(int y, int h) { return std::min(std::max(h - y, kMinExif), h - kMinFolderPane); }

BOOL CLayoutWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    // A sunken client edge replaces the plain border the frame passes at creation.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    CWinApp* app = AfxGetApp();
    // Read before the window exists, so the first Layout already uses the saved separator;
    // kDefaultSize applies when none was saved.
    m_leftWidth = static_cast<int>(app->GetProfileInt("Interface", "qlaHSep", kDefaultSize));
    // 0 until a separator was saved: the EXIF bar then gets the height its lines need.
    m_exifHeight = static_cast<int>(app->GetProfileInt("Interface", "qlaVSep", 0));
    return TRUE;
}

int CLayoutWnd::OnCreate(LPCREATESTRUCT cs)
{
    CWinApp* app = AfxGetApp();
    // Kept in step by ToggleExifBar; the frame reads this field when it closes and writes it back
    // to the profile.
    m_exifBarVisible = static_cast<int>(app->GetProfileInt("Interface", "qlaEXIF", 1));
    const int treeVisible = static_cast<int>(app->GetProfileInt("Interface", "qlaTREE", 1));
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const CRect start(0, 0, 100, 100);
    if (!m_commandBar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, start, this, kCommandBarId))
        return -1;
    // The command bar and folder pane hold plain pointers to each other and to this window; all
    // three are members here and share its lifetime.
    m_commandBar.m_pFolderPane = &m_folderPane;
    m_commandBar.m_pLayout = this;
    // Known before the pane opens its first folder, which it lists at once.
    m_folderPane.m_pCommandBar = &m_commandBar;
    m_folderPane.m_pLayout = this;
    if (!m_folderPane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, start, this, kFolderPaneId))
        return -1;
    if (!treeVisible)
        m_folderPane.ShowWindow(SW_HIDE);
    // Created visible or hidden from the profile, so ShownPanes and the first layout agree with
    // the saved state.
    if (!m_exifBar.Create(nullptr, nullptr, WS_CHILD | (m_exifBarVisible ? WS_VISIBLE : 0), start, this, kExifBarId))
        return -1;
    m_commandBar.m_pExifBar = &m_exifBar;
    SetTabOrder();
    // Only once the bar exists can it measure its lines. An unsaved height is therefore filled in
    // here and is never below kDefaultSize.
    if (m_exifHeight == 0)
        m_exifHeight = std::max(kDefaultSize, m_exifBar.HeightShowingAllLines());
    // From here on, Layout and PreTranslateMessage may touch the children.
    m_created = 1;
    return 0;
}

// Tab and Shift+Tab walk every control shown as the window reads: the
// folder pane's tabs, buttons and folders (tree or months), the properties,
// then the command bar's buttons from left to right and the photos.
void CLayoutWnd::SetTabOrder()
{
    CFolderPane& f = m_folderPane;
    CCommandBar& b = m_commandBar;
    CWnd* const order[] = {&f.m_tabs,       &f.m_back,      &f.m_forward,  &f.m_tree,     &f.m_timeline,
                           &m_exifBar.m_tabs, &m_exifBar.m_list, &b.m_parent, &b.m_view,   &b.m_edit,
                           &b.m_batch,      &b.m_print,     &b.m_delete,   &b.m_slideShow, &b.m_sort,
                           &b.m_viewMode,   &b.m_search,    &b.m_import,   &b.m_importRaw, &b.m_list};
    QWidget* previous = nullptr;
    for (CWnd* control : order) {
        // Controls that were not created are skipped. The chain continues from the last control
        // that had a widget, so a gap does not break the order.
        if (!control->m_hWnd)
            continue;
        control->ModifyStyle(0, WS_TABSTOP);
        // The order is set on the Qt widgets behind the windows; WS_TABSTOP alone does not order
        // them.
        QWidget* widget = qlafx::WidgetOf(control->m_hWnd);
        if (previous && widget)
            QWidget::setTabOrder(previous, widget);
        previous = widget ? widget : previous;
    }
}

CLayoutWnd::Panes CLayoutWnd::ShownPanes() const
{
    return Panes{m_folderPane.m_hWnd && m_folderPane.IsWindowVisible(),
                 m_exifBar.m_hWnd && m_exifBar.IsWindowVisible()};
}

void CLayoutWnd::Layout()
{
    if (!m_created)
        return;
    CRect client;
    GetClientRect(&client);
    const Placement p = Arrange(client.Width(), client.Height(), m_leftWidth, m_exifHeight, ShownPanes());
    // A hidden pane gets an empty rectangle and is not moved, so it keeps its old place until it
    // is shown and laid out again.
    if (!p.folder.IsRectEmpty())
        m_folderPane.MoveWindow(&p.folder, TRUE);
    if (!p.exif.IsRectEmpty())
        m_exifBar.MoveWindow(&p.exif, TRUE);
    m_commandBar.MoveWindow(&p.bar, TRUE);
}

void CLayoutWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

void CLayoutWnd::OnPaint()
{
    // Constructing the paint DC validates the update region. Since OnEraseBkgnd also returns TRUE,
    // nothing is drawn under the children.
    CPaintDC dc(this); // the panes cover the client area
}

BOOL CLayoutWnd::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CLayoutWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // WM_SETCURSOR carries no position, so the cursor is read from the system and mapped into the
    // client area.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    switch (HitTest(cursor.x, cursor.y, client.Height(), m_leftWidth, m_exifHeight, ShownPanes())) {
    case kDragVertical:
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    case kDragHorizontal:
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
        return TRUE;
    default:
        return CWnd::OnSetCursor(pWnd, nHitTest, message);
    }
}

CPoint CLayoutWnd::ClientPoint(const MSG& msg) const
{
    // The message's coordinates belong to the window that received it, often a child, so they are
    // mapped into this window's client area.
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::MapWindowPoints(msg.hwnd, m_hWnd, &p, 1);
    return p;
}

void CLayoutWnd::WriteSeparators()
{
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt("Interface", "qlaHSep", m_leftWidth);
    app->WriteProfileInt("Interface", "qlaVSep", m_exifHeight);
}

BOOL CLayoutWnd::PreTranslateMessage(MSG* pMsg)
{
    const UINT msg = pMsg->message;
    // Children are included, so a press on a separator that lies over a child's edge still starts
    // the drag rather than reaching the child.
    if (m_created && (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        const CPoint p = ClientPoint(*pMsg);
        CRect client;
        GetClientRect(&client);
        if (msg == WM_LBUTTONDOWN) {
            const int hit = HitTest(p.x, p.y, client.Height(), m_leftWidth, m_exifHeight, ShownPanes());
            if (hit != kNoDrag) {
                m_dragMode = hit;
                // Capture keeps moves and the release coming to this window while the mouse is
                // outside it.
                SetCapture();
                return TRUE;
            }
        } else if (msg == WM_MOUSEMOVE && m_dragMode != kNoDrag) {
            if (m_dragMode == kDragVertical)
                m_leftWidth = DraggedLeftWidth(p.x, client.Width());
            else
                m_exifHeight = DraggedExifHeight(p.y, client.Height());
            Layout();
            // Children are repainted at once so the panes follow the mouse during the drag.
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            // Both separators are written on every move, not only at release, so the last position
            // is kept however the drag ends.
            WriteSeparators();
            return TRUE;
        } else if (msg == WM_LBUTTONUP && m_dragMode != kNoDrag) {
            ::ReleaseCapture();
            // A release without a drag in progress falls through to the base class untouched.
            m_dragMode = kNoDrag;
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CLayoutWnd::ToggleFolderPane()
{
    m_folderPane.ShowWindow(m_folderPane.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    Layout();
}

void CLayoutWnd::ToggleExifBar()
{
    const bool shown = m_exifBar.IsWindowVisible();
    m_exifBar.ShowWindow(shown ? SW_HIDE : SW_SHOW);
    // The field records the new state; the frame copies it on Image Property and writes it on
    // close.
    m_exifBarVisible = shown ? 0 : 1;
    Layout();
}

void CLayoutWnd::Refresh()
{
    if (!theAlbum)
        return;
    // The branch first: the scan then finds a node for every subfolder.
    if (FolderNode* current = theAlbum->m_scanner.m_model.m_pCurrent; current && current->m_hItem)
        m_folderPane.RefreshNode(current->m_hItem);
    // The listing is reloaded only when Rescan returns non-zero.
    if (theAlbum->m_scanner.Rescan())
        m_commandBar.ReloadListing(1);
    // Photos moved or deleted in the shell meanwhile leave the date albums too.
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->FollowDiskInDateAlbums();
}

// View > Folder Tree, Image Property and Refresh are this window's.
BOOL CLayoutWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Only these three IDs are claimed. Because the frame offers every command here first, they
    // never reach the frame's own runners.
    if (nID != 32771 && nID != 32772 && nID != 32775)
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // Always enabled, unlike the frame's commands, which pass a rule check first.
        ui->Enable(TRUE);
        if (nID == 32771)
            ui->SetCheck(m_folderPane.m_hWnd && m_folderPane.IsWindowVisible());
        if (nID == 32772)
            ui->SetCheck(m_exifBar.m_hWnd && m_exifBar.IsWindowVisible());
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // A query for the handler is answered with this window and does not run the command.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    if (nID == 32771)
        ToggleFolderPane();
    else if (nID == 32772)
        ToggleExifBar();
    else
        Refresh();
    return TRUE;
}

} // namespace shelf
