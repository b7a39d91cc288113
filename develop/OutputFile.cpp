#include "develop/OutputFile.h"

#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/raw/RawDevelop.h"
#include "platform/raw/RawParser.h"
#include "platform/win/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace develop {

namespace {

bool Encode(const CQLImage& image, bool jpeg, int quality, std::string& bytes)
{
    bytes.clear();
    CQLImageCodec codec;
    if (!jpeg)
        return codec.SaveToTiffMem(bytes, &image) != 0;
    BYTE* encoded = nullptr;
    DWORD length = 0;
    if (!codec.SaveToJpegMem(&encoded, &length, &image, quality))
        return false;
    bytes.assign(reinterpret_cast<const char*>(encoded), length);
    delete[] encoded;
    return true;
}

} // namespace

bool EncodeDeveloped(const CQLImage& image, bool jpeg, int quality, std::string& bytes)
{
    if (!Encode(image, jpeg, quality, bytes))
        return false;
    // A file without shooting data is still the photo.
    CRawParser parser;
    if (jpeg)
        parser.AddExifToJpeg(bytes);
    else
        parser.AddExifToTiff(bytes);
    return true;
}

bool EncodeDeveloped(const CQLImage& image, bool jpeg, int quality, const RawShootingData& shot, std::string& bytes)
{
    if (!Encode(image, jpeg, quality, bytes))
        return false;
    AddRawShootingData(bytes, jpeg, shot);
    return true;
}

bool WriteDeveloped(const std::string& path, const CQLImage& image, bool jpeg, int quality, std::string* reason)
{
    std::string bytes;
    if (!EncodeDeveloped(image, jpeg, quality, bytes)) {
        if (reason)
            *reason = "the photo could not be encoded";
        return false;
    }
    errno = 0;
    if (qlwin::ReplaceFileContents(path, bytes))
        return true;
    if (reason)
        *reason = SystemReason(errno ? errno : EIO);
    return false;
}

std::string SystemReason(int error) { return std::strerror(error); }

std::string ReadProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "The file does not exist" : SystemReason(errno);
    if (S_ISDIR(st.st_mode))
        return SystemReason(EISDIR);
    if (!S_ISREG(st.st_mode))
        return kNotRegularFile;
    // O_NONBLOCK: a FIFO put in the file's place meanwhile must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return SystemReason(errno);
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? std::string() : kNotRegularFile;
}

namespace {

// The file begins as a TIFF does, as most RAW files do.
bool LeadsLikeTiff(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[4] = {};
    const bool whole = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    return whole && (!std::memcmp(head, "II*\0", 4) || !std::memcmp(head, "MM\0*", 4) ||
                    !std::memcmp(head, "II+\0", 4) || !std::memcmp(head, "MM\0+", 4));
}

} // namespace

std::string RawLoadProblem(const std::string& path)
{
    int error = 0;
    const int failure = CQLImageCodec::GetLoadFailure(path.c_str(), &error);
    if (failure == QL_LOAD_EMPTY)
        return CQLImageCodec::LoadFailureText(failure, error);
    if (failure != QL_LOAD_DAMAGED && failure != QL_LOAD_TOO_BIG)
        return {};
    // A RAW whose kind the library knows, or a TIFF inside under a RAW's
    // name, that did not load is damaged or cut short; anything else under
    // such a name is no RAW at all.
    const char* file = path.c_str();
    if (IsRawFile(file) || (CQLImageCodec::GetFileType(file) == QL_FILE_RAW && LeadsLikeTiff(path)))
        return CQLImageCodec::LoadFailureText(failure, error);
    return {};
}

} // namespace develop
