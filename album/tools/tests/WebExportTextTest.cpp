/*
 * Checks the text helpers behind web export, one table of cases at a time: template parsing and
 * rendering, the disk, HTML and URL spellings of a file name, side-file parsing with its bad-line
 * report, and the short EXIF captions. Each table row is wrapped in SCOPED_TRACE, so a failure
 * names the input that caused it.
 */
#include "album/tools/HtmlTemplate.h"
#include "album/tools/WebExportText.h"
#include "editor/shell/ExifInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fails the calling test if Render reports failure, but still returns whatever was written, so the
// comparison that follows can show it.
std::string Rendered(const shelf::HtmlTemplate& page)
{
    std::string out;
    EXPECT_TRUE(page.Render(out));
    return out;
}

} // namespace

TEST(HtmlTemplate, ParsesTokensAndWritesValues)
{
    const std::string name31(31, 'N'), name32(32, 'N');
    struct Case {
        std::string text;
        int ok;
        std::vector<std::string> names;
        std::string written; // with every value "v"
    } cases[] = {
        {"<p>$A$ and $b$</p>", 1, {"A", "b"}, "<p>v and v</p>"},
        {"cost $$A$ now", 1, {"A"}, "cost  v now"},
        {"$$$$", 1, {}, "   "},
        {"x $A$ y $open", 1, {"A"}, "x v y "},
        {"$A$$B$", 1, {"A "}, "vB"}, // "$$" turns the first "$" into a blank
        {"$" + name31 + "$", 1, {name31}, "v"},
        {"$" + name32 + "$", 0, {}, ""},
        {"", 1, {}, ""},
        {"$A$ twice $A$", 1, {"A", "A"}, "v twice "}, // only the first is set
    };
    // Every parsed name is set to "v". An unterminated "$open" is dropped. A 31-character name is
    // accepted, while a 32-character one makes Parse return 0 and leaves no tokens. A repeated
    // name is filled only at its first place, so the second renders empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shelf::HtmlTemplate page;
        ASSERT_EQ(page.Parse(c.text), c.ok);
        std::vector<std::string> names;
        for (const auto& token : page.Tokens())
            names.push_back(token.first);
        EXPECT_EQ(names, c.names);
        for (auto& name : names)
            page.SetValue(name.c_str(), "v");
        EXPECT_EQ(Rendered(page), c.written);
    }
}

TEST(HtmlTemplate, LooksUpFirstTokenIgnoringCase)
{
    shelf::HtmlTemplate page;
    ASSERT_EQ(page.Parse("$Title$-$TITLE$-$x$"), 1);
    // Find compares names without regard to case and returns the index of the first match, or -1;
    // "title" hits index 0, not the "$TITLE$" at index 1.
    EXPECT_EQ(page.Find("title"), 0);
    EXPECT_EQ(page.Find("X"), 2);
    EXPECT_EQ(page.Find("none"), -1);
    EXPECT_EQ(page.SetValue("TITLE", "a&b"), 1);
    EXPECT_EQ(page.SetValue("none", "z"), 0);
    // Values are written as given, with no HTML escaping, and the second "$TITLE$" stays empty
    // because SetValue set only the first.
    EXPECT_EQ(Rendered(page), "a&b--");
    page.ClearValues();
    EXPECT_EQ(Rendered(page), "--");
}

TEST(HtmlTemplate, ReadsFilesAndRefusesMissingOnes)
{
    shelf::HtmlTemplate page;
    // A missing file makes Read return 0 and leaves no tokens; Write into a missing folder also
    // returns 0.
    EXPECT_EQ(page.Read("/nonexistent/quillo/template.htm"), 0);
    EXPECT_TRUE(page.Tokens().empty());
    EXPECT_EQ(page.Write("/nonexistent/quillo/out.htm"), 0);
}

