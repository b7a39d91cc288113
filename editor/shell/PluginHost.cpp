/*
 * Loads plug-in shared objects into thePluginTable and finds them again by key. LoadAllPlugins
 * tries each top-level .qli file and keeps the paint tools. ScanPluginFolder then walks the
 * plug-ins folder recursively, loading effects and numbering them from a running key, and drops
 * folders that hold no effect. Files that fail to load are listed once each in skipped for
 * SkippedPluginsText. A library stays loaded as long as its PluginModule exists.
 */
#include "editor/shell/PluginHost.h"

#include "platform/afx/WinUser.h"
#include "platform/win/FileFind.h"
#include "platform/win/Folders.h"
#include "platform/win/Library.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

PluginTable thePluginTable;

namespace {

constexpr UINT kSplashStatus = WM_USER + 10;

// Empty until SetPluginRootPath; then it replaces the default folder.
std::string g_pluginRoot;

void ShowStatus(HWND splash, const char* text)
{
    // SendMessage is synchronous, so the text pointer need only live during the call.
    if (splash)
        ::SendMessage(splash, kSplashStatus, 0, reinterpret_cast<LPARAM>(text));
}

// A plug-in may write its texts without terminating them.
void TerminateTexts(EffectRecord& record)
{
    // Cutting each fixed buffer's last byte keeps the sort's strcmp inside the record even when a
    // plug-in fills a buffer fully.
    record.name[sizeof record.name - 1] = '\0';
    record.description[sizeof record.description - 1] = '\0';
    record.paramSpec[sizeof record.paramSpec - 1] = '\0';
}

// Each Find* call walks the folder; a small holder closes it on every path.
struct FindHandle {
    HANDLE handle;
    ~FindHandle()
    {
        // A failed FindFirstFile gives INVALID_HANDLE_VALUE, which must not be closed.
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
};

// A file met twice (a top-level file is tried as a paint tool, then as an
// effect) is named once.
void NoteSkipped(const std::string& path, const std::string& reason)
{
    // The first reason noted for a path is the one kept.
    auto& skipped = thePluginTable.skipped;
    for (const SkippedPlugin& s : skipped)
        if (s.path == path)
            return;
    skipped.push_back({path, reason});
}

} // namespace

PluginModule::~PluginModule()
{
    if (module)
        FreeLibrary(module);
}

void PluginFolder::Clear()
{
    modules.clear();
    keys.clear();
    children.clear();
}

std::string PluginFolder::LastComponent() const
{
    // No "/" means the whole name, e.g. "Tone" for "Tone", and "Tone" for "Color/Tone".
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsPluginFileName(const char* name)
{
    const size_t length = std::strlen(name);
    // E.g. "Blur.QLI": length 8, and the last four characters match ".qli" ignoring case. Names
    // shorter than 4 never match.
    return length >= 4 && ::strcasecmp(name + length - 4, ".qli") == 0;
}

std::string PluginRootPath()
{
    if (!g_pluginRoot.empty())
        return g_pluginRoot;
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, sizeof path);
    std::string folder = path;
    // With no '/', rfind gives npos, and npos + 1 wraps to 0; everything is erased, leaving just
    // "plugins/".
    folder.erase(folder.rfind('/') + 1);
    return folder + "plugins/";
}

void SetPluginRootPath(const std::string& path)
{
    g_pluginRoot = path;
    // The trailing '/' lets callers append file names; an empty path restores the default.
    if (!g_pluginRoot.empty() && g_pluginRoot.back() != '/')
        g_pluginRoot += '/';
}

HRESULT LoadPlugin(PluginModule& holder, const char* path, std::string* reason)
{
    // From here holder owns the module, so it is freed when holder is, even after a later failure.
    holder.module = LoadLibraryA(path);
    if (!holder.module) {
        if (reason)
            *reason = qlwin::LoadFailure();
        return E_FAIL;
    }
    holder.entry = reinterpret_cast<PluginEntryFunction>(GetProcAddress(holder.module, "PluginEntry"));
    if (!holder.entry) {
        if (reason)
            *reason = "it is no Quillo plug-in (it has no PluginEntry)";
        return E_FAIL;
    }
    // The query's result is unchecked: if the plug-in writes no kind, it stays -1 and is neither a
    // paint tool nor an effect.
    holder.entry(kPluginQueryKind, nullptr, &holder.kind);
    return 0;
}

std::unique_ptr<PluginModule> LoadEffectPlugin(const char* path, std::string* reason)
{
    auto plugin = std::make_unique<PluginModule>();
    // A file that loads but is no effect returns nullptr with reason untouched. That lets the scan
    // tell it from a failed load.
    if (LoadPlugin(*plugin, path, reason) != 0 || plugin->kind != kPluginKindEffect)
        return nullptr;
    plugin->record = std::make_unique<EffectRecord>();
    EffectRecord& record = *plugin->record;
    // Zeroed so every field the plug-in leaves alone is 0; the host's version, charset and module
    // handle are then set for it to read.
    std::memset(&record, 0, sizeof record);
    record.version = kPluginVersion;
    record.charset = kPluginCharset;
    record.module = plugin->module;
    if (plugin->entry(kPluginFillRecord, &record, nullptr) != 0)
        return nullptr;
    TerminateTexts(record);
    return plugin;
}

int LoadAllPlugins(HWND splash)
{
    ShowStatus(splash, "Loding plugins ...");
    // Each full load rebuilds the list.
    thePluginTable.skipped.clear();
    const std::string root = PluginRootPath();
    WIN32_FIND_DATA data;
    FindHandle find{FindFirstFile((root + "*.qli").c_str(), &data)};
    // The effect tree is scanned even without a top-level plug-in file.
    for (BOOL more = find.handle != INVALID_HANDLE_VALUE; more; more = FindNextFile(find.handle, &data)) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        auto plugin = std::make_unique<PluginModule>();
        const std::string path = root + data.cFileName;
        std::string reason;
        if (LoadPlugin(*plugin, path.c_str(), &reason) != 0) {
            NoteSkipped(path, reason);
            continue;
        }
        // Non-paint-tools are dropped and unloaded here. The root scan below loads the effect
        // files again.
        if (plugin->kind != kPluginKindPaintTool)
            continue;
        thePluginTable.paintTools.push_back(std::move(plugin));
        ShowStatus(splash, data.cFileName);
    }
    // Its returned key is not kept.
    ScanPluginFolder(thePluginTable.root, "", splash, kFirstPluginKey);
    ShowStatus(splash, "");
    return 0;
}

