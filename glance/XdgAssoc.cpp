/*
 * Makes this viewer the default application for its image extensions in the user's mimeapps.list,
 * and undoes that. MIME types come from the globs2 files of the XDG data folders. MimeAppsList
 * splits the list into head lines and named groups, keeping each line as written, so a change
 * touches only the keys it sets or removes. RegisterAssociations writes a desktop entry when none
 * is installed beside the program, saves each replaced default and whether the list existed into a
 * profile file, then names the entry. RestoreAssociations puts those saved defaults back and
 * removes the list and entry when they are ours alone.
 */
#include "glance/XdgAssoc.h"

#include "platform/win/FileReplace.h"
#include "platform/win/HomeFolders.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

#include <fcntl.h>
#include <unistd.h>

namespace glance {

namespace {

// The group whose key for each MIME type names the default desktop entry.
constexpr const char* kDefaults = "Default Applications";
constexpr const char* kAdded = "Added Associations";
// Profile section that holds each extension's earlier default, keyed by the extension without its
// first character, beside kListWasThere.
constexpr const char* kOldFileOpen = "OldFileOpen";
// Under kOldFileOpen: 1 when the list was there before "/r", so that "/u"
// leaves an empty one as it found it instead of removing it.
constexpr const char* kListWasThere = "mimeapps.list";

// Strips blanks, tabs and carriage returns at both ends; an all-blank string gives "". Example: "
// a b \r" gives "a b".
std::string Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// A file that cannot be opened yields no characters, so it reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "<what> <path>: <the system's reason>" into error; false.
bool Fail(std::string* error, const char* what, const std::string& path, int err)
{
    if (error)
        *error = std::string(what) + " " + path + ": " + std::strerror(err);
    return false;
}

// With no config home this is "/mimeapps.list"; both callers check ConfigHome first.
std::string MimeAppsPath() { return qlwin::ConfigHome() + "/mimeapps.list"; }

// Replaces path with text, its folder made first; false with errno set. A
// folder that could not be made is the reason, not the file missing in it.
bool WriteInFolder(const std::string& path, const std::string& text)
{
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    if (qlwin::ReplaceFileContents(path, text, 0644))
        return true;
    // ENOENT alone only says the folder is not there; when making it failed, that error is
    // reported instead.
    if (errno == ENOENT && made)
        errno = made.value();
    return false;
}

// Without HOME and the XDG variable there is no folder of the user's: a
// shared one such as /tmp is no place for them.
bool NoFolder(std::string* error, const char* what, const char* variable)
{
    if (error)
        *error = std::string("No folder for the user's ") + what + ": neither " + variable + " nor HOME is set";
    return false;
}

// Desktop entry Exec argument. A plain path stays unquoted: xdg-mime takes
// the first word of Exec as the program and passes over an entry whose
// program it can not find. Else quoted, with the escapes both levels need.
std::string ExecArgument(const std::string& path)
{
    // Allowed in a plain path: letters, digits and /._-+,@:=. Example: /usr/bin/viewer stays as it
    // is; "/opt/my viewer" is quoted. An empty path is quoted too, giving "".
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,@:=", c);
    });
    if (plain)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        // Two backslashes in the file: reading the value turns them into one, which then quotes
        // the character for Exec. Example: a$b is written as "a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";  // the quoting backslash, itself escaped for the value
        // A lone % starts a field code such as %f, so a literal one is written as %%.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// Empty items are dropped: "a;;b;" gives {a, b}, and "" gives none.
std::vector<std::string> SplitList(const std::string& value)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(value);
    while (std::getline(in, item, ';'))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// The list value without our entry, the other items as they were written.
std::string WithoutOurEntry(const std::string& value)
{
    // Each item is kept with its own ';'. Example, with ours being our entry: "ours;x;" gives
    // "x;", and "x;ours" gives "x;".
    std::string rest;
    size_t pos = 0;
    for (;;) {
        const size_t semi = value.find(';', pos);
        const size_t end = semi == std::string::npos ? value.size() : semi;
        // Exact, case-sensitive comparison of the item with the whole entry name.
        if (value.compare(pos, end - pos, kDesktopEntry) != 0)
            rest += value.substr(pos, semi == std::string::npos ? end - pos : end + 1 - pos);
        if (semi == std::string::npos)
            return rest;
        pos = semi + 1;
    }
}

// Reads at most 4096 characters and trims the buffer to the count returned; a missing key gives
// def.
std::string ProfileText(const char* section, const char* key, const char* def, const std::string& file)
{
    std::string buffer(4096, '\0');
    const DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            file.c_str());
    buffer.resize(n);
    return buffer;
}

