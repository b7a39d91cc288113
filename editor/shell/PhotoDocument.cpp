#include "editor/shell/PhotoDocument.h"

#include "kit/ComplexImageUtils.h"

#include <cerrno>
#include <cstring>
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
