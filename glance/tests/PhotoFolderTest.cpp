#include "glance/PhotoFolder.h"
#include "GlanceTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using glance::PhotoFolder;

namespace {

// Decodes a 1 x 1 picture whose blue byte tells which file it came from, and
// counts the decodes of each name.
struct FakeDecoder {
    std::map<std::string, int> counts;
    std::map<std::string, int> ids;
    std::mutex lock;
    UINT side = 1; // of the square pictures it makes

    PhotoFolder::Decoder Make()
    {
        return [this](const std::string& path, CQLImage* image) {
            const std::string name = path.substr(path.rfind('/') + 1);
            std::lock_guard guard(lock);
            ++counts[name];
            if (!ids.count(name))
                ids[name] = static_cast<int>(ids.size()) + 1;
            if (image->Create(side, side) != 0)
                return false;
            image->GetBuffer(0, 0)[0] = static_cast<BYTE>(ids[name]);
            return true;
        };
    }
};

class PhotoFolderTest : public testing::Test {
protected:
    void Make(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            dir.Write(n, "x");
    }
    std::string Shown(PhotoFolder& folder)
    {
        const PhotoFolder::Photo shown = folder.Current();
        UINT w, h;
        shown->GetSize(&w, &h);
        if (!w)
            return {};
        std::lock_guard guard(decoder.lock);
        for (const auto& [name, id] : decoder.ids)
            if (id == shown->GetBuffer(0, 0)[0])
                return name;
        return "?";
    }

    GlanceTempDir dir;
    FakeDecoder decoder;
    int notices = 0;
    PhotoFolder::Notify notify = [this] { ++notices; };
};

} // namespace

TEST_F(PhotoFolderTest, ListsPicturesInCaseInsensitiveOrderAndMatchesTheName)
{
    Make({"b.JPG", "A.png", "c.jpeg", "notes.txt", "D.Tif"});
    std::filesystem::create_directories(dir.Path() + "sub.jpg");
    PhotoFolder folder(decoder.Make());
    folder.Open(dir.Path() + "c.JPEG", notify);
    const auto records = folder.Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].name, "A.png");
    EXPECT_EQ(records[1].name, "b.JPG");
    EXPECT_EQ(records[2].name, "c.jpeg");
    EXPECT_EQ(records[3].name, "D.Tif");
    EXPECT_EQ(folder.Index(), 2);
    EXPECT_EQ(folder.CurrentName(), "c.jpeg");
    EXPECT_EQ(folder.Folder(), dir.Path());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Shown(folder), "c.jpeg");
}

// The photo asked for is the one shown, whatever its extension, and stays
// listed when the folder is listed again; one that is not there is listed
// too (the window says why it cannot be shown), never another in its place.
TEST_F(PhotoFolderTest, ThePhotoAskedForIsShownWhateverItsExtensionOrListedWhenMissing)
{
    Make({"b.jpg", "a.jpg", "notes.txt", "c.mpo"});
    PhotoFolder folder(decoder.Make());
    const auto names = [&] {
        std::string all;
        for (const auto& r : folder.Records())
            all += r.name + " ";
        return all;
    };
    folder.Open(dir.Path() + "c.mpo", notify);
    EXPECT_EQ(names(), "a.jpg b.jpg c.mpo ");
    EXPECT_EQ(folder.CurrentName(), "c.mpo");
    EXPECT_EQ(Shown(folder), "c.mpo");
    folder.Next(notify);
    EXPECT_EQ(folder.CurrentName(), "a.jpg");
    Make({"d.jpg"});
    folder.Previous(notify);
    EXPECT_EQ(names(), "a.jpg b.jpg c.mpo d.jpg ") << "listed again, the photo asked for among them";
    folder.Previous(notify);
    EXPECT_EQ(Shown(folder), "c.mpo");

    folder.Open(dir.Path() + "gone.jpg", notify);
    EXPECT_EQ(names(), "a.jpg b.jpg d.jpg gone.jpg ") << "the photo asked for before is listed no more";
    EXPECT_EQ(folder.CurrentName(), "gone.jpg");
    folder.Next(notify);
    EXPECT_EQ(folder.CurrentName(), "a.jpg");

    folder.Open(dir.Path() + "missing/x.jpg", notify);
    EXPECT_EQ(folder.CurrentName(), "x.jpg");
    EXPECT_FALSE(folder.CanStep());

    // A folder is no photo: the first photo of the folder it is in.
    std::filesystem::create_directories(dir.Path() + "album.jpg");
    folder.Open(dir.Path() + "album.jpg", notify);
    EXPECT_EQ(folder.CurrentName(), "a.jpg");
}

