// What the README (and the editor's help page) tell a newcomer about the
// editor, checked against the editor as its user drives it: which photos it
// turns upright as they open, and which photos of a folder PgDown steps to.
#include "editor/shell/OpenFileDialog.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/tests/EditorJourneySupport.h"
#include "editor/shell/tests/ExifTestSupport.h"
#include "imagecore/QLImage.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The text with its line breaks and runs of blanks as single blanks.
std::string ProseOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string Readme() { return ProseOf(QUILLO_SOURCE_DIR "/README.md"); }

// A 24 x 16 or 16 x 24 JPEG whose EXIF orientation is orientation.
std::string PhotoWithOrientation(const std::string& path, WORD orientation, bool wide)
{
    exiftest::JpegWithExif(path, {exiftest::Short(274, orientation)});
    if (wide)
        return path;
    // The same EXIF segment on a picture stored taller than wide.
    const std::vector<BYTE> withExif = exiftest::FileBytes(path);
    CQLImage tall;
    tall.Create(16, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            tall.PutPixel(x, y, CPixel{BYTE(x * 15), BYTE(y * 10), 90, 255});
    CQLImageCodec codec;
    EXPECT_NE(codec.SaveFile(path.c_str(), &tall), 0);
    std::vector<BYTE> bytes = exiftest::FileBytes(path);
    const auto segmentEnd = [](const std::vector<BYTE>& b, std::size_t at) {
        return at + 2 + (std::size_t(b[at + 2]) << 8 | b[at + 3]);
    };
    const std::size_t app1 = segmentEnd(withExif, 2);  // after SOI and APP0
    bytes.insert(bytes.begin() + long(segmentEnd(bytes, 2)), withExif.begin() + long(app1),
                 withExif.begin() + long(segmentEnd(withExif, app1)));
    exiftest::WriteBytes(path, bytes);
    return path;
}

class Quillo : public ::testing::Test {
protected:
    // The editor on this command line, not asking before each PgDown.
    bool StartEditor(const std::vector<std::string>& args)
    {
        return editorjourney::StartEditor(m_journey, args, "[Interface]\nOverwriteWarDisable=1\n") != nullptr;
    }
    // File > Open of path, as the user opens it; no to saving the photo
    // before it when it was changed.
    void Open(const std::string& path)
    {
        if (thePhotoDocument.m_history.IsModified())
            m_journey.OnMessage(IDNO);
        m_journey.OnDialog("Open File", [&](journey::DialogDriver& d) {
            d.Type(IDC_OPEN_NAME, path);
            d.Ok();
        });
        m_journey.Key(Qt::Key_O, Qt::ControlModifier);
        m_journey.ExpectAllAnswered();
    }

    journey::Journey m_journey;
};

// The README names the orientations the editor turns and the shape of photo
// it turns; every orientation in both shapes comes up as it says.
TEST_F(Quillo, ReadmeSaysWhichPhotosTheEditorTurns)
{
    const std::string readme = Readme();
    std::smatch said;
    ASSERT_TRUE(std::regex_search(readme, said,
                                  std::regex("orientation is (\\d) or (\\d) and that is stored wider than tall is "
                                             "turned upright")))
        << "the README does not say which photos the editor turns";
    EXPECT_NE(readme.find("stored taller than wide are shown as stored"), std::string::npos);
    const std::set<int> turning{std::stoi(said[1]), std::stoi(said[2])};

    ASSERT_TRUE(StartEditor({}));
    for (WORD orientation = 1; orientation <= 8; ++orientation) {
        for (const bool wide : {true, false}) {
            const std::string name = std::to_string(orientation) + (wide ? "-wide.jpg" : "-tall.jpg");
            SCOPED_TRACE(name);
            const std::string path = PhotoWithOrientation(m_journey.Folder() + name, orientation, wide);
            Open(path);
            ASSERT_EQ(std::string(thePhotoDocument.m_path), path);
            ASSERT_TRUE(m_journey.WaitIdle());
            UINT w = 0, h = 0;
            thePhotoDocument.m_image.GetSize(&w, &h);
            const bool turned = wide ? w < h : w > h;
            EXPECT_EQ(turned, wide && turning.count(orientation) == 1);
        }
    }
    if (thePhotoDocument.m_history.IsModified())
        m_journey.OnMessage(IDNO);
    m_journey.Close();
}

// "PgDown and PgUp step through the folder's <kinds> photos": from the
// first photo PgDown reaches exactly those kinds, in both the README and the
// help page; from a photo of another kind it goes nowhere.
TEST_F(Quillo, ReadmeAndHelpSayWhichPhotosPgDownStepsTo)
{
    const std::regex sentence("PgDown and PgUp step through the folder's ([A-Z, ]+ and [A-Z]+) photos");
    const auto kindsIn = [&](const std::string& text) {
        std::smatch said;
        std::set<std::string> kinds;
        if (!std::regex_search(text, said, sentence))
            return kinds;
        const std::string list = said[1];
        const std::regex word("[A-Z]+");
        for (std::sregex_iterator k(list.begin(), list.end(), word), end; k != end; ++k)
            kinds.insert(k->str());
        return kinds;
    };
    const std::set<std::string> readme = kindsIn(Readme());
    EXPECT_FALSE(readme.empty()) << "the README does not say which photos PgDown steps to";
    EXPECT_EQ(kindsIn(ProseOf(QUILLO_PROGRAM_DIR "/QuilloEditor.html")), readme) << "the help page";

    const std::vector<std::pair<std::string, std::string>> photos = {
        {"a.jpg", "JPEG"}, {"b.png", "PNG"}, {"c.tif", "TIFF"}, {"d.gif", "GIF"}, {"e.bmp", "BMP"},
        {"f.pcx", "PCX"},  {"g.tga", "TGA"}, {"h.jpeg", "JPEG"}, {"i.tiff", "TIFF"}};
    const std::string folder = m_journey.Folder() + "photos/";
    std::filesystem::create_directories(folder);
    for (const auto& photo : photos)
        exiftest::SavePhoto(folder + photo.first);
    ASSERT_TRUE(StartEditor({folder + "a.jpg"}));
    std::set<std::string> reached{"JPEG"};
    for (std::size_t step = 0; step < photos.size(); ++step) {
        m_journey.Key(Qt::Key_PageDown);
        const std::string name = std::filesystem::path(thePhotoDocument.m_path).filename();
        for (const auto& photo : photos)
            if (photo.first == name)
                reached.insert(photo.second);
    }
    EXPECT_EQ(std::string(thePhotoDocument.m_path), folder + "i.tiff") << "the last of the folder";
    EXPECT_EQ(reached, readme);

    Open(folder + "b.png");
    for (const int key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        m_journey.Key(key);
        EXPECT_EQ(std::string(thePhotoDocument.m_path), folder + "b.png");
    }
    m_journey.Close();
}

}  // namespace
