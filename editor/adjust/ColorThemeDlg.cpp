/*
 * Dialog for applying a colour theme to the current photo. It makes a 100-pixel-wide thumbnail,
 * scans the theme folder tree and lists subfolders and themes, with each theme rendered at full
 * strength on the thumbnail as its picture. Activating a folder row moves through the tree and
 * refills the list. Choosing a theme or releasing the amount slider updates the preview, and
 * RunAlgorithm runs the chosen theme at the chosen amount on the full image as a job. OK waits for
 * the final result, swaps it into the photo and records an undo step; both OK and Cancel free the
 * previews while the dialog still exists.
 */
#include "editor/adjust/ColorThemeDlg.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"
#include "platform/afx/MsgMap.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kThumbnailWidth = 100;
// Indices into theUITextTable: the text for an empty theme folder and the name of the undo step.
constexpr int kTextNoTheme = 83;
constexpr int kTextColorTheme = 84;

const char kMemoryError[] = "unexpected memory error";

} // namespace

BEGIN_MESSAGE_MAP(CColorThemeDlg, CFilterDlg)
    ON_WM_CREATE()
    ON_MESSAGE(WM_THUMBLIST_NOTIFY, OnListNotify)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_THEME_AMOUNT, OnAmountReleased)
END_MESSAGE_MAP()

CColorThemeDlg::CColorThemeDlg(CWnd* parent) : CFilterDlg(IDD_COLOR_THEME, parent) {}

CColorThemeDlg::~CColorThemeDlg()
{
    // Stops any running job and waits, so it never writes into members of a dialog being
    // destroyed.
    StopJobAndWait();
}

void CColorThemeDlg::DoDataExchange(CDataExchange* pDX)
{
    CFilterDlg::DoDataExchange(pDX);
    DDX_Slider(pDX, IDC_THEME_AMOUNT, amount);
}

int CColorThemeDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CFilterDlg::OnCreate(cs) == -1)
        return -1;
    if (!list.Create(AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 100, 100},
                     this, IDC_THEME_LIST))
        return -1;
    list.SetHalftone(TRUE);
    return 0;
}

