// Saving EXIF items into a photo through a symbolic link, over a read-only
// photo and on a full disk.
#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/tests/FullDisk.h"
#include "platform/win/tests/TestDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// n counts the terminator, so n - 1 characters are kept; a failed conversion returns 0 and gives
// an empty string.
std::u16string Wide(const std::string& s)
{
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

// Any extension other than .jpg and .png falls to TIFF. If GDI+ lists no encoder for the type, the
// test failure is recorded and a value-initialised CLSID is returned.
CLSID EncoderFor(const std::string& ext)
{
    const char* mime = ext == ".jpg" ? "image/jpeg" : ext == ".png" ? "image/png" : "image/tiff";
    UINT count = 0, size = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    // The size call gives the bytes of the whole list, strings included, so the buffer is sized in
    // bytes and read as the info array at its start.
    std::vector<BYTE> buffer(size);
    auto* infos = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    EXPECT_EQ(GdipGetImageEncoders(count, size, infos), Ok);
    for (UINT i = 0; i < count; ++i)
        if (Wide(mime) == infos[i].MimeType)
            return infos[i].Clsid;
    ADD_FAILURE() << "no encoder " << mime;
    return {};
}

// Every channel value stays within a byte: x * 15 reaches 225, y * 31 reaches 217 and x * y
// reaches 105.
void MakePhoto(const std::string& path)
{
    CQLImage image;
    ASSERT_EQ(image.Create(16, 8), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            image.PutPixel(x, y, CPixel{BYTE(x * 15), BYTE(y * 31), BYTE(x * y), 255});
    CQLImageCodec codec;
    ASSERT_NE(codec.SaveFile(path.c_str(), &image), 0);
}

// The artist item of the photo at path, or "" when it has none.
std::string Artist(const std::string& path)
{
    GpImage* image = nullptr;
    // A failed load returns a marker no test stores, so it fails a comparison with "" or "Someone"
    // rather than passing as no artist.
    if (GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(Wide(path).c_str()), &image) != Ok)
        return "<unreadable>";
    UINT size = 0, count = 0;
    std::string artist;
    if (GdipGetPropertySize(image, &size, &count) == Ok) {
        // The size covers the item array plus the values, which are placed after it in the same
        // buffer, so artist is copied out before the buffer goes. A later item 315 overwrites an
        // earlier one.
        std::vector<BYTE> buffer(size);
        auto* items = reinterpret_cast<PropertyItem*>(buffer.data());
        if (GdipGetAllPropertyItems(image, size, count, items) == Ok)
            for (UINT i = 0; i < count; ++i)
                if (items[i].id == 315)
                    artist = static_cast<const char*>(items[i].value);
    }
    GdipDisposeImage(image);
    return artist;
}

// Loads the photo at path, sets its artist and saves it to path again.
GpStatus SaveArtist(const std::string& path, const std::string& ext, const char* artist)
{
    GpImage* image = nullptr;
    const std::u16string w = Wide(path);
    GpStatus status = GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(w.c_str()), &image);
    if (status != Ok)
        return status;
    std::string text(artist);
    // The value points into text, which lives until the save is done; the size counts the
    // terminator, so "Someone" is stored as 8 bytes.
    PropertyItem item{315, static_cast<ULONG>(text.size() + 1), PropertyTagTypeASCII, text.data()};
    status = GdipSetPropertyItem(image, &item);
    const CLSID clsid = EncoderFor(ext);
    // A save happens only after a successful set, so the status returned is that of the first step
    // that failed.
    if (status == Ok)
        status = GdipSaveImageToFile(image, reinterpret_cast<const WCHAR*>(w.c_str()), &clsid, nullptr);
    GdipDisposeImage(image);
    return status;
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const kFormats[] = {".jpg", ".png", ".tif"};

TEST(GdiPlusSave, ThroughALinkTheTargetGetsTheItemsAndTheLinkStays)
{
    for (const std::string ext : kFormats) {
        SCOPED_TRACE(ext);
        TestDir dir;
        fs::create_directory(dir.path() / "real");
        // The link's relative target is resolved from the link's own directory, which is the test
        // directory.
        MakePhoto(dir / ("real/photo" + ext));
        const std::string link = dir / ("link" + ext);
        fs::create_symlink("real/photo" + ext, link);

        ASSERT_EQ(SaveArtist(link, ext, "Someone"), Ok);
        // The link must still be a link, and its target must hold the item. The top level must
        // hold only the link and the real directory, and real only the photo, so no temporary or
        // replaced file is left.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Artist(dir / ("real/photo" + ext)), "Someone");
        EXPECT_EQ(dir.count(), 2u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()), 1);
    }
}

