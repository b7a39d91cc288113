#include "platform/gdiplus/ExifBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qlexif {

namespace {

constexpr std::uint16_t kTagExifIfd = 34665;
constexpr std::uint16_t kTagGpsIfd = 34853;
constexpr std::uint16_t kTagInteropIfd = 40965;
constexpr std::uint16_t kTagExifVersion = 36864;
constexpr std::uint16_t kTagMake = 271;
constexpr std::uint16_t kTagMakerNote = 37500;
constexpr std::uint16_t kShort = 3, kLong = 4, kUndefined = 7, kIfdType = 13;
constexpr std::size_t kMaxEntries = 1000;
// The TIFF part of an APP1 segment: 65535 less the length, "Exif\0\0".
constexpr std::size_t kMaxTiff = 65535 - 2 - 6;
const std::uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};

// Bytes of one value of a field type; 0 for a type no reader knows.
std::size_t TypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// The unit whose bytes a byte order turns: a rational is two longs.
std::size_t SwapUnit(std::uint16_t type)
{
    switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: case 5: case 10: return 4;
    case 12: return 8;
    default: return 1;
    }
}

struct Order {
    bool be;
    std::uint32_t Get16(const Bytes& t, std::size_t at) const
    {
        return be ? std::uint32_t(t[at]) << 8 | t[at + 1] : std::uint32_t(t[at + 1]) << 8 | t[at];
    }
    std::uint32_t Get32(const std::uint8_t* p) const
    {
        return be ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                  : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    void Put16(std::uint8_t* p, std::uint32_t v) const
    {
        p[be ? 0 : 1] = std::uint8_t(v >> 8);
        p[be ? 1 : 0] = std::uint8_t(v);
    }
    void Put32(std::uint8_t* p, std::uint32_t v) const
    {
        for (int i = 0; i < 4; ++i)
            p[be ? 3 - i : i] = std::uint8_t(v >> (8 * i));
    }
    // A little-endian value in this order.
    Bytes FromLittle(const Bytes& value, std::uint16_t type) const
    {
        Bytes out = value;
        const std::size_t unit = SwapUnit(type);
        if (be && unit > 1)
            for (std::size_t i = 0; i + unit <= out.size(); i += unit)
                std::reverse(out.begin() + long(i), out.begin() + long(i + unit));
        return out;
    }
};

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t field[4] = {};
    bool fresh = false; // data is to be placed
    Bytes data;         // in the block's order
    std::uint32_t oldAt = 0, oldSize = 0; // the value read, when it stood outside the entry
};

struct Dir {
    bool exists = false;
    bool blocked = false;  // its pointer is no pointer: left as it is
    bool made = false;     // not in the block yet
    bool listChanged = false;
    bool nextChanged = false;
    std::uint32_t at = 0;
    std::size_t oldCount = 0;
    std::vector<Entry> entries;
    std::uint32_t next = 0;
};

struct Range {
    std::uint32_t at, end;
};

// A preview whose start and length a maker note states: where it holds them
// in the block; for an item whose value is the preview, also where its
// directory and entry are.
struct NotePreview {
    std::uint32_t start, length;
    std::uint32_t dir = 0, entry = 0;
};

class Patcher {
public:
    Patcher(Bytes& t, bool be, std::size_t maxSize, std::uint64_t after)
        : m_t(t), m_o{be}, m_maxSize(maxSize), m_after(after)
    {
    }

    bool Read()
    {
        m_readSize = std::uint32_t(m_t.size());
        const std::uint32_t ifd0 = m_o.Get32(&m_t[4]);
        if (!ReadDir(ifd0, m_dirs[kIfd0]))
            return false;
        if (!ReadChild(m_dirs[kIfd0], kTagExifIfd, m_dirs[kExifIfd]))
            return false;
        // A GPS pointer that leads nowhere, or into another directory, is a
        // writer's leftover: left as it is, as readers skip it.
        Dir& gps = m_dirs[kGpsIfd];
        if (!ReadChild(m_dirs[kIfd0], kTagGpsIfd, gps) ||
            (gps.exists && (Overlap(TableOf(gps), TableOf(m_dirs[kIfd0])) ||
                            (m_dirs[kExifIfd].exists && Overlap(TableOf(gps), TableOf(m_dirs[kExifIfd])))))) {
            gps = Dir{};
            gps.blocked = true;
        }
        // Directories that share bytes cannot each be written where they are.
        if (m_dirs[kExifIfd].exists && Overlap(TableOf(m_dirs[kIfd0]), TableOf(m_dirs[kExifIfd])))
            return false;
        // Values of the directories left as they are still hold their bytes.
        Dir interop, ifd1;
        if (m_dirs[kExifIfd].exists && ReadChild(m_dirs[kExifIfd], kTagInteropIfd, interop) && interop.exists)
            NoteRanges(interop);
        for (const Dir& d : m_dirs)
            if (d.exists)
                NoteRanges(d);
        ReadMakerNote();
        if (m_dirs[kIfd0].next && ReadDir(m_dirs[kIfd0].next, ifd1))
            NoteThumbnail(ifd1);
        return true;
    }

    bool Apply(const BlockEdits& edits)
    {
        for (const ItemEdit& edit : edits.items) {
            const std::size_t unit = TypeSize(edit.type);
            if (!edit.remove && (unit == 0 || edit.value.empty() || edit.value.size() % unit != 0))
                continue; // no value a reader could take
            if (edit.directory < kIfd0 || edit.directory > kGpsIfd)
                continue;
            for (int d = kIfd0; d <= kGpsIfd; ++d)
                if (edit.remove || d != edit.directory)
                    Remove(m_dirs[d], edit.tag);
            if (edit.remove)
                continue;
            if (m_dirs[edit.directory].blocked)
                return false;
            Set(Make(edit.directory), edit.tag, edit.type, m_o.FromLittle(edit.value, edit.type));
        }
        if (edits.wantExifIfd && !m_dirs[kExifIfd].exists && !m_dirs[kExifIfd].blocked) {
            static const Bytes version = {'0', '2', '3', '0'};
            Set(Make(kExifIfd), kTagExifVersion, kUndefined, version);
        }
        if (edits.width > 0 && edits.height > 0) {
            Restate(m_dirs[kIfd0], 256, edits.width);
            Restate(m_dirs[kIfd0], 257, edits.height);
            Restate(m_dirs[kExifIfd], 40962, edits.width);
            Restate(m_dirs[kExifIfd], 40963, edits.height);
        }
        if (edits.dropPreviews)
            DropNotePreviews();
        if (edits.dropPreviews && m_dirs[kIfd0].next != 0) {
            m_dirs[kIfd0].next = 0;
            m_dirs[kIfd0].nextChanged = true;
            if (m_thumbnailTail)
                m_t.resize(m_thumbnailTail);
        }
        return true;
    }

