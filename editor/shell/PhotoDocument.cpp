#include "editor/shell/PhotoDocument.h"

#include "kit/ComplexImageUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

int AsyncUndoHistory::WriteBlock(std::unique_ptr<BYTE[]> data, DWORD length, LONGLONG* offset)
{
    if (!m_writer.IsCreated() && !m_writer.CreateThread()) {
        m_writeError = EAGAIN;
        return 0;
    }
    if (!m_writer.IsOk()) {
        m_writeError = m_writer.GetError();
        return 0;
    }
    if (m_path[0] == '\0') {
        m_writeError = ENAMETOOLONG;
        return 0;
    }
    // The offset is the history's own write position: the file itself may
    // still be waiting for earlier blocks.
    *offset = m_writePos;
    if (!m_writer.QueueWrite(std::move(data), length, m_path, *offset))
        return 0;
    m_writePos += length;
    return 1;
}

namespace {

// The path from the root, through symbolic links; as given when it cannot be followed.
std::string WholePath(const char* path)
{
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? std::string(path) : whole.string();
}

}  // namespace

FileIdentity FileIdentity::Of(const char* path)
{
    FileIdentity file;
    struct stat st {};
    if (!path || !path[0] || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return file;
    file.path = path;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.size = st.st_size;
    file.modified = st.st_mtim;
    return file;
}

bool FileIdentity::Same(const FileIdentity& other) const
{
    return Known() && other.Known() && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool FileIdentity::NamedBy(const char* other) const
{
    if (!Known() || !other || !other[0])
        return false;
    if (WholePath(other) == WholePath(path.c_str()))
        return true;
    const FileIdentity there = Of(other);
    return there.Known() && there.device == device && there.inode == inode;
}

CPhotoDocument::CPhotoDocument() = default;

CPhotoDocument::~CPhotoDocument()
{
    Clear();
}

void CPhotoDocument::Clear()
{
    delete m_kit;
    m_kit = nullptr;
    m_state = 0;
    m_history.Reset();
    m_image.Free();
    m_ownAlpha = FALSE;
    m_history.m_keepAlpha = FALSE;
    m_path[0] = '\0';
    m_fileSize = 0;
    m_file = {};
    m_developedFrom = {};
}

BOOL CPhotoDocument::IsOwnFile(const char* path) const
{
    // Only while the photo still is that file: a photo given a new path, or
    // none, has no file the editor read.
    return m_file.path == m_path && m_file.NamedBy(path);
}

CPhotoDocument::FileChange CPhotoDocument::GetFileChange() const
{
    const FileIdentity now = FileIdentity::Of(m_file.path.c_str());
    if (!now.Known())
        return kFileGone;
    return now.Same(m_file) ? kFileAsRemembered : kFileChanged;
}

void CPhotoDocument::TakeOwnAlpha()
{
    m_ownAlpha = m_image.HasOwnAlpha() ? TRUE : FALSE;
    m_history.m_keepAlpha = m_ownAlpha;
}

const CQLImage& CPhotoDocument::ImageToSave()
{
    // Edits replace the image with results of their own: the photo's mark
    // is the document's.
    m_image.SetOwnAlpha(m_ownAlpha != FALSE);
    return m_image;
}

ExifInfo& CPhotoDocument::ExifToSave()
{
    m_exif.SetTurns(m_history.GetTurns());
    return m_exif;
}

const char* CPhotoDocument::GetFileTitle(char* out) const
{
    const char* slash = std::strrchr(m_path, '/');
    const char* name = slash ? slash + 1 : m_path;
    const char* dot = std::strchr(name, '.');
    const char* end = dot ? dot : name + std::strlen(name);
    const std::size_t n = static_cast<std::size_t>(end - name);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return end;
}
