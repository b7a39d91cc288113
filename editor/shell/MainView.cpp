/*
 * Lays out the frame's one pane. The function bar sits at the left and the image view in the
 * middle. A right column holds two tab strips: navigator and histograms above, history below. A
 * paint container covers the whole pane in paint mode. Shown flags are read from the "Interface"
 * profile section at creation, and the frame writes them back on close. The view registers itself
 * with the document's history so every step shown refreshes the image view and function bar.
 * Commands it does not handle go on to the parent frame. Paint mode hides the other panes and
 * hands the photo to the paint canvas; leaving commits the paint and shows the photo again.
 */
#include "editor/shell/MainView.h"

#include "editor/shell/NoticeDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "platform/afx/PaintDC.h"
#include "platform/afx/WinApp.h"

IMPLEMENT_DYNAMIC(CMainView, CWnd)

BEGIN_MESSAGE_MAP(CMainView, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_COMMAND(CMainView::kFunctionBarCmd, OnFunctionBar)
    ON_COMMAND(CMainView::kNavigationBarCmd, OnNavigationBar)
    ON_COMMAND(CMainView::kHistoryBarCmd, OnHistoryBar)
    ON_COMMAND(CMainView::kZoomInCmd, OnZoomIn)
    ON_COMMAND(CMainView::kZoomOutCmd, OnZoomOut)
    ON_COMMAND(CMainView::kBestFitCmd, OnBestFit)
    ON_COMMAND(CMainView::kActualSizeCmd, OnActualSize)
    ON_COMMAND(CMainView::kHighQualityCmd, OnHighQuality)
    ON_COMMAND(CMainView::kPaintModeCmd, OnPaintMode)
    ON_UPDATE_COMMAND_UI(CMainView::kFunctionBarCmd, OnUpdateFunctionBar)
    ON_UPDATE_COMMAND_UI(CMainView::kNavigationBarCmd, OnUpdateNavigationBar)
    ON_UPDATE_COMMAND_UI(CMainView::kHistoryBarCmd, OnUpdateHistoryBar)
    ON_UPDATE_COMMAND_UI(CMainView::kPaintModeCmd, OnUpdatePaintMode)
END_MESSAGE_MAP()

namespace {

constexpr UINT kTextNavigation = 162;
constexpr UINT kTextHistograms = 163;
constexpr UINT kTextHistory = 164;
constexpr UINT kTextPainting = 94;
constexpr UINT kTextPaintNotice = 247;
constexpr DWORD kStripStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;

// Falls back to the default when there is no application object. All keys read here live in the
// "Interface" section.
int ProfileInt(const char* key, int fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt("Interface", key, fallback)) : fallback;
}

}  // namespace

// The step callback is removed only if it still points at this view, so a registration by another
// view is left alone.
CMainView::~CMainView()
{
    if (thePhotoDocument.m_history.GetStepShownContext() == this)
        thePhotoDocument.m_history.SetStepShown(nullptr, nullptr);
    if (m_hWnd)
        DestroyWindow();
}

// The tab pages are added before the window exists, so they are in place when OnCreate creates the
// strips and picks their active pages.
BOOL CMainView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       CCreateContext* context)
{
    m_tabsTop.AddTab(&m_navigator, theUITextTable.GetText(kTextNavigation), 0);
    m_tabsTop.AddTab(&m_histogramPanel, theUITextTable.GetText(kTextHistograms), 0);
    m_tabsBottom.AddTab(&m_historyBar, theUITextTable.GetText(kTextHistory), 0);
    return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CMainView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    // The plain border the frame asks for is traded for a sunken client edge, which the frame
    // leaves off its own window.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)), nullptr);
    return TRUE;
}

