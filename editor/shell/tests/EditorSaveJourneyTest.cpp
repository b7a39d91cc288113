// Saving as its user saves: what other programs read from the file is what
// the editor showed (no transparency made of an effect's leftovers, a PNG's
// own transparency kept), the file is replaced once per save, and a save
// that cannot be finished says what failed and why, leaving the file alone.
#include "editor/adjust/AdjustColorChooserDlg.h"
#include "editor/adjust/AutoExposureDlg.h"
#include "editor/adjust/DigitalBeautyDlg.h"
#include "editor/adjust/ModifyShapeDlg.h"
#include "editor/adjust/SmartEraseDlg.h"
#include "editor/adjust/VisualColorDlg.h"
#include "editor/adjust/WhiteBalanceDlg.h"
#include "editor/retouch/BarrelDistortDlg.h"
#include "editor/retouch/ClickEditDlg.h"
#include "editor/retouch/FreeRotateDlg.h"
#include "editor/retouch/InsTextPage.h"
#include "editor/retouch/PaintCanvas.h"
#include "editor/retouch/PaintToolPanel.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveModeDlg.h"
#include "imagecore/AlphaStrip.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/tests/PrivateMount.h"

#include "EditorJourneySupport.h"
#include "ExifTestSupport.h"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPictureWidth = 48, kPictureHeight = 32;

struct EditCommand {
    const char* name;
    UINT id;
    bool movesPixels; // a turn or a flip: alpha goes with its pixel
};

// Every one-click command of the editor's menus.
const EditCommand kCommands[] = {
    {"Auto Level", 32788, false},     {"Auto Contrast", 32831, false},      {"Blur", 32846, false},
    {"Sharpen", 32843, false},        {"Edge Shrink", 32844, false},        {"Sharpen Texture", 32870, false},
    {"Auto White Balance", 32879, false}, {"Rotate Right", 32785, true},   {"Flip Horizontally", 32787, true},
};

// Dialogs of the editor's menus that recolour or filter the photo, opened
// by their key where they have one, applied with their first values by OK.
struct EffectDialog {
    const char* caption;
    UINT id;
    int key;
};
const EffectDialog kEffectDialogs[] = {
    {"Noise Reduction", 32799, Qt::Key_N},
    {"Blur", 32802, 0},
    {"Quillo Sharpen", 32801, 0},
    {"Professional Histograms", 32798, Qt::Key_H},
    {"HSB Curve", 32840, 0},
    {"Channel Mixer", 32899, 0},
    {"Threshold / BW", 32904, 0},
};

// The dialogs of the editor's own make (not on the effect dialog base) that
// change the photo's pixels, each opened as its user opens it (menu command,
// toolbar or function bar button) and worked as its user works it: what the
// user does in the dialogs it opens. One that places an object over the
// photo makes what the object covers more opaque.
enum class OpenedBy { Menu, Toolbar, FunctionBar };
struct PixelDialog {
    const char* name;
    OpenedBy by;
    UINT id;
    void (*work)(journey::Journey& j);
    bool coversAlpha = false;
};

// A click on a zoom view at the middle of the photo it shows.
void ClickPhotoMiddle(journey::Journey& j, ZoomView& view)
{
    POINT at{kPictureWidth / 2, kPictureHeight / 2};
    view.ImageToClient(&at);
    j.Click(view.m_hWnd, at);
}

// Auto exposure's and vivid colour's choice: the first correction, once
// all are made, and OK.
void ChooseFirstCorrection(journey::Journey& j, journey::DialogDriver& d)
{
    if (auto* corrections = dynamic_cast<CAutoExposureDlg*>(d.Dialog())) {
        j.WaitUntil([corrections] { return corrections->finished; }, "the corrections");
        j.Click(corrections->views[1].m_hWnd);
    }
    d.Ok();
}

