#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/ExifBlock.h"
#include "platform/gdiplus/ReadingFileIo.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct GpImage {
    virtual ~GpImage() = default;
    std::string path; // the file the items came from; saving copies its pixel data
    std::string mime;
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::string xmpPacket;
    std::vector<BYTE> icc;
    std::string comment;
    struct stat file{};       // the file as it was when its items were read
    bool wantExifIfd = false; // item 34665 was set: the saved file gets an Exif IFD
    bool adopted = false;     // metadata of another photo: all of it is written, not only the EXIF
    // A JPEG's EXIF block that no reader can follow: it has no items, goes
    // along as it is, and takes none.
    bool exifDamaged = false;
    // A JPEG's APPn and comment segments as read, which a write carries into
    // new pixels; and the items set and removed since, which a write patches
    // into the EXIF block where it lies.
    std::vector<qlexif::Bytes> segments;
    bool segmentsRead = false;
    qlexif::BlockEdits edits;
    // A JPEG's trailers after its picture (metadata in their own formats),
    // and where they stood in its file.
    std::vector<BYTE> trailer;
    std::uint64_t trailerAt = 0;
    // A JPEG of several pictures: its index, and the pictures after the
    // first that are no previews (the user's), which new pixels of the first
    // keep byte for byte.
    qlexif::MpIndex mpIndex;
    std::vector<qlexif::Bytes> mpPictures;
};

struct GpBitmap : GpImage {};

namespace {

constexpr PROPID kExifIfdPointer = 34665;
constexpr PROPID kGpsIfdPointer = 34853;
constexpr PROPID kInteropIfdPointer = 40965;
constexpr PROPID kSubIfds = 330;

// The XMP toolkit is not thread-safe by itself; photos are read on several
// threads (the album's workers). Exiv2 takes this lock only to register a
// namespace, but decoding a packet reads the toolkit's namespace table and
// adds every schema it has not seen to it: a decode beside another can fail,
// and the photo would lose its metadata. Every call that may decode a packet
// holds it (recursive: Exiv2 takes it again inside).
std::recursive_mutex& XmpToolkit()
{
    static std::recursive_mutex xmp;
    return xmp;
}

void LockXmp(void* mutex, bool lock)
{
    auto* m = static_cast<std::recursive_mutex*>(mutex);
    if (lock)
        m->lock();
    else
        m->unlock();
}

void StartExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(LockXmp, &XmpToolkit());
    });
}

// readMetadata decodes the file's XMP packet when it has one.
void ReadMetadataLocked(Exiv2::Image& file)
{
    const std::lock_guard<std::recursive_mutex> hold(XmpToolkit());
    file.readMetadata();
}

bool IsPointerTag(PROPID tag)
{
    return tag == kExifIfdPointer || tag == kGpsIfdPointer || tag == kInteropIfdPointer || tag == kSubIfds;
}

// IFD0 items that lay out a TIFF's pixels: the TIFF writer owns them. The
// resolution is the photo's, not the writer's.
bool IsTiffLayoutTag(PROPID tag)
{
    static const std::set<PROPID> tags = {254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 277, 278, 279, 284,
                                          317, 320, 322, 323, 324, 325, 330, 338, 339, 513, 514, 529, 530, 531, 532};
    return tags.count(tag) != 0;
}

bool IsTiffLayoutItem(const Exiv2::Exifdatum& d)
{
    return d.groupName() == "Image" && IsTiffLayoutTag(d.tag());
}

// IFD0 items in which a TIFF holds its XMP packet, IPTC, Photoshop
// resources and profile. A JPEG holds the packet, the IPTC and the profile
// in segments of their own; its writer keeps none of the resources.
bool IsTiffHolderItem(const Exiv2::Exifdatum& d)
{
    return d.groupName() == "Image" && (d.tag() == 700 || d.tag() == 33723 || d.tag() == 34377 || d.tag() == 34675);
}

bool IsResolutionItem(const Exiv2::Exifdatum& d)
{
    return d.groupName() == "Image" && (d.tag() == 282 || d.tag() == 283 || d.tag() == 296);
}

bool IsListedGroup(const std::string& group)
{
    return group == "Image" || group == "Photo" || group == "GPSInfo";
}

// Tags the Exif IFD defines; every other tag above the GPS range goes to IFD0.
bool IsPhotoTag(PROPID tag)
{
    static const std::set<PROPID> tags = [] {
        std::set<PROPID> s;
        for (const Exiv2::TagInfo* t = Exiv2::ExifTags::tagList("Photo"); t && t->tag_ != 0xffff; ++t)
            s.insert(t->tag_);
        return s;
    }();
    return tags.count(tag) != 0;
}

const char* GroupOfTag(PROPID tag)
{
    if (tag <= 31)
        return "GPSInfo";
    return IsPhotoTag(tag) ? "Photo" : "Image";
}

bool ToUtf8(const WCHAR* text, std::string& out)
{
    out.clear();
    if (!text)
        return false;
    for (const WCHAR* p = text; *p; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const std::uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// The items as GDI+ lists them: one per tag, first occurrence wins; each
// is passed to use, in order.
template <class Use>
void ForEachListedItem(const Exiv2::ExifData& exif, Use use)
{
    std::bitset<0x10000> seen;
    for (const Exiv2::Exifdatum& d : exif) {
        const PROPID tag = d.tag();
        const int type = d.typeId();
        if (!IsListedGroup(d.groupName()) || IsPointerTag(tag) || type < 1 || type > 12)
            continue;
        if (seen.test(tag))
            continue;
        seen.set(tag);
        use(d, tag, static_cast<WORD>(type));
    }
}

// The buffer GdipGetAllPropertyItems fills: the items, then their values.
struct ListedSize {
    std::size_t total = 0;
    std::size_t count = 0;
};

ListedSize SizeOfListedItems(const Exiv2::ExifData& exif)
{
    ListedSize size;
    ForEachListedItem(exif, [&](const Exiv2::Exifdatum& d, PROPID, WORD) {
        size.total += sizeof(PropertyItem) + static_cast<std::size_t>(d.size());
        ++size.count;
    });
    return size;
}

int EraseTag(Exiv2::ExifData& exif, PROPID tag)
{
    int erased = 0;
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->tag() == tag && IsListedGroup(it->groupName())) {
            it = exif.erase(it);
            ++erased;
        } else {
            ++it;
        }
    }
    return erased;
}

bool HasExifIfdItem(const Exiv2::ExifData& exif)
{
    for (const Exiv2::Exifdatum& d : exif)
        if (d.groupName() == "Photo")
            return true;
    return false;
}

struct EncoderEntry {
    BYTE id;
    const char* name;
    const char* description;
    const char* extensions;
    const char* mime;
};

const EncoderEntry kEncoders[] = {
    {1, "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg"},
    {2, "Built-in TIFF Codec", "TIFF", "*.TIF;*.TIFF", "image/tiff"},
    {3, "Built-in PNG Codec", "PNG", "*.PNG", "image/png"},
};

CLSID EncoderClsid(BYTE id)
{
    CLSID c{0x51756C6Cu, 0x6F00, 0x0001, {0, 0, 0, 0, 0, 0, 0, id}};
    return c;
}

std::u16string Utf16(const char* ascii)
{
    std::u16string s;
    for (const char* p = ascii; *p; ++p)
        s += static_cast<char16_t>(*p);
    return s;
}

std::size_t EncoderTextUnits()
{
    std::size_t units = 0;
    for (const EncoderEntry& e : kEncoders)
        units += std::strlen(e.name) + std::strlen(e.description) + std::strlen(e.extensions) + std::strlen(e.mime) + 5;
    return units;
}

// What Exiv2 reads a JPEG's metadata from instead of the file: the whole
// file when it is small, or, when the file has an XMP packet or an ICC
// profile, its segments up to the scan with the first packet (the one Exiv2
// takes) cut to the one byte kXmpStandIn and the profile's segments left out,
// and that packet and profile as they were. Exiv2 joins a profile's chunks
// by copying all it has for each one: a profile in many segments took time
// that grows with their count times its size.
struct JpegHead {
    std::vector<BYTE> bytes;
    bool xmpCut = false;
    std::string xmpPacket; // when xmpCut
    bool used = false; // Exiv2 read the head, not the file
    bool iccCut = false;
    bool iccBad = false; // Exiv2 refuses such a profile, and the file's metadata with it
    std::vector<BYTE> icc; // when iccCut
    std::vector<qlexif::Bytes> segments; // the APPn and comment segments, whole
    bool segmentsRead = false;
    std::vector<BYTE> trailer; // the trailers after the picture
    std::uint64_t trailerAt = 0;
    bool itemsOnly = false; // the segments and trailers are not kept
    qlexif::Bytes exif;       // the first EXIF segment, whole
    bool withoutExif = false; // Exiv2 reads the head without the EXIF segments
};

