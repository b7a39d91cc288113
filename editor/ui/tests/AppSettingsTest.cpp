/*
 * Tests the loading and saving of the application settings. Each test writes a profile, and
 * sometimes skin pictures, into a temporary program folder, then calls LoadProfileAndSkin and
 * checks the fields it filled. Most then call SaveProfile and read the profile text back. The
 * fixture points the application object's profile name at that folder's Quillo.ini, points
 * XDG_CONFIG_HOME at a folder inside it, and gives the settings the folder as their program
 * folder. TearDown restores the variable and clears the global skin button picture, which the load
 * may have set.
 */
#include "SkinTestSupport.h"

#include "editor/ui/AppSettings.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using skintest::TempFolder;

// A program folder with a profile and the skin pictures, an application
// object reading that profile, and a private registry.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below is made by plain concatenation with Path(), so the folder must exist
        // and Path() must end with a separator.
        ASSERT_FALSE(m_folder.Path().empty());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // An unset variable is recorded as an empty string, which TearDown takes as the sign to
        // unset it again.
        m_oldConfig = old ? old : "";
        // The last argument 1 overwrites any value the environment already had.
        setenv("XDG_CONFIG_HOME", (m_folder.Path() + "config").c_str(), 1);
        // WritePicture saves the skin pictures into this folder, where the settings look for them.
        std::filesystem::create_directories(m_folder.Path() + "skin");
        m_profile = m_folder.Path() + "Quillo.ini";
        m_app.m_pszProfileName = strdup(m_profile.c_str());
        // snprintf cuts the path to the size of m_programFolder and always ends it with a
        // terminator.
        std::snprintf(m_settings.m_programFolder, sizeof m_settings.m_programFolder, "%s", m_folder.Path().c_str());
    }
    void TearDown() override
    {
        if (m_oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        // The load may leave the global pointing at m_settings.m_buttonImage, which is destroyed
        // with this fixture, so the next test must not see it.
        g_skinButtonImage = nullptr;
    }

    void WriteProfile(const char* text)
    {
        // The temporary stream is flushed and closed at the end of this statement, before any load
        // reads the file.
        std::ofstream(m_profile) << text;
    }
    std::string ReadProfile()
    {
        // A missing profile gives an empty stream, so the result is then an empty string.
        std::ifstream in(m_profile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WritePicture(const char* name, int w, int h)
    {
        CQLImage image;
        skintest::Fill(&image, w, h, CPixel{10, 20, 30, 255});
        const std::string path = m_folder.Path() + "skin/" + name;
        // Names containing .bmp go through SaveToFile, which returns 0 on success; the other names
        // go through the codec, which returns non-zero on success.
        if (std::strstr(name, ".bmp"))
            ASSERT_EQ(image.SaveToFile(path.c_str()), 0);
        else
            ASSERT_NE(CQLImageCodec().SaveFile(path.c_str(), &image), 0);
    }
    static UINT Width(const CQLImage& image)
    {
        // An empty picture reports a width of 0, which is how the test recognises a picture that
        // was not loaded.
        UINT w = 0, h = 0;
        image.GetSize(&w, &h);
        return w;
    }

    TempFolder m_folder;
    std::string m_oldConfig;
    std::string m_profile;
    CWinApp m_app{"Quillo"};
    CAppSettings m_settings;
};

// Each numeric value here differs from the default the second test checks, so a setting left at
// its default is caught. The key names are written exactly as the settings read them.
constexpr const char* kUserProfile =
    "[General]\nUserName=Ann\nRunTime=4\nFitView=0\nQLFlag=0\nPopBlur=0\nToolText=1\n"
    "[Open]\nTip=0\nUserOldStyle=1\n"
    "[Custom]\nTittle=My Title\nAboutDlg=About me\nNoforum=1\nNoNotify=1\n";

struct MissingCase {
    const char* name;
    const char* missing;
};

// Each case names one picture to leave out. The value none matches no file, so in that case all
// five pictures are written.
class MissingPicture : public AppSettingsTest, public ::testing::WithParamInterface<MissingCase> {};

// A missing picture once ended loading: the later settings kept their
// defaults and saving then wrote those over the user's own.
TEST_P(MissingPicture, EverySettingIsReadAndTheOtherPicturesLoad)
{
    WriteProfile(kUserProfile);
    // The pictures have distinct widths, all 6 rows high, so each loaded field can be matched to
    // its file by width alone.
    const struct {
        const char* name;
        const CQLImage* image;
        int width;
    } pictures[] = {{"btnst.bmp", &m_settings.m_buttonImage, 3},
                    {"3dface.bmp", &m_settings.m_faceImage, 5},
                    {"slider.png", &m_settings.m_sliderImage, 7},
                    {"sliderbar.png", &m_settings.m_sliderBarImage, 9},
                    {"checkbox.png", &m_settings.m_checkImage, 32}};
    for (const auto& p : pictures)
        if (std::strcmp(p.name, GetParam().missing) != 0)
            WritePicture(p.name, p.width, 6);

    m_settings.LoadProfileAndSkin();

    EXPECT_STREQ(m_settings.m_userName, "Ann");
    EXPECT_EQ(m_settings.m_runCount, 4);
    EXPECT_EQ(m_settings.m_showTip, 0);
    EXPECT_EQ(m_settings.m_userOldStyle, 1);
    EXPECT_EQ(m_settings.m_fitView, 0);
    EXPECT_EQ(m_settings.m_qlFlag, 0);
    EXPECT_EQ(m_settings.m_popBlur, 0);
    EXPECT_EQ(m_settings.m_toolText, 1);
    EXPECT_STREQ(m_settings.m_customTitle, "My Title");
    EXPECT_STREQ(m_settings.m_customAbout, "About me");
    EXPECT_EQ(m_settings.m_noForum, 1);
    EXPECT_EQ(m_settings.m_noNotify, 1);
    // Without the value in the registry the field keeps -1.
    EXPECT_EQ(m_settings.m_startWithSystem, -1) << "no companion setting in the registry";
    for (const auto& p : pictures) {
        const bool missing = std::strcmp(p.name, GetParam().missing) == 0;
        EXPECT_EQ(Width(*p.image), missing ? 0u : static_cast<UINT>(p.width)) << p.name;
    }
    // The global button picture points at the loaded field, and stays null only when btnst.bmp is
    // missing.
    EXPECT_EQ(g_skinButtonImage, std::strcmp(GetParam().missing, "btnst.bmp") == 0 ? nullptr
                                                                                    : &m_settings.m_buttonImage);

    // Saving after a partial skin load must still write back the user's values, not defaults.
    m_settings.SaveProfile();
    const std::string saved = ReadProfile();
    EXPECT_NE(saved.find("FitView=0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Tip=0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ToolText=1"), std::string::npos) << saved;
    // The run count read as 4 is saved as 5.
    EXPECT_NE(saved.find("RunTime=5"), std::string::npos) << saved;
}

// The lambda names each instance after its case, so a failure report shows which picture was
// missing.
INSTANTIATE_TEST_SUITE_P(Skin, MissingPicture,
                         ::testing::Values(MissingCase{"ButtonBands", "btnst.bmp"},
                                           MissingCase{"DialogFace", "3dface.bmp"},
                                           MissingCase{"SliderTrack", "slider.png"},
                                           MissingCase{"CheckGlyphs", "checkbox.png"}, MissingCase{"None", "none"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSettingsTest, DefaultsLongTextsAndTheCompanionsRegistryValue)
{
    // A 100-character title is longer than m_customTitle can hold. Only UserName is given, so
    // every other key takes its default.
    WriteProfile(("[General]\nUserName=Bea\n[Custom]\nTittle=" + std::string(100, 't') + "\n").c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvanta\\Kelvane\\Setting", 0, nullptr, 0, KEY_WRITE,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    // A REG_DWORD of 1 is the companion value the load reads into m_startWithSystem.
    ASSERT_EQ(RegSetValueEx(key, "StartWithSystem", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
    RegCloseKey(key);

    m_settings.LoadProfileAndSkin();
    EXPECT_EQ(std::strlen(m_settings.m_customTitle), sizeof m_settings.m_customTitle - 1) << "cut to fit";
    EXPECT_EQ(m_settings.m_showTip, 1);
    EXPECT_EQ(m_settings.m_fitView, 1);
    EXPECT_EQ(m_settings.m_qlFlag, 1);
    EXPECT_EQ(m_settings.m_popBlur, 1);
    EXPECT_EQ(m_settings.m_toolText, 0);
    // With no RunTime key the count starts at 0 and is saved as 1.
    EXPECT_EQ(m_settings.m_runCount, 0);
    EXPECT_EQ(m_settings.m_startWithSystem, 1);
    EXPECT_NE(m_settings.m_skinBrush.GetSafeHandle(), nullptr) << "the skinned windows' background";

    m_settings.SaveProfile();
    const std::string saved = ReadProfile();
    // PopBlur is read but never written back, and StartWithSystem lives only in the registry.
    EXPECT_EQ(saved.find("PopBlur"), std::string::npos) << "never written";
    EXPECT_EQ(saved.find("StartWithSystem"), std::string::npos);
    EXPECT_NE(saved.find("RunTime=1"), std::string::npos);
}

TEST_F(AppSettingsTest, AnEmptyUserNameIsAskedForBeforeTheLaterSettings)
{
    // No UserName key is present, so the load must prompt for a name before it reads Tip.
    WriteProfile("[Open]\nTip=0\n");
    std::string caption;
    qlafx::SetModalHook([&](CWnd* dialog, const char* title, const char* text, UINT) {
        // Calls without a dialog, or with message text, run normally; the name prompt is the
        // dialog that has no text.
        if (!dialog || text)
            return qlafx::kModalRun;
        caption = title ? title : "";
        dialog->SetDlgItemText(IDC_PROMPT_EDIT, "Cleo");
        dialog->SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    m_settings.LoadProfileAndSkin();
    // An empty hook ends the interception, so later modal calls run as usual.
    qlafx::SetModalHook({});
    EXPECT_EQ(caption, "Input User Name");
    EXPECT_STREQ(m_settings.m_userName, "Cleo");
    // Tip=0 is still read after the prompt, so the prompt did not cut the load short.
    EXPECT_EQ(m_settings.m_showTip, 0);
    // A second editor, started before this one closes, is not asked again.
    EXPECT_NE(ReadProfile().find("UserName=Cleo"), std::string::npos);
}

}  // namespace
