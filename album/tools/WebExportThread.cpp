/*
 * Turns the folder tree chosen in the wizard into an HTML gallery under "<destination>/Web/".
 * ScanWebExportTree builds the WebExportFolder tree from disk; WebExportThread then runs a
 * WebExporter, which checks the output folder and templates, walks the tree depth first writing
 * one index.htm per exported folder, and for each folder makes thumbnails, small pictures,
 * optional copies and photo pages on a pool of threads. The worker and the UI share
 * WebExportSettings: cancel is polled between photos, progress and the done signal go through
 * notify, and messages collect under a lock until TakeMessages. Files that fail are gathered and
 * reported in one message at the end.
 */
#include "album/tools/WebExportThread.h"

#include "album/shell/ShownExif.h"
#include "album/tools/FailureText.h"
#include "album/tools/HtmlTemplate.h"
#include "album/tools/WebExportText.h"
#include "algorithms/SharpenLuma.h"
#include "editor/shell/ExifInfo.h"
#include "editor/shell/ExifUpright.h"
#include "imagecore/ParallelFor.h"
#include "imagecore/QLImage.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <tuple>

namespace shelf {

namespace fs = std::filesystem;

// ---- the settings block and the folder tree ----

std::string WebExportFolder::SourceSubPath() const
{
    // The root has no parent and adds nothing, so a child of the root gives "a/" and its child
    // "a/b/"; appended to sourceRoot this is the folder on disk.
    return parent ? parent->SourceSubPath() + sourceName : std::string();
}

// The same walk over the escaped, made-unique names gives the folder's path below "Web/"; the
// root's own outputName never enters it.
std::string WebExportFolder::OutputSubPath() const
{
    return parent ? parent->OutputSubPath() + outputName + "/" : std::string();
}

// sourceName carries a trailing "/", so the listed entry gets one before the comparison; letter
// case is ignored.
WebExportFolder* WebExportFolder::FindChild(const std::string& entry) const
{
    for (const auto& child : children)
        if (SameNoCase(child->sourceName, entry + "/"))
            return child.get();
    return nullptr;
}

// Follows sameAsParent upward until a folder that uses its own text; the root, having no parent,
// always uses its own.
std::string WebExportFolder::ExportDescription() const
{
    return sameAsParent && parent ? parent->ExportDescription() : description;
}

void WebExportSettings::AddMessage(std::string text)
{
    std::lock_guard lock(m_messageLock);
    m_messages.push_back(std::move(text));
}

// The list is swapped out under the same lock AddMessage takes, so the UI gets each message once
// while the worker may keep adding.
std::vector<std::string> WebExportSettings::TakeMessages()
{
    std::lock_guard lock(m_messageLock);
    return std::exchange(m_messages, {});
}

// An error opening or stepping the folder ends the loop and returns what was gathered; an entry
// whose own status cannot be read is skipped. Both lists are sorted byte-wise, which fixes the
// order of table cells and of the prev/next chain.
WebFolderListing ListWebFolder(const std::string& folder)
{
    WebFolderListing listing;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        std::error_code statError;
        // symlink_status looks at the entry itself, so a link to a folder is not taken as a folder
        // here.
        const fs::file_status own = it->symlink_status(statError);
        if (statError)
            continue;
        if (fs::is_directory(own)) {
            listing.folders.push_back(name);
            continue;
        }
        // A link to a folder is never followed; one to a file is a file.
        if (fs::is_symlink(own) && fs::is_directory(it->status(statError)))
            continue;
        listing.files.push_back(name);
    }
    std::sort(listing.folders.begin(), listing.folders.end());
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}

