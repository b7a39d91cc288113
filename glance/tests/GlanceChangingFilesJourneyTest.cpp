// The quick viewer stepping through a folder whose photos another program
// (a sync tool, a camera import, an editor) cuts short, empties or scribbles
// over while the viewer reads them, then puts back.
#include "glance/GlanceApp.h"
#include "glance/GlanceDlg.h"
#include "glance/GlanceTexts.h"
#include "glance/LoadingThread.h"
#include "platform/afx/tests/Journey.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"
#include "platform/win/Threads.h"

#include <QImage>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Harm { Cut, Emptied, Scribbled };

const char* NameOf(Harm harm)
{
    switch (harm) {
    case Harm::Cut: return "cut short";
    case Harm::Emptied: return "emptied";
    default: return "scribbled over";
    }
}

// Blocks of noise written over the file in place, past its first 4 KB:
// same size, other bytes.
void Scribble(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::vector<char> block(16 * 1024);
    unsigned seed = 77;
    for (char& c : block) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    for (int k = 0; k < 8; ++k) {
        const off_t at = 4096 + (size - 4096) * k / 8;
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(off_t(block.size()), size - at));
        ASSERT_EQ(::pwrite(fd, block.data(), n, at), static_cast<ssize_t>(n));
    }
    ::close(fd);
}

// What the hook does to the next photo the loading thread opens, and what
// it did. The hook is a plain function, so this lives outside the case.
struct Harming {
    std::mutex lock;
    std::optional<Harm> armed;
    std::string path;
    Harm how = Harm::Cut;
};
Harming g_harming;

// Runs on the reader's thread once it has the file open and before it reads.
void HarmWhenOpen(const char* path)
{
    if (::GetCurrentThreadId() != glance::LoadingThread().m_nThreadID)
        return; // the window's own look at a file that failed
    std::lock_guard held(g_harming.lock);
    if (!g_harming.armed)
        return;
    g_harming.how = *std::exchange(g_harming.armed, std::nullopt);
    g_harming.path = path;
    switch (g_harming.how) {
    case Harm::Cut: ASSERT_EQ(::truncate(path, 4096), 0); break;
    case Harm::Emptied: ASSERT_EQ(::truncate(path, 0), 0); break;
    case Harm::Scribbled: Scribble(path); break;
    }
}

// Noise around one colour: no format squeezes it below 256 KB.
void MakeNoisy(CQLImage& image, QRgb colour)
{
    ASSERT_EQ(image.Create(1000, 750), 0);
    unsigned seed = colour;
    const auto around = [&](int base) {
        seed = seed * 1103515245u + 12345u;
        return BYTE(std::clamp(base + int(seed >> 24) % 81 - 40, 0, 255));
    };
    for (int y = 0; y < 750; ++y)
        for (int x = 0; x < 1000; ++x)
            image.PutPixel(x, y, CPixel{around(qBlue(colour)), around(qGreen(colour)), around(qRed(colour)), 255});
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Written over in place, as a copy over it writes it.
void WriteInPlace(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Be32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift);
}