BOOL CColorThemeDlg::OnInitDialog()
{
    dialogKey = "ColorTheme";
    CFilterDlg::OnInitDialog();
    amountSlider.SubclassDlgItem(IDC_THEME_AMOUNT, this);
    amountSlider.SetRange(0, 100);
    UpdateData(FALSE);
    UINT w = 0, h = 0;
    CurrentImage()->GetSize(&w, &h);
    CQLImageCodec codec;
    // The thumbnail keeps the photo's aspect at 100 pixels wide; for example, 4000 x 3000 gives 75
    // rows. Both max(1, ...) guards keep the division and the height away from zero, and an empty
    // photo or a failed resample closes the dialog.
    const int height = std::max(1, static_cast<int>(h) * kThumbnailWidth / std::max(1, static_cast<int>(w)));
    if (w == 0 || !codec.Resample(CurrentImage(), &thumbnail, kThumbnailWidth, height, 1)) {
        CDialog::OnCancel();
        return TRUE;
    }
    ColorTheme::SetProgramFolder(theAppSettings.m_programFolder);
    // Damaged theme files are reported in one message but do not stop the dialog; only an empty
    // tree closes it.
    root.Scan(ColorTheme::Folder());
    // A theme left out of the list without a word would seem lost.
    const std::string damaged = DamagedFilesText(root.damaged, ColorTheme::HeaderSize + ColorThemeStep::Size);
    if (!damaged.empty())
        MessageBox(damaged.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    if (root.Empty()) {
        AfxMessageBox(theUITextTable.GetText(kTextNoTheme));
        CDialog::OnCancel();
        return TRUE;
    }
    FillList();
    RecalcLayout();
    return TRUE;
}

void CColorThemeDlg::RecalcLayout()
{
    CFilterDlg::RecalcLayout();
    if (!layoutReady || !list.m_hWnd)
        return;
    // The list fills the width less 5-pixel margins and all but the bottom 125 pixels, at least 10
    // tall. For a 400-pixel client area it is 275 tall, with the slider's group box at 285 and the
    // slider at 300.
    const int width = templateRect.right - templateRect.left;
    RECT c;
    GetClientRect(&c);
    const int height = c.bottom - c.top;
    list.MoveWindow(5, 5, width - 10, std::max(10, height - 125));
    if (CWnd* group = GetDlgItem(IDC_THEME_AMOUNT_GROUP))
        group->MoveWindow(5, height - 115, width - 10, 40);
    if (amountSlider.m_hWnd)
        amountSlider.MoveWindow(10, height - 100, width - 20, 20);
}

void CColorThemeDlg::FreePreviews()
{
    // List items point at preview images, so the items are removed before the images they show are
    // freed.
    list.DeleteAllItems();
    previews.clear();
}

void CColorThemeDlg::FillList()
{
    FreePreviews();
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Row order is "..", when there is a parent, then subfolders, then themes. folderItems counts
    // the non-theme rows, so any row below it is a folder.
    if (current->parent)
        list.AddItem("..", nullptr);
    for (const auto& child : current->children)
        list.AddItem(child->name.c_str(), nullptr);
    folderItems = list.GetItemCount();
    for (std::size_t i = 0; i < current->themes.size(); ++i) {
        auto preview = std::make_unique<CQLImage>();
        ColorThemeAlgorithm render;
        render.SetImages(&thumbnail, preview.get());
        render.SetAmount(100);
        // A theme that fails to render is skipped, so list rows and theme indices differ. Each row
        // therefore stores its theme's index as item data.
        if (render.Apply(&current->themes[i]) != 0)
            continue;  // a theme that cannot play is left out
        const int index = list.AddItem(current->themes[i].Name().c_str(), preview.get());
        list.SetItemData(index, static_cast<DWORD>(i));
        previews.push_back(std::move(preview));
    }
    ::SetCursor(old);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

const ColorTheme* CColorThemeDlg::SelectedTheme() const
{
    const int selected = list.GetCurSel();
    // No selection (-1) and folder rows both fall below folderItems, so both give null. The stored
    // index is bounds-checked against the current folder.
    if (selected < folderItems)
        return nullptr;
    const DWORD index = list.GetItemData(selected);
    return index < current->themes.size() ? &current->themes[index] : nullptr;
}

LRESULT CColorThemeDlg::OnListNotify(WPARAM code, LPARAM)
{
    const int selected = list.GetCurSel();
    if (code == ThumbListSelChange) {
        if (selected >= folderItems)
            UpdatePreview();
    } else if (code == ThumbListActivate && selected >= 0 && selected < folderItems) {
        // With a parent, row 0 is ".." and each child row is shifted by one; without one, the rows
        // index the children directly.
        if (current->parent && selected == 0)
            current = current->parent;
        else
            current = current->children[static_cast<std::size_t>(selected - (current->parent ? 1 : 0))].get();
        FillList();
    }
    return 0;
}

void CColorThemeDlg::OnAmountReleased(NMHDR*, LRESULT* result)
{
    *result = 0;
    UpdatePreview();
}

void CColorThemeDlg::RunAlgorithm()
{
    const ColorTheme* theme = SelectedTheme();
    if (!theme)
        return;
    algorithm.SetImages(CurrentImage(), GetWorkImage());
    algorithm.SetAmount(amount);
    // The theme is passed as the job's parameters; the const_cast only removes the const needed
    // for that parameter.
    RunJob(&algorithm, const_cast<ColorTheme*>(theme), 0, 0, 100);
}

void CColorThemeDlg::OnOK()
{
    // Without a chosen theme the photo stays as it is.
    if (jobsStarted == 0) {
        FreePreviews();
        CFilterDlg::OnOK();
        return;
    }
    if (WaitForFinalResult() != 0) {
        // The photo stays as it was; the dialog stays open for another try.
        AfxMessageBox(kMemoryError);
        return;
    }
    FreePreviews();
    if (result.GetAreaByteSize() != 0) {
        // The dialog closes now: the result becomes the photo without a copy that could fail.
        std::swap(*CurrentImage(), result);
        thePhotoDocument.m_history.Push(CurrentImage(), theUITextTable.GetText(kTextColorTheme));
    }
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    CFilterDlg::OnOK();
}

void CColorThemeDlg::OnCancel()
{
    // Waits for any running job before freeing the previews and closing.
    WaitUntilIdle();
    FreePreviews();
    CFilterDlg::OnCancel();
}

int RunColorThemeDlg(CWnd* parent)
{
    // Without a loaded photo there is nothing to theme, so the dialog is not shown and the call
    // reports IDCANCEL.
    if (!thePhotoDocument.IsLoaded())
        return IDCANCEL;
    CColorThemeDlg dialog(parent);
    return static_cast<int>(dialog.DoModal());
}