namespace {

// "name" or "name_2", "name_3"... so that no two siblings share one.
std::string UniqueName(const std::string& stem, const std::string& extension, std::set<std::string>& used)
{
    // used holds every name taken so far in one folder and insert fails on a repeat: stems "a",
    // "a", "a" give "a", "a_2", "a_3". The extension is added after the check, so "a.jpg" and
    // "a.png" become "a.jpg" and "a_2.png" and their page and thumbnail names stay apart.
    std::string name = stem;
    for (int n = 2; !used.insert(name).second; ++n)
        name = stem + "_" + std::to_string(n);
    return name + extension;
}

// folders counts every node made so far across the whole scan, the root counting as 1, so the
// kMaxWebFolders cap holds for the tree, not per folder; recursion is depth first, so deep
// branches listed first use up the cap.
void ScanFolder(WebExportFolder& node, const std::string& path, int& folders, int* total)
{
    const WebFolderListing listing = ListWebFolder(path);
    std::set<std::string> used;
    for (const std::string& name : listing.folders) {
        // Hidden folders and any folder named Web (case ignored) are skipped; with the wizard's
        // default destination equal to the source, the gallery's own output lands in "Web" there
        // and would otherwise be scanned as photos.
        if (name.empty() || name[0] == '.' || SameNoCase(name, "Web") || folders >= kMaxWebFolders)
            continue;
        ++folders;
        auto child = std::make_unique<WebExportFolder>();
        child->title = name;
        child->sourceName = name + "/";
        child->outputName = UniqueName(EscapeWebName(name), "", used);
        child->parent = &node;
        node.children.push_back(std::move(child));
        ScanFolder(*node.children.back(), path + name + "/", folders, total);
    }
    for (const std::string& name : listing.files)
        if (CQLImageCodec::GetFileType((path + name).c_str()) != QL_FILE_UNKNOWN) {
            ++node.photoCount;
            if (total)
                ++*total;
        }
    // A folder with nothing below it starts unchecked; one whose children are all empty still has
    // children and stays checked.
    if (node.photoCount == 0 && node.children.empty())
        node.exportFlag = 0;
}

} // namespace

std::unique_ptr<WebExportFolder> ScanWebExportTree(const std::string& folder, int* total)
{
    // Trailing slashes are trimmed but a lone "/" is kept: "/photos/trip//" gives path
    // "/photos/trip/" and title "trip".
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string path = trimmed + "/";
    const std::size_t slash = trimmed.rfind('/');
    auto root = std::make_unique<WebExportFolder>();
    root->title = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    root->sourceName = root->title + "/";
    root->outputName = EscapeWebName(root->title);
    int folders = 1;
    ScanFolder(*root, path, folders, total);
    return root;
}

// ---- the export ----

namespace {

constexpr int kSmallSide = 640;
constexpr int kThumbQuality = 85, kSmallQuality = 75, kDpi = 72;
constexpr const char* kResources[] = {"folder.gif", "prev.gif", "next.gif"};
constexpr const char* kCannotSave = "Can not save file!";

// One record per listed file: BuildTable sets the names, ProcessPhoto fills state, EXIF and side
// file on a worker thread, and WritePages reads it afterwards.
struct WebPhoto {
    std::string listed;     // its path in the folder
    std::string source;     // the file the photo is read from (a link's target)
    std::string fileName;   // its name in the folder
    std::string outputName; // escaped, made unique in the folder
    std::string thumbName, pageName, smallName;
    ExifFields exif{};
    int exifValid = 0;
    double shownSeconds = 0; // the photo's own shutter, as the album shows it
    SideFile side;
    int sideErrorLine = 0;
    int state = 0; // 0 made now, 1 unchanged, -1 unchanged but its page rewritten
    bool made = true; // false: a file of its own could not be made
};

// "path: reason" of a file that could not be made.
std::string Failure(const std::string& path, const std::string& reason)
{
    return path + ": " + reason;
}

// A copy that appears whole or not at all, streamed through a temporary
// file beside the target. Empty, or the failure.
std::string CopyWhole(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Failure(from, SystemErrorText(errno));
    // errno is cleared so the value captured after the write belongs to this copy; it is saved
    // before close, which could change it.
    errno = 0;
    const bool ok = qlwin::WriteReplacing(to, [in](int fd, const std::string&) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            // read returning 0 is end of file and ends the copy successfully; a failed read or an
            // incomplete write fails it.
            if (got == 0)
                return true;
            if (got < 0 || !qlwin::WriteAllTo(fd, buffer, static_cast<std::size_t>(got)))
                return false;
        }
    });
    const int error = errno;
    ::close(in);
    return ok ? std::string() : Failure(to, WriteFailureText(error, "the copy failed"));
}

