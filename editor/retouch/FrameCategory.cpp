/*
 * Builds a tree of frame-template folders under the program folder's "Frame" directory. Scan lists
 * one folder, makes a child node per subfolder recursively, and loads each ".frm" file into a
 * FrameTemplate. Files that fail to read are recorded as damaged. A node's m_children begins with
 * its parent as an "up" entry when it has one; Clear, FindChild and DamagedTemplates skip that
 * entry, so it is neither deleted nor searched. The free functions save, delete, move, or create
 * and remove folders, and several then Clear and Scan the category, which replaces all its nodes
 * and templates.
 */
#include "editor/retouch/FrameCategory.h"

#include "platform/win/FileOps.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Case-insensitive, and a name needs at least one character before ".frm".
bool EndsWithFrm(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".frm") == 0;
}

}  // namespace

FrameCategory::FrameCategory(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

FrameCategory::FrameCategory(std::string programFolder, std::string relativePath, FrameCategory* parent)
    : m_programFolder(std::move(programFolder)), m_relativePath(std::move(relativePath)), m_parent(parent)
{
}

FrameCategory::~FrameCategory()
{
    Clear();
}

// Child paths begin with "/", the root's is empty. Example: relative path "/Wood" gives
// programFolder + "Frame/Wood/".
std::string FrameCategory::Folder() const
{
    return m_programFolder + "Frame" + m_relativePath + "/";
}

// Appends to the lists, so callers Clear first. A listing error ends the scan quietly and keeps
// what was found. Folders starting with '.' are skipped, and templates end up sorted by name.
void FrameCategory::Scan()
{
    const std::string folder = Folder();
    std::vector<std::string> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Links to folders are not followed, so a loop cannot recurse.
        if (it->symlink_status(ec).type() == fs::file_type::directory) {
            if (name[0] != '.')
                folders.push_back(name);
        } else if (EndsWithFrm(name) && it->is_regular_file(ec)) {
            files.push_back(name);
        }
    }
    // The listing has no order of its own here; folders go by name.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    if (m_parent)
        m_children.push_back(m_parent);
    for (const std::string& name : folders) {
        auto* child = new FrameCategory(m_programFolder, m_relativePath + "/" + name, this);
        child->Scan();
        m_children.push_back(child);
    }
    for (const std::string& name : files) {
        auto* frame = new FrameTemplate;
        if (frame->Read((folder + name).c_str())) {
            m_templates.push_back(frame);
        } else {
            m_damaged.push_back(folder + name);
            delete frame;
        }
    }
    SortTemplates();
}

// Deletes the owned children and templates, but not the parent entry, which belongs to the node
// above.
void FrameCategory::Clear()
{
    for (FrameCategory* child : m_children)
        if (child != m_parent)
            delete child;
    m_children.clear();
    for (FrameTemplate* frame : m_templates)
        delete frame;
    m_templates.clear();
    m_damaged.clear();
}

// A template with no path is new and is written into this folder under its name.
int FrameCategory::Save(FrameTemplate* frame) const
{
    if (frame->m_path.empty())
        return frame->Write((Folder() + frame->m_info.name + ".frm").c_str());
    return frame->Write(frame->m_path.c_str());
}

int FrameCategory::HasChild(const char* text) const
{
    if (text[0] && text[1] == '.')
        return 1;
    return FindChild(text) != nullptr;
}

// A text whose second character is '.' means the up entry. Otherwise the match is against each
// child's full relative path, ignoring case.
FrameCategory* FrameCategory::FindChild(const char* text) const
{
    if (text[0] && text[1] == '.')
        return m_parent;
    for (FrameCategory* child : m_children)
        if (child != m_parent && strcasecmp(child->m_relativePath.c_str(), text) == 0)
            return child;
    return nullptr;
}

// Byte-wise and case-sensitive, unlike the folders' case-insensitive order.
void FrameCategory::SortTemplates()
{
    std::sort(m_templates.begin(), m_templates.end(), [](const FrameTemplate* a, const FrameTemplate* b) {
        return std::strcmp(a->m_info.name, b->m_info.name) < 0;
    });
}

// Depth-first: this folder's damaged paths come before each subfolder's.
std::vector<std::string> DamagedTemplates(const FrameCategory& category)
{
    std::vector<std::string> damaged = category.m_damaged;
    for (const FrameCategory* child : category.m_children)
        if (!category.IsUpEntry(child)) {
            const std::vector<std::string> below = DamagedTemplates(*child);
            damaged.insert(damaged.end(), below.begin(), below.end());
        }
    return damaged;
}

// Takes ownership of frame and deletes it when the write fails, so the caller must not use it
// afterwards.
int AddTemplate(FrameCategory& category, FrameTemplate* frame)
{
    // A template whose file was not written is not listed.
    if (!category.Save(frame)) {
        delete frame;
        return 0;
    }
    category.m_templates.push_back(frame);
    return 1;
}

int ChangeTemplate(FrameCategory& category, FrameTemplate& frame, const FrameTemplate& edited)
{
    // Editing never renames.
    FrameTemplate changed;
    changed.CopyFrom(edited);
    std::memcpy(changed.m_info.name, frame.m_info.name, sizeof changed.m_info.name);
    changed.m_path = frame.m_path;
    // The listed template stays as its file is when the write fails.
    if (!category.Save(&changed))
        return 0;
    frame.CopyFrom(changed);
    return 1;
}

// The file is removed first; if that fails the list is unchanged. On success the frame pointer is
// freed.
int DeleteTemplate(FrameCategory& category, FrameTemplate* frame)
{
    if (!frame->Delete())
        return 0;
    auto& list = category.m_templates;
    list.erase(std::remove(list.begin(), list.end(), frame), list.end());
    delete frame;
    return 1;
}

int RenameTemplate(FrameTemplate& frame, const char* newName)
{
    return frame.Rename(newName);
}

// The file keeps its name. The rescan replaces every node and template of this category, so frame
// and the old child pointers are invalid afterwards.
int MoveTemplate(FrameCategory& category, FrameTemplate* frame, const FrameCategory& target)
{
    const fs::path from = frame->m_path;
    const std::string to = target.Folder() + from.stem().string() + ".frm";
    if (!MoveFile(frame->m_path.c_str(), to.c_str()))
        return 0;
    category.Clear();
    category.Scan();
    return 1;
}

int NewSubFolder(FrameCategory& category, const char* name)
{
    if (!CreateDirectory((category.Folder() + name).c_str(), nullptr))
        return 0;
    category.Clear();
    category.Scan();
    return 1;
}

// The up entry is never removed. Only an empty folder can go, and only the not-empty failure is
// reported to the user.
int DeleteSubFolder(FrameCategory& category, FrameCategory* child)
{
    if (!child || category.IsUpEntry(child))
        return 0;
    if (!RemoveDirectory((child->m_programFolder + "Frame" + child->m_relativePath).c_str())) {
        if (GetLastError() == ERROR_DIR_NOT_EMPTY)
            ReportFrameMessage("Can not delete folder, not empty.");
        return 0;
    }
    category.Clear();
    category.Scan();
    return 1;
}
