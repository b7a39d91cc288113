/*
 * Checks FrameTemplate's chunked file format: hand-built byte files made with Chunk, Cat and Text
 * are read, written templates are read back and rewritten to the same bytes, and image-based
 * templates store two pictures whose size and position fields are bounded on reading. The
 * FrameTemplateFile fixture routes the frame message handler into g_messages between SetUp and
 * TearDown, so failure texts from Write and WriteImageBased can be compared exactly. SanitizeName
 * and FrameLength::Resolve are tested on their own.
 */
#include "FrameTestSupport.h"

#include "editor/retouch/FrameTemplate.h"

#include <cerrno>
#include <cstring>
#include <random>

using namespace frametest;

namespace {

// Filled by Collect while the fixture's handler is installed; SetUp clears it so each test sees
// only its own messages.
std::vector<std::string> g_messages;
void Collect(const char* text)
{
    g_messages.push_back(text);
}

class FrameTemplateFile : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        g_messages.clear();
        SetFrameMessageHandler(&Collect);
    }
    void TearDown() override
    {
        SetFrameMessageHandler(nullptr);
        ScratchFolder::TearDown();
    }
    // Reads a hand-made file; Read's result.
    int ReadBytes(const Bytes& bytes, FrameTemplate& frame)
    {
        const std::string path = Path("t.frm");
        WriteBytes(path, bytes);
        return frame.Read(path.c_str());
    }
};

// The seeded mt19937 makes the noise repeatable; noise fills all four channels, alpha included,
// while gradient pixels are opaque and carry the seed in their third component. ASSERT_EQ here
// returns from this void helper only, leaving the caller running.
void MakePicture(CQLImage& image, int w, int h, unsigned seed, bool noise)
{
    ASSERT_EQ(image.Create(w, h), 0);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.PutPixel(x, y, noise ? CPixel{BYTE(random()), BYTE(random()), BYTE(random()), BYTE(random())}
                                       : CPixel{BYTE(x * 7), BYTE(y * 5), BYTE(seed), 255});
}

// Compares the byte count first, then the raw bytes.
bool SamePixels(const CQLImage& a, const CQLImage& b)
{
    return a.GetAreaByteSize() == b.GetAreaByteSize() &&
           std::memcmp(a.GetBuffer(0, 0), b.GetBuffer(0, 0), a.GetAreaByteSize()) == 0;
}

TEST_F(FrameTemplateFile, AnEmptyFileIsADrawnTemplateWithEveryDefault)
{
    FrameTemplate frame;
    // With no chunks at all, Read still returns 1, and every field keeps its constructor default.
    ASSERT_EQ(ReadBytes({}, frame), 1);
    EXPECT_STREQ(frame.m_info.name, "Untittle");
    EXPECT_STREQ(frame.m_signature.face, "Arial");
    EXPECT_EQ(frame.m_signature.y.value, 100);
    EXPECT_EQ(frame.m_signature.height.value, 3);
    EXPECT_EQ(frame.m_logo.x.value, 98);
    EXPECT_EQ(frame.m_logo.width.value, 2);
    EXPECT_EQ(frame.m_border.shadowColour.a, 128);
    EXPECT_EQ(frame.m_canvas.colour.a, 255);
    EXPECT_EQ(frame.m_imageBased, 0);
    EXPECT_TRUE(frame.m_rectangles.empty());
}