const PixelDialog kPixelDialogs[] = {
    {"White Balance", OpenedBy::Menu, 32808,
     [](journey::Journey& j) {
         j.OnDialog("White Balance", [](journey::DialogDriver& d) {
             d.Click(IDC_BALANCE_AUTO);
             d.Ok();
         });
     }},
    {"Exposure Correction", OpenedBy::Menu, 32817,
     [](journey::Journey& j) {
         j.OnDialog("Exposure Correction", [&j](journey::DialogDriver& d) {
             if (auto* metering = dynamic_cast<CWhiteBalanceDlg*>(d.Dialog()))
                 ClickPhotoMiddle(j, metering->beforeView);
             d.Ok();
         });
     }},
    {"Visual Color", OpenedBy::Menu, 32807,
     [](journey::Journey& j) {
         j.OnDialog("Visual Color", [&j](journey::DialogDriver& d) {
             j.WaitIdle();
             if (auto* visual = dynamic_cast<CVisualColorDlg*>(d.Dialog()))
                 j.Click(visual->views[CVisualColorDlg::kVariantView + 4].m_hWnd);
             d.Ok();
         });
     }},
    {"Vivid color", OpenedBy::Menu, 32901,
     [](journey::Journey& j) {
         j.OnDialog("Vivid color", [&j](journey::DialogDriver& d) { ChooseFirstCorrection(j, d); });
     }},
    {"Auto Exposure", OpenedBy::FunctionBar, CFunctionBar::kExposure,
     [](journey::Journey& j) {
         j.OnDialog("Adjust Exposure", [](journey::DialogDriver& d) { d.Click(IDC_CHOOSER_FIRST); });
         j.OnDialog("Auto Exposure Adjustment", [&j](journey::DialogDriver& d) { ChooseFirstCorrection(j, d); });
     }},
    {"Digital Beauty", OpenedBy::Menu, 32800,
     [](journey::Journey& j) {
         j.OnDialog("Digital Beauty", [&j](journey::DialogDriver& d) {
             if (auto* spots = dynamic_cast<CClickEditDlg*>(d.Dialog()))
                 j.Click(spots->m_view.m_hWnd);
             d.Click(IDC_CLICK_NEXT);
         });
         j.OnDialog("Digital Beauty", [](journey::DialogDriver& d) {
             d.Click(IDC_BEAUTY_VIEW_FIRST + 1);
             d.Ok();
         });
         j.OnDialog("Digital Beauty", [](journey::DialogDriver& d) { d.Ok(); });
     }},
    {"Tone Maker", OpenedBy::Menu, 32852,
     [](journey::Journey& j) {
         j.OnDialog("Tone Maker", [&j](journey::DialogDriver& d) {
             j.WaitIdle();
             d.Ok();
         });
     }},
    {"Smart Erase", OpenedBy::Menu, 32883,
     [](journey::Journey& j) {
         j.OnDialog("Repair or Inpaint Selection", [&j](journey::DialogDriver& d) {
             auto* erase = dynamic_cast<CSmartEraseDlg*>(d.Dialog());
             if (erase) {
                 // A square drawn corner by corner and closed on its first.
                 const RECT r = erase->imageRect;
                 auto at = [&r](double fx, double fy) {
                     return POINT{r.left + static_cast<LONG>((r.right - r.left) * fx),
                                  r.top + static_cast<LONG>((r.bottom - r.top) * fy)};
                 };
                 for (auto [fx, fy] : {std::pair{0.45, 0.45}, {0.55, 0.45}, {0.55, 0.55}, {0.45, 0.55}})
                     j.Click(d.Hwnd(), at(fx, fy));
                 const POINT first = at(0.45, 0.45);
                 j.Click(d.Hwnd(), POINT{first.x + 1, first.y + 1});
                 d.Ok();
                 j.WaitUntil([erase] { return !erase->Running(); }, "the erase");
             }
             d.Cancel(); // "End"
         });
     }},
    {"Erase Spot", OpenedBy::Menu, 32829,
     [](journey::Journey& j) {
         j.OnDialog("Erase Spot", [&j](journey::DialogDriver& d) {
             if (auto* spots = dynamic_cast<CClickEditDlg*>(d.Dialog()))
                 j.Click(spots->m_view.m_hWnd);
             d.Ok();
         });
     }},
    {"Insert Text", OpenedBy::Toolbar, 32827,
     [](journey::Journey& j) {
         j.OnDialog("Insert Text", [&j](journey::DialogDriver& d) {
             auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
             journey::DialogDriver(j, sheet ? sheet->GetPage(0) : nullptr).Type(IDC_TEXT_EDIT, "Hello");
             d.Ok();
         });
     },
     true},
};

// A small photo with texture; alpha a pattern of its own, or 255.
void MakePicture(CQLImage& image, bool ownAlpha)
{
    image.Create(kPictureWidth, kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            BYTE* p = image.GetBuffer(x, y);
            p[0] = static_cast<BYTE>(30 + x * 4);
            p[1] = static_cast<BYTE>(60 + y * 5);
            p[2] = static_cast<BYTE>((x * y) % 200 + 20);
            p[3] = ownAlpha ? static_cast<BYTE>(x < 6 ? 0 : 40 + (x * 7 + y * 3) % 200) : 255;
        }
    image.SetOwnAlpha(ownAlpha);
}

// The picture's alpha made its blue, 0 in the first columns: a pixel whose
// alpha comes from where its colour comes from, by the same sampling, keeps
// the two equal.
void MakeAlphaBlue(CQLImage& image)
{
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            BYTE* p = image.GetBuffer(x, y);
            if (x < 6)
                p[0] = 0;
            p[3] = p[0];
        }
}

std::string WritePicture(const std::string& path, bool ownAlpha)
{
    CQLImage image;
    MakePicture(image, ownAlpha);
    EXPECT_EQ(CQLImageCodec().SaveFile(path.c_str(), &image), 1);
    return path;
}

// The alpha of every pixel as another reader than ours gives it (libpng,
// libtiff; a TGA's header says whether it has any): 255 where the file has
// no alpha. Empty when the file cannot be read.
struct Rgba {
    int width = 0, height = 0;
    std::vector<BYTE> bytes; // R, G, B, A a pixel, rows from the top
};

// A PNG as libpng reads it; no pixels when it cannot be read.
Rgba PngElsewhere(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    Rgba read{static_cast<int>(image.width), static_cast<int>(image.height),
              std::vector<BYTE>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, read.bytes.data(), 0, nullptr))
        return {};
    return read;
}

std::vector<BYTE> AlphaElsewhere(const std::string& path)
{
    std::vector<BYTE> alpha;
    if (path.ends_with(".png")) {
        const Rgba rgba = PngElsewhere(path);
        for (std::size_t i = 3; i < rgba.bytes.size(); i += 4)
            alpha.push_back(rgba.bytes[i]);
    } else if (path.ends_with(".tif")) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif)
            return {};
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> raster(std::size_t{w} * h);
        const bool ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
        TIFFClose(tif);
        if (!ok)
            return {};
        for (uint32_t v : raster)
            alpha.push_back(static_cast<BYTE>(TIFFGetA(v)));
    } else {
        const std::vector<BYTE> bytes = exiftest::FileBytes(path);
        if (bytes.size() < 18)
            return {};
        const std::size_t pixels = static_cast<std::size_t>(bytes[12] | bytes[13] << 8u) * (bytes[14] | bytes[15] << 8u);
        // 24 bits without attribute bits: opaque. Ours stores 32 only with alpha.
        if (bytes[16] == 24 && (bytes[17] & 0x0F) == 0)
            alpha.assign(pixels, 255);
        else {
            CQLImage loaded;
            if (!CQLImageCodec().LoadFile(path.c_str(), &loaded))
                return {};
            for (std::size_t i = 0; i < pixels; ++i)
                alpha.push_back(loaded.GetBuffer(0, 0)[i * 4 + 3]);
        }
    }
    return alpha;
}

