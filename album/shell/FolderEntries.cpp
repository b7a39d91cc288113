/*
 * Keeps the photo entries of the current folder, loads them from and saves them to its property
 * file, and matches them against the folder's directory listing. ScanFolder walks the listing and
 * uses a name index to mark each found entry present or add a new one. It queues an analysis job
 * for each photo whose record is new or out of date. Any step that removes or hands away entries
 * clears the index and increments m_generation, which each queued job carries. The sorted list of
 * listed names lets ListingChanged tell later whether the folder changed, and RefreshChildren
 * keeps m_pCurrent and the subfolder entries pointing at live tree nodes.
 */
#include "album/shell/FolderEntries.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/win/Timing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace shelf {
namespace {

constexpr int kMosaicCell = 40;
constexpr DWORD kMosaicGround = 0xFFF0F0F0;

void copyName(char (&to)[256], const char* name)
{
    // Names longer than 255 characters are cut, so the field always ends in a terminator.
    const std::size_t n = std::min(std::strlen(name), sizeof to - 1);
    std::memcpy(to, name, n);
    to[n] = '\0';
}

// The child of node that stands for the directory name: the same name first
// (names are identities), else the same label without regard to case.
FolderNode* childFor(const FolderNode* node, const char* name)
{
    for (const auto& child : node->m_children)
        if (child->m_name == name)
            return child.get();
    return node->FindChild(name);
}

// A link of the album's own date albums whose photo is gone: the album drops
// it when it sees it. Links the user keeps elsewhere are left alone.
bool IsDateAlbumLinkToNothing(const std::string& folder, const CQLLinkFile& link)
{
    struct stat info{};
    // Only a missing target (ENOENT) counts; any other lstat failure keeps the link.
    return folder.find("/FolderSet/Virtual/") != std::string::npos && ::lstat(link.GetOrgFile(), &info) != 0 &&
           errno == ENOENT;
}

// What a scan looks at of a listing item, as it names it in the folder's
// listing (a subfolder with '/' after its name); empty for what it passes
// over: hidden subfolders, files it does not show, its own property file.
std::string listedName(const WIN32_FIND_DATA& item)
{
    if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return item.cFileName[0] == '.' ? std::string() : std::string(item.cFileName) + "/";
    return CQLImageCodec::GetFileType(item.cFileName) == QL_FILE_UNKNOWN ? std::string() : item.cFileName;
}

void pasteAt(CQLImage& target, const CQLImage& cell, int x0, int y0)
{
    UINT w = 0, h = 0;
    cell.GetSize(&w, &h);
    for (UINT y = 0; y < h; ++y)
        std::memcpy(target.GetBuffer(x0, y0 + static_cast<int>(y)), cell.GetBuffer(0, static_cast<int>(y)), w * 4);
}

} // namespace

void StartAfresh(PhotoEntry& entry, const WIN32_FIND_DATA& found, std::uint64_t fileId)
{
    // Keeps only the name from the old record. The date taken comes from the file's creation time,
    // zeroed if it cannot be converted, and the size from the low 32 bits. The entry's members
    // other than m_info stay as they were.
    PhotoFileInfo fresh;
    copyName(fresh.szFileName, entry.m_info.szFileName);
    if (!FileTimeToSystemTime(&found.ftCreationTime, &fresh.stDateTaken))
        fresh.stDateTaken = {};
    fresh.nFileSize = static_cast<std::int32_t>(found.nFileSizeLow);
    fresh.nFileId = fileId;
    entry.m_info = fresh;
}

void FolderEntries::FreeEntries()
{
    m_entries.clear();
    m_index.clear();
    // Every removal bumps the generation, so jobs queued against the old entries carry an older
    // value.
    ++m_generation;
}

int FolderEntries::LoadPropertyFile()
{
    FreeEntries();
    if (!m_pCurrent)
        return 0;
    // The entries are freed first, so a failed load leaves the folder empty.
    return LoadPropertyRecords(m_pCurrent->GetPath() + kPropertyFileName, m_entries);
}

bool FolderEntries::SavePropertyFile(FolderNode* folder)
{
    if (!folder || !SavePropertyRecords(folder->GetPath() + kPropertyFileName, m_entries, true))
        return false;
    m_bDirty = 0;
    return true;
}