    bool Write()
    {
        // Children first: a directory moved changes its pointer in IFD0.
        for (int d : {kGpsIfd, kExifIfd}) {
            Dir& dir = m_dirs[d];
            if (!dir.exists || !WriteDir(dir))
                continue;
            const std::uint16_t pointer = d == kExifIfd ? kTagExifIfd : kTagGpsIfd;
            std::uint8_t field[4];
            m_o.Put32(field, dir.at);
            Entry* e = Find(m_dirs[kIfd0], pointer);
            if (!e) {
                Set(m_dirs[kIfd0], pointer, kLong, Bytes(field, field + 4));
            } else if (std::memcmp(e->field, field, 4) != 0) {
                std::memcpy(e->field, field, 4);
                m_dirs[kIfd0].listChanged = true; // its table is written again
            }
        }
        const std::uint32_t was = m_dirs[kIfd0].at;
        if (WriteDir(m_dirs[kIfd0]) && m_dirs[kIfd0].at != was)
            m_o.Put32(&m_t[4], m_dirs[kIfd0].at);
        // What lies past the block in its file moves with the block's end.
        const std::uint32_t grown = std::uint32_t(m_t.size() - m_readSize);
        for (const NotePreview& p : m_previews)
            if (std::uint64_t(m_o.Get32(&m_t[p.start])) + m_o.Get32(&m_t[p.length]) <= m_readSize + m_after)
                m_o.Put32(&m_t[p.start], m_o.Get32(&m_t[p.start]) + grown);
        return m_t.size() <= m_maxSize;
    }

private:
    bool ReadDir(std::uint32_t at, Dir& dir)
    {
        if (at < 8 || std::size_t(at) + 2 > m_t.size())
            return false;
        const std::size_t count = m_o.Get16(m_t, at);
        const std::size_t tableEnd = std::size_t(at) + 2 + 12 * count;
        if (count > kMaxEntries || tableEnd > m_t.size())
            return false;
        dir.exists = true;
        dir.at = at;
        dir.oldCount = count;
        dir.entries.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &m_t[at + 2 + 12 * i];
            Entry& e = dir.entries[i];
            e.tag = std::uint16_t(m_o.Get16(m_t, at + 2 + 12 * i));
            e.type = std::uint16_t(m_o.Get16(m_t, at + 4 + 12 * i));
            e.count = m_o.Get32(p + 4);
            std::memcpy(e.field, p + 8, 4);
            const unsigned long long size = (unsigned long long)TypeSize(e.type) * e.count;
            if (size > 4) {
                const std::uint32_t valueAt = m_o.Get32(e.field);
                if (valueAt + size <= m_t.size()) {
                    e.oldAt = valueAt;
                    e.oldSize = std::uint32_t(size);
                }
            }
        }
        // A table cut short of its link has none.
        dir.next = tableEnd + 4 <= m_t.size() ? m_o.Get32(&m_t[tableEnd]) : 0;
        return true;
    }

    // The directory a pointer entry of parent leads to; false when the
    // pointer leads nowhere a directory can be. A pointer of another type or
    // count is left as it is, with what it holds.
    bool ReadChild(const Dir& parent, std::uint16_t pointer, Dir& child)
    {
        for (const Entry& e : parent.entries) {
            if (e.tag != pointer)
                continue;
            if ((e.type != kLong && e.type != kIfdType) || e.count != 1) {
                child.blocked = true;
                return true;
            }
            return ReadDir(m_o.Get32(e.field), child);
        }
        return true;
    }

    static Range TableOf(const Dir& dir)
    {
        return {dir.at, std::uint32_t(dir.at + 2 + 12 * dir.oldCount + 4)};
    }

    static bool Overlap(const Range& a, const Range& b)
    {
        return a.at < b.end && b.at < a.end;
    }

    // Where the thumbnail's pieces (its directory, values and picture) that
    // end the block start, when they lie past every other directory and
    // value: the tail that goes with them. A gap between two pieces that
    // could hold a value ends the tail there: a maker note's entries may
    // point at bytes no directory here names, and those stay.
    void NoteThumbnail(const Dir& ifd1)
    {
        std::uint32_t used = 8;
        for (const Range& r : m_ranges)
            used = std::max(used, r.end);
        std::vector<Range> pieces = {TableOf(ifd1)};
        std::uint32_t picture = 0, length = 0;
        for (const Entry& e : ifd1.entries) {
            if (e.oldSize)
                pieces.push_back({e.oldAt, e.oldAt + e.oldSize});
            if ((e.tag == 513 || e.tag == 514) && e.type == kLong && e.count == 1)
                (e.tag == 513 ? picture : length) = m_o.Get32(e.field);
        }
        if (picture && length && std::size_t(picture) + length <= m_t.size())
            pieces.push_back({picture, picture + length});
        std::sort(pieces.begin(), pieces.end(), [](const Range& a, const Range& b) { return a.at > b.at; });
        // Alignment leaves up to three bytes; a value placed apart takes five or more.
        constexpr std::uint32_t kRoom = 3;
        std::uint32_t tail = std::uint32_t(m_t.size());
        for (const Range& r : pieces) {
            if (r.end + kRoom < tail)
                break;
            tail = std::min(tail, r.at);
        }
        // Bytes that another value still reaches into stay.
        tail = std::max(tail, used);
        if (tail < m_t.size())
            m_thumbnailTail = tail;
        NoteRanges(ifd1);
    }

    // The maker note's directory, where it has one that can be followed: at
    // its start or after a maker's header of a few bytes, its offsets from
    // the block's start. Its values' bytes are noted, so that the thumbnail's
    // cut and values written in place leave them; and the previews it states
    // past the block (after the picture) are found.
    void ReadMakerNote()
    {
        const Dir& exif = m_dirs[kExifIfd];
        const auto note = std::find_if(exif.entries.begin(), exif.entries.end(),
                                       [](const Entry& e) { return e.tag == kTagMakerNote; });
        if (note == exif.entries.end() || note->oldSize < 16)
            return;
        const std::uint32_t at = note->oldAt, end = note->oldAt + note->oldSize;
        if (std::memcmp(&m_t[at], "STMN", 4) == 0) {
            NotePastBlock({at + 8, at + 12});
            return;
        }
        for (const std::uint32_t header : {0u, 6u, 8u, 12u}) {
            Dir dir;
            if (!ReadDir(at + header, dir) || dir.entries.empty() || TableOf(dir).end > end + 4 ||
                std::any_of(dir.entries.begin(), dir.entries.end(), [](const Entry& e) { return !TypeSize(e.type); }))
                continue;
            NoteRanges(dir);
            if (header == 0 && (MakeBegins("MINOLTA") || MakeBegins("KONICA MINOLTA"))) {
                std::uint32_t start = 0, length = 0;
                for (std::size_t i = 0; i < dir.entries.size(); ++i) {
                    const Entry& e = dir.entries[i];
                    const std::uint32_t entryAt = std::uint32_t(dir.at + 2 + 12 * i);
                    if ((e.tag == 0x0088 || e.tag == 0x0089) && e.type == kLong && e.count == 1)
                        (e.tag == 0x0088 ? start : length) = entryAt + 8;
                    // Older cameras store the preview as an item's value: its
                    // offset is the start, its count the length.
                    if (e.tag == 0x0081 && e.type == kUndefined)
                        NotePastBlock({entryAt + 8, entryAt + 4, dir.at, entryAt});
                }
                if (start && length)
                    NotePastBlock({start, length});
            }
            return;
        }
    }

    bool MakeBegins(const char* maker) const
    {
        const Dir& ifd0 = m_dirs[kIfd0];
        const auto make = std::find_if(ifd0.entries.begin(), ifd0.entries.end(),
                                       [](const Entry& e) { return e.tag == kTagMake && e.type == 2; });
        const std::size_t n = std::strlen(maker);
        if (make == ifd0.entries.end() || make->count < n)
            return false;
        const std::uint8_t* text = make->oldSize ? &m_t[make->oldAt] : make->field;
        for (std::size_t i = 0; i < n; ++i)
            if (std::toupper(text[i]) != maker[i])
                return false;
        return true;
    }

    void NotePastBlock(const NotePreview& p)
    {
        if (m_o.Get32(&m_t[p.length]) != 0 && m_o.Get32(&m_t[p.start]) >= m_t.size())
            m_previews.push_back(p);
    }

    // The previews past the block unlinked: their notes state none (their
    // entries keep their places, which readers check the note's offsets by).
    // An item whose value is the preview goes whole: emptied, it would be
    // read as a damaged preview.
    void DropNotePreviews()
    {
        for (const NotePreview& p : m_previews)
            if (!p.entry) {
                std::memset(&m_t[p.start], 0, 4);
                std::memset(&m_t[p.length], 0, 4);
            }
        // Then the entries, last first: a removed entry moves those after it.
        std::sort(m_previews.begin(), m_previews.end(),
                  [](const NotePreview& a, const NotePreview& b) { return a.entry > b.entry; });
        for (const NotePreview& p : m_previews)
            if (p.entry)
                RemoveEntry(p.dir, p.entry);
        m_previews.clear();
    }

    // The entry at entry out of the directory at dir: those after it and
    // the link move up, and the bytes freed at the table's end are zero.
    void RemoveEntry(std::uint32_t dir, std::uint32_t entry)
    {
        const std::size_t count = m_o.Get16(m_t, dir);
        const std::size_t end = std::min<std::size_t>(dir + 2 + 12 * count + 4, m_t.size());
        std::copy(m_t.begin() + long(entry) + 12, m_t.begin() + long(end), m_t.begin() + long(entry));
        std::fill(m_t.begin() + long(end) - 12, m_t.begin() + long(end), 0);
        m_o.Put16(&m_t[dir], std::uint32_t(count - 1));
    }

    void NoteRanges(const Dir& dir)
    {
        m_ranges.push_back(TableOf(dir));
        for (const Entry& e : dir.entries)
            if (e.oldSize)
                m_ranges.push_back({e.oldAt, e.oldAt + e.oldSize});
    }

    // Whether a value's bytes are its own: no other value or table shares them.
    bool OwnsBytes(const Entry& e) const
    {
        int overlaps = 0;
        for (const Range& r : m_ranges)
            overlaps += Overlap(r, {e.oldAt, e.oldAt + e.oldSize});
        return overlaps == 1;
    }

    static Entry* Find(Dir& dir, std::uint16_t tag)
    {
        for (Entry& e : dir.entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }

    void Remove(Dir& dir, std::uint16_t tag)
    {
        const auto gone = std::remove_if(dir.entries.begin(), dir.entries.end(),
                                         [tag](const Entry& e) { return e.tag == tag; });
        if (gone != dir.entries.end()) {
            dir.entries.erase(gone, dir.entries.end());
            dir.listChanged = true;
        }
    }

    Dir& Make(int d)
    {
        Dir& dir = m_dirs[d];
        if (!dir.exists) {
            dir.exists = true;
            dir.made = true;
            dir.listChanged = true;
        }
        return dir;
    }

    void Set(Dir& dir, std::uint16_t tag, std::uint16_t type, Bytes data)
    {
        Entry* e = Find(dir, tag);
        if (!e) {
            // In tag order, as readers expect.
            const auto at = std::find_if(dir.entries.begin(), dir.entries.end(),
                                         [tag](const Entry& x) { return x.tag > tag; });
            e = &*dir.entries.insert(at, Entry{});
            e->tag = tag;
            dir.listChanged = true;
        }
        e->type = type;
        e->count = std::uint32_t(data.size() / TypeSize(type));
        e->fresh = true;
        e->data = std::move(data);
    }

    void Restate(Dir& dir, std::uint16_t tag, long value)
    {
        Entry* e = dir.exists ? Find(dir, tag) : nullptr;
        if (!e || (e->type != kShort && e->type != kLong) || e->fresh)
            return;
        const std::uint32_t now = e->type == kShort ? std::uint32_t(m_o.be ? e->field[0] << 8 | e->field[1]
                                                                           : e->field[1] << 8 | e->field[0])
                                                    : m_o.Get32(e->field);
        if (e->count == 1 && now == std::uint32_t(value))
            return;
        const bool narrow = e->type == kShort && value <= 0xFFFF;
        Bytes data(narrow ? 2 : 4);
        if (narrow)
            m_o.Put16(data.data(), std::uint32_t(value));
        else
            m_o.Put32(data.data(), std::uint32_t(value));
        Set(dir, tag, narrow ? kShort : kLong, std::move(data));
    }

    std::uint32_t Append(const Bytes& data)
    {
        if (m_t.size() % 2)
            m_t.push_back(0); // values start on a word
        const std::uint32_t at = std::uint32_t(m_t.size());
        m_t.insert(m_t.end(), data.begin(), data.end());
        return at;
    }

    // Places the directory's new values and writes its table where it was,
    // or after the data when it grew. False when nothing of it changed.
    bool WriteDir(Dir& dir)
    {
        bool fresh = false;
        for (Entry& e : dir.entries) {
            if (!e.fresh)
                continue;
            fresh = true;
            std::memset(e.field, 0, 4);
            if (e.data.size() <= 4) {
                std::memcpy(e.field, e.data.data(), e.data.size());
            } else if (e.oldSize >= e.data.size() && OwnsBytes(e)) {
                std::memcpy(&m_t[e.oldAt], e.data.data(), e.data.size());
                std::fill(m_t.begin() + long(e.oldAt + e.data.size()), m_t.begin() + long(e.oldAt + e.oldSize), 0);
                m_o.Put32(e.field, e.oldAt);
            } else {
                m_o.Put32(e.field, Append(e.data));
            }
        }
        if (!fresh && !dir.listChanged && !dir.nextChanged)
            return false;
        Bytes table(2 + 12 * dir.entries.size() + 4);
        m_o.Put16(table.data(), std::uint32_t(dir.entries.size()));
        for (std::size_t i = 0; i < dir.entries.size(); ++i) {
            const Entry& e = dir.entries[i];
            std::uint8_t* p = &table[2 + 12 * i];
            m_o.Put16(p, e.tag);
            m_o.Put16(p + 2, e.type);
            m_o.Put32(p + 4, e.count);
            std::memcpy(p + 8, e.field, 4);
        }
        m_o.Put32(&table[table.size() - 4], dir.next);
        const std::size_t room = 2 + 12 * dir.oldCount + 4;
        if (!dir.made && table.size() <= room && std::size_t(dir.at) + room <= m_t.size()) {
            std::memcpy(&m_t[dir.at], table.data(), table.size());
            std::fill(m_t.begin() + long(dir.at + table.size()), m_t.begin() + long(dir.at + room), 0);
        } else if (!dir.made && table.size() <= room) {
            // A table read without its link: it keeps its place, cut as it was.
            const std::size_t keep = std::min(table.size(), m_t.size() - dir.at);
            std::memcpy(&m_t[dir.at], table.data(), keep);
        } else {
            dir.at = Append(table);
            dir.made = false;
        }
        return true;
    }

    Bytes& m_t;
    Order m_o;
    std::size_t m_maxSize;
    Dir m_dirs[3];
    std::vector<Range> m_ranges;
    std::uint32_t m_thumbnailTail = 0; // 0: the thumbnail is not the block's tail
    std::uint64_t m_after;               // the file's bytes after the block
    std::vector<NotePreview> m_previews; // stated past the block
    std::uint32_t m_readSize = 0;
};

