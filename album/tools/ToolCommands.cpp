// The album frame's EXIF, tag and typeset commands.
#include "album/shell/AlbumGlobals.h"
#include "album/shell/AnalyseThread.h"
#include "album/shell/AnalyseWork.h"
#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListModel.h"
#include "album/tools/CompactTypesetDlg.h"
#include "album/tools/EditExifDlg.h"
#include "album/tools/ExifStatsDlg.h"
#include "album/tools/TagsDlg.h"

#include <algorithm>
#include <mutex>

namespace shelf {

namespace {
// The path of the album model's current folder, or an empty string when there is no album or no
// current folder.
std::string CurrentFolder()
{
    const FolderNode* folder = theAlbum ? theAlbum->m_scanner.m_model.m_pCurrent : nullptr;
    return folder ? folder->GetPath() : std::string();
}
} // namespace

std::vector<std::string> CMainFrame::SelectedPhotoPaths() const
{
    std::vector<std::string> paths;
    if (!m_pList)
        return paths;
    // Walks the selection from GetCurSel through GetNextSelected until a negative index comes
    // back; folder entries are left out, so the paths hold photos only.
    for (int i = m_pList->GetCurSel(); i >= 0; i = m_pList->GetNextSelected(i))
        if (const PhotoEntry* entry = EntryOf(m_pList->GetItem(i)); entry && !entry->m_bFolder)
            paths.push_back(m_pList->ItemPath(i));
    return paths;
}

void CMainFrame::OnEditExif()
{
    const std::vector<std::string> paths = SelectedPhotoPaths();
    // Only the first selected photo is edited, and nothing more happens when EditExifOfFile
    // returns false.
    if (paths.empty() || !EditExifOfFile(paths.front().c_str(), this) || !m_pList)
        return;
    // The photo's entry takes the values just written, so that the list and
    // the EXIF bar show them at once.
    PhotoEntry* entry = EntryOf(m_pList->GetItem(m_pList->GetCurSel()));
    CAnalyseThread* thread = theAlbum ? theAlbum->m_scanner.GetThread() : nullptr;
    if (entry && thread) {
        PhotoInfoResult info;
        // The file is read before the lock is taken, so the analyse thread does not wait on the
        // disk.
        ReadPhotoInfo(paths.front().c_str(), info);
        // Under the analyse thread's mutex, the entry pointer is checked to still be in the model,
        // since the entries may have changed while the dialog was open; only then are its values
        // replaced and the model marked dirty.
        std::lock_guard lock(thread->m_mutex);
        FolderEntries& model = theAlbum->m_scanner.m_model;
        const bool present = std::any_of(model.m_entries.begin(), model.m_entries.end(),
                                         [&](const auto& e) { return e.get() == entry; });
        if (present) {
            ApplyPhotoInfo(info, entry->m_info);
            model.m_bDirty = 1;
        }
    }
    m_pList->Invalidate();
    if (HasLayout())
        m_layout.m_commandBar.ShowInExifBar();
}

void CMainFrame::OnExportExif()
{
    const std::vector<std::string> paths = SelectedPhotoPaths();
    if (!paths.empty())
        ExportExifToFile(paths.front().c_str(), this);
}

void CMainFrame::OnEditTags()
{
    std::vector<std::string> paths = SelectedPhotoPaths();
    if (paths.empty())
        return;
    // The saved tag set is loaded afresh for each dialog, which adds the newly written tags to it
    // and saves it.
    CTagSet tagSet;
    tagSet.Load();
    CTagsDlg dialog(std::move(paths), tagSet, this);
    if (dialog.DoModal() == IDOK && HasLayout())
        m_layout.Refresh();
}

void CMainFrame::OnExifStatistics()
{
    CExifStatsDlg dialog(CurrentFolder().c_str(), this);
    dialog.DoModal();
}

void CMainFrame::OnCompactTypeset()
{
    const std::vector<std::string> paths = SelectedPhotoPaths();
    CCompactTypesetDlg dialog(paths.empty() ? "" : paths.front().c_str(), CurrentFolder().c_str(), this);
    // After it changes files, the typeset dialog can ask through m_rescan for the album layout to
    // refresh.
    dialog.m_rescan = [this] {
        if (HasLayout())
            m_layout.Refresh();
    };
    dialog.DoModal();
}

} // namespace shelf