void FolderEntries::Prune()
{
    const auto keep = [](const auto& e) { return e->m_bPresent && e->IsComplete(); };
    // An entry is kept only when present and complete; the index and generation change only if
    // something is dropped.
    if (!std::all_of(m_entries.begin(), m_entries.end(), keep)) {
        std::erase_if(m_entries, [&](const auto& e) { return !keep(e); });
        m_index.clear();
        ++m_generation;
    }
}

bool FolderEntries::SaveAndPrune(FolderNode* folder)
{
    Prune();
    return SavePropertyFile(folder);
}

PhotoEntries FolderEntries::TakePruned()
{
    // The entries leave with the caller, so the index that pointed into them is cleared and the
    // generation bumped; the folder then counts as clean.
    Prune();
    m_bDirty = 0;
    m_index.clear();
    ++m_generation;
    return std::move(m_entries);
}

void FolderEntries::DeleteAbsent()
{
    if (std::all_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->m_bPresent != 0; }))
        return;
    std::erase_if(m_entries, [](const auto& e) { return !e->m_bPresent; });
    m_index.clear();
    ++m_generation;
}

int FolderEntries::IsAllComplete() const
{
    // Absent entries do not count against completeness, and an empty folder is complete.
    return std::all_of(m_entries.begin(), m_entries.end(),
                       [](const auto& e) { return !e->m_bPresent || e->IsComplete() != 0; })
               ? 1
               : 0;
}

void FolderEntries::RebuildIndex()
{
    m_index.clear();
    // The index points into m_entries, so it must be rebuilt after any change to that vector.
    m_index.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        m_index.emplace(entry->m_info.szFileName, entry.get()); // the first of equal names wins
}

int FolderEntries::ScanFolder(std::vector<AnalyseJob>& jobs)
{
    if (!m_pCurrent)
        return 0;
    // Built from the entries as loaded, so each listed name finds its record.
    RebuildIndex();
    const std::string folder = m_pCurrent->GetPath();
    int count = 0;
    m_listed.clear();
    WIN32_FIND_DATA item;
    HANDLE find = FindFirstFile((folder + "*.*").c_str(), &item);
    // When the folder cannot be listed, nothing is queued and m_listed stays empty.
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (std::string name = listedName(item); !name.empty())
            m_listed.push_back(std::move(name));
        if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (item.cFileName[0] == '.')
                continue;
            // Subfolders get entries with file id 0 and no job; each is tied to a tree node, which
            // is added when the tree lacks one.
            PhotoEntry* entry = FindOrAddEntry(item, 0);
            if (!entry)
                continue;
            entry->m_pNode = childFor(m_pCurrent, item.cFileName);
            // Never a refresh here: the tree's items hold the other nodes.
            if (!entry->m_pNode)
                entry->m_pNode = m_pCurrent->AddChild(item.cFileName);
            continue;
        }
        const DWORD type = CQLImageCodec::GetFileType(item.cFileName);
        if (type == QL_FILE_UNKNOWN)
            continue;
        // A link stands for the photo it points to. It is skipped when it cannot be read, does not
        // point to a photo, or has no times or description.
        if (type == QL_FILE_LINK) {
            CQLLinkFile link;
            if (!link.Read((folder + item.cFileName).c_str()))
                continue;
            // Checked before the photo is described, so a dangling date-album link is deleted
            // rather than just skipped.
            if (IsDateAlbumLinkToNothing(folder, link)) {
                ::unlink(link.GetLinkPath());
                m_listed.pop_back(); // gone from the folder now
                continue;
            }
            WIN32_FIND_DATA photo;
            if (CQLImageCodec::GetFileType(link.GetOrgFile()) == QL_FILE_UNKNOWN ||
                !link.GetFileTime(&item.ftCreationTime, &item.ftLastAccessTime, &item.ftLastWriteTime) ||
                !qlwin::DescribeFile(link.GetOrgFile(), &photo))
                continue;
            // Its Properties describe the photo, not the link.
            item.nFileSizeHigh = photo.nFileSizeHigh;
            item.nFileSizeLow = photo.nFileSizeLow;
        }
        PhotoEntry* entry = FindOrAddEntry(item, FileIdOf((folder + item.cFileName).c_str()));
        if (!entry)
            continue;
        // Each job carries the full path, the entry, the current generation and a flag that is 1
        // when the thumbnail is at its first pass. The count and the dirty flag go up with each
        // queued job.
        jobs.push_back({folder + item.cFileName, entry, m_generation, entry->m_info.nThumbState == kThumbFirstPass ? 1 : 0});
        ++count;
        m_bDirty = 1;
    } while (FindNextFile(find, &item));
    FindClose(find);
    // Sorted so that ListingChanged can compare it and NoteRenamed can search it.
    std::sort(m_listed.begin(), m_listed.end());
    return count;
}