std::vector<BYTE> AlphaOf(const CQLImage& image)
{
    std::vector<BYTE> alpha;
    for (UINT i = 0; i < image.GetAreaByteSize(); i += 4)
        alpha.push_back(image.GetBuffer(0, 0)[i + 3]);
    return alpha;
}

// One PNG chunk with its length and CRC.
std::string Chunk(const char* type, const std::string& data)
{
    std::string chunk;
    for (int shift : {24, 16, 8, 0})
        chunk += static_cast<char>(data.size() >> shift);
    chunk += type;
    chunk += data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    for (int shift : {24, 16, 8, 0})
        chunk += static_cast<char>(crc >> shift);
    return chunk;
}

std::string Deflated(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

std::string Be32(unsigned v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The head of a small ICC profile.
std::string StudioProfile()
{
    std::string profile(200, '\0');
    profile.replace(0, 4, Be32(200));
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, "RGB ");
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    return profile;
}

// A PNG with what colour-managed viewers and catalogues read: a profile,
// gamma and chromaticities, a physical size, and texts of all three kinds.
std::string PngWithItsOwnMetadata(const std::string& path)
{
    WritePicture(path, true);
    std::vector<BYTE> bytes = exiftest::FileBytes(path);
    std::string png(bytes.begin(), bytes.end());
    std::string chunks = Chunk("iCCP", std::string("Studio profile") + '\0' + '\0' + Deflated(StudioProfile()));
    chunks += Chunk("gAMA", Be32(45455));
    chunks += Chunk("cHRM", Be32(31270) + Be32(32900) + Be32(64000) + Be32(33000) + Be32(30000) + Be32(60000) +
                               Be32(15000) + Be32(6000));
    chunks += Chunk("pHYs", Be32(11811) + Be32(11811) + '\1');
    chunks += Chunk("tEXt", std::string("Title") + '\0' + "Harbour at dawn");
    chunks += Chunk("zTXt", std::string("Author") + '\0' + '\0' + Deflated("A. Painter"));
    chunks += Chunk("iTXt", std::string("Copyright") + '\0' + '\0' + '\0' + "en" + '\0' + '\0' + "All rights kept");
    png.insert(8 + 25, chunks);
    exiftest::WriteBytes(path, std::vector<BYTE>(png.begin(), png.end()));
    return path;
}

// A TIFF with what catalogues and colour-managed viewers read, put there by
// another writer than ours: tags is exiftool's arguments.
std::string TiffWithItsOwnMetadata(const std::string& path, const std::string& tags)
{
    WritePicture(path, false);
    const std::string profile = path + ".icc";
    std::string icc = StudioProfile();
    exiftest::WriteBytes(profile, std::vector<BYTE>(icc.begin(), icc.end()));
    const std::string command = "exiftool -q -overwrite_original '-ICC_Profile<=" + profile + "' " + tags + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::remove(profile);
    return path;
}

// What exiftool reads from a file, one "[group] name: value" a line, the
// file system's own lines left out.
std::set<std::string> ExiftoolLines(const std::string& path)
{
    std::set<std::string> lines;
    const std::string command = "exiftool -a -G1 -n -q -q '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, "[System]", 8) != 0 && std::strncmp(line, "[File]", 6) != 0 &&
            std::strncmp(line, "[ExifTool]", 10) != 0 && std::strncmp(line, "[Composite]", 11) != 0)
            lines.insert(line);
    ::pclose(pipe);
    return lines;
}

