/*
 * Tests the web gallery export: each run builds WebExportSettings over a scratch album, calls
 * WebExportThread and, once it returns, checks the pages, pictures and copies under the
 * destination's Web folder, the messages taken from the settings, and the progress values the
 * notify callback recorded. The WebExport fixture gives each test an album folder, a resource
 * folder holding three small gif files, and settings that point at the source tree's templates and
 * carry text needing HTML escaping. Count, Decode, Tree and ExpectLinksResolve read the output
 * back. A separate test covers ScanWebExportTree, which builds the folder tree the export walks.
 */
#include "album/shell/tests/ShelfTestSupport.h"
#include "album/tools/WebExportThread.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sys/time.h>

namespace fs = std::filesystem;
using shelftest::ReadBytes;
using shelftest::WriteBytes;

namespace {

const std::string kTemplates = QUILLO_SOURCE_DIR "/assets/webexport/";
// Space, '#', '&' and double quotes all need escaping in links and in HTML.
const std::string kOdd = "a #1 & \"b\".jpg";    // an awkward name
// Exported under the name "Cafc3a9", which the checks below expect.
const std::string kCafe = "Caf\xC3\xA9";         // non-ASCII folder name

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping hits count: Count("aaa",
    // "aa") is 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Decode(const std::string& url)
{
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i)
        if (url[i] == '%' && i + 2 < url.size()) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    return out;
}

// Every file under folder, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).native()] = ReadBytes(entry.path().native());
    return files;
}

class WebExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQLImageCodec::Start();
        m_album = m_scratch.Path() + "album/";
        m_resources = m_scratch.Path() + "webexport/";
        shelftest::MakeFolder(m_album);
        shelftest::MakeFolder(m_resources);
        // The gif files are a few plain bytes each; the export only has to copy them.
        for (const char* name : {"folder.gif", "prev.gif", "next.gif"})
            WriteBytes(m_resources + name, std::string("GIF89a") + name);
    }

    std::string Photo(const std::string& relative)
    {
        return exiftest::SavePhoto(m_album + relative);
    }

    // Settings over the album as the wizard fills them.
    std::unique_ptr<shelf::WebExportSettings> Settings(const std::string& destination)
    {
        auto s = std::make_unique<shelf::WebExportSettings>();
        s->destination = destination;
        s->sourceRoot = m_album;
        s->resourceFolder = m_resources;
        s->indexTemplate = kTemplates + "thumbindex.htm";
        s->pageTemplate = kTemplates + "image.htm";
        s->email = "me@example.org";
        s->copyright = "Copyright <Ann> & Bob.";
        // Scans the album and fills photosFound; the title and description are set on the root
        // afterwards, with characters that have to be escaped.
        s->root = shelf::ScanWebExportTree(m_album, &s->photosFound);
        s->root->title = "My \"album\"";
        s->root->description = "Trip <b>";
        // Each progress value the export posts is recorded in m_posts in order.
        s->notify = [this](unsigned w) { m_posts.push_back(w); };
        return s;
    }

    // Export output goes under the destination's "Web" folder.
    std::string Web(const std::string& relative) const { return m_scratch.Path() + "out/Web/" + relative; }

    shelftest::ScratchFolder m_scratch;
    std::string m_album, m_resources;
    std::vector<unsigned> m_posts;
};

// Every href and src of every page, decoded, names a file that exists.
void ExpectLinksResolve(const std::string& web)
{
    // Captures the quoted value of every href and src attribute.
    const std::regex link("(href|src)=\"([^\"]*)\"");
    int pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(web)) {
        if (entry.path().extension() != ".htm")
            continue;
        ++pages;
        const std::string page = ReadBytes(entry.path().native());
        for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[2];
            // Mail links name no file and are skipped.
            if (target.rfind("mailto:", 0) == 0)
                continue;
            // Each link is decoded and resolved against the folder of the page that holds it.
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / Decode(target)))
                << entry.path() << " links to " << target;
        }
    }
    // Makes sure at least one page was checked.
    EXPECT_GT(pages, 0);
}

} // namespace

