/*
 * Turns the server's reply into update records and list rows. ReadReplyLine and ReadReplyToken
 * split the text into lines and comma fields, and ParseUpdateRecord copies the fields into
 * fixed-size UpdateItem arrays. ParseUpdateList runs them over the whole reply, rejects the list
 * on the first bad record, and only then hands rows to the sink.
 */
#include "beacon/UpdateReply.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace beacon {

namespace {

// Copies text into a field of size N, cut to its capacity at a character
// boundary so a UTF-8 title is never left with half a character.
template <std::size_t N>
void CutInto(char (&field)[N], const std::string& text)
{
    // Continuation bytes have the form 10xxxxxx; with N 5 and "abcé", n 4 falls on é's second byte
    // and backs off to 3, giving "abc".
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Unlike CutInto, a field that does not fit is refused rather than shortened, so url and itemId
// are only ever whole.
template <std::size_t N>
bool FitInto(char (&field)[N], const std::string& text)
{
    if (text.size() > N - 1)
        return false;
    CutInto(field, text);
    return true;
}

bool IsDigest(const std::string& t)
{
    if (t.size() != 64)
        return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

bool ReadReplyLine(const char*& cursor, std::string& line)
{
    // Leading spaces and line ends are skipped; a line under 4 characters, including the empty one
    // at the end of the reply, ends the reading.
    while (*cursor == ' ' || *cursor == '\r' || *cursor == '\n')
        ++cursor;
    const char* start = cursor;
    while (*cursor && *cursor != '\r' && *cursor != '\n')
        ++cursor;
    line.assign(start, cursor);
    return line.size() >= 4;
}

const char* ReadReplyToken(const char* pos, std::string& token)
{
    token.clear();
    // Commas in a row are skipped, so an empty field does not count as a field and the ones after
    // it move up.
    while (*pos == ',')
        ++pos;
    bool quoted = false;
    for (; *pos; ++pos) {
        // Single quotes toggle quoting and are dropped; a comma inside quotes stays in the token.
        if (*pos == '\'')
            quoted = !quoted;
        else if (*pos == ',' && !quoted)
            break;
        else
            token += *pos;
    }
    return pos;
}

bool ParseUpdateRecord(const std::string& line, std::vector<UpdateItem>& items)
{
    if (line.size() > kMaxReplyLine)
        return false;
    UpdateItem item;
    const char* pos = line.c_str();
    std::string token;
    int count = 0;
    // Fields go in order: title, url, size, time, id, type, description and digest; any past the
    // eighth are ignored.
    do {
        pos = ReadReplyToken(pos, token);
        if (token.size() > kMaxReplyToken)
            return false;
        switch (count) {
        case 0:
            CutInto(item.title, token);
            break;
        case 1:
            if (!FitInto(item.url, token))
                return false;
            break;
        case 2:
            item.sizeKB = std::atof(token.c_str());
            break;
        case 3:
            CutInto(item.timeText, token);
            break;
        case 4:
            if (!FitInto(item.itemId, token))
                return false;
            break;
        case 5:
            item.type = std::atoi(token.c_str());
            break;
        case 6:
            CutInto(item.description, token);
            break;
        case 7:
            // A digest that is not 64 hex digits is dropped rather than refusing the record; a
            // valid one is stored in lower case.
            if (IsDigest(token)) {
                for (char& c : token)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                CutInto(item.sha256, token);
            }
            break;
        default:
            break;
        }
        ++count;
    } while (*pos);
    // A record needs at least the type field; the description and digest may be missing.
    if (count < 6)
        return false;
    items.push_back(item);
    return true;
}

const char* TypeText(int type)
{
    static const char* const kTexts[] = {"", "Link", "Frame", "Plugins", "ColorTheme", "Software", "Other"};
    return type >= 1 && type <= 6 ? kTexts[type] : "";
}

UpdateRow MakeUpdateRow(const UpdateItem& item)
{
    UpdateRow row;
    row.image = item.type;
    row.contents = item.title;
    if (item.type == 1)
        row.contents += "  [Doubleclick To Know More]";
    row.type = TypeText(item.type);
    if (item.type > 1) {
        char size[64];
        // One decimal place: 12.34 shows as "12.3KB".
        std::snprintf(size, sizeof size, "%.1fKB", item.sizeKB);
        row.size = size;
        row.time = item.timeText;
    }
    return row;
}

ParseOutcome ParseUpdateList(const char* reply, std::vector<UpdateItem>& items, UpdateListSink& list)
{
    list.DeleteAllRows();
    items.clear();
    ParseOutcome outcome;
    const char* cursor = reply ? reply : "";
    std::string line;
    int counted = 0, markup = 0;
    while (ReadReplyLine(cursor, line)) {
        ++counted;
        // Lines starting with '<' are counted as markup and skipped.
        if (line[0] == '<') {
            ++markup;
            continue;
        }
        if (!ParseUpdateRecord(line, items)) {
            items.clear();
            // When the very first line fails, it is shown as the server's own message; later
            // failures get the general error text.
            outcome.status = counted == 1 ? line : kErrorOccurs;
            return outcome;
        }
    }
    // Markup without any record means a web page came back instead of a list.
    if (markup > 0 && items.empty()) {
        outcome.status = kWebPageReply;
        outcome.webPage = true;
        return outcome;
    }
    // Rows are added only after the whole reply is parsed, so the pointers they keep into items
    // stay valid.
    for (std::size_t i = 0; i < items.size(); ++i)
        list.AddRow(static_cast<int>(i), MakeUpdateRow(items[i]));
    outcome.accepted = true;
    return outcome;
}

} // namespace beacon
