// The editor started by the kit on a layered file, as its user meets it.
#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "platform/afx/tests/Journey.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A damaged layered file: the editor says which file it could not open and
// ends at once with -1 (the kit's "nothing came back") instead of editing
// nothing; the file stays as it was and no result is written. The program
// ends the process, so the case runs in a child of its own; the boxes it
// showed are said on standard error on the way out.
journey::Journey* g_journey = nullptr;

void SayBoxes()
{
    for (const journey::ShownMessage& box : g_journey->Messages())
        std::fprintf(stderr, "box \"%s\": %s\n", box.caption.c_str(), box.text.c_str());
}

TEST(EditorKitJourney, DamagedLayeredFileIsRefusedNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    journey::Journey j; // its program folder holds the build's kit
    ASSERT_TRUE(fs::exists(j.ProgramFolder() + kKitLibrary));
    j.WriteProfile("[General]\nUserName=Tester\n[Warning]\nOSCap=0\n");
    const std::string layered = j.Home() + "my layers.qlk";
    const char header[] = "QLK\x01\x14\0\0\0\x28\0\0\0\x1e\0\0\0\x01\x10\0\0";
    const std::string damaged(header, sizeof header - 1);
    std::ofstream(layered, std::ios::binary) << damaged;

    EXPECT_EXIT(
        {
            g_journey = &j;
            std::atexit(SayBoxes);
            j.MakeApp<CEditorApp>();
            j.OnMessage(IDOK);
            j.Start({"-i", layered});
            std::exit(0);
        },
        testing::ExitedWithCode(255), "box \"QuilloEditor\": [^\n]*\n" + layered + "\n");
    EXPECT_EQ(editorjourney::ReadAll(layered), damaged);
    EXPECT_FALSE(fs::exists(layered + ".bmp"));
}

}  // namespace