struct Marker {
    std::size_t at;   // its first FF, fill bytes and all
    std::size_t data; // its length
    std::size_t end;  // past its data
    std::uint8_t code;
    // The segment itself (marker, length, data), without the fill bytes.
    std::size_t Segment() const { return data - 2; }
    std::size_t SegmentSize() const { return end - Segment(); }
};

// The markers before the scan (the scan's own last); false when they cannot
// be followed.
bool ReadMarkers(const std::uint8_t* p, std::size_t size, std::vector<Marker>& markers)
{
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    std::size_t at = 2;
    for (;;) {
        if (at + 4 > size || p[at] != 0xFF)
            return false;
        std::size_t code = at + 1;
        while (code < size && p[code] == 0xFF) // fill bytes
            ++code;
        if (code + 3 > size)
            return false;
        const std::uint8_t m = p[code];
        const std::size_t length = std::size_t(p[code + 1]) << 8 | p[code + 2];
        if (length < 2 || code + 1 + length > size || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD8))
            return false;
        markers.push_back({at, code + 1, code + 1 + length, m});
        if (m == 0xDA)
            return true;
        at = code + 1 + length;
    }
}

bool IsMetadata(std::uint8_t code)
{
    return (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

bool IsExif(const std::uint8_t* segment, std::size_t size)
{
    return size >= 4 + 6 + 8 && segment[1] == 0xE1 && std::memcmp(segment + 4, kExifId, 6) == 0;
}

// A segment (marker, length, data) whose data begins with id's n bytes.
bool Begins(const std::uint8_t* segment, std::size_t size, std::uint8_t code, const char* id, std::size_t n)
{
    return size >= 4 + n && segment[1] == code && std::memcmp(segment + 4, id, n) == 0;
}

bool IsIndexOrCoding(const std::uint8_t* segment, std::size_t size)
{
    return Begins(segment, size, 0xE2, "MPF", 4) || Begins(segment, size, 0xEE, "Adobe", 5);
}

// The block of a segment patched into a whole segment again.
bool PatchSegment(const std::uint8_t* segment, std::size_t size, const BlockEdits& edits, Bytes& out,
                  std::uint64_t after = 0)
{
    Bytes tiff(segment + 10, segment + size);
    if (!PatchTiff(tiff, edits, kMaxTiff, after))
        return false;
    const std::size_t length = 2 + 6 + tiff.size();
    out = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    out.insert(out.end(), kExifId, kExifId + 6);
    out.insert(out.end(), tiff.begin(), tiff.end());
    return true;
}

// A block holding nothing, for a photo without one that gets an item.
Bytes EmptyExifSegment()
{
    return {0xFF, 0xE1, 0, 2 + 6 + 14, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

bool SetsItem(const BlockEdits& edits)
{
    return edits.wantExifIfd ||
           std::any_of(edits.items.begin(), edits.items.end(), [](const ItemEdit& e) { return !e.remove; });
}

} // namespace

bool PatchTiff(Bytes& tiff, const BlockEdits& edits, std::size_t maxSize, std::uint64_t after)
{
    if (tiff.size() < 8)
        return false;
    bool be;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        be = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        be = false;
    else
        return false;
    Bytes patched = tiff;
    Patcher patcher(patched, be, maxSize, after);
    if (Order{be}.Get16(patched, 2) != 42 || !patcher.Read() || !patcher.Apply(edits) || !patcher.Write())
        return false;
    tiff.swap(patched);
    return true;
}

bool ReadableExifSegment(const std::uint8_t* segment, std::size_t size)
{
    if (!IsExif(segment, size))
        return false;
    Bytes tiff(segment + 10, segment + size);
    return PatchTiff(tiff, {}, kMaxTiff);
}

bool MetadataSegments(const std::uint8_t* jpeg, std::size_t size, std::vector<Bytes>& segments)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return false;
    segments.clear();
    for (const Marker& m : markers)
        if (IsMetadata(m.code))
            segments.emplace_back(jpeg + m.Segment(), jpeg + m.end);
    return true;
}

bool JpegFrameSize(const std::uint8_t* jpeg, std::size_t size, long& width, long& height)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return false;
    for (const Marker& m : markers) {
        const bool frame = m.code >= 0xC0 && m.code <= 0xCF && m.code != 0xC4 && m.code != 0xC8 && m.code != 0xCC;
        if (frame && m.end - m.data >= 7) {
            const std::uint8_t* p = jpeg + m.data + 2; // precision, height, width
            height = long(p[1]) << 8 | p[2];
            width = long(p[3]) << 8 | p[4];
            return width > 0 && height > 0;
        }
    }
    return false;
}

namespace {

// The resolution in dots that an edit sets for tag (a rational), 0 when none
// does or it does not fit a JFIF density.
unsigned EditedDensity(const BlockEdits& edits, std::uint16_t tag)
{
    unsigned dots = 0;
    for (const ItemEdit& e : edits.items) {
        if (e.tag != tag)
            continue;
        dots = 0;
        if (e.remove || e.type != 5 || e.value.size() < 8)
            continue;
        const std::uint32_t num = e.value[0] | e.value[1] << 8 | e.value[2] << 16 | std::uint32_t(e.value[3]) << 24;
        const std::uint32_t den = e.value[4] | e.value[5] << 8 | e.value[6] << 16 | std::uint32_t(e.value[7]) << 24;
        const double value = den ? static_cast<double>(num) / den + 0.5 : 0;
        dots = value >= 1 && value < 65536 ? static_cast<unsigned>(value) : 0;
    }
    return dots;
}

// A carried JFIF segment states the resolution the block is given, so that
// the two never disagree (a copy resampled for print at its own dpi).
void RestateJfifDensity(std::vector<Bytes>& segments, const BlockEdits& edits)
{
    const unsigned x = EditedDensity(edits, 282), y = EditedDensity(edits, 283);
    if (!x || !y)
        return;
    for (Bytes& s : segments)
        if (s.size() >= 16 && Begins(s.data(), s.size(), 0xE0, "JFIF", 5)) {
            s[11] = 1; // dots per inch
            s[12] = std::uint8_t(x >> 8);
            s[13] = std::uint8_t(x);
            s[14] = std::uint8_t(y >> 8);
            s[15] = std::uint8_t(y);
        }
}

} // namespace

namespace {

// The metadata segments a file of new pixels gets, in order: the photo's
// (less a multi-picture index and the Adobe segment), then jpeg's own Adobe
// segment, which tells how its pixels are coded.
std::vector<Bytes> NewFileSegments(const std::uint8_t* jpeg, const std::vector<Marker>& markers,
                                   const std::vector<Bytes>& carried, const BlockEdits& edits)
{
    std::vector<Bytes> segments;
    for (const Bytes& s : carried)
        if (!IsIndexOrCoding(s.data(), s.size()))
            segments.push_back(s);
    for (const Marker& m : markers)
        if (Begins(jpeg + m.Segment(), m.SegmentSize(), 0xEE, "Adobe", 5))
            segments.emplace_back(jpeg + m.Segment(), jpeg + m.end);
    RestateJfifDensity(segments, edits);
    return segments;
}

// Where a new block goes: after a JFIF segment that leads.
std::size_t NewBlockPlace(const std::uint8_t* first, std::size_t count)
{
    return count > 0 && first[1] == 0xE0 ? 1 : 0;
}

// SOI, the segments with block in place of segment at (or before it, with
// insert), then jpeg's coding and pixels, its own metadata left out.
void LayNewFile(const std::uint8_t* jpeg, std::size_t size, const std::vector<Marker>& markers,
                const std::vector<Bytes>& segments, std::size_t at, bool insert, const Bytes& block, Bytes& out)
{
    out.clear();
    out.reserve(size + block.size() + 1024);
    out = {0xFF, 0xD8};
    for (std::size_t i = 0; i <= segments.size(); ++i) {
        if (i == at)
            out.insert(out.end(), block.begin(), block.end());
        if (i < segments.size() && !(i == at && !insert))
            out.insert(out.end(), segments[i].begin(), segments[i].end());
    }
    for (const Marker& m : markers)
        if (!IsMetadata(m.code))
            out.insert(out.end(), jpeg + m.at, jpeg + (m.code == 0xDA ? size : m.end));
}

// A block patched, or kept as it is where it cannot be followed and no item
// is set in it.
bool PatchKeeping(const std::uint8_t* segment, std::size_t size, const BlockEdits& edits, Bytes& out,
                  std::uint64_t after = 0)
{
    if (PatchSegment(segment, size, edits, out, after))
        return true;
    if (SetsItem(edits) || ReadableExifSegment(segment, size))
        return false;
    out.assign(segment, segment + size);
    return true;
}

std::size_t FirstExif(const std::vector<Bytes>& segments)
{
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (IsExif(segments[i].data(), segments[i].size()))
            return i;
    return SIZE_MAX;
}

} // namespace

bool PatchJpeg(const std::uint8_t* jpeg, std::size_t size, const std::vector<Bytes>* carried, BlockEdits edits,
               Bytes& out)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return false;
    if (carried) {
        if (!JpegFrameSize(jpeg, size, edits.width, edits.height))
            return false;
        edits.dropPreviews = true;
        const std::vector<Bytes> segments = NewFileSegments(jpeg, markers, *carried, edits);
        std::size_t block = FirstExif(segments);
        Bytes patched;
        const bool insert = block == SIZE_MAX;
        if (!insert) {
            if (!PatchKeeping(segments[block].data(), segments[block].size(), edits, patched))
                return false;
        } else if (SetsItem(edits)) {
            const Bytes empty = EmptyExifSegment();
            if (!PatchSegment(empty.data(), empty.size(), edits, patched))
                return false;
            block = NewBlockPlace(segments.empty() ? nullptr : segments[0].data(), segments.size());
        }
        LayNewFile(jpeg, size, markers, segments, block, insert, patched, out);
        return true;
    }
    // The file as it is, the block's segment alone changed.
    std::size_t block = SIZE_MAX;
    for (std::size_t i = 0; i < markers.size() && block == SIZE_MAX; ++i)
        if (IsExif(jpeg + markers[i].Segment(), markers[i].SegmentSize()))
            block = i;
    Bytes patched;
    bool insert = false;
    if (block != SIZE_MAX) {
        if (!PatchKeeping(jpeg + markers[block].Segment(), markers[block].SegmentSize(), edits, patched,
                          size - markers[block].end))
            return false;
    } else if (SetsItem(edits)) {
        const Bytes empty = EmptyExifSegment();
        if (!PatchSegment(empty.data(), empty.size(), edits, patched))
            return false;
        insert = true;
        block = NewBlockPlace(jpeg + markers[0].Segment(), markers.size());
    }
    out.clear();
    out.reserve(size + patched.size());
    out.assign(jpeg, jpeg + markers[0].at);
    const std::size_t place = block == SIZE_MAX ? SIZE_MAX : std::min(block, markers.size() - 1);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        if (i == place)
            out.insert(out.end(), patched.begin(), patched.end());
        const bool index = Begins(jpeg + m.Segment(), m.SegmentSize(), 0xE2, "MPF", 4);
        if ((i == place && !insert) || (index && edits.dropPreviews))
            continue;
        out.insert(out.end(), jpeg + m.at, jpeg + (m.code == 0xDA ? size : m.end));
    }
    return true;
}

