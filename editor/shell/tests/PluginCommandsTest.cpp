// The frame's plug-in commands on a temporary plugins/ tree: the range it
// takes, the manager, own-interface runs, effects through the parameter
// dialog, and the menus built from the table.
#include "PhotosTestSupport.h"

#include "editor/shell/PhotoDocument.h"
#include "editor/shell/PluginHost.h"
#include "editor/ui/BitmapMenu.h"
#include "editor/ui/EffectDlg.h"
#include "platform/afx/MessageBox.h"

#include <QCoreApplication>
#include <QMenu>
#include <QThread>

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class PluginCommandsTest : public photostest::PhotosTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the plug-in root must be set before MakeFrame, which each
        // test calls after it.
        PhotosTest::SetUp();
        m_root = m_folder.Path() + "plugins/";
        fs::create_directories(m_root);
        SetPluginRootPath(m_root);
        // Each test builds the menus from its own table.
        thePhotoDocument.m_pluginMenu = PluginMenu{};
    }
    void TearDown() override
    {
        // Plug-ins are unloaded after the base tear-down, and the root and menus are reset, so no
        // test sees another's tree.
        PhotosTest::TearDown();
        UnloadAllPlugins();
        SetPluginRootPath("");
        thePhotoDocument.m_pluginMenu = PluginMenu{};
    }
    // Copies a built fixture from QUILLO_TEST_PLUGIN_DIR to a place under plugins/, creating its
    // folders; those folders become submenus in MenusHoldTheTree.
    void Place(const char* fixture, const std::string& place)
    {
        const fs::path target = m_root + place;
        fs::create_directories(target.parent_path());
        fs::copy_file(std::string(QUILLO_TEST_PLUGIN_DIR) + "/" + fixture + ".qli", target);
    }
    void LoadPhoto()
    {
        // Uses the corpus photo where it can be read, otherwise a 64x48 gradient; either way the
        // history starts with one "Open" step and m_original keeps a copy.
        if (!shelltest::LoadCorpusPhoto("exif-samples/jpg/Canon_40D.jpg", &thePhotoDocument.m_image))
            shelltest::MakeImage(&thePhotoDocument.m_image, 64, 48, [](int x, int y) {
                return CPixel{static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 5), 90, 255};
            });
        thePhotoDocument.m_history.Reset();
        thePhotoDocument.m_history.Push(&thePhotoDocument.m_image, "Open");
        m_original.DuplicateFrom(&thePhotoDocument.m_image);
    }
    bool PhotoUnchanged() const
    {
        const CQLImage& now = thePhotoDocument.m_image;
        // Sizes are compared first, so memcmp never reads past the shorter buffer.
        return now.GetAreaByteSize() == m_original.GetAreaByteSize() &&
               std::memcmp(now.GetBuffer(0, 0), m_original.GetBuffer(0, 0), now.GetAreaByteSize()) == 0;
    }
    std::string Steps() const
    {
        char names[512];
        // The step names joined, each followed by a comma, for example "Open,Mirror,".
        return thePhotoDocument.m_history.GetActionText(sizeof names, names);
    }
    static bool PumpUntil(const std::function<bool()>& done)
    {
        // At most 5000 rounds of events and 2 ms sleeps; the result is whatever done() says at the
        // end, true or not.
        for (int i = 0; i < 5000 && !done(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }

    std::string m_root;
    CQLImage m_original;
};

TEST_F(PluginCommandsTest, ManagerRunsWithoutPlugins)
{
    MakeFrame();
    EXPECT_EQ(CountPlugins(thePluginTable.root), 0);
    EXPECT_TRUE(Enabled(2000));
    EXPECT_TRUE(Enabled(2001));
    m_dialogAnswer = IDCANCEL;
    Command(2000);
    // With no plug-ins, command 2000 opens only the "Plugins Management" dialog, and no message
    // box.
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"Plugins Management"});
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PluginCommandsTest, RangeIsTheFramesAndItsLastIdDoesNothing)
{
    Place("test_ownui_result", "Fx/mirror.qli");
    MakeFrame();
    LoadPhoto();
    // Enabled even without a photo.
    thePhotoDocument.Clear();
    // Both ids are enabled with no photo loaded.
    EXPECT_TRUE(Enabled(2001));
    EXPECT_TRUE(Enabled(2002));
    LoadPhoto();
    // 2002 is above the single plug-in's command and leaves the photo, its history and the dialogs
    // untouched.
    Command(2002);
    EXPECT_TRUE(PhotoUnchanged());
    EXPECT_EQ(thePhotoDocument.m_history.GetCount(), 1);
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(PluginCommandsTest, OwnInterfaceRuns)
{
    Place("test_ownui_result", "Fx/mirror.qli");
    Place("test_ownui_none", "Fx/nothing.qli");
    MakeFrame();
    LoadPhoto();
    // Keys by name: "Mirror" 2000, "Nothing" 2001.
    Command(2002);
    EXPECT_TRUE(PhotoUnchanged());
    EXPECT_EQ(Steps(), "Open,");
    Command(2001);
    EXPECT_FALSE(PhotoUnchanged());
    UINT w = 0, h = 0;
    m_original.GetSize(&w, &h);
    // After mirroring, the first pixel of row 0 equals the original's last pixel of that row.
    EXPECT_EQ(std::memcmp(thePhotoDocument.m_image.GetBuffer(0, 0), m_original.GetBuffer(w - 1, 0), 4), 0);
    EXPECT_EQ(Steps(), "Open,Mirror,");
    EXPECT_EQ(FindPluginByKey(thePluginTable.root, 2000)->record->codec, nullptr);
}

// A photo with transparency of its own through an own-interface effect that
// leaves scratch in the fourth byte: recoloured, with the same alpha.
TEST_F(PluginCommandsTest, OwnInterfaceResultKeepsThePhotosOwnAlpha)
{
    // This fixture leaves scratch values in the fourth byte of each pixel.
    Place("test_ownui_scratch", "Fx/negative.qli");
    MakeFrame();
    CQLImage& photo = thePhotoDocument.m_image;
    shelltest::MakeImage(&photo, 40, 30, [](int x, int y) {
        // Alpha is 0 in the first four columns and 60+x+y elsewhere, so a lost alpha shows up.
        const BYTE alpha = static_cast<BYTE>(x < 4 ? 0 : 60 + x + y);
        return CPixel{static_cast<BYTE>(x * 6), static_cast<BYTE>(y * 8), 90, alpha};
    });
    photo.SetOwnAlpha(true);
    thePhotoDocument.m_history.Reset();
    // Called before the "Open" step is pushed, with SetOwnAlpha already set on the image.
    thePhotoDocument.TakeOwnAlpha();
    thePhotoDocument.m_history.Push(&photo, "Open");
    m_original.DuplicateFrom(&photo);
    Command(2001);
    EXPECT_EQ(Steps(), "Open,Negative,");
    ASSERT_EQ(photo.GetAreaByteSize(), m_original.GetAreaByteSize());
    std::size_t alphas = 0, recoloured = 0;
    // Every fourth byte, index%4 == 3, is alpha; the others are counted as colour.
    for (UINT i = 0; i < photo.GetAreaByteSize(); ++i)
        (i % 4 == 3 ? alphas : recoloured) += photo.GetBuffer(0, 0)[i] != m_original.GetBuffer(0, 0)[i];
    EXPECT_EQ(alphas, 0u) << "alphas changed";
    EXPECT_GT(recoloured, 0u);
    // Leaves the shared document empty for the next test.
    thePhotoDocument.Clear();
}

TEST_F(PluginCommandsTest, EffectRunsThroughTheParameterDialog)
{
    Place("test_effect_a", "Fx/a.qli");
    MakeFrame();
    LoadPhoto();
    bool grabbed = false;
    for (int answer : {IDCANCEL, IDOK}) {
        // The hook sees each modal dialog; any dialog other than CEffectDlg is answered IDOK.
        qlafx::SetModalHook([&](CWnd* dialog, const char*, const char*, UINT) -> int {
            auto* d = dynamic_cast<CEffectDlg*>(dialog);
            if (!d)
                return IDOK;
            // The preview runs as a job; the checks wait until it is done, for at most the time
            // PumpUntil allows.
            EXPECT_TRUE(PumpUntil([&] { return !d->JobPending(); }));
            QCoreApplication::processEvents();
            // Amount 100 over all channels inverts.
            const BYTE* before = m_original.GetBuffer(3, 3);
            const BYTE* after = d->result.GetBuffer(3, 3);
            EXPECT_EQ(after[0], 255 - before[0]);
            EXPECT_EQ(after[2], 255 - before[2]);
            // The screenshot is taken in the first round only.
            if (!grabbed) {
                d->SetWindowPos(nullptr, 0, 0, 760, 460, SWP_NOMOVE | SWP_NOZORDER);
                d->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                QCoreApplication::processEvents();
                EXPECT_FALSE(shelltest::SaveGrab(d->GetWidget()->grab().toImage(), "effect_plugin_dialog").empty());
                grabbed = true;
            }
            // The dialog closes through its own command handler, and the hook returns the same
            // answer.
            d->SendMessage(WM_COMMAND, answer, 0);
            return answer;
        });
        Command(2001);
        // The IDCANCEL round must leave photo and history alone; the IDOK round adds step "A".
        if (answer == IDCANCEL) {
            EXPECT_TRUE(PhotoUnchanged());
            EXPECT_EQ(Steps(), "Open,");
        }
    }
    EXPECT_FALSE(PhotoUnchanged());
    EXPECT_EQ(Steps(), "Open,A,");
}

TEST_F(PluginCommandsTest, EffectIsCancelledThroughTheHost)
{
    Place("test_effect_a", "Fx/a.qli");
    MakeFrame();
    LoadPhoto();
    CEffectDlg dialog(nullptr);
    dialog.record = FindPluginByKey(thePluginTable.root, 2000)->record.get();
    dialog.host.apply = dialog.record->apply;
    CQLImage target;
    dialog.host.SetImages(&thePhotoDocument.m_image, &target);
    const std::string values = "'Amount'='100';'Channels'='Red only';";
    // Cancel is set before the first run: that run returns nonzero, and the next returns 0, so one
    // cancel stops one run.
    dialog.host.Cancel();
    EXPECT_NE(dialog.record->apply(values.c_str(), &dialog.host), 0);
    EXPECT_EQ(dialog.record->apply(values.c_str(), &dialog.host), 0);
    const BYTE* before = m_original.GetBuffer(2, 2);
    const BYTE* after = target.GetBuffer(2, 2);
    // The finished run with "Red only" keeps byte 0 and inverts byte 2.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], 255 - before[2]);
}

TEST_F(PluginCommandsTest, MenusHoldTheTree)
{
    Place("test_effect_b", "b.qli");
    Place("test_effect_a", "Tone/Deep/a.qli");
    Place("test_ownui_result", "Tone/m.qli");
    MakeFrame();
    const PluginMenu& menus = thePhotoDocument.m_pluginMenu;
    ASSERT_TRUE(menus.m_built);
    // Both menus carry the same tree: item 0, then "B" from the plugins/ top, then the "Tone"
    // submenu.
    for (CBitmapMenu* menu : {menus.m_popup, menus.m_embedded}) {
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->GetMenuItemCount(), 3);
        EXPECT_EQ(menu->GetMenuItemID(0), 2000u);
        EXPECT_EQ(menu->GetMenuItemID(1), 2001u); // "B" directly in plugins/
        CString text;
        menu->GetMenuText(2, text, MF_BYPOSITION);
        EXPECT_STREQ(text.GetString(), "Tone");
        CMenu* tone = menu->GetSubMenu(2);
        ASSERT_NE(tone, nullptr);
        ASSERT_EQ(tone->GetMenuItemCount(), 2);
        // Tone/Deep is searched before Tone/m.qli, so "A" has the lower key.
        EXPECT_EQ(tone->GetMenuItemID(0), 2003u); // "Mirror"
        CMenu* deep = tone->GetSubMenu(1);
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(deep->GetMenuItemID(0), 2002u); // "A" below Tone/Deep
    }
    // The image menu holds the embedded pop-up before "Color Theme".
    int position = -1;
    // FindMenuItem finds 32839 and its position; the embedded pop-up must sit just before it.
    CBitmapMenu* holder = m_frame->m_menuImage.FindMenuItem(32839, &position);
    ASSERT_NE(holder, nullptr);
    ASSERT_GT(position, 0);
    EXPECT_EQ(holder->GetSubMenu(position - 1)->GetSafeHmenu(), menus.m_embedded->m_hMenu);
    CString text;
    holder->GetMenuText(position - 1, text, MF_BYPOSITION);
    EXPECT_STREQ(text.GetString(), "Effects Plugins");

    // The pop-up as it opens.
    qlafx::SetPopupMenuHook([&](HMENU, QMenu* shown) -> UINT {
        shown->adjustSize();
        EXPECT_FALSE(shelltest::SaveGrab(shown->grab().toImage(), "plugin_menu").empty());
        return 0;
    });
    holder->GetSubMenu(position - 1)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, m_frame);
    qlafx::SetPopupMenuHook({});
}

}  // namespace
