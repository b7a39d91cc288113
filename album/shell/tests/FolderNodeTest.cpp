/*
 * Tests the folder tree and the project files built on it. FolderNode scans a path to a given
 * depth, sorts children by label, finds them without regard to case, rescans two levels, creates,
 * deletes and detaches subfolders and walks the tree. Project keeps a root node and a label in a
 * fixed 640-byte file, and LoadProjectList and SaveProjectList read and renumber a folder of such
 * files.
 */
#include "album/shell/FolderNode.h"

#include "album/shell/PhotoEntry.h"
#include "ShelfTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using shelftest::MakeFolder;
using shelftest::ReadBytes;
using shelftest::ScratchFolder;
using shelftest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Labels are listed in order, each followed by a space, with a node's own children in parentheses
// after it.
std::string childLabels(const shelf::FolderNode& node)
{
    std::string all;
    for (const auto& child : node.m_children) {
        all += child->m_label;
        if (!child->m_children.empty())
            all += "(" + childLabels(*child) + ")";
        all += " ";
    }
    return all;
}

// root/ with b/, A/ (with x/ and y/, x/ holding deep/), c/, and a file.
void makeTree(const std::string& root)
{
    MakeFolder(root + "b");
    MakeFolder(root + "A/y");
    MakeFolder(root + "A/x/deep");
    MakeFolder(root + "c");
    WriteBytes(root + "photo.jpg", "x");
}

} // namespace