bool CarrySegments(const std::uint8_t* jpeg, std::size_t size, const std::vector<Bytes>& carried,
                   const BlockEdits& edits, const Bytes& exif, Bytes& out)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return false;
    std::vector<Bytes> segments = NewFileSegments(jpeg, markers, carried, edits);
    std::size_t block = FirstExif(segments);
    const bool insert = block == SIZE_MAX;
    if (insert)
        block = NewBlockPlace(segments.empty() ? nullptr : segments[0].data(), segments.size());
    LayNewFile(jpeg, size, markers, segments, block, insert, exif, out);
    return true;
}

namespace {

// One directory as it stands: its entries with their values taken out.
struct PlainEntry {
    std::uint16_t tag, type;
    std::uint32_t count;
    Bytes value; // in the file's order
    bool raw = false;        // the entry's last four bytes as they stand, value or offset
    std::uint8_t field[4] = {};
};

// With raw, every entry is kept as it stands, its value where it is.
bool ReadPlainDir(const std::uint8_t* t, std::size_t size, const Order& o, std::vector<PlainEntry>& entries,
                  bool raw)
{
    if (size < 8)
        return false;
    const Bytes head(t, t + 8);
    const std::uint32_t at = o.Get32(t + 4);
    if (at < 8 || std::size_t(at) + 2 > size)
        return false;
    const std::size_t count = o.be ? std::size_t(t[at]) << 8 | t[at + 1] : std::size_t(t[at + 1]) << 8 | t[at];
    if (count > kMaxEntries || std::size_t(at) + 2 + 12 * count > size)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = t + at + 2 + 12 * i;
        PlainEntry e;
        e.tag = std::uint16_t(o.be ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
        e.type = std::uint16_t(o.be ? p[2] << 8 | p[3] : p[3] << 8 | p[2]);
        e.count = o.Get32(p + 4);
        const unsigned long long bytes = (unsigned long long)TypeSize(e.type) * e.count;
        if (raw) {
            e.raw = true;
            std::memcpy(e.field, p + 8, 4);
            entries.push_back(std::move(e));
            continue;
        }
        if (TypeSize(e.type) == 0)
            return false;
        if (bytes <= 4) {
            e.value.assign(p + 8, p + 8 + bytes);
        } else {
            const std::uint32_t from = o.Get32(p + 8);
            if (from + bytes > size)
                return false;
            e.value.assign(t + from, t + from + bytes);
        }
        entries.push_back(std::move(e));
    }
    return true;
}

// A value from one byte order into the other.
Bytes Reordered(const Bytes& value, std::uint16_t type, bool swap)
{
    Bytes out = value;
    const std::size_t unit = SwapUnit(type);
    if (swap && unit > 1)
        for (std::size_t i = 0; i + unit <= out.size(); i += unit)
            std::reverse(out.begin() + long(i), out.begin() + long(i + unit));
    return out;
}

std::uint32_t Unsigned(const PlainEntry& e, std::size_t i, const Order& o)
{
    if (e.type == kShort)
        return o.be ? std::uint32_t(e.value[2 * i]) << 8 | e.value[2 * i + 1]
                    : std::uint32_t(e.value[2 * i + 1]) << 8 | e.value[2 * i];
    return o.Get32(&e.value[4 * i]);
}

// Tags that lay out a TIFF's pixels: the new file's own.
bool IsLayoutTag(std::uint16_t tag)
{
    static const std::uint16_t tags[] = {254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 277, 278, 279, 284,
                                         317, 320, 322, 323, 324, 325, 330, 338, 339, 513, 514, 529, 530, 531, 532};
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

// The profile, XMP packet and Photoshop resources of JPEG segments as the
// TIFF items that hold them.
void SegmentItems(const std::vector<Bytes>& segments, std::vector<PlainEntry>& items)
{
    Bytes icc, xmp, photoshop;
    for (const Bytes& s : segments) {
        if (Begins(s.data(), s.size(), 0xE2, "ICC_PROFILE", 12) && s.size() > 18)
            icc.insert(icc.end(), s.begin() + 18, s.end()); // past the chunk's number and count
        else if (xmp.empty() && Begins(s.data(), s.size(), 0xE1, "http://ns.adobe.com/xap/1.0/", 29))
            xmp.assign(s.begin() + 33, s.end());
        else if (Begins(s.data(), s.size(), 0xED, "Photoshop 3.0", 14))
            photoshop.insert(photoshop.end(), s.begin() + 18, s.end());
    }
    if (!icc.empty())
        items.push_back({34675, kUndefined, std::uint32_t(icc.size()), icc});
    if (!xmp.empty())
        items.push_back({700, 1, std::uint32_t(xmp.size()), xmp});
    if (photoshop.empty())
        return;
    items.push_back({34377, kUndefined, std::uint32_t(photoshop.size()), photoshop});
    // The IPTC record among the resources, where TIFF readers look for it.
    for (std::size_t at = 0; at + 12 <= photoshop.size();) {
        if (std::memcmp(&photoshop[at], "8BIM", 4) != 0)
            break;
        const unsigned id = unsigned(photoshop[at + 4]) << 8 | photoshop[at + 5];
        const std::size_t name = (std::size_t(photoshop[at + 6]) + 2) & ~std::size_t{1};
        const std::size_t sizeAt = at + 6 + name;
        if (sizeAt + 4 > photoshop.size())
            break;
        const std::size_t length = std::size_t(photoshop[sizeAt]) << 24 | std::size_t(photoshop[sizeAt + 1]) << 16 |
                                   std::size_t(photoshop[sizeAt + 2]) << 8 | photoshop[sizeAt + 3];
        const std::size_t data = sizeAt + 4;
        if (length > photoshop.size() - data)
            break;
        if (id == 0x0404 && length > 0) {
            Bytes iptc(photoshop.begin() + long(data), photoshop.begin() + long(data + length));
            items.push_back({33723, kUndefined, std::uint32_t(iptc.size()), std::move(iptc)});
            break;
        }
        at = data + ((length + 1) & ~std::size_t{1});
    }
}

} // namespace

bool CarryIntoTiff(const std::uint8_t* tiff, std::size_t size, const std::vector<Bytes>& carried, BlockEdits edits,
                   Bytes& out)
{
    if (size < 8 || (tiff[0] != 'I' && tiff[0] != 'M') || tiff[0] != tiff[1])
        return false;
    const Order from{tiff[0] == 'M'};
    std::vector<PlainEntry> layout;
    if (!ReadPlainDir(tiff, size, from, layout, false))
        return false;
    // The photo's block is the new file's start: every offset in it, its
    // maker note's among them, stays true.
    Bytes base;
    for (const Bytes& s : carried)
        if (base.empty() && IsExif(s.data(), s.size()))
            base.assign(s.begin() + 10, s.end());
    BlockEdits unlink;
    unlink.dropPreviews = true;
    if (base.empty() || !PatchTiff(base, unlink, ~std::uint32_t(0))) {
        const Bytes empty = EmptyExifSegment();
        base.assign(empty.begin() + 10, empty.end());
        if (from.be) {
            base[0] = base[1] = 'M';
            base[2] = 0, base[3] = 42, base[4] = base[5] = base[6] = 0, base[7] = 8;
        }
    }
    const Order to{base[0] == 'M'};
    const bool swap = to.be != from.be;
    std::vector<PlainEntry> entries;
    if (!ReadPlainDir(base.data(), base.size(), to, entries, true))
        return false;

    // The pixels' strips, after the block.
    const auto find = [&](std::uint16_t tag) -> const PlainEntry* {
        for (const PlainEntry& e : layout)
            if (e.tag == tag)
                return &e;
        return nullptr;
    };
    const PlainEntry* offsets = find(273);
    const PlainEntry* counts = find(279);
    if (!offsets || !counts || offsets->count != counts->count || offsets->count == 0 || find(324) ||
        (offsets->type != kShort && offsets->type != kLong) || (counts->type != kShort && counts->type != kLong))
        return false;
    out = std::move(base);
    Bytes placed(4 * offsets->count);
    for (std::uint32_t i = 0; i < offsets->count; ++i) {
        const std::uint32_t at = Unsigned(*offsets, i, from), length = Unsigned(*counts, i, from);
        if (std::size_t(at) + length > size)
            return false;
        if (out.size() % 2)
            out.push_back(0);
        to.Put32(&placed[4 * i], std::uint32_t(out.size()));
        out.insert(out.end(), tiff + at, tiff + at + length);
    }

    // IFD0: the photo's items, the new file's layout, the segments' items.
    std::vector<std::uint16_t> photoTags;
    for (const PlainEntry& e : entries)
        photoTags.push_back(e.tag);
    const auto has = [&](std::uint16_t tag) {
        return std::find(photoTags.begin(), photoTags.end(), tag) != photoTags.end();
    };
    std::vector<PlainEntry> merged;
    for (PlainEntry& e : entries)
        if (!IsLayoutTag(e.tag))
            merged.push_back(std::move(e));
    for (const PlainEntry& e : layout) {
        // The photo's resolution stands where it has one; its orientation,
        // or none (the pixels as they are), stands.
        const bool stated = e.tag == 282 || e.tag == 283 || e.tag == 296;
        if (e.tag == 273)
            merged.push_back({273, kLong, offsets->count, placed});
        else if (IsLayoutTag(e.tag) || (stated && !has(e.tag)))
            merged.push_back({e.tag, e.type, e.count, Reordered(e.value, e.type, swap)});
    }
    std::vector<PlainEntry> items;
    SegmentItems(carried, items);
    for (PlainEntry& e : items)
        if (!has(e.tag))
            merged.push_back(std::move(e));
    std::stable_sort(merged.begin(), merged.end(),
                     [](const PlainEntry& a, const PlainEntry& b) { return a.tag < b.tag; });

    Bytes table(2 + 12 * merged.size() + 4);
    to.Put16(table.data(), std::uint32_t(merged.size()));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const PlainEntry& e = merged[i];
        std::uint8_t* p = &table[2 + 12 * i];
        to.Put16(p, e.tag);
        to.Put16(p + 2, e.type);
        to.Put32(p + 4, e.count);
        if (e.raw) {
            std::memcpy(p + 8, e.field, 4);
        } else if (e.value.size() <= 4) {
            std::memcpy(p + 8, e.value.data(), e.value.size());
        } else {
            if (out.size() % 2)
                out.push_back(0);
            to.Put32(p + 8, std::uint32_t(out.size()));
            out.insert(out.end(), e.value.begin(), e.value.end());
        }
    }
    if (out.size() % 2)
        out.push_back(0);
    to.Put32(&out[4], std::uint32_t(out.size()));
    out.insert(out.end(), table.begin(), table.end());
    if (out.size() > 0xFFFFFFF0u)
        return false;