// Any failed child returns -1. The paint container is created without WS_VISIBLE and appears only
// in paint mode. m_navShown is read early, but applied only after the top strip exists and its
// active page is set. Every shown flag defaults to 1.
int CMainView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT small{0, 0, 100, 100};
    if (!m_funcBar.Create(kStripStyle, small, this, CFunctionBar::kId))
        return -1;
    m_funcBarShown = ProfileInt("qleFUNC", 1);
    if (!m_funcBarShown)
        m_funcBar.ShowWindow(SW_HIDE);
    if (!m_tabsBottom.Create(nullptr, nullptr, kStripStyle, small, this, kBottomStripId))
        return -1;
    m_historyShown = ProfileInt("qleHIS", 1);
    if (!m_historyShown)
        m_tabsBottom.ShowWindow(SW_HIDE);
    m_navShown = ProfileInt("qleNAV", 1);
    if (!m_imageView.Create("", small, this, kImageViewId))
        return -1;
    m_imageView.SetImage(&thePhotoDocument.m_image, TRUE);
    m_navigator.SetView(&m_imageView);
    // From here on, every history step shown calls StepShown with this view.
    thePhotoDocument.m_history.SetStepShown(&CMainView::StepShown, this);
    if (!m_paintContainer.Create(nullptr, nullptr, WS_CHILD, small, this, CViewContainer::kId))
        return -1;
    if (!m_tabsTop.Create(nullptr, nullptr, kStripStyle, small, this, kTopStripId))
        return -1;
    m_imageView.SetSmoothScaling(ProfileInt("HighqualityView", 0));
    m_tabsTop.SetActivePage(&m_navigator);
    m_tabsBottom.SetActivePage(&m_historyBar);
    if (!m_navShown)
        m_tabsTop.ShowWindow(SW_HIDE);
    return 0;
}

// The paint container always gets the full pane, whatever the mode. The function bar takes its own
// width at the left, the right column is kRightColumn wide, and the image view fills the gap. With
// both strips shown, the bottom one starts one pixel above the top strip's end so their borders
// overlap: a top height of 200 puts the bottom strip at 199, h - 199 tall. With neither shown, the
// image view reaches the right edge.
void CMainView::Layout(int w, int h)
{
    if (m_paintContainer.m_hWnd)
        m_paintContainer.MoveWindow(0, 0, w, h);
    int x = 0;
    if (m_funcBarShown && m_funcBar.m_hWnd) {
        x = m_funcBar.Width();
        m_funcBar.MoveWindow(0, 0, x, h);
    }
    const int column = w - kRightColumn;
    if (m_navShown || m_historyShown) {
        if (m_navShown && m_historyShown) {
            m_tabsTop.MoveWindow(column, 0, kRightColumn, kTopStripHeight);
            m_tabsBottom.MoveWindow(column, kTopStripHeight - 1, kRightColumn, h - (kTopStripHeight - 1));
        } else {
            CTabStrip& shown = m_navShown ? m_tabsTop : m_tabsBottom;
            shown.MoveWindow(column, 0, kRightColumn, h);
        }
        m_imageView.MoveWindow(x, 0, column - x, h);
    } else {
        m_imageView.MoveWindow(x, 0, w - x, h);
    }
}

void CMainView::Relayout()
{
    RECT client;
    GetClientRect(&client);
    Layout(client.right, client.bottom);
}

void CMainView::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

void CMainView::OnPaint()
{
    // The paint DC must still be made so the update region is validated; otherwise WM_PAINT would
    // keep arriving.
    CPaintDC dc(this);  // the children cover the pane
}

// Once forwarded to the parent, the command counts as handled whatever the parent did with it.
BOOL CMainView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

void CMainView::RefreshFunctionBar()
{
    if (m_funcBar.m_hWnd)
        m_funcBar.UpdateButtons();
}

// Static so the history can call it with this view passed as its context pointer.
void CMainView::StepShown(void* view)
{
    static_cast<CMainView*>(view)->ShowCurrentStep();
}

