// How a photo enters and leaves the editor: File Open, dropped files, Close,
// Next and Previous photo, and the save question before a photo is given up.
#include "editor/shell/BackgroundWork.h"
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/OpenFailure.h"
#include "editor/shell/OverwriteDlg.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/SaveActions.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kOpenFilter[] =
    "All Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.pcx;*.tif;*.tiff;*.tga;*.png|Windows Bitmap Files(*.bmp)|*.bmp|"
    "Jpeg Files(*.jpg;*.jpeg)|*.jpg;*.jpeg|Tagged Image File Format(*.tif;*.tiff)|*.tif;*.tiff|"
    "Compuserve GIF(*.gif)|*.gif|Portable Network Graphics(*.png)|*.png|Zsoft PaintBrush Fils(*.pcx)|*.pcx|"
    "Truevision Targa(*.tga)|*.tga||";
constexpr int kFileDpi = 72;
// Full colour resolution at 95.
constexpr int kChangePhotoQuality = 195;
constexpr UINT kSaveCommand = 57603;

// Why a dropped item is not a photo to open; empty for a photo.
std::string NotAPhoto(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "it is a folder: drop a photo on the editor.";
    // What holds no byte to read is no photo, whatever its name says.
    int why = 0;
    const int failure = CQLImageCodec::GetLoadFailure(path.c_str(), &why);
    if (failure == QL_LOAD_SYSTEM || failure == QL_LOAD_NOT_REGULAR || failure == QL_LOAD_EMPTY)
        return CQLImageCodec::LoadFailureText(failure, why);
    if (CQLImageCodec::GetFileType(path.c_str()) == QL_FILE_UNKNOWN)
        return theUITextTable.GetText(19);
    return {};
}

}  // namespace

std::string CMainFrame::ProgramFolder()
{
    return g_programFolder;
}

void CMainFrame::FreePhoto()
{
    thePhotoDocument.Clear();
    m_view.m_paintContainer.m_canvas.SetImage(nullptr, TRUE);
    // The empty view shows at once, not the photo just given up.
    m_view.ShowCurrentStep();
    SwitchMenu();
}

void CMainFrame::ShowPhoto(const char* stepName)
{
    m_view.m_paintContainer.m_canvas.SetImage(&thePhotoDocument.m_image, TRUE);
    thePhotoDocument.m_history.Reset();
    thePhotoDocument.TakeOwnAlpha();
    // The pushed step shows itself in the view (CMainView::ShowCurrentStep).
    thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, stepName);
    thePhotoDocument.m_developedFrom = {};
    SwitchMenu();
}

int CMainFrame::AskSaveChanges()
{
    if (!thePhotoDocument.IsModified())
        return 1;
    const int answer =
        MessageBox(theUITextTable.GetText(60), "Warning", MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDNO)
        return 1;
    if (answer != IDYES)
        return 0;
    // Only a photo that really was saved may be given up.
    return RunDialogCommand(kSaveCommand) == IDOK ? 1 : 0;
}

BOOL CMainFrame::SavePhotoBack(int quality)
{
    CPhotoDocument& doc = thePhotoDocument;
    const std::string path = doc.m_path;
    const DWORD type = CQLImageCodec::GetFileType(path.c_str());
    if (type == QL_FILE_JPEG)
        doc.m_history.GetActionText(256, doc.m_exif.GetProcessingText());
    const CQLImage& image = doc.ImageToSave();
    const PhotoWrite written =
        WriteOnto(this, path, [&] { return WritePhoto(path, image, doc.ExifToSave(), path, type, quality, kFileDpi); });
    return TakeSavedBack(path, written);
}

