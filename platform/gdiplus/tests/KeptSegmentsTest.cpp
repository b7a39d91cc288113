// A JPEG whose EXIF segment no reader can follow, or whose markers have fill
// bytes before them, keeps every metadata segment through a write: new
// pixels carrying the photo's metadata and the photo's own file patched.
// The damaged segment goes along as it is; a write that would set an item
// in it is refused, the file left as it was.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/gdiplus/tests/KeptSegmentsPhotos.h"
#include "platform/gdiplus/tests/PreviewPhotos.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using keptphotos::Bytes;
using keptphotos::Oddity;

std::u16string Wide(const std::string& s)
{
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

CLSID JpegEncoder()
{
    CLSID clsid{};
    UINT count = 0, size = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    EXPECT_EQ(GdipGetImageEncoders(count, size, encoders), Ok);
    return count ? encoders[0].Clsid : clsid;
}

bool Set(GpImage* image, PROPID tag, const char* text)
{
    PropertyItem item{tag, static_cast<ULONG>(std::strlen(text) + 1), PropertyTagTypeASCII, const_cast<char*>(text)};
    return GdipSetPropertyItem(image, &item) == Ok;
}

struct Case {
    const char* name;
    Oddity oddity;
    bool damaged; // the EXIF segment cannot be read
};

const Case kCases[] = {
    {"MalformedExif", Oddity::MalformedExif, true},
    {"FillBytes", Oddity::FillBytes, false},
};

class KeptSegments : public ::testing::TestWithParam<Case> {};

TEST_P(KeptSegments, NewPixelsCarryEverySegmentOfThePhoto)
{
    TestDir dir;
    const std::string path = dir / "photo.jpg";
    const Bytes photo = keptphotos::Photo(previewphotos::Picture(200, 200), GetParam().oddity);
    previewphotos::WriteBytes(path, photo);
    ASSERT_GE(keptphotos::MetadataSegments(photo).size(), 6u);

    GpImage* from = nullptr;
    const std::u16string w = Wide(path);
    ASSERT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &from), Ok);
    EXPECT_EQ(qlgdiplus::ExifBlockDamaged(from), GetParam().damaged);
    EXPECT_TRUE(qlgdiplus::HasMetadata(from));

    // New pixels, as the editor writes them, and the photo's metadata.
    const Bytes pixels = previewphotos::Picture(200, 200);
    for (const bool setsItem : {false, true}) {
        SCOPED_TRACE(setsItem ? "an item set" : "no item set");
        GpImage* image = nullptr;
        ASSERT_EQ(qlgdiplus::LoadImageFromMemory(pixels.data(), pixels.size(), &image), Ok);
        ASSERT_EQ(qlgdiplus::CopyMetadata(from, image), Ok);
        if (setsItem) {
            ASSERT_TRUE(Set(image, 315, "Ann"));
        }
        std::vector<BYTE> out;
        const GpStatus status = qlgdiplus::SaveImageToMemory(image, pixels.data(), pixels.size(), out);
        GdipDisposeImage(image);
        if (setsItem && GetParam().damaged) {
            EXPECT_EQ(status, PropertyNotSupported) << "the damaged block is never replaced unasked";
            continue;
        }
        ASSERT_EQ(status, Ok);
        // A damaged block goes as it is; a readable one may take the item.
        const bool exif = GetParam().damaged;
        EXPECT_TRUE(keptphotos::MetadataSegments(out, exif) == keptphotos::MetadataSegments(photo, exif))
            << "every segment byte for byte";
    }
    GdipDisposeImage(from);
}

TEST_P(KeptSegments, ThePhotosOwnFileKeepsEverySegment)
{
    TestDir dir;
    const std::string path = dir / "photo.jpg";
    const Bytes photo = keptphotos::Photo(previewphotos::Picture(200, 200), GetParam().oddity);
    const std::u16string w = Wide(path);
    const CLSID jpeg = JpegEncoder();
    for (const bool setsItem : {false, true}) {
        SCOPED_TRACE(setsItem ? "an item set" : "no item set");
        previewphotos::WriteBytes(path, photo);
        GpImage* image = nullptr;
        ASSERT_EQ(GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image), Ok);
        if (setsItem) {
            ASSERT_TRUE(Set(image, 315, "Ann"));
        }
        const GpStatus status = GdipSaveImageToFile(image, reinterpret_cast<const WCHAR*>(w.c_str()), &jpeg, nullptr);
        GdipDisposeImage(image);
        const Bytes saved = previewphotos::FileBytes(path);
        if (setsItem && GetParam().damaged) {
            EXPECT_EQ(status, PropertyNotSupported);
            EXPECT_TRUE(saved == photo) << "the file as it was";
            continue;
        }
        ASSERT_EQ(status, Ok);
        EXPECT_TRUE(keptphotos::MetadataSegments(saved, !setsItem) == keptphotos::MetadataSegments(photo, !setsItem));
        if (!setsItem && GetParam().damaged) {
            EXPECT_TRUE(saved == photo) << "nothing to change: the file byte for byte";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, KeptSegments, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
