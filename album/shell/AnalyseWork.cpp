/*
 * Does a job's work that needs no lock. MakeThumbnail decodes a thumbnail, lays transparency onto
 * white, builds a tone histogram and sharpens, or leaves a grey placeholder on failure.
 * ReadPhotoInfo collects the file's times, stamp, id and EXIF, following a link to its photo.
 * ApplyPhotoInfo later copies that into an entry's record and, through SecondPassDue, reports
 * whether an exact pass is still due.
 */
#include "album/shell/AnalyseWork.h"

#include "album/shell/FolderEntries.h"
#include "imagecore/AlphaStrip.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileFind.h"
#include "platform/win/Timing.h"

#include <algorithm>
#include <cstring>

namespace shelf {
namespace {

constexpr BYTE kPlaceholderGrey = 128;

// A failed Create leaves the image as it is.
void makePlaceholder(CQLImage& thumb)
{
    if (thumb.Create(kThumbSize, kThumbSize) != 0)
        return;
    BYTE* p = thumb.GetBuffer(0, 0);
    for (int i = 0; i < kThumbSize * kThumbSize; ++i, p += 4)
        p[0] = p[1] = p[2] = kPlaceholderGrey, p[3] = 255;
}

// A missing time or a failed conversion gives the current time instead.
SYSTEMTIME systemTimeOf(const FILETIME* time)
{
    SYSTEMTIME system{};
    if (!time || !FileTimeToSystemTime(time, &system))
        GetSystemTime(&system);
    return system;
}

FileStamp stampOf(const WIN32_FIND_DATA* data)
{
    if (!data)
        return {};
    // A missing file gives a default stamp.
    return {std::uint64_t{data->ftLastWriteTime.dwHighDateTime} << 32 | data->ftLastWriteTime.dwLowDateTime,
            std::uint64_t{data->nFileSizeHigh} << 32 | data->nFileSizeLow};
}

float firstPositive(double a, double b)
{
    // For example (0, 0.004) gives 0.004f; two non-positive values give 0.
    return a > 0 ? static_cast<float>(a) : b > 0 ? static_cast<float>(b) : 0.0f;
}

bool hasExposureData(const ExifFields& f)
{
    return firstPositive(f.shutterSpeed, f.exposureTime) > 0 || firstPositive(f.fNumber, f.aperture) > 0;
}

} // namespace

void ComputeToneHistogram(const CQLImage& thumb, BYTE out[256])
{
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    std::uint32_t bins[256] = {};
    std::uint32_t fullest = 0;
    const BYTE* p = w && h ? thumb.GetBuffer(0, 0) : nullptr;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i, p += 4) {
        // Channels 1, 2 and 0 weigh 6:3:1, so (0, 200, 100) gives 150; each pixel also feeds both
        // neighbouring bins.
        const int t = (6 * p[1] + 3 * p[2] + p[0]) / 10;
        fullest = std::max(fullest, ++bins[t]);
        if (t > 0)
            ++bins[t - 1];
        if (t < 255)
            ++bins[t + 1];
    }
    // The scale is capped at 1/32 of the pixels: for 128×128 the cap is 512, so a bin of 256
    // becomes 128.
    std::uint32_t c = std::min<std::uint32_t>(fullest, w * h / 32);
    if (c == 0)
        c = 1;
    for (int i = 0; i < 256; ++i) {
        std::uint64_t v = std::uint64_t{bins[i]} * 256 / c;
        if (v > 255)
            v = 255;
        if (v == 0 && bins[0] != 0)
            v = 1;
        out[i] = static_cast<BYTE>(v);
    }
}

void MakeThumbnail(CQLImageCodec& codec, const char* path, int mode, ThumbnailResult& out)
{
    out.made = false;
    out.width = out.height = 0;
    if (!codec.CreateThumbnail(path, &out.thumb, kThumbSize, &out.width, &out.height, mode)) {
        makePlaceholder(out.thumb);
        return;
    }
    out.made = true;
    // The record keeps the thumbnail without alpha: a picture with
    // transparency of its own is laid onto white, never showing the colours
    // kept under its transparent pixels.
    if (imagecore::HasAlphaToBlend(out.thumb))
        imagecore::AlphaStrip(out.thumb, RGB(255, 255, 255));
    // The histogram is taken before sharpening.
    ComputeToneHistogram(out.thumb, out.histogram);
    SharpenThumbnail(&out.thumb);
}

