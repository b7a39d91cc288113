// File associations on the desktop's own mechanism: the viewer is the desktop
// entry "quillo-glance.desktop" (the file type "QuilloFile"); an extension's
// file type is the user's default application of its MIME type in
// $XDG_CONFIG_HOME/mimeapps.list; MIME types come from the shared MIME
// database's mime/globs2 files. Only the user's own files are written, each
// through a temporary file and a rename.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glance {

inline constexpr const char* kDesktopEntry = "quillo-glance.desktop";
inline constexpr const char* kExtensions[8] = {".jpg", ".jpeg", ".jpe", ".bmp", ".tif", ".tiff", ".png", ".tga"};

// The MIME type of a globs2 text for "*.ext" (ext without dot; highest
// weight wins), "" when it has none.
std::string MimeTypeInGlobs(std::string_view globs2, const std::string& ext);
// Through $XDG_DATA_HOME and $XDG_DATA_DIRS, first folder that knows it.
std::string MimeTypeOfExtension(const std::string& ext);

// mimeapps.list: groups of "key=value" lines kept in their order.
class MimeAppsList {
public:
    void Parse(std::string_view text);
    std::string Text() const;
    std::string Get(const std::string& group, const std::string& key) const;
    // Replaces only the value of an existing line.
    void Set(const std::string& group, const std::string& key, const std::string& value);
    // A group left without any line by this goes too.
    void Remove(const std::string& group, const std::string& key);

private:
    struct Group {
        std::string name;
        std::string header;  // the line as read ("[name]" for a new group)
        std::vector<std::string> lines;
    };
    Group* Find(const std::string& name);
    // Lines are kept as read (a CR of CRLF ends included), so that a list
    // changed and changed back gives back its very bytes.
    std::vector<std::string> m_head;  // lines before the first group
    std::vector<Group> m_groups;
    bool m_openEnd = false;  // the last line had no line end
};

struct AssocSetup {
    std::string programPath;   // the viewer
    std::string editorPath;    // "QuilloEditor" in the program folder
    std::string iconPath;
    std::string name;          // UI text "tittle"
    std::string editCaption;   // UI text "edittag"
    std::string profilePath;   // QuilloView.ini, section OldFileOpen
};

// The desktop entry's text.
std::string DesktopEntryText(const AssocSetup& setup);
// "/r": writes the entry (unless the viewer is installed with its own), then
// takes each known extension over. False, with error saying which file could
// not be read or written and the system's reason, when anything fails (an
// entry it made is removed again; nothing is taken over).
bool RegisterAssociations(const AssocSetup& setup, std::string* error = nullptr);
// The desktop looks for entries only under $XDG_DATA_HOME and $XDG_DATA_DIRS:
// when the installed entry that "/r" names lies elsewhere, the warning that
// it will not be found; else "".
std::string UnseenEntryWarning(const AssocSetup& setup);
// "/u": gives back only the defaults that are ours; a list left empty is
// removed, unless it was there before "/r". False, with error as above, when
// the list can not be read or written (the entry then stays, as the list
// still names it) or the entry can not be removed.
// Both refuse, touching nothing, when the user has no config folder (nor,
// where the entry must be written, a data folder).
bool RestoreAssociations(const AssocSetup& setup, std::string* error = nullptr);

} // namespace glance