int ScanPluginFolder(PluginFolder& folder, const std::string& name, HWND splash, int nextKey)
{
    folder.name = name;
    // Clear leaves name, set just above, in place.
    folder.Clear();
    const std::string path = PluginRootPath() + (name.empty() ? "" : name + "/");
    WIN32_FIND_DATA data;
    FindHandle find{FindFirstFile((path + "*.*").c_str(), &data)};
    if (find.handle == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Skips "." and "..", and every folder whose name begins with a dot.
            if (data.cFileName[0] == '.')
                continue;
            auto child = std::make_unique<PluginFolder>();
            // The child is numbered from nextKey on. It is kept, and the counter advanced, only
            // when something below it is an effect; otherwise its keys go to the next entry.
            const int next = ScanPluginFolder(*child, name.empty() ? data.cFileName : name + "/" + data.cFileName,
                                              splash, nextKey);
            if (next != 0 && CountPlugins(*child) > 0) {
                folder.children.push_back(std::move(child));
                nextKey = next;
            }
        } else if (IsPluginFileName(data.cFileName)) {
            std::string reason;
            auto plugin = LoadEffectPlugin((path + data.cFileName).c_str(), &reason);
            // A loaded file that is no effect leaves reason empty and is not listed.
            if (!reason.empty())
                NoteSkipped(path + data.cFileName, reason);
            if (!plugin)
                continue;
            folder.modules.push_back(std::move(plugin));
            folder.keys.push_back(nextKey++);
            ShowStatus(splash, data.cFileName);
        }
    } while (FindNextFile(find.handle, &data));
    // Keys stay where they are, so they run ascending in name order.
    std::stable_sort(folder.modules.begin(), folder.modules.end(),
                     [](const auto& a, const auto& b) { return std::strcmp(a->record->name, b->record->name) < 0; });
    // E.g. called with 2000 for a folder holding two effects and a sub-folder holding three, it
    // returns 2005.
    return nextKey;
}

void UnloadAllPlugins()
{
    thePluginTable.paintTools.clear();
    thePluginTable.root.Clear();
}

std::string SkippedPluginsText()
{
    const auto& skipped = thePluginTable.skipped;
    if (skipped.empty())
        return {};
    std::string text = skipped.size() == 1 ? "This plug-in file could not be loaded and was skipped:\n"
                                           : "These plug-in files could not be loaded and were skipped:\n";
    for (const SkippedPlugin& s : skipped)
        text += "\n" + s.path + ": " + s.reason + ".";
    return text;
}

int CountPlugins(const PluginFolder& folder)
{
    int count = static_cast<int>(folder.modules.size());
    for (const auto& child : folder.children)
        count += CountPlugins(*child);
    return count;
}

PluginModule* FindPluginByKey(const PluginFolder& folder, int key)
{
    // Keys and modules match by index. Depth-first search: this folder's keys, then each child in
    // order; the first match wins.
    for (size_t i = 0; i < folder.keys.size(); ++i)
        if (folder.keys[i] == key)
            return folder.modules[i].get();
    for (const auto& child : folder.children)
        if (PluginModule* found = FindPluginByKey(*child, key))
            return found;
    return nullptr;
}
