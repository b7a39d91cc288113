/*
 * Tests `VideoDeviceNodes` filtering and ordering on a temporary folder, and checks that
 * `OpenV4l2Source` refuses nodes that are not cameras without leaking descriptors. It also covers
 * how `OpenVideoSource` places the pattern source under `QUILLO_CAMERA`, and the pattern source's
 * sizes, controls and its picture from `QUILLO_CAMERA_PICTURE`. The tests set and unset these
 * environment variables themselves, so each one starts from a known state.
 */
#include "platform/capture/FrameConvert.h"
#include "platform/capture/VideoSource.h"

#include "imagecore/QLImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qlcapture;
namespace fs = std::filesystem;

namespace {

// The name joins the process id and this object's address, so parallel test runs and two folders
// alive at once get distinct paths; the folder and everything in it is removed on destruction.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        path = fs::temp_directory_path() / ("qlcapture-test-" + std::to_string(getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

} // namespace

TEST(VideoSourceTest, DeviceNodesAreTheVideoNodesInNumberOrder)
{
    TempFolder dir;
    EXPECT_TRUE(VideoDeviceNodes(dir.path.string()).empty());
    // Of these six names only three pass the filter: "videox" has a letter after the prefix,
    // "vbi0" has the wrong prefix and "video" has no digits.
    for (const char* name : {"video10", "video2", "video0", "videox", "vbi0", "video"})
        std::ofstream(dir.path / name) << "";
    const auto nodes = VideoDeviceNodes(dir.path.string());
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(fs::path(nodes[0]).filename(), "video0");
    EXPECT_EQ(fs::path(nodes[1]).filename(), "video2");
    EXPECT_EQ(fs::path(nodes[2]).filename(), "video10");
    // Plain files are no capture devices.
    EXPECT_EQ(OpenV4l2Source(nodes[0]), nullptr);
    // A missing folder yields an empty list rather than an exception.
    EXPECT_TRUE(VideoDeviceNodes((dir.path / "missing").string()).empty());
}

// Nodes that are no cameras are refused whatever they are, and every one
// gives its descriptor back.
TEST(VideoSourceTest, NodesThatAreNoCamerasAreRefusedWithoutALeak)
{
    TempFolder dir;
    std::ofstream(dir.path / "video0") << "not a device";
    // Counts the entries of /proc/self/fd; the directory iterator holds one descriptor while
    // counting, equally in both counts.
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto before = openDescriptors();
    // Each path takes a different refusal: a plain file and /dev/null fail the capability query, a
    // missing path fails to open, and a directory cannot be opened read-write.
    for (const std::string& node : {(dir.path / "video0").string(), std::string("/dev/null"),
                                   (dir.path / "missing").string(), dir.path.string()})
        EXPECT_EQ(OpenV4l2Source(node), nullptr) << node;
    EXPECT_EQ(openDescriptors(), before);
}

TEST(VideoSourceTest, PatternIsFirstOnlyWhenAskedFor)
{
    // Cleared so that the pattern source draws its own frames instead of loading a picture.
    unsetenv("QUILLO_CAMERA_PICTURE");
    setenv("QUILLO_CAMERA", "pattern", 1);
    auto first = OpenVideoSource(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "Quillo test pattern");
    // A negative index is refused before the environment is looked at.
    EXPECT_EQ(OpenVideoSource(-1), nullptr);
    unsetenv("QUILLO_CAMERA");
    // Without the variable, index 0 is the first camera that opens; on a machine without one the
    // result is null and the check is skipped.
    auto plain = OpenVideoSource(0);
    if (plain) {
        EXPECT_NE(plain->Name(), "Quillo test pattern");
    }
}

TEST(VideoSourceTest, PatternFramesFollowSizeAndControls)
{
    unsetenv("QUILLO_CAMERA_PICTURE");
    auto src = OpenPatternSource();
    VideoFrame f;
    // `ReadFrame` fails before `Start`.
    EXPECT_FALSE(src->ReadFrame(&f, 100));  // not started
    ASSERT_TRUE(src->Start());
    ASSERT_TRUE(src->ReadFrame(&f, 100));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.bits.size(), DibStride24(640) * 480);
    EXPECT_EQ(src->Sizes().size(), 3u);
    EXPECT_FALSE(src->SetSize({300, 200}));
    ASSERT_TRUE(src->SetSize({320, 240}));
    ASSERT_TRUE(src->ReadFrame(&f, 100));
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.bits.size(), DibStride24(320) * 240);
    const auto controls = src->Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].name, "Brightness");
    EXPECT_EQ(controls[1].name, "Invert");
    // 500 lies outside the brightness range and is refused.
    EXPECT_FALSE(src->SetControl(controls[0].id, 500));
    const auto brightest = [](const VideoFrame& v) { return *std::max_element(v.bits.begin(), v.bits.end()); };
    const auto darkest = [](const VideoFrame& v) { return *std::min_element(v.bits.begin(), v.bits.end()); };
    EXPECT_EQ(brightest(f), 255);
    // Brightness -100 lowers the brightest byte from 255 to 155; Invert then makes the darkest
    // byte 255 - 155 = 100.
    ASSERT_TRUE(src->SetControl(controls[0].id, -100));
    EXPECT_EQ(src->Controls()[0].value, -100);
    ASSERT_TRUE(src->ReadFrame(&f, 100));
    EXPECT_EQ(brightest(f), 155);
    ASSERT_TRUE(src->SetControl(controls[1].id, 1));
    ASSERT_TRUE(src->ReadFrame(&f, 100));
    EXPECT_EQ(darkest(f), 100);
}

TEST(VideoSourceTest, PatternShowsTheNamedPictureInFrameOrder)
{
    // 320 x 240 picture: the top line blue, the rest red.
    TempFolder dir;
    CQLImage pic;
    ASSERT_EQ(pic.Create(320, 240), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            pic.PutPixel(x, y, y == 0 ? CPixel{255, 0, 0, 255} : CPixel{0, 0, 255, 255});
    const std::string path = (dir.path / "pic.bmp").string();
    ASSERT_EQ(pic.SaveToFile(path.c_str()), 0);
    // The picture is taken when the source opens, so the variable is needed only around
    // `OpenPatternSource`.
    setenv("QUILLO_CAMERA_PICTURE", path.c_str(), 1);
    auto src = OpenPatternSource();
    unsetenv("QUILLO_CAMERA_PICTURE");
    ASSERT_TRUE(src->SetSize({320, 240}));
    ASSERT_TRUE(src->Start());
    VideoFrame f;
    ASSERT_TRUE(src->ReadFrame(&f, 100));
    // The DIB's last row is the picture's top line.
    const std::size_t top = DibStride24(320) * 239;
    EXPECT_EQ(f.bits[top], 255);
    EXPECT_EQ(f.bits[top + 2], 0);
    EXPECT_EQ(f.bits[top - DibStride24(320) + 2], 255);  // the line below: red
    EXPECT_EQ(f.bits[0], 0);
}