    // The record's changes, and the size items the pixels make true.
    const PlainEntry* width = find(256);
    const PlainEntry* height = find(257);
    if (width && height && width->count == 1 && height->count == 1) {
        edits.width = long(Unsigned(*width, 0, from));
        edits.height = long(Unsigned(*height, 0, from));
    }
    return PatchTiff(out, edits, 0xFFFFFFF0u);
}

namespace {

// One trailer found from a file's end.
struct TrailerPart {
    enum Kind { kAfcp, kFotoStation, kPhotoMechanic, kCanonVrd, kMie, kSamsung } kind;
    std::size_t at = 0, size = 0;    // within the bytes searched
    bool be = false;                 // AFCP: its byte order
    std::uint32_t stated = 0;        // AFCP: the start its footer states
    std::size_t qdio = SIZE_MAX;     // Samsung: the block stating the audio's file offsets
};

bool Ends(const std::uint8_t* p, std::size_t end, const char* text, std::size_t n)
{
    return end >= n && std::memcmp(p + end - n, text, n) == 0;
}

// Whether an AFCP header at h, with the footer's stated start, has a
// directory whose values lie between it and the footer at footer.
bool AfcpHeaderAt(const std::uint8_t* p, std::size_t h, std::size_t footer, const TrailerPart& part)
{
    const Order o{part.be};
    if (h + 12 > footer || std::memcmp(p + h, p + footer, 4) != 0)
        return false;
    const std::size_t count = part.be ? std::size_t(p[h + 6]) << 8 | p[h + 7] : std::size_t(p[h + 7]) << 8 | p[h + 6];
    if (12 + 12 * count > footer - h)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p + h + 12 + 12 * i;
        const std::uint64_t size = o.Get32(e + 4);
        const std::int64_t value = std::int64_t(h) + std::int64_t(o.Get32(e + 8)) - std::int64_t(part.stated);
        if (value < std::int64_t(h + 12 + 12 * count) || std::uint64_t(value) + size > footer)
            return false;
    }
    return true;
}

