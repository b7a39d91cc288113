/*
 * Builds the texts that the photo list shows (shutter time, file size, date, shooting values), the
 * comparators that order list items with folders first, and the conversion between path lists and
 * CF_HDROP blocks. The text helpers all format through one fixed 128-byte snprintf buffer.
 * MakeDropBlock writes a zeroed DROPFILES header whose pFiles offset points just past it, followed
 * by JoinPathList's output. ParseDropBlock reads such a block back, accepts either narrow or
 * UTF-16 lists, and converts UTF-16 to UTF-8. The comparators reach each item's PhotoEntry through
 * the pointer that EntryOf reads from item.data.
 */
#include "album/shell/PhotoListModel.h"

#include "platform/afx/Clipboard.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace shelf {

namespace {

// Cap on the UTF-8 bytes that ParseDropBlock may build from a wide list, separators included; once
// it is passed, the parse fails.
constexpr std::size_t kMaxWideListBytes = 300000;

std::string Format(const char* format, auto... args)
{
    // snprintf truncates any longer result to 127 characters and always ends it with a NUL.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Encodes one code point as 1 to 4 bytes. Example: U+00E9 is at least 0x80 and below 0x800, so it
// becomes 0xC0|(0xE9>>6) = 0xC3 followed by 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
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

} // namespace

std::string ShutterText(float seconds)
{
    const double t = seconds;
    // Only times of half a second or less try the fraction form. For t = 0.0167, 1/t + 0.5 rounds
    // to n = 60, and |t - 1/60| ≈ 0.00003 is within 0.05·t ≈ 0.0008. For t = 0.4, n = 3, but |0.4
    // - 0.333| = 0.067 exceeds 0.02, so the time falls through to "%g".
    if (t <= 0.5) {
        const int n = static_cast<int>(1.0 / t + 0.5);
        if (n > 0 && std::fabs(t - 1.0 / n) <= 0.05 * t)
            return Format("  1/%d(s)", n);
    }
    return Format("  %g(s)", t);
}

std::string SizeText(std::int64_t bytes)
{
    // 1000 K or more switches to megabytes: 2,000,000 bytes is 1953.1 K, which prints as "1.91M",
    // while 512,000 bytes prints as "500.0K".
    const double k = static_cast<double>(bytes) / 1024;
    return k >= 1000 ? Format("%.2fM", k / 1024) : Format("%.1fK", k);
}

std::string DateText(const SYSTEMTIME& t)
{
    // Only the year is shortened (wYear % 100) and zero-padded. Hour and minute are not padded, so
    // minute 7 prints as "7".
    return Format("%d/%d/%02d %d:%d", t.wMonth, t.wDay, t.wYear % 100, t.wHour, t.wMinute);
}

std::string ShootingText(const PhotoFileInfo& info)
{
    // Each part is added only when its value is set. Every part after the F-number starts with two
    // spaces, so the text starts with a space whenever the F-number is missing.
    std::string text;
    if (info.fFNumber > 0)
        text += Format("F%.1f", static_cast<double>(info.fFNumber));
    if (info.fExposureTime > 0)
        text += ShutterText(info.fExposureTime);
    if (info.fExposureBias != 0)
        text += Format("  %c%.1fEv", info.fExposureBias > 0 ? '+' : '-', std::fabs(static_cast<double>(info.fExposureBias)));
    // Both 0xFFFF and 0 leave out the flash word.
    if (info.wFlash != 0xFFFF && info.wFlash != 0)
        text += "  Flash";
    // ISO is shown only above 20, and only together with a known F-number.
    if (info.wISO > 20 && info.fFNumber > 0)
        text += Format("  ISO%d", info.wISO);
    return text;
}

bool HasShootingValues(const PhotoEntry& entry)
{
    const PhotoFileInfo& info = entry.m_info;
    // A nonzero area size means the thumbnail has pixels. wFlash 0xFFFF counts as unset here,
    // while a flash value of 0 counts as set, unlike in ShootingText.
    return entry.m_thumb.GetAreaByteSize() &&
           (info.fFNumber > 0 || info.fExposureTime > 0 || info.wISO != 0 || info.wFlash != 0xFFFF);
}

bool IsUnreadablePhoto(const PhotoEntry& entry)
{
    // A file whose thumbnail pass finished (kThumbDone) but recorded a size of 0 by 0.
    return !entry.m_bFolder && entry.m_info.nThumbState == kThumbDone && entry.m_info.nWidth == 0 &&
           entry.m_info.nHeight == 0;
}

// item.data holds the PhotoEntry pointer that Fill stored with SetItemData; it is null for an item
// that has no entry.
PhotoEntry* EntryOf(const ThumbListItem& item) { return reinterpret_cast<PhotoEntry*>(item.data); }

bool NameOrderLess(const ThumbListItem& a, const ThumbListItem& b)
{
    const PhotoEntry* ea = EntryOf(a);
    const PhotoEntry* eb = EntryOf(b);
    const bool folderA = ea && ea->m_bFolder, folderB = eb && eb->m_bFolder;
    // A folder sorts before a non-folder. An item without an entry counts as a non-folder. Ties
    // fall to ThumbItemLess.
    if (folderA != folderB)
        return folderA;
    return ThumbItemLess(a, b);
}

bool TimeOrderLess(const ThumbListItem& a, const ThumbListItem& b)
{
    const PhotoEntry* ea = EntryOf(a);
    const PhotoEntry* eb = EntryOf(b);
    const bool folderA = ea && ea->m_bFolder, folderB = eb && eb->m_bFolder;
    if (folderA != folderB)
        return folderA;
    // Two folders, or a pair with an item lacking an entry, compare by text ignoring case.
    if (folderA || !ea || !eb)
        return strcasecmp(a.text, b.text) < 0;
    const SYSTEMTIME& ta = ea->m_info.stDateTaken;
    const SYSTEMTIME& tb = eb->m_info.stDateTaken;
    // Compares the date-taken fields from year down to second, so earlier shots sort first. Equal
    // times give false both ways; milliseconds and the day of the week are not looked at.
    const WORD ka[] = {ta.wYear, ta.wMonth, ta.wDay, ta.wHour, ta.wMinute, ta.wSecond};
    const WORD kb[] = {tb.wYear, tb.wMonth, tb.wDay, tb.wHour, tb.wMinute, tb.wSecond};
    return std::lexicographical_compare(std::begin(ka), std::end(ka), std::begin(kb), std::end(kb));
}

std::string JoinPathList(const std::vector<std::string>& paths)
{
    // Each path is followed by a NUL, then one more NUL ends the list: {"a","b"} gives "a\0b\0\0",
    // and an empty vector gives a single NUL.
    std::string list;
    for (const auto& path : paths) {
        list += path;
        list += '\0';
    }
    list += '\0';
    return list;
}

std::string MakeDropBlock(const std::vector<std::string>& paths)
{
    // Zeroed, so fWide is false and the list is narrow; pFiles makes the paths start right after
    // the header.
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    return block + JoinPathList(paths);
}

bool ParseDropBlock(const void* block, std::size_t size, std::vector<std::string>& paths)
{
    // Returns true only when a terminating empty entry is found inside size bytes. On every
    // failure the vector is left empty.
    paths.clear();
    if (!block || size < sizeof(DROPFILES))
        return false;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    // The list offset may neither point into the header nor lie past the block.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles > size)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::size_t at = header.pFiles;
    if (header.fWide) {
        std::string path;
        std::size_t total = 0; // the converted list's bytes so far
        // Reads little-endian UTF-16 units two bytes at a time; a trailing odd byte is never read.
        for (; at + 1 < size; at += 2) {
            char32_t c = bytes[at] | (bytes[at + 1] << 8);
            // A high surrogate followed by a low one becomes one code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is kept as it is.
            if (c >= 0xD800 && c < 0xDC00 && at + 3 < size) {
                const char32_t low = bytes[at + 2] | (bytes[at + 3] << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    at += 2;
                }
            }
            if (c == 0) {
                // A NUL that ends an empty path is the list's end. A list that starts with a NUL
                // succeeds with no paths.
                if (path.empty())
                    return true;
                paths.push_back(path);
                path.clear();
                // The separator counts as one byte, as a NUL would in the converted list.
                ++total;
                continue;
            }
            const std::size_t before = path.size();
            AppendUtf8(path, c);
            total += path.size() - before;
            if (total > kMaxWideListBytes)
                break;
        }
        // Reached when the bytes run out before the terminator, or when the cap is passed.
        paths.clear();
        return false;
    }
    while (at < size) {
        const void* end = std::memchr(bytes + at, 0, size - at);
        // No NUL in the rest of the block means an unterminated path, so the parse fails.
        if (!end)
            break;
        const std::size_t length = static_cast<const unsigned char*>(end) - (bytes + at);
        // A zero-length path is the final NUL of the double-NUL ending.
        if (length == 0)
            return true;
        paths.emplace_back(reinterpret_cast<const char*>(bytes + at), length);
        at += length + 1;
    }
    paths.clear();
    return false;
}

} // namespace shelf