TEST_F(FrameTemplateFile, HandMadeFiles)
{
    // Chunk 0's payload is 224 bytes and chunk 4's is 84; Chunk's third argument sets a declared
    // length apart from the bytes given, which builds the cut-short, negative and oversized cases.
    const Bytes info = Text("Mat", 224);
    Bytes border(84, 0);
    border[0] = 3; // scan line
    // A rectangle is 44 bytes: 88 gives two, while 50, not a whole number of them, gives none and
    // reading goes on to chunk 4. A chunk head is one id byte and a four-byte length, so Bytes{4,
    // 1} is an id whose length is cut off.
    struct Case {
        const char* what;
        Bytes file;
        int result;
        const char* name;
        std::size_t rectangles;
        BYTE borderType;
    } cases[] = {
        {"a chunk cut short refuses the file", Cat({Chunk(0, info), Chunk(4, Bytes(10, 1), 84)}), 0, "Mat", 0, 0},
        {"chunk 5 of 50 bytes: no rectangles, later chunks read", Cat({Chunk(5, Bytes(50, 1)), Chunk(4, border)}), 1,
         "Untittle", 0, 3},
        {"two rectangles", Chunk(5, Bytes(88, 0)), 1, "Untittle", 2, 0},
        {"an unknown chunk id refuses the file", Cat({Chunk(0, info), Chunk(7, {})}), 0, "Mat", 0, 0},
        {"length -1 refuses the file", Chunk(1, {}, -1), 0, "Untittle", 0, 0},
        {"length 65,537 refuses the file", Chunk(1, Bytes(65537, 0)), 0, "Untittle", 0, 0},
        {"a short chunk 0 leaves the rest zero", Chunk(0, Text("Hi", 5)), 1, "Hi", 0, 0},
        {"texts without NUL end at their field", Chunk(0, Bytes(224, 'A')), 1, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0,
         0},
        {"a chunk id without its length refuses the file", Cat({Chunk(0, info), Bytes{4, 1}}), 0, "Mat", 0, 0},
    };
    // Fields are checked only for accepted files, so the name column of refused cases is never
    // compared.
    for (const Case& c : cases) {
        FrameTemplate frame;
        EXPECT_EQ(ReadBytes(c.file, frame), c.result) << c.what;
        if (c.result) {
            EXPECT_STREQ(frame.m_info.name, c.name) << c.what;
            EXPECT_EQ(frame.m_rectangles.size(), c.rectangles) << c.what;
            EXPECT_EQ(frame.m_border.type, c.borderType) << c.what;
        }
    }
    FrameTemplate frame;
    // 224 'A's with no NUL: the strlen checks give fields of 32, 128 and 64 bytes, each ending one
    // short for its terminator, and 32 + 128 + 64 = 224.
    ASSERT_EQ(ReadBytes(Chunk(0, Bytes(224, 'A')), frame), 1);
    EXPECT_EQ(std::strlen(frame.m_info.comment), 127u);
    EXPECT_EQ(std::strlen(frame.m_info.author), 63u);
}

TEST_F(FrameTemplateFile, DrawnTemplateWritesBackByteForByte)
{
    FrameTemplate frame;
    SanitizeName(frame.m_info.name, "Bevel");
    // Fields are set by position; the eleventh, {1, 2, 3, 4}, is shadowColour, whose alpha 4 comes
    // back after the round trip.
    frame.m_border = {2, {1, 12}, {0, 3}, {0, 4}, {1, 9}, {10, 20, 30, 255}, 1, {0, 1}, {0, 2}, {0, 3}, {1, 2, 3, 4},
                      {5, 6, 7, 8}, 2, {9, 9, 9, 9}};
    // kMaxRectangles comes back as 1,489 rectangles: 1,489 x 44 = 65,516 bytes in chunk 5, while
    // 1,490 would need 65,560, past the 65,537 bytes a hand-made case is refused for.
    frame.m_rectangles.resize(FrameTemplate::kMaxRectangles);
    for (std::size_t i = 0; i < frame.m_rectangles.size(); ++i)
        frame.m_rectangles[i].lineWidth = static_cast<int>(i % 6);
    ASSERT_EQ(frame.Write(Path("a.frm").c_str()), 1);

    FrameTemplate back;
    ASSERT_EQ(back.Read(Path("a.frm").c_str()), 1);
    EXPECT_EQ(back.m_rectangles.size(), 1489u);
    EXPECT_EQ(back.m_rectangles[1488].lineWidth, 1488 % 6);
    EXPECT_EQ(back.m_border.shadowColour.a, 4);
    // Writing what was read must give a.frm's exact bytes, so reading and writing agree on every
    // field.
    ASSERT_EQ(back.Write(Path("b.frm").c_str()), 1);
    EXPECT_EQ(frametest::ReadBytes(Path("a.frm")), frametest::ReadBytes(Path("b.frm")));
    // 224 + 36 + 612 + 1312 + 84 + 1,489 x 44 bytes, with six chunk heads.
    EXPECT_EQ(frametest::ReadBytes(Path("a.frm")).size(), 6u * 5 + 224 + 36 + 612 + 1312 + 84 + 1489 * 44);
}