// The trailer that ends at end, p starting at file offset base: 1 found, 0
// none known there, -1 when it starts before p and more of the file can be
// had there (before then says by how many bytes).
int TrailerEndingAt(const std::uint8_t* p, std::size_t end, std::uint64_t base, bool more, TrailerPart& part,
                    std::size_t& before)
{
    const Order be{true}, le{false};
    const auto need = [&](std::uint64_t size) {
        before = more ? std::size_t(std::min<std::uint64_t>(size - end, base)) : 0;
        return before > 0 ? -1 : 0;
    };
    // Every footer is within the last 64 bytes of its trailer.
    if (end < 64 && more && base > 0)
        return need(64);
    const auto found = [&](TrailerPart::Kind kind, std::uint64_t size) {
        if (size > end)
            return need(size);
        part.kind = kind;
        part.at = end - std::size_t(size);
        part.size = std::size_t(size);
        return size > 0 ? 1 : 0;
    };
    if (end >= 12 && std::memcmp(p + end - 12, "AXS", 3) == 0 && (p[end - 9] == '!' || p[end - 9] == '*')) {
        part.be = p[end - 9] == '!';
        part.stated = Order{part.be}.Get32(p + end - 8);
        const std::size_t footer = end - 12;
        // Offsets go stale where a writer moved the trailer without making
        // them true: the header is then looked for before the footer.
        if (part.stated >= base && part.stated - base < footer && AfcpHeaderAt(p, part.stated - base, footer, part))
            return found(TrailerPart::kAfcp, end - (part.stated - base));
        for (std::size_t h = footer; h-- > 0;)
            if (p[h] == 'A' && AfcpHeaderAt(p, h, footer, part))
                return found(TrailerPart::kAfcp, end - h);
        return need(std::uint64_t(end) * 2);
    }
    if (end >= 10 && be.Get32(p + end - 4) == 0xA1B2C3D4u) {
        // Records, each with its footer: tag, size, signature.
        std::size_t at = end;
        for (;;) {
            if (at < 10 && more && base > 0)
                return need(end - at + std::uint64_t(10));
            if (at < 10 || be.Get32(p + at - 4) != 0xA1B2C3D4u)
                break;
            const std::uint32_t size = be.Get32(p + at - 8);
            if (size < 10)
                break;
            if (size > at)
                return need(end - at + std::uint64_t(size));
            at -= size;
        }
        return found(TrailerPart::kFotoStation, end - at);
    }
    if (Ends(p, end, "cbipcbbl", 8) && end >= 12)
        return found(TrailerPart::kPhotoMechanic, std::uint64_t(be.Get32(p + end - 12)) + 12);
    static const char kVrd[] = "CANON OPTIONAL DATA"; // and its NUL
    if (end >= 0x40 && std::memcmp(p + end - 0x40, kVrd, 20) == 0) {
        const std::uint64_t size = std::uint64_t(be.Get32(p + end - 0x40 + 0x14)) + 0x5C;
        const int r = found(TrailerPart::kCanonVrd, size);
        return r == 1 && std::memcmp(p + part.at, kVrd, 20) != 0 ? 0 : r;
    }
    // MIE: its group's length before its last two bytes, after the signature.
    static const std::uint8_t kMie[] = {0x7E, 0, 4, 0, 'z', 'm', 'i', 'e', 0x7E, 0, 0};
    if (end >= 22 && (p[end - 1] == 4 || p[end - 1] == 8) && (p[end - 2] == 0x10 || p[end - 2] == 0x18)) {
        const std::size_t width = p[end - 1];
        const std::uint8_t* length = p + end - 2 - width;
        const bool mie = std::memcmp(length - 12, kMie, 11) == 0 && length[-1] == 2 + width;
        const Order o{p[end - 2] == 0x10};
        const std::uint64_t size = width == 4 ? o.Get32(length)
                                   : o.be     ? std::uint64_t(o.Get32(length)) << 32 | o.Get32(length + 4)
                                              : std::uint64_t(o.Get32(length + 4)) << 32 | o.Get32(length);
        if (mie)
            return found(TrailerPart::kMie, size);
    }
    const bool qdioLast = Ends(p, end, "QDIOBS", 6);
    if (qdioLast || Ends(p, end, "\0\0SEFT", 6)) {
        // Blocks from the end, each with its length and type after it, to
        // the directory (SEFH ... SEFT) that says where the first begins.
        std::size_t blockEnd = qdioLast ? end - 2 : end;
        for (;;) {
            if (blockEnd < 8)
                return need(end - blockEnd + std::uint64_t(8));
            const std::uint32_t length = le.Get32(p + blockEnd - 8);
            if (length < 4 || length >= 0x10000)
                return 0;
            if (length + 8 > blockEnd)
                return need(end - blockEnd + std::uint64_t(length) + 8);
            const std::size_t start = blockEnd - 8 - length;
            if (std::memcmp(p + blockEnd - 4, "SEFT", 4) != 0) {
                if (std::memcmp(p + blockEnd - 4, "QDIO", 4) == 0 && length == 20)
                    part.qdio = start;
                blockEnd = start;
                continue;
            }
            if (length < 12 || std::memcmp(p + start, "SEFH", 4) != 0)
                return 0;
            const std::uint32_t count = le.Get32(p + start + 8);
            if (count > (length - 12) / 12)
                return 0;
            std::uint64_t first = 0;
            for (std::uint32_t i = 0; i < count; ++i)
                first = std::max<std::uint64_t>(first, le.Get32(p + start + 12 + 12 * i + 4));
            return found(TrailerPart::kSamsung, end - start + first);
        }
    }
    return 0;
}

