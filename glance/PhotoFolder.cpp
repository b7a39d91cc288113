#include "glance/PhotoFolder.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileFind.h"

#include <algorithm>
#include <strings.h>

#include <sys/stat.h>

namespace glance {

namespace {

bool DecodeWithCodec(const std::string& path, CQLImage* image)
{
    CQLImageCodec codec;
    return codec.LoadFile(path.c_str(), image) != 0;
}

// When the folder's list of names last changed (zero when it is not there),
// taken before it is listed. Racy when that is under 2 s ago: a change in
// the same tick of the file system's clock would leave the time as it is.
std::timespec ChangeTime(const std::string& folder, bool* racy)
{
    struct stat st {};
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    *racy = true;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return {};
    *racy = st.st_mtim.tv_sec + 2 > now.tv_sec;
    return st.st_mtim;
}

bool SameTime(const std::timespec& a, const std::timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool ByName(const glance::PhotoRecord& a, const std::string& name)
{
    return ::strcasecmp(a.name.c_str(), name.c_str()) < 0;
}

} // namespace

PhotoFolder::PhotoFolder(Decoder decoder, std::size_t neighbourBytes)
    : m_decoder(decoder ? std::move(decoder) : Decoder(DecodeWithCodec)), m_neighbourBytes(neighbourBytes)
{
}

int PhotoFolder::ListFolder(const std::string& path, const std::string& keep, std::string* folder,
                            std::vector<PhotoRecord>* records)
{
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    records->clear();
    WIN32_FIND_DATA data;
    HANDLE find = ::FindFirstFile((*folder + "*.*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            if (CQLImageCodec::GetFileType(data.cFileName) == 10 && ::strcasecmp(data.cFileName, keep.c_str()) != 0)
                continue;
            records->push_back({data.cFileName, {}});
        } while (::FindNextFile(find, &data));
        ::FindClose(find);
    }
    std::sort(records->begin(), records->end(), [](const PhotoRecord& a, const PhotoRecord& b) {
        return ::strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    int index = -1;
    for (size_t i = 0; i < records->size(); ++i) {
        const PhotoRecord& r = (*records)[i];
        if (::strcasecmp(r.name.c_str(), fileName.c_str()) == 0
            || (!r.shortName.empty() && ::strcasecmp(r.shortName.c_str(), fileName.c_str()) == 0))
            index = static_cast<int>(i);
    }
    return index;
}

bool PhotoFolder::FileStamp::operator==(const FileStamp& o) const
{
    return there == o.there && device == o.device && inode == o.inode && size == o.size &&
           SameTime(modified, o.modified) && SameTime(changed, o.changed);
}

// The change time too: it moves with every write, even one whose
// modification time is put back.
PhotoFolder::FileStamp PhotoFolder::StampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::string PhotoFolder::PathOf(int index) const
{
    std::lock_guard lock(m_lock);
    return m_folder + m_records[static_cast<size_t>(index)].name;
}

// Empties the slot, decodes outside the lock, then puts the photo into the
// slot under it; a photo that fails leaves an empty image. The file is
// stamped before it is read, so a change during the read is seen later.
// Once stopped, nothing is decoded.
void PhotoFolder::LoadInto(int index, Slot* slot)
{
    {
        std::lock_guard lock(m_lock);
        slot->photo.reset(); // never two photos for one slot
    }
    if (m_stopped)
        return;
    const std::string path = PathOf(index);
    const FileStamp read = StampOf(path);
    auto decoded = std::make_shared<CQLImage>();
    m_decoding = true;
    if (!m_decoder(path, decoded.get()))
        decoded->Free();
    m_decoding = false;
    std::lock_guard lock(m_lock);
    *slot = {std::move(decoded), read};
}

void PhotoFolder::Refresh(int index)
{
    if (!m_cur.photo || StampOf(PathOf(index)) != m_cur.read)
        LoadInto(index, &m_cur);
}

bool PhotoFolder::CurrentChanged() const
{
    std::string path;
    FileStamp read;
    {
        std::lock_guard lock(m_lock);
        // Not read yet: the read under way shows the file as it is.
        if (m_records.empty() || !m_cur.photo)
            return false;
        path = m_folder + m_records[static_cast<size_t>(m_index)].name;
        read = m_cur.read;
    }
    return !(StampOf(path) == read);
}

bool PhotoFolder::Recheck(const Notify& notify)
{
    if (!CurrentChanged())
        return false;
    LoadInto(Index(), &m_cur);
    notify();
    return true;
}

namespace {

std::size_t BytesOf(const PhotoFolder::Photo& photo) { return photo ? photo->GetAreaByteSize() : 0; }

} // namespace

// Whether held and the photo of record index, by its header, fit in the
// neighbours' room together.
bool PhotoFolder::Fit(const Photo& held, int index) const
{
    int w = 0, h = 0;
    CQLImageCodec::GetFileShape(PathOf(index).c_str(), &w, &h);
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    return BytesOf(held) + bytes <= m_neighbourBytes && bytes <= m_neighbourBytes;
}

// Reads record index into ahead. With two photos behind is the same record
// and is shared; else behind is given up first when both would not fit.
void PhotoFolder::ReadAhead(int index, Slot* ahead, Slot* behind, int behindIndex)
{
    {
        std::lock_guard lock(m_lock);
        ahead->photo.reset();
        if (index == behindIndex && behind->photo) {
            *ahead = *behind;
            return;
        }
    }
    if (behind->photo && !Fit(behind->photo, index)) {
        std::lock_guard lock(m_lock);
        behind->photo.reset();
    }
    LoadInto(index, ahead);
}

void PhotoFolder::Open(const std::string& path, const Notify& notify)
{
    const size_t slash = path.rfind('/');
    // Taken before the listing, so a change while it runs is seen at the next step.
    bool racy = true;
    const std::timespec listed =
        ChangeTime(slash == std::string::npos ? std::string() : path.substr(0, slash + 1), &racy);
    // The photo asked for is shown whatever its extension, and one that is
    // not there is listed too, to say why it cannot be shown: never another
    // photo in its place. A folder is no photo.
    const std::string asked = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder;
    std::vector<PhotoRecord> records;
    int index = ListFolder(path, asked, &folder, &records);
    struct stat st {};
    if (index < 0 && !asked.empty() && !(::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        const auto at = std::lower_bound(records.begin(), records.end(), asked, ByName);
        index = static_cast<int>(at - records.begin());
        records.insert(at, {asked, {}});
    }
    index = std::max(index, 0);
    int n;
    {
        std::lock_guard lock(m_lock);
        m_asked = asked;
        m_folder = std::move(folder);
        m_records = std::move(records);
        m_index = index;
        m_listed = listed;
        m_racy = racy;
        n = static_cast<int>(m_records.size());
        m_prev = {};
        m_cur = {};
        m_next = {};
    }
    LoadAround(index, n, notify);
}

void PhotoFolder::LoadAround(int index, int n, const Notify& notify)
{
    if (n > 0)
        LoadInto(index, &m_cur);
    notify();
    if (n > 1) {
        const int next = (index + 1) % n, prev = (index - 1 + n) % n;
        LoadInto(next, &m_next);
        if (prev == next) {
            std::lock_guard lock(m_lock);
            m_prev = m_next;
        } else if (Fit(m_next.photo, prev)) {
            LoadInto(prev, &m_prev);
        }
    }
}

bool PhotoFolder::Relisted(int step, const Notify& notify)
{
    std::string folder, shown, ahead, asked;
    std::timespec listed;
    bool racy;
    {
        std::lock_guard lock(m_lock);
        folder = m_folder;
        asked = m_asked;
        listed = m_listed;
        racy = m_racy;
        const int n = static_cast<int>(m_records.size());
        if (n > 0)
            shown = m_records[static_cast<size_t>(m_index)].name;
        if (n > 1)
            ahead = folder + m_records[static_cast<size_t>((m_index + step + n) % n)].name;
    }
    struct stat st {};
    bool racyNow = true;
    const std::timespec changed = ChangeTime(folder, &racyNow);
    if (!racy && SameTime(changed, listed) && (ahead.empty() || ::stat(ahead.c_str(), &st) == 0))
        return false;
    listed = changed;
    racy = racyNow;
    std::vector<PhotoRecord> records;
    ListFolder(folder + shown, asked, &folder, &records);
    {
        // The same photos: the step goes on with the photos read ahead.
        std::lock_guard lock(m_lock);
        m_listed = listed;
        m_racy = racy;
        if (std::equal(records.begin(), records.end(), m_records.begin(), m_records.end(),
                       [](const PhotoRecord& a, const PhotoRecord& b) { return a.name == b.name; }))
            return false;
    }
    // From where the shown photo is, or would be were it still there.
    const int n = static_cast<int>(records.size());
    const auto at = std::lower_bound(records.begin(), records.end(), shown, ByName);
    const int pos = static_cast<int>(at - records.begin());
    const bool there = at != records.end() && ::strcasecmp(at->name.c_str(), shown.c_str()) == 0;
    int index = 0;
    if (n > 0)
        index = step > 0 ? (there ? pos + 1 : pos) % n : (pos - 1 + n) % n;
    {
        std::lock_guard lock(m_lock);
        m_records = std::move(records);
        m_index = index;
        m_prev = {};
        m_cur = {};
        m_next = {};
    }
    LoadAround(index, n, notify);
    return true;
}

void PhotoFolder::Next(const Notify& notify)
{
    if (Relisted(+1, notify))
        return;
    int index, n;
    {
        std::lock_guard lock(m_lock);
        n = static_cast<int>(m_records.size());
        if (n < 2)
            return;
        m_index = (m_index + 1) % n;
        index = m_index;
        std::swap(m_prev, m_cur); // previous := old current
        std::swap(m_cur, m_next); // current := old next, next := old previous
        m_next = {};              // read again below
    }
    Refresh(index);
    notify();
    ReadAhead((index + 1) % n, &m_next, &m_prev, (index - 1 + n) % n);
}

void PhotoFolder::Previous(const Notify& notify)
{
    if (Relisted(-1, notify))
        return;
    int index, n;
    {
        std::lock_guard lock(m_lock);
        n = static_cast<int>(m_records.size());
        if (n < 2)
            return;
        m_index = (m_index - 1 + n) % n;
        index = m_index;
        std::swap(m_next, m_cur); // next := old current
        std::swap(m_cur, m_prev); // current := old previous, previous := old next
        m_prev = {};              // read again below
    }
    Refresh(index);
    notify();
    ReadAhead((index - 1 + n) % n, &m_prev, &m_next, (index + 1) % n);
}

PhotoFolder::Photo PhotoFolder::Current() const
{
    static const Photo kNone = std::make_shared<const CQLImage>();
    std::lock_guard lock(m_lock);
    return m_cur.photo ? m_cur.photo : kNone;
}

std::size_t PhotoFolder::HeldBytes() const
{
    std::lock_guard lock(m_lock);
    std::size_t bytes = BytesOf(m_cur.photo);
    if (m_next.photo != m_cur.photo)
        bytes += BytesOf(m_next.photo);
    if (m_prev.photo != m_cur.photo && m_prev.photo != m_next.photo)
        bytes += BytesOf(m_prev.photo);
    return bytes;
}

std::string PhotoFolder::CurrentName() const
{
    std::lock_guard lock(m_lock);
    return m_records.empty() ? std::string() : m_records[static_cast<size_t>(m_index)].name;
}

std::string PhotoFolder::Folder() const
{
    std::lock_guard lock(m_lock);
    return m_folder;
}

bool PhotoFolder::CanStep() const
{
    std::lock_guard lock(m_lock);
    return m_records.size() > 1;
}

int PhotoFolder::Index() const
{
    std::lock_guard lock(m_lock);
    return m_index;
}

std::vector<PhotoRecord> PhotoFolder::Records() const
{
    std::lock_guard lock(m_lock);
    return m_records;
}

} // namespace glance