const char kXmpId[] = "http://ns.adobe.com/xap/1.0/"; // and its NUL: 29 bytes
constexpr char kXmpStandIn = ' ';
constexpr std::size_t kFirstRead = 65536;
// Far beyond any photo's metadata (a printer profile is a few megabytes); a
// file whose head or trailers claim more is damaged.
constexpr std::size_t kMaxHead = std::size_t{256} << 20;

// Trailers are read from the file's end as far as they state; one that
// claims more (or whose start must be looked for further) is not carried.
constexpr std::size_t kMaxTrailer = std::size_t{64} << 20;

// The trailers after a JPEG's picture, from the end of the file, into head.
// Most photos end in none, as their last bytes tell. A longer tail fills a
// buffer from its end, at least twice as many bytes each round and each byte
// read once: a long padding or chain of records, which asks for a few bytes
// more at a time, is searched in time that grows with its length.
void ReadTrailer(int fd, std::uint64_t fileSize, JpegHead& head)
{
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kMaxTrailer));
    BYTE last[64];
    const std::size_t first = std::min(most, sizeof last);
    if (::pread(fd, last, first, static_cast<off_t>(fileSize - first)) != static_cast<ssize_t>(first))
        return;
    std::size_t need = 0;
    std::size_t size = qlexif::TrailerSize(last, first, fileSize - first, need);
    const BYTE* end = last + first;
    std::unique_ptr<BYTE[]> longer;
    for (std::size_t n = first; !size;) {
        if (need <= n || need > most)
            return;
        if (!longer) {
            longer = std::make_unique_for_overwrite<BYTE[]>(most);
            end = longer.get() + most;
            std::copy(last, last + first, longer.get() + most - first);
        }
        const std::size_t had = n;
        n = std::min(most, std::max(need, 2 * n));
        if (::pread(fd, longer.get() + most - n, n - had, static_cast<off_t>(fileSize - n)) !=
            static_cast<ssize_t>(n - had))
            return;
        size = qlexif::TrailerSize(longer.get() + most - n, n, fileSize - n, need);
    }
    head.trailer.assign(end - size, end);
    head.trailerAt = fileSize - size;
}

std::uint32_t Be32(const BYTE* p);

// An ICC profile's chunks joined as Exiv2 joins them (in the file's order,
// a lone chunk cut to the size it states), each byte copied once.
struct IccJoin {
    std::vector<BYTE> profile; // when kept
    bool keep = true;          // else only its size and the size it states are followed
    std::size_t joined = 0; // the profile's bytes so far
    BYTE stated[4] = {};    // its first: the size it states
    bool seen = false;    // a chunk was taken
    bool bad = false;     // Exiv2 would refuse the profile
    bool stopped = false; // a chunk too short to state a size: Exiv2 reads no segment after it

    // segment: an APP2 segment from its length field. False when it is no
    // chunk to take; a short one stays for Exiv2, which stops there.
    bool Take(const BYTE* segment, std::size_t size)
    {
        if (stopped || size < 13 || std::memcmp(segment + 2, "ICC_PROFILE", 11) != 0)
            return false;
        if (size < 20) {
            stopped = true;
            return false;
        }
        const BYTE chunk = segment[14], chunks = segment[15];
        std::size_t n = size - 16;
        if (chunk == 1 && chunks == 1) {
            const std::size_t stated = Be32(segment + 16);
            bad = bad || stated > n;
            n = std::min(n, stated);
        }
        if (keep)
            profile.insert(profile.end(), segment + 16, segment + 16 + n);
        for (std::size_t i = 0; joined + i < sizeof stated && i < n; ++i)
            stated[joined + i] = segment[16 + i];
        joined += n;
        seen = true;
        // Exiv2 checks the profile's stated size on its last chunk.
        if (chunk == chunks)
            bad = bad || joined < 8 || Be32(stated) != joined;
        return true;
    }
};

// bytes without the ranges cuts (in order, apart), each byte moved once.
void Cut(std::vector<BYTE>& bytes, const std::vector<std::pair<std::size_t, std::size_t>>& cuts)
{
    std::size_t to = cuts.empty() ? bytes.size() : cuts.front().first;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::size_t from = cuts[k].second;
        const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1].first : bytes.size();
        std::memmove(bytes.data() + to, bytes.data() + from, end - from);
        to += end - from;
    }
    bytes.resize(to);
}