TEST_F(PhotoFolderTest, SteppingWrapsAndUsesTheDecodedNeighbours)
{
    Make({"a.jpg", "b.jpg", "c.jpg"});
    PhotoFolder folder(decoder.Make());
    folder.Open(dir.Path() + "a.jpg", notify);
    EXPECT_EQ(Shown(folder), "a.jpg");
    folder.Previous(notify);
    EXPECT_EQ(folder.CurrentName(), "c.jpg");
    EXPECT_EQ(Shown(folder), "c.jpg");
    folder.Next(notify);
    folder.Next(notify);
    folder.Next(notify);
    EXPECT_EQ(folder.CurrentName(), "c.jpg");
    folder.Next(notify);
    EXPECT_EQ(Shown(folder), "a.jpg");

    // Next then previous shows the same photo without decoding it again.
    const int before = decoder.counts["a.jpg"];
    folder.Next(notify);
    folder.Previous(notify);
    EXPECT_EQ(Shown(folder), "a.jpg");
    EXPECT_EQ(decoder.counts["a.jpg"], before);
}

// Photos too large for both neighbours to be kept: one beside the shown
// one, the one ahead; a step back decodes again. The window is handed the
// slot's own photo, not a copy.
TEST_F(PhotoFolderTest, LargePhotosKeepOneNeighbourAndTheShownPhotoIsShared)
{
    Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    decoder.side = 16; // 1024 bytes each
    PhotoFolder folder(decoder.Make(), 1000);
    folder.Open(dir.Path() + "a.jpg", notify);
    EXPECT_EQ(folder.Current().get(), folder.Current().get());
    EXPECT_EQ(folder.HeldBytes(), 2048u);
    EXPECT_EQ(decoder.counts, (std::map<std::string, int>{{"a.jpg", 1}, {"b.jpg", 1}}));

    folder.Next(notify);
    EXPECT_EQ(Shown(folder), "b.jpg");
    EXPECT_EQ(folder.HeldBytes(), 2048u);
    EXPECT_EQ(decoder.counts["c.jpg"], 1);
    folder.Previous(notify);
    EXPECT_EQ(Shown(folder), "a.jpg");
    EXPECT_EQ(folder.HeldBytes(), 2048u);
    EXPECT_EQ(decoder.counts["a.jpg"], 2);
    EXPECT_EQ(decoder.counts["d.jpg"], 1);

    // Two photos: the one ahead is the one behind, held once.
    GlanceTempDir two;
    two.Write("x.jpg", "x");
    two.Write("y.jpg", "x");
    folder.Open(two.Path() + "x.jpg", notify);
    folder.Next(notify);
    EXPECT_EQ(Shown(folder), "y.jpg");
    EXPECT_EQ(folder.HeldBytes(), 2048u);
    EXPECT_EQ(decoder.counts["x.jpg"], 1);
    EXPECT_EQ(decoder.counts["y.jpg"], 1);
}

TEST_F(PhotoFolderTest, OnePhotoCannotStep)
{
    Make({"only.png"});
    PhotoFolder folder(decoder.Make());
    folder.Open(dir.Path() + "only.png", notify);
    EXPECT_FALSE(folder.CanStep());
    folder.Next(notify);
    folder.Previous(notify);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Shown(folder), "only.png");
}