bool HasExiftool()
{
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

// Lines of before that after has not: what the save lost or changed.
std::vector<std::string> Lost(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::vector<std::string> lost;
    for (const std::string& line : before)
        if (!after.count(line))
            lost.push_back(line);
    return lost;
}

class EditorSaveJourney : public ::testing::Test {
protected:
    void SetUp() override { m_photos = m_journey.Home() + "photos/"; fs::create_directories(m_photos); }

    CMainFrame* Start(const std::string& photo)
    {
        m_frame = editorjourney::StartEditor(m_journey, {photo});
        return m_frame;
    }

    // Custom saving to path (quality asked for a JPEG); the dialog stays
    // open after a failure, and Cancel closes it then.
    void SaveAs(const std::string& path)
    {
        m_journey.OnDialog("select save mode", [](journey::DialogDriver& d) {
            d.Click(ID_SAVE_CUSTOM);
            if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
                d.Cancel();
        });
        m_journey.OnFileDialog({path});
        if (path.ends_with(".jpg"))
            m_journey.OnDialog("JPEG File Quality", [](journey::DialogDriver& d) { d.Ok(); });
        m_journey.Menu(editorjourney::kSaveCommand);
    }

    // The editor on a PNG with its own transparency (its blue, or a pattern
    // of its own), the picture as written into original: the photo's path,
    // empty when the editor did not start.
    std::string StartOnOwnAlpha(CQLImage& original, bool alphaIsBlue = false)
    {
        MakePicture(original, true);
        if (alphaIsBlue)
            MakeAlphaBlue(original);
        const std::string photo = m_photos + "own.png";
        EXPECT_EQ(CQLImageCodec().SaveFile(photo.c_str(), &original), 1);
        return Start(photo) ? photo : std::string();
    }

    void SaveBack()
    {
        editorjourney::AnswerSaveBack(m_journey);
        m_journey.Menu(editorjourney::kSaveCommand);
    }

    // Each command, then undone and done again, as the user steps through
    // the history; the photo saved as PNG, TIFF and TGA after each; what
    // another reader finds in each file's alpha goes to check.
    void EditAndSaveEach(const std::string& prefix,
                         const std::function<void(const EditCommand&, const std::string&, const std::vector<BYTE>&)>& check)
    {
        int n = 0;
        for (const EditCommand& command : kCommands) {
            SCOPED_TRACE(command.name);
            ASSERT_TRUE(m_journey.Menu(command.id));
            m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
            m_journey.Key(Qt::Key_Y, Qt::ControlModifier);
            for (const char* ext : {".png", ".tif", ".tga"}) {
                const std::string saved = m_photos + prefix + std::to_string(n++) + ext;
                SaveAs(saved);
                m_journey.ExpectAllAnswered();
                check(command, saved, AlphaElsewhere(saved));
            }
            m_journey.Key(Qt::Key_Z, Qt::ControlModifier); // back to the photo as opened
        }
    }

    // Each pixel dialog worked and OK'd, the step undone and done again; the
    // photo saved as name0.png, name1.tif... as each of exts says; what
    // another reader finds in each file's alpha goes to check; then back to
    // the photo as opened.
    void WorkAndSaveEachPixelDialog(const std::string& name, const std::vector<std::string>& exts,
                                    const std::function<void(const PixelDialog&, const std::vector<BYTE>&)>& check)
    {
        CQLImage opened;
        ASSERT_TRUE(opened.DuplicateFrom(&thePhotoDocument.m_image));
        int n = 0;
        for (const PixelDialog& dialog : kPixelDialogs) {
            SCOPED_TRACE(dialog.name);
            dialog.work(m_journey);
            if (dialog.by == OpenedBy::Menu)
                ASSERT_TRUE(m_journey.Menu(dialog.id));
            else if (dialog.by == OpenedBy::Toolbar)
                m_journey.Command(dialog.id);
            else
                m_journey.Click(::GetDlgItem(m_frame->m_view.m_funcBar.m_hWnd, dialog.id));
            m_journey.ExpectAllAnswered();
            ASSERT_EQ(thePhotoDocument.m_history.GetCurrent(), 2) << "one step over the photo as opened";
            const CQLImage& edited = thePhotoDocument.m_image;
            ASSERT_EQ(edited.GetAreaByteSize(), opened.GetAreaByteSize());
            std::size_t recoloured = 0;
            for (UINT i = 0; i < edited.GetAreaByteSize(); ++i)
                recoloured += i % 4 != 3 && edited.GetBuffer(0, 0)[i] != opened.GetBuffer(0, 0)[i];
            EXPECT_GT(recoloured, 0u) << "the dialog did its work";
            m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
            m_journey.Key(Qt::Key_Y, Qt::ControlModifier);
            for (const std::string& ext : exts) {
                const std::string saved = m_photos + name + std::to_string(n++) + ext;
                SCOPED_TRACE(saved);
                SaveAs(saved);
                m_journey.ExpectAllAnswered();
                check(dialog, AlphaElsewhere(saved));
            }
            m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
        }
    }

    journey::Journey m_journey;
    std::string m_photos;
    CMainFrame* m_frame = nullptr;
};

// An opaque JPEG through every command: every file is opaque to other programs.
TEST_F(EditorSaveJourney, OpaquePhotoStaysOpaqueThroughEveryCommand)
{
    ASSERT_NE(Start(WritePicture(m_photos + "opaque.jpg", false)), nullptr);
    EditAndSaveEach("opaque-step", [](const EditCommand&, const std::string& saved, const std::vector<BYTE>& alpha) {
        SCOPED_TRACE(saved);
        ASSERT_EQ(alpha.size(), static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
        std::size_t transparent = 0;
        for (BYTE a : alpha)
            transparent += a != 255;
        EXPECT_EQ(transparent, 0u);
    });
    m_journey.Close();
}

// A PNG with its own transparency through every command: each file keeps
// it, moved with its pixels by turns and flips, and so does Save back.
TEST_F(EditorSaveJourney, OwnTransparencyIsKeptThroughEveryCommand)
{
    CQLImage original;
    const std::string photo = StartOnOwnAlpha(original);
    ASSERT_FALSE(photo.empty());
    const std::vector<BYTE> opened = AlphaOf(original);
    EditAndSaveEach("own-step", [&](const EditCommand& command, const std::string& saved, const std::vector<BYTE>& alpha) {
        SCOPED_TRACE(saved);
        ASSERT_EQ(alpha.size(), opened.size());
        if (!command.movesPixels) {
            EXPECT_EQ(alpha, opened);
            return;
        }
        std::vector<BYTE> a = alpha, b = opened;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the same alphas, moved";
        EXPECT_NE(alpha, opened);
    });
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(AlphaElsewhere(photo), opened);
    m_journey.Close();
}

// A PNG with its own transparency through the effect dialogs, each opened
// as the user opens it and applied by OK, undone and done again: the photo
// is recoloured, its alpha is not, and other programs read the same alpha
// from the PNG saved after each.
TEST_F(EditorSaveJourney, OwnTransparencyIsKeptThroughEffectDialogs)
{
    CQLImage original;
    ASSERT_FALSE(StartOnOwnAlpha(original).empty());
    const std::vector<BYTE> opened = AlphaOf(original);
    int n = 0;
    for (const EffectDialog& effect : kEffectDialogs) {
        SCOPED_TRACE(effect.caption);
        m_journey.OnDialog(effect.caption, [](journey::DialogDriver& d) { d.Ok(); });
        if (effect.key)
            m_journey.Key(static_cast<Qt::Key>(effect.key), Qt::ControlModifier);
        else
            ASSERT_TRUE(m_journey.Menu(effect.id));
        m_journey.ExpectAllAnswered();
        m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
        m_journey.Key(Qt::Key_Y, Qt::ControlModifier);
        const std::string saved = m_photos + "dialog" + std::to_string(n++) + ".png";
        SaveAs(saved);
        m_journey.ExpectAllAnswered();
        EXPECT_EQ(AlphaElsewhere(saved), opened);
    }
    const CQLImage& edited = thePhotoDocument.m_image;
    ASSERT_EQ(edited.GetAreaByteSize(), original.GetAreaByteSize());
    std::size_t recoloured = 0;
    for (UINT i = 0; i < edited.GetAreaByteSize(); ++i)
        recoloured += i % 4 != 3 && edited.GetBuffer(0, 0)[i] != original.GetBuffer(0, 0)[i];
    EXPECT_GT(recoloured, 0u) << "the dialogs did their work";
    m_journey.Close();
}

// An opaque JPEG through the dialogs of the editor's own make: the PNG
// saved after each is opaque to other programs.
TEST_F(EditorSaveJourney, OpaquePhotoStaysOpaqueThroughPixelDialogs)
{
    ASSERT_NE(Start(WritePicture(m_photos + "opaque.jpg", false)), nullptr);
    WorkAndSaveEachPixelDialog("opaque", {".png"}, [](const PixelDialog&, const std::vector<BYTE>& alpha) {
        ASSERT_EQ(alpha.size(), static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
        EXPECT_EQ(std::count(alpha.begin(), alpha.end(), BYTE{255}), kPictureWidth * kPictureHeight);
    });
    m_journey.Close();
}

// A PNG with its own transparency through the dialogs of the editor's own
// make, which leave scratch in the fourth byte of their results: each file
// keeps the alpha the photo was opened with, made more opaque only where an
// object placed over the photo covers it.
TEST_F(EditorSaveJourney, OwnTransparencyIsKeptThroughPixelDialogs)
{
    CQLImage original;
    ASSERT_FALSE(StartOnOwnAlpha(original).empty());
    const std::vector<BYTE> opened = AlphaOf(original);
    WorkAndSaveEachPixelDialog("own", {".png", ".tif", ".tga"},
                               [&](const PixelDialog& dialog, const std::vector<BYTE>& alpha) {
                                   if (!dialog.coversAlpha) {
                                       EXPECT_EQ(alpha, opened);
                                       return;
                                   }
                                   ASSERT_EQ(alpha.size(), opened.size());
                                   std::size_t raised = 0, lowered = 0;
                                   for (std::size_t i = 0; i < alpha.size(); ++i) {
                                       raised += alpha[i] > opened[i];
                                       lowered += alpha[i] < opened[i];
                                   }
                                   EXPECT_GT(raised, 0u) << "what the object covers";
                                   EXPECT_EQ(lowered, 0u);
                               });
    m_journey.Close();
}

constexpr UINT kBarrelCommand = 32858;
constexpr UINT kModifyShapeCommand = 32877;
constexpr UINT kPerspectiveCommand = 32863;

// What moves the photo's pixels, done as its user does it: a warp opened
// from the menu and worked, or a black stroke painted in paint mode.
struct PixelMove {
    const char* name;
    void (*run)(journey::Journey& j, CMainFrame& frame);
    bool paints; // the stroke's pixels are black, and opaque at its opacity of 100
    friend std::ostream& operator<<(std::ostream& os, const PixelMove& move) { return os << move.name; }
};

void FreeRotateTenDegrees(journey::Journey& j, bool autoCrop)
{
    j.OnDialog("Free Rotate", [autoCrop](journey::DialogDriver& d) {
        d.Check(IDC_ROTATE_AUTO_CROP, autoCrop);
        for (int i = 0; i < 20; ++i)
            d.Click(IDC_ROTATE_CW);
        d.Ok();
    });
    EXPECT_TRUE(j.Menu(editorjourney::kFreeRotateCommand));
}

// Paint mode, the pen with a hard brush of size 8 at the opacity of 100 it
// starts with, and a black stroke across the middle of the photo.
void PaintBlackStroke(journey::Journey& j, CMainFrame& frame)
{
    j.OnDialog("Important", [](journey::DialogDriver& d) { d.Ok(); });
    ASSERT_TRUE(j.Menu(editorjourney::kPaintModeCommand));
    CPaintToolPanel& panel = frame.m_view.m_paintContainer.m_panel;
    CPaintCanvas& canvas = frame.m_view.m_paintContainer.m_canvas;
    const PaintToolEntry* pen = nullptr;
    for (const PaintToolEntry& entry : panel.Entries())
        if (std::strncmp(entry.tooltip, "QuilloSketch", 12) == 0)
            pen = &entry;
    ASSERT_NE(pen, nullptr) << "the pen is in the panel";
    j.Click(panel.m_hWnd, {(pen->rect.left + pen->rect.right) / 2, (pen->rect.top + pen->rect.bottom) / 2});
    const RECT sliders = panel.SliderBlock();
    j.Click(panel.m_hWnd, {sliders.left + 15, sliders.top + 2}); // size 8
    j.Click(panel.m_hWnd, {sliders.left, sliders.top + 12});     // blur 0
    const HWND hwnd = canvas.m_hWnd;
    editorjourney::Mouse(hwnd, QEvent::MouseButtonPress, canvas.ImageToView(8, 16), Qt::LeftButton);
    editorjourney::Mouse(hwnd, QEvent::MouseMove, canvas.ImageToView(24, 12), Qt::LeftButton);
    editorjourney::Mouse(hwnd, QEvent::MouseMove, canvas.ImageToView(40, 16), Qt::LeftButton);
    editorjourney::Mouse(hwnd, QEvent::MouseButtonRelease, canvas.ImageToView(40, 16), Qt::NoButton);
    j.WaitIdle();
}

const PixelMove kPixelMoves[] = {
    {"FreeRotate", [](journey::Journey& j, CMainFrame&) { FreeRotateTenDegrees(j, false); }, false},
    {"FreeRotateAutoCrop", [](journey::Journey& j, CMainFrame&) { FreeRotateTenDegrees(j, true); }, false},
    {"BarrelDistortion",
     [](journey::Journey& j, CMainFrame&) {
         j.OnDialog("Correct Barrel Distort", [&j](journey::DialogDriver& d) {
             j.Wheel(d.Item(IDC_BARREL_AMOUNT), 8);
             EXPECT_NE(::SendMessage(d.Item(IDC_BARREL_AMOUNT), TBM_GETPOS, 0, 0), 0);
             d.Ok();
         });
         EXPECT_TRUE(j.Menu(kBarrelCommand));
     },
     false},
    {"ModifyShape",
     [](journey::Journey& j, CMainFrame&) {
         j.OnDialog("Modify Shape", [&j](journey::DialogDriver& d) {
             d.Click(IDC_SHAPE_NEXT); // the middle half
             if (auto* shape = dynamic_cast<CModifyShapeDlg*>(d.Dialog())) {
                 const RECT r = shape->activeRect;
                 const POINT from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                 const POINT to{from.x + (r.right - r.left) / 5, from.y + (r.bottom - r.top) / 8};
                 editorjourney::Mouse(d.Hwnd(), QEvent::MouseButtonPress, from, Qt::LeftButton);
                 editorjourney::Mouse(d.Hwnd(), QEvent::MouseMove, POINT{(from.x + to.x) / 2, from.y}, Qt::LeftButton);
                 editorjourney::Mouse(d.Hwnd(), QEvent::MouseMove, to, Qt::LeftButton);
                 editorjourney::Mouse(d.Hwnd(), QEvent::MouseButtonRelease, to, Qt::NoButton);
                 j.WaitIdle();
             }
             d.Ok();
         });
         EXPECT_TRUE(j.Menu(kModifyShapeCommand));
     },
     false},
    {"Perspective",
     [](journey::Journey& j, CMainFrame&) {
         j.OnDialog("Perspective Crop", [&j](journey::DialogDriver& d) {
             j.WaitIdle(); // the corners are placed as the picture is drawn
             d.Ok();       // "Crop"
         });
         EXPECT_TRUE(j.Menu(kPerspectiveCommand));
     },
     false},
    {"PaintStroke",
     [](journey::Journey& j, CMainFrame& frame) {
         PaintBlackStroke(j, frame);
         ASSERT_TRUE(j.Menu(editorjourney::kPaintModeCommand)); // back to the view, the stroke one step
     },
     true},
};

class EditorSaveJourneyMoves : public EditorSaveJourney, public ::testing::WithParamInterface<PixelMove> {};

// A PNG whose own alpha is its blue, its pixels moved, saved as PNG: in the
// file every pixel's alpha came from where its colour came from (alpha still
// equal to blue, transparent where the picture is new), a black stroke's
// pixels are opaque, and the colours are those the view showed on its
// background.
TEST_P(EditorSaveJourneyMoves, OwnTransparencyMovesWithItsPixels)
{
    const PixelMove& move = GetParam();
    CQLImage original;
    ASSERT_FALSE(StartOnOwnAlpha(original, true).empty());
    move.run(m_journey, *m_frame);
    m_journey.ExpectAllAnswered();
    ASSERT_EQ(thePhotoDocument.m_history.GetCurrent(), 2) << "one step over the photo as opened";
    ZoomView& view = m_frame->m_view.m_imageView;
    const QImage shown = m_journey.Pixels(view.m_hWnd);
    const std::string saved = m_photos + "moved.png";
    SaveAs(saved);
    m_journey.ExpectAllAnswered();

    const Rgba file = PngElsewhere(saved);
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    ASSERT_EQ(file.width, static_cast<int>(w));
    ASSERT_EQ(file.height, static_cast<int>(h));
    std::size_t apart = 0, unlike = 0, moved = 0, stroke = 0;
    for (int y = 0; y < file.height; ++y)
        for (int x = 0; x < file.width; ++x) {
            const BYTE* p = &file.bytes[(static_cast<std::size_t>(y) * file.width + x) * 4];
            if (move.paints && p[0] == 0 && p[1] == 0 && p[2] == 0) {
                ++stroke;
                apart += p[3] != 255;
            } else {
                apart += p[3] != p[2];
            }
            POINT at{x, y};
            view.ImageToClient(&at);
            // The view shows each colour laid onto its background by its alpha.
            const QRgb pixel = shown.pixel(at.x, at.y);
            unlike += qRed(pixel) != imagecore::BlendOnto(GetRValue(view.m_background), p[0], p[3]) ||
                      qGreen(pixel) != imagecore::BlendOnto(GetGValue(view.m_background), p[1], p[3]) ||
                      qBlue(pixel) != imagecore::BlendOnto(GetBValue(view.m_background), p[2], p[3]);
            const BYTE* before = x < kPictureWidth && y < kPictureHeight ? original.GetBuffer(x, y) : nullptr;
            moved += !before || before[2] != p[0] || before[1] != p[1] || before[0] != p[2];
        }
    EXPECT_EQ(apart, 0u) << "pixels whose alpha came from elsewhere than their colour";
    EXPECT_EQ(unlike, 0u) << "pixels whose colour the view did not show";
    EXPECT_GT(moved, 0u) << "the pixels moved";
    if (move.paints) {
        EXPECT_GT(stroke, 0u) << "the stroke is in the file";
    }
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Edits, EditorSaveJourneyMoves, ::testing::ValuesIn(kPixelMoves),
                         [](const ::testing::TestParamInfo<PixelMove>& info) { return std::string(info.param.name); });

// A stroke painted and taken back by Ctrl+Z in paint mode: the PNG saved
// after paint mode has the alpha the photo was opened with.
TEST_F(EditorSaveJourney, OwnTransparencyComesBackWithAStrokeUndone)
{
    CQLImage original;
    ASSERT_FALSE(StartOnOwnAlpha(original).empty());
    PaintBlackStroke(m_journey, *m_frame);
    ASSERT_TRUE(m_frame->m_view.m_paintContainer.m_canvas.CanUndo());
    m_journey.Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(m_journey.Menu(editorjourney::kPaintModeCommand));
    m_journey.ExpectAllAnswered();
    const std::string saved = m_photos + "undone.png";
    SaveAs(saved);
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(AlphaElsewhere(saved), AlphaOf(original));
    m_journey.Close();
}

// Save back watched on disk: the photo's name gets one whole new file, by
// one rename, and is never written in place; the new file has its EXIF.
TEST_F(EditorSaveJourney, SaveBackReplacesThePhotoOnce)
{
    const std::string photo = exiftest::JpegWithExif(
        m_photos + "camera.jpg", {exiftest::Text(271, "Maker"), exiftest::Text(272, "Model X"),
                                  exiftest::Rational(282, 72, 1), exiftest::Rational(283, 72, 1)});
    ASSERT_NE(Start(photo), nullptr);
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, m_photos.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE), 0);
    SaveBack();
    m_journey.ExpectAllAnswered();
    int renamedOnto = 0, writtenInPlace = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len && std::string(event->name) == "camera.jpg") {
                renamedOnto += (event->mask & IN_MOVED_TO) != 0;
                writtenInPlace += (event->mask & (IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE)) != 0;
            }
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    EXPECT_EQ(renamedOnto, 1);
    EXPECT_EQ(writtenInPlace, 0);
    if (exiftest::HasExiv2Program()) {
        const exiftest::MetadataDump after = exiftest::DumpMetadata(photo);
        ASSERT_TRUE(after.count("Exif.Image.Model"));
        EXPECT_EQ(after.at("Exif.Image.Model"), std::vector<std::string>{"Model X"});
    }
    m_journey.Close();
}

