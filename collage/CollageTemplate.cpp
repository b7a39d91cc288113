/*
 * Reads, writes and lists collage template files, and computes the per-pixel box map a template
 * needs. A file holds a fixed header with the name, thumbnail and frame sizes, box count and two
 * stream sizes. After it come the raw thumbnail pixels, a zlib stream of the one-byte box map, a
 * zlib stream of the 4-byte frame, and one record of four corners per box. Writing builds the
 * thumbnail from a checker-backed copy of the frame and compresses both planes on two threads.
 * Reading checks the header against the file's size by arithmetic alone before any plane is
 * allocated, then decompresses both planes in parallel; listing walks a folder tree and reads only
 * each file's header and thumbnail.
 */
#include "collage/CollageTemplate.h"

#include "imagecore/ImageLimits.h"
#include "imagecore/ParallelFor.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileReplace.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace collage {

void CollageTemplate::Clear()
{
    std::memset(name, 0, sizeof name);
    frame.Free();
    boxMap.Free();
    thumbnail.Free();
    boxes.clear();
}

int CollageTemplate::FrameWidth() const
{
    UINT w, h;
    frame.GetSize(&w, &h);
    return static_cast<int>(w);
}

int CollageTemplate::FrameHeight() const
{
    UINT w, h;
    frame.GetSize(&w, &h);
    return static_cast<int>(h);
}

// Even-odd test against the four edges: an edge counts when it crosses the point's row to the left
// of the point. Rows are half-open with the lower end included, so a vertex shared by two edges
// counts once and horizontal edges never count. For the square (0,0),(10,0),(10,10),(0,10) and the
// point (5,5), only the left edge counts: one crossing, so the point is inside.
bool PointInFrameBox(int px, int py, const FrameBox& box)
{
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const LONGLONG x1 = box.p[i].x, y1 = box.p[i].y;
        const LONGLONG x2 = box.p[(i + 1) % 4].x, y2 = box.p[(i + 1) % 4].y;
        const LONGLONG ymin = std::min(y1, y2), ymax = std::max(y1, y2);
        if (py < ymin || py >= ymax)
            continue;
        if (x1 == x2) {
            if (px > std::min(x1, x2))
                ++crossings;
            continue;
        }
        // The slope is kept as fixed point with 8 fractional bits. v equals s times (crossing x
        // minus px), so v having the opposite sign to s means the crossing lies left of the point.
        const LONGLONG s = ((y1 - y2) * 256) / (x1 - x2);
        const LONGLONG v = (x1 - px) * s + (py - y1) * 256;
        if ((s < 0 && v > 0) || (s > 0 && v < 0))
            ++crossings;
    }
    return (crossings & 1) != 0;
}

// One checker cell per fiftieth of the longer side, at least 1 pixel: a 1000 by 600 frame gets
// 20-pixel cells, a 40 by 30 frame 1-pixel cells.
int CheckerCell(int width, int height) { return std::max(1, std::max(width, height) / 50); }

// Blends each pixel that is not fully opaque over a grey checkerboard by its alpha, leaving alpha
// itself unchanged. For alpha 128 over grey 200, a channel of 0 becomes 127*200/255 = 99; alpha 0
// gives the plain grey.
bool MakeDisplayCopy(const CQLImage& source, CQLImage* copy)
{
    if (!copy->DuplicateFrom(&source))
        return false;
    UINT w, h;
    copy->GetSize(&w, &h);
    const int cell = CheckerCell(static_cast<int>(w), static_cast<int>(h));
    imagecore::ParallelFor(0, static_cast<int>(h), w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            BYTE* p = copy->GetBuffer(0, y);
            for (int x = 0; x < static_cast<int>(w); ++x, p += 4) {
                const int a = p[3];
                if (a == 255)
                    continue;
                const int grey = CheckerGrey(x, y, cell);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<BYTE>(((255 - a) * grey + p[c] * a) / 255);
            }
        }
    });
    return true;
}

// Scales the longer side to kThumbnailSide and the other in proportion, truncating, so a 2000 by
// 1000 frame gets a thumbnail half as high as it is wide. A square frame takes the second branch,
// where a zero height gives width 0.
void ThumbnailSize(int frameWidth, int frameHeight, int* width, int* height)
{
    if (frameWidth > frameHeight) {
        *width = kThumbnailSide;
        *height = frameHeight * kThumbnailSide / frameWidth;
    } else {
        *height = kThumbnailSide;
        *width = frameHeight > 0 ? frameWidth * kThumbnailSide / frameHeight : 0;
    }
}