// The trailers one before another from the end of p; false when one starts
// before p (before then says by how many bytes).
bool WalkTrailers(const std::uint8_t* p, std::size_t n, std::uint64_t base, bool more,
                  std::vector<TrailerPart>& parts, std::size_t& before)
{
    before = 0;
    for (std::size_t end = n;;) {
        TrailerPart part{};
        const int r = TrailerEndingAt(p, end, base, more, part, before);
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        parts.push_back(part);
        end = part.at;
    }
}

} // namespace

std::size_t TrailerSize(const std::uint8_t* tail, std::size_t n, std::uint64_t at, std::size_t& need)
{
    need = 0;
    std::vector<TrailerPart> parts;
    std::size_t before = 0;
    if (!WalkTrailers(tail, n, at, at > 0, parts, before)) {
        need = n + before;
        return 0;
    }
    if (parts.empty())
        return 0;
    // Only what follows the end of the picture, after the zero bytes that
    // may pad it (carried with the trailers): a stray match is no trailer.
    const std::size_t first = parts.back().at;
    std::size_t start = first;
    // A long padding a word at a time.
    const auto zeroWord = [tail](std::size_t end) {
        std::uint64_t word = 0;
        std::memcpy(&word, tail + end - 8, 8);
        return word == 0;
    };
    while (start >= 8 && zeroWord(start))
        start -= 8;
    while (start > 0 && tail[start - 1] == 0)
        --start;
    if (start < 2) {
        // Padding that may run on before tail is read further a few pages at a time.
        const std::size_t more = start == 0 && first > 0 ? std::clamp<std::size_t>(n, 2, 16384) : 2 - start;
        need = at > 0 ? n + std::size_t(std::min<std::uint64_t>(more, at)) : 0;
        return 0;
    }
    return tail[start - 2] == 0xFF && tail[start - 1] == 0xD9 ? n - start : 0;
}

void MoveTrailer(std::uint8_t* trailer, std::size_t n, std::uint64_t from, std::uint64_t to)
{
    std::vector<TrailerPart> parts;
    std::size_t before = 0;
    WalkTrailers(trailer, n, from, false, parts, before);
    for (const TrailerPart& part : parts) {
        if (part.kind == TrailerPart::kAfcp) {
            const Order o{part.be};
            std::uint8_t* h = trailer + part.at;
            const std::uint32_t start = std::uint32_t(to + part.at);
            const std::size_t count = part.be ? std::size_t(h[6]) << 8 | h[7] : std::size_t(h[7]) << 8 | h[6];
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* e = h + 12 + 12 * i;
                o.Put32(e + 8, start + (o.Get32(e + 8) - part.stated));
            }
            o.Put32(h + part.size - 8, start);
        } else if (part.kind == TrailerPart::kSamsung && part.qdio != SIZE_MAX) {
            // The audio's start and end, as offsets in the file.
            const Order o{false};
            for (std::size_t at : {part.qdio + 12, part.qdio + 16})
                o.Put32(trailer + at, std::uint32_t(o.Get32(trailer + at) + (to - from)));
        }
    }
}

} // namespace qlexif