TEST(GdiPlusSave, AReadOnlyPhotoIsNotReplaced)
{
    for (const std::string ext : kFormats) {
        SCOPED_TRACE(ext);
        TestDir dir;
        const std::string path = dir / ("photo" + ext);
        MakePhoto(path);
        // 0444 clears every write bit. The save must then fail and leave both the bytes and the
        // single file as they were.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const auto before = Bytes(path);
        EXPECT_NE(SaveArtist(path, ext, "Someone"), Ok);
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(dir.count(), 1u);
    }
}

TEST(GdiPlusSave, AFullDiskLeavesThePhotoWhole)
{
    for (const std::string ext : kFormats) {
        SCOPED_TRACE(ext);
        TestDir dir;
        const std::string path = dir / ("photo" + ext);
        MakePhoto(path);
        const auto before = Bytes(path);
        // Full while the photo's data is copied, and only when its new
        // metadata is written.
        for (const rlim_t room : {rlim_t{64}, rlim_t(before.size() + 8)}) {
            SCOPED_TRACE(room);
            GpStatus status = Ok;
            {
                // The limit lives only in this block, so the checks below read the file without
                // it; for a 1,000-byte photo the two rooms are 64 and 1,008 bytes.
                FullDisk full(room);
                ASSERT_TRUE(full.active());
                status = SaveArtist(path, ext, "Someone with a long name");
            }
            EXPECT_NE(status, Ok);
            EXPECT_EQ(Bytes(path), before);
            EXPECT_EQ(dir.count(), 1u) << "no temporary file is left";
        }
    }
}

// The kinds of a PNG's chunks in their order, with a text chunk's keyword.
std::vector<std::string> ChunkKinds(const std::string& path)
{
    const std::vector<char> png = Bytes(path);
    std::vector<std::string> kinds;
    // Starts past the 8-byte PNG signature. Each chunk takes 12 bytes besides its data (length,
    // type, CRC), and the loop stops once fewer than 12 remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(&png[at]);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        std::string kind(&png[at + 4], 4);
        if (kind == "tEXt" || kind == "zTXt" || kind == "iTXt")
            kind += " " + std::string(&png[at + 8], strnlen(&png[at + 8], std::min<std::size_t>(length, 80)));
        kinds.push_back(kind);
        at += 12 + length;
    }
    return kinds;
}

// A PNG's EXIF as an eXIf chunk, or as the text chunk other writers make,
// gets a new item in that same chunk, where it lies; the other chunks stay.
TEST(GdiPlusSave, APngsExifStaysInItsOwnKindOfChunk)
{
    const char* const writers[] = {"exiftool -q -overwrite_original -EXIF:Make=Maker", "exiv2 -M'set Exif.Image.Make Maker'"};
    for (const std::string writer : writers) {
        SCOPED_TRACE(writer);
        // Runs the writer's first word with -h. A nonzero exit skips the whole test, including any
        // writer after it.
        if (std::system((writer.substr(0, writer.find(' ')) + " -h >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << writer << " is absent";
        TestDir dir;
        const std::string path = dir / "photo.png";
        MakePhoto(path);
        ASSERT_EQ(std::system((writer + " '" + path + "'").c_str()), 0);
        // A text chunk is added beside the EXIF, so the comparison below also covers a chunk the
        // save should not touch.
        ASSERT_EQ(std::system(("exiftool -q -overwrite_original '-PNG:Description-en=Harbour' '" + path + "'").c_str()), 0);
        // The layout is taken before the save, which must give back the same kinds in the same
        // order: the EXIF stays in its kind of chunk and nothing moves.
        const std::vector<std::string> kinds = ChunkKinds(path);
        ASSERT_EQ(SaveArtist(path, ".png", "Someone"), Ok);
        EXPECT_EQ(Artist(path), "Someone");
        EXPECT_EQ(ChunkKinds(path), kinds);
    }
}

} // namespace