// Gives each pixel of the frame that is not fully opaque the index of the last listed box
// containing it, so later boxes sit over earlier ones. Opaque pixels and pixels in no box get
// kNoBox. A pixel with alpha below 240 that no box covers counts as uncovered, and askUncovered,
// when given, decides whether to go on. Fails on an empty frame or when the map cannot be created.
BoxMapResult BuildBoxMap(CollageTemplate& tpl, const std::function<bool()>& askUncovered)
{
    const int w = tpl.FrameWidth(), h = tpl.FrameHeight();
    if (w <= 0 || h <= 0 || tpl.boxMap.Create(w, h) != 0)
        return BoxMapResult::Failed;
    const std::vector<FrameBox> boxes = tpl.boxes;
    std::atomic<bool> uncovered{false};
    imagecore::ParallelFor(0, h, static_cast<std::size_t>(w) * (boxes.size() + 1), [&](int y0, int y1) {
        // Each worker keeps its own flag and stores to the shared atomic at most once, not once
        // per pixel.
        bool seen = false;
        for (int y = y0; y < y1; ++y) {
            const BYTE* f = tpl.frame.GetBuffer(0, y);
            BYTE* m = tpl.boxMap.GetBuffer(0, y);
            for (int x = 0; x < w; ++x) {
                const BYTE a = f[x * 4 + 3];
                BYTE owner = kNoBox;
                if (a != 255) {
                    for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i)
                        if (PointInFrameBox(x, y, boxes[i])) {
                            owner = static_cast<BYTE>(i);
                            break;
                        }
                    if (owner == kNoBox && a < 240)
                        seen = true;
                }
                m[x] = owner;
            }
        }
        if (seen)
            uncovered = true;
    });
    // With no callback, an uncovered frame still counts as Done.
    if (uncovered && askUncovered && !askUncovered())
        return BoxMapResult::Declined;
    return BoxMapResult::Done;
}

// Replaces each character in the listed set with '_'. The length is kept, so a name made only of
// such characters is not empty afterwards.
std::string SanitiseTemplateName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (std::strchr("\"'*/:<>?\\|", c) && c != '\0')
            c = '_';
    return out;
}