namespace qlexif {

namespace {

constexpr std::uint16_t kTagMpCount = 0xB001, kTagMpEntries = 0xB002;

// The APP2 segment of a picture's multi-picture data, whole, from the
// markers before its scan; SIZE_MAX when it has none.
std::size_t MpSegmentAt(const std::uint8_t* jpeg, const std::vector<Marker>& markers)
{
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (Begins(jpeg + markers[i].Segment(), markers[i].SegmentSize(), 0xE2, "MPF", 4))
            return i;
    return SIZE_MAX;
}

// The index's places in its segment (from the segment's start): the
// picture count's value, and the entries' count and their table.
struct IndexPlaces {
    Order o{false};
    std::size_t header = 0, count = 0, entriesCount = 0, entries = 0, n = 0;
};

bool FindIndex(const Bytes& segment, IndexPlaces& p)
{
    p.header = 8; // marker, length, "MPF\0"
    if (segment.size() < p.header + 8)
        return false;
    const std::uint8_t* t = segment.data() + p.header;
    if (std::memcmp(t, "MM\0*", 4) != 0 && std::memcmp(t, "II*\0", 4) != 0)
        return false;
    p.o = Order{t[0] == 'M'};
    const Bytes tiff(segment.begin() + long(p.header), segment.end());
    const std::size_t ifd = p.o.Get32(&tiff[4]);
    if (ifd < 8 || ifd + 2 > tiff.size())
        return false;
    const std::size_t n = p.o.Get16(tiff, ifd);
    if (ifd + 2 + 12 * n > tiff.size())
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const std::uint32_t tag = p.o.Get16(tiff, e), count = p.o.Get32(&tiff[e + 4]);
        if (tag == kTagMpCount)
            p.count = p.header + e + 8;
        if (tag == kTagMpEntries && count >= 16 && count % 16 == 0) {
            const std::size_t at = p.o.Get32(&tiff[e + 8]);
            if (at + std::size_t{count} > tiff.size())
                return false;
            p.entriesCount = p.header + e + 4;
            p.entries = p.header + at;
            p.n = count / 16;
        }
    }
    return p.entries != 0;
}

// segment put into jpeg after its APP0 and APP1 segments (the EXIF block
// comes before the multi-picture data), in the place of any such segment
// jpeg has, into out.
bool InsertSegment(const Bytes& jpeg, const Bytes& segment, Bytes& out)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg.data(), jpeg.size(), markers))
        return false;
    out.assign(jpeg.begin(), jpeg.begin() + long(markers[0].at));
    bool placed = false;
    for (const Marker& m : markers) {
        if (!placed && m.code != 0xE0 && m.code != 0xE1) {
            out.insert(out.end(), segment.begin(), segment.end());
            placed = true;
        }
        if (Begins(jpeg.data() + m.Segment(), m.SegmentSize(), 0xE2, "MPF", 4))
            continue;
        out.insert(out.end(), jpeg.begin() + long(m.at), m.code == 0xDA ? jpeg.end() : jpeg.begin() + long(m.end));
    }
    return placed;
}

} // namespace

bool MpPicture::Preview() const
{
    const std::uint32_t type = attributes & 0xFFFFFF;
    return type == 0x010001 || type == 0x010002;
}

bool HoldsOtherPictures(const Bytes& segment)
{
    IndexPlaces p;
    if (!Begins(segment.data(), segment.size(), 0xE2, "MPF", 4) || !FindIndex(segment, p))
        return false;
    for (std::size_t k = 1; k < p.n; ++k)
        if (!MpPicture{p.o.Get32(&segment[p.entries + 16 * k]), 0, 0}.Preview())
            return true;
    return false;
}

bool ReadMpIndex(const std::uint8_t* jpeg, std::size_t size, MpIndex& index)
{
    index = MpIndex{};
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return false;
    const std::size_t i = MpSegmentAt(jpeg, markers);
    if (i == SIZE_MAX)
        return false;
    index.segment.assign(jpeg + markers[i].Segment(), jpeg + markers[i].end);
    IndexPlaces p;
    if (!FindIndex(index.segment, p))
        return false;
    const std::uint64_t base = markers[i].Segment() + p.header;
    for (std::size_t k = 0; k < p.n; ++k) {
        const std::uint8_t* e = &index.segment[p.entries + 16 * k];
        MpPicture picture;
        picture.attributes = p.o.Get32(e);
        picture.size = p.o.Get32(e + 4);
        const std::uint32_t offset = p.o.Get32(e + 8);
        picture.at = k == 0 ? 0 : base + offset;
        if (picture.size == 0 || picture.at + picture.size > size || (k > 0 && offset == 0))
            return false;
        index.pictures.push_back(picture);
    }
    return !index.pictures.empty() && index.pictures[0].at == 0;
}

Bytes MpSegment(const std::uint8_t* jpeg, std::size_t size)
{
    std::vector<Marker> markers;
    if (!ReadMarkers(jpeg, size, markers))
        return {};
    const std::size_t i = MpSegmentAt(jpeg, markers);
    return i == SIZE_MAX ? Bytes{} : Bytes(jpeg + markers[i].Segment(), jpeg + markers[i].end);
}

bool PutMpSegment(const Bytes& jpeg, const Bytes& segment, Bytes& out)
{
    return InsertSegment(jpeg, segment, out);
}

bool JoinPictures(const Bytes& first, const MpIndex& index, const std::vector<Bytes>& others, Bytes& out)
{
    Bytes segment = index.segment;
    IndexPlaces p;
    if (!FindIndex(segment, p))
        return false;
    // The kept entries (the first picture's and those of the others), in
    // their order; the previews' go, and the links to them.
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < index.pictures.size(); ++k)
        if (k == 0 || !index.pictures[k].Preview())
            kept.push_back(k);
    if (kept.size() != others.size() + 1)
        return false;
    const Bytes entries(segment.begin() + long(p.entries), segment.begin() + long(p.entries + 16 * p.n));
    std::fill(segment.begin() + long(p.entries), segment.begin() + long(p.entries + 16 * p.n), 0);
    if (p.count)
        p.o.Put32(&segment[p.count], std::uint32_t(kept.size()));
    p.o.Put32(&segment[p.entriesCount], std::uint32_t(16 * kept.size()));
    Bytes joined;
    if (!InsertSegment(first, segment, joined))
        return false;
    // Where the index's offsets count from in the new file.
    std::vector<Marker> markers;
    if (!ReadMarkers(joined.data(), joined.size(), markers))
        return false;
    const std::size_t at = MpSegmentAt(joined.data(), markers);
    if (at == SIZE_MAX)
        return false;
    const std::size_t base = markers[at].at + p.header, table = markers[at].at + p.entries;
    std::uint64_t next = joined.size();
    for (std::size_t j = 0; j < kept.size(); ++j) {
        std::uint8_t* e = &joined[table + 16 * j];
        std::copy(entries.begin() + long(16 * kept[j]), entries.begin() + long(16 * kept[j] + 16), e);
        const std::uint64_t size = j == 0 ? joined.size() : others[j - 1].size();
        if (size > 0xFFFFFFFFu || (j > 0 && next - base > 0xFFFFFFFFu))
            return false;
        p.o.Put32(e + 4, std::uint32_t(size));
        p.o.Put32(e + 8, j == 0 ? 0 : std::uint32_t(next - base));
        if (j > 0)
            next += size;
        // Links to other entries by number: made true, or none where that entry went.
        for (std::size_t link = 12; link < 16; link += 2) {
            const std::uint32_t old = p.o.Get16(joined, table + 16 * j + link);
            const auto to = std::find(kept.begin(), kept.end(), std::size_t(old) - 1);
            p.o.Put16(e + link, old && to != kept.end() ? std::uint32_t(to - kept.begin() + 1) : 0);
        }
    }
    out = std::move(joined);
    for (const Bytes& picture : others)
        out.insert(out.end(), picture.begin(), picture.end());
    return true;
}

} // namespace qlexif
