/*
 * Holds an ordered list of keyword strings that are compared without regard to case, and saves and
 * loads them as one line of words separated by blanks. Add filters words through IsValidTag, so
 * the joined text splits back into the same tags. Parse, which LoadFrom uses, appends words
 * without clearing the list or dropping duplicates. Load reads the settings-folder file, or the
 * program folder's copy while the settings file does not exist. SaveTo hands the joined line to
 * the file-replacement helper.
 */
#include "album/shell/TagSet.h"

#include "platform/win/FileReplace.h"
#include "platform/win/ProgramFolder.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace shelf {
namespace {

constexpr char kFileName[] = "TagSet.ql";

} // namespace

const char* CTagSet::GetAt(int index) const
{
    // An out-of-range index gives null.
    return index >= 0 && index < GetCount() ? m_tags[index].c_str() : nullptr;
}

void CTagSet::Add(const char* tag)
{
    // A blank or an over-long word would load back as other tags, or end the load.
    if (IsValidTag(tag) && Find(tag) < 0)
        m_tags.emplace_back(tag);
}

int CTagSet::Remove(const char* tag)
{
    // Find ignores case, so Remove("Beach") removes "beach". The result is 1 when a tag was
    // removed and 0 otherwise.
    const int index = Find(tag);
    if (index < 0)
        return 0;
    m_tags.erase(m_tags.begin() + index);
    return 1;
}

int CTagSet::Find(const char* tag) const
{
    // A null tag is never found.
    if (!tag)
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (strcasecmp(m_tags[i].c_str(), tag) == 0)
            return i;
    return -1;
}

std::string CTagSet::Joined() const
{
    std::string text;
    for (const auto& tag : m_tags) {
        // Tags are joined with exactly one blank between them and none at either end: {"a","b"}
        // gives "a b".
        if (!text.empty())
            text += ' ';
        text += tag;
    }
    return text;
}

int CTagSet::GetTextLength() const { return static_cast<int>(Joined().size()); }

char* CTagSet::GetText(char* buffer, int size) const
{
    const std::string text = Joined();
    if (!buffer || size <= 0)
        return nullptr;
    // The buffer needs room for the terminator: "a b" needs size 4, and size 3 gets "" and null.
    if (size < static_cast<int>(text.size()) + 1) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// Only ' ' separates words, and runs of blanks are skipped, so "a  b" gives two tags. Null text
// counts as success and adds nothing.
int CTagSet::Parse(const char* text)
{
    if (!text)
        return 1;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        // A word of 32 or more characters stops parsing with 0. The words appended before it stay
        // in the list.
        if (p - start > kMaxTagLength)
            return 0;
        if (p > start)
            m_tags.emplace_back(start, p);
    }
    return 1;
}

int CTagSet::LoadFrom(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0;
    std::string line;
    char chunk[4096];
    bool lineEnded = false;
    // Only the first line is read. It is gathered in 4096-byte chunks until one ends in a newline,
    // so a longer line is joined across chunks.
    while (!lineEnded && std::fgets(chunk, sizeof chunk, file)) {
        line += chunk;
        lineEnded = !line.empty() && line.back() == '\n';
    }
    std::fclose(file);
    // A trailing CR or LF would otherwise become part of the last tag.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return Parse(line.c_str());
}

int CTagSet::SaveTo(const std::string& path) const
{
    return qlwin::ReplaceFileContents(path, Joined()) ? 1 : 0;
}

std::string CTagSet::Path() { return qlwin::SettingsFolder(qlwin::ProgramFolder()) + kFileName; }

int CTagSet::Load()
{
    const std::string path = Path();
    // Earlier runs kept the list in the program folder: it is taken over,
    // and left there, as an installed folder is not written.
    if (::access(path.c_str(), F_OK) != 0)
        return LoadFrom(qlwin::ProgramFolder() + kFileName);
    return LoadFrom(path);
}

int CTagSet::IsValidTag(const char* text)
{
    // Exactly 31 characters is still valid, while 32 is not.
    if (!text || !*text || std::strlen(text) > kMaxTagLength)
        return 0;
    return std::strpbrk(text, " \r\n") ? 0 : 1;
}

} // namespace shelf