namespace {

// Little-endian, lowest byte first; Get16 and Get32 read the bytes back in the same order.
void Put16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

unsigned Get16(const BYTE* p) { return p[0] | (p[1] << 8); }

uint32_t Get32(const BYTE* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

struct Compressed {
    std::unique_ptr<Bytef[]> bytes;
    uLongf size = 0;
    bool ok = false;
};

// compressBound gives the largest output compress can produce for size bytes, so a single call
// always has room. A failed allocation returns ok false instead of throwing. out.size goes in as
// the buffer's size and comes back as the number of bytes written.
Compressed Compress(const BYTE* data, size_t size)
{
    Compressed out;
    const uLong bound = compressBound(static_cast<uLong>(size));
    out.bytes.reset(new (std::nothrow) Bytef[bound]);
    if (!out.bytes)
        return out;
    out.size = bound;
    out.ok = compress(out.bytes.get(), &out.size, data, static_cast<uLong>(size)) == Z_OK;
    return out;
}

// The two planes are separate streams: each gets its own core.
bool CompressPlanes(const CQLChannel& map, const CQLImage& frame, Compressed* mapOut, Compressed* frameOut)
{
    std::thread side([&] { *mapOut = Compress(map.GetBuffer(0, 0), map.GetAreaByteSize()); });
    *frameOut = Compress(frame.GetBuffer(0, 0), frame.GetAreaByteSize());
    side.join();
    // Both sizes go into 32-bit header fields, so a larger stream is refused.
    return mapOut->ok && frameOut->ok && mapOut->size <= UINT32_MAX && frameOut->size <= UINT32_MAX;
}

struct Header {
    char name[32];
    unsigned thumbW, thumbH, frameW, frameH, boxCount;
    uint32_t mapSize, imageSize;
};

// Name in bytes 0 to 31, 16-bit thumbnail width and height at 32 and 34, frame width and height at
// 36 and 38, the box count as one byte at 40, and 32-bit map and frame stream sizes at 44 and 48.
// The name's last byte is forced to zero so the name always ends inside its field.
void ParseHeader(const BYTE* p, Header* h)
{
    std::memcpy(h->name, p, 32);
    h->name[31] = '\0';
    h->thumbW = Get16(p + 32);
    h->thumbH = Get16(p + 34);
    h->frameW = Get16(p + 36);
    h->frameH = Get16(p + 38);
    h->boxCount = p[40];
    h->mapSize = Get32(p + 44);
    h->imageSize = Get32(p + 48);
}

// zlib cannot shrink data by more than about 1032 to 1: a stream much smaller
// than that for its plane is a lie, refused before the plane is allocated.
bool StreamCanFill(uint32_t streamSize, ULONGLONG planeBytes)
{
    // Example: a 1000-byte stream may fill at most 1 100 064 plane bytes; a larger plane gets the
    // header refused.
    return ULONGLONG{streamSize} * 1100 + 64 >= planeBytes;
}

// Whether the header can be that of a whole file of fileSize bytes: a
// possible box count and frame, the thumbnail, both streams and the box
// records inside the file, planes that may be decoded and that the streams
// can fill. Only arithmetic, so the list asks it of every file.
bool HeaderFits(const Header& h, ULONGLONG fileSize)
{
    // The sums are done in 64 bits, so 16-bit sizes multiplied together and 32-bit stream sizes
    // added cannot wrap. The frame stream is held against four bytes per pixel and the map stream
    // against one.
    if (h.boxCount > kMaxBoxes || h.frameW == 0 || h.frameH == 0)
        return false;
    const ULONGLONG planeBytes = ULONGLONG{h.frameW} * h.frameH;
    const ULONGLONG whole = ULONGLONG{kHeaderSize} + ULONGLONG{h.thumbW} * h.thumbH * 4 + h.mapSize + h.imageSize +
                            ULONGLONG{h.boxCount} * kBoxRecordSize;
    return whole <= fileSize && imagecore::DecodeSizeAllowed(h.frameW, h.frameH, 5) &&
           StreamCanFill(h.mapSize, planeBytes) && StreamCanFill(h.imageSize, planeBytes * 4);
}

// The list's entry from the first bytes of a file of fileSize bytes.
bool ReadListEntry(const BYTE* bytes, size_t size, ULONGLONG fileSize, TemplateListEntry* entry)
{
    if (size < kHeaderSize)
        return false;
    Header h;
    ParseHeader(bytes, &h);
    // A list entry needs a thumbnail between 1 and kThumbnailSide pixels on each side.
    if (h.thumbW == 0 || h.thumbH == 0 || h.thumbW > kThumbnailSide || h.thumbH > kThumbnailSide ||
        !HeaderFits(h, fileSize))
        return false;
    const size_t thumbBytes = size_t{h.thumbW} * h.thumbH * 4;
    // The thumbnail must lie within the bytes read, which can be fewer than the file holds.
    if (size - kHeaderSize < thumbBytes || entry->thumbnail.Create(h.thumbW, h.thumbH) != 0)
        return false;
    std::memcpy(entry->thumbnail.GetBuffer(0, 0), bytes + kHeaderSize, thumbBytes);
    std::memcpy(entry->name, h.name, sizeof entry->name);
    return true;
}

// uncompress is told the plane's size and must fill it exactly: a stream that decodes to fewer
// bytes fails, and so does one that needs more room.
bool Uncompress(const BYTE* stream, uint32_t size, BYTE* plane, ULONGLONG planeBytes)
{
    uLongf length = static_cast<uLongf>(planeBytes);
    return uncompress(plane, &length, stream, size) == Z_OK && length == planeBytes;
}

// ok becomes true only after the whole file has been read. An unopenable file, an unknown size or
// a short read leave it false.
std::vector<BYTE> ReadWhole(const std::string& path, bool* ok)
{
    std::vector<BYTE> bytes;
    *ok = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return bytes;
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    *ok = static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
    return bytes;
}

} // namespace

// Writes header, thumbnail, map stream, frame stream and box records, the order ReadTemplateBytes
// reads. Sizes that do not fit their header fields are refused. The box map must already match the
// frame's size, so BuildBoxMap has to run first. As a side effect, tpl.thumbnail is replaced by
// the new thumbnail.
bool WriteTemplateFile(CollageTemplate& tpl, const std::string& path)
{
    const int w = tpl.FrameWidth(), h = tpl.FrameHeight();
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || tpl.boxes.size() > kMaxBoxes)
        return false;
    UINT mw, mh;
    tpl.boxMap.GetSize(&mw, &mh);
    if (static_cast<int>(mw) != w || static_cast<int>(mh) != h)
        return false;
    int tw, th;
    ThumbnailSize(w, h, &tw, &th);
    // A very wide or very tall frame can scale one side down to 0, so each side is kept at least
    // 1.
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    CQLImage display;
    CQLImageCodec codec;
    if (!MakeDisplayCopy(tpl.frame, &display) || !codec.Resample(&display, &tpl.thumbnail, tw, th, 1))
        return false;
    Compressed map, image;
    if (!CompressPlanes(tpl.boxMap, tpl.frame, &map, &image))
        return false;