bool FolderEntries::ListingChanged() const
{
    if (!m_pCurrent)
        return false;
    std::vector<std::string> listed;
    WIN32_FIND_DATA item;
    HANDLE find = FindFirstFile((m_pCurrent->GetPath() + "*.*").c_str(), &item);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::string name = listedName(item); !name.empty())
                listed.push_back(std::move(name));
        } while (FindNextFile(find, &item));
        FindClose(find);
    }
    std::sort(listed.begin(), listed.end());
    // Uses the same filter and sorted form as ScanFolder kept, so a folder unchanged since the
    // scan gives false.
    return listed != m_listed;
}

void FolderEntries::NoteRenamed(const std::string& from, const std::string& to)
{
    // Applies a rename the album made itself to the stored listing and keeps it sorted, so it is
    // not later taken for an outside change; a name that is not listed is left alone.
    const auto found = std::lower_bound(m_listed.begin(), m_listed.end(), from);
    if (found == m_listed.end() || *found != from)
        return;
    m_listed.erase(found);
    m_listed.insert(std::lower_bound(m_listed.begin(), m_listed.end(), to), to);
}

PhotoEntry* FolderEntries::FindOrAddEntry(const WIN32_FIND_DATA& item, std::uint64_t fileId)
{
    const bool directory = item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // An already indexed name: the entry is marked present and updated instead of added.
    if (const auto found = m_index.find(item.cFileName); found != m_index.end()) {
        PhotoEntry* entry = found->second;
        entry->m_bPresent = 1;
        if (directory)
            return entry;
        // Also when its record is up to date: one written before a link
        // was sized by its photo holds the link's size.
        entry->m_info.nFileSize = static_cast<std::int32_t>(item.nFileSizeLow);
        // Another photo under the name (a rename keeps the last-write time):
        // the record is not its.
        if (fileId && entry->m_info.nFileId && fileId != entry->m_info.nFileId) {
            StartAfresh(*entry, item, fileId);
            return entry;
        }
        // A record from before ids were kept takes it, kept at the next save.
        if (!entry->m_info.nFileId)
            entry->m_info.nFileId = fileId;
        SYSTEMTIME written;
        // The same last-write time means the record is current: it is returned for a job only
        // while its thumbnail is not done, else null and no job is queued. A differing or
        // unconvertible time returns the entry for analysis.
        if (FileTimeToSystemTime(&item.ftLastWriteTime, &written) &&
            std::memcmp(&written, &entry->m_info.stLastWrite, sizeof written) == 0)
            return entry->m_info.nThumbState != kThumbDone ? entry : nullptr;
        return entry;
    }
    auto entry = std::make_unique<PhotoEntry>();
    // A new file whose times cannot be converted is not added at all.
    if (!directory && (!FileTimeToSystemTime(&item.ftCreationTime, &entry->m_info.stDateTaken) ||
                       !FileTimeToSystemTime(&item.ftLastWriteTime, &entry->m_info.stLastWrite)))
        return nullptr;
    copyName(entry->m_info.szFileName, item.cFileName);
    entry->m_info.nFileId = fileId;
    entry->m_info.nFileSize = directory ? 0 : static_cast<std::int32_t>(item.nFileSizeLow);
    entry->m_bPresent = 1;
    entry->m_bFolder = directory ? 1 : 0;
    PhotoEntry* added = entry.get();
    m_entries.push_back(std::move(entry));
    // Indexed at once, so a later listing item with the same name finds this entry.
    m_index.emplace(added->m_info.szFileName, added);
    if (directory)
        BuildFolderPreview(added);
    return added;
}

