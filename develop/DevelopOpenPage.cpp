/*
 * Runs the first step: a raw file is chosen, its embedded thumbnail shown, camera or automatic
 * white balance picked, and then the sensor data loaded. OpenFile checks that the file can be
 * read, loads the thumbnail, builds the balanced preview, records the path in State().rawPath and
 * enables the balance options and Next. OnNext loads the sensor data on this thread through
 * LoadRawStep and picks the page that follows: the adjust page when interpolation is skipped, else
 * the interpolate page, which is told whether the mosaic has three colours. m_autoBalance, 1 for
 * automatic and 0 for the camera's balance, is shared by Refresh, OpenFile and OnNext.
 */
#include "develop/DevelopOpenPage.h"

#include "develop/BalancePreview.h"
#include "develop/DevelopInterpolatePage.h"
#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/OutputFile.h"
#include "develop/ProcessThread.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/WinApp.h"
#include "platform/raw/RawParser.h"

#include <filesystem>

namespace develop {

BOOL DevelopOpenPage::Create(CWnd* parent)
{
    DevelopPage::Create(parent);
    const CUITextMap& t = Texts();
    const char* font = t.GetText("defaultfont");
    if (!m_open.Create(kOpenButton, CRect(50, 120, 130, 150), parent, t.GetText("open")) ||
        !m_step.Create(kStepCaption, CRect(10, 45, 300, 120), parent) ||
        !m_fileName.Create(kFileName, CRect(10, 130, 20, 160), parent) ||
        !m_balanceCaption.Create(kBalanceCaption, CRect(10, 170, 300, 190), parent) ||
        !m_camera.Create(kCameraOption, CRect(30, 190, 300, 210), parent, t.GetText("orgwb"), 0) ||
        !m_auto.Create(kAutoOption, CRect(30, 210, 300, 230), parent, t.GetText("autowb"), 0) ||
        !m_previewCaption.Create(kPreviewCaption, CRect(310, 80, 630, 100), parent) ||
        !m_view.Create(kView, CRect(310, 80, 630, 400), parent) ||
        !m_bar.Create(kBar, CRect(310, 100, 410, 120), parent, t.GetText("inprog")) ||
        !m_batch.Create(kBatchButton, CRect(30, 250, 180, 275), parent, t.GetText("batch")))
        return FALSE;
    m_open.SetIcon(135);
    m_batch.SetIcon(145);
    m_step.AddItem(t.GetText("step1"), font, 18, 0xFFFFFF, nullptr);
    m_step.AddItem(" ", font, 14, 0, nullptr);
    m_step.AddItem(t.GetText("openline1"), font, 14, 0xFFFFFF, nullptr);
    m_balanceCaption.AddItem(t.GetText("wb"), font, 14, 0xFFFFFF, nullptr);
    m_previewCaption.AddItem(t.GetText("Preview"), font, 14, 0xFFFFFF, nullptr);
    // The balance options stay disabled until OpenFile accepts a file.
    m_camera.EnableWindow(FALSE);
    m_auto.EnableWindow(FALSE);
    if (!m_view.LoadPicture(Skin().Path("logo.bmp").c_str()))
        return FALSE;
    m_controls = {&m_open, &m_step, &m_fileName, &m_balanceCaption, &m_camera,
                  &m_auto, &m_previewCaption, &m_view, &m_bar, &m_batch};
    Show(false);
    // A file named on the command line is opened at once; when that works the batch button is
    // shrunk to nothing.
    const std::string& input = State().commandLine.input;
    if (!input.empty() && OpenFile(input.c_str()))
        m_batch.MoveWindow(0, 0, 0, 0);
    return TRUE;
}

void DevelopOpenPage::Layout(int cx, int cy)
{
    const int w = cx - 320;
    m_view.MoveWindow(310, 100, w, cy - 150);
    m_bar.MoveWindow(310, cy - 45, w, 25);
    // Once a file is chosen the open button becomes a 30 by 30 square left of the file name that
    // OpenFile places at x 50; before, it is a 100 wide button.
    if (!State().rawPath.empty())
        m_open.MoveWindow(10, 130, 30, 30);
    else
        m_open.MoveWindow(30, 120, 100, 30);
}

void DevelopOpenPage::Refresh(bool toScreen)
{
    if (!toScreen) {
        // Reading back needs only the automatic option, since the camera option is its opposite.
        m_autoBalance = m_auto.GetCheck() ? 1 : 0;
        return;
    }
    m_auto.SetCheck(m_autoBalance == 1);
    m_camera.SetCheck(m_autoBalance == 0);
    UINT w = 0, h = 0;
    m_thumbnail.GetSize(&w, &h);
    // Without a thumbnail the view keeps whatever picture it has, normally the logo.
    if (w && h)
        m_view.SetImage8(m_autoBalance == 1 ? &m_balanced : &m_thumbnail);
}

void DevelopOpenPage::OnEnter()
{
    DevelopPage::OnEnter();
    // A thumbnail opened before the step first shows (a file given with -i)
    // stays; anything else gives way to the logo.
    UINT w = 0, h = 0;
    m_thumbnail.GetSize(&w, &h);
    if (m_view.Mode() != 0 && !(w && h))
        m_view.LoadPicture(Skin().Path("logo.bmp").c_str());
    m_bar.SetPercent(0);
    // A file still chosen (back from a later step) can be loaded again.
    if (!State().rawPath.empty())
        EnableNext(true);
    // Layout runs after the file check above so the open button gets the size matching
    // State().rawPath.
    LayoutToParent();
}

int DevelopOpenPage::OnJobMessage(WPARAM type, LPARAM value)
{
    if (type == kJobProgress)
        m_bar.SetPercent(static_cast<int>(value));
    return 0;
}

BOOL DevelopOpenPage::ChooseFile()
{
    // A cancelled dialog returns FALSE and leaves the current file and preview as they are.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, Texts().GetText("fileformat"),
                       m_parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    return OpenFile(dialog.GetPathName().GetString());
}

BOOL DevelopOpenPage::OpenFile(const char* path)
{
    WaitCursor wait;
    // Both images from the previous file are freed first, so a failed open shows none of them.
    m_thumbnail.Free();
    m_balanced.Free();
    // A file that is not there, or not ours to read, is no unsupported format.
    if (const std::string problem = ReadProblem(path); !problem.empty()) {
        ShowProblem(m_parent, nullptr, std::string(path) + ": " + problem);
        return FALSE;
    }
    int r;
    {
        CRawParser parser;
        r = parser.LoadThumbnail(path, &m_thumbnail);
    }
    // 0 is a loaded thumbnail; 2 and 3 are a file without a usable thumbnail, still accepted with
    // the logo shown; 1 and any other value reject the file.
    switch (r) {
    case 0:
        State().rawPath = path;
        BalancePreview(m_thumbnail, m_balanced, m_reference);
        m_view.SetImage8(m_autoBalance == 1 ? &m_balanced : &m_thumbnail);
        break;
    case 2:
    case 3:
        m_thumbnail.Free();
        ShowMessage(m_parent, r == 2 ? "nothumbnail" : "nosupportthumbnail");
        State().rawPath = path;
        m_view.LoadPicture(Skin().Path("logo.bmp").c_str());
        break;
    default:
        m_thumbnail.Free();
        // For code 1 RawLoadProblem may name a specific cause; failing that the box shows the
        // key's text with the path.
        if (const std::string problem = r == 1 ? RawLoadProblem(path) : std::string(); !problem.empty())
            ShowProblem(m_parent, nullptr, std::string(path) + ": " + problem);
        else
            ShowProblem(m_parent, r == 1 ? "notsupport" : "exception", path);
        return FALSE;
    }
    // State().rawPath has just been set, so Layout now gives the open button its small size.
    LayoutToParent();
    const std::string name = std::filesystem::path(State().rawPath).filename().string();
    // The first open adds the one file-name line in style 6; later opens only replace its text, so
    // the list keeps one line.
    if (m_fileName.GetCount() == 0) {
        m_fileName.AddItem(name.c_str(), Texts().GetText("defaultfont"), 14, 0xFFFFFF, nullptr);
        m_fileName.SetItemStyle(0, 6, 0x404040, 0x808080, 0x808080);
    } else {
        m_fileName.SetItemText(0, name.c_str());
    }
    // The file name was created 10 pixels wide and is widened to 149 beside the small open button.
    m_fileName.MoveWindow(50, 130, 149, 30);
    EnableNext(true);
    m_camera.EnableWindow(TRUE);
    m_auto.EnableWindow(TRUE);
    Refresh(true);
    // Every child is redrawn with its background erased, so moved and resized controls leave no
    // traces.
    if (m_parent && m_parent->m_hWnd)
        m_parent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return TRUE;
}

void DevelopOpenPage::OnNext()
{
    WaitCursor wait;
    // The chosen file may have been put aside meanwhile, a FIFO in its place.
    if (const std::string problem = ReadProblem(State().rawPath); !problem.empty()) {
        ShowProblem(m_parent, nullptr, State().rawPath + ": " + problem);
        EnableNext(true);
        return;
    }
    // The preview is dropped and the logo shown before the load, since the step does not return to
    // it.
    m_thumbnail.Free();
    m_balanced.Free();
    m_view.LoadPicture(Skin().Path("logo.bmp").c_str());
    // A local sink is enough because LoadRawStep runs to its end before this method returns.
    PostedBarSink bar(&m_bar);
    const LoadOutcome outcome = LoadRawStep(m_autoBalance, bar, State());
    // For a load of 0 a read problem is looked for first, then a raw load problem, and only then
    // the generic text.
    if (outcome.loaded == 0) {
        // Nothing was loaded: the step stays, with the file still chosen.
        std::string problem = ReadProblem(State().rawPath);
        if (problem.empty())
            problem = RawLoadProblem(State().rawPath);
        ShowProblem(m_parent, "exception",
                    State().rawPath + ": " + (problem.empty() ? "the sensor data could not be loaded" : problem));
        EnableNext(true);
        return;
    }
    // LoadRawStep sets skipInterpolation when the library already delivered a developed bitmap.
    if (outcome.skipInterpolation) {
        m_next = m_adjustPage;
    } else {
        m_next = m_interpolatePage;
        if (m_interpolatePage)
            m_interpolatePage->m_threeColour = outcome.threeColour;
    }
    DevelopPage::OnNext();
}

} // namespace develop