    BYTE header[kHeaderSize] = {};
    // At most 31 name bytes are written, so the field always holds a terminator.
    std::memcpy(header, tpl.name, std::min(std::strlen(tpl.name), size_t{31}));
    Put16(header + 32, static_cast<unsigned>(tw));
    Put16(header + 34, static_cast<unsigned>(th));
    Put16(header + 36, static_cast<unsigned>(w));
    Put16(header + 38, static_cast<unsigned>(h));
    header[40] = static_cast<BYTE>(tpl.boxes.size());
    Put32(header + 44, static_cast<uint32_t>(map.size));
    Put32(header + 48, static_cast<uint32_t>(image.size));
    std::vector<BYTE> records(tpl.boxes.size() * kBoxRecordSize);
    for (size_t i = 0; i < tpl.boxes.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            // Coordinates are stored as 32-bit two's complement, and ReadTemplateBytes casts them
            // back to int32_t, so negative corners survive.
            Put32(&records[i * kBoxRecordSize + c * 8], static_cast<uint32_t>(tpl.boxes[i].p[c].x));
            Put32(&records[i * kBoxRecordSize + c * 8 + 4], static_cast<uint32_t>(tpl.boxes[i].p[c].y));
        }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        // On failure errno carries the directory error, so a caller on this thread can report why.
        errno = ec.value();
        return false;
    }
    return qlwin::WriteReplacing(path, [&](int fd, const std::string&) {
        return qlwin::WriteAllTo(fd, header, sizeof header) &&
               qlwin::WriteAllTo(fd, tpl.thumbnail.GetBuffer(0, 0), tpl.thumbnail.GetAreaByteSize()) &&
               qlwin::WriteAllTo(fd, map.bytes.get(), map.size) &&
               qlwin::WriteAllTo(fd, image.bytes.get(), image.size) &&
               qlwin::WriteAllTo(fd, records.data(), records.size());
    });
}

WriteResult WriteTemplate(CollageTemplate& tpl, const char* name, const std::string& path,
                          const std::function<bool()>& askUncovered)
{
    std::memset(tpl.name, 0, sizeof tpl.name);
    // At most sizeof name - 1 characters are copied into a zeroed field, so the name is always
    // terminated.
    std::strncpy(tpl.name, name ? name : "", sizeof tpl.name - 1);
    // Maps the box map's outcome to a write result; only Done goes on to write the file.
    switch (BuildBoxMap(tpl, askUncovered)) {
    case BoxMapResult::Declined:
        return WriteResult::Declined;
    case BoxMapResult::Failed:
        return WriteResult::Unexpected;
    case BoxMapResult::Done:
        break;
    }
    return WriteTemplateFile(tpl, path) ? WriteResult::Written : WriteResult::CannotSave;
}

bool ReadTemplateHeaderBytes(const BYTE* bytes, size_t size, TemplateListEntry* entry)
{
    // The buffer stands for the whole file, so its length is used as the file's size.
    return ReadListEntry(bytes, size, size, entry);
}

bool ReadTemplateHeader(const std::string& path, TemplateListEntry* entry)
{
    // Only the header and thumbnail: at most 40 052 bytes, held against
    // the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff fileSize = in.tellg();
    in.seekg(0);
    if (fileSize < 0 || !in)
        return false;
    // Asks for a header plus the largest thumbnail. A smaller file yields fewer bytes, and
    // ReadListEntry checks them against what the header claims.
    std::vector<BYTE> bytes(kHeaderSize + kThumbnailSide * kThumbnailSide * 4);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    // The header is held against the real file size, not just the bytes read.
    if (!ReadListEntry(bytes.data(), got, static_cast<ULONGLONG>(fileSize), entry))
        return false;
    // A path longer than the entry's field is cut short.
    std::snprintf(entry->path, sizeof entry->path, "%s", path.c_str());
    return true;
}