void FolderEntries::BuildFolderPreview(PhotoEntry* entry)
{
    if (!m_pCurrent || !entry || !entry->m_bFolder || entry->m_thumb.GetAreaByteSize() != 0 ||
        entry->m_info.szFileName[0] == '.')
        return;
    const std::string path = m_pCurrent->GetPath() + entry->m_info.szFileName + "/" + kPropertyFileName;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    CQLImageCodec codec;
    bool created = false;
    // Takes up to four records from the subfolder's property file, in file order. A record that
    // cannot be read or has no thumbnail ends the mosaic; one that cannot be resampled only loses
    // its place.
    for (int k = 0; k < 4; ++k) {
        PhotoEntry record;
        UINT w = 0, h = 0;
        if (!record.Serialize(file, 1))
            break;
        record.m_thumb.GetSize(&w, &h);
        if (w == 0 || h == 0)
            break;
        // Fits the thumbnail in a 40-pixel cell, keeping its aspect: a 160 x 120 thumbnail becomes
        // 40 x 30.
        const int fw = h < w ? kMosaicCell : static_cast<int>(w * kMosaicCell / h);
        const int fh = h < w ? static_cast<int>(h * kMosaicCell / w) : kMosaicCell;
        CQLImage cell;
        if (fw < 1 || fh < 1 || codec.Resample(&record.m_thumb, &cell, fw, fh, 1) != 1)
            continue;
        SharpenThumbnail(&cell);
        // The canvas is made only when a first cell is ready, so a subfolder without usable
        // thumbnails keeps an empty thumb.
        if (!created) {
            if (entry->m_thumb.Create(kMaxThumbSide, kMaxThumbSide) != 0)
                break;
            for (int y = 0; y < kMaxThumbSide; ++y)
                for (int x = 0; x < kMaxThumbSide; ++x)
                    std::memcpy(entry->m_thumb.GetBuffer(x, y), &kMosaicGround, 4);
            created = true;
        }
        // Cells go in a 2 x 2 grid of 45-pixel squares starting at 5 and 50, each cell centred in
        // its square: the 40 x 30 cell goes to 7, 12 at k = 0 and to 52, 12 at k = 1.
        const int x0 = (k % 2 == 0 ? 5 : 50) + (45 - fw) / 2;
        const int y0 = (k < 2 ? 5 : 50) + (45 - fh) / 2;
        pasteAt(entry->m_thumb, cell, x0, y0);
    }
    std::fclose(file);
}

int FolderEntries::RefreshChildren(FolderNode* node)
{
    if (!node)
        return 0;
    const std::string current = m_pCurrent ? m_pCurrent->GetPath() : std::string();
    // Taken before the refresh, which replaces node's children; m_pCurrent may point into them, so
    // it is found again from its remembered path.
    const bool replaced = m_pCurrent && node->IsAncestorOf(current);
    const int result = node->RefreshChildren();
    if (replaced) {
        // Walk down from node by the names left of the current folder's path.
        FolderNode* found = node;
        // A node at "/p/" with current "/p/a/b/" leaves "a/b/": the walk visits "a", then "b",
        // then stops on the empty rest.
        std::string rest = current.substr(node->GetPath().size());
        while (found && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            FolderNode* next = nullptr;
            for (const auto& child : found->m_children)
                if (child->m_name == name)
                    next = child.get();
            if (!next && found != node && found->m_children.empty()) {
                // Below the two levels a refresh scans.
                found->ScanSubfolders(found->GetPath(), 1);
                for (const auto& child : found->m_children)
                    if (child->m_name == name)
                        next = child.get();
            }
            found = next;
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        m_pCurrent = found;
        // A current folder lost in the refresh takes its entries with it; a found one with no
        // child nodes is scanned.
        if (!m_pCurrent)
            FreeEntries();
        else if (m_pCurrent->m_children.empty())
            m_pCurrent->ScanSubfolders(current, 1); // its subfolder entries need nodes
    }
    // Any subfolder entry's node may be one the refresh replaced, so all of them are looked up
    // again.
    RelinkSubfolders();
    return result;
}

void FolderEntries::RelinkSubfolders()
{
    for (const auto& entry : m_entries)
        if (entry->m_bFolder)
            entry->m_pNode = m_pCurrent ? childFor(m_pCurrent, entry->m_info.szFileName) : nullptr;
}

} // namespace shelf