// Save as onto a disk with too little room for the photo (though more than
// a little): the message names the file and the system's reason, and no
// part of a file is left.
TEST_F(EditorSaveJourney, SaveAsOnAFullDiskNamesTheFileAndTheReason)
{
    const std::string disk = m_journey.Folder() + "disk/";
    fs::create_directories(disk);
    if (!mounttest::MountTmpfs(disk, "size=3m"))
        GTEST_SKIP() << "this system allows no mount namespace";
    {
        std::ofstream filler(disk + "filler", std::ios::binary);
        filler << std::string(std::size_t{3} << 19, 'f'); // 1.5 MiB of 3
    }
    CQLImage noise;
    noise.Create(900, 700);
    unsigned seed = 7;
    for (UINT i = 0; i < noise.GetAreaByteSize(); ++i)
        noise.GetBuffer(0, 0)[i] = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::string photo = m_photos + "noise.bmp";
    ASSERT_EQ(noise.SaveToFile(photo.c_str()), 0);
    ASSERT_NE(Start(photo), nullptr);
    const std::string target = disk + "noise.png";
    m_journey.OnMessage(IDOK, "Can not save file!");
    SaveAs(target);
    m_journey.ExpectAllAnswered();
    ASSERT_FALSE(m_journey.Messages().empty());
    EXPECT_EQ(m_journey.Messages().back().text,
              std::string("Can not save file!\n") + target + "\n" + std::strerror(ENOSPC));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
    m_journey.Close();
}