// Everything is decoded into a fresh template and moved into tpl only at the end, so tpl stays
// unchanged when any step fails. HeaderFits has shown that both streams and all box records lie
// inside the buffer before the planes are allocated.
bool ReadTemplateBytes(const BYTE* bytes, size_t size, CollageTemplate* tpl)
{
    if (size < kHeaderSize)
        return false;
    Header h;
    ParseHeader(bytes, &h);
    if (!HeaderFits(h, size))
        return false;
    const size_t thumbBytes = size_t{h.thumbW} * h.thumbH * 4;
    size_t pos = kHeaderSize + thumbBytes;
    const ULONGLONG mapBytes = ULONGLONG{h.frameW} * h.frameH;
    CollageTemplate fresh;
    if (fresh.boxMap.Create(h.frameW, h.frameH) != 0 || fresh.frame.Create(h.frameW, h.frameH) != 0)
        return false;
    const BYTE* mapStream = bytes + pos;
    const BYTE* imageStream = mapStream + h.mapSize;
    bool mapOk = false;
    // The two streams decode at once, the map on a side thread and the frame here, into separate
    // planes.
    std::thread side([&] { mapOk = Uncompress(mapStream, h.mapSize, fresh.boxMap.GetBuffer(0, 0), mapBytes); });
    const bool imageOk = Uncompress(imageStream, h.imageSize, fresh.frame.GetBuffer(0, 0), mapBytes * 4);
    side.join();
    if (!mapOk || !imageOk)
        return false;
    pos += size_t{h.mapSize} + h.imageSize;
    for (unsigned i = 0; i < h.boxCount; ++i) {
        FrameBox box;
        for (int c = 0; c < 4; ++c) {
            box.p[c].x = static_cast<int32_t>(Get32(bytes + pos + c * 8));
            box.p[c].y = static_cast<int32_t>(Get32(bytes + pos + c * 8 + 4));
        }
        fresh.boxes.push_back(box);
        pos += kBoxRecordSize;
    }
    std::memcpy(fresh.name, h.name, sizeof fresh.name);
    // The thumbnail is optional: a zero side or a failed allocation leaves it empty without
    // failing the read.
    if (h.thumbW && h.thumbH && fresh.thumbnail.Create(h.thumbW, h.thumbH) == 0)
        std::memcpy(fresh.thumbnail.GetBuffer(0, 0), bytes + kHeaderSize, thumbBytes);
    *tpl = std::move(fresh);
    return true;
}

bool ReadTemplate(const std::string& path, CollageTemplate* tpl)
{
    bool ok = false;
    const std::vector<BYTE> bytes = ReadWhole(path, &ok);
    return ok && ReadTemplateBytes(bytes.data(), bytes.size(), tpl);
}

namespace {

// Case-insensitive, so "A.MFM" matches as well as "a.mfm".
bool EndsWithMfm(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".mfm";
}

// Recurses into subfolders to a depth of 16, skipping names that start with a dot and directories
// reached through symbolic links. A directory error ends the listing of that folder silently, and
// files whose header does not pass are left out.
void Scan(const std::string& folder, std::vector<TemplateListEntry>& out, int depth)
{
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(*it);
    // Listing order of the file system is arbitrary; names give a stable one.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& e : found) {
        const std::string name = e.path().filename().string();
        // is_directory follows links, so the symlink test is what keeps linked folders out.
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            if (!name.empty() && name[0] != '.' && depth < 16)
                Scan(folder + name + "/", out, depth + 1);
        } else if (EndsWithMfm(name)) {
            TemplateListEntry entry;
            if (ReadTemplateHeader(folder + name, &entry))
                out.push_back(std::move(entry));
        }
    }
}

} // namespace

std::vector<TemplateListEntry> ScanTemplateFolder(const std::string& folder)
{
    std::vector<TemplateListEntry> out;
    // Makes sure the folder ends with a slash, because Scan joins names by plain concatenation.
    Scan(folder.empty() || folder.back() == '/' ? folder : folder + "/", out, 0);
    return out;
}

} // namespace collage