// The UTC date of a file time as one comparable number.
int DateKey(const FILETIME& time)
{
    // FILETIME counts 100 ns ticks from 1601; dividing by 10^7 gives seconds and subtracting
    // 11644473600 moves them to the Unix epoch for gmtime_r. year*10000 + month*100 + day then
    // orders like the date itself.
    const unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const auto seconds = static_cast<std::time_t>(ticks / 10000000ULL) - static_cast<std::time_t>(11644473600LL);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::string RootDir(int depth)
{
    // Depth 2 gives "../../", the way from a folder's pages back to Web/, where the shared gifs
    // lie.
    std::string dir;
    for (int i = 0; i < depth; ++i)
        dir += "../";
    return dir;
}

void ScaleToLongSide(int width, int height, int side, int& outWidth, int& outHeight)
{
    // The long side becomes side and the other keeps the ratio, computed in 64 bits: 4000x3000 at
    // 128 gives 128x96, 3000x4000 at 640 gives 480x640. A side that rounds to 0, as 10000x5 at
    // 128, is raised to 1.
    if (width >= height) {
        outWidth = side;
        outHeight = static_cast<int>(static_cast<long long>(height) * side / width);
    } else {
        outHeight = side;
        outWidth = static_cast<int>(static_cast<long long>(width) * side / height);
    }
    outWidth = std::max(outWidth, 1);
    outHeight = std::max(outHeight, 1);
}

// An unchanged photo next to one made now gets its page rewritten, its
// links then leading to that photo's new page or past it.
void MarkNeighbours(std::vector<WebPhoto>& photos)
{
    // For i = 0, i - 1 wraps to the largest size_t and fails the bounds test. States 1,0,1,1
    // become -1,0,-1,1. A photo that failed keeps state 0, so running this before such photos are
    // removed also redoes its neighbours' links.
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (photos[i].state == 0)
            for (std::size_t j : {i - 1, i + 1})
                if (j < photos.size() && photos[j].state == 1)
                    photos[j].state = -1;
}

// One per export, run on the worker thread. m_index and m_page are reused for every folder and
// every page, so their values are set right before each Write.
class WebExporter {
public:
    explicit WebExporter(WebExportSettings& settings) : m_s(settings) {}
    void Run();

private:
    bool Prepare();
    bool ExportNode(const WebExportFolder& node, int depth);
    std::string BuildTable(const WebExportFolder& node, int depth, const std::string& source,
                           const std::string& output);
    // Empty, or what could not be made and why.
    std::string MakeImages(CQLImageCodec& codec, const WebPhoto& photo, const std::string& output) const;
    void Failed(std::string failure);
    void ProcessPhoto(WebPhoto& photo, const std::string& output);
    void WritePages(const std::vector<WebPhoto>& photos, int depth, const std::string& output);
    void Progress();
    bool Cancelled() const { return m_s.cancel.load() != 0; }
    template <class Fn> void ForEachPhoto(std::size_t count, Fn&& fn);

    WebExportSettings& m_s;
    HtmlTemplate m_index, m_page;
    std::string m_outRoot;
    std::mutex m_progressLock;
    int m_counter = 0;
    std::vector<std::string> m_failures; // under m_progressLock
};

void WebExporter::Run()
{
    if (!Prepare())
        return;
    m_counter = 0;
    char perLine[32];
    std::snprintf(perLine, sizeof perLine, "\"%d\"", m_s.perLine);
    m_index.SetValue("PERLINE", perLine);
    m_index.SetValue("EMAIL", HtmlText(m_s.email));
    m_index.SetValue("COPYRIGHT", HtmlText(m_s.copyright));
    if (m_s.root)
        ExportNode(*m_s.root, 0);
    if (m_failures.empty())
        return;
    // Workers append in any order; sorting makes the report stable. With 25 failures, 20 are
    // listed and "... and 5 more" follows.
    std::sort(m_failures.begin(), m_failures.end());
    // One message for every file that is missing from the gallery.
    constexpr std::size_t kShown = 20;
    std::string text = "The gallery is not complete: these files could not be made.";
    for (std::size_t i = 0; i < m_failures.size() && i < kShown; ++i)
        text += "\n" + m_failures[i];
    if (m_failures.size() > kShown)
        text += "\n... and " + std::to_string(m_failures.size() - kShown) + " more";
    m_s.AddMessage(text);
}

void WebExporter::Failed(std::string failure)
{
    std::lock_guard lock(m_progressLock);
    m_failures.push_back(std::move(failure));
}

// Checks creation, being a folder and writability of destination/Web/ in turn, each only when the
// previous passed; then copies the three gifs and reads both templates, stopping at the first
// failure. Each failure posts one message and returns false, so Run writes nothing.
bool WebExporter::Prepare()
{
    m_outRoot = m_s.destination;
    if (m_outRoot.empty() || m_outRoot.back() != '/')
        m_outRoot += '/';
    m_outRoot += "Web/";
    std::error_code error;
    fs::create_directories(m_outRoot, error);
    std::string reason = error ? error.message() : std::string();
    if (reason.empty() && !fs::is_directory(m_outRoot, error))
        reason = SystemErrorText(ENOTDIR);
    if (reason.empty() && ::access(m_outRoot.c_str(), W_OK) != 0)
        reason = SystemErrorText(errno);
    if (!reason.empty()) {
        // Not a missing template: say which folder cannot be written.
        m_s.AddMessage(std::string(kCannotSave) + "\n" + Failure(m_outRoot, reason));
        return false;
    }
    std::string failure;
    for (const char* name : kResources)
        if (failure.empty())
            failure = CopyWhole(m_s.resourceFolder + name, m_outRoot + name);
    for (auto [page, path] : {std::pair{&m_index, &m_s.indexTemplate}, std::pair{&m_page, &m_s.pageTemplate}}) {
        // A set errno after Read means the file could not be read; none means the template text
        // itself was refused.
        errno = 0;
        if (failure.empty() && !page->Read(path->c_str()))
            failure = Failure(*path, errno ? SystemErrorText(errno) : "a token name is longer than 31 characters");
    }
    if (!failure.empty()) {
        m_s.AddMessage("Miss files or bad template format\n" + failure);
        return false;
    }
    if (m_index.Find("TABLE") < 0) {
        m_s.AddMessage("Can not find '$TABLE$' in index template file.");
        return false;
    }
    if (m_page.Find("IMAGE") < 0) {
        m_s.AddMessage("Can not find '$IMAGE$' in page template file.");
        return false;
    }
    return true;
}

// Returns false only on cancel or an index that could not be written, and that stops the whole
// walk. Unchecked folders are skipped with everything below them. The index values are set and
// written before recursing because the children reuse m_index.
bool WebExporter::ExportNode(const WebExportFolder& node, int depth)
{
    if (!node.exportFlag)
        return true;
    const std::string output = m_outRoot + node.OutputSubPath();
    // The mkdir result is not checked: an existing folder is fine, and one that cannot be made
    // surfaces as files that cannot be written into it.
    if (depth > 0)
        ::mkdir(output.c_str(), 0777);
    const std::string source = m_s.sourceRoot + node.SourceSubPath();
    const std::string rootDir = RootDir(depth);
    const std::string table = BuildTable(node, depth, source, output);
    m_index.SetValue("ROOTDIR", rootDir);
    m_index.SetValue("TITTLE", HtmlText(node.title));
    m_index.SetValue("DESCRIPTION", HtmlText(node.ExportDescription()));
    m_index.SetValue("TABLE", table);
    if (Cancelled())
        return false;
    errno = 0;
    if (!m_index.Write((output + "index.htm").c_str())) {
        m_s.AddMessage(std::string(kCannotSave) + "\n" +
                       Failure(output + "index.htm", WriteFailureText(errno, "bad template format")));
        return false;
    }
    if (depth == 0)
        m_s.rootWritten = 1;
    // Children are visited in the sorted disk listing, the same order as their table cells.
    for (const std::string& name : ListWebFolder(source).folders) {
        if (name.empty() || name[0] == '.')
            continue;
        // A folder made after the wizard's scan has no node: left out.
        if (const WebExportFolder* child = node.FindChild(name); child && !ExportNode(*child, depth + 1))
            return false;
    }
    return true;
}

// One cell of the table, with the row opened and closed around it.
void AddCell(std::string& table, int& column, int perLine, const std::string& cell)
{
    // With perLine 4, cells 1 to 4 share a row and the 5th opens the next; the ".." cell counts as
    // one.
    if (column == 0)
        table += "\n<tr>";
    table += cell;
    if (++column >= perLine) {
        table += "\n</tr>";
        column = 0;
    }
}

// Besides returning the table HTML, makes every photo's files and writes its pages; returns empty
// on cancel, which ExportNode then sees through Cancelled.
std::string WebExporter::BuildTable(const WebExportFolder& node, int depth, const std::string& source,
                                    const std::string& output)
{
    const std::string rootDir = RootDir(depth);
    std::string table;
    int column = 0;
    // Subfolder pages start with a ".." cell; the gif path uses rootDir because the gifs lie only
    // in Web/.
    if (depth > 0)
        AddCell(table, column, m_s.perLine,
                "\n<td align=\"center\">\n<a href=\"../index.htm\" ><img src=\"" + rootDir +
                    "folder.gif\" border=\"0\"><br>..</a>\n</td>");
    const WebFolderListing listing = ListWebFolder(source);
    for (const std::string& name : listing.folders) {
        if (name.empty() || name[0] == '.')
            continue;
        const WebExportFolder* child = node.FindChild(name);
        if (!child || !child->exportFlag)
            continue; // only exported folders have an index to link to
        AddCell(table, column, m_s.perLine,
                "\n<td align=\"center\">\n<a href=\"" + UrlName(child->outputName) + "/index.htm\" ><img src=\"" +
                    rootDir + "folder.gif\" border=\"0\"><br><font size=\"2\">" + HtmlText(CutAtDot(child->title)) +
                    "</font></a>\n</td>");
    }
    std::vector<WebPhoto> photos;
    std::set<std::string> used;
    for (const std::string& name : listing.files) {
        WebPhoto photo;
        photo.fileName = name;
        photo.listed = photo.source = source + name;
        DWORD type = CQLImageCodec::GetFileType(photo.source.c_str());
        if (type == QL_FILE_UNKNOWN)
            continue;
        std::string shown = name;
        if (type == QL_FILE_LINK) {
            CQLLinkFile link;
            // If the link cannot be read, the link's own path stays the source.
            if (link.Read(photo.source.c_str()))
                photo.source = link.GetOrgFile();
            // The page shows the photo, not the link, under the photo's name.
            if (shown.size() > 4 && SameNoCase(shown.substr(shown.size() - 4), CQLLinkFile::kExtension))
                shown.resize(shown.size() - 4);
        }
        const std::string escaped = EscapeWebName(shown);
        const std::size_t dot = escaped.rfind('.');
        const std::string stem = dot == std::string::npos ? escaped : escaped.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : escaped.substr(dot);
        // "IMG_1.jpg" gives stem "IMG_1" and extension ".jpg", so IMG_1_thumb.jpg, IMG_1.htm and
        // IMG_1_small.jpg; a later "IMG_1.png" gets the stem IMG_1_2.
        photo.outputName = UniqueName(stem, extension, used);
        const std::string unique = photo.outputName.substr(0, photo.outputName.size() - extension.size());
        photo.thumbName = unique + "_thumb.jpg";
        photo.pageName = unique + ".htm";
        photo.smallName = unique + "_small.jpg";
        photos.push_back(std::move(photo));
    }
    // Each task touches only its own WebPhoto; shared state goes through Failed and Progress,
    // which lock.
    ForEachPhoto(photos.size(), [&](std::size_t i) { ProcessPhoto(photos[i], output); });
    if (Cancelled())
        return {};
    MarkNeighbours(photos);
    // A photo that could not be made is left out whole: no cell, no page,
    // and the pages beside it lead past it.
    std::erase_if(photos, [](const WebPhoto& photo) { return !photo.made; });
    for (const WebPhoto& photo : photos) {
        if (photo.sideErrorLine) {
            char text[64];
            std::snprintf(text, sizeof text, "Format error at line %d of file :\n ", photo.sideErrorLine);
            // The message names the listed file under the source tree, not a link's target.
            m_s.AddMessage(text + node.SourceSubPath() + photo.fileName + ".txt ");
        }
        // A side-file line TITTLE=... replaces the cell text; otherwise the file name up to its
        // first dot is shown.
        std::string title = photo.side.Value("TITTLE");
        if (title.empty())
            title = CutAtDot(photo.fileName);
        AddCell(table, column, m_s.perLine,
                "\n<td  align=\"center\">\n<a href=\"" + UrlName(photo.pageName) + "\" target=\"_blank\"><img src=\"" +
                    UrlName(photo.thumbName) + "\" border=\"0\"><br><font size=\"2\">" + HtmlText(title) +
                    "</font></a>\n</td>");
    }
    // Pages are written after the erase, so prev/next links skip the photos that were dropped.
    WritePages(photos, depth, output);
    return table;
}

// Runs fn over the photos on a bounded pool of threads, each photo once;
// every thread keeps its own work to itself so the pool is not flooded.
template <class Fn> void WebExporter::ForEachPhoto(std::size_t count, Fn&& fn)
{
    // threads of 0 or less means imagecore::ThreadCount(). With no photos threads becomes 0 and
    // the inline branch returns at once. next hands each index out once; after a cancel the
    // remaining indices are not run.
    std::size_t threads = m_s.threads > 0 ? static_cast<std::size_t>(m_s.threads) : imagecore::ThreadCount();
    threads = std::min(threads, count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count && !Cancelled(); i = next++)
            fn(i);
    };
    if (threads <= 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            imagecore::ScopedSingleThread single;
            work();
        });
    for (auto& thread : pool)
        thread.join();
}

