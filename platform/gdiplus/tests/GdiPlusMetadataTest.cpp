// A photo's whole metadata carried into a new file written from its pixels:
// EXIF, IPTC, XMP and comment come along, the size items state the new
// pixels, the thumbnail of the old ones is gone, the new pixels stay.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/tests/TestDir.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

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

TEST(GdiPlusMetadata, ANewFileTakesThePhotosMetadataLessWhatItsPixelsMakeUntrue)
{
    TestDir dir;
    const std::string photo = dir / "photo.jpg";
    Photo(photo, 16, 8);
    // A thumbnail to carry or not: any small JPEG.
    const std::string small = dir / "small.jpg";
    Photo(small, 8, 8);
    {
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(photo);
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        exif["Exif.Image.Artist"] = "Ann";
        exif["Exif.Photo.PixelXDimension"] = std::uint16_t(16);
        exif["Exif.Photo.PixelYDimension"] = std::uint16_t(8);
        exif["Exif.Photo.Flash"] = std::uint16_t(0x19);
        const std::vector<BYTE> thumb = Bytes(small);
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()));
        file->iptcData()["Iptc.Application2.Caption"] = "A lake";
        file->xmpData()["Xmp.dc.rights"] = "lang=x-default All mine";
        file->setComment("Taken at dawn");
        file->writeMetadata();
    }
    const std::string saved = dir / "saved.jpg";
    Photo(saved, 40, 24);
    const std::vector<BYTE> pixels = PixelSegments(Bytes(saved));

    GpImage* from = Load(photo);
    GpImage* to = Load(saved);
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(qlgdiplus::HasMetadata(from));
    EXPECT_FALSE(qlgdiplus::HasMetadata(to));
    ASSERT_EQ(qlgdiplus::CopyMetadata(from, to), Ok);
    UINT count = 0, size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(GdipGetImageEncoders(count, size, encoders), Ok);
    const std::u16string w = Wide(saved);
    ASSERT_EQ(GdipSaveImageToFile(to, reinterpret_cast<const WCHAR*>(w.c_str()), &encoders[0].Clsid, nullptr), Ok);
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