TEST(FolderNode, ScanSubfoldersGoesDepthLevelsAndSkipsFiles)
{
    ScratchFolder folder;
    makeTree(folder.Path());
    shelf::FolderNode one;
    // The node's name becomes the path it was given.
    ASSERT_EQ(one.ScanSubfolders(folder.Path(), 1), 1);
    EXPECT_EQ(one.m_name, folder.Path());
    // A sorts before b and c, so labels are compared without case; photo.jpg is not a folder and
    // is left out.
    EXPECT_EQ(childLabels(one), "A b c ");

    shelf::FolderNode two;
    ASSERT_EQ(two.ScanSubfolders(folder.Path(), 2), 1);
    EXPECT_EQ(childLabels(two), "A(x y ) b c ");
    // "a" finds A and "X" finds x, so FindChild ignores case.
    shelf::FolderNode* x = two.FindChild("a")->FindChild("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetPath(), folder.Path() + "A/x/");
    EXPECT_EQ(two.FindChild("none"), nullptr);

    shelf::FolderNode missing;
    // A path that does not exist still returns 1, with no children.
    EXPECT_EQ(missing.ScanSubfolders(folder.Path() + "none/", 2), 1);
    EXPECT_TRUE(missing.m_children.empty());
}

TEST(FolderNode, RefreshChildrenRescansTwoLevelsSortedByLabel)
{
    ScratchFolder folder;
    makeTree(folder.Path());
    shelf::FolderNode root;
    root.ScanSubfolders(folder.Path(), 1);
    MakeFolder(folder.Path() + "B2");
    fs::remove(folder.Path() + "c");
    // The root was scanned one level deep, yet the refresh lists A's children too, adds B2 and
    // drops the removed c.
    ASSERT_EQ(root.RefreshChildren(), 1);
    EXPECT_EQ(childLabels(root), "A(x y ) b B2 ");
    // Each rebuilt child points back at its parent.
    for (const auto& child : root.m_children)
        EXPECT_EQ(child->m_pParent, &root);
}

TEST(FolderNode, CreateSubfolderAppendsAChild)
{
    ScratchFolder folder;
    shelf::FolderNode root;
    root.ScanSubfolders(folder.Path(), 1);
    shelf::FolderNode* made = root.CreateSubfolder("New Folder");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(fs::is_directory(folder.Path() + "New Folder"));
    EXPECT_EQ(made->m_label, "New Folder");
    // A name already in use, or one with a slash, gives nullptr and adds no child.
    EXPECT_EQ(root.CreateSubfolder("New Folder"), nullptr);
    EXPECT_EQ(root.CreateSubfolder("a/b"), nullptr);
    EXPECT_EQ(root.m_children.size(), 1u);
}

TEST(FolderNode, DeleteFolderRemovesTheTreeButNotWhatLinksPointAt)
{
    ScratchFolder folder;
    const std::string outside = folder.Path() + "outside/";
    MakeFolder(outside);
    WriteBytes(outside + "keep.jpg", "k");
    const std::string doomed = folder.Path() + "doomed/";
    makeTree(doomed);
    WriteBytes(doomed + "A/x/a.jpg", "a");
    WriteBytes(doomed + std::string(shelf::kPropertyFileName), "p");
    // The links point outside the tree, and deleting it must leave their targets in place.
    fs::create_directory_symlink(outside, doomed + "A/linked");
    fs::create_symlink(outside + "keep.jpg", doomed + "file-link.jpg");

    shelf::FolderNode root;
    root.ScanSubfolders(folder.Path(), 1);
    shelf::FolderNode* node = root.FindChild("doomed");
    ASSERT_NE(node, nullptr);
    node->RefreshChildren();
    // A successful delete returns 1 and clears the node's children.
    ASSERT_EQ(node->DeleteFolder(), 1);
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_EQ(ReadBytes(outside + "keep.jpg"), "k");
    EXPECT_TRUE(node->m_children.empty());

    // A folder that is gone cannot be deleted.
    EXPECT_EQ(node->DeleteFolder(), 0);
}

TEST(FolderNode, IsAncestorOfWantsAStrictCaseSensitivePrefix)
{
    shelf::FolderNode root;
    root.m_name = "/photos/";
    auto child = std::make_unique<shelf::FolderNode>(&root, "Trip");
    shelf::FolderNode* trip = child.get();
    root.m_children.push_back(std::move(child));
    // A path only counts if it is longer than the node's path and begins with it exactly: "Trip/"
    // itself gives 0, "Trip//" gives 1, and case or a longer name such as "Trips" gives 0.
    const struct {
        const char* path;
        int expected;
    } cases[] = {
        {"/photos/Trip/a.jpg", 1}, {"/photos/Trip//", 1}, {"/photos/Trip/", 0},
        {"/photos/trip/a.jpg", 0}, {"/photos/Trips/a.jpg", 0}, {"/other/a.jpg", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trip->IsAncestorOf(c.path), c.expected) << c.path;
    // The root is an ancestor of its child's path.
    EXPECT_EQ(root.IsAncestorOf("/photos/Trip/"), 1);
}

TEST(FolderNode, ForEachStopsAtTheFirstZeroAndDetachUnlinks)
{
    ScratchFolder folder;
    makeTree(folder.Path());
    shelf::FolderNode root;
    root.ScanSubfolders(folder.Path(), 2);
    std::vector<std::string> seen;
    auto visit = [](shelf::FolderNode* node, void* arg) {
        auto* list = static_cast<std::vector<std::string>*>(arg);
        list->push_back(node->m_label);
        return node->m_label == "y" ? 0 : 1;
    };
    // The walk visits the root (its label is empty), then A, x and y in depth-first order, and
    // stops at y, so b and c are never seen and ForEach returns 0.
    EXPECT_EQ(root.ForEach(&seen, visit), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"", "A", "x", "y"}));

    root.ClearTreeItems();
    // Detach hands back ownership of A and takes it out of the root's children; the detached
    // node's children are empty afterwards.
    std::unique_ptr<shelf::FolderNode> a = root.FindChild("A")->Detach();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->m_children.empty());
    EXPECT_EQ(childLabels(root), "b c ");
}