FileStamp StampOf(const char* path)
{
    WIN32_FIND_DATA data;
    return stampOf(qlwin::DescribeFile(path, &data) ? &data : nullptr);
}

void ReadPhotoInfo(const char* path, PhotoInfoResult& out)
{
    // A link that fails to read returns with only the file's times, stamp and id.
    out = PhotoInfoResult{};
    WIN32_FIND_DATA data;
    const bool found = qlwin::DescribeFile(path, &data);
    out.lastWrite = systemTimeOf(found ? &data.ftLastWriteTime : nullptr);
    out.created = systemTimeOf(found ? &data.ftCreationTime : nullptr);
    out.stamp = stampOf(found ? &data : nullptr);
    out.fileId = FileIdOf(path);
    DWORD type = CQLImageCodec::GetFileType(path);
    std::string source = path;
    if (type == QL_FILE_LINK) {
        CQLLinkFile link;
        if (!link.Read(path))
            return;
        out.isLink = true;
        source = link.GetOrgFile();
        // The times the album lists for a link are its photo's.
        FILETIME created;
        if (link.GetFileTime(&created, nullptr, nullptr))
            out.created = systemTimeOf(&created);
        type = CQLImageCodec::GetFileType(source.c_str());
    }
    // A link without EXIF keeps the entry's stored write time.
    out.storeTime = !out.isLink;
    if (type != QL_FILE_JPEG && type != QL_FILE_TIFF)
        return;
    ExifInfo exif;
    if (!exif.ReadItemsFromFile(source.c_str()))
        return;
    out.haveExif = true;
    out.storeTime = true;
    out.fields = exif.GetFields();
}

bool SecondPassDue(const PhotoInfoResult& info, const SYSTEMTIME& stored)
{
    return info.haveExif && hasExposureData(info.fields) &&
           std::memcmp(&stored, &info.lastWrite, sizeof info.lastWrite) != 0;
}

bool ApplyPhotoInfo(const PhotoInfoResult& info, PhotoFileInfo& entry)
{
    if (info.fileId)
        entry.nFileId = info.fileId;
    if (!info.haveExif) {
        if (info.storeTime)
            entry.stLastWrite = info.lastWrite;
        return false;
    }
    const ExifFields& f = info.fields;
    const std::size_t n = std::min(std::strlen(f.model), sizeof entry.szModel - 1);
    std::memset(entry.szModel, 0, sizeof entry.szModel);
    std::memcpy(entry.szModel, f.model, n);
    entry.fExposureTime = firstPositive(f.shutterSpeed, f.exposureTime);
    entry.fFNumber = firstPositive(f.fNumber, f.aperture);
    entry.fSubjectDistance = static_cast<float>(f.subjectDistance);
    entry.wFlash = static_cast<WORD>(f.flash);
    entry.fFocalLength = static_cast<float>(f.focalLength);
    entry.fExposureBias = static_cast<float>(f.exposureBias);
    // Checked before stLastWrite is replaced; afterwards the times would always match.
    const bool due = SecondPassDue(info, entry.stLastWrite);
    entry.stLastWrite = info.lastWrite;
    // A date another program made unreadable leaves the file's own, as for
    // a photo that never had one, not the date it had.
    const SYSTEMTIME taken = f.dateTime[0] ? ParseExifDateTime(f.dateTime) : SYSTEMTIME{};
    // A year of 0 (no date or an unreadable one) falls back to the creation time.
    entry.stDateTaken = taken.wYear != 0 ? taken : info.created;
    entry.wISO = static_cast<WORD>(f.isoSpeed);
    return due;
}

} // namespace shelf