void CMainView::ShowCurrentStep()
{
    if (!m_hWnd)
        return;
    // Every step's image is the photo's: its transparency stays its own.
    thePhotoDocument.m_image.SetOwnAlpha(thePhotoDocument.m_ownAlpha != FALSE);
    m_imageView.SetImage(&thePhotoDocument.m_image, FALSE);
    RefreshFunctionBar();
    // The panes are children: a redraw of the frame alone leaves them as they were.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Ignored in paint mode, where the bar stays hidden. The layout is redone before the bar is shown,
// so it appears at its new width.
void CMainView::OnFunctionBar()
{
    if (m_paintMode)
        return;
    m_funcBarShown = !m_funcBarShown;
    Relayout();
    m_funcBar.ShowWindow(m_funcBarShown ? SW_SHOW : SW_HIDE);
}

void CMainView::OnNavigationBar()
{
    m_navShown = !m_navShown;
    m_tabsTop.ShowWindow(m_navShown ? SW_SHOW : SW_HIDE);
    Relayout();
}

void CMainView::OnHistoryBar()
{
    m_historyShown = !m_historyShown;
    m_tabsBottom.ShowWindow(m_historyShown ? SW_SHOW : SW_HIDE);
    Relayout();
}

void CMainView::OnZoomIn()
{
    if (m_paintMode)
        m_paintContainer.m_canvas.ZoomStep(0, 0, CPaintCanvas::kZoomInKeys);
    else
        m_imageView.ZoomAtCenter(TRUE);
}

void CMainView::OnZoomOut()
{
    if (m_paintMode)
        m_paintContainer.m_canvas.ZoomStep(0, 0, CPaintCanvas::kZoomOutKeys);
    else
        m_imageView.ZoomAtCenter(FALSE);
}

void CMainView::OnBestFit()
{
    m_imageView.ZoomToFit(FALSE);
    m_imageView.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CMainView::OnActualSize()
{
    // The zoom field is set directly, not through a zoom call; the view is redrawn and then its
    // layout recalculated.
    m_imageView.m_zoom = 1.0;
    m_imageView.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    m_imageView.RecalcLayout();
}

void CMainView::OnHighQuality()
{
    // The new setting is saved at once under the key OnCreate reads, so it holds on the next
    // start.
    const BOOL smooth = !m_imageView.GetSmoothScaling();
    m_imageView.SetSmoothScaling(smooth);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("Interface", "HighqualityView", smooth);
    m_imageView.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CMainView::OnUpdateFunctionBar(CCmdUI* ui)
{
    ui->Enable(!m_paintMode);
    ui->SetCheck(m_funcBarShown);
}

void CMainView::OnUpdateNavigationBar(CCmdUI* ui)
{
    ui->Enable(!m_paintMode);
    ui->SetCheck(m_navShown);
}

void CMainView::OnUpdateHistoryBar(CCmdUI* ui)
{
    ui->Enable(!m_paintMode);
    ui->SetCheck(m_historyShown);
}

// Paint mode cannot be switched while the document is being edited; OnPaintMode only beeps then.
void CMainView::OnUpdatePaintMode(CCmdUI* ui)
{
    ui->Enable(!thePhotoDocument.m_editing);
    ui->SetCheck(m_paintMode);
}

void CMainView::OnPaintMode()
{
    // Either way the photo changes hands, which must wait for a running edit.
    if (thePhotoDocument.m_editing) {
        ::MessageBeep(MB_OK);
        return;
    }
    if (m_paintMode)
        LeavePaintMode();
    else
        EnterPaintMode();
}

// Hides every other pane but leaves their shown flags alone, so LeavePaintMode can bring back
// exactly those that were showing. The canvas undo store starts fresh on each entry.
void CMainView::EnterPaintMode()
{
    m_paintMode = 1;
    m_paintContainer.m_canvas.SetImage(&thePhotoDocument.m_image, FALSE);
    m_paintContainer.ShowWindow(SW_SHOW);
    m_funcBar.ShowWindow(SW_HIDE);
    m_tabsTop.ShowWindow(SW_HIDE);
    m_tabsBottom.ShowWindow(SW_HIDE);
    m_imageView.ShowWindow(SW_HIDE);
    m_paintContainer.m_canvas.InitUndoStore();
    ShowImportantNotice(theUITextTable.GetText(kTextPaintNotice), theUITextTable.GetText(kTextPainting), "PaintMode");
}

void CMainView::LeavePaintMode()
{
    m_paintMode = 0;
    m_paintContainer.ShowWindow(SW_HIDE);
    m_imageView.ShowWindow(SW_SHOW);
    if (m_funcBarShown)
        m_funcBar.ShowWindow(SW_SHOW);
    if (m_navShown)
        m_tabsTop.ShowWindow(SW_SHOW);
    if (m_historyShown)
        m_tabsBottom.ShowWindow(SW_SHOW);
    Relayout();
    // The paint is committed only after the panes are back and laid out.
    m_paintContainer.m_canvas.CommitPaint();
    // The photo may have changed while the image view was hidden.
    m_imageView.SetImage(&thePhotoDocument.m_image, TRUE);
}