// False where the file is no JPEG, or is larger than kFirstRead and has no
// XMP packet or ICC profile, or its segments are not all plain (a marker
// without a length, a segment past the end) or run past kMaxHead: such files
// are read as Exiv2 reads them. With head.withoutExif the EXIF segments are
// cut too (and the head made for them). The segments and trailers are read
// whenever they can be.
bool ReadJpegHead(const std::string& path, JpegHead& head)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<BYTE> bytes;
    bool whole = false; // bytes hold the whole file
    // A small file in one read of its size and one byte more, which shows its end.
    struct stat st {};
    const std::size_t first =
        ::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<std::size_t>(st.st_size) < kFirstRead
            ? static_cast<std::size_t>(st.st_size) + 1
            : kFirstRead;
    // Room for the whole head at once, not grown by copies: untouched room
    // costs no memory.
    bytes.reserve(std::min(kMaxHead, std::max(first, static_cast<std::size_t>(st.st_size) + 1)));
    // The bytes up to end, read as the walk needs them; false past the file's end.
    auto have = [&](std::size_t end) {
        while (bytes.size() < end && !whole && end <= kMaxHead) {
            const std::size_t from = bytes.size();
            const std::size_t want =
                std::min({kMaxHead, std::max(end, from < first ? first : from * 2), std::max(end, bytes.capacity())});
            bytes.resize(want);
            const ssize_t n = ::pread(fd, bytes.data() + from, want - from, static_cast<off_t>(from));
            if (n < 0) {
                bytes.resize(from);
                return false;
            }
            bytes.resize(from + static_cast<std::size_t>(n));
            whole = bytes.size() < want; // a regular file reads short only at its end
        }
        return bytes.size() >= end;
    };
    std::size_t xmpAt = 0, xmpSize = 0, at = 2;
    IccJoin icc;
    icc.keep = !head.itemsOnly;
    std::vector<std::pair<std::size_t, std::size_t>> iccSegments; // where the profile's segments lie
    std::vector<std::pair<std::size_t, std::size_t>> exifSegments; // those cut with withoutExif
    bool ok = have(2) && bytes[0] == 0xFF && bytes[1] == 0xD8;
    while (ok) {
        // As Exiv2 goes to a marker: past padding, then past any fill bytes.
        while ((ok = have(at + 1)) && bytes[at] != 0xFF)
            ++at;
        while (ok && (ok = have(at + 1)) && bytes[at] == 0xFF)
            ++at;
        if (!ok)
            break;
        const BYTE marker = bytes[at++];
        if (marker == 0xDA || marker == 0xD9) // scan or end: Exiv2 reads no further
            break;
        const bool hasLength = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF) ||
                               marker == 0xDB || marker == 0xDD || marker == 0xFE;
        ok = hasLength && have(at + 2);
        const std::size_t size = ok ? std::size_t{bytes[at]} << 8 | bytes[at + 1] : 0;
        ok = ok && size >= 2 && have(at + size);
        if (!ok)
            break;
        if (xmpSize == 0 && marker == 0xE1 && size >= 31 && std::memcmp(&bytes[at + 2], kXmpId, 29) == 0) {
            xmpAt = at;
            xmpSize = size;
        }
        if (marker == 0xE2 && icc.Take(&bytes[at], size))
            iccSegments.emplace_back(at - 2, at + size);
        if (marker == 0xE1 && size >= 8 && std::memcmp(&bytes[at + 2], "Exif\0\0", 6) == 0) {
            if (head.exif.empty()) {
                head.exif = {0xFF, marker};
                head.exif.insert(head.exif.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
            }
            if (head.withoutExif)
                exifSegments.emplace_back(at - 2, at + size);
        }
        if (!head.itemsOnly && ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) {
            qlexif::Bytes segment = {0xFF, marker};
            segment.insert(segment.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
            head.segments.push_back(std::move(segment));
        }
        at += size;
    }
    if (whole && !head.itemsOnly) {
        std::size_t need = 0;
        const std::size_t size = qlexif::TrailerSize(bytes.data(), bytes.size(), 0, need);
        head.trailer.assign(bytes.end() - static_cast<std::ptrdiff_t>(size), bytes.end());
        head.trailerAt = bytes.size() - size;
    } else if (!whole && !head.itemsOnly && bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
               st.st_size > 0) {
        ReadTrailer(fd, static_cast<std::uint64_t>(st.st_size), head);
    }
    ::close(fd);
    head.segmentsRead = ok;
    // No packet to cut (or an empty one: nothing to decode) and no profile.
    if (!ok || (xmpSize <= 31 && iccSegments.empty() && exifSegments.empty())) {
        if (!whole || bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
            return false;
        head.bytes = std::move(bytes);
        return true;
    }
    bytes.resize(std::min(bytes.size(), at + 64)); // the scan's start: Exiv2 may read a little ahead
    std::vector<std::pair<std::size_t, std::size_t>> cuts = std::move(iccSegments);
    cuts.insert(cuts.end(), exifSegments.begin(), exifSegments.end());
    std::sort(cuts.begin(), cuts.end());
    if (xmpSize > 31) {
        head.xmpPacket.assign(reinterpret_cast<const char*>(&bytes[xmpAt + 31]), xmpSize - 31);
        // The segment keeps its place and id; its packet becomes one byte.
        bytes[xmpAt] = 0;
        bytes[xmpAt + 1] = 32;
        bytes[xmpAt + xmpSize - 1] = static_cast<BYTE>(kXmpStandIn);
        cuts.emplace_back(xmpAt + 31, xmpAt + xmpSize - 1);
        std::sort(cuts.begin(), cuts.end());
        head.xmpCut = true;
    }
    head.iccCut = icc.seen;
    head.iccBad = icc.bad;
    head.icc = std::move(icc.profile);
    Cut(bytes, cuts);
    head.bytes = std::move(bytes);
    return true;
}

// A TIFF's or PNG's XMP packet hidden from Exiv2, which decodes every packet
// it reads (a packet of tens of megabytes took seconds and a gigabyte), though
// nothing here uses more than the packet: Exiv2 reads the file through a
// copy-on-write mapping in which the packet's entry or chunks no longer show
// it, and the packet is read from the file once.
struct HiddenXmp {
    BYTE* view = nullptr;
    std::size_t size = 0;
    int fd = -1;
    std::uint64_t at = 0; // the packet's bytes in the file
    std::size_t length = 0;
    bool withPacket = true; // else the packet is not read, and a TIFF's item 700 is left out

    ~HiddenXmp()
    {
        if (view)
            ::munmap(view, size);
        if (fd >= 0)
            ::close(fd);
    }
};

// The one XMP entry (700) of a TIFF's first directory, whose bytes lie past
// it, shown as one blank byte.
bool HideTiffXmp(HiddenXmp& x)
{
    BYTE* f = x.view;
    if (x.size < 8 || !((std::memcmp(f, "II*\0", 4) == 0) || std::memcmp(f, "MM\0*", 4) == 0))
        return false;
    const bool be = f[0] == 'M';
    auto get16 = [&](const BYTE* p) { return be ? WORD(p[0] << 8 | p[1]) : WORD(p[1] << 8 | p[0]); };
    auto get32 = [&](const BYTE* p) {
        return be ? Be32(p) : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    };
    const std::uint64_t dir = get32(f + 4);
    if (dir > x.size - 2)
        return false;
    const std::size_t count = get16(f + dir);
    if (count * 12 > x.size - dir - 2)
        return false;
    // The directory's bytes, which no other item's value may share: Exiv2
    // would read the entry changed there.
    const std::uint64_t dirEnd = dir + 2 + 12 * count + 4;
    BYTE* entry = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        BYTE* e = f + dir + 2 + 12 * i;
        if (get16(e) == 700) {
            if (entry) // Exiv2 decodes each
                return false;
            entry = e;
            continue;
        }
        static const std::uint8_t kUnit[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        const WORD type = get16(e + 2);
        const std::uint64_t bytes = type < 14 ? std::uint64_t{kUnit[type]} * get32(e + 4) : 0;
        if (bytes > 4 && get32(e + 8) < dirEnd && get32(e + 8) + bytes > dir)
            return false;
    }
    if (!entry)
        return false;
    const WORD type = get16(entry + 2);
    const std::uint64_t length = get32(entry + 4), at = get32(entry + 8);
    if ((type != PropertyTagTypeByte && type != PropertyTagTypeUndefined) || length <= 4 || at > x.size ||
        length > x.size - at)
        return false;
    BYTE shown[10] = {}; // its own type, count 1, the value in the entry
    shown[be ? 1 : 0] = static_cast<BYTE>(type);
    shown[be ? 5 : 2] = 1;
    shown[6] = ' ';
    std::memcpy(entry + 2, shown, sizeof shown);
    x.at = at;
    x.length = static_cast<std::size_t>(length);
    return true;
}

// A PNG's XMP text chunks (keyword "XML:com.adobe.xmp"), shown as chunks of
// a kind Exiv2 passes over; the one with text holds the packet. False when
// there is none, or one Exiv2 would take otherwise: compressed, not as it
// parses the chunk, a second one with text (Exiv2 takes the first it can
// decode), or a raw XMP profile beside them.
bool HidePngXmp(HiddenXmp& x)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    BYTE* f = x.view;
    if (x.size < 8 || std::memcmp(f, kSignature, 8) != 0)
        return false;
    std::vector<BYTE*> kinds;
    for (std::size_t at = 8; at + 12 <= x.size;) {
        const std::uint64_t length = Be32(f + at);
        BYTE* kind = f + at + 4;
        const BYTE* data = kind + 4;
        if (length > x.size - at - 12 || std::memcmp(kind, "IEND", 4) == 0)
            break;
        at += 12 + static_cast<std::size_t>(length);
        const bool text = std::memcmp(kind, "tEXt", 4) == 0, international = std::memcmp(kind, "iTXt", 4) == 0;
        if (!text && !international && std::memcmp(kind, "zTXt", 4) != 0)
            continue;
        const BYTE* end = data + length;
        const BYTE* key = static_cast<const BYTE*>(std::memchr(data, 0, static_cast<std::size_t>(length)));
        if (!key)
            return false; // Exiv2 refuses the file
        if (key - data >= 20 && std::memcmp(data, "Raw profile type xmp", 20) == 0)
            return false;
        if (key - data < 17 || std::memcmp(data, "XML:com.adobe.xmp", 17) != 0)
            continue;
        if (!text && !international)
            return false; // compressed
        const BYTE* from = key + 1;
        if (international) { // compression flag and method, language, translated keyword
            if (end - key < 3 || key[1] != 0 || key[2] != 0)
                return false;
            const BYTE* language = static_cast<const BYTE*>(std::memchr(key + 3, 0, std::size_t(end - key - 3)));
            const BYTE* translated =
                language ? static_cast<const BYTE*>(std::memchr(language + 1, 0, std::size_t(end - language - 1)))
                         : nullptr;
            if (!translated)
                return false;
            from = translated + 1;
        }
        if (from < end) {
            if (x.length)
                return false;
            x.at = static_cast<std::uint64_t>(from - f);
            x.length = static_cast<std::size_t>(end - from);
        }
        kinds.push_back(kind);
    }
    for (BYTE* kind : kinds)
        kind[0] = 'x';
    return !kinds.empty();
}

// The packet as Exiv2 keeps a TIFF's or PNG's: from its first '<'.
void TrimToFirstTag(std::string& packet)
{
    const std::size_t at = packet.find('<');
    if (at != std::string::npos && at > 0)
        packet.erase(0, at);
}

