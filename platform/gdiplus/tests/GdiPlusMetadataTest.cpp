// A photo's whole metadata carried into a new file written from its pixels:
// EXIF, IPTC, XMP and comment come along, the size items state the new
// pixels, the thumbnail of the old ones is gone, the new pixels stay.
#include "imagecore/ImageLimits.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/FileOps.h"
#include "platform/win/tests/TestDir.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The codec's JPEG encoder, the first it lists.
CLSID JpegEncoder()
{
    UINT count = 0, size = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    EXPECT_EQ(GdipGetImageEncoders(count, size, encoders), Ok);
    return count ? encoders[0].Clsid : CLSID{};
}

std::u16string Wide(const std::string& s)
{
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

GpImage* Load(const std::string& path)
{
    GpImage* image = nullptr;
    const std::u16string w = Wide(path);
    EXPECT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
    return image;
}

std::vector<BYTE> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The segments other than APPn and comments, with the scan: the
// compressed pixels.
std::vector<BYTE> PixelSegments(const std::vector<BYTE>& f)
{
    std::vector<BYTE> kept;
    std::size_t at = 2;
    while (at + 4 <= f.size() && f[at] == 0xFF) {
        const BYTE marker = f[at + 1];
        if (marker == 0xDA) {
            kept.insert(kept.end(), f.begin() + long(at), f.end());
            break;
        }
        const std::size_t end = std::min(f.size(), at + 2 + (std::size_t(f[at + 2]) << 8 | f[at + 3]));
        if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE)
            kept.insert(kept.end(), f.begin() + long(at), f.begin() + long(end));
        at = end;
    }
    return kept;
}

void Photo(const std::string& path, int width, int height)
{
    CQLImage image;
    ASSERT_EQ(image.Create(width, height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 7), BYTE(y * 13), 90, 255});
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile(path.c_str(), &image), 0);
}

// A photo's EXIF (the artist, the flash, and what more adds), IPTC caption,
// XMP rights and comment, written by Exiv2.
void AddMetadata(const std::string& photo, const std::function<void(Exiv2::ExifData&)>& more = {})
{
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(photo);
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.Image.Artist"] = "Ann";
    exif["Exif.Photo.Flash"] = std::uint16_t(0x19);
    if (more)
        more(exif);
    file->iptcData()["Iptc.Application2.Caption"] = "A lake";
    file->xmpData()["Xmp.dc.rights"] = "lang=x-default All mine";
    file->setComment("Taken at dawn");
    file->writeMetadata();
}

TEST(GdiPlusMetadata, ANewFileTakesThePhotosMetadataLessWhatItsPixelsMakeUntrue)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    Photo(photo, 16, 8);
    // A thumbnail to carry or not: any small JPEG.
    const std::string small = dir / "small.jpg";
    Photo(small, 8, 8);
    AddMetadata(photo, [&](Exiv2::ExifData& exif) {
        exif["Exif.Photo.PixelXDimension"] = std::uint16_t(16);
        exif["Exif.Photo.PixelYDimension"] = std::uint16_t(8);
        const std::vector<BYTE> thumb = Bytes(small);
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()));
    });
    const std::string saved = dir / "saved.jpg";
    Photo(saved, 40, 24);
    const std::vector<BYTE> pixels = PixelSegments(Bytes(saved));

    GpImage* from = Load(photo);
    GpImage* to = Load(saved);
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(qlgdiplus::HasMetadata(from));
    EXPECT_FALSE(qlgdiplus::HasMetadata(to));
    ASSERT_EQ(qlgdiplus::CopyMetadata(from, to), Ok);
    const CLSID jpeg = JpegEncoder();
    const std::u16string w = Wide(saved);
    ASSERT_EQ(GdipSaveImageToFile(to, reinterpret_cast<const WCHAR*>(w.c_str()), &jpeg, nullptr), Ok);
    GdipDisposeImage(from);
    GdipDisposeImage(to);

    EXPECT_EQ(PixelSegments(Bytes(saved)), pixels);
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(saved);
    file->readMetadata();
    const Exiv2::ExifData& exif = file->exifData();
    auto text = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string("<none>") : it->toString();
    };
    EXPECT_EQ(text("Exif.Image.Artist"), "Ann");
    EXPECT_EQ(text("Exif.Photo.Flash"), "25");
    EXPECT_EQ(text("Exif.Photo.PixelXDimension"), "40");
    EXPECT_EQ(text("Exif.Photo.PixelYDimension"), "24");
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"))->typeId(), Exiv2::unsignedShort);
    EXPECT_EQ(Exiv2::ExifThumbC(exif).copy().size_, 0);
    const Exiv2::IptcData& iptc = file->iptcData();
    const auto caption = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
    ASSERT_NE(caption, iptc.end());
    EXPECT_EQ(caption->toString(), "A lake");
    const Exiv2::XmpData& xmp = file->xmpData();
    const auto rights = xmp.findKey(Exiv2::XmpKey("Xmp.dc.rights"));
    ASSERT_NE(rights, xmp.end());
    EXPECT_EQ(rights->toString(), "lang=\"x-default\" All mine");
    EXPECT_EQ(file->comment(), "Taken at dawn");
}