TEST_F(WebExport, WritesTheGalleryWithEscapedNamesAndLinks)
{
    using namespace exiftest;
    // Text with a script tag and exposure values that come back formatted: 28/10 as F2.80, 1/250
    // as 1/250s and -7/10 as -0.70Ev.
    JpegWithExif(m_album + kOdd, {Text(272, "<script>alert(1)</script>"), Text(306, "2021:05:06 07:08:09"),
                                  Rational(33434, 1, 250), Rational(33437, 28, 10), Short(34855, 200),
                                  SRational(37380, -7, 10)});
    Photo("my.photo.jpg");
    Photo("sunset.jpg");
    // The side file's keys replace the page's values; TITTLE is the key that gives the title.
    WriteBytes(m_album + "sunset.jpg.txt", "TITTLE=Sunset & <b>\nCAMERA=Old <cam>\n");
    Photo("broken.jpg");
    // The second line has no '=' and is reported as a format error; the photo is still exported.
    WriteBytes(m_album + "broken.jpg.txt", "a=1\nno equals\n");
    WriteBytes(m_album + "notes.xyz", "not a photo");
    shelftest::MakeFolder(m_album + kCafe);
    Photo(kCafe + "/inner.jpg");
    shelftest::MakeFolder(m_album + "empty");
    shelftest::MakeFolder(m_album + ".hidden");
    Photo(".hidden/secret.jpg");

    auto s = Settings(m_scratch.Path() + "out");
    s->visitorDownload = 1;
    // Five photos: the odd name, my.photo, sunset, broken and the one in the Café folder; the
    // hidden folder's photo and notes.xyz are not counted.
    EXPECT_EQ(s->photosFound, 5);
    EXPECT_EQ(s->root->FindChild("empty")->exportFlag, 0);
    shelf::WebExportThread(*s);

    EXPECT_EQ(s->TakeMessages(), (std::vector<std::string>{"Format error at line 2 of file :\n broken.jpg.txt "}));
    ASSERT_FALSE(m_posts.empty());
    EXPECT_EQ(m_posts.back(), shelf::kWebExportDone);
    // Five progress posts in steps of 20 up to 100, then the done value.
    EXPECT_EQ(m_posts, (std::vector<unsigned>{20, 40, 60, 80, 100, 200}));
    EXPECT_EQ(s->running.load(), 0);

    for (const char* file : {"index.htm", "folder.gif", "prev.gif", "next.gif", "a #1 & \"b\"_thumb.jpg",
                             "a #1 & \"b\"_small.jpg", "a #1 & \"b\".htm", "my.photo.htm", "Cafc3a9/index.htm",
                             "Cafc3a9/inner.htm", "Cafc3a9/inner_small.jpg"})
        EXPECT_TRUE(fs::exists(Web(file))) << file;
    EXPECT_FALSE(fs::exists(Web("empty"))) << "an empty folder is not exported";
    EXPECT_FALSE(fs::exists(Web(".hidden")));
    EXPECT_EQ(ReadBytes(Web(kOdd)), ReadBytes(m_album + kOdd)) << "the visitor copy";
    CQLImage thumb;
    CQLImageCodec codec;
    ASSERT_TRUE(codec.LoadFile(Web("sunset_thumb.jpg").c_str(), &thumb));
    UINT width = 0, height = 0;
    thumb.GetSize(&width, &height);
    // The thumbnail's longer side is scaled to 128 pixels.
    EXPECT_EQ(std::max(width, height), 128u);

    const std::string index = ReadBytes(Web("index.htm"));
    EXPECT_EQ(index.find("href=\"Caf%C3%A9"), std::string::npos);
    EXPECT_NE(index.find("href=\"Cafc3a9/index.htm\""), std::string::npos);
    EXPECT_EQ(index.find("empty/index.htm"), std::string::npos) << "only exported folders are linked";
    // my.photo.jpg is titled "my" in the table, while its page is my.photo.htm.
    EXPECT_NE(index.find("<font size=\"2\">my</font>"), std::string::npos);
    EXPECT_NE(index.find("<font size=\"2\">Sunset &amp; &lt;b&gt;</font>"), std::string::npos);
    EXPECT_NE(index.find("My &quot;album&quot;"), std::string::npos);
    EXPECT_NE(index.find("Trip &lt;b&gt;"), std::string::npos);
    EXPECT_NE(index.find("Copyright &lt;Ann&gt; &amp; Bob."), std::string::npos);
    EXPECT_NE(index.find("data-per-line=\"4\""), std::string::npos);
    // The root table holds one folder and four photos, five cells at four a line; only a full row
    // ends with "\n</tr>".
    EXPECT_EQ(Count(index, "\n<tr>"), 2) << "1 folder and 4 photos at 4 a line";
    EXPECT_EQ(Count(index, "\n</tr>"), 1);

    const std::string odd = ReadBytes(Web("a #1 & \"b\".htm"));
    for (const char* fact : {"F2.80", "1/250s", "ISO200", "-0.70Ev", "2021/05/06", "&lt;script&gt;alert(1)"})
        EXPECT_NE(odd.find(fact), std::string::npos) << fact;
    // The link and image names are percent-encoded: space %20, '#' %23, '&' %26, quote %22.
    EXPECT_NE(odd.find("<a href=\"a%20%231%20%26%20%22b%22.jpg\"><img src=\"a%20%231%20%26%20%22b%22_small.jpg\""),
              std::string::npos) << odd;
    EXPECT_EQ(odd.find("PREVLINK"), std::string::npos);
    // Photos run by name: the odd name, broken, my.photo, sunset, so the odd name has no previous
    // one and broken is its next.
    EXPECT_EQ(odd.find("prev.gif"), std::string::npos) << "the first photo has no previous one";
    EXPECT_NE(odd.find("<a href=\"broken.htm\"><img src=\"next.gif\""), std::string::npos);
    const std::string sunset = ReadBytes(Web("sunset.htm"));
    EXPECT_NE(sunset.find("Old &lt;cam&gt;"), std::string::npos) << "side-file keys override the page's values";
    EXPECT_EQ(sunset.find("next.gif"), std::string::npos) << "the last photo has no next one";
    const std::string inner = ReadBytes(Web("Cafc3a9/inner.htm"));
    EXPECT_NE(inner.find("href=\"../index.htm\""), std::string::npos);
    const std::string innerIndex = ReadBytes(Web("Cafc3a9/index.htm"));
    EXPECT_NE(innerIndex.find("<a href=\"../index.htm\" ><img src=\"../folder.gif\" border=\"0\"><br>..</a>"),
              std::string::npos);
    EXPECT_NE(innerIndex.find("Trip &lt;b&gt;"), std::string::npos) << "same as parent takes the parent's text";

    // No text from a file or EXIF appears unescaped anywhere.
    for (const auto& [path, bytes] : Tree(Web(""))) {
        if (fs::path(path).extension() != ".htm")
            continue;
        EXPECT_EQ(bytes.find("<script>"), std::string::npos) << path;
        EXPECT_EQ(bytes.find("\"b\""), std::string::npos) << path;
        EXPECT_EQ(bytes.find("<Ann>"), std::string::npos) << path;
    }
    ExpectLinksResolve(Web(""));
}