// Save back of a PNG after an edit: its profile, colour chunks, physical
// size and texts are all still there, as they were.
TEST_F(EditorSaveJourney, SaveBackKeepsAPngsOwnMetadata)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is absent";
    const std::string photo = PngWithItsOwnMetadata(m_photos + "studio.png");
    const std::set<std::string> before = ExiftoolLines(photo);
    ASSERT_GT(before.size(), 10u);
    ASSERT_NE(Start(photo), nullptr);
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    SaveBack();
    m_journey.ExpectAllAnswered();
    std::vector<std::string> lost = Lost(before, ExiftoolLines(photo));
    // The pixels were coded anew: how they are coded may differ.
    std::erase_if(lost, [](const std::string& line) { return line.rfind("[PNG] ", 0) == 0 && line.find("Filter") != std::string::npos; });
    EXPECT_TRUE(lost.empty()) << ::testing::PrintToString(lost);
    m_journey.Close();
}

// The kinds of a PNG's chunks in their order, the pixels' IDAT once.
std::vector<std::string> ChunkKinds(const std::string& path)
{
    const std::vector<BYTE> png = exiftest::FileBytes(path);
    std::vector<std::string> kinds;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        const std::string kind(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (kinds.empty() || kind != "IDAT" || kinds.back() != "IDAT")
            kinds.push_back(kind);
        at += 12 + length;
    }
    return kinds;
}