// The TIFF or PNG at path as Exiv2 reads it with its XMP packet hidden, the
// packet (and a TIFF's item 700) put back; null when it has no packet to
// hide. hidden holds what Exiv2 reads from; it must outlive the image.
Exiv2::Image::AutoPtr ReadHidingXmp(const std::string& path, HiddenXmp& hidden)
{
    Exiv2::Image::AutoPtr none;
    hidden.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (hidden.fd < 0 || ::fstat(hidden.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 8 ||
        static_cast<ULONGLONG>(st.st_size) > imagecore::DecodeByteLimit())
        return none;
    // Read into memory of its own, not mapped from the file: a mapped file
    // cut short by another program would end this one on the next page read.
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (view == MAP_FAILED)
        return none;
    hidden.view = static_cast<BYTE*>(view);
    hidden.size = static_cast<std::size_t>(st.st_size);
    qlwin::OpenedForReading(path.c_str());
    // Cut short meanwhile: read as Exiv2 reads it, which says what is wrong.
    if (qlwin::ReadFully(hidden.fd, hidden.view, hidden.size, 0) != hidden.size)
        return none;
    const bool tiff = HideTiffXmp(hidden);
    if (!tiff && !HidePngXmp(hidden))
        return none;
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(hidden.view, static_cast<long>(hidden.size));
    if (!file.get() || file->mimeType() != (tiff ? "image/tiff" : "image/png"))
        return none;
    ReadMetadataLocked(*file);
    Exiv2::ExifData& exif = file->exifData();
    const auto item = tiff ? exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket")) : exif.end();
    if (!hidden.withPacket) {
        if (item != exif.end())
            exif.erase(item);
        file->clearXmpData();
        file->xmpPacket().clear();
        return file;
    }
    std::string packet(hidden.length, '\0');
    if (::pread(hidden.fd, packet.data(), packet.size(), static_cast<off_t>(hidden.at)) !=
        static_cast<ssize_t>(packet.size()))
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    // Into the item's own value, of the packet's type: a new value and its
    // clone were two more copies of the packet.
    if (item != exif.end())
        const_cast<Exiv2::Value&>(item->value())
            .read(reinterpret_cast<const Exiv2::byte*>(packet.data()), static_cast<long>(packet.size()),
                  file->byteOrder());
    TrimToFirstTag(packet);
    file->clearXmpData(); // what Exiv2 made of the blank
    file->writeXmpFromPacket(true);
    file->xmpPacket() = std::move(packet);
    return file;
}

// The metadata of a JPEG's head as Exiv2 reads it, the packet put back;
// null when Exiv2 takes it for no JPEG or finds another packet than the one
// cut. Exiv2's errors go to the caller.
Exiv2::Image::AutoPtr ReadJpegHeadMetadata(JpegHead& head)
{
    // As Exiv2 itself refuses it, without its joining the chunks first.
    if (head.iccBad)
        throw Exiv2::Error(Exiv2::kerInvalidIccProfile);
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(head.bytes.data(), static_cast<long>(head.bytes.size()));
    if (!file.get() || file->mimeType() != "image/jpeg")
        return Exiv2::Image::AutoPtr();
    // Locked even with the packet cut: where Exiv2 finds another packet
    // than the one cut, it decodes that one.
    ReadMetadataLocked(*file);
    // The packet as read, not encoded again from what was decoded.
    file->writeXmpFromPacket(true);
    if (!head.xmpCut) {
        head.used = true;
        return file;
    }
    // Only when Exiv2 took the cut packet for the file's XMP.
    if (file->xmpPacket().size() == 1 && file->xmpPacket()[0] == kXmpStandIn) {
        file->xmpPacket() = std::move(head.xmpPacket);
        head.used = true;
        return file;
    }
    return Exiv2::Image::AutoPtr();
}

// The photo's metadata as Exiv2 reads it from path: a JPEG from memory,
// with its XMP packet not decoded (nothing here uses more than the packet,
// and the decoding costs a good part of the read): Exiv2 reads the segments
// with the packet cut to one byte and without the ICC profile's, and the
// packet is put back (the profile is head's); a TIFF or PNG with its packet
// hidden in the same way. head and hidden keep what Exiv2 reads from; they
// must outlive the image, and head says whether it was used. Null when the
// file is of no known type.
Exiv2::Image::AutoPtr ReadMetadata(const std::string& path, JpegHead& head, HiddenXmp& hidden)
{
    if (ReadJpegHead(path, head)) {
        try {
            Exiv2::Image::AutoPtr file = ReadJpegHeadMetadata(head);
            if (file.get())
                return file;
        } catch (const Exiv2::AnyError&) {
            if (head.iccBad)
                throw;
            // Read as Exiv2 reads it below, which says what is wrong.
        }
    } else {
        try {
            Exiv2::Image::AutoPtr file = ReadHidingXmp(path, hidden);
            if (file.get())
                return file;
        } catch (const Exiv2::AnyError&) {
            // As above.
        }
    }
    Exiv2::Image::AutoPtr file = qlgdiplus::OpenReading(path);
    if (file.get())
        ReadMetadataLocked(*file);
    return file;
}

// Taken, not copied: the file's own are dropped right after.
void TakeMetadata(Exiv2::Image& file, GpImage& image)
{
    image.mime = file.mimeType();
    image.exif = std::move(file.exifData());
    image.iptc = std::move(file.iptcData());
    // As read, not as Exiv2 would encode it again.
    file.writeXmpFromPacket(true);
    // A TIFF's reader keeps the packet with the XMP data only.
    if (file.xmpPacket().empty())
        image.xmpPacket = file.xmpData().xmpPacket();
    else
        image.xmpPacket = std::move(file.xmpPacket());
    if (file.iccProfileDefined()) {
        const Exiv2::DataBuf* icc = file.iccProfile();
        image.icc.assign(icc->pData_, icc->pData_ + icc->size_);
    }
    image.comment = file.comment();
}

// The metadata of the file that open reads, taken into image; a failure as
// its status.
template <class Open>
GpStatus TakeMetadataOf(Open open, GpImage& image)
{
    try {
        Exiv2::Image::AutoPtr file = open();
        if (!file.get())
            return UnknownImageFormat;
        TakeMetadata(*file, image);
    } catch (const Exiv2::AnyError&) {
        return UnknownImageFormat;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (const std::exception&) {
        return GenericError;
    }
    return Ok;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, struct stat* read = nullptr);

// The pictures after a JPEG's first that its index names and that are no
// previews, read when its segments hold such an index (most indexes name
// previews alone: their files are not read again).
void ReadOtherPictures(GpImage& image)
{
    const bool index = std::any_of(image.segments.begin(), image.segments.end(), qlexif::HoldsOtherPictures);
    std::vector<BYTE> file;
    if (!index || !ReadWholeFile(image.path, file) || !qlexif::ReadMpIndex(file.data(), file.size(), image.mpIndex))
        return;
    for (std::size_t k = 1; k < image.mpIndex.pictures.size(); ++k) {
        const qlexif::MpPicture& p = image.mpIndex.pictures[k];
        if (!p.Preview())
            image.mpPictures.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(p.at),
                                          file.begin() + static_cast<std::ptrdiff_t>(p.at + p.size));
    }
    if (image.mpPictures.empty())
        image.mpIndex = {};
}

// itemsOnly: the EXIF items and IPTC alone, for a reader that shows them
// (the XMP packet, a JPEG's segments and trailers are not kept).
GpStatus OpenImage(const WCHAR* filename, GpImage* image, bool itemsOnly)
{
    StartExiv2();
    if (!ToUtf8(filename, image->path) || image->path.empty())
        return InvalidParameter;
    struct stat st{};
    if (::stat(image->path.c_str(), &st) != 0)
        return FileNotFound;
    if (!S_ISREG(st.st_mode))
        return UnknownImageFormat;
    image->file = st;
    JpegHead head;
    head.itemsOnly = itemsOnly;
    HiddenXmp hidden;
    hidden.withPacket = !itemsOnly;
    GpStatus status = TakeMetadataOf([&] { return ReadMetadata(image->path, head, hidden); }, *image);
    // An EXIF block that neither Exiv2 nor the patcher can follow: the rest
    // of the photo's metadata is read without it, which goes along as it is.
    if (!head.exif.empty() && (status != Ok || image->exif.empty()) &&
        !qlexif::ReadableExifSegment(head.exif.data(), head.exif.size())) {
        if (status != Ok) {
            JpegHead again;
            again.itemsOnly = itemsOnly;
            again.withoutExif = true;
            status = TakeMetadataOf(
                [&] { return ReadJpegHead(image->path, again) ? ReadJpegHeadMetadata(again) : Exiv2::Image::AutoPtr(); },
                *image);
            head = std::move(again);
        }
        image->exifDamaged = status == Ok;
    }
    if (itemsOnly)
        return status;
    if (status == Ok && head.used && head.iccCut)
        image->icc = std::move(head.icc);
    if (status == Ok && image->mime == "image/jpeg" && head.segmentsRead) {
        image->segments = std::move(head.segments);
        image->segmentsRead = true;
    }
    if (status == Ok && image->mime == "image/jpeg") {
        image->trailer = std::move(head.trailer);
        image->trailerAt = head.trailerAt;
        ReadOtherPictures(*image);
    }
    return status;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, struct stat* read)
{
    // Straight into the buffer, sized once: photos are read on every
    // metadata write.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    bytes.clear();
    if (ok && st.st_size > 0)
        bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    BYTE more[4096]; // past the stated size: a file that grew, or one of no stated size
    while (ok) {
        const bool full = have == bytes.size();
        const ssize_t n = full ? ::read(fd, more, sizeof more) : ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (full)
            bytes.insert(bytes.end(), more, more + n);
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(ok ? have : 0);
    if (ok && read)
        *read = st;
    return ok;
}

// The same file, not written since.
bool SameFileState(const struct stat& st, const struct stat& was)
{
    return st.st_dev == was.st_dev && st.st_ino == was.st_ino && st.st_size == was.st_size &&
           st.st_mtim.tv_sec == was.st_mtim.tv_sec && st.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
           st.st_ctim.tv_sec == was.st_ctim.tv_sec && st.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

// The items that state a size say the pixels' own; true when one changed.
bool RestateSize(Exiv2::ExifData& exif, long width, long height, bool tiff)
{
    if (width <= 0 || height <= 0)
        return false;
    bool changed = false;
    struct Item {
        const char* key;
        long value;
        bool layout; // a TIFF's own, written with its pixels
    } const items[] = {{"Exif.Image.ImageWidth", width, true},
                       {"Exif.Image.ImageLength", height, true},
                       {"Exif.Photo.PixelXDimension", width, false},
                       {"Exif.Photo.PixelYDimension", height, false}};
    for (const Item& item : items) {
        if (tiff && item.layout)
            continue;
        const auto it = exif.findKey(Exiv2::ExifKey(item.key));
        if (it == exif.end() || (it->count() == 1 && it->toLong() == item.value))
            continue;
        changed = true;
        if (it->typeId() == Exiv2::unsignedShort && item.value <= 0xFFFF) {
            const Exiv2::UShortValue value(static_cast<std::uint16_t>(item.value));
            it->setValue(&value);
        } else {
            *it = static_cast<std::uint32_t>(item.value);
        }
    }
    return changed;
}

bool HasThumbnail(const Exiv2::ExifData& exif)
{
    for (const Exiv2::Exifdatum& d : exif)
        if (d.groupName() == "Thumbnail")
            return true;
    return false;
}

// The bytes Exiv2 wrote into its memory file.
bool ReadBack(Exiv2::Image& photo, std::vector<BYTE>& out)
{
    Exiv2::BasicIo& io = photo.io();
    const long size = io.size();
    out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return size > 0 && io.seek(0, Exiv2::BasicIo::beg) == 0 && io.read(out.data(), size) == size;
}

// A JPEG's bytes with the image's edits patched into its own EXIF block, or
// with the segments of the adopted photo carried into it; false when the
// patcher cannot do it (a block it cannot follow or that would outgrow its
// segment), which is left to Exiv2.
bool PatchedJpeg(const GpImage& image, const BYTE* file, std::size_t size, std::vector<BYTE>& out)
{
    if (image.mime != "image/jpeg" || (image.adopted && !image.segmentsRead))
        return false;
    qlexif::BlockEdits edits = image.edits;
    edits.wantExifIfd = image.wantExifIfd;
    return qlexif::PatchJpeg(file, size, image.adopted ? &image.segments : nullptr, std::move(edits), out);
}

// A TIFF just written from a JPEG photo's pixels with that photo's metadata
// carried into it; false when it is not such a file, left to Exiv2.
bool CarriedTiff(const GpImage& image, const BYTE* file, std::size_t size, std::vector<BYTE>& out)
{
    if (image.mime != "image/tiff" || !image.adopted || !image.segmentsRead)
        return false;
    qlexif::BlockEdits edits = image.edits;
    edits.wantExifIfd = image.wantExifIfd;
    return qlexif::CarryIntoTiff(file, size, image.segments, std::move(edits), out);
}

std::uint32_t Be32(const BYTE* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBe32(BYTE* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}

// A PNG chunk's data inflated, at most limit bytes; false when it is not
// whole zlib data.
bool Inflated(const BYTE* data, std::size_t size, std::size_t limit, std::string& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<BYTE*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    int status = Z_OK;
    while (status == Z_OK && out.size() < limit) {
        const std::size_t at = out.size();
        out.resize(std::min(limit, at + 65536));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = static_cast<uInt>(out.size() - at);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

bool Deflated(const std::string& text, std::string& out)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    out.resize(size);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size())) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// The bytes of a text chunk's "Raw profile type" value: a newline, the
// profile's name, its length in decimal, then the bytes in hexadecimal.
bool FromRawProfile(const std::string& text, qlexif::Bytes& bytes)
{
    std::size_t at = text.find('\n', text.find_first_not_of('\n'));
    if (at == std::string::npos)
        return false;
    char* end = nullptr;
    const unsigned long length = std::strtoul(text.c_str() + at + 1, &end, 10);
    if (end == text.c_str() + at + 1 || length > text.size() / 2)
        return false;
    bytes.clear();
    bytes.reserve(length);
    int high = -1;
    for (at = static_cast<std::size_t>(end - text.c_str()); at < text.size() && bytes.size() < length; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<BYTE>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes.size() == length;
}

std::string ToRawProfile(const std::string& name, const qlexif::Bytes& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    char length[16];
    std::snprintf(length, sizeof length, "%8zu", bytes.size());
    std::string text = "\n" + name + "\n" + length;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 36 == 0)
            text += '\n';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text + '\n';
}

// A PNG's EXIF where it lies: an eXIf chunk, or a tEXt or zTXt chunk of the
// keyword other writers use ("Raw profile type exif" or "... APP1"), whose
// value is the JPEG segment's data in hexadecimal.
struct PngExif {
    std::size_t at = 0;     // the chunk's offset
    std::size_t length = 0; // its data's
    bool text = false;
    bool compressed = false;
    std::string keyword;
};

// The PNG's one EXIF chunk; false when it has none, or more than one.
bool FindPngExif(const BYTE* file, std::size_t size, PngExif& exif)
{
    int found = 0;
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint64_t length = Be32(file + at);
        if (length > size - at - 12)
            return false;
        const BYTE* kind = file + at + 4;
        const char* data = reinterpret_cast<const char*>(file + at + 8);
        const std::string keyword(data, strnlen(data, static_cast<std::size_t>(length)));
        const bool text = std::memcmp(kind, "tEXt", 4) == 0 || std::memcmp(kind, "zTXt", 4) == 0;
        if (std::memcmp(kind, "eXIf", 4) == 0 ||
            (text && (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1"))) {
            exif = {at, static_cast<std::size_t>(length), text, kind[0] == 'z', text ? keyword : std::string()};
            ++found;
        }
        if (std::memcmp(kind, "IEND", 4) == 0)
            break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return found == 1;
}

// A PNG whose EXIF chunk (carried from the photo as it came) gets the
// image's edits patched into its block where it lies: the chunk keeps its
// kind and place, and the PNG's texts and profile their own chunks, which
// Exiv2's writer would move, turn into others or rewrite without their
// language. False when the PNG has no one EXIF chunk or its block cannot be
// followed, which is left to Exiv2.
bool PatchedPng(const GpImage& image, const BYTE* file, std::size_t size, std::vector<BYTE>& out)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PngExif found;
    if (image.mime != "image/png" || size < 33 || std::memcmp(file, kSignature, 8) != 0 ||
        !FindPngExif(file, size, found))
        return false;
    const BYTE* data = file + found.at + 8;
    qlexif::Bytes block(data, data + found.length);
    if (found.text) {
        const std::size_t value = found.keyword.size() + (found.compressed ? 2 : 1);
        std::string text(reinterpret_cast<const char*>(data) + value, found.length - std::min(value, found.length));
        if (value > found.length || (found.compressed && (data[value - 1] != 0 || !Inflated(data + value, found.length - value, 64u << 20, text))) ||
            !FromRawProfile(text, block))
            return false;
    }
    // A text profile holds the JPEG segment's "Exif\0\0", and so do some eXIf chunks.
    const std::size_t head = block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
    qlexif::Bytes tiff(block.begin() + static_cast<std::ptrdiff_t>(head), block.end());
    qlexif::BlockEdits edits = image.edits;
    edits.wantExifIfd = image.wantExifIfd;
    if (image.adopted) {
        // New pixels: the size items state them, and the old thumbnail goes.
        edits.width = static_cast<long>(Be32(file + 16));
        edits.height = static_cast<long>(Be32(file + 20));
        edits.dropPreviews = true;
    }
    if (!qlexif::PatchTiff(tiff, edits, (64u << 20) - head))
        return false;
    block.resize(head);
    block.insert(block.end(), tiff.begin(), tiff.end());
    std::string chunk(4, '\0');
    if (found.text) {
        const std::string text = ToRawProfile(found.keyword.substr(17), block);
        std::string packed;
        if (found.compressed && !Deflated(text, packed))
            return false;
        chunk += found.compressed ? "zTXt" : "tEXt";
        chunk += found.keyword;
        chunk += '\0';
        if (found.compressed)
            chunk += '\0';
        chunk += found.compressed ? packed : text;
    } else {
        chunk += "eXIf";
        chunk.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    PutBe32(reinterpret_cast<BYTE*>(chunk.data()), static_cast<std::uint32_t>(chunk.size() - 8));
    chunk.resize(chunk.size() + 4);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 8));
    PutBe32(reinterpret_cast<BYTE*>(chunk.data() + chunk.size() - 4), static_cast<std::uint32_t>(crc));
    out.assign(file, file + found.at);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), file + found.at + 12 + found.length, file + size);
    return true;
}

// The trailers that follow the picture in a JPEG's new bytes, out: the
// adopted photo's after new pixels, or the file's own (which a write keeps,
// or may drop) after the file's new head, moved so that the offsets they
// state are true where they now stand.
void PlaceTrailer(const GpImage& image, const BYTE* file, std::size_t fileSize, std::vector<BYTE>& out)
{
    // The adopted photo's other pictures follow the new first one, its
    // index stating their places.
    std::vector<BYTE> joined;
    if (image.adopted && !image.mpPictures.empty() && qlexif::JoinPictures(out, image.mpIndex, image.mpPictures, joined))
        out.swap(joined);
    std::size_t need = 0;
    const std::size_t own = qlexif::TrailerSize(file, fileSize, 0, need);
    const BYTE* trailer = file + fileSize - own;
    std::size_t size = own;
    std::uint64_t from = fileSize - own;
    if (image.adopted && own == 0) {
        trailer = image.trailer.data();
        size = image.trailer.size();
        from = image.trailerAt;
    }
    if (size == 0)
        return;
    if (out.size() >= size && std::memcmp(out.data() + out.size() - size, trailer, size) == 0)
        out.resize(out.size() - size);
    const std::size_t at = out.size();
    out.insert(out.end(), trailer, trailer + size);
    qlexif::MoveTrailer(out.data() + at, size, from, at);
}

// Whether a JPEG's new bytes need PlaceTrailer.
bool HasTrailer(const GpImage& image, const BYTE* file, std::size_t fileSize)
{
    std::size_t need = 0;
    return (image.adopted && (!image.trailer.empty() || !image.mpPictures.empty())) ||
           qlexif::TrailerSize(file, fileSize, 0, need) != 0;
}

// Whether the JPEG Exiv2 wrote holds every item of the photo's IFD0, Exif
// and GPS IFDs: it leaves out, saying nothing, those that would make the
// EXIF block outgrow its segment. The TIFF layout items it always leaves out
// of a JPEG do not count.
bool WroteEveryItem(Exiv2::Image& photo)
{
    Exiv2::BasicIo& io = photo.io();
    Exiv2::Image::AutoPtr written = Exiv2::ImageFactory::open(io.mmap(false), io.size());
    if (!written.get())
        return false;
    ReadMetadataLocked(*written);
    const Exiv2::ExifData& got = written->exifData();
    for (const Exiv2::Exifdatum& d : photo.exifData())
        if (IsListedGroup(d.groupName()) && !IsPointerTag(d.tag()) && !IsTiffLayoutItem(d) &&
            got.findKey(Exiv2::ExifKey(d.key())) == got.end())
            return false;
    return true;
}

// The resolution items of exif as edits of IFD0.
qlexif::BlockEdits ResolutionEdits(const Exiv2::ExifData& exif)
{
    qlexif::BlockEdits edits;
    for (const Exiv2::Exifdatum& d : exif) {
        if (!IsResolutionItem(d) || d.size() == 0)
            continue;
        qlexif::ItemEdit edit;
        edit.tag = d.tag();
        edit.type = static_cast<std::uint16_t>(d.typeId());
        edit.value.resize(d.size());
        d.copy(edit.value.data(), Exiv2::littleEndian);
        edits.items.push_back(std::move(edit));
    }
    return edits;
}

// New pixels with the adopted photo's segments byte for byte around the
// EXIF segment Exiv2 wrote into photo (its resources, profile and the rest
// as they stood, not as Exiv2 would write them again); false when it cannot
// be done.
bool CarriedAround(const GpImage& image, Exiv2::Image& photo, const BYTE* file, std::size_t fileSize,
                   std::vector<BYTE>& out)
{
    std::vector<BYTE> written;
    std::vector<qlexif::Bytes> segments;
    if (!ReadBack(photo, written) || !qlexif::MetadataSegments(written.data(), written.size(), segments))
        return false;
    static const BYTE kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    qlexif::Bytes exif;
    for (qlexif::Bytes& s : segments)
        if (exif.empty() && s.size() >= 10 && s[1] == 0xE1 && std::memcmp(&s[4], kExif, 6) == 0)
            exif = std::move(s);
    return qlexif::CarrySegments(file, fileSize, image.segments, image.edits, exif, out);
}

// The file's bytes with the image's items written into them, handed to save
// (Win32Error when it fails); the file's other metadata (XMP, IPTC, comment)
// stays, or is the adopted photo's. Done in memory: Exiv2 writes files
// through a stream whose failures it does not report, so a full disk would
// give a cut file.
GpStatus WithExif(const BYTE* file, std::size_t fileSize, GpImage& image, const char* mime, bool asRead,
                  const std::function<bool(const BYTE* data, std::size_t size)>& save)
{
    try {
        std::vector<BYTE> patched;
        const bool jpeg = std::strcmp(mime, "image/jpeg") == 0;
        if (jpeg && PatchedJpeg(image, file, fileSize, patched)) {
            PlaceTrailer(image, file, fileSize, patched);
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        }
        // Exiv2 would write a block of the items in its place: it is never
        // replaced unasked.
        if (jpeg && image.exifDamaged)
            return PropertyNotSupported;
        if (std::strcmp(mime, "image/png") == 0 && PatchedPng(image, file, fileSize, patched))
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        if (std::strcmp(mime, "image/tiff") == 0 && CarriedTiff(image, file, fileSize, patched))
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        Exiv2::Image::AutoPtr photo = Exiv2::ImageFactory::open(file, static_cast<long>(fileSize));
        if (!photo.get() || photo->mimeType() != mime)
            return UnknownImageFormat;
        if (asRead && !image.adopted && image.mime == "image/jpeg") {
            // The JPEG is the file its items were read from, unchanged since:
            // what it holds besides the EXIF is what was read then, and
            // need not be read (and its XMP decoded) again. The packet is
            // set as it stands: setting it through Exiv2 would decode it.
            photo->setIptcData(image.iptc);
            photo->writeXmpFromPacket(true);
            photo->xmpPacket() = image.xmpPacket;
            if (!image.icc.empty()) {
                Exiv2::DataBuf icc(image.icc.data(), static_cast<long>(image.icc.size()));
                photo->setIccProfile(icc, false);
            }
            photo->setComment(image.comment);
        } else {
            ReadMetadataLocked(*photo);
        }
        // Items the photo takes as they are are lent to it for the write
        // (Exiv2 only reads them) and given back; others are copied once,
        // straight into the photo, and completed there.
        Exiv2::ExifData& exif = photo->exifData();
        struct Lent {
            Exiv2::ExifData* owner = nullptr;
            Exiv2::ExifData& photo;
            ~Lent()
            {
                if (owner)
                    *owner = std::move(photo);
            }
        } lent{nullptr, exif};
        const bool addVersion = image.wantExifIfd && !HasExifIfdItem(image.exif);
        if (!image.adopted && !addVersion) {
            exif = std::move(image.exif);
            lent.owner = &image.exif;
        } else {
            exif = image.exif;
        }
        if (addVersion)
            exif["Exif.Photo.ExifVersion"] = Exiv2::DataValue(reinterpret_cast<const Exiv2::byte*>("0230"), 4);
        if (image.adopted) {
            // New pixels: the photo's size items must state them.
            RestateSize(exif, photo->pixelWidth(), photo->pixelHeight(), image.mime == "image/tiff");
            // Only what the format can hold: a TIFF has no comment.
            auto holds = [&](Exiv2::MetadataId what) { return (photo->checkMode(what) & Exiv2::amWrite) != 0; };
            if (holds(Exiv2::mdIptc))
                photo->setIptcData(image.iptc);
            // The packet as it stands: carrying it needs no parse, and one
            // the toolkit cannot parse (a property stated twice) goes too.
            // A TIFF's writer takes the packet from the XMP data, a JPEG's
            // from the photo.
            if (!image.xmpPacket.empty() && holds(Exiv2::mdXmp)) {
                photo->xmpPacket() = image.xmpPacket;
                photo->xmpData().setPacket(image.xmpPacket);
            }
            // A TIFF's writer drops the profile item unless the photo has a
            // profile, and a JPEG's writes it in its own segments, though
            // neither format's table lists one.
            if (!image.icc.empty() && (holds(Exiv2::mdIccProfile) || image.mime == "image/tiff" || jpeg)) {
                Exiv2::DataBuf icc(image.icc.data(), static_cast<long>(image.icc.size()));
                photo->setIccProfile(icc, false);
            }
            if (!image.comment.empty() && holds(Exiv2::mdComment))
                photo->setComment(image.comment);
        }
        // The XMP packet is written as it was read, byte for byte.
        photo->writeXmpFromPacket(true);
        photo->writeMetadata();
        if (jpeg && !WroteEveryItem(*photo))
            return ValueOverflow;
        if (jpeg && image.adopted && image.segmentsRead && CarriedAround(image, *photo, file, fileSize, patched)) {
            PlaceTrailer(image, file, fileSize, patched);
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        }
        // Saved from Exiv2's memory file as it stands: a photo is not copied once more.
        Exiv2::BasicIo& io = photo->io();
        const long size = io.size();
        if (size <= 0)
            return GenericError;
        if (jpeg && HasTrailer(image, file, fileSize)) {
            if (!ReadBack(*photo, patched))
                return GenericError;
            PlaceTrailer(image, file, fileSize, patched);
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        }
        // Exiv2 keeps a TIFF's own resolution items: the photo's are put
        // over those the pixels' writer stated.
        const qlexif::BlockEdits resolution = image.adopted && !jpeg ? ResolutionEdits(exif) : qlexif::BlockEdits{};
        if (!resolution.items.empty()) {
            if (!ReadBack(*photo, patched))
                return GenericError;
            qlexif::PatchTiff(patched, resolution, patched.size() + 64);
            return save(patched.data(), patched.size()) ? Ok : Win32Error;
        }
        return save(io.mmap(false), static_cast<std::size_t>(size)) ? Ok : Win32Error;
    } catch (const Exiv2::AnyError&) {
        return GenericError;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (const std::exception&) {
        return GenericError;
    }
}

} // namespace

namespace {

template <class Image>
GpStatus OpenAs(const WCHAR* filename, Image** out, bool itemsOnly = false)
{
    if (!out)
        return InvalidParameter;
    *out = nullptr;
    auto* image = new (std::nothrow) Image;
    if (!image)
        return OutOfMemory;
    const GpStatus status = OpenImage(filename, image, itemsOnly);
    if (status != Ok) {
        delete image;
        return status;
    }
    *out = image;
    return Ok;
}

} // namespace

GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image)
{
    return OpenAs(filename, image);
}

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap)
{
    return OpenAs(filename, bitmap);
}

GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage)
{
    if (!image || !cloneImage)
        return InvalidParameter;
    *cloneImage = nullptr;
    try {
        auto* copy = new GpImage;
        copy->path = image->path;
        copy->mime = image->mime;
        copy->exif = image->exif;
        copy->iptc = image->iptc;
        copy->xmpPacket = image->xmpPacket;
        copy->icc = image->icc;
        copy->comment = image->comment;
        copy->file = image->file;
        copy->wantExifIfd = image->wantExifIfd;
        copy->adopted = image->adopted;
        copy->exifDamaged = image->exifDamaged;
        copy->segments = image->segments;
        copy->segmentsRead = image->segmentsRead;
        copy->edits = image->edits;
        copy->trailer = image->trailer;
        copy->trailerAt = image->trailerAt;
        copy->mpIndex = image->mpIndex;
        copy->mpPictures = image->mpPictures;
        *cloneImage = copy;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image)
{
    if (!image)
        return InvalidParameter;
    delete image;
    return Ok;
}

GpStatus GdipGetPropertySize(GpImage* image, UINT* totalBufferSize, UINT* numProperties)
{
    if (!image || !totalBufferSize || !numProperties)
        return InvalidParameter;
    try {
        const ListedSize size = SizeOfListedItems(image->exif);
        if (size.total > 0x7FFFFFFF)
            return ValueOverflow;
        *totalBufferSize = static_cast<UINT>(size.total);
        *numProperties = static_cast<UINT>(size.count);
    } catch (const std::exception&) {
        return OutOfMemory;
    }
    return Ok;
}

GpStatus GdipGetAllPropertyItems(GpImage* image, UINT totalBufferSize, UINT numProperties, PropertyItem* allItems)
{
    if (!image || !allItems)
        return InvalidParameter;
    try {
        const ListedSize size = SizeOfListedItems(image->exif);
        if (numProperties != size.count || totalBufferSize != size.total)
            return InvalidParameter;
        // Each value straight into its place after the items.
        BYTE* values = reinterpret_cast<BYTE*>(allItems + size.count);
        PropertyItem* out = allItems;
        ForEachListedItem(image->exif, [&](const Exiv2::Exifdatum& d, PROPID tag, WORD type) {
            out->id = tag;
            out->type = type;
            out->length = static_cast<ULONG>(d.size());
            out->value = out->length ? values : nullptr;
            if (out->length)
                d.copy(values, Exiv2::littleEndian);
            values += out->length;
            ++out;
        });
    } catch (const std::exception&) {
        return OutOfMemory;
    }
    return Ok;
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item)
{
    if (!image || !item || (item->length && !item->value))
        return InvalidParameter;
    if (item->id > 0xFFFF || item->type < 1 || item->type > 12)
        return PropertyNotSupported;
    if (item->id == kExifIfdPointer) {
        image->wantExifIfd = true;
        return Ok;
    }
    if (IsPointerTag(item->id))
        return Ok; // the writer places directories itself
    try {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(item->type));
        if (value->read(static_cast<const Exiv2::byte*>(item->value), static_cast<long>(item->length),
                        Exiv2::littleEndian) != 0)
            return InvalidParameter;
        EraseTag(image->exif, item->id);
        const char* group = GroupOfTag(item->id);
        image->exif.add(Exiv2::ExifKey(static_cast<std::uint16_t>(item->id), group), value.get());
        qlexif::ItemEdit edit;
        edit.tag = static_cast<std::uint16_t>(item->id);
        edit.directory = group[0] == 'G' ? qlexif::kGpsIfd : group[0] == 'P' ? qlexif::kExifIfd : qlexif::kIfd0;
        edit.type = item->type;
        const BYTE* bytes = static_cast<const BYTE*>(item->value);
        edit.value.assign(bytes, bytes + item->length);
        image->edits.items.push_back(std::move(edit));
    } catch (const Exiv2::AnyError&) {
        return PropertyNotSupported;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (const std::exception&) {
        return GenericError;
    }
    return Ok;
}

GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId)
{
    if (!image)
        return InvalidParameter;
    if (propId == kExifIfdPointer) {
        const bool had = image->wantExifIfd;
        image->wantExifIfd = false;
        return had ? Ok : PropertyNotFound;
    }
    if (!EraseTag(image->exif, propId))
        return PropertyNotFound;
    try {
        qlexif::ItemEdit edit;
        edit.tag = static_cast<std::uint16_t>(propId);
        edit.remove = true;
        image->edits.items.push_back(std::move(edit));
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return Ok;
}

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = static_cast<UINT>(std::size(kEncoders));
    *size = static_cast<UINT>(std::size(kEncoders) * sizeof(ImageCodecInfo) + EncoderTextUnits() * sizeof(WCHAR));
    return Ok;
}

GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    UINT wantCount = 0, wantSize = 0;
    GdipGetImageEncodersSize(&wantCount, &wantSize);
    if (!encoders || numEncoders != wantCount || size != wantSize)
        return InvalidParameter;
    WCHAR* text = reinterpret_cast<WCHAR*>(encoders + wantCount);
    auto put = [&text](const char* s) {
        const WCHAR* start = text;
        const std::u16string w = Utf16(s);
        std::memcpy(text, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
        text += w.size() + 1;
        return start;
    };
    for (UINT i = 0; i < wantCount; ++i) {
        const EncoderEntry& e = kEncoders[i];
        ImageCodecInfo& info = encoders[i];
        std::memset(&info, 0, sizeof info);
        info.Clsid = EncoderClsid(e.id);
        info.FormatID = EncoderClsid(static_cast<BYTE>(e.id + 0x80));
        info.CodecName = put(e.name);
        info.DllName = put("");
        info.FormatDescription = put(e.description);
        info.FilenameExtension = put(e.extensions);
        info.MimeType = put(e.mime);
        info.Flags = 0x00010007; // encoder, decoder, supports bitmap, built in
        info.Version = 1;
    }
    return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* /*encoderParams*/)
{
    if (!image || !filename || !clsidEncoder)
        return InvalidParameter;
    const char* mime = nullptr;
    for (const EncoderEntry& e : kEncoders)
        if (EncoderClsid(e.id) == *clsidEncoder)
            mime = e.mime;
    if (!mime)
        return InvalidParameter;
    // Pixels are never re-encoded: only the format they are in can be written.
    if (image->mime != mime)
        return NotImplemented;
    std::string target;
    if (!ToUtf8(filename, target) || target.empty())
        return InvalidParameter;

    std::vector<BYTE> bytes;
    struct stat read{};
    if (!ReadWholeFile(image->path, bytes, &read))
        return FileNotFound;

    const auto save = [&](const BYTE* data, std::size_t size) {
        return qlwin::ReplaceFileContents(target, {reinterpret_cast<const char*>(data), size});
    };
    return WithExif(bytes.data(), bytes.size(), *image, mime, SameFileState(read, image->file), save);
}