// What the codec writes is no metadata of the photo's, TIFF included.
TEST(GdiPlusMetadata, CodecFilesHaveNoneOfTheirOwn)
{
    TestDir dir;
    for (const char* name : {"a.jpg", "a.png", "a.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        Photo(path, 12, 10);
        GpImage* image = Load(path);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(qlgdiplus::HasMetadata(image));
        GdipDisposeImage(image);
    }
}

} // namespace

namespace {

std::string Segment(BYTE marker, const std::string& body)
{
    const std::size_t size = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(size >> 8), static_cast<char>(size & 0xFF)} +
           body;
}

std::string XmpSegment(const std::string& packet)
{
    return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

// Spaced as no encoder would space it, so a packet encoded again shows.
std::string Packet(const char* format)
{
    return std::string("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n  <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">   <rdf:Description "
                       "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"") +
           format + "\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The photo as Exiv2 writes it back with what it read, the XMP packet as
// it stands; empty when Exiv2 cannot.
std::vector<BYTE> Exiv2Rewrites(const std::string& path, const std::string& copy)
{
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    try {
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(copy);
        file->readMetadata();
        file->writeXmpFromPacket(true);
        file->writeMetadata();
    } catch (const Exiv2::AnyError&) {
        return {};
    }
    return Bytes(copy);
}

} // namespace

// A photo read keeps its XMP packet byte for byte as Exiv2 finds it (the
// first one, wherever it stands among the segments), with the rest of its
// metadata, and writes it back so: saved unchanged, it stays as it was.
TEST(GdiPlusMetadata, APhotosXmpPacketIsKeptAsExiv2FindsIt)
{
    const std::string exif = [] {
        Exiv2::ExifData data;
        data["Exif.Image.Artist"] = "Ann";
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        return Segment(0xE1, std::string("Exif\0\0", 6) + std::string(blob.begin(), blob.end()));
    }();
    const std::string large = Segment(0xE3, std::string(60000, 'a'));
    const struct {
        const char* name;
        std::string segments; // after the start of image, before the codec's own
    } cases[] = {
        {"one packet", exif + XmpSegment(Packet("one"))},
        {"the first of two", XmpSegment(Packet("first")) + exif + XmpSegment(Packet("second"))},
        {"an empty packet first", XmpSegment("") + XmpSegment(Packet("second"))},
        {"after a comment, padding and fill bytes",
         Segment(0xFE, "dawn") + std::string("\x00\x07\xFF\xFF", 4) + XmpSegment(Packet("padded")).substr(1)},
        {"a packet ending in NULs", XmpSegment(Packet("nul") + std::string(3, '\0')) + exif},
        {"after a marker without a length", std::string("\xFF\xD0", 2) + XmpSegment(Packet("restart"))},
        {"after segments past the first read", large + large + XmpSegment(Packet("far"))},
        {"a photo past the first read without one", large + large + exif},
        {"within a comment's length", Segment(0xFE, "dawn").substr(0, 3) + "\x10" +
                                                         XmpSegment(Packet("hidden"))},
    };
    TestDir dir;
    const std::string plain = dir / "plain.jpg";
    Photo(plain, 16, 8);
    const std::vector<BYTE> pixels = Bytes(plain);
    const CLSID jpeg = JpegEncoder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "photo.jpg";
        std::string bytes(pixels.begin(), pixels.end());
        bytes.insert(2, c.segments);
        dir.write("photo.jpg", bytes);
        const std::vector<BYTE> expected = Exiv2Rewrites(path, dir / "expected.jpg");

        GpImage* image = nullptr;
        const std::u16string w = Wide(path);
        ASSERT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
        // What was read is what is written, by a second save as by the first.
        for (const char* name : {"first.jpg", "second.jpg"}) {
            const std::u16string to = Wide(dir / name);
            const GpStatus saved = GdipSaveImageToFile(image, reinterpret_cast<const WCHAR*>(to.c_str()), &jpeg, nullptr);
            if (!expected.empty()) {
                EXPECT_EQ(saved, Ok) << name;
            }
            // Nothing was changed: the photo as it was, or where its markers
            // cannot be followed, as Exiv2 writes it.
            if (saved == Ok) {
                const std::vector<BYTE> written = Bytes(dir / name);
                EXPECT_TRUE(written == Bytes(path) || written == expected) << name;
            }
        }
        GdipDisposeImage(image);
    }
}

// Photos carried on several threads at once each keep their metadata. Every
// packet names a schema not seen before, so the XMP toolkit adds to its
// namespace table while the other threads read it.
TEST(GdiPlusMetadata, PhotosCarriedSideBySideEachKeepTheirMetadata)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    constexpr int kSchemas = 6;
    TestDir dir;
    const std::string plain = dir / "plain.jpg";
    Photo(plain, 16, 8);
    const std::vector<BYTE> pixels = Bytes(plain);
    const CLSID jpeg = JpegEncoder();
    std::vector<std::vector<std::string>> failures(kThreads); // per thread: no lock needed
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string name = std::to_string(t) + "-" + std::to_string(r);
                std::string schemas;
                for (int k = 0; k < kSchemas; ++k) {
                    const std::string prefix = "s" + std::to_string(k);
                    schemas += "xmlns:" + prefix + "=\"http://quillo.test/side/" + name + "/" + prefix + "/\" " +
                               prefix + ":round=\"" + name + "\" ";
                }
                const std::string packet =
                    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" " +
                    schemas + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
                std::string bytes(pixels.begin(), pixels.end());
                bytes.insert(2, XmpSegment(packet));
                dir.write("photo-" + name + ".jpg", bytes);
                const std::string out = dir / ("out-" + name + ".jpg");
                dir.write("out-" + name + ".jpg", std::string(pixels.begin(), pixels.end()));

                GpImage* from = nullptr;
                GpImage* to = nullptr;
                const std::u16string source = Wide(dir / ("photo-" + name + ".jpg"));
                const std::u16string target = Wide(out);
                GpStatus status = GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(source.c_str()), &from);
                if (status == Ok)
                    status = GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(target.c_str()), &to);
                if (status == Ok)
                    status = qlgdiplus::CopyMetadata(from, to);
                if (status == Ok)
                    status = GdipSaveImageToFile(to, reinterpret_cast<const WCHAR*>(target.c_str()), &jpeg, nullptr);
                GdipDisposeImage(from);
                GdipDisposeImage(to);
                const std::vector<BYTE> written = Bytes(out);
                const std::string text(written.begin(), written.end());
                if (status != Ok)
                    failures[t].push_back(name + ": status " + std::to_string(status));
                else if (text.find(packet) == std::string::npos)
                    failures[t].push_back(name + ": packet missing");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (const std::string& f : failures[t])
            ADD_FAILURE() << f;
}