TEST_F(FrameTemplateFile, ImageBasedTemplateStoresBothPictures)
{
    CQLImage landscape, portrait, back;
    MakePicture(landscape, 60, 40, 1, false);
    MakePicture(portrait, 33, 51, 2, true); // noise does not compress
    FrameTemplate frame;
    frame.m_freeShape.keyColour = {255, 0, 0, 255};
    ASSERT_EQ(frame.WriteImageBased(Path("f.frm").c_str(), landscape, portrait), 1);
    // The write itself records where the landscape picture's stored bytes start in f.frm.
    EXPECT_EQ(frame.m_freeShape.landscape.offset, 1139);

    FrameTemplate read;
    ASSERT_EQ(read.Read(Path("f.frm").c_str()), 1);
    EXPECT_EQ(read.m_imageBased, 1);
    EXPECT_EQ(read.m_freeShape.keyColour.b, 255);
    // false selects the landscape picture and true the portrait, each read back from the file and
    // compared pixel for pixel.
    ASSERT_EQ(read.ReadPicture(false, &back), 1);
    EXPECT_TRUE(SamePixels(back, landscape));
    ASSERT_EQ(read.ReadPicture(true, &back), 1);
    EXPECT_TRUE(SamePixels(back, portrait));

    // Saving after an edit keeps the pictures, byte for byte.
    const Bytes before = frametest::ReadBytes(Path("f.frm"));
    ASSERT_EQ(read.Write(Path("f.frm").c_str()), 1);
    EXPECT_EQ(frametest::ReadBytes(Path("f.frm")), before);

    // ExtractImages writes both pictures out as files; only the portrait's file is checked for.
    ASSERT_EQ(read.ExtractImages(Path("l.bmp").c_str(), Path("p.bmp").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("p.bmp")));
}

TEST_F(FrameTemplateFile, DamagedPicturesAreRefused)
{
    CQLImage landscape, portrait, back;
    MakePicture(landscape, 20, 10, 3, false);
    MakePicture(portrait, 10, 20, 4, false);
    FrameTemplate good;
    ASSERT_EQ(good.WriteImageBased(Path("g.frm").c_str(), landscape, portrait), 1);
    const Bytes bytes = frametest::ReadBytes(Path("g.frm"));
    // Fields of chunk 6 start at 851: width, height, offset, length.
    // Pictures whose bytes do not lie in the file refuse the template;
    // the others are refused when read.
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::int32_t>> edits;
        // Cases default to Read accepting the file and ReadPicture then refusing the landscape; 0
        // marks files that Read itself refuses.
        int read = 1;
    } cases[] = {
        {"zero width", {{851, 0}}},
        {"width above 32,767", {{851, 32768}}},
        {"above 100 megapixels", {{851, 32767}, {855, 32767}}},
        {"negative offset", {{859, -1}}, 0},
        {"offset past the end", {{859, 1 << 20}}, 0},
        {"length past the end", {{863, 1 << 20}}, 0},
        {"inflates to less than the size", {{855, 9}}},
        // Refused before 360 MB are set aside for it.
        {"90 megapixels from a short stream", {{851, 30000}, {855, 3000}}},
    };
    // Each edit writes a 4-byte integer over the copied bytes at its offset; 32,767 x 32,767 =
    // 1,073,676,289 pixels passes the per-side limit but not the 100-megapixel one, and 30,000 x
    // 3,000 x 4 bytes is the 360 MB of the case comment.
    for (const Case& c : cases) {
        Bytes damaged = bytes;
        for (const auto& [field, v] : c.edits) {
            Bytes value;
            PutInt(value, v);
            std::copy(value.begin(), value.end(), damaged.begin() + static_cast<std::ptrdiff_t>(field));
        }
        WriteBytes(Path("d.frm"), damaged);
        FrameTemplate frame;
        ASSERT_EQ(frame.Read(Path("d.frm").c_str()), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(frame.ReadPicture(false, &back), 0) << c.what;
        }
    }
}

