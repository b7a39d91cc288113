/*
 * Each test builds a plugins folder with Place, which puts a built test module at a path below the
 * root, and with MakeFolder, then runs LoadAllPlugins and reads the result from thePluginTable.
 * Effects land in a tree of PluginFolder nodes, each with its modules, their keys and its child
 * folders. Paint tools found directly in the root go to the flat paintTools list instead. Keys are
 * given out from 2000 up and looked up with FindPluginByKey. CountPlugins counts the tree's
 * modules and leaves the paint tools out, and UnloadAllPlugins empties both.
 */
#include "PluginTestSupport.h"

#include "editor/retouch/PaintHost.h"
#include "editor/shell/PluginHost.h"
#include "platform/afx/GdiObjects.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"

#include <cstring>

namespace {

using plugintest::PluginTreeTest;

class PluginHostTest : public PluginTreeTest {};

// Gives the record name of the module holding key, or nullptr when no module has that key or the
// module has no record, so EXPECT_STREQ can also check an absent key.
const char* NameOfKey(int key)
{
    const PluginModule* plugin = FindPluginByKey(thePluginTable.root, key);
    return plugin && plugin->record ? plugin->record->name : nullptr;
}

TEST_F(PluginHostTest, KeysFollowNamesNotFileOrder)
{
    // The file of "B" sorts first by file name; keys still go by record name.
    Place("test_effect_b", "Tone/a.qli");
    Place("test_effect_a", "Tone/b.qli");
    EXPECT_EQ(LoadAllPlugins(nullptr), 0);
    ASSERT_EQ(thePluginTable.root.children.size(), 1u);
    const PluginFolder& tone = *thePluginTable.root.children[0];
    EXPECT_EQ(tone.name, "Tone");
    // Inside a folder, keys follow record names: b.qli holds "A" and gets 2000, although a.qli,
    // holding "B", sorts first.
    EXPECT_EQ(tone.keys, (std::vector<int>{2000, 2001}));
    EXPECT_STREQ(NameOfKey(2000), "A");
    EXPECT_STREQ(NameOfKey(2001), "B");
    EXPECT_EQ(CountPlugins(thePluginTable.root), 2);
    // Only two keys were handed out, so the next one finds nothing.
    EXPECT_EQ(FindPluginByKey(thePluginTable.root, 2002), nullptr);
}

TEST_F(PluginHostTest, RecordIsFilledAndItsTextsTerminated)
{
    Place("test_ownui_result", "mirror.qli");
    LoadAllPlugins(nullptr);
    const PluginModule* plugin = FindPluginByKey(thePluginTable.root, 2000);
    ASSERT_NE(plugin, nullptr);
    const EffectRecord& record = *plugin->record;
    uint32_t bits;
    // The four bytes of version are copied into an integer, so the check pins their exact bit
    // pattern.
    std::memcpy(&bits, &record.version, 4);
    EXPECT_EQ(bits, 0x40D9999Au);
    EXPECT_EQ(record.charset, 0);
    // The record carries the same module handle the host stored for the plugin.
    EXPECT_EQ(record.module, plugin->module);
    EXPECT_STREQ(record.name, "Mirror");
    // A length of 255 shows the long description ends at a terminator there.
    EXPECT_EQ(std::strlen(record.description), 255u);
    EXPECT_NE(record.ownUI, 0);
}

TEST_F(PluginHostTest, WhatLoadsWhere)
{
    // An effect directly in plugins/ has a key; a paint tool in a folder is
    // unloaded; a folder holding only an empty folder and "." folders drop.
    Place("test_effect_a", "top.QLI");
    Place("test_paint_tool", "Tools/paint.qli");
    // A folder whose name starts with "." is not searched, so this b.qli gets no key.
    Place("test_effect_b", ".hidden/b.qli");
    // Shell holds only an empty folder, so neither Shell nor Shell/Empty enters the tree.
    MakeFolder("Shell/Empty");
    // Neither of these two modules enters Deep, yet Deep stays because its child Er holds an
    // effect.
    Place("test_no_entry", "Deep/none.qli");
    Place("test_wrong_kind", "Deep/odd.qli");
    Place("test_effect_b", "Deep/Er/b.qli");
    LoadAllPlugins(nullptr);
    const PluginFolder& root = thePluginTable.root;
    // Deep is searched before top.QLI.
    ASSERT_EQ(root.modules.size(), 1u);
    // top.QLI loads despite its upper-case extension and gets 2001, after Deep/Er/b.qli took 2000.
    EXPECT_EQ(root.keys[0], 2001);
    EXPECT_STREQ(root.modules[0]->record->name, "A");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->name, "Deep");
    EXPECT_TRUE(root.children[0]->modules.empty());
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    // A child's name is its path from the plugins root, and LastComponent gives the part after the
    // last slash.
    EXPECT_EQ(root.children[0]->children[0]->name, "Deep/Er");
    EXPECT_EQ(root.children[0]->children[0]->LastComponent(), "Er");
    EXPECT_EQ(root.children[0]->children[0]->keys, std::vector<int>{2000});
    EXPECT_EQ(CountPlugins(root), 2);
    // Tools/paint.qli is not loaded at all: there is no paint tool, and Deep is the root's only
    // child.
    EXPECT_TRUE(thePluginTable.paintTools.empty());
}