TEST(Project, SaveAndLoadKeepRootAndA32CharacterName)
{
    ScratchFolder folder;
    makeTree(folder.Path());
    const std::string name32 = "abcdefghijklmnopqrstuvwxyz012345";
    shelf::Project project;
    // Create scans one level under the root and leaves the project marked as not loaded.
    project.Create(folder.Path(), name32);
    EXPECT_EQ(project.m_bLoaded, 0);
    EXPECT_EQ(childLabels(project.m_root), "A b c ");
    const std::string file = folder.Path() + "Project0.set";
    ASSERT_EQ(project.Save(file), 1);
    const std::string bytes = ReadBytes(file);
    // The file is always 640 bytes, with the root path at offset 0, ended by a NUL.
    ASSERT_EQ(bytes.size(), 640u);
    EXPECT_EQ(bytes.substr(0, folder.Path().size()), folder.Path());
    EXPECT_EQ(bytes[folder.Path().size()], '\0');

    shelf::Project loaded;
    ASSERT_EQ(loaded.Load(file), 1);
    EXPECT_EQ(loaded.m_bLoaded, 1);
    EXPECT_EQ(loaded.m_root.m_name, folder.Path());
    // A 32-character label is kept whole.
    EXPECT_EQ(loaded.m_root.m_label, name32);
    EXPECT_EQ(childLabels(loaded.m_root), "A b c ");
}

TEST(Project, BadRootsAndShortFilesAreRefused)
{
    ScratchFolder folder;
    shelf::Project project;
    // A project with no root cannot be saved.
    EXPECT_EQ(project.Save(folder.Path() + "empty.set"), 0);
    // A root path of 513 characters is refused, and no file is written.
    project.Create("/" + std::string(511, 'p') + "/", "long");
    EXPECT_EQ(project.Save(folder.Path() + "long.set"), 0);
    EXPECT_FALSE(fs::exists(folder.Path() + "long.set"));

    WriteBytes(folder.Path() + "short.set", std::string(543, 'x'));
    WriteBytes(folder.Path() + "noroot.set", std::string(640, '\0'));
    // A file of 543 bytes, one whose root is empty and one that does not exist all fail to load,
    // and the project is left as it was.
    for (const char* file : {"short.set", "noroot.set", "missing.set"}) {
        shelf::Project other;
        other.m_root.m_name = "/kept/";
        EXPECT_EQ(other.Load(folder.Path() + file), 0) << file;
        EXPECT_EQ(other.m_root.m_name, "/kept/") << file;
        EXPECT_EQ(other.m_bLoaded, 0) << file;
    }
}

TEST(Project, ListReadsOnlyNumberFilesAndSavesTheLoadedOnes)
{
    ScratchFolder folder;
    const std::string set = folder.Path() + "FolderSet/";
    MakeFolder(set);
    for (int n = 0; n < 3; ++n) {
        const std::string root = folder.Path() + "album" + std::to_string(n) + "/";
        MakeFolder(root);
        shelf::Project p;
        p.Create(root, "Album " + std::to_string(n));
        ASSERT_EQ(p.Save(set + "Project" + std::to_string(n) + ".set"), 1);
    }
    fs::remove(set + "Project0.set");
    shelf::ProjectList projects;
    // The list counts as loaded even though one of its files is missing.
    EXPECT_EQ(shelf::LoadProjectList(set, 2, projects), 1); // 0 missing, 2 beyond Number
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->m_root.m_label, "Album 1");

    auto drive = std::make_unique<shelf::Project>();
    drive->Create(folder.Path(), "drive"); // not the user's: never saved
    projects.push_back(std::move(drive));
    // The loaded projects are renumbered from 0, so Album 1 is written to Project0.set and the
    // higher-numbered files are removed.
    EXPECT_EQ(shelf::SaveProjectList(set, projects), 1);
    shelf::Project first;
    ASSERT_EQ(first.Load(set + "Project0.set"), 1);
    EXPECT_EQ(first.m_root.m_label, "Album 1");
    // The old files 1 and 2 would come back when Number grew again.
    EXPECT_FALSE(fs::exists(set + "Project1.set"));
    EXPECT_FALSE(fs::exists(set + "Project2.set"));
}
