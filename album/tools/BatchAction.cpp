/*
 * Builds the table of batch steps that the batch editor offers, each a BatchAction with an id, a
 * name and an owned list of typed parameters. BuildActionTable first scans the program folder for
 * frame templates, color themes and saved JPEG presets, keeping the loaded objects in
 * BatchResources. It joins their names into ";"-separated choice lists for EnumParam. Steps that
 * need such files are added only when at least one was found. Callers then look steps up by id
 * with FindAction and read parameter values by name through Find, Int and Index.
 */
#include "album/tools/BatchAction.h"

#include "editor/retouch/FrameCategory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace shelf {
namespace {

// Cap on the joined frame and theme name lists, counting the ";" after each name.
constexpr size_t kMaxListText = 2048;

// Gives each resize step the same trailing block: an "Advanced" heading, a true/false enlarge
// choice defaulting to index 0 ("true"), and details 90 and sharpen 20 on a 0 to 100 scale.
void AddResizeOptions(BatchAction& a)
{
    a.params.push_back(std::make_unique<HeadingParam>("Advanced"));
    a.params.push_back(std::make_unique<EnumParam>("Enlarge: Keep Edge", "true;false", 0));
    a.params.push_back(std::make_unique<IntParam>("Scale down: Details", 90, 0, 100));
    a.params.push_back(std::make_unique<IntParam>("Scale down: Sharpen", 20, 0, 100));
}

// Appends a step with no parameters and returns a reference to it, so calls can chain
// params.push_back on the new entry.
BatchAction& Add(ActionTable& table, int id, const char* name)
{
    BatchAction& a = table.emplace_back();
    a.id = id;
    a.name = name;
    return a;
}

// "a;b;" of names, at most kMaxListText characters in all.
void AppendItem(std::string& list, const std::string& name)
{
    // A name that would push the list past the cap is dropped, but a later, shorter name may still
    // fit. For example, a list of 2040 characters takes a 7-character name (2040+7+1 = 2048) but
    // then refuses "ab" (2048+2+1).
    if (list.size() + name.size() + 1 <= kMaxListText)
        list += name + ";";
}

// Case-insensitive suffix test, so ".CTH" matches ".cth". The strict ">" means a name that is only
// the extension, such as ".cth", does not match.
bool HasExtension(const std::string& name, const char* ext)
{
    const size_t n = std::strlen(ext);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

// Regular files of folder with the extension, in name order.
std::vector<std::filesystem::path> FilesOf(const std::string& folder, const char* ext)
{
    // A missing or unreadable folder gives an empty list, because the first error code stops the
    // loop and nothing is thrown.
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && HasExtension(it->path().filename().string(), ext))
            out.push_back(it->path());
    // The directory order is left to the filesystem, so sorting fixes the order of the choice
    // lists and with it the meaning of each saved choice index.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Matches names case-insensitively and returns the first hit, or null when no parameter has that
// name.
EffectParam* BatchAction::Find(const char* paramName) const
{
    for (const auto& p : params)
        if (strcasecmp(p->name.c_str(), paramName) == 0)
            return p.get();
    return nullptr;
}

// Gives 0 both when the name is missing and when that parameter is not an IntParam, so 0 cannot
// tell absence from a real value.
int BatchAction::Int(const char* paramName) const
{
    const auto* p = dynamic_cast<const IntParam*>(Find(paramName));
    return p ? p->number : 0;
}

// The selected choice of an EnumParam, with the same 0 fallback as Int.
int BatchAction::Index(const char* paramName) const
{
    const auto* p = dynamic_cast<const EnumParam*>(Find(paramName));
    return p ? p->index : 0;
}

BatchResources::BatchResources() = default;
BatchResources::~BatchResources() = default;

// Rebuilds the table from scratch and refreshes the resources its choice lists come from. Table
// order is the order the dialog lists the steps in, and ids do not follow it: 20 sits between 12
// and 13, and 21 comes before 19. The return value is 1 on every path.
int BuildActionTable(const std::string& programFolder, ActionTable& table, BatchResources& res)
{
    table.clear();
    table.reserve(50);

    std::string frameList;
    // A fresh FrameCategory replaces the old one on each build.
    res.frames = std::make_unique<FrameCategory>(programFolder);
    res.frames->Scan();
    for (const FrameTemplate* t : res.frames->m_templates)
        AppendItem(frameList, std::string(t->m_info.name, strnlen(t->m_info.name, sizeof t->m_info.name)));

    std::string themeList;
    res.themes.clear();
    // Themes that fail to load are skipped, and so are missing from both the theme list and
    // res.themes.
    for (const auto& path : FilesOf(programFolder + "ColorTheme/", ".cth")) {
        ColorTheme theme;
        if (!theme.Load(path.string()))
            continue;
        AppendItem(themeList, theme.Name());
        res.themes.push_back(std::move(theme));
    }

    std::string presetList;
    res.presets.clear();
    res.presetNames.clear();
    for (const auto& path : FilesOf(programFolder + "SaveSet/", ".tsp")) {
        JpegSlimSettings settings;
        // Only presets that load become choices; presetNames stays index-aligned with presets.
        if (!LoadTspFile(path.c_str(), &settings))
            continue;
        const std::string file = path.filename().string();
        res.presets.push_back(settings);
        // Cuts the four characters of ".tsp", so "web.tsp" is listed as "web".
        res.presetNames.push_back(file.substr(0, file.size() - 4));
        presetList += res.presetNames.back() + ";";
    }

    for (auto [id, name] : {std::pair{0, "Rotate left"}, {1, "Rotate right"}, {2, "Flip horizontally"},
                            {3, "Flip vertically"}})
        Add(table, id, name);
    {
        auto& a = Add(table, 4, "Resize by pixel number");
        a.params.push_back(std::make_unique<WideIntParam>("Pixel number", 300000, 5000, 10000000));
        AddResizeOptions(a);
    }
    {
        auto& a = Add(table, 5, "Resize by width");
        a.params.push_back(std::make_unique<WideIntParam>("Width", 640, 16, 5000));
        AddResizeOptions(a);
    }
    {
        auto& a = Add(table, 6, "Resize by long side");
        a.params.push_back(std::make_unique<WideIntParam>("Long side", 640, 16, 5000));
        AddResizeOptions(a);
    }
    {
        auto& a = Add(table, 7, "Resize by width and height");
        a.params.push_back(std::make_unique<WideIntParam>("Width", 640, 16, 5000));
        a.params.push_back(std::make_unique<WideIntParam>("Height", 640, 16, 5000));
        AddResizeOptions(a);
    }
    Add(table, 8, "Auto level");
    Add(table, 9, "Auto contrast");
    Add(table, 10, "Get rid of fog").params.push_back(std::make_unique<IntParam>("Amount", 70, 0, 100));
    Add(table, 11, "Adjust saturation").params.push_back(std::make_unique<IntParam>("Saturation", 0, -127, 128));
    Add(table, 12, "Grayscale");
    {
        auto& a = Add(table, 20, "Blur & Diffuse");
        a.params.push_back(std::make_unique<IntParam>("Radius", 32, 0, 256));
        a.params.push_back(std::make_unique<IntParam>("Opacity", 50, 0, 100));
    }
    Add(table, 13, "Noise reduction").params.push_back(std::make_unique<EnumParam>("Erase color noise", "false;true;", 0));
    {
        auto& a = Add(table, 14, "Digital Beauty");
        a.params.push_back(std::make_unique<IntParam>("Skin Level", 10, 0, 100));
        a.params.push_back(std::make_unique<IntParam>("More Pink", 25, 0, 100));
        a.params.push_back(std::make_unique<IntParam>("Clean Amount", 50, 0, 100));
        a.params.push_back(std::make_unique<IntParam>("Clean Radius", 16, 1, 32));
        a.params.push_back(std::make_unique<EnumParam>("Fake Texture", "false;true", 1));
    }
    {
        auto& a = Add(table, 15, "Quillo Sharpen");
        a.params.push_back(std::make_unique<IntParam>("Amount", 70, 0, 100));
        a.params.push_back(std::make_unique<IntParam>("Radius", 2, 0, 128));
    }
    // The "Add frame" step exists only when the scan found templates.
    if (!res.frames->m_templates.empty())
        Add(table, 16, "Add frame").params.push_back(std::make_unique<EnumParam>("Frame templates", frameList.c_str(), 0));
    if (!res.themes.empty()) {
        auto& a = Add(table, 17, "Color Theme");
        a.params.push_back(std::make_unique<EnumParam>("Color Theme", themeList.c_str(), 0));
        a.params.push_back(std::make_unique<IntParam>("Amount", 100, 0, 100));
    }
    {
        auto& a = Add(table, 18, "Add date");
        a.params.push_back(std::make_unique<EnumParam>("Style", "X-X-X;X/X/X;X X X;", 0));
        a.params.push_back(std::make_unique<EnumParam>("Order", "YMD;MDY;DMY;YM;MY", 1));
        a.params.push_back(std::make_unique<EnumParam>("If No Exif", "Ignore;Use file-create time;", 0));
        a.params.push_back(std::make_unique<EnumParam>("Horizontal", "Left;Center;Right;", 2));
        a.params.push_back(std::make_unique<EnumParam>("Vertical", "Top;Center;Bottom;", 2));
        a.params.push_back(std::make_unique<IntParam>("Size", 3, 1, 12));
        a.params.push_back(std::make_unique<EnumParam>("Color", "Black;White;Red;", 1));
    }
    // Like the frame and theme actions: an empty list would be saved as a
    // value no file can load back.
    if (!res.presets.empty()) {
        auto& a = Add(table, 21, "Save for Web");
        a.params.push_back(std::make_unique<EnumParam>("Jpeg scheme", presetList.c_str(), 0));
        a.params.push_back(std::make_unique<EnumParam>("Ignore following", "Yes", 0));
    }
    {
        auto& a = Add(table, 19, "Save");
        // Save starts out chosen, so a new chain already ends in a saving step.
        a.selected = 1;
        auto format = std::make_unique<EnumParam>("Format", "Jpeg;Tiff;Bmp;", 0);
        const EffectParam* f = format.get();
        a.params.push_back(std::move(format));
        a.params.push_back(std::make_unique<IntParam>("Quality if JPEG", 95, 1, 100));
        a.params.push_back(std::make_unique<EnumParam>("Keep EXIF info", "false;true;", 1));
        a.params.push_back(std::make_unique<EnumParam>("High Quality Color(Large Size)", "false;true;", 1));
        for (int i = 1; i <= 3; ++i)
            a.params[i]->ControlledBy(f, {0});
        a.params.push_back(std::make_unique<EnumParam>("Rename only", "No;Yes;", 0));
    }
    return 1;
}

// Linear search by id, because ids do not match positions in the table. It returns null for an
// unknown id.
BatchAction* FindAction(ActionTable& table, int id)
{
    for (auto& a : table)
        if (a.id == id)
            return &a;
    return nullptr;
}

const BatchAction* FindAction(const ActionTable& table, int id)
{
    for (const auto& a : table)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace shelf
