// Exiv2's access to a photo file, with the whole-file view that its TIFF
// reader (and the RAW readers built on it) asks for read into memory rather
// than mapped: a mapped file cut short by another program while it is parsed
// would end this one on the next page touched. What is read is a snapshot;
// a file cut short meanwhile is parsed as the bytes that were there.
#pragma once

#include "imagecore/ImageLimits.h"
#include "platform/win/FileOps.h"

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qlgdiplus {

class ReadingFileIo final : public Exiv2::FileIo {
public:
    explicit ReadingFileIo(const std::string& path) : Exiv2::FileIo(path) {}

    Exiv2::byte* mmap(bool isWriteable = false) override
    {
        if (isWriteable)
            throw Exiv2::Error(Exiv2::kerCallFailed, path(), "read only", "mmap");
        m_bytes.clear();
        m_mapped = false;
        // Read, a view is held whole: no larger than the largest picture a
        // reader may hold, as a padded file would otherwise fill memory.
        if (Exiv2::FileIo::size() > imagecore::DecodeByteLimit())
            throw std::bad_alloc();
        const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            throw Exiv2::Error(Exiv2::kerCallFailed, path(), std::strerror(errno), "open");
        qlwin::OpenedForReading(path().c_str());
        m_bytes.resize(Exiv2::FileIo::size());
        m_bytes.resize(qlwin::ReadFully(fd, m_bytes.data(), m_bytes.size(), 0));
        ::close(fd);
        m_bytes.push_back(0); // a byte to point at when the file is empty; not counted
        m_mapped = true;
        return m_bytes.data();
    }

    int munmap() override
    {
        std::vector<Exiv2::byte>().swap(m_bytes);
        m_mapped = false;
        return 0;
    }

    // While viewed, the bytes of the view: the file may have changed since.
    size_t size() const override { return m_mapped ? m_bytes.size() - 1 : Exiv2::FileIo::size(); }

private:
    std::vector<Exiv2::byte> m_bytes;
    bool m_mapped = false;
};

// Exiv2::ImageFactory::open(path), through ReadingFileIo.
inline Exiv2::Image::AutoPtr OpenReading(const std::string& path)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new ReadingFileIo(path)));
    if (!image.get())
        throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, path);
    return image;
}

} // namespace qlgdiplus