// Save back of a PNG whose EXIF is an eXIf chunk, or a text chunk as other
// writers make it, and whose texts are international ones with a language:
// each comes back as the same kind of chunk, in its place, and reads the
// same, so readers that know only eXIf keep the EXIF. The commands that
// write the EXIF, then the texts, into the photo.
struct PngChunkCase {
    const char* name;
    const char* exif;
};
const PngChunkCase kPngChunkCases[] = {
    {"ExifChunk", "exiftool -q -overwrite_original -EXIF:Make=Maker -EXIF:Model='Model 7' "
                  "-EXIF:Artist='A. Painter' -EXIF:DateTimeOriginal='2024:05:01 06:30:00'"},
    {"ExifText", "exiv2 -M'set Exif.Image.Make Maker' -M'set Exif.Image.Artist A. Painter' "
                 "-M'set Exif.Photo.DateTimeOriginal 2024:05:01 06:30:00'"},
};

class EditorSaveJourneyPngChunks : public EditorSaveJourney, public ::testing::WithParamInterface<PngChunkCase> {};

TEST_P(EditorSaveJourneyPngChunks, SaveBackKeepsAPngsChunkKinds)
{
    if (!HasExiftool() || std::system("exiv2 --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool or exiv2 is absent";
    const std::string photo = WritePicture(m_photos + "tagged.png", true);
    const std::string exif = std::string(GetParam().exif) + " '" + photo + "'";
    ASSERT_EQ(std::system(exif.c_str()), 0);
    const std::string texts = "exiftool -q -overwrite_original '-PNG:Copyright-de=Alle Rechte' "
                              "'-PNG:Description-en=Harbour at dawn' '" + photo + "'";
    ASSERT_EQ(std::system(texts.c_str()), 0);
    const std::vector<std::string> kinds = ChunkKinds(photo);
    ASSERT_EQ(std::count(kinds.begin(), kinds.end(), "iTXt"), 2) << ::testing::PrintToString(kinds);
    const std::set<std::string> before = ExiftoolLines(photo);
    ASSERT_NE(Start(photo), nullptr);
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(ChunkKinds(photo), kinds);
    std::vector<std::string> lost = Lost(before, ExiftoolLines(photo));
    std::erase_if(lost, [](const std::string& line) { return line.rfind("[PNG] ", 0) == 0 && line.find("Filter") != std::string::npos; });
    EXPECT_TRUE(lost.empty()) << ::testing::PrintToString(lost);
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorSaveJourneyPngChunks, ::testing::ValuesIn(kPngChunkCases),
                         [](const ::testing::TestParamInfo<PngChunkCase>& info) { return std::string(info.param.name); });

// Save back of a JPEG whose EXIF block, with what the save adds, would no
// longer fit in its segment: the photo stays as it was, and the user is told
// that its metadata could not be written and why.
TEST_F(EditorSaveJourney, SaveBackWhoseMetadataCannotBeWrittenKeepsThePhotoAndSaysWhy)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is absent";
    const std::string photo = WritePicture(m_photos + "minutes.jpg", false);
    const std::string description = m_photos + "minutes.txt";
    std::ofstream(description) << std::string(65300, 'm');
    const std::string command = "exiftool -q -overwrite_original '-ImageDescription<=" + description +
                                "' -Make=Maker '" + photo + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<BYTE> before = exiftest::FileBytes(photo);
    ASSERT_GT(before.size(), 65300u);
    ASSERT_NE(Start(photo), nullptr);
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    m_journey.OnMessage(IDOK, "could not be written");
    SaveBack();
    m_journey.ExpectAllAnswered();
    EXPECT_TRUE(exiftest::FileBytes(photo) == before);
    ASSERT_FALSE(m_journey.Messages().empty());
    EXPECT_EQ(m_journey.Messages().back().text,
              "Can not save file!\n" + photo +
                  "\nThe photo's EXIF, IPTC and XMP could not be written: they do not fit in the file's EXIF block.");
    m_journey.OnMessage(IDNO, "save it before close");
    m_journey.Close();
}

// Save back of a TIFF after an edit: its profile, XMP, IPTC and EXIF items
// and its resolution are all still there, as they were; so is a profile that
// is all the file has besides its resolution. exiftool's arguments for each,
// or a file of the corpus.
const char* const kTiffKindNames[] = {"EveryKindAt300Dpi", "ProfileAt96Dpi", "BigEndianProfileOnly"};

class EditorSaveJourneyTiff : public EditorSaveJourney, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditorSaveJourneyTiff, SaveBackKeepsATiffsOwnMetadata)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is absent";
    const std::string param = GetParam();
    const std::string photo = m_photos + "studio.tif";
    if (param.ends_with(".tiff")) {
        const std::string corpus = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/tiff/" + param;
        if (!fs::exists(corpus))
            GTEST_SKIP() << corpus << " is absent";
        fs::copy_file(corpus, photo, fs::copy_options::overwrite_existing);
        fs::permissions(photo, fs::perms::owner_write, fs::perm_options::add);
    } else {
        TiffWithItsOwnMetadata(photo, param);
    }
    const std::set<std::string> before = ExiftoolLines(photo);
    ASSERT_GT(before.size(), 10u);
    ASSERT_NE(Start(photo), nullptr);
    ASSERT_TRUE(m_journey.Menu(kCommands[0].id));
    SaveBack();
    m_journey.ExpectAllAnswered();
    std::vector<std::string> lost = Lost(before, ExiftoolLines(photo));
    // The pixels were coded anew: how they are laid out may differ (an alpha
    // of all 255 is no alpha).
    std::erase_if(lost, [](const std::string& line) {
        return line.rfind("[IFD0] ", 0) == 0 &&
               std::ranges::any_of(std::initializer_list<const char*>{"Strip ", "Sample", "Bits Per", "Predictor"},
                                   [&](const char* layout) { return line.find(layout) != std::string::npos; });
    });
    EXPECT_TRUE(lost.empty()) << ::testing::PrintToString(lost);
    m_journey.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorSaveJourneyTiff,
    ::testing::Values("-XMP-dc:Title='Harbour at dawn' -XMP-dc:Creator='A. Painter' -IPTC:Keywords=harbour "
                      "-IPTC:City=Porto -EXIF:Make=Maker -EXIF:Model='Model 7' -EXIF:Artist='A. Painter' "
                      "-EXIF:DateTimeOriginal='2024:05:01 06:30:00' -XResolution=300 -YResolution=300",
                      "-XResolution=96 -YResolution=96",
                      // A big-endian one with an associated alpha made opaque, and a profile only.
                      "Tless0.tiff"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(kTiffKindNames[info.index]); });

}  // namespace
