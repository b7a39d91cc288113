/*
 * Runs the last step: JPEG and TIFF buttons open a save dialog proposing the raw file's name with
 * the new extension, and SaveAs writes m_image, which ConvertTo8Bit fills when the step is
 * entered. With an output named on the command line, OnEnter writes a JPEG at once, reports any
 * failure and asks the wizard to close. Otherwise Next is relabelled for the next photo, and
 * OnNext clears the file, the developed bitmap and m_image and restores the label before the
 * wizard goes on. An about panel with links is shown beside the choices.
 */
#include "develop/DevelopSavePage.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/OutputFile.h"
#include "develop/ProcessThread.h"
#include "platform/afx/CommDlg.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace develop {

std::string ProposedName(const std::string& rawPath, const char* ext)
{
    // The extension is replaced, or added when there is none: "shot.raw" with ".jpg" becomes
    // "shot.jpg".
    std::filesystem::path p(rawPath);
    p.replace_extension(ext);
    return p.string();
}

BOOL DevelopSavePage::Create(CWnd* parent)
{
    DevelopPage::Create(parent);
    const CUITextMap& t = Texts();
    const char* font = t.GetText("defaultfont");
    // The about panel is made 1 by 1, and Layout gives it its place and size.
    if (!m_about.Create(kAbout, CRect(0, 0, 1, 1), parent) ||
        !m_caption.Create(kCaption, CRect(10, 45, 300, 100), parent) ||
        !m_jpeg.Create(kJpegButton, CRect(30, 120, 130, 140), parent, t.GetText("jpg")) ||
        !m_jpegDescription.Create(kCaption, CRect(30, 160, 300, 220), parent) ||
        !m_tiff.Create(kTiffButton, CRect(30, 220, 130, 240), parent, t.GetText("tif")) ||
        !m_tiffDescription.Create(kTiffDescription, CRect(30, 260, 300, 300), parent))
        return FALSE;
    m_jpeg.SetIcon(140);
    m_tiff.SetIcon(140);
    m_caption.AddItem(t.GetText("savetittle"), font, 18, 0xFFFFFF, nullptr);
    m_caption.AddItem(t.GetText("saveline1"), font, 14, 0x808080, nullptr);
    m_caption.AddItem(" ", font, 14, 0x808080, nullptr);
    m_caption.SetItemStyle(2, 7, 0x808080, 0x404040, 0);
    m_jpegDescription.AddItem(t.GetText("jpgdesc1"), font, 14, 0x808080, nullptr);
    m_jpegDescription.AddItem(t.GetText("jpgdesc2"), font, 14, 0x808080, nullptr);
    m_jpegDescription.AddItem(" ", font, 14, 0x808080, nullptr);
    m_jpegDescription.SetItemStyle(2, 7, 0x808080, 0x404040, 0);
    m_tiffDescription.AddItem(t.GetText("tifdesc1"), font, 14, 0x808080, nullptr);

    // tm_year counts years since 1900, so adding 1900 gives the calendar year for the about text's
    // format; snprintf cuts the result to 511 characters.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char rights[512];
    std::snprintf(rights, sizeof rights, t.GetText("about2"), local.tm_year + 1900);
    m_about.AddItem(t.GetText("about1"), font, 18, 0xFFFFFF, nullptr);
    m_about.AddItem(rights, font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(t.GetText("about3"), font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(t.GetText("about4"), font, 14, 0xC0A0A0, kContactLink);
    m_about.AddItem(t.GetText("about5"), font, 14, 0xC0A0A0, kHomePageLink);
    m_about.AddItem(" ", font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(" ", font, 14, 0x404040, nullptr);
    // The blank seventh line, index 6, becomes the grey band.
    m_about.SetItemStyle(6, 7, 0x808080, 0x404040, 0);
    m_about.AddItem(" ", font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(t.GetText("recommend1"), font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(t.GetText("recommend2"), font, 14, 0xC0C0C0, nullptr);
    m_about.AddItem(t.GetText("recommend3"), "Impact", 24, 0xDCDCDC, kEditorPageLink);
    m_about.AddItem(t.GetText("recommend4"), font, 14, 0xC0A0A0, kEditorDownloadLink);
    m_controls = {&m_about, &m_caption, &m_jpeg, &m_jpegDescription, &m_tiff, &m_tiffDescription};
    Show(false);
    return TRUE;
}

void DevelopSavePage::Layout(int cx, int cy)
{
    // Centres the 300 by 300 panel in the space right of x 310: a 640 by 480 client puts it at
    // (325, 125).
    m_about.MoveWindow((cx - 610) / 2 + 310, (cy - 430) / 2 + 100, 300, 300);
}

void DevelopSavePage::OnEnter()
{
    ConvertTo8Bit(&m_image, 0);
    const std::string& output = State().commandLine.output;
    if (!output.empty()) {
        // The command-line run never shows the save choices; it writes and closes.
        m_outputTried = true;
        CQLImage image;
        std::string reason;
        const OutputResult result = WriteCommandLineOutput(State().developed, output.c_str(), image, &reason);
        m_outputWritten = result == OutputResult::kWritten;
        // A name the program does not write is no unexpected error.
        if (!m_outputWritten)
            ShowProblem(m_parent, result == OutputResult::kNotJpeg ? nullptr : "exception",
                        output + " was not written: " + reason);
        // The wizard is asked to close whether the file was written or not.
        if (m_parent)
            m_parent->PostMessage(WM_DEVELOP_JOB, kCloseWizard, 0);
        return;
    }
    if (CWnd* next = m_parent ? m_parent->GetDlgItem(kNextButton) : nullptr)
        next->SetWindowText(Texts().GetText("nextphoto"));
    // Next stays disabled until SaveAs has been tried once.
    EnableNext(false);
    LayoutToParent();
}

void DevelopSavePage::OnNext()
{
    // Forgetting the file and the bitmaps lets the next pass start from the open step with nothing
    // left to save.
    State().rawPath.clear();
    State().developed.Free();
    m_image.Free();
    if (CWnd* next = m_parent ? m_parent->GetDlgItem(kNextButton) : nullptr)
        next->SetWindowText(Texts().GetText("next"));
    DevelopPage::OnNext();
}

BOOL DevelopSavePage::SaveAs(const char* path, bool jpeg)
{
    WaitCursor wait;
    UINT w = 0, h = 0;
    m_image.GetSize(&w, &h);
    std::string reason = "there is no developed photo";
    // An empty image or empty path stops before WriteDeveloped, keeping the reason set above;
    // otherwise WriteDeveloped sets its own reason.
    const bool saved = w && h && path && *path && WriteDeveloped(path, m_image, jpeg, 195, &reason);
    if (!saved)
        ShowProblem(m_parent, "exception", std::string(path ? path : "") + " was not saved: " + reason);
    // Next is enabled after any attempt, so a failed save does not block the next photo.
    EnableNext(true);
    return saved ? TRUE : FALSE;
}

void DevelopSavePage::Save(bool jpeg)
{
    const std::string proposed = ProposedName(State().rawPath, jpeg ? ".jpg" : ".tif");
    CFileDialog dialog(FALSE, jpeg ? ".jpg" : ".tif", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       jpeg ? "Jpeg File(*.jpg)|*.jpg||" : "Tiff File(*.tif)|*.tif||", m_parent);
    // A cancelled dialog saves nothing and leaves Next as it was.
    if (dialog.DoModal() != IDOK)
        return;
    SaveAs(dialog.GetPathName().GetString(), jpeg);
}

void DevelopSavePage::SaveJpeg() { Save(true); }
void DevelopSavePage::SaveTiff() { Save(false); }

} // namespace develop