// The PNG with an XMP text chunk of some megabytes after its header.
void AddLargeXmp(const std::string& path)
{
    std::string xmp = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:source>";
    xmp.append(std::size_t{4} << 20, 'x');
    xmp += "</dc:source></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    std::string chunk = "iTXt";
    chunk.append("XML:com.adobe.xmp", 17).append(5, '\0');
    chunk += xmp;
    std::string png = ReadAll(path);
    std::string whole;
    Be32(whole, static_cast<std::uint32_t>(chunk.size() - 4));
    whole += chunk;
    Be32(whole, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
    png.insert(8 + 25, whole); // after the signature and IHDR
    WriteInPlace(path, png);
}

// The mean colour of the middle of the view, where the photo is centred.
QRgb MiddleColour(const QImage& view)
{
    const QImage img = view.convertToFormat(QImage::Format_RGB32);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = img.height() / 2 - 20; y < img.height() / 2 + 20; ++y)
        for (int x = img.width() / 2 - 20; x < img.width() / 2 + 20; ++x) {
            const QRgb p = img.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return qRgb(int(r / n), int(g / n), int(b / n));
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
           std::abs(qBlue(a) - qBlue(b)) <= 24;
}

// A JPEG, a PNG carrying megabytes of XMP and a TIFF, each well over 256 KB.
// QuilloGlance steps Right and Left through them for rounds while the photo
// its loading thread opens is cut short, emptied or scribbled over right
// after it is open, and put back once the step has come to rest. It lives
// on; each step shows the photo whole or names it as damaged, and a photo
// put back shows whole the next time a step reaches it.
TEST(GlanceJourney, QuilloGlanceStepsThroughPhotosCutAndPutBackWhileItReadsThem)
{
    journey::Journey j;
    const std::string folder = j.Home() + "photos/";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        QRgb colour;
    } photos[3] = {{"a.jpg", qRgb(200, 40, 40)}, {"b.png", qRgb(40, 160, 40)}, {"c.tif", qRgb(40, 40, 200)}};
    std::string bytes[3];
    CQLImageCodec::Start();
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder + photos[i].name;
        CQLImage image;
        MakeNoisy(image, photos[i].colour);
        CQLImageCodec codec;
        ASSERT_EQ(codec.SaveFile(path.c_str(), &image), 1) << path;
        if (i == 1)
            AddLargeXmp(path);
        bytes[i] = ReadAll(path);
        ASSERT_GT(bytes[i].size(), 256u * 1024) << path;
    }
    ASSERT_GT(bytes[1].size(), 4u << 20) << "the PNG carries its XMP";

    constexpr int kRounds = 8;
    // A round ends where it began; seven steps against arming two of three
    // bring each photo under each harm while it is the one shown.
    const int keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                        Qt::Key_Left,  Qt::Key_Right, Qt::Key_Right};
    int refused[3][3] = {}, wholeAfterPutBack[3] = {}, steps = 0;
    qlwin::SetOpenedForReadingHook(HarmWhenOpen);
    glance::FillGlanceTexts();
    j.MakeApp<glance::GlanceApp>();
    j.OnDialog("", [&](journey::DialogDriver& viewer) {
        auto* dialog = dynamic_cast<glance::GlanceDlg*>(viewer.Dialog());
        ASSERT_NE(dialog, nullptr);
        const HWND view = dialog->m_view.m_hWnd;
        ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find("a.jpg") != std::string::npos; }, "a.jpg shown"));
        ASSERT_TRUE(j.WaitIdle());
        int at = 0, harms = 0;
        bool putBack[3] = {}; // harmed and put back since last shown whole
        for (int round = 0; round < kRounds; ++round)
            for (int step = 0; step < int(std::size(keys)); ++step, ++steps) {
                const int to = (at + (keys[step] == Qt::Key_Right ? 1 : 2)) % 3;
                const std::string name = photos[to].name;
                SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step) + " to " + name);
                // Two steps of three harm the first photo the loader opens.
                {
                    std::lock_guard held(g_harming.lock);
                    g_harming.path.clear();
                    if (steps % 3 != 2)
                        g_harming.armed = static_cast<Harm>(harms++ % 3);
                }
                j.Key(keys[step]);
                ASSERT_TRUE(j.WaitUntil([&] { return viewer.Caption().find(name) != std::string::npos; },
                                        "the step's photo named in the title"));
                ASSERT_TRUE(j.WaitIdle());
                ASSERT_TRUE(::IsWindow(viewer.Hwnd())) << "the viewer lives";
                std::string harmed;
                Harm how = Harm::Cut;
                {
                    std::lock_guard held(g_harming.lock);
                    g_harming.armed.reset();
                    harmed = g_harming.path;
                    how = g_harming.how;
                }
                const std::string said = dialog->m_view.Message();
                const QRgb middle = MiddleColour(j.Pixels(view));
                if (harmed != folder + name) {
                    EXPECT_EQ(said, "") << "a photo left whole shows whole";
                    EXPECT_TRUE(Near(middle, photos[to].colour)) << "on screen: " << std::hex << middle;
                    wholeAfterPutBack[to] += std::exchange(putBack[to], false) ? 1 : 0;
                } else {
                    SCOPED_TRACE(NameOf(how));
                    const std::string canNot = "Can not open file " + name + ": ";
                    if (how == Harm::Cut)
                        EXPECT_EQ(said, canNot + "the file is damaged or incomplete.");
                    else if (how == Harm::Emptied)
                        EXPECT_EQ(said, canNot + "the file is empty.");
                    else
                        EXPECT_TRUE(said.empty() || said.rfind(canNot, 0) == 0) << said;
                    refused[to][int(how)] += said.empty() ? 0 : 1;
                    for (const auto& photo : photos)
                        EXPECT_TRUE(said.empty() || !Near(middle, photo.colour))
                            << "no photo under the word: " << std::hex << middle;
                }
                // Put back, in place.
                for (int i = 0; i < 3; ++i)
                    if (harmed == folder + photos[i].name) {
                        WriteInPlace(harmed, bytes[i]);
                        putBack[i] = true;
                    }
                at = to;
            }
        j.Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(j.Start({folder + "a.jpg"})) << "the viewer ends with its window";
    qlwin::SetOpenedForReadingHook(nullptr);
    EXPECT_EQ(dynamic_cast<glance::GlanceApp*>(AfxGetApp())->m_exitCode, 0);
    EXPECT_EQ(steps, kRounds * int(std::size(keys))) << "every step taken";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(photos[i].name);
        EXPECT_GT(refused[i][int(Harm::Cut)], 0) << "refused on screen when cut short as it is read";
        EXPECT_GT(refused[i][int(Harm::Emptied)], 0) << "refused on screen when emptied as it is read";
        EXPECT_GT(wholeAfterPutBack[i], 0) << "shown whole once put back";
    }
}

} // namespace
