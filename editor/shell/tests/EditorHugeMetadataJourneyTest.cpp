// Photos with a 60 MB XMP packet (in a TIFF's item, in a PNG's text chunk)
// open in the editor as any photo does, their EXIF read, within a bound of
// the process's peak memory: the packet is read once and kept, not decoded.
#include "platform/afx/tests/Journey.h"
#include "platform/gdiplus/tests/HugeBlocks.h"

#include "EditorJourneySupport.h"

#include <sys/resource.h>

#include <string>

namespace {

struct Block {
    const char* name;
    bool (*write)(const std::string& path);
    const char* ext;
    UINT items; // the EXIF items read
    friend std::ostream& operator<<(std::ostream& os, const Block& block) { return os << block.name; }
};

const Block kBlocks[] = {
    {"XmpPacketOf60MbInATiff", hugeblocks::WriteXmpTiff, ".tif", 11},
    {"XmpPacketOf60MbInAPng", hugeblocks::WriteXmpPng, ".png", 0},
};

class EditorHugeMetadataJourney : public ::testing::TestWithParam<Block> {};

TEST_P(EditorHugeMetadataJourney, ThePhotoOpensWithinBoundedMemory)
{
    journey::Journey j;
    const std::string photo = j.Home() + GetParam().name + GetParam().ext;
    ASSERT_TRUE(GetParam().write(photo));

    ASSERT_NE(editorjourney::StartEditor(j, {photo}), nullptr);
    EXPECT_EQ(std::string(thePhotoDocument.m_path), photo);
    EXPECT_EQ(editorjourney::PhotoWidth(), UINT(hugeblocks::kSide));
    EXPECT_EQ(editorjourney::PhotoHeight(), UINT(hugeblocks::kSide));
    EXPECT_EQ(thePhotoDocument.m_exif.GetItemCount(), GetParam().items);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "the whole editor, with the photo open";
#endif
    j.Close();
}

INSTANTIATE_TEST_SUITE_P(Blocks, EditorHugeMetadataJourney, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<Block>& info) { return std::string(info.param.name); });

} // namespace