void* GdipAlloc(std::size_t size)
{
    return std::malloc(size);
}

void GdipFree(void* ptr)
{
    std::free(ptr);
}

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* multiByte, int cbMultiByte, WCHAR* wideChar,
                        int cchWideChar)
{
    if (!multiByte || (codePage != CP_ACP && codePage != CP_UTF8) || cchWideChar < 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(multiByte);
    const std::size_t length = cbMultiByte < 0 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(cbMultiByte);
    std::u16string out;
    for (std::size_t i = 0; i < length;) {
        std::uint32_t c = p[i];
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, c &= 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, c &= 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, c &= 0x07;
        else
            return 0;
        if (i + extra >= length)
            return 0;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    if (cchWideChar == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cchWideChar) || !wideChar)
        return 0;
    std::memcpy(wideChar, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

namespace qlgdiplus {

GpStatus LoadItemsFromFile(const WCHAR* filename, GpImage** image)
{
    return OpenAs(filename, image, true);
}

bool HasMetadata(const GpImage* image)
{
    if (!image)
        return false;
    if (!image->iptc.empty() || !image->xmpPacket.empty() || !image->trailer.empty())
        return true;
    // A JPEG's segments beyond the JFIF and Adobe ones that say how its pixels
    // are coded: a maker's picture info, a JFIF thumbnail, a profile.
    for (const qlexif::Bytes& s : image->segments) {
        const bool jfif = s.size() >= 9 && s[1] == 0xE0 && std::memcmp(&s[4], "JFIF", 5) == 0;
        const bool adobe = s.size() >= 9 && s[1] == 0xEE && std::memcmp(&s[4], "Adobe", 5) == 0;
        if (!jfif && !adobe)
            return true;
    }
    // A TIFF writer also states that its pixels stand upright, at 72 dpi.
    const bool tiff = image->mime == "image/tiff";
    const auto writers = [](const Exiv2::Exifdatum& d) {
        // A damaged item may hold no value, which Exiv2 cannot read as a number.
        if (d.groupName() != "Image" || d.count() == 0)
            return false;
        return (d.tag() == 274 && d.toLong() == 1) || (d.tag() == 296 && d.toLong() == 2) ||
               ((d.tag() == 282 || d.tag() == 283) && d.toFloat() == 72);
    };
    for (const Exiv2::Exifdatum& d : image->exif)
        if (!tiff || !(IsTiffLayoutItem(d) || writers(d)))
            return true;
    return false;
}

std::size_t CarriedSegmentBytes(const GpImage* image)
{
    std::size_t total = image ? image->trailer.size() : 0;
    if (image)
        for (const qlexif::Bytes& s : image->segments) {
            const auto is = [&](BYTE marker, const char* id, std::size_t n) {
                return s.size() >= 4 + n && s[1] == marker && std::memcmp(&s[4], id, n) == 0;
            };
            // A block no reader can follow goes along as it is, counted here.
            const bool block = is(0xE1, "Exif\0", 6) && !image->exifDamaged;
            if (!block && !is(0xE0, "JFIF", 5) && !is(0xEE, "Adobe", 5) && !is(0xE2, "MPF", 4))
                total += s.size();
        }
    return total;
}

const std::vector<std::vector<BYTE>>& OtherPictures(const GpImage* image)
{
    return image->mpPictures;
}

void SetOtherPictures(GpImage* image, std::vector<std::vector<BYTE>> pictures)
{
    if (pictures.empty())
        image->mpIndex = {};
    image->mpPictures = std::move(pictures);
}

bool ExifBlockDamaged(const GpImage* image)
{
    return image && image->exifDamaged;
}

bool IsUnchangedFile(const GpImage* image, const char* path)
{
    struct stat st{};
    return image && path && ::stat(path, &st) == 0 && SameFileState(st, image->file);
}

GpStatus CopyMetadata(const GpImage* from, GpImage* to)
{
    if (!from || !to)
        return InvalidParameter;
    try {
        const bool tiff = from->mime == "image/tiff" || to->mime == "image/tiff";
        Exiv2::ExifData exif;
        // The resolution the writer stated stands only where the photo has none.
        const bool fromResolution = std::any_of(from->exif.begin(), from->exif.end(), IsResolutionItem);
        if (to->mime == "image/tiff")
            for (const Exiv2::Exifdatum& d : to->exif)
                if (IsTiffLayoutItem(d) || (!fromResolution && IsResolutionItem(d)))
                    exif.add(d);
        // A TIFF's IPTC, XMP and profile go into a JPEG in its own segments
        // for them, not as items, which its writer drops or states twice.
        const bool holders = from->mime == "image/tiff" && to->mime == "image/jpeg";
        for (const Exiv2::Exifdatum& d : from->exif)
            if (!(tiff && IsTiffLayoutItem(d)) && !(holders && IsTiffHolderItem(d)))
                exif.add(d);
        Exiv2::ExifThumb(exif).erase();
        to->exif = std::move(exif);
        to->iptc = from->iptc;
        to->xmpPacket = from->xmpPacket;
        to->icc = from->icc;
        to->comment = from->comment;
        to->wantExifIfd = to->wantExifIfd || from->wantExifIfd;
        to->adopted = true;
        to->exifDamaged = from->exifDamaged;
        to->segmentsRead = from->segmentsRead && from->mime == "image/jpeg";
        to->segments = to->segmentsRead ? from->segments : std::vector<qlexif::Bytes>{};
        to->edits = from->edits;
        to->trailer = from->mime == "image/jpeg" ? from->trailer : std::vector<BYTE>{};
        to->trailerAt = from->trailerAt;
        to->mpIndex = from->mpIndex;
        to->mpPictures = from->mpPictures;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (const std::exception&) {
        return GenericError;
    }
    return Ok;
}

GpStatus LoadImageFromMemory(const BYTE* data, std::size_t size, GpImage** image)
{
    if (!data || !size || !image)
        return InvalidParameter;
    *image = nullptr;
    StartExiv2();
    std::unique_ptr<GpImage> made(new (std::nothrow) GpImage);
    if (!made)
        return OutOfMemory;
    const GpStatus status = TakeMetadataOf(
        [&] {
            Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(data, static_cast<long>(size));
            if (file.get())
                ReadMetadataLocked(*file);
            return file;
        },
        *made);
    if (status == Ok)
        *image = made.release();
    return status;
}

GpStatus SaveImageToMemory(GpImage* image, const BYTE* data, std::size_t size, std::vector<BYTE>& out)
{
    if (!image || !data || !size)
        return InvalidParameter;
    return WithExif(data, size, *image, image->mime.c_str(), false, [&](const BYTE* saved, std::size_t length) {
        out.assign(saved, saved + length);
        return true;
    });
}

bool RestateJpegMetadata(std::vector<BYTE>& jpeg, const BYTE* from, std::size_t fromSize)
{
    const bool restated = RestateJpegMetadata(jpeg);
    CarryJpegTrailer(jpeg, from, fromSize);
    return restated;
}

void CarryJpegTrailer(std::vector<BYTE>& jpeg, const BYTE* from, std::size_t fromSize)
{
    std::size_t need = 0;
    if (from && qlexif::TrailerSize(jpeg.data(), jpeg.size(), 0, need) == 0) {
        const std::size_t size = qlexif::TrailerSize(from, fromSize, 0, need);
        const std::size_t at = jpeg.size();
        jpeg.insert(jpeg.end(), from + fromSize - size, from + fromSize);
        qlexif::MoveTrailer(jpeg.data() + at, size, fromSize - size, at);
    }
}

bool RestateJpegMetadata(std::vector<BYTE>& jpeg)
{
    StartExiv2();
    try {
        qlexif::BlockEdits edits;
        edits.dropPreviews = true;
        std::vector<BYTE> patched;
        if (qlexif::JpegFrameSize(jpeg.data(), jpeg.size(), edits.width, edits.height) &&
            qlexif::PatchJpeg(jpeg.data(), jpeg.size(), nullptr, edits, patched)) {
            jpeg.swap(patched);
            return true;
        }
        Exiv2::Image::AutoPtr photo = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        if (!photo.get() || photo->mimeType() != "image/jpeg")
            return false;
        ReadMetadataLocked(*photo);
        if (photo->exifData().empty())
            return true;
        Exiv2::ExifData exif = photo->exifData();
        const bool thumbnail = HasThumbnail(exif);
        if (!RestateSize(exif, photo->pixelWidth(), photo->pixelHeight(), false) && !thumbnail)
            return true;
        Exiv2::ExifThumb(exif).erase();
        photo->writeXmpFromPacket(true);
        photo->setExifData(exif);
        photo->writeMetadata();
        std::vector<BYTE> out;
        if (!ReadBack(*photo, out))
            return false;
        jpeg.swap(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qlgdiplus
