// Why a file does not load, as the programs tell their users: a kind the
// codec does not read is not called damaged, nor a damaged file unknown,
// nor a huge one damaged.
#include "CodecTestSupport.h"
#include "OddPictures.h"

#include "platform/codec/QLImageCodec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

using namespace codectest;

namespace {

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// codec opens the path.
void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CodecLoadFailure, EachFileSaysItsOwnReason)
{
    TempDir dir;
    ASSERT_TRUE(oddpictures::WriteFloatTiff(dir.File("grey.tif"), 1));
    ASSERT_TRUE(oddpictures::WriteFloatTiff(dir.File("colour.tif"), 3));
    // A directory under a picture's name: the system refuses to read it as a file, so its case
    // expects QL_LOAD_SYSTEM.
    ASSERT_EQ(::mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
    const struct {
        const char* name;
        std::string bytes; // written unless empty
        int failure;
    } cases[] = {
        {"twelve.jpg", oddpictures::Jpeg12Bit(), QL_LOAD_UNSUPPORTED_KIND},
        {"grey.tif", "", QL_LOAD_UNSUPPORTED_KIND},
        {"colour.tif", "", QL_LOAD_UNSUPPORTED_KIND},
        {"nomap.tga", oddpictures::TgaWithoutMap(), QL_LOAD_DAMAGED},
        {"nosize.tga", oddpictures::TgaOfNoSize(), QL_LOAD_DAMAGED},
        {"huge.pcx", oddpictures::PcxOfSide(65536), QL_LOAD_TOO_BIG},
        {"scans.jpg", oddpictures::JpegOfManyScans(), QL_LOAD_TOO_MANY_SCANS},
        {"cut.jpg", oddpictures::JpegOfManyScans().substr(0, 300), QL_LOAD_DAMAGED},
        {"notes.jpg", "hello, not a photo", QL_LOAD_UNKNOWN_TYPE},
        {"folder.jpg", "", QL_LOAD_SYSTEM},
        {"gone.jpg", "", QL_LOAD_SYSTEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        // Cases with no bytes are left as they are: the two TIFFs and the directory were made
        // above, and gone.jpg is never created.
        if (!c.bytes.empty())
            Write(path, c.bytes);
        CQLImage image;
        EXPECT_EQ(CQLImageCodec().LoadFile(path.c_str(), &image), 0) << "the file does not load";
        // Starts at -1, not 0, so the check below fails unless GetLoadFailure writes 0 for every
        // failure that is not the system's.
        int error = -1;
        EXPECT_EQ(CQLImageCodec::GetLoadFailure(path.c_str(), &error), c.failure);
        EXPECT_EQ(error != 0, c.failure == QL_LOAD_SYSTEM) << "the system's error only with its failure";
    }
    int error = 0;
    EXPECT_EQ(CQLImageCodec::GetLoadFailure(dir.File("folder.jpg").c_str(), &error), QL_LOAD_SYSTEM);
    // The text is the system's own message for the error kept when the directory failed to load.
    EXPECT_EQ(CQLImageCodec::LoadFailureText(QL_LOAD_SYSTEM, error), "Is a directory");
}

// The odd files are what their names say, read as a decoder reads them.
TEST(CodecLoadFailure, OddFilesAreWhatTheySay)
{
    const std::string scans = oddpictures::JpegOfManyScans();
    int count = 0;
    // FF DA marks a start of scan; entropy-coded data puts a zero after any FF byte, so the pair
    // appears only as a marker.
    for (std::size_t i = 0; i + 1 < scans.size(); ++i)
        count += static_cast<unsigned char>(scans[i]) == 0xFF && static_cast<unsigned char>(scans[i + 1]) == 0xDA;
    // One DC scan and 63 AC scans first, then 64 refinement scans for each of the 4 lower bits: 64
    // + 4 x 64 = 320.
    EXPECT_EQ(count, 320);
    const std::string twelve = oddpictures::Jpeg12Bit();
    // Four bytes past the FF C1 marker, after the marker and its two-byte length, lies the frame's
    // sample precision.
    EXPECT_EQ(static_cast<unsigned char>(twelve[twelve.find("\xFF\xC1", 0, 2) + 4]), 12);
}

} // namespace