// The picture is loaded once and scaled twice from it: the thumbnail at thumbSize with quality 85,
// the page picture at 640 with quality 75, both sharpened and saved at 72 dpi. A failed load
// leaves the size 0 and is reported against the source; the first failure returns.
std::string WebExporter::MakeImages(CQLImageCodec& codec, const WebPhoto& photo, const std::string& output) const
{
    CQLImage image, scaled;
    UINT w0 = 0, h0 = 0;
    // The pictures carry no orientation tag: their pixels stand upright.
    if (LoadUpright(photo.source.c_str(), image))
        image.GetSize(&w0, &h0);
    const int width = static_cast<int>(w0), height = static_cast<int>(h0);
    if (width <= 0 || height <= 0)
        return Failure(photo.source, ReadFailureText(photo.source));
    for (const auto& [side, name, quality] :
         {std::tuple{m_s.thumbSize, &photo.thumbName, kThumbQuality}, std::tuple{kSmallSide, &photo.smallName, kSmallQuality}}) {
        int w = 0, h = 0;
        ScaleToLongSide(width, height, side, w, h);
        if (!codec.Resample(&image, &scaled, w, h, 1) || !QuickSharpen(&scaled))
            return Failure(output + *name, "not enough memory to scale the photo");
        errno = 0;
        if (!codec.SaveJpegFile((output + *name).c_str(), &scaled, quality, kDpi))
            return Failure(output + *name, WriteFailureText(errno, "the picture could not be encoded"));
    }
    return {};
}

