/*
 * Tests of the desktop's file associations: looking up a MIME type in a globs2 text, editing
 * mimeapps.list without disturbing its other lines, and registering and restoring the viewer as
 * the default application. The fixture points the XDG data and config folders into its temporary
 * folder, so every file read or written lands there. The profile ini under that folder keeps the
 * defaults that were replaced, under the OldFileOpen section, which Restore reads back.
 */
#include "glance/XdgAssoc.h"
#include "GlanceTempDir.h"
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace glance;

namespace {

// Lines in weight:type:glob form, plus a comment, a lower-weight second type for png, a tif glob
// with a trailing cs flag and a line without fields, so each test meets all these cases.
constexpr const char* kGlobs = "# comment\n"
                               "50:image/jpeg:*.jpg\n"
                               "50:image/jpeg:*.jpeg\n"
                               "50:image/jpeg:*.jpe\n"
                               "50:image/png:*.png\n"
                               "40:image/x-other:*.png\n"
                               "50:image/bmp:*.bmp\n"
                               "50:image/tiff:*.tif:cs\n"
                               "50:image/tiff:*.tiff\n"
                               "broken line\n";

class XdgAssocTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("data/mime/globs2", kGlobs);
        // The user's data folder holds the globs2 written just above; desktop entries are written
        // under it too.
        setenv("XDG_DATA_HOME", (dir.Path() + "data").c_str(), 1);
        // The system data folders point at a folder that is never created, so nothing from the
        // machine's own MIME data is found there.
        setenv("XDG_DATA_DIRS", (dir.Path() + "nothing").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.Path() + "config").c_str(), 1);
        setup = {"/opt/quillo/QuilloGlance", "/opt/quillo/QuilloEditor", "/opt/quillo/skin/quillo-glance.png",
                 "Quillo Image Viewer",      "Edit by Quillo",          dir.Path() + "QuilloView.ini"};
    }
    void TearDown() override
    {
        // Unset so the next test, or another suite in the same process, does not inherit this
        // test's temporary folders.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_HOME");
    }
    // A fresh parse of the mimeapps.list the code under test left behind.
    MimeAppsList Apps() const
    {
        MimeAppsList list;
        list.Parse(dir.Read("config/mimeapps.list"));
        return list;
    }
    std::string Saved(const char* ext) const
    {
        char buf[256];
        // The "(none)" default tells an absent key apart from an empty saved value; an empty value
        // records that the extension had no default before.
        GetPrivateProfileString("OldFileOpen", ext, "(none)", buf, sizeof buf, setup.profilePath.c_str());
        return buf;
    }

    GlanceTempDir dir;
    AssocSetup setup;
};

} // namespace

TEST(GlanceGlobs, HighestWeightWinsAndCaseIsIgnored)
{
    // png is listed twice: weight 50 for image/png beats weight 40 for image/x-other.
    EXPECT_EQ(MimeTypeInGlobs(kGlobs, "png"), "image/png");
    EXPECT_EQ(MimeTypeInGlobs(kGlobs, "JPG"), "image/jpeg");
    EXPECT_EQ(MimeTypeInGlobs(kGlobs, "tif"), "image/tiff");
    EXPECT_EQ(MimeTypeInGlobs(kGlobs, "tga"), "");
    EXPECT_EQ(MimeTypeInGlobs("", "jpg"), "");
}

TEST(GlanceMimeApps, KeepsOtherLinesAndEditsInPlace)
{
    MimeAppsList list;
    // One parse followed by edits must give back the same text apart from the edited keys: the
    // comment, the blank line and the [Other] section all survive.
    list.Parse("# mine\n[Default Applications]\ntext/plain=edit.desktop\n\n[Other]\nx=y\n");
    EXPECT_EQ(list.Get("Default Applications", "text/plain"), "edit.desktop");
    list.Set("Default Applications", "image/png", "v.desktop");
    list.Set("Added Associations", "image/png", "v.desktop;");
    list.Remove("Default Applications", "text/plain");
    // The key added to an existing section sits at that section's end, before its blank line; the
    // new section is appended after everything else.
    EXPECT_EQ(list.Text(), "# mine\n[Default Applications]\nimage/png=v.desktop\n\n[Other]\nx=y\n"
                           "[Added Associations]\nimage/png=v.desktop;\n");
}

