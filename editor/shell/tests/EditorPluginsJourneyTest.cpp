// The plug-in folder as a user may leave it: a copy cut short, an empty
// file, random bytes and a shared object that is no plug-in beside the
// real plug-ins. The editor starts, names each such file once with the
// reason, and has the real plug-ins.
#include "editor/shell/PluginHost.h"
#include "editor/shell/PluginManagerDlg.h"
#include "editor/ui/PromptForText.h"
#include "platform/win/Library.h"

#include "EditorJourneySupport.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A count of the text's occurrences of part.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(EditorJourneyPlugins, DamagedPluginFilesAreNamedOnceAndTheEditorStarts)
{
    journey::Journey j;
    const fs::path plugins = j.ProgramFolder() + "plugins";
    const fs::path tint = plugins / "QuilloTint.qli";
    if (!fs::exists(tint))
        GTEST_SKIP() << "the paint tools are not built";
    // As `head -c 6000 QuilloTint.qli > Trunc.qli` leaves it.
    editorjourney::WriteAll(plugins / "Trunc.qli", editorjourney::ReadAll(fs::canonical(tint)).substr(0, 6000));
    editorjourney::WriteAll(plugins / "Empty.qli", "");
    editorjourney::WriteAll(plugins / "Random.qli", std::string("\x3c\x91\x07\xee\x52\x10\xa4\x7d", 8) + std::string(300, '\x5a'));
    // A library of the system's, renamed: it loads, and has no PluginEntry.
    void* zlib = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(zlib, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(::dlinfo(zlib, RTLD_DI_LINKMAP, &map), 0);
    fs::create_directories(plugins / "Misc");
    fs::copy_file(fs::canonical(map->l_name), plugins / "Misc" / "Foreign.qli");
    ::dlclose(zlib);

    j.OnMessage(IDOK, "could not be loaded");
    CMainFrame* frame = editorjourney::StartEditor(j, {});
    ASSERT_NE(frame, nullptr) << "the editor started";
    j.ExpectAllAnswered();
    ASSERT_EQ(j.Messages().size(), 1u) << "one message for all of them";
    const std::string text = j.Messages()[0].text;
    const std::string root = plugins.string() + "/";
    const struct {
        std::string file, reason;
    } named[] = {
        {"Trunc.qli", "the file is damaged: its headers state more than its 6000 bytes hold"},
        {"Empty.qli", "the file is empty"},
        {"Random.qli", "it is not a shared object"},
        {"Misc/Foreign.qli", "it is no Quillo plug-in (it has no PluginEntry)"},
    };
    for (const auto& n : named) {
        EXPECT_EQ(Occurrences(text, root + n.file), 1u) << text;
        EXPECT_NE(text.find(root + n.file + ": " + n.reason), std::string::npos) << text;
    }
    EXPECT_EQ(Occurrences(text, ".qli"), 4u) << "the real plug-ins are not named: " << text;
    // The real paint tools are there.
    bool hasTint = false;
    for (const auto& tool : thePluginTable.paintTools)
        hasTint = hasTint || qlwin::ModuleName(tool->module) == "QuilloTint";
    EXPECT_TRUE(hasTint);
    EXPECT_TRUE(::IsWindowVisible(frame->m_hWnd));
    EXPECT_TRUE(j.Running());
    j.Close();
}

// A click on line k of a list box, as a person clicks it.
void ClickLine(journey::DialogDriver& d, UINT list, int k)
{
    const HWND box = d.Item(list);
    RECT r{};
    ASSERT_NE(::SendMessage(box, LB_GETITEMRECT, k, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    d.journey().Click(box, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_EQ(::SendMessage(box, LB_GETCURSEL, 0, 0), k);
}

// The suite installed for all: its plug-in folder cannot be written. Each
// refused change says so and why, and closing asks for no restart, since
// nothing changed.
TEST(EditorJourneyPlugins, ManagerInAReadOnlyFolderSaysWhyAndAsksNoRestart)
{
    journey::Journey j;
    const std::string plugins = j.ProgramFolder() + "plugins/";
    const std::string creative = plugins + "Creative/";
    std::vector<std::string> effects;
    for (const auto& e : fs::directory_iterator(creative))
        effects.push_back(e.path().string());
    if (effects.empty())
        GTEST_SKIP() << "the effect plug-ins are not built";
    const editorjourney::ReadOnlyFolder top(plugins), sub(creative);
    ASSERT_TRUE(top.Holds() && sub.Holds());
    CMainFrame* frame = editorjourney::StartEditor(j, {});
    ASSERT_NE(frame, nullptr);
    const std::string unwritable = "The plug-in folder cannot be written:\n";
    const std::string reason = std::string("\n") + std::strerror(EACCES);
    j.OnDialog("Plugins Management", [&](journey::DialogDriver& d) {
        // The left pane into Creative, the right one stays in plugins/.
        ClickLine(d, CPluginManagerDlg::kLeftList, 0);
        d.Click(CPluginManagerDlg::kOpenLeft);
        ClickLine(d, CPluginManagerDlg::kLeftList, 1);

        j.OnMessage(IDYES, "This plugin will be deleted, are you sure?");
        j.OnMessage(IDOK, "Can not delete this plugin file.");
        d.Click(CPluginManagerDlg::kDelete);
        j.OnMessage(IDOK, "Can not move this plugin file.");
        d.Click(CPluginManagerDlg::kMoveRight);
        j.OnDialog("Create Directory", [](journey::DialogDriver& prompt) {
            prompt.Type(IDC_PROMPT_EDIT, "Mine");
            prompt.Ok();
        });
        j.OnMessage(IDOK, "Can not create this directory.");
        d.Click(CPluginManagerDlg::kCreateFolder);
        j.ExpectAllAnswered();
        d.Click(IDOK);
    });
    j.Command(kManagePluginsCmd);
    j.ExpectAllAnswered();
    const auto& shown = j.Messages();
    ASSERT_EQ(shown.size(), 4u) << "no restart asked for";
    EXPECT_EQ(shown[1].text, "Can not delete this plugin file.\n" + unwritable + creative + reason);
    EXPECT_EQ(shown[2].text, "Can not move this plugin file.\n" + unwritable + creative + reason);
    EXPECT_EQ(shown[3].text, "Can not create this directory.\n" + unwritable + plugins + reason);
    for (const std::string& effect : effects)
        EXPECT_TRUE(fs::exists(effect));
    EXPECT_FALSE(fs::exists(plugins + "Mine"));
    j.Close();
}

} // namespace