void WebExporter::ProcessPhoto(WebPhoto& photo, const std::string& output)
{
    if (m_s.dateFilter) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The filter date becomes a key like DateKey's; the photo counts as unchanged only when
        // both its last write and creation dates fall before it, and a file whose attributes
        // cannot be read is made.
        const int filter = m_s.date.year * 10000 + m_s.date.month * 100 + m_s.date.day;
        if (GetFileAttributesEx(photo.source.c_str(), GetFileExInfoStandard, &data) &&
            DateKey(data.ftLastWriteTime) < filter && DateKey(data.ftCreationTime) < filter)
            photo.state = 1;
    }
    // With onlyPages the state stays 0, so pages are rewritten without any picture being made.
    if (photo.state == 0 && !m_s.onlyPages) {
        CQLImageCodec codec;
        std::string failure = MakeImages(codec, photo, output);
        if (failure.empty() && m_s.visitorDownload && !Cancelled())
            failure = CopyWhole(photo.source, output + photo.outputName);
        if (!failure.empty()) {
            // A failed photo still counts toward progress and skips EXIF and side file, since it
            // is dropped from the table.
            photo.made = false;
            Failed(std::move(failure));
            Progress();
            return;
        }
    }
    if (Cancelled())
        return;
    // EXIF is read only from JPEG sources, and for unchanged photos too, because a rewritten
    // neighbour page (state -1) needs it.
    if (CQLImageCodec::GetFileType(photo.source.c_str()) == QL_FILE_JPEG) {
        ExifInfo exif;
        photo.exifValid = exif.ReadFromFile(photo.source.c_str());
        if (photo.exifValid) {
            photo.exif = exif.GetFields();
            photo.shownSeconds = ShownExifOf(exif).seconds;
        }
    }
    // The side file sits beside the listed path, so for a link it is read next to the link, not
    // its target.
    photo.sideErrorLine = ReadSideFile(photo.listed + ".txt", photo.side);
    Progress();
}