TEST(WebExportText, EscapesNamesForDiskHtmlAndUrls)
{
    struct Case {
        std::string name, disk, html, url;
    } cases[] = {
        {"plain.jpg", "plain.jpg", "plain.jpg", "plain.jpg"},
        {"Caf\xC3\xA9", "Cafc3a9", "Caf\xC3\xA9", "Caf%C3%A9"},
        {"tab\x01x", "tab 1x", "tab\x01x", "tab%01x"},
        {"a #1 & \"b\".jpg", "a #1 & \"b\".jpg", "a #1 &amp; &quot;b&quot;.jpg", "a%20%231%20%26%20%22b%22.jpg"},
        {"<script>'%?", "<script>'%?", "&lt;script&gt;&#39;%?", "%3Cscript%3E%27%25%3F"},
        {"\x7F~", "7f~", "\x7F~", "%7F~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The disk spelling keeps printable ASCII and writes control and high bytes as two
        // lowercase hex characters padded with a blank, so "\x01" becomes " 1". HTML text escapes
        // only &, the double quote, <, > and the apostrophe. The URL form percent-escapes blanks,
        // the listed punctuation and control or high bytes in uppercase hex, and keeps '.' and
        // '~'.
        EXPECT_EQ(shelf::EscapeWebName(c.name), c.disk);
        EXPECT_EQ(shelf::HtmlText(c.name), c.html);
        EXPECT_EQ(shelf::UrlName(c.name), c.url);
    }
    // CutAtDot keeps the text before the first dot, so "my.photo.jpg" gives "my"; text without a
    // dot comes back whole.
    EXPECT_EQ(shelf::CutAtDot("my.photo.jpg"), "my");
    EXPECT_EQ(shelf::CutAtDot("none"), "none");
}

TEST(WebExportText, ReadsSideFilesAndReportsTheBadLine)
{
    const std::string longKey(65, 'k'), key64(64, 'k'), longValue(1001, 'v'), value1000(1000, 'v');
    struct Case {
        std::string text;
        int badLine;
        std::size_t pairs;
    } cases[] = {
        {"TITTLE=Sunset\r\n  camera = X\n\n", 0, 2},
        {"a=1\nno equals sign\nb=2\n", 2, 1},
        {key64 + "=x\n" + longKey + "=x\n", 2, 1},
        {"a=" + value1000 + "\nb=" + longValue + "\n", 2, 1},
        {"\n\n  \nbad", 4, 0},
        {"k==v", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        shelf::SideFile side;
        // ParseSideFile returns the 1-based number of the first bad line, or 0, and keeps only the
        // pairs read before it. A line without '=', a 65-character key or a 1001-character value
        // is bad. Blank and whitespace-only lines are skipped but still counted.
        EXPECT_EQ(shelf::ParseSideFile(c.text, side), c.badLine);
        EXPECT_EQ(side.pairs.size(), c.pairs);
    }
    shelf::SideFile side;
    // Only leading blanks are dropped, the key ends at the first '=', CRLF endings are accepted,
    // and keys are looked up without regard to case. So "  camera = X" gives key "camera " with
    // value " X", and "k==v" gives "=v".
    ASSERT_EQ(shelf::ParseSideFile("TITTLE=Sunset\r\n  camera = X\nk==v", side), 0);
    EXPECT_EQ(side.Value("tittle"), "Sunset");
    EXPECT_EQ(side.Value("camera "), " X");
    EXPECT_EQ(side.Value("k"), "=v");
    // A missing side file makes ReadSideFile return 0 and empties the pairs left over from the
    // parse above.
    EXPECT_EQ(shelf::ReadSideFile("/nonexistent/quillo/photo.jpg.txt", side), 0);
    EXPECT_TRUE(side.pairs.empty());
}

TEST(WebExportText, ShowsExifFacts)
{
    struct Case {
        double fNumber, aperture, exposure, shutter, bias;
        short iso;
        const char* apertureText;
        const char* shutterText;
        const char* evText;
        const char* isoText;
    } cases[] = {
        {2.8, 3.0, 0.004, 0, -0.7, 200, "F2.80", "1/250s", "-0.70Ev", "ISO200"},
        {0, 5.6, 0.5, 0, 0.00005, 0, "F5.60", "0.5s", "", ""},
        {0, 0, 0.01, 0.004, 1.0 / 3, static_cast<short>(40000), "", "1/250s", "+0.33Ev", "ISO40000"},
        {0, 0, 0, 0, 0, 0, "", "", "", ""},
        {0, 0, 0.4, 0, -0.0001, 100, "", "0.4s", "", "ISO100"},
        {0, 0, 1e-12, 0, 0, 0, "", "1/2000000000s", "", ""},
    };
    for (const Case& c : cases) {
        ExifFields exif{};
        exif.fNumber = c.fNumber;
        exif.aperture = c.aperture;
        exif.exposureTime = c.exposure;
        exif.shutterSpeed = c.shutter;
        exif.exposureBias = c.bias;
        exif.isoSpeed = c.iso;
        // Aperture prefers fNumber over aperture, and shutter prefers shutterSpeed over
        // exposureTime: 0.004 s shows as "1/250s" and 0.5 s as "0.5s". A tiny bias such as 0.00005
        // or -0.0001 shows nothing; larger ones are signed with two decimals. An ISO of 0 shows
        // nothing, and the short holding 40000 is still shown as 40000.
        EXPECT_EQ(shelf::ApertureText(exif), c.apertureText);
        EXPECT_EQ(shelf::ShutterText(exif), c.shutterText);
        EXPECT_EQ(shelf::EvText(exif), c.evText);
        EXPECT_EQ(shelf::IsoText(exif), c.isoText);
    }
    ExifFields exif{};
    std::snprintf(exif.dateTime, sizeof exif.dateTime, "2021:05:06 07:08:09");
    // The colons of the EXIF date become slashes and the time of day is dropped.
    EXPECT_EQ(shelf::TimeText(exif), "2021/05/06");
}
