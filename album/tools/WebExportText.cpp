/*
 * Text helpers for the web export: comparison without regard to letter case, three escapings
 * (output names, HTML text and URLs), a reader of key=value side files, and EXIF values formatted
 * for display. ReadSideFile feeds ParseSideFile. Each EXIF helper returns an empty string when its
 * value is absent or not positive.
 */
#include "album/tools/WebExportText.h"

#include "editor/shell/ExifInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace shelf {

namespace {
// Only ASCII letters are folded, so the result does not depend on the locale and bytes above 0x7E
// stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string EscapeWebName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and bytes outside printable ASCII become two lowercase hex digits, for
        // example 0xE9 becomes "e9".
        if (byte < 0x20 || byte > 0x7E) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%2x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string HtmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string UrlName(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only unreserved characters pass; every other byte becomes %XX in uppercase hex, so a
        // blank gives %20 and the UTF-8 bytes of é give %C3%A9.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// Keeps the text before the first dot, so "a.b.jpg" gives "a"; a name without a dot is kept whole.
std::string CutAtDot(const std::string& name) { return name.substr(0, name.find('.')); }

std::string SideFile::Value(std::string_view key) const
{
    // The first pair whose key matches without regard to case wins; an absent key gives an empty
    // string.
    for (const auto& pair : pairs)
        if (SameNoCase(pair.first, key))
            return pair.second;
    return {};
}

int ParseSideFile(std::string_view text, SideFile& side)
{
    side.pairs.clear();
    int lineNumber = 0;
    // Returns 0 when every line parsed, else the 1-based number of the first bad line; pairs
    // parsed before that line stay in side.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Trailing CR handles Windows line ends; leading blanks and tabs are dropped, and lines
        // left empty are skipped.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        const std::size_t equals = line.find('=');
        // A line without '=', or with a key longer than kMaxKey or a value longer than kMaxValue,
        // stops the parse; the key keeps any trailing blanks and the value keeps its blanks.
        if (equals == std::string_view::npos || equals > SideFile::kMaxKey ||
            line.size() - equals - 1 > SideFile::kMaxValue)
            return lineNumber;
        side.pairs.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    return 0;
}

int ReadSideFile(const std::string& path, SideFile& side)
{
    side.pairs.clear();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened counts as an empty side file, not as an error.
    if (!in)
        return 0;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseSideFile(text, side);
}

std::string ApertureText(const ExifFields& exif)
{
    // A positive fNumber wins over aperture; 2.8 gives "F2.80". Zero, negative or NaN gives empty,
    // since !(f > 0) also holds for NaN.
    const double f = exif.fNumber > 0 ? exif.fNumber : exif.aperture;
    if (!(f > 0))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "F%.2f", f);
    return text;
}

std::string ShutterText(const ExifFields& exif)
{
    // A nonzero shutterSpeed wins over exposureTime, and both are taken as seconds.
    return ShutterText(exif.shutterSpeed != 0 ? exif.shutterSpeed : exif.exposureTime);
}

std::string ShutterText(double t)
{
    if (!(t > 0))
        return {};
    char text[64];
    // From 0.4 s up, seconds are shown with one decimal, so 0.5 gives "0.5s". Below that the
    // nearest reciprocal is shown: 0.004 gives 250.5, which truncates to "1/250s". The min keeps a
    // tiny t within the int cast.
    if (t >= 0.4)
        std::snprintf(text, sizeof text, "%.1fs", t);
    else
        std::snprintf(text, sizeof text, "1/%ds", static_cast<int>(std::min(1.0 / t + 0.5, 2.0e9)));
    return text;
}

std::string IsoText(const ExifFields& exif)
{
    // isoSpeed is taken as an unsigned short, so 200 gives "ISO200" and 0 gives nothing.
    const auto iso = static_cast<unsigned short>(exif.isoSpeed);
    if (iso == 0)
        return {};
    return "ISO" + std::to_string(iso);
}

std::string EvText(const ExifFields& exif)
{
    const double bias = exif.exposureBias;
    // A bias within 0.0001 of zero, or NaN, prints nothing. The sign is written apart from the
    // magnitude, so -0.7 gives "-0.70Ev", and the min caps the printed width.
    if (!(std::fabs(bias) > 0.0001))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%c%.2fEv", bias < 0 ? '-' : '+', std::min(std::fabs(bias), 1e9));
    return text;
}

std::string TimeText(const ExifFields& exif)
{
    // dateTime may fill its array with no terminator; copying at most its size into a buffer one
    // byte longer hands ExifDateToSlashDate a terminated string.
    char date[sizeof exif.dateTime + 1] = {};
    std::memcpy(date, exif.dateTime, strnlen(exif.dateTime, sizeof exif.dateTime));
    return ExifDateToSlashDate(date);
}

} // namespace shelf