// What the reader would refuse is never written.
TEST_F(FrameTemplateFile, PicturesTooLargeToReadAreNotWritten)
{
    // 32,768 is one past the 32,767 the reader accepts, so WriteImageBased refuses before w.frm
    // exists and reports a single message.
    CQLImage wide, portrait;
    ASSERT_EQ(wide.Create(32768, 1), 0);
    MakePicture(portrait, 10, 20, 4, false);
    FrameTemplate frame;
    EXPECT_EQ(frame.WriteImageBased(Path("w.frm").c_str(), wide, portrait), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "The picture is too large for a frame template");
    EXPECT_FALSE(std::filesystem::exists(Path("w.frm")));
}

TEST_F(FrameTemplateFile, WriteFailureIsReportedAndLeavesNothing)
{
    FrameTemplate frame;
    // The folder 'missing' does not exist, so opening fails with ENOENT; Write returns 0 and does
    // not create the folder either.
    EXPECT_EQ(frame.Write(Path("missing/x.frm").c_str()), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Can not write frame template file \"" + Path("missing/x.frm") + "\":\n" +
                                 std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(FrameTemplateFile, RenameChangesTheStoredNameOnly)
{
    FrameTemplate frame;
    SanitizeName(frame.m_info.name, "Old");
    std::snprintf(frame.m_info.comment, sizeof frame.m_info.comment, "kept");
    ASSERT_EQ(frame.Write(Path("old.frm").c_str()), 1);
    // Rename takes no path and rewrites old.frm, the file this frame was last written to; ':' and
    // '/' become '_', and the comment is left as it was.
    ASSERT_EQ(frame.Rename("New: one/two"), 1);
    EXPECT_STREQ(frame.m_info.name, "New_ one_two");

    FrameTemplate back;
    ASSERT_EQ(back.Read(Path("old.frm").c_str()), 1);
    EXPECT_STREQ(back.m_info.name, "New_ one_two");
    EXPECT_STREQ(back.m_info.comment, "kept");

    // No whole chunk 0: refused, the name in memory kept.
    WriteBytes(Path("old.frm"), Cat({Chunk(1, Bytes(36, 0)), Chunk(0, Bytes(100, 'x'))}));
    // Chunk 0 here is 100 bytes, short of 224, so Rename fails and m_info.name is unchanged.
    EXPECT_EQ(frame.Rename("Other"), 0);
    EXPECT_STREQ(frame.m_info.name, "New_ one_two");
    // A length running past the end stops the walk.
    WriteBytes(Path("old.frm"), Chunk(1, Bytes(36, 0), 1 << 30));
    // A declared length of 2^30 runs past the file's end, so the chunk walk stops and Rename
    // returns 0.
    EXPECT_EQ(frame.Rename("Other"), 0);
}

TEST(SanitizeName, ReplacesTheCharactersFileNamesCannotHold)
{
    // Each quote, apostrophe, asterisk, slash, colon, question mark, backslash and tilde becomes
    // an underscore; output is cut to 31 characters plus NUL to fit the 32-byte buffer, and an
    // empty name stays empty.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b'c*d/e:f?g\\h~i", "a_b_c_d_e_f_g_h_i"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[32];
        SanitizeName(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(FrameLength, ResolvesPixelsAndPercentages)
{
    // Mode 1 returns the value as pixels; mode 0 is a percentage truncated toward zero: 3 % of
    // 2000 = 60, 3 % of 99 = 2.97 gives 2, and -5 % of 100 keeps its sign as -5.
    EXPECT_EQ((FrameLength{1, 12}).Resolve(3000), 12);
    EXPECT_EQ((FrameLength{0, 3}).Resolve(2000), 60);
    EXPECT_EQ((FrameLength{0, 3}).Resolve(99), 2); // truncated
    EXPECT_EQ((FrameLength{0, -5}).Resolve(100), -5);
}

}  // namespace