// The user's data home comes first, then XDG_DATA_DIRS, or "/usr/local/share:/usr/share" when that
// is unset or empty. Empty items are skipped.
std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs;
    if (std::string home = qlwin::DataHome(); !home.empty())
        dirs.push_back(home);
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string list = env && *env ? env : "/usr/local/share:/usr/share";
    std::istringstream in(list);
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty())
            dirs.push_back(dir);
    return dirs;
}

// The entry an installed viewer (<prefix>/lib/quillo/) has in <prefix>/share.
std::filesystem::path InstalledEntry(const std::string& programPath)
{
    // Three steps up from the program file. Example: /usr/lib/quillo/viewer gives /usr, so the
    // entry is /usr/share/applications/ plus the entry name.
    const std::filesystem::path prefix = std::filesystem::path(programPath).parent_path().parent_path().parent_path();
    return prefix / "share/applications" / kDesktopEntry;
}

} // namespace

// Lines read "weight:type:glob", with further fields after another ':' ignored. The glob is
// trimmed and compared with "*.ext" without regard to case. The highest weight wins, and the first
// of equal weights wins. Example: "50:image/png:*.png" with ext "png" gives image/png. No match
// gives "".
std::string MimeTypeInGlobs(std::string_view globs2, const std::string& ext)
{
    const std::string wanted = "*." + ext;
    std::string best;
    long bestWeight = -1;
    size_t pos = 0;
    while (pos < globs2.size()) {
        size_t end = globs2.find('\n', pos);
        if (end == std::string_view::npos)
            end = globs2.size();
        const std::string_view line = globs2.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        const size_t c1 = line.find(':');
        const size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        // A line with fewer than two colons has no glob and is passed over.
        if (c2 == std::string_view::npos)
            continue;
        std::string glob(line.substr(c2 + 1));
        if (const size_t c3 = glob.find(':'); c3 != std::string::npos)
            glob.resize(c3);
        if (::strcasecmp(Trim(glob).c_str(), wanted.c_str()) != 0)
            continue;
        // A weight that is not a number parses as 0.
        const long weight = std::strtol(std::string(line.substr(0, c1)).c_str(), nullptr, 10);
        if (weight > bestWeight) {
            bestWeight = weight;
            best = Trim(line.substr(c1 + 1, c2 - c1 - 1));
        }
    }
    return best;
}

// The first data folder whose globs2 knows the extension decides, even when a later one gives it a
// higher weight.
std::string MimeTypeOfExtension(const std::string& ext)
{
    for (const std::string& dir : DataDirs()) {
        const std::string type = MimeTypeInGlobs(ReadFile(dir + "/mime/globs2"), ext);
        if (!type.empty())
            return type;
    }
    return {};
}

// Lines before the first header go into m_head. Each line keeps its '\r' and its blanks; only the
// header test trims. m_openEnd notes a missing final newline so that Text gives the text back byte
// for byte. Example: "a\n[b]\nc" becomes head {a} and group b holding {c}.
void MimeAppsList::Parse(std::string_view text)
{
    m_head.clear();
    m_groups.clear();
    m_openEnd = !text.empty() && text.back() != '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        const std::string trimmed = Trim(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']')
            m_groups.push_back({trimmed.substr(1, trimmed.size() - 2), line, {}});
        else if (m_groups.empty())
            m_head.push_back(line);
        else
            m_groups.back().lines.push_back(line);
    }
}

std::string MimeAppsList::Text() const
{
    std::string text;
    for (const std::string& line : m_head)
        text += line + '\n';
    for (const Group& g : m_groups) {
        text += g.header + '\n';
        for (const std::string& line : g.lines)
            text += line + '\n';
    }
    // Drops the newline that was added after the last line.
    if (m_openEnd && !text.empty())
        text.pop_back();
    return text;
}