// An image read from a photo file in memory has the items its file gives,
// and its bytes saved in memory are the file GdipSaveImageToFile writes;
// bytes that are no photo, or of another format, are refused.
TEST(GdiPlusMetadata, AnImageInMemoryIsWrittenAsItsFileWouldBe)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    Photo(photo, 16, 8);
    AddMetadata(photo);
    const std::string saved = dir / "saved.jpg";
    Photo(saved, 40, 24);
    const std::vector<BYTE> encoded = Bytes(saved);
    const std::vector<BYTE> own = Bytes(photo);
    GpImage* from = Load(photo);
    ASSERT_NE(from, nullptr);
    const CLSID jpeg = JpegEncoder();
    // The photo's own metadata written back, and the photo's carried into
    // a new file.
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "carried" : "own");
        const std::vector<BYTE>& bytes = carried ? encoded : own;
        const std::string path = dir / "file.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        GpImage* inFile = Load(path);
        GpImage* inMemory = nullptr;
        ASSERT_EQ(qlgdiplus::LoadImageFromMemory(bytes.data(), bytes.size(), &inMemory), Ok);
        ASSERT_NE(inFile, nullptr);
        EXPECT_EQ(qlgdiplus::HasMetadata(inMemory), !carried);
        UINT fileSize = 0, fileCount = 0, memorySize = 0, memoryCount = 0;
        ASSERT_EQ(GdipGetPropertySize(inFile, &fileSize, &fileCount), Ok);
        ASSERT_EQ(GdipGetPropertySize(inMemory, &memorySize, &memoryCount), Ok);
        EXPECT_EQ(memorySize, fileSize);
        EXPECT_EQ(memoryCount, fileCount);
        for (GpImage* image : {inFile, inMemory}) {
            if (carried) {
                ASSERT_EQ(qlgdiplus::CopyMetadata(from, image), Ok);
            }
            const char model[] = "Model X";
            PropertyItem item{272, sizeof model, PropertyTagTypeASCII, const_cast<char*>(model)};
            ASSERT_EQ(GdipSetPropertyItem(image, &item), Ok);
        }
        const std::u16string w = Wide(path);
        ASSERT_EQ(GdipSaveImageToFile(inFile, reinterpret_cast<const WCHAR*>(w.c_str()), &jpeg, nullptr), Ok);
        std::vector<BYTE> out;
        ASSERT_EQ(qlgdiplus::SaveImageToMemory(inMemory, bytes.data(), bytes.size(), out), Ok);
        EXPECT_TRUE(out == Bytes(path));
        // PNG bytes are not the image's JPEG.
        const std::string png = dir / "other.png";
        Photo(png, 4, 4);
        const std::vector<BYTE> other = Bytes(png);
        std::vector<BYTE> refused;
        EXPECT_NE(qlgdiplus::SaveImageToMemory(inMemory, other.data(), other.size(), refused), Ok);
        GdipDisposeImage(inFile);
        GdipDisposeImage(inMemory);
    }
    GdipDisposeImage(from);
    const BYTE text[] = "no photo at all";
    GpImage* none = reinterpret_cast<GpImage*>(1);
    EXPECT_EQ(qlgdiplus::LoadImageFromMemory(text, sizeof text, &none), UnknownImageFormat);
    EXPECT_EQ(none, nullptr);
}