TEST_F(WebExport, RowsFollowThePerLineNumber)
{
    struct Case {
        int photos, perLine, rows, closed;
    } cases[] = {{6, 4, 2, 1}, {8, 4, 2, 2}, {3, 3, 1, 1}, {0, 4, 0, 0}, {1, 8, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << " at " << c.perLine);
        // Each case starts from an empty album and a fresh destination.
        fs::remove_all(m_album);
        fs::remove_all(m_scratch.Path() + "rows");
        shelftest::MakeFolder(m_album);
        for (int i = 0; i < c.photos; ++i)
            Photo("p" + std::to_string(i) + ".jpg");
        auto s = Settings(m_scratch.Path() + "rows");
        s->perLine = c.perLine;
        // Only pages are written, so no thumbnail may appear.
        s->onlyPages = 1;
        shelf::WebExportThread(*s);
        if (c.photos == 0) {
            EXPECT_FALSE(fs::exists(m_scratch.Path() + "rows/Web/index.htm")) << "an empty album is not exported";
            continue;
        }
        const std::string index = ReadBytes(m_scratch.Path() + "rows/Web/index.htm");
        EXPECT_EQ(Count(index, "\n<tr>"), c.rows);
        EXPECT_EQ(Count(index, "\n</tr>"), c.closed);
        EXPECT_FALSE(fs::exists(m_scratch.Path() + "rows/Web/p0_thumb.jpg")) << "only pages";
    }
}