// Returns the first group of that name, or null. Get, by contrast, looks in every group of that
// name.
MimeAppsList::Group* MimeAppsList::Find(const std::string& name)
{
    for (Group& g : m_groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

namespace {
// "key=value" with blanks round the '=' allowed.
bool KeyOf(const std::string& line, const std::string& key, std::string* value)
{
    // The key matches after trimming, and the value is trimmed too, '\r' included. Example: " X =
    // v\r" with key X gives "v".
    const size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(std::string_view(line).substr(0, eq)) != key)
        return false;
    if (value)
        *value = Trim(std::string_view(line).substr(eq + 1));
    return true;
}
} // namespace

std::string MimeAppsList::Get(const std::string& group, const std::string& key) const
{
    for (const Group& g : m_groups)
        if (g.name == group)
            for (const std::string& line : g.lines)
                if (std::string value; KeyOf(line, key, &value))
                    return value;
    return {};
}

// A missing group is appended with a header made from its name. The first line holding the key
// gets the new value.
void MimeAppsList::Set(const std::string& group, const std::string& key, const std::string& value)
{
    Group* g = Find(group);
    if (!g) {
        m_groups.push_back({group, '[' + group + ']', {}});
        g = &m_groups.back();
    }
    for (std::string& line : g->lines)
        if (KeyOf(line, key, nullptr)) {
            // The key as written, blanks and line end kept.
            const size_t at = std::min(line.find_first_not_of(" \t", line.find('=') + 1), line.size());
            const bool cr = !line.empty() && line.back() == '\r';
            line = line.substr(0, at) + value + (cr ? "\r" : "");
            return;
        }
    // Before trailing blank lines, so groups stay apart.
    auto at = g->lines.end();
    // Example: lines {"a=1", "", ""} get the new key after "a=1".
    while (at != g->lines.begin() && Trim(*(at - 1)).empty())
        --at;
    g->lines.insert(at, key + '=' + value);
}

void MimeAppsList::Remove(const std::string& group, const std::string& key)
{
    Group* g = Find(group);
    // Removes every line of the key in the first group of that name, and stops when none was
    // there.
    if (!g || !std::erase_if(g->lines, [&](const std::string& line) { return KeyOf(line, key, nullptr); }))
        return;
    // Drops the group only when no line at all is left, blank ones included.
    if (g->lines.empty())
        std::erase_if(m_groups, [&](const Group& each) { return &each == g; });
}

// Each type is listed once, even when several extensions map to it. The MimeType line is left out
// when no type is known. Exec ends in %f: one file per run.
std::string DesktopEntryText(const AssocSetup& setup)
{
    std::string types;
    std::vector<std::string> seen;
    for (const char* ext : kExtensions) {
        const std::string type = MimeTypeOfExtension(ext + 1);
        if (!type.empty() && std::find(seen.begin(), seen.end(), type) == seen.end()) {
            seen.push_back(type);
            types += type + ';';
        }
    }
    std::string text = "[Desktop Entry]\nType=Application\nName=" + setup.name + "\nExec="
                       + ExecArgument(setup.programPath) + " %f\nIcon=" + setup.iconPath
                       + "\nTerminal=false\nNoDisplay=true\nCategories=Graphics;Viewer;\n";
    if (!types.empty())
        text += "MimeType=" + types + '\n';
    text += "Actions=edit;\n\n[Desktop Action edit]\nName=" + setup.editCaption + "\nExec="
            + ExecArgument(setup.editorPath) + " %f\n";
    return text;
}

bool RegisterAssociations(const AssocSetup& setup, std::string* error)
{
    if (qlwin::ConfigHome().empty())
        return NoFolder(error, "settings", "XDG_CONFIG_HOME");
    const std::string listPath = MimeAppsPath();
    std::string listText;
    if (!qlwin::ReadWholeFile(listPath, listText))
        return Fail(error, "Can not read", listPath, errno);
    // Tested after the read, so that a later restore can tell a list it must keep from one it
    // made.
    const bool listWasThere = ::access(listPath.c_str(), F_OK) == 0;
    const std::string apps = qlwin::DataHome() + "/applications";
    const std::string entry = apps + '/' + kDesktopEntry;
    std::error_code ec;
    // An installed viewer (<prefix>/lib/quillo/) has its entry of that name
    // in <prefix>/share/applications/: the defaults name that one.
    const std::filesystem::path installed = InstalledEntry(setup.programPath);
    bool entryMade = false;
    // The user's own entry is written only when no installed entry sits beside the program.
    if (!std::filesystem::is_regular_file(installed, ec)) {
        if (qlwin::DataHome().empty())
            return NoFolder(error, "data", "XDG_DATA_HOME");
        // True only when nothing was at that path, not even a dangling link, so a failure removes
        // only a file made here.
        entryMade = !std::filesystem::exists(std::filesystem::symlink_status(entry, ec));
        if (!WriteInFolder(entry, DesktopEntryText(setup)))
            return Fail(error, "Can not write", entry, errno);
    }
    // A failure after the entry was made takes it away again.
    const auto fail = [&](const std::string& path, int err) {
        if (entryMade)
            std::filesystem::remove(entry, ec);
        return Fail(error, "Can not write", path, err);
    };
    // A list that names us already was made or kept by an earlier "/r".
    if (listText.find(kDesktopEntry) == std::string::npos &&
        !WritePrivateProfileString(kOldFileOpen, kListWasThere, listWasThere ? "1" : "0", setup.profilePath.c_str()))
        return fail(setup.profilePath, errno);
    MimeAppsList list;
    list.Parse(listText);
    for (const char* ext : kExtensions) {
        const std::string type = MimeTypeOfExtension(ext + 1);
        if (type.empty())
            continue;
        const std::string old = list.Get(kDefaults, type);
        // Our own entry is never saved as the old default, so registering twice keeps the first
        // one. An empty old default is saved as "", which restore turns into removing the key.
        if (old != kDesktopEntry &&
            !WritePrivateProfileString(kOldFileOpen, ext + 1, old.c_str(), setup.profilePath.c_str()))
            return fail(setup.profilePath, errno);
        const std::string added = list.Get(kAdded, type);
        const std::vector<std::string> items = SplitList(added);
        // Ours is put in front of the others. Example: "x.desktop;" becomes ours followed by
        // ";x.desktop;", and "" becomes ours followed by ";".
        if (std::find(items.begin(), items.end(), kDesktopEntry) == items.end())
            list.Set(kAdded, type, std::string(kDesktopEntry) + ';' + added);
        list.Set(kDefaults, type, kDesktopEntry);
    }
    if (!WriteInFolder(listPath, list.Text()))
        return fail(listPath, errno);
    return true;
}

// Empty when there is no installed entry, or when its share folder is one of the data folders. The
// check uses equivalent, so links and other spellings of the same folder match; a folder that is
// not there matches nothing.
std::string UnseenEntryWarning(const AssocSetup& setup)
{
    const std::filesystem::path entry = InstalledEntry(setup.programPath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(entry, ec))
        return {};
    const std::filesystem::path share = entry.parent_path().parent_path();
    for (const std::string& dir : DataDirs())
        if (std::filesystem::equivalent(dir, share, ec))
            return {};
    return "the desktop does not find " + entry.string() + ", since " + share.string() + " is not in XDG_DATA_DIRS";
}

bool RestoreAssociations(const AssocSetup& setup, std::string* error)
{
    if (qlwin::ConfigHome().empty())
        return NoFolder(error, "settings", "XDG_CONFIG_HOME");
    const std::string listPath = MimeAppsPath();
    std::string listText;
    if (!qlwin::ReadWholeFile(listPath, listText))
        return Fail(error, "Can not read", listPath, errno);
    MimeAppsList list;
    list.Parse(listText);
    bool changed = false;
    for (const char* ext : kExtensions) {
        const std::string type = MimeTypeOfExtension(ext + 1);
        // Only types whose default still names us are changed; a default set since by another
        // program stays.
        if (type.empty() || list.Get(kDefaults, type) != kDesktopEntry)
            continue;
        const std::string old = ProfileText(kOldFileOpen, ext + 1, "", setup.profilePath);
        if (old.empty())
            list.Remove(kDefaults, type);
        else
            list.Set(kDefaults, type, old);
        // A list left with no items loses its key rather than keeping an empty value.
        const std::string added = WithoutOurEntry(list.Get(kAdded, type));
        if (SplitList(added).empty())
            list.Remove(kAdded, type);
        else
            list.Set(kAdded, type, added);
        changed = true;
    }
    if (changed) {
        // Nothing but ours was in it: it goes, when "/r" made it.
        const std::string text = list.Text();
        // A missing flag reads as "0": the list is removed unless the profile says it existed
        // before registering.
        const bool remove = text.empty() && ProfileText(kOldFileOpen, kListWasThere, "0", setup.profilePath) != "1";
        if (remove ? ::unlink(listPath.c_str()) != 0 && errno != ENOENT
                   : !qlwin::ReplaceFileContents(listPath, text, 0644))
            return Fail(error, remove ? "Can not remove" : "Can not write", listPath, errno);
    }
    // The entry "/r" wrote for this viewer goes too: left, it would stay the
    // choice for types without a default and hide an installed entry of its name.
    if (qlwin::DataHome().empty())
        return true;
    const std::string entry = qlwin::DataHome() + "/applications/" + kDesktopEntry;
    // Removed only when its Exec line matches the one DesktopEntryText writes for this program, so
    // an entry of that name written by something else stays.
    if (ReadFile(entry).find("\nExec=" + ExecArgument(setup.programPath) + " %f\n") != std::string::npos &&
        ::unlink(entry.c_str()) != 0 && errno != ENOENT)
        return Fail(error, "Can not remove", entry, errno);
    return true;
}

} // namespace glance