BOOL CMainFrame::TakeSavedBack(const std::string& path, const PhotoWrite& written)
{
    if (written.declined)
        return FALSE;
    if (!written.saved) {
        AfxMessageBox(SaveFailureText(path, written.failure).c_str(), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    thePhotoDocument.m_history.SetModified(FALSE);
    thePhotoDocument.m_fileSize = GetFileSize(path.c_str());
    return TRUE;
}

BOOL CMainFrame::ChangePhoto(const char* path, int saveFirst)
{
    const std::string next = path;
    if (thePhotoDocument.m_history.IsModified() && saveFirst) {
        // A developed RAW has no file of its own and its RAW is never
        // written, and a file of deeper samples is not written over with
        // 8-bit ones: the user is told why, saves elsewhere, or stays.
        const char* own = thePhotoDocument.m_path;
        const BOOL saved =
            !own[0] ? CSaveActions(this).SaveElsewhere(SaveRefusal(thePhotoDocument.m_developedFrom.path, kKindOfName))
            : DeeperThanPhoto(own) ? CSaveActions(this).SaveElsewhere()
                                   : SavePhotoBack(kChangePhotoQuality);
        if (!saved)
            return FALSE;
    }
    // A photo that cannot be opened leaves the one shown as it is; the
    // folder list steps onto it all the same, so the next step goes past it.
    if (!OpenImageFile(next.c_str(), 1)) {
        thePhotoDocument.m_folderList.SetCurrent(next.c_str());
        return FALSE;
    }
    AutoRotateByExif();
    return TRUE;
}

void CMainFrame::OnFileOpen()
{
    if (m_kitMode || IsEditing() || !AskSaveChanges())
        return;
    const DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    std::string path;
    if (theAppSettings.m_userOldStyle) {
        CLongPathFileDialog dialog(TRUE, nullptr, nullptr, flags, kOpenFilter, this);
        if (RunFileDialog(dialog) == IDOK)
            path = static_cast<const char*>(dialog.GetPathName());
    } else {
        OpenFileDialog dialog(TRUE, nullptr, nullptr, flags, kOpenFilter, this);
        if (dialog.DoModal() == IDOK)
            path = dialog.GetPathName();
    }
    if (path.empty() || !OpenImageFile(path.c_str(), 1))
        return;
    AutoRotateByExif();
}

void CMainFrame::OnDropFiles(HDROP drop)
{
    // Whole paths, however long: a cut one would name another file.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFile(drop, i, nullptr, 0), '\0');
        DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    DragFinish(drop);
    // A dropped photo would replace the kit's picture.
    if (m_kitMode || IsEditing() || paths.empty())
        return;
    // The first photo of the drop opens, wherever it lies in it; nothing
    // else dropped goes without a word.
    const auto photo = std::find_if(paths.begin(), paths.end(), [](const std::string& p) { return NotAPhoto(p).empty(); });
    if (photo == paths.end()) {
        std::string text;
        for (const std::string& p : paths)
            text += (text.empty() ? "" : "\n\n") + OpenFailureText(p, NotAPhoto(p));
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string opened = *photo;
    if (!AskSaveChanges() || !OpenImageFile(opened.c_str(), 1))
        return;
    AutoRotateByExif();
    if (paths.size() == 1)
        return;
    std::string text = "The editor takes one photo at a time: only \"" + opened + "\" is opened. Not opened:";
    for (auto p = paths.begin(); p != paths.end(); ++p)
        if (p != photo) {
            const std::string why = NotAPhoto(*p);
            text += "\n\"" + *p + "\"" + (why.empty() ? "" : ": " + why);
        }
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CMainFrame::OnFileClose()
{
    if (m_kitMode) {
        SaveAndExitKitMode();
        return;
    }
    if (IsEditing() || !AskSaveChanges())
        return;
    ClearPhoto();
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CMainFrame::OnNextFile()
{
    GoToFolderPhoto(1);
}

void CMainFrame::OnPrevFile()
{
    GoToFolderPhoto(-1);
}

void CMainFrame::GoToFolderPhoto(int step)
{
    FolderPhotoList& list = thePhotoDocument.m_folderList;
    if (!CanStepInFolder())
        return;
    // Asked first, even when there is nothing to save; but an edited RAW is
    // never written over, so there is nothing to ask: it is saved elsewhere.
    const CPhotoDocument& doc = thePhotoDocument;
    const int answer = doc.m_history.IsModified() && !doc.m_path[0] ? 1 : AskOverwrite();
    if (answer > 0 && (step > 0 ? list.HasNext() : list.HasPrev()))
        ChangePhoto((std::string(list.GetFolder()) + list.GetEntry(list.GetIndex() + step)).c_str(), answer == 1);
}

BOOL CMainFrame::CanStepInFolder() const
{
    // A developed RAW stands where its file lies. The photo the RAW wizard
    // hands back was read from the temporary folder: no place to step from.
    CPhotoDocument& doc = thePhotoDocument;
    const bool placed = doc.m_path[0] || (doc.m_developedFrom.Known() &&
                                           doc.m_folderList.CurrentPath() == doc.m_developedFrom.path);
    return placed && !m_kitMode && !IsEditing();
}

void CMainFrame::OnUpdateNextFile(CCmdUI* ui)
{
    ui->Enable(thePhotoDocument.m_folderList.HasNext() && CanStepInFolder());
}

void CMainFrame::OnUpdatePrevFile(CCmdUI* ui)
{
    ui->Enable(thePhotoDocument.m_folderList.HasPrev() && CanStepInFolder());
}
