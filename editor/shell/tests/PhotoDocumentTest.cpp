/*
 * Tests the folder list that browses neighbouring photos and the document that holds one photo,
 * its path, its undo history and its kit object. Folder makes a fresh directory with mkdtemp and
 * removes it with all its contents on destruction, so each test sees only the files it writes.
 * FolderPhotoList is driven through SetCurrent, which places the list on the folder of the given
 * path; the index, neighbours and CurrentPath all follow from that call. PhotoDocumentFiles points
 * TMPDIR at its own Folder for the length of each test, so temporary files made through TMPDIR
 * land there and are deleted with it.
 */
#include "editor/shell/FolderPhotoList.h"
#include "editor/shell/PhotoDocument.h"
#include "kit/ComplexImageUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class Folder {
public:
    Folder()
    {
        // mkdtemp fills in the XXXXXX in place; if it fails, m_path stays empty.
        char pattern[] = "/tmp/qlfolder-XXXXXX";
        if (mkdtemp(pattern))
            m_path = std::string(pattern) + "/";
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    // Writes a one-byte file and returns its full path; the list tests need only names, not
    // readable photos.
    std::string Touch(const std::string& name) const
    {
        std::ofstream(m_path + name) << "x";
        return m_path + name;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(FolderPhotoListTest, BrowsesPhotosInNameOrder)
{
    Folder dir;
    // Of these eight names, five are kept: .jpg, .jpeg, .tif and .tga in any letter case, while
    // .png, .gif and .txt are left out.
    for (const char* name : {"c.Tif", "b.JPG", "A.jpg", "d.png", "e.gif", "f.txt", "g.tga", "h.jpeg"})
        dir.Touch(name);
    // A directory with a photo extension is not listed.
    std::filesystem::create_directory(dir.Path() + "dir.jpg");
    FolderPhotoList list;
    list.SetCurrent((dir.Path() + "b.JPG").c_str());
    ASSERT_EQ(list.GetCount(), 5);
    const char* order[] = {"A.jpg", "b.JPG", "c.Tif", "g.tga", "h.jpeg"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(list.GetEntry(i), order[i]);
    // b.JPG is at index 1, so it has neighbours on both sides.
    EXPECT_EQ(list.GetIndex(), 1);
    EXPECT_TRUE(list.HasNext());
    EXPECT_TRUE(list.HasPrev());
    EXPECT_STREQ(list.CurrentPath(), (dir.Path() + "b.JPG").c_str());
    // Next returns 1 when it moves and 0 at the end, where the position stays on the last entry.
    EXPECT_EQ(list.Next(), 1);
    EXPECT_STREQ(list.CurrentPath(), (dir.Path() + "c.Tif").c_str());

    // SetCurrent can be called again to place the list on another entry of the same folder.
    list.SetCurrent((dir.Path() + "h.jpeg").c_str());
    EXPECT_FALSE(list.HasNext());
    EXPECT_EQ(list.Next(), 0);
    EXPECT_TRUE(list.HasPrev());
    list.SetCurrent((dir.Path() + "A.jpg").c_str());
    EXPECT_FALSE(list.HasPrev());
    EXPECT_EQ(list.Prev(), 0);
}

TEST(FolderPhotoListTest, PhotoOutsideTheListDisablesBrowsing)
{
    Folder dir;
    dir.Touch("a.jpg");
    dir.Touch("b.jpg");
    FolderPhotoList list;
    // x.png is not in the list (no such file, and .png is not listed), so the index is -1 and both
    // CurrentPath and GetFolder are empty.
    list.SetCurrent((dir.Path() + "x.png").c_str());
    EXPECT_EQ(list.GetIndex(), -1);
    EXPECT_FALSE(list.HasNext());
    EXPECT_FALSE(list.HasPrev());
    EXPECT_STREQ(list.CurrentPath(), "");
    EXPECT_STREQ(list.GetFolder(), "");
}

TEST(FolderPhotoListTest, LonePhotoHasNeitherNeighbour)
{
    Folder dir;
    dir.Touch("only.bmp");
    FolderPhotoList list;
    list.SetCurrent((dir.Path() + "only.bmp").c_str());
    EXPECT_EQ(list.GetIndex(), 0);
    EXPECT_FALSE(list.HasNext());
    EXPECT_FALSE(list.HasPrev());
}

// Paths are compared with letter case kept: Trip holds two photos and trip one, and each keeps its
// own list.
TEST(FolderPhotoListTest, FoldersDifferingByCaseAreDifferentFolders)
{
    Folder root;
    std::filesystem::create_directory(root.Path() + "Trip");
    std::filesystem::create_directory(root.Path() + "trip");
    std::ofstream(root.Path() + "Trip/a.jpg") << "x";
    std::ofstream(root.Path() + "Trip/b.jpg") << "x";
    std::ofstream(root.Path() + "trip/a.jpg") << "x";
    FolderPhotoList list;
    list.SetCurrent((root.Path() + "Trip/a.jpg").c_str());
    EXPECT_TRUE(list.HasNext());
    list.SetCurrent((root.Path() + "trip/a.jpg").c_str());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.HasNext());
}

// GetFileTitle copies the name up to its first full stop into title and returns a pointer into
// m_path at that stop, or at the end of the path.
TEST(PhotoDocumentTest, FileTitleStopsAtTheFirstFullStop)
{
    struct Case {
        const char* path;
        const char* title;
        const char* rest;
    } const cases[] = {
        {"/photos/b.c.jpg", "b", ".c.jpg"},
        {"/photos/.hidden", "", ".hidden"},
        {"/photos/plain", "plain", ""},
        {"bare.jpg", "bare", ".jpg"},
        {"", "", ""},
    };
    CPhotoDocument doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::strcpy(doc.m_path, c.path);
        // 512 bytes fit every path in the cases above.
        char title[512];
        const char* rest = doc.GetFileTitle(title);
        EXPECT_STREQ(title, c.title);
        EXPECT_STREQ(rest, c.rest);
        // The returned pointer points into m_path itself, not into the title buffer.
        EXPECT_GE(rest, doc.m_path);
    }
}

class PhotoDocumentFiles : public ::testing::Test {
protected:
    // Set before each test and removed after it, so it never outlives the Folder it points to.
    void SetUp() override { setenv("TMPDIR", m_dir.Path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }
    Folder m_dir;
};

TEST_F(PhotoDocumentFiles, ClearForgetsImagePathAndHistory)
{
    CPhotoDocument doc;
    doc.m_history.Reset();
    ASSERT_EQ(doc.m_image.Create(4, 4), 0);
    std::strcpy(doc.m_path, "/photos/a.jpg");
    doc.m_fileSize = 1234;
    doc.m_state = 3;
    // Push returns 1 on success; with a path set, the single "Open" step does not count as a
    // change.
    ASSERT_EQ(doc.m_history.Push(&doc.m_image, "Open"), 1);
    EXPECT_TRUE(doc.IsLoaded());
    EXPECT_FALSE(doc.IsModified());
    doc.Clear();
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_STREQ(doc.m_path, "");
    EXPECT_EQ(doc.m_fileSize, 0);
    EXPECT_EQ(doc.m_state, 0);
    EXPECT_EQ(doc.m_history.GetCount(), 0);
    // Clear also leaves m_kit null, with the size and state fields back to 0.
    EXPECT_EQ(doc.m_kit, nullptr);
}

TEST_F(PhotoDocumentFiles, ImageWithoutFileCountsAsModified)
{
    CPhotoDocument doc;
    ASSERT_EQ(doc.m_image.Create(4, 4), 0);
    doc.m_history.Reset();
    ASSERT_EQ(doc.m_history.Push(&doc.m_image, "Paste"), 1);
    // With an empty path even the first step counts as a change; setting a path clears it, so
    // IsModified looks at the path as well as the history.
    EXPECT_TRUE(doc.IsModified());
    std::strcpy(doc.m_path, "/photos/a.jpg");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(PhotoDocumentFiles, HistoryWritesInTheBackgroundAndUndoes)
{
    CPhotoDocument doc;
    doc.m_history.Reset();
    // Three 500x300 steps that differ by v, so each undo and redo can be told by one pixel.
    for (BYTE v : {10, 20, 30}) {
        ASSERT_EQ(doc.m_image.Create(500, 300), 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 500; ++x)
                doc.m_image.PutPixel(x, y, CPixel{BYTE(v + x % 7), BYTE(v + y % 5), v, 255});
        ASSERT_EQ(doc.m_history.Push(&doc.m_image, "Step"), 1);
    }
    // The background writer may be at any of these stages right after the pushes, so any one of
    // them passes.
    EXPECT_TRUE(doc.m_history.GetWriter().IsStarted() || doc.m_history.GetWriter().IsBusy() ||
                doc.m_history.GetWriter().IsCreated());
    ASSERT_EQ(doc.m_history.Undo(&doc.m_image), 1);
    // Worked value at (499,299) after one undo, v=20: 20+499%7 = 22, 20+299%5 = 24, then 20, 255.
    EXPECT_EQ(doc.m_image.GetPixel2(499, 299), (CPixel{BYTE(20 + 499 % 7), BYTE(20 + 299 % 5), 20, 255}));
    ASSERT_EQ(doc.m_history.Undo(&doc.m_image), 1);
    // After a second undo the first step is back: at (3,2), 10+3 = 13 and 10+2 = 12.
    EXPECT_EQ(doc.m_image.GetPixel2(3, 2), (CPixel{13, 12, 10, 255}));
    ASSERT_EQ(doc.m_history.Redo(&doc.m_image), 1);
    ASSERT_EQ(doc.m_history.Redo(&doc.m_image), 1);
    EXPECT_EQ(doc.m_image.GetPixel2(0, 0), (CPixel{30, 30, 30, 255}));
    // The writer reports no error after the undos and redos.
    EXPECT_TRUE(doc.m_history.GetWriter().IsOk());
}

// The file a photo was read from, under other names too, is told from
// other files; what becomes of it on disk is seen, and a photo given another
// path has no such file.
TEST_F(PhotoDocumentFiles, TellsItsOwnFileAndWhatBecameOfIt)
{
    namespace fs = std::filesystem;
    CPhotoDocument doc;
    const std::string photo = m_dir.Touch("p.jpg");
    std::strcpy(doc.m_path, photo.c_str());
    // RememberFile records the file now at m_path; IsOwnFile and GetFileChange are then measured
    // against that record.
    doc.RememberFile();
    fs::create_symlink(photo, m_dir.Path() + "link.jpg");
    fs::create_hard_link(photo, m_dir.Path() + "hard.jpg");
    fs::create_directory(m_dir.Path() + "sub");
    const std::string other = m_dir.Touch("other.jpg");
    EXPECT_TRUE(doc.IsOwnFile(photo.c_str()));
    // The same file is recognised through "..", a symbolic link and a hard link, so the check goes
    // by the file itself, not by its name.
    EXPECT_TRUE(doc.IsOwnFile((m_dir.Path() + "sub/../p.jpg").c_str()));
    EXPECT_TRUE(doc.IsOwnFile((m_dir.Path() + "link.jpg").c_str()));
    EXPECT_TRUE(doc.IsOwnFile((m_dir.Path() + "hard.jpg").c_str()));
    EXPECT_FALSE(doc.IsOwnFile(other.c_str()));
    EXPECT_FALSE(doc.IsOwnFile((m_dir.Path() + "new.jpg").c_str()));
    EXPECT_EQ(doc.GetFileChange(), CPhotoDocument::kFileAsRemembered);

    // Rewritten in place with as many bytes: only its time tells.
    fs::last_write_time(photo, fs::last_write_time(photo) + std::chrono::nanoseconds(1));
    EXPECT_EQ(doc.GetFileChange(), CPhotoDocument::kFileChanged);
    // Remembering again takes the new time as the one to compare with.
    doc.RememberFile();
    EXPECT_EQ(doc.GetFileChange(), CPhotoDocument::kFileAsRemembered);
    // Replaced by a new file renamed over it, of the same size and time.
    const std::string aside = m_dir.Path() + "sub/p.jpg";
    fs::copy_file(other, aside);
    fs::last_write_time(aside, fs::last_write_time(photo));
    fs::rename(aside, photo);
    // Same size and time, yet a new file renamed over the path shows as changed, so more than size
    // and time is compared.
    EXPECT_EQ(doc.GetFileChange(), CPhotoDocument::kFileChanged);
    EXPECT_TRUE(doc.IsOwnFile(photo.c_str()));
    fs::remove(photo);
    EXPECT_EQ(doc.GetFileChange(), CPhotoDocument::kFileGone);
    // A removed file is kGileGone to GetFileChange but still counts as the photo's own.
    EXPECT_TRUE(doc.IsOwnFile(photo.c_str())) << "a gone file is still the photo's";

    std::strcpy(doc.m_path, other.c_str());
    // Once m_path names another file, that file is not taken for the one the photo was read from.
    EXPECT_FALSE(doc.IsOwnFile(other.c_str())) << "another path is no file the photo was read from";
    doc.Clear();
    EXPECT_FALSE(doc.IsOwnFile(photo.c_str()));
}

} // namespace

// The -i mode's kit object belongs to the document until it is cleared.
TEST(PhotoDocumentTest, ClearDeletesTheKitObject)
{
    // The Kit stub counts its destructor calls, so the test can see how many times Clear deletes
    // it.
    struct Kit : CComplexImageUtils {
        explicit Kit(int* deleted) : m_deleted(deleted) {}
        ~Kit() override { ++*m_deleted; }
        INTERNAL_IMAGE MaybeChanged(INTERNAL_IMAGE image) override { return image; }
        INTERNAL_IMAGE GetImageForEdit() override { return {0, 0, nullptr}; }
        int FromFile(const char*) override { return 0; }
        int* m_deleted;
    };
    int deleted = 0;
    CPhotoDocument doc;
    doc.m_kit = new Kit(&deleted);
    doc.Clear();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(doc.m_kit, nullptr);
    // The second Clear finds m_kit null and deletes nothing.
    doc.Clear();
    EXPECT_EQ(deleted, 1);
}
