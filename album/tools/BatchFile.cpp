/*
 * Reads and writes batch files as a run of little-endian records, one per selected action: a
 * 4-byte record length that counts itself, the 4-byte action id, a 1-byte entry count, then for
 * each parameter a 4-byte kind and two texts, name and value, each behind a 2-byte length.
 * SerializeBatch reserves the length and count, writes the entries, then patches both in.
 * ParseBatchFile clears every selection and walks the records through ParseRecord, which finds the
 * action and each parameter and takes its value; the first bad record clears the selection again.
 * SaveBatchFile and LoadBatchFile wrap these two with the file handling.
 */
#include "album/tools/BatchFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace shelf {
namespace {

// Length, id and entry count: the smallest record a file can hold, 4 + 4 + 1 bytes.
constexpr std::size_t kRecordHead = 9;

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void Put32(std::vector<BYTE>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Put16(std::vector<BYTE>& out, uint16_t v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutText(std::vector<BYTE>& out, const std::string& text)
{
    // A text longer than a 2-byte length can hold is cut to its first 65535 bytes, so the prefix
    // always matches the bytes that follow.
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    Put16(out, static_cast<uint16_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

uint32_t Get32(const BYTE* p)
{
    // The top byte is widened to uint32_t before its shift; shifted as an int, a byte of 128 or
    // more would land in the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Get16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A text of the record, length-prefixed; false when it runs past end.
bool GetText(const BYTE*& p, const BYTE* end, std::string& text)
{
    // Both the 2-byte length and the text it announces must fit before end, and p moves past them
    // only when they do.
    if (end - p < 2)
        return false;
    const uint16_t n = Get16(p);
    p += 2;
    if (end - p < n)
        return false;
    text.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The leading decimal number of text, as the C library reads it; false when
// there is none or it does not fit an int.
bool ReadNumber(const std::string& text, int& number)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading spaces and stops at the first non-digit, so "12abc" reads as 12, "abc"
    // leaves end at begin, and "99999999999" fits a long long but fails the int bounds.
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    number = static_cast<int>(v);
    return true;
}

// Takes value into param; the reason it cannot, or empty.
std::string TakeValue(EffectParam& param, const std::string& value)
{
    // Kinds 0 and 4 hold integers checked against the parameter's own range, kind 1 is left to the
    // parameter's SetValue, and kind 2 must name one of its choices; the text returned starts with
    // "is" or "has" so ParseRecord can put the parameter and action names in front.
    switch (param.kind) {
    case 0:
    case 4: {
        auto& p = static_cast<IntParam&>(param);
        int v = 0;
        if (!ReadNumber(value, v))
            return "is " + Quoted(value) + ", which is not a number.";
        if (!p.IsValid(v))
            return "is " + Quoted(value) + ", outside its range " + std::to_string(p.minimum) + " to " +
                   std::to_string(p.maximum) + ".";
        p.number = v;
        return {};
    }
    case 1:
        return param.SetValue(value.c_str()) ? std::string() : "is " + Quoted(value) + ", which it cannot take.";
    case 2: {
        auto& p = static_cast<EnumParam&>(param);
        const int index = p.Find(value.c_str());
        if (index < 0)
            return "is " + Quoted(value) + ", which is not one of its choices.";
        p.index = index;
        return {};
    }
    default:
        return "has a kind this program does not know.";
    }
}

EffectParam* FindParam(BatchAction& action, const std::string& name, uint32_t kind)
{
    // Headings are never written, so they are never matched; names match without regard to case,
    // but the kind must be the one stored.
    for (auto& p : action.params)
        if (p->control != EffectParam::kHeading && static_cast<uint32_t>(p->kind) == kind &&
            strcasecmp(p->name.c_str(), name.c_str()) == 0)
            return p.get();
    return nullptr;
}

void Fail(BatchFileError* error, std::string action, std::string param, std::string value, std::string reason)
{
    if (error)
        *error = {std::move(action), std::move(param), std::move(value), std::move(reason)};
}

constexpr const char* kDamaged = "The file is damaged.";

// One record whose length has been checked to lie inside the file.
bool ParseRecord(ActionTable& table, const BYTE* record, uint32_t length, BatchFileError* error)
{
    // Anything shorter, a length of 0 included, cannot hold the head; rejecting it also keeps
    // ParseBatchFile's offset moving forward.
    if (length < kRecordHead) {
        Fail(error, {}, {}, {}, kDamaged);
        return false;
    }
    // Bytes 0 to 3 are the length ParseBatchFile already read; the id follows at 4 and the entry
    // count at 8.
    const uint32_t id = Get32(record + 4);
    BatchAction* action = FindAction(table, static_cast<int>(id));
    if (!action) {
        Fail(error, {}, {}, {}, "It names an action (number " + std::to_string(id) + ") that this program does not have.");
        return false;
    }
    const int entries = record[8];
    const BYTE* p = record + kRecordHead;
    const BYTE* end = record + length;
    for (int i = 0; i < entries; ++i) {
        if (end - p < 4) {
            Fail(error, action->name, {}, {}, kDamaged);
            return false;
        }
        const uint32_t kind = Get32(p);
        p += 4;
        std::string name, value;
        if (!GetText(p, end, name) || !GetText(p, end, value)) {
            Fail(error, action->name, {}, {}, kDamaged);
            return false;
        }
        EffectParam* param = FindParam(*action, name, kind);
        if (!param) {
            Fail(error, action->name, name, value,
                 Quoted(action->name) + " has no setting " + Quoted(name) + " of this kind.");
            return false;
        }
        if (const std::string why = TakeValue(*param, value); !why.empty()) {
            Fail(error, action->name, param->name, value, Quoted(param->name) + " of " + Quoted(action->name) + " " + why);
            return false;
        }
    }
    // Bytes left over after the last entry count as damage, just as a shortfall does.
    if (p != end) {
        Fail(error, action->name, {}, {}, kDamaged);
        return false;
    }
    // Selected only once every value went in; values taken before a failure stay set on their
    // parameters.
    action->selected = 1;
    return true;
}

} // namespace

std::vector<BYTE> SerializeBatch(const ActionTable& table)
{
    std::vector<BYTE> out;
    for (const BatchAction& a : table) {
        if (!a.selected)
            continue;
        const std::size_t start = out.size();
        // Placeholder for the record length, patched below once the entries are written.
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(a.id));
        // Placeholder entry count, also patched below.
        out.push_back(0);
        int entries = 0;
        for (const auto& p : a.params) {
            if (p->control == EffectParam::kHeading)
                continue;
            Put32(out, static_cast<uint32_t>(p->kind));
            PutText(out, p->name);
            PutText(out, p->Text());
            ++entries;
        }
        // The length counts from the record's own first byte: an action with no entries gives 9,
        // and one entry named "A" with value "1" gives 9 + 4 + 3 + 3 = 19.
        const uint32_t length = static_cast<uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i)
            out[start + i] = static_cast<BYTE>(length >> (8 * i));
        out[start + 8] = static_cast<BYTE>(entries);
    }
    return out;
}

int ParseBatchFile(ActionTable& table, const BYTE* data, std::size_t size, BatchFileError* error)
{
    // Cleared before anything else, so a file that fails on its size check also leaves nothing
    // selected.
    for (BatchAction& a : table)
        a.selected = 0;
    if (!data || size < 4) {
        Fail(error, {}, {}, {}, kDamaged);
        return 0;
    }
    std::size_t offset = 0;
    // A record whose length runs past the end is a cut-off tail: the file
    // ends before it.
    while (size - offset >= 4) {
        const uint32_t length = Get32(data + offset);
        // Compared with what remains rather than added to offset, so a huge length cannot wrap the
        // sum.
        if (length > size - offset)
            break;
        if (!ParseRecord(table, data + offset, length, error)) {
            for (BatchAction& a : table)
                a.selected = 0;
            return 0;
        }
        offset += length;
    }
    // Every complete record has been taken; a file holding only a cut-off record also ends here,
    // with nothing selected.
    return 1;
}

BatchFileResult SaveBatchFile(const ActionTable& table, const std::string& path)
{
    const std::vector<BYTE> bytes = SerializeBatch(table);
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return BatchFileResult::CannotOpen;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The temporary file is renamed over path only after both the write and the close succeed, so
    // a failed save leaves any earlier file at path as it was.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno; // the caller says why
        // remove may change errno itself, hence the save before it and the restore after it.
        std::remove(temp.c_str());
        errno = error;
        return BatchFileResult::CannotOpen;
    }
    return BatchFileResult::Ok;
}

BatchFileResult LoadBatchFile(ActionTable& table, const std::string& path, BatchFileError* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return BatchFileResult::CannotOpen;
    // Only records the table can hold make sense: far below this.
    constexpr std::size_t kMaxFile = 16 << 20;
    std::vector<BYTE> bytes;
    char chunk[65536];
    // read fails on the last, partial chunk, yet gcount still reports its bytes, so the loop takes
    // that chunk before stopping.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Checked as the bytes arrive, so an oversized file stops at most one chunk past 16 MiB.
        if (bytes.size() > kMaxFile) {
            Fail(error, {}, {}, {}, kDamaged);
            return BatchFileResult::BadFile;
        }
    }
    return ParseBatchFile(table, bytes.data(), bytes.size(), error) ? BatchFileResult::Ok : BatchFileResult::BadFile;
}

} // namespace shelf