TEST_F(PhotoFolderTest, AFailedDecodeLeavesAnEmptySlotAndSteppingGoesOn)
{
    Make({"a.jpg", "bad.jpg", "c.jpg"});
    PhotoFolder::Decoder good = decoder.Make();
    PhotoFolder folder([&](const std::string& path, CQLImage* image) {
        return path.find("bad") == std::string::npos && good(path, image);
    });
    folder.Open(dir.Path() + "a.jpg", notify);
    folder.Next(notify);
    EXPECT_EQ(folder.CurrentName(), "bad.jpg");
    EXPECT_EQ(Shown(folder), "");
    folder.Next(notify);
    EXPECT_EQ(Shown(folder), "c.jpg");
}

// Run under ThreadSanitizer: the window copies while the thread steps.
TEST_F(PhotoFolderTest, CopyingWhileSteppingNeverTears)
{
    Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    PhotoFolder folder(decoder.Make());
    folder.Open(dir.Path() + "a.jpg", notify);
    std::atomic<bool> done{false};
    std::thread stepper([&] {
        for (int i = 0; i < 200; ++i)
            (i % 3 ? folder.Next(notify) : folder.Previous(notify));
        done = true;
    });
    while (!done) {
        const std::string shown = Shown(folder);
        EXPECT_TRUE(shown == "a.jpg" || shown == "b.jpg" || shown == "c.jpg" || shown == "d.jpg") << shown;
        (void)folder.CurrentName();
    }
    stepper.join();
}

// Closing the viewer stops the folder: the decode under way is reported, so
// that nobody waits for it, and nothing is decoded after it.
TEST_F(PhotoFolderTest, StoppedWhileDecodingDecodesNothingMore)
{
    Make({"a.jpg", "b.jpg", "c.jpg"});
    std::atomic<bool> inside{false}, release{false};
    PhotoFolder::Decoder counting = decoder.Make();
    PhotoFolder folder([&](const std::string& path, CQLImage* image) {
        inside = true;
        while (!release)
            std::this_thread::yield();
        return counting(path, image);
    });
    std::thread loader([&] { folder.Open(dir.Path() + "a.jpg", notify); });
    while (!inside)
        std::this_thread::yield();
    EXPECT_TRUE(folder.Decoding());
    folder.Stop();
    release = true;
    loader.join();
    EXPECT_FALSE(folder.Decoding());
    EXPECT_EQ(decoder.counts, (std::map<std::string, int>{{"a.jpg", 1}}));
    folder.Next(notify);
    EXPECT_EQ(decoder.counts.size(), 1u);
}

// The shown photo removed: a step goes on from where it stood, either way;
// a folder of one photo that gains another can step to it.
TEST_F(PhotoFolderTest, StepsFromWhereARemovedPhotoStoodAndReachesOneAdded)
{
    const struct {
        bool next;
        const char* shown;
    } cases[] = {{true, "d.jpg"}, {false, "b.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        PhotoFolder folder(decoder.Make());
        folder.Open(dir.Path() + "c.jpg", notify);
        std::filesystem::remove(dir.Path() + "c.jpg");
        c.next ? folder.Next(notify) : folder.Previous(notify);
        EXPECT_EQ(folder.CurrentName(), c.shown);
        EXPECT_EQ(Shown(folder), c.shown);
        EXPECT_EQ(folder.Records().size(), 3u);
    }
    std::filesystem::remove_all(dir.Path());
    Make({"only.jpg"});
    PhotoFolder folder(decoder.Make());
    folder.Open(dir.Path() + "only.jpg", notify);
    Make({"then.jpg"});
    folder.Next(notify);
    EXPECT_EQ(folder.CurrentName(), "then.jpg");
    EXPECT_TRUE(folder.CanStep());
}