void WebExporter::Progress()
{
    std::lock_guard lock(m_progressLock);
    ++m_counter;
    // found is never below m_counter, so there is no division by zero and no value over 100: 15 of
    // 30 gives 50. notify runs under the lock, so percentages go out in rising order.
    const int found = std::max(m_s.photosFound, m_counter);
    if (m_s.notify)
        m_s.notify(static_cast<unsigned>(static_cast<long long>(m_counter) * 100 / found));
}

void WebExporter::WritePages(const std::vector<WebPhoto>& photos, int depth, const std::string& output)
{
    const std::string rootDir = RootDir(depth);
    for (std::size_t i = 0; i < photos.size() && !Cancelled(); ++i) {
        const WebPhoto& photo = photos[i];
        // Unchanged photos keep the page they already have.
        if (photo.state == 1)
            continue;
        // Clearing drops the previous photo's values, so a first photo gets no PREVLINK and a
        // photo without EXIF no old aperture.
        m_page.ClearValues();
        m_page.SetValue("EMAIL", HtmlText(m_s.email));
        m_page.SetValue("COPYRIGHT", HtmlText(m_s.copyright));
        m_page.SetValue("ROOTDIR", rootDir);
        m_page.SetValue("TITTLE", HtmlText(photo.outputName));
        const std::string small = UrlName(photo.smallName);
        m_page.SetValue("IMAGE", m_s.visitorDownload ? "<a href=\"" + UrlName(photo.outputName) + "\"><img src=\"" +
                                                           small + "\" border=\"0\"></a>"
                                                     : "<img src=\"" + small + "\">");
        m_page.SetValue("THUMBNAIL", UrlName(photo.thumbName));
        m_page.SetValue("FILENAME", HtmlText(photo.outputName));
        if (photo.exifValid) {
            m_page.SetValue("APERTURE", ApertureText(photo.exif));
            m_page.SetValue("SHUTTER", ShutterText(photo.shownSeconds));
            m_page.SetValue("ISO", IsoText(photo.exif));
            m_page.SetValue("EV", EvText(photo.exif));
            m_page.SetValue("TIME", HtmlText(TimeText(photo.exif)));
            // model is a fixed-size array that may lack a terminating NUL; strnlen stops at its
            // size.
            m_page.SetValue("CAMERA", HtmlText(std::string(photo.exif.model, strnlen(photo.exif.model, sizeof photo.exif.model))));
        }
        if (i > 0)
            m_page.SetValue("PREVLINK", "<a href=\"" + UrlName(photos[i - 1].pageName) + "\"><img src=\"" + rootDir +
                                            "prev.gif\" border=\"0\"></a>");
        if (i + 1 < photos.size())
            m_page.SetValue("NEXTLINK", "<a href=\"" + UrlName(photos[i + 1].pageName) + "\"><img src=\"" + rootDir +
                                            "next.gif\" border=\"0\"></a>");
        // Side-file keys fill only tokens the template holds and come last, so a TITTLE line
        // replaces the page title.
        for (const auto& [key, value] : photo.side.pairs)
            if (m_page.Find(key.c_str()) >= 0)
                m_page.SetValue(key.c_str(), HtmlText(value));
        errno = 0;
        // A page that cannot be written joins the final report and the loop goes on.
        if (!m_page.Write((output + photo.pageName).c_str()))
            Failed(Failure(output + photo.pageName, WriteFailureText(errno, "bad template format")));
    }
}

} // namespace

int WebExportThread(WebExportSettings& settings)
{
    // rootWritten is reset so page 4 offers the result only when this run wrote the top index; the
    // done notice is sent after running is cleared, whatever Run's outcome.
    settings.running = 1;
    settings.rootWritten = 0;
    WebExporter(settings).Run();
    settings.running = 0;
    if (settings.notify)
        settings.notify(kWebExportDone);
    return 0;
}

} // namespace shelf