TEST_F(PluginHostTest, PaintToolsLoadOnlyFromTheTop)
{
    Place("test_paint_tool", "daub.qli");
    Place("test_paint_refuses", "refuses.qli");
    Place("test_effect_a", "Sub/a.qli");
    // Without a splash nothing is sent; loading still works.
    LoadAllPlugins(nullptr);
    // Both top-level paint tools are listed, test_paint_refuses included, and each has the
    // paint-tool kind.
    EXPECT_EQ(thePluginTable.paintTools.size(), 2u);
    for (const auto& tool : thePluginTable.paintTools)
        EXPECT_EQ(tool->kind, kPluginKindPaintTool);
    // Only Sub/a.qli counts, because the paint tools stay outside the tree.
    EXPECT_EQ(CountPlugins(thePluginTable.root), 1);
    UnloadAllPlugins();
    EXPECT_TRUE(thePluginTable.paintTools.empty());
    EXPECT_EQ(CountPlugins(thePluginTable.root), 0);
}

TEST_F(PluginHostTest, PaintToolPicturesComeFromItsOwnModule)
{
    // The tool has icon 128 and bitmap 140, as the program does, in its own
    // colours; the program's bitmap 143 is not the tool's.
    Place("test_paint_tool", "test_paint_tool.qli");
    LoadAllPlugins(nullptr);
    ASSERT_EQ(thePluginTable.paintTools.size(), 1u);
    const PluginModule& tool = *thePluginTable.paintTools[0];
    PaintToolRecord record;
    // The host fills its part of the record first; then the tool's entry point, called with
    // kPluginFillRecord, fills the rest and returns 0.
    PaintHost::FillRecord(record, tool.module);
    ASSERT_EQ(tool.entry(kPluginFillRecord, &record, nullptr), 0);
    const QImage own = qlafx::IconImage(record.icon, nullptr);
    ASSERT_EQ(own.size(), QSize(16, 16));
    EXPECT_EQ(own.pixel(3, 3), qRgb(255, 0, 255));
    EXPECT_EQ(record.icon2, nullptr) << "the tool has no icon 129";
    // The program's own icon 128 differs at the same pixel, so record.icon came from the tool's
    // module.
    const QImage program = qlafx::IconImage(LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(128)), nullptr);
    ASSERT_FALSE(program.isNull());
    EXPECT_NE(program.pixel(3, 3), own.pixel(3, 3));

    struct Case {
        HINSTANCE instance;
        UINT id;
        bool found;
        int width;
    };
    // Each row gives an instance, a bitmap id, whether it loads and its width. A null instance
    // loads from the program, which has 143, and a width of -1 skips the size check.
    const Case cases[] = {{tool.module, 140, true, 8}, {tool.module, 143, false, 0}, {nullptr, 143, true, -1}};
    for (const Case& c : cases) {
        HBITMAP bitmap = LoadBitmap(c.instance, MAKEINTRESOURCE(c.id));
        EXPECT_EQ(bitmap != nullptr, c.found) << c.id;
        if (!bitmap)
            continue;
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        if (c.width > 0) {
            EXPECT_EQ(info.bmWidth, c.width);
        }
        DeleteObject(bitmap);
    }
    UnloadAllPlugins();
}

TEST_F(PluginHostTest, TreeLoadsWithoutTopLevelFiles)
{
    Place("test_effect_a", "Only/a.qli");
    LoadAllPlugins(nullptr);
    EXPECT_STREQ(NameOfKey(2000), "A");
}

TEST_F(PluginHostTest, MissingFolderGivesAnEmptyTable)
{
    // For a root that does not exist, loading finds nothing and gives 0, and a direct
    // ScanPluginFolder call gives 0 too.
    SetPluginRootPath(m_root + "absent/");
    EXPECT_EQ(LoadAllPlugins(nullptr), 0);
    EXPECT_EQ(CountPlugins(thePluginTable.root), 0);
    EXPECT_EQ(ScanPluginFolder(thePluginTable.root, "", nullptr, 2000), 0);
}

TEST_F(PluginHostTest, LoadPluginFailures)
{
    Place("test_no_entry", "none.qli");
    struct Case {
        std::string path;
        HRESULT result;
    };
    // A module without an entry point and a file that is not there both give E_FAIL. The
    // wrong-kind module loads with 0, though the folder scan leaves it out of the tree.
    const Case cases[] = {
        {m_root + "none.qli", E_FAIL},
        {m_root + "missing.qli", E_FAIL},
        {std::string(QUILLO_TEST_PLUGIN_DIR) + "/test_wrong_kind.qli", 0},
    };
    for (const Case& c : cases) {
        PluginModule holder;
        EXPECT_EQ(LoadPlugin(holder, c.path.c_str()), c.result) << c.path;
    }
}

TEST_F(PluginHostTest, SplashHearsTheProgress)
{
    // The splash's own drawing is tested with it; here a plain window that
    // records what message 1034 brings.
    struct Recorder : public CWnd {
        std::vector<std::string> texts;
        // Keeps the text of each WM_USER + 10 message and passes every other message on.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_USER + 10) {
                texts.emplace_back(reinterpret_cast<const char*>(lParam));
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } recorder;
    // A small popup Static window with no visible style, there only to give the loader a handle to
    // send to.
    ASSERT_TRUE(recorder.CreateEx(0, "Static", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    Place("test_paint_tool", "daub.qli");
    Place("test_effect_a", "Sub/a.qli");
    LoadAllPlugins(recorder.m_hWnd);
    // The heading comes first, then each file name as it loads, with the top-level paint tool
    // before Sub/a.qli, and an empty text at the end.
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"Loding plugins ...", "daub.qli", "a.qli", ""}));
    recorder.DestroyWindow();
}

}  // namespace