TEST_F(WebExport, CollidingNamesGetANumber)
{
    Photo("x.jpg");
    // x.jpg and x.png both map to x, so the second becomes x_2 with its thumbnail and small
    // picture.
    Photo("x.png");
    Photo("c3a9.jpg");
    // This name is exported as c3a9 and collides with c3a9.jpg, so one of the two gets _2.
    Photo("\xC3\xA9.jpg");
    auto s = Settings(m_scratch.Path() + "out");
    shelf::WebExportThread(*s);
    for (const char* file : {"x.htm", "x_2.htm", "x_2_thumb.jpg", "c3a9.htm", "c3a9_2.htm", "c3a9_2_small.jpg"})
        EXPECT_TRUE(fs::exists(Web(file))) << file;
    ExpectLinksResolve(Web(""));
}

TEST_F(WebExport, ReportsBrokenTemplates)
{
    Photo("p.jpg");
    WriteBytes(m_scratch.Path() + "noTable.htm", "<p>$TITTLE$</p>");
    WriteBytes(m_scratch.Path() + "noImage.htm", "<p>$TITTLE$</p>");
    // A token of 32 characters, one more than the limit the message names.
    WriteBytes(m_scratch.Path() + "long.htm", "$" + std::string(32, 'L') + "$");
    struct Case {
        std::string index, page, resources, message;
    } cases[] = {
        {"noTable.htm", "", m_resources, "Can not find '$TABLE$' in index template file."},
        {"", "noImage.htm", m_resources, "Can not find '$IMAGE$' in page template file."},
        {"long.htm", "", m_resources,
         "Miss files or bad template format\n" + m_scratch.Path() + "long.htm: a token name is longer than 31 characters"},
        {"", "missing.htm", m_resources,
         "Miss files or bad template format\n" + m_scratch.Path() + "missing.htm: No such file or directory"},
        {"", "", m_scratch.Path() + "nowhere/",
         "Miss files or bad template format\n" + m_scratch.Path() + "nowhere/folder.gif: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_posts.clear();
        auto s = Settings(m_scratch.Path() + "bad");
        if (!c.index.empty())
            s->indexTemplate = m_scratch.Path() + c.index;
        if (!c.page.empty())
            s->pageTemplate = m_scratch.Path() + c.page;
        s->resourceFolder = c.resources;
        shelf::WebExportThread(*s);
        EXPECT_EQ(s->TakeMessages(), std::vector<std::string>{c.message});
        // A broken setup gives exactly one message, only the done post, and no index.
        EXPECT_EQ(m_posts, std::vector<unsigned>{shelf::kWebExportDone});
        EXPECT_FALSE(fs::exists(m_scratch.Path() + "bad/Web/index.htm"));
    }
}

// Write failures name the file or folder; root ignores permissions, so the
// fixtures put a file or a folder where the other is needed.
TEST_F(WebExport, ReportsWhatCouldNotBeSaved)
{
    Photo("p.jpg");
    WriteBytes(m_scratch.Path() + "plainFile", "x");
    // A folder sits where index.htm has to be written.
    fs::create_directories(m_scratch.Path() + "taken/Web/index.htm");
    struct Case {
        std::string destination, message;
    } cases[] = {
        {m_scratch.Path() + "plainFile", "Can not save file!\n" + m_scratch.Path() + "plainFile/Web/: Not a directory"},
        {m_scratch.Path() + "taken", "Can not save file!\n" + m_scratch.Path() + "taken/Web/index.htm: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        m_posts.clear();
        auto s = Settings(c.destination);
        shelf::WebExportThread(*s);
        EXPECT_EQ(s->TakeMessages(), std::vector<std::string>{c.message});
        ASSERT_FALSE(m_posts.empty());
        EXPECT_EQ(m_posts.back(), shelf::kWebExportDone);
        // The root index was not written in either case.
        EXPECT_EQ(s->rootWritten.load(), 0);
    }
}

// Every picture, page or copy the gallery lacks is named with its reason in
// one message; the pages that could be written are, and a photo whose own
// files could not all be made has none.
TEST_F(WebExport, ReportsEveryFileMissingFromTheGallery)
{
    Photo("a.jpg");
    Photo("b.jpg");
    Photo("c.jpg");
    // Only the first four bytes of a JPEG, which the codec cannot read.
    WriteBytes(m_album + "broken.jpg", std::string("\xFF\xD8\xFF\x00", 4)); // a JPEG cut short
    // Folders where the export must write files.
    for (const char* taken : {"a_small.jpg", "b.htm", "c.jpg"})
        fs::create_directories(Web(taken));
    auto s = Settings(m_scratch.Path() + "out");
    s->visitorDownload = 1;
    shelf::WebExportThread(*s);
    // One message with one line per file, the unreadable photo first.
    EXPECT_EQ(s->TakeMessages(),
              std::vector<std::string>{"The gallery is not complete: these files could not be made.\n" + m_album +
                                       "broken.jpg: not a photo this program can read, or damaged\n" +
                                       Web("a_small.jpg") + ": Is a directory\n" + Web("b.htm") +
                                       ": Is a directory\n" + Web("c.jpg") + ": Is a directory"});
    // The root index is still written.
    EXPECT_EQ(s->rootWritten.load(), 1);
    for (const char* made : {"index.htm", "b_small.jpg", "c_small.jpg"})
        EXPECT_TRUE(fs::is_regular_file(Web(made))) << made;
    // a and c each lack a file of their own and get no page; broken has none either.
    for (const char* left : {"a.htm", "c.htm", "broken.htm"})
        EXPECT_FALSE(fs::exists(Web(left))) << left;
}

TEST_F(WebExport, DateFilterKeepsOldPagesAndRewritesNeighbours)
{
    for (int i = 0; i < 5; ++i)
        Photo("p" + std::to_string(i) + ".jpg");
    // A full export first, then every page and thumbnail is overwritten with "OLD" to see which
    // are rewritten.
    shelf::WebExportThread(*Settings(m_scratch.Path() + "out"));
    for (int i = 0; i < 5; ++i) {
        WriteBytes(Web("p" + std::to_string(i) + ".htm"), "OLD");
        WriteBytes(Web("p" + std::to_string(i) + "_thumb.jpg"), "OLD");
    }
    // p2 changes after the filter date; the others are older than it.
    const timeval later[2] = {{1900000000, 0}, {1900000000, 0}};
    // Only p2 gets a modification time after the filter date, which is one day ahead.
    ASSERT_EQ(::utimes((m_album + "p2.jpg").c_str(), later), 0);
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    std::tm tm{};
    gmtime_r(&tomorrow, &tm);
    auto s = Settings(m_scratch.Path() + "out");
    s->dateFilter = 1;
    s->date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    shelf::WebExportThread(*s);
    // p2 is fully rewritten; p1 and p3 get new pages because their neighbour changed; p0 and p4
    // are untouched, and only p2's thumbnail is rebuilt.
    const char* pages[] = {"OLD", "new", "new", "new", "OLD"};
    const char* thumbs[] = {"OLD", "OLD", "new", "OLD", "OLD"};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "p" + std::to_string(i);
        EXPECT_EQ(ReadBytes(Web(name + ".htm")) == "OLD" ? "OLD" : "new", std::string(pages[i])) << name;
        EXPECT_EQ(ReadBytes(Web(name + "_thumb.jpg")) == "OLD" ? "OLD" : "new", std::string(thumbs[i])) << name;
    }
    EXPECT_EQ(Count(ReadBytes(Web("index.htm")), "_thumb.jpg\""), 5) << "kept photos stay in the table";
}

// A photo changed since the last export that can no longer be read is left
// out, and the unchanged pages beside it are rewritten to lead past it.
TEST_F(WebExport, PagesBesideAPhotoLeftOutLeadPastIt)
{
    for (int i = 0; i < 4; ++i)
        Photo("p" + std::to_string(i) + ".jpg");
    shelf::WebExportThread(*Settings(m_scratch.Path() + "out"));
    // p1 is made unreadable and newer than the filter date.
    WriteBytes(m_album + "p1.jpg", std::string("\xFF\xD8\xFF\x00", 4));
    const timeval later[2] = {{1900000000, 0}, {1900000000, 0}};
    ASSERT_EQ(::utimes((m_album + "p1.jpg").c_str(), later), 0);
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    std::tm tm{};
    gmtime_r(&tomorrow, &tm);
    auto s = Settings(m_scratch.Path() + "out");
    s->dateFilter = 1;
    s->date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    shelf::WebExportThread(*s);
    // One message, for the unreadable p1.
    EXPECT_EQ(s->TakeMessages().size(), 1u);
    const std::string first = ReadBytes(Web("p0.htm")), third = ReadBytes(Web("p2.htm"));
    EXPECT_EQ(Count(first, "p1.htm"), 0) << first;
    // p0's link now leads to p2 and p2's back to p0.
    EXPECT_EQ(Count(first, "<a href=\"p2.htm\">"), 1) << first;
    EXPECT_EQ(Count(third, "p1.htm"), 0) << third;
    EXPECT_EQ(Count(third, "<a href=\"p0.htm\">"), 1) << third;
    EXPECT_EQ(Count(ReadBytes(Web("index.htm")), "p1"), 0);
}

TEST_F(WebExport, SerialAndParallelRunsGiveTheSameTree)
{
    for (int i = 0; i < 9; ++i)
        Photo(std::string("p") + std::to_string(i) + ".jpg");
    shelftest::MakeFolder(m_album + "sub");
    for (int i = 0; i < 4; ++i)
        Photo("sub/q" + std::to_string(i) + ".jpg");
    auto serial = Settings(m_scratch.Path() + "serial");
    // The same album exported with one worker and with four.
    serial->threads = 1;
    shelf::WebExportThread(*serial);
    const std::vector<unsigned> serialPosts = m_posts;
    m_posts.clear();
    auto parallel = Settings(m_scratch.Path() + "parallel");
    parallel->threads = 4;
    shelf::WebExportThread(*parallel);
    EXPECT_EQ(m_posts, serialPosts) << "progress rises in steps either way";
    const auto a = Tree(m_scratch.Path() + "serial"), b = Tree(m_scratch.Path() + "parallel");
    // Three gif files, the root index, three files for each of nine photos, the sub index, and
    // three for each of four photos: 44.
    EXPECT_EQ(a.size(), 3u + 1 + 9 * 3 + 1 + 4 * 3);
    EXPECT_TRUE(a == b);
}

TEST_F(WebExport, CancelLeavesNoHalfWrittenFile)
{
    for (int i = 0; i < 12; ++i)
        Photo("p" + std::to_string(i) + ".jpg");
    auto s = Settings(m_scratch.Path() + "out");
    shelf::WebExportSettings* raw = s.get();
    s->threads = 2;
    // The first progress post asks to cancel, so the export stops before all twelve photos are
    // done.
    s->notify = [this, raw](unsigned w) {
        m_posts.push_back(w);
        raw->cancel = 1;
    };
    shelf::WebExportThread(*s);
    EXPECT_EQ(m_posts.back(), shelf::kWebExportDone);
    EXPECT_LT(m_posts.size(), 12u);
    EXPECT_FALSE(fs::exists(Web("index.htm"))) << "a cancelled folder writes no index";
    CQLImageCodec codec;
    for (const auto& [path, bytes] : Tree(Web(""))) {
        // No temporary file is left, and every picture written can be decoded.
        EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
        if (fs::path(path).extension() == ".jpg") {
            CQLImage image;
            EXPECT_TRUE(codec.LoadFile(Web(path).c_str(), &image)) << path;
        }
        EXPECT_NE(fs::path(path).extension(), ".htm") << "no photo pages after a cancel";
    }
}

TEST(WebExportTree, ScansFoldersAndCountsPhotos)
{
    shelftest::ScratchFolder scratch;
    const std::string root = scratch.Path() + "Trip";
    shelftest::MakeFolder(root);
    // Folders "a" and "b" are made in reverse name order, plus "web", ".git" and an empty "none".
    for (const char* folder : {"/b", "/a", "/a/deep", "/web", "/.git", "/none"})
        shelftest::MakeFolder(root + folder);
    for (const char* photo : {"/x.jpg", "/a/y.jpg", "/a/deep/z.jpg", "/web/w.jpg", "/b/v.jpg"})
        exiftest::SavePhoto(root + photo);
    WriteBytes(root + "/a/readme.txt", "hello");
    CQLLinkFile link;
    // A link file in b to x.jpg counts as a photo of b.
    ASSERT_TRUE(link.Create((root + "/x.jpg").c_str(), (root + "/b").c_str()));
    fs::create_directory_symlink(root + "/a", root + "/b/loop");
    int total = 0;
    // The doubled trailing slash is dropped: the root is titled "Trip" with source name "Trip/".
    const auto tree = shelf::ScanWebExportTree(root + "//", &total);
    EXPECT_EQ(tree->title, "Trip");
    EXPECT_EQ(tree->sourceName, "Trip/");
    // w.jpg in "web" is not counted, and neither "web" nor ".git" becomes a child.
    EXPECT_EQ(total, 5) << "x, y, z, v and the link";
    ASSERT_EQ(tree->children.size(), 3u);
    // Children are sorted by name, so "a" comes first though "b" was made before it.
    EXPECT_EQ(tree->children[0]->title, "a");
    EXPECT_EQ(tree->children[0]->children[0]->SourceSubPath(), "a/deep/");
    EXPECT_EQ(tree->children[0]->children[0]->OutputSubPath(), "a/deep/");
    EXPECT_EQ(tree->children[1]->photoCount, 2);
    EXPECT_TRUE(tree->children[1]->children.empty()) << "a link to a folder is not followed";
    // The third child is "none", which has no photos and is not exported.
    EXPECT_EQ(tree->children[2]->exportFlag, 0);
    // FindChild matches names without regard to case.
    EXPECT_EQ(tree->FindChild("A"), tree->children[0].get());

    const std::string many = scratch.Path() + "many";
    // 300 folders, more than the scanner keeps.
    for (int i = 0; i < 300; ++i)
        shelftest::MakeFolder(many + "/f" + std::to_string(1000 + i));
    // Counts the root and every folder below it.
    std::function<int(const shelf::WebExportFolder&)> count = [&](const shelf::WebExportFolder& node) {
        int n = 1;
        for (const auto& child : node.children)
            n += count(*child);
        return n;
    };
    // The scan stops at kMaxWebFolders nodes, the root included.
    EXPECT_EQ(count(*shelf::ScanWebExportTree(many, nullptr)), shelf::kMaxWebFolders);
}
