/*
 * Packs and unpacks the records of a folder's property file. Each record is a little-endian length
 * word, then a 664-byte information block at fixed offsets, then a thumbnail block holding width,
 * height, packed size and a zlib stream of RGB555 pixels. Decode and readThumbBlock check what
 * they read, and DecodeRecord refuses a record when any check fails. Loading reads the whole file,
 * finds the record bounds serially from the length words, decodes the records in parallel, and
 * keeps them in file order up to the first refusal. Saving encodes the records in parallel, joins
 * them in order, and replaces the file in one step.
 */
#include "album/shell/PhotoEntry.h"

#include "imagecore/ParallelFor.h"
#include "platform/win/FileReplace.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace shelf {
namespace {

// Offsets within the 664-byte block.
enum : int {
    // Fields follow one another except for padding at bytes 378–379, 647 and 653–655, which Encode
    // leaves at zero. The file id fills the last eight bytes (656 + 8 = 664).
    kOffName = 0,
    kOffDateTaken = 256,
    kOffLastWrite = 272,
    kOffWidth = 288,
    kOffHeight = 292,
    kOffFileSize = 296,
    kOffModel = 300,
    kOffExposureTime = 364,
    kOffFNumber = 368,
    kOffSubjectDistance = 372,
    kOffFlash = 376,
    kOffFocalLength = 380,
    kOffExposureBias = 384,
    kOffIso = 388,
    kOffHistogram = 390,
    kOffState = 646,
    kOffMarker = 648,
    kOffVersion = 652,
    kOffFileId = 656,
};

// Low byte first. The get and put helpers below all use little-endian order.
void put16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void put32(BYTE* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
// The float's bit pattern is copied unchanged, so every value, NaN included, round-trips exactly.
void putFloat(BYTE* p, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(p, v);
}
WORD get16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
std::uint32_t get32(const BYTE* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void put64(BYTE* p, std::uint64_t v)
{
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t get64(const BYTE* p) { return std::uint64_t{get32(p)} | std::uint64_t{get32(p + 4)} << 32; }
float getFloat(const BYTE* p)
{
    const std::uint32_t v = get32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Eight WORDs in SYSTEMTIME field order make 16 bytes, which matches the 256→272 and 272→288
// spacing.
void putTime(BYTE* p, const SYSTEMTIME& t)
{
    const WORD fields[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        put16(p + 2 * i, fields[i]);
}
SYSTEMTIME getTime(const BYTE* p)
{
    return {get16(p), get16(p + 2), get16(p + 4), get16(p + 6),
            get16(p + 8), get16(p + 10), get16(p + 12), get16(p + 14)};
}

// All N bytes are copied and the last is forced to NUL, so a 256-byte name with no terminator
// loses its final character.
template <std::size_t N>
void getText(char (&text)[N], const BYTE* p)
{
    std::memcpy(text, p, N);
    text[N - 1] = '\0';
}

// Zero always passes. Otherwise the value must lie in [low, high], and NaN fails both tests.
bool zeroOrWithin(float v, float low, float high) { return v == 0 || (v >= low && v <= high); }

// Thumbnail block: w, h, then n and the zlib stream of RGB555 pixels. Empty
// when the pixels cannot be packed, so a record is never written that a
// reader would refuse.
void appendThumbBlock(std::string& out, const CQLImage& thumb)
{
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    BYTE head[12];
    // An empty thumbnail is written as just width and height of 0 (8 bytes), which ReadThumbFrame
    // reads as "no thumbnail".
    if (w == 0 || h == 0) {
        put32(head, 0);
        put32(head + 4, 0);
        out.append(reinterpret_cast<const char*>(head), 8);
        return;
    }
    // Nothing is appended, and the zero-byte block reads back as a record with no thumbnail.
    if (w > kMaxThumbSide || h > kMaxThumbSide)
        return;
    std::vector<BYTE> packed(std::size_t{w} * h * 2);
    const BYTE* px = thumb.GetBuffer(0, 0);
    // Source pixels are 4 bytes (B, G, R, A). The top five bits of R, G and B go to bits 10–14,
    // 5–9 and 0–4. For example, B=255, G=128, R=0 gives 31 | 16<<5 = 543.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i, px += 4) {
        const WORD v = static_cast<WORD>((px[2] >> 3) << 10 | (px[1] >> 3) << 5 | (px[0] >> 3));
        put16(&packed[2 * i], v);
    }
    // Sized so a full record fits its limit: 30918 − 664 − 12 = 30242 bytes. A stream that needs
    // more makes compress fail, and the thumbnail is dropped.
    std::vector<BYTE> stream(kMaxRecordLength - kPhotoFileInfoSize - 12);
    uLongf n = stream.size();
    if (compress(stream.data(), &n, packed.data(), packed.size()) != Z_OK)
        return;
    put32(head, w);
    put32(head + 4, h);
    // The header is written only after compression has succeeded, so n is the real stream size.
    put32(head + 8, static_cast<std::uint32_t>(n));
    out.append(reinterpret_cast<const char*>(head), 12);
    out.append(reinterpret_cast<const char*>(stream.data()), n);
}

// The bytes after the information block; false refuses the record.
bool readThumbBlock(const BYTE* p, std::size_t size, CQLImage& thumb)
{
    // Freed first, so a refused record or one with no thumbnail leaves the image empty.
    thumb.Free();
    ThumbFrame frame;
    if (!ReadThumbFrame(p, size, frame))
        return false;
    const std::uint32_t w = frame.width, h = frame.height;
    if (w == 0)
        return true;
    const std::size_t expected = std::size_t{w} * h * 2;
    std::vector<BYTE> packed(expected);
    uLongf got = expected;
    // The stream must unpack to exactly width × height × 2 bytes, otherwise the record is refused.
    if (uncompress(packed.data(), &got, p + 12, frame.packedSize) != Z_OK || got != expected)
        return false;
    if (thumb.Create(w, h) != 0)
        return false;
    BYTE* px = thumb.GetBuffer(0, 0);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i, px += 4) {
        const WORD v = get16(&packed[2 * i]);
        // Each 5-bit channel is shifted into the top of a byte. For example, 543 gives
        // B=31<<3=248, G=(543>>2)&0xF8=128, R=0, with alpha 255.
        px[0] = static_cast<BYTE>((v & 0x1F) << 3);
        px[1] = static_cast<BYTE>((v >> 2) & 0xF8);
        px[2] = static_cast<BYTE>((v >> 7) & 0xF8);
        px[3] = 255;
    }
    return true;
}

} // namespace

bool ReadThumbFrame(const BYTE* p, std::size_t size, ThumbFrame& frame)
{
    // Cleared first, so every "no thumbnail" return leaves width 0.
    frame = ThumbFrame{};
    // Zero bytes is the writer's "could not pack" case and counts as no thumbnail.
    if (size == 0)
        return true;
    if (size < 8)
        return false;
    const std::uint32_t w = get32(p), h = get32(p + 4);
    // A zero width or height means no thumbnail, and any remaining bytes are ignored.
    if (w == 0 || h == 0)
        return true;
    // size ≥ 12 is tested before size − 12 is formed, so the subtraction cannot wrap. Bytes after
    // the packed stream are tolerated.
    if (w > kMaxThumbSide || h > kMaxThumbSide || size < 12 || get32(p + 8) > size - 12)
        return false;
    frame = {w, h, get32(p + 8)};
    return true;
}

void PhotoFileInfo::Encode(BYTE out[kPhotoFileInfoSize]) const
{
    // Zeroing first gives the padding bytes and the unused text tails fixed values.
    std::memset(out, 0, kPhotoFileInfoSize);
    std::memcpy(out + kOffName, szFileName, sizeof szFileName);
    putTime(out + kOffDateTaken, stDateTaken);
    putTime(out + kOffLastWrite, stLastWrite);
    put32(out + kOffWidth, static_cast<std::uint32_t>(nWidth));
    put32(out + kOffHeight, static_cast<std::uint32_t>(nHeight));
    put32(out + kOffFileSize, static_cast<std::uint32_t>(nFileSize));
    std::memcpy(out + kOffModel, szModel, sizeof szModel);
    putFloat(out + kOffExposureTime, fExposureTime);
    putFloat(out + kOffFNumber, fFNumber);
    putFloat(out + kOffSubjectDistance, fSubjectDistance);
    put16(out + kOffFlash, wFlash);
    putFloat(out + kOffFocalLength, fFocalLength);
    putFloat(out + kOffExposureBias, fExposureBias);
    put16(out + kOffIso, wISO);
    std::memcpy(out + kOffHistogram, histogram, sizeof histogram);
    out[kOffState] = nThumbState;
    put32(out + kOffMarker, dwMarker);
    out[kOffVersion] = nVersion;
    put64(out + kOffFileId, nFileId);
}

bool PhotoFileInfo::Decode(const BYTE in[kPhotoFileInfoSize])
{
    // Every field is read before any check is made.
    getText(szFileName, in + kOffName);
    stDateTaken = getTime(in + kOffDateTaken);
    stLastWrite = getTime(in + kOffLastWrite);
    nWidth = static_cast<std::int32_t>(get32(in + kOffWidth));
    nHeight = static_cast<std::int32_t>(get32(in + kOffHeight));
    nFileSize = static_cast<std::int32_t>(get32(in + kOffFileSize));
    getText(szModel, in + kOffModel);
    fExposureTime = getFloat(in + kOffExposureTime);
    fFNumber = getFloat(in + kOffFNumber);
    fSubjectDistance = getFloat(in + kOffSubjectDistance);
    wFlash = get16(in + kOffFlash);
    fFocalLength = getFloat(in + kOffFocalLength);
    fExposureBias = getFloat(in + kOffExposureBias);
    wISO = get16(in + kOffIso);
    std::memcpy(histogram, in + kOffHistogram, sizeof histogram);
    nThumbState = in[kOffState];
    dwMarker = get32(in + kOffMarker);
    nVersion = in[kOffVersion];
    nFileId = get64(in + kOffFileId);

    // Any version of 2 or above is accepted, and a thumbnail state above 3 is refused.
    if (dwMarker != kPhotoInfoMarker || nVersion < kPhotoInfoVersion || nThumbState > 3)
        return false;
    // Written as !(… <= 10) so that a NaN bias is refused too.
    if (!zeroOrWithin(fFNumber, 0.01f, 10000.0f) || !(std::fabs(fExposureBias) <= 10.0f))
        return false;
    // Near-zero biases are stored as exactly 0.
    if (std::fabs(fExposureBias) < 0.0001f)
        fExposureBias = 0;
    // The negated forms refuse NaN as well as out-of-range values.
    if (!(fFocalLength == 0 || fFocalLength >= 1) || !(fSubjectDistance == 0 || fSubjectDistance >= 0.001f))
        return false;
    if (!zeroOrWithin(fExposureTime, 0.0000001f, 1000000.0f))
        return false;
    return nWidth >= 0 && nHeight >= 0 && nFileSize >= 0;
}

std::uint64_t FileIdOf(const char* path)
{
    struct stat info {};
    // A null path or a failed stat gives 0, the same value as old records carry.
    return path && ::stat(path, &info) == 0 ? static_cast<std::uint64_t>(info.st_ino) : 0;
}

std::string PhotoEntry::EncodeRecord()
{
    // Stamps the marker and version on the entry itself, which is why this method is not const.
    m_info.dwMarker = kPhotoInfoMarker;
    m_info.nVersion = kPhotoInfoVersion;
    // Two placeholder bytes hold the length word until the thumbnail block is known. With no
    // thumbnail the length is 664 + 8 = 672.
    std::string record(2 + kPhotoFileInfoSize, '\0');
    m_info.Encode(reinterpret_cast<BYTE*>(record.data() + 2));
    appendThumbBlock(record, m_thumb);
    put16(reinterpret_cast<BYTE*>(record.data()), static_cast<WORD>(record.size() - 2));
    return record;
}

int PhotoEntry::Serialize(FILE* file, int load)
{
    if (!file)
        return 0;
    if (!load) {
        const std::string record = EncodeRecord();
        return std::fwrite(record.data(), 1, record.size(), file) == record.size() ? 1 : 0;
    }
    // Any length word is read, and a length over kMaxRecordLength is refused afterwards by
    // DecodeRecord.
    BYTE lengthWord[2];
    if (std::fread(lengthWord, 1, 2, file) != 2)
        return 0;
    const WORD length = get16(lengthWord);
    std::vector<BYTE> body(length);
    if (std::fread(body.data(), 1, length, file) != length)
        return 0;
    return DecodeRecord(body.data(), length) ? 1 : 0;
}

bool PhotoEntry::DecodeRecord(const BYTE* body, std::size_t length)
{
    // The length is checked before Decode reads 664 bytes from body.
    return length >= kPhotoFileInfoSize && length <= kMaxRecordLength && m_info.Decode(body) &&
           readThumbBlock(body + kPhotoFileInfoSize, length - kPhotoFileInfoSize, m_thumb);
}

int PhotoEntry::IsComplete() const
{
    // An entry is complete when nothing is left to make: it has thumbnail pixels, its file is
    // gone, or it is a folder.
    return m_thumb.GetAreaByteSize() != 0 || !m_bPresent || m_bFolder ? 1 : 0;
}

int ReadPropertyRecords(FILE* file, PhotoEntries& entries)
{
    if (!file)
        return 0;
    std::string bytes;
    char chunk[1 << 16];
    // The whole file is read into memory in 64 KiB chunks.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    // Where each record lies follows from the length words alone; checking
    // and unpacking them, most of the work, then runs on all cores.
    struct Place {
        std::size_t at;
        WORD length;
    };
    std::vector<Place> places;
    const BYTE* const data = reinterpret_cast<const BYTE*>(bytes.data());
    // Stops at a stray last byte or at a record cut short by the end of the file.
    for (std::size_t at = 0; bytes.size() - at >= 2;) {
        const WORD length = get16(data + at);
        if (bytes.size() - at - 2 < length)
            break;
        places.push_back({at + 2, length});
        at += 2 + std::size_t{length};
    }
    std::vector<std::unique_ptr<PhotoEntry>> read(places.size());
    // Each index writes only its own slot of read, so the workers share nothing they write.
    imagecore::ParallelFor(0, static_cast<int>(places.size()), std::size_t{kMaxThumbSide} * kMaxThumbSide,
                           [&](int begin, int end) {
                               for (int i = begin; i < end; ++i) {
                                   auto entry = std::make_unique<PhotoEntry>();
                                   if (entry->DecodeRecord(data + places[i].at, places[i].length))
                                       read[i] = std::move(entry);
                               }
                           });
    int count = 0;
    // File order is kept. For example, if records 0 and 1 decode, 2 is refused and 3 decodes, only
    // 0 and 1 are appended.
    for (auto& entry : read) {
        if (!entry)
            break; // the records after one that fails are not read
        entries.push_back(std::move(entry));
        ++count;
    }
    return count;
}

int LoadPropertyRecords(const std::string& path, PhotoEntries& entries)
{
    // A file that cannot be opened appends nothing and returns 0.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    const int count = ReadPropertyRecords(file, entries);
    std::fclose(file);
    return count;
}

bool SavePropertyRecords(const std::string& path, const PhotoEntries& entries, bool presentOnly)
{
    std::vector<PhotoEntry*> written;
    // Folder entries are never written, whatever presentOnly says.
    for (const auto& entry : entries)
        if (!entry->m_bFolder && (!presentOnly || entry->m_bPresent))
            written.push_back(entry.get());
    // Compressing the thumbnails is most of the work: the records are made
    // on all cores, then joined in order.
    std::vector<std::string> records(written.size());
    // EncodeRecord writes the marker and version into each entry, and each worker touches
    // different entries.
    imagecore::ParallelFor(0, static_cast<int>(written.size()), std::size_t{kMaxThumbSide} * kMaxThumbSide,
                           [&](int begin, int end) {
                               for (int i = begin; i < end; ++i)
                                   records[i] = written[i]->EncodeRecord();
                           });
    // The total size is added up first so the joined buffer is allocated only once.
    std::size_t size = 0;
    for (const std::string& record : records)
        size += record.size();
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& record : records)
        bytes += record;
    return qlwin::ReplaceFileContents(path, bytes);
}

} // namespace shelf