namespace {

// The file the next reader opens, emptied the moment it is open, as a copy
// over it in place begins.
std::string g_emptyWhenOpen;

void EmptyWhenOpen(const char* path)
{
    if (g_emptyWhenOpen != path)
        return;
    g_emptyWhenOpen.clear();
    ASSERT_EQ(::truncate(path, 0), 0);
}

// A photo of noise, which does not compress: over 256 KB in any format.
void NoisePhoto(const std::string& path)
{
    CQLImage image;
    ASSERT_EQ(image.Create(400, 300), 0);
    unsigned seed = 3;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.PutPixel(x, y, CPixel{BYTE(seed >> 24), BYTE(seed >> 16), BYTE(seed >> 8), 255});
        }
    ASSERT_EQ(CQLImageCodec().SaveFile(path.c_str(), &image), 1);
}

} // namespace

// The metadata of a PNG or TIFF, with an XMP packet or without, emptied
// after its reader opened it and before it read it: refused, no signal ends
// the program, and once put back it reads as ever.
// A photo padded past the largest picture a reader may hold: its padding is
// never read into memory. A PNG is read chunk by chunk to its end; a TIFF,
// whose items may lie anywhere, is refused as too large.
TEST(GdiPlusMetadata, APhotoPaddedPastTheReadersLimitIsNeverReadWhole)
{
    TestDir dir;
    const struct {
        const char* name;
        GpStatus status;
    } photos[] = {{"padded.png", Ok}, {"padded.tif", OutOfMemory}};
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const std::string path = dir / photo.name;
        NoisePhoto(path);
        std::filesystem::resize_file(path, imagecore::DecodeByteLimit() + 1);  // sparse: no disk taken
        const std::u16string wide = Wide(path);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        GpImage* image = nullptr;
        EXPECT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(wide.c_str()), &image), photo.status);
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KB more at the peak";
        if (image)
            GdipDisposeImage(image);
    }
}

TEST(GdiPlusMetadata, APhotoEmptiedWhileOpenIsRefusedAndReadsWhenPutBack)
{
    TestDir dir;
    const struct {
        const char* name;
        bool xmp;
    } photos[] = {{"plain.png", false}, {"xmp.png", true}, {"plain.tif", false}, {"xmp.tif", true}};
    qlwin::SetOpenedForReadingHook(EmptyWhenOpen);
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const std::string path = dir / photo.name;
        NoisePhoto(path);
        if (photo.xmp) {
            Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(path);
            file->readMetadata();
            file->xmpData()["Xmp.dc.rights"] = "lang=x-default All mine";
            file->writeMetadata();
        }
        const std::vector<BYTE> bytes = Bytes(path);
        ASSERT_GT(bytes.size(), 256u * 1024);
        const std::u16string wide = Wide(path);
        GpImage* image = nullptr;
        g_emptyWhenOpen = path;
        EXPECT_NE(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(wide.c_str()), &image), Ok);
        EXPECT_EQ(image, nullptr);
        EXPECT_TRUE(g_emptyWhenOpen.empty()) << "emptied while open";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        image = Load(path);
        ASSERT_NE(image, nullptr) << "put back";
        if (photo.xmp) {
            EXPECT_TRUE(qlgdiplus::HasMetadata(image)) << "its packet read";
        }
        GdipDisposeImage(image);
    }
    qlwin::SetOpenedForReadingHook(nullptr);
}