TEST_F(XdgAssocTest, RegisterTakesKnownExtensionsOverAndSavesTheOldDefaultOnce)
{
    // A default of another application for JPEG, which registration must save before taking it
    // over.
    dir.Write("config/mimeapps.list", "[Default Applications]\nimage/jpeg=other.desktop\n");
    ASSERT_TRUE(RegisterAssociations(setup));
    const std::string entry = dir.Read("data/applications/quillo-glance.desktop");
    EXPECT_NE(entry.find("\nExec=/opt/quillo/QuilloGlance %f\n"), std::string::npos) << "plain, as xdg-mime reads it";
    EXPECT_NE(entry.find("MimeType=image/jpeg;image/bmp;image/tiff;image/png;"), std::string::npos);
    EXPECT_NE(entry.find("Name=Edit by Quillo"), std::string::npos);
    MimeAppsList apps = Apps();
    for (const char* type : {"image/jpeg", "image/png", "image/bmp", "image/tiff"}) {
        EXPECT_EQ(apps.Get("Default Applications", type), kDesktopEntry) << type;
        EXPECT_EQ(apps.Get("Added Associations", type), "quillo-glance.desktop;") << type;
    }
    // Only jpg had a previous default; png is saved as empty; tga has no type in the globs, so it
    // gets no key.
    EXPECT_EQ(Saved("jpg"), "other.desktop");
    EXPECT_EQ(Saved("png"), "");
    EXPECT_EQ(Saved("tga"), "(none)");  // unknown to the MIME database: left alone

    // Registering a second time must not overwrite the saved value with the viewer's own entry.
    ASSERT_TRUE(RegisterAssociations(setup));
    EXPECT_EQ(Saved("jpg"), "other.desktop");
}

TEST_F(XdgAssocTest, RestoreGivesBackOnlyOurDefaults)
{
    dir.Write("config/mimeapps.list", "[Default Applications]\nimage/jpeg=other.desktop\nimage/png=mine.desktop\n");
    // With no saved values and nothing registered, Restore must leave the existing defaults
    // unchanged.
    RestoreAssociations(setup);  // nothing of ours yet
    EXPECT_EQ(Apps().Get("Default Applications", "image/jpeg"), "other.desktop");
    EXPECT_EQ(Apps().Get("Default Applications", "image/png"), "mine.desktop");

    ASSERT_TRUE(RegisterAssociations(setup));
    // The user chose another viewer for BMP meanwhile: it stays.
    MimeAppsList apps = Apps();
    // Written straight into the file, as another program would, between Register and Restore.
    apps.Set("Default Applications", "image/bmp", "paint.desktop");
    dir.Write("config/mimeapps.list", apps.Text());
    RestoreAssociations(setup);
    apps = Apps();
    // jpeg and png get back the defaults saved when registering; bmp keeps the user's later
    // choice; tiff, which had none, is left without a default.
    EXPECT_EQ(apps.Get("Default Applications", "image/jpeg"), "other.desktop");
    EXPECT_EQ(apps.Get("Default Applications", "image/png"), "mine.desktop");
    EXPECT_EQ(apps.Get("Default Applications", "image/bmp"), "paint.desktop");
    EXPECT_EQ(apps.Get("Default Applications", "image/tiff"), "");
    EXPECT_EQ(apps.Get("Added Associations", "image/jpeg"), "");
    EXPECT_EQ(dir.Read("data/applications/quillo-glance.desktop"), "") << "the entry of /r goes with /u";
}

TEST_F(XdgAssocTest, AProgramPathWithBlanksIsQuoted)
{
    setup.programPath = "/opt/my photos/QuilloGlance";
    EXPECT_NE(DesktopEntryText(setup).find("\nExec=\"/opt/my photos/QuilloGlance\" %f\n"), std::string::npos);
}

TEST_F(XdgAssocTest, DesktopToolsAcceptTheEntry)
{
    // The shell's command -v reports whether both tools are on PATH; without them the test is
    // skipped rather than failed.
    if (std::system("command -v desktop-file-validate >/dev/null && command -v xdg-mime >/dev/null") != 0)
        GTEST_SKIP() << "desktop-file-utils or xdg-utils missing";
    ASSERT_TRUE(RegisterAssociations(setup));
    const std::string entry = dir.Path() + "data/applications/quillo-glance.desktop";
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "'").c_str()), 0);
    const std::string out = dir.Path() + "query.txt";
    // xdg-mime runs with this process's environment, so it reads the mimeapps.list under the
    // test's XDG_CONFIG_HOME.
    ASSERT_EQ(std::system(("xdg-mime query default image/jpeg > '" + out + "'").c_str()), 0);
    EXPECT_EQ(dir.Read("query.txt"), "quillo-glance.desktop\n");
}

TEST_F(XdgAssocTest, InstalledViewerNamesItsInstalledEntry)
{
    // An entry under usr/share/applications beside the usr/lib program folder, laid out as an
    // installed viewer's.
    dir.Write("usr/share/applications/quillo-glance.desktop", "[Desktop Entry]\n");
    setup.programPath = dir.Path() + "usr/lib/quillo/QuilloGlance";
    ASSERT_TRUE(RegisterAssociations(setup));
    // With that entry present, registration writes no entry of the user's own, yet mimeapps.list
    // still names the viewer.
    EXPECT_EQ(dir.Read("data/applications/quillo-glance.desktop"), "") << "no entry of the user's own";
    EXPECT_EQ(Apps().Get("Default Applications", "image/jpeg"), kDesktopEntry);
    EXPECT_EQ(Apps().Get("Added Associations", "image/png"), "quillo-glance.desktop;");
}
